// The netlist section through the loaded plug-in: nets and their rules, the
// hole-to-hole rule, net classes, class-to-class pairs, pads put on their
// nets, component references and values of placed patterns; and the board
// lookups behind it, whose index must answer exactly as a walk of the board.
#include <functional>

#include "hostapi/BoardLookup.h"
#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbObjects.h"
#include "tests/vexal/DesignTestsSupport.h"

namespace {

using namespace designtest;
using tarvex::Subscope;

// A whole file: header, library, netlist, design.
std::string File(const std::string& library, const std::string& netlist, const std::string& design,
                 const std::string& units = "mil") {
  // Builds a whole import file by joining the four sections with CRLF line ends. The units go into
  // fileUnits (mil unless given), and the cases below show that bare numbers in the netlist are
  // read in those units.
  return "VEXAL_ASCII \"t.pcb\"\r\n(asciiHeader (asciiVersion 3 0) (fileUnits " + units + "))\r\n" +
         "(library \"lib\"\r\n" + library + "\r\n)\r\n" + "(netlist \"n\"\r\n" + netlist + "\r\n)\r\n" +
         "(pcbDesign \"d\"\r\n" + design + "\r\n)\r\n";
}

// Each rule scoped to the net is compared whole against this list, so its first scope must hold
// exactly this one subscope and nothing else.
std::vector<Subscope> NetScope(const std::string& net) {
  Subscope s;
  s.Kind = 8;  // skNet
  s.Name = net;
  return {s};
}

// Defines layer 1 as a signal layer. OnTop depends on this definition before it can refer to layer
// 1 by number.
const std::string kTopLayer = "(layerDef \"Top\" (layerNum 1) (layerType Signal))\r\n";

// A placed instance of a patternDef, named by the pattern's name. The designator given here is
// what netlist nodes and compInst names are matched against.
std::string Placed(const std::string& pattern, const std::string& designator) {
  return "(pattern (patternRef \"" + pattern + "\") (refDesRef \"" + designator + "\"))";
}

// Wraps the given objects in the contents of layer 1, after the definition of that layer.
std::string OnTop(const std::string& objects) { return kTopLayer + "(layerContents (layerNumRef 1) " + objects + ")"; }

// ---- Nets and their rules ------------------------------------------------------------------

struct RuleCase {
  // Shown by SCOPED_TRACE, so a failing case can be told apart from the others.
  const char* Name;
  std::string Units;
  // Raw attr groups placed inside the net "N", built with Attr.
  std::string Attributes;  // of the net "N"
  // The rules expected on the board, in order (kind, then its values).
  struct Expected {
    // Compared against RuleKind. It also picks which of the other fields below the test checks.
    uint8_t Kind;
    // Checked only for width rules; Width puts the same value into all three.
    std::array<int32_t, 3> Widths{};
    // Checked only for length rules. A minimum of 0 stands for a case where no minimum was given.
    int32_t MaxLength = 0, MinLength = 0;
    // Checked only for via rules. The first three values are the hole and the last three the
    // diameter, as Via fills them.
    std::array<int32_t, 6> ViaStyle{};
  };
  // Compared in order against the board's rules, so the count must match as well as each entry.
  std::vector<Expected> Rules;
};

// The rule kinds the host stores in RuleKind for width, net length and routing-via rules.
constexpr uint8_t kWidthRule = 2, kLengthRule = 3, kViaRule = 11;

// Only Kind and Widths are set. The length and via fields stay zero and are never checked for a
// width rule.
RuleCase::Expected Width(int32_t w) { return {kWidthRule, {w, w, w}}; }
// Starts from the kind alone, so every field not set here stays zero.
RuleCase::Expected Length(int32_t maximum, int32_t minimum) {
  RuleCase::Expected e{kLengthRule};
  e.MaxLength = maximum;
  e.MinLength = minimum;
  return e;
}
// Fills the hole into the first three entries and the diameter into the last three.
RuleCase::Expected Via(int32_t hole, int32_t diameter) {
  RuleCase::Expected e{kViaRule};
  e.ViaStyle = {hole, hole, hole, diameter, diameter, diameter};
  return e;
}

// Builds one quoted name and value pair in the form the netlist reads.
std::string Attr(const std::string& name, const std::string& value) {
  return "(attr \"" + name + "\" \"" + value + "\")";
}

// "Square" has shapes of 40x40 and 30x50, whose means are 40 and 40, so the diameter is 40. In
// "Odd" the 0x0 shape is skipped and 31x30 gives a mean of 30.5. "Bare" has no shapes, and "Huge"
// pushes width plus height past the 32-bit range.
const std::string kViaStyles =
    "(viaStyleDef \"Square\" (holeDiam 20) (viaShape (layerNumRef 1) (viaShapeType Ellipse) (shapeWidth 40) "
    "(shapeHeight 40)) (viaShape (layerNumRef 2) (viaShapeType Ellipse) (shapeWidth 30) (shapeHeight 50)))\r\n"
    "(viaStyleDef \"Odd\" (holeDiam 12) (viaShape (layerNumRef 1) (shapeWidth 0) (shapeHeight 0)) "
    "(viaShape (layerNumRef 2) (shapeWidth 31) (shapeHeight 30)))\r\n"
    "(viaStyleDef \"Bare\" (holeDiam 10))\r\n"
    "(viaStyleDef \"Huge\" (holeDiam 10) (viaShape (layerNumRef 1) (shapeWidth 150000) (shapeHeight 150000)))\r\n";

// Each case imports the via styles and one net, then checks the rules it produced, in order.
TEST(Netlist, NetAttributesBecomeRulesScopedToTheNetInTheFileUnits) {
  // The maximum a length rule carries when only a minimum is given. A MaxNetLength equal to this
  // value with no minimum gives no rule at all.
  const int32_t noMax = Mil(100000);
  // Attribute names match in any case ("width", "WIDTH"), and so do style names ("square" finds
  // "Square"). When a name repeats, the later value wins. A value of 0, such as "x5", gives no
  // length rule.
  const std::vector<RuleCase> cases = {
      {"width in mil", "mil", Attr("Width", "10mil"), {Width(Mil(10))}},
      {"width as a bare number", "mil", Attr("width", "12"), {Width(Mil(12))}},
      {"two widths, two rules", "mil", Attr("Width", "8") + Attr("WIDTH", "9"), {Width(Mil(8)), Width(Mil(9))}},
      {"only a minimum", "mil", Attr("MinNetLength", "5"), {Length(noMax, Mil(5))}},
      {"only the default maximum", "mil", Attr("MaxNetLength", "100000"), {}},
      {"maximum and minimum", "mil", Attr("MaxNetLength", "900") + Attr("MinNetLength", "100"),
       {Length(Mil(900), Mil(100))}},
      {"the later value counts", "mil", Attr("MaxNetLength", "900") + Attr("MaxNetLength", "800"),
       {Length(Mil(800), 0)}},
      {"inch file: a bare number is inches", "in", Attr("Width", "0.01"), {Width(Mil(10))}},
      {"inch file: an explicit mm", "in", Attr("Width", "0.25mm"), {Width(Mm(0.25))}},
      {"inch file: an explicit mil", "in", Attr("Width", "7 mil"), {Width(Mil(7))}},
      {"inch file: rounded as mils before times 1000", "in", Attr("MaxNetLength", "0.00012345"),
       {Length(1000, 0)}},
      {"mm file", "mm", Attr("Width", "0.2"), {Width(Mm(0.2))}},
      {"a text beginning with a letter is 0", "mil", Attr("MinNetLength", "x5"), {}},
      {"via style: smallest mean of the shapes", "mil", Attr("ViaStyle", "square"), {Via(Mil(20), Mil(40))}},
      {"via style: a zero shape is passed over, the mean truncated", "mil", Attr("ViaStyle", "Odd"),
       {Via(Mil(12), Mil(30.5))}},
      {"via style without shapes", "mil", Attr("ViaStyle", "Bare"), {Via(Mil(10), 0)}},
      // Width and height add up beyond the 32-bit range before the mean.
      {"via style with shapes near the range's end", "mil", Attr("ViaStyle", "Huge"), {Via(Mil(10), Mil(150000))}},
      {"via style naming no style", "mil", Attr("ViaStyle", "Missing"), {}},
      {"other names are ignored", "mil", Attr("Colour", "red") + Attr("TieNet", "X"), {}},
  };
  // Every case gets a fresh board, so rules from earlier cases cannot be counted.
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto board = NewBoard();
    // The design section is empty, so every rule comes from the netlist alone.
    ASSERT_TRUE(Import(File(kViaStyles, "(net \"N\" " + c.Attributes + ")", "", c.Units)));
    const auto rules = ObjectsOf(board, tarvex::kRule);
    // The counts are checked first, so the indexing below stays in range.
    ASSERT_EQ(rules.size(), c.Rules.size());
    for (size_t i = 0; i < c.Rules.size(); ++i) {
      const tarvex::Object& rule = *rules[i];
      const RuleCase::Expected& e = c.Rules[i];
      EXPECT_EQ(rule.Records().RuleKind, e.Kind);
      // Every rule is scoped to net N in its first scope, and its second scope is empty.
      EXPECT_EQ(rule.Records().Scopes[0], NetScope("N"));
      EXPECT_TRUE(rule.Records().Scopes[1].empty());
      if (e.Kind == kWidthRule) {
        EXPECT_EQ(rule.Records().Widths, e.Widths);
      }
      if (e.Kind == kLengthRule) {
        EXPECT_EQ(rule.Records().MaxLength, e.MaxLength);
        EXPECT_EQ(rule.Records().MinLength, e.MinLength);
      }
      if (e.Kind == kViaRule) {
        EXPECT_EQ(rule.Records().ViaStyle, e.ViaStyle);
      }
    }
    // A style that does not exist leaves no rule anywhere in the host.
    int routingViaRules = 0;
    // Walks every object in the host, not just the board's, so a via rule that was created but
    // never added to the board still counts.
    for (const tarvex::THandle h : Host().AllObjects())
      routingViaRules += Host().GetObject(h)->Kind == tarvex::kRule && Host().GetObject(h)->Records().RuleKind == kViaRule;
    int expectedViaRules = 0;
    for (const auto& e : c.Rules) expectedViaRules += e.Kind == kViaRule;
    EXPECT_EQ(routingViaRules, expectedViaRules);
    // Every iterator the import opened has been released again.
    EXPECT_EQ(Host().LiveIterators(), 0);
  }
}

