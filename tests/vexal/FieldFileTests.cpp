// Files as they come from the field, through the loaded plug-in: written by
// the format's own editor and by other tools' exporters, with their line
// ends, indentation, units, exponents and groups where a value stands.
#include <algorithm>
#include <functional>

#include "tests/support/PcbhostRunner.h"
#include "tests/vexal/DesignTestsSupport.h"

namespace {

using namespace designtest;

// Roots every fixture path at the folder named by PCBIMPORT_SOURCE_DIR, so the tests read the
// examples and field files from the source tree wherever the test binary runs.
fs::path SourceFolder() { return fs::path(PCBIMPORT_SOURCE_DIR); }

// Reads a file from the field fixtures as text; most tests below import one of these by name.
std::string Field(const std::string& name) { return ReadText(SourceFolder() / "tests/data/vexal/field" / name); }

// ---- The same file with other line ends and indentation ----------------------------------

// The text with every line end (CR LF, LF, LF CR or CR) written as `end`.
std::string WithLineEnds(const std::string& text, const std::string& end) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Anything other than CR or LF is copied unchanged, so only the line ends differ between the
    // input and the result.
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    // A CR followed by LF, or an LF followed by CR, is one line end, so the second character is
    // skipped; two equal characters are two line ends, which keeps empty lines. For example,
    // "a\n\nb" gives two ends (one empty line), while "a\r\nb" gives one.
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
    // Whatever form the line end had, the output gets `end`, so a file with mixed line ends comes
    // out uniform.
    out += end;
  }
  return out;
}

// The text with every run of spaces outside quoted strings written as one
// tab: indented with tabs, and tabs between the tokens.
std::string WithTabs(const std::string& text) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside a string everything is copied as it is. A backslash copies the following character
    // too, so an escaped quote does not end the string.
    if (quoted) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) out += text[++i];
      else if (c == '"') quoted = false;
      continue;
    }
    // The opening quote is copied by the branch just below, since it is not a space.
    if (c == '"') quoted = true;
    if (c != ' ') {
      out += c;
      continue;
    }
    while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    // A run of any length becomes one tab. Tabs already present and line ends are left alone, so
    // the line count and the line numbers in the report stay the same.
    out += '\t';
  }
  return out;
}

// The report of an import without its lines of file name, date and time.
std::vector<std::string> ReportWithoutDate(const fs::path& file) {
  std::vector<std::string> lines;
  // The report lies beside the imported file with the extension rpt. The path is copied first
  // because replace_extension changes the path it is called on, and `file` is const.
  std::stringstream in(ReadText(fs::path(file).replace_extension("rpt")));
  for (std::string line; std::getline(in, line);) {
    // The CR is dropped, so reports compare equal whatever line ends the report itself was written
    // with.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind(prefix, 0) == 0 is a prefix test. These three lines carry the file's path and the time
    // of the import, which differ between the original and its twins.
    if (line.rfind("PCB File", 0) == 0 || line.rfind("Date", 0) == 0 || line.rfind("Time", 0) == 0) continue;
    lines.push_back(line);
  }
  return lines;
}

// Each example and field fixture is imported as it is and then as four rewritten twins. Every twin
// must give the same host document and the same report, apart from the lines ReportWithoutDate
// drops.
TEST(FieldFiles, EveryExampleAndFixtureImportsTheSameWhateverItsLineEndsAndIndentation) {
  std::vector<fs::path> files;
  // Both folders are listed in full, so any file added to them is covered by this test without
  // further changes.
  for (const fs::path& folder : {SourceFolder() / "examples/vexal", SourceFolder() / "tests/data/vexal/field"})
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  // directory_iterator gives no order; sorting makes the run order, and so the trace in a failure,
  // the same on every machine.
  std::sort(files.begin(), files.end());
  // A floor on the count catches a missing or renamed folder, which would otherwise leave the loop
  // with nothing to check.
  ASSERT_GE(files.size(), 12u);
  // The three line-end twins rewrite only the line ends. The tab twin keeps the original's line
  // ends and rewrites only the runs of spaces.
  const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> twins{
      {"lf", [](const std::string& t) { return WithLineEnds(t, "\n"); }},
      {"cr", [](const std::string& t) { return WithLineEnds(t, "\r"); }},
      {"lfcr", [](const std::string& t) { return WithLineEnds(t, "\n\r"); }},
      {"tabs", [](const std::string& t) { return WithTabs(t); }},
  };
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    // Library files (.lia) are passed to PcbhostBoardJson with the library flag; every other file
    // goes through as a board.
    const bool library = file.extension() == ".lia";
    const std::string text = ReadText(file);
    // Each twin has the original's name in a folder of its own.
    const auto place = [&](const std::string& twin, const std::string& content) {
      // The name can show up in the document and the report, so each twin keeps the original's
      // file name and only the folder changes. That lets the whole document be compared byte for
      // byte.
      const fs::path folder = TestFolder() / "twins" / twin;
      fs::create_directories(folder);
      const fs::path path = folder / file.filename();
      // Binary mode writes the rewritten line ends exactly as made, without the platform
      // translating them. trunc overwrites a twin left by an earlier file of the same name from
      // the other folder.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
      return path;
    };
    // The original is also copied into the test folder, because its report is written beside it
    // and must not land in the source tree.
    const fs::path original = place("original", text);
    const std::string document = PcbhostBoardJson(original.string(), library);
    const std::vector<std::string> report = ReportWithoutDate(original);
    // Floors on both sizes make sure the import produced real output; otherwise two empty results
    // would compare equal and pass.
    ASSERT_GT(document.size(), 1000u);
    ASSERT_GT(report.size(), 8u);
    for (const auto& [name, make] : twins) {
      SCOPED_TRACE(name);
      const std::string content = make(text);
      // Each rewrite must change the text. A fixture written with only LF ends, or with no spaces
      // outside strings, would fail here rather than pass without testing anything.
      ASSERT_NE(content, text);
      const fs::path twin = place(name, content);
      EXPECT_EQ(PcbhostBoardJson(twin.string(), library), document);
      EXPECT_EQ(ReportWithoutDate(twin), report);
    }
  }
}

