/*
 * Reads the drawing primitives of a design (arcs, three-point arcs, lines, texts, pads, placed
 * patterns and vias, plus objects that are only read) and makes host board objects from the
 * drawable ones. Each Parse hands ParseLoop a lambda that reads the value of each keyword it knows
 * and answers true; any other token answers false and is left to the loop. Each Translate creates
 * a host object, reads its defaults with Exchange(qdRead), sets its fields, writes them with
 * Exchange(qdWrite) and then runs the base TVexalObject::Translate. Texts are put on the board for
 * a moment so the host can measure them for justification. MakeDrawObject maps a keyword to an
 * unparsed object and passes every other keyword to MakePolygonObject.
 */
#include "vexal/design/VexalPrimitives.h"

#include <array>
#include <cmath>
#include <numbers>

#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbObjects.h"
#include "vexal/design/VexalNetlist.h"
#include "vexal/design/VexalPolygons.h"
#include "vexal/reader/VexalLibrary.h"
#include "vexal/report/ReportManager.h"

namespace {

// The index is the justification code used by JustifyText: 0 to 2 are the upper row, 3 to 5 the
// middle row and 6 to 8 the lower row, each row in the order left, centre, right.
constexpr std::array<const char*, 9> kJustifications{"UpperLeft", "UpperCenter", "UpperRight",
                                                     "Left",      "Center",      "Right",
                                                     "LowerLeft", "LowerCenter", "LowerRight"};

// Joins the made object to the net of `netName` when the board has it.
void LookUpNet(TVexalObject& object, const std::string& netName) {
  // An empty name leaves Net as it was; otherwise Net takes whatever FindNetHandle answers for the
  // name.
  if (!netName.empty()) object.Net = object.FindNetHandle(netName);
}

}  // namespace

// ---- Arc ---------------------------------------------------------------------------------

void TVexalArc::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt: Centre = ReadPoint(); return true;
      case kwRadius: Radius = ReadCoord(); return true;
      case kwStartAngle: StartAngle = ReadReal(); return true;
      case kwSweepAngle: SweepAngle = ReadReal(); return true;
      case kwWidth: Width = ReadCoord(); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwNetNameRef: NetName = ReadString(); return true;
      default: return false;
    }
  });
}

namespace {

// Makes the host arc of `object` on its layer (nothing on layer 0), running
// counter-clockwise from `start` to `end` degrees.
void MakeHostArc(TVexalObject& object, TVexalPoint centre, int32_t radius, double start, double end,
                 int32_t width, const std::string& netName) {
  // Layer 0 means the object has no host layer, so no host object is made.
  if (object.Layer == 0) return;
  object.HostObject = hostapi::PcbApi_CreateObject(okArc);
  // A failed creation leaves HostObject 0, and neither the record nor the base Translate is
  // touched.
  if (object.HostObject == 0) return;
  {
    TPcbArc arc(object.HostObject);
    // The read comes first, so fields not set below keep the host's defaults when the record is
    // written back.
    arc.Exchange(qdRead);
    arc.Layer = object.Layer;
    arc.X = centre.X;
    arc.Y = centre.Y;
    arc.Radius = radius;
    arc.StartAngle = start;
    arc.EndAngle = end;
    arc.Width = width;
    LookUpNet(object, netName);
    arc.Exchange(qdWrite);
  }
  // The qualified call runs the base step, not this object's override, and only after the arc
  // record has been written.
  object.TVexalObject::Translate();
}

// The direction of `to` seen from `from`, in degrees from 0 to below 360.
// Directions along the axes come out exact.
double DirectionDegrees(TVexalPoint from, TVexalPoint to) {
  // The differences are taken in double, so coordinates at opposite ends of the int32 range do not
  // overflow: from X = -2e9 to X = 2e9 gives 4e9.
  const double dx = static_cast<double>(to.X) - from.X;
  const double dy = static_cast<double>(to.Y) - from.Y;
  if (dx == 0 && dy == 0) return 0.0;
  double degrees = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  // The angle is rounded to 1e-9 degrees, which removes floating noise such as 89.99999999999999
  // becoming 90. A direction straight down, (0, -1), gives -90 and becomes 270 below.
  degrees = std::nearbyint(degrees * 1e9) / 1e9;
  if (degrees < 0) degrees += 360.0;
  // If adding 360 rounds up to exactly 360, the result wraps to 0 and stays below 360.
  return degrees >= 360.0 ? degrees - 360.0 : degrees;
}

}  // namespace

