#include "host/pcbhost/KicadExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "host/pcbhost/SvgExport.h"

namespace pcbhost {

namespace {

namespace fs = std::filesystem;
using tarvex::Document;
using tarvex::ITarvexHost;
using tarvex::Object;
using tarvex::THandle;

// A KiCad layer: its number in the board file (F.Cu 0, In1.Cu 1, ...,
// B.Cu 31, B.Adhes 32, ..., User.9 58) and its name; -1 and "" for none.
struct KicadLayer {
  int Number = -1;
  std::string Name;
  bool Exists() const { return Number >= 0; }
};

// The layer table of one document: host layer id -> KiCad layer, and the
// board's copper stack. The copper rows come from the document's stack
// (docs/kicad-export.md), the others from a fixed table; the user's rows
// change either.
struct KicadLayerTable {
  std::array<KicadLayer, tarvex::kLayerCount> Rows;
  int CopperCount = 2;               // an even number, 2 to 32
  std::array<bool, 32> Power{};      // inner copper layers (by KiCad number) that are planes
  std::array<std::string, 59> UserNames;  // the host's name of a non-copper KiCad layer
  int EdgeLayer = 0;                 // host layer outlining the board, 0 for none
};

// ---- The host document, as this writer reads it ---------------------------------
//
// Everything the writer knows of the host's model is read in this section,
// into the plain records below; the rest of the file works on them only.

struct Pt {
  double X = 0, Y = 0;  // host units, Y up
};

// The copper a pad shows on one layer.
struct PadCopper {
  int32_t X = 0, Y = 0;
  uint8_t Shape = 0;
  bool operator==(const PadCopper&) const = default;
};

struct Item {
  THandle Handle = 0;
  uint8_t Kind = 0;
  uint8_t Layer = 0;
  THandle Net = 0;
  int32_t X = 0, Y = 0, X2 = 0, Y2 = 0;
  int32_t Width = 0, Radius = 0;
  double StartAngle = 0, EndAngle = 0, Rotation = 0;
  int32_t Size = 0, HoleSize = 0;
  uint8_t StartLayer = 0, EndLayer = 0;
  int32_t Height = 0, StrokeWidth = 0;
  bool Mirrored = false;
  std::string Text;  // a text's string, a pad's name
  // Pad: its copper on each copper layer 1 to 32, as its stack gives it.
  std::array<PadCopper, 33> Copper{};
  // Polygon and board outline.
  uint8_t HatchStyle = 0;
  int32_t GridSize = 0, TrackWidth = 0;
  bool RemoveIslands = false;
  std::vector<Pt> Vertices;
  // Component.
  std::string Pattern;
  bool Bottom = false;
  THandle Designator = 0, Comment = 0;
  bool DesignatorVisible = false, CommentVisible = false;
  std::vector<THandle> Primitives;
};

Item ReadItem(const Object& o) {
  Item it;
  it.Handle = o.Handle;
  it.Kind = o.Kind;
  it.Layer = o.Layer;
  it.Net = o.Net;
  it.X = o.X, it.Y = o.Y, it.X2 = o.X2, it.Y2 = o.Y2;
  it.Width = o.Width;
  it.Radius = o.Radius;
  it.StartAngle = o.StartAngle, it.EndAngle = o.EndAngle;
  it.Rotation = o.Rotation;
  it.Size = o.Size, it.HoleSize = o.HoleSize;
  it.StartLayer = o.StartLayer, it.EndLayer = o.EndLayer;
  it.Height = o.Height, it.StrokeWidth = o.StrokeWidth;
  it.Mirrored = o.Mirrored != 0;
  switch (o.Kind) {
    case tarvex::kText: it.Text = o.Text; break;
    case tarvex::kPad:
      it.Text = o.Name;
      for (size_t l = tarvex::kTopLayer; l <= tarvex::kBottomLayer; ++l) {
        PadCopper c{o.TopXSize, o.TopYSize, o.TopShape};
        if (o.StackMode == tarvex::kStackPerLayer)
          c = {o.Records().XSizeOnLayer[l], o.Records().YSizeOnLayer[l], o.Records().ShapeOnLayer[l]};
        else if (o.StackMode == tarvex::kStackTopMidBottom && l == tarvex::kBottomLayer)
          c = {o.BottomXSize, o.BottomYSize, o.BottomShape};
        else if (o.StackMode == tarvex::kStackTopMidBottom && l != tarvex::kTopLayer)
          c = {o.MidXSize, o.MidYSize, o.MidShape};
        it.Copper[l] = c;
      }
      break;
    case tarvex::kPolygon:
    case tarvex::kBoardOutline: {
      it.HatchStyle = o.HatchStyle;
      it.GridSize = o.GridSize, it.TrackWidth = o.TrackWidth;
      it.RemoveIslands = o.RemoveIslands != 0;
      const int n = std::clamp(o.VertexCount, 0, static_cast<int>(o.Records().Vertices.size()));
      it.Vertices.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const pcbabi::TVertexRecord& v = o.Records().Vertices[static_cast<size_t>(i)];
        const int32_t x = v.X, y = v.Y;  // packed fields, copied out
        it.Vertices.push_back({static_cast<double>(x), static_cast<double>(y)});
      }
      break;
    }
    case tarvex::kComponent:
      it.Pattern = o.Extras().Pattern;
      it.Bottom = o.Layer == tarvex::kBottomLayer;
      it.Designator = o.DesignatorText, it.Comment = o.CommentText;
      it.DesignatorVisible = o.DesignatorVisible != 0;
      it.CommentVisible = o.CommentVisible != 0;
      it.Primitives = o.Extras().Primitives;
      break;
    default:
      break;
  }
  return it;
}

struct Scope {
  uint8_t Kind = 0;
  std::string Name;
  uint8_t Layer = 0;
  uint8_t ObjectKinds = 0;
};

struct Rule {
  uint8_t Kind = 0;
  std::string Name;
  std::array<std::vector<Scope>, 2> Scopes;
  int32_t Clearance = 0;
  std::array<int32_t, 3> Widths{};  // maximum, minimum, preferred
  int32_t MaxLength = 0, MinLength = 0;
  std::array<int32_t, 3> ViaHoles{}, ViaSizes{};
};

// One document: its objects (a board's, or each library component's), its
// nets, classes and rules, its copper stack and its planes' nets.
struct HostDocument {
  const ITarvexHost* Host = nullptr;
  bool Library = false;
  std::string Path;
  std::vector<THandle> Objects;  // a board's objects in order
  std::vector<std::pair<std::string, std::vector<THandle>>> Components;  // a library's
  std::vector<std::pair<THandle, std::string>> Nets;                    // in order
  std::vector<std::pair<std::string, std::vector<std::string>>> NetClasses;
  int ComponentClasses = 0;
  std::vector<Rule> Rules;
  int OtherObjects = 0;  // dimensions, coordinates, from-tos
  std::vector<int> Stack;  // copper layers linked from the top
  std::array<std::string, tarvex::kLayerCount> PlaneNets;  // "" for none

  const Object* Get(THandle h) const { return Host->GetObject(h); }
  bool Bounds(THandle h, tarvex::Rect& r) const { return Host->BoundingRectangle(h, r); }
};

bool ReadDocument(const ITarvexHost& host, THandle board, HostDocument& doc) {
  const Document* d = host.GetDocument(board);
  if (!d) return false;
  doc.Host = &host;
  doc.Library = d->IsLibrary();
  doc.Path = d->Path;
  if (doc.Library) {
    for (const tarvex::LibraryComponent& c : d->Library) doc.Components.emplace_back(c.Name, c.Objects);
  } else {
    doc.Objects = d->Objects;
  }
  for (const THandle h : d->Objects) {
    const Object* o = host.GetObject(h);
    if (!o) continue;
    switch (o->Kind) {
      case tarvex::kNet: doc.Nets.emplace_back(h, o->Name); break;
      case tarvex::kClass:
        if (o->MemberKind == 0) doc.NetClasses.emplace_back(o->Name, o->Records().Members);
        else ++doc.ComponentClasses;
        break;
      case tarvex::kRule: {
        const tarvex::ObjectRecords& records = o->Records();
        Rule r;
        r.Kind = records.RuleKind;
        r.Name = o->Name;
        for (size_t s = 0; s < 2; ++s)
          for (const tarvex::Subscope& sub : records.Scopes[s])
            r.Scopes[s].push_back({sub.Kind, sub.Name, sub.LayerId, sub.KindId});
        r.Clearance = records.ClearanceGap;
        r.Widths = records.Widths;
        r.MaxLength = records.MaxLength, r.MinLength = records.MinLength;
        for (size_t i = 0; i < 3; ++i) r.ViaHoles[i] = records.ViaStyle[i], r.ViaSizes[i] = records.ViaStyle[i + 3];
        doc.Rules.push_back(std::move(r));
        break;
      }
      case tarvex::kDimension:
      case tarvex::kCoordinate:
      case tarvex::kFromTo:
      case tarvex::kManualFromTo:
        ++doc.OtherObjects;
        break;
      default:
        break;
    }
  }
  // The copper stack, from the layer without a previous one.
  int start = 0;
  for (int id = 1; id <= tarvex::kLastLayer && !start; ++id)
    if (d->Layers[static_cast<size_t>(id)].PrevLayer == 0 && d->Layers[static_cast<size_t>(id)].NextLayer != 0)
      start = id;
  std::array<bool, tarvex::kLayerCount> seen{};
  for (int id = start; id >= 1 && id <= tarvex::kLastLayer && !seen[static_cast<size_t>(id)];
       id = d->Layers[static_cast<size_t>(id)].NextLayer) {
    seen[static_cast<size_t>(id)] = true;
    if (tarvex::IsCopperLayer(id) || tarvex::IsPlaneLayer(id)) doc.Stack.push_back(id);
  }
  for (int id = tarvex::kInternalPlane1; id <= tarvex::kInternalPlane16; ++id) {
    const std::string& net = d->Layers[static_cast<size_t>(id)].NetName;
    if (!net.empty() && net != "(No Net)") doc.PlaneNets[static_cast<size_t>(id)] = net;
  }
  return true;
}

// ---- Numbers ------------------------------------------------------------------------

// Host units are 1/10000 mil = 2.54 nm; KiCad counts whole nanometres.
int64_t Nm(double units) { return std::llround(units * 2.54); }

// A length in nanometres as KiCad's millimetres, exactly.
void AppendMm(std::string& out, int64_t nm) {
  if (nm < 0) out += '-';
  const uint64_t a = nm < 0 ? static_cast<uint64_t>(-nm) : static_cast<uint64_t>(nm);
  out += std::to_string(a / 1000000);
  uint64_t frac = a % 1000000;
  if (frac == 0) return;
  char digits[7];
  for (int i = 5; i >= 0; --i, frac /= 10) digits[i] = static_cast<char>('0' + frac % 10);
  int n = 6;
  while (digits[n - 1] == '0') --n;
  out += '.';
  out.append(digits, static_cast<size_t>(n));
}

// Degrees in [0, 360) with at most six decimals, never in the locale's form.
std::string Degrees(double degrees) {
  if (!std::isfinite(degrees)) degrees = 0;
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  char buffer[64];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, r, std::chars_format::fixed, 6);
  char* end = res.ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  std::string s(buffer, end);
  return s == "360" || s == "-0" ? "0" : s;
}

