/*
 * Reads the board section of a Vexal file into a tree of objects, then turns that tree into host
 * board objects and rules. Each Parse runs ParseLoop over the keywords of its group. It reads
 * plain fields directly, creates child objects and parses them with ParseChild, and answers false
 * for any keyword it does not handle. While parsing, the design folds each layer's clearance
 * attributes into one minimum. On Translate it writes the board-wide clearance rule first, then
 * gives each layer that minimum and the container before translating it, then translates the
 * drawing objects, and last lets the netlist attach pads to nets. Shared helpers map file layer
 * numbers to host layers through the library's layer table and turn text styles into host fonts.
 */
#include "vexal/design/VexalDesign.h"

#include <array>
#include <functional>
#include <utility>

#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbBoard.h"
#include "hostapi/PcbObjects.h"
#include "hostapi/PcbUtil.h"
#include "vexal/design/VexalNetlist.h"
#include "vexal/reader/VexalLibrary.h"

namespace {

// A group read by a handler given at its creation: for the small groups of
// the header and the title sheet that fill a field of their owner.
class TVexalHandledGroup : public TVexalObject {
 public:
  using THandler = std::function<bool(TVexalHandledGroup&, int32_t)>;
  // The handler is called with this group, so it can read its tokens from it. In the uses here it
  // captures a field of the owner by reference, so the group lives only on the stack of the
  // owner's Parse.
  TVexalHandledGroup(const TVexalObject* creator, THandler handler)
      : TVexalObject(creator), Handler(std::move(handler)) {}
  // Each keyword goes to the handler; a false answer leaves the keyword to ParseLoop's handling of
  // groups nobody claims.
  void Parse() override {
    ParseLoop([this](int32_t token) { return Handler(*this, token); });
  }
  // The values already sit in the owner's fields, so there is nothing to make on the host.
  void Translate() override {}
  using TVexalObject::ParseChild;

 private:
  THandler Handler;
};

// The index is the code: "Center" is 4, and "LowerLeft" is 6, the default Justification of
// TVexalAttr.
constexpr std::array<const char*, 9> kJustifications{"UpperLeft", "UpperCenter", "UpperRight",
                                                     "Left",      "Center",      "Right",
                                                     "LowerLeft", "LowerCenter", "LowerRight"};

// One layer attribute name and the object kinds that its rule puts into the first and second
// scope.
struct TClearanceAttribute {
  const char* Name;
  uint8_t FirstKind;
  uint8_t SecondKind;
};
// The object kinds of the rule scopes: 4 pads, 2 tracks, 16 vias.
constexpr std::array<TClearanceAttribute, 6> kClearanceAttributes{{
    {"PadToPadClearance", 4, 4},
    {"PadToLineClearance", 4, 2},
    {"LineToLineClearance", 2, 2},
    {"ViaToPadClearance", 16, 4},
    {"ViaToLineClearance", 16, 2},
    {"ViaToViaClearance", 16, 16},
}};

}  // namespace

// ---- Shared helpers ---------------------------------------------------------------------

int JustificationOf(std::string_view word) { return WordCode(word, kJustifications); }

// Linear search without regard to case; the index selects both kinds, e.g. "viatolineclearance"
// gives 4, so kinds 16 and 2.
int ClearanceAttributeIndex(std::string_view name) {
  for (size_t i = 0; i < kClearanceAttributes.size(); ++i)
    if (SameTextIgnoringCase(name, kClearanceAttributes[i].Name)) return static_cast<int>(i);
  return -1;
}

uint8_t HostLayerOf(const TLayerTable& table, int32_t number) {
  // The bounds check comes before indexing; 0 means no host layer, and AddLayerClearanceRule gives
  // up on that value.
  if (number < 0 || number >= kLayerTableEntries) return 0;
  return table[static_cast<size_t>(number)].HostLayer;
}

uint8_t HostLayerOf(const TVexalObject& object, int32_t number) {
  // Without a library there is no layer table, so every number maps to 0.
  return object.Library ? HostLayerOf(object.Library->Layers(), number) : 0;
}

