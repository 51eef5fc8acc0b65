// ODB++ standard symbol names: parsing a name into a pad symbol and
// composing the name of a pad symbol.
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dUnitSwitcher.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectOdbReaderSupport.h"

namespace {

using lumitra::odb::IsOdbNumberChar;

// A value list never holds more than this many values; a name with more is
// refused with the wrong-count log line.
constexpr std::size_t MaxOdbNameValues = 51;

// The kinds of standard names the parser tells apart by prefix.
enum class TNameKind {
  Null, Round, Square, Rect, Oval, Diamond, Ellipse, Octagon, HHexagon, VHexagon, DonutR, DonutS, DonutSR,
  DonutRC, DonutO, Butterfly, SqrButterfly, Triangle, HalfOval, Thr, Ths, SThs, STho, SrThs, RcThs, RcTho, OThs,
  Moire, Hole
};

struct TNamePrefix {
  const char* Prefix;
  TNameKind Kind;
};

// Prefixes by first letter, in the order they are compared.
constexpr std::array<TNamePrefix, 29> NamePrefixes = {{
    {"bfr", TNameKind::Butterfly},  {"bfs", TNameKind::SqrButterfly}, {"donut_rc", TNameKind::DonutRC},
    {"donut_sr", TNameKind::DonutSR}, {"donut_o", TNameKind::DonutO}, {"donut_r", TNameKind::DonutR},
    {"donut_s", TNameKind::DonutS}, {"di", TNameKind::Diamond},       {"el", TNameKind::Ellipse},
    {"hex_l", TNameKind::HHexagon}, {"hex_s", TNameKind::VHexagon},   {"hole", TNameKind::Hole},
    {"moire", TNameKind::Moire},    {"null", TNameKind::Null},        {"oval_h", TNameKind::HalfOval},
    {"oval", TNameKind::Oval},      {"o_ths", TNameKind::OThs},       {"oct", TNameKind::Octagon},
    {"rc_tho", TNameKind::RcTho},   {"rc_ths", TNameKind::RcThs},     {"rect", TNameKind::Rect},
    {"r", TNameKind::Round},        {"sr_ths", TNameKind::SrThs},     {"s_ths", TNameKind::SThs},
    {"s_tho", TNameKind::STho},     {"s", TNameKind::Square},         {"thr", TNameKind::Thr},
    {"ths", TNameKind::Ths},        {"tri", TNameKind::Triangle},
}};

// Matches the whole non-number prefix of the name, ignoring case, against the table. The
// first-letter test only skips entries. For example, "rect" matches, while "round10" has prefix
// "round", finds no entry, and is treated as a user symbol. An empty prefix, as in "10", finds
// nothing.
bool FindNameKind(const std::string& aText, const std::string& aPrefix, TNameKind& aKind) {
  if (aText.empty() || aPrefix.empty()) return false;
  for (const TNamePrefix& p : NamePrefixes) {
    if (p.Prefix[0] != aText[0]) continue;
    if (lumitra::SameTextAscii(aPrefix, p.Prefix)) {
      aKind = p.Kind;
      return true;
    }
  }
  return false;
}

// The runs of non-number characters between the values may only be the
// kind's separators. "x_" is an empty last value (a rounded shape with no
// rounded corner) followed by the rotation.
bool RunsAllowed(std::string_view aRest, bool aHole) {
  // A '.' or a sign before a digit counts as part of a number, so decimals and negative values
  // form no run.
  std::size_t i = 0;
  while (i < aRest.size()) {
    if (IsOdbNumberChar(aRest, i)) {
      ++i;
      continue;
    }
    const std::size_t b = i;
    while (i < aRest.size() && !IsOdbNumberChar(aRest, i)) ++i;
    const std::string_view run = aRest.substr(b, i - b);
    // Hole runs: "hole32xpx2x2" gives the runs "xpx" and "x". Other runs: "rect40x30xr5x12_45"
    // gives "x", "xr", "x" and "_".
    const bool ok = aHole ? (run == "x" || run == "xpx" || run == "xnx" || run == "xvx")
                          : (run == "_" || run == "x" || run == "xc" || run == "xr" || run == "x_");
    if (!ok) return false;
  }
  return true;
}

// Splits at runs of the divider letters.
std::vector<std::string> SplitValues(std::string_view aRest, const char* aDividers) {
  // Divider runs collapse into one split, and a leading divider gives an empty first value. For
  // example, "40x30xr5x12" with "xrc" gives 40, 30, 5 and 12. With "x" only, "40x30x5xr4x34" gives
  // 40, 30, 5, r4 and 34.
  std::vector<std::string> values;
  std::size_t i = 0;
  while (i < aRest.size()) {
    const std::size_t b = i;
    while (i < aRest.size() && !std::strchr(aDividers, aRest[i])) ++i;
    values.emplace_back(aRest.substr(b, i - b));
    while (i < aRest.size() && std::strchr(aDividers, aRest[i])) ++i;
  }
  return values;
}

// Corner digits "1" to "4" anywhere in the value; none given: all four.
TCorners ReadCorners(const std::vector<std::string>& aValues, std::size_t aIndex) {
  // An index past the last value means the name gave no corners value, which selects all four
  // corners.
  if (aIndex >= aValues.size()) return TCorners{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight};
  TCorners corners;
  for (char c : aValues[aIndex]) {
    // Digit d selects TCorner value d-1, the same mapping NameCorners uses for writing. Any other
    // character is ignored, and an empty value selects no corner.
    if (c >= '1' && c <= '4') corners.Include(static_cast<TCorner>(c - '1'));
  }
  return corners;
}

// The number of values each kind accepts, counted after the trailing rotation has been cut from
// the last value. A null name accepts any count.
bool CountAllowed(TNameKind aKind, std::size_t n) {
  switch (aKind) {
    case TNameKind::Null:
      return true;
    case TNameKind::Round:
    case TNameKind::Square:
    case TNameKind::Butterfly:
    case TNameKind::SqrButterfly:
      return n == 1;
    case TNameKind::Rect:
      return n >= 2 && n <= 4;
    case TNameKind::Oval:
    case TNameKind::Diamond:
    case TNameKind::Ellipse:
    case TNameKind::DonutR:
    case TNameKind::DonutSR:
    case TNameKind::Triangle:
    case TNameKind::HalfOval:
      return n == 2;
    case TNameKind::Octagon:
    case TNameKind::HHexagon:
    case TNameKind::VHexagon:
    case TNameKind::DonutO:
      return n == 3;
    case TNameKind::DonutS:
      return n >= 2 && n <= 4;
    case TNameKind::DonutRC:
      return n >= 3 && n <= 5;
    case TNameKind::Thr:
    case TNameKind::Ths:
    case TNameKind::STho:
    case TNameKind::SrThs:
      return n == 5;
    case TNameKind::SThs:
      return n >= 5 && n <= 7;
    case TNameKind::RcThs:
      return n >= 6 && n <= 8;
    case TNameKind::RcTho:
    case TNameKind::OThs:
    case TNameKind::Moire:
      return n == 6;
    case TNameKind::Hole:
      return n == 4;
  }
  return false;
}

// The thermal values every thermal kind starts with: od, id, angle, spokes,
// gap.
void FillThermalStart(lumitra::TSymbOdbThermal& t, const std::vector<std::string>& v,
                      const std::function<double(std::size_t)>& len) {
  // The two diameters and the gap are converted lengths. The angle and the spoke count are taken
  // unconverted.
  t.odbThmlOutDiaW = len(0);
  t.odbThmlInnDiaH = len(1);
  t.odbThmlSpokeAngle = static_cast<float>(lumitra::odb::OdbToFloat(v[2]));
  t.odbThmlSpokeNum = static_cast<uint8_t>(lumitra::odb::OdbToInt(v[3]));
  t.odbThmlSpokeGap = len(4);
}

}  // namespace

