/*
 * Collects the errors and warnings of one import as entries with detail levels, counting each
 * recorded condition, and turns them into report lines only when the report is composed.
 * FinishReport builds the lines, writes them to the ".rpt" path formed from the stored file name,
 * and, when anything was counted, shows the completion dialog that may open the report through
 * OpenFileInHost. All managers share the file-scope clock behind Now, which SetReportClock
 * replaces. SetPcbFileName must run before FinishReport, since the report path comes from it;
 * levels may change at any time before then.
 */
#include "vexal/report/ReportManager.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>

#include "hostapi/PcbObjects.h"
#include "hostapi/PcbTypes.h"
#include "hostclient/HostClient.h"
#include "platform/Platform.h"
#include "vexal/report/TranslationComplete.h"

namespace {

// SetPcbFileName keeps at most this many characters of the imported file's path.
constexpr size_t kMaxPathChars = 255;

// localtime_r fills a zero-initialised tm, so the result is well-defined even if the conversion
// fails.
std::tm SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Null means the system's local time; SetReportClock sets it for every manager in the module.
TReportClock gClock = nullptr;

std::tm Now() { return gClock ? gClock() : SystemLocalTime(); }

// The date and the time in the user's formats (the platform's short date
// and long time).
std::string ShortDate(const std::tm& t) { return platform::ShortDateText(t); }
std::string LongTime(const std::tm& t) { return platform::LongTimeText(t); }

// A text handed over as zero-terminated: it ends at its first zero byte.
std::string ZeroTerminated(const char* text) { return text ? std::string(text) : std::string(); }

// Saturates at the int32 maximum instead of overflowing.
void Count(int32_t& counter) {
  if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

// First pass counts, per repeat key, the entries that pass the level; second pass lists them. At
// Detailed or above, repeat keys are ignored and every passing entry is listed. Example: 25
// entries with key "K" that pass the level give 20 lines, then "K: 5 more not listed", and the
// last 5 are dropped. The map's string_view keys point into the entries' own strings, which
// outlive the map.
void AddFiltered(std::vector<std::string>& lines, const std::vector<TReportEntry>& entries,
                 uint8_t level) {
  // How often each repeat key is met, and how often in all.
  std::map<std::string_view, std::pair<int64_t, int64_t>> repeats;
  if (level < rlDetailed)
    for (const TReportEntry& e : entries)
      if (!e.RepeatKey.empty() && e.Level <= level) ++repeats[e.RepeatKey].second;
  for (const TReportEntry& e : entries) {
    if (e.Level > level) continue;
    if (!e.RepeatKey.empty() && level < rlDetailed) {
      auto& [seen, total] = repeats[e.RepeatKey];
      ++seen;
      // The summary takes the place of the first entry past the limit; total comes from the first
      // pass, so it also counts entries not yet reached.
      if (seen == kRepeatsListed + 1)
        lines.push_back(e.RepeatKey + ": " + std::to_string(total - kRepeatsListed) + " more not listed");
      if (seen > kRepeatsListed) continue;
    }
    lines.push_back(e.Text);
  }
}

// The designator of a host component: the text of its name object.
std::string DesignatorOf(THandle component) {
  TPcbComponent wrapper(component);
  // The wrapper reads the host's state before its name is asked for.
  wrapper.Exchange(qdRead);
  return wrapper.GetName();
}

bool IsSameFile(const std::string& a, const std::string& b) {
  // A plain string match first, then equivalent with an error_code, so a missing file answers
  // false instead of throwing.
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Writes the lines, each followed by CR LF, replacing any file there. On a
// failure after the file was opened the partial file is removed, so that no
// half report stands for this import.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& problem) {
  // Binary mode writes "\r\n" exactly as given, with no newline translation.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    problem = std::string("the report file cannot be created (") + std::strerror(errno) + ")";
    return false;
  }
  bool ok = true;
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fwrite("\r\n", 1, 2, f) != 2) {
      ok = false;
      break;
    }
  }
  // Buffered data may fail to reach the disk only at close, so a failing close also counts as a
  // failed write.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::remove(path.c_str());
    problem = "the report file could not be written";
  }
  return ok;
}

}  // namespace

// Returns the previous clock so a test can restore it afterwards.
TReportClock SetReportClock(TReportClock clock) {
  const TReportClock previous = gClock;
  gClock = clock;
  return previous;
}

TReportManager::TReportManager() = default;

void TReportManager::SetPcbFileName(std::string_view path) {
  PcbFileName_ = std::string(path.substr(0, std::min(path.size(), kMaxPathChars)));
}

