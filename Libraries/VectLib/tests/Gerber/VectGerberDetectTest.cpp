/*
 * Tests the detector that decides whether a file is RS-274X Gerber. Each case writes a file into a
 * temporary folder and asks IsGerber274XFile whether it holds one of the extended-format tokens.
 * SetUp hooks the service's running-progress callback and counts the calls with an empty caption,
 * which the tests treat as the closing call of a scan. TearDown unhooks the callback so the
 * service keeps nothing bound to a destroyed fixture. The cases cover the thousand-line window,
 * case and line boundaries, EBCDIC input and tokens inside very long lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrsFileManager.h"
#include "ReaderTestSupport.h"
#include "ServiceFrame.h"
#include "VectGerberManager.h"
#include "VectGerberReader.h"

namespace {

using namespace reader_test;

class GerberDetectTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempDir dir;
  TUserInteractionScope ui;
  // Counts progress calls with an empty caption. EmptyAndMissingFiles expects exactly one for a
  // scanned empty file and none for a file that does not exist.
  int finalProgressCalls = 0;

  void SetUp() override {
    gerber->SetOnRunningProgress([this](const std::string& caption, uint8_t, const uint32_t*) {
      if (caption.empty()) ++finalProgressCalls;
    });
  }
  void TearDown() override { gerber->SetOnRunningProgress(nullptr); }

  // aLines lines of filler, then aLast, each ended by aEnd.
  static std::string Lines(int aFiller, const std::string& aLast, const std::string& aEnd = "\r\n") {
    std::string s;
    for (int i = 0; i < aFiller; ++i) s += "G04 filler X0Y0D02*" + aEnd;
    return s + aLast + aEnd;
  }
};

TEST_F(GerberDetectTest, OnlyTheFirstThousandLinesDecide) {
  // The same window holds for CRLF, LF and lone CR endings. The failure message prints the last
  // byte of the ending, 10 or 13.
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    const std::string at1000 = dir.Write("a.gbr", Lines(999, "%ADD10C,0.01*%", end));
    EXPECT_TRUE(gerber->IsGerber274XFile(at1000, ccASCII)) << "line end " << int(end.back());
    // GerberLineNumber reports the line on which the token was met, here the thousandth.
    EXPECT_EQ(lumitra::GerberLineNumber(), 1000);
    const std::string at1001 = dir.Write("b.gbr", Lines(1000, "%ADD10C,0.01*%", end));
    EXPECT_FALSE(gerber->IsGerber274XFile(at1001, ccASCII)) << "line end " << int(end.back());
  }
}

TEST_F(GerberDetectTest, TokensAreCaseSensitiveSubstringsOfOneLine) {
  struct TCase {
    const char* text;
    bool gerber;
  };
  // Each listed token counts anywhere in a line, even inside a comment. A lower-case token, a
  // token broken by a line end, plain draw commands and an Excellon drill file are all rejected.
  const TCase cases[] = {
      {"%ADD10C,0.01*%", true},
      {"%AMDONUT*", true},
      {"G04 a comment that says LPD* anywhere*", true},
      {"%LPC*%", true},
      {"%IPPOS*%", true},
      {"%IPNEG*%", true},
      {"%MOMM*%", true},
      {"%MOIN*%", true},
      {"%add10c,0.01*%", false},
      {"%AD\r\nD10C,0.01*%", false},  // split across two lines
      {"G01X100Y100D01*\r\nM02*", false},
      {"M48\r\nINCH,LZ\r\nT01C0.010\r\n%\r\nT01\r\nX010000Y010000\r\nM30", false},  // Excellon
  };
  for (const TCase& c : cases) {
    const std::string fn = dir.Write("t.gbr", c.text);
    EXPECT_EQ(gerber->IsGerber274XFile(fn, ccASCII), c.gerber) << c.text;
  }
}

TEST_F(GerberDetectTest, EmptyAndMissingFiles) {
  EXPECT_FALSE(gerber->IsGerber274XFile(dir.Write("empty.gbr", ""), ccASCII));
  // An empty file still enters and leaves the busy-cursor scope and gets its one closing progress
  // call.
  EXPECT_EQ(ui.UI.BusyDepth, 0) << "the cursor is restored";
  EXPECT_EQ(finalProgressCalls, 1);
  const int busyCalls = ui.UI.BusyCalls;
  // A missing file returns before the cursor or the progress callback is touched, so both counters
  // keep their earlier values.
  EXPECT_FALSE(gerber->IsGerber274XFile(dir.File("missing.gbr"), ccASCII));
  EXPECT_EQ(ui.UI.BusyCalls, busyCalls) << "a missing file never touches the cursor";
  EXPECT_EQ(finalProgressCalls, 1);
}

TEST_F(GerberDetectTest, EbcdicFilesAreReadThroughTheirConverter) {
  // The text is encoded with the CP037 table, so a scan read as ASCII finds no token, while a scan
  // through the CP037 converter does.
  const std::string text = EncodeWith(&TCrsFileManager::String_EBCDIC_CP037_To_Ascii, "G04 x*") + "\r\n" +
                           EncodeWith(&TCrsFileManager::String_EBCDIC_CP037_To_Ascii, "%ADD10C,0.01*%") + "\r\n";
  const std::string fn = dir.Write("ebcdic.gbr", text);
  EXPECT_FALSE(gerber->IsGerber274XFile(fn, ccASCII));
  EXPECT_TRUE(gerber->IsGerber274XFile(fn, ccEBCDIC_CP037));
  EXPECT_EQ(gerber->FStringConvertProc, &TCrsFileManager::String_EBCDIC_CP037_To_Ascii)
      << "the choice stays for the reader";
  const std::string fn500 =
      dir.Write("ebcdic500.gbr", EncodeWith(&TCrsFileManager::String_EBCDIC_CP500_To_Ascii, "%MOMM*%"));
  EXPECT_TRUE(gerber->IsGerber274XFile(fn500, ccEBCDIC_CP500));
  // A value outside the four codes keeps the converter stored last.
  EXPECT_TRUE(gerber->IsGerber274XFile(fn500, static_cast<TCharCode>(17)));
  // After the out-of-range code, the stored converter is still the CP500 one chosen by the call
  // before.
  EXPECT_EQ(gerber->FStringConvertProc, &TCrsFileManager::String_EBCDIC_CP500_To_Ascii);
}

TEST_F(GerberDetectTest, TokenInALongLineIsFoundAcrossReadPieces) {
  // A line of more than a megabyte is searched in pieces; a token that
  // straddles two pieces is still one line's token.
  for (std::size_t before : {std::size_t{(1 << 20) - 2}, std::size_t{(1 << 20) - 5}, std::size_t{3 << 20}}) {
    // The offsets put the token's start two and five bytes before the 1 MiB mark, and far past it
    // at 3 MiB.
    const std::string fn = dir.Write("long.gbr", std::string(before, 'A') + "IPNEG*" + std::string(10, 'B'));
    EXPECT_TRUE(gerber->IsGerber274XFile(fn, ccASCII)) << before;
  }
  // Three MiB with no token in it must end with false rather than a false match across pieces.
  const std::string none = dir.Write("none.gbr", std::string(3 << 20, 'A'));
  EXPECT_FALSE(gerber->IsGerber274XFile(none, ccASCII));
}

}  // namespace
