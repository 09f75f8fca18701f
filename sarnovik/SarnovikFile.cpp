/*
 * Reads a text file through a 64 KiB buffer, with an optional put-back line read ahead of it, and
 * turns its lines and separator-delimited tokens into strings, 32-bit integers and finite doubles.
 * Peek and Advance are the byte-level path the slow loops share; Peek refills through Fill and
 * reports a Ctrl-Z as the end. BufferedRun, BufferedToken and the first part of ReadLine scan the
 * buffer in place, and fall back to the byte loops when a put-back line is pending or the text
 * reaches the buffer's end. SetFault keeps only the first fault, and the checked readers return 0
 * or the empty text while one is set.
 */
#include "sarnovik/SarnovikFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace sarnovik {

namespace {

constexpr int kCtrlZ = 26;

bool IsLineEnd(int c) { return c == '\n' || c == '\r'; }
// Ctrl-Z (26) and both line ends fall in this range too, so a token stops at any of them.
bool IsSeparator(int c) { return c >= 0 && c <= ' '; }
// A byte that belongs to the text of a line.
bool InLine(int c) { return !IsLineEnd(c) && c != kCtrlZ; }

}  // namespace

bool ParseInteger(std::string_view token, int32_t& value) {
  if (token.empty()) return false;
  const char* first = token.data();
  const char* last = token.data() + token.size();
  bool negative = false;
  if (*first == '+' || *first == '-') {
    negative = *first == '-';
    ++first;
  }
  if (first == last) return false;
  int64_t magnitude = 0;
  for (const char* p = first; p != last; ++p) {
    if (*p < '0' || *p > '9') return false;
    magnitude = magnitude * 10 + (*p - '0');
    // The cap lets "-2147483648" through while a longer digit run stops early, so the int64
    // product never overflows.
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  // Only a positive value can exceed the range here: "2147483648" passes the loop but fails this
  // test.
  if (signedValue > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

namespace {

// Whether a number that matched the decimal pattern (optional "-", digits
// with an optional fraction, optional exponent) but lies beyond the range of
// a double is too large rather than too small: the power of ten of its
// leading significant digit plus its exponent is above 0.
bool BeyondTheLargeEnd(const char* first, const char* last) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const char* p = first;
  if (p != last && *p == '-') ++p;
  // For a value with a nonzero digit, the count of digits before the point from the first nonzero
  // one, or minus the zeros after the point before it: "123" gives 3, "0.005" gives -2. Then
  // "1e309" gives 1 + 309 > 0 (too large), while "1e-400" gives 1 - 400 (too small).
  int64_t power = 0;
  bool significant = false;
  for (; p != last && isDigit(*p); ++p) {
    significant = significant || *p != '0';
    if (significant) ++power;
  }
  if (p != last && *p == '.') {
    for (++p; p != last && isDigit(*p); ++p) {
      if (significant) continue;
      if (*p != '0')
        significant = true;
      else
        --power;
    }
  }
  int64_t exponent = 0;
  if (p != last && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p != last && isDigit(*p); ++p)
      exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  return power + exponent > 0;
}

}  // namespace

bool ParseReal(std::string_view token, double& value) {
  if (token.empty()) return false;
  const char* first = token.data();
  const char* last = token.data() + token.size();
  // from_chars takes a leading "-" but not a "+".
  if (*first == '+') {
    ++first;
    // Rejects "+-5" and "++5", which from_chars would otherwise accept after the stripped plus.
    if (first == last || *first == '-' || *first == '+') return false;
  }
  // Only digits, a point, an exponent and signs: no "inf", "nan" or hex.
  for (const char* p = first; p != last; ++p) {
    const char c = *p;
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return false;
  }
  double parsed = 0.0;
  const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
  // The whole token must be consumed: "1-2" stops at the second sign and fails.
  if (result.ptr != last) return false;
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a double is zero; too large is not a number.
    if (BeyondTheLargeEnd(first, last)) return false;
    value = 0.0;
    return true;
  }
  if (result.ec != std::errc() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

TSarnovikFile::TSarnovikFile() : buffer_(kBufferSize) {}

TSarnovikFile::~TSarnovikFile() { Close(); }

bool TSarnovikFile::Open(const std::string& path) {
  // Releases any previous handle before reopening the same object.
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  unread_.clear();
  unreadPos_ = 0;
  pos_ = end_ = 0;
  ended_ = false;
  fault_ = ReadFault::None;
  return file_ != nullptr;
}

void TSarnovikFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  unread_.clear();
  unreadPos_ = 0;
  pos_ = end_ = 0;
  // Marks the end so Fill reads nothing until Open or Rewind.
  ended_ = true;
}

void TSarnovikFile::Rewind() {
  fault_ = ReadFault::None;
  unread_.clear();
  unreadPos_ = 0;
  pos_ = end_ = 0;
  if (!file_) {
    ended_ = true;
    return;
  }
  // A failed seek leaves the text at its end.
  ended_ = std::fseek(file_, 0, SEEK_SET) != 0;
}

bool TSarnovikFile::Fill() {
  if (ended_ || !file_) return false;
  // A short nonzero read is still data; only a read of zero bytes marks the end.
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  pos_ = 0;
  if (end_ == 0) {
    ended_ = true;
    return false;
  }
  return true;
}

int TSarnovikFile::Peek() {
  // Put-back bytes come first and are not checked for Ctrl-Z.
  if (unreadPos_ < unread_.size()) return static_cast<unsigned char>(unread_[unreadPos_]);
  if (pos_ >= end_ && !Fill()) return -1;
  const int c = static_cast<unsigned char>(buffer_[pos_]);
  // Ctrl-Z empties the buffer and marks the end, so bytes after it are never read.
  if (c == kCtrlZ) {
    ended_ = true;
    pos_ = end_ = 0;
    return -1;
  }
  return c;
}

void TSarnovikFile::Advance() {
  if (unreadPos_ < unread_.size())
    ++unreadPos_;
  else if (pos_ < end_)
    ++pos_;
}

void TSarnovikFile::UnreadLine(const std::string& line) {
  // Any put-back text not yet read stays after the new line: "b\n" unread plus UnreadLine("a")
  // gives "a\nb\n".
  unread_ = line + "\n" + unread_.substr(std::min(unreadPos_, unread_.size()));
  unreadPos_ = 0;
}

bool TSarnovikFile::AtEnd() { return Peek() < 0; }

void TSarnovikFile::SetFault(ReadFault fault) {
  if (fault_ == ReadFault::None) fault_ = fault;
}

template <class Keep>
std::string_view TSarnovikFile::BufferedRun(Keep keep) const {
  // Empty while put-back bytes are pending, so callers take them one at a time.
  if (unreadPos_ < unread_.size()) return {};
  const char* const start = buffer_.data() + pos_;
  const char* const end = buffer_.data() + end_;
  const char* p = start;
  while (p != end && keep(static_cast<unsigned char>(*p))) ++p;
  return {start, static_cast<size_t>(p - start)};
}

std::string TSarnovikFile::ReadLine(size_t limit) {
  std::string line;
  if (Failed()) return line;
  // Most lines end within the buffer: take the line and its end at once.
  if (unreadPos_ >= unread_.size()) {
    const std::string_view run = BufferedRun(InLine);
    size_t stop = pos_ + run.size();
    // A CR needs the byte after it within the buffer to tell CR LF from CR.
    if (stop < end_ && IsLineEnd(buffer_[stop]) && (buffer_[stop] == '\n' || stop + 1 < end_)) {
      // At most `limit` characters are kept; with limit 0 the line is only skipped.
      line.assign(run.substr(0, limit));
      if (buffer_[stop++] == '\r' && buffer_[stop] == '\n') ++stop;
      pos_ = stop;
      return line;
    }
  }
  // The loop stops at the physical end or a Ctrl-Z, returning what was gathered without a fault.
  for (int c = Peek(); c >= 0; c = Peek()) {
    // The run of the line within the buffer at once.
    const std::string_view run = BufferedRun(InLine);
    // An empty run means the current byte is a line end or comes from a put-back line.
    if (!run.empty()) {
      if (line.size() < limit) line.append(run.substr(0, limit - line.size()));
      pos_ += run.size();
      continue;
    }
    Advance();
    if (c == '\n') break;
    if (c == '\r') {
      if (Peek() == '\n') Advance();
      break;
    }
    // Put-back text other than a line end is copied byte by byte, subject to the same limit.
    if (line.size() < limit) line.push_back(static_cast<char>(c));
  }
  return line;
}

bool TSarnovikFile::ExpectMore() {
  if (Failed()) return false;
  if (!AtEnd()) return true;
  // A fault is set only at the end of the text; otherwise nothing is read.
  SetFault(ReadFault::CutShort);
  return false;
}

std::string TSarnovikFile::ReadRecordLine(size_t limit) {
  if (!ExpectMore()) return {};
  return ReadLine(limit);
}

void TSarnovikFile::SkipRestOfLine() {
  if (Failed()) return;
  ReadLine(0);
}

bool TSarnovikFile::LineHasMore() {
  if (Failed()) return false;
  for (int c = Peek(); c >= 0; c = Peek()) {
    // The line end stays unread, so a following ReadLine or SkipRestOfLine consumes it.
    if (IsLineEnd(c)) return false;
    if (!IsSeparator(c)) return true;
    Advance();
  }
  return false;
}

void TSarnovikFile::SkipSeparators() {
  for (int c = Peek(); c >= 0 && IsSeparator(c); c = Peek()) Advance();
}

bool TSarnovikFile::ReadToken(std::string& token, bool& tooLong) {
  token.clear();
  tooLong = false;
  SkipSeparators();
  int c = Peek();
  if (c < 0) return false;
  // Kept characters stop at kTokenChars; the rest of the token is still passed over and tooLong
  // set.
  for (; c >= 0 && !IsSeparator(c); c = Peek()) {
    // The run of the token within the buffer at once.
    const std::string_view run = BufferedRun([](int b) { return !IsSeparator(b); });
    if (!run.empty()) {
      const size_t room = kTokenChars - token.size();
      token.append(run.substr(0, room));
      if (run.size() > room) tooLong = true;
      pos_ += run.size();
      continue;
    }
    Advance();
    if (token.size() < kTokenChars)
      token.push_back(static_cast<char>(c));
    else
      tooLong = true;
  }
  return true;
}

bool TSarnovikFile::BufferedToken(std::string_view& token) {
  if (unreadPos_ < unread_.size()) return false;
  const char* const end = buffer_.data() + end_;
  const char* p = buffer_.data() + pos_;
  // A Ctrl-Z among the separators ends the text: the slow way sees to it.
  while (p != end && IsSeparator(static_cast<unsigned char>(*p)) && *p != kCtrlZ) ++p;
  const char* const start = p;
  while (p != end && !IsSeparator(static_cast<unsigned char>(*p))) ++p;
  // A token touching the buffer's end may continue after a refill, so it is left, with pos_
  // unchanged, for ReadToken.
  if (p == start || p == end) return false;
  token = std::string_view(start, static_cast<size_t>(p - start));
  pos_ = static_cast<size_t>(p - buffer_.data());
  return true;
}

bool TSarnovikFile::NextToken(std::string_view& token, std::string& copy, bool& tooLong) {
  if (BufferedToken(token)) {
    // BufferedToken does not cap length, so the limit is applied here. The view points into
    // buffer_ and is read before any refill.
    tooLong = token.size() > kTokenChars;
    return true;
  }
  if (!ReadToken(copy, tooLong)) return false;
  token = copy;
  return true;
}

int32_t TSarnovikFile::ReadInteger() {
  if (Failed()) return 0;
  std::string_view token;
  std::string copy;
  bool tooLong = false;
  // No token before the end of the text means the record was cut short.
  if (!NextToken(token, copy, tooLong)) {
    SetFault(ReadFault::CutShort);
    return 0;
  }
  int32_t value = 0;
  // A token over kTokenChars is a bad number even if its kept part would parse.
  if (tooLong || !ParseInteger(token, value)) {
    SetFault(ReadFault::BadNumber);
    return 0;
  }
  return value;
}

int32_t TSarnovikFile::ReadCoord() {
  const int32_t value = ReadInteger();
  // A faulted ReadInteger returns 0, inside the range, so its own fault is kept.
  if (value > kMaxCoordMils || value < -kMaxCoordMils) {
    SetFault(ReadFault::BadNumber);
    return 0;
  }
  return value;
}

double TSarnovikFile::ReadReal() {
  if (Failed()) return 0.0;
  std::string_view token;
  std::string copy;
  bool tooLong = false;
  if (!NextToken(token, copy, tooLong)) {
    SetFault(ReadFault::CutShort);
    return 0.0;
  }
  double value = 0.0;
  if (tooLong || !ParseReal(token, value)) {
    SetFault(ReadFault::BadNumber);
    return 0.0;
  }
  return value;
}

double TSarnovikFile::ReadBoundedReal(double maxMagnitude) {
  const double value = ReadReal();
  // A faulted ReadReal returns 0.0, so only a parsed value beyond the bound sets a new fault.
  if (std::fabs(value) > maxMagnitude) {
    SetFault(ReadFault::BadNumber);
    return 0.0;
  }
  return value;
}

}  // namespace sarnovik
