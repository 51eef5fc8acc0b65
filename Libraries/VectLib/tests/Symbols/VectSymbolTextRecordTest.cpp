// A symbol as one line of text and back.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "M2dManager.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using VM = TVectManager;

TVectSymbol Make(TVectSymbolType t, const std::function<void(TVectSymbol&)>& fill) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", t, 0);
  fill(s);
  return s;
}

TEST(VectSymbolTextRecord, UnnamedEllipseRecordAndBack) {
  TVectSymbol e = Make(stEllipse, [](TVectSymbol& s) {
    s.Ellipse().ellipseCXY = {1, 2};
    s.Ellipse().ellipseRadX = 0.5;
  });
  std::string rec;
  ASSERT_TRUE(VM::TVectSymbolToString(e, rec, 4, nullptr));
  EXPECT_EQ(rec, "15, ,0,0.0000,0.0000,1.0000,2.0000,0.5000,0.0000");
  TVectSymbol back;
  ASSERT_TRUE(VM::StringToTVectSymbol(rec, back));
  EXPECT_EQ(back.srSymbTp, stEllipse);
  EXPECT_FALSE(back.srName.has_value());
  EXPECT_DOUBLE_EQ(back.Ellipse().ellipseCXY.X, 1.0);
  EXPECT_DOUBLE_EQ(back.Ellipse().ellipseCXY.Y, 2.0);
  EXPECT_DOUBLE_EQ(back.Ellipse().ellipseRadX, 0.5);
  // Extents are recomputed on reading.
  EXPECT_DOUBLE_EQ(back.srMinMax.Left, 0.5);
  EXPECT_DOUBLE_EQ(back.srMinMax.Right, 1.5);
}

// Names and texts holding commas or quotes, or nothing but a blank, read
// back as they were and leave every later field in its place.
TEST(VectSymbolTextRecord, NamesAndTextsWithCommasAndQuotesReadBack) {
  const std::vector<std::string> names{"a,b", ",", "a,,b", ",lead", "trail,", "say \"hi\"", "\"", "\",\"",
                                       " ", "x, ,y", "plain"};
  for (const std::string& name : names) {
    TVectSymbol e = Make(stEllipse, [](TVectSymbol& s) {
      s.Ellipse().ellipseCXY = {1, 2};
      s.Ellipse().ellipseRadX = 0.5;
    });
    e.srName = name;
    e.srDeg = 15;
    std::string rec;
    ASSERT_TRUE(VM::TVectSymbolToString(e, rec, 4, nullptr)) << name;
    TVectSymbol back;
    ASSERT_TRUE(VM::StringToTVectSymbol(rec, back)) << rec;
    EXPECT_EQ(back.srName, std::optional<std::string>(name)) << rec;
    EXPECT_DOUBLE_EQ(back.srDeg, 15.0) << rec;
    EXPECT_DOUBLE_EQ(back.Ellipse().ellipseCXY.X, 1.0) << rec;
    EXPECT_DOUBLE_EQ(back.Ellipse().ellipseCXY.Y, 2.0) << rec;
    EXPECT_DOUBLE_EQ(back.Ellipse().ellipseRadX, 0.5) << rec;

    TVectSymbol t = Make(stText, [&](TVectSymbol& s) {
      s.Text().pFontName = name;
      s.Text().pText = name + "," + name;
      s.Text().chrWidth = 0.1;
      s.Text().chrHeight = 0.2;
      s.Text().chrWFactor = 0.01;
      s.Text().txAnchorXY = {3, 4};
      s.Text().txVersion = 1;
    });
    t.srName = name;
    ASSERT_TRUE(VM::TVectSymbolToString(t, rec, 4, nullptr)) << name;
    ASSERT_TRUE(VM::StringToTVectSymbol(rec, back)) << rec;
    EXPECT_EQ(back.srName, std::optional<std::string>(name)) << rec;
    EXPECT_EQ(back.Text().pFontName, std::optional<std::string>(name)) << rec;
    EXPECT_EQ(back.Text().pText, std::optional<std::string>(name + "," + name)) << rec;
    EXPECT_DOUBLE_EQ(back.Text().txAnchorXY.Y, 4.0) << rec;
    EXPECT_EQ(back.Text().txVersion, 1) << rec;
  }
  // A name needing no quotes is written as it is.
  TVectSymbol e = Make(stEllipse, [](TVectSymbol& s) { s.Ellipse().ellipseRadX = 0.5; });
  e.srName = "pad1";
  std::string rec;
  ASSERT_TRUE(VM::TVectSymbolToString(e, rec, 1, nullptr));
  EXPECT_EQ(rec, "15,pad1,0,0.0,0.0,0.0,0.0,0.5,0.0");
  e.srName = "a,b";
  ASSERT_TRUE(VM::TVectSymbolToString(e, rec, 1, nullptr));
  EXPECT_EQ(rec, "15,\"a,b\",0,0.0,0.0,0.0,0.0,0.5,0.0");
}

