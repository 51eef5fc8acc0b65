#pragma once
// Shared pieces of the drill writer tests: a small job built by hand and
// the lines of a written program.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "M2dManager.h"
#include "VectExcellonManager.h"
#include "VectManager.h"
#include "VectTypeDefine.h"

namespace drill_writer_test {

// A job of one step "pcb" holding one layer "Drill" with one empty block.
inline TVectCam MakeJob(TValueUnit aUnit, TVectFileType aSource = vtNewCreated) {
  TVectCam cam;
  TVectStep& step = cam.CamSteps.emplace_back();
  step.StepName = "pcb";
  TVectLayer& lyr = step.StepLayers.emplace_back();
  lyr.LyrName = "Drill";
  lyr.LyrDataUnit = aUnit;
  lyr.LyrDataSource = aSource;
  lyr.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back().BLyrBool = baOr;
  return cam;
}

// Puts the Excellon service's output settings back to those it starts with,
// so one test's settings never reach the next.
inline void RestoreExcellonOutput(TVectExcellonManager& exc) {
  exc.SetOmitSameXY(true);
  exc.SetOutputValueType(ntIntegral);
  exc.SetOutputMachineCommand(false);
  exc.SetOutputIntegralNum(2);
  exc.SetOutputDecimalNum(5);
  exc.SetNcTools(TConstNcTools{});
  exc.SetOnRunningProgress(nullptr);
}

inline TVectLayer& Layer(TVectCam& cam, std::size_t step = 0) { return cam.CamSteps[step].StepLayers[0]; }

inline int32_t AddSymbol(TVectLayer& lyr, TVectSymbol&& s) {
  lyr.LyrVectSymbols.push_back(std::move(s));
  return static_cast<int32_t>(lyr.LyrVectSymbols.size() - 1);
}

// A round flash symbol (stEllipse) of the radius.
inline int32_t AddRound(TVectLayer& lyr, double radius, const std::string& name = "") {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, name, stEllipse, 0);
  s.Ellipse().ellipseRadX = s.Ellipse().ellipseRadY = radius;
  return AddSymbol(lyr, std::move(s));
}

inline int32_t AddPointSymbol(TVectLayer& lyr, double radius) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "", stPoint, 0);
  s.Point().ptRad = radius;
  return AddSymbol(lyr, std::move(s));
}

inline int32_t AddOval(TVectLayer& lyr, double halfW, double halfH, double deg = 0.0) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "", stOval, 0);
  s.Ellipse().ellipseRadX = halfW;
  s.Ellipse().ellipseRadY = halfH;
  s.srDeg = deg;
  return AddSymbol(lyr, std::move(s));
}

inline int32_t AddPolyLine(TVectLayer& lyr, double width, const std::vector<TFPoint>& pts) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "", stPolyLine, 0);
  s.srLineWidth = width;
  for (const TFPoint& p : pts) TM2dManager::Add_VecPointList(s.PointList().Points, p.X, p.Y);
  return AddSymbol(lyr, std::move(s));
}

// A mixed poly-line of the width: a straight item from (0, 0) to (1, 0),
// then a clockwise arc to (2, 1) about (2, 0), then a Bezier item.
inline int32_t AddMixPolyLine(TVectLayer& lyr, double width) {
  TVectSymbol mix;
  TVectManager::Create_TVectSymbol(mix, "", stMixPolyLine, 0);
  mix.srLineWidth = width;
  TLineCurve straight;
  straight.lLineType = ltPolyLine;
  straight.Payload = lumitra::TLcPolyLine{2, {TFPoint{0, 0}, TFPoint{1, 0}, TFPoint{}}};
  mix.MixList().MixPoly.Add(std::move(straight));
  TLineCurve bend;
  bend.lLineType = ltArc;
  bend.Payload = lumitra::TLcArc{{1, 0}, {2, 1}, {2, 0}, oCW};
  mix.MixList().MixPoly.Add(std::move(bend));
  TLineCurve curve;
  curve.lLineType = ltBzCurve;
  curve.Payload = lumitra::TLcBzCurve{};
  mix.MixList().MixPoly.Add(std::move(curve));
  return AddSymbol(lyr, std::move(mix));
}

inline TBooleanLayer& Objects(TVectLayer& lyr, std::size_t block = 0) {
  return lyr.LyrBlocks[block].lbBooleanLayers.front();
}

inline TVectObject& AddHit(TVectLayer& lyr, int32_t symb, double x, double y, std::size_t block = 0) {
  TVectObject o;
  o.ObjType = otShape;
  o.objVectSymbId = symb;
  o.Shape().oCXY = {x, y};
  return *Objects(lyr, block).BLyrObjects.Add(std::move(o));
}

inline TVectObject& AddLine(TVectLayer& lyr, int32_t symb, TFPoint s, TFPoint e, std::size_t block = 0) {
  TVectObject o;
  o.ObjType = otLine;
  o.objVectSymbId = symb;
  o.Line().oLineSXY = s;
  o.Line().oLineEXY = e;
  return *Objects(lyr, block).BLyrObjects.Add(std::move(o));
}

inline TVectObject& AddArc(TVectLayer& lyr, int32_t symb, TFPoint s, TFPoint e, TFPoint c, TRotateOrient orient,
                           TLineEndType endType, std::size_t block = 0) {
  TVectObject o;
  o.ObjType = otArc;
  o.objVectSymbId = symb;
  o.Arc().oArcStart = s;
  o.Arc().oArcEnd = e;
  o.Arc().oArcCXY = c;
  o.Arc().oArcOrient = orient;
  o.Arc().oArcEndType = endType;
  return *Objects(lyr, block).BLyrObjects.Add(std::move(o));
}

// The lines of a written file; every line must end with CR LF.
inline std::vector<std::string> ReadLines(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t e = text.find("\r\n", p);
    if (e == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF: " << text.substr(p);
      lines.push_back(text.substr(p));
      break;
    }
    EXPECT_EQ(text.substr(p, e - p).find('\n'), std::string::npos);
    lines.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  return lines;
}

// The body lines of a program: those after the first "%" line.
inline std::vector<std::string> Body(const std::vector<std::string>& lines) {
  std::vector<std::string> r;
  bool in = false;
  for (const std::string& l : lines) {
    if (in) r.push_back(l);
    if (l == "%") in = true;
  }
  return r;
}

}  // namespace drill_writer_test