// ---- Report lines name the line a text editor shows ------------------------------------------

TEST(FieldFiles, ASkippedGroupIsReportedOnItsLineWhateverTheLineEnds) {
  // The skipped group stands on line 9 (the empty lines count).
  const std::string source =
      "VEXAL_ASCII \"lines.pcb\"\n\n(asciiHeader (fileUnits Mil))\n\n"
      "(pcbDesign \"d\"\n  (layerDef \"Top\" (layerNum 1) (layerType Signal))\n"
      "  (layerContents (layerNumRef 1)\n\n    (dimension (pt 0 0)\n      (pt 9 9))\n"
      "    (line (pt 0 0) (pt 1 1))\n  )\n)";
  // Each of the four line-end forms is tried with and without tabs, giving eight imports of the
  // same design.
  for (const std::string end : {"\r\n", "\n", "\r", "\n\r"}) {
    for (const bool tabs : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(end) + (tabs ? " tabs" : ""));
      const auto board = NewBoard();
      std::string content = WithLineEnds(source, end);
      if (tabs) content = WithTabs(content);
      ASSERT_TRUE(Import(content));
      // The line after the skipped group still arrives, so the reader picks up again after the
      // group's closing bracket.
      EXPECT_EQ(ObjectsOf(board, tarvex::kTrack).size(), 1u);
      const auto lines = ReportLines();
      EXPECT_EQ(CountLines(lines, "Skipping Token dimension On Line 9"), 1);
      // Exactly one warning: the skip is counted once, and neither the tabs nor the line ends
      // cause another.
      EXPECT_EQ(CountLines(lines, "Load Warnings : 1"), 1);
    }
  }
}

// ---- A group where a value stands ----------------------------------------------------------

TEST(FieldFiles, AGroupWhereAValueStandsIsSkippedAndTheEnclosingGroupsAndTheRestArrive) {
  // Each case puts a group where one value reader expects a value, inside an
  // object on the top layer; a line follows it there, and another line
  // stands on the bottom layer after the top layer's contents.
  struct Case {
    // The label used only in the trace, to tell the cases apart when one fails.
    const char* Reader;
    // The object's text, placed as the first entry of the top layer's contents.
    std::string Object;
    std::string Skipped;  // the keyword of the group skipped, "" for none
    uint8_t Kind;         // the kind the object makes
  };
  // The last two cases expect no skip. One is an island removal written with an exponent and a
  // bare word; the other is an empty group where the width stands.
  const std::vector<Case> cases{
      {"ReadString", "(line (pt 0 0) (pt 5 5) (netNameRef (net \"GND\")))", "net", tarvex::kTrack},
      {"ReadBoolean", "(text (pt 0 0) \"T\" (isFlipped (value True)))", "value", tarvex::kText},
      {"ReadCoord", "(line (pt 0 0) (pt 5 5) (width (w 12)))", "w", tarvex::kTrack},
      {"ReadPoint", "(line (pt 5 (x 1)) (pt 5 5))", "x", tarvex::kTrack},
      {"ReadInteger", "(copperPour95 (thermalSpokes (n 4)) (pcbPoly (pt 0 0) (pt 9 0) (pt 9 9)))", "n",
       tarvex::kPolygon},
      {"ReadReal", "(arc (pt 0 0) (radius 5) (startAngle (deg 90)) (sweepAngle 90))", "deg", tarvex::kArc},
      {"WordCode", "(text (pt 0 0) \"J\" (justify (j Center)))", "j", tarvex::kText},
      {"IslandRemoval", "(copperPour95 (islandRemoval (area 4.064e+006) unconnected) (pcbPoly (pt 0 0) (pt 9 0)))",
       "", tarvex::kPolygon},
      {"Empty", "(line (pt 0 0) (pt 5 5) (width ()))", "", tarvex::kTrack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reader);
    const auto board = NewBoard();
    ASSERT_TRUE(Import(VexalFile("", "(layerDef \"Top\" (layerNum 1) (layerType Signal))\r\n"
                                     "(layerDef \"Bottom\" (layerNum 2) (layerType Signal))\r\n"
                                     "(layerContents (layerNumRef 1)\r\n" +
                                         c.Object + "\r\n(line (pt 7 7) (pt 8 8)))\r\n"
                                                    "(layerContents (layerNumRef 2) (line (pt 1 1) (pt 2 2)))\r\n")));
    // The top line is picked out by its X of Mil(7). It follows the object inside the same
    // layerContents, so it counts only if reading went on inside that group after the skip.
    int onTop = 0, onBottom = 0;
    for (const auto* track : ObjectsOf(board, tarvex::kTrack)) {
      onTop += track->Layer == tarvex::kTopLayer && track->X == Mil(7);
      // The bottom layer's line arrives only if the skip closed exactly the groups it opened, so
      // that the top layerContents ends where it should.
      onBottom += track->Layer == tarvex::kBottomLayer;
    }
    EXPECT_EQ(onTop, 1);
    EXPECT_EQ(onBottom, 1);
    // The object that held the odd group is still made, of the kind the case names.
    EXPECT_FALSE(ObjectsOf(board, c.Kind).empty());
    std::vector<std::string> skips;
    for (const auto& l : ReportLines())
      if (l.rfind("Skipping Token", 0) == 0) skips.push_back(l);
    // The failure message is streamed only when the expectation fails, that is when skips has at
    // least one entry, so front() has a line to show.
    if (c.Skipped.empty())
      EXPECT_TRUE(skips.empty()) << skips.front();
    else
      EXPECT_EQ(skips, std::vector<std::string>{"Skipping Token " + c.Skipped + " On Line 10"});
  }
}

