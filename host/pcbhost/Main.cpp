// pcbhost: the stand-in host program. It loads the host PCB module
// (libTarvex.so, from its own folder) first and then a plug-in by file
// name, as the editor does, looks the plug-in's exports up by name and calls
// them through pointers.
//
//   pcbhost --help | -h | help [COMMAND]    (pcbhost COMMAND --help: its options)
//   pcbhost --version
//   pcbhost describe PLUGIN
//   pcbhost recognise FILE [--plugin PLUGIN]
//   pcbhost run SERVER COMMAND [NAME=VALUE]... (host/pcbhost/RunCommand.h)
//   pcbhost import FILE [--plugin PLUGIN] [--json OUT] [--svg OUT] [--layers NAMES]
//                       [--kicad OUT [--kicad-layer "HOST=KICAD"]... [--kicad-edge LAYER]]
//                       [--cancel | --dialog-script SCRIPT | --interactive]
//                       [--map "NAME=Host Layer"]... [--common-dialog ANSWER]...
//                       [--answer yes|no] [--codepage 1252|1251|1250] [--quiet]
//
// PLUGIN is a path (it holds a '/') or a name: LoadSarnovik stands for
// libLoadSarnovik.so beside pcbhost. Without --plugin the plug-ins the host
// knows (LoadVexal and LoadSarnovik, or the list in the environment
// variable PCBHOST_PLUGINS, separated by ':', on Windows by ';') are asked
// in turn (Plugins.h).
//
// The user's part in the plug-in's dialogs: without an option every dialog
// closes through its default button (OK, Close); --cancel cancels them;
// --dialog-script plays the actions of a script file (docs/dialog-scripts.md).
// Each --common-dialog gives the answer of one showing of the host's common
// file dialog, in order ("Result=True|Path=/tmp/a.cfg"); once they are used
// up the dialog answers "Result=False", as a user who dismisses it. With a
// person at a terminal (Console.h) the progress bar is drawn, Escape reaches
// the plug-in, message boxes are asked, and --interactive lets the person
// work the dialogs; --map maps rows of the options dialog; --answer answers
// message boxes. Outputs that would overwrite the file, its report or each
// other are refused before anything is loaded. After the import a summary
// is printed: the outcome (CommandOptions.h, with its exit status), the
// progress runs, the objects per kind and per layer, what else was made, the
// report's path and counters when the import wrote one, and the time taken.
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/client/StandInClient.h"
#include "host/pcbhost/CommandOptions.h"
#include "host/pcbhost/Console.h"
#include "host/pcbhost/Plugins.h"
#include "host/pcbhost/RunCommand.h"
#include "host/pcbhost/Summary.h"
#include "host/tarvex/TarvexHost.h"

namespace {

using namespace pcbhost;

// A length-prefixed string, cut to 255 characters.
std::array<uint8_t, 256> ShortString(const std::string& text) {
  std::array<uint8_t, 256> s{};
  const size_t n = std::min<size_t>(text.size(), 255);
  s[0] = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) s[i + 1] = static_cast<uint8_t>(text[i]);
  return s;
}

bool IsImporter(const Plugin& p) { return p.Recognise && p.Import; }

bool Recognises(const Plugin& p, const std::string& file) {
  const auto name = ShortString(file);
  return p.Recognise(name.data()) != 0;
}

// The plug-in of --plugin, or the first known plug-in that recognises the
// file. On failure `code` holds the exit code and the message is printed.
bool ChoosePlugin(const std::string& chosen, const std::string& file, Plugin& plugin, int& code) {
  std::string error;
  if (!chosen.empty()) {
    if (!LoadPlugin(chosen, plugin, error)) {
      code = Fail(error);
      return false;
    }
    if (!IsImporter(plugin)) {
      code = Fail("plug-in " + plugin.Path + " does not export RecognisedPCBFile and ImportFileIntoPcb");
      return false;
    }
    if (!Recognises(plugin, file)) {
      code = Fail("plug-in " + chosen + " does not recognise " + file, kExitRefused);
      return false;
    }
    return true;
  }
  const std::vector<std::string> known = KnownPlugins();
  if (known.empty()) {
    code = Fail("PCBHOST_PLUGINS names no plug-in; give names or paths separated by '" +
                std::string(1, kPluginListSeparator) + "', or unset it to ask LoadVexal and LoadSarnovik");
    return false;
  }
  std::vector<std::string> unusable;
  for (const std::string& name : known) {
    Plugin candidate;
    if (!LoadPlugin(name, candidate, error)) {
      unusable.push_back(error);
      continue;
    }
    if (!IsImporter(candidate)) {
      unusable.push_back("plug-in " + candidate.Path + " does not export RecognisedPCBFile and ImportFileIntoPcb");
      continue;
    }
    if (Recognises(candidate, file)) {
      plugin = candidate;
      return true;
    }
  }
  for (const std::string& why : unusable) std::fprintf(stderr, "pcbhost: %s\n", why.c_str());
  if (unusable.size() == known.size()) {
    code = Fail("none of the plug-ins could be used (" + std::string(std::getenv("PCBHOST_PLUGINS") ? "PCBHOST_PLUGINS" : "the known plug-ins") + ")");
    return false;
  }
  code = Fail("no plug-in recognises " + file, kExitRefused);
  return false;
}

