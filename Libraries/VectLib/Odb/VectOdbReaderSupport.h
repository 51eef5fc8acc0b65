#pragma once
// Pieces the ODB++ file readers share: a text file read line by line (CR LF,
// LF or CR, a missing last line end tolerated) that counts the characters it
// has handed out, the readers' progress rule, and the field and number
// conversions of the ODB++ grammars.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "M2dTypeDefine.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

namespace lumitra::odb {

// A text file opened for reading line by line. Opening a file that exists
// but cannot be read throws std::ios_base::failure, as does a read error.
class TOdbTextFile {
 public:
  explicit TOdbTextFile(const std::string& fn);
  TOdbTextFile(const TOdbTextFile&) = delete;
  TOdbTextFile& operator=(const TOdbTextFile&) = delete;

  // The next line without its end; false at the end of the file.
  bool ReadLine(std::string& aLine);
  // True when no further line follows.
  bool AtEnd() { return FIn.rdbuf()->sgetc() == std::char_traits<char>::eof(); }
  // Number of the line ReadLine gave last (1 for the first).
  int32_t LineNo() const { return FLineNo; }
  // Characters of the lines read so far, line ends not counted.
  double CharsRead() const { return FCharsRead; }
  double FileBytes() const { return FFileBytes; }

 private:
  std::ifstream FIn;
  int32_t FLineNo = 0;
  double FCharsRead = 0.0;
  double FFileBytes = 0.0;
};

// The readers' progress: before reading line k the percentage of the
// characters read so far (rounded, plus 1) is reported under the caption,
// at lines 1, 5001, 10001, ... (aFromFirstLine) or 5000, 10000, ... The
// closing call (empty caption, 0) is made when the object ends, also when
// an error ends the read.
class TOdbProgress {
 public:
  TOdbProgress(const TRunningProgressProc& aProc, std::string aCaption, bool aFromFirstLine);
  ~TOdbProgress();
  TOdbProgress(const TOdbProgress&) = delete;
  TOdbProgress& operator=(const TOdbProgress&) = delete;

  // Called before line aLineNo (1-based) is read.
  void BeforeLine(int32_t aLineNo, const TOdbTextFile& aFile) const;

 private:
  const TRunningProgressProc& FProc;
  std::string FCaption;
  bool FFromFirstLine;
};

// Reads every line of an existing file through aOnLine(line, lineNo), with
// progress.
template <class F>
void ForEachOdbLine(const std::string& fn, const TRunningProgressProc& aProgress, const std::string& aCaption,
                    bool aFromFirstLine, F&& aOnLine) {
  TOdbTextFile file(fn);
  TOdbProgress progress(aProgress, aCaption, aFromFirstLine);
  std::string line;
  while (!file.AtEnd()) {
    progress.BeforeLine(file.LineNo() + 1, file);
    if (!file.ReadLine(line)) break;
    aOnLine(line, file.LineNo());
  }
}

// Blanks and tabs removed at both ends.
std::string TrimBlanks(std::string_view s);
// Fields separated by runs of blanks and tabs.
std::vector<std::string> SplitBlankFields(std::string_view s);
// The decimal number of a field (blanks around it allowed); anything else
// throws lumitra::EConvertError.
double OdbToFloat(std::string_view s);
// The integer of a field (blanks around it allowed); anything else throws
// lumitra::EConvertError.
int32_t OdbToInt(std::string_view s);
// The text after the first "=" of the line up to its end; empty without "=".
std::string OdbValueAfterEqual(const std::string& aLine);
// aValue converted from aFrom to aTo.
double OdbConvertLength(double aValue, TValueUnit aFrom, TValueUnit aTo);
// The angle brought into [0, 360).
double OdbRegularDegree(double aDegree);
// The byte is a number character of the symbol-name grammar at position i:
// a digit, a point, or a sign directly followed by a digit.
bool IsOdbNumberChar(std::string_view s, std::size_t i);

// A feature line cut where its tail begins: the record part
// before the ";" that opens the tail and the tail after it (empty when the
// line has none). In a text record that ";" is the first after the line's
// last single quote, as the quoted text may hold semicolons; in every other
// record it is the line's first ";".
struct TOdbFeatureLine {
  std::string_view Record;
  std::string_view Tail;
};
TOdbFeatureLine CutOdbFeatureLine(std::string_view aLine, bool aTextRecord);

// What the tail of a feature record holds. Its parts follow one another
// behind ";" (a run of ";" counts as one): the attribute part "n[=v],..."
// and the feature's "ID=<number>" (in any case). The attribute part is the
// first part that is no ID; the first ID part gives the ID; further parts
// are ignored.
struct TOdbRecordTail {
  std::string Attributes;
  std::optional<uint64_t> FeatureId;
};
// An ID that is no unsigned integer throws lumitra::EConvertError, as any
// number of a record that does not convert.
TOdbRecordTail ReadOdbRecordTail(std::string_view aTail);

// The entry aName of the folder aDir (a trailing '/' is added to aDir). ODB++
// names are compared without regard to case: when no entry is spelt exactly
// so, an entry whose name differs only in ASCII case is taken; with none
// either, the path as spelt.
std::string OdbChildPath(const std::string& aDir, const std::string& aName);

// True when a name read from a job may name an entry of a folder: not
// empty, not "." or "..", and without a path delimiter or NUL, so that the
// entry stays inside the folder.
bool IsOdbEntryName(std::string_view aName);

// The unit line of a features or extension file ("UNITS=MM", "U INCH",
// "#U MM", any case): the unit of coordinates and of the sizes in symbol
// names (mil for inch and mil, micrometre for the metric units). False for
// another line (units unchanged).
bool ReadOdbUnitsLine(std::string_view aUpperLine, TValueUnit& aCoordUnit, TValueUnit& aSymbolUnit);

// Builds the outline items of a profile or a surface contour: poly-line
// items of at most three points that continue from the item before them,
// and arc items from the last point read.
class TOdbContourBuilder {
 public:
  // Appends what is pending, then starts a poly-line item at aXY.
  void Begin(TLineCurveList& aList, const TFPoint& aXY);
  // Adds a point; a full item goes into the list at once.
  void AddPoint(TLineCurveList& aList, const TFPoint& aXY);
  // Appends what is pending, then an arc item from the last point.
  void AddArc(TLineCurveList& aList, const TFPoint& aEndXY, const TFPoint& aCenterXY, TRotateOrient aOrient);
  // Appends the pending item when it has points.
  void Flush(TLineCurveList& aList);

 private:
  TLineCurve FPending;
  bool FHasPending = false;
  TFPoint FLastXY;
};

}  // namespace lumitra::odb
