// pcbhost --kicad: the choices of the KiCad writer that KiCad's loader does
// not show by counting (tests/kicad/ loads every export with KiCad itself),
// on tiny documents of the stand-in host module, and the options and the
// summary of the program end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/pcbhost/KicadExport.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/PcbhostRunner.h"

namespace {

namespace fs = std::filesystem;
using pcbhosttest::Contains;
using pcbhosttest::Slurp;
using tarvex::Object;
using tarvex::THandle;

constexpr int32_t kMil = 10000;

class KicadWriter : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    board = host.NewDocument("PCB", "/boards/tiny.PcbDoc");
    ASSERT_NE(board, 0u);
    out = fs::temp_directory_path() / ("kicad_writer_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(out);
  }
  void TearDown() override { fs::remove_all(out); }

  THandle Add(uint8_t kind, const std::function<void(Object&)>& set) {
    return hosttest::AddObject(api, host, board, kind, set);
  }
  THandle Net(const std::string& name) {
    return Add(tarvex::kNet, [&](Object& o) { o.Name = name; });
  }
  void Track(uint8_t layer, THandle net = 0) {
    Add(tarvex::kTrack, [&](Object& o) { o.Layer = layer, o.X2 = 100 * kMil, o.Net = net; });
  }

  // Exports the board; answers the board file's text.
  std::string Export(const std::vector<std::string>& rows = {}) {
    pcbhost::KicadOptions o;
    o.Wanted = true;
    o.Out = (out / "tiny.kicad_pcb").string();
    o.LayerRows = rows;
    std::string error;
    result = {};
    EXPECT_TRUE(pcbhost::ExportKicad(host, board, o, pcbhost::CodePage::Cp1252, result, error)) << error;
    return Slurp(out / "tiny.kicad_pcb");
  }
  std::string CopperLayers(const std::string& text) {
    std::string layers;
    // The lines of the layer list that name copper layers, in order.
    size_t at = text.find("(layers\n");
    const size_t end = text.find("  )", at);
    while ((at = text.find("\n    (", at + 1)) < end) {
      const std::string line = text.substr(at + 5, text.find('\n', at + 1) - at - 5);
      if (Contains(line, ".Cu\"")) layers += line + "\n";
    }
    return layers;
  }
  std::string NotCarried() {
    std::string s;
    for (const auto& [what, n] : result.NotCarried) s += std::to_string(n) + " " + what + "\n";
    return s;
  }

  THandle board = 0;
  fs::path out;
  pcbhost::KicadExportResult result;
};

// The copper stack: the document's (top, bottom), then the mid layers and
// planes that hold something or carry a net, in their order, before the
// bottom; an odd count gets an empty inner layer, as KiCad takes only even
// ones; planes are power layers.
TEST_F(KicadWriter, TheCopperStackComesFromTheDocument) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Layers;  // a track on each
    const char* PlaneNet;         // of Internal Plane 2, or none
    const char* Copper;
  };
  const Case cases[] = {
      {"two layers", {tarvex::kTopLayer}, nullptr,
       "(0 \"F.Cu\" signal)\n(31 \"B.Cu\" signal)\n"},
      {"a plane with a net and nothing on it", {}, "VCC",
       "(0 \"F.Cu\" signal)\n(1 \"In1.Cu\" power)\n(2 \"In2.Cu\" signal)\n(31 \"B.Cu\" signal)\n"},
      {"mid layers in their order, then planes", {tarvex::kMidLayer1 + 4, tarvex::kInternalPlane1, tarvex::kMidLayer1},
       nullptr,
       "(0 \"F.Cu\" signal)\n(1 \"In1.Cu\" signal)\n(2 \"In2.Cu\" signal)\n(3 \"In3.Cu\" power)\n"
       "(4 \"In4.Cu\" signal)\n(31 \"B.Cu\" signal)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    host.Reset();
    board = host.NewDocument("PCB", "/boards/tiny.PcbDoc");
    for (uint8_t layer : c.Layers) Track(layer);
    if (c.PlaneNet) host.GetDocumentMutable(board)->Layers[tarvex::kInternalPlane1 + 1].NetName = c.PlaneNet;
    EXPECT_EQ(CopperLayers(Export()), c.Copper);
  }
}

