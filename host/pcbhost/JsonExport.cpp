/*
 * Turns a board or library document held by the host into indented JSON text, and counts its
 * objects per kind. WriteDocument walks the document in a fixed order (document header, board and
 * layers, objects or library components, counts, then the host's progress, event and command
 * logs), driving one Json writer whose Begin and End calls must nest properly. The writer either
 * keeps all the text for Take, or hands it to a stream in pieces on a background thread, where
 * Finish must run to flush and wait. Lengths go out twice, in host units and as exact mils through
 * WriteUnitsAsMils. A net's members come from one ObjectContext walk of all the host's objects,
 * shared by every WriteObject call.
 */
#include "host/pcbhost/JsonExport.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace pcbhost {

using tarvex::Document;
using tarvex::ITarvexHost;
using tarvex::Object;
using tarvex::THandle;

namespace {

// The mils of host units written into `out` (at least 24 bytes): the whole
// mils, and the ten-thousandths without trailing zeros. Answers the end.
char* WriteUnitsAsMils(char* out, int32_t units) {
  // Widened to 64 bits before the sign is taken, so the most negative int32 still negates without
  // overflow.
  const int64_t v = units;
  const uint64_t a = static_cast<uint64_t>(v < 0 ? -v : v);
  if (v < 0) *out++ = '-';
  // Whole mils, 10000 host units each; an int32 magnitude gives at most six digits here, so the 20
  // bytes given are ample. Example: 254000 units gives 25 with a remainder of 4000.
  out = std::to_chars(out, out + 20, a / 10000).ptr;
  uint64_t frac = a % 10000;
  // A whole number of mils gets no point at all: 100000 units give "10".
  if (frac != 0) {
    char digits[4];
    // The remainder as exactly four digits with leading zeros kept: 4000 gives 4,0,0,0 and 1 gives
    // 0,0,0,1.
    for (int i = 3; i >= 0; --i, frac /= 10) digits[i] = static_cast<char>('0' + frac % 10);
    // Trailing zeros are dropped, and frac is nonzero, so at least one digit stays: 4000 leaves
    // "4", giving "25.4", and -1 unit gives "-0.0001".
    int n = 4;
    while (digits[n - 1] == '0') --n;
    *out++ = '.';
    for (int i = 0; i < n; ++i) *out++ = digits[i];
  }
  return out;
}

}  // namespace

std::string UnitsAsMils(int32_t units) {
  // The longest output is a sign, six digits, a point and four digits, well inside 24 bytes.
  char buffer[24];
  return std::string(buffer, WriteUnitsAsMils(buffer, units));
}

namespace {

// A key of a member: one of the writer's own names, whose length is known
// where it is written (the document has millions of keys), or none (an
// element of an array).
class Key {
 public:
  // Used for array elements and the unnamed top-level object; Prefix then writes no key.
  constexpr Key(std::nullptr_t) {}  // NOLINT: none, as a null name
  template <size_t N>
  constexpr Key(const char (&text)[N]) : text_(text), length_(N - 1) {}  // NOLINT
  // For keys made at run time, such as the kind names in counts and the Mil keys; the text is
  // copied when the key is written, so it need only live until then.
  explicit Key(std::string_view text) : text_(text.data()), length_(text.size()) {}
  bool None() const { return text_ == nullptr; }
  const char* Text() const { return text_; }
  size_t Length() const { return length_; }

 private:
  const char* text_ = nullptr;
  size_t length_ = 0;
};

// A small JSON writer: objects and arrays with two-space indentation.
class Json {
 public:
  // Without a sink the writer keeps the whole text; with one it hands the
  // text on in pieces of about a megabyte, so that a large document is never
  // held whole.
  explicit Json(CodePage page, std::ostream* sink = nullptr) : sink_(sink), page_(page) {}
  // The whole text (what was not handed on), ended by a line end; the writer
  // is spent.
  std::string Take() {
    *Room(1) = '\n';
    // used_ is counted up past the line end just placed, so the returned string includes it.
    return std::string(buffer_.get(), ++used_);
  }
  ~Json() {
    // wait, not get, so an exception from the write is not rethrown out of the destructor.
    if (write_.valid()) write_.wait();  // the piece on its way must not outlive its buffer
  }
  Json(const Json&) = delete;
  Json& operator=(const Json&) = delete;
  // Hands the rest of the text and its line end to the sink, and waits
  // until all of it is written.
  void Finish() {
    *Room(1) = '\n';
    ++used_;
    // The last piece may be far under a megabyte; it goes the same way, so it stays behind any
    // piece still being written.
    HandOn();
    // Finish returns only once the stream has been given the whole text.
    WaitForWrite();
  }

  // Each open pushes an entry on first_, so every Begin needs its End in order, or Close pops the
  // wrong level.
  void BeginObject(Key key = nullptr) { Open(key, '{'); }
  void EndObject() { Close('}'); }
  void BeginArray(Key key = nullptr) { Open(key, '['); }
  void EndArray() { Close(']'); }