TEST(FieldFiles, APourOfTheLaterEditorKeepsItsIslandRemovalIslandsAndThermalsAndWhatFollows) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(Field("pour-islands-thermals.pcb"), "pour-islands-thermals.pcb"));
  const auto polygons = ObjectsOf(board, tarvex::kPolygon);
  ASSERT_EQ(polygons.size(), 1u);
  // "unconnected" removes islands; the hatch of "Hatch45Pour".
  EXPECT_EQ(polygons[0]->RemoveIslands, 1);
  EXPECT_EQ(polygons[0]->HatchStyle, 1);
  // The outline keeps its four vertices after the island and thermal groups are read.
  EXPECT_EQ(polygons[0]->VertexCount, 4);
  // The line after the pour, on the same layer and on the next.
  const auto tracks = ObjectsOf(board, tarvex::kTrack);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0]->Layer, tarvex::kTopLayer);
  // The line read after the pour has its own coordinates, not values left over from the pour.
  EXPECT_EQ(tracks[0]->Y, Mil(900));
  // The line's net reference after the pour is resolved to a net.
  EXPECT_NE(tracks[0]->Net, 0u);
  EXPECT_EQ(tracks[1]->Layer, tarvex::kBottomLayer);
  // No load warnings: none of the later editor's groups was skipped.
  EXPECT_EQ(CountLines(ReportLines("pour-islands-thermals.pcb"), "Load Warnings : 0"), 1);
}

// ---- Numbers as other tools write them ---------------------------------------------------------

TEST(FieldFiles, UnitsOnEveryValueAndExponentsGiveTheValuesTheyWrite) {
  {
    const auto board = NewBoard();
    ASSERT_TRUE(Import(Field("units-on-every-value.pcb"), "units.pcb"));
    const auto tracks = ObjectsOf(board, tarvex::kTrack);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->X2, Mil(1000));
    EXPECT_EQ(tracks[0]->Width, Mil(10));
    const auto arcs = ObjectsOf(board, tarvex::kArc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0]->X, Mil(2000));
    EXPECT_EQ(arcs[0]->Radius, Mil(200));
    EXPECT_EQ(arcs[0]->Width, Mil(10));
    const auto pads = ObjectsOf(board, tarvex::kPad);
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0]->X, Mil(1000));
    EXPECT_EQ(pads[0]->Y, Mil(500));
    EXPECT_EQ(pads[0]->TopXSize, Mil(60));
    EXPECT_EQ(pads[0]->BottomYSize, Mil(60));
    // The pad's hole is compared in millimetres while its sizes are in mils, so each value's own
    // unit is applied to it.
    EXPECT_EQ(pads[0]->HoleSize, Mm(0.9));
  }
  {
    const auto board = NewBoard();
    ASSERT_TRUE(Import(Field("exponents.pcb"), "exponents.pcb"));
    const auto tracks = ObjectsOf(board, tarvex::kTrack);
    ASSERT_EQ(tracks.size(), 1u);
    // Comparing the five values as one vector shows all of them in a single failure message.
    EXPECT_EQ(std::vector<int32_t>({tracks[0]->X, tracks[0]->Y, tracks[0]->X2, tracks[0]->Y2, tracks[0]->Width}),
              std::vector<int32_t>({Mil(1000), Mil(500), Mil(2000), Mil(500), Mil(12)}));
    const auto arcs = ObjectsOf(board, tarvex::kArc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0]->Radius, Mil(250));
    // Angles written with exponents must come out exactly, not merely close.
    EXPECT_EQ(arcs[0]->StartAngle, 45.0);
    EXPECT_EQ(arcs[0]->EndAngle, 135.0);
    const auto texts = ObjectsOf(board, tarvex::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Rotation, 90.0);
    EXPECT_EQ(texts[0]->Y, Mil(2000));
  }
}

