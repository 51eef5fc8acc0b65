#include "VectBarCodeManager.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "Format.h"
#include "UserInteraction.h"

const std::array<TBCdata, 23> BCdata = {{
    {"2_5_interleaved", true},
    {"2_5_industrial", true},
    {"2_5_matrix", true},
    {"Code39", false},
    {"UPC39 Extended", false},
    {"Code128A", false},
    {"Code128B", false},
    {"Code128C", true},
    {"Code93", false},
    {"Code93 Extended", false},
    {"MSI", true},
    {"PostNet", true},
    {"Codebar", false},
    {"EAN8", true},
    {"EAN13", true},
    {"UPC_A", true},
    {"UPC_E0", true},
    {"UPC_E1", true},
    {"UPC Supp2", true},
    {"UPC Supp5", true},
    {"EAN128A", false},
    {"EAN128B", false},
    {"EAN128C", true},
}};

namespace {

constexpr const char* ClassName = "TVectBarCodeManager";

constexpr std::array<const char*, 23> ValueNames = {
    "bcCode_2_5_interleaved", "bcCode_2_5_industrial", "bcCode_2_5_matrix", "bcCode39",   "bcCode39Extended",
    "bcCode128A",             "bcCode128B",            "bcCode128C",        "bcCode93",   "bcCode93Extended",
    "bcCodeMSI",              "bcCodePostNet",         "bcCodeCodabar",     "bcCodeEAN8", "bcCodeEAN13",
    "bcCodeUPC_A",            "bcCodeUPC_E0",          "bcCodeUPC_E1",      "bcCodeUPC_Supp2",
    "bcCodeUPC_Supp5",        "bcCodeEAN128A",         "bcCodeEAN128B",     "bcCodeEAN128C"};

bool ValidType(TBarCodeType aType) { return aType >= bcCode_2_5_interleaved && aType <= bcCodeEAN128C; }

[[noreturn]] void InternalError() { throw lumitra::EBarCodeError(lumitra::Format("%s: internal Error", ClassName)); }

// Element widths in whole modules: these symbologies cannot take a ratio.
bool IsModuleWidthSymbology(TBarCodeType aType) {
  switch (aType) {
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCode93:
    case bcCode93Extended:
    case bcCodeEAN8:
    case bcCodeEAN13:
    case bcCodeUPC_A:
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C:
      return true;
    case bcCode_2_5_interleaved:
    case bcCode_2_5_industrial:
    case bcCode_2_5_matrix:
    case bcCode39:
    case bcCode39Extended:
    case bcCodeMSI:
    case bcCodePostNet:
    case bcCodeCodabar:
      return false;
  }
  return false;
}

int Digit(char c) { return c - '0'; }

std::string PadLeft(const std::string& s, std::size_t aLen) {
  return s.size() < aLen ? std::string(aLen - s.size(), '0') + s : s;
}

// The EAN/UPC check digit: weights 3 and 1 alternating from the rightmost
// digit (weight 3); characters that are not digits are passed over.
int EanCheckDigit(std::string_view aDigits) {
  int sum = 0;
  int weight = 3;
  for (auto it = aDigits.rbegin(); it != aDigits.rend(); ++it) {
    if (*it < '0' || *it > '9') continue;
    sum += Digit(*it) * weight;
    weight = weight == 3 ? 1 : 3;
  }
  return (10 - sum % 10) % 10;
}

// Width digits ("211214") of a module-width table turned into module
// characters: a digit d at an even position is the bar of class d - 1, at an
// odd position the space of class d - 1.
std::string WidthsToModules(std::string_view aWidths) {
  std::string out;
  out.reserve(aWidths.size());
  for (std::size_t i = 0; i < aWidths.size(); ++i) {
    const int d = aWidths[i] - '1';
    if (d < 0 || d > 3) InternalError();
    out += static_cast<char>((i % 2 == 0 ? '5' : '0') + d);
  }
  return out;
}

// Wide/narrow patterns ('1' = wide) turned into module characters, bars at
// the even positions.
std::string WideNarrowToModules(std::string_view aBits) {
  std::string out;
  out.reserve(aBits.size());
  for (std::size_t i = 0; i < aBits.size(); ++i) {
    const bool wide = aBits[i] == '1';
    out += i % 2 == 0 ? (wide ? '6' : '5') : (wide ? '1' : '0');
  }
  return out;
}

// ---------------------------------------------------------------- 2 of 5

// The five elements of a digit, weights 1 2 4 7 and parity ('1' = wide).
constexpr std::array<const char*, 10> TwoOfFive = {"00110", "10001", "01001", "11000", "00101",
                                                   "10100", "01100", "00011", "10010", "01010"};

std::string Code25Interleaved(std::string aText) {
  // Digits go in pairs; an odd count takes a leading zero (the value stays
  // the same, where dropping the last digit would change it).
  if (aText.size() % 2 != 0) aText.insert(aText.begin(), '0');
  std::string out = "5050";
  for (std::size_t i = 0; i + 1 < aText.size(); i += 2) {
    const char* bars = TwoOfFive[static_cast<std::size_t>(Digit(aText[i]))];
    const char* spaces = TwoOfFive[static_cast<std::size_t>(Digit(aText[i + 1]))];
    for (int k = 0; k < 5; ++k) {
      out += bars[k] == '1' ? '6' : '5';
      out += spaces[k] == '1' ? '1' : '0';
    }
  }
  return out + "605";
}

std::string Code25Industrial(const std::string& aText) {
  std::string out = "606050";
  for (char c : aText)
    for (int k = 0; k < 5; ++k) out += TwoOfFive[static_cast<std::size_t>(Digit(c))][k] == '1' ? "60" : "50";
  return out + "605060";
}

std::string Code25Matrix(const std::string& aText) {
  std::string out = "705050";
  for (char c : aText) {
    const char* w = TwoOfFive[static_cast<std::size_t>(Digit(c))];
    for (int k = 0; k < 5; ++k) {
      const bool wide = w[k] == '1';
      // Element numbers 1, 3, 5 are bars, 2 and 4 spaces.
      out += k % 2 == 0 ? (wide ? '6' : '5') : (wide ? '1' : '0');
    }
    out += '0';
  }
  return out + "70505";
}

// ---------------------------------------------------------------- Code 39

// Values 0..42 in this order; '*' (43) is the start and stop character.
constexpr std::string_view Code39Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr std::array<const char*, 44> Code39Patterns = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100"};

// The full-ASCII form of a character below 128: one character of the base
// set, or a shift character ('$', '%', '/', '+') and a letter. Code 39 writes
// the shifts as those characters, Code 93 has four of its own.
std::string FullAsciiPair(unsigned char c) {
  auto two = [](char shift, int letter) { return std::string{shift, static_cast<char>(letter)}; };
  if (c == 0) return "%U";
  if (c <= 26) return two('$', 'A' + c - 1);
  if (c <= 31) return two('%', 'A' + c - 27);
  if (c == ' ' || c == '-' || c == '.') return std::string(1, static_cast<char>(c));
  if (c <= ',') return two('/', 'A' + c - '!');
  if (c == '/') return "/O";
  if (c >= '0' && c <= '9') return std::string(1, static_cast<char>(c));
  if (c == ':') return "/Z";
  if (c <= '?') return two('%', 'F' + c - ';');
  if (c == '@') return "%V";
  if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c));
  if (c <= '_') return two('%', 'K' + c - '[');
  if (c == '`') return "%W";
  if (c >= 'a' && c <= 'z') return two('+', c - 'a' + 'A');
  return two('%', 'P' + c - '{');  // { | } ~ DEL
}

