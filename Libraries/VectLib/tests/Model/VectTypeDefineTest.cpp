/*
 * Checks the fixed contracts of the vector symbol model with GoogleTest. It covers the numbering
 * of symbol types and their name table, the field family of each type and the 11-byte bit set of
 * types. It also checks the start and stop of the shared globals and the variant-record accessors
 * that throw for another family. Further tests cover deep copies of symbols and the rebasing of a
 * job's internal links when the whole job is copied or moved. The last ones check the ODB
 * attribute tables and their option lookup, and that a traced outline node's island/hole mark
 * lives beside its fill record without either overwriting the other.
 */
#include "VectTypeDefine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "VectGVariable.h"
#include "VectOdbTypeDefine.h"

namespace {

// The checks sit on the edges of each numbered block: stDummy1 at 31, the bitmap at 36, the
// reserved block 37 to 51 (15 numbers, as the range test below counts), and the ODB block from 52
// up to 80, the last of 81 numbers.
TEST(VectSymbolTypeTest, NumberingAndRangesMatchTheStoredValues) {
  // Files and tables store the type as its number, so the order is fixed.
  EXPECT_EQ(stText, 1);
  EXPECT_EQ(stDummy1, 31);
  EXPECT_EQ(stBitmap, 36);
  EXPECT_EQ(stReservedStart, 37);
  EXPECT_EQ(stReservedFinal, 51);
  EXPECT_EQ(stOdbRndRect, 52);
  EXPECT_EQ(stOdbMoire, 68);
  EXPECT_EQ(stOdbOvalThermalOpen, 80);
  // Every entry must be a real string, since the STREQ checks here and the failure message of the
  // family test read entries unguarded.
  for (const char* name : VectSymbolTypeNames) ASSERT_NE(name, nullptr);
  EXPECT_STREQ(VectSymbolTypeNames[stNone], "");
  // Stored names need not match the identifiers: the bitmap type is stored under a reserved name,
  // while the ODB types checked here carry their identifier as their name.
  EXPECT_STREQ(VectSymbolTypeNames[stDummy1], "R2VTreeObject");
  EXPECT_STREQ(VectSymbolTypeNames[stBitmap], "Reserved05");
  EXPECT_STREQ(VectSymbolTypeNames[stReservedFinal], "Reserved20");
  EXPECT_STREQ(VectSymbolTypeNames[stOdbSqrRndDonut], "stOdbSqrRndDonut");
  EXPECT_STREQ(VectSymbolTypeNames[stOdbOvalThermalOpen], "stOdbOvalThermalOpen");
}

// Each case pairs a type with the family VectSymbolFamilyOf returns; types of one family share one
// set of variant fields, which the variant-record test relies on when it switches between stRect
// and stRndRect.
TEST(VectSymbolTypeTest, FamiliesFollowTheSharedFields) {
  using F = lumitra::TVectSymbolFamily;
  const struct {
    TVectSymbolType type;
    F family;
  } cases[] = {
      {stNone, F::None},           {stDummy1, F::None},          {stReserved12, F::None},
      {stText, F::Text},           {stRectLine, F::Line},        {stDiamond, F::Rect},
      {stRndRect, F::Rect},        {stNSideStar, F::NSide},      {stOval, F::Ellipse},
      {stFreeHand, F::PointList},  {stBSPolygon, F::PointList},  {stBSpline, F::BSpline},
      {stBzCurve, F::BzCurve},     {stBezierPolygon, F::BezierList}, {stMixPolygon, F::MixList},
      {stIslandHoleSurface, F::Group}, {stSymbolGroup, F::Group}, {stNurbPolygon, F::Nurbs},
      {stBitmap, F::Bitmap},       {stOdbChamfRect, F::OdbRect}, {stOdbVHexagon, F::OdbSide},
      {stOdbRectThermalOpen, F::OdbThermal}, {stOdbRndSqrThermal, F::OdbThermal},
      {stOdbOvalThermalOpen, F::OdbThermal}, {stOdbMoire, F::OdbMoire}, {stOdbDrillHole, F::OdbDrillHole},
      {stOdbSqrRndDonut, F::OdbDonut}, {stOdbOvalDonut, F::OdbDonut},
      {static_cast<TVectSymbolType>(200), F::None},
  };
  // The failure message indexes the name table with the type modulo 81, so the out-of-range case
  // stays inside the table: 200 % 81 = 38.
  for (const auto& c : cases)
    EXPECT_EQ(lumitra::VectSymbolFamilyOf(c.type), c.family) << VectSymbolTypeNames[c.type % 81];
}

// The set keeps type number n as bit n % 8 of byte n / 8, so the numbers 0 to 80 need 11 bytes,
// and FromBytes must rebuild an equal set from them.
TEST(VectSymbolTypesTest, StoresElevenBytesBitPerMember) {
  TVectSymbolTypes set = {stText, stBitmap, stOdbOvalThermalOpen};
  const auto bytes = set.Bytes();
  ASSERT_EQ(bytes.size(), 11u);
  EXPECT_EQ(bytes[0], 0x02);   // stText = bit 1
  EXPECT_EQ(bytes[4], 0x10);   // stBitmap = 36 = byte 4, bit 4
  EXPECT_EQ(bytes[10], 0x01);  // 80 = byte 10, bit 0
  EXPECT_EQ(TVectSymbolTypes::FromBytes(bytes), set);
  EXPECT_EQ(set.Count(), 3u);
  set.Exclude(stBitmap);
  EXPECT_FALSE(set.Contains(stBitmap));
  EXPECT_TRUE(set.Contains(stOdbOvalThermalOpen));
  // All() holds every number from 0 to 80 and nothing past it, so 81 is not a member.
  EXPECT_EQ(TVectSymbolTypes::All().Count(), 81u);
  EXPECT_FALSE(TVectSymbolTypes::All().Contains(static_cast<TVectSymbolType>(81)));
  TVectSymbolTypes range;
  // IncludeRange counts both ends: 51 - 37 + 1 = 15 members.
  range.IncludeRange(stReservedStart, stReservedFinal);
  EXPECT_EQ(range.Count(), 15u);
  // Minus is set difference and star is intersection: 52 lies just past the reserved block, so it
  // survives the difference, and intersecting with All() gives the range back unchanged.
  EXPECT_TRUE((TVectSymbolTypes::All() - range).Contains(stOdbRndRect));
  EXPECT_TRUE((TVectSymbolTypes::All() * range == range));
}

TEST(VectGVariableTest, StartValues) {
  // OpenPathSymbolTypes must hold exactly these ten types; closed shapes such as stPolygon stay
  // out.
  const TVectSymbolTypes open = {stText,    stFreeHand, stPoints,         stPolyLine,    stBSpline,
                                 stBSPolyline, stBzCurve, stBezierPolyLine, stMixPolyLine, stNurbPolyLine};
  EXPECT_EQ(OpenPathSymbolTypes, open);
  EXPECT_FALSE(OpenPathSymbolTypes.Contains(stPolygon));
  // The stale entries before the start show that StartVectGVariable empties the scratch list, and
  // the push before the stop shows that the stop empties it too, so no run hands entries to the
  // next.
  ScratchIslandHoles.assign(5, ihHole);
  lumitra::StartVectGVariable();
  EXPECT_TRUE(ScratchIslandHoles.empty());
  ScratchIslandHoles.push_back(ihIsland);
  lumitra::StopVectGVariable();
  EXPECT_TRUE(ScratchIslandHoles.empty());
}

// Both the mutable and the const accessors are checked against the family of the type field and
// throw std::logic_error when the field names another family.
TEST(VariantRecordTest, TypeFieldDecidesWhichFieldsExist) {
  TVectSymbol s;
  s.srSymbTp = stRect;
  s.Rect().rectRadX = 2.5;
  EXPECT_THROW(s.Text(), std::logic_error);
  EXPECT_THROW(std::as_const(s).Arc(), std::logic_error);
  // Another type of the same family keeps the fields.
  s.srSymbTp = stRndRect;
  EXPECT_DOUBLE_EQ(s.Rect().rectRadX, 2.5);
  // A new family reads as zeros, as a zeroed record does, and is zeroed on
  // the first write.
  s.srSymbTp = stPolygon;
  EXPECT_TRUE(std::as_const(s).PointList().Points.IsEmpty());
  // The first write through the mutable accessor zeroes the record for the new family, so the
  // point list is empty before this add.
  s.PointList().Points.Add(TVecPoint{});
  EXPECT_EQ(s.PointList().Points.Count(), 1u);
  // Back on stRect the rectangle fields read as zero: the polygon write replaced the values set
  // above.
  s.srSymbTp = stRect;
  EXPECT_DOUBLE_EQ(std::as_const(s).Rect().rectRadX, 0.0);

  // A default object is a shape, so Shape() may be written at once while Line() throws.
  TVectObject o;
  EXPECT_EQ(o.ObjType, otShape);
  o.Shape().oCXY = {1, 2};
  EXPECT_THROW(o.Line(), std::logic_error);
  o.ObjType = otArc;
  // A fresh arc part reads as counter-clockwise with its start at zero.
  EXPECT_EQ(o.Arc().oArcOrient, oCCW);
  EXPECT_DOUBLE_EQ(o.Arc().oArcStart.X, 0.0);
  // Reading another kind leaves the part held as it is; a copy holds it too.
  o.Arc().oArcEnd = {5, 6};
  o.Arc().oArcEndType = leSqrFlat;
  o.ObjType = otLine;
  // The const read of the line part gives zeros and a false shape-end flag without touching the
  // arc values written just before.
  EXPECT_DOUBLE_EQ(std::as_const(o).Line().oLineEXY.Y, 0.0);
  EXPECT_FALSE(std::as_const(o).Line().oLineIsShapeEnd);
  o.ObjType = otArc;
  // Switching back to otArc finds the arc values kept, and the copy carries them too.
  const TVectObject copy = o;
  EXPECT_DOUBLE_EQ(copy.Arc().oArcEnd.Y, 6.0);
  EXPECT_EQ(copy.Arc().oArcEndType, leSqrFlat);

  // TLineCurve keeps the same rule keyed on lLineType: polyline access throws while the type names
  // a Bézier curve.
  TLineCurve lc;
  lc.lLineType = ltBzCurve;
  EXPECT_THROW(lc.PolyLine(), std::logic_error);
  lc.BzCurve().lCP1 = {3, 4};
  EXPECT_DOUBLE_EQ(std::as_const(lc).BzCurve().lCP1.Y, 4.0);
}

// A copy must own its contents: group members are copied node by node, and the bitmap held through
// a unique pointer is cloned, not shared.
TEST(VariantRecordTest, CopyingASymbolCopiesEverythingItOwns) {
  TVectSymbol group;
  group.srSymbTp = stSymbolGroup;
  TVectSymbol member;
  member.srSymbTp = stText;
  member.Text().pText = "A";
  group.Group().SymbolGrp.Add(member);
  TVectSymbol pic;
  pic.srSymbTp = stBitmap;
  pic.Bitmap().bmpBitmap = std::make_unique<TBitmap>(4, 3, pf8bit);
  group.Group().SymbolGrp.Add(pic);

  TVectSymbol copy = group;
  TVectSymbol& copiedText = *copy.Group().SymbolGrp.head();
  TVectSymbol& copiedPic = *copy.Group().SymbolGrp.tail();
  // Distinct member and bitmap addresses, an equal width of 4 and the text edit below that leaves
  // the original as "A" show a deep copy.
  EXPECT_NE(&copiedText, group.Group().SymbolGrp.head());
  EXPECT_NE(copiedPic.Bitmap().bmpBitmap.get(), group.Group().SymbolGrp.tail()->Bitmap().bmpBitmap.get());
  EXPECT_EQ(copiedPic.Bitmap().bmpBitmap->Width(), 4);
  copiedText.Text().pText = "B";
  EXPECT_EQ(*group.Group().SymbolGrp.head()->Text().pText, "A");
  // A copy is never linked.
  EXPECT_EQ(copy.prior, nullptr);
  EXPECT_EQ(copy.next, nullptr);
}

// A default job has no name, steps or fonts; a default layer is in inches with no ODB layer type,
// and an object's step-repeat count starts at zero.
TEST(VectCamTest, ZeroedJobIsAnEmptyJob) {
  TVectCam cam;
  EXPECT_TRUE(cam.CamName.empty());
  EXPECT_TRUE(cam.CamSteps.empty());
  EXPECT_TRUE(cam.CamFonts.empty());
  TVectLayer lyr;
  EXPECT_EQ(lyr.LyrDataUnit, uInch);
  EXPECT_EQ(lyr.LyrOdbLayerInfo.ifType, ltNone);
  TVectObject obj;
  EXPECT_EQ(obj.objStepRepeat.srNX, 0);
}

// A job whose symbols link into its own fonts and symbol layers.
TVectCam LinkedJob() {
  TVectCam cam;
  // Two fonts, with links to the second, so a copy must keep the target's index as well as rebase
  // its address.
  cam.CamFonts.resize(2);
  cam.CamFonts[1].ofFontName = "standard";
  cam.CamSymbolLayers.resize(1);
  TVectStep& step = cam.CamSteps.emplace_back();
  TVectLayer& lyr = step.StepLayers.emplace_back();
  TVectSymbol text;
  text.srSymbTp = stText;
  // The link is taken to cam's own storage; the copies made by the table assignment below keep
  // that address.
  text.Text().pOdbFont = &cam.CamFonts[1];
  TVectSymbol ref;
  ref.srSymbTp = stOutSymbolLayer;
  ref.OutSymbolLayer().pOutSymbolLayers = &cam.CamSymbolLayers;
  TVectSymbol group;
  group.srSymbTp = stIslandHoleSurface;
  TVectSymbol bar;
  bar.srSymbTp = stBarCode;
  bar.BarCode().pBrOdbFont = &cam.CamFonts[1];
  // The bar code sits inside a group so that relinking must reach nested symbols too.
  group.Group().SymbolGrp.Add(bar);
  lyr.LyrVectSymbols = {text, ref, group};
  // Whether moved or elided, the returned job must keep its links pointing into itself.
  return cam;
}

// All three links, the nested one included, must point into the cam passed in; a copy still aiming
// at its source fails here.
void ExpectLinksInto(const TVectCam& cam) {
  const TDynVectSymbols& table = cam.CamSteps[0].StepLayers[0].LyrVectSymbols;
  EXPECT_EQ(table[0].Text().pOdbFont, &cam.CamFonts[1]);
  EXPECT_EQ(table[1].OutSymbolLayer().pOutSymbolLayers, &cam.CamSymbolLayers);
  EXPECT_EQ(table[2].Group().SymbolGrp.head()->BarCode().pBrOdbFont, &cam.CamFonts[1]);
}

TEST(VectCamTest, CopiesAndMovesCarryTheirLinksAlong) {
  TVectCam cam = LinkedJob();  // returned by value: moved or elided
  ExpectLinksInto(cam);
  TVectCam copy(cam);
  ExpectLinksInto(copy);
  // Copying must leave the source's links as they were.
  ExpectLinksInto(cam);
  TVectCam assigned;
  assigned = copy;
  ExpectLinksInto(assigned);
  // The moved-from copy is not read again; only the target is checked.
  TVectCam moved(std::move(copy));
  ExpectLinksInto(moved);
  TVectCam moveAssigned;
  moveAssigned = std::move(moved);
  ExpectLinksInto(moveAssigned);
}

// Only links into the job's own fonts and symbol layers are rebased; a font outside the job stays
// the same address.
TEST(VectCamTest, LinksToSomethingElseStayAsTheyAre) {
  TOdbCamFont foreign;
  TVectCam cam = LinkedJob();
  cam.CamSteps[0].StepLayers[0].LyrVectSymbols[0].Text().pOdbFont = &foreign;
  TVectCam copy(cam);
  EXPECT_EQ(copy.CamSteps[0].StepLayers[0].LyrVectSymbols[0].Text().pOdbFont, &foreign);
}

TEST(OdbTablesTest, SystemAttributeListsAreComplete) {
  // Expected entry counts of the eight system attribute lists, in their stored order.
  const std::size_t sizes[] = {21, 40, 38, 149, 82, 9, 20, 1};
  for (std::size_t i = 0; i < OdbSystemAttributeNames.size(); ++i) {
    ASSERT_EQ(OdbSystemAttributeNames[i].size(), sizes[i]) << i;
    for (const char* name : OdbSystemAttributeNames[i]) {
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name[0], '.') << name;
    }
  }
  EXPECT_STREQ(OdbJobAttributeNames.front(), ".board_thickness");
  EXPECT_STREQ(OdbFeatureAttributeNames.back(), ".via_type");
  EXPECT_STREQ(OdbWheelAttributeNames[0], ".wheel_type");
  bool found = false;
  for (const char* name : OdbFeatureAttributeNames) found = found || std::strcmp(name, ".rout_cutoff_feed ") == 0;
  EXPECT_TRUE(found) << "the trailing blank is part of the stored name";
  for (const char* name : OdbStandardSymbolNames) ASSERT_NE(name, nullptr);
  EXPECT_STREQ(OdbStandardSymbolNames.back(), "hole");
  // These tables are indexed directly by their enumerators.
  EXPECT_STREQ(OdbSubFolderNames[of_whltemps], "whltemps");
  EXPECT_STREQ(OdbLayerTypeNames[ltMASK], "MASK");
  EXPECT_STREQ(OdbUserAttributeTypeNames[utNone], "");
}

