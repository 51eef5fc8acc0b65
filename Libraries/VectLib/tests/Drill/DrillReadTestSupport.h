#pragma once
// Shared pieces of the drill reading tests: what a layer read from a drill
// program drills (holes, slots and circles at every placement of their
// block, in inch), the same read back from gerbv's RS-274X export of a
// drill file, and the comparison of two such lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "M2dQueryer.h"
#include "M2dUnitSwitcher.h"
#include "Process.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectExcellonManager.h"
#include "VectTypeDefine.h"

namespace drill_read_test {

// Records the texts shown to the user.
class TMessageRecorder : public reader_test::TScriptedUserInteraction {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
};

// The Excellon service with its log lines collected and a user that
// records every message.
class ExcellonServiceTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectExcellonManager> exc;
  reader_test::TTempDir dir;
  TMessageRecorder ui;
  std::vector<std::string> log;

  void SetUp() override {
    lumitra::SetUserInteraction(&ui);
    exc->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
  }
  void TearDown() override {
    exc->SetOnOutputLogInfo(nullptr);
    lumitra::SetUserInteraction(nullptr);
  }
  bool Logged(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
};

// One hole (Slot false) or slot of a program, in inch; circles are holes
// with their path radius in Radius.
struct TFeature {
  bool Slot = false;
  TFPoint S;
  TFPoint E;
  double Dia = 0.0;
  double Radius = 0.0;
};

inline double ToInch(double v, TValueUnit aUnit) {
  double r = v;
  TM2dUnitSwitcher::UnitSwitchFromA2B(v, aUnit, uInch, r);
  return r;
}

inline TFPoint ToInch(const TFPoint& p, TValueUnit aUnit) { return {ToInch(p.X, aUnit), ToInch(p.Y, aUnit)}; }

// Everything the layer drills, each object at each placement of its block.
// Lines (slots and routs) are slots; full circles are holes with a radius.
inline std::vector<TFeature> Features(const TVectLayer& lyr) {
  std::vector<TFeature> r;
  const TValueUnit u = lyr.LyrDataUnit;
  for (const TLayerBlock& b : lyr.LyrBlocks) {
    std::vector<const TStepRepeat*> places;
    for (const TStepRepeat& p : b.lbStepRepeats) places.push_back(&p);
    if (places.empty()) places.push_back(nullptr);
    for (const TStepRepeat* place : places) {
      const lumitra::TExcellonStepRepeatXY f = TVectExcellonManager::SelectStepRepeatXYFunc(place);
      auto at = [&](const TFPoint& p) { return ToInch(f.Func(p, f.DatumnXY, f.CosA, f.SinA, f.MirrorX, f.ShiftXY), u); };
      for (const TBooleanLayer& bl : b.lbBooleanLayers)
        for (const TVectObject* o = bl.BLyrObjects.head(); o; o = o->next) {
          double dia = 0.0;
          if (o->objVectSymbId >= 0 && o->objVectSymbId < static_cast<int32_t>(lyr.LyrVectSymbols.size()))
            dia = ToInch(2.0 * lyr.LyrVectSymbols[static_cast<std::size_t>(o->objVectSymbId)].Ellipse().ellipseRadX, u);
          TFeature ft;
          ft.Dia = dia;
          switch (o->ObjType) {
            case otShape:
              ft.S = ft.E = at(o->Shape().oCXY);
              break;
            case otLine:
              ft.Slot = true;
              ft.S = at(o->Line().oLineSXY);
              ft.E = at(o->Line().oLineEXY);
              break;
            case otArc:
              ft.S = ft.E = at(o->Arc().oArcCXY);
              ft.Radius = ToInch(TM2dQueryer::Distance(o->Arc().oArcCXY, o->Arc().oArcStart), u);
              break;
          }
          r.push_back(ft);
        }
    }
  }
  return r;
}

// The features sorted by kind and position, so two lists compare item by
// item.
inline void SortFeatures(std::vector<TFeature>& f) {
  std::sort(f.begin(), f.end(), [](const TFeature& a, const TFeature& b) {
    if (a.Slot != b.Slot) return a.Slot < b.Slot;
    const double k1 = std::round(a.S.X * 1e3), k2 = std::round(b.S.X * 1e3);
    if (k1 != k2) return k1 < k2;
    const double l1 = std::round(a.S.Y * 1e3), l2 = std::round(b.S.Y * 1e3);
    if (l1 != l2) return l1 < l2;
    if (std::round(a.E.X * 1e3) != std::round(b.E.X * 1e3)) return a.E.X < b.E.X;
    return a.E.Y < b.E.Y;
  });
}

// The two lists hold the same features, positions within aTol inch and
// diameters within aDiaTol inch (a negative aDiaTol compares no sizes). A
// slot may run either way.
inline void ExpectSameFeatures(std::vector<TFeature> got, std::vector<TFeature> want, double aTol, double aDiaTol,
                               const std::string& aWhat) {
  auto normalise = [](std::vector<TFeature>& f) {
    for (TFeature& x : f)
      if (x.Slot && (x.E.X < x.S.X - 1e-9 || (std::fabs(x.E.X - x.S.X) <= 1e-9 && x.E.Y < x.S.Y))) std::swap(x.S, x.E);
    SortFeatures(f);
  };
  normalise(got);
  normalise(want);
  ASSERT_EQ(got.size(), want.size()) << aWhat;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(aWhat + " feature " + std::to_string(i));
    EXPECT_EQ(got[i].Slot, want[i].Slot);
    EXPECT_NEAR(got[i].S.X, want[i].S.X, aTol);
    EXPECT_NEAR(got[i].S.Y, want[i].S.Y, aTol);
    EXPECT_NEAR(got[i].E.X, want[i].E.X, aTol);
    EXPECT_NEAR(got[i].E.Y, want[i].E.Y, aTol);
    if (aDiaTol >= 0.0) {
      EXPECT_NEAR(got[i].Dia, want[i].Dia, aDiaTol);
    }
  }
}