TEST(FieldFiles, MixedCaseKeywordsAndAFileWithoutSourceNameReadAsAnyOther) {
  {
    const auto board = NewBoard();
    ASSERT_TRUE(Import(Field("mixed-case-keywords.pcb"), "mixed.pcb"));
    const auto vias = ObjectsOf(board, tarvex::kVia);
    ASSERT_EQ(vias.size(), 1u);
    // Size and hole come from keywords written in mixed case.
    EXPECT_EQ(vias[0]->Size, Mil(24));
    EXPECT_EQ(vias[0]->HoleSize, Mil(12));
    EXPECT_EQ(ObjectsOf(board, tarvex::kTrack).size(), 1u);
  }
  // The same body is imported once without any source name and once with an empty one; each must
  // read without warnings.
  for (const std::string name : {"no-source-name.pcb", "empty-source-name.pcb"}) {
    SCOPED_TRACE(name);
    const auto board = NewBoard();
    // The name passed to Import is the name ReportLines uses below to find the report.
    ASSERT_TRUE(Import(Field(name), "unnamed.pcb"));
    EXPECT_EQ(ObjectsOf(board, tarvex::kTrack).size(), 1u);
    EXPECT_EQ(CountLines(ReportLines("unnamed.pcb"), "Load Warnings : 0"), 1);
  }
}

// ---- The end of the file ----------------------------------------------------------------------

TEST(FieldFiles, ACompleteFileShowsNoEndOfFileMessageHoweverItsLastLineEnds) {
  std::string complete = VexalFile("", "(layerDef \"Top\" (layerNum 1) (layerType Signal))\r\n"
                                       "(layerContents (layerNumRef 1) (line (pt 0 0) (pt 1 1)))");
  // Two characters are removed, so each ending in the loop below is tried on a file whose last
  // character is the final bracket.
  complete.resize(complete.size() - 2);  // without the line end after the last bracket
  // The endings tried are nothing, each line-end form, a trailing space, and whitespace followed
  // by empty lines.
  for (const std::string ending : {"", "\r\n", "\n", "\r", " ", "\t\r\n\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(ending));
    const auto board = NewBoard();
    ASSERT_TRUE(Import(complete + ending));
    // No message box: the text after the last bracket is not taken as a cut-off file.
    EXPECT_TRUE(standin::MessageBoxes().empty());
    EXPECT_EQ(ObjectsOf(board, tarvex::kTrack).size(), 1u);
  }
  // A file that really ends inside the design still says so.
  NewBoard();
  // One more character off removes the final bracket, so the design really is unfinished.
  ASSERT_TRUE(Import(complete.substr(0, complete.size() - 1)));
  // Exactly one message box, not one for each open group.
  ASSERT_EQ(standin::MessageBoxes().size(), 1u);
  EXPECT_EQ(standin::MessageBoxes()[0].Text, "Unexpected End Of File");
}

// ---- Vias and layers that are not imported -----------------------------------------------------

TEST(FieldFiles, AViaTakesItsStylesSizeAndNoRuleOrViaEndLandsOnANotImportedLayer) {
  const auto board = NewBoard();
  // The expectation for the "Empty" style below depends on this default being 50 mil.
  ASSERT_EQ(Host().GetDefaults().ViaSize, Mil(50));
  ASSERT_TRUE(Import(VexalFile(
      "(viaStyleDef \"V70\" (holeDiam 30) (viaShape (layerNumRef 1) (shapeWidth 70) (shapeHeight 70)))\r\n"
      "(viaStyleDef \"Empty\" (viaShape (layerNumRef 1) (shapeWidth 0) (shapeHeight 0)))\r\n"
      "(viaStyleDef \"Blind\" (startRange 4) (endRange 3) (viaShape (shapeWidth 30) (shapeHeight 30)))\r\n",
      "(layerDef \"Top\" (layerNum 1) (layerType Signal) (attr \"PadToPadClearance\" \"8\" (constraintUnits mil)))\r\n"
      "(layerDef \"Bottom\" (layerNum 3) (layerType Signal))\r\n"
      "(layerDef \"Unmapped\" (layerNum 4) (layerType Signal)\r\n"
      "  (attr \"PadToPadClearance\" \"12\" (constraintUnits mil)) (attr \"ViaToViaClearance\" \"14\" (constraintUnits mil)))\r\n"
      "(multiLayer (via (viaStyleRef \"V70\") (pt 0 0)) (via (viaStyleRef \"Empty\") (pt 1 1))\r\n"
      "  (via (viaStyleRef \"Blind\") (pt 2 2)))")));
  const auto vias = ObjectsOf(board, tarvex::kVia);
  ASSERT_EQ(vias.size(), 3u);
  // Larger than the host's new via: the style's size.
  EXPECT_EQ(vias[0]->Size, Mil(70));
  // A style whose shapes are empty leaves the host's size.
  EXPECT_EQ(vias[1]->Size, Mil(50));
  // The start of the range is on a layer that is not imported: the via
  // keeps the host's start (the top layer) and ends on its mapped layer.
  EXPECT_EQ(vias[2]->StartLayer, tarvex::kTopLayer);
  // The end of the range, layer 3, is defined as "Bottom" and lands on the host's bottom layer.
  EXPECT_EQ(vias[2]->EndLayer, tarvex::kBottomLayer);
  // The size comes from the shape that names no layer.
  EXPECT_EQ(vias[2]->Size, Mil(30));
  // The board rule of the smallest clearance; no rule for the layer left out.
  const auto rules = ObjectsOf(board, tarvex::kRule);
  // A single rule: the top layer's clearance of 8 makes it, while the 12 and 14 of layer 4 make
  // none.
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0]->Records().ClearanceGap, Mil(8));
  // Beyond the count, every scope of every rule is searched, so a layer scope with id 0 fails the
  // test wherever it appears.
  for (const auto* rule : rules)
    for (const auto& scope : rule->Records().Scopes)
      for (const auto& subscope : scope) EXPECT_FALSE(subscope.Kind == 2 && subscope.LayerId == 0);  // skLayer
}

