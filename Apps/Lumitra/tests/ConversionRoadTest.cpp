// The whole road of a conversion as a user walks it: pick a picture, press
// OK in the "Image Process" dialog, type a name in the save dialog, read the
// message. Everything below the dialogs is the real library.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "MainForm.h"

namespace {

using namespace lumitra::testing;
namespace fs = std::filesystem;

// A disc of radius 18 and a bar of 20 x 12 pixels on white: a circle and a
// rectangle, each to become a flash.
constexpr int PictureW = 80;
constexpr int PictureH = 40;
bool DiscAndBar(int x, int y) {
  const int dx = x - 20, dy = y - 20;
  return dx * dx + dy * dy <= 18 * 18 || (x >= 46 && x < 66 && y >= 14 && y < 26);
}

// Only the bar.
bool Bar(int x, int y) { return x >= 46 && x < 66 && y >= 14 && y < 26; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The file without its comment lines (they carry the time of writing).
std::string WithoutComments(const std::string& gerber) {
  std::string out;
  for (const std::string& line : Lines(gerber))
    if (line.rfind("G04", 0) != 0) out += line + "\n";
  return out;
}

// One conversion through the form's button: the picture, OK at the
// threshold, the typed save name (Cancel when empty).
void Convert(TRunningProgram& program, const fs::path& picture, const std::string& saveAs,
             std::uint8_t threshold = 125) {
  program.User.OpenAnswers.push_back(picture.string());
  program.User.SaveAnswers.push_back(saveAs.empty() ? std::nullopt : std::optional<std::string>(saveAs));
  program.Form->SetImageProcessDialogExec(PressOkAt(threshold));
  program.Form->sbLoad->click();
}

// A 32-bit picture of the artwork: with alpha, dark artwork on a
// transparent background whose pixels store black, as many drawing
// programs write them; without, black on white with the fourth byte 0
// everywhere, as 32-bit pictures without alpha come.
TBitmap Picture32(bool withAlpha) {
  TBitmap bmp(PictureW, PictureH, pf32bit);
  for (int y = 0; y < PictureH; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < PictureW; ++x) {
      const bool dark = DiscAndBar(x, y);
      const std::uint8_t grey = withAlpha || dark ? 0 : 255;
      row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = grey;
      row[4 * x + 3] = withAlpha ? (dark ? 255 : 0) : 0;
    }
  }
  return bmp;
}

struct TPictureCase {
  const char* FileName;
  std::function<TBitmap()> Make;
};

}  // namespace

// Pictures of every bit depth the road takes: palette, true colour, true
// colour with and without alpha, black and white.
TEST(ConversionRoad, PicturesOfEveryDepthBecomeAGerberFile) {
  const std::vector<TPictureCase> cases = {
      {"palette.bmp", [] { return ArtworkBitmap(PictureW, PictureH, DiscAndBar, pf8bit); }},
      {"colour.bmp", [] { return ArtworkBitmap(PictureW, PictureH, DiscAndBar, pf24bit); }},
      {"alpha.png", [] { return Picture32(true); }},
      {"noalpha.bmp", [] { return Picture32(false); }},
      {"mono.bmp", [] { return ArtworkBitmap(PictureW, PictureH, DiscAndBar, pf1bit); }},
  };
  for (const TPictureCase& c : cases) {
    SCOPED_TRACE(c.FileName);
    TRunningProgram program;
    const fs::path picture = program.Env.Work / c.FileName;
    const TBitmap bmp = c.Make();
    WritePicture(picture, bmp);
    {
      TBitmap check;
      ASSERT_TRUE(lumitra::LoadPictureFile(picture.string(), check));
      ASSERT_EQ(check.PixelFormat(), bmp.PixelFormat()) << "the picture is read at the depth it was written";
    }
    const fs::path out = program.Env.Work / "out";
    fs::create_directories(out);
    const std::string stem = fs::path(c.FileName).stem().string();

    Convert(program, picture, (out / stem).string());

    ASSERT_EQ(program.User.Messages, (std::vector<std::string>{"[ " + stem + ".gbx ] Save Success."}));
    const fs::path gbx = out / (stem + ".gbx");
    ASSERT_TRUE(fs::exists(gbx));
    const TVectLayer& layer = program.Form->VectCam().CamSteps.at(0).StepLayers.at(0);
    EXPECT_EQ(layer.LyrName, c.FileName);
    EXPECT_EQ(layer.LyrFileName, picture.string());
    // The disc and the bar are flashed, and nothing else is.
    EXPECT_EQ(CountFlashes(ReadText(gbx)), 2);
    EXPECT_EQ(program.Form->LastExportRoot(), out.string() + "/");
  }
}

