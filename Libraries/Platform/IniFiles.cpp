#include "IniFiles.h"

#include <sys/stat.h>

#include <new>
#include <utility>

#include "FileUtil.h"
#include "Format.h"

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Decimal or "$"/"0x" hexadecimal, the whole text, within 32 bits (hexadecimal
// up to 8 digits wraps into the sign bit as a 32-bit pattern).
bool ParseInteger(const std::string& text, int32_t& value) {
  std::string t = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  bool hex = false;
  if (i < t.size() && t[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= t.size()) return false;
  const int64_t limit = hex ? 0xFFFFFFFFLL : 2147483648LL;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + d;
    if (v > limit) return false;
  }
  if (!hex && !negative && v > 2147483647LL) return false;
  uint32_t bits = static_cast<uint32_t>(v);
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

}  // namespace

namespace lumitra {

std::string DateTimeToText(TDateTime d) {
  TDateTimeParts p;
  if (!DecodeDateTime(d, p)) return std::string();
  return Format("%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
}

bool TextToDateTime(const std::string& text, TDateTime& d) {
  const std::string s = Trim(text);
  // Fixed layout: every character's class is checked, so that no looser
  // spelling (signs, blanks, short fields) is taken for a date.
  static const char layout[] = "dddd-dd-dd dd:dd:dd";
  if (s.size() != sizeof layout - 1) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if ((layout[i] == 'd') != digit || (layout[i] != 'd' && s[i] != layout[i])) return false;
  }
  auto field = [&s](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  return TryEncodeDateTime(field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2), 0, d);
}

}  // namespace lumitra

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) { Load(); }

TIniFile::~TIniFile() {
  if (!FModified) return;
  try {
    UpdateFile();
  } catch (...) {
    // A destructor runs during shut-down and unwinding: never let it throw.
  }
}

void TIniFile::Load() {
  std::string data;
  lumitra::ReadWholeFile(FFileName, data);  // an unreadable file loads as empty
  size_t pos = 0;
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    FHasBom = true;
    pos = 3;
  }
  TSection* current = nullptr;
  while (pos < data.size()) {
    std::string line;
    size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      line = data.substr(pos);
      pos = data.size();
    } else {
      line = data.substr(pos, end - pos);
      pos = end + 1;
      if (data[end] == '\r' && pos < data.size() && data[pos] == '\n') ++pos;  // CR LF is one line end
    }

    std::string t = Trim(line);
    if (t.empty()) continue;  // blank lines are regenerated between sections
    if (t[0] == '[') {
      size_t close = t.find(']');
      if (close != std::string::npos) {
        std::string name = Trim(t.substr(1, close - 1));
        current = FindSection(name);
        if (!current) {
          FSections.push_back(TSection{name, {}});
          current = &FSections.back();
        }
        continue;
      }
    }
    TLine entry;
    size_t eq = t.find('=');
    if (t[0] != ';' && t[0] != '#' && t[0] != '[' && eq != std::string::npos && eq > 0) {
      entry.IsKey = true;
      entry.Key = Trim(t.substr(0, eq));
      entry.Value = Trim(t.substr(eq + 1));
    } else {
      entry.Key = line;
    }
    if (current)
      current->Lines.push_back(std::move(entry));
    else
      FPreamble.push_back(line);
  }
}

std::string TIniFile::Serialise() const {
  std::string out;
  if (FHasBom) out += "\xEF\xBB\xBF";
  for (const std::string& line : FPreamble) out += line + "\r\n";
  bool first = true;
  for (const TSection& s : FSections) {
    if (!first) out += "\r\n";
    first = false;
    out += "[" + s.Name + "]\r\n";
    for (const TLine& l : s.Lines) out += (l.IsKey ? l.Key + "=" + l.Value : l.Key) + "\r\n";
  }
  return out;
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& Section) const {
  for (const TSection& s : FSections)
    if (lumitra::SameTextAscii(s.Name, Section)) return &s;
  return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const std::string& Section) {
  return const_cast<TSection*>(std::as_const(*this).FindSection(Section));
}

