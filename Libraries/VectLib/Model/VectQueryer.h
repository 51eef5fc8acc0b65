#pragma once
// TVectQueryer: the read-only query service of the CAM model. It answers
// whether a job, step, layer, block, symbol or traced node holds anything,
// finds layers by name or ODB++ type and steps by name, measures how deep
// child steps nest and which net numbers a layer uses. Its operations are
// spread over several source files, one per area (VectQueryer.cpp holds the
// service, emptiness, lookups, depths and nets).
//
// Queries never raise: an index outside its array counts as not found or
// empty. Results go to reference parameters, which a query first sets to its
// start value. Names compare by the model's name rule: equal when both are
// empty or when they match with ASCII letters folded to one case; the first
// match in the stated order wins.
//
// Child steps are referred to by name, so a job can make steps place each
// other in a cycle. The depth walk stops at a nesting depth of 50 (the
// deepest step-and-repeat chain the system supports) and treats a cycle as
// an error: such a step's depth is reported as 0.
//
// Every query of this file keeps no state and is static.
#include <cstdint>
#include <string>
#include <vector>

#include "ServiceFrame.h"
#include "VectOdbTypeDefine.h"
#include "VectTypeDefine.h"

class TVectBarCodeManager;

// The service's abstract base (see ARCHITECTURE.md, "Services"): two
// operations no service implements; calling them is a programming error.
class TAbstractVectQueryer {
 public:
  virtual ~TAbstractVectQueryer() = default;
  virtual void VectQueryerProc(int32_t x);
  virtual bool VectQueryerFunc(int32_t x);
};

class TVectQueryer : public lumitra::TServiceFrame<TVectQueryer>, public TAbstractVectQueryer {
  friend class lumitra::TServiceFrame<TVectQueryer>;

 public:
  static constexpr const char* UnitName = "VectQuery";

  // ------------------------------------------------------------ emptiness (true = empty)

  // No steps (what the steps hold is not looked at).
  static bool IsEmpty_TVectCam(const TVectCam& aVectCam);
  // No layer of the step holds an object.
  static bool IsEmpty_TVectStep(const TVectStep& aVectStep);
  // True for an index out of range; false when the step holds an object;
  // with aIncludeChildStep also false when a direct child step (found by
  // name) holds one.
  static bool IsEmpty_TVectStep01(const TVectCam& aVectCam, int32_t aStep, bool aIncludeChildStep);
  static bool IsEmpty_TVectLayer(const TVectLayer& aVectLyr);
  // True for an index out of range or an empty layer.
  static bool IsEmpty_TVectLayer01(const TDynVectLayers& aVectLyrs, int32_t aLyr);
  // True when step aStep and its direct child steps hold nothing; with
  // aIncludeChildStep false as soon as a direct child step holds anything;
  // otherwise whether layer aLyr of the step is empty or missing.
  static bool IsEmpty_TVectLayer02(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool aIncludeChildStep);
  static bool IsEmpty_TLayerBlock(const TLayerBlock& aLyrBlk);
  // No outline points, no pixels, no nested contours.
  static bool IsEmpty_TR2vSymbol(const TR2vSymbol& aR2vSymbol);
  // By type: a text without its text or font name, a bar code without its
  // font name or text, an arc whose start is its centre, a regular shape,
  // rectangle or donut of zero size, a list type without nodes, a group
  // without members, a picture symbol without picture; stNone, stDummy1
  // and the reserved types always; the other types never.
  static bool IsEmpty_TVectSymbol(const TVectSymbol& aSymbol);

  // ------------------------------------------------------------ lookups (true = found)
  // The three layer lookups answer only for a step that, with its direct
  // child steps, holds something; aLyr is -1 when nothing is found.