// The hole-to-hole rules come from globalAttrs and are placed before any net. Each net follows its
// own rules, and the classes come last.
TEST(Netlist, HoleToHoleRulesFirstThenEachNetAfterItsRulesThenTheClasses) {
  const auto board = NewBoard();
  // The two attributes differ only in case. The second one gives constraintUnits mil, and
  // "(skipped 1)" is a group inside globalAttrs that the reader passes over.
  ASSERT_TRUE(Import(File("",
                          "(globalAttrs " + Attr("HoleToHoleClearance", "0.5") +
                              "(attr \"holetoholeclearance\" \"13\" (constraintUnits mil)) (skipped 1))\r\n"
                              "(net \"A\" " + Attr("Width", "10") + ")\r\n(net \"B\")\r\n"
                              "(netClass \"Power\" (netNameRef \"A\"))\r\n",
                          "")));
  std::vector<const tarvex::Object*> order;
  // ContainerObjects returns the board's children in the order they were added.
  for (const tarvex::THandle h : Host().ContainerObjects(board)) order.push_back(Host().GetObject(h));
  // Two hole-to-hole rules, the width rule of A, A, B, the class.
  ASSERT_EQ(order.size(), 6u);
  // The subscope both hole-to-hole rules carry on each side: kind 3 with KindId 20.
  Subscope padsAndVias;
  padsAndVias.Kind = 3;  // skObjectKind
  padsAndVias.KindId = 20;
  for (int i : {0, 1}) {
    EXPECT_EQ(order[i]->Kind, tarvex::kRule);
    // RuleKind 0 is the kind given to these hole-to-hole rules.
    EXPECT_EQ(order[i]->Records().RuleKind, 0);
    EXPECT_EQ(order[i]->Records().Scopes[0], std::vector<Subscope>{padsAndVias});
    EXPECT_EQ(order[i]->Records().Scopes[1], std::vector<Subscope>{padsAndVias});
  }
  // Without constraint units the value is in millimetres, whatever the file's units.
  EXPECT_EQ(order[0]->Records().ClearanceGap, Mm(0.5));
  // constraintUnits mil overrides the millimetre default, giving 13 mil.
  EXPECT_EQ(order[1]->Records().ClearanceGap, Mil(13));
  // The width rule of A comes before net A itself.
  EXPECT_EQ(order[2]->Records().RuleKind, kWidthRule);
  EXPECT_EQ(order[3]->Kind, tarvex::kNet);
  EXPECT_EQ(order[3]->Name, "A");
  EXPECT_EQ(order[4]->Name, "B");
  EXPECT_EQ(order[5]->Kind, tarvex::kClass);
}

