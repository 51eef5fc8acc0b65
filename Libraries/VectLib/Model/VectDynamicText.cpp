// TVectQueryer: the dynamic fields of texts ("$$JOB", "$$DATE-YYYYMMDD",
// "$$X", an attribute name after "$$", ...), expanded whenever a text is
// measured, drawn or written.
//
// Only the fields are expanded. The named fields are filled in first and
// the date fields afterwards; a job, step or layer name is a value, not a
// pattern: the names filled in stand behind opaque markers until the dates
// are done, so a job named "MMYY" stays "MMYY" and is never rewritten with
// the month and the year, and a value is never searched for fields. Date
// tokens count only inside a date field's pattern ("$$DD.MM.YYYY"), so the
// letters of the words around a field stay as they are.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DateTime.h"
#include "Format.h"
#include "M2dUnitSwitcher.h"
#include "VectQueryer.h"

namespace {

TVectQueryer::TDynamicTextClock& ClockSlot() {
  static TVectQueryer::TDynamicTextClock clock;
  return clock;
}

lumitra::TDateTimeParts ReadClock() {
  const TVectQueryer::TDynamicTextClock& clock = ClockSlot();
  const lumitra::TDateTime now = clock ? clock() : lumitra::Now();
  lumitra::TDateTimeParts parts;
  if (!lumitra::DecodeDateTime(now, parts)) parts = lumitra::TDateTimeParts{};
  return parts;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// 1 = Monday .. 7 = Sunday (1970-01-01 was a Thursday).
int IsoWeekDay(int y, int m, int d) {
  const int64_t days = DaysFromCivil(y, m, d);
  return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
}

int IsoWeeksInYear(int y) {
  auto p = [](int64_t yy) { return ((yy + yy / 4 - yy / 100 + yy / 400) % 7 + 7) % 7; };
  return 52 + ((p(y) == 4 || p(y - 1) == 3) ? 1 : 0);
}

// The ISO 8601 week: weeks start on Monday, week 1 holds the first Thursday.
int IsoWeek(int y, int m, int d) {
  const int doy = static_cast<int>(DaysFromCivil(y, m, d) - DaysFromCivil(y, 1, 1)) + 1;
  const int week = (doy - IsoWeekDay(y, m, d) + 10) / 7;
  if (week < 1) return IsoWeeksInYear(y - 1);
  if (week > IsoWeeksInYear(y)) return 1;
  return week;
}

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Position of aPattern in aText from aFrom on, ASCII letters folded;
// npos when absent.
std::size_t FindNoCase(const std::string& aText, const std::string& aPattern, std::size_t aFrom = 0) {
  if (aPattern.empty() || aText.size() < aPattern.size()) return std::string::npos;
  for (std::size_t i = aFrom; i + aPattern.size() <= aText.size(); ++i) {
    std::size_t k = 0;
    while (k < aPattern.size() && FoldAscii(aText[i + k]) == FoldAscii(aPattern[k])) ++k;
    if (k == aPattern.size()) return i;
  }
  return std::string::npos;
}

// Every occurrence, left to right, ASCII case ignored; true when anything
// was replaced.
bool ReplaceAllNoCase(std::string& aText, const std::string& aPattern, const std::string& aValue) {
  bool replaced = false;
  std::size_t pos = FindNoCase(aText, aPattern);
  while (pos != std::string::npos) {
    aText.replace(pos, aPattern.size(), aValue);
    replaced = true;
    pos = FindNoCase(aText, aPattern, pos + aValue.size());
  }
  return replaced;
}

// Markers standing for filled-in values while the date tokens work on the
// text: a start byte, the value's number, an end byte. They hold no letter
// and no "$", so no field and no date token can match inside them.
constexpr char MarkStart = '\x01';
constexpr char MarkEnd = '\x02';

class TFieldValues {
 public:
  // Replaces every occurrence of the field by a marker of aValue.
  void Replace(std::string& aText, const std::string& aField, const std::string& aValue) {
    const std::string mark = MarkStart + std::to_string(FValues.size()) + MarkEnd;
    if (ReplaceAllNoCase(aText, aField, mark)) FValues.push_back(aValue);
  }
  // The text with every marker replaced by its value.
  std::string Restore(const std::string& aText) const {
    std::string out;
    out.reserve(aText.size());
    for (std::size_t i = 0; i < aText.size(); ++i) {
      if (aText[i] != MarkStart) {
        out += aText[i];
        continue;
      }
      const std::size_t end = aText.find(MarkEnd, i);
      const std::size_t index = std::stoul(aText.substr(i + 1, end - i - 1));
      out += FValues[index];
      i = end;
    }
    return out;
  }

 private:
  std::vector<std::string> FValues;
};

// The six date tokens with their values, in the order they are tried.
using TDateTokens = std::array<std::pair<const char*, std::string>, 6>;

// The index of the token that starts at aPos, or -1.
int TokenAt(const std::string& aText, std::size_t aPos, const TDateTokens& aTokens) {
  for (std::size_t k = 0; k < aTokens.size(); ++k)
    if (aText.compare(aPos, std::char_traits<char>::length(aTokens[k].first), aTokens[k].first) == 0)
      return static_cast<int>(k);
  return -1;
}

// A date field's pattern from aPos on: tokens become their values followed
// by aSuffix, the separators between them stay; the pattern ends at a
// letter that starts no token, a blank, a "$" or a value marker. Returns
// where it ended.
std::size_t ExpandDateRun(const std::string& aText, std::size_t aPos, const TDateTokens& aTokens,
                          const std::string& aSuffix, std::string& aOut, bool& aReplaced) {
  std::size_t i = aPos;
  while (i < aText.size()) {
    const int k = TokenAt(aText, i, aTokens);
    if (k >= 0) {
      aOut += aTokens[static_cast<std::size_t>(k)].second + aSuffix;
      i += std::char_traits<char>::length(aTokens[static_cast<std::size_t>(k)].first);
      aReplaced = true;
      continue;
    }
    const char c = aText[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter || c == ' ' || c == '$' || c == MarkStart || c == MarkEnd) break;
    aOut += c;
    ++i;
  }
  return i;
}

const TVectStep* StepOf(const TVectCam* PHostCam, const int32_t* pActStep) {
  if (!PHostCam || !pActStep || *pActStep < 0 || static_cast<std::size_t>(*pActStep) >= PHostCam->CamSteps.size())
    return nullptr;
  return &PHostCam->CamSteps[static_cast<std::size_t>(*pActStep)];
}

const TVectLayer* ActiveLayer(const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer) {
  const TVectStep* step = StepOf(PHostCam, pActStep);
  if (!step || !pActLayer || *pActLayer < 0 || static_cast<std::size_t>(*pActLayer) >= step->StepLayers.size())
    return nullptr;
  return &step->StepLayers[static_cast<std::size_t>(*pActLayer)];
}

const std::string* FindAttribute(const TDynOdbCamAttributes& aAttrs, const std::string& aName) {
  for (const TOdbCamAttribute& a : aAttrs)
    if (lumitra::SameTextAscii(a.caName, aName)) return &a.caValue;
  return nullptr;
}

// The value of an attribute named aName, in the order user attribute
// definition, job, step, layer; false when none has that name.
bool LookUpAttribute(const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                     const std::string& aName, std::string& aValue) {
  if (!PHostCam) return false;
  for (const TUserAttribute& ua : PHostCam->CamMisc.mscUserAttributes) {
    if (!lumitra::SameTextAscii(ua.uaNAME, aName)) continue;
    aValue = ua.uaDef;
    double v = 0.0;
    // A default that is no number stays as it was written.
    if (ua.uaUsrAttrType == utFloat && lumitra::ParseDouble(ua.uaDef.c_str(), v))
      aValue = lumitra::Format("%.*f", 6, v);
    return true;
  }
  if (const std::string* v = FindAttribute(PHostCam->CamMisc.mscAttrList, aName)) {
    aValue = *v;
    return true;
  }
  if (const TVectStep* step = StepOf(PHostCam, pActStep)) {
    if (const std::string* v = FindAttribute(step->StepAttrList, aName)) {
      aValue = *v;
      return true;
    }
    if (const TVectLayer* lyr = ActiveLayer(PHostCam, pActStep, pActLayer))
      if (const std::string* v = FindAttribute(lyr->LyrAttrList, aName)) {
        aValue = *v;
        return true;
      }
  }
  return false;
}

// Printable ASCII stays; every other byte becomes "?" (the text is in the
// single-byte code page already).
std::string FilterCharacters(std::string aText) {
  for (char& c : aText) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) c = '?';
  }
  return aText;
}

}  // namespace