  // From the last layer down: the highest index of that name wins.
  static bool GetLayerSequence_ByLayerName(const TVectCam& aVectCam, int32_t aStep, const std::string& aLyrName,
                                           int32_t& aLyr);
  static bool GetLayerSequence_First_ByTOdbLayerType(const TVectCam& aVectCam, int32_t aStep,
                                                     TOdbLayerType atLayerType, int32_t& aLyr);
  static bool GetLayerSequence_Last_ByTOdbLayerType(const TVectCam& aVectCam, int32_t aStep,
                                                    TOdbLayerType atLayerType, int32_t& aLyr);
  // Every member of atLayerTypes is the ODB++ type of a layer of the step
  // (ltNone never counts); false for a step that holds nothing.
  static bool HasTOdbLayers(const TVectCam& aVectCam, int32_t aStep, const TOdbLayerTypes& atLayerTypes);
  // The first step of that name; aStepID -1 when none.
  static bool Exists_Step(const TVectCam& aVectCam, const std::string& aStepName, int32_t& aStepID);
  // The step has child-step entries (whether they name existing steps or
  // not); false for an index out of range.
  static bool HasChildStep(const TVectCam& aVectCam, int32_t aParentStep);

  // ------------------------------------------------------------ depths and nets

  // 1 for a step without (existing) children, 2 when its children have
  // none, and so on; 0 for an index out of range, and 0 for a step whose
  // child steps nest deeper than 50 or place each other in a cycle.
  static void GetStepChildDepth(const TVectCam& aVectCam, int32_t aParentStep, int32_t& aChildDepth);
  // The first of the deepest steps (0 when there are none).
  static void GetMaxDepthTopStep(const TVectCam& aVectCam, int32_t& aTopStep);
  // The first step without child-step entries (0 when there is none).
  static void GetMinDepthChildStep(const TVectCam& aVectCam, int32_t& aMostChildStep);
  // Writes every member's nesting depth into its srLayerDepth (the symbol 0,
  // its members 1, ...) and gives the greatest.
  static void GetLayerDepth(TVectSymbol& aSymbol, int32_t& aLayerDepth);
  // The same over a traced node and its nested contours (R2vLayerDepth).
  static void GetLayerDepth_TR2vSymbol(TR2vSymbol& aSymbol, int32_t& aLayerDepth);
  // The smallest and largest net number of the layer's objects, both
  // starting at 0 (so aMinNet <= 0 <= aMaxNet).
  static void GetMinMaxNet_TVectLayer(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t& aMinNet,
                                      int32_t& aMaxNet);
  // Over every layer of the step; aMinNet ends at 0.
  static void GetMinMaxNet_TVectStep(const TVectCam& aVectCam, int32_t aStep, int32_t& aMinNet, int32_t& aMaxNet);

  // ------------------------------------------------------------ counts, lookups and picking
  // (VectQueryerCounts.cpp) A block's step-and-repeat entries multiply its
  // objects by one of three rules: the count rule (nx * ny for an entry
  // whose counts are both set with one above 1, else 1), the used-count
  // rule (nx * ny when both are set, else 1) and the path rule (nx * ny);
  // a block without entries counts once. Counts start at 0.

