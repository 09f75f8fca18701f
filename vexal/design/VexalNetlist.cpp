/*
 * Reads the netlist section (component instances, nets with their nodes and attributes, net
 * classes and class pairs) and turns nets, net classes and some attributes into host objects and
 * rules. Translate makes a hole-to-hole rule for each matching global attribute, then each net
 * with its width, via-style and length rules, then each net class. AssignPadsToNets runs later,
 * from the design's Translate, and puts each node's pad into its net. Lookups by designator and by
 * tie-net value build their indexes lazily on the first call and keep them in mutable fields.
 * Parse resets both indexes, and Translate resets the tie-net one.
 */
#include "vexal/design/VexalNetlist.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbObjects.h"
#include "hostapi/PcbUtil.h"
#include "vexal/reader/KeywordTable.h"
#include "vexal/reader/VexalLibrary.h"
#include "vexal/report/ReportManager.h"

namespace {

// The object kinds of the hole-to-hole rule's scopes: pads (4) and vias (16).
constexpr uint8_t kPadsAndVias = 4 | 16;

// The maximum length a net has unless the file sets one: 100000 mil.
const int32_t kNoMaximumLength = hostapi::MilsToUnits(100000);

// Only the ASCII letters a to z change, so "Gnd" and "GND" give the same key; other bytes are kept
// as they are.
std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// Reads the "attr" groups of a "globalAttrs" group into a list; every other
// group inside it is skipped.
class TVexalAttrGroup : public TVexalObject {
 public:
  // The group is a temporary; the attributes it reads are owned by the list it was given.
  TVexalAttrGroup(const TVexalObject* creator, TVexalAttrList& list) : TVexalObject(creator), List(list) {}
  void Parse() override {
    ParseLoop([this](int32_t token) {
      if (token != kwAttr) return false;
      List.push_back(std::make_unique<TVexalAttr>(this));
      ParseChild(*List.back());
      return true;
    });
  }
  void Translate() override {}

 private:
  TVexalAttrList& List;
};

// Makes a rule of `kind` whose scopes hold the subscopes given, writes it and
// answers its handle; 0 when the host makes none. The rule is not yet on the
// board.
THandle MakeRule(uint8_t kind, const std::vector<TPcbSubscope>& first, const std::vector<TPcbSubscope>& second) {
  const THandle handle = hostapi::PcbApi_CreateRuleObject(kind);
  if (handle == 0) return 0;
  TPcbRuleExt rule(handle);
  // The rule is read first so that fields not set here keep the host's values; both scopes are
  // cleared so that only the given subscopes remain.
  rule.Exchange(qdRead);
  rule.Scope1.Clear();
  rule.Scope2.Clear();
  for (const TPcbSubscope& subscope : first) rule.Scope1.Add(subscope);
  for (const TPcbSubscope& subscope : second) rule.Scope2.Add(subscope);
  rule.Exchange(qdWrite);
  return handle;
}

// The via diameter of a style: the smallest non-zero mean of width and height
// over its shapes (truncated toward zero), 0 when there is none.
int32_t ViaDiameterOf(const TVexalViaStyleDef& style) {
  int64_t smallest = 0;
  for (const auto& shape : style.Shapes) {
    // The sum is taken in 64 bits so that two large widths cannot overflow; shapes of 40x40 and
    // 30x31 give means 40 and 30, so 30.
    const int64_t mean = (int64_t{shape->ShapeWidth} + shape->ShapeHeight) / 2;
    if (mean != 0 && (smallest == 0 || mean < smallest)) smallest = mean;
  }
  // Mean values beyond the 32-bit range are held to its limits.
  return ClampToInt32(smallest);
}

}  // namespace

// ---- Component instances -------------------------------------------------------------------

void TVexalCompInst::Parse() {
  // The instance name comes first, before any keyword group.
  Name = ReadString();
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwCompRef: CompRef = ReadString(); return true;
      case kwOriginalName: OriginalName = ReadString(); return true;
      case kwCompValue: CompValue = ReadString(); return true;
      case kwPatternName: PatternName = ReadString(); return true;
      case kwAttr:
        Attributes.push_back(std::make_unique<TVexalAttr>(this));
        ParseChild(*Attributes.back());
        return true;
      default: return false;
    }
  });
}

