// Whole imports through the loaded plug-in into the stand-in host: what the
// board document holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/PcbTypes.h"
#include "platform/Platform.h"
#include "tests/sarnovik/SarnovikHarness.h"

namespace sarnoviktest {
namespace {

using Nodes = std::vector<std::string>;

TEST_F(SarnovikImport, DescribesItsFiles) {
  // The whole description must match, including the file filter in parentheses.
  EXPECT_STREQ(LoadedPlugin().GetPcbImporterDescription(), "Sarnovik Files (*.PCB)");
}

TEST_F(SarnovikImport, RecognisesTheHeaderWordInTheFirstLine) {
  struct Case {
    std::string content;
    uint8_t recognised;
  };
  // Each case pairs file content with the expected answer. The header may sit anywhere in the
  // first line and in any letter case. Formats 4 and 5 pass and 6 does not, and a doubled space
  // breaks the match. An empty file, and one whose header is on the second line, are both refused.
  const Case cases[] = {
      {"PCB FILE 4\n", 1},
      {"PCB FILE 5\r\n", 1},
      {"pcb file 5\n", 1},
      {"Sarnovik Pcb File 4 rev 2", 1},
      {"PCB FILE 4" + std::string(300, '.') + "\n", 1},
      {"PCB FILE 6\n", 0},
      {"PCB  FILE 4\n", 0},
      {"", 0},
      {"\nPCB FILE 4\n", 0},
      {std::string(250, '.') + "PCB FILE 4\n", 0},  // beyond the first 255 characters
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 40));
    // Each case gets its own file r0.pcb, r1.pcb and so on, because WriteFile names files only by
    // test and the given name.
    EXPECT_EQ(Recognise(WriteFile("r" + std::to_string(i++) + ".pcb", c.content)), c.recognised);
  }
  // A path that does not exist gives 0 rather than any failure.
  EXPECT_EQ(Recognise(::testing::TempDir() + "no-such-file.pcb"), 0);
}

TEST_F(SarnovikImport, AnUnrecognisedFileTouchesNeitherBoardNorProgress) {
  // Format 6 is refused before anything is read, so there are no objects and no progress run.
  EXPECT_EQ(ImportText("PCB FILE 6\nFT\n0 0 10 10 10 1\n"), 0);
  EXPECT_TRUE(OnBoard().empty());
  EXPECT_TRUE(Host().Progress().empty());
  // A file that does not exist: nothing at all.
  EXPECT_EQ(Import(::testing::TempDir() + "missing.pcb"), 0);
  EXPECT_TRUE(Host().Progress().empty());
}

TEST_F(SarnovikImport, AFileOfOnlyAHeaderImportsNothing) {
  // A recognised file with no records still reports success.
  EXPECT_EQ(Import(DataFile("header-only.pcb")), 1);
  EXPECT_TRUE(OnBoard().empty());
}

