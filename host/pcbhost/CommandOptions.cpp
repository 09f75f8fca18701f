#include "host/pcbhost/CommandOptions.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/client/PlatformHooks.h"
#include "host/client/StandInClient.h"
#include "host/pcbhost/JsonExport.h"
#include "host/pcbhost/SvgExport.h"
#include "platform/dialogs/DialogScript.h"

namespace pcbhost {

namespace {

// How the importer's message box begins when its report cannot be written.
constexpr char kReportNotWrittenText[] = "The translation report could not be written";

}  // namespace

ImportEvents ReadImportEvents() {
  ImportEvents events;
  // Any TranslateDialog closed with result 2 (Cancel) counts, not only the last one.
  for (const standin::DialogClosing& closing : standin::ClosedDialogs())
    if (closing.FormName == "TranslateDialog" && closing.Result == 2) events.Cancelled = true;
  for (const standin::MessageBoxRecord& box : standin::MessageBoxes()) {
    // Only a Yes to the Confirm Abort question counts, because a No lets the load go on.
    if (box.Caption == "Confirm" && box.Text.rfind("Confirm Abort", 0) == 0 && box.Answer == platform::idYes)
      events.Aborted = true;
    // The first script problem is kept, while for the report the last matching box wins.
    if (box.Caption == "Dialog Script" && events.ScriptProblem.empty()) events.ScriptProblem = box.Text;
    if (box.Text.rfind(kReportNotWrittenText, 0) == 0) events.ReportProblem = box.Text;
  }
  // Every document the client opened as "Text" is taken as a report, in log order.
  for (const standin::DocumentRecord& record : standin::DocumentLog())
    if (record.Kind == "Text") events.OpenedReports.push_back(record.Path);
  return events;
}

Outcome OutcomeOf(const ImportEvents& events, bool imported, bool mapFailed, const std::string& plugin) {
  // The checks run in order of precedence. For example, an abort with the plug-in answering false
  // gives kExitAborted, because the abort is tested before `imported`.
  if (mapFailed) return {kExitError, "not imported: a --map could not be done, the options dialog was cancelled"};
  if (!events.ScriptProblem.empty())
    return {kExitError, "not imported: the dialog script could not be played, the dialog was cancelled"};
  if (events.Aborted)
    return {kExitAborted, "aborted by the user: the board holds what " + plugin + " read before the abort"};
  if (events.Cancelled) return {kExitCancelled, "cancelled in the options dialog: nothing was imported"};
  if (!imported) return {kExitRefused, "not imported: " + plugin + " answered false"};
  if (!events.ReportProblem.empty())
    return {kExitReportNotWritten, "imported by " + plugin + ", but its report could not be written"};
  return {kExitOk, "imported by " + plugin};
}

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "pcbhost: %s\n", message.c_str());
  return code;
}

std::string FullPath(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(file, ec);
  // On failure the name comes back as given, not normalised.
  return ec ? file : p.lexically_normal().string();
}

int TakeCommandOption(const std::vector<std::string>& args, size_t& i, CommandOptions& o,
                      std::string& error) {
  // Person options are tried first, then the KiCad ones; a -1 from either is passed on with its
  // error.
  int taken = TakePersonOption(args, i, o.Person, error);
  if (taken == 0) taken = TakeKicadOption(args, i, o.Kicad, error);
  if (taken != 0) return taken;
  const std::string& a = args[i];
  if (a == "--cancel") {
    o.Cancel = true;
    return 1;
  }
  // Any other argument answers 0 with i unchanged.
  if (a != "--plugin" && a != "--json" && a != "--svg" && a != "--dialog-script" &&
      a != "--common-dialog")
    return 0;
  if (i + 1 >= args.size()) {
    error = a + " needs a value";
    return -1;
  }
  // This moves i onto the value, so the caller's step goes past it. For example, {"--json",
  // "out.json"} at i=0 leaves i at 1; "--json" as the last argument answers -1 with "--json needs
  // a value".
  const std::string& value = args[++i];
  if (a == "--plugin") o.Plugin = value;
  // If an option is repeated, the last value wins, except --common-dialog, which collects its
  // answers in order.
  if (a == "--json") o.Json = value, o.HasJson = true;
  if (a == "--svg") o.Svg = value, o.HasSvg = true;
  if (a == "--dialog-script") o.DialogScript = value, o.HasDialogScript = true;
  if (a == "--common-dialog") o.CommonDialogAnswers.push_back(value);
  return 1;
}

