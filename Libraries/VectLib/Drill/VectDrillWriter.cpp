// The drill writer's shared part: the tool list, the walk over child
// placements, blocks and objects, the number texts, and the objects of the
// Excellon and Sieb & Meyer dialects (the ANC dialect spells its objects in
// VectAncWriter.cpp).
#include "VectDrillWriter.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>

#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "ServiceFrame.h"
#include "StringManager.h"
#include "VectExcellonPatterns.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace lumitra {

// Returns a copy without leading and trailing blanks; used to drop the blank that an ANC axis word
// starts with.
std::string Trimmed(std::string s) {
  TStringManager::TrimLeadTailBlank(s);
  return s;
}

namespace {

// The lowest int32 value, stored in FLast when no position is known, so the next point is written
// in full.
constexpr double Unset = -2147483648.0;

// Coordinates are compared with TM2dQueryer's double equality, not with ==.
bool Same(double a, double b) { return TM2dQueryer::IsEqual_Double(a, b); }
bool SamePoint(const TFPoint& a, const TFPoint& b) { return Same(a.X, b.X) && Same(a.Y, b.Y); }

// Places an inner repeat inside an outer placement when there is one; without it the inner repeat
// is used alone.
TStepRepeat Compose(const TStepRepeat& aInner, const TStepRepeat* pOuter) {
  return pOuter ? TM2dStepRepeater::MergeTwoStepRepeats(aInner, *pOuter) : aInner;
}

// A block is walked only when at least one of its boolean layers holds objects; WriteBlock then
// writes only the baOr ones.
bool BlockHoldsObjects(const TLayerBlock& aBlock) {
  return std::any_of(aBlock.lbBooleanLayers.begin(), aBlock.lbBooleanLayers.end(),
                     [](const TBooleanLayer& b) { return !b.BLyrObjects.IsEmpty(); });
}

}  // namespace

// ---------------------------------------------------------------- free helpers

bool DrillLayerExists(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  // True when the step and layer indices name a layer of the CAM data.
  return FindLayer(const_cast<TVectCam&>(aVectCam), aStep, aLyr) != nullptr;
}

