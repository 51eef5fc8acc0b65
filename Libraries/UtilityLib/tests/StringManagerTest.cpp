#include "StringManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using SM = TStringManager;
using Strings = std::vector<std::string>;

// A value no parser produces, to see that a failed read left fVal alone.
constexpr double kUntouched = -777.25;

TEST(StringManager, ServiceRegistersItsUnitNameAndCountsReferences) {
  {
    lumitra::TServiceRef<TStringManager> ref;
    EXPECT_EQ(ref->UnitFileName(), "StringManage");
    EXPECT_EQ(TStringManager::Create(), ref.get());
    EXPECT_EQ(TStringManager::RefCount(), 2);
    TStringManager::Release();
  }
  EXPECT_EQ(TStringManager::Instance(), nullptr);
}

// ------------------------------------------------------------ GetNextField

TEST(StringManager, GetNextFieldCutsBetweenDividers) {
  struct Row {
    const char* text;
    const char* dividers;
    int32_t start;
    bool jump;
    bool result;
    const char* field;
    int32_t next;
  };
  const Row rows[] = {
      {"  X12,Y5", " ,", 1, false, true, "X12", 6},  // left on the comma that ended it
      {"  X12,Y5", " ,", 1, true, true, "X12", 7},   // on the 'Y'
      {"  X12,Y5", " ,", 6, false, true, "Y5", 9},   // the last field ends at L + 1
      {"a,,b", ",", 1, true, true, "a", 4},          // a run of dividers is jumped whole
      {"a,,", ",", 1, true, true, "a", 2},           // nothing follows: stays on the divider
      {"ab,", ",", 1, true, true, "ab", 3},          // divider is the last character: no jump
      {",,,", ",", 1, false, false, "", 4},          // dividers only
      {"abc", "", 2, false, true, "bc", 4},          // no dividers: the rest is one field
      {"abc", ",", 4, false, false, "", 4},          // beyond the text: unchanged
      {"abc", ",", 0, false, false, "", 0},          // before the text: unchanged
      {"abc", ",", -5, true, false, "", -5},
      {"", ",", 1, true, false, "", 1},
  };
  for (const Row& r : rows) {
    int32_t start = r.start;
    std::string field = "stale";
    EXPECT_EQ(SM::GetNextField(r.text, r.dividers, start, field, r.jump), r.result) << r.text << " @" << r.start;
    EXPECT_EQ(field, r.field) << r.text << " @" << r.start;
    EXPECT_EQ(start, r.next) << r.text << " @" << r.start;
  }
}

TEST(StringManager, GetNextFieldLoopReadsEveryFieldAndViewsIntoTheText) {
  const std::string line = "  X12,,Y5 , Z";
  std::vector<std::string> fields;
  int32_t start = 1;
  std::string_view field;
  while (SM::GetNextField(line, " ,", start, field, true)) {
    // The view form copies nothing: the field lies inside the line.
    EXPECT_GE(field.data(), line.data());
    EXPECT_LE(field.data() + field.size(), line.data() + line.size());
    fields.emplace_back(field);
  }
  EXPECT_EQ(fields, (Strings{"X12", "Y5", "Z"}));
}

// ------------------------------------------------------------ GetNextNumber

TEST(StringManager, GetNextNumberTakesDigitsPointsAndALeadingSign) {
  struct Row {
    const char* text;
    int32_t start;
    bool jumpToNumber;
    bool jumpPast;
    bool result;
    const char* number;
    int32_t next;
  };
  const Row rows[] = {
      {"X-1.5Y2", 2, false, false, true, "-1.5", 5},  // on its last character
      {"X-1.5Y2", 2, false, true, true, "-1.5", 6},   // just after it
      {"X-1.5Y2", 2, true, true, true, "-1.5", 7},    // on to the '2'
      {"1-2", 1, false, true, true, "1", 2},          // a sign after the first character ends it
      {"1-2", 1, true, true, true, "1", 2},           // ... and starts the next number
      {"-", 1, false, true, true, "-", 2},            // a lone sign is a number text
      {"+5", 1, false, true, true, "+5", 3},
      {"1.2.3", 1, false, true, true, "1.2.3", 6},    // any number of points
      {"5 x", 1, true, true, true, "5", 2},           // no number follows: stays after it
      {"X12", 1, false, false, false, "", 0},         // nothing read: one before the start
      {"X12", 1, true, true, false, "", 2},           // but the jump still finds the next number
      {"12", 3, true, true, false, "", 3},            // beyond the text: unchanged
      {"12", 0, true, true, false, "", 0},
  };
  for (const Row& r : rows) {
    int32_t start = r.start;
    std::string number = "stale";
    EXPECT_EQ(SM::GetNextNumber(r.text, start, number, r.jumpToNumber, r.jumpPast), r.result)
        << r.text << " @" << r.start;
    EXPECT_EQ(number, r.number) << r.text << " @" << r.start;
    EXPECT_EQ(start, r.next) << r.text << " @" << r.start;
  }
}

