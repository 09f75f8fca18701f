// The design section through the loaded plug-in: clearance rules of the
// board and of layers, plane nets, the layer table's range, and what of the
// design never reaches the board.
#include "tests/vexal/DesignTestsSupport.h"

namespace {

using namespace designtest;
using tarvex::Subscope;

// A rule scope as the host holds it.
std::vector<Subscope> BoardScope() { return {Subscope{}}; }
// The two subscopes, layer first and object kind second, are compared element by element by
// EXPECT_EQ. Their order must therefore match what the importer builds. The kind ids are passed
// through exactly as given.
std::vector<Subscope> LayerKindScope(uint8_t layer, uint8_t kind) {
  Subscope onLayer;
  onLayer.Kind = 2;  // skLayer
  onLayer.LayerId = layer;
  Subscope ofKind;
  ofKind.Kind = 3;  // skObjectKind
  ofKind.KindId = kind;
  return {onLayer, ofKind};
}

// Adds a clearance rule with the given scopes and gap to the board.
tarvex::THandle AddRule(tarvex::THandle board, std::vector<Subscope> scope1, std::vector<Subscope> scope2,
                        int32_t gap) {
  using Create_t = uint32_t(PCBAPI_CALL*)(uint8_t);
  using Add_t = int32_t(PCBAPI_CALL*)(uint32_t, uint32_t);
  // The rule is made through the host module's export. Its scopes and gap are written through the
  // host's mutable object before it is added to the board, so the board receives it already
  // complete.
  const tarvex::THandle rule = HostFunction<Create_t>("PcbApi_CreateRuleObject")(0);
  tarvex::Object* o = Host().GetObjectMutable(rule);
  o->Records().Scopes[0] = std::move(scope1);
  o->Records().Scopes[1] = std::move(scope2);
  o->Records().ClearanceGap = gap;
  // The add call's result is not checked; the returned handle lets a test look the rule up again
  // after the import.
  HostFunction<Add_t>("PcbApi_AddObjectToContainer")(board, rule);
  return rule;
}

// Every layer is declared Signal, and `rest` lands inside the layerDef's parentheses. For example,
// LayerDef("Top", 1, "(x)") gives (layerDef "Top" (layerNum 1) (layerType Signal) (x)) followed by
// CRLF.
std::string LayerDef(const std::string& name, int number, const std::string& rest = "") {
  return "(layerDef \"" + name + "\" (layerNum " + std::to_string(number) + ") (layerType Signal) " + rest + ")\r\n";
}

// The constraintUnits clause appears only for non-empty units. ClearanceAttr("A", "8", "mil")
// gives (attr "A" "8" (constraintUnits mil)), while ClearanceAttr("A", "8") gives (attr "A" "8").
std::string ClearanceAttr(const std::string& name, const std::string& value, const std::string& units = "") {
  return "(attr \"" + name + "\" \"" + value + "\"" + (units.empty() ? "" : " (constraintUnits " + units + ")") + ")";
}

class Design : public ::testing::Test {};

// Top's 8 mil is the smallest value over all layers, so it becomes the new board rule and gets no
// layer rule of its own. Bottom's attribute names and units are matched regardless of case, and
// its 10 and 12 mil become layer rules. OtherClearance makes no rule.
TEST_F(Design, TheSmallestClearanceGoesToANewBoardRuleAndLargerOnesBecomeLayerRules) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(VexalFile("", LayerDef("Top", 1, ClearanceAttr("PadToPadClearance", "8", "mil")) +
                                       LayerDef("Bottom", 2, ClearanceAttr("padtopadclearance", "10", "MIL") +
                                                                 ClearanceAttr("ViaToLineClearance", "12", "mil") +
                                                                 ClearanceAttr("OtherClearance", "1")))));
  const auto rules = ObjectsOf(board, tarvex::kRule);
  ASSERT_EQ(rules.size(), 3u);
  // The board had no default rule: it gets one, scoped to the board.
  EXPECT_EQ(rules[0]->Records().Scopes[0], BoardScope());
  EXPECT_EQ(rules[0]->Records().Scopes[1], BoardScope());
  // Mil(8) is 8 × 10000 = 80000 host units.
  EXPECT_EQ(rules[0]->Records().ClearanceGap, Mil(8));
  EXPECT_EQ(rules[1]->Records().ClearanceGap, Mil(10));
  // Both scopes of the pad-to-pad rule are the same layer and object kind, on Bottom, file layer
  // 2.
  EXPECT_EQ(rules[1]->Records().Scopes[0], LayerKindScope(tarvex::kBottomLayer, 4));
  EXPECT_EQ(rules[1]->Records().Scopes[1], LayerKindScope(tarvex::kBottomLayer, 4));
  // The via-to-line rule pairs two different object kinds on Bottom; its gap is not checked here.
  EXPECT_EQ(rules[2]->Records().Scopes[0], LayerKindScope(tarvex::kBottomLayer, 16));
  EXPECT_EQ(rules[2]->Records().Scopes[1], LayerKindScope(tarvex::kBottomLayer, 2));
  // Every iterator the import opened on the board must have been released by the time it returns.
  EXPECT_EQ(Host().LiveIterators(), 0);
}

