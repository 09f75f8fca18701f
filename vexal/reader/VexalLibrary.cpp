/*
 * Reads a library written as bracketed keyword groups into a tree of objects, then draws its
 * components into a host PCB library. Each class reads its own group through ParseLoop, handing
 * every keyword to a callback that returns whether it consumed it. TVexalLibrary keeps pad, via
 * and text styles, patterns and components in TVexalStyleDef lists. Chained libraries share the
 * first library's layer table, and lookups walk from a library to the later ones.
 * TranslateLibrary, for each component whose attached pattern can be found, has the host make a
 * library component, draws the pattern into it, renames its pads from the pad-pin map and then
 * moves every object.
 */
#include "vexal/reader/VexalLibrary.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbBoard.h"
#include "hostapi/PcbObjects.h"
#include "hostapi/PcbTypes.h"
#include "hostapi/PcbUtil.h"
#include "hostapi/ShortString.h"
#include "hostclient/HostClient.h"
#include "hostclient/Parameters.h"
#include "vexal/reader/KeywordTable.h"
#include "vexal/report/ReportManager.h"

// Factory for the drawing-object classes, set outside this file. While it is null,
// NewDrawingObject makes nothing, so every drawing keyword is declined and left to the parse loop.
TMakeDrawingObject MakeDrawingObject = nullptr;

namespace {

// Destroys a host iterator when the walk is over, however it ends.
class TWalk {
 public:
  // A zero container creates no iterator. First and Next then return 0, so a loop over the walk
  // runs zero times.
  TWalk(THandle container, uint8_t kind)
      : Iterator(container ? hostapi::PcbApi_CreateIterator(container, kind, 0, 0) : 0) {}
  // Only an iterator that was actually created is destroyed.
  ~TWalk() {
    if (Iterator) hostapi::PcbApi_DestroyIterator(Iterator);
  }
  // Copying is deleted so that each iterator is destroyed exactly once.
  TWalk(const TWalk&) = delete;
  TWalk& operator=(const TWalk&) = delete;
  THandle First() { return Iterator ? hostapi::PcbApi_GetFirstObject(Iterator) : 0; }
  THandle Next() { return Iterator ? hostapi::PcbApi_GetNextObject(Iterator) : 0; }

 private:
  THandle Iterator;
};

// The second argument to the host event router is always 0 here. Callers pick only the code and
// the handle.
void SendEvent(THandle sender, uint16_t code, THandle data) {
  hostapi::PcbApi_EventRouter_SendMessage(sender, 0, code, data);
}

// One row of the shape table, whose row index is the shape code. Word is matched against the
// file's text, DisplayName is what PadShapeName returns, and HostShape is the host pad shape the
// code maps to.
struct TShapeCode {
  const char* Word;
  const char* DisplayName;
  uint8_t HostShape;
};

// Row order defines the codes. Row 0 has an empty word that ShapeCodeOfWord never tests, because
// it starts at 1. Several file shapes share one host shape, most of them psRound.
constexpr std::array<TShapeCode, kShapeCodeCount> kShapeCodes{{
    {"", "No Shape", 0},
    {"Ellipse", "Ellipse", psRound},
    {"Oval", "Oval", psRound},
    {"Rect", "Rectangle", psRectangle},
    {"RndRect", "Rounded Rectangle", psRound},
    {"Thrm2", "Thermal 2 Spoke", psRound},
    {"Thrm2_90", "Thermal 2 Spoke/90", psRound},
    {"Thrm4", "Thermal 4 Spoke", psRound},
    {"Thrm4_45", "Thermal 4 Spoke/45", psRound},
    {"Direct", "Direct Connect", psRound},
    {"NoConnect", "No Connect", psRound},
    {"Polygon", "Polygon", psOctagonal},
    {"Target", "Target", psRound},
    {"MtHole", "Mounting Hole", psRound},
}};

// The index of `word` among `words` (any case of letters), or -1.
template <size_t N>
int WordIndex(std::string_view word, const std::array<const char*, N>& words) {
  // Linear scan in table order, comparing without regard to case; the first equal entry wins. For
  // example, "power" in {"Normal", "Power", "SheetConnector"} gives 1.
  for (size_t i = 0; i < N; ++i)
    if (SameTextIgnoringCase(word, words[i])) return static_cast<int>(i);
  return -1;
}

// Reads a word and, when it is one of `words`, stores its index in `field`;
// any other word leaves the field as it was.
template <size_t N>
void ReadEnumerated(TVexalObject& object, uint8_t& field, const std::array<const char*, N>& words) {
  // For kPinTypes, "Output" stores 3. A word outside the table, or an empty one that the table
  // lacks, keeps the earlier value.
  const int index = WordIndex(object.ReadString(), words);
  if (index >= 0) field = static_cast<uint8_t>(index);
}

// The keywords that own a drawing-object class. NewDrawingObject refuses any other keyword before
// it calls the factory.
constexpr int32_t kDrawingKeywords[] = {
    kwArc,         kwAttr,       kwCopperPour, kwCopperPour95, kwDesignView, kwDetail,
    kwFromTo,      kwGluePoint,  kwInfoPoint,  kwLine,         kwLineKeepOut, kwPad,
    kwPattern,     kwPcbPoly,    kwPickPoint,  kwPlane,        kwPlaneObj,   kwPolyCutOut,
    kwPolyKeepOut, kwRefPoint,   kwRoom,       kwTable,        kwText,       kwVia,
    kwTriplePointArc,
};

}  // namespace

// Linear search over the 25 keywords of the table.
bool IsDrawingKeyword(int32_t keyword) {
  return std::find(std::begin(kDrawingKeywords), std::end(kDrawingKeywords), keyword) !=
         std::end(kDrawingKeywords);
}