// ---- Nodes ------------------------------------------------------------------------------------

void TVexalNode::Parse() {
  // The designator and pin come in that order; the node takes no keyword groups.
  Designator = ReadString();
  Pin = ReadString();
  ParseLoop([](int32_t) { return false; });
}

// ---- Nets --------------------------------------------------------------------------------------

void TVexalNet::Parse() {
  Name = ReadString();
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwNode:
        Nodes.push_back(std::make_unique<TVexalNode>(this));
        ParseChild(*Nodes.back());
        return true;
      case kwIsPlane: IsPlane = ReadBoolean(); return true;
      case kwIsVisible: Visible = ReadBoolean(); return true;
      case kwNetPlaneColor: PlaneColor = ReadString(); return true;
      case kwAttr:
        Attributes.push_back(std::make_unique<TVexalAttr>(this));
        ParseChild(*Attributes.back());
        return true;
      default: return false;
    }
  });
}

// The first scope selects the net by its name; the second scope stays empty.
THandle TVexalNet::MakeNetRule(uint8_t kind) {
  TPcbSubscope net;
  net.Kind = skNet;
  net.Name = Name;
  return MakeRule(kind, {net}, {});
}

void TVexalNet::AddWidthRule(const TVexalAttr& attribute) {
  const THandle rule = MakeNetRule(rkWidth);
  if (rule == 0) return;
  // Read in the file unit, not in the attribute's constraint units; maximum, minimum and preferred
  // all take that one value.
  int32_t maximum = CoordTextToUnits(attribute.Value, FileUnits);
  int32_t minimum = maximum;
  int32_t preferred = maximum;
  hostapi::PcbApi_QueryRuleMaxMinWidthConstraintExt(qdWrite, rule, &maximum, &minimum, &preferred);
  if (Board != 0) hostapi::PcbApi_AddObjectToContainer(Board, rule);
}

void TVexalNet::AddViaStyleRule(const TVexalAttr& attribute) {
  const TVexalViaStyleDef* style = Library ? Library->FindViaStyle(attribute.Value) : nullptr;
  // A rule without its values would never reach the board: without the
  // style none is made, so that no stray rule is left in the host.
  if (!style) return;
  const THandle rule = MakeNetRule(rkRoutingVia);
  if (rule == 0) return;
  const int32_t diameter = ViaDiameterOf(*style);
  // The first three of the six values carry the style's hole diameter, and the last three the via
  // diameter.
  std::array<int32_t, 6> values{style->HoleDiameter, style->HoleDiameter, style->HoleDiameter,
                                diameter,           diameter,           diameter};
  hostapi::PcbApi_QueryRuleRoutingViaStyleRuleExt(qdWrite, rule, &values[0], &values[1], &values[2], &values[3],
                                                  &values[4], &values[5]);
  if (Board != 0) hostapi::PcbApi_AddObjectToContainer(Board, rule);
}

void TVexalNet::AddLengthRule(int32_t maximum, int32_t minimum) {
  const THandle rule = MakeNetRule(rkLength);
  if (rule == 0) return;
  hostapi::PcbApi_QueryRuleMaxMinLengthConstraint(qdWrite, rule, &maximum, &minimum);
  if (Board != 0) hostapi::PcbApi_AddObjectToContainer(Board, rule);
}

void TVexalNet::Translate() {
  HostObject = hostapi::PcbApi_CreateObject(okNet);
  // When the host makes no net, the rules below are still made by net name.
  if (HostObject != 0) {
    TPcbNet net(HostObject);
    net.Exchange(qdRead);
    net.Name = Name;
    net.Exchange(qdWrite);
  }

  int32_t minimum = 0;
  int32_t maximum = kNoMaximumLength;
  for (const auto& attribute : Attributes) {
    // Names are compared without regard to case; every "Width" or "ViaStyle" attribute makes its
    // own rule, while a later length attribute overrides an earlier one.
    if (SameTextIgnoringCase(attribute->Name, "Width"))
      AddWidthRule(*attribute);
    else if (SameTextIgnoringCase(attribute->Name, "MaxNetLength"))
      maximum = CoordTextToUnits(attribute->Value, FileUnits);
    else if (SameTextIgnoringCase(attribute->Name, "MinNetLength"))
      minimum = CoordTextToUnits(attribute->Value, FileUnits);
    else if (SameTextIgnoringCase(attribute->Name, "ViaStyle"))
      AddViaStyleRule(*attribute);
  }
  // A rule is made only when one of the bounds differs from its default: "MinNetLength" 500 mil
  // alone gives a rule with maximum 100000 mil and minimum 500 mil.
  if (minimum != 0 || maximum != kNoMaximumLength) AddLengthRule(maximum, minimum);

  TVexalObject::Translate();
}