std::string Code39(const std::string& aText, bool aExtended, bool aAddCheckSum) {
  std::string text;
  if (aExtended) {
    for (char ch : aText) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 128) text += FullAsciiPair(c);
    }
  } else {
    text = aText;
  }
  auto pattern = [](std::size_t v) { return WideNarrowToModules(Code39Patterns[v]); };
  std::string out = pattern(43) + "0";
  std::size_t sum = 0;
  for (char c : text) {
    const std::size_t v = Code39Set.find(c);
    if (v == std::string_view::npos) continue;
    out += pattern(v) + "0";
    sum += v;
  }
  if (aAddCheckSum) out += pattern(sum % 43) + "0";
  return out + pattern(43);
}

// ---------------------------------------------------------------- Code 93

// Values 0..42; 43..46 are the shifts ($) (%) (/) (+).
constexpr std::string_view Code93Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
constexpr std::array<const char*, 47> Code93Patterns = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};

int Code93ShiftValue(char aShift) {
  switch (aShift) {
    case '$': return 43;
    case '%': return 44;
    case '/': return 45;
    default: return 46;  // '+'
  }
}

std::string Code93(const std::string& aText, bool aExtended) {
  std::vector<int> values;
  if (aExtended) {
    for (char ch : aText) {
      const auto c = static_cast<unsigned char>(ch);
      if (c >= 128) continue;
      const std::string pair = FullAsciiPair(c);
      if (pair.size() == 2) values.push_back(Code93ShiftValue(pair[0]));
      values.push_back(static_cast<int>(Code93Set.find(pair.back())));
    }
  } else {
    for (char c : aText) {
      const std::size_t v = Code93Set.find(c);
      if (v == std::string_view::npos)
        throw lumitra::EBarCodeError(lumitra::Format("%s:Code93 bad Data <%s>", ClassName, aText.c_str()));
      values.push_back(static_cast<int>(v));
    }
  }
  // C: weights 1..20 from the right; K: weights 1..15 from the right over
  // the text followed by C.
  int c = 0;
  int k = 0;
  const std::size_t n = values.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int v = values[n - 1 - i];
    c += v * static_cast<int>(i % 20 + 1);
    k += v * static_cast<int>((i + 1) % 15 + 1);
  }
  c %= 47;
  k = (k + c) % 47;
  values.push_back(c);
  values.push_back(k);

  std::string out = WidthsToModules("111141");
  for (int v : values) out += WidthsToModules(Code93Patterns[static_cast<std::size_t>(v)]);
  return out + WidthsToModules("1111411");
}

