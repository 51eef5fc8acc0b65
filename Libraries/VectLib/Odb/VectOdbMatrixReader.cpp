// The layer matrix, step header, profile and attribute-list files of an
// ODB++ job.
#include <array>

#include "FileUtil.h"
#include "Format.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectOdbReaderSupport.h"

namespace odb = lumitra::odb;

// ---------------------------------------------------------------- outline items

namespace lumitra::odb {

// Any points still pending from the previous contour go to the list first. A new polyline with no
// points is then started, and the start point becomes its first point and also FLastXY, which the
// next arc starts from.
void TOdbContourBuilder::Begin(TLineCurveList& aList, const TFPoint& aXY) {
  Flush(aList);
  FPending = TLineCurve();
  FPending.lLineType = ltPolyLine;
  FPending.PolyLine().lPtNum = 0;
  FHasPending = true;
  AddPoint(aList, aXY);
}

// A point arriving when nothing is pending starts a fresh polyline. Once the pending polyline
// holds three points it is appended to the list and pending is cleared, so the next point begins
// another polyline.
void TOdbContourBuilder::AddPoint(TLineCurveList& aList, const TFPoint& aXY) {
  if (!FHasPending) {
    FPending = TLineCurve();
    FPending.lLineType = ltPolyLine;
    FHasPending = true;
  }
  TLcPolyLine& poly = FPending.PolyLine();
  poly.lPoints[static_cast<std::size_t>(poly.lPtNum)] = aXY;
  ++poly.lPtNum;
  FLastXY = aXY;
  if (poly.lPtNum >= 3) {
    TVectManager::Add_TLineCurveList(aList, FPending);
    FHasPending = false;
  }
}

// Pending points are flushed first so the list keeps the file's order. The arc starts at the last
// point given (FLastXY), and its end becomes the start of whatever follows.
void TOdbContourBuilder::AddArc(TLineCurveList& aList, const TFPoint& aEndXY, const TFPoint& aCenterXY,
                                TRotateOrient aOrient) {
  Flush(aList);
  TLineCurve arc;
  arc.lLineType = ltArc;
  arc.Arc().lArcSXY = FLastXY;
  arc.Arc().lArcEXY = aEndXY;
  arc.Arc().lArcCXY = aCenterXY;
  arc.Arc().lArcOrient = aOrient;
  TVectManager::Add_TLineCurveList(aList, arc);
  FLastXY = aEndXY;
}

// A pending polyline with no points is dropped rather than appended. Either way, nothing is
// pending afterwards.
void TOdbContourBuilder::Flush(TLineCurveList& aList) {
  if (FHasPending && FPending.PolyLine().lPtNum > 0) TVectManager::Add_TLineCurveList(aList, FPending);
  FHasPending = false;
}

}  // namespace lumitra::odb

// ---------------------------------------------------------------- matrix

namespace {

// The run of number characters that starts directly after the first "=".
std::string NumberAfterEqual(const std::string& aLine) {
  // Collects only digits, signs and points and stops at the first other character, blanks
  // included. For example, "COL=12 x" gives "12", "ROW= 3" gives "", and a line without "=" gives
  // "".
  const std::size_t eq = aLine.find('=');
  std::string run;
  if (eq == std::string::npos) return run;
  for (std::size_t i = eq + 1; i < aLine.size(); ++i) {
    const char c = aLine[i];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') run += c;
    else break;
  }
  return run;
}

// The key of a "KEY=value" line, upper case and without blanks around it;
// the whole trimmed line when it has no "=".
std::string LineKey(const std::string& aLine) {
  // For example, " dielectric_name = core" gives "DIELECTRIC_NAME", so an exact comparison with
  // "NAME" fails for it.
  const std::size_t eq = aLine.find('=');
  return lumitra::UpperCaseAscii(odb::TrimBlanks(eq == std::string::npos ? aLine : aLine.substr(0, eq)));
}

bool Contains(const std::string& aText, const char* aKey) { return aText.find(aKey) != std::string::npos; }

}  // namespace