// A row of --kicad-layer moves a host layer; one that names a deeper inner
// layer makes the board that deep; "none" leaves the layer out, and its
// objects are listed as not carried.
TEST_F(KicadWriter, RowsOfTheUserChangeTheTable) {
  Track(tarvex::kMidLayer1);
  Track(tarvex::kMechanical1 + 2);
  const std::string text = Export({"Mid Layer 1=In3.Cu", "Mechanical Layer 3=none"});
  EXPECT_EQ(CopperLayers(text),
            "(0 \"F.Cu\" signal)\n(1 \"In1.Cu\" signal)\n(2 \"In2.Cu\" signal)\n(3 \"In3.Cu\" signal)\n"
            "(4 \"In4.Cu\" signal)\n(31 \"B.Cu\" signal)\n");
  EXPECT_TRUE(Contains(text, "(layer \"In3.Cu\")")) << text;
  EXPECT_EQ(NotCarried(), "1 tracks on Mechanical Layer 3, which has no KiCad layer (map it with --kicad-layer)\n");
}

// KiCad names each net once: a second net of a name gets "_2", and the
// loss is said; pads and tracks keep their own net.
TEST_F(KicadWriter, NetsOfOneNameStayApart) {
  const THandle first = Net("GND"), second = Net("GND");
  Track(tarvex::kTopLayer, first);
  Track(tarvex::kBottomLayer, second);
  const std::string text = Export();
  EXPECT_TRUE(Contains(text, "(net 1 \"GND\")\n  (net 2 \"GND_2\")")) << text;
  EXPECT_TRUE(Contains(text, "(layer \"F.Cu\") (net 1))")) << text;
  EXPECT_TRUE(Contains(text, "(layer \"B.Cu\") (net 2))")) << text;
  EXPECT_EQ(NotCarried(), "1 nets renamed, as KiCad names each net once\n");
}

// Pads by shape: round square a circle, round oblong an oval, octagonal a
// rectangle with its corners cut (a regular octagon when square); a through
// pad whose copper is no larger than its hole is a plain hole.
TEST_F(KicadWriter, PadsTakeKicadsShapes) {
  const auto pad = [&](const char* name, int32_t xs, int32_t ys, uint8_t shape, uint8_t layer, int32_t hole) {
    Add(tarvex::kPad, [&](Object& o) {
      o.Text = name, o.Name = name, o.Layer = layer, o.HoleSize = hole;
      o.TopXSize = xs, o.TopYSize = ys, o.TopShape = shape;
    });
  };
  pad("A", 60 * kMil, 60 * kMil, tarvex::kRound, tarvex::kMultiLayer, 30 * kMil);
  pad("B", 80 * kMil, 40 * kMil, tarvex::kRound, tarvex::kTopLayer, 0);
  pad("C", 70 * kMil, 70 * kMil, tarvex::kOctagonal, tarvex::kBottomLayer, 0);
  pad("D", 30 * kMil, 30 * kMil, tarvex::kRound, tarvex::kMultiLayer, 40 * kMil);
  const std::string text = Export();
  EXPECT_TRUE(Contains(text, "(pad \"A\" thru_hole circle (at 0 0) (size 1.524 1.524) (drill 0.762) "
                             "(layers \"*.Cu\" \"*.Mask\"))")) << text;
  EXPECT_TRUE(Contains(text, "(pad \"B\" smd oval (at 0 0) (size 2.032 1.016) "
                             "(layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))")) << text;
  EXPECT_TRUE(Contains(text, "(pad \"C\" smd roundrect (at 0 0) (size 1.778 1.778) (layers \"B.Cu\" \"B.Paste\" "
                             "\"B.Mask\") (roundrect_rratio 0) (chamfer_ratio 0.292893) "
                             "(chamfer top_left top_right bottom_left bottom_right))")) << text;
  EXPECT_TRUE(Contains(text, "(pad \"D\" np_thru_hole circle (at 0 0) (size 1.016 1.016) (drill 1.016)")) << text;
  // A free pad on the bottom stands in a footprint of the bottom side.
  EXPECT_TRUE(Contains(text, "(footprint \"pcbhost:FreePad\" (layer \"B.Cu\")")) << text;
}

