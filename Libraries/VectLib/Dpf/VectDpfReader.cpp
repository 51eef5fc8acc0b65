// The DPF reader: the run, the line kinds and the drawing commands. The
// aperture definitions and the block tree are in VectDpfApertures.cpp.
#include "VectDpfReader.h"

#include <algorithm>
#include <cmath>
#include <ios>

#include "CrsFileManager.h"
#include "Format.h"
#include "M2dQueryer.h"
#include "M2dUnitSwitcher.h"
#include "MscUtility.h"
#include "StringManager.h"
#include "TextFields.h"
#include "UserInteraction.h"
#include "VectEditor.h"
#include "VectTextLineFile.h"
#include "VectLayerRead.h"
#include "VectQueryer.h"

namespace lumitra {

namespace {

// The colour given to every group and sub-polygon the reader creates.
constexpr TColor WhiteColour = 0xFFFFFF;

using lumitra::IsAsciiDigit;

// These are the aperture kinds whose group receives a sub-polygon from each move.
bool IsGroupType(TVectSymbolType t) { return t == stIslandHoleSurface || t == stSymbolGroup; }

// These are the member kinds whose mix list takes the points and arcs of moves, draws and arcs.
bool IsMixListType(TVectSymbolType t) { return t == stMixPolyLine || t == stMixPolygon; }

}  // namespace

TDpfReader::TDpfReader(TVectDpfManager& aSvc, TVectCam& aVectCam, TVectLayer& aLayer)
    : FSvc(aSvc), FCam(aVectCam), FLayer(aLayer) {
  // An unnamed layer block is opened at the start, so objects read before any block definition
  // have a block to go into.
  TVectManager::NewOneTLayerBlock(FLayer, FBlockIndex, std::string());
}

// ---------------------------------------------------------------- characters and numbers

char TDpfReader::Ch(int32_t aPos) const {
  // Positions are 1-based. Anything outside the line gives '\0', so scans stop at either end
  // without their own bounds checks.
  if (aPos < 1 || aPos > static_cast<int32_t>(FLine.size())) return '\0';
  return FLine[static_cast<std::size_t>(aPos - 1)];
}

bool TDpfReader::IsDigitAt(int32_t aPos) const { return IsAsciiDigit(Ch(aPos)); }

// Converts a number from the file's unit, as the latest units word set it, into the layer's unit.
double TDpfReader::ToLength(const std::string& aText) const {
  double v = 0.0;
  TM2dUnitSwitcher::UnitSwitchFromA2B(StrictFieldToFloat(aText), FFileUnit, FLayerUnit, v);
  return v;
}

std::string TDpfReader::ReadNumberText() {
  std::string number;
  // Reads the number that starts at FPos and leaves FPos just past it.
  TStringManager::GetNextNumber(FLine, FPos, number, false, true);
  return number;
}

// Digits, signs and points go to the X text until the first comma and to the Y text after it; any
// other character, or a second comma, stops the scan and stays at FPos. For "1.5,-2 M", X is
// "1.5", Y is "-2", and FPos ends on the blank.
void TDpfReader::ReadDpfXYTexts(std::string& aX, std::string& aY) {
  aX.clear();
  aY.clear();
  bool second = false;
  const auto L = static_cast<int32_t>(FLine.size());
  while (FPos <= L) {
    const char c = Ch(FPos);
    if (IsAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
      (second ? aY : aX) += c;
    } else if (c == ',' && !second) {
      second = true;
    } else {
      break;
    }
    ++FPos;
  }
}

// An omitted coordinate keeps aDefault's value: ",3" keeps the default X and sets Y to 3,
// converted to the layer unit.
TFPoint TDpfReader::ReadDpfXYPair(const TFPoint& aDefault) {
  std::string x, y;
  ReadDpfXYTexts(x, y);
  TFPoint p = aDefault;
  if (!x.empty()) p.X = ToLength(x);
  if (!y.empty()) p.Y = ToLength(y);
  return p;
}

// Each parenthesis moves FDepth by one, after saving the old depth in FLastDepth, so FLastDepth
// ends as the depth before the last parenthesis counted. The bounds are clamped to the line.
void TDpfReader::CountParentheses(int32_t aFrom, int32_t aTo) {
  aFrom = std::max(aFrom, 1);
  aTo = std::min(aTo, static_cast<int32_t>(FLine.size()));
  for (int32_t i = aFrom; i <= aTo; ++i) {
    const char c = Ch(i);
    if (c == '(') {
      FLastDepth = FDepth;
      ++FDepth;
    } else if (c == ')') {
      FLastDepth = FDepth;
      --FDepth;
    }
  }
}

void TDpfReader::SkipDpfSeparators() {
  while (Ch(FPos) == ',' || Ch(FPos) == '(' || Ch(FPos) == ')') ++FPos;
  CountParentheses(FWordStart, FPos - 1);
}

// ---------------------------------------------------------------- the model

TVectSymbol* TDpfReader::Aperture() {
  // FApertureIndex indexes the layer's symbol table; -1, or an index past the end, gives null. The
  // pointer is looked up on every call because the table can grow.
  if (FApertureIndex < 0 || static_cast<std::size_t>(FApertureIndex) >= FLayer.LyrVectSymbols.size()) return nullptr;
  return &FLayer.LyrVectSymbols[static_cast<std::size_t>(FApertureIndex)];
}

// The sub-polygon is always the member appended last to the aperture's
// group, so it is found again rather than kept as a pointer into a table
// that grows.
TVectSymbol* TDpfReader::SubPolygon() {
  if (!FHasSubPolygon) return nullptr;
  TVectSymbol* ap = Aperture();
  if (!ap || !IsGroupType(ap->srSymbTp)) return nullptr;
  return ap->Group().SymbolGrp.tail();
}

// Appends an empty mix polygon to the current group aperture and marks it as the sub-polygon that
// moves, draws and arcs extend. Apertures of other kinds get nothing.
void TDpfReader::StartDpfSubPolygon() {
  TVectSymbol* ap = Aperture();
  if (!ap || !IsGroupType(ap->srSymbTp)) return;
  TVectSymbol member;
  TVectManager::Create_TVectSymbol(member, "mixPoly", stMixPolygon, WhiteColour);
  TVectManager::Add_TVectSymbolList(ap->Group().SymbolGrp, member);
  FHasSubPolygon = true;
}

void TDpfReader::AppendToSubPolygon(const TFPoint& aXY) {
  TVectSymbol* sp = SubPolygon();
  if (sp && IsMixListType(sp->srSymbTp)) TVectManager::Add_TLineCuveList01(sp->MixList().MixPoly, aXY);
}

void TDpfReader::AddDpfObject(TVectObject& aObj) {
  // In reverse mode the object is subtracted (baNot) from the aperture's result; otherwise it is
  // united (baOr). FLastObject is passed along, and rotation, net, orientation and attribute
  // commands later reach the newest object through it.
  const auto mode = static_cast<TBooleanMode>(FReverse == 1 ? baNot : baOr);
  TVectManager::Add_TVectObject02(FLayer, FApertureIndex, aObj, FLastObject, &mode, true, nullptr);
}

void TDpfReader::AddDpfFlashObject(const TFPoint& aXY) {
  TVectObject obj;
  obj.ObjType = otShape;
  obj.Shape().oCXY = aXY;
  // The net and the rotation are set only when they are nonzero, so a zero value leaves the
  // object's defaults.
  if (FNet != 0) obj.objExtInfo.oeNet = FNet;
  if (!TM2dQueryer::IsEqual_Double(FRotation, 0.0)) obj.objStepRepeat.srCcwRotDeg = FRotation;
  AddDpfObject(obj);
}

void TDpfReader::AddDpfLineObject(const TFPoint& aStart, const TFPoint& aEnd) {
  TVectObject obj;
  obj.ObjType = otLine;
  obj.Line().oLineSXY = aStart;
  obj.Line().oLineEXY = aEnd;
  AddDpfObject(obj);
}

void TDpfReader::AddDpfArcObject(const TFPoint& aStart, const TFPoint& aEnd, const TFPoint& aCentre) {
  TVectObject obj;
  obj.ObjType = otArc;
  obj.Arc().oArcStart = aStart;
  obj.Arc().oArcEnd = aEnd;
  obj.Arc().oArcCXY = aCentre;
  // Arcs start counter-clockwise; a following "CW" word can turn the latest one.
  obj.Arc().oArcOrient = oCCW;
  AddDpfObject(obj);
}

// Runs before each aperture definition, so stroke mode, net, rotation, scale, reverse mode and the
// last object do not carry over from the previous aperture.
void TDpfReader::ResetDpfApertureState() {
  FStrokeMode = false;
  FNet = 0;
  FRotation = 0.0;
  FStrokeWidth = 0.0;
  FScale = 0.0;
  FHasSubPolygon = false;
  FLastObject = nullptr;
  FReverse = 0;
}

void TDpfReader::LogDpfUnrecognisedWord(const std::string& aWord, int32_t aWordStart) {
  // Empty words are not logged. The column is the word's 1-based start.
  if (aWord.empty()) return;
  FSvc.Log(Format("Line:%d Col:%d, Unknown Code \"%s\"", FSvc.FLineCounter, aWordStart, aWord.c_str()));
}

// ---------------------------------------------------------------- lines

void TDpfReader::ParseDpfCommentLine(const std::string& aLine) {
  // Every line of the file comes here. Header lines are ignored, lines without a leading ";" are
  // commands, and ";" lines hold attribute tables, fill-group markers or ";@" command text.
  std::string t = aLine;
  TStringManager::TrimLeadTailBlank(t);
  if (t.rfind(";;", 0) == 0) return;
  if (t.rfind(';', 0) != 0) {
    ParseDpfCommandLine(aLine);
    return;
  }
  int32_t pos = 1;
  std::string marker;
  TStringManager::GetNextAlphabet01(aLine, pos, marker, " ", false, true);
  marker = UpperCaseAscii(marker);
  if (marker == ";$" || marker == ";#") {
    const std::size_t at = aLine.find(marker);
    // p starts, 1-based, just past the marker, where the table entry's number begins.
    int32_t p = static_cast<int32_t>(at) + 3;
    std::string number;
    std::string text;
    // A table line without a number adds no entry.
    if (!TStringManager::GetNextField(aLine, " ", p, number, true)) return;
    const int32_t n = StrictFieldToInt(number);
    TStringManager::GetNextField(aLine, " ", p, text, true);
    if (marker == ";$") {
      FAttrNames.push_back(TAttributeName{n, text});
    } else {
      // Quotes are removed from attribute texts but not from attribute names.
      TStringManager::DeleteCharacter(text, "\"");
      FAttrTexts.push_back(TAttributeText{n, text});
    }
  } else if (marker == ";@{F") {
    FFillGroup = true;
  } else if (marker == ";@}") {
    FFillGroup = false;
  } else if (marker == ";@") {
    // A number right after ";@" is skipped, and the rest of the line from pos is parsed as
    // commands.
    if (pos <= static_cast<int32_t>(aLine.size()) && IsAsciiDigit(aLine[static_cast<std::size_t>(pos - 1)])) {
      std::string unused;
      TStringManager::GetNextField(aLine, " ", pos, unused, true);
    }
    if (pos <= static_cast<int32_t>(aLine.size())) ParseDpfCommandLine(aLine.substr(static_cast<std::size_t>(pos - 1)));
  }
}

// Scans one line word by word. Each word is read up to "=", "(" or a blank and dispatched on its
// upper-case form, mostly by its first letter; the handler moves FPos over its arguments. The
// order of the tests matters: "REVERSE" must come before the R test, a word that stopped at "(" is
// checked before the letters that follow it, and "C" alone is an arc while "CW" and "CCW" set the
// orientation.
void TDpfReader::ParseDpfCommandLine(const std::string& aLine) {
  FLine = aLine;
  FPos = 1;
  FWordStart = 1;
  SkipDpfSeparators();
  const auto L = static_cast<int32_t>(FLine.size());
  std::string word;
  for (;;) {
    FWordStart = FPos;
    if (!TStringManager::GetNextAlphabet01(FLine, FPos, word, "=( ", false, true)) {
      // With no word left, the rest of the line is still counted for parentheses before returning.
      CountParentheses(FWordStart, L);
      return;
    }
    const std::string W = UpperCaseAscii(word);
    const char c0 = W[0];
    if (W == "U") {
      std::string unit;
      TStringManager::GetNextField(FLine, " ", FPos, unit, true);
      // A units word in the middle of the file changes the unit of the numbers after it; an
      // unknown word keeps the current unit.
      DpfUnitOf(unit, FFileUnit);
    } else if (c0 == 'X' || c0 == 'Y') {
      // X and Y coordinates are read and dropped. After a Y, one more character is stepped over
      // first.
      if (c0 == 'Y') ++FPos;
      ReadNumberText();
      if (Ch(FPos) == ',') {
        ++FPos;
        ReadNumberText();
      }
    } else if (c0 == 'A') {
      // A true return ends the line. The rest of it is then held as pending text and put in front
      // of the next line.
      if (CommandA(word)) return;
    } else if (W == "REVERSE") {
      // Inside an open block definition the block itself is reversed; otherwise the objects that
      // follow for this aperture are subtracted.
      if (pDpfBlock b = OpenBlockAt(FDepth))
        ReverseDpfBlock(b);
      else
        FReverse = 1;
    } else if (c0 == '$' || W == ";$") {
      CommandAttribute();
    } else if (FPos > 1 && Ch(FPos - 1) == '(') {
      // Any other word that stopped at "(" opens a sub-polygon of the current aperture.
      if (Aperture()) StartDpfSubPolygon();
    } else if (c0 == ')') {
      CommandClose(word);
    } else if (c0 == 'R') {
      CommandRotate();
    } else if (c0 == 'S') {
      CommandScale();
    } else if (c0 == 'F') {
      CommandFlash(word);
    } else if (c0 == 'M') {
      CommandMove(word);
    } else if (c0 == 'D') {
      CommandDraw(word);
    } else if (W == "C" || W == "C,") {
      CommandArc(word);
    } else if (c0 == 'C') {
      if (W == "CCW")
        CommandOrientation(oCCW);
      else if (W == "CW")
        CommandOrientation(oCW);
    } else if (c0 == 'V') {
      FStrokeMode = true;
      // The diameter of a circular aperture becomes the stroke width that the vector group takes.
      if (TVectSymbol* ap = Aperture(); ap && ap->srSymbTp == stEllipse) FStrokeWidth = 2.0 * ap->Ellipse().ellipseRadX;
      // Steps back onto the word's last character, so ReadDpfVectorGroup finds the "V" there.
      --FPos;
      ReadDpfVectorGroup();
    } else if (c0 == 'N') {
      CommandNet();
    } else if (c0 == 'P') {
      CommandP();
    } else {
      LogDpfUnrecognisedWord(word, FWordStart);
    }
    // Every command consumes at least the first character of its word, so
    // the scan always moves on.
    if (FPos <= FWordStart) FPos = FWordStart + 1;
    SkipDpfSeparators();
  }
}

// ---------------------------------------------------------------- commands

bool TDpfReader::CommandA(const std::string& aWord) {
  if (UpperCaseAscii(aWord) == "ATTR") {
    std::string field;
    TStringManager::GetNextField(FLine, ") ", FPos, field, false);
    if (field.empty()) {
      // An "ATTR" with no field before ")" or a blank keeps the line from six positions before
      // FPos (but not before 1) as pending text, so it is parsed again joined with the next line.
      const int32_t from = std::max(FPos - 6, 1);
      FPendingText = from <= static_cast<int32_t>(FLine.size()) ? FLine.substr(static_cast<std::size_t>(from - 1))
                                                                 : std::string();
      return true;
    }
    return false;
  }
  // An aperture word must be followed by a digit, as in "A12="; otherwise it is logged and
  // ignored.
  if (!IsDigitAt(FPos)) {
    LogDpfUnrecognisedWord(aWord, FWordStart);
    return false;
  }
  // A new definition ends the previous aperture: its members are classified and the per-aperture
  // state is reset.
  ClassifyDpfSurfaceMembers();
  ResetDpfApertureState();
  // A new definition closes the block open at this depth. If the depth changed since the last
  // parenthesis, a new layer block starts: unnamed at the top level, or named after the previous
  // block index ("DPFBlk_3" after block 3) and attached to the enclosing open block.
  if (OpenBlockAt(FDepth)) {
    SetOpenBlock(FDepth, nullptr);
    if (FDepth != FLastDepth) {
      FLastDepth = FDepth;
      const int32_t previous = FBlockIndex;
      if (FDepth <= 0) {
        TVectManager::NewOneTLayerBlock(FLayer, FBlockIndex, std::string());
      } else {
        TVectManager::NewOneTLayerBlock(FLayer, FBlockIndex, Format("DPFBlk_%d", previous));
        AddLayerBlockToBlock(OpenBlockAt(FDepth - 1), FBlockIndex);
      }
    }
  }
  // Steps back so the tokeniser reads the aperture name from its start.
  --FPos;
  std::string name;
  std::vector<std::string> fields;
  TokeniseDpfApertureDefinition(FLine, FPos, name, fields);
  ParseDpfApertureDefinition(fields, name);
  return false;
}

void TDpfReader::CommandClose(const std::string& aWord) {
  // A ")" always ends the current sub-polygon, so the next move starts a new one.
  FHasSubPolygon = false;
  if (aWord.size() <= 1) return;
  // A word that runs on past ")" is cut at its last blank or comma, within
  // the word, so the rest is scanned again.
  const int32_t lowest = std::max(FWordStart + 1, static_cast<int32_t>(aWord.size()));
  for (int32_t i = FPos - 1; i >= lowest; --i) {
    if (Ch(i) == ' ' || Ch(i) == ',') {
      FPos = i + 1;
      return;
    }
  }
}

void TDpfReader::CommandRotate() {
  // A rotation without a digit is ignored. Inside a block definition a nonzero angle adds to the
  // block's rotation; otherwise it adds to the last object's. FRotation also applies to later
  // flashes of this aperture.
  if (!IsDigitAt(FPos)) return;
  FRotation = StrictFieldToFloat(ReadNumberText());
  if (pDpfBlock b = OpenBlockAt(FDepth)) {
    if (!TM2dQueryer::IsEqual_Double(FRotation, 0.0)) b->dbRotateDegree += FRotation;
  } else if (FLastObject) {
    FLastObject->objStepRepeat.srCcwRotDeg += FRotation;
  }
}

void TDpfReader::CommandScale() {
  if (!IsDigitAt(FPos)) return;
  FScale = StrictFieldToFloat(ReadNumberText());
  // Scales the current aperture's symbol in place by the same factor on both axes.
  if (TVectSymbol* ap = Aperture()) TVectEditor::Scale_TVectSymbol(*ap, FScale, FScale, nullptr, false);
}

void TDpfReader::CommandFlash(const std::string& aWord) {
  // When a comma follows the letter inside the word, FPos is stepped back one so the coordinate
  // scan starts there.
  if (aWord.size() > 1 && aWord[1] == ',') --FPos;
  TFPoint defaults = FLastFlash;
  // A coordinate that the last flash lacks falls back to the current point, so the first flash
  // defaults to where the last move or draw ended.
  if (defaults.X == MissingCoordinate) defaults.X = FCurrentPoint.X;
  if (defaults.Y == MissingCoordinate) defaults.Y = FCurrentPoint.Y;
  const TFPoint p = ReadDpfXYPair(defaults);
  // Within a block definition a flash records a placement of the block; outside one, it adds a
  // shape object of the current aperture.
  if (pDpfBlock b = OpenBlockAt(FDepth))
    b->dbFlashXYs.push_back(p);
  else
    AddDpfFlashObject(p);
  FLastFlash = p;
}

// In a group aperture each move starts a new sub-polygon. In stroke mode it becomes an island
// polyline of the stroke width. Right after a net command it stays as created and the flag is
// cleared. Otherwise every sub-polygon after the group's first becomes a hole.
void TDpfReader::CommandMove(const std::string& aWord) {
  if (aWord.size() > 1 && aWord[1] == ',') --FPos;
  TVectSymbol* ap = Aperture();
  if (ap && IsGroupType(ap->srSymbTp)) {
    StartDpfSubPolygon();
    TVectSymbol* sp = SubPolygon();
    if (sp && FStrokeMode) {
      sp->srSymbTp = stMixPolyLine;
      sp->srLineWidth = FStrokeWidth;
      sp->srIslandHole = ihIsland;
    } else if (FNetSeen) {
      FNetSeen = false;
    } else if (sp && sp != ap->Group().SymbolGrp.head()) {
      sp->srIslandHole = ihHole;
    }
  }
  // In reverse mode the aperture becomes a plain symbol group and its new sub-polygon becomes a
  // hole.
  if (TVectSymbol* sp = SubPolygon(); sp && FReverse == 1) {
    Aperture()->srSymbTp = stSymbolGroup;
    sp->srIslandHole = ihHole;
  }
  const TFPoint p = ReadDpfXYPair(FCurrentPoint);
  AppendToSubPolygon(p);
  FCurrentPoint = p;
}

void TDpfReader::CommandDraw(const std::string& aWord) {
  if (aWord.size() > 1 && aWord[1] == ',') --FPos;
  const TFPoint p = ReadDpfXYPair(FCurrentPoint);
  // A draw extends the sub-polygon when there is one. Outside one, stroke mode draws nothing and
  // otherwise a line object is added from the current point.
  if (SubPolygon())
    AppendToSubPolygon(p);
  else if (!FStrokeMode)
    AddDpfLineObject(FCurrentPoint, p);
  FCurrentPoint = p;
}

// "C x,y,cx,cy" gives the end point, then the centre. The current point moves to the end before
// the centre is read, so an omitted centre coordinate takes the end's value.
void TDpfReader::CommandArc(const std::string& aWord) {
  if (aWord.size() > 1 && aWord[1] == ',') --FPos;
  const TFPoint start = FCurrentPoint;
  const TFPoint end = ReadDpfXYPair(FCurrentPoint);
  FCurrentPoint = end;
  if (Ch(FPos) == ',') ++FPos;
  const TFPoint centre = ReadDpfXYPair(FCurrentPoint);
  if (TVectSymbol* sp = SubPolygon()) {
    if (IsMixListType(sp->srSymbTp)) TVectManager::Add_TLineCuveList02(sp->MixList().MixPoly, start, end, centre, oCCW);
  } else {
    AddDpfArcObject(start, end, centre);
  }
  FCurrentPoint = end;
  if (Ch(FPos) == ',') ++FPos;
}

void TDpfReader::CommandOrientation(TRotateOrient aOrient) {
  // Only the latest arc is changed: in the sub-polygon when one is open, otherwise the last
  // object. A line or any other kind of element is left alone.
  if (TVectSymbol* sp = SubPolygon()) {
    if (!IsMixListType(sp->srSymbTp)) return;
    TLineCurve* last = sp->MixList().MixPoly.tail();
    if (last && last->lLineType == ltArc) last->Arc().lArcOrient = aOrient;
    return;
  }
  if (FLastObject && FLastObject->ObjType == otArc) FLastObject->Arc().oArcOrient = aOrient;
}

void TDpfReader::CommandNet() {
  // FNetSeen stops the next move from marking its sub-polygon as a hole. The net goes on the last
  // object and on later flashes of this aperture.
  if (!IsDigitAt(FPos)) return;
  FNetSeen = true;
  FNet = StrictFieldToInt(ReadNumberText());
  if (FLastObject) FLastObject->objExtInfo.oeNet = FNet;
}

void TDpfReader::CommandAttribute() {
  // "$n=m" attaches attribute n with value m to the last object, and an empty m gives -1. Both
  // numbers are read even when there is no last object, so FPos still moves past them.
  if (!IsDigitAt(FPos)) return;
  const std::string n = ReadNumberText();
  if (Ch(FPos) == '=') ++FPos;
  const std::string m = ReadNumberText();
  if (!FLastObject) return;
  FLastObject->objFeatureAttributes.push_back(
      TFeatureAttribute{StrictFieldToInt(n), m.empty() ? -1 : StrictFieldToInt(m)});
}

// P words change nothing. With a digit, they are consumed up to "=" and then an x,y pair;
// otherwise up to the next blank.
void TDpfReader::CommandP() {
  std::string unused;
  if (IsDigitAt(FPos)) {
    TStringManager::GetNextField(FLine, "=", FPos, unused, true);
    std::string x, y;
    ReadDpfXYTexts(x, y);
  } else {
    TStringManager::GetNextField(FLine, " ", FPos, unused, true);
  }
}

void TDpfReader::ReadDpfVectorGroup() {
  // The previous aperture is dropped first, so an early return leaves no current aperture.
  FApertureIndex = -1;
  FLastObject = nullptr;
  // Moves and draws that follow build the new group, never a member of the
  // aperture before it.
  FHasSubPolygon = false;
  if (UpCaseAscii(Ch(FPos)) != 'V') return;
  ++FPos;
  // The group is flashed at this point, and each coordinate defaults to the current point's.
  const TFPoint at = ReadDpfXYPair(FCurrentPoint);
  std::string name;
  const auto L = static_cast<int32_t>(FLine.size());
  while (FPos <= L) {
    const char c = Ch(FPos);
    if (c == ')') {
      // Steps over the ")" and the character after it.
      FPos += 2;
      break;
    }
    // The name keeps every character except commas, quotes and opening parentheses.
    if (c != ',' && c != '"' && c != '(') name += c;
    ++FPos;
  }
  std::string unused;
  // Two more comma- or blank-separated fields are skipped.
  for (int k = 0; k < 2; ++k) TStringManager::GetNextField(FLine, ", ", FPos, unused, true);
  TVectSymbol group;
  TVectManager::Create_TVectSymbol(group, name, stSymbolGroup, WhiteColour);
  group.srLineWidth = FStrokeWidth;
  int32_t index = -1;
  // The new group becomes the current aperture, so the moves and draws that follow build its
  // members.
  FVectManager->Add_TDynVectSymbols(FLayer.LyrVectSymbols, group, &index);
  FApertureIndex = index;
  AddDpfFlashObject(at);
}

// ---------------------------------------------------------------- end of the file

void TDpfReader::Finish() {
  // Classification otherwise runs only when the next aperture starts, so the last aperture is
  // classified here before the block tree becomes layer blocks and empty blocks are removed.
  ClassifyDpfSurfaceMembers();
  DpfBlocksToLayerBlocks();
  TVectManager::Delete_EmptyBlock(FLayer);
}

}  // namespace lumitra