// Example: start 90 and sweep -45 make a host arc from 45 to 90 degrees; start 90 and sweep 45
// make one from 90 to 135.
void TVexalArc::Translate() {
  // Arcs run counter-clockwise from start to end: a negative sweep is the
  // same arc seen from its other end.
  if (SweepAngle < 0)
    MakeHostArc(*this, Centre, Radius, StartAngle + SweepAngle, StartAngle, Width, NetName);
  else
    MakeHostArc(*this, Centre, Radius, StartAngle, StartAngle + SweepAngle, Width, NetName);
}

// ---- Triple-point arc ----------------------------------------------------------------------

void TVexalTriplePointArc::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt:
        // Only the first three points are kept; each further point is still read, so that the
        // parser moves past it.
        if (Points.size() < 3)
          Points.push_back(ReadPoint());
        else
          ReadPoint();
        return true;
      case kwWidth: Width = ReadCoord(); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwNetNameRef: NetName = ReadString(); return true;
      default: return false;
    }
  });
}

void TVexalTriplePointArc::Translate() {
  // Without its three points the arc has no place.
  if (Points.size() < 3) return;
  // The three points are the centre, the start and the end, in that order.
  const TVexalPoint centre = Points[0], start = Points[1], end = Points[2];
  // The radius is the distance from the centre to the start point; the end point only sets the end
  // angle.
  const double radius = std::hypot(static_cast<double>(start.X) - centre.X, static_cast<double>(start.Y) - centre.Y);
  const double startAngle = DirectionDegrees(centre, start);
  // An end point equal to the start point means a full circle, so the end angle is the start angle
  // plus 360.
  double endAngle = start.X == end.X && start.Y == end.Y ? startAngle + 360.0 : DirectionDegrees(centre, end);
  // This keeps the sweep positive and counter-clockwise: a start of 270 and an end of 90 become
  // 270 to 450. An end on the same ray as the start, at any distance, also gives a full circle.
  if (endAngle <= startAngle) endAngle += 360.0;
  // The double radius is rounded to the nearest integer and clamped into the int32 range.
  MakeHostArc(*this, centre, ClampToInt32(static_cast<int64_t>(std::nearbyint(radius))), startAngle, endAngle, Width,
              NetName);
}

// ---- Line ---------------------------------------------------------------------------------

void TVexalLine::Parse() {
  // Index 0 is empty, so code 0 means that no end style was set.
  static constexpr std::array<const char*, 5> kEndStyles{"", "LeftLeadEndStyle", "RightLeadEndStyle",
                                                         "RoundedEndStyle", "TwoLeadsEndStyle"};
  static constexpr std::array<const char*, 3> kLineStyles{"SolidLine", "DottedLine", "DashedLine"};
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt:
        // The first point is the start, and each later point overwrites the end.
        if (HasStart) {
          End = ReadPoint();
        } else {
          Start = ReadPoint();
          HasStart = true;
        }
        return true;
      case kwWidth: Width = ReadCoord(); return true;
      case kwEndStyle: {
        const std::string word = ReadString();
        // An empty word is never looked up, so it cannot match the empty entry at index 0; only
        // codes above 0 are stored.
        const int code = word.empty() ? -1 : WordCode(word, kEndStyles);
        if (code > 0) {
          // The first style read goes to the start; every later style goes to the end, and a third
          // one replaces the second.
          if (StartEndStyle == 0)
            StartEndStyle = static_cast<uint8_t>(code);
          else
            EndEndStyle = static_cast<uint8_t>(code);
        }
        return true;
      }
      case kwStyle: ReadWordCode(*this, LineStyle, kLineStyles); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwNetNameRef: NetName = ReadString(); return true;
      default: return false;
    }
  });
  // An end without a style gets code 3, "RoundedEndStyle".
  if (StartEndStyle == 0) StartEndStyle = 3;
  if (EndEndStyle == 0) EndEndStyle = 3;
}