// Vias span the KiCad layers of their ends: the outer layers make a through
// via, any inner end a blind or buried one.
TEST_F(KicadWriter, ViasSpanTheirLayers) {
  const auto via = [&](uint8_t from, uint8_t to) {
    Add(tarvex::kVia, [&](Object& o) { o.StartLayer = from, o.EndLayer = to; });
  };
  Track(tarvex::kMidLayer1);
  Track(tarvex::kMidLayer1 + 1);
  via(tarvex::kTopLayer, tarvex::kBottomLayer);
  via(tarvex::kTopLayer, tarvex::kMidLayer1);
  via(tarvex::kMidLayer1, tarvex::kMidLayer1 + 1);
  std::string vias;
  const std::string text = Export();
  for (size_t at = text.find("  (via "); at != std::string::npos; at = text.find("  (via ", at + 1)) {
    const std::string line = text.substr(at, text.find('\n', at) - at);
    vias += line.substr(0, line.find("(at")) + line.substr(line.find(") (size") + 2) + "\n";
  }
  EXPECT_EQ(vias,
            "  (via (size 1.27) (drill 0.7112) (layers \"F.Cu\" \"B.Cu\") (net 0))\n"
            "  (via blind (size 1.27) (drill 0.7112) (layers \"F.Cu\" \"In1.Cu\") (net 0))\n"
            "  (via blind (size 1.27) (drill 0.7112) (layers \"In1.Cu\" \"In2.Cu\") (net 0))\n");
}

// Texts stand on their insertion point and run to the right (to the left
// when mirrored): KiCad's left and bottom justification, its glyphs as high
// as the host's height and as wide as the host's stroke font runs.
TEST_F(KicadWriter, TextsKeepTheirPlaceTurnAndMirror) {
  Add(tarvex::kText, [](Object& o) {
    o.Layer = tarvex::kBottomOverlay, o.Text = "A\"\\B", o.X = 100 * kMil, o.Rotation = 450;
    o.Height = 90 * kMil, o.StrokeWidth = 9 * kMil, o.Mirrored = 1;
  });
  const std::string text = Export();
  EXPECT_TRUE(Contains(text, "(gr_text \"A\\\"\\\\B\" (at ")) << text;
  EXPECT_TRUE(Contains(text, " 90) (layer \"B.SilkS\")\n    (effects (font (size 2.286 1.693333) (thickness 0.2286)) "
                             "(justify left bottom mirror)))")) << text;
}

// Rules: scopes become conditions and layers; what KiCad cannot express is
// listed, not guessed.
TEST_F(KicadWriter, RulesBecomeCustomRulesOrAreListed) {
  const auto rule = [&](uint8_t kind, const std::vector<tarvex::Subscope>& a, const std::vector<tarvex::Subscope>& b) {
    Add(tarvex::kRule, [&](Object& o) {
      o.Records().RuleKind = kind, o.Records().Scopes[0] = a, o.Records().Scopes[1] = b, o.Records().ClearanceGap = 8 * kMil;
      o.Records().Widths = {20 * kMil, 6 * kMil, 10 * kMil};
    });
  };
  const tarvex::Subscope boardScope{0, "", 0, 0, {}};
  rule(0, {boardScope}, {boardScope});
  rule(0, {{2, "", tarvex::kBottomLayer, 0, {}}, {3, "", 0, 4, {}}}, {{2, "", tarvex::kBottomLayer, 0, {}}, {3, "", 0, 2, {}}});
  rule(2, {{8, "it's", 0, 0, {}}}, {});
  rule(0, {{5, "Some Class", 0, 0, {}}}, {boardScope});
  rule(22, {{5, "ROOM", 0, 0, {}}}, {});
  rule(9, {boardScope}, {});
  Export();
  const std::string rules = Slurp(out / "tiny.kicad_dru");
  EXPECT_EQ(rules,
            "(version 1)\n"
            "\n(rule \"clearance 1\"\n  (constraint clearance (min 0.2032mm)))\n"
            "\n(rule \"clearance 2\"\n  (layer \"B.Cu\")\n"
            "  (condition \"A.Type == 'Pad' && (B.Type == 'Track' || B.Type == 'Arc')\")\n"
            "  (constraint clearance (min 0.2032mm)))\n"
            "\n(rule \"width 3\"\n  (condition \"A.NetName == 'it?s'\")\n"
            "  (constraint track_width (min 0.1524mm) (opt 0.254mm) (max 0.508mm)))\n");
  EXPECT_EQ(NotCarried(),
            "1 rules whose scope KiCad cannot express (a component class, an unknown object kind or a layer left out)\n"
            "1 room rules (KiCad has no placement rooms)\n"
            "1 rules of kind 9 (KiCad has no rule of the kind)\n");
  // The board's clearance is also the project's default.
  EXPECT_TRUE(Contains(Slurp(out / "tiny.kicad_pro"), "\"clearance\": 0.2032,")) << Slurp(out / "tiny.kicad_pro");
}

// ---- pcbhost end to end -------------------------------------------------------------