// ---- TVexalStyleDef ------------------------------------------------------------------------

void TVexalStyleDef::AddAlias(std::string alias, std::string target) {
  // Aliases are only stored here; Find below searches Definitions alone.
  Aliases.push_back({std::move(alias), std::move(target)});
}

// Duplicate names are kept in arrival order. Find returns the first of them, so a later duplicate
// is never found through this list.
void TVexalStyleDef::AddDefinition(std::string name, std::unique_ptr<TVexalObject> object) {
  Definitions.push_back({std::move(name), std::move(object)});
}

// Case-insensitive linear search. The returned object stays owned by the list, and nullptr means
// no definition has the name.
TVexalObject* TVexalStyleDef::Find(std::string_view name) const {
  for (const TDefinition& definition : Definitions)
    if (SameTextIgnoringCase(definition.Name, name)) return definition.Object.get();
  return nullptr;
}

// ---- Shape codes ----------------------------------------------------------------------------

uint8_t HostPadShape(uint8_t code) { return code < kShapeCodeCount ? kShapeCodes[code].HostShape : 0; }

// A code at or past the table size gives an empty name instead of reading outside the table.
std::string PadShapeName(uint8_t code) {
  return code < kShapeCodeCount ? kShapeCodes[code].DisplayName : "";
}

// lastCode caps the codes a caller accepts. Pads pass kShapeMtHole and vias pass kShapePolygon, so
// a word whose row lies past the cap gives 0. For example, "rect" gives 3 for either caller.
uint8_t ShapeCodeOfWord(std::string_view word, uint8_t lastCode) {
  for (uint8_t code = 1; code <= lastCode && code < kShapeCodeCount; ++code)
    if (SameTextIgnoringCase(word, kShapeCodes[code].Word)) return code;
  return 0;
}

// ---- Shapes by layer ------------------------------------------------------------------------

void TVexalShapeByLayer::ParseDefinition() {
  // Every keyword goes through the virtual HandleShapeKeyword. The pad and via classes try their
  // own keywords first and fall back to this base set.
  ParseLoop([this](int32_t keyword) { return HandleShapeKeyword(keyword); });
}

bool TVexalShapeByLayer::HandleShapeKeyword(int32_t keyword) {
  // Index 0 is the empty word, and the `index > 0` test below rejects it. "Plane" stores 2; an
  // unknown word keeps LayerType unchanged.
  static constexpr std::array<const char*, 4> kLayerTypes{"", "Signal", "Plane", "NonSignal"};
  switch (keyword) {
    case kwLayerNumRef: LayerNumber = ReadInteger(); return true;
    case kwLayerType: {
      const int index = WordIndex(ReadString(), kLayerTypes);
      if (index > 0) LayerType = static_cast<uint8_t>(index);
      return true;
    }
    case kwSpokeWidth: SpokeWidth = ReadCoord(); return true;
    case kwNoCopperPourConnect: NoCopperPourConnect = ReadBoolean(); return true;
    case kwShapeWidth: ShapeWidth = ReadCoord(); return true;
    case kwShapeHeight: ShapeHeight = ReadCoord(); return true;
    case kwRotation: Rotation = ReadReal(); return true;
    case kwInsideDiam: InsideDiameter = ReadCoord(); return true;
    case kwOutsideDiam: OutsideDiameter = ReadCoord(); return true;
    case kwSides: Sides = ReadInteger(); return true;
    default: return false;
  }
}

bool TVexalPadShapeByLayer::HandleShapeKeyword(int32_t keyword) {
  if (keyword == kwPadShapeType) {
    // A word the table lacks, or one past the Mounting Hole row, gives 0, and the earlier
    // ShapeType stays.
    const uint8_t code = ShapeCodeOfWord(ReadString(), kShapeMtHole);
    if (code != 0) ShapeType = code;
    return true;
  }
  // Nothing is read here. The nested point groups are then offered to this same callback, and the
  // kwPt branch collects them in order.
  if (keyword == kwShapeOutline) return true;  // its "pt" groups come to this loop
  if (keyword == kwPt) {
    Outline.push_back(ReadPoint());
    return true;
  }
  return TVexalShapeByLayer::HandleShapeKeyword(keyword);
}

bool TVexalViaShapeByLayer::HandleShapeKeyword(int32_t keyword) {
  if (keyword == kwViaShapeType) {
    // A word past the Polygon row gives 0, so via shapes never take the Target or Mounting Hole
    // codes.
    const uint8_t code = ShapeCodeOfWord(ReadString(), kShapePolygon);
    if (code != 0) ShapeType = code;
    return true;
  }
  return TVexalShapeByLayer::HandleShapeKeyword(keyword);
}

namespace {

// The span of an outline along one axis, which the member pointer selects. An outline with fewer
// than 4 points gives 0. The work is done in 64 bits, so X values of 0, 100, 100 and 0 give 100
// without overflow.
int32_t OutlineExtent(const std::vector<TVexalPoint>& outline, int32_t TVexalPoint::* axis) {
  if (outline.size() < 4) return 0;
  int64_t largest = hostapi::MilsToUnits(-50000);
  int64_t smallest = hostapi::MilsToUnits(50000);
  for (const TVexalPoint& point : outline) {
    largest = std::max<int64_t>(largest, point.*axis);
    smallest = std::min<int64_t>(smallest, point.*axis);
  }
  // Far-apart points give a difference beyond 32 bits: keep its nearest end.
  const int64_t extent = largest - smallest;
  // The 64-bit difference can exceed int32, and clamping keeps the nearest end of the 32-bit
  // range.
  return static_cast<int32_t>(std::clamp<int64_t>(extent, INT32_MIN, INT32_MAX));
}

}  // namespace