// ---- Net classes ------------------------------------------------------------------------------

void TVexalNetClass::Parse() {
  Name = ReadString();
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwNetNameRef: Members.push_back(ReadString()); return true;
      case kwAttr:
        Attributes.push_back(std::make_unique<TVexalAttr>(this));
        ParseChild(*Attributes.back());
        return true;
      default: return false;
    }
  });
}

void TVexalNetClass::Translate() {
  HostObject = hostapi::PcbApi_CreateClassObjectEx(ckNet);
  // Without a host class nothing is written, and the base Translate is not called either.
  if (HostObject == 0) return;
  TPCBObjectClass netClass(HostObject);
  netClass.Exchange(qdRead);
  netClass.Name = Name;
  // Members are the net names as read; they are not checked against the nets.
  netClass.Members = Members;
  netClass.MemberKind = ckNet;
  netClass.Exchange(qdWrite);
  TVexalObject::Translate();
}

// ---- Class-to-class pairs ----------------------------------------------------------------------

void TVexalClassToClass::Parse() {
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwNetClassNameRef:
        // The first two names fill the pair; any further name is skipped.
        if (NamesRead == 2) {
          // A pair has two classes: a further name is an unrecognised group,
          // reported without a text.
          if (Report) Report->AddLoadWarning(lwUnhandledToken, "");
          SkipToCloseBracket();
          // The skipped group's closing bracket has been consumed here, and Depth is lowered by
          // one to match.
          --Depth;
          return true;
        }
        (NamesRead == 0 ? FirstClass : SecondClass) = Parser->ReadNetClassName();
        ++NamesRead;
        return true;
      case kwAttr:
        Attributes.push_back(std::make_unique<TVexalAttr>(this));
        ParseChild(*Attributes.back());
        return true;
      default: return false;
    }
  });
}

// ---- The netlist -------------------------------------------------------------------------------

std::unique_ptr<TVexalObject> MakeVexalNetlist(const TVexalObject* creator) {
  return std::make_unique<TVexalNetlist>(creator);
}

void TVexalNetlist::Parse() {
  // Clearing the lookup state means that a second parse never serves pointers or names from an
  // earlier one.
  InstancesByName.clear();
  Indexed = false;
  LastFound = nullptr;
  TieNets.clear();
  TieNetsIndexed = false;
  Name = ReadString();
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwGlobalAttrs: {
        TVexalAttrGroup group(this, GlobalAttributes);
        ParseChild(group);
        return true;
      }
      case kwCompInst: {
        auto instance = std::make_unique<TVexalCompInst>(this);
        ParseChild(*instance);
        std::string name = instance->Name;
        // CompInsts keeps file order, with duplicate names included; the name is stored beside the
        // instance.
        CompInsts.emplace_back(std::move(name), std::move(instance));
        return true;
      }
      case kwNet:
        Nets.push_back(std::make_unique<TVexalNet>(this));
        ParseChild(*Nets.back());
        return true;
      case kwNetClass:
        NetClasses.push_back(std::make_unique<TVexalNetClass>(this));
        ParseChild(*NetClasses.back());
        return true;
      case kwClassToClass:
        ClassToClasses.push_back(std::make_unique<TVexalClassToClass>(this));
        ParseChild(*ClassToClasses.back());
        return true;
      default: return false;
    }
  });
}