// Reads a tool number kept in a symbol name: "T95" and "T95A" both pass the digits "95" to
// ExcellonTokenToInt; an absent or empty name gives false.
bool DrillKeptToolNumber(const std::optional<std::string>& aName, int32_t& aNo) {
  if (!aName || aName->empty()) return false;
  const std::string& s = *aName;
  std::size_t i = 0;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto numberStarts = [&](std::size_t k) {
    return isDigit(s[k]) || s[k] == '.' || ((s[k] == '+' || s[k] == '-') && k + 1 < s.size() && isDigit(s[k + 1]));
  };
  while (i < s.size() && !numberStarts(i)) ++i;
  // The number has to start right after a leading T or t: "XT97" and "TX97" are refused; a sign or
  // point may start it, as in "T-5".
  if (i != 1 || (s[0] != 'T' && s[0] != 't')) return false;
  std::size_t e = i;
  if (s[e] == '+' || s[e] == '-') ++e;
  while (e < s.size() && (isDigit(s[e]) || s[e] == '.')) ++e;
  try {
    // A token the converter rejects means no kept number, not a failed write.
    aNo = ExcellonTokenToInt(s.substr(i, e - i));
  } catch (const EConvertError&) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- placements

void TDrillWriter::TPlacer::Set(const TStepRepeat* p) {
  // Mirror keeps srMirrorX so arcs can flip their turn; the manager picks the transform, also for
  // a null placement.
  Active = p != nullptr;
  Mirror = p && p->srMirrorX;
  Fn = TVectExcellonManager::SelectStepRepeatXYFunc(p);
}

// Applies the chosen transform with its datum, rotation cosine and sine, mirror flag and shift.
TFPoint TDrillWriter::TPlacer::Place(const TFPoint& aXY) const {
  return Fn.Func(aXY, Fn.DatumnXY, Fn.CosA, Fn.SinA, Fn.MirrorX, Fn.ShiftXY);
}

// ---------------------------------------------------------------- set-up and clean-up

TDrillWriter::TDrillWriter(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool blShowChilds, bool aRemainM97ToolNo,
                           TValueUnit aOutputUnit, TDrillWriteSettings aSettings)
    : FCam(aVectCam),
      FStep(aStep),
      FLyr(aLyr),
      FShowChilds(blShowChilds),
      FRemainM97ToolNo(aRemainM97ToolNo),
      FDataUnit(uInch),
      FOutUnit(aOutputUnit),
      FSet(std::move(aSettings)) {
  // The layer's data unit becomes the unit Num converts from; with no layer it stays inch.
  const TVectLayer* main = FindLayer(FCam, FStep, FLyr);
  if (main) {
    FDataUnit = main->LyrDataUnit;
    const TVectFileType src = main->LyrDataSource;
    // Layers read from Excellon or Sieb & Meyer, and new layers written in another dialect than
    // Sieb & Meyer, give each symbol its own tool; any other source shares one tool among symbols
    // of equal radius.
    const bool own = src == vtExcellon || src == vtSiebMeyer ||
                     (src == vtNewCreated && FSet.Dialect != TDrillDialect::SiebMeyer);
    FShareTools = !own;
  }
  // Child placements are expanded only on request; otherwise FChilds stays empty and only the main
  // step is written.
  if (FShowChilds) {
    TServiceRef<TVectManager> vm;
    vm->GetExpanedChildStepRepeats(FCam, FStep, FChilds);
  }
  // The main step comes first, then each child step once in first-seen order; BuildTools numbers
  // tools in this order.
  FVisitedSteps.push_back(FStep);
  for (const TExpandStepRepeat& ex : FChilds)
    if (std::find(FVisitedSteps.begin(), FVisitedSteps.end(), ex.exStepID) == FVisitedSteps.end())
      FVisitedSteps.push_back(ex.exStepID);
  // Dummy is set to -1 on every symbol of these layers, so no symbol matches a tool in IsWritable
  // until AddSymbolTool assigns one.
  for (int32_t s : FVisitedSteps)
    if (TVectLayer* lyr = FindLayer(FCam, s, FLyr))
      for (TVectSymbol& symb : lyr->LyrVectSymbols) symb.Dummy = -1;
  UnsetLast();
}

// The tool numbers of this write are taken off the symbols again, and the progress display is
// reset with an empty text and 0.
TDrillWriter::~TDrillWriter() {
  for (int32_t s : FVisitedSteps)
    if (TVectLayer* lyr = FindLayer(FCam, s, FLyr))
      for (TVectSymbol& symb : lyr->LyrVectSymbols) symb.Dummy = -1;
  FChilds.clear();
  if (FSet.OnRunningProgress) FSet.OnRunningProgress("", 0, nullptr);
}

// ---------------------------------------------------------------- the program

bool TDrillWriter::Write(const std::string& fn) {
  struct TCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Binary mode, so the C library does not translate line endings.
  std::unique_ptr<std::FILE, TCloser> file(std::fopen(fn.c_str(), "wb"));
  if (!file) throw TFileWriteError(Format("Cannot create file \"%s\"", fn.c_str()));
  TTextSink sink(file.get());
  FOut = &sink;
  // The tool list is rebuilt on each write.
  FTools.clear();

  const bool inch = FOutUnit == uInch;
  // Readers reject a digit field after INCH (gerbv: "Undefined code ','")
  // but take one after METRIC; the comment below gives the digits to both.
  const std::string unitLine =
      inch ? std::string("INCH,TZ")
           : Format("METRIC,TZ,%.*d.%.*d", static_cast<int>(FSet.IntegralNum), 0, static_cast<int>(FSet.DecimalNum), 0);
  const bool anc = FSet.Dialect == TDrillDialect::Anc;
  if (anc) {
    AncHeader();
  } else {
    Line("M48");
    Line(unitLine);
    // The digits, as many CAD programs give them: the one place an inch
    // program can name digits other than 2.4.
    Line(Format(";FILE_FORMAT=%d:%d", static_cast<int>(FSet.IntegralNum), static_cast<int>(FSet.DecimalNum)));
    // FMAT is written only in the Excellon dialect; Sieb & Meyer gets the same header without it.
    if (FSet.Dialect == TDrillDialect::Excellon) Line(FSet.FileFormat == efFormat2 ? "FMAT,2" : "FMAT,1");
    BuildTools();
    Line("%");
  }
  // The body has one section per tool, in the order the tools were created.
  for (std::size_t i = 0; i < FTools.size(); ++i) WriteTool(i);
  if (anc)
    AncFooter();
  else
    Line("M30");

  // FOut points at the local sink, so it is cleared before the sink goes out of scope; Line may
  // only run inside Write.
  FOut = nullptr;
  // Flush and close are checked apart; release hands the pointer to fclose so the unique_ptr does
  // not close it a second time.
  const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
  const bool closed = std::fclose(file.release()) == 0;
  if (!flushed || !closed) throw TFileWriteError(Format("Cannot write file \"%s\"", fn.c_str()));
  // A newly created layer remembers the file it was written to.
  if (TVectLayer* lyr = FindLayer(FCam, FStep, FLyr); lyr && lyr->LyrDataSource == vtNewCreated)
    lyr->LyrFileName = fn;
  return true;
}

void TDrillWriter::Line(const std::string& s) { FOut->Line(s); }

// Example: i 2 of n 10 gives 20 + 1 = 21 percent; i counts from 0, so the value runs from 1 up to
// at most 101.
void TDrillWriter::Progress(std::size_t i, std::size_t n, const char* aWord) const {
  if (!FSet.OnRunningProgress || n == 0) return;
  const double percent = RoundHalfEven(static_cast<double>(i) / static_cast<double>(n) * 100.0) + 1.0;
  FSet.OnRunningProgress(Format("%s %s...", "Save", aWord), static_cast<uint8_t>(percent), nullptr);
}

// ---------------------------------------------------------------- tool list

bool TDrillWriter::Qualifies(const TVectSymbol& aSymb, double& aRadius, bool& aKeepsNumber) const {
  // Decides whether a symbol gets a tool and with which radius; text and polylines never keep a
  // number from their names. Ellipses count only when round (second radius 0 or equal), and an
  // oval drills with its smaller half-axis, the slot's width.
  const bool sm = FSet.Dialect == TDrillDialect::SiebMeyer;
  aKeepsNumber = true;
  switch (aSymb.srSymbTp) {
    case stText: {
      if (aSymb.Text().txFontSource != fsOdbFont) return false;
      double w = 0.0;
      TVectQueryer::GetTextLineWidth(&FCam, aSymb, aSymb.Text().pOdbFont, w, FDataUnit);
      aRadius = w / 2.0;
      aKeepsNumber = false;
      return true;
    }
    case stPoint:
      if (sm) return false;
      aRadius = aSymb.Point().ptRad;
      return true;
    case stEllipse: {
      const auto& e = aSymb.Ellipse();
      if (!(e.ellipseRadY == 0.0 || Same(e.ellipseRadY, e.ellipseRadX))) return false;
      aRadius = e.ellipseRadX;
      return true;
    }
    case stOval: {
      const auto& e = aSymb.Ellipse();
      aRadius = std::min(e.ellipseRadX, e.ellipseRadY);
      return true;
    }
    case stPolyLine:
      if (sm || aSymb.PointList().Points.IsEmpty()) return false;
      aRadius = aSymb.srLineWidth / 2.0;
      aKeepsNumber = false;
      return true;
    case stMixPolyLine:
      if (sm || aSymb.MixList().MixPoly.IsEmpty()) return false;
      aRadius = aSymb.srLineWidth / 2.0;
      aKeepsNumber = false;
      return true;
    default:
      return false;
  }
}

bool TDrillWriter::NumberTaken(int32_t aNo) const {
  return std::any_of(FTools.begin(), FTools.end(), [&](const TTool& t) { return t.No == aNo; });
}

// A new tool is made unless sharing is on and a tool of equal radius exists, in which case the
// symbol joins the first such tool.
void TDrillWriter::AddSymbolTool(TVectSymbol& aSymb, int32_t& aPrevNo) {
  double radius = 0.0;
  bool keeps = false;
  if (!Qualifies(aSymb, radius, keeps)) return;
  std::size_t index = FTools.size();
  if (FShareTools)
    for (std::size_t i = 0; i < FTools.size(); ++i)
      if (Same(FTools[i].Radius, radius)) {
        index = i;
        break;
      }
  if (index == FTools.size()) {
    // Count + 1, passed on while a kept number already holds it, so two
    // tools never share a number.
    auto no = static_cast<int32_t>(FTools.size()) + 1;
    while (NumberTaken(no)) ++no;
    FTools.push_back({no, radius});
    // Only a tool made for this symbol takes the number its name keeps; a
    // symbol that joins an existing tool drills with that tool's number.
    int32_t kept = 0;
    // A kept number is taken only from 90 up, and only when it is free or equals the number just
    // given; e.g. a fourth tool whose symbol is named "T97" becomes T97.
    if (keeps && FRemainM97ToolNo && DrillKeptToolNumber(aSymb.srName, kept) && kept >= 90 &&
        (kept == no || !NumberTaken(kept)))
      FTools.back().No = kept;
  }
  const int32_t no = FTools[index].No;
  // The symbol carries its tool number, which IsWritable matches during that tool's pass.
  aSymb.Dummy = no;
  // Sieb & Meyer lists a table line for every symbol; the other dialects skip it while consecutive
  // symbols use the same tool.
  if (FSet.Dialect == TDrillDialect::SiebMeyer || no != aPrevNo) WriteToolTableLine(no, radius);
  aPrevNo = no;
}

// ANC gives a remark with the unit name; the others give e.g. "T1C0.0300" for radius 0.015 with
// four decimals.
void TDrillWriter::WriteToolTableLine(int32_t aNo, double aRadius) {
  const std::string dia = DiaText(2.0 * aRadius);
  if (FSet.Dialect == TDrillDialect::Anc)
    Line(Format("(T%d - DIA. = %s %s)", aNo, dia.c_str(), ValueUnitNames[static_cast<std::size_t>(FOutUnit)]));
  else
    Line(Format("T%dC%s", aNo, dia.c_str()));
}

void TDrillWriter::BuildTools() {
  // No tool number equals the lowest int32, so the first qualifying symbol always writes its table
  // line.
  int32_t prev = std::numeric_limits<int32_t>::min();
  for (int32_t s : FVisitedSteps) {
    TVectLayer* lyr = FindLayer(FCam, s, FLyr);
    if (!lyr) continue;
    // Hidden symbols get no tool and keep Dummy -1.
    for (TVectSymbol& symb : lyr->LyrVectSymbols)
      if (!symb.srStates.Contains(ssHide)) AddSymbolTool(symb, prev);
  }
}

// ---------------------------------------------------------------- the walk

void TDrillWriter::WriteTool(std::size_t aToolIndex) {
  const TTool& tool = FTools[aToolIndex];
  const bool anc = FSet.Dialect == TDrillDialect::Anc;
  Progress(aToolIndex, FTools.size(), anc ? "ANC" : "ENC");
  // Each tool section starts with no known position, so its first coordinate is written in full.
  UnsetLast();
  if (anc)
    AncToolStart(tool);
  else
    Line(Format("T%d", tool.No));
  // FCurTool picks the objects in IsWritable and gives the ANC H word and feed; FCurToolRadius
  // widens G84 circles.
  FCurTool = tool.No;
  FCurToolRadius = tool.Radius;
  // Child placements are written before the main step, which is written unplaced.
  for (const TExpandStepRepeat& ex : FChilds) WriteLayer(ex.exStepID, &ex.exStepRepeat);
  WriteLayer(FStep, nullptr);
}

void TDrillWriter::WriteLayer(int32_t aStepIndex, const TStepRepeat* pOuter) {
  TVectLayer* lyr = FindLayer(FCam, aStepIndex, FLyr);
  if (!lyr || lyr->LyrVectSymbols.empty()) return;
  FCurStep = aStepIndex;
  for (const TLayerBlock& block : lyr->LyrBlocks) {
    if (!BlockHoldsObjects(block)) continue;
    // Each block starts with no known position, so its first coordinate is never left out.
    UnsetLast();
    if (block.lbStepRepeats.empty()) {
      WriteBlock(*lyr, block, pOuter);
      continue;
    }
    for (const TStepRepeat& r : block.lbStepRepeats) {
      // A repeat of one copy is placed as itself inside the outer placement.
      if (r.srNX <= 1 && r.srNY <= 1) {
        const TStepRepeat placed = Compose(r, pOuter);
        WriteBlock(*lyr, block, &placed);
        continue;
      }
      // A grid of more copies than a reader would ever unroll is refused
      // rather than written for hours.
      if (static_cast<int64_t>(r.srNX) * std::max(r.srNY, 1) > TExcellonPatterns::RepeatLimit)
        throw TFileWriteError(Format("Block repeat of %d x %d copies", r.srNX, r.srNY));
      // Example: srNX 3, srNY 2, srDX 5, srDY 4: after this call five copies follow, the one at j
      // 2, i 1 shifted by srShiftXY plus (10, 4).
      WriteBlock(*lyr, block, pOuter);
      for (int32_t j = 0; j < r.srNX; ++j)
        for (int32_t i = 0; i < r.srNY; ++i) {
          if (i == 0 && j == 0) continue;
          TStepRepeat copy = r;
          // Each copy is a single placement with no steps, so Compose places exactly one block.
          copy.srNX = copy.srNY = 1;
          copy.srDX = copy.srDY = 0.0;
          copy.srShiftXY = {r.srShiftXY.X + j * r.srDX, r.srShiftXY.Y + i * r.srDY};
          const TStepRepeat placed = Compose(copy, pOuter);
          WriteBlock(*lyr, block, &placed);
        }
    }
  }
}

// Sieb & Meyer writes only text, round lines, ellipses and ovals; the other dialects also write
// points, polylines, mix polylines and symbol groups.
bool TDrillWriter::IsWrittenKind(TVectSymbolType aType) const {
  switch (aType) {
    case stText:
    case stRndLine:
    case stEllipse:
    case stOval:
      return true;
    case stPoint:
    case stPolyLine:
    case stMixPolyLine:
    case stSymbolGroup:
      return FSet.Dialect != TDrillDialect::SiebMeyer;
    default:
      return false;
  }
}

// The object's symbol index must lie inside the layer's symbol list before the symbol is looked
// at.
bool TDrillWriter::IsWritable(const TVectLayer& aLayer, const TVectObject& aObj) const {
  if (aObj.objVectSymbId < 0 || aObj.objVectSymbId >= static_cast<int32_t>(aLayer.LyrVectSymbols.size())) return false;
  const TVectSymbol& symb = aLayer.LyrVectSymbols[static_cast<std::size_t>(aObj.objVectSymbId)];
  return !symb.srStates.Contains(ssHide) && !aObj.objStates.Contains(ssDel) && IsWrittenKind(symb.srSymbTp) &&
         symb.Dummy == FCurTool;
}

// Only baOr boolean layers are written; the const_cast gives WriteObject a symbol it may change,
// as TextStrokes needs.
void TDrillWriter::WriteBlock(const TVectLayer& aLayer, const TLayerBlock& aBlock, const TStepRepeat* pPlacement) {
  TVectLayer& layer = const_cast<TVectLayer&>(aLayer);
  for (const TBooleanLayer& bl : aBlock.lbBooleanLayers) {
    if (bl.BLyrBool != baOr) continue;
    for (const TVectObject* obj = bl.BLyrObjects.head(); obj; obj = obj->next)
      if (IsWritable(aLayer, *obj))
        WriteObject(aLayer, *obj, layer.LyrVectSymbols[static_cast<std::size_t>(obj->objVectSymbId)], pPlacement);
  }
}

void TDrillWriter::WriteObject(const TVectLayer& aLayer, const TVectObject& aObj, TVectSymbol& aSymb,
                               const TStepRepeat* pPlacement) {
  const bool anc = FSet.Dialect == TDrillDialect::Anc;
  const bool sm = FSet.Dialect == TDrillDialect::SiebMeyer;
  TPlacer blockPlacer;
  blockPlacer.Set(pPlacement);
  switch (aObj.ObjType) {
    case otShape: {
      const TFPoint c = aObj.Shape().oCXY;
      // The shape's own repeat is turned and mirrored about the shape's centre, with no shift of
      // its own, then set inside the block placement.
      TStepRepeat own = aObj.objStepRepeat;
      own.srDatumnXY = c;
      own.srShiftXY = {0.0, 0.0};
      const TStepRepeat placed = Compose(own, pPlacement);
      TPlacer pl;
      pl.Set(&placed);
      switch (aSymb.srSymbTp) {
        case stPoint:
        case stEllipse:
          // Points and round ellipses are single hits at the placed centre.
          WriteHit(aLayer, aObj, pl.Place(c));
          return;
        case stOval: {
          TFPoint s, e;
          // The oval becomes a straight slot between the centres of its end circles.
          OvalSlot(aSymb, c, pl, s, e);
          if (anc)
            AncStraightPath(s, e);
          else
            WriteSlot(s, e);
          return;
        }
        case stText: {
          if (aSymb.Text().txFontSource != fsOdbFont) return;
          const auto strokes = TextStrokes(aSymb, c, pl);
          if (anc) {
            AncStrokes(strokes);
            return;
          }
          // Text starts with no known position; each stroke below is cut as slots between its
          // neighbouring points, so a stroke of 3 points gives 2 slots.
          UnsetLast();
          for (const auto& stroke : strokes)
            for (std::size_t k = 0; k + 1 < stroke.size(); ++k) WriteSlot(stroke[k], stroke[k + 1]);
          return;
        }
        case stPolyLine: {
          if (sm) return;
          std::vector<TFPoint> pts;
          // Polyline points are relative to the shape's centre.
          for (const TVecPoint* p = aSymb.PointList().Points.head(); p; p = p->next)
            pts.push_back(pl.Place({p->XY.X + c.X, p->XY.Y + c.Y}));
          if (pts.empty()) return;
          if (anc)
            AncPolyPath(pts);
          else
            WriteRout(pts, aObj.objDCode);
          return;
        }
        case stMixPolyLine: {
          if (sm || aSymb.MixList().MixPoly.IsEmpty()) return;
          // The items are relative to the symbol's origin like every other
          // shape's geometry, so they stand at oCXY.
          TStepRepeat shift{};
          shift.srShiftXY = c;
          const TStepRepeat moved = TM2dStepRepeater::MergeTwoStepRepeats(shift, placed);
          TPlacer mixPlacer;
          mixPlacer.Set(&moved);
          if (anc)
            AncMixPath(aSymb.MixList().MixPoly, mixPlacer);
          else
            WriteMixRout(aSymb.MixList().MixPoly, mixPlacer, aObj.objDCode);
          return;
        }
        default:
          return;
      }
    }
    case otLine: {
      const TFPoint s = blockPlacer.Place(aObj.Line().oLineSXY);
      const TFPoint e = blockPlacer.Place(aObj.Line().oLineEXY);
      if (anc)
        AncStraightPath(s, e);
      else
        WriteSlot(s, e);
      return;
    }
    case otArc: {
      const auto& a = aObj.Arc();
      const double dia = 2.0 * TM2dQueryer::Distance(a.oArcCXY, a.oArcStart);
      // A closed arc whose ends are not round is written as a G84 circle of twice the
      // centre-to-start distance; a closed arc with round ends goes on as an arc.
      if (SamePoint(a.oArcStart, a.oArcEnd) && a.oArcEndType != leRound) {
        WriteCircle(blockPlacer.Place(a.oArcCXY), dia);
        return;
      }
      const TFPoint s = blockPlacer.Place(a.oArcStart);
      const TFPoint e = blockPlacer.Place(a.oArcEnd);
      const TFPoint c = blockPlacer.Place(a.oArcCXY);
      // Lines and arcs use only the block placement; its mirror flag flips the arc's turn.
      if (anc)
        AncArc(s, e, c, a.oArcOrient, blockPlacer.Mirror);
      else
        WriteArc(s, e, c, a.oArcOrient, blockPlacer.Mirror);
      return;
    }
  }
}

// ---------------------------------------------------------------- shared geometry

std::vector<std::vector<TFPoint>> TDrillWriter::TextStrokes(TVectSymbol& aSymb, const TFPoint& aOrigin,
                                                            const TPlacer& aPlacer) {
  // The text is decoded into the shared point buffer, with each stroke's first index in starts,
  // the step and layer given for its dynamic fields.
  std::vector<std::vector<TFPoint>> strokes;
  TConstFPoints& buffer = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  TDynIslandHoles flags;
  int32_t n = 0;
  // Dynamic fields are expanded for the written step, whichever step the
  // text stands in.
  int32_t step = FStep;
  int32_t lyr = FLyr;
  if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, FDataUnit, buffer, flags, starts, n, 0, nullptr, false, &FCam,
                                                 &step, &lyr, true))
    return strokes;
  const TDynIntegers strokeStarts = starts;
  for (std::size_t i = 0; i < strokeStarts.size(); ++i) {
    // Start indices are taken by absolute value; e.g. starts {0, 5} with n 9 give strokes of
    // points 0 to 4 and 5 to 8.
    const int32_t first = std::abs(strokeStarts[i]);
    const int32_t end = i + 1 < strokeStarts.size() ? std::abs(strokeStarts[i + 1]) : n;
    // A stroke of a single point has no slot to cut.
    if (first < 0 || end > n || end - first < 2) continue;
    std::vector<TFPoint> stroke;
    for (int32_t k = first; k < end; ++k) {
      const TFPoint& p = buffer[static_cast<std::size_t>(k)];
      stroke.push_back(aPlacer.Place({p.X + aOrigin.X, p.Y + aOrigin.Y}));
    }
    strokes.push_back(std::move(stroke));
  }
  return strokes;
}