void TVexalLine::Translate() {
  if (Layer == 0) return;
  HostObject = hostapi::PcbApi_CreateObject(okTrack);
  if (HostObject == 0) return;
  {
    TPcbTrack track(HostObject);
    track.Exchange(qdRead);
    track.Layer = Layer;
    track.X = Start.X;
    track.Y = Start.Y;
    track.X2 = End.X;
    track.Y2 = End.Y;
    track.Width = Width;
    LookUpNet(*this, NetName);
    track.Exchange(qdWrite);
  }
  TVexalObject::Translate();
}

// ---- Text -----------------------------------------------------------------------------------

void TVexalText::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      // The quoted string token, without a keyword, is the text itself.
      case tkQuotedString: Text = Parser->TokenText(); return true;
      case kwPt: Position = ReadPoint(); return true;
      case kwRotation: Rotation = ReadReal(); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwJustify: ReadWordCode(*this, Justification, kJustifications); return true;
      case kwTextStyleRef: TextStyleName = ReadString(); return true;
      case kwExtent: Extent = ReadPoint(); return true;
      default: return false;
    }
  });
}

// Moves a text so that its position becomes the anchor that the justification names, using the
// bounding rectangle the host reports. The host must be able to measure the text, so TranslateLine
// puts it on the board before this call.
void JustifyText(TPcbText& text, int justification, bool flipped, bool designator) {
  text.Exchange(qdRead);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  hostapi::PcbApi_QueryObjectBoundingRectangle(text.Handle, &x1, &y1, &x2, &y2);
  // 64-bit differences: a rectangle the host gives may span the whole range.
  const int64_t width = int64_t{x2} - x1;
  const int64_t height = int64_t{y2} - y1;
  // Each end is halved before the subtraction, so the half can differ by one from width / 2: x1 =
  // 1 and x2 = 4 give a width of 3 and a halfWidth of 2.
  const int64_t halfWidth = int64_t{x2 / 2} - x1 / 2;
  const int64_t halfHeight = int64_t{y2 / 2} - y1 / 2;
  int64_t x = text.X;
  int64_t y = text.Y;
  switch (justification) {
    // The centre column moves left by half the width and the right column by the full width; the
    // left column and unknown codes stay where they are.
    case 1: case 4: case 7: x -= halfWidth; break;
    case 2: case 5: case 8: x -= width; break;
    default: break;
  }
  switch (justification) {
    // The upper row moves down by the full height and the middle row by half of it; the lower row
    // and unknown codes keep y.
    case 0: case 1: case 2: y -= height; break;
    case 3: case 4: case 5: y -= halfHeight; break;
    default: break;
  }
  // A flipped designator is shifted right by its width. Any other flipped text is mirrored, and
  // its rotation is reflected: 90 becomes 270.
  if (flipped) {
    if (designator) {
      x += width;
    } else {
      text.Mirrored = 1;
      text.Rotation = 360.0 - text.Rotation;
    }
  }
  // The sums were built in int64 and are clamped back into the int32 range of the host.
  text.X = ClampToInt32(x);
  text.Y = ClampToInt32(y);
  text.Exchange(qdWrite);
}

// Makes one host text line at height y and answers the y of the next line. That is one font height
// lower when the text style has a font, and unchanged otherwise.
int32_t TVexalText::TranslateLine(const std::string& line, int32_t y) {
  int32_t nextY = y;
  HostObject = hostapi::PcbApi_CreateObject(okText);
  if (HostObject == 0) return nextY;
  {
    TPcbText text(HostObject);
    text.Exchange(qdRead);
    text.Layer = Layer;
    // The host text holds at most 254 characters, and a longer line is cut.
    text.Text = line.substr(0, 254);
    text.X = Position.X;
    text.Y = y;
    text.Rotation = Rotation;
    TTextFont font;
    // Without a font for the style, the host's default font, height and stroke width stay, and
    // nextY keeps y.
    if (FindTextFont(*this, TextStyleName, font)) {
      text.Font = font.Font;
      text.Height = font.Height;
      text.StrokeWidth = font.StrokeWidth;
      // The next line goes one font height lower.
      nextY = ClampToInt32(int64_t{y} - font.FontHeight);
    }
    text.Exchange(qdWrite);
  }
  // On the board for the host to measure it, then off again.
  if (Board != 0) hostapi::PcbApi_AddObjectToContainer(Board, HostObject);
  {
    TPcbText text(HostObject);
    JustifyText(text, Justification, Flipped, false);
  }
  if (Board != 0) hostapi::PcbApi_DeleteObjectFromContainer(Board, HostObject);
  // The base Translate runs once for each line, each time with the HostObject of that line.
  TVexalObject::Translate();
  return nextY;
}