void TVexalNetlist::AddHoleToHoleRule(const TVexalAttr& attribute) {
  TPcbSubscope padsAndVias;
  padsAndVias.Kind = skObjectKind;
  padsAndVias.KindId = kPadsAndVias;
  // Both scopes select pads and vias together (kinds 4 and 16 combined).
  const THandle rule = MakeRule(rkClearance, {padsAndVias}, {padsAndVias});
  if (rule == 0) return;
  // Read in the attribute's constraint units.
  int32_t gap = attribute.ValueAsLength();
  hostapi::PcbApi_QueryRuleClearanceConstraint(qdWrite, rule, &gap);
  if (Board != 0) hostapi::PcbApi_AddObjectToContainer(Board, rule);
}

void TVexalNetlist::Translate() {
  // The tie-net index is rebuilt on the next lookup.
  TieNets.clear();
  TieNetsIndexed = false;
  for (const auto& attribute : GlobalAttributes)
    if (SameTextIgnoringCase(attribute->Name, "HoleToHoleClearance")) AddHoleToHoleRule(*attribute);
  for (const auto& net : Nets) {
    net->Container = Container;
    net->Translate();
  }
  for (const auto& netClass : NetClasses) {
    netClass->Container = Container;
    netClass->Translate();
  }
}

void TVexalNetlist::AssignPadsToNets() {
  for (const auto& net : Nets) {
    const THandle netHandle = FindNetHandle(net->Name);
    // A net the host cannot find gets none of its nodes; a node whose pad is not found is skipped.
    if (netHandle == 0) continue;
    for (const auto& node : net->Nodes) {
      const THandle pad = FindPadHandle(node->Designator, node->Pin);
      if (pad != 0) hostapi::PcbApi_AddObjectToContainer(netHandle, pad);
    }
  }
}

const TVexalCompInst* TVexalNetlist::FindCompInst(std::string_view designator) const {
  // The index is built on the first call; a stable sort keeps file order among names equal but for
  // case, so lower_bound finds the first of them.
  if (!Indexed) {
    InstancesByName.reserve(CompInsts.size());
    for (const auto& entry : CompInsts) InstancesByName.push_back(entry.second.get());
    std::stable_sort(InstancesByName.begin(), InstancesByName.end(),
                     [](const TVexalCompInst* a, const TVexalCompInst* b) {
                       return BeforeIgnoringCase(a->Name, b->Name);
                     });
    Indexed = true;
  }
  // Names equal but for case find the same first instance.
  if (LastFound && SameTextIgnoringCase(LastFound->Name, designator)) return LastFound;
  const auto found = std::lower_bound(
      InstancesByName.begin(), InstancesByName.end(), designator,
      [](const TVexalCompInst* a, std::string_view name) { return BeforeIgnoringCase(a->Name, name); });
  // No match answers nullptr and leaves LastFound as it was.
  if (found == InstancesByName.end() || !SameTextIgnoringCase((*found)->Name, designator)) return nullptr;
  LastFound = *found;
  return LastFound;
}

std::string TVexalNetlist::CompRefOf(std::string_view designator) const {
  const TVexalCompInst* instance = FindCompInst(designator);
  // An unknown designator and an empty CompRef both give an empty string.
  return instance ? instance->CompRef : std::string();
}

std::string TVexalNetlist::CompValueOf(std::string_view designator) const {
  const TVexalCompInst* instance = FindCompInst(designator);
  return instance ? instance->CompValue : std::string();
}

std::vector<std::string> TVexalNetlist::TieNetNamesOf(std::string_view value) const {
  if (!TieNetsIndexed) {
    for (const auto& net : Nets) {
      for (const auto& attribute : net->Attributes) {
        if (!SameTextIgnoringCase(attribute->Name, "TieNet")) continue;
        // Values are keyed in upper case: nets A with "t1" and B with "T1" both land under "T1",
        // giving [A, B].
        TTieNets& tied = TieNets[UpperAscii(attribute->Value)];
        // Nets are visited one at a time, so this skips a second attribute with the same value on
        // the same net; each net is listed once per value.
        if (tied.Last == net.get()) continue;
        tied.Names.push_back(net->Name);
        tied.Last = net.get();
      }
    }
    TieNetsIndexed = true;
  }
  const auto found = TieNets.find(UpperAscii(value));
  // A copy of the names is returned; an unknown value gives an empty list.
  return found == TieNets.end() ? std::vector<std::string>() : found->second.Names;
}