// ---------------------------------------------------------------- MSI, POSTNET, Codabar

std::string CodeMSI(const std::string& aText) {
  // Modulo 10: the digits at the odd places from the right doubled as one
  // number (digit by digit: the digit sum of 2d), plus the other digits.
  int s = 0;
  const std::size_t n = aText.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int d = Digit(aText[n - 1 - i]);
    s += i % 2 == 0 ? (2 * d) / 10 + (2 * d) % 10 : d;
  }
  const int check = s % 10 == 0 ? 0 : 10 - s % 10;
  const std::string digits = aText + static_cast<char>('0' + check);
  std::string out = "60";
  for (char c : digits) {
    const int d = Digit(c);
    for (int bit = 3; bit >= 0; --bit) out += (d >> bit) & 1 ? "60" : "51";
  }
  return out + "515";
}

// Weights 7 4 2 1 0; '1' is a full bar.
constexpr std::array<const char*, 10> PostNetBars = {"11000", "00011", "00101", "00110", "01001",
                                                     "01010", "01100", "10001", "10010", "10100"};

std::string CodePostNet(const std::string& aText) {
  std::string out = "51";
  for (char c : aText)
    for (int k = 0; k < 5; ++k) {
      out += PostNetBars[static_cast<std::size_t>(Digit(c))][k] == '1' ? '5' : 'A';
      out += '1';
    }
  return out + "5";
}

