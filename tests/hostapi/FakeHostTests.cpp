// The binding against a recording host module: which names are bound, the
// order in which every record crosses the boundary, and the call sequences of
// the wrappers (pad stacks, class members, rule scopes, the whole board).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbBoard.h"
#include "hostapi/PcbObjects.h"
#include "hostapi/PcbUtil.h"
#include "platform/Platform.h"

namespace {

// The test controls of the recording host.
class Fake {
 public:
  // Wraps the FakeHost_ exports of the recording host module, so a test can steer its answers and
  // read what crossed the boundary.
  explicit Fake(platform::ModuleHandle module) : module_(module) {}
  template <class F>
  F Get(const char* name) const {
    // Looks the export up again on each call. A missing one adds a non-fatal test failure, and the
    // null result is still returned to the caller.
    auto f = reinterpret_cast<F>(platform::FindExport(module_, name));
    if (!f) ADD_FAILURE() << "the recording host has no " << name;
    return f;
  }
  // SetUp calls Reset before every test, so handles, statuses and the log start over each time.
  void Reset() const { Get<void (*)()>("FakeHost_Reset")(); }
  void ClearLog() const { Get<void (*)()>("FakeHost_ClearLog")(); }
  // Each line of the fake's log text is one call across the boundary.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::istringstream in(Get<const char* (*)()>("FakeHost_Log")());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Lines of the log that begin with a prefix.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    // rfind(prefix, 0) == 0 is a starts-with test, so "Set" matches SetShapeOnLayer and
    // SetSizeOnLayer alike.
    for (const auto& line : Log())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // Gives the field text the fake recorded for function fn and handle h, with strings quoted.
  // index picks one element of an indexed record such as LayerPair or Layer; -1 is the default for
  // records without one.
  std::string Record(const char* fn, THandle h, long long index = -1) const {
    return Get<const char* (*)(const char*, uint32_t, long long)>("FakeHost_Record")(fn, h, index);
  }
  // Makes the fake answer status for fn from then on, which drives the wrappers' failure paths.
  void SetStatus(const char* fn, int32_t status) const {
    Get<void (*)(const char*, int32_t)>("FakeHost_SetStatus")(fn, status);
  }
  // The host refuses every record of `h` from now on and writes none of its fields.
  void RefuseRecords(THandle h) const { Get<void (*)(uint32_t)>("FakeHost_RefuseRecords")(h); }
  void SetPairCountStatus(int32_t status) const {
    Get<void (*)(int32_t)>("FakeHost_SetPairCountStatus")(status);
  }
  // Sets how many references the host reports for a dimension; a test below also sets a negative
  // count.
  void SetReferenceCount(THandle h, int32_t n) const {
    Get<void (*)(uint32_t, int32_t)>("FakeHost_SetReferenceCount")(h, n);
  }
  // Sets what the host answers for one layer of a pad or via: a shape and X and Y sizes.
  void SetPadLayer(THandle h, uint8_t layer, uint8_t shape, int32_t x, int32_t y) const {
    Get<void (*)(uint32_t, uint8_t, uint8_t, int32_t, int32_t)>("FakeHost_SetPadLayer")(h, layer, shape,
                                                                                      x, y);
  }
  void AddMember(THandle h, const char* name) const {
    Get<void (*)(uint32_t, const char*)>("FakeHost_AddMember")(h, name);
  }
  void SetKind(THandle h, uint8_t kind) const {
    Get<void (*)(uint32_t, uint8_t)>("FakeHost_SetKind")(h, kind);
  }

 private:
  platform::ModuleHandle module_;
};

class FakeHostTest : public ::testing::Test {
 protected:
  // Loads the host module once for the whole suite and binds it through OnModuleLoad. An ASSERT
  // here only leaves this function, so SetUp asserts again to stop every test when loading failed.
  static void SetUpTestSuite() {
    std::string error;
    module_ = platform::LoadModule(HOST_MODULE_PATH, &error);
    ASSERT_NE(module_, nullptr) << error;
    hostapi::OnModuleLoad();
  }
  void SetUp() override {
    ASSERT_NE(module_, nullptr);
    fake_ = std::make_unique<Fake>(module_);
    fake_->Reset();
  }
  // Creates an object of the given kind through the bound host function. Kind 0 serves below as a
  // board or a neutral handle.
  THandle New(uint8_t kind) { return hostapi::PcbApi_CreateObject(kind); }
  const Fake& fake() const { return *fake_; }

