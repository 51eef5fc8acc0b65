#pragma once
// Shared pieces of the writer tests (RS-274X, DXF, ODB++): a per-test
// temporary folder, builders for small jobs, and reading a written file back
// as lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Format.h"
#include "M2dTypeDefine.h"
#include "PictureFormats.h"
#include "Process.h"
#include "ServiceFrame.h"
#include "VectManager.h"
#include "VectTypeDefine.h"

namespace writer_test {

// A temporary folder removed with the test.
class TTempFolder {
 public:
  TTempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumitra-gbx-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) FPath = tmpl;
  }
  ~TTempFolder() {
    std::error_code ec;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  std::string File(const std::string& name) const { return FPath + "/" + name; }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

inline std::string ReadAll(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file's lines without their CR LF ends; a line end other than CR LF
// fails the test.
inline std::vector<std::string> ReadLines(const std::string& fn) {
  const std::string text = ReadAll(fn);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t crlf = text.find("\r\n", at);
    if (crlf == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << text.substr(at);
      break;
    }
    const std::string line = text.substr(at, crlf - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare line break in: " << line;
    lines.push_back(line);
    at = crlf + 2;
  }
  return lines;
}

inline TStepRepeat Placement(double sx, double sy, double rot = 0.0, bool mirror = false, int nx = 1, int ny = 1,
                             double dx = 0.0, double dy = 0.0) {
  TStepRepeat p = IdentityStepRepeat;
  p.srShiftXY = {sx, sy};
  p.srCcwRotDeg = rot;
  p.srMirrorX = mirror;
  p.srNX = nx;
  p.srNY = ny;
  p.srDX = dx;
  p.srDY = dy;
  return p;
}

// Symbol builders (centred shapes hold half sizes).
// A symbol of a point list: a polygon or a path.
inline TVectSymbol PointListSymbol(TVectSymbolType aType, const std::string& aName, const std::vector<TFPoint>& pts) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, aName, aType, 0);
  for (const TFPoint& p : pts) {
    TVecPoint v;
    v.XY = p;
    s.PointList().Points.Add(v);
  }
  return s;
}
inline TVectSymbol Polygon(const std::vector<TFPoint>& pts, TIslandHole ih = ihIsland) {
  TVectSymbol s = PointListSymbol(stPolygon, "Polygon", pts);
  s.srIslandHole = ih;
  return s;
}
inline TVectSymbol Square(double x0, double y0, double x1, double y1, TIslandHole ih = ihIsland) {
  return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, ih);
}
inline TVectSymbol Circle(double rad) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "Circle", stEllipse, 0);
  s.Ellipse().ellipseRadX = rad;
  s.Ellipse().ellipseRadY = rad;
  return s;
}
inline TVectSymbol Rect(double rx, double ry, double deg = 0.0) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "Rect", stRect, 0);
  s.Rect().rectRadX = rx;
  s.Rect().rectRadY = ry;
  s.srDeg = deg;
  return s;
}

inline TVectObject ShapeAt(double x, double y, const TStepRepeat& own = TStepRepeat{}) {
  TVectObject o;
  o.ObjType = otShape;
  o.Shape().oCXY = {x, y};
  o.objStepRepeat = own;
  return o;
}
inline TVectObject LineFromTo(TFPoint s, TFPoint e) {
  TVectObject o;
  o.ObjType = otLine;
  o.Line().oLineSXY = s;
  o.Line().oLineEXY = e;
  return o;
}
inline TVectObject ArcObject(TFPoint c, TFPoint s, TFPoint e, TRotateOrient orient) {
  TVectObject o;
  o.ObjType = otArc;
  o.Arc().oArcCXY = c;
  o.Arc().oArcStart = s;
  o.Arc().oArcEnd = e;
  o.Arc().oArcOrient = orient;
  return o;
}

// Items of profiles and mixed lists.
inline TLineCurve PolyItem(std::initializer_list<TFPoint> aPts) {
  TLineCurve lc;
  lc.lLineType = ltPolyLine;
  for (const TFPoint& p : aPts) lc.PolyLine().lPoints[static_cast<std::size_t>(lc.PolyLine().lPtNum++)] = p;
  return lc;
}
inline TLineCurve ArcItem(TFPoint s, TFPoint e, TFPoint c, TRotateOrient aOrient) {
  TLineCurve lc;
  lc.lLineType = ltArc;
  lc.Arc().lArcSXY = s;
  lc.Arc().lArcEXY = e;
  lc.Arc().lArcCXY = c;
  lc.Arc().lArcOrient = aOrient;
  return lc;
}