int Describe(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail("usage: pcbhost describe PLUGIN");
  std::string error;
  if (!LoadHostModule(error)) return Fail(error);
  Plugin p;
  if (!LoadPlugin(args[0], p, error)) return Fail(error);
  if (!p.Describe && !p.Recognise && !p.Import && !p.Factory)
    return Fail("plug-in " + p.Path + " exports none of the plug-in functions");
  std::printf("plug-in: %s\n", p.Path.c_str());
  std::printf("GetPcbImporterDescription: %s\n", p.Describe ? "exported" : "missing");
  std::printf("RecognisedPCBFile: %s\n", p.Recognise ? "exported" : "missing");
  std::printf("ImportFileIntoPcb: %s\n", p.Import ? "exported" : "missing");
  std::printf("ServerFactory: %s\n", p.Factory ? "exported" : "missing");
  if (p.Describe) {
    const char* text = p.Describe();
    std::printf("description: %s\n", text ? text : "");
  }
  return kExitOk;
}

struct Options : CommandOptions {
  std::string File;
};

// `importing` allows the options of an import (outputs and dialog answers);
// recognising takes --plugin only.
bool ParseOptions(const std::vector<std::string>& args, bool importing, Options& o,
                  std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (importing || a == "--plugin") {
      const int taken = TakeCommandOption(args, i, o, error);
      if (taken < 0) return false;
      if (taken > 0) continue;
    }
    if (!a.empty() && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return false;
    } else if (o.File.empty()) {
      o.File = a;
    } else {
      error = "more than one file given";
      return false;
    }
  }
  if (o.File.empty()) {
    error = "no file given";
    return false;
  }
  return CheckCommandOptions(o, error);
}

// What stood at the report's path before the import.
struct FileStamp {
  bool Exists = false;
  std::filesystem::file_time_type Time{};
  std::uintmax_t Size = 0;
};

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return stamp;
  stamp.Time = std::filesystem::last_write_time(path, ec);
  if (ec) return stamp;
  stamp.Size = std::filesystem::file_size(path, ec);
  stamp.Exists = !ec;
  return stamp;
}

// Whether the import wrote the report: it stands there now, and not as it stood before.
bool ReportWritten(const std::string& path, const FileStamp& before) {
  const FileStamp after = StampOf(path);
  if (!after.Exists) return false;
  return !(before.Exists && before.Time == after.Time && before.Size == after.Size);
}

// The longest path the plug-ins take: a short string's 255 bytes.
constexpr size_t kLongestPath = 255;

// Why the file to import cannot be handed to a plug-in ("" when it can): it
// must be a file that can be read, and its whole path must fit the
// plug-ins' short string (cut, it would name another file).
std::string InputProblem(const std::string& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return "no such file: " + file;
  if (std::filesystem::is_directory(status)) return file + " is a folder, not a file";
  if (!std::filesystem::is_regular_file(status)) return file + " is not a regular file";
  errno = 0;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return "cannot read " + file + ": " + std::strerror(errno);
  std::fclose(f);
  const std::string full = FullPath(file);
  if (full.size() > kLongestPath)
    return "the path " + full + " is " + std::to_string(full.size()) + " bytes long, the plug-ins take at most " +
           std::to_string(kLongestPath) + ": move the file to a shorter path";
  return {};
}

// A library file of the Vexal format: the extension ".lia" (any case).
bool IsLibraryFile(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".lia";
}