void TVexalText::Translate() {
  if (Layer == 0) return;
  // Lines end at a carriage return, with one line feed after it dropped; a
  // carriage return at the very end opens no further line.
  std::string_view rest = Text;
  int32_t y = Position.Y;
  do {
    const size_t cr = rest.find('\r');
    if (cr == std::string_view::npos) {
      y = TranslateLine(std::string(rest), y);
      rest = {};
    } else {
      y = TranslateLine(std::string(rest.substr(0, cr)), y);
      size_t next = cr + 1;
      if (next < rest.size() && rest[next] == '\n') ++next;
      rest.remove_prefix(next);
    }
    // Without a host object nothing more can be made.
  } while (!rest.empty() && HostObject != 0);
}

// ---- Pad ------------------------------------------------------------------------------------

void TVexalPad::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPadNum: PadNumber = ReadString(); return true;
      case kwPadStyleRef: PadStyleName = ReadString(); return true;
      case kwPt: Position = ReadPoint(); return true;
      case kwRotation: Rotation = ReadReal(); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwNetNameRef: NetName = ReadString(); return true;
      default: return false;
    }
  });
}

namespace {

// The members are references to fields of a TPcbPad, so SetPadTriple writes straight into the pad
// record.
struct TPadTriple {
  int32_t& XSize;
  int32_t& YSize;
  uint8_t& Shape;
};

// Sets one size-and-shape triple of a pad from a shape of its style; shapes
// the host cannot show become round with a warning.
void SetPadTriple(TVexalObject& pad, const TVexalPadShapeByLayer& shape, TPadTriple triple) {
  std::string warning;
  if (shape.ShapeType == kShapePolygon) {
    triple.XSize = shape.OutlineWidth();
    triple.YSize = shape.OutlineHeight();
    // A polygon shape takes the width and height of its outline. An outline of exactly 8 points
    // becomes octagonal; any other count becomes round.
    if (shape.Outline.size() == 8) {
      triple.Shape = psOctagonal;
    } else {
      triple.Shape = psRound;
      warning = "Polygon Pad Converted To Rounded Pad";
    }
  } else {
    triple.XSize = shape.ShapeWidth;
    triple.YSize = shape.ShapeHeight;
    triple.Shape = HostPadShape(shape.ShapeType);
    switch (shape.ShapeType) {
      case kShapeRndRect: case kShapeThrm2: case kShapeThrm2_90: case kShapeThrm4: case kShapeThrm4_45:
      case kShapeDirect: case kShapeNoConnect: case kShapeTarget: case kShapeMtHole:
        warning = PadShapeName(shape.ShapeType) + " Pad Converted To Rounded Pad";
        break;
      default: break;
    }
  }
  // The warning is dropped when the pad has no report.
  if (!warning.empty() && pad.Report) pad.Report->AddImportWarning(iwText, warning);
}

}  // namespace

