// The options dialog of a Vexal import: the defaults file, the grid and its
// mapping status, row editing through the layer drop-down, Reset To Defaults,
// Save As Defaults, configuration files through the host's common file
// dialog, the report settings, the keyboard, and the dialog as the root of
// the object tree uses it.
//
// The program carries the stand-in host's client functions and hooks (it
// exports them like the host program) and loads the stand-in host module,
// whose common file dialog answers what a test queues. Every test points the
// application-data folder (PCBIMPORT_APPDATA) at a folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/client/PlatformHooks.h"
#include "host/client/StandInClient.h"
#include "host/tarvex/TarvexHost.h"
#include "hostapi/PcbTypes.h"
#include "hostapi/PcbUtil.h"
#include "hostclient/HostClient.h"
#include "platform/Platform.h"
#include "platform/dialogs/DialogScript.h"
#include "vexal/options/PcbComp.h"
#include "vexal/options/UserOptions.h"
#include "vexal/report/ReportManager.h"

namespace fs = std::filesystem;
using dialogs::mrCancel;
using dialogs::mrNone;
using dialogs::mrOk;

namespace {

// Reads the whole file as raw bytes, so tests can compare "\r\n" line ends exactly; a missing file
// gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps the "\r\n" in the text as written, so defaults and configuration files match
// the byte-for-byte checks below.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A layer table with the given entries named (number, name) and the given
// host layers already set (number, layer).
TLayerTable Table(std::initializer_list<std::pair<int, const char*>> named,
                  std::initializer_list<std::pair<int, int>> layers = {}) {
  // Entries left out keep the table's own initial values; tests rely on unnamed entries never
  // becoming grid rows.
  TLayerTable table;
  // Only entries given a name here can become grid rows; a name on entry 0 is still never shown,
  // as the grid tests check.
  for (const auto& [number, name] : named) table[static_cast<size_t>(number)].Name = name;
  // HostLayer is narrowed to uint8_t, so these preset layers are what ApplyLayerMapping must leave
  // alone for entries it does not touch.
  for (const auto& [number, layer] : layers) table[static_cast<size_t>(number)].HostLayer = static_cast<uint8_t>(layer);
  return table;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// Columns 1 and 3 of every grid row; column 2 must read "=>" on every row
// that has a name.
Rows GridRows(const TTranslateDialog& d) {
  // Returns every row, including the single empty row a grid with no named layers keeps, so
  // callers can tell "no rows" from "one blank row".
  Rows rows;
  const dialogs::StringGrid& grid = d.StringGridAssociations;
  for (int row = 0; row < grid.RowCount(); ++row) {
    // Only named rows are checked for the arrow; the empty row of an unnamed table has nothing in
    // column 2.
    if (!grid.Cells(0, row).empty()) {
      EXPECT_EQ(grid.Cells(1, row), "=>") << "row " << row;
    }
    rows.emplace_back(grid.Cells(0, row), grid.Cells(2, row));
  }
  return rows;
}

// Plays user actions on a form that is not shown (its handlers run as when
// it is).
void Play(dialogs::Form& form, const std::string& script) {
  // A parse failure stops the helper through ASSERT_TRUE; the actions are then played without
  // showing the form.
  dialogs::DialogScript parsed;
  std::string error;
  ASSERT_TRUE(dialogs::ParseDialogScript(script, parsed, error)) << error;
  // Only the actions addressed to this form's name are played, so one script text can hold actions
  // for several forms.
  EXPECT_TRUE(dialogs::PlayActions(form, parsed.ActionsFor(form.Name()), error)) << error;
}

std::string FocusName(const dialogs::Form& form) {
  // "(none)" keeps failure output readable when no control has the focus.
  return form.ActiveControl() ? form.ActiveControl()->Name() : "(none)";
}

// Shows forms through a script, noting what the user found when the form
// came up.
class Driver : public dialogs::ModalDriver {
 public:
  // Called by the dialog library instead of a real message loop; it records what the user would
  // see first, then lets the script drive the form until it ends.
  void Run(dialogs::Form& form) override {
    ++Shown;
    // Captured before the script runs, so tests can check which window owns the dialog as it comes
    // up.
    Owner = form.OwnerWindow();
    FocusAtStart = FocusName(form);
    // Read at the start, so the activation handler's choice of detail level is seen before any
    // scripted choice changes it.
    if (auto* d = dynamic_cast<TTranslateDialog*>(&form)) DetailAtStart = d->ComboBoxDetailLevel.Text();
    // Errors are kept rather than failed at once, so a test can expect one, as the disabled detail
    // list case does.
    const std::string error = dialogs::RunDialogScript(form, &Script);
    if (!error.empty()) Errors.push_back(error);
  }
  std::string Script;
  // Counts every form shown through this driver; each ShowModal adds one.
  int Shown = 0;
  // Zero means the form was made without an owner window, as ShowOptionsDialog does when no client
  // interface is set.
  uintptr_t Owner = 0;
  std::string FocusAtStart;
  std::string DetailAtStart;
  std::vector<std::string> Errors;
};

class Options : public ::testing::Test {
 protected:
  // Runs once for all tests: the host module is loaded a single time and its host object is shared
  // through host_.
  static void SetUpTestSuite() {
    std::string error;
    platform::ModuleHandle module =
        platform::LoadModule(std::string(PCBIMPORT_BIN_DIR) + "/libTarvex.so", &error);
    ASSERT_NE(module, nullptr) << error;
    host_ = tarvex::TarvexHostOf(module);
    ASSERT_NE(host_, nullptr);
    // Called only after the host object is known, so the client side starts with the host module
    // in place.
    hostclient::OnModuleLoad();
  }

  // Each test starts from a reset host, fresh hooks and client, and this fixture's driver, so
  // queued dialog answers, commands and message boxes never leak between tests.
  void SetUp() override {
    ASSERT_NE(host_, nullptr);
    host_->Reset();
    standin::ResetHooks();
    // Message boxes are recorded without being echoed, so tests read them back through
    // MessageBoxes().
    standin::SetMessageBoxEcho(false);
    standin::ResetClient();
    hostclient::SetClientInterface(standin::HostClient());
    dialogs::SetModalDriver(&driver_);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name make the folder unique per test and per run, so parallel runs
    // and earlier leftovers do not collide.
    dir_ = fs::temp_directory_path() / ("options-tests-" + std::to_string(getpid()) + "-" + info->name());
    // Clears any leftover folder of the same name, so the first-use test really sees no defaults
    // folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "appdata");
    // Points the defaults file below this test's own folder; setenv's last argument 1 overwrites
    // the value a previous test set.
    setenv("PCBIMPORT_APPDATA", (dir_ / "appdata").c_str(), 1);
  }

  void TearDown() override {
    // Undone before the folder is removed, so no later code reads a path that no longer exists.
    unsetenv("PCBIMPORT_APPDATA");
    dialogs::SetModalDriver(nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // The first test checks that DefaultsFileName() returns exactly this path, so the other tests
  // can write and read the defaults here.
  fs::path DefaultsPath() const { return dir_ / "appdata" / "Keldor" / "LoadVexal.ini"; }
  // A defaults file with exactly these lines in section "Layer".
  void WriteDefaults(const std::string& layerLines) {
    // The folder is made first because the defaults file lives one level below the
    // application-data folder.
    fs::create_directories(DefaultsPath().parent_path());
    WriteFile(DefaultsPath(), "[Layer]\r\n" + layerLines);
  }

  // Shared by every test of the suite; SetUp fails at once if loading left it null.
  static tarvex::ITarvexHost* host_;
  Driver driver_;
  fs::path dir_;
};

// Null until SetUpTestSuite loads the module.
tarvex::ITarvexHost* Options::host_ = nullptr;

// ---- The defaults file ----------------------------------------------------------------

TEST_F(Options, FirstUseWritesTheBuiltInTableAndLaterUsesReadTheFile) {
  // The folder does not exist before the first call, so the checks below show that asking for the
  // file name creates it.
  EXPECT_FALSE(fs::exists(DefaultsPath().parent_path()));
  EXPECT_EQ(DefaultsFileName(), DefaultsPath().string());
  EXPECT_TRUE(fs::is_directory(DefaultsPath().parent_path()));  // the folder is made

  // With no file present the built-in table of 60 entries is returned and also written out.
  const TLayerDefaults defaults = LoadLayerDefaults();
  ASSERT_EQ(defaults.size(), 60u);
  const std::string file = DefaultsPath().string();
  // Keys come back in file order, so matching them index by index against the defaults shows the
  // file keeps the table's order.
  const std::vector<std::string> keys = platform::IniReadKeys(file, "Layer");
  ASSERT_EQ(keys.size(), 60u);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i], defaults[i].Name);
    // Each value is the display name of the layer number, the same text the grid and drop-down
    // show.
    EXPECT_EQ(platform::IniReadString(file, "Layer", keys[i], ""), hostapi::LayerDisplayName(defaults[i].Layer))
        << keys[i];
  }
  EXPECT_EQ(platform::IniReadString(file, "Layer", "Bot Silk", ""), "Bottom Overlay");

  // Positions and layers of the table, shared layers included.
  const struct {
    size_t Index;
    const char* Name;
    int Layer;
  } expected[] = {{0, "Top", 1},        {1, "Mid 1", 2},       {16, "Mid 16", 17},   {17, "Bottom", 32},
                  {18, "Board", 56},    {19, "Top Mask", 37},  {20, "Bot Mask", 38}, {21, "Top Silk", 33},
                  {22, "Bot Silk", 34}, {23, "Top Paste", 35}, {24, "Bot Paste", 36}, {25, "Top Assy", 57},
                  {27, "Title", 59},    {28, "MECH4", 60},     {29, "INT1", 18},     {42, "INT14", 31},
                  {43, "Ground", 39},   {44, "Power", 40},     {45, "Plane1", 41},   {48, "Plane4", 44},
                  {49, "Label", 60},    {50, "ManualDim", 61}, {51, "AutoDim", 62},  {52, "Fab1", 64},
                  {55, "Fab4", 64},     {56, "Drill1", 65},    {59, "Drill4", 68}};
  // Gaps in this list are entries that are not checked here; the index shows where each name
  // stands in the 60-entry table.
  for (const auto& e : expected) {
    EXPECT_EQ(defaults[e.Index].Name, e.Name);
    EXPECT_EQ(defaults[e.Index].Layer, e.Layer) << e.Name;
  }
  // No built-in entry uses layer 63, even though its neighbours 62 and 64 are used.
  for (const TLayerDefault& d : defaults) EXPECT_NE(d.Layer, 63) << d.Name;

  // Now the file is read, not rebuilt: changes to it are the defaults.
  ASSERT_TRUE(platform::IniWriteString(file, "Layer", "Top", "Bottom Layer"));
  ASSERT_TRUE(platform::IniWriteString(file, "Layer", "Odd", "Nonsense"));
  const TLayerDefaults again = LoadLayerDefaults();
  // 60 built-in keys plus the new "Odd" give 61 entries, in file order, with the new key last.
  ASSERT_EQ(again.size(), 61u);
  EXPECT_EQ(again[0].Name, "Top");
  EXPECT_EQ(again[0].Layer, BottomLayer);
  EXPECT_EQ(again[60].Name, "Odd");
  // A value that is no layer name reads as layer 0, the not-imported layer.
  EXPECT_EQ(again[60].Layer, 0);
}

TEST_F(Options, DefaultsThatCannotBeWrittenAreStillTheBuiltInTableAndTheUserIsTold) {
  // An application-data folder below a file: neither the folder nor the
  // file can be made.
  WriteFile(dir_ / "blocker", "a file\n");
  // The path runs through a plain file, so making "deeper" fails before anything can be written.
  setenv("PCBIMPORT_APPDATA", (dir_ / "blocker" / "deeper").c_str(), 1);
  const TLayerDefaults defaults = LoadLayerDefaults();
  EXPECT_EQ(defaults.size(), 60u);
  // Exactly one message box: the failure is reported once, and the built-in table is still
  // returned.
  ASSERT_EQ(standin::MessageBoxes().size(), 1u);
  EXPECT_EQ(standin::MessageBoxes()[0].Caption, "Veltrix Error");
  // The text is a fixed first line, then the folder that could not be made and the system's
  // reason.
  EXPECT_EQ(standin::MessageBoxes()[0].Text, "The default layer mapping could not be saved.\r\ncannot make folder " +
                                                 (dir_ / "blocker").string() + ": Not a directory");

  // Even with no defaults file, the grid maps by the built-in table, so "Top" still shows "Top
  // Layer".
  TTranslateDialog d(0);
  const TLayerTable layers = Table({{1, "Top"}});
  d.FillLayerGrid(&layers);
  EXPECT_EQ(GridRows(d), (Rows{{"Top", "Top Layer"}}));
}

TEST_F(Options, DetailLevelTexts) {
  const std::pair<const char*, int> cases[] = {{"None", 0}, {"Brief", 1},   {"Normal", 2}, {"Full", 3},
                                               {"Detailed", 4}, {"full", 2}, {"", 2},       {"Nonsense", 2}};
  // Only the exact texts "None" to "Detailed" match; case differs ("full"), empty or unknown text
  // all give 2, the Normal level.
  for (const auto& [text, level] : cases) EXPECT_EQ(DetailLevelOf(text), level) << text;
}

// ---- The form -------------------------------------------------------------------------------

TEST_F(Options, TheFormHasTheControlsTextsAndStatesOfTheOptionsDialog) {
  // Passing the main window makes it the owner; the later checks cover layout, captions and
  // initial states of every control.
  TTranslateDialog d(standin::kMainWindow);
  EXPECT_EQ(d.Name(), "TranslateDialog");
  EXPECT_EQ(d.OwnerWindow(), standin::kMainWindow);
  EXPECT_EQ(d.Caption, "Vexal Importer");
  EXPECT_EQ(d.ClientWidth, 592);
  EXPECT_EQ(d.ClientHeight, 446);
  EXPECT_EQ(d.Position, dialogs::FormPosition::ScreenCenter);
  EXPECT_EQ(d.BorderIcons, dialogs::biSystemMenu | dialogs::biMaximize);
  EXPECT_EQ(d.FontName, "MS Sans Serif");
  EXPECT_EQ(d.FontSize, 8);
  // Empty means every event handler the form names is bound to code.
  EXPECT_TRUE(d.UnboundHandlers().empty());

  ASSERT_EQ(d.PageControl1.PageList().size(), 1u);
  EXPECT_EQ(d.PageControl1.PageList()[0]->Caption, "Options");
  EXPECT_EQ(d.Label2.Caption, "VEXAL file name :");
  EXPECT_EQ(d.Label1FileName.Caption, "*.pcb");
  EXPECT_EQ(d.Label1FileName.Width, 441);
  EXPECT_EQ(d.RichEdit1.Lines,
            (std::vector<std::string>{
                "Use the Layer Mapping options to associate Vexal layers to Vortan layers.  Layers Set to Not "
                "Imported will not be ",
                "imported into Vortan . Other options are provided to control the level of reporting details."}));
  EXPECT_TRUE(d.RichEdit1.ReadOnly);
  EXPECT_FALSE(d.RichEdit1.Enabled);
  EXPECT_FALSE(d.RichEdit1.Border);
  EXPECT_EQ(d.Label1.Caption, "Layer &Mapping");
  EXPECT_EQ(d.Label1.FocusControl, &d.StringGridAssociations);

  const dialogs::StringGrid& grid = d.StringGridAssociations;
  EXPECT_EQ(grid.Width, 270);
  EXPECT_EQ(grid.Height, 215);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.FixedCols(), 0);
  EXPECT_EQ(grid.FixedRows(), 0);
  EXPECT_EQ(grid.DefaultRowHeight, 18);
  EXPECT_EQ(grid.Options, dialogs::goVertLine | dialogs::goHorzLine | dialogs::goTabs);
  EXPECT_EQ(grid.ScrollBar, dialogs::ScrollBars::Vertical);
  EXPECT_EQ(grid.ColWidth(0), 103);
  EXPECT_EQ(grid.ColWidth(1), 20);
  EXPECT_EQ(grid.ColWidth(2), 125);

