// The RS-274X reader: the read as a whole, lines cut into blocks, and the
// extended parameters. Aperture definitions and macros are in
// VectGerberReaderApertures.cpp, data blocks in VectGerberReaderData.cpp.
#include "VectGerberReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <new>

#include "CrsFileManager.h"
#include "Format.h"
#include "M2dQueryer.h"
#include "MscMessageDefine.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectGerberExpression.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

constexpr std::size_t VerbOpen = 0;
constexpr std::size_t VerbBegin = 37;
constexpr std::size_t VerbEnd = 38;

constexpr int32_t ProgressStride = 5000;

// Lines are handed on in pieces of at most this many bytes; a file written
// without line breaks is then never held in memory whole.
constexpr std::size_t ReadPieceLength = 1 << 20;

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The text between positions p and q (exclusive); empty when q does not
// follow p, which no number converts from.
std::string Between(const std::string& s, std::size_t p, std::size_t q) {
  if (p == std::string::npos || q == std::string::npos || q <= p) return {};
  return s.substr(p + 1, q - p - 1);
}

}  // namespace

namespace lumitra {

// ---------------------------------------------------------------- process-wide state

std::vector<int32_t>& GerberDCodeMap() {
  static std::vector<int32_t> map(static_cast<std::size_t>(GerberDCodeCount), -1);
  return map;
}

int32_t& GerberLineNumber() {
  static int32_t lineNumber = 0;
  return lineNumber;
}

void StoreGerberConverter(TVectGerberManager& aGerber, TCharCode aTextCode) {
  switch (aTextCode) {
    case ccASCII:
      aGerber.FStringConvertProc = &TCrsFileManager::String_Ascii_To_Ascii;
      break;
    case ccEBCDIC_CP037:
      aGerber.FStringConvertProc = &TCrsFileManager::String_EBCDIC_CP037_To_Ascii;
      break;
    case ccEBCDIC_CP500:
      aGerber.FStringConvertProc = &TCrsFileManager::String_EBCDIC_CP500_To_Ascii;
      break;
    case ccEIA:
      aGerber.FStringConvertProc = &TCrsFileManager::String_EIA_CP037_To_Ascii;
      break;
  }
}

// ---------------------------------------------------------------- the reader

TGerberReader::TGerberReader(TVectGerberManager& aGerber, TVectLayer& aLayer) : FGerber(aGerber), FLayer(aLayer) {
  std::vector<int32_t>& map = GerberDCodeMap();
  std::fill(map.begin(), map.end(), -1);
  // Draws and flashes before any aperture is selected, and undefined
  // D-codes, use this circle of diameter 0.0002 in the file's unit.
  TVectSymbol def;
  TVectManager::Create_TVectSymbol(def, DefaultSymbolName, stEllipse, 0);
  def.Ellipse().ellipseRadX = 0.0001;
  def.Ellipse().ellipseRadY = 0.0;
  FLayer.LyrVectSymbols.push_back(std::move(def));
  map[0] = static_cast<int32_t>(FLayer.LyrVectSymbols.size() - 1);
  FSymbolIndex = map[0];

  FGerber.FInputXScale = 1.0;
  FGerber.FInputYScale = 1.0;
  FGerber.FDoScale = false;
  FGerber.FXInputIntegerM = 2;
  FGerber.FXInputDecimalN = 3;
  FGerber.FYInputIntegerM = 2;
  FGerber.FYInputDecimalN = 3;
  FGerber.FZInputIntegerM = 2;
  FGerber.FZInputDecimalN = 3;
  FGerber.FDecimalDiv = 1000.0;
  TVectGerberManager::ClearEquationList(&FGerber.FEquationList);
  FGerber.FEquationLeft.clear();
  FGerber.FEquationRight.clear();
}

void TGerberReader::Log(const std::string& sLog) const {
  if (FGerber.OnOutputLogInfo()) FGerber.OnOutputLogInfo()(sLog);
}

void TGerberReader::SplitGerberLine(std::string_view aLine) {
  SplitGerberLinePiece(aLine, true);
  EndGerberLine();
}

void TGerberReader::SplitGerberLinePiece(std::string_view aPiece, bool aLineStart) {
  if (aLineStart) FPriorChar = '\0';
  const std::size_t n = aPiece.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = aPiece[i];
    if (c == '%') {
      FExtendedMode = FPriorChar == '*' ? false : !FExtendedMode;
      FInMacroDefinition = false;
      FMacroSymbol = -1;
    } else if ((c == ' ' || c == '\t') && FPending.empty() && FRun.empty()) {
      // Blanks between blocks (after a "*" or "%" at a line's end) belong
      // to no block.
      continue;
    } else if (c == '*') {
      // The block is handed on where it was collected, without a copy.
      std::string& block = FPending.empty() ? FRun : FPending.append(FRun);
      DispatchBlock(block);
      FPending.clear();
      FRun.clear();
    } else {
      // Up to the next "%" or "*" every character belongs to the block.
      std::size_t j = i + 1;
      while (j < n && aPiece[j] != '%' && aPiece[j] != '*') ++j;
      FRun.append(aPiece.data() + i, j - i);
      i = j - 1;
      FPriorChar = aPiece[i];
      continue;
    }
    FPriorChar = c;
  }
}

