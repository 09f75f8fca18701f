// The arguments of the benchmark generators: whole numbers and output file
// names are taken only when they are what they claim, so that a mistyped
// call stops with its usage instead of writing a file named after an option
// or a size read from a word.
#pragma once

#include <charconv>
#include <cstring>
#include <string_view>

namespace benchargs {

// The whole text is a decimal number from `min` to `max`.
inline bool WholeNumber(const char* text, long long min, long long max, long long& value) {
  const std::string_view s(text);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size() && !s.empty() && value >= min && value <= max;
}

// The whole text is a decimal number above 0 and at most `max` (digits
// with one optional point).
inline bool PositiveNumber(const char* text, double max, double& value) {
  const std::string_view s(text);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  return error == std::errc() && end == s.data() + s.size() && !s.empty() && value > 0 && value <= max;
}

// A name an output file may have: not empty and not an option ("-...").
inline bool OutputName(const char* text) { return text[0] != '\0' && text[0] != '-'; }

}  // namespace benchargs
