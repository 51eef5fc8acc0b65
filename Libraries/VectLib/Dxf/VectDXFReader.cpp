// The DXF reader: a text DXF file of any drawing version into one layer.
//
// Entities of the ENTITIES section become objects of the layer; every BLOCK
// becomes a group symbol of its entities and an INSERT a flash of it. An
// INSERT inside a block becomes a placed copy of the block it names, once
// the file is read; one that names no block or leads back into its own
// block is logged and left out. Lines
// and arcs are drawn with round symbols of their width, the other entities
// get symbols of their own. Layer and entity colours decide visibility.
//
// The file is read in one pass, one line at a time, through the service's
// pairing of code and value lines. Where the reading below goes beyond a
// plain pass over the groups, it is to keep a drawing whole:
// - an entity's hidden state is settled when the entity ends, so an entity
//   that gives no coordinate is hidden too;
// - an extrusion direction pointing down (group 230 below 0) mirrors the
//   whole entity when it ends, positions included, so circles, lines and
//   arcs drawn in a mirrored plane land where they are drawn;
// - a poly-line left open by a missing SEQEND is finished when the next
//   entity or section starts, or the file ends;
// - a vertex bulge above 1 gives the arc of more than a half circle it
//   stands for;
// - an empty line after a code line is the empty value of that code;
// - every angle (arcs, INSERT turns, grids) is read counter-clockwise, as
//   the file stores it: $ANGDIR only tells how a CAD program shows angles
//   to its user, and drawing programs do not turn anything by it;
// - a block's base point (groups 10 and 20 of the BLOCK) is the point every
//   INSERT puts on its insertion point and scales and turns about: the
//   block's group holds its members from the base point;
// - an INSERT with columns and rows (a MINSERT: counts 70 and 71, spacings
//   44 and 45) stands at every copy of its grid, turned with the INSERT: in
//   ENTITIES its flash stands in a layer block of its own whose placements
//   are the copies, inside a block every copy is a member.
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "MscMessageDefine.h"
#include "MscUtility.h"
#include "StringManager.h"
#include "UserInteraction.h"
#include "VectDXFManager.h"
#include "VectEditor.h"
#include "VectTextLineFile.h"
#include "VectLayerRead.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolCreator.h"

namespace lumitra {

namespace {

using Q = TM2dQueryer;

constexpr int32_t ProgressStride = 5000;

// Index of the header variable the text names (whole, without regard to
// case); -1 for none.
int32_t HeaderVariableIn(const std::string& aText) { return DxfIndexOf(DxfHeaderVariables, aText); }

int32_t HeaderVariableIndex(const char* aName) {
  for (std::size_t i = 0; i < DxfHeaderVariables.size(); ++i)
    if (std::string(DxfHeaderVariables[i]) == aName) return static_cast<int32_t>(i);
  return -1;
}

// Index of the table the text names (whole, without regard to case); -1
// for none.
int32_t TableNameIn(const std::string& aText) { return DxfIndexOf(DxfTableNames, aText); }

// The point a line-curve list starts and ends with.
bool FirstPointOf(const TLineCurveList& aList, TFPoint& p) {
  const TLineCurve* c = aList.head();
  if (!c) return false;
  switch (c->lLineType) {
    case ltPolyLine:
      if (c->PolyLine().lPtNum < 1) return false;
      p = c->PolyLine().lPoints[0];
      return true;
    case ltArc:
      p = c->Arc().lArcSXY;
      return true;
    case ltBzCurve:
      p = c->BzCurve().lXY1;
      return true;
  }
  return false;
}

TFPoint* LastPointOf(TLineCurveList& aList) {
  TLineCurve* c = aList.tail();
  if (!c) return nullptr;
  switch (c->lLineType) {
    case ltPolyLine: {
      TLcPolyLine& pl = c->PolyLine();
      if (pl.lPtNum < 1 || pl.lPtNum > 3) return nullptr;
      return &pl.lPoints[static_cast<std::size_t>(pl.lPtNum - 1)];
    }
    case ltArc:
      return &c->Arc().lArcEXY;
    case ltBzCurve:
      return &c->BzCurve().lXY2;
  }
  return nullptr;
}

// Centre of the arc from s to e whose bulge (the tangent of a quarter of
// its included angle, positive counter-clockwise) is b.
TFPoint BulgeCentre(const TFPoint& s, const TFPoint& e, double b) {
  const double k = (1.0 - b * b) / (4.0 * b);
  const double dx = e.X - s.X, dy = e.Y - s.Y;
  return {(s.X + e.X) / 2.0 - k * dy, (s.Y + e.Y) / 2.0 + k * dx};
}

// Members of a group, those of member groups included.
std::size_t MemberCount(const TVectSymbol& aGroup) {
  std::size_t n = 0;
  for (const TVectSymbol& m : aGroup.Group().SymbolGrp) n += 1 + (m.srSymbTp == stSymbolGroup ? MemberCount(m) : 0);
  return n;
}

constexpr std::size_t MaxNestedMembers = 1000000;
// The points of the arcs that the copies of stretched blocks hold, at most.
constexpr int64_t MaxStretchedPoints = int64_t{1} << 24;
// Copies of one grid INSERT beyond this are no drawing but a mistake: such
// a grid is logged and left out, as every writer would write each copy.
constexpr int64_t MaxGridCopies = 1000000;

// p turned counter-clockwise about the origin by aDeg degrees; quarter
// turns are exact, so a grid turned by one stays on the axes.
TFPoint Turned(const TFPoint& p, double aDeg) {
  int32_t quarter = 0;
  TFPoint r;
  if (TM2dManager::QuarterTurnOf(aDeg, quarter))
    TM2dManager::RotateXY_DegreeQuick(0.0, 0.0, p.X, p.Y, 90 * quarter, r.X, r.Y);
  else
    TM2dManager::RotateXY_Degree(0.0, 0.0, p.X, p.Y, aDeg, r.X, r.Y);
  return r;
}

// The grid of copies an INSERT may ask for (a MINSERT): Columns copies
// ColumnSpacing apart along the INSERT's own X axis, Rows copies RowSpacing
// apart along its Y axis. The grid turns with the INSERT but does not scale
// with it. As AutoCAD and ezdxf read it, a count below 2 or a spacing of 0
// gives one copy along that axis (copies in one place draw nothing more).
struct TInsertGrid {
  int32_t Columns = 1, Rows = 1;
  double ColumnSpacing = 0.0, RowSpacing = 0.0;

  // Takes the grid's groups of an INSERT (70, 71, 44, 45); others pass.
  void Read(int32_t aCode, double aValue) {
    // Counts beyond any real grid only need to stay countable.
    const auto count = [](double v) {
      return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -1e9, 1e9)) : 1;
    };
    switch (aCode) {
      case 70: Columns = count(aValue); break;
      case 71: Rows = count(aValue); break;
      case 44: ColumnSpacing = aValue; break;
      case 45: RowSpacing = aValue; break;
      default: break;
    }
  }
  static int32_t Used(int32_t aCount, double aSpacing) {
    return aCount > 1 && std::isfinite(aSpacing) && !Q::IsEqual_Double(aSpacing, 0.0) ? aCount : 1;
  }
  int32_t UsedColumns() const { return Used(Columns, ColumnSpacing); }
  int32_t UsedRows() const { return Used(Rows, RowSpacing); }
  int64_t Copies() const { return static_cast<int64_t>(UsedColumns()) * UsedRows(); }
  // Where copy (column, row) lies from the first, the grid turned by aDeg.
  TFPoint Offset(int32_t aColumn, int32_t aRow, double aDeg) const {
    const double x = UsedColumns() > 1 ? aColumn * ColumnSpacing : 0.0;
    const double y = UsedRows() > 1 ? aRow * RowSpacing : 0.0;
    return Turned({x, y}, aDeg);
  }
};