void TVectQueryer::SetDynamicTextClock(TDynamicTextClock aClock) { ClockSlot() = std::move(aClock); }

bool TVectQueryer::ExpandDateFields(const std::string& aText, std::string& aNewText) {
  const lumitra::TDateTimeParts now = ReadClock();
  const TDateTokens tokens = {{
      {"YYYY", lumitra::Format("%.*d", 4, now.Year)},
      {"TIME", lumitra::Format("%.*d:%.*d", 2, now.Hour, 2, now.Minute)},
      {"YY", lumitra::Format("%.*d", 2, now.Year % 100)},
      {"MM", lumitra::Format("%.*d", 2, now.Month)},
      {"DD", lumitra::Format("%.*d", 2, now.Day)},
      {"WW", lumitra::Format("%.*d", 2, IsoWeek(now.Year, now.Month, now.Day))},
  }};
  std::string u = lumitra::UpperCaseAscii(aText);
  bool replaced = false;
  if (const std::size_t marker = u.find("$$DATE-"); marker != std::string::npos) {
    // The words before the marker go with it.
    u.erase(0, marker + 7);
    std::string run;
    const std::size_t end = ExpandDateRun(u, 0, tokens, "/", run, replaced);
    if (!run.empty() && run.back() == '/') run.pop_back();
    u = run + u.substr(end);
  } else if (u.find("$$DATE") != std::string::npos) {
    replaced =
        ReplaceAllNoCase(u, "$$DATE", lumitra::Format("%.*d/%.*d/%.*d", 2, now.Month, 2, now.Day, 2, now.Year % 100));
  } else {
    // Every "$$" directly followed by a date token starts a date field.
    std::string out;
    std::size_t i = 0;
    while (i < u.size()) {
      if (u.compare(i, 2, "$$") == 0 && TokenAt(u, i + 2, tokens) >= 0) {
        std::string run;
        bool any = false;
        i = ExpandDateRun(u, i + 2, tokens, "", run, any);
        out += run;
        replaced = true;
      } else {
        out += u[i++];
      }
    }
    u = out;
  }
  if (!replaced) return false;
  aNewText = u;
  return true;
}

