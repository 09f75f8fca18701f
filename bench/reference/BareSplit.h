// The least work of reading a bracketed text: split it into brackets, quoted
// strings and words, reading the file in large blocks, and do nothing with
// them but count. The reference that the readers' benchmarks measure against
// (a few lines of C: no keywords, no numbers, no progress display, no Escape
// key).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace benchref {

struct SplitCounts {
  int64_t Brackets = 0;
  int64_t Strings = 0;
  int64_t Words = 0;
  int64_t Bytes = 0;
  bool Read = false;
};

// Splits the file at `path`; Read is false when it cannot be opened.
// `eachByte` runs once for every byte before the byte is looked at: the read
// benchmarks pass it the calls that a reader must make at every byte, so
// that the split also measures the most such a reader can reach.
template <class EachByte>
inline SplitCounts BareSplit(const char* path, EachByte&& eachByte) {
  SplitCounts counts;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return counts;
  counts.Read = true;
  static unsigned char block[1 << 20];
  enum { Between, InWord, InString, InEscape } state = Between;
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    counts.Bytes += static_cast<int64_t>(got);
    for (size_t i = 0; i < got; ++i) {
      eachByte();
      const unsigned char c = block[i];
      switch (state) {
        case InString:
          if (c == '\\') state = InEscape;
          else if (c == '"') state = Between;
          continue;
        case InEscape:
          state = InString;
          continue;
        default:
          break;
      }
      if (c == '(' || c == ')') {
        ++counts.Brackets;
        state = Between;
      } else if (c == '"') {
        ++counts.Strings;
        state = InString;
      } else if (c <= ' ') {
        state = Between;
      } else if (state == Between) {
        ++counts.Words;
        state = InWord;
      }
    }
  }
  std::fclose(file);
  return counts;
}

inline SplitCounts BareSplit(const char* path) {
  return BareSplit(path, [] {});
}

}  // namespace benchref