TEST(StringManager, GetNextNumberReadsAPaletteLineThreeNumbersAtATime) {
  const std::string line = "R=12 G=-3,B 255.";
  std::vector<std::string> numbers;
  int32_t start = 3;
  std::string_view number;
  while (SM::GetNextNumber(line, start, number, true, true)) numbers.emplace_back(number);
  EXPECT_EQ(numbers, (Strings{"12", "-3", "255."}));
}

TEST(StringManager, GetNextNumber01JoinsASignThatStandsApart) {
  struct Row {
    const char* text;
    int32_t start;
    bool jumpToNumber;
    bool jumpPast;
    bool result;
    const char* number;
    int32_t next;
  };
  const Row rows[] = {
      {"- 12", 1, true, true, true, "-12", 5},
      {"X - 12,", 3, true, true, true, "-12", 7},
      {"+ -12", 1, true, true, true, "-12", 6},  // the number's own sign wins
      {"- - 5", 1, true, true, true, "-5", 6},
      {"-5", 1, false, false, true, "-5", 2},    // nothing to join
      {"--5", 1, false, false, true, "-5", 3},   // no flags: still steps past the lone sign
      {"- 5", 1, false, false, true, "-", 1},    // no jump to the number: the sign alone
      {"7 -", 3, true, true, true, "-", 4},      // sign at the end: the sign alone
      {"abc", 1, false, true, false, "", 1},
      {"abc", 9, false, true, false, "", 9},
  };
  for (const Row& r : rows) {
    int32_t start = r.start;
    std::string number = "stale";
    EXPECT_EQ(SM::GetNextNumber01(r.text, start, number, r.jumpToNumber, r.jumpPast), r.result)
        << r.text << " @" << r.start;
    EXPECT_EQ(number, r.number) << r.text << " @" << r.start;
    EXPECT_EQ(start, r.next) << r.text << " @" << r.start;
  }
}

// ------------------------------------------------------------ GetNextAlphabet

TEST(StringManager, GetNextAlphabetTakesTheRunUpToANumber) {
  struct Row {
    const char* text;
    int32_t start;
    bool jumpToRun;
    bool jumpPast;
    bool result;
    const char* run;
    int32_t next;
  };
  const Row rows[] = {
      {"G01X5", 1, false, true, true, "G", 2},
      {"G01X5", 1, false, false, true, "G", 1},
      {"G01X5", 1, true, false, true, "G", 4},    // the number after it is skipped too
      {"G01X5", 4, true, true, true, "X", 6},     // the number runs to the end
      {"AB-C", 1, false, true, true, "AB-C", 5},  // the minus is not followed by a digit
      {"AB.5", 1, false, true, true, "AB", 3},
      {"AB.C", 1, false, true, true, "AB", 3},    // a point always ends the run
      {"X-5", 1, false, true, true, "X", 2},
      {"X+", 1, false, true, true, "X+", 3},      // a sign at the end is no number start
      {"A 1.5 B", 1, true, true, true, "A ", 6},  // blanks belong to the run
      {"123", 1, false, true, false, "", 1},
      {"123", 1, false, false, false, "", 0},
      {"123", 1, true, false, false, "", 4},
      {"AB", 3, true, true, false, "", 3},        // beyond the text: unchanged
  };
  for (const Row& r : rows) {
    int32_t start = r.start;
    std::string run = "stale";
    EXPECT_EQ(SM::GetNextAlphabet(r.text, start, run, r.jumpToRun, r.jumpPast), r.result)
        << r.text << " @" << r.start;
    EXPECT_EQ(run, r.run) << r.text << " @" << r.start;
    EXPECT_EQ(start, r.next) << r.text << " @" << r.start;
  }
}