// The block placements that stand a flash at every copy of a grid turned by
// aDeg and, when aMirror, mirrored in X: copy (i, j) at the flash plus the
// turned (i × column spacing, j × row spacing). A placement's pitches run
// along the world axes, so a grid turned by quarter turns is one placement
// (columns and rows swapped by an odd quarter, negative pitches counted from
// the other corner) and any other grid one placement per copy.
TDynStepRepeats GridPlacements(const TInsertGrid& aGrid, double aDeg, bool aMirror) {
  const auto world = [&](int32_t i, int32_t j) {
    TFPoint p = aGrid.Offset(i, j, aDeg);
    if (aMirror) p.X = -p.X;
    return p;
  };
  TStepRepeat one;
  one.srNX = one.srNY = 1;
  TDynStepRepeats out;
  int32_t quarter = 0;
  if (TM2dManager::QuarterTurnOf(aDeg, quarter)) {
    const TFPoint u = world(1, 0), v = world(0, 1);
    TStepRepeat r = one;
    if (quarter % 2 == 1) {
      r.srNX = aGrid.UsedRows();
      r.srNY = aGrid.UsedColumns();
      r.srDX = v.X;
      r.srDY = u.Y;
    } else {
      r.srNX = aGrid.UsedColumns();
      r.srNY = aGrid.UsedRows();
      r.srDX = u.X;
      r.srDY = v.Y;
    }
    if (r.srDX < 0.0) {
      r.srShiftXY.X = (r.srNX - 1) * r.srDX;
      r.srDX = -r.srDX;
    }
    if (r.srDY < 0.0) {
      r.srShiftXY.Y = (r.srNY - 1) * r.srDY;
      r.srDY = -r.srDY;
    }
    out.push_back(r);
    return out;
  }
  out.reserve(static_cast<std::size_t>(aGrid.Copies()));
  for (int32_t j = 0; j < aGrid.UsedRows(); ++j)
    for (int32_t i = 0; i < aGrid.UsedColumns(); ++i) {
      TStepRepeat r = one;
      r.srShiftXY = world(i, j);
      out.push_back(r);
    }
  return out;
}

// The nth point of a point list (created as four points).
TFPoint* NthPoint(TVecPointList& aList, int32_t n) {
  int32_t i = 0;
  for (TVecPoint& p : aList)
    if (i++ == n) return &p.XY;
  return nullptr;
}

}  // namespace

class TDxfReader {
 public:
  TDxfReader(TVectDXFManager& aMgr, TVectCam& aCam, int32_t aStep, int32_t aLyr, TValueUnit aUnit)
      : FMgr(aMgr), FCam(aCam), FStep(aStep), FLyr(aLyr), FUnit(aUnit),
        FLayer(aCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)]) {
    FPlacement.srNX = FPlacement.srNY = 1;
  }

  // One line of the file; throws on a number that does not convert.
  void LineStep(const std::string& aLine);
  // The end of the file ends the last entity, moves every block to its base
  // point, fills nested INSERTs and adds the blocks of grid INSERTs.
  void Finish() {
    EndEntity(true);
    MoveBlocksToBasePoints();
    ResolveNestedInserts();
    AddGridBlocks();
  }

  std::deque<TVectSymbol>& Symbols() { return FSymbols; }
  // Entities read but not taken, by upper-case name, with their counts.
  const std::map<std::string, int32_t>& Skipped() const { return FSkipped; }

 private:
  bool InBlocks() const { return FSection == dsBlocks; }
  void StartSection(int32_t aSection);
  void Header();
  void Tables();
  void EntityStart(const std::string& aName);
  void EntityGroup();
  void EndEntity(bool aClosePolyline);
  void ClosePolyline();

  // Appends a new symbol named after its type; its index.
  int32_t NewSymbol(TVectSymbolType aType);
  int32_t RoundSymbol(double aWidth);
  // An object of the layer using symbol aSymbol, at the image of (0, 0).
  void NewObject(TVectObjectType aType, int32_t aSymbol);
  // A member of the current block; null without a block.
  TVectSymbol* NewMember(TVectSymbolType aType);
  // The symbol of an entity with a shape of its own: in the blocks section
  // a member of the current block (null without one), elsewhere a new
  // symbol placed by a new shape object.
  TVectSymbol* NewShape(TVectSymbolType aType);
  // The symbol the current entity's symbol groups go to.
  TVectSymbol* CurSymbol();

  void UpdateArc();
  void UpdateEllipse();
  // The ELLIPSE's axis direction and its start and end parameters, once
  // all its groups are read.
  void FinishEllipse();
  // The INSERT's rotation and mirror, once all its groups are read.
  void FinishInsert();
  // An INSERT of ENTITIES with a grid of copies leaves the layer's block
  // for a block of its own, placed at every copy (AddGridBlocks); one of
  // too many copies is logged and left out.
  void PlaceInsertGrid();
  void AddGridBlocks();
  // A block's members are given from its base point, which every INSERT
  // puts on its insertion point: the members move by the opposite of the
  // base point, so that the group's origin is its base point.
  void MoveBlocksToBasePoints();
  // The turn of an INSERT (group 50); a turn that is no number leaves a
  // grid unturned.
  static double InsertTurn(double aDeg) { return std::isfinite(aDeg) ? aDeg : 0.0; }
  void LwVertexGroup(int32_t aCode, double aValue);
  void UpdateTextAnchor();
  void VertexX(double x);
  void VertexY(double y);

  TVectDXFManager& FMgr;
  TVectCam& FCam;
  int32_t FStep;
  int32_t FLyr;
  TValueUnit FUnit;
  TVectLayer& FLayer;
  TDxfGroupState G;

  int32_t FSection = dsNone;
  int32_t FHeaderVar = -1;
  int32_t FTable = -1;
  int32_t FLayerEntry = -1;
  TStepRepeat FPlacement;
  int32_t FVersion = 1;
  std::deque<TVectSymbol> FSymbols;  // stable addresses while it grows
  std::vector<TDxfTableData> FLayers;

  // ---- the current entity
  int32_t FEntity = deNone;
  TVectObject* FObj = nullptr;
  int32_t FSymIdx = -1;
  TVectSymbol* FBlock = nullptr;
  TVectSymbol* FMember = nullptr;
  bool FVisible = true;
  bool FMirror = false;
  bool FBackward = false;
  double FRadius = 0.0;
  TFPoint FLastPt;
  TFPoint FCentre;
  double FStartAng = 0.0, FEndAng = 0.0;
  TFPoint FMajor;
  double FRatio = 0.0;
  bool FHasRatio = false;
  double FParam0 = 0.0, FParam1 = 2.0 * std::numbers::pi;  // ELLIPSE start and end parameter
  double FInsertDeg = 0.0;                      // INSERT rotation
  TInsertGrid FGrid;                            // INSERT grid of copies
  TFPoint FAlign;
  bool FHasAlignX = false, FHasAlignY = false;
  int32_t FHJust = 0, FVJust = 0;

  // ---- the open poly-line
  bool FPolyOpen = false;
  TVectSymbol* FPolySym = nullptr;
  TVectObject* FPolyObj = nullptr;
  bool FPolyVisible = true;
  bool FPolyMirror = false;
  bool FPolyClosed = false;
  bool FPolyLw = false;  // an LWPOLYLINE: its vertices are groups of its own
  double FPolyWidth = 0.0;  // the widest LWPOLYLINE vertex width
  int32_t FVertexCount = 0;
  double FPrevBulge = 0.0;  // bulge of the segment ending at the current vertex
  double FCurBulge = 0.0;   // bulge of the segment starting at the current vertex
  bool FVertexIsArc = false;
  bool FVertexHasX = false;  // the current vertex gave its X
  // The current entity is a VERTEX or SEQEND of the open poly-line.
  bool FContinuing = false;
  // Between "0" "BLOCK" and the block's first member: group 2 names it,
  // groups 10 and 20 give its base point.
  bool FBlockHeader = false;
  std::map<TVectSymbol*, TFPoint> FBasePoints;
  // Flashes of grid INSERTs, taken out of the layer's block, with their
  // placements.
  struct TGridFlash {
    std::unique_ptr<TVectObject> Flash;
    TDynStepRepeats Placements;
  };
  std::vector<TGridFlash> FGridFlashes;
  std::map<std::string, int32_t> FSkipped;

  // An INSERT inside a block: a group member that becomes a placed copy of
  // the named block once the whole file is read (a block may name one
  // defined after it).
  struct TNestedInsert {
    TVectSymbol* Block = nullptr;
    TVectSymbol* Member = nullptr;
    std::string Name;
    TFPoint At;
    TFPoint Scale{1.0, 1.0};
    double Deg = 0.0;
    bool Mirror = false;
    TInsertGrid Grid;
  };
  std::vector<TNestedInsert> FNested;
  TNestedInsert* CurrentNested() {
    return !FNested.empty() && FMember && FNested.back().Member == FMember ? &FNested.back() : nullptr;
  }
  // Fills every nested INSERT; one that names no block or leads back into
  // a block it is part of stays out and is logged.
  void ResolveNestedInserts();
};

