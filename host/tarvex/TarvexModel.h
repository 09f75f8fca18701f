// The in-memory document model of the stand-in host module: documents with
// their boards, the objects on them, and the logs of what the plug-ins asked
// of the host. The host program and the tests read it through the interface
// of TarvexHost.h; the exported PcbApi_ functions work on it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/tarvex/TarvexLayers.h"
#include "host/tarvex/SmallString.h"
#include "hostapi/PcbApiAbi.h"

namespace tarvex {

using THandle = uint32_t;

// One record of a rule scope, in the order of PcbApi_SetState_AddSubscope.
struct Subscope {
  uint8_t Kind = 0;
  std::string Name;
  uint8_t LayerId = 0;
  uint8_t KindId = 0;
  std::array<int32_t, 4> Values{};
  bool operator==(const Subscope&) const = default;
};

// A record made only when first written: read before, it is all zero or
// empty.
template <class T>
class Lazy {
 public:
  const T& Get() const {
    static const T none{};
    return Value ? *Value : none;
  }
  T& Get() {
    if (!Value) Value = std::make_unique<T>();
    return *Value;
  }
  bool Made() const { return Value != nullptr; }

 private:
  std::unique_ptr<T> Value;
};

// A fixed table of values (a pad stack's sizes and shapes per layer, a
// component's source links, the texts of a manual from-to) stored only once
// an object writes one: most objects of a board never do, and tables held in
// every object would be the larger part of it. A table never written reads
// as all zero or empty.
template <class T, size_t N>
class SparseTable {
 public:
  using Table = std::array<T, N>;
  const Table& All() const { return Values.Get(); }
  const T& operator[](size_t i) const { return All()[i]; }
  T& operator[](size_t i) { return Values.Get()[i]; }
  bool Made() const { return Values.Made(); }
  // Swaps two entries; a table never written stays unmade.
  void Swap(size_t i, size_t j) {
    if (Made()) std::swap(Values.Get()[i], Values.Get()[j]);
  }
  typename Table::const_iterator begin() const { return All().begin(); }
  typename Table::const_iterator end() const { return All().end(); }

 private:
  Lazy<Table> Values;
};

template <class T>
using PerLayer = SparseTable<T, kLayerCount>;

// The lists and records of the kinds a board holds few of: polygons,
// classes, manual from-tos, dimensions, rules, and pads in the per-layer
// stack.
struct ObjectRecords {
  // Polygon and board outline.
  std::vector<pcbabi::TVertexRecord> Vertices;  // 501 records for polygons
  // Class.
  std::vector<std::string> Members;
  // Manual from-to.
  SparseTable<std::string, 3> ManualTexts;
  // Pad: per layer, read in the per-layer stack.
  PerLayer<int32_t> XSizeOnLayer;
  PerLayer<int32_t> YSizeOnLayer;
  PerLayer<uint8_t> ShapeOnLayer;
  // Dimension.
  std::array<int32_t, pcbabi::kDimensionRecordFields> DimensionRecord{};
  std::array<int32_t, pcbabi::kExtDimensionRecordFields> ExtDimensionRecord{};
  std::vector<std::array<int32_t, 4>> References;
  // Rule.
  std::array<int32_t, pcbabi::kRuleRecordFields> RuleRecord{};
  uint8_t RuleKind = 0, RuleAux1 = 0, RuleAux2 = 0;
  std::array<std::vector<Subscope>, 2> Scopes;
  int32_t ClearanceGap = 0;
  std::array<int32_t, 3> Widths{};  // maximum, minimum, preferred
  int32_t MaxLength = 0, MinLength = 0;
  std::array<int32_t, 6> ViaStyle{};  // three hole sizes, three diameters
  uint8_t ConfinementKind = 0;
  std::array<int32_t, 4> ConfinementRect{};  // min X, min Y, max X, max Y
  uint8_t ConfinementLayer = 0;
};

// What an object holds that only few objects need, made when an object
// first writes it: most objects of a board are tracks, pads, texts and vias,
// which never do. Components, the most frequent of the others, make only
// their own fields here; the other kinds' lists and records are made apart.
struct ObjectExtras {
  // Component.
  SmallString Pattern;  // at most 250 characters
  SparseTable<std::string, 7> SourceLinks;
  std::vector<THandle> Primitives;  // in the order they were added
  // The other kinds'.
  Lazy<ObjectRecords> Records;
};

// Every object of the host (primitives, components, nets, classes, rules,
// ...): the fields of every record, then each kind's own. An object is of one
// kind all its life, so the kinds' own plain fields share one place (the
// union below; the others read as whatever the object's kind left there),
// and what few objects need stands in ObjectExtras, made when first written.
// The fields are grouped by size, so that little padding lies between them:
// a large board's objects stay small, 152 bytes each.
struct Object {
  Object() = default;
  // An object lives in the host's table and is never copied.
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  Object(Object&&) noexcept = default;
  Object& operator=(Object&&) noexcept = default;

