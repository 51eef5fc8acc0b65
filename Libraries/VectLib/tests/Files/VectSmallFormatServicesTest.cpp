// The car, SVG and Illustrator services.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "CrsFileManager.h"
#include "ReaderTestSupport.h"
#include "ProgramPaths.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectAiFileManager.h"
#include "VectCarManager.h"
#include "VectManager.h"
#include "VectSvgFileManager.h"

namespace {

using namespace reader_test;

// Reads the whole file as binary; a file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Appends CR LF after every line, the last one included.
std::string Lines(const std::vector<std::string>& aLines) {
  std::string s;
  for (const std::string& l : aLines) s += l + "\r\n";
  return s;
}

// ---------------------------------------------------------------- car

TEST(CarService, FieldsAreReadAtTheirOffsetsAndKeptNowhere) {
  TTempDir dir;
  std::string bytes;
  // Twenty bytes "a" to "t": the first 15-byte field is whole, the second field is cut short by
  // the end of the file to "pqrst", and all later fields are empty.
  for (int i = 0; i < 20; ++i) bytes += static_cast<char>('a' + i);
  const std::string shortFile = dir.Write("short.car", bytes);
  const auto fields = lumitra::ReadCarFields(shortFile);
  EXPECT_EQ(fields[0], "abcdefghijklmno");
  EXPECT_EQ(fields[1], "pqrst");
  for (std::size_t i = 2; i < fields.size(); ++i) EXPECT_EQ(fields[i], "") << i;

  std::string longBytes;
  // The bytes cycle through 75 different characters, so within 75 bytes no two positions hold the
  // same character. Each field is then compared with the 15 bytes at its own offset.
  for (int i = 0; i < 120; ++i) longBytes += static_cast<char>('0' + i % 75);
  const auto all = lumitra::ReadCarFields(dir.Write("long.car", longBytes));
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i], longBytes.substr(static_cast<std::size_t>(lumitra::CarFieldOffsets[i]), 15)) << i;

  lumitra::TServiceRef<TVectCarManager> car;
  EXPECT_EQ(car->UnitFileName(), "VectCarManage");
  TVectCam cam;
  TUserInteractionScope ui;
  // A file too short for a job fails and leaves the job empty; the busy indication was raised at
  // least once and lowered again.
  EXPECT_FALSE(car->LoadCarFile(shortFile, cam, 0, uMM));
  EXPECT_TRUE(cam.CamSteps.empty());
  EXPECT_TRUE(cam.CamName.empty());
  EXPECT_EQ(ui.UI.BusyDepth, 0);
  EXPECT_GT(ui.UI.BusyCalls, 0);
  EXPECT_FALSE(car->LoadCarFile(dir.File("missing.car"), cam, 0, uMM));
  // LoadCarFile reports a missing file as false, while ReadCarFields throws std::system_error for
  // it.
  EXPECT_THROW(lumitra::ReadCarFields(dir.File("missing.car")), std::system_error);

  EXPECT_FALSE(car->SaveCarFile(dir.File("out.car"), cam, 0, nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.car")));
}

// ---------------------------------------------------------------- SVG

class SvgTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectSvgFileFileManager> svg;
  TTempDir dir;
  TUserInteractionScope ui;
  std::vector<std::string> log;

  void SetUp() override { svg->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); }); }
  // The service is shared between tests and the callbacks capture this fixture, so they are
  // cleared before the fixture is destroyed.
  void TearDown() override {
    svg->SetOnOutputLogInfo(nullptr);
    svg->SetOnRunningProgress(nullptr);
  }

  // The outputs are checked whatever the result: 2 and 4 digits, inch and omitted leading zeros
  // come back even for a missing file.
  bool Detect(const std::string& fn) {
    int32_t m = 0, n = 0;
    TValueUnit u = uMM;
    TXYDataType xy = xyDecimal;
    const bool r = svg->IsSVGFile(fn, m, n, u, xy, ccASCII);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(u, uInch);
    EXPECT_EQ(xy, xyLeadZeroOmitted);
    return r;
  }
};