// The board minimum reads 8 in the file's units, mil, giving Mil(8) = 80000. Lacking
// constraintUnits, the layer rule reads 8 mm, giving Mm(8) = 8 × 10000 / 0.0254 ≈ 3149606. Both
// rules are expected.
TEST_F(Design, WithoutConstraintUnitsALayerValueIsReadInMillimetres) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(VexalFile("", LayerDef("Top", 1, ClearanceAttr("PadToPadClearance", "8")))));
  const auto rules = ObjectsOf(board, tarvex::kRule);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0]->Records().ClearanceGap, Mil(8));
  EXPECT_EQ(rules[1]->Records().ClearanceGap, Mm(8));
}

TEST_F(Design, TheMinimumIsReadInFileUnitsAndTheLayerRuleInConstraintUnits) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(VexalFile("", LayerDef("Top", 1, ClearanceAttr("LineToLineClearance", "0.2", "mil")), "mm")));
  const auto rules = ObjectsOf(board, tarvex::kRule);
  ASSERT_EQ(rules.size(), 2u);
  // The file is in mm, so the minimum reads 0.2 mm, Mm(0.2) ≈ 78740. The layer rule honours its
  // mil constraint units and gets Mil(0.2) = 2000.
  EXPECT_EQ(rules[0]->Records().ClearanceGap, Mm(0.2));
  EXPECT_EQ(rules[1]->Records().ClearanceGap, Mil(0.2));
  // A line-to-line rule names the same object kind on both sides, here on Top.
  EXPECT_EQ(rules[1]->Records().Scopes[0], LayerKindScope(tarvex::kTopLayer, 2));
  EXPECT_EQ(rules[1]->Records().Scopes[1], LayerKindScope(tarvex::kTopLayer, 2));
}

TEST_F(Design, InchesAndUnitsInTheValueText) {
  struct Case {
    std::string Units, Value, FileUnits;
    int32_t Minimum;
    int32_t LayerGap;  // -1: no layer rule
  };
  // Units written into the value text override both other units: 6mil in an mm file gives Mil(6),
  // and 0.1mm under mil units gives Mm(0.1) ≈ 3937. A value of 0.01 inch gives a layer rule of
  // Mil(10) = 100000, against a minimum of Mil(0.01) = 100. Where both readings agree, as 0.006
  // inch in an inch file giving 60000, no layer rule is expected.
  const std::vector<Case> cases{
      {"inch", "0.01", "mil", Mil(0.01), Mil(10)},  // the minimum reads file units
      {"inch", "0.006", "in", Mil(6), -1},
      {"", "6mil", "mm", Mil(6), -1},
      {"mil", "0.1mm", "mil", Mm(0.1), -1},
      {"mm", "abc", "mil", 0, -1},  // a text beginning with a letter is 0
  };
  for (const Case& c : cases) {
    // Each failure is labelled with the case's value, constraint units and file units.
    SCOPED_TRACE(c.Value + " " + c.Units + " " + c.FileUnits);
    // Each case starts from a fresh host and board, so rules left by earlier cases are never
    // counted.
    const auto board = NewBoard();
    ASSERT_TRUE(Import(VexalFile("", LayerDef("Top", 1, ClearanceAttr("ViaToViaClearance", c.Value, c.Units)),
                                 c.FileUnits)));
    const auto rules = ObjectsOf(board, tarvex::kRule);
    // A single rule means only the board minimum was made.
    ASSERT_EQ(rules.size(), c.LayerGap < 0 ? 1u : 2u);
    EXPECT_EQ(rules[0]->Records().ClearanceGap, c.Minimum);
    if (c.LayerGap >= 0) {
      EXPECT_EQ(rules[1]->Records().ClearanceGap, c.LayerGap);
    }
  }
}