void SinCos(double degrees, double& s, double& c) {
  double r = std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0;
  if (r < 0) r += 360.0;
  if (r == 0.0) s = 0, c = 1;
  else if (r == 90.0) s = 1, c = 0;
  else if (r == 180.0) s = 0, c = -1;
  else if (r == 270.0) s = -1, c = 0;
  else s = std::sin(r * 0.017453292519943295769), c = std::cos(r * 0.017453292519943295769);
}

// A point of KiCad: nanometres, Y down.
struct KPoint {
  int64_t X = 0, Y = 0;
  bool operator==(const KPoint&) const = default;
};

KPoint ToKicad(double x, double y) { return {Nm(x), -Nm(y)}; }

// KiCad turns a footprint's local points by its orientation as this does
// (tenths of a degree, whole nanometres), so local points can be chosen that
// land exactly where the host has them.
KPoint KicadRotate(KPoint p, double decidegrees) {
  double a = std::fmod(decidegrees, 3600.0);
  if (a < 0) a += 3600.0;
  if (a == 0) return p;
  if (a == 900) return {p.Y, -p.X};
  if (a == 1800) return {-p.X, -p.Y};
  if (a == 2700) return {-p.Y, p.X};
  const double f = a * 3.14159265358979323846 / 1800.0;
  const double s = std::sin(f), c = std::cos(f);
  const double x = static_cast<double>(p.Y) * s + static_cast<double>(p.X) * c;
  const double y = static_cast<double>(p.Y) * c - static_cast<double>(p.X) * s;
  const auto round = [](double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); };
  return {round(x), round(y)};
}

// The place of a footprint: its position and orientation as KiCad reads
// them back from the file.
struct Placement {
  KPoint Origin;
  std::string Angle;     // as written
  double Decidegrees = 0;  // as KiCad reads it

  explicit Placement(KPoint origin = {}, double degrees = 0) : Origin(origin), Angle(Degrees(degrees)) {
    double d = 0;
    std::from_chars(Angle.data(), Angle.data() + Angle.size(), d);
    Decidegrees = d * 10.0;
  }

  // The local point that KiCad turns and moves onto `world`, or as near to
  // it as KiCad's whole nanometres allow (`world` unrounded, in
  // nanometres, Y down).
  KPoint Local(double worldX, double worldY) const {
    const double dx = worldX - static_cast<double>(Origin.X), dy = worldY - static_cast<double>(Origin.Y);
    const KPoint guess = KicadRotate({std::llround(dx), std::llround(dy)}, -Decidegrees);
    if (std::fmod(Decidegrees, 900.0) == 0) return guess;
    KPoint best = guess;
    double bestError = -1;
    for (int64_t ox = -1; ox <= 1; ++ox)
      for (int64_t oy = -1; oy <= 1; ++oy) {
        const KPoint c{guess.X + ox, guess.Y + oy};
        const KPoint back = KicadRotate(c, Decidegrees);
        const double e = std::hypot(static_cast<double>(back.X) - dx, static_cast<double>(back.Y) - dy);
        if (bestError < 0 || e < bestError) bestError = e, best = c;
      }
    return best;
  }
  KPoint Local(KPoint world) const {
    return Local(static_cast<double>(world.X), static_cast<double>(world.Y));
  }
};

// ---- Layers -------------------------------------------------------------------------

struct NamedLayer {
  int Number;
  const char* Name;
};
constexpr NamedLayer kNonCopper[] = {
    {32, "B.Adhes"},   {33, "F.Adhes"},   {34, "B.Paste"},  {35, "F.Paste"},   {36, "B.SilkS"},
    {37, "F.SilkS"},   {38, "B.Mask"},    {39, "F.Mask"},   {40, "Dwgs.User"}, {41, "Cmts.User"},
    {42, "Eco1.User"}, {43, "Eco2.User"}, {44, "Edge.Cuts"}, {45, "Margin"},   {46, "B.CrtYd"},
    {47, "F.CrtYd"},   {48, "B.Fab"},     {49, "F.Fab"},    {50, "User.1"},    {51, "User.2"},
    {52, "User.3"},    {53, "User.4"},    {54, "User.5"},   {55, "User.6"},    {56, "User.7"},
    {57, "User.8"},    {58, "User.9"}};
constexpr int kEdgeCuts = 44;

std::string CopperName(int number) {
  if (number == 0) return "F.Cu";
  if (number == 31) return "B.Cu";
  return "In" + std::to_string(number) + ".Cu";
}

KicadLayer LayerOfNumber(int number) {
  if (number >= 0 && number <= 31) return {number, CopperName(number)};
  for (const NamedLayer& l : kNonCopper)
    if (l.Number == number) return {l.Number, l.Name};
  return {};
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string Trim(std::string s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The fixed rows of the table: every host layer that is not copper.
int FixedRow(int host) {
  switch (host) {
    case tarvex::kTopOverlay: return 37;
    case tarvex::kBottomOverlay: return 36;
    case tarvex::kTopPaste: return 35;
    case tarvex::kBottomPaste: return 34;
    case tarvex::kTopSolder: return 39;
    case tarvex::kBottomSolder: return 38;
    case tarvex::kKeepOutLayer: return 58;  // User.9
    default: break;
  }
  if (host >= tarvex::kMechanical1 && host < tarvex::kMechanical1 + 8) return 50 + host - tarvex::kMechanical1;
  if (host >= tarvex::kMechanical1 + 8 && host < tarvex::kMechanical1 + 12)
    return 40 + host - (tarvex::kMechanical1 + 8);  // Dwgs.User, Cmts.User, Eco1.User, Eco2.User
  return -1;
}

// A host layer row of --kicad-layer or --kicad-edge: a name as pcbhost
// writes it ("Mid Layer 2"), its identifier ("MidLayer2") or its id.
bool HostLayerOfName(const std::string& name, int& layer) {
  if (LayerOfName(name, layer) && layer != tarvex::kNoLayer) return true;
  for (int id = 1; id <= tarvex::kLastLayer; ++id)
    if (SameText(name, tarvex::LayerIdentifier(id))) {
      layer = id;
      return true;
    }
  return false;
}

struct LayerRow {
  int Host = 0;
  KicadLayer Kicad;  // none: the host layer is left out
};

// The KiCad layer of a name ("F.Cu", "In3.Cu", "Dwgs.User", "User.2", ...,
// in any case); none for another name.
KicadLayer KicadLayerOfName(const std::string& name) {
  if (SameText(name, "F.Cu")) return LayerOfNumber(0);
  if (SameText(name, "B.Cu")) return LayerOfNumber(31);
  if (name.size() > 5 && SameText(name.substr(0, 2), "In") && SameText(name.substr(name.size() - 3), ".Cu")) {
    int n = 0;
    const std::string digits = name.substr(2, name.size() - 5);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec == std::errc() && end == digits.data() + digits.size() && n >= 1 && n <= 30 && digits[0] != '0')
      return LayerOfNumber(n);
    return {};
  }
  for (const NamedLayer& l : kNonCopper)
    if (SameText(name, l.Name)) return {l.Number, l.Name};
  return {};
}

bool ParseLayerRow(const std::string& text, LayerRow& row, std::string& error) {
  const size_t eq = text.rfind('=');
  if (eq == std::string::npos) {
    error = "--kicad-layer \"" + text + "\" is not HOST=KICAD";
    return false;
  }
  const std::string host = Trim(text.substr(0, eq)), kicad = Trim(text.substr(eq + 1));
  if (!HostLayerOfName(host, row.Host)) {
    error = "--kicad-layer \"" + text + "\": " + host + " is no host layer";
    return false;
  }
  if (SameText(kicad, "none")) {
    row.Kicad = {};
    return true;
  }
  row.Kicad = KicadLayerOfName(kicad);
  if (!row.Kicad.Exists()) {
    error = "--kicad-layer \"" + text + "\": " + kicad + " is no KiCad layer";
    return false;
  }
  return true;
}

// ---- Texts --------------------------------------------------------------------------

// A text of the document (in the code page) as a KiCad string: UTF-8 in
// double quotes; quotes and backslashes escaped, a line feed as \n, other
// control characters as U+FFFD.
void AppendQuoted(std::string& out, std::string_view bytes, CodePage page) {
  out += '"';
  for (const char ch : CodePageToUtf8(bytes, page)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      AppendUtf8(out, kReplacementCharacter);
    } else {
      out += ch;
    }
  }
  out += '"';
}