void TVectQueryer::ExpandDynamicFields(const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                                       const TFPoint& aAnchorXY, TValueUnit aDataUnit, const std::string& dynStr,
                                       std::string& newStr) {
  newStr = dynStr;
  std::string value;
  if (LookUpAttribute(PHostCam, pActStep, pActLayer, dynStr.size() >= 2 ? dynStr.substr(2) : std::string(), value)) {
    newStr = lumitra::UpperCaseAscii(value);
    return;
  }
  // Marker bytes in the text itself would be taken for markers; they are
  // not printable and end as "?" anyway.
  std::string t = dynStr;
  for (char& c : t)
    if (c == MarkStart || c == MarkEnd) c = '?';
  TFieldValues values;

  const lumitra::TDateTimeParts now = ReadClock();
  values.Replace(t, "$$WEEK-DAY", WeekDayNames[static_cast<std::size_t>(IsoWeekDay(now.Year, now.Month, now.Day) - 1)]);
  if (const TVectLayer* lyr = ActiveLayer(PHostCam, pActStep, pActLayer))
    values.Replace(t, "$$LAYER", lumitra::UpperCaseAscii(lyr->LyrName));
  if (const TVectStep* step = StepOf(PHostCam, pActStep))
    values.Replace(t, "$$STEP", lumitra::UpperCaseAscii(step->StepName));
  if (PHostCam) values.Replace(t, "$$JOB", lumitra::UpperCaseAscii(PHostCam->CamName));
  double mmX = aAnchorXY.X;
  double mmY = aAnchorXY.Y;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aAnchorXY.X, aDataUnit, uMM, mmX);
  TM2dUnitSwitcher::UnitSwitchFromA2B(aAnchorXY.Y, aDataUnit, uMM, mmY);
  values.Replace(t, "$$X_MM", lumitra::Format("%.*f", 6, mmX));
  values.Replace(t, "$$Y_MM", lumitra::Format("%.*f", 6, mmY));
  std::string dated;
  if (ExpandDateFields(t, dated)) t = dated;
  values.Replace(t, "$$X", lumitra::Format("%.*f", 6, aAnchorXY.X));
  values.Replace(t, "$$Y", lumitra::Format("%.*f", 6, aAnchorXY.Y));
  newStr = values.Restore(t);
}

bool TVectQueryer::ConvertDynamicString(const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                                        const TFPoint& aAnchorXY, TValueUnit aDataUnit, const std::string& dynStr,
                                        std::string& newStr) {
  if (dynStr.find("$$") == std::string::npos) return false;
  std::string expanded;
  ExpandDynamicFields(PHostCam, pActStep, pActLayer, aAnchorXY, aDataUnit, dynStr, expanded);
  newStr = FilterCharacters(std::move(expanded));
  return newStr != dynStr;
}