bool FindTextFont(const TVexalObject& object, std::string_view name, TTextFont& font) {
  if (!object.Library) return false;
  const TVexalTextStyleDef* style = object.Library->FindTextStyle(name);
  // A style without a font is treated as no style.
  if (!style || !style->Font) return false;
  const TVexalFont& f = *style->Font;
  // Family 0 gives host font 3, family 1 gives 2, and any other family gives 1.
  font.Font = f.FontFamily == 0 ? 3 : f.FontFamily == 1 ? 2 : 1;
  // Scaled to 80 % and rounded to the nearest whole unit: a font height of 1000 gives 800, 1001
  // gives 800.8, so 801.
  font.Height = hostapi::RoundHalfEven(static_cast<double>(f.FontHeight) * 0.8);
  font.StrokeWidth = f.StrokeWidth;
  // The unscaled height is kept next to the scaled one for callers that need the full font height.
  font.FontHeight = f.FontHeight;
  return true;
}

// ---- Attributes ---------------------------------------------------------------------------

void TVexalAttr::Parse() {
  // The name and value come in that order, before any keyword group.
  Name = ReadString();
  Value = ReadString();
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPt: Position = ReadPoint(); return true;
      case kwRotation: Rotation = ReadReal(); return true;
      case kwIsFlipped: Flipped = ReadBoolean(); return true;
      case kwIsVisible: Visible = ReadBoolean(); return true;
      // An unknown word keeps the default 6, "LowerLeft".
      case kwJustify: ReadWordCode(*this, Justification, kJustifications); return true;
      case kwTextStyleRef: TextStyleName = ReadString(); return true;
      case kwConstraintFormula: ConstraintFormula = ReadString(); return true;
      case kwConstraintComment: ConstraintComment = ReadString(); return true;
      case kwConstraintUnits: ConstraintUnits = ReadString(); return true;
      default: return false;
    }
  });
}

int32_t TVexalAttr::ValueAsLength() const {
  // Any units text other than "mil" or "inch", including an empty one, reads as millimetres.
  uint8_t units = kUnitsMillimetres;
  if (SameTextIgnoringCase(ConstraintUnits, "mil"))
    units = kUnitsMils;
  else if (SameTextIgnoringCase(ConstraintUnits, "inch"))
    units = kUnitsInches;
  // The chosen unit is passed as the unit in which the value text is read.
  return CoordTextToUnits(Value, units);
}

void TVexalAttr::Translate() {
  // Only a component container has designator and comment texts; a zero container or any other
  // object kind is left alone.
  if (Container == 0 || hostapi::PcbApi_GetObjectIdFromObjectHandle(Container) != okComponent) return;
  // The names are compared with case: "refdes" or "value" place nothing.
  const bool designator = Name == "RefDes";
  if (!designator && Name != "Value") return;
  TPcbComponent component(Container);
  // Reading the component first supplies the handles of its two texts and its current fields,
  // which the final write keeps apart from the visibility.
  component.Exchange(qdRead);
  // The text is not read: what is not set here is written as zero or empty.
  TPcbText text(designator ? component.DesignatorText : component.CommentText);
  TTextFont font;
  // With no style, or a style without a font, the font fields are not set.
  if (FindTextFont(*this, TextStyleName, font)) {
    text.Font = font.Font;
    text.Height = font.Height;
    text.StrokeWidth = font.StrokeWidth;
  }
  text.X = Position.X;
  text.Y = Position.Y;
  text.Rotation = Rotation;
  text.Layer = Layer;
  text.Mirrored = Flipped ? 1 : 0;
  // The text is written through its own handle; the component write afterwards changes only the
  // visibility flag on the values read above.
  text.Exchange(qdWrite);
  if (designator)
    component.DesignatorVisible = Visible ? 1 : 0;
  else
    component.CommentVisible = Visible ? 1 : 0;
  component.Exchange(qdWrite);
}

// ---- Design header ----------------------------------------------------------------------

