/*
 * Exercises the platform layer's INI functions and folder creation against real files in the test
 * temp folder. Reads are checked for lookups that ignore case, trimming, quote stripping and
 * defaults. Writes are checked for changing or adding keys while keeping comments, line endings,
 * key spelling and order, and for batching several keys into one replacement of the file. A
 * threaded test checks that ReplaceFileContent and ReadWholeFile never show a half-written file,
 * and MakeFolders is checked for creating parents with owner-only permissions and for naming the
 * part that blocks it. Each test uses its own file name, so no test depends on another's
 * leftovers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Platform.h"

namespace {

// Plain concatenation works because ::testing::TempDir() returns a path that ends with a
// separator.
std::string TempFile(const char* name) {
  return std::string(::testing::TempDir()) + name;
}

// Binary mode writes "\r\n" byte for byte; the temporary stream is flushed and closed at the end
// of the statement.
void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Binary mode returns the bytes unchanged, so the tests can compare line endings exactly.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Section and key lookups ignore case ("layers"/"TOP" find "[Layers]"/"Top"), spaces around key
// and value are trimmed, and comment and non-key lines are skipped. A missing key, section or file
// gives the default.
TEST(Ini, ReadsSectionsKeysInFileOrderAndDefaults) {
  const std::string f = TempFile("read.ini");
  Write(f, "; comment\r\n[Layers]\r\nTop=Top Layer\r\n  Bottom = Bottom Layer \r\n\r\n"
           "[Other]\r\nTop=elsewhere\r\nnot a key line\r\n");
  EXPECT_EQ(platform::IniReadString(f, "layers", "TOP", "x"), "Top Layer");
  EXPECT_EQ(platform::IniReadString(f, "Layers", "Bottom", "x"), "Bottom Layer");
  EXPECT_EQ(platform::IniReadString(f, "Other", "Top", "x"), "elsewhere");
  EXPECT_EQ(platform::IniReadString(f, "Layers", "Missing", "dflt"), "dflt");
  EXPECT_EQ(platform::IniReadString(f, "NoSection", "Top", "dflt"), "dflt");
  EXPECT_EQ(platform::IniReadString(TempFile("absent.ini"), "A", "B", "dflt"), "dflt");
  // Keys and sections come back in file order with the file's spelling, not the caller's.
  EXPECT_EQ(platform::IniReadKeys(f, "Layers"), (std::vector<std::string>{"Top", "Bottom"}));
  EXPECT_EQ(platform::IniReadSections(f), (std::vector<std::string>{"Layers", "Other"}));
}

TEST(Ini, WriteChangesOneKeyAndKeepsEverythingElse) {
  const std::string f = TempFile("write.ini");
  const std::string before = "; keep me\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nx=3\r\n";
  Write(f, before);

  // The key keeps its spelling in the file.
  ASSERT_TRUE(platform::IniWriteString(f, "a", "Y", "20"));
  // Only y's value changes; the comment, the blank line and the CRLF endings are kept.
  EXPECT_EQ(Read(f), "; keep me\r\n[A]\r\nx=1\r\ny=20\r\n\r\n[B]\r\nx=3\r\n");

  // A new key goes to the end of its section, before the blank line.
  ASSERT_TRUE(platform::IniWriteString(f, "A", "z", "9"));
  EXPECT_EQ(Read(f), "; keep me\r\n[A]\r\nx=1\r\ny=20\r\nz=9\r\n\r\n[B]\r\nx=3\r\n");

  // A new section is appended.
  ASSERT_TRUE(platform::IniWriteString(f, "C", "k", "v"));
  // The file ended inside [B], so a blank line is put before the appended [C] to separate it.
  EXPECT_EQ(Read(f), "; keep me\r\n[A]\r\nx=1\r\ny=20\r\nz=9\r\n\r\n[B]\r\nx=3\r\n\r\n[C]\r\nk=v\r\n");
  EXPECT_EQ(platform::IniReadKeys(f, "A"), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(Ini, WriteKeepsLineFeedFilesAndCreatesNewFiles) {
  const std::string lf = TempFile("lf.ini");
  // A file using LF endings keeps LF after the write; it does not become CRLF.
  Write(lf, "[A]\nx=1\n");
  ASSERT_TRUE(platform::IniWriteString(lf, "A", "x", "2"));
  EXPECT_EQ(Read(lf), "[A]\nx=2\n");

  const std::string fresh = TempFile("fresh.ini");
  // Removing the file first makes the write create it, and a created file uses CRLF.
  std::remove(fresh.c_str());
  ASSERT_TRUE(platform::IniWriteString(fresh, "S", "k", "v"));
  EXPECT_EQ(Read(fresh), "[S]\r\nk=v\r\n");
  EXPECT_EQ(platform::IniReadString(fresh, "S", "k", ""), "v");

  // A missing folder makes the write return false instead of creating the folder.
  EXPECT_FALSE(platform::IniWriteString("/nonexistent-dir/x.ini", "S", "k", "v"));
}

// A value wholly enclosed in a matching pair of single or double quotes loses them, after trimming
// ("'Bottom Overlay' " gives Bottom Overlay). A lone quote ("open), a mismatched pair ("a') or
// quotes inside the value stay, and "" gives an empty value. Keys may contain spaces.
TEST(Ini, ValuesAndKeysAsTheProfileFunctionsGiveThem) {
  const std::string f = TempFile("quoted.ini");
  Write(f, "[Layer]\r\nTop=\"Top Layer\"\r\nBot Silk = 'Bottom Overlay' \r\nHalf=\"open\r\n"
           "Mixed=\"a'\r\nInner=a \"b\" c\r\nEmpty=\"\"\r\nTOP Paste=Top Paste\r\n");
  const struct {
    const char* Key;
    const char* Value;
  } cases[] = {{"Top", "Top Layer"}, {"Bot Silk", "Bottom Overlay"}, {"Half", "\"open"},
               {"Mixed", "\"a'"},    {"Inner", "a \"b\" c"},         {"Empty", ""}};
  // The snapshot reads the file once; the loop checks that it answers each lookup exactly as a
  // fresh IniReadString does, including a section name given in another case.
  const platform::IniSnapshot snapshot = platform::IniSnapshot::Read(f);
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IniReadString(f, "Layer", c.Key, "x"), c.Value) << c.Key;
    EXPECT_EQ(snapshot.ReadString("layer", c.Key, "x"), c.Value) << c.Key;
  }

  // A key written in another case keeps the file's spelling.
  ASSERT_TRUE(platform::IniWriteString(f, "LAYER", "top paste", "Bottom Paste"));
  const std::string text = Read(f);
  EXPECT_NE(text.find("\r\nTOP Paste=Bottom Paste\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("top paste"), std::string::npos) << text;
}

TEST(Ini, SeveralKeysAreWrittenInOneReplacement) {
  const std::string f = TempFile("several.ini");
  Write(f, "[A]\r\nx=1\r\n");
  // The batch is applied in one replacement: y still goes into [A] after x, even though the new
  // section [B] is listed before it and ends up last.
  ASSERT_TRUE(platform::IniWriteStrings(f, {{"A", "x", "2"}, {"B", "k", "v"}, {"A", "y", "3"}}));
  EXPECT_EQ(Read(f), "[A]\r\nx=2\r\ny=3\r\n\r\n[B]\r\nk=v\r\n");

  // A file that cannot be replaced stays as it was, and the reason is said.
  std::string error;
  EXPECT_FALSE(platform::IniWriteStrings("/nonexistent-dir/x.ini", {{"S", "k", "v"}}, &error));
  // rfind(prefix, 0) == 0 checks that the error starts with the prefix; the system's reason
  // follows it.
  EXPECT_EQ(error.rfind("cannot write /nonexistent-dir/x.ini: ", 0), 0u) << error;
}

// A reader never sees a part of a file that is being replaced: every read
// gives the whole old content or the whole new one. Writing in place
// (truncate, then write) fails this at once.
TEST(Ini, AReaderSeesTheWholeOldFileOrTheWholeNewOne) {
  const std::string f = TempFile("replaced.ini");
  // The two contents differ in size (200000 and 300000 bytes), so a truncated or mixed read
  // matches neither of them.
  const std::string a = "[Layer]\r\n" + std::string(200000, 'a') + "\r\n";
  const std::string b = "[Layer]\r\n" + std::string(300000, 'b') + "\r\n";
  ASSERT_TRUE(platform::ReplaceFileContent(f, a));
  const int kWrites = 200;
  // The writer alternates b, a, b, ... while the main thread reads with no synchronisation, so
  // reads overlap replacements.
  std::thread writer([&] {
    for (int i = 0; i < kWrites; ++i) ASSERT_TRUE(platform::ReplaceFileContent(f, i % 2 ? a : b));
  });
  int torn = 0;
  for (int i = 0; i < kWrites; ++i) {
    std::string content;
    ASSERT_TRUE(platform::ReadWholeFile(f, content));
    if (content != a && content != b) ++torn;
  }
  // The writer is joined before the count is checked, so every write has finished.
  writer.join();
  EXPECT_EQ(torn, 0);
}

TEST(Folders, MadeWithTheirParentsPrivateToTheUser) {
  // The process id in the name keeps concurrent runs from sharing one folder.
  const std::string top = TempFile("folders-") + std::to_string(::getpid());
  const std::string deep = top + "/one/two";
  std::string error;
  ASSERT_TRUE(platform::MakeFolders(deep, &error)) << error;
  // Each level made, the parents included, must be a folder with mode 0700.
  for (const std::string& made : {top, top + "/one", deep}) {
    EXPECT_TRUE(std::filesystem::is_directory(made)) << made;
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
#endif
  }
  // A trailing slash and folders that already exist both still succeed.
  EXPECT_TRUE(platform::MakeFolders(deep + "/", &error)) << "made already: " << error;

  // The part in the way is named, with the system's reason.
  Write(top + "/file", "x");
  // A regular file in the path makes creation fail; on POSIX the error names the path up to the
  // file, followed by the system's message.
  EXPECT_FALSE(platform::MakeFolders(top + "/file/below", &error));
#ifdef _WIN32
  EXPECT_EQ(error.rfind("cannot make folder ", 0), 0u) << error;
  EXPECT_NE(error.find("file: "), std::string::npos) << error;
#else
  EXPECT_EQ(error, "cannot make folder " + top + "/file: Not a directory");
#endif
  std::filesystem::remove_all(top);
}
