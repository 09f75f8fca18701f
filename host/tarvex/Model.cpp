/*
 * Keeps the state behind the PCB interface: a list of board and library documents, a handle-keyed
 * store of objects, live iterators, creation defaults, progress runs and recorded dialog commands.
 * TheModel returns one function-local static Model, and handles for boards, objects and iterators
 * all come from NewHandle. A document's board handle also acts as a container, so AddToContainer,
 * DeleteFromContainer and Matching first check whether a handle names a document, then whether it
 * names a component or net object. Iterators take a snapshot from Matching when FirstObject is
 * called and skip handles that no longer resolve. Placement and bounds code works in doubles and
 * rounds back to int32 coordinates through RoundCoord.
 */
#include "host/tarvex/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarvex {

namespace {

// Compares ASCII letters without regard to case, folding only A-Z, and requires equal lengths
// first, so "pcblib" matches "PCBLib" but "PCB " does not.
bool SameKindName(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Kinds a component takes as its primitives.
bool IsComponentPrimitive(uint8_t kind) {
  // Any kind not listed, such as kComponent, kFromTo or kBoardOutline, gives false, so
  // AddToContainer rejects it under a component.
  switch (kind) {
    case kArc: case kPad: case kVia: case kTrack: case kText: case kFill: case kPolygon:
    case kDimension: case kCoordinate: return true;
    default: return false;
  }
}

// Kinds whose record carries a net.
bool CanJoinNet(uint8_t kind) {
  // Unlike the component primitive list, from-tos and board outlines may join a net while
  // dimensions and coordinates may not; AddToContainer checks this before setting Net.
  switch (kind) {
    case kArc: case kPad: case kVia: case kTrack: case kText: case kFill: case kFromTo:
    case kPolygon: case kBoardOutline: return true;
    default: return false;
  }
}

// A rotation by a multiple of 90 degrees is exact.
void SinCos(double degrees, double& s, double& c) {
  // The angle is normalized first so that -90 or 450 also take the exact branches; 450 becomes 90
  // and gives s=1, c=0 with no error from std::sin.
  const double r = NormalizeAngle(degrees);
  if (r == 0.0) { s = 0; c = 1; return; }
  if (r == 90.0) { s = 1; c = 0; return; }
  if (r == 180.0) { s = 0; c = -1; return; }
  if (r == 270.0) { s = -1; c = 0; return; }
  // Converts degrees to radians (pi/180) for every other angle.
  const double rad = r * 0.017453292519943295769;
  s = std::sin(rad);
  c = std::cos(rad);
}

// Grows the box to include the point; Bounds seeds the box inverted (x1 at +max, x2 at -max), so
// the first call collapses it onto that point.
void Extend(double& x1, double& y1, double& x2, double& y2, double x, double y) {
  x1 = std::min(x1, x); y1 = std::min(y1, y);
  x2 = std::max(x2, x); y2 = std::max(y2, y);
}

// Bounding box of a rectangle [-hw, hw] x [-hh, hh] (offset by ox, oy in its
// own frame) rotated by `degrees` about (cx, cy), added to the box.
void ExtendRotatedRect(double& x1, double& y1, double& x2, double& y2, double cx, double cy,
                       double lx1, double ly1, double lx2, double ly2, double degrees) {
  double s, c;
  SinCos(degrees, s, c);
  // Rotates each of the four corners and extends by them; for a 90-degree turn about the origin,
  // the box [-2,2]x[-1,1] becomes [-1,1]x[-2,2].
  const double xs[2] = {lx1, lx2}, ys[2] = {ly1, ly2};
  for (double lx : xs)
    for (double ly : ys) Extend(x1, y1, x2, y2, cx + lx * c - ly * s, cy + lx * s + ly * c);
}

}  // namespace

// Rounds in the current rounding mode (ties to even by default), maps NaN to 0 and saturates to
// the int32 range, so 3e9 gives INT32_MAX rather than an undefined conversion.
int32_t RoundCoord(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(value);
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

// Maps any finite angle into [0, 360), and gives 0 for infinities and NaN; for -90, fmod gives -90
// and adding 360 gives 270.
double NormalizeAngle(double degrees) {
  if (!std::isfinite(degrees)) return 0.0;
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  // A tiny negative remainder such as -1e-20 plus 360 rounds to exactly 360.0, which this check
  // folds back to 0.
  if (r >= 360.0 || r == 0.0) r = 0.0;  // also turns -0 into 0
  return r;
}

// Trades each top-side copper, overlay, paste and solder layer with its bottom partner; all other
// layers come back unchanged, so applying it twice returns the input.
uint8_t FlipLayer(uint8_t layer) {
  switch (layer) {
    case kTopLayer: return kBottomLayer;
    case kBottomLayer: return kTopLayer;
    case kTopOverlay: return kBottomOverlay;
    case kBottomOverlay: return kTopOverlay;
    case kTopPaste: return kBottomPaste;
    case kBottomPaste: return kTopPaste;
    case kTopSolder: return kBottomSolder;
    case kBottomSolder: return kTopSolder;
    default: return layer;
  }
}

// Constructed once on the first call and shared by every caller afterwards.
Model& TheModel() {
  static Model model;
  return model;
}

Model::Model() { Reset(); }

void Model::Reset() {
  objects_.Restart(nextHandle_);
  documents_.clear();
  lastBoard_ = 0;
  // Once documents_ is cleared, lastDocument_ would point into a destroyed Document, so the lookup
  // cache is dropped along with it.
  lastDocument_ = nullptr;
  iterators_.clear();
  current_ = 0;
  defaults_ = Defaults{};
  progress_.clear();
  progressOpen_ = false;
  strayProgress_ = 0;
  // progressStep_ points at the counter of the open run, or at strayProgress_ when no run is open;
  // PercentInit and PercentFinish move it between the two.
  progressStep_ = &strayProgress_;
  notifyAt_ = kNever;
  observer_ = nullptr;
  dialogPrompt_ = nullptr;
  events_.clear();
  commands_.clear();
  dialogAnswers_.clear();
  // A dialog with no queued answer, and no prompt callback giving a value, gets this standing
  // reply.
  standingDialogAnswer_ = "Result=False";
}

// ---- Documents ----------------------------------------------------------------

void Model::InitDocument(Document& d) {
  // Layer ids start at 1, so slot 0 is left untouched; each layer gets its display name and Info
  // 1.
  for (int id = 1; id < kLayerCount; ++id) {
    LayerState& l = d.Layers[static_cast<size_t>(id)];
    l = LayerState{};
    l.Name = LayerDisplayName(id);
    l.Info = 1;
  }
  // A new board is a two-layer board: the stack runs from the top layer
  // straight to the bottom layer.
  d.Layers[kTopLayer].NextLayer = kBottomLayer;
  d.Layers[kBottomLayer].PrevLayer = kTopLayer;
  // One layer pair running from top to bottom, matching the two-layer stack.
  d.LayerPairs = {LayerPair{kTopLayer, kBottomLayer, 0, 0}};
  // Option records: plausible values of a new board, carried as the plug-ins
  // give them back.
  d.Grids = {100000, 100000, 200000, 200000, 10000, 10000};
  d.OutputOptions = {0, 1, 0, 1, 0, 0};
  // Plot tables are indexed from 1 to kPlotLayerCount; only top copper, bottom copper and the top
  // overlay plot by default.
  for (int i = 1; i <= pcbabi::kPlotLayerCount; ++i) {
    d.PlotLayers[static_cast<size_t>(i)] = (i == kTopLayer || i == kBottomLayer ||
                                            i == kTopOverlay) ? 1 : 0;
    d.FlipLayers[static_cast<size_t>(i)] = 0;
  }
  d.GerberOptions = {2, 4, 1, 0, 0, 0, 0, 0};
  d.PrinterOptions = {0, 1, 100, 0, 0, 0};
  for (int pen = 1; pen <= pcbabi::kPlotterPenCount; ++pen)
    d.PlotterPens[static_cast<size_t>(pen)] = {pen, 100000};
  for (int id = 1; id < kLayerCount; ++id) d.CompositeLayers[static_cast<size_t>(id)] = 0;
  // Only top and bottom copper start in the composite set.
  d.CompositeLayers[kTopLayer] = 1;
  d.CompositeLayers[kBottomLayer] = 1;
  d.PlacerOptions = {0, 0, 0, 0, 0, 0};
  d.ChangeOrderOptions = {0, 0, 0, 0};
  d.TopDielectric = Dielectric{};
  d.BottomDielectric = Dielectric{};
}

// Accepts only the kinds PCB and PCBLib, in any letter case, and stores the canonical spelling;
// any other kind returns 0 before a handle is taken. Paths are not checked for duplicates, and
// FindDocument returns the first match.
THandle Model::NewDocument(const std::string& kind, const std::string& path) {
  std::string canonical;
  if (SameKindName(kind, "PCB")) canonical = "PCB";
  else if (SameKindName(kind, "PCBLib")) canonical = "PCBLib";
  else return 0;
  auto d = std::make_unique<Document>();
  d->Board = NewHandle();
  d->Kind = canonical;
  d->Path = path;
  InitDocument(*d);
  const THandle board = d->Board;
  documents_.push_back(std::move(d));
  return board;
}

bool Model::MakeCurrent(THandle board) {
  // A board of 0 clears the current document; any other handle must name an existing document.
  if (board != 0 && !DocumentOf(board)) return false;
  current_ = board;
  return true;
}

std::vector<THandle> Model::Documents() const {
  std::vector<THandle> boards;
  for (const auto& d : documents_) boards.push_back(d->Board);
  return boards;
}

// Compares paths exactly, with case, and returns 0 when no document matches.
THandle Model::FindDocument(const std::string& path) const {
  for (const auto& d : documents_)
    if (d->Path == path) return d->Board;
  return 0;
}

// Searches linearly; a hit is remembered in lastBoard_ and lastDocument_, which this const method
// can only write because they are mutable.
Document* Model::FindDocumentOf(THandle board) const {
  if (board == 0) return nullptr;
  for (const auto& d : documents_)
    if (d->Board == board) {
      lastBoard_ = board;
      lastDocument_ = d.get();
      return d.get();
    }
  return nullptr;
}

// Only library documents hold components. The name is cut to kNameChars characters, and the new
// component becomes current; AddToContainer records that index on the objects it adds to the
// library.
bool Model::AddLibraryComponent(THandle board, const std::string& name) {
  Document* d = DocumentOf(board);
  if (!d || !d->IsLibrary()) return false;
  LibraryComponent component;
  component.Name = name.substr(0, pcbabi::kNameChars);
  d->Library.push_back(std::move(component));
  d->CurrentComponent = static_cast<int>(d->Library.size()) - 1;
  return true;
}

bool Model::SetCurrentLibraryComponent(THandle board, int index) {
  Document* d = DocumentOf(board);
  // An out-of-range index fails and leaves the current component as it was.
  if (!d || !d->IsLibrary() || index < 0 || index >= static_cast<int>(d->Library.size()))
    return false;
  d->CurrentComponent = index;
  return true;
}

// A board document keeps one object list plus an index by kind, while a library keeps such a pair
// for each component. Index -2 selects the current component. Any index outside the library,
// including -1 when no component is current, gives null lists, which callers treat as failure.
Model::BoardObjects Model::BoardList(Document& d, int index) {
  if (!d.IsLibrary()) return {&d.Objects, &d.ObjectsByKind};
  if (index == -2) index = d.CurrentComponent;
  if (index < 0 || index >= static_cast<int>(d.Library.size())) return {};
  LibraryComponent& c = d.Library[static_cast<size_t>(index)];
  return {&c.Objects, &c.ObjectsByKind};
}

Model::BoardObjects Model::BoardList(const Document& d) const {
  // Reuses the non-const overload through const_cast; Matching only reads through the result.
  return const_cast<Model*>(this)->BoardList(const_cast<Document&>(d));
}

// ---- Objects ------------------------------------------------------------------

const Object* Model::GetObject(THandle handle) const {
  return objects_.Find(handle);
}

Object* Model::GetObjectMutable(THandle handle) {
  return objects_.Find(handle);
}

// Collects every stored handle, including component-owned texts, rules and classes that sit in no
// document list.
std::vector<THandle> Model::AllObjects() const {
  std::vector<THandle> all;
  all.reserve(objects_.size());
  objects_.ForEach([&](THandle handle, const Object&) { all.push_back(handle); });
  return all;
}

Object* Model::ObjectOfKind(THandle handle, std::initializer_list<uint8_t> kinds) {
  Object* o = GetObjectMutable(handle);
  if (!o) return nullptr;
  // An empty kind list accepts any object; otherwise the object's kind must be one of those
  // listed, or the result is null.
  if (kinds.size() == 0) return o;
  for (uint8_t k : kinds)
    if (o->Kind == k) return o;
  return nullptr;
}

// Copies the creation defaults that apply to the object's kind; kinds not listed keep their
// default-constructed fields.
void Model::InitObject(Object& o) {
  const Defaults& d = defaults_;
  switch (o.Kind) {
    case kTrack:
      o.Layer = d.TrackLayer;
      o.Width = d.TrackWidth;
      break;
    case kArc:
      o.Layer = d.ArcLayer;
      o.Width = d.ArcWidth;
      // A new arc is a full circle running from 0 to 360 degrees.
      o.StartAngle = 0.0;
      o.EndAngle = 360.0;
      break;
    case kFill:
      o.Layer = d.FillLayer;
      break;
    case kVia:
      o.Layer = d.ViaLayer;
      o.Size = d.ViaSize;
      o.HoleSize = d.ViaHoleSize;
      o.StartLayer = d.ViaStartLayer;
      o.EndLayer = d.ViaEndLayer;
      break;
    case kPad:
      o.Layer = d.PadLayer;
      o.TopXSize = d.PadXSize;
      o.TopYSize = d.PadYSize;
      o.MidXSize = d.PadMidXSize;
      o.MidYSize = d.PadMidYSize;
      o.BottomXSize = d.PadBottomXSize;
      o.BottomYSize = d.PadBottomYSize;
      o.TopShape = o.MidShape = o.BottomShape = d.PadShape;
      o.HoleSize = d.PadHoleSize;
      // The per-layer tables are read only in the per-layer stack, which
      // fills them from the simple stack when the pad enters it: a new pad
      // holds none.
      o.StackMode = kStackSimple;
      break;
    case kText:
      o.Layer = d.TextLayer;
      o.Height = d.TextHeight;
      o.StrokeWidth = d.TextStrokeWidth;
      o.Font = d.TextFont;
      break;
    case kComponent:
      o.Layer = d.ComponentLayer;
      o.DesignatorVisible = d.DesignatorVisible;
      o.CommentVisible = d.CommentVisible;
      break;
    case kPolygon:
    case kBoardOutline:
      o.Layer = d.PolygonLayer;
      o.GridSize = d.PolygonGridSize;
      o.TrackWidth = d.PolygonTrackWidth;
      o.HatchStyle = d.PolygonHatchStyle;
      o.RemoveIslands = d.PolygonRemoveIslands;
      o.OnInternalPlane = d.PolygonOnInternalPlane;
      // A polygon gets a fixed table of kVertexRecords blank vertices up front; ApplyPlacement and
      // Bounds clamp their vertex counts to its size.
      o.Records().Vertices.assign(pcbabi::kVertexRecords, pcbabi::TVertexRecord{});
      break;
    case kRule: {
      ObjectRecords& r = o.Records();
      r.ClearanceGap = d.ClearanceGap;
      // All three width slots start at the same rule width.
      r.Widths = {d.RuleWidth, d.RuleWidth, d.RuleWidth};
      r.MaxLength = d.MaxLength;
      r.MinLength = d.MinLength;
      // Three hole-size slots come first, then three size slots, each taken from the defaults.
      r.ViaStyle = {d.RuleViaHoleSize, d.RuleViaHoleSize, d.RuleViaHoleSize,
                    d.RuleViaSize, d.RuleViaSize, d.RuleViaSize};
      r.ConfinementLayer = kTopLayer;
      break;
    }
    default:
      break;
  }
}

THandle Model::CreateObject(uint8_t kind) {
  if (!IsObjectKind(kind)) return 0;
  // The object is stored under its fresh handle before InitObject runs, so the defaults land on
  // the stored copy.
  const THandle handle = NewHandle();
  Object& o = objects_.Add(handle);
  o.Handle = handle;
  o.Kind = kind;
  InitObject(o);
  if (kind == kComponent) {
    // A new component comes with its designator and comment texts.
    const THandle designator = CreateObject(kText);
    const THandle comment = CreateObject(kText);
    o.DesignatorText = designator;
    o.CommentText = comment;
    // Owner ties both texts to the component, but they are not added to Primitives; ApplyPlacement
    // reaches them through DesignatorText and CommentText.
    objects_.Find(designator)->Owner = handle;
    objects_.Find(comment)->Owner = handle;
  }
  return handle;
}

THandle Model::CreateRule(uint8_t ruleKind) {
  const THandle h = CreateObject(kRule);
  // The rule kind is written after InitObject has set the rule defaults.
  objects_.Find(h)->Records().RuleKind = ruleKind;
  return h;
}

THandle Model::CreateClass(uint8_t memberKind) {
  const THandle h = CreateObject(kClass);
  objects_.Find(h)->MemberKind = memberKind;
  return h;
}

void Model::AdoptComponentText(Object& component, THandle text) {
  Object* t = GetObjectMutable(text);
  // Claims the handle only if it names a text with no owner, so a text already held by a document
  // or another component stays where it is.
  if (t && t->Kind == kText && t->Owner == 0) t->Owner = component.Handle;
}

// ---- Containers ---------------------------------------------------------------

int32_t Model::AddToContainer(THandle container, THandle object) {
  // The container handle decides the action. A document adds the object to its list and kind index
  // and takes ownership. A component adds a primitive and takes ownership. A net only sets the
  // object's Net and leaves Owner alone.
  Object* o = GetObjectMutable(object);
  if (!o) return kFail;
  if (Document* d = DocumentOf(container)) {
    const BoardObjects list = BoardList(*d);
    if (!list.All) return kFail;  // a library document without a component
    // Adding again to the same document succeeds without a second entry, so its lists never hold a
    // duplicate.
    if (o->Owner == container) return kOk;
    if (o->Owner != 0) return kFail;  // held by another container
    list.All->push_back(object);
    (*list.ByKind)[o->Kind].push_back(object);
    o->Owner = container;
    // Remembers which library component took the object, so a later delete finds the right lists
    // even after the current component changes.
    o->LibraryComponent = d->IsLibrary() ? d->CurrentComponent : -1;
    return kOk;
  }
  Object* c = GetObjectMutable(container);
  if (!c) return kFail;
  if (c->Kind == kComponent) {
    if (!IsComponentPrimitive(o->Kind)) return kFail;
    std::vector<THandle>& primitives = c->Extras().Primitives;
    // Re-adding a primitive that this component already holds succeeds without a second entry.
    if (o->Owner == container && std::find(primitives.begin(), primitives.end(), object) != primitives.end())
      return kOk;
    if (o->Owner != 0) return kFail;
    primitives.push_back(object);
    o->Owner = container;
    return kOk;
  }
  if (c->Kind == kNet) {
    if (!CanJoinNet(o->Kind)) return kFail;
    // Nets keep no member list, so joining replaces any earlier net silently; Matching finds a
    // net's members by scanning Net fields.
    o->Net = container;
    return kOk;
  }
  return kFail;
}

int32_t Model::DeleteFromContainer(THandle container, THandle object) {
  Object* o = GetObjectMutable(object);
  if (!o) return kFail;
  if (Document* d = DocumentOf(container)) {
    if (o->Owner != container) return kFail;
    // For a library, the lists come from the component recorded when the object was added, not the
    // current one; for a board, BoardList ignores the index.
    const BoardObjects list = BoardList(*d, d->IsLibrary() ? o->LibraryComponent : -2);
    if (!list.All) return kFail;
    const auto it = std::find(list.All->begin(), list.All->end(), object);
    if (it == list.All->end()) return kFail;
    list.All->erase(it);
    std::vector<THandle>& ofKind = (*list.ByKind)[o->Kind];
    // remove drops every occurrence of the handle from the kind list.
    ofKind.erase(std::remove(ofKind.begin(), ofKind.end(), object), ofKind.end());
    o->Owner = 0;
    o->LibraryComponent = -1;
    return kOk;
  }
  Object* c = GetObjectMutable(container);
  if (!c) return kFail;
  if (c->Kind == kComponent) {
    std::vector<THandle>& primitives = c->Extras().Primitives;
    // Membership is judged by the Primitives list alone, not by Owner.
    const auto it = std::find(primitives.begin(), primitives.end(), object);
    if (it == primitives.end()) return kFail;
    primitives.erase(it);
    o->Owner = 0;
    return kOk;
  }
  if (c->Kind == kNet) {
    if (o->Net != container) return kFail;
    o->Net = 0;
    return kOk;
  }
  return kFail;
}

std::vector<THandle> Model::ContainerObjects(THandle container) const {
  // Returns everything in the container, with kind 0 and layer 0 meaning no filter.
  return Matching(container, 0, 0);
}

// Builds a fresh handle list in which kind 0 or layer 0 means any. A document reads its full list
// or its index by kind, a component reads its primitives, and a net scans every object for a
// matching Net. Handles that no longer resolve are dropped.
std::vector<THandle> Model::Matching(THandle container, uint8_t kind, uint8_t layer) const {
  std::vector<THandle> result;
  const auto take = [&](THandle h) {
    const Object* o = GetObject(h);
    if (!o) return;
    if (kind != 0 && o->Kind != kind) return;
    if (layer != 0 && o->Layer != layer) return;
    result.push_back(h);
  };
  // The container's own list, read in place.
  const std::vector<THandle>* list = nullptr;
  if (const Document* d = DocumentOf(container)) {
    const BoardObjects board = BoardList(*d);
    if (board.All && kind == 0) {
      list = board.All;
    } else if (board.All) {
      const auto found = board.ByKind->find(kind);
      if (found != board.ByKind->end()) list = &found->second;
    }
  } else if (const Object* c = GetObject(container)) {
    if (c->Kind == kComponent) {
      list = &c->Extras().Primitives;
    } else if (c->Kind == kNet) {
      objects_.ForEach([&](THandle handle, const Object& object) {
        // Net objects themselves are left out even if their own Net field names this net.
        if (object.Net == container && object.Kind != kNet) take(handle);
      });
    }
  }
  if (list) {
    result.reserve(list->size());
    for (THandle h : *list) take(h);
  }
  return result;
}

THandle Model::CreateIterator(THandle container, uint8_t kind, uint8_t layer) {
  // Only documents, components and nets can be iterated; any other handle gives 0 and no handle is
  // taken.
  const bool isContainer =
      DocumentOf(container) != nullptr ||
      (GetObject(container) &&
       (GetObject(container)->Kind == kComponent || GetObject(container)->Kind == kNet));
  if (!isContainer) return 0;
  const THandle h = NewHandle();
  Iterator it;
  it.Container = container;
  it.Kind = kind;
  it.Layer = layer;
  // The walk is taken when it starts (PcbApi_GetFirstObject).
  iterators_.emplace(h, std::move(it));
  return h;
}

THandle Model::FirstObject(THandle iterator) {
  const auto found = iterators_.find(iterator);
  if (found == iterators_.end()) return 0;
  Iterator& it = found->second;
  // Every walk starts from what the container holds now.
  it.Items = Matching(it.Container, it.Kind, it.Layer);
  it.Next = 0;
  return NextObject(iterator);
}

THandle Model::NextObject(THandle iterator) {
  const auto found = iterators_.find(iterator);
  if (found == iterators_.end()) return 0;
  Iterator& it = found->second;
  // Skips handles whose objects went away after the snapshot; at the end it returns 0 and keeps
  // doing so until FirstObject runs again.
  while (it.Next < it.Items.size()) {
    const THandle h = it.Items[it.Next++];
    if (GetObject(h)) return h;
  }
  return 0;
}

void Model::DestroyIterator(THandle iterator) { iterators_.erase(iterator); }

// ---- Pads and vias per layer ------------------------------------------------------

void Model::SetStackMode(Object& pad, uint8_t mode) {
  // Only the switch into kStackPerLayer copies sizes; leaving that mode keeps the tables, and
  // SizeOnLayer then ignores them.
  if (mode == kStackPerLayer && pad.StackMode != kStackPerLayer) {
    // Entering the per-layer stack: each copper layer starts from what the
    // simple stack gave it.
    for (uint8_t l = kTopLayer; l <= kBottomLayer; ++l) {
      int32_t x = 0, y = 0;
      uint8_t shape = 0;
      // Reads happen while StackMode still holds the old mode; a top/mid/bottom pad gives its mid
      // size and shape to every layer strictly between top and bottom.
      SizeOnLayer(pad, l, x, y);
      ShapeOnLayer(pad, l, shape);
      pad.Records().XSizeOnLayer[l] = x;
      pad.Records().YSizeOnLayer[l] = y;
      pad.Records().ShapeOnLayer[l] = shape;
    }
  }
  pad.StackMode = mode;
}

// A via reports Size on both axes on every copper layer. A pad chooses by stack mode: in per-layer
// mode it reads the tables; in top/mid/bottom mode it gives bottom, mid or top; in simple mode it
// gives the top size everywhere. Non-copper layers and other kinds return false and leave x and y
// untouched.
bool Model::SizeOnLayer(const Object& o, uint8_t layer, int32_t& x, int32_t& y) const {
  if (!IsCopperLayer(layer)) return false;
  if (o.Kind == kVia) {
    x = y = o.Size;
    return true;
  }
  if (o.Kind != kPad) return false;
  if (o.StackMode == kStackPerLayer) {
    x = o.Records().XSizeOnLayer[layer];
    y = o.Records().YSizeOnLayer[layer];
  } else if (o.StackMode == kStackTopMidBottom && layer == kBottomLayer) {
    x = o.BottomXSize;
    y = o.BottomYSize;
  } else if (o.StackMode == kStackTopMidBottom && layer != kTopLayer) {
    x = o.MidXSize;
    y = o.MidYSize;
  } else {
    x = o.TopXSize;
    y = o.TopYSize;
  }
  return true;
}

// Makes the same choice as SizeOnLayer, but for shape; a via always reports kRound.
bool Model::ShapeOnLayer(const Object& o, uint8_t layer, uint8_t& shape) const {
  if (!IsCopperLayer(layer)) return false;
  if (o.Kind == kVia) {
    shape = kRound;
    return true;
  }
  if (o.Kind != kPad) return false;
  if (o.StackMode == kStackPerLayer) shape = o.Records().ShapeOnLayer[layer];
  else if (o.StackMode == kStackTopMidBottom && layer == kBottomLayer) shape = o.BottomShape;
  else if (o.StackMode == kStackTopMidBottom && layer != kTopLayer) shape = o.MidShape;
  else shape = o.TopShape;
  return true;
}

// ---- Placement ------------------------------------------------------------------

namespace {

// Maps the primitives of a component from its old placement to its new one:
// p' = R(phi) * S * (p - O1) + O2, where S mirrors X when the component
// changes side.
struct PlacementMap {
  // ox1 and oy1 hold the old origin and ox2 and oy2 the new one; s and c hold the sine and cosine
  // of phi from SinCos.
  double ox1, oy1, ox2, oy2;
  bool mirror;
  double phi;
  double s, c;

  // Rounds through RoundCoord, so results saturate instead of overflowing. With old origin (0,0),
  // new origin (100,0) and phi 90, the point (10,0) goes to (100,10).
  void Point(int32_t& x, int32_t& y) const {
    double dx = static_cast<double>(x) - ox1;
    const double dy = static_cast<double>(y) - oy1;
    if (mirror) dx = -dx;
    x = RoundCoord(ox2 + dx * c - dy * s);
    y = RoundCoord(oy2 + dx * s + dy * c);
  }
  // The unrounded form, used for fill centres that are rounded only after the half-extents are
  // added back.
  void PointD(double& x, double& y) const {
    double dx = x - ox1;
    const double dy = y - oy1;
    if (mirror) dx = -dx;
    x = ox2 + dx * c - dy * s;
    y = oy2 + dx * s + dy * c;
  }
  // The rotation of a pad, fill or text (their shapes are symmetric about
  // their own axes; a text shows the mirror through its Mirrored flag).
  double Rotation(double r) const {
    // Under a mirror the angle is negated before turning, so r=30 with phi 90 gives 60.
    if (!mirror && phi == 0.0) return r;
    return NormalizeAngle((mirror ? -r : r) + phi);
  }
};

}  // namespace

// Called once comp already holds its new X, Y, Rotation and Layer, with the previous ones passed
// in; moves the primitives and the designator and comment texts to match.
void Model::ApplyPlacement(Object& comp, int32_t oldX, int32_t oldY, double oldRotation,
                           uint8_t oldLayer) {
  const bool oldBottom = oldLayer == kBottomLayer;
  const bool newBottom = comp.Layer == kBottomLayer;
  PlacementMap m{};
  m.ox1 = oldX;
  m.oy1 = oldY;
  m.ox2 = comp.X;
  m.oy2 = comp.Y;
  m.mirror = oldBottom != newBottom;
  // A side change reverses the sense of the old rotation, so the turn is old plus new rather than
  // new minus old; going from top at 30 to bottom at 10 gives phi 40.
  m.phi = m.mirror ? oldRotation + comp.Rotation : comp.Rotation - oldRotation;
  // Turns such as 360 or -360 snap to exactly 0, so the no-op check below and the shortcut in
  // Rotation both apply.
  if (NormalizeAngle(m.phi) == 0.0) m.phi = 0.0;
  SinCos(m.phi, m.s, m.c);
  if (!m.mirror && m.phi == 0.0 && oldX == comp.X && oldY == comp.Y) return;

  // Copied so that appending the two texts does not change the component's own primitive list.
  std::vector<THandle> moved = comp.Extras().Primitives;
  if (comp.DesignatorText) moved.push_back(comp.DesignatorText);
  if (comp.CommentText && comp.CommentText != comp.DesignatorText)
    moved.push_back(comp.CommentText);

  for (THandle h : moved) {
    Object* o = GetObjectMutable(h);
    // Skips dead handles, and the component itself should it appear in its own list.
    if (!o || o->Handle == comp.Handle) continue;
    // Each moved object changes side first, before the handling for its kind.
    if (m.mirror) o->Layer = FlipLayer(o->Layer);
    switch (o->Kind) {
      case kTrack:
        m.Point(o->X, o->Y);
        m.Point(o->X2, o->Y2);
        break;
      case kArc: {
        m.Point(o->X, o->Y);
        if (m.mirror || m.phi != 0.0) {
          // The sweep is kept, and a mirror reverses direction, so the new start reflects the old
          // end: 0 to 90 becomes 90 to 180 before phi is added. EndAngle is left unnormalized and
          // may exceed 360.
          const double sweep = o->EndAngle - o->StartAngle;
          const double start = m.mirror ? 180.0 - o->EndAngle : o->StartAngle;
          o->StartAngle = NormalizeAngle(start + m.phi);
          o->EndAngle = o->StartAngle + sweep;
        }
        break;
      }
      case kFill: {
        // Moves the fill by its centre and keeps the corner offsets, so the rectangle stays
        // axis-aligned in its own frame while Rotation carries the turn.
        double cx = (static_cast<double>(o->X) + o->X2) / 2.0;
        double cy = (static_cast<double>(o->Y) + o->Y2) / 2.0;
        const double hx = static_cast<double>(o->X) - cx, hy = static_cast<double>(o->Y) - cy;
        m.PointD(cx, cy);
        o->X = RoundCoord(cx + hx);
        o->Y = RoundCoord(cy + hy);
        o->X2 = RoundCoord(cx - hx);
        o->Y2 = RoundCoord(cy - hy);
        o->Rotation = m.Rotation(o->Rotation);
        break;
      }
      case kVia:
        m.Point(o->X, o->Y);
        if (m.mirror) {
          o->StartLayer = FlipLayer(o->StartLayer);
          o->EndLayer = FlipLayer(o->EndLayer);
          // Reorders the flipped span so that StartLayer stays the lower id.
          if (o->StartLayer > o->EndLayer) std::swap(o->StartLayer, o->EndLayer);
        }
        break;
      case kPad:
        m.Point(o->X, o->Y);
        o->Rotation = m.Rotation(o->Rotation);
        if (m.mirror) {
          // On a side change, top and bottom pad geometry trade places while the mid layer stays
          // shared.
          std::swap(o->TopXSize, o->BottomXSize);
          std::swap(o->TopYSize, o->BottomYSize);
          std::swap(o->TopShape, o->BottomShape);
          // The per-layer tables are touched only once records exist, and only the outer copper
          // layers are swapped.
          if (o->HasRecords()) {
            ObjectRecords& e = o->Records();
            e.XSizeOnLayer.Swap(kTopLayer, kBottomLayer);
            e.YSizeOnLayer.Swap(kTopLayer, kBottomLayer);
            e.ShapeOnLayer.Swap(kTopLayer, kBottomLayer);
          }
        }
        break;
      case kText:
        m.Point(o->X, o->Y);
        o->Rotation = m.Rotation(o->Rotation);
        if (m.mirror) o->Mirrored = o->Mirrored ? 0 : 1;
        break;
      case kPolygon:
      case kBoardOutline: {
        // Moves VertexCount + 1 records, clamped to the table size, which is one more than Bounds
        // reads.
        const int n = std::clamp(o->VertexCount + 1, 0, static_cast<int>(o->Records().Vertices.size()));
        for (int i = 0; i < n; ++i) {
          pcbabi::TVertexRecord& v = o->Records().Vertices[static_cast<size_t>(i)];
          int32_t x = v.X, y = v.Y;
          m.Point(x, y);
          v.X = x;
          v.Y = y;
        }
        break;
      }
      case kCoordinate:
        m.Point(o->X, o->Y);
        break;
      default:
        break;
    }
  }
}

// ---- Bounding rectangles --------------------------------------------------------

bool Model::Bounds(const Object& o, double& x1, double& y1, double& x2, double& y2,
                   int depth) const {
  // Fills an axis-aligned box in doubles for one object. Returns false for a polygon with no
  // vertices and for kinds not listed. depth bounds the recursion into component primitives.
  constexpr double kBig = std::numeric_limits<double>::max();
  x1 = y1 = kBig;
  x2 = y2 = -kBig;
  switch (o.Kind) {
    case kTrack: {
      // Grows the box by half the width around each endpoint.
      const double hw = o.Width / 2.0;
      Extend(x1, y1, x2, y2, o.X - hw, o.Y - hw);
      Extend(x1, y1, x2, y2, o.X + hw, o.Y + hw);
      Extend(x1, y1, x2, y2, o.X2 - hw, o.Y2 - hw);
      Extend(x1, y1, x2, y2, o.X2 + hw, o.Y2 + hw);
      return true;
    }
    case kArc: {
      const double hw = o.Width / 2.0;
      const double r = o.Radius;
      double sweep = o.EndAngle - o.StartAngle;
      // A sweep of 360 or more, or a non-finite sweep, counts as a full circle.
      const bool full = !std::isfinite(sweep) || std::fabs(sweep) >= 360.0;
      const double start = NormalizeAngle(o.StartAngle);
      // A negative sweep wraps, so start 0 and end -90 give a sweep of 270.
      sweep = full ? 360.0 : NormalizeAngle(sweep);
      auto at = [&](double deg) {
        double s, c;
        SinCos(deg, s, c);
        Extend(x1, y1, x2, y2, o.X + r * c - hw, o.Y + r * s - hw);
        Extend(x1, y1, x2, y2, o.X + r * c + hw, o.Y + r * s + hw);
      };
      at(start);
      at(start + sweep);
      // Adds each axis extreme the arc passes; d is how far the axis angle lies past the start, so
      // start 300 with sweep 120 includes 0, since d = 60.
      for (int q = 0; q < 4; ++q) {
        const double a = q * 90.0;
        double d = NormalizeAngle(a - start);
        if (full || d <= sweep) at(a);
      }
      return true;
    }
    case kFill: {
      const double cx = (static_cast<double>(o.X) + o.X2) / 2.0;
      const double cy = (static_cast<double>(o.Y) + o.Y2) / 2.0;
      const double hx = std::fabs(static_cast<double>(o.X2) - o.X) / 2.0;
      const double hy = std::fabs(static_cast<double>(o.Y2) - o.Y) / 2.0;
      ExtendRotatedRect(x1, y1, x2, y2, cx, cy, -hx, -hy, hx, hy, o.Rotation);
      return true;
    }
    case kVia: {
      const double h = o.Size / 2.0;
      Extend(x1, y1, x2, y2, o.X - h, o.Y - h);
      Extend(x1, y1, x2, y2, o.X + h, o.Y + h);
      return true;
    }
    case kPad: {
      // Takes the largest size across the three stack layers, or in per-layer mode across the
      // copper layers from top to bottom.
      int32_t sx = std::max({o.TopXSize, o.MidXSize, o.BottomXSize});
      int32_t sy = std::max({o.TopYSize, o.MidYSize, o.BottomYSize});
      if (o.StackMode == kStackPerLayer) {
        sx = sy = 0;
        for (int l = kTopLayer; l <= kBottomLayer; ++l) {
          sx = std::max(sx, o.Records().XSizeOnLayer[static_cast<size_t>(l)]);
          sy = std::max(sy, o.Records().YSizeOnLayer[static_cast<size_t>(l)]);
        }
      }
      ExtendRotatedRect(x1, y1, x2, y2, o.X, o.Y, -sx / 2.0, -sy / 2.0, sx / 2.0, sy / 2.0,
                        o.Rotation);
      return true;
    }
    case kText: {
      // Stroke font: every character takes two thirds of the height in
      // width; the strokes stand out by half the stroke width all round.
      const double n = static_cast<double>(o.Text.size());
      const double w = n * o.Height * 2.0 / 3.0;
      const double hs = o.StrokeWidth / 2.0;
      double lx1 = -hs, lx2 = w + hs;
      // A mirrored text extends leftward from its anchor.
      if (o.Mirrored) {
        lx1 = -w - hs;
        lx2 = hs;
      }
      ExtendRotatedRect(x1, y1, x2, y2, o.X, o.Y, lx1, -hs, lx2, o.Height + hs, o.Rotation);
      return true;
    }
    case kComponent: {
      bool any = false;
      // Recursion stops once depth reaches 2; a component with no measurable primitive reports
      // just its origin point.
      if (depth < 2) {
        for (THandle h : o.Extras().Primitives) {
          const Object* p = GetObject(h);
          double a, b, c, d;
          if (p && Bounds(*p, a, b, c, d, depth + 1)) {
            Extend(x1, y1, x2, y2, a, b);
            Extend(x1, y1, x2, y2, c, d);
            any = true;
          }
        }
      }
      if (!any) Extend(x1, y1, x2, y2, o.X, o.Y);
      return true;
    }
    case kPolygon:
    case kBoardOutline: {
      // Reads only the first VertexCount records, clamped to the table size.
      const int n = std::clamp(o.VertexCount, 0, static_cast<int>(o.Records().Vertices.size()));
      if (n == 0) return false;
      for (int i = 0; i < n; ++i)
        Extend(x1, y1, x2, y2, o.Records().Vertices[static_cast<size_t>(i)].X,
               o.Records().Vertices[static_cast<size_t>(i)].Y);
      return true;
    }
    case kCoordinate:
      Extend(x1, y1, x2, y2, o.X, o.Y);
      return true;
    case kFromTo:
      // A from-to spans only its two end points.
      Extend(x1, y1, x2, y2, o.X, o.Y);
      Extend(x1, y1, x2, y2, o.X2, o.Y2);
      return true;
    default:
      return false;
  }
}

bool Model::BoundingRectangle(THandle handle, Rect& rect) const {
  const Object* o = GetObject(handle);
  if (!o) return false;
  double x1, y1, x2, y2;
  if (!Bounds(*o, x1, y1, x2, y2, 0)) return false;
  // Each edge is rounded with RoundCoord, so the edges saturate at the int32 range.
  rect = Rect{RoundCoord(x1), RoundCoord(y1), RoundCoord(x2), RoundCoord(y2)};
  return true;
}

// ---- Progress, events, commands -----------------------------------------------------

void Model::PercentInit(const std::string& title, int32_t total) {
  // Runs are appended and never removed until Reset, so progress_ keeps a record of every run.
  progress_.push_back(ProgressRun{title, total, 0, false});
  progressOpen_ = true;
  // Points into progress_.back(), whose storage the next push_back may move, which is why each
  // PercentInit sets the pointer again.
  progressStep_ = &progress_.back().Updates;
  notifyAt_ = observer_ ? 1 : kNever;
  if (observer_) observer_->ProgressStarted(title, total);
}

void Model::PercentFinish() {
  // A finish with no open run is only counted in strayProgress_; the observer hears
  // ProgressFinished only when a run was open.
  if (progressOpen_) progress_.back().Finished = true;
  else ++strayProgress_;
  const bool wasOpen = progressOpen_;
  progressOpen_ = false;
  progressStep_ = &strayProgress_;
  notifyAt_ = kNever;
  if (observer_ && wasOpen) observer_->ProgressFinished();
}

void Model::SetProgressObserver(IProgressObserver* observer) {
  observer_ = observer;
  // Attaching an observer mid-run puts the next notice one past the count so far, so at 40 updates
  // it becomes 41.
  notifyAt_ = observer_ && progressOpen_ ? progress_.back().Updates + 1 : kNever;
}

void Model::NotifyProgress() {
  if (!observer_ || !progressOpen_) {
    notifyAt_ = kNever;
    return;
  }
  const ProgressRun& run = progress_.back();
  // The stride is a thousandth of the total, at least 1, or 256 when the total is unknown; a total
  // of 50000 gives 50 and a total of 500 gives 1.
  const int64_t stride = run.Total > 0 ? std::max<int64_t>(1, run.Total / 1000) : 256;
  notifyAt_ = run.Updates + stride;
  observer_->ProgressStepped(run.Updates);
}

// Queued answers are used first-in, first-out, one per dialog.
void Model::QueueCommonDialogAnswer(const std::string& answer) { dialogAnswers_.push_back(answer); }

void Model::SetStandingCommonDialogAnswer(const std::string& answer) {
  standingDialogAnswer_ = answer;
}

// The buffer carries both request and reply: the request is read up to the first NUL, or all size
// bytes if there is none. An answer is then written back NUL-terminated and the exchange is logged
// in commands_. Fails only for a null buffer or a size below 1.
bool Model::RunCommonDialog(const char* route, char* buffer, int32_t size) {
  if (!buffer || size < 1) return false;
  CommandRecord record;
  record.Route = route ? route : "";
  record.Process = "Client:RunCommonDialog";
  const void* end = std::memchr(buffer, 0, static_cast<size_t>(size));
  record.Request.assign(buffer, end ? static_cast<const char*>(end) - buffer
                                    : static_cast<ptrdiff_t>(size));
  // Order of choice: a queued answer first, then the prompt callback if it returns a value, and
  // otherwise the standing answer.
  std::string answer = standingDialogAnswer_;
  if (!dialogAnswers_.empty()) {
    answer = dialogAnswers_.front();
    dialogAnswers_.erase(dialogAnswers_.begin());
  } else if (dialogPrompt_) {
    if (std::optional<std::string> given = dialogPrompt_(record.Request)) answer = std::move(*given);
  }
  // Truncates to size - 1 bytes so the NUL fits; a size of 1 yields an empty string.
  if (answer.size() > static_cast<size_t>(size - 1)) answer.resize(static_cast<size_t>(size - 1));
  std::memcpy(buffer, answer.data(), answer.size());
  buffer[answer.size()] = '\0';
  // Logs the truncated answer, the one the caller actually received.
  record.Answer = answer;
  record.Status = kOk;
  commands_.push_back(std::move(record));
  return true;
}

}  // namespace tarvex