// The thresholded palette becomes two indexes before the trace: a grey
// ramp (black below the threshold, white from it on, converted 16 pixels a
// step) with noisy grey levels, a palette in another order (converted entry
// by entry) and a 1-bit picture of the same artwork give the same file. The
// width is no multiple of 16, so rows end in a piece converted pixel by
// pixel.
TEST(ConversionRoad, GreyRampShuffledPaletteAndBlackAndWhiteGiveTheSameFile) {
  constexpr int W = 83;
  const std::vector<TPictureCase> cases = {
      {"ramp.bmp",
       [] {
         TBitmap bmp(W, PictureH, pf8bit);
         std::vector<tagRGBQUAD> table(256);
         for (std::size_t i = 0; i < table.size(); ++i) {
           const auto v = static_cast<std::uint8_t>(i);
           table[i] = tagRGBQUAD{v, v, v, 0};
         }
         bmp.SetColorTable(table.data(), static_cast<int>(table.size()));
         for (int y = 0; y < PictureH; ++y) {
           std::uint8_t* row = bmp.ScanLine(y);
           for (int x = 0; x < W; ++x)
             row[x] = static_cast<std::uint8_t>(DiscAndBar(x, y) ? 10 + (7 * x + 3 * y) % 115
                                                                 : 125 + (5 * x + 11 * y) % 131);
         }
         return bmp;
       }},
      {"shuffled.bmp", [] { return ArtworkBitmap(W, PictureH, DiscAndBar, pf8bit); }},
      {"mono.bmp", [] { return ArtworkBitmap(W, PictureH, DiscAndBar, pf1bit); }},
  };
  std::vector<std::string> files;
  for (const TPictureCase& c : cases) {
    SCOPED_TRACE(c.FileName);
    TRunningProgram program;
    // One name for all: the file names its picture.
    const fs::path folder = program.Env.Work / fs::path(c.FileName).stem();
    fs::create_directories(folder);
    const fs::path picture = folder / "art.bmp";
    WritePicture(picture, c.Make());
    Convert(program, picture, (folder / "art").string());
    const fs::path gbx = folder / "art.gbx";
    ASSERT_TRUE(fs::exists(gbx));
    files.push_back(WithoutComments(ReadText(gbx)));
    EXPECT_EQ(CountFlashes(files.back()), 2);
  }
  EXPECT_EQ(files[0], files[1]);
  EXPECT_EQ(files[0], files[2]);
}

// The written file carries the ".gbx" extension whatever was typed; a name
// that the extension turns into that of an existing file is asked about.
TEST(ConversionRoad, TypedNamesGetTheGerberExtension) {
  TRunningProgram program;
  const fs::path picture = program.Env.Work / "logo.bmp";
  WritePicture(picture, ArtworkBitmap(PictureW, PictureH, DiscAndBar));
  const fs::path out = program.Env.Work / "out";
  fs::create_directories(out);
  const fs::path result = out / "result.gbx";

  Convert(program, picture, (out / "result.txt").string());
  EXPECT_TRUE(fs::exists(result));
  EXPECT_FALSE(fs::exists(out / "result.txt"));
  EXPECT_TRUE(program.User.Questions.empty()) << "result.gbx did not exist yet";

  // "result" now names the existing result.gbx, which the dialog never saw.
  fs::remove(result);
  std::ofstream(result) << "keep me";
  program.User.ConfirmAnswers.push_back(false);
  Convert(program, picture, (out / "result").string());
  ASSERT_EQ(program.User.Questions, (std::vector<std::string>{"[ result.gbx ] Already Exist, OverWrite?"}));
  EXPECT_EQ(ReadText(result), "keep me");
  ASSERT_EQ(program.User.Messages.size(), 1u) << "No ends the road silently";

  program.User.ConfirmAnswers.push_back(true);
  Convert(program, picture, (out / "result").string());
  EXPECT_EQ(program.User.Messages.back(), "[ result.gbx ] Save Success.");
  EXPECT_NE(ReadText(result), "keep me");

  // A name the dialog returned itself is not asked about again.
  program.User.Questions.clear();
  Convert(program, picture, result.string());
  EXPECT_TRUE(program.User.Questions.empty());
  EXPECT_EQ(program.User.Messages.back(), "[ result.gbx ] Save Success.");
}

