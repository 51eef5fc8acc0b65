// The DXF writer: the fixed sections, units, blocks per placement variant,
// the entities of objects, child steps and the job changes of a write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "VectDXFManager.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"
#include "VectSymbolCreator.h"

namespace {

using namespace writer_test;

// The lines of section `name`, from "  0" "SECTION" to "  0" "ENDSEC"
// inclusive; empty when the file has no such section.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& name) {
  // Walks the lines two at a time, because every DXF group is a code line followed by a value
  // line, so a match is tested only at code positions; `i + 3 < size` keeps all four lookups in
  // range.
  for (std::size_t i = 0; i + 3 < lines.size(); i += 2) {
    if (lines[i] == "  0" && lines[i + 1] == "SECTION" && lines[i + 2] == "  2" && lines[i + 3] == name) {
      // Looks for the first ENDSEC after the section's name; the returned range stops at j + 2 so
      // that the "ENDSEC" value line is included.
      for (std::size_t j = i + 4; j + 1 < lines.size(); j += 2)
        if (lines[j] == "  0" && lines[j + 1] == "ENDSEC") return {lines.begin() + i, lines.begin() + j + 2};
      // A section that starts but never ends gives the same empty result as a missing one, and the
      // search stops at the first matching name.
      return {};
    }
  }
  return {};
}

// The value lines of every group with code `code` in the lines.
std::vector<std::string> Values(const std::vector<std::string>& lines, const std::string& code) {
  // Also starts at offset 0 and steps by two, so a value line whose text equals the code is never
  // taken for a code.
  std::vector<std::string> v;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
    if (lines[i] == code) v.push_back(lines[i + 1]);
  return v;
}

// Each test gets fresh service references, a temporary folder for its output files and an empty
// job in cam, which the tests fill with layers before writing it through the DXF service.
class DxfWriterTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> vm;
  lumitra::TServiceRef<TVectShapeDecoder> decoder;
  lumitra::TServiceRef<TVectDXFManager> dxf;
  TTempFolder dir;
  TVectCam cam;

  // Writes cam to a file in the temporary folder. A null unit leaves the choice to the writer: the
  // unit test below shows mil data going out in inch, and um or cm data in mm. The fourth argument
  // is always 0 here.
  bool Save(const std::string& name, bool childs = false, const TValueUnit* unit = nullptr, int32_t step = 0) {
    return dxf->SaveDXF_TVectCam(dir.File(name), cam, step, 0, childs, unit);
  }
  // An ellipse symbol named "r" with only its X radius set, used as a round line tool: with rad
  // 0.005 the LINE's 39 group shows 0.010000, the full width.
  static TVectSymbol RoundLine(double rad) {
    TVectSymbol s;
    TVectManager::Create_TVectSymbol(s, "r", stEllipse, 0);
    s.Ellipse().ellipseRadX = rad;
    return s;
  }
};

TEST_F(DxfWriterTest, HeaderExtentsAreTheBoxOfTheTurnedOutline) {
  // A rounded ODB++ rectangle turned by 30 degrees, flashed at (2, 1): the
  // header's extents are the box of its outline, not of its turned box.
  TVectLayer& l = NewLayer(cam, 0, "Top", vtGerber274X, uInch);
  TVectSymbol pad;
  TVectManager::Create_TVectSymbol(pad, "rr", stOdbRndRect, 0);
  pad.OdbRect().odbRectRadX = 1.0;
  pad.OdbRect().odbRectRadY = 0.5;
  pad.OdbRect().odbRectCornerRad = 0.4;
  pad.OdbRect().odbRectCorners = TCorners::All();
  pad.srDeg = 30;
  TLayerBuilder b(l);
  b.Add(b.AddSymbol(pad), ShapeAt(2, 1));
  // Decodes the same turned pad with the decoder, so the expected box comes from the real turned
  // outline and not from the unturned rectangle's corners.
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t n = 0;
  bool holes = false;
  ASSERT_TRUE(TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(pad, uInch, pts, flags, starts, n, holes, false, false,
                                                                 nullptr, nullptr, nullptr, false, 0));
  // The box starts inverted so the first point sets all four bounds; each point is shifted by the
  // flash position (2, 1).
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (int32_t i = 0; i < n; ++i) {
    minX = std::min(minX, pts[i].X + 2), minY = std::min(minY, pts[i].Y + 1);
    maxX = std::max(maxX, pts[i].X + 2), maxY = std::max(maxY, pts[i].Y + 1);
  }
  ASSERT_TRUE(Save("turned.dxf"));
  const std::vector<std::string> header = Section(ReadLines(dir.File("turned.dxf")), "HEADER");
  // Reads $EXTMIN's X at +2 and its Y at +4 (its 30 group sits at +6); $EXTMAX must then follow 8
  // lines after it, which puts its X and Y at +10 and +12.
  const int at = Find(header, "$EXTMIN");
  ASSERT_GT(at, 0);
  ASSERT_EQ(header[static_cast<std::size_t>(at) + 8], "$EXTMAX");
  const auto value = [&](int k) { return std::stod(header[static_cast<std::size_t>(at + k)]); };
  // The allowed error of 2.5e-3 is compared against values that the writer prints with six
  // decimals.
  EXPECT_NEAR(value(2), minX, 2.5e-3);
  EXPECT_NEAR(value(4), minY, 2.5e-3);
  EXPECT_NEAR(value(10), maxX, 2.5e-3);
  EXPECT_NEAR(value(12), maxY, 2.5e-3);
}

