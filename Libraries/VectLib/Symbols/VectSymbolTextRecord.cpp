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
#include <tuple>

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

// Writes the fields of a type part one after another, each after a comma
// (the header ends with one).
class TRecordWriter {
 public:
  TRecordWriter(std::string& aOut, int aDec, std::vector<std::string>* aExtras)
      : FOut(aOut), FDec(aDec), FExtras(aExtras) {}
  void R(double v) { Sep(); FOut += Format("%.*f", FDec, v); }
  void I(int64_t v) { Sep(); FOut += Format("%lld", static_cast<long long>(v)); }
  void S(const std::optional<std::string>& s) {
    Sep();
    FOut += s ? QuotedText(*s) : TVectManager::PStringToString(s, true);
  }
  void P(const TFPoint& p) { R(p.X); R(p.Y); }
  // A comma after the field just written, as the side count and the list
  // counts have; a field that follows needs no other.
  void Trailing() {
    FOut += ',';
    FFirst = true;
  }
  int Decimals() const { return FDec; }
  // Where the caller takes every point of a list, one line each; none when
  // the record is to carry the first point only.
  std::vector<std::string>* Extras() const { return FExtras; }

 private:
  void Sep() {
    if (FFirst) FFirst = false; else FOut += ',';
  }
  std::string& FOut;
  int FDec;
  std::vector<std::string>* FExtras;
  bool FFirst = true;
};

