// RS-274X data blocks: letter codes read into the reading state, then
// draws, arcs, flashes and region contours added to the layer being read.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "StringManager.h"
#include "VectGerberExpression.h"
#include "VectGerberMacroPrimitives.h"
#include "VectGerberReader.h"
#include "VectManager.h"

namespace {

constexpr int32_t LinearInterpolation = 1;
constexpr int32_t ClockwiseInterpolation = 2;
constexpr int32_t CounterClockwiseInterpolation = 3;

void ReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
  const std::size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
}

}  // namespace

namespace lumitra {

void TGerberReader::ProcessGerberDataBlock(const std::string& aBlock) {
  if (aBlock.empty()) return;
  std::string s = UpperCaseAscii(aBlock);
  // An axis letter without a number means 0.
  ReplaceFirst(s, "XY", "X0Y");
  ReplaceFirst(s, "X-Y", "X0Y");
  ReplaceFirst(s, "YD", "Y0D");
  ReplaceFirst(s, "Y-D", "Y0D");

  FHasX = FHasY = FHasI = FHasJ = FHasD = false;
  char letter = s[0];
  int32_t pos = 2;
  while (true) {
    std::string_view number;
    if (!TStringManager::GetNextNumber(s, pos, number, false, true)) break;
    if (!ApplyGerberCode(letter, number)) break;
    std::string_view run;
    if (!TStringManager::GetNextAlphabet(s, pos, run, false, true)) break;
    // "IJ5000" and the like: an offset letter without a number is 0.
    while (run.size() > 1 && (run.front() == 'I' || run.front() == 'J')) {
      if (run.front() == 'I') {
        FI = 0.0;
        FHasI = true;
      } else {
        FJ = 0.0;
        FHasJ = true;
      }
      run.remove_prefix(1);
    }
    letter = run.front();
  }

  // The last G code read acts again in a block without one.
  ApplyModeCode(FGCode);

  if (FHasD && FDCode >= 1 && FDCode <= 3) FHasX = FHasY = true;
  if (!FHasX && !FHasY) return;

  const bool circular = FInterpolation == ClockwiseInterpolation || FInterpolation == CounterClockwiseInterpolation;
  const TRotateOrient orient = FInterpolation == ClockwiseInterpolation ? oCW : oCCW;
  if (FRegionMode) {
    if (FDCode == 2) {
      // A move ends the contour being drawn; the next one starts where the
      // pen now stands, whatever the interpolation (a move draws no arc).
      EndRegionContour();
    } else if (FDCode == 1) {
      // The contour (and its object, in the polarity now in force) is made
      // by its first edge, so a move just before G37 leaves nothing behind.
      if (FRegionSymbol < 0) StartRegionContour();
      // An arc without a centre offset is drawn as its chord.
      if (circular && HasArcCentre())
        AddRegionArc(ArcCentre(orient), orient);
      else
        AddRegionPoint(FNewXY);
    }
  } else if (FDCode == 1) {
    TVectObject obj;
    // I and J only make an arc in circular interpolation; in linear
    // interpolation they are not part of the draw.
    if (circular && HasArcCentre()) {
      obj.ObjType = otArc;
      TObjArc& arc = obj.Arc();
      arc.oArcStart = FLastXY;
      arc.oArcEnd = FNewXY;
      arc.oArcCXY = ArcCentre(orient);
      arc.oArcOrient = orient;
      arc.oArcEndType = TM2dQueryer::IsEqual_TFPoint(FLastXY, FNewXY) ? leSqrFlat : leRound;
    } else {
      obj.ObjType = otLine;
      TObjLine& line = obj.Line();
      line.oLineSXY = FLastXY;
      line.oLineEXY = FNewXY;
      bool round = false;
      if (FSymbolIndex >= 0 && static_cast<std::size_t>(FSymbolIndex) < FLayer.LyrVectSymbols.size()) {
        const TVectSymbol* ap = &FLayer.LyrVectSymbols[static_cast<std::size_t>(FSymbolIndex)];
        // A draw with a holed aperture draws with its outer shape.
        if (ap->srSymbTp == stIslandHoleSurface && !ap->Group().SymbolGrp.IsEmpty())
          ap = ap->Group().SymbolGrp.head();
        round = ap->srSymbTp == stEllipse &&
                (TM2dQueryer::IsEqual_Double(ap->Ellipse().ellipseRadY, 0.0) ||
                 TM2dQueryer::IsEqual_Double(ap->Ellipse().ellipseRadY, ap->Ellipse().ellipseRadX));
      }
      line.oLineIsShapeEnd = !round;
    }
    AddPlacedObject(obj);
  } else if (FDCode == 3) {
    TVectObject obj;
    obj.ObjType = otShape;
    obj.Shape().oCXY = FNewXY;
    AddPlacedObject(obj);
  }
  FLastXY = FNewXY;
}

void TGerberReader::ApplyModeCode(int32_t aGCode) {
  switch (aGCode) {
    case 36:
      if (!FRegionMode) {
        FRegionMode = true;
        FRegionSymbol = -1;
      }
      break;
    case 37:
      if (FRegionMode) {
        EndRegionContour();
        FRegionMode = false;
      }
      break;
    case 54:
      SelectAperture(FDCode);
      FGCode = 0;
      break;
    case 70:
      SetReadUnit(uInch);
      break;
    case 71:
      SetReadUnit(uMM);
      break;
    case 74:
      FMultiQuadrant = false;
      break;
    case 75:
      FMultiQuadrant = true;
      break;
    case 90:
      FGerber.FValueAbsIncProc = &TVectGerberManager::ValueIncreasing_Absolute;
      break;
    case 91:
      FGerber.FValueAbsIncProc = &TVectGerberManager::ValueIncreasing_Increasing;
      break;
    default:
      break;
  }
}

bool TGerberReader::ApplyGerberCode(char aLetter, std::string_view aNumber) {
  const auto coordinate = [&](int32_t M, int32_t N, double earlier) {
    double v = earlier;
    const std::string text(aNumber);
    if (FGerber.FStringToDecimalProc)
      FGerber.FStringToDecimalProc(text, M, N, v);
    else
      TStringManager::StringToDecimal_LeadZeroOmitted(text, M, N, v);
    return v;
  };
  const auto length = [&](int32_t M, int32_t N, double earlier) {
    // The earlier value is kept in the layer's unit; a number read anew is
    // brought into it.
    const double factor = ReadUnitFactor();
    return coordinate(M, N, earlier / factor) * factor;
  };
  switch (aLetter) {
    case 'D':
      FDCode = StrToIntStrict(aNumber);
      FHasD = true;
      SelectAperture(FDCode);
      break;
    case 'G':
      FGCode = StrToIntStrict(aNumber);
      switch (FGCode) {
        case 1:
        case 10:
        case 11:
        case 12:
          FInterpolation = LinearInterpolation;
          break;
        case 2:
          FInterpolation = ClockwiseInterpolation;
          break;
        case 3:
          FInterpolation = CounterClockwiseInterpolation;
          break;
        case 4:
          return false;  // the rest of the block is a comment
        default:
          break;
      }
      // Every G code of a block takes effect, in order ("G75G03..." sets
      // multi-quadrant mode, then draws the arc). Selecting an aperture
      // waits for the block's D code.
      if (FGCode != 54) ApplyModeCode(FGCode);
      break;
    case 'X': {
      double v = length(FGerber.FXInputIntegerM, FGerber.FXInputDecimalN, FNewXY.X);
      if (FGerber.FValueAbsIncProc) FGerber.FValueAbsIncProc(FLastXY.X, v);
      FNewXY.X = v;
      FHasX = true;
      break;
    }
    case 'Y': {
      double v = length(FGerber.FYInputIntegerM, FGerber.FYInputDecimalN, FNewXY.Y);
      if (FGerber.FValueAbsIncProc) FGerber.FValueAbsIncProc(FLastXY.Y, v);
      FNewXY.Y = v;
      FHasY = true;
      break;
    }
    case 'I':
      FI = length(FGerber.FXInputIntegerM, FGerber.FXInputDecimalN, FI);
      FHasI = true;
      break;
    case 'J':
      FJ = length(FGerber.FYInputIntegerM, FGerber.FYInputDecimalN, FJ);
      FHasJ = true;
      break;
    case 'M':
    case 'N':
      StrToIntStrict(aNumber);
      break;
    default:
      break;
  }
  return true;
}

void TGerberReader::SelectAperture(int32_t aDCode) {
  const std::vector<int32_t>& map = GerberDCodeMap();
  if (aDCode == 0) {
    FSymbolIndex = map[0];
  } else if (aDCode >= 10 && aDCode < GerberDCodeCount) {
    const int32_t entry = map[static_cast<std::size_t>(aDCode)];
    FSymbolIndex = entry < 0 ? map[0] : entry;
  }
}

TFPoint TGerberReader::ArcCentre(TRotateOrient aOrient) const {
  const double i = FHasI ? FI : 0.0;
  const double j = FHasJ ? FJ : 0.0;
  if (FMultiQuadrant) return {FLastXY.X + i, FLastXY.Y + j};
  TFPoint c;
  TVectGerberManager::SingleQuadrantArcCentre(aOrient == oCW, c.X, c.Y, std::sqrt(i * i + j * j), FNewXY, FLastXY);
  return c;
}

bool TGerberReader::HasArcCentre() const {
  return (FHasI && !TM2dQueryer::IsEqual_Double(FI, 0.0)) || (FHasJ && !TM2dQueryer::IsEqual_Double(FJ, 0.0));
}

TVectSymbol* TGerberReader::RegionContour() {
  if (FRegionSymbol < 0 || static_cast<std::size_t>(FRegionSymbol) >= FLayer.LyrVectSymbols.size()) return nullptr;
  TVectSymbol& contour = FLayer.LyrVectSymbols[static_cast<std::size_t>(FRegionSymbol)];
  return contour.srSymbTp == stMixPolygon ? &contour : nullptr;
}

void TGerberReader::StartRegionContour() {
  FPointsInItem = 0;
  TDynVectSymbols& table = FLayer.LyrVectSymbols;
  TVectSymbol contour;
  TVectManager::Create_TVectSymbol(contour, Format("polygon%d", static_cast<int>(table.size()) - 1), stMixPolygon, 0);
  table.push_back(std::move(contour));
  FRegionSymbol = static_cast<int32_t>(table.size() - 1);
  TVectObject obj;
  obj.ObjType = otShape;
  obj.Shape().oCXY = {0.0, 0.0};
  AddObject(obj, FRegionSymbol);
  // The contour begins where the pen stands.
  FRegionStart = FLastXY;
  AddRegionPoint(FRegionStart);
}

void TGerberReader::EndRegionContour() {
  // A contour that does not come back to its start is closed to it.
  if (RegionContour()) AddRegionPoint(FRegionStart);
  FRegionSymbol = -1;
  FPointsInItem = 0;
}

void TGerberReader::AddRegionPoint(const TFPoint& aFileXY) {
  TVectSymbol* contour = RegionContour();
  if (!contour) return;
  // A contour is kept where it is drawn: its object stands at the origin.
  const TFPoint aXY = FNet.Apply(aFileXY);
  TLineCurveList& items = contour->MixList().MixPoly;
  // The point the contour has reached: the end of its last item.
  if (const TLineCurve* last = items.tail()) {
    TFPoint end = aXY;
    if (last->lLineType == ltArc) {
      end = last->Arc().lArcEXY;
    } else if (last->lLineType == ltPolyLine && last->PolyLine().lPtNum > 0) {
      const TLcPolyLine& pl = last->PolyLine();
      end = pl.lPoints[static_cast<std::size_t>(pl.lPtNum - 1)];
    }
    if (TM2dQueryer::IsEqual_TFPoint(aXY, end)) return;
  }
  if (FPointsInItem == 0 || !items.tail() || items.tail()->lLineType != ltPolyLine) {
    TLineCurve item;
    item.lLineType = ltPolyLine;
    items.Add(std::move(item));
    FPointsInItem = 0;
  }
  TLcPolyLine& pl = items.tail()->PolyLine();
  pl.lPoints[static_cast<std::size_t>(pl.lPtNum)] = aXY;
  ++pl.lPtNum;
  if (++FPointsInItem == 2) FPointsInItem = 0;
}

void TGerberReader::AddRegionArc(const TFPoint& aCentre, TRotateOrient aOrient) {
  TVectSymbol* contour = RegionContour();
  if (!contour) return;
  if (FNet.Stretches()) {
    // A stretched arc is part of an ellipse: its flattened points are
    // placed one by one.
    lumitra::TServiceRef<TM2dShapeDecoder> decoder;
    decoder->SetDataUnit(FLayer.LyrDataUnit);
    TConstFPoints& buffer = SharedFPoints();
    int32_t n = 0;
    decoder->ArcToPolyLine01(aCentre, FLastXY, FNewXY, aOrient, buffer, n);
    const std::vector<TFPoint> points(buffer.data(), buffer.data() + n);
    for (const TFPoint& p : points) AddRegionPoint(p);
    return;
  }
  TLineCurve item;
  item.lLineType = ltArc;
  TLcArc& arc = item.Arc();
  arc.lArcSXY = FNet.Apply(FLastXY);
  arc.lArcEXY = FNet.Apply(FNewXY);
  arc.lArcCXY = FNet.Apply(aCentre);
  arc.lArcOrient = FNet.Mirrors() ? (aOrient == oCW ? oCCW : oCW) : aOrient;
  contour->MixList().MixPoly.Add(std::move(item));
  FPointsInItem = 0;
}

void TGerberReader::AddObject(TVectObject& aObj, int32_t aSymbolIndex) {
  TVectManager::Add_TVectObject02(FLayer, aSymbolIndex, aObj, FLastObject, &FBooleanMode, true, nullptr);
}

void TGerberReader::AddPlacedObject(TVectObject& aObj) {
  if (FNet.Stretches() && !StretchesAsItIs(aObj) && AddStretchedObject(aObj)) return;
  PlaceObject(aObj, FNet);
  AddObject(aObj, PlacedAperture(FSymbolIndex));
}

bool TGerberReader::StretchesAsItIs(const TVectObject& aObj) const {
  // A flashed circle or plain rectangle on the axes keeps its kind under
  // scales along the axes: an ellipse, a rectangle.
  if (aObj.ObjType != otShape || FNet.SwapsAxes() || FSymbolIndex < 0 ||
      static_cast<std::size_t>(FSymbolIndex) >= FLayer.LyrVectSymbols.size())
    return false;
  const TVectSymbol& aperture = FLayer.LyrVectSymbols[static_cast<std::size_t>(FSymbolIndex)];
  if (!TM2dQueryer::IsEqual_Double(aperture.srDeg, 0.0)) return false;
  switch (aperture.srSymbTp) {
    case stEllipse:
      return true;
    case stRect:
      return TM2dQueryer::IsEqual_Double(aperture.Rect().rectCornerRad, 0.0);
    default:
      return false;
  }
}

bool TGerberReader::AddStretchedObject(const TVectObject& aObj) {
  if (FSymbolIndex < 0 || static_cast<std::size_t>(FSymbolIndex) >= FLayer.LyrVectSymbols.size()) return false;
  TVectObject obj = aObj;
  obj.objVectSymbId = FSymbolIndex;
  TVectSymbol drawn;
  TStepRepeat own;
  TVectManager::TVectobjectToTVectSymbol(obj, FLayer.LyrVectSymbols, drawn, own);
  // Each ring of the area it covers through the object's own placement,
  // then through FNet.
  std::vector<TVectSymbol> rings;
  for (const TGerberRing& r : GerberDecodeRings(drawn, FLayer.LyrDataUnit, true, true)) {
    if (r.Points.size() < 3) continue;
    TVectSymbol ring;
    TVectManager::Create_TVectSymbol(ring, "", stPolygon, 0);
    ring.srIslandHole = r.Hole ? ihHole : ihIsland;
    for (const TFPoint& q : r.Points) {
      const TFPoint p = FNet.Apply(TM2dStepRepeater::GetStepRepeatXY1(q, own));
      TM2dManager::Add_VecPointList(ring.PointList().Points, p.X, p.Y);
    }
    rings.push_back(std::move(ring));
  }
  if (rings.empty()) return false;
  TVectSymbol outline;
  if (rings.size() == 1 && rings.front().srIslandHole == ihIsland) {
    outline = std::move(rings.front());
  } else {
    TVectManager::Create_TVectSymbol(outline, "", stIslandHoleSurface, 0);
    for (const TVectSymbol& ring : rings) TVectGerberManager::AddIslnadHole(outline, ring);
  }
  outline.srName = Format("Stretched%d", static_cast<int32_t>(FLayer.LyrVectSymbols.size()));
  FLayer.LyrVectSymbols.push_back(std::move(outline));
  TVectObject flash;
  flash.ObjType = otShape;
  flash.Shape().oCXY = {0.0, 0.0};
  AddObject(flash, static_cast<int32_t>(FLayer.LyrVectSymbols.size() - 1));
  return true;
}

}  // namespace lumitra