TEST_F(DxfWriterTest, FixedSectionsAndTheEndOfFile) {
  cam.CamName = "Job";
  TVectLayer& l = NewLayer(cam, 0, "Top", vtGerber274X, uInch);
  // These extents come out as $EXTMIN (0.5, -1) and $EXTMAX (3, 2) in the expected header, so the
  // four fields are left, top, right and bottom.
  l.LyrMinMax = {0.5, 2.0, 3.0, -1.0};
  TLayerBuilder b(l);
  b.Add(b.AddSymbol(RoundLine(0.005)), LineFromTo({0, 0}, {1, 0}));
  ASSERT_TRUE(Save("a.dxf"));
  const std::vector<std::string> lines = ReadLines(dir.File("a.dxf"));

  // The comment block: every line a 999 group.
  ASSERT_GE(lines.size(), 20u);
  // The first 18 lines are nine code/value pairs, and Values keeps only their value lines.
  const std::vector<std::string> comments = Values({lines.begin(), lines.begin() + 18}, "999");
  ASSERT_EQ(comments.size(), 9u);
  // `rfind(prefix, 0) == 0` tests that a line starts with the prefix; the brand and date lines are
  // checked only this way because their tails change.
  EXPECT_EQ(comments[0].rfind("Quillmark Technology ", 0), 0u);
  EXPECT_NE(comments[0].find(") DXF Output"), std::string::npos);
  EXPECT_EQ(comments[1].rfind("Date: ", 0), 0u);
  EXPECT_EQ(comments[2], "FileName: " + dir.File("a.dxf"));
  EXPECT_EQ(comments[3], "DataSource: vtGerber274X");
  EXPECT_EQ(comments[4], "Cam: Job");
  EXPECT_EQ(comments[5], "Step: Panel");
  EXPECT_EQ(comments[6], "Layer: Top");
  EXPECT_EQ(comments[7], "DataUnit: Inch");
  EXPECT_EQ(comments[8], "OuputUnit: Inch");

  std::vector<std::string> header = Section(lines, "HEADER");
  ASSERT_FALSE(header.empty());
  // The brand line of $LASTSAVEDBY carries the program's version.
  const int saved = Find(header, "$LASTSAVEDBY");
  ASSERT_GT(saved, 0);
  EXPECT_EQ(header[static_cast<std::size_t>(saved) + 2].rfind("Quillmark Technology ", 0), 0u);
  // Replacing the version-bearing value with a placeholder lets the whole header be compared with
  // one fixed list.
  header[static_cast<std::size_t>(saved) + 2] = "<brand>";
  // Only the extents come from the layer here; $INSUNITS 1 and $TEXTSIZE 2.5 belong to this inch
  // output, and the unit test below shows both changing with the output unit.
  const std::vector<std::string> expectedHeader = {
      "  0", "SECTION", "  2", "HEADER",
      "  9", "$ACADVER", "  1", "AC1009",
      "  9", "$INSBASE", " 10", "0.000000", " 20", "0.000000", " 30", "0.000000",
      "  9", "$LASTSAVEDBY", "  1", "<brand>",
      "  9", "$EXTMIN", " 10", "0.500000", " 20", "-1.000000", " 30", "0.000000",
      "  9", "$EXTMAX", " 10", "3.000000", " 20", "2.000000", " 30", "0.000000",
      "  9", "$LIMMIN", " 10", "0.000000", " 20", "0.000000",
      "  9", "$LIMMAX", " 10", "420.000000", " 20", "297.000000",
      "  9", "$ORTHOMODE", " 70", "0",
      "  9", "$REGENMODE", " 70", "1",
      "  9", "$FILLMODE", " 70", "1",
      "  9", "$ATTMODE", " 70", "1",
      "  9", "$TEXTSIZE", " 40", "2.500000",
      "  9", "$TRACEWID", " 40", "1.000000",
      "  9", "$TEXTSTYLE", "  7", "STANDARD",
      "  9", "$DIMSCALE", " 40", "1.000000",
      "  9", "$INSUNITS", " 70", "1",
      "  9", "$LUNITS", " 70", "2",
      "  0", "ENDSEC"};
  EXPECT_EQ(header, expectedHeader);

  const std::vector<std::string> expectedClasses = {
      "  0", "SECTION", "  2", "CLASSES",
      "  0", "CLASS", "  1", "ACDBDICTIONARYWDFLT", "  2", "AcDbDictionaryWithDefault", "  3", "ObjectDBX Classes",
      " 90", "32768", "280", "0", "281", "0",
      "  0", "CLASS", "  1", "XRECORD", "  2", "AcDbXrecord", "  3", "AutoCAD 2000", " 90", "32768", "280", "0",
      "281", "0",
      "  0", "CLASS", "  1", "LWPOLYLINE", "  2", "AcDbPolyline", "  3", "AutoCAD 2000", " 90", "32768", "280", "0",
      "281", "1",
      "  0", "CLASS", "  1", "HATCH", "  2", "AcDbHatch", "  3", "AutoCAD 2000", " 90", "32768", "280", "0", "281",
      "1",
      "  0", "CLASS", "  1", "ACDBPLACEHOLDER", "  2", "AcDbPlaceHolder", "  3", "ObjectDBX Classes", " 90", "0",
      "280", "0", "281", "0",
      "  0", "CLASS", "  1", "LAYOUT", "  2", "AcDbLayout", "  3", "ObjectDBX Classes", " 90", "0", "280", "0",
      "281", "0",
      "  0", "ENDSEC"};
  // The CLASSES, TABLES and OBJECTS sections do not depend on the layer's content; each is
  // compared in full.
  EXPECT_EQ(Section(lines, "CLASSES"), expectedClasses);

  const std::vector<std::string> expectedTables = {
      "  0", "SECTION", "  2", "TABLES",
      "  0", "TABLE", "  2", "APPID", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "DIMSTYLE", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "LTYPE", " 70", "2", "  2", "CONTINUOUS", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "LAYER", " 70", "1", " 70", "0", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "STYLE", " 70", "2", "  2", "STANDARD", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "UCS", " 70", "0", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "VIEW", " 70", "0", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "VPORT", " 70", "1", "  2", "*ACTIVE", " 70", "0", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "BLOCK_RECORD", "  0", "ENDTAB",
      "  0", "ENDSEC"};
  EXPECT_EQ(Section(lines, "TABLES"), expectedTables);

  const std::vector<std::string> expectedObjects = {"  0", "SECTION", "  2", "OBJECTS", "  0", "ENDSEC"};
  EXPECT_EQ(Section(lines, "OBJECTS"), expectedObjects);
  // After the OBJECTS section the file ends with a "  0" / "EOF" pair outside any section.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "  0");
  EXPECT_EQ(lines.back(), "EOF");

  // The sections in their order.
  const int h = Find(lines, "HEADER"), c = Find(lines, "CLASSES"), t = Find(lines, "TABLES"),
            bl = Find(lines, "BLOCKS"), e = Find(lines, "ENTITIES"), o = Find(lines, "OBJECTS");
  EXPECT_TRUE(h < c && c < t && t < bl && bl < e && e < o) << h << " " << c << " " << t << " " << bl << " " << e;

  // The round line: a LINE with its width.
  const std::vector<std::string> entities = Section(lines, "ENTITIES");
  // Each entity goes to layer "0" (group 8). The 39 group carries the full width 0.010000, twice
  // the symbol radius 0.005, and only X and Y are written for the two ends.
  const std::vector<std::string> expectedEntities = {
      "  0", "SECTION", "  2", "ENTITIES",
      "  0", "LINE", "  8", "0", " 39", "0.010000", " 10", "0.000000", " 20", "0.000000", " 11", "1.000000", " 21",
      "0.000000",
      "  0", "ENDSEC"};
  EXPECT_EQ(entities, expectedEntities);
}

