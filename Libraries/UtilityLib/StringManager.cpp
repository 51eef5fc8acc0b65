#include "StringManager.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "Format.h"

namespace {

using lumitra::IsAsciiDigit;

constexpr bool IsSign(char c) { return c == '+' || c == '-'; }
constexpr bool IsNumberChar(char c) { return IsAsciiDigit(c) || c == '.' || IsSign(c); }
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline bool InSet(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// Positions are 32-bit and L + 1 must be one of them; a longer text is
// scanned up to the last position that can be named.
inline int32_t TextLength(std::string_view s) {
  constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 1;
  return static_cast<int32_t>(s.size() > kMax ? kMax : s.size());
}

// The character at 1-based position pos (1 <= pos <= L).
inline char At(std::string_view s, int32_t pos) { return s[static_cast<std::size_t>(pos) - 1]; }

// The text from position first up to, not including, position last.
inline std::string_view Slice(std::string_view s, int32_t first, int32_t last) {
  return s.substr(static_cast<std::size_t>(first) - 1, static_cast<std::size_t>(last - first));
}

// The first position from `from` to L that is not a number character, or
// L + 1 when there is none.
int32_t SkipNumberChars(std::string_view s, int32_t from, int32_t L) {
  while (from <= L && IsNumberChar(At(s, from))) ++from;
  return from;
}

// A digit, or "+", "-" or "." directly followed by a digit.
inline bool NumberStartsAt(std::string_view s, int32_t pos, int32_t L) {
  const char c = At(s, pos);
  if (IsAsciiDigit(c)) return true;
  return (IsSign(c) || c == '.') && pos + 1 <= L && IsAsciiDigit(At(s, pos + 1));
}

// What became of reading an integer text.
enum class TIntRead { Read, NotInteger, OutOfRange };

// |INT64_MIN|: the magnitude a signed 64-bit integer can reach.
constexpr uint64_t kInt64Limit = uint64_t{1} << 63;

// aMagnitude x 10 + aDigit, false when that passes kInt64Limit.
bool PushDigit(uint64_t& aMagnitude, int aDigit) {
  if (aMagnitude > (kInt64Limit - static_cast<uint64_t>(aDigit)) / 10) return false;
  aMagnitude = aMagnitude * 10 + static_cast<uint64_t>(aDigit);
  return true;
}

// The signed 64-bit value of a magnitude, or OutOfRange.
TIntRead SignedValue(uint64_t aMagnitude, bool aNegative, int64_t& value) {
  if (!aNegative && aMagnitude == kInt64Limit) return TIntRead::OutOfRange;
  value = aNegative ? static_cast<int64_t>(0 - aMagnitude) : static_cast<int64_t>(aMagnitude);
  return TIntRead::Read;
}

// An optional sign followed by one or more digits, within the 64-bit range:
// coordinates of ten digits and more are ordinary in fine formats.
TIntRead ReadInt64(std::string_view s, int64_t& value) {
  bool negative = false;
  if (!s.empty() && IsSign(s.front())) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return TIntRead::NotInteger;
  for (char c : s)
    if (!IsAsciiDigit(c)) return TIntRead::NotInteger;
  uint64_t v = 0;
  for (char c : s)
    if (!PushDigit(v, c - '0')) return TIntRead::OutOfRange;
  return SignedValue(v, negative, value);
}

// A run of digits too long for any integer this program reads: the record
// it stands in is refused (the readers log it) rather than keep a value of
// an earlier record.
[[noreturn]] void ThrowIntegerOutOfRange(std::string_view sVal) {
  const std::string text(sVal);
  throw lumitra::EConvertError(lumitra::Format("'%s' is out of the 64-bit integer range", text.c_str()));
}

// value / 10^N. Powers up to 10^22 are exact doubles, so the usual digit
// counts give the correctly rounded value of the decimal text ("12345"
// with N = 4 is exactly the double nearest 1.2345).
double DivideByPowerOfTen(int64_t value, int32_t N) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (value == 0) return 0.0;
  const double v = static_cast<double>(value);
  if (N >= 0 && N <= 22) return v / kPowers[N];
  if (N < 0 && N >= -22) return v * kPowers[-N];
  if (N > 0) return static_cast<double>(static_cast<long double>(v) / std::pow(10.0L, static_cast<long double>(N)));
  return static_cast<double>(static_cast<long double>(v) * std::pow(10.0L, -static_cast<long double>(N)));
}

// The shape of a decimal number: [sign] digits [. digits] [e [sign] digits],
// at least one mantissa digit. No hexadecimal, infinity or NaN spellings.
bool IsDecimalText(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && IsSign(s[i])) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && IsSign(s[i])) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

