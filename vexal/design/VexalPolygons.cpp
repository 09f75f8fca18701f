/*
 * Reads the polygon-like groups of a design (copper pours and their islands, planes, filled
 * polygons with fillets, reference points, design views) and turns pours, planes and filled
 * polygons into host polygons. Each Parse runs ParseLoop with a lambda that reads the value of
 * each token it knows and returns false for any other; nested groups are read by short-lived
 * helpers (point groups, thermal groups) that append straight into lists owned by the parent.
 * Translation goes through MakeHostPolygon, which creates and reads the host polygon, sets its
 * layer and plane flags, lets the caller fill in the outline, widths and net, then writes,
 * announces and adds it. Filled polygons marked as copper ties ask the netlist for the nets that
 * share their tie value before anything is made. MakePolygonObject picks the object class for a
 * section keyword.
 */
#include "vexal/design/VexalPolygons.h"

#include <algorithm>
#include <array>
#include <functional>

#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbObjects.h"
#include "hostapi/PcbUtil.h"
#include "vexal/design/VexalNetlist.h"
#include "vexal/design/VexalRooms.h"
#include "vexal/reader/VexalAsciiFile.h"
#include "vexal/report/ReportManager.h"

namespace {

// The host event that tells the host about a new polygon.
constexpr uint16_t kEventPolygon = 3;

// Sends the new polygon's handle to the host's event router with the polygon event code.
void AnnouncePolygon(THandle polygon) { hostapi::PcbApi_EventRouter_SendMessage(0, 0, kEventPolygon, polygon); }

// OnInternalPlanes sets OnInternalPlane only when the layer is one of internal planes 1 to 16;
// Always sets it on any layer, which is what planes use.
enum class TPlaneFlag { OnInternalPlanes, Always };
// Yes hands the new polygon to CollectPolygon; pours and filled polygons ask for this, planes do
// not.
enum class TCollect { No, Yes };

// The life of the host polygon of a pour, plane or filled polygon: created
// and read; placed on the object's layer with PolyOption 1 and OnInternalPlane
// 1 on internal planes 1 to 16 (or whatever the layer); `fill` sets the rest;
// written; collected for the closing messages when asked; announced; added
// to the object's container and, when the object has one, its net. Nothing
// when the host makes no polygon.
void MakeHostPolygon(TVexalDrawObject& object, TPlaneFlag planeFlag, TCollect collect,
                     const std::function<void(TPcbPolygon&)>& fill) {
  object.HostObject = hostapi::PcbApi_CreateObject(okPolygon);
  // A zero handle leaves HostObject at 0, and nothing is filled, announced or added.
  if (object.HostObject == 0) return;
  {
    // The inner scope ends the wrapper's life before the polygon is collected and announced.
    TPcbPolygon polygon(object.HostObject);
    // The read loads the host's current values, so any field that neither this function nor `fill`
    // sets is written back unchanged.
    polygon.Exchange(qdRead);
    polygon.Layer = object.Layer;
    if (planeFlag == TPlaneFlag::Always || IsInternalPlaneLayer(object.Layer)) polygon.OnInternalPlane = 1;
    polygon.PolyOption = 1;
    fill(polygon);
    polygon.Exchange(qdWrite);
  }
  if (collect == TCollect::Yes) CollectPolygon(object.HostObject);
  AnnouncePolygon(object.HostObject);
  // Calls the base class's Translate directly rather than the object's own override, which would
  // make the polygon a second time.
  object.TVexalObject::Translate();
}

// The track width and hatch grid of a filled polygon: 10 mil.
constexpr int32_t kFilledPolygonGrid = 100000;

// A "thermal" group: its "pt" groups, two per thermal.
class TVexalThermalGroup : public TVexalObject {
 public:
  TVexalThermalGroup(const TVexalObject* creator, TVexalThermalList& thermals)
      : TVexalObject(creator), Thermals(thermals) {}
  // Points alternate: the first of a pair opens a new thermal as its Start, the second sets that
  // thermal's End. For pt A, pt B, pt C this gives two thermals, (A, B) and (C, End left as
  // constructed).
  void Parse() override {
    bool haveStart = false;
    ParseLoop([this, &haveStart](int32_t token) {
      if (token != kwPt) return false;
      const TVexalPoint point = ReadPoint();
      if (!haveStart) {
        Thermals.push_back(std::make_unique<TVexalThermal>(this));
        Thermals.back()->Start = point;
      } else {
        Thermals.back()->End = point;
      }
      haveStart = !haveStart;
      return true;
    });
  }
  void Translate() override {}

