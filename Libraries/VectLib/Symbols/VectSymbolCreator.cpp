/*
 * Builds line and arc symbols: each fills a fresh TVectSymbol with type, optional name, width and
 * geometry, then moves it over aSymb, so nothing aSymb held survives; both always return true.
 */
#include "VectSymbolCreator.h"

#include <cmath>
#include <utility>

bool TVectSymbolCreator::CreateLine(TVectSymbol& aSymb, const TFPoint& sXY, const TFPoint& eXY, double aLineWidth,
                                    const std::string& aName, double aLineHeight, TVectSymbolType aLineType) {
  TVectSymbol s;
  // Any type outside the enum range stSqrLine to stRectLine becomes a round line.
  s.srSymbTp = (aLineType >= stSqrLine && aLineType <= stRectLine) ? aLineType : stRndLine;
  if (!aName.empty()) s.srName = aName;
  s.srLineWidth = aLineWidth;
  lumitra::TSymbLine& line = s.Line();
  line.lineSXY = sXY;
  line.lineEXY = eXY;
  // Only a rectangular line keeps a height, made positive: -0.5 is stored as 0.5.
  line.lineHeight = s.srSymbTp == stRectLine ? std::fabs(aLineHeight) : 0.0;
  aSymb = std::move(s);
  return true;
}

bool TVectSymbolCreator::CreateArc(TVectSymbol& aSymb, const TFPoint& arcSXY, const TFPoint& arcEXY,
                                   const TFPoint& arcCXY, double aLineWidth, TRotateOrient arcOrnt,
                                   TLineEndType arcEndTp, const std::string& aName) {
  TVectSymbol s;
  s.srSymbTp = stArc;
  if (!aName.empty()) s.srName = aName;
  s.srLineWidth = aLineWidth;
  lumitra::TSymbArc& arc = s.Arc();
  arc.arcStart = arcSXY;
  arc.arcEnd = arcEXY;
  arc.arcCenter = arcCXY;
  arc.arcOrient = arcOrnt;
  arc.arcEndType = arcEndTp;
  aSymb = std::move(s);
  return true;
}