  static platform::ModuleHandle module_;
  std::unique_ptr<Fake> fake_;
};
platform::ModuleHandle FakeHostTest::module_ = nullptr;

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// ---- Binding ---------------------------------------------------------------------------

TEST_F(FakeHostTest, BindingFindsTheLoadedModuleByNameAndLooksUpEveryName) {
  EXPECT_NE(hostapi::HostPcbModule, nullptr);
  // The name table has 238 entries indexed 0 to 237 by the Api enum, so index 237 is the last
  // name.
  ASSERT_EQ(hostapi::kHostPcbApiNameCount, 238u);
  using hostapi::Api;
  EXPECT_STREQ(hostapi::ApiName(Api::PcbApi_QueryFocusedPrimitive), "PcbApi_QueryFocusedPrimitive");
  EXPECT_STREQ(hostapi::ApiName(static_cast<Api>(237)), "PcbApi_DestroyLibReader");
  EXPECT_STREQ(hostapi::ApiName(Api::PCBAPI_GetUnaryRuleForPrimitive),
               "PCBAPI_GetUnaryRuleForPrimitive");
  // Exported by the recording host: bound.
  EXPECT_NE(hostapi::BoundEntry(Api::PcbApi_QueryTrack), nullptr);
  EXPECT_NE(hostapi::BoundEntry(Api::PcbApi_GetBoardHandleFromFullFileName), nullptr);
  // Looked up but not exported: empty, and nothing failed on the way.
  EXPECT_EQ(hostapi::BoundEntry(Api::PcbApi_QueryFocusedPrimitive), nullptr);
  EXPECT_EQ(hostapi::BoundEntry(Api::PcbApi_QueryComponentEx), nullptr);
  // Counts bound entries over the whole table; 81 of the 238 names are found in the recording
  // host.
  int bound = 0;
  for (size_t i = 0; i < hostapi::kHostPcbApiNameCount; ++i)
    if (hostapi::BoundEntry(static_cast<Api>(i))) ++bound;
  // Every called function but the one the recording host leaves out.
  EXPECT_EQ(bound, 81);
}

TEST_F(FakeHostTest, OneMissingFunctionAnswersItsAbsentValueAndTheOthersWork) {
  int32_t extra1 = 5;
  uint8_t e2 = 6, e3 = 7, e4 = 8;
  // With QueryComponentEx unbound, the call answers 0 and leaves its output arguments untouched,
  // so extra1 keeps 5.
  EXPECT_EQ(hostapi::PcbApi_QueryComponentEx(qdRead, 1, &extra1, &e2, &e3, &e4), 0);
  EXPECT_EQ(extra1, 5);

  const THandle h = New(okComponent);
  TPcbComponent component(h);
  component.CompExtra1 = 41;
  component.Pattern = "DIP14";
  component.X = 100;
  // The status set here for the component record is what Exchange hands back.
  fake().SetStatus("Component", 3);
  EXPECT_EQ(component.Exchange(qdWrite), 3);  // the status of the component record
  EXPECT_EQ(fake().Record("Component", h).find("'DIP14'") != std::string::npos, true);
  TPcbComponent back(h);
  back.CompExtra1 = 77;
  back.Exchange(qdRead);
  EXPECT_EQ(back.X, 100);
  EXPECT_EQ(back.Pattern, "DIP14");
  EXPECT_EQ(back.CompExtra1, 77);  // the missing record leaves its fields alone
}

// ---- Record order -----------------------------------------------------------------------

// Each case fills a wrapper so that, in the host's record order, the fields
// count 1, 2, 3, ...; a field passed out of order shows in the record text.
struct RecordCase {
  // Shown by SCOPED_TRACE when a case fails.
  const char* Name;
  // Builds a wrapper on the given handle with every field set to its position in the host's record
  // order.
  std::function<std::unique_ptr<TPCBObject>(THandle)> Make;
  // Pairs of record function name and the text the fake logs for it. A wrapper may send several
  // records.
  std::vector<std::pair<const char*, std::string>> Records;
};

std::vector<RecordCase> RecordCases() {
  std::vector<RecordCase> cases;
  cases.push_back({"primitive",
                   [](THandle h) {
                     auto o = std::make_unique<TPCBObject>(h);
                     o->Flags = 1, o->ExtraWord = 2, o->Layer = 3, o->Net = 4, o->ExtraLong = 5,
                     o->ExtraByte = 6;
                     return o;
                   },
                   {{"Primitive", "1 2 3 4 5 6"}}});
  cases.push_back({"track",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbTrack>(h);
                     o->Flags = 1, o->ExtraWord = 2, o->Layer = 3, o->Net = 4, o->ExtraByte = 5,
                     o->ExtraLong = 6, o->X = 7, o->Y = 8, o->X2 = 9, o->Y2 = 10, o->Width = 11,
                     o->Aux1 = 12, o->Aux2 = 13, o->Aux3 = 14;
                     return o;
                   },
                   {{"Track", "1 2 3 4 5 6 7 8 9 10 11 12 13 14"}}});
  cases.push_back({"arc",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbArc>(h);
                     o->Flags = 1, o->ExtraWord = 2, o->Layer = 3, o->Net = 4, o->ExtraByte = 5,
                     o->ExtraLong = 6, o->X = 7, o->Y = 8, o->Radius = 9, o->StartAngle = 10,
                     o->EndAngle = 11, o->Width = 12, o->Aux1 = 13;
                     return o;
                   },
                   {{"Arc", "1 2 3 4 5 6 7 8 9 10 11 12 13"}}});
  cases.push_back({"fill",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbFill>(h);
                     o->Flags = 1, o->ExtraWord = 2, o->Layer = 3, o->Net = 4, o->ExtraByte = 5,
                     o->ExtraLong = 6, o->X = 7, o->Y = 8, o->X2 = 9, o->Y2 = 10, o->Aux1 = 11,
                     o->Rotation = 12;
                     return o;
                   },
                   {{"Fill", "1 2 3 4 5 6 7 8 9 10 11 12"}}});
  cases.push_back({"via",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbVia>(h);
                     o->Flags = 1, o->ExtraWord = 2, o->Layer = 3, o->Net = 4, o->ExtraByte = 5,
                     o->ExtraLong = 6, o->X = 7, o->Y = 8, o->Size = 9, o->HoleSize = 10,
                     o->StartLayer = 11, o->EndLayer = 12;
                     return o;
                   },
                   {{"Via", "1 2 3 4 5 6 7 8 9 10 11 12"}}});
  cases.push_back({"text",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbText>(h);
                     o->Flags = 1, o->ExtraWord = 2, o->Layer = 3, o->Net = 4, o->ExtraByte = 5,
                     o->ExtraLong = 6, o->X = 7, o->Y = 8, o->Height = 9, o->Font = 10,
                     o->Rotation = 11, o->Mirrored = 12, o->Text = "T13", o->StrokeWidth = 14,
                     o->Aux2 = 15, o->Aux3 = 16;
                     return o;
                   },
                   {{"Text", "1 2 3 4 5 6 7 8 9 10 11 12 'T13' 14 15 16"}}});
  cases.push_back({"pad",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbPad>(h);
                     o->Flags = 1, o->ExtraWord = 2, o->Layer = 3, o->Net = 4, o->ExtraByte = 5,
                     o->ExtraLong = 6, o->X = 7, o->Y = 8, o->TopXSize = 9, o->TopYSize = 10,
                     o->MidXSize = 11, o->MidYSize = 12, o->BottomXSize = 13, o->BottomYSize = 14,
                     o->HoleSize = 15, o->TopShape = 16, o->MidShape = 17, o->BottomShape = 18,
                     o->Name = "P19", o->PadAux1 = 20, o->PadAux2 = 21, o->Rotation = 22;
                     // StackMode travels in a record of its own after the pad record, so it is
                     // listed as a second record.
                     o->StackMode = 1;
                     return o;
                   },
                   {{"Pad", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 'P19' 20 21 22"},
                    {"StackMode", "1"}}});
  cases.push_back({"polygon",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbPolygon>(h);
                     o->Flags = 1, o->ExtraWord = 2, o->Layer = 3, o->Net = 4, o->ExtraByte = 5,
                     o->RemoveIslands = 6, o->PolyAux1 = 7, o->PolyOption = 8, o->GridSize = 9,
                     o->TrackWidth = 10, o->PolyAux2 = 11, o->HatchStyle = 12, o->PolyAux3 = 13,
                     o->OnInternalPlane = 14, o->VertexCount = 15;
                     return o;
                   },
                   {{"Polygon", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"}}});
  cases.push_back({"component",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbComponent>(h);
                     // ChannelOffset and ComponentKind each cross in their own record before the
                     // main component record, which therefore starts at Flags with 3.
                     o->ChannelOffset = 1, o->ComponentKind = 2, o->Flags = 3, o->ExtraWord = 4,
                     o->Layer = 5, o->ExtraByte = 6, o->DesignatorText = 7, o->CommentText = 8,
                     o->Pattern = "P9", o->DesignatorVisible = 10, o->CommentVisible = 11, o->X = 12,
                     o->Y = 13, o->CompAux1 = 14, o->Rotation = 15, o->CompAux2 = 16;
                     o->SourceLinks = {"a", "b", "c", "d", "e", "f", "g"};
                     return o;
                   },
                   {{"ChannelOffset", "1"},
                    {"ComponentKind", "2"},
                    {"Component", "3 4 5 6 7 8 'P9' 10 11 12 13 14 15 16"},
                    {"SourceLinks", "'a' 'b' 'c' 'd' 'e' 'f' 'g'"}}});
  cases.push_back({"net",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbNet>(h);
                     o->ExtraWord = 1, o->Name = "N2", o->NetAux1 = 3, o->NetAux2 = 4;
                     return o;
                   },
                   {{"Net", "1 'N2' 3 4"}}});
  cases.push_back({"class",
                   [](THandle h) {
                     auto o = std::make_unique<TPCBObjectClass>(h);
                     o->ExtraWord = 1, o->MemberKind = 2, o->ClassAux = 3, o->Name = "C4";
                     return o;
                   },
                   {{"Class", "1 2 3 'C4'"}}});
  cases.push_back({"from-to",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbFromTo>(h);
                     o->ExtraWord = 1, o->X = 2, o->Y = 3, o->FromLayer = 4, o->X2 = 5, o->Y2 = 6,
                     o->ToLayer = 7, o->Net = 8;
                     return o;
                   },
                   {{"FromTo", "1 2 3 4 5 6 7 8"}}});
  cases.push_back({"manual from-to",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbManualFromTo>(h);
                     o->ExtraWord = 1, o->ManualText1 = "a2", o->ManualText2 = "a3",
                     o->ManualText3 = "a4", o->ManualValue = 5;
                     return o;
                   },
                   {{"ManualFromTo", "1 'a2' 'a3' 'a4' 5"}}});
  cases.push_back({"coordinate",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbCoordinate>(h);
                     o->Flags = 1, o->ExtraWord = 2, o->ExtraByte = 3, o->X = 4, o->Y = 5,
                     o->Layer = 6;
                     o->CoordAux = {7, 8, 9, 10, 11, 12};
                     return o;
                   },
                   {{"Coordinate", "1 2 3 4 5 6 7 8 9 10 11 12"}}});
  cases.push_back({"rule",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbRule>(h);
                     for (int i = 0; i < 23; ++i) o->RuleRecord[i] = i + 1;
                     return o;
                   },
                   {{"Rule", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23"}}});
  cases.push_back({"rule ext",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbRuleExt>(h);
                     // The name crosses in the separate RuleExtEx record, so the RuleExt record
                     // holds only the three numbers.
                     o->RuleKind = 1, o->RuleAux1 = 2, o->RuleAux2 = 3, o->Name = "R4";
                     return o;
                   },
                   {{"RuleExt", "1 2 3"}, {"RuleExtEx", "'R4'"}}});
  cases.push_back({"dimension",
                   [](THandle h) {
                     auto o = std::make_unique<TPcbDimension>(h);
                     // Index 0 is left at the wrapper's default, which the record shows as its
                     // leading 8. Indices 1 to 11 carry 2 to 12.
                     for (int i = 1; i < 12; ++i) o->DimensionRecord[i] = i + 1;
                     for (int i = 0; i < 8; ++i) o->ExtDimensionRecord[i] = 13 + i;
                     return o;
                   },
                   {{"Dimension", "8 2 3 4 5 6 7 8 9 10 11 12"},
                    {"ExtDimension", "13 14 15 16 17 18 19 20"}}});
  return cases;
}

TEST_F(FakeHostTest, EveryRecordIsWrittenInTheHostsFieldOrder) {
  for (const RecordCase& c : RecordCases()) {
    SCOPED_TRACE(c.Name);
    // Kind 0 is enough, because the fake records whatever record a wrapper sends for the handle.
    const THandle h = New(0);
    auto wrapper = c.Make(h);
    // Both bit fields cross with every wrapper type. The fake records them in decimal: 0x5A as 90
    // and 0x1234 as 4660.
    wrapper->BitField2 = 0x5A;
    wrapper->BitField3 = 0x1234;
    EXPECT_EQ(wrapper->Exchange(qdWrite), 0);
    for (const auto& [fn, expected] : c.Records) EXPECT_EQ(fake().Record(fn, h), expected) << fn;
    EXPECT_EQ(fake().Record("BitField2", h), "90");
    EXPECT_EQ(fake().Record("BitField3", h), "4660");
  }
}

TEST_F(FakeHostTest, EveryRecordReadAndWrittenElsewhereGivesTheSameValues) {
  // A read takes the host's values into the same fields that a write sends.
  for (const RecordCase& c : RecordCases()) {
    SCOPED_TRACE(c.Name);
    const THandle from = New(0), to = New(0);
    // The wrapper is built on handle 0 and then pointed at from, so every field it writes to `to`
    // came from the read, not from Make.
    auto wrapper = c.Make(0);
    wrapper->Handle = from;
    wrapper->Exchange(qdRead);
    wrapper->Handle = to;
    wrapper->Exchange(qdWrite);
    for (const auto& [fn, expected] : c.Records) {
      if (std::string(fn) == "StackMode") continue;  // the pattern is no valid mode
      const std::string original = fake().Record(fn, from);
      // A non-empty record shows the fake holds values for from, so the comparison below is not
      // between two empty texts.
      EXPECT_FALSE(original.empty()) << fn;
      EXPECT_EQ(fake().Record(fn, to), original) << fn;
    }
  }
}

TEST_F(FakeHostTest, ReadingATrackFillsEachFieldFromItsPlace) {
  const THandle h = New(okTrack);
  TPcbTrack track(h);
  track.Exchange(qdRead);
  // The fake answers field k of a handle's record with h*100 + k. For handle 3, Flags is 301 and
  // Aux3 is 314, each cast to the field's own width.
  const int32_t base = static_cast<int32_t>(h) * 100;
  EXPECT_EQ(track.Flags, static_cast<uint16_t>(base + 1));
  EXPECT_EQ(track.ExtraWord, static_cast<uint16_t>(base + 2));
  EXPECT_EQ(track.Layer, static_cast<uint8_t>(base + 3));
  EXPECT_EQ(track.Net, static_cast<THandle>(base + 4));
  EXPECT_EQ(track.ExtraByte, static_cast<uint8_t>(base + 5));
  EXPECT_EQ(track.ExtraLong, static_cast<uint32_t>(base + 6));
  EXPECT_EQ(track.X, base + 7);
  EXPECT_EQ(track.Y, base + 8);
  EXPECT_EQ(track.X2, base + 9);
  EXPECT_EQ(track.Y2, base + 10);
  EXPECT_EQ(track.Width, base + 11);
  EXPECT_EQ(track.Aux3, base + 14);
}

TEST_F(FakeHostTest, BitFieldsCrossBeforeTheRecord) {
  const THandle h = New(okArc);
  TPcbArc arc(h);
  fake().ClearLog();
  arc.Exchange(qdRead);
  const auto log = fake().Log();
  // A read of an arc makes exactly three calls, and d=1 marks the read direction; writes log d=0.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].rfind("BitField2 d=1", 0), 0u);
  EXPECT_EQ(log[1].rfind("BitField3 d=1", 0), 0u);
  EXPECT_EQ(log[2].rfind("Arc d=1", 0), 0u);
}

TEST_F(FakeHostTest, PolygonVerticesTravelWithTheRecord) {
  const THandle h = New(okPolygon);
  TPcbPolygon polygon(h);
  polygon.VertexCount = 2;
  polygon.Vertices[0].X = 11;
  polygon.Vertices[0].Y = -12;
  // Vertex 500 is set while VertexCount is 2, because the whole vertex array crosses, not only the
  // counted vertices.
  polygon.Vertices[500].X = 13;
  polygon.Vertices[500].Y = 14;
  polygon.Exchange(qdWrite);
  TPcbPolygon back(h);
  back.Exchange(qdRead);
  EXPECT_EQ(back.VertexCount, 2);
  // Copies: the vertex records are packed, so their fields are not bound by reference.
  const int32_t x0 = back.Vertices[0].X, y0 = back.Vertices[0].Y;
  const int32_t x500 = back.Vertices[500].X, y500 = back.Vertices[500].Y;
  EXPECT_EQ(x0, 11);
  EXPECT_EQ(y0, -12);
  EXPECT_EQ(x500, 13);
  EXPECT_EQ(y500, 14);
  // The board outline wrapper is never exchanged here, so its kind comes from the wrapper type
  // itself, although the handle was made as a polygon.
  TPcbBoardOutline outline(h);
  EXPECT_EQ(outline.ObjectKind, okBoardOutline);
}

// ---- Strings longer than their host field --------------------------------------------

TEST_F(FakeHostTest, LongStringsAreCutToTheirHostField) {
  // The host fields take at most 20 characters for a pad name, 254 for a text, 250 for a pattern
  // and 255 for a source link or net name.
  const THandle pad = New(okPad), text = New(okText), component = New(okComponent),
                net = New(okNet);
  TPcbPad p(pad);
  p.Name = Repeat('n', 25);
  p.Exchange(qdWrite);
  EXPECT_NE(fake().Record("Pad", pad).find("'" + Repeat('n', 20) + "'"), std::string::npos);
  EXPECT_EQ(fake().Record("Pad", pad).find(Repeat('n', 21)), std::string::npos);

  TPcbText t(text);
  t.Text = Repeat('t', 300);
  t.Exchange(qdWrite);
  EXPECT_NE(fake().Record("Text", text).find("'" + Repeat('t', 254) + "'"), std::string::npos);

  TPcbComponent c(component);
  c.Pattern = Repeat('p', 300);
  c.SourceLinks[6] = Repeat('s', 300);
  c.Exchange(qdWrite);
  EXPECT_NE(fake().Record("Component", component).find("'" + Repeat('p', 250) + "'"),
            std::string::npos);
  EXPECT_NE(fake().Record("SourceLinks", component).find("'" + Repeat('s', 255) + "'"),
            std::string::npos);

  TPcbNet n(net);
  n.Name = Repeat('x', 300);
  n.Exchange(qdWrite);
  EXPECT_EQ(fake().Record("Net", net), "0 '" + Repeat('x', 255) + "' 0 0");

  // The setters cut as the fields do.
  p.SetName(Repeat('q', 30));
  EXPECT_EQ(p.Name, Repeat('q', 20));
  t.SetText(Repeat('r', 256));
  EXPECT_EQ(t.Text.size(), 254u);

  // Names handed to the host by the binding routines: copied, cut to 255.
  fake().ClearLog();
  // These binding functions take a std::string and cut it to 255 characters before handing it to
  // the host.
  hostapi::PcbApi_Percent_Init(Repeat('T', 300), 7);
  hostapi::PcbApi_AddMemberToClass(net, Repeat('m', 256));
  EXPECT_EQ(fake().Lines("Percent_Init")[0], "Percent_Init '" + Repeat('T', 255) + "' 7");
  EXPECT_EQ(fake().Lines("AddMemberToClass")[0],
            "AddMemberToClass " + std::to_string(net) + " '" + Repeat('m', 255) + "'");
}

TEST_F(FakeHostTest, ProgressUpdateTakesACountAndPassesNothingOn) {
  fake().ClearLog();
  // The count is accepted but not forwarded, so both updates log the same bare line.
  hostapi::PcbApi_Percent_Update(25);
  hostapi::PcbApi_Percent_Update();
  hostapi::PcbApi_Percent_Finish();
  EXPECT_EQ(fake().Log(),
            (std::vector<std::string>{"Percent_Update", "Percent_Update", "Percent_Finish"}));
}

// ---- Pads --------------------------------------------------------------------------------

TEST_F(FakeHostTest, PadStackModesZeroAndOneExchangeNoLayers) {
  for (uint8_t mode : {psmSimple, psmTopMiddleBottom}) {
    const THandle h = New(okPad);
    TPcbPad pad(h);
    pad.StackMode = mode;
    // A per-layer size set under these modes is ignored: no Set...OnLayer call goes out.
    pad.XSizeOnLayer[5] = 99;
    fake().ClearLog();
    EXPECT_EQ(pad.Exchange(qdWrite), 0);
    EXPECT_TRUE(fake().Lines("Set").empty());
    // The mode itself is still written as its own record.
    EXPECT_EQ(fake().Record("StackMode", h), std::to_string(mode));
    fake().ClearLog();
    TPcbPad back(h);
    EXPECT_EQ(back.Exchange(qdRead), 0);
    // Reading in these modes asks for no per-layer values either.
    EXPECT_TRUE(fake().Lines("Query").empty());
    EXPECT_EQ(back.StackMode, mode);
  }
}

TEST_F(FakeHostTest, PerLayerPadStackExchangesCopperLayersOneTo32InOrder) {
  const THandle h = New(okPad);
  TPcbPad pad(h);
  pad.StackMode = psmPerLayer;
  // The arrays are filled from index 0, but only layers 1 to 32 reach the host. Layer 1, for
  // example, logs shape 2 and sizes 1001 2001.
  for (int layer = 0; layer < kLayerCount; ++layer) {
    pad.ShapeOnLayer[layer] = static_cast<uint8_t>(layer % 3 + 1);
    pad.XSizeOnLayer[layer] = 1000 + layer;
    pad.YSizeOnLayer[layer] = 2000 + layer;
  }
  fake().ClearLog();
  EXPECT_EQ(pad.Exchange(qdWrite), 0);
  const auto shapes = fake().Lines("SetShapeOnLayer");
  const auto sizes = fake().Lines("SetSizeOnLayer");
  ASSERT_EQ(shapes.size(), 32u);
  ASSERT_EQ(sizes.size(), 32u);
  for (int layer = 1; layer <= 32; ++layer) {
    // Each per-layer line reads "<function> <handle> <layer> : <values>".
    const std::string prefix = std::to_string(h) + " " + std::to_string(layer) + " : ";
    EXPECT_EQ(shapes[layer - 1], "SetShapeOnLayer " + prefix + std::to_string(layer % 3 + 1));
    EXPECT_EQ(sizes[layer - 1], "SetSizeOnLayer " + prefix + std::to_string(1000 + layer) + " " +
                                    std::to_string(2000 + layer));
  }

  fake().ClearLog();
  TPcbPad back(h);
  EXPECT_EQ(back.Exchange(qdRead), 0);
  EXPECT_EQ(back.StackMode, psmPerLayer);
  EXPECT_EQ(fake().Lines("QueryShapeOnLayer").size(), 32u);
  EXPECT_EQ(fake().Lines("QuerySizeOnLayer").size(), 32u);
  // The first per-layer query is for layer 1, so reads also go through the layers in ascending
  // order.
  EXPECT_EQ(fake().Lines("QuerySizeOnLayer")[0].rfind("QuerySizeOnLayer " + std::to_string(h) + " 1 ", 0), 0u);
  for (int layer = 1; layer <= 32; ++layer) {
    EXPECT_EQ(back.XSizeOnLayer[layer], 1000 + layer);
    EXPECT_EQ(back.YSizeOnLayer[layer], 2000 + layer);
    EXPECT_EQ(back.ShapeOnLayer[layer], layer % 3 + 1);
  }
  EXPECT_EQ(back.XSizeOnLayer[33], 0);  // only copper layers 1 to 32 are exchanged
}

TEST_F(FakeHostTest, AFailedPadRecordEndsTheExchangeAtOnce) {
  const THandle h = New(okPad);
  fake().SetStatus("Pad", 1);
  TPcbPad pad(h);
  pad.StackMode = psmPerLayer;
  fake().ClearLog();
  // A failed pad record's status is returned at once, and neither the StackMode record nor any
  // per-layer setter follows.
  EXPECT_EQ(pad.Exchange(qdWrite), 1);
  EXPECT_TRUE(fake().Lines("StackMode").empty());
  EXPECT_TRUE(fake().Lines("Set").empty());
}

TEST_F(FakeHostTest, PadSizesShapesAndEndPointsPerLayerComeFromTheHost) {
  const THandle h = New(okPad);
  // Layer 1 of the pad answers a rectangle 6000 by 2000.
  fake().SetPadLayer(h, 1, psRectangle, 6000, 2000);
  TPcbPad pad(h);
  pad.X = 1000;
  pad.Y = 500;
  EXPECT_EQ(pad.GetXSizeOnLayer(1), 6000);
  EXPECT_EQ(pad.GetYSizeOnLayer(1), 2000);
  EXPECT_EQ(pad.GetShapeOnLayer(1), psRectangle);
  // The width on a layer is the smaller of the two sizes, here the Y size 2000.
  EXPECT_EQ(pad.GetWidthOnLayer(1), 2000);
  // Half the long side is 3000 and half the width is 1000, so the ends lie 2000 either side of X =
  // 1000. The pad is longer in X, so both Y ends stay at 500.
  EXPECT_EQ(pad.EndX1(1), -1000);  // a - b = 2000 along the long axis
  EXPECT_EQ(pad.EndX2(1), 3000);
  EXPECT_EQ(pad.EndY1(1), 500);
  // After a failed size query, the getter answers 0 rather than an earlier value.
  fake().SetStatus("QuerySizeOnLayer", 1);
  EXPECT_EQ(pad.GetXSizeOnLayer(1), 0);
  EXPECT_EQ(pad.GetXSizeOnLayer(200), 0);  // no such layer: no answer from the host asked
}

TEST_F(FakeHostTest, ViaSizeAndShapeOnALayerAreAskedOfTheHost) {
  const THandle h = New(okVia);
  fake().SetPadLayer(h, 32, psOctagonal, 4400, 4300);
  TPcbVia via(h);
  // A via has one size per layer, taken from the X size 4400, not the Y size 4300.
  EXPECT_EQ(via.GetSizeOnLayer(32), 4400);
  EXPECT_EQ(via.GetShapeOnLayer(32), psOctagonal);
  fake().SetStatus("QueryShapeOnLayer", 1);
  EXPECT_EQ(via.GetShapeOnLayer(32), 0);
}

// ---- Classes --------------------------------------------------------------------------

TEST_F(FakeHostTest, ReadingAClassAppendsItsMembers) {
  const THandle h = hostapi::PcbApi_CreateClassObjectEx(ckNet);
  fake().AddMember(h, "GND");
  fake().AddMember(h, "VCC");
  TPCBObjectClass cls(h);
  // Members read from the host are appended after what the wrapper already holds, not put in its
  // place.
  cls.Members = {"kept"};
  EXPECT_EQ(cls.Exchange(qdRead), 1);  // the call past the last member
  EXPECT_EQ(cls.Members, (std::vector<std::string>{"kept", "GND", "VCC"}));

  // With no members, the read still answers 1 and leaves the list as it was.
  const THandle empty = hostapi::PcbApi_CreateClassObjectEx(ckNet);
  TPCBObjectClass none(empty);
  none.Members = {"x"};
  EXPECT_EQ(none.Exchange(qdRead), 1);
  EXPECT_EQ(none.Members, std::vector<std::string>{"x"});
}

TEST_F(FakeHostTest, WritingAClassReplacesTheHostsMembersInOrder) {
  const THandle h = hostapi::PcbApi_CreateClassObjectEx(ckComponent);
  fake().AddMember(h, "old");
  TPCBObjectClass cls(h);
  cls.Members = {"U1", "U2", Repeat('z', 300)};
  fake().ClearLog();
  // qdWritePlacement also writes members: one RemoveAllMembersFromClass, then one AddMemberToClass
  // per member in order, the third cut to 255 characters.
  EXPECT_EQ(cls.Exchange(qdWritePlacement), 0);
  const std::string id = std::to_string(h);
  EXPECT_EQ(fake().Lines("RemoveAll"), std::vector<std::string>{"RemoveAllMembersFromClass " + id});
  EXPECT_EQ(fake().Lines("AddMember"),
            (std::vector<std::string>{"AddMemberToClass " + id + " 'U1'", "AddMemberToClass " + id + " 'U2'",
                                      "AddMemberToClass " + id + " '" + Repeat('z', 255) + "'"}));
  TPCBObjectClass back(h);
  back.Exchange(qdRead);
  // Three members read back show that "old" was removed before the new ones were added.
  EXPECT_EQ(back.Members.size(), 3u);
  EXPECT_EQ(back.Members[1], "U2");

  // Empty members: all host members go and the answer is the removal's.
  fake().SetStatus("RemoveAllMembersFromClass", 4);
  TPCBObjectClass cleared(h);
  EXPECT_EQ(cleared.Exchange(qdWrite), 4);
  TPCBObjectClass after(h);
  after.Exchange(qdRead);
  EXPECT_TRUE(after.Members.empty());
}

// ---- Rules and scopes ----------------------------------------------------------------

TEST_F(FakeHostTest, RuleScopesAreWrittenAndReadBackInOrder) {
  const THandle h = hostapi::PcbApi_CreateRuleObject(rkClearance);
  TPcbRuleExt rule(h);
  rule.RuleKind = rkClearance;
  rule.Name = "Clearance_1";
  // Each sub-scope logs as scope index 0, its kind number, its name and then its remaining six
  // fields in initializer order; the 300-character class name is cut to 255.
  rule.Scope1.Add({skNet, "GND", 0, 0, 1, 2, 3, 4});
  rule.Scope1.Add({skLayer, "", TopLayer, 0, 0, 0, 0, 0});
  rule.Scope1.Add({skComponentClass, Repeat('c', 300), 0, 0, 0, 0, 0, 0});
  fake().ClearLog();
  EXPECT_EQ(rule.Exchange(qdWrite), 0);
  const std::string id = std::to_string(h);
  // A write clears both scope lists, 0 and 1, even though only Scope1 has entries.
  EXPECT_EQ(fake().Lines("DeleteAllSubScopes"),
            (std::vector<std::string>{"DeleteAllSubScopes " + id + " 0", "DeleteAllSubScopes " + id + " 1"}));
  EXPECT_EQ(fake().Lines("AddSubscope"),
            (std::vector<std::string>{"AddSubscope " + id + " 0 8 'GND' 0 0 1 2 3 4",
                                      "AddSubscope " + id + " 0 2 '' 1 0 0 0 0 0",
                                      "AddSubscope " + id + " 0 5 '" + Repeat('c', 255) + "' 0 0 0 0 0 0"}));

  TPcbRuleExt back(h);
  back.Scope2.Add({skBoard, "stale", 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(back.Exchange(qdRead), 0);
  ASSERT_EQ(back.Scope1.Count(), 3u);
  EXPECT_EQ(back.Scope1.Subscopes[0].Name, "GND");
  EXPECT_EQ(back.Scope1.Subscopes[0].Value4, 4);
  EXPECT_EQ(back.Scope1.Subscopes[1].LayerId, TopLayer);
  EXPECT_EQ(back.Scope1.Subscopes[2].Kind, skComponentClass);
  EXPECT_EQ(back.Scope2.Count(), 0u);  // read: the list is the host's, which is empty
  // Reading the empty second scope on its own answers 1.
  EXPECT_EQ(back.Scope2.Exchange(qdRead), 1);
  EXPECT_EQ(back.Name, "Clearance_1");
}

TEST_F(FakeHostTest, RuleStatusesDecideWhetherScopesAreExchanged) {
  const THandle h = hostapi::PcbApi_CreateRuleObject(rkWidth);
  TPcbRuleExt rule(h);
  rule.Scope1.Add({skBoard, "", 0, 0, 0, 0, 0, 0});
  fake().SetStatus("RuleExt", 1);
  fake().ClearLog();
  // A RuleExt status of 1 stops the exchange before the name record and before any scope call.
  EXPECT_EQ(rule.Exchange(qdWrite), 1);
  EXPECT_TRUE(fake().Lines("RuleExtEx").empty());
  EXPECT_TRUE(fake().Lines("DeleteAllSubScopes").empty());

  fake().SetStatus("RuleExt", 0);
  // A RuleExtEx status of 1 also stops the exchange before the scopes.
  fake().SetStatus("RuleExtEx", 1);
  fake().ClearLog();
  EXPECT_EQ(rule.Exchange(qdWrite), 1);
  EXPECT_TRUE(fake().Lines("DeleteAllSubScopes").empty());

  fake().SetStatus("RuleExtEx", 2);  // any other status still exchanges the scopes
  fake().ClearLog();
  EXPECT_EQ(rule.Exchange(qdWrite), 2);
  EXPECT_EQ(fake().Lines("AddSubscope").size(), 1u);
}

TEST_F(FakeHostTest, DimensionReferencesAreReadByIndexAndTheStatusIsTheAndOfBothRecords) {
  const THandle h = New(okDimension);
  // The fake reports two references, and the read fetches them one index at a time.
  fake().SetReferenceCount(h, 2);
  TPcbDimension dimension(h);
  EXPECT_EQ(dimension.DimensionRecord[TPcbDimension::kDimensionKindField], 8);
  EXPECT_EQ(dimension.Exchange(qdRead), 0);
  ASSERT_EQ(dimension.References.size(), 2u);
  // Element 0 of reference 1 follows the fake's h*100 + k pattern, giving h*100 + 1.
  EXPECT_EQ(dimension.References[1][0], static_cast<int32_t>(h) * 100 + 1);
  EXPECT_FALSE(fake().Record("Reference", h, 1).empty());
  fake().SetStatus("Dimension", 3);
  fake().SetStatus("ExtDimension", 6);
  // The write answers the bitwise AND of both record statuses: 3 & 6 is 0b011 & 0b110 = 0b010 = 2.
  EXPECT_EQ(dimension.Exchange(qdWrite), 2);
  // A negative reference count reads as no references, and the earlier two are cleared.
  fake().SetReferenceCount(h, -5);
  dimension.Exchange(qdRead);
  EXPECT_TRUE(dimension.References.empty());
}

// ---- Flags, bounds ---------------------------------------------------------------------

TEST_F(FakeHostTest, TwoFlagSettersWriteTheWrapperAtOnce) {
  const THandle h = New(okTrack);
  TPcbTrack track(h);
  track.Flags = 0x0100;
  fake().ClearLog();
  // 0x0100 | 0x0008 = 0x0108 = 264, written to the host at once as the Track record's first field.
  track.SetFlag0008(true);
  EXPECT_EQ(fake().Record("Track", h).rfind("264 ", 0), 0u);  // Flags 0x0108 went to the host
  EXPECT_EQ(fake().Lines("Track d=0").size(), 1u);
  track.SetFlag0100Clear(true);  // true clears the bit
  // Clearing takes 0x0108 to 0x0008, and the track is written a second time.
  EXPECT_EQ(track.Flags, 0x0008);
  EXPECT_TRUE(track.GetFlag0100Clear());
  EXPECT_EQ(fake().Lines("Track d=0").size(), 2u);
  EXPECT_EQ(fake().Record("Track", h).rfind("8 ", 0), 0u);
  track.SetFlag0010(true);  // the others only change the field
  EXPECT_EQ(fake().Lines("Track d=0").size(), 2u);
  EXPECT_TRUE(track.GetFlag0010());
}

TEST_F(FakeHostTest, BoundsAndImportFromUserComeFromTheHost) {
  const THandle even = New(okFill), odd = New(okFill);
  // The fake answers by handle parity, so a always gets the even handle and b the odd one.
  TPcbFill a(even % 2 == 0 ? even : odd), b(even % 2 == 0 ? odd : even);
  EXPECT_TRUE(a.QueryImportFromUser());  // the host answered 0
  EXPECT_FALSE(b.QueryImportFromUser());
  // Bounds follow the h*100 + k pattern, with k from 1 to 4 for X1, Y1, X2 and Y2.
  const int32_t base = static_cast<int32_t>(a.Handle) * 100;
  EXPECT_EQ(a.GetBoundsX1(), base + 1);
  EXPECT_EQ(a.GetBoundsY1(), base + 2);
  EXPECT_EQ(a.GetBoundsX2(), base + 3);
  EXPECT_EQ(a.GetBoundsY2(), base + 4);
}

// ---- The wrapper factory and object access by handle -------------------------------------

TEST_F(FakeHostTest, WrapperForHandleChoosesByKindAndReadsTheObject) {
  // Each pair gives the kind the host object is made with and the kind the chosen wrapper reports.
  // okManualFromTo gets a wrapper reporting 0, and the 0x80 bit is ignored, so okTrack | 0x80
  // still gets a track wrapper.
  const std::vector<std::pair<uint8_t, uint8_t>> kinds = {
      {okArc, okArc},       {okPad, okPad},           {okVia, okVia},
      {okTrack, okTrack},   {okText, okText},         {okFill, okFill},
      {okFromTo, okFromTo}, {okNet, okNet},           {okComponent, okComponent},
      {okPolygon, okPolygon}, {okDimension, okDimension}, {okCoordinate, okCoordinate},
      {okClass, okClass},   {okRule, okRule},         {okManualFromTo, 0},
      {okBoardOutline, okBoardOutline}, {okTrack | 0x80, okTrack}};
  for (const auto& [hostKind, wrapperKind] : kinds) {
    SCOPED_TRACE(int(hostKind));
    const THandle h = New(hostKind);
    auto wrapper = hostapi::WrapperForHandle(h);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->ObjectKind, wrapperKind);
    EXPECT_EQ(wrapper->Handle, h);
  }
  auto track = hostapi::WrapperForHandle(New(okTrack));
  EXPECT_NE(dynamic_cast<TPcbTrack*>(track.get()), nullptr);
  EXPECT_EQ(track->GetX2(), static_cast<int32_t>(track->Handle) * 100 + 9);  // already read
  // Kind 16, kind 0 and handle 0 all give no wrapper at all.
  EXPECT_EQ(hostapi::WrapperForHandle(New(16)), nullptr);
  EXPECT_EQ(hostapi::WrapperForHandle(New(0)), nullptr);
  EXPECT_EQ(hostapi::WrapperForHandle(0), nullptr);
}

TEST_F(FakeHostTest, ObjectValuesByHandle) {
  const THandle track = New(okTrack), pad = New(okPad), text = New(okText);
  TPcbText t(text);
  t.Text = "R12";
  t.Exchange(qdWrite);

  EXPECT_EQ(hostapi::ObjectKindOf(track), okTrack);
  EXPECT_EQ(hostapi::ObjectKindOf(0), 0);
  hostapi::SetObjectX(track, 10);
  hostapi::SetObjectY2(track, -20);
  EXPECT_EQ(hostapi::ObjectXOf(track), 10);
  EXPECT_EQ(hostapi::ObjectY2Of(track), -20);

  hostapi::SetObjectX(pad, 33);
  EXPECT_EQ(hostapi::ObjectX2Of(pad), 33);  // no second point: X
  fake().ClearLog();
  hostapi::SetObjectX2(pad, 44);  // nothing on a kind without a second point
  EXPECT_TRUE(fake().Lines("Pad d=0").empty());
  EXPECT_EQ(hostapi::ObjectXOf(pad), 33);

  fake().ClearLog();
  // Handle 0 makes no host call at all: setters do nothing and getters answer 0 or an empty text.
  hostapi::SetObjectX(0, 5);
  EXPECT_EQ(hostapi::ObjectXOf(0), 0);
  EXPECT_TRUE(fake().Log().empty());

  EXPECT_EQ(hostapi::ObjectTextOf(text), "R12");
  EXPECT_EQ(hostapi::ObjectTextOf(track), "");
  EXPECT_EQ(hostapi::ObjectTextOf(0), "");

  const THandle component = New(okComponent);
  TPcbComponent c(component);
  // GetName follows DesignatorText to the text object and answers its text. A zero designator
  // handle gives an empty name.
  c.DesignatorText = text;
  EXPECT_EQ(c.GetName(), "R12");
  c.DesignatorText = 0;
  EXPECT_EQ(c.GetName(), "");
}

// ---- Board -------------------------------------------------------------------------------

// The function and index of each record line of a board exchange, in order.
std::vector<std::string> BoardCallOrder(const std::vector<std::string>& log) {
  // Cuts each log line to its function and index: the values after " : " and the " d=" direction
  // are dropped, so "Pen d=1 i=2 : ..." becomes "Pen i=2". A line without " i=" keeps only the
  // function name.
  std::vector<std::string> out;
  for (const auto& line : log) {
    const size_t colon = line.find(" : ");
    std::string head = line.substr(0, colon);
    const size_t d = head.find(" d=");
    const size_t i = head.find(" i=");
    out.push_back(head.substr(0, d) + (i == std::string::npos ? "" : head.substr(i)));
  }
  return out;
}

std::vector<std::string> ExpectedBoardCallOrder(int pairs) {
  // The order is: the board record, information for 82 layers, each layer's record paired with its
  // dielectric (ids 39 to 54 as internal planes), then grids and output. Next come 109 plot/flip
  // pairs, Gerber and printer settings, 8 pens, 82 composite entries, placer and change order,
  // then `pairs` layer pairs from index 0, and the external dielectrics last.
  std::vector<std::string> out{"Board"};
  for (int id = 1; id <= 82; ++id) out.push_back("LayerInfo i=" + std::to_string(id));
  for (int id = 1; id <= 82; ++id) {
    out.push_back((id >= 39 && id <= 54 ? "InternalPlane i=" : "Layer i=") + std::to_string(id));
    out.push_back("Dielectric i=" + std::to_string(id));
  }
  out.push_back("Grids");
  out.push_back("Output");
  for (int n = 1; n <= 109; ++n) {
    out.push_back("PlotLayer i=" + std::to_string(n));
    out.push_back("FlipLayer i=" + std::to_string(n));
  }
  out.push_back("Gerber");
  out.push_back("Printer");
  for (int pen = 1; pen <= 8; ++pen) out.push_back("Pen i=" + std::to_string(pen));
  for (int id = 1; id <= 82; ++id) out.push_back("Composite i=" + std::to_string(id));
  out.push_back("Placer");
  out.push_back("ChangeOrder");
  for (int i = 0; i < pairs; ++i) out.push_back("LayerPair i=" + std::to_string(i));
  out.push_back("ExternalDielectrics");
  return out;
}

TEST_F(FakeHostTest, ABoardReadAndWrittenUnchangedGivesTheHostItsOwnValuesBack) {
  const THandle board = New(0);
  {
    TPcbBoard seed(board);
    seed.LayerPairs.resize(2);
    seed.LayerPairs[0].Layer1 = TopLayer;
    seed.LayerPairs[0].Layer2 = BottomLayer;
    seed.LayerPairs[1].Layer1 = MidLayer1;
    seed.LayerPairs[1].Layer2 = MidLayer2;
    seed.LayerPairs[1].PairAux1 = 7;
    seed.LayerPairs[1].PairAux2 = 8;
    seed.Exchange(qdWrite);
  }
  // The record lists Layer1, Layer2 and then PairAux2 before PairAux1, so 8 comes before 7.
  EXPECT_EQ(fake().Record("LayerPair", board, 1), "2 3 8 7");

  TPcbBoard b(board);
  fake().ClearLog();
  EXPECT_EQ(b.Exchange(qdRead), 0);
  auto read = fake().Log();
  // Reading a board with two layer pairs makes exactly the calls of ExpectedBoardCallOrder(2), in
  // that order.
  EXPECT_EQ(BoardCallOrder(read), ExpectedBoardCallOrder(2));
  fake().ClearLog();
  EXPECT_EQ(b.Exchange(qdWrite), 0);
  auto written = fake().Log();
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    std::string expected = read[i], actual = written[i];
    // The only difference allowed between a read line and its write line is the direction marker.
    expected.replace(expected.find(" d=1 "), 5, " d=0 ");
    // Both lines lose their last two words: the inner rfind finds the last space, and the outer
    // one finds the space before it.
    if (expected.rfind("LayerInfo", 0) == 0) {
      // The two values after a layer's information value are not kept: both
      // point at one scratch place. Only the information value comes back.
      expected.erase(expected.rfind(' ', expected.rfind(' ') - 1));
      actual.erase(actual.rfind(' ', actual.rfind(' ') - 1));
    }
    EXPECT_EQ(actual, expected);
  }
}

TEST_F(FakeHostTest, LayerObjectsStartWithTheirIdentifierNamesAndHostDefaults) {
  const THandle board = New(0);
  TLayerObject top(board, TopLayer);
  top.LayerAux1 = 1, top.LayerAux2 = 2, top.PrevLayer = 3, top.NextLayer = 4, top.LayerAux3 = 5;
  top.Exchange(qdWrite);
  // The layer record starts with the layer's identifier name and a host default, then the five
  // fields set above.
  EXPECT_EQ(fake().Record("Layer", board, TopLayer), "'TopLayer' 14000 1 2 3 4 5");
  // Nothing was set on the dielectric, so its record holds only defaults.
  EXPECT_EQ(fake().Record("Dielectric", board, TopLayer), "'FR-4' 1 4.8 126000");

  TInternalPlane plane(board, InternalPlane3);
  plane.Exchange(qdWrite);
  // An internal plane's net name starts as '(No Net)'.
  EXPECT_EQ(fake().Record("InternalPlane", board, InternalPlane3),
            "'InternalPlane3' 14000 0 0 0 0 '(No Net)'");

  TPcbBoard b(board);
  b.Exchange(qdWrite);
  EXPECT_EQ(fake().Record("ExternalDielectrics", board), "'FR-4' 1 4.8 126000 'FR-4' 1 4.8 126000");
  // Layer objects exist for ids 1 to 82 only; id 54 is the last internal plane and id 55 an
  // ordinary layer.
  EXPECT_EQ(b.LayerObject(0), nullptr);
  EXPECT_EQ(b.LayerObject(83), nullptr);
  EXPECT_NE(dynamic_cast<TInternalPlane*>(b.LayerObject(54)), nullptr);
  EXPECT_EQ(dynamic_cast<TInternalPlane*>(b.LayerObject(55)), nullptr);
  EXPECT_EQ(b.LayerObject(MultiLayer)->Name, "MultiLayer");
}

TEST_F(FakeHostTest, LayerPairsAreNamedInStackOrder) {
  const THandle board = New(0);
  {
    // Stack: TopLayer -> InternalPlane1 -> MidLayer1 -> BottomLayer.
    TPcbBoard seed(board);
    seed.LayerObject(TopLayer)->NextLayer = InternalPlane1;
    seed.LayerObject(InternalPlane1)->PrevLayer = TopLayer;
    seed.LayerObject(InternalPlane1)->NextLayer = MidLayer1;
    seed.LayerObject(MidLayer1)->PrevLayer = InternalPlane1;
    seed.LayerObject(MidLayer1)->NextLayer = BottomLayer;
    seed.LayerObject(BottomLayer)->PrevLayer = MidLayer1;
    // Each name puts the layer reached first in the stack walk first, whatever order the pair was
    // given in. TopOverlay and MidLayer2 are not on the chain, so they count as position 0 and
    // name first against TopLayer.
    const std::vector<std::pair<uint8_t, uint8_t>> pairs = {{BottomLayer, TopLayer},
                                                            {MidLayer1, InternalPlane1},
                                                            {TopLayer, MidLayer1},
                                                            {TopOverlay, TopLayer},
                                                            {MidLayer2, TopLayer}};
    for (const auto& [l1, l2] : pairs) {
      TPcblayerPair pair;
      pair.Layer1 = l1;
      pair.Layer2 = l2;
      seed.LayerPairs.push_back(pair);
    }
    seed.Exchange(qdWrite);
  }
  TPcbBoard b(board);
  b.Exchange(qdRead);
  std::vector<std::string> names;
  for (const auto& pair : b.LayerPairs) names.push_back(pair.PairName);
  EXPECT_EQ(names, (std::vector<std::string>{"TopLayer - BottomLayer", "InternalPlane1 - MidLayer1",
                                             "TopLayer - MidLayer1", "TopOverlay - TopLayer",
                                             "MidLayer2 - TopLayer"}));
}

TEST_F(FakeHostTest, ALoopingLayerStackStillEndsAndAFailedPairCountReadsAsNoPairs) {
  const THandle board = New(0);
  {
    TPcbBoard seed(board);
    seed.LayerObject(TopLayer)->NextLayer = MidLayer1;
    seed.LayerObject(MidLayer1)->PrevLayer = TopLayer;
    // The walk must still end on this cycle, and the pair name below shows the unreached
    // BottomLayer placed before MidLayer1.
    seed.LayerObject(MidLayer1)->NextLayer = TopLayer;  // back to the start
    seed.LayerPairs.resize(1);
    seed.LayerPairs[0].Layer1 = BottomLayer;  // not reached: position 0
    seed.LayerPairs[0].Layer2 = MidLayer1;
    seed.Exchange(qdWrite);
  }
  TPcbBoard b(board);
  b.Exchange(qdRead);
  ASSERT_EQ(b.LayerPairs.size(), 1u);
  EXPECT_EQ(b.LayerPairs[0].PairName, "BottomLayer - MidLayer1");

  // With the pair count failing, the read leaves the list empty instead of keeping the earlier
  // pair.
  fake().SetPairCountStatus(1);
  b.Exchange(qdRead);
  EXPECT_TRUE(b.LayerPairs.empty());
}

TEST_F(FakeHostTest, PlaneNetNamesReachTheHostWithTheNextBoardWrite) {
  const THandle board = New(0);
  TPcbBoard b(board);
  b.Exchange(qdRead);
  const std::string plane1Before = fake().Record("InternalPlane", board, InternalPlane1);
  // The setter only changes the wrapper; the host keeps the old net name until the next board
  // write.
  b.SetPlaneNetName2("GND");
  EXPECT_EQ(fake().Record("InternalPlane", board, InternalPlane2).find("'GND'"), std::string::npos);
  b.Exchange(qdWrite);
  const std::string plane2 = fake().Record("InternalPlane", board, InternalPlane2);
  EXPECT_EQ(plane2.substr(plane2.rfind(' ') + 1), "'GND'");
  // Plane 1 is written back with its own read values, so its record is unchanged.
  EXPECT_EQ(fake().Record("InternalPlane", board, InternalPlane1), plane1Before);
  b.SetPlaneNetName1("A");
  b.SetPlaneNetName3("C");
  b.SetPlaneNetName4("D");
  // InternalPlane(n) counts planes from 1, matching the setter numbers.
  EXPECT_EQ(b.InternalPlane(1)->NetName, "A");
  EXPECT_EQ(b.InternalPlane(3)->NetName, "C");
  EXPECT_EQ(b.InternalPlane(4)->NetName, "D");
  EXPECT_EQ(b.InternalPlane(2)->NetName, "GND");
}

// ---- Operations of the Sarnovik importer's build ---------------------------------------------

class DesignatorPinTest : public FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    hostapi::InvalidatePadLookup();  // the fake host's handles start again in every test
  }
  // A component on the board with a designator text and pads (name, layer).
  THandle AddComponent(THandle board, const std::string& designator, uint8_t side,
                       const std::vector<std::pair<std::string, uint8_t>>& pads) {
    // The component joins the board through a direct AddObjectToContainer call, and its pads join
    // through the component wrapper. Each pad is keyed "designator/pin/side/layer", so U1's pad 3
    // on the top layer reads as "U1/3/1/1" below.
    const THandle component = New(okComponent);
    const THandle text = New(okText);
    TPcbText t(text);
    t.Text = designator;
    t.Exchange(qdWrite);
    TPcbComponent c(component);
    c.Layer = side;
    c.DesignatorText = text;
    c.Exchange(qdWrite);
    hostapi::PcbApi_AddObjectToContainer(board, component);
    for (const auto& [name, layer] : pads) {
      const THandle pad = New(okPad);
      TPcbPad p(pad);
      p.Name = name;
      p.Layer = layer;
      p.Exchange(qdWrite);
      EXPECT_EQ(c.AddPrimitive(pad), 0);
      PadsByName[designator + "/" + name + "/" + std::to_string(side) + "/" + std::to_string(layer)] = pad;
    }
    return component;
  }
  std::map<std::string, THandle> PadsByName;
};