TEST(StringManager, GetNextAlphabetAndGetNextNumberTakeAGerberBlockApart) {
  // The way a data block is read: letter run, number, letter run, ...
  const std::string block = "G01X-1250Y+30D01";
  std::vector<std::string> tokens;
  int32_t start = 1;
  std::string_view token;
  while (SM::GetNextAlphabet(block, start, token, false, true)) {
    tokens.emplace_back(token);
    if (!SM::GetNextNumber(block, start, token, false, true)) break;
    tokens.emplace_back(token);
  }
  EXPECT_EQ(tokens, (Strings{"G", "01", "X", "-1250", "Y", "+30", "D", "01"}));
}

TEST(StringManager, GetNextAlphabet01SkipsNumbersAndExtraDividers) {
  struct Row {
    const char* text;
    int32_t start;
    const char* extra;
    bool jumpToRun;
    bool jumpPast;
    bool result;
    const char* run;
    int32_t next;
  };
  const Row rows[] = {
      {"12,AB.CD,7", 1, ",", false, true, true, "AB.CD", 10},  // a point before a letter stays in the run
      {"12,AB.CD,7", 1, ",", false, false, true, "AB.CD", 8},
      {"12,AB.CD,7", 1, ",", true, false, true, "AB.CD", 9},
      {"12,AB.CD,7", 1, ",", true, true, true, "AB.CD", 11},
      {";LAYER  top", 1, " ", false, true, true, ";LAYER", 9},  // on the word after the blanks
      {"A.B+1", 1, "", false, true, true, "A.B", 4},
      {"-5 AB", 1, " ", false, true, true, "AB", 6},
      {"(X=1", 1, "=( ", false, true, true, "X", 4},
      {"123", 1, ",", false, true, false, "", 4},
      {"123", 4, ",", false, true, false, "", 4},
  };
  for (const Row& r : rows) {
    int32_t start = r.start;
    std::string run = "stale";
    EXPECT_EQ(SM::GetNextAlphabet01(r.text, start, run, r.extra, r.jumpToRun, r.jumpPast), r.result)
        << r.text << " @" << r.start;
    EXPECT_EQ(run, r.run) << r.text << " @" << r.start;
    EXPECT_EQ(start, r.next) << r.text << " @" << r.start;
  }
}

// ------------------------------------------------------------ blanks

TEST(StringManager, BlankRemoval) {
  struct Row {
    const char* text;
    const char* trimmed;
    const char* noSpaces;
  };
  const Row rows[] = {
      {"  \tab c\t ", "ab c", "\tabc\t"},  // inner blanks stay; tabs are no spaces
      {" \t ", "", "\t"},
      {"", "", ""},
      {"x", "x", "x"},
  };
  for (const Row& r : rows) {
    std::string t = r.text;
    SM::TrimLeadTailBlank(t);
    EXPECT_EQ(t, r.trimmed) << '"' << r.text << '"';
    std::string d = r.text;
    SM::DeleteAllBlank(d);
    EXPECT_EQ(d, r.noSpaces) << '"' << r.text << '"';
  }
}

TEST(StringManager, DeleteCharacterRemovesOneCharacterOnly) {
  struct Row {
    const char* text;
    const char* ch;
    const char* result;
  };
  const Row rows[] = {
      {"a,b,,c", ",", "abc"},
      {"a,b", ",b", "a,b"},  // more than one character: nothing
      {"a,b", "", "a,b"},
      {"", ",", ""},
  };
  for (const Row& r : rows) {
    std::string s = r.text;
    SM::DeleteCharacter(s, r.ch);
    EXPECT_EQ(s, r.result) << r.text << " - " << r.ch;
  }
}

// ------------------------------------------------------------ splitting

