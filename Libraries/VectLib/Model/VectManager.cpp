/*
 * Implements the model service's start and stop, symbol creation, the Release_ family,
 * outline-cache release and deep copies. InitialiseInstance takes one reference on the kernel
 * shape decoder and FinaliseInstance gives it back, and SetDataUnit forwards the unit to that
 * decoder while it is held. Creation and copies fill a local record and move it into the target at
 * the end. The per-layer cache release walks child-step placements while carrying the path of
 * steps above it, which bounds the depth and stops cycles.
 */
#include "VectManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "M2dShapeDecoder.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"

namespace {

// Empties an array and gives its memory back.
template <class A>
void FreeArray(A& v) {
  // Swapping with a default-constructed array hands its capacity back, which clear() would not.
  A().swap(v);
}

// Copies the source's per-type part when it holds the part of its type's
// family (a payload of another family is dead data and is not copied).
void CopyFamilyPayload(TVectSymbol& aDst, const TVectSymbol& aSrc) {
  // This relies on the variant's alternatives being in the same order as TVectSymbolFamily. When
  // the payload's index differs from the type's family, the target's payload is left as it was.
  if (aSrc.Payload.index() == static_cast<std::size_t>(aSrc.Family())) aDst.Payload = aSrc.Payload;
}

// The layer-and-child-steps walk of ReleaseDummyPolygons_TVectLayer01.
// `path` holds the steps on the way down from the first one.
void ReleaseLayerCachesInStep(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, std::vector<int32_t>& path) {
  // An empty step returns before it is pushed, so its children are not visited either.
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, true)) return;
  // path holds one entry per level above this step, so at depth d it has d entries. When it
  // reaches ConstStepRepeatCells, this step and everything below it are skipped.
  if (path.size() >= static_cast<std::size_t>(lumitra::ConstStepRepeatCells)) return;
  // This step goes on the path before its children are walked, so a child that places it again is
  // recognised as a cycle.
  path.push_back(aStep);
  const TChildStepRepeats& children = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepChildSteps;
  for (std::size_t i = 0; i < children.size(); ++i) {
    int32_t childID = -1;
    // A placement naming a step that does not exist is skipped.
    if (!TVectQueryer::Exists_Step(aVectCam, children[i].srChildStepName, childID)) continue;
    // For example, if A places B and B places A: at B the path is [A, B], so the placement of A is
    // skipped.
    if (std::find(path.begin(), path.end(), childID) != path.end()) continue;  // a cycle: already on the way down
    ReleaseLayerCachesInStep(aVectCam, childID, aLyr, path);
  }
  // Only ancestors stay on the path, so a step placed twice under one parent is walked once per
  // placement.
  path.pop_back();
  // This step's own layer is released after its children. The bounds check skips a step whose
  // layer count is smaller than aLyr.
  TDynVectLayers& layers = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers;
  // A step whose children hold objects counts as not empty even when it
  // lacks the layer index itself.
  if (aLyr >= 0 && static_cast<std::size_t>(aLyr) < layers.size())
    TVectManager::ReleaseDummyPolygons_TVectLayer(layers[static_cast<std::size_t>(aLyr)]);
}

}  // namespace

// ---------------------------------------------------------------- the service

void TAbstractVectManager::VectManagerProc(int32_t) { throw std::logic_error("Abstract Error"); }

// Like VectManagerProc, this throws std::logic_error for every argument and never returns.
bool TAbstractVectManager::VectManagerFunc(int32_t) { throw std::logic_error("Abstract Error"); }

// The base initialisation runs first. The decoder must exist before SetDataUnit, because
// SetDataUnit forwards the unit only to a held decoder.
void TVectManager::InitialiseInstance() {
  TServiceFrame<TVectManager>::InitialiseInstance();
  FShapeDecoder = TM2dShapeDecoder::Create();
  FDefaultFontInRndLine = true;
  FAutoCreateDummyPolygonsSymbolTypes = DefaultAutoCreateDummyPolygonsSymbolTypes;
  SetDataUnit(uInch);
}

// The pointer is cleared before the reference is released, and the guard keeps a second finalise
// from releasing it twice.
void TVectManager::FinaliseInstance() {
  if (FShapeDecoder) {
    FShapeDecoder = nullptr;
    TM2dShapeDecoder::Release();
  }
}