void TGerberReader::EndGerberLine() {
  // Line breaks may stand between the words of any block, extended or not:
  // the unfinished block goes on with the next line.
  FPending += FRun;
  FRun.clear();
}

void TGerberReader::DispatchBlock(const std::string& aBlock) {
  try {
    ProcessGerberParameter(aBlock);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Log(Format("   ln:%d, %s", GerberLineNumber(), aBlock.c_str()));
    Log(Format("   %s", e.what()));
  }
}

void TGerberReader::ProcessGerberParameter(const std::string& aBlock) {
  if (aBlock.empty()) return;
  if (FInMacroDefinition && FMacroSymbol >= 0 &&
      static_cast<std::size_t>(FMacroSymbol) < FLayer.LyrVectSymbols.size()) {
    FGerber.ProcessAM_ApertureMacro(aBlock, FLayer.LyrVectSymbols[static_cast<std::size_t>(FMacroSymbol)]);
    return;
  }
  // Parameters are named by two letters or more; a letter and a number
  // ("X100Y200D01", "G01", "D10") is a data block.
  const char second = aBlock.size() < 2 ? '\0' : UpCaseAscii(aBlock[1]);
  if (second < 'A' || second > 'Z') {
    ProcessGerberDataBlock(aBlock);
    return;
  }
  const std::string upper = UpperCaseAscii(aBlock);
  if (StartsWith(upper, "FS")) {
    ParamFormat(aBlock, upper);
  } else if (StartsWith(upper, "MO")) {
    FLayer.LyrDataUnit = upper.find("MM") != std::string::npos ? uMM : uInch;
  } else if (StartsWith(upper, "MI")) {
    FGerber.FInputXMirror = upper.find("A1") != std::string::npos;
    FGerber.FInputYMirror = upper.find("B1") != std::string::npos;
  } else if (StartsWith(upper, "OF")) {
    ParamOffsetOrScale(aBlock, upper, FGerber.FInputXOffset, FGerber.FInputYOffset);
  } else if (StartsWith(upper, "ADD")) {
    FGerber.ProcessAD_DCode(aBlock, FLayer.LyrVectSymbols);
  } else if (StartsWith(upper, "AM")) {
    ParamMacroStart(aBlock);
  } else if (StartsWith(upper, "AS")) {
    // Axis select: not used.
  } else if (StartsWith(upper, "LP")) {
    ParamPolarity(upper);
  } else if (StartsWith(upper, "LN")) {
    ParamLayerName(aBlock);
  } else if (StartsWith(upper, "SF")) {
    ParamOffsetOrScale(aBlock, upper, FGerber.FInputXScale, FGerber.FInputYScale);
    FGerber.FDoScale = !(TM2dQueryer::IsEqual_Double(FGerber.FInputXScale, 1.0) &&
                         TM2dQueryer::IsEqual_Double(FGerber.FInputYScale, 1.0));
  } else if (StartsWith(upper, "SR")) {
    ParamStepRepeat(aBlock, upper);
  } else if (StartsWith(upper, "IJ") || StartsWith(upper, "IN") || StartsWith(upper, "IO")) {
    // Image justify, name and offset: not used.
  } else if (StartsWith(upper, "IP")) {
    FLayer.LyrPolarity = upper.find("POS") != std::string::npos ? poPositive : poNegative;
  } else if (StartsWith(upper, "IR") || StartsWith(upper, "IF") || StartsWith(upper, "PF") ||
             StartsWith(upper, "KO")) {
    // Image rotation, include file, plotter film, knock-out: not used.
  } else {
    ProcessGerberDataBlock(aBlock);
  }
}