// Both sizes come from the collected "pt" points, not from ShapeWidth or ShapeHeight.
int32_t TVexalPadShapeByLayer::OutlineWidth() const { return OutlineExtent(Outline, &TVexalPoint::X); }
int32_t TVexalPadShapeByLayer::OutlineHeight() const { return OutlineExtent(Outline, &TVexalPoint::Y); }

// ---- Pad and via styles ---------------------------------------------------------------------

void TVexalHoleStyleDef::ParseDefinition() {
  // The style name is the first value of the group and is read before any keyword.
  Name = ReadString();
  ParseLoop([this](int32_t keyword) {
    switch (keyword) {
      case kwHoleDiam: HoleDiameter = ReadCoord(); return true;
      case kwIsHolePlated: HolePlated = ReadBoolean(); return true;
      // The two halves of one point are stored in separate fields.
      case kwHoleOffset: {
        const TVexalPoint offset = ReadPoint();
        HoleOffsetX = offset.X;
        HoleOffsetY = offset.Y;
        return true;
      }
      case kwUseGlobalSwell: UseGlobalSwell = ReadBoolean(); return true;
      case kwLocalSwell: LocalSwell = ReadCoord(); return true;
      case kwStartRange: StartRange = ReadInteger(); return true;
      case kwEndRange: EndRange = ReadInteger(); return true;
      default:
        // The shape keyword differs by subclass: kwPadShape for pads and kwViaShape for vias. Any
        // other keyword is declined.
        if (keyword != ShapeKeyword()) return false;
        AddShape();
        return true;
    }
  });
}

int32_t TVexalPadStyleDef::ShapeKeyword() const { return kwPadShape; }
// The shape is parsed through ParseDefinition rather than ParseChild, so Depth is lowered here.
// Every direct ParseDefinition or ParseGraphics call in this file is followed by the same step.
void TVexalPadStyleDef::AddShape() {
  auto shape = std::make_unique<TVexalPadShapeByLayer>(this);
  shape->ParseDefinition();
  --Depth;
  Shapes.push_back(std::move(shape));
}

int32_t TVexalViaStyleDef::ShapeKeyword() const { return kwViaShape; }
void TVexalViaStyleDef::AddShape() {
  auto shape = std::make_unique<TVexalViaShapeByLayer>(this);
  shape->ParseDefinition();
  --Depth;
  Shapes.push_back(std::move(shape));
}

// ---- Text styles ----------------------------------------------------------------------------

void TVexalFont::Parse() {
  ParseLoop([this](int32_t keyword) {
    switch (keyword) {
      // Only "Stroke" gives 0; any other word, including an empty one, gives 1.
      case kwFontType: FontType = SameTextIgnoringCase(ReadString(), "Stroke") ? 0 : 1; return true;
      case kwFontFamily: {
        const std::string word = ReadString();
        // "Serif" gives 0, "Sanserif" gives 1 and anything else gives 2.
        FontFamily = SameTextIgnoringCase(word, "Serif") ? 0 : SameTextIgnoringCase(word, "Sanserif") ? 1 : 2;
        return true;
      }
      case kwFontFace: FontFace = ReadString(); return true;
      case kwFontHeight: FontHeight = ReadCoord(); return true;
      case kwStrokeWidth: StrokeWidth = ReadCoord(); return true;
      case kwFontWeight: FontWeight = ReadInteger(); return true;
      case kwFontItalic: Italic = ReadBoolean(); return true;
      case kwFontCharSet: CharSet = ReadInteger(); return true;
      case kwFontOutPrecision: OutPrecision = ReadInteger(); return true;
      case kwFontClipPrecision: ClipPrecision = ReadInteger(); return true;
      case kwFontQuality: Quality = ReadInteger(); return true;
      case kwFontPitchAndFamily: PitchAndFamily = ReadInteger(); return true;
      default: return false;
    }
  });
}

void TVexalTextStyleDef::Parse() {
  Name = ReadString();
  ParseLoop([this](int32_t keyword) {
    switch (keyword) {
      case kwFont: {
        // The font is fully parsed before it is stored, and a later font group replaces an earlier
        // one.
        auto font = std::make_unique<TVexalFont>(this);
        ParseChild(*font);
        Font = std::move(font);
        return true;
      }
      case kwTextStyleAllowTType: AllowTrueType = ReadBoolean(); return true;
      case kwTextStyleDisplayTType: DisplayTrueType = ReadBoolean(); return true;
      default: return false;
    }
  });
}

// ---- Layer contents --------------------------------------------------------------------------

namespace {

// The drawing object of `keyword` made below `owner`, not yet parsed; nullptr
// when the keyword has no class (the caller skips its group).
std::unique_ptr<TVexalObject> NewDrawingObject(const TVexalObject& owner, int32_t keyword) {
  // Both an unset factory and a keyword outside kDrawingKeywords give nullptr, so no class is
  // asked for a keyword it lacks.
  if (!MakeDrawingObject || !IsDrawingKeyword(keyword)) return nullptr;
  return MakeDrawingObject(&owner, keyword);
}

}  // namespace

void TVexalLayerContents::Parse() {
  ParseLoop([this](int32_t keyword) {
    if (keyword == kwLayerNumRef) {
      LayerNumber = ReadInteger();
      // An out-of-range number is kept and only reported. The objects are still parsed, and
      // Translate later maps that number to host layer 0.
      if ((LayerNumber < 0 || LayerNumber >= kLayerTableEntries) && Report)
        Report->AddLoadWarning(lwText, "Layer Number " + std::to_string(LayerNumber) +
                                           " Out Of Range On Line " +
                                           std::to_string(Parser->LineNumber()) +
                                           ", Its Objects Are Not Imported");
      return true;
    }
    // A keyword without a drawing class is declined and left to the loop.
    std::unique_ptr<TVexalObject> object = NewDrawingObject(*this, keyword);
    if (!object) return false;
    ParseChild(*object);
    Objects.push_back(std::move(object));
    return true;
  });
}