void TVexalGridDfns::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      // Each grid is kept as its raw text, in file order.
      case kwGrid: Grids.push_back(ReadString()); return true;
      case kwRelOrigin: return true;  // opens the bracket of its "pt"
      case kwPt: RelOrigin = ReadPoint(); return true;
      default: return false;
    }
  });
}

void TVexalFieldDef::Parse() {
  FieldName = ReadString();
  FieldValue = ReadString();
  // The handler always answers false, so every nested group is left to the unhandled-group path.
  ParseLoop([](int32_t) { return false; });
}

void TVexalNoteDef::Parse() {
  static constexpr std::array<const char*, 4> kShapes{"box", "circle", "triangle", "none"};
  Number = ReadInteger();
  Text = ReadString();
  // An unknown shape word keeps the default 3, "none".
  ReadWordCode(*this, Shape, kShapes);
  ParseLoop([](int32_t) { return false; });
}

void TVexalFieldSet::Parse() {
  Name = ReadString();
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwFieldDef:
        Fields.push_back(std::make_unique<TVexalFieldDef>(this));
        // Notes and revision notes share one type but go into separate lists, in file order.
        ParseChild(*Fields.back());
        return true;
      case kwNoteDef:
        Notes.push_back(std::make_unique<TVexalNoteDef>(this));
        ParseChild(*Notes.back());
        return true;
      case kwRevisionNoteDef:
        RevisionNotes.push_back(std::make_unique<TVexalNoteDef>(this));
        ParseChild(*RevisionNotes.back());
        return true;
      default: return false;
    }
  });
}

void TVexalDesignInfo::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwDesignTitle: Title = ReadString(); return true;
      case kwDesignAuthor: Author = ReadString(); return true;
      case kwDesignDate: Date = ReadString(); return true;
      case kwDesignTime: Time = ReadString(); return true;
      case kwDesignRevision: Revision = ReadString(); return true;
      case kwFieldSet:
        FieldSets.push_back(std::make_unique<TVexalFieldSet>(this));
        ParseChild(*FieldSets.back());
        return true;
      default: return false;
    }
  });
}

void TVexalPcbDesignHeader::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwWorkspaceSize: WorkspaceSize = ReadPoint(); return true;
      case kwSolderSwell: SolderSwell = ReadCoord(); return true;
      case kwPasteSwell: PasteSwell = ReadCoord(); return true;
      case kwPlaneSwell: PlaneSwell = ReadCoord(); return true;
      case kwGridDfns:
        // A repeated group replaces the earlier one; only the last is kept.
        GridDfns.reset();
        GridDfns = std::make_unique<TVexalGridDfns>(this);
        ParseChild(*GridDfns);
        return true;
      case kwDesignInfo:
        DesignInfo.reset();
        DesignInfo = std::make_unique<TVexalDesignInfo>(this);
        ParseChild(*DesignInfo);
        return true;
      default: return false;
    }
  });
}

// ---- Title sheet ---------------------------------------------------------------------------

void TVexalBorder::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwIsVisible: Visible = ReadBoolean(); return true;
      case kwHeight: Height = ReadCoord(); return true;
      case kwWidth: Width = ReadCoord(); return true;
      case kwOffset: Offset = ReadPoint(); return true;
      default: return false;
    }
  });
}

void TVexalZones::ParseZoneRecord(TVexalZoneRecord& record) {
  static constexpr std::array<const char*, 2> kDirections{"Ascending", "Descending"};
  static constexpr std::array<const char*, 2> kNumbering{"Alphabetic", "Numeric"};
  // The record is captured by reference, so the handler fills the horizontal or vertical record of
  // this object directly.
  TVexalHandledGroup group(this, [&record](TVexalHandledGroup& g, int32_t token) {
    switch (token) {
      case kwNumDirection: ReadWordCode(g, record.Direction, kDirections); return true;
      case kwNumType: ReadWordCode(g, record.Numbering, kNumbering); return true;
      default: return false;
    }
  });
  // The count is the first token after the keyword, read before the group's own keyword loop
  // starts.
  record.Count = group.ReadInteger();
  ParseChild(group);
}