TEST(ConversionRoad, SaveDialogOpensInTheLastExportFolderAlsoAfterARestart) {
  TRunningProgram program;
  const fs::path picture = program.Env.Work / "logo.bmp";
  WritePicture(picture, ArtworkBitmap(PictureW, PictureH, DiscAndBar));
  const fs::path first = program.Env.Work / "first";
  const fs::path second = program.Env.Work / "second";
  fs::create_directories(first);
  fs::create_directories(second);

  Convert(program, picture, (first / "a").string());
  Convert(program, picture, "");  // cancelled save: the folder stays
  EXPECT_EQ(program.User.SaveDialogs.at(1).InitialFolder, first.string() + "/");

  Convert(program, picture, (second / "b").string());
  program.Restart();
  Convert(program, picture, "");
  EXPECT_EQ(program.User.SaveDialogs.back().InitialFolder, second.string() + "/");

  // A folder deleted between runs is not offered; the dialog's own default
  // applies.
  fs::remove_all(second);
  program.Restart();
  Convert(program, picture, "");
  EXPECT_EQ(program.User.SaveDialogs.back().InitialFolder, "");
}

TEST(ConversionRoad, TwoConversionsInARowSaveOnlyTheSecondPicture) {
  std::string alone;
  {
    TRunningProgram program;
    const fs::path bar = program.Env.Work / "bar.bmp";
    WritePicture(bar, ArtworkBitmap(PictureW, PictureH, Bar));
    Convert(program, bar, (program.Env.Work / "alone").string());
    alone = ReadText(program.Env.Work / "alone.gbx");
  }
  ASSERT_FALSE(alone.empty());
  TRunningProgram program;
  const fs::path both = program.Env.Work / "both.bmp";
  const fs::path bar = program.Env.Work / "bar.bmp";
  WritePicture(both, ArtworkBitmap(PictureW, PictureH, DiscAndBar));
  WritePicture(bar, ArtworkBitmap(PictureW, PictureH, Bar));
  Convert(program, both, (program.Env.Work / "one").string());
  Convert(program, bar, (program.Env.Work / "two").string());

  const std::string second = ReadText(program.Env.Work / "two.gbx");
  EXPECT_EQ(CountFlashes(second), 1);
  EXPECT_EQ(WithoutComments(second), WithoutComments(alone));
  ASSERT_EQ(program.Form->VectCam().CamSteps.size(), 1u);
  EXPECT_EQ(program.Form->VectCam().CamSteps[0].StepLayers.size(), 1u);
}

// A file that cannot be written: the failure message, and the folder is
// remembered all the same.
TEST(ConversionRoad, FailedWriteIsReported) {
  TRunningProgram program;
  const fs::path picture = program.Env.Work / "logo.bmp";
  WritePicture(picture, ArtworkBitmap(PictureW, PictureH, DiscAndBar));
  const fs::path missing = program.Env.Work / "no such folder";
  Convert(program, picture, (missing / "x").string());
  EXPECT_EQ(program.User.Messages, (std::vector<std::string>{"File Save Fail"}));
  EXPECT_FALSE(fs::exists(missing / "x.gbx"));
  EXPECT_EQ(program.Form->LastExportRoot(), missing.string() + "/");
}

