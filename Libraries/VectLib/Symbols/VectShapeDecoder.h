#pragma once
// TVectShapeDecoder: the one road from a symbol of any type to geometry:
// filled outline polygons with holes, or for the stroked-path types their
// path. Painters, the Gerber writer, every other file writer and the
// model's conversions decode through it.
//
// Output layout (every operation writes into a caller's point buffer,
// normally the kernel's SharedFPoints): polygons one after the other, polygon
// i spanning from |start i| to |start i+1| - 1, the last one to the point
// count - 1. A start index is negated for a hole; the first polygon starts at
// 0 and cannot carry the sign, so the parallel island/hole flags are the
// authority and the sign a convenience for the polygons after the first.
//
// Every producer keeps within the buffer's capacity (2,000,000 points for the
// shared one): a decode that would not fit fails with empty outputs instead
// of writing past the end.
//
// The operations keep no state between calls and are static; the service
// instance only holds the kernel services it decodes with for its lifetime.
// Texts are drawn by VectShapeDecoderTexts.cpp, bar codes by
// VectBarCodeGeometry.cpp, the ODB++ thermals and the moire target by
// VectShapeDecoderThermals.cpp.
#include <cstdint>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "VectTypeDefine.h"

class TM2dShapeDecoder;
class TM2dEditor;
class TM2dPolygonBooleaner;
class TM2dPolygonManager;
class TVectBarCodeManager;

class TVectShapeDecoder : public lumitra::TServiceFrame<TVectShapeDecoder> {
  friend class lumitra::TServiceFrame<TVectShapeDecoder>;

 public:
  static constexpr const char* UnitName = "VectShapeDecode";

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;

  // Decodes one symbol into aConstFPoints from index 0 in aDataUnit:
  // allPointsNum points in all, one start index per polygon in
  // allPolyStartIndexes (negative for a hole) and one island/hole flag per
  // polygon in aDynIslandHoles. The three outputs are emptied first; an
  // empty symbol gives nothing and false. blHasNegativePolygon is only ever
  // raised (when the geometry holds holes of its own, such as the holes a
  // group's members report), so the caller clears it before the call.
  //
  // With blDoPolygonBoolean the pieces of a filled type are united (the
  // types in OpenPathSymbolTypes never are); after a union every flag
  // follows its polygon: holes that remain are ihHole. Groups and surfaces
  // decode their members recursively (aDepth + 1; outside callers pass 0).
  // With blStoreInDummy the polygons also become the symbol's outline cache.
  // blDecodeDynamicString expands the "$$" fields of texts from the host
  // job, step and layer. Sets the kernel shape decoder's unit to aDataUnit.
  // True when at least one polygon was produced.
  static bool TVectSymbolToPolygons_PolyLines(TVectSymbol& aSymbol, TValueUnit aDataUnit,
                                              TConstFPoints& aConstFPoints, TDynIslandHoles& aDynIslandHoles,
                                              TDynIntegers& allPolyStartIndexes, int32_t& allPointsNum,
                                              bool& blHasNegativePolygon, bool blStoreInDummy,
                                              bool blDoPolygonBoolean, const TVectCam* pHostCam,
                                              const int32_t* pActStep, const int32_t* pActLayer,
                                              bool blDecodeDynamicString, int32_t aDepth);

  // The single outline of a simple shape, or the flattened run of a path,
  // from index 0; true when more than two points were written. Types without
  // one outline (texts, groups, surfaces, symbol-layer references, bar
  // codes, butterflies, thermals, moire, stNone and the reserved types) and
  // empty symbols give 0 points and false. A straight line of width 0 writes
  // its two end points (allPointsNum 2) and gives false. Sets the kernel
  // shape decoder's unit to aDataUnit.
  static bool TVectSymbolToOnePolygon_PolyLine(const TVectSymbol& aSymbol, TValueUnit aDataUnit,
                                               TConstFPoints& aConstFPoints, int32_t& allPointsNum);

  // The centre line of a stroked symbol from aStartID; allPointsNum counts
  // the points written from there. Lines give their two ends, arcs, point
  // lists, curves and mix poly-lines their flattened run (curves with the
  // segment length *pMinSegLength, or the curve editor's default when null);
  // closed shapes, polygons, groups and the other types give nothing. With
  // blConvertToThickLinePolygon and a positive srLineWidth every segment of
  // a run (not of the four straight-line types) becomes its own round-ended
  // polygon of the line width, but at least 0.0001 inch, one start index
  // and one ihIsland flag each. Without thickening the run is one entry
  // aStartID with ihIsland. True when more than one point was written.
  static bool TVectSymbolToPolyLines(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aPolyLine,
                                     TDynIslandHoles& aDynIslandHoles, TDynIntegers& allPolyStartIndexes,
                                     int32_t& allPointsNum, int32_t aStartID, const double* pMinSegLength,
                                     bool blConvertToThickLinePolygon, const TVectCam* pHostCam,
                                     const int32_t* pActStep, const int32_t* pActLayer,
                                     bool blDecodeDynamicString);

  // Flattens a mix poly-line or mix polygon item list into one point run
  // from index 0 (poly-line points as they are, arcs and Bezier spans
  // flattened in aDataUnit, joints not de-duplicated); true when more than
  // two points were produced. Open and closed lists flatten alike.
  static bool MixPolyXXXToOnePolyXXX(const lumitra::TLineCurveList& aList, TValueUnit aDataUnit,
                                     TConstFPoints& aConstFPoints, int32_t& allPointsNum);

 protected:
  TVectShapeDecoder() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  // One reference each, held for the service's life, so that the kernel's
  // settings (chord height, curve segment length) stay as callers set them.
  TM2dShapeDecoder* FShapeDecoder = nullptr;
  TM2dEditor* FEditor = nullptr;
  TM2dPolygonBooleaner* FBooleaner = nullptr;
  TM2dPolygonManager* FPolygonManager = nullptr;
  TVectBarCodeManager* FBarCodeManager = nullptr;
};
