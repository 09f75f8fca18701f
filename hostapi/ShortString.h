// Short strings: one length byte (0 to 255) followed by that many 8-bit
// characters, no terminator. The host's string fields have fixed capacities
// (pad name 20, text 254, pattern 250, names 255); a longer text is cut to
// the capacity, never written past it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace hostapi {

inline constexpr size_t kShortStringMax = 255;
inline constexpr size_t kShortStringBytes = kShortStringMax + 1;

// The text cut to at most `capacity` characters (capacity above 255 counts as 255).
inline std::string CutString(std::string_view text, size_t capacity = kShortStringMax) {
  capacity = std::min(capacity, kShortStringMax);
  return std::string(text.substr(0, std::min(text.size(), capacity)));
}

// Copies n bytes, n at most 255, in pieces of fixed size that may overlap.
// For a copy whose length is known to be that short the compiler emits a
// string instruction that is slow to start, and a board record passes
// hundreds of short texts each way.
inline void CopyShortBytes(void* dst, const void* src, size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(d + i, s + i, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

// Writes the text as a short string into `dst`, cut to `capacity` characters.
// Writes 1 + min(length, capacity) bytes; `dst` must hold capacity + 1 bytes.
inline void ToShortString(std::string_view text, uint8_t* dst, size_t capacity = kShortStringMax) {
  capacity = std::min(capacity, kShortStringMax);
  const size_t n = std::min(text.size(), capacity);
  dst[0] = static_cast<uint8_t>(n);
  CopyShortBytes(dst + 1, text.data(), n);
}

// The text of a short string of at most `capacity` characters, without a copy.
inline std::string_view ShortStringView(const uint8_t* src, size_t capacity = kShortStringMax) {
  capacity = std::min(capacity, kShortStringMax);
  return {reinterpret_cast<const char*>(src + 1), std::min<size_t>(src[0], capacity)};
}

// Reads a short string of at most `capacity` characters; a length byte above
// the capacity is read as the capacity.
inline std::string FromShortString(const uint8_t* src, size_t capacity = kShortStringMax) {
  return std::string(ShortStringView(src, capacity));
}

// A 256-byte buffer that holds one short string. Every string field handed to
// the host uses one, whatever the field's capacity, so a host that writes a
// full 255-character string never writes past it; the text read back is cut
// to the field's capacity. A buffer made with a text holds only its length
// byte and the text: a board record passes hundreds of these, and clearing
// the rest of each buffer was most of the cost of passing them. An empty
// buffer, for the host to fill, is cleared.
class ShortString {
 public:
  ShortString() : Bytes{} {}  // a buffer for the host to fill: empty and clear
  explicit ShortString(std::string_view text, size_t capacity = kShortStringMax) {
    Assign(text, capacity);
  }
  void Assign(std::string_view text, size_t capacity = kShortStringMax) {
    ToShortString(text, Bytes.data(), capacity);
  }
  std::string Text(size_t capacity = kShortStringMax) const {
    return FromShortString(Bytes.data(), capacity);
  }
  std::string_view View(size_t capacity = kShortStringMax) const {
    return ShortStringView(Bytes.data(), capacity);
  }
  uint8_t* Data() { return Bytes.data(); }
  const uint8_t* Data() const { return Bytes.data(); }

  std::array<uint8_t, kShortStringBytes> Bytes;
};

}  // namespace hostapi
