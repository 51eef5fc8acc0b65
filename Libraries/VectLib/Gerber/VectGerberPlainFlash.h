#pragma once
// A flash written as plain objects instead of one aperture: both RS-274X
// writers write a flash this way where no aperture can carry what it draws.
// Aperture macros describe areas, and a stroke of no width covers none
// (line and arc objects of no width are drawn with the writer's thinnest
// circle, which gerbv draws one pixel wide); neither a macro variant nor a
// standard aperture holds a scale. Such a flash is written member by member
// at its placement: the symbol scaled about its origin by the flash's scale
// (as the model draws it), then turned, mirrored and moved by its
// placement. A member that covers an area becomes regions of its outline; a
// stroke of no width becomes draws along its centre line with that
// thinnest circle.
//
// This file decides which flashes are written so and gives their members in
// the symbol's frame; each writer places the points and writes the text.
#include <functional>
#include <vector>

#include "M2dTypeDefine.h"
#include "VectGerberMacroPrimitives.h"
#include "VectTypeDefine.h"

namespace lumitra {

// A stroke of no width: a line, an arc or a stroked path whose width is not
// above 0.
bool GerberHairline(const TVectSymbol& aSymb);
// The symbol is a stroke of no width or holds one among its visible
// members, member groups walked through.
bool GerberDrawsHairline(const TVectSymbol& aSymb);
// The flash is written as plain objects: a group that draws a stroke of no
// width, or a scaled flash of a symbol with geometry of its own (a picture
// has none, and scaling a symbol-layer reference would scale the layer it
// shares).
bool GerberFlashExpanded(const TVectObject& aObj, const TVectSymbol& aSymb);

// One straight run or circular arc of a centre line.
struct TGerberCentrePiece {
  bool Arc = false;
  std::vector<TFPoint> Run;  // a run: a move to the first point, draws through the others
  TFPoint Centre{};          // an arc
  TFPoint Start{};
  TFPoint End{};
  TRotateOrient Orient = oCCW;
};

// One member of a flash written as plain objects: the rings of the area it
// covers (outer rings before the rings inside them; a hole ring clears), or
// the centre line of a stroke of no width, which clears when Clear is set.
struct TGerberPlainMember {
  std::vector<TGerberRing> Rings;
  std::vector<TGerberCentrePiece> Hairline;
  bool Clear = false;
};

// The members of a flash of aSymb, in the symbol's frame with the flash's
// scale applied, in the order they are drawn: a group's visible members
// (member groups walked through), else the symbol itself. A hole member
// clears what its group draws; the flashed symbol's own hole flag does not
// turn the flash over.
std::vector<TGerberPlainMember> GerberPlainMembers(const TVectObject& aObj, TVectSymbol& aSymb, TValueUnit aDataUnit);

// The pieces with every point put through aPlace (a writer's placement).
std::vector<TGerberCentrePiece> GerberPlacedPieces(const std::vector<TGerberCentrePiece>& aPieces,
                                                   const std::function<TFPoint(const TFPoint&)>& aPlace);

}  // namespace lumitra