TEST(StringManager, DivideStringAndDivideString01) {
  struct Row {
    const char* divider;
    const char* text;
    Strings array;  // DivideString
    Strings list;   // DivideString01
  };
  const Row rows[] = {
      {",", "a,,b, c ,", {"a", "b", " c ", ""}, {"a", "b", " c "}},
      {",", " abc ", {" abc "}, {" abc "}},  // no divider: untrimmed
      {",", "a, b ", {"a", "b"}, {"a", "b"}},  // the last part is trimmed
      {",", "a,\t", {"a", ""}, {"a"}},
      {",", ",a", {"", "a"}, {"", "a"}},
      {",", ",,,", {"", ""}, {""}},
      {" ", "G01  X5 Y6", {"G01", "X5", "Y6"}, {"G01", "X5", "Y6"}},
      {",", "", {}, {}},
      {"", "a,b", {}, {}},
      {"::", "a::::b::c", {"a", "b", "c"}, {"a", "b", "c"}},  // longer dividers split at each occurrence
      {"aa", "xaaay", {"x", "ay"}, {"x", "ay"}},
  };
  for (const Row& r : rows) {
    TStringArray array = {"old"};
    SM::DivideString(r.divider, r.text, array);
    EXPECT_EQ(array, r.array) << '"' << r.text << '"';
    Strings list = {"old"};
    SM::DivideString01(r.divider, r.text, &list);
    EXPECT_EQ(list, r.list) << '"' << r.text << '"';
  }
  SM::DivideString01(",", "a,b", nullptr);  // a missing list is left alone
}

TEST(StringManager, DivideString02SplitsAtAnyDividerCharacter) {
  struct Row {
    const char* dividers;
    const char* text;
    Strings list;
  };
  const Row rows[] = {
      {"|#$%^", "|a#b$$c|", {"a", "b", "c"}},
      {",", "abc", {"abc"}},
      {",", ",,,", {}},
      {"", "abc", {}},
      {",", "", {}},
  };
  for (const Row& r : rows) {
    Strings list = {"old"};
    SM::DivideString02(r.dividers, r.text, &list);
    EXPECT_EQ(list, r.list) << '"' << r.text << '"';
  }
  SM::DivideString02(",", "a,b", nullptr);
}

// ------------------------------------------------------------ fixed-format numbers

TEST(StringManager, StringToDecimal_DecimalReadsPointDecimals) {
  struct Row {
    const char* text;
    double value;
  };
  const Row rows[] = {
      {"1.5", 1.5}, {"-2", -2.0}, {".5", 0.5}, {"5.", 5.0}, {"+1e3", 1000.0}, {" 2.25 ", 2.25},
      {"1E-2", 0.01}, {"-0.000123", -0.000123}, {"1e-400", 0.0},  // too small reads as zero
  };
  for (const Row& r : rows) {
    double v = kUntouched;
    SM::StringToDecimal_Decimal(r.text, 2, 4, v);
    EXPECT_EQ(v, r.value) << r.text;
  }
}

TEST(StringManager, StringToDecimal_DecimalRaisesTheConversionErrorAndKeepsTheValue) {
  for (const char* text : {"", " ", "abc", "1,5", "1.5.2", "12A", "-", ".", "1e", "inf", "nan", "0x10", "1e400",
                           "- 1", "++1"}) {
    double v = kUntouched;
    EXPECT_THROW(SM::StringToDecimal_Decimal(text, 2, 4, v), lumitra::EConvertError) << text;
    EXPECT_EQ(v, kUntouched) << text;
  }
  try {
    double v = 0;
    SM::StringToDecimal_Decimal("1,5", 2, 4, v);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
  }
}