TEST_F(DxfWriterTest, OutputUnitsAreInchOrMillimetre) {
  struct TCase {
    // The layer's data unit, and the output unit passed to the writer; a null pointer lets the
    // writer choose.
    TValueUnit data;
    const TValueUnit* out;
    const char* insUnits;
    const char* outName;
    const char* textSize;
    const char* x;  // the line's end X of 1000 data units
  };
  // These give addresses that the cases can pass as the output unit.
  static const TValueUnit inch = uInch, mm = uMM, cm = uCM;
  // Without an output unit, 1000 mil go out as 1 inch, 1000 um as 1 mm and 1000 cm as 10000 mm.
  // With one, 1000 mil in mm give 25.3998 and 1000 mm in inch give 39.370389, while cm output is
  // written as mm (1000 inch as 25399.8 mm, "OuputUnit: MM", $INSUNITS 4).
  const TCase cases[] = {
      {uMil, nullptr, "1", "OuputUnit: Inch", "0.002500", "1.000000"},
      {uUM, nullptr, "4", "OuputUnit: MM", "0.002500", "1.000000"},
      {uCM, nullptr, "4", "OuputUnit: MM", "25.000000", "10000.000000"},
      {uMil, &mm, "4", "OuputUnit: MM", "0.063500", "25.399800"},
      {uInch, &cm, "4", "OuputUnit: MM", "63.499500", "25399.800000"},
      {uMM, &inch, "1", "OuputUnit: Inch", "0.098426", "39.370389"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    TVectCam job;
    TVectLayer& l = NewLayer(job, 0, "L", vtRaster, c.data);
    TLayerBuilder b(l);
    // A zero-width line of 1000 data units, so the single 11 group is the converted length.
    b.Add(b.AddSymbol(RoundLine(0.0)), LineFromTo({0, 0}, {1000, 0}));
    const std::string fn = dir.File("u" + std::to_string(n++) + ".dxf");
    ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, job, 0, 0, false, c.out));
    const std::vector<std::string> lines = ReadLines(fn);
    EXPECT_NE(Find(lines, c.outName), -1) << c.outName;
    const std::vector<std::string> header = Section(lines, "HEADER");
    // $TEXTSIZE changes with the case, while $LIMMAX and $DIMSCALE keep their fixed values for
    // every unit.
    EXPECT_EQ(header[static_cast<std::size_t>(Find(header, "$INSUNITS")) + 2], c.insUnits);
    EXPECT_EQ(header[static_cast<std::size_t>(Find(header, "$TEXTSIZE")) + 2], c.textSize);
    EXPECT_EQ(header[static_cast<std::size_t>(Find(header, "$LIMMAX")) + 2], "420.000000");
    EXPECT_EQ(header[static_cast<std::size_t>(Find(header, "$DIMSCALE")) + 2], "1.000000");
    const std::vector<std::string> entities = Section(lines, "ENTITIES");
    EXPECT_EQ(Values(entities, " 11"), std::vector<std::string>{c.x});
    // The vector service (and with it the shape decoder) stays at the
    // output unit.
    EXPECT_EQ(vm->DataUnit(), c.insUnits[0] == '1' ? uInch : uMM);
  }
}