 private:
  // The parent's list; the group only appends to it and is destroyed right after ParseChild
  // returns.
  TVexalThermalList& Thermals;
};

}  // namespace

// ---- Shared helpers ----------------------------------------------------------------------

void TVexalPointGroup::Parse() {
  // Each "pt" is appended in file order, so several outline groups read into one list run on as a
  // single list.
  ParseLoop([this](int32_t token) {
    if (token != kwPt) return false;
    Points.push_back(ReadPoint());
    return true;
  });
}

// Inclusive range check: true only from InternalPlane1 through InternalPlane16.
bool IsInternalPlaneLayer(uint8_t layer) { return layer >= InternalPlane1 && layer <= InternalPlane16; }

std::string ReportCoordinate(const TVexalObject& object, int32_t units) {
  // The conversion to text is left to the host utility, told whether the file is in units other
  // than millimetres.
  return hostapi::UnitsToText(units, object.FileUnits != kUnitsMillimetres);
}

// Empty text when the outline fits. If the host held 200 vertices and an outline had 250 points,
// the text names the first point and says the last 50 were not imported.
std::string OutlineCutWarning(const TVexalObject& object, const TVexalPointList& points) {
  const size_t held = static_cast<size_t>(TPcbPolygon::kMaxVertices);
  if (points.size() <= held) return {};
  return "Polygon starting at:(" + ReportCoordinate(object, points.front().X) + ";" +
         ReportCoordinate(object, points.front().Y) + ") has " + std::to_string(points.size()) +
         " points, the host holds " + std::to_string(held) + ": the last " + std::to_string(points.size() - held) +
         " points were not imported";
}

// Copies at most kMaxVertices points, each with Kind 0, then writes one further record repeating
// the first point to close the outline. Returns how many points were copied; an empty list changes
// nothing and returns 0.
int FillPolygonOutline(const TVexalObject& object, TPcbPolygon& polygon, const TVexalPointList& points) {
  if (points.empty()) return 0;
  const size_t count = std::min(points.size(), static_cast<size_t>(TPcbPolygon::kMaxVertices));
  for (size_t i = 0; i < count; ++i) {
    polygon.Vertices[i].Kind = 0;
    polygon.Vertices[i].X = points[i].X;
    polygon.Vertices[i].Y = points[i].Y;
  }
  // The record after the last point closes the outline.
  polygon.Vertices[count].Kind = 0;
  polygon.Vertices[count].X = points.front().X;
  polygon.Vertices[count].Y = points.front().Y;
  // The closing record is not counted: three points give VertexCount 3 with four records written.
  polygon.VertexCount = static_cast<int32_t>(count);
  // A warning is added only when points were cut and the object has a report.
  if (count < points.size() && object.Report) object.Report->AddImportWarning(iwText, OutlineCutWarning(object, points));
  return static_cast<int>(count);
}

// ---- Copper pours -----------------------------------------------------------------------

void TVexalFillPoly::Parse() {
  // Points are appended in order; a later rotation replaces an earlier one.
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt: Points.push_back(ReadPoint()); return true;
      case kwRotation: Rotation = ReadReal(); return true;
      default: return false;
    }
  });
}

void TVexalVertex::Parse() {
  // Whatever the group holds is consumed without a word.
  ParseLoop([](int32_t) { return true; });
}

// Outline, cutout and thermal groups write straight into the island's own lists.
void TVexalCopperPourIsland::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwIslandOutline: {
        TVexalPointGroup group(this, Outline);
        ParseChild(group);
        return true;
      }
      case kwCopperPourIslandCutout: {
        TVexalPointGroup group(this, CutoutPoints);
        ParseChild(group);
        return true;
      }
      case kwThermal: {
        TVexalThermalGroup group(this, Thermals);
        ParseChild(group);
        return true;
      }
      default: return false;
    }
  });
}

