// DPF aperture definitions and blocks: a definition "A<n>=type,parameters"
// becomes a symbol of the layer's table (the current aperture) or a block of
// the service's block tree; after the last line the tree becomes
// step-and-repeat placements of the layer's blocks.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Format.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "ScopeRestore.h"
#include "StringManager.h"
#include "TextFields.h"
#include "VectDpfReader.h"
#include "VectQueryer.h"
#include "VectSymbolCreator.h"

namespace lumitra {

namespace {

constexpr TColor WhiteColour = 0xFFFFFF;

// The height of a text aperture without a size, in inch.
constexpr double DefaultTextHeightInch = 0.1;
// Width of a character per unit of height.
constexpr double TextWidthFactor = 0.8421;

bool IsShapeCode(const std::string& aCode) { return aCode == "RR" || aCode == "SS" || aCode == "SR" || aCode == "RS"; }

}  // namespace

pDpfBlock TDpfReader::OpenBlockAt(int32_t aDepth) const {
  if (aDepth < 0 || aDepth >= OpenBlockCount) return nullptr;
  return FOpenBlocks[static_cast<std::size_t>(aDepth)];
}

void TDpfReader::SetOpenBlock(int32_t aDepth, pDpfBlock aBlock) {
  if (aDepth < 0 || aDepth >= OpenBlockCount) return;
  FOpenBlocks[static_cast<std::size_t>(aDepth)] = aBlock;
}

double TDpfReader::FieldLength(const std::vector<std::string>& aFields, std::size_t i) const {
  if (i >= aFields.size() || aFields[i].empty()) return 0.0;
  return ToLength(aFields[i]);
}

// ---------------------------------------------------------------- definitions

void TDpfReader::TokeniseDpfApertureDefinition(const std::string& aLine, int32_t& aPos, std::string& aName,
                                               std::vector<std::string>& aFields) {
  aName.clear();
  aFields.clear();
  TStringManager::GetNextField(aLine, "=", aPos, aName, true);
  if (Ch(aPos) == '=') ++aPos;
  std::string type;
  TStringManager::GetNextField(aLine, " ,", aPos, type, true);
  if (type.empty()) return;
  aFields.push_back(type);
  const auto readFields = [&](int count) {
    for (int k = 0; k < count; ++k) {
      std::string f;
      TStringManager::GetNextField(aLine, " ,", aPos, f, true);
      aFields.push_back(f);
    }
  };
  switch (DpfApertureTypeOf(type)) {
    case TDpfApertureType::Circle:
    case TDpfApertureType::Square:
    case TDpfApertureType::Octagon:
      readFields(1);
      break;
    case TDpfApertureType::Rectangle:
      readFields(2);
      break;
    case TDpfApertureType::Box:
      readFields(3);
      break;
    case TDpfApertureType::Thermal:
      readFields(6);
      break;
    case TDpfApertureType::Donut: {
      readFields(2);
      std::string code;
      if (Ch(aPos - 1) == ' ')
        code = "RR";
      else
        TStringManager::GetNextField(aLine, " ,", aPos, code, true);
      code = UpperCaseAscii(code);
      if (!IsShapeCode(code)) {
        if (code == "REVERSE") FReverse = 1;
        code = "RR";
      }
      aFields.push_back(code);
      break;
    }
    case TDpfApertureType::Text: {
      const std::size_t p = aLine.find("(\"");
      const std::size_t q = p == std::string::npos ? std::string::npos : aLine.find("\")", p + 1);
      std::string text;
      if (p != std::string::npos && q != std::string::npos) {
        text = aLine.substr(p, q + 2 - p);
        aPos = static_cast<int32_t>(q) + 3;
      }
      aFields.push_back(text);
      readFields(1);
      break;
    }
    case TDpfApertureType::Contour: {
      const std::size_t at = aLine.find("STROKE");
      if (at != std::string::npos && static_cast<int32_t>(at) + 1 == aPos) readFields(1);
      break;
    }
    case TDpfApertureType::Complex: {
      const std::size_t at = aLine.find('A');
      if (at != std::string::npos && static_cast<int32_t>(at) + 1 == aPos) readFields(1);
      break;
    }
    case TDpfApertureType::Block:
      if (UpCaseAscii(Ch(aPos)) == 'A') readFields(1);
      break;
    case TDpfApertureType::None:
      break;
  }
}

void TDpfReader::ParseDpfApertureDefinition(const std::vector<std::string>& aFields, const std::string& aName) {
  FApertureIndex = -1;
  if (aFields.empty()) return;
  const std::string name =
      FFillGroup ? Format("%s_%s%d", aName.c_str(), "@", static_cast<int32_t>(FLayer.LyrVectSymbols.size())) : aName;
  const TDpfApertureType type = DpfApertureTypeOf(aFields[0]);
  TVectSymbol s;
  switch (type) {
    case TDpfApertureType::None:
      return;
    case TDpfApertureType::Block:
      MakeDpfBlock(aFields, name);
      return;
    case TDpfApertureType::Circle:
      TVectManager::Create_TVectSymbol(s, name, stEllipse, WhiteColour);
      if (aFields.size() > 1 && !aFields[1].empty()) {
        s.Ellipse().ellipseRadX = FieldLength(aFields, 1) / 2.0;
        s.Ellipse().ellipseRadY = 0.0;
      }
      break;
    case TDpfApertureType::Rectangle: {
      TVectManager::Create_TVectSymbol(s, name, stRect, WhiteColour);
      const double w = FieldLength(aFields, 1);
      s.Rect().rectRadX = w / 2.0;
      s.Rect().rectRadY = w / 2.0;
      if (aFields.size() > 2 && !aFields[2].empty()) s.Rect().rectRadY = FieldLength(aFields, 2) / 2.0;
      break;
    }
    case TDpfApertureType::Square:
      TVectManager::Create_TVectSymbol(s, name, stRect, WhiteColour);
      s.Rect().rectRadX = s.Rect().rectRadY = FieldLength(aFields, 1) / 2.0;
      break;
    case TDpfApertureType::Donut: {
      const double outer = FieldLength(aFields, 1);
      const double inner = FieldLength(aFields, 2);
      const std::string code = aFields.size() > 3 ? aFields[3] : std::string("RR");
      if (code == "SR") {
        TVectManager::Create_TVectSymbol(s, name, stOdbSqrRndDonut, WhiteColour);
        s.OdbDonut().odbDonutOutWDia = outer;
        s.OdbDonut().odbDonutInnHDia = inner;
      } else {
        TVectManager::Create_TVectSymbol(s, name, code == "SS" ? stSqrDonut : stRndDonut, WhiteColour);
        s.Donut().donutOutRad = outer / 2.0;
        s.Donut().donutInnRad = inner / 2.0;
      }
      break;
    }
    case TDpfApertureType::Box:
      MakeBoxSymbol(s, aFields, name);
      break;
    case TDpfApertureType::Octagon: {
      TVectManager::Create_TVectSymbol(s, name, stOdbOctagon, WhiteColour);
      const double size = FieldLength(aFields, 1);
      s.OdbSide().odbSideWidth = s.OdbSide().odbSideHeight = size;
      s.OdbSide().odbSideRad = size / (2.0 + std::sqrt(2.0));
      break;
    }
    case TDpfApertureType::Thermal: {
      const std::string code = aFields.size() > 6 ? UpperCaseAscii(aFields[6]) : std::string();
      TVectSymbolType t = stOdbRndThermalRnd;
      if (code == "RS")
        t = stOdbRndThermalSqr;
      else if (code == "SR")
        t = stOdbSqrThermal;
      else if (code == "SS")
        t = stOdbSqrThermalOpen;
      TVectManager::Create_TVectSymbol(s, name, t, WhiteColour);
      TSymbOdbThermal& th = s.OdbThermal();
      th.odbThmlOutDiaW = FieldLength(aFields, 1);
      th.odbThmlInnDiaH = FieldLength(aFields, 2);
      th.odbThmlSpokeGap = FieldLength(aFields, 3);
      if (aFields.size() > 4 && !aFields[4].empty())
        th.odbThmlSpokeNum = static_cast<uint8_t>(std::clamp(StrictFieldToInt(aFields[4]), 0, 255));
      if (aFields.size() > 5 && !aFields[5].empty())
        th.odbThmlSpokeAngle = static_cast<float>(StrictFieldToFloat(aFields[5]));
      break;
    }
    case TDpfApertureType::Text:
      MakeTextSymbol(s, aFields, name);
      break;
    case TDpfApertureType::Contour: {
      TVectManager::Create_TVectSymbol(s, name, stIslandHoleSurface, WhiteColour);
      for (std::size_t i = aFields.size(); i-- > 1;) {
        const std::size_t at = UpperCaseAscii(aFields[i]).find("STROKE=");
        if (at == std::string::npos) continue;
        const std::string value = aFields[i].substr(at + 7);
        s.srLineWidth = value.empty() ? 0.0 : ToLength(value);
        break;
      }
      break;
    }
    case TDpfApertureType::Complex:
      // References to other apertures are looked up by name, without effect.
      TVectManager::Create_TVectSymbol(s, name, stSymbolGroup, WhiteColour);
      break;
  }
  int32_t index = -1;
  FVectManager->Add_TDynVectSymbols(FLayer.LyrVectSymbols, s, &index);
  FApertureIndex = index;
  if (FFillGroup) FLayer.LyrVectSymbols[static_cast<std::size_t>(index)].srStates.Include(ssHide);
  if (type == TDpfApertureType::Contour) AddDpfFlashObject(TFPoint{0.0, 0.0});
}

void TDpfReader::MakeBoxSymbol(TVectSymbol& aSymbol, const std::vector<std::string>& aFields,
                               const std::string& aName) {
  const double w = FieldLength(aFields, 1);
  const double h = FieldLength(aFields, 2);
  const std::string corner = aFields.size() > 3 ? aFields[3] : std::string();
  const std::size_t eq = corner.find('=');
  const std::string word = UpperCaseAscii(corner.substr(0, eq));
  const std::string value = eq == std::string::npos ? std::string() : corner.substr(eq + 1);
  // The value up to a blank or ":" and, for cut corners, the one after ":".
  int32_t p = 1;
  std::string first;
  std::string second;
  TStringManager::GetNextField(value, " :", p, first, false);
  if (p <= static_cast<int32_t>(value.size()) && value[static_cast<std::size_t>(p - 1)] == ':') {
    ++p;
    TStringManager::GetNextField(value, " ", p, second, false);
  }
  const auto island = [&](TVectSymbol& group) {
    TVectSymbol rect;
    TVectManager::Create_TVectSymbol(rect, Format("%s-%s", aName.c_str(), "rect"), stRect, WhiteColour);
    rect.Rect().rectRadX = w / 2.0;
    rect.Rect().rectRadY = h / 2.0;
    TVectManager::Add_TVectSymbolList(group.Group().SymbolGrp, rect);
  };
  // Four holes of one kind at the corners, d in from both sides.
  const auto cornerHoles = [&](double d, const char* suffix, TVectSymbolType type, auto shape) {
    const TFPoint centres[4] = {{d - w / 2.0, h / 2.0 - d}, {d - w / 2.0, d - h / 2.0},
                                {w / 2.0 - d, d - h / 2.0}, {w / 2.0 - d, h / 2.0 - d}};
    for (const TFPoint& c : centres) {
      TVectSymbol hole;
      TVectManager::Create_TVectSymbol(hole, Format("%s-%s", aName.c_str(), suffix), type, WhiteColour);
      shape(hole, c);
      hole.srIslandHole = ihHole;
      TVectManager::Add_TVectSymbolList(aSymbol.Group().SymbolGrp, hole);
    }
  };
  if (word == "R" || word == "ROUNDED") {
    TVectManager::Create_TVectSymbol(aSymbol, aName, stRndRect, WhiteColour);
    aSymbol.Rect().rectRadX = w / 2.0;
    aSymbol.Rect().rectRadY = h / 2.0;
    if (!first.empty()) aSymbol.Rect().rectCornerRad = ToLength(first);
  } else if (word == "S" || word == "STRAIGHT") {
    TVectManager::Create_TVectSymbol(aSymbol, aName, stOdbRndRect, WhiteColour);
    aSymbol.OdbRect().odbRectCorners = TCorners::All();
    aSymbol.OdbRect().odbRectRadX = w / 2.0;
    aSymbol.OdbRect().odbRectRadY = h / 2.0;
    if (!first.empty()) aSymbol.OdbRect().odbRectCornerRad = ToLength(first);
  } else if (word == "A" || word == "ANTIQUE") {
    FSvc.Log("DPF 凹圓角方形 轉成 stIslandHoleSurface");
    TVectManager::Create_TVectSymbol(aSymbol, aName, stIslandHoleSurface, WhiteColour);
    island(aSymbol);
    if (!first.empty()) {
      const double r = std::min(ToLength(first), std::min(w / 2.0, h / 2.0));
      cornerHoles(r, "circle", stEllipse, [r](TVectSymbol& hole, const TFPoint& c) {
        hole.Ellipse().ellipseCXY = c;
        hole.Ellipse().ellipseRadX = r;
        hole.Ellipse().ellipseRadY = 0.0;
      });
    }
  } else if (word == "C" || word == "CUT") {
    FSvc.Log("DPF 凹直角方形 轉成 stIslandHoleSurface");
    TVectManager::Create_TVectSymbol(aSymbol, aName, stIslandHoleSurface, WhiteColour);
    island(aSymbol);
    if (!first.empty()) {
      const double limit = std::min(w / 2.0, h / 2.0);
      const double a = std::min(ToLength(first), limit);
      const double b = second.empty() ? a : std::min(ToLength(second), limit);
      cornerHoles(a, "rect", stRect, [a, b](TVectSymbol& hole, const TFPoint& c) {
        hole.Rect().rectCXY = c;
        hole.Rect().rectRadX = a;
        hole.Rect().rectRadY = b;
      });
    }
  } else {
    TVectManager::Create_TVectSymbol(aSymbol, aName, stNone, WhiteColour);
  }
}

void TDpfReader::MakeTextSymbol(TVectSymbol& aSymbol, const std::vector<std::string>& aFields,
                                const std::string& aName) {
  const std::string field = aFields.size() > 1 ? aFields[1] : std::string();
  const std::size_t p = field.find("(\"");
  const std::size_t q = field.find("\")");
  std::string text;
  if (p != std::string::npos && q != std::string::npos && p < q) {
    text = field.substr(p + 2, q - p - 2);
  } else {
    text = field;
    std::erase_if(text, [](char c) { return c == '(' || c == ')' || c == '"'; });
  }
  double height = 0.0;
  TM2dUnitSwitcher::UnitSwitchFromA2B(DefaultTextHeightInch, uInch, FLayerUnit, height);
  double width = TextWidthFactor * height;
  const std::string size = aFields.size() > 2 ? aFields[2] : std::string();
  int32_t pos = 1;
  std::string part;
  TStringManager::GetNextField(size, ":", pos, part, false);
  if (!part.empty()) {
    height = ToLength(part);
    width = TextWidthFactor * height;
  }
  if (pos <= static_cast<int32_t>(size.size()) && size[static_cast<std::size_t>(pos - 1)] == ':') {
    ++pos;
    std::string widthPart;
    TStringManager::GetNextField(size, " ", pos, widthPart, false);
    if (!widthPart.empty()) width = ToLength(widthPart);
  }
  TVectSymbolCreator::CreateOdbText(FCam, aSymbol, text, aName, width, height);
  if (aSymbol.srSymbTp == stText) aSymbol.Text().chrWFactor = 1.0;
}

void TDpfReader::ClassifyDpfSurfaceMembers() {
  TVectSymbol* ap = Aperture();
  if (!ap || ap->srSymbTp != stIslandHoleSurface) return;
  TVectSymbolList& members = ap->Group().SymbolGrp;
  if (members.Count() < 2) return;
  for (TVectSymbol& m : members) TVectQueryer::GetMinMax_TVectSymbol01(m, uInch, nullptr, nullptr, nullptr);
  const TFRect reference = members.head()->srMinMax;
  for (TVectSymbol* m = members.head()->next; m; m = m->next) {
    const TFPoint lowerLeft{m->srMinMax.Left, m->srMinMax.Bottom};
    m->srIslandHole = TM2dQueryer::InSideTFRect(lowerLeft, reference) ? ihHole : ihIsland;
  }
}

// ---------------------------------------------------------------- blocks

void TDpfReader::MakeDpfBlock(const std::vector<std::string>& aFields, const std::string& aName) {
  FBlockDepth = FDepth;
  SetOpenBlock(FDepth, nullptr);
  const bool reference = aFields.size() > 1 && !aFields[1].empty() && UpCaseAscii(aFields[1][0]) == 'A';
  if (!reference) TVectManager::NewOneTLayerBlock(FLayer, FBlockIndex, Format("DPFBlk_%s", aName.c_str()));
  auto block = std::make_unique<TDpfBlock>();
  block->dbBlkName = aName;
  block->dbBlockDepth = FDepth;
  const pDpfBlock raw = block.get();
  AddLayerBlockToBlock(raw, FBlockIndex);
  if (pDpfBlock parent = FDepth >= 1 ? OpenBlockAt(FDepth - 1) : nullptr)
    parent->dbChildBlocks.push_back(std::move(block));
  else
    FSvc.FDpfBlockList.push_back(std::move(block));
  if (reference) raw->dbPReferenceBlk = LookupDpfBlock(aFields[1]);
  FAllBlocks.push_back(raw);
  SetOpenBlock(FDepth, raw);
}

// The end of a reference chain. References always point to blocks defined
// earlier, so a chain cannot turn back on itself; the count is a second
// guard all the same.
static const TDpfBlock* ContentBlockOf(const TDpfBlock* aBlock) {
  const TDpfBlock* b = aBlock;
  for (std::size_t n = 0; b->dbPReferenceBlk && b->dbPReferenceBlk != b && n < 100000; ++n) b = b->dbPReferenceBlk;
  return b;
}

pDpfBlock TDpfReader::LookupDpfBlock(const std::string& aName) const {
  for (pDpfBlock b : FAllBlocks)
    if (SameTextAscii(b->dbBlkName, aName)) return const_cast<pDpfBlock>(ContentBlockOf(b));
  return nullptr;
}

void TDpfReader::AddLayerBlockToBlock(pDpfBlock aBlock, int32_t aIndex) const {
  if (!aBlock || aIndex < 0 || static_cast<std::size_t>(aIndex) >= FLayer.LyrBlocks.size()) return;
  if (std::find(aBlock->dbLayerBlockIDs.begin(), aBlock->dbLayerBlockIDs.end(), aIndex) !=
      aBlock->dbLayerBlockIDs.end())
    return;
  aBlock->dbLayerBlockIDs.push_back(aIndex);
}

void TDpfReader::ReverseDpfBlock(pDpfBlock aBlock) {
  aBlock->dbReverse = true;
  for (int32_t id : aBlock->dbLayerBlockIDs) {
    if (id < 0 || static_cast<std::size_t>(id) >= FLayer.LyrBlocks.size()) continue;
    TDynBooleanLayers& bls = FLayer.LyrBlocks[static_cast<std::size_t>(id)].lbBooleanLayers;
    if (bls.empty() || bls.front().BLyrBool == baNot) continue;
    for (TBooleanLayer& bl : bls) bl.BLyrBool = bl.BLyrBool == baOr ? baNot : baOr;
  }
}

void TDpfReader::HideDpfBlock(const TDpfBlock& aBlock) {
  for (int32_t id : aBlock.dbLayerBlockIDs)
    if (id >= 0 && static_cast<std::size_t>(id) < FLayer.LyrBlocks.size())
      FLayer.LyrBlocks[static_cast<std::size_t>(id)].lbStates.Include(ssHide);
  for (const auto& child : aBlock.dbChildBlocks) HideDpfBlock(*child);
}

// The content blocks being placed, outermost first, and the placements
// made by the read so far. A block reached again on its own way down (a
// block that places itself), nesting past the model's limit of 50 levels or
// placements past the model's 2,000,000 are not placed: each level can
// multiply the placements, so a small file could otherwise ask for more
// than memory holds.
namespace {
struct TBlockPlacementWalk {
  std::vector<const TDpfBlock*> Path;
  std::size_t Placements = 0;
};
TBlockPlacementWalk& PlacementWalk() {
  thread_local TBlockPlacementWalk walk;
  return walk;
}
}  // namespace

void TDpfReader::DpfBlocksToLayerBlocks() {
  const TDpfBlockList& list = FSvc.FDpfBlockList;
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i]->dbFlashXYs.empty()) HideDpfBlock(*list[i]);
  PlacementWalk().Placements = 0;
  for (std::size_t i = list.size(); i-- > 0;) DpfBlockToStepRepeats(nullptr, *list[i]);
}

