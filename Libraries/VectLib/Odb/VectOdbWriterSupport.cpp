#include "VectOdbWriterSupport.h"

#include <cmath>
#include <filesystem>
#include <ios>

#include "FileUtil.h"
#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "VectOdbManager.h"
#include "VectOdbReaderSupport.h"

namespace lumitra::odb {

TOdbTextWriter::TOdbTextWriter(const std::string& fn) : FFileName(fn) {
  FOut.open(fn, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!FOut.is_open()) throw std::ios_base::failure("cannot create the file " + fn);
}

void TOdbTextWriter::Line(const std::string& aLine) {
  FOut << aLine << "\r\n";
  if (!FOut) throw std::ios_base::failure("cannot write the file " + FFileName);
}

void TOdbTextWriter::Close() {
  FOut.flush();
  const bool good = static_cast<bool>(FOut);
  FOut.close();
  if (!good || FOut.fail()) throw std::ios_base::failure("cannot write the file " + FFileName);
}

std::string OdbLengthText(double aInch, int aDecimals) {
  std::string s = Format("%.*f", aDecimals, aInch);
  if (s.find('.') != std::string::npos)
    while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

namespace {

// The angle an arc sweeps, in degrees: (0, 360], a full circle when its
// ends meet.
double ArcSweep(const TFPoint& s, const TFPoint& e, const TFPoint& c, bool aCW) {
  if (TM2dQueryer::IsEqual_TFPoint(s, e)) return 360.0;
  double deg = 0.0;
  TM2dManager::VectorsAngle_Degree_ByOrient(s.X - c.X, s.Y - c.Y, e.X - c.X, e.Y - c.Y, aCW ? oCW : oCCW, deg);
  return std::fabs(deg);
}

// A point as a reader takes it back from the text written with aDecimals.
TFPoint ReadBack(const TFPoint& p, int aDecimals) {
  return TFPoint{OdbToFloat(OdbLengthText(p.X, aDecimals)), OdbToFloat(OdbLengthText(p.Y, aDecimals))};
}

}  // namespace

TOdbArcForm OdbArcForm(const TFPoint& aStart, const TFPoint& aEnd, const TFPoint& aCentre, bool aCW) {
  constexpr int WrittenDecimals = 4;
  constexpr int MostDecimals = 12;
  // Rounding moves an ordinary arc's sweep a little; an arc whose sweep
  // changes by more has turned into another arc (a hair into a ring).
  constexpr double SweepChangeAllowed = 90.0;
  TOdbArcForm form;
  if (TM2dQueryer::IsEqual_TFPoint(aStart, aEnd)) return form;
  const double sweep = ArcSweep(aStart, aEnd, aCentre, aCW);
  const auto keeps = [&](int d) {
    const TFPoint s = ReadBack(aStart, d), e = ReadBack(aEnd, d);
    return !TM2dQueryer::IsEqual_TFPoint(s, e) &&
           std::fabs(ArcSweep(s, e, ReadBack(aCentre, d), aCW) - sweep) <= SweepChangeAllowed;
  };
  if (keeps(WrittenDecimals)) return form;
  // An arc the writers' decimals do not keep gets decimals fine against
  // the distance of its ends: rounding moves them by a hundredth of it at
  // most.
  const double chord = std::hypot(aEnd.X - aStart.X, aEnd.Y - aStart.Y);
  for (int d = WrittenDecimals + 1; d <= MostDecimals; ++d) {
    if (0.5 * std::pow(10.0, -d) > chord / 100.0 && d < MostDecimals) continue;
    if (keeps(d)) {
      form.Decimals = d;
      return form;
    }
  }
  // No count keeps it: a sweep of a hair is the line between its ends; an
  // arc round all but a hair is a circle in any reader's eyes.
  form.Decimals = MostDecimals;
  form.AsLine = sweep < 180.0;
  return form;
}

bool CreateOdbFolder(const std::string& aDir) {
  const std::string dir = ExcludeTrailingDelimiter(aDir);
  if (dir.empty()) return false;
  std::error_code ec;
  if (!DirectoryExists(dir)) std::filesystem::create_directory(dir, ec);
  return DirectoryExists(dir);
}

bool OdbFileFolderExists(const std::string& fn) {
  const std::string dir = ExtractFilePath(fn);
  return dir.empty() || DirectoryExists(dir);
}

std::string OdbWrittenPath(const std::string& aDir, const std::string& aName) {
  return IncludeTrailingDelimiter(aDir) + TVectOdbManager::OdbFolderName(aName);
}

}  // namespace lumitra::odb
