// RS-274X aperture definitions and aperture macros read into symbols.
//
// A standard aperture (C, R, O, P) becomes one centred shape, or an
// island-and-hole surface when it has a hole. A macro definition becomes an
// stSymbolGroup with one child per primitive; a primitive that uses
// variables keeps its field texts until an aperture definition gives the
// variables numbers, and is built then. Every aperture is entered in
// GerberDCodeMap under its D-code.
//
// Rotations of primitives turn about the macro's origin, as the format
// defines them: a primitive centred off the origin has its centre turned as
// well as its own angle set.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "StringManager.h"
#include "VectGerberExpression.h"
#include "VectGerberManager.h"
#include "VectGerberReader.h"
#include "VectManager.h"

namespace {

using lumitra::Format;

// The extension block of a primitive that keeps its field texts starts with
// this tag, then per text its length (4 bytes, little-endian) and bytes.
constexpr char ParamListTag[] = {'G', 'M', 'P', 'L'};

using lumitra::IsAsciiDigit;

bool Holds(const std::string& s, char c) { return s.find(c) != std::string::npos; }

std::string Trimmed(std::string s) {
  TStringManager::TrimLeadTailBlank(s);
  return s;
}

const std::string& Field(const TStringArray& L, std::size_t i) {
  if (i >= L.size()) throw std::out_of_range(Format("List index out of bounds (%d)", static_cast<int>(i)));
  return L[i];
}
double Num(const TStringArray& L, std::size_t i) { return lumitra::StrToFloatStrict(Field(L, i)); }
uint8_t Byte(const TStringArray& L, std::size_t i) {
  const int32_t v = lumitra::StrToIntStrict(Field(L, i));
  if (v < 0 || v > 255) throw lumitra::EConvertError(Format("'%s' is out of range", L[i].c_str()));
  return static_cast<uint8_t>(v);
}

// A field's value: a number, or an expression of numbers and variables.
// A field that does not evaluate is an error (no size may come of it).
double Evaluate(const std::string& aText, const std::vector<double>& aVariables) {
  double v = 0.0;
  if (!lumitra::EvaluateMacroExpression(aText, aVariables, v))
    throw lumitra::EConvertError(Format("'%s' is not a valid expression", aText.c_str()));
  return v;
}

// The fields of a primitive with every modifier (all but the code)
// evaluated and written back as numbers the builders read.
TStringArray EvaluatedFields(const TStringArray& aFields, const std::vector<double>& aVariables) {
  TStringArray out;
  out.reserve(aFields.size());
  for (std::size_t i = 0; i < aFields.size(); ++i)
    out.push_back(i == 0 ? aFields[i] : Format("%.15g", Evaluate(aFields[i], aVariables)));
  return out;
}

TFPoint Turned(const TFPoint& p, double aDeg) {
  if (TM2dQueryer::IsEqual_Double(aDeg, 0.0)) return p;
  TFPoint r;
  TM2dManager::RotateXY_Degree(0.0, 0.0, p.X, p.Y, aDeg, r.X, r.Y);
  return r;
}

// Turns a point-list symbol about the origin; its angle grows by aDeg.
void TurnPointList(TVectSymbol& aSymbol, double aDeg) {
  for (TVecPoint& v : aSymbol.PointList().Points) v.XY = Turned(v.XY, aDeg);
  aSymbol.srDeg += aDeg;
}

TVectSymbol NewSymbol(const std::string& aName, TVectSymbolType aType) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, aName, aType, 0);
  return s;
}

TVectSymbol Circle(const std::string& aName, double aDiameter) {
  TVectSymbol s = NewSymbol(aName, stEllipse);
  s.Ellipse().ellipseRadX = aDiameter / 2.0;
  s.Ellipse().ellipseRadY = 0.0;
  return s;
}
TVectSymbol Rect(const std::string& aName, double aW, double aH) {
  TVectSymbol s = NewSymbol(aName, stRect);
  s.Rect().rectRadX = aW / 2.0;
  s.Rect().rectRadY = aH / 2.0;
  return s;
}
TVectSymbol Oval(const std::string& aName, double aW, double aH) {
  TVectSymbol s = NewSymbol(aName, stOval);
  s.Ellipse().ellipseRadX = aW / 2.0;
  s.Ellipse().ellipseRadY = aH / 2.0;
  return s;
}
TVectSymbol NSide(const std::string& aName, double aDiameter, double aSides) {
  const double n = lumitra::RoundHalfEven(aSides);
  if (!(n >= 0.0 && n <= 255.0)) throw lumitra::EConvertError(Format("'%g' is out of range", aSides));
  TVectSymbol s = NewSymbol(aName, stNSidePolygon);
  s.NSide().npRad = aDiameter / 2.0;
  s.NSide().npInnRad = 0.0;
  s.NSide().npSideNum = static_cast<uint8_t>(n);
  return s;
}
TVectSymbol Surface(const std::string& aName, const TVectSymbol& aIsland, TVectSymbol aHole, double aDeg = 0.0) {
  TVectSymbol s = NewSymbol(aName, stIslandHoleSurface);
  s.srDeg = aDeg;
  aHole.srIslandHole = ihHole;
  TVectGerberManager::AddIslnadHole(s, aIsland);
  TVectGerberManager::AddIslnadHole(s, aHole);
  return s;
}