// Every type with a record: written, read back and written again gives the
// same line, so every field of the table survives in its place.
TEST(VectSymbolTextRecord, RoundTripTableOfTypes) {
  std::vector<TVectSymbol> table;
  table.push_back(Make(stText, [](TVectSymbol& s) {
    s.Text().pFontName = "standard";
    s.Text().pText = "AB12";
    s.Text().chrWidth = 0.1;
    s.Text().chrHeight = 0.2;
    s.Text().chrWFactor = 0.01;
    s.Text().txAnchorXY = {3, 4};
    s.Text().txVersion = 1;
  }));
  table.push_back(Make(stPoint, [](TVectSymbol& s) { s.Point() = {{1, -2}, 0.25}; }));
  table.push_back(Make(stRectLine, [](TVectSymbol& s) { s.Line() = {{0, 0}, {5, 1}, 0.3}; }));
  table.push_back(Make(stArc, [](TVectSymbol& s) {
    s.Arc() = {{1, 0}, {0, 1}, {0, 0}, oCW, leSqrFlat};
  }));
  table.push_back(Make(stNSideStar, [](TVectSymbol& s) { s.NSide() = {{1, 1}, 2, 1, 7}; }));
  table.push_back(Make(stRndRect, [](TVectSymbol& s) { s.Rect() = {{1, 1}, 2, 1, 0.125}; }));
  table.push_back(Make(stRndDonut, [](TVectSymbol& s) { s.Donut() = {{1, 1}, 2, 1}; }));
  table.push_back(Make(stOval, [](TVectSymbol& s) { s.Ellipse() = {{1, 1}, 2, 1}; }));
  table.push_back(Make(stBSpline, [](TVectSymbol& s) { s.BSpline() = {{0, 0}, {2, 0}, {1, 1}}; }));
  table.push_back(Make(stBzCurve, [](TVectSymbol& s) {
    s.BzCurve().bcXY1 = {0, 0};
    s.BzCurve().bcXY2 = {3, 0};
    s.BzCurve().bcCP1 = {1, 1};
    s.BzCurve().bcCP2 = {2, 1};
  }));
  table.push_back(Make(stBarCode, [](TVectSymbol& s) {
    auto& b = s.BarCode();
    b.PBrFontName = "standard";
    b.PBrAdditionText = "12345";
    b.brCodeType = bcCode128B;
    b.brWidth = 0.01;
    b.brHeight = 0.2;
    b.brAnchorXY = {1, 2};
    b.brOptions = {boHasChecksum, boAdditionTextOnTop};
    b.brReserved = 9;
  }));
  table.push_back(Make(stOdbChamfRect, [](TVectSymbol& s) {
    s.OdbRect() = {{1, 1}, 2, 1, 0.1, TCorners::FromBits(0b1010)};
  }));
  table.push_back(Make(stOdbVHexagon, [](TVectSymbol& s) { s.OdbSide() = {{1, 1}, 2, 1, 0.5}; }));
  table.push_back(Make(stOdbSqrButterfly, [](TVectSymbol& s) { s.OdbButterfly() = {{1, 1}, 2}; }));
  table.push_back(Make(stOdbTriangle, [](TVectSymbol& s) { s.OdbTriangle() = {{1, 1}, 2, 1}; }));
  table.push_back(Make(stOdbHalfOval, [](TVectSymbol& s) { s.OdbHalfOval() = {{1, 1}, 2, 1}; }));
  table.push_back(Make(stOdbRectThermalOpen, [](TVectSymbol& s) {
    auto& t = s.OdbThermal();
    t.odbThmlCXY = {1, 1};
    t.odbThmlOutDiaW = 2;
    t.odbThmlInnDiaH = 1;
    t.odbThmlSpokeNum = 4;
    t.odbThmlSpokeGap = 0.1;
    t.odbThmlSpokeAngle = 45;
  }));
  table.push_back(Make(stOdbOvalThermal, [](TVectSymbol& s) {
    auto& t = s.OdbThermal();
    t.odbThmlCXY = {1, 1};
    t.odbThmlOutDiaW = 2;
    t.odbThmlInnDiaH = 1;
    t.odbThmlSpokeNum = 2;
    t.odbThmlSpokeGap = 0.1;
    t.odbThmlSpokeAngle = 30;
    t.odbThmlCornerRad = 0.2;
    t.odbThmlCorners = TCorners::FromBits(0b0101);
  }));
  table.push_back(Make(stOdbMoire, [](TVectSymbol& s) {
    auto& m = s.OdbMoire();
    m.odbMorCXY = {1, 1};
    m.odbMorOutDiaW = 2;
    m.odbMorRingThickness = 0.1;
    m.odbMorRingGap = 0.2;
    m.odbMorRingNum = 3;
    m.odbMorCrossHairThickness = 0.05;
    m.odbMorCrossHairLength = 2.5;
  }));
  table.push_back(Make(stOdbDrillHole, [](TVectSymbol& s) {
    s.OdbDrillHole() = {{1, 1}, 0.5, plVia, 0.01, 0.02};
  }));
  table.push_back(Make(stOdbRndRectDonut, [](TVectSymbol& s) {
    s.OdbDonut() = {{1, 1}, 2, 1, 0.1, 0.2, TCorners::FromBits(0b1111)};
  }));

  for (int decimals : {0, 3, 6}) {
    for (TVectSymbol& s : table) {
      s.srName = "n" + std::to_string(static_cast<int>(s.srSymbTp));
      s.srIslandHole = ihHole;
      s.srLineWidth = 0.0125;
      s.srDeg = 90;
      std::string first;
      ASSERT_TRUE(VM::TVectSymbolToString(s, first, static_cast<uint8_t>(decimals), nullptr)) << s.srSymbTp;
      TVectSymbol back;
      ASSERT_TRUE(VM::StringToTVectSymbol(first, back)) << first;
      EXPECT_EQ(back.srSymbTp, s.srSymbTp);
      EXPECT_EQ(back.srName, s.srName);
      EXPECT_EQ(back.srIslandHole, ihHole) << first;
      std::string second;
      ASSERT_TRUE(VM::TVectSymbolToString(back, second, static_cast<uint8_t>(decimals), nullptr));
      EXPECT_EQ(first, second);
    }
  }
}