  // An int64 needs at most 20 characters with its sign, so 24 bytes of room always suffice.
  void Int(Key key, int64_t value) {
    Prefix(key);
    char* at = Room(24);
    used_ += static_cast<size_t>(std::to_chars(at, at + 24, value).ptr - at);
    // Spill runs only after a complete value, never after an opening or closing bracket.
    Spill();
  }
  void Bool(Key key, bool value) { Value(key, value ? "true" : "false"); }
  void Null(Key key) { Value(key, "null"); }
  void Real(Key key, double value) {
    // JSON has no NaN or infinity, so such a value is written as null under the same key.
    if (!std::isfinite(value)) return Null(key);
    char buffer[64];
    // to_chars without a precision gives the shortest text that reads back as the same double,
    // e.g. 90.0 as "90".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    Value(key, std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)));
  }
  void String(Key key, std::string_view value) {
    // Plain ASCII without anything to escape, the usual text, is written as it is.
    if (std::all_of(value.begin(), value.end(), [](char c) {
          const auto u = static_cast<unsigned char>(c);
          // Bytes 0x20 to 0x7E other than quote and backslash need neither escape nor conversion.
          return u >= 0x20 && u < 0x7F && c != '"' && c != '\\';
        })) {
      Prefix(key);
      // Room for the text and both quotes is taken once and filled by memcpy, instead of the
      // per-character appends of QuoteUtf8.
      char* at = Room(value.size() + 2);
      *at = '"';
      std::memcpy(at + 1, value.data(), value.size());
      at[value.size() + 1] = '"';
      used_ += value.size() + 2;
      Spill();
      return;
    }
    // Anything else, such as a byte of 0x80 or above or a line end, goes through the code-page
    // conversion and escaping.
    Value(key, Quote(value));
  }
  // A name of the file system: kept when it is UTF-8, else read in the code
  // page like the document's texts.
  void FileName(Key key, const std::string& value) {
    Value(key, QuoteUtf8(NameToUtf8(value, page_)));
  }
  // A length: host units under the key, mils under key + "Mil".
  void Length(Key key, int32_t units) {
    Int(key, units);
    char milKey[64];
    // Keys over 60 bytes are cut so that key plus "Mil" fits the 64-byte buffer; "x1" gives
    // "x1Mil".
    const size_t length = std::min<size_t>(key.Length(), sizeof milKey - 4);
    std::memcpy(milKey, key.Text(), length);
    std::memcpy(milKey + length, "Mil", 3);
    // A second member right after the first, so a length reads e.g. "x1": 254000, "x1Mil": 25.4.
    Prefix(Key(std::string_view(milKey, length + 3)));
    char* at = Room(24);
    // Mils go out as a bare JSON number, not quoted.
    used_ += static_cast<size_t>(WriteUnitsAsMils(at, units) - at);
    Spill();
  }
  void Layer(Key key, int layer) {
    BeginObject(key);
    Int("id", layer);
    // The names of the layers, asked of the host once each.
    if (layer >= 0 && layer < tarvex::kLayerCount) {
      // An empty entry means not asked yet, so a layer whose display name is empty is asked again
      // each time.
      std::string& name = layerNames_[static_cast<size_t>(layer)];
      if (name.empty()) name = tarvex::LayerDisplayName(layer);
      String("name", name);
    } else {
      // Ids outside the table are asked every time; nothing is cached for them.
      String("name", tarvex::LayerDisplayName(layer));
    }
    EndObject();
  }
  template <class T, size_t N>
  void IntArray(Key key, const std::array<T, N>& values, size_t from = 0) {
    BeginArray(key);
    // Each element goes through Int, so T must convert to int64_t.
    for (size_t i = from; i < N; ++i) Int(nullptr, values[i]);
    EndArray();
  }