std::string Quoted(std::string_view bytes, CodePage page) {
  std::string s;
  AppendQuoted(s, bytes, page);
  return s;
}

// KiCad's text size for a host text: the height as the glyphs' height; the
// width so that a line runs as long as the host's stroke font makes it
// (2/3 of the height per character, where KiCad's font advances about 0.9
// of its width).
constexpr double kTextWidthPerHeight = (2.0 / 3.0) / 0.9;

// ---- What was not carried -----------------------------------------------------------

class Losses {
 public:
  void Add(const std::string& what, int64_t n = 1) {
    if (n <= 0) return;
    for (auto& [text, count] : list_)
      if (text == what) {
        count += n;
        return;
      }
    list_.emplace_back(what, n);
  }
  std::vector<std::pair<std::string, int64_t>> Take() { return std::move(list_); }

 private:
  std::vector<std::pair<std::string, int64_t>> list_;
};

std::string KindWords(uint8_t kind) {
  switch (kind) {
    case tarvex::kTrack: return "tracks";
    case tarvex::kArc: return "arcs";
    case tarvex::kPad: return "pads";
    case tarvex::kVia: return "vias";
    case tarvex::kText: return "texts";
    case tarvex::kFill: return "fills";
    case tarvex::kPolygon: return "polygons";
    default: return tarvex::KindName(kind) + " objects";
  }
}

// ---- The board file -----------------------------------------------------------------

// " (xy X Y)"-style pieces of a KiCad file.
void AppendPoint(std::string& s, const char* key, KPoint p) {
  s += '(';
  s += key;
  s += ' ';
  AppendMm(s, p.X);
  s += ' ';
  AppendMm(s, p.Y);
  s += ')';
}

void AppendValue(std::string& s, const char* key, int64_t nm) {
  s += '(';
  s += key;
  s += ' ';
  AppendMm(s, nm);
  s += ')';
}

void AppendLayer(std::string& s, const KicadLayer& l) {
  s += "(layer \"";
  s += l.Name;
  s += "\")";
}

// "(start X Y) (mid X Y) (end X Y)"
void AppendThreePoints(std::string& s, KPoint start, KPoint mid, KPoint end) {
  AppendPoint(s, "start", start);
  s += ' ';
  AppendPoint(s, "mid", mid);
  s += ' ';
  AppendPoint(s, "end", end);
}

// The file takes each object's text as it is made (the stream buffers it).
void Put(std::ostream& out, const std::string& text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); }

class BoardWriter {
 public:
  BoardWriter(const HostDocument& doc, const KicadLayerTable& layers, CodePage page, Losses& losses)
      : doc_(doc), layers_(layers), page_(page), losses_(losses) {}

