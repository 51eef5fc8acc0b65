// The drill program reader: one pass over the program, tools becoming round
// symbols, hits flashes, routs and slots lines and arcs, canned circles
// full-circle arcs and canned texts text symbols; each run of a tool is one
// block of the layer. The Excellon and the Sieb & Meyer services read
// through it under their dialect's rules.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "CrsFileManager.h"
#include "Format.h"
#include "M2dManager.h"
#include "M2dUnitSwitcher.h"
#include "StringManager.h"
#include "UserInteraction.h"
#include "VectDrillReader.h"
#include "VectExcellonManager.h"
#include "VectExcellonPatterns.h"
#include "VectTextLineFile.h"
#include "VectLayerRead.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

// Progress is reported once every 5000 lines read, measured in characters against the file's size
// in bytes.
constexpr int32_t ProgressStride = 5000;
// Tool numbers run from 0 to 4999; FToolSymbols has one slot for each, and any number outside that
// range has no symbol, so it drills nothing.
constexpr int32_t MaxToolNo = 4999;
constexpr TColor White = 0xFFFFFF;

// An enum value past the end of XYDataTypeNames gives an empty name instead of indexing beyond the
// table.
const char* XYDataTypeDisplayName(TXYDataType aType) {
  const auto i = static_cast<std::size_t>(aType);
  return i < XYDataTypeNames.size() ? XYDataTypeNames[i] : "";
}

// The kind of the last line read; together with FLastMCode it lets a coordinate line that directly
// follows M97 or M98 place text instead of drilling.
enum class TLineKind { None, M, G, T, R, Coordinate };

}  // namespace

namespace lumitra {

// Implements the pattern host privately, so only TExcellonPatterns, through the host interface,
// can reach the layer, the value parser, hit creation and the current position.
class TExcellonReader : private TExcellonPatternHost {
 public:
  // Coordinates and declared sizes start in the layer's data unit until a unit line or M71/M72
  // changes them. Every tool starts without a symbol (-1), and the patterns get the dialect's Sieb
  // & Meyer repeat rule.
  TExcellonReader(TTextFormatServiceBase& aSvc, const TDrillReadRules& aRules, TVectLayer& aLayer, TValueUnit aHeaderUnit,
                  TXYDataType aXYDataType, TExcellonFormat& aFileFormat)
      : FSvc(aSvc),
        FRules(aRules),
        FLayer(aLayer),
        FHeaderUnit(aHeaderUnit),
        FCoordinateUnit(aLayer.LyrDataUnit),
        FDeclaredUnit(aLayer.LyrDataUnit),
        FLoggedZeroMode(aXYDataType),
        FFileFormat(aFileFormat),
        FToolSymbols(MaxToolNo + 1, -1),
        FPatterns(aRules.SiebMeyerRepeats) {}

  void StartBlock();
  void ParseExcellonLine(const std::vector<std::string>& t);
  TDynVectSymbols& Symbols() { return FSymbols; }

 private:
  TVectLayer& PatternLayer() override { return FLayer; }
  void PatternStartBlock() override { StartBlock(); }
  // Unlike coordinate lines, pattern values skip the absolute/incremental hook, so repeat offsets
  // stay relative however G90/G91 or ICI is set.
  double PatternValue(const std::vector<std::string>& t, std::size_t i, bool isX) const override {
    return ReadValue(t, i, isX ? FSvc.FXInputIntegerM : FSvc.FYInputIntegerM);
  }
  // A length in the coordinates' unit in force, in the layer's unit.
  double InLayerUnit(double aValue) const;
  void PatternAddHit(const TFPoint& p) override { AddHit(p); }
  TFPoint& PatternCurrent() override { return FCur; }
  void Log(const std::string& s) const { FSvc.Log(s); }
  // Missing tokens read as 0. Every value uses the X decimal count N, whichever axis's integer
  // digits M the caller passes.
  double ReadValue(const std::vector<std::string>& t, std::size_t i, int32_t M) const;
  // -1 when the current tool number is out of range or has no symbol yet.
  int32_t CurrentSymbol() const;
  // aDeclares: the line gives the tool's size. Tool 0 only drills when
  // declared; elsewhere it unloads the tool.
  void SelectTool(int32_t aToolNo, bool aDeclares = false);
  // A hit, circle or text that no tool drills is dropped with a log line,
  // one for each selection of the tool.
  void LogNoTool();
  void SetUnit(TValueUnit aUnit);
  void SelectToolBlock(int32_t aToolNo);
  // The name holds the block's index and tool, e.g. index 3 and tool 12 give "Blk3_T12".
  void NameBlock(TLayerBlock& aBlock, std::size_t aIndex, int32_t aToolNo) const {
    aBlock.lbName = Format("Blk%d_T%d", static_cast<int>(aIndex), aToolNo);
  }
  void AppendBlock(int32_t aToolNo);
  // Objects always go to the first boolean layer of the last block; a block is created first when
  // the layer has none.
  void AddObject(TVectObject&& aObj);
  void AddHit(const TFPoint& p);
  void AddLine(const TFPoint& s, const TFPoint& e);
  void AddArc(const TFPoint& s, const TFPoint& e, const TFPoint& c, TRotateOrient orient);
  void AddCircle(const TFPoint& c, double aRadius, TRotateOrient orient);
  void ToolLine(const std::vector<std::string>& t);
  void CoordinateLine(const std::vector<std::string>& t);
  void CannedText(const std::vector<std::string>& t);
  void GLine(const std::vector<std::string>& t);
  void MLine(const std::vector<std::string>& t);
  void UnitLine(const std::vector<std::string>& t, TValueUnit aUnit);