// ---- Patterns --------------------------------------------------------------------------------

TEST(FieldFiles, AnInstanceThatPlacesItsOwnDesignatorKeepsItAndItsPlacement) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(Field("pattern-own-designator.pcb"), "designator.pcb"));
  const auto components = ObjectsOf(board, tarvex::kComponent);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(components[0]->Extras().Pattern, "SOT23");
  // The three pads are found under the component's handle, not on the board.
  EXPECT_EQ(ObjectsOf(components[0]->Handle, tarvex::kPad).size(), 3u);
  // DesignatorText holds a handle, which the host resolves to the text object.
  const tarvex::Object* designator = Host().GetObject(components[0]->DesignatorText);
  ASSERT_NE(designator, nullptr);
  EXPECT_EQ(designator->Text, "Q1");
  // The instance's own attribute, relative to the component at (1000, 1000).
  EXPECT_EQ(designator->X, Mil(1100));
  EXPECT_EQ(designator->Y, Mil(980));
  EXPECT_EQ(designator->Rotation, 90.0);
  // The designator stays visible.
  EXPECT_EQ(components[0]->DesignatorVisible, 1);
}

TEST(FieldFiles, EveryPlacementOfAPatternGetsItsTexts) {
  const std::string library =
      "(textStyleDef \"S\" (font (fontType Stroke) (fontFamily Sanserif) (fontHeight 50) (strokeWidth 6)))\r\n"
      "(patternDef \"COIL\" (originalName \"COIL\")\r\n"
      "  (multiLayer (pad (padNum 1) (pt 0 0)))\r\n"
      "  (layerContents (layerNumRef 2) (text (pt 10 100) \"+\\rL1\\rL2\" (textStyleRef \"S\"))))\r\n";
  const auto board = NewBoard();
  // Three placements of one pattern, each at x 0, 1000 and 2000.
  ASSERT_TRUE(Import(VexalFile(library, "(layerDef \"Top Silk\" (layerNum 2) (layerType NonSignal))\r\n"
                                        "(multiLayer (pattern (patternRef \"COIL\") (refDesRef \"L1\") (pt 0 0))\r\n"
                                        "  (pattern (patternRef \"COIL\") (refDesRef \"L2\") (pt 1000 0))\r\n"
                                        "  (pattern (patternRef \"COIL\") (refDesRef \"L3\") (pt 2000 0)))")));
  const auto components = ObjectsOf(board, tarvex::kComponent);
  ASSERT_EQ(components.size(), 3u);
  for (size_t i = 0; i < components.size(); ++i) {
    SCOPED_TRACE(i);
    const auto texts = ObjectsOf(components[i]->Handle, tarvex::kText);
    // The text "+\rL1\rL2" in the file (a backslash and r, not a CR) is split into three text
    // objects per component.
    ASSERT_EQ(texts.size(), 3u);
    const std::vector<std::string> lines{"+", "L1", "L2"};
    for (size_t k = 0; k < texts.size(); ++k) {
      EXPECT_EQ(texts[k]->Text, lines[k]);
      // The x is the pattern text's 10 plus the placement's x: for the third placement, 10 + 2000
      // = 2010.
      EXPECT_EQ(texts[k]->X, Mil(10 + 1000 * static_cast<double>(i)));
      // The first line sits at the text's y of 100 and each following line one font height of 50
      // lower: 100, 50, 0.
      EXPECT_EQ(texts[k]->Y, Mil(100 - 50 * static_cast<double>(k)));
    }
  }
}

// ---- Arcs of the format's later editors -----------------------------------------------------