  EXPECT_FALSE(d.ComboBoxVortanLayers.Visible);
  EXPECT_EQ(d.ComboBoxVortanLayers.Style, dialogs::ComboStyle::DropDownList);
  EXPECT_EQ(d.ComboBoxVortanLayers.State(), eIgnoreLayer);

  EXPECT_EQ(d.Label3.Caption, "Report Settings");
  EXPECT_EQ(d.CheckBoxViewErrors.Caption, "View &Errors");
  EXPECT_TRUE(d.CheckBoxViewErrors.Checked());
  EXPECT_EQ(d.CheckBoxViewWarnings.Caption, "View &Warnings");
  EXPECT_TRUE(d.CheckBoxViewWarnings.Checked());
  EXPECT_EQ(d.CheckBoxViewEvents.Caption, "View E&vents");
  EXPECT_FALSE(d.CheckBoxViewEvents.Checked());
  EXPECT_EQ(d.Label5.Caption, "&Detail Level");
  EXPECT_EQ(d.Label5.FocusControl, &d.ComboBoxDetailLevel);
  EXPECT_EQ(d.ComboBoxDetailLevel.Items, (std::vector<std::string>{"Brief", "Normal", "Full", "Detailed"}));
  EXPECT_EQ(d.ComboBoxDetailLevel.Style, dialogs::ComboStyle::DropDownList);
  EXPECT_TRUE(d.ComboBoxDetailLevel.Enabled);
  EXPECT_EQ(d.Label4.Caption, "Status: ");
  EXPECT_EQ(d.LabelStatus.Caption, "Current Status of Layer Mapping");
  EXPECT_EQ(d.Panel1.BevelOuter, dialogs::PanelBevel::Lowered);