  // The nets of the board: host handle -> KiCad net code, names made
  // unique.
  void NumberNets() {
    std::set<std::string> names;
    for (const auto& [handle, name] : doc_.Nets) {
      std::string unique = name;
      for (int n = 2; !names.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
      if (unique != name) losses_.Add("nets renamed, as KiCad names each net once");
      netCodes_[handle] = static_cast<int>(netNames_.size()) + 1;
      netNames_.push_back(unique);
    }
    // A plane's net that no net object carries still gets its net.
    for (int id = tarvex::kInternalPlane1; id <= tarvex::kInternalPlane16; ++id) {
      const std::string& net = doc_.PlaneNets[static_cast<size_t>(id)];
      if (net.empty()) continue;
      int code = 0;
      for (size_t i = 0; i < netNames_.size() && !code; ++i)
        if (netNames_[i] == net) code = static_cast<int>(i) + 1;
      if (!code && layers_.Rows[static_cast<size_t>(id)].Exists()) {
        netNames_.push_back(net);
        code = static_cast<int>(netNames_.size());
      }
      planeNetCodes_[static_cast<size_t>(id)] = code;
    }
  }

  // The board on KiCad's sheet: centred on the smallest ISO sheet that
  // holds it, the host's origin on a whole millimetre, which becomes KiCad's
  // grid and auxiliary origin (so KiCad shows and places by the host's
  // coordinates from there).
  void PlaceOnSheet() {
    struct Sheet {
      const char* Name;
      int64_t W, H;  // mm, landscape
    };
    static constexpr Sheet kSheets[] = {{"A4", 297, 210}, {"A3", 420, 297}, {"A2", 594, 420},
                                        {"A1", 841, 594}, {"A0", 1189, 841}};
    tarvex::Rect box;
    if (!BoardBox(box, false)) box = {};
    const KPoint a = ToKicad(box.X1, box.Y2), b = ToKicad(box.X2, box.Y1);  // top left, bottom right
    sheet_ = kSheets[4].Name;
    int64_t w = kSheets[4].W, h = kSheets[4].H;
    for (const Sheet& sheet : kSheets)
      if ((b.X - a.X) <= (sheet.W - 20) * 1000000 && (b.Y - a.Y) <= (sheet.H - 20) * 1000000) {
        sheet_ = sheet.Name, w = sheet.W, h = sheet.H;
        break;
      }
    const auto wholeMm = [](int64_t nm) { return (nm >= 0 ? nm + 500000 : nm - 500000) / 1000000 * 1000000; };
    shift_ = {wholeMm(w * 500000 - (a.X + b.X) / 2), wholeMm(h * 500000 - (a.Y + b.Y) / 2)};
  }

  void Write(std::ostream& out, int32_t zoneClearance) {
    zoneClearance_ = zoneClearance;
    out << "(kicad_pcb (version 20211014) (generator pcbhost)\n\n  (general\n    (thickness 1.6)\n  )\n\n"
           "  (paper \"" << sheet_ << "\")\n  (layers\n";
    for (int n = 0; n < layers_.CopperCount - 1; ++n)
      out << "    (" << std::to_string(n) << " \"" << CopperName(n) << "\" "
          << (n > 0 && layers_.Power[static_cast<size_t>(n)] ? "power" : "signal") << ")\n";
    out << "    (31 \"B.Cu\" signal)\n";
    for (const NamedLayer& l : kNonCopper) {
      out << "    (" << std::to_string(l.Number) << " \"" << l.Name << "\" user";
      const std::string& user = layers_.UserNames[static_cast<size_t>(l.Number)];
      if (!user.empty()) out << " " << Quoted(user, page_);
      out << ")\n";
    }
    std::string origin;
    AppendPoint(origin, "aux_axis_origin", shift_);
    origin += "\n    ";
    AppendPoint(origin, "grid_origin", shift_);
    out << "  )\n\n  (setup\n    (pad_to_mask_clearance 0)\n    " << origin << "\n  )\n\n  (net 0 \"\")\n";
    for (size_t i = 0; i < netNames_.size(); ++i)
      out << "  (net " << std::to_string(i + 1) << " " << Quoted(netNames_[i], page_) << ")\n";
    out << "\n";

    for (const THandle h : doc_.Objects) WriteObject(out, h);
    WritePlanes(out);
    out << ")\n";
  }

  // The shapes a footprint holds of one library component, with its
  // origin at `origin`.
  void WriteLibraryFootprint(std::ostream& out, const std::string& name, const std::vector<THandle>& objects,
                             Pt origin) {
    std::string s = "(footprint " + Quoted(name, page_) + " (version 20211014) (generator pcbhost)\n";
    s += "  (layer \"F.Cu\")\n";
    s += "  (fp_text reference \"REF**\" (at 0 0) (layer \"F.SilkS\") hide\n    (effects (font (size 1 1) (thickness 0.15))))\n";
    s += "  (fp_text value " + Quoted(name, page_) +
         " (at 0 0) (layer \"F.Fab\") hide\n    (effects (font (size 1 1) (thickness 0.15))))\n";
    Put(out, s);
    const Placement place(K(origin.X, origin.Y), 0);
    for (const THandle h : objects) {
      const Object* o = doc_.Get(h);
      if (!o) continue;
      const Item it = ReadItem(*o);
      std::string body;
      FootprintPrimitive(body, it, place, false);
      Put(out, body);
    }
    out << ")\n";
  }

 private:
  // ---- Layers of the objects ----

  KicadLayer Row(int host) const {
    if (host < 0 || host >= tarvex::kLayerCount) return {};
    return layers_.Rows[static_cast<size_t>(host)];
  }
  static bool IsCopper(const KicadLayer& l) { return l.Number >= 0 && l.Number <= 31; }
  // Tracks and arcs of the edge layer outline the board.
  KicadLayer LineRow(const Item& it) const {
    if (layers_.EdgeLayer && it.Layer == layers_.EdgeLayer) return {kEdgeCuts, "Edge.Cuts"};
    return Row(it.Layer);
  }

  void LostOnLayer(const Item& it) {
    const std::string name = it.Layer ? tarvex::LayerDisplayName(it.Layer) : std::string();
    losses_.Add(KindWords(it.Kind) + " on " + (name.empty() ? "no layer" : name) +
                ", which has no KiCad layer (map it with --kicad-layer)");
  }

  int NetCode(THandle net) const {
    const auto found = netCodes_.find(net);
    return found == netCodes_.end() ? 0 : found->second;
  }
  // "(net N)" of a track, arc or via; a pad's also names it.
  void AppendNet(std::string& s, int code, bool named = false) {
    s += "(net " + std::to_string(code);
    if (named && code > 0) s += " " + Quoted(netNames_[static_cast<size_t>(code - 1)], page_);
    s += ')';
  }
  // The net of copper on a plane layer: its own, else the plane's.
  int CopperNet(const Item& it) const {
    const int code = NetCode(it.Net);
    if (code || !tarvex::IsPlaneLayer(it.Layer)) return code;
    return planeNetCodes_[it.Layer];
  }

  // ---- Geometry ----

  struct Arc {
    bool Circle = false, Dot = false;
    KPoint Centre, Start, Mid, End;
  };
  Arc ArcOf(const Item& it) const {
    Arc a;
    const double r = std::max(0, it.Radius);
    const double span = it.EndAngle - it.StartAngle;
    a.Circle = !std::isfinite(span) || std::fabs(span) >= 360.0;
    double sweep = a.Circle ? 360.0 : std::fmod(span, 360.0);
    if (sweep < 0) sweep += 360.0;
    const double start = std::isfinite(it.StartAngle) ? it.StartAngle : 0.0;
    a.Dot = r == 0 || sweep == 0.0;
    const auto at = [&](double deg) {
      double s, c;
      SinCos(deg, s, c);
      return K(it.X + r * c, it.Y + r * s);
    };
    a.Centre = K(it.X, it.Y);
    a.Start = at(start);
    a.Mid = at(start + sweep / 2);
    a.End = at(start + sweep);
    return a;
  }

  // The four corners of a fill, turned about its centre.
  std::array<KPoint, 4> FillCorners(const Item& it) const {
    const double x1 = std::min(it.X, it.X2), x2 = std::max(it.X, it.X2);
    const double y1 = std::min(it.Y, it.Y2), y2 = std::max(it.Y, it.Y2);
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    double s, c;
    SinCos(it.Rotation, s, c);
    std::array<KPoint, 4> p;
    const double xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
    for (size_t i = 0; i < 4; ++i) {
      const double dx = xs[i] - cx, dy = ys[i] - cy;
      p[i] = K(cx + dx * c - dy * s, cy + dx * s + dy * c);
    }
    return p;
  }

  template <class Points>
  static void AppendPts(std::string& s, const Points& points, const char* indent) {
    s += indent;
    s += "(pts";
    int n = 0;
    for (const KPoint& p : points) {
      s += (n++ % 4 == 0) ? std::string("\n") + indent + "  " : std::string(" ");
      AppendPoint(s, "xy", p);
    }
    s += ")";
  }

  std::vector<KPoint> PolygonPoints(const Item& it) const {
    std::vector<KPoint> p;
    p.reserve(it.Vertices.size());
    for (const Pt& v : it.Vertices) {
      const KPoint k = K(v.X, v.Y);
      if (p.empty() || !(p.back() == k)) p.push_back(k);
    }
    if (p.size() > 1 && p.front() == p.back()) p.pop_back();
    return p;
  }

  // ---- Texts ----

  void AppendEffects(std::string& s, const Item& it) const {
    const int64_t h = Nm(std::max(0, it.Height));
    // KiCad's font size is its height, then its width.
    s += "(effects (font (size ";
    AppendMm(s, h);
    s += ' ';
    AppendMm(s, std::llround(static_cast<double>(h) * kTextWidthPerHeight));
    s += ") ";
    AppendValue(s, "thickness", Nm(std::max(0, it.StrokeWidth)));
    s += it.Mirrored ? ") (justify left bottom mirror))" : ") (justify left bottom))";
  }

  // ---- Board objects ----

  void WriteObject(std::ostream& out, THandle h) {
    const Object* o = doc_.Get(h);
    if (!o) return;
    const Item it = ReadItem(*o);
    std::string s;
    switch (it.Kind) {
      case tarvex::kTrack: BoardTrack(s, it); break;
      case tarvex::kArc: BoardArc(s, it); break;
      case tarvex::kVia: BoardVia(s, it); break;
      case tarvex::kText: BoardText(s, it); break;
      case tarvex::kFill: BoardFill(s, it); break;
      case tarvex::kPolygon: BoardPolygon(s, it); break;
      case tarvex::kBoardOutline: BoardOutline(s, it); break;
      case tarvex::kPad: FreePad(s, it); break;
      case tarvex::kComponent: Footprint(s, it); break;
      default: break;  // nets, classes and rules are written elsewhere
    }
    Put(out, s);
  }

  // " (width W) (layer L) (net N))": the end of a line or arc, its net on copper.
  void LineEnd(std::string& s, const KicadLayer& l, const Item& it) {
    s += ' ';
    AppendValue(s, "width", Nm(std::max(0, it.Width)));
    s += ' ';
    AppendLayer(s, l);
    if (IsCopper(l)) {
      s += ' ';
      AppendNet(s, CopperNet(it));
    }
    s += ")\n";
  }

  void Segment(std::string& s, const KicadLayer& l, KPoint a, KPoint b, const Item& it) {
    s += IsCopper(l) ? "  (segment " : "  (gr_line ";
    AppendPoint(s, "start", a);
    s += ' ';
    AppendPoint(s, "end", b);
    LineEnd(s, l, it);
  }

  void BoardTrack(std::string& s, const Item& it) {
    const KicadLayer l = LineRow(it);
    if (!l.Exists()) return LostOnLayer(it);
    Segment(s, l, K(it.X, it.Y), K(it.X2, it.Y2), it);
  }

  void BoardArc(std::string& s, const Item& it) {
    const KicadLayer l = LineRow(it);
    if (!l.Exists()) return LostOnLayer(it);
    const Arc a = ArcOf(it);
    // Nothing to sweep: the arc's width as a dot at its start.
    if (a.Dot) return Segment(s, l, a.Start, a.Start, it);
    if (a.Circle && IsCopper(l)) {
      // KiCad's copper arcs end where they start only as two halves.
      Item half = it;
      half.EndAngle = half.StartAngle + 180;
      const Arc first = ArcOf(half);
      half.StartAngle += 180, half.EndAngle += 180;
      const Arc second = ArcOf(half);
      for (const Arc& h : {first, second}) {
        s += "  (arc ";
        AppendThreePoints(s, h.Start, h.Mid, h.End);
        LineEnd(s, l, it);
      }
      return;
    }
    if (a.Circle) {
      s += "  (gr_circle ";
      AppendPoint(s, "center", a.Centre);
      s += ' ';
      AppendPoint(s, "end", a.Start);
      s += ' ';
      AppendLayer(s, l);
      s += ' ';
      AppendValue(s, "width", Nm(std::max(0, it.Width)));
      s += " (fill none))\n";
      return;
    }
    s += IsCopper(l) ? "  (arc " : "  (gr_arc ";
    AppendThreePoints(s, a.Start, a.Mid, a.End);
    LineEnd(s, l, it);
  }

  void BoardVia(std::string& s, const Item& it) {
    KicadLayer from = Row(it.StartLayer), to = Row(it.EndLayer);
    if (!IsCopper(from)) from = {0, "F.Cu"};
    if (!IsCopper(to)) to = {31, "B.Cu"};
    if (from.Number > to.Number && to.Number != 31) std::swap(from, to);
    if (from.Number == 31) std::swap(from, to);
    const bool through = from.Number == 0 && to.Number == 31;
    s += through ? "  (via " : "  (via blind ";
    AppendPoint(s, "at", K(it.X, it.Y));
    s += ' ';
    AppendValue(s, "size", Nm(std::max(0, it.Size)));
    s += ' ';
    AppendValue(s, "drill", Nm(std::max(0, it.HoleSize)));
    s += " (layers \"" + from.Name + "\" \"" + to.Name + "\") ";
    AppendNet(s, NetCode(it.Net));
    s += ")\n";
  }

  void BoardText(std::string& s, const Item& it) {
    const KicadLayer l = Row(it.Layer);
    if (!l.Exists()) return LostOnLayer(it);
    s += "  (gr_text ";
    AppendQuoted(s, it.Text, page_);
    s += " (at ";
    const KPoint p = K(it.X, it.Y);
    AppendMm(s, p.X);
    s += ' ';
    AppendMm(s, p.Y);
    s += ' ' + Degrees(it.Rotation) + ") ";
    AppendLayer(s, l);
    s += "\n    ";
    AppendEffects(s, it);
    s += ")\n";
  }

  bool IsKeepOut(const Item& it) const { return it.Layer == tarvex::kKeepOutLayer; }

  void BoardFill(std::string& s, const Item& it) {
    const std::array<KPoint, 4> corners = FillCorners(it);
    if (IsKeepOut(it)) return RuleArea(s, corners);
    const KicadLayer l = Row(it.Layer);
    if (!l.Exists()) return LostOnLayer(it);
    if (IsCopper(l)) {
      // Solid copper of its net, as the host has it: a zone filled already.
      s += "  (zone (net " + std::to_string(CopperNet(it)) + ") (net_name " + Quoted(NetNameOf(CopperNet(it)), page_) + ") ";
      AppendLayer(s, l);
      s += " (hatch edge 0.508)\n    (connect_pads yes (clearance 0))\n    (min_thickness 0.0254)\n"
           "    (fill yes (thermal_gap 0.508) (thermal_bridge_width 0.508) (island_removal_mode 1))\n"
           "    (polygon\n";
      AppendPts(s, corners, "      ");
      s += "\n    )\n    (filled_polygon\n      ";
      AppendLayer(s, l);
      s += '\n';
      AppendPts(s, corners, "      ");
      s += "\n    )\n  )\n";
      return;
    }
    FilledPolygon(s, "gr_poly", corners, l);
  }

  // A filled polygon of the board ("gr_poly") or of a footprint ("fp_poly").
  template <class Points>
  static void FilledPolygon(std::string& s, const char* keyword, const Points& points, const KicadLayer& l) {
    const std::string indent = keyword[0] == 'f' ? "    " : "  ";
    s += indent + "(" + keyword + "\n";
    AppendPts(s, points, (indent + "  ").c_str());
    s += ' ';
    AppendLayer(s, l);
    s += " (width 0) (fill solid))\n";
  }

  std::string NetNameOf(int code) const { return code > 0 ? netNames_[static_cast<size_t>(code - 1)] : ""; }

  template <class Points>
  void RuleArea(std::string& s, const Points& points) {
    s += "  (zone (net 0) (net_name \"\") (layers";
    for (int n = 0; n < layers_.CopperCount - 1; ++n) s += " \"" + CopperName(n) + "\"";
    s += " \"B.Cu\") (hatch edge 0.508)\n"
         "    (connect_pads (clearance 0))\n    (min_thickness 0.254)\n"
         "    (keepout (tracks not_allowed) (vias not_allowed) (pads not_allowed) (copperpour not_allowed) "
         "(footprints allowed))\n    (fill (thermal_gap 0.508) (thermal_bridge_width 0.508))\n    (polygon\n";
    AppendPts(s, points, "      ");
    s += "\n    )\n  )\n";
  }

  void BoardPolygon(std::string& s, const Item& it) {
    const std::vector<KPoint> points = PolygonPoints(it);
    if (points.size() < 3) return losses_.Add("polygons with fewer than 3 corners");
    if (IsKeepOut(it)) return RuleArea(s, points);
    const KicadLayer l = Row(it.Layer);
    if (!l.Exists()) return LostOnLayer(it);
    if (!IsCopper(l)) {
      return FilledPolygon(s, "gr_poly", points, l);
    }
    Zone(s, it, l, points);
  }

  // A pour, plane or polygon of the host: a zone of its net, unfilled
  // (KiCad fills it), solid or hatched as the host has it.
  template <class Points>
  void Zone(std::string& s, const Item& it, const KicadLayer& l, const Points& points) {
    const int net = CopperNet(it);
    s += "  (zone (net " + std::to_string(net) + ") (net_name " + Quoted(NetNameOf(net), page_) + ") ";
    AppendLayer(s, l);
    s += " (hatch edge 0.508)\n    (connect_pads ";
    AppendValue(s, "clearance", Nm(std::max(0, zoneClearance_)));
    s += ")\n    ";
    const int64_t track = Nm(std::max(0, it.TrackWidth));
    AppendValue(s, "min_thickness", track > 0 ? track : 254000);
    s += "\n    (fill";
    const bool hatched = it.GridSize > it.TrackWidth && it.TrackWidth > 0;
    if (hatched) s += " (mode hatch)";
    s += " (thermal_gap 0.508) (thermal_bridge_width 0.508)";
    s += it.RemoveIslands ? " (island_removal_mode 0)" : " (island_removal_mode 1)";
    if (hatched) {
      s += ' ';
      AppendValue(s, "hatch_thickness", track);
      s += ' ';
      AppendValue(s, "hatch_gap", Nm(it.GridSize) - track);
      s += it.HatchStyle == 1 ? " (hatch_orientation 45)" : " (hatch_orientation 0)";
      s += " (hatch_border_algorithm hatch_thickness) (hatch_min_hole_area 0.3)";
      if (it.HatchStyle == 2 || it.HatchStyle == 3)
        losses_.Add("polygons hatched in one direction only (KiCad hatches both ways: written as 90-degree grids)");
    }
    s += ")\n    (polygon\n";
    AppendPts(s, points, "      ");
    s += "\n    )\n  )\n";
  }

  void BoardOutline(std::string& s, const Item& it) {
    const std::vector<KPoint> points = PolygonPoints(it);
    if (points.size() < 3) return losses_.Add("board outlines with fewer than 3 corners");
    s += "  (gr_poly\n";
    AppendPts(s, points, "    ");
    s += " (layer \"Edge.Cuts\") (width 0.1) (fill none))\n";
  }

  // Each plane with a net and nothing drawn on it is copper of that net
  // over the whole board.
  void WritePlanes(std::ostream& out) {
    std::array<bool, tarvex::kLayerCount> drawn{};
    for (const THandle h : doc_.Objects) {
      const Object* o = doc_.Get(h);
      if (o && (o->Kind == tarvex::kPolygon || o->Kind == tarvex::kFill)) drawn[o->Layer] = true;
    }
    for (int id = tarvex::kInternalPlane1; id <= tarvex::kInternalPlane16; ++id) {
      const auto i = static_cast<size_t>(id);
      if (doc_.PlaneNets[i].empty() || drawn[i] || !IsCopper(layers_.Rows[i])) continue;
      tarvex::Rect box;
      if (!BoardBox(box)) continue;
      Item plane;
      plane.Layer = static_cast<uint8_t>(id);
      plane.GridSize = plane.TrackWidth = 100000;
      const std::array<KPoint, 4> corners = {K(box.X1, box.Y1), K(box.X2, box.Y1),
                                             K(box.X2, box.Y2), K(box.X1, box.Y2)};
      std::string s;
      Zone(s, plane, layers_.Rows[i], corners);
      Put(out, s);
    }
  }

  // The board's extent: its outlines and edge layer when it has them, else
  // everything on it.
  bool BoardBox(tarvex::Rect& box, bool edgesFirst = true) const {
    bool any = false;
    for (int pass = edgesFirst ? 0 : 1; pass < 2 && !any; ++pass)
      for (const THandle h : doc_.Objects) {
        const Object* o = doc_.Get(h);
        if (!o || o->Kind == tarvex::kNet || o->Kind == tarvex::kClass || o->Kind == tarvex::kRule) continue;
        const bool edge = o->Kind == tarvex::kBoardOutline ||
                          (layers_.EdgeLayer && o->Layer == layers_.EdgeLayer &&
                           (o->Kind == tarvex::kTrack || o->Kind == tarvex::kArc));
        if (pass == 0 && !edge) continue;
        tarvex::Rect r;
        if (!doc_.Bounds(h, r)) continue;
        if (!any) box = r;
        box = {std::min(box.X1, r.X1), std::min(box.Y1, r.Y1), std::max(box.X2, r.X2), std::max(box.Y2, r.Y2)};
        any = true;
      }
    return any;
  }

  // ---- Footprints ----

  void FreePad(std::string& s, const Item& it) {
    const Placement place(K(it.X, it.Y), 0);
    const bool bottom = it.Layer == tarvex::kBottomLayer;
    s += "  (footprint \"pcbhost:FreePad\" (layer \"";
    s += bottom ? "B.Cu" : "F.Cu";
    s += "\")\n    (at ";
    AppendMm(s, place.Origin.X);
    s += ' ';
    AppendMm(s, place.Origin.Y);
    s += ")\n    (attr board_only exclude_from_pos_files exclude_from_bom)\n    (fp_text reference ";
    AppendQuoted(s, it.Text, page_);
    s += bottom ? " (at 0 0) (layer \"B.Fab\") hide\n      (effects (font (size 1 1) (thickness 0.15)) (justify mirror)))\n"
                : " (at 0 0) (layer \"F.Fab\") hide\n      (effects (font (size 1 1) (thickness 0.15))))\n";
    s += "    (fp_text value \"\" (at 0 0) (layer \"";
    s += bottom ? "B.Fab\") hide\n      (effects (font (size 1 1) (thickness 0.15)) (justify mirror)))\n"
                : "F.Fab\") hide\n      (effects (font (size 1 1) (thickness 0.15))))\n";
    Pad(s, it, place, true);
    s += "  )\n";
  }

  void Footprint(std::string& s, const Item& c) {
    // KiCad puts a bottom footprint's library shapes mirrored top to bottom
    // and then turned; the host mirrors them left to right, which is the
    // same turned by 180 degrees more.
    const double angle = c.Bottom ? c.Rotation + 180.0 : c.Rotation;
    const Placement place(K(c.X, c.Y), angle);
    s += "  (footprint ";
    std::string id = c.Pattern;
    std::replace(id.begin(), id.end(), ':', '_');
    AppendQuoted(s, id, page_);
    s += c.Bottom ? " (layer \"B.Cu\")\n    (at " : " (layer \"F.Cu\")\n    (at ";
    AppendMm(s, place.Origin.X);
    s += ' ';
    AppendMm(s, place.Origin.Y);
    if (place.Angle != "0") s += ' ' + place.Angle;
    s += ")\n";
    FootprintText(s, "reference", c.Designator, c.DesignatorVisible, place, c);
    FootprintText(s, "value", c.Comment, c.CommentVisible, place, c);
    for (const THandle h : c.Primitives) {
      const Object* o = doc_.Get(h);
      if (!o) continue;
      FootprintPrimitive(s, ReadItem(*o), place, true);
    }
    s += "  )\n";
    // Vias of the component stand on the board beside it.
    s += outside_;
    outside_.clear();
  }

  void FootprintText(std::string& s, const char* role, THandle handle, bool visible, const Placement& place,
                     const Item& component) {
    const bool bottom = component.Bottom;
    const Object* o = handle ? doc_.Get(handle) : nullptr;
    Item it;
    if (o) it = ReadItem(*o);
    KicadLayer l = o ? Row(it.Layer) : KicadLayer{};
    if (!l.Exists()) {
      // KiCad's footprints always have both: a hidden one on the silk
      // screen of their side.
      l = bottom ? KicadLayer{36, "B.SilkS"} : KicadLayer{37, "F.SilkS"};
      visible = false;
      if (o) LostOnLayer(it);
      else it.Height = 600000, it.StrokeWidth = 100000, it.Mirrored = bottom;
    }
    if (!o) it.X = component.X, it.Y = component.Y;  // where the footprint is
    FpText(s, role, it, l, place, visible);
  }

  // "(fp_text ROLE "TEXT" (at X Y ANGLE unlocked) (layer L) [hide] (effects ...))":
  // unlocked, as KiCad would otherwise turn a text that reads downwards
  // upright, away from where the host has it.
  void FpText(std::string& s, const char* role, const Item& it, const KicadLayer& l, const Placement& place,
              bool visible) {
    s += "    (fp_text ";
    s += role;
    s += ' ';
    AppendQuoted(s, it.Text, page_);
    s += ' ';
    AppendLocalExact(s, "at", place, it.X, it.Y);
    s.pop_back();
    s += ' ' + Degrees(it.Rotation) + " unlocked) ";
    AppendLayer(s, l);
    if (!visible) s += " hide";
    s += "\n      ";
    AppendEffects(s, it);
    s += ")\n";
  }

  void AppendLocal(std::string& s, const char* key, const Placement& place, KPoint world) {
    AppendPoint(s, key, place.Local(world));
  }
  // A host point's local position, from its exact place on the board.
  void AppendLocalExact(std::string& s, const char* key, const Placement& place, int32_t x, int32_t y) {
    const KPoint k = K(0, 0);
    AppendPoint(s, key, place.Local(static_cast<double>(k.X) + x * 2.54, static_cast<double>(k.Y) - y * 2.54));
  }

  // One primitive of a component (`onBoard`) or of a library component.
  void FootprintPrimitive(std::string& s, const Item& it, const Placement& place, bool onBoard) {
    switch (it.Kind) {
      case tarvex::kPad: Pad(s, it, place, onBoard); return;
      case tarvex::kVia:
        if (onBoard) {
          losses_.Add("vias of components (KiCad footprints hold none: written on the board beside their footprints)");
          BoardVia(outside_, it);
        } else {
          losses_.Add("vias of library components (KiCad footprints hold none)");
        }
        return;
      case tarvex::kTrack:
      case tarvex::kArc: FootprintLine(s, it, place); return;
      case tarvex::kText: {
        const KicadLayer l = Row(it.Layer);
        if (!l.Exists()) return LostOnLayer(it);
        return FpText(s, "user", it, l, place, true);
      }
      case tarvex::kFill:
      case tarvex::kPolygon: {
        const KicadLayer l = Row(it.Layer);
        if (!l.Exists()) return LostOnLayer(it);
        std::vector<KPoint> points;
        if (it.Kind == tarvex::kFill) {
          const auto corners = FillCorners(it);
          points.assign(corners.begin(), corners.end());
        } else {
          points = PolygonPoints(it);
        }
        if (points.size() < 3) return losses_.Add("polygons with fewer than 3 corners");
        if (IsCopper(l) && (it.Net || it.Kind == tarvex::kPolygon))
          losses_.Add(KindWords(it.Kind) + " of components on copper (written as footprint copper, without net or pour settings)");
        for (KPoint& p : points) p = place.Local(p);
        return FilledPolygon(s, "fp_poly", points, l);
      }
      default:
        losses_.Add(KindWords(it.Kind) + " inside components");
        return;
    }
  }

  void FootprintLine(std::string& s, const Item& it, const Placement& place) {
    const KicadLayer l = LineRow(it);
    if (!l.Exists()) return LostOnLayer(it);
    if (IsCopper(l) && it.Net)
      losses_.Add(KindWords(it.Kind) + " of components on copper (written as footprint lines, without their nets)");
    // "(fp_line (start) (end) ...)" and "(fp_circle (center) (end) ...)".
    const auto twoPoints = [&](const char* head, const char* first, KPoint a, KPoint b, const char* tail) {
      s += head;
      AppendLocal(s, first, place, a);
      s += ' ';
      AppendLocal(s, "end", place, b);
      s += ' ';
      AppendLayer(s, l);
      s += ' ';
      AppendValue(s, "width", Nm(std::max(0, it.Width)));
      s += tail;
    };
    if (it.Kind == tarvex::kTrack) return twoPoints("    (fp_line ", "start", K(it.X, it.Y), K(it.X2, it.Y2), ")\n");
    const Arc a = ArcOf(it);
    if (a.Dot) return twoPoints("    (fp_line ", "start", a.Start, a.Start, ")\n");
    if (a.Circle) return twoPoints("    (fp_circle ", "center", a.Centre, a.Start, " (fill none))\n");
    // KiCad 6 keeps a footprint's arc by its centre and ends and runs it
    // clockwise on screen from its start: the host's arc, counter-clockwise,
    // starts at its end there.
    s += "    (fp_arc ";
    AppendThreePoints(s, place.Local(a.End), place.Local(a.Mid), place.Local(a.Start));
    s += ' ';
    AppendLayer(s, l);
    s += ' ';
    AppendValue(s, "width", Nm(std::max(0, it.Width)));
    s += ")\n";
  }

  // A pad: its copper on the layers it has, its hole, its net.
  void Pad(std::string& s, const Item& it, const Placement& place, bool onBoard) {
    std::string kind, layers;
    PadCopper copper = it.Copper[tarvex::kTopLayer];
    const bool multi = it.Layer == tarvex::kMultiLayer;
    if (multi) {
      // The host shows a through pad on every copper layer of the stack;
      // KiCad gives it one size and shape.
      bool differs = false;
      for (size_t l = tarvex::kTopLayer + 1; l <= tarvex::kBottomLayer; ++l) {
        const KicadLayer k = layers_.Rows[l];
        if (IsCopper(k) && !(it.Copper[l] == copper)) differs = true;
      }
      if (differs) losses_.Add("through pads whose copper differs between layers (KiCad gives a pad one size and shape: written with the top layer's)");
      const bool plated = std::max(copper.X, copper.Y) > it.HoleSize;
      if (it.HoleSize > 0) {
        kind = plated ? "thru_hole" : "np_thru_hole";
        layers = "\"*.Cu\" \"*.Mask\"";
      } else {
        kind = "smd";
        layers = "\"F.Cu\" \"B.Cu\" \"F.Mask\" \"B.Mask\"";
      }
    } else {
      const KicadLayer l = Row(it.Layer);
      if (!IsCopper(l)) {
        losses_.Add("pads on layers that are not copper");
        return;
      }
      if (tarvex::IsCopperLayer(it.Layer)) copper = it.Copper[it.Layer];
      if (it.HoleSize > 0) losses_.Add("holes of pads on one layer (written as surface pads, as the host draws them)");
      kind = "smd";
      if (l.Number == 0) layers = "\"F.Cu\" \"F.Paste\" \"F.Mask\"";
      else if (l.Number == 31) layers = "\"B.Cu\" \"B.Paste\" \"B.Mask\"";
      else layers = "\"" + l.Name + "\"";
    }
    std::string shape, extra;
    if (copper.Shape == tarvex::kRectangle) {
      shape = "rect";
    } else if (copper.Shape == tarvex::kOctagonal) {
      // A regular octagon of a square pad: its corners cut by 1/(2 + sqrt 2)
      // of the smaller side.
      shape = "roundrect";
      extra = " (roundrect_rratio 0) (chamfer_ratio 0.292893) (chamfer top_left top_right bottom_left bottom_right)";
    } else {
      shape = copper.X == copper.Y ? "circle" : "oval";
    }
    int64_t sx = Nm(std::max(0, copper.X)), sy = Nm(std::max(0, copper.Y));
    if (kind == "np_thru_hole") sx = sy = Nm(std::max(0, it.HoleSize));
    s += "    (pad ";
    AppendQuoted(s, it.Text, page_);
    s += ' ' + kind + ' ' + (kind == "np_thru_hole" ? std::string("circle") : shape) + ' ';
    AppendLocalExact(s, "at", place, it.X, it.Y);
    s.pop_back();
    const std::string angle = Degrees(it.Rotation);
    if (angle != "0") s += ' ' + angle;
    s += ") (size ";
    AppendMm(s, std::max<int64_t>(sx, 1));
    s += ' ';
    AppendMm(s, std::max<int64_t>(sy, 1));
    s += ')';
    if (kind != "smd") {
      s += ' ';
      AppendValue(s, "drill", Nm(it.HoleSize));
    }
    s += " (layers " + layers + ")";
    if (kind != "np_thru_hole") s += extra;
    if (onBoard && kind != "np_thru_hole") {
      const int net = NetCode(it.Net);
      if (net) {
        s += ' ';
        AppendNet(s, net, true);
      }
    }
    s += ")\n";
  }

 private:
  const HostDocument& doc_;
  const KicadLayerTable& layers_;
  CodePage page_;
  Losses& losses_;
  std::map<THandle, int> netCodes_;
  std::vector<std::string> netNames_;
  std::array<int, tarvex::kLayerCount> planeNetCodes_{};
  int32_t zoneClearance_ = 0;
  std::string outside_;  // vias of the footprint being written
  KPoint shift_;           // where the host's origin lies on KiCad's sheet
  const char* sheet_ = "A4";

  KPoint K(double x, double y) const {
    const KPoint p = ToKicad(x, y);
    return {p.X + shift_.X, p.Y + shift_.Y};
  }
};

// ---- Rules --------------------------------------------------------------------------

constexpr uint8_t kRuleClearance = 0, kRuleWidth = 2, kRuleLength = 3, kRuleRoutingVia = 11, kRuleRoom = 22;
constexpr uint8_t kScopeBoard = 0, kScopeLayer = 2, kScopeObjectKind = 3, kScopeNet = 8;

// A name in a rule's condition: in single quotes, where KiCad reads '?' as
// any one character (so a quote in a name still matches); inside the
// condition's double quotes, backslashes and quotes escaped.
std::string ConditionName(const std::string& name, CodePage page) {
  std::string utf8 = CodePageToUtf8(name, page), s;
  for (const char c : utf8) {
    if (c == '\'') s += '?';
    else if (c == '"' || c == '\\') s += std::string("\\") + c;
    else if (static_cast<unsigned char>(c) < 0x20) s += '?';
    else s += c;
  }
  return "'" + s + "'";
}

// The condition on one side (A or B) of a rule, from its scope; false when
// KiCad cannot express the scope.
bool ScopeCondition(const std::vector<Scope>& scope, char side, const KicadLayerTable& layers, CodePage page,
                    std::vector<std::string>& terms, std::string& layer) {
  for (const Scope& sub : scope) {
    switch (sub.Kind) {
      case kScopeBoard: break;
      case kScopeNet: terms.push_back(std::string(1, side) + ".NetName == " + ConditionName(sub.Name, page)); break;
      case kScopeLayer: {
        const KicadLayer l = sub.Layer < tarvex::kLayerCount ? layers.Rows[sub.Layer] : KicadLayer{};
        if (!l.Exists()) return false;
        layer = l.Name;
        break;
      }
      case kScopeObjectKind: {
        std::vector<std::string> kinds;
        const std::string a(1, side);
        uint8_t known = 0;
        if (sub.ObjectKinds & 2) kinds.push_back(a + ".Type == 'Track'"), kinds.push_back(a + ".Type == 'Arc'"), known |= 2;
        if (sub.ObjectKinds & 4) kinds.push_back(a + ".Type == 'Pad'"), known |= 4;
        if (sub.ObjectKinds & 16) kinds.push_back(a + ".Type == 'Via'"), known |= 16;
        if (kinds.empty() || known != sub.ObjectKinds) return false;
        std::string t;
        for (const std::string& k : kinds) t += (t.empty() ? "" : " || ") + k;
        terms.push_back(kinds.size() > 1 ? "(" + t + ")" : t);
        break;
      }
      default: return false;
    }
  }
  return true;
}

void WriteRules(std::ostream& out, const HostDocument& doc, const KicadLayerTable& layers, CodePage page,
                Losses& losses) {
  out << "(version 1)\n";
  int n = 0;
  for (const Rule& r : doc.Rules) {
    ++n;
    const char* what = nullptr;
    switch (r.Kind) {
      case kRuleClearance: what = "clearance"; break;
      case kRuleWidth: what = "width"; break;
      case kRuleLength: what = "length"; break;
      case kRuleRoutingVia: what = "via"; break;
      case kRuleRoom:
        losses.Add("room rules (KiCad has no placement rooms)");
        continue;
      default:
        losses.Add("rules of kind " + std::to_string(r.Kind) + " (KiCad has no rule of the kind)");
        continue;
    }
    std::vector<std::string> terms;
    std::string layer;
    const bool both = r.Kind == kRuleClearance;
    if (!ScopeCondition(r.Scopes[0], 'A', layers, page, terms, layer) ||
        (both && !ScopeCondition(r.Scopes[1], 'B', layers, page, terms, layer))) {
      losses.Add("rules whose scope KiCad cannot express (a component class, an unknown object kind or a layer left out)");
      continue;
    }
    if (r.Kind == kRuleRoutingVia) terms.push_back("A.Type == 'Via'");
    std::string name = std::string(what) + " " + std::to_string(n);
    if (!r.Name.empty()) name += " " + CodePageToUtf8(r.Name, page);
    std::string s = "\n(rule \"";
    for (const char c : name) s += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    s += "\"\n";
    if (!layer.empty()) s += "  (layer \"" + layer + "\")\n";
    if (!terms.empty()) {
      std::string cond;
      for (const std::string& t : terms) cond += (cond.empty() ? "" : " && ") + t;
      s += "  (condition \"" + cond + "\")\n";
    }
    const auto mm = [](int32_t units) {
      std::string t;
      AppendMm(t, Nm(units));
      return t + "mm";
    };
    switch (r.Kind) {
      case kRuleClearance: s += "  (constraint clearance (min " + mm(std::max(0, r.Clearance)) + ")))\n"; break;
      case kRuleWidth:
        s += "  (constraint track_width (min " + mm(r.Widths[1]) + ") (opt " + mm(r.Widths[2]) + ") (max " +
             mm(r.Widths[0]) + ")))\n";
        break;
      case kRuleLength:
        s += "  (constraint length (min " + mm(r.MinLength) + ") (max " + mm(r.MaxLength) + ")))\n";
        break;
      default: {
        const auto [hmin, hmax] = std::minmax({r.ViaHoles[0], r.ViaHoles[1], r.ViaHoles[2]});
        const auto [dmin, dmax] = std::minmax({r.ViaSizes[0], r.ViaSizes[1], r.ViaSizes[2]});
        s += "  (constraint via_diameter (min " + mm(dmin) + ") (max " + mm(dmax) + "))\n";
        s += "  (constraint hole_size (min " + mm(hmin) + ") (max " + mm(hmax) + ")))\n";
        break;
      }
    }
    out << s;
  }
}

// The clearance of the whole board: the first clearance rule for any two
// objects anywhere.
std::optional<int32_t> BoardClearance(const HostDocument& doc) {
  for (const Rule& r : doc.Rules) {
    if (r.Kind != kRuleClearance) continue;
    bool board = true;
    for (const auto& scope : r.Scopes)
      for (const Scope& s : scope) board = board && s.Kind == kScopeBoard;
    if (board) return r.Clearance;
  }
  return std::nullopt;
}

// ---- The project --------------------------------------------------------------------

std::string JsonString(const std::string& utf8) {
  std::string s = "\"";
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') s += std::string("\\") + ch;
    else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      s += esc;
    } else s += ch;
  }
  return s + "\"";
}