void TVexalPad::Translate() {
  HostObject = hostapi::PcbApi_CreateObject(okPad);
  if (HostObject == 0) return;
  {
    TPcbPad pad(HostObject);
    pad.Exchange(qdRead);
    // The host pad name holds at most 20 characters.
    pad.Name = PadNumber.substr(0, 20);
    pad.Layer = MultiLayer;
    // A pad style the library does not have leaves the host's hole, sizes
    // and shapes, as a via keeps them, and the pad on the multi-layer.
    const TVexalPadStyleDef* style = Library ? Library->FindPadStyle(PadStyleName) : nullptr;
    if (style) {
      pad.HoleSize = style->HoleDiameter;
      // Each shape is tested against the top, the bottom and the signal layers, so a signal shape
      // on the top sets both the top and the middle. A later shape for the same layer overwrites
      // an earlier one.
      for (const auto& shape : style->Shapes) {
        const uint8_t layer = HostLayerOf(*this, shape->LayerNumber);
        if (layer == TopLayer) SetPadTriple(*this, *shape, {pad.TopXSize, pad.TopYSize, pad.TopShape});
        if (layer == BottomLayer)
          SetPadTriple(*this, *shape, {pad.BottomXSize, pad.BottomYSize, pad.BottomShape});
        if (shape->LayerType == kLayerTypeSignal)
          SetPadTriple(*this, *shape, {pad.MidXSize, pad.MidYSize, pad.MidShape});
      }
    }
    // A pad with copper on one side only stands on that side.
    if (style && pad.TopXSize > 0 && pad.BottomXSize == 0) {
      pad.Layer = Flipped ? BottomLayer : TopLayer;
      pad.BottomXSize = pad.MidXSize = pad.TopXSize;
      pad.BottomYSize = pad.MidYSize = pad.TopYSize;
      pad.BottomShape = pad.MidShape = pad.TopShape;
    } else if (style && pad.BottomXSize > 0 && pad.TopXSize == 0) {
      pad.Layer = Flipped ? TopLayer : BottomLayer;
      pad.TopXSize = pad.MidXSize = pad.BottomXSize;
      pad.TopYSize = pad.MidYSize = pad.BottomYSize;
      pad.TopShape = pad.MidShape = pad.BottomShape;
    }
    pad.X = Position.X;
    pad.Y = Position.Y;
    pad.Rotation = Rotation;
    LookUpNet(*this, NetName);
    pad.Exchange(qdWrite);
  }
  TVexalObject::Translate();
}

// ---- Placed pattern ---------------------------------------------------------------------------

void TVexalPattern::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPatternRef: PatternRef = ReadString(); return true;
      case kwRefDesRef: Designator = ReadString(); return true;
      case kwPatternGraphicsNameRef:
        // A name read at depth 2 or less is the pattern's chosen graphics. A deeper name equal to
        // it lets parsing continue inside that group, so the tokens there set this pattern's
        // fields.
        if (Depth <= 2) {
          GraphicsName = ReadString();
        } else if (ReadString() != GraphicsName) {
          // The rest of the name's group, then the rest of the graphics group.
          SkipUnhandled();
          SkipUnhandled();
        }
        return true;
      case kwPatternGraphicsRef: return true;  // its attributes are the pattern's
      case kwPt: Position = ReadPoint(); return true;
      case kwRotation: Rotation = ReadReal(); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwIsFixed: Fixed = ReadBoolean(); return true;
      case kwAttr:
        // Each attribute is owned by the pattern and parsed as its child.
        Attributes.push_back(std::make_unique<TVexalAttr>(this));
        ParseChild(*Attributes.back());
        return true;
      default: return false;
    }
  });
}

namespace {

// Where a component definition places a designator or comment text.
struct TTextPlacement {
  bool Present = false;
  TVexalPoint Position;
  double Rotation = 0.0;
  // The default justification 6 is "LowerLeft".
  uint8_t Justification = 6;
  bool Visible = true;
  bool Flipped = false;
};

void TakePlacement(TTextPlacement& placement, const TVexalAttr& attribute) {
  placement.Present = true;
  placement.Position = attribute.Position;
  placement.Rotation = attribute.Rotation;
  placement.Justification = attribute.Justification;
  placement.Visible = attribute.Visible;
  placement.Flipped = attribute.Flipped;
}

}  // namespace