// Called before InitialiseInstance, this only stores the unit.
void TVectManager::SetDataUnit(TValueUnit aValue) {
  FDataUnit = aValue;
  if (FShapeDecoder) FShapeDecoder->SetDataUnit(aValue);
}

// ---------------------------------------------------------------- creation

void TVectManager::Create_TVectSymbol(TVectSymbol& aSymbol, const std::string& aName, TVectSymbolType aType,
                                      TColor) {
  using F = lumitra::TVectSymbolFamily;
  // Starting from a default record means aType stNone gives an unnamed, all-default symbol, and
  // the move below frees what aSymbol held.
  TVectSymbol s;
  if (aType != stNone) {
    s.srSymbTp = aType;
    if (!aName.empty()) s.srName = aName;
    // Family() is read after srSymbTp is set, so the switch sees the new type.
    switch (s.Family()) {
      case F::Nurbs:
        s.Nurbs().NurbKDegree = 3;
        break;
      case F::Bitmap: {
        lumitra::TSymbBitmap& b = s.Bitmap();
        // Each new bitmap symbol owns its own empty picture.
        b.bmpBitmap = std::make_unique<TBitmap>();
        b.bmpAlpha = 255;
        b.bmpPTransParentColor.reset();
        break;
      }
      case F::None:
      case F::Text:
      case F::Point:
      case F::Line:
      case F::BzCurve:
      case F::BSpline:
      case F::Arc:
      case F::Rect:
      case F::NSide:
      case F::Donut:
      case F::Ellipse:
      case F::PointList:
      case F::BezierList:
      case F::MixList:
      case F::Group:
      case F::OutSymbolLayer:
      case F::BarCode:
      case F::OdbRect:
      case F::OdbSide:
      case F::OdbButterfly:
      case F::OdbTriangle:
      case F::OdbHalfOval:
      case F::OdbThermal:
      case F::OdbMoire:
      case F::OdbDrillHole:
      case F::OdbDonut:
        // Every family is listed and there is no default, so a family added later without a case
        // here can be flagged by the compiler's switch warnings.
        break;  // all zero
    }
  }
  aSymbol = std::move(s);
}

// The name is stored even when empty; both fill colours get aColor.
void TVectManager::Create_TR2VSymbol(TR2vSymbol& aSymbol, const std::string& aName, TColor aColor) {
  TR2vSymbol s;
  s.R2vName = aName;
  s.R2vFill.InnColor = aColor;
  s.R2vFill.OutColor = aColor;
  aSymbol = std::move(s);
}

// A present string is returned as it is, even when empty. None gives " " with ReturnSpaceIfNil and
// "" without it.
std::string TVectManager::PStringToString(const std::optional<std::string>& pStr, bool ReturnSpaceIfNil) {
  if (pStr) return *pStr;
  return ReturnSpaceIfNil ? std::string(" ") : std::string();
}

// ---------------------------------------------------------------- release

void TVectManager::Release_TVectCam(TVectCam& aVectCam) {
  // Only the five owned arrays are emptied; the job's name, path and extents are untouched.
  Release_TDynOdbCamFonts(aVectCam.CamFonts);
  Release_TDynOdbCamWheels(aVectCam.CamWheels);
  Release_TDynVectLayers(aVectCam.CamSymbolLayers);
  Release_TOdbMisc(aVectCam.CamMisc);
  Release_TDynVectSteps(aVectCam.CamSteps);
}

// The profile is a linked list with its own Release; the other members are arrays.
void TVectManager::Release_TVectStep(TVectStep& aVectStep) {
  Release_TDynVectLayers(aVectStep.StepSymbolLayers);
  Release_TLineCurveList(aVectStep.StepProfile);
  FreeArray(aVectStep.StepProfileContours);
  Release_TDynVectLayers(aVectStep.StepLayers);
  FreeArray(aVectStep.StepChildSteps);
  Release_TDynOdbCamAttributes(aVectStep.StepAttrList);
}

void TVectManager::Release_TVectLayer(TVectLayer& aVectLyr) {
  Release_TDynVectSymbols(aVectLyr.LyrVectSymbols);
  Release_TDynLayerBlocks(aVectLyr.LyrBlocks);
  FreeArray(aVectLyr.LyrAttributeNames);
  FreeArray(aVectLyr.LyrAttributeTexts);
  Release_TDynOdbCamAttributes(aVectLyr.LyrAttrList);
}