// ---------------------------------------------------------------- symbols and objects

int32_t TDxfReader::NewSymbol(TVectSymbolType aType) {
  TVectSymbol& s = FSymbols.emplace_back();
  TVectManager::Create_TVectSymbol(s, std::string("st") + VectSymbolTypeNames[static_cast<std::size_t>(aType)], aType,
                                   0);
  return static_cast<int32_t>(FSymbols.size()) - 1;
}

int32_t TDxfReader::RoundSymbol(double aWidth) {
  const double r = aWidth / 2.0;
  for (std::size_t i = 0; i < FSymbols.size(); ++i) {
    const TVectSymbol& s = FSymbols[i];
    if (s.srSymbTp == stEllipse && Q::IsEqual_Double(s.Ellipse().ellipseRadY, 0.0) &&
        std::abs(s.Ellipse().ellipseRadX - r) <= 1e-10)
      return static_cast<int32_t>(i);
  }
  const int32_t i = NewSymbol(stEllipse);
  FSymbols[static_cast<std::size_t>(i)].Ellipse().ellipseRadX = r;
  return i;
}

void TDxfReader::NewObject(TVectObjectType aType, int32_t aSymbol) {
  TVectObject obj;
  obj.ObjType = aType;
  obj.objVectSymbId = aSymbol;
  const TFPoint origin = TM2dStepRepeater::GetStepRepeatXY1(ZeroFPoint, FPlacement);
  switch (aType) {
    case otShape:
      obj.Shape().oCXY = origin;
      break;
    case otLine:
      obj.Line().oLineSXY = origin;
      obj.Line().oLineEXY = origin;
      break;
    case otArc:
      obj.Arc().oArcCXY = origin;
      obj.Arc().oArcStart = origin;
      obj.Arc().oArcEnd = origin;
      obj.Arc().oArcOrient = oCCW;
      break;
  }
  const TBooleanMode mode = baOr;
  TVectObject* added = nullptr;
  TVectManager::Add_TVectObject02(FLayer, aSymbol, obj, added, &mode, false, nullptr);
  FObj = added;
  FSymIdx = aSymbol;
}

TVectSymbol* TDxfReader::NewMember(TVectSymbolType aType) {
  if (!FBlock) return nullptr;
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, std::string("st") + VectSymbolTypeNames[static_cast<std::size_t>(aType)], aType,
                                   0);
  TVectManager::Add_TVectSymbolList(FBlock->Group().SymbolGrp, s);
  FMember = FBlock->Group().SymbolGrp.tail();
  return FMember;
}

TVectSymbol* TDxfReader::NewShape(TVectSymbolType aType) {
  if (InBlocks()) return NewMember(aType);
  NewObject(otShape, NewSymbol(aType));
  return &FSymbols[static_cast<std::size_t>(FSymIdx)];
}

TVectSymbol* TDxfReader::CurSymbol() {
  if (InBlocks()) return FMember;
  if (FSymIdx < 0 || !FObj) return nullptr;
  return &FSymbols[static_cast<std::size_t>(FSymIdx)];
}

// ---------------------------------------------------------------- line step

void TDxfReader::LineStep(const std::string& aLine) {
  const std::string F = DxfFirstField(aLine);
  if (F.empty()) {
    // A value may be empty (an empty text); where a code is due, an empty
    // line says nothing.
    if (G.Kind != lkCode) return;
  }
  DxfReadGroupValue(G, F);
  if (G.Kind == lkCode) return;
  if (G.Kind == lkText) {
    const int32_t s = DxfIndexOf(DxfSectionNames, G.TextValue);
    if ((s == dsSection && G.PendingCode == 0) || (s > dsSection && G.PendingCode == 2)) {
      StartSection(s);
      return;
    }
  }
  switch (static_cast<TDxfSection>(FSection)) {
    case dsHeader:
      Header();
      return;
    case dsTables:
      Tables();
      return;
    case dsBlocks:
    case dsEntities:
      if (G.PendingCode == 0 && G.Kind == lkText) {
        EntityStart(G.TextValue);
        return;
      }
      EntityGroup();
      return;
    case dsNone:
    case dsSection:
    case dsClasses:
    case dsObjects:
    case dsThumbnailImage:
      return;
  }
}

void TDxfReader::StartSection(int32_t aSection) {
  EndEntity(true);
  FSection = aSection;
  FBlock = nullptr;
  FMember = nullptr;
  FObj = nullptr;
  FSymIdx = -1;
  FLayerEntry = -1;
  FVisible = true;
}

void TDxfReader::Header() {
  if (G.Kind == lkText) {
    const int32_t v = HeaderVariableIn(G.TextValue);
    if (v >= 0) {
      FHeaderVar = v;
      return;
    }
  }
  static const int32_t AcadVer = HeaderVariableIndex("$ACADVER");
  static const int32_t ExtMin = HeaderVariableIndex("$EXTMIN");
  static const int32_t ExtMax = HeaderVariableIndex("$EXTMAX");
  static const int32_t InsBase = HeaderVariableIndex("$INSBASE");
  if (FHeaderVar < 0) return;
  if (FHeaderVar == AcadVer) {
    if (G.Kind != lkText) return;
    const int32_t v = DxfIndexOf(DxfDrawingVersions, G.TextValue);
    if (v < 0) return;
    FVersion = v;
    // Every version is read; the log names the one read.
    if (v > 1)
      FMgr.Log(Format(" [ %s ] %s %s.", DxfReleaseNames[static_cast<std::size_t>(v)], "AutoCad", MessageNouns[25]));
  } else if (FHeaderVar == ExtMin || FHeaderVar == ExtMax) {
    if (G.Kind != lkReal) return;
    if (G.PendingCode == 10) FLastPt.X = G.RealValue;
    if (G.PendingCode == 20) FLastPt.Y = G.RealValue;
  } else if (FHeaderVar == InsBase) {
    if (G.Kind != lkReal) return;
    if (G.PendingCode == 10) FPlacement.srShiftXY.X = G.RealValue;
    if (G.PendingCode == 20) FPlacement.srShiftXY.Y = G.RealValue;
  }
}

