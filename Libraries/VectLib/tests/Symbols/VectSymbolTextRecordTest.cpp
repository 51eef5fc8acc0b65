// A symbol as one line of text and back.
#include <gtest/gtest.h>

#include <algorithm>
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

// Creates a symbol of type t with no name and default fields through Create_TVectSymbol, lets fill
// set the type part, and returns it by value so a test can keep it in a table.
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
  // The record holds the type number, name, island-hole flag, line width and turn, then the type
  // part. An unnamed ellipse (type 15) writes a single blank as its name. Every real number gets
  // the 4 decimals asked for: here the centre (1,2) and the radii 0.5 and 0.
  ASSERT_TRUE(VM::TVectSymbolToString(e, rec, 4, nullptr));
  EXPECT_EQ(rec, "15, ,0,0.0000,0.0000,1.0000,2.0000,0.5000,0.0000");
  TVectSymbol back;
  ASSERT_TRUE(VM::StringToTVectSymbol(rec, back));
  EXPECT_EQ(back.srSymbTp, stEllipse);
  // The blank name reads back as no name at all.
  EXPECT_FALSE(back.srName.has_value());
  EXPECT_DOUBLE_EQ(back.Ellipse().ellipseCXY.X, 1.0);
  EXPECT_DOUBLE_EQ(back.Ellipse().ellipseCXY.Y, 2.0);
  EXPECT_DOUBLE_EQ(back.Ellipse().ellipseRadX, 0.5);
  // Extents are recomputed on reading.
  EXPECT_DOUBLE_EQ(back.srMinMax.Left, 0.5);
  // Left 0.5 is centre X 1 minus radius 0.5, and Right 1.5 is 1 plus 0.5.
  EXPECT_DOUBLE_EQ(back.srMinMax.Right, 1.5);
}

// Names and texts holding commas or quotes, or nothing but a blank, read
// back as they were and leave every later field in its place.
TEST(VectSymbolTextRecord, NamesAndTextsWithCommasAndQuotesReadBack) {
  // Each name holds a comma, a quote, an empty part, a lone blank or a mix of these. Quoting must
  // carry such names through the record without moving any later field.
  const std::vector<std::string> names{"a,b", ",", "a,,b", ",lead", "trail,", "say \"hi\"", "\"", "\",\"",
                                       " ", "x, ,y", "plain"};
  for (const std::string& name : names) {
    TVectSymbol e = Make(stEllipse, [](TVectSymbol& s) {
      s.Ellipse().ellipseCXY = {1, 2};
      s.Ellipse().ellipseRadX = 0.5;
    });
    e.srName = name;
    // The turn is set after the name, so a field thrown out of place shows up as a wrong srDeg.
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
      // The text joins the name twice with a comma, so it always holds at least one comma, even
      // when the name has none.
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
    // The anchor Y and the version come after both strings, so they read right only if the strings
    // were split in the right place.
    EXPECT_DOUBLE_EQ(back.Text().txAnchorXY.Y, 4.0) << rec;
    EXPECT_EQ(back.Text().txVersion, 1) << rec;
  }
  // A name needing no quotes is written as it is.
  TVectSymbol e = Make(stEllipse, [](TVectSymbol& s) { s.Ellipse().ellipseRadX = 0.5; });
  e.srName = "pad1";
  std::string rec;
  // At 1 decimal a plain name like pad1 goes out bare, while "a,b" is wrapped in double quotes.
  ASSERT_TRUE(VM::TVectSymbolToString(e, rec, 1, nullptr));
  EXPECT_EQ(rec, "15,pad1,0,0.0,0.0,0.0,0.0,0.5,0.0");
  e.srName = "a,b";
  ASSERT_TRUE(VM::TVectSymbolToString(e, rec, 1, nullptr));
  EXPECT_EQ(rec, "15,\"a,b\",0,0.0,0.0,0.0,0.0,0.5,0.0");
}