// The host's existing rules are searched in order. A rule whose first scope names a layer does not
// take the minimum, nor does one whose second scope holds two subscopes. boardOnly, with an empty
// second scope, takes 8 mil, Mil(8) = 80000. The later board-scoped rule keeps its gap of 4, and
// no rule is added, so the count stays 4.
TEST_F(Design, TheFirstQualifyingBoardRuleTakesTheMinimumAndNoRuleIsAdded) {
  const auto board = NewBoard();
  const auto layerRule = AddRule(board, LayerKindScope(1, 4), BoardScope(), 1);
  const auto twoScopes = AddRule(board, BoardScope(), {Subscope{}, Subscope{}}, 2);
  const auto boardOnly = AddRule(board, BoardScope(), {}, 3);
  const auto later = AddRule(board, BoardScope(), BoardScope(), 4);
  ASSERT_TRUE(Import(VexalFile("", LayerDef("Top", 1, ClearanceAttr("PadToPadClearance", "8", "mil")))));
  EXPECT_EQ(ObjectsOf(board, tarvex::kRule).size(), 4u);
  EXPECT_EQ(Host().GetObject(layerRule)->Records().ClearanceGap, 1);
  EXPECT_EQ(Host().GetObject(twoScopes)->Records().ClearanceGap, 2);
  EXPECT_EQ(Host().GetObject(boardOnly)->Records().ClearanceGap, Mil(8));
  EXPECT_EQ(Host().GetObject(later)->Records().ClearanceGap, 4);
  EXPECT_EQ(Host().LiveIterators(), 0);
}

TEST_F(Design, WithoutAClearanceInTheFileNoBoardRuleIsMadeOrChanged) {
  // A file whose layers give no clearance leaves the host's rule as it is
  // (it does not become 100000 mil), and an empty board gets no rule.
  auto board = NewBoard();
  // A host rule of 7 mil, 70000 host units, with an empty second scope.
  const auto boardOnly = AddRule(board, BoardScope(), {}, Mil(7));
  // Top has no attributes, and Bottom's only attribute is not a clearance.
  ASSERT_TRUE(Import(VexalFile("", LayerDef("Top", 1) + LayerDef("Bottom", 2, "(attr \"Other\" \"3\")"))));
  EXPECT_EQ(ObjectsOf(board, tarvex::kRule).size(), 1u);
  EXPECT_EQ(Host().GetObject(boardOnly)->Records().ClearanceGap, Mil(7));
  // NewBoard resets the host, so the earlier board and its rule are gone before the second import.
  board = NewBoard();
  ASSERT_TRUE(Import(VexalFile("", LayerDef("Top", 1))));
  EXPECT_TRUE(ObjectsOf(board, tarvex::kRule).empty());
}

// The layer type word is matched regardless of case. Ground takes its planeNetNameRef GND rather
// than its netNameRef A. Power, a plane without a net, gets an empty name. Plane1 is a Signal
// layer despite its name and keeps the host's net name.
TEST_F(Design, PlaneLayersGetTheirLastNetNameAndOthersKeepTheHostsNet) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(VexalFile(
      "", "(layerDef \"Ground\" (layerNum 3) (layerType PLANE) (netNameRef \"A\") (planeNetNameRef \"GND\"))\r\n"
          "(layerDef \"Power\" (layerNum 4) (layerType Plane))\r\n"
          "(layerDef \"Plane1\" (layerNum 5) (layerType Signal) (netNameRef \"X\"))\r\n")));
  const tarvex::Document* doc = Host().GetDocument(board);
  ASSERT_NE(doc, nullptr);
  // File layers 3, 4 and 5 are expected on kInternalPlane1 and the two host layers after it.
  EXPECT_EQ(doc->Layers[tarvex::kInternalPlane1].NetName, "GND");
  EXPECT_EQ(doc->Layers[tarvex::kInternalPlane1 + 1].NetName, "");
  EXPECT_EQ(doc->Layers[tarvex::kInternalPlane1 + 2].NetName, "(No Net)");
}