void TGerberReader::ParamFormat(const std::string& aBlock, const std::string& aUpper) {
  const auto holds = [&](char c) { return aUpper.find(c, 2) != std::string::npos; };
  if (holds('L')) {
    FGerber.FStringToDecimalProc = &TStringManager::StringToDecimal_LeadZeroOmitted;
  } else if (holds('T')) {
    FGerber.FStringToDecimalProc = &TStringManager::StringToDecimal_TailZeroOmitted;
  } else if (holds('N')) {
    FGerber.FStringToDecimalProc = &TStringManager::StringToDecimal_LeadZeroOmitted;
  } else if (holds('D')) {
    FGerber.FStringToDecimalProc = &TStringManager::StringToDecimal_Decimal;
  } else {
    // Neither zero rule given (some programs write "FSAX24Y24"): read as
    // leading zeros omitted, the rule other readers take then too.
    FGerber.FStringToDecimalProc = &TStringManager::StringToDecimal_LeadZeroOmitted;
    Log(Format("   ln:%d, %s: no zero omission given, leading zeros omitted taken", GerberLineNumber(),
               aBlock.c_str()));
  }
  if (holds('I'))
    FGerber.FValueAbsIncProc = &TVectGerberManager::ValueIncreasing_Increasing;
  else
    FGerber.FValueAbsIncProc = &TVectGerberManager::ValueIncreasing_Absolute;
  // Two digits after the axis letter: integer digits, then decimals.
  const auto digits = [&](char axis, int32_t& M, int32_t& N) {
    const std::size_t p = aUpper.find(axis, 2);
    if (p == std::string::npos) return;
    const int32_t n = StrToIntStrict(aBlock.substr(p + 1, 2));
    M = n / 10;
    N = n % 10;
  };
  digits('X', FGerber.FXInputIntegerM, FGerber.FXInputDecimalN);
  digits('Y', FGerber.FYInputIntegerM, FGerber.FYInputDecimalN);
  digits('Z', FGerber.FZInputIntegerM, FGerber.FZInputDecimalN);
  FGerber.FDecimalDiv = std::pow(10.0, FGerber.FXInputDecimalN);
}

void TGerberReader::ParamOffsetOrScale(const std::string& aBlock, const std::string& aUpper, double& aX,
                                       double& aY) {
  const std::size_t pa = aUpper.find('A', 2);
  const std::size_t pb = aUpper.find('B', 2);
  if (pa == std::string::npos || pb == std::string::npos) return;
  const std::size_t first = std::min(pa, pb);
  const std::size_t second = std::max(pa, pb);
  if (second - first <= 1) return;
  const std::string inner = Between(aBlock, first, second);
  const std::string tail = aBlock.substr(second + 1);
  const double x = StrToFloatStrict(pa < pb ? inner : tail);
  const double y = StrToFloatStrict(pa < pb ? tail : inner);
  aX = x;
  aY = y;
}

void TGerberReader::ParamMacroStart(const std::string& aBlock) {
  TVectGerberManager::ClearEquationList(&FGerber.FEquationList);
  FGerber.FEquationLeft.clear();
  FGerber.FEquationRight.clear();
  FInMacroDefinition = true;
  FMacroName = aBlock.substr(2);
  TVectSymbol macro;
  TVectManager::Create_TVectSymbol(macro, FMacroName, stSymbolGroup, 0);
  FLayer.LyrVectSymbols.push_back(std::move(macro));
  FMacroSymbol = static_cast<int32_t>(FLayer.LyrVectSymbols.size() - 1);
}