void TVexalZones::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwIsVisible: Visible = ReadBoolean(); return true;
      case kwTextStyleRef: TextStyleName = ReadString(); return true;
      case kwHorizontalZones: ParseZoneRecord(Horizontal); return true;
      case kwVerticalZones: ParseZoneRecord(Vertical); return true;
      default: return false;
    }
  });
}

void TVexalTitleSheet::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwTitleSheetNameDef: Name = ReadString(); return true;
      case kwTitleSheetScale: Scale = ReadReal(); return true;
      case kwIsVisible: Visible = ReadBoolean(); return true;
      case kwOffset: Offset = ReadPoint(); return true;
      case kwBorder:
        Border.reset();
        Border = std::make_unique<TVexalBorder>(this);
        ParseChild(*Border);
        return true;
      case kwZones:
        Zones.reset();
        Zones = std::make_unique<TVexalZones>(this);
        ParseChild(*Zones);
        return true;
      case kwPcbDrawObj: {
        // The temporary group only appends; the parsed objects are owned by DrawObjects.
        TVexalDrawObjectGroup group(this, DrawObjects);
        ParseChild(group);
        return true;
      }
      case kwSchDrawObj: return true;  // its groups are skipped one by one
      default: return false;
    }
  });
}

// ---- Drawing object groups -------------------------------------------------------------------

void TVexalDrawObjectGroup::Parse() {
  ParseLoop([this](int32_t token) {
    // "planeObj" stands only in layer contents.
    if (token == kwMetafile || token == kwPlaneObj) return false;
    // A keyword that names no drawing object gives nullptr and is answered false, like any
    // unhandled group.
    std::unique_ptr<TVexalObject> object = MakeDrawObject(this, token);
    if (!object) return false;
    // The object is parsed before it is moved into the list, so a failed parse still leaves it
    // listed.
    ParseChild(*object);
    List.push_back(std::move(object));
    return true;
  });
}

// ---- Layer definitions ---------------------------------------------------------------------

void TVexalLayerDef::Parse() {
  // The empty first entry makes the codes match LayerType: "Signal" 1, "Plane" 2, "NonSignal" 3.
  static constexpr std::array<const char*, 4> kTypes{"", "Signal", "Plane", "NonSignal"};
  static constexpr std::array<const char*, 3> kBiases{"AutoBias", "HorizBias", "VertBias"};
  Name = ReadString();
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwLayerNum:
        // The name was read before the loop, so it is already known when the number names the
        // table entry.
        Number = ReadInteger();
        // A number beyond the table names nothing (the table has 0 to 100).
        if (Library && Number >= 0 && Number < kLayerTableEntries)
          Library->Layers()[static_cast<size_t>(Number)].Name = Name;
        return true;
      case kwLayerType: {
        const std::string word = ReadString();
        if (!word.empty()) {
          const int code = WordCode(word, kTypes);
          // Only codes above 0 are taken, so an unknown word or one matching the empty entry keeps
          // the earlier type.
          if (code > 0) LayerType = static_cast<uint8_t>(code);
        }
        return true;
      }
      case kwLayerBias: ReadWordCode(*this, Bias, kBiases); return true;
      case kwNetNameRef:
      // Both keywords fill the same field; the later one in the file wins.
      case kwPlaneNetNameRef: NetName = ReadString(); return true;
      case kwAttr:
        Attributes.push_back(std::make_unique<TVexalAttr>(this));
        ParseChild(*Attributes.back());
        return true;
      case kwTitleSheet:
        TitleSheet.reset();
        TitleSheet = std::make_unique<TVexalTitleSheet>(this);
        ParseChild(*TitleSheet);
        return true;
      case kwFieldSetRef: FieldSetRef = ReadString(); return true;
      default: return false;
    }
  });
}