TEST_F(DxfWriterTest, OneBlockPerPlacementVariantAndInsertsNamingThem) {
  TVectLayer& l = NewLayer(cam, 0, "L");
  TLayerBuilder b(l);
  TVectSymbol pad = Rect(0.1, 0.05);
  // The name's '.' and '+' show up as '_' in the block names below, giving "pad_1_2_...".
  pad.srName = "pad.1+2";
  const int32_t p = b.AddSymbol(pad);
  // Four flashes of the same pad: one plain, two turned by 90 degrees, one mirrored.
  b.Add(p, ShapeAt(1, 1));
  b.Add(p, ShapeAt(2, 2, Placement(0, 0, 90.0)));
  b.Add(p, ShapeAt(3, 3, Placement(0, 0, 90.0)));
  b.Add(p, ShapeAt(4, 4, Placement(0, 0, 0.0, true)));
  ASSERT_TRUE(Save("v.dxf"));
  const std::vector<std::string> lines = ReadLines(dir.File("v.dxf"));
  const std::vector<std::string> blocks = Section(lines, "BLOCKS");
  // The first "  2" value is the section name itself. After it comes one block per distinct
  // placement variant, so the two 90-degree flashes share the "_R900Mx0" block and the mirrored
  // one gets "_R0Mx_1".
  EXPECT_EQ(Values(blocks, "  2"),
            (std::vector<std::string>{"BLOCKS", "pad_1_2_0_0_0", "pad_1_2_0_0_0_R900Mx0", "pad_1_2_0_0_0_R0Mx_1"}));
  EXPECT_EQ(Count(blocks, "BLOCK"), 3);
  EXPECT_EQ(Count(blocks, "ENDBLK"), 3);

  const std::vector<std::string> entities = Section(lines, "ENTITIES");
  EXPECT_EQ(Count(entities, "INSERT"), 4);
  // There is one INSERT per flash, in flash order, each naming the block of its variant and
  // standing at the flash's X.
  EXPECT_EQ(Values(entities, "  2"),
            (std::vector<std::string>{"ENTITIES", "pad_1_2_0_0_0", "pad_1_2_0_0_0_R900Mx0", "pad_1_2_0_0_0_R900Mx0",
                                      "pad_1_2_0_0_0_R0Mx_1"}));
  EXPECT_EQ(Values(entities, " 10"), (std::vector<std::string>{"1.000000", "2.000000", "3.000000", "4.000000"}));

  // The turned block's outline is the rectangle turned: 0.1 high, 0.2 wide
  // becomes 0.2 high.
  const int turned = Find(blocks, "pad_1_2_0_0_0_R900Mx0");
  const int end = Find(blocks, "ENDBLK", static_cast<std::size_t>(turned));
  // The slice starts one line before the name, at its "  2" code, and ends before ENDBLK, so it
  // holds only this block's groups.
  const std::vector<std::string> turnedBlock(blocks.begin() + turned - 1, blocks.begin() + end);
  double maxY = -1.0;
  // The largest Y among the block's vertices gives the height reached by the turned outline.
  for (const std::string& y : Values(turnedBlock, " 20")) maxY = std::max(maxY, std::stod(y));
  EXPECT_NEAR(maxY, 0.1, 1e-6);
}