  // The shared service supplies the number parser, digit counts, line counter and log. Its
  // absolute/incremental hook is reassigned here by G90, G91 and ICI lines, and the change
  // outlasts the read.
  TTextFormatServiceBase& FSvc;
  const TDrillReadRules& FRules;
  TVectLayer& FLayer;
  // The units the file declares for tool sizes and coordinates; a unit line,
  // M71 or M72 sets both, for the lines after it.
  TValueUnit FHeaderUnit;
  TValueUnit FCoordinateUnit;
  TValueUnit FDeclaredUnit;
  // Only shown in the log; the number parser itself stays as set up at the start of the read.
  TXYDataType FLoggedZeroMode;
  TExcellonFormat& FFileFormat;
  std::vector<int32_t> FToolSymbols;  // tool number -> symbol index, -1 none
  TDynVectSymbols FSymbols;
  // The current position, in layer units, that moves, lines, arcs and incremental values start
  // from.
  TFPoint FCur{0.0, 0.0};
  int32_t FCurTool = 1;
  // Cleared by every tool selection, so each selection can log at most one "No tool" line.
  bool FNoToolLogged = false;
  TLineKind FLastKind = TLineKind::None;
  int32_t FLastMCode = -1;
  // Text from the last M97/M98 line. It is kept until the next one replaces it but is placed only
  // by a coordinate line directly after such a line.
  std::string FPendingText;
  bool FRoutMode = false;
  // 0, 1 or 2 from G40, G41 or G42, stored in each new object's objDCode.
  int32_t FCompensation = 0;
  TExcellonPatterns FPatterns;
};

// Lengths are converted from the coordinate unit in force to the layer's unit; a file switching to
// inch in a mm layer thus scales its lengths after the switch.
double TExcellonReader::InLayerUnit(double aValue) const {
  double v = aValue;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, FCoordinateUnit, FLayer.LyrDataUnit, v);
  return v;
}

double TExcellonReader::ReadValue(const std::vector<std::string>& t, std::size_t i, int32_t M) const {
  double v = 0.0;
  if (i < t.size()) FSvc.FStringToDecimalProc(t[i], M, FSvc.FXInputDecimalN, v);
  return InLayerUnit(v);
}

int32_t TExcellonReader::CurrentSymbol() const {
  if (FCurTool < 0 || FCurTool > MaxToolNo) return -1;
  return FToolSymbols[static_cast<std::size_t>(FCurTool)];
}

// A second drill attempt after the same selection is dropped silently; the next SelectTool clears
// the flag.
void TExcellonReader::LogNoTool() {
  if (FNoToolLogged) return;
  FNoToolLogged = true;
  Log(Format("   ln:%d, %s", FSvc.FLineCounter, Format("No tool T%d to drill with", FCurTool).c_str()));
}

// All three units change together, so a later tool size and later coordinates are both read in the
// new unit.
void TExcellonReader::SetUnit(TValueUnit aUnit) {
  FDeclaredUnit = aUnit;
  FHeaderUnit = aUnit;
  FCoordinateUnit = aUnit;
}

// The block is named by the index it will take, e.g. with two blocks already in the layer a block
// for T5 becomes "Blk2_T5". It gets a single OR boolean layer that every object is added to.
void TExcellonReader::AppendBlock(int32_t aToolNo) {
  TLayerBlock block;
  NameBlock(block, FLayer.LyrBlocks.size(), aToolNo);
  block.lbBooleanLayers.emplace_back().BLyrBool = baOr;
  FLayer.LyrBlocks.push_back(std::move(block));
}

// An empty last block is reused, so repeated block starts (M08, M27, pattern begin) do not stack
// up empty blocks. Only the first boolean layer is checked, the only one objects are added to.
void TExcellonReader::StartBlock() {
  if (FLayer.LyrBlocks.empty()) {
    AppendBlock(FCurTool);
    return;
  }
  if (!FLayer.LyrBlocks.back().lbBooleanLayers.front().BLyrObjects.IsEmpty()) AppendBlock(FCurTool);
}

