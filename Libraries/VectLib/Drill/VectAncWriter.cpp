// The ANC router program of a SynTech controller: the drill writer's walk
// with every object cut as a path (rapid move, tool-length compensation,
// coolant, Z moves, feed down, cutting moves, coolant off), and the
// Excellon service's operation that writes it.
#include <ctime>

#include "Format.h"
#include "M2dQueryer.h"
#include "StringManager.h"
#include "UserInteraction.h"
#include "VectDrillWriter.h"
#include "VectExcellonManager.h"

namespace lumitra {

namespace {

std::string Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char date[64] = {0};
  char time[64] = {0};
  std::strftime(date, sizeof date, "%x", &tm);
  std::strftime(time, sizeof time, "%X", &tm);
  return Format("%s %s", date, time);
}

}  // namespace

void TDrillWriter::AncHeader() {
  const TVectLayer& lyr = FCam.CamSteps[static_cast<std::size_t>(FStep)].StepLayers[static_cast<std::size_t>(FLyr)];
  Line(Format("(FILE NAME = %s)", lyr.LyrName.c_str()));
  Line(Format("(CREATE DATE = %s)", Now().c_str()));
  Line(Format("(CYCLE TIME = %s)", ""));
  // The digit field is zeros padded to a precision: IntegralNum 2 and DecimalNum 4 give
  // "(METRIC,TZ,00.0000)"; a precision of 0 prints no digit at all for the value 0.
  Line(Format("(%s,TZ,%.*d.%.*d)", FOutUnit == uInch ? "INCH" : "METRIC", static_cast<int>(FSet.IntegralNum), 0,
              static_cast<int>(FSet.DecimalNum), 0));
  // In this dialect BuildTools writes each tool as a parenthesised remark here, inside the header,
  // instead of an M48 table.
  BuildTools();
  Line(" ");
  // Absolute mode with cutter and length compensation cancelled, Z sent to machine zero, then work
  // offset G54 selected before any tool.
  Line("G90 G40 G49");
  Line("G90 G53 Z0");
  Line("G90 G54");
}

void TDrillWriter::AncToolStart(const TTool& aTool) {
  // Every tool starts the spindle at the same fixed speed; the diameter in the remark is in the
  // output unit through DiaText.
  Line(Format("T%d (T%d - DIA = %s)", aTool.No, aTool.No, DiaText(2.0 * aTool.Radius).c_str()));
  Line("M03 S33000");
}

void TDrillWriter::AncFooter() {
  // Retract, Z to machine zero with coolant off, Y to machine zero with spindle stop, program end,
  // then the closing percent sign.
  Line("G0 Z25.");
  Line("G90 G53 Z0 M09");
  Line("G90 G53 Y0 M05");
  Line("M30");
  Line("%");
}

void TDrillWriter::AncPathStart() {
  // The table has entries 0 to 99; a tool numbered beyond it has no feed.
  const double feed = FCurTool >= 0 && FCurTool < static_cast<int32_t>(FSet.NcTools.size())
                          ? FSet.NcTools[static_cast<std::size_t>(FCurTool)].ncFeed
                          : 0.0;
  // The length offset register named by H is the tool's own number.
  Line(Format("%s H%d", "G43", FCurTool));
  Line("M08");
  Line("G0 Z25.");
  Line("G0 Z10.");
  // The feed is rounded to a whole number and written with a trailing point, e.g. 1500.4 gives
  // "F1500."; a tool without a table entry gets "F0.".
  Line(Format("G1 Z-1. F%d.", RoundToInt32(feed)));
}

// SetLast records the rapid's target, so EndWords can leave out an axis the cut does not change
// before coolant goes off.
void TDrillWriter::AncStraightPath(const TFPoint& S, const TFPoint& E) {
  Line(FullXY(S, "G0 X%s Y%s"));
  SetLast(S);
  AncPathStart();
  Line("G1" + EndWords(E, " X%s Y%s"));
  Line("M09");
}

