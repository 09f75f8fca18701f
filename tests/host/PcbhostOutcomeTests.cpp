// pcbhost telling the truth: outputs that would overwrite a file are refused
// before anything is imported; help and version; each outcome of an import
// with its own words and exit status; errors that say what to do; the
// importer's defaults file when imports and "Save As Defaults" run at the
// same moment; and the benchmark generators' arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <regex>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/PcbhostRunner.h"

namespace {

namespace fs = std::filesystem;
using pcbhosttest::Contains;
using pcbhosttest::Quote;
using pcbhosttest::Result;
using pcbhosttest::Slurp;

// What the example board brings, as the summary says it.
const char kSmallBoardObjects[] =
    "objects: 1 arc, 3 class, 2 component, 3 net, 5 pad, 7 polygon, 9 rule, 6 text, 5 track, 1 via\n";

class PcbhostOutcome : public pcbhosttest::PcbhostTest {
 protected:
  PcbhostOutcome() : PcbhostTest("pcbhost_outcome_") {}

  // A copy of an example file in the test's folder under `name` (reports go
  // beside it).
  std::string Example(const std::string& relative, const std::string& name = "") const {
    const fs::path from = fs::path(PCBIMPORT_SOURCE_DIR) / "examples" / relative;
    const fs::path to = folder / (name.empty() ? from.filename().string() : name);
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to.string();
  }

  fs::path Defaults(const fs::path& appdata) const { return appdata / "Keldor" / "LoadVexal.ini"; }
};

// ---- Never destroy a file ------------------------------------------------------------------

TEST_F(PcbhostOutcome, OutputsThatWouldOverwriteAFileAreRefusedBeforeTheImport) {
  const std::string board = Example("vexal/small-board.pcb");
  const std::string library = Example("vexal/small-library.lia");
  Write("small-board.rpt", "an older report\r\n");
  fs::create_directories(folder / "sub");
  fs::create_symlink(board, folder / "link.pcb");
  const struct {
    std::string Args;
    const char* Says;
  } cases[] = {
      {"import small-board.pcb --json small-board.pcb", "--json small-board.pcb names the file being imported"},
      {"import small-board.pcb --svg ./sub/../small-board.pcb", "names the file being imported"},
      {"import small-board.pcb --svg link.pcb", "--svg link.pcb names the file being imported"},
      {"import link.pcb --json small-board.pcb", "names the file being imported"},
      {"import small-board.pcb --svg small-board.rpt", "names the report that the import of small-board.pcb writes"},
      {"import small-board.pcb --json out.x --svg ./out.x", "--json and --svg both name ./out.x"},
      {"run LoadKIVOPCB LoadKIVOPCBLibrary FileName=small-library.lia --svg small-library.lia",
       "names the file being imported"},
      {"run LoadKIVOPCB LoadKIVOPCBLibrary --common-dialog 'Result=True|Path=small-library.lia' --json small-library.rpt",
       "names the report"},
  };
  const std::string boardBefore = Slurp(board), libraryBefore = Slurp(library);
  for (const auto& c : cases) {
    const Result r = Run(c.Args);
    EXPECT_EQ(r.code, 2) << c.Args;
    EXPECT_TRUE(Contains(r.err, c.Says)) << c.Args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.Args << ": nothing is imported\n" << r.out;
  }
  EXPECT_EQ(Slurp(board), boardBefore);
  EXPECT_EQ(Slurp(library), libraryBefore);
  EXPECT_EQ(Slurp(folder / "small-board.rpt"), "an older report\r\n");
  EXPECT_FALSE(fs::exists(folder / "small-library.rpt"));
  EXPECT_FALSE(fs::exists(folder / "out.x"));

  // Outputs of their own still work, standard output included.
  const Result ok = Run("import small-board.pcb --json - --svg board.svg");
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(ok.out.substr(0, 1), "{");
}

// ---- Help and version ------------------------------------------------------------------------

TEST_F(PcbhostOutcome, HelpForTheProgramAndEachCommand) {
  for (const char* args : {"--help", "-h", "help"}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 0) << args;
    EXPECT_TRUE(Contains(r.out, "usage: pcbhost COMMAND")) << args << ": " << r.out;
    for (const char* command : {"describe PLUGIN", "recognise FILE", "import FILE", "run SERVER COMMAND", "--version"})
      EXPECT_TRUE(Contains(r.out, command)) << args << ": " << command;
    EXPECT_TRUE(Contains(r.out, "3 cancelled")) << "the exit statuses are listed";
  }
  const char* importOptions[] = {"--plugin", "--json",          "--svg",         "--layers", "--codepage", "--cancel",
                                 "--dialog-script", "--interactive", "--map", "--common-dialog", "--answer", "--quiet"};
  for (const char* args : {"import --help", "import x.pcb -h", "help import", "run --help", "help run"}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 0) << args;
    for (const char* option : importOptions) EXPECT_TRUE(Contains(r.out, "  " + std::string(option) + " ")) << args << ": " << option;
  }
  for (const char* args : {"recognise --help", "describe -h"}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 0) << args;
    EXPECT_TRUE(Contains(r.out, "usage: pcbhost " + std::string(args).substr(0, std::string(args).find(' '))))
        << r.out;
  }
  Result r = Run("--version");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("pcbhost ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;

  for (const char* args : {"frobnicate", "help frobnicate"}) {
    r = Run(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_TRUE(Contains(r.err, "pcbhost --help lists the commands")) << r.err;
  }
  r = Run("");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Contains(r.err, "pcbhost --help")) << r.err;
}