int Recognise(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  if (!ParseOptions(args, false, o, error))
    return Fail(error + "; usage: pcbhost recognise FILE [--plugin PLUGIN]");
  if (const std::string problem = InputProblem(o.File); !problem.empty()) return Fail(problem);
  if (!LoadHostModule(error)) return Fail(error);
  const std::string file = FullPath(o.File);
  Plugin p;
  int code = kExitOk;
  if (!ChoosePlugin(o.Plugin, file, p, code)) return code;
  std::printf("%s: recognised by %s\n", file.c_str(), p.Name.c_str());
  return kExitOk;
}

constexpr char kImportUsage[] =
    "pcbhost import FILE [--plugin PLUGIN] [--json OUT] [--svg OUT] [--layers NAMES] "
    "[--kicad OUT [--kicad-layer \"HOST=KICAD\"]... [--kicad-edge LAYER]] "
    "[--cancel | --dialog-script SCRIPT | --interactive] [--map \"NAME=Host Layer\"]... "
    "[--common-dialog ANSWER]... [--answer yes|no] [--codepage 1252|1251|1250] [--quiet]";

int Import(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  if (!ParseOptions(args, true, o, error))
    return Fail(error + "; usage: " + kImportUsage);
  if (const std::string problem = InputProblem(o.File); !problem.empty()) return Fail(problem);
  if (!CheckOutputsSpareFiles(o, {o.File}, error)) return Fail(error);
  tarvex::ITarvexHost* host = LoadHostModule(error);
  if (!host) return Fail(error);
  if (!SetUpDialogs(o, *host, error)) return Fail(error);
  const std::string file = FullPath(o.File);
  Plugin p;
  int code = kExitOk;
  if (!ChoosePlugin(o.Plugin, file, p, code)) return code;
  // A library is loaded into a library document by the importer's server
  // command; imported into a board it would bring nothing.
  if (IsLibraryFile(file) && p.Factory)
    return Fail(o.File + " is a library: load it with pcbhost run LoadKIVOPCB LoadKIVOPCBLibrary FileName=" + o.File);

  // The editor's way: a new board document for the file, made current.
  const tarvex::THandle board = host->NewDocument("PCB", file);
  host->MakeCurrent(board);
  void* serverModule = nullptr;
  if (p.Factory) p.Factory(&serverModule, standin::HostClient());

  const std::string reportPath = ReportPathOf(file);
  const FileStamp reportBefore = StampOf(reportPath);
  const auto name = ShortString(file);
  const auto none = ShortString("");
  Console console;
  if (!console.Start(o.Person, *host, error)) return Fail(error);
  const auto started = std::chrono::steady_clock::now();
  const bool imported = p.Import(name.data(), none.data()) != 0;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  console.Stop();
  for (const std::string& problem : console.MapProblems())
    std::fprintf(stderr, "pcbhost: %s\n", problem.c_str());

  const ImportEvents events = ReadImportEvents();
  const Outcome outcome = OutcomeOf(events, imported, !console.MapProblems().empty(), p.Name);
  FILE* info = SummaryStream(o);
  std::fprintf(info, "%s: %s\n", file.c_str(), outcome.Words.c_str());
  for (const tarvex::ProgressRun& run : host->Progress())
    std::fprintf(info, "progress: %s (total %d, %lld steps%s)\n", run.Title.c_str(), run.Total,
                 static_cast<long long>(run.Updates), run.Finished ? ", finished" : "");
  std::fputs(ObjectsLine(*host, board).c_str(), info);
  std::fputs(SummaryTable(*host, board).c_str(), info);
  if (ReportWritten(reportPath, reportBefore)) PrintReportCounts(info, reportPath);
  PrintReportEvents(info, events, o.Person.Interactive);
  std::fprintf(info, "%s\n", TimeLine(took.count()).c_str());

  const int written = WriteOutputs(o, *host, board);
  if (serverModule) static_cast<clientabi::IRefCounted*>(serverModule)->Release();
  if (written != kExitOk) return written;
  return outcome.Code;
}


// ---- Help ------------------------------------------------------------------------------

constexpr char kProgramHelp[] =
    "pcbhost: the stand-in editor. It loads the host module and a plug-in, as the editor does,\n"
    "imports a file into a new board and shows what arrived.\n"
    "\n"
    "usage: pcbhost COMMAND [ARGUMENTS]\n"
    "\n"
    "commands:\n"
    "  describe PLUGIN         what a plug-in exports and its file description\n"
    "  recognise FILE          which plug-in takes a file\n"
    "  import FILE             imports a file into a new board and prints what arrived\n"
    "  run SERVER COMMAND      launches a command of a plug-in's server (e.g. a library load)\n"
    "  help [COMMAND]          this text, or the options of one command\n"
    "\n"
    "  --help, -h              this text; pcbhost COMMAND --help: the options of a command\n"
    "  --version               the version of pcbhost\n"
    "\n"
    "exit status: 0 imported; 1 not recognised, or the importer answered false; 2 bad usage, a\n"
    "file or module that cannot be had, or a dialog answer that could not be played; 3 cancelled\n"
    "in the options dialog; 4 aborted by the user (the board holds what was read before); 5\n"
    "imported, but the report could not be written.\n"
    "\n"
    "environment: PCBHOST_PLUGINS (the plug-ins asked in turn), PCBIMPORT_APPDATA (the folder of\n"
    "the importer's defaults), LC_TIME / LANG (the report's date and time).\n";