void TVexalLayerContents::Translate() {
  // The host layer is 0 when there is no library or the number lies outside the table.
  const uint8_t hostLayer = Library ? Library->HostLayerOfNumber(LayerNumber) : 0;
  // What a layer of the table that is not imported leaves out, for the report.
  if (hostLayer == 0 && Library && LayerNumber >= 0 && LayerNumber < kLayerTableEntries) {
    TLayerTableEntry& entry = Library->Layers()[static_cast<size_t>(LayerNumber)];
    for (const std::unique_ptr<TVexalObject>& object : Objects) entry.ObjectsLeftOut += object->NeedsItsLayer();
  }
  // Layer and Container must be set before Translate, because each object draws with the values it
  // holds at that moment.
  for (const std::unique_ptr<TVexalObject>& object : Objects) {
    object->Layer = hostLayer;
    object->Container = Container;
    object->Translate();
  }
}

// ---- Pattern definitions ----------------------------------------------------------------------

void TVexalPatternDef::Parse() {
  // A plain pattern definition may carry its own original name, so ParseBody accepts
  // kwOriginalName here.
  Name = ReadString();
  ParseBody(true);
}

// The resulting Name is "pattern:graphics" cut by CutString. For example, "DIP8" and "Top" give
// "DIP8:Top", and a missing graphics name gives "DIP8:".
void TVexalPatternDef::ParseGraphics(const std::string& patternName, const std::string& originalName) {
  OriginalName = originalName;
  // The group starts with "(patternGraphicsNameDef <name>)". Values that
  // stand before it (such as the tokenizer's line ends) are passed over; a
  // group that ends before it, or starts with another group, has no graphics
  // name.
  std::string graphicsName;
  bool ended = false;
  while (!ReadingStopped()) {
    const int32_t token = Parser->NextToken();
    if (token == tkCloseBracket) {
      ended = true;
      break;
    }
    if (token != tkOpenBracket) continue;
    // The bracket just read has not been counted in Depth. For another group, Depth is set to the
    // level of that group so that SkipUnhandled can pass over it.
    if (Parser->NextToken() == kwPatternGraphicsNameDef) {
      graphicsName = ReadString();
      // Reads up to the closing bracket of the name group and drops any further values in it.
      while (!ReadingStopped() && Parser->NextToken() != tkCloseBracket) {
      }
    } else {
      Depth = 2;
      SkipUnhandled();
    }
    // Only the first group is examined here; the rest belong to ParseBody.
    break;
  }
  Name = hostapi::CutString(patternName + ":" + graphicsName);
  // When the group has already closed or reading has stopped, there is no body to read. Depth is
  // zeroed and ParseBody is not run.
  if (ended || ReadingStopped()) {
    Depth = 0;
    return;
  }
  ParseBody(false);
}

// readsOriginalName is false for graphics taken from an extended pattern, whose OriginalName comes
// from the caller. An original-name keyword inside them is then declined.
void TVexalPatternDef::ParseBody(bool readsOriginalName) {
  ParseLoop([this, readsOriginalName](int32_t keyword) {
    switch (keyword) {
      case kwLayerContents: {
        auto contents = std::make_unique<TVexalLayerContents>(this);
        ParseChild(*contents);
        LayerContents.push_back(std::move(contents));
        return true;
      }
      case kwMultiLayer: {
        // The loop counts brackets itself. Drawing keywords other than kwPlaneObj become
        // multi-layer objects, and other keywords below the group's own level are skipped. The
        // loop ends when Depth falls to 1 or reading stops.
        const int32_t ownLevel = Depth;
        while (Depth > 1 && !ReadingStopped()) {
          const int32_t token = Parser->NextToken();
          if (token == tkOpenBracket)
            ++Depth;
          else if (token == tkCloseBracket)
            --Depth;
          else if (std::unique_ptr<TVexalObject> object =
                       token == kwPlaneObj ? nullptr : NewDrawingObject(*this, token)) {
            ParseChild(*object);
            MultiLayerObjects.push_back(std::move(object));
          } else if (Depth > ownLevel) {
            SkipUnhandled();
          }
        }
        return true;
      }
      case kwOriginalName:
        if (!readsOriginalName) return false;
        OriginalName = ReadString();
        return true;
      default: return false;
    }
  });
}

// The Translating flag is set for the whole drawing. A nested Translate of this same pattern
// returns with a warning instead of recursing.
void TVexalPatternDef::Translate() {
  if (Translating) {
    // The pattern places itself, directly or through other patterns: drawing
    // it again would never end.
    if (Report)
      Report->AddImportWarning(iwText, "Pattern " + Name +
                                           " places itself; the inner placement is not drawn");
    return;
  }
  Translating = true;
  // Multi-layer objects are drawn first, on MultiLayer, and the per-layer contents follow.
  for (const std::unique_ptr<TVexalObject>& object : MultiLayerObjects) {
    object->Layer = MultiLayer;
    object->Container = Container;
    object->Translate();
  }
  for (const std::unique_ptr<TVexalLayerContents>& contents : LayerContents) {
    contents->Container = Container;
    contents->Translate();
  }
  // The flag is cleared afterwards, so the same pattern can be placed again by a later component.
  Translating = false;
}

// ---- Component definitions ----------------------------------------------------------------------