// A layer grown object by object: each object goes into a new boolean layer
// when its mode differs from the last one's (or when asked), all in block 0
// unless a new block is started.
class TLayerBuilder {
 public:
  explicit TLayerBuilder(TVectLayer& aLayer) : FLayer(aLayer) {
    if (FLayer.LyrBlocks.empty()) FLayer.LyrBlocks.emplace_back();
  }
  int32_t AddSymbol(const TVectSymbol& s) {
    FLayer.LyrVectSymbols.push_back(s);
    return static_cast<int32_t>(FLayer.LyrVectSymbols.size() - 1);
  }
  TLayerBuilder& NewBlock(const std::string& name = "") {
    TLayerBlock& b = FLayer.LyrBlocks.emplace_back();
    b.lbName = name;
    return *this;
  }
  TLayerBlock& Block() { return FLayer.LyrBlocks.back(); }
  TLayerBuilder& NewBooleanLayer(TBooleanMode mode) {
    TBooleanLayer& bl = Block().lbBooleanLayers.emplace_back();
    bl.BLyrBool = mode;
    return *this;
  }
  TLayerBuilder& Add(int32_t symbol, TVectObject obj, TBooleanMode mode = baOr) {
    if (Block().lbBooleanLayers.empty() || Block().lbBooleanLayers.back().BLyrBool != mode) NewBooleanLayer(mode);
    obj.objVectSymbId = symbol;
    Block().lbBooleanLayers.back().BLyrObjects.Add(obj);
    return *this;
  }

 private:
  TVectLayer& FLayer;
};

inline TVectLayer& NewLayer(TVectCam& cam, int step, const std::string& name, TVectFileType source = vtRaster,
                            TValueUnit unit = uInch) {
  while (cam.CamSteps.size() <= static_cast<std::size_t>(step)) {
    TVectStep& s = cam.CamSteps.emplace_back();
    s.StepName = cam.CamSteps.size() == 1 ? "Panel" : "Step" + std::to_string(cam.CamSteps.size() - 1);
  }
  TVectLayer& l = cam.CamSteps[static_cast<std::size_t>(step)].StepLayers.emplace_back();
  l.LyrName = name;
  l.LyrDataSource = source;
  l.LyrDataUnit = unit;
  return l;
}

// The example of a traced picture: a 1 inch square outline, a square hole
// 0.25 .. 0.75 in a clear boolean layer and a flashed circle of 0.2 inch in
// the middle of the hole after it.
inline void BuildExampleLayer(TVectCam& cam) {
  cam.CamName = "QuillmarkCam";
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t outline = b.AddSymbol(Square(0, 0, 1, 1));
  const int32_t hole = b.AddSymbol(Square(0.25, 0.25, 0.75, 0.75));
  const int32_t dot = b.AddSymbol(Circle(0.1));
  b.Add(outline, ShapeAt(0, 0)).Add(hole, ShapeAt(0, 0), baNot).Add(dot, ShapeAt(0.5, 0.5), baOr);
}

// Index of the first line equal to `line` at or after `from`; -1 when none.
inline int Find(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<int>(i);
  return -1;
}

inline int Count(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line ? 1 : 0;
  return n;
}

// The lines between the first "G75*" and "M02*" (the body), exclusive.
inline std::vector<std::string> Body(const std::vector<std::string>& lines) {
  const int from = Find(lines, "G75*");
  const int to = Find(lines, "M02*");
  if (from < 0 || to < from) return {};
  return {lines.begin() + from + 1, lines.begin() + to};
}

// Runs aProgram (named aName in failures) to its end, two minutes at the
// most, its output going to the file aOutput; false, with a test failure,
// when it does not start or does not end.
inline bool RunToEnd(const std::string& aProgram, const std::vector<std::string>& aArgs, const std::string& aOutput,
                     const std::string& aName) {
  lumitra::TProcessOptions options;
  options.OutputFile = aOutput;
  lumitra::TProcess p;
  if (!p.Start(aProgram, aArgs, options)) {
    ADD_FAILURE() << aName << " did not start";
    return false;
  }
  if (p.Wait(120000) != lumitra::TProcess::wrExited) {
    p.Terminate();
    ADD_FAILURE() << aName << " did not end";
    return false;
  }
  return true;
}

