/*
 * Holds the state and helpers shared by the ODB++ reader and writer: service setup and teardown,
 * lazy lookup of the tar and gzip programs, log output through an optional callback, and unit
 * conversion to inch. It recognises a job folder by its required subfolders, and sorts symbols
 * into listed shapes and line shapes that need an aperture symbol. It lists a job's steps and
 * board layers by loading only its matrix. A layer's compressed feature file is copied into the
 * extraction folder and expanded there by running gzip, and that folder's files are deleted when
 * the service is finalised.
 */
#include "VectOdbManager.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "M2dUnitSwitcher.h"
#include "Process.h"
#include "ProgramPaths.h"
#include "TextFields.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectOdbReaderSupport.h"
#include "VectQueryer.h"

// ---------------------------------------------------------------- the service

void TVectOdbManager::InitialiseInstance() {
  TServiceFrame<TVectOdbManager>::InitialiseInstance();
  FActDataUnit = uInch;
  // Uses the program folder's "UnZip" when it exists; otherwise the file manager's default root is
  // created and used.
  FUnZipFullFolder = ChooseExtractionFolder(lumitra::ProgramFolder() + "UnZip");
  // Cleared so the next access looks the programs up again.
  FTarFullFn.reset();
  FGZipFullFn.reset();
  FOnRunningProgress = nullptr;
  FOnOutputLogInfo = nullptr;
  FActStepName.clear();
  FActLayerName.clear();
  FLineCounter = 0;
  FLastMessage.clear();
}

void TVectOdbManager::FinaliseInstance() {
  // Expanded feature files are scratch of this run only.
  if (FUnZipFullFolder.empty()) return;
  lumitra::TServiceRef<TCrsFileManager> files;
  // Only the folder's files are deleted; the folder itself stays.
  if (files->CrsDirectoryExists(FUnZipFullFolder)) files->CrsDeleteFilesInFolder(FUnZipFullFolder);
}

const std::string& TVectOdbManager::TarFullFn() const {
  // Looked up once and cached, an empty result too, so a missing program is not searched for again
  // until InitialiseInstance runs.
  if (!FTarFullFn) FTarFullFn = lumitra::FindProgram("tar");
  return *FTarFullFn;
}

const std::string& TVectOdbManager::GZipFullFn() const {
  if (!FGZipFullFn) FGZipFullFn = lumitra::FindProgram("gzip");
  return *FGZipFullFn;
}

void TVectOdbManager::SetUnZipFullFolder(const std::string& aFolder) {
  // Not created here; GetOrExtractFeatureFile creates it when it expands a file.
  FUnZipFullFolder = lumitra::IncludeTrailingDelimiter(aFolder);
}

void TVectOdbManager::Log(const std::string& sLog) const {
  if (FOnOutputLogInfo) FOnOutputLogInfo(sLog);
}

void TVectOdbManager::LogImport(const std::string& aFolderName) const {
  Log(lumitra::Format("   %s [ %s ]...", "Import", aFolderName.c_str()));
}

// An existing folder is returned as is. A missing one is replaced by the default root, whose
// creation errors are ignored, so the returned path may still not exist.
std::string TVectOdbManager::ChooseExtractionFolder(const std::string& aFolder) {
  if (!aFolder.empty() && lumitra::DirectoryExists(aFolder)) return lumitra::IncludeTrailingDelimiter(aFolder);
  lumitra::TServiceRef<TCrsFileManager> files;
  const std::string root = files->DefaultUnZipRoot();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  return lumitra::IncludeTrailingDelimiter(root);
}

double TVectOdbManager::OdbLengthToInch(TValueUnit aUnit, double aValue) {
  if (aUnit == uInch) return aValue;
  double result = aValue;
  // result starts as aValue, so the output parameter has a defined value before the switcher runs.
  TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, aUnit, uInch, result);
  return result;
}

// ---------------------------------------------------------------- job folder