// ---- Outcomes --------------------------------------------------------------------------------

TEST_F(PcbhostOutcome, AnImporterThatAnswersFalseIsSaidSo) {
  // A record the Sarnovik reader cannot read.
  Write("bad.pcb", "PCB FILE 4\r\nFT\r\n1 2 3\r\n");
  const Result r = Run("import bad.pcb");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_TRUE(Contains(r.out, "bad.pcb: not imported: LoadSarnovik answered false\n")) << r.out;
}

TEST_F(PcbhostOutcome, AReportThatCannotBeWrittenIsSaidWithTheReason) {
  const std::string board = Example("vexal/small-board.pcb");
  fs::create_directories(folder / "small-board.rpt");  // a folder where the report goes
  const Result r = Run("import " + Quote(board));
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_TRUE(Contains(r.out, "small-board.pcb: imported by LoadVexal, but its report could not be written\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "report: not written (The translation report could not be written to " +
                                  (folder / "small-board.rpt").string()))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "Is a directory")) << r.out;
  EXPECT_TRUE(Contains(r.out, kSmallBoardObjects)) << "the board is whole\n" << r.out;
}

// The report's date and time are in the user's formats, taken from the
// environment: two locales, two formats.
TEST_F(PcbhostOutcome, TheReportsDateAndTimeFollowTheUsersLocale) {
  ASSERT_NE(std::setlocale(LC_TIME, "de_DE.UTF-8"), nullptr) << "scripts/setup installs this locale";
  std::setlocale(LC_TIME, "C");
  const std::string board = Example("vexal/small-board.pcb");
  const auto dateAndTime = [&](const char* lcTime) {
    const Result r = Run("import small-board.pcb --quiet", {{"LC_ALL", ""}, {"LANG", "C"}, {"LC_TIME", lcTime}});
    EXPECT_EQ(r.code, 0) << r.err;
    std::string report = Slurp(folder / "small-board.rpt");
    const size_t date = report.find("Date     : "), time = report.find("Time     : ");
    if (date == std::string::npos || time == std::string::npos) return std::string("(none)");
    return report.substr(date + 11, report.find('\r', date) - date - 11) + " " +
           report.substr(time + 11, report.find('\r', time) - time - 11);
  };
  const std::string c = dateAndTime("C"), german = dateAndTime("de_DE.UTF-8");
  // "12/31/26 23:59:58" and "31.12.2026 23:59:58".
  EXPECT_TRUE(std::regex_match(c, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << c;
  EXPECT_TRUE(std::regex_match(german, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)"))) << german;
}

// ---- Errors that say what to do -------------------------------------------------------------

TEST_F(PcbhostOutcome, FilesThatCannotBeImportedSayWhy) {
  const std::string board = Example("vexal/small-board.pcb");
  fs::create_directories(folder / "boards.pcb");
  // A path of 256 bytes: cut to the plug-ins' 255 it would name another file.
  std::string deep = folder.string();
  while (deep.size() + 1 + 60 < 256 - 10) deep += "/" + std::string(60, 'd');
  fs::create_directories(deep);
  const std::string longPath = deep + "/" + std::string(256 - deep.size() - 1 - 4, 'b') + ".pcb";
  ASSERT_EQ(longPath.size(), 256u);
  fs::copy_file(board, longPath);
  const std::string library = Example("vexal/small-library.lia");
  const struct {
    std::string Args;
    int Code;
    const char* Says;
  } cases[] = {
      {"import boards.pcb", 2, "boards.pcb is a folder, not a file"},
      {"recognise boards.pcb", 2, "boards.pcb is a folder, not a file"},
      {"import missing.pcb", 2, "no such file: missing.pcb"},
      {"import " + Quote(longPath), 2, "is 256 bytes long, the plug-ins take at most 255: move the file"},
      {"import small-library.lia", 2,
       "small-library.lia is a library: load it with pcbhost run LoadKIVOPCB LoadKIVOPCBLibrary "
       "FileName=small-library.lia"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.Args);
    EXPECT_EQ(r.code, c.Code) << c.Args;
    EXPECT_TRUE(Contains(r.err, c.Says)) << c.Args << ": " << r.err;
  }
  // A path of exactly 255 bytes is taken.
  const std::string fits = longPath.substr(0, longPath.size() - 5) + ".pcb";
  fs::copy_file(board, fits);
  const Result r = Run("import " + Quote(fits) + " --quiet");
  EXPECT_EQ(r.code, 0) << r.err;

  // An unreadable file is "cannot read", not "not recognised". The
  // administrator reads every file: a test run as root runs pcbhost as the
  // user "nobody".
  ::chmod(board.c_str(), 0);
  const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const int status = std::system(("cd " + Quote(folder.string()) + " && PCBIMPORT_APPDATA=" +
                                  Quote((folder / "appdata").string()) + " " + asUser +
                                  Quote(std::string(PCBIMPORT_BIN_DIR) + "/pcbhost") +
                                  " import small-board.pcb </dev/null >/dev/null 2>denied.txt")
                                     .c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ(Slurp(folder / "denied.txt"), "pcbhost: cannot read small-board.pcb: Permission denied\n");
}

TEST_F(PcbhostOutcome, PluginListsThatGiveNothingSayWhichFailedAndWhy) {
  const std::string board = Example("vexal/small-board.pcb");
  Result r = Run("import small-board.pcb", {{"PCBHOST_PLUGINS", ""}});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Contains(r.err, "PCBHOST_PLUGINS names no plug-in")) << r.err;

  r = Run("import small-board.pcb", {{"PCBHOST_PLUGINS", "NoSuchPlugin:HostNoExports"}});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Contains(r.err, "cannot load plug-in")) << r.err;
  EXPECT_TRUE(Contains(r.err, "libNoSuchPlugin.so")) << r.err;
  EXPECT_TRUE(Contains(r.err, "libHostNoExports.so does not export")) << r.err;
  EXPECT_TRUE(Contains(r.err, "none of the plug-ins could be used (PCBHOST_PLUGINS)")) << r.err;

  // One that loads and does not recognise the file: not recognised, with
  // the one that failed named.
  r = Run("import small-board.pcb", {{"PCBHOST_PLUGINS", "NoSuchPlugin:HostTestPlugin"}});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Contains(r.err, "libNoSuchPlugin.so")) << r.err;
  EXPECT_TRUE(Contains(r.err, "no plug-in recognises")) << r.err;
}

TEST_F(PcbhostOutcome, AMapThatCannotBeDoneListsTheValidRowsOrLayers) {
  const std::string board = Example("vexal/small-board.pcb");
  Result r = Run("import small-board.pcb --map 'Nowhere=Top Layer'");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Contains(r.err, "the options dialog has no layer row Nowhere; its rows are: Top, Bottom,")) << r.err;
  r = Run("import small-board.pcb --map 'Top=Layer 99'");
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(Contains(r.err, "the layer drop-down has no layer \"Layer 99\"; its layers are: Not Imported, Top Layer, "
                              "Mid Layer 1,"))
      << r.err;
}

