// The Sarnovik file reader on its own: lines, numbers over line ends, limits,
// and the faults it gives for what the format leaves undefined.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sarnovik/SarnovikFile.h"

namespace {

using sarnovik::ReadFault;
using sarnovik::TSarnovikFile;

class SarnovikFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "sarnovik_file_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  }
  void TearDown() override { std::remove(path_.c_str()); }

  TSarnovikFile& Open(const std::string& content) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    EXPECT_TRUE(file_.Open(path_));
    return file_;
  }
  // Opens `before` + `content` and reads `before` (one line or nothing)
  // first: `content` is then read from the block already in memory, where
  // the reader takes numbers and lines in place.
  TSarnovikFile& OpenAfter(const std::string& before, const std::string& content) {
    TSarnovikFile& f = Open(before + content);
    if (!before.empty()) {
      EXPECT_EQ(f.ReadLine() + "\n", before);
    }
    return f;
  }

  std::string path_;
  TSarnovikFile file_;
};

TEST_F(SarnovikFileTest, NumbersContinueOverLineEndsAndTheRestOfTheLineIsSkipped) {
  auto& f = Open("1 2\n\n  3\n\t-4 +5 6 tail words\nNEXT\n");
  for (int expected : {1, 2, 3, -4, 5, 6}) EXPECT_EQ(f.ReadInteger(), expected);
  f.SkipRestOfLine();
  EXPECT_EQ(f.ReadLine(), "NEXT");
  EXPECT_TRUE(f.AtEnd());
  EXPECT_FALSE(f.Failed());
}

TEST_F(SarnovikFileTest, LineEndsAreLineFeedCarriageReturnOrBoth) {
  auto& f = Open("A\r\nB\rC\nD");
  for (const char* expected : {"A", "B", "C", "D"}) EXPECT_EQ(f.ReadLine(), expected);
  EXPECT_TRUE(f.AtEnd());
  EXPECT_EQ(f.ReadLine(), "");  // a plain line read at the end is empty, no fault
  EXPECT_FALSE(f.Failed());
}

TEST_F(SarnovikFileTest, LongLinesKeepTheirFirstCharactersAndSkipTheRest) {
  auto& f = Open(std::string(300, 'x') + "\n" + std::string(30, 'p') + "\nNEXT\n");
  EXPECT_EQ(f.ReadLine(), std::string(255, 'x'));
  EXPECT_EQ(f.ReadLine(20), std::string(20, 'p'));
  EXPECT_EQ(f.ReadLine(), "NEXT");
}

TEST_F(SarnovikFileTest, CtrlZEndsTheText) {
  // Each case first in the file, and after a line (read from the block
  // already in memory).
  for (const std::string before : {"", "0\n"}) {
    SCOPED_TRACE(before);
    const auto open = [&](const std::string& content) -> TSarnovikFile& { return OpenAfter(before, content); };
    auto& f = open("A\n\x1a" "B\nC\n");
    EXPECT_EQ(f.ReadLine(), "A");
    EXPECT_TRUE(f.AtEnd());
    auto& g = open("LINE\x1a" "REST\n");  // in the middle of a line, and of a token
    EXPECT_EQ(g.ReadLine(), "LINE");
    EXPECT_TRUE(g.AtEnd());
    auto& h = open("12\x1a" "34\n");
    EXPECT_EQ(h.ReadInteger(), 12);
    EXPECT_TRUE(h.AtEnd());
    // Among the blanks before a number, and right after a carriage return.
    auto& k = open("12 \x1a 34\n");
    EXPECT_EQ(k.ReadInteger(), 12);
    EXPECT_EQ(k.ReadInteger(), 0);
    EXPECT_EQ(k.Fault(), ReadFault::CutShort);
    auto& m = open("A\r\x1a" "B\n");
    EXPECT_EQ(m.ReadLine(), "A");
    EXPECT_TRUE(m.AtEnd());
    EXPECT_EQ(m.ReadLine(), "");
  }
}

