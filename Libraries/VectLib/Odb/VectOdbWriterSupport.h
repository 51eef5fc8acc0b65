#pragma once
// Pieces the ODB++ file writers share: a text file written line by line
// that reports every failure as an exception, and the folder steps of the
// job writer.
#include <fstream>
#include <string>
#include <vector>

#include <functional>

#include "M2dTypeDefine.h"
#include "VectTypeDefine.h"

namespace lumitra::odb {

// A text file created (or overwritten) for writing; every line ends with
// CR LF. A file that cannot be created, or a write or close that fails,
// throws std::ios_base::failure naming the file.
class TOdbTextWriter {
 public:
  explicit TOdbTextWriter(const std::string& fn);
  TOdbTextWriter(const TOdbTextWriter&) = delete;
  TOdbTextWriter& operator=(const TOdbTextWriter&) = delete;
  ~TOdbTextWriter() = default;

  void Line(const std::string& aLine);
  void Lines(const std::vector<std::string>& aLines) {
    for (const std::string& s : aLines) Line(s);
  }
  // Flushes and closes; a failure throws.
  void Close();

 private:
  std::string FFileName;
  std::ofstream FOut;
};

// Creates one folder level; a folder that exists stays. True when the
// folder exists afterwards.
bool CreateOdbFolder(const std::string& aDir);
// True when the folder of the file path exists.
bool OdbFileFolderExists(const std::string& fn);
// aDir with a trailing '/' and the written (lower-case, harmless) form of aName.
std::string OdbWrittenPath(const std::string& aDir, const std::string& aName);

// A length in inch as the writers write it with aDecimals decimals: the
// trailing zeros removed, the point kept ("2.").
std::string OdbLengthText(double aInch, int aDecimals);

// How an arc (in inch) is written so that, read back, it draws as it did.
// The writers' 4 decimals can bring ends that lie a hair apart together,
// and equal ends read as a full circle; such an arc gets as many more
// decimals (up to 12) as keep its ends apart and its sweep what it was. An
// arc that no count keeps (its sweep vanishes) is the line between its
// ends. An arc whose ends meet is a full circle and stays one.
struct TOdbArcForm {
  int Decimals = 4;
  bool AsLine = false;
};
TOdbArcForm OdbArcForm(const TFPoint& aStart, const TFPoint& aEnd, const TFPoint& aCentre, bool aCW);

// Writes the contour of the line-curve items from aFirst up to aEnd (not
// included; null: the list's end): "OB x y <aLetter>" for its first point,
// "OS x y" for further poly-line points, an arc's start only when it is not
// the last point written, "OC ex ey cx cy Y|N" for arcs (Y for clockwise
// after aPlace, which flips the sense when aMirrors), nothing for Bezier
// items. An arc's end and centre, and the point it starts from, are
// written as OdbArcForm says. With aClose an "OS" back to the first point
// follows when the last point differs from it. Points go through aPlace.
void WriteOdbLineCurveContour(TOdbTextWriter& w, const TLineCurve* aFirst, const TLineCurve* aEnd,
                              const char* aLetter, const std::function<TFPoint(const TFPoint&)>& aPlace, bool aMirrors,
                              bool aClose);
inline void WriteOdbLineCurveContour(TOdbTextWriter& w, const TLineCurveList& aList, const char* aLetter,
                                     const std::function<TFPoint(const TFPoint&)>& aPlace, bool aMirrors,
                                     bool aClose) {
  WriteOdbLineCurveContour(w, aList.head(), nullptr, aLetter, aPlace, aMirrors, aClose);
}

}  // namespace lumitra::odb
