// pcbhost run as a person runs it from a shell, for the end-to-end tests:
// each test gets a folder of its own (removed afterwards), the program's
// standard output and error are caught in files there and its standard input
// is empty, so that it never finds a terminal.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pcbhosttest {

namespace fs = std::filesystem;

// The text quoted for the shell.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The whole content of a file (empty when it cannot be read).
inline std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// How pcbhost ended and what it wrote.
struct Result {
  int code = -1;  // the exit status; -1 when it did not exit
  std::string out, err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `pcbhost ARGS` (ARGS as the shell reads them) in `workFolder`, with
// the variables of `environment` set; its output lands in `workFolder`.
inline Result RunPcbhost(const fs::path& workFolder, const std::string& args,
                         const Environment& environment = {}) {
  const fs::path out = workFolder / "stdout.txt", err = workFolder / "stderr.txt";
  std::string command = "cd " + Quote(workFolder.string()) + " && ";
  for (const auto& [name, value] : environment) command += name + "=" + Quote(value) + " ";
  command += Quote(std::string(PCBIMPORT_BIN_DIR) + "/pcbhost") + " " + args + " </dev/null >" +
             Quote(out.string()) + " 2>" + Quote(err.string());
  const int status = std::system(command.c_str());
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// Runs several `pcbhost ARGS` at once in `workFolder`, all started before
// any is waited for, and waits for every one; their results in order.
inline std::vector<Result> RunPcbhostTogether(const fs::path& workFolder, const std::vector<std::string>& calls,
                                              const Environment& environment = {}) {
  std::string script = "cd " + Quote(workFolder.string()) + " || exit 1\n";
  for (const auto& [name, value] : environment) script += "export " + name + "=" + Quote(value) + "\n";
  const std::string program = Quote(std::string(PCBIMPORT_BIN_DIR) + "/pcbhost");
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string n = std::to_string(i);
    script += "( " + program + " " + calls[i] + " </dev/null >together-" + n + ".out 2>together-" + n +
              ".err; echo $? >together-" + n + ".code ) &\n";
  }
  script += "wait\n";
  const fs::path file = workFolder / "together.sh";
  std::ofstream(file, std::ios::binary) << script;
  // Each call's status is in its own file; the script's is of no account.
  if (std::system(("sh " + Quote(file.string())).c_str()) != 0) {
  }
  std::vector<Result> results;
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string n = std::to_string(i);
    Result r;
    const std::string code = Slurp(workFolder / ("together-" + n + ".code"));
    r.code = code.empty() ? -1 : std::atoi(code.c_str());
    r.out = Slurp(workFolder / ("together-" + n + ".out"));
    r.err = Slurp(workFolder / ("together-" + n + ".err"));
    results.push_back(r);
  }
  return results;
}

// A test with a folder of its own, named after `prefix`, the process and the
// test, and pcbhost run in it. The program keeps its settings in the
// folder's "appdata" (PCBIMPORT_APPDATA), never in the user's.
class PcbhostTest : public ::testing::Test {
 protected:
  explicit PcbhostTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    folder = fs::temp_directory_path() /
             (prefix_ + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "appdata");
  }
  void TearDown() override { fs::remove_all(folder); }

  // Writes a file in the test's folder; answers its path.
  std::string Write(const std::string& name, const std::string& content) const {
    const fs::path p = folder / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  // pcbhost ARGS in the test's folder, with `environment` besides the
  // application-data folder (unless `environment` names one of its own).
  Result Run(const std::string& args, Environment environment = {}) const {
    const bool own = std::any_of(environment.begin(), environment.end(),
                                 [](const auto& v) { return v.first == "PCBIMPORT_APPDATA"; });
    if (!own) environment.emplace_back("PCBIMPORT_APPDATA", (folder / "appdata").string());
    return RunPcbhost(folder, args, environment);
  }

  fs::path folder;

 private:
  std::string prefix_;
};

}  // namespace pcbhosttest
