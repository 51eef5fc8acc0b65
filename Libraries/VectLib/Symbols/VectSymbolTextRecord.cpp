// A symbol as one line of comma-separated text and back. The record is a
// format of its own; numbers always use the C locale, so a user's decimal
// comma can never break the field split. A text (a name, a font name, a
// string) that holds a comma or a double quote, or is a lone blank (which
// alone would read back as none), is written in double quotes with its
// quotes doubled; every other text is written as it is.
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "Format.h"
#include "M2dManager.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using lumitra::Format;

// The reader's failure of one field: stops the reading of the type part.
struct TFieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool TryReadInt(const std::string& aField, int64_t& aValue) {
  const std::string t = Trimmed(aField);
  if (t.empty()) return false;
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i == t.size()) return false;
  for (std::size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno == ERANGE || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  aValue = v;
  return true;
}

int32_t ReadInt(const std::string& aField, int64_t aMin, int64_t aMax) {
  int64_t v = 0;
  if (!TryReadInt(aField, v) || v < aMin || v > aMax) throw TFieldError("'" + aField + "' is not a valid integer value");
  return static_cast<int32_t>(v);
}

double ReadReal(const std::string& aField) {
  const std::string t = Trimmed(aField);
  double v = 0.0;
  const char* end = nullptr;
  if (t.empty() || !lumitra::ParseDouble(t.c_str(), v, &end) || *end != '\0')
    throw TFieldError("'" + aField + "' is not a valid floating point value");
  return v;
}

