// Ready-made texts, bar codes, the arrow outline and the maker's logo.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Bitmap.h"
#include "M2dManager.h"
#include "M2dUnitSwitcher.h"
#include "VectBarCodeManager.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolCreator.h"

namespace {

// The logo's coordinates span 0 to 1.775 in x, so a wanted width w gives the scale factor w /
// 1.775; for example, 3.55 inch gives 2.
constexpr double LogoDesignWidthInch = 1.775;
// The logo picture: the vector logo drawn at 80 pixels per inch.
constexpr int LogoPictureDpi = 80;

// Holds one reference of the model service for a call that needs its
// instance (the built-in font).
struct TManagerRef {
  // Each instance takes one reference through Create and gives it back in its destructor. Copying
  // is deleted so that every Create is matched by exactly one Release.
  TVectManager* m = TVectManager::Create();
  TManagerRef() = default;
  ~TManagerRef() { TVectManager::Release(); }
  TManagerRef(const TManagerRef&) = delete;
  TManagerRef& operator=(const TManagerRef&) = delete;
};

// The job's font "Default", the built-in font added first when the job has
// no font at all.
TOdbCamFont* DefaultFontOf(TVectCam& aVectCam) {
  // The built-in font is added only when the job has no fonts at all. A job that has other fonts
  // but none named "Default" gets nothing added, and the lookup below then finds no font.
  if (aVectCam.CamFonts.empty()) {
    TManagerRef mgr;
    mgr.m->AddDefaultFont(aVectCam, uInch);
  }
  const std::string name = "Default";
  TOdbCamFont* font = nullptr;
  // The result stays null unless the lookup sets it.
  TVectQueryer::GetTOdbCamFont(&aVectCam, &name, font);
  return font;
}

void AssignTextCommon(TVectSymbol& aSymb, const std::string& aText, double aChrWidth, double aChrHeight,
                      TFontSource aSource, const std::string& aFontName) {
  // Shared by the three text kinds. Only the font source and the font name differ between them;
  // the font pointer and the extents are set by the callers.
  lumitra::TSymbText& tx = aSymb.Text();
  tx.txFontSource = aSource;
  tx.pFontName = aFontName;
  tx.pText = aText;
  tx.chrWidth = aChrWidth;
  tx.chrHeight = aChrHeight;
  // The width factor follows the height, not the width; for example, a height of 0.2 gives 1.0.
  tx.chrWFactor = 5.0 * aChrHeight;
  tx.txAnchorXY = TFPoint{0.0, 0.0};
  tx.txVersion = 1;
}

// A fresh record of that type and name (the default name when aName is
// empty). The old content is dropped, not released into anything shared.
void NewSymbol(TVectSymbol& aSymb, const std::string& aName, const char* aDefaultName, TVectSymbolType aType) {
  // The record is emptied first, so nothing left over from the old symbol survives into the new
  // one.
  aSymb = TVectSymbol{};
  // An empty aName falls back to the caller's default, such as "OdbTxt" or "QmBarCode".
  TVectManager::Create_TVectSymbol(aSymb, aName.empty() ? std::string(aDefaultName) : aName, aType, 0);
}

TVectSymbol MakeCircle(double cx, double cy, double r, TIslandHole ih) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "cir", stEllipse, 0);
  s.Ellipse().ellipseCXY = TFPoint{cx, cy};
  s.Ellipse().ellipseRadX = r;
  s.Ellipse().ellipseRadY = 0.0;
  s.srIslandHole = ih;
  return s;
}

TVectSymbol MakePolygon(const char* aName, const std::vector<TFPoint>& aPoints) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, aName, stPolygon, 0);
  // Points are appended in the order given. The closing point is included only when the caller
  // repeats the first one, as the letter Q does.
  for (const TFPoint& p : aPoints) TM2dManager::Add_VecPointList(s.PointList().Points, p.X, p.Y);
  s.srIslandHole = ihIsland;
  return s;
}

}  // namespace