// The file is read in blocks of 64 KiB: a line end of two bytes, a token and
// a line that lie across the edge of a block read as any other.
TEST_F(SarnovikFileTest, LinesAndTokensAcrossTheEdgeOfABlockReadWhole) {
  const size_t block = 65536;
  for (size_t filler = block - 14; filler <= block + 2; ++filler) {
    auto& f = Open(std::string(filler, 'x') + "\r\n12345 -678\r\nEND\xE9 \xE9\n");
    EXPECT_EQ(f.ReadLine(), std::string(255, 'x')) << filler;
    EXPECT_EQ(f.ReadInteger(), 12345) << filler;
    EXPECT_EQ(f.ReadInteger(), -678) << filler;
    f.SkipRestOfLine();
    EXPECT_EQ(f.ReadLine(), "END\xE9 \xE9") << filler;
    EXPECT_TRUE(f.AtEnd()) << filler;
    EXPECT_FALSE(f.Failed()) << filler;
  }
}

TEST_F(SarnovikFileTest, RewindStartsOverAndClearsTheFault) {
  auto& f = Open("FIRST\nx\n");
  EXPECT_EQ(f.ReadLine(), "FIRST");
  f.ReadInteger();
  EXPECT_EQ(f.Fault(), ReadFault::BadNumber);
  f.Rewind();
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(f.ReadLine(), "FIRST");
}

struct IntegerCase {
  const char* text;
  bool valid;
  int32_t value;
};

