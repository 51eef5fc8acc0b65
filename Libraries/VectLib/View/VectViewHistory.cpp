// The vector view-history file (".vhf"): one view per line, 25 fields, each
// followed by a comma, lines ended by CR LF.
//
// Numbers are written and read with a point as decimal separator whatever
// the user's locale: the fields are divided by commas, so a decimal comma
// would make the files unreadable.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "CrsFileManager.h"
#include "Format.h"
#include "MscUtility.h"
#include "StringManager.h"
#include "RecordLineFile.h"
#include "TextFields.h"
#include "UserInteraction.h"
#include "VectViewControler.h"

namespace {

using lumitra::EConvertError;
using lumitra::StrictFieldToFloat;
using lumitra::StrictFieldToInt;

// At most 50 fields are looked at.
std::vector<std::string> SplitHistoryFields(const std::string& line) { return lumitra::SplitCommaFields(line, 50); }

}  // namespace

std::string TVectViewControler::WriteViewHistoryLine(const TVectView& v) {
  using lumitra::Format;
  std::string s;
  for (double d : {v.VMinX, v.VMinY, v.VMaxX, v.VMaxY, v.ZMinX, v.ZMinY, v.ZMaxX, v.ZMaxY, v.ZW, v.ZH, v.ZCX, v.ZCY})
    s += Format("%.*f,", 5, d);
  for (int32_t i : {v.ZCnvMinX, v.ZCnvMinY, v.ZCnvMaxX, v.ZCnvMaxY, v.ZCnvW, v.ZCnvH, v.ZCnvCX, v.ZCnvCY})
    s += Format("%d,", i);
  s += Format("%.*f,", 5, v.ScaleCanvasDivReal);
  s += Format("%d,", static_cast<int>(v.DisplayUnit));
  s += Format("%d,", static_cast<int>(v.DataUnit));
  s += Format("%.*f,", 5, v.ViewDegree);
  s += Format("%d,", v.ViewMirrorX ? -1 : 0);
  return s;
}

bool TVectViewControler::ParseViewHistoryLine(const std::string& aLine, TVectView& aView) {
  if (aLine.empty()) return false;
  const std::vector<std::string> f = SplitHistoryFields(aLine);
  std::size_t k = 0;
  // A missing field converts an empty text and so fails.
  auto next = [&]() -> std::string { return k < f.size() ? f[k++] : std::string(); };
  auto unit = [&]() {
    const int32_t u = StrictFieldToInt(next());
    // An ordinal outside TValueUnit would give a view no operation can use.
    if (u < static_cast<int32_t>(uInch) || u > static_cast<int32_t>(uUM))
      throw EConvertError("unit out of range");
    return static_cast<TValueUnit>(u);
  };
  TVectView v{};
  for (double* d : {&v.VMinX, &v.VMinY, &v.VMaxX, &v.VMaxY, &v.ZMinX, &v.ZMinY, &v.ZMaxX, &v.ZMaxY, &v.ZW, &v.ZH,
                    &v.ZCX, &v.ZCY})
    *d = StrictFieldToFloat(next());
  for (int32_t* i : {&v.ZCnvMinX, &v.ZCnvMinY, &v.ZCnvMaxX, &v.ZCnvMaxY, &v.ZCnvW, &v.ZCnvH, &v.ZCnvCX, &v.ZCnvCY})
    *i = StrictFieldToInt(next());
  v.ScaleCanvasDivReal = StrictFieldToFloat(next());
  v.DisplayUnit = unit();
  v.DataUnit = unit();
  v.ViewDegree = StrictFieldToFloat(next());
  v.ViewMirrorX = StrictFieldToInt(next()) != 0;
  aView = v;
  return true;
}

bool TVectViewControler::SaveViewHistry0(const TVectViewList* aViewList, const std::string& aFn) {
  if (aViewList == nullptr || aViewList->empty()) return false;
  std::vector<std::string> lines;
  lines.reserve(aViewList->size());
  for (const auto& view : *aViewList)
    if (view) lines.push_back(WriteViewHistoryLine(*view));
  lumitra::SaveRecordLines(aFn, lines, OnOutputLogInfo);
  return true;
}

bool TVectViewControler::LoadViewHistry0(TVectViewList* aViewList, const std::string& aFn) {
  if (aViewList == nullptr) return false;
  Clear_TVectViewList(aViewList);
  if (!lumitra::LoadRecordLines(aFn, "VHF", OnRunningProgress, [&](const std::string& line) {
        TVectView v;
        if (ParseViewHistoryLine(line, v)) aViewList->push_back(std::make_unique<TVectView>(v));
      }))
    return false;
  return !aViewList->empty();
}

bool TVectViewControler::SaveViewHistry1(const TVectViewList* aViewList, std::string& aFn) {
  return lumitra::ChooseViewHistoryFile(true, "vhf", aFn) && SaveViewHistry0(aViewList, aFn);
}

bool TVectViewControler::LoadViewHistry1(TVectViewList* aViewList, std::string& aFn) {
  return lumitra::ChooseViewHistoryFile(false, "vhf", aFn) && LoadViewHistry0(aViewList, aFn);
}