TEST_F(DxfWriterTest, EntitiesOfLinesArcsAndPolylines) {
  TVectLayer& l = NewLayer(cam, 0, "L");
  TLayerBuilder b(l);
  const int32_t round = b.AddSymbol(RoundLine(0.005));
  const int32_t rect = b.AddSymbol(Rect(0.02, 0.01));
  TVectSymbol open;
  TVectManager::Create_TVectSymbol(open, "open", stPolyLine, 0);
  // An open poly-line of two points, (0, 0) to (1, 1).
  for (TFPoint pt : {TFPoint{0, 0}, TFPoint{1, 1}}) TM2dManager::Add_VecPointList(open.PointList().Points, pt.X, pt.Y);
  const int32_t openId = b.AddSymbol(open);
  // The house's ring ends on its first point, (0, 0).
  const int32_t house = b.AddSymbol(Polygon({{0, 0}, {1, 0}, {1, 1}, {0.5, 1.5}, {0, 1}, {0, 0}}));
  b.Add(round, LineFromTo({0, 0}, {0, 0}));  // a point-like line: INSERT
  b.Add(rect, LineFromTo({0, 0}, {1, 0}));   // a flat stroke outline
  b.Add(round, ArcObject({0, 0}, {1, 0}, {0, 1}, oCW));
  b.Add(openId, ShapeAt(0, 0));
  b.Add(house, ShapeAt(5, 5));
  ASSERT_TRUE(Save("e.dxf"));
  const std::vector<std::string> lines = ReadLines(dir.File("e.dxf"));
  const std::vector<std::string> entities = Section(lines, "ENTITIES");
  // Three objects go out as INSERTs: the point-like line, the open poly-line and the house. The
  // second "  2" value, after the section name, is the round symbol's block.
  EXPECT_EQ(Count(entities, "INSERT"), 3);
  EXPECT_EQ(Values(entities, "  2")[1], "r_0_0_0");
  // The stroke: one closed POLYLINE of 4 corners plus the closing vertex.
  EXPECT_EQ(Count(entities, "POLYLINE"), 1);
  EXPECT_EQ(Count(entities, "VERTEX"), 5);
  // The clockwise arc runs counter-clockwise from 90 to 0 degrees.
  const int arc = Find(entities, "ARC");
  ASSERT_GT(arc, 0);
  // These are the 16 lines from the "  0" before ARC through the 51 value. The centre is (0, 0)
  // and the radius is 1, the distance to (1, 0); the clockwise arc from (1, 0) to (0, 1) is
  // written as a start of 90 and an end of 0.
  const std::vector<std::string> arcGroups(entities.begin() + arc - 1, entities.begin() + arc + 15);
  EXPECT_EQ(arcGroups, (std::vector<std::string>{"  0", "ARC", "  8", "0", " 39", "0.010000", " 10", "0.000000",
                                                 " 20", "0.000000", " 40", "1.000000", " 50", "90.000000", " 51",
                                                 "0.000000"}));

  const std::vector<std::string> blocks = Section(lines, "BLOCKS");
  // The open two-point poly-line: an open POLYLINE of its two points.
  const int openBlock = Find(blocks, "open_0_0_2");
  ASSERT_GT(openBlock, 0);
  const std::vector<std::string> openGroups(
      blocks.begin() + openBlock - 1, blocks.begin() + Find(blocks, "ENDBLK", static_cast<std::size_t>(openBlock)));
  EXPECT_EQ(Count(openGroups, "POLYLINE"), 1);
  EXPECT_EQ(Count(openGroups, "VERTEX"), 2);
  // The open block has a single 70 group, with value 0.
  EXPECT_EQ(Values(openGroups, " 70"), (std::vector<std::string>{"0"}));
  // The house ring repeats its first point already: no extra vertex.
  const int sq = Find(blocks, "Polygon_0_0_3");
  ASSERT_GT(sq, 0);
  const int sqEnd = Find(blocks, "ENDBLK", static_cast<std::size_t>(sq));
  const std::vector<std::string> sqBlock(blocks.begin() + sq - 1, blocks.begin() + sqEnd);
  EXPECT_EQ(Count(sqBlock, "POLYLINE"), 1);
  // The house block has a second 70 group, with value 1, that the open block lacks.
  EXPECT_EQ(Values(sqBlock, " 70"), (std::vector<std::string>{"0", "1"}));
  // These are the six ring points as given; compare the stroke above, whose 4 corners got a fifth,
  // closing vertex.
  EXPECT_EQ(Count(sqBlock, "VERTEX"), 6);
}

