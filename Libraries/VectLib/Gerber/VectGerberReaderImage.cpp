// RS-274X image and layer parameters that move copper: mirror ("MI"),
// offset ("OF"), scale ("SF") and axis select ("AS") act on what is drawn
// after them; image offset ("IO") and image rotation ("IR") act on the whole
// image. The reader places every object it adds by the first set, and the
// whole layer by the second at the end of the read, so that the layer holds
// the copper where a photoplotter puts it:
//
//   image point = IO + IR x (SF x (OF + MI x AS x (file point)))
//
// "AYBX" takes the file's X as the image's -Y and its Y as -X (the
// photoplotter's A axis is the file's Y, drawn as gerbv draws it).
#include <algorithm>
#include <cmath>
#include <string>

#include "Format.h"
#include "M2dQueryer.h"
#include "StringManager.h"
#include "VectEditor.h"
#include "VectGerberExpression.h"
#include "VectGerberReader.h"
#include "VectManager.h"

namespace {

constexpr double Eps = 1e-12;

bool Zero(double v) { return std::fabs(v) < Eps; }

std::string Trimmed(std::string s) {
  TStringManager::TrimLeadTailBlank(s);
  return s;
}

}  // namespace

namespace lumitra {

// ---------------------------------------------------------------- placements

TFPoint TGerberPlacement::ApplyLinear(const TFPoint& p) const { return {A * p.X + B * p.Y, C * p.X + D * p.Y}; }

TFPoint TGerberPlacement::Apply(const TFPoint& p) const {
  const TFPoint l = ApplyLinear(p);
  return {l.X + TX, l.Y + TY};
}

bool TGerberPlacement::LinearIsIdentity() const {
  return Zero(A - 1.0) && Zero(B) && Zero(C) && Zero(D - 1.0);
}

bool TGerberPlacement::IsIdentity() const { return LinearIsIdentity() && Zero(TX) && Zero(TY); }

bool TGerberPlacement::Mirrors() const { return A * D - B * C < 0.0; }

bool TGerberPlacement::SwapsAxes() const { return Zero(A) && Zero(D); }

bool TGerberPlacement::Stretches() const {
  const double sx = std::hypot(A, C);
  const double sy = std::hypot(B, D);
  return std::fabs(sx - sy) > 1e-12 * std::max(sx, sy);
}

void PlaceSymbol(TVectSymbol& aSymbol, const TGerberPlacement& aPlace) {
  if (aPlace.LinearIsIdentity()) return;
  // The linear part keeps the axes or swaps them, then scales each axis by
  // a signed factor.
  double sx = aPlace.A;
  double sy = aPlace.D;
  if (aPlace.SwapsAxes()) {
    // (x, y) -> (y, x): a quarter turn, then a mirror in X.
    TVectEditor::Rotate_TVectSymbol(aSymbol, 0.0, 0.0, 90.0);
    TVectEditor::MirrorX_TVectSymbol(aSymbol, 0.0);
    sx = aPlace.B;
    sy = aPlace.C;
  }
  // A circle stretched is an ellipse: its second radius is its first.
  if (aSymbol.srSymbTp == stEllipse && aPlace.Stretches() && Zero(aSymbol.Ellipse().ellipseRadY))
    aSymbol.Ellipse().ellipseRadY = aSymbol.Ellipse().ellipseRadX;
  TVectEditor::Scale_TVectSymbol(aSymbol, std::fabs(sx), std::fabs(sy), nullptr, true);
  if (sx < 0.0) TVectEditor::MirrorX_TVectSymbol(aSymbol, 0.0);
  if (sy < 0.0) TVectEditor::MirrorY_TVectSymbol(aSymbol, 0.0);
}

void PlaceObject(TVectObject& aObj, const TGerberPlacement& aPlace) {
  switch (aObj.ObjType) {
    case otShape:
      aObj.Shape().oCXY = aPlace.Apply(aObj.Shape().oCXY);
      break;
    case otLine:
      aObj.Line().oLineSXY = aPlace.Apply(aObj.Line().oLineSXY);
      aObj.Line().oLineEXY = aPlace.Apply(aObj.Line().oLineEXY);
      break;
    case otArc: {
      TObjArc& arc = aObj.Arc();
      arc.oArcStart = aPlace.Apply(arc.oArcStart);
      arc.oArcEnd = aPlace.Apply(arc.oArcEnd);
      arc.oArcCXY = aPlace.Apply(arc.oArcCXY);
      if (aPlace.Mirrors()) arc.oArcOrient = arc.oArcOrient == oCW ? oCCW : oCW;
      break;
    }
  }
}

void PlaceStepRepeat(TStepRepeat& aRepeat, const TGerberPlacement& aPlace) {
  if (aPlace.LinearIsIdentity()) return;
  const TFPoint u = aPlace.ApplyLinear({aRepeat.srDX, 0.0});
  const TFPoint v = aPlace.ApplyLinear({0.0, aRepeat.srDY});
  aRepeat.srShiftXY = aPlace.ApplyLinear(aRepeat.srShiftXY);
  if (aPlace.SwapsAxes()) {
    std::swap(aRepeat.srNX, aRepeat.srNY);
    aRepeat.srDX = v.X;
    aRepeat.srDY = u.Y;
  } else {
    aRepeat.srDX = u.X;
    aRepeat.srDY = v.Y;
  }
  // The same copies from the other corner, at positive pitches.
  if (aRepeat.srDX < 0.0) {
    aRepeat.srShiftXY.X += (aRepeat.srNX - 1) * aRepeat.srDX;
    aRepeat.srDX = -aRepeat.srDX;
  }
  if (aRepeat.srDY < 0.0) {
    aRepeat.srShiftXY.Y += (aRepeat.srNY - 1) * aRepeat.srDY;
    aRepeat.srDY = -aRepeat.srDY;
  }
}

// ---------------------------------------------------------------- the reader's parameters

void TGerberReader::UpdateNetPlacement() {
  const double ma = FMirrorA ? -1.0 : 1.0;
  const double mb = FMirrorB ? -1.0 : 1.0;
  TGerberPlacement n;
  if (FSwapAB) {
    n.A = 0.0;
    n.B = -FScaleA * ma;
    n.C = -FScaleB * mb;
    n.D = 0.0;
  } else {
    n.A = FScaleA * ma;
    n.D = FScaleB * mb;
  }
  n.TX = FScaleA * FOffset.X;
  n.TY = FScaleB * FOffset.Y;
  FNet = n;
  // Apertures placed under the earlier parameters stay as they are.
  FPlacedApertures.clear();
}

int32_t TGerberReader::PlacedAperture(int32_t aSymbolIndex) {
  if (FNet.LinearIsIdentity() || aSymbolIndex < 0 ||
      static_cast<std::size_t>(aSymbolIndex) >= FLayer.LyrVectSymbols.size())
    return aSymbolIndex;
  const auto found = FPlacedApertures.find(aSymbolIndex);
  if (found != FPlacedApertures.end()) return found->second;
  TVectSymbol placed;
  TVectManager::Assign_TVectSymbol(placed, FLayer.LyrVectSymbols[static_cast<std::size_t>(aSymbolIndex)], "", false);
  PlaceSymbol(placed, FNet);
  FLayer.LyrVectSymbols.push_back(std::move(placed));
  const auto index = static_cast<int32_t>(FLayer.LyrVectSymbols.size() - 1);
  FPlacedApertures[aSymbolIndex] = index;
  return index;
}

void TGerberReader::ParamMirror(const std::string& aUpper) {
  // "A1" mirrors the A axis, "B1" the B axis; "A0", "B0" or nothing leaves
  // the axis as it is.
  FMirrorA = aUpper.find("A1") != std::string::npos;
  FMirrorB = aUpper.find("B1") != std::string::npos;
  FGerber.FInputXMirror = FMirrorA;
  FGerber.FInputYMirror = FMirrorB;
  UpdateNetPlacement();
}

void TGerberReader::ParamOffset(const std::string& aBlock, const std::string& aUpper) {
  double a = 0.0;
  double b = 0.0;
  ParamOffsetOrScale(aBlock, aUpper, a, b);
  FGerber.FInputXOffset = a;
  FGerber.FInputYOffset = b;
  const double factor = ReadUnitFactor();
  FOffset = {a * factor, b * factor};
  UpdateNetPlacement();
}

void TGerberReader::ParamScale(const std::string& aBlock, const std::string& aUpper) {
  double a = 1.0;
  double b = 1.0;
  ParamOffsetOrScale(aBlock, aUpper, a, b);
  if (!(a > 0.0) || !(b > 0.0)) {
    Log(Format("   ln:%d, %s: a scale factor must be above 0, the parameter is not used", GerberLineNumber(),
               aBlock.c_str()));
    return;
  }
  FGerber.FInputXScale = a;
  FGerber.FInputYScale = b;
  FGerber.FDoScale = !(TM2dQueryer::IsEqual_Double(a, 1.0) && TM2dQueryer::IsEqual_Double(b, 1.0));
  FScaleA = a;
  FScaleB = b;
  UpdateNetPlacement();
}

void TGerberReader::ParamAxisSelect(const std::string& aUpper) {
  FSwapAB = aUpper.find("AYBX") != std::string::npos;
  UpdateNetPlacement();
}

void TGerberReader::ParamImageOffset(const std::string& aBlock, const std::string& aUpper) {
  double a = 0.0;
  double b = 0.0;
  ParamOffsetOrScale(aBlock, aUpper, a, b);
  const double factor = ReadUnitFactor();
  FImageOffset = {a * factor, b * factor};
}

void TGerberReader::ParamImageRotation(const std::string& aBlock) {
  const int32_t deg = StrToIntStrict(Trimmed(aBlock.substr(2)));
  if (deg % 90 != 0) {
    Log(Format("   ln:%d, %s: the image turns by 0, 90, 180 or 270 degrees only, the parameter is not used",
               GerberLineNumber(), aBlock.c_str()));
    return;
  }
  FImageRotation = ((deg % 360) + 360) % 360;
}

void TGerberReader::LogUnusedParameter(const std::string& aBlock) {
  const std::string name = UpperCaseAscii(aBlock.substr(0, 2));
  for (const std::string& n : FUnusedParameters)
    if (n == name) return;
  FUnusedParameters.push_back(name);
  Log(Format("   ln:%d, %s: parameter %s is not used, the image is read without it", GerberLineNumber(), aBlock.c_str(),
             name.c_str()));
}

void TGerberReader::PlaceImage() {
  TGerberPlacement image;
  switch (FImageRotation) {
    case 90:
      image.A = 0.0, image.B = -1.0, image.C = 1.0, image.D = 0.0;
      break;
    case 180:
      image.A = -1.0, image.D = -1.0;
      break;
    case 270:
      image.A = 0.0, image.B = 1.0, image.C = -1.0, image.D = 0.0;
      break;
    default:
      break;
  }
  image.TX = FImageOffset.X;
  image.TY = FImageOffset.Y;
  if (image.IsIdentity()) return;
  // Symbols are centred on their objects (a region's contour on its object
  // at the origin): they take the turn, the objects the whole placement.
  for (TVectSymbol& s : FLayer.LyrVectSymbols) PlaceSymbol(s, image);
  for (TLayerBlock& block : FLayer.LyrBlocks) {
    for (TStepRepeat& r : block.lbStepRepeats) PlaceStepRepeat(r, image);
    for (TBooleanLayer& bl : block.lbBooleanLayers)
      for (TVectObject& obj : bl.BLyrObjects) PlaceObject(obj, image);
  }
}

}  // namespace lumitra