void TVexalCopperPour::Parse() {
  static constexpr std::array<const char*, 5> kPourTypes{"SolidPour", "HorizPour", "VertPour", "Hatch45Pour",
                                                         "Hatch90Pour"};
  static constexpr std::array<const char*, 3> kThermalTypes{"NoTherm", "Therm45", "Therm90"};
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPourType: ReadWordCode(*this, PourType, kPourTypes); return true;
      case kwNetNameRef: NetName = ReadString(); return true;
      case kwWidth: Width = ReadCoord(); return true;
      case kwPourSpacing: Spacing = ReadCoord(); return true;
      case kwPourBackoff: Backoff = ReadCoord(); return true;
      case kwPourSmoothness: Smoothness = ReadReal(); return true;
      case kwUseDesignRules: UseDesignRules = ReadBoolean(); return true;
      case kwThermalType: ReadWordCode(*this, ThermalType, kThermalTypes); return true;
      case kwThermalWidth: ThermalWidth = ReadCoord(); return true;
      case kwThermalSpokes: ThermalSpokes = ReadInteger(); return true;
      case kwIslandRemoval: ReadIslandRemoval(); return true;
      // Both keywords read the pour's outline; each one replaces the last, so only the final group
      // in the file is kept.
      case kwFillPoly:
      case kwPcbPoly:
        Outline.reset();
        Outline = std::make_unique<TVexalFillPoly>(this);
        ParseChild(*Outline);
        return true;
      case kwPourOutline: {
        TVexalPointGroup group(this, PourOutline);
        ParseChild(group);
        return true;
      }
      // Vertex groups are kept as objects, but their contents are consumed unread.
      case kwVertex:
        Vertices.push_back(std::make_unique<TVexalVertex>(this));
        ParseChild(*Vertices.back());
        return true;
      case kwThermal: {
        TVexalThermalGroup group(this, Thermals);
        ParseChild(group);
        return true;
      }
      case kwCopperPourIsland:
        Islands.push_back(std::make_unique<TVexalCopperPourIsland>(this));
        ParseChild(*Islands.back());
        return true;
      default: return false;
    }
  });
}

// A known mode word sets IslandRemoval; any other word becomes IslandArea only while the mode is
// already Area. "Area 2500" gives mode Area and area "2500"; "(area 4.064e+006) unconnected" takes
// the area from the group, then sets mode Unconnected.
void TVexalCopperPour::ReadIslandRemoval() {
  // Written as a mode word with the area after it ("Area 2500"), or, by the
  // format's later editors, as the area group and then the mode word
  // ("(area 4.064e+006) unconnected"). The group's close bracket stays for
  // the loop.
  static constexpr std::array<const char*, 4> kIslandRemovals{"None", "Area", "Interior", "Unconnected"};
  // Also stops whenever reading has been stopped, so a broken file cannot keep the loop going.
  while (!ReadingStopped()) {
    const int32_t token = Parser->NextValueToken();
    if (token == tkCloseBracket) return;
    if (token == tkOpenBracket) {
      Parser->NextToken();
      if (Parser->NextToken() == kwArea) {
        IslandArea = std::string(Parser->ReadNumberText());
        if (!SkipToCloseBracket()) return;
      } else {
        // Another group inside: skipped whole, with the warning.
        WarnSkipping();
        if (!SkipToCloseBracket()) return;
      }
      continue;
    }
    // A negative code means the word is not in the table.
    const int code = WordCode(Parser->TokenView(), kIslandRemovals);
    if (code >= 0)
      IslandRemoval = static_cast<uint8_t>(code);
    else if (IslandRemoval == kIslandRemovalArea)
      IslandArea = Parser->TokenText();
  }
}