// Class members are kept as the names were written, not resolved to nets.
TEST(Netlist, ANetClassPassesItsMembersByNameAsListedDuplicatesIncluded) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(File("",
                          "(net \"A\") (net \"B\")\r\n"
                          "(netClass \"Sig\" (netNameRef \"A\") (netNameRef \"B\") (netNameRef \"A\") "
                          "(netNameRef \"NoSuchNet\") " + Attr("x", "y") + ")\r\n(netClass \"Empty\")\r\n",
                          "")));
  // Two classes are expected: "Sig" and "Empty".
  const auto classes = ObjectsOf(board, tarvex::kClass);
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0]->Name, "Sig");
  EXPECT_EQ(classes[0]->MemberKind, 0);  // ckNet
  // The duplicate "A" and "NoSuchNet", which has no net, are both kept in listed order. The attr
  // inside the class adds no member.
  EXPECT_EQ(classes[0]->Records().Members, (std::vector<std::string>{"A", "B", "A", "NoSuchNet"}));
  EXPECT_EQ(classes[1]->Name, "Empty");
  // A class with no netNameRef is still created, with an empty member list.
  EXPECT_TRUE(classes[1]->Records().Members.empty());
}

// The first pair lists four class names, the second unquoted. The second pair is well formed.
TEST(Netlist, AThirdClassOfAPairIsOneCountedWarningAndTheNetlistReadsOn) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(File("",
                          "(classToClass (netClassNameRef \"A\") (netClassNameRef B) (netClassNameRef \"C\") "
                          "(netClassNameRef \"D\"))\r\n"
                          "(classToClass (netClassNameRef \"A\") (netClassNameRef \"B\"))\r\n"
                          "(net \"After\")\r\n",
                          "")));
  // The pair itself reaches nothing; the net after it is read.
  const auto nets = ObjectsOf(board, tarvex::kNet);
  // The only net is the one read after both pairs, which shows that reading went on past them.
  ASSERT_EQ(nets.size(), 1u);
  EXPECT_EQ(nets[0]->Name, "After");
  const auto lines = ReportLines();
  // The third and fourth names: each one counted warning without a line.
  EXPECT_EQ(CountLines(lines, "Load Warnings : 2"), 1);
  // rfind with position 0 tests for a prefix. No report line may begin with "Skipping Token", so
  // the extra names leave only the counted warnings.
  for (const auto& l : lines) EXPECT_EQ(l.rfind("Skipping Token", 0), std::string::npos) << l;
}

