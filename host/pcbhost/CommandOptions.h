// What the commands import and run of pcbhost share: their exit codes and
// messages, the options both take (the plug-in, the outputs, the user's part
// in the dialogs and the options of a person at the terminal), the setting
// up of the dialogs, the writing of the outputs and the report's counters.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/pcbhost/Console.h"
#include "host/pcbhost/KicadExport.h"
#include "host/tarvex/TarvexHost.h"

namespace pcbhost {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // not recognised, no such command, nothing made
inline constexpr int kExitError = 2;    // bad usage, missing file, unusable plug-in or host module,
                                        // a dialog answer (--map, script step) not played
inline constexpr int kExitCancelled = 3;        // the options dialog was cancelled
inline constexpr int kExitAborted = 4;          // the user aborted the load
inline constexpr int kExitReportNotWritten = 5;  // imported, but the report could not be written

// What the user and the plug-in did during one import, read from the host's
// logs afterwards.
struct ImportEvents {
  bool Cancelled = false;     // the options dialog closed with Cancel
  bool Aborted = false;       // an abort question was answered Yes
  std::string ScriptProblem;  // a step of the dialog script that could not be played
  std::string ReportProblem;  // why the report could not be written
  std::vector<std::string> OpenedReports;  // reports the host opened (View Report)
};
ImportEvents ReadImportEvents();

// The outcome of an import whose plug-in answered `imported`: the exit
// status and the words of the summary's first line after "FILE: ". A
// mapping or script step that was asked for and not played comes first,
// then an abort, a cancelled dialog, the plug-in's answer and the report.
struct Outcome {
  int Code = kExitOk;
  std::string Words;
};
Outcome OutcomeOf(const ImportEvents& events, bool imported, bool mapFailed, const std::string& plugin);

// Prints "pcbhost: MESSAGE" on standard error; answers `code`.
int Fail(const std::string& message, int code = kExitError);

// The absolute, lexically normal path of `file` (`file` itself when there
// is none).
std::string FullPath(const std::string& file);

struct CommandOptions {
  std::string Plugin;
  std::string Json;
  bool HasJson = false;
  std::string Svg;
  bool HasSvg = false;
  bool Cancel = false;
  std::string DialogScript;  // path of the script file
  bool HasDialogScript = false;
  std::vector<std::string> CommonDialogAnswers;
  KicadOptions Kicad;    // --kicad, --kicad-layer, --kicad-edge (KicadExport.h)
  PersonOptions Person;  // progress, answers, dialogs by hand, texts (Console.h)
};

// Takes args[i] when it is one of the options above (--plugin, --json,
// --svg, --cancel, --dialog-script, --common-dialog and those of
// TakeKicadOption and TakePersonOption), with its value (i then stands on the value): 1 when
// taken, 0 when not one of them, -1 with the reason for a missing or bad value.
int TakeCommandOption(const std::vector<std::string>& args, size_t& i, CommandOptions& o,
                      std::string& error);

// False, with the reason, for options that cannot go together.
bool CheckCommandOptions(const CommandOptions& o, std::string& error);

// False, with the reason, when an output file (--json, --svg) names one of
// the `inputs` (the files read), the report an import of one of them writes,
// or the other output: each would be overwritten. Two names are one file
// when they lead to the same file (links followed) or, for a file that does
// not exist yet, to the same place.
bool CheckOutputsSpareFiles(const CommandOptions& o, const std::vector<std::string>& inputs,
                            std::string& error);

// The user's part in the dialogs: the script that answers every form, or
// none, and the answers of the host's file dialog. False, with a message,
// for a script file that cannot be read or holds a line that is no action.
bool SetUpDialogs(const CommandOptions& o, tarvex::ITarvexHost& host, std::string& error);

// Where the summary goes: standard error when a document is written to
// standard output, so that the output stays a whole document.
FILE* SummaryStream(const CommandOptions& o);

// Writes the --json, --svg and --kicad outputs of `board` (the KiCad
// export's files and what it could not carry are listed on `info`); the exit code (an error
// with its message printed when one cannot be written).
int WriteOutputs(const CommandOptions& o, const tarvex::ITarvexHost& host, tarvex::THandle board);

// The report an import of `file` writes: the file's path with the extension
// of its name replaced by "rpt" (as the host's ClientAPI_ForceFileNameExtension).
std::string ReportPathOf(const std::string& file);

// Prints what became of the report besides its counters: why it could not
// be written, and each report the host opened (View Report), with its text
// when `withText` (a person at the terminal).
void PrintReportEvents(FILE* info, const ImportEvents& events, bool withText);

// Prints the report's path and its four counters.
void PrintReportCounts(FILE* info, const std::string& path);

}  // namespace pcbhost