TEST(VectSymbolTextRecord, NSidePolygonEndsWithCommaAndReadsBack) {
  TVectSymbol p = Make(stNSidePolygon, [](TVectSymbol& s) { s.NSide() = {{1, 2}, 3, 0, 6}; });
  std::string rec;
  ASSERT_TRUE(VM::TVectSymbolToString(p, rec, 2, nullptr));
  EXPECT_EQ(rec, "8, ,0,0.00,0.00,1.00,2.00,3.00,0.00,6,");
  TVectSymbol back;
  ASSERT_TRUE(VM::StringToTVectSymbol(rec, back));
  EXPECT_EQ(back.NSide().npSideNum, 6);
  EXPECT_DOUBLE_EQ(back.NSide().npRad, 3.0);
}

TEST(VectSymbolTextRecord, PointListWithAndWithoutExtraLines) {
  TVectSymbol p = Make(stPolygon, [](TVectSymbol& s) {
    for (int i = 0; i < 5; ++i) TM2dManager::Add_VecPointList(s.PointList().Points, i, i * 2);
  });
  p.PointList().Points.head()->XY = {7.5, 8.25};
  std::string rec;
  ASSERT_TRUE(VM::TVectSymbolToString(p, rec, 2, nullptr));
  EXPECT_EQ(rec, "20, ,0,0.00,0.00,5,7.50,8.25");
  TVectSymbol back;
  ASSERT_TRUE(VM::StringToTVectSymbol(rec, back));
  ASSERT_EQ(back.PointList().Points.Count(), 1u);
  EXPECT_DOUBLE_EQ(back.PointList().Points.head()->XY.Y, 8.25);

  std::vector<std::string> extras{"stale"};
  ASSERT_TRUE(VM::TVectSymbolToString(p, rec, 1, &extras));
  EXPECT_EQ(rec, "20, ,0,0.0,0.0,5,");
  EXPECT_EQ(extras, (std::vector<std::string>{"7.5,8.2", "1.0,2.0", "2.0,4.0", "3.0,6.0", "4.0,8.0"}));
  // Without any point the count alone cannot be read back.
  EXPECT_FALSE(VM::StringToTVectSymbol(rec, back));

  TVectSymbol none = Make(stPolygon, [](TVectSymbol&) {});
  EXPECT_FALSE(VM::TVectSymbolToString(none, rec, 2, nullptr));
  EXPECT_TRUE(rec.empty());
}