// Returns the slot's two ends along the oval's long axis.
void TDrillWriter::OvalSlot(const TVectSymbol& aSymb, const TFPoint& aCXY, const TPlacer& aPlacer, TFPoint& S,
                            TFPoint& E) const {
  const auto& e = aSymb.Ellipse();
  const double a = e.ellipseRadX;
  const double b = e.ellipseRadY;
  // Example: radii 3 and 1 give ends at centre ±(2, 0), turned by 90 degrees to ±(0, 2); equal
  // radii give a slot of length zero at the centre.
  double dx = a > b ? a - b : 0.0;
  double dy = a > b ? 0.0 : b - a;
  // The slot follows the oval's own turn.
  if (!Same(aSymb.srDeg, 0.0)) {
    const double rad = TM2dManager::DegreeToRadian(aSymb.srDeg);
    const double rx = dx * std::cos(rad) - dy * std::sin(rad);
    const double ry = dx * std::sin(rad) + dy * std::cos(rad);
    dx = rx;
    dy = ry;
  }
  S = aPlacer.Place({aCXY.X - dx, aCXY.Y - dy});
  E = aPlacer.Place({aCXY.X + dx, aCXY.Y + dy});
}

// ---------------------------------------------------------------- numbers

std::string TDrillWriter::Num(double aValue) const {
  // The value is converted from the data unit to the output unit first.
  double v = aValue;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, FDataUnit, FOutUnit, v);
  // Integral mode writes the value scaled by MultipleRate as a whole number; otherwise it is
  // written with DecimalNum decimals, e.g. 1.25 with three gives "1.250".
  if (FSet.ValueType == ntIntegral)
    return Format("%lld", static_cast<long long>(ScaledIntegerOf(v, FSet.MultipleRate)));
  return Format("%.*f", static_cast<int>(FSet.DecimalNum), v);
}

