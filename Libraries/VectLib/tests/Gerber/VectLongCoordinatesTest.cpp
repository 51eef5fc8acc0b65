// Integer coordinates of ten digits and more: read whole in 64 bits, and a
// coordinate past that range refuses its record with a log line instead of
// keeping the previous record's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "VectGerberManager.h"
#include "VectManager.h"

namespace {

using namespace reader_test;

TEST(LongCoordinates, GerberFlashesAtTenDigitCoordinates) {
  lumitra::TServiceRef<TVectManager> model;
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempDir dir;
  std::vector<std::string> log;
  gerber->SetOnOutputLogInfo([&](const std::string& s) { log.push_back(s); });
  struct TCase {
    const char* Format;  // leading or trailing zeros omitted
    const char* Flashes;
    double X2, Y2;  // the second flash
  };
  const TCase cases[] = {
      {"%FSLAX46Y46*%", "X1000000Y2000000D03*\nX12345678901Y2000000D03*\n", 12345.678901, 2.0},
      {"%FSLAX46Y46*%", "X1000000Y2000000D03*\nX1000000Y-98765432109D03*\n", 1.0, -98765.432109},
      {"%FSTAX46Y46*%", "X0001Y0002D03*\nX1234567890Y0002D03*\n", 1234.56789, 2.0},
  };
  for (const TCase& c : cases) {
    const std::string text = std::string(c.Format) + "\n%MOIN*%\n%ADD10C,0.010*%\nD10*\n" + c.Flashes + "M02*\n";
    TVectLayer layer;
    ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(dir.Write("long.gbr", text), layer, nullptr, ccASCII)) << text;
    const std::vector<const TVectObject*> objs = Objects(layer);
    ASSERT_EQ(objs.size(), 2u) << text;
    EXPECT_DOUBLE_EQ(objs[0]->Shape().oCXY.X, 1.0) << text;
    EXPECT_DOUBLE_EQ(objs[1]->Shape().oCXY.X, c.X2) << text;
    EXPECT_DOUBLE_EQ(objs[1]->Shape().oCXY.Y, c.Y2) << text;
  }

  // Past the 64-bit range: that flash is refused and logged; the flashes
  // around it stand where they are.
  log.clear();
  const std::string text =
      "%FSLAX46Y46*%\n%MOIN*%\n%ADD10C,0.010*%\nD10*\nX1000000Y1000000D03*\n"
      "X123456789012345678901234Y1000000D03*\nX3000000Y1000000D03*\nM02*\n";
  TVectLayer layer;
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(dir.Write("huge.gbr", text), layer, nullptr, ccASCII));
  const std::vector<const TVectObject*> objs = Objects(layer);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_DOUBLE_EQ(objs[0]->Shape().oCXY.X, 1.0);
  EXPECT_DOUBLE_EQ(objs[1]->Shape().oCXY.X, 3.0);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("123456789012345678901234") != std::string::npos; }));
  gerber->SetOnOutputLogInfo(nullptr);
}

}  // namespace
