#pragma once
// The settings-file object: a classic INI text file held in memory.
//
//   [Section]
//   Key=Value
//
// Section and key names are looked up without regard to the case of ASCII
// letters; a write to an existing key keeps the case the file already has.
// Text is bytes in and bytes out. Input lines may end in CR LF, LF or CR;
// output lines end in CR LF. Blanks around names and values are not part of
// them (they are trimmed when the file is read). Comment lines (";" or "#")
// and lines without "=" are kept in place when the file is rewritten.
//
// Writes stay in memory until UpdateFile or the destructor flushes them. The
// file is replaced atomically (a temporary file in the same folder, then a
// rename), so a crash leaves either the old or the new file, never half of
// one. A file that cannot be read counts as empty.
#include <cstdint>
#include <string>
#include <vector>

#include "DateTime.h"

class TIniFile {
 public:
  explicit TIniFile(std::string FileName);
  // Flushes pending writes; never throws (a failure is silently dropped,
  // call UpdateFile first to learn about it).
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  // False (and nothing stored) when the text cannot be written as one line of
  // an INI file: a line break anywhere, "]" in the section name, "=" in the
  // key, a key that is empty or starts like a section or comment line, or a
  // name with blanks at either end.
  bool WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);

  // Decimal, or hexadecimal after "$" or "0x"; anything else (or a value
  // outside 32 bits) gives Default.
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
  bool WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);

  // An integer: 0 is false, any other number true; "1"/"0" on output.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
  bool WriteBool(const std::string& Section, const std::string& Ident, bool Value);

  // Always with a decimal point, whatever the process locale; the written
  // text reads back to the same double.
  double ReadFloat(const std::string& Section, const std::string& Ident, double Default) const;
  bool WriteFloat(const std::string& Section, const std::string& Ident, double Value);

  // Local time as "YYYY-MM-DD hh:mm:ss" (whole seconds; see DateTimeToText).
  lumitra::TDateTime ReadDateTime(const std::string& Section, const std::string& Ident,
                                  lumitra::TDateTime Default) const;
  bool WriteDateTime(const std::string& Section, const std::string& Ident, lumitra::TDateTime Value);

  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Ident) const;
  // Key names of a section, in file order (empty for a missing section).
  std::vector<std::string> ReadSection(const std::string& Section) const;
  std::vector<std::string> ReadSections() const;

  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);

  // Writes the whole file now (a file that already holds exactly that text is
  // left alone); false when it could not be written (the old file, if any,
  // is then left as it was).
  bool UpdateFile();

 private:
  struct TLine {
    bool IsKey = false;
    std::string Key;  // the whole line when IsKey is false
    std::string Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TLine> Lines;
  };

  void Load();
  std::string Serialise() const;
  const TSection* FindSection(const std::string& Section) const;
  TSection* FindSection(const std::string& Section);
  static const TLine* FindKey(const TSection& S, const std::string& Ident);

  std::string FFileName;
  bool FHasBom = false;
  std::vector<std::string> FPreamble;  // lines before the first section
  std::vector<TSection> FSections;
  bool FModified = false;
};

namespace lumitra {

// The settings object's text form of a date and time, "2024-03-05 07:08:09";
// the milliseconds are dropped. Empty for a value outside years 1 to 9999.
std::string DateTimeToText(TDateTime d);
// Reads exactly that form back; false for any other text or a date or time
// that does not exist.
bool TextToDateTime(const std::string& text, TDateTime& d);

}  // namespace lumitra
