#pragma once
// TVectSymbolCreator: ready-made symbols (lines, arcs, ...) built from a few
// parameters.
#include <cstdint>
#include <string>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "VectTypeDefine.h"

class TVectSymbolCreator : public lumitra::TServiceFrame<TVectSymbolCreator> {
  friend class lumitra::TServiceFrame<TVectSymbolCreator>;

 public:
  static constexpr const char* UnitName = "VectSymbolCreate";

  // aSymb becomes a new line of type aLineType (a type outside stSqrLine ..
  // stRectLine becomes stRndLine) named aName (none when empty), with width
  // aLineWidth, ends sXY and eXY, and height |aLineHeight| for an
  // stRectLine, else 0. Whatever aSymb held is freed. True.
  static bool CreateLine(TVectSymbol& aSymb, const TFPoint& sXY, const TFPoint& eXY, double aLineWidth,
                         const std::string& aName, double aLineHeight, TVectSymbolType aLineType);
  // aSymb becomes a new stArc named aName (none when empty) with width
  // aLineWidth, start, end, centre, orientation and end type. Whatever
  // aSymb held is freed. True.
  static bool CreateArc(TVectSymbol& aSymb, const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY,
                        double aLineWidth, TRotateOrient arcOrnt, TLineEndType arcEndTp, const std::string& aName);

  // ------------------------------------------------------------ texts, bar codes, arrow, logo
  // (VectSymbolCreatorTexts.cpp)

  // Set the fields of a text (stroke font "Default" linked into the job,
  // which gets the built-in font when it has none; an OS font; a TrueType
  // font) or of a bar code on a symbol already of type stText or stBarCode:
  // text, font name, sizes, chrWFactor = 5 x chrHeight, anchor (0, 0),
  // version 1; a bar code gets its type and the options full ASCII,
  // checksum, addition text on top. The extents are recomputed (uInch).
  // True.
  static bool AssignProperties_OdbText(TVectCam& aVectCam, TVectSymbol& aSymb, const std::string& aText,
                                       double aChrWidth, double aChrHeight);
  static bool AssignProperties_OsText(TVectSymbol& aSymb, const std::string& aText, const std::string& aFontName,
                                      double aChrWidth, double aChrHeight);
  static bool AssignProperties_TrueTypeText(TVectSymbol& aSymb, const std::string& aText,
                                            const std::string& aFontName, double aChrWidth, double aChrHeight);
  static bool AssignProperties_BarCode(TVectCam& aVectCam, TVectSymbol& aSymb, const std::string& aText,
                                       double aBrWidth, double aBrHeight, TBarCodeType aBarCodeType);
  // aSymb is cleared; false for an empty text; otherwise a new stText or
  // stBarCode named aName, or "OdbTxt", "OsTxt", "TTF", "QmBarCode" when it
  // is empty, with the matching properties. True.
  static bool CreateOdbText(TVectCam& aVectCam, TVectSymbol& aSymb, const std::string& aText,
                            const std::string& aName, double aChrWidth, double aChrHeight);
  static bool CreateOsText(TVectSymbol& aSymb, const std::string& aText, const std::string& aName,
                           const std::string& aFontName, double aChrWidth, double aChrHeight);
  static bool CreateTrueTypeText(TVectSymbol& aSymb, const std::string& aText, const std::string& aName,
                                 const std::string& aFontName, double aChrWidth, double aChrHeight);
  static bool CreateBarCode(TVectCam& aVectCam, TVectSymbol& aSymb, const std::string& aText,
                            const std::string& aName, double aBrWidth, double aBrHeight, TBarCodeType aBarCodeType);
  // An stPolygon "arrow" from aSXY to aEXY: head width and head length
  // aWidth, shaft width aWidth / 4, one head or one at each end; srDeg holds
  // its direction. False (aSymb cleared) for a width that is not positive.
  static bool Create_Arrow(TVectSymbol& aSymb, const TFPoint& aSXY, const TFPoint& aEXY, double aWidth,
                           bool aOneDirection);
  // A symbol group traced from a black-and-white 8- or 24-bit picture, as
  // the picture road traces it (fits at 1.5 and aFittingPxlError pixels,
  // outermost outlines as holes), aWidth_Inch wide, centred on the origin,
  // in aDataUnit; with doConvertToSimpleShape circles and rectangles
  // become simple shapes. aThreashold is not used. False for a null, empty
  // or other bitmap (the last with a message) and for an empty group.
  // The tracer belongs to the raster library, so this one operation is
  // defined there (VectSymbolCreatorGroup.cpp in RastLib).
  static bool CreateSymbolGroup(TVectSymbol& aQmSymb, TValueUnit aDataUnit, const TBitmap* aBmp,
                                double aWidth_Inch, bool doConvertToSimpleShape, std::uint8_t aThreashold,
                                double aFittingPxlError);
  // The maker's logo as an stSymbolGroup "QmLogo", designed 1.775 inch wide
  // and scaled to aWidth_Inch about its centre, in aDataUnit.
  static void CreateQuillmarkLogo(TVectSymbol& aQmSymb, TValueUnit aDataUnit, double aWidth_Inch);
  // The logo as an stBitmap "QmLogoBmp" (the record cleared first).
  static void CreateQuillmarkLogo_StBitmap(TVectSymbol& aQmSymb, TValueUnit aDataUnit, double aWidth_Inch);
  // Gives an stBitmap symbol the logo picture (24 bits, drawn from the
  // vector logo), white as its transparent colour, alpha 100, the pixel size
  // that makes it aWidth_Inch wide (in millimetres) and its centre pixel as
  // bmpCenter in aDataUnit; the extents are recomputed (uInch).
  static void AssignQuillmarkLogo_StBitmap(TVectSymbol& aQmSymb, TValueUnit aDataUnit, double aWidth_Inch);

 protected:
  TVectSymbolCreator() = default;
};