void TVexalComponentHeader::Parse() {
  // The array index is the stored value. For example, "Power" gives CompType 1 and "Numeric" gives
  // NumType 1; an unknown word keeps the old value.
  static constexpr std::array<const char*, 3> kCompTypes{"Normal", "Power", "SheetConnector"};
  static constexpr std::array<const char*, 2> kCompositions{"Homogeneous", "Heterogeneous"};
  static constexpr std::array<const char*, 2> kNumTypes{"Alphabetic", "Numeric"};
  ParseLoop([this](int32_t keyword) {
    switch (keyword) {
      case kwSourceLibrary: SourceLibrary = ReadString(); return true;
      case kwCompType: ReadEnumerated(*this, CompType, kCompTypes); return true;
      case kwNumPins: NumPins = ReadInteger(); return true;
      case kwNumParts: NumParts = ReadInteger(); return true;
      case kwComposition: ReadEnumerated(*this, Composition, kCompositions); return true;
      // kwAlts reads nothing, so its two nested flags come to this loop as keywords of their own.
      case kwAlts: return true;  // its "ieeeAlt" and "deMorganAlt" come to this loop
      case kwIeeeAlt: IeeeAlt = ReadBoolean(); return true;
      case kwDeMorganAlt: DeMorganAlt = ReadBoolean(); return true;
      case kwRefDesPrefix: RefDesPrefix = ReadString(); return true;
      case kwNumType: ReadEnumerated(*this, NumType, kNumTypes); return true;
      default: return false;
    }
  });
}

void TVexalCompPin::Parse() {
  // The array order defines the PinType values, from "Unknown" as 0 to "Power" as 10.
  static constexpr std::array<const char*, 11> kPinTypes{
      "Unknown", "Passive", "Input",    "Output",   "Bidirectional", "OpenH",
      "OpenL",   "PassiveH", "PassiveL", "ThreeState", "Power"};
  // The pin designator is the group's first value and is read before the keywords.
  PinDes = ReadString();
  ParseLoop([this](int32_t keyword) {
    switch (keyword) {
      case kwPinName: PinName = ReadString(); return true;
      case kwPartNum: PartNum = ReadInteger(); return true;
      case kwSymPinNum: SymPinNum = ReadInteger(); return true;
      case kwGateEq: GateEq = ReadInteger(); return true;
      case kwPinEq: PinEq = ReadInteger(); return true;
      case kwPinType: ReadEnumerated(*this, PinType, kPinTypes); return true;
      default: return false;
    }
  });
}

void TVexalAttachedPattern::Parse() {
  ParseLoop([this](int32_t keyword) {
    switch (keyword) {
      case kwPatternNum: PatternNum = ReadInteger(); return true;
      case kwPatternName: PatternName = ReadString(); return true;
      case kwNumPads: NumPads = ReadInteger(); return true;
      case kwPadPinMap: ParsePadPinMap(); return true;
      default: return false;
    }
  });
}

// For example, padNum 1, compPinRef "A", compPinRef "B" stores (1, "A") and drops "B". Likewise,
// padNum 2 followed by padNum 3 and compPinRef "C" stores only (3, "C").
void TVexalAttachedPattern::ParsePadPinMap() {
  // Each "padNum" begins an entry, which the first "compPinRef" after it
  // completes. A "compPinRef" without a begun entry, or a further one for an
  // entry already completed, is read and dropped.
  bool begun = false;
  TVexalPadPinMapEntry entry;
  const int32_t ownLevel = Depth;
  while (Depth > 1 && !ReadingStopped()) {
    const int32_t token = Parser->NextToken();
    if (token == tkOpenBracket) {
      ++Depth;
    } else if (token == tkCloseBracket) {
      --Depth;
    } else if (token == kwPadNum) {
      // The entry is reset so that a pin name from an earlier entry cannot carry over.
      entry = TVexalPadPinMapEntry{ReadInteger(), {}};
      begun = true;
    } else if (token == kwCompPinRef) {
      std::string pin = ReadString();
      if (begun) {
        entry.CompPinRef = std::move(pin);
        PadPinMap.push_back(entry);
        begun = false;
      }
    } else if (Depth > ownLevel) {
      SkipUnhandled();
    }
  }
}

// Works in two passes. The first prefixes every readable pad name with "SYSPAD" and cuts it to 20
// characters. The second gives each mapped pad its pin name. Prefixing first keeps a pin name from
// matching a pad that was not yet renamed. Each entry starts a fresh walk, so the cost is entries
// times pads.
void TVexalAttachedPattern::ApplyPadPinMap(THandle container) const {
  constexpr size_t kPadNameCapacity = 20;
  TWalk all(container, okPad);
  for (THandle pad = all.First(); pad != 0; pad = all.Next()) {
    TPcbPad wrapper(pad);
    // A pad whose read fails is neither renamed nor written back.
    if (wrapper.Exchange(qdRead) != 0) continue;
    wrapper.Name = hostapi::CutString(hostapi::CutString("SYSPAD" + wrapper.Name, 26), kPadNameCapacity);
    wrapper.Exchange(qdWrite);
  }
  for (const TVexalPadPinMapEntry& entry : PadPinMap) {
    // For example, pad "7" became "SYSPAD7" in the first pass, and an entry (7, "GND") names it
    // "GND". A pad name that the cut shortened no longer matches any entry.
    const std::string wanted = "SYSPAD" + std::to_string(entry.PadNum);
    TWalk pads(container, okPad);
    for (THandle pad = pads.First(); pad != 0; pad = pads.Next()) {
      TPcbPad wrapper(pad);
      if (wrapper.Exchange(qdRead) != 0 || wrapper.Name != wanted) continue;
      wrapper.Name = hostapi::CutString(entry.CompPinRef, kPadNameCapacity);
      wrapper.Exchange(qdWrite);
      // Only the first pad with the wanted name is renamed for each entry.
      break;
    }
  }
}

