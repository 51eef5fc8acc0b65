/*
 * Evaluates arithmetic texts in two separate ways and converts number texts strictly.
 * CalculateSciString evaluates the innermost parentheses through CalculateSciTerm, writes each
 * value back as text with SciValueText, and scans the text again. CalculateSciTerm splits
 * recursively at operators and hands function and power terms to CalculateSciFunction. These three
 * share the file-level SciError flag and the TermDepth counter, so CalculateSciString clears the
 * flag at the start of each evaluation, and only one evaluation can run at a time. The
 * aperture-macro evaluator is a recursive descent parser that works on numbers directly, keeps its
 * depth inside the parser object and uses no shared state.
 */
#include "VectGerberExpression.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "Format.h"
#include "StringManager.h"

namespace {

// Raised by any step that meets an error; cleared once per evaluation.
bool SciError = false;

// Term splits nest one level per operator, so a text of many chained
// operators would recurse once per operator. Beyond this depth the
// evaluation gives up with the error flag instead of exhausting the stack.
constexpr int MaxTermDepth = 1000;
// Counts how deeply CalculateSciTerm is currently nested; it is raised and lowered only through
// TTermDepthGuard.
int TermDepth = 0;

// Raises the depth for one CalculateSciTerm frame and lowers it again on every return path,
// including the paths taken by exceptions from CalculateSciFunction, so a failed evaluation leaves
// the count balanced for the next one.
struct TTermDepthGuard {
  TTermDepthGuard() { ++TermDepth; }
  ~TTermDepthGuard() { --TermDepth; }
  TTermDepthGuard(const TTermDepthGuard&) = delete;
  TTermDepthGuard& operator=(const TTermDepthGuard&) = delete;
};

// Powers are multiplied out factor by factor up to this exponent; a larger
// whole exponent goes through pow, which gives the same value without a
// loop as long as the exponent.
constexpr double MaxMultipliedPower = 1024.0;

using lumitra::IsAsciiDigit;

constexpr bool IsNumberChar(char c) { return IsAsciiDigit(c) || c == '.' || c == '+' || c == '-'; }

double DegreeToRadian(double a) { return a * 2.0 * std::numbers::pi / 360.0; }

// Every a becomes b and every b becomes a.
std::string Flip(std::string s, char a, char b) {
  for (char& c : s) {
    if (c == a)
      c = b;
    else if (c == b)
      c = a;
  }
  return s;
}

double TermOrZero(const std::string& s) { return CalculateSciTerm(s.empty() ? std::string("0") : s); }

[[noreturn]] void ThrowDomain(const char* aWhat) {
  throw std::domain_error(lumitra::Format("Invalid floating point operation: %s", aWhat));
}

}  // namespace

namespace lumitra {

// The hand-written scan accepts only the documented grammar before ParseDouble sees the text, so
// "." (no digit), "1e" (exponent without digits) and " 1" are rejected. The isfinite test rejects
// "1e999", which parses to infinity.
bool TryStrToFloat(std::string_view s, double& aValue) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  const std::string text(s);
  double v = 0.0;
  const char* end = nullptr;
  if (!ParseDouble(text.c_str(), v, &end) || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  aValue = v;
  return true;
}

double StrToFloatStrict(std::string_view aText) {
  double v = 0.0;
  if (!TryStrToFloat(aText, v)) {
    const std::string text(aText);
    throw EConvertError(Format("'%s' is not a valid floating point value", text.c_str()));
  }
  return v;
}

// Checking v against 2^31 before each multiply keeps the int64 accumulator from overflowing on
// long digit runs. "-2147483648" is accepted because its magnitude 2^31 passes the check, while
// "2147483648" fails the range test.
int32_t StrToIntStrict(std::string_view aText) {
  std::string_view s = aText;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int64_t v = 0;
  bool ok = !s.empty();
  for (char c : s) {
    if (!IsAsciiDigit(c) || v > (int64_t{1} << 31)) {
      ok = false;
      break;
    }
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    const std::string text(aText);
    throw EConvertError(Format("'%s' is not a valid integer value", text.c_str()));
  }
  return static_cast<int32_t>(v);
}

namespace {

// A recursive descent over the text; each routine starts at FAt and leaves
// it after what it read.
class TMacroExpressionParser {
 public:
  TMacroExpressionParser(std::string_view aText, const std::vector<double>& aVariables)
      : FText(aText), FVariables(aVariables) {}