// A tool out of range or without a symbol leaves the blocks as they are. When the last block's
// last object was drawn with another symbol, the tool starts a new block; when the block is empty
// or already drawn by this tool, it only takes the tool's name. For example, T1 then T2 with no
// hits between gives one block, renamed Blk0_T2.
void TExcellonReader::SelectToolBlock(int32_t aToolNo) {
  if (aToolNo < 0 || aToolNo > MaxToolNo) return;
  const int32_t symb = FToolSymbols[static_cast<std::size_t>(aToolNo)];
  if (symb < 0) return;
  if (FLayer.LyrBlocks.empty()) AppendBlock(aToolNo);
  TLayerBlock& last = FLayer.LyrBlocks.back();
  const TVectObject* lastObj = last.lbBooleanLayers.front().BLyrObjects.tail();
  if (lastObj && lastObj->objVectSymbId != symb)
    AppendBlock(aToolNo);
  else
    NameBlock(last, FLayer.LyrBlocks.size() - 1, aToolNo);
}

// FCurTool is set even when the number is out of range, and CurrentSymbol then yields -1. A symbol
// is created at the first selection of tools 1..4999, and of tool 0 only when the line declares a
// size. It starts as an ellipse named "T<n>" whose radius ToolLine fills in.
void TExcellonReader::SelectTool(int32_t aToolNo, bool aDeclares) {
  FCurTool = aToolNo;
  FNoToolLogged = false;
  if (aToolNo >= (aDeclares ? 0 : 1) && aToolNo <= MaxToolNo && FToolSymbols[static_cast<std::size_t>(aToolNo)] < 0) {
    TVectSymbol symb;
    TVectManager::Create_TVectSymbol(symb, Format("T%d", aToolNo), stEllipse, White);
    FSymbols.push_back(std::move(symb));
    FToolSymbols[static_cast<std::size_t>(aToolNo)] = static_cast<int32_t>(FSymbols.size() - 1);
  }
  SelectToolBlock(aToolNo);
}

void TExcellonReader::AddObject(TVectObject&& aObj) {
  if (FLayer.LyrBlocks.empty()) AppendBlock(FCurTool);
  FLayer.LyrBlocks.back().lbBooleanLayers.front().BLyrObjects.Add(std::move(aObj));
}

// A tool without a symbol drops the hit with a single log line. Otherwise a shape flash of the
// tool's symbol is placed at p, carrying the compensation code.
void TExcellonReader::AddHit(const TFPoint& p) {
  const int32_t symb = CurrentSymbol();
  if (symb < 0) {
    LogNoTool();
    return;
  }
  TVectObject obj;
  obj.ObjType = otShape;
  obj.objVectSymbId = symb;
  obj.objDCode = FCompensation;
  obj.Shape().oCXY = p;
  AddObject(std::move(obj));
}

void TExcellonReader::AddLine(const TFPoint& s, const TFPoint& e) {
  TVectObject obj;
  obj.ObjType = otLine;
  obj.objVectSymbId = CurrentSymbol();
  obj.objDCode = FCompensation;
  obj.Line().oLineSXY = s;
  obj.Line().oLineEXY = e;
  AddObject(std::move(obj));
}

// Arcs get round ends, unlike canned circles, which get flat square ends.
void TExcellonReader::AddArc(const TFPoint& s, const TFPoint& e, const TFPoint& c, TRotateOrient orient) {
  TVectObject obj;
  obj.ObjType = otArc;
  obj.objVectSymbId = CurrentSymbol();
  obj.objDCode = FCompensation;
  obj.Arc().oArcStart = s;
  obj.Arc().oArcEnd = e;
  obj.Arc().oArcCXY = c;
  obj.Arc().oArcOrient = orient;
  obj.Arc().oArcEndType = leRound;
  AddObject(std::move(obj));
}

// Only the tool's centre path is stored: a full circle whose start and end coincide on the right
// of the centre. For example, a radius of 1.0 with a 0.25 tool radius gives d = 0.75 and start =
// end = (c.X + 0.75, c.Y). A radius smaller than the tool's clamps d to 0.
void TExcellonReader::AddCircle(const TFPoint& c, double aRadius, TRotateOrient orient) {
  const int32_t symb = CurrentSymbol();
  if (symb < 0) {
    LogNoTool();
    return;
  }
  // The radius asked for is the cut circle's; the tool's centre runs on a
  // circle smaller by the tool's radius (the writer adds it back).
  const double r = FSymbols[static_cast<std::size_t>(symb)].Ellipse().ellipseRadX;
  const double d = std::max(aRadius - r, 0.0);
  TVectObject obj;
  obj.ObjType = otArc;
  obj.objVectSymbId = symb;
  obj.objDCode = FCompensation;
  obj.Arc().oArcCXY = c;
  obj.Arc().oArcStart = {c.X + d, c.Y};
  obj.Arc().oArcEnd = {c.X + d, c.Y};
  obj.Arc().oArcOrient = orient;
  obj.Arc().oArcEndType = leSqrFlat;
  AddObject(std::move(obj));
}