void TVexalCompDef::Parse() {
  Name = ReadString();
  ParseLoop([this](int32_t keyword) {
    switch (keyword) {
      case kwOriginalName: OriginalName = ReadString(); return true;
      case kwCompHeader: {
        auto header = std::make_unique<TVexalComponentHeader>(this);
        ParseChild(*header);
        Header = std::move(header);
        return true;
      }
      case kwCompPin: {
        auto pin = std::make_unique<TVexalCompPin>(this);
        ParseChild(*pin);
        Pins.push_back(std::move(pin));
        return true;
      }
      case kwAttachedPattern: {
        auto attached = std::make_unique<TVexalAttachedPattern>(this);
        ParseChild(*attached);
        AttachedPatterns.push_back(std::move(attached));
        return true;
      }
      case kwAttr: {
        // An attribute group needs the factory. Without one it is declined like any other unknown
        // group.
        std::unique_ptr<TVexalObject> attribute = NewDrawingObject(*this, keyword);
        if (!attribute) return false;
        ParseChild(*attribute);
        Attributes.push_back(std::move(attribute));
        return true;
      }
      // Nothing is read here, so the symbol's nested groups reach this loop one at a time and are
      // declined there.
      case kwAttachedSymbol: return true;  // its groups are skipped one by one by this loop
      default: return false;
    }
  });
}

// Only the first attached pattern is used. Without a library, an attached pattern or a pattern
// found for it, nothing is drawn.
void TVexalCompDef::Translate() {
  if (AttachedPatterns.empty() || !Library) return;
  const TVexalAttachedPattern& attached = *AttachedPatterns.front();
  TVexalPatternDef* pattern = Library->FindAttachedPattern(attached.PatternName);
  if (!pattern) return;
  // The pattern draws into the component's container, and the pad names are rewritten only after
  // the pads exist.
  pattern->Container = Container;
  pattern->Translate();
  attached.ApplyPadPinMap(Container);
}

// ---- The library -------------------------------------------------------------------------------

TVexalLibrary::TVexalLibrary(const TVexalObject* creator) : TVexalObject(creator) { Library = this; }

void TVexalLibrary::Parse() {
  Name = ReadString();
  ParseLoop([this](int32_t keyword) {
    switch (keyword) {
      case kwPadStyleDef:
      case kwViaStyleDef: {
        // Pad and via styles are read with ParseDefinition, not ParseChild, so Depth is lowered by
        // hand. Each is filed under its own Name in the matching list.
        std::unique_ptr<TVexalHoleStyleDef> style;
        if (keyword == kwPadStyleDef)
          style = std::make_unique<TVexalPadStyleDef>(this);
        else
          style = std::make_unique<TVexalViaStyleDef>(this);
        style->ParseDefinition();
        --Depth;
        // The name is copied before the style is moved into the list.
        std::string name = style->Name;
        (keyword == kwPadStyleDef ? PadStyles : ViaStyles).AddDefinition(std::move(name), std::move(style));
        return true;
      }
      case kwTextStyleDef: {
        auto style = std::make_unique<TVexalTextStyleDef>(this);
        ParseChild(*style);
        std::string name = style->Name;
        TextStyles.AddDefinition(std::move(name), std::move(style));
        return true;
      }
      case kwPatternDef: {
        auto pattern = std::make_unique<TVexalPatternDef>(this);
        ParseChild(*pattern);
        std::string name = pattern->Name;
        PatternDefs.AddDefinition(std::move(name), std::move(pattern));
        return true;
      }
      case kwPatternDefExtended: ParseExtendedPattern(); return true;
      case kwCompDef: {
        auto component = std::make_unique<TVexalCompDef>(this);
        ParseChild(*component);
        std::string name = component->Name;
        ComponentDefs.AddDefinition(std::move(name), std::move(component));
        return true;
      }
      case kwCompAlias:
      case kwPatternAlias:
      case kwSymbolAlias: {
        std::string alias = ReadString();
        std::string target = ReadString();
        // Compare the keyword to choose the list: kwSymbolAlias goes to Symbols.
        TVexalStyleDef& list = keyword == kwCompAlias      ? ComponentDefs
                               : keyword == kwPatternAlias ? PatternDefs
                                                           : Symbols;
        list.AddAlias(std::move(alias), std::move(target));
        return true;
      }
      case kwSymbolDef:
        // Not read: the name after it stands at depth 2, so the loop skips
        // the whole symbol definition with one warning that names it.
        return true;
      default: return false;
    }
  });
}

// Each graphics definition gets the original name read so far. An original name that comes after a
// graphics group therefore does not reach it.
void TVexalLibrary::ParseExtendedPattern() {
  const std::string patternName = ReadString();
  TExtendedPattern extended;
  extended.Name = patternName;
  std::string originalName;
  const int32_t ownLevel = Depth;
  while (Depth > 1 && !ReadingStopped()) {
    const int32_t token = Parser->NextToken();
    if (token == tkOpenBracket) {
      ++Depth;
    } else if (token == tkCloseBracket) {
      --Depth;
    } else if (token == kwOriginalName) {
      originalName = ReadString();
    } else if (token == kwPatternGraphicsNameRef && Depth == ownLevel + 1) {
      // The graphics the pattern is drawn with where nothing names one.
      extended.GraphicsRef = ReadString();
    } else if (token == kwPatternGraphicsDef) {
      auto pattern = std::make_unique<TVexalPatternDef>(this);
      pattern->ParseGraphics(patternName, originalName);
      --Depth;
      std::string name = pattern->Name;
      // The "pattern:" prefix is stripped, so "DIP8:Top" stores "Top". If CutString shortened the
      // name below the prefix length, std::min keeps substr in range, and the result is empty.
      extended.GraphicsNames.push_back(name.substr(std::min(name.size(), patternName.size() + 1)));
      PatternDefs.AddDefinition(std::move(name), std::move(pattern));
    } else if (Depth > ownLevel) {
      SkipUnhandled();
    }
  }
  // An extended pattern without graphics is still kept. FindExtendedPatternGraphics passes over
  // it.
  ExtendedPatterns.push_back(std::move(extended));
}