void TVexalCopperPour::Translate() {
  // Layer 0 means no layer, and no polygon is made.
  if (Layer == 0) return;
  MakeHostPolygon(*this, TPlaneFlag::OnInternalPlanes, TCollect::Yes, [this](TPcbPolygon& polygon) {
    // Every mode other than None turns island removal on.
    polygon.RemoveIslands = IslandRemoval == kIslandRemovalNone ? 0 : 1;
    // An outline without points counts as no outline: the host's vertices stay.
    if (Outline) FillPolygonOutline(*this, polygon, Outline->Points);
    polygon.TrackWidth = Width;
    // A solid pour uses its track width as its grid and a hatched pour its spacing: with Width
    // 10000 and Spacing 50000, solid gives 10000 and hatched gives 50000.
    polygon.GridSize = PourType == kPourSolid ? Width : Spacing;
    switch (PourType) {
      case kPourHatch45: polygon.HatchStyle = 1; break;
      case kPourVert: polygon.HatchStyle = 2; break;
      case kPourHoriz: polygon.HatchStyle = 3; break;
      default: polygon.HatchStyle = 0; break;  // solid, 90-degree hatch
    }
    // A net name replaces Net with the looked-up handle; without a name the object's Net is used
    // as it was.
    if (!NetName.empty()) Net = FindNetHandle(NetName);
    polygon.Net = Net;
  });
}

// ---- Planes --------------------------------------------------------------------------------

void TVexalPlane::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwNetNameRef: NetName = ReadString(); return true;
      case kwWidth: Width = ReadCoord(); return true;
      case kwPcbPoly:
      // Both outline keywords append to the same list, so two outline groups are joined into one
      // outline.
      case kwPlaneOutline: {
        TVexalPointGroup group(this, Points);
        ParseChild(group);
        return true;
      }
      default: return false;
    }
  });
}

void TVexalPlane::Translate() {
  if (Layer == 0) return;
  // Planes always get OnInternalPlane and are not collected; an empty outline leaves the host's
  // vertices as they are.
  MakeHostPolygon(*this, TPlaneFlag::Always, TCollect::No, [this](TPcbPolygon& polygon) {
    FillPolygonOutline(*this, polygon, Points);
    polygon.TrackWidth = Width;
    if (!NetName.empty()) Net = FindNetHandle(NetName);
    polygon.Net = Net;
  });
}

// ---- Filled polygons ------------------------------------------------------------------------

void TVexalFillets::Parse() {
  // One fillet is built across several tokens: filletDesc resets it, pt sets its point, and each
  // radius completes it and appends a copy. A point with no radius after it is never added.
  TVexalFillet fillet;
  ParseLoop([this, &fillet](int32_t token) {
    switch (token) {
      case kwChordHeight: ChordHeight = ReadCoord(); return true;
      case kwFilletDesc: fillet = TVexalFillet{}; return true;  // opens its bracket
      case kwPt: fillet.Point = ReadPoint(); return true;
      case kwRadius:
        fillet.Radius = ReadCoord();
        Fillets.push_back(fillet);
        return true;
      default: return false;
    }
  });
}

void TVexalPcbPoly::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt: Points.push_back(ReadPoint()); return true;
      // A nested pcbPoly group adds its points to this polygon's own list.
      case kwPcbPoly: return true;  // opens its bracket; its points are ours
      case kwNetNameRef: NetName = ReadString(); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwIsCopperTie: CopperTie = ReadBoolean(); return true;
      case kwTieNetValue: TieNetValue = ReadString(); return true;
      case kwFillets:
        Fillets.reset();
        Fillets = std::make_unique<TVexalFillets>(this);
        ParseChild(*Fillets);
        return true;
      default: return false;
    }
  });
}

std::string CopperTieWarning(const TVexalObject& object, const TVexalPoint& first,
                             const std::vector<std::string>& nets) {
  // The tie nets follow the first point, each ending in a carriage return.
  std::string text = "VORTAN does not support copper ties between nets.\rSkipped import of polygon starting at:(" +
                     ReportCoordinate(object, first.X) + ";" + ReportCoordinate(object, first.Y) +
                     "),tying nets:\r";
  for (const std::string& net : nets) text += net + "\r";
  // The message is cut to at most 255 characters, which may cut a net name short.
  if (text.size() > 255) text.resize(255);
  return text;
}

