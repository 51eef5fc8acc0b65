#pragma once
// What the application's tests share:
//  - TAppTestEnvironment: a private world for one test (home, XDG folders
//    and a program folder with a stand-in program file, so the settings
//    file, the language folder and the registry store all land in a
//    temporary folder that is removed at the end), with every service of
//    the program started as the program starts them;
//  - TScriptedUser: the user-interaction service played from a script: the
//    answers of the open and save dialogs, questions and input boxes are
//    queued by the test, and every message, dialog and question is kept;
//  - pictures written by the test in the formats the road reads.
#include <stdlib.h>

#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ApplicationUnits.h"
#include "Bitmap.h"
#include "Canvas.h"
#include "Format.h"
#include "MainForm.h"
#include "PictureFormats.h"
#include "Process.h"
#include "ProgramPaths.h"
#include "UserInteraction.h"
#include "VectImageProcessDlg.h"

namespace lumitra::testing {

namespace fs = std::filesystem;

class TScriptedUser final : public IUserInteraction {
 public:
  struct TFileDialog {
    std::string Title, Filter, InitialFolder;
  };
  struct TInput {
    std::string Caption, Prompt, Default;
  };

  // Answers, used in order; an empty optional is Cancel. A dialog or
  // question without a queued answer is a test failure and is cancelled.
  std::deque<std::optional<std::string>> OpenAnswers;
  std::deque<std::optional<std::string>> SaveAnswers;
  std::deque<bool> ConfirmAnswers;
  std::deque<std::optional<std::string>> InputAnswers;

  // What the program showed and asked.
  std::vector<std::string> Messages;
  std::vector<TFileDialog> OpenDialogs;
  std::vector<TFileDialog> SaveDialogs;
  std::vector<std::string> Questions;
  std::vector<TInput> Inputs;
  int BusyDepth = 0;
  int MaxBusyDepth = 0;

  TScriptedUser() { SetUserInteraction(this); }
  ~TScriptedUser() override { SetUserInteraction(nullptr); }
  TScriptedUser(const TScriptedUser&) = delete;
  TScriptedUser& operator=(const TScriptedUser&) = delete;

  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool Confirm(const std::string& text) override {
    Questions.push_back(text);
    if (ConfirmAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return false;
    }
    const bool answer = ConfirmAnswers.front();
    ConfirmAnswers.pop_front();
    return answer;
  }
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) override {
    Inputs.push_back({caption, prompt, value});
    const std::optional<std::string> answer = Next(InputAnswers, "input box " + caption);
    if (!answer) return false;
    value = *answer;
    return true;
  }
  bool SelectDirectory(std::string&) override {
    ADD_FAILURE() << "unexpected folder chooser";
    return false;
  }
  bool SelectOpenFile(const std::string& title, const std::string& filter, const std::string& initialFolder,
                      std::string& fileName) override {
    OpenDialogs.push_back({title, filter, initialFolder});
    return Answer(OpenAnswers, "open dialog", fileName);
  }
  bool SelectSaveFile(const std::string& title, const std::string& filter, const std::string& initialFolder,
                      std::string& fileName) override {
    SaveDialogs.push_back({title, filter, initialFolder});
    return Answer(SaveAnswers, "save dialog", fileName);
  }
  void SetBusyCursor(bool busy) override {
    BusyDepth += busy ? 1 : -1;
    if (BusyDepth > MaxBusyDepth) MaxBusyDepth = BusyDepth;
  }
  bool EscapePressed() override { return false; }

 private:
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& q, const std::string& what) {
    if (q.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return std::nullopt;
    }
    std::optional<std::string> a = q.front();
    q.pop_front();
    return a;
  }
  static bool Answer(std::deque<std::optional<std::string>>& q, const std::string& what, std::string& fileName) {
    const std::optional<std::string> a = Next(q, what);
    if (!a) return false;
    fileName = *a;
    return true;
  }
};

// The "Image Process" dialog answered by a user who sets the threshold and
// presses OK, or presses Cancel; the real dialog does the rest.
inline TImageProcessDialogExec PressOkAt(std::uint8_t aThreshold, int* aShown = nullptr) {
  return [aThreshold, aShown](TVectImageProcessDlg& dlg) {
    if (aShown) ++*aShown;
    dlg.SetDichotomyValue(aThreshold);
    dlg.OKBtn->click();
    return dlg.result();
  };
}

inline TImageProcessDialogExec PressCancel(int* aShown = nullptr) {
  return [aShown](TVectImageProcessDlg& dlg) {
    if (aShown) ++*aShown;
    dlg.CancelBtn->click();
    return dlg.result();
  };
}