TEST_F(DxfWriterTest, TurnedBlockPlacementsAndStrokeTexts) {
  TVectLayer& l = NewLayer(cam, 0, "L");
  TLayerBuilder b(l);
  const int32_t pad = b.AddSymbol(Rect(0.1, 0.05));
  b.Add(pad, ShapeAt(1, 0));
  // Every object of the block stands at two placements turned by 90
  // degrees: the INSERTs name a turned variant, and the file holds it.
  b.Block().lbStepRepeats.push_back(Placement(10, 0, 90.0, false, 2, 1, 5, 0));
  TVectSymbol text;
  ASSERT_TRUE(TVectSymbolCreator::CreateOdbText(cam, text, "L", "t", 0.1, 0.1));
  // The text goes into a second block without step-repeats, so it is inserted once, at the origin.
  b.NewBlock();
  b.Add(b.AddSymbol(text), ShapeAt(0, 0));
  ASSERT_TRUE(Save("b.dxf"));
  const std::vector<std::string> lines = ReadLines(dir.File("b.dxf"));
  const std::vector<std::string> entities = Section(lines, "ENTITIES");
  EXPECT_EQ(Values(entities, "  2"),
            (std::vector<std::string>{"ENTITIES", "Rect_0_0_0_R900Mx0", "Rect_0_0_0_R900Mx0", "t_0_0_1"}));
  // (1, 0) turned by 90 degrees about the origin, then shifted.
  EXPECT_EQ(Values(entities, " 10"), (std::vector<std::string>{"10.000000", "15.000000", "0.000000"}));
  EXPECT_EQ(Values(entities, " 20"), (std::vector<std::string>{"1.000000", "1.000000", "0.000000"}));
  const std::vector<std::string> blocks = Section(lines, "BLOCKS");
  EXPECT_NE(Find(blocks, "Rect_0_0_0_R900Mx0"), -1);
  // The stroke-font "L": a TEXT of its height at its anchor.
  const int t = Find(blocks, "t_0_0_1");
  ASSERT_GT(t, 0);
  const std::vector<std::string> textBlock(blocks.begin() + t - 1,
                                           blocks.begin() + Find(blocks, "ENDBLK", static_cast<std::size_t>(t)));
  EXPECT_EQ(Count(textBlock, "TEXT"), 1);
  // The stroke-font text is written as one TEXT entity carrying its string and height, not as its
  // stroke lines.
  EXPECT_EQ(Count(textBlock, "LINE"), 0);
  EXPECT_EQ(Values(textBlock, "  1"), (std::vector<std::string>{"L"}));
  EXPECT_EQ(Values(textBlock, " 40"), (std::vector<std::string>{"0.100000"}));
}