// Every kind is counted once, but only kinds 0 and 2 add a line, both at level Brief.
void TReportManager::AddLoadError(uint8_t kind, int32_t /*unused*/) {
  Count(LoadErrors_);
  switch (kind) {
    case leGeneralIOError:
      LoadErrorList_.push_back({rlBrief, "ERROR: A General IO Error has occured with the file"});
      break;
    case leUnsupportedFile:
      LoadErrorList_.push_back(
          {rlBrief, "Unsupported file version. Please try to import KIVO files in ASCII format!"});
      break;
    default:
      break;  // kind 1 and unknown kinds: counted only
  }
}

void TReportManager::AddLoadError(uint8_t kind, const std::string& text) {
  // A non-text kind goes to the other overload, which does the counting, so each call counts
  // exactly once.
  if (kind != leText) {
    AddLoadError(kind);
    return;
  }
  Count(LoadErrors_);
  // Passing c_str cuts the text at its first embedded zero byte.
  LoadErrorList_.push_back({rlBrief, ZeroTerminated(text.c_str())});
}

void TReportManager::AddLoadWarning(uint8_t kind, const std::string& text) {
  AddLoadWarning(kind, text.c_str());
}

void TReportManager::AddRepeatingLoadWarning(const std::string& text, const std::string& repeatKey) {
  AddLoadWarning(lwText, text);
  // lwText always pushes exactly one entry, so back() is the entry just added.
  LoadWarningList_.back().RepeatKey = repeatKey;
}

void TReportManager::AddLoadWarning(uint8_t kind, const char* text) {
  Count(LoadWarnings_);
  const std::string t = ZeroTerminated(text);
  switch (kind) {
    case lwUnhandledToken:
      // The warning is still counted even though an empty token adds no line.
      if (t.empty()) break;
      LoadWarningList_.push_back({rlFull, "WARNING: Unhandled Token found " + t});
      LoadWarningList_.push_back(
          {rlDetailed, "         This could be caused by missing/extra brackets \"{}\""});
      break;
    case lwPolygonVoids:
      LoadWarningList_.push_back({rlBrief, "WARNING: Polygon Voids are not imported"});
      break;
    case lwLayerStringCount:
      LoadWarningList_.push_back({rlBrief, "WARNING: Number of Layer Strings does not Physical ID Map"});
      LoadWarningList_.push_back({rlNormal, "         Possible cause is an Invalid KIVO file"});
      break;
    case lwText:
      LoadWarningList_.push_back({rlNormal, t});
      break;
    default:
      break;
  }
}

void TReportManager::AddImportWarning(uint8_t kind, const std::string& text) {
  AddImportWarning(kind, text.c_str());
}

void TReportManager::AddImportWarning(uint8_t kind, const char* text) {
  Count(ImportWarnings_);
  const std::string t = ZeroTerminated(text);
  switch (kind) {
    case iwNetPinMismatch:
      ImportWarningList_.push_back(
          {rlBrief, "WARNING: Mismatch on number of nets and number of pin on component " + t});
      break;
    case iwNoPrimitives:
      ImportWarningList_.push_back(
          {rlBrief, "WARNING: No Component Primitives Translated for component " + t + ". Component Removed"});
      break;
    case iwText:
      ImportWarningList_.push_back({rlNormal, t});
      break;
    default:
      break;
  }
}

void TReportManager::AddImportWarning(uint8_t kind, THandle component) {
  // The component kinds read the designator and forward to the text overload, which counts; any
  // other kind is only counted here.
  if (kind == iwNetPinMismatch || kind == iwNoPrimitives) {
    AddImportWarning(kind, DesignatorOf(component));
    return;
  }
  Count(ImportWarnings_);  // a text kind given no text: counted only
}

// Composes a header and two blank lines, then four counted sections, each with a count line, its
// filtered entries and a blank line. The counts are numbers of calls, not of lines listed. An
// event section appears only when its level is above zero.
void TReportManager::BuildReportLines(std::vector<std::string>& lines) const {
  const std::tm now = Now();
  lines.push_back("Vortan Design System: KIVO 2000/2001 ASCII To Vortanex Translator Report");
  lines.push_back("PCB File : " + hostclient::ClientAPI_ExtractFileNameFromPath(PcbFileName_));
  lines.push_back("Date     : " + ShortDate(now));
  lines.push_back("Time     : " + LongTime(now));
  lines.emplace_back();
  lines.emplace_back();

  lines.push_back("Load Errors : " + std::to_string(LoadErrors_));
  AddFiltered(lines, LoadErrorList_, LoadErrorLevel_);
  lines.emplace_back();

  lines.push_back("Import Errors : " + std::to_string(ImportErrors_));
  AddFiltered(lines, ImportErrorList_, ImportErrorLevel_);
  lines.emplace_back();

  lines.push_back("Load Warnings : " + std::to_string(LoadWarnings_));
  AddFiltered(lines, LoadWarningList_, LoadWarningLevel_);
  lines.emplace_back();

  lines.push_back("Import Warnings : " + std::to_string(ImportWarnings_));
  AddFiltered(lines, ImportWarningList_, ImportWarningLevel_);
  lines.emplace_back();

  if (LoadEventLevel_ > 0) {
    lines.push_back("Load Event List :");
    AddFiltered(lines, LoadEventList_, LoadEventLevel_);
  }
  // This blank line is added even when the load event section is left out.
  lines.emplace_back();

  if (ImportEventLevel_ > 0) {
    lines.push_back("Import Event List :");
    AddFiltered(lines, ImportEventList_, ImportEventLevel_);
  }
}