// Layer 100 maps to the host's top layer, while 101 and -1 fall outside the table. Only the track
// on layer 100 is imported, with X2 = Mil(10) = 100000.
TEST_F(Design, LayerNumber100IsTheLastOneThatCanBeMapped) {
  const auto board = NewBoard();
  const std::string rule = ClearanceAttr("PadToPadClearance", "5", "mil") + ClearanceAttr("ViaToViaClearance", "9", "mil");
  ASSERT_TRUE(Import(VexalFile("", LayerDef("Top", 100) + LayerDef("Bottom", 101, rule) + LayerDef("Top Silk", -1, rule) +
                                       "(layerContents (layerNumRef 100) (line (pt 0 0) (pt 10 0)))\r\n"
                                       "(layerContents (layerNumRef 101) (line (pt 0 0) (pt 20 0)))\r\n"
                                       "(layerContents (layerNumRef -1) (line (pt 0 0) (pt 30 0)))\r\n")));
  const auto tracks = ObjectsOf(board, tarvex::kTrack);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0]->Layer, tarvex::kTopLayer);
  EXPECT_EQ(tracks[0]->X2, Mil(10));
  // Layers beyond the table still lower the board's minimum but get no rules.
  const auto rules = ObjectsOf(board, tarvex::kRule);
  ASSERT_EQ(rules.size(), 1u);
  // The unmapped layers' 5 mil gives Mil(5) = 50000. Their 9 mil via clearance makes no layer
  // rule.
  EXPECT_EQ(rules[0]->Records().ClearanceGap, Mil(5));
}

// The header, title sheet and global attributes are parsed, but their lines and texts create no
// track or text on the board.
TEST_F(Design, TheHeaderTitleSheetAndGlobalAttributesNeverReachTheBoard) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(VexalFile(
      "",
      "(pcbDesignHeader (workspaceSize 100 100) (gridDfns (grid \"1\") (relOrigin (pt 1 1)))\r\n"
      "  (designInfo (designTitle \"t\") (fieldSet \"f\" (fieldDef \"a\" \"b\") (noteDef 1 \"n\" circle))))\r\n"
      "(layerDef \"Top\" (layerNum 1) (titleSheet (titleSheetNameDef \"s\") (border (width 5))\r\n"
      "  (zones (horizontalZones 4 (numDirection Descending)))\r\n"
      "  (pcbDrawObj (line (pt 0 0) (pt 5 5)) (text (pt 0 0) \"x\")) (schDrawObj (wire (pt 0 0)))))\r\n"
      "(globalAttrs (attr \"RefDes\" \"U1\") (line (pt 0 0) (pt 1 1)))\r\n")));
  EXPECT_TRUE(ObjectsOf(board, tarvex::kTrack).empty());
  EXPECT_TRUE(ObjectsOf(board, tarvex::kText).empty());
  const auto lines = ReportLines();
  // The line among the global attributes and the group of the schematic
  // drawing are each skipped with a warning.
  int skips = 0;
  // rfind with position 0 only tests whether the line starts with "Skipping Token".
  for (const auto& l : lines) skips += l.rfind("Skipping Token", 0) == 0;
  EXPECT_EQ(skips, 2);
}

