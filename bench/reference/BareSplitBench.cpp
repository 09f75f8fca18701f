// The reference of the read benchmarks: the bare split of a file into
// brackets, strings and words (BareSplit.h), timed as the readers are.
//
//   bare_split_bench FILE [--repeat N]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "bench/reference/BareSplit.h"

int main(int argc, char** argv) {
  if (argc < 2 || (argc != 2 && argc != 4) || (argc == 4 && std::strcmp(argv[2], "--repeat") != 0)) {
    std::fprintf(stderr, "usage: %s FILE [--repeat N]\n", argv[0]);
    return 2;
  }
  const int repeat = argc == 4 ? std::max(1, std::atoi(argv[3])) : 3;
  double best = 1e30;
  benchref::SplitCounts counts;
  for (int run = 0; run < repeat; ++run) {
    const auto start = std::chrono::steady_clock::now();
    counts = benchref::BareSplit(argv[1]);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!counts.Read) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
      return 2;
    }
  }
  const double megabytes = static_cast<double>(counts.Bytes) / (1024.0 * 1024.0);
  std::printf("bare split of %s: %.1f MB, %lld brackets, %lld strings, %lld words; best of %d: %.3f s, %.0f MB/s\n",
              argv[1], megabytes, static_cast<long long>(counts.Brackets), static_cast<long long>(counts.Strings),
              static_cast<long long>(counts.Words), repeat, best, megabytes / best);
  return 0;
}