std::string TReportManager::ReportFilePath() const {
  // Without a file name there is nothing for the report to lie beside.
  if (hostclient::ClientAPI_ExtractFileNameFromPath(PcbFileName_).empty()) return {};
  // The host's answer is taken whole: a path cut to 255 characters would name
  // another file.
  return hostclient::ClientAPI_ForceFileNameExtension(PcbFileName_, "rpt");
}

void TReportManager::FinishReport() {
  // With every level at zero, nothing is written and no dialog appears, even if errors were
  // counted.
  if (LoadErrorLevel_ == 0 && LoadWarningLevel_ == 0 && LoadEventLevel_ == 0 &&
      ImportErrorLevel_ == 0 && ImportWarningLevel_ == 0 && ImportEventLevel_ == 0) {
    FileState_ = TReportFileState::Disabled;
    return;
  }

  const std::string path = ReportFilePath();
  std::vector<std::string> lines;
  BuildReportLines(lines);
  // Clearing this keeps a problem from an earlier FinishReport call from surviving a successful
  // write.
  FileProblem_.clear();
  bool written = false;
  if (path.empty()) {
    FileProblem_ = "no report path can be formed from the file name";
  } else if (IsSameFile(path, PcbFileName_)) {
    // An imported file with the extension "rpt": the report must not
    // replace the file it reports on.
    FileProblem_ = "the report path is the imported file itself";
  } else {
    written = WriteLines(path, lines, FileProblem_);
  }
  // A failed write is shown straight away, with FileProblem_ giving the reason.
  FileState_ = written ? TReportFileState::Written : TReportFileState::NotWritten;
  // The user looks for the report beside the file: say why it is not there.
  if (!written)
    platform::ShowMessageBox("The translation report could not be written to " + path + ": " + FileProblem_,
                             "Veltrix Error", platform::mbOK | platform::mbIconError);

  // With nothing counted, the file is still written but no dialog is shown.
  if (LoadErrors_ == 0 && ImportErrors_ == 0 && LoadWarnings_ == 0 && ImportWarnings_ == 0) return;

  TTranslationStatus dialog(hostclient::HostMainWindow());
  dialog.CheckBoxViewReport.SetChecked(true);
  if (!written) {
    // There is no report of this import to open (an older file of that
    // name may still be there).
    dialog.CheckBoxViewReport.SetChecked(false);
    dialog.CheckBoxViewReport.Enabled = false;
  }
  // Any error outranks warnings in the caption.
  dialog.LabelStatus.Caption = (LoadErrors_ > 0 || ImportErrors_ > 0)
                                   ? "Errors occured during translation"
                                   : "Translation Complete, Warnings Found";
  const dialogs::TModalResult result = dialog.ShowModal();
  // The report is opened only after OK, with the box still ticked and the file written in this
  // call.
  if (result == dialogs::mrOk && dialog.CheckBoxViewReport.Checked() && written) OpenFileInHost(path);
}

void OpenFileInHost(const std::string& path) {
  std::error_code ec;
  // The error_code overload means an unreadable path returns quietly instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  clientabi::IHostClient* client = hostclient::ClientInterface;
  if (!client) return;

  // The interfaces the client answers are borrowed: they stay the client's.
  if (clientabi::IHostDocument* document = client->FindDocumentByPath(path.c_str())) {
    clientabi::IHostServer* server = document->GetServer();
    document->Prepare();
    client->MakeDocumentCurrent(document);
    if (!server) return;
    const char* serverName = server->GetName();
    std::string name = serverName ? serverName : "";
    // ASCII upper-casing done by hand, so the locale cannot change the comparison.
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (name != "TEXTEDIT") return;
    // Only a text editor document has its first view moved to the top, by running a process of its
    // server.
    clientabi::IHostView* view = document->GetView(0);
    if (clientabi::IHostProcess* process =
            server->CreateServerProcess("TextEdit:MoveCursorToTopOfDocument", 0, 0, view))
      process->Run();
    return;
  }
  // If no document is open for the path, it is opened as the kind the host names for it; a null
  // kind is passed as empty text.
  const char* kind = client->DocumentKindOfPath(path.c_str());
  const std::string kindText = kind ? kind : "";
  if (clientabi::IHostDocument* document = client->OpenDocument(kindText.c_str(), path.c_str()))
    client->MakeDocumentCurrent(document);
}