bool TVectSymbolCreator::AssignProperties_OdbText(TVectCam& aVectCam, TVectSymbol& aSymb, const std::string& aText,
                                                  double aChrWidth, double aChrHeight) {
  AssignTextCommon(aSymb, aText, aChrWidth, aChrHeight, fsOdbFont, "Default");
  // Only this text kind links a font record. The OS and TrueType kinds clear the pointer and keep
  // just the name.
  aSymb.Text().pOdbFont = DefaultFontOf(aVectCam);
  // The extents are recomputed after every field is set, because they depend on the text and the
  // font.
  TVectQueryer::GetMinMax_TVectSymbol01(aSymb, uInch, nullptr, nullptr, nullptr);
  return true;
}

bool TVectSymbolCreator::AssignProperties_OsText(TVectSymbol& aSymb, const std::string& aText,
                                                 const std::string& aFontName, double aChrWidth, double aChrHeight) {
  AssignTextCommon(aSymb, aText, aChrWidth, aChrHeight, fsOSFont, aFontName);
  aSymb.Text().pOdbFont = nullptr;
  TVectQueryer::GetMinMax_TVectSymbol01(aSymb, uInch, nullptr, nullptr, nullptr);
  return true;
}

bool TVectSymbolCreator::AssignProperties_TrueTypeText(TVectSymbol& aSymb, const std::string& aText,
                                                       const std::string& aFontName, double aChrWidth,
                                                       double aChrHeight) {
  AssignTextCommon(aSymb, aText, aChrWidth, aChrHeight, fsTrueTypeFont, aFontName);
  aSymb.Text().pOdbFont = nullptr;
  TVectQueryer::GetMinMax_TVectSymbol01(aSymb, uInch, nullptr, nullptr, nullptr);
  return true;
}

bool TVectSymbolCreator::AssignProperties_BarCode(TVectCam& aVectCam, TVectSymbol& aSymb, const std::string& aText,
                                                  double aBrWidth, double aBrHeight, TBarCodeType aBarCodeType) {
  lumitra::TSymbBarCode& br = aSymb.BarCode();
  br.PBrFontName = std::string("Default");
  br.PBrAdditionText = aText;
  br.brWidth = aBrWidth;
  br.brHeight = aBrHeight;
  br.brAnchorXY = TFPoint{0.0, 0.0};
  br.brCodeType = aBarCodeType;
  br.brOptions = TBarCodeOptions{boFullAscii, boHasChecksum, boHasAdditionText, boAdditionTextOnTop};
  // The bar code's addition text uses the same "Default" font as an ODB text, adding the built-in
  // font when the job has none.
  br.pBrOdbFont = DefaultFontOf(aVectCam);
  // A fixed text that makes no bars (an EAN with a wrong check digit, a
  // text too long for its symbology) makes no bar code; a dynamic one is
  // only known when it is drawn.
  if (aText.find("$$") == std::string::npos) {
    lumitra::TServiceRef<TVectBarCodeManager> codes;
    std::string modules;
    // Any failure to compute the modules returns false before the extents are recomputed. The
    // fields set above stay on the symbol.
    if (!codes->GetBarCode_Modules(aText, aBarCodeType, br.brOptions.Contains(boHasChecksum), false, modules))
      return false;
  }
  TVectQueryer::GetMinMax_TVectSymbol01(aSymb, uInch, nullptr, nullptr, nullptr);
  return true;
}

bool TVectSymbolCreator::CreateOdbText(TVectCam& aVectCam, TVectSymbol& aSymb, const std::string& aText,
                                       const std::string& aName, double aChrWidth, double aChrHeight) {
  // The record is cleared before the empty-text check, so a false result always leaves an empty
  // record rather than the caller's old symbol.
  aSymb = TVectSymbol{};
  if (aText.empty()) return false;
  NewSymbol(aSymb, aName, "OdbTxt", stText);
  return AssignProperties_OdbText(aVectCam, aSymb, aText, aChrWidth, aChrHeight);
}