TEST_F(SvgTest, SharesTheNetlistDefaults) {
  EXPECT_EQ(svg->UnitFileName(), "VectSvgFileManage");
  EXPECT_EQ(svg->OutputIntegralNum(), 2);
  EXPECT_EQ(svg->OutputDecimalNum(), 5);
  EXPECT_EQ(svg->MultipleRate(), 100000.0);
  EXPECT_TRUE(svg->OmitSameXY());
  // Both 0 and 2 end as 3.
  svg->SetOutputIntegralNum(0);
  EXPECT_EQ(svg->OutputIntegralNum(), 3);
  svg->SetOutputIntegralNum(2);
  EXPECT_EQ(svg->OutputIntegralNum(), 3);
}

TEST_F(SvgTest, FormatTestNeedsUnitsAndANetRecord) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    bool Result;
  };
  // Detection needs a units record and a net record in any order, with case ignored. The net line
  // must start with '3' and have "NET" from its fourth character on; "317 NET1", "017NET1" and a
  // bare "3" fail.
  const std::vector<TCase> cases = {
      {"units and NET1", {"C  x", "P  JOB  X", "P  UNITS CUST 0", "317NET1     U1"}, true},
      {"record first", {"  327net9", "p  units cust"}, true},
      {"units only", {"P  UNITS CUST 0", "999"}, false},
      {"job and net only", {"P  JOB  X", "317NET1"}, false},
      {"net not at the fourth character", {"P  UNITS CUST 0", "317 NET1"}, false},
      {"not a 3 line", {"P  UNITS CUST 0", "017NET1"}, false},
      {"short 3 line", {"P  UNITS CUST 0", "3"}, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(Detect(dir.Write("f.svg", Lines(c.Lines))), c.Result) << c.Name;

  std::vector<std::string> lines(999, "C");
  lines.push_back("P  UNITS CUST 0");
  lines.push_back("317NET1");
  EXPECT_TRUE(Detect(dir.Write("a.svg", Lines(lines))));
  EXPECT_EQ(svg->LineCounter(), 1001);
  lines.insert(lines.begin(), "C");
  EXPECT_FALSE(Detect(dir.Write("b.svg", Lines(lines))));
  EXPECT_EQ(svg->LineCounter(), 1001);

  EXPECT_FALSE(Detect(dir.File("missing.svg")));
}

TEST_F(SvgTest, ReaderLeavesAnEmptyRedLayer) {
  const std::string fn = dir.Write("board.svg", Lines({"P  UNITS CUST 0", "317NET1   U1   X100Y100"}));
  TVectLayer layer;
  int32_t b = 0;
  TVectManager::NewOneTLayerBlock(layer, b, "");
  layer.LyrName = "old";
  layer.LyrDataUnit = uMM;
  std::vector<std::string> captions;
  svg->SetOnRunningProgress([&](const std::string& c, std::uint8_t, const std::uint32_t*) { captions.push_back(c); });
  const TValueUnit mm = uMM;
  // The layer holds a units record and one net record, yet the load reports false and leaves the
  // layer empty.
  EXPECT_FALSE(svg->LoadSVGFile_TVectLayer(fn, layer, &mm, ccEBCDIC_CP037));
  EXPECT_EQ(layer.LyrColor, 255);
  EXPECT_EQ(layer.LyrDataSource, vtSVG);
  EXPECT_EQ(layer.LyrName, "board.svg");
  EXPECT_EQ(layer.LyrFileName, fn);
  // The layer reports inch although mm was requested: an empty layer is left in the unit the file
  // gave.
  EXPECT_EQ(layer.LyrDataUnit, uInch);  // an empty layer is not converted
  EXPECT_TRUE(layer.LyrBlocks.empty());
  EXPECT_TRUE(layer.LyrVectSymbols.empty());
  // The chosen character code selects the conversion procedure the service keeps for reading
  // lines.
  EXPECT_EQ(svg->FStringConvertProc, TCrsFileManager::GetCharCodeConvertProc(ccEBCDIC_CP037));
  EXPECT_EQ(svg->LineCounter(), 2);
  EXPECT_EQ(captions, std::vector<std::string>{""});
  EXPECT_EQ(ui.UI.BusyDepth, 0);
  // Six lines: memory, Open Begin, data unit, a timing line, Open End and a blank line.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].rfind("   SysMem:", 0), 0u);
  EXPECT_EQ(log[1], "*** Open " + fn + " Begin");
  EXPECT_EQ(log[2], "   DataUnit: Inch");
  EXPECT_EQ(log[3].rfind("    T: ", 0), 0u);
  EXPECT_EQ(log[4], "*** Open " + fn + " End");
  EXPECT_EQ(log[5], " ");

  // A missing file still prepares the layer.
  log.clear();
  // The layer is still named, and its source set, before the missing file is noticed, but nothing
  // is logged.
  EXPECT_FALSE(svg->LoadSVGFile_TVectLayer(dir.File("none.svg"), layer, nullptr, ccASCII));
  EXPECT_EQ(layer.LyrName, "none.svg");
  EXPECT_EQ(layer.LyrDataSource, vtSVG);
  EXPECT_TRUE(log.empty());
}

TEST_F(SvgTest, SaveCreatesAnEmptyFile) {
  TVectCam cam;
  int32_t l = 0;
  TVectManager::NewOneLayer(cam, "Top", l);
  // A layer of source vtNewCreated takes the output file name as its LyrFileName when saved.
  cam.CamSteps[0].StepLayers[0].LyrDataSource = vtNewCreated;
  const std::string fn = dir.Write("out.svg", "previous");
  // The earlier content "previous" is replaced by an empty file.
  EXPECT_TRUE(svg->SaveSVGFile_TVectCam(fn, cam, 0, 0, true, nullptr));
  EXPECT_EQ(std::filesystem::file_size(fn), 0u);
  EXPECT_EQ(cam.CamSteps[0].StepLayers[0].LyrFileName, fn);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "*** Save [ Panel ] / [ Top ] -> " + fn);
  EXPECT_EQ(log[2], "*** Save " + fn + " Success");

  // A layer read from a file keeps its file name.
  cam.CamSteps[0].StepLayers[0].LyrDataSource = vtGerber274X;
  cam.CamSteps[0].StepLayers[0].LyrFileName = "board.gbr";
  EXPECT_TRUE(svg->SaveSVGFile_TVectCam(dir.File("second.svg"), cam, 0, 0, false, nullptr));
  EXPECT_EQ(cam.CamSteps[0].StepLayers[0].LyrFileName, "board.gbr");

  // A step or layer index past either end fails without creating a file.
  for (const auto& [step, lyr] : std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
    EXPECT_FALSE(svg->SaveSVGFile_TVectCam(dir.File("never.svg"), cam, step, lyr, false, nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir.File("never.svg")));
  }
}