  double Rotation = 0.0;  // fill, text, pad, component

  THandle Handle = 0;
  // Where the object lives: the board or component it was added to (0 =
  // none). A component's designator and comment texts have the component as
  // owner without being among its primitives.
  THandle Owner = 0;
  // Index of the library component of a library document that holds the
  // object (-1 otherwise).
  int LibraryComponent = -1;

  // Fields common to every record.
  THandle Net = 0;
  uint32_t ExtraLong = 0;
  uint16_t Flags = 0;
  uint16_t ExtraWord = 0;
  uint16_t BitField3 = 0;
  uint8_t Layer = 0;
  uint8_t ExtraByte = 0;
  uint8_t BitField2 = 0;

  uint8_t Kind = 0;

  // Points and sizes: track, arc, fill, via, pad, text, component, from-to,
  // coordinate.
  int32_t X = 0, Y = 0, X2 = 0, Y2 = 0;
  int32_t Width = 0;  // track, arc
  int32_t Aux1 = 0, Aux2 = 0, Aux3 = 0;
  int32_t HoleSize = 0;  // via, pad

  SmallString Text;  // text: at most 254 characters
  // Name of a pad (20), net, class or rule (255).
  SmallString Name;

  // Each kind's own plain fields, in one place.
  union {
    struct {  // arc
      int32_t Radius;
      double StartAngle, EndAngle;
    };
    struct {  // via
      int32_t Size;
      uint8_t StartLayer, EndLayer;
    };
    struct {  // text
      int32_t Height;
      int32_t Font;
      int32_t StrokeWidth;
      uint8_t Mirrored;
    };
    struct {  // pad
      int32_t TopXSize, TopYSize, MidXSize, MidYSize, BottomXSize, BottomYSize;
      uint8_t TopShape, MidShape, BottomShape;
      uint8_t PadAux1, PadAux2;
      uint8_t StackMode;
    };
    struct {  // polygon and board outline
      int32_t GridSize, TrackWidth;
      int32_t PolyAux3;
      int32_t VertexCount;
      uint8_t RemoveIslands, PolyAux1, PolyOption;
      uint8_t PolyAux2, HatchStyle;
      uint8_t OnInternalPlane;
    };
    struct {  // component
      int32_t ChannelOffset;
      THandle DesignatorText, CommentText;
      int32_t CompAux1;
      int32_t CompExtra1;
      uint8_t ComponentKind;
      uint8_t DesignatorVisible, CommentVisible;
      uint8_t CompAux2;
      uint8_t CompExtra2, CompExtra3, CompExtra4;
    };
    struct {  // net
      uint8_t NetAux1, NetAux2;
    };
    struct {  // class
      uint8_t MemberKind, ClassAux;
    };
    struct {  // from-to
      uint8_t FromLayer, ToLayer;
    };
    struct {  // manual from-to
      int32_t ManualValue;
    };
    std::array<int32_t, 6> CoordinateValues;  // coordinate
    std::array<uint64_t, 4> OwnBytes{};  // all of them: zero at first
  };

  // The rarely needed fields: read as empty until written.
  const ObjectExtras& Extras() const { return Extras_.Get(); }
  ObjectExtras& Extras() { return Extras_.Get(); }
  bool HasExtras() const { return Extras_.Made(); }
  // The lists and records of polygons, classes, manual from-tos, dimensions,
  // rules and per-layer pads, within them.
  const ObjectRecords& Records() const { return Extras().Records.Get(); }
  ObjectRecords& Records() { return Extras().Records.Get(); }
  bool HasRecords() const { return HasExtras() && Extras().Records.Made(); }

 private:
  Lazy<ObjectExtras> Extras_;
};

static_assert(sizeof(Object) <= 152, "a host object stays small: a large board holds millions");

// One layer of a board.
struct LayerState {
  std::string Name;
  int32_t CopperThickness = 14000;
  uint8_t LayerAux1 = 0, LayerAux2 = 0;
  uint8_t PrevLayer = 0, NextLayer = 0;
  uint8_t LayerAux3 = 0;
  std::string NetName = "(No Net)";  // internal planes
  std::string DielectricMaterial = "FR-4";
  uint8_t DielectricType = 1;
  double DielectricConstant = 4.8;
  int32_t DielectricHeight = 126000;
  int32_t Info = 0;  // the layer information value of the board
};

struct LayerPair {
  uint8_t Layer1 = 0, Layer2 = 0, PairAux1 = 0, PairAux2 = 0;
};

struct Dielectric {
  std::string Material = "FR-4";
  uint8_t Type = 1;
  double Constant = 4.8;
  int32_t Height = 126000;
};

// One library component of a library document.
struct LibraryComponent {
  std::string Name;
  std::vector<THandle> Objects;
  std::map<uint8_t, std::vector<THandle>> ObjectsByKind;  // the same, per kind
};

// A document of the host and its board. The board handle names the document.
struct Document {
  THandle Board = 0;
  std::string Kind;  // "PCB" or "PCBLib"
  std::string Path;