 private:
  // An 8-bit text of the document as a JSON string in UTF-8, converted
  // from the code page; control characters are escaped.
  std::string Quote(std::string_view s) const { return QuoteUtf8(CodePageToUtf8(s, page_)); }
  static std::string QuoteUtf8(const std::string& utf8) {
    std::string q = "\"";
    for (const char ch : utf8) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"') q += "\\\"";
      else if (c == '\\') q += "\\\\";
      else if (c < 0x20 || c == 0x7F) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", c);
        q += esc;
      } else {
        q += ch;
      }
    }
    return q + "\"";
  }
  // Room for `n` more bytes at the end of the text.
  char* Room(size_t n) {
    if (used_ + n > capacity_) {
      // Growth at least doubles and adds 4096 bytes beyond the need, so appends stay amortised
      // constant; a pointer returned earlier is invalid after a growth.
      const size_t capacity = std::max(capacity_ * 2, used_ + n + 4096);
      auto larger = std::make_unique<char[]>(capacity);
      // Only the used part is copied; bytes past used_ are scratch, such as the spare spaces of
      // Indent.
      if (used_) std::memcpy(larger.get(), buffer_.get(), used_);
      buffer_ = std::move(larger);
      capacity_ = capacity;
    }
    // Callers write at this pointer and then add to used_ only what they wrote, which may be less
    // than n.
    return buffer_.get() + used_;
  }
  void Append(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  // The separator, line end, indentation and key. Keys are the writer's
  // own ASCII names: nothing to convert or escape.
  void Prefix(Key key) {
    const size_t length = key.Length();
    const size_t indent = first_.size() * 2;
    // Room covers a comma, a line end, the full 32-space run even when the indent is shorter, the
    // key, its opening quote and the closing quote, colon and space.
    char* at = Room(2 + std::max(indent, kIndentRun) + length + 4);
    char* const start = at;
    // At the top level, with nothing open, a value gets no separator or line end.
    if (!first_.empty()) {
      // first_.back() stays 1 until the open container's first member, so a comma goes before
      // every member but the first.
      if (!first_.back()) *at++ = ',';
      first_.back() = false;
      *at++ = '\n';
      Indent(at, indent);
      // Only the real indent is counted; the rest of the 32 spaces lies past used_ and is
      // overwritten later.
      at += indent;
    }
    if (!key.None()) {
      *at++ = '"';
      std::memcpy(at, key.Text(), length);
      at += length;
      std::memcpy(at, "\": ", 3);
      at += 3;
    }
    used_ += static_cast<size_t>(at - start);
  }
  void Value(Key key, std::string_view text) {
    Prefix(key);
    Append(text);
    Spill();
  }
  // With a sink, the text goes on once a piece is full.
  void Spill() {
    // A piece is handed on once the text reaches 1 MiB, so a piece runs over that by at most the
    // last value written.
    if (sink_ && used_ >= kPiece) HandOn();
  }
  // A full piece is written on a thread of its own while the next one is
  // made in the other buffer: the system's copy of a large document into
  // the file then overlaps with the making of it. One piece at most is on
  // its way, and the pieces reach the sink in order.
  void HandOn() {
    // Without a sink there is nothing to hand the text to, and what was made so far is discarded.
    if (!sink_) {
      used_ = 0;
      return;
    }
    // The previous piece must be written before its buffer is reused, which also keeps the pieces
    // in order.
    WaitForWrite();
    // The full buffer becomes the one being written, and the old writing buffer takes the new
    // text; the first time it has no storage and capacity 0, so Room allocates.
    std::swap(buffer_, writing_);
    std::swap(capacity_, writingCapacity_);
    const auto length = static_cast<std::streamsize>(used_);
    used_ = 0;
    try {
      // The lambda reaches writing_ and sink_ through this, so the writer must outlive the write,
      // which the destructor and WaitForWrite see to.
      write_ = std::async(std::launch::async, [this, length] { sink_->write(writing_.get(), length); });
    } catch (const std::system_error&) {  // no thread to be had: write it here
      // std::async throws this when no thread can be started; the write then finishes before
      // HandOn returns.
      sink_->write(writing_.get(), length);
    }
  }
  void WaitForWrite() {
    // get rather than wait, so an exception thrown by the write reaches the caller of Finish or
    // HandOn; the future is then no longer valid.
    if (write_.valid()) write_.get();
  }
  // 1 MiB, the size at which text is handed on.
  static constexpr size_t kPiece = size_t{1} << 20;
  // Indentation of up to kIndentRun spaces is copied as one run of that
  // length (the room for it is taken), which is quicker than a copy of the
  // exact length on every line; deeper lines take the exact length.
  static constexpr size_t kIndentRun = 32;
  static void Indent(char* at, size_t indent) {
    static constexpr char kSpaces[kIndentRun + 1] = "                                ";
    // All 32 spaces are copied even for a shorter indent; callers count only `indent` of them.
    if (indent <= kIndentRun) std::memcpy(at, kSpaces, kIndentRun);
    else std::memset(at, ' ', indent);
  }
  void Open(Key key, char bracket) {
    Prefix(key);
    *Room(1) = bracket;
    ++used_;
    // 1 marks the new container as still empty.
    first_.push_back(1);
  }
  void Close(char bracket) {
    // A container with no members closes right after its opening bracket, giving {} or [].
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) {
      // The closing bracket lines up with the parent, one level out from the members.
      const size_t indent = first_.size() * 2;
      char* at = Room(1 + std::max(indent, kIndentRun));
      *at = '\n';
      Indent(at + 1, indent);
      used_ += 1 + indent;
    }
    *Room(1) = bracket;
    ++used_;
  }

  // Display names per layer id, filled on first use by Layer.
  std::array<std::string, tarvex::kLayerCount> layerNames_;
  // The text being made: used_ bytes are valid, and capacity_ is the size allocated.
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0, capacity_ = 0;
  std::unique_ptr<char[]> writing_;  // the piece on its way to the sink
  size_t writingCapacity_ = 0;
  // The write of writing_ now under way; not valid when none is.
  std::future<void> write_;
  std::vector<uint8_t> first_;  // per open object or array: nothing written in it yet
  // Null for a writer that keeps the whole text.
  std::ostream* sink_ = nullptr;
  CodePage page_;
};

