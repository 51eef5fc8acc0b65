/*
 * Reads the two file kinds of a bare-board electrical tester and writes an empty test program. A
 * test program is parsed line by line into two scratch layers, one for points on side 0 and one
 * for all other points. Each scratch layer that received a point is then copied as a new layer
 * into a step of the job and converted to the requested unit. An error log is parsed into fault
 * entries that are appended to the caller's list. Both reads store the text converter first, hold
 * a TReadRun for the busy cursor and the closing progress call, and pass StartRead before any line
 * is read; the line counter they use lives on the instance.
 */
#include "VectTestFileManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string_view>
#include <system_error>

#include "Format.h"
#include "M2dUnitSwitcher.h"
#include "MscUtility.h"
#include "StringManager.h"
#include "TextFields.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using lumitra::EConvertError;
using lumitra::Format;

// Positions of both files are in mils.
constexpr double MilsPerInch = 1000.0;
// A tester point is drawn as a round flash of 3 mil.
constexpr double PointRadiusInch = 0.0015;
// A point record with fewer comma-separated fields than this is skipped without an error; of
// these, only fields 0 to 3 and field 8 are read.
constexpr std::size_t PointRecordFields = 16;

// Keys recognised by ReadParameterLine, matched ignoring case; an unlisted key, and every listed
// key except PCB_Unit, is passed over.
constexpr std::array<std::string_view, 12> ParameterKeys = {
    "Part_number", "Test_point", "PCB_type",   "Art_type", "Isol_voltage", "Isol_volm",
    "Continuity_volm", "Line_space", "Thickness", "PCB_Unit", "Density",      "Area"};

using lumitra::IsAsciiDigit;

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// Fields between the divider characters; an empty field between two
// dividers is kept, so the fields keep their places.
std::vector<std::string> SplitKeepingEmpty(std::string_view s, std::string_view dividers) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = s.find_first_of(dividers, start);
    // Each pass takes the text up to the next divider, or the rest when none is left. So "1,,3"
    // gives "1", "" and "3", a trailing divider adds an empty last field, and an empty input gives
    // one empty field.
    fields.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return fields;
    start = p + 1;
  }
}

double ReadNumber(std::string field) {
  TStringManager::TrimLeadTailBlank(field);
  const double v = lumitra::StrictFieldToFloat(field);
  // A value the converter turns into infinity or NaN is refused, like text that does not convert.
  if (!std::isfinite(v)) throw EConvertError("'" + field + "' is not a valid floating point value");
  return v;
}

int32_t ReadInteger(std::string field) {
  TStringManager::TrimLeadTailBlank(field);
  return lumitra::StrictFieldToInt(field);
}

// The integer that follows the tag letter (either case) of a field such as
// "L1" or "N25"; a field without the letter does not convert.
int32_t ReadTaggedInteger(const std::string& field, char aLetter) {
  // The search set is the letter plus the letter shifted by the upper-to-lower distance, so only
  // an upper-case aLetter works. The first match counts: "L1" gives 1, "n25" with 'N' gives 25,
  // and whatever follows the letter must convert as an integer.
  const std::size_t p = field.find_first_of(std::string{aLetter, static_cast<char>(aLetter - 'A' + 'a')});
  if (p == std::string::npos) throw EConvertError("'" + field + "' is not a valid integer value");
  return ReadInteger(field.substr(p + 1));
}

// "X1234Y5678" or "1234Y5678": two numbers in mils, given in inches.
TFPoint ReadMilPosition(const std::string& field) {
  std::vector<std::string> parts;
  // Tracing "X1234Y5678": the two parts are 1234 and 5678, which become 1.234 and 5.678 inches.
  TStringManager::DivideString02("XYxy", field, &parts);
  TFPoint p;
  // Fewer than two numbers throw; parts after the second are ignored.
  if (parts.size() < 2) throw EConvertError("'" + field + "' is not a valid position");
  p.X = ReadNumber(parts[0]) / MilsPerInch;
  p.Y = ReadNumber(parts[1]) / MilsPerInch;
  return p;
}