// Diameters are always decimal, also in integral mode.
std::string TDrillWriter::DiaText(double aValue) const {
  double v = aValue;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, FDataUnit, FOutUnit, v);
  return Format("%.*f", static_cast<int>(FSet.DecimalNum), v);
}

void TDrillWriter::UnsetLast() { FLast = {Unset, Unset}; }

bool TDrillWriter::SameAsLast(const TFPoint& P) const { return SamePoint(P, FLast); }

// With omission on, an axis equal to the last position yields an empty word: last (1, 2) and P (1,
// 3) give only a Y word; FLast becomes P either way.
void TDrillWriter::AxisWords(const TFPoint& P, std::string& sX, std::string& sY) {
  const char* gap = FSet.Dialect == TDrillDialect::Anc ? " " : "";
  const bool omit = FSet.OmitSameXY;
  sX = omit && Same(P.X, FLast.X) ? std::string() : Format("%sX%s", gap, Num(P.X).c_str());
  sY = omit && Same(P.Y, FLast.Y) ? std::string() : Format("%sY%s", gap, Num(P.Y).c_str());
  FLast = P;
}

// FullXY writes both axes and leaves FLast alone; callers set it themselves.
std::string TDrillWriter::FullXY(const TFPoint& P, const char* aFormat) const {
  return Format(aFormat, Num(P.X).c_str(), Num(P.Y).c_str());
}