// Tokens come as t[0] "T", t[1] the tool number, then key/value pairs from index 2. A first pass
// checks for a C key that has a value, so "T0C..." counts as declaring tool 0 before the tool is
// selected.
void TExcellonReader::ToolLine(const std::vector<std::string>& t) {
  FLastKind = TLineKind::T;
  bool declares = false;
  for (std::size_t i = 2; i + 1 < t.size() && !declares; i += 2) declares = lumitra::SameDrillWord(t[i], "C");
  SelectTool(ExcellonToolNumber(t[1]), declares);
  const int32_t symb = CurrentSymbol();
  if (symb < 0) return;
  for (std::size_t i = 2; i < t.size(); i += 2) {
    if (!lumitra::SameDrillWord(t[i], "C") || i + 1 >= t.size()) continue;
    const std::string& v = t[i + 1];
    double dia = 0.0;
    // A diameter with a decimal point is read as written; one without goes through the service's
    // number parser with the X digit counts.
    if (v.find('.') != std::string::npos)
      dia = ExcellonTokenToDecimal(v);
    else
      FSvc.FStringToDecimalProc(v, FSvc.FXInputIntegerM, FSvc.FXInputDecimalN, dia);
    // The radius is half the diameter, converted from the header unit to the layer unit. For
    // example, "T1C0.8" with an mm header in an mm layer gives 0.4. With several C words, the last
    // one wins.
    double rad = dia / 2.0;
    TM2dUnitSwitcher::UnitSwitchFromA2B(dia / 2.0, FHeaderUnit, FLayer.LyrDataUnit, rad);
    auto& e = FSymbols[static_cast<std::size_t>(symb)].Ellipse();
    e.ellipseCXY = {0.0, 0.0};
    e.ellipseRadX = rad;
    e.ellipseRadY = rad;
  }
}

void TExcellonReader::CoordinateLine(const std::vector<std::string>& t) {
  // Checked before FLastKind is overwritten: only a coordinate line directly after M97 or M98,
  // with text pending, places text.
  const bool placesText = FLastKind == TLineKind::M && (FLastMCode == 97 || FLastMCode == 98) && !FPendingText.empty();
  FLastKind = TLineKind::Coordinate;
  if (placesText) {
    CannedText(t);
    return;
  }
  // X/Y words seen before any G word and not yet given fill p1; a repeated word, or any word after
  // a G, fills p2. Every value first passes through the absolute/incremental hook against FCur.
  bool haveX1 = false, haveY1 = false, haveX2 = false, haveY2 = false, gSeen = false;
  TFPoint p1 = FCur, p2 = FCur;
  int32_t gCode = -1;
  // For example, "X1Y2G84X0.5" gives p1 = (1, 2) and diameter 0.5, taken before the hook changes
  // the value.
  double diameter = 0.0;  // the second X as read: a G84 circle's size
  for (std::size_t i = 0; i < t.size(); i += 2) {
    const std::string& k = t[i];
    const bool hasValue = i + 1 < t.size();
    if (lumitra::SameDrillWord(k, "X") || lumitra::SameDrillWord(k, "Y")) {
      const bool isX = lumitra::SameDrillWord(k, "X");
      double v = ReadValue(t, i + 1, isX ? FSvc.FXInputIntegerM : FSvc.FYInputIntegerM);
      if (isX && (gSeen || haveX1)) diameter = v;
      FSvc.FValueAbsIncProc(isX ? FCur.X : FCur.Y, v);
      bool& first = isX ? haveX1 : haveY1;
      bool& second = isX ? haveX2 : haveY2;
      if (!gSeen && !first) {
        first = true;
        (isX ? p1.X : p1.Y) = v;
      } else {
        second = true;
        (isX ? p2.X : p2.Y) = v;
      }
    } else if (lumitra::SameDrillWord(k, "T") && hasValue) {
      // A T word inside a coordinate line selects the tool before the line's hit is placed, but
      // never declares a size.
      SelectTool(ExcellonToolNumber(t[i + 1]));
    } else if (lumitra::SameDrillWord(k, "G") && hasValue) {
      gSeen = true;
      gCode = ExcellonTokenToInt(t[i + 1]);
    }
  }
  if (gCode == 84) {
    // The circle stands at the point; its size is no position.
    AddCircle(p1, diameter / 2.0, oCCW);
    FCur = p1;
    return;
  }
  // A slot runs from p1 to p2, and a missing second coordinate repeats the first. For example,
  // "X1Y1G85X3" gives a line from (1, 1) to (3, 1).
  if (gCode == 85 || gCode == 87) {
    if (!haveX2) p2.X = p1.X;
    if (!haveY2) p2.Y = p1.Y;
    AddLine(p1, p2);
    FCur = p2;
    return;
  }
  // In rout mode (M15 when the rules allow) a plain coordinate draws from the current position;
  // otherwise it is a hit.
  if (FRoutMode)
    AddLine(FCur, p1);
  else
    AddHit(p1);
  FCur = p1;
}

