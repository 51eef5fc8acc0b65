#pragma once
// TVectFileManager: decides what kind of CAM data a path holds and hands a
// save by file type to the right writer.
//
// IsValidVectFileType classifies a file by its extension and, failing that,
// by the content tests of the format services (RS-274X, Excellon, Sieb &
// Meyer, IPC-D-356), or a folder by the ODB++ job layout. ".ZIP" and ".RAR"
// archives are unpacked into a sub-folder of the extraction root named after
// the archive, and the files that came out are appended to the caller's list.
// SaveVectFile writes one layer as RS-274X, Excellon or DXF.
//
//   std::vector<std::string> files;
//   TVectFileType tp = vtUnknown;
//   TValueUnit unit = uInch;
//   if (fm->IsValidVectFileType(path, tp, &files, nullptr, &unit, nullptr, nullptr, nullptr)) ...
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveEntries.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

namespace lumitra {

// What the file services that unpack archives carry besides their
// operations: the extraction root and the log and progress events.
class TArchiveServiceState {
 public:
  // Extraction root with a trailing '/' (empty: none).
  const std::string& UnZipRoot() const { return FUnZipRoot; }
  // Takes aRoot only when that folder exists; otherwise the present root
  // stays, and its folder is made again when it has gone.
  void SetUnZipRoot(const std::string& aRoot);

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

 protected:
  // Deletes every file below the root (the root itself stays).
  void EmptyUnZipRoot() const;
  void Log(const std::string& sLog) const {
    if (FOnOutputLogInfo) FOnOutputLogInfo(sLog);
  }

  std::string FUnZipRoot;
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};

}  // namespace lumitra

// The service's abstract base (see ARCHITECTURE.md, "Services"); it declares nothing.
class TAbstractVectFileManager {
 public:
  virtual ~TAbstractVectFileManager() = default;
};

class TVectFileManager : public lumitra::TServiceFrame<TVectFileManager>,
                         public TAbstractVectFileManager,
                         public lumitra::TArchiveServiceState {
  friend class lumitra::TServiceFrame<TVectFileManager>;

 public:
  static constexpr const char* UnitName = "VectFileManage";

  // UnZipRoot: archives are unpacked into sub-folders of it (made at the
  // first creation); the last release empties it. Of the events only the
  // log hears of a refused archive.

  // Classifies the file or folder. aFileType comes back vtUnknown or the
  // type found; the out-pointers (each may be null) receive the digits,
  // units and value type a content test found, or the defaults 2, 4, inch,
  // inch, xyDecimal. A ".DXF" or ".DPF" file whose content test fails is
  // not tried with any other test. With a list, a ".ZIP" or ".RAR" archive
  // is unpacked and the full names of the unpacked files are appended (the
  // list is never cleared); an archive stays vtZIP/vtRAR whether or not it
  // could be unpacked. True when a type was recognised.
  bool IsValidVectFileType(const std::string& aFnOrFolder, TVectFileType& aFileType,
                           std::vector<std::string>* aExtractedFiles, TValueUnit* pHeaderUnit,
                           TValueUnit* pDataUnit, TXYDataType* pValueType, int32_t* pIntegerM, int32_t* pDecimalN);
  // The type alone: archives are classified, not unpacked.
  TVectFileType VectFileType(const std::string& aFn);

  // Writes layer aLyr of step aStep (with its child steps when asked) as
  // RS-274X (vtGerber274X), Excellon (vtExcellon: dialect efFormat2, M97 text
  // tool numbers kept) or DXF (vtDXF). False, nothing written, for an empty
  // layer or any other type; otherwise the writer's result. A writer's
  // failure (an input/output error included) gives false.
  bool SaveVectFile(const std::string& aFn, TVectFileType aFileType, TVectCam& aVectCam, int32_t aStep,
                    int32_t aLyr, bool aIncludeChildStep, const TValueUnit* pOutputUnit);
  // Reads nothing and changes nothing; always false.
  bool LoadVectFile(const std::string& aFnOrFolder, TVectFileType aFileType);
  // The Illustrator frame of the symbol, as TVectAiFileManager::SaveAI
  // writes it.
  bool SaveAI(const TVectSymbol& aSymbol, const std::string& fn);

 protected:
  TVectFileManager() = default;
  void InitialiseInstance() override;
  // Empties the extraction root.
  void FinaliseInstance() override;

 private:
  // Unpacks a ".ZIP"/".RAR" archive below the extraction root and appends
  // what came out to aExtractedFiles.
  void UnpackArchive(const std::string& aArchive, bool aIsZip, std::vector<std::string>* aExtractedFiles);
};
