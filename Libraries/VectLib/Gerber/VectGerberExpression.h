#pragma once
// Arithmetic of texts: the scientific-calculator evaluator (CalculateSciString
// and its steps), the strict number conversions, and the evaluator of
// RS-274X aperture-macro expressions (EvaluateMacroExpression, below), which
// the reader uses for every macro modifier and equation.
//
// CalculateSciString rewrites text: the innermost pair of parentheses is
// evaluated, its value written back into the text as a number, and the
// text evaluated again, until no parentheses are left; a text without
// parentheses is split at operators. "+" and "-" are split first (so they
// apply last), then "*" and "/", then "^" and the functions (sqr, sqrt,
// ln, exp, and sin, cos, tan, cot, sec, cse of an angle in degrees).
// Chains of "+"/"-" and of "*"/"/" come out left to right because the
// right side of "-" and "/" has its operators flipped before it is split.
//
//   CalculateSciString("2+3*4")     -> 14
//   CalculateSciString("2*(0-3)")   -> -6      (rewritten to -(2*3))
//   CalculateSciString("1/0")       -> -9999999.9999999 (the error value)
//
// Errors: division by zero, an empty operand of "*" or "/", the logarithm
// of 0 and an unknown function name raise the process-wide error flag and
// the evaluation yields the error value. So does a text that nests or
// chains deeper than the evaluator will recurse, and a value that
// overflows. A function argument that is no number throws
// lumitra::EConvertError; a square root or logarithm of a negative number
// and a cotangent or cosecant of 0 throw std::domain_error.
//
// Plain routines without a class; one thread at a time (the flag is shared).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The value of the expression, or lumitra::SciErrorValue when any step of
// the evaluation met an error.
double CalculateSciString(const std::string& aExpression);
// The value of a text without parentheses; raises the error flag on an
// error.
double CalculateSciTerm(const std::string& aTerm);
// The value of a function term ("sin30") or a power ("2^3"); false when the
// text is no such term (a number before a name other than "^"; an unknown
// name, which also raises the error flag; the logarithm of 0).
bool CalculateSciFunction(const std::string& aTerm, double& aValue);

namespace lumitra {

// What CalculateSciString gives for an expression it cannot evaluate.
inline constexpr double SciErrorValue = -9999999.9999999;

// The text a value is written back as: the shortest form with at most 15
// significant digits and "." as decimal point, fixed unless the magnitude
// is below 0.00001 or needs more than 15 integer digits, then mantissa, "E"
// and the exponent without leading zeros ("1E-6").
std::string SciValueText(double aValue);

// A decimal number text as the strict conversion reads it: an optional
// sign, digits with an optional point (at least one digit), an optional
// exponent. No blanks, no hexadecimal, infinity or NaN spellings; a value
// beyond the double range does not convert either.
bool TryStrToFloat(std::string_view aText, double& aValue);
// The same, throwing lumitra::EConvertError for a text that does not
// convert.
double StrToFloatStrict(std::string_view aText);
// An optional sign and decimal digits within the 32-bit range, else
// lumitra::EConvertError.
int32_t StrToIntStrict(std::string_view aText);

// ---------------------------------------------------------------- aperture-macro arithmetic
// The expressions of RS-274X aperture macros, with the format's own grammar:
//
//   expression = term { ("+" | "-") term }
//   term       = factor { ("x" | "X" | "/") factor }
//   factor     = ("+" | "-") factor | "(" expression ")" | number | "$" n
//
// a number being digits with an optional decimal point. Blanks between the
// parts are ignored (some programs write "$4 = $2 X 0.5"). "$n" is the
// value of variable n (1-based) in aVariables; a variable not given is 0,
// as the reference viewers read it. Every step works on numbers: a variable
// is looked up, never replaced by text, so an expression costs time in
// proportion to its length.
//
//   "0.5+0.5X(0.2-0.5)" -> 0.35      "3X(2-5)+10" -> 1      "-$1" -> -(value of $1)
//
// False for a text that does not follow the grammar, a division by zero, a
// result beyond the double range and parentheses nested deeper than
// MaxMacroExpressionDepth; aValue is then left as it was.
inline constexpr int MaxMacroExpressionDepth = 256;
// Variable numbers above this are no variables (a macro uses a handful).
inline constexpr std::size_t MaxMacroVariable = 9999;
bool EvaluateMacroExpression(std::string_view aText, const std::vector<double>& aVariables, double& aValue);

// "$n" of an equation's left side: n, or 0 when the text (blanks around it
// ignored) is no variable.
std::size_t MacroVariableNumber(std::string_view aText);

}  // namespace lumitra