// The text goes where the line's X/Y put it, each value read as written when it has a decimal
// point and through the number parser otherwise, then converted to layer units and passed through
// the absolute/incremental hook.
void TExcellonReader::CannedText(const std::vector<std::string>& t) {
  TFPoint p = FCur;
  for (std::size_t i = 0; i < t.size(); i += 2) {
    const bool isX = lumitra::SameDrillWord(t[i], "X");
    if (!isX && !lumitra::SameDrillWord(t[i], "Y")) continue;
    double v = 0.0;
    if (i + 1 < t.size()) {
      const std::string& s = t[i + 1];
      if (s.find('.') != std::string::npos)
        TStringManager::StringToDecimal_Decimal(s, 0, 0, v);
      else
        FSvc.FStringToDecimalProc(s, isX ? FSvc.FXInputIntegerM : FSvc.FYInputIntegerM, FSvc.FXInputDecimalN, v);
      v = InLayerUnit(v);
    }
    FSvc.FValueAbsIncProc(isX ? FCur.X : FCur.Y, v);
    (isX ? p.X : p.Y) = v;
  }
  TVectSymbol text;
  TVectManager::Create_TVectSymbol(text, "M97_98", stText, White);
  // The character size is 0.005 inch expressed in the declared unit.
  double size = 0.005;
  TM2dUnitSwitcher::UnitSwitchFromA2B(0.005, uInch, FDeclaredUnit, size);
  auto& tx = text.Text();
  tx.pText = FPendingText;
  tx.pFontName = std::string("Arial");
  tx.txFontSource = fsOSFont;
  tx.chrWidth = size;
  tx.chrHeight = size;
  // A new text symbol is added for every placed text, even when no tool can place it; only the
  // placing object is then dropped.
  FSymbols.push_back(std::move(text));
  const auto textIndex = static_cast<int32_t>(FSymbols.size() - 1);
  const int32_t symb = CurrentSymbol();
  if (symb < 0) LogNoTool();
  // The object draws with the tool's symbol and refers to its text by the negated symbol index in
  // objDCode, e.g. text symbol 7 gives -7.
  if (symb >= 0) {
    TVectObject obj;
    obj.ObjType = otShape;
    obj.objVectSymbId = symb;
    obj.objDCode = -textIndex;
    obj.Shape().oCXY = p;
    AddObject(std::move(obj));
  }
  FCur = p;
}