// Parses a standard symbol name into aSymbol and returns true. A name with an unknown prefix or
// foreign separators becomes a user-symbol reference with no layer list and index -1. An empty
// name, a null kind, or a wrong value count returns false, the last one logging a message. A value
// that is no number throws lumitra::EConvertError through OdbToFloat or OdbToInt.
bool TVectOdbManager::OdbSymbolNameToSymbol(const std::string& sSymbolText, TVectSymbol& aSymbol,
                                            TValueUnit aNameUnit) {
  using namespace lumitra::odb;
  TVectManager::Release_TVectSymbol(aSymbol);
  if (sSymbolText.empty()) return false;
  // Lower-casing lets the prefix table and the dividers use lower-case letters only.
  const std::string text = TrimBlanks(lumitra::LowerCaseAscii(sSymbolText));
  const std::vector<std::string> words = SplitBlankFields(text);
  if (words.empty()) return false;
  const std::string& name = words[0];
  TValueUnit nameUnit = aNameUnit;
  // A second word "m" or "i" overrides the unit of the name's sizes: micrometres or mils.
  if (words.size() > 1) {
    if (words[1] == "m") nameUnit = uUM;
    else if (words[1] == "i") nameUnit = uMil;
  }

  // The prefix is the leading run of characters that are not number characters. For example,
  // "donut_rc40x30x5" gives "donut_rc".
  std::size_t prefixEnd = 0;
  while (prefixEnd < name.size() && !IsOdbNumberChar(name, prefixEnd)) ++prefixEnd;
  const std::string prefix = name.substr(0, prefixEnd);
  const std::string_view rest = std::string_view(name).substr(prefixEnd);

  TNameKind kind = TNameKind::Null;
  const bool standard = FindNameKind(text, prefix, kind) && RunsAllowed(rest, kind == TNameKind::Hole);
  if (!standard) {
    // The reference carries the whole first word as its name; its layer stays unresolved here.
    TVectManager::Create_TVectSymbol(aSymbol, name, stOutSymbolLayer, 0);
    aSymbol.OutSymbolLayer().pOutSymbolLayers = nullptr;
    aSymbol.OutSymbolLayer().OutSymbolLayerIndex = -1;
    return true;
  }
  // Reached only after the separator check passed, so "null" and "null5" both return false.
  if (kind == TNameKind::Null) return false;

  std::vector<std::string> values;
  switch (kind) {
    case TNameKind::Round:
    case TNameKind::Square:
    case TNameKind::Butterfly:
    case TNameKind::SqrButterfly:
      // The rest is kept whole as the one value.
      if (!rest.empty()) values.emplace_back(rest);
      break;
    case TNameKind::Rect:
      // The rectangle splits at x, r and c, so the "xr" and "xc" markers vanish. Which one was
      // present is recovered later from the name.
      values = SplitValues(rest, "xrc");
      break;
    default:
      values = SplitValues(rest, "x");
      break;
  }
  double rotation = 0.0;
  // The clockwise rotation follows "_" in the last value and is stored counter-clockwise. For
  // example, "rect40x30_90" leaves 40 and 30, and rotation becomes 270. The count bound keeps an
  // over-long list from reaching the conversion.
  if (!values.empty() && values.size() <= MaxOdbNameValues) {
    std::string& last = values.back();
    const std::size_t us = last.find('_');
    if (us != std::string::npos) {
      const double cw = OdbToFloat(std::string_view(last).substr(us + 1));
      last.erase(us);
      rotation = OdbRegularDegree(360.0 - cw);
    }
  }
  if (values.size() > MaxOdbNameValues || !CountAllowed(kind, values.size())) {
    if (FOnOutputLogInfo) {
      // Uses the name as given, before lower-casing.
      FLastMessage = "\"" + sSymbolText + "\"" + lumitra::Format(" has wrong value count ( %d )",
                                                                static_cast<int>(values.size()));
      Log(lumitra::Format("   ln:%d, %s.", FLineCounter, FLastMessage.c_str()));
    }
    return false;
  }

  const TValueUnit actUnit = FActDataUnit;
  // Converts a value from the name's unit into FActDataUnit.
  const std::function<double(std::size_t)> len = [&](std::size_t i) {
    return OdbConvertLength(OdbToFloat(values[i]), nameUnit, actUnit);
  };
  // A rounded kind's corner radius may follow the marker "xr"
  // (donut_rc40x30x5xr4x34); split at "x", the marker's "r" leads the
  // radius value. An "r" before any other value is no marker: that value is
  // no number.
  const auto radius = [&](std::size_t i) {
    std::string_view v = values[i];
    // Only one leading 'r' is dropped; the radius lambda is used only at corner-radius positions.
    if (!v.empty() && v.front() == 'r') v.remove_prefix(1);
    return OdbConvertLength(OdbToFloat(v), nameUnit, actUnit);
  };
  const std::size_t n = values.size();
  auto create = [&](TVectSymbolType aType) { TVectManager::Create_TVectSymbol(aSymbol, name, aType, 0); };

  switch (kind) {
    case TNameKind::Null:
      return false;
    case TNameKind::Round: {
      create(stEllipse);
      const double d = len(0);
      // The name gives the diameter; the symbol keeps radii, so r20 becomes 10 on both axes.
      aSymbol.Ellipse().ellipseRadX = d / 2.0;
      aSymbol.Ellipse().ellipseRadY = d / 2.0;
      break;
    }
    case TNameKind::Square: {
      create(stRect);
      const double a = len(0);
      aSymbol.Rect().rectRadX = a / 2.0;
      aSymbol.Rect().rectRadY = a / 2.0;
      break;
    }
    case TNameKind::Rect:
      // Two values make a plain rectangle. Three or four make a rounded or a chamfered one, told
      // apart by "xc" in the name because the split dropped the markers. With three values the
      // corners default to all four.
      if (n == 2) {
        create(stRect);
        aSymbol.Rect().rectRadX = len(0) / 2.0;
        aSymbol.Rect().rectRadY = len(1) / 2.0;
      } else {
        create(name.find("xc") != std::string::npos ? stOdbChamfRect : stOdbRndRect);
        lumitra::TSymbOdbRect& r = aSymbol.OdbRect();
        r.odbRectRadX = len(0) / 2.0;
        r.odbRectRadY = len(1) / 2.0;
        r.odbRectCornerRad = radius(2);
        r.odbRectCorners = ReadCorners(values, 3);
      }
      break;
    case TNameKind::Oval:
    case TNameKind::Ellipse:
      create(kind == TNameKind::Oval ? stOval : stEllipse);
      aSymbol.Ellipse().ellipseRadX = len(0) / 2.0;
      aSymbol.Ellipse().ellipseRadY = len(1) / 2.0;
      break;
    case TNameKind::Diamond:
      create(stDiamond);
      aSymbol.Rect().rectRadX = len(0) / 2.0;
      aSymbol.Rect().rectRadY = len(1) / 2.0;
      break;
    case TNameKind::Octagon:
    case TNameKind::HHexagon:
    case TNameKind::VHexagon: {
      create(kind == TNameKind::Octagon ? stOdbOctagon : kind == TNameKind::HHexagon ? stOdbHHexagon : stOdbVHexagon);
      lumitra::TSymbOdbSide& s = aSymbol.OdbSide();
      s.odbSideWidth = len(0);
      s.odbSideHeight = len(1);
      s.odbSideRad = len(2);
      break;
    }
    case TNameKind::DonutR:
      create(stRndDonut);
      aSymbol.Donut().donutOutRad = len(0) / 2.0;
      aSymbol.Donut().donutInnRad = len(1) / 2.0;
      break;
    case TNameKind::DonutS:
      if (n == 2) {
        create(stSqrDonut);
        aSymbol.Donut().donutOutRad = len(0) / 2.0;
        aSymbol.Donut().donutInnRad = len(1) / 2.0;
      } else {
        create(stOdbRndSqrDonut);
        lumitra::TSymbOdbDonut& d = aSymbol.OdbDonut();
        d.odbDonutOutWDia = len(0);
        d.odbDonutInnHDia = len(1);
        d.odbDonutCornerRad = radius(2);
        d.odbDonutCorners = ReadCorners(values, 3);
      }
      break;
    case TNameKind::DonutSR:
      create(stOdbSqrRndDonut);
      aSymbol.OdbDonut().odbDonutOutWDia = len(0);
      aSymbol.OdbDonut().odbDonutInnHDia = len(1);
      break;
    case TNameKind::DonutRC:
    case TNameKind::DonutO: {
      // donut_rc needs at least four values to carry a corner radius; donut_o always has three,
      // the last being the line width.
      const bool rounded = kind == TNameKind::DonutRC && n >= 4;
      create(kind == TNameKind::DonutO ? stOdbOvalDonut : rounded ? stOdbRndRectDonut : stOdbRectDonut);
      lumitra::TSymbOdbDonut& d = aSymbol.OdbDonut();
      d.odbDonutOutWDia = len(0);
      d.odbDonutInnHDia = len(1);
      d.odbDonutLineW = len(2);
      if (rounded) {
        d.odbDonutCornerRad = radius(3);
        d.odbDonutCorners = ReadCorners(values, 4);
      }
      break;
    }
    case TNameKind::Butterfly:
    case TNameKind::SqrButterfly:
      create(kind == TNameKind::Butterfly ? stOdbButterfly : stOdbSqrButterfly);
      aSymbol.OdbButterfly().odbBfrDia = len(0);
      break;
    case TNameKind::Triangle:
      create(stOdbTriangle);
      aSymbol.OdbTriangle().odbTriBaseW = len(0);
      aSymbol.OdbTriangle().odbTriHeight = len(1);
      break;
    case TNameKind::HalfOval:
      create(stOdbHalfOval);
      aSymbol.OdbHalfOval().odbHlfOvalWidth = len(0);
      aSymbol.OdbHalfOval().odbHlfOvalHeight = len(1);
      break;
    case TNameKind::Thr:
    case TNameKind::Ths:
    case TNameKind::STho:
    case TNameKind::SrThs:
    case TNameKind::SThs: {
      TVectSymbolType type = stOdbRndThermalRnd;
      if (kind == TNameKind::Ths) type = stOdbRndThermalSqr;
      else if (kind == TNameKind::STho) type = stOdbSqrThermalOpen;
      else if (kind == TNameKind::SrThs) type = stOdbSqrRndThermal;
      else if (kind == TNameKind::SThs) type = n == 5 ? stOdbSqrThermal : stOdbRndSqrThermal;
      create(type);
      lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
      FillThermalStart(t, values, len);
      if (type == stOdbRndSqrThermal) {
        t.odbThmlCornerRad = radius(5);
        t.odbThmlCorners = ReadCorners(values, 6);
      }
      break;
    }
    case TNameKind::RcThs:
    case TNameKind::RcTho: {
      // rc_ths with seven or eight values is rounded; with six it is plain. rc_tho always has six
      // values, the last being the air-gap line width.
      const bool rounded = kind == TNameKind::RcThs && n >= 7;
      create(kind == TNameKind::RcTho ? stOdbRectThermalOpen : rounded ? stOdbRndRectThermal : stOdbRectThermal);
      lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
      FillThermalStart(t, values, len);
      t.odbThmlSpokeAirGapLnW = len(5);
      if (rounded) {
        t.odbThmlCornerRad = radius(6);
        t.odbThmlCorners = ReadCorners(values, 7);
      }
      break;
    }
    case TNameKind::OThs: {
      create(stOdbOvalThermal);
      lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
      // Unlike the other thermals, the line width comes third, before the angle and spoke count.
      t.odbThmlOutDiaW = len(0);
      t.odbThmlInnDiaH = len(1);
      t.odbThmlSpokeAirGapLnW = len(2);
      t.odbThmlSpokeAngle = static_cast<float>(OdbToFloat(values[3]));
      t.odbThmlSpokeNum = static_cast<uint8_t>(OdbToInt(values[4]));
      t.odbThmlSpokeGap = len(5);
      break;
    }
    case TNameKind::Moire: {
      create(stOdbMoire);
      lumitra::TSymbOdbMoire& m = aSymbol.OdbMoire();
      const double rw = len(0);
      const double rg = len(1);
      m.odbMorCXY = {0.0, 0.0};
      m.odbMorRingThickness = rw;
      // The name's ring gap reaches to the middle of the next ring; the
      // symbol keeps the clear gap between two rings.
      m.odbMorRingGap = rg - rw / 2.0;
      m.odbMorRingNum = static_cast<uint8_t>(OdbToInt(values[2]));
      m.odbMorCrossHairThickness = len(3);
      m.odbMorCrossHairLength = len(4);
      // With 2 rings, gap 8 and width 4, the outer diameter is 2 × (2·8 + 3·4) = 56.
      m.odbMorOutDiaW = 2.0 * (m.odbMorRingNum * m.odbMorRingGap + (m.odbMorRingNum + 1) * rw);
      m.odbMorCrossHairEndType = leRound;
      // The line angle turns the cross hair, the one part of the target that
      // shows a turn; a trailing rotation adds to it.
      rotation = OdbRegularDegree(rotation + OdbToFloat(values[5]));
      break;
    }
    case TNameKind::Hole: {
      create(stOdbDrillHole);
      lumitra::TSymbOdbDrillHole& h = aSymbol.OdbDrillHole();
      h.odbHoleDia = len(0);
      const std::string& plating = values[1];
      // A plating value without p, n or v counts as plated. For example, "hole32x2x2x2" has "2" as
      // its plating value.
      if (plating.find('p') != std::string::npos) h.odbHolePlating = plPlated;
      else if (plating.find('n') != std::string::npos) h.odbHolePlating = plNonePlated;
      else if (plating.find('v') != std::string::npos) h.odbHolePlating = plVia;
      else h.odbHolePlating = plPlated;
      h.odbHolePosTol = len(2);
      h.odbHoleNegTol = len(3);
      break;
    }
  }
  // The rotation is counter-clockwise: from the trailing "_" angle, or for a moire the line angle
  // plus that.
  aSymbol.srDeg = rotation;
  return true;
}

