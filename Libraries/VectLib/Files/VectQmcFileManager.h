#pragma once
// TVectQmcFileManager: the CAM container file (".QMC", vtQuillmarkCam). A
// container is a plain ZIP archive of one ODB++ job folder as
// TVectOdbManager::SaveOdbData writes it, held under the container's name
// without extension; it has no header of its own. Packing and unpacking run
// the external "zip" and "unzip" programs ("Exes" beside the program first,
// then PATH). The job folder lives, for the time of one save or load, in the
// user's data folder: <DefaultRoot><program name>/<container name>/.
//
//   lumitra::TServiceRef<TVectQmcFileManager> qmc;
//   if (qmc->SaveQmcFile("/jobs/Board1.QMC", cam, nullptr, nullptr)) ...
//   if (qmc->LoadQmcFile("/jobs/Board1.QMC", cam, uInch)) ...
#include <cstdint>
#include <string>

#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectFileManager.h"
#include "VectTypeDefine.h"

// The service's abstract base (see ARCHITECTURE.md, "Services"); it declares nothing.
class TAbstractVectQmcFileManager {
 public:
  virtual ~TAbstractVectQmcFileManager() = default;
};

class TVectQmcFileManager : public lumitra::TServiceFrame<TVectQmcFileManager>,
                            public TAbstractVectQmcFileManager,
                            public lumitra::TArchiveServiceState {
  friend class lumitra::TServiceFrame<TVectQmcFileManager>;

 public:
  static constexpr const char* UnitName = "VectQmcFileManage";

  // UnZipRoot: the common extraction root, or empty when that folder did
  // not exist at the first creation; the last release empties it.

  // The temporary job folder of a container file (trailing '/'); empty for
  // a file name whose base name is empty, "." or "..", which could only
  // name the program's data folder or its parent.
  static std::string TempJobFolder(const std::string& aFn);

  // Writes the job (the selected steps and layers, all when a list is null
  // or empty) as the container aFn, name unchanged. False, nothing written,
  // for a job without steps or without a layer in step 0, a missing zip
  // program, a job the ODB++ writer refuses, or a failed packing; an
  // earlier file aFn is replaced only by a complete new one. CamMinMax is
  // recomputed. Errors raised while writing (std::ios_base::failure) pass to
  // the caller after the temporary folder was removed.
  bool SaveQmcFile(const std::string& aFn, TVectCam& aVectCam, const TDynIntegers* pOutputStepIDs,
                   const TDynIntegers* pOutputLayerIDs);
  // Replaces the job by the container's: header data, then the features of
  // every layer, the font "Default" (in aAssignDataUnit) when missing, and
  // font and user-symbol links. Lengths stay in inch as the ODB++ reader
  // stores them. False with the job untouched for a missing file or unzip
  // program; false with an emptied job when the archive cannot be unpacked,
  // holds an entry that would land outside its folder, holds no folder, or
  // gives no layer in step 0. Reader errors (lumitra::EConvertError,
  // std::ios_base::failure) pass to the caller after the clean-up.
  bool LoadQmcFile(const std::string& aFn, TVectCam& aVectCam, TValueUnit aAssignDataUnit);
  // Bytes 4 and 5 of the file (a ZIP's "version needed to extract" of its
  // first entry). Both 0 and false for a missing file; both 0 and true for
  // a file shorter than 6 bytes. A file that exists but cannot be read
  // throws std::system_error.
  bool GetQmcFileVersion(const std::string& aFn, uint8_t& aVerMain, uint8_t& aVerSub);

 protected:
  TVectQmcFileManager() = default;
  void InitialiseInstance() override;
  // Empties the extraction root.
  void FinaliseInstance() override;

 private:
  void LogEnd(const char* aWhat, const std::string& aName, uint32_t aStartTick) const;
};