void TExcellonReader::GLine(const std::vector<std::string>& t) {
  FLastKind = TLineKind::G;
  const int32_t code = ExcellonTokenToInt(t[1]);
  const bool wide = code == 2 || code == 3 || code == 32 || code == 33;
  const std::size_t tokenLimit = std::min<std::size_t>(t.size(), wide ? 14 : 6);
  bool haveX = false, haveY = false, haveI = false, haveJ = false;
  double rawX = 0.0, rawY = 0.0, a = 0.0, ci = 0.0, cj = 0.0;
  for (std::size_t i = 2; i < tokenLimit; i += 2) {
    const std::string& k = t[i];
    if (lumitra::SameDrillWord(k, "X")) {
      haveX = true;
      rawX = ReadValue(t, i + 1, FSvc.FXInputIntegerM);
    } else if (lumitra::SameDrillWord(k, "Y")) {
      haveY = true;
      rawY = ReadValue(t, i + 1, FSvc.FYInputIntegerM);
    } else if (wide && lumitra::SameDrillWord(k, "A")) {
      a = ReadValue(t, i + 1, FSvc.FXInputIntegerM);
    } else if (wide && lumitra::SameDrillWord(k, "I")) {
      haveI = true;
      ci = ReadValue(t, i + 1, FSvc.FXInputIntegerM);
    } else if (wide && lumitra::SameDrillWord(k, "J")) {
      haveJ = true;
      cj = ReadValue(t, i + 1, FSvc.FYInputIntegerM);
    }
  }
  // The raw values stay as read for G84 and G93, while p gets them after the absolute/incremental
  // hook.
  TFPoint p = FCur;
  if (haveX) {
    p.X = rawX;
    FSvc.FValueAbsIncProc(FCur.X, p.X);
  }
  if (haveY) {
    p.Y = rawY;
    FSvc.FValueAbsIncProc(FCur.Y, p.Y);
  }
  const bool havePoint = haveX || haveY;
  switch (code) {
    case 0:
      if (havePoint) FCur = p;
      break;
    case 1:
      if (!havePoint) break;
      AddLine(FCur, p);
      FCur = p;
      break;
    case 2:
    case 3: {
      if (!havePoint) break;
      const TRotateOrient orient = code == 2 ? oCW : oCCW;
      TFPoint c;
      if (haveI || haveJ)
        c = {FCur.X + ci, FCur.Y + cj};
      else
        TM2dManager::ArcCenterPoint(FCur.X, FCur.Y, p.X, p.Y, a, orient, c.X, c.Y);
      AddArc(FCur, p, c, orient);
      FCur = p;
      break;
    }
    case 5:
    case 81:
      // With format words enabled, G05, M01, M02 and M08 select format 2, and G81, M24, M26 and
      // M27 select format 1.
      if (FRules.FormatWords) FFileFormat = code == 5 ? efFormat2 : efFormat1;
      if (!havePoint) break;
      AddHit(p);
      FCur = p;
      break;
    case 32:
    case 33:
      if (!havePoint) break;
      AddCircle(p, haveI || haveJ ? std::sqrt(ci * ci + cj * cj) : a, code == 32 ? oCW : oCCW);
      FCur = p;
      break;
    case 40:
    case 41:
    case 42:
      if (FRules.Compensation) FCompensation = code - 40;
      break;
    case 84:
      // The circle goes at the current position, with half the raw X as its radius, and the
      // position does not move.
      if (havePoint) AddCircle(FCur, rawX / 2.0, oCCW);
      break;
    case 85:
    case 87:
      if (!havePoint) break;
      AddLine(FCur, p);
      FCur = p;
      break;
    case 90:
      FSvc.FValueAbsIncProc = &TTextFormatServiceBase::ValueIncreasing_Absolute;
      break;
    case 91:
      FSvc.FValueAbsIncProc = &TTextFormatServiceBase::ValueIncreasing_Increasing;
      break;
    case 93:
      if (!havePoint) break;
      // G93 sets the current position from the raw values, skipping the absolute/incremental hook.
      if (haveX) FCur.X = rawX;
      if (haveY) FCur.Y = rawY;
      break;
    // Codes accepted without effect and without a log line; any other code is logged as unknown.
    case 4:
    case 7:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 45:
    case 46:
    case 47:
    case 48:
    case 83:
      break;
    default:
      Log(Format("   ln:%d, %s", FSvc.FLineCounter, Format("Unknow G%d", code).c_str()));
      break;
  }
}

void TExcellonReader::MLine(const std::vector<std::string>& t) {
  FLastKind = TLineKind::M;
  const int32_t code = ExcellonTokenToInt(t[1]);
  // Recorded so that the next coordinate line can tell whether it places M97/M98 text.
  FLastMCode = code;
  switch (code) {
    case 25:
      FPatterns.PatternBegin(*this);
      break;
    case 1:
    case 24:
      FPatterns.PatternEnd();
      if (FRules.FormatWords) FFileFormat = code == 1 ? efFormat2 : efFormat1;
      break;
    case 2:
    case 26:
      FPatterns.PatternRepeat(*this, t);
      if (FRules.FormatWords) FFileFormat = code == 2 ? efFormat2 : efFormat1;
      break;
    case 8:
    case 27:
      StartBlock();
      if (FRules.FormatWords) FFileFormat = code == 8 ? efFormat2 : efFormat1;
      break;
    case 15:
      // Rout mode only changes when the dialect's rules allow it.
      if (FRules.RoutMode) FRoutMode = true;
      break;
    case 16:
      if (FRules.RoutMode) FRoutMode = false;
      break;
    case 71:
      SetUnit(uMM);
      break;
    case 72:
      SetUnit(uInch);
      break;
    case 97:
    case 98:
      // The text is the third token; it waits for the next coordinate line to be placed.
      if (t.size() >= 3) FPendingText = t[2];
      break;
    case 0:
    case 6:
    case 9:
    case 14:
    case 17:
    case 18:
    case 30:
    case 45:
    case 47:
    case 50:
    case 51:
    case 52:
    case 60:
    case 61:
    case 62:
    case 63:
    case 99:
      break;
    case 48:
      // M48 is silent only when the dialect knows it; otherwise it is logged as unknown through
      // the default.
      if (FRules.M48Known) break;
      [[fallthrough]];
    default:
      Log(Format("   ln:%d, %s", FSvc.FLineCounter, Format("Unknow M%d", code).c_str()));
      break;
  }
}