// ---------------------------------------------------------------- composing names

namespace {

// A length in the name's unit: mils for inch and mil names, millimetres for
// the metric ones; one decimal, a trailing ".0" dropped.
std::string NameLength(double aValue, TValueUnit aSymbolUnit, TValueUnit aNameUnit) {
  // Converts the value into aNameUnit, then scales it to mils for inch and mil names and to
  // millimetres for metric names. For example, 0.0125 inch becomes 12.5, written "12.5"; 1 mm
  // becomes "1.0", then "1"; -0.04 becomes "-0.0", then "0".
  double v = aValue;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, aSymbolUnit, aNameUnit, v);
  switch (aNameUnit) {
    case uInch:
      v *= 1000.0;
      break;
    case uMil:
    case uMM:
      break;
    case uCM:
      v *= 10.0;
      break;
    case uUM:
      v /= 1000.0;
      break;
  }
  std::string s = lumitra::Format("%.1f", v);
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.erase(s.size() - 2);
  if (s == "-0") s = "0";
  return s;
}

// Up to fifteen significant digits, without trailing zeros.
std::string NameAngle(double aValue) { return lumitra::Format("%.15g", aValue); }

// A single-precision angle in the fewest digits that read back as the same
// single (22.5 and 0.1, not the double expansion of the single).
std::string NameAngle(float aValue) {
  // For example, 22.5f gives "2e+01" (20) and then "22", neither matching, and finally "22.5".
  // Nine digits always read back as the same single, so the fallback is reached only if parsing
  // fails.
  for (int digits = 1; digits < 9; ++digits) {
    const std::string s = lumitra::Format("%.*g", digits, static_cast<double>(aValue));
    double back = 0.0;
    if (lumitra::ParseDouble(s.c_str(), back) && static_cast<float>(back) == aValue) return s;
  }
  return lumitra::Format("%.9g", static_cast<double>(aValue));
}

