/*
 * The import options dialog: it maps each named layer of the file to a host layer, sets the report
 * levels, and keeps the mappings in a defaults file and in configuration files the user picks.
 * ShowOptionsDialog builds the form, calls ShowFileName and FillLayerGrid, and runs it modally;
 * only on OK does it copy the rows into the layer table and the levels into the report manager.
 * RowLayer runs parallel to the grid rows and holds the chosen layer id of each row, while the
 * grid's third column shows that id's text. EditRow_ is the row the layer drop-down edits, and it
 * is -1 while the drop-down is hidden. Handlers are named by strings in the constructor and reach
 * their methods only through the Bind calls in BindHandlers.
 */
#include "vexal/options/UserOptions.h"

#include <algorithm>
#include <array>

#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbUtil.h"
#include "hostclient/HostClient.h"
#include "hostclient/Parameters.h"
#include "platform/Platform.h"
#include "vexal/report/ReportManager.h"

using namespace dialogs;

namespace {

// The defaults file sits in this folder under the application-data folder. Its Layer section maps
// a file layer name to a host layer display name. Configuration files use the same Layer section,
// plus the Report keys below.
constexpr char kDefaultsFolder[] = "Keldor";
constexpr char kDefaultsFile[] = "LoadVexal.ini";
constexpr char kLayerSection[] = "Layer";
constexpr char kReportSection[] = "Report";
constexpr char kViewErrorsKey[] = "ReportViewErrors";
constexpr char kViewWarningsKey[] = "ReportViewWarnings";
constexpr char kViewEventsKey[] = "ReportViewEvents";
constexpr char kDetailLevelKey[] = "ReportDetailLevel";

// The layers the drop-down offers: ids 0 to 74.
constexpr int kLastOfferedLayer = MultiLayer;

// Grid geometry.
constexpr int kNameColWidth = 103;
constexpr int kArrowColWidth = 20;
constexpr int kLayerColWidth = 125;
// The drop-down's vertical pitch is one row plus a grid line, so rows lie 19 pixels apart in
// ShowLayerDropDown.
constexpr int kGridRowHeight = 18;

// The detail levels the list offers, in order.
const std::array<const char*, 4> kDetailItems = {"Brief", "Normal", "Full", "Detailed"};
// Index of "Normal" in kDetailItems; FormActivate selects it. The list has no "None" item, so
// LoadConfiguration turns a stored "None" into "Brief".
constexpr int kNormalItem = 1;

// Only ASCII a to z are changed, so any other byte, including non-ASCII letters, must match
// exactly.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Layer names are matched this way everywhere: between the grid, the defaults, configuration keys
// and the layer table. For example, "top" matches "TOP", but "Top " does not match "Top".
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// The six C whitespace characters, tested directly so the result does not depend on a locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Strips blanks from both ends. A text made only of blanks becomes the empty string.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Whether an ini file can hold the text as a key and give it back as it was:
// not empty, no "=", no line break or zero byte, no blanks around it, not
// read as a section line or a comment. A layer name that cannot be held is
// never written, so that it cannot stand for another key or add lines.
bool UsableAsIniKey(std::string_view name) {
  if (name.empty() || IsBlank(name.front()) || IsBlank(name.back())) return false;
  if (name.front() == '[' || name.front() == ';') return false;
  // The explicit length 4 keeps the zero byte in the set; a plain literal would end the set before
  // it.
  return name.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos;
}

// The text of a host layer in the grid and in configuration files: its
// display name, "Not Imported" for layer 0.
std::string LayerText(uint8_t layer) {
  // Layer 0 is the "not imported" choice, both in the grid and in the files written below.
  return layer == 0 ? std::string(kNotImported) : hostapi::LayerDisplayName(layer);
}

// The built-in default associations.
TLayerDefaults BuiltInDefaults() {
  // FillLayerGrid uses the first entry whose name matches, so the order decides between
  // duplicates. Several names share a layer: "MECH4" and "Label" both go to Mechanical4, and Fab1
  // to Fab4 all go to Mechanical8.
  TLayerDefaults table;
  auto add = [&](std::string name, int layer) {
    table.push_back({std::move(name), static_cast<uint8_t>(layer)});
  };
  add("Top", TopLayer);
  // "Mid 1" to "Mid 16" get MidLayer1 onward; for example, "Mid 3" gets MidLayer1 + 2.
  for (int i = 1; i <= 16; ++i) add("Mid " + std::to_string(i), MidLayer1 + i - 1);
  add("Bottom", BottomLayer);
  add("Board", KeepOutLayer);
  add("Top Mask", TopSolder);
  add("Bot Mask", BottomSolder);
  add("Top Silk", TopOverlay);
  add("Bot Silk", BottomOverlay);
  add("Top Paste", TopPaste);
  add("Bot Paste", BottomPaste);
  add("Top Assy", Mechanical1);
  add("Bot Assy", Mechanical2);
  add("Title", Mechanical3);
  add("MECH4", Mechanical4);
  // INT1 gets MidLayer17, and INT14 gets MidLayer17 + 13.
  for (int i = 1; i <= 14; ++i) add("INT" + std::to_string(i), MidLayer17 + i - 1);
  add("Ground", InternalPlane1);
  add("Power", InternalPlane2);
  for (int i = 1; i <= 4; ++i) add("Plane" + std::to_string(i), InternalPlane3 + i - 1);
  add("Label", Mechanical4);
  add("ManualDim", Mechanical5);
  add("AutoDim", Mechanical6);
  for (int i = 1; i <= 4; ++i) add("Fab" + std::to_string(i), Mechanical8);
  for (int i = 1; i <= 4; ++i) add("Drill" + std::to_string(i), Mechanical9 + i - 1);
  return table;
}

}  // namespace