constexpr std::string_view CodabarSet = "0123456789-$:/.+ABCD";
constexpr std::array<const char*, 20> CodabarPatterns = {
    "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001", "0100100", "0110000", "1001000",
    "0001100", "0011000", "1000101", "1010001", "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};

std::string CodeCodabar(const std::string& aText) {
  auto pattern = [](char c) { return WideNarrowToModules(CodabarPatterns[CodabarSet.find(c)]); };
  std::string out = pattern('A') + "0";
  for (char c : aText)
    if (CodabarSet.find(c) != std::string_view::npos) out += pattern(c) + "0";
  return out + pattern('B');
}

// ---------------------------------------------------------------- EAN and UPC

// Set A (odd parity, left half): space, bar, space, bar widths. Set C (right
// half) has the same widths starting with a bar; set B is set C backwards.
constexpr std::array<const char*, 10> EanWidths = {"3211", "2221", "2122", "1411", "1132",
                                                   "1231", "1114", "1312", "1213", "3112"};

std::string EanSetA(char c) {
  const std::string m = WidthsToModules(EanWidths[static_cast<std::size_t>(Digit(c))]);
  // WidthsToModules starts with a bar: swap the element kinds.
  std::string out;
  for (std::size_t i = 0; i < m.size(); ++i) out += static_cast<char>(i % 2 == 0 ? m[i] - 5 : m[i] + 5);
  return out;
}
std::string EanSetC(char c) { return WidthsToModules(EanWidths[static_cast<std::size_t>(Digit(c))]); }
std::string EanSetB(char c) {
  std::string s = EanSetC(c);
  std::reverse(s.begin(), s.end());
  return s;
}
// 'A' or 'B' per digit.
std::string EanSet(char aSet, char c) { return aSet == 'A' ? EanSetA(c) : EanSetB(c); }

// Parity of digits 2 to 7 of EAN-13, by the first digit.
constexpr std::array<const char*, 10> Ean13Parity = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                                     "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// UPC-E parity of the six digits by the check digit, number system 0
// (number system 1 takes the other set everywhere).
constexpr std::array<const char*, 10> UpcEParity = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB", "BABBAA",
                                                    "BAABBA", "BAAABB", "BABABA", "BABAAB", "BAABAB"};