// What the writing of one document's objects needs: the host, and each
// net's members, gathered by one walk of the objects (asking the host for
// each net's members would walk them all once per net).
struct ObjectContext {
  // Objects with net 0 and the nets themselves are left out; members keep the order of AllObjects.
  explicit ObjectContext(const ITarvexHost& host) : Host(host) {
    for (THandle h : host.AllObjects())
      if (const Object* o = host.GetObject(h); o && o->Net != 0 && o->Kind != tarvex::kNet)
        NetMembers[o->Net].push_back(h);
  }
  const ITarvexHost& Host;
  // Looked up by net handle in WriteObject; a net with no members has no entry and gets an empty
  // array.
  std::unordered_map<THandle, std::vector<THandle>> NetMembers;
};

void WriteObject(Json& j, const ObjectContext& context, THandle handle);

// The stand-in host's names of the event-router messages the importers send
// (docs/json.md); the editor gives them their meaning.
std::string EventName(int64_t code) {
  // Codes not listed give "unknown"; the number itself is still written under "code" beside the
  // name.
  switch (code) {
    case 2: return "polygonOnBoard";
    case 3: return "polygonMade";
    case 7: return "boardRedraw";
    case 8: return "libraryBegin";
    case 10: return "libraryRedraw";
    case 11: return "libraryChanged";
    case 12: return "boardChanged";
    case 13: return "importStarted";
    case 14: return "changesEnded";
    default: return "unknown";
  }
}

void WriteHandle(Json& j, Key key, THandle handle) {
  // Handle 0 means none and is written as null.
  if (handle) j.Int(key, handle);
  else j.Null(key);
}

void WriteNet(Json& j, const ITarvexHost& host, THandle net) {
  // No net gives "net": null rather than an object.
  if (!net) return j.Null("net");
  j.BeginObject("net");
  j.Int("handle", net);
  const Object* n = host.GetObject(net);
  // The name is null when the handle does not lead to a net object.
  if (n && n->Kind == tarvex::kNet) j.String("name", n->Name);
  else j.Null("name");
  j.EndObject();
}

void WriteBounds(Json& j, const ITarvexHost& host, THandle handle) {
  tarvex::Rect r;
  // When the host gives no rectangle, the bounds member is left out entirely, not written as null.
  if (!host.BoundingRectangle(handle, r)) return;
  j.BeginObject("bounds");
  j.Length("x1", r.X1);
  j.Length("y1", r.Y1);
  j.Length("x2", r.X2);
  j.Length("y2", r.Y2);
  j.EndObject();
}

void WriteCommon(Json& j, const Object& o) {
  // Written last for every kind, the default case included.
  j.Int("flags", o.Flags);
  j.Int("bitField2", o.BitField2);
  j.Int("bitField3", o.BitField3);
  j.Int("extraWord", o.ExtraWord);
  j.Int("extraByte", o.ExtraByte);
  j.Int("extraLong", o.ExtraLong);
}

void WritePadLayers(Json& j, const Object& o) {
  const auto triple = [&](Key key, int32_t x, int32_t y, uint8_t shape) {
    j.BeginObject(key);
    j.Length("xSize", x);
    j.Length("ySize", y);
    j.Int("shape", shape);
    j.EndObject();
  };
  triple("top", o.TopXSize, o.TopYSize, o.TopShape);
  triple("mid", o.MidXSize, o.MidYSize, o.MidShape);
  triple("bottom", o.BottomXSize, o.BottomYSize, o.BottomShape);
  j.Int("stackMode", o.StackMode);
  // Per-layer sizes appear only in per-layer stack mode; otherwise the three triples above are all
  // there is.
  if (o.StackMode == tarvex::kStackPerLayer) {
    const tarvex::ObjectRecords& records = o.Records();
    j.BeginArray("perLayer");
    // Indices from kTopLayer to kBottomLayer inclusive into the per-layer record arrays.
    for (size_t l = tarvex::kTopLayer; l <= tarvex::kBottomLayer; ++l) {
      j.BeginObject();
      j.Int("layer", static_cast<int64_t>(l));
      j.Length("xSize", records.XSizeOnLayer[l]);
      j.Length("ySize", records.YSizeOnLayer[l]);
      j.Int("shape", records.ShapeOnLayer[l]);
      j.EndObject();
    }
    j.EndArray();
  }
}