// ---------------------------------------------------------------- Excellon and Sieb & Meyer objects

bool TDrillWriter::WriteCannedText(const TVectLayer& aLayer, const TVectObject& aObj) {
  // A negative D-code names a text symbol as a canned text, e.g. -3 names symbol 3; it must be a
  // text with a string, else no M97 line is written.
  if (aObj.objDCode >= 0) return false;
  const auto t = static_cast<std::size_t>(-static_cast<int64_t>(aObj.objDCode));
  if (t >= aLayer.LyrVectSymbols.size()) return false;
  const TVectSymbol& text = aLayer.LyrVectSymbols[t];
  if (text.srSymbTp != stText || !text.Text().pText) return false;
  Line(Format("M97,%s", text.Text().pText->c_str()));
  return true;
}

void TDrillWriter::WriteHit(const TVectLayer& aLayer, const TVectObject& aObj, const TFPoint& aXY) {
  // The line after a canned text places it, so it is never left out; a
  // hit at the last place is a hole drilled again, written in full.
  if (FSet.OmitSameXY && !WriteCannedText(aLayer, aObj)) {
    std::string sx, sy;
    AxisWords(aXY, sx, sy);
    Line(sx.empty() && sy.empty() ? FullXY(aXY, "X%sY%s") : Trimmed(sx + sy));
    return;
  }
  // Reached with omission off, or after the test above wrote the canned text; the text is written
  // here only in the first case, so it never appears twice.
  if (!FSet.OmitSameXY) WriteCannedText(aLayer, aObj);
  Line(FullXY(aXY, "X%sY%s"));
  SetLast(aXY);
}