TEST_F(DesignatorPinTest, FindsThePadOfADesignatorOnTheTopSideFirst) {
  const THandle board = New(0);
  AddComponent(board, "U1", TopLayer, {{"1", MultiLayer}, {"3", MultiLayer}, {"3", TopLayer}});
  AddComponent(board, "U2", BottomLayer, {{"1", BottomLayer}});
  AddComponent(board, "U3", TopLayer, {{"5", TopLayer}});
  AddComponent(board, "U3", BottomLayer, {{"5", BottomLayer}, {"7", BottomLayer}});
  AddComponent(board, "u4", TopLayer, {{"1", TopLayer}});
  AddComponent(board, "U5", TopLayer, {{"", TopLayer}});

  fake().ClearLog();
  // The layers are searched from 1 up: the pad on TopLayer comes before MultiLayer's.
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1-3"), PadsByName["U1/3/1/1"]);
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1-1"), PadsByName["U1/1/1/74"]);
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U2-1"), PadsByName["U2/1/32/32"]);
  // U3 exists on both sides with pin 5, and the top-side one wins.
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U3-5"), PadsByName["U3/5/1/1"]);
  // Pin 7 exists only on the bottom-side U3, so the search goes on to the bottom side.
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U3-7"), PadsByName["U3/7/32/32"]);
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U4-1"), 0u);  // designators compare exactly
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1-9"), 0u);
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1"), 0u);  // no hyphen: empty pin name
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U5"), PadsByName["U5//1/1"]);
  // The text splits at the first hyphen only.
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U3-5-x"), 0u);  // pin "5-x"
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(0, "U1-3"), 0u);
  // Every iterator created during the lookups is destroyed again.
  EXPECT_EQ(fake().Lines("CreateIterator").size(), fake().Lines("DestroyIterator").size());
}