// ---- The defaults file ------------------------------------------------------------------

namespace {

constexpr char kErrorCaption[] = "Veltrix Error";

// Tells the user that settings could not be saved, and why: a save that
// silently does nothing would leave the user believing it done.
void ShowWriteFailure(const std::string& what, const std::string& reason) {
  // The reason text comes from the platform call that failed, so the user sees the real cause.
  platform::ShowMessageBox(what + " could not be saved.\r\n" + reason, kErrorCaption,
                           platform::mbOK | platform::mbIconError);
}

// The folder of the defaults file, made with its parents when missing;
// false with the reason when it cannot be had.
bool MakeDefaultsFolder(std::string* error) {
  return platform::MakeFolders(platform::JoinPath(platform::AppDataFolder(), kDefaultsFolder), error);
}

// Writes the entries into the defaults file in one replacement; a failure
// is shown to the user.
bool WriteDefaults(const std::vector<platform::IniEntry>& entries, const char* what) {
  std::string error;
  // Short-circuit: when the folder cannot be made the ini write is not tried, and error holds the
  // folder's reason.
  const bool written = MakeDefaultsFolder(&error) && platform::IniWriteStrings(DefaultsFileName(), entries, &error);
  if (!written) ShowWriteFailure(what, error);
  return written;
}

}  // namespace

// Making the folder is a side effect here, and its failure is ignored. A later write through
// WriteDefaults reports it instead.
std::string DefaultsFileName() {
  const std::string folder = platform::JoinPath(platform::AppDataFolder(), kDefaultsFolder);
  MakeDefaultsFolder(nullptr);
  return platform::JoinPath(folder, kDefaultsFile);
}

TLayerDefaults WriteDefaultLayerFile() {
  // Values are written as display names, which LoadLayerDefaults turns back into ids with
  // LayerFromName.
  TLayerDefaults table = BuiltInDefaults();
  std::vector<platform::IniEntry> entries;
  for (const TLayerDefault& entry : table)
    entries.push_back({kLayerSection, entry.Name, hostapi::LayerDisplayName(entry.Layer)});
  // The file cannot be written: the table is still the answer.
  WriteDefaults(entries, "The default layer mapping");
  return table;
}

TLayerDefaults LoadLayerDefaults() {
  // One reading of the file: another process may replace it meanwhile.
  const platform::IniSnapshot file = platform::IniSnapshot::Read(DefaultsFileName());
  // Only a missing file brings back the built-in table. A file whose Layer section is empty gives
  // an empty table, and then every grid row starts as not imported.
  if (!file.Exists()) return WriteDefaultLayerFile();
  TLayerDefaults defaults;
  for (const std::string& key : file.Keys(kLayerSection))
    defaults.push_back({key, hostapi::LayerFromName(file.ReadString(kLayerSection, key, kNotImported))});
  return defaults;
}

// Case-sensitive, exact match. "Normal", the empty text and any unknown text all give rlNormal.
uint8_t DetailLevelOf(std::string_view text) {
  if (text == "None") return rlNone;
  if (text == "Brief") return rlBrief;
  if (text == "Full") return rlFull;
  if (text == "Detailed") return rlDetailed;
  return rlNormal;
}

// ---- The form ------------------------------------------------------------------------------