void TDrillWriter::WriteSlot(const TFPoint& S, const TFPoint& E) {
  const std::string start = FullXY(S, "X%sY%sG85");
  SetLast(S);
  // The end's axis words are measured against the start: S (1, 2) and E (1, 5) with omission give
  // a line ending "G85Y5.000".
  Line(start + EndWords(E, "X%sY%s"));
  SetLast(E);
}

void TDrillWriter::MachineStart(int32_t aDCode) {
  if (!FSet.MachineCommand || (aDCode != 1 && aDCode != 2)) return;
  // The D-code, 1 or 2, indexes the compensation word; F016 and M15 then start the rout.
  Line(ExcellonCompensationWords[static_cast<std::size_t>(aDCode)]);
  Line("F016");
  Line("M15");
}

// M17 closes only a rout that MachineStart opened.
void TDrillWriter::MachineEnd(int32_t aDCode) {
  if (FSet.MachineCommand && (aDCode == 1 || aDCode == 2)) Line("M17");
}

void TDrillWriter::PathPoint(const TFPoint& P, const char* aPrefix, bool aTrim) {
  // A point equal to the last position writes no line.
  if (SameAsLast(P)) return;
  const char* full = FSet.Dialect == TDrillDialect::Anc ? "G1 X%s Y%s" : "G01X%sY%s";
  if (FSet.OmitSameXY) {
    std::string sx, sy;
    AxisWords(P, sx, sy);
    if (sx.empty() && sy.empty())
      Line(FullXY(P, full));
    else
      Line(aTrim ? Trimmed(sx + sy) : aPrefix + sx + sy);
  } else {
    Line(FullXY(P, full));
  }
  SetLast(P);
}