bool TVectSymbolCreator::CreateOsText(TVectSymbol& aSymb, const std::string& aText, const std::string& aName,
                                      const std::string& aFontName, double aChrWidth, double aChrHeight) {
  aSymb = TVectSymbol{};
  if (aText.empty()) return false;
  NewSymbol(aSymb, aName, "OsTxt", stText);
  return AssignProperties_OsText(aSymb, aText, aFontName, aChrWidth, aChrHeight);
}

bool TVectSymbolCreator::CreateTrueTypeText(TVectSymbol& aSymb, const std::string& aText, const std::string& aName,
                                            const std::string& aFontName, double aChrWidth, double aChrHeight) {
  aSymb = TVectSymbol{};
  if (aText.empty()) return false;
  NewSymbol(aSymb, aName, "TTF", stText);
  return AssignProperties_TrueTypeText(aSymb, aText, aFontName, aChrWidth, aChrHeight);
}

bool TVectSymbolCreator::CreateBarCode(TVectCam& aVectCam, TVectSymbol& aSymb, const std::string& aText,
                                       const std::string& aName, double aBrWidth, double aBrHeight,
                                       TBarCodeType aBarCodeType) {
  aSymb = TVectSymbol{};
  if (aText.empty()) return false;
  NewSymbol(aSymb, aName, "QmBarCode", stBarCode);
  return AssignProperties_BarCode(aVectCam, aSymb, aText, aBrWidth, aBrHeight, aBarCodeType);
}

bool TVectSymbolCreator::Create_Arrow(TVectSymbol& aSymb, const TFPoint& aSXY, const TFPoint& aEXY, double aWidth,
                                      bool aOneDirection) {
  aSymb = TVectSymbol{};
  // The negated comparison also rejects NaN, which would pass a plain aWidth <= 0 test.
  if (!(aWidth > 0.0)) return false;
  TVectManager::Create_TVectSymbol(aSymb, "arrow", stPolygon, 0);
  // The outline is built lying along +X from the origin with length D, then turned and moved into
  // place.
  const double D = std::hypot(aEXY.X - aSXY.X, aEXY.Y - aSXY.Y);
  const double W = aWidth;
  const double h = aWidth / 2.0;
  // Example: aWidth 8 gives h 4 and q 1. The shaft is 2 wide (aWidth / 4), each head is 8 wide and
  // 8 long. With D 20, one head gives (0,-1) (12,-1) (12,-4) (20,0) (12,4) (12,1) (0,1).
  const double q = h / 4.0;
  std::vector<TFPoint> pts;
  if (aOneDirection)
    pts = {{0, -q}, {D - W, -q}, {D - W, -h}, {D, 0}, {D - W, h}, {D - W, q}, {0, q}};
  else
    pts = {{0, 0}, {W, -h}, {W, -q}, {D - W, -q}, {D - W, -h}, {D, 0}, {D - W, h}, {D - W, q}, {W, q}, {W, h}};
  for (const TFPoint& p : pts) TM2dManager::Add_VecPointList(aSymb.PointList().Points, p.X, p.Y);
  double rad = 0.0;
  TM2dManager::VectorAngle_Radian(aEXY.X - aSXY.X, aEXY.Y - aSXY.Y, rad);
  // Rotation comes before the shift so that it turns the arrow about its own start. Shifting first
  // would swing the arrow around the origin instead.
  TVectEditor::Rotate_TVectSymbol(aSymb, 0.0, 0.0, TM2dManager::RadianToDegree(rad));
  TVectEditor::Shift_TVectSymbol(aSymb, aSXY.X, aSXY.Y);
  // Success is judged by the finished outline, not by the point count.
  return !TVectQueryer::IsEmpty_TVectSymbol(aSymb);
}