class PcbhostKicad : public pcbhosttest::PcbhostTest {
 protected:
  PcbhostKicad() : PcbhostTest("pcbhost_kicad_") {}
  std::string Copy(const std::string& source) {
    const fs::path from = fs::path(PCBIMPORT_SOURCE_DIR) / source;
    fs::copy_file(from, folder / from.filename());
    return from.filename().string();
  }
};

TEST_F(PcbhostKicad, BadKicadOptionsAreUsageErrorsBeforeTheImport) {
  const std::string board = Copy("examples/vexal/small-board.pcb");
  const std::pair<const char*, const char*> cases[] = {
      {"--kicad-layer 'Top Layer=F.Cu'", "--kicad-layer needs --kicad OUT"},
      {"--kicad-edge 'Keep Out Layer'", "--kicad-edge needs --kicad OUT"},
      {"--kicad -", "--kicad writes files"},
      {"--kicad b.kicad_pcb --kicad-layer 'Top=F.Cu'", "Top is no host layer"},
      {"--kicad b.kicad_pcb --kicad-layer 'Top Layer=X.Cu'", "X.Cu is no KiCad layer"},
      {"--kicad b.kicad_pcb --kicad-layer 'Top Layer'", "is not HOST=KICAD"},
      {"--kicad b.kicad_pcb --kicad-edge Nowhere", "Nowhere is no host layer"},
      {"--kicad", "--kicad needs a value"},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(options);
    const pcbhosttest::Result r = Run("import " + board + " " + options);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Contains(r.err, message)) << r.err;
    EXPECT_FALSE(fs::exists(folder / "small-board.rpt"));  // nothing was imported
    EXPECT_FALSE(fs::exists(folder / "b.kicad_pcb"));
  }
}

TEST_F(PcbhostKicad, TheSummaryNamesTheFilesAndWhatKiCadHasNoPlaceFor) {
  const std::string board = Copy("examples/vexal/small-board.pcb");
  pcbhosttest::Result r = Run("import " + board + " --kicad out/b.kicad_pcb");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Contains(r.out,
                       "kicad: out/b.kicad_pcb\nkicad: out/b.kicad_dru\nkicad: out/b.kicad_pro\n"
                       "not carried to KiCad: 2 polygons hatched in one direction only (KiCad hatches both ways: "
                       "written as 90-degree grids)\n"
                       "not carried to KiCad: 2 room rules (KiCad has no placement rooms)\n"
                       "not carried to KiCad: 1 component classes (KiCad has no component classes)\n"))
      << r.out;
  EXPECT_TRUE(Contains(Slurp(folder / "out/b.kicad_pcb"), "(kicad_pcb (version 20211014) (generator pcbhost)"));

  const std::string board5 = Copy("examples/sarnovik/board5.pcb");
  r = Run("import " + board5 + " --kicad b5.kicad_pcb --json - --kicad-edge 'Mechanical Layer 1'");
  ASSERT_EQ(r.code, 0) << r.err;
  // With the document on standard output the summary goes to standard error.
  EXPECT_TRUE(Contains(r.err, "kicad: b5.kicad_pro\nkicad: nothing left behind\n")) << r.err;
}

TEST_F(PcbhostKicad, ALibraryBecomesAFootprintFolder) {
  const std::string library = Copy("examples/vexal/small-library.lia");
  const pcbhosttest::Result r =
      Run("run LoadKIVOPCB LoadKIVOPCBLibrary FileName=" + library + " --kicad lib.kicad_pcb");
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* name : {"RES", "DIODE", "LED"}) {
    const std::string mod = Slurp(folder / "lib.pretty" / (std::string(name) + ".kicad_mod"));
    EXPECT_EQ(mod.rfind("(footprint \"" + std::string(name) + "\" (version 20211014)", 0), 0u) << mod;
  }
  EXPECT_FALSE(fs::exists(folder / "lib.kicad_pcb"));
  EXPECT_TRUE(Contains(r.out, "kicad: lib.pretty/LED.kicad_mod\nkicad: nothing left behind\n")) << r.out;
}

TEST_F(PcbhostKicad, AFileThatCannotBeWrittenIsAnErrorAfterTheImport) {
  const std::string board = Copy("examples/vexal/small-board.pcb");
  Write("plain", "a file, not a folder");
  const pcbhosttest::Result r = Run("import " + board + " --kicad plain/b.kicad_pcb");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Contains(r.out, "imported by LoadVexal")) << r.out;
  EXPECT_TRUE(Contains(r.err, "pcbhost: cannot write plain/b.kicad_pcb")) << r.err;
}

}  // namespace
