#pragma once
// TVectEditor: geometric transforms of one symbol, type by type, and of a
// whole layer; step-and-repeat copies of objects; conversions between line
// chains, polygons, poly-lines and groups; the order of objects in their
// boolean layers. The editing operations report no errors: bad indexes,
// empty data and rejected arguments leave everything as it was.
#include "M2dTypeDefine.h"
#include <cstdint>
#include <utility>

#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

class TVectManager;

class TVectEditor : public lumitra::TServiceFrame<TVectEditor> {
  friend class lumitra::TServiceFrame<TVectEditor>;

 public:
  static constexpr const char* UnitName = "VectEdit";

  // Moves the symbol by (aShiftX, aShiftY): its outline cache, every point
  // of its geometry (anchors, centres, ends, list nodes, group members one
  // by one) and its cached extents. A symbol-layer reference that is valid
  // moves the referenced layer as a whole (Shift_TVectLayer), and with it
  // every symbol that refers to that layer. A picture's centre stays. An
  // empty symbol is left alone.
  static void Shift_TVectSymbol(TVectSymbol& aSymbol, double aShiftX, double aShiftY);
  // Moves every block step-and-repeat datum and every object coordinate of
  // the layer and recomputes its extents; the symbols stay (they are
  // relative to their objects). An empty layer is left alone.
  static void Shift_TVectLayer(TVectLayer& aVectLyr, double aShiftX, double aShiftY);

  // ------------------------------------------------------------ symbol and layer transforms
  // A symbol transform moves its outline cache and every positional field
  // of its type; groups and surfaces recurse member by member, a valid
  // symbol-layer reference transforms the referenced layer. Empty symbols
  // and layers, a zero angle and rejected scale factors change nothing.

  // Turns counter-clockwise by aRotDegree about (aRotCX, aRotCY); srDeg of
  // every type (group members too) gains the angle; extents recomputed.
  static void Rotate_TVectSymbol(TVectSymbol& aSymbol, double aRotCX, double aRotCY, double aRotDegree);
  // The same with the cosine and sine of the angle supplied by the caller.
  static void RotateQuick_TVectSymbol(TVectSymbol& aSymbol, double aRotCX, double aRotCY, double aRotDegree,
                                      double aCos, double aSin);
  // Mirrors about x = aMirrorCX: srDeg becomes 180 - srDeg, arc
  // orientations flip, the extents are mirrored.
  static void MirrorX_TVectSymbol(TVectSymbol& aSymbol, double aMirrorCX);
  static void MirrorXQuick_TVectSymbol(TVectSymbol& aSymbol, double _2CX);
  // Mirrors about y = aMirrorCY: srDeg becomes -srDeg.
  static void MirrorY_TVectSymbol(TVectSymbol& aSymbol, double aMirrorCY);
  static void MirrorYQuick_TVectSymbol(TVectSymbol& aSymbol, double _2CY);
  // Scales about *pScaleDatumn, or (0, 0) without one; the size fields of
  // the type follow the factor of their axis. Factors that are not positive,
  // or both 1, change nothing.
  static void Scale_TVectSymbol(TVectSymbol& aSymbol, double aScaleX, double aScaleY, const TFPoint* pScaleDatumn,
                                bool doScaleLineWidth);
  static void Scale_TDynVectSymbols(TDynVectSymbols& aSymbols, double aScaleX, double aScaleY,
                                    const TFPoint* pScaleDatumn);
  // Layer twins. With block step-and-repeat data a layer turns only by
  // +-90, 180 or 270, and then its symbols stay (the placements turn).
  static void Rotate_TVectLayer(TVectLayer& aVectLyr, double aRotCX, double aRotCY, double aRotDegree);
  static void MirrorX_TVectLayer(TVectLayer& aVectLyr, double aMirrorCX);
  static void MirrorY_TVectLayer(TVectLayer& aVectLyr, double aMirrorCY);
  // Symbols scale about the origin (they are relative to their objects);
  // placements' datums and object coordinates become (p - d) x s.
  static void Scale_TVectLayer(TVectLayer& aVectLyr, double aScaleX, double aScaleY, const TFPoint* pScaleDatumn);
  // Copies every visible (selected) object of the layer onto an
  // aShiftNX x aShiftNY grid of pitch (aShiftX, aShiftY), cell (0, 0) being
  // the selection itself, into its own boolean layer.
  static bool StepRepeat_Objects(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, double aShiftX, double aShiftY,
                                 int32_t aShiftNX, int32_t aShiftNY, bool aSelectedOnly);
  // Copies every visible (selected) object of frLyr into toLyr through the
  // placement aStpRpt merged with the object's own.
  bool StepRepeat_Objects01(TVectCam& aVectCam, int32_t aStep, int32_t frLyr, int32_t toLyr,
                            const TStepRepeat& aStpRpt, bool aSelectedOnly);