std::string MmNumber(int32_t units) {
  std::string t;
  AppendMm(t, Nm(units));
  return t;
}

void WriteProject(std::ostream& out, const HostDocument& doc, const std::string& fileName, CodePage page,
                  Losses& losses) {
  const int32_t clearance = BoardClearance(doc).value_or(100000);
  // The host's own values for what no rule of the board sets: 10 mil
  // tracks, vias of 50 mil with 28 mil holes.
  const auto netClass = [&](const std::string& name, const std::vector<std::string>* nets) {
    std::string s = "      {\n        \"bus_width\": 12.0,\n        \"clearance\": " + MmNumber(clearance) +
                    ",\n        \"diff_pair_gap\": 0.25,\n        \"diff_pair_via_gap\": 0.25,\n"
                    "        \"diff_pair_width\": 0.2,\n        \"line_style\": 0,\n"
                    "        \"microvia_diameter\": 0.3,\n        \"microvia_drill\": 0.1,\n"
                    "        \"name\": " + JsonString(name) + ",\n";
    if (nets) {
      s += "        \"nets\": [";
      for (size_t i = 0; i < nets->size(); ++i) s += (i ? ", " : "") + JsonString((*nets)[i]);
      s += "],\n";
    }
    s += "        \"pcb_color\": \"rgba(0, 0, 0, 0.000)\",\n        \"schematic_color\": \"rgba(0, 0, 0, 0.000)\",\n"
         "        \"track_width\": " + MmNumber(100000) + ",\n        \"via_diameter\": " + MmNumber(500000) +
         ",\n        \"via_drill\": " + MmNumber(280000) + ",\n        \"wire_width\": 6.0\n      }";
    return s;
  };
  // A net belongs to one KiCad class: its first class in the document.
  std::set<std::string> placed;
  std::set<std::string> classNames = {"Default"};
  std::string classes = netClass("Default", nullptr);
  for (const auto& [name, members] : doc.NetClasses) {
    std::vector<std::string> nets;
    for (const std::string& m : members) {
      const std::string utf8 = CodePageToUtf8(m, page);
      if (placed.insert(utf8).second) nets.push_back(utf8);
      else losses.Add("net class memberships of a net already in a class (KiCad puts a net in one class)");
    }
    std::string unique = CodePageToUtf8(name, page);
    for (int n = 2; !classNames.insert(unique).second; ++n) unique = CodePageToUtf8(name, page) + "_" + std::to_string(n);
    classes += ",\n" + netClass(unique, &nets);
  }
  losses.Add("component classes (KiCad has no component classes)", doc.ComponentClasses);
  // The board's own constraints are those of its rules (the design rules
  // file): KiCad's board-wide minimums are set to none (0, or the least
  // KiCad takes, 0.01 mm), blind and buried vias allowed.
  out << "{\n  \"board\": {\n    \"design_settings\": {\n      \"rules\": {\n"
         "        \"allow_blind_buried_vias\": true,\n        \"allow_microvias\": true,\n"
         "        \"min_clearance\": "
      << MmNumber(clearance)
      << ",\n        \"min_copper_edge_clearance\": 0.0,\n        \"min_hole_clearance\": 0.0,\n"
         "        \"min_hole_to_hole\": 0.0,\n        \"min_microvia_diameter\": 0.01,\n"
         "        \"min_microvia_drill\": 0.01,\n        \"min_silk_clearance\": 0.0,\n"
         "        \"min_through_hole_diameter\": 0.01,\n        \"min_track_width\": 0.01,\n"
         "        \"min_via_annular_width\": 0.01,\n        \"min_via_diameter\": 0.01\n"
         "      }\n    }\n  },\n  \"meta\": {\n    \"filename\": "
      << JsonString(fileName) << ",\n    \"version\": 1\n  },\n  \"net_settings\": {\n    \"classes\": [\n"
      << classes << "\n    ],\n    \"meta\": {\n      \"version\": 2\n    },\n    \"net_colors\": null\n  }\n}\n";
}