void TVexalPattern::Translate() {
  if (!Library) return;
  // Example: PatternRef "DIP8" with GraphicsName "Alt" looks up "DIP8:Alt"; without a graphics
  // name it looks up "DIP8".
  const std::string key = GraphicsName.empty() ? PatternRef : PatternRef + ":" + GraphicsName;
  TVexalPatternDef* definition = Library->FindPatternDef(key);
  // Without a graphics name an extended pattern is drawn with its own.
  if (!definition && GraphicsName.empty()) definition = Library->FindExtendedPatternGraphics(PatternRef);
  if (!definition) {
    if (Report)
      Report->AddImportWarning(iwText, "Component " + Designator + " is not imported: its pattern " + key +
                                           " is not in the library");
    return;
  }
  HostObject = hostapi::PcbApi_CreateObject(okComponent);
  if (HostObject == 0) return;
  // The definition is translated with Container set to the new component's handle, before the
  // component record is read.
  definition->Container = HostObject;
  definition->Translate();

  TPcbComponent component(HostObject);
  component.Exchange(qdRead);
  // The host pattern name holds at most 250 characters.
  component.Pattern = definition->OriginalName.substr(0, 250);
  TPcbText designator(component.DesignatorText);
  TPcbText comment(component.CommentText);
  designator.Exchange(qdRead);
  comment.Exchange(qdRead);

  // Without a netlist the component has no reference and no value.
  std::string compRef, value;
  if (Netlist) {
    compRef = Netlist->CompRefOf(Designator);
    value = Netlist->CompValueOf(Designator);
  }

  TTextPlacement designatorPlacement, commentPlacement;
  if (const TVexalCompDef* compDef = Library->FindCompDef(compRef)) {
    for (const auto& object : compDef->Attributes) {
      const auto* attribute = dynamic_cast<const TVexalAttr*>(object.get());
      if (!attribute) continue;
      // The names are compared without regard to case; a later "RefDes" or "Value" attribute
      // replaces an earlier one.
      if (SameTextIgnoringCase(attribute->Name, "RefDes"))
        TakePlacement(designatorPlacement, *attribute);
      else if (SameTextIgnoringCase(attribute->Name, "Value"))
        TakePlacement(commentPlacement, *attribute);
    }
    // A definition without an attached pattern renames no pads.
    if (!compDef->AttachedPatterns.empty()) compDef->AttachedPatterns.front()->ApplyPadPinMap(HostObject);
  }

  designator.Text = Designator.substr(0, 254);
  if (designatorPlacement.Present) {
    designator.X = designatorPlacement.Position.X;
    designator.Y = designatorPlacement.Position.Y;
    designator.Rotation = designatorPlacement.Rotation;
    designator.Mirrored = designatorPlacement.Flipped ? 1 : 0;
    component.DesignatorVisible = designatorPlacement.Visible ? 1 : 0;
    designator.Exchange(qdWrite);
    // The designator is written before it is justified, because JustifyText reads the record again
    // and measures it. The comment text is placed but never justified.
    JustifyText(designator, designatorPlacement.Justification, designatorPlacement.Flipped, true);
  }
  // The designator goes to the top overlay whether or not a placement was found.
  designator.Layer = TopOverlay;
  designator.Exchange(qdWrite);

  comment.Text = value.substr(0, 254);
  if (commentPlacement.Present) {
    comment.X = commentPlacement.Position.X;
    comment.Y = commentPlacement.Position.Y;
    comment.Rotation = commentPlacement.Rotation;
    comment.Mirrored = commentPlacement.Flipped ? 1 : 0;
    component.CommentVisible = commentPlacement.Visible ? 1 : 0;
  }
  comment.Layer = TopOverlay;
  comment.Exchange(qdWrite);

  component.Rotation = Rotation;
  if (Flipped) {
    component.Layer = BottomLayer;
    // A flipped component goes to the bottom layer with a reflected rotation: 30 becomes 330.
    component.Rotation = 360.0 - Rotation;
  }
  // ExtraByte is 0 for a fixed component and 1 otherwise.
  component.ExtraByte = Fixed ? 0 : 1;
  // The placement is written here with the rotation and layer, and again below once X and Y are
  // set.
  component.Exchange(qdWritePlacement);

  // The pattern's own attributes place the texts relative to the component.
  bool placedDesignator = false, placedComment = false;
  // The pattern's own RefDes and Value attributes override the definition's placement. Their
  // positions are relative and are added to the component position below: (100, 0) on a component
  // at (5000, 2000) ends at (5100, 2000).
  for (const auto& attribute : Attributes) {
    const bool isDesignator = SameTextIgnoringCase(attribute->Name, "RefDes");
    if (!isDesignator && !SameTextIgnoringCase(attribute->Name, "Value")) continue;
    TPcbText& text = isDesignator ? designator : comment;
    // The record is read again, so fields not set here keep what was last written.
    text.Exchange(qdRead);
    text.X = attribute->Position.X;
    text.Y = attribute->Position.Y;
    text.Rotation = attribute->Rotation;
    text.Mirrored = attribute->Flipped ? 1 : 0;
    (isDesignator ? component.DesignatorVisible : component.CommentVisible) = attribute->Visible ? 1 : 0;
    (isDesignator ? placedDesignator : placedComment) = true;
  }

  component.X = Position.X;
  component.Y = Position.Y;
  component.Exchange(qdWritePlacement);

  for (TPcbText* text : {placedDesignator ? &designator : nullptr, placedComment ? &comment : nullptr}) {
    if (!text) continue;
    text->X = ClampToInt32(int64_t{text->X} + component.X);
    text->Y = ClampToInt32(int64_t{text->Y} + component.Y);
    // A mirrored text gets its rotation reflected once more, after the component placement was
    // written.
    if (text->Mirrored) text->Rotation = 360.0 - text->Rotation;
    text->Exchange(qdWrite);
  }

  // A placed pattern joins no net: its pads join through the netlist.
  if (Container != 0) hostapi::PcbApi_AddObjectToContainer(Container, HostObject);
}