bool CheckCommandOptions(const CommandOptions& o, std::string& error) {
  // Only both outputs on "-" conflict; a single one is allowed, and SummaryStream then moves the
  // summary to standard error.
  if (o.HasJson && o.HasSvg && o.Json == "-" && o.Svg == "-") {
    error = "--json and --svg cannot both write to standard output";
    return false;
  }
  if (o.Cancel && o.HasDialogScript) {
    error = "--cancel and --dialog-script cannot both be given";
    return false;
  }
  // The message names --interactive when both it and --map are given.
  if ((o.Person.Interactive || !o.Person.Maps.empty()) && (o.Cancel || o.HasDialogScript)) {
    error = std::string(o.Person.Interactive ? "--interactive" : "--map") + " and " +
            (o.Cancel ? "--cancel" : "--dialog-script") + " cannot both be given";
    return false;
  }
  return CheckKicadOptions(o.Kicad, error);
}

namespace {

// The path a name leads to: absolute, links of the part that exists
// followed, lexically normal.
std::filesystem::path PlaceOf(const std::string& name) {
  std::error_code ec;
  // Links in the part that exists are resolved and the rest is kept as written; on an error the
  // fallback is FullPath.
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
  if (ec) p = std::filesystem::path(FullPath(name));
  return p.lexically_normal();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent only succeeds when both files exist, so a new output falls through to comparing
  // places.
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
#ifdef _WIN32
  // Windows names compare without regard to case.
  std::string x = PlaceOf(a).string(), y = PlaceOf(b).string();
  for (std::string* s : {&x, &y})
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return x == y;
#else
  return PlaceOf(a) == PlaceOf(b);
#endif
}

}  // namespace

bool CheckOutputsSpareFiles(const CommandOptions& o, const std::vector<std::string>& inputs,
                            std::string& error) {
  struct Output {
    const char* option;
    const std::string& path;
  };
  std::vector<Output> outputs;
  // "-" outputs are skipped, because standard output cannot overwrite an input.
  if (o.HasJson && o.Json != "-") outputs.push_back({"--json", o.Json});
  if (o.HasSvg && o.Svg != "-") outputs.push_back({"--svg", o.Svg});
  for (size_t i = 0; i < outputs.size(); ++i) {
    const Output& out = outputs[i];
    for (const std::string& input : inputs) {
      if (input.empty()) continue;
      if (SameFile(out.path, input)) {
        error = std::string(out.option) + " " + out.path + " names the file being imported; " +
                "choose another output file";
        return false;
      }
      // The report is checked at the input's absolute path: input "b.pcb" run in /w gives
      // /w/b.rpt.
      const std::string report = ReportPathOf(FullPath(input));
      if (SameFile(out.path, report)) {
        error = std::string(out.option) + " " + out.path + " names the report that the import of " +
                input + " writes; choose another output file";
        return false;
      }
    }
    // Each output is compared only with earlier ones, so each pair is checked once.
    for (size_t j = 0; j < i; ++j)
      if (SameFile(out.path, outputs[j].path)) {
        error = std::string(outputs[j].option) + " and " + out.option + " both name " + out.path +
                "; give each output its own file";
        return false;
      }
  }
  return true;
}

bool SetUpDialogs(const CommandOptions& o, tarvex::ITarvexHost& host, std::string& error) {
  if (o.Cancel) {
    // --cancel is played as the one-action script "cancel", through the same hook as a script
    // file.
    standin::SetDialogScript(std::string("cancel"));
  } else if (o.HasDialogScript) {
    std::error_code ec;
    std::ifstream in(o.DialogScript, std::ios::binary);
    // is_regular_file turns away a directory even when the stream opened.
    if (!std::filesystem::is_regular_file(o.DialogScript, ec) || !in.is_open()) {
      error = "cannot read the dialog script " + o.DialogScript;
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
      error = "cannot read the dialog script " + o.DialogScript;
      return false;
    }
    dialogs::DialogScript script;
    std::string problem;
    // The script is parsed only to check it, so bad lines stop the command before the import; the
    // hook is given the raw text.
    if (!dialogs::ParseDialogScript(text.str(), script, problem)) {
      error = "dialog script " + o.DialogScript + ", " + problem;
      return false;
    }
    standin::SetDialogScript(text.str());
  }
  // Answers are queued in command-line order, whatever the dialog setup.
  for (const std::string& answer : o.CommonDialogAnswers) host.QueueCommonDialogAnswer(answer);
  return true;
}