// ---- Files --------------------------------------------------------------------------

// A name the file systems of Linux and Windows both take.
std::string FileNameOf(const std::string& utf8) {
  std::string s;
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    s += (u < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) ? '_' : c;
  }
  if (s.empty() || s == "." || s == "..") s = "_" + s;
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool WriteFile(const fs::path& path, const std::function<void(std::ostream&)>& write, KicadExportResult& result,
               std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) write(out);
  out.close();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  result.Files.push_back(path.string());
  return true;
}

// The objects of a document that lie on layers: used to choose the
// copper layers of the board.
void MarkUsed(const HostDocument& doc, THandle h, std::array<bool, tarvex::kLayerCount>& used, int depth = 0) {
  const Object* o = doc.Get(h);
  if (!o) return;
  switch (o->Kind) {
    case tarvex::kVia:
      used[o->StartLayer < tarvex::kLayerCount ? o->StartLayer : 0] = true;
      used[o->EndLayer < tarvex::kLayerCount ? o->EndLayer : 0] = true;
      break;
    case tarvex::kComponent:
      if (depth > 0) break;
      for (const THandle p : o->Extras().Primitives) MarkUsed(doc, p, used, depth + 1);
      break;
    case tarvex::kNet:
    case tarvex::kClass:
    case tarvex::kRule: return;
    default: break;
  }
  if (o->Layer < tarvex::kLayerCount) used[o->Layer] = true;
}