// ---- Via ------------------------------------------------------------------------------------

void TVexalVia::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwViaStyleRef: ViaStyleName = ReadString(); return true;
      case kwPt: Position = ReadPoint(); return true;
      case kwRotation: Rotation = ReadReal(); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwNetNameRef: NetName = ReadString(); return true;
      default: return false;
    }
  });
}

void TVexalVia::Translate() {
  HostObject = hostapi::PcbApi_CreateObject(okVia);
  if (HostObject == 0) return;
  {
    TPcbVia via(HostObject);
    via.Exchange(qdRead);
    via.X = Position.X;
    via.Y = Position.Y;
    if (const TVexalViaStyleDef* style = Library ? Library->FindViaStyle(ViaStyleName) : nullptr) {
      // A range end on a layer that is not imported keeps the host's end
      // (the outer layer on that side): the via still connects what it can.
      if (const uint8_t start = style->StartRange != 0 ? HostLayerOf(*this, style->StartRange) : 0; start != 0)
        via.StartLayer = start;
      if (const uint8_t end = style->EndRange != 0 ? HostLayerOf(*this, style->EndRange) : 0; end != 0)
        via.EndLayer = end;
      // The swap keeps StartLayer at or below EndLayer, whichever order the style gives.
      if (via.EndLayer < via.StartLayer) std::swap(via.StartLayer, via.EndLayer);
      via.HoleSize = style->HoleDiameter;
      // The smallest mean size of the style's shapes; the host's size only
      // when every shape is empty.
      int32_t size = 0;
      for (const auto& shape : style->Shapes) {
        // The mean is taken in int64 so that the sum cannot overflow: a width of 60 and a height
        // of 40 give 50.
        const int32_t m = static_cast<int32_t>((int64_t{shape->ShapeWidth} + shape->ShapeHeight) / 2);
        // The first shape always sets the size, even to 0; after that, a smaller non-zero mean
        // replaces it. Shapes with means 50, 0 and 40 give 40.
        if (size == 0 || (m != 0 && m < size)) size = m;
      }
      if (size != 0) via.Size = size;
    }
    LookUpNet(*this, NetName);
    via.Exchange(qdWrite);
  }
  TVexalObject::Translate();
}

// ---- Read-only objects --------------------------------------------------------------------

void TVexalLineKeepOut::Parse() {
  ParseLoop([this](int32_t token) {
    // Only "pt" groups are read here: the first sets the start and each later one overwrites the
    // end.
    if (token != kwPt) return false;
    if (HasStart) {
      End = ReadPoint();
    } else {
      Start = ReadPoint();
      HasStart = true;
    }
    return true;
  });
}