TTranslateDialog::TTranslateDialog(uintptr_t ownerWindow)
    : Form("TranslateDialog", ownerWindow),
      PageControl1(Add<PageControl>("PageControl1")),
      TabSheetOptions(PageControl1.AddPage("TabSheetOptions", "Options")),
      Label2(Add<Label>("Label2", &TabSheetOptions)),
      Label1FileName(Add<Label>("Label1FileName", &TabSheetOptions)),
      RichEdit1(Add<RichEdit>("RichEdit1", &TabSheetOptions)),
      Label1(Add<Label>("Label1", &TabSheetOptions)),
      StringGridAssociations(Add<StringGrid>("StringGridAssociations", &TabSheetOptions)),
      ComboBoxVortanLayers(Add<TEditLayer>("ComboBoxVortanLayers", &TabSheetOptions)),
      Label3(Add<Label>("Label3", &TabSheetOptions)),
      CheckBoxViewErrors(Add<CheckBox>("CheckBoxViewErrors", &TabSheetOptions)),
      CheckBoxViewWarnings(Add<CheckBox>("CheckBoxViewWarnings", &TabSheetOptions)),
      CheckBoxViewEvents(Add<CheckBox>("CheckBoxViewEvents", &TabSheetOptions)),
      Label5(Add<Label>("Label5", &TabSheetOptions)),
      ComboBoxDetailLevel(Add<ComboBox>("ComboBoxDetailLevel", &TabSheetOptions)),
      Panel1(Add<Panel>("Panel1", &TabSheetOptions)),
      Label4(Add<Label>("Label4", &Panel1)),
      LabelStatus(Add<Label>("LabelStatus", &Panel1)),
      ButtonResetDefaults(Add<Button>("ButtonResetDefaults", &TabSheetOptions)),
      ButtonSaveDefaults(Add<Button>("ButtonSaveDefaults", &TabSheetOptions)),
      ButtonLoadConfig(Add<Button>("ButtonLoadConfig", &TabSheetOptions)),
      ButtonSaveConfig(Add<Button>("ButtonSaveConfig", &TabSheetOptions)),
      ButtonOK(Add<Button>("ButtonOK")),
      ButtonCancel(Add<Button>("ButtonCancel")),
      ButtonHelp(Add<Button>("ButtonHelp")) {
  // The form is built in code. Each control is created through Add with its parent page or panel,
  // and each handler is named by a string that BindHandlers ties to a method.
  Caption = "Vexal Importer";
  ClientWidth = 592;
  ClientHeight = 446;
  Position = FormPosition::ScreenCenter;
  BorderIcons = biSystemMenu | biMaximize;
  FontName = "MS Sans Serif";
  FontSize = 8;
  OnActivate = "FormActivate";

  auto place = [](Control& c, int left, int top, int width, int height) {
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
  };

  place(PageControl1, 8, 8, 576, 394);

  place(Label2, 8, 10, 90, 13);
  Label2.Caption = "VEXAL file name :";
  place(Label1FileName, 100, 10, 441, 13);
  Label1FileName.Caption = "*.pcb";

  place(RichEdit1, 8, 30, 552, 34);
  RichEdit1.Lines = {
      "Use the Layer Mapping options to associate Vexal layers to Vortan layers.  Layers Set to "
      "Not Imported will not be ",
      "imported into Vortan . Other options are provided to control the level of reporting details."};
  RichEdit1.ReadOnly = true;
  // The help text is display only: disabled, borderless and skipped by Tab.
  RichEdit1.Enabled = false;
  RichEdit1.Border = false;
  RichEdit1.TabStop = false;

  place(Label1, 8, 72, 80, 13);
  Label1.Caption = "Layer &Mapping";
  // The label's accelerator moves focus to the grid; a click on the label does the same through
  // Label1Click.
  Label1.FocusControl = &StringGridAssociations;
  Label1.OnClick = "Label1Click";

  place(StringGridAssociations, 8, 90, 270, 215);
  // Three columns: the file layer name, a "=>" arrow, and the host layer text. There are no fixed
  // rows, so grid row 0 is the first mapping row and matches RowLayer[0].
  StringGridAssociations.SetColCount(3);
  StringGridAssociations.SetFixedCols(0);
  StringGridAssociations.SetFixedRows(0);
  StringGridAssociations.DefaultRowHeight = kGridRowHeight;
  StringGridAssociations.Options = goVertLine | goHorzLine | goTabs;
  StringGridAssociations.ScrollBar = ScrollBars::Vertical;
  StringGridAssociations.SetColWidth(0, kNameColWidth);
  StringGridAssociations.SetColWidth(1, kArrowColWidth);
  StringGridAssociations.SetColWidth(2, kLayerColWidth);
  // Starts with one empty row; FillLayerGrid never leaves fewer.
  StringGridAssociations.SetRowCount(1);
  StringGridAssociations.SetCurrent(0, 0);
  StringGridAssociations.OnClick = "StringGridAssociationsClick";
  StringGridAssociations.OnKeyDown = "StringGridAssociationsKeyDown";
  StringGridAssociations.OnKeyPress = "StringGridAssociationsKeyPress";
  StringGridAssociations.OnTopLeftChanged = "StringGridAssociationsTopLeftChanged";

  // Covers column 2 of row 0 to begin with. It stays hidden until column 2 is clicked, and
  // ShowLayerDropDown moves it to the clicked row.
  place(ComboBoxVortanLayers, StringGridAssociations.Left + kNameColWidth + kArrowColWidth + 2,
        StringGridAssociations.Top, kLayerColWidth, 21);
  ComboBoxVortanLayers.Visible = false;
  ComboBoxVortanLayers.SetState(eIgnoreLayer);
  ComboBoxVortanLayers.OnChange = "ComboBoxVortanLayersChange";
  ComboBoxVortanLayers.OnKeyDown = "ComboBoxVortanLayersKeyDown";
  ComboBoxVortanLayers.OnKeyPress = "ComboBoxVortanLayersKeyPress";

  place(Label3, 300, 72, 120, 13);
  Label3.Caption = "Report Settings";
  place(CheckBoxViewErrors, 308, 92, 150, 17);
  CheckBoxViewErrors.Caption = "View &Errors";
  CheckBoxViewErrors.SetChecked(true);
  place(CheckBoxViewWarnings, 308, 114, 150, 17);
  CheckBoxViewWarnings.Caption = "View &Warnings";
  CheckBoxViewWarnings.SetChecked(true);
  place(CheckBoxViewEvents, 308, 136, 150, 17);
  CheckBoxViewEvents.Caption = "View E&vents";
  CheckBoxViewEvents.SetChecked(false);
  // All three boxes share one click handler, which looks at all of them together, and one key
  // handler for Enter and Escape.
  for (CheckBox* box : {&CheckBoxViewErrors, &CheckBoxViewWarnings, &CheckBoxViewEvents}) {
    box->OnClick = "CheckBoxViewErrorsClick";
    box->OnKeyDown = "CheckBoxViewErrorsKeyDown";
  }

  place(Label5, 308, 164, 80, 13);
  Label5.Caption = "&Detail Level";
  Label5.FocusControl = &ComboBoxDetailLevel;
  place(ComboBoxDetailLevel, 308, 180, 145, 21);
  ComboBoxDetailLevel.Style = ComboStyle::DropDownList;
  // The items follow kDetailItems, so item 1 is "Normal" and IndexOf finds the text saved by
  // SaveConfiguration.
  for (const char* item : kDetailItems) ComboBoxDetailLevel.Items.push_back(item);

  place(Panel1, 8, 314, 270, 24);
  Panel1.BevelOuter = PanelBevel::Lowered;
  place(Label4, 6, 5, 36, 13);
  Label4.Caption = "Status: ";
  place(LabelStatus, 44, 5, 220, 13);
  LabelStatus.Caption = "Current Status of Layer Mapping";

  place(ButtonResetDefaults, 300, 220, 120, 25);
  ButtonResetDefaults.Caption = "&Reset To Defaults";
  ButtonResetDefaults.OnClick = "ButtonResetDefaultsClick";
  place(ButtonSaveDefaults, 300, 250, 120, 25);
  ButtonSaveDefaults.Caption = "Save &As Defaults";
  ButtonSaveDefaults.OnClick = "ButtonSaveDefaultsClick";
  place(ButtonLoadConfig, 430, 220, 120, 25);
  ButtonLoadConfig.Caption = "&Load Configuration";
  ButtonLoadConfig.OnClick = "ButtonLoadConfigClick";
  place(ButtonSaveConfig, 430, 250, 120, 25);
  ButtonSaveConfig.Caption = "&Save Configuration";
  ButtonSaveConfig.OnClick = "ButtonSaveConfigClick";

  // Below the page. OK is not the default button: Enter closes the dialog
  // with OK in the grid and on the check boxes (their key handlers), while
  // on the layer drop-down it takes the user back to the grid.
  place(ButtonOK, 349, 412, 75, 25);
  ButtonOK.Caption = "OK";
  // Setting ModalResult ends ShowModal with this value, which ShowOptionsDialog tests.
  ButtonOK.ModalResult = mrOk;
  ButtonOK.OnClick = "ButtonOKClick";
  place(ButtonCancel, 429, 412, 75, 25);
  ButtonCancel.Caption = "Cancel";
  ButtonCancel.Cancel = true;
  ButtonCancel.ModalResult = mrCancel;
  ButtonCancel.OnClick = "ButtonCancelClick";
  place(ButtonHelp, 509, 412, 75, 25);
  ButtonHelp.Caption = "Help";

  BindHandlers();
  // Run once so the detail list's enabled state matches the starting checks. Errors and warnings
  // start checked, so the list starts enabled.
  CheckBoxViewErrorsClick(CheckBoxViewErrors);
}