  // The whole text must be consumed, so "1 2" fails: Expression reads "1" and stops with FAt on
  // the "2".
  bool Evaluate(double& aValue) {
    double v = 0.0;
    if (!Expression(v)) return false;
    SkipBlanks();
    if (FAt != FText.size() || !std::isfinite(v)) return false;
    aValue = v;
    return true;
  }

 private:
  void SkipBlanks() {
    while (FAt < FText.size() && (FText[FAt] == ' ' || FText[FAt] == '\t')) ++FAt;
  }
  char Peek() {
    SkipBlanks();
    return FAt < FText.size() ? FText[FAt] : '\0';
  }

  bool Expression(double& aValue) {
    if (!Term(aValue)) return false;
    // A loop instead of recursion makes "+" and "-" chains associate to the left: "5-2-1" gives 2.
    for (char c = Peek(); c == '+' || c == '-'; c = Peek()) {
      ++FAt;
      double r = 0.0;
      if (!Term(r)) return false;
      aValue = c == '+' ? aValue + r : aValue - r;
    }
    return true;
  }

  bool Term(double& aValue) {
    if (!Factor(aValue)) return false;
    for (char c = Peek(); c == 'x' || c == 'X' || c == '/'; c = Peek()) {
      ++FAt;
      double r = 0.0;
      if (!Factor(r)) return false;
      if (c == '/') {
        if (r == 0.0) return false;
        aValue /= r;
      } else {
        aValue *= r;
      }
    }
    return true;
  }

  // FDepth limits only unary signs and parentheses; operator chains in Expression and Term are
  // loops and do not deepen the recursion.
  bool Factor(double& aValue) {
    // Unary signs and parentheses nest; so does the recursion.
    if (++FDepth > MaxMacroExpressionDepth) return false;
    const bool ok = FactorBody(aValue);
    --FDepth;
    return ok;
  }

  bool FactorBody(double& aValue) {
    const char c = Peek();
    if (c == '+' || c == '-') {
      ++FAt;
      if (!Factor(aValue)) return false;
      if (c == '-') aValue = -aValue;
      return true;
    }
    if (c == '(') {
      ++FAt;
      if (!Expression(aValue) || Peek() != ')') return false;
      ++FAt;
      return true;
    }
    // "$0" and a bare "$" fail. A variable number above the count in aVariables reads as 0, so
    // "$5" with three values gives 0.
    if (c == '$') {
      const std::size_t from = ++FAt;
      std::size_t n = 0;
      while (FAt < FText.size() && IsAsciiDigit(FText[FAt])) {
        n = n * 10 + static_cast<std::size_t>(FText[FAt] - '0');
        if (n > MaxMacroVariable) return false;
        ++FAt;
      }
      if (FAt == from || n == 0) return false;
      aValue = n <= FVariables.size() ? FVariables[n - 1] : 0.0;
      return true;
    }
    // Only digits and points are scanned here, so a sign is handled as a unary factor and no
    // exponent form is read. "1.2.3" is scanned whole and then rejected by TryStrToFloat.
    const std::size_t from = FAt;
    while (FAt < FText.size() && (IsAsciiDigit(FText[FAt]) || FText[FAt] == '.')) ++FAt;
    return FAt > from && TryStrToFloat(FText.substr(from, FAt - from), aValue);
  }