void PutUInt32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

}  // namespace

// ---------------------------------------------------------------- stored parameter lists

namespace lumitra {

bool HasMacroParamList(const TVectSymbol& aSymbol) {
  return aSymbol.pExtension.size() >= sizeof(ParamListTag) &&
         std::memcmp(aSymbol.pExtension.data(), ParamListTag, sizeof(ParamListTag)) == 0;
}

TStringArray GetMacroParamList(const TVectSymbol& aSymbol) {
  TStringArray list;
  if (!HasMacroParamList(aSymbol)) return list;
  const std::vector<uint8_t>& b = aSymbol.pExtension;
  std::size_t at = sizeof(ParamListTag);
  while (at + 4 <= b.size()) {
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) n |= static_cast<uint32_t>(b[at + static_cast<std::size_t>(k)]) << (8 * k);
    at += 4;
    if (n > b.size() - at) break;
    list.emplace_back(reinterpret_cast<const char*>(b.data() + at), n);
    at += n;
  }
  return list;
}

void SetMacroParamList(TVectSymbol& aSymbol, const TStringArray& aParams) {
  std::vector<uint8_t> b(std::begin(ParamListTag), std::end(ParamListTag));
  for (const std::string& s : aParams) {
    PutUInt32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  aSymbol.pExtension = std::move(b);
  aSymbol.ExtensionSize = static_cast<int32_t>(aSymbol.pExtension.size());
}

namespace {
void ReleaseMacroParamList(TVectSymbol& aSymbol) {
  if (HasMacroParamList(aSymbol)) {
    aSymbol.pExtension.clear();
    aSymbol.ExtensionSize = 0;
  }
  if (aSymbol.Family() == TVectSymbolFamily::Group)
    for (TVectSymbol& child : aSymbol.Group().SymbolGrp) ReleaseMacroParamList(child);
}
}  // namespace

void ReleaseMacroParamLists(TDynVectSymbols& aSymbols) {
  for (TVectSymbol& s : aSymbols) ReleaseMacroParamList(s);
}

void InstantiateMacroPrimitive(TVectGerberManager& aGerber, TVectSymbol& aChild, std::vector<double>& aVariables) {
  if (!HasMacroParamList(aChild)) return;
  const TStringArray stored = GetMacroParamList(aChild);
  // The equations that came before the primitive, in order, each once.
  std::size_t first = 0;
  for (; first < stored.size() && !stored[first].empty() && stored[first][0] == '$'; ++first) {
    const std::string& eq = stored[first];
    const std::size_t at = eq.find('=');
    const std::size_t n = at == std::string::npos ? 0 : MacroVariableNumber(std::string_view(eq).substr(0, at));
    if (n == 0) continue;
    const double v = Evaluate(eq.substr(at + 1), aVariables);
    if (aVariables.size() < n) aVariables.resize(n, 0.0);
    aVariables[n - 1] = v;
  }
  if (first >= stored.size()) return;
  TStringArray work = EvaluatedFields(TStringArray(stored.begin() + static_cast<std::ptrdiff_t>(first), stored.end()),
                                      aVariables);
  if (aChild.Dummy == 20) work[0].assign(1, '2');  // outline 20 is read as vector line 2
  if (aChild.Dummy != 6 && aChild.Dummy != 7 && work.size() > 1)
    aChild.srIslandHole = RoundHalfEven(StrToFloatStrict(work[1])) != 0.0 ? ihIsland : ihHole;
  switch (aChild.Dummy) {
    case 1:
      aGerber.GetMacroCircle_1(aChild, work);
      break;
    case 2:
    case 20:
      aGerber.GetMacroLineVec_2_20(aChild, work);
      break;
    case 21:
      aGerber.GetMacroLineCen_21(aChild, work);
      break;
    case 22:
      aGerber.GetMacroLineMinXY_22(aChild, work);
      break;
    case 4:
      aGerber.GetMacroPolyLine_4(aChild, work);
      break;
    case 5:
      aGerber.GetMacroNPolygon_5(aChild, work);
      break;
    case 6:
      aGerber.GetMacroMoire_6(aChild, work);
      break;
    case 7:
      aGerber.GetMacroThermal_7(aChild, work);
      break;
    default:
      break;
  }
}

}  // namespace lumitra