// 5-digit supplement parity by its check value.
constexpr std::array<const char*, 10> Supp5Parity = {"BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA",
                                                     "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};

// With the check option, a text of the full length already carries its
// check digit: it stands when that digit is right and is refused (false)
// otherwise. aText is digits only.
bool CarriesRightCheckDigit(const std::string& aText) {
  const std::string_view body = std::string_view(aText).substr(0, aText.size() - 1);
  return aText.back() == static_cast<char>('0' + EanCheckDigit(body));
}

// The aLen digits an EAN-13 or UPC-A symbol encodes, the last being the
// check digit: with the check option a shorter text is padded to aLen - 1
// digits and gets its check digit appended, a full-length one keeps its own
// when that is right; without it the text is padded to aLen. Empty when the
// text is refused: a wrong check digit, or too long.
std::string EanFullDigits(const std::string& aText, std::size_t aLen, bool aAddCheckSum) {
  std::string t;
  if (aAddCheckSum && aText.size() == aLen) {
    if (!CarriesRightCheckDigit(aText)) return {};
    t = aText;
  } else {
    t = PadLeft(aText, aAddCheckSum ? aLen - 1 : aLen);
    if (aAddCheckSum) t += static_cast<char>('0' + EanCheckDigit(t));
  }
  if (t.size() != aLen) return {};
  return t;
}

// Empty when the text is refused: a wrong check digit, or too long.
std::string CodeEAN13(const std::string& aText, bool aAddCheckSum) {
  const std::string t = EanFullDigits(aText, 13, aAddCheckSum);
  if (t.empty()) return {};
  const char* parity = Ean13Parity[static_cast<std::size_t>(Digit(t[0]))];
  std::string out = "505";
  for (int i = 1; i <= 6; ++i) out += EanSet(parity[i - 1], t[static_cast<std::size_t>(i)]);
  out += "05050";
  for (int i = 7; i <= 12; ++i) out += EanSetC(t[static_cast<std::size_t>(i)]);
  return out + "505";
}

// Empty when the text is refused: a wrong check digit, or too long.
std::string CodeEAN8(const std::string& aText, bool aAddCheckSum) {
  std::string t;
  if (aAddCheckSum && aText.size() == 8) {
    if (!CarriesRightCheckDigit(aText)) return {};
    t = aText;
  } else if (aAddCheckSum) {
    t = PadLeft(aText, 7);
    t = t.substr(t.size() - 7);
    t += static_cast<char>('0' + EanCheckDigit(t));
  } else {
    t = PadLeft(aText, 8);
  }
  if (t.size() != 8) return {};
  std::string out = "505";
  for (int i = 0; i < 4; ++i) out += EanSetA(t[static_cast<std::size_t>(i)]);
  out += "05050";
  for (int i = 4; i < 8; ++i) out += EanSetC(t[static_cast<std::size_t>(i)]);
  return out + "505";
}

// Empty when the text is refused: a wrong check digit, or too long.
std::string CodeUPC_A(const std::string& aText, bool aAddCheckSum) {
  const std::string t = EanFullDigits(aText, 12, aAddCheckSum);
  if (t.empty()) return {};
  std::string out = "505";
  for (int i = 0; i < 6; ++i) out += EanSetA(t[static_cast<std::size_t>(i)]);
  out += "05050";
  for (int i = 6; i < 12; ++i) out += EanSetC(t[static_cast<std::size_t>(i)]);
  return out + "505";
}

// The UPC-A number a UPC-E number stands for (number system, then the six
// digits expanded by the rule of their last digit), without check digit.
std::string UpcEToUpcA(char aNumberSystem, std::string_view d) {
  std::string a(1, aNumberSystem);
  switch (d[5]) {
    case '0':
    case '1':
    case '2':
      a += std::string{d[0], d[1], d[5]} + "0000" + std::string{d[2], d[3], d[4]};
      break;
    case '3':
      a += std::string{d[0], d[1], d[2]} + "00000" + std::string{d[3], d[4]};
      break;
    case '4':
      a += std::string{d[0], d[1], d[2], d[3]} + "00000" + std::string{d[4]};
      break;
    default:
      a += std::string{d[0], d[1], d[2], d[3], d[4]} + "0000" + std::string{d[5]};
      break;
  }
  return a;
}

std::string CodeUPC_E(const std::string& aText, bool aNumberSystem1) {
  const std::string t = PadLeft(aText, 7);
  const std::string_view six = std::string_view(t).substr(0, 6);
  // The parity carries the check digit of the UPC-A number the six digits
  // stand for; the check digit of the six digits alone would not scan.
  const int check = EanCheckDigit(UpcEToUpcA(aNumberSystem1 ? '1' : '0', six));
  const char* parity = UpcEParity[static_cast<std::size_t>(check)];
  std::string out = "505";
  for (std::size_t i = 0; i < 6; ++i) {
    char set = parity[i];
    if (aNumberSystem1) set = set == 'A' ? 'B' : 'A';
    out += EanSet(set, six[i]);
  }
  return out + "050505";
}

std::string CodeUPC_Supp2(const std::string& aText) {
  const std::string t = PadLeft(aText, 2);
  const int value = Digit(t[0]) * 10 + Digit(t[1]);
  static constexpr std::array<const char*, 4> parity = {"AA", "AB", "BA", "BB"};
  const char* p = parity[static_cast<std::size_t>(value % 4)];
  return "506" + EanSet(p[0], t[0]) + "05" + EanSet(p[1], t[1]);
}

std::string CodeUPC_Supp5(const std::string& aText) {
  const std::string t = PadLeft(aText, 5);
  int sum = 0;
  for (std::size_t i = 0; i < 5; ++i) sum += Digit(t[i]) * (i % 2 == 0 ? 3 : 9);
  const char* p = Supp5Parity[static_cast<std::size_t>(sum % 10)];
  std::string out = "506";
  for (std::size_t i = 0; i < 5; ++i) {
    if (i > 0) out += "05";
    out += EanSet(p[i], t[i]);
  }
  return out;
}

// ---------------------------------------------------------------- Code 128

// Values 0..105; 103, 104, 105 are Start A, B, C.
constexpr std::array<const char*, 106> Code128Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* Code128Stop = "2331112";
constexpr int Code128FNC1 = 102;

std::string Code128(std::string aText, char aSet, bool aEan, bool aAddCheckSum) {
  if (aEan && aAddCheckSum) aText += static_cast<char>('0' + EanCheckDigit(aText));
  const int start = aSet == 'A' ? 103 : aSet == 'B' ? 104 : 105;
  std::vector<int> values;
  if (aEan) values.push_back(Code128FNC1);
  if (aSet == 'C') {
    if (aText.size() % 2 != 0) aText.insert(aText.begin(), '0');
    for (std::size_t i = 0; i + 1 < aText.size(); i += 2) {
      const char a = aText[i];
      const char b = aText[i + 1];
      const bool digits = a >= '0' && a <= '9' && b >= '0' && b <= '9';
      values.push_back(digits ? Digit(a) * 10 + Digit(b) : 0);
    }
  } else {
    // Set A holds characters 32 to 95, set B 32 to 127; a character not in
    // the column takes the value of the space.
    const int last = aSet == 'A' ? 95 : 127;
    for (char ch : aText) {
      const int c = static_cast<unsigned char>(ch);
      values.push_back(c >= 32 && c <= last ? c - 32 : 0);
    }
  }
  long sum = start;
  for (std::size_t i = 0; i < values.size(); ++i) sum += static_cast<long>(i + 1) * values[i];
  values.push_back(static_cast<int>(sum % 103));

  std::string out = WidthsToModules(Code128Patterns[static_cast<std::size_t>(start)]);
  for (int v : values) out += WidthsToModules(Code128Patterns[static_cast<std::size_t>(v)]);
  return out + WidthsToModules(Code128Stop);
}

}  // namespace