// The two scratch layers of a test program, as the reader fills them.
TVectLayer NewTesterLayer(const std::string& fn, int32_t aIndex) {
  // Each scratch layer is in inches and holds one symbol, the round flash at table position 0 that
  // every point object names. The block made at the end is where ReadPointRecord appends; aIndex 0
  // gives "MxgL1" and 1 gives "MxgL2".
  TVectLayer lyr;
  lyr.LyrDataSource = vtTestFile;
  lyr.LyrName = Format("MxgL%d", aIndex + 1);
  lyr.LyrFileName = fn;
  lyr.LyrDataUnit = uInch;
  lyr.LyrOdbLayerInfo.ifContext = lcMISC;
  lyr.LyrOdbLayerInfo.ifType = ltNone;
  TVectSymbol symb;
  TVectManager::Create_TVectSymbol(symb, "Cir0", stEllipse, 0);
  symb.Ellipse().ellipseRadX = PointRadiusInch;
  symb.Ellipse().ellipseRadY = 0.0;
  lyr.LyrVectSymbols.push_back(std::move(symb));
  int32_t block = 0;
  TVectManager::NewOneTLayerBlock(lyr, block, "");
  return lyr;
}

// A parameter line: "key value". Only the unit key is looked at, and the
// file is in inches whatever it says; its value must still be an integer.
void ReadParameterLine(const std::string& aLine) {
  std::vector<std::string> fields;
  TStringManager::DivideString02(" \t", aLine, &fields);
  // A line with only a key carries no value and is skipped.
  if (fields.size() < 2) return;
  const auto key = std::find_if(ParameterKeys.begin(), ParameterKeys.end(), [&](std::string_view k) {
    return lumitra::SameTextAscii(fields[0], std::string(k));
  });
  // Only the unit key goes on. Its value must convert as an integer, or EConvertError leaves the
  // read, but the number itself is dropped and the layers stay in inches.
  if (key == ParameterKeys.end() || *key != "PCB_Unit") return;
  (void)ReadInteger(fields[1]);
}

// A point record: number, position, second position, side, four fields
// not read, net, and at least seven more.
void ReadPointRecord(const std::string& aLine, std::array<TVectLayer, 2>& aLayers) {
  // Empty fields are kept, so the net stays in field 8 even when the unread fields 4 to 7 are
  // blank.
  const std::vector<std::string> fields = SplitKeepingEmpty(aLine, ",");
  if (fields.size() < PointRecordFields) return;
  TVectObject obj;
  obj.ObjType = otShape;
  obj.objVectSymbId = 0;
  // A field here that does not convert throws EConvertError, which leaves the whole read.
  obj.Shape().oPinNo = ReadInteger(fields[0]);
  obj.Shape().oCXY = ReadMilPosition(fields[1]);
  obj.Shape().oGXY = ReadMilPosition(fields[2]);
  // The side picks the layer: "L0" goes to the first scratch layer, and any other number, negative
  // ones included, goes to the second.
  const int32_t side = ReadTaggedInteger(fields[3], 'L');
  obj.objExtInfo.oeNet = ReadTaggedInteger(fields[8], 'N');
  TVectLayer& lyr = aLayers[side == 0 ? 0 : 1];
  // Objects land in the first boolean layer of the last block, the one that NewTesterLayer set up.
  lyr.LyrBlocks.back().lbBooleanLayers.front().BLyrObjects.Add(std::move(obj));
}

