// The DXF service: group-code value types, the pairing of code and value
// lines, the first field of a line, the format test and block names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "StringManager.h"
#include "VectDXFManager.h"

namespace {

using writer_test::TTempFolder;

std::string WriteText(const TTempFolder& dir, const std::string& name, const std::string& text) {
  const std::string fn = dir.File(name);
  std::ofstream(fn, std::ios::binary) << text;
  return fn;
}

TEST(DxfGroupCodes, ValueTypesFollowTheCodeRanges) {
  struct TCase {
    int32_t code;
    TDxfGroupValueType type;
  };
  const TCase cases[] = {
      {0, gvText},      {9, gvText},      {10, gvReal},     {59, gvReal},     {60, gvInteger},  {79, gvInteger},
      {80, gvNone},     {90, gvInteger},  {99, gvInteger},  {100, gvText},    {101, gvNone},    {102, gvText},
      {105, gvText},    {110, gvReal},    {149, gvReal},    {160, gvInteger}, {179, gvInteger}, {180, gvNone},
      {210, gvReal},    {239, gvReal},    {270, gvInteger}, {289, gvInteger}, {290, gvBoolean}, {299, gvBoolean},
      {300, gvText},    {309, gvText},    {310, gvHandle},  {369, gvHandle},  {370, gvInteger}, {389, gvInteger},
      {390, gvHandle},  {399, gvHandle},  {400, gvInteger}, {410, gvNone},    {420, gvInteger}, {430, gvText},
      {440, gvInteger}, {450, gvReal},    {459, gvReal},    {469, gvReal},    {470, gvText},    {480, gvHandle},
      {481, gvHandle},  {482, gvNone},    {999, gvText},    {1009, gvText},   {1010, gvReal},   {1059, gvReal},
      {1060, gvInteger}, {1071, gvInteger}, {1072, gvNone}, {-1, gvNone}};
  for (const TCase& c : cases) EXPECT_EQ(lumitra::DxfGroupCodeValueType(c.code), c.type) << c.code;
}

TEST(DxfGroupCodes, FirstFieldIsTrimmedAndCutAtTheTab) {
  EXPECT_EQ(lumitra::DxfFirstField("10\tcomment"), "10");
  EXPECT_EQ(lumitra::DxfFirstField("  10  "), "10");
  EXPECT_EQ(lumitra::DxfFirstField("  10 \t x"), "10");
  EXPECT_EQ(lumitra::DxfFirstField("SECTION"), "SECTION");
  EXPECT_EQ(lumitra::DxfFirstField("   "), "");
}

// Feeds the lines through the pairing and returns the final state.
TDxfGroupState Pair(const std::vector<std::string>& lines) {
  TDxfGroupState st;
  for (const std::string& l : lines) lumitra::DxfReadGroupValue(st, l);
  return st;
}

TEST(DxfGroupCodes, ValuesAreReadByTheTypeOfThePendingCode) {
  // After code 10 a real, after code 1 text; "1e5" is text (only a capital E
  // makes a number real-looking).
  TDxfGroupState st = Pair({"10", "1.5"});
  EXPECT_EQ(st.Kind, lkReal);
  EXPECT_DOUBLE_EQ(st.RealValue, 1.5);
  EXPECT_EQ(st.PendingCode, 10);

  st = Pair({"1", "1.5"});
  EXPECT_EQ(st.Kind, lkText);
  EXPECT_EQ(st.TextValue, "1.5");

  st = Pair({"10", "1e5"});
  EXPECT_EQ(st.Kind, lkText);
  EXPECT_EQ(st.TextValue, "1e5");

  st = Pair({"10", "1E5"});
  EXPECT_EQ(st.Kind, lkReal);
  EXPECT_DOUBLE_EQ(st.RealValue, 1e5);

  // An integer-looking real value.
  st = Pair({"40", "-2"});
  EXPECT_EQ(st.Kind, lkReal);
  EXPECT_DOUBLE_EQ(st.RealValue, -2.0);

  // Boolean 290: the value 1 is an integer and the next line is a code again.
  st = Pair({"290", "1"});
  EXPECT_EQ(st.Kind, lkInteger);
  EXPECT_EQ(st.IntValue, 1);
  lumitra::DxfReadGroupValue(st, "0");
  EXPECT_EQ(st.Kind, lkCode);
  EXPECT_EQ(st.PendingCode, 0);

  // A code without a type takes its value as text.
  st = Pair({"80", "17"});
  EXPECT_EQ(st.Kind, lkText);
  EXPECT_EQ(st.TextValue, "17");

  // Digits where a code is due are a code; "+" is allowed.
  st = Pair({"+62", "-3"});
  EXPECT_EQ(st.PendingCode, 62);
  EXPECT_EQ(st.Kind, lkInteger);
  EXPECT_EQ(st.IntValue, -3);
}

TEST(DxfGroupCodes, MalformedNumbersRaiseAndLeaveTheStateAlone) {
  struct TCase {
    std::vector<std::string> before;
    std::string bad;
  };
  const TCase cases[] = {
      {{}, "1-2"},                   // a code of signs and digits that is no integer
      {{}, "99999999999"},           // a code out of range
      {{"70"}, "--1"},               // an integer value
      {{"10"}, "1.2.3"},             // a real value
      {{"10"}, "-"},                 // a sign alone
      {{"70"}, ""},                  // an empty integer value
  };
  for (const TCase& c : cases) {
    TDxfGroupState st = Pair(c.before);
    const TDxfGroupState before = st;
    EXPECT_THROW(lumitra::DxfReadGroupValue(st, c.bad), lumitra::EConvertError) << c.bad;
    EXPECT_EQ(st.Kind, before.Kind) << c.bad;
    EXPECT_EQ(st.PendingCode, before.PendingCode) << c.bad;
  }
}

class DxfFormatTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectDXFManager> dxf;
  TTempFolder dir;