void TVectManager::Release_TVectLayer01(TVectCam& FVectCam, int32_t aStep, int32_t aLyr) {
  // An out-of-range step or layer index does nothing, with no error.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= FVectCam.CamSteps.size()) return;
  TDynVectLayers& layers = FVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers;
  if (aLyr < 0 || static_cast<std::size_t>(aLyr) >= layers.size()) return;
  Release_TVectLayer(layers[static_cast<std::size_t>(aLyr)]);
}

void TVectManager::Release_TLayerBlock(TLayerBlock& aLyrBlock) {
  FreeArray(aLyrBlock.lbStepRepeats);
  Release_TDynBooleanLayers(aLyrBlock.lbBooleanLayers);
}

void TVectManager::Release_TVectObject(TVectObject& aObj) {
  // The fields common to every kind are reset first. The switch then zeroes only the coordinates
  // of ObjType's kind, and ObjType itself stays.
  aObj.objVectSymbId = 0;
  aObj.objStates.Clear();
  aObj.objDCode = 0;
  FreeArray(aObj.objFeatureAttributes);
  aObj.objStepRepeat = TStepRepeat{};
  switch (aObj.ObjType) {
    case otShape:
      aObj.Shape().oCXY = ZeroFPoint;
      break;
    case otLine: {
      lumitra::TObjLine& l = aObj.Line();
      l.oLineSXY = ZeroFPoint;
      l.oLineEXY = ZeroFPoint;
      break;
    }
    case otArc: {
      lumitra::TObjArc& a = aObj.Arc();
      a.oArcStart = ZeroFPoint;
      a.oArcEnd = ZeroFPoint;
      a.oArcCXY = ZeroFPoint;
      a.oArcOrient = oCW;
      a.oArcEndType = leRound;
      break;
    }
  }
}

void TVectManager::Release_TVectSymbol(TVectSymbol& aSymbol) {
  aSymbol.srName.reset();
  // The swap frees the extension block's memory; ExtensionSize is not changed here.
  std::vector<uint8_t>().swap(aSymbol.pExtension);
  FreeArray(aSymbol.srVectSymbDummyPolygons);
  FreeArray(aSymbol.srVectSymbDummyPolygonsIslandHoles);
  // Everything a type owns lives in its per-type part (texts, node lists,
  // members, the picture); links into the job are held there too and are
  // dropped with it, never followed. A free slot has no per-type part.
  aSymbol.Payload = std::monostate{};
  aSymbol.srSymbTp = stNone;
}

void TVectManager::Release_TR2VSymbol(TR2vSymbol& aSymbol) {
  // Each of the three lists frees all of its nodes through its own Release.
  aSymbol.R2VPoints.Release();
  aSymbol.R2VPxls.Release();
  aSymbol.TreeChilds.Release();
}

void TVectManager::Release_TChildStepRepeat(TChildStepRepeat& aChildStepRepeat) {
  FreeArray(aChildStepRepeat.srStepRepeats);
}

void TVectManager::Release_TOdbCamFont(TOdbCamFont& aFont) {
  // Swapping with an empty string frees the name's buffer.
  std::string().swap(aFont.ofFontName);
  Release_TDynVectSymbols(aFont.ofCharacters);
}

void TVectManager::Release_TOdbCamDCode(TOdbCamDcode& dcode) {
  dcode.cdDCode = 0;
  // The embedded aperture symbol becomes a free stNone slot.
  Release_TVectSymbol(dcode.cdSymbol);
  dcode.cdStepRepeat = TStepRepeat{};
}

void TVectManager::Release_TOdbCamWheel(TOdbCamWheel& aWheel) {
  Release_TDynOdbCamAttributes(aWheel.cwAttrList);
  Release_TDynOdbCamDCodes(aWheel.cwDCodes);
}

void TVectManager::Release_TOdbMisc(TOdbMisc& aMisc) {
  Release_TDynUserAttributes(aMisc.mscUserAttributes);
  Release_TDynOdbCamAttributes(aMisc.mscAttrList);
}

void TVectManager::Release_TOdbCamAttribute(TOdbCamAttribute& attr) {
  std::string().swap(attr.caName);
  std::string().swap(attr.caValue);
}