  // ------------------------------------------------------------ conversions, grouping and object order
  // Closes every run of line and arc objects whose ends meet and which
  // returns to its start into one shape object of a new stMixPolygon
  // symbol, placed at the chain's first start.
  void Convert_LinesArcsObjectToMixPolygon(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // stPolygon becomes stPolyLine, in groups and surfaces too.
  static void Convert_PolygonToPolyLine(TVectSymbol& aSymb);
  // Over the layer's symbol table (and nested symbol groups): polygons and
  // mixed polygons become the open kinds, or closed open kinds become the
  // polygons.
  static void Convert_XXXPolygonToXXXPolyLine(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  static void Convert_XXXPolylineToXXXPolygon(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // The leaf members of a symbol group become shape objects at (0, 0) of
  // the layer: islands drawn, holes cleared.
  void Convert_SymbolGroupToVectLayer(const TVectSymbol& aSymb, TVectLayer& aVectLyr);
  // Runs of the point list between jumps longer than aArcSegmentL, each
  // fitted with one arc; true when any arc resulted.
  static bool FitLinesAndArcs(const TVecPoint* aPointHead, const TVecPoint* aPointTail, double aArcSegmentL,
                              lumitra::TLineCurveList& nLineArcs, int32_t* pPointNum);
  // Replaces a group or surface by a group of copies of its non-group
  // members at depth atDepth (the symbol itself is depth 0).
  static void ExtractData_StSymbolGroup(TVectSymbol& aSymb, int32_t atDepth);
  // Replaces a group or surface by a group "symbGrp_island" of copies of its
  // members of polarity atIslandHole, each made an island.
  static void ExtractData_StSymbolGroup01(TVectSymbol& aSymb, TIslandHole atIslandHole);
  // Members of a symbol group (nested groups first) by increasing
  // srMinMax.Top.
  static void SortIncY_TVectSymbol(TVectSymbol& aSymb);
  // Selected objects of each boolean layer of the block change places with
  // the current head (front) or tail (back).
  static bool SelectedTVectObject_BringToFront0(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t aBlock,
                                                bool aFirstSelectedOnly);
  static bool SelectedTVectObject_BringToBack0(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t aBlock,
                                               bool aLastSelectedOnly);
  static bool SelectedTVectObject_BringToFront1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                bool aFirstSelectedOnly);
  static bool SelectedTVectObject_BringToBack1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                               bool aLastSelectedOnly);
  // Moves the objects of every boolean layer of the layer's blocks into
  // groups by the outline polygons their centres fall in (the rest last);
  // the groups of one boolean layer are put in a short travel order and the
  // blocks' path lengths recomputed.
  static void Grouping_TBooleanLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                     const TDynDynFPoints& aGroupPolygons);

  // ------------------------------------------------------------ tool-path order of objects
  // Orders the objects inside each boolean layer by their first points and
  // keeps lbPathLength of each block. Link, uncross and length assignment
  // cover the step and each existing child step it lists (once per entry);
  // zigzag and reversal the step only. Bad indexes change nothing.
  static void PathLink_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool aRemainTail,
                                   bool aAutoKeepShortPath, const double* pMinLinkDistance);
  static void PathUnCross_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool& blHasCrossedLine);
  static void PathZigZag_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, TCorner aStartCorner,
                                     bool aHorizontalFirst, double aSplitTol);
  // Reverses the lists; lbPathLength becomes 0 and is not recomputed.
  static void PathReverse_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // Travel between the first points of consecutive objects, chained across
  // the block's boolean layers.
  static void PathLengthAssign_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);

  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }

 protected:
  TVectEditor() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  TVectManager* FVectManager = nullptr;
  TOnOutputLogInfoProc FOnOutputLogInfo;
  TRunningProgressProc FOnRunningProgress;
};

namespace lumitra {

// Scales aSymbol about the origin as a drawing scales what it places (a
// flash's scale, a block placed at a scale): with equal factors as
// Scale_TVectSymbol does, sizes and pen with it. Factors of unequal size
// stretch the curves too: a circle or an ellipse becomes the ellipse it is
// stretched into (turned by srDeg), an arc, also one of a path, the run of
// points of its piece of that ellipse, flattened within the chord height of
// circles in aUnit; the pen takes the X factor. Factors that are not
// positive, or both 1, change nothing.
//
// The runs take points from *aPointBudget (StretchPointBudget of the call's
// own without one): an arc whose run would take more than is left keeps its
// circle through its scaled points, and the answer is false. A caller that
// stretches many symbols passes one budget for all, so that no file can
// make it hold more points than that.
inline constexpr int64_t StretchPointBudget = int64_t{1} << 22;
bool ScaleSymbolAsDrawn(TVectSymbol& aSymbol, double aScaleX, double aScaleY, TValueUnit aUnit,
                        int64_t* aPointBudget = nullptr);

// aDst becomes a copy of aSymbol as a flash scaled by aScale (DrawnFlashScale)
// draws it: scaled in its own axes about its origin (ScaleSymbolAsDrawn, in
// aUnit, the unit of its layer). Never for a symbol that reaches into a
// symbol layer: the copy shares that layer and would scale it.
void AssignScaledFlashSymbol(TVectSymbol& aDst, const TVectSymbol& aSymbol, const TFPoint& aScale, TValueUnit aUnit);

}  // namespace lumitra