  EXPECT_EQ(d.ButtonResetDefaults.Caption, "&Reset To Defaults");
  EXPECT_EQ(d.ButtonSaveDefaults.Caption, "Save &As Defaults");
  EXPECT_EQ(d.ButtonLoadConfig.Caption, "&Load Configuration");
  EXPECT_EQ(d.ButtonSaveConfig.Caption, "&Save Configuration");
  for (const dialogs::Button* b : {&d.ButtonOK, &d.ButtonCancel, &d.ButtonHelp}) {
    // A null parent puts the three buttons on the form itself, outside the tab page.
    EXPECT_EQ(b->Parent(), nullptr) << b->Name();  // below the page
    EXPECT_EQ(b->Width, 75);
    EXPECT_EQ(b->Height, 25);
  }
  EXPECT_EQ(d.ButtonOK.Caption, "OK");
  EXPECT_EQ(d.ButtonCancel.Caption, "Cancel");
  EXPECT_EQ(d.ButtonHelp.Caption, "Help");
  // Escape reaches ButtonCancel through CancelButton(); with no default button, Enter is handled
  // elsewhere, as the keyboard tests show.
  EXPECT_EQ(d.CancelButton(), &d.ButtonCancel);
  EXPECT_EQ(d.DefaultButton(), nullptr);
  EXPECT_TRUE(d.FileLayers.empty());

  // Whether the path uses '/', '\\' or no folder, only the part after the last separator is shown.
  for (const char* path : {"/boards/demo.pcb", "C:\\Boards\\demo.pcb", "demo.pcb"}) {
    d.ShowFileName(path);
    EXPECT_EQ(d.Label1FileName.Caption, "demo.pcb") << path;
  }
}

TEST_F(Options, TheLayerComboBoxSelectsByTheLayersOfItsSet) {
  TTranslateDialog d(0);
  TEditLayer& combo = d.ComboBoxVortanLayers;
  // At creation: only layer 0.
  EXPECT_EQ(combo.Items, (std::vector<std::string>{"Any Layer"}));
  // Before a layer set is given, the single item is selected.
  EXPECT_EQ(combo.ItemIndex(), 0);
  EXPECT_EQ(combo.DropDownCount, 16);

  TLayerSet set;
  for (int id : {0, 1, 32, 74}) set.set(static_cast<size_t>(id));
  // Items follow the set's layer numbers in rising order, one item per set bit.
  combo.SetLayerSet(set);
  EXPECT_EQ(combo.Items, (std::vector<std::string>{"Any Layer", "Top Layer", "Bottom Layer", "Multi Layer"}));
  // SetState picks the item of the highest set layer not above the given layer, e.g. 5 falls back
  // to layer 1 and 40 to layer 32, while 82 gives layer 74.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {5, 1}, {32, 2}, {40, 2}, {74, 3}, {82, 3}};
  for (const auto& [layer, item] : cases) {
    combo.SetState(static_cast<TLayer>(layer));
    EXPECT_EQ(combo.ItemIndex(), item) << layer;
  }
  combo.SetState(BottomLayer);
  // State() gives back the layer that was set, not only the item.
  EXPECT_EQ(combo.State(), BottomLayer);

  set.reset(0);
  combo.SetLayerSet(set);
  combo.SetState(eIgnoreLayer);  // no layer of the set is at most 0
  // With layer 0 gone nothing qualifies, so no item is selected, yet State() still reports the
  // layer that was set.
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.State(), eIgnoreLayer);
}

// ---- The grid -------------------------------------------------------------------------------