// ---- Pads on their nets ------------------------------------------------------------------------

const std::string kPatterns =
    "(patternDef \"Two\" (originalName \"Two\") (multiLayer (pad (padNum \"1\") (pt 0 0)) "
    "(pad (padNum \"2\") (pt 100 0))))\r\n"
    "(patternDef \"OnlyTwo\" (originalName \"OnlyTwo\") (multiLayer (pad (padNum \"2\") (pt 0 0))))\r\n"
    "(patternDef \"Twin\" (originalName \"Twin\") (multiLayer (pad (padNum \"1\") (pt 0 0)) "
    "(pad (padNum \"1\") (pt 50 0))))\r\n";

// The names of the nets of the pads of the board's components, component by
// component, pad by pad ("" for a pad on no net).
std::vector<std::vector<std::string>> PadNets(tarvex::THandle board) {
  // One inner list per component, in board order, with pads in the component's order.
  std::vector<std::vector<std::string>> result;
  for (const tarvex::Object* component : ObjectsOf(board, tarvex::kComponent)) {
    result.emplace_back();
    for (const tarvex::Object* pad : ObjectsOf(component->Handle, tarvex::kPad))
      result.back().push_back(pad->Net ? Host().GetObject(pad->Net)->Name : "");
  }
  // A pad with a Net handle of 0 shows as "".
  return result;
}