void TGerberReader::NewBlock() {
  TLayerBlock block;
  block.lbName = FBlockName;
  block.lbBooleanLayers.emplace_back().BLyrBool = FBooleanMode;
  FLayer.LyrBlocks.push_back(std::move(block));
}

void TGerberReader::ParamPolarity(const std::string& aUpper) {
  FBooleanMode = aUpper.find("LPD") != std::string::npos ? baOr : baNot;
  if (FLayer.LyrBlocks.empty()) {
    NewBlock();
    return;
  }
  TLayerBlock& last = FLayer.LyrBlocks.back();
  if (last.lbBooleanLayers.empty() || last.lbBooleanLayers.back().BLyrBool != FBooleanMode)
    last.lbBooleanLayers.emplace_back().BLyrBool = FBooleanMode;
}

void TGerberReader::ParamLayerName(const std::string& aBlock) {
  FBlockName = aBlock.substr(2);
  if (!FLayer.LyrBlocks.empty() && FLayer.LyrBlocks.back().lbName.empty()) FLayer.LyrBlocks.back().lbName = FBlockName;
}

void TGerberReader::ParamStepRepeat(const std::string& aBlock, const std::string& aUpper) {
  NewBlock();
  const std::size_t px = aUpper.find('X', 2);
  const std::size_t py = aUpper.find('Y', 2);
  const std::size_t pi = aUpper.find('I', 2);
  const std::size_t pj = aUpper.find('J', 2);
  int32_t nx = 1;
  int32_t ny = 1;
  double dx = 0.0;
  double dy = 0.0;
  if (px != std::string::npos) nx = StrToIntStrict(Between(aBlock, px, py));
  if (py != std::string::npos) ny = StrToIntStrict(Between(aBlock, py, pi));
  if (pi != std::string::npos) dx = StrToFloatStrict(Between(aBlock, pi, pj));
  if (pj != std::string::npos) dy = StrToFloatStrict(aBlock.substr(pj + 1));

  // A closing "SR" without numbers lands here and ends the repeat.
  if (TM2dQueryer::IsEqual_Double(dx, 0.0) && TM2dQueryer::IsEqual_Double(dy, 0.0)) return;
  if (nx < 1 || ny < 1) return;
  TStepRepeat sr;
  if (nx == 1 && ny == 1) {
    if (!FStepRepeatAsked) {
      FStepRepeatAsked = true;
      FStepRepeatAnswer = UserInteraction().Confirm(
          Format("[ %s ] illegal Gerber274x Command.%s%s  Forced to make One StepRepeat?", aBlock.c_str(), "\r", "\r"));
    }
    if (!FStepRepeatAnswer) return;
    sr.srNX = 1;
    sr.srNY = 1;
    sr.srShiftXY = {dx, dy};
  } else {
    sr.srNX = nx;
    sr.srNY = ny;
    sr.srDX = dx;
    sr.srDY = dy;
  }
  FLayer.LyrBlocks.back().lbStepRepeats.push_back(sr);
}

}  // namespace lumitra

// ---------------------------------------------------------------- the read