// One fault record "S(x1,y1,side1,x2,y2,side2)" (or "O(...)"), its first
// letter already checked.
TTesterErrorEntry ReadFaultRecord(const std::string& aPiece, TValueUnit toUnit) {
  const std::size_t open = aPiece.find('(');
  if (open == std::string::npos) throw EConvertError("'" + aPiece + "' is not a valid fault record");
  // Example "S(100,200,B,300,400,T)": the text after "(" splits into "100", "200", "B", "300",
  // "400", "T" and a trailing empty field from ")". A record therefore needs at least six fields,
  // and fields beyond the sixth are ignored.
  const std::vector<std::string> f = SplitKeepingEmpty(std::string_view(aPiece).substr(open + 1), "(,)");
  if (f.size() < 6) throw EConvertError("'" + aPiece + "' is not a valid fault record");
  const auto coordinate = [&](const std::string& field) {
    double v = ReadNumber(field) / MilsPerInch;
    // Mils become inches and then the target unit; 100 gives 0.1 inch before the switch.
    TM2dUnitSwitcher::UnitSwitchFromA2B(v, uInch, toUnit, v);
    return v;
  };
  const auto side = [&](const std::string& field) {
    if (field.empty()) throw EConvertError("'" + aPiece + "' has no side");
    // Only "B" in either case gives side 0; "T" or any other non-empty text gives 1.
    return lumitra::SameTextAscii(field, "B") ? 0 : 1;
  };
  TTesterErrorEntry e;
  // Callers pass only pieces that start with S or O, so every non-S piece is an open.
  e.Kind = lumitra::UpCaseAscii(aPiece[0]) == 'S' ? 1 : 0;
  e.FirstX = coordinate(f[0]);
  e.FirstY = coordinate(f[1]);
  e.FirstSide = side(f[2]);
  e.SecondX = coordinate(f[3]);
  e.SecondY = coordinate(f[4]);
  e.SecondSide = side(f[5]);
  return e;
}

// The fault records of one log line, appended to the list.
void ReadErrorLogLine(const std::string& aLine, TValueUnit toUnit, TTesterErrorList& aList) {
  // The records start after the first "|" that a record letter follows.
  // Looking for "|O" before "|S" would drop the shorts that stand in front
  // of the first open of a line.
  std::size_t bar = std::string::npos;
  // Example "12|X|S(1,2,B,3,4,T)": the first bar is followed by X and is passed over, and the
  // second bar is kept. A bar at the very end of the line tests as '\0'.
  for (std::size_t p = aLine.find('|'); p != std::string::npos; p = aLine.find('|', p + 1)) {
    const char c = p + 1 < aLine.size() ? lumitra::UpCaseAscii(aLine[p + 1]) : '\0';
    if (c == 'O' || c == 'S') {
      bar = p;
      break;
    }
  }
  // A line without such a bar holds no fault records and adds nothing.
  if (bar == std::string::npos) return;
  std::string text = aLine.substr(bar + 1);
  // Blanks are deleted before splitting, so the fields inside a record carry none.
  TStringManager::DeleteAllBlank(text);
  // Any of these five characters ends a record. Commas are not dividers, so a record stays whole.
  // Empty pieces from adjacent dividers, and pieces led by another letter, are skipped.
  for (const std::string& piece : SplitKeepingEmpty(text, "|#$%^")) {
    if (piece.empty()) continue;
    const char c = lumitra::UpCaseAscii(piece[0]);
    if (c == 'S' || c == 'O') aList.push_back(ReadFaultRecord(piece, toUnit));
  }
}

// The busy cursor of a read and its closing progress call, on every way
// out.
class TReadRun {
 public:
  // Each read builds its TReadRun before its try block, so EndProgress runs on every return and
  // also while an EConvertError leaves the read; the busy cursor lives as long as the object.
  explicit TReadRun(const lumitra::TNetlistServiceSettings& aSvc) : FSvc(aSvc) {}
  ~TReadRun() { FSvc.EndProgress(); }
  TReadRun(const TReadRun&) = delete;
  TReadRun& operator=(const TReadRun&) = delete;

 private:
  lumitra::TBusyCursor FBusy;
  const lumitra::TNetlistServiceSettings& FSvc;
};

}  // namespace

// ---------------------------------------------------------------- the service

void TVectTestFileManager::InitialiseInstance() {
  // The frame's own setup runs first, then the shared number settings are reset.
  TServiceFrame<TVectTestFileManager>::InitialiseInstance();
  ResetNetlistSettings();
}

void TVectTestFileManager::Clear_TErrorLogList(TTesterErrorList* aErrorList) {
  if (aErrorList) aErrorList->clear();
}