TEST_F(SarnovikFileTest, IntegerTokens) {
  const IntegerCase cases[] = {
      {"0", true, 0},
      {"007", true, 7},
      {"+7", true, 7},
      {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999999", false, 0},
      {"12x", false, 0},
      {"abc", false, 0},
      {"1.5", false, 0},
      {"1,5", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"--1", false, 0},
      {"$1F", false, 0},
      // A number is at most 64 characters long, leading zeros included.
      {"0000000000000000000000000000000000000000000000000000000000000001", true, 1},
      {"00000000000000000000000000000000000000000000000000000000000000001", false, 0},
  };
  // First in the file, and after a line.
  for (const auto& c : cases)
    for (const std::string before : {"", "9\n"}) {
      SCOPED_TRACE(before + c.text);
      auto& f = OpenAfter(before, std::string(c.text) + " 5\n");
      const int32_t value = f.ReadInteger();
      EXPECT_EQ(f.Failed(), !c.valid);
      if (c.valid) {
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(f.ReadInteger(), 5);
      } else {
        EXPECT_EQ(f.Fault(), ReadFault::BadNumber);
        // A fault sticks: nothing more is read until it is cleared.
        EXPECT_EQ(f.ReadInteger(), 0);
        EXPECT_EQ(f.ReadLine(), "");
        f.ClearFault();
        EXPECT_EQ(f.ReadInteger(), 5);
      }
    }
}

TEST_F(SarnovikFileTest, AVeryLongTokenIsABadNumber) {
  auto& f = Open(std::string(100000, '1') + "\n");
  f.ReadInteger();
  EXPECT_EQ(f.Fault(), ReadFault::BadNumber);
}

TEST_F(SarnovikFileTest, CoordinatesMustFitTheHostUnits) {
  auto& f = Open("214748 -214748 214749\n");
  EXPECT_EQ(f.ReadCoord(), 214748);
  EXPECT_EQ(f.ReadCoord(), -214748);
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(f.ReadCoord(), 0);
  EXPECT_EQ(f.Fault(), ReadFault::BadNumber);
  Open("-214749\n").ReadCoord();
  EXPECT_EQ(file_.Fault(), ReadFault::BadNumber);
}

struct RealCase {
  const char* text;
  bool valid;
  double value;
};

TEST_F(SarnovikFileTest, RealTokens) {
  const RealCase cases[] = {
      {"2.5", true, 2.5},  {"1e2", true, 100.0}, {"-3.25E-1", true, -0.325},
      {"+4", true, 4.0},   {".5", true, 0.5},    {"90", true, 90.0},
      {"inf", false, 0},   {"nan", false, 0},    {"1e400", false, 0},
      {"0x10", false, 0},  {"1,5", false, 0},    {"+-1", false, 0},
      {"1e", false, 0},
      // Beyond the range of a double: too small is 0, too large no number.
      {"1e-400", true, 0}, {"-1e-400", true, 0}, {"+0.0001e-320", true, 0},
      {"1000e306", false, 0}, {"-1e99999999999999999999", false, 0},
  };
  for (const auto& c : cases)
    for (const std::string before : {"", "9\n"}) {
      SCOPED_TRACE(before + c.text);
      auto& f = OpenAfter(before, std::string(c.text) + "\n");
      const double value = f.ReadReal();
      EXPECT_EQ(f.Failed(), !c.valid);
      if (c.valid) {
        EXPECT_DOUBLE_EQ(value, c.value);
      }
    }
  auto& f = Open("1e-400 3e9 2147483647\n");
  EXPECT_EQ(f.ReadBoundedReal(2147483647.0), 0.0);
  EXPECT_FALSE(f.Failed());
  f.ReadBoundedReal(2147483647.0);
  EXPECT_EQ(f.Fault(), ReadFault::BadNumber);
}

TEST_F(SarnovikFileTest, TheEndOfTheFileInsideARecordCutsItShort) {
  auto& f = Open("1 2");
  EXPECT_EQ(f.ReadInteger(), 1);
  EXPECT_EQ(f.ReadInteger(), 2);
  EXPECT_FALSE(f.Failed());
  EXPECT_EQ(f.ReadInteger(), 0);
  EXPECT_EQ(f.Fault(), ReadFault::CutShort);

  auto& g = Open("NAME");  // a last line without a line end is still there
  EXPECT_EQ(g.ReadRecordLine(20), "NAME");
  EXPECT_FALSE(g.Failed());
  EXPECT_EQ(g.ReadRecordLine(20), "");
  EXPECT_EQ(g.Fault(), ReadFault::CutShort);
}

TEST_F(SarnovikFileTest, LineHasMoreLooksOnlyAtTheCurrentLine) {
  auto& f = Open("1 2 3 4   \n9\n1 2 3 4 5\n");
  for (int i = 0; i < 4; ++i) f.ReadInteger();
  EXPECT_FALSE(f.LineHasMore());  // trailing blanks do not count, nor the next line
  f.SkipRestOfLine();
  EXPECT_EQ(f.ReadInteger(), 9);
  f.SkipRestOfLine();
  for (int i = 0; i < 4; ++i) f.ReadInteger();
  EXPECT_TRUE(f.LineHasMore());
  EXPECT_EQ(f.ReadInteger(), 5);
}

TEST_F(SarnovikFileTest, ALineReadAndPutBackIsReadAgainWhole) {
  auto& f = Open("A\nNETDEF\n7 8\nC");
  EXPECT_EQ(f.ReadLine(), "A");
  const std::string line = f.ReadLine();
  f.UnreadLine(line);
  EXPECT_EQ(f.ReadLine(), "NETDEF");
  f.UnreadLine("5 6");
  EXPECT_EQ(f.ReadInteger(), 5);
  EXPECT_EQ(f.ReadInteger(), 6);
  EXPECT_EQ(f.ReadInteger(), 7);
  f.SkipRestOfLine();
  EXPECT_EQ(f.ReadLine(), "C");
  f.UnreadLine("C");
  EXPECT_FALSE(f.AtEnd());
  EXPECT_EQ(f.ReadLine(), "C");
  EXPECT_TRUE(f.AtEnd());
}

}  // namespace