TEST(VectSymbolTextRecord, NurbsControlPointsAndBoxCorners) {
  TVectSymbol n = Make(stNurbPolygon, [](TVectSymbol& s) {
    TM2dManager::Add_TNurbControlPointList(s.Nurbs().NurbCtrlPoints, 1, 2, 0.5);
    TM2dManager::Add_TNurbControlPointList(s.Nurbs().NurbCtrlPoints, 3, 4, 2);
  });
  std::string rec;
  std::vector<std::string> extras;
  ASSERT_TRUE(VM::TVectSymbolToString(n, rec, 1, &extras));
  EXPECT_EQ(rec, "35, ,0,0.0,0.0,2,");
  EXPECT_EQ(extras, (std::vector<std::string>{"1.0,2.0,0.5", "3.0,4.0,2.0"}));
  ASSERT_TRUE(VM::TVectSymbolToString(n, rec, 1, nullptr));
  TVectSymbol back;
  ASSERT_TRUE(VM::StringToTVectSymbol(rec, back));
  ASSERT_EQ(back.Nurbs().NurbCtrlPoints.Count(), 1u);
  EXPECT_DOUBLE_EQ(back.Nurbs().NurbCtrlPoints.head()->nbCtrlXY.X, 1.0);

  std::vector<std::string> corners;
  ASSERT_TRUE(VM::TFRect4PointsToStrings(TFRect{0, 2, 3, 1}, 0, &corners));
  EXPECT_EQ(corners, (std::vector<std::string>{"0,1", "3,1", "3,2", "0,2"}));
  EXPECT_FALSE(VM::TFRect4PointsToStrings(TFRect{}, 0, nullptr));
  EXPECT_FALSE(VM::TVecPointsToStrings(nullptr, 2, &corners));
  EXPECT_TRUE(corners.empty());
}

TEST(VectSymbolTextRecord, ContainersWriteCountsAndReadEmpty) {
  TVectSymbol g = Make(stSymbolGroup, [](TVectSymbol& s) {
    for (int i = 0; i < 3; ++i) {
      TVectSymbol m;
      VM::Create_TVectSymbol(m, "", stPoint, 0);
      m.Point().ptRad = 1;
      s.Group().SymbolGrp.Add(m);
    }
  });
  std::string rec;
  ASSERT_TRUE(VM::TVectSymbolToString(g, rec, 2, nullptr));
  EXPECT_EQ(rec, "30, ,0,0.00,0.00,3");
  TVectSymbol back;
  EXPECT_FALSE(VM::StringToTVectSymbol(rec, back));
  EXPECT_EQ(back.srSymbTp, stSymbolGroup);

  TVectSymbol bmp = Make(stBitmap, [](TVectSymbol&) {});
  EXPECT_FALSE(VM::TVectSymbolToString(bmp, rec, 2, nullptr));
  EXPECT_TRUE(rec.empty());

  TDynVectLayers symbolLayers(2);
  symbolLayers[1].LyrName = "logo";
  TVectSymbol ref = Make(stOutSymbolLayer, [&](TVectSymbol& s) {
    s.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
    s.OutSymbolLayer().OutSymbolLayerIndex = 1;
  });
  ASSERT_TRUE(VM::TVectSymbolToString(ref, rec, 2, nullptr));
  EXPECT_EQ(rec, "OutSymbLayer [ logo ]");
  ref.OutSymbolLayer().OutSymbolLayerIndex = 5;
  EXPECT_FALSE(VM::TVectSymbolToString(ref, rec, 2, nullptr));
  EXPECT_TRUE(rec.empty());
}