void TDpfReader::DpfBlockToStepRepeats(const TStepRepeat* pOuter, const TDpfBlock& aBlock) {
  // One copy per flash: a placement with no copies would vanish where
  // placements are broken out into objects.
  TStepRepeat tmpl = IdentityStepRepeat;
  tmpl.srCcwRotDeg = aBlock.dbRotateDegree;
  tmpl.srMirrorX = aBlock.dbMirrorX;
  const TDpfBlock& content = *ContentBlockOf(&aBlock);
  TBlockPlacementWalk& walk = PlacementWalk();
  if (walk.Path.size() >= static_cast<std::size_t>(ConstStepRepeatCells) ||
      std::find(walk.Path.begin(), walk.Path.end(), &content) != walk.Path.end())
    return;
  walk.Path.push_back(&content);
  const TScopeExit leave([&] { walk.Path.pop_back(); });
  const auto placement = [&](const TFPoint& at) {
    TStepRepeat p = tmpl;
    p.srShiftXY = at;
    return pOuter ? TM2dStepRepeater::MergeTwoStepRepeats(p, *pOuter) : p;
  };
  for (int32_t id : content.dbLayerBlockIDs) {
    if (id < 0 || static_cast<std::size_t>(id) >= FLayer.LyrBlocks.size()) continue;
    for (const TFPoint& at : aBlock.dbFlashXYs) {
      if (walk.Placements >= static_cast<std::size_t>(ConstArrayCells)) return;
      ++walk.Placements;
      FLayer.LyrBlocks[static_cast<std::size_t>(id)].lbStepRepeats.push_back(placement(at));
    }
  }
  for (const auto& child : content.dbChildBlocks)
    for (const TFPoint& at : aBlock.dbFlashXYs) {
      const TStepRepeat outer = placement(at);
      DpfBlockToStepRepeats(&outer, *child);
    }
}

}  // namespace lumitra