  std::string_view FText;
  const std::vector<double>& FVariables;
  std::size_t FAt = 0;
  int FDepth = 0;
};

}  // namespace

bool EvaluateMacroExpression(std::string_view aText, const std::vector<double>& aVariables, double& aValue) {
  return TMacroExpressionParser(aText, aVariables).Evaluate(aValue);
}

// "$" alone, "$x" and numbers above MaxMacroVariable give 0, the same value as "no variable"; "$0"
// also gives 0.
std::size_t MacroVariableNumber(std::string_view aText) {
  while (!aText.empty() && (aText.front() == ' ' || aText.front() == '\t')) aText.remove_prefix(1);
  while (!aText.empty() && (aText.back() == ' ' || aText.back() == '\t')) aText.remove_suffix(1);
  if (aText.size() < 2 || aText.front() != '$') return 0;
  std::size_t n = 0;
  for (const char c : aText.substr(1)) {
    if (!IsAsciiDigit(c)) return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
    if (n > MaxMacroVariable) return 0;
  }
  return n;
}

// Worked example: 1234.5 is printed as "1.23450000000000e+03". Its digits trimmed of trailing
// zeros are "12345" with exponent 3, so there are 4 integer digits and the result is "1234.5".
// 0.001 gives digits "1" and exponent -3, which becomes "0.001".
std::string SciValueText(double aValue) {
  if (aValue == 0.0) return "0";
  if (!std::isfinite(aValue)) return std::isnan(aValue) ? "NAN" : (aValue > 0 ? "INF" : "-INF");
  // 15 significant digits: "d.dddddddddddddde+XX".
  const std::string e = Format("%.14e", aValue);
  std::size_t i = 0;
  std::string sign;
  if (e[i] == '-') {
    sign = "-";
    ++i;
  }
  std::string digits;
  for (; i < e.size() && e[i] != 'e'; ++i)
    if (IsAsciiDigit(e[i])) digits += e[i];
  const int exponent = std::atoi(e.c_str() + i + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (exponent < -5 || exponent >= 15) {
    std::string m = digits.substr(0, 1);
    if (digits.size() > 1) m += "." + digits.substr(1);
    return sign + m + "E" + std::to_string(exponent);
  }
  if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  const auto intDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= intDigits) return sign + digits + std::string(intDigits - digits.size(), '0');
  return sign + digits.substr(0, intDigits) + "." + digits.substr(intDigits);
}

}  // namespace lumitra

// Characters are sorted rather than parsed. Number characters before the first other character go
// to leading, all other characters to name, and later number characters to trailing. "sin-30"
// gives name "sin" and trailing "-30"; "2^3" gives leading "2", name "^", trailing "3". An empty
// trailing part throws EConvertError.
bool CalculateSciFunction(const std::string& aTerm, double& aValue) {
  std::string leading;
  std::string name;
  std::string trailing;
  bool otherSeen = false;
  for (char c : aTerm) {
    if (IsNumberChar(c)) {
      (otherSeen ? trailing : leading) += c;
    } else {
      otherSeen = true;
      name += c;
    }
  }
  name = lumitra::LowerCaseAscii(name);
  const double a = lumitra::StrToFloatStrict(trailing);
  if (!leading.empty()) {
    if (name != "^") return false;
    const double b = lumitra::StrToFloatStrict(leading);
    // The exponent is truncated and at least 1: "2^3" gives 2·2·2 = 8, and "2^0.5" gives 2.
    const double k = std::max(1.0, std::trunc(a));
    if (k > MaxMultipliedPower) {
      aValue = std::pow(b, k);
      return true;
    }
    double v = b;
    for (int n = static_cast<int>(k); n > 1; --n) v *= b;
    aValue = v;
    return true;
  }
  const double rad = DegreeToRadian(a);
  if (name == "sqr") {
    aValue = a * a;
  } else if (name == "sqrt") {
    if (a < 0.0) ThrowDomain("sqrt");
    aValue = std::sqrt(a);
  } else if (name == "ln") {
    if (a == 0.0) {
      SciError = true;
      return false;
    }
    if (a < 0.0) ThrowDomain("ln");
    aValue = std::log(a);
  } else if (name == "exp") {
    aValue = std::exp(a);
  } else if (name == "sin") {
    aValue = std::sin(rad);
  } else if (name == "cos") {
    aValue = std::cos(rad);
  } else if (name == "tan") {
    const double c = std::cos(rad);
    if (c == 0.0) ThrowDomain("tan");
    aValue = std::sin(rad) / c;
  } else if (name == "cot") {
    const double s = std::sin(rad);
    if (s == 0.0) ThrowDomain("cot");
    aValue = std::cos(rad) / s;
  } else if (name == "sec") {
    const double c = std::cos(rad);
    if (c == 0.0) ThrowDomain("sec");
    aValue = 1.0 / c;
  } else if (name == "cse") {
    const double s = std::sin(rad);
    if (s == 0.0) ThrowDomain("cse");
    aValue = 1.0 / s;
  } else {
    SciError = true;
    return false;
  }
  return true;
}

