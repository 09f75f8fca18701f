/*
 * Loads the host library and the plug-in once per test program and gives each test a fixture that
 * writes input files, calls the plug-in's exported entry points and reads back what the host then
 * holds. The hook table exported at the end sends escape checks, message boxes and message pumping
 * to one shared Person. A test fills in that Person's fields beforehand to script answers, and
 * reads them afterwards to see what happened. SetUp clears both the host and the Person before
 * each test. Import opens a fresh board document, and the query helpers read from that document's
 * handle.
 */
#include "tests/sarnovik/SarnovikHarness.h"

#include <algorithm>
#include <cstdio>

#include "hostapi/ShortString.h"
#include "platform/Platform.h"

namespace sarnoviktest {

namespace {

template <class T>
T Export(platform::ModuleHandle module, const char* name) {
  // Casts the address FindExport gives for name to the function-pointer type T; each caller passes
  // decltype of a Plugin field, so that field's declared type decides the signature the export is
  // called with.
  return reinterpret_cast<T>(platform::FindExport(module, name));
}

Plugin Load() {
  Plugin p;
  std::string error;
  // The host module first: the plug-in binds to it by name when it loads.
  platform::ModuleHandle tarvex =
      platform::LoadModule(std::string(PCBIMPORT_BIN_DIR) + "/libTarvex.so", &error);
  // On either load failure the error text is reported as a non-fatal failure and the Plugin goes
  // back with none of its fields set here; LoadedPlugin's checks then flag each one.
  if (!tarvex) {
    ADD_FAILURE() << error;
    return p;
  }
  platform::ModuleHandle plugin =
      platform::LoadModule(std::string(PCBIMPORT_BIN_DIR) + "/libLoadSarnovik.so", &error);
  if (!plugin) {
    ADD_FAILURE() << error;
    return p;
  }
  p.Host = tarvex::TarvexHostOf(tarvex);
  p.GetPcbImporterDescription =
      Export<decltype(p.GetPcbImporterDescription)>(plugin, "GetPcbImporterDescription");
  p.RecognisedPCBFile = Export<decltype(p.RecognisedPCBFile)>(plugin, "RecognisedPCBFile");
  p.ImportFileIntoPcb = Export<decltype(p.ImportFileIntoPcb)>(plugin, "ImportFileIntoPcb");
  return p;
}

// ---- The person's hooks ----------------------------------------------------

int32_t PCBAPI_CALL EscapeKeyDown() {
  // Counts every escape check and reports the key as down only on the check whose number equals
  // EscapeAtCheck: with EscapeAtCheck at 2 the first check answers 0, the second 1, and each later
  // one 0 again.
  Person& p = ThePerson();
  ++p.EscapeChecks;
  return p.EscapeChecks == p.EscapeAtCheck ? 1 : 0;
}

// Records each box, keeping a null text or caption as an empty string, and answers from Answers in
// order; once that list is used up every further box gets idNo.
int32_t PCBAPI_CALL MessageBox(const char* text, const char* caption, uint32_t kind) {
  Person& p = ThePerson();
  p.Boxes.push_back({text ? text : "", caption ? caption : "", kind});
  if (p.Answers.empty()) return platform::idNo;
  const int32_t answer = p.Answers.front();
  p.Answers.erase(p.Answers.begin());
  return answer;
}

// Hands out queued messages front first, returning 1 for each; with the queue empty it returns 0
// and leaves *message unwritten.
int32_t PCBAPI_CALL PeekMessage(PlatformMessage* message) {
  Person& p = ThePerson();
  if (p.Queue.empty()) return 0;
  *message = p.Queue.front();
  p.Queue.erase(p.Queue.begin());
  return 1;
}

// Keeps a copy of each dispatched message so a test can see which ones were passed on.
void PCBAPI_CALL DispatchMessage(const PlatformMessage* message) {
  ThePerson().Delivered.push_back(*message);
}

// The first field holds the table's own size; the four hooks follow in the order PlatformHostHooks
// declares its members.
const PlatformHostHooks kHooks = {sizeof(PlatformHostHooks), EscapeKeyDown, MessageBox,
                                  PeekMessage, DispatchMessage};

}  // namespace

const Plugin& LoadedPlugin() {
  // Load runs only on the first call, so both libraries load once per program; the checks below
  // run on every call, so each test that gets here reports any entry point that failed to load.
  static const Plugin plugin = Load();
  EXPECT_NE(plugin.Host, nullptr);
  EXPECT_NE(plugin.GetPcbImporterDescription, nullptr);
  EXPECT_NE(plugin.RecognisedPCBFile, nullptr);
  EXPECT_NE(plugin.ImportFileIntoPcb, nullptr);
  return plugin;
}

// One Person for the whole program, shared by the hooks and the tests.
Person& ThePerson() {
  static Person person;
  return person;
}

void SarnovikImport::SetUp() {
  // These fatal checks end the test before anything calls through an entry point that did not
  // load.
  ASSERT_NE(LoadedPlugin().Host, nullptr);
  ASSERT_NE(LoadedPlugin().ImportFileIntoPcb, nullptr);
  // Resetting the host and replacing the Person means escape counts, scripted answers, queued
  // messages and recorded boxes never carry over from an earlier test.
  Host().Reset();
  ThePerson() = Person{};
}

void SarnovikImport::TearDown() {
  // Removes every path WriteFile recorded, including any it failed to create; the result of
  // std::remove is ignored.
  for (const auto& f : files_) std::remove(f.c_str());
}

std::string SarnovikImport::WriteFile(const std::string& name, const std::string& content) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Suite, test and given name are joined so different tests never share a file in TempDir: suite
  // SarnovikImport, test DescribesItsFiles and name board.pcb give
  // SarnovikImport_DescribesItsFiles_board.pcb. Slashes become underscores so the result stays a
  // single path component.
  std::string base = std::string(info->test_suite_name()) + "_" + info->name() + "_" + name;
  std::replace(base.begin(), base.end(), '/', '_');
  const std::string path = ::testing::TempDir() + base;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr) << path;
  // Binary mode passes line ends such as CR LF through exactly as given; the path is recorded and
  // returned even when opening failed.
  if (f) {
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  files_.push_back(path);
  return path;
}

