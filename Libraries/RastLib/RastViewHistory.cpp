// The raster view-history file (".vhi"): one view per line, 23 fields, each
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
#include "M2dTypeDefine.h"
#include "RastViewControler.h"

namespace {

using lumitra::EConvertError;
using lumitra::StrictFieldToFloat;
using lumitra::StrictFieldToInt;

// At most 50 fields are looked at.
std::vector<std::string> SplitHistoryFields(const std::string& line) { return lumitra::SplitCommaFields(line, 50); }

}  // namespace

std::string TRastViewControler::WriteRastViewHistoryLine(const TRastView& v) {
  using lumitra::Format;
  std::string s;
  for (int32_t i : {v.VMinX, v.VMinY, v.VMaxX, v.VMaxY, v.ZMinX, v.ZMinY, v.ZMaxX, v.ZMaxY, v.ZW, v.ZH, v.ZCX, v.ZCY,
                    v.ZCnvMinX, v.ZCnvMinY, v.ZCnvMaxX, v.ZCnvMaxY, v.ZCnvW, v.ZCnvH, v.ZCnvCX, v.ZCnvCY})
    s += Format("%d,", i);
  s += Format("%.*f,", 5, static_cast<double>(v.ScaleCanvasDivReal));
  s += Format("%.*f,", 5, static_cast<double>(v.ViewDegree));
  s += Format("%d,", v.ViewMirrorX ? -1 : 0);
  return s;
}

bool TRastViewControler::ParseRastViewHistoryLine(const std::string& aLine, TRastView& aView) {
  if (aLine.empty()) return false;
  const std::vector<std::string> f = SplitHistoryFields(aLine);
  std::size_t k = 0;
  // A missing field converts an empty text and so fails.
  auto next = [&]() -> std::string { return k < f.size() ? f[k++] : std::string(); };
  TRastView v{};
  for (int32_t* i : {&v.VMinX, &v.VMinY, &v.VMaxX, &v.VMaxY, &v.ZMinX, &v.ZMinY, &v.ZMaxX, &v.ZMaxY, &v.ZW, &v.ZH,
                     &v.ZCX, &v.ZCY, &v.ZCnvMinX, &v.ZCnvMinY, &v.ZCnvMaxX, &v.ZCnvMaxY, &v.ZCnvW, &v.ZCnvH, &v.ZCnvCX,
                     &v.ZCnvCY})
    *i = StrictFieldToInt(next());
  v.ScaleCanvasDivReal = static_cast<float>(StrictFieldToFloat(next()));
  v.ViewDegree = static_cast<float>(StrictFieldToFloat(next()));
  v.ViewMirrorX = StrictFieldToInt(next()) != 0;
  aView = v;
  return true;
}

bool TRastViewControler::SaveViewHistry0(const TRastViewList* aViewList, const std::string& aFn) {
  if (aViewList == nullptr || aViewList->empty()) return false;
  std::vector<std::string> lines;
  lines.reserve(aViewList->size());
  for (const auto& view : *aViewList) lines.push_back(WriteRastViewHistoryLine(view));
  lumitra::SaveRecordLines(aFn, lines, OnOutputLogInfo);
  return true;
}

bool TRastViewControler::LoadViewHistry0(TRastViewList* aViewList, const std::string& aFn) {
  if (aViewList == nullptr) return false;
  Clear_TRastViewList(aViewList);
  if (!lumitra::LoadRecordLines(aFn, "VHI", OnRunningProgress, [&](const std::string& line) {
        TRastView v;
        if (ParseRastViewHistoryLine(line, v)) aViewList->push_back(v);
      }))
    return false;
  return !aViewList->empty();
}

bool TRastViewControler::SaveViewHistry1(const TRastViewList* aViewList, std::string& aFn) {
  return lumitra::ChooseViewHistoryFile(true, "vhi", aFn) && SaveViewHistry0(aViewList, aFn);
}

bool TRastViewControler::LoadViewHistry1(TRastViewList* aViewList, std::string& aFn) {
  return lumitra::ChooseViewHistoryFile(false, "vhi", aFn) && LoadViewHistry0(aViewList, aFn);
}