bool BuildLayers(const HostDocument& doc, const KicadOptions& o, KicadLayerTable& t, std::string& error) {
  // The copper of the board: the document's stack from the top, then the
  // mid layers and planes that hold something or carry a net, in their
  // order, before the bottom layer.
  std::array<bool, tarvex::kLayerCount> used{};
  for (const THandle h : doc.Objects) MarkUsed(doc, h, used);
  for (const auto& [name, objects] : doc.Components)
    for (const THandle h : objects) MarkUsed(doc, h, used);
  for (int id = tarvex::kInternalPlane1; id <= tarvex::kInternalPlane16; ++id)
    if (!doc.PlaneNets[static_cast<size_t>(id)].empty()) used[static_cast<size_t>(id)] = true;
  std::vector<int> stack = doc.Stack;
  if (stack.size() < 2) stack = {tarvex::kTopLayer, tarvex::kBottomLayer};
  const int last = stack.back();
  stack.pop_back();
  const auto add = [&](int id) {
    if (used[static_cast<size_t>(id)] && std::find(stack.begin(), stack.end(), id) == stack.end() && id != last)
      stack.push_back(id);
  };
  for (int id = tarvex::kMidLayer1; id <= tarvex::kMidLayer30; ++id) add(id);
  for (int id = tarvex::kInternalPlane1; id <= tarvex::kInternalPlane16; ++id) add(id);
  if (std::find(stack.begin(), stack.end(), tarvex::kTopLayer) == stack.end() && last != tarvex::kTopLayer)
    stack.insert(stack.begin(), tarvex::kTopLayer);
  if (last != tarvex::kBottomLayer && std::find(stack.begin(), stack.end(), tarvex::kBottomLayer) == stack.end())
    stack.push_back(tarvex::kBottomLayer);
  stack.push_back(last);
  // Past 32 layers KiCad has no more: the rest stay out.
  while (stack.size() > 32) stack.erase(stack.end() - 2);

  t = KicadLayerTable{};
  for (size_t i = 0; i < stack.size(); ++i) {
    const int number = i + 1 == stack.size() ? 31 : static_cast<int>(i);
    t.Rows[static_cast<size_t>(stack[i])] = LayerOfNumber(number);
  }
  for (int id = 1; id <= tarvex::kLastLayer; ++id)
    if (!tarvex::IsCopperLayer(id) && !tarvex::IsPlaneLayer(id))
      t.Rows[static_cast<size_t>(id)] = LayerOfNumber(FixedRow(id));
  for (const std::string& text : o.LayerRows) {
    LayerRow row;
    if (!ParseLayerRow(text, row, error)) return false;
    t.Rows[static_cast<size_t>(row.Host)] = row.Kicad;
  }
  if (!o.EdgeLayer.empty() && !HostLayerOfName(o.EdgeLayer, t.EdgeLayer)) {
    error = "--kicad-edge: " + o.EdgeLayer + " is no host layer";
    return false;
  }
  // The copper count: the stack, or the deepest inner layer a row names;
  // KiCad takes an even number of copper layers.
  int count = static_cast<int>(stack.size());
  for (int id = 1; id <= tarvex::kLastLayer; ++id) {
    const KicadLayer& k = t.Rows[static_cast<size_t>(id)];
    if (k.Number > 0 && k.Number < 31) count = std::max(count, k.Number + 2);
  }
  t.CopperCount = std::min(32, count + (count % 2));
  // Rows on inner layers the board does not have fall to none.
  for (KicadLayer& k : t.Rows)
    if (k.Number > 0 && k.Number < 31 && k.Number > t.CopperCount - 2) k = {};
  // An inner layer is a power layer when planes, and only planes, land there.
  std::array<int, 32> planes{}, signals{};
  for (int id = 1; id <= tarvex::kLastLayer; ++id) {
    const KicadLayer& k = t.Rows[static_cast<size_t>(id)];
    if (k.Number < 0 || k.Number > 31) continue;
    if (tarvex::IsPlaneLayer(id)) ++planes[static_cast<size_t>(k.Number)];
    else if (tarvex::IsCopperLayer(id) && used[static_cast<size_t>(id)]) ++signals[static_cast<size_t>(k.Number)];
  }
  for (size_t n = 1; n < 31; ++n) t.Power[n] = planes[n] > 0 && signals[n] == 0;
  // The host's names of the layers that land on user layers.
  for (int id = 1; id <= tarvex::kLastLayer; ++id) {
    const KicadLayer& k = t.Rows[static_cast<size_t>(id)];
    if (k.Number >= 40 && k.Number <= 58 && k.Number != kEdgeCuts && k.Number != 45 &&
        (k.Number >= 50 || used[static_cast<size_t>(id)]) && t.UserNames[static_cast<size_t>(k.Number)].empty())
      t.UserNames[static_cast<size_t>(k.Number)] = tarvex::LayerDisplayName(id);
  }
  return true;
}