void TVectSymbolCreator::CreateQuillmarkLogo(TVectSymbol& aQmSymb, TValueUnit aDataUnit, double aWidth_Inch) {
  aQmSymb = TVectSymbol{};
  // Each member keeps its own island or hole flag. The group's members are what the picture
  // drawing below counts.
  TVectManager::Create_TVectSymbol(aQmSymb, "QmLogo", stSymbolGroup, 0);
  lumitra::TVectSymbolList& members = aQmSymb.Group().SymbolGrp;
  // The ring mark: a ring with an inner disc, crossed by a bar.
  const double cx = 0.3, cy = 0.3;
  members.Add(MakeCircle(cx, cy, 0.3, ihHole));
  members.Add(MakeCircle(cx, cy, 0.25, ihIsland));
  members.Add(MakeCircle(cx, cy, 0.21, ihHole));
  {
    TVectSymbol rect;
    TVectManager::Create_TVectSymbol(rect, "rect", stRect, 0);
    rect.Rect().rectCXY = TFPoint{cx, cy};
    rect.Rect().rectRadX = 0.025;
    rect.Rect().rectRadY = 0.135;
    rect.srIslandHole = ihIsland;
    members.Add(std::move(rect));
  }
  // Three quill strokes fanning from the centre.
  members.Add(MakePolygon("QmMarkA", {{0.30, 0.43}, {0.36, 0.55}, {0.33, 0.44}}));
  members.Add(MakePolygon("QmMarkB", {{0.30, 0.17}, {0.24, 0.05}, {0.27, 0.16}}));
  members.Add(MakePolygon("QmMarkC", {{0.43, 0.30}, {0.55, 0.36}, {0.44, 0.33}}));
  members.Add(MakeCircle(cx, cy + 0.1775, 0.0325, ihIsland));
  // The word mark "QM" in block letters.
  members.Add(MakePolygon("QmLetterQ", {{0.70, 0.10}, {1.10, 0.10}, {1.20, 0.00}, {1.25, 0.05}, {1.15, 0.15},
                                        {1.15, 0.50}, {0.70, 0.50}, {0.70, 0.10}}));
  members.Add(MakePolygon("QmLetterM", {{1.30, 0.10}, {1.38, 0.10}, {1.38, 0.38}, {1.5375, 0.22}, {1.695, 0.38},
                                        {1.695, 0.10}, {1.775, 0.10}, {1.775, 0.50}, {1.695, 0.50}, {1.5375, 0.34},
                                        {1.38, 0.50}, {1.30, 0.50}}));
  // The donut the design was once drawn with is no member of the group.
  TVectSymbol donut;
  TVectManager::Create_TVectSymbol(donut, "rndDonut", stRndDonut, 0);
  TVectManager::Release_TVectSymbol(donut);

  // The members are designed in inches, so they are converted into the caller's unit before being
  // measured.
  TVectManager::ChangeDataUnit_TVectSymbol(aQmSymb, uInch, aDataUnit);
  TVectQueryer::GetMinMax_TVectSymbol01(aQmSymb, uInch, nullptr, nullptr, nullptr);
  const double factor = aWidth_Inch / LogoDesignWidthInch;
  // A width that matches the design width within 1e-10 skips scaling. This keeps the design
  // extents exact, which the picture depends on.
  if (std::fabs(factor - 1.0) > 1e-10) {
    const TFRect& m = aQmSymb.srMinMax;
    const TFPoint centre{(m.Left + m.Right) / 2.0, (m.Bottom + m.Top) / 2.0};
    // Scaling about the centre of the extents keeps that centre where it is. Extents are
    // recomputed because they scale too.
    TVectEditor::Scale_TVectSymbol(aQmSymb, factor, factor, &centre, true);
    TVectQueryer::GetMinMax_TVectSymbol01(aQmSymb, uInch, nullptr, nullptr, nullptr);
  }
}