TEST(FieldFiles, TriplePointArcsArriveOnTheBoardInPatternsAndAsFullCircles) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(Field("triple-point-arcs.pcb"), "arcs.pcb"));
  const auto arcs = ObjectsOf(board, tarvex::kArc);
  ASSERT_EQ(arcs.size(), 3u);
  // The oblong outline: its left cap from the top round to the bottom, its
  // right cap from the bottom round to the top, counter-clockwise.
  EXPECT_EQ(arcs[0]->Layer, tarvex::kTopOverlay);
  // Start and end are given in degrees, counter-clockwise from the positive x axis.
  EXPECT_EQ(std::vector<double>({arcs[0]->StartAngle, arcs[0]->EndAngle}), std::vector<double>({90.0, 270.0}));
  EXPECT_EQ(arcs[0]->Radius, Mil(500));
  EXPECT_EQ(arcs[0]->X, Mil(500));
  // The right cap runs from 270 to 450 rather than to 90, so the end stays above the start across
  // 0 degrees.
  EXPECT_EQ(std::vector<double>({arcs[1]->StartAngle, arcs[1]->EndAngle}), std::vector<double>({270.0, 450.0}));
  EXPECT_EQ(arcs[1]->Width, Mil(10));
  // On copper, with its net: a quarter from 0 to 90 degrees.
  EXPECT_EQ(arcs[2]->Layer, tarvex::kTopLayer);
  EXPECT_EQ(std::vector<double>({arcs[2]->StartAngle, arcs[2]->EndAngle}), std::vector<double>({0.0, 90.0}));
  EXPECT_EQ(arcs[2]->Radius, Mil(100));
  ASSERT_NE(arcs[2]->Net, 0u);
  EXPECT_EQ(Host().GetObject(arcs[2]->Net)->Name, "GND");
  // In the pattern: a full circle, start and end being one point.
  const auto components = ObjectsOf(board, tarvex::kComponent);
  ASSERT_EQ(components.size(), 1u);
  const auto ring = ObjectsOf(components[0]->Handle, tarvex::kArc);
  ASSERT_EQ(ring.size(), 1u);
  // A full circle is kept as a sweep of exactly 360 degrees, not as an empty arc.
  EXPECT_EQ(ring[0]->EndAngle - ring[0]->StartAngle, 360.0);
  EXPECT_EQ(ring[0]->Radius, Mil(50));
  EXPECT_EQ(ring[0]->X, Mil(2000));
  // No skip lines: the triple-point form is read, not passed over.
  for (const auto& l : ReportLines("arcs.pcb")) EXPECT_EQ(l.rfind("Skipping Token", 0), std::string::npos) << l;
}

// ---- The report -------------------------------------------------------------------------------

TEST(FieldFiles, AKeywordSkippedThirtyTimesIsListedTwentyTimesBelowTheLevelDetailed) {
  for (const bool detailed : {false, true}) {
    SCOPED_TRACE(detailed);
    NewBoard();
    if (detailed)
      standin::SetDialogScript("form TranslateDialog\nchoose ComboBoxDetailLevel Detailed\nclick ButtonOK\n");
    ASSERT_TRUE(Import(Field("skipped-thirty-times.pcb"), "noise.pcb"));
    const auto lines = ReportLines("noise.pcb");
    int listed = 0;
    for (const auto& l : lines) listed += l.rfind("Skipping Token defaultPinDes On Line", 0) == 0;
    // The counter counts every one, and the dimension after them is listed.
    EXPECT_EQ(CountLines(lines, "Load Warnings : 31"), 1);
    EXPECT_EQ(CountLines(lines, "Skipping Token dimension On Line 49"), 1);
    // Below the Detailed level, listing stops at twenty lines per keyword; at Detailed all thirty
    // are listed.
    EXPECT_EQ(listed, detailed ? 30 : 20);
    EXPECT_EQ(CountLines(lines, "Skipping Token defaultPinDes: 10 more not listed"), detailed ? 0 : 1);
    if (!detailed) {
      const auto summary = std::find(lines.begin(), lines.end(), "Skipping Token defaultPinDes: 10 more not listed");
      ASSERT_NE(summary, lines.end());
      // The summary comes straight after the last line that is listed.
      EXPECT_EQ(*(summary - 1), "Skipping Token defaultPinDes On Line 32");
    }
  }
}