void TTranslateDialog::BindHandlers() {
  // Each helper wraps a member-function pointer in a lambda that captures this. The bound events
  // therefore act on this dialog object.
  auto notify = [this](const char* name, void (TTranslateDialog::*fn)(Control&)) {
    Bind(name, TNotifyEvent([this, fn](Control& s) { (this->*fn)(s); }));
  };
  auto keyDown = [this](const char* name, void (TTranslateDialog::*fn)(Control&, uint16_t&, TShiftState)) {
    Bind(name, TKeyEvent([this, fn](Control& s, uint16_t& k, TShiftState sh) { (this->*fn)(s, k, sh); }));
  };
  auto keyPress = [this](const char* name, void (TTranslateDialog::*fn)(Control&, char&)) {
    Bind(name, TKeyPressEvent([this, fn](Control& s, char& k) { (this->*fn)(s, k); }));
  };
  // Each name given to an On property in the constructor needs an entry here, spelled exactly the
  // same.
  notify("FormActivate", &TTranslateDialog::FormActivate);
  notify("ButtonOKClick", &TTranslateDialog::ButtonOKClick);
  notify("ButtonCancelClick", &TTranslateDialog::ButtonCancelClick);
  notify("ButtonResetDefaultsClick", &TTranslateDialog::ButtonResetDefaultsClick);
  notify("ButtonSaveDefaultsClick", &TTranslateDialog::ButtonSaveDefaultsClick);
  notify("ButtonLoadConfigClick", &TTranslateDialog::ButtonLoadConfigClick);
  notify("ButtonSaveConfigClick", &TTranslateDialog::ButtonSaveConfigClick);
  notify("StringGridAssociationsClick", &TTranslateDialog::StringGridAssociationsClick);
  notify("StringGridAssociationsTopLeftChanged", &TTranslateDialog::StringGridAssociationsTopLeftChanged);
  keyDown("StringGridAssociationsKeyDown", &TTranslateDialog::StringGridAssociationsKeyDown);
  keyPress("StringGridAssociationsKeyPress", &TTranslateDialog::StringGridAssociationsKeyPress);
  notify("ComboBoxVortanLayersChange", &TTranslateDialog::ComboBoxVortanLayersChange);
  keyDown("ComboBoxVortanLayersKeyDown", &TTranslateDialog::ComboBoxVortanLayersKeyDown);
  keyPress("ComboBoxVortanLayersKeyPress", &TTranslateDialog::ComboBoxVortanLayersKeyPress);
  notify("CheckBoxViewErrorsClick", &TTranslateDialog::CheckBoxViewErrorsClick);
  keyDown("CheckBoxViewErrorsKeyDown", &TTranslateDialog::CheckBoxViewErrorsKeyDown);
  notify("Label1Click", &TTranslateDialog::Label1Click);
}