void TDxfReader::Tables() {
  if (G.Kind == lkText) {
    const int32_t t = TableNameIn(G.TextValue);
    if (t >= 0) {
      FTable = t;
      FLayerEntry = -1;
      return;
    }
  }
  if (FTable != dtLayer) return;
  if (G.PendingCode == 2 && G.Kind == lkText) {
    for (std::size_t i = 0; i < FLayers.size(); ++i)
      if (SameTextAscii(FLayers[i].tblName, G.TextValue)) {
        FLayerEntry = static_cast<int32_t>(i);
        return;
      }
    if (G.TextValue.empty()) return;
    FLayers.push_back({G.TextValue, 0});
    FLayerEntry = static_cast<int32_t>(FLayers.size()) - 1;
  } else if (G.PendingCode == 62 && G.Kind == lkInteger && FLayerEntry >= 0) {
    FLayers[static_cast<std::size_t>(FLayerEntry)].g62 = G.IntValue;
  }
}

// ---------------------------------------------------------------- entities

void TDxfReader::EntityStart(const std::string& aName) {
  const int32_t e = std::max(DxfIndexOf(DxfEntityNames, aName), 0);
  const bool continuesPolyline = FPolyOpen && !FPolyLw && (e == deVertex || e == deSeqEnd);
  EndEntity(!continuesPolyline);
  FRadius = 0.0;
  FVisible = true;
  FMirror = false;
  FBackward = false;
  FCentre = {};
  FStartAng = FEndAng = 0.0;
  FMajor = {};
  FRatio = 0.0;
  FHasRatio = false;
  FParam0 = 0.0;
  FParam1 = 2.0 * std::numbers::pi;
  FInsertDeg = 0.0;
  FGrid = {};
  FAlign = {};
  FHasAlignX = FHasAlignY = false;
  FHJust = FVJust = 0;
  FObj = nullptr;
  FSymIdx = -1;
  if (InBlocks()) FMember = nullptr;
  FEntity = e;
  FContinuing = continuesPolyline;
  FBlockHeader = false;

  if (InBlocks()) {
    if (SameTextAscii(aName, DxfBlockMarkers[0])) {
      const int32_t i = NewSymbol(stSymbolGroup);
      FBlock = &FSymbols[static_cast<std::size_t>(i)];
      FEntity = deNone;
      FBlockHeader = true;
      return;
    }
    if (SameTextAscii(aName, DxfBlockMarkers[1])) {
      FEntity = deNone;
      return;
    }
  }

  switch (static_cast<TDxfEntity>(e)) {
    case deLine:
      if (InBlocks())
        NewMember(stRndLine);
      else
        NewObject(otLine, RoundSymbol(0.0));
      return;
    case deArc:
      if (InBlocks()) {
        if (TVectSymbol* m = NewMember(stArc)) m->Arc().arcEndType = leRound;
      } else {
        NewObject(otArc, RoundSymbol(0.0));
      }
      return;
    case deCircle:
    case deEllipse:
      NewShape(stEllipse);
      return;
    case dePoint:
      NewShape(stPoint);
      return;
    case dePolyline:
    case deLwPolyline: {
      TVectSymbol* sym = NewShape(stMixPolyLine);
      // In a block the vertices go to the member alone (FObj stays null).
      FPolyObj = FObj;
      if (!sym) return;
      FPolyOpen = true;
      FPolySym = sym;
      FPolyClosed = false;
      FPolyLw = e == deLwPolyline;
      FPolyWidth = 0.0;
      FVertexCount = 0;
      FPrevBulge = FCurBulge = 0.0;
      FVertexIsArc = false;
      return;
    }
    case deVertex:
      if (FPolyOpen) {
        FPrevBulge = FCurBulge;
        FCurBulge = 0.0;
        FVertexIsArc = false;
        FVertexHasX = false;
        return;
      }
      NewShape(stPoint);
      return;
    case deSeqEnd:
      if (FPolyOpen) ClosePolyline();
      return;
    case deInsert:
      if (InBlocks())
        if (TVectSymbol* m = NewMember(stSymbolGroup)) {
          TNestedInsert& n = FNested.emplace_back();
          n.Block = FBlock;
          n.Member = m;
        }
      return;
    case deSolid: {
      TVectSymbol* sym = NewShape(stPolygon);
      if (sym)
        for (int k = 0; k < 4; ++k) TM2dManager::Add_VecPointList(sym->PointList().Points, 0.0, 0.0);
      return;
    }
    case deText: {
      TVectSymbol* sym = NewShape(stText);
      if (!sym) return;
      double size = 0.1;
      TM2dUnitSwitcher::UnitSwitchFromA2B(0.1, uInch, FUnit, size);
      TVectSymbolCreator::AssignProperties_OdbText(FCam, *sym, std::string(), size, size);
      sym->Text().chrWFactor = 1.0;
      return;
    }
    default:
      // The end of a section or of the file is no entity.
      if (!SameTextAscii(aName, "ENDSEC") && !SameTextAscii(aName, "EOF")) ++FSkipped[UpperCaseAscii(aName)];
      return;
  }
}

void TDxfReader::ClosePolyline() {
  if (!FPolyOpen) return;
  TLineCurveList& list = FPolySym->MixList().MixPoly;
  TFPoint first;
  TFPoint* last = LastPointOf(list);
  if (FPolyClosed && last && FirstPointOf(list, first) && !Q::IsEqual_TFPoint(*last, first)) {
    if (!Q::IsEqual_Double(FCurBulge, 0.0)) {
      const TFPoint s = *last;
      TVectManager::Add_TLineCuveList02(list, s, first, BulgeCentre(s, first, FCurBulge),
                                        FCurBulge < 0.0 ? oCW : oCCW);
    } else {
      TVectManager::Add_TLineCuveList01(list, first);
    }
  }
  if (FPolyMirror) {
    TVectEditor::MirrorX_TVectSymbol(*FPolySym, 0.0);
    if (FPolyObj) FPolyObj->Shape().oCXY.X = -FPolyObj->Shape().oCXY.X;
  }
  if (!FPolyVisible) {
    if (FPolyObj)
      FPolyObj->objStates.Include(ssHide);
    else
      FPolySym->srStates.Include(ssHide);
  }
  FPolyOpen = false;
  FPolySym = nullptr;
  FPolyObj = nullptr;
  FPolyVisible = true;
  FPolyMirror = false;
  FPolyClosed = false;
  FPolyLw = false;
  FVertexCount = 0;
  FPrevBulge = FCurBulge = 0.0;
}

void TDxfReader::EndEntity(bool aClosePolyline) {
  if (FEntity == deEllipse) FinishEllipse();
  if (FEntity == deInsert) FinishInsert();
  if ((FEntity == dePolyline || FEntity == deLwPolyline) && FPolyOpen) {
    // The poly-line's own visibility and plane count for all its vertices.
    FPolyVisible = FVisible;
    FPolyMirror = FMirror;
  } else if (FEntity == deInsert && InBlocks()) {
    // Placed when it is filled; its plane and visibility go with it.
    if (TNestedInsert* n = CurrentNested()) {
      n->Mirror = FMirror;
      if (!FVisible) FMember->srStates.Include(ssHide);
    }
  } else if (!FContinuing) {
    TVectSymbol* sym = CurSymbol();
    // An ELLIPSE is given in world coordinates: its plane only decides the
    // direction of its parameters (FinishEllipse).
    if (FMirror && sym && FEntity != deEllipse) {
      if (InBlocks()) {
        TVectEditor::MirrorX_TVectSymbol(*sym, 0.0);
      } else if (FObj) {
        switch (FObj->ObjType) {
          case otShape:
            if (FEntity == deInsert) {
              // The block is placed mirrored: its placement mirrors once
              // more and the insertion point moves to the other side.
              TM2dStepRepeater::SetMirrorFlag(FObj->objStepRepeat,
                                              !FObj->objStepRepeat.srMirrorX);
              FObj->Shape().oCXY.X = -FObj->Shape().oCXY.X;
              break;
            }
            TVectEditor::MirrorX_TVectSymbol(*sym, 0.0);
            // Circles, ellipses and points hold their position in the
            // object, the other shapes in their symbol.
            if (FEntity == deCircle || FEntity == deEllipse || FEntity == dePoint || FEntity == deVertex)
              FObj->Shape().oCXY.X = -FObj->Shape().oCXY.X;
            break;
          case otLine:
            FObj->Line().oLineSXY.X = -FObj->Line().oLineSXY.X;
            FObj->Line().oLineEXY.X = -FObj->Line().oLineEXY.X;
            break;
          case otArc: {
            TObjArc& a = FObj->Arc();
            a.oArcCXY.X = -a.oArcCXY.X;
            a.oArcStart.X = -a.oArcStart.X;
            a.oArcEnd.X = -a.oArcEnd.X;
            a.oArcOrient = a.oArcOrient == oCW ? oCCW : oCW;
            break;
          }
        }
      }
    }
    // Backward text reads mirrored in its own place.
    if (FBackward && sym && sym->srSymbTp == stText)
      TVectEditor::MirrorX_TVectSymbol(*sym, sym->Text().txAnchorXY.X);
    if (!FVisible) {
      if (InBlocks() && FMember)
        FMember->srStates.Include(ssHide);
      else if (!InBlocks() && FObj)
        FObj->objStates.Include(ssHide);
    }
  }
  // The grid of copies goes with the insertion point as placed above.
  if (FEntity == deInsert && !InBlocks() && FObj) PlaceInsertGrid();
  if (aClosePolyline && FPolyOpen) ClosePolyline();
  FEntity = deNone;
  FContinuing = false;
  FObj = nullptr;
  FSymIdx = -1;
}