TEST_F(DxfWriterTest, EmptyLayerChildStepsAndJobChanges) {
  // Step 0 has the layer empty, step 1 (placed twice in it) a circle.
  TVectLayer& parent = NewLayer(cam, 0, "L", vtNewCreated);
  parent.LyrBlocks.emplace_back();
  TVectLayer& child = NewLayer(cam, 1, "L");
  TLayerBuilder cb(child);
  cb.Add(cb.AddSymbol(Circle(0.1)), ShapeAt(1, 0));
  TChildStepRepeat rep;
  rep.srChildStepName = "Step1";
  rep.srParentStepName = "Panel";
  // Two copies, at X 10 and 15; the child's circle at (1, 0) then lands at 11 and 16.
  rep.srStepRepeats.push_back(Placement(10, 0, 0, false, 2, 1, 5, 0));
  cam.CamSteps[0].StepChildSteps.push_back(rep);

  // Empty everywhere: no file.
  TVectCam empty;
  // A job whose only layer holds just an empty block gives false and creates no file; asking for
  // step 3, which the job lacks, also gives false.
  NewLayer(empty, 0, "E").LyrBlocks.emplace_back();
  EXPECT_FALSE(dxf->SaveDXF_TVectCam(dir.File("none.dxf"), empty, 0, 0, true, nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.dxf")));
  EXPECT_FALSE(dxf->SaveDXF_TVectCam(dir.File("none.dxf"), empty, 3, 0, true, nullptr));

  // Without the child steps the file holds no block and no entity.
  ASSERT_TRUE(Save("p.dxf"));
  std::vector<std::string> lines = ReadLines(dir.File("p.dxf"));
  EXPECT_EQ(Count(lines, "BLOCK"), 0);
  EXPECT_EQ(Count(lines, "INSERT"), 0);
  // A successful write records the written path in the written step's layer.
  EXPECT_EQ(cam.CamSteps[0].StepLayers[0].LyrFileName, dir.File("p.dxf"));

  // With them: one block of the child's circle and an INSERT per placement.
  ASSERT_TRUE(Save("c.dxf", true));
  lines = ReadLines(dir.File("c.dxf"));
  const std::vector<std::string> blocks = Section(lines, "BLOCKS");
  // The child's circle gets a single block, named for step 1, and both placements reuse it.
  EXPECT_EQ(Values(blocks, "  2"), (std::vector<std::string>{"BLOCKS", "Circle_1_0_0"}));
  EXPECT_EQ(Count(blocks, "CIRCLE"), 1);
  const std::vector<std::string> entities = Section(lines, "ENTITIES");
  EXPECT_EQ(Values(entities, " 10"), (std::vector<std::string>{"11.000000", "16.000000"}));
  // The scratch pointers are empty again.
  for (const TVectStep& s : cam.CamSteps)
    for (const TVectSymbol& sym : s.StepLayers[0].LyrVectSymbols) EXPECT_TRUE(sym.pExtension.empty());

  // A file that cannot be created: false.
  EXPECT_FALSE(dxf->SaveDXF_TVectCam(dir.File("no/such/folder.dxf"), cam, 0, 0, true, nullptr));
}

}  // namespace
