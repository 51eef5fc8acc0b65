#pragma once
// The walk that turns one symbol (a group, an island-hole surface or a
// symbol-layer reference walked through to its members) into the RS-274X
// aperture-macro primitives circle (1), vector line (2), centre line (21),
// outline (4), regular polygon (5), moire (6) and thermal (7). Both RS-274X
// writers describe their macros with it: the job writer
// (VectGerberMacros.cpp) and the single-layer writer
// (VectGerberSingleLayerWriter.cpp).
//
// Where the two writers' macros differ, a TGerberMacroStyle names each
// choice; TGerberMacroStyle::Job() and ::SingleLayer() are the two styles in
// use. Everything else (the walk over members and symbol layers, the
// primitives' text and numbers, the outline pieces, which kind becomes
// which primitive where the writers agree) is this one walk. What a writer
// does with a symbol that draws nothing, and its log lines, stay with the
// writer.
//
// A primitive's rotation turns it about the macro's origin, while some
// readers turn a centre line or a polygon about its own centre; the two agree
// when the shape sits on the origin or is not turned, so a turned shape away
// from the origin is written as an outline of its corners instead.
#include <cstdint>
#include <string>
#include <vector>

#include "M2dTypeDefine.h"
#include "VectGerberManager.h"
#include "VectGerberWriter.h"
#include "VectTextSink.h"
#include "VectTypeDefine.h"

class TM2dShapeDecoder;

namespace lumitra {

// One ring of a decoded symbol.
struct TGerberRing {
  std::vector<TFPoint> Points;
  bool Hole = false;
};

// The paths whose area is the stroke along their centre line.
inline constexpr TVectSymbolTypes GerberStrokedPathTypes{stFreeHand,       stPoints,      stPolyLine,
                                                         stBSpline,        stBSPolyline,  stBzCurve,
                                                         stBezierPolyLine, stMixPolyLine, stNurbPolyLine};

// The rings a symbol decodes to, islands and holes flagged. With aAreaOfPaths
// a stroked path gives the outline of the area its round-ended strokes cover
// (nothing when it has no width) and every other symbol is decoded with
// stroked outlines instead of centre lines; without it the symbol is decoded
// as the decoder's current setting says. aUnite joins overlapping rings.
std::vector<TGerberRing> GerberDecodeRings(TVectSymbol& aSymb, TValueUnit aDataUnit, bool aUnite, bool aAreaOfPaths);

// The rings of a union come in no particular order, but a clear ring only
// clears what was drawn before it: orders them so that every ring comes
// after the rings around it.
void GerberOrderOuterFirst(std::vector<TGerberRing>& aRings);

// The choices in which the two writers' macros differ.
struct TGerberMacroStyle {
  // Angles of rotation fields, turned by the placement: brought into
  // [0, 360) (true), or as they come (false; an unplaced symbol's own angle
  // as it stands).
  bool NormalisedAngles = true;
  // The rotation field of an unturned rectangle or thermal cut: this text,
  // or (null) the angle written with "%f".
  const char* UnturnedRectRotation = "0.000000";
  // True: the simple shapes (arcs, regular polygons, stars, diamonds,
  // rounded rectangles, square donuts, obrounds, ellipses, mixed polygons,
  // the corners of turned rectangles) are
  // outlined by the shape decoder's own call for the kind. False: the symbol
  // is decoded as a whole, and a closed arc is two circles.
  bool ShapeDecoderOutlines = false;
  // True: paths, texts and the kinds without a primitive of their own are
  // the outline of the area they cover. False: paths and stroke-font texts
  // are round-ended strokes (circles and vector lines).
  bool AreaOutlines = false;
  // Groups: only when the Gerber service's "grouped symbols as macro"
  // setting is on or inside a symbol layer (true), or always (false).
  bool GroupsBySetting = true;
  // Honour the Gerber service's transparent-symbols setting (holed shapes
  // and island-hole surfaces as a union of their outline).
  bool TransparentUnions = true;
  // Line ends: false, worked out in the symbol's frame, a line of no length
  // gives one dot; true, worked out after placing, both ends always written
  // and a square end moved along the placed line. Either way a square-ended
  // line of no length is a square of its width, turned with the placement.
  bool LineEndsAfterPlacing = false;
  // Vector lines of no width are left out.
  bool SkipZeroWidthLines = false;
  // True: outlines (all pieces of one) and stroked polylines are written as
  // one run of text without a line end, and the run is ended after each
  // group member and after a shape written as outlines instead of its
  // primitive; an outline piece of fewer than three corners is left out.
  // False: every primitive on a line of its own.
  bool OutlineRuns = true;