// A library draws nothing here; its components are drawn through TranslateLibrary.
void TVexalLibrary::Translate() {}

// All chained libraries share the table of the first library in the chain, reached through the
// Earlier links.
TLayerTable& TVexalLibrary::Layers() {
  TVexalLibrary* first = this;
  while (first->Earlier) first = first->Earlier;
  return first->LayerTable;
}

// The const overload reuses the walk above; the table it returns is read-only to the caller.
const TLayerTable& TVexalLibrary::Layers() const { return const_cast<TVexalLibrary*>(this)->Layers(); }

// Linking is refused when this library already has a later one, the other already has an earlier
// one, or the two are the same library. Each link is therefore made at most once in each
// direction.
void TVexalLibrary::Chain(TVexalLibrary& later) {
  // Each library is chained once, when the next one is read.
  if (Later || later.Earlier || &later == this) return;
  Later = &later;
  later.Earlier = this;
}

// Searches this library and then the later ones, never the earlier ones. The first match wins, so
// a name in an earlier library hides the same name further along.
TVexalObject* TVexalLibrary::FindDefinition(TVexalStyleDef TVexalLibrary::* list, std::string_view name) const {
  for (const TVexalLibrary* library = this; library; library = library->Later)
    if (TVexalObject* found = (library->*list).Find(name)) return found;
  return nullptr;
}

TVexalPadStyleDef* TVexalLibrary::FindPadStyle(std::string_view name) const {
  // Each list holds only one class, because Parse and ParseExtendedPattern add only that class to
  // it, so the downcast holds.
  return static_cast<TVexalPadStyleDef*>(FindDefinition(&TVexalLibrary::PadStyles, name));
}
TVexalViaStyleDef* TVexalLibrary::FindViaStyle(std::string_view name) const {
  return static_cast<TVexalViaStyleDef*>(FindDefinition(&TVexalLibrary::ViaStyles, name));
}
TVexalTextStyleDef* TVexalLibrary::FindTextStyle(std::string_view name) const {
  return static_cast<TVexalTextStyleDef*>(FindDefinition(&TVexalLibrary::TextStyles, name));
}
TVexalPatternDef* TVexalLibrary::FindPatternDef(std::string_view name) const {
  return static_cast<TVexalPatternDef*>(FindDefinition(&TVexalLibrary::PatternDefs, name));
}
TVexalCompDef* TVexalLibrary::FindCompDef(std::string_view name) const {
  return static_cast<TVexalCompDef*>(FindDefinition(&TVexalLibrary::ComponentDefs, name));
}

bool TVexalLibrary::HasPatternDefinitions() const {
  for (const TVexalLibrary* library = this; library; library = library->Later)
    if (!library->PatternDefs.Definitions.empty()) return true;
  return false;
}

// The first extended entry with this name and at least one graphics ends the search. Its reference
// is tried first, then its first graphics, so this can return nullptr without looking at later
// libraries.
TVexalPatternDef* TVexalLibrary::FindExtendedPatternGraphics(std::string_view name) const {
  for (const TVexalLibrary* library = this; library; library = library->Later) {
    for (const TExtendedPattern& extended : library->ExtendedPatterns) {
      if (!SameTextIgnoringCase(extended.Name, name) || extended.GraphicsNames.empty()) continue;
      const std::string prefix = extended.Name + ":";
      if (!extended.GraphicsRef.empty())
        if (TVexalPatternDef* named = library->FindPatternDef(prefix + extended.GraphicsRef)) return named;
      return library->FindPatternDef(prefix + extended.GraphicsNames.front());
    }
  }
  return nullptr;
}

// The name is tried as given, then with "_1" appended, then each of those two among extended
// patterns. For example, "SOIC8" tries "SOIC8" and then "SOIC8_1".
TVexalPatternDef* TVexalLibrary::FindAttachedPattern(std::string_view name) const {
  const std::string withSuffix = std::string(name) + "_1";
  if (TVexalPatternDef* pattern = FindPatternDef(name)) return pattern;
  if (TVexalPatternDef* pattern = FindPatternDef(withSuffix)) return pattern;
  if (TVexalPatternDef* pattern = FindExtendedPatternGraphics(name)) return pattern;
  return FindExtendedPatternGraphics(withSuffix);
}

// A number outside the table gives host layer 0, the same as a table entry with no host layer.
uint8_t TVexalLibrary::HostLayerOfNumber(int32_t layerNumber) const {
  if (layerNumber < 0 || layerNumber >= kLayerTableEntries) return 0;
  return Layers()[static_cast<size_t>(layerNumber)].HostLayer;
}

// Replaces the whole shared table, which also clears the ObjectsLeftOut counts. Entries not set
// below keep their default values.
void TVexalLibrary::ReplaceLayerTableForLibrary() {
  TLayerTable& table = Layers();
  table = TLayerTable{};
  const auto set = [&table](int number, std::string name, uint8_t hostLayer) {
    table[static_cast<size_t>(number)] = TLayerTableEntry{std::move(name), hostLayer};
  };
  set(0, "NoLayer", NoLayer);
  set(1, "Top", TopLayer);
  set(2, "Bottom", BottomLayer);
  set(3, "Board", KeepOutLayer);
  set(4, "Top Sold", TopSolder);
  set(5, "Bot Sold", BottomSolder);
  set(6, "Top Over", TopOverlay);
  set(7, "Bot Over", BottomOverlay);
  set(8, "Top Past", TopPaste);
  set(9, "Bot Past", BottomPaste);
  set(10, "Mech 1", Mechanical1);
  set(11, "Mech 2", Mechanical2);
  // For mid = 1 to 8, entries 12 to 19 are set. For example, mid 3 sets entry 14 to "Mid 3" on
  // MidLayer1 + 2.
  for (int mid = 1; mid <= 8; ++mid)
    set(11 + mid, "Mid " + std::to_string(mid), static_cast<uint8_t>(MidLayer1 + mid - 1));
  set(20, "Title", Mechanical4);
}

