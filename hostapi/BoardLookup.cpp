#include "hostapi/BoardLookup.h"

#include <algorithm>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "hostapi/ExchangeSupport.h"
#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbObjects.h"

namespace hostapi {

namespace {

// Destroys a host iterator when the walk is over, however it ends.
class TWalk {
 public:
  TWalk(THandle container, uint8_t kind)
      : Iterator(container ? PcbApi_CreateIterator(container, kind, 0, 0) : 0) {}
  ~TWalk() {
    if (Iterator) PcbApi_DestroyIterator(Iterator);
  }
  TWalk(const TWalk&) = delete;
  TWalk& operator=(const TWalk&) = delete;
  THandle First() { return Iterator ? PcbApi_GetFirstObject(Iterator) : 0; }
  THandle Next() { return Iterator ? PcbApi_GetNextObject(Iterator) : 0; }

 private:
  THandle Iterator;
};

// The name of a net, read through its wrapper; false when the host does not
// give the record.
bool NetName(THandle net, std::string& name) {
  TPcbNet wrapper(net);
  if (wrapper.Exchange(qdRead) != 0) return false;
  name = std::move(wrapper.Name);
  return true;
}

// The text of a component's designator; false when the component or its
// designator text cannot be read.
bool DesignatorOf(THandle component, std::string& designator) {
  TPcbComponent wrapper(component);
  if (wrapper.Exchange(qdRead) != 0 || wrapper.DesignatorText == 0) return false;
  TPcbText text(wrapper.DesignatorText);
  if (text.Exchange(qdRead) != 0) return false;
  designator = std::move(text.Text);
  return true;
}

bool PadName(THandle pad, std::string& name) {
  TPcbPad wrapper(pad);
  if (wrapper.Exchange(qdRead) != 0) return false;
  name = std::move(wrapper.Name);
  return true;
}

// Keys to values: the entries in the order they were made, and a table of
// slots (open addressing, linear probing) that holds each entry's place and
// 32 bits of its key's hash. A lookup reads one slot and the entry it names,
// where a table of nodes chains through allocations made one by one: a board
// of 100 000 nets and components spends its lookups on the memory rather
// than on the comparisons. Entries are never removed.
template <class Key, class Value>
class TFlatIndex {
 public:
  template <class K>
  Value* Find(const K& key) {
    if (Slots.empty()) return nullptr;
    const uint32_t hash = Hash(key);
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const uint64_t slot = Slots[i];
      if (slot == 0) return nullptr;
      auto& entry = Entries[static_cast<uint32_t>(slot) - 1];
      if (static_cast<uint32_t>(slot >> 32) == hash && entry.first == key) return &entry.second;
    }
  }
  // The value of `key`, made (value-initialised) when the key is new, and
  // whether it was made.
  template <class K>
  std::pair<Value*, bool> Emplace(const K& key) {
    if ((Entries.size() + 1) * 2 > Slots.size()) Grow();
    const uint32_t hash = Hash(key);
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const uint64_t slot = Slots[i];
      if (slot == 0) {
        Entries.emplace_back(Key(key), Value{});
        Slots[i] = (uint64_t{hash} << 32) | Entries.size();
        return {&Entries.back().second, true};
      }
      auto& entry = Entries[static_cast<uint32_t>(slot) - 1];
      if (static_cast<uint32_t>(slot >> 32) == hash && entry.first == key) return {&entry.second, false};
    }
  }

 private:
  static uint32_t Hash(std::string_view text) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(text));
  }
  static uint32_t Hash(THandle handle) {
    // Handles come in runs; mixed, so that a run does not fill a run of slots.
    uint32_t x = handle;
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    return x ^ (x >> 16);
  }
  size_t Mask() const { return Slots.size() - 1; }
  void Grow() {
    Slots.assign(Slots.empty() ? 64 : Slots.size() * 2, 0);
    for (size_t n = 0; n < Entries.size(); ++n) {
      const uint32_t hash = Hash(Entries[n].first);
      size_t i = hash & Mask();
      while (Slots[i] != 0) i = (i + 1) & Mask();
      Slots[i] = (uint64_t{hash} << 32) | (n + 1);
    }
  }

  std::vector<std::pair<Key, Value>> Entries;
  std::vector<uint64_t> Slots;  // 0: free; else hash << 32 | place + 1
};

// The first net of each name on one board, and the last answer: the lines
// of one net mostly stand together in a file.
struct TNetIndex {
  bool Valid = false;
  THandle Board = 0;
  TFlatIndex<std::string, THandle> First;
  std::string LastName;
  THandle LastNet = 0;
};

// A pad of a component and its name.
struct TNamedPad {
  std::string Name;
  THandle Pad = 0;
};

// A component's pads sorted by name, those of one name in the host's order
// (a list, not a table per component: a large board has hundreds of
// thousands of components of a few pads each), once they have been read.
struct TComponentPads {
  bool Read = false;
  std::vector<TNamedPad> Pads;
};

// The components of each designator on one board in the host's order, and
// the pads of each component as it is first asked about.
struct TPadIndex {
  bool Valid = false;
  THandle Board = 0;
  TFlatIndex<std::string, std::vector<THandle>> Components;
  TFlatIndex<THandle, TComponentPads> PadsOf;
  // The last container found not to be among PadsOf: a net takes its pads
  // one after another.
  THandle NotAskedAbout = 0;
};

