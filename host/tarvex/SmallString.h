// The text of a host object (a pad's name, a text's characters, a net's
// name) in 16 bytes: up to 15 characters stand in the object itself, longer
// texts on the heap. A board holds a text or a name in most of its objects,
// and nearly all of them are short ("1", "U17", "GND").
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace tarvex {

class SmallString {
 public:
  SmallString() noexcept { SetInlineSize(0); }
  SmallString(std::string_view s) { Set(s); }  // NOLINT: a text converts as a string does
  SmallString(const char* s) { Set(s); }       // NOLINT
  SmallString(const std::string& s) { Set(s); }  // NOLINT
  SmallString(const SmallString& other) { Set(other.view()); }
  SmallString(SmallString&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.SetInlineSize(0);
  }
  SmallString& operator=(const SmallString& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  SmallString& operator=(SmallString&& other) noexcept {
    if (this != &other) {
      Free();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.SetInlineSize(0);
    }
    return *this;
  }
  SmallString& operator=(std::string_view s) { return assign(s); }
  SmallString& operator=(const char* s) { return assign(s); }
  SmallString& operator=(const std::string& s) { return assign(s); }
  ~SmallString() { Free(); }

  SmallString& assign(std::string_view s) {
    if (IsHeap() && s.size() > kInline && s.size() <= HeapSize()) {
      // Reuse the block; s may lie in it. A short text goes back in place.
      char* p = HeapData();
      if (!s.empty()) std::memmove(p, s.data(), s.size());
      p[s.size()] = '\0';
      SetHeapSize(s.size());
      return *this;
    }
    SmallString copy(s);
    *this = std::move(copy);
    return *this;
  }
  SmallString& assign(const char* p, size_t n) { return assign(std::string_view(p, n)); }

  const char* data() const { return IsHeap() ? HeapData() : bytes_; }
  const char* c_str() const { return data(); }
  size_t size() const { return IsHeap() ? HeapSize() : kInline - static_cast<uint8_t>(bytes_[kInline]); }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  operator std::string() const { return str(); }  // NOLINT

  friend bool operator==(const SmallString& a, const SmallString& b) { return a.view() == b.view(); }
  friend bool operator==(const SmallString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SmallString& a, const char* b) { return a.view() == b; }
  friend bool operator==(const SmallString& a, const std::string& b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const SmallString& s) { return out << s.view(); }

 private:
  // Up to kInline characters: they stand in bytes_ with a zero after them,
  // and the last byte holds kInline minus their count (zero when full, so
  // that it ends the text). Longer: a pointer to a zero-ended block and the
  // count, with kHeapMark in the last byte.
  static constexpr size_t kInline = 15;
  static constexpr uint8_t kHeapMark = 0x80;

  bool IsHeap() const { return static_cast<uint8_t>(bytes_[kInline]) == kHeapMark; }
  char* HeapData() const {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  size_t HeapSize() const {
    uint32_t n;
    std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
    return n;
  }
  void SetHeapSize(size_t n) {
    const auto count = static_cast<uint32_t>(n);
    std::memcpy(bytes_ + sizeof(char*), &count, sizeof count);
  }
  void SetInlineSize(size_t n) {
    bytes_[n] = '\0';
    bytes_[kInline] = static_cast<char>(kInline - n);
  }
  void Set(std::string_view s) {
    if (s.size() <= kInline) {
      if (!s.empty()) std::memcpy(bytes_, s.data(), s.size());
      SetInlineSize(s.size());
      return;
    }
    char* p = new char[s.size() + 1];
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    std::memcpy(bytes_, &p, sizeof p);
    SetHeapSize(s.size());
    bytes_[kInline] = static_cast<char>(kHeapMark);
  }
  void Free() {
    if (IsHeap()) delete[] HeapData();
    SetInlineSize(0);
  }

  alignas(8) char bytes_[kInline + 1];
};

static_assert(sizeof(SmallString) == 16);

}  // namespace tarvex