void TVectManager::Release_TUserAttribute(TUserAttribute& aUsrAttr) {
  aUsrAttr.uaUsrAttrType = utBoolean;
  // Loops over pointers to the six texts so that each one's buffer is freed by a swap.
  for (std::string* s : {&aUsrAttr.uaNAME, &aUsrAttr.uaPROMPT, &aUsrAttr.uaEntity, &aUsrAttr.uaOptions,
                         &aUsrAttr.uaDeleted, &aUsrAttr.uaDef})
    std::string().swap(*s);
}

// Each array is freed whole. Its elements' own destructors free what they hold; no per-element
// Release_ call is made.
void TVectManager::Release_TDynVectSteps(TDynVectSteps& aSteps) { FreeArray(aSteps); }
void TVectManager::Release_TDynVectLayers(TDynVectLayers& aLayers) { FreeArray(aLayers); }
void TVectManager::Release_TDynVectSymbols(TDynVectSymbols& aSymbols) { FreeArray(aSymbols); }
void TVectManager::Release_TDynLayerBlocks(TDynLayerBlocks& aBlocks) { FreeArray(aBlocks); }
void TVectManager::Release_TDynBooleanLayers(TDynBooleanLayers& aDynBoolLyrs) { FreeArray(aDynBoolLyrs); }
void TVectManager::Release_TDynOdbCamFonts(TDynOdbCamFonts& aFonts) { FreeArray(aFonts); }
void TVectManager::Release_TDynOdbCamWheels(TDynOdbCamWheels& aWheels) { FreeArray(aWheels); }
void TVectManager::Release_TDynOdbCamDCodes(TDynOdbCamDCodes& aDCodes) { FreeArray(aDCodes); }
void TVectManager::Release_TDynOdbCamAttributes(TDynOdbCamAttributes& aAttrs) { FreeArray(aAttrs); }
void TVectManager::Release_TDynUserAttributes(TDynUserAttributes& aUsrAttrs) { FreeArray(aUsrAttrs); }

void TVectManager::Release_TVectObjectList(lumitra::TVectObjectList& aList) { aList.Release(); }
void TVectManager::Release_TVectSymbolList(lumitra::TVectSymbolList& aList) { aList.Release(); }
void TVectManager::Release_TR2VSymbolList(lumitra::TR2vSymbolList& aList) { aList.Release(); }
void TVectManager::Release_TLineCurveList(lumitra::TLineCurveList& aList) { aList.Release(); }
void TVectManager::Release_TBzPointList(lumitra::TBzPointList& aList) { aList.Release(); }

// ---------------------------------------------------------------- outline caches

void TVectManager::ReleaseDummyPolygons_TVectSymbol(TVectSymbol& aSymbol) {
  // The symbol's own cache is emptied first. GroupMembers gives null for a symbol that is not a
  // group, so recursion stops at leaves and goes as deep as the group nesting.
  FreeArray(aSymbol.srVectSymbDummyPolygons);
  FreeArray(aSymbol.srVectSymbDummyPolygonsIslandHoles);
  if (lumitra::TVectSymbolList* members = lumitra::GroupMembers(aSymbol))
    for (TVectSymbol& child : *members) ReleaseDummyPolygons_TVectSymbol(child);
}

void TVectManager::ReleaseDummyPolygons_TVectLayer(TVectLayer& aVectLyr) {
  // Every symbol slot, free ones included, loses its cache.
  for (TVectSymbol& s : aVectLyr.LyrVectSymbols) ReleaseDummyPolygons_TVectSymbol(s);
}

void TVectManager::ReleaseDummyPolygons_TVectStep(TVectStep& aVectStep) {
  for (TVectLayer& l : aVectStep.StepLayers) ReleaseDummyPolygons_TVectLayer(l);
}

void TVectManager::ReleaseDummyPolygons_TVectLayer01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  // A fresh path per call, so the depth and cycle checks start from this step.
  std::vector<int32_t> path;
  ReleaseLayerCachesInStep(aVectCam, aStep, aLyr, path);
}

// ---------------------------------------------------------------- deep copies

