// The RS-274X reader: the read as a whole, lines cut into blocks, and the
// extended parameters. Aperture definitions and macros are in
// VectGerberReaderApertures.cpp, data blocks in VectGerberReaderData.cpp.
#include "VectGerberReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>

#include "CrsFileManager.h"
#include "Format.h"
#include "M2dQueryer.h"
#include "MscMessageDefine.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "M2dUnitSwitcher.h"
#include "VectEditor.h"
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

void TGerberReader::SetFileName(const std::string& aFileName) {
  FIncludes.clear();
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(aFileName, ec), ec);
  FIncludes.push_back(full.empty() ? std::filesystem::path(aFileName) : full);
}

void TGerberReader::ReadLines(TTextLineFile& aFile, const std::function<void(std::size_t)>& aProgress) {
  std::string piece;
  bool lineEnd = true;
  while (true) {
    const bool lineStart = lineEnd;
    if (!aFile.ReadPiece(piece, lineEnd, ReadPieceLength)) break;
    if (lineStart && aProgress) aProgress(std::string::npos);
    if (aProgress) aProgress(piece.size());
    if (FGerber.FStringConvertProc) FGerber.FStringConvertProc(piece);
    SplitGerberLinePiece(piece, lineStart);
    if (lineEnd) EndGerberLine();
  }
}

void TGerberReader::IncludeFile(const std::string& aBlock) {
  namespace fs = std::filesystem;
  std::string name = aBlock.substr(2);
  TStringManager::TrimLeadTailBlank(name);
  std::replace(name.begin(), name.end(), '\\', '/');
  const auto refuse = [&](const char* why) {
    Log(Format("   ln:%d, %s: %s, the file is not read", GerberLineNumber(), aBlock.c_str(), why));
  };
  if (name.empty()) return refuse("no file named");
  const fs::path named(name);
  // Only files in the including file's folder or below it are read.
  if (named.has_root_path() || (name.size() > 1 && name[1] == ':')) return refuse("an absolute path");
  const fs::path relative = named.lexically_normal();
  if (relative.empty() || *relative.begin() == "..") return refuse("a path out of the including file's folder");
  if (FIncludes.size() > MaxIncludeDepth) return refuse("files included too deep");
  std::error_code ec;
  const fs::path full = fs::weakly_canonical(FIncludes.back().parent_path() / relative, ec);
  if (ec || full.empty()) return refuse("a file that cannot be found");
  if (std::find(FIncludes.begin(), FIncludes.end(), full) != FIncludes.end())
    return refuse("a file that includes itself");
  TTextLineFile file;
  if (!fs::is_regular_file(full, ec) || !file.Open(full.string())) return refuse("a file that cannot be opened");

  // The included lines are read as lines of their own: the block around
  // the parameter goes on after them.
  const bool extended = FExtendedMode;
  const std::string pending = std::move(FPending);
  const std::string run = std::move(FRun);
  const char prior = FPriorChar;
  int32_t& lineNumber = GerberLineNumber();
  const int32_t line = lineNumber;
  FExtendedMode = false;
  FPending.clear();
  FRun.clear();
  FIncludes.push_back(full);
  lineNumber = 0;
  ReadLines(file, [&](std::size_t aPieceChars) {
    if (aPieceChars == std::string::npos) ++lineNumber;
  });
  if (file.Failed()) refuse("a file that cannot be read to its end");
  FIncludes.pop_back();
  lineNumber = line;
  FExtendedMode = extended;
  FPending = pending;
  FRun = run;
  FPriorChar = prior;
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
    SetReadUnit(upper.find("MM") != std::string::npos ? uMM : uInch);
  } else if (StartsWith(upper, "MI")) {
    ParamMirror(upper);
  } else if (StartsWith(upper, "OF")) {
    ParamOffset(aBlock, upper);
  } else if (StartsWith(upper, "ADD")) {
    DefineAperture(aBlock);
  } else if (StartsWith(upper, "AM")) {
    ParamMacroStart(aBlock);
  } else if (StartsWith(upper, "AS")) {
    ParamAxisSelect(upper);
  } else if (StartsWith(upper, "LP")) {
    ParamPolarity(upper);
  } else if (StartsWith(upper, "LN")) {
    ParamLayerName(aBlock);
  } else if (StartsWith(upper, "SF")) {
    ParamScale(aBlock, upper);
  } else if (StartsWith(upper, "SR")) {
    ParamStepRepeat(aBlock, upper);
  } else if (StartsWith(upper, "IO")) {
    ParamImageOffset(aBlock, upper);
  } else if (StartsWith(upper, "IN") || StartsWith(upper, "PF")) {
    // Image name and plotter film: names that change nothing drawn.
  } else if (StartsWith(upper, "IP")) {
    FLayer.LyrPolarity = upper.find("POS") != std::string::npos ? poPositive : poNegative;
  } else if (StartsWith(upper, "IR")) {
    ParamImageRotation(aBlock);
  } else if (StartsWith(upper, "IF")) {
    IncludeFile(aBlock);
  } else if (StartsWith(upper, "IJ") || StartsWith(upper, "KO") || StartsWith(upper, "RO")) {
    // Image justify, knock-out and layer rotation are not honoured.
    LogUnusedParameter(aBlock);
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
  // "A" and "B" each take the number after them, in either order; a letter
  // left out, or given without a number, keeps the caller's default (0 for
  // an offset, 1 for a scale).
  const std::size_t pa = aUpper.find('A', 2);
  const std::size_t pb = aUpper.find('B', 2);
  const auto value = [&](std::size_t p, std::size_t other, double& v) {
    if (p == std::string::npos) return;
    const std::string text = other != std::string::npos && other > p ? Between(aBlock, p, other) : aBlock.substr(p + 1);
    if (text.empty()) return;
    v = StrToFloatStrict(text);
  };
  double x = aX;
  double y = aY;
  value(pa, pb, x);
  value(pb, pa, y);
  aX = x;
  aY = y;
}