// ---- Operations ------------------------------------------------------------------------------

void TTranslateDialog::ShowFileName(const std::string& path) {
  // Either separator counts, so "C:\boards\x.pcb" shows "x.pcb". AskConfigurationFile builds its
  // proposed .cfg name from this caption.
  const size_t slash = path.find_last_of("/\\");
  Label1FileName.Caption = slash == std::string::npos ? path : path.substr(slash + 1);
}

void TTranslateDialog::FillLayerGrid(const TLayerTable* table) {
  // The defaults are reread on every fill, so Reset To Defaults sees a just-saved defaults file.
  // With a null table, the FileLayers from the earlier call are kept.
  LayerDefaults = LoadLayerDefaults();
  if (table) FileLayers.assign(table->begin(), table->end());

  HideLayerDropDown();
  StringGridAssociations.ClearCells();
  StringGridAssociations.SetColWidth(0, kNameColWidth);
  StringGridAssociations.SetColWidth(1, kArrowColWidth);
  StringGridAssociations.SetColWidth(2, kLayerColWidth);

  RowLayer.clear();
  std::vector<std::string> names;
  // Entry 0 and unnamed entries get no row, so row numbers are not table numbers. For example,
  // entries 1 "Top", 2 "" and 3 "Bottom" give rows 0 "Top" and 1 "Bottom"; ApplyLayerMapping
  // therefore matches by name.
  for (size_t number = 1; number < FileLayers.size(); ++number) {
    const std::string& name = FileLayers[number].Name;
    if (name.empty()) continue;
    uint8_t layer = 0;
    // The first default with the same name wins. A name with no default gets 0, which means not
    // imported.
    for (const TLayerDefault& d : LayerDefaults)
      if (SameText(d.Name, name)) {
        layer = d.Layer;
        break;
      }
    names.push_back(name);
    RowLayer.push_back(layer);
  }
  // A file with no named layers still shows one empty row, but RowLayer stays empty for it.
  StringGridAssociations.SetRowCount(std::max<int>(static_cast<int>(names.size()), 1));
  StringGridAssociations.SetTopRow(0);
  for (size_t row = 0; row < names.size(); ++row) {
    StringGridAssociations.SetCell(0, static_cast<int>(row), names[row]);
    StringGridAssociations.SetCell(1, static_cast<int>(row), "=>");
    StringGridAssociations.SetCell(2, static_cast<int>(row), LayerText(RowLayer[row]));
  }

  TLayerSet offered;
  // Every id from 0 to kLastOfferedLayer is offered, so the list item numbers equal the layer ids.
  // Item 0 is then renamed to the not-imported text.
  for (int id = 0; id <= kLastOfferedLayer; ++id) offered.set(static_cast<size_t>(id));
  ComboBoxVortanLayers.SetLayerSet(offered);
  ComboBoxVortanLayers.Items[0] = kNotImported;

  RefreshStatus();
}