  // The board record (its file name is Path).
  int32_t BoardAux = 0;
  std::array<int32_t, pcbabi::kBoardRecordExtraFields> BoardRecord{};

  std::array<LayerState, kLayerCount> Layers;  // ids 1..82 are used
  std::vector<LayerPair> LayerPairs;

  // Option records, carried as given.
  std::array<int32_t, pcbabi::kGridFields> Grids{};
  std::array<int32_t, pcbabi::kOutputOptionFields> OutputOptions{};
  std::array<uint8_t, pcbabi::kPlotLayerCount + 1> PlotLayers{};  // 1..109
  std::array<uint8_t, pcbabi::kPlotLayerCount + 1> FlipLayers{};  // 1..109
  std::array<int32_t, pcbabi::kGerberOptionFields> GerberOptions{};
  std::array<int32_t, pcbabi::kPrinterOptionFields> PrinterOptions{};
  std::array<std::array<int32_t, 2>, pcbabi::kPlotterPenCount + 1> PlotterPens{};  // 1..8
  std::array<uint8_t, kLayerCount> CompositeLayers{};                               // 1..82
  std::array<int32_t, pcbabi::kPlacerOptionFields> PlacerOptions{};
  std::array<int32_t, pcbabi::kChangeOrderOptionFields> ChangeOrderOptions{};
  Dielectric TopDielectric, BottomDielectric;

  // A board document's objects, in the order they were added, and the same
  // per kind (what iterators with a kind walk).
  std::vector<THandle> Objects;
  std::map<uint8_t, std::vector<THandle>> ObjectsByKind;
  // A library document's components; the board stands for the current one.
  std::vector<LibraryComponent> Library;
  int CurrentComponent = -1;

  bool IsLibrary() const { return std::string_view(Kind) == "PCBLib"; }  // asked at every add
};

// The values a new object takes. One table; tests may change it.
struct Defaults {
  uint8_t TrackLayer = kTopLayer;
  int32_t TrackWidth = 100000;  // 10 mil
  uint8_t ArcLayer = kTopLayer;
  int32_t ArcWidth = 100000;
  uint8_t FillLayer = kTopLayer;
  uint8_t ViaLayer = kMultiLayer;
  int32_t ViaSize = 500000;      // 50 mil
  int32_t ViaHoleSize = 280000;  // 28 mil
  uint8_t ViaStartLayer = kTopLayer, ViaEndLayer = kBottomLayer;
  uint8_t PadLayer = kMultiLayer;
  // A new pad has copper on the top layer only: the importers give it the
  // middle and bottom sizes that their files hold.
  int32_t PadXSize = 600000, PadYSize = 600000;  // 60 mil, top
  int32_t PadMidXSize = 0, PadMidYSize = 0;
  int32_t PadBottomXSize = 0, PadBottomYSize = 0;
  int32_t PadHoleSize = 300000;                  // 30 mil
  uint8_t PadShape = kRound;
  uint8_t TextLayer = kTopOverlay;
  int32_t TextHeight = 600000;       // 60 mil
  int32_t TextStrokeWidth = 100000;  // 10 mil
  int32_t TextFont = 1;
  uint8_t ComponentLayer = kTopLayer;
  uint8_t DesignatorVisible = 1, CommentVisible = 0;
  uint8_t PolygonLayer = kTopLayer;
  int32_t PolygonGridSize = 200000, PolygonTrackWidth = 80000;
  uint8_t PolygonHatchStyle = 0, PolygonRemoveIslands = 0, PolygonOnInternalPlane = 0;
  int32_t ClearanceGap = 100000;
  int32_t RuleWidth = 100000;
  int32_t MaxLength = 1000000000, MinLength = 0;
  int32_t RuleViaHoleSize = 280000, RuleViaSize = 500000;
};

// The host's progress display: one entry per PcbApi_Percent_Init.
struct ProgressRun {
  std::string Title;
  int32_t Total = 0;
  int64_t Updates = 0;
  bool Finished = false;
};

struct EventMessage {
  uint32_t Sender = 0, Receiver = 0;
  uint16_t Code = 0;
  uint32_t Data = 0;
  bool operator==(const EventMessage&) const = default;
};

// A command the host ran for a plug-in (PcbApi_SendCommand, or the client's
// process launcher for "Client:RunCommonDialog").
struct CommandRecord {
  std::string Route;    // "SendCommand" or "RunProcess"
  std::string Process;  // the process name
  std::string Request;  // the parameter text the plug-in gave
  std::string Answer;   // the text the host wrote back
  int32_t Status = 0;   // what the host answered
};

struct Rect {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool operator==(const Rect&) const = default;
};

}  // namespace tarvex