void TGerberReader::SetReadUnit(TValueUnit aUnit) {
  // The first unit given before any length was read is the layer's; a later
  // change only changes how the numbers after it are read.
  if (!FLayerUnitFixed) FLayer.LyrDataUnit = aUnit;
  FLayerUnitFixed = true;
  FReadUnit = aUnit;
}

double TGerberReader::ReadUnitFactor() {
  if (!FLayerUnitFixed) {
    // A length before any unit: the layer's unit it is, from here on.
    FLayerUnitFixed = true;
    FReadUnit = FLayer.LyrDataUnit;
  }
  if (FReadUnit == FLayer.LyrDataUnit) return 1.0;
  double factor = 1.0;
  TM2dUnitSwitcher::UnitSwitchFromA2B(1.0, FReadUnit, FLayer.LyrDataUnit, factor);
  return factor;
}

void TGerberReader::DefineAperture(const std::string& aBlock) {
  TDynVectSymbols& table = FLayer.LyrVectSymbols;
  const std::size_t before = table.size();
  FGerber.ProcessAD_DCode(aBlock, table);
  const double factor = ReadUnitFactor();
  if (TM2dQueryer::IsEqual_Double(factor, 1.0)) return;
  // An aperture defined in another unit than the layer's is brought into
  // it: a new symbol in place, a macro definition placed as it stands as a
  // scaled copy of its own.
  int32_t dcode = 0;
  std::size_t p = 3;
  while (p < aBlock.size() && p < 9 && aBlock[p] >= '0' && aBlock[p] <= '9') dcode = dcode * 10 + (aBlock[p++] - '0');
  if (p == 3 || dcode >= GerberDCodeCount) return;
  int32_t& entry = GerberDCodeMap()[static_cast<std::size_t>(dcode)];
  if (entry < 0) return;
  const auto at = static_cast<std::size_t>(entry);
  if (at >= before) {
    TVectEditor::Scale_TVectSymbol(table[at], factor, factor, nullptr, true);
  } else if (std::find(FMacroDefinitions.begin(), FMacroDefinitions.end(), entry) != FMacroDefinitions.end()) {
    TVectSymbol copy;
    TVectManager::Assign_TVectSymbol(copy, table[at], Format("%s_D%d", table[at].srName.value_or("").c_str(), dcode),
                                     false);
    TVectEditor::Scale_TVectSymbol(copy, factor, factor, nullptr, true);
    table.push_back(std::move(copy));
    entry = static_cast<int32_t>(table.size() - 1);
  }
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
  FMacroDefinitions.push_back(FMacroSymbol);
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
  if (pi != std::string::npos) dx = StrToFloatStrict(Between(aBlock, pi, pj)) * ReadUnitFactor();
  if (pj != std::string::npos) dy = StrToFloatStrict(aBlock.substr(pj + 1)) * ReadUnitFactor();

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
  // The copies move as what they copy: by the mirror, scale and axis
  // select in force.
  PlaceStepRepeat(sr, FNet);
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
    reader.SetFileName(fn);
    double chars = 0.0;
    reader.ReadLines(file, [&](std::size_t aPieceChars) {
      if (aPieceChars == std::string::npos) {
        ++lineNumber;
        if (lineNumber % ProgressStride == 0 && FOnRunningProgress && fileBytes > 0.0) {
          const double percent = std::min(lumitra::RoundHalfEven(chars / fileBytes * 100.0), 99.0) + 1.0;
          FOnRunningProgress(Format("%s %s...", MessageVerbs[VerbOpen], "GBX"), static_cast<uint8_t>(percent),
                             nullptr);
        }
      } else {
        chars += static_cast<double>(aPieceChars);
      }
    });
    if (file.Failed()) {
      Log(Format("   ln:%d, %s %s %s", lineNumber, MessageVerbs[VerbOpen], fn.c_str(), MessageAdjectives[5]));
      return false;
    }
    reader.PlaceImage();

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
