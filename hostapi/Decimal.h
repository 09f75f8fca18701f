// A fast, exact reading of the plain decimal numbers that fill the formats'
// files ("-12.5", "4000.0", "7"): optional sign, digits, an optional point
// and digits, no exponent. Such a number of at most 19 significant digits
// whose digits form an integer below 2^53 is that integer divided by (or
// times) a power of ten that a double holds exactly, so one correctly
// rounded division gives the nearest double: the same as the full
// conversion, which stays for every other text.
#pragma once

#include <cstdint>
#include <string_view>

namespace hostapi {

// True and `value` set when `text` is such a number; false (value untouched)
// for anything else, which the caller converts the long way.
inline bool ExactDecimal(std::string_view text, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  size_t i = 0;
  const size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 19) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      fraction += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || mantissa > (uint64_t{1} << 53) || fraction > 22) return false;
  const double m = static_cast<double>(mantissa);
  const double magnitude = fraction == 0 ? m : m / kPowers[fraction];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace hostapi
