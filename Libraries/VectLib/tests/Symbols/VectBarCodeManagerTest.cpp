#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectBarCodeManager.h"

namespace {

// Records the messages the encoder shows.
class TRecordingUi final : public lumitra::IUserInteraction {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool Confirm(const std::string&) override { return false; }
  bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }
  bool SelectDirectory(std::string&) override { return false; }
  bool SelectOpenFile(const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  bool SelectSaveFile(const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  void SetBusyCursor(bool) override {}
  bool EscapePressed() override { return false; }
};

class BarCodeManagerTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectBarCodeManager> codes;
  TRecordingUi ui;

  void SetUp() override {
    lumitra::SetUserInteraction(&ui);
    codes->SetBarLineWRatio(bt_UserDefine, 2.0);
  }
  void TearDown() override { lumitra::SetUserInteraction(nullptr); }

  std::string Modules(const std::string& text, TBarCodeType type, bool check = false) {
    std::string m;
    EXPECT_TRUE(codes->GetBarCode_Modules(text, type, check, false, m)) << text;
    return m;
  }

  // The module characters as the printed symbol: every element its width
  // in modules (class 0 one module, class 1 two, then three and four),
  // bars '1' and spaces '0'. Published patterns are written this way.
  static std::string Bits(const std::string& modules) {
    std::string out;
    for (char m : modules) {
      int cls = m >= 'A' ? m - 'A' : m >= '5' ? m - '5' : m - '0';
      out += std::string(static_cast<std::size_t>(cls + 1), TVectBarCodeManager::IsBarModule(m) ? '1' : '0');
    }
    return out;
  }
  std::string BitsOf(const std::string& text, TBarCodeType type, bool check = false) {
    return Bits(Modules(text, type, check));
  }
};

// The EAN and UPC character codes as the standard prints them (7 modules,
// 1 = bar): L (set A), G (set B), R (set C).
const char* const L[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                           "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const G[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                           "0111001", "0000101", "0010001", "0001001", "0010111"};
const char* const R[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                           "1001110", "1010000", "1000100", "1001000", "1110100"};

TEST(BarCodeTableTest, NamesAndDigitsOnlyFlags) {
  EXPECT_STREQ(BCdata[bcCode_2_5_interleaved].bcName, "2_5_interleaved");
  EXPECT_STREQ(BCdata[bcCode39Extended].bcName, "UPC39 Extended");
  EXPECT_STREQ(BCdata[bcCodeCodabar].bcName, "Codebar");
  EXPECT_STREQ(BCdata[bcCodeEAN128C].bcName, "EAN128C");
  EXPECT_STREQ(lumitra::BarCodeTypeValueName(bcCodeEAN13), "bcCodeEAN13");
  EXPECT_STREQ(lumitra::BarCodeTypeValueName(static_cast<TBarCodeType>(23)), "");
  int digitsOnly = 0;
  for (const TBCdata& row : BCdata) digitsOnly += row.bcOnlyNumber ? 1 : 0;
  EXPECT_EQ(digitsOnly, 14);
  EXPECT_FALSE(BCdata[bcCode128B].bcOnlyNumber);
  EXPECT_TRUE(BCdata[bcCode128C].bcOnlyNumber);
}

TEST_F(BarCodeManagerTest, EanAndUpcMatchThePublishedPatterns) {
  // EAN-13 5901234123457: first digit 5 gives the parities L G G L L G.
  const std::string ean13 = std::string("101") + L[9] + G[0] + G[1] + L[2] + L[3] + G[4] + "01010" + R[1] + R[2] +
                            R[3] + R[4] + R[5] + R[7] + "101";
  EXPECT_EQ(BitsOf("5901234123457", bcCodeEAN13), ean13);
  EXPECT_EQ(Bits(Modules("590123412345", bcCodeEAN13, true)), ean13) << "check digit 7 appended";
  EXPECT_EQ(ean13.size(), 95u);

  // UPC-A 036000291452 (check digit 2).
  const std::string upcA = std::string("101") + L[0] + L[3] + L[6] + L[0] + L[0] + L[0] + "01010" + R[2] + R[9] +
                           R[1] + R[4] + R[5] + R[2] + "101";
  EXPECT_EQ(BitsOf("036000291452", bcCodeUPC_A), upcA);
  EXPECT_EQ(BitsOf("03600029145", bcCodeUPC_A, true), upcA) << "check digit 2 appended";

  // EAN-8 96385074 (check digit 4).
  const std::string ean8 =
      std::string("101") + L[9] + L[6] + L[3] + L[8] + "01010" + R[5] + R[0] + R[7] + R[4] + "101";
  EXPECT_EQ(BitsOf("96385074", bcCodeEAN8), ean8);
  EXPECT_EQ(BitsOf("9638507", bcCodeEAN8, true), ean8);
  EXPECT_EQ(BitsOf("129638507", bcCodeEAN8, true), ean8) << "the last seven digits take the check digit";

  // A short text is padded with leading zeros.
  EXPECT_EQ(Modules("12", bcCodeEAN8), Modules("00000012", bcCodeEAN8));
}

TEST_F(BarCodeManagerTest, UpcEParityCarriesTheCheckDigitOfTheExpandedNumber) {
  // 654321 stands for UPC-A 0 65100 00432, check digit 7: parities E O E O E O.
  const std::string e0 = std::string("101") + G[6] + L[5] + G[4] + L[3] + G[2] + L[1] + "010101";
  EXPECT_EQ(BitsOf("6543217", bcCodeUPC_E0), e0);
  EXPECT_EQ(BitsOf("6543210", bcCodeUPC_E0), e0) << "the seventh digit is only a place for the check digit";
  // Number system 1: 1 65100 00432 has check digit 4, parities O E O O E E.
  const std::string e1 = std::string("101") + L[6] + G[5] + L[4] + L[3] + G[2] + G[1] + "010101";
  EXPECT_EQ(BitsOf("6543214", bcCodeUPC_E1), e1);
  // The other expansion rules (last digit 3, 4 and 5..9): 123453 stands
  // for 0 12300 00045, check 1 (E E O E O O); 123454 for 0 12340 00005,
  // check 3 (E E O O O E); 123455 for 0 12345 00005, check 8 (E O E O O E).
  EXPECT_EQ(BitsOf("1234530", bcCodeUPC_E0),
            std::string("101") + G[1] + G[2] + L[3] + G[4] + L[5] + L[3] + "010101");
  EXPECT_EQ(BitsOf("1234540", bcCodeUPC_E0),
            std::string("101") + G[1] + G[2] + L[3] + L[4] + L[5] + G[4] + "010101");
  EXPECT_EQ(BitsOf("1234550", bcCodeUPC_E0),
            std::string("101") + G[1] + L[2] + G[3] + L[4] + L[5] + G[5] + "010101");
}

TEST_F(BarCodeManagerTest, UpcSupplements) {
  // 12: 12 mod 4 = 0, both digits in set A.
  EXPECT_EQ(BitsOf("12", bcCodeUPC_Supp2), std::string("1011") + L[1] + "01" + L[2]);
  // 15: 15 mod 4 = 3, both in set B.
  EXPECT_EQ(BitsOf("15", bcCodeUPC_Supp2), std::string("1011") + G[1] + "01" + G[5]);
  // 52495 ($24.95): check value 1 gives G L G L L.
  EXPECT_EQ(BitsOf("52495", bcCodeUPC_Supp5),
            std::string("1011") + G[5] + "01" + L[2] + "01" + G[4] + "01" + L[9] + "01" + L[5]);
  EXPECT_EQ(Modules("7", bcCodeUPC_Supp2), Modules("07", bcCodeUPC_Supp2));
}

// A full-length EAN or UPC-A text with the check option carries its own check
// digit: it stands when the digit is right and is refused (False, no
// throw) when it is wrong; a text too long for its symbology is refused.
TEST_F(BarCodeManagerTest, FullLengthEanAndUpcTextsAndTooLongOnes) {
  struct TCase {
    const char* Text;
    TBarCodeType Type;
    bool Check;
    bool Accepted;
    const char* SameAs;  // the text that gives the same modules without the check option
  };
  const TCase cases[] = {
      {"5901234123457", bcCodeEAN13, true, true, "5901234123457"},
      {"4006381333931", bcCodeEAN13, true, true, "4006381333931"},
      {"5901234123458", bcCodeEAN13, true, false, nullptr},
      {"5901234123450", bcCodeEAN13, true, false, nullptr},
      {"96385074", bcCodeEAN8, true, true, "96385074"},
      {"96385075", bcCodeEAN8, true, false, nullptr},
      {"12345678901234", bcCodeEAN13, false, false, nullptr},
      {"12345678901234", bcCodeEAN13, true, false, nullptr},
      {"123456789", bcCodeEAN8, false, false, nullptr},
      {"036000291452", bcCodeUPC_A, true, true, "036000291452"},
      {"03600029145", bcCodeUPC_A, true, true, "036000291452"},
      {"036000291457", bcCodeUPC_A, true, false, nullptr},
      {"036000291450", bcCodeUPC_A, true, false, nullptr},
      {"0360002914521", bcCodeUPC_A, true, false, nullptr},
      {"0360002914521", bcCodeUPC_A, false, false, nullptr},
  };
  for (const TCase& c : cases) {
    std::string m = "stale";
    bool ok = false;
    EXPECT_NO_THROW(ok = codes->GetBarCode_Modules(c.Text, c.Type, c.Check, false, m)) << c.Text;
    EXPECT_EQ(ok, c.Accepted) << c.Text;
    if (c.Accepted)
      EXPECT_EQ(m, Modules(c.SameAs, c.Type)) << c.Text;
    else
      EXPECT_TRUE(m.empty()) << c.Text;
  }
}

TEST_F(BarCodeManagerTest, Code39AndFullAscii) {
  // "*" 100101101101 and "A" 110101001011 with wide = 2 modules, a narrow
  // space between characters.
  const std::string star = "100101101101";
  const std::string a = "110101001011";
  const std::string m = Modules("A", bcCode39);
  EXPECT_EQ(m.size(), 29u);
  EXPECT_EQ(Bits(m), star + "0" + a + "0" + star);
  // Characters outside the set are skipped.
  EXPECT_EQ(Modules("a#A", bcCode39), m);
  // The table: 44 characters of nine elements, three of them wide, all
  // different.
  std::set<std::string> seen;
  for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*")) {
    const std::string sym = Modules(std::string(1, c), bcCode39).substr(10, 9);
    EXPECT_EQ(std::count_if(sym.begin(), sym.end(), [](char e) { return e == '1' || e == '6'; }), 3) << c;
    EXPECT_TRUE(seen.insert(sym).second) << c;
  }
  // Check character: CODE39 sums to 75, 75 mod 43 = 32 = "W" (110011010101).
  const std::string checked = Bits(Modules("CODE39", bcCode39, true));
  EXPECT_EQ(checked.substr(checked.size() - star.size() - 1 - 12, 12), "110011010101");
  EXPECT_EQ(Bits(Modules("CODE39", bcCode39)).size() + 13, checked.size());

  // Full ASCII: "a" is "+A", "!" is "/A", NUL is "%U"; bytes from 128 are
  // dropped.
  EXPECT_EQ(Modules("a", bcCode39Extended), Modules("+A", bcCode39));
  EXPECT_EQ(Modules("Ab!", bcCode39Extended), Modules("A+B/A", bcCode39));
  EXPECT_EQ(Modules(std::string("x\0\x80", 3), bcCode39Extended), Modules("+X%U", bcCode39));
  EXPECT_EQ(Modules("{~@`", bcCode39Extended), Modules("%P%S%V%W", bcCode39));
}

TEST_F(BarCodeManagerTest, TwoOfFiveMsiPostnetCodabar) {
  // Interleaved "12": bars from 1 (W n n n W), spaces from 2 (n W n n W).
  EXPECT_EQ(BitsOf("12", bcCode_2_5_interleaved), "1010" "11010010101100" "1101");
  // An odd count takes a leading zero instead of losing its last digit.
  EXPECT_EQ(Modules("123", bcCode_2_5_interleaved), Modules("0123", bcCode_2_5_interleaved));
  // Industrial: only the bars carry the weights, each followed by a narrow
  // space.
  EXPECT_EQ(Modules("1", bcCode_2_5_industrial), "606050" "6050505060" "605060");
  EXPECT_EQ(Modules("0", bcCode_2_5_matrix), "705050" "506150" "70505");

  // MSI 1234567 has the modulo-10 check digit 4 (0100).
  const std::string msi = Modules("1234567", bcCodeMSI);
  EXPECT_EQ(msi.size(), 2u + 8u * 8u + 3u);
  EXPECT_EQ(msi.substr(msi.size() - 11), "51605151" "515");
  EXPECT_EQ(Modules("1", bcCodeMSI), "60" "51515160" "60515151" "515") << "check digit of 1 is 8";

  // POSTNET: 1 is 00011 (short, short, short, full, full).
  EXPECT_EQ(Modules("1", bcCodePostNet), "51" "A1A1A15151" "5");

  // Codabar "1" between the start A and the stop B; unknown characters are
  // skipped.
  EXPECT_EQ(BitsOf("1", bcCodeCodabar), "1011001001" "0" "101011001" "0" "1001001011");
  EXPECT_EQ(Modules("1x", bcCodeCodabar), Modules("1", bcCodeCodabar));
}

TEST_F(BarCodeManagerTest, Code128ChecksumsAndSets) {
  // Every symbol is six elements; the data symbol of "PJJ123C" set B is
  // followed by the check symbol of value 55 (311321).
  const std::string pjj = Modules("PJJ123C", bcCode128B);
  ASSERT_EQ(pjj.size(), 6u * 9u + 7u);
  EXPECT_EQ(Bits(pjj.substr(0, 6)), "11010010000") << "Start B";
  EXPECT_EQ(Bits(pjj.substr(48, 6)), "11101000110") << "check value 55";
  EXPECT_EQ(Bits(pjj.substr(54)), "1100011101011") << "stop";
  EXPECT_EQ(Bits(pjj).size(), 11u * 9u + 13u);

  // The comma is value 12 (112232).
  EXPECT_EQ(Bits(Modules("a,b", bcCode128B).substr(12, 6)), "10110011100");
  // Set A has no lower-case letters: they take the value of the space.
  EXPECT_EQ(Modules("a", bcCode128A), Modules(" ", bcCode128A));
  // Set C: an odd length takes a leading zero.
  EXPECT_EQ(Modules("123", bcCode128C), Modules("0123", bcCode128C));

  // The table: values 0..99 through set C, each symbol 11 modules with an
  // even number of bar modules, all different.
  std::set<std::string> seen;
  for (int v = 0; v < 100; ++v) {
    const std::string text{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
    const std::string symbol = Modules(text, bcCode128C).substr(6, 6);
    const std::string bits = Bits(symbol);
    EXPECT_EQ(bits.size(), 11u) << v;
    int barModules = 0;
    for (std::size_t i = 0; i < symbol.size(); i += 2) barModules += symbol[i] - '5' + 1;
    EXPECT_EQ(barModules % 2, 0) << v;
    EXPECT_TRUE(seen.insert(bits).second) << v;
  }
  // Check value: Start C (105) + 1 x 12 = 117, 117 mod 103 = 14 (122231).
  EXPECT_EQ(Bits(Modules("12", bcCode128C).substr(12, 6)), "10011001110");
}

TEST_F(BarCodeManagerTest, Ean128StartsWithFnc1AndTakesTheEanCheckDigit) {
  const std::string m = Modules("12", bcCodeEAN128C);
  ASSERT_EQ(m.size(), 6u * 4u + 7u);
  EXPECT_EQ(Bits(m.substr(6, 6)), "11110101110") << "FNC1";
  // (105 + 1 x 102 + 2 x 12) mod 103 = 25 (321122).
  EXPECT_EQ(Bits(m.substr(18, 6)), "11100101100");
  // The check option appends the EAN check digit of 12 (3): pairs 01 23.
  EXPECT_EQ(Modules("12", bcCodeEAN128C, true), Modules("0123", bcCodeEAN128C));
  EXPECT_EQ(Modules("AB", bcCodeEAN128B).substr(6, 6), Modules("12", bcCodeEAN128C).substr(6, 6));
}

TEST_F(BarCodeManagerTest, Code93ChecksAndBadData) {
  // TEST93 carries the check characters "+" (41) and "6".
  const std::string m = Modules("TEST93", bcCode93);
  ASSERT_EQ(m.size(), 6u * 9u + 7u);
  EXPECT_EQ(Bits(m.substr(0, 6)), "101011110") << "start";
  EXPECT_EQ(Bits(m.substr(42, 6)), "101110110") << "C = +";
  EXPECT_EQ(Bits(m.substr(48, 6)), "100100010") << "K = 6";
  EXPECT_EQ(Bits(m.substr(54)), "1010111101") << "stop with its termination bar";
  // Sixteen characters: the K weights start again at 1 after 15.
  // ABCDEFGHIJKLMNOP gives C = 19 ("J") and K = 3.
  const std::string longText = Modules("ABCDEFGHIJKLMNOP", bcCode93);
  EXPECT_EQ(longText.substr(6 + 16 * 6, 6), Modules("J", bcCode93).substr(6, 6));
  EXPECT_EQ(longText.substr(6 + 17 * 6, 6), Modules("3", bcCode93).substr(6, 6));

  // The table: 43 characters and the four shifts, each 9 modules in three
  // bars and three spaces, all different.
  std::set<std::string> seen;
  auto symbolAt = [&](const std::string& text, bool extended, std::size_t index) {
    const std::string sym = Modules(text, extended ? bcCode93Extended : bcCode93).substr(6 + 6 * index, 6);
    EXPECT_EQ(Bits(sym).size(), 9u) << text;
    EXPECT_TRUE(seen.insert(sym).second) << text;
  };
  for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%")) symbolAt(std::string(1, c), false, 0);
  for (const char* shifted : {"\x01", "\x1b", "!", "a"}) symbolAt(shifted, true, 0);  // ($) (%) (/) (+)
  EXPECT_EQ(seen.size(), 47u);

  std::string out;
  try {
    codes->GetBarCode_Modules("ab", bcCode93, false, false, out);
    FAIL() << "no exception";
  } catch (const lumitra::EBarCodeError& e) {
    EXPECT_STREQ(e.what(), "TVectBarCodeManager:Code93 bad Data <ab>");
  }
  // Full ASCII: "a" is the shift (+) then "A"; its symbols are 9 modules.
  const std::string ext = Modules("a", bcCode93Extended);
  EXPECT_EQ(Bits(ext.substr(6, 6)), "100110010") << "(+)";
  EXPECT_EQ(ext.substr(12, 6), Modules("A", bcCode93).substr(6, 6));
}

TEST_F(BarCodeManagerTest, DigitsOnlyWrongTypeAndEmptyText) {
  TConstDoubles widths(1000);
  int32_t n = 7;
  double total = 5.0;
  EXPECT_FALSE(codes->GetBarCode_BarWidths("12A", bcCodeEAN13, 0.008, widths, n, false, false, &total));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(total, 0.0);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "bcCodeEAN13 muse be numeric!");
  EXPECT_FALSE(codes->GetBarCode_BarWidths("", bcCode39, 0.008, widths, n, false, false, &total));
  EXPECT_EQ(ui.Messages.size(), 1u);
  // A digit-only text is fine for any symbology.
  EXPECT_TRUE(codes->GetBarCode_BarWidths("12", bcCode128B, 0.008, widths, n, false, true, nullptr));

  try {
    codes->GetBarCode_BarWidths("1", static_cast<TBarCodeType>(23), 0.008, widths, n, false, false, nullptr);
    FAIL() << "no exception";
  } catch (const lumitra::EBarCodeError& e) {
    EXPECT_STREQ(e.what(), "TVectBarCodeManager: wrong BarcodeType");
  }
  try {
    codes->ModuleWidth('4', 1.0);
    FAIL() << "no exception";
  } catch (const lumitra::EBarCodeError& e) {
    EXPECT_STREQ(e.what(), "TVectBarCodeManager: internal Error");
  }
}

TEST_F(BarCodeManagerTest, WidthsFollowTheClassMultipliers) {
  TConstDoubles widths(1000);
  int32_t n = 0;
  double total = 0.0;
  // Code 39 "A" at ratio 2: 29 elements, 3 wide of 9 per character.
  ASSERT_TRUE(codes->GetBarCode_BarWidths("A", bcCode39, 0.01, widths, n, false, false, &total));
  EXPECT_EQ(n, 29);
  EXPECT_NEAR(total, (3 * 12 + 2) * 0.01, 1e-12);
  EXPECT_NEAR(widths[0], 0.01, 1e-15);
  EXPECT_NEAR(widths[1], 0.02, 1e-15);
  // At ratio 3 the wide elements grow.
  codes->SetBarLineWRatio(bt_UserDefine, 3.0);
  ASSERT_TRUE(codes->GetBarCode_BarWidths("A", bcCode39, 0.01, widths, n, false, false, &total));
  EXPECT_NEAR(total, (3 * 15 + 2) * 0.01, 1e-12);
  // EAN-13 stays 95 modules whatever the ratio.
  ASSERT_TRUE(codes->GetBarCode_BarWidths("5901234123457", bcCodeEAN13, 0.01, widths, n, false, false, &total));
  EXPECT_EQ(n, 59);
  EXPECT_NEAR(total, 0.95, 1e-12);

  // Widths that do not fit the array give false.
  TConstDoubles small(10);
  EXPECT_FALSE(codes->GetBarCode_BarWidths("A", bcCode39, 0.01, small, n, false, false, &total));
  EXPECT_EQ(n, 0);
}

TEST_F(BarCodeManagerTest, UserRatioIsClampedBySymbology) {
  codes->SetBarLineWRatio(bt_UserDefine, 5.0);
  codes->ReCaculateBarLineRatios(bcCode39);
  EXPECT_DOUBLE_EQ(codes->BarLineUserDefineRatio(), 3.0);
  EXPECT_DOUBLE_EQ(codes->GetBarLineWRatio(bt_1), 1.0);
  EXPECT_DOUBLE_EQ(codes->GetBarLineWRatio(bt_UserDefine), 3.0);
  EXPECT_DOUBLE_EQ(codes->GetBarLineWRatio(bt_1_5), 1.5);
  EXPECT_DOUBLE_EQ(codes->GetBarLineWRatio(bt_2), 3.0);

  codes->SetBarLineWRatio(bt_UserDefine, 5.0);
  codes->ReCaculateBarLineRatios(bcCode128B);
  EXPECT_DOUBLE_EQ(codes->BarLineUserDefineRatio(), 5.0) << "Code 128 keeps the user ratio";
  EXPECT_DOUBLE_EQ(codes->GetBarLineWRatio(bt_UserDefine), 2.0) << "but its elements are whole modules";
  EXPECT_DOUBLE_EQ(codes->GetBarLineWRatio(bt_2), 4.0);

  codes->SetBarLineWRatio(bt_UserDefine, 2.0);
  codes->ReCaculateBarLineRatios(bcCode_2_5_matrix);
  EXPECT_DOUBLE_EQ(codes->BarLineUserDefineRatio(), 2.25);
  codes->SetBarLineWRatio(bt_UserDefine, 1.0);
  codes->ReCaculateBarLineRatios(bcCodeCodabar);
  EXPECT_DOUBLE_EQ(codes->BarLineUserDefineRatio(), 2.0);
  codes->SetBarLineWRatio(bt_UserDefine, 1.0);
  codes->ReCaculateBarLineRatios(bcCodeMSI);
  EXPECT_DOUBLE_EQ(codes->GetBarLineWRatio(bt_UserDefine), 1.0) << "MSI is not clamped";
}

}  // namespace