TEST_F(Options, GridRowsFollowTheDefaultsAndTheStatusCountsUnmappedRows) {
  // Each case fills a fresh dialog and checks its rows, its status text and the sizes that stay
  // fixed whatever the table holds.
  const struct {
    const char* What;
    TLayerTable Layers;
    Rows Expected;
    const char* Status;
  } cases[] = {
      {"lower-case name and a layer without default",
       Table({{1, "top"}, {2, "Signal 3"}}),
       {{"top", "Top Layer"}, {"Signal 3", "Not Imported"}},
       "1 layers not mapped."},
      {"all mapped; entry 0 is not shown; gaps and the last entry",
       Table({{0, "Ground"}, {1, "BOTTOM"}, {5, "Bot Silk"}, {100, "Drill4"}}),
       {{"BOTTOM", "Bottom Layer"}, {"Bot Silk", "Bottom Overlay"}, {"Drill4", "Mechanical Layer 12"}},
       "All layers mapped."},
      {"two unmapped", Table({{3, "A"}, {4, "B"}, {7, "Top"}}),
       {{"A", "Not Imported"}, {"B", "Not Imported"}, {"Top", "Top Layer"}}, "2 layers not mapped."},
      {"no named layers: one empty row", Table({{0, "Top"}}), {{"", ""}}, "All layers mapped."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTranslateDialog d(0);
    d.FillLayerGrid(&c.Layers);
    EXPECT_EQ(GridRows(d), c.Expected);
    EXPECT_EQ(d.LabelStatus.Caption, c.Status);
    // FileLayers always holds 101 entries (0 to 100), so entry 100 ("Drill4") is still a grid row.
    EXPECT_EQ(d.FileLayers.size(), 101u);
    EXPECT_EQ(d.LayerDefaults.size(), 60u);
    const auto& items = d.ComboBoxVortanLayers.Items;
    // After filling, the drop-down offers layer 0 as "Not Imported" plus layers 1 to 74, 75 items
    // in all.
    ASSERT_EQ(items.size(), 75u);
    EXPECT_EQ(items[0], "Not Imported");
    EXPECT_EQ(items[1], "Top Layer");
    EXPECT_EQ(items[74], "Multi Layer");
  }
}

TEST_F(Options, AFileWithoutNamedLayersMapsNothingAndOffersNoDropDown) {
  TTranslateDialog d(0);
  TLayerTable table = Table({}, {{0, 9}, {3, 5}});
  d.FillLayerGrid(&table);
  // No named entries means no mapping rows, even though the grid keeps one blank row.
  EXPECT_EQ(d.MappingRowCount(), 0);
  // A click on the third column of the blank row must not open the drop-down, since it has no row
  // to edit.
  Play(d, "click StringGridAssociations 2 0");
  EXPECT_FALSE(d.ComboBoxVortanLayers.Visible);
  // With no rows nothing is written, so the preset host layers stay.
  d.ApplyLayerMapping(table);
  EXPECT_EQ(table[0].HostLayer, 9);
  EXPECT_EQ(table[3].HostLayer, 5);
}

TEST_F(Options, TwoRowsOfOneNameWriteTheFirstEntryOfThatNameAndTheLaterRowWins) {
  // "Top" and "TOP" both get the "Top" default, so names are compared without regard to case;
  // entry 50 has a layer but no name.
  const TLayerTable layers = Table({{3, "Top"}, {7, "TOP"}, {9, "Signal 3"}}, {{7, 5}, {50, 12}});
  {
    TTranslateDialog d(0);
    d.FillLayerGrid(&layers);
    EXPECT_EQ(GridRows(d), (Rows{{"Top", "Top Layer"}, {"TOP", "Top Layer"}, {"Signal 3", "Not Imported"}}));
    // Row 1 is the "TOP" row, yet its choice lands on entry 3: each row writes to the first entry
    // with its name.
    Play(d,
         "click StringGridAssociations 2 1\n"
         "choose ComboBoxVortanLayers Mid Layer 1\n");
    TLayerTable table = layers;
    d.ApplyLayerMapping(table);
    // Entry 7 is never written because both rows go to entry 3, so its preset 5 stays.
    EXPECT_EQ(table[3].HostLayer, MidLayer1);  // the later row
    EXPECT_EQ(table[7].HostLayer, 5);          // kept
    EXPECT_EQ(table[9].HostLayer, 0);
    EXPECT_EQ(table[50].HostLayer, 12);        // not shown: kept
  }
  {
    TTranslateDialog d(0);
    d.FillLayerGrid(&layers);
    // Row 0 is changed, but row 1 of the same name is written after it and its unchanged "Top
    // Layer" replaces the edit.
    Play(d,
         "click StringGridAssociations 2 0\n"
         "choose ComboBoxVortanLayers Mid Layer 1\n"
         "click StringGridAssociations 2 2\n"
         "choose ComboBoxVortanLayers Bottom Layer\n");
    TLayerTable table = layers;
    d.ApplyLayerMapping(table);
    EXPECT_EQ(table[3].HostLayer, TopLayer);  // the second row's layer wins over the edit
    EXPECT_EQ(table[9].HostLayer, BottomLayer);
  }
}

TEST_F(Options, RowsAreEditedThroughTheDropDownOverTheThirdColumn) {
  TLayerTable layers;
  // Fifteen names that have defaults plus one without give 16 rows, one of them unmapped.
  for (int n = 1; n <= 15; ++n) layers[static_cast<size_t>(n)].Name = "Mid " + std::to_string(n);
  layers[16].Name = "Signal 3";
  TTranslateDialog d(0);
  d.FillLayerGrid(&layers);
  ASSERT_EQ(d.MappingRowCount(), 16);
  EXPECT_EQ(d.LabelStatus.Caption, "1 layers not mapped.");
  const dialogs::StringGrid& grid = d.StringGridAssociations;
  const TEditLayer& combo = d.ComboBoxVortanLayers;

  // Opening row 3 loads that row's layer into the drop-down and records the row being edited.
  Play(d, "click StringGridAssociations 2 3");
  EXPECT_TRUE(combo.Visible);
  // Left is the grid's left edge plus the widths of columns 0 and 1 (103 + 20) plus 2, placing the
  // drop-down over the third column.
  EXPECT_EQ(combo.Left, grid.Left + 103 + 20 + 2);
  // Each row takes 19 pixels, the default height of 18 plus one grid line, so row 3 starts 57
  // pixels down.
  EXPECT_EQ(combo.Top, grid.Top + 3 * 19);
  EXPECT_EQ(combo.Text(), "Mid Layer 4");
  EXPECT_EQ(d.EditRow(), 3);

  // A choice writes the cell text and RowLayer together, then the status count is redone: going to
  // not-imported raises it from 1 to 2.
  Play(d, "choose ComboBoxVortanLayers Not Imported");
  EXPECT_EQ(grid.Cells(2, 3), "Not Imported");
  EXPECT_EQ(d.RowLayer[3], 0);
  EXPECT_EQ(d.LabelStatus.Caption, "2 layers not mapped.");

  Play(d, "choose ComboBoxVortanLayers Keep Out Layer");
  EXPECT_EQ(grid.Cells(2, 3), "Keep Out Layer");
  EXPECT_EQ(d.RowLayer[3], KeepOutLayer);
  EXPECT_EQ(d.LabelStatus.Caption, "1 layers not mapped.");

  // A click in another column hides it.
  Play(d, "click StringGridAssociations 0 3");
  EXPECT_FALSE(combo.Visible);

  // The unmapped row opens with "Not Imported" selected.
  Play(d, "click StringGridAssociations 2 15");
  // Row 15 is the "Signal 3" row with no default.
  EXPECT_TRUE(combo.Visible);
  EXPECT_EQ(combo.Text(), "Not Imported");
  // Row 15 was scrolled into view: it stands at the bottom of the 11 rows shown.
  EXPECT_EQ(grid.TopRow(), 5);
  // With 215 pixels and 19 per row, 11 rows fit; showing row 15 last needs top row 15 - 11 + 1 =
  // 5, and the drop-down sits (15 - 5) * 19 pixels down.
  EXPECT_EQ(combo.Top, grid.Top + (15 - 5) * 19);

  // Scrolling hides it.
  Play(d, "scroll StringGridAssociations 0");
  EXPECT_FALSE(combo.Visible);

  // The drop-down stands over the row it was opened for: moving the grid's
  // current cell with the keys does not move the choice to another row.
  Play(d, "click StringGridAssociations 2 1\nkey Down StringGridAssociations\nchoose ComboBoxVortanLayers Top Layer");
  // The grid's current row moved, which proves the key was handled before the choice.
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(grid.Cells(2, 1), "Top Layer");
  EXPECT_EQ(grid.Cells(2, 2), "Mid Layer 3");

  // Rows map back by name: row 1 ("Mid 2") is entry 2, row 3 ("Mid 4") is entry 4, and "Signal 3"
  // at entry 16 stays unmapped.
  TLayerTable table = layers;
  d.ApplyLayerMapping(table);
  EXPECT_EQ(table[1].HostLayer, MidLayer1);
  EXPECT_EQ(table[2].HostLayer, TopLayer);
  EXPECT_EQ(table[4].HostLayer, KeepOutLayer);
  EXPECT_EQ(table[16].HostLayer, 0);
}

TEST_F(Options, ALayerTheListDoesNotOfferIsKeptAndSelectsNothing) {
  // A defaults file written here makes the one layer default to a layer the 75 drop-down items do
  // not hold.
  WriteDefaults("Holes=Pad Hole Layer\r\n");
  const TLayerTable layers = Table({{1, "Holes"}});
  TTranslateDialog d(0);
  d.FillLayerGrid(&layers);
  EXPECT_EQ(GridRows(d), (Rows{{"Holes", "Pad Hole Layer"}}));
  Play(d, "click StringGridAssociations 2 0");
  EXPECT_TRUE(d.ComboBoxVortanLayers.Visible);
  // The row still shows its layer, but no item matches it.
  EXPECT_EQ(d.ComboBoxVortanLayers.ItemIndex(), -1);
  TLayerTable table = layers;
  d.ApplyLayerMapping(table);
  // Without a choice the row keeps the layer from the defaults, which ApplyLayerMapping writes.
  EXPECT_EQ(table[1].HostLayer, PadHoleLayer);
}

TEST_F(Options, ADefaultsFileWithoutALayerSectionMapsNothing) {
  fs::create_directories(DefaultsPath().parent_path());
  // A file exists, so it is read as is; with no Layer section no name has a default.
  WriteFile(DefaultsPath(), "[Other]\r\nTop=Top Layer\r\n");
  const TLayerTable layers = Table({{1, "Top"}, {2, "Bottom"}});
  TTranslateDialog d(0);
  d.FillLayerGrid(&layers);
  EXPECT_EQ(GridRows(d), (Rows{{"Top", "Not Imported"}, {"Bottom", "Not Imported"}}));
  EXPECT_EQ(d.LabelStatus.Caption, "2 layers not mapped.");
  // An existing file, even one without the section, is never replaced by the built-in table.
  EXPECT_EQ(ReadFile(DefaultsPath()), "[Other]\r\nTop=Top Layer\r\n");  // not rewritten
}

// ---- Reset To Defaults, Save As Defaults ------------------------------------------------------

TEST_F(Options, ResetToDefaultsReadsTheDefaultsAgainForTheSameLayers) {
  // "Signal 3" has no built-in default, so after a reset it goes back to unmapped.
  const TLayerTable layers = Table({{1, "Top"}, {2, "Bottom"}, {3, "Signal 3"}});
  TTranslateDialog d(0);
  d.FillLayerGrid(&layers);
  Play(d,
       "click StringGridAssociations 2 0\n"
       "choose ComboBoxVortanLayers Mid Layer 9\n"
       "click StringGridAssociations 2 2\n"
       "choose ComboBoxVortanLayers Top Overlay\n");
  EXPECT_EQ(GridRows(d), (Rows{{"Top", "Mid Layer 9"}, {"Bottom", "Bottom Layer"}, {"Signal 3", "Top Overlay"}}));
  EXPECT_EQ(d.LabelStatus.Caption, "All layers mapped.");

  // Reset rebuilds the rows from FileLayers and the defaults, hides the drop-down and recounts the
  // status.
  Play(d, "click ButtonResetDefaults");
  EXPECT_EQ(GridRows(d), (Rows{{"Top", "Top Layer"}, {"Bottom", "Bottom Layer"}, {"Signal 3", "Not Imported"}}));
  // RowLayer holds one layer per row in grid order.
  EXPECT_EQ(d.RowLayer, (std::vector<uint8_t>{TopLayer, BottomLayer, 0}));
  EXPECT_EQ(d.LabelStatus.Caption, "1 layers not mapped.");
  EXPECT_EQ(d.ComboBoxVortanLayers.Items.size(), 75u);
  EXPECT_FALSE(d.ComboBoxVortanLayers.Visible);

  // The defaults are read afresh at every reset.
  ASSERT_TRUE(platform::IniWriteString(DefaultsPath().string(), "Layer", "Signal 3", "Mid Layer 3"));
  // The file was changed after the first reset; the second reset shows the new "Signal 3" default,
  // so nothing is cached between resets.
  Play(d, "click ButtonResetDefaults");
  EXPECT_EQ(GridRows(d), (Rows{{"Top", "Top Layer"}, {"Bottom", "Bottom Layer"}, {"Signal 3", "Mid Layer 3"}}));
  EXPECT_EQ(d.LabelStatus.Caption, "All layers mapped.");

  // A table given again replaces the file's layers; it does not add to them.
  const TLayerTable other = Table({{2, "Power"}});
  // The second table replaces the first: only "Power" remains, and FileLayers keeps its 101
  // entries.
  d.FillLayerGrid(&other);
  EXPECT_EQ(d.FileLayers.size(), 101u);
  EXPECT_EQ(GridRows(d), (Rows{{"Power", "Internal Plane 2"}}));
}

TEST_F(Options, SaveAsDefaultsWritesTheMappedRowsAndKeepsEverythingElse) {
  const TLayerTable layers = Table({{1, "Top"}, {2, "Signal 3"}, {3, "Custom"}, {4, "Bot Silk"}});
  TTranslateDialog d(0);
  // No defaults file exists yet, so filling writes the built-in one before any edit.
  d.FillLayerGrid(&layers);  // writes the built-in defaults
  Play(d,
       "click StringGridAssociations 2 0\n"
       "choose ComboBoxVortanLayers Not Imported\n"
       "click StringGridAssociations 2 2\n"
       "choose ComboBoxVortanLayers Mechanical Layer 7\n"
       "click StringGridAssociations 2 3\n"
       "choose ComboBoxVortanLayers Top Paste\n"
       "click ButtonSaveDefaults\n");
  const std::string file = DefaultsPath().string();
  // Rows set to not-imported are skipped when saving, so the old default for "Top" remains.
  EXPECT_EQ(platform::IniReadString(file, "Layer", "Top", ""), "Top Layer");  // row at 0: default stays
  EXPECT_EQ(platform::IniReadString(file, "Layer", "Custom", ""), "Mechanical Layer 7");
  EXPECT_EQ(platform::IniReadString(file, "Layer", "Bot Silk", ""), "Top Paste");
  // "Signal 3" was never mapped, so no key is added for it.
  EXPECT_EQ(platform::IniReadString(file, "Layer", "Signal 3", "(none)"), "(none)");
  // 60 built-in keys plus the new "Custom" key; changed keys such as "Bot Silk" are overwritten in
  // place.
  EXPECT_EQ(platform::IniReadKeys(file, "Layer").size(), 61u);
  // Keys no row names keep their values.
  EXPECT_EQ(platform::IniReadString(file, "Layer", "Fab2", ""), "Mechanical Layer 8");

  // Every row unmapped: the file stays as it was, byte for byte.
  const std::string before = ReadFile(DefaultsPath());
  // A second dialog with only unmapped rows has nothing to write.
  TTranslateDialog unmapped(0);
  const TLayerTable others = Table({{1, "Signal 1"}, {2, "Signal 2"}});
  unmapped.FillLayerGrid(&others);
  Play(unmapped, "click ButtonSaveDefaults");
  // Byte-for-byte equality shows the file is not even rewritten when nothing is saved.
  EXPECT_EQ(ReadFile(DefaultsPath()), before);
}

TEST_F(Options, LayerNamesThatAnIniFileCannotHoldAreNotWritten) {
  // Names with '=', with line breaks, or in square brackets could not be read back as a key;
  // "Fine" is the only plain name.
  const TLayerTable layers = Table({{1, "A=B"}, {2, "X\r\n[Layer]\r\nTop"}, {3, "[Top]"}, {4, "Fine"}});
  TTranslateDialog d(0);
  d.FillLayerGrid(&layers);
  ASSERT_EQ(d.MappingRowCount(), 4);
  for (int row = 0; row < 4; ++row)
    Play(d, "click StringGridAssociations 2 " + std::to_string(row) + "\nchoose ComboBoxVortanLayers Mid Layer 5");
  const std::string before = ReadFile(DefaultsPath());
  Play(d, "click ButtonSaveDefaults");
  const std::string after = ReadFile(DefaultsPath());
  // Only "Fine" is added, at the end of the Layer section, which here is the last section of the
  // file.
  EXPECT_EQ(after, before + "Fine=Mid Layer 5\r\n");

  // The queued answer is what the host's file dialog returns for the next request.
  host_->QueueCommonDialogAnswer("Result=True|Path=" + (dir_ / "odd.cfg").string());
  Play(d, "click ButtonSaveConfig");
  EXPECT_EQ(platform::IniReadKeys((dir_ / "odd.cfg").string(), "Layer"), (std::vector<std::string>{"Fine"}));
  // A configuration file holds only the Layer and Report sections, and the odd names are left out
  // of it too.
  EXPECT_EQ(platform::IniReadSections((dir_ / "odd.cfg").string()), (std::vector<std::string>{"Layer", "Report"}));

  // The rows themselves are mapped as any other.
  TLayerTable table = layers;
  // Skipping a name only affects files; the rows still map their entries.
  d.ApplyLayerMapping(table);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(table[static_cast<size_t>(n)].HostLayer, MidLayer5) << n;
}

// ---- Configuration files ---------------------------------------------------------------------

TEST_F(Options, AConfigurationIsSavedAndLoadedThroughTheHostsFileDialog) {
  const TLayerTable layers = Table({{1, "Top"}, {2, "Signal 3"}, {3, "Bottom"}});
  const std::string cfg = (dir_ / "chosen.cfg").string();
  TTranslateDialog d(0);
  d.ShowFileName("/boards/demo.pcb");
  d.FillLayerGrid(&layers);
  // Index 1 of "Brief, Normal, Full, Detailed" is "Normal"; it is set by hand because the form is
  // not shown here.
  d.ComboBoxDetailLevel.SetItemIndex(1);  // "Normal", as the shown dialog has it
  Play(d,
       "click StringGridAssociations 2 2\n"
       "choose ComboBoxVortanLayers Mid Layer 2\n"
       "tick CheckBoxViewEvents\n"
       "untick CheckBoxViewWarnings\n");

  // The save request goes to the host, and the queued answer gives the chosen path.
  host_->QueueCommonDialogAnswer("Result=True|Path=" + cfg);
  Play(d, "click ButtonSaveConfig");
  ASSERT_FALSE(host_->Commands().empty());
  // The last command recorded is the file dialog request sent by the save button.
  const tarvex::CommandRecord& save = host_->Commands().back();
  EXPECT_EQ(save.Route, "SendCommand");
  EXPECT_EQ(save.Process, "Client:RunCommonDialog");
  // Mode=1 asks for a save dialog; the suggested path is the board's file name with ".cfg" in
  // place of ".pcb".
  EXPECT_EQ(save.Request,
            "Dialog=FileOpenSave|Mode=1|Prompt=Wenz Configuaration File|DocumentType=All|"
            "FileType1=Wenz CFG File (*.cfg)|FileType2=All Files (*.*)|Path=demo.cfg");
  // Rows are written in grid order, not-imported ones included, followed by a blank line, the
  // three checkboxes as "True" or "False", and the detail level's text.
  EXPECT_EQ(ReadFile(cfg),
            "[Layer]\r\n"
            "Top=Top Layer\r\n"
            "Signal 3=Not Imported\r\n"
            "Bottom=Mid Layer 2\r\n"
            "\r\n"
            "[Report]\r\n"
            "ReportViewErrors=True\r\n"
            "ReportViewWarnings=False\r\n"
            "ReportViewEvents=True\r\n"
            "ReportDetailLevel=Normal\r\n");

  // Change everything, then load.
  Play(d,
       "click StringGridAssociations 2 0\n"
       "choose ComboBoxVortanLayers Mid Layer 7\n"
       "click StringGridAssociations 2 1\n"
       "choose ComboBoxVortanLayers Top Overlay\n"
       "untick CheckBoxViewErrors\n"
       "untick CheckBoxViewEvents\n"
       "tick CheckBoxViewWarnings\n"
       "choose ComboBoxDetailLevel Full\n");
  // Every setting is changed first, so each value checked after loading must have come from the
  // file.
  host_->QueueCommonDialogAnswer("Result=True|Path=" + cfg);
  Play(d, "click ButtonLoadConfig");
  // Loading sends the same request with Mode=0, asking for an open dialog.
  EXPECT_EQ(host_->Commands().back().Request,
            "Dialog=FileOpenSave|Mode=0|Prompt=Wenz Configuaration File|DocumentType=All|"
            "FileType1=Wenz CFG File (*.cfg)|FileType2=All Files (*.*)|Path=demo.cfg");
  // Rows, RowLayer, checkboxes and the detail level all come back as saved.
  EXPECT_EQ(GridRows(d), (Rows{{"Top", "Top Layer"}, {"Signal 3", "Not Imported"}, {"Bottom", "Mid Layer 2"}}));
  EXPECT_EQ(d.RowLayer, (std::vector<uint8_t>{TopLayer, 0, MidLayer2}));
  EXPECT_TRUE(d.CheckBoxViewErrors.Checked());
  EXPECT_FALSE(d.CheckBoxViewWarnings.Checked());
  EXPECT_TRUE(d.CheckBoxViewEvents.Checked());
  EXPECT_EQ(d.ComboBoxDetailLevel.Text(), "Normal");
  EXPECT_TRUE(d.ComboBoxDetailLevel.Enabled);
  // The status count is redone from the loaded rows.
  EXPECT_EQ(d.LabelStatus.Caption, "1 layers not mapped.");  // follows the loaded rows
}

TEST_F(Options, ADismissedFileDialogChangesNothing) {
  const TLayerTable layers = Table({{1, "Top"}});
  const std::string cfg = (dir_ / "x.cfg").string();
  WriteFile(cfg, "[Layer]\r\nTop=Bottom Layer\r\n");
  TTranslateDialog d(0);
  d.FillLayerGrid(&layers);
  // The standing answer of the host: the user dismissed the dialog.
  for (const char* answer : {"", "Result=False|Path=", "Result=true|Path=", "Result= TRUE|Path="}) {
    SCOPED_TRACE(answer);
    // An empty answer queues nothing, so the host's standing answer applies; only the exact text
    // "True" counts as accepted.
    if (*answer) host_->QueueCommonDialogAnswer(std::string(answer) + cfg);
    // Both buttons are pressed for each answer, and neither may change the rows or the file.
    Play(d, "click ButtonLoadConfig\nclick ButtonSaveConfig");
    EXPECT_EQ(GridRows(d), (Rows{{"Top", "Top Layer"}}));
  }
  EXPECT_EQ(ReadFile(cfg), "[Layer]\r\nTop=Bottom Layer\r\n");
  // "Result=True" with no path is no file either.
  host_->QueueCommonDialogAnswer("Result=True");
  // Without a Path part no file is written.
  Play(d, "click ButtonSaveConfig");
  EXPECT_EQ(ReadFile(cfg), "[Layer]\r\nTop=Bottom Layer\r\n");
}

TEST_F(Options, LoadingAConfigurationWrittenByHand) {
  const std::string cfg = (dir_ / "hand.cfg").string();
  // Each line tests one reading rule, stated beside it.
  WriteFile(cfg,
            "[Layer]\r\n"
            "TOP=Bottom Layer\r\n"        // names in any case
            "Nowhere=Top Layer\r\n"       // no row: ignored
            "Signal 3=Not a layer\r\n"    // no layer name: not imported
            "Inner=\r\n"                  // no value: not imported
            "Twice=Mid Layer 4\r\n"       // every row of the name
            "[Report]\r\n"
            "ReportViewErrors=true\r\n"   // only "True" ticks
            "reportviewwarnings=False\r\n"  // names compared exactly: ignored
            "ReportViewEvents=True\r\n"
            "ReportDetailLevel=None\r\n");  // selects "Brief"
  const TLayerTable layers =
      Table({{1, "Top"}, {2, "Signal 3"}, {3, "Inner"}, {4, "Twice"}, {5, "twice"}, {6, "Bottom"}});
  TTranslateDialog d(0);
  d.FillLayerGrid(&layers);
  // "Detailed" is selected first; "None" reads as level 0 and selects "Brief", the first item, in
  // its place.
  d.ComboBoxDetailLevel.SetItemIndex(3);
  host_->QueueCommonDialogAnswer("Result=True|Path=" + cfg);
  Play(d, "click ButtonLoadConfig");
  EXPECT_EQ(GridRows(d), (Rows{{"Top", "Bottom Layer"},
                               {"Signal 3", "Not Imported"},
                               {"Inner", "Not Imported"},
                               {"Twice", "Mid Layer 4"},
                               {"twice", "Mid Layer 4"},
                               {"Bottom", "Bottom Layer"}}));
  EXPECT_FALSE(d.CheckBoxViewErrors.Checked());
  EXPECT_TRUE(d.CheckBoxViewWarnings.Checked());
  EXPECT_TRUE(d.CheckBoxViewEvents.Checked());
  // Only "ReportViewErrors=true" differs from "True", so errors are unticked while warnings keep
  // their tick.
  EXPECT_EQ(d.ComboBoxDetailLevel.Text(), "Brief");

  TLayerTable table = layers;
  d.ApplyLayerMapping(table);
  // Both "Twice" rows write the first entry of that name, entry 4.
  EXPECT_EQ(table[4].HostLayer, MidLayer4);

  // A detail level that is not offered changes nothing; a missing value
  // reads as "Normal".
  for (const auto& [line, expected] : {std::pair<std::string, std::string>{"ReportDetailLevel=Bogus", "Detailed"},
                                       {"ReportDetailLevel=", "Detailed"},
                                       {"ReportDetailLevel=Full", "Full"}}) {
    // Each file holds only a Report section, so the rows loaded earlier stay; "Detailed" is
    // selected before every load to show whether the value changed it.
    WriteFile(cfg, "[Report]\r\n" + line + "\r\n");
    d.ComboBoxDetailLevel.SetItemIndex(3);
    host_->QueueCommonDialogAnswer("Result=True|Path=" + cfg);
    Play(d, "click ButtonLoadConfig");
    EXPECT_EQ(d.ComboBoxDetailLevel.Text(), expected) << line;
  }
}

TEST_F(Options, AChosenPathLongerThanAParameterValueIsUsedWhole) {
  // A 200-character folder and an 80-character name make a path over 255 characters.
  const fs::path folder = dir_ / std::string(200, 'f');
  fs::create_directories(folder);
  const fs::path cfg = folder / (std::string(80, 'c') + ".cfg");
  // Asserted first, so the test fails if the temporary folder's path ever makes the case too short
  // to matter.
  ASSERT_GT(cfg.string().size(), 255u);
  TTranslateDialog d(0);
  const TLayerTable layers = Table({{1, "Top"}});
  d.FillLayerGrid(&layers);
  host_->QueueCommonDialogAnswer("Result=True|Path=" + cfg.string());
  Play(d, "click ButtonSaveConfig");
  // The key is found in the file at the full path, so the path was not cut short.
  EXPECT_EQ(platform::IniReadString(cfg.string(), "Layer", "Top", ""), "Top Layer");
}

// ---- Report settings --------------------------------------------------------------------------

TEST_F(Options, ReportSettingsSetTheLevelsOfTheTickedCategories) {
  // Each case plays its script, presses OK, then reads the six levels the report gets.
  const struct {
    const char* Script;
    bool ComboEnabled;
    // Ticked categories take the chosen level; unticked ones keep the report's own levels, which
    // start at 2, 2 and 0.
    uint8_t Levels[6];  // load errors, load warnings, load events, import errors, import warnings, import events
  } cases[] = {
      {"", true, {2, 2, 0, 2, 2, 0}},
      {"choose ComboBoxDetailLevel Detailed\nuntick CheckBoxViewWarnings\ntick CheckBoxViewEvents",
       true, {4, 2, 4, 4, 2, 4}},
      {"tick CheckBoxViewEvents\nchoose ComboBoxDetailLevel Brief", true, {1, 1, 1, 1, 1, 1}},
      {"choose ComboBoxDetailLevel Full\nuntick CheckBoxViewErrors\nuntick CheckBoxViewWarnings",
       false, {2, 2, 0, 2, 2, 0}},
      {"untick CheckBoxViewErrors\nuntick CheckBoxViewWarnings\ntick CheckBoxViewEvents\n"
       "choose ComboBoxDetailLevel Full\nuntick CheckBoxViewEvents\ntick CheckBoxViewErrors",
       true, {3, 2, 0, 3, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    TTranslateDialog d(0);
    const TLayerTable layers = Table({{1, "Top"}});
    d.FillLayerGrid(&layers);
    // Each script ends with OK, so the settings are taken from a closed, accepted dialog.
    driver_.Script = std::string(c.Script) + "\nclick ButtonOK";
    // Activation selects "Normal" (level 2) first, which the first case's levels show.
    ASSERT_EQ(d.ShowModal(), mrOk);
    EXPECT_EQ(d.ComboBoxDetailLevel.Enabled, c.ComboEnabled);
    TReportManager report;
    // With errors and warnings unticked (fourth case) the list is disabled and no level changes,
    // so the defaults remain.
    d.ApplyReportSettings(&report);
    const uint8_t levels[6] = {report.LoadErrorLevel(),  report.LoadWarningLevel(),  report.LoadEventLevel(),
                               report.ImportErrorLevel(), report.ImportWarningLevel(), report.ImportEventLevel()};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(levels[i], c.Levels[i]) << "level " << i;
    d.ApplyReportSettings(nullptr);  // nothing happens without a report
  }
  EXPECT_TRUE(driver_.Errors.empty());

  // With all three unticked the detail list cannot be reached.
  TTranslateDialog d(0);
  // Unticking errors and warnings disables the list; the choice that follows cannot be played.
  driver_.Script = "untick CheckBoxViewErrors\nuntick CheckBoxViewWarnings\nchoose ComboBoxDetailLevel Full";
  // The failed script action ends the dialog without OK, giving Cancel.
  EXPECT_EQ(d.ShowModal(), mrCancel);
  ASSERT_EQ(driver_.Errors.size(), 1u);
  // The driver records the error text, which names the disabled control.
  EXPECT_NE(driver_.Errors[0].find("\"ComboBoxDetailLevel\" is disabled"), std::string::npos) << driver_.Errors[0];
}

// ---- Keyboard and activation -------------------------------------------------------------------

TEST_F(Options, ActivationSelectsNormalAndFocusesOK) {
  // "Detailed" is selected before showing; activation must replace it with "Normal".
  TTranslateDialog d(standin::kMainWindow);
  d.ComboBoxDetailLevel.SetItemIndex(3);
  driver_.Script = "";
  // An empty script lets the dialog end on its own with OK.
  EXPECT_EQ(d.ShowModal(), mrOk);  // no default button: the default ending closes with OK
  EXPECT_EQ(driver_.FocusAtStart, "ButtonOK");
  EXPECT_EQ(driver_.DetailAtStart, "Normal");
  EXPECT_EQ(driver_.Owner, standin::kMainWindow);
}

TEST_F(Options, KeysCloseTheDialogWhereTheyShould) {
  // Enter from the grid or a checkbox accepts; Escape from any control cancels; Enter on Cancel
  // cancels; Space on OK accepts.
  const struct {
    const char* Script;
    dialogs::TModalResult Result;
  } cases[] = {
      {"key Enter StringGridAssociations", mrOk},
      {"key Escape StringGridAssociations", mrCancel},
      {"key Enter CheckBoxViewErrors", mrOk},
      {"key Enter CheckBoxViewEvents", mrOk},
      {"key Escape CheckBoxViewWarnings", mrCancel},
      {"key Enter ButtonCancel", mrCancel},
      {"key Space ButtonOK", mrOk},
      {"key Escape ButtonHelp", mrCancel},
      {"click ButtonHelp\nclose", mrCancel},  // Help does nothing of its own
  };
  // A fresh dialog per case, so one case's result cannot affect the next.
  for (const auto& c : cases) {
    TTranslateDialog d(0);
    const TLayerTable layers = Table({{1, "Top"}});
    d.FillLayerGrid(&layers);
    driver_.Script = c.Script;
    EXPECT_EQ(d.ShowModal(), c.Result) << c.Script;
  }
  EXPECT_TRUE(driver_.Errors.empty());
}

TEST_F(Options, KeysMoveBetweenTheGridAndTheDropDown) {
  const TLayerTable layers = Table({{1, "Top"}, {2, "Bottom"}});
  TTranslateDialog d(0);
  d.FillLayerGrid(&layers);
  const TEditLayer& combo = d.ComboBoxVortanLayers;

  // Without the drop-down, Space and F4 leave the focus in the grid.
  Play(d, "click StringGridAssociations 0 0\nkey Space\nkey F4");
  EXPECT_EQ(FocusName(d), "StringGridAssociations");
  EXPECT_FALSE(combo.Visible);

  // Space opens editing only when the current cell is in the third column: focus moves to the
  // drop-down, which stays closed.
  Play(d, "click StringGridAssociations 2 0\nkey Space");
  EXPECT_EQ(FocusName(d), "ComboBoxVortanLayers");
  EXPECT_FALSE(combo.DroppedDown);
  // Enter on the drop-down goes back to the grid (OK is not pressed).
  Play(d, "key Enter");
  EXPECT_EQ(FocusName(d), "StringGridAssociations");
  EXPECT_EQ(d.ModalResult, mrNone);

  // Both F4 and Alt+Down open the list from the grid.
  for (const char* open : {"F4", "Alt+Down"}) {
    Play(d, std::string("key ") + open);
    EXPECT_EQ(FocusName(d), "ComboBoxVortanLayers") << open;
    EXPECT_TRUE(combo.DroppedDown) << open;
    // Alt+Down is taken by the drop-down, not by the grid as a move to the next row.
    EXPECT_EQ(d.StringGridAssociations.Row(), 0) << open;  // Alt+Down did not move the grid
    // Escape on the open list closes it and goes back to the grid.
    Play(d, "key Escape");
    EXPECT_FALSE(combo.DroppedDown);
    EXPECT_EQ(FocusName(d), "StringGridAssociations");
    EXPECT_EQ(d.ModalResult, mrNone);
  }

  // Arrows on the closed list choose the next item for the row.
  Play(d, "key Space\nkey Down");
  // Down on the closed list moves from the row's "Top Layer" to the next item, "Mid Layer 1", and
  // writes it to the row.
  EXPECT_EQ(d.StringGridAssociations.Cells(2, 0), "Mid Layer 1");
  Play(d, "key Tab");
  EXPECT_EQ(FocusName(d), "StringGridAssociations");

  // Alt+M and a click on the label focus the grid.
  Play(d, "focus ButtonOK\nkey Alt+M");
  EXPECT_EQ(FocusName(d), "StringGridAssociations");
  Play(d, "focus ButtonOK\nclick Label1");
  EXPECT_EQ(FocusName(d), "StringGridAssociations");

  // Cancel with the drop-down shown: hidden, the grid focused, result Cancel.
  Play(d, "click StringGridAssociations 2 1\nkey Space\nclick ButtonCancel");
  EXPECT_FALSE(combo.Visible);
  EXPECT_EQ(FocusName(d), "StringGridAssociations");
  EXPECT_EQ(d.ModalResult, mrCancel);
}

// ---- The dialog of an import ---------------------------------------------------------------------

TEST_F(Options, OKMapsTheTableAndSetsTheReportWhileCancelChangesNothing) {
  // Shown through the host's scripts, as in a real import.
  dialogs::SetModalDriver(nullptr);
  // Entry 0 is named but never shown, and entry 40 has a layer but no name; both must keep their
  // preset layers.
  const TLayerTable layers = Table({{0, "Top"}, {1, "top"}, {2, "Signal 3"}, {3, "Bot Silk"}}, {{0, 9}, {40, 7}});

  // With no modal driver set, the form asks the host for its script by form name, and this script
  // plays when ShowOptionsDialog shows it.
  standin::SetDialogScript(std::string(
      "form TranslateDialog\n"
      "click StringGridAssociations 2 1\n"
      "choose ComboBoxVortanLayers Mid Layer 3\n"
      "choose ComboBoxDetailLevel Full\n"
      "click ButtonOK\n"));
  TLayerTable table = layers;
  TReportManager report;
  EXPECT_TRUE(ShowOptionsDialog("/boards/demo.pcb", table, &report));
  EXPECT_EQ(standin::DialogScriptRequests(), (std::vector<std::string>{"TranslateDialog"}));
  // Row 1 ("top") keeps its default and row 2 takes the chosen layer; entry 3 gets the "Bot Silk"
  // default.
  EXPECT_EQ(table[0].HostLayer, 9);  // never shown
  EXPECT_EQ(table[1].HostLayer, TopLayer);
  EXPECT_EQ(table[2].HostLayer, MidLayer3);
  EXPECT_EQ(table[3].HostLayer, BottomOverlay);
  EXPECT_EQ(table[40].HostLayer, 7);
  // "Full" is level 3; errors and warnings were ticked, while events were not, so they stay at
  // none.
  EXPECT_EQ(report.LoadErrorLevel(), rlFull);
  EXPECT_EQ(report.ImportWarningLevel(), rlFull);
  EXPECT_EQ(report.LoadEventLevel(), rlNone);
  EXPECT_TRUE(standin::MessageBoxes().empty());

  // Four ways to end without OK: cancel, Escape, a window close after an edit, and a script naming
  // a control the form does not have.
  for (const char* script : {"cancel", "key Escape StringGridAssociations",
                             "click StringGridAssociations 2 1\nchoose ComboBoxVortanLayers Mid Layer 3\nclose",
                             "click NoSuchControl\nok"}) {
    SCOPED_TRACE(script);
    standin::SetDialogScript(std::string(script));
    TLayerTable unchanged = layers;
    TReportManager untouched;
    // False means nothing is applied: every host layer stays as given and the report keeps its
    // initial Normal error level.
    EXPECT_FALSE(ShowOptionsDialog("demo.pcb", unchanged, &untouched));
    for (size_t n = 0; n < unchanged.size(); ++n) EXPECT_EQ(unchanged[n].HostLayer, layers[n].HostLayer) << n;
    EXPECT_EQ(untouched.LoadErrorLevel(), rlNormal);
  }
  // The script that could not be played was shown to the user.
  ASSERT_EQ(standin::MessageBoxes().size(), 1u);
  // Only the last script fails to play, so there is one message box.
  EXPECT_EQ(standin::MessageBoxes()[0].Caption, "Dialog Script");

  // Without a client interface the dialog has no owner window.
  hostclient::SetClientInterface(nullptr);
  // A new driver records the owner of this one showing.
  Driver ownerless;
  dialogs::SetModalDriver(&ownerless);
  table = layers;
  // The report may be null; the layers are still mapped on OK.
  EXPECT_TRUE(ShowOptionsDialog("demo.pcb", table, nullptr));
  EXPECT_EQ(ownerless.Owner, 0u);
  EXPECT_EQ(table[1].HostLayer, TopLayer);
  // Set back to the fixture's driver, so the global driver does not point at ownerless once it is
  // destroyed at the end of the test.
  dialogs::SetModalDriver(&driver_);
}

}  // namespace