// Node matching is case-sensitive on designators. Nodes naming a designator that was never placed
// (U9), or a pin no component has (U1 pin 7), connect nothing.
TEST(Netlist, EachNodeConnectsTheFirstPadOfTheFirstComponentOfItsDesignatorThatHasThePin) {
  const auto board = NewBoard();
  // Two components share designator U1: OnlyTwo, which has only pin 2, is placed before Two. Twin
  // has two pads both named 1.
  ASSERT_TRUE(Import(File(kPatterns,
                          "(net \"VCC\" (node \"U1\" \"1\") (node \"U2\" \"1\") (node \"U9\" \"1\") "
                          "(node \"U1\" \"7\"))\r\n"
                          "(net \"GND\" (node \"u1\" \"2\") (node \"U3\" \"1\"))\r\n"
                          "(net \"SIG\" (node \"U1\" \"2\" (extra 1)))\r\n",
                          OnTop(Placed("OnlyTwo", "U1") + Placed("Two", "U1") + Placed("Twin", "U2") +
                                Placed("Two", "U3")))));
  // U1 (first) lacks pin 1: the second U1's pin 1 is connected. "u1" is not
  // "U1". Pin 2 of the first U1 goes to SIG. Of two pads named 1, the first.
  EXPECT_EQ(PadNets(board), (std::vector<std::vector<std::string>>{
                                {"SIG"}, {"VCC", ""}, {"VCC", ""}, {"GND", ""}}));
  // Every iterator used to connect the nodes has been released.
  EXPECT_EQ(Host().LiveIterators(), 0);
  // The node's extra group is skipped with the usual warning.
  int skips = 0;
  // Counts lines that begin with the prefix. Only the node's "(extra 1)" group should be skipped.
  for (const auto& l : ReportLines()) skips += l.rfind("Skipping Token", 0) == 0;
  EXPECT_EQ(skips, 1);
}

// Both nets named N are created, but pad lookup by net name finds the first, so nodes from the
// second N also land on it.
TEST(Netlist, OfTwoNetsOfOneNameTheFirstTakesThePads) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(File(kPatterns, "(net \"N\" (node \"U1\" \"1\")) (net \"N\" (node \"U1\" \"2\"))",
                          OnTop(Placed("Two", "U1")))));
  // Both nets exist on the board, even though only the first one takes pads.
  const auto nets = ObjectsOf(board, tarvex::kNet);
  ASSERT_EQ(nets.size(), 2u);
  // The single placed Two has pads 1 and 2.
  const auto pads = ObjectsOf(ObjectsOf(board, tarvex::kComponent)[0]->Handle, tarvex::kPad);
  EXPECT_EQ(pads[0]->Net, nets[0]->Handle);
  EXPECT_EQ(pads[1]->Net, nets[0]->Handle);
}

// compInst "r1" matches designator R1 even though the case differs. The first instance, "10k",
// wins over the later "R1" with "1n", and R2, which has no instance, gets an empty value.
TEST(Netlist, APlacedPatternTakesReferenceAndValueOfTheFirstInstanceOfItsDesignatorInAnyCase) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(File(kPatterns +
                              "(compDef \"RES\" (originalName \"RES\") (attr \"Value\" \"\" (pt 1 1)))\r\n",
                          "(compInst \"r1\" (compRef \"RES\") (compValue \"10k\") (originalName \"x\") "
                          "(patternName \"Two\") " + Attr("a", "b") + ")\r\n"
                          "(compInst \"R1\" (compRef \"CAP\") (compValue \"1n\"))\r\n",
                          OnTop(Placed("Two", "R1") + Placed("Two", "R2")))));
  const auto components = ObjectsOf(board, tarvex::kComponent);
  ASSERT_EQ(components.size(), 2u);
  // CommentText is the handle of the component's value text.
  EXPECT_EQ(Host().GetObject(components[0]->CommentText)->Text, "10k");
  EXPECT_EQ(Host().GetObject(components[1]->CommentText)->Text, "");
}