FILE* SummaryStream(const CommandOptions& o) {
  return (o.HasJson && o.Json == "-") || (o.HasSvg && o.Svg == "-") ? stderr : stdout;
}

int WriteOutputs(const CommandOptions& o, const tarvex::ITarvexHost& host, tarvex::THandle board) {
  if (o.HasJson) {
    if (o.Json == "-") {
      // stdio's buffer is flushed first so that earlier printf output stays ahead of the document.
      std::fflush(stdout);
      WriteDocumentJson(host, board, std::cout, o.Person.Page);
      std::cout.flush();
      if (!std::cout) return Fail("cannot write the document to standard output");
    } else {
      std::ofstream out(o.Json, std::ios::binary | std::ios::trunc);
      // If the file cannot be opened nothing is written, and close() leaves the stream failed, so
      // the error is still reported.
      if (out) WriteDocumentJson(host, board, out, o.Person.Page);
      out.close();
      if (!out) return Fail("cannot write " + o.Json);
    }
  }
  if (o.HasSvg) {
    const SvgOptions picture{o.Person.Page, o.Person.Layers};
    if (o.Svg == "-") {
      std::fflush(stdout);
      WriteDocumentSvg(host, board, std::cout, picture);
      std::cout.flush();
      if (!std::cout) return Fail("cannot write the picture to standard output");
    } else {
      std::ofstream out(o.Svg, std::ios::binary | std::ios::trunc);
      if (out) WriteDocumentSvg(host, board, out, picture);
      out.close();
      if (!out) return Fail("cannot write " + o.Svg);
    }
  }
  if (o.Kicad.Wanted) {
    KicadExportResult result;
    std::string error;
    const bool written = ExportKicad(host, board, o.Kicad, o.Person.Page, result, error);
    // The summary is printed before any export error, even when the export fails.
    std::fputs(KicadSummary(result).c_str(), SummaryStream(o));
    if (!written) return Fail(error);
  }
  return kExitOk;
}

std::string ReportPathOf(const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = file.find_last_of('.');
  // A dot counts only inside the file name: "/a/b.c/file" gives "/a/b.c/file.rpt", and
  // "board.v2.pcb" gives "board.v2.rpt".
  const size_t stem = (dot != std::string::npos && dot >= nameStart) ? dot : file.size();
  return file.substr(0, stem) + ".rpt";
}

void PrintReportEvents(FILE* info, const ImportEvents& events, bool withText) {
  if (!events.ReportProblem.empty()) {
    std::string problem = events.ReportProblem;
    // Line breaks become blanks so the reason stays on one output line.
    for (char& c : problem)
      if (c == '\r' || c == '\n') c = ' ';
    std::fprintf(info, "report: not written (%s)\n", problem.c_str());
  }
  for (const std::string& path : events.OpenedReports) {
    std::fprintf(info, "report opened in the host: %s\n", path.c_str());
    if (!withText) continue;
    // A report that cannot be read prints only its path line.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
      std::fprintf(info, "  | %s\n", line.c_str());
    }
  }
}

void PrintReportCounts(FILE* info, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::string counts;
  // Each counter takes the text after its heading from the first line that starts with it, or "?"
  // when there is none or the file cannot be read.
  for (const std::string heading :
       {"Load Errors : ", "Import Errors : ", "Load Warnings : ", "Import Warnings : "}) {
    std::string value = "?";
    for (const std::string& l : lines)
      if (l.rfind(heading, 0) == 0) {
        value = l.substr(heading.size());
        break;
      }
    // Drops the trailing " : " and lowercases it: "Load Errors : " gives "load errors", as in
    // "load errors 0, import errors ?".
    std::string name = heading.substr(0, heading.size() - 3);
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    counts += (counts.empty() ? "" : ", ") + name + " " + value;
  }
  std::fprintf(info, "report: %s\n", path.c_str());
  std::fprintf(info, "report counts: %s\n", counts.c_str());
}

}  // namespace pcbhost