// ---- The defaults file never loses a layer ---------------------------------------------------

// Imports started together on an empty application-data folder each write
// the built-in table while the others read it: every one must read a whole
// table and get every layer object.
TEST_F(PcbhostOutcome, ImportsStartedTogetherOnAnEmptyFolderEachGetEveryLayer) {
  const int kRounds = 5, kImports = 8;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path appdata = folder / ("round" + std::to_string(round)) / "appdata";
    std::vector<std::string> calls;
    for (int i = 0; i < kImports; ++i)
      calls.push_back("import " + Quote(Example("vexal/small-board.pcb", "r" + std::to_string(round) + "/b" +
                                                                           std::to_string(i) + ".pcb")) +
                      " --quiet");
    const std::vector<Result> results =
        pcbhosttest::RunPcbhostTogether(folder, calls, {{"PCBIMPORT_APPDATA", appdata.string()}});
    for (const Result& r : results) {
      EXPECT_EQ(r.code, 0) << "round " << round << ": " << r.err;
      EXPECT_TRUE(Contains(r.out, kSmallBoardObjects)) << "round " << round << "\n" << r.out;
    }
    const std::string defaults = Slurp(Defaults(appdata));
    EXPECT_EQ(std::count(defaults.begin(), defaults.end(), '\n'), 61) << "the header and 60 keys";
  }
}