TEST_F(Design, MultiLayerObjectsStandOnTheMultiLayerAndMetafilesAreSkipped) {
  const auto board = NewBoard();
  // In the file, Top's layer contents come before the multiLayer section.
  ASSERT_TRUE(Import(VexalFile("", LayerDef("Top", 1) +
                                       "(layerContents (layerNumRef 1) (line (pt 0 0) (pt 9 9)))\r\n"
                                       "(multiLayer (metafile (x 1)) (line (pt 0 0) (pt 1 1)) (via (pt 5 5)))\r\n")));
  // The multi-layer objects first, then each layer's, whatever the file's order.
  std::vector<uint8_t> kinds;
  for (tarvex::THandle h : Host().ContainerObjects(board)) kinds.push_back(Host().GetObject(h)->Kind);
  // Container order: the multi-layer track and via, then Top's track.
  EXPECT_EQ(kinds, (std::vector<uint8_t>{tarvex::kTrack, tarvex::kVia, tarvex::kTrack}));
  const auto tracks = ObjectsOf(board, tarvex::kTrack);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0]->Layer, tarvex::kMultiLayer);
  EXPECT_EQ(tracks[1]->Layer, tarvex::kTopLayer);
  int skips = 0;
  for (const auto& l : ReportLines()) skips += l.rfind("Skipping Token", 0) == 0;
  EXPECT_EQ(skips, 1);  // the metafile
}

TEST_F(Design, TheExampleBoardImportsWhole) {
  // The example is read in binary so its bytes reach the importer unchanged. It is imported as
  // small-board.pcb, whose report, small-board.rpt, is read at the end.
  std::ifstream in(std::string(PCBIMPORT_SOURCE_DIR) + "/examples/vexal/small-board.pcb", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream content;
  content << in.rdbuf();
  const auto board = NewBoard();
  ASSERT_TRUE(Import(content.str(), "small-board.pcb"));
  const auto components = ObjectsOf(board, tarvex::kComponent);
  ASSERT_EQ(components.size(), 2u);
  for (const auto* c : components) {
    // Both components are expected to use the same pattern, each with two pads and two tracks of
    // its own.
    EXPECT_EQ(c->Extras().Pattern, "RES400");
    EXPECT_EQ(ObjectsOf(c->Handle, tarvex::kPad).size(), 2u);
    EXPECT_EQ(ObjectsOf(c->Handle, tarvex::kTrack).size(), 2u);
  }
  EXPECT_EQ(Host().GetObject(components[0]->DesignatorText)->Text, "R1");
  EXPECT_EQ(components[1]->Layer, tarvex::kBottomLayer);
  EXPECT_EQ(ObjectsOf(board, tarvex::kVia).size(), 1u);
  // These are free primitives on the board itself, counted apart from the components' own.
  EXPECT_EQ(ObjectsOf(board, tarvex::kPad).size(), 1u);
  EXPECT_EQ(ObjectsOf(board, tarvex::kTrack).size(), 1u);
  EXPECT_EQ(ObjectsOf(board, tarvex::kArc).size(), 1u);
  const auto texts = ObjectsOf(board, tarvex::kText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1]->Text, "REV A");
  std::vector<const tarvex::Object*> rules, rooms;
  for (const auto* r : ObjectsOf(board, tarvex::kRule)) {
    if (r->Records().RuleKind == 0) rules.push_back(r);   // rkClearance
    if (r->Records().RuleKind == 22) rooms.push_back(r);  // rkRoom
  }
  // The netlist's hole-to-hole rule, the board's and the top layer's.
  ASSERT_EQ(rules.size(), 3u);
  // In container order the gaps are 20, 10 and 12 mil: 200000, 100000 and 120000 host units.
  EXPECT_EQ(rules[0]->Records().ClearanceGap, Mil(20));
  EXPECT_EQ(rules[1]->Records().ClearanceGap, Mil(10));
  EXPECT_EQ(rules[2]->Records().ClearanceGap, Mil(12));
  EXPECT_EQ(Host().GetDocument(board)->Layers[tarvex::kInternalPlane1].NetName, "GND");
  // The netlist: its nets carry every pad of the components (R1 is a
  // "CAP_POL" whose pads are "+" and "-"), the via and the track.
  const auto nets = ObjectsOf(board, tarvex::kNet);
  ASSERT_EQ(nets.size(), 3u);
  std::vector<std::string> padNets;
  for (const auto* c : components)
    for (const auto* pad : ObjectsOf(c->Handle, tarvex::kPad))
      padNets.push_back(pad->Name.str() + ":" + (pad->Net ? Host().GetObject(pad->Net)->Name.str() : ""));
  // Pads are listed component by component as pad name, colon and net name; an unconnected pad
  // would show an empty net name.
  EXPECT_EQ(padNets, (std::vector<std::string>{"+:VCC", "-:GND", "1:SIG", "2:GND"}));
  EXPECT_EQ(Host().GetObject(components[0]->CommentText)->Text, "10u");
  EXPECT_EQ(Host().GetObject(components[1]->CommentText)->Text, "4k7");
  // The free via and track both belong to the first net in container order.
  EXPECT_EQ(ObjectsOf(board, tarvex::kVia)[0]->Net, nets[0]->Handle);
  EXPECT_EQ(ObjectsOf(board, tarvex::kTrack)[0]->Net, nets[0]->Handle);
  std::vector<uint8_t> netRuleKinds;
  for (const auto* r : ObjectsOf(board, tarvex::kRule))
    if (!r->Records().Scopes[0].empty() && r->Records().Scopes[0][0].Kind == 8) netRuleKinds.push_back(r->Records().RuleKind);  // skNet
  EXPECT_EQ(netRuleKinds, (std::vector<uint8_t>{2, 11, 2, 3}));  // width, routing via; width, length
  // Five pours (one of each type), a copper tie (of the net whose "TieNet"
  // is its value) and a plane; a room with its class and one for all
  // components.
  std::vector<uint8_t> hatchStyles;
  std::vector<std::string> polygonNets;
  for (const auto* p : ObjectsOf(board, tarvex::kPolygon)) {
    hatchStyles.push_back(p->HatchStyle);
    polygonNets.push_back(p->Net ? Host().GetObject(p->Net)->Name : "");
  }
  // One hatch style and one net name per polygon, in container order; polygons without a net are
  // expected with an empty name.
  EXPECT_EQ(hatchStyles, (std::vector<uint8_t>{0, 1, 0, 3, 2, 0, 0}));
  EXPECT_EQ(polygonNets, (std::vector<std::string>{"GND", "GND", "GND", "", "", "GND", "GND"}));
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[0]->Name, "RESISTORS");
  EXPECT_EQ(rooms[1]->Records().ConfinementLayer, tarvex::kBottomLayer);
  const auto classes = ObjectsOf(board, tarvex::kClass);
  ASSERT_FALSE(classes.empty());
  // The last class on the board holds the room's components, R1 and R2.
  EXPECT_EQ(classes.back()->Name, "RCCRESISTORS");
  EXPECT_EQ(classes.back()->Records().Members, (std::vector<std::string>{"R1", "R2"}));
  EXPECT_FALSE(ReportLines("small-board.pcb").empty());
  // The report must exist and have lines, and none of them may be a skipped token.
  for (const auto& l : ReportLines("small-board.pcb")) EXPECT_EQ(l.rfind("Skipping Token", 0), std::string::npos) << l;
}