  // Nodes from the head along next (the tail is not needed).
  static void GetPointCount(const TVecPoint* aPointHead, const TVecPoint* aPointTail, int32_t& aCount);
  // Items from the start up to and including the end item, or to the list's
  // end when the end item does not follow.
  static void GetTLineCurvesNum(const TLineCurve* aLineCurveStart, const TLineCurve* aLineCurveEnd,
                                int32_t& aLineCurveNum);
  static void GetTVectSymbolCount1(const TVectSymbol* aSymbolHead, const TVectSymbol* aSymbolTail, int32_t& aCount);
  static void GetTVectObjectCount1(const TVectObject* aObjsHead, const TVectObject* aObjsTail, int32_t& aCount);
  // The node and every node nested below it.
  static void GetTR2vSymbolCount(const TR2vSymbol& aSymbol, int32_t& aCount);
  // Leaf symbols: groups and surfaces count their members' leaves.
  static void GetTVectSymbolCount(const TVectSymbol& aSymbol, int32_t& aCount);
  // 81 entries, the number of table slots of each symbol type.
  static void GetTVectSymbolCount3(const TVectLayer& aVectLayer, TDynIntegers& aSymbCounts);
  // Objects of all blocks by the count rule.
  static void GetTVectObjectCount2(const TVectLayer& aVectLayer, int32_t& aCount);
  // The same per object type (otShape, otLine, otArc).
  static void GetTVectObjectCount3(const TVectLayer& aVectLayer, TDynIntegers& aObjCounts);
  // GetTVectObjectCount2 of that layer; aCount untouched for an index out
  // of range.
  static void GetTVectObjectCount4(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t& aCount);
  // One entry per table slot: the objects naming it, by the used-count
  // rule; empty for an empty layer.
  static void GetSymbolUsedCount(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                 TDynIntegers& aSymbolsUsedCount);
  // The blocks' stored path lengths by the path rule; 0 for an empty layer.
  static double GetPathLength_TVectLayer(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // Sum of the distances between the first points of consecutive objects.
  static double GetPathLength_TVectObjects(const TVectObject* objsHead, const TVectObject* objsTail);
  // The first named symbol of the layer's table with that name (name rule);
  // false, and null, for an empty layer or name.
  static bool GetPointer_TVectSymbol01(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                       const std::string& sSymbolName, const TVectSymbol*& pSymbol);
  static bool GetPointer_TVectSymbol01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                       const std::string& sSymbolName, TVectSymbol*& pSymbol);
  // The first font of the job with that name (name rule); null when either
  // pointer is null or none matches.
  static void GetTOdbCamFont(const TVectCam* pHostCam, const std::string* pFontName, const TOdbCamFont*& pOdbFont);
  static void GetTOdbCamFont(TVectCam* pHostCam, const std::string* pFontName, TOdbCamFont*& pOdbFont);
  // First and last point of a line-curve item; (0, 0) for a poly-line item
  // without points.
  static void GetTLineCurve_StartXY(const TLineCurve& aLineCurve, TFPoint& aXY);
  static void GetTLineCurve_EndXY(const TLineCurve& aLineCurve, TFPoint& aXY);
  // The stroke width of a stroke-font text: 0.002, or the first stroke
  // width of the font's last stroked glyph times the text's chrWFactor.
  // Neither is converted: the font is in the text's unit.
  static void GetTextLineWidth(const TVectCam* pHostCam, const TVectSymbol& txtSymbol, const TOdbCamFont* pOdbFont,
                               double& aCharLineW, TValueUnit aDataUnit);
  // The width a writer strokes or flashes the symbol with; false (aWidth
  // untouched) for types without one and lists without nodes.
  static bool GetWidth_TVectSymbol(const TVectSymbol& aSymbol, double& aWidth);
  // Some object of the layer of a type in aCheckObjTypes (all for an empty
  // set) carries aState.
  static bool HasStates_TVectObject(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr, TShapeState aState,
                                    const TVectObjectTypes& aCheckObjTypes);
  static bool HasSelectedObjects(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                 const TVectObjectTypes& aCheckObjTypes);
  // Some block has step-and-repeat placements.
  static bool HasBlockStepRepeatData_TVectLayer0(const TVectLayer& aVectLyr);
  static bool HasBlockStepRepeatData_TVectLayer(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // The mode of the last boolean layer of the last block; baOr when there
  // is none.
  static TBooleanMode LastBooleanMode(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // Picks the visible object of a type in aQueryObjectTypes (all for an
  // empty set) under aXY: a line within aSearchTol of its segment, an arc
  // within aSearchTol of its course, a shape whose outline (placed) covers
  // the point or passes within aSearchTol. Lines and arcs are searched
  // first. Objects picked before at the point (objDummy 1) are passed over
  // and unmarked, so repeated picks step through overlapping objects; when
  // all were passed over the last of them is given without outputs. With
  // both pSymbol and pStpRpt the picked object comes out as a stand-alone
  // symbol and placement; *pGetObjBlockId gets its block. Decodes through
  // the shared scratch.
  static bool GetPointer_TVectObject(TVectLayer& aVectLyr, const TFPoint& aXY, TVectObject*& pGetObj,
                                     double aSearchTol, TVectSymbol* pSymbol, TStepRepeat* pStpRpt,
                                     const TVectObjectTypes& aQueryObjectTypes, int32_t* pGetObjBlockId);

  // ------------------------------------------------------------ extents
  // (VectQueryerExtents.cpp) Boxes are four values in the data unit of what
  // was measured, given right after it. An accumulating query starts them at
  // 2147483647 / -2147483648; when nothing was found it gives all four 0 and
  // false (the block query alone keeps the start values). Most queries store
  // the box they found (zeros included) in the record they measured. Arcs
  // are measured on a coarse flattening in the shared point buffer, curves
  // by their control points; line widths grow a box by half the width.
  // PHostCam, pActStep and pActLayer name the job, step and layer a text
  // stands in, for its "$$" fields; each may be null. A non-null pAtNet
  // keeps only objects of that net.

  // Centre ± radius when start and end coincide; true when the radius > 0.
  static bool GetMinMax_Arc(const TFPoint& cXY, const TFPoint& sXY, const TFPoint& eXY, TRotateOrient arcOrient,
                            double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  static bool GetMinMax_VecPointList(const lumitra::TVecPointList& aList, double& aMinX, double& aMinY,
                                     double& aMaxX, double& aMaxY);
  // Every node's start, end and control points.
  static bool GetMinMax_TBzPointList(const lumitra::TBzPointList& aList, double& aMinX, double& aMinY, double& aMaxX,
                                     double& aMaxY);
  static bool GetMinMax_TNurbPointList(const lumitra::TNurbControlPointList& aList, double& aMinX, double& aMinY,
                                       double& aMaxX, double& aMaxY);
  static bool GetMinMax_TLineCurveList(const lumitra::TLineCurveList& aList, double& aMinX, double& aMinY,
                                       double& aMaxX, double& aMaxY);
  // The contours of a step outline in list order: items before the first
  // contour, or the whole list when none is given, are one island; a
  // contour that starts where the one before it does replaces it, one past
  // the list's end is left out. Empty for an empty list.
  static std::vector<TProfileContourItems> ProfileContours(const lumitra::TLineCurveList& aProfile,
                                                           const TDynProfileContours& aContours);
  // Every member measured in uInch without job.
  static bool GetMinMax_TVectSymbolList(lumitra::TVectSymbolList& aList, double& aMinX, double& aMinY, double& aMaxX,
                                        double& aMaxY);
  // The node's pixels and all nested contours; stores R2VMinMax of each.
  static bool GetMinMax_TR2vSymbol(TR2vSymbol& aSymbol, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  // The point list of a point-list type grown by half the line width;
  // stores srMinMax.
  static bool GetMinMax_Pixel_R2vTreeObject(TVectSymbol& aSymbol, double& aMinX, double& aMinY, double& aMaxX,
                                            double& aMaxY);
  // The box of any symbol type (centred shapes turned by srDeg), grown by
  // half the line width; stores srMinMax. False, nothing touched, for a type
  // outside the enumeration.
  static bool GetMinMax_TVectSymbol(TVectSymbol& aSymbol, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY,
                                    TValueUnit aDataUnit, const TVectCam* PHostCam, const int32_t* pActStep,
                                    const int32_t* pActLayer);
  static bool GetMinMax_TVectSymbol01(TVectSymbol& aSymbol, TValueUnit aDataUnit, const TVectCam* PHostCam,
                                      const int32_t* pActStep, const int32_t* pActLayer);
  // A placed object: its symbol at oCXY through objStepRepeat, or the stroke
  // of a line or arc drawn with its aperture symbol.
  static bool GetMinMax_TVectObject(const TVectObject& aObj, TDynVectSymbols& aLyrSymbols, double& aMinX,
                                    double& aMinY, double& aMaxX, double& aMaxY, TValueUnit aDataUnit,
                                    const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer);
  // The visible objects of the block (each symbol measured once, marked in
  // Dummy, which is -1 again afterwards).
  static bool GetMinMax_TLayerBlock(TDynVectSymbols& aLyrSymbols, TLayerBlock& aLyrBlock, double& aMinX,
                                    double& aMinY, double& aMaxX, double& aMaxY, TValueUnit aDataUnit,
                                    const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                                    const int32_t* pAtNet);
  // The blocks at their block step-and-repeat placements, grown by the
  // largest line width of the table; stores lbMinMax and LyrMinMax.
  static bool GetMinMax_TVectLayer(TVectLayer& aVectLayer, double& aMinX, double& aMinY, double& aMaxX,
                                   double& aMaxY, TValueUnit aDataUnit, const TVectCam* PHostCam,
                                   const int32_t* pActStep, const int32_t* pActLayer, const int32_t* pAtNet);
  // That layer in its own unit, texts expanded in their job, step and layer.
  static bool GetMinMax_TVectLayer01(TVectCam& aVectCam, int32_t aStp, int32_t aLyr, double& aMinX, double& aMinY,
                                     double& aMaxX, double& aMaxY, const int32_t* pAtNet);
  // Layer aLyr of the step with the step profile (without pAtNet) and the
  // same layer of every child step at each of its placements; stores
  // StepMinMax. Child steps nested deeper than 50 or placing each other in
  // a cycle make the query fail: false and all four 0.
  static bool GetMinMax_TVectStep(TVectCam& aVectCam, int32_t aStp, int32_t aLyr, double& aMinX, double& aMinY,
                                  double& aMaxX, double& aMaxY, const int32_t* pAtNet);
  // Every layer of the step (the layer count of step 0).
  static bool GetMinMax_TVectStep01(TVectCam& aVectCam, int32_t aStp, double& aMinX, double& aMinY, double& aMaxX,
                                    double& aMaxY, const int32_t* pAtNet);
  static bool GetMinMax_TVectCam(TVectCam& aVectCam, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  // The listed layers of the step (all for an empty list).
  static void GetMinMax_TVectLayers(TVectCam& aVectCam, int32_t aStep, const TDynIntegers& aLayersID, double& aMinX,
                                    double& aMinY, double& aMaxX, double& aMaxY);
  // The same for one net (every net when atNet is negative).
  static void GetMinMax_ByNet(TVectCam& aVectCam, int32_t aStep, int32_t atNet, const TDynIntegers& aLayersID,
                              double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  static void GetMinMax_TVectLayers_ByTOdbLayerContext(TVectCam& aVectCam, int32_t aStep,
                                                       TOdbLayerContext aContextTp, double& aMinX, double& aMinY,
                                                       double& aMaxX, double& aMaxY);
  // Stores ofMinMax: the union of the glyphs (each stores its srMinMax).
  static void GetMinMax_TOdbCamFont(TOdbCamFont& aCamFont);
  static void GetMinMax_TOdbCamFonts(TDynOdbCamFonts& aCamFonts);

  // ------------------------------------------------------------ dynamic text fields
  // (VectDynamicText.cpp) "$$" fields of texts: an attribute name (user
  // attribute definition, job, step, layer), "$$WEEK-DAY", "$$LAYER",
  // "$$STEP", "$$JOB", "$$X_MM", "$$Y_MM", the date fields, "$$X", "$$Y".
  // Filled-in names are values: their letters are never read as date
  // tokens. Dates come from the clock, the local time unless a test sets
  // one.

  // The clock of the date fields: the local date and time as a
  // lumitra::TDateTime (days since 1899-12-30); an empty one is the
  // system clock.
  using TDynamicTextClock = std::function<double()>;
  static void SetDynamicTextClock(TDynamicTextClock aClock);
  // False, newStr untouched, when dynStr holds no "$$"; otherwise newStr is
  // the expansion with every byte outside 32..126 made "?", and the result
  // tells whether it differs from dynStr.
  static bool ConvertDynamicString(const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                                   const TFPoint& aAnchorXY, TValueUnit aDataUnit, const std::string& dynStr,
                                   std::string& newStr);
  // The field expansion of ConvertDynamicString, before the byte filter.
  static void ExpandDynamicFields(const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                                  const TFPoint& aAnchorXY, TValueUnit aDataUnit, const std::string& dynStr,
                                  std::string& newStr);
  // The date fields of the upper-cased text. After "$$DATE-" (the words
  // before it dropped) the pattern's tokens YYYY, TIME, YY, MM, DD, WW each
  // become their value and a "/" (the last "/" dropped); "$$DATE" becomes
  // month/day/year; otherwise each "$$" directly followed by a token is a
  // field whose pattern's tokens become their values, the "$$" dropped. A
  // pattern runs over tokens and separators up to a letter that starts no
  // token, a blank or a "$"; the text around it stays. True, and aNewText
  // set, when anything was replaced.
  static bool ExpandDateFields(const std::string& aText, std::string& aNewText);

  // ------------------------------------------------------------ anchors, symbol equality, object attributes
  // (VectQueryerAnchors.cpp)

  // The symbol's centre and (when pAnchorXY is given) its anchor, the point
  // it is placed by; *pAnchorXY starts at (0, 0), centerXY is written only
  // for a type that has one. A group answers for its first member. False for
  // types without an anchor, lists without nodes and an unlinked
  // symbol-layer reference.
  static bool GetAnchorXY_TVectSymbol(const TVectSymbol& aSymbol, TFPoint& centerXY, TFPoint* pAnchorXY);
  // Moves the symbol so that its anchor lands on aAnchorXY (a group: every
  // member through the editor's shift); srMinMax and the outline cache of
  // the symbol itself stay.
  static void SetAnchorXY_TVectSymbol(TVectSymbol& aSymbol, const TFPoint& aAnchorXY);
  // The first entry of the table that draws the same as aSymb: same type,
  // exactly the same rotation, line width and island/hole, and the same
  // geometry by the 1e-10 rule (texts and bar codes: the same text exactly,
  // font, sizes and anchor; point and Bezier lists: the very same nodes;
  // groups, surfaces, mixed lists and NURBS member by member or point by
  // point; pictures pixel by pixel; symbol-layer references by name and
  // anchor). aSymbID -1 and false for an empty aSymb or table or no match.
  static bool Exists_TVectSymbol(const TDynVectSymbols& aDynSymbols, const TVectSymbol& aSymb, int32_t& aSymbID);
  // The object's feature attributes as "name" or "name=value", each
  // followed by a comma, and each (without comma) into *sAttrList when
  // given; both emptied first. False for an empty text, an empty layer or
  // an index out of range.
  static bool GetAttributes_TVectObject(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                        const TVectObject& aObj, std::string& sAttrs,
                                        std::vector<std::string>* sAttrList);

  // ------------------------------------------------------------ point tests and distances
  // (VectQueryerPoints.cpp) Symbols are taken at their own coordinates;
  // outlines are decoded through the shared scratch (SharedFPoints is
  // overwritten).

  // The point lies inside the symbol grown by aTolerance all round. Filled
  // shapes, lines, polygons, surfaces, groups and round thermals test their
  // exact outline (a point in a hole is outside); a point pad and an arc
  // test their disc and ring; a text or bar code its box turned by srDeg;
  // the other types their grown box alone. An invalid cached srMinMax is
  // computed (uInch) and stored first.
  static bool InSideTVectSymbol(const TFPoint& aXY, TVectSymbol& aSymbol, double aTolerance);
  // The distance from the point to the symbol by its type (a centre, an
  // anchor, a segment, the course of an arc, the nearest node); false and 0
  // when the type has none, a list has no nodes, or the point lies outside
  // an arc's sweep.
  static bool DistancePointToTVectSymbol(const TFPoint& aXY, const TVectSymbol& aSymbol, double& aDist);
  // A shape object lies inside the box: list types by their cached box moved
  // to oCXY, the other types by oCXY alone; lines and arcs never.
  static bool InSide_MinMax01(const TVectObject& aObj, const TVectSymbol& objSymb, const TFRect& aMinMax);
  // The two placed objects' copper touches or overlaps (shapes at their
  // placement, lines and arcs stroked with their aperture's width).
  static bool IsIntersected_TVectObject(const TDynVectSymbols& aLyrSymbols, TVectObject& aObjA, TVectObject& aObjB);

 protected:
  TVectQueryer() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  // The bar-code service, whose user ratio this service sets at its start;
  // one reference held for the service's life.
  TVectBarCodeManager* FBarCodeManager = nullptr;
};