  bool Test(const std::string& text) {
    TValueUnit unit = uMM;
    const bool r = dxf->IsDxfFile(WriteText(dir, "t.dxf", text), unit);
    EXPECT_EQ(unit, uMM);
    return r;
  }
};

TEST_F(DxfFormatTest, DefaultsOfTheService) {
  EXPECT_EQ(dxf->OutputDecimalNum(), 6);
  EXPECT_FALSE(dxf->DoPolygonBoolean());
  EXPECT_FALSE(dxf->ConvertToSolidPolygon());
  EXPECT_FALSE(dxf->ConvertXXXPolyLineToXXXPolygon());
  EXPECT_EQ(dxf->UnitFileName(), "VectDXFManage");
  double v = 2.0;
  TVectDXFManager::ValueIncreasing_Absolute(5.0, v);
  EXPECT_DOUBLE_EQ(v, 2.0);
  TVectDXFManager::ValueIncreasing_Increasing(5.0, v);
  EXPECT_DOUBLE_EQ(v, 7.0);
}

TEST_F(DxfFormatTest, SectionAndHeaderPairsMakeADxfFile) {
  struct TCase {
    const char* text;
    bool dxf;
  };
  const TCase cases[] = {
      {"  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n", true},
      {"0\nsection\n2\nheader\n", true},                         // names without regard to case
      {"999\ncomment\n  0\t x\nSECTION\n  2\nHEADER", true},     // TAB fields, no last line end
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nENDSEC\n", false},  // no HEADER section
      {"2\nHEADER\n", false},                                    // no SECTION
      {"0\nSECTION\n1\nHEADER\n", false},                        // HEADER not as group 2
      {"\n\n0\nSECTION\n\n2\nHEADER\n", true},                   // empty lines skipped
      {"0\nSECTION\n999\n2\nHEADER\n", false},  // the 2 is the comment's value, HEADER not a group-2 value
      {"", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(Test(c.text), c.dxf) << c.text;
}

TEST_F(DxfFormatTest, OnlyTheFirst1001LinesAreExamined) {
  auto padded = [](int commentPairs, bool extra) {
    std::string t;
    for (int i = 0; i < commentPairs; ++i) t += "999\nc\n";
    if (extra) t += "\n";  // one more (empty) line
    return t + "0\nSECTION\n2\nHEADER\n";
  };
  // 996 + 4 = 1000 lines: the pair is seen.
  EXPECT_TRUE(Test(padded(498, false)));
  // The last line of the pair is line 1001: still examined.
  EXPECT_TRUE(Test(padded(498, true)));
  // The last line of the pair is line 1002: not examined.
  EXPECT_FALSE(Test(padded(499, false)));
}

TEST_F(DxfFormatTest, MissingFileAndUnreadableLines) {
  TValueUnit unit = uInch;
  EXPECT_FALSE(dxf->IsDxfFile(dir.File("none.dxf"), unit));
  // A bad code line is passed over; pairing goes on with the next line.
  EXPECT_TRUE(Test("1-2\n0\nSECTION\n2\nHEADER\n"));
}

TEST(DxfBlockNames, NameOfSymbolStepLayerIndexAndPlacement) {
  TVectSymbol s;
  s.srName = "r10";
  EXPECT_EQ(lumitra::DxfBlockName(s, 0, 0, nullptr, 3), "r10_0_0_3");
  TStepRepeat p;
  EXPECT_EQ(lumitra::DxfBlockName(s, 0, 0, &p, 3), "r10_0_0_3");
  p.srCcwRotDeg = 90.0;
  p.srMirrorX = true;
  EXPECT_EQ(lumitra::DxfBlockName(s, 0, 0, &p, 3), "r10_0_0_3_R900Mx_1");
  p.srCcwRotDeg = -45.0;
  p.srMirrorX = false;
  EXPECT_EQ(lumitra::DxfBlockName(s, 0, 0, &p, 3), "r10_0_0_3_R_450Mx0");
  p.srCcwRotDeg = 0.25;  // 2.5 tenths: halves go to even
  EXPECT_EQ(lumitra::DxfBlockName(s, 1, 2, &p, 3), "r10_1_2_3_R2Mx0");
  s.srName = "pad.1+2";
  EXPECT_EQ(lumitra::DxfBlockName(s, 0, 0, nullptr, 7), "pad_1_2_0_0_7");
  s.srName = "averyveryverylongname";
  EXPECT_EQ(lumitra::DxfBlockName(s, 0, 0, nullptr, 0), "averyveryv_0_0_0");
  s.srName.reset();
  EXPECT_EQ(lumitra::DxfBlockName(s, 0, 1, nullptr, 2), "Symb_0_1_2");
}

}  // namespace