TEST_F(SarnovikImport, EveryTopLevelRecordReachesTheBoardInHostUnits) {
  // CR LF line ends.
  ASSERT_EQ(Import(DataFile("records.pcb")), 1);
  const auto all = OnBoard();
  // Six objects are expected in file order: track, arc, via, fill, pad and text.
  ASSERT_EQ(all.size(), 6u);

  const Object& track = *all[0];
  EXPECT_EQ(track.Kind, okTrack);
  EXPECT_EQ(track.Layer, BottomLayer);
  EXPECT_EQ(track.X, U(100));
  EXPECT_EQ(track.Y, U(200));
  EXPECT_EQ(track.X2, U(300));
  EXPECT_EQ(track.Y2, U(400));
  EXPECT_EQ(track.Width, U(10));

  const Object& arc = *all[1];
  EXPECT_EQ(arc.Kind, okArc);
  EXPECT_EQ(arc.Layer, TopLayer);
  EXPECT_EQ(arc.X, U(500));
  EXPECT_EQ(arc.Y, U(600));
  EXPECT_EQ(arc.Radius, U(50));
  EXPECT_EQ(arc.StartAngle, 270.0);  // code 9
  EXPECT_EQ(arc.EndAngle, 90.0);
  EXPECT_EQ(arc.Width, U(8));

  const Object& via = *all[2];
  EXPECT_EQ(via.Kind, okVia);
  EXPECT_EQ(via.X, U(700));
  EXPECT_EQ(via.Y, U(800));
  EXPECT_EQ(via.Size, U(50));
  EXPECT_EQ(via.HoleSize, U(28));
  EXPECT_EQ(via.StartLayer, TopLayer);
  EXPECT_EQ(via.EndLayer, BottomLayer);

  const Object& fill = *all[3];
  EXPECT_EQ(fill.Kind, okFill);
  EXPECT_EQ(fill.Layer, InternalPlane1);
  EXPECT_EQ(fill.X, U(10));
  EXPECT_EQ(fill.Y, U(20));
  EXPECT_EQ(fill.X2, U(30));
  EXPECT_EQ(fill.Y2, U(40));

  const Object& pad = *all[4];
  EXPECT_EQ(pad.Kind, okPad);
  EXPECT_EQ(pad.Layer, MultiLayer);
  EXPECT_EQ(pad.Name, "PAD1");
  EXPECT_EQ(pad.X, U(900));
  EXPECT_EQ(pad.Y, U(1000));
  EXPECT_EQ(pad.HoleSize, U(30));
  EXPECT_EQ(pad.ExtraWord, 1);  // plane connection code 2, not named by a net

  const Object& text = *all[5];
  EXPECT_EQ(text.Kind, okText);
  EXPECT_EQ(text.Text, "HELLO");
  EXPECT_EQ(text.Layer, TopOverlay);
  EXPECT_EQ(text.X, U(1100));
  EXPECT_EQ(text.Y, U(1200));
  EXPECT_EQ(text.Height, U(50));
  EXPECT_EQ(text.Rotation, 90.0);
  EXPECT_EQ(text.Mirrored, 0);
  EXPECT_EQ(text.Font, 1);  // the file's font 3 is not used
  EXPECT_EQ(text.StrokeWidth, 73333);

  // The import sets no flag bits on any of the six objects.
  for (const Object* o : all) EXPECT_EQ(o->Flags, 0) << int(o->Kind);
}

TEST_F(SarnovikImport, RecordsContinueOverLineEndsAndOnlyExactKeywordsStartOne) {
  ASSERT_EQ(Import(DataFile("records-layout.pcb")), 1);
  const auto all = OnBoard();
  // "FP " and "FT<tab>" are not keywords; "PG" is only counted.
  ASSERT_EQ(all.size(), 3u);
  // The first track is split over lines in the file, yet its X2, width and layer still come
  // through.
  EXPECT_EQ(all[0]->Kind, okTrack);
  EXPECT_EQ(all[0]->X2, U(3));
  EXPECT_EQ(all[0]->Width, U(5));
  EXPECT_EQ(all[0]->Layer, BottomLayer);
  EXPECT_EQ(all[1]->Kind, okText);
  EXPECT_EQ(all[1]->Height, U(30));
  EXPECT_EQ(all[1]->Layer, TopOverlay);
  EXPECT_EQ(all[1]->Text, "TEXT AFTER A SPLIT LINE");
  EXPECT_EQ(all[2]->Kind, okFill);
  EXPECT_EQ(all[2]->Layer, MidLayer14);
}

TEST_F(SarnovikImport, FileLayersGoToHostLayers) {
  struct Case {
    int fileLayer;
    uint8_t host;
  };
  const Case cases[] = {
      {1, TopLayer},      {2, MidLayer1},       {3, MidLayer2},       {4, MidLayer3},
      {5, MidLayer14},    {6, BottomLayer},     {7, TopOverlay},      {8, BottomOverlay},
      {9, InternalPlane1}, {10, InternalPlane2}, {11, Mechanical1},   {12, KeepOutLayer},
      {13, MultiLayer},
      // Outside the table: the legacy layer id, or no layer.
      {16, BottomLayer},  {34, MultiLayer},     {43, NoLayer},        {0, NoLayer},
      {-5, NoLayer},
  };
  // One track per case, with the case's file layer as the sixth number; tracks come back in file
  // order, so tracks[i] belongs to cases[i].
  std::string file = "PCB FILE 4\n";
  for (const auto& c : cases) file += "FT\n0 0 10 10 10 " + std::to_string(c.fileLayer) + "\n";
  ASSERT_EQ(ImportText(file), 1);
  const auto tracks = OnBoard(okTrack);
  ASSERT_EQ(tracks.size(), std::size(cases));
  for (size_t i = 0; i < tracks.size(); ++i)
    EXPECT_EQ(tracks[i]->Layer, cases[i].host) << "file layer " << cases[i].fileLayer;
}