class TAppTestEnvironment {
 public:
  TAppTestEnvironment() {
    std::string tmpl = (fs::temp_directory_path() / "lumitra-app-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    Root = tmpl;
    ProgramDir = Root / "bin";
    Work = Root / "work";
    for (const auto& d : {Root / "home", Root / "config", Root / "data", Work, ProgramDir}) fs::create_directories(d);
    ProgramFile = ProgramDir / "Lumitra";
    std::ofstream(ProgramFile) << "program";
    Set("HOME", (Root / "home").string());
    Set("XDG_CONFIG_HOME", (Root / "config").string());
    Set("XDG_DATA_HOME", (Root / "data").string());
    Set("XDG_CACHE_HOME", (Root / "cache").string());
    Set("XDG_STATE_HOME", (Root / "state").string());
    SetProgramFileNameOverride(ProgramFile.string());
  }

  ~TAppTestEnvironment() {
    SetProgramFileNameOverride("");
    for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  TAppTestEnvironment(const TAppTestEnvironment&) = delete;
  TAppTestEnvironment& operator=(const TAppTestEnvironment&) = delete;

  fs::path SettingsFile() const { return ProgramDir / "Lumitra.ini"; }

  fs::path Root, ProgramDir, Work, ProgramFile;

 private:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    FSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// A running program without its message loop: the private world, the
// services started in the program's order, the scripted user and the main
// form. Restart() takes the form down and builds a new one, as closing and
// starting the program again does.
class TRunningProgram {
 public:
  TRunningProgram() : FUnits(std::make_unique<TApplicationUnits>()), Form(std::make_unique<TMainForm>()) {}
  ~TRunningProgram() {
    Form.reset();
    FUnits.reset();
  }

  void Restart() {
    Form.reset();
    FUnits.reset();
    FUnits = std::make_unique<TApplicationUnits>();
    Form = std::make_unique<TMainForm>();
  }

  TAppTestEnvironment Env;
  TScriptedUser User;

 private:
  std::unique_ptr<TApplicationUnits> FUnits;

 public:
  std::unique_ptr<TMainForm> Form;
};

// ---------------------------------------------------------------- pictures

// A picture drawn by a function of the pixel: true is artwork (black on
// white paper).
using TArtwork = std::function<bool(int x, int y)>;

// Black artwork on white in the given format; palette formats get a table
// that does not start with black.
inline TBitmap ArtworkBitmap(int w, int h, const TArtwork& dark, TPixelFormat format = pf24bit) {
  TBitmap bmp(w, h, format);
  if (format == pf1bit || format == pf8bit) {
    std::vector<tagRGBQUAD> table(format == pf1bit ? 2 : 256);
    for (std::size_t i = 0; i < table.size(); ++i) {
      // Palette pictures store their colours in any order: here white first.
      const auto v = static_cast<std::uint8_t>(i == 0 ? 255 : (i == 1 ? 0 : i));
      table[i] = tagRGBQUAD{v, v, v, 0};
    }
    bmp.SetColorTable(table.data(), static_cast<int>(table.size()));
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, dark(x, y) ? clBlack : clWhite);
  return bmp;
}

inline void WritePicture(const fs::path& file, const TBitmap& bmp) {
  std::string error;
  ASSERT_TRUE(SavePictureFile(file.string(), bmp, {}, &error)) << file << ": " << error;
}

inline std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Apertures of the file: the letter of the standard aperture and its
// numbers, from lines such as "%ADD10C,0.0156*%" or "%ADD11R,0.02X0.01*%".
struct TAperture {
  char Kind;
  std::vector<double> Sizes;
};

inline std::vector<TAperture> Apertures(const std::string& gerber) {
  std::vector<TAperture> result;
  std::size_t at = 0;
  while ((at = gerber.find("%ADD", at)) != std::string::npos) {
    const std::size_t end = gerber.find('*', at);
    std::size_t p = at + 4;
    while (p < end && std::isdigit(static_cast<unsigned char>(gerber[p]))) ++p;
    const std::size_t comma = gerber.find(',', p);
    if (comma != std::string::npos && comma < end && comma == p + 1) {
      TAperture a{gerber[p], {}};
      const char* s = gerber.c_str() + comma + 1;
      while (s < gerber.c_str() + end) {
        double v = 0.0;
        const char* next = nullptr;
        if (!ParseDouble(s, v, &next)) break;
        a.Sizes.push_back(v);
        s = next;
        if (*s == 'X') ++s;
      }
      result.push_back(a);
    }
    at = end == std::string::npos ? gerber.size() : end;
  }
  return result;
}

// Whether the file has an aperture of the kind whose sizes, in pixels of
// 0.011 mm, are within aTolPxl of the sizes given.
inline bool HasAperture(const std::vector<TAperture>& apertures, char kind, std::vector<double> sizesPxl,
                        double aTolPxl = 1.5) {
  const double pxl = 0.011 / 25.3998;
  for (const TAperture& a : apertures) {
    if (a.Kind != kind || a.Sizes.size() < sizesPxl.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < sizesPxl.size(); ++i)
      if (std::fabs(a.Sizes[i] - sizesPxl[i] * pxl) > aTolPxl * pxl) same = false;
    if (same) return true;
  }
  return false;
}

// Flashes of the file: the coordinate lines ending in D03.
inline int CountFlashes(const std::string& gerber) {
  int n = 0;
  std::size_t at = 0;
  while ((at = gerber.find("D03*", at)) != std::string::npos) {
    ++n;
    at += 4;
  }
  return n;
}

// ---------------------------------------------------------------- gerbv as judge

// A picture as black and white: [y][x], true = dark.
using TMask = std::vector<std::vector<bool>>;

// The Gerber file drawn by gerbv on the pixel grid of the W x H picture it
// was made from (0.011 mm a pixel): pixel (x, y) is the point
// (x, H - 1 - y) x 0.011 mm, so the lower left corner of the drawing lies
// half a pixel below and left of the origin. gerbv draws at two or four
// device pixels a picture pixel, and a pixel is dark when at least half of
// it is covered: at one device pixel a picture pixel, or at three, gerbv
// snaps a flash of one picture pixel to fewer device pixels (or drops it),
// so lone pixels would look lost. Its window takes at most 2000 device
// pixels a side, so a larger picture is drawn in tiles. Empty, with
// gerbv's words in aError, when gerbv fails.
inline TMask RenderOnPixelGrid(const fs::path& aGerber, int W, int H, const fs::path& aWork, std::string& aError) {
  constexpr double MmPerPxl = 0.011;
  constexpr int MaxWindow = 2000;
  const int Fine = std::max({W, H, 1}) <= MaxWindow / 4 ? 4 : 2;
  const int Tile = MaxWindow / Fine;
  const std::string gerbv = FindProgram("gerbv");
  if (gerbv.empty()) {
    aError = "gerbv is one of the packages the tests need (setup.sh)";
    return {};
  }
  TMask drawn(static_cast<std::size_t>(H), std::vector<bool>(static_cast<std::size_t>(W), false));
  for (int y0 = 0; y0 < H; y0 += Tile)
    for (int x0 = 0; x0 < W; x0 += Tile) {
      const int tw = std::min(Tile, W - x0), th = std::min(Tile, H - y0);
      const fs::path rendered = aWork / (aGerber.stem().string() + ".rendered.png");
      TProcessOptions options;
      options.OutputFile = (aWork / "gerbv.txt").string();
      TProcess p;
      // The tile's lower left corner: column x0, the tile's lowest row.
      const double ox = (x0 - 0.5) * MmPerPxl;
      const double oy = (H - y0 - th - 0.5) * MmPerPxl;
      if (!p.Start(gerbv,
                   {"--export=png", "--dpi=" + Format("%.4f", Fine * 25.4 / MmPerPxl), "--units=mm",
                    "--origin=" + Format("%.6fx%.6f", ox, oy), "--window=" + Format("%dx%d", Fine * tw, Fine * th),
                    "--border=0", "--background=#FFFFFF", "--foreground=#000000", "--output=" + rendered.string(),
                    aGerber.string()},
                   options) ||
          p.Wait(60000) != TProcess::wrExited) {
        aError = "gerbv did not run";
        return {};
      }
      const QImage image(QString::fromStdString(rendered.string()));
      if (image.width() != Fine * tw || image.height() != Fine * th) {
        aError = "gerbv drew no picture of the size asked: " + ReadText(aWork / "gerbv.txt");
        return {};
      }
      for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
          int grey = 0;
          for (int dy = 0; dy < Fine; ++dy)
            for (int dx = 0; dx < Fine; ++dx) grey += qGray(image.pixel(Fine * x + dx, Fine * y + dy));
          drawn[static_cast<std::size_t>(y0 + y)][static_cast<std::size_t>(x0 + x)] = grey < 128 * Fine * Fine;
        }
    }
  return drawn;
}

}  // namespace lumitra::testing