// "Save As Defaults" clicked again and again in one process while others
// import: no import reads a file that is being written.
TEST_F(PcbhostOutcome, SaveAsDefaultsWhileOthersImportLosesNoLayer) {
  const fs::path appdata = folder / "appdata";
  Example("vexal/small-board.pcb", "saver/board.pcb");
  std::string saves = "form TranslateDialog\n";
  for (int i = 0; i < 300; ++i) saves += "click ButtonSaveDefaults\n";
  saves += "cancel\n";
  const std::string script = Write("saves.txt", saves);
  ASSERT_EQ(Run("import saver/board.pcb --quiet").code, 0);  // the defaults file is there

  std::vector<std::string> calls = {"import saver/board.pcb --quiet --dialog-script " + Quote(script)};
  const int kImports = 12;
  for (int i = 0; i < kImports; ++i)
    calls.push_back("import " + Quote(Example("vexal/small-board.pcb", "i" + std::to_string(i) + "/board.pcb")) +
                    " --quiet");
  const std::vector<Result> results =
      pcbhosttest::RunPcbhostTogether(folder, calls, {{"PCBIMPORT_APPDATA", appdata.string()}});
  EXPECT_EQ(results[0].code, 3) << results[0].err;  // the saver cancels at the end
  for (size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(results[i].code, 0) << results[i].err;
    EXPECT_TRUE(Contains(results[i].out, kSmallBoardObjects)) << "import " << i << "\n" << results[i].out;
  }
  // Nothing of the writes is left beside the file.
  for (const auto& entry : fs::directory_iterator(appdata / "Keldor"))
    EXPECT_EQ(entry.path().filename(), "LoadVexal.ini") << entry.path();
}

TEST_F(PcbhostOutcome, TheApplicationDataFolderIsMadeAndAFailedWriteIsShown) {
  const std::string board = Example("vexal/small-board.pcb");
  // A folder that does not exist yet, two levels deep: made, private to
  // the user.
  const fs::path appdata = folder / "new" / "deeper";
  Result r = Run("import small-board.pcb --quiet", {{"PCBIMPORT_APPDATA", appdata.string()}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(Defaults(appdata)));
  for (const fs::path& made : {folder / "new", appdata, appdata / "Keldor"}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }

  // A folder that cannot be made (a file stands in its way): the import
  // goes on with the built-in table, and the user is told. The same for
  // "Save As Defaults".
  Write("blocker", "a file\n");
  const fs::path blocked = folder / "blocker" / "appdata";
  r = Run("import small-board.pcb --quiet", {{"PCBIMPORT_APPDATA", blocked.string()}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, kSmallBoardObjects)) << r.out;
  EXPECT_TRUE(Contains(r.err, "The default layer mapping could not be saved.")) << r.err;
  EXPECT_TRUE(Contains(r.err, "cannot make folder " + (folder / "blocker").string() + ": Not a directory")) << r.err;

  const std::string script = Write("save.txt", "form TranslateDialog\nclick ButtonSaveDefaults\nclick ButtonOK\n");
  r = Run("import small-board.pcb --quiet --dialog-script " + Quote(script),
          {{"PCBIMPORT_APPDATA", blocked.string()}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "The layer mapping defaults could not be saved.")) << r.err;
}

// ---- The benchmark generators ----------------------------------------------------------------

TEST_F(PcbhostOutcome, TheGeneratorsRefuseArgumentsTheyDoNotUnderstand) {
  const std::string vexal = Quote(std::string(PCBIMPORT_BIN_DIR) + "/vexal_generate_board");
  const std::string sarnovik = Quote(std::string(PCBIMPORT_BIN_DIR) + "/sarnovik_generate");
  const std::string calls[] = {
      vexal + " --components 50000",  // the output left out: "50000" must not become a file
      vexal + " --components many out.pcb",
      vexal + " --components 5 --out",
      vexal + " --frobnicate out.pcb",
      vexal + " out.pcb lots",
      vexal + " out.pcb 1 seed",
      vexal + " out.pcb 1 1 extra",
      vexal,
      sarnovik + " 10",
      sarnovik + " ten out.pcb",
      sarnovik + " 10 --out",
      sarnovik + " 0 out.pcb",
      sarnovik + " 10 out.pcb --frobnicate",
  };
  for (const std::string& call : calls) {
    const int status = std::system(("cd " + Quote(folder.string()) + " && " + call + " >/dev/null 2>err.txt").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << call;
    EXPECT_TRUE(Contains(Slurp(folder / "err.txt"), "usage:")) << call;
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_TRUE(entry.path().filename() == "err.txt" || entry.path().filename() == "appdata")
          << call << " wrote " << entry.path();
  }
  // Understood, they write the file.
  const int status =
      std::system(("cd " + Quote(folder.string()) + " && " + sarnovik + " 3 small.pcb >/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(folder / "small.pcb").rfind("PCB FILE", 0), 0u);
}

}  // namespace