// ---------------------------------------------------------------- the run

bool TVectDpfManager::LoadDpf_TVectLayer(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                         const TValueUnit* pAssignDataUnit, TCharCode TextCode) {
  using lumitra::Format;
  // Indexes are checked before anything is changed.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aLyr < 0 || static_cast<std::size_t>(aLyr) >= step.StepLayers.size()) return false;
  TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(aLyr)];

  lumitra::TServiceRef<TCrsFileManager> files;
  // The layer is started before the existence check, so a missing file still leaves it started
  // under the file's name.
  const std::string shortName = lumitra::StartLayerRead(layer, vtDPF, fn, uInch);
  if (!files->CrsFileExists(fn)) return false;

  lumitra::TDpfFileRun run(*this, fn, TextCode);
  // Drops the block tree of an earlier read.
  FDpfBlockList.clear();
  if (FOnOutputLogInfo) {
    Log(Format("   SysMem:%.3f MB, FileSize:%.3f MB", files->AvailableSystemMemoryMegaBytes(),
               run.FileBytes() / TCrsFileManager::MegaByte));
    Log(Format("*** %s %s %s", "Open", fn.c_str(), "Begin"));
  }
  if (!run.Opened()) return false;

  const uint32_t startTick = lumitra::GetTickCount();
  lumitra::TDpfReader reader(*this, aVectCam, layer);
  std::string line;
  while (run.NextLine(line)) {
    // Text held back from the previous line is put in front of this one and then cleared.
    if (!reader.PendingText().empty()) {
      line = reader.PendingText() + line;
      reader.PendingText().clear();
    }
    reader.ParseDpfCommentLine(line);
  }
  // Tells a read failure apart from the end of the file; the layer keeps what was parsed.
  if (run.Failed()) throw std::ios_base::failure("cannot read " + fn);
  reader.Finish();
  // A nonzero depth means the parentheses do not balance, and this is logged with the file's short
  // name.
  if (reader.Depth() != 0)
    Log(Format(" %s : 括弧 \"(\" 和 \")\" 數量不一致", shortName.c_str()));
  layer.LyrAttributeNames = reader.AttributeNames();
  layer.LyrAttributeTexts = reader.AttributeTexts();
  // The layer is marked as inch, the unit the read started with, and then converted when a unit is
  // assigned.
  layer.LyrDataUnit = uInch;
  if (pAssignDataUnit) TVectManager::ChangeDataUnit_TVectLayer(layer, *pAssignDataUnit);
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  TVectQueryer::GetMinMax_TVectLayer(layer, minX, minY, maxX, maxY, layer.LyrDataUnit, nullptr, nullptr, nullptr,
                                     nullptr);
  // The file's short name is used only when no name was set while reading.
  if (layer.LyrName.empty()) layer.LyrName = shortName;
  const bool result = !TVectQueryer::IsEmpty_TVectLayer(layer);
  if (FOnOutputLogInfo) {
    Log(Format("   DataUnit: %s", ValueUnitNames[static_cast<std::size_t>(layer.LyrDataUnit)]));
    Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - startTick)));
    Log(Format("*** %s %s %s", "Open", fn.c_str(), "End"));
    Log(" ");
  }
  return result;
}