// ---------------------------------------------------------------- Illustrator

TVectSymbol PadWithExtents(double aW, double aH) {
  // The extents span aW by aH; the bounding-box line is built from this width and height, not from
  // the ellipse radius.
  TVectSymbol s;
  s.srSymbTp = stEllipse;
  s.Ellipse().ellipseRadX = 0.5;
  s.srMinMax.Left = 1.0;
  s.srMinMax.Right = 1.0 + aW;
  s.srMinMax.Bottom = -1.0;
  s.srMinMax.Top = -1.0 + aH;
  return s;
}

TEST(AiService, FixedFrameOfAnIllustratorFile) {
  // A width of 2.4 and a height of 0.5 give "0 0 2 0": 2.4 rounds to 2, and 0.5 rounds to the even
  // 0.
  const std::vector<std::string> lines = lumitra::AiFileLines(PadWithExtents(2.4, 0.5), "/tmp/x.ai", "NOW");
  lumitra::TServiceRef<TCrsFileManager> files;
  // The Creator line holds the program's file name with its folder removed.
  const std::string program = files->CrsExtractFileName(lumitra::ProgramFileName());
  const std::vector<std::string> expected = {
      "%!PS-Adobe-3.0",
      "%%Creator:" + program,
      "%%For: (Lumitra) (Unknown) (support@lumitra.example)",
      "%%LineType: (Poly Line)",
      "%%Title: (/tmp/x.ai)",
      "%%CreationDate: (NOW)",
      "%%BoundingBox:0 0 2 0",
      "%AI3_ColorUsage: Color",
      "%%DocumentProcessColors: Magenta Yellow Black",
      "%%CMYKCustomColor: 1.00 0.00 0.55 0.00 (Aqua)",
      "%%+ 0.00 0.00 0.00 1.00 (Black)",
      "%%+ 0.15 1.00 1.00 0.00 (Red)",
      "%%+ 1.00 0.20 1.00 0.00 (Green)",
      "%%+ 1.00 0.50 0.00 0.00 (Blue)",
      "%%DocumentNeededResources: procset Adobe_level2_AI5 1.0 0",
      "%%+ procset Adobe_IllustratorA_AI5 1.0 0",
      "%AI5_FileFormat 1.1",
      "%AI3_IncludePlacedImages",
      "%AI3_TemplateBox:0 0 2 0",
      "%AI3_DocumentPreview: None",
      "%%EndComments",
      "%%BeginProlog",
      "%%IncludeResource: procset Adobe_level2_AI5 1.0 0",
      "%%IncludeResource: procset Adobe_IllustratorA_AI5 1.0 0",
      "%%EndProlog",
      "%%BeginSetup",
      "Adobe_level2_AI5 /initialize get exec",
      "Adobe_IllustratorA_AI5 /initialize get exec",
      "%%EndSetup",
      "0 A",
      "0 O",
      "0 g",
      "0 G",
      "0 i",
      "2 J 0 j 1 w 2 M []0 d",
      "%AI3_Note:",
      "1 D",
      "%%PageTrailer",
      "gsave annotatepage grestore showpage",
      "%%Trailer",
      "Adobe_IllustratorA_AI5 /terminate get exec",
      "Adobe_level2_AI5 /terminate get exec",
      "%%EOF"};
  EXPECT_EQ(lines, expected);
}

