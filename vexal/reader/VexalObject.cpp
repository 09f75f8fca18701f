/*
 * Implements the shared base of the Vexal object tree. The creator-taking constructor copies the
 * import's shared state and adds one to Nesting, which ParseLoop checks against kMaxObjectNesting.
 * The value readers turn the next tokens into host-unit lengths, integers, reals, booleans and
 * strings. ParseChild, SkipUnhandled and SkipGroup consume close brackets that the running parse
 * loop counted the opening of, so they adjust Depth to keep the loop's count balanced.
 */
#include "vexal/reader/VexalObject.h"

#include <algorithm>
#include <limits>

#include "hostapi/BoardLookup.h"
#include "hostapi/Decimal.h"
#include "hostapi/HostPcbApi.h"
#include "hostapi/PcbUtil.h"
#include "vexal/report/ReportManager.h"

namespace {

// Only the ASCII letters a to z are folded, so bytes outside that range, including non-ASCII ones,
// compare exactly.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsAsciiLetter(char c) { return UpperAscii(c) >= 'A' && UpperAscii(c) <= 'Z'; }

}  // namespace

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// The unsigned char cast makes bytes above 127 sort after plain ASCII instead of before it.
bool BeforeIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(UpperAscii(x)) < static_cast<unsigned char>(UpperAscii(y));
  });
}