// ---- The lookups against walks of the board ----------------------------------------------------

using Create_t = uint32_t(PCBAPI_CALL*)(uint8_t);
using Add_t = int32_t(PCBAPI_CALL*)(uint32_t, uint32_t);

// Reads the record of `object` through this program's binding, sets one text
// field of it and writes it back.
template <class TWrapper>
void Rewrite(tarvex::THandle object, std::string TWrapper::*field, const std::string& text) {
  // Binds the wrapper to the host object, reads its record, sets the field and writes the record
  // back through the binding.
  TWrapper wrapper(object);
  wrapper.Exchange(qdRead);
  wrapper.*field = text;
  wrapper.Exchange(qdWrite);
}

// A board arranged through the host module itself; the lookups are asked
// through this program's own binding to that module.
class Lookups : public ::testing::Test {
 protected:
  // Binds this program's API to the host module. It also drops any lookups still cached, so no
  // index from an earlier test can answer.
  void SetUp() override {
    Board = NewBoard();
    hostapi::BindHostPcbApi();
    hostapi::ForgetBoardLookups();
  }
  // Drops the lookups again, so nothing cached leaks into the next test.
  void TearDown() override { hostapi::ForgetBoardLookups(); }

  tarvex::THandle Net(const std::string& name) { return AddNet(Board, name); }
  // Created through the host's exported functions. The designator is set straight on the host's
  // text object, and the pads are added before the component joins the board.
  tarvex::THandle Component(const std::string& designator, const std::vector<std::string>& pins) {
    const tarvex::THandle component = HostFunction<Create_t>("PcbApi_CreateObject")(tarvex::kComponent);
    Host().GetObjectMutable(Host().GetObject(component)->DesignatorText)->Text = designator;
    for (const std::string& pin : pins) Pad(component, pin);
    HostFunction<Add_t>("PcbApi_AddObjectToContainer")(Board, component);
    return component;
  }
  // The pin name is written straight into the host object before the pad joins its container.
  tarvex::THandle Pad(tarvex::THandle container, const std::string& pin) {
    const tarvex::THandle pad = HostFunction<Create_t>("PcbApi_CreateObject")(tarvex::kPad);
    Host().GetObjectMutable(pad)->Name = pin;
    HostFunction<Add_t>("PcbApi_AddObjectToContainer")(container, pad);
    return pad;
  }

  // Every question of the lists answered by the index as by a walk.
  void ExpectSameAnswers() {
    // Covers a case variant, the empty name and a name no net has.
    for (const char* name : {"A", "a", "B", "C", "", "Z"})
      EXPECT_EQ(hostapi::FirstNetNamed(Board, name), hostapi::WalkFirstNetNamed(Board, name)) << name;
    // Each of 6 designators is checked against each of 4 pins: 24 pad questions, both direct and
    // by walk.
    for (const char* designator : {"U1", "u1", "U2", "U3", "", "X"})
      for (const char* pin : {"1", "2", "3", ""})
        EXPECT_EQ(hostapi::FirstComponentPad(Board, designator, pin),
                  hostapi::WalkFirstComponentPad(Board, designator, pin))
            << designator << "-" << pin;
  }

  // Filled in by SetUp for each test; 0 until then.
  tarvex::THandle Board = 0;
};