[[noreturn]] void ThrowNotAFloat(std::string_view sVal) {
  const std::string text(sVal);
  throw lumitra::EConvertError(lumitra::Format("'%s' is not a valid floating point value", text.c_str()));
}

}  // namespace

void TStringManager::InitialiseInstance() {
  // No settings: the frame records and registers the unit name.
  TServiceFrame::InitialiseInstance();
}

// ---------------------------------------------------------------- scanners

bool TStringManager::GetNextField(std::string_view sMix, std::string_view sDivide, int32_t& startID,
                                  std::string_view& sField, bool JumpToNextFieldStart) {
  sField = {};
  const int32_t L = TextLength(sMix);
  if (startID < 1 || startID > L) return false;
  int32_t first = startID;
  while (first <= L && InSet(sDivide, At(sMix, first))) ++first;
  int32_t i = first;
  while (i <= L && !InSet(sDivide, At(sMix, i))) ++i;
  sField = Slice(sMix, first, i);
  startID = i;
  if (JumpToNextFieldStart && i < L) {
    for (int32_t k = i; k <= L; ++k) {
      if (!InSet(sDivide, At(sMix, k))) {
        startID = k;
        break;
      }
    }
  }
  return !sField.empty();
}

bool TStringManager::GetNextField(std::string_view sMix, std::string_view sDivide, int32_t& startID,
                                  std::string& sField, bool JumpToNextFieldStart) {
  std::string_view field;
  const bool found = GetNextField(sMix, sDivide, startID, field, JumpToNextFieldStart);
  sField.assign(field);
  return found;
}

bool TStringManager::GetNextNumber(std::string_view sMix, int32_t& startID, std::string_view& sNumber,
                                   bool JumpToNextNumberStart, bool JumpToNextStartID) {
  sNumber = {};
  const int32_t L = TextLength(sMix);
  if (startID < 1 || startID > L) return false;
  const int32_t first = startID;
  int32_t i = first;
  while (i <= L) {
    const char c = At(sMix, i);
    if (!(IsAsciiDigit(c) || c == '.' || (IsSign(c) && i == first))) break;
    ++i;
  }
  sNumber = Slice(sMix, first, i);
  startID = JumpToNextStartID ? i : i - 1;
  if (JumpToNextNumberStart && i < L) {
    for (int32_t k = i; k <= L; ++k) {
      if (IsNumberChar(At(sMix, k))) {
        startID = k;
        break;
      }
    }
  }
  return !sNumber.empty();
}

bool TStringManager::GetNextNumber(std::string_view sMix, int32_t& startID, std::string& sNumber,
                                   bool JumpToNextNumberStart, bool JumpToNextStartID) {
  std::string_view number;
  const bool found = GetNextNumber(sMix, startID, number, JumpToNextNumberStart, JumpToNextStartID);
  sNumber.assign(number);
  return found;
}

bool TStringManager::GetNextNumber01(std::string_view sMix, int32_t& startID, std::string& sNumber,
                                     bool JumpToNextNumberStart, bool JumpToNextStartID) {
  std::string_view number;
  GetNextNumber(sMix, startID, number, JumpToNextNumberStart, JumpToNextStartID);
  char sign = 0;
  while (number.size() == 1 && IsSign(number.front())) {
    sign = number.front();
    // Without either jump the scanner leaves startID on the sign itself;
    // step past it, or the same sign would be read for ever.
    const int32_t signPos = static_cast<int32_t>(number.data() - sMix.data()) + 1;
    if (startID <= signPos) startID = signPos + 1;
    GetNextNumber(sMix, startID, number, JumpToNextNumberStart, JumpToNextStartID);
  }
  if (sign != 0 && number.empty()) {
    sNumber.assign(1, sign);
  } else if (sign != 0 && !IsSign(number.front())) {
    sNumber.assign(1, sign);
    sNumber.append(number);
  } else {
    sNumber.assign(number);
  }
  return !sNumber.empty();
}