namespace {

// The longest name the parameter text of "PCB:CreateComponent" holds.
constexpr size_t kFootprintNameChars = hostclient::kDefaultParameterBufferSize - sizeof "FootPrint=";

// The name a library component can be made under: "|" (the separator of the
// parameter text) and zero bytes become "_", and the name is cut to what the
// parameter text holds.
std::string LibraryComponentName(std::string name) {
  // "|" separates parameters, so a name keeping it would split the text. Zero bytes are replaced
  // as well.
  for (char& c : name)
    if (c == '|' || c == '\0') c = '_';
  if (name.size() > kFootprintNameChars) name.resize(kFootprintNameChars);
  return name;
}

// Has the host make a new library component named `footprint` in the
// document that holds `board`, and make it current. False when the host
// made none: nothing may then be drawn, or it would land in the component
// made before.
bool CreateLibraryComponent(THandle board, const std::string& footprint) {
  // A zero-filled buffer starts as an empty parameter text. If SetParameter fails, no component is
  // made.
  char parameters[hostclient::kDefaultParameterBufferSize] = {};
  if (!hostclient::SetParameter(parameters, "FootPrint", footprint, sizeof parameters)) return false;
  clientabi::IHostView* view = nullptr;
  if (clientabi::IHostClient* client = hostclient::ClientInterface) {
    TPcbBoard wrapper(board);
    // The board is read to get its file name, through which the client finds the open document.
    wrapper.Exchange(qdRead);
    // The interfaces the client answers are borrowed: they stay the client's.
    if (clientabi::IHostDocument* document = client->FindDocumentByPath(wrapper.FileName.c_str()))
      view = document->GetView(0);
  }
  // The host process still runs when no client or document is found; it then receives a null view.
  return hostclient::RunHostProcess("PCB:CreateComponent", parameters, static_cast<int32_t>(sizeof parameters),
                                    view);
}

// Moves every object of the board's current component by `offset` in x and y.
void MoveAll(THandle board, int32_t offset) {
  // Both coordinates are summed in 64 bits and clamped, so moving a point already near the int32
  // limit stops at that limit.
  const auto add = [offset](int32_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + offset, INT32_MIN, INT32_MAX));
  };
  TWalk all(board, 0);
  for (THandle object = all.First(); object != 0; object = all.Next()) {
    // Both corners of each object are moved, so its size is kept.
    const int32_t x = hostapi::ObjectXOf(object);
    const int32_t x2 = hostapi::ObjectX2Of(object);
    const int32_t y = hostapi::ObjectYOf(object);
    const int32_t y2 = hostapi::ObjectY2Of(object);
    hostapi::SetObjectX(object, add(x));
    hostapi::SetObjectX2(object, add(x2));
    hostapi::SetObjectY(object, add(y));
    hostapi::SetObjectY2(object, add(y2));
  }
}

}  // namespace

void TVexalLibrary::TranslateLibrary() {
  // The root sets Container to the library document's board just before;
  // Board was taken when the library was made and may be older.
  const THandle board = Container;
  // The host events are sent before the layer table is replaced and again after every component.
  SendEvent(0, 14, 0);
  SendEvent(0, 12, board);
  SendEvent(0, 7, 0);
  SendEvent(0, 13, 0);
  ReplaceLayerTableForLibrary();
  const auto warn = [this](const std::string& text) {
    if (Report) Report->AddImportWarning(iwText, text);
  };
  // Checked once across the chain, because patterns may sit in a later library than the
  // components.
  if (!ComponentDefs.Definitions.empty() && !HasPatternDefinitions())
    warn("The library holds no pattern definitions (symbols only): no component has a PCB footprint");
  for (const TVexalStyleDef::TDefinition& definition : ComponentDefs.Definitions) {
    auto& component = static_cast<TVexalCompDef&>(*definition.Object);
    // A definition without an original name is made under its own name.
    const std::string& name = component.OriginalName.empty() ? component.Name : component.OriginalName;
    if (component.AttachedPatterns.empty()) {
      warn("Component " + component.OriginalName + " does not have PCB footprint definition and will be skipped");
      continue;
    }
    const std::string& patternName = component.AttachedPatterns.front()->PatternName;
    // Checked before the host is asked to make anything, so no empty component is left for a
    // pattern that cannot be found.
    if (!FindAttachedPattern(patternName)) {
      warn("Component " + name + " names the pattern " + patternName +
           ", which the library does not hold; the component is skipped");
      continue;
    }
    const std::string footprint = LibraryComponentName(name);
    // Warns when "|", zero bytes or the length cut changed the name.
    if (footprint != name)
      warn("Component " + name + " is named " + footprint + " in the library (a name holds no \"|\" and at most " +
           std::to_string(kFootprintNameChars) + " characters)");
    if (!CreateLibraryComponent(board, footprint)) {
      warn("Component " + name + " could not be made in the library and is skipped");
      continue;
    }
    // The component is drawn into the board's current component, which the successful create just
    // before made.
    component.Container = board;
    component.Translate();
    // The move runs after each component is drawn, over every object of the board's current
    // component.
    MoveAll(board, hostapi::MilsToUnits(50000));
  }
  SendEvent(0, 14, 0);
  SendEvent(0, 8, 0);
  SendEvent(0, 10, 0);
  SendEvent(0, 11, board);
}