void WriteRule(Json& j, const Object& o) {
  const tarvex::ObjectRecords& r = o.Records();
  j.String("name", o.Name);
  j.Int("ruleKind", r.RuleKind);
  j.Int("ruleAux1", r.RuleAux1);
  j.Int("ruleAux2", r.RuleAux2);
  j.BeginArray("scopes");
  // Each scope is its own array of subscopes, so scopes is an array of arrays.
  for (const auto& scope : r.Scopes) {
    j.BeginArray();
    for (const tarvex::Subscope& s : scope) {
      j.BeginObject();
      j.Int("kind", s.Kind);
      j.String("name", s.Name);
      j.Layer("layer", s.LayerId);
      j.Int("objectKinds", s.KindId);
      j.IntArray("values", s.Values);
      j.EndObject();
    }
    j.EndArray();
  }
  j.EndArray();
  j.Length("clearanceGap", r.ClearanceGap);
  // Widths holds the maximum, minimum and preferred width at indices 0, 1 and 2.
  j.Length("maxWidth", r.Widths[0]);
  j.Length("minWidth", r.Widths[1]);
  j.Length("preferredWidth", r.Widths[2]);
  j.Length("maxLength", r.MaxLength);
  j.Length("minLength", r.MinLength);
  j.BeginArray("viaStyle");
  // Each via-style value is wrapped in an object, which lets it carry its Mil twin.
  for (int32_t v : r.ViaStyle) {
    j.BeginObject();
    j.Length("value", v);
    j.EndObject();
  }
  j.EndArray();
  j.BeginObject("confinement");
  j.Int("kind", r.ConfinementKind);
  // The confinement rectangle holds minX, minY, maxX and maxY at indices 0 to 3.
  j.Length("minX", r.ConfinementRect[0]);
  j.Length("minY", r.ConfinementRect[1]);
  j.Length("maxX", r.ConfinementRect[2]);
  j.Length("maxY", r.ConfinementRect[3]);
  j.Layer("layer", r.ConfinementLayer);
  j.EndObject();
  j.IntArray("record", r.RuleRecord);
}