void TVectManager::Assign_TVectSymbol(TVectSymbol& aDstSymbol, const TVectSymbol& aSrcSymbol,
                                      const std::string& newName, bool aAssignDummyPolygons) {
  using F = lumitra::TVectSymbolFamily;
  // Built aside and moved in last: the target may be the source or one of
  // its members, and whatever the target held is freed by the move.
  TVectSymbol out;
  // For example, with newName "" and a source named "A" the copy is named "A"; an unnamed source
  // gives an unnamed copy.
  out.srName = newName.empty() ? aSrcSymbol.srName : std::optional<std::string>(newName);
  out.srSymbTp = aSrcSymbol.srSymbTp;
  out.srMinMax = aSrcSymbol.srMinMax;
  out.srShareCount = aSrcSymbol.srShareCount;
  out.srLayerDepth = aSrcSymbol.srLayerDepth;
  // Only the extension size is copied; pExtension stays empty in the copy.
  out.ExtensionSize = aSrcSymbol.ExtensionSize;
  out.Dummy = aSrcSymbol.Dummy;
  Assign_TVectSymbol_CommonProperties(out, aSrcSymbol);
  // Without aAssignDummyPolygons the copy starts with no cache, which a later build has to fill.
  if (aAssignDummyPolygons) {
    out.srVectSymbDummyPolygons = aSrcSymbol.srVectSymbDummyPolygons;
    out.srVectSymbDummyPolygonsIslandHoles = aSrcSymbol.srVectSymbDummyPolygonsIslandHoles;
  }
  switch (aSrcSymbol.Family()) {
    case F::Group: {
      lumitra::TVectSymbolList& members = out.Group().SymbolGrp;
      for (const TVectSymbol& child : aSrcSymbol.Group().SymbolGrp) {
        TVectSymbol copy;
        // Each member is copied recursively, with its own name and without its cache, into the new
        // group's list. The source's list is only read.
        Assign_TVectSymbol(copy, child, std::string(), false);
        members.Add(std::move(copy));
      }
      break;
    }
    case F::OutSymbolLayer: {
      lumitra::TSymbOutSymbolLayer& ref = out.OutSymbolLayer();
      ref = aSrcSymbol.OutSymbolLayer();
      // A reference without its symbol-layer array gets index -1, so a stale index is not carried
      // into the copy.
      if (!ref.pOutSymbolLayers) ref.OutSymbolLayerIndex = -1;
      break;
    }
    case F::None:
      // A free slot has no payload to copy.
      break;
    case F::Text:
    case F::Point:
    case F::Line:
    case F::BzCurve:
    case F::BSpline:
    case F::Arc:
    case F::Rect:
    case F::NSide:
    case F::Donut:
    case F::Ellipse:
    case F::PointList:
    case F::BezierList:
    case F::MixList:
    case F::BarCode:
    case F::Nurbs:
    case F::Bitmap:
    case F::OdbRect:
    case F::OdbSide:
    case F::OdbButterfly:
    case F::OdbTriangle:
    case F::OdbHalfOval:
    case F::OdbThermal:
    case F::OdbMoire:
    case F::OdbDrillHole:
    case F::OdbDonut:
      // Value copies: texts and node lists are copied, a picture too; the
      // font links of texts and bar codes are shared.
      CopyFamilyPayload(out, aSrcSymbol);
      break;
  }
  aDstSymbol = std::move(out);
}

void TVectManager::Assign_TVectSymbol_CommonProperties(TVectSymbol& aDstSymbol, const TVectSymbol& aSrcSymbol) {
  aDstSymbol.srIslandHole = aSrcSymbol.srIslandHole;
  aDstSymbol.srLineWidth = aSrcSymbol.srLineWidth;
  aDstSymbol.srDeg = aSrcSymbol.srDeg;
  aDstSymbol.srStates = aSrcSymbol.srStates;
}

void TVectManager::Assign_TVectObject(TVectObject& aDstObj, const TVectObject& aSrcObj, const std::string&) {
  // The whole object is copied, attribute array included, before the D-code is zeroed. The move
  // then makes aDstObj == aSrcObj work.
  TVectObject out(aSrcObj);
  out.objDCode = 0;
  aDstObj = std::move(out);
}

void TVectManager::Copy_TDynVectSymbols(const TDynVectSymbols& frDynSymbols, TDynVectSymbols& toDynSymbols) {
  // Copying a table onto itself returns at once. Going on would drop every outline cache, because
  // each slot is copied without one.
  if (&frDynSymbols == &toDynSymbols) return;
  // Free slots stay free, since copying an stNone slot gives an stNone slot.
  TDynVectSymbols out(frDynSymbols.size());
  for (std::size_t i = 0; i < frDynSymbols.size(); ++i)
    Assign_TVectSymbol(out[i], frDynSymbols[i], std::string(), false);
  toDynSymbols = std::move(out);
}