void TVexalDetail::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwExtent: Extent = ReadPoint(); return true;
      case kwFilename: FileName = ReadString(); return true;
      case kwPt: Position = ReadPoint(); return true;
      case kwSubtitle: Subtitle = ReadString(); return true;
      case kwTextStyleRef: TextStyleName = ReadString(); return true;
      case kwTitle: Title = ReadString(); return true;
      default: return false;
    }
  });
}

void TVexalFromTo::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwNetNameRef: NetName = ReadString(); return true;
      // Every point is appended, in file order.
      case kwPt: Points.push_back(ReadPoint()); return true;
      default: return false;
    }
  });
}

void TVexalMarkPoint::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt: Position = ReadPoint(); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwIsVisible: Visible = ReadBoolean(); return true;
      default: return false;
    }
  });
}

void TVexalInfoPoint::Parse() {
  static constexpr std::array<const char*, 4> kViolations{
      "InfoPointErrorViolation", "InfoPointWarningViolation", "InfoPointIgnoredViolation",
      "InfoPointOverriddenViolation"};
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt: Position = ReadPoint(); return true;
      case kwClearance: Clearance = ReadCoord(); return true;
      case kwDesc: Description = ReadString(); return true;
      case kwInfoPointRuleCategory: RuleCategory = ReadString(); return true;
      case kwInfoPointRuleType: RuleType = ReadString(); return true;
      case kwInfoPointViolationNumber: ViolationNumber = ReadInteger(); return true;
      case kwSeverity: Severity = ReadInteger(); return true;
      // The violation type is looked up in kViolations by ReadWordCode.
      case kwInfoPointViolationType: ReadWordCode(*this, ViolationType, kViolations); return true;
      default: return false;
    }
  });
}

void TVexalTable::Parse() {
  static constexpr std::array<const char*, 6> kTypes{"noteTable",      "RevisionNoteTable", "drillTable",
                                                     "SpareGateTable", "PowerTable",        "NetIndexTable"};
  static constexpr std::array<const char*, 3> kInfos{"DrillTableInfo", "PowerTableInfo", "NoteTableInfo"};
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt: Position = ReadPoint(); return true;
      case kwExtent: Extent = ReadPoint(); return true;
      case kwRotation: Rotation = ReadReal(); return true;
      case kwWidth: Width = ReadCoord(); return true;
      case kwTitle: Title = ReadString(); return true;
      case kwTextStyleRef: TextStyleName = ReadString(); return true;
      // The table type and the table info are looked up by ReadWordCode in their own lists.
      case kwTableType: ReadWordCode(*this, TableType, kTypes); return true;
      case kwTableInfo: ReadWordCode(*this, TableInfo, kInfos); return true;
      default: return false;
    }
  });
}

// ---- The keyword table of drawing objects -----------------------------------------------------

std::unique_ptr<TVexalObject> MakeDrawObject(const TVexalObject* creator, int32_t keyword) {
  // Each keyword makes a new object that has not been parsed; any keyword not listed here goes to
  // MakePolygonObject, which answers nullptr for keywords it does not know either.
  switch (keyword) {
    case kwArc: return std::make_unique<TVexalArc>(creator);
    case kwTriplePointArc: return std::make_unique<TVexalTriplePointArc>(creator);
    case kwAttr: return std::make_unique<TVexalAttr>(creator);
    case kwDetail: return std::make_unique<TVexalDetail>(creator);
    case kwFromTo: return std::make_unique<TVexalFromTo>(creator);
    case kwGluePoint: return std::make_unique<TVexalGluePoint>(creator);
    case kwInfoPoint: return std::make_unique<TVexalInfoPoint>(creator);
    case kwLine: return std::make_unique<TVexalLine>(creator);
    case kwLineKeepOut: return std::make_unique<TVexalLineKeepOut>(creator);
    case kwPad: return std::make_unique<TVexalPad>(creator);
    case kwPattern: return std::make_unique<TVexalPattern>(creator);
    case kwPickPoint: return std::make_unique<TVexalPickPoint>(creator);
    case kwTable: return std::make_unique<TVexalTable>(creator);
    case kwText: return std::make_unique<TVexalText>(creator);
    case kwVia: return std::make_unique<TVexalVia>(creator);
    default: return MakePolygonObject(creator, keyword);
  }
}