void WriteObject(Json& j, const ObjectContext& context, THandle handle) {
  const ITarvexHost& host = context.Host;
  const Object* p = host.GetObject(handle);
  j.BeginObject();
  j.Int("handle", handle);
  // A handle the host cannot resolve still gets an entry: {"handle": h, "kind": "missing"}.
  if (!p) {
    j.String("kind", "missing");
    j.EndObject();
    return;
  }
  const Object& o = *p;
  // Both the kind's name and its number are written.
  j.String("kind", tarvex::KindName(o.Kind));
  j.Int("kindId", o.Kind);
  WriteHandle(j, "owner", o.Owner);
  switch (o.Kind) {
    case tarvex::kTrack:
      j.Layer("layer", o.Layer);
      WriteNet(j, host, o.Net);
      j.Length("x", o.X);
      j.Length("y", o.Y);
      j.Length("x2", o.X2);
      j.Length("y2", o.Y2);
      j.Length("width", o.Width);
      j.Int("aux1", o.Aux1);
      j.Int("aux2", o.Aux2);
      j.Int("aux3", o.Aux3);
      break;
    case tarvex::kArc:
      j.Layer("layer", o.Layer);
      WriteNet(j, host, o.Net);
      j.Length("x", o.X);
      j.Length("y", o.Y);
      j.Length("radius", o.Radius);
      j.Real("startAngle", o.StartAngle);
      j.Real("endAngle", o.EndAngle);
      j.Length("width", o.Width);
      j.Int("aux1", o.Aux1);
      break;
    case tarvex::kFill:
      j.Layer("layer", o.Layer);
      WriteNet(j, host, o.Net);
      j.Length("x", o.X);
      j.Length("y", o.Y);
      j.Length("x2", o.X2);
      j.Length("y2", o.Y2);
      j.Real("rotation", o.Rotation);
      j.Int("aux1", o.Aux1);
      break;
    case tarvex::kVia:
      j.Layer("layer", o.Layer);
      WriteNet(j, host, o.Net);
      j.Length("x", o.X);
      j.Length("y", o.Y);
      j.Length("size", o.Size);
      j.Length("holeSize", o.HoleSize);
      j.Layer("startLayer", o.StartLayer);
      j.Layer("endLayer", o.EndLayer);
      break;
    case tarvex::kText:
      j.Layer("layer", o.Layer);
      WriteNet(j, host, o.Net);
      j.String("text", o.Text);
      j.Length("x", o.X);
      j.Length("y", o.Y);
      j.Length("height", o.Height);
      j.Length("strokeWidth", o.StrokeWidth);
      j.Int("font", o.Font);
      j.Real("rotation", o.Rotation);
      j.Bool("mirrored", o.Mirrored != 0);
      j.Int("aux2", o.Aux2);
      j.Int("aux3", o.Aux3);
      WriteBounds(j, host, handle);
      break;
    case tarvex::kPad:
      j.Layer("layer", o.Layer);
      WriteNet(j, host, o.Net);
      j.String("name", o.Name);
      j.Length("x", o.X);
      j.Length("y", o.Y);
      j.Real("rotation", o.Rotation);
      j.Length("holeSize", o.HoleSize);
      WritePadLayers(j, o);
      j.Int("padAux1", o.PadAux1);
      j.Int("padAux2", o.PadAux2);
      break;
    case tarvex::kPolygon:
    case tarvex::kBoardOutline: {
      j.Layer("layer", o.Layer);
      WriteNet(j, host, o.Net);
      j.Int("hatchStyle", o.HatchStyle);
      j.Length("gridSize", o.GridSize);
      j.Length("trackWidth", o.TrackWidth);
      j.Int("removeIslands", o.RemoveIslands);
      j.Int("polyOption", o.PolyOption);
      j.Int("onInternalPlane", o.OnInternalPlane);
      j.Int("polyAux1", o.PolyAux1);
      j.Int("polyAux2", o.PolyAux2);
      j.Int("polyAux3", o.PolyAux3);
      j.Int("vertexCount", o.VertexCount);
      j.BeginArray("vertices");
      // The vertices written are capped at the records held: a VertexCount of 10 with 8 records
      // writes 8 while vertexCount still says 10, and a negative count writes none.
      const int n = std::min<int>(o.VertexCount, static_cast<int>(o.Records().Vertices.size()));
      for (int i = 0; i < n; ++i) {
        const pcbabi::TVertexRecord& v = o.Records().Vertices[static_cast<size_t>(i)];
        j.BeginObject();
        j.Int("kind", v.Kind);
        j.Length("x", v.X);
        j.Length("y", v.Y);
        j.EndObject();
      }
      j.EndArray();
      break;
    }
    case tarvex::kComponent: {
      j.Layer("layer", o.Layer);
      j.String("pattern", o.Extras().Pattern);
      j.Length("x", o.X);
      j.Length("y", o.Y);
      j.Real("rotation", o.Rotation);
      j.Bool("designatorVisible", o.DesignatorVisible != 0);
      j.Bool("commentVisible", o.CommentVisible != 0);
      j.Int("channelOffset", o.ChannelOffset);
      j.Int("componentKind", o.ComponentKind);
      j.Int("compAux1", o.CompAux1);
      j.Int("compAux2", o.CompAux2);
      j.Int("compExtra1", o.CompExtra1);
      j.Int("compExtra2", o.CompExtra2);
      j.Int("compExtra3", o.CompExtra3);
      j.Int("compExtra4", o.CompExtra4);
      j.BeginArray("sourceLinks");
      for (const std::string& s : o.Extras().SourceLinks) j.String(nullptr, s);
      j.EndArray();
      j.BeginArray("designator");
      // Designator and comment are arrays of zero or one full object, nested by recursion, so an
      // absent text gives an empty array rather than null.
      if (o.DesignatorText) WriteObject(j, context, o.DesignatorText);
      j.EndArray();
      j.BeginArray("comment");
      if (o.CommentText) WriteObject(j, context, o.CommentText);
      j.EndArray();
      WriteBounds(j, host, handle);
      j.BeginArray("primitives");
      // Primitives are written in full inside the component, not as handles.
      for (THandle h : o.Extras().Primitives) WriteObject(j, context, h);
      j.EndArray();
      break;
    }
    case tarvex::kNet: {
      j.String("name", o.Name);
      j.Int("netAux1", o.NetAux1);
      j.Int("netAux2", o.NetAux2);
      j.BeginArray("members");
      // Members come from the context's single walk, written as handles only.
      if (const auto members = context.NetMembers.find(handle); members != context.NetMembers.end())
        for (THandle h : members->second) j.Int(nullptr, h);
      j.EndArray();
      break;
    }
    case tarvex::kClass:
      j.String("name", o.Name);
      j.Int("memberKind", o.MemberKind);
      j.Int("classAux", o.ClassAux);
      j.BeginArray("members");
      for (const std::string& m : o.Records().Members) j.String(nullptr, m);
      j.EndArray();
      break;
    case tarvex::kRule:
      WriteRule(j, o);
      break;
    case tarvex::kFromTo:
      WriteNet(j, host, o.Net);
      j.Length("x", o.X);
      j.Length("y", o.Y);
      j.Layer("fromLayer", o.FromLayer);
      j.Length("x2", o.X2);
      j.Length("y2", o.Y2);
      j.Layer("toLayer", o.ToLayer);
      break;
    case tarvex::kManualFromTo:
      j.BeginArray("texts");
      for (const std::string& s : o.Records().ManualTexts) j.String(nullptr, s);
      j.EndArray();
      j.Int("value", o.ManualValue);
      break;
    case tarvex::kCoordinate:
      j.Layer("layer", o.Layer);
      j.Length("x", o.X);
      j.Length("y", o.Y);
      j.IntArray("values", o.CoordinateValues);
      break;
    case tarvex::kDimension:
      j.IntArray("record", o.Records().DimensionRecord);
      j.IntArray("extRecord", o.Records().ExtDimensionRecord);
      j.BeginArray("references");
      for (const auto& r : o.Records().References) j.IntArray(nullptr, r);
      j.EndArray();
      break;
    // Other kinds get only handle, kind, owner and the common fields.
    default:
      break;
  }
  WriteCommon(j, o);
  j.EndObject();
}