void TDxfReader::PlaceInsertGrid() {
  const int64_t copies = FGrid.Copies();
  if (copies <= 1) return;
  lumitra::TVectObjectList& objects = FLayer.LyrBlocks.back().lbBooleanLayers.back().BLyrObjects;
  if (objects.tail() != FObj) return;
  if (copies > MaxGridCopies) {
    const TVectSymbol& block = FSymbols[static_cast<std::size_t>(FObj->objVectSymbId)];
    FMgr.Log(Format("   INSERT of %s: grid of %d x %d copies not read (too many copies)",
                    block.srName.value_or(std::string()).c_str(), FGrid.UsedColumns(), FGrid.UsedRows()));
    ++FSkipped["INSERT"];
    objects.Delete(FObj);
  } else {
    TGridFlash grid;
    grid.Placements = GridPlacements(FGrid, InsertTurn(FInsertDeg), FMirror);
    grid.Flash.reset(objects.Unlink(FObj));
    FGridFlashes.push_back(std::move(grid));
  }
  FObj = nullptr;
  FSymIdx = -1;
}

void TDxfReader::AddGridBlocks() {
  for (TGridFlash& grid : FGridFlashes) {
    int32_t b = 0;
    TVectManager::NewOneTLayerBlock(FLayer, b, Format("Blk%d_%d", static_cast<int32_t>(FLayer.LyrBlocks.size()), 0));
    TLayerBlock& block = FLayer.LyrBlocks[static_cast<std::size_t>(b)];
    block.lbBooleanLayers.back().BLyrObjects.Adopt(std::move(grid.Flash));
    block.lbStepRepeats = std::move(grid.Placements);
  }
  FGridFlashes.clear();
}

void TDxfReader::MoveBlocksToBasePoints() {
  for (const auto& [block, base] : FBasePoints) {
    if (Q::IsEqual_TFPoint(base, ZeroFPoint)) continue;
    // Its INSERTs are still empty: their copies move as they are placed.
    TVectEditor::Shift_TVectSymbol(*block, -base.X, -base.Y);
  }
}

void TDxfReader::ResolveNestedInserts() {
  enum TState { Unseen, Filling, Filled };
  std::map<const TVectSymbol*, TState> state;
  // Blocks that insert blocks several times over grow fast: the copies
  // made stop at a bound, and so do the points of the arcs they stretch.
  std::size_t copied = 0;
  int64_t stretchBudget = MaxStretchedPoints;
  bool keptCircles = false;
  auto blockNamed = [&](const std::string& aName) -> TVectSymbol* {
    for (TVectSymbol& s : FSymbols)
      if (s.srSymbTp == stSymbolGroup && s.srName && SameTextAscii(*s.srName, aName)) return &s;
    return nullptr;
  };
  std::function<void(TVectSymbol*)> fill = [&](TVectSymbol* aBlock) {
    if (state[aBlock] != Unseen) return;
    state[aBlock] = Filling;
    for (TNestedInsert& n : FNested) {
      if (n.Block != aBlock || !n.Member) continue;
      const std::string blockName = aBlock->srName.value_or(std::string());
      TVectSymbol* target = blockNamed(n.Name);
      if (target) fill(target);
      // Every further copy of a grid is one more member holding as many as
      // the block.
      const auto copies = static_cast<std::size_t>(std::min<int64_t>(n.Grid.Copies(), MaxGridCopies + 1));
      const std::size_t members = target ? MemberCount(*target) * copies + (copies - 1) : 0;
      const bool tooMany = copies > static_cast<std::size_t>(MaxGridCopies) || copied + members > MaxNestedMembers;
      if (!target || state[target] != Filled || tooMany) {
        FMgr.Log(Format("   Block %s: INSERT of %s not read (%s)", blockName.c_str(), n.Name.c_str(),
                        !target ? "no such block" : tooMany ? "too many copies" : "it contains this block"));
        ++FSkipped["INSERT"];
        aBlock->Group().SymbolGrp.Delete(n.Member);
        n.Member = nullptr;
        continue;
      }
      copied += members;
      // DXF scales, turns, then moves; unequal scales stretch circles and
      // arcs into ellipses, a negative scale mirrors, and a plane seen from
      // below mirrors the placed copy. A grid's copies lie
      // along the turned axes, in the plane of the INSERT.
      const bool hidden = n.Member->srStates.Contains(ssHide);
      const double deg = InsertTurn(n.Deg);
      const auto base = FBasePoints.find(aBlock);
      const TFPoint blockBase = base != FBasePoints.end() ? base->second : ZeroFPoint;
      const auto place = [&](TVectSymbol& aCopy, const TFPoint& aAt) {
        TVectManager::Assign_TVectSymbol(aCopy, *target, std::string(), false);
        if (!ScaleSymbolAsDrawn(aCopy, std::fabs(n.Scale.X), std::fabs(n.Scale.Y), FUnit, &stretchBudget) &&
            !keptCircles) {
          keptCircles = true;
          FMgr.Log(Format("   Block %s: stretched arcs beyond %lld points keep their circles",
                          blockName.c_str(), static_cast<long long>(MaxStretchedPoints)));
        }
        if (n.Scale.X < 0.0) TVectEditor::MirrorX_TVectSymbol(aCopy, 0.0);
        if (n.Scale.Y < 0.0) TVectEditor::MirrorY_TVectSymbol(aCopy, 0.0);
        if (!Q::IsEqual_Double(deg, 0.0)) TVectEditor::Rotate_TVectSymbol(aCopy, 0.0, 0.0, deg);
        TVectEditor::Shift_TVectSymbol(aCopy, aAt.X, aAt.Y);
        if (n.Mirror) TVectEditor::MirrorX_TVectSymbol(aCopy, 0.0);
        // The placed copy is drawn in the block, whose members lie from its
        // base point.
        if (!Q::IsEqual_TFPoint(blockBase, ZeroFPoint))
          TVectEditor::Shift_TVectSymbol(aCopy, -blockBase.X, -blockBase.Y);
        if (hidden) aCopy.srStates.Include(ssHide);
      };
      TVectSymbol* last = n.Member;
      for (int32_t j = 0; j < n.Grid.UsedRows(); ++j)
        for (int32_t i = 0; i < n.Grid.UsedColumns(); ++i) {
          const TFPoint d = n.Grid.Offset(i, j, deg);
          const TFPoint at{n.At.X + d.X, n.At.Y + d.Y};
          if (i == 0 && j == 0) {
            place(*n.Member, at);
            continue;
          }
          TVectSymbol copy;
          place(copy, at);
          last = aBlock->Group().SymbolGrp.Insert(std::move(copy), last->next);
        }
    }
    state[aBlock] = Filled;
  };
  for (const TNestedInsert& n : FNested) fill(n.Block);
}

