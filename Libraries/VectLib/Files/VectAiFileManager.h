#pragma once
// TVectAiFileManager: the Adobe Illustrator writer (vtAI). It writes the
// fixed frame of an Illustrator 5 file for one symbol (header comments with
// the bounding box, colour table, prolog, setup, page trailer and trailer)
// without the symbol's geometry.
#include <string>
#include <vector>

#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

namespace lumitra {

// The document owner named in the "%%For:" line.
inline constexpr const char* AiOwnerCountry = "Unknown";

// The 43 lines SaveAI writes for a symbol, with aCreationDate as the
// "%%CreationDate:" text.
std::vector<std::string> AiFileLines(const TVectSymbol& aSymbol, const std::string& fn,
                                     const std::string& aCreationDate);

}  // namespace lumitra

class TVectAiFileManager : public lumitra::TServiceFrame<TVectAiFileManager> {
  friend class lumitra::TServiceFrame<TVectAiFileManager>;

 public:
  static constexpr const char* UnitName = "VectAiFileManage";

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

  // Writes fn as the Illustrator frame of the symbol, lines ended by CR LF;
  // the bounding box is the symbol's cached extents rounded (halves to
  // even). False and no file for an empty symbol; false, with the file
  // deleted, when writing fails.
  bool SaveAI(const TVectSymbol& aSymbol, const std::string& fn);

 protected:
  TVectAiFileManager() = default;
  void InitialiseInstance() override;
  // Empties the extraction folder, when one is named.
  void FinaliseInstance() override;

 private:
  std::string FUnZipRoot;  // never set: this writer unpacks nothing
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};