const char* lumitra::BarCodeTypeValueName(TBarCodeType aType) {
  return ValidType(aType) ? ValueNames[static_cast<std::size_t>(aType)] : "";
}

// ---------------------------------------------------------------- ratios

void TVectBarCodeManager::SetBarLineWRatio(TBarLineWRatioType blRatioType, double Value) {
  const auto i = static_cast<std::size_t>(blRatioType);
  if (i < FBarLineWRatios.size()) FBarLineWRatios[i] = Value;
  FBarLineUserDefineRatio = Value;
}

double TVectBarCodeManager::GetBarLineWRatio(TBarLineWRatioType blRatioType) const {
  const auto i = static_cast<std::size_t>(blRatioType);
  return i < FBarLineWRatios.size() ? FBarLineWRatios[i] : 0.0;
}

void TVectBarCodeManager::ReCaculateBarLineRatios(TBarCodeType barcodeType) {
  double low = 0.0;
  double high = 0.0;
  switch (barcodeType) {
    case bcCode_2_5_interleaved:
    case bcCode_2_5_industrial:
    case bcCode39:
    case bcCode39Extended:
    case bcCodeCodabar:
    case bcCodeEAN8:
    case bcCodeEAN13:
    case bcCodeUPC_A:
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5:
      low = 2.0;
      high = 3.0;
      break;
    case bcCode_2_5_matrix:
      low = 2.25;
      high = 3.0;
      break;
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCode93:
    case bcCode93Extended:
    case bcCodeMSI:
    case bcCodePostNet:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C:
      break;
  }
  if (high > 0.0) {
    if (FBarLineUserDefineRatio < low) FBarLineUserDefineRatio = low;
    if (FBarLineUserDefineRatio > high) FBarLineUserDefineRatio = high;
  }
  if (IsModuleWidthSymbology(barcodeType)) {
    FBarLineWRatios = {FBaseRatio, 2.0 * FBaseRatio, 3.0 * FBaseRatio, 4.0 * FBaseRatio};
  } else {
    FBarLineWRatios = {FBaseRatio, FBarLineUserDefineRatio, 1.5 * FBaseRatio, 3.0 * FBaseRatio};
  }
}

// ---------------------------------------------------------------- encoding

bool TVectBarCodeManager::IsBarModule(char aModule) {
  return (aModule >= '5' && aModule <= '8') || (aModule >= 'A' && aModule <= 'D');
}

bool TVectBarCodeManager::IsShortBarModule(char aModule) { return aModule >= 'A' && aModule <= 'D'; }

double TVectBarCodeManager::ModuleWidth(char aModule, double aBarLineW) const {
  int cls = -1;
  if (aModule >= '0' && aModule <= '3') cls = aModule - '0';
  else if (aModule >= '5' && aModule <= '8') cls = aModule - '5';
  else if (aModule >= 'A' && aModule <= 'D') cls = aModule - 'A';
  if (cls < 0) InternalError();
  return FBarLineWRatios[static_cast<std::size_t>(cls)] * aBarLineW;
}