std::string SarnovikImport::DataFile(const std::string& name) {
  return std::string(PCBIMPORT_TEST_DATA) + "/sarnovik/" + name;
}

uint8_t SarnovikImport::Recognise(const std::string& path) const {
  const hostapi::ShortString name(path);
  return LoadedPlugin().RecognisedPCBFile(name.Data());
}

uint8_t SarnovikImport::Import(const std::string& path) {
  // Each import makes a new document and keeps its handle in board_, so Doc, OnBoard and the other
  // queries read the board of the latest import.
  board_ = Host().NewDocument("PCB", path);
  EXPECT_NE(board_, 0u);
  const hostapi::ShortString name(path);
  const hostapi::ShortString unused("ignored");
  return LoadedPlugin().ImportFileIntoPcb(name.Data(), unused.Data());
}

uint8_t SarnovikImport::ImportText(const std::string& content) {
  return Import(WriteFile("board.pcb", content));
}

const tarvex::Document& SarnovikImport::Doc() const {
  // An unknown handle fails the check and yields an empty static Document, so the caller can go on
  // reading without a null dereference.
  const tarvex::Document* doc = Host().GetDocument(board_);
  EXPECT_NE(doc, nullptr);
  static const tarvex::Document kNone;
  return doc ? *doc : kNone;
}

std::vector<const Object*> SarnovikImport::OnBoard(uint8_t kind) const {
  std::vector<const Object*> found;
  // Only the document's own Objects list is walked, so primitives held by a component are not
  // returned; kind 0 takes every kind, and results keep the list's order.
  for (THandle h : Doc().Objects) {
    const Object* o = Host().GetObject(h);
    if (o && (kind == 0 || o->Kind == kind)) found.push_back(o);
  }
  return found;
}

const Object& SarnovikImport::Get(THandle handle) const {
  const Object* o = Host().GetObject(handle);
  EXPECT_NE(o, nullptr) << "no object " << handle;
  static const Object kNone;
  return o ? *o : kNone;
}

const Object* SarnovikImport::Component(const std::string& designator) const {
  // The first component in board order whose designator text matches is returned; nullptr when
  // none does.
  for (const Object* c : OnBoard(okComponent)) {
    const Object* text = Host().GetObject(c->DesignatorText);
    if (text && text->Text == designator) return c;
  }
  return nullptr;
}

std::vector<const Object*> SarnovikImport::PrimitivesOf(const Object& component,
                                                        uint8_t kind) const {
  std::vector<const Object*> found;
  for (THandle h : component.Extras().Primitives) {
    const Object* o = Host().GetObject(h);
    if (o && o->Kind == kind) found.push_back(o);
  }
  return found;
}

const Object* SarnovikImport::NetNamed(const std::string& name) const {
  for (const Object* n : OnBoard(okNet))
    if (n->Name == name) return n;
  return nullptr;
}

std::vector<std::string> SarnovikImport::NodesOf(const Object& net) const {
  std::vector<std::string> nodes;
  // Walks every object the host holds, because pads inside components are not on the board's list.
  // Each pad on this net gives designator-name: pad 2 of a component whose designator text is R1
  // gives R1-2, and ? is used when the owner or its designator text cannot be found. Order follows
  // AllObjects.
  for (THandle h : Host().AllObjects()) {
    const Object* o = Host().GetObject(h);
    if (!o || o->Kind != okPad || o->Net != net.Handle) continue;
    const Object* owner = Host().GetObject(o->Owner);
    const Object* designator = owner ? Host().GetObject(owner->DesignatorText) : nullptr;
    nodes.push_back((designator ? designator->Text.str() : std::string("?")) + "-" + o->Name.str());
  }
  return nodes;
}

std::string SarnovikImport::PlaneNetName(int plane) const {
  // Planes count from 1: plane 1 reads Layers[InternalPlane1] and plane 2 the entry after it; the
  // index is not checked against the size of Layers.
  return Doc().Layers[static_cast<size_t>(InternalPlane1 + plane - 1)].NetName;
}

}  // namespace sarnoviktest

PCB_EXPORT const PlatformHostHooks* PCBAPI_CALL PlatformHost_Hooks() {
  // Every call returns the same static table, kHooks.
  return &sarnoviktest::kHooks;
}
