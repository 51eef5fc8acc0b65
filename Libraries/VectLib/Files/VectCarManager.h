#pragma once
// TVectCarManager: the car-file service (".CAR", vtOstrelCar). Its reader
// opens the file and reads a few fixed fields without keeping anything; its
// writer writes nothing.
#include <array>
#include <cstdint>
#include <string>

#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

namespace lumitra {

// The byte offsets of the six 15-byte fields of a car file.
inline constexpr std::array<int64_t, 6> CarFieldOffsets = {0, 15, 30, 60, 75, 90};
inline constexpr std::size_t CarFieldSize = 15;

// The six fields as read, each seeked to first; a short file gives shorter
// or empty fields. std::system_error when the file cannot be opened.
std::array<std::string, 6> ReadCarFields(const std::string& fn);

}  // namespace lumitra

class TVectCarManager : public lumitra::TServiceFrame<TVectCarManager> {
  friend class lumitra::TServiceFrame<TVectCarManager>;

 public:
  static constexpr const char* UnitName = "VectCarManage";

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

  // Reads the six fields of fn with the busy cursor and keeps nothing: the
  // job, step and unit are not used and the result is always false. A file
  // that exists but cannot be opened throws std::system_error.
  bool LoadCarFile(const std::string& fn, TVectCam& aVectCam, int32_t aStep, TValueUnit aDataUnit);
  // Writes nothing and so reports false.
  bool SaveCarFile(const std::string& fn, TVectCam& aVectCam, int32_t aStep, const TValueUnit* pOutputUnit);

 protected:
  TVectCarManager() = default;
  void InitialiseInstance() override;

 private:
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};