TEST(FieldFiles, LayersLeftOutAreNamedWithTheirObjectsAndAnAbortedLoadIsALoadError) {
  {
    const auto board = NewBoard();
    // The pattern's only line stands on layer 4.
    ASSERT_TRUE(Import(VexalFile("(patternDef \"P\" (layerContents (layerNumRef 4) (line (pt 0 0) (pt 1 1))))",
                                 "(layerDef \"Top\" (layerNum 1) (layerType Signal))\r\n"
                                 "(layerDef \"Mech 9\" (layerNum 4) (layerType NonSignal))\r\n"
                                 "(layerContents (layerNumRef 4) (line (pt 0 0) (pt 1 1)) (text (pt 0 0) \"x\")\r\n"
                                 "  (pad (padNum \"1\") (pt 0 0)) (refPoint (pt 0 0)))\r\n"
                                 "(layerContents (layerNumRef 5) (line (pt 0 0) (pt 1 1)))\r\n"
                                 "(layerContents (layerNumRef 1) (pattern (patternRef \"P\") (refDesRef \"U1\")))\r\n")));
    // The pad on layer 4 is made.
    EXPECT_EQ(ObjectsOf(board, tarvex::kPad).size(), 1u);
    const auto lines = ReportLines();
    // The line and the text of layer 4 and the line of the pattern placed
    // once; the pad is made anyway, the reference point never.
    EXPECT_EQ(CountLines(lines, "Layer Mech 9 (file layer 4) is not imported: 3 objects on it were left out"), 1);
    // Layer 5 has no definition, so it is named by its number alone, with the singular wording for
    // one object.
    EXPECT_EQ(CountLines(lines, "File layer 5 is not imported: 1 object on it was left out"), 1);
    // One import warning per layer left out.
    EXPECT_EQ(CountLines(lines, "Import Warnings : 2"), 1);
  }
  {
    NewBoard();
    // Escape comes down while the third line is read; the question is answered Yes.
    static int polls = 0;
    // Reset here because a static keeps its value across repeated runs of the test.
    polls = 0;
    // The escape source reports a key press only on its 160th poll.
    standin::SetEscapeSource([] { return ++polls == 160; });
    // The queued answer is given to the question the import asks when escape is seen.
    standin::QueueMessageBoxAnswer(platform::idYes);
    const bool imported = Import(VexalFile("", "(layerDef \"Top\" (layerNum 1) (layerType Signal))\r\n"
                                               "(layerContents (layerNumRef 1) (line (pt 0 0) (pt 1 1)))\r\n"));
    // Cleared so that no later test sees an escape.
    standin::SetEscapeSource(nullptr);
    // The aborted import still returns true; the abort shows up only as a load error in the
    // report.
    EXPECT_TRUE(imported);
    const auto lines = ReportLines();
    EXPECT_EQ(CountLines(lines, "Load Errors : 1"), 1);
    int aborted = 0;
    for (const auto& l : lines)
      aborted += l.rfind("Load aborted by the user on line ", 0) == 0 &&
                 l.find(": the board holds only what was read up to there") != std::string::npos;
    EXPECT_EQ(aborted, 1);
  }
}

// ---- Libraries -------------------------------------------------------------------------------

TEST(FieldFiles, ALibraryAfterTheDesignLosesNoObject) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(Field("library-after-design.pcb"), "later.pcb"));
  // The dialog mapped the layers the design's objects use.
  const auto tracks = ObjectsOf(board, tarvex::kTrack);
  ASSERT_EQ(tracks.size(), 2u);
  // The first track goes on the top layer and the second on the top overlay.
  EXPECT_EQ(tracks[0]->Layer, tarvex::kTopLayer);
  EXPECT_EQ(tracks[1]->Layer, tarvex::kTopOverlay);
  // The pad style of the second library is found for the design's pad.
  const auto pads = ObjectsOf(board, tarvex::kPad);
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[0]->TopXSize, Mil(60));
  // The second pad's size, shape and hole come from a pad style defined in the second library.
  EXPECT_EQ(pads[1]->TopXSize, Mil(80));
  EXPECT_EQ(pads[1]->TopShape, tarvex::kRectangle);
  EXPECT_EQ(pads[1]->HoleSize, Mil(35));
}

// Runs the host as its own process on written files, reading its output and the report it leaves.
class FieldLibraries : public pcbhosttest::PcbhostTest {
 protected:
  // The prefix given to the base class, which the tests' working folder is named with.
  FieldLibraries() : PcbhostTest("field-libraries-") {}
  pcbhosttest::Result Library(const std::string& name) {
    // The fixture is written into the test's folder, so its report is written there too.
    const std::string path = Write(name, Field(name));
    // The file name is quoted as one argument, so paths with spaces reach the command whole.
    return Run("run LoadKIVOPCB LoadKIVOPCBLibrary " + pcbhosttest::Quote("FileName=" + path) + " --quiet");
  }
  // `folder` comes from the base class; the report takes the library's name with the extension
  // rpt.
  std::string Report(const std::string& name) { return pcbhosttest::Slurp(folder / fs::path(name).replace_extension("rpt")); }
};

TEST_F(FieldLibraries, AnExportersLibraryDrawsEveryComponentFromItsExtendedPattern) {
  const auto r = Library("exporter-library.lia");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(pcbhosttest::Contains(r.out, "component: RES_0201 (4 objects)")) << r.out;
  EXPECT_TRUE(pcbhosttest::Contains(r.out, "component: CAP_0402 (2 objects)")) << r.out;
  // Read and used: no warning for the graphics reference.
  EXPECT_FALSE(pcbhosttest::Contains(Report("exporter-library.lia"), "Skipping Token"));
}

TEST_F(FieldLibraries, ASymbolLibrarySaysOnceWhyNoComponentHasAFootprint) {
  const auto r = Library("symbols-only.lia");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(pcbhosttest::Contains(r.out, "component:")) << r.out;
  const std::string report = Report("symbols-only.lia");
  EXPECT_TRUE(pcbhosttest::Contains(
      report, "The library holds no pattern definitions (symbols only): no component has a PCB footprint\r\n"));
  // Each component is still named with its own skip message.
  EXPECT_TRUE(pcbhosttest::Contains(report, "Component NAND2 does not have PCB footprint definition and will be skipped"));
}