// A three-state machine. Outside a record, a line holding "LAYER" opens a layer record and a line
// holding "STEP" opens a step record. Inside a record, known keys fill the newest entry, and a
// line holding "}" that matched no key closes it.
void TVectOdbManager::ReadOdbMatrixFile(const std::string& fn, TDynStepInfos& aSteps, TDynLayerInfos& aLayers) {
  if (!lumitra::FileExists(fn)) return;
  enum { bsNone, bsStep, bsLayer } state = bsNone;
  odb::ForEachOdbLine(fn, FOnRunningProgress, lumitra::Format("%s-%s", "Open", "Matrix"), true,
                      [&](const std::string& line, int32_t) {
    const std::string up = lumitra::UpperCaseAscii(line);
    switch (state) {
      case bsNone:
        // "LAYER" is tested before "STEP", so a line holding both words opens a layer record.
        if (Contains(up, "LAYER")) {
          aLayers.emplace_back();
          state = bsLayer;
        } else if (Contains(up, "STEP")) {
          aSteps.emplace_back();
          state = bsStep;
        }
        return;
      case bsStep: {
        // Keys are matched whole: a newer matrix line such as
        // "DIELECTRIC_NAME=" must not pass for "NAME".
        const std::string key = LineKey(line);
        // Step names are stored lower case, the same as layer names below, so later lookups by
        // folder name match.
        if (key == "NAME") aSteps.back().siName = lumitra::LowerCaseAscii(odb::OdbValueAfterEqual(line));
        else if (key == "COL") aSteps.back().siCol = odb::OdbToInt(NumberAfterEqual(line));
        else if (Contains(up, "}")) state = bsNone;
        return;
      }
      case bsLayer: {
        TLayerInfo& info = aLayers.back();
        const std::string key = LineKey(line);
        const std::string value = odb::OdbValueAfterEqual(line);
        if (key == "ORIENTATION") info.liORIENTATION = value;
        else if (key == "START_NAME") info.liSTART_NAME = lumitra::LowerCaseAscii(value);
        else if (key == "END_NAME") info.liEND_NAME = lumitra::LowerCaseAscii(value);
        else if (key == "OLD_NAME") info.liOLD_NAME = lumitra::LowerCaseAscii(value);
        else if (key == "POLARITY") info.liPOLARITY = value;
        else if (key == "CONTEXT") info.liCONTEXT = value;
        else if (key == "ADD_TYPE") info.liADD_TYPE = value;
        else if (key == "NAME") info.liNAME = lumitra::LowerCaseAscii(value);
        else if (key == "TYPE") info.liTYPE = value;
        else if (key == "ROW") info.liROW = odb::OdbToInt(NumberAfterEqual(line));
        else if (Contains(up, "}")) state = bsNone;
        return;
      }
    }
  });
}

// The whole layer is reset, so nothing from earlier content survives. Only the matrix fields and
// the reader's unit are filled in.
void TVectOdbManager::CreateOdbLayerHeader(const TLayerInfo& aInfo, TVectLayer& aLayer) const {
  aLayer = TVectLayer();
  aLayer.LyrDataSource = vtOdb;
  aLayer.LyrName = aInfo.liNAME;
  aLayer.LyrDataUnit = FActDataUnit;
  aLayer.LyrMinMax = TFRect();
  // Any polarity text without "POSITIVE", an empty one included, gives poNegative.
  aLayer.LyrPolarity = Contains(lumitra::UpperCaseAscii(aInfo.liPOLARITY), "POSITIVE") ? poPositive : poNegative;
  aLayer.LyrStates = TLayerStates();
  aLayer.LyrColor = 255;
  aLayer.LyrOdbLayerInfo.ifContext = OdbLayerContextFromName(aInfo.liCONTEXT);
  aLayer.LyrOdbLayerInfo.ifType = OdbLayerTypeFromName(aInfo.liTYPE);
  aLayer.LyrOdbLayerInfo.ifAddType = OdbLayerAddTypeFromName(aInfo.liADD_TYPE);
  aLayer.LyrOdbLayerInfo.ifStartName = aInfo.liSTART_NAME;
  aLayer.LyrOdbLayerInfo.ifEndName = aInfo.liEND_NAME;
  aLayer.LyrOdbLayerInfo.ifOldName = aInfo.liOLD_NAME;
}

// ---------------------------------------------------------------- step header

namespace {

// Outside a step-and-repeat block, a line holding any of these keys is passed over before the
// STEP-REPEAT and datum tests.
constexpr std::array<const char*, 15> SkippedStepHeaderKeys = {
    "ONLINE_NET_BEEP_TONE", "ONLINE_NET_BEEP_VOL", "ONLINE_NET_TIME", "ONLINE_NET_STAT", "ONLINE_NET_MODE",
    "ONLINE_DRC_BEEP_TONE", "ONLINE_DRC_BEEP_VOL", "ONLINE_DRC_TIME", "ONLINE_DRC_STAT", "ONLINE_DRC_MODE",
    "ONLINE_DRC_NAME",      "LEFT_ACTIVE",         "RIGHT_ACTIVE",    "BOTTOM_ACTIVE",   "TOP_ACTIVE"};

}  // namespace