void TVexalLayerDef::Translate() {
  // A number beyond the layer table names no layer the user could map: no
  // plane net and no layer rules for it.
  if (Number < 0 || Number >= kLayerTableEntries) return;
  // Type 2 is "Plane"; only then is the plane of the mapped host layer given the net name.
  if (LayerType == 2 && Board != 0) {
    TInternalPlane plane(Board, HostLayerOf(*this, Number));
    // The plane is read first so that only its net name changes when it is written back.
    plane.Exchange(qdRead);
    plane.NetName = NetName;
    plane.Exchange(qdWrite);
  }
  // Attributes with other names are ignored here; each matching one makes its own rule.
  for (const auto& attribute : Attributes) {
    const int index = ClearanceAttributeIndex(attribute->Name);
    if (index < 0) continue;
    const TClearanceAttribute& kinds = kClearanceAttributes[static_cast<size_t>(index)];
    AddLayerClearanceRule(kinds.FirstKind, kinds.SecondKind, *attribute);
  }
}

void TVexalLayerDef::AddLayerClearanceRule(uint8_t firstKind, uint8_t secondKind,
                                           const TVexalAttr& attribute) {
  // Read in the attribute's constraint units, whereas the design's minimum was read in the file
  // unit.
  int32_t gap = attribute.ValueAsLength();
  // The board's default rule already holds that value.
  if (gap == DesignClearance) return;
  // A layer that is not imported has no place on the board for its rule.
  const uint8_t layer = HostLayerOf(*this, Number);
  if (layer == 0) return;
  // Nothing is made unless the host returns a rule handle.
  const THandle handle = hostapi::PcbApi_CreateRuleObject(rkClearance);
  if (handle == 0) return;
  TPcbRuleExt rule(handle);
  rule.Exchange(qdRead);
  // Both scopes are cleared so that each holds only the layer and one object kind.
  rule.Scope1.Clear();
  rule.Scope2.Clear();
  TPcbSubscope onLayer;
  onLayer.Kind = skLayer;
  onLayer.LayerId = layer;
  TPcbSubscope ofKind;
  ofKind.Kind = skObjectKind;
  ofKind.KindId = firstKind;
  // For "PadToLineClearance" the first scope gets the layer and kind 4, the second the same layer
  // and kind 2.
  rule.Scope1.Add(onLayer);
  rule.Scope1.Add(ofKind);
  ofKind.KindId = secondKind;
  rule.Scope2.Add(onLayer);
  rule.Scope2.Add(ofKind);
  // The scopes are written before the clearance value is set through the rule's handle.
  rule.Exchange(qdWrite);
  hostapi::PcbApi_QueryRuleClearanceConstraint(qdWrite, handle, &gap);
  // Without a board the rule is made and given its value but is placed in no container.
  if (Board != 0) hostapi::PcbApi_AddObjectToContainer(Board, handle);
}

// ---- The design ----------------------------------------------------------------------------------

std::unique_ptr<TVexalObject> MakeVexalDesign(const TVexalObject* creator) {
  return std::make_unique<TVexalPCBDesign>(creator);
}

void TVexalPCBDesign::Parse() {
  Name = ReadString();
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwPcbDesignHeader:
        Header.reset();
        Header = std::make_unique<TVexalPcbDesignHeader>(this);
        ParseChild(*Header);
        return true;
      case kwLayerDef:
        LayerDefs.push_back(std::make_unique<TVexalLayerDef>(this));
        ParseChild(*LayerDefs.back());
        // Folding the minimum in right after each layer is parsed means that, once parsing ends,
        // MinimumClearance covers every layer.
        UpdateMinimumClearance(*LayerDefs.back());
        return true;
      case kwMultiLayer: {
        TVexalDrawObjectGroup group(this, MultiLayerObjects);
        ParseChild(group);
        return true;
      }
      case kwLayerContents:
        LayerContents.push_back(std::make_unique<TVexalLayerContents>(this));
        ParseChild(*LayerContents.back());
        return true;
      case kwGlobalAttrs: {
        // Each attribute is created from the temporary group and parsed through it, but the
        // design's list owns it.
        TVexalHandledGroup group(this, [this](TVexalHandledGroup& g, int32_t keyword) {
          if (keyword != kwAttr) return false;
          GlobalAttributes.push_back(std::make_unique<TVexalAttr>(&g));
          g.ParseChild(*GlobalAttributes.back());
          return true;
        });
        ParseChild(group);
        return true;
      }
      default: return false;
    }
  });
}