inline std::string ReadText(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The factor that brings gerbv's inch of a metric file (25.4 mm) to the
// project's (25.3998 mm), so both stand for the same millimetres.
inline double GerbvMetricScale() { return ToInch(25.4, uMM); }

// gerbv's reading of a drill file: its RS-274X export parsed into flashes
// (holes) and drawn lines (slots), in inch, every length times aScale.
// aSaid receives what gerbv printed. False, with a test failure, when gerbv
// is missing or fails.
inline bool ReadWithGerbv(const std::string& aDrill, const std::string& aFolder, double aScale,
                          std::vector<TFeature>& aOut, std::string& aSaid) {
  aOut.clear();
  const std::string gerbv = lumitra::FindProgram("gerbv");
  if (gerbv.empty()) {
    ADD_FAILURE() << "gerbv is not installed (./setup.sh --deps installs it)";
    return false;
  }
  const std::string out = aFolder + "/gerbv-export.gbr";
  std::error_code ec;
  std::filesystem::remove(out, ec);
  lumitra::TProcessOptions options;
  options.OutputFile = aFolder + "/gerbv.log";
  lumitra::TProcess p;
  if (!p.Start(gerbv, {"-x", "rs274x", "-o", out, aDrill}, options)) {
    ADD_FAILURE() << "gerbv did not start";
    return false;
  }
  if (p.Wait(60000) != lumitra::TProcess::wrExited) {
    p.Terminate();
    ADD_FAILURE() << "gerbv did not end";
    return false;
  }
  aSaid = ReadText(options.OutputFile);
  const std::string text = ReadText(out);
  if (p.ExitCode() != 0 || text.empty()) {
    ADD_FAILURE() << "gerbv exported nothing: " << aSaid;
    return false;
  }
  // The export: %MOIN*% or %MOMM*%, %FSLAX<i><d>Y..*%, %ADD<n>C,<dia>*%,
  // G54D<n>* and G01X..Y..D01/D02/D03* lines.
  double scale = 1e-6, unit = aScale;
  std::vector<double> apertures(10000, 0.0);
  double dia = 0.0;
  TFPoint cur{0.0, 0.0};
  std::istringstream lines(text);
  std::string l;
  while (std::getline(lines, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    int n = 0, i = 0, d = 0;
    double v = 0.0;
    if (l == "%MOMM*%") unit = aScale / 25.4;
    if (std::sscanf(l.c_str(), "%%FSLAX%1d%1d", &i, &d) == 2) scale = std::pow(10.0, -d);
    if (std::sscanf(l.c_str(), "%%ADD%dC,%lf", &n, &v) == 2 && n >= 0 && n < 10000)
      apertures[static_cast<std::size_t>(n)] = v * unit;
    if (std::sscanf(l.c_str(), "G54D%d", &n) == 1 && n >= 0 && n < 10000) dia = apertures[static_cast<std::size_t>(n)];
    const std::size_t xp = l.find('X'), yp = l.find('Y'), dp = l.rfind('D');
    if (l.rfind("G01", 0) != 0 || dp == std::string::npos) continue;
    TFPoint p = cur;
    if (xp != std::string::npos) p.X = std::strtod(l.c_str() + xp + 1, nullptr) * scale * unit;
    if (yp != std::string::npos) p.Y = std::strtod(l.c_str() + yp + 1, nullptr) * scale * unit;
    const int code = std::atoi(l.c_str() + dp + 1);
    if (code == 3) {
      TFeature f;
      f.S = f.E = p;
      f.Dia = dia;
      aOut.push_back(f);
    } else if (code == 1) {
      TFeature f;
      f.Slot = true;
      f.S = cur;
      f.E = p;
      f.Dia = dia;
      aOut.push_back(f);
    }
    cur = p;
  }
  return true;
}

}  // namespace drill_read_test