TEST_F(SarnovikImport, PadShapesAndSizes) {
  struct Case {
    int code;
    uint8_t shape;
    int32_t x, y;  // mils
  };
  // Codes 1 and 3 force the Y size to the X size, so a 60 by 80 line gives 60 by 60. Codes 4 to 6
  // give round pads with both sizes kept, 0 and 7 come through as shapes 0 and 7, and 258 is
  // expected to act as 2.
  const Case cases[] = {
      {1, psRound, 60, 60},   {2, psRectangle, 60, 80}, {3, psOctagonal, 60, 60},
      {4, psRound, 60, 80},   {5, psRound, 60, 80},     {6, psRound, 60, 80},
      {0, 0, 60, 80},         {7, 7, 60, 80},           {258, psRectangle, 60, 80},
  };
  std::string file = "PCB FILE 4\n";
  for (const auto& c : cases)
    file += "FP\n0 0 60 80 " + std::to_string(c.code) + " 30 1 13\nP\n";
  ASSERT_EQ(ImportText(file), 1);
  const auto pads = OnBoard(okPad);
  ASSERT_EQ(pads.size(), std::size(cases));
  for (size_t i = 0; i < pads.size(); ++i) {
    SCOPED_TRACE(cases[i].code);
    const Object& p = *pads[i];
    EXPECT_EQ(p.TopShape, cases[i].shape);
    // The same shape and sizes are expected on the top, middle and bottom layers.
    EXPECT_EQ(p.MidShape, cases[i].shape);
    EXPECT_EQ(p.BottomShape, cases[i].shape);
    EXPECT_EQ(p.TopXSize, U(cases[i].x));
    EXPECT_EQ(p.TopYSize, U(cases[i].y));
    EXPECT_EQ(p.MidXSize, U(cases[i].x));
    EXPECT_EQ(p.MidYSize, U(cases[i].y));
    EXPECT_EQ(p.BottomXSize, U(cases[i].x));
    EXPECT_EQ(p.BottomYSize, U(cases[i].y));
  }
}

TEST_F(SarnovikImport, PlaneConnectionCodesOfPads) {
  struct Case {
    int code;
    uint16_t extraWord;
  };
  // Pairs of file code and expected ExtraWord: 0 and 1 both give 0, and 9 gives the same as 7.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 5}, {6, 3}, {7, 6}, {9, 6}};
  std::string file = "PCB FILE 4\n";
  for (const auto& c : cases) file += "FP\n0 0 60 60 1 30 " + std::to_string(c.code) + " 13\nP\n";
  ASSERT_EQ(ImportText(file), 1);
  const auto pads = OnBoard(okPad);
  ASSERT_EQ(pads.size(), std::size(cases));
  for (size_t i = 0; i < pads.size(); ++i)
    EXPECT_EQ(pads[i]->ExtraWord, cases[i].extraWord) << "code " << cases[i].code;
}

TEST_F(SarnovikImport, StringsGetStrokeWidthRotationAndMirror) {
  struct Case {
    int height;
    std::string orientation;
    int32_t stroke;
    double rotation;
    bool mirrored;
  };
  // Heights 20, 70 and 100 give U(6), U(8) and U(10), and 50 gives 73333 as in the records test.
  // Orientation 16 is expected mirrored and unrotated, 17 mirrored at 270, 33 mirrored at 90, and
  // 48 unmirrored at 180. Writing 1.6E1 behaves as 16, and a leading plus sign is accepted. 2.5
  // gives 180 and 3.5 gives 0.
  const Case cases[] = {
      {20, "0", U(6), 0, false},        {50, "1", 73333, 90, false},
      {70, "16", U(8), 0, true},        {100, "17", U(10), 270, true},
      {100, "33", U(10), 90, true},     {100, "48", U(10), 180, false},
      {100, "2.5", U(10), 180, false},  {100, "3.5", U(10), 0, false},
      {100, "1.6E1", U(10), 0, true},   {100, "+2", U(10), 180, false},
      // Too small for a double: 0.
      {100, "1e-400", U(10), 0, false}, {100, "-7.5e-999", U(10), 0, false},
  };
  std::string file = "PCB FILE 4\n";
  for (const auto& c : cases)
    file += "FS\n0 0 " + std::to_string(c.height) + " " + c.orientation + " 1 7\nT\n";
  ASSERT_EQ(ImportText(file), 1);
  const auto texts = OnBoard(okText);
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(cases[i].orientation);
    EXPECT_EQ(texts[i]->StrokeWidth, cases[i].stroke);
    EXPECT_EQ(texts[i]->Rotation, cases[i].rotation);
    EXPECT_EQ(texts[i]->Mirrored != 0, cases[i].mirrored);
  }
}