void WriteBoard(Json& j, const Document& d) {
  j.BeginObject("board");
  j.FileName("fileName", d.Path);
  j.Int("boardAux", d.BoardAux);
  j.IntArray("record", d.BoardRecord);
  // The copper stack from its top, following the neighbours.
  j.BeginArray("stack");
  int start = 0;
  // The top of the stack is the first layer with no previous neighbour but a next one; when there
  // is none, start stays 0 and the stack is empty.
  for (int id = 1; id <= tarvex::kLastLayer && !start; ++id)
    if (d.Layers[static_cast<size_t>(id)].PrevLayer == 0 &&
        d.Layers[static_cast<size_t>(id)].NextLayer != 0)
      start = id;
  // Follows NextLayer until it leaves 1..kLastLayer, so 0 ends the chain; steps caps the walk at
  // kLastLayer layers, so a cycle in the links cannot loop forever.
  for (int id = start, steps = 0; id >= 1 && id <= tarvex::kLastLayer && steps < tarvex::kLastLayer;
       id = d.Layers[static_cast<size_t>(id)].NextLayer, ++steps)
    j.Layer(nullptr, id);
  j.EndArray();
  j.BeginArray("layers");
  // Every layer slot from 1 up is written, used or not; index 0 is skipped.
  for (size_t id = 1; id <= tarvex::kLastLayer; ++id) {
    const tarvex::LayerState& l = d.Layers[id];
    j.BeginObject();
    j.Int("id", static_cast<int64_t>(id));
    j.String("identifier", tarvex::LayerIdentifier(static_cast<int>(id)));
    j.String("name", l.Name);
    j.Length("copperThickness", l.CopperThickness);
    j.Int("prevLayer", l.PrevLayer);
    j.Int("nextLayer", l.NextLayer);
    j.Int("layerAux1", l.LayerAux1);
    j.Int("layerAux2", l.LayerAux2);
    j.Int("layerAux3", l.LayerAux3);
    j.Int("info", l.Info);
    j.BeginObject("dielectric");
    j.String("material", l.DielectricMaterial);
    j.Int("type", l.DielectricType);
    j.Real("constant", l.DielectricConstant);
    j.Length("height", l.DielectricHeight);
    j.EndObject();
    j.EndObject();
  }
  j.EndArray();
  j.BeginArray("internalPlaneNets");
  // The internal planes as the id range kInternalPlane1 to kInternalPlane16 inclusive.
  for (size_t id = tarvex::kInternalPlane1; id <= tarvex::kInternalPlane16; ++id) {
    j.BeginObject();
    j.Int("layer", static_cast<int64_t>(id));
    j.String("name", d.Layers[id].Name);
    j.String("net", d.Layers[id].NetName);
    j.EndObject();
  }
  j.EndArray();
  j.BeginArray("layerPairs");
  for (const tarvex::LayerPair& p : d.LayerPairs) {
    j.BeginObject();
    j.Layer("layer1", p.Layer1);
    j.Layer("layer2", p.Layer2);
    j.Int("pairAux1", p.PairAux1);
    j.Int("pairAux2", p.PairAux2);
    j.EndObject();
  }
  j.EndArray();
  j.BeginObject("options");
  j.IntArray("grids", d.Grids);
  j.IntArray("output", d.OutputOptions);
  // The plot, flip and composite tables are written from index 1; index 0 is left out.
  j.IntArray("plotLayers", d.PlotLayers, 1);
  j.IntArray("flipLayers", d.FlipLayers, 1);
  j.IntArray("gerber", d.GerberOptions);
  j.IntArray("printer", d.PrinterOptions);
  j.BeginArray("plotterPens");
  // Pen 0 is skipped, and each pen's record is an array of its own.
  for (size_t pen = 1; pen < d.PlotterPens.size(); ++pen) j.IntArray(nullptr, d.PlotterPens[pen]);
  j.EndArray();
  j.IntArray("compositeLayers", d.CompositeLayers, 1);
  j.IntArray("placer", d.PlacerOptions);
  j.IntArray("changeOrder", d.ChangeOrderOptions);
  j.EndObject();
  j.BeginObject("externalDielectrics");
  const auto dielectric = [&](Key key, const tarvex::Dielectric& e) {
    j.BeginObject(key);
    j.String("material", e.Material);
    j.Int("type", e.Type);
    j.Real("constant", e.Constant);
    j.Length("height", e.Height);
    j.EndObject();
  };
  dielectric("top", d.TopDielectric);
  dielectric("bottom", d.BottomDielectric);
  j.EndObject();
  j.EndObject();
}