bool TStringManager::GetNextAlphabet(std::string_view sMix, int32_t& startID, std::string_view& sAlphabet,
                                     bool JumpToNextAlphabetStart, bool JumpToNextStartID) {
  sAlphabet = {};
  const int32_t L = TextLength(sMix);
  if (startID < 1 || startID > L) return false;
  const int32_t first = startID;
  int32_t i = first;
  while (i <= L) {
    const char c = At(sMix, i);
    if (IsAsciiDigit(c) || c == '.' || (IsSign(c) && i + 1 <= L && IsAsciiDigit(At(sMix, i + 1)))) break;
    ++i;
  }
  sAlphabet = Slice(sMix, first, i);
  startID = JumpToNextStartID ? i : i - 1;
  if (JumpToNextAlphabetStart) startID = i >= L ? L + 1 : SkipNumberChars(sMix, i, L);
  return !sAlphabet.empty();
}

bool TStringManager::GetNextAlphabet(std::string_view sMix, int32_t& startID, std::string& sAlphabet,
                                     bool JumpToNextAlphabetStart, bool JumpToNextStartID) {
  std::string_view run;
  const bool found = GetNextAlphabet(sMix, startID, run, JumpToNextAlphabetStart, JumpToNextStartID);
  sAlphabet.assign(run);
  return found;
}

bool TStringManager::GetNextAlphabet01(std::string_view sMix, int32_t& startID, std::string_view& sAlphabet,
                                       std::string_view sExtraDiv, bool JumpToNextAlphabetStart,
                                       bool JumpToNextStartID) {
  sAlphabet = {};
  const int32_t L = TextLength(sMix);
  if (startID < 1 || startID > L) return false;
  int32_t first = startID;
  while (first <= L && (NumberStartsAt(sMix, first, L) || InSet(sExtraDiv, At(sMix, first)))) ++first;
  int32_t i = first;
  while (i <= L && !(NumberStartsAt(sMix, i, L) || InSet(sExtraDiv, At(sMix, i)))) ++i;
  sAlphabet = Slice(sMix, first, i);
  if (JumpToNextStartID) {
    while (i <= L && InSet(sExtraDiv, At(sMix, i))) ++i;
    startID = i;
  } else {
    startID = i - 1;
  }
  if (JumpToNextAlphabetStart) startID = i >= L ? L + 1 : SkipNumberChars(sMix, i, L);
  return !sAlphabet.empty();
}

bool TStringManager::GetNextAlphabet01(std::string_view sMix, int32_t& startID, std::string& sAlphabet,
                                       std::string_view sExtraDiv, bool JumpToNextAlphabetStart,
                                       bool JumpToNextStartID) {
  std::string_view run;
  const bool found = GetNextAlphabet01(sMix, startID, run, sExtraDiv, JumpToNextAlphabetStart, JumpToNextStartID);
  sAlphabet.assign(run);
  return found;
}

// ---------------------------------------------------------------- blanks

void TStringManager::TrimLeadTailBlank(std::string& str) {
  std::size_t first = 0;
  std::size_t last = str.size();
  while (first < last && IsBlank(str[first])) ++first;
  while (last > first && IsBlank(str[last - 1])) --last;
  if (last < str.size()) str.erase(last);
  if (first > 0) str.erase(0, first);
}

void TStringManager::DeleteAllBlank(std::string& str) { std::erase(str, ' '); }

void TStringManager::DeleteCharacter(std::string& str, std::string_view delCh) {
  if (str.empty() || delCh.size() != 1) return;
  std::erase(str, delCh.front());
}

// ---------------------------------------------------------------- splitting

namespace {

// Cuts Str (which holds divStr) at divStr, a run of adjacent dividers
// counting as one. Calls part(text) for the text before each divider and
// returns the text after the last one.
template <class TPart>
std::string_view CutAtDividers(std::string_view divStr, std::string_view Str, TPart&& part) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t found = Str.find(divStr, pos);
    if (found == std::string_view::npos) break;
    part(Str.substr(pos, found - pos));
    pos = found + divStr.size();
    while (Str.substr(pos).starts_with(divStr)) pos += divStr.size();
  }
  return Str.substr(pos);
}

}  // namespace