bool TVectGerberManager::LoadGerber274X_TVectLayer(const std::string& fn, TVectLayer& aVectLayer,
                                                   const TValueUnit* pAssignDataUnit, TCharCode TextCode) {
  using lumitra::Format;
  TVectManager::Release_TVectLayer(aVectLayer);
  aVectLayer.LyrColor = 255;
  aVectLayer.LyrDataSource = vtGerber274X;
  aVectLayer.LyrFileName = fn;

  lumitra::TServiceRef<TCrsFileManager> files;
  if (!files->CrsFileExists(fn)) return false;
  lumitra::StoreGerberConverter(*this, TextCode);

  lumitra::TBusyCursor busy;
  const double fileMegaBytes = files->FileSizeMegaByte(fn);
  const double fileBytes = lumitra::RoundHalfEven(fileMegaBytes * TCrsFileManager::MegaByte);
  if (FOnOutputLogInfo) {
    Log(Format("   SysMem:%.3f MB, FileSize:%.3f MB", files->AvailableSystemMemoryMegaBytes(), fileMegaBytes));
    Log(Format("*** %s %s %s", MessageVerbs[VerbOpen], fn.c_str(), MessageVerbs[VerbBegin]));
  }

  // Whatever ends the read: the closing progress call, and nothing of the
  // read's scratch left on the service or the layer.
  struct TEndOfRead {
    TVectGerberManager& g;
    TVectLayer& layer;
    ~TEndOfRead() {
      if (g.OnRunningProgress()) g.OnRunningProgress()("", 0, nullptr);
      ClearEquationList(&g.FEquationList);
      lumitra::ReleaseMacroParamLists(layer.LyrVectSymbols);
    }
  } endOfRead{*this, aVectLayer};

  try {
    lumitra::TTextLineFile file;
    if (!file.Open(fn)) {
      Log(Format("*** %s %s %s", MessageVerbs[VerbOpen], fn.c_str(), MessageAdjectives[5]));
      return false;
    }
    const auto start = std::chrono::steady_clock::now();
    int32_t& lineNumber = lumitra::GerberLineNumber();
    lineNumber = 0;
    lumitra::TGerberReader reader(*this, aVectLayer);
    double chars = 0.0;
    std::string piece;
    bool lineEnd = true;
    while (true) {
      const bool lineStart = lineEnd;
      if (!file.ReadPiece(piece, lineEnd, ReadPieceLength)) break;
      if (lineStart) {
        ++lineNumber;
        if (lineNumber % ProgressStride == 0 && FOnRunningProgress && fileBytes > 0.0) {
          const double percent = std::min(lumitra::RoundHalfEven(chars / fileBytes * 100.0), 99.0) + 1.0;
          FOnRunningProgress(Format("%s %s...", MessageVerbs[VerbOpen], "GBX"), static_cast<uint8_t>(percent),
                             nullptr);
        }
      }
      chars += static_cast<double>(piece.size());
      FStringConvertProc(piece);
      reader.SplitGerberLinePiece(piece, lineStart);
      if (lineEnd) reader.EndGerberLine();
    }
    if (file.Failed()) {
      Log(Format("   ln:%d, %s %s %s", lineNumber, MessageVerbs[VerbOpen], fn.c_str(), MessageAdjectives[5]));
      return false;
    }

    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    TVectQueryer::GetMinMax_TVectLayer(aVectLayer, minX, minY, maxX, maxY, aVectLayer.LyrDataUnit, nullptr, nullptr,
                                       nullptr, nullptr);
    aVectLayer.LyrName = files->CrsExtractFileName(fn);
    const TValueUnit fileUnit = aVectLayer.LyrDataUnit;
    if (pAssignDataUnit) TVectManager::ChangeDataUnit_TVectLayer(aVectLayer, *pAssignDataUnit);
    const bool result = !TVectQueryer::IsEmpty_TVectLayer(aVectLayer);

    if (FOnOutputLogInfo) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                          .count();
      Log(Format("   DataUnit: %s -> %s", UnitDisplayName(fileUnit), UnitDisplayName(aVectLayer.LyrDataUnit)));
      Log(Format("    T: %.*d:%.*d\"%.*d", 2, static_cast<int>(ms / 60000), 2, static_cast<int>(ms / 1000 % 60), 3,
                 static_cast<int>(ms % 1000)));
      Log(Format("*** %s %s %s", MessageVerbs[VerbOpen], fn.c_str(), MessageVerbs[VerbEnd]));
      Log(" ");
    }
    return result;
  } catch (const std::bad_alloc&) {
    Log(Format("   ln:%d, %s %s %s", lumitra::GerberLineNumber(), MessageVerbs[VerbOpen], fn.c_str(),
               MessageAdjectives[5]));
    return false;
  }
}