void CountInto(const ITarvexHost& host, THandle handle, std::map<std::string, int>& counts) {
  const Object* o = host.GetObject(handle);
  if (!o) return;
  // Every object counts once under its kind name; only components are descended into, nested ones
  // included.
  ++counts[tarvex::KindName(o->Kind)];
  if (o->Kind != tarvex::kComponent) return;
  for (THandle h : o->Extras().Primitives) CountInto(host, h, counts);
  if (o->DesignatorText) CountInto(host, o->DesignatorText, counts);
  // A comment text with the same handle as the designator is not counted twice.
  if (o->CommentText && o->CommentText != o->DesignatorText)
    CountInto(host, o->CommentText, counts);
}

}  // namespace

std::map<std::string, int> CountObjects(const ITarvexHost& host, THandle board) {
  std::map<std::string, int> counts;
  const Document* d = host.GetDocument(board);
  // An unknown board gives an empty map.
  if (!d) return counts;
  // A library's objects are those of all its components; the current component plays no part.
  if (d->IsLibrary()) {
    for (const tarvex::LibraryComponent& c : d->Library)
      for (THandle h : c.Objects) CountInto(host, h, counts);
  } else {
    for (THandle h : d->Objects) CountInto(host, h, counts);
  }
  return counts;
}

namespace {

void WriteDocument(Json& j, const ITarvexHost& host, THandle board) {
  j.BeginObject();
  const Document* d = host.GetDocument(board);
  // An unknown board still gives valid JSON: {"document": null}.
  if (!d) {
    j.Null("document");
    j.EndObject();
    return;
  }
  j.BeginObject("document");
  j.String("kind", d->Kind);
  j.FileName("path", d->Path);
  j.Int("board", d->Board);
  // Whether this board is the host's current one at the time of writing.
  j.Bool("current", host.CurrentBoard() == board);
  j.EndObject();
  WriteBoard(j, *d);
  // Built after the board part and before any object, with one walk over all the host's objects;
  // it lives until the document is written.
  const ObjectContext context(host);
  if (d->IsLibrary()) {
    j.BeginArray("library");
    for (size_t i = 0; i < d->Library.size(); ++i) {
      j.BeginObject();
      j.String("name", d->Library[i].Name);
      // Marks the component whose index equals CurrentComponent; an index outside the library
      // marks none.
      j.Bool("current", static_cast<int>(i) == d->CurrentComponent);
      j.BeginArray("objects");
      for (THandle h : d->Library[i].Objects) WriteObject(j, context, h);
      j.EndArray();
      j.EndObject();
    }
    j.EndArray();
  } else {
    j.BeginArray("objects");
    for (THandle h : d->Objects) WriteObject(j, context, h);
    j.EndArray();
  }
  j.BeginObject("counts");
  // Counts come from a second walk by CountObjects, and the map yields kinds in sorted order;
  // Key(kind) points into the map's string, which lives through the loop.
  for (const auto& [kind, count] : CountObjects(host, board)) j.Int(Key(kind), count);
  j.EndObject();
  j.BeginObject("log");
  j.BeginArray("progress");
  // The logs come from the host as a whole; the shown code does not filter them by board.
  for (const tarvex::ProgressRun& p : host.Progress()) {
    j.BeginObject();
    j.String("title", p.Title);
    j.Int("total", p.Total);
    j.Int("updates", p.Updates);
    j.Bool("finished", p.Finished);
    j.EndObject();
  }
  j.EndArray();
  j.BeginArray("events");
  for (const tarvex::EventMessage& e : host.Events()) {
    j.BeginObject();
    j.Int("sender", e.Sender);
    j.Int("receiver", e.Receiver);
    j.Int("code", e.Code);
    j.String("name", EventName(e.Code));
    j.Int("data", e.Data);
    j.EndObject();
  }
  j.EndArray();
  j.BeginArray("commands");
  for (const tarvex::CommandRecord& c : host.Commands()) {
    j.BeginObject();
    j.String("route", c.Route);
    j.String("process", c.Process);
    j.String("request", c.Request);
    j.String("answer", c.Answer);
    j.Int("status", c.Status);
    j.EndObject();
  }
  j.EndArray();
  j.EndObject();
  j.EndObject();
}

}  // namespace

std::string DocumentJson(const ITarvexHost& host, THandle board, CodePage page) {
  // Without a sink the whole text stays in memory, and Take returns it with a final line end.
  Json j(page);
  WriteDocument(j, host, board);
  return j.Take();
}

void WriteDocumentJson(const ITarvexHost& host, THandle board, std::ostream& out, CodePage page) {
  // Pieces go to out as they fill; Finish sends the last one and waits, and without it the text
  // still held would never reach out.
  Json j(page, &out);
  WriteDocument(j, host, board);
  j.Finish();
}

}  // namespace pcbhost