bool TVectOdbManager::IsOdbCamFolder(const std::string& sOdbDir) const {
  // True when every folder in OdbJobFolderMask is present as a subfolder; other subfolders do not
  // matter.
  const std::string dir = lumitra::IncludeTrailingDelimiter(sOdbDir);
  if (dir.empty() || !lumitra::DirectoryExists(dir)) return false;
  lumitra::TBusyCursor busy;
  lumitra::TServiceRef<TCrsFileManager> files;
  std::vector<std::string> folders;
  files->GetFoldersInDirectory(dir, &folders);
  std::sort(folders.begin(), folders.end());
  TOdbSubFolders found;
  for (const std::string& folder : folders) {
    TOdbSubFolder f;
    if (OdbSubFolderFromName(lumitra::ExtractFileName(lumitra::ExcludeTrailingDelimiter(folder)), f))
      found.Include(f);
  }
  // The intersection equals the mask only when no required folder is missing.
  return (found * OdbJobFolderMask) == OdbJobFolderMask;
}

// Returns true for the listed shape types and for an output-symbol reference whose index points
// into its list. Line and curve types return false and leave in aLinesShapeSymbol the aperture
// that draws them. Most get an ellipse of radius half the line width, so width 0.02 gives 0.01; a
// rectangular line gets a rect of half width by half height. aLinesShapeSymbol is released first,
// so it is empty for every other type.
bool TVectOdbManager::IsOdbSymbol(const TVectSymbol& aSymb, TVectSymbol& aLinesShapeSymbol) {
  TVectManager::Release_TVectSymbol(aLinesShapeSymbol);
  switch (aSymb.srSymbTp) {
    case stPoint:
    case stDiamond:
    case stRect:
    case stRndRect:
    case stSqrDonut:
    case stRndDonut:
    case stEllipse:
    case stOval:
    case stOdbRndRect:
    case stOdbChamfRect:
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon:
    case stOdbButterfly:
    case stOdbSqrButterfly:
    case stOdbTriangle:
    case stOdbHalfOval:
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbMoire:
    case stOdbDrillHole:
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      return true;
    case stRndLine:
    case stArc:
    case stPoints:
    case stPolyLine:
    case stBSpline:
    case stBSPolyline:
    case stBzCurve:
    case stBezierPolyLine:
    case stMixPolyLine:
    case stNurbPolyLine:
      TVectManager::Create_TVectSymbol(aLinesShapeSymbol, "", stEllipse, 0);
      aLinesShapeSymbol.Ellipse().ellipseRadX = aSymb.srLineWidth / 2.0;
      return false;
    case stRectLine:
      TVectManager::Create_TVectSymbol(aLinesShapeSymbol, "", stRect, 0);
      aLinesShapeSymbol.Rect().rectRadX = aSymb.srLineWidth / 2.0;
      aLinesShapeSymbol.Rect().rectRadY = aSymb.Line().lineHeight / 2.0;
      return false;
    case stOutSymbolLayer: {
      const lumitra::TSymbOutSymbolLayer& ref = aSymb.OutSymbolLayer();
      return ref.pOutSymbolLayers && ref.OutSymbolLayerIndex >= 0 &&
             ref.OutSymbolLayerIndex < static_cast<int32_t>(ref.pOutSymbolLayers->size());
    }
    case stNone:
    case stText:
    case stSqrLine:
    case stExtendSqrLine:
    case stNSidePolygon:
    case stNSideStar:
    case stFreeHand:
    case stPolygon:
    case stBSPolygon:
    case stBezierPolygon:
    case stMixPolygon:
    case stIslandHoleSurface:
    case stSymbolGroup:
    case stDummy1:
    case stBarCode:
    case stNurbPolygon:
    case stBitmap:
    case stReservedStart:
    case stReserved07:
    case stReserved08:
    case stReserved09:
    case stReserved10:
    case stReserved11:
    case stReserved12:
    case stReserved13:
    case stReserved14:
    case stReserved15:
    case stReserved16:
    case stReserved17:
    case stReserved18:
    case stReserved19:
    case stReservedFinal:
      return false;
  }
  // Reached only for a value outside the listed enumerators.
  return false;
}