const TIniFile::TLine* TIniFile::FindKey(const TSection& S, const std::string& Ident) {
  for (const TLine& l : S.Lines)
    if (l.IsKey && lumitra::SameTextAscii(l.Key, Ident)) return &l;
  return nullptr;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  const TSection* s = FindSection(Section);
  const TLine* l = s ? FindKey(*s, Ident) : nullptr;
  return l ? l->Value : Default;
}

bool TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  if (HasLineBreak(Section) || Section.find(']') != std::string::npos || Trim(Section) != Section) return false;
  if (Ident.empty() || HasLineBreak(Ident) || Ident.find('=') != std::string::npos || Trim(Ident) != Ident ||
      Ident[0] == '[' || Ident[0] == ';' || Ident[0] == '#')
    return false;
  if (HasLineBreak(Value)) return false;

  TSection* s = FindSection(Section);
  if (!s) {
    FSections.push_back(TSection{Section, {}});
    s = &FSections.back();
    FModified = true;
  }
  if (TLine* l = const_cast<TLine*>(FindKey(*s, Ident))) {
    if (l->Value != Value) {
      l->Value = Value;
      FModified = true;
    }
    return true;
  }
  s->Lines.push_back(TLine{true, Ident, Value});
  FModified = true;
  return true;
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const {
  int32_t v;
  return ParseInteger(ReadString(Section, Ident, std::string()), v) ? v : Default;
}

bool TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  return WriteString(Section, Ident, lumitra::Format("%d", Value));
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

bool TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  return WriteString(Section, Ident, Value ? "1" : "0");
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) const {
  std::string t = Trim(ReadString(Section, Ident, std::string()));
  double v;
  const char* end = nullptr;
  if (t.empty() || !lumitra::ParseDouble(t.c_str(), v, &end) || *end != '\0') return Default;
  return v;
}

bool TIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  // Fifteen digits read well ("0.1"); seventeen are needed for some values to
  // come back bit for bit.
  std::string text = lumitra::Format("%.15g", Value);
  double back;
  if (!lumitra::ParseDouble(text.c_str(), back) || back != Value) text = lumitra::Format("%.17g", Value);
  return WriteString(Section, Ident, text);
}

lumitra::TDateTime TIniFile::ReadDateTime(const std::string& Section, const std::string& Ident,
                                          lumitra::TDateTime Default) const {
  lumitra::TDateTime d;
  return lumitra::TextToDateTime(ReadString(Section, Ident, std::string()), d) ? d : Default;
}

bool TIniFile::WriteDateTime(const std::string& Section, const std::string& Ident, lumitra::TDateTime Value) {
  const std::string text = lumitra::DateTimeToText(Value);
  return !text.empty() && WriteString(Section, Ident, text);
}

bool TIniFile::SectionExists(const std::string& Section) const { return FindSection(Section) != nullptr; }

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  const TSection* s = FindSection(Section);
  return s && FindKey(*s, Ident);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& Section) const {
  std::vector<std::string> keys;
  if (const TSection* s = FindSection(Section))
    for (const TLine& l : s->Lines)
      if (l.IsKey) keys.push_back(l.Key);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const TSection& s : FSections) names.push_back(s.Name);
  return names;
}

void TIniFile::EraseSection(const std::string& Section) {
  for (auto it = FSections.begin(); it != FSections.end(); ++it)
    if (lumitra::SameTextAscii(it->Name, Section)) {
      FSections.erase(it);
      FModified = true;
      return;
    }
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  TSection* s = FindSection(Section);
  if (!s) return;
  auto& lines = s->Lines;
  for (auto it = lines.begin(); it != lines.end();)
    if (it->IsKey && lumitra::SameTextAscii(it->Key, Ident)) {
      it = lines.erase(it);
      FModified = true;
    } else {
      ++it;
    }
}

bool TIniFile::UpdateFile() {
  try {
    // A file that already holds exactly this text is left as it stands: no
    // rewrite, no wait for the disk.
    const std::string data = Serialise();
    struct stat st {};
    std::string stored;
    const bool same = stat(FFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                      static_cast<std::size_t>(st.st_size) == data.size() &&
                      lumitra::ReadWholeFile(FFileName, stored) && stored == data;
    if (!same && !lumitra::ReplaceFileAtomically(FFileName, data)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  FModified = false;
  return true;
}
