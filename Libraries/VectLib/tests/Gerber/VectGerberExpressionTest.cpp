/*
 * Tests two evaluators. CalculateSciString, with its parts CalculateSciTerm and
 * CalculateSciFunction, returns SciErrorValue for arithmetic failures and raises EConvertError or
 * std::domain_error for text it cannot convert or arguments outside a function's domain.
 * EvaluateMacroExpression handles aperture-macro arithmetic with $n variables, reports failure by
 * its return value and leaves its output untouched. The tests also pin down how SciValueText
 * writes numbers and how strict TryStrToFloat and StrToIntStrict are.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "StringManager.h"
#include "VectGerberExpression.h"

namespace {

// The error cases compare with EXPECT_EQ, so an evaluation that fails must return exactly this
// constant.
constexpr double ErrorValue = lumitra::SciErrorValue;

TEST(GerberExpressionTest, ValuesFollowPrecedenceAndLeftToRightChains) {
  struct TCase {
    const char* text;
    double value;
  };
  // A number written before a function multiplies it: 2sin30 = 2 × 0.5 = 1. sqr squares and sqrt
  // takes the root. Operators of one rank chain left to right: 10-2+3 = 11, 100/10/5 = 2 and 1-2-3
  // = -4, while ^ binds before *, so 2^3*2 = 16.
  const TCase cases[] = {
      {"2+3*4", 14.0},       {"(2+3)*4", 20.0},     {"10-2+3", 11.0},      {"8/2*2", 8.0},
      {"2^3*2", 16.0},       {"-2*3", -6.0},        {"2sin30", 1.0},       {"2*(0-3)", -6.0},
      {"2^0", 2.0},          {"2^0.5", 2.0},        {"sqrt16", 4.0},       {"sqr3", 9.0},
      {"exp0", 1.0},         {"ln1", 0.0},          {"((1+2))", 3.0},      {"1.5e2+1", 151.0},
      {"1e-2*100", 1.0},     {"(1-2)*(3-5)", 2.0},  {"12/(0-4)", -3.0},    {"-(2)", -2.0},
      {"3-(0-1)", 4.0},      {"sin(0-30)", -0.5},   {"100/10/5", 2.0},     {"0.25", 0.25},
      {"1-2-3", -4.0},       {"2*3/4*2", 3.0},      {"+5", 5.0},           {"4-", 4.0},
  };
  for (const TCase& c : cases) EXPECT_NEAR(CalculateSciString(c.text), c.value, 1e-12) << c.text;
}

TEST(GerberExpressionTest, TrigonometryInDegrees) {
  EXPECT_NEAR(CalculateSciString("sin30"), 0.5, 1e-15);
  EXPECT_NEAR(CalculateSciString("cos60"), 0.5, 1e-15);
  EXPECT_NEAR(CalculateSciString("tan45"), 1.0, 1e-15);
  EXPECT_NEAR(CalculateSciString("cot45"), 1.0, 1e-15);
  // sec and cse are the reciprocals of cos and sin: 1/cos60 = 1/sin30 = 2. The division costs
  // precision, hence the looser 1e-14 bound.
  EXPECT_NEAR(CalculateSciString("sec60"), 2.0, 1e-14);
  EXPECT_NEAR(CalculateSciString("cse30"), 2.0, 1e-14);
  EXPECT_NEAR(CalculateSciString("SIN90"), 1.0, 1e-15) << "function names ignore case";
}

TEST(GerberExpressionTest, ParenthesisedValueIsCarriedAsItsText) {
  // The inner value is written back with 15 significant digits and the
  // rest is computed from that text.
  EXPECT_DOUBLE_EQ(CalculateSciString("1+(0-1/3)"), 1.0 - 0.333333333333333);
  // 1/3 becomes the text 0.333333333333333, so multiplying by 3 gives 0.999999999999999 and not 1.
  EXPECT_DOUBLE_EQ(CalculateSciString("(1/3)*3"), 0.999999999999999);
}

TEST(GerberExpressionTest, ErrorsGiveTheErrorValue) {
  // Division by zero, a dangling operator on either side, a failure inside parentheses, ln0, an
  // unknown function name, an unclosed parenthesis and a result past the double range all give the
  // error value.
  for (const char* text : {"1/0", "3*", "*3", "(1/0)+1", "ln0", "foo5", "2/(1-1)", "(1+2", "1e308*10"})
    EXPECT_EQ(CalculateSciString(text), ErrorValue) << text;
  // The flag is cleared for the next evaluation.
  EXPECT_EQ(CalculateSciString("1+1"), 2.0);
}

TEST(GerberExpressionTest, UnconvertibleArgumentsAndDomainErrorsAreRaised) {
  // Text that is no number, an extra closing parenthesis and empty text raise EConvertError. A
  // negative root, a negative logarithm and cot of zero raise std::domain_error.
  EXPECT_THROW(CalculateSciString("abc"), lumitra::EConvertError);
  EXPECT_THROW(CalculateSciString("1+2)"), lumitra::EConvertError);
  EXPECT_THROW(CalculateSciString(""), lumitra::EConvertError);
  EXPECT_THROW(CalculateSciString("sqrt(0-4)"), std::domain_error);
  EXPECT_THROW(CalculateSciString("ln(0-1)"), std::domain_error);
  EXPECT_THROW(CalculateSciString("cot0"), std::domain_error);
  // The evaluator is usable again after a raise.
  EXPECT_EQ(CalculateSciString("2*2"), 4.0);
}

TEST(GerberExpressionTest, LongAndDeepTextsEndWithoutExhaustingTheStack) {
  // Nested parentheses are rewritten pass by pass, not recursively.
  const int depth = 2000;
  // 2000 pairs of parentheses around 1+1 still evaluate to 2.
  const std::string nested = std::string(depth, '(') + "1+1" + std::string(depth, ')');
  EXPECT_EQ(CalculateSciString(nested), 2.0);
  // A chain of operators recurses once per operator; a chain longer than
  // the evaluator nests gives the error value.
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  // 5000 additions nest deeper than the evaluator allows and give the error value, while 100
  // additions evaluate to 101.
  EXPECT_EQ(CalculateSciString(chain), ErrorValue);
  std::string shortChain = "1";
  for (int i = 0; i < 100; ++i) shortChain += "+1";
  EXPECT_EQ(CalculateSciString(shortChain), 101.0);
  // A huge power is computed without a loop as long as the exponent.
  EXPECT_EQ(CalculateSciString("1^100000000000"), 1.0);
  // 2^5000 is far beyond the largest double, about 1.8e308, so it gives the error value.
  EXPECT_EQ(CalculateSciString("2^5000"), ErrorValue) << "overflow";
  EXPECT_EQ(CalculateSciString("2^3.7"), 8.0) << "the whole part of the exponent";
}

TEST(GerberExpressionTest, TermAndFunctionDirectly) {
  EXPECT_EQ(CalculateSciTerm("2+3*4"), 14.0);
  double v = 0.0;
  // A recognised function expression returns true and writes its value, here 2^3 = 8.
  EXPECT_TRUE(CalculateSciFunction("2^3", v));
  EXPECT_EQ(v, 8.0);
  v = 7.0;
  // A text that does not match returns false and keeps the output at its previous value, 7.
  EXPECT_FALSE(CalculateSciFunction("2sin30", v));
  EXPECT_EQ(v, 7.0);
  EXPECT_EQ(CalculateSciTerm("2sin30"), 1.0) << "a term that is no function is worth 1";
}

TEST(GerberExpressionTest, ValueTexts) {
  struct TCase {
    double value;
    const char* text;
  };
  // Up to 15 significant digits are written, as 2/3 shows with its rounded last digit. Exponent
  // notation has a capital E and no plus sign. 0.00001 stays plain while 0.000001 becomes 1E-6,
  // and 123456789012345 stays plain while 1e15 becomes 1E15.
  const TCase cases[] = {
      {0.0, "0"},           {100.0, "100"},           {-2.5, "-2.5"},
      {1.0 / 3.0, "0.333333333333333"}, {0.00001, "0.00001"},   {0.000001, "1E-6"},
      {1.5e-7, "1.5E-7"},   {1e15, "1E15"},           {123456789012345.0, "123456789012345"},
      {-0.5, "-0.5"},       {2.0 / 3.0, "0.666666666666667"}, {1e20, "1E20"},
  };
  for (const TCase& c : cases) EXPECT_EQ(lumitra::SciValueText(c.value), c.text) << c.value;
}

TEST(GerberExpressionTest, StrictConversions) {
  double v = 0.0;
  // Accepted: an optional sign, a missing whole or fraction part and an exponent. Rejected:
  // surrounding spaces, hex, inf and nan, a lone sign or point, a bare exponent mark, two points
  // and an exponent past the double range.
  for (const char* ok : {"1", "-1.5", ".5", "5.", "1E3", "+2e-2"}) EXPECT_TRUE(lumitra::TryStrToFloat(ok, v)) << ok;
  for (const char* bad : {"", "-", ".", "1e", "0x10", "inf", "nan", " 1", "1 ", "1.2.3", "1e999"})
    EXPECT_FALSE(lumitra::TryStrToFloat(bad, v)) << bad;
  // Leading zeros and a sign are allowed. Empty text, a fraction, 2147483648 (one past the int32
  // range), letters and a lone sign raise EConvertError.
  EXPECT_EQ(lumitra::StrToIntStrict("-12"), -12);
  EXPECT_EQ(lumitra::StrToIntStrict("02"), 2);
  for (const char* bad : {"", "1.0", "2147483648", "x", "+"})
    EXPECT_THROW(lumitra::StrToIntStrict(bad), lumitra::EConvertError) << bad;
}

TEST(GerberMacroExpressionTest, GrammarOfTheFormat) {
  // $1 is 0.5, $2 is 2.0 and $3 is -1.0. A variable past the list, like $4 or $9, reads as 0.
  const std::vector<double> vars = {0.5, 2.0, -1.0};
  struct TCase {
    const char* text;
    double value;
  };
  // X or x multiplies and binds tighter than + and -: 0.5+0.5X(0.2-0.5) = 0.5 + 0.5 × (-0.3) =
  // 0.35. A unary minus may repeat, as in --1 = 1, and spaces around tokens are ignored.
  const TCase cases[] = {
      {"0.5+0.5X(0.2-0.5)", 0.35}, {"3X(2-5)+10", 1.0},  {"1.8+1X0+0.1", 1.9},  {"10-2-3", 5.0},
      {"8/2/2", 2.0},              {"2x3/4", 1.5},       {"-$1", -0.5},         {"--1", 1.0},
      {"$1+$1", 1.0},              {"$2X$2X$2", 8.0},    {"$3X-2", 2.0},        {"-(1+2)X2", -6.0},
      {" $2 X 0.5000 ", 1.0},      {"$4", 0.0},          {"$9+1", 1.0},         {"((((1))))", 1.0},
      {"1.", 1.0},                 {".5", 0.5},          {"+2", 2.0},           {"2-(-3)", 5.0},
  };
  for (const TCase& c : cases) {
    // -42 marks the output, so a case that wrote no value would show.
    double v = -42.0;
    EXPECT_TRUE(lumitra::EvaluateMacroExpression(c.text, vars, v)) << c.text;
    EXPECT_NEAR(v, c.value, 1e-12) << c.text;
  }
}

TEST(GerberMacroExpressionTest, TextsThatAreNoExpression) {
  const std::vector<double> vars = {1.0};
  const std::string deep = std::string(1000, '(') + "1" + std::string(1000, ')');
  const std::string minus = std::string(1000, '-') + "1";
  // Rejected are unbalanced text, division by zero, $ with no number or with $0, trailing letters,
  // * used as an operator, exponent notation, two numbers in a row, a huge variable index, and
  // 1000 nested parentheses or minus signs.
  for (const std::string text : {"", "1+", "(1", "1)", "1/0", "1/(2-2)", "$", "$0", "$1a", "2*3", "1e5", "x2",
                                 "1 2", "$99999", deep.c_str(), minus.c_str()}) {
    double v = -42.0;
    EXPECT_FALSE(lumitra::EvaluateMacroExpression(text, vars, v)) << text;
    EXPECT_EQ(v, -42.0) << "left as it was: " << text;
  }
  // MacroVariableNumber returns the number after $ with spaces trimmed, or 0 when the text is not
  // $ followed only by digits.
  EXPECT_EQ(lumitra::MacroVariableNumber(" $12 "), 12u);
  EXPECT_EQ(lumitra::MacroVariableNumber("$1x"), 0u);
  EXPECT_EQ(lumitra::MacroVariableNumber("3"), 0u);
}

}  // namespace