TEST_F(SarnovikImport, ArcCodesGiveQuadrants) {
  struct Case {
    int code;
    double start, end;
  };
  // Each case is file code, start angle and end angle; 31 is expected to give the same angles as
  // 15, and -7 the same as 9.
  const Case cases[] = {{0, 0, 0},   {5, 0, 90},    {9, 270, 90},   {10, 90, 180},
                        {15, 0, 360}, {31, 0, 360}, {-7, 270, 90}};
  std::string file = "PCB FILE 4\n";
  for (const auto& c : cases) file += "FA\n0 0 50 " + std::to_string(c.code) + " 8 1\n";
  ASSERT_EQ(ImportText(file), 1);
  const auto arcs = OnBoard(okArc);
  ASSERT_EQ(arcs.size(), std::size(cases));
  for (size_t i = 0; i < arcs.size(); ++i) {
    SCOPED_TRACE(cases[i].code);
    EXPECT_EQ(arcs[i]->StartAngle, cases[i].start);
    EXPECT_EQ(arcs[i]->EndAngle, cases[i].end);
  }
}

TEST_F(SarnovikImport, Format5SetsHoles) {
  struct Case {
    std::string header;
    int32_t viaHole, multiPadHole, topPadHole;  // mils
    uint8_t multiPadLayer;
  };
  // Only a first line that begins exactly with PCB FILE 5 switches to format 5. There the via hole
  // and the multi-layer pad's hole become U(32) and the top-layer pad's hole 0, whatever the file
  // says. Lowercase text or a leading space keeps the file's own 40 and 35.
  const Case cases[] = {
      {"PCB FILE 5", 32, 32, 0, MultiLayer},
      {"PCB FILE 5 and more", 32, 32, 0, MultiLayer},
      {"pcb file 5", 40, 35, 35, MultiLayer},  // recognised, read as format 4
      {" PCB FILE 5", 40, 35, 35, MultiLayer},
      {"PCB FILE 4", 40, 35, 35, MultiLayer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    // Every case starts from a reset host, as SetUp does for each test.
    Host().Reset();
    // The first pad's file layer 34 maps to MultiLayer and the second pad's file layer 1 to
    // TopLayer, as in the layer table above.
    ASSERT_EQ(ImportText(c.header + "\nFV\n0 0 60 40\nFP\n0 0 60 60 1 35 1 34\n1\n"
                                    "FP\n0 0 60 60 1 35 1 1\n2\n"),
              1);
    const auto vias = OnBoard(okVia);
    const auto pads = OnBoard(okPad);
    ASSERT_EQ(vias.size(), 1u);
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(vias[0]->HoleSize, U(c.viaHole));
    EXPECT_EQ(pads[0]->HoleSize, U(c.multiPadHole));
    EXPECT_EQ(pads[0]->Layer, c.multiPadLayer);
    EXPECT_EQ(pads[1]->HoleSize, U(c.topPadHole));
    EXPECT_EQ(pads[1]->Layer, TopLayer);
  }
}

TEST_F(SarnovikImport, Format5IgnoresTheHoleValuesItReplaces) {
  struct Case {
    const char* what;
    std::string header, body;
    uint8_t result;
    size_t vias, pads;
  };
  // Holes whose host value (x 10000) would not fit 32 bits.
  const std::string hugeHoles = "FV\n0 0 60 999999999\nFP\n0 0 60 60 1 -2147483648 1 34\n1\n"
                                "FP\n0 0 60 60 1 2147483647 1 1\n2\n";
  // Format 5 replaces the hole values, so values out of range there still pass. Format 4 uses
  // them, so the import fails and nothing is added. Even in format 5 a hole must parse as an
  // integer that fits 32 bits, and the via size, which is still used, is checked.
  const Case cases[] = {
      {"format 5: replaced", "PCB FILE 5", hugeHoles, 1, 1, 2},
      {"format 4: used, so checked", "PCB FILE 4", hugeHoles, 0, 0, 0},
      {"format 5: still an integer", "PCB FILE 5", "FV\n0 0 60 4x\n", 0, 0, 0},
      {"format 5: beyond 32 bits", "PCB FILE 5", "FV\n0 0 60 2147483648\n", 0, 0, 0},
      {"format 5: the size is used", "PCB FILE 5", "FV\n0 0 999999 40\n", 0, 0, 0},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Host().Reset();
    // Each case writes its own file h0.pcb, h1.pcb and so on.
    EXPECT_EQ(Import(WriteFile("h" + std::to_string(i++) + ".pcb", c.header + "\n" + c.body)),
              c.result);
    const auto vias = OnBoard(okVia);
    const auto pads = OnBoard(okPad);
    ASSERT_EQ(vias.size(), c.vias);
    ASSERT_EQ(pads.size(), c.pads);
    // Failing cases add nothing, so only the first case's objects are checked further.
    if (c.vias == 0) continue;
    EXPECT_EQ(vias[0]->HoleSize, U(32));
    EXPECT_EQ(vias[0]->Size, U(60));
    EXPECT_EQ(pads[0]->HoleSize, U(32));
    EXPECT_EQ(pads[1]->HoleSize, 0);
  }
}

TEST_F(SarnovikImport, ComponentsWithTheirTextsPrimitivesAndSide) {
  ASSERT_EQ(Import(DataFile("components.pcb")), 1);
  // components.pcb is expected to hold five components and nothing else at the top level.
  ASSERT_EQ(OnBoard(okComponent).size(), 5u);
  // Primitives belong to their component, not to the board.
  EXPECT_EQ(OnBoard().size(), 5u);

  const Object* u1 = Component("U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(u1->Extras().Pattern, "DIP8");
  EXPECT_EQ(u1->X, U(1000));
  EXPECT_EQ(u1->Y, U(2000));
  EXPECT_EQ(u1->Layer, TopLayer);
  EXPECT_EQ(u1->DesignatorVisible, 1);
  EXPECT_EQ(u1->CommentVisible, 0);
  EXPECT_EQ(u1->ExtraByte, 0);  // four numbers on the position line
  const Object& designator = Get(u1->DesignatorText);
  EXPECT_EQ(designator.X, U(300));
  EXPECT_EQ(designator.Y, U(400));
  EXPECT_EQ(designator.Height, U(50));
  EXPECT_EQ(designator.Rotation, 90.0);
  EXPECT_EQ(designator.Layer, TopOverlay);
  const Object& comment = Get(u1->CommentText);
  EXPECT_EQ(comment.Text, "NE555");
  EXPECT_EQ(comment.X, U(100));
  EXPECT_EQ(comment.Height, U(60));
  EXPECT_EQ(comment.Rotation, 0.0);
  // Every kind of sub-record; the "FT" inside the component is skipped.
  EXPECT_EQ(PrimitivesOf(*u1, okPad).size(), 2u);
  EXPECT_EQ(PrimitivesOf(*u1, okTrack).size(), 1u);
  EXPECT_EQ(PrimitivesOf(*u1, okArc).size(), 1u);
  EXPECT_EQ(PrimitivesOf(*u1, okVia).size(), 1u);
  EXPECT_EQ(PrimitivesOf(*u1, okFill).size(), 1u);
  ASSERT_EQ(PrimitivesOf(*u1, okText).size(), 1u);
  EXPECT_EQ(PrimitivesOf(*u1, okText)[0]->Text, "PIN1");
  // Seven primitives in all: two pads and one each of track, arc, via, fill and text.
  EXPECT_EQ(u1->Extras().Primitives.size(), 7u);
  EXPECT_EQ(PrimitivesOf(*u1, okPad)[1]->Name, "2");

  struct Side {
    const char* designator;
    uint8_t layer;
    uint8_t extraByte;
  };
  const Side sides[] = {
      {"R1", BottomLayer, 1},  // pads on multi layer, lines on the bottom overlay; fifth number 1
      {"R2", TopLayer, 0},     // a top-overlay line before the bottom one; fifth number 2
      {"C1", TopLayer, 1},     // nothing inside; fifth number 0
      {"Q1", BottomLayer, 0},  // copper only on the bottom layer
  };
  // Each component's side and ExtraByte are checked against the table.
  for (const auto& s : sides) {
    SCOPED_TRACE(s.designator);
    const Object* c = Component(s.designator);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Layer, s.layer);
    EXPECT_EQ(c->ExtraByte, s.extraByte);
  }
  // R1's designator text is mirrored, and C1's designator is hidden.
  EXPECT_EQ(Get(Component("R1")->DesignatorText).Mirrored, 1);
  EXPECT_EQ(Component("C1")->DesignatorVisible, 0);
}

TEST_F(SarnovikImport, NetsConnectTheirPadsAndNamePlanes) {
  ASSERT_EQ(Import(DataFile("nets.pcb")), 1);
  ASSERT_EQ(OnBoard(okNet).size(), 3u);
  const Object* gnd = NetNamed("GND");
  const Object* vcc = NetNamed("VCC");
  const Object* out = NetNamed("OUT");
  ASSERT_TRUE(gnd && vcc && out);
  // Nodes not on the board are passed over; R1 lies on the bottom side.
  EXPECT_EQ(NodesOf(*gnd), (Nodes{"U1-1", "R1-2"}));
  EXPECT_EQ(NodesOf(*vcc), (Nodes{"U1-8"}));
  EXPECT_EQ(NodesOf(*out), (Nodes{"R1-1"}));
  EXPECT_EQ(Component("R1")->Layer, BottomLayer);
  // Plane connection codes 2 and 4 name the first and the second plane.
  EXPECT_EQ(PlaneNetName(1), "GND");
  EXPECT_EQ(PlaneNetName(2), "VCC");
  EXPECT_EQ(PlaneNetName(3), "(No Net)");
  // A pad named by a net has its plane connection cleared; others keep it.
  const Object* u1 = Component("U1");
  ASSERT_NE(u1, nullptr);
  const auto pads = PrimitivesOf(*u1, okPad);
  // U1 holds four pads; the first two are named by nets, so their ExtraWord is cleared, while pad
  // 4 keeps ExtraWord 3.
  ASSERT_EQ(pads.size(), 4u);
  EXPECT_EQ(pads[0]->ExtraWord, 0);
  EXPECT_EQ(pads[1]->ExtraWord, 0);
  EXPECT_EQ(pads[3]->Name, "4");
  EXPECT_EQ(pads[3]->ExtraWord, 3);
  // The "FT" inside VCC's block is not a track.
  EXPECT_TRUE(OnBoard(okTrack).empty());
}

TEST_F(SarnovikImport, NetsBetweenComponentsFindThePadsAWalkOfTheBoardWouldFind) {
  // Each component followed by a net naming it and the components before it;
  // a second U1 (top side) and a U2 on the bottom come later: the first
  // component of a designator on the top side answers, else the bottom's.
  const auto comp = [](const std::string& designator, int side) {
    // Side 8 puts the component's CT line on file layer 8, the bottom overlay, which places the
    // component on the bottom side; any other side uses layer 7.
    const std::string overlay = side == 8 ? "8" : "7";
    return "COMP\n" + designator + "\nP\nC\n0 0 40 0 1 7\n0 0 40 0 1 7\n0 0 1 1\n"
           "CT\n0 0 10 0 8 " + overlay + "\nCP\n0 0 60 60 1 30 1 13\n1\nCP\n0 0 60 60 1 30 1 13\n2\nENDCOMP\n";
  };
  const auto net = [](const std::string& name, const std::string& nodes) {
    // A net lists one node per line between ( and ).
    return "NETDEF\n" + name + "\n(\n" + nodes + ")\n";
  };
  // Order: U1 on top with net A on U1-1; U2 on the bottom with net B on U2-1 and U1-2; a second U1
  // on top with net C on U1-1, U2-2 and the absent U3-1; then U2 on top with net D on U2-1.
  ASSERT_EQ(ImportText("PCB FILE 4\n" + comp("U1", 7) + net("A", "U1-1\n") + comp("U2", 8) +
                       net("B", "U2-1\nU1-2\n") + comp("U1", 7) + net("C", "U1-1\nU2-2\nU3-1\n") +
                       comp("U2", 7) + net("D", "U2-1\n")),
            1);
  const auto components = OnBoard(okComponent);
  ASSERT_EQ(components.size(), 4u);
  EXPECT_EQ(components[1]->Layer, BottomLayer);
  EXPECT_EQ(NodesOf(*NetNamed("A")), Nodes{});  // its pad went to C, the last net naming it
  // B holds U2-1 of the bottom U2 and U1-2 of the first U1, listed in the host's object order.
  EXPECT_EQ(NodesOf(*NetNamed("B")), (Nodes{"U1-2", "U2-1"}));
  // The first U1 on the top side; U2 on the bottom while no U2 is on the top.
  const auto first = PrimitivesOf(*components[0], okPad);
  // C's U1-1 lands on the first U1, taking it from A, while the second U1's pad stays on no net.
  EXPECT_EQ(Get(first[0]->Handle).Net, NetNamed("C")->Handle);
  EXPECT_EQ(PrimitivesOf(*components[2], okPad)[0]->Net, 0u);
  // C's U2-2 lands on the bottom U2, the only U2 present at that point.
  EXPECT_EQ(PrimitivesOf(*components[1], okPad)[1]->Net, NetNamed("C")->Handle);
  // Once a top-side U2 exists it answers before the bottom one.
  EXPECT_EQ(PrimitivesOf(*components[3], okPad)[0]->Net, NetNamed("D")->Handle);
  // The bottom U2's pad 1 keeps net B, since D went to the top U2.
  EXPECT_EQ(PrimitivesOf(*components[1], okPad)[0]->Net, NetNamed("B")->Handle);
}

TEST_F(SarnovikImport, TheLastNetNamingAPlaneWins) {
  // Two board pads with plane codes 2 and 3, and a component J1 with the same two codes; net A
  // names J1-1 and net B names J1-2.
  ASSERT_EQ(ImportText("PCB FILE 4\nFP\n0 0 60 60 1 30 2 13\n1\nFP\n0 0 60 60 1 30 3 13\n2\n"
                       "COMP\nJ1\nP\nC\n0 0 40 0 1 7\n0 0 40 0 1 7\n0 0 1 1\n"
                       "CP\n0 0 60 60 1 30 2 13\n1\nCP\n0 0 60 60 1 30 3 13\n2\nENDCOMP\n"
                       "NETDEF\nA\n(\nJ1-1\n)\nNETDEF\nB\n(\nJ1-2\n)\n"),
            1);
  // Plane 1 is expected to carry B, the later of the two nets.
  EXPECT_EQ(PlaneNetName(1), "B");
}

TEST_F(SarnovikImport, ANetDefinitionCutOffBeforeItsNodeListMakesNoNet) {
  struct Case {
    std::string tail;  // after "NETDEF"
    uint8_t result;
    size_t nets;
  };
  // The first six cases stop before the node list begins, so the import returns 0 and makes no
  // net.
  const Case cases[] = {
      {"\nGND", 0, 0},          {"\nGND\n", 0, 0},        {"\nGND\n(", 0, 0},
      {"\nGND\n(\n", 0, 0},     {"\nGND\r\n(\r\n", 0, 0}, {"\nGND\n(\n\x1a)\n", 0, 0},
      // Once the node list has begun, the net is made.
      {"\nGND\n(\n)", 1, 1},    {"\nGND\n(\nU1-1", 1, 1},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Host().Reset();
    const std::string path =
        WriteFile("n" + std::to_string(i++) + ".pcb", "PCB FILE 4\nFT\n0 0 10 10 10 1\nNETDEF" + c.tail);
    EXPECT_EQ(Import(path), c.result);
    EXPECT_EQ(OnBoard(okNet).size(), c.nets);
    // The track before NETDEF stays on the board, whatever happens to the net.
    EXPECT_EQ(OnBoard(okTrack).size(), 1u);
    ASSERT_FALSE(Host().Progress().empty());
    // The last progress run is closed even when the import fails.
    EXPECT_TRUE(Host().Progress().back().Finished);
  }
}

TEST_F(SarnovikImport, ProgressRunsTwiceWithTheCountedTotal) {
  const std::string path = DataFile("nets.pcb");
  ASSERT_EQ(Import(path), 1);
  const auto& runs = Host().Progress();
  // One scanning run with no total and no updates, then one loading run.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Title, "Scanning " + path + " (Sarnovik)");
  EXPECT_EQ(runs[0].Total, 0);
  EXPECT_EQ(runs[0].Updates, 0);
  EXPECT_TRUE(runs[0].Finished);
  EXPECT_EQ(runs[1].Title, "Loading " + path + " (Sarnovik)");
  // 2 components, 6 pads, 1 track, 3 nets, 6 node lines, 2 block lines.
  EXPECT_EQ(runs[1].Total, 20);
  // Loading: 12 records, 6 nodes, and the block's 2 lines and its "}".
  EXPECT_EQ(runs[1].Updates, 21);
  EXPECT_TRUE(runs[1].Finished);
  // After the import the host counts no stray progress calls and no live iterators.
  EXPECT_EQ(Host().StrayProgressCalls(), 0);
  EXPECT_EQ(Host().LiveIterators(), 0);
}

TEST_F(SarnovikImport, EscapeAnsweredNoGoesOn) {
  // The second escape check finds the key down, and the scripted No lets loading go on to the end.
  ThePerson().EscapeAtCheck = 2;
  ThePerson().Answers = {platform::idNo};
  EXPECT_EQ(Import(DataFile("components.pcb")), 1);
  ASSERT_EQ(ThePerson().Boxes.size(), 1u);
  EXPECT_EQ(ThePerson().Boxes[0].Text, "Confirm Abort Process");
  EXPECT_EQ(ThePerson().Boxes[0].Caption, "Confirm");
  // Only the low four bits of the box kind are compared with mbYesNo, so other bits may also be
  // set.
  EXPECT_EQ(ThePerson().Boxes[0].Kind & 0x0F, platform::mbYesNo);
  EXPECT_EQ(OnBoard(okComponent).size(), 5u);
}

TEST_F(SarnovikImport, EscapeAnsweredYesStopsAfterTheCurrentRecord) {
  ThePerson().EscapeAtCheck = 2;  // during the second track
  ThePerson().Answers = {platform::idYes};
  // The key is found down at the second check, which falls during the second of the three tracks.
  EXPECT_EQ(ImportText("PCB FILE 4\nFT\n0 0 1 1 10 1\nFT\n0 0 2 2 10 1\nFT\n0 0 3 3 10 1\n"), 0);
  const auto tracks = OnBoard(okTrack);
  ASSERT_EQ(tracks.size(), 2u);  // what was added stays
  EXPECT_EQ(tracks[1]->X2, U(2));
  EXPECT_EQ(ThePerson().EscapeChecks, 2);  // no further question after Yes
  // The import returns 0, yet its progress run is still closed.
  EXPECT_EQ(Host().Progress().back().Finished, true);
}

TEST_F(SarnovikImport, EscapeInsideAComponentKeepsWhatItRead) {
  ThePerson().EscapeAtCheck = 3;  // the component, its first pad, then here
  ThePerson().Answers = {platform::idYes};
  EXPECT_EQ(Import(DataFile("components.pcb")), 0);
  ASSERT_EQ(OnBoard(okComponent).size(), 1u);
  // Only U1, the first component, reaches the board, holding the two primitives read before the
  // third check.
  EXPECT_EQ(OnBoard(okComponent)[0]->Extras().Primitives.size(), 2u);
}

TEST_F(SarnovikImport, OtherMessagesAreDeliveredDuringLoading) {
  // Each message is given as window, message and two more values; both queued messages must be
  // passed on while loading runs.
  ThePerson().Queue = {{7, 15, 1, 2}, {8, 0x200, 3, 4}};
  ASSERT_EQ(Import(DataFile("records.pcb")), 1);
  ASSERT_EQ(ThePerson().Delivered.size(), 2u);
  EXPECT_EQ(ThePerson().Delivered[0].Window, 7u);
  EXPECT_EQ(ThePerson().Delivered[1].Message, 0x200u);
}

TEST_F(SarnovikImport, TheExampleBoardsImport) {
  // The example boards in the source tree must import with these counts and plane nets.
  ASSERT_EQ(Import(std::string(PCBIMPORT_SOURCE_DIR) + "/examples/sarnovik/board4.pcb"), 1);
  EXPECT_EQ(OnBoard(okComponent).size(), 5u);
  EXPECT_EQ(OnBoard(okNet).size(), 5u);
  EXPECT_EQ(OnBoard(okArc).size(), 17u);
  EXPECT_EQ(PlaneNetName(1), "GND");
  EXPECT_EQ(PlaneNetName(2), "VCC");
  EXPECT_EQ(Component("R1")->Layer, BottomLayer);
  EXPECT_EQ(Component("U1")->Layer, TopLayer);

  Host().Reset();
  ASSERT_EQ(Import(std::string(PCBIMPORT_SOURCE_DIR) + "/examples/sarnovik/board5.pcb"), 1);
  // Every via of board5 is expected with hole U(32), the value the format 5 cases above expect.
  for (const Object* via : OnBoard(okVia)) EXPECT_EQ(via->HoleSize, U(32));
  EXPECT_EQ(PlaneNetName(1), "VIN");
  EXPECT_EQ(PlaneNetName(2), "VOUT");
}

}  // namespace
}  // namespace sarnoviktest