// The export's paths: the board file as given and its stem.
std::string StemOf(const std::string& out) {
  const fs::path p(out);
  return (p.parent_path() / p.stem()).string();
}

}  // namespace

// ---- The interface ------------------------------------------------------------------

int TakeKicadOption(const std::vector<std::string>& args, size_t& i, KicadOptions& o, std::string& error) {
  const std::string& a = args[i];
  if (a != "--kicad" && a != "--kicad-layer" && a != "--kicad-edge") return 0;
  if (i + 1 >= args.size()) {
    error = a + " needs a value";
    return -1;
  }
  const std::string& value = args[++i];
  if (a == "--kicad") o.Out = value, o.Wanted = true;
  if (a == "--kicad-layer") o.LayerRows.push_back(value);
  if (a == "--kicad-edge") o.EdgeLayer = value;
  return 1;
}

bool CheckKicadOptions(const KicadOptions& o, std::string& error) {
  if (!o.Wanted && (!o.LayerRows.empty() || !o.EdgeLayer.empty())) {
    error = std::string(o.LayerRows.empty() ? "--kicad-edge" : "--kicad-layer") + " needs --kicad OUT";
    return false;
  }
  if (o.Wanted && (o.Out.empty() || o.Out == "-")) {
    error = "--kicad writes files: give it a path, not standard output";
    return false;
  }
  for (const std::string& text : o.LayerRows) {
    LayerRow row;
    if (!ParseLayerRow(text, row, error)) return false;
  }
  int layer = 0;
  if (!o.EdgeLayer.empty() && !HostLayerOfName(o.EdgeLayer, layer)) {
    error = "--kicad-edge: " + o.EdgeLayer + " is no host layer";
    return false;
  }
  return true;
}

bool ExportKicad(const ITarvexHost& host, THandle board, const KicadOptions& o, CodePage page,
                 KicadExportResult& result, std::string& error) {
  HostDocument doc;
  if (!ReadDocument(host, board, doc)) {
    error = "no document to write";
    return false;
  }
  KicadLayerTable layers;
  if (!BuildLayers(doc, o, layers, error)) return false;
  Losses losses;
  BoardWriter writer(doc, layers, page, losses);
  const std::string stem = StemOf(o.Out);

  if (doc.Library) {
    const fs::path folder = o.Out.size() > 7 && o.Out.substr(o.Out.size() - 7) == ".pretty" ? fs::path(o.Out)
                                                                                                : fs::path(stem + ".pretty");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
      error = "cannot make the folder " + folder.string();
      return false;
    }
    // The importer puts a library component's origin at (50000, 50000) mil.
    const Pt origin{500000000.0, 500000000.0};
    std::set<std::string> taken;
    for (const auto& [name, objects] : doc.Components) {
      const std::string utf8 = CodePageToUtf8(name, page);
      std::string file = FileNameOf(utf8);
      for (int n = 2; !taken.insert(Lower(file)).second; ++n) file = FileNameOf(utf8) + "_" + std::to_string(n);
      if (file != utf8) losses.Add("library components renamed to be file names of their own");
      const auto& objs = objects;
      if (!WriteFile(folder / (file + ".kicad_mod"),
                     [&](std::ostream& out) { writer.WriteLibraryFootprint(out, file, objs, origin); }, result, error))
        return false;
    }
    result.NotCarried = losses.Take();
    return true;
  }

  writer.NumberNets();
  writer.PlaceOnSheet();
  const int32_t clearance = BoardClearance(doc).value_or(0);
  const fs::path boardPath(o.Out);
  std::error_code ec;
  if (boardPath.has_parent_path()) fs::create_directories(boardPath.parent_path(), ec);
  if (!WriteFile(boardPath, [&](std::ostream& out) { writer.Write(out, clearance); }, result, error) ||
      !WriteFile(stem + ".kicad_dru", [&](std::ostream& out) { WriteRules(out, doc, layers, page, losses); },
                 result, error) ||
      !WriteFile(stem + ".kicad_pro",
                 [&](std::ostream& out) {
                   WriteProject(out, doc, fs::path(stem + ".kicad_pro").filename().string(), page, losses);
                 },
                 result, error))
    return false;
  losses.Add("dimensions, coordinates and from-tos (not written)", doc.OtherObjects);
  result.NotCarried = losses.Take();
  return true;
}

std::string KicadSummary(const KicadExportResult& result) {
  std::string s;
  for (const std::string& f : result.Files) s += "kicad: " + f + "\n";
  if (result.NotCarried.empty()) s += "kicad: nothing left behind\n";
  for (const auto& [what, n] : result.NotCarried)
    s += "not carried to KiCad: " + std::to_string(n) + " " + what + "\n";
  return s;
}

}  // namespace pcbhost