void TStringManager::DivideString(std::string_view divStr, std::string_view Str, TStringArray& Strs) {
  Strs.clear();
  if (divStr.empty() || Str.empty()) return;
  if (Str.find(divStr) == std::string_view::npos) {
    Strs.emplace_back(Str);
    return;
  }
  const std::string_view rest = CutAtDividers(divStr, Str, [&](std::string_view p) { Strs.emplace_back(p); });
  std::string last(rest);
  TrimLeadTailBlank(last);
  Strs.push_back(std::move(last));
}

void TStringManager::DivideString01(std::string_view divStr, std::string_view Str, std::vector<std::string>* aStrs) {
  if (!aStrs) return;
  aStrs->clear();
  if (divStr.empty() || Str.empty()) return;
  if (Str.find(divStr) == std::string_view::npos) {
    aStrs->emplace_back(Str);
    return;
  }
  const std::string_view rest = CutAtDividers(divStr, Str, [&](std::string_view p) { aStrs->emplace_back(p); });
  std::string last(rest);
  TrimLeadTailBlank(last);
  if (!last.empty()) aStrs->push_back(std::move(last));
}

void TStringManager::DivideString02(std::string_view sDivideChars, std::string_view Str,
                                    std::vector<std::string>* aStrs) {
  if (!aStrs) return;
  aStrs->clear();
  if (sDivideChars.empty() || Str.empty()) return;
  int32_t startID = 1;
  std::string_view field;
  while (GetNextField(Str, sDivideChars, startID, field, true)) aStrs->emplace_back(field);
}

// ---------------------------------------------------------------- fixed-format numbers

void TStringManager::StringToDecimal_Decimal(std::string_view sVal, int32_t /*M*/, int32_t /*N*/, double& fVal) {
  std::string_view text = sVal;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!IsDecimalText(text)) ThrowNotAFloat(sVal);
  const bool negative = text.front() == '-';
  if (IsSign(text.front())) text.remove_prefix(1);  // from_chars takes no "+"
  double value = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large is an error; too small to represent reads as (signed) zero
    // or the nearest subnormal, which strtod gives in the C locale.
    const std::string copy(text);
    if (!lumitra::ParseDouble(copy.c_str(), value) || !std::isfinite(value)) ThrowNotAFloat(sVal);
  } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    ThrowNotAFloat(sVal);
  }
  fVal = negative ? -value : value;
}

void TStringManager::StringToDecimal_LeadZeroOmitted(std::string_view sVal, int32_t M, int32_t N, double& fVal) {
  if (sVal.find('.') != std::string_view::npos) {
    StringToDecimal_Decimal(sVal, M, N, fVal);
    return;
  }
  int64_t value = 0;
  switch (ReadInt64(sVal, value)) {
    case TIntRead::Read:
      fVal = DivideByPowerOfTen(value, N);
      return;
    case TIntRead::NotInteger:
      return;
    case TIntRead::OutOfRange:
      ThrowIntegerOutOfRange(sVal);
  }
}

void TStringManager::StringToDecimal_TailZeroOmitted(std::string_view sVal, int32_t M, int32_t N, double& fVal) {
  // Reads the text as if it were padded, without building the padded text:
  // a wild digit count from a file header costs nothing.
  const bool hasSign = !sVal.empty() && IsSign(sVal.front());
  const bool negative = hasSign && sVal.front() == '-';
  const std::string_view digits = hasSign ? sVal.substr(1) : sVal;
  const int64_t wanted = static_cast<int64_t>(M) + N;
  const int64_t count = static_cast<int64_t>(digits.size());
  const int64_t padding = wanted > count ? wanted - count : 0;
  if (count + padding == 0) return;  // no digit at all: not an integer

  for (char c : digits)
    if (!IsAsciiDigit(c)) return;
  uint64_t v = 0;
  for (char c : digits)
    if (!PushDigit(v, c - '0')) ThrowIntegerOutOfRange(sVal);
  for (int64_t k = 0; k < padding && v != 0; ++k)
    if (!PushDigit(v, 0)) ThrowIntegerOutOfRange(sVal);
  int64_t value = 0;
  if (SignedValue(v, negative, value) != TIntRead::Read) ThrowIntegerOutOfRange(sVal);
  fVal = DivideByPowerOfTen(value, N);
}