  static TGerberMacroStyle Job();
  static TGerberMacroStyle SingleLayer();
};

// The walk. Numbers are written as the Gerber service's size texts of
// aDataUnit in aOutputUnit; primitives go to aOut.
class TGerberMacroPrimitives {
 public:
  TGerberMacroPrimitives(TVectGerberManager& aGerber, TM2dShapeDecoder& aShapeDecoder, TValueUnit aDataUnit,
                         TValueUnit aOutputUnit, TTextSink& aOut, const TGerberMacroStyle& aStyle);

  // The job, step and layer stroke-font texts are decoded in (null: none).
  void SetTextSource(TVectCam* pCam, const int32_t* pStep, const int32_t* pLayer);
  // The placement of the macro's points (null: none).
  void SetPlacement(const TStepRepeat* pPlacement);

  // Writes the primitives of aSymb with exposure aExposure (1 exposes, 0
  // clears); a symbol that draws nothing writes nothing.
  void Write(TVectSymbol& aSymb, int aExposure);

 private:
  // Points go through the macro's placement, and members of a symbol layer
  // through their objects' placements merged with it (nested layers too).
  struct TState {
    TGerberPlacer Placer;        // the placement every point goes through
    bool InSymbolLayer = false;  // inside a symbol layer's members
  };

  std::string Size(double aValue) const;
  TFPoint Place(const TFPoint& aXY) const;
  double TurnedAngle(double aDeg) const;
  // A member's and a holed shape's parts take their exposure from the one
  // they are walked with: a hole member of a clear member exposes.
  static int Island(int aExposure) { return aExposure; }
  static int Hole(int aExposure) { return 1 - aExposure; }
  void EndRun();

  void Walk(TVectSymbol& aSymb, int aExposure);
  void WalkSymbolLayer(const TVectSymbol& aSymb, int aExposure);

  void Circle(int aExposure, double aDia, const TFPoint& aPlacedCentre);
  void VectorLine(int aExposure, double aWidth, const TFPoint& aPlacedStart, const TFPoint& aPlacedEnd);
  void CentreLine(int aExposure, double aWidth, double aHeight, const TFPoint& aCentre, double aRotation,
                  const char* aUnturnedRotation);
  void Outline(const std::vector<TFPoint>& aRing, int aExposure, bool aPlace);
  void BufferOutline(int32_t aPointNum, int aExposure);
  void DecodedOutlines(TVectSymbol& aSymb, int aExposure, bool aUnite);
  void RoundPolyline(const std::vector<TFPoint>& aPoints, double aWidth, int aExposure);
  void Line(TVectSymbol& aSymb, int aExposure);
  void RectLine(TVectSymbol& aSymb, int aExposure);
  void StrokeText(TVectSymbol& aSymb, int aExposure);

  TVectGerberManager& FGerber;
  TM2dShapeDecoder& FShape;
  TValueUnit FDataUnit;
  TValueUnit FOutputUnit;
  TTextSink& FOut;
  TGerberMacroStyle FStyle;
  TVectCam* FCam = nullptr;
  const int32_t* FStep = nullptr;
  const int32_t* FLayer = nullptr;
  TState FState;
};

}  // namespace lumitra
