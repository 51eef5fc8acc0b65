/*
 * Packs a CAM job into a ZIP container and unpacks one back into a job. The ODB++ service writes
 * or reads a temporary job folder, and the external zip or unzip program is run on that folder.
 * Save and load both derive the folder from the container's name and open a TQmcRunScope around
 * the work. The scope removes the folder, restores the busy cursor and closes progress however the
 * run ends. Each run logs a begin line, and LogEnd adds the elapsed time and end line.
 * GetQmcFileVersion reads only the first bytes of the file and needs no folder.
 */
#include "VectQmcFileManager.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "MscUtility.h"
#include "Process.h"
#include "ProgramPaths.h"
#include "TextFields.h"
#include "UserInteraction.h"
#include "VectFileManager.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectQueryer.h"

namespace {

// Bytes read from the start of a container; 4 and 5 are the version.
constexpr std::size_t QmcVersionHeadSize = 72;

// Deletes the folder's files through the CRS service, then the folder itself. An empty name or a
// folder that is not there is skipped, and the error_code overload keeps a failed removal from
// throwing.
void RemoveJobFolder(const std::string& aDir) {
  if (aDir.empty() || !lumitra::DirectoryExists(aDir)) return;
  lumitra::TServiceRef<TCrsFileManager>()->CrsDeleteFilesInFolder(aDir);
  std::error_code ec;
  std::filesystem::remove(lumitra::ExcludeTrailingDelimiter(aDir), ec);
}

// Removes the temporary job folder, gives the cursor back and sends the
// closing progress call on every way out of a save or load.
class TQmcRunScope {
 public:
  // The constructor clears a folder of the same name left by an earlier run, so a run starts from
  // an empty job folder.
  TQmcRunScope(std::string aDir, const TRunningProgressProc& aProgress)
      : FDir(std::move(aDir)), FProgress(aProgress) {
    RemoveJobFolder(FDir);
  }
  // The destructor body runs before FBusy is destroyed, so the cursor is given back only after the
  // folder is removed and the empty progress call is made.
  ~TQmcRunScope() {
    try {
      RemoveJobFolder(FDir);
      if (FProgress) FProgress("", 0, nullptr);
    } catch (...) {
      // A clean-up that fails must not replace the error that ended the run.
    }
  }
  TQmcRunScope(const TQmcRunScope&) = delete;
  TQmcRunScope& operator=(const TQmcRunScope&) = delete;

 private:
  std::string FDir;
  // A reference to the service's progress handler, so the scope must not outlive the service. The
  // handler's value at destruction is the one called.
  const TRunningProgressProc& FProgress;
  lumitra::TBusyCursor FBusy;
};

// Save refuses, and load reports failure for, a job without steps or whose step 0 has no layer.
bool HasFirstLayer(const TVectCam& aVectCam) {
  return !aVectCam.CamSteps.empty() && !aVectCam.CamSteps[0].StepLayers.empty();
}

}  // namespace

void TVectQmcFileManager::InitialiseInstance() {
  TServiceFrame<TVectQmcFileManager>::InitialiseInstance();
  FOnRunningProgress = nullptr;
  FOnOutputLogInfo = nullptr;
  const std::string root = lumitra::TServiceRef<TCrsFileManager>()->DefaultUnZipRoot();
  // An extraction root that does not exist is kept as empty rather than created.
  FUnZipRoot = lumitra::DirectoryExists(root) ? lumitra::IncludeTrailingDelimiter(root) : std::string();
}

void TVectQmcFileManager::FinaliseInstance() { EmptyUnZipRoot(); }

void TVectQmcFileManager::LogEnd(const char* aWhat, const std::string& aName, uint32_t aStartTick) const {
  // Ticks are subtracted in uint32_t, so a counter that wrapped between start and end still gives
  // the right elapsed count before the cast.
  Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - aStartTick)));
  Log(lumitra::Format("*** %s %s %s", aWhat, aName.c_str(), "End"));
  Log(" ");
}

std::string TVectQmcFileManager::TempJobFolder(const std::string& aFn) {
  // Example: "/jobs/Board1.QMC" gives base "Board1" and the folder <DefaultRoot><program
  // name>/Board1/.
  const std::string base = lumitra::ChangeFileExt(lumitra::ExtractFileName(aFn), "");
  if (base.empty() || base == "." || base == "..") return {};
  const std::string root = lumitra::TServiceRef<TCrsFileManager>()->DefaultRoot();
  return lumitra::IncludeTrailingDelimiter(root) + lumitra::ProgramName() + "/" + base + "/";
}

