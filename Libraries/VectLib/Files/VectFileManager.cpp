/*
 * Classifies a path by its extension, then by the format services' content tests in a fixed order,
 * and hands saves by type to the Gerber, Excellon or DXF service. Zip and rar archives are
 * unpacked by an external program into a folder named after the archive, below the extraction
 * root. InitialiseInstance creates that root, FinaliseInstance empties it, and UnpackArchive
 * refreshes it before each use. The root and the log callback are the state kept across calls.
 * Exceptions thrown in the tests or writers are caught and reported as vtUnknown or false.
 */
#include "VectFileManager.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "Process.h"
#include "VectAiFileManager.h"
#include "VectDXFManager.h"
#include "VectDpfManager.h"
#include "VectExcellonManager.h"
#include "VectGerberManager.h"
#include "VectIpc356Manager.h"
#include "VectOdbManager.h"
#include "VectQueryer.h"
#include "VectSiebMeyerManager.h"

namespace {

// A real file or folder of that kind, never a symbolic link: what an archive
// left behind is listed only when it lies inside the extraction folder.
bool IsPlainEntry(const std::string& aPath, bool aFolder) {
  struct stat st {};
  // lstat reports the link itself rather than its target, and a missing path gives false.
  if (::lstat(aPath.c_str(), &st) != 0) return false;
  return aFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

void AppendUnpackedFiles(const TCrsFileManager& aFiles, const std::string& aFolder, const std::string& aArchiveName,
                         std::vector<std::string>& aList) {
  std::vector<std::string> found;
  aFiles.GetFilesInDirectory(aFolder, &found, true);
  // Skips links and any file whose name equals the archive's own name, compared ignoring ASCII
  // case.
  for (const std::string& f : found)
    if (IsPlainEntry(f, false) && !lumitra::SameTextAscii(lumitra::ExtractFileName(f), aArchiveName))
      aList.push_back(f);
}

bool EnsureFolder(const std::string& aFolder) {
  if (aFolder.empty()) return false;
  std::error_code ec;
  // Errors are ignored; the result is whether the folder exists afterwards, so a folder that
  // already exists gives true.
  std::filesystem::create_directories(aFolder, ec);
  return lumitra::DirectoryExists(aFolder);
}

}  // namespace

void TVectFileManager::InitialiseInstance() {
  TServiceFrame<TVectFileManager>::InitialiseInstance();
  FOnRunningProgress = nullptr;
  FOnOutputLogInfo = nullptr;
  lumitra::TServiceRef<TCrsFileManager> files;
  // The root is made here: without it, archives would be unpacked into
  // whatever folder the process happens to be in.
  const std::string root = files->DefaultUnZipRoot();
  // An empty root disables unpacking, since UnpackArchive returns when the root is empty.
  FUnZipRoot = EnsureFolder(root) ? lumitra::IncludeTrailingDelimiter(root) : std::string();
}

void TVectFileManager::FinaliseInstance() { EmptyUnZipRoot(); }

void lumitra::TArchiveServiceState::SetUnZipRoot(const std::string& aRoot) {
  // Passing the present root re-takes it while it exists and makes it again when it has gone.
  if (!aRoot.empty() && DirectoryExists(aRoot)) {
    FUnZipRoot = IncludeTrailingDelimiter(aRoot);
    return;
  }
  if (!FUnZipRoot.empty()) EnsureFolder(FUnZipRoot);
}

void lumitra::TArchiveServiceState::EmptyUnZipRoot() const {
  if (FUnZipRoot.empty()) return;
  lumitra::TServiceRef<TCrsFileManager>()->CrsDeleteFilesInFolder(FUnZipRoot);
}

bool TVectFileManager::IsValidVectFileType(const std::string& aFnOrFolder, TVectFileType& aFileType,
                                           std::vector<std::string>* aExtractedFiles, TValueUnit* pHeaderUnit,
                                           TValueUnit* pDataUnit, TXYDataType* pValueType, int32_t* pIntegerM,
                                           int32_t* pDecimalN) {
  aFileType = vtUnknown;
  int32_t integerM = 2;
  int32_t decimalN = 4;
  TValueUnit headerUnit = uInch;
  TValueUnit dataUnit = uInch;
  TXYDataType valueType = xyDecimal;
  // Copies the working values to each non-null out-pointer. It runs once up front with the
  // defaults and again only on success, so a failed classification leaves the defaults.
  const auto deliver = [&] {
    if (pIntegerM) *pIntegerM = integerM;
    if (pDecimalN) *pDecimalN = decimalN;
    if (pHeaderUnit) *pHeaderUnit = headerUnit;
    if (pDataUnit) *pDataUnit = dataUnit;
    if (pValueType) *pValueType = valueType;
  };
  deliver();

  try {
    lumitra::TServiceRef<TCrsFileManager> files;
    // Upper-cased, so "job.zip" and "JOB.ZIP" take the same branch.
    const std::string ext = lumitra::UpperCaseAscii(lumitra::ExtractFileExt(lumitra::ExtractFileName(aFnOrFolder)));
    if (files->CrsFileExists(aFnOrFolder)) {
      if (ext == ".EZF") {
        aFileType = vtOstrelEzf;
      } else if (ext == ".QMC") {
        aFileType = vtQuillmarkCam;
      } else if (ext == ".CAR") {
        aFileType = vtOstrelCar;
      } else if (ext == ".TGZ") {
        aFileType = vtTGZOdb;
      } else if (ext == ".RAR" || ext == ".ZIP") {
        aFileType = ext == ".ZIP" ? vtZIP : vtRAR;
        // The type is set before unpacking, and unpacking reports nothing, so the result is true
        // even when nothing came out.
        UnpackArchive(aFnOrFolder, ext == ".ZIP", aExtractedFiles);
      } else if (ext == ".DXF") {
        lumitra::TServiceRef<TVectDXFManager> dxf;
        // dataUnit is the only working value passed to the DXF and DPF tests; the others keep
        // their defaults.
        if (dxf->IsDxfFile(aFnOrFolder, dataUnit)) aFileType = vtDXF;
      } else if (ext == ".DPF") {
        lumitra::TServiceRef<TVectDpfManager> dpf;
        if (dpf->IsDpfFile(aFnOrFolder, dataUnit, ccASCII)) aFileType = vtDPF;
      } else if (ext == ".BMP" || ext == ".JPG" || ext == ".GIF" || ext == ".TIFF" || ext == ".PCX") {
        aFileType = vtRaster;
      } else {
        // The content tests share the working values: what a failed test
        // left behind stays for a later one that does not set it.
        if (lumitra::TServiceRef<TVectGerberManager>()->IsGerber274XFile(aFnOrFolder, ccASCII)) {
          aFileType = vtGerber274X;
        } else {
          TExcellonFormat excellonFormat = efFormat1;
          TSiebMeyerFormat siebMeyerFormat = smFormat5000;
          int32_t soldLayers = 0;
          if (lumitra::TServiceRef<TVectExcellonManager>()->IsExcellonFile(
                  aFnOrFolder, integerM, decimalN, headerUnit, dataUnit, valueType, excellonFormat, ccASCII))
            aFileType = vtExcellon;
          else if (lumitra::TServiceRef<TVectSiebMeyerManager>()->IsSiebMeyerFile(
                       aFnOrFolder, integerM, decimalN, headerUnit, dataUnit, valueType, siebMeyerFormat, ccASCII))
            aFileType = vtSiebMeyer;
          else if (lumitra::TServiceRef<TVectIPC356Manager>()->IsIPC356File(aFnOrFolder, integerM, decimalN,
                                                                             dataUnit, soldLayers, valueType,
                                                                             ccASCII))
            aFileType = vtIPC356;
        }
      }
    } else if (files->CrsDirectoryExists(aFnOrFolder)) {
      // A path that is neither an existing file nor an existing folder stays vtUnknown.
      if (lumitra::TServiceRef<TVectOdbManager>()->IsOdbCamFolder(aFnOrFolder)) aFileType = vtOdb;
    }
  } catch (...) {
    // A content test that could not finish has not recognised its format.
    aFileType = vtUnknown;
  }

  if (aFileType == vtUnknown) return false;
  deliver();
  return true;
}

TVectFileType TVectFileManager::VectFileType(const std::string& aFn) {
  TVectFileType result = vtUnknown;
  // The return value is dropped, and result stays vtUnknown when nothing matched.
  IsValidVectFileType(aFn, result, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  return result;
}

void TVectFileManager::UnpackArchive(const std::string& aArchive, bool aIsZip,
                                     std::vector<std::string>* aExtractedFiles) {
  // No list means nothing is unpacked, which is how VectFileType classifies archives without
  // extracting them.
  if (!aExtractedFiles) return;
  lumitra::TServiceRef<TCrsFileManager> files;
  if (!files->CrsFileExists(aArchive)) return;
  // Without the external unzip or unrar program nothing is unpacked and the caller's list is
  // unchanged.
  const std::string program = lumitra::FindProgram(aIsZip ? "unzip.exe" : "unrar.exe");
  if (program.empty()) return;

  const std::string archiveName = lumitra::ExtractFileName(aArchive);
  // The name minus its last extension: "job.zip" gives "job", and ".zip" gives an empty base that
  // is refused below.
  const std::string baseName = archiveName.substr(0, archiveName.size() - lumitra::ExtractFileExt(archiveName).size());
  // A root that is gone is made again; with no root at all, nothing is
  // unpacked rather than unpacking into the process's current folder. A base
  // name of "", "." or ".." would make the target the root or its parent.
  SetUnZipRoot(FUnZipRoot);
  if (FUnZipRoot.empty() || !lumitra::DirectoryExists(FUnZipRoot)) return;
  if (baseName.empty() || baseName == "." || baseName == "..") return;
  // Entries that would land outside the target folder refuse the archive.
  if (aIsZip && !lumitra::ZipEntriesStayInside(aArchive)) {
    // The refusal is only logged; the type stays vtZIP.
    Log(lumitra::Format("*** [ %s ] refused: an entry lies outside its folder.", aArchive.c_str()));
    return;
  }

  // With root R/ and archive job.zip the target is R/job/.
  const std::string target = FUnZipRoot + baseName + "/";
  // What an earlier archive of the same name left there is no part of this one.
  if (lumitra::DirectoryExists(target)) files->CrsDeleteFilesInFolder(target);
  std::error_code ec;
  // An error is ignored here; the next line rejects a target that is missing or is a link.
  std::filesystem::create_directory(target, ec);
  if (!IsPlainEntry(lumitra::ExcludeTrailingDelimiter(target), true)) return;
  // A failed extraction appends nothing to the list.
  if (!files->CrsUnZipFile(program, aArchive, target)) return;

  std::vector<std::string> found;
  files->GetFilesInDirectory(target, &found, true);
  // When listing the target finds files, they are appended. When it finds none, the first
  // sub-folder is listed instead, if it is a real folder.
  if (!found.empty()) {
    AppendUnpackedFiles(*files, target, archiveName, *aExtractedFiles);
    return;
  }
  std::vector<std::string> folders;
  files->GetFoldersInDirectory(target, &folders);
  if (!folders.empty() && IsPlainEntry(folders.front(), true))
    AppendUnpackedFiles(*files, folders.front(), archiveName, *aExtractedFiles);
}

bool TVectFileManager::SaveVectFile(const std::string& aFn, TVectFileType aFileType, TVectCam& aVectCam,
                                    int32_t aStep, int32_t aLyr, bool aIncludeChildStep,
                                    const TValueUnit* pOutputUnit) {
  try {
    // The emptiness test runs inside the try, so its exceptions also give false.
    if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, aIncludeChildStep)) return false;
    switch (aFileType) {
      case vtGerber274X:
        return lumitra::TServiceRef<TVectGerberManager>()->SaveGerber274X_TVectCam(aFn, aVectCam, aStep, aLyr,
                                                                                  aIncludeChildStep, pOutputUnit);
      case vtExcellon:
        // The extra true and efFormat2 are fixed for every Excellon save made from here.
        return lumitra::TServiceRef<TVectExcellonManager>()->SaveExcellon_TVectCam(
            aFn, aVectCam, aStep, aLyr, aIncludeChildStep, true, pOutputUnit, efFormat2);
      case vtDXF:
        return lumitra::TServiceRef<TVectDXFManager>()->SaveDXF_TVectCam(aFn, aVectCam, aStep, aLyr,
                                                                        aIncludeChildStep, pOutputUnit);
      // All other enumerators are listed explicitly and return false.
      case vtUnknown:
      case vtNewCreated:
      case vtRaster:
      case vtMVI:
      case vtOdb:
      case vtTGZOdb:
      case vtIPC356:
      case vtSiebMeyer:
      case vtSVG:
      case vtDPF:
      case vtAI:
      case vtPostScript:
      case vtEPS:
      case vtRAR:
      case vtZIP:
      case vtOstrelCar:
      case vtOstrelEzf:
      case vtTestFile:
      case vtErrorLog:
      case vtQuillmarkCam:
        return false;
    }
    // Reached only for a value outside the named enumerators.
    return false;
  } catch (...) {
    // The drill writer reports a file it cannot write by throwing; for this
    // caller that is a save that did not happen.
    return false;
  }
}

bool TVectFileManager::LoadVectFile(const std::string& /*aFnOrFolder*/, TVectFileType /*aFileType*/) {
  return false;
}

bool TVectFileManager::SaveAI(const TVectSymbol& aSymbol, const std::string& fn) {
  // Delegates to the AI writer service; none of this manager's state is used.
  return lumitra::TServiceRef<TVectAiFileManager>()->SaveAI(aSymbol, fn);
}