double CalculateSciTerm(const std::string& aTerm) {
  TTermDepthGuard depth;
  if (TermDepth > MaxTermDepth) {
    SciError = true;
    return 0.0;
  }
  double v = 0.0;
  if (lumitra::TryStrToFloat(aTerm, v)) return v;

  // "+" and "-": only a sign at the start or after a digit or point is an
  // operator; a sign after anything else (E of an exponent, "*", a letter)
  // belongs to its number, and no later sign is looked at.
  const std::size_t sign = aTerm.find_first_of("+-");
  // Only the first sign is examined. "1e-5*2" is not split at the sign because its sign follows
  // "e". A sign at index 0 splits with an empty left side, which TermOrZero reads as 0.
  if (sign != std::string::npos && (sign == 0 || IsAsciiDigit(aTerm[sign - 1]) || aTerm[sign - 1] == '.')) {
    const std::string left = aTerm.substr(0, sign);
    const std::string right = aTerm.substr(sign + 1);
    if (aTerm[sign] == '+') return TermOrZero(left) + TermOrZero(right);
    // The right side is flipped so that "5-2-1" becomes 5 − (2+1) = 2 instead of 5 − (2−1).
    return TermOrZero(left) - TermOrZero(Flip(right, '+', '-'));
  }

  const std::size_t op = aTerm.find_first_of("*/");
  if (op != std::string::npos) {
    const std::string left = aTerm.substr(0, op);
    if (aTerm[op] == '*') {
      const std::string right = aTerm.substr(op + 1);
      if (left.empty() || right.empty()) {
        SciError = true;
        return 0.0;
      }
      return CalculateSciTerm(left) * CalculateSciTerm(right);
    }
    // The same flip for division: "8/2/2" becomes 8 / (2*2) = 2.
    const std::string right = Flip(aTerm.substr(op + 1), '*', '/');
    if (left.empty() || right.empty()) {
      SciError = true;
      return 0.0;
    }
    const double l = CalculateSciTerm(left);
    const double r = CalculateSciTerm(right);
    if (r == 0.0) {
      SciError = true;
      return 0.0;
    }
    return l / r;
  }

  // A false result counts as 1.0. When the flag was raised (unknown name, ln of 0),
  // CalculateSciString still returns the error value.
  return CalculateSciFunction(aTerm, v) ? v : 1.0;
}

double CalculateSciString(const std::string& aExpression) {
  SciError = false;
  std::string text = aExpression;
  // Each pass removes a pair of parentheses or, for a negative value after
  // "*" or "/", moves one outward; a text cannot need more passes than this.
  const std::size_t maxPasses = 2 * aExpression.size() + 16;
  double value = 0.0;
  for (std::size_t pass = 0;; ++pass) {
    if (pass > maxPasses) {
      SciError = true;
      break;
    }
    std::size_t open = std::string::npos;
    std::size_t close = text.find(')');
    while (close != std::string::npos) {
      // For the first ")", the nearest "(" before it marks the innermost pair. A ")" with no "("
      // before it is skipped. When no pair remains, the whole text is evaluated as one term.
      open = close == 0 ? std::string::npos : text.rfind('(', close - 1);
      if (open != std::string::npos) break;
      close = text.find(')', close + 1);
    }
    if (close == std::string::npos) {
      value = CalculateSciTerm(text);
      break;
    }
    double v = CalculateSciTerm(text.substr(open + 1, close - open - 1));
    if (!std::isfinite(v)) {
      SciError = true;
      v = 0.0;
    }
    const std::string valueText = lumitra::SciValueText(v);
    const std::string before = text.substr(0, open);
    const std::string after = text.substr(close + 1);
    // A non-negative value, or one at the very start of the text, is written back as it is.
    if (v >= 0.0 || before.empty()) {
      text = before + valueText + after;
      continue;
    }
    const std::string magnitude = valueText.substr(1);
    const std::string head = before.substr(0, before.size() - 1);
    switch (before.back()) {
      case '(':
        text = before + "-" + magnitude + after;
        break;
      case '+':
        text = head + "-" + magnitude + after;
        break;
      // "1-(0-3)" becomes "1+3". Written as "1--3", the flip applied to the right side of "-"
      // would read -3 as +3 and give -2.
      case '-':
        text = head + "+" + magnitude + after;
        break;
      // "2*(0-3)" becomes "-(2*3)", which the next pass evaluates to -6. The sign leaves the
      // product and takes everything after it along inside the new parentheses.
      case '*':
        text = "-(" + head + "*" + magnitude + after + ")";
        break;
      case '/':
        text = "-(" + head + "/" + magnitude + after + ")";
        break;
      // After a function name the negative value stays attached as its argument: "sin(0-30)"
      // becomes "sin-30", which evaluates to -0.5.
      default:
        text = before + valueText + after;
        break;
    }
  }
  if (SciError || !std::isfinite(value)) return lumitra::SciErrorValue;
  return value;
}
