#pragma once
// The stroke table of the built-in font "Default", compiled into the
// program: making the font never reads a file.
#include <span>

namespace lumitra {

// One stroke of a glyph: from (SX, SY) to (EX, EY) in inches, in the glyph's
// own frame (reference point at the origin, x from -0.1 to 0.1, y from -0.15
// to 0.2), stroke width in inches, polarity 'P' (island) or 'N' (hole). A
// stroke whose ends coincide draws a dot.
struct TDefaultFontStroke {
  char Character;
  double SX;
  double SY;
  double EX;
  double EY;
  double Width;
  char Polarity;
};

// Every stroke of the font, grouped by character in ascending character
// order, each glyph's strokes in drawing order. Characters 33 to 126 have
// strokes; no other character has any.
std::span<const TDefaultFontStroke> DefaultFontStrokes();

}  // namespace lumitra
