/*
 * Unit tests for TVectExcellonManager and the lumitra Excellon helpers: output digit settings and
 * rounding, the choice of step-repeat function, line tokenising and number parsing, format
 * detection, and reading a file into a TVectLayer. Detect writes the text to d.drl and runs
 * IsExcellonFile into a TGuess. Load writes r.drl and calls LoadExcellon_TVectLayer with the
 * digits, units and zero mode given explicitly, so reading can be tested apart from detection. The
 * settings test puts back the input and output digit counts it changes before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "DrillReadTestSupport.h"
#include "ReaderTestSupport.h"
#include "ServiceFrame.h"
#include "StringManager.h"
#include "UserInteraction.h"
#include "VectExcellonManager.h"
#include "VectManager.h"

namespace {

using namespace reader_test;

class ExcellonTest : public drill_read_test::ExcellonServiceTest {
 protected:

  // The starting values differ from the detector's own defaults, so a test can tell which fields a
  // call wrote. The missing-file case shows that fields are written even when detection fails.
  struct TGuess {
    bool Result = false;
    int32_t M = 0, N = 0;
    TValueUnit Header = uCM, Data = uCM;
    TXYDataType Zero = xyDecimal;
    TExcellonFormat Fmt = efFormat2;
  };
  // Every call overwrites d.drl, so results never carry over from an earlier text.
  TGuess Detect(const std::string& text, TCharCode code = ccASCII) {
    TGuess g;
    g.Result = exc->IsExcellonFile(dir.Write("d.drl", text), g.M, g.N, g.Header, g.Data, g.Zero, g.Fmt, code);
    return g;
  }

  // fmt starts as efFormat1 on every call, and the reader may change it (a G05 line turns it to
  // efFormat2). assign names a unit to convert the layer into; null keeps the data unit.
  bool Load(const std::string& text, TVectLayer& lyr, int32_t M, int32_t N, TValueUnit header, TValueUnit data,
            TXYDataType zero, TExcellonFormat* fmtOut = nullptr, const TValueUnit* assign = nullptr) {
    TExcellonFormat fmt = efFormat1;
    const bool r = exc->LoadExcellon_TVectLayer(dir.Write("r.drl", text), lyr, M, N, header, data, zero, fmt, assign,
                                                ccASCII);
    if (fmtOut) *fmtOut = fmt;
    return r;
  }
  bool LoadDecimalInch(const std::string& text, TVectLayer& lyr) {
    return Load(text, lyr, 2, 4, uInch, uInch, xyDecimal);
  }
};

// Absolute tolerance of 1e-9 on each axis.
void ExpectPoint(const TFPoint& p, double x, double y) {
  EXPECT_NEAR(p.X, x, 1e-9);
  EXPECT_NEAR(p.Y, y, 1e-9);
}

// ---------------------------------------------------------------- settings

TEST_F(ExcellonTest, SettingsStoreThroughTheirRules) {
  // Counts below 2 are stored as 2; larger ones such as 9 are kept.
  exc->SetOutputIntegralNum(0);
  EXPECT_EQ(exc->OutputIntegralNum(), 2);
  exc->SetOutputIntegralNum(1);
  EXPECT_EQ(exc->OutputIntegralNum(), 2);
  exc->SetOutputIntegralNum(9);
  EXPECT_EQ(exc->OutputIntegralNum(), 9);
  exc->SetOutputIntegralNum(2);

  // With no decimals the rate is 1, and ScaledInteger rounds halves to the even integer (2.5 to 2,
  // 3.5 to 4, -2.5 to -2). NaN gives 0, and a value past the int64 range saturates at INT64_MAX.
  exc->SetOutputDecimalNum(0);
  EXPECT_EQ(exc->MultipleRate(), 1.0);
  EXPECT_EQ(exc->ScaledInteger(2.5), 2);
  EXPECT_EQ(exc->ScaledInteger(3.5), 4);
  EXPECT_EQ(exc->ScaledInteger(-2.5), -2);
  EXPECT_EQ(exc->ScaledInteger(NAN), 0);
  EXPECT_EQ(exc->ScaledInteger(1e300), INT64_MAX);
  exc->SetOutputDecimalNum(5);
  EXPECT_EQ(exc->MultipleRate(), 100000.0);
  // 0.123456 times 100000 is 12345.6, which rounds to 12346.
  EXPECT_EQ(exc->ScaledInteger(0.123456), 12346);
  EXPECT_EQ(exc->ScaledInteger(-0.000025), -2);  // 10^5 is exact, so the half stays a half

  // One call sets the default decimal count for X, Y and Z together and makes the divisor 10^3.
  // The integral count also reaches Z here and X below.
  exc->SetDefaultInputIntegralNum(3);
  exc->SetDefaultInputDecimalNum(3);
  EXPECT_EQ(exc->FXInputDecimalN, 3);
  EXPECT_EQ(exc->FYInputDecimalN, 3);
  EXPECT_EQ(exc->FZInputDecimalN, 3);
  EXPECT_EQ(exc->FDecimalDiv, 1000.0);
  EXPECT_EQ(exc->FZInputIntegerM, 3);
  // Changing the decimals leaves the integral count at 3.
  exc->SetDefaultInputDecimalNum(5);
  EXPECT_EQ(exc->DefaultInputIntegralNum(), 3);
  EXPECT_EQ(exc->FXInputIntegerM, 3);
  // Puts back the 2.4 input defaults.
  exc->SetDefaultInputIntegralNum(2);
  exc->SetDefaultInputDecimalNum(4);
}

TEST_F(ExcellonTest, AbsoluteAndIncrementalHooks) {
  double v = 0.5;
  // The absolute hook leaves the value as read. The incremental hook adds the first argument to
  // it: 0.5 + 1.0 = 1.5.
  TVectExcellonManager::ValueIncreasing_Absolute(1.0, v);
  EXPECT_EQ(v, 0.5);
  TVectExcellonManager::ValueIncreasing_Increasing(1.0, v);
  EXPECT_EQ(v, 1.5);
}

TEST_F(ExcellonTest, StepRepeatFunctionFollowsThePlacement) {
  // With no placement, the plain function is chosen and there is no mirror.
  const auto none = TVectExcellonManager::SelectStepRepeatXYFunc(nullptr);
  EXPECT_EQ(none.Func, &TM2dStepRepeater::GetNonStepRepeatXY);
  EXPECT_FALSE(none.MirrorX);

  TStepRepeat sr;
  // A rotation of 1e-11 degrees counts as none, so the shift-only function is chosen while the
  // mirror and shift are still passed on.
  sr.srCcwRotDeg = 1e-11;
  sr.srMirrorX = true;
  sr.srShiftXY = {2.0, 3.0};
  const auto flat = TVectExcellonManager::SelectStepRepeatXYFunc(&sr);
  EXPECT_EQ(flat.Func, &TM2dStepRepeater::GetOnlyShiftXY);
  EXPECT_TRUE(flat.MirrorX);
  ExpectPoint(flat.ShiftXY, 2.0, 3.0);

  // At 90 degrees the rotating function is chosen, with its cosine and sine computed in advance.
  sr.srCcwRotDeg = 90.0;
  const auto turned = TVectExcellonManager::SelectStepRepeatXYFunc(&sr);
  EXPECT_EQ(turned.Func, &TM2dStepRepeater::GetStepRepeatXY_Quick);
  EXPECT_NEAR(turned.CosA, 0.0, 1e-12);
  EXPECT_NEAR(turned.SinA, 1.0, 1e-12);
}

// ---------------------------------------------------------------- tokens

TEST(ExcellonTokens, RunsNumbersAndTheXYSplit) {
  struct TCase {
    std::string Line;
    bool Upper;
    std::vector<std::string> Tokens;
  };
  // Letters and numbers become separate runs and commas are dropped. X directly followed by Y gets
  // a "0" token, written in upper case even when Upper is false. Blanks after a letter vanish, but
  // a blank between two numbers stays as a " " token.
  const std::vector<TCase> cases = {
      {"T01C0.0300", true, {"T", "01", "C", "0.0300"}},
      {"  INCH,TZ,00.0000 ", true, {"INCH", "TZ", "00.0000"}},
      {"FMAT,2", true, {"FMAT", "2"}},
      {"XY1.5", true, {"X", "0", "Y", "1.5"}},
      {"x-1.5y+2", true, {"X", "-1.5", "Y", "+2"}},
      {"x-1.5y+2", false, {"x", "-1.5", "y", "+2"}},
      {"Xy1", false, {"X", "0", "Y", "1"}},
      {"X1.0 Y2.0", false, {"X", "1.0", "Y", "2.0"}},
      {"X 1.0\tY 2.0", true, {"X", "1.0", "Y", "2.0"}},
      {"X1 2", true, {"X", "1", " ", "2"}},
      {"M97,Abc", false, {"M", "97", "Abc"}},
      {",,G01,,", true, {"G", "01"}},
      {"FSB 12", true, {"FSB ", "12"}},
      {"", true, {}},
  };
  // One vector is reused for every case, so each call has to replace its contents, not append to
  // them.
  std::vector<std::string> tokens;
  for (const TCase& c : cases) {
    lumitra::TokeniseExcellonLine(c.Line, c.Upper, tokens);
    EXPECT_EQ(tokens, c.Tokens) << c.Line;
  }
}

TEST(ExcellonTokens, NumberConversionsRejectJunk) {
  // Only an optional sign followed by digits converts. Decimals, a lone or doubled sign, and
  // values beyond 32 bits throw EConvertError.
  EXPECT_EQ(lumitra::ExcellonTokenToInt("01"), 1);
  EXPECT_EQ(lumitra::ExcellonTokenToInt("+7"), 7);
  EXPECT_EQ(lumitra::ExcellonTokenToInt("-3"), -3);
  for (const char* bad : {"", "AB", "1.5", "+", "99999999999", "+-1"})
    EXPECT_THROW(lumitra::ExcellonTokenToInt(bad), lumitra::EConvertError) << bad;
  // A lone point, two points or a lone minus throw.
  EXPECT_DOUBLE_EQ(lumitra::ExcellonTokenToDecimal("0.0250"), 0.025);
  for (const char* bad : {"", ".", "1.2.3", "-"})
    EXPECT_THROW(lumitra::ExcellonTokenToDecimal(bad), lumitra::EConvertError) << bad;
}

// Up to three digits name the tool; four are a tool and its compensation
// index.
TEST(ExcellonTokens, ToolNumbers) {
  const std::pair<const char*, int32_t> cases[] = {{"1", 1},      {"01", 1},   {"12", 12},  {"100", 100},
                                                   {"101", 101},  {"999", 999}, {"001", 1}, {"0102", 1},
                                                   {"1203", 12},  {"-1", -1}};
  // "0102" gives tool 1 and "1203" gives tool 12, while the three-digit "001" is tool 1.
  for (const auto& [token, tool] : cases) EXPECT_EQ(lumitra::ExcellonToolNumber(token), tool) << token;
  for (const char* bad : {"", "AB", "1.5", "10.25"})
    EXPECT_THROW(lumitra::ExcellonToolNumber(bad), lumitra::EConvertError) << bad;
}

// ---------------------------------------------------------------- detection

TEST_F(ExcellonTest, DetectsExcellonHeadersButNotGerberOrText) {
  // A bare M48 is enough to detect the file; the other fields fall back to 2.4 inch, leading zeros
  // omitted, format 1.
  const TGuess m48 = Detect("M48\r\n");
  EXPECT_TRUE(m48.Result);
  EXPECT_EQ(m48.M, 2);
  EXPECT_EQ(m48.N, 4);
  EXPECT_EQ(m48.Header, uInch);
  EXPECT_EQ(m48.Data, uInch);
  EXPECT_EQ(m48.Zero, xyLeadZeroOmitted);
  EXPECT_EQ(m48.Fmt, efFormat1);

  const TGuess metric = Detect("M48\nMETRIC,LZ,000.000\nFMAT,2\nT1C0.8\n%\nT1\nX0123456Y0012345\nM30\n");
  EXPECT_TRUE(metric.Result);
  EXPECT_EQ(metric.Header, uMM);
  EXPECT_EQ(metric.Data, uMM);
  EXPECT_EQ(metric.Zero, xyTailZeroOmitted);
  EXPECT_EQ(metric.Fmt, efFormat2);
  // The body's seven-digit coordinates raise the 3.3 that this header field gives on its own to
  // 3.4.
  EXPECT_EQ(metric.M, 3);  // seven digits in millimetres
  EXPECT_EQ(metric.N, 4);

  // A Gerber file and plain prose are both rejected.
  const TGuess gerber = Detect("%FSLAX24Y24*%\r\n%MOIN*%\r\n%ADD10C,0.010*%\r\nD10*\r\nX10000Y10000D03*\r\nM02*\r\n");
  EXPECT_FALSE(gerber.Result);
  const TGuess text = Detect("Hello world,\nthis is a letter.\n");
  EXPECT_FALSE(text.Result);

  TGuess missing;
  missing.Result = exc->IsExcellonFile(dir.File("none.drl"), missing.M, missing.N, missing.Header, missing.Data,
                                       missing.Zero, missing.Fmt, ccASCII);
  // A missing file still leaves the defaults in the output fields.
  EXPECT_FALSE(missing.Result);
  EXPECT_EQ(missing.M, 2);
  EXPECT_EQ(missing.Header, uInch);
  EXPECT_EQ(missing.Fmt, efFormat1);
}

TEST_F(ExcellonTest, DetectionGuessesDigitsAndZeroMode) {
  // Leading zeros written under a header that names no zero mode:
  // trailing ones are omitted.
  const TGuess inch = Detect("INCH\nX012345Y023456\n");
  // Without M48 the result is false, yet the digits, zero mode and unit are still guessed.
  EXPECT_FALSE(inch.Result);
  EXPECT_EQ(inch.Zero, xyTailZeroOmitted);
  EXPECT_EQ(inch.M, 2);
  EXPECT_EQ(inch.N, 4);
  EXPECT_EQ(inch.Header, uInch);
  EXPECT_EQ(Detect("M48\nT1C0.02\n%\nX0100Y0100\n").Zero, xyTailZeroOmitted);

  // A zero mode the header states holds against leading zeros in the body
  // (a zero written X0000, a value written X0100); a decimal point still
  // makes the coordinates decimal.
  struct TZeroCase {
    const char* Text;
    TXYDataType Zero;
    int32_t M, N;
  };
  const TZeroCase stated[] = {
      {"M48\nINCH,TZ\nT01C0.050\n%\nT01\nX0000Y0000\nX10000Y10000\n", xyLeadZeroOmitted, 2, 4},
      {"M48\nINCH,TZ\nT1C0.020\n%\nT1\nX0100Y0100\n", xyLeadZeroOmitted, 2, 4},
      {"M48\nINCH,TZ\nX012345Y023456\n", xyLeadZeroOmitted, 2, 4},
      {"M48\nTZ\nX0100Y0100\n", xyLeadZeroOmitted, 2, 2},
      {"M48\nMETRIC,LZ\nX5000Y2500\n", xyTailZeroOmitted, 3, 3},
      {"M48\nINCH,TZ\nX0100Y0100\nX1.5Y0.25\n", xyDecimal, 2, 4},
  };
  for (const TZeroCase& c : stated) {
    const TGuess g = Detect(c.Text);
    EXPECT_EQ(g.Zero, c.Zero) << c.Text;
    EXPECT_EQ(g.M, c.M) << c.Text;
    EXPECT_EQ(g.N, c.N) << c.Text;
  }

  const TGuess fmt = Detect("METRIC,LZ,000.000\n");
  EXPECT_EQ(fmt.M, 3);
  EXPECT_EQ(fmt.N, 3);
  EXPECT_EQ(fmt.Zero, xyTailZeroOmitted);
  EXPECT_EQ(fmt.Data, uMM);

  // With no other line, TZ means leading zeros omitted and LZ means trailing zeros omitted.
  EXPECT_EQ(Detect("TZ\n").Zero, xyLeadZeroOmitted);
  EXPECT_EQ(Detect("LZ\n").Zero, xyTailZeroOmitted);
  // A decimal point in a coordinate gives decimal data.
  const TGuess g = Detect("M48\nG01X1.5Y2.5\n");
  EXPECT_EQ(g.Zero, xyDecimal);

  // Tool sizes above 2 before any unit line mean millimetres.
  EXPECT_EQ(Detect("T1C3.0\n").Header, uMM);
  EXPECT_EQ(Detect("T1C3.0\n").Data, uMM);
  EXPECT_EQ(Detect("T1C1.5\n").Header, uInch);
  EXPECT_EQ(Detect("INCH\nT1C3.0\n").Header, uInch);

  // M71 switches the data unit; without tools before "%" the header follows.
  const TGuess m71 = Detect("M48\n%\nM71\n");
  EXPECT_EQ(m71.Data, uMM);
  EXPECT_EQ(m71.Header, uMM);
  // Without a unit line, M71 is the file's word on its unit: tool sizes
  // follow it wherever the tools stand.
  const TGuess m71tool = Detect("M48\nT1C0.02\n%\nM71\n");
  EXPECT_EQ(m71tool.Header, uMM);
  // An INCH line outranks M71 for the tool sizes.
  EXPECT_EQ(Detect("M48\nINCH\nT1C0.02\n%\nM71\n").Header, uInch);
}

TEST_F(ExcellonTest, TextCodeChoosesTheConverterAndAnUnknownCodeKeepsIt) {
  const std::string ebcdicM48 = "\xD4\xF4\xF8";  // "M48" in CP037
  EXPECT_FALSE(Detect(ebcdicM48, ccASCII).Result);
  EXPECT_TRUE(Detect(ebcdicM48, ccEBCDIC_CP037).Result);
  // An unknown code keeps the converter of the previous call (CP037), so the same bytes are still
  // detected.
  EXPECT_TRUE(Detect(ebcdicM48, static_cast<TCharCode>(9)).Result);
  // ASCII again reads the bytes as ASCII and rejects them, and the unknown code that follows keeps
  // ASCII.
  EXPECT_FALSE(Detect(ebcdicM48, ccASCII).Result);
  EXPECT_FALSE(Detect(ebcdicM48, static_cast<TCharCode>(-1)).Result);
}

TEST_F(ExcellonTest, DetectionLogsBadLinesAndGoesOn) {
  // The unreadable first line goes only to the log, with no message box, and detection goes on to
  // M48.
  const TGuess g = Detect("T,AB\nM48\n");
  EXPECT_TRUE(g.Result);
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_NE(std::find(log.begin(), log.end(), "   ln:1, T,AB"), log.end());
}

TEST_F(ExcellonTest, DetectionStopsAfterLine1001) {
  std::string s;
  for (int i = 0; i < 1000; ++i) s += "; comment\n";
  EXPECT_TRUE(Detect(s + "M48\n").Result);              // line 1001 is examined
  EXPECT_FALSE(Detect(s + "; one more\nM48\n").Result);  // line 1002 is not
  // The counter stops at the limit, not at the end of the text.
  EXPECT_EQ(exc->LineCounter(), 1001);

  // Unreadable lines count too: a file of them does not keep the test busy.
  std::string bad;
  for (int i = 0; i < 3000; ++i) bad += "T,AB\n";
  log.clear();
  EXPECT_TRUE(Detect(bad).Result == false);
  EXPECT_TRUE(ui.Messages.empty());  // logged, not a message box for each
  // 3000 unreadable lines leave exactly 1001 log entries: they stop at the same limit.
  EXPECT_EQ(log.size(), 1001u);
}

// ---------------------------------------------------------------- reading

TEST_F(ExcellonTest, ReadsToolsAndHitsWithOmittedLeadingZeros) {
  TVectLayer lyr;
  // With leading zeros omitted, the last four digits are decimals: X010000 is 1.0, X5000 is 0.5
  // and Y-25000 is -2.5. Tool T01 is named T1 and has a radius of half of 0.03.
  ASSERT_TRUE(Load("M48\nINCH,TZ\nT01C0.0300\n%\nT01\nX010000Y010000\nX5000Y-25000\nM30\n", lyr, 2, 4, uInch, uInch,
                   xyLeadZeroOmitted));
  ASSERT_EQ(lyr.LyrVectSymbols.size(), 1u);
  const TVectSymbol& t1 = lyr.LyrVectSymbols[0];
  EXPECT_EQ(*t1.srName, "T1");
  EXPECT_EQ(t1.srSymbTp, stEllipse);
  EXPECT_NEAR(t1.Ellipse().ellipseRadX, 0.015, 1e-12);
  EXPECT_NEAR(t1.Ellipse().ellipseRadY, 0.015, 1e-12);
  ASSERT_EQ(lyr.LyrBlocks.size(), 1u);
  EXPECT_EQ(lyr.LyrBlocks[0].lbName, "Blk0_T1");
  const auto objs = Objects(lyr);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0]->ObjType, otShape);
  EXPECT_EQ(objs[0]->objVectSymbId, 0);
  ExpectPoint(objs[0]->Shape().oCXY, 1.0, 1.0);
  ExpectPoint(objs[1]->Shape().oCXY, 0.5, -2.5);
  EXPECT_EQ(lyr.LyrDataSource, vtExcellon);
  EXPECT_EQ(lyr.LyrName, "r.drl");
  EXPECT_EQ(lyr.LyrColor, 255);
}

TEST_F(ExcellonTest, TrailingZerosOmittedAndMetricToolsInAnInchLayer) {
  TVectLayer lyr;
  // Header in millimetres, coordinates in inch with trailing zeros omitted,
  // as the caller says for a file without unit words.
  ASSERT_TRUE(Load("M48\nT2C2.54\n%\nT2\nX01Y0015\n", lyr, 2, 4, uMM, uInch, xyTailZeroOmitted));
  ASSERT_EQ(lyr.LyrVectSymbols.size(), 1u);
  EXPECT_NEAR(lyr.LyrVectSymbols[0].Ellipse().ellipseRadX, 1.27 / 25.3998, 1e-9);
  const auto objs = Objects(lyr);
  ASSERT_EQ(objs.size(), 1u);
  ExpectPoint(objs[0]->Shape().oCXY, 1.0, 0.15);
}

TEST_F(ExcellonTest, EachToolRunIsABlock) {
  TVectLayer lyr;
  // Going back to T1 starts a third block instead of reusing the first one; blocks are named by
  // run index and tool.
  ASSERT_TRUE(LoadDecimalInch("T1C0.01\nT2C0.02\n%\nT1\nX1Y1\nX2Y1\nT2\nX3Y3\nT1\nX4Y4\n", lyr));
  ASSERT_EQ(lyr.LyrBlocks.size(), 3u);
  EXPECT_EQ(lyr.LyrBlocks[0].lbName, "Blk0_T1");
  EXPECT_EQ(lyr.LyrBlocks[1].lbName, "Blk1_T2");
  EXPECT_EQ(lyr.LyrBlocks[2].lbName, "Blk2_T1");
  EXPECT_EQ(lyr.LyrBlocks[0].lbBooleanLayers.front().BLyrObjects.Count(), 2u);
  EXPECT_EQ(lyr.LyrBlocks[1].lbBooleanLayers.front().BLyrObjects.Count(), 1u);
  for (const TLayerBlock& b : lyr.LyrBlocks) {
    ASSERT_EQ(b.lbBooleanLayers.size(), 1u);
    EXPECT_EQ(b.lbBooleanLayers[0].BLyrBool, baOr);
  }
}

TEST_F(ExcellonTest, RoutsSlotsAndArcs) {
  TVectLayer lyr;
  ASSERT_TRUE(LoadDecimalInch(
      "T1C0.02\n%\nT1\n"
      "M15\nX1Y1\nX2Y1\nM16\n"             // rout mode: lines from the current position
      "X3Y3G85X4Y3\n"                      // slot
      "G00X0Y0\nG01X1Y0\n"                 // move, then line
      "G03X2Y1I0J1\n"                      // arc by centre offset
      "G02X4Y1A1\n"                        // arc by radius, end too far: centre in the chord's middle
      "G40\nG41\nG01X5Y1\n",               // compensation
      lyr));
  // Unknown words are logged with "Unknow", so finding none means every code here was understood.
  EXPECT_TRUE(log.end() == std::find_if(log.begin(), log.end(), [](const std::string& s) {
                return s.find("Unknow") != std::string::npos;
              }));
  const auto objs = Objects(lyr);
  // Two rout lines, a slot, a G01 line and two arcs; the hits after M16 produce nothing of their
  // own. The first rout line starts at 0,0, since nothing moved before it.
  ASSERT_EQ(objs.size(), 7u);
  EXPECT_EQ(objs[0]->ObjType, otLine);
  ExpectPoint(objs[0]->Line().oLineSXY, 0.0, 0.0);
  ExpectPoint(objs[0]->Line().oLineEXY, 1.0, 1.0);
  ExpectPoint(objs[1]->Line().oLineEXY, 2.0, 1.0);
  ExpectPoint(objs[2]->Line().oLineSXY, 3.0, 3.0);
  ExpectPoint(objs[2]->Line().oLineEXY, 4.0, 3.0);
  ExpectPoint(objs[3]->Line().oLineSXY, 0.0, 0.0);
  ExpectPoint(objs[3]->Line().oLineEXY, 1.0, 0.0);
  ASSERT_EQ(objs[4]->ObjType, otArc);
  EXPECT_EQ(objs[4]->Arc().oArcOrient, oCCW);
  // The centre comes from the start point 1,0 plus the offset I0 J1.
  ExpectPoint(objs[4]->Arc().oArcCXY, 1.0, 1.0);
  ExpectPoint(objs[4]->Arc().oArcEnd, 2.0, 1.0);
  EXPECT_EQ(objs[4]->Arc().oArcEndType, leRound);
  ASSERT_EQ(objs[5]->ObjType, otArc);
  EXPECT_EQ(objs[5]->Arc().oArcOrient, oCW);
  // The chord from 2,1 to 4,1 is 2 long, so radius 1 puts the centre at its middle, 3,1.
  ExpectPoint(objs[5]->Arc().oArcCXY, 3.0, 1.0);
  // The line after G41 carries DCode 1, while the lines before it carry 0.
  EXPECT_EQ(objs[6]->objDCode, 1);
  EXPECT_EQ(objs[0]->objDCode, 0);
  for (const TVectObject* o : objs) EXPECT_EQ(o->objVectSymbId, 0);
}

TEST_F(ExcellonTest, LinesWithoutAToolGetNoSymbol) {
  TVectLayer lyr;
  ASSERT_TRUE(LoadDecimalInch("G00X0Y0\nG01X1Y0\nX5Y5\n", lyr));
  const auto objs = Objects(lyr);
  // The G01 line is kept with symbol id -1.
  ASSERT_EQ(objs.size(), 1u);  // the hit has no tool symbol and is dropped
  EXPECT_EQ(objs[0]->objVectSymbId, -1);
}

TEST_F(ExcellonTest, IncrementalModeAndItsReset) {
  TVectLayer lyr;
  ASSERT_TRUE(LoadDecimalInch("T1C0.01\nX1Y1\nG91\nX0.5\nX0.5\n", lyr));
  auto objs = Objects(lyr);
  ASSERT_EQ(objs.size(), 3u);
  // After G91, X0.5 adds to the last position: 1 + 0.5 = 1.5, then 2.0.
  ExpectPoint(objs[1]->Shape().oCXY, 1.5, 1.0);
  ExpectPoint(objs[2]->Shape().oCXY, 2.0, 1.0);
  // The next read starts absolute again.
  ASSERT_TRUE(LoadDecimalInch("T1C0.01\nX1Y1\n", lyr));
  // The layer is refilled, not appended to, and reading is absolute again.
  objs = Objects(lyr);
  ASSERT_EQ(objs.size(), 1u);
  ExpectPoint(objs[0]->Shape().oCXY, 1.0, 1.0);
}

TEST_F(ExcellonTest, UnitWordsSetTheUnitOfTheLinesAfterThem) {
  // The caller reads an inch layer; the file switches to millimetres and
  // back, and its tools follow.
  TVectLayer lyr;
  ASSERT_TRUE(LoadDecimalInch("T1C0.02\nX1.0Y1.0\nM71\nT2C0.508\nX50.8Y25.4\nM72\nX3.0Y3.0\n", lyr));
  const auto objs = Objects(lyr);
  ASSERT_EQ(objs.size(), 3u);
  // After M71 the coordinates are millimetres, divided by 25.3998 to give inch.
  EXPECT_NEAR(objs[1]->Shape().oCXY.X, 50.8 / 25.3998, 1e-9);
  EXPECT_NEAR(objs[1]->Shape().oCXY.Y, 25.4 / 25.3998, 1e-9);
  ExpectPoint(objs[2]->Shape().oCXY, 3.0, 3.0);
  ASSERT_EQ(lyr.LyrVectSymbols.size(), 2u);
  // T2's 0.508 is read in millimetres as well, giving a radius of 0.254 mm.
  EXPECT_NEAR(lyr.LyrVectSymbols[1].Ellipse().ellipseRadX, 0.254 / 25.3998, 1e-9);
}

TEST_F(ExcellonTest, CannedCirclesAndTexts) {
  TVectLayer lyr;
  ASSERT_TRUE(LoadDecimalInch("T1C0.02\nX1Y1G84X0.5\nG33X2Y2A0.3\nM97,TEXT\nX3Y3\n", lyr));
  const auto objs = Objects(lyr);
  ASSERT_EQ(objs.size(), 3u);
  ASSERT_EQ(objs[0]->ObjType, otArc);
  ExpectPoint(objs[0]->Arc().oArcCXY, 1.0, 1.0);
  // A cut circle of radius 0.25 with a tool of radius 0.01: the tool's
  // centre runs at 0.24.
  ExpectPoint(objs[0]->Arc().oArcStart, 1.24, 1.0);
  EXPECT_EQ(objs[0]->Arc().oArcEndType, leSqrFlat);
  ExpectPoint(objs[1]->Arc().oArcCXY, 2.0, 2.0);
  // The G33 circle of radius 0.3, less the tool radius 0.01, starts at 2.29.
  ExpectPoint(objs[1]->Arc().oArcStart, 2.29, 2.0);
  const int text = FindSymbol(lyr, "M97_98");
  ASSERT_GT(text, 0);
  EXPECT_EQ(lyr.LyrVectSymbols[static_cast<std::size_t>(text)].srSymbTp, stText);
  EXPECT_EQ(*lyr.LyrVectSymbols[static_cast<std::size_t>(text)].Text().pText, "TEXT");
  EXPECT_EQ(objs[2]->objVectSymbId, 0);
  // M97 text becomes a stText symbol. The following hit keeps tool symbol 0 and points to the text
  // through a negative DCode.
  EXPECT_EQ(objs[2]->objDCode, -text);
  ExpectPoint(objs[2]->Shape().oCXY, 3.0, 3.0);
}

TEST_F(ExcellonTest, DialectWordsAndIgnoredLines) {
  TVectLayer lyr;
  TExcellonFormat fmt = efFormat2;
  // The lone G, Q1 and the line after "/" add nothing, and FMAT,1 is kept.
  ASSERT_TRUE(Load("FMAT,1\nT1C0.01\nG\nQ1\n/X9Y9\nX1.0 Y2.0\n", lyr, 2, 4, uInch, uInch, xyDecimal, &fmt));
  EXPECT_EQ(fmt, efFormat1);
  const auto objs = Objects(lyr);
  ASSERT_EQ(objs.size(), 1u);
  ExpectPoint(objs[0]->Shape().oCXY, 1.0, 2.0);  // a blank before Y leaves it a Y word
  // A G05 line switches the format to efFormat2.
  ASSERT_TRUE(Load("FMAT,1\nT1C0.01\nG05X1Y1\n", lyr, 2, 4, uInch, uInch, xyDecimal, &fmt));
  EXPECT_EQ(fmt, efFormat2);
}

TEST_F(ExcellonTest, BadLinesAreLoggedAndSkipped) {
  TVectLayer lyr;
  // Each bad line is logged with its number and skipped. The second tool definition fails to
  // parse, so only one symbol exists, and only X1Y1 drills.
  ASSERT_TRUE(LoadDecimalInch("T1C0.01\nGXX\nG01Q\nM1.5\nT1C1.2.3\nX1Y1\nG77X1\n", lyr));
  EXPECT_NE(std::find(log.begin(), log.end(), "   ln:4, M1.5"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "   ln:5, T1C1.2.3"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "   ln:7, Unknow G77"), log.end());
  EXPECT_EQ(Objects(lyr).size(), 1u);
  ASSERT_EQ(lyr.LyrVectSymbols.size(), 1u);
}

TEST_F(ExcellonTest, TruncatedAndBinaryFilesEndSafely) {
  TVectLayer lyr;
  // Bare CR line ends are accepted, and the unfinished last line "X2" still drills.
  EXPECT_TRUE(LoadDecimalInch("T1C0.01\rX1Y1\rX2", lyr));  // CR line ends, cut mid-line
  EXPECT_EQ(Objects(lyr).size(), 2u);
  std::string junk(200000, '\0');
  // A fixed byte pattern, not text, that must neither throw in reading nor in detection.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919u) % 251u);
  EXPECT_NO_THROW(Load(junk, lyr, 2, 4, uInch, uInch, xyLeadZeroOmitted));
  TGuess g;
  EXPECT_NO_THROW(g = Detect(junk));
  (void)g;
}

TEST_F(ExcellonTest, MissingFileAndUnitConversion) {
  TVectLayer lyr;
  TExcellonFormat fmt = efFormat1;
  // A missing file returns false, but the layer still takes the requested data unit and has no
  // blocks.
  EXPECT_FALSE(exc->LoadExcellon_TVectLayer(dir.File("none.drl"), lyr, 2, 4, uInch, uMM, xyDecimal, fmt, nullptr,
                                            ccASCII));
  EXPECT_EQ(lyr.LyrDataUnit, uMM);
  EXPECT_TRUE(lyr.LyrBlocks.empty());

  const TValueUnit mm = uMM;
  log.clear();
  ASSERT_TRUE(Load("T1C0.01\nX1Y1\n", lyr, 2, 4, uInch, uInch, xyDecimal, nullptr, &mm));
  EXPECT_EQ(lyr.LyrDataUnit, uMM);
  // With an assigned unit of millimetres, the inch values are scaled by 25.3998 and the change is
  // logged.
  ExpectPoint(Objects(lyr)[0]->Shape().oCXY, 25.3998, 25.3998);
  EXPECT_NE(std::find(log.begin(), log.end(), "   DataUnit: Inch -> MM"), log.end());
}

}  // namespace