// A picture one pixel wide or high goes the whole road.
TEST(ConversionRoad, PicturesOfOnePixelWidthOrHeight) {
  for (const auto& [w, h] : {std::pair{1, 20}, std::pair{20, 1}}) {
    TRunningProgram program;
    const fs::path picture = program.Env.Work / "line.bmp";
    WritePicture(picture, ArtworkBitmap(w, h, [](int x, int y) { return x + y >= 5 && x + y < 12; }));
    Convert(program, picture, (program.Env.Work / "line").string());
    EXPECT_EQ(program.User.Messages, (std::vector<std::string>{"[ line.gbx ] Save Success."})) << w << " x " << h;
    // The area of the dark pixels 5 to 11 along the line, exactly where
    // they are: each pixel reaches half a pixel beyond its centre.
    const TFRect& box = program.Form->ActHomeMinMax();
    const double pxl = 0.011 / 25.3998;
    const TFRect expected = w == 1 ? TFRect{-0.5 * pxl, 14.5 * pxl, 0.5 * pxl, 7.5 * pxl}
                                   : TFRect{4.5 * pxl, 0.5 * pxl, 11.5 * pxl, -0.5 * pxl};
    EXPECT_NEAR(box.Left, expected.Left, 1e-12) << w << " x " << h;
    EXPECT_NEAR(box.Right, expected.Right, 1e-12) << w << " x " << h;
    EXPECT_NEAR(box.Bottom, expected.Bottom, 1e-12) << w << " x " << h;
    EXPECT_NEAR(box.Top, expected.Top, 1e-12) << w << " x " << h;
  }
}

// The layer written alone gives the file the road writes: the job has no
// child steps.
TEST(ConversionRoad, LayerAloneIsWrittenLikeTheJob) {
  TRunningProgram program;
  const fs::path picture = program.Env.Work / "logo.bmp";
  WritePicture(picture, ArtworkBitmap(PictureW, PictureH, DiscAndBar));
  Convert(program, picture, (program.Env.Work / "job").string());
  const fs::path alone = program.Env.Work / "alone" / "layer.gbx";
  fs::create_directories(alone.parent_path());
  ASSERT_TRUE(program.Form->SaveGerber(alone.string(), 0, 0, false));
  EXPECT_EQ(WithoutComments(ReadText(alone)), WithoutComments(ReadText(program.Env.Work / "job.gbx")));
  EXPECT_EQ(program.Form->LastExportRoot(), alone.parent_path().string() + "/");
  // Nothing to write: false, and no file.
  program.Form->ResetCam();
  EXPECT_FALSE(program.Form->SaveGerber((program.Env.Work / "empty.gbx").string(), 0, 0, true));
  EXPECT_FALSE(fs::exists(program.Env.Work / "empty.gbx"));
}

// The paper around the artwork is not written: artwork that touches the
// picture's border stays, and a picture without holes needs no clear
// polarity at all.
TEST(ConversionRoad, ArtworkAtTheBorderIsNotClearedByThePaper) {
  TRunningProgram program;
  const fs::path picture = program.Env.Work / "border.bmp";
  WritePicture(picture, ArtworkBitmap(PictureW, PictureH, [](int x, int y) {
                 return (x < 20 && y >= 10 && y < 20) || (x >= 40 && x < 52 && y < 8);
               }));
  Convert(program, picture, (program.Env.Work / "border").string());
  const std::string gerber = ReadText(program.Env.Work / "border.gbx");
  EXPECT_EQ(gerber.find("%LPC*%"), std::string::npos);
  // Both pieces are there, as a flash or as a region.
  int regions = 0;
  for (const std::string& line : Lines(gerber))
    if (line == "G36*") ++regions;
  EXPECT_EQ(CountFlashes(gerber) + regions, 2);
  const TVectLayer& layer = program.Form->VectCam().CamSteps.at(0).StepLayers.at(0);
  for (const TVectSymbol& s : layer.LyrVectSymbols) EXPECT_EQ(s.srIslandHole, ihIsland);
}