TEST_F(FieldLibraries, EveryComponentDrawnFromOnePatternGetsItsTexts) {
  const std::string path = Write(
      "shared.lia", "VEXAL_ASCII \"shared.lia\"\r\n(library \"L\"\r\n"
                    "(patternDef \"COIL\" (multiLayer (pad (padNum 1) (pt 0 0)))\r\n"
                    "  (layerContents (layerNumRef 6) (text (pt 0 0) \"+\\rL\")))\r\n"
                    "(compDef \"L1\" (originalName \"L1\") (attachedPattern (patternName \"COIL\")))\r\n"
                    "(compDef \"L2\" (originalName \"L2\") (attachedPattern (patternName \"COIL\")))\r\n)\r\n");
  // The same command as Library, run on a file written here.
  const auto r = Run("run LoadKIVOPCB LoadKIVOPCBLibrary " + pcbhosttest::Quote("FileName=" + path) + " --quiet");
  ASSERT_EQ(r.code, 0) << r.err;
  // The pad and the two lines of the text, in each.
  EXPECT_TRUE(pcbhosttest::Contains(r.out, "component: L1 (3 objects)")) << r.out;
  EXPECT_TRUE(pcbhosttest::Contains(r.out, "component: L2 (3 objects)")) << r.out;
}

TEST_F(FieldLibraries, AComponentIsNeverDrawnIntoAnotherAndItsLossIsReported) {
  const std::string pad = "(multiLayer (pad (padNum 1) (pt 0 0)))";
  const std::string longName(300, 'L');
  const std::string path = Write(
      "names.lia", "VEXAL_ASCII \"names.lia\"\r\n(library \"L\"\r\n"
                   "(patternDef \"P\" " + pad + ")\r\n"
                   "(compDef \"A\" (originalName \"A|B\") (attachedPattern (patternName \"P\")))\r\n"
                   "(compDef \"Long\" (originalName \"" + longName + "\") (attachedPattern (patternName \"P\")))\r\n"
                   "(compDef \"Lost\" (originalName \"Lost\") (attachedPattern (patternName \"Nowhere\")))\r\n"
                   "(compDef \"Plain\" (attachedPattern (patternName \"P\")))\r\n"
                   "(compDef \"\" (attachedPattern (patternName \"P\")))\r\n)\r\n");
  const auto r = Run("run LoadKIVOPCB LoadKIVOPCBLibrary " + pcbhosttest::Quote("FileName=" + path) + " --quiet");
  ASSERT_EQ(r.code, 0) << r.err;
  // Each drawn component holds its own pad, and nothing more.
  EXPECT_TRUE(pcbhosttest::Contains(r.out, "component: A_B (1 objects)")) << r.out;
  // The 300-character name is drawn under its first 246 characters.
  EXPECT_TRUE(pcbhosttest::Contains(r.out, "component: " + longName.substr(0, 246) + " (1 objects)")) << r.out;
  EXPECT_TRUE(pcbhosttest::Contains(r.out, "component: Plain (1 objects)")) << r.out;
  EXPECT_FALSE(pcbhosttest::Contains(r.out, "component: Lost")) << r.out;
  const std::string report = Report("names.lia");
  EXPECT_TRUE(pcbhosttest::Contains(report, "Component A|B is named A_B in the library"));
  // The report quotes the first 255 characters of the original name.
  EXPECT_TRUE(pcbhosttest::Contains(report, "Component " + longName.substr(0, 255) + " is named"));
  EXPECT_TRUE(pcbhosttest::Contains(
      report, "Component Lost names the pattern Nowhere, which the library does not hold; the component is skipped"));
  // Without any name the host makes no component: nothing is drawn.
  EXPECT_TRUE(pcbhosttest::Contains(report, "Component  could not be made in the library and is skipped"));
  // Three pads in all, one each for A, Long and Plain. Lost and the nameless component add none,
  // so no component was drawn into another.
  EXPECT_TRUE(pcbhosttest::Contains(r.out, "objects: 3 pad\n")) << r.out;
}

// ---- The stand-in host's new pad --------------------------------------------------------------

TEST(FieldFiles, TheExampleBoardsSurfaceMountTestPointArrivesOneSided) {
  const auto board = NewBoard();
  ASSERT_TRUE(Import(ReadText(SourceFolder() / "examples/vexal/small-board.pcb"), "small-board.pcb"));
  // If several pads were named TP1, the last one found would be kept.
  const tarvex::Object* testPoint = nullptr;
  for (const auto* pad : ObjectsOf(board, tarvex::kPad))
    if (pad->Name == "TP1") testPoint = pad;
  ASSERT_NE(testPoint, nullptr);
  EXPECT_EQ(testPoint->Layer, tarvex::kTopLayer);
  // No hole: the test point is surface mount, on the top layer only.
  EXPECT_EQ(testPoint->HoleSize, 0);
  EXPECT_EQ(testPoint->BottomXSize, Mil(60));
  EXPECT_EQ(testPoint->TopShape, tarvex::kRectangle);
}

}  // namespace