void TDrillWriter::WalkMixItems(const TLineCurveList& aList, const TPlacer& aPlacer, const char* aPrefix,
                                const std::function<void(const TFPoint&, const TFPoint&, const TFPoint&, bool)>& aArc) {
  for (const TLineCurve* item = aList.head(); item; item = item->next) {
    switch (item->lLineType) {
      case ltPolyLine: {
        const auto& pl = item->PolyLine();
        // The point count is held between 0 and the points stored, so a wrong lPtNum never reads
        // past the list.
        const int32_t n = std::clamp<int32_t>(pl.lPtNum, 0, static_cast<int32_t>(pl.lPoints.size()));
        for (int32_t i = 0; i < n; ++i)
          PathPoint(aPlacer.Place(pl.lPoints[static_cast<std::size_t>(i)]), aPrefix, false);
        break;
      }
      case ltArc: {
        const auto& a = item->Arc();
        const TFPoint s = aPlacer.Place(a.lArcSXY);
        const TFPoint e = aPlacer.Place(a.lArcEXY);
        PathPoint(s, aPrefix, false);
        // After moving to the arc's start, an arc that ends there is skipped; Bézier items below
        // are passed over.
        if (SameAsLast(e)) break;
        // A mirroring placement turns the arc the other way round.
        aArc(s, e, aPlacer.Place(a.lArcCXY), (a.lArcOrient == oCW) != aPlacer.Mirror);
        SetLast(e);
        break;
      }
      case ltBzCurve:
        break;
    }
  }
}