// INCH and METRIC lines set all three units. Their TZ and LZ options only change the zero mode
// shown in the log, which appears only when the rules ask for unit lines.
void TExcellonReader::UnitLine(const std::vector<std::string>& t, TValueUnit aUnit) {
  SetUnit(aUnit);
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (lumitra::SameDrillWord(t[i], "TZ"))
      FLoggedZeroMode = xyLeadZeroOmitted;
    else if (lumitra::SameDrillWord(t[i], "LZ"))
      FLoggedZeroMode = xyTailZeroOmitted;
  }
  if (FRules.UnitLines) Log(Format("   ln:%d, %s", FSvc.FLineCounter, XYDataTypeDisplayName(FLoggedZeroMode)));
}

// The first token picks the handler. Any first token containing '/' drops the line, and T, G and M
// lines without a value token are ignored.
void TExcellonReader::ParseExcellonLine(const std::vector<std::string>& t) {
  if (t.empty()) return;
  const std::string& k = t[0];
  if (k.find('/') != std::string::npos) return;
  if (lumitra::SameDrillWord(k, "ICI")) {
    // Incremental input of coordinates, "ICI,ON" or "ICI"; "ICI,OFF" ends it.
    const bool off = t.size() >= 2 && lumitra::SameDrillWord(t[1], "OFF");
    FSvc.FValueAbsIncProc = off ? &TTextFormatServiceBase::ValueIncreasing_Absolute
                                : &TTextFormatServiceBase::ValueIncreasing_Increasing;
    return;
  }
  if (lumitra::IsIgnoredDrillWord(k)) return;
  if (lumitra::SameDrillWord(k, "LZ") || lumitra::SameDrillWord(k, "TZ")) {
    if (FRules.ZeroWordLines) FLoggedZeroMode = lumitra::SameDrillWord(k, "LZ") ? xyTailZeroOmitted : xyLeadZeroOmitted;
  } else if (lumitra::SameDrillWord(k, "INCH")) {
    UnitLine(t, uInch);
  } else if (lumitra::SameDrillWord(k, "METRIC")) {
    UnitLine(t, uMM);
  } else if (k == "%") {
  } else if (lumitra::SameDrillWord(k, "FMAT")) {
    if (FRules.FormatWords && t.size() >= 2) FFileFormat = t[1] == "2" ? efFormat2 : efFormat1;
  } else if (lumitra::SameDrillWord(k, "T")) {
    if (t.size() >= 2) ToolLine(t);
  } else if (lumitra::SameDrillWord(k, "X") || lumitra::SameDrillWord(k, "Y")) {
    CoordinateLine(t);
  } else if (lumitra::SameDrillWord(k, "G")) {
    if (t.size() >= 2) GLine(t);
  } else if (lumitra::SameDrillWord(k, "M")) {
    if (t.size() >= 2) MLine(t);
  } else if (lumitra::SameDrillWord(k, "R")) {
    // An R line counts as the last line kind only when the patterns applied it; a count past
    // RepeatLimit throws, and the read's per-line handler logs it.
    if (FPatterns.RepeatLine(*this, t)) FLastKind = TLineKind::R;
  }
}

}  // namespace lumitra

// ---------------------------------------------------------------- the read

