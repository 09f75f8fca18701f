// Private-profile ini files: "[Section]" lines and "Key=Value" lines. Names
// compare without regard to case; a write changes the lines of its keys (or
// adds them) and keeps every other line of the file byte for byte, and puts
// the whole file in place in one step.
#include <cctype>

#include "platform/Platform.h"

namespace platform {

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The lines of a text split at line feeds. Lines keep a carriage return of
// their own, so a rewrite keeps the file's line ends as they were.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The section name of a "[...]" line, or false.
bool SectionOf(const std::string& line, std::string* name) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *name = Trim(t.substr(1, t.size() - 2));
  return true;
}

// The key and value of a "key=value" line, or false.
bool KeyOf(const std::string& line, std::string* key, std::string* value) {
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  *key = Trim(line.substr(0, eq));
  if (value) *value = Trim(line.substr(eq + 1));
  return !key->empty();
}

// A value as the profile functions answer it: a pair of double or single
// quotes around the whole value is taken away.
std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Writes one key into the lines.
void SetKey(std::vector<std::string>& lines, const IniEntry& entry) {
  const bool crlf = lines.empty() || (!lines[0].empty() && lines[0].back() == '\r');
  const std::string eol = crlf ? "\r" : "";
  bool inSection = false;
  long sectionEnd = -1;  // index after the last line of the wanted section
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name, k, v;
    if (SectionOf(lines[i], &name)) {
      if (inSection) break;
      inSection = SameName(name, entry.Section);
      if (inSection) sectionEnd = static_cast<long>(i) + 1;
    } else if (inSection) {
      if (KeyOf(lines[i], &k, &v) && SameName(k, entry.Key)) {
        // The key keeps the spelling it has in the file.
        const bool ownCr = !lines[i].empty() && lines[i].back() == '\r';
        lines[i] = k + "=" + entry.Value + (ownCr ? "\r" : "");
        return;
      }
      if (!Trim(lines[i]).empty()) sectionEnd = static_cast<long>(i) + 1;
    }
  }
  const std::string line = entry.Key + "=" + entry.Value + eol;
  if (sectionEnd >= 0) {
    lines.insert(lines.begin() + sectionEnd, line);
    return;
  }
  if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back(eol);
  lines.push_back("[" + entry.Section + "]" + eol);
  lines.push_back(line);
}

}  // namespace

IniSnapshot IniSnapshot::Read(const std::string& file) {
  IniSnapshot snapshot;
  std::string content;
  ReadWholeFile(file, content, &snapshot.exists_);
  snapshot.lines_ = SplitLines(content);
  return snapshot;
}

std::string IniSnapshot::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
  bool inSection = false;
  for (const auto& line : lines_) {
    std::string name, k, v;
    if (SectionOf(line, &name)) {
      inSection = SameName(name, section);
    } else if (inSection && KeyOf(line, &k, &v) && SameName(k, key)) {
      return Unquoted(v);
    }
  }
  return defaultValue;
}

std::vector<std::string> IniSnapshot::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  bool inSection = false;
  for (const auto& line : lines_) {
    std::string name, k;
    if (SectionOf(line, &name)) {
      inSection = SameName(name, section);
    } else if (inSection && KeyOf(line, &k, nullptr)) {
      keys.push_back(k);
    }
  }
  return keys;
}

std::vector<std::string> IniSnapshot::Sections() const {
  std::vector<std::string> sections;
  for (const auto& line : lines_) {
    std::string name;
    if (SectionOf(line, &name)) sections.push_back(name);
  }
  return sections;
}

std::string IniReadString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& defaultValue) {
  return IniSnapshot::Read(file).ReadString(section, key, defaultValue);
}

std::vector<std::string> IniReadKeys(const std::string& file, const std::string& section) {
  return IniSnapshot::Read(file).Keys(section);
}

std::vector<std::string> IniReadSections(const std::string& file) {
  return IniSnapshot::Read(file).Sections();
}

bool IniWriteStrings(const std::string& file, const std::vector<IniEntry>& entries,
                     std::string* error) {
  std::string content;
  bool exists = false;
  if (!ReadWholeFile(file, content, &exists) && exists) {
    // Something stands there that cannot be read: rewriting it would lose it.
    if (error) *error = "cannot read " + file;
    return false;
  }
  std::vector<std::string> lines = SplitLines(content);
  for (const IniEntry& entry : entries) SetKey(lines, entry);
  std::string text;
  for (const auto& line : lines) text += line + '\n';
  return ReplaceFileContent(file, text, error);
}

bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  return IniWriteStrings(file, {{section, key, value}});
}

}  // namespace platform