// Callers check that the list is not empty before this reads its first item.
TFPoint TDrillWriter::MixStart(const TLineCurveList& aList, const TPlacer& aPlacer) {
  TFPoint start;
  TVectQueryer::GetTLineCurve_StartXY(*aList.head(), start);
  return aPlacer.Place(start);
}

// With omission off, or when both axes equal the last position, the full form aFull is returned;
// either way FLast ends at E.
std::string TDrillWriter::EndWords(const TFPoint& E, const char* aFull) {
  std::string sx, sy;
  if (FSet.OmitSameXY) AxisWords(E, sx, sy);
  if (!FSet.OmitSameXY || (sx.empty() && sy.empty())) {
    SetLast(E);
    return FullXY(E, aFull);
  }
  return sx + sy;
}

// Rapid to the first point, the optional rout start, one cut per changed point, then the optional
// rout end.
void TDrillWriter::WriteRout(const std::vector<TFPoint>& aPoints, int32_t aDCode) {
  Line(FullXY(aPoints.front(), "G00X%sY%s"));
  SetLast(aPoints.front());
  MachineStart(aDCode);
  for (std::size_t i = 1; i < aPoints.size(); ++i) PathPoint(aPoints[i], "G01", false);
  MachineEnd(aDCode);
}

void TDrillWriter::WriteMixRout(const TLineCurveList& aList, const TPlacer& aPlacer, int32_t aDCode) {
  const TFPoint start = MixStart(aList, aPlacer);
  Line(FullXY(start, "G00X%sY%s"));
  SetLast(start);
  MachineStart(aDCode);
  WalkMixItems(aList, aPlacer, "G01", [&](const TFPoint& s, const TFPoint& e, const TFPoint& c, bool cw) {
    const std::string words = EndWords(e, "X%sY%s");
    Line(Format("G%s%sI%sJ%s", cw ? "02" : "03", words.c_str(), Num(c.X - s.X).c_str(), Num(c.Y - s.Y).c_str()));
  });
  MachineEnd(aDCode);
}

// The arc is written with its radius as the A word and G02 or G03 by its turn after mirroring.
void TDrillWriter::WriteArc(const TFPoint& S, const TFPoint& E, const TFPoint& C, TRotateOrient aOrient,
                            bool aMirrored) {
  const bool cw = (aOrient == oCW) != aMirrored;
  const std::string r = Num(TM2dQueryer::Distance(C, S));
  // The start is a move, not a hit: a bare coordinate would drill a hole
  // where the arc begins.
  Line(FullXY(S, "G00X%sY%s"));
  SetLast(S);
  const std::string words = EndWords(E, "X%sY%s");
  Line(Format("G%s%sA%s", cw ? "02" : "03", words.c_str(), r.c_str()));
  SetLast(E);
}

void TDrillWriter::WriteCircle(const TFPoint& C, double aDiameter) {
  const bool gap = FSet.Dialect == TDrillDialect::Anc && FSet.OmitSameXY;
  // G84 names the circle cut, whose edge lies a tool radius outside the
  // path of the tool's centre.
  Line(FullXY(C, gap ? "X%s Y%sG84" : "X%sY%sG84") + "X" + Num(aDiameter + 2.0 * FCurToolRadius));
  SetLast(C);
}

}  // namespace lumitra