bool TVectQmcFileManager::SaveQmcFile(const std::string& aFn, TVectCam& aVectCam, const TDynIntegers* pOutputStepIDs,
                                      const TDynIntegers* pOutputLayerIDs) {
  // Checked before looking for zip, so an empty job fails without searching for the program.
  if (!HasFirstLayer(aVectCam)) return false;
  const std::string program = lumitra::FindProgram("zip.exe");
  const std::string jobDir = TempJobFolder(aFn);
  if (program.empty() || jobDir.empty()) return false;

  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  // CamMinMax changes only when the bounds could be computed. The rectangle takes maxY as its
  // second value and minY as its fourth.
  if (TVectQueryer::GetMinMax_TVectCam(aVectCam, minX, minY, maxX, maxY))
    aVectCam.CamMinMax = TFRect{minX, maxY, maxX, minY};
  const uint32_t startTick = lumitra::GetTickCount();
  const std::string name = lumitra::ExtractFileName(aFn);
  Log(lumitra::Format("*** %s QMC [ %s ] %s", "Export", name.c_str(), "Begin"));

  bool result = false;
  {
    // Created inside the block so the folder is removed and progress closed before the result is
    // returned. An exception from the ODB++ writer or the packer still runs this clean-up.
    TQmcRunScope scope(jobDir, FOnRunningProgress);
    std::error_code ec;
    // The error_code overload does not throw, so the run goes on to the writer even when creation
    // failed.
    std::filesystem::create_directories(jobDir, ec);
    if (lumitra::TServiceRef<TVectOdbManager>()->SaveOdbData(jobDir, aVectCam, true, pOutputStepIDs,
                                                              pOutputLayerIDs)) {
      // The packer renames a complete archive onto aFn, so an earlier file
      // survives a failed packing and is never taken for the new one.
      result = lumitra::TServiceRef<TCrsFileManager>()->CrsCompressZipFile_Folder(
                   program, lumitra::ExcludeTrailingDelimiter(jobDir), aFn) &&
               lumitra::FileExists(aFn);
    }
    // Skipped when an exception leaves the block, so only runs that reach this point log their end
    // lines.
    LogEnd("Export", name, startTick);
  }
  return result;
}

bool TVectQmcFileManager::LoadQmcFile(const std::string& aFn, TVectCam& aVectCam, TValueUnit aAssignDataUnit) {
  lumitra::TServiceRef<TCrsFileManager> files;
  if (!files->CrsFileExists(aFn)) return false;
  const std::string program = lumitra::FindProgram("unzip.exe");
  if (program.empty()) return false;

  // The job is released before the folder name is checked, so an unusable name returns false with
  // the job already emptied.
  TVectManager::Release_TVectCam(aVectCam);
  const std::string jobDir = TempJobFolder(aFn);
  if (jobDir.empty()) return false;
  const uint32_t startTick = lumitra::GetTickCount();
  const std::string name = lumitra::ExtractFileName(aFn);
  Log(lumitra::Format("*** %s QMC [ %s ] %s", "Import", name.c_str(), "Begin"));

  {
    TQmcRunScope scope(jobDir, FOnRunningProgress);
    // An entry that would land outside the job folder refuses the container.
    if (lumitra::ZipEntriesStayInside(aFn) && files->CrsUnZipFile_Zip(program, aFn, jobDir)) {
      std::vector<std::string> folders;
      files->GetFoldersInDirectory(jobDir, &folders);
      // The first folder found inside the job folder is taken as the ODB++ job root. Finding none
      // gives an empty root and no load.
      const std::string odbRoot = folders.empty() ? std::string() : folders.front();
      TOdbSubFolders all;
      // Every subfolder kind from of_ext through of_whltemps is requested, walking the enum by its
      // integer values.
      for (int32_t i = of_ext; i <= of_whltemps; ++i) all.Include(static_cast<TOdbSubFolder>(i));
      lumitra::TServiceRef<TVectOdbManager> odb;
      if (!odbRoot.empty() && odb->LoadOdbData(odbRoot, aVectCam, all, true, nullptr, nullptr)) {
        lumitra::TServiceRef<TVectManager>()->AddDefaultFont(aVectCam, aAssignDataUnit);
        // Features are loaded per layer after the header data, for each step and layer index the
        // header load produced.
        for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s)
          for (std::size_t l = 0; l < aVectCam.CamSteps[s].StepLayers.size(); ++l)
            odb->LoadOdbLayer(aVectCam, static_cast<int32_t>(s), static_cast<int32_t>(l));
        // Font and symbol links are updated only after every layer is loaded and the default font
        // has been added.
        TVectManager::Update_FontPointer_TVectCam(aVectCam);
        TVectManager::Update_OutSymbolLayer_CamSymbols(aVectCam);
      }
    }
    LogEnd("Import", name, startTick);
  }
  // The result is judged by the job, not by the load calls: any outcome that leaves a layer in
  // step 0 counts as success.
  return HasFirstLayer(aVectCam);
}

bool TVectQmcFileManager::GetQmcFileVersion(const std::string& aFn, uint8_t& aVerMain, uint8_t& aVerSub) {
  aVerMain = 0;
  aVerSub = 0;
  if (!lumitra::FileExists(aFn)) return false;
  lumitra::TBusyCursor busy;
  // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
  lumitra::TFd fd(::open(aFn.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Ok()) throw std::system_error(errno, std::generic_category(), aFn);
  char head[QmcVersionHeadSize] = {};
  std::size_t got = 0;
  // Reads up to QmcVersionHeadSize bytes from offset 0. got tells how many arrived, so a short
  // file is not an error.
  if (!lumitra::ReadFully(fd.Get(), head, sizeof head, 0, got))
    throw std::system_error(errno, std::generic_category(), aFn);
  // Both versions stay 0 when fewer than 6 bytes were read.
  if (got >= 6) {
    aVerMain = static_cast<uint8_t>(head[4]);
    aVerSub = static_cast<uint8_t>(head[5]);
  }
  return true;
}