// The trailing rotation of a turned standard symbol: "_" and the clockwise
// angle; nothing for an unturned one.
std::string NameRotation(double aCcwDeg) {
  // The counter-clockwise turn is written clockwise. For example, 90 gives "_270", which the
  // parser reads back as 90. A turn of 0 normalizes to 0 and writes nothing.
  double cw = 360.0 - aCcwDeg;
  TM2dManager::RegularDegree_Double(cw);
  if (TM2dQueryer::IsEqual_Double(cw, 0.0) || TM2dQueryer::IsEqual_Double(cw, 360.0)) return {};
  return "_" + NameAngle(cw);
}

// Corner digits are written in enum order, so a set of all four corners gives "1234".
std::string NameCorners(TCorners aCorners) {
  std::string s;
  for (TCorner c : {cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight})
    if (aCorners.Contains(c)) s += static_cast<char>('1' + static_cast<int>(c));
  return s;
}

// Values are joined with "x" after the prefix, with no separator between the prefix and the first
// value.
std::string JoinX(const std::string& aPrefix, std::initializer_list<std::string> aValues) {
  std::string s = aPrefix;
  std::size_t i = 0;
  for (const std::string& v : aValues) {
    if (i > 0) s += "x";
    s += v;
    ++i;
  }
  return s;
}