TEST(StringManager, StringToDecimal_LeadZeroOmitted) {
  struct Row {
    const char* text;
    int32_t N;
    double value;  // kUntouched: the text is refused without an error
  };
  const Row rows[] = {
      {"12345", 4, 1.2345},  // exactly the double nearest 1.2345
      {"1.5", 4, 1.5},       // a point: read as a decimal
      {"-500", 3, -0.5},
      {"+250", 2, 2.5},
      {"0", 4, 0.0},
      {"15", -2, 1500.0},
      {"2147483647", 6, 2147.483647},
      {"-2147483648", 0, -2147483648.0},
      {"2147483648", 0, 2147483648.0},  // ten digits and more are read whole
      {"12345678901", 6, 12345.678901},
      {"-98765432109876", 8, -987654.32109876},
      {"9223372036854775807", 0, 9223372036854775807.0},
      {"-9223372036854775808", 0, -9223372036854775808.0},
      {"", 4, kUntouched},
      {"12A", 4, kUntouched},
      {"-", 4, kUntouched},
      {" 12", 4, kUntouched},
  };
  for (const Row& r : rows) {
    double v = kUntouched;
    SM::StringToDecimal_LeadZeroOmitted(r.text, 2, r.N, v);
    EXPECT_EQ(v, r.value) << r.text;
  }
  double v = kUntouched;
  EXPECT_THROW(SM::StringToDecimal_LeadZeroOmitted("1.2.3", 2, 4, v), lumitra::EConvertError);
  EXPECT_EQ(v, kUntouched);
  // Past the 64-bit range the record is refused: an error, never the value
  // of an earlier coordinate.
  for (const char* text : {"9223372036854775808", "-9223372036854775809", "123456789012345678901234"}) {
    EXPECT_THROW(SM::StringToDecimal_LeadZeroOmitted(text, 2, 4, v), lumitra::EConvertError) << text;
    EXPECT_EQ(v, kUntouched) << text;
  }
}

TEST(StringManager, StringToDecimal_TailZeroOmitted) {
  constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();
  struct Row {
    const char* text;
    int32_t M;
    int32_t N;
    double value;  // kUntouched: the text is refused without an error
  };
  const Row rows[] = {
      {"-12", 2, 4, -12.0},     // "-120000"
      {"123", 2, 3, 12.3},      // "12300"
      {"1", 2, 4, 10.0},
      {"+5", 2, 3, 50.0},
      {"123456", 2, 3, 123.456},  // a longer text is not shortened
      {"21474836", 4, 6, 2147.4836},
      {"-2147483648", 4, 6, -2147.483648},
      {"", 2, 3, 0.0},          // all zeros omitted: "00000"
      {"-", 2, 4, 0.0},
      {"0", kHuge, kHuge, 0.0},  // any amount of padding of zero is zero
      {"2147483648", 4, 6, 2147.483648},  // ten digits and more are read whole
      {"9", 6, 6, 900000.0},              // padded to 12 digits
      {"-1234567890123", 7, 6, -1234567.890123},
      {"1.5", 2, 3, kUntouched},
      {"12A", 2, 3, kUntouched},
      {"", 0, 0, kUntouched},
  };
  for (const Row& r : rows) {
    double v = kUntouched;
    SM::StringToDecimal_TailZeroOmitted(r.text, r.M, r.N, v);
    EXPECT_EQ(v, r.value) << r.text << " " << r.M << "." << r.N;
  }
  // Padded or written past the 64-bit range: refused with an error.
  struct Bad {
    const char* text;
    int32_t M;
    int32_t N;
  };
  for (const Bad& b : {Bad{"7", kHuge, kHuge}, Bad{"9", 10, 10}, Bad{"99999999999999999999", 2, 4}}) {
    double v = kUntouched;
    EXPECT_THROW(SM::StringToDecimal_TailZeroOmitted(b.text, b.M, b.N, v), lumitra::EConvertError) << b.text;
    EXPECT_EQ(v, kUntouched) << b.text;
  }
}

TEST(StringManager, ParsersFitTheCoordinateHook) {
  // The shape of the format services' hook.
  std::function<void(const std::string&, int32_t, int32_t, double&)> hook = &SM::StringToDecimal_LeadZeroOmitted;
  double v = 0;
  hook(std::string("-12345"), 2, 3, v);
  EXPECT_EQ(v, -12.345);
  hook = &SM::StringToDecimal_TailZeroOmitted;
  hook(std::string("-12345"), 1, 4, v);
  EXPECT_EQ(v, -1.2345);
  hook = &SM::StringToDecimal_Decimal;
  hook(std::string("3.25"), 0, 0, v);
  EXPECT_EQ(v, 3.25);
}

}  // namespace
