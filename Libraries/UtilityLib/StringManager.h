#pragma once
// TStringManager: the text scanner of every line-oriented file reader. It
// cuts fields, numbers and runs of letters out of a line from a 1-based
// position that it advances, trims and strips blanks, splits lines into
// lists, and turns the digit strings of fixed-format coordinates (leading or
// trailing zeros omitted, M integer and N decimal digits) into numbers.
//
// Text is bytes, one byte one character. Positions are 1-based: a text of
// length L has positions 1 to L, and L + 1 is the position after the end.
// Number characters are "+", "-", "." and "0" to "9"; a digit is "0" to "9".
//
// The service keeps no state, so every operation is static:
// `TStringManager::GetNextNumber(...)` and `StringManager->GetNextNumber(...)`
// are the same call, and the three StringToDecimal_ parsers plug straight
// into a TStringToDeciamlProc hook:
//   FStringToDecimalProc = &TStringManager::StringToDecimal_LeadZeroOmitted;
//
// The readers call the scanners per coordinate on files of millions of
// lines. Each scanner comes in two forms: one that fills a std::string (its
// capacity is reused from call to call) and one that returns a view into the
// scanned text, which never allocates and stays valid as long as the text.
// Parsing never depends on the process locale.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceFrame.h"

namespace lumitra {

// The conversion error of a text that does not read as a number; callers
// that let a bad number end their work catch this (or std::runtime_error).
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lumitra

// Owned growable array of strings.
using TStringArray = std::vector<std::string>;

// The service's abstract base (see ARCHITECTURE.md, "Services"); it declares nothing.
class TAbstractStringManager {
 public:
  virtual ~TAbstractStringManager() = default;
};

class TStringManager : public lumitra::TServiceFrame<TStringManager>, public TAbstractStringManager {
  friend class lumitra::TServiceFrame<TStringManager>;

 public:
  static constexpr const char* UnitName = "StringManage";

  // ------------------------------------------------------------ scanners
  // Common to all scanners: the extracted text is emptied first; a startID
  // outside 1 .. L gives false at once and leaves startID unchanged. The
  // result is true when the extracted text is not empty.

  // The next field between dividers (any character of sDivide). Dividers
  // before the field are skipped; startID is left on the divider that ended
  // the field (or L + 1), or with JumpToNextFieldStart on the first
  // character after the dividers that follow. An empty sDivide makes the
  // rest of the text one field.
  static bool GetNextField(std::string_view sMix, std::string_view sDivide, int32_t& startID, std::string& sField,
                           bool JumpToNextFieldStart);
  static bool GetNextField(std::string_view sMix, std::string_view sDivide, int32_t& startID,
                           std::string_view& sField, bool JumpToNextFieldStart);

  // The run of digits and points at startID, a "+" or "-" allowed only as
  // its first character (a lone sign is a number text). startID is left
  // after the run (JumpToNextStartID) or on its last character; with
  // JumpToNextNumberStart it then moves on to the next number character
  // when one follows.
  static bool GetNextNumber(std::string_view sMix, int32_t& startID, std::string& sNumber, bool JumpToNextNumberStart,
                            bool JumpToNextStartID);
  static bool GetNextNumber(std::string_view sMix, int32_t& startID, std::string_view& sNumber,
                            bool JumpToNextNumberStart, bool JumpToNextStartID);

  // GetNextNumber for numbers whose sign stands apart from the digits
  // ("- 12" gives "-12"). A sign with no number after it is returned alone,
  // as GetNextNumber would return it. startID always moves past a lone
  // sign, whatever the flags, so the scan ends.
  static bool GetNextNumber01(std::string_view sMix, int32_t& startID, std::string& sNumber, bool JumpToNextNumberStart,
                              bool JumpToNextStartID);

  // The run at startID up to the start of a number: a digit, a "." or a
  // sign directly followed by a digit (letters, blanks and other marks all
  // belong to the run). startID is left on the character that ended the run
  // (JumpToNextStartID) or on its last character; with
  // JumpToNextAlphabetStart the number that follows is skipped too, leaving
  // startID on the next other character or L + 1.
  static bool GetNextAlphabet(std::string_view sMix, int32_t& startID, std::string& sAlphabet,
                              bool JumpToNextAlphabetStart, bool JumpToNextStartID);
  static bool GetNextAlphabet(std::string_view sMix, int32_t& startID, std::string_view& sAlphabet,
                              bool JumpToNextAlphabetStart, bool JumpToNextStartID);