// ---------------------------------------------------------------- aperture definitions

void TVectGerberManager::ProcessAD_DCode(const std::string& sAperture, TDynVectSymbols& aVectSymbols) {
  // Some programs put blanks between the modifiers ("C, 0.2540",
  // "R, 1.5 X1.0"): they separate nothing and are left out.
  std::string s = sAperture;
  const std::size_t modifiers = s.find(',');
  if (modifiers != std::string::npos)
    s.erase(std::remove_if(s.begin() + static_cast<std::ptrdiff_t>(modifiers), s.end(),
                           [](char c) { return c == ' ' || c == '\t'; }),
            s.end());
  std::size_t p = 3;
  while (p < s.size() && IsAsciiDigit(s[p])) ++p;
  if (p == 3) return;
  const std::string digits = s.substr(3, p - 3);
  const std::size_t firstSignificant = std::min(digits.find_first_not_of('0'), digits.size());
  if (digits.size() - firstSignificant > 5) {
    Log(Format("   ln:%d, %s", lumitra::GerberLineNumber(), s.c_str()));
    return;
  }
  const int32_t D = lumitra::StrToIntStrict(digits);
  std::vector<int32_t>& map = lumitra::GerberDCodeMap();
  const std::string name = Format("D%d", D);

  const char letter = lumitra::UpCaseAscii(p < s.size() ? s[p] : '\0');
  const bool standard = p + 1 < s.size() && s[p + 1] == ',' && std::strchr("CROP", letter) && letter != '\0';
  if (standard) {
    std::vector<double> m;
    int32_t id = static_cast<int32_t>(p) + 3;
    std::string_view number;
    std::string_view run;
    while (TStringManager::GetNextNumber(s, id, number, false, true)) {
      m.push_back(lumitra::StrToFloatStrict(number));
      if (!TStringManager::GetNextAlphabet(s, id, run, false, true)) break;
    }
    // Modifiers beyond those the shape takes (a sixth of a polygon, a
    // fourth of a circle) belong to no shape: the aperture is drawn with
    // the ones it takes, as other readers draw it.
    const std::size_t most = letter == 'C' ? 3 : letter == 'P' ? 5 : 4;
    if (m.size() > most) {
      Log(Format("   ln:%d, %s: the modifiers after the %dth are not used", lumitra::GerberLineNumber(), s.c_str(),
                 static_cast<int>(most)));
      m.resize(most);
    }
    const std::size_t k = m.size();
    TVectSymbol ap;
    bool made = true;
    switch (letter) {
      case 'C':
        if (k == 1)
          ap = Circle(name, m[0]);
        else if (k == 2)
          ap = Surface(name, Circle(name, m[0]), Circle(name, m[1]));
        else if (k == 3)
          ap = Surface(name, Circle(name, m[0]), Rect(name, m[1], m[2]));
        else
          made = false;
        break;
      case 'R':
      case 'O': {
        const auto outer = [&]() { return letter == 'R' ? Rect(name, m[0], m[1]) : Oval(name, m[0], m[1]); };
        if (k == 2)
          ap = outer();
        else if (k == 3)
          ap = Surface(name, outer(), Circle(name, m[2]));
        else if (k == 4)
          ap = Surface(name, outer(), Rect(name, m[2], m[3]));
        else
          made = false;
        break;
      }
      default:  // 'P'
        if (k == 2) {
          ap = NSide(name, m[0], m[1]);
        } else if (k == 3) {
          ap = NSide(name, m[0], m[1]);
          ap.srDeg = m[2];
        } else if (k == 4) {
          ap = Surface(name, NSide(name, m[0], m[1]), Circle(name, m[3]), m[2]);
        } else if (k == 5) {
          ap = Surface(name, NSide(name, m[0], m[1]), Rect(name, m[3], m[4]), m[2]);
        } else {
          made = false;
        }
        break;
    }
    if (!made) {
      // No shape has this many modifiers: D keeps what it had.
      Log(Format("   ln:%d, %s", lumitra::GerberLineNumber(), s.c_str()));
      return;
    }
    aVectSymbols.push_back(std::move(ap));
    map[static_cast<std::size_t>(D)] = static_cast<int32_t>(aVectSymbols.size() - 1);
    return;
  }

  // A macro aperture: its name up to the comma, then the parameters, each
  // number followed by one separator.
  const std::size_t comma = s.find(',', p);
  const std::string macroName = comma == std::string::npos ? s.substr(p) : s.substr(p, comma - p);
  TStringArray params;
  if (comma != std::string::npos) {
    int32_t id = static_cast<int32_t>(comma) + 2;
    std::string_view number;
    while (TStringManager::GetNextNumber(s, id, number, false, true)) {
      params.emplace_back(number);
      ++id;
    }
  }
  std::size_t g = aVectSymbols.size();
  for (std::size_t i = 0; i < aVectSymbols.size(); ++i) {
    if (aVectSymbols[i].srName && lumitra::SameTextAscii(*aVectSymbols[i].srName, macroName)) {
      g = i;
      break;
    }
  }
  if (g == aVectSymbols.size()) {
    Log(Format("   ln:%d, %s", lumitra::GerberLineNumber(),
               Format("Find no MacroAperture \"%s\" in TDynVectSymbols", s.c_str()).c_str()));
    return;
  }
  // A macro without variables is placed as its definition; one whose
  // primitives use variables is instantiated, also without parameters (its
  // equations may give them values, the others are 0).
  bool variables = false;
  if (aVectSymbols[g].Family() == lumitra::TVectSymbolFamily::Group)
    for (const TVectSymbol& child : aVectSymbols[g].Group().SymbolGrp)
      variables = variables || lumitra::HasMacroParamList(child);
  if (!variables) {
    map[static_cast<std::size_t>(D)] = static_cast<int32_t>(g);
    return;
  }
  // The definition is built in place first: a definition that cannot be
  // built leaves D as it was instead of naming an empty slot. It then holds
  // the geometry of its latest instance.
  ReplaceParameterMacroSymbol(aVectSymbols[g], params);
  TVectSymbol instance;
  TVectManager::Assign_TVectSymbol(instance, aVectSymbols[g],
                                   Format("%s_D%d", aVectSymbols[g].srName->c_str(), static_cast<int>(D)), false);
  aVectSymbols.push_back(std::move(instance));
  map[static_cast<std::size_t>(D)] = static_cast<int32_t>(aVectSymbols.size() - 1);
}