TEST(AiService, BoundingBoxRoundsHalvesToEven) {
  const std::vector<std::pair<std::pair<double, double>, std::string>> cases = {
      {{2.5, 3.5}, "%%BoundingBox:0 0 2 4"},
      {{2.6, 0.49}, "%%BoundingBox:0 0 3 0"},
      {{10.0, 1.5}, "%%BoundingBox:0 0 10 2"}};
  for (const auto& [size, line] : cases)
    EXPECT_EQ(lumitra::AiFileLines(PadWithExtents(size.first, size.second), "f", "d")[6], line);
}

TEST(AiService, SaveWritesTheLinesOrNothing) {
  TTempDir dir;
  lumitra::TServiceRef<TVectAiFileManager> ai;
  EXPECT_EQ(ai->UnitFileName(), "VectAiFileManage");
  const std::string fn = dir.File("pad.ai");
  ASSERT_TRUE(ai->SaveAI(PadWithExtents(2.4, 0.5), fn));
  const std::string text = ReadBytes(fn);
  std::vector<std::string> lines;
  std::size_t p = 0;
  // Splits on CR LF; if trailing text lacks the pair, the assertion fails.
  while (p < text.size()) {
    const std::size_t e = text.find("\r\n", p);
    ASSERT_NE(e, std::string::npos) << "every line ends with CR LF";
    lines.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  // The 43 lines of the fixed frame in the previous test.
  ASSERT_EQ(lines.size(), 43u);
  EXPECT_EQ(lines[6], "%%BoundingBox:0 0 2 0");
  // The real date has the form YYYY-MM-DD hh:mm:ss. It is then replaced with "NOW" so the other 42
  // lines can be compared exactly, the title line holding the real file name.
  EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(%%CreationDate: \(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\))")))
      << lines[5];
  lines[5] = "%%CreationDate: (NOW)";
  EXPECT_EQ(lines, lumitra::AiFileLines(PadWithExtents(2.4, 0.5), fn, "NOW"));

  // An empty symbol gives no file; a file that cannot be written none either.
  const std::string none = dir.File("empty.ai");
  // A default-built symbol produces no file.
  EXPECT_FALSE(ai->SaveAI(TVectSymbol(), none));
  EXPECT_FALSE(std::filesystem::exists(none));
  // The missing folders are not created, so the save fails and no file appears.
  EXPECT_FALSE(ai->SaveAI(PadWithExtents(1, 1), dir.File("no/folder/x.ai")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("no/folder/x.ai")));
}

}  // namespace