// A pad whose record the host refuses reads as a pad without a name on no
// layer, whatever pad was read before it: it answers the empty pin name of
// its designator and nothing else.
TEST_F(DesignatorPinTest, APadWhoseRecordIsRefusedHasNoNameOfThePadBefore) {
  const THandle board = New(0);
  AddComponent(board, "U1", TopLayer, {{"2", TopLayer}, {"1", Mechanical1}, {"3", TopLayer}});
  fake().RefuseRecords(PadsByName["U1/3/1/1"]);
  // Pads read before and after the refused one keep their own names.
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1-1"), PadsByName["U1/1/1/" + std::to_string(Mechanical1)]);
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1-2"), PadsByName["U1/2/1/1"]);
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1-3"), 0u);
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1"), PadsByName["U1/3/1/1"]);
}

TEST_F(DesignatorPinTest, RepeatedLookupsWalkTheBoardOnceAndFollowAdditions) {
  const THandle board = New(0);
  const THandle u1 = AddComponent(board, "U1", TopLayer, {{"1", TopLayer}});
  fake().ClearLog();
  // All fifty lookups use one index, built on the first lookup.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1-1"), PadsByName["U1/1/1/1"]);
  // One walk of each side, and the component's pads walked once (all kinds,
  // then the one layer that holds pads): not one walk per lookup.
  EXPECT_EQ(fake().Lines("CreateIterator").size(), 4u);
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U2-1"), 0u);
  // Other objects joining the board keep the index.
  TPcbBoard wrapper(board);
  // Adding a net through the board wrapper keeps the index, so the next lookup creates no
  // iterator.
  ASSERT_EQ(wrapper.AddPrimitive(New(okNet)), 0);
  fake().ClearLog();
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1-1"), PadsByName["U1/1/1/1"]);
  EXPECT_TRUE(fake().Lines("CreateIterator").empty());

  // A component added through the wrappers is found at once.
  const THandle u2 = AddComponent(board, "U2", TopLayer, {{"1", TopLayer}});
  wrapper.AddPrimitive(u2);  // the component joins the board through the wrapper
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U2-1"), PadsByName["U2/1/1/1"]);
  // So is a pad added to a component that was already looked at.
  const THandle pad = New(okPad);
  TPcbPad p(pad);
  p.Name = "2";
  p.Layer = TopLayer;
  p.Exchange(qdWrite);
  TPcbComponent c(u1);
  ASSERT_EQ(c.AddPrimitive(pad), 0);
  // A pad added through the component wrapper is found without rebuilding the index by hand.
  EXPECT_EQ(hostapi::FindPadByDesignatorPin(board, "U1-2"), pad);
}