void TVectGerberManager::ReplaceParameterMacroSymbol(TVectSymbol& aIslandHoleMacroSymb,
                                                     const std::vector<std::string>& MacroParms) {
  // The variables as numbers: $1 .. $n the definition's parameters, then
  // what the macro's equations assign, primitive by primitive.
  std::vector<double> variables;
  variables.reserve(MacroParms.size());
  for (const std::string& p : MacroParms) variables.push_back(lumitra::StrToFloatStrict(p));
  if (aIslandHoleMacroSymb.Family() == lumitra::TVectSymbolFamily::Group) {
    for (TVectSymbol& child : aIslandHoleMacroSymb.Group().SymbolGrp)
      lumitra::InstantiateMacroPrimitive(*this, child, variables);
  } else {
    lumitra::InstantiateMacroPrimitive(*this, aIslandHoleMacroSymb, variables);
  }
}

// ---------------------------------------------------------------- macro definitions

void TVectGerberManager::ProcessAM_ApertureMacro(const std::string& sApMacro, TVectSymbol& HostMacroSymbol) {
  const int32_t line = lumitra::GerberLineNumber();
  try {
    const std::size_t eq = sApMacro.find('=');
    if (eq != std::string::npos) {
      // An equation: kept until the next primitive that uses variables,
      // which evaluates it in its turn when an aperture definition gives
      // the parameters.
      const std::string left = Trimmed(sApMacro.substr(0, eq));
      if (lumitra::MacroVariableNumber(left) == 0) {
        Log(Format("   ln:%d, %s", line, sApMacro.c_str()));
        return;
      }
      FEquationLeft = left;
      FEquationRight = Trimmed(sApMacro.substr(eq + 1));
      AddEquation(&FEquationList, FEquationLeft, FEquationRight);
      return;
    }

    TStringArray L;
    int32_t id = 1;
    std::string field;
    while (TStringManager::GetNextField(sApMacro, ",", id, field, false)) L.push_back(Trimmed(field));
    if (L.empty() || L[0] == "0" || L[0].rfind("0 ", 0) == 0) return;  // a comment
    if (L.size() < 5) return;
    if (Holds(L[0], '$')) {
      Log(Format("   ln:%d, Marcro Type [ %s ] can't be $Variable.", line, L[0].c_str()));
      return;
    }
    const int32_t code = lumitra::StrToIntStrict(L[0]);
    const char* name = nullptr;
    TVectSymbolType type = stNone;
    switch (code) {
      case 1:
        name = "Circle";
        type = stEllipse;
        break;
      case 2:
      case 20:
        name = "SqrLine";
        type = stSqrLine;
        break;
      case 21:
      case 22:
        name = "Rect";
        type = stRect;
        break;
      case 4:
        name = "Polygon";
        type = stPolygon;
        break;
      case 5:
        name = "NSidePolygon";
        type = stNSidePolygon;
        break;
      case 6:
        name = "Morie";
        type = stOdbMoire;
        break;
      case 7:
        name = "RndThermalSqr";
        type = stOdbRndThermalSqr;
        break;
      default:
        return;
    }
    const bool hasVariables = std::any_of(L.begin(), L.end(), [](const std::string& f) { return Holds(f, '$'); });
    TVectSymbol child = NewSymbol(name, type);
    if (!hasVariables) {
      // Every modifier is a number or an expression of numbers.
      const TStringArray work = EvaluatedFields(L, {});
      if (code != 6 && code != 7)
        child.srIslandHole = lumitra::RoundHalfEven(lumitra::StrToFloatStrict(work[1])) != 0.0 ? ihIsland : ihHole;
      TStringArray fields = work;
      switch (code) {
        case 1:
          GetMacroCircle_1(child, fields);
          break;
        case 2:
        case 20:
          GetMacroLineVec_2_20(child, fields);
          break;
        case 21:
          GetMacroLineCen_21(child, fields);
          break;
        case 22:
          GetMacroLineMinXY_22(child, fields);
          break;
        case 4:
          GetMacroOutline_4(child, fields);
          break;
        case 5:
          GetMacroNPolygon_5(child, fields);
          break;
        case 6:
          GetMacroMoire_6(child, fields);
          break;
        case 7:
          GetMacroThermal_7(child, fields);
          break;
        default:
          break;
      }
    }
    AddIslnadHole(HostMacroSymbol, child);
    if (hasVariables && HostMacroSymbol.Family() == lumitra::TVectSymbolFamily::Group) {
      // The equations since the last such primitive go first, then the
      // primitive's own fields.
      TStringArray stored;
      for (const TEquation& e : FEquationList) stored.push_back(e.eqLeft + "=" + e.eqRight);
      stored.insert(stored.end(), L.begin(), L.end());
      ClearEquationList(&FEquationList);
      TVectSymbol* added = HostMacroSymbol.Group().SymbolGrp.tail();
      lumitra::SetMacroParamList(*added, stored);
      added->Dummy = code;
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    Log(Format("   ln:%d, %s", line, sApMacro.c_str()));
  }
}

// ---------------------------------------------------------------- primitive builders

void TVectGerberManager::GetMacroCircle_1(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters) {
  const TStringArray& L = MacroParamters;
  lumitra::TSymbEllipse& e = Symb0.Ellipse();
  e.ellipseCXY = {Num(L, 3), Num(L, 4)};
  e.ellipseRadX = Num(L, 2) / 2.0;
  e.ellipseRadY = 0.0;
  // A circle looks the same turned; only its centre moves about the origin.
  if (L.size() > 5) e.ellipseCXY = Turned(e.ellipseCXY, Num(L, 5));
}

void TVectGerberManager::GetMacroLineVec_2_20(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters) {
  const TStringArray& L = MacroParamters;
  Symb0.srLineWidth = Num(L, 2);
  lumitra::TSymbLine& l = Symb0.Line();
  l.lineSXY = {Num(L, 3), Num(L, 4)};
  l.lineEXY = {Num(L, 5), Num(L, 6)};
  const double rot = L.size() < 8 ? 0.0 : Num(L, 7);
  l.lineSXY = Turned(l.lineSXY, rot);
  l.lineEXY = Turned(l.lineEXY, rot);
  Symb0.srDeg = 0.0;
}

void TVectGerberManager::GetMacroLineCen_21(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters) {
  const TStringArray& L = MacroParamters;
  lumitra::TSymbRect& r = Symb0.Rect();
  r.rectRadX = Num(L, 2) / 2.0;
  r.rectRadY = Num(L, 3) / 2.0;
  const double rot = Num(L, 6);
  r.rectCXY = Turned({Num(L, 4), Num(L, 5)}, rot);
  Symb0.srDeg = rot;
}

void TVectGerberManager::GetMacroLineMinXY_22(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters) {
  const TStringArray& L = MacroParamters;
  lumitra::TSymbRect& r = Symb0.Rect();
  const double w = Num(L, 2);
  const double h = Num(L, 3);
  r.rectRadX = w / 2.0;
  r.rectRadY = h / 2.0;
  const double rot = Num(L, 6);
  r.rectCXY = Turned({Num(L, 4) + w / 2.0, Num(L, 5) + h / 2.0}, rot);
  Symb0.srDeg = rot;
}

void TVectGerberManager::GetMacroOutline_4(TVectSymbol& Symb0, std::vector<std::string>& MacroParamters) {
  GetMacroPolyLine_4(Symb0, MacroParamters);
}

void TVectGerberManager::GetMacroPolyLine_4(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters) {
  const TStringArray& L = MacroParamters;
  // From the points as defined: an earlier instance's turn is not kept.
  const std::size_t points = L.size() >= 4 ? (L.size() - 4) / 2 : 0;
  lumitra::TVecPointList& pts = Symb0.PointList().Points;
  pts.Release();
  Symb0.srDeg = 0.0;
  for (std::size_t k = 0; k < points; ++k) {
    TVecPoint v;
    v.XY = {Num(L, 2 * k + 3), Num(L, 2 * k + 4)};
    pts.Add(v);
  }
  const std::size_t r = 2 * points + 3;
  if (L.size() >= 2 * points + 4) {
    const double rot = Num(L, r);
    if (!TM2dQueryer::IsEqual_Double(rot, 0.0)) TurnPointList(Symb0, rot);
  }
}

void TVectGerberManager::GetMacroNPolygon_5(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters) {
  const TStringArray& L = MacroParamters;
  lumitra::TSymbNSide& n = Symb0.NSide();
  const double rot = Num(L, 6);
  n.npCXY = Turned({Num(L, 3), Num(L, 4)}, rot);
  n.npRad = Num(L, 5) / 2.0;
  n.npInnRad = 0.0;
  n.npSideNum = Byte(L, 2);
  Symb0.srDeg = rot;
}

void TVectGerberManager::GetMacroMoire_6(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters) {
  const TStringArray& L = MacroParamters;
  lumitra::TSymbOdbMoire& m = Symb0.OdbMoire();
  try {
    m.odbMorCXY = {Num(L, 1), Num(L, 2)};
    m.odbMorOutDiaW = Num(L, 3);
    m.odbMorRingThickness = Num(L, 4);
    m.odbMorRingGap = Num(L, 5);
    m.odbMorRingNum = Byte(L, 6);
    m.odbMorCrossHairThickness = Num(L, 7);
    m.odbMorCrossHairLength = Num(L, 8);
    m.odbMorCrossHairEndType = leSqrFlat;
    Symb0.srDeg = Num(L, 9);
    m.odbMorCXY = Turned(m.odbMorCXY, Symb0.srDeg);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    Log(Format("   ln%d, TVectGerberManager.GetMacroMoire_6(): Count:%d", lumitra::GerberLineNumber(),
               static_cast<int>(L.size())));
    for (std::size_t i = 0; i < L.size(); ++i) Log(Format("   %d - %s", static_cast<int>(i), L[i].c_str()));
  }
}

void TVectGerberManager::GetMacroThermal_7(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters) {
  const TStringArray& L = MacroParamters;
  lumitra::TSymbOdbThermal& t = Symb0.OdbThermal();
  const double rot = Num(L, 6);
  t.odbThmlCXY = Turned({Num(L, 1), Num(L, 2)}, rot);
  t.odbThmlOutDiaW = Num(L, 3);
  t.odbThmlInnDiaH = Num(L, 4);
  t.odbThmlSpokeNum = 4;
  t.odbThmlSpokeGap = Num(L, 5);
  t.odbThmlSpokeAngle = static_cast<float>(rot);
}
