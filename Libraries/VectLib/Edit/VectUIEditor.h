#pragma once
// TVectUIEditor: the control points of interactive drawing. A drawing tool
// builds a symbol of a chosen type from the points a user clicks one after
// another (creation points), asks which property the next click sets (for
// its prompt), shows the drag handles of an existing symbol, and moves a
// symbol so that its anchor lands on a point.
//
// Creation never fails: a point not clicked yet takes its default, derived
// sizes are clamped into their limits. The service keeps no state between
// calls and has no settings.
#include <cstdint>
#include <string>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "VectTypeDefine.h"

class TVectUIEditor : public lumitra::TServiceFrame<TVectUIEditor> {
  friend class lumitra::TServiceFrame<TVectUIEditor>;

 public:
  static constexpr const char* UnitName = "VectUIEditor";

  // The number of creation points that completes a symbol of aType; 0 for
  // the open-ended types and the types that take none.
  static int32_t CreationPointCount(TVectSymbolType aType);

  // Applies the creation points to aVectSymb (whose srSymbTp the caller
  // chose). aDefaultSize (at least 0.001) stands in for sizes not clicked
  // yet. True when aControlIndex is the last creation point of the type;
  // always false for the open-ended types, the Bezier poly-lines and the
  // Nurbs types. No points: false, the symbol untouched.
  static bool ControlPointsToTVectSymbol(const TDynFPoints& aCtrlPoints, int32_t aControlIndex,
                                         TVectSymbol& aVectSymb, double aDefaultSize, bool aCenterStart);
  // The name of the property that creation point aControlIndex sets; empty
  // when there is none.
  static std::string ControlPointToTVectSymbolProperty(int32_t aControlIndex, const TVectSymbol& aVectSymb);
  // The drag handles of the symbol in the type's fixed order; false only for
  // stNone. A type without handles leaves aCtrlPoints as it was.
  static bool TVectSymbolToControlPoints(const TVectSymbol& aVectSymb, TDynFPoints& aCtrlPoints);
  // Moves the symbol so that its anchor is at anchorXY and recomputes its
  // extents. Types without an anchor stay where they are.
  static void UpdatePosition_TVectSymbol(TVectSymbol& aVectSymb, TFPoint anchorXY);

 protected:
  TVectUIEditor() = default;
  void InitialiseInstance() override;
};
