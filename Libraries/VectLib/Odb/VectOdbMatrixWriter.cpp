// ODB++ writers of the layer matrix, step headers, profiles and attribute
// lists.
#include <algorithm>
#include <ios>
#include <vector>

#include "FileUtil.h"
#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "VectOdbManager.h"
#include "VectOdbWriterSupport.h"
#include "VectQueryer.h"

namespace odb = lumitra::odb;

namespace {

// Formats a length with TVectOdbManager::FormatOdbNumber in inch units. The step header uses it
// for the datum, step-repeat offsets and pitches.
std::string OdbLen(double aValue) { return TVectOdbManager::FormatOdbNumber(uInch, true, aValue); }

}  // namespace

namespace lumitra::odb {

// Walks the linked items from aFirst up to, but not including, aEnd, or until a null next. It
// writes one OB record (with aLetter) for the first point, an OS for each further point, and an OC
// (end, centre, Y for clockwise, N otherwise) for each arc. aPlace maps every written coordinate,
// and aMirrors reverses the arc direction. aClose adds a last OS back to the first point when the
// contour does not end there.
void WriteOdbLineCurveContour(TOdbTextWriter& w, const TLineCurve* aFirst, const TLineCurve* aEnd,
                              const char* aLetter, const std::function<TFPoint(const TFPoint&)>& aPlace, bool aMirrors,
                              bool aClose) {
  // The records are gathered first: an arc that needs more decimals gives
  // them to the point it starts from as well, which stands before it.
  struct TRecord {
    TFPoint At;      // placed: the point, or the arc's end
    TFPoint Centre;  // placed; arcs only
    bool Arc = false;
    bool CW = false;
    // Starts at 4 and is only raised, by OdbArcForm, for an arc and for the point the arc starts
    // from.
    int Decimals = 4;
  };
  std::vector<TRecord> records;
  // "No point yet": no written point can equal it.
  TFPoint last{2147483647.0, 2147483647.0};
  TFPoint first = last;
  // Only the placed point is stored for writing; first and last keep the unplaced coordinates, so
  // later comparisons against raw input points use the same space.
  const auto point = [&](const TFPoint& aXY) {
    if (records.empty()) first = aXY;
    records.push_back(TRecord{aPlace(aXY), TFPoint{}, false, false, 4});
    last = aXY;
  };
  for (const TLineCurve* lc = aFirst; lc && lc != aEnd; lc = lc->next) {
    switch (lc->lLineType) {
      case ltPolyLine: {
        const TLcPolyLine& pl = lc->PolyLine();
        // Clamps the count to 0 through the size of lPoints. A negative lPtNum writes no point,
        // and an lPtNum past the vector's end stops at the last stored point.
        const int32_t n = std::min<int32_t>(std::max<int32_t>(pl.lPtNum, 0), static_cast<int32_t>(pl.lPoints.size()));
        for (int32_t i = 0; i < n; ++i) point(pl.lPoints[static_cast<std::size_t>(i)]);
        break;
      }
      case ltArc: {
        const TLcArc& a = lc->Arc();
        // The arc's start is written only when it differs from the last point, or when nothing has
        // been written yet. A contour that continues into an arc therefore never repeats a point,
        // and an arc that opens the contour gets its start as the OB record.
        if (records.empty() || !TM2dQueryer::IsEqual_TFPoint(a.lArcSXY, last)) point(a.lArcSXY);
        // The direction flag is the item's clockwise test XORed with aMirrors. For example, an oCW
        // arc under mirroring is written as counter-clockwise (N).
        TRecord arc{aPlace(a.lArcEXY), aPlace(a.lArcCXY), true, (a.lArcOrient == oCW) != aMirrors, 4};
        // The arc starts from the point written last.
        const TOdbArcForm form = OdbArcForm(records.back().At, arc.At, arc.Centre, arc.CW);
        // When OdbArcForm says the arc is to be written as a line, the record becomes a plain OS
        // to the arc's end point. Its decimals still follow the form.
        arc.Arc = !form.AsLine;
        arc.Decimals = form.Decimals;
        records.back().Decimals = std::max(records.back().Decimals, form.Decimals);
        records.push_back(arc);
        // last holds the unplaced end, so a following arc whose start equals it is not written
        // again.
        last = a.lArcEXY;
        break;
      }
      // Bezier items add nothing, so the next item continues from the last point written before
      // them.
      case ltBzCurve:
        break;
    }
  }
  // An outline of Bezier items only writes no point and has nothing to close.
  if (records.empty()) return;
  // Both coordinates of a record share one decimal count, the record's own.
  const auto xy = [](const TFPoint& p, int d) { return OdbLengthText(p.X, d) + " " + OdbLengthText(p.Y, d); };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TRecord& r = records[i];
    // Record 0 is never an arc, because an arc always pushes its start point first when the list
    // is empty.
    if (i == 0)
      w.Line("OB " + xy(r.At, r.Decimals) + " " + aLetter);
    else if (r.Arc)
      w.Line("OC " + xy(r.At, r.Decimals) + " " + xy(r.Centre, r.Decimals) + (r.CW ? " Y" : " N"));
    else
      w.Line("OS " + xy(r.At, r.Decimals));
  }
  // The test uses unplaced coordinates. The closing point is written with record 0's decimals, so
  // its text matches the OB record it returns to.
  if (aClose && !TM2dQueryer::IsEqual_TFPoint(last, first)) w.Line("OS " + xy(aPlace(first), records[0].Decimals));
}

}  // namespace lumitra::odb