  // GetNextAlphabet with extra dividers: numbers and characters of
  // sExtraDiv before the run are skipped, and a run ends at a digit, a
  // character of sExtraDiv, or "+", "-" or "." followed by a digit (a point
  // not followed by a digit belongs to the run). With JumpToNextStartID the
  // dividers after the run are passed over as well.
  static bool GetNextAlphabet01(std::string_view sMix, int32_t& startID, std::string& sAlphabet,
                                std::string_view sExtraDiv, bool JumpToNextAlphabetStart, bool JumpToNextStartID);
  static bool GetNextAlphabet01(std::string_view sMix, int32_t& startID, std::string_view& sAlphabet,
                                std::string_view sExtraDiv, bool JumpToNextAlphabetStart, bool JumpToNextStartID);

  // ------------------------------------------------------------ blanks

  // Removes leading and trailing spaces and tabs; inner blanks stay.
  static void TrimLeadTailBlank(std::string& str);
  // Removes every space; tabs stay.
  static void DeleteAllBlank(std::string& str);
  // Removes every occurrence of the one character delCh; a delCh that is
  // not exactly one character removes nothing.
  static void DeleteCharacter(std::string& str, std::string_view delCh);

  // ------------------------------------------------------------ splitting
  // DivideString and DivideString01 split at the divider text divStr:
  // runs of consecutive dividers count as one, the parts before each
  // divider are kept as they are (a leading divider gives an empty first
  // part), the part after the last divider is trimmed of blanks. A text
  // without the divider is the one part, untrimmed; an empty divider or
  // text gives no parts.

  // The array gets one element per divider plus one, so a text ending with
  // a divider leaves an empty last element.
  static void DivideString(std::string_view divStr, std::string_view Str, TStringArray& Strs);
  // The list is cleared and gets only the parts found: no empty last part.
  // A null list is left alone.
  static void DivideString01(std::string_view divStr, std::string_view Str, std::vector<std::string>* aStrs);
  // Splits at any character of sDivideChars; runs of dividers count as one
  // and empty fields never occur. A null list is left alone.
  static void DivideString02(std::string_view sDivideChars, std::string_view Str, std::vector<std::string>* aStrs);

  // ------------------------------------------------------------ fixed-format numbers
  // The TStringToDeciamlProc hooks: sVal holds a coordinate with M integer
  // and N decimal digits.

  // sVal read as a decimal number ("1.5", "-2", ".5", "1E3"; blanks around
  // it allowed). A text that is no finite number throws
  // lumitra::EConvertError and leaves fVal unchanged. M and N are not used.
  static void StringToDecimal_Decimal(std::string_view sVal, int32_t M, int32_t N, double& fVal);
  // Leading zeros omitted: a text with "." is read as StringToDecimal_Decimal
  // reads it (its error reaches the caller); otherwise the text, a 64-bit
  // signed integer, divided by 10^N. A text that is no integer leaves fVal
  // unchanged and throws nothing; digits past the 64-bit range throw
  // lumitra::EConvertError (fVal unchanged), so that the record is refused
  // instead of keeping an earlier value. M is not used.
  static void StringToDecimal_LeadZeroOmitted(std::string_view sVal, int32_t M, int32_t N, double& fVal);
  // Trailing zeros omitted: the text is taken as padded with "0" to M + N
  // characters besides a leading sign (a longer text stays as it is), read
  // as a 64-bit signed integer and divided by 10^N. A text that is no
  // integer (a point or a letter in it) leaves fVal unchanged and throws
  // nothing; one whose padded digits pass the 64-bit range throws
  // lumitra::EConvertError (fVal unchanged).
  static void StringToDecimal_TailZeroOmitted(std::string_view sVal, int32_t M, int32_t N, double& fVal);

 protected:
  TStringManager() = default;
  void InitialiseInstance() override;
};