// Callers pass a non-empty list: WriteObject returns before calling this on an empty one.
void TDrillWriter::AncPolyPath(const std::vector<TFPoint>& aPoints) {
  Line(FullXY(aPoints.front(), "G0 X%s Y%s"));
  SetLast(aPoints.front());
  AncPathStart();
  // PathPoint skips a point equal to the last one, and with trimming on it writes just the axis
  // words, without a G1 word.
  for (std::size_t i = 1; i < aPoints.size(); ++i) PathPoint(aPoints[i], "", true);
  Line("M09");
}

void TDrillWriter::AncStrokes(const std::vector<std::vector<TFPoint>>& aStrokes) {
  // One path start per stroke, one coolant off for the whole text.
  for (const auto& stroke : aStrokes) {
    Line(FullXY(stroke.front(), "G0 X%s Y%s"));
    SetLast(stroke.front());
    AncPathStart();
    for (std::size_t k = 1; k < stroke.size(); ++k) PathPoint(stroke[k], "", true);
  }
  if (!aStrokes.empty()) Line("M09");
}

void TDrillWriter::AncMixPath(const TLineCurveList& aList, const TPlacer& aPlacer) {
  const TFPoint start = MixStart(aList, aPlacer);
  Line(FullXY(start, "G0 X%s Y%s"));
  SetLast(start);
  AncPathStart();
  // Each arc gets its radius from start to centre; WalkMixItems has already flipped the turn for a
  // mirroring placement.
  WalkMixItems(aList, aPlacer, "G1", [&](const TFPoint& s, const TFPoint& e, const TFPoint& c, bool cw) {
    const std::string r = Num(TM2dQueryer::Distance(s, c));
    const std::string words = EndWords(e, " X%s Y%s");
    Line(Format("G%s%s R%s", cw ? "2" : "3", words.c_str(), r.c_str()));
  });
  Line("M09");
}

void TDrillWriter::AncArc(const TFPoint& S, const TFPoint& E, const TFPoint& C, TRotateOrient aOrient,
                          bool aMirrored) {
  // A mirror turns the arc the other way: a clockwise arc under mirror X is written as G3.
  const bool cw = (aOrient == oCW) != aMirrored;
  const std::string r = Num(TM2dQueryer::Distance(C, S));
  Line(FullXY(S, "G0 X%s Y%s"));
  SetLast(S);
  AncPathStart();
  const std::string words = EndWords(E, " X%s Y%s");
  Line(Format("G%s%s R%s", cw ? "2" : "3", words.c_str(), r.c_str()));
  Line("M09");
}

}  // namespace lumitra

// ---------------------------------------------------------------- the service's operation

bool TVectExcellonManager::SaveSynTechAnc_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep,
                                                   int32_t aLyr, bool blShowChilds, bool aRemainM97ToolNo,
                                                   const TValueUnit* pOutputUnit, TExcellonFormat /*aFileFormat*/) {
  // Without the drill layer nothing is opened or written.
  if (!lumitra::DrillLayerExists(aVectCam, aStep, aLyr)) return false;
  // Every setting the write changes is given back, also when it fails.
  lumitra::TExcellonOutputScope scope(*this);
  // Machine commands and decimal values are set before the settings are read below, so the write
  // sees them.
  SetOutputMachineCommand(true);
  SetOutputValueType(ntDecimal);
  lumitra::TBusyCursor busy;
  // With no unit given the program is written in millimetres.
  const TValueUnit out = lumitra::OutputUnitOf(pOutputUnit ? *pOutputUnit : uMM);
  lumitra::SetExcellonOutputDigits(*this, out);
  // The settings are taken from the service after the digit change above; the file format is fixed
  // to efFormat1.
  lumitra::TDrillWriteSettings set = lumitra::ExcellonWriteSettings(*this, lumitra::TDrillDialect::Anc, efFormat1);
  lumitra::TDrillWriter writer(aVectCam, aStep, aLyr, blShowChilds, aRemainM97ToolNo, out, std::move(set));
  // A file that cannot be created or written raises TFileWriteError from Write instead of
  // returning false.
  return writer.Write(fn);
}