constexpr char kPluginHelp[] =
    "  --plugin PLUGIN         the plug-in to use, a name (LoadVexal) or a path; else each known one\n";

constexpr char kImportOptionsHelp[] =
    "  --json OUT              writes everything the document holds as JSON (- for standard output)\n"
    "  --svg OUT               draws the document as an SVG picture (- for standard output)\n"
    "  --layers NAMES          draws only these layers (\"Top Layer,Multi Layer\")\n"
    "  --codepage N            the code page of the file's texts: 1252 (default), 1251 or 1250\n"
    "  --cancel                cancels the options dialog (nothing reaches the board)\n"
    "  --dialog-script FILE    plays a script of user actions on the dialogs\n"
    "  --interactive           works the dialogs by hand on the terminal\n"
    "  --map \"NAME=LAYER\"      maps a layer row of the options dialog (repeatable)\n"
    "  --common-dialog ANSWER  answers the host's file dialog once (\"Result=True|Path=FILE\"), repeatable\n"
    "  --answer yes|no         answers every message box\n"
    "  --quiet                 leaves the progress bar out\n"
    "  --help, -h              this text\n";

int Help(const std::string& command) {
  if (command.empty()) {
    std::fputs(kProgramHelp, stdout);
  } else if (command == "describe") {
    std::fputs("usage: pcbhost describe PLUGIN\n"
               "Prints which plug-in functions PLUGIN (a name such as LoadVexal, or a path) exports\n"
               "and its description of the files it imports.\n", stdout);
  } else if (command == "recognise") {
    std::printf("usage: pcbhost recognise FILE [--plugin PLUGIN]\n"
                "Prints which plug-in recognises FILE; exit status 1 when none does.\n\n%s",
                kPluginHelp);
  } else if (command == "import") {
    std::printf("usage: pcbhost import FILE [OPTIONS]\n"
                "Imports FILE into a new board through the plug-in that recognises it and prints\n"
                "what arrived. Outputs must not name FILE, its report (FILE with the extension\n"
                "\".rpt\") or each other.\n\n%s%s", kPluginHelp, kImportOptionsHelp);
  } else if (command == "run") {
    std::printf("usage: pcbhost run SERVER COMMAND [NAME=VALUE]... [OPTIONS]\n"
                "Launches COMMAND of the plug-in's server SERVER with the parameters given, e.g.\n"
                "  pcbhost run LoadKIVOPCB LoadKIVOPCBLibrary FileName=lib.lia\n"
                "  pcbhost run LoadKIVOPCB LoadKIVOPCBFile FileName=board.pcb\n"
                "Without FileName the command asks for the file in the host's file dialog.\n\n%s%s",
                kPluginHelp, kImportOptionsHelp);
  } else {
    return Fail("unknown command " + command + "; pcbhost --help lists the commands");
  }
  return kExitOk;
}

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The report's date and time follow the user's locale; numbers and
    // everything else stay in the "C" locale.
    std::setlocale(LC_TIME, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
      return Fail("no command given; usage: pcbhost describe | recognise | import | run | help "
                  "(pcbhost --help says more)");
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h") return Help("");
    if (command == "help") return Help(args.empty() ? "" : args[0]);
    if (command == "--version") {
      std::printf("pcbhost %s\n", PCBHOST_VERSION);
      return kExitOk;
    }
    const bool known = command == "describe" || command == "recognise" || command == "import" || command == "run";
    if (known && AsksForHelp(args)) return Help(command);
    if (command == "describe") return Describe(args);
    if (command == "recognise") return Recognise(args);
    if (command == "import") return Import(args);
    if (command == "run") return pcbhost::RunServerCommand(args);
    return Fail("unknown command " + command + "; pcbhost --help lists the commands");
  } catch (const std::exception& e) {
    return Fail(std::string("failed: ") + e.what());
  }
}