// Writes one STEP block per step, with a 1-based COL and the name upper-cased. Layer rows come
// only from the first step's layers. With no steps the matrix file is created but stays empty.
void TVectOdbManager::WriteOdbMatrixFile(const std::string& aMatrixFolder, const TVectCam& aVectCam) {
  odb::CreateOdbFolder(aMatrixFolder);
  odb::TOdbTextWriter w(lumitra::IncludeTrailingDelimiter(aMatrixFolder) + "matrix");
  for (std::size_t i = 0; i < aVectCam.CamSteps.size(); ++i) {
    w.Lines({"STEP {", lumitra::Format("    COL=%d", static_cast<int32_t>(i + 1)),
             "    NAME=" + lumitra::UpperCaseAscii(aVectCam.CamSteps[i].StepName), "}", ""});
  }
  if (!aVectCam.CamSteps.empty()) {
    const TDynVectLayers& layers = aVectCam.CamSteps[0].StepLayers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const TVectLayer& l = layers[i];
      const TOdbLayerInfo& info = l.LyrOdbLayerInfo;
      // An index that is negative or past the end of the table yields an empty value, written as,
      // for example, "CONTEXT=".
      const auto entry = [](const auto& aTable, int32_t aIndex) -> std::string {
        return aIndex >= 0 && static_cast<std::size_t>(aIndex) < aTable.size() ? aTable[static_cast<std::size_t>(aIndex)]
                                                                               : "";
      };
      w.Lines({"LAYER {", lumitra::Format("    ROW=%d", static_cast<int32_t>(i + 1)),
               "    CONTEXT=" + entry(OdbLayerContextNames, info.ifContext),
               "    TYPE=" + entry(OdbLayerTypeNames, info.ifType), "    NAME=" + l.LyrName,
               std::string("    POLARITY=") + (l.LyrPolarity == poPositive ? "POSITIVE" : "NEGATIVE"),
               "    START_NAME=" + info.ifStartName, "    END_NAME=" + info.ifEndName,
               "    OLD_NAME=" + info.ifOldName, "    ADD_TYPE=" + entry(OdbLayerAddTypeNames, info.ifAddType), "}",
               ""});
    }
  }
  w.Close();
}

// Writes nothing when OdbFileFolderExists reports false for fn.
void TVectOdbManager::WriteOdbStepHeader(const std::string& fn, const TVectStep& aStep) {
  if (!odb::OdbFileFolderExists(fn)) return;
  odb::TOdbTextWriter w(fn);
  w.Lines({"X_DATUM=" + OdbLen(aStep.StepDatumnXY.X), "Y_DATUM=" + OdbLen(aStep.StepDatumnXY.Y), ""});
  for (const TChildStepRepeat& child : aStep.StepChildSteps) {
    for (const TStepRepeat& sr : child.srStepRepeats) {
      // The stored rotation is counter-clockwise. It is negated, brought into [0, 360), and
      // rounded to a whole degree for ANGLE. For example, srCcwRotDeg 90 gives -90, then 270,
      // written as ANGLE=270.
      double a = -sr.srCcwRotDeg;
      TM2dManager::RegularDegree_Double(a);
      w.Lines({"STEP-REPEAT {", "    NAME=" + child.srChildStepName, "    X=" + OdbLen(sr.srShiftXY.X),
               "    Y=" + OdbLen(sr.srShiftXY.Y), "    DX=" + OdbLen(sr.srDX), "    DY=" + OdbLen(sr.srDY),
               lumitra::Format("    NX=%d", sr.srNX), lumitra::Format("    NY=%d", sr.srNY),
               lumitra::Format("    ANGLE=%d", lumitra::RoundToInt32(a)),
               std::string("    MIRROR=") + (sr.srMirrorX ? "YES" : "No"), "}", ""});
    }
  }
  // A fixed block of lines that ends every step header, whatever the step holds.
  w.Lines({"TOP_ACTIVE=0", "BOTTOM_ACTIVE=0", "RIGHT_ACTIVE=0", "LEFT_ACTIVE=0", "ONLINE_DRC_NAME=",
           "ONLINE_DRC_MODE=DISABLED", "ONLINE_DRC_STAT=RED", "ONLINE_DRC_TIME=0", "ONLINE_DRC_BEEP_VOL=2",
           "ONLINE_DRC_BEEP_TONE=500", "ONLINE_NET_MODE=DISABLED", "ONLINE_NET_STAT=RED", "ONLINE_NET_TIME=0",
           "ONLINE_NET_BEEP_VOL=2", "ONLINE_NET_BEEP_TONE=1000"});
  w.Close();
}

void TVectOdbManager::WriteOdbProfile(const std::string& fn, const lumitra::TLineCurveList& aProfile,
                                      const TDynProfileContours& aContours) {
  // An empty profile writes no file at all, not even the surface frame.
  if (aProfile.IsEmpty() || !odb::OdbFileFolderExists(fn)) return;
  // Each contour is written as its own island or hole.
  odb::TOdbTextWriter w(fn);
  // The profile is one surface record: S P 0 opens it, each contour is closed with OE, and SE ends
  // it. Coordinates pass unchanged, with no mirroring, and every contour is closed.
  w.Line("S P 0");
  for (const TProfileContourItems& c : TVectQueryer::ProfileContours(aProfile, aContours)) {
    odb::WriteOdbLineCurveContour(w, c.First, c.End, c.Hole ? "H" : "I", [](const TFPoint& p) { return p; }, false,
                                  true);
    w.Line("OE");
  }
  w.Line("SE");
  w.Close();
}

void TVectOdbManager::WriteOdbAttrList(const std::string& fn, const TDynOdbCamAttributes& aAttrs) {
  if (!odb::OdbFileFolderExists(fn)) return;
  odb::TOdbTextWriter w(fn);
  // One "name = value" line per attribute, in list order. An empty list yields an empty file.
  for (const TOdbCamAttribute& a : aAttrs) w.Line(a.caName + " = " + a.caValue);
  w.Close();
}