TEST(VectSymbolTextRecord, EmptyTextFieldKeepsFieldPositions) {
  TVectSymbol t;
  ASSERT_FALSE(VM::StringToTVectSymbol("1,T,0,0.01,0,std,,0.1,0.2,0.3,4,5,2", t));
  EXPECT_EQ(t.srSymbTp, stText);
  EXPECT_EQ(t.srName, std::optional<std::string>("T"));
  EXPECT_EQ(t.Text().pFontName, std::optional<std::string>("std"));
  EXPECT_FALSE(t.Text().pText.has_value());
  EXPECT_DOUBLE_EQ(t.Text().chrWidth, 0.1);
  EXPECT_DOUBLE_EQ(t.Text().txAnchorXY.Y, 5.0);
  EXPECT_EQ(t.Text().txVersion, 2);
}

// Bad input gives false or stops the reading, never an exception.
TEST(VectSymbolTextRecord, BadRecords) {
  TVectSymbol s;
  EXPECT_FALSE(VM::StringToTVectSymbol("", s));
  EXPECT_FALSE(VM::StringToTVectSymbol("0, ,0,0,0", s));
  EXPECT_EQ(s.srSymbTp, stNone);
  EXPECT_FALSE(VM::StringToTVectSymbol("abc, ,0,0,0", s));
  EXPECT_EQ(s.srSymbTp, stNone);
  EXPECT_FALSE(VM::StringToTVectSymbol("99, ,0,0,0,1,2,3", s));
  EXPECT_FALSE(VM::StringToTVectSymbol("-3, ,0,0,0,1,2,3", s));
  // A bad number in the type part stops there: the centre is read, the
  // radius is not.
  // (an ellipse is never empty, so the result is true).
  EXPECT_TRUE(VM::StringToTVectSymbol("15, ,0,0,0,1,2,x,0", s));
  EXPECT_EQ(s.srSymbTp, stEllipse);
  EXPECT_DOUBLE_EQ(s.Ellipse().ellipseCXY.Y, 2.0);
  EXPECT_DOUBLE_EQ(s.Ellipse().ellipseRadX, 0.0);
  // Too few type fields leave the type part at its defaults.
  EXPECT_TRUE(VM::StringToTVectSymbol("15, ,0,0,0,1,2,3", s));
  EXPECT_DOUBLE_EQ(s.Ellipse().ellipseCXY.X, 0.0);
  // An integer field out of its range is a bad number.
  ASSERT_TRUE(VM::StringToTVectSymbol("8, ,0,0,0,1,2,3,0,6,", s));
  EXPECT_EQ(s.NSide().npSideNum, 6);
  ASSERT_TRUE(VM::StringToTVectSymbol("8, ,0,0,0,1,2,3,0,300,", s));
  EXPECT_DOUBLE_EQ(s.NSide().npRad, 3.0);
  EXPECT_EQ(s.NSide().npSideNum, 0);
  // An unclosed quote runs to the end of the record: the name takes it all.
  ASSERT_TRUE(VM::StringToTVectSymbol("15,\"a,0,0,0,1,2,3,0", s));
  EXPECT_EQ(s.srName, std::optional<std::string>("a,0,0,0,1,2,3,0"));
  EXPECT_DOUBLE_EQ(s.Ellipse().ellipseRadX, 0.0);
}

// The record never follows the process locale.
TEST(VectSymbolTextRecord, NumbersIgnoreTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  bool commaLocale = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      commaLocale = true;
      break;
    }
  if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma installed";
  TVectSymbol e = Make(stEllipse, [](TVectSymbol& x) { x.Ellipse().ellipseRadX = 1.5; });
  std::string rec;
  const bool wrote = VM::TVectSymbolToString(e, rec, 2, nullptr);
  TVectSymbol back;
  const bool read = VM::StringToTVectSymbol(rec, back);
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_TRUE(wrote);
  EXPECT_EQ(rec, "15, ,0,0.00,0.00,0.00,0.00,1.50,0.00");
  ASSERT_TRUE(read);
  EXPECT_DOUBLE_EQ(back.Ellipse().ellipseRadX, 1.5);
}

}  // namespace