void TDxfReader::UpdateArc() {
  TFPoint s, e;
  TM2dManager::RotateXY_Degree(FCentre.X, FCentre.Y, FCentre.X + FRadius, FCentre.Y, FStartAng, s.X, s.Y);
  TM2dManager::RotateXY_Degree(FCentre.X, FCentre.Y, FCentre.X + FRadius, FCentre.Y, FEndAng, e.X, e.Y);
  if (InBlocks()) {
    if (!FMember) return;
    TSymbArc& a = FMember->Arc();
    a.arcCenter = FCentre;
    a.arcStart = s;
    a.arcEnd = e;
    a.arcOrient = oCCW;
  } else if (FObj) {
    TObjArc& a = FObj->Arc();
    a.oArcCXY = FCentre;
    a.oArcStart = s;
    a.oArcEnd = e;
    a.oArcOrient = oCCW;
  }
}

void TDxfReader::UpdateEllipse() {
  TVectSymbol* sym = CurSymbol();
  if (!sym || !FHasRatio) return;
  const double len = std::hypot(FMajor.X, FMajor.Y);
  sym->Ellipse().ellipseRadX = len;
  sym->Ellipse().ellipseRadY = len * FRatio;
}

void TDxfReader::UpdateTextAnchor() {
  TVectSymbol* sym = CurSymbol();
  if (!sym || sym->srSymbTp != stText) return;
  TSymbText& t = sym->Text();
  if (FHasAlignX) {
    const double w = static_cast<double>(t.pText ? t.pText->size() : 0) * t.chrWidth * t.chrWFactor;
    switch (FHJust) {
      case 0:
        t.txAnchorXY.X = FAlign.X;
        break;
      case 1:
        t.txAnchorXY.X = FAlign.X - w / 2.0;
        break;
      case 2:
        t.txAnchorXY.X = FAlign.X - w;
        break;
      default:
        break;
    }
  }
  if (FHasAlignY) {
    switch (FVJust) {
      case 0:
      case 1:
        t.txAnchorXY.Y = FAlign.Y;
        break;
      case 2:
        t.txAnchorXY.Y = FAlign.Y - t.chrHeight / 2.0;
        break;
      case 3:
        t.txAnchorXY.Y = FAlign.Y - t.chrHeight;
        break;
      default:
        break;
    }
  }
}

void TDxfReader::VertexX(double x) {
  TLineCurveList& list = FPolySym->MixList().MixPoly;
  TFPoint* prev = LastPointOf(list);
  ++FVertexCount;
  FVertexHasX = true;
  if (prev && !Q::IsEqual_Double(FPrevBulge, 0.0)) {
    const TFPoint s = *prev;
    const TFPoint e{x, 0.0};
    TVectManager::Add_TLineCuveList02(list, s, e, BulgeCentre(s, e, FPrevBulge), FPrevBulge < 0.0 ? oCW : oCCW);
    FVertexIsArc = true;
  } else {
    TVectManager::Add_TLineCuveList01(list, {x, 0.0});
    FVertexIsArc = false;
  }
}

void TDxfReader::VertexY(double y) {
  TLineCurveList& list = FPolySym->MixList().MixPoly;
  TFPoint* last = LastPointOf(list);
  if (!last) return;
  last->Y = y;
  if (FVertexIsArc) {
    TLcArc& a = list.tail()->Arc();
    a.lArcCXY = BulgeCentre(a.lArcSXY, a.lArcEXY, FPrevBulge);
  }
}

void TDxfReader::LwVertexGroup(int32_t aCode, double aValue) {
  switch (aCode) {
    case 10:
      // Each vertex starts with its X; its bulge (42) bends the segment
      // to the next vertex.
      FPrevBulge = FCurBulge;
      FCurBulge = 0.0;
      FVertexHasX = false;
      VertexX(aValue);
      break;
    case 20:
      if (FVertexHasX) VertexY(aValue);
      break;
    case 42:
      FCurBulge = aValue;
      break;
    case 70:
      FPolyClosed = (static_cast<int32_t>(aValue) & 1) != 0;
      break;
    case 43:  // the constant width
    case 40:  // a vertex's start and end width
    case 41:
      // One width draws the whole line: the widest given.
      FPolyWidth = std::max(FPolyWidth, std::fabs(aValue));
      FPolySym->srLineWidth = FPolyWidth;
      break;
    default:
      break;
  }
}

void TDxfReader::FinishEllipse() {
  TVectSymbol* sym = CurSymbol();
  if (!sym || sym->srSymbTp != stEllipse || !FHasRatio) return;
  const double a = std::hypot(FMajor.X, FMajor.Y);
  if (!(a > 0.0)) return;
  constexpr double Turn = 2.0 * std::numbers::pi;
  double span = std::fmod(FParam1 - FParam0, Turn);
  if (span <= 1e-12) span += Turn;
  if (!std::isfinite(span)) return;
  // Parameters are often written with six decimals: a whole turn short by
  // that much is a whole ellipse.
  if (span >= Turn - 1e-6) {
    // A whole ellipse turned to its major axis: a block member by its own
    // angle, an object by its placement (so that ellipses of one size share
    // their symbol whatever their turn).
    double deg = std::atan2(FMajor.Y, FMajor.X) * 180.0 / std::numbers::pi;
    TM2dManager::RegularDegree_Double(deg);
    if (InBlocks())
      sym->srDeg = deg;
    else if (FObj)
      FObj->objStepRepeat.srCcwRotDeg = deg;
    return;
  }
  // A part of an ellipse is the run of its points from the start to the end
  // parameter (counter-clockwise), about 2.5 degrees of parameter apart.
  // An object holds the centre; a block member holds it in its points.
  const TFPoint centre = InBlocks() ? sym->Ellipse().ellipseCXY : TFPoint{};
  // The minor axis is the plane's normal crossed with the major axis: a
  // plane seen from below runs the parameters clockwise.
  const double side = FMirror ? -1.0 : 1.0;
  const TFPoint minor{-FMajor.Y * FRatio * side, FMajor.X * FRatio * side};
  const int32_t n = std::clamp(static_cast<int32_t>(std::ceil(span / (2.5 * std::numbers::pi / 180.0))), 2, 1440);
  const std::string name = sym->srName ? *sym->srName : std::string();
  TVectManager::Create_TVectSymbol(*sym, std::string("st") + VectSymbolTypeNames[stPolyLine], stPolyLine, 0);
  for (int32_t k = 0; k <= n; ++k) {
    const double t = FParam0 + span * k / n;
    TM2dManager::Add_VecPointList(sym->PointList().Points,
                                  centre.X + std::cos(t) * FMajor.X + std::sin(t) * minor.X,
                                  centre.Y + std::cos(t) * FMajor.Y + std::sin(t) * minor.Y);
  }
}

void TDxfReader::FinishInsert() {
  if (InBlocks() || !FObj || FObj->ObjType != otShape) return;
  TObjShape& shape = FObj->Shape();
  // DXF scales, then turns: a negative scale mirrors, and the placement
  // here turns first and then mirrors, so a mirrored block turns the other
  // way. Both scales negative are a half turn.
  const bool negX = shape.oScaleXY.X < 0.0, negY = shape.oScaleXY.Y < 0.0;
  const bool mirror = negX != negY;
  double deg = FInsertDeg;
  if (negY) deg += 180.0;
  if (mirror) deg = -deg;
  TM2dManager::RegularDegree_Double(deg);
  shape.oScaleXY = {std::fabs(shape.oScaleXY.X), std::fabs(shape.oScaleXY.Y)};
  FObj->objStepRepeat.srCcwRotDeg = deg;
  TM2dStepRepeater::SetMirrorFlag(FObj->objStepRepeat, mirror);
}