// A text as the record writes it (see the head of this file).
std::string QuotedText(const std::string& aText) {
  if (aText.find_first_of(",\"") == std::string::npos && aText != " ") return aText;
  std::string out = "\"";
  for (const char c : aText) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Where the field starting at aPos ends: at the next comma, outside the
// double quotes of a quoted field (an unclosed quote runs to the end).
std::size_t FieldEnd(const std::string& aText, std::size_t aPos) {
  if (aPos < aText.size() && aText[aPos] == '"') {
    std::size_t i = aPos + 1;
    while (i < aText.size()) {
      if (aText[i] == '"') {
        if (i + 1 < aText.size() && aText[i + 1] == '"') {
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      ++i;
    }
    aPos = i;
  }
  const std::size_t comma = aText.find(',', aPos);
  return comma == std::string::npos ? aText.size() : comma;
}

// A text field: a blank (what the writer puts for none) or nothing is none;
// a quoted field is the text inside its quotes, doubled quotes undone.
std::optional<std::string> ReadText(const std::string& aField) {
  if (aField.empty() || aField == " ") return std::nullopt;
  if (aField[0] != '"') return aField;
  std::string out;
  for (std::size_t i = 1; i < aField.size(); ++i) {
    if (aField[i] == '"') {
      if (i + 1 < aField.size() && aField[i + 1] == '"') {
        out += '"';
        ++i;
        continue;
      }
      break;
    }
    out += aField[i];
  }
  return out;
}

// The fields of the record; a final comma ends the record without opening
// an empty field after it. A comma inside a quoted field splits nothing.
std::vector<std::string> SplitFields(const std::string& aText) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (pos < aText.size()) {
    const std::size_t end = FieldEnd(aText, pos);
    fields.push_back(aText.substr(pos, end - pos));
    pos = end + 1;
  }
  return fields;
}

// Every ",," becomes ", ," scanning left to right without overlap, so an
// empty field between two commas keeps its place as a blank; quoted fields
// are copied untouched.
std::string BlankEmptyFields(const std::string& aText) {
  std::string out;
  out.reserve(aText.size() + 8);
  bool fieldStart = true;
  for (std::size_t i = 0; i < aText.size();) {
    if (fieldStart && aText[i] == '"') {
      const std::size_t end = FieldEnd(aText, i);
      out.append(aText, i, end - i);
      i = end;
      fieldStart = false;
    } else if (aText[i] == ',' && i + 1 < aText.size() && aText[i + 1] == ',') {
      out += ", ,";
      i += 2;
      fieldStart = true;
    } else {
      fieldStart = aText[i] == ',';
      out += aText[i++];
    }
  }
  return out;
}

class TRecordWriter {
 public:
  TRecordWriter(std::string& aOut, int aDec) : FOut(aOut), FDec(aDec) {}
  void R(double v) { Sep(); FOut += Format("%.*f", FDec, v); }
  void I(int64_t v) { Sep(); FOut += Format("%lld", static_cast<long long>(v)); }
  void S(const std::optional<std::string>& s) {
    Sep();
    FOut += s ? QuotedText(*s) : TVectManager::PStringToString(s, true);
  }
  void P(const TFPoint& p) { R(p.X); R(p.Y); }
  // A comma after the last field, as the list counts and side counts have.
  void Trailing() { FOut += ','; }

 private:
  // The header ends with a comma; each later field after the first is
  // preceded by one.
  void Sep() {
    if (FFirst) FFirst = false; else FOut += ',';
  }
  std::string& FOut;
  int FDec;
  bool FFirst = true;
};

class TRecordReader {
 public:
  explicit TRecordReader(const std::vector<std::string>& aFields) : FFields(aFields) {}
  double R() { return ReadReal(Next()); }
  int32_t I(int64_t aMin, int64_t aMax) { return ReadInt(Next(), aMin, aMax); }
  TFPoint P() {
    TFPoint p;
    p.X = R();
    p.Y = R();
    return p;
  }
  std::optional<std::string> S() { return ReadText(Next()); }

 private:
  const std::string& Next() { return FFields.at(FPos++); }
  const std::vector<std::string>& FFields;
  std::size_t FPos = 0;
};

constexpr int64_t kByteMax = 255;
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kCornersMax = (1 << 4) - 1;
constexpr int64_t kBarOptionsMax = (1 << 5) - 1;

}  // namespace

bool TVectManager::TVecPointsToStrings(const TVecPoint* aPointHead, int32_t aNumDecimal,
                                       std::vector<std::string>* sPoints) {
  if (!sPoints) return false;
  sPoints->clear();
  for (const TVecPoint* p = aPointHead; p; p = p->next)
    sPoints->push_back(Format("%.*f,%.*f", aNumDecimal, p->XY.X, aNumDecimal, p->XY.Y));
  return !sPoints->empty();
}

bool TVectManager::TNurbControlPointsToStrings(const TNurbControlPoint* aNurbCtrlPointHead, int32_t aNumDecimal,
                                               std::vector<std::string>* sPoints) {
  if (!sPoints) return false;
  sPoints->clear();
  for (const TNurbControlPoint* p = aNurbCtrlPointHead; p; p = p->next)
    sPoints->push_back(Format("%.*f,%.*f,%.*f", aNumDecimal, p->nbCtrlXY.X, aNumDecimal, p->nbCtrlXY.Y, aNumDecimal,
                              p->nbCtrlWeight));
  return !sPoints->empty();
}

bool TVectManager::TFRect4PointsToStrings(const TFRect& aMinMax, int32_t aNumDecimal,
                                          std::vector<std::string>* sPoints) {
  if (!sPoints) return false;
  sPoints->clear();
  const int d = aNumDecimal;
  sPoints->push_back(Format("%.*f,%.*f", d, aMinMax.Left, d, aMinMax.Bottom));
  sPoints->push_back(Format("%.*f,%.*f", d, aMinMax.Right, d, aMinMax.Bottom));
  sPoints->push_back(Format("%.*f,%.*f", d, aMinMax.Right, d, aMinMax.Top));
  sPoints->push_back(Format("%.*f,%.*f", d, aMinMax.Left, d, aMinMax.Top));
  return true;
}

bool TVectManager::TVectSymbolToString(const TVectSymbol& aSymbol, std::string& sSymbol, uint8_t aNumDecimal,
                                       std::vector<std::string>* sExtras) {
  sSymbol.clear();
  if (sExtras) sExtras->clear();
  if (aSymbol.srSymbTp == stNone || TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return false;
  const int d = aNumDecimal;
  const std::string name = aSymbol.srName && !aSymbol.srName->empty() ? QuotedText(*aSymbol.srName) : std::string(" ");
  const std::string header = Format("%d,%s,%d,%.*f,%.*f,", static_cast<int>(aSymbol.srSymbTp), name.c_str(),
                                    static_cast<int>(aSymbol.srIslandHole), d, aSymbol.srLineWidth, d, aSymbol.srDeg);
  std::string body;
  TRecordWriter w(body, d);
  bool writeHeader = true;
  switch (aSymbol.srSymbTp) {
    case stText: {
      const auto& t = aSymbol.Text();
      w.S(t.pFontName);
      w.S(t.pText);
      w.R(t.chrWidth);
      w.R(t.chrHeight);
      w.R(t.chrWFactor);
      w.P(t.txAnchorXY);
      w.I(t.txVersion);
      break;
    }
    case stPoint:
      w.P(aSymbol.Point().ptXY);
      w.R(aSymbol.Point().ptRad);
      break;
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
      w.P(aSymbol.Line().lineSXY);
      w.P(aSymbol.Line().lineEXY);
      w.R(aSymbol.Line().lineHeight);
      break;
    case stArc: {
      const auto& a = aSymbol.Arc();
      w.P(a.arcStart);
      w.P(a.arcEnd);
      w.P(a.arcCenter);
      w.I(a.arcOrient);
      w.I(a.arcEndType);
      break;
    }
    case stNSidePolygon:
    case stNSideStar: {
      const auto& n = aSymbol.NSide();
      w.P(n.npCXY);
      w.R(n.npRad);
      w.R(n.npInnRad);
      w.I(n.npSideNum);
      w.Trailing();
      break;
    }
    case stDiamond:
    case stRect:
    case stRndRect: {
      const auto& r = aSymbol.Rect();
      w.P(r.rectCXY);
      w.R(r.rectRadX);
      w.R(r.rectRadY);
      w.R(r.rectCornerRad);
      break;
    }
    case stSqrDonut:
    case stRndDonut:
      w.P(aSymbol.Donut().donutCXY);
      w.R(aSymbol.Donut().donutOutRad);
      w.R(aSymbol.Donut().donutInnRad);
      break;
    case stEllipse:
    case stOval:
      w.P(aSymbol.Ellipse().ellipseCXY);
      w.R(aSymbol.Ellipse().ellipseRadX);
      w.R(aSymbol.Ellipse().ellipseRadY);
      break;
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSPolyline:
    case stBSPolygon: {
      const auto& pts = aSymbol.PointList().Points;
      w.I(static_cast<int64_t>(pts.Count()));
      w.Trailing();
      if (sExtras)
        TVecPointsToStrings(pts.head(), d, sExtras);
      else
        body += Format("%.*f,%.*f", d, pts.head()->XY.X, d, pts.head()->XY.Y);
      break;
    }
    case stBSpline:
      w.P(aSymbol.BSpline().bsXY1);
      w.P(aSymbol.BSpline().bsXY2);
      w.P(aSymbol.BSpline().bsCP);
      break;
    case stBzCurve:
      w.P(aSymbol.BzCurve().bcXY1);
      w.P(aSymbol.BzCurve().bcXY2);
      w.P(aSymbol.BzCurve().bcCP1);
      w.P(aSymbol.BzCurve().bcCP2);
      break;
    case stBezierPolyLine:
    case stBezierPolygon:
      w.I(static_cast<int64_t>(aSymbol.BezierList().BzPoints.Count()));
      break;
    case stMixPolyLine:
    case stMixPolygon:
      w.I(static_cast<int64_t>(aSymbol.MixList().MixPoly.Count()));
      break;
    case stIslandHoleSurface:
    case stSymbolGroup:
      w.I(static_cast<int64_t>(aSymbol.Group().SymbolGrp.Count()));
      break;
    case stDummy1:
      break;
    case stOutSymbolLayer: {
      // The reference by layer name stands for the whole record.
      writeHeader = false;
      const auto& o = aSymbol.OutSymbolLayer();
      if (o.pOutSymbolLayers && o.OutSymbolLayerIndex >= 0 &&
          static_cast<std::size_t>(o.OutSymbolLayerIndex) < o.pOutSymbolLayers->size())
        body = Format("OutSymbLayer [ %s ]", (*o.pOutSymbolLayers)[o.OutSymbolLayerIndex].LyrName.c_str());
      break;
    }
    case stBarCode: {
      const auto& b = aSymbol.BarCode();
      w.S(b.PBrFontName);
      w.S(b.PBrAdditionText);
      w.I(b.brCodeType);
      w.R(b.brWidth);
      w.R(b.brHeight);
      w.P(b.brAnchorXY);
      w.I(static_cast<int64_t>(b.brOptions.Bits()));
      w.I(b.brReserved);
      break;
    }
    case stNurbPolyLine:
    case stNurbPolygon: {
      const auto& pts = aSymbol.Nurbs().NurbCtrlPoints;
      w.I(static_cast<int64_t>(pts.Count()));
      w.Trailing();
      if (sExtras)
        TNurbControlPointsToStrings(pts.head(), d, sExtras);
      else
        body += Format("%.*f,%.*f", d, pts.head()->nbCtrlXY.X, d, pts.head()->nbCtrlXY.Y);
      break;
    }
    case stOdbRndRect:
    case stOdbChamfRect: {
      const auto& r = aSymbol.OdbRect();
      w.P(r.odbRectCXY);
      w.R(r.odbRectRadX);
      w.R(r.odbRectRadY);
      w.R(r.odbRectCornerRad);
      w.I(static_cast<int64_t>(r.odbRectCorners.Bits()));
      break;
    }
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon: {
      const auto& s = aSymbol.OdbSide();
      w.P(s.odbSideCXY);
      w.R(s.odbSideWidth);
      w.R(s.odbSideHeight);
      w.R(s.odbSideRad);
      break;
    }
    case stOdbButterfly:
    case stOdbSqrButterfly:
      w.P(aSymbol.OdbButterfly().odbBfrCXY);
      w.R(aSymbol.OdbButterfly().odbBfrDia);
      break;
    case stOdbTriangle:
      w.P(aSymbol.OdbTriangle().odbTriCXY);
      w.R(aSymbol.OdbTriangle().odbTriBaseW);
      w.R(aSymbol.OdbTriangle().odbTriHeight);
      break;
    case stOdbHalfOval:
      w.P(aSymbol.OdbHalfOval().odbHlfOvalCXY);
      w.R(aSymbol.OdbHalfOval().odbHlfOvalWidth);
      w.R(aSymbol.OdbHalfOval().odbHlfOvalHeight);
      break;
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen: {
      const auto& t = aSymbol.OdbThermal();
      w.P(t.odbThmlCXY);
      w.R(t.odbThmlOutDiaW);
      w.R(t.odbThmlInnDiaH);
      w.I(t.odbThmlSpokeNum);
      w.R(t.odbThmlSpokeGap);
      w.R(t.odbThmlSpokeAngle);
      if (aSymbol.srSymbTp >= stOdbRndSqrThermal) {
        w.R(t.odbThmlCornerRad);
        w.I(static_cast<int64_t>(t.odbThmlCorners.Bits()));
      }
      break;
    }
    case stOdbMoire: {
      const auto& m = aSymbol.OdbMoire();
      w.P(m.odbMorCXY);
      w.R(m.odbMorOutDiaW);
      w.R(m.odbMorRingThickness);
      w.R(m.odbMorRingGap);
      w.I(m.odbMorRingNum);
      w.R(m.odbMorCrossHairThickness);
      w.R(m.odbMorCrossHairLength);
      break;
    }
    case stOdbDrillHole: {
      const auto& h = aSymbol.OdbDrillHole();
      w.P(h.odbHoleCXY);
      w.R(h.odbHoleDia);
      w.I(h.odbHolePlating);
      w.R(h.odbHolePosTol);
      w.R(h.odbHoleNegTol);
      break;
    }
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut: {
      const auto& o = aSymbol.OdbDonut();
      w.P(o.odbDonutCXY);
      w.R(o.odbDonutOutWDia);
      w.R(o.odbDonutInnHDia);
      w.R(o.odbDonutLineW);
      w.R(o.odbDonutCornerRad);
      w.I(static_cast<int64_t>(o.odbDonutCorners.Bits()));
      break;
    }
    case stNone:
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
      return false;
  }
  sSymbol = writeHeader ? header + body : body;
  return !sSymbol.empty();
}

bool TVectManager::StringToTVectSymbol(const std::string& sSymbol, TVectSymbol& aSymbol) {
  aSymbol = TVectSymbol();
  if (sSymbol.empty()) return false;
  const std::vector<std::string> fields = SplitFields(BlankEmptyFields(sSymbol));
  if (fields.empty()) return false;
  // A type that is not a number, or not one of the enumeration, is refused
  // like a missing type: a symbol of a type no switch knows would be unsafe
  // for every later operation.
  int64_t typeNo = 0;
  if (!TryReadInt(fields[0], typeNo) || typeNo <= 0 || typeNo > stOdbOvalThermalOpen) return false;
  const auto type = static_cast<TVectSymbolType>(typeNo);
  Create_TVectSymbol(aSymbol, "", type, 0);
  try {
    if (fields.size() > 1) {
      if (auto name = ReadText(fields[1])) aSymbol.srName = name;
    }
    if (fields.size() > 2) aSymbol.srIslandHole = static_cast<TIslandHole>(ReadInt(fields[2], ihIsland, ihHole));
    if (fields.size() > 3) aSymbol.srLineWidth = ReadReal(fields[3]);
    if (fields.size() > 4) aSymbol.srDeg = ReadReal(fields[4]);
    const std::vector<std::string> rest(fields.begin() + std::min<std::size_t>(5, fields.size()), fields.end());
    TRecordReader r(rest);
    const std::size_t n = rest.size();
    switch (type) {
      case stText:
        if (n >= 8) {
          auto& t = aSymbol.Text();
          t.pFontName = r.S();
          t.pText = r.S();
          t.chrWidth = r.R();
          t.chrHeight = r.R();
          t.chrWFactor = r.R();
          t.txAnchorXY = r.P();
          t.txVersion = r.I(kIntMin, kIntMax);
        }
        break;
      case stPoint:
        if (n >= 3) {
          aSymbol.Point().ptXY = r.P();
          aSymbol.Point().ptRad = r.R();
        }
        break;
      case stSqrLine:
      case stExtendSqrLine:
      case stRndLine:
      case stRectLine:
        if (n >= 5) {
          auto& l = aSymbol.Line();
          l.lineSXY = r.P();
          l.lineEXY = r.P();
          l.lineHeight = r.R();
        }
        break;
      case stArc:
        if (n >= 8) {
          auto& a = aSymbol.Arc();
          a.arcStart = r.P();
          a.arcEnd = r.P();
          a.arcCenter = r.P();
          a.arcOrient = static_cast<TRotateOrient>(r.I(oCCW, oCW));
          a.arcEndType = static_cast<TLineEndType>(r.I(leRound, leShape));
        }
        break;
      case stNSidePolygon:
      case stNSideStar:
        if (n >= 5) {
          auto& p = aSymbol.NSide();
          p.npCXY = r.P();
          p.npRad = r.R();
          p.npInnRad = r.R();
          p.npSideNum = static_cast<uint8_t>(r.I(0, kByteMax));
        }
        break;
      case stDiamond:
      case stRect:
      case stRndRect:
        if (n >= 5) {
          auto& q = aSymbol.Rect();
          q.rectCXY = r.P();
          q.rectRadX = r.R();
          q.rectRadY = r.R();
          q.rectCornerRad = r.R();
        }
        break;
      case stSqrDonut:
      case stRndDonut:
        if (n >= 4) {
          aSymbol.Donut().donutCXY = r.P();
          aSymbol.Donut().donutOutRad = r.R();
          aSymbol.Donut().donutInnRad = r.R();
        }
        break;
      case stEllipse:
      case stOval:
        if (n >= 4) {
          aSymbol.Ellipse().ellipseCXY = r.P();
          aSymbol.Ellipse().ellipseRadX = r.R();
          aSymbol.Ellipse().ellipseRadY = r.R();
        }
        break;
      case stFreeHand:
      case stPoints:
      case stPolyLine:
      case stPolygon:
      case stBSPolyline:
      case stBSPolygon:
        if (n >= 3) {
          r.I(0, kIntMax);  // the count is checked, not kept
          const TFPoint p = r.P();
          TM2dManager::Add_VecPointList(aSymbol.PointList().Points, p.X, p.Y);
        }
        break;
      case stBSpline:
        if (n >= 6) {
          aSymbol.BSpline().bsXY1 = r.P();
          aSymbol.BSpline().bsXY2 = r.P();
          aSymbol.BSpline().bsCP = r.P();
        }
        break;
      case stBzCurve:
        if (n >= 8) {
          aSymbol.BzCurve().bcXY1 = r.P();
          aSymbol.BzCurve().bcXY2 = r.P();
          aSymbol.BzCurve().bcCP1 = r.P();
          aSymbol.BzCurve().bcCP2 = r.P();
        }
        break;
      case stBarCode:
        if (n >= 9) {
          auto& b = aSymbol.BarCode();
          b.PBrFontName = r.S();
          b.PBrAdditionText = r.S();
          b.brCodeType = static_cast<TBarCodeType>(r.I(bcCode_2_5_interleaved, bcCodeEAN128C));
          b.brWidth = r.R();
          b.brHeight = r.R();
          b.brAnchorXY = r.P();
          b.brOptions = TBarCodeOptions::FromBits(static_cast<uint64_t>(r.I(0, kBarOptionsMax)));
          b.brReserved = r.I(kIntMin, kIntMax);
        }
        break;
      case stNurbPolyLine:
      case stNurbPolygon:
        if (n >= 3) {
          r.I(0, kIntMax);
          const TFPoint p = r.P();
          // The record carries no weight; 1 is the weight of a plain
          // (non-rational) control point.
          TM2dManager::Add_TNurbControlPointList(aSymbol.Nurbs().NurbCtrlPoints, p.X, p.Y, 1.0);
        }
        break;
      case stOdbRndRect:
      case stOdbChamfRect:
        if (n >= 6) {
          auto& o = aSymbol.OdbRect();
          o.odbRectCXY = r.P();
          o.odbRectRadX = r.R();
          o.odbRectRadY = r.R();
          o.odbRectCornerRad = r.R();
          o.odbRectCorners = TCorners::FromBits(static_cast<uint64_t>(r.I(0, kCornersMax)));
        }
        break;
      case stOdbOctagon:
      case stOdbHHexagon:
      case stOdbVHexagon:
        if (n >= 5) {
          auto& s = aSymbol.OdbSide();
          s.odbSideCXY = r.P();
          s.odbSideWidth = r.R();
          s.odbSideHeight = r.R();
          s.odbSideRad = r.R();
        }
        break;
      case stOdbButterfly:
      case stOdbSqrButterfly:
        if (n >= 3) {
          aSymbol.OdbButterfly().odbBfrCXY = r.P();
          aSymbol.OdbButterfly().odbBfrDia = r.R();
        }
        break;
      case stOdbTriangle:
        if (n >= 4) {
          aSymbol.OdbTriangle().odbTriCXY = r.P();
          aSymbol.OdbTriangle().odbTriBaseW = r.R();
          aSymbol.OdbTriangle().odbTriHeight = r.R();
        }
        break;
      case stOdbHalfOval:
        if (n >= 4) {
          aSymbol.OdbHalfOval().odbHlfOvalCXY = r.P();
          aSymbol.OdbHalfOval().odbHlfOvalWidth = r.R();
          aSymbol.OdbHalfOval().odbHlfOvalHeight = r.R();
        }
        break;
      case stOdbRndThermalRnd:
      case stOdbRndThermalSqr:
      case stOdbSqrThermal:
      case stOdbSqrThermalOpen:
      case stOdbSqrRndThermal:
      case stOdbRectThermal:
      case stOdbRectThermalOpen:
      case stOdbRndSqrThermal:
      case stOdbRndSqrThermalOpen:
      case stOdbRndRectThermal:
      case stOdbRndRectThermalOpen:
      case stOdbOvalThermal:
      case stOdbOvalThermalOpen: {
        const bool withCorners = type >= stOdbRndSqrThermal;
        if (n >= (withCorners ? 9u : 7u)) {
          auto& t = aSymbol.OdbThermal();
          t.odbThmlCXY = r.P();
          t.odbThmlOutDiaW = r.R();
          t.odbThmlInnDiaH = r.R();
          t.odbThmlSpokeNum = static_cast<uint8_t>(r.I(0, kByteMax));
          t.odbThmlSpokeGap = r.R();
          t.odbThmlSpokeAngle = static_cast<float>(r.R());
          if (withCorners) {
            t.odbThmlCornerRad = r.R();
            t.odbThmlCorners = TCorners::FromBits(static_cast<uint64_t>(r.I(0, kCornersMax)));
          }
        }
        break;
      }
      case stOdbMoire:
        if (n >= 8) {
          auto& m = aSymbol.OdbMoire();
          m.odbMorCXY = r.P();
          m.odbMorOutDiaW = r.R();
          m.odbMorRingThickness = r.R();
          m.odbMorRingGap = r.R();
          m.odbMorRingNum = static_cast<uint8_t>(r.I(0, kByteMax));
          m.odbMorCrossHairThickness = r.R();
          m.odbMorCrossHairLength = r.R();
        }
        break;
      case stOdbDrillHole:
        if (n >= 6) {
          auto& h = aSymbol.OdbDrillHole();
          h.odbHoleCXY = r.P();
          h.odbHoleDia = r.R();
          h.odbHolePlating = static_cast<TOdbPlating>(r.I(plPlated, plVia));
          h.odbHolePosTol = r.R();
          h.odbHoleNegTol = r.R();
        }
        break;
      case stOdbSqrRndDonut:
      case stOdbRndSqrDonut:
      case stOdbRectDonut:
      case stOdbRndRectDonut:
      case stOdbOvalDonut:
        if (n >= 7) {
          auto& o = aSymbol.OdbDonut();
          o.odbDonutCXY = r.P();
          o.odbDonutOutWDia = r.R();
          o.odbDonutInnHDia = r.R();
          o.odbDonutLineW = r.R();
          o.odbDonutCornerRad = r.R();
          o.odbDonutCorners = TCorners::FromBits(static_cast<uint64_t>(r.I(0, kCornersMax)));
        }
        break;
      case stNone:
      case stBezierPolyLine:
      case stBezierPolygon:
      case stMixPolyLine:
      case stMixPolygon:
      case stIslandHoleSurface:
      case stSymbolGroup:
      case stDummy1:
      case stOutSymbolLayer:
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
        break;
    }
    TVectQueryer::GetMinMax_TVectSymbol01(aSymbol, uInch, nullptr, nullptr, nullptr);
  } catch (const TFieldError&) {
    // A bad number stops the reading; the symbol keeps what was read.
  }
  return !TVectQueryer::IsEmpty_TVectSymbol(aSymbol);
}
