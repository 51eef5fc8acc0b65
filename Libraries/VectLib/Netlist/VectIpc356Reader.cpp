// Reading an IPC-D-356 netlist into layers: feature records become pads on
// the copper, drill, solder-mask and test-point map layers, conductor and
// outline records chains of segments, adjacency records lists of net
// numbers. The layers are built in a scratch list first and only those that
// received an object are appended to the job's step.
#include <chrono>
#include <deque>
#include <map>
#include <system_error>
#include <tuple>

#include "Format.h"
#include "M2dQueryer.h"
#include "M2dUnitSwitcher.h"
#include "StringManager.h"
#include "TextFields.h"
#include "UserInteraction.h"
#include "VectIpc356Manager.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace lumitra {

namespace {

using lumitra::IsAsciiDigit;

// The zero test uses TM2dQueryer's tolerance; it tells round sizes from rectangular ones and
// absent values from present ones.
bool IsZero(double v) { return TM2dQueryer::IsEqual_Double(v, 0.0); }
// The single character is upper-cased for a case-free compare, and a column beyond the end stays a
// blank.
char UpperColumn(const std::string& aLine, int32_t aCol) { return UpCaseAscii(Ipc356Column(aLine, aCol)); }

// The integer (optional sign) that begins at column aCol; false when none
// begins there. A number beyond the integer range is a conversion error.
bool LeadingInteger(const std::string& aLine, int32_t aCol, int32_t& aValue) {
  if (aCol < 1) return false;
  std::size_t i = static_cast<std::size_t>(aCol - 1);
  const std::size_t b = i;
  if (i < aLine.size() && (aLine[i] == '+' || aLine[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < aLine.size() && IsAsciiDigit(aLine[i])) ++i;
  // A lone sign without digits is no integer, so "-" gives false.
  if (i == digits) return false;
  // The text handed on keeps its sign: "+12ab" read from column 1 gives 12.
  aValue = StrictFieldToInt(aLine.substr(b, i - b));
  return true;
}

const char* UnitText(TValueUnit aUnit) {
  const auto i = static_cast<std::size_t>(aUnit);
  // A unit outside the name table logs an empty name.
  return i < ValueUnitNames.size() ? ValueUnitNames[i] : "";
}

enum class TSide { None, Both, Top, Bottom };

// The columns of a feature record, numbers still in file units.
struct TFeature {
  int32_t Code = 0;
  // -1 when column 7 holds no integer.
  int32_t Net = -1;
  // 0 for VIA and P reference designators, and for a pin field that does not begin with an
  // integer.
  int32_t Pin = 0;
  bool Middle = false;
  double Dia = 0.0;
  bool Plated = false;
  TSide Side = TSide::None;
  double X = 0.0, Y = 0.0, W = 0.0, H = 0.0, Rot = 0.0;
  int32_t Mask = 0;
  // Only 307 records fill the layer span; every other code leaves both at 0.
  int32_t FirstLyr = 0, LastLyr = 0;
  // Only 099 records can carry a second point.
  bool HasSecond = false;
  double X2 = 0.0, Y2 = 0.0;
};

// A number field behind its flag letter, in columns aFlagCol + 1 .. aLast:
// false when the letter is not there or its columns are all blank (a round
// feature leaves its height blank: "X0110Y    R090"), both read as no
// value. Anything other than a number there is a conversion error.
bool FlaggedField(const std::string& aLine, int32_t aFlagCol, char aFlag, int32_t aLast, double& aValue) {
  if (UpperColumn(aLine, aFlagCol) != aFlag) return false;
  const std::string digits = Ipc356Columns(aLine, aFlagCol + 1, aLast);
  // A missing flag and blank digits both give false, and the out-value is then left as it was.
  if (digits.empty()) return false;
  // Digits are read in file units; the feature reader applies the scale.
  aValue = StrictFieldToFloat(digits);
  return true;
}

// The value of a flagged number field; 0 for no value.
double FlaggedNumber(const std::string& aLine, int32_t aFlagCol, char aFlag, int32_t aLast) {
  // v starts at 0, so a field with no value reads as 0 and callers cannot tell it from a written
  // zero.
  double v = 0.0;
  FlaggedField(aLine, aFlagCol, aFlag, aLast, v);
  return v;
}

TFeature ParseFeature(const std::string& s, int32_t aCode) {
  TFeature f;
  f.Code = aCode;
  // The net number is the integer that begins at column 7; without one it is -1.
  if (!LeadingInteger(s, 7, f.Net)) f.Net = -1;
  const std::string refDes = UpperCaseAscii(Ipc356Columns(s, 21, 26));
  // Vias and "P" designators have no pin, so columns 28-31 are not read for them.
  if (refDes != "VIA" && refDes != "P") {
    const std::string pin = Ipc356Columns(s, 28, 31);
    if (!LeadingInteger(pin, 1, f.Pin)) f.Pin = 0;
  }
  f.Middle = UpperColumn(s, 32) == 'M';
  f.Dia = FlaggedNumber(s, 33, 'D', 37);
  f.Plated = UpperColumn(s, 38) == 'P';
  const char access = UpperColumn(s, 39);
  if (access == 'A' || access == 'T') {
    // StrictFieldToInt throws on a non-numeric access number, so the whole line is logged and
    // skipped by the load loop.
    const int32_t a = StrictFieldToInt(Ipc356Columns(s, 40, 41));
    // Access 00 means both sides and 01 means top; every other number counts as bottom.
    f.Side = a == 0 ? TSide::Both : a == 1 ? TSide::Top : TSide::Bottom;
  }
  f.X = FlaggedNumber(s, 42, 'X', 49);
  f.Y = FlaggedNumber(s, 50, 'Y', 57);
  // Width and height reuse the X and Y flags at columns 58 and 63, and a blank height makes the
  // feature round.
  f.W = FlaggedNumber(s, 58, 'X', 62);
  f.H = FlaggedNumber(s, 63, 'Y', 67);
  f.Rot = FlaggedNumber(s, 68, 'R', 71);
  // The mask code is taken from column 74 only when column 73 holds S; a character outside 0-3
  // leaves it 0.
  if (UpperColumn(s, 73) == 'S') {
    const char m = Ipc356Column(s, 74);
    if (m >= '0' && m <= '3') f.Mask = m - '0';
  }
  if (aCode == 307) {
    if (UpperColumn(s, 75) == 'L') f.FirstLyr = StrictFieldToInt(Ipc356Columns(s, 76, 77));
    if (UpperColumn(s, 78) == 'L') f.LastLyr = StrictFieldToInt(Ipc356Columns(s, 79, 80));
  }
  // 099 reuses columns 22-37 for a second X and Y, and both flag letters must be present before
  // either is read.
  if (aCode == 99 && UpperColumn(s, 22) == 'X' && UpperColumn(s, 30) == 'Y') {
    // A second point needs both of its coordinates.
    const bool x2 = FlaggedField(s, 22, 'X', 29, f.X2);
    const bool y2 = FlaggedField(s, 30, 'Y', 37, f.Y2);
    f.HasSecond = x2 && y2;
  }
  return f;
}

// A field of a conductor line: [Begin, End) on the line.
struct TField {
  std::size_t Begin = 0;
  std::size_t End = 0;
};

std::vector<TField> SplitConductorFields(const std::string& aLine, int32_t aFromCol) {
  std::vector<TField> fields;
  // Starting at aFromCol - 1 skips the record code and the fixed columns; a start past the end
  // yields no fields.
  std::size_t i = static_cast<std::size_t>(aFromCol - 1);
  // '*' divides fields just as blanks do; ReadVertices looks at it again to close chains.
  const auto isDivider = [](char c) { return c == ' ' || c == '\t' || c == '*'; };
  while (i < aLine.size()) {
    while (i < aLine.size() && isDivider(aLine[i])) ++i;
    if (i >= aLine.size()) break;
    TField f;
    f.Begin = i;
    while (i < aLine.size() && !isDivider(aLine[i])) ++i;
    f.End = i;
    // For "078 X10Y20 X30*" read from column 5, the fields are [4,10) "X10Y20" and [11,14) "X30".
    fields.push_back(f);
  }
  return fields;
}

// The number text at 1-based position aPos of aText, converted; false when
// no number text starts there.
bool NumberAt(std::string_view aText, int32_t& aPos, double& aValue) {
  std::string number;
  // aPos is updated by GetNextNumber, and both callers carry on from the value it leaves.
  if (!TStringManager::GetNextNumber(aText, aPos, number, false, true)) return false;
  // A number text that StrictFieldToFloat rejects throws instead of returning false.
  aValue = StrictFieldToFloat(number);
  return true;
}

bool IsNumberChar(char c) { return IsAsciiDigit(c) || c == '+' || c == '-' || c == '.'; }

// The X and Y of a vertex field; false when it holds neither.
bool ParseVertex(std::string_view aField, double& aX, double& aY, bool& aHasX, bool& aHasY) {
  aHasX = aHasY = false;
  for (std::size_t i = 0; i + 1 < aField.size(); ++i) {
    const char c = UpCaseAscii(aField[i]);
    // A letter counts only when a digit, sign or point follows it, so other letters in the field
    // are passed over.
    if ((c != 'X' && c != 'Y') || !IsNumberChar(aField[i + 1])) continue;
    // i + 2 is the 1-based position of the character after the letter.
    int32_t pos = static_cast<int32_t>(i + 2);
    double v = 0.0;
    if (!NumberAt(aField, pos, v)) continue;
    if (c == 'X') {
      aX = v;
      aHasX = true;
    } else {
      aY = v;
      aHasY = true;
    }
    // When pos ends just after the number, pos - 2 plus the loop's increment lands on that
    // character; in "X100Y200" the Y at index 4 is looked at next.
    i = static_cast<std::size_t>(pos - 2);
  }
  // Only the coordinates found are set, and a field with just one of them still counts.
  return aHasX || aHasY;
}

// One scratch layer with the symbols it already holds, by size.
struct TScratchLayer {
  TVectLayer Layer;
  // The key is 0 for round or 1 for rectangle, then the width, then the height (0 when round); it
  // maps to the symbol's index in the layer's table.
  std::map<std::tuple<int32_t, double, double>, int32_t> Symbols;
};

}  // namespace

class TIpc356Reader {
 public:
  // FN is at least 2, so L1 and Ln are distinct top and bottom layers even when the count is 0 or
  // 1.
  TIpc356Reader(int32_t aLayerCount, bool aOutLayerOnly, bool aPadOnly, TAdjacencyNetsList* aAdjacency)
      : FN(std::max(aLayerCount, 2)), FOutLayerOnly(aOutLayerOnly), FPadOnly(aPadOnly),
        FAdjacency(aAdjacency) {
    // The fixed layers exist before any record is read, at known indices FN to FN+4.
    BuildIpc356Layers();
  }

  std::deque<TScratchLayer>& Layers() { return FLayers; }
  TValueUnit FileUnit() const { return FFileUnit; }

  void ReadIpc356Line(const std::string& aLine);

 private:
  enum class TKind { L, PTH, NPTH, CompSM, SoldSm, IVH, Map };

  void BuildIpc356Layers();
  TScratchLayer& NewScratchLayer(const std::string& aName, TOdbLayerContext aContext, TOdbLayerType aType);
  void ReadIpc356ParameterRecord(const std::string& s);
  void ReadIpc356FeatureRecord(const std::string& s, int32_t aCode);
  void ReadIpc356ConductorRecord(const std::string& s, int32_t aCode);
  void ReadIpc356AdjacencyRecord(const std::string& s, int32_t aCode);
  int32_t FindOrAddIpc356Layer(TKind aKind, int32_t a, int32_t b);
  // Adds the object with its pad or pen symbol of aW x aH, sharing an equal
  // symbol the layer already holds; the new node.
  TVectObject* AddWithSymbol(int32_t aLayer, double aW, double aH, TVectObject& aObj);
  TVectSymbol PenSymbol(double aW, double aH) const;
  TVectObject* AddIpc356Pad(int32_t aLayer, int32_t aNet, double aX, double aY, double aW, double aH, double aRot);
  void AddIpc356Segment(const TFPoint& aFrom, const TFPoint& aTo);
  void ReadVertices(const std::string& s, const std::vector<TField>& aFields, std::size_t aFirst);
  // These are zero-based indices: with FN 4, indices 1 and 2 (L2, L3) are inner, while L1, L4 and
  // the non-copper layers are not.
  bool IsInnerLayer(int32_t aIndex) const { return aIndex >= 1 && aIndex <= FN - 2; }
  // Inch files count in 0.0001 inch and metric ones in 0.001 mm, so X0012345 gives 1.2345 inch.
  double Scale() const { return FFileUnit == uInch ? 0.0001 : 0.001; }

  const int32_t FN;
  const bool FOutLayerOnly;
  const bool FPadOnly;
  TAdjacencyNetsList* FAdjacency;
  // A deque keeps references to earlier layers valid while FindOrAddIpc356Layer appends IVH and
  // Map layers during the read.
  std::deque<TScratchLayer> FLayers;

  // Until a units record says otherwise, the file is taken as inch.
  TValueUnit FFileUnit = uInch;
  // 0.003 inch is 3 mil.
  double FMapPadDia = 0.003;
  // The conductor state carries across lines, so 078 and 089 continuations extend the chain of the
  // last 378 or 389 record.
  int32_t FNet = -1;
  int32_t FCondLayer = -1;
  double FPenW = 0.0;
  double FPenH = 0.0;
  TFPoint FPrev;
  bool FOpen = false;
  // These are the map pads of the last feature, which a following 099 record moves.
  TVectObject* FTopMapObj = nullptr;
  TVectObject* FBotMapObj = nullptr;
};

// ---------------------------------------------------------------- layers

TScratchLayer& TIpc356Reader::NewScratchLayer(const std::string& aName, TOdbLayerContext aContext,
                                              TOdbLayerType aType) {
  TScratchLayer& l = FLayers.emplace_back();
  l.Layer.LyrName = aName;
  l.Layer.LyrOdbLayerInfo.ifContext = aContext;
  l.Layer.LyrOdbLayerInfo.ifType = aType;
  int32_t block = 0;
  // Each layer gets one block before any object is added to it.
  TVectManager::NewOneTLayerBlock(l.Layer, block, "");
  return l;
}

void TIpc356Reader::BuildIpc356Layers() {
  // The order fixes the indices: L1..Ln at 0..FN-1, then PTH, NPTH, CompSM, SoldSm and Outline at
  // FN..FN+4.
  for (int32_t i = 1; i <= FN; ++i) NewScratchLayer(Format("L%d", i), lcBoard, ltSIGNAL);
  NewScratchLayer("PTH", lcBoard, ltDRILL);
  NewScratchLayer("NPTH", lcBoard, ltDRILL);
  NewScratchLayer("CompSM", lcBoard, ltSOLDER_MASK);
  NewScratchLayer("SoldSm", lcBoard, ltSOLDER_MASK);
  NewScratchLayer("Outline", lcBoard, ltROUT);
}

int32_t TIpc356Reader::FindOrAddIpc356Layer(TKind aKind, int32_t a, int32_t b) {
  switch (aKind) {
    case TKind::L:
      // A copper layer number outside 1..FN gives -1, which the adders treat as no layer.
      return a >= 1 && a <= FN ? a - 1 : -1;
    case TKind::PTH:
      return FN;
    case TKind::NPTH:
      return FN + 1;
    case TKind::CompSM:
      return FN + 2;
    case TKind::SoldSm:
      return FN + 3;
    case TKind::IVH:
    case TKind::Map:
      break;
  }
  const bool ivh = aKind == TKind::IVH;
  // IVH spans are ordered, so 3 to 2 and 2 to 3 both name "IVH_2_3"; a map uses only a, as in
  // "Map_1".
  const int32_t lo = ivh ? std::min(a, b) : a;
  const int32_t hi = ivh ? std::max(a, b) : a;
  const std::string name = ivh ? Format("%s_%d_%d", "IVH", lo, hi) : Format("%s_%d", "Map", a);
  // Created layers sit after Outline, so the search starts there, and names compare case-free.
  for (std::size_t i = static_cast<std::size_t>(FN + 4); i < FLayers.size(); ++i)
    if (SameTextAscii(FLayers[i].Layer.LyrName, name)) return static_cast<int32_t>(i);
  // An existing layer is returned before this range check. A span below 1 or above FN makes no
  // layer, so a drilled record without layer fields gets no drill pad.
  if (lo < 1 || hi > FN) return -1;
  if (ivh) {
    TScratchLayer& l = NewScratchLayer(name, lcBoard, ltDRILL);
    // Start and end names are set only when the span touches an outer copper layer.
    if (lo == 1) l.Layer.LyrOdbLayerInfo.ifStartName = "L1";
    if (hi == FN) l.Layer.LyrOdbLayerInfo.ifEndName = Format("L%d", FN);
  } else {
    NewScratchLayer(name, lcMISC, ltNone);
  }
  return static_cast<int32_t>(FLayers.size()) - 1;
}

// ---------------------------------------------------------------- symbols and objects

TVectObject* TIpc356Reader::AddWithSymbol(int32_t aLayer, double aW, double aH, TVectObject& aObj) {
  TScratchLayer& l = FLayers[static_cast<std::size_t>(aLayer)];
  const bool round = IsZero(aH);
  // A round size leaves the height out of the key, so all round sizes of one width share one
  // symbol.
  const auto key = std::make_tuple(round ? 0 : 1, aW, round ? 0.0 : aH);
  int32_t id = -1;
  if (const auto it = l.Symbols.find(key); it != l.Symbols.end()) {
    id = it->second;
  } else {
    TVectSymbol sym = PenSymbol(aW, aH);
    TDynVectSymbols& table = l.Layer.LyrVectSymbols;
    // An equal symbol already in the table is reused, and the index found either way is cached for
    // the next object of this size.
    if (!TVectQueryer::Exists_TVectSymbol(table, sym, id)) {
      table.push_back(std::move(sym));
      id = static_cast<int32_t>(table.size()) - 1;
    }
    l.Symbols.emplace(key, id);
  }
  TVectObject* last = nullptr;
  // Add_TVectObject02 reports the added node through last, which is returned so that map pads can
  // be edited after adding.
  TVectManager::Add_TVectObject02(l.Layer, id, aObj, last, nullptr, true, nullptr);
  return last;
}

// A round pen or pad "C<d>" of diameter aW when aH is 0, else a rectangle
// "R<w>x<h>".
TVectSymbol TIpc356Reader::PenSymbol(double aW, double aH) const {
  TVectSymbol s;
  if (IsZero(aH)) {
    // Names carry four decimals: a 0.01 pad is "C0.0100", and 0.02 by 0.01 is "R0.0200x0.0100".
    s.srName = Format("C%.4f", aW);
    s.srSymbTp = stEllipse;
    s.Ellipse().ellipseRadX = aW / 2.0;
    s.Ellipse().ellipseRadY = 0.0;
  } else {
    s.srName = Format("R%.4fx%.4f", aW, aH);
    s.srSymbTp = stRect;
    s.Rect().rectRadX = aW / 2.0;
    s.Rect().rectRadY = aH / 2.0;
  }
  return s;
}

TVectObject* TIpc356Reader::AddIpc356Pad(int32_t aLayer, int32_t aNet, double aX, double aY, double aW, double aH,
                                         double aRot) {
  // Layer -1 from FindOrAddIpc356Layer drops the pad without notice.
  if (aLayer < 0) return nullptr;
  TVectObject obj;
  obj.ObjType = otShape;
  obj.Shape().oCXY = TFPoint{aX, aY};
  obj.objExtInfo.oeNet = aNet;
  // Rotation is kept only for rectangles with a nonzero angle, with the datum at 0,0.
  if (!IsZero(aH) && !IsZero(aRot)) {
    obj.objStepRepeat.srDatumnXY = TFPoint{0.0, 0.0};
    obj.objStepRepeat.srCcwRotDeg = aRot;
  }
  return AddWithSymbol(aLayer, aW, aH, obj);
}

void TIpc356Reader::AddIpc356Segment(const TFPoint& aFrom, const TFPoint& aTo) {
  // Segments are dropped while no conductor layer is chosen or the chosen one was out of range.
  if (FCondLayer < 0) return;
  TVectObject obj;
  obj.ObjType = otLine;
  obj.Line().oLineSXY = aFrom;
  obj.Line().oLineEXY = aTo;
  // A rectangular pen marks the segment as shape-ended, and a round pen does not.
  obj.Line().oLineIsShapeEnd = !IsZero(FPenH);
  obj.objExtInfo.oeNet = FNet;
  AddWithSymbol(FCondLayer, FPenW, FPenH, obj);
}

// ---------------------------------------------------------------- records

void TIpc356Reader::ReadIpc356Line(const std::string& aLine) {
  std::string s = aLine;
  // Trimming matches the format test, so columns are counted on the trimmed line.
  TStringManager::TrimLeadTailBlank(s);
  if (s.empty()) return;
  // Comment and parameter letters are accepted in either case.
  const char first = UpCaseAscii(s[0]);
  if (first == 'C') return;
  if (first == 'P') {
    ReadIpc356ParameterRecord(s);
    return;
  }
  int32_t code = 0;
  if (!Ipc356RecordCode(s, code)) return;
  switch (code) {
    case 17:
    case 27:
    case 99:
    case 307:
    case 317:
    case 327:
    case 367:
      ReadIpc356FeatureRecord(s, code);
      break;
    case 78:
    case 89:
    case 378:
    case 389:
      ReadIpc356ConductorRecord(s, code);
      break;
    case 79:
    case 379:
      ReadIpc356AdjacencyRecord(s, code);
      break;
    // The other listed codes are recognised but add nothing.
    default:
      break;
  }
}

void TIpc356Reader::ReadIpc356ParameterRecord(const std::string& s) {
  std::vector<std::string> words;
  // These are the words after the P: "P  UNITS CUST 1" gives UNITS, CUST and 1.
  TStringManager::DivideString02(" \t", std::string_view(s).substr(1), &words);
  if (words.empty() || UpperCaseAscii(words[0]) != "UNITS") return;
  // Only a UNITS record that has a unit word changes anything.
  if (words.size() < 2) return;
  const std::string unit = UpperCaseAscii(words[1]);
  if (unit == "SI") {
    FFileUnit = uMM;
  } else if (unit.rfind("CUST", 0) == 0) {
    // The digit may be glued to the word or stand as the next one.
    char digit = unit.size() > 4 ? unit[4] : (words.size() > 2 && !words[2].empty() ? words[2][0] : ' ');
    // A missing or non-digit suffix counts as 0, which means inch, and 1 means mm; any other digit
    // keeps the unit but still resets the map pad size.
    if (!IsAsciiDigit(digit)) digit = '0';
    if (digit == '0' || digit == '2')
      FFileUnit = uInch;
    else if (digit == '1')
      FFileUnit = uMM;
  } else {
    return;
  }
  // The map pad size follows the unit so that it stays 3 mil.
  FMapPadDia = FFileUnit == uInch ? 0.003 : TM2dUnitSwitcher::MilToMM(3.0);
}

void TIpc356Reader::ReadIpc356FeatureRecord(const std::string& s, int32_t aCode) {
  // These codes begin a new test point, so a later 099 no longer moves the previous point's map
  // pads; 017, 027 and 099 keep them.
  if (aCode == 307 || aCode == 317 || aCode == 327 || aCode == 367) {
    FTopMapObj = nullptr;
    FBotMapObj = nullptr;
  }
  const TFeature f = ParseFeature(s, aCode);
  // FNet is shared with the conductor records, and each feature record overwrites it.
  FNet = f.Net;
  const double k = Scale();
  const double x = f.X * k, y = f.Y * k, dia = f.Dia * k, w = f.W * k, h = f.H * k;
  const bool top = f.Side == TSide::Both || f.Side == TSide::Top;
  const bool bottom = f.Side == TSide::Both || f.Side == TSide::Bottom;

  if (!IsZero(dia)) {
    int32_t lyr = -1;
    // A two-sided hole goes to PTH or NPTH by the plated flag. Any other drilled hole is taken as
    // a buried via over the 307 layer fields; without those fields FindOrAddIpc356Layer gives -1
    // and no pad is added.
    if (f.Side == TSide::Both)
      lyr = FindOrAddIpc356Layer(f.Plated ? TKind::PTH : TKind::NPTH, 0, 0);
    else
      lyr = FindOrAddIpc356Layer(TKind::IVH, f.FirstLyr, f.LastLyr);
    AddIpc356Pad(lyr, FNet, x, y, dia, 0.0, 0.0);
  }

  // Copper, mask and map pads need a width, so a feature with only a hole adds none of them.
  if (!IsZero(w)) {
    if (top) AddIpc356Pad(FindOrAddIpc356Layer(TKind::L, 1, 0), FNet, x, y, w, h, f.Rot);
    if (bottom) AddIpc356Pad(FindOrAddIpc356Layer(TKind::L, FN, 0), FNet, x, y, w, h, f.Rot);
    // Mask code 3 means no mask pad, 1 suppresses the top one and 2 the bottom one; a two-sided
    // feature gets no mask pad at all.
    if (f.Mask != 3) {
      if (f.Side == TSide::Top && f.Mask != 1)
        AddIpc356Pad(FindOrAddIpc356Layer(TKind::CompSM, 0, 0), FNet, x, y, w, h, f.Rot);
      else if (f.Side == TSide::Bottom && f.Mask != 2)
        AddIpc356Pad(FindOrAddIpc356Layer(TKind::SoldSm, 0, 0), FNet, x, y, w, h, f.Rot);
    }
    const auto mark = [&](int32_t aMapOf) {
      // Map pads are round at the map pad size and centred on the feature; the pin and the M flag
      // go on the node.
      TVectObject* o = AddIpc356Pad(FindOrAddIpc356Layer(TKind::Map, aMapOf, 0), FNet, x, y, FMapPadDia, 0.0, 0.0);
      if (o) {
        o->Shape().oPinNo = f.Pin;
        if (f.Middle) o->objStates.Include(ssFreezed);
      }
      return o;
    };
    // A side the feature does not reach keeps its previous map pad pointer.
    if (top) FTopMapObj = mark(1);
    if (bottom) FBotMapObj = mark(FN);
  }

  // A 099 moves the last map pads to its own point and stores a complete second point as oGXY.
  // When the 099 itself has a width, these are the pads it has just made.
  if (aCode == 99) {
    const auto move = [&](TVectObject* o) {
      if (!o) return;
      o->Shape().oCXY = TFPoint{x, y};
      if (f.HasSecond) o->Shape().oGXY = TFPoint{f.X2 * k, f.Y2 * k};
    };
    if (top) move(FTopMapObj);
    if (bottom) move(FBotMapObj);
  }
}

void TIpc356Reader::ReadVertices(const std::string& s, const std::vector<TField>& aFields, std::size_t aFirst) {
  const double k = Scale();
  // The vertex fields of the line, with their coordinates.
  struct TVertexField {
    TField Field;
    double X, Y;
    bool HasX, HasY;
  };
  std::vector<TVertexField> vertices;
  // Fields holding neither coordinate are dropped first, so they neither draw nor take part in the
  // closing test.
  for (std::size_t i = aFirst; i < aFields.size(); ++i) {
    TVertexField v{aFields[i], 0.0, 0.0, false, false};
    const std::string_view text = std::string_view(s).substr(v.Field.Begin, v.Field.End - v.Field.Begin);
    if (ParseVertex(text, v.X, v.Y, v.HasX, v.HasY)) vertices.push_back(v);
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const TVertexField& v = vertices[i];
    // A missing coordinate comes from the previous point: after X100Y200, a field "X300" gives
    // 300,200.
    TFPoint p = FPrev;
    if (v.HasX) p.X = v.X * k;
    if (v.HasY) p.Y = v.Y * k;
    // The first vertex of a fresh or closed chain only places the pen, and later ones draw from
    // the previous point.
    if (FOpen)
      AddIpc356Segment(FPrev, p);
    else
      FOpen = true;
    // A chain closes when the character just before the next vertex field, or just after the last
    // one, is '*'. A middle field always has another field before it, so Begin - 1 stays on the
    // line.
    const bool closes = i + 1 < vertices.size()
                            ? s[vertices[i + 1].Field.Begin - 1] == '*'
                            : v.Field.End < s.size() && s[v.Field.End] == '*';
    if (closes) FOpen = false;
    // FPrev outlives the line, so a continuation record draws on from the last point.
    FPrev = p;
  }
}

void TIpc356Reader::ReadIpc356ConductorRecord(const std::string& s, int32_t aCode) {
  // Pads-only mode ignores every conductor and outline record and leaves the conductor state
  // untouched.
  if (FPadOnly) return;
  switch (aCode) {
    case 378: {
      // A new 378 starts a new chain and never joins the previous record's last point.
      FOpen = false;
      // Without L in column 19, the previous conductor layer stays selected.
      if (UpperColumn(s, 19) == 'L')
        FCondLayer = FindOrAddIpc356Layer(TKind::L, StrictFieldToInt(Ipc356Columns(s, 20, 21)), 0);
      // Inner-layer conductors are skipped in outer-only mode; FCondLayer still points at that
      // layer, so its continuations are skipped too.
      if (FOutLayerOnly && IsInnerLayer(FCondLayer)) return;
      if (!LeadingInteger(s, 7, FNet)) FNet = -1;
      // From column 23 the first field is the pen size and the rest are vertices; with no fields
      // the pen stays zero and nothing is drawn.
      const std::vector<TField> fields = SplitConductorFields(s, 23);
      FPenW = FPenH = 0.0;
      if (!fields.empty()) {
        const std::string_view size = std::string_view(s).substr(fields[0].Begin, fields[0].End - fields[0].Begin);
        // pos 2 skips the size field's flag letter. After the width, letters up to the next number
        // are passed, and a missing height stays 0 for a round pen; "X0100Y0050" in an inch file
        // gives 0.0100 by 0.0050.
        int32_t pos = 2;
        double w = 0.0, h = 0.0;
        if (!NumberAt(size, pos, w))
          throw EConvertError(Format("'%s' is no conductor size", std::string(size).c_str()));
        while (pos <= static_cast<int32_t>(size.size()) && !IsNumberChar(size[static_cast<std::size_t>(pos - 1)]))
          ++pos;
        NumberAt(size, pos, h);
        FPenW = w * Scale();
        FPenH = h * Scale();
      }
      ReadVertices(s, fields, 1);
      break;
    }
    case 389:
      FOpen = false;
      FNet = -1;
      // Outline records always draw on the Outline layer at FN + 4, with no net and a zero-width
      // round pen.
      FCondLayer = FN + 4;
      FPenW = FPenH = 0.0;
      // 389 has no size field, so its vertices start at the first field.
      ReadVertices(s, SplitConductorFields(s, 23), 0);
      break;
    default:  // 078 and 089 continue the last conductor or outline
      // Continuations use the layer, pen and net of the last 378 or 389 record, and their vertices
      // start at column 5.
      if (FOutLayerOnly && IsInnerLayer(FCondLayer)) return;
      ReadVertices(s, SplitConductorFields(s, 5), 0);
      break;
  }
}

void TIpc356Reader::ReadIpc356AdjacencyRecord(const std::string& s, int32_t aCode) {
  // Without an output list, adjacency records are skipped entirely, continuations included.
  if (!FAdjacency) return;
  if (aCode == 379) FAdjacency->emplace_back();
  // A 079 before any 379 throws, and the load loop logs the line.
  if (FAdjacency->empty()) throw EConvertError("continuation of an adjacency list without a list");
  std::vector<std::string> names;
  // Words start after the three-digit code. Each word's first three characters are skipped and the
  // rest is read as the net number, so "NET12" gives 12.
  TStringManager::DivideString02(" \t", s.size() > 3 ? std::string_view(s).substr(3) : std::string_view(), &names);
  for (const std::string& name : names) {
    // A word of three characters or fewer throws, and numbers already appended from the line stay
    // in the list.
    if (name.size() <= 3) throw EConvertError(Format("'%s' holds no net number", name.c_str()));
    FAdjacency->back().push_back(StrictFieldToInt(name.substr(3)));
  }
}

}  // namespace lumitra

// ---------------------------------------------------------------- the run

bool TVectIPC356Manager::LoadIPC356_TVectLayer(const std::string& fn, TVectCam& aVectCam, int32_t aStep,
                                               TValueUnit assignDataUnit, bool aOutLayerOnly, bool aPadOnly,
                                               TAdjacencyNetsList* aAdjacencyNetList, TCharCode TextCode) {
  using lumitra::Format;
  lumitra::TServiceRef<TCrsFileManager> files;
  // A missing file returns false before the job is touched.
  if (!files->CrsFileExists(fn)) return false;
  // The job takes the file's path and name even when no layer ends up being added.
  aVectCam.CamFullJobPath = fn;
  aVectCam.CamName = files->CrsExtractFileName(fn);
  StoreConverter(TextCode);
  lumitra::TBusyCursor busy;
  // TEnd sends the closing progress call on every exit, including the read-failure throw.
  struct TEnd {
    const TVectIPC356Manager& svc;
    ~TEnd() { svc.EndProgress(); }
  } end{*this};
  const auto start = std::chrono::steady_clock::now();
  // The memory line is only logged here, without the question ConfirmFileFitsMemory would ask.
  if (FOnOutputLogInfo) {
    Log(Format("   SysMem:%.3f MB, FileSize:%.3f MB",
               lumitra::RoundHalfEven(files->AvailableSystemMemoryMegaBytes() * TCrsFileManager::MegaByte) /
                   TCrsFileManager::MegaByte,
               lumitra::FileSizeBytes(fn) / TCrsFileManager::MegaByte));
    Log(Format("*** %s %s %s", "Open", fn.c_str(), "Begin"));
  }
  // The caller's adjacency list is emptied first, so it holds only this file's lists.
  ClearTAdjacencyNetsList(aAdjacencyNetList);
  TVectManager::CheckAndUpdate01(aVectCam, aStep, nullptr);

  int32_t m = 0, n = 0, layerCount = 0;
  TValueUnit unit = uInch;
  TXYDataType xyType = xyLeadZeroOmitted;
  // The format test runs again only for the layer count; its result and other out-values are not
  // used, and it resets FLineCounter.
  IsIPC356File(fn, m, n, unit, layerCount, xyType, ccASCII);

  // A layerCount of 0 or 1 still gives two copper layers.
  lumitra::TIpc356Reader reader(layerCount, aOutLayerOnly, aPadOnly, aAdjacencyNetList);
  const bool readAll = lumitra::ReadNetlistLines(*this, fn, FLineCounter, [&](const std::string& aLine) {
    // Each line is read on its own. Any std::exception other than bad_alloc logs the line number
    // and text and the read goes on; bad_alloc ends the whole load.
    try {
      reader.ReadIpc356Line(aLine);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      Log(Format("   Line : %d - %s", FLineCounter, aLine.c_str()));
    }
  });
  // An open or read failure throws after the scratch layers were filled, and no layer is added to
  // the step.
  if (!readAll) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot read " + fn);

  bool added = false;
  for (lumitra::TScratchLayer& scratch : reader.Layers()) {
    // Scratch layers that received no object are not copied.
    if (TVectQueryer::IsEmpty_TVectLayer(scratch.Layer)) continue;
    std::vector<TVectLayer>& stepLayers = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers;
    // index is the step's layer count before the call, and the target layer is looked up by it
    // only after CheckAndUpdate has run.
    int32_t index = static_cast<int32_t>(stepLayers.size());
    TVectManager::CheckAndUpdate(aVectCam, aStep, index, nullptr, true);
    TVectLayer& to = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(index)];
    TVectManager::Copy_TVectLayer01(scratch.Layer, to, false);
    // The copy is tagged with the file unit first, so ChangeDataUnit converts from it to
    // assignDataUnit.
    to.LyrDataUnit = reader.FileUnit();
    TVectManager::ChangeDataUnit_TVectLayer(to, assignDataUnit);
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    TVectQueryer::GetMinMax_TVectLayer(to, minX, minY, maxX, maxY, uInch, nullptr, nullptr, nullptr, nullptr);
    added = true;
  }

  if (FOnOutputLogInfo) {
    // The unit change is logged by name even when no layer was added.
    Log(Format("   DataUnit: %s -> %s", lumitra::UnitText(reader.FileUnit()), lumitra::UnitText(assignDataUnit)));
    Log(lumitra::ElapsedTimeLogLine(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    Log(Format("*** %s %s %s", "Open", fn.c_str(), "End"));
    Log(" ");
  }
  return added;
}