// GetOdbAttributeOptionText finds an option attribute by name and the option's text by index. The
// outputs start as "stale" and utFloat, so each call has to write both: on a miss the text is
// cleared and the type set to utNone.
TEST(OdbTablesTest, OptionTextsOfOptionAttributes) {
  const struct {
    const char* name;
    int32_t option;
    bool found;
    const char* text;
  } cases[] = {
      {".PAD_USAGE", 4, true, "tooling_hole"},
      {".pad_usage", 5, false, ""},
      {".drill", 1, true, "non_plated"},
      {".drill_stage", 0, false, ""},
      {".drill_stage", 3, true, "3"},
      {".drill_sr_zero", 1, true, "1"},
      {".test_potential", 1, true, "potential_tp_manually "},
      {".rout_pocket_plunge", 5, true, "grid"},
      {".via_type", -1, false, ""},
      {".comment", 0, false, ""},
      {"", 0, false, ""},
  };
  // The cases show the lookup ignoring case (.PAD_USAGE) and failing past the end of a list
  // (.pad_usage 5) or for a negative index. Some lists hold numbers as texts: .drill_stage has no
  // option 0 but option 3 reads "3". Trailing blanks stay in the text.
  for (const auto& c : cases) {
    std::string text = "stale";
    TUserAttributeType type = utFloat;
    EXPECT_EQ(GetOdbAttributeOptionText(c.name, c.option, text, type), c.found) << c.name << " " << c.option;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(type, c.found ? utOption : utNone) << c.name;
  }
}