namespace {

// The logo picture, drawn from the vector logo: black where a pixel centre
// lies inside an odd number of member outlines (the nested circles make the
// rings), white elsewhere.
std::unique_ptr<TBitmap> LogoPicture() {
  TVectSymbol logo;
  // The logo is built at its design width in inches, so one picture pixel is 1/80 inch.
  TVectSymbolCreator::CreateQuillmarkLogo(logo, uInch, LogoDesignWidthInch);
  const TFRect box = logo.srMinMax;
  // Sizes are rounded up so that the whole outline fits; a box 1.775 inch wide gives ceil(142.0) =
  // 142 columns.
  const int w = static_cast<int>(std::ceil((box.Right - box.Left) * LogoPictureDpi));
  const int h = static_cast<int>(std::ceil((box.Top - box.Bottom) * LogoPictureDpi));
  auto bmp = std::make_unique<TBitmap>(w, h, pf24bit);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      // Row 0 is the top of the picture, so y counts down from Top while x counts up from Left.
      // The 0.5 samples each pixel at its centre.
      const TFPoint p{box.Left + (col + 0.5) / LogoPictureDpi, box.Top - (row + 0.5) / LogoPictureDpi};
      int inside = 0;
      // The members' own island and hole flags are ignored; only the parity of the count matters.
      // Inside the outer ring but outside the 0.25 circle, a pixel lies in 1 outline and is black.
      // Between 0.21 and 0.25 it lies in 2 and is white.
      for (TVectSymbol* m = logo.Group().SymbolGrp.head(); m; m = m->next)
        if (TVectQueryer::InSideTVectSymbol(p, *m, 0.0)) ++inside;
      bmp->SetPixel(col, row, inside % 2 ? 0x000000 : 0xFFFFFF);
    }
  return bmp;
}

}  // namespace

void TVectSymbolCreator::CreateQuillmarkLogo_StBitmap(TVectSymbol& aQmSymb, TValueUnit aDataUnit,
                                                      double aWidth_Inch) {
  // The record is cleared and created as an stBitmap before the picture is assigned, since the
  // assign step expects that type.
  aQmSymb = TVectSymbol{};
  TVectManager::Create_TVectSymbol(aQmSymb, "QmLogoBmp", stBitmap, 0);
  AssignQuillmarkLogo_StBitmap(aQmSymb, aDataUnit, aWidth_Inch);
}

void TVectSymbolCreator::AssignQuillmarkLogo_StBitmap(TVectSymbol& aQmSymb, TValueUnit aDataUnit,
                                                      double aWidth_Inch) {
  lumitra::TSymbBitmap& b = aQmSymb.Bitmap();
  // The picture is redrawn from the vector logo on every call, and its size in pixels does not
  // depend on aWidth_Inch.
  b.bmpBitmap = LogoPicture();
  b.bmpBitmap->SetPixelFormat(pf24bit);
  // White is the background the picture drawing writes, so making it transparent leaves only the
  // black marks showing.
  b.bmpPTransParentColor = static_cast<TColor>(0xFFFFFF);
  b.bmpAlpha = 100;
  const int w = b.bmpBitmap->Width();
  const int h = b.bmpBitmap->Height();
  // A picture with no columns gives a pixel size of 0 instead of dividing by zero; the centre is
  // then (0, 0).
  const double pixelInch = w > 0 ? aWidth_Inch / w : 0.0;
  // Example: 1.775 inch over 142 columns gives 0.0125 inch per pixel, which is 0.3175 mm.
  TM2dUnitSwitcher::UnitSwitchFromA2B(pixelInch, uInch, uMM, b.bmpMmPerPixel);
  double cx = 0.0, cy = 0.0;
  // Half the pixel count times the pixel size is half the physical size. For a 1.775 inch width
  // the x centre is 0.8875 inch, expressed in aDataUnit.
  TM2dUnitSwitcher::UnitSwitchFromA2B(w / 2.0 * pixelInch, uInch, aDataUnit, cx);
  TM2dUnitSwitcher::UnitSwitchFromA2B(h / 2.0 * pixelInch, uInch, aDataUnit, cy);
  b.bmpCenter = TFPoint{cx, cy};
  TVectQueryer::GetMinMax_TVectSymbol01(aQmSymb, uInch, nullptr, nullptr, nullptr);
}