void TVectTestFileManager::Release_TErrorLogList(std::unique_ptr<TTesterErrorList>& aErrorList) {
  if (!aErrorList) return;
  Clear_TErrorLogList(aErrorList.get());
  aErrorList.reset();
}

bool TVectTestFileManager::StartRead(const std::string& fn) const {
  // When the memory check declines, no "Begin" line is written and the caller returns false.
  if (!lumitra::ConfirmFileFitsMemory(*this, fn)) return false;
  Log(Format("*** %s %s %s", "Open", fn.c_str(), "Begin"));
  return true;
}

// ---------------------------------------------------------------- format test

bool TVectTestFileManager::IsTestFileFile(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN,
                                          TValueUnit& aDataUnit, TXYDataType& aXYDataType, TCharCode TextCode) {
  // The shared header scan of the other netlist format does the work and leaves FLineCounter where
  // that scan stopped.
  return lumitra::IsIpc356UnitsAndNetFile(*this, fn, FLineCounter, IntegralNumM, DecimalNumN, aDataUnit, aXYDataType,
                                          TextCode);
}

// ---------------------------------------------------------------- test program

bool TVectTestFileManager::LoadTestFile_MasonMxg(const std::string& fn, TVectCam& aVectCam, int32_t aStep,
                                                 TValueUnit assignDataUnit, TCharCode TextCode) {
  lumitra::TServiceRef<TCrsFileManager> files;
  // A missing file returns before the job is touched. From here on, the job's path and name are
  // set even when the read later fails.
  if (!files->CrsFileExists(fn)) return false;
  const uint32_t startTick = lumitra::GetTickCount();
  const std::string shortName = files->CrsExtractFileName(fn);
  aVectCam.CamFullJobPath = fn;
  aVectCam.CamName = shortName;
  StoreConverter(TextCode);
  // The converter is stored before any line is read. TReadRun is built outside the try block, so
  // its destructor also runs when bad_alloc is caught.
  TReadRun run(*this);

  try {
    if (!StartRead(fn)) return false;
    std::array<TVectLayer, 2> layers = {NewTesterLayer(fn, 0), NewTesterLayer(fn, 1)};

    // Section 0 is the start value, so parameter lines before any header are read as parameters;
    // section 2, the summary, reads nothing.
    int32_t section = 0;
    const bool read = lumitra::ReadNetlistLines(*this, fn, FLineCounter, [&](const std::string& aLine) {
      std::string line = aLine;
      TStringManager::TrimLeadTailBlank(line);
      if (line.empty()) return;
      // Lines starting with ';' only switch sections by the header text they contain; a ';' line
      // naming no known header leaves the section as it was.
      if (line[0] == ';') {
        if (Contains(line, "Test parameter table"))
          section = 0;
        else if (Contains(line, "Test Points Netlist/attribute table"))
          section = 1;
        else if (Contains(line, "Netlist Summary"))
          section = 2;
      } else if (section == 0 && !IsAsciiDigit(line[0])) {
        // In the parameter section, lines starting with a digit are skipped; in the point section,
        // only those lines are read.
        ReadParameterLine(line);
      } else if (section == 1 && IsAsciiDigit(line[0])) {
        ReadPointRecord(line, layers);
      }
    });
    // A failed line read returns false; the job then has its new path and name but no layer.
    if (!read) return false;

    bool added = false;
    for (std::size_t k = 0; k < layers.size(); ++k) {
      // An empty scratch layer, such as the second one when every point is on side 0, is not
      // copied.
      if (TVectQueryer::IsEmpty_TVectLayer(layers[k])) continue;
      // The job is made usable first, so that the layers are counted in the
      // step the new layer goes to.
      int32_t step = aStep;
      // A fresh copy of aStep is passed on each round because CheckAndUpdate01 may change it. The
      // size taken next is the index just past the step's last layer, and CheckAndUpdate is called
      // with that index.
      TVectManager::CheckAndUpdate01(aVectCam, step, nullptr);
      int32_t lyr = static_cast<int32_t>(aVectCam.CamSteps[static_cast<std::size_t>(step)].StepLayers.size());
      TVectManager::CheckAndUpdate(aVectCam, step, lyr, nullptr, true);
      TVectLayer& to = aVectCam.CamSteps[static_cast<std::size_t>(step)].StepLayers[static_cast<std::size_t>(lyr)];
      TVectManager::Copy_TVectLayer01(layers[k], to, false);
      // The scratch positions are in inches, so the unit is set to inches before converting to
      // assignDataUnit.
      to.LyrDataUnit = uInch;
      TVectManager::ChangeDataUnit_TVectLayer(to, assignDataUnit);
      double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
      TVectQueryer::GetMinMax_TVectLayer(to, minX, minY, maxX, maxY, to.LyrDataUnit, nullptr, nullptr, nullptr,
                                         nullptr);
      // A name left empty by the copy falls back to the short file name and the 0-based k; k of 1
      // gives the short name followed by "-L1".
      if (to.LyrName.empty()) to.LyrName = Format("%s-L%d", shortName.c_str(), static_cast<int32_t>(k));
      added = true;
    }
    LogReadEnd(fn, assignDataUnit, startTick);
    // True only when at least one scratch layer was copied in.
    return added;
  } catch (const std::bad_alloc&) {
    // Only an allocation failure is turned into false; EConvertError passes to the caller.
    return false;
  }
}

