#pragma once
// Fields that several model operations read alike from records of different
// kinds: the size of a centred shape, its centre, the members of a group,
// the first point of a placed object and the points of a line-curve item.
// Each is one switch over the record's kind that names the fields it
// touches, so no kind is ever read through another kind's fields and a new
// kind makes the compiler point here.
#include "M2dTypeDefine.h"
#include "VectTypeDefine.h"

namespace lumitra {

// The size field that follows the centre of a centred shape, as stored:
// ptRad, rectRadX (diamond, rectangle, rounded rectangle), npRad, donutOutRad,
// ellipseRadX (ellipse, oval), odbRectRadX, odbSideWidth, odbBfrDia,
// odbTriBaseW, odbHlfOvalWidth, odbThmlOutDiaW, odbMorOutDiaW, odbHoleDia,
// odbDonutOutWDia. Kinds without a centre and a size after it (free slots,
// texts, lines, arcs, curves, point lists, groups, symbol-layer references,
// bar codes, pictures) give 0: an aperture of such a kind strokes with no
// width.
double FirstSizeAfterCentre(const TVectSymbol& aSymbol);

// The centre of a shape that has one: the centre of a point, pad, donut,
// ellipse, regular polygon, picture or ODB++ shape, and the centre of an arc.
// False, with aCXY untouched, for the other kinds.
bool SymbolCentre(const TVectSymbol& aSymbol, TFPoint& aCXY);

// The member symbols of a group (an island-hole surface or a symbol group);
// null for every other kind, which holds no members.
TVectSymbolList* GroupMembers(TVectSymbol& aSymbol);

// Moves the points of a line-curve item: the start, end and centre of an
// arc, the four points of a Bezier curve, and the point slots of a
// poly-line: only the lPtNum (0 to 3) in use with aUsedPolySlotsOnly, else
// all three.
void ShiftLineCurve(TLineCurve& aItem, const TPointShift& aShift, bool aUsedPolySlotsOnly);

// Where an object starts: oCXY of a shape, oLineSXY of a line, oArcStart of
// an arc.
TFPoint ObjectFirstPoint(const TVectObject& aObj);

// The factors a flash (a shape object) scales its symbol by, as the model
// draws it: oScaleXY with a factor of 0 taken as 1; (1, 1) for an object of
// another kind, for a scale with a negative factor, which is not applied
// (TVectEditor::Scale_TVectSymbol refuses it), and for factors within the
// equality rule of 1.
TFPoint DrawnFlashScale(const TVectObject& aObj);
// The flash is drawn scaled: DrawnFlashScale is not (1, 1).
bool FlashIsScaled(const TVectObject& aObj);

// The diameter a line or arc object is drawn with when this symbol is its
// aperture: twice the radius the symbol's type keeps (the outer size of a
// holed surface), else its stroke width.
double StrokeDiameter(const TVectSymbol& aSymbol);

}  // namespace lumitra