// Three nets share a name up to case, and two components share designator U1.
TEST_F(Lookups, TheIndexAnswersAsAWalkWithDuplicateNamesAndDesignators) {
  // The first "A" is kept, because the lookup must return it over the later "A".
  const tarvex::THandle a1 = Net("A");
  Net("a");
  Net("A");
  Net("B");
  Net("");
  // The first U1 lacks pin 1; the second has two pads 1; "u1" differs.
  const tarvex::THandle first = Component("U1", {"2"});
  const tarvex::THandle second = Component("U1", {"3", "1", "1"});
  Component("u1", {"1"});
  Component("U2", {});
  Component("", {"1"});
  // Added straight to the board, outside any component, so no designator question may return it.
  Pad(Board, "1");  // a free pad belongs to no designator
  ExpectSameAnswers();
  EXPECT_EQ(hostapi::FirstNetNamed(Board, "A"), a1);
  // The second U1 has pads 3, 1, 1. Index 1 is its first pad named 1, and the first U1 has no pin
  // 1 at all.
  EXPECT_EQ(hostapi::FirstComponentPad(Board, "U1", "1"), Host().GetObject(second)->Extras().Primitives[1]);
  EXPECT_EQ(hostapi::FirstComponentPad(Board, "U1", "2"), Host().GetObject(first)->Extras().Primitives[0]);
  // U2 has no pads, so the lookup returns 0.
  EXPECT_EQ(hostapi::FirstComponentPad(Board, "U2", "1"), 0u);
  // A board handle of 0 gives 0 rather than an answer.
  EXPECT_EQ(hostapi::FirstNetNamed(0, "A"), 0u);
  EXPECT_EQ(Host().LiveIterators(), 0);
}

// Enough names that the index grows several times while it is built, each
// name twice, and questions for names that are not there.
TEST_F(Lookups, ALargeBoardIsAnsweredAsAWalkWithEveryDuplicate) {
  // Hold the handles from round 0, which are the expected first answers.
  std::vector<tarvex::THandle> firstNet, firstComponent;
  // Two rounds create every name twice. Only the first round's handles are kept as expected
  // answers.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 300; ++i) {
      const tarvex::THandle net = Net("N" + std::to_string(i));
      // Pins are "1", "2" and i, so for i = 1 and i = 2 a component holds a pin name twice; for i
      // = 2 the pins are 1, 2, 2.
      const tarvex::THandle component = Component("U" + std::to_string(i), {"1", "2", std::to_string(i)});
      // Only round 0 records handles, since those objects come first on the board.
      if (round == 0) firstNet.push_back(net), firstComponent.push_back(component);
    }
  // Stepping by 7 checks i = 0, 7, …, 294.
  for (int i = 0; i < 300; i += 7) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(hostapi::FirstNetNamed(Board, "N" + n), firstNet[static_cast<size_t>(i)]);
    EXPECT_EQ(hostapi::FirstComponentPad(Board, "U" + n, n),
              hostapi::WalkFirstComponentPad(Board, "U" + n, n));
    // Primitives[1] is the first pad named "2" in every component, including i = 2.
    EXPECT_EQ(hostapi::FirstComponentPad(Board, "U" + n, "2"),
              Host().GetObject(firstComponent[static_cast<size_t>(i)])->Extras().Primitives[1]);
    // The prefixes "M" and "V" are never created, so both lookups must give 0.
    EXPECT_EQ(hostapi::FirstNetNamed(Board, "M" + n), 0u);
    EXPECT_EQ(hostapi::FirstComponentPad(Board, "V" + n, "1"), 0u);
  }
}

