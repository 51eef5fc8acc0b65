// TVectQueryer: a symbol's centre and anchor (and moving it by its anchor),
// the search for a symbol of the same shape in a table, and an object's
// feature attributes as text.
//
// The table search decides whether a reader or a layer builder may let a new
// object use an existing table entry instead of adding its symbol, so two
// symbols count as the same only when they draw the same: geometry is
// compared for every type that has it (mixed poly-lines and polygons, groups
// and surfaces member by member, NURBS, pictures pixel by pixel), texts and
// bar codes also by their exact text, font and anchor. A name alone never
// makes two symbols equal, except for symbol-layer references, which are
// references by name.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Format.h"
#include "M2dQueryer.h"
#include "VectEditor.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"

namespace {

using F = lumitra::TVectSymbolFamily;
using Q = TM2dQueryer;

// Every coordinate, radius and size comparison in this file goes through the queryer's equality
// tests rather than ==, so what counts as equal for those values is whatever IsEqual_Double and
// IsEqual_TFPoint decide.
bool Eq(double a, double b) { return Q::IsEqual_Double(a, b); }
bool Eq(const TFPoint& a, const TFPoint& b) { return Q::IsEqual_TFPoint(a, b); }

// Midpoint of two points: (0,0) and (4,2) give (2,1).
TFPoint Middle(const TFPoint& a, const TFPoint& b) { return TFPoint{(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0}; }

// The first point of a line-curve item.
TFPoint FirstPointOf(const TLineCurve& aItem) {
  // For a poly-line this reads lPoints[0] without looking at lPtNum; GetAnchorXY_TVectSymbol
  // checks lPtNum before calling it for that case.
  switch (aItem.lLineType) {
    case ltPolyLine:
      return aItem.PolyLine().lPoints[0];
    case ltArc:
      return aItem.Arc().lArcSXY;
    case ltBzCurve:
      return aItem.BzCurve().lXY1;
  }
  // Reached only for a line type that none of the three cases covers.
  return ZeroFPoint;
}

// True only when both texts are present and byte-for-byte equal, so two symbols that both lack a
// text never match here.
bool SameText(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a && b && *a == *b; }

// Two optional font names: both absent, or both present and equal by the
// name rule.
bool SameFontName(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // If either name is absent, the pair matches only when both are absent; present names are
  // compared with SameTextAscii.
  if (!a || !b) return !a && !b;
  return lumitra::SameTextAscii(*a, *b);
}

// The line types must agree first, because each case reads both items through the accessor of a's
// type.
bool SameLineCurve(const TLineCurve& a, const TLineCurve& b) {
  if (a.lLineType != b.lLineType) return false;
  switch (a.lLineType) {
    case ltPolyLine: {
      const lumitra::TLcPolyLine& pa = a.PolyLine();
      const lumitra::TLcPolyLine& pb = b.PolyLine();
      if (pa.lPtNum != pb.lPtNum) return false;
      // The count is clamped to 0..3 before the loop, so at most the three leading points are
      // compared after the counts have matched; a negative lPtNum compares no points.
      const int32_t n = std::clamp<int32_t>(pa.lPtNum, 0, 3);
      for (int32_t i = 0; i < n; ++i)
        if (!Eq(pa.lPoints[static_cast<std::size_t>(i)], pb.lPoints[static_cast<std::size_t>(i)])) return false;
      return true;
    }
    case ltArc:
      return Eq(a.Arc().lArcSXY, b.Arc().lArcSXY) && Eq(a.Arc().lArcEXY, b.Arc().lArcEXY) &&
             Eq(a.Arc().lArcCXY, b.Arc().lArcCXY) && a.Arc().lArcOrient == b.Arc().lArcOrient;
    case ltBzCurve:
      return Eq(a.BzCurve().lXY1, b.BzCurve().lXY1) && Eq(a.BzCurve().lCP1, b.BzCurve().lCP1) &&
             Eq(a.BzCurve().lCP2, b.BzCurve().lCP2) && Eq(a.BzCurve().lXY2, b.BzCurve().lXY2);
  }
  // An unlisted line type never matches.
  return false;
}

// Two lists of equal length whose nodes match pairwise.
template <class TList, class TSame>
bool SameLists(const TList& a, const TList& b, TSame aSame) {
  // Counts are compared first; the walk then advances both lists in step, and the null check on pb
  // ends the match if b runs out before a.
  if (a.Count() != b.Count()) return false;
  const auto* pb = b.head();
  for (const auto* pa = a.head(); pa; pa = pa->next, pb = pb->next)
    if (!pb || !aSame(*pa, *pb)) return false;
  return true;
}

// A missing bitmap on either side means no match, even when both are missing.
bool SamePicture(const lumitra::TSymbBitmap& a, const lumitra::TSymbBitmap& b) {
  if (!a.bmpBitmap || !b.bmpBitmap) return false;
  const TBitmap& x = *a.bmpBitmap;
  const TBitmap& y = *b.bmpBitmap;
  // Size, pixel format, byte count and colour-table size must all agree before any bytes are
  // compared, so the memcmp below never reads past either image.
  if (x.Width() != y.Width() || x.Height() != y.Height() || x.PixelFormat() != y.PixelFormat() ||
      x.ImageBytes() != y.ImageBytes() || x.ColorTableCount() != y.ColorTableCount())
    return false;
  // Pixel bytes are compared only when there are any; an image with zero bytes passes this step.
  if (x.ImageBytes() > 0 && std::memcmp(x.Scan0(), y.Scan0(), x.ImageBytes()) != 0) return false;
  // Colour-table entries are compared bytewise, entry by entry, up to the shared count.
  for (int i = 0; i < x.ColorTableCount(); ++i) {
    const tagRGBQUAD cx = x.ColorTableEntry(i);
    const tagRGBQUAD cy = y.ColorTableEntry(i);
    if (std::memcmp(&cx, &cy, sizeof cx) != 0) return false;
  }
  // Alpha and transparent colour are compared exactly; scale and centre use the tolerant tests.
  return a.bmpAlpha == b.bmpAlpha && a.bmpPTransParentColor == b.bmpPTransParentColor &&
         Eq(a.bmpMmPerPixel, b.bmpMmPerPixel) && Eq(a.bmpCenter, b.bmpCenter);
}

// Cheap exact checks on type, rotation, line width and island/hole flag; srDeg is compared with ==
// rather than Eq, so a tiny rotation difference already rules a symbol out.
bool IsCandidate(const TVectSymbol& a, const TVectSymbol& b) {
  return a.srSymbTp == b.srSymbTp && a.srDeg == b.srDeg && a.srLineWidth == b.srLineWidth &&
         a.srIslandHole == b.srIslandHole;
}

// The per-type comparison of two symbols of the same type.
bool IsSameSymbol(const TVectSymbol& a, const TVectSymbol& b) {
  // Dispatches on a's family and reads b through the same accessors, so callers run IsCandidate
  // first to make sure both symbols share srSymbTp, as both callers here do.
  switch (a.Family()) {
    case F::Text: {
      const lumitra::TSymbText& x = a.Text();
      const lumitra::TSymbText& y = b.Text();
      // Text and font name must agree along with character size, width factor and font source;
      // sizes are compared with ==, the anchor tolerantly.
      return SameText(x.pText, y.pText) && x.chrWidth == y.chrWidth && x.chrHeight == y.chrHeight &&
             x.chrWFactor == y.chrWFactor && x.txFontSource == y.txFontSource &&
             SameFontName(x.pFontName, y.pFontName) && Eq(x.txAnchorXY, y.txAnchorXY);
    }
    case F::Point:
      return Eq(a.Point().ptXY, b.Point().ptXY) && Eq(a.Point().ptRad, b.Point().ptRad);
    case F::Line:
      // The height takes part only for stRectLine; for other line types two lines with the same
      // ends match whatever their heights.
      return Eq(a.Line().lineSXY, b.Line().lineSXY) && Eq(a.Line().lineEXY, b.Line().lineEXY) &&
             (a.srSymbTp != stRectLine || Eq(a.Line().lineHeight, b.Line().lineHeight));
    case F::Arc:
      return Eq(a.Arc().arcStart, b.Arc().arcStart) && Eq(a.Arc().arcEnd, b.Arc().arcEnd) &&
             Eq(a.Arc().arcCenter, b.Arc().arcCenter) && a.Arc().arcOrient == b.Arc().arcOrient &&
             a.Arc().arcEndType == b.Arc().arcEndType;
    case F::NSide:
      return Eq(a.NSide().npCXY, b.NSide().npCXY) && Eq(a.NSide().npRad, b.NSide().npRad) &&
             Eq(a.NSide().npInnRad, b.NSide().npInnRad) && a.NSide().npSideNum == b.NSide().npSideNum;
    case F::Rect:
      return Eq(a.Rect().rectCXY, b.Rect().rectCXY) && Eq(a.Rect().rectRadX, b.Rect().rectRadX) &&
             Eq(a.Rect().rectRadY, b.Rect().rectRadY) && Eq(a.Rect().rectCornerRad, b.Rect().rectCornerRad);
    case F::Donut:
      return Eq(a.Donut().donutCXY, b.Donut().donutCXY) && Eq(a.Donut().donutOutRad, b.Donut().donutOutRad) &&
             Eq(a.Donut().donutInnRad, b.Donut().donutInnRad);
    case F::Ellipse:
      return Eq(a.Ellipse().ellipseCXY, b.Ellipse().ellipseCXY) &&
             Eq(a.Ellipse().ellipseRadX, b.Ellipse().ellipseRadX) &&
             Eq(a.Ellipse().ellipseRadY, b.Ellipse().ellipseRadY);
    case F::BSpline:
      return Eq(a.BSpline().bsXY1, b.BSpline().bsXY1) && Eq(a.BSpline().bsXY2, b.BSpline().bsXY2) &&
             Eq(a.BSpline().bsCP, b.BSpline().bsCP);
    case F::BzCurve:
      return a.BzCurve().bcCurveType == b.BzCurve().bcCurveType && Eq(a.BzCurve().bcXY1, b.BzCurve().bcXY1) &&
             Eq(a.BzCurve().bcXY2, b.BzCurve().bcXY2) && Eq(a.BzCurve().bcCP1, b.BzCurve().bcCP1) &&
             Eq(a.BzCurve().bcCP2, b.BzCurve().bcCP2);
    case F::PointList:
      // The very same node list.
      return a.PointList().Points.head() == b.PointList().Points.head() &&
             a.PointList().Points.tail() == b.PointList().Points.tail();
    // Bezier lists are matched like point lists, by the identity of their head and tail nodes
    // rather than by their coordinates.
    case F::BezierList:
      return a.BezierList().BzPoints.head() == b.BezierList().BzPoints.head() &&
             a.BezierList().BzPoints.tail() == b.BezierList().BzPoints.tail();
    case F::MixList:
      // The poly-line height and then every item in order must match; items are compared with
      // SameLineCurve.
      return Eq(a.MixList().mixPolyLineHeight, b.MixList().mixPolyLineHeight) &&
             SameLists(a.MixList().MixPoly, b.MixList().MixPoly, SameLineCurve);
    case F::Group:
      // Members are matched pairwise in list order; each pair goes through IsCandidate as well,
      // because members of one group can be of different types, and the recursion handles groups
      // nested in groups.
      return SameLists(a.Group().SymbolGrp, b.Group().SymbolGrp, [](const TVectSymbol& x, const TVectSymbol& y) {
        return IsCandidate(x, y) && IsSameSymbol(x, y);
      });
    case F::OutSymbolLayer:
      // Both names must be present and match by SameTextAscii, and the anchor must also agree.
      return a.srName && b.srName && lumitra::SameTextAscii(*a.srName, *b.srName) &&
             Eq(a.OutSymbolLayer().tmpAnchorXY, b.OutSymbolLayer().tmpAnchorXY);
    case F::BarCode: {
      const lumitra::TSymbBarCode& x = a.BarCode();
      const lumitra::TSymbBarCode& y = b.BarCode();
      // Like texts: the addition text must be present on both sides and equal, the sizes, code
      // type and options exact, the font name by SameFontName.
      return SameText(x.PBrAdditionText, y.PBrAdditionText) && x.brWidth == y.brWidth && x.brHeight == y.brHeight &&
             x.brCodeType == y.brCodeType && x.brOptions == y.brOptions && SameFontName(x.PBrFontName, y.PBrFontName) &&
             Eq(x.brAnchorXY, y.brAnchorXY);
    }
    case F::Nurbs:
      // Smoothing flag and degree are compared exactly; control points are matched pairwise in
      // order, each by position and weight.
      return a.Nurbs().NurbSmoothPolygon == b.Nurbs().NurbSmoothPolygon &&
             a.Nurbs().NurbKDegree == b.Nurbs().NurbKDegree &&
             SameLists(a.Nurbs().NurbCtrlPoints, b.Nurbs().NurbCtrlPoints,
                       [](const TNurbControlPoint& x, const TNurbControlPoint& y) {
                         return Eq(x.nbCtrlXY, y.nbCtrlXY) && Eq(x.nbCtrlWeight, y.nbCtrlWeight);
                       });
    case F::Bitmap:
      return SamePicture(a.Bitmap(), b.Bitmap());
    case F::OdbRect:
      return Eq(a.OdbRect().odbRectCXY, b.OdbRect().odbRectCXY) &&
             Eq(a.OdbRect().odbRectRadX, b.OdbRect().odbRectRadX) &&
             Eq(a.OdbRect().odbRectRadY, b.OdbRect().odbRectRadY) &&
             Eq(a.OdbRect().odbRectCornerRad, b.OdbRect().odbRectCornerRad) &&
             a.OdbRect().odbRectCorners == b.OdbRect().odbRectCorners;
    case F::OdbSide:
      return Eq(a.OdbSide().odbSideCXY, b.OdbSide().odbSideCXY) &&
             Eq(a.OdbSide().odbSideWidth, b.OdbSide().odbSideWidth) &&
             Eq(a.OdbSide().odbSideHeight, b.OdbSide().odbSideHeight) &&
             Eq(a.OdbSide().odbSideRad, b.OdbSide().odbSideRad);
    case F::OdbButterfly:
      return Eq(a.OdbButterfly().odbBfrCXY, b.OdbButterfly().odbBfrCXY) &&
             Eq(a.OdbButterfly().odbBfrDia, b.OdbButterfly().odbBfrDia);
    case F::OdbTriangle:
      return Eq(a.OdbTriangle().odbTriCXY, b.OdbTriangle().odbTriCXY) &&
             Eq(a.OdbTriangle().odbTriBaseW, b.OdbTriangle().odbTriBaseW) &&
             Eq(a.OdbTriangle().odbTriHeight, b.OdbTriangle().odbTriHeight);
    case F::OdbHalfOval:
      return Eq(a.OdbHalfOval().odbHlfOvalCXY, b.OdbHalfOval().odbHlfOvalCXY) &&
             Eq(a.OdbHalfOval().odbHlfOvalWidth, b.OdbHalfOval().odbHlfOvalWidth) &&
             Eq(a.OdbHalfOval().odbHlfOvalHeight, b.OdbHalfOval().odbHlfOvalHeight);
    case F::OdbThermal: {
      const lumitra::TSymbOdbThermal& x = a.OdbThermal();
      const lumitra::TSymbOdbThermal& y = b.OdbThermal();
      return Eq(x.odbThmlCXY, y.odbThmlCXY) && Eq(x.odbThmlOutDiaW, y.odbThmlOutDiaW) &&
             Eq(x.odbThmlInnDiaH, y.odbThmlInnDiaH) && x.odbThmlSpokeNum == y.odbThmlSpokeNum &&
             Eq(x.odbThmlSpokeGap, y.odbThmlSpokeGap) && Eq(x.odbThmlSpokeAirGapLnW, y.odbThmlSpokeAirGapLnW) &&
             Eq(static_cast<double>(x.odbThmlSpokeAngle), static_cast<double>(y.odbThmlSpokeAngle)) &&
             Eq(x.odbThmlCornerRad, y.odbThmlCornerRad) && x.odbThmlCorners == y.odbThmlCorners;
    }
    case F::OdbMoire: {
      const lumitra::TSymbOdbMoire& x = a.OdbMoire();
      const lumitra::TSymbOdbMoire& y = b.OdbMoire();
      return Eq(x.odbMorCXY, y.odbMorCXY) && Eq(x.odbMorOutDiaW, y.odbMorOutDiaW) &&
             Eq(x.odbMorRingThickness, y.odbMorRingThickness) && Eq(x.odbMorRingGap, y.odbMorRingGap) &&
             x.odbMorRingNum == y.odbMorRingNum && Eq(x.odbMorCrossHairThickness, y.odbMorCrossHairThickness) &&
             Eq(x.odbMorCrossHairLength, y.odbMorCrossHairLength) &&
             x.odbMorCrossHairEndType == y.odbMorCrossHairEndType;
    }
    case F::OdbDrillHole:
      return Eq(a.OdbDrillHole().odbHoleCXY, b.OdbDrillHole().odbHoleCXY) &&
             Eq(a.OdbDrillHole().odbHoleDia, b.OdbDrillHole().odbHoleDia);
    case F::OdbDonut: {
      const lumitra::TSymbOdbDonut& x = a.OdbDonut();
      const lumitra::TSymbOdbDonut& y = b.OdbDonut();
      return Eq(x.odbDonutCXY, y.odbDonutCXY) && Eq(x.odbDonutOutWDia, y.odbDonutOutWDia) &&
             Eq(x.odbDonutInnHDia, y.odbDonutInnHDia) && Eq(x.odbDonutLineW, y.odbDonutLineW) &&
             Eq(x.odbDonutCornerRad, y.odbDonutCornerRad) && x.odbDonutCorners == y.odbDonutCorners;
    }
    // A symbol without a family never equals anything.
    case F::None:
      return false;
  }
  // Reached only for a family that the switch does not list.
  return false;
}

// Difference a − b; used below as the offset that carries an old anchor point onto a new one.
TFPoint Minus(const TFPoint& a, const TFPoint& b) { return TFPoint{a.X - b.X, a.Y - b.Y}; }

}  // namespace

// ---------------------------------------------------------------- anchors

bool TVectQueryer::GetAnchorXY_TVectSymbol(const TVectSymbol& aSymbol, TFPoint& centerXY, TFPoint* pAnchorXY) {
  // The anchor is zeroed up front so that every false return leaves it at zero; centerXY is
  // untouched on every false return.
  if (pAnchorXY) *pAnchorXY = ZeroFPoint;
  // Centre and anchor at one stored point.
  auto both = [&](const TFPoint& p) {
    centerXY = p;
    if (pAnchorXY) *pAnchorXY = p;
    return true;
  };
  switch (aSymbol.Family()) {
    case F::Text:
      return both(aSymbol.Text().txAnchorXY);
    case F::BarCode:
      return both(aSymbol.BarCode().brAnchorXY);
    case F::Point:
      return both(aSymbol.Point().ptXY);
    case F::Line:
      // Line: centre is the midpoint, anchor the start; (0,0)–(10,4) gives centre (5,2) and anchor
      // (0,0).
      centerXY = Middle(aSymbol.Line().lineSXY, aSymbol.Line().lineEXY);
      if (pAnchorXY) *pAnchorXY = aSymbol.Line().lineSXY;
      return true;
    case F::Arc:
      // Arc: centre is the stored arc centre, anchor the start point.
      centerXY = aSymbol.Arc().arcCenter;
      if (pAnchorXY) *pAnchorXY = aSymbol.Arc().arcStart;
      return true;
    case F::NSide:
      return both(aSymbol.NSide().npCXY);
    case F::Rect:
      return both(aSymbol.Rect().rectCXY);
    case F::Donut:
      return both(aSymbol.Donut().donutCXY);
    case F::Ellipse:
      return both(aSymbol.Ellipse().ellipseCXY);
    case F::PointList: {
      const TVecPoint* head = aSymbol.PointList().Points.head();
      if (!head) return false;
      // The centre is the middle of the bounding box of all nodes from head on, the anchor the
      // first node; min (0,0) and max (4,6) give centre (2,3).
      double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
      Q::GetTVecPointsMinMax(head, minX, minY, maxX, maxY);
      centerXY = TFPoint{(minX + maxX) / 2.0, (minY + maxY) / 2.0};
      if (pAnchorXY) *pAnchorXY = head->XY;
      return true;
    }
    case F::BezierList: {
      const TBzPoint* head = aSymbol.BezierList().BzPoints.head();
      if (!head) return false;
      // First node's XY1 serves as both centre and anchor.
      return both(head->XY1);
    }
    case F::MixList: {
      const TLineCurve* head = aSymbol.MixList().MixPoly.head();
      if (!head) return false;
      // A poly-line item without points leaves the centre as it was.
      if (head->lLineType != ltPolyLine || head->PolyLine().lPtNum > 0) centerXY = FirstPointOf(*head);
      // The anchor copies centerXY, so for an empty head poly-line the caller gets its own
      // incoming centre back as the anchor.
      if (pAnchorXY) *pAnchorXY = centerXY;
      return true;
    }
    case F::Nurbs: {
      const TNurbControlPoint* head = aSymbol.Nurbs().NurbCtrlPoints.head();
      if (!head) return false;
      return both(head->nbCtrlXY);
    }
    case F::OutSymbolLayer: {
      const lumitra::TSymbOutSymbolLayer& ref = aSymbol.OutSymbolLayer();
      // The reference must point into a list and its index must lie inside it; otherwise false
      // with the anchor left at zero.
      if (!ref.pOutSymbolLayers || ref.OutSymbolLayerIndex < 0 ||
          static_cast<std::size_t>(ref.OutSymbolLayerIndex) >= ref.pOutSymbolLayers->size())
        return false;
      const TFRect& box = aSymbol.srMinMax;
      // The centre comes from the symbol's stored box, not from the referenced layer; the anchor
      // is the stored tmpAnchorXY.
      centerXY = TFPoint{(box.Left + box.Right) / 2.0, (box.Bottom + box.Top) / 2.0};
      if (pAnchorXY) *pAnchorXY = ref.tmpAnchorXY;
      return true;
    }
    case F::Bitmap:
      return both(aSymbol.Bitmap().bmpCenter);
    case F::Group: {
      // A group reports its first member's centre and anchor, recursing through nested groups; an
      // empty group gives false.
      const TVectSymbol* first = aSymbol.Group().SymbolGrp.head();
      if (!first) return false;
      return GetAnchorXY_TVectSymbol(*first, centerXY, pAnchorXY);
    }
    case F::OdbRect:
      return both(aSymbol.OdbRect().odbRectCXY);
    case F::OdbSide:
      return both(aSymbol.OdbSide().odbSideCXY);
    case F::OdbButterfly:
      return both(aSymbol.OdbButterfly().odbBfrCXY);
    case F::OdbTriangle:
      return both(aSymbol.OdbTriangle().odbTriCXY);
    case F::OdbHalfOval:
      return both(aSymbol.OdbHalfOval().odbHlfOvalCXY);
    case F::OdbThermal:
      return both(aSymbol.OdbThermal().odbThmlCXY);
    case F::OdbMoire:
      return both(aSymbol.OdbMoire().odbMorCXY);
    case F::OdbDrillHole:
      return both(aSymbol.OdbDrillHole().odbHoleCXY);
    case F::OdbDonut:
      return both(aSymbol.OdbDonut().odbDonutCXY);
    // These families report no anchor: false, with the anchor left at zero.
    case F::BSpline:
    case F::BzCurve:
    case F::None:
      return false;
  }
  return false;
}

// Moves a symbol so that the point GetAnchorXY_TVectSymbol reports as its anchor lands on
// aAnchorXY; families whose anchor is one stored point just overwrite it, the others move every
// point by the same offset so the shape is kept.
void TVectQueryer::SetAnchorXY_TVectSymbol(TVectSymbol& aSymbol, const TFPoint& aAnchorXY) {
  const TFPoint& A = aAnchorXY;
  switch (aSymbol.Family()) {
    case F::Text:
      aSymbol.Text().txAnchorXY = A;
      break;
    case F::BarCode:
      aSymbol.BarCode().brAnchorXY = A;
      break;
    case F::Point:
      aSymbol.Point().ptXY = A;
      break;
    case F::Line: {
      lumitra::TSymbLine& line = aSymbol.Line();
      // The offset is taken from the old start before the start is overwritten; start (1,1), end
      // (5,1) and A (0,3) give offset (−1,2), so the end becomes (4,3) and the start (0,3).
      lumitra::TPointShift{Minus(A, line.lineSXY)}(line.lineEXY);
      line.lineSXY = A;
      break;
    }
    case F::Arc: {
      lumitra::TSymbArc& arc = aSymbol.Arc();
      // The offset is built from the old start first, then applied to end and centre, and only
      // then is the start replaced.
      const lumitra::TPointShift move{Minus(A, arc.arcStart)};
      move(arc.arcEnd);
      move(arc.arcCenter);
      arc.arcStart = A;
      break;
    }
    case F::NSide:
      aSymbol.NSide().npCXY = A;
      break;
    case F::Rect:
      aSymbol.Rect().rectCXY = A;
      break;
    case F::Donut:
      aSymbol.Donut().donutCXY = A;
      break;
    case F::Ellipse:
      aSymbol.Ellipse().ellipseCXY = A;
      break;
    case F::Bitmap:
      aSymbol.Bitmap().bmpCenter = A;
      break;
    case F::PointList: {
      lumitra::TVecPointList& pts = aSymbol.PointList().Points;
      // An empty list is left unchanged; the same holds for the list families below.
      if (!pts.head()) break;
      const lumitra::TPointShift move{Minus(A, pts.head()->XY)};
      for (TVecPoint& node : pts) move(node.XY);
      break;
    }
    case F::BezierList: {
      lumitra::TBzPointList& pts = aSymbol.BezierList().BzPoints;
      if (!pts.head()) break;
      const lumitra::TPointShift move{Minus(A, pts.head()->XY1)};
      // The whole Bezier node is passed to the shift, not just XY1, so its other points move with
      // it.
      for (TBzPoint& node : pts) move(node);
      break;
    }
    case F::Nurbs: {
      lumitra::TNurbControlPointList& pts = aSymbol.Nurbs().NurbCtrlPoints;
      if (!pts.head()) break;
      const lumitra::TPointShift move{Minus(A, pts.head()->nbCtrlXY)};
      for (TNurbControlPoint& node : pts) move(node.nbCtrlXY);
      break;
    }
    case F::MixList: {
      lumitra::TLineCurveList& items = aSymbol.MixList().MixPoly;
      if (!items.head()) break;
      // The offset takes the first item's first point as the old anchor, matching what
      // GetAnchorXY_TVectSymbol reports for a mixed list.
      const lumitra::TPointShift move{Minus(A, FirstPointOf(*items.head()))};
      for (TLineCurve& item : items) lumitra::ShiftLineCurve(item, move, true);
      break;
    }
    case F::Group: {
      lumitra::TVectSymbolList& members = aSymbol.Group().SymbolGrp;
      if (!members.head()) break;
      TFPoint centre = ZeroFPoint;
      TFPoint anchor = ZeroFPoint;
      // If the first member reports no anchor, the anchor stays zero and every member moves by
      // aAnchorXY itself.
      GetAnchorXY_TVectSymbol(*members.head(), centre, &anchor);
      const TFPoint d = Minus(A, anchor);
      // Every member, not just the first, moves by the same offset, so the group keeps its layout.
      for (TVectSymbol& member : members) TVectEditor::Shift_TVectSymbol(member, d.X, d.Y);
      break;
    }
    case F::OutSymbolLayer:
      // The anchor is stored only when the reference points to a layer list; the index is not
      // checked here.
      if (aSymbol.OutSymbolLayer().pOutSymbolLayers) aSymbol.OutSymbolLayer().tmpAnchorXY = A;
      break;
    case F::OdbRect:
      aSymbol.OdbRect().odbRectCXY = A;
      break;
    case F::OdbSide:
      aSymbol.OdbSide().odbSideCXY = A;
      break;
    case F::OdbButterfly:
      aSymbol.OdbButterfly().odbBfrCXY = A;
      break;
    case F::OdbTriangle:
      aSymbol.OdbTriangle().odbTriCXY = A;
      break;
    case F::OdbHalfOval:
      aSymbol.OdbHalfOval().odbHlfOvalCXY = A;
      break;
    case F::OdbThermal:
      aSymbol.OdbThermal().odbThmlCXY = A;
      break;
    case F::OdbMoire:
      aSymbol.OdbMoire().odbMorCXY = A;
      break;
    case F::OdbDrillHole:
      aSymbol.OdbDrillHole().odbHoleCXY = A;
      break;
    case F::OdbDonut:
      aSymbol.OdbDonut().odbDonutCXY = A;
      break;
    case F::BSpline:
    case F::BzCurve:
    // Families without an anchor are left unchanged.
    case F::None:
      break;
  }
}

// ---------------------------------------------------------------- symbol equality

bool TVectQueryer::Exists_TVectSymbol(const TDynVectSymbols& aDynSymbols, const TVectSymbol& aSymb, int32_t& aSymbID) {
  // −1 marks "not found" and is what every false return leaves behind.
  aSymbID = -1;
  // An empty symbol or an empty table never finds a match.
  if (IsEmpty_TVectSymbol(aSymb) || aDynSymbols.empty()) return false;
  // Linear scan from index 0; when the table holds several equal entries, the lowest index is
  // returned.
  for (std::size_t i = 0; i < aDynSymbols.size(); ++i) {
    const TVectSymbol& entry = aDynSymbols[i];
    // IsCandidate runs first so that IsSameSymbol reads both symbols through the same family's
    // accessors.
    if (IsCandidate(entry, aSymb) && IsSameSymbol(entry, aSymb)) {
      aSymbID = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- object attributes

bool TVectQueryer::GetAttributes_TVectObject(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                             const TVectObject& aObj, std::string& sAttrs,
                                             std::vector<std::string>* sAttrList) {
  // Both outputs are cleared first, so every false return leaves them empty.
  sAttrs.clear();
  if (sAttrList) sAttrList->clear();
  // The step and layer must pass IsEmpty_TVectLayer02; the indexing on the next line is reached
  // only after that check.
  if (IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return false;
  const TVectLayer& lyr = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
  for (const TFeatureAttribute& fa : aObj.objFeatureAttributes) {
    // An attribute whose name index falls outside the layer's name table is skipped silently.
    if (fa.faLyrAttrNamesIndex < 0 || static_cast<std::size_t>(fa.faLyrAttrNamesIndex) >= lyr.LyrAttributeNames.size())
      continue;
    const std::string& name = lyr.LyrAttributeNames[static_cast<std::size_t>(fa.faLyrAttrNamesIndex)].anName;
    std::string s = name;
    // A negative value index writes the name alone, without "=".
    if (fa.faValueIndex >= 0) {
      std::string option;
      TUserAttributeType type = utNone;
      // The value comes from the option text for that name when GetOdbAttributeOptionText finds
      // one, else from the layer's text table, else the index is printed as a number: name "size"
      // with index 2 gives "size=" plus text entry 2, or "size=2" if the table has only two
      // entries.
      if (GetOdbAttributeOptionText(name, fa.faValueIndex, option, type))
        s += lumitra::Format("=%s", option.c_str());
      else if (static_cast<std::size_t>(fa.faValueIndex) >= lyr.LyrAttributeTexts.size())
        s += lumitra::Format("=%d", fa.faValueIndex);
      else
        s += lumitra::Format("=%s", lyr.LyrAttributeTexts[static_cast<std::size_t>(fa.faValueIndex)].atText.c_str());
    }
    // Every entry is followed by a comma, the last one included, so two attributes give "a,b=x,";
    // the list gets the entries without commas.
    sAttrs += s;
    sAttrs += ',';
    if (sAttrList) sAttrList->push_back(s);
  }
  // True only when at least one attribute was written.
  return !sAttrs.empty();
}