void TVectManager::Copy_TDynLayerBlocks(const TDynLayerBlocks& frLyrBlocks, TDynLayerBlocks& toLyrBlocks,
                                        bool aSelectedObjectOnly) {
  if (&frLyrBlocks == &toLyrBlocks) return;
  // Each block is built in place in the new array, which then replaces the target whole.
  TDynLayerBlocks out(frLyrBlocks.size());
  for (std::size_t i = 0; i < frLyrBlocks.size(); ++i) Copy_TLayerBlock(frLyrBlocks[i], out[i], aSelectedObjectOnly);
  toLyrBlocks = std::move(out);
}

void TVectManager::Copy_TLayerBlock(const TLayerBlock& frLyrBlock, TLayerBlock& toLyrBlock, bool aSelectedObjectOnly) {
  // The fields are written straight into the target, so the self check keeps a block from being
  // rebuilt from itself.
  if (&frLyrBlock == &toLyrBlock) return;
  toLyrBlock.lbName = frLyrBlock.lbName;
  toLyrBlock.lbMinMax = frLyrBlock.lbMinMax;
  toLyrBlock.lbStates = frLyrBlock.lbStates;
  toLyrBlock.lbPathLength = frLyrBlock.lbPathLength;
  // The boolean layers are rebuilt into a new array and moved in. Their filtering follows
  // aSelectedObjectOnly, while the step-repeats are copied whole.
  Copy_TDynBooleanLayers(frLyrBlock.lbBooleanLayers, toLyrBlock.lbBooleanLayers, aSelectedObjectOnly);
  Copy_TDynStepRepeats(frLyrBlock.lbStepRepeats, toLyrBlock.lbStepRepeats);
}

void TVectManager::Copy_TDynBooleanLayers(const TDynBooleanLayers& frBoolLyrs, TDynBooleanLayers& toBoolLyrs,
                                          bool aSelectedObjectOnly) {
  if (&frBoolLyrs == &toBoolLyrs) return;
  TDynBooleanLayers out(frBoolLyrs.size());
  for (std::size_t i = 0; i < frBoolLyrs.size(); ++i) {
    out[i].BLyrBool = frBoolLyrs[i].BLyrBool;
    // out[i] starts with an empty list, so it receives only the copied objects.
    Copy_TVectObjects(frBoolLyrs[i].BLyrObjects, out[i].BLyrObjects, aSelectedObjectOnly);
  }
  toBoolLyrs = std::move(out);
}

void TVectManager::Copy_TVectObjects(const lumitra::TVectObjectList& frObjs, lumitra::TVectObjectList& toObjs,
                                     bool aSelectedObjectOnly) {
  // The target is not emptied: copies are appended after whatever it already holds. Selected
  // copies keep ssSel.
  if (&frObjs == &toObjs) return;
  for (const TVectObject& obj : frObjs)
    if (!aSelectedObjectOnly || obj.objStates.Contains(ssSel)) Add_TVectObjectList(toObjs, obj);
}

void TVectManager::Copy_TDynStepRepeats(const TDynStepRepeats& frStepRepeats, TDynStepRepeats& toStepRepeats) {
  // A plain value assignment; copying an array onto itself is skipped.
  if (&frStepRepeats != &toStepRepeats) toStepRepeats = frStepRepeats;
}

void TVectManager::Copy_TDynIslandHoles(const TDynIslandHoles& frIslandHoles, TDynIslandHoles& toIslandHoles) {
  if (&frIslandHoles != &toIslandHoles) toIslandHoles = frIslandHoles;
}

void TVectManager::Copy_TDynAttributeNames(const TDynAttributeNames& frNames, TDynAttributeNames& toNames) {
  if (&frNames != &toNames) toNames = frNames;
}

void TVectManager::Copy_TDynAttributeTexts(const TDynAttributeTexts& frTexts, TDynAttributeTexts& toTexts) {
  if (&frTexts != &toTexts) toTexts = frTexts;
}

void TVectManager::Copy_TDynOdbCamAttributes(const TDynOdbCamAttributes& frAttrs, TDynOdbCamAttributes& toAttrs) {
  if (&frAttrs != &toAttrs) toAttrs = frAttrs;
}