// Pads that join a component through the binding before it is first asked
// about, and after, are both found; pads that join nets in between change
// nothing.
TEST_F(Lookups, PadsJoiningAComponentBeforeAndAfterItsFirstQuestionAreFound) {
  // Net A is used later to give U4's pads a net.
  const tarvex::THandle net = Net("A");
  Component("U1", {"1"});
  const tarvex::THandle u4 = Component("U4", {});
  // This first question builds the index while U4 still has no pads and has never been asked
  // about.
  ASSERT_NE(hostapi::FirstComponentPad(Board, "U1", "1"), 0u);  // the index, U4 not asked about
  const auto join = [&](tarvex::THandle container, const std::string& pin) {
    // Named in the host itself: a record write would forget the whole index.
    const tarvex::THandle pad = hostapi::PcbApi_CreateObject(okPad);
    Host().GetObjectMutable(pad)->Name = pin;
    hostapi::PcbApi_AddObjectToContainer(container, pad);
    return pad;
  };
  // The pad joins U4 after the index was built; the lookup must still find it.
  const tarvex::THandle first = join(u4, "1");
  EXPECT_EQ(hostapi::FirstComponentPad(Board, "U4", "1"), first);
  const tarvex::THandle second = join(u4, "2");
  EXPECT_EQ(hostapi::FirstComponentPad(Board, "U4", "2"), second);
  // Adding the same pads to a net must not disturb U4's entries.
  hostapi::PcbApi_AddObjectToContainer(net, first);
  hostapi::PcbApi_AddObjectToContainer(net, second);
  const tarvex::THandle third = join(u4, "3");
  // A pad that joins after the net changes is found too, and the earlier one still answers.
  EXPECT_EQ(hostapi::FirstComponentPad(Board, "U4", "3"), third);
  EXPECT_EQ(hostapi::FirstComponentPad(Board, "U4", "1"), first);
}

// Each change is followed by a full comparison with the walk.
TEST_F(Lookups, ChangesThroughTheBindingAreSeenAtTheNextQuestion) {
  Net("A");
  const tarvex::THandle u1 = Component("U1", {"2"});
  Component("U2", {"1"});
  // The first full comparison builds both indexes before any change is made.
  ExpectSameAnswers();  // builds both indexes

  // The changes are cumulative. Later ones rely on earlier effects, such as net C from the first
  // and U2 keeping pin 1.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a net joins", [&] {
         // A new net, named C through the record wrapper, then added to the board.
         const auto net = hostapi::PcbApi_CreateObject(okNet);
         Rewrite<TPcbNet>(net, &TPcbNet::Name, "C");
         hostapi::PcbApi_AddObjectToContainer(Board, net);
       }},
      {"a net is renamed",
       [&] { Rewrite<TPcbNet>(hostapi::WalkFirstNetNamed(Board, "A"), &TPcbNet::Name, "B"); }},
      {"a component joins", [&] {
         // The designator is set in the host, and the pad is added before the component joins the
         // board.
         const auto component = hostapi::PcbApi_CreateObject(okComponent);
         Host().GetObjectMutable(Host().GetObject(component)->DesignatorText)->Text = "U3";
         Pad(component, "1");
         hostapi::PcbApi_AddObjectToContainer(Board, component);
       }},
      {"a pad joins a component asked about", [&] {
         // Named through the record wrapper before it joins U1, which was already asked about.
         const auto pad = hostapi::PcbApi_CreateObject(okPad);
         Rewrite<TPcbPad>(pad, &TPcbPad::Name, "1");
         hostapi::PcbApi_AddObjectToContainer(u1, pad);
       }},
      {"a pad is renamed", [&] { Rewrite<TPcbPad>(Host().GetObject(u1)->Extras().Primitives[0], &TPcbPad::Name, "3"); }},
      {"a designator is rewritten",
       [&] { Rewrite<TPcbText>(Host().GetObject(u1)->DesignatorText, &TPcbText::Text, "U2"); }},
      {"a component leaves the board", [&] { hostapi::PcbApi_DeleteObjectFromContainer(Board, u1); }},
      {"a pad joins a net, which changes no answer", [&] {
         // Adding the pad to net C must leave every name and pad answer as it was.
         hostapi::PcbApi_AddObjectToContainer(hostapi::WalkFirstNetNamed(Board, "C"),
                                              hostapi::WalkFirstComponentPad(Board, "U2", "1"));
       }},
  };
  // A trace names the change in effect when a comparison fails.
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    ExpectSameAnswers();
  }
  // Net C from the first change is still found directly, and matches the walk.
  EXPECT_EQ(hostapi::FirstNetNamed(Board, "C"), hostapi::WalkFirstNetNamed(Board, "C"));
  EXPECT_NE(hostapi::FirstNetNamed(Board, "C"), 0u);
  // U3 and its pin 1 come from the "a component joins" change.
  EXPECT_NE(hostapi::FirstComponentPad(Board, "U3", "1"), 0u);
}

}  // namespace