// A number for gerbv's command line: six decimals without the trailing
// zeros (gerbv refuses an origin of more than 20 characters).
inline std::string GerbvNumber(double v) {
  std::string s = lumitra::Format("%.6f", v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Draws a file with gerbv at aDpi dots per inch: window [X, X + W] x [Y, Y + H] inch
// (X, Y default 0), white on black. Fails the test when gerbv is missing or makes no
// picture, and when aStrict, when it complains (a file of another program may draw
// fine with gerbv's warnings).
inline bool RenderWithGerbv(const std::string& gbx, const TTempFolder& temp, double wInch, double hInch, int aDpi,
                            TBitmap& bmp, double xInch = 0.0, double yInch = 0.0, bool aStrict = true) {
  const std::string gerbv = lumitra::FindProgram("gerbv");
  if (gerbv.empty()) {
    ADD_FAILURE() << "gerbv is not installed (./setup.sh --deps installs it)";
    return false;
  }
  const std::string png = temp.File("render.png");
  const std::string errors = temp.File("gerbv.log");
  std::filesystem::remove(png);
  const std::vector<std::string> args = {"-x", "png", "-D", std::to_string(aDpi), "-B", "0", "-O", GerbvNumber(xInch) + "x" + GerbvNumber(yInch), "-W",
                                         lumitra::Format("%gx%g", wInch, hInch), "-b", "#000000", "-f", "#FFFFFFFF",
                                         "-o", png, gbx};
  if (!RunToEnd(gerbv, args, errors, "gerbv")) return false;
  const std::string said = ReadAll(errors);
  if (aStrict) {
    EXPECT_EQ(said.find("CRITICAL"), std::string::npos) << said;
    EXPECT_EQ(said.find("Unknown"), std::string::npos) << said;
    EXPECT_EQ(said.find("rror"), std::string::npos) << said;
    EXPECT_EQ(said.find("RS-274D"), std::string::npos) << said;
  }
  if (!std::filesystem::exists(png)) {
    ADD_FAILURE() << "gerbv made no picture: " << said;
    return false;
  }
  std::string error;
  if (!lumitra::LoadPictureFile(png, bmp, {}, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  return true;
}

// The window a picture of RenderWithGerbv shows: [X, X + W] x [Y, Y + H]
// inch at Dpi dots per inch, rows from the top.
struct TGerbvWindow {
  double X = 0.0;
  double Y = 0.0;
  double W = 0.0;
  double H = 0.0;
  int Dpi = 100;
};

// A point of a picture gerbv drew, whether ink is to be there, and what
// the point is, for the message.
struct TInkProbe {
  const char* What;
  TFPoint At;
  bool Ink;
};

// gerbv draws white on black: a pixel brighter than half grey is ink.
inline bool IsInk(const TBitmap& bmp, int col, int row) {
  if (col < 0 || row < 0 || col >= bmp.Width() || row >= bmp.Height()) return false;
  const TColor c = bmp.GetPixel(col, row);
  return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) > 3 * 128;
}

// Ink at the pixel of the world point p or at one of the pixels up to
// aRadius pixels beside it.
inline bool InkNear(const TBitmap& bmp, const TGerbvWindow& w, const TFPoint& p, int aRadius) {
  const int col = static_cast<int>(std::floor((p.X - w.X) * w.Dpi));
  const int row = static_cast<int>(std::floor((w.Y + w.H - p.Y) * w.Dpi));
  for (int dr = -aRadius; dr <= aRadius; ++dr)
    for (int dc = -aRadius; dc <= aRadius; ++dc)
      if (IsInk(bmp, col + dc, row + dr)) return true;
  return false;
}

// The points, every half pixel along each segment of the path, where gerbv
// drew no ink within a pixel: none when the whole path is drawn (a stroke
// of no width is a line one pixel wide).
inline std::vector<TFPoint> UndrawnAlong(const TBitmap& bmp, const TGerbvWindow& w, const std::vector<TFPoint>& aPath) {
  std::vector<TFPoint> undrawn;
  for (std::size_t i = 0; i < aPath.size(); ++i) {
    const TFPoint& a = aPath[i];
    const TFPoint& b = i + 1 < aPath.size() ? aPath[i + 1] : a;
    const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.X - a.X, b.Y - a.Y) * w.Dpi * 2.0)));
    for (int k = 0; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      const TFPoint p{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
      if (!InkNear(bmp, w, p, 1)) undrawn.push_back(p);
    }
  }
  return undrawn;
}

