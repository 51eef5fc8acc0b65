// ODB++ features files and the system's own "objextinfos" sidecar file.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "FileUtil.h"
#include "Format.h"
#include "StringManager.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectOdbReaderSupport.h"
#include "VectQueryer.h"

namespace odb = lumitra::odb;

namespace {

// A feature record, as its first field names it (any case).
enum class TOdbRecordKind { None, Line, Pad, Arc, Text, BarCode, Surface };

// A record is split into at most this many fields.
constexpr std::size_t MaxOdbRecordFields = 50;

// The first field is upper-cased first, so "l" and "L" are both lines. The surface kind covers the
// S and SE frame and the OB, OS, OC and OE contour words, so every contour line is routed to
// ReadOdbSurfaceRecord.
TOdbRecordKind GetOdbRecordKind(const std::string& aFirstField) {
  const std::string w = lumitra::UpperCaseAscii(aFirstField);
  if (w == "L") return TOdbRecordKind::Line;
  if (w == "P") return TOdbRecordKind::Pad;
  if (w == "A") return TOdbRecordKind::Arc;
  if (w == "T") return TOdbRecordKind::Text;
  if (w == "B") return TOdbRecordKind::BarCode;
  if (w == "S" || w == "SE" || w == "OB" || w == "OE" || w == "OS" || w == "OC") return TOdbRecordKind::Surface;
  return TOdbRecordKind::None;
}

// Fields at blanks; a text between single quotes is one field (blanks,
// semicolons and quotes kept, may be empty). A record holds at most one
// quoted text, its last field but the version, so the text closes at the
// record's last quote; a quote that is never closed takes the rest of the
// line. False for a record of more than MaxOdbRecordFields
// fields, which is refused.
bool SplitOdbRecordFields(const std::string& aRecord, std::vector<std::string>& aFields) {
  // Example "P 1 2 3 P 0" gives six fields. In "T 0 0 std P 0 1 1 1 'A B' 0", the quote opens a
  // field that runs to the record's last quote, giving "A B" as one field and then "0".
  aFields.clear();
  std::size_t i = 0;
  const std::size_t n = aRecord.size();
  while (i < n) {
    while (i < n && (aRecord[i] == ' ' || aRecord[i] == '\t')) ++i;
    if (i >= n) break;
    if (aRecord[i] == '\'') {
      std::size_t close = aRecord.rfind('\'');
      // A quote that is itself the record's last one has no partner after it, so it counts as
      // unclosed and the field takes the rest of the line.
      if (close <= i) close = std::string::npos;
      const std::size_t end = close == std::string::npos ? n : close;
      aFields.push_back(aRecord.substr(i + 1, end - i - 1));
      i = close == std::string::npos ? n : close + 1;
    } else {
      // An unquoted field also ends at a quote, so in ab'cd' the text ab is one field and the
      // quoted cd is the next.
      const std::size_t b = i;
      while (i < n && aRecord[i] != ' ' && aRecord[i] != '\t' && aRecord[i] != '\'') ++i;
      aFields.push_back(aRecord.substr(b, i - b));
    }
    // The count is checked after each field, so a 51st field already refuses the record.
    if (aFields.size() > MaxOdbRecordFields) return false;
  }
  return true;
}

// Only "P" in either case is positive; "N" or any other polarity text counts as negative.
bool IsPositive(const std::string& aPol) { return lumitra::SameTextAscii(aPol, "P"); }

// The orientation field at aIndex: rotation and mirror into the object's
// placement. The number of fields used (0 when the field is absent or no
// orientation digit); -1 for "8" or "9" without the angle field.
int ReadOdbOrientation(const std::vector<std::string>& f, std::size_t aIndex, TVectObject& aObj) {
  if (aIndex >= f.size()) return 0;
  const std::string& o = f[aIndex];
  // A field longer than one character, or one that is not a digit, leaves the object unrotated and
  // returns 0, so the record is still read.
  if (o.size() != 1 || o[0] < '0' || o[0] > '9') return 0;
  const int code = o[0] - '0';
  double cw = 0.0;
  int used = 1;
  // Codes 0 to 7 are quarter turns clockwise, with 4 to 7 mirrored: code 6 gives 180 degrees with
  // a mirror, and code 3 gives 270 without one. Code 8 takes the angle from the next field without
  // a mirror; code 9 takes it with a mirror.
  if (code <= 7) {
    cw = (code % 4) * 90.0;
  } else {
    if (aIndex + 1 >= f.size()) return -1;
    cw = odb::OdbToFloat(f[aIndex + 1]);
    used = 2;
  }
  // The clockwise angle is negated into the counter-clockwise rotation, passing through
  // OdbRegularDegree; code 1 passes -90.
  aObj.objStepRepeat.srCcwRotDeg = odb::OdbRegularDegree(-cw);
  aObj.objStepRepeat.srMirrorX = code >= 4 && code != 8;
  return used;
}

// The shift of the later fields of a text or bar-code record: one more
// field after an orientation 8 or 9.
std::size_t OrientationShift(const std::vector<std::string>& f, std::size_t aIndex) {
  // Example: a text record with "8" in field 5 has its angle in field 6, so its size fields move
  // from 6 and 7 to 7 and 8.
  return aIndex < f.size() && (f[aIndex] == "8" || f[aIndex] == "9") ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- the reader

namespace lumitra::odb {

// The state of one features file being read.
class TOdbFeaturesReader {
 public:
  // The reader keeps references to the manager and the layer, and a pointer to the sidecar list,
  // so all three must outlive it; a null aObjExtInfos makes .objextinfo references skip.
  TOdbFeaturesReader(TVectOdbManager& aOdb, const TDynObjExtInfoEntries* aObjExtInfos, TVectLayer& aLayer)
      : FOdb(aOdb), FObjExtInfos(aObjExtInfos), FLayer(aLayer) {}

  void ReadLine(const std::string& aRaw);
  // Moves the collected tables into the layer.
  void Finish();
  // Lines read so far that are records: "$n", "@n", "&n" and feature lines.
  int32_t RecordLines() const { return FRecordLines; }

 private:
  // Features go into the last boolean layer of the first block, so the layer needs one block with
  // one boolean layer before the first line.
  TBooleanLayer& LastBooleanLayer() { return FLayer.LyrBlocks.front().lbBooleanLayers.back(); }
  void UseBooleanLayerMode(TBooleanMode aMode);
  void UsePolarity(bool aPositive);
  // Coordinates are read in the unit set by the latest units line (inches until then) and
  // converted to the manager's current data unit.
  double Coord(const std::string& s) const {
    return OdbConvertLength(OdbToFloat(s), FCoordUnit, FOdb.ActDataUnit());
  }
  // "$n <name>": symbol n, declared when its name is taken.
  void ReadSymbolLine(const std::string& aLine, int32_t aNo);
  // "@n <name>" and "&n <text>".
  void ReadAttributeNameLine(const std::vector<std::string>& aWords, int32_t aNo);
  void ReadAttributeTextLine(const std::vector<std::string>& aWords, int32_t aNo);
  bool ReadOdbFeatureRecord(const std::string& aRecord, TVectObject& aObj, TVectSymbol& aSymbol, bool& aMadeSymbol,
                            bool& aPositive);
  void ReadOdbSurfaceRecord(const std::string& aLine);
  void ReadOdbFeatureAttributes(const std::string& aPart, TVectObject& aObj) const;
  void AppendMadeSymbol(TVectSymbol& aSymbol);
  // The table position of the declared symbol number; false (logged once
  // per number) for a number the file does not declare or whose name was
  // not taken.
  bool DeclaredSymbol(int32_t aNo, int32_t& aPos);

  TVectOdbManager& FOdb;
  const TDynObjExtInfoEntries* FObjExtInfos;
  TVectLayer& FLayer;
  // Counts lines that were declarations or feature records, whether or not they produced anything.
  int32_t FRecordLines = 0;
  // Coordinates start in inches and symbol sizes in mils; a units line resets both.
  TValueUnit FCoordUnit = uInch;
  TValueUnit FSymbolUnit = uMil;
  // The highest symbol number seen so far. Declarations raise it, and each symbol made for a text,
  // bar code or surface is numbered one above it.
  int32_t FHighestSymbol = -1;
  // The number of the attribute named ".objextinfo", or -1 while none has been declared.
  int32_t FObjExtInfoAttr = -1;
  // The polarity of the boolean layer in use; true matches the Or layer that ReadOdbFeaturesFile
  // sets up.
  bool FPositive = true;
  // Symbols in table order. An object's objVectSymbId is a position in this table, not a file
  // symbol number.
  TDynVectSymbols FSymbols;
  // The table position of each declared symbol number.
  std::unordered_map<int32_t, int32_t> FSymbolPos;
  // Numbers used by features but not declared (logged once each).
  std::set<int32_t> FMissingSymbols;
  TDynAttributeNames FNames;
  TDynAttributeTexts FTexts;
  // The surface being read.
  bool FInSurface = false;
  // A surface is built across lines: the S line fills FSurfaceObj and FSurfaceSymbol, contour
  // lines feed FContour, and SE adds the result.
  bool FSurfacePositive = true;
  TVectObject FSurfaceObj;
  TVectSymbol FSurfaceSymbol;
  TOdbContourBuilder FContour;
};

void TOdbFeaturesReader::UseBooleanLayerMode(TBooleanMode aMode) {
  TBooleanLayer& last = LastBooleanLayer();
  // An empty last layer is simply retagged; a non-empty one with another mode gets a new layer
  // after it. Features P, P, N, P thus give an Or layer of two, a Not layer of one and an Or layer
  // of one.
  if (last.BLyrObjects.IsEmpty()) {
    last.BLyrBool = aMode;
    return;
  }
  if (last.BLyrBool == aMode) return;
  FLayer.LyrBlocks.front().lbBooleanLayers.emplace_back();
  LastBooleanLayer().BLyrBool = aMode;
}

void TOdbFeaturesReader::UsePolarity(bool aPositive) {
  // Only a change of polarity touches the boolean layers.
  if (aPositive == FPositive) return;
  UseBooleanLayerMode(aPositive ? baOr : baNot);
  FPositive = aPositive;
}

void TOdbFeaturesReader::AppendMadeSymbol(TVectSymbol& aSymbol) {
  // The caller sets the object's symbol id to the table size before this push, so the id is the
  // new symbol's position.
  aSymbol.srIslandHole = ihIsland;
  aSymbol.Dummy = ++FHighestSymbol;
  FSymbols.push_back(aSymbol);
}

bool TOdbFeaturesReader::DeclaredSymbol(int32_t aNo, int32_t& aPos) {
  // aNo is taken by value, so the caller may pass the same variable as aPos, as ReadLine does.
  const auto it = FSymbolPos.find(aNo);
  if (it != FSymbolPos.end()) {
    aPos = it->second;
    return true;
  }
  // insert reports whether the number is new, so each undeclared number is logged once, however
  // many features use it.
  if (FMissingSymbols.insert(aNo).second && FOdb.FOnOutputLogInfo)
    FOdb.FOnOutputLogInfo(lumitra::Format("   ln:%d, symbol $%d not declared: its features are skipped.",
                                          FOdb.LineCounter(), aNo));
  return false;
}

void TOdbFeaturesReader::ReadLine(const std::string& aRaw) {
  const std::string line = TrimBlanks(aRaw);
  if (line.empty()) return;
  // A units line is tested on an upper-cased copy; when recognised, it updates both units and ends
  // the line.
  if (ReadOdbUnitsLine(lumitra::UpperCaseAscii(line), FCoordUnit, FSymbolUnit)) return;
  // Every line says what it is by its first field, wherever it stands;
  // comments mean nothing.
  const std::vector<std::string> words = SplitBlankFields(line);
  const std::string& first = words[0];
  // A mark counts only when a digit follows it. "$12 r10" is symbol 12, while "$" alone or "$a"
  // falls through to the record-kind test and is ignored.
  const char mark = first.size() > 1 && first[1] >= '0' && first[1] <= '9' ? first[0] : '\0';
  if (mark == '$' || mark == '@' || mark == '&') {
    ++FRecordLines;
    // A number that does not convert throws EConvertError, which ReadOdbFeaturesFile catches and
    // logs for this line.
    const int32_t no = OdbToInt(std::string_view(first).substr(1));
    if (mark == '$') ReadSymbolLine(line, no);
    else if (mark == '@') ReadAttributeNameLine(words, no);
    else ReadAttributeTextLine(words, no);
    return;
  }
  const TOdbRecordKind kind = GetOdbRecordKind(first);
  // Lines with any other first word, comments included, are neither read nor counted.
  if (kind == TOdbRecordKind::None) return;
  ++FRecordLines;
  if (kind == TOdbRecordKind::Surface) {
    ReadOdbSurfaceRecord(line);
    return;
  }
  const TOdbFeatureLine cut = CutOdbFeatureLine(line, kind == TOdbRecordKind::Text);
  TVectObject obj;
  TVectSymbol symbol;
  bool madeSymbol = false;
  bool positive = true;
  // A refused record is counted in FRecordLines but adds nothing.
  if (!ReadOdbFeatureRecord(std::string(cut.Record), obj, symbol, madeSymbol, positive)) return;
  // Text and bar-code records make their own symbol at the end of the table. Other features map
  // their file symbol number to a table position, and an undeclared number skips the feature.
  if (madeSymbol) {
    obj.objVectSymbId = static_cast<int32_t>(FSymbols.size());
    AppendMadeSymbol(symbol);
  } else if (!DeclaredSymbol(obj.objVectSymbId, obj.objVectSymbId)) {
    return;
  }
  // Polarity is applied only after the symbol is settled, so a skipped feature never opens a new
  // boolean layer.
  UsePolarity(positive);
  // The feature ID is checked with the attributes and not kept.
  ReadOdbFeatureAttributes(ReadOdbRecordTail(cut.Tail).Attributes, obj);
  TVectManager::Add_TVectObjectList(LastBooleanLayer().BLyrObjects, obj);
}

void TOdbFeaturesReader::ReadSymbolLine(const std::string& aLine, int32_t aNo) {
  // The highest number is raised even when the name is missing or not supported.
  FHighestSymbol = std::max(FHighestSymbol, aNo);
  // The name is the rest of the line after the blanks behind the number.
  const std::size_t nameStart = aLine.find_first_not_of(" \t", aLine.find_first_of(" \t"));
  if (nameStart == std::string::npos) return;
  const std::string name = aLine.substr(nameStart);
  TVectSymbol symbol;
  try {
    // A name that the manager does not turn into a symbol returns quietly and leaves the number
    // undeclared.
    if (!FOdb.OdbSymbolNameToSymbol(name, symbol, FSymbolUnit)) return;
  } catch (const EConvertError&) {
    // A name of a standard form with values that are no numbers: the
    // symbol stays undeclared and its features are skipped.
    if (FOdb.FOnOutputLogInfo)
      FOdb.FOnOutputLogInfo(lumitra::Format("   ln:%d, \"%s\" is no supported symbol: its features are skipped.",
                                            FOdb.LineCounter(), name.c_str()));
    return;
  }
  // Dummy keeps the file number, and the map points the number at the table position. A number
  // declared twice maps to the later entry, while the earlier one stays in the table.
  symbol.Dummy = aNo;
  FSymbolPos[aNo] = static_cast<int32_t>(FSymbols.size());
  FSymbols.push_back(std::move(symbol));
}

void TOdbFeaturesReader::ReadAttributeNameLine(const std::vector<std::string>& aWords, int32_t aNo) {
  TAttributeName name;
  name.anSequence = aNo;
  // Only the second word is kept; a line without one gets an empty name.
  name.anName = aWords.size() > 1 ? aWords[1] : std::string();
  // Matching ignores case. Once found, this attribute's values are read as positions in the
  // sidecar list.
  if (lumitra::SameTextAscii(name.anName, ".objextinfo")) FObjExtInfoAttr = aNo;
  FNames.push_back(std::move(name));
}

void TOdbFeaturesReader::ReadAttributeTextLine(const std::vector<std::string>& aWords, int32_t aNo) {
  TAttributeText text;
  text.atSequence = aNo;
  // Only the second blank-separated word is kept, so a text of several words stores its first.
  text.atText = aWords.size() > 1 ? aWords[1] : std::string();
  FTexts.push_back(std::move(text));
}

bool TOdbFeaturesReader::ReadOdbFeatureRecord(const std::string& aRecord, TVectObject& aObj, TVectSymbol& aSymbol,
                                              bool& aMadeSymbol, bool& aPositive) {
  std::vector<std::string> f;
  // An empty record, or one of more than MaxOdbRecordFields fields, is refused.
  if (aRecord.empty() || !SplitOdbRecordFields(aRecord, f)) return false;
  const std::size_t n = f.size();
  // The case label is the raw first character of the record.
  switch (aRecord[0]) {
    case 'L': {
      // Layout L xs ys xe ye symbol polarity [dcode]: "L 0 0 1 1 2 P 7" has eight fields and sets
      // D code 7.
      if (n < 7) return false;
      aObj.ObjType = otLine;
      aObj.Line().oLineSXY = {Coord(f[1]), Coord(f[2])};
      aObj.Line().oLineEXY = {Coord(f[3]), Coord(f[4])};
      aObj.Line().oLineIsShapeEnd = false;
      aObj.objVectSymbId = OdbToInt(f[5]);
      aPositive = IsPositive(f[6]);
      if (n > 7) aObj.objDCode = OdbToInt(f[7]);
      return true;
    }
    case 'P': {
      if (n < 5) return false;
      aObj.ObjType = otShape;
      aObj.Shape().oCXY = {Coord(f[1]), Coord(f[2])};
      // next is the index of the orientation field, which follows the optional D code.
      std::size_t next = 5;
      // Field 3 of -1 marks the form P x y -1 symbol resize polarity [dcode] [orient], which moves
      // the later fields one place right.
      if (f[3] == "-1") {
        // A resized pad: the factor is read but not applied.
        if (n < 7) return false;
        aObj.objVectSymbId = OdbToInt(f[4]);
        (void)OdbConvertLength(OdbToFloat(f[5]), uMil, FOdb.ActDataUnit());
        aPositive = IsPositive(f[6]);
        if (FOdb.FOnOutputLogInfo)
          FOdb.FOnOutputLogInfo(lumitra::Format("   %s has Scale factor, not supported...", aRecord.c_str()));
        next = 7;
        if (n > 7) {
          aObj.objDCode = OdbToInt(f[7]);
          next = 8;
        }
      } else {
        // Plain form P x y symbol polarity [dcode] [orient]: "P 1 2 5 P 0 1" has its orientation
        // at 6 and turns 90 degrees. Without the D code, next stays 5, the field is absent and no
        // orientation is read.
        aObj.objVectSymbId = OdbToInt(f[3]);
        aPositive = IsPositive(f[4]);
        if (n > 5) {
          aObj.objDCode = OdbToInt(f[5]);
          next = 6;
        }
      }
      // An orientation of 8 or 9 without its angle refuses the whole pad.
      return ReadOdbOrientation(f, next, aObj) >= 0;
    }
    case 'A': {
      // Layout A xs ys xe ye xc yc symbol polarity [dcode] [cw], nine fields at least.
      if (n < 9) return false;
      aObj.ObjType = otArc;
      aObj.Arc().oArcStart = {Coord(f[1]), Coord(f[2])};
      aObj.Arc().oArcEnd = {Coord(f[3]), Coord(f[4])};
      aObj.Arc().oArcCXY = {Coord(f[5]), Coord(f[6])};
      aObj.objVectSymbId = OdbToInt(f[7]);
      aPositive = IsPositive(f[8]);
      if (n >= 10) aObj.objDCode = OdbToInt(f[9]);
      // Without the direction field the arc is taken counter-clockwise.
      aObj.Arc().oArcOrient = n >= 11 && lumitra::SameTextAscii(f[10], "Y") ? oCW : oCCW;
      return true;
    }
    case 'T': {
      if (n < 10) return false;
      // Layout T x y font polarity orient [angle] xsize ysize widthfactor text [version]; s is 1
      // when an angle follows orientation 8 or 9.
      const std::size_t s = OrientationShift(f, 5);
      // The text itself must be there; a missing version reads as 0.
      if (n < 10 + s) return false;
      aObj.ObjType = otShape;
      aObj.Shape().oCXY = {Coord(f[1]), Coord(f[2])};
      aPositive = IsPositive(f[4]);
      if (ReadOdbOrientation(f, 5, aObj) < 0) return false;
      TVectManager::Create_TVectSymbol(aSymbol, "odbText", stText, 0);
      lumitra::TSymbText& t = aSymbol.Text();
      t.txFontSource = fsOdbFont;
      t.txAnchorXY = {0.0, 0.0};
      t.pFontName = f[3];
      // Example "T 1 2 std P 8 45 0.1 0.1 1 AB 2": s is 1, the size is in fields 7 and 8, the
      // width factor in 9, the text "AB" in 10 and version 2 in 11.
      t.chrWidth = Coord(f[6 + s]);
      t.chrHeight = Coord(f[7 + s]);
      t.chrWFactor = OdbToFloat(f[8 + s]);
      t.pText = f[9 + s];
      t.txVersion = n > 10 + s ? OdbToInt(f[10 + s]) : 0;
      // The symbol is named after its own text, and the object's datum stays at the origin.
      aSymbol.srName = f[9 + s];
      aObj.objStepRepeat.srDatumnXY = {0.0, 0.0};
      aMadeSymbol = true;
      return true;
    }
    case 'B': {
      if (n < 15) return false;
      // Bar codes keep their polarity in field 5 and their orientation in field 6, one place later
      // than text. Field 3 is not read, and the code type is always bcCode39Extended.
      const std::size_t s = OrientationShift(f, 6);
      if (n < 15 + s) return false;
      aObj.ObjType = otShape;
      aObj.Shape().oCXY = {Coord(f[1]), Coord(f[2])};
      aPositive = IsPositive(f[5]);
      if (ReadOdbOrientation(f, 6, aObj) < 0) return false;
      TVectManager::Create_TVectSymbol(aSymbol, "BarCode", stBarCode, 0);
      lumitra::TSymbBarCode& b = aSymbol.BarCode();
      b.brCodeType = bcCode39Extended;
      b.brAnchorXY = {0.0, 0.0};
      b.PBrFontName = f[4];
      // Only the first character of field 7+s is kept, as a byte; an empty field gives 0.
      b.brReserved = f[7 + s].empty() ? 0 : static_cast<unsigned char>(f[7 + s][0]);
      b.brWidth = Coord(f[8 + s]);
      b.brHeight = Coord(f[9 + s]);
      b.brOptions = TBarCodeOptions();
      // Flags are set by "Y" in either case, except the text position, which is on top only for
      // "T".
      if (lumitra::SameTextAscii(f[10 + s], "Y")) b.brOptions.Include(boFullAscii);
      if (lumitra::SameTextAscii(f[11 + s], "Y")) b.brOptions.Include(boHasChecksum);
      if (lumitra::SameTextAscii(f[12 + s], "Y")) b.brOptions.Include(boInvertedBackground);
      if (lumitra::SameTextAscii(f[13 + s], "Y")) b.brOptions.Include(boHasAdditionText);
      if (lumitra::SameTextAscii(f[14 + s], "T")) b.brOptions.Include(boAdditionTextOnTop);
      // Addition text is optional and kept only when non-empty.
      if (n > 15 + s && !f[15 + s].empty()) b.PBrAdditionText = f[15 + s];
      aObj.objStepRepeat.srDatumnXY = {0.0, 0.0};
      aMadeSymbol = true;
      return true;
    }
    default:
      return false;
  }
}

void TOdbFeaturesReader::ReadOdbSurfaceRecord(const std::string& aLine) {
  const TOdbFeatureLine cut = CutOdbFeatureLine(aLine, false);
  // Surface lines are split at blanks only, with no quoted fields.
  const std::vector<std::string> f = SplitBlankFields(cut.Record);
  if (f.empty()) return;
  const std::string word = lumitra::UpperCaseAscii(f[0]);
  const auto coord = [&](std::size_t i) { return Coord(i < f.size() ? f[i] : std::string()); };
  // An S line starts a new surface object. "S" without a polarity makes a hole, and the D code
  // defaults to 0.
  if (word == "S") {
    FSurfaceObj = TVectObject();
    FSurfaceObj.ObjType = otShape;
    FSurfaceObj.Shape().oCXY = {0.0, 0.0};
    TVectManager::Create_TVectSymbol(FSurfaceSymbol, "Surface", stIslandHoleSurface, 0);
    FSurfacePositive = f.size() > 1 && IsPositive(f[1]);
    FSurfaceSymbol.srIslandHole = FSurfacePositive ? ihIsland : ihHole;
    FSurfaceObj.objDCode = f.size() > 2 ? OdbToInt(f[2]) : 0;
    // A surface's attributes end at the first blank.
    const std::string attributes = ReadOdbRecordTail(cut.Tail).Attributes;
    ReadOdbFeatureAttributes(attributes.substr(0, attributes.find_first_of(" \t")), FSurfaceObj);
    FInSurface = true;
    return;
  }
  // Contour records outside a surface have nothing to belong to.
  if (!FInSurface) return;
  lumitra::TVectSymbolList& contours = FSurfaceSymbol.Group().SymbolGrp;
  if (word == "OB") {
    // A new contour first flushes what the builder holds for the previous one, then becomes the
    // tail that later OS, OC and OE lines extend.
    if (!contours.IsEmpty()) FContour.Flush(contours.tail()->MixList().MixPoly);
    TVectSymbol contour;
    TVectManager::Create_TVectSymbol(contour, "mixPolygon", stMixPolygon, 0);
    // Only "I" in field 3 makes an island contour; anything else, or no field, makes a hole.
    contour.srIslandHole = f.size() > 3 && lumitra::SameTextAscii(f[3], "I") ? ihIsland : ihHole;
    const TFPoint xy{coord(1), coord(2)};
    TVectManager::Add_TVectSymbolList(contours, contour);
    FContour.Begin(contours.tail()->MixList().MixPoly, xy);
  } else if (contours.IsEmpty()) {
    // Edges before the first OB have no contour and are dropped. An SE reached with no contour
    // also returns here, so a surface without contours adds nothing and stays open until the next
    // S.
    return;
  } else if (word == "OS") {
    FContour.AddPoint(contours.tail()->MixList().MixPoly, TFPoint{coord(1), coord(2)});
  } else if (word == "OC") {
    const TFPoint e{coord(1), coord(2)};
    const TFPoint c{coord(3), coord(4)};
    // The arc is clockwise when field 5 contains a Y in either case.
    const bool cw = f.size() > 5 && lumitra::UpperCaseAscii(f[5]).find('Y') != std::string::npos;
    FContour.AddArc(contours.tail()->MixList().MixPoly, e, c, cw ? oCW : oCCW);
  } else if (word == "OE") {
    FContour.Flush(contours.tail()->MixList().MixPoly);
  }
  // OB, OS, OC and OE lines end here; only SE goes on to close the surface.
  if (word != "SE") return;
  FContour.Flush(contours.tail()->MixList().MixPoly);
  // The surface's own polarity picks the boolean layer and becomes the current polarity for the
  // features after it.
  UseBooleanLayerMode(FSurfacePositive ? baOr : baNot);
  FPositive = FSurfacePositive;
  FSurfaceSymbol.srIslandHole = ihIsland;
  // Like other made symbols, it is numbered above the highest so far and stored at the end of the
  // table, and the object takes that position.
  FSurfaceSymbol.Dummy = ++FHighestSymbol;
  FSurfaceObj.objVectSymbId = static_cast<int32_t>(FSymbols.size());
  FSymbols.push_back(std::move(FSurfaceSymbol));
  TVectManager::Add_TVectObjectList(LastBooleanLayer().BLyrObjects, FSurfaceObj);
  // Both are reset so the next S starts from fresh values.
  FSurfaceSymbol = TVectSymbol();
  FSurfaceObj = TVectObject();
  FInSurface = false;
}

void TOdbFeaturesReader::ReadOdbFeatureAttributes(const std::string& aPart, TVectObject& aObj) const {
  // Blank attribute text adds nothing.
  if (TrimBlanks(aPart).empty()) return;
  std::vector<std::string> items;
  std::size_t b = 0;
  // Items are comma-separated and trimmed, with empty ones dropped: "1,2=3," gives "1" and "2=3".
  // The loop condition lets the last item run to the end of the text.
  while (b <= aPart.size()) {
    const std::size_t e = std::min(aPart.find(',', b), aPart.size());
    const std::string item = TrimBlanks(std::string_view(aPart).substr(b, e - b));
    if (!item.empty()) items.push_back(item);
    b = e + 1;
  }
  for (const std::string& item : items) {
    const std::size_t eq = item.find('=');
    // The number before '=' is the attribute name's sequence; with no '=', the whole item is the
    // number.
    const int32_t no = OdbToInt(std::string_view(item).substr(0, eq));
    const bool hasValue = eq != std::string::npos;
    // .objextinfo references copy sidecar data instead of becoming an attribute. The value is
    // rounded to a position in the list, and a missing value, a null list or a position outside
    // the list skips the item.
    if (FObjExtInfoAttr >= 0 && no == FObjExtInfoAttr) {
      if (!hasValue || !FObjExtInfos) continue;
      const int32_t pos = lumitra::RoundToInt32(OdbToFloat(std::string_view(item).substr(eq + 1)));
      if (pos < 0 || pos >= static_cast<int32_t>(FObjExtInfos->size())) continue;
      const TObjExtInfoEntry& entry = (*FObjExtInfos)[static_cast<std::size_t>(pos)];
      aObj.objExtInfo.oeNet = entry.oeNetNo;
      // The net is set for every object kind; scale, pin and grid only for shapes.
      if (aObj.ObjType == otShape) {
        aObj.Shape().oScaleXY = {entry.oeScaleX, entry.oeScaleY};
        aObj.Shape().oPinNo = entry.oePinNo;
        aObj.Shape().oGXY = {entry.oeGridX, entry.oeGridY};
      }
      continue;
    }
    TFeatureAttribute attr;
    attr.faLyrAttrNamesIndex = no;
    // Other attributes keep the name number and the rounded value index, or -1 when no value is
    // given.
    attr.faValueIndex = hasValue ? lumitra::RoundToInt32(OdbToFloat(std::string_view(item).substr(eq + 1))) : -1;
    aObj.objFeatureAttributes.push_back(attr);
  }
}

void TOdbFeaturesReader::Finish() {
  // The tables are moved in, replacing the layer's own, so Finish belongs once, after the last
  // line.
  FLayer.LyrVectSymbols = std::move(FSymbols);
  FLayer.LyrAttributeNames = std::move(FNames);
  FLayer.LyrAttributeTexts = std::move(FTexts);
}

}  // namespace lumitra::odb

bool TVectOdbManager::ReadOdbFeaturesFile(const std::string& fn, const std::string& aLyrName,
                                          const TDynObjExtInfoEntries* aObjExtInfos, TVectLayer& aLayer) {
  // A missing file returns false with the layer untouched; otherwise the layer is released and
  // rebuilt.
  if (!lumitra::FileExists(fn)) return false;
  TVectManager::Release_TVectLayer(aLayer);
  aLayer.LyrName = aLyrName;
  FActLayerName = aLyrName;
  Log(lumitra::Format("   %s Feature File [ %s ]...", "Open", fn.c_str()));
  // One block with one Or boolean layer is made before the reader exists, matching its starting
  // polarity and the place LastBooleanLayer reads.
  aLayer.LyrBlocks.emplace_back();
  aLayer.LyrBlocks.front().lbBooleanLayers.emplace_back();
  aLayer.LyrBlocks.front().lbBooleanLayers.front().BLyrBool = baOr;
  odb::TOdbFeaturesReader reader(*this, aObjExtInfos, aLayer);
  odb::ForEachOdbLine(fn, FOnRunningProgress,
                      lumitra::Format("%s-%s/%s", "Open", FActStepName.c_str(), FActLayerName.c_str()), false,
                      [&](const std::string& line, int32_t lineNo) {
                        // The line counter is set before each line, so log messages that carry it
                        // name the line being read.
                        FLineCounter = lineNo;
                        // A record that does not read costs that record.
                        try {
                          // A conversion failure loses only this line; it is logged with its text
                          // and reading goes on.
                          reader.ReadLine(line);
                        } catch (const lumitra::EConvertError&) {
                          Log(lumitra::Format("   ln:%d, %s", lineNo, line.c_str()));
                        }
                      });
  // Finish runs after all lines; a surface still open at the end is not added.
  reader.Finish();
  // The result depends on objects in the layer, not on the count of record lines.
  const bool read = !TVectQueryer::IsEmpty_TVectLayer(aLayer);
  // Records that give nothing are worth a word: a file of none is quiet.
  if (!read && reader.RecordLines() > 0)
    Log(lumitra::Format("   Feature File [ %s ] holds %d record lines but no feature was read.", fn.c_str(),
                        reader.RecordLines()));
  return read;
}

// ---------------------------------------------------------------- objextinfos

bool TVectOdbManager::ReadObjExtInfos(const std::string& fn, TDynObjExtInfoEntries* aList) {
  // A null list or a missing file returns before the list is cleared.
  if (!aList || !lumitra::FileExists(fn)) return false;
  aList->clear();
  Log(lumitra::Format("   %s objextinfos File [ %s ]...", "Open", fn.c_str()));
  // Header lines starting with '#' switch sections; one naming neither header leaves the section
  // as it was.
  enum { esNone, esEntries, esUnits } section = esNone;
  // Grid values are read in inches until a units line says otherwise.
  TValueUnit unit = uInch;
  odb::ForEachOdbLine(
      fn, FOnRunningProgress, lumitra::Format("%s-%s/%s", "Open", FActStepName.c_str(), FActLayerName.c_str()), false,
      [&](const std::string& raw, int32_t) {
        const std::string line = odb::TrimBlanks(raw);
        if (line.empty()) return;
        const std::string up = lumitra::UpperCaseAscii(line);
        if (line[0] == '#') {
          if (up.find("#FEATURE EXTEND INFO") != std::string::npos) section = esEntries;
          else if (up.find("UNITS") != std::string::npos) section = esUnits;
        }
        TValueUnit symbolUnit = uMil;
        // A units line sets the unit wherever it stands and is not read as an entry; other lines
        // of the units section are ignored too.
        if (odb::ReadOdbUnitsLine(up, unit, symbolUnit) || section == esUnits) return;
        if (section != esEntries) return;
        // Only the text before the first ';' carries the kind letter, object number and net
        // number; a line with fewer than three such fields is skipped.
        const std::size_t semi = line.find(';');
        const std::vector<std::string> f = odb::SplitBlankFields(std::string_view(line).substr(0, semi));
        if (f.size() < 3) return;
        const std::string kind = lumitra::UpperCaseAscii(f[0]);
        // Only the kind letters of shapes, lines and arcs, compared upper-cased, make an entry.
        if (kind != ObjExtInfoKindLetters[otShape] && kind != ObjExtInfoKindLetters[otLine] &&
            kind != ObjExtInfoKindLetters[otArc])
          return;
        TObjExtInfoEntry entry;
        entry.oeObjNo = odb::OdbToInt(f[1]);
        entry.oeNetNo = odb::OdbToInt(f[2]);
        // For shapes, the text between the first and second ';' holds blank-separated items, at
        // most 21 of them used, each a comma list of at most 21 values.
        if (kind == ObjExtInfoKindLetters[otShape] && semi != std::string::npos) {
          const std::size_t semi2 = line.find(';', semi + 1);
          const std::string part = line.substr(semi + 1, semi2 == std::string::npos ? std::string::npos : semi2 - semi - 1);
          std::vector<std::string> items = odb::SplitBlankFields(part);
          if (items.size() > 21) items.resize(21);
          for (const std::string& item : items) {
            std::vector<std::string> v;
            std::size_t b = 0;
            // The loop runs at least once, so v[0] exists even for an empty item.
            while (b <= item.size() && v.size() < 21) {
              const std::size_t e = std::min(item.find(',', b), item.size());
              v.push_back(item.substr(b, e - b));
              b = e + 1;
            }
            // Missing values read as empty text.
            const auto at = [&](std::size_t i) { return i < v.size() ? v[i] : std::string(); };
            // Example "Pn,7" sets pin 7. "Grd,100,200" reads both grid values in the file unit and
            // converts them to the manager's data unit, while Scl values are kept as written.
            if (lumitra::SameTextAscii(v[0], "Scl")) {
              entry.oeScaleX = odb::OdbToFloat(at(1));
              entry.oeScaleY = odb::OdbToFloat(at(2));
            } else if (lumitra::SameTextAscii(v[0], "Pn")) {
              entry.oePinNo = odb::OdbToInt(at(1));
            } else if (lumitra::SameTextAscii(v[0], "Grd")) {
              entry.oeGridX = odb::OdbConvertLength(odb::OdbToFloat(at(1)), unit, FActDataUnit);
              entry.oeGridY = odb::OdbConvertLength(odb::OdbToFloat(at(2)), unit, FActDataUnit);
            }
          }
        }
        // Entries are kept in file order; a feature's .objextinfo value indexes this order, not
        // oeObjNo.
        aList->push_back(entry);
      });
  // True when at least one entry was read.
  return !aList->empty();
}