// Every type with a record: written, read back and written again gives the
// same line, so every field of the table survives in its place.
TEST(VectSymbolTextRecord, RoundTripTableOfTypes) {
  // One symbol per record family, each with non-default values in its type part.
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

  // Each record is written at 0, 3 and 6 decimals. The check is that write, read and write again
  // give the same line, so a value the decimals cut short still passes if the second write repeats
  // the first.
  for (int decimals : {0, 3, 6}) {
    for (TVectSymbol& s : table) {
      s.srName = "n" + std::to_string(static_cast<int>(s.srSymbTp));
      // The header fields get non-default values on every pass, so the island-hole flag, width and
      // turn are covered as well.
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
  // The N-sided polygon (type 8) ends in a comma after its side count. At 2 decimals it holds
  // centre 1.00,2.00, radius 3.00, inner radius 0.00, then 6 sides.
  EXPECT_EQ(rec, "8, ,0,0.00,0.00,1.00,2.00,3.00,0.00,6,");
  TVectSymbol back;
  ASSERT_TRUE(VM::StringToTVectSymbol(rec, back));
  EXPECT_EQ(back.NSide().npSideNum, 6);
  EXPECT_DOUBLE_EQ(back.NSide().npRad, 3.0);
}

TEST(VectSymbolTextRecord, PointListWithAndWithoutExtraLines) {
  TVectSymbol p = Make(stPolygon, [](TVectSymbol& s) {
    // Five points (i, 2i) are added. The head is then moved to (7.5, 8.25) so the first point
    // differs from the rest.
    for (int i = 0; i < 5; ++i) TM2dManager::Add_VecPointList(s.PointList().Points, i, i * 2);
  });
  p.PointList().Points.head()->XY = {7.5, 8.25};
  std::string rec;
  ASSERT_TRUE(VM::TVectSymbolToString(p, rec, 2, nullptr));
  // Without an extras vector the record holds the count 5 and only the first point, so reading it
  // back yields one point.
  EXPECT_EQ(rec, "20, ,0,0.00,0.00,5,7.50,8.25");
  TVectSymbol back;
  ASSERT_TRUE(VM::StringToTVectSymbol(rec, back));
  ASSERT_EQ(back.PointList().Points.Count(), 1u);
  EXPECT_DOUBLE_EQ(back.PointList().Points.head()->XY.Y, 8.25);

  std::vector<std::string> extras{"stale"};
  // With an extras vector the record stops at the count and a trailing comma. Every point goes
  // into extras as one string, replacing the vector's old content. At 1 decimal, 8.25 appears as
  // 8.2.
  ASSERT_TRUE(VM::TVectSymbolToString(p, rec, 1, &extras));
  EXPECT_EQ(rec, "20, ,0,0.0,0.0,5,");
  EXPECT_EQ(extras, (std::vector<std::string>{"7.5,8.2", "1.0,2.0", "2.0,4.0", "3.0,6.0", "4.0,8.0"}));
  // Without any point the count alone cannot be read back.
  EXPECT_FALSE(VM::StringToTVectSymbol(rec, back));

  // With no points the writer refuses and leaves rec empty.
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
  // The Nurbs record (type 35) ends at its count. The extras give each control point as x, y and
  // weight.
  EXPECT_EQ(rec, "35, ,0,0.0,0.0,2,");
  EXPECT_EQ(extras, (std::vector<std::string>{"1.0,2.0,0.5", "3.0,4.0,2.0"}));
  // Without extras the record keeps the first control point, which reads back alone.
  ASSERT_TRUE(VM::TVectSymbolToString(n, rec, 1, nullptr));
  TVectSymbol back;
  ASSERT_TRUE(VM::StringToTVectSymbol(rec, back));
  ASSERT_EQ(back.Nurbs().NurbCtrlPoints.Count(), 1u);
  EXPECT_DOUBLE_EQ(back.Nurbs().NurbCtrlPoints.head()->nbCtrlXY.X, 1.0);

  std::vector<std::string> corners;
  // TFRect fields are Left, Top, Right, Bottom. So {0, 2, 3, 1} gives the corners (0,1), (3,1),
  // (3,2), (0,2), in that order.
  ASSERT_TRUE(VM::TFRect4PointsToStrings(TFRect{0, 2, 3, 1}, 0, &corners));
  EXPECT_EQ(corners, (std::vector<std::string>{"0,1", "3,1", "3,2", "0,2"}));
  // An empty rectangle with no output vector answers false. A null point list answers false and
  // empties the vector it was given.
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
  // A group (type 30) writes only its member count, 3. Reading that record fails, though the type
  // is still set.
  EXPECT_EQ(rec, "30, ,0,0.00,0.00,3");
  TVectSymbol back;
  EXPECT_FALSE(VM::StringToTVectSymbol(rec, back));
  EXPECT_EQ(back.srSymbTp, stSymbolGroup);

  TVectSymbol bmp = Make(stBitmap, [](TVectSymbol&) {});
  // A picture has no record: the writer refuses and empties rec.
  EXPECT_FALSE(VM::TVectSymbolToString(bmp, rec, 2, nullptr));
  EXPECT_TRUE(rec.empty());

  TDynVectLayers symbolLayers(2);
  symbolLayers[1].LyrName = "logo";
  TVectSymbol ref = Make(stOutSymbolLayer, [&](TVectSymbol& s) {
    s.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
    s.OutSymbolLayer().OutSymbolLayerIndex = 1;
  });
  ASSERT_TRUE(VM::TVectSymbolToString(ref, rec, 2, nullptr));
  // A layer reference is written as the name of the layer at its index, here index 1 of the list.
  // Index 5 lies past the two layers, so the writer refuses and empties rec.
  EXPECT_EQ(rec, "OutSymbLayer [ logo ]");
  ref.OutSymbolLayer().OutSymbolLayerIndex = 5;
  EXPECT_FALSE(VM::TVectSymbolToString(ref, rec, 2, nullptr));
  EXPECT_TRUE(rec.empty());
}

TEST(VectSymbolTextRecord, EmptyTextFieldKeepsFieldPositions) {
  TVectSymbol t;
  // Two commas in a row leave the text unset, yet every later field keeps its place: width 0.1,
  // anchor Y 5 and version 2. The answer is false, but the symbol is still filled.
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
  // Empty input, type 0, a non-number and the types 99 and -3 all fail. Type 0 and the non-number
  // leave the symbol at stNone.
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

// ---------------------------------------------------------------- every type, field by field

void ExpectSamePoint(const TFPoint& a, const TFPoint& b, const char* what) {
  // Compares both coordinates exactly. The values these tests write survive their decimals without
  // rounding.
  EXPECT_EQ(a.X, b.X) << what;
  EXPECT_EQ(a.Y, b.Y) << what;
}

// Compares every field the record carries for the family of aWant's type:
// the fields of the header and the type part. A list type carries its first
// point only (a Nurbs control point without its weight, which reads as 1).
void ExpectSameRecordFields(const TVectSymbol& aWant, const TVectSymbol& aGot) {
  using F = lumitra::TVectSymbolFamily;
  // The type is asserted first, because the accessors below read the type part of that type.
  ASSERT_EQ(aGot.srSymbTp, aWant.srSymbTp);
  EXPECT_EQ(aGot.srName, aWant.srName);
  EXPECT_EQ(aGot.srIslandHole, aWant.srIslandHole);
  EXPECT_EQ(aGot.srLineWidth, aWant.srLineWidth);
  EXPECT_EQ(aGot.srDeg, aWant.srDeg);
  // Each family compares only the fields its record carries.
  switch (aWant.Family()) {
    case F::Text: {
      const auto &w = aWant.Text(), &g = aGot.Text();
      EXPECT_EQ(g.pFontName, w.pFontName);
      EXPECT_EQ(g.pText, w.pText);
      EXPECT_EQ(g.chrWidth, w.chrWidth);
      EXPECT_EQ(g.chrHeight, w.chrHeight);
      EXPECT_EQ(g.chrWFactor, w.chrWFactor);
      ExpectSamePoint(g.txAnchorXY, w.txAnchorXY, "txAnchorXY");
      EXPECT_EQ(g.txVersion, w.txVersion);
      break;
    }
    case F::Point:
      ExpectSamePoint(aGot.Point().ptXY, aWant.Point().ptXY, "ptXY");
      EXPECT_EQ(aGot.Point().ptRad, aWant.Point().ptRad);
      break;
    case F::Line:
      ExpectSamePoint(aGot.Line().lineSXY, aWant.Line().lineSXY, "lineSXY");
      ExpectSamePoint(aGot.Line().lineEXY, aWant.Line().lineEXY, "lineEXY");
      EXPECT_EQ(aGot.Line().lineHeight, aWant.Line().lineHeight);
      break;
    case F::Arc: {
      const auto &w = aWant.Arc(), &g = aGot.Arc();
      ExpectSamePoint(g.arcStart, w.arcStart, "arcStart");
      ExpectSamePoint(g.arcEnd, w.arcEnd, "arcEnd");
      ExpectSamePoint(g.arcCenter, w.arcCenter, "arcCenter");
      EXPECT_EQ(g.arcOrient, w.arcOrient);
      EXPECT_EQ(g.arcEndType, w.arcEndType);
      break;
    }
    case F::NSide: {
      const auto &w = aWant.NSide(), &g = aGot.NSide();
      ExpectSamePoint(g.npCXY, w.npCXY, "npCXY");
      EXPECT_EQ(g.npRad, w.npRad);
      EXPECT_EQ(g.npInnRad, w.npInnRad);
      EXPECT_EQ(g.npSideNum, w.npSideNum);
      break;
    }
    case F::Rect: {
      const auto &w = aWant.Rect(), &g = aGot.Rect();
      ExpectSamePoint(g.rectCXY, w.rectCXY, "rectCXY");
      EXPECT_EQ(g.rectRadX, w.rectRadX);
      EXPECT_EQ(g.rectRadY, w.rectRadY);
      EXPECT_EQ(g.rectCornerRad, w.rectCornerRad);
      break;
    }
    case F::Donut:
      ExpectSamePoint(aGot.Donut().donutCXY, aWant.Donut().donutCXY, "donutCXY");
      EXPECT_EQ(aGot.Donut().donutOutRad, aWant.Donut().donutOutRad);
      EXPECT_EQ(aGot.Donut().donutInnRad, aWant.Donut().donutInnRad);
      break;
    case F::Ellipse:
      ExpectSamePoint(aGot.Ellipse().ellipseCXY, aWant.Ellipse().ellipseCXY, "ellipseCXY");
      EXPECT_EQ(aGot.Ellipse().ellipseRadX, aWant.Ellipse().ellipseRadX);
      EXPECT_EQ(aGot.Ellipse().ellipseRadY, aWant.Ellipse().ellipseRadY);
      break;
    case F::PointList: {
      const auto &w = aWant.PointList().Points, &g = aGot.PointList().Points;
      // A list family reads back at most one point, its first.
      ASSERT_EQ(g.Count(), w.IsEmpty() ? 0u : 1u);
      if (!w.IsEmpty()) ExpectSamePoint(g.head()->XY, w.head()->XY, "first point");
      break;
    }
    case F::BSpline:
      ExpectSamePoint(aGot.BSpline().bsXY1, aWant.BSpline().bsXY1, "bsXY1");
      ExpectSamePoint(aGot.BSpline().bsXY2, aWant.BSpline().bsXY2, "bsXY2");
      ExpectSamePoint(aGot.BSpline().bsCP, aWant.BSpline().bsCP, "bsCP");
      break;
    case F::BzCurve:
      ExpectSamePoint(aGot.BzCurve().bcXY1, aWant.BzCurve().bcXY1, "bcXY1");
      ExpectSamePoint(aGot.BzCurve().bcXY2, aWant.BzCurve().bcXY2, "bcXY2");
      ExpectSamePoint(aGot.BzCurve().bcCP1, aWant.BzCurve().bcCP1, "bcCP1");
      ExpectSamePoint(aGot.BzCurve().bcCP2, aWant.BzCurve().bcCP2, "bcCP2");
      break;
    case F::BarCode: {
      const auto &w = aWant.BarCode(), &g = aGot.BarCode();
      EXPECT_EQ(g.PBrFontName, w.PBrFontName);
      EXPECT_EQ(g.PBrAdditionText, w.PBrAdditionText);
      EXPECT_EQ(g.brCodeType, w.brCodeType);
      EXPECT_EQ(g.brWidth, w.brWidth);
      EXPECT_EQ(g.brHeight, w.brHeight);
      ExpectSamePoint(g.brAnchorXY, w.brAnchorXY, "brAnchorXY");
      EXPECT_EQ(g.brOptions.Bits(), w.brOptions.Bits());
      EXPECT_EQ(g.brReserved, w.brReserved);
      break;
    }
    case F::Nurbs: {
      const auto &w = aWant.Nurbs().NurbCtrlPoints, &g = aGot.Nurbs().NurbCtrlPoints;
      ASSERT_EQ(g.Count(), w.IsEmpty() ? 0u : 1u);
      if (!w.IsEmpty()) {
        ExpectSamePoint(g.head()->nbCtrlXY, w.head()->nbCtrlXY, "first control point");
        // The weight is not in the record, so it always reads as 1.
        EXPECT_EQ(g.head()->nbCtrlWeight, 1.0);
      }
      break;
    }
    case F::OdbRect: {
      const auto &w = aWant.OdbRect(), &g = aGot.OdbRect();
      ExpectSamePoint(g.odbRectCXY, w.odbRectCXY, "odbRectCXY");
      EXPECT_EQ(g.odbRectRadX, w.odbRectRadX);
      EXPECT_EQ(g.odbRectRadY, w.odbRectRadY);
      EXPECT_EQ(g.odbRectCornerRad, w.odbRectCornerRad);
      EXPECT_EQ(g.odbRectCorners.Bits(), w.odbRectCorners.Bits());
      break;
    }
    case F::OdbSide: {
      const auto &w = aWant.OdbSide(), &g = aGot.OdbSide();
      ExpectSamePoint(g.odbSideCXY, w.odbSideCXY, "odbSideCXY");
      EXPECT_EQ(g.odbSideWidth, w.odbSideWidth);
      EXPECT_EQ(g.odbSideHeight, w.odbSideHeight);
      EXPECT_EQ(g.odbSideRad, w.odbSideRad);
      break;
    }
    case F::OdbButterfly:
      ExpectSamePoint(aGot.OdbButterfly().odbBfrCXY, aWant.OdbButterfly().odbBfrCXY, "odbBfrCXY");
      EXPECT_EQ(aGot.OdbButterfly().odbBfrDia, aWant.OdbButterfly().odbBfrDia);
      break;
    case F::OdbTriangle:
      ExpectSamePoint(aGot.OdbTriangle().odbTriCXY, aWant.OdbTriangle().odbTriCXY, "odbTriCXY");
      EXPECT_EQ(aGot.OdbTriangle().odbTriBaseW, aWant.OdbTriangle().odbTriBaseW);
      EXPECT_EQ(aGot.OdbTriangle().odbTriHeight, aWant.OdbTriangle().odbTriHeight);
      break;
    case F::OdbHalfOval:
      ExpectSamePoint(aGot.OdbHalfOval().odbHlfOvalCXY, aWant.OdbHalfOval().odbHlfOvalCXY, "odbHlfOvalCXY");
      EXPECT_EQ(aGot.OdbHalfOval().odbHlfOvalWidth, aWant.OdbHalfOval().odbHlfOvalWidth);
      EXPECT_EQ(aGot.OdbHalfOval().odbHlfOvalHeight, aWant.OdbHalfOval().odbHlfOvalHeight);
      break;
    case F::OdbThermal: {
      const auto &w = aWant.OdbThermal(), &g = aGot.OdbThermal();
      ExpectSamePoint(g.odbThmlCXY, w.odbThmlCXY, "odbThmlCXY");
      EXPECT_EQ(g.odbThmlOutDiaW, w.odbThmlOutDiaW);
      EXPECT_EQ(g.odbThmlInnDiaH, w.odbThmlInnDiaH);
      EXPECT_EQ(g.odbThmlSpokeNum, w.odbThmlSpokeNum);
      EXPECT_EQ(g.odbThmlSpokeGap, w.odbThmlSpokeGap);
      EXPECT_EQ(g.odbThmlSpokeAngle, w.odbThmlSpokeAngle);
      // Only the thermals with corners carry them.
      if (aWant.srSymbTp >= stOdbRndSqrThermal) {
        EXPECT_EQ(g.odbThmlCornerRad, w.odbThmlCornerRad);
        EXPECT_EQ(g.odbThmlCorners.Bits(), w.odbThmlCorners.Bits());
      } else {
        EXPECT_EQ(g.odbThmlCornerRad, 0.0);
        EXPECT_EQ(g.odbThmlCorners.Bits(), 0u);
      }
      break;
    }
    case F::OdbMoire: {
      const auto &w = aWant.OdbMoire(), &g = aGot.OdbMoire();
      ExpectSamePoint(g.odbMorCXY, w.odbMorCXY, "odbMorCXY");
      EXPECT_EQ(g.odbMorOutDiaW, w.odbMorOutDiaW);
      EXPECT_EQ(g.odbMorRingThickness, w.odbMorRingThickness);
      EXPECT_EQ(g.odbMorRingGap, w.odbMorRingGap);
      EXPECT_EQ(g.odbMorRingNum, w.odbMorRingNum);
      EXPECT_EQ(g.odbMorCrossHairThickness, w.odbMorCrossHairThickness);
      EXPECT_EQ(g.odbMorCrossHairLength, w.odbMorCrossHairLength);
      break;
    }
    case F::OdbDrillHole: {
      const auto &w = aWant.OdbDrillHole(), &g = aGot.OdbDrillHole();
      ExpectSamePoint(g.odbHoleCXY, w.odbHoleCXY, "odbHoleCXY");
      EXPECT_EQ(g.odbHoleDia, w.odbHoleDia);
      EXPECT_EQ(g.odbHolePlating, w.odbHolePlating);
      EXPECT_EQ(g.odbHolePosTol, w.odbHolePosTol);
      EXPECT_EQ(g.odbHoleNegTol, w.odbHoleNegTol);
      break;
    }
    case F::OdbDonut: {
      const auto &w = aWant.OdbDonut(), &g = aGot.OdbDonut();
      ExpectSamePoint(g.odbDonutCXY, w.odbDonutCXY, "odbDonutCXY");
      EXPECT_EQ(g.odbDonutOutWDia, w.odbDonutOutWDia);
      EXPECT_EQ(g.odbDonutInnHDia, w.odbDonutInnHDia);
      EXPECT_EQ(g.odbDonutLineW, w.odbDonutLineW);
      EXPECT_EQ(g.odbDonutCornerRad, w.odbDonutCornerRad);
      EXPECT_EQ(g.odbDonutCorners.Bits(), w.odbDonutCorners.Bits());
      break;
    }
    case F::None:
    case F::BezierList:
    case F::MixList:
    case F::Group:
    case F::OutSymbolLayer:
    case F::Bitmap:
      // These families have no type part in a record, so reaching them here is a test failure.
      ADD_FAILURE() << "no type fields in the record of type " << aWant.srSymbTp;
      break;
  }
}

// The record without its last field (a closing comma is not a field).
std::string WithoutLastField(std::string aRecord) {
  // Drops one trailing comma first so it is not taken as a field, then cuts at the last comma:
  // "...,1.125,255," becomes "...,1.125". A record with no comma comes back whole, since rfind
  // gives npos.
  if (!aRecord.empty() && aRecord.back() == ',') aRecord.pop_back();
  return aRecord.substr(0, aRecord.rfind(','));
}

// How many type fields follow the five header fields (no field of these
// records holds a comma).
std::size_t TypeFieldCount(std::string aRecord) {
  if (!aRecord.empty() && aRecord.back() == ',') aRecord.pop_back();
  // Fields are the commas plus one. For "2,pad,1,0.375,-45.500,1.500,-2.250,0.625" that is 7 + 1 =
  // 8 fields, and 3 after the five header fields.
  const auto fields = static_cast<std::size_t>(std::count(aRecord.begin(), aRecord.end(), ',')) + 1;
  return fields - 5;
}

// Every type whose record has a type part: the record holds every field it
// carries in its place (each set to a value of its own that 3 decimals keep
// exactly), they all read back, the record has exactly the fields the
// reader needs, and the record one field short of them leaves the whole
// type part at the created defaults, the header still read; the answer is
// then that of the default symbol.
TEST(VectSymbolTextRecord, EveryTypeReadsBackFieldByFieldAndACutRecordLeavesTheDefaults) {
  // One case covers types that share a record layout and a fill.
  struct TCase {
    std::vector<TVectSymbolType> types;
    std::size_t typeFields;  // what the reader needs after the header
    bool cutAnswer;          // the answer to the record one field short
    const char* typePart;    // what the writer puts after the header
    std::function<void(TVectSymbol&)> fill;
  };
  // One thermal fill serves two groups. The types before stOdbRndSqrThermal write seven fields and
  // drop the corner radius and corners, which then read as 0.
  const auto thermal = [](TVectSymbol& s) {
    auto& t = s.OdbThermal();
    t.odbThmlCXY = {1.25, -2.5};
    t.odbThmlOutDiaW = 3.125;
    t.odbThmlInnDiaH = 1.75;
    t.odbThmlSpokeNum = 5;
    t.odbThmlSpokeGap = 0.375;
    t.odbThmlSpokeAngle = 22.5f;
    t.odbThmlCornerRad = 0.25;
    t.odbThmlCorners = TCorners::FromBits(0b0110);
  };
  // Every value is a multiple of 1/8, so 3 decimals hold it exactly, and each field has a value of
  // its own, so a swapped field shows. Enumerations go out as integers: the arc's oCW and leShape
  // as 1 and 3, the corner bits 0b1010 as 10, and plVia as 2.
  const std::vector<TCase> cases{
      {{stText}, 8, false, "standard,AB 12,0.125,0.250,0.875,-3.500,4.750,-123456",
       [](TVectSymbol& s) {
         auto& t = s.Text();
         t.pFontName = "standard";
         t.pText = "AB 12";
         t.chrWidth = 0.125;
         t.chrHeight = 0.25;
         t.chrWFactor = 0.875;
         t.txAnchorXY = {-3.5, 4.75};
         // A negative version must read back exactly, sign included.
         t.txVersion = -123456;
       }},
      {{stPoint}, 3, true, "1.500,-2.250,0.625", [](TVectSymbol& s) { s.Point() = {{1.5, -2.25}, 0.625}; }},
      {{stSqrLine, stExtendSqrLine, stRndLine, stRectLine}, 5, true, "-1.500,0.250,5.125,1.750,0.375",
       [](TVectSymbol& s) { s.Line() = {{-1.5, 0.25}, {5.125, 1.75}, 0.375}; }},
      {{stArc}, 8, false, "1.500,0.500,0.500,1.500,0.250,0.125,1,3", [](TVectSymbol& s) { s.Arc() = {{1.5, 0.5}, {0.5, 1.5}, {0.25, 0.125}, oCW, leShape}; }},
      {{stNSidePolygon, stNSideStar}, 5, false, "1.250,-1.500,2.500,1.125,255,", [](TVectSymbol& s) { s.NSide() = {{1.25, -1.5}, 2.5, 1.125, 255}; }},
      {{stDiamond, stRect, stRndRect}, 5, false, "1.250,1.500,2.250,1.750,0.125", [](TVectSymbol& s) { s.Rect() = {{1.25, 1.5}, 2.25, 1.75, 0.125}; }},
      {{stSqrDonut, stRndDonut}, 4, false, "-1.250,1.500,2.500,1.250", [](TVectSymbol& s) { s.Donut() = {{-1.25, 1.5}, 2.5, 1.25}; }},
      {{stEllipse, stOval}, 4, true, "1.750,-1.500,2.500,1.250", [](TVectSymbol& s) { s.Ellipse() = {{1.75, -1.5}, 2.5, 1.25}; }},
      {{stFreeHand, stPoints, stPolyLine, stPolygon, stBSPolyline, stBSPolygon}, 3, false, "3,0.500,-0.250",
       [](TVectSymbol& s) {
         // The points are (i + 0.5, -i - 0.25). Only the count 3 and the first point (0.5, -0.25)
         // are written.
         for (int i = 0; i < 3; ++i) TM2dManager::Add_VecPointList(s.PointList().Points, i + 0.5, -i - 0.25);
       }},
      {{stBSpline}, 6, true, "0.500,0.250,2.500,-0.750,1.125,1.375", [](TVectSymbol& s) { s.BSpline() = {{0.5, 0.25}, {2.5, -0.75}, {1.125, 1.375}}; }},
      {{stBzCurve}, 8, true, "0.500,-0.250,3.500,0.750,1.125,1.625,2.875,-1.375",
       [](TVectSymbol& s) {
         s.BzCurve().bcXY1 = {0.5, -0.25};
         s.BzCurve().bcXY2 = {3.5, 0.75};
         s.BzCurve().bcCP1 = {1.125, 1.625};
         s.BzCurve().bcCP2 = {2.875, -1.375};
       }},
      {{stBarCode}, 9, false, "standard,12345,22,0.125,0.750,1.500,-2.500,19,-9",
       [](TVectSymbol& s) {
         // The code type and the option set are written as integers, 22 and 19, and brReserved as
         // the signed number -9.
         auto& b = s.BarCode();
         b.PBrFontName = "standard";
         b.PBrAdditionText = "12345";
         b.brCodeType = bcCodeEAN128C;
         b.brWidth = 0.125;
         b.brHeight = 0.75;
         b.brAnchorXY = {1.5, -2.5};
         b.brOptions = {boFullAscii, boHasChecksum, boAdditionTextOnTop};
         b.brReserved = -9;
       }},
      {{stNurbPolyLine, stNurbPolygon}, 3, false, "2,1.250,-2.500",
       [](TVectSymbol& s) {
         // The weights 0.5 and 2 are not written. The record carries the count 2 and the first
         // point only.
         TM2dManager::Add_TNurbControlPointList(s.Nurbs().NurbCtrlPoints, 1.25, -2.5, 0.5);
         TM2dManager::Add_TNurbControlPointList(s.Nurbs().NurbCtrlPoints, 3.5, 4.25, 2);
       }},
      {{stOdbRndRect, stOdbChamfRect}, 6, true, "1.250,-1.500,2.500,1.750,0.125,10",
       [](TVectSymbol& s) { s.OdbRect() = {{1.25, -1.5}, 2.5, 1.75, 0.125, TCorners::FromBits(0b1010)}; }},
      {{stOdbOctagon, stOdbHHexagon, stOdbVHexagon}, 5, true, "-1.250,1.500,2.500,1.750,0.375",
       [](TVectSymbol& s) { s.OdbSide() = {{-1.25, 1.5}, 2.5, 1.75, 0.375}; }},
      {{stOdbButterfly, stOdbSqrButterfly}, 3, true, "1.500,2.250,2.125", [](TVectSymbol& s) { s.OdbButterfly() = {{1.5, 2.25}, 2.125}; }},
      {{stOdbTriangle}, 4, true, "1.500,-1.250,2.250,1.125", [](TVectSymbol& s) { s.OdbTriangle() = {{1.5, -1.25}, 2.25, 1.125}; }},
      {{stOdbHalfOval}, 4, true, "-1.500,1.250,2.750,1.625", [](TVectSymbol& s) { s.OdbHalfOval() = {{-1.5, 1.25}, 2.75, 1.625}; }},
      {{stOdbRndThermalRnd, stOdbRndThermalSqr, stOdbSqrThermal, stOdbSqrThermalOpen, stOdbSqrRndThermal,
        stOdbRectThermal, stOdbRectThermalOpen},
       7, true, "1.250,-2.500,3.125,1.750,5,0.375,22.500", thermal},
      {{stOdbRndSqrThermal, stOdbRndSqrThermalOpen, stOdbRndRectThermal, stOdbRndRectThermalOpen, stOdbOvalThermal,
        stOdbOvalThermalOpen},
       9, true, "1.250,-2.500,3.125,1.750,5,0.375,22.500,0.250,6", thermal},
      {{stOdbMoire}, 8, true, "1.250,-1.750,2.500,0.125,0.250,3,0.625,2.750",
       [](TVectSymbol& s) {
         // The ring count is the only integer field of the moire record, written as 3.
         auto& m = s.OdbMoire();
         m.odbMorCXY = {1.25, -1.75};
         m.odbMorOutDiaW = 2.5;
         m.odbMorRingThickness = 0.125;
         m.odbMorRingGap = 0.25;
         m.odbMorRingNum = 3;
         m.odbMorCrossHairThickness = 0.625;
         m.odbMorCrossHairLength = 2.75;
       }},
      {{stOdbDrillHole}, 6, true, "1.500,-1.250,0.500,2,0.125,0.250", [](TVectSymbol& s) { s.OdbDrillHole() = {{1.5, -1.25}, 0.5, plVia, 0.125, 0.25}; }},
      {{stOdbSqrRndDonut, stOdbRndSqrDonut, stOdbRectDonut, stOdbRndRectDonut, stOdbOvalDonut}, 7, true,
       "1.250,1.500,2.500,1.250,0.125,0.375,9",
       [](TVectSymbol& s) { s.OdbDonut() = {{1.25, 1.5}, 2.5, 1.25, 0.125, 0.375, TCorners::FromBits(0b1001)}; }},
  };
  for (const TCase& c : cases) {
    for (const TVectSymbolType type : c.types) {
      SCOPED_TRACE(VectSymbolTypeNames[type]);
      TVectSymbol s = Make(type, c.fill);
      s.srName = "pad";
      s.srIslandHole = ihHole;
      s.srLineWidth = 0.375;
      s.srDeg = -45.5;
      std::string rec;
      ASSERT_TRUE(VM::TVectSymbolToString(s, rec, 3, nullptr));
      // In the header ihHole is written as 1, the width as 0.375 and the turn as -45.500 at 3
      // decimals.
      EXPECT_EQ(rec, std::to_string(static_cast<int>(type)) + ",pad,1,0.375,-45.500," + c.typePart);
      EXPECT_EQ(TypeFieldCount(rec), c.typeFields) << rec;
      TVectSymbol back;
      ASSERT_TRUE(VM::StringToTVectSymbol(rec, back)) << rec;
      ExpectSameRecordFields(s, back);

      // The cut record loses the last field of its type part. fresh holds what the reader should
      // give then: the created defaults under the same header.
      const std::string cut = WithoutLastField(rec);
      TVectSymbol fresh;
      // fresh is created with the name "pad", because the cut header still carries that name.
      VM::Create_TVectSymbol(fresh, "pad", type, 0);
      fresh.srIslandHole = ihHole;
      fresh.srLineWidth = 0.375;
      fresh.srDeg = -45.5;
      EXPECT_EQ(VM::StringToTVectSymbol(cut, back), c.cutAnswer) << cut;
      ExpectSameRecordFields(fresh, back);
    }
  }
}

// The types without a type part: what the writer answers, and what reading
// a record of the type (header only) answers: the header is read, nothing
// else, and the answer is whether the created symbol is empty.
TEST(VectSymbolTextRecord, TypesWithoutTypeFields) {
  struct TCase {
    TVectSymbolType type;
    std::function<void(TVectSymbol&)> fill;
    std::optional<std::string> written;  // none: the writer refuses
    bool readAnswer;
  };
  const auto noFill = [](TVectSymbol&) {};
  // The lists and the island-hole surface write their header plus a count and never read back as
  // true. The writer refuses the dummy type, the layer reference and the picture, yet a
  // header-only record of the last two reads as true.
  std::vector<TCase> cases{
      {stBezierPolyLine,
       [](TVectSymbol& s) {
         s.BezierList().BzPoints.Add({});
         s.BezierList().BzPoints.Add({});
       },
       "25,pad,1,0.50,90.00,2", false},
      {stBezierPolygon, [](TVectSymbol& s) { s.BezierList().BzPoints.Add({}); }, "26,pad,1,0.50,90.00,1", false},
      {stMixPolyLine, [](TVectSymbol& s) { s.MixList().MixPoly.Add({}); }, "27,pad,1,0.50,90.00,1", false},
      {stMixPolygon,
       [](TVectSymbol& s) {
         for (int i = 0; i < 3; ++i) s.MixList().MixPoly.Add({});
       },
       "28,pad,1,0.50,90.00,3", false},
      {stIslandHoleSurface,
       [](TVectSymbol& s) {
         TVectSymbol m;
         VM::Create_TVectSymbol(m, "", stPoint, 0);
         s.Group().SymbolGrp.Add(m);
       },
       "29,pad,1,0.50,90.00,1", false},
      {stDummy1, noFill, std::nullopt, false},
      {stOutSymbolLayer, noFill, std::nullopt, true},
      {stBitmap, noFill, std::nullopt, true},
  };
  // Every reserved type number is refused by the writer and reads back as false.
  for (int t = stReservedStart; t <= stReservedFinal; ++t)
    cases.push_back({static_cast<TVectSymbolType>(t), noFill, std::nullopt, false});
  for (const TCase& c : cases) {
    SCOPED_TRACE(VectSymbolTypeNames[c.type]);
    TVectSymbol s = Make(c.type, c.fill);
    s.srName = "pad";
    s.srIslandHole = ihHole;
    s.srLineWidth = 0.5;
    s.srDeg = 90;
    // rec starts as "stale", so the test shows that a refusing writer empties it.
    std::string rec = "stale";
    EXPECT_EQ(VM::TVectSymbolToString(s, rec, 2, nullptr), c.written.has_value());
    EXPECT_EQ(rec, c.written.value_or(""));

    // The header is written by hand without fixed decimals. The second form adds a stray field 7,
    // which changes none of the checked fields.
    const std::string header = std::to_string(static_cast<int>(c.type)) + ",pad,1,0.5,90";
    for (const std::string& record : {header, header + ",7"}) {
      TVectSymbol back;
      EXPECT_EQ(VM::StringToTVectSymbol(record, back), c.readAnswer) << record;
      EXPECT_EQ(back.srSymbTp, c.type);
      EXPECT_EQ(back.srName, std::optional<std::string>("pad"));
      EXPECT_EQ(back.srIslandHole, ihHole);
      EXPECT_EQ(back.srLineWidth, 0.5);
      EXPECT_EQ(back.srDeg, 90.0);
    }
  }
}

// A record cut inside its header keeps the defaults of the fields it lacks.
TEST(VectSymbolTextRecord, ShortHeaderKeepsDefaults) {
  struct TCase {
    const char* record;
    std::optional<std::string> name;
    TIslandHole islandHole;
    double width, deg;
  };
  // Type 2 is a point, and each longer record adds one header field. The fields a record lacks
  // stay at their defaults: no name, ihIsland, width 0 and turn 0.
  const TCase cases[] = {
      {"2", std::nullopt, ihIsland, 0, 0},        {"2,p", "p", ihIsland, 0, 0},
      {"2,p,1", "p", ihHole, 0, 0},               {"2,p,1,0.25", "p", ihHole, 0.25, 0},
      {"2,p,1,0.25,30", "p", ihHole, 0.25, 30.0},
      // An empty width is a bad number: the reading stops before the turn.
      {"2, ,1,,30", std::nullopt, ihHole, 0, 0},
  };
  for (const TCase& c : cases) {
    TVectSymbol s;
    // A point is never empty, whatever the record gave it.
    EXPECT_TRUE(VM::StringToTVectSymbol(c.record, s)) << c.record;
    EXPECT_EQ(s.srSymbTp, stPoint) << c.record;
    EXPECT_EQ(s.srName, c.name) << c.record;
    EXPECT_EQ(s.srIslandHole, c.islandHole) << c.record;
    EXPECT_EQ(s.srLineWidth, c.width) << c.record;
    EXPECT_EQ(s.srDeg, c.deg) << c.record;
    EXPECT_EQ(s.Point().ptRad, 0.0) << c.record;
  }
}

// The record never follows the process locale.
TEST(VectSymbolTextRecord, NumbersIgnoreTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The string setlocale returns can be overwritten by its next call, so the name is copied before
  // switching.
  const std::string saved = old ? old : "C";
  bool commaLocale = false;
  // Tries common locale names that use a decimal comma, and skips the test if none is installed.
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
  // The locale is restored before any ASSERT, so a failing check cannot leave later tests running
  // in the comma locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_TRUE(wrote);
  // Decimal points are expected even under the comma locale.
  EXPECT_EQ(rec, "15, ,0,0.00,0.00,0.00,0.00,1.50,0.00");
  ASSERT_TRUE(read);
  EXPECT_DOUBLE_EQ(back.Ellipse().ellipseRadX, 1.5);
}

}  // namespace