// The island/hole mark of a traced outline node lies in the tail padding of
// its fill record: writing the fill (alone, from another node, by swap, by
// copying the node) must leave the mark as it was, and the other way round.
TEST(TracedOutlineNodeTest, FillAndIslandHoleMarkKeepToThemselves) {
  // Three fill records: a zeroed one, one with every field set and one with negative colours, each
  // tried against both marks.
  const TFillRec fills[] = {{}, {0x123456, 0x654321, fmCustomGradient, 255}, {-1, -1, fmSolid, 1}};
  for (const TIslandHole mark : {ihIsland, ihHole}) {
    for (const TFillRec& fill : fills) {
      SCOPED_TRACE(testing::Message() << "mark " << int(mark) << " fill " << fill.InnColor << " " << int(fill.Alpha));
      TR2vSymbol node;
      node.R2vIslandHole = mark;
      // The layer depth is set too, to show that fill writes reach neither neighbour.
      node.R2vLayerDepth = 7;
      node.R2vFill = fill;
      EXPECT_EQ(node.R2vIslandHole, mark);
      EXPECT_EQ(node.R2vLayerDepth, 7);

      TR2vSymbol other;
      // The other node takes the opposite mark, so a swap that carried padding bytes along would
      // show up as crossed marks.
      other.R2vIslandHole = mark == ihHole ? ihIsland : ihHole;
      other.R2vFill = {0x0A0B0C, 0x0C0B0A, fmTextured, 9};
      std::swap(node.R2vFill, other.R2vFill);
      EXPECT_EQ(node.R2vIslandHole, mark);
      EXPECT_NE(other.R2vIslandHole, mark);
      EXPECT_EQ(other.R2vFill.InnColor, fill.InnColor);
      EXPECT_EQ(other.R2vFill.FillMode, fill.FillMode);
      // Plain assignment of a fill record must keep the mark as well.
      node.R2vFill = other.R2vFill;
      EXPECT_EQ(node.R2vIslandHole, mark);

      // A copy of the whole node carries the mark, the depth and every fill field along.
      const TR2vSymbol copy = node;
      EXPECT_EQ(copy.R2vIslandHole, mark);
      EXPECT_EQ(copy.R2vFill.InnColor, fill.InnColor);
      EXPECT_EQ(copy.R2vFill.OutColor, fill.OutColor);
      EXPECT_EQ(copy.R2vFill.FillMode, fill.FillMode);
      EXPECT_EQ(copy.R2vFill.Alpha, fill.Alpha);
      EXPECT_EQ(copy.R2vLayerDepth, 7);
    }
  }
}

}  // namespace