// Prefixes of the example are taken from the start of the design section onward, in steps of 23
// bytes. Each must import without failing and release its iterators. Each must also yield at least
// as many non-rule objects as the shorter prefix before it.
TEST_F(Design, TheExampleBoardCutAnywhereImportsWhatItHolds) {
  std::ifstream in(std::string(PCBIMPORT_SOURCE_DIR) + "/examples/vexal/small-board.pcb", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const std::string whole = content.str();
  ASSERT_GT(whole.size(), 1000u);
  size_t previousObjects = 0;
  // The last prefix taken lies within 22 bytes of the file's end, and the final count checked
  // below is its count.
  for (size_t cut = whole.find("(pcbDesign"); cut <= whole.size(); cut += 23) {
    SCOPED_TRACE(cut);
    const auto board = NewBoard();
    ASSERT_TRUE(Import(whole.substr(0, cut), "cut-board.pcb"));
    EXPECT_EQ(Host().LiveIterators(), 0);
    // A longer piece of the same file never makes fewer objects (rules
    // aside: a clearance value cut short changes which rules are needed).
    const size_t objects = Host().ContainerObjects(board).size() - ObjectsOf(board, tarvex::kRule).size();
    EXPECT_GE(objects, previousObjects);
    previousObjects = objects;
  }
  // Three nets and two net classes of the netlist; two components, a via, a
  // pad, a track, an arc, two texts, seven polygons and a room's class.
  EXPECT_EQ(previousObjects, 21u);
}

}  // namespace