void TVexalPcbPoly::Translate() {
  if (Layer == 0) return;
  // Without points there is no copper, and so nothing to make or to tie.
  if (Points.empty()) return;
  THandle tieNet = 0;
  // With more than one tie net the polygon is reported and skipped; with exactly one it goes on
  // that net; with none it is made without a net.
  if (CopperTie) {
    const std::vector<std::string> nets = TieNetNames(*this, TieNetValue);
    if (nets.size() > 1) {
      if (Report) Report->AddImportWarning(iwText, CopperTieWarning(*this, Points.front(), nets));
      return;
    }
    if (nets.size() == 1) tieNet = FindNetHandle(nets.front());
  }
  // The object's own Net stays 0: the polygon goes to Container only.
  MakeHostPolygon(*this, TPlaneFlag::OnInternalPlanes, TCollect::Yes, [this, tieNet](TPcbPolygon& polygon) {
    // Without a tie net, the Net read from the host stays.
    if (tieNet != 0) polygon.Net = tieNet;
    // Island removal is always off for filled polygons, whatever the file says.
    polygon.RemoveIslands = 0;
    FillPolygonOutline(*this, polygon, Points);
    polygon.GridSize = kFilledPolygonGrid;
    polygon.TrackWidth = kFilledPolygonGrid;
  });
}

// ---- Reference points and design views --------------------------------------------------------

void TVexalRefPoint::Parse() {
  ParseLoop([this](int32_t token) {
    if (token != kwPt) return false;
    // Each "pt" overwrites the last, so the final one is kept.
    Position = ReadPoint();
    return true;
  });
}

void TVexalDesignViewRegion::Parse() {
  ParseLoop([this](int32_t token) {
    if (token != kwPt) return false;
    const TVexalPoint point = ReadPoint();
    // The first point sets First and each later one overwrites Second: A, B, C give First A and
    // Second C.
    if (PointsRead++ == 0)
      First = point;
    else
      Second = point;
    return true;
  });
}

void TVexalDesignView::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt: Position = ReadPoint(); return true;
      case kwScaleFactor: ScaleFactor = ReadReal(); return true;
      case kwIsMirrored: Mirrored = ReadBoolean(); return true;
      case kwTitle: Title = ReadString(); return true;
      case kwSubtitle: Subtitle = ReadString(); return true;
      case kwTextStyleRef: TextStyleName = ReadString(); return true;
      case kwLayerList: return true;  // opens the bracket of its layer numbers
      // Layer numbers are appended in file order.
      case kwLayerNumRef: Layers.push_back(ReadInteger()); return true;
      case kwDesignViewRegion:
        Region.reset();
        Region = std::make_unique<TVexalDesignViewRegion>(this);
        ParseChild(*Region);
        return true;
      default: return false;
    }
  });
}

// ---- The keyword table ------------------------------------------------------------------------

std::unique_ptr<TVexalObject> MakePolygonObject(const TVexalObject* creator, int32_t keyword) {
  // Two keywords each map to the pour class and to the plane class; any keyword not listed gives
  // nullptr.
  switch (keyword) {
    case kwCopperPour:
    case kwCopperPour95: return std::make_unique<TVexalCopperPour>(creator);
    case kwPlane:
    case kwPlaneObj: return std::make_unique<TVexalPlane>(creator);
    case kwPcbPoly: return std::make_unique<TVexalPcbPoly>(creator);
    case kwPolyCutOut: return std::make_unique<TVexalPolyCutOut>(creator);
    case kwPolyKeepOut: return std::make_unique<TVexalPolyKeepOut>(creator);
    case kwRefPoint: return std::make_unique<TVexalRefPoint>(creator);
    case kwDesignView: return std::make_unique<TVexalDesignView>(creator);
    case kwRoom: return std::make_unique<TVexalRoom>(creator);
    default: return nullptr;
  }
}

// ---- Copper-tie nets ---------------------------------------------------------------------------

std::vector<std::string> TieNetNames(const TVexalObject& object, const std::string& tieValue) {
  // Without a netlist there are no nets to tie: the polygon is made without
  // a net.
  if (!object.Netlist) return {};
  // The netlist builds its lookup table the first time it is asked.
  return object.Netlist->TieNetNamesOf(tieValue);
}
