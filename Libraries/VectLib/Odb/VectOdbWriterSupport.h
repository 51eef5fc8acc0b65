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

// Writes the contour of a line-curve list: "OB x y <aLetter>" for its first
// point, "OS x y" for further poly-line points, an arc's start only when it
// is not the last point written, "OC ex ey cx cy Y|N" for arcs (Y for
// clockwise after aPlace, which flips the sense when aMirrors), nothing for
// Bezier items. With aClose an "OS" back to the first point follows when
// the last point differs from it. Points go through aPlace.
void WriteOdbLineCurveContour(TOdbTextWriter& w, const TLineCurveList& aList, const char* aLetter,
                              const std::function<TFPoint(const TFPoint&)>& aPlace, bool aMirrors, bool aClose);

}  // namespace lumitra::odb
