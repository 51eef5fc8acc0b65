// The main form: its window, its setting between runs, the open dialog and
// the ways the road ends before anything is written, the mapping of traced
// pixels to millimetres and the questions of a conversion that asks.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "IniFiles.h"
#include "MainForm.h"
#include "PictureFormats.h"
#include "QtUserInteraction.h"
#include "VectQueryer.h"

namespace {

using namespace lumitra::testing;

constexpr const char* kOpenFilter =
    "All Raster File(*.bmp;*.jpg;*.gif;*.wmf;*.tif;*.pcx;*.png)|*.bmp;*.jpg;*.gif;*.wmf;*.tif;*.pcx;*.png|"
    "All(*.*)|*.*";

// A disc and a bar: something for every stage of the road.
bool DiscAndBar(int x, int y) {
  const int dx = x - 15, dy = y - 15;
  return dx * dx + dy * dy <= 64 || (x >= 30 && x < 50 && y >= 8 && y < 22);
}

}  // namespace

TEST(MainForm, WindowAsDesigned) {
  TRunningProgram program;
  TMainForm& form = *program.Form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumitra"));
  EXPECT_EQ(form.size(), QSize(447, 136));
  EXPECT_EQ(form.Label1->text(), QStringLiteral("Image File"));
  EXPECT_EQ(form.Label1->geometry(), QRect(8, 27, 74, 13));
  EXPECT_EQ(form.edFn->geometry(), QRect(88, 24, 306, 21));
  EXPECT_EQ(form.sbLoad->text(), QStringLiteral("..."));
  EXPECT_EQ(form.sbLoad->geometry(), QRect(400, 24, 23, 22));
  EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST(MainForm, DefaultsWithoutSettingsFile) {
  TRunningProgram program;
  const TMainForm& form = *program.Form;
  EXPECT_EQ(form.LastExportRoot(), program.Env.ProgramDir.string() + "/");
  EXPECT_EQ(form.DataUnit(), uInch);
  EXPECT_EQ(form.DisplayUnit(), uInch);
  EXPECT_DOUBLE_EQ(form.InputBmpMmPerPxl(), 0.011);
  EXPECT_EQ(form.ActStep(), 0);
  EXPECT_EQ(form.ActLayer(), 0);
  EXPECT_FALSE(form.ShowChildSteps());
  EXPECT_TRUE(form.VectCam().CamSteps.empty());
}

// Starts the form over a settings file that holds another section and,
// unless `aValue` is null, `aKey` of `aSection`; `aCheck` sees the form.
template <class TCheck>
void StartWithSetting(const char* aSection, const char* aKey, const char* aValue, TCheck aCheck) {
  TAppTestEnvironment env;
  {
    TIniFile ini(env.SettingsFile().string());
    ini.WriteString("Other", "Key", "x");
    if (aValue) ini.WriteString(aSection, aKey, aValue);
    ASSERT_TRUE(ini.UpdateFile());
  }
  TScriptedUser user;
  lumitra::TApplicationUnits units;
  TMainForm form;
  aCheck(env, form);
}

TEST(MainForm, ExportFolderIsReadWithATrailingDelimiter) {
  struct TCase {
    const char* Stored;
    std::string Expected;  // empty: the default (the program's folder)
  };
  const std::vector<TCase> cases = {
      {"/some/folder", "/some/folder/"},
      {"/some/folder/", "/some/folder/"},
      {nullptr, ""},  // key missing
  };
  for (const TCase& c : cases) {
    StartWithSetting("TMainForm", "FLastExportRoot", c.Stored, [&](const TAppTestEnvironment& env, TMainForm& form) {
      EXPECT_EQ(form.LastExportRoot(), c.Expected.empty() ? env.ProgramDir.string() + "/" : c.Expected)
          << (c.Stored ? c.Stored : "(no key)");
    });
  }
}

TEST(MainForm, PicturePixelLimitIsReadFromTheSettings) {
  const struct {
    const char* Stored;  // null: key missing
    std::int64_t Expected;
  } cases[] = {{"500000000", 500000000},
               {"0", lumitra::kDefaultPicturePixelLimit},
               {nullptr, lumitra::kDefaultPicturePixelLimit}};
  for (const auto& c : cases) {
    StartWithSetting("Pictures", "PixelLimit", c.Stored, [&](const TAppTestEnvironment&, TMainForm&) {
      EXPECT_EQ(lumitra::PicturePixelLimit(), c.Expected) << (c.Stored ? c.Stored : "(no key)");
    });
    lumitra::SetPicturePixelLimit(0);
  }
}

TEST(MainForm, EveryExitWritesTheExportFolder) {
  TRunningProgram program;
  const std::string folder = program.Form->LastExportRoot();
  ASSERT_FALSE(std::filesystem::exists(program.Env.SettingsFile()));
  program.Restart();  // a run in which nothing was converted
  TIniFile ini(program.Env.SettingsFile().string());
  EXPECT_EQ(ini.ReadString("TMainForm", "FLastExportRoot", "missing"), folder);
}

TEST(MainForm, OpenDialogAsksForAPictureAndCancelEndsTheRoad) {
  TRunningProgram program;
  program.User.OpenAnswers.push_back(std::nullopt);
  int dialogs = 0;
  program.Form->SetImageProcessDialogExec(PressCancel(&dialogs));
  program.Form->sbLoad->click();

  ASSERT_EQ(program.User.OpenDialogs.size(), 1u);
  EXPECT_EQ(program.User.OpenDialogs[0].Title, "Open Image File");
  // Every readable format is offered, in the list of all pictures and on
  // its own.
  const std::string filter = program.User.OpenDialogs[0].Filter;
  const std::string first = filter.substr(0, filter.find('|'));
  ASSERT_EQ(first.rfind("All Raster File(*.bmp;", 0), 0u) << first;
  const std::string patterns = ";" + first.substr(16, first.size() - 17) + ";";
  for (const std::string& ext : lumitra::PictureFormatExtensions()) {
    EXPECT_NE(patterns.find(";*" + ext + ";"), std::string::npos) << ext;
  }
  for (const char* kind : {"|Photoshop Images(*.psd;*.pdd)|*.psd;*.pdd|",
                           "|Photoshop Large Documents(*.psb)|*.psb|", "|CompuServe Graphics Interchange Format(*.gif)|*.gif|"})
    EXPECT_NE(filter.find(kind), std::string::npos) << kind;
  EXPECT_EQ(filter.substr(filter.size() - 13), "|All(*.*)|*.*");
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(program.User.Messages.empty());
  EXPECT_TRUE(program.User.SaveDialogs.empty());
  EXPECT_TRUE(program.Form->edFn->text().isEmpty());
}

TEST(MainForm, PicturesThatCannotBeReadEndTheRoadSilently) {
  TRunningProgram program;
  const auto missing = program.Env.Work / "missing.bmp";
  const auto garbage = program.Env.Work / "garbage.bmp";
  std::ofstream(garbage) << "not a picture";
  int dialogs = 0;
  program.Form->SetImageProcessDialogExec(PressOkAt(125, &dialogs));
  for (const auto& file : {missing, garbage}) {
    program.User.OpenAnswers.push_back(file.string());
    program.Form->sbLoad->click();
    EXPECT_EQ(program.Form->edFn->text().toStdString(), file.string());
  }
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(program.User.Messages.empty());
  EXPECT_TRUE(program.User.SaveDialogs.empty());
  EXPECT_EQ(program.User.BusyDepth, 0);
}

TEST(MainForm, CancelInTheThresholdDialogEndsWithNoSaveDialogAndNoMessage) {
  TRunningProgram program;
  const auto picture = program.Env.Work / "logo.bmp";
  WritePicture(picture, ArtworkBitmap(60, 30, DiscAndBar));
  program.User.OpenAnswers.push_back(picture.string());
  int dialogs = 0;
  int busyOverDialog = -1;
  program.Form->SetImageProcessDialogExec([&](TVectImageProcessDlg& dlg) {
    busyOverDialog = program.User.BusyDepth;
    return PressCancel(&dialogs)(dlg);
  });
  program.Form->sbLoad->click();

  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(busyOverDialog, 0) << "no busy cursor over the dialog the user works in";
  EXPECT_TRUE(program.User.SaveDialogs.empty());
  EXPECT_TRUE(program.User.Messages.empty());
  EXPECT_EQ(program.Form->VectCam().CamName, "QuillmarkCam");
  EXPECT_TRUE(program.Form->VectCam().CamSteps.empty());
  EXPECT_GE(program.User.MaxBusyDepth, 1) << "the picture is loaded under the busy cursor";
  EXPECT_EQ(program.User.BusyDepth, 0);
}

TEST(MainForm, CancelInTheSaveDialogKeepsTheLayerAndShowsNothing) {
  TRunningProgram program;
  const auto picture = program.Env.Work / "logo.bmp";
  WritePicture(picture, ArtworkBitmap(60, 30, DiscAndBar));
  program.User.OpenAnswers.push_back(picture.string());
  program.User.SaveAnswers.push_back(std::nullopt);
  program.Form->SetImageProcessDialogExec(PressOkAt(125));
  program.Form->sbLoad->click();

  ASSERT_EQ(program.User.SaveDialogs.size(), 1u);
  EXPECT_EQ(program.User.SaveDialogs[0].Title, "Save Gerber274X File");
  EXPECT_EQ(program.User.SaveDialogs[0].Filter, "Gerber274X File (*.gbx)|*.gbx");
  EXPECT_EQ(program.User.SaveDialogs[0].InitialFolder, program.Env.ProgramDir.string() + "/");
  EXPECT_TRUE(program.User.Messages.empty());

  // The traced layer: step "Panel", named after the picture, from a raster.
  const TVectCam& cam = program.Form->VectCam();
  ASSERT_EQ(cam.CamSteps.size(), 1u);
  EXPECT_EQ(cam.CamSteps[0].StepName, "Panel");
  ASSERT_EQ(cam.CamSteps[0].StepLayers.size(), 1u);
  const TVectLayer& layer = cam.CamSteps[0].StepLayers[0];
  EXPECT_EQ(layer.LyrName, "logo.bmp");
  EXPECT_EQ(layer.LyrDataSource, vtRaster);
  EXPECT_EQ(layer.LyrFileName, picture.string());
  EXPECT_EQ(layer.LyrDataUnit, uInch);
  EXPECT_FALSE(TVectQueryer::IsEmpty_TVectLayer(layer));
  // The stored extents: the artwork (not the paper around it) from column
  // 7 to 49 and row 7 to 23, y upward, in inch at 0.011 mm per pixel, within
  // the fitting's tolerance.
  const double pxl = 0.011 / 25.3998;
  const TFRect& box = program.Form->ActHomeMinMax();
  EXPECT_NEAR(box.Left, 7 * pxl, 1.5 * pxl);
  EXPECT_NEAR(box.Right, 49 * pxl, 1.5 * pxl);
  EXPECT_NEAR(box.Bottom, (29 - 23) * pxl, 1.5 * pxl);
  EXPECT_NEAR(box.Top, (29 - 7) * pxl, 1.5 * pxl);
}

// Paper alone traces to nothing: the road ends without a save dialog.
TEST(MainForm, BlankPictureEndsTheRoadSilently) {
  TRunningProgram program;
  const auto picture = program.Env.Work / "blank.bmp";
  WritePicture(picture, ArtworkBitmap(40, 20, [](int, int) { return false; }));
  program.User.OpenAnswers.push_back(picture.string());
  program.Form->SetImageProcessDialogExec(PressOkAt(125));
  program.Form->sbLoad->click();
  EXPECT_TRUE(program.User.SaveDialogs.empty());
  EXPECT_TRUE(program.User.Messages.empty());
}

TEST(MainForm, FileDialogFiltersInQtForm) {
  EXPECT_EQ(lumitra::QtFileDialogFilter(kOpenFilter).toStdString(),
            "All Raster File (*.bmp *.jpg *.gif *.wmf *.tif *.pcx *.png);;All (*)");
  EXPECT_EQ(lumitra::QtFileDialogFilter("Gerber274X File (*.gbx)|*.gbx").toStdString(), "Gerber274X File (*.gbx)");
  EXPECT_EQ(lumitra::QtFileDialogFilter("View File(*.VHF)|*.vhf").toStdString(), "View File (*.vhf)");
  EXPECT_EQ(lumitra::QtFileDialogFilter("").toStdString(), "");
}

// The centre of pixel column x, row y of a picture W x H lands on
// (x, H - 1 - y) millimetres, exactly, for pictures of one pixel too; with
// the centre at the origin the centre pixel (W div 2, H div 2) is (0, 0).
TEST(MainForm, TracedPixelsMapExactlyToMillimetres) {
  TRunningProgram program;
  struct TCase {
    int W, H;
  };
  for (const TCase c : {TCase{100, 40}, TCase{7, 3}, TCase{1, 20}, TCase{20, 1}, TCase{1, 1}}) {
    for (const bool centred : {false, true}) {
      TR2vSymbol tree;
      TR2vSymbol child;
      std::vector<TFPoint> pixels = {{0, 0}, {double(c.W - 1), 0}, {double(c.W - 1), double(c.H - 1)},
                                     {0, double(c.H - 1)}, {double(c.W / 2), double(c.H / 2)}};
      for (const TFPoint& p : pixels) child.R2VPoints.Add(p);
      tree.TreeChilds.Add(child);
      const TBitmap bmp(c.W, c.H, pf8bit);
      program.Form->MapTraceToReal(bmp, tree, centred);

      const std::vector<TFPoint> mapped = tree.TreeChilds.head()->R2VPoints.Points();
      ASSERT_EQ(mapped.size(), pixels.size());
      std::size_t i = 0;
      for (const TFPoint& v : mapped) {
        const TFPoint& p = pixels[i++];
        double ex = p.X, ey = c.H - 1 - p.Y;
        if (centred) {
          ex -= c.W / 2;
          ey -= c.H - 1 - c.H / 2;
        }
        EXPECT_EQ(v.X, ex) << c.W << " x " << c.H << (centred ? " centred" : "") << ", pixel " << p.X << "," << p.Y;
        EXPECT_EQ(v.Y, ey) << c.W << " x " << c.H << (centred ? " centred" : "") << ", pixel " << p.X << "," << p.Y;
      }
    }
  }
}

// A conversion that asks: the questions in their order with their texts,
// the recommended values as defaults, and the answers taking effect.
TEST(MainForm, AskingConversionPutsItsQuestions) {
  TRunningProgram program;
  const auto picture = program.Env.Work / "ask.bmp";
  WritePicture(picture, ArtworkBitmap(60, 30, DiscAndBar));
  program.Form->SetImageProcessDialogExec(PressOkAt(125));
  program.Form->ResetCam();
  program.User.ConfirmAnswers = {true, true, true};
  program.User.InputAnswers = {std::nullopt, std::string("0.05"), std::string(" 0.002 "), std::string("0.001")};

  ASSERT_TRUE(program.Form->ImportRaster(picture.string(), true, nullptr));

  EXPECT_EQ(program.User.Questions,
            (std::vector<std::string>{"Negative Background?", "Auto Recognize Circle/Rectangle?", "Merge Same Size?"}));
  ASSERT_EQ(program.User.Inputs.size(), 4u);
  EXPECT_EQ(program.User.Inputs[0].Caption, "Set Circle Error Ratio.");
  EXPECT_EQ(program.User.Inputs[0].Prompt, "Circle Error Ratio ( Precise < Recommend:0.070 < Rough )");
  EXPECT_EQ(program.User.Inputs[0].Default, "0.070");
  EXPECT_EQ(program.User.Inputs[1].Caption, "Set Rect Error Ratio.");
  EXPECT_EQ(program.User.Inputs[1].Prompt, "Rect Error Ratio ( Precise < Recommend:0.070 < Rough )");
  EXPECT_EQ(program.User.Inputs[2].Caption, "Set Split Line Circle Min. Segment Length.");
  EXPECT_EQ(program.User.Inputs[2].Prompt, "Split Min. Seg. Length ( Recommend:0.0010 )");
  EXPECT_EQ(program.User.Inputs[2].Default, "0.0010");
  // A quarter pixel of 0.011 mm in inch at 25.3998 mm per inch: 0.000108.
  EXPECT_EQ(program.User.Inputs[3].Caption, "Set Merge Size Tol..");
  EXPECT_EQ(program.User.Inputs[3].Prompt, "Merge Size Tol. ( Recommend:0.0001 Inch )");
  EXPECT_EQ(program.User.Inputs[3].Default, "0.0001");

  const TVectCam& cam = program.Form->VectCam();
  ASSERT_EQ(cam.CamSteps.size(), 1u);
  EXPECT_FALSE(TVectQueryer::IsEmpty_TVectLayer(cam.CamSteps[0].StepLayers[0]));
  EXPECT_EQ(program.User.BusyDepth, 0);
}

// No to "Negative Background?": the paper is an island, the artwork holes
// in it, and without recognition and merge everything stays a region.
TEST(MainForm, AskingConversionOfANegativeWithoutRecognitionOrMerge) {
  TRunningProgram program;
  const auto picture = program.Env.Work / "ask.bmp";
  WritePicture(picture, ArtworkBitmap(60, 30, DiscAndBar));
  program.Form->SetImageProcessDialogExec(PressOkAt(125));
  program.Form->ResetCam();
  program.User.ConfirmAnswers = {false, false, false};

  ASSERT_TRUE(program.Form->ImportRaster(picture.string(), true, nullptr));
  EXPECT_TRUE(program.User.Inputs.empty());
  const TVectLayer& layer = program.Form->VectCam().CamSteps[0].StepLayers[0];
  int polygons = 0;
  for (const TVectSymbol& s : layer.LyrVectSymbols) {
    EXPECT_NE(s.srSymbTp, stRect);
    EXPECT_NE(s.srSymbTp, stEllipse);
    if (s.srSymbTp == stPolygon) ++polygons;
  }
  EXPECT_GE(polygons, 3);
  const double pxl = 0.011 / 25.3998;
  const TFRect& box = program.Form->ActHomeMinMax();
  EXPECT_NEAR(box.Right - box.Left, 60 * pxl, 1e-12) << "the paper, an island, spans the picture's pixels";
  EXPECT_NEAR(box.Top - box.Bottom, 30 * pxl, 1e-12);
}

TEST(MainForm, ValueThatIsNoNumberEndsTheConversionAndRestoresTheCursor) {
  TRunningProgram program;
  const auto picture = program.Env.Work / "ask.bmp";
  WritePicture(picture, ArtworkBitmap(60, 30, DiscAndBar));
  program.Form->SetImageProcessDialogExec(PressOkAt(125));
  program.Form->ResetCam();
  program.User.ConfirmAnswers = {true, true};
  program.User.InputAnswers = {std::string("0.07x")};

  EXPECT_THROW(program.Form->ImportRaster(picture.string(), true, nullptr), std::invalid_argument);
  EXPECT_EQ(program.User.BusyDepth, 0);
}

// The refill of a given layer: its contents replaced by the picture's, from
// a raster, its file name untouched; the job gets no layer.
TEST(MainForm, ImportIntoAGivenLayerRefillsIt) {
  TRunningProgram program;
  const auto picture = program.Env.Work / "refill.bmp";
  WritePicture(picture, ArtworkBitmap(60, 30, DiscAndBar));
  program.Form->SetImageProcessDialogExec(PressOkAt(125));
  TVectLayer layer;
  layer.LyrFileName = "kept";
  ASSERT_TRUE(program.Form->ImportRaster(picture.string(), false, &layer));
  EXPECT_EQ(layer.LyrName, "refill.bmp");
  EXPECT_EQ(layer.LyrDataSource, vtRaster);
  EXPECT_EQ(layer.LyrFileName, "kept");
  EXPECT_FALSE(TVectQueryer::IsEmpty_TVectLayer(layer));
  EXPECT_TRUE(program.Form->VectCam().CamSteps.empty());
}