// A "UNITS=" line is consumed first and changes the unit for every line after it. Outside a block,
// only the datum and the block start matter. Inside a block, each NAME line starts a new
// placement, and the following key lines fill that placement until "}".
void TVectOdbManager::ReadOdbStepHeader(const std::string& fn, TVectStep& aStep) {
  if (!lumitra::FileExists(fn)) return;
  bool inBlock = false;
  TStepRepeat* current = nullptr;
  // Lengths are in inch unless a "UNITS=" line says otherwise.
  TValueUnit unit = uInch, symbolUnit = uMil;
  const auto len = [&](const std::string& v) { return odb::OdbConvertLength(odb::OdbToFloat(v), unit, FActDataUnit); };
  odb::ForEachOdbLine(fn, FOnRunningProgress, "Open", true, [&](const std::string& line, int32_t) {
    const std::string up = lumitra::UpperCaseAscii(line);
    const std::string value = odb::OdbValueAfterEqual(line);
    if (odb::ReadOdbUnitsLine(odb::TrimBlanks(up), unit, symbolUnit)) return;
    if (!inBlock) {
      for (const char* key : SkippedStepHeaderKeys)
        if (Contains(up, key)) return;
      if (Contains(up, "STEP-REPEAT")) inBlock = true;
      else if (Contains(up, "X_DATUM")) aStep.StepDatumnXY.X = len(value);
      else if (Contains(up, "Y_DATUM")) aStep.StepDatumnXY.Y = len(value);
      return;
    }
    if (Contains(up, "NAME")) {
      // Keeps the part of the value before any further "=". For example, "NAME=panel" gives
      // "panel".
      const std::string childName = value.substr(0, value.find('='));
      TChildStepRepeat* entry = nullptr;
      // Placements of a child already listed (compared ignoring case) are appended to its existing
      // entry, so each child name has one entry per step.
      for (TChildStepRepeat& c : aStep.StepChildSteps)
        if (lumitra::SameTextAscii(c.srChildStepName, childName)) {
          entry = &c;
          break;
        }
      if (!entry) {
        aStep.StepChildSteps.emplace_back();
        entry = &aStep.StepChildSteps.back();
        entry->srParentStepName = aStep.StepName;
        entry->srChildStepName = childName;
      }
      entry->srStepRepeats.emplace_back();
      current = &entry->srStepRepeats.back();
      return;
    }
    if (Contains(up, "}")) {
      inBlock = false;
      return;
    }
    // Key lines inside a block that come before its first NAME line have no placement to fill and
    // are ignored.
    if (!current) return;
    // The tests below look for substrings, so their order matters. "DX", "DY", "NX" and "NY" are
    // tested before the bare "X" and "Y" that they also contain. For example, "NX=3" reaches the
    // NX test and sets srNX to 3.
    if (Contains(up, "MIRROR")) {
      std::string letters;
      // Only the leading letters of the value count. For example, "MIRROR=NO" gives false and
      // "MIRROR=YES" gives true.
      for (char c : value) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters += c;
        else break;
      }
      current->srMirrorX = !Contains(lumitra::UpperCaseAscii(letters), "NO");
    } else if (Contains(up, "ANGLE")) {
      // The clockwise file angle is negated and regularised. For example, 90 becomes -90, which
      // becomes 270.
      current->srCcwRotDeg = odb::OdbRegularDegree(-odb::OdbToFloat(value));
    } else if (Contains(up, "DX")) {
      current->srDX = len(value);
    } else if (Contains(up, "DY")) {
      current->srDY = len(value);
    } else if (Contains(up, "NX")) {
      current->srNX = odb::OdbToInt(NumberAfterEqual(line));
    } else if (Contains(up, "NY")) {
      current->srNY = odb::OdbToInt(NumberAfterEqual(line));
    } else if (Contains(up, "X")) {
      current->srShiftXY.X = len(value);
    } else if (Contains(up, "Y")) {
      current->srShiftXY.Y = len(value);
    }
  });
}