void TDxfReader::EntityGroup() {
  const int32_t code = G.PendingCode;
  const double real = G.Kind == lkReal ? G.RealValue : (G.Kind == lkInteger ? G.IntValue : 0.0);
  const bool number = G.Kind == lkReal || G.Kind == lkInteger;

  // Visibility and plane, for every entity.
  if (code == 8 && G.Kind == lkText) {
    for (const TDxfTableData& l : FLayers)
      if (SameTextAscii(l.tblName, G.TextValue)) FVisible = l.g62 >= 0;
    return;
  }
  if (code == 62 && number) {
    FVisible = real >= 0.0;
    return;
  }
  if (code == 230 && number) {
    if (real < 0.0) FMirror = true;
    return;
  }

  // The vertices of an open poly-line.
  if (FContinuing && FEntity == deVertex) {
    if (!number) return;
    if (code == 10) VertexX(real);
    if (code == 20 && FVertexHasX) VertexY(real);
    if (code == 42) FCurBulge = real;
    return;
  }

  if (InBlocks() && FBlock && FBlockHeader) {
    if (code == 2 && G.Kind == lkText) {
      FBlock->srName = G.TextValue;
      FMember = nullptr;
      return;
    }
    if ((code == 10 || code == 20) && number) {
      TFPoint& base = FBasePoints[FBlock];
      (code == 10 ? base.X : base.Y) = real;
      return;
    }
  }
  if (!number && !(code == 1 || code == 2)) return;
  if (code == 10) FLastPt.X = real;
  if (code == 20) FLastPt.Y = real;

  TVectSymbol* sym = CurSymbol();
  const bool blocks = InBlocks();
  switch (static_cast<TDxfEntity>(FEntity)) {
    case deLine:
      if (blocks) {
        if (!sym) return;
        TSymbLine& l = sym->Line();
        if (code == 10) l.lineSXY.X = real;
        if (code == 20) l.lineSXY.Y = real;
        if (code == 11) l.lineEXY.X = real;
        if (code == 21) l.lineEXY.Y = real;
        if (code == 39) sym->srLineWidth = real;
      } else if (FObj) {
        TObjLine& l = FObj->Line();
        if (code == 10) l.oLineSXY.X = real;
        if (code == 20) l.oLineSXY.Y = real;
        if (code == 11) l.oLineEXY.X = real;
        if (code == 21) l.oLineEXY.Y = real;
        if (code == 39) FObj->objVectSymbId = RoundSymbol(real);
      }
      return;
    case deArc:
      if (code == 10) FCentre.X = real;
      if (code == 20) FCentre.Y = real;
      if (code == 40) FRadius = real;
      if (code == 50) FStartAng = real;
      if (code == 51) FEndAng = real;
      if (code == 39) {
        if (blocks && sym) sym->srLineWidth = real;
        if (!blocks && FObj) FObj->objVectSymbId = RoundSymbol(real);
      }
      if (code == 10 || code == 20 || code == 40 || code == 50 || code == 51) UpdateArc();
      return;
    case deCircle:
    case deEllipse:
      if (!sym) return;
      if (code == 10) (blocks ? sym->Ellipse().ellipseCXY.X : FObj->Shape().oCXY.X) = real;
      if (code == 20) (blocks ? sym->Ellipse().ellipseCXY.Y : FObj->Shape().oCXY.Y) = real;
      if (FEntity == deCircle) {
        if (code == 40) sym->Ellipse().ellipseRadX = real;
        return;
      }
      if (code == 11) FMajor.X = real;
      if (code == 21) FMajor.Y = real;
      if (code == 40) {
        FRatio = real;
        FHasRatio = true;
      }
      if (code == 41) FParam0 = real;
      if (code == 42) FParam1 = real;
      if (code == 11 || code == 21 || code == 40) UpdateEllipse();
      return;
    case dePoint:
    case deVertex:
      if (!sym) return;
      if (code == 10) (blocks ? sym->Point().ptXY.X : FObj->Shape().oCXY.X) = real;
      if (code == 20) (blocks ? sym->Point().ptXY.Y : FObj->Shape().oCXY.Y) = real;
      return;
    case deLwPolyline:
      if (FPolyOpen && FPolyLw) LwVertexGroup(code, real);
      return;
    case dePolyline:
      if (!FPolyOpen) return;
      if (code == 70) FPolyClosed = (G.IntValue & 1) != 0;
      if (code == 40) FPolySym->srLineWidth = real;
      if (code == 41) FPolySym->MixList().mixPolyLineHeight = real;
      return;
    case deSolid: {
      if (!sym) return;
      TVecPointList& pts = sym->PointList().Points;
      auto set = [&](int32_t n, bool x) {
        if (TFPoint* p = NthPoint(pts, n)) (x ? p->X : p->Y) = real;
      };
      switch (code) {
        case 10: set(0, true); break;
        case 20: set(0, false); break;
        case 11: set(1, true); break;
        case 21: set(1, false); break;
        case 12: set(2, true); set(3, true); break;
        case 22: set(2, false); set(3, false); break;
        case 13: set(2, true); break;
        case 23: set(2, false); break;
        default: break;
      }
      return;
    }
    case deText: {
      if (!sym || sym->srSymbTp != stText) return;
      TSymbText& t = sym->Text();
      switch (code) {
        case 1:
          if (G.Kind == lkText) t.pText = G.TextValue;
          else t.pText = G.Kind == lkInteger ? Format("%d", G.IntValue) : Format("%g", G.RealValue);
          break;
        case 10: t.txAnchorXY.X = real; break;
        case 20: t.txAnchorXY.Y = real; break;
        case 40: t.chrHeight = t.chrWidth = real; break;
        case 41: t.chrWFactor = real; break;
        case 50: sym->srDeg = real; break;
        case 72: FHJust = std::clamp(static_cast<int32_t>(std::lrint(real)), 0, 5); break;
        case 73: FVJust = std::clamp(static_cast<int32_t>(std::lrint(real)), 0, 3); break;
        case 11: FAlign.X = real; FHasAlignX = true; break;
        case 21: FAlign.Y = real; FHasAlignY = true; break;
        case 71:
          if ((static_cast<int32_t>(real) & 2) != 0) FBackward = true;
          break;
        default: break;
      }
      if (code == 1 || code == 40 || code == 41 || code == 11 || code == 21 || code == 72 || code == 73)
        UpdateTextAnchor();
      return;
    }
    case deInsert:
      if (blocks) {
        TNestedInsert* n = CurrentNested();
        if (!n) return;
        if (code == 2 && G.Kind == lkText) n->Name = G.TextValue;
        if (!number) return;
        if (code == 10) n->At.X = real;
        if (code == 20) n->At.Y = real;
        if (code == 41) n->Scale.X = real;
        if (code == 42) n->Scale.Y = real;
        if (code == 50) n->Deg = real;
        n->Grid.Read(code, real);
        return;
      }
      if (code == 2 && G.Kind == lkText && !FObj) {
        for (std::size_t i = 0; i < FSymbols.size(); ++i) {
          const TVectSymbol& s = FSymbols[i];
          if ((s.srSymbTp == stSymbolGroup || s.srSymbTp == stMixPolyLine) && s.srName &&
              SameTextAscii(*s.srName, G.TextValue)) {
            NewObject(otShape, static_cast<int32_t>(i));
            FObj->Shape().oScaleXY = {};
            break;
          }
        }
        return;
      }
      if (!FObj) return;
      if (code == 10) FObj->Shape().oCXY.X = real;
      if (code == 20) FObj->Shape().oCXY.Y = real;
      if (code == 41) FObj->Shape().oScaleXY.X = real;
      if (code == 42) FObj->Shape().oScaleXY.Y = real;
      if (code == 50) FInsertDeg = real;
      FGrid.Read(code, real);
      return;
    default:
      return;
  }
}

}  // namespace lumitra