// The distance of p from the segment a b.
inline double SegmentDistance(const TFPoint& p, const TFPoint& a, const TFPoint& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0.0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

// The distance of p from the path (from its one point when it has one).
inline double PathDistance(const TFPoint& p, const std::vector<TFPoint>& aPath) {
  double d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < aPath.size(); ++i)
    d = std::min(d, SegmentDistance(p, aPath[i], i + 1 < aPath.size() ? aPath[i + 1] : aPath[i]));
  return d;
}

// p lies inside the closed ring (even-odd rule).
inline bool InsideRing(const TFPoint& p, const std::vector<TFPoint>& aRing) {
  bool inside = false;
  for (std::size_t i = 0, j = aRing.size() - 1; i < aRing.size(); j = i++) {
    const TFPoint& a = aRing[i];
    const TFPoint& b = aRing[j];
    if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
  }
  return inside;
}

// The centres of the ink pixels farther than aPixels pixels from every
// path and outside every box and every filled ring (world coordinates):
// ink where nothing is drawn.
inline std::vector<TFPoint> StrayInk(const TBitmap& bmp, const TGerbvWindow& w,
                                     const std::vector<std::vector<TFPoint>>& aPaths, const std::vector<TFRect>& aBoxes,
                                     double aPixels, const std::vector<std::vector<TFPoint>>& aAreas = {}) {
  const double reach = aPixels / w.Dpi;
  std::vector<TFPoint> stray;
  for (int row = 0; row < bmp.Height(); ++row)
    for (int col = 0; col < bmp.Width(); ++col) {
      if (!IsInk(bmp, col, row)) continue;
      const TFPoint p{w.X + (col + 0.5) / w.Dpi, w.Y + w.H - (row + 0.5) / w.Dpi};
      bool drawn = false;
      for (const TFRect& r : aBoxes)
        drawn = drawn || (p.X >= r.Left && p.X <= r.Right && p.Y >= r.Bottom && p.Y <= r.Top);
      for (std::size_t k = 0; k < aAreas.size() && !drawn; ++k) drawn = InsideRing(p, aAreas[k]);
      for (std::size_t k = 0; k < aPaths.size() && !drawn; ++k) drawn = PathDistance(p, aPaths[k]) <= reach;
      if (!drawn) stray.push_back(p);
    }
  return stray;
}

// The centres of the pixels inside the closed ring, farther than aPixels
// pixels from its edge, that gerbv left without ink: none when the area is
// filled.
inline std::vector<TFPoint> UnfilledInside(const TBitmap& bmp, const TGerbvWindow& w, const std::vector<TFPoint>& aRing,
                                           double aPixels) {
  std::vector<TFPoint> unfilled;
  if (aRing.empty()) return unfilled;
  TFPoint lo = aRing.front(), hi = lo;
  for (const TFPoint& p : aRing) {
    lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
    hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
  }
  const int col0 = static_cast<int>(std::floor((lo.X - w.X) * w.Dpi));
  const int col1 = static_cast<int>(std::ceil((hi.X - w.X) * w.Dpi));
  const int row0 = static_cast<int>(std::floor((w.Y + w.H - hi.Y) * w.Dpi));
  const int row1 = static_cast<int>(std::ceil((w.Y + w.H - lo.Y) * w.Dpi));
  std::vector<TFPoint> closed = aRing;
  closed.push_back(aRing.front());
  for (int row = row0; row <= row1; ++row)
    for (int col = col0; col <= col1; ++col) {
      const TFPoint p{w.X + (col + 0.5) / w.Dpi, w.Y + w.H - (row + 0.5) / w.Dpi};
      if (!InsideRing(p, aRing) || PathDistance(p, closed) * w.Dpi <= aPixels) continue;
      if (!IsInk(bmp, col, row)) unfilled.push_back(p);
    }
  return unfilled;
}

}  // namespace writer_test