TNetIndex Nets;
TPadIndex Pads;

void BuildNetIndex(THandle board) {
  Nets = TNetIndex{};
  TWalk walk(board, okNet);
  std::string name;
  for (THandle net = walk.First(); net != 0; net = walk.Next())
    if (NetName(net, name)) {
      const auto [first, added] = Nets.First.Emplace(name);
      if (added) *first = net;  // keeps the first
    }
  Nets.Board = board;
  Nets.Valid = true;
}

void BuildPadIndex(THandle board) {
  Pads = TPadIndex{};
  TWalk walk(board, okComponent);
  std::string designator;
  for (THandle component = walk.First(); component != 0; component = walk.Next())
    if (DesignatorOf(component, designator)) Pads.Components.Emplace(designator).first->push_back(component);
  Pads.Board = board;
  Pads.Valid = true;
}

bool NameBefore(const TNamedPad& a, const TNamedPad& b) { return a.Name < b.Name; }

const std::vector<TNamedPad>& PadsOfComponent(THandle component) {
  if (component == Pads.NotAskedAbout) Pads.NotAskedAbout = 0;
  TComponentPads& entry = *Pads.PadsOf.Emplace(component).first;
  std::vector<TNamedPad>& pads = entry.Pads;
  if (entry.Read) return pads;
  entry.Read = true;
  pads.clear();
  TWalk walk(component, okPad);
  TPcbPad wrapper(0);  // one for the walk
  for (THandle pad = walk.First(); pad != 0; pad = walk.Next())
    if (exchange::ReadPadInto(wrapper, pad) == 0) pads.push_back({wrapper.Name, pad});
  std::stable_sort(pads.begin(), pads.end(), NameBefore);
  pads.shrink_to_fit();
  return pads;
}

// The first pad named `pin` of a component, in the host's order; 0 when none.
THandle FirstPadNamed(const std::vector<TNamedPad>& pads, std::string_view pin) {
  const auto found = std::lower_bound(pads.begin(), pads.end(), pin,
                                      [](const TNamedPad& p, std::string_view name) { return p.Name < name; });
  return found != pads.end() && found->Name == pin ? found->Pad : 0;
}

}  // namespace

THandle WalkFirstNetNamed(THandle board, std::string_view name) {
  TWalk walk(board, okNet);
  std::string found;
  for (THandle net = walk.First(); net != 0; net = walk.Next())
    if (NetName(net, found) && found == name) return net;
  return 0;
}

THandle WalkFirstComponentPad(THandle board, std::string_view designator, std::string_view pin) {
  TWalk components(board, okComponent);
  std::string text;
  for (THandle component = components.First(); component != 0; component = components.Next()) {
    if (!DesignatorOf(component, text) || text != designator) continue;
    TWalk pads(component, okPad);
    for (THandle pad = pads.First(); pad != 0; pad = pads.Next())
      if (PadName(pad, text) && text == pin) return pad;
  }
  return 0;
}

THandle FirstNetNamed(THandle board, std::string_view name) {
  if (board == 0) return 0;
  if (!Nets.Valid || Nets.Board != board) BuildNetIndex(board);
  if (Nets.LastNet != 0 && name == Nets.LastName) return Nets.LastNet;
  const THandle* found = Nets.First.Find(name);
  if (!found) return 0;
  Nets.LastName.assign(name);
  Nets.LastNet = *found;
  return *found;
}

THandle FirstComponentPad(THandle board, std::string_view designator, std::string_view pin) {
  if (board == 0) return 0;
  if (!Pads.Valid || Pads.Board != board) BuildPadIndex(board);
  const std::vector<THandle>* components = Pads.Components.Find(designator);
  if (!components) return 0;
  for (const THandle component : *components)
    if (const THandle pad = FirstPadNamed(PadsOfComponent(component), pin)) return pad;
  return 0;
}

void ForgetBoardLookups() {
  Nets = TNetIndex{};
  Pads = TPadIndex{};
}

void NoteContainerChange(THandle container, THandle object) {
  const bool netBoard = Nets.Valid && container == Nets.Board;
  const bool padBoard = Pads.Valid && container == Pads.Board;
  if (netBoard || padBoard) {
    // Only nets joining or leaving the board change the net answers, and
    // only components the pad answers; tracks and the rest change neither.
    const uint8_t kind = PcbApi_GetObjectIdFromObjectHandle(object);
    if (netBoard && kind == okNet) Nets = TNetIndex{};
    if (padBoard && kind == okComponent) Pads = TPadIndex{};
    return;
  }
  // A primitive joining or leaving a component already asked about; a pad
  // joining a net changes nothing here.
  if (Pads.Valid && container != Pads.NotAskedAbout) {
    if (TComponentPads* pads = Pads.PadsOf.Find(container))
      pads->Read = false;
    else
      Pads.NotAskedAbout = container;
  }
}

void NoteRecordWrite(bool isNet) {
  if (isNet && Nets.Valid)
    Nets = TNetIndex{};
  else if (!isNet && Pads.Valid)
    Pads = TPadIndex{};
}

}  // namespace hostapi