void TVexalPCBDesign::UpdateMinimumClearance(const TVexalLayerDef& layer) {
  for (const auto& attribute : layer.Attributes) {
    if (ClearanceAttributeIndex(attribute->Name) < 0) continue;
    // The file's unit, not the attribute's constraint units.
    const int32_t value = CoordTextToUnits(attribute->Value, FileUnits);
    HasClearance = true;
    if (value < MinimumClearance) MinimumClearance = value;
  }
}

void TVexalPCBDesign::ApplyBoardClearance() {
  // Without a clearance in the file the host's own rule stays as it is.
  if (Board == 0 || !HasClearance) return;
  THandle found = 0;
  // The walk covers only the rule objects of the board.
  const THandle iterator = hostapi::PcbApi_CreateIterator(Board, okRule, 0, 0);
  if (iterator != 0) {
    for (THandle handle = hostapi::PcbApi_GetFirstObject(iterator); handle != 0;
         handle = hostapi::PcbApi_GetNextObject(iterator)) {
      TPcbRuleExt rule(handle);
      rule.Exchange(qdRead);
      if (rule.RuleKind != rkClearance) continue;
      // The first scope must hold exactly one subscope, and that subscope must be of board kind.
      if (hostapi::PcbApi_GetState_SubScopesCount(handle, 0) != 1) continue;
      if (rule.Scope1.Count() < 1 || rule.Scope1.Subscopes[0].Kind != skBoard) continue;
      // The second scope may be empty, or it may hold exactly one board-kind subscope; more
      // subscopes skip the rule.
      const int32_t second = hostapi::PcbApi_GetState_SubScopesCount(handle, 1);
      if (second > 1) continue;
      if (second == 1 && (rule.Scope2.Count() < 1 || rule.Scope2.Subscopes[0].Kind != skBoard)) continue;
      found = handle;
      break;
    }
    // Destroyed whether the walk ended by break or by running out.
    hostapi::PcbApi_DestroyIterator(iterator);
  }
  int32_t gap = MinimumClearance;
  if (found != 0) {
    // An existing default rule only gets its value; it is already on the board, so it is not added
    // again.
    hostapi::PcbApi_QueryRuleClearanceConstraint(qdWrite, found, &gap);
    return;
  }
  // No default rule: the board gets one, scoped to the whole board on both
  // sides, as a rule the walk above would find.
  const THandle handle = hostapi::PcbApi_CreateRuleObject(rkClearance);
  if (handle == 0) return;
  TPcbRuleExt rule(handle);
  rule.Exchange(qdRead);
  rule.Scope1.Clear();
  rule.Scope2.Clear();
  TPcbSubscope board;
  board.Kind = skBoard;
  rule.Scope1.Add(board);
  rule.Scope2.Add(board);
  rule.Exchange(qdWrite);
  hostapi::PcbApi_QueryRuleClearanceConstraint(qdWrite, handle, &gap);
  // Here Board is known to be non-zero, because of the early return above.
  hostapi::PcbApi_AddObjectToContainer(Board, handle);
}

void TVexalPCBDesign::Translate() {
  // Runs first so that the board's default rule holds MinimumClearance before any layer rule is
  // compared with it.
  ApplyBoardClearance();
  for (const auto& layer : LayerDefs) {
    // Each layer skips a clearance equal to this value, so it must be set before the layer is
    // translated.
    layer->DesignClearance = MinimumClearance;
    layer->Container = Container;
    layer->Translate();
  }
  for (const auto& object : MultiLayerObjects) {
    // Every object of the "multiLayer" group is translated on the host's multi-layer, whatever it
    // read from the file.
    object->Layer = MultiLayer;
    object->Container = Container;
    object->Translate();
  }
  for (const auto& contents : LayerContents) {
    contents->Container = Container;
    contents->Translate();
  }
  // Last, once every component and pad exists; without a netlist there are
  // no nodes to connect.
  if (Netlist) Netlist->AssignPadsToNets();
}