void TTranslateDialog::ApplyLayerMapping(TLayerTable& table) const {
  // Each row sets the first table entry of its name. When two rows share a name, both reach that
  // same entry and the later row's layer is the one kept.
  for (int row = 0; row < MappingRowCount(); ++row) {
    const std::string& name = StringGridAssociations.Cells(0, row);
    // Entry 0 is never shown; a row stands for an entry from number 1 on.
    for (size_t number = 1; number < table.size(); ++number)
      if (SameText(table[number].Name, name)) {
        table[number].HostLayer = RowLayer[static_cast<size_t>(row)];
        break;
      }
  }
}

void TTranslateDialog::ApplyReportSettings(TReportManager* report) const {
  if (!report) return;
  // All checked categories get the one chosen level. An unchecked category leaves the manager's
  // level for that category as it was.
  const uint8_t level = DetailLevelOf(ComboBoxDetailLevel.Text());
  if (CheckBoxViewErrors.Checked()) {
    report->SetLoadErrorLevel(level);
    report->SetImportErrorLevel(level);
  }
  if (CheckBoxViewWarnings.Checked()) {
    report->SetLoadWarningLevel(level);
    report->SetImportWarningLevel(level);
  }
  if (CheckBoxViewEvents.Checked()) {
    report->SetLoadEventLevel(level);
    report->SetImportEventLevel(level);
  }
}

std::string TTranslateDialog::MappingStatus() const {
  // Counts the grid's column-2 cells that read as not imported. For example, 2 such rows out of 5
  // give "2" followed by kLayersNotMapped.
  int unmapped = 0;
  for (int row = 0; row < StringGridAssociations.RowCount(); ++row)
    if (StringGridAssociations.Cells(2, row) == kNotImported) ++unmapped;
  return unmapped == 0 ? std::string(kAllLayersMapped) : std::to_string(unmapped) + kLayersNotMapped;
}

void TTranslateDialog::RefreshStatus() { LabelStatus.Caption = MappingStatus(); }

void TTranslateDialog::SetRowLayer(int row, uint8_t layer) {
  // Rows outside the mapping rows, such as the empty placeholder row, are ignored.
  if (row < 0 || row >= MappingRowCount()) return;
  RowLayer[static_cast<size_t>(row)] = layer;
  StringGridAssociations.SetCell(2, row, LayerText(layer));
}

// ---- The layer drop-down -------------------------------------------------------------------

void TTranslateDialog::ShowLayerDropDown(int row) {
  const StringGrid& grid = StringGridAssociations;
  // The one empty row of a file without named layers maps nothing.
  if (row < 0 || row >= MappingRowCount()) {
    HideLayerDropDown();
    return;
  }
  // Recomputed from the current column widths each time, not from the constants.
  ComboBoxVortanLayers.Left = grid.Left + grid.ColWidth(0) + grid.ColWidth(1) + 2;
  // Rows are measured from the first visible row. For example, row 7 with top row 3 lands 4 × 19 =
  // 76 pixels below the grid's top.
  ComboBoxVortanLayers.Top = grid.Top + (row - grid.TopRow()) * (grid.DefaultRowHeight + 1);
  const uint8_t layer = RowLayer[static_cast<size_t>(row)];
  // Item n stands for layer n; a layer the list does not offer (read from a
  // file) selects nothing.
  ComboBoxVortanLayers.SetItemIndex(layer < ComboBoxVortanLayers.Items.size() ? layer : -1);
  ComboBoxVortanLayers.DroppedDown = false;
  ComboBoxVortanLayers.Visible = true;
  // Set last, so ComboBoxVortanLayersChange writes to the row now shown.
  EditRow_ = row;
}

void TTranslateDialog::HideLayerDropDown() {
  // Focus is read before hiding, because focus goes back to the grid only when the drop-down held
  // it.
  const bool hadFocus = ComboBoxVortanLayers.Focused();
  ComboBoxVortanLayers.Visible = false;
  ComboBoxVortanLayers.DroppedDown = false;
  EditRow_ = -1;
  if (hadFocus) StringGridAssociations.SetFocus();
}

// ---- Handlers --------------------------------------------------------------------------------

void TTranslateDialog::FormActivate(Control& /*sender*/) {
  // Each activation reselects "Normal" and puts focus on OK.
  ComboBoxDetailLevel.SetItemIndex(kNormalItem);
  ButtonOK.SetFocus();
}

void TTranslateDialog::ButtonOKClick(Control& /*sender*/) { ModalResult = mrOk; }

void TTranslateDialog::ButtonCancelClick(Control& /*sender*/) {
  // Closes an open drop-down and returns focus to the grid before the dialog ends.
  if (ComboBoxVortanLayers.Visible) {
    HideLayerDropDown();
    StringGridAssociations.SetFocus();
  }
  ModalResult = mrCancel;
}

// Rebuilds the rows from the defaults file, which discards the edits made in the grid.
void TTranslateDialog::ButtonResetDefaultsClick(Control& /*sender*/) { FillLayerGrid(nullptr); }