// Child names are matched against step names ignoring case. A child naming no step keeps the
// datums its placements already had.
void TVectOdbManager::UpdateChildStepDatums(TVectCam& aVectCam) {
  for (TVectStep& step : aVectCam.CamSteps) {
    for (TChildStepRepeat& child : step.StepChildSteps) {
      const TVectStep* named = nullptr;
      for (const TVectStep& s : aVectCam.CamSteps)
        if (lumitra::SameTextAscii(s.StepName, child.srChildStepName)) {
          named = &s;
          break;
        }
      if (!named) continue;
      for (TStepRepeat& sr : child.srStepRepeats) sr.srDatumnXY = named->StepDatumnXY;
    }
  }
}

// ---------------------------------------------------------------- profile

void TVectOdbManager::ReadOdbProfile(const std::string& fn, TVectStep& aStep) {
  if (!lumitra::FileExists(fn)) return;
  odb::TOdbContourBuilder contour;
  // Lengths are in inch unless a "UNITS=" line says otherwise.
  TValueUnit unit = uInch, symbolUnit = uMil;
  odb::ForEachOdbLine(fn, FOnRunningProgress, "Open", true, [&](const std::string& line, int32_t) {
    const std::vector<std::string> f = odb::SplitBlankFields(line);
    if (f.empty()) return;
    const std::string word = lumitra::UpperCaseAscii(f[0]);
    // The units test runs on the whole upper-cased line before the record word is examined.
    if (odb::ReadOdbUnitsLine(odb::TrimBlanks(lumitra::UpperCaseAscii(line)), unit, symbolUnit)) return;
    // A comment is no record, whatever words it holds ("#Closed outline").
    if (word[0] == '#') return;
    const auto num = [&](std::size_t i) {
      return odb::OdbConvertLength(odb::OdbToFloat(i < f.size() ? f[i] : std::string()), unit, FActDataUnit);
    };
    // Records are recognised by a substring of the first field, tested in the order OB, OC, OS,
    // OE.
    if (Contains(word, "OB")) {
      // Each contour keeps where it starts and whether it is a cut-out.
      contour.Flush(aStep.StepProfile);
      TProfileContour c;
      c.pcFirstItem = static_cast<int32_t>(aStep.StepProfile.Count());
      // A fourth field of "H" (any case) marks a hole. Any other value, or no fourth field, gives
      // an island.
      c.pcHole = f.size() > 3 && lumitra::SameTextAscii(f[3], "H");
      aStep.StepProfileContours.push_back(c);
      contour.Begin(aStep.StepProfile, TFPoint{num(1), num(2)});
    } else if (Contains(word, "OC")) {
      const TFPoint e{num(1), num(2)};
      const TFPoint c{num(3), num(4)};
      // A sixth field holding "Y" makes the arc clockwise. For example, "OC 1 2 0.5 2 Y" gives
      // oCW, and an absent field gives oCCW.
      const bool cw = f.size() > 5 && Contains(lumitra::UpperCaseAscii(f[5]), "Y");
      contour.AddArc(aStep.StepProfile, e, c, cw ? oCW : oCCW);
    } else if (Contains(word, "OS")) {
      contour.AddPoint(aStep.StepProfile, TFPoint{num(1), num(2)});
    } else if (Contains(word, "OE")) {
      contour.Flush(aStep.StepProfile);
    }
  });
  // A profile cut short keeps the points it gave.
  contour.Flush(aStep.StepProfile);
}

// ---------------------------------------------------------------- attribute lists

bool TVectOdbManager::ReadOdbAttrList(const std::string& fn, TDynOdbCamAttributes& aAttrs) {
  // A missing file returns false and leaves the array as it was. Otherwise the array is emptied
  // first, so the file replaces its content.
  if (!lumitra::FileExists(fn)) return false;
  TVectManager::Release_TDynOdbCamAttributes(aAttrs);
  Log(lumitra::Format("   %s Cam Attributs [ %s ]...", "Open", fn.c_str()));
  odb::ForEachOdbLine(fn, FOnRunningProgress, lumitra::Format("%s-%s", "Open", "attrlst"), false,
                      [&](const std::string& raw, int32_t) {
    // The line is split at its first "=". Lines without one are skipped, values may be empty and
    // duplicate names are kept in file order. For example, " .comp_height = 0.5 " gives the name
    // ".comp_height" and the value "0.5".
    const std::string line = odb::TrimBlanks(raw);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    TOdbCamAttribute attr;
    attr.caName = odb::TrimBlanks(std::string_view(line).substr(0, eq));
    attr.caValue = odb::TrimBlanks(std::string_view(line).substr(eq + 1));
    aAttrs.push_back(std::move(attr));
  });
  return !aAttrs.empty();
}