// Reads the fields of a type part one after another; a bad field throws
// TFieldError.
class TRecordReader {
 public:
  explicit TRecordReader(const std::vector<std::string>& aFields) : FFields(aFields) {}
  double R() { return ReadReal(Next()); }
  int32_t I(int64_t aMin, int64_t aMax) { return ReadInt(Next(), aMin, aMax); }
  // Both coordinates are read before the point is handed out.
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

// ---------------------------------------------------------------- field kinds
//
// A field of a type part names the payload member it carries; its kind says
// how the writer writes it and how the reader reads it back. kFields is the
// number of record fields the reader needs for it.

// A real, at the record's decimals; a float member is widened for writing
// and narrowed on reading.
template <class P, class M>
struct TRealField {
  static constexpr std::size_t kFields = 1;
  M P::*Member;
  void Write(TRecordWriter& w, const P& p) const { w.R(static_cast<double>(p.*Member)); }
  void Read(TRecordReader& r, P& p) const { p.*Member = static_cast<M>(r.R()); }
};

// An integer (a number or an enumeration value) that reads back only
// within [Min, Max].
template <class P, class M>
struct TIntField {
  static constexpr std::size_t kFields = 1;
  M P::*Member;
  int64_t Min, Max;
  void Write(TRecordWriter& w, const P& p) const { w.I(static_cast<int64_t>(p.*Member)); }
  void Read(TRecordReader& r, P& p) const { p.*Member = static_cast<M>(r.I(Min, Max)); }
};

// A set of flags as the integer of its bits, at most Max.
template <class P, class M>
struct TBitsField {
  static constexpr std::size_t kFields = 1;
  M P::*Member;
  int64_t Max;
  void Write(TRecordWriter& w, const P& p) const { w.I(static_cast<int64_t>((p.*Member).Bits())); }
  void Read(TRecordReader& r, P& p) const { p.*Member = M::FromBits(static_cast<uint64_t>(r.I(0, Max))); }
};

// A text that may be none (see the head of this file).
template <class P>
struct TTextField {
  static constexpr std::size_t kFields = 1;
  std::optional<std::string> P::*Member;
  void Write(TRecordWriter& w, const P& p) const { w.S(p.*Member); }
  void Read(TRecordReader& r, P& p) const { p.*Member = r.S(); }
};

// A point: X, then Y.
template <class P>
struct TPointField {
  static constexpr std::size_t kFields = 2;
  TFPoint P::*Member;
  void Write(TRecordWriter& w, const P& p) const { w.P(p.*Member); }
  void Read(TRecordReader& r, P& p) const { p.*Member = r.P(); }
};

// A comma after the field before it, closing the record.
struct TEndComma {
  static constexpr std::size_t kFields = 0;
  template <class P>
  void Write(TRecordWriter& w, const P&) const { w.Trailing(); }
  template <class P>
  void Read(TRecordReader&, P&) const {}
};

// The number of entries of a list whose entries the record does not carry;
// not read back.
template <class P, class L>
struct TCountField {
  static constexpr std::size_t kFields = 0;
  L P::*Member;
  void Write(TRecordWriter& w, const P& p) const { w.I(static_cast<int64_t>((p.*Member).Count())); }
  void Read(TRecordReader&, P&) const {}
};

// The two lists of points a record carries: the points of a point list and
// the control points of a Nurbs curve.
const TFPoint& FirstXY(const lumitra::TVecPointList& aList) { return aList.head()->XY; }
const TFPoint& FirstXY(const lumitra::TNurbControlPointList& aList) { return aList.head()->nbCtrlXY; }
void ToLines(const lumitra::TVecPointList& aList, int aDec, std::vector<std::string>* aLines) {
  TVectManager::TVecPointsToStrings(aList.head(), aDec, aLines);
}
void ToLines(const lumitra::TNurbControlPointList& aList, int aDec, std::vector<std::string>* aLines) {
  TVectManager::TNurbControlPointsToStrings(aList.head(), aDec, aLines);
}
void AddPoint(lumitra::TVecPointList& aList, const TFPoint& p) { TM2dManager::Add_VecPointList(aList, p.X, p.Y); }
// The record carries no weight; 1 is the weight of a plain (non-rational)
// control point.
void AddPoint(lumitra::TNurbControlPointList& aList, const TFPoint& p) {
  TM2dManager::Add_TNurbControlPointList(aList, p.X, p.Y, 1.0);
}

// A list of points (never empty when written): its count and a comma, then
// every point as a line of the extras when the caller takes them, else the
// first point. Read back, the count is checked but not kept, and the one
// point becomes the list.
template <class P, class L>
struct TPointListField {
  static constexpr std::size_t kFields = 3;
  L P::*Member;
  void Write(TRecordWriter& w, const P& p) const {
    const L& list = p.*Member;
    w.I(static_cast<int64_t>(list.Count()));
    w.Trailing();
    if (w.Extras())
      ToLines(list, w.Decimals(), w.Extras());
    else
      w.P(FirstXY(list));
  }
  void Read(TRecordReader& r, P& p) const {
    r.I(0, kIntMax);
    const TFPoint first = r.P();
    AddPoint(p.*Member, first);
  }
};

template <class P, class M>
constexpr TRealField<P, M> Real(M P::*m) { return {m}; }
template <class P, class M>
constexpr TIntField<P, M> Int(M P::*m, int64_t aMin, int64_t aMax) { return {m, aMin, aMax}; }
template <class P, class M>
constexpr TBitsField<P, M> Bits(M P::*m, int64_t aMax) { return {m, aMax}; }
template <class P>
constexpr TTextField<P> Text(std::optional<std::string> P::*m) { return {m}; }
template <class P>
constexpr TPointField<P> Point(TFPoint P::*m) { return {m}; }
template <class P, class L>
constexpr TCountField<P, L> Count(L P::*m) { return {m}; }
template <class P, class L>
constexpr TPointListField<P, L> PointList(L P::*m) { return {m}; }

// The record fields the reader needs for a field list.
template <class... F>
constexpr std::size_t NeededFields(const std::tuple<F...>&) {
  return (F::kFields + ... + std::size_t{0});
}

// ---------------------------------------------------------------- field lists
//
// The type part of each family's record, field by field in record order.

using namespace lumitra;

constexpr auto kTextFields =
    std::tuple{Text(&TSymbText::pFontName),     Text(&TSymbText::pText),
               Real(&TSymbText::chrWidth),      Real(&TSymbText::chrHeight),
               Real(&TSymbText::chrWFactor),    Point(&TSymbText::txAnchorXY),
               Int(&TSymbText::txVersion, kIntMin, kIntMax)};
constexpr auto kPointFields = std::tuple{Point(&TSymbPoint::ptXY), Real(&TSymbPoint::ptRad)};
constexpr auto kLineFields =
    std::tuple{Point(&TSymbLine::lineSXY), Point(&TSymbLine::lineEXY), Real(&TSymbLine::lineHeight)};
constexpr auto kArcFields =
    std::tuple{Point(&TSymbArc::arcStart), Point(&TSymbArc::arcEnd), Point(&TSymbArc::arcCenter),
               Int(&TSymbArc::arcOrient, oCCW, oCW), Int(&TSymbArc::arcEndType, leRound, leShape)};
constexpr auto kNSideFields =
    std::tuple{Point(&TSymbNSide::npCXY), Real(&TSymbNSide::npRad), Real(&TSymbNSide::npInnRad),
               Int(&TSymbNSide::npSideNum, 0, kByteMax), TEndComma{}};
constexpr auto kRectFields = std::tuple{Point(&TSymbRect::rectCXY), Real(&TSymbRect::rectRadX),
                                        Real(&TSymbRect::rectRadY), Real(&TSymbRect::rectCornerRad)};
constexpr auto kDonutFields =
    std::tuple{Point(&TSymbDonut::donutCXY), Real(&TSymbDonut::donutOutRad), Real(&TSymbDonut::donutInnRad)};
constexpr auto kEllipseFields = std::tuple{Point(&TSymbEllipse::ellipseCXY), Real(&TSymbEllipse::ellipseRadX),
                                           Real(&TSymbEllipse::ellipseRadY)};
constexpr auto kPointListFields = std::tuple{PointList(&TSymbPointList::Points)};
constexpr auto kBSplineFields =
    std::tuple{Point(&TSymbBSpline::bsXY1), Point(&TSymbBSpline::bsXY2), Point(&TSymbBSpline::bsCP)};
constexpr auto kBzCurveFields = std::tuple{Point(&TSymbBzCurve::bcXY1), Point(&TSymbBzCurve::bcXY2),
                                           Point(&TSymbBzCurve::bcCP1), Point(&TSymbBzCurve::bcCP2)};
constexpr auto kBezierListFields = std::tuple{Count(&TSymbBezierList::BzPoints)};
constexpr auto kMixListFields = std::tuple{Count(&TSymbMixList::MixPoly)};
constexpr auto kGroupFields = std::tuple{Count(&TSymbGroup::SymbolGrp)};
constexpr auto kBarCodeFields =
    std::tuple{Text(&TSymbBarCode::PBrFontName),
               Text(&TSymbBarCode::PBrAdditionText),
               Int(&TSymbBarCode::brCodeType, bcCode_2_5_interleaved, bcCodeEAN128C),
               Real(&TSymbBarCode::brWidth),
               Real(&TSymbBarCode::brHeight),
               Point(&TSymbBarCode::brAnchorXY),
               Bits(&TSymbBarCode::brOptions, kBarOptionsMax),
               Int(&TSymbBarCode::brReserved, kIntMin, kIntMax)};
constexpr auto kNurbsFields = std::tuple{PointList(&TSymbNurbs::NurbCtrlPoints)};
constexpr auto kOdbRectFields =
    std::tuple{Point(&TSymbOdbRect::odbRectCXY), Real(&TSymbOdbRect::odbRectRadX), Real(&TSymbOdbRect::odbRectRadY),
               Real(&TSymbOdbRect::odbRectCornerRad), Bits(&TSymbOdbRect::odbRectCorners, kCornersMax)};
constexpr auto kOdbSideFields = std::tuple{Point(&TSymbOdbSide::odbSideCXY), Real(&TSymbOdbSide::odbSideWidth),
                                           Real(&TSymbOdbSide::odbSideHeight), Real(&TSymbOdbSide::odbSideRad)};
constexpr auto kOdbButterflyFields =
    std::tuple{Point(&TSymbOdbButterfly::odbBfrCXY), Real(&TSymbOdbButterfly::odbBfrDia)};
constexpr auto kOdbTriangleFields = std::tuple{
    Point(&TSymbOdbTriangle::odbTriCXY), Real(&TSymbOdbTriangle::odbTriBaseW), Real(&TSymbOdbTriangle::odbTriHeight)};
constexpr auto kOdbHalfOvalFields =
    std::tuple{Point(&TSymbOdbHalfOval::odbHlfOvalCXY), Real(&TSymbOdbHalfOval::odbHlfOvalWidth),
               Real(&TSymbOdbHalfOval::odbHlfOvalHeight)};
constexpr auto kOdbThermalFields =
    std::tuple{Point(&TSymbOdbThermal::odbThmlCXY),     Real(&TSymbOdbThermal::odbThmlOutDiaW),
               Real(&TSymbOdbThermal::odbThmlInnDiaH),  Int(&TSymbOdbThermal::odbThmlSpokeNum, 0, kByteMax),
               Real(&TSymbOdbThermal::odbThmlSpokeGap), Real(&TSymbOdbThermal::odbThmlSpokeAngle)};
// The thermals from stOdbRndSqrThermal on have corners as well.
constexpr auto kOdbCornerThermalFields =
    std::tuple_cat(kOdbThermalFields, std::tuple{Real(&TSymbOdbThermal::odbThmlCornerRad),
                                                 Bits(&TSymbOdbThermal::odbThmlCorners, kCornersMax)});
constexpr auto kOdbMoireFields =
    std::tuple{Point(&TSymbOdbMoire::odbMorCXY),
               Real(&TSymbOdbMoire::odbMorOutDiaW),
               Real(&TSymbOdbMoire::odbMorRingThickness),
               Real(&TSymbOdbMoire::odbMorRingGap),
               Int(&TSymbOdbMoire::odbMorRingNum, 0, kByteMax),
               Real(&TSymbOdbMoire::odbMorCrossHairThickness),
               Real(&TSymbOdbMoire::odbMorCrossHairLength)};
constexpr auto kOdbDrillHoleFields =
    std::tuple{Point(&TSymbOdbDrillHole::odbHoleCXY), Real(&TSymbOdbDrillHole::odbHoleDia),
               Int(&TSymbOdbDrillHole::odbHolePlating, plPlated, plVia), Real(&TSymbOdbDrillHole::odbHolePosTol),
               Real(&TSymbOdbDrillHole::odbHoleNegTol)};
constexpr auto kOdbDonutFields =
    std::tuple{Point(&TSymbOdbDonut::odbDonutCXY),      Real(&TSymbOdbDonut::odbDonutOutWDia),
               Real(&TSymbOdbDonut::odbDonutInnHDia),   Real(&TSymbOdbDonut::odbDonutLineW),
               Real(&TSymbOdbDonut::odbDonutCornerRad), Bits(&TSymbOdbDonut::odbDonutCorners, kCornersMax)};

// What follows the header in a type's record.
enum class TTypePart {
  Fields,          // the header and the type's field list
  LayerReference,  // the record is the name of the referenced symbol layer alone, without header
  NoRecord         // the type has no record
};

// The one choice of a field list: calls aVisit(fields, payload) with the
// field list of aSymbol's type and a function handing out its family payload
// (a const one for writing), so that the payload is touched only when fields
// are written or read.
template <class S, class V>
TTypePart VisitTypePart(S& aSymbol, V&& aVisit) {
  using F = TVectSymbolFamily;
  switch (aSymbol.Family()) {
    case F::Text:
      aVisit(kTextFields, [&]() -> auto& { return aSymbol.Text(); });
      break;
    case F::Point:
      aVisit(kPointFields, [&]() -> auto& { return aSymbol.Point(); });
      break;
    case F::Line:
      aVisit(kLineFields, [&]() -> auto& { return aSymbol.Line(); });
      break;
    case F::BzCurve:
      aVisit(kBzCurveFields, [&]() -> auto& { return aSymbol.BzCurve(); });
      break;
    case F::BSpline:
      aVisit(kBSplineFields, [&]() -> auto& { return aSymbol.BSpline(); });
      break;
    case F::Arc:
      aVisit(kArcFields, [&]() -> auto& { return aSymbol.Arc(); });
      break;
    case F::Rect:
      aVisit(kRectFields, [&]() -> auto& { return aSymbol.Rect(); });
      break;
    case F::NSide:
      aVisit(kNSideFields, [&]() -> auto& { return aSymbol.NSide(); });
      break;
    case F::Donut:
      aVisit(kDonutFields, [&]() -> auto& { return aSymbol.Donut(); });
      break;
    case F::Ellipse:
      aVisit(kEllipseFields, [&]() -> auto& { return aSymbol.Ellipse(); });
      break;
    case F::PointList:
      aVisit(kPointListFields, [&]() -> auto& { return aSymbol.PointList(); });
      break;
    case F::BezierList:
      aVisit(kBezierListFields, [&]() -> auto& { return aSymbol.BezierList(); });
      break;
    case F::MixList:
      aVisit(kMixListFields, [&]() -> auto& { return aSymbol.MixList(); });
      break;
    case F::Group:
      aVisit(kGroupFields, [&]() -> auto& { return aSymbol.Group(); });
      break;
    case F::OutSymbolLayer:
      return TTypePart::LayerReference;
    case F::BarCode:
      aVisit(kBarCodeFields, [&]() -> auto& { return aSymbol.BarCode(); });
      break;
    case F::Nurbs:
      aVisit(kNurbsFields, [&]() -> auto& { return aSymbol.Nurbs(); });
      break;
    case F::Bitmap:
      return TTypePart::NoRecord;
    case F::OdbRect:
      aVisit(kOdbRectFields, [&]() -> auto& { return aSymbol.OdbRect(); });
      break;
    case F::OdbSide:
      aVisit(kOdbSideFields, [&]() -> auto& { return aSymbol.OdbSide(); });
      break;
    case F::OdbButterfly:
      aVisit(kOdbButterflyFields, [&]() -> auto& { return aSymbol.OdbButterfly(); });
      break;
    case F::OdbTriangle:
      aVisit(kOdbTriangleFields, [&]() -> auto& { return aSymbol.OdbTriangle(); });
      break;
    case F::OdbHalfOval:
      aVisit(kOdbHalfOvalFields, [&]() -> auto& { return aSymbol.OdbHalfOval(); });
      break;
    case F::OdbThermal:
      if (aSymbol.srSymbTp >= stOdbRndSqrThermal)
        aVisit(kOdbCornerThermalFields, [&]() -> auto& { return aSymbol.OdbThermal(); });
      else
        aVisit(kOdbThermalFields, [&]() -> auto& { return aSymbol.OdbThermal(); });
      break;
    case F::OdbMoire:
      aVisit(kOdbMoireFields, [&]() -> auto& { return aSymbol.OdbMoire(); });
      break;
    case F::OdbDrillHole:
      aVisit(kOdbDrillHoleFields, [&]() -> auto& { return aSymbol.OdbDrillHole(); });
      break;
    case F::OdbDonut:
      aVisit(kOdbDonutFields, [&]() -> auto& { return aSymbol.OdbDonut(); });
      break;
    case F::None:
      // stDummy1's record is the header alone; stNone and the reserved
      // values have none.
      return aSymbol.srSymbTp == stDummy1 ? TTypePart::Fields : TTypePart::NoRecord;
  }
  return TTypePart::Fields;
}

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
  std::string body;
  TRecordWriter w(body, d, sExtras);
  const TTypePart part = VisitTypePart(aSymbol, [&](const auto& aFields, const auto& aPayload) {
    const auto& payload = aPayload();
    std::apply([&](const auto&... f) { (f.Write(w, payload), ...); }, aFields);
  });
  switch (part) {
    case TTypePart::NoRecord:
      return false;
    case TTypePart::LayerReference: {
      // The reference by layer name stands for the whole record.
      const auto& o = aSymbol.OutSymbolLayer();
      if (o.pOutSymbolLayers && o.OutSymbolLayerIndex >= 0 &&
          static_cast<std::size_t>(o.OutSymbolLayerIndex) < o.pOutSymbolLayers->size())
        sSymbol = Format("OutSymbLayer [ %s ]", (*o.pOutSymbolLayers)[o.OutSymbolLayerIndex].LyrName.c_str());
      break;
    }
    case TTypePart::Fields: {
      const std::string name =
          aSymbol.srName && !aSymbol.srName->empty() ? QuotedText(*aSymbol.srName) : std::string(" ");
      sSymbol = Format("%d,%s,%d,%.*f,%.*f,", static_cast<int>(aSymbol.srSymbTp), name.c_str(),
                       static_cast<int>(aSymbol.srIslandHole), d, aSymbol.srLineWidth, d, aSymbol.srDeg) +
                body;
      break;
    }
  }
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
    VisitTypePart(aSymbol, [&](const auto& aFields, const auto& aPayload) {
      // The type part is read only when every field it needs is there, and
      // only where there is something to read (the counts of lists the
      // record does not carry are not); else it stays as created.
      const std::size_t needed = NeededFields(aFields);
      if (needed == 0 || rest.size() < needed) return;
      TRecordReader r(rest);
      auto& payload = aPayload();
      std::apply([&](const auto&... f) { (f.Read(r, payload), ...); }, aFields);
    });
    TVectQueryer::GetMinMax_TVectSymbol01(aSymbol, uInch, nullptr, nullptr, nullptr);
  } catch (const TFieldError&) {
    // A bad number stops the reading; the symbol keeps what was read.
  }
  return !TVectQueryer::IsEmpty_TVectSymbol(aSymbol);
}