bool TVectBarCodeManager::GetBarCode_Modules(const std::string& aBarCodeText, TBarCodeType aBarCodeType,
                                             bool aAddCheckSum, bool aInvertBarCode, std::string& aModules) {
  aModules.clear();
  FInvertBarCode = aInvertBarCode;
  if (aBarCodeText.empty()) return false;
  if (!ValidType(aBarCodeType))
    throw lumitra::EBarCodeError(lumitra::Format("%s: wrong BarcodeType", ClassName));
  ReCaculateBarLineRatios(aBarCodeType);

  if (BCdata[static_cast<std::size_t>(aBarCodeType)].bcOnlyNumber &&
      !std::all_of(aBarCodeText.begin(), aBarCodeText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    lumitra::UserInteraction().ShowMessage(
        lumitra::Format("%s muse be numeric!", lumitra::BarCodeTypeValueName(aBarCodeType)));
    return false;
  }

  const std::string& t = aBarCodeText;
  switch (aBarCodeType) {
    case bcCode_2_5_interleaved: aModules = Code25Interleaved(t); break;
    case bcCode_2_5_industrial: aModules = Code25Industrial(t); break;
    case bcCode_2_5_matrix: aModules = Code25Matrix(t); break;
    case bcCode39: aModules = Code39(t, false, aAddCheckSum); break;
    case bcCode39Extended: aModules = Code39(t, true, aAddCheckSum); break;
    case bcCode128A: aModules = Code128(t, 'A', false, false); break;
    case bcCode128B: aModules = Code128(t, 'B', false, false); break;
    case bcCode128C: aModules = Code128(t, 'C', false, false); break;
    case bcCode93: aModules = Code93(t, false); break;
    case bcCode93Extended: aModules = Code93(t, true); break;
    case bcCodeMSI: aModules = CodeMSI(t); break;
    case bcCodePostNet: aModules = CodePostNet(t); break;
    case bcCodeCodabar: aModules = CodeCodabar(t); break;
    case bcCodeEAN8: aModules = CodeEAN8(t, aAddCheckSum); break;
    case bcCodeEAN13: aModules = CodeEAN13(t, aAddCheckSum); break;
    case bcCodeUPC_A: aModules = CodeUPC_A(t, aAddCheckSum); break;
    case bcCodeUPC_E0: aModules = CodeUPC_E(t, false); break;
    case bcCodeUPC_E1: aModules = CodeUPC_E(t, true); break;
    case bcCodeUPC_Supp2: aModules = CodeUPC_Supp2(t); break;
    case bcCodeUPC_Supp5: aModules = CodeUPC_Supp5(t); break;
    case bcCodeEAN128A: aModules = Code128(t, 'A', true, aAddCheckSum); break;
    case bcCodeEAN128B: aModules = Code128(t, 'B', true, aAddCheckSum); break;
    case bcCodeEAN128C: aModules = Code128(t, 'C', true, aAddCheckSum); break;
  }
  // An EAN or UPC-A text that cannot be brought to its length, or whose own check
  // digit is wrong, has no modules.
  return !aModules.empty();
}

bool TVectBarCodeManager::GetBarCode_BarWidths(const std::string& aBarCodeText, TBarCodeType aBarCodeType,
                                               double aBarLineW, TConstDoubles& aBarCodeWidths, int32_t& aBarNum,
                                               bool aAddCheckSum, bool aInvertBarCode, double* pAllBarWidth) {
  aBarNum = 0;
  if (pAllBarWidth) *pAllBarWidth = 0.0;
  std::string modules;
  if (!GetBarCode_Modules(aBarCodeText, aBarCodeType, aAddCheckSum, aInvertBarCode, modules)) return false;
  if (!aBarCodeWidths.Fits(0, static_cast<int64_t>(modules.size()))) return false;
  double sum = 0.0;
  int32_t n = 0;
  for (char m : modules) {
    const double w = ModuleWidth(m, aBarLineW);
    aBarCodeWidths[n++] = w;
    sum += w;
  }
  aBarNum = n;
  if (pAllBarWidth) *pAllBarWidth = sum;
  return true;
}