// ---------------------------------------------------------------- the run

bool TVectDXFManager::LoadDXF_TVectLayer(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                         TValueUnit aFileDataUnit, const TValueUnit* pAssignDataUnit,
                                         TCharCode TextCode) {
  using lumitra::Format;
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size()) || aLyr < 0 ||
      aLyr >= static_cast<int32_t>(aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size()))
    return false;
  TVectLayer& layer = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
  lumitra::TServiceRef<TCrsFileManager> files;
  const std::string shortName = lumitra::StartLayerRead(layer, vtDXF, fn, aFileDataUnit);
  if (!files->CrsFileExists(fn)) return false;

  FStringConvertProc = TCrsFileManager::GetCharCodeConvertProc(TextCode);
  lumitra::TServiceRef<TVectManager> vectManager;
  const auto unitName = [](TValueUnit u) {
    const auto i = static_cast<std::size_t>(u);
    return i < ValueUnitNames.size() ? ValueUnitNames[i] : "";
  };

  lumitra::TBusyCursor busy;
  struct TEndProgress {
    const TVectDXFManager& s;
    ~TEndProgress() {
      if (s.FOnRunningProgress) s.FOnRunningProgress("", 0, nullptr);
    }
  } endProgress{*this};
  const double fileBytes = files->FileSizeMegaByte(fn) * TCrsFileManager::MegaByte;
  const uint32_t startTick = lumitra::GetTickCount();
  Log(Format("   SysMem:%.3f MB, FileSize:%.3f MB", files->AvailableSystemMemoryMegaBytes(),
             fileBytes / TCrsFileManager::MegaByte));
  Log(Format("*** %s %s %s", MessageVerbs[0], fn.c_str(), MessageVerbs[37]));
  Log(Format("   %s %s... Unit:%s", MessageVerbs[0], shortName.c_str(), unitName(aFileDataUnit)));

  int32_t newBlock = 0;
  TVectManager::NewOneTLayerBlock(layer, newBlock, Format("Blk%d_%d", static_cast<int32_t>(layer.LyrBlocks.size()), 0));
  int32_t newBool = 0;
  TVectManager::NewOneTBooleanLayer(layer.LyrBlocks[static_cast<std::size_t>(newBlock)], newBool, baOr);

  lumitra::TTextLineFile file;
  if (!file.Open(fn)) {
    Log(Format("*** %s %s %s", MessageVerbs[0], fn.c_str(), MessageAdjectives[5]));
    return false;
  }
  try {
    lumitra::TDxfReader reader(*this, aVectCam, aStep, aLyr, aFileDataUnit);
    std::string line;
    std::size_t length = 0;
    int32_t lineNo = 0;
    double bytes = 0.0;
    while (lumitra::ReadFormatLine(file, line, length)) {
      ++lineNo;
      bytes += static_cast<double>(length);
      if (FOnRunningProgress && lineNo % lumitra::ProgressStride == 0 && fileBytes > 0.0)
        FOnRunningProgress(Format("%s %s...", MessageVerbs[0], "DXF"),
                           static_cast<uint8_t>(std::min(std::lrint(bytes / fileBytes * 100.0), 99L) + 1), nullptr);
      try {
        reader.LineStep(line);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception&) {
        Log(Format("   ln:%d, %s", lineNo, line.c_str()));
      }
    }
    reader.Finish();
    for (const auto& [name, count] : reader.Skipped())
      Log(Format("   Skipped %s: %d", name.c_str(), count));
    layer.LyrVectSymbols.clear();
    layer.LyrVectSymbols.reserve(reader.Symbols().size());
    for (const TVectSymbol& s : reader.Symbols()) {
      TVectSymbol& d = layer.LyrVectSymbols.emplace_back();
      TVectManager::Assign_TVectSymbol(d, s, std::string(), false);
    }
    Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - startTick)));

    if (!TVectQueryer::IsEmpty_TVectLayer(layer)) {
      if (FConvertXXXPolyLineToXXXPolygon) {
        std::function<void(TVectSymbol&)> close = [&](TVectSymbol& s) {
          switch (s.srSymbTp) {
            case stMixPolyLine: {
              TFPoint first;
              lumitra::TLineCurveList& list = s.MixList().MixPoly;
              const TFPoint* last = lumitra::LastPointOf(list);
              if (last && lumitra::FirstPointOf(list, first) && TM2dQueryer::IsEqual_TFPoint(first, *last)) {
                s.srSymbTp = stMixPolygon;
                if (s.srName) s.srName = "MixPolyLine2MixPolygon";
              }
              break;
            }
            case stPolyLine: {
              const lumitra::TVecPointList& pts = s.PointList().Points;
              if (pts.Count() > 2 && TM2dQueryer::IsEqual_TFPoint(pts.head()->XY, pts.tail()->XY)) {
                s.srSymbTp = stPolygon;
                if (s.srName) s.srName = "MixPolygon2MixPolyline";
              }
              break;
            }
            case stSymbolGroup:
              for (TVectSymbol& m : s.Group().SymbolGrp) close(m);
              break;
            default:
              break;
          }
        };
        for (TVectSymbol& s : layer.LyrVectSymbols) close(s);
        lumitra::TServiceRef<TVectEditor> editor;
        editor->Convert_LinesArcsObjectToMixPolygon(aVectCam, aStep, aLyr);
        Log(Format("   %s %s %s...", "xxxPolyLine", MessageVerbs[29], "xxxPolygon"));
      }
      if (FConvertToSolidPolygon) {
        vectManager->Convert_XXXPolyLineToLineArcObject(aVectCam, aStep, aLyr, true);
        vectManager->Convert_ContinueLineArcsToMixPolygon(aVectCam, aStep, aLyr, true);
      }
      // The conversions mark the objects they replace as deleted; a read
      // layer holds no deleted objects.
      for (TLayerBlock& block : layer.LyrBlocks)
        for (TBooleanLayer& bl : block.lbBooleanLayers)
          for (TVectObject* o : bl.BLyrObjects.Nodes())
            if (o->objStates.Contains(ssDel)) TVectManager::Delete_TVectObjectList(bl.BLyrObjects, o);
    }
    Log(Format("   %s %s %s...", MessageVerbs[26], MessageAdjectives[6], MessageNouns[28]));
    vectManager->Merge_SameSizeSimpleShape(layer, 0.0);
    TVectManager::ClearUnUsedSymbols0(layer);
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    TVectQueryer::GetMinMax_TVectLayer(layer, minX, minY, maxX, maxY, layer.LyrDataUnit, &aVectCam, &aStep, &aLyr,
                                       nullptr);
    if (layer.LyrName.empty()) layer.LyrName = shortName;
    if (pAssignDataUnit) TVectManager::ChangeDataUnit_TVectLayer(layer, *pAssignDataUnit);
    const bool result = !TVectQueryer::IsEmpty_TVectLayer(layer);
    Log(Format("   DataUnit: %s -> %s", unitName(aFileDataUnit), unitName(layer.LyrDataUnit)));
    Log(Format("*** %s %s %s", MessageVerbs[0], fn.c_str(), MessageAdjectives[4]));
    Log(" ");
    Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - startTick)));
    return result;
  } catch (const std::exception&) {
    Log(Format("*** %s %s %s", MessageVerbs[0], fn.c_str(), MessageAdjectives[5]));
    return false;
  }
}