bool lumitra::ReadDrillFile(TTextFormatServiceBase& aSvc, const TDrillReadRules& aRules, const std::string& fn,
                            TVectLayer& aVectLayer, int32_t IntegralNumM, int32_t DecimalNumN,
                            TValueUnit aHeaderUnit, TValueUnit aXYDataUnit, TXYDataType aXYDataType,
                            TExcellonFormat& aFileFormat, const TValueUnit* pAssignDataUnit, TCharCode TextCode) {
  using lumitra::Format;
  // The layer is prepared before the file's existence is checked, so a missing file still leaves a
  // started layer.
  lumitra::TServiceRef<TCrsFileManager> files;
  const std::string shortName = lumitra::StartLayerRead(aVectLayer, aRules.DataSource, fn, aXYDataUnit);
  if (!files->CrsFileExists(fn)) return false;

  // The service is set up once for the whole read: text converter, equal digit counts on every
  // axis, the number parser for the given zero type, and absolute coordinates until G91 or ICI.
  aSvc.StoreConverter(TextCode);
  aSvc.FXInputIntegerM = aSvc.FYInputIntegerM = aSvc.FZInputIntegerM = IntegralNumM;
  aSvc.FXInputDecimalN = aSvc.FYInputDecimalN = aSvc.FZInputDecimalN = DecimalNumN;
  aSvc.StoreNumberParser(aXYDataType);
  aSvc.FValueAbsIncProc = &lumitra::TTextFormatServiceBase::ValueIncreasing_Absolute;
  lumitra::TBusyCursor busy;
  // Clears the progress display on every way out of the read, returns and exceptions alike.
  struct TEndProgress {
    const lumitra::TTextFormatServiceBase& s;
    ~TEndProgress() {
      if (s.OnRunningProgress()) s.OnRunningProgress()("", 0, nullptr);
    }
  } endProgress{aSvc};

  const double fileMegaBytes = files->FileSizeMegaByte(fn);
  const double fileBytes = lumitra::RoundHalfEven(fileMegaBytes * TCrsFileManager::MegaByte);
  if (aSvc.OnOutputLogInfo()) {
    aSvc.Log(Format("   SysMem:%.3f MB, FileSize:%.3f MB", files->AvailableSystemMemoryMegaBytes(),
               fileBytes / TCrsFileManager::MegaByte));
    aSvc.Log(Format("*** %s %s", shortName.c_str(), "Begin"));
    aSvc.Log(Format("   %s %s H:%s,D:%s, M:%d,N:%d, %s... ", "Open", shortName.c_str(), UnitDisplayName(aHeaderUnit),
               UnitDisplayName(aXYDataUnit), IntegralNumM, DecimalNumN, XYDataTypeDisplayName(aXYDataType)));
  }

  try {
    // Format 2 holds unless a format word in the file, under rules that allow it, changes it.
    aFileFormat = efFormat2;
    lumitra::TExcellonReader reader(aSvc, aRules, aVectLayer, aHeaderUnit, aXYDataType, aFileFormat);
    // The layer gets a first block before any line is read, named for the starting tool 1.
    reader.StartBlock();

    lumitra::TTextLineFile file;
    if (!file.Open(fn)) return false;
    aSvc.FLineCounter = 0;
    std::string line;
    std::size_t length = 0;
    double chars = 0.0;
    std::vector<std::string> tokens;
    while (lumitra::ReadFormatLine(file, line, length)) {
      ++aSvc.FLineCounter;
      chars += static_cast<double>(length);
      if (aSvc.FLineCounter % ProgressStride == 0) aSvc.ReportProgress(chars, fileBytes);
      aSvc.FStringConvertProc(line);
      try {
        lumitra::TokeniseExcellonLine(line, false, tokens);
        reader.ParseExcellonLine(tokens);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception&) {
        // One unreadable line costs that line, not the read.
        aSvc.Log(Format("   ln:%d, %s", aSvc.FLineCounter, line.c_str()));
      }
    }
    if (file.Failed()) {
      aSvc.Log(Format("   ln:%d, %s %s", aSvc.FLineCounter, "Open", shortName.c_str()));
      return false;
    }

    // The tool and text symbols pass to the layer only after the last line, since the reader
    // indexes its own list while reading.
    aVectLayer.LyrVectSymbols = std::move(reader.Symbols());
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    TVectQueryer::GetMinMax_TVectLayer(aVectLayer, minX, minY, maxX, maxY, aVectLayer.LyrDataUnit, nullptr, nullptr,
                                       nullptr, nullptr);
    if (aVectLayer.LyrName.empty()) aVectLayer.LyrName = shortName;
    const TValueUnit fileUnit = aVectLayer.LyrDataUnit;
    // The log shows the unit the file was read in before any requested unit is applied.
    if (pAssignDataUnit) TVectManager::ChangeDataUnit_TVectLayer(aVectLayer, *pAssignDataUnit);
    // The read succeeds only when the layer holds something; a file that is readable but draws
    // nothing returns false.
    const bool result = !TVectQueryer::IsEmpty_TVectLayer(aVectLayer);
    if (aSvc.OnOutputLogInfo()) {
      aSvc.Log(Format("   DataUnit: %s -> %s", UnitDisplayName(fileUnit), UnitDisplayName(aVectLayer.LyrDataUnit)));
      aSvc.Log(Format("*** %s %s", shortName.c_str(), "End"));
      aSvc.Log(" ");
    }
    return result;
  } catch (const std::bad_alloc&) {
    aSvc.Log(Format("   ln:%d, %s %s", aSvc.FLineCounter, "Open", shortName.c_str()));
    return false;
  }
}

bool TVectExcellonManager::LoadExcellon_TVectLayer(const std::string& fn, TVectLayer& aVectLayer,
                                                   int32_t IntegralNumM, int32_t DecimalNumN,
                                                   TValueUnit aHeaderUnit, TValueUnit aXYDataUnit,
                                                   TXYDataType aXYDataType, TExcellonFormat& aFileFormat,
                                                   const TValueUnit* pAssignDataUnit, TCharCode TextCode) {
  // The Excellon service reads under the Excellon dialect's rules, acting as both the
  // number-parsing service and the log.
  return lumitra::ReadDrillFile(*this, lumitra::ExcellonReadRules, fn, aVectLayer, IntegralNumM, DecimalNumN,
                                aHeaderUnit, aXYDataUnit, aXYDataType, aFileFormat, pAssignDataUnit, TextCode);
}