void TTranslateDialog::ButtonSaveDefaultsClick(Control& /*sender*/) {
  std::vector<platform::IniEntry> entries;
  for (int row = 0; row < MappingRowCount(); ++row) {
    const uint8_t layer = RowLayer[static_cast<size_t>(row)];
    const std::string& name = StringGridAssociations.Cells(0, row);
    // Unmapped rows and names an ini key cannot hold are not written. When no row is left, nothing
    // is written at all.
    if (layer == 0 || !UsableAsIniKey(name)) continue;
    entries.push_back({kLayerSection, name, hostapi::LayerDisplayName(layer)});
  }
  if (!entries.empty()) WriteDefaults(entries, "The layer mapping defaults");
}

std::string TTranslateDialog::AskConfigurationFile(bool save) const {
  // The proposed name is the shown file name with its extension forced to "cfg".
  const std::string proposed = hostclient::ClientAPI_ForceFileNameExtension(Label1FileName.Caption, "cfg");
  const std::string request = std::string(save ? kConfigDialogSave : kConfigDialogLoad) + proposed;
  std::array<char, kCommonDialogBufferSize> buffer{};
  // The request is cut to fit and always leaves at least one zero byte at the end.
  std::copy_n(request.begin(), std::min(request.size(), buffer.size() - 1), buffer.begin());
  // The host writes its answer into the same buffer the request was sent in.
  hostapi::PcbApi_SendCommand("Client:RunCommonDialog", buffer.data(), static_cast<uint16_t>(buffer.size()), 0);
  // Forces a terminator whatever the host wrote, so the answer is read only up to the buffer's
  // end.
  buffer.back() = '\0';
  const std::string_view answer = hostclient::ZeroTerminated(std::string_view(buffer.data(), buffer.size()));

  std::string result;
  // A missing Result, or any value other than "True", means the user cancelled, and an empty path
  // is returned.
  if (!hostclient::GetParameter(answer, "Result", result) || result != "True") return {};
  // The whole path: a path cut to a parameter's 255 characters would name
  // another file.
  hostclient::TParameterList parameters;
  parameters.Parse(answer);
  const hostclient::TParameter* path = parameters.Find("Path");
  return path ? Trimmed(path->Value) : std::string();
}

void TTranslateDialog::SaveConfiguration(const std::string& path) const {
  std::vector<platform::IniEntry> entries;
  for (int row = 0; row < MappingRowCount(); ++row) {
    const std::string& name = StringGridAssociations.Cells(0, row);
    if (!UsableAsIniKey(name)) continue;
    // Unlike the defaults, every row is written, including the not-imported ones, so loading the
    // file restores them too.
    entries.push_back({kLayerSection, name, LayerText(RowLayer[static_cast<size_t>(row)])});
  }
  auto flag = [](const CheckBox& box) { return std::string(box.Checked() ? "True" : "False"); };
  entries.push_back({kReportSection, kViewErrorsKey, flag(CheckBoxViewErrors)});
  entries.push_back({kReportSection, kViewWarningsKey, flag(CheckBoxViewWarnings)});
  entries.push_back({kReportSection, kViewEventsKey, flag(CheckBoxViewEvents)});
  // The detail level is stored as its item text, which LoadConfiguration looks up again with
  // IndexOf.
  entries.push_back({kReportSection, kDetailLevelKey, ComboBoxDetailLevel.Text()});
  std::string error;
  if (!platform::IniWriteStrings(path, entries, &error)) ShowWriteFailure("The configuration", error);
}

void TTranslateDialog::LoadConfiguration(const std::string& path) {
  const platform::IniSnapshot file = platform::IniSnapshot::Read(path);
  for (const std::string& key : file.Keys(kLayerSection)) {
    // Keys are matched to rows case-insensitively. Keys that name no row change nothing.
    const uint8_t layer = hostapi::LayerFromName(file.ReadString(kLayerSection, key, kNotImported));
    // Every row of that name: two rows of one name map one table entry, so
    // both must carry the loaded layer.
    for (int row = 0; row < MappingRowCount(); ++row)
      if (SameText(StringGridAssociations.Cells(0, row), key)) SetRowLayer(row, layer);
  }
  for (const std::string& key : file.Keys(kReportSection)) {
    CheckBox* box = key == kViewErrorsKey     ? &CheckBoxViewErrors
                    : key == kViewWarningsKey ? &CheckBoxViewWarnings
                    : key == kViewEventsKey   ? &CheckBoxViewEvents
                                              : nullptr;
    if (box) {
      // Only an exact "True" checks the box; any other value unchecks it.
      box->SetChecked(file.ReadString(kReportSection, key, "False") == "True");
    } else if (key == kDetailLevelKey) {
      std::string value = file.ReadString(kReportSection, key, "Normal");
      if (value == "None") value = "Brief";
      // A value that is not in the list leaves the current selection.
      if (const int item = ComboBoxDetailLevel.IndexOf(value); item >= 0) ComboBoxDetailLevel.SetItemIndex(item);
    }
  }
  // The rows may have changed: the status follows them.
  RefreshStatus();
  // Shows the drop-down again on the edited row so it displays that row's newly loaded layer.
  if (EditRow_ >= 0) ShowLayerDropDown(EditRow_);
}