TEST_F(DesignatorPinTest, TheScratchComponentIsReadOnlyForANewHandle) {
  const THandle board = New(0);
  const THandle u1 = AddComponent(board, "U1", TopLayer, {});
  EXPECT_EQ(hostapi::FindComponentByDesignator(board, "U1", TopLayer), u1);
  fake().ClearLog();
  EXPECT_EQ(hostapi::FindComponentByDesignator(board, "U1", TopLayer), u1);
  // The second lookup for the same component handle does not read the component record again.
  EXPECT_TRUE(fake().Lines("Component d=1").empty());
  // The side counts: the top-side component is not found on the bottom.
  EXPECT_EQ(hostapi::FindComponentByDesignator(board, "U1", BottomLayer), 0u);
  EXPECT_EQ(hostapi::FindPadOfComponent(0, ""), 0u);
}

TEST_F(FakeHostTest, AddingANullPrimitiveAnswersOneWithoutAskingTheHost) {
  const THandle board = New(0), component = New(okComponent), track = New(okTrack);
  TPcbBoard b(board);
  TPcbComponent c(component);
  fake().ClearLog();
  // A null handle answers 1 from both wrappers without any host call. A real track answers the
  // host's 0 and logs exactly one AddObjectToContainer.
  EXPECT_EQ(b.AddPrimitive(0), 1);
  EXPECT_EQ(c.AddPrimitive(0), 1);
  EXPECT_TRUE(fake().Log().empty());
  EXPECT_EQ(b.AddPrimitive(track), 0);
  EXPECT_EQ(fake().Lines("AddObjectToContainer"),
            std::vector<std::string>{"AddObjectToContainer " + std::to_string(board) + " " +
                                     std::to_string(track)});
}

TEST_F(FakeHostTest, BoardOfAFullFileName) {
  const THandle board = New(0);
  TPcbBoard b(board);
  b.FileName = "/tmp/boards/a.pcb";
  b.Exchange(qdWrite);
  // The board is found by the file name written into its record, compared as a whole; any other
  // name gives 0.
  EXPECT_EQ(hostapi::PcbApi_GetBoardHandleFromFullFileName("/tmp/boards/a.pcb"), board);
  EXPECT_EQ(hostapi::PcbApi_GetBoardHandleFromFullFileName("/tmp/boards/b.pcb"), 0u);
}

}  // namespace