int32_t CoordTextToUnits(std::string_view text, uint8_t units) {
  bool unitInText = false;
  int32_t value = 0;
  // Only a text that ExactDecimal accepts takes this path, so a unit text such as "10mm" never
  // reaches the plain conversion.
  if (double plain = 0; hostapi::ExactDecimal(text, plain)) {
    // Most coordinates are plain numbers: no unit in the text to look for.
    value = units == kUnitsMillimetres ? hostapi::MmToUnits(plain) : hostapi::MilsToUnits(plain);
  } else {
    // A unit in the text itself decides the conversion of this value alone.
    if (std::any_of(text.begin(), text.end(), IsAsciiLetter)) {
      // Spaces are dropped so that "5 mil" and "5mil" are both seen as carrying a unit.
      std::string upper;
      upper.reserve(text.size());
      for (const char c : text)
        if (c != ' ') upper += UpperAscii(c);
      unitInText = upper.find("MM") != std::string::npos || upper.find("MIL") != std::string::npos;
    }
    bool imperial = units != kUnitsMillimetres;
    value = hostapi::ParseLength(text, imperial);
  }
  // A unit written in the text governs, so the inch scaling below applies only when inches came
  // from the file or the unit word.
  if (units != kUnitsInches || unitInText) return value;
  // Inches: read as mils, then times 1000, so that four decimals survive.
  const int64_t inches = int64_t{value} * 1000;
  return static_cast<int32_t>(std::clamp<int64_t>(inches, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// ---- Life ----------------------------------------------------------------------------

TVexalObject::TVexalObject(const TVexalObject* creator) {
  // Without a creator every field keeps its default and Nesting stays 0.
  if (!creator) return;
  Parser = creator->Parser;
  Report = creator->Report;
  FileUnits = creator->FileUnits;
  Container = creator->Container;
  Net = creator->Net;
  InSchematic = creator->InSchematic;
  Library = creator->Library;
  Netlist = creator->Netlist;
  Board = creator->Board;
  Nesting = creator->Nesting + 1;
}

TVexalObject::~TVexalObject() = default;

// ---- Virtual operations -------------------------------------------------------------

void TVexalObject::Parse() { SkipUnhandled(); }

// An object that made no host object is added nowhere, even when Container or Net is set.
void TVexalObject::Translate() {
  if (HostObject == 0) return;
  if (Container != 0) hostapi::PcbApi_AddObjectToContainer(Container, HostObject);
  if (Net != 0) hostapi::PcbApi_AddObjectToContainer(Net, HostObject);
}

void TVexalObject::TranslateSchematic() {}

void TVexalObject::TranslateByKind() {
  if (InSchematic)
    TranslateSchematic();
  else
    Translate();
}

void TVexalObject::SetLibrary(TVexalLibrary* library) { Library = library; }

void TVexalObject::SetNetlist(TVexalNetlist* netlist) { Netlist = netlist; }

// ---- Value readers ------------------------------------------------------------------

int32_t TVexalObject::ReadCoord() {
  if (!Parser) return 0;
  // Read with the number terminators, so that an exponent keeps its sign.
  const std::string number(Parser->ReadNumberText());
  // A group in the value's place is no value; it stays for the loop.
  if (number.empty()) return 0;
  // A FileUnits code beyond inches falls back to mils.
  uint8_t units = FileUnits <= kUnitsInches ? FileUnits : kUnitsMils;
  const uint8_t next = Parser->PeekChar();
  if (next == 'I' || next == 'M' || next == 'i' || next == 'm') {
    Parser->NextValueToken();
    const std::string_view word = Parser->TokenView();
    if (SameTextIgnoringCase(word, "mm"))
      units = kUnitsMillimetres;
    else if (SameTextIgnoringCase(word, "in"))
      units = kUnitsInches;
    else if (SameTextIgnoringCase(word, "mil"))
      units = kUnitsMils;
  }
  return CoordTextToUnits(number, units);
}

TVexalPoint TVexalObject::ReadPoint() {
  TVexalPoint point;
  point.X = ReadCoord();
  point.Y = ReadCoord();
  return point;
}

int32_t TVexalObject::ReadInteger() { return Parser ? Parser->ReadInteger() : 0; }

double TVexalObject::ReadReal() { return Parser ? Parser->ReadReal() : 0.0; }

bool TVexalObject::ReadBoolean() {
  if (!Parser) return false;
  Parser->NextValueToken();
  return SameTextIgnoringCase(Parser->TokenView(), "True");
}

std::string TVexalObject::ReadString() {
  if (!Parser) return {};
  Parser->NextValueToken();
  return Parser->TokenText();
}

// ---- Parsing --------------------------------------------------------------------------

bool TVexalObject::ReadingStopped() const {
  return !Parser || Parser->EndOfFile() || Parser->Aborted();
}

void TVexalObject::WarnSkipping() {
  if (!Report || !Parser) return;
  // A keyword that a file skips thousands of times is listed a few times.
  const std::string token = "Skipping Token " + Parser->TokenText();
  Report->AddRepeatingLoadWarning(token + " On Line " + std::to_string(Parser->LineNumber()), token);
}

bool TVexalObject::SkipToCloseBracket() {
  // A counter, not recursion: groups may nest to any depth.
  int64_t count = 1;
  // On end of file or abort the count stays above 0, so the answer is false.
  while (count > 0 && !ReadingStopped()) {
    const int32_t token = Parser->NextToken();
    if (token == tkOpenBracket)
      ++count;
    else if (token == tkCloseBracket)
      --count;
  }
  return count == 0;
}

void TVexalObject::SkipUnhandled() {
  // When the loop reaches this with an unhandled keyword, the group's open bracket has already
  // raised Depth to 2 or more. The skip consumes the matching close bracket, so Depth goes down by
  // one here to balance it.
  if (Depth < 2 || !Parser) return;
  WarnSkipping();
  SkipToCloseBracket();
  --Depth;
}

void TVexalObject::SkipGroup() {
  WarnSkipping();
  // A Depth of 0 tells the caller the whole group was consumed.
  Depth = SkipToCloseBracket() ? 0 : 1;
}

void TVexalObject::ParseChild(TVexalObject& child) {
  child.Parse();
  // The child's own loop consumed the close bracket whose open bracket this object's loop counted,
  // so Depth is lowered here to balance it.
  --Depth;
}

// ---- Board lookups ----------------------------------------------------------------------

THandle TVexalObject::FindNetHandle(std::string_view name) const {
  return hostapi::FirstNetNamed(Board, name);
}

THandle TVexalObject::FindPadHandle(std::string_view designator, std::string_view pinName) const {
  return hostapi::FirstComponentPad(Board, designator, pinName);
}