void TTranslateDialog::ButtonSaveConfigClick(Control& /*sender*/) {
  const std::string path = AskConfigurationFile(true);
  if (!path.empty()) SaveConfiguration(path);
}

void TTranslateDialog::ButtonLoadConfigClick(Control& /*sender*/) {
  const std::string path = AskConfigurationFile(false);
  if (!path.empty()) LoadConfiguration(path);
}

void TTranslateDialog::StringGridAssociationsClick(Control& /*sender*/) {
  // Only column 2 opens the drop-down; a click on any other column closes it.
  if (StringGridAssociations.Col() == 2) ShowLayerDropDown(StringGridAssociations.Row());
  else HideLayerDropDown();
}

// After the grid scrolls, the drop-down's position, which was worked out from the old top row, no
// longer fits its row.
void TTranslateDialog::StringGridAssociationsTopLeftChanged(Control& /*sender*/) { HideLayerDropDown(); }

void TTranslateDialog::StringGridAssociationsKeyDown(Control& /*sender*/, uint16_t& key, TShiftState shift) {
  const bool plain = (shift & (ssAlt | ssCtrl | ssShift)) == 0;
  // F4 or Alt+Down opens the list only while the drop-down is showing, that is, after a click on
  // column 2.
  if (key == vkF4 || (key == vkDown && shift == ssAlt)) {
    if (ComboBoxVortanLayers.Visible) {
      ComboBoxVortanLayers.SetFocus();
      ComboBoxVortanLayers.DroppedDown = true;
      key = 0;
    }
  } else if (key == vkReturn && plain) {
    ModalResult = mrOk;
    key = 0;
  } else if (key == vkEscape && plain) {
    ModalResult = mrCancel;
    key = 0;
  }
}

void TTranslateDialog::StringGridAssociationsKeyPress(Control& /*sender*/, char& key) {
  // Space moves into the showing drop-down without opening its list.
  if (key == ' ' && ComboBoxVortanLayers.Visible) {
    ComboBoxVortanLayers.SetFocus();
    key = 0;
  }
}

void TTranslateDialog::ComboBoxVortanLayersChange(Control& /*sender*/) {
  // Changes while no row is being edited are ignored.
  if (EditRow_ < 0) return;
  SetRowLayer(EditRow_, ComboBoxVortanLayers.State());
  RefreshStatus();
}

void TTranslateDialog::ComboBoxVortanLayersKeyDown(Control& /*sender*/, uint16_t& key, TShiftState shift) {
  // In the drop-down, Enter and Escape close only the list and return to the grid. Shift is still
  // allowed here.
  if ((key == vkReturn || key == vkEscape) && (shift & (ssAlt | ssCtrl)) == 0) {
    ComboBoxVortanLayers.DroppedDown = false;
    StringGridAssociations.SetFocus();
    key = 0;
  }
}

void TTranslateDialog::ComboBoxVortanLayersKeyPress(Control& /*sender*/, char& key) {
  // The matching key presses, and Tab as well, are swallowed too, and focus returns to the grid
  // instead of moving to the next control.
  if (key == '\r' || key == '\x1b' || key == '\t') {
    ComboBoxVortanLayers.DroppedDown = false;
    StringGridAssociations.SetFocus();
    key = 0;
  }
}

void TTranslateDialog::CheckBoxViewErrorsClick(Control& /*sender*/) {
  // The level applies only to the checked categories, so the list is disabled when none is
  // checked.
  ComboBoxDetailLevel.Enabled =
      CheckBoxViewErrors.Checked() || CheckBoxViewWarnings.Checked() || CheckBoxViewEvents.Checked();
}

void TTranslateDialog::CheckBoxViewErrorsKeyDown(Control& /*sender*/, uint16_t& key, TShiftState shift) {
  // Any modifier leaves the key to the check box.
  if ((shift & (ssAlt | ssCtrl | ssShift)) != 0) return;
  if (key == vkReturn) {
    ModalResult = mrOk;
    key = 0;
  } else if (key == vkEscape) {
    ModalResult = mrCancel;
    key = 0;
  }
}

void TTranslateDialog::Label1Click(Control& /*sender*/) { StringGridAssociations.SetFocus(); }

// ---- The root's use ---------------------------------------------------------------------------

bool ShowOptionsDialog(const std::string& fileName, TLayerTable& layerTable, TReportManager* report) {
  // The dialog is owned by the host's main window.
  TTranslateDialog dialog(hostclient::HostMainWindow());
  dialog.ShowFileName(fileName);
  // The table and the report manager change only after OK; Cancel leaves both as they were.
  dialog.FillLayerGrid(&layerTable);
  if (dialog.ShowModal() != mrOk) return false;
  dialog.ApplyLayerMapping(layerTable);
  dialog.ApplyReportSettings(report);
  return true;
}