// ---------------------------------------------------------------- error log

bool TVectTestFileManager::LoadErrLog_MasonErp(const std::string& fn, TTesterErrorList* aErrorLogList,
                                               TValueUnit assignDataUnit, TCharCode TextCode) {
  // The null check comes before clearing, so a null list is left alone. The clear comes before the
  // existence check, so a missing file leaves an empty list.
  if (!aErrorLogList) return false;
  Clear_TErrorLogList(aErrorLogList);
  {
    lumitra::TServiceRef<TCrsFileManager> files;
    if (!files->CrsFileExists(fn)) return false;
  }
  const uint32_t startTick = lumitra::GetTickCount();
  StoreConverter(TextCode);
  TReadRun run(*this);

  try {
    if (!StartRead(fn)) return false;
    const bool read = lumitra::ReadNetlistLines(*this, fn, FLineCounter, [&](const std::string& aLine) {
      // Entries go straight into the caller's list, so those read before a throwing record stay
      // there.
      ReadErrorLogLine(aLine, assignDataUnit, *aErrorLogList);
    });
    if (!read) return false;
    LogReadEnd(fn, assignDataUnit, startTick);
    // A log that reads without any fault record gives false.
    return !aErrorLogList->empty();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void TVectTestFileManager::LogReadEnd(const std::string& fn, TValueUnit assignDataUnit, uint32_t aStartTick) const {
  // Without an output handler, no closing line is written at all.
  if (!FOnOutputLogInfo) return;
  Log(Format("   DataUnit: %s -> %s", UnitDisplayName(uInch), UnitDisplayName(assignDataUnit)));
  Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - aStartTick)));
  Log(Format("*** %s %s %s", "Open", fn.c_str(), "End"));
  Log(" ");
}

// ---------------------------------------------------------------- writer

bool TVectTestFileManager::SaveTestFile_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep,
                                                 int32_t aLyr, const TValueUnit* /*pOutputUnit*/) {
  // Both indices are checked against the job before anything is created, so a bad step or layer
  // makes no file.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aLyr < 0 || static_cast<std::size_t>(aLyr) >= step.StepLayers.size()) return false;
  TVectLayer& lyr = step.StepLayers[static_cast<std::size_t>(aLyr)];
  try {
    // The layer's content is not written; only the formatted save line is passed along with fn. A
    // system_error from creating the file gives false and leaves the layer's file name unchanged.
    lumitra::CreateEmptyNetlistFile(
        *this, fn,
        Format("*** %s [ %s ] / [ %s ] -> %s", "Save", step.StepName.c_str(), lyr.LyrName.c_str(), fn.c_str()));
  } catch (const std::system_error&) {
    return false;
  }
  // Only a layer made in the system takes fn as its file name; layers read from files keep theirs.
  if (lyr.LyrDataSource == vtNewCreated) lyr.LyrFileName = fn;
  return true;
}
