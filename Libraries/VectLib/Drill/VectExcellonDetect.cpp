// Drill program detection: the first lines of a file are examined for the
// marks of a drill or rout program, and the number format the reader will
// need is guessed on the way (digits, units, zero suppression, dialect).
// The Excellon and the Sieb & Meyer tests are this one scan under their
// dialect's rules.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "CrsFileManager.h"
#include "Format.h"
#include "StringManager.h"
#include "UserInteraction.h"
#include "VectDrillReader.h"
#include "VectExcellonManager.h"
#include "VectTextLineFile.h"

namespace {

constexpr int32_t SniffLineLimit = 1000;
constexpr int32_t ProgressStride = 5000;
constexpr int32_t ManyCoordinateLines = 50;

bool HasPoint(const std::string& s) { return s.find('.') != std::string::npos; }

int32_t DigitCount(const std::string& s) {
  return static_cast<int32_t>(std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// What the scan has learnt so far.
struct TSniffState {
  lumitra::TTextFormatServiceBase& Svc;
  const lumitra::TDrillReadRules& Rules;
  const lumitra::TDrillSniffDefaults& Defaults;
  int32_t& M;
  int32_t& N;
  TValueUnit& HeaderUnit;
  TValueUnit& XYDataUnit;
  TXYDataType& XYDataType;
  TExcellonFormat& FileFormat;
  bool UnitLineSeen = false;
  bool HeaderEnded = false;
  bool ToolsInHeader = false;
  bool ToolSeen = false;
  bool M48Seen = false;
  bool M25Seen = false;
  bool ManyCoordinates = false;
  bool DiameterRead = false;
  // The digits the header set: given by the file (a format token or a
  // FILE_FORMAT comment) or the usual ones of its unit line. They hold
  // until a coordinate has more digits than they allow.
  bool DigitsGiven = false;
  int32_t HeaderDigitTotal = 0;
  // The zero mode the header states ("TZ" or "LZ", on its own line or
  // after the unit). It holds against the leading zeros of coordinates: a
  // zero written as X0000 says nothing about the other values.
  bool ZeroModeGiven = false;
  TXYDataType HeaderZeroMode = xyLeadZeroOmitted;
  int32_t CoordinateLines = 0;
  int32_t LongestDigits = Rules.SniffLongestStart;

  void TakeZeroMode(const std::string& s);
  void GiveZeroMode(TXYDataType aMode);
  void TakeFormatToken(const std::string& s);
  void TakeFileFormat(const std::vector<std::string>& t);
  void TakeUnitDefaults();
  bool TakeDigitCount(const std::string& s);
  void SetDigitsFromLongest();
  void Sniff(const std::vector<std::string>& t);
  void ToolLine(const std::vector<std::string>& t);
  void CoordinateLine(const std::vector<std::string>& t);
  void CoordinateLineByLength(const std::vector<std::string>& t);
};

void TSniffState::TakeZeroMode(const std::string& s) {
  if (Defaults.UseDefaultXYDataType) {
    XYDataType = Defaults.DefaultXYDataType;
    return;
  }
  if (HasPoint(s)) {
    XYDataType = xyDecimal;
    return;
  }
  if (s.empty() || ZeroModeGiven) return;
  const bool isSigned = s[0] == '-' || (s[0] == '+' && s.size() >= 3);
  if (isSigned) {
    if (s.size() >= 2 && s[1] == '0') XYDataType = xyTailZeroOmitted;
    return;
  }
  if (s != "0" && s[0] == '0') {
    XYDataType = xyTailZeroOmitted;
    return;
  }
  if (XYDataType != xyTailZeroOmitted) XYDataType = xyLeadZeroOmitted;
}

void TSniffState::GiveZeroMode(TXYDataType aMode) {
  XYDataType = HeaderZeroMode = aMode;
  ZeroModeGiven = true;
}

void TSniffState::TakeFormatToken(const std::string& s) {
  const std::size_t p = s.find('.');
  if (p == std::string::npos) return;
  const auto L = static_cast<int32_t>(s.size());
  M = static_cast<int32_t>(p);
  N = L - static_cast<int32_t>(p) - 1;
  LongestDigits = L - 1;
  DigitsGiven = true;
  HeaderDigitTotal = M + N;
}

// ";FILE_FORMAT=M:N", the comment by which many CAD programs give the
// digits of coordinates without a point.
void TSniffState::TakeFileFormat(const std::vector<std::string>& t) {
  if (t.size() < 4 || t[2] != ":") return;
  const int32_t m = lumitra::ExcellonTokenToInt(t[1]);
  const int32_t n = lumitra::ExcellonTokenToInt(t[3]);
  if (m < 0 || n < 0 || m > 9 || n > 9 || m + n < 1) return;
  M = m;
  N = n;
  LongestDigits = m + n;
  DigitsGiven = true;
  HeaderDigitTotal = m + n;
}

// A unit line without digits: the format's usual digits, inch 2.4 and
// millimetres 3.3, unless the file gave its digits already.
void TSniffState::TakeUnitDefaults() {
  if (DigitsGiven) return;
  const bool mm = XYDataUnit == uMM;
  M = mm ? 3 : 2;
  N = mm ? 3 : 4;
  HeaderDigitTotal = M + N;
  LongestDigits = std::max(LongestDigits, HeaderDigitTotal);
}

bool TSniffState::TakeDigitCount(const std::string& s) {
  const int32_t digits = DigitCount(s);
  if (digits <= LongestDigits) return false;
  LongestDigits = digits;
  return true;
}

void TSniffState::SetDigitsFromLongest() {
  const int32_t n = LongestDigits;
  if (XYDataUnit == uMM) {
    if (n < 5) {
      M = 3, N = std::max(1, n - 3);
    } else if (n <= 6) {
      M = 3, N = 3;
    } else if (n == 7) {
      M = 3, N = 4;
    } else {
      M = std::max(1, n - 3), N = 3;
    }
  } else {
    if (n < 5) {
      M = 2, N = std::max(1, n - 2);
    } else if (n <= 6) {
      M = 2, N = 4;
    } else if (n == 7) {
      M = 2, N = 5;
    } else {
      M = std::max(1, n - 4), N = 4;
    }
  }
}

void TSniffState::ToolLine(const std::vector<std::string>& t) {
  if (!HeaderEnded) ToolsInHeader = true;
  const int32_t toolNo = lumitra::ExcellonToolNumber(t[1]);
  ToolSeen = true;
  if (toolNo < 0 || toolNo > 4999) return;
  for (std::size_t i = 2; i + 1 < t.size(); i += 2) {
    if (!lumitra::SameDrillWord(t[i], "C")) continue;
    const std::string& v = t[i + 1];
    double dia = 0.0;
    if (HasPoint(v))
      dia = lumitra::ExcellonTokenToDecimal(v);
    else if (!v.empty() && v[0] == '0')
      TStringManager::StringToDecimal_TailZeroOmitted(v, Svc.FXInputIntegerM, Svc.FXInputDecimalN, dia);
    else
      TStringManager::StringToDecimal_LeadZeroOmitted(v, Svc.FXInputIntegerM, Svc.FXInputDecimalN, dia);
    // Tool sizes too large for inches are taken for millimetres.
    if (!UnitLineSeen && dia > Rules.SniffMetricDiameter) HeaderUnit = XYDataUnit = uMM;
    DiameterRead = true;
  }
}

void TSniffState::CoordinateLine(const std::vector<std::string>& t) {
  ++CoordinateLines;
  if (Rules.SniffByLength) {
    CoordinateLineByLength(t);
    return;
  }
  if (!UnitLineSeen && Defaults.UseDefaultSettingIfNoUnitCommand) {
    if (t.size() >= 4) TakeZeroMode(t[3]);
    ManyCoordinates = true;
    HeaderUnit = Defaults.DefaultInputUnit;
    M = Defaults.DefaultInputIntegralNum;
    N = Defaults.DefaultInputDecimalNum;
    return;
  }
  if (t.size() < 2) return;
  ManyCoordinates = CoordinateLines > ManyCoordinateLines;
  bool changed = TakeDigitCount(t[1]);
  TakeZeroMode(t[1]);
  if (t.size() >= 4) {
    changed = TakeDigitCount(t[3]) || changed;
    TakeZeroMode(t[3]);
  }
  if (changed && LongestDigits >= 2 && XYDataType != xyDecimal) {
    // The unit line's defaults have been proven impossible.
    HeaderDigitTotal = 0;
    SetDigitsFromLongest();
  }
}

// The length of the second token sets the longest count, and the zero mode
// is decided by that token alone, anew on every line; the digits follow the
// longest count once a coordinate does not fit those of the header.
void TSniffState::CoordinateLineByLength(const std::vector<std::string>& t) {
  if (t.size() < 2) return;
  ManyCoordinates = CoordinateLines > ManyCoordinateLines;
  const std::string& v = t[1];
  LongestDigits = std::max(LongestDigits, static_cast<int32_t>(v.size()));
  if (HasPoint(v)) {
    XYDataType = xyDecimal;
    return;
  }
  if (v != "0" && !v.empty() && v[0] == '0') {
    XYDataType = xyTailZeroOmitted;
    ManyCoordinates = true;
  } else {
    XYDataType = xyLeadZeroOmitted;
  }
  if (ZeroModeGiven) XYDataType = HeaderZeroMode;
  if (HeaderDigitTotal > 0 && DigitCount(v) <= HeaderDigitTotal) return;
  HeaderDigitTotal = 0;
  const bool mm = XYDataUnit == uMM;
  switch (LongestDigits) {
    case 5:
      M = mm ? 3 : 2, N = 3;
      break;
    case 7:
      M = mm ? 3 : 2, N = mm ? 4 : 5;
      break;
    default:
      M = mm ? 3 : 2, N = mm ? 3 : 4;
      break;
  }
}

void TSniffState::Sniff(const std::vector<std::string>& t) {
  if (t.empty()) return;
  const std::string& k = t[0];
  if (k.find('/') != std::string::npos) return;
  if (lumitra::IsIgnoredDrillWord(k)) return;
  if (lumitra::SameDrillWord(k, "LZ") || lumitra::SameDrillWord(k, "TZ")) {
    if (!Rules.ZeroWordLines) return;
    GiveZeroMode(lumitra::SameDrillWord(k, "LZ") ? xyTailZeroOmitted : xyLeadZeroOmitted);
    for (std::size_t i = 1; i < t.size(); ++i)
      if (HasPoint(t[i])) TakeFormatToken(t[i]);
    return;
  }
  if (lumitra::SameDrillWord(k, "INCH") || lumitra::SameDrillWord(k, "METRIC")) {
    UnitLineSeen = Rules.UnitLines;
    HeaderUnit = XYDataUnit = lumitra::SameDrillWord(k, "INCH") ? uInch : uMM;
    bool formatToken = false;
    for (std::size_t i = 1; i < t.size(); ++i) {
      if (lumitra::SameDrillWord(t[i], "TZ")) {
        GiveZeroMode(xyLeadZeroOmitted);
      } else if (lumitra::SameDrillWord(t[i], "LZ")) {
        GiveZeroMode(xyTailZeroOmitted);
      } else if (HasPoint(t[i])) {
        TakeFormatToken(t[i]);
        formatToken = true;
      }
    }
    if (!formatToken) TakeUnitDefaults();
    return;
  }
  if (k == "%") {
    HeaderEnded = true;
    return;
  }
  if (lumitra::SameDrillWord(k, ";FILE_FORMAT=")) {
    TakeFileFormat(t);
    return;
  }
  if (lumitra::SameDrillWord(k, "FMAT")) {
    if (Rules.FormatWords && t.size() >= 2) FileFormat = t[1] == "2" ? efFormat2 : efFormat1;
    return;
  }
  if (lumitra::SameDrillWord(k, "T")) {
    if (t.size() >= 2) ToolLine(t);
    return;
  }
  if (lumitra::SameDrillWord(k, "X") || lumitra::SameDrillWord(k, "Y")) {
    CoordinateLine(t);
    return;
  }
  if (lumitra::SameDrillWord(k, "G")) {
    if (std::any_of(t.begin() + 1, t.end(), HasPoint)) XYDataType = xyDecimal;
    return;
  }
  if (lumitra::SameDrillWord(k, "M")) {
    if (t.size() < 2) return;
    const int32_t code = lumitra::ExcellonTokenToInt(t[1]);
    switch (code) {
      case 25:
        M25Seen = true;
        break;
      case 48:
        M48Seen = true;
        break;
      case 71:
      case 72:
        // Without a unit line, M71 or M72 is the file's only word on its
        // unit, and tool sizes follow it as coordinates do.
        XYDataUnit = code == 71 ? uMM : uInch;
        if (!UnitLineSeen) HeaderUnit = XYDataUnit;
        break;
      default:
        break;
    }
    return;
  }
  if (lumitra::SameDrillWord(k, "R")) {
    if (t.size() >= 2) (void)lumitra::ExcellonTokenToInt(t[1]);
    return;
  }
}

}  // namespace

bool lumitra::SniffDrillFile(TTextFormatServiceBase& aSvc, const TDrillReadRules& aRules,
                             const TDrillSniffDefaults& aDefaults, const std::string& fn, int32_t& IntegralNumM,
                             int32_t& DecimalNumN, TValueUnit& aHeaderUnit, TValueUnit& aXYDataUnit,
                             TXYDataType& aXYDataType, TExcellonFormat& aFileFormat, TCharCode TextCode) {
  IntegralNumM = 2;
  DecimalNumN = 4;
  aHeaderUnit = uInch;
  aXYDataUnit = uInch;
  aXYDataType = xyLeadZeroOmitted;
  aFileFormat = efFormat1;
  lumitra::TServiceRef<TCrsFileManager> files;
  if (!files->CrsFileExists(fn)) return false;
  aSvc.StoreConverter(TextCode);

  lumitra::TBusyCursor busy;
  struct TEndProgress {
    const lumitra::TTextFormatServiceBase& s;
    ~TEndProgress() {
      if (s.OnRunningProgress()) s.OnRunningProgress()("", 0, nullptr);
    }
  } endProgress{aSvc};

  const double fileBytes = lumitra::RoundHalfEven(files->FileSizeMegaByte(fn) * TCrsFileManager::MegaByte);
  aSvc.FLineCounter = 0;
  TSniffState st{aSvc,        aRules,      aDefaults,   IntegralNumM, DecimalNumN,
                 aHeaderUnit, aXYDataUnit, aXYDataType, aFileFormat};

  lumitra::TTextLineFile file;
  if (!file.Open(fn)) return false;
  std::string line;
  std::size_t length = 0;
  double chars = 0.0;
  std::vector<std::string> tokens;
  while (lumitra::ReadFormatLine(file, line, length)) {
    ++aSvc.FLineCounter;
    chars += static_cast<double>(length);
    if (aSvc.FLineCounter % ProgressStride == 0) aSvc.ReportProgress(chars, fileBytes);
    aSvc.FStringConvertProc(line);
    try {
      lumitra::TokeniseExcellonLine(line, true, tokens);
      st.Sniff(tokens);
    } catch (const std::exception&) {
      // Logged, not shown: a file of bad lines must not pop up a message
      // box for each of them.
      aSvc.Log(lumitra::Format("   ln:%d, %s", aSvc.FLineCounter, line.c_str()));
    }
    // Lines that fail count towards the limit as well, so a file of
    // unreadable lines cannot keep the test going.
    if (aSvc.FLineCounter > SniffLineLimit) break;
    if (st.ToolSeen && st.ManyCoordinates) break;
  }
  if (file.Failed()) return false;

  if (!st.ToolsInHeader && !st.DiameterRead) aHeaderUnit = aXYDataUnit;
  return st.M48Seen || st.M25Seen || st.ToolSeen;
}

bool TVectExcellonManager::IsExcellonFile(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN,
                                          TValueUnit& aHeaderUnit, TValueUnit& aXYDataUnit,
                                          TXYDataType& aXYDataType, TExcellonFormat& aFileFormat,
                                          TCharCode TextCode) {
  lumitra::TDrillSniffDefaults defaults;
  defaults.UseDefaultSettingIfNoUnitCommand = FUseDefaultSettingIfNoUnitCommand;
  defaults.UseDefaultXYDataType = FUseDefaultXYDataType;
  defaults.DefaultXYDataType = FDefaultXYDataType;
  defaults.DefaultInputUnit = FDefaultInputUnit;
  defaults.DefaultInputIntegralNum = FDefaultInputIntegralNum;
  defaults.DefaultInputDecimalNum = FDefaultInputDecimalNum;
  return lumitra::SniffDrillFile(*this, lumitra::ExcellonReadRules, defaults, fn, IntegralNumM, DecimalNumN,
                                 aHeaderUnit, aXYDataUnit, aXYDataType, aFileFormat, TextCode);
}