// The end of a rounded or chamfered kind's name: its marker ("xr" or "xc"),
// the corner radius and the corners (xr2x13).
std::string CornerPart(const char* aMarker, const std::string& aRadius, TCorners aCorners) {
  return aMarker + aRadius + "x" + NameCorners(aCorners);
}

}  // namespace

// Composes the standard name of aSymbol, with lengths converted from aSymbolUnit to aNameUnit, and
// appends the turn. It returns false, with sName empty, for types that have no standard name and
// for a layer reference outside its list.
bool TVectOdbManager::SymbolToOdbSymbolName(const TVectSymbol& aSymbol, std::string& sName, TValueUnit aSymbolUnit,
                                            TValueUnit aNameUnit) {
  sName.clear();
  const auto L = [&](double v) { return NameLength(v, aSymbolUnit, aNameUnit); };
  // The five values every thermal name starts with, in the order FillThermalStart reads them back.
  const auto thermal = [&](const char* prefix, const lumitra::TSymbOdbThermal& t) {
    return std::string(prefix) + L(t.odbThmlOutDiaW) + "x" + L(t.odbThmlInnDiaH) + "x" +
           NameAngle(t.odbThmlSpokeAngle) + "x" + lumitra::Format("%d", static_cast<int>(t.odbThmlSpokeNum)) + "x" +
           L(t.odbThmlSpokeGap);
  };
  switch (aSymbol.srSymbTp) {
    case stPoint:
      // A point is written as a round pad of its diameter.
      sName = "r" + L(2.0 * aSymbol.Point().ptRad);
      break;
    case stDiamond:
      sName = JoinX("di", {L(2.0 * aSymbol.Rect().rectRadX), L(2.0 * aSymbol.Rect().rectRadY)});
      break;
    case stRect: {
      const lumitra::TSymbRect& r = aSymbol.Rect();
      // Equal half-sizes make a square name.
      if (TM2dQueryer::IsEqual_Double(r.rectRadX, r.rectRadY)) sName = "s" + L(2.0 * r.rectRadX);
      else sName = JoinX("rect", {L(2.0 * r.rectRadX), L(2.0 * r.rectRadY)});
      break;
    }
    case stRndRect: {
      const lumitra::TSymbRect& r = aSymbol.Rect();
      // No corners part is written; the parser reads a three-value rect as rounded on all four
      // corners.
      sName = JoinX("rect", {L(2.0 * r.rectRadX), L(2.0 * r.rectRadY)}) + "xr" + L(r.rectCornerRad);
      break;
    }
    case stSqrDonut:
    case stRndDonut:
      sName = JoinX(aSymbol.srSymbTp == stSqrDonut ? "donut_s" : "donut_r",
                    {L(2.0 * aSymbol.Donut().donutOutRad), L(2.0 * aSymbol.Donut().donutInnRad)});
      break;
    case stEllipse: {
      const lumitra::TSymbEllipse& e = aSymbol.Ellipse();
      // A zero Y radius is also written as a round pad of the X diameter.
      if (TM2dQueryer::IsEqual_Double(e.ellipseRadY, e.ellipseRadX) || TM2dQueryer::IsEqual_Double(e.ellipseRadY, 0.0))
        sName = "r" + L(2.0 * e.ellipseRadX);
      else sName = JoinX("el", {L(2.0 * e.ellipseRadX), L(2.0 * e.ellipseRadY)});
      break;
    }
    case stOval:
      sName = JoinX("oval", {L(2.0 * aSymbol.Ellipse().ellipseRadX), L(2.0 * aSymbol.Ellipse().ellipseRadY)});
      break;
    case stOutSymbolLayer: {
      const lumitra::TSymbOutSymbolLayer& ref = aSymbol.OutSymbolLayer();
      // The reference must point inside its layer list; that layer's name is the symbol's name.
      if (!ref.pOutSymbolLayers || ref.OutSymbolLayerIndex < 0 ||
          ref.OutSymbolLayerIndex >= static_cast<int32_t>(ref.pOutSymbolLayers->size()))
        return false;
      sName = (*ref.pOutSymbolLayers)[static_cast<std::size_t>(ref.OutSymbolLayerIndex)].LyrName;
      break;
    }
    case stOdbRndRect:
    case stOdbChamfRect: {
      const lumitra::TSymbOdbRect& r = aSymbol.OdbRect();
      sName = JoinX("rect", {L(2.0 * r.odbRectRadX), L(2.0 * r.odbRectRadY)}) +
              CornerPart(aSymbol.srSymbTp == stOdbRndRect ? "xr" : "xc", L(r.odbRectCornerRad), r.odbRectCorners);
      break;
    }
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon: {
      const lumitra::TSymbOdbSide& s = aSymbol.OdbSide();
      const char* prefix = aSymbol.srSymbTp == stOdbOctagon ? "oct" : aSymbol.srSymbTp == stOdbHHexagon ? "hex_l" : "hex_s";
      sName = JoinX(prefix, {L(s.odbSideWidth), L(s.odbSideHeight), L(s.odbSideRad)});
      break;
    }
    case stOdbButterfly:
    case stOdbSqrButterfly:
      sName = (aSymbol.srSymbTp == stOdbButterfly ? "bfr" : "bfs") + L(aSymbol.OdbButterfly().odbBfrDia);
      break;
    case stOdbTriangle:
      sName = JoinX("tri", {L(aSymbol.OdbTriangle().odbTriBaseW), L(aSymbol.OdbTriangle().odbTriHeight)});
      break;
    case stOdbHalfOval:
      sName = JoinX("oval_h", {L(aSymbol.OdbHalfOval().odbHlfOvalWidth), L(aSymbol.OdbHalfOval().odbHlfOvalHeight)});
      break;
    case stOdbRndThermalRnd:
      sName = thermal("thr", aSymbol.OdbThermal());
      break;
    case stOdbRndThermalSqr:
      sName = thermal("ths", aSymbol.OdbThermal());
      break;
    case stOdbSqrThermal:
      sName = thermal("s_ths", aSymbol.OdbThermal());
      break;
    case stOdbSqrThermalOpen:
      sName = thermal("s_tho", aSymbol.OdbThermal());
      break;
    case stOdbSqrRndThermal:
      sName = thermal("sr_ths", aSymbol.OdbThermal());
      break;
    case stOdbRectThermal:
    case stOdbRectThermalOpen: {
      const lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
      // The air-gap line width is the sixth value, the index the parser reads it from.
      sName = thermal(aSymbol.srSymbTp == stOdbRectThermal ? "rc_ths" : "rc_tho", t) + "x" + L(t.odbThmlSpokeAirGapLnW);
      break;
    }
    case stOdbMoire: {
      // The turn is the line angle; the ring gap is written to the middle
      // of the next ring, as the parser reads it.
      const lumitra::TSymbOdbMoire& m = aSymbol.OdbMoire();
      // Returns early, skipping NameRotation. srDeg is written here as the line angle, which the
      // parser turns back into the rotation.
      sName = JoinX("moire", {L(m.odbMorRingThickness), L(m.odbMorRingGap + m.odbMorRingThickness / 2.0),
                              lumitra::Format("%d", static_cast<int>(m.odbMorRingNum)), L(m.odbMorCrossHairThickness),
                              L(m.odbMorCrossHairLength), NameAngle(aSymbol.srDeg)});
      return true;
    }
    case stOdbDrillHole: {
      const lumitra::TSymbOdbDrillHole& h = aSymbol.OdbDrillHole();
      std::string plating;
      switch (h.odbHolePlating) {
        case plPlated:
          plating = "p";
          break;
        case plNonePlated:
          plating = "n";
          break;
        case plVia:
          plating = "v";
          break;
      }
      sName = JoinX("hole", {L(h.odbHoleDia), plating, L(h.odbHolePosTol), L(h.odbHoleNegTol)});
      break;
    }
    case stOdbSqrRndDonut:
      sName = JoinX("donut_sr", {L(aSymbol.OdbDonut().odbDonutOutWDia), L(aSymbol.OdbDonut().odbDonutInnHDia)});
      break;
    case stOdbRndSqrDonut: {
      const lumitra::TSymbOdbDonut& d = aSymbol.OdbDonut();
      sName = JoinX("donut_s", {L(d.odbDonutOutWDia), L(d.odbDonutInnHDia)}) +
              CornerPart("xr", L(d.odbDonutCornerRad), d.odbDonutCorners);
      break;
    }
    case stOdbRectDonut:
    case stOdbOvalDonut: {
      const lumitra::TSymbOdbDonut& d = aSymbol.OdbDonut();
      sName = JoinX(aSymbol.srSymbTp == stOdbRectDonut ? "donut_rc" : "donut_o",
                    {L(d.odbDonutOutWDia), L(d.odbDonutInnHDia), L(d.odbDonutLineW)});
      break;
    }
    case stOdbRndRectDonut: {
      const lumitra::TSymbOdbDonut& d = aSymbol.OdbDonut();
      sName = JoinX("donut_rc", {L(d.odbDonutOutWDia), L(d.odbDonutInnHDia), L(d.odbDonutLineW)}) +
              CornerPart("xr", L(d.odbDonutCornerRad), d.odbDonutCorners);
      break;
    }
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen: {
      const lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
      sName = thermal("s_ths", t) + CornerPart("xr", L(t.odbThmlCornerRad), t.odbThmlCorners);
      break;
    }
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen: {
      const lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
      sName = thermal("rc_ths", t) + "x" + L(t.odbThmlSpokeAirGapLnW) +
              CornerPart("xr", L(t.odbThmlCornerRad), t.odbThmlCorners);
      break;
    }
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen: {
      const lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
      // The line width comes third, as the parser's OThs case expects.
      sName = "o_ths" + L(t.odbThmlOutDiaW) + "x" + L(t.odbThmlInnDiaH) + "x" + L(t.odbThmlSpokeAirGapLnW) + "x" +
              NameAngle(t.odbThmlSpokeAngle) + "x" + lumitra::Format("%d", static_cast<int>(t.odbThmlSpokeNum)) +
              "x" + L(t.odbThmlSpokeGap);
      break;
    }
    case stNone:
    case stText:
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
    case stArc:
    case stNSidePolygon:
    case stNSideStar:
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSpline:
    case stBSPolyline:
    case stBSPolygon:
    case stBzCurve:
    case stBezierPolyLine:
    case stBezierPolygon:
    case stMixPolyLine:
    case stMixPolygon:
    case stIslandHoleSurface:
    case stSymbolGroup:
    case stDummy1:
    case stBarCode:
    case stNurbPolyLine:
    case stNurbPolygon:
    case stBitmap:
    case stReservedStart:
    case stReserved07:
    case stReserved08:
    case stReserved09:
    case stReserved10:
    case stReserved11:
    case stReserved12:
    case stReserved13:
    case stReserved14:
    case stReserved15:
    case stReserved16:
    case stReserved17:
    case stReserved18:
    case stReserved19:
    case stReservedFinal:
      // These types have no standard name.
      return false;
  }
  // Catches, for example, a referenced layer with an empty name.
  if (sName.empty()) return false;
  // The symbol's own turn follows the name; a drill hole is round and its
  // name has no place for one, a symbol layer carries its own.
  if (aSymbol.srSymbTp != stOdbDrillHole && aSymbol.srSymbTp != stOutSymbolLayer) sName += NameRotation(aSymbol.srDeg);
  return true;
}
