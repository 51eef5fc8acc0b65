#pragma once
// Pictures and tree helpers for the tracer tests.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Bitmap.h"
#include "RastTypeDefine.h"
#include "VectTypeDefine.h"

namespace r2vtest {

inline constexpr TBGR24 Black{0, 0, 0};
inline constexpr TBGR24 White{255, 255, 255};

inline TBGR24 Pixel24(const TBitmap& bmp, int x, int y) {
  return reinterpret_cast<const TBGR24*>(bmp.ScanLine(y))[x];
}
inline void SetPixel24(TBitmap& bmp, int x, int y, TBGR24 c) { reinterpret_cast<TBGR24*>(bmp.ScanLine(y))[x] = c; }

// A 24-bit picture from rows of characters: '#' black, '.' white, others
// through the map.
inline TBitmap Art24(const std::vector<std::string>& rows, const std::map<char, TBGR24>& more = {}) {
  TBitmap bmp(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), pf24bit);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const char ch = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      TBGR24 c = ch == '#' ? Black : White;
      if (auto it = more.find(ch); it != more.end()) c = it->second;
      SetPixel24(bmp, x, y, c);
    }
  return bmp;
}

// A white picture with black where aBlack says so.
inline TBitmap Picture24(int w, int h, const std::function<bool(int, int)>& aBlack) {
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel24(bmp, x, y, aBlack(x, y) ? Black : White);
  return bmp;
}

inline bool InDisc(int x, int y, double cx, double cy, double r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

inline std::vector<TPoint> Points(const lumitra::TVecPointList& list) {
  std::vector<TPoint> v;
  for (const TVecPoint& p : list) v.push_back(TPoint{static_cast<int32_t>(p.XY.X), static_cast<int32_t>(p.XY.Y)});
  return v;
}

inline std::vector<TPoint> Points(const lumitra::TPixelChain& chain) {
  std::vector<TPoint> v;
  chain.ForEach([&v](const TFPoint& p) { v.push_back(TPoint{static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)}); });
  return v;
}

// A fitted outline as a point list, for the polygon tests that read one.
inline lumitra::TVecPointList ListOf(const lumitra::TPointChain& chain) {
  lumitra::TVecPointList list;
  chain.ForEach([&list](const TFPoint& p) { list.Add(TVecPoint{{}, p}); });
  return list;
}

// A fitted outline's points as pairs, for comparisons.
inline std::vector<std::pair<double, double>> XYOf(const lumitra::TPointChain& chain) {
  std::vector<std::pair<double, double>> v;
  chain.ForEach([&v](const TFPoint& p) { v.emplace_back(p.X, p.Y); });
  return v;
}

inline std::vector<std::string> ChildNames(const TR2vSymbol& root) {
  std::vector<std::string> v;
  for (const TR2vSymbol& c : root.TreeChilds) v.push_back(c.R2vName);
  return v;
}

inline const TR2vSymbol* FindChild(const TR2vSymbol& root, TColor color) {
  for (const TR2vSymbol& c : root.TreeChilds)
    if (c.R2vFill.InnColor == color) return &c;
  return nullptr;
}

// The tree's shape as text: name(children...), children in list order.
inline std::string Shape(const TR2vSymbol& node) {
  std::string s = node.R2vName;
  if (!node.TreeChilds.IsEmpty()) {
    s += "(";
    bool first = true;
    for (const TR2vSymbol& c : node.TreeChilds) {
      if (!first) s += ",";
      first = false;
      s += Shape(c);
    }
    s += ")";
  }
  return s;
}

// The same with every node's island/hole mark ("+" island, "-" hole).
inline std::string MarkedShape(const TR2vSymbol& node) {
  std::string s = node.R2vName + (node.R2vIslandHole == ihHole ? "-" : "+");
  if (!node.TreeChilds.IsEmpty()) {
    s += "(";
    bool first = true;
    for (const TR2vSymbol& c : node.TreeChilds) {
      if (!first) s += ",";
      first = false;
      s += MarkedShape(c);
    }
    s += ")";
  }
  return s;
}

}  // namespace r2vtest