bool TVectOdbManager::GetBoardLayers(const TVectCam& aVectCam, std::vector<std::string>* aBoardLyrNames,
                                     TOdbLayerContexts aValidLyrContext) {
  // Appends the names of the first step's layers whose context is in the set; the list is not
  // cleared first.
  if (!aBoardLyrNames || aVectCam.CamSteps.empty()) return false;
  for (const TVectLayer& lyr : aVectCam.CamSteps[0].StepLayers)
    if (aValidLyrContext.Contains(lyr.LyrOdbLayerInfo.ifContext)) aBoardLyrNames->push_back(lyr.LyrName);
  return !aBoardLyrNames->empty();
}

// Walks depth-first from aTopStep, inserting each step at the front when it is entered, so
// children end up before their parents and the top step comes last. For P with child A, and A with
// child B, the list grows [P], then [A, P], then [B, A, P]. A child is matched by name ignoring
// ASCII case, first match only. A step reached along two paths is listed once for each.
bool TVectOdbManager::GetInheritedStepNames(const TVectCam& aVectCam, int32_t aTopStep,
                                            std::vector<std::string>* aStepNames) {
  if (!aStepNames || aTopStep < 0 || aTopStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return false;
  aStepNames->clear();
  std::vector<bool> onPath(aVectCam.CamSteps.size(), false);
  std::function<void(int32_t)> visit = [&](int32_t aStep) {
    const TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
    aStepNames->insert(aStepNames->begin(), step.StepName);
    onPath[static_cast<std::size_t>(aStep)] = true;
    for (const TChildStepRepeat& child : step.StepChildSteps) {
      for (std::size_t i = 0; i < aVectCam.CamSteps.size(); ++i) {
        if (!lumitra::SameTextAscii(aVectCam.CamSteps[i].StepName, child.srChildStepName)) continue;
        // A step on the path being visited would place itself again and
        // again; it is listed once there and not entered.
        if (!onPath[i]) visit(static_cast<int32_t>(i));
        break;
      }
    }
    // Cleared on leaving, so a sibling branch may enter this step again.
    onPath[static_cast<std::size_t>(aStep)] = false;
  };
  visit(aTopStep);
  return !aStepNames->empty();
}

// Loads only the matrix, which also reads the step headers, into a local cam, then lists from the
// step GetMaxDepthTopStep picks. True only when both lists end up non-empty.
bool TVectOdbManager::GetInheritedStepsAndBoardLayers(const std::string& aOdbDir, std::vector<std::string>* aSteps,
                                                      std::vector<std::string>* aLyrs) {
  if (!IsOdbCamFolder(aOdbDir) || !aSteps || !aLyrs) return false;
  aSteps->clear();
  aLyrs->clear();
  TVectCam cam;
  if (LoadOdbData(aOdbDir, cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr)) {
    int32_t top = 0;
    TVectQueryer::GetMaxDepthTopStep(cam, top);
    GetInheritedStepNames(cam, top, aSteps);
    GetBoardLayers(cam, aLyrs, TOdbLayerContexts{lcBoard});
  }
  return !aSteps->empty() && !aLyrs->empty();
}

// ---------------------------------------------------------------- feature files

bool TVectOdbManager::GetOrExtractFeatureFile(const std::string& featDir, std::string& featFn) {
  // Finds a layer folder's plain features file, or expands features.Z into FUnZipFullFolder, and
  // returns the path to read in featFn. A folder holding only a binary feature file is logged and
  // reported as not found.
  const std::string d = lumitra::IncludeTrailingDelimiter(featDir);
  featFn = lumitra::odb::OdbChildPath(d, "features");
  const std::string compressed = lumitra::odb::OdbChildPath(d, "features.Z");
  bool found = false;
  if (lumitra::FileExists(compressed)) {
    std::error_code ec;
    // Creation errors are ignored; the existence check below decides.
    if (!FUnZipFullFolder.empty()) std::filesystem::create_directories(FUnZipFullFolder, ec);
    if (FUnZipFullFolder.empty() || !lumitra::DirectoryExists(FUnZipFullFolder)) {
      Log(lumitra::Format("*** UnZipFolder [ %s ] not exist.", FUnZipFullFolder.c_str()));
      // Falls back to the default root, for this read and later ones.
      FUnZipFullFolder = ChooseExtractionFolder(FUnZipFullFolder);
    }
    // Every layer expands to the same name, so each expansion replaces the last.
    featFn = FUnZipFullFolder + "features";
    // Only a file this very call expanded counts: the extraction folder may
    // hold what an earlier read expanded for another layer. Without it, the
    // folder's own plain file is taken when there is one.
    found = ExtractCompressedFeatures(compressed, featFn);
    if (!found) {
      featFn = lumitra::odb::OdbChildPath(d, "features");
      found = lumitra::FileExists(featFn);
    }
  } else {
    found = lumitra::FileExists(featFn);
  }
  if (!found && (lumitra::FileExists(lumitra::odb::OdbChildPath(d, "features_b")) ||
                 lumitra::FileExists(lumitra::odb::OdbChildPath(d, "features_b.Z"))))
    Log(lumitra::Format("*** [ %s ] may contain a binary feature file.", d.c_str()));
  return found;
}

// Clears old output, copies src beside dst with a .z suffix, and runs gzip -d on the copy: dst
// ".../UnZip/features" gives the copy ".../UnZip/features.z". Success means dst exists afterwards.
// Any exception gives false.
bool TVectOdbManager::ExtractCompressedFeatures(const std::string& src, const std::string& dst) {
  try {
    const std::string z = lumitra::ChangeFileExt(dst, ".z");
    std::error_code ec;
    namespace fs = std::filesystem;
    // What an earlier expansion left is removed first, also when this one
    // cannot run.
    for (const std::string& old : {dst, z}) {
      if (!fs::exists(old, ec)) continue;
      // Owner write permission is added first so a read-only leftover can still be removed.
      fs::permissions(old, fs::perms::owner_write, fs::perm_options::add, ec);
      fs::remove(old, ec);
    }
    // A leftover that could not be removed must not pass for a fresh expansion.
    if (fs::exists(dst, ec)) return false;
    if (!lumitra::FileExists(src) || GZipFullFn().empty() || !lumitra::FileExists(GZipFullFn())) return false;
    Log(lumitra::Format("   %s [ %s ] to [ %s ]...", "Duplicate", src.c_str(), z.c_str()));
    if (!fs::copy_file(src, z, fs::copy_options::overwrite_existing, ec) || ec) return false;
    Log(lumitra::Format("   %s [ %s ]...", "Extracting", z.c_str()));
    // Its return value is not used; whether dst exists decides the result.
    RunGZipDecompress(z);
    return lumitra::FileExists(dst);
  } catch (...) {
    return false;
  }
}

// Runs gzip -d hidden and waits in timed polls. Every 5000th timeout reports a percentage that
// cycles through 0..99, and the display is cleared at the end. Returns false only when the process
// cannot start; the exit code is not checked.
bool TVectOdbManager::RunGZipDecompress(const std::string& z) {
  lumitra::TProcessOptions options;
  options.Hidden = true;
  lumitra::TProcess process;
  if (!process.Start(GZipFullFn(), {"-d", z}, options)) return false;
  int32_t polls = 0;
  uint8_t percent = 0;
  while (process.Wait(10) == lumitra::TProcess::wrTimedOut) {
    if (FOnRunningProgress && ++polls % 5000 == 0) {
      FOnRunningProgress("Extracting", percent, nullptr);
      percent = static_cast<uint8_t>((percent + 1) % 100);
    }
  }
  if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr);
  return true;
}
