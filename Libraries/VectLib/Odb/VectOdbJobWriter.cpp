// Writing a CAM job as an ODB++ job folder, and as a .tgz archive of one.
#include <algorithm>
#include <filesystem>

#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "MscUtility.h"
#include "ProgramPaths.h"
#include "TextFields.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectOdbWriterSupport.h"
#include "VectQueryer.h"

namespace odb = lumitra::odb;

namespace {

// Clears the job and selections of a SaveOdbData call on every way out.
class TSaveScope {
 public:
  // Only stores references to the manager's fields. SaveOdbData sets their values after
  // construction.
  TSaveScope(TVectCam*& aCam, const TDynIntegers*& aSteps, const TDynIntegers*& aLayers)
      : FCam(aCam), FSteps(aSteps), FLayers(aLayers) {}
  // Runs on every return and during exception unwinding, so FSaveCam and both selections are null
  // again once SaveOdbData has passed folder creation.
  ~TSaveScope() {
    FCam = nullptr;
    FSteps = nullptr;
    FLayers = nullptr;
  }
  TSaveScope(const TSaveScope&) = delete;
  TSaveScope& operator=(const TSaveScope&) = delete;

 private:
  TVectCam*& FCam;
  const TDynIntegers*& FSteps;
  const TDynIntegers*& FLayers;
};

// A null list selects every index; otherwise the index must appear in the list, so a non-null
// empty list selects none. For example, {0, 2} selects 0 and 2 but not 1.
bool Selected(const TDynIntegers* aIDs, int32_t aIndex) {
  return !aIDs || std::find(aIDs->begin(), aIDs->end(), aIndex) != aIDs->end();
}

// Removes a folder tree that the writer made for itself.
void RemoveTempFolder(const std::string& aDir) {
  // An empty or missing folder is left alone.
  if (aDir.empty() || !lumitra::DirectoryExists(aDir)) return;
  lumitra::TServiceRef<TCrsFileManager> files;
  // std::filesystem::remove deletes only an empty folder, and its error goes into ec unchecked, so
  // a folder with anything left in it stays.
  files->CrsDeleteFilesInFolder(aDir);
  std::error_code ec;
  std::filesystem::remove(lumitra::ExcludeTrailingDelimiter(aDir), ec);
}

}  // namespace

// ---------------------------------------------------------------- numbers and names

std::string TVectOdbManager::FormatOdbNumber(TValueUnit aFromUnit, bool aTrim, double aValue) {
  // Converts to inch first. Untrimmed output always has four decimals, so 1.5 inch gives "1.5000".
  const double inch = OdbLengthToInch(aFromUnit, aValue);
  return aTrim ? odb::OdbLengthText(inch, 4) : lumitra::Format("%.*f", 4, inch);
}

namespace {

// The name as one path component: delimiters become "_", and "", "." and
// ".." (which would name the folder itself or its parent) get a leading "_".
std::string OnePathComponent(std::string s) {
  // Each delimiter becomes "_", so "a/b\\c" becomes "a_b_c". ".." becomes "_.." and "" becomes
  // "_".
  for (char& c : s)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  if (s.empty() || s == "." || s == "..") s = "_" + s;
  return s;
}

}  // namespace

// The name is lowercased before being made one component, so "Top/Cu" gives "top_cu".
std::string TVectOdbManager::OdbFolderName(const std::string& aName) {
  return OnePathComponent(lumitra::LowerCaseAscii(aName));
}

// False when no save is running, since FSaveCam is set only inside SaveOdbData.
bool TVectOdbManager::IsOutputStep(int32_t aStep) const {
  return FSaveCam && aStep >= 0 && aStep < static_cast<int32_t>(FSaveCam->CamSteps.size()) &&
         Selected(FOutputStepIDs, aStep);
}

// The layer index is checked against the first step's layer count for every step, so a layer past
// that count in a later step is never written.
bool TVectOdbManager::IsOutputLayer(int32_t aLyr) const {
  return FSaveCam && !FSaveCam->CamSteps.empty() && aLyr >= 0 &&
         aLyr < static_cast<int32_t>(FSaveCam->CamSteps[0].StepLayers.size()) && Selected(FOutputLayerIDs, aLyr);
}

void TVectOdbManager::ReportSaveProgress(const char* aWhat, const std::string& aName, std::size_t i,
                                         std::size_t n) const {
  if (!FOnRunningProgress || n == 0) return;
  // Reports one percent ahead of the finished share. With n = 4, i = 0 gives 1 and i = 3 gives 76.
  // The n == 0 check above keeps the division defined.
  const double pct = static_cast<double>(i) / static_cast<double>(n) * 100.0 + 1.0;
  FOnRunningProgress(lumitra::Format("%s %s - %s", "Save", aWhat, aName.c_str()),
                     static_cast<uint8_t>(std::clamp(lumitra::RoundToInt32(pct), 0, 100)), nullptr);
}

// ---------------------------------------------------------------- the job folder

bool TVectOdbManager::SaveOdbData(const std::string& sOdbDir, TVectCam& aVectCam, bool aClearExistsData,
                                  const TDynIntegers* pOutputStepIDs, const TDynIntegers* pOutputLayerIDs) {
  // Writes the whole job under sOdbDir: folders first, then matrix, fonts, wheels, symbols and
  // misc, and finally the steps with their layers. The helpers read the cam and the step and layer
  // selections from the manager's fields, which are set here for the duration of the call.
  if (TVectQueryer::IsEmpty_TVectCam(aVectCam) || sOdbDir.empty()) return false;
  const uint32_t startTick = lumitra::GetTickCount();
  const std::string jobDir = lumitra::IncludeTrailingDelimiter(sOdbDir);
  if (aClearExistsData && lumitra::DirectoryExists(jobDir)) {
    lumitra::TServiceRef<TCrsFileManager> files;
    // Only files are removed through the file manager; the folder itself is reused.
    files->CrsDeleteFilesInFolder(jobDir);
  }
  // If the folder cannot be made, the save ends before any field is set.
  if (!odb::CreateOdbFolder(jobDir)) return false;
  // Built before the fields are set, so the fields are cleared even if a writer throws.
  TSaveScope scope(FSaveCam, FOutputStepIDs, FOutputLayerIDs);
  FSaveCam = &aVectCam;
  FOutputStepIDs = pOutputStepIDs;
  FOutputLayerIDs = pOutputLayerIDs;

  Log(lumitra::Format("*** %s [ %s ] %s", "Export", aVectCam.CamName.c_str(), "Begin"));
  lumitra::TBusyCursor busy;
  CreateOdbJobFolders(jobDir);
  Log(lumitra::Format("   %s Cam Matrix ...", "Save"));
  // jobDir ends with a delimiter, so plain concatenation gives a child path.
  WriteOdbMatrixFile(jobDir + OdbSubFolderNames[of_matrix], aVectCam);
  Log(lumitra::Format("   %s Cam Fonts ...", "Save"));
  WriteOdbFonts(jobDir);
  Log(lumitra::Format("   %s Cam Wheels ...", "Save"));
  WriteOdbWheels(jobDir);
  Log(lumitra::Format("   %s Cam Symbols ...", "Save"));
  WriteOdbSymbols(jobDir);
  Log(lumitra::Format("   %s Cam Misc ...", "Save"));
  WriteOdbMisc(jobDir);
  Log(lumitra::Format("   %s Cam Steps ...", "Save"));
  WriteOdbSteps(jobDir);
  if (FOnOutputLogInfo) {
    Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - startTick)));
    Log(lumitra::Format("*** %s %s %s", "Export", sOdbDir.c_str(), "End"));
    Log(" ");
  }
  // The writers return nothing, so once the job folder is made the result is true whatever they
  // did.
  return true;
}

// Makes each name in OdbSubFolderNames under the job. Then it makes a folder for each selected
// step, its layers folder and each selected layer, plus one for every symbol layer and wheel
// regardless of selection.
void TVectOdbManager::CreateOdbJobFolders(const std::string& aJobDir) {
  odb::CreateOdbFolder(aJobDir);
  for (const char* folder : OdbSubFolderNames) odb::CreateOdbFolder(aJobDir + folder);
  const std::string stepsDir = aJobDir + OdbSubFolderNames[of_steps];
  for (int32_t s = 0; s < static_cast<int32_t>(FSaveCam->CamSteps.size()); ++s) {
    if (!IsOutputStep(s)) continue;
    const TVectStep& step = FSaveCam->CamSteps[static_cast<std::size_t>(s)];
    const std::string stepDir = odb::OdbWrittenPath(stepsDir, step.StepName);
    odb::CreateOdbFolder(stepDir);
    odb::CreateOdbFolder(stepDir + "/layers");
    for (int32_t l = 0; l < static_cast<int32_t>(step.StepLayers.size()); ++l)
      if (IsOutputLayer(l))
        odb::CreateOdbFolder(odb::OdbWrittenPath(stepDir + "/layers", step.StepLayers[static_cast<std::size_t>(l)].LyrName));
  }
  for (const TVectLayer& l : FSaveCam->CamSymbolLayers)
    odb::CreateOdbFolder(odb::OdbWrittenPath(aJobDir + OdbSubFolderNames[of_symbols], l.LyrName));
  for (const TOdbCamWheel& wheel : FSaveCam->CamWheels)
    odb::CreateOdbFolder(odb::OdbWrittenPath(aJobDir + OdbSubFolderNames[of_wheels], wheel.cwWheelName));
}

// Writes one font file per cam font, named through OdbWrittenPath, with a progress report before
// each.
void TVectOdbManager::WriteOdbFonts(const std::string& aJobDir) {
  const std::string dir = aJobDir + OdbSubFolderNames[of_fonts];
  odb::CreateOdbFolder(dir);
  const TDynOdbCamFonts& fonts = FSaveCam->CamFonts;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    ReportSaveProgress("font", fonts[i].ofFontName, i, fonts.size());
    WriteOdbFontFile(odb::OdbWrittenPath(dir, fonts[i].ofFontName), fonts[i]);
  }
}

// Each wheel gets its own folder holding its dcodes.
void TVectOdbManager::WriteOdbWheels(const std::string& aJobDir) {
  const std::string dir = aJobDir + OdbSubFolderNames[of_wheels];
  odb::CreateOdbFolder(dir);
  const TDynOdbCamWheels& wheels = FSaveCam->CamWheels;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    ReportSaveProgress("Wheel", wheels[i].cwWheelName, i, wheels.size());
    const std::string wheelDir = odb::OdbWrittenPath(dir, wheels[i].cwWheelName);
    odb::CreateOdbFolder(wheelDir);
    WriteOdbWheelDcodes(wheelDir, wheels[i]);
  }
}

void TVectOdbManager::WriteOdbSymbols(const std::string& aJobDir) {
  const std::string dir = aJobDir + OdbSubFolderNames[of_symbols];
  odb::CreateOdbFolder(dir);
  TDynVectLayers& layers = FSaveCam->CamSymbolLayers;
  // The used flag below is set on the cam's own symbols and stays after the save.
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // A user symbol is written whole: every entry of its table counts as used.
    for (TVectSymbol& s : layers[i].LyrVectSymbols) s.srStates.Include(ssUsed);
    ReportSaveProgress("Symbol", layers[i].LyrName, i, layers.size());
    const std::string folder = odb::OdbWrittenPath(dir, layers[i].LyrName);
    odb::CreateOdbFolder(folder);
    // Step and layer -1 mark a layer that belongs to no step.
    WriteOdbLayerFolder(folder, layers[i], -1, -1);
  }
}

void TVectOdbManager::WriteOdbMisc(const std::string& aJobDir) {
  const std::string dir = aJobDir + OdbSubFolderNames[of_misc];
  odb::CreateOdbFolder(dir);
  WriteOdbUserAttributes(dir + "/userattr", FSaveCam->CamMisc.mscUserAttributes);
  WriteOdbAttrList(dir + "/attrlist", FSaveCam->CamMisc.mscAttrList);
}

// For each selected step, writes the step folder, then each selected layer after recomputing which
// symbols that layer uses.
void TVectOdbManager::WriteOdbSteps(const std::string& aJobDir) {
  const std::string dir = aJobDir + OdbSubFolderNames[of_steps];
  odb::CreateOdbFolder(dir);
  lumitra::TServiceRef<TVectManager> vect;
  for (int32_t s = 0; s < static_cast<int32_t>(FSaveCam->CamSteps.size()); ++s) {
    if (!IsOutputStep(s)) continue;
    const std::string stepDir = odb::OdbWrittenPath(dir, FSaveCam->CamSteps[static_cast<std::size_t>(s)].StepName);
    WriteOdbStep(stepDir, s, FSaveCam->CamSteps[static_cast<std::size_t>(s)]);
    const std::string layersDir = stepDir + "/layers";
    odb::CreateOdbFolder(layersDir);
    const int32_t layerCount = static_cast<int32_t>(FSaveCam->CamSteps[static_cast<std::size_t>(s)].StepLayers.size());
    for (int32_t l = 0; l < layerCount; ++l) {
      if (!IsOutputLayer(l)) continue;
      // Runs before the layer folder is written, so the used states match this layer.
      vect->UpdateUsedState_TVectSymbol(*FSaveCam, s, l, false);
      TVectLayer& layer = FSaveCam->CamSteps[static_cast<std::size_t>(s)].StepLayers[static_cast<std::size_t>(l)];
      const std::string folder = odb::OdbWrittenPath(layersDir, layer.LyrName);
      odb::CreateOdbFolder(folder);
      WriteOdbLayerFolder(folder, layer, s, l);
    }
  }
}

bool TVectOdbManager::BuildDefaultOdbProfile(int32_t aStepIndex, lumitra::TLineCurveList& aProfile) {
  // The extents of the step's layers, each taken from its own unit to inch.
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  bool any = false;
  const TVectStep& step = FSaveCam->CamSteps[static_cast<std::size_t>(aStepIndex)];
  for (std::size_t l = 0; l < step.StepLayers.size(); ++l) {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    if (!TVectQueryer::GetMinMax_TVectStep(*FSaveCam, aStepIndex, static_cast<int32_t>(l), x0, y0, x1, y1, nullptr))
      continue;
    const TValueUnit unit = step.StepLayers[l].LyrDataUnit;
    x0 = OdbLengthToInch(unit, x0);
    y0 = OdbLengthToInch(unit, y0);
    x1 = OdbLengthToInch(unit, x1);
    y1 = OdbLengthToInch(unit, y1);
    // A box whose minimum lies above its maximum is left out.
    if (x0 > x1 || y0 > y1) continue;
    // The first box sets the extents outright; starting from the zeros would stretch a box at 2..3
    // to 0..3.
    minX = any ? std::min(minX, x0) : x0;
    minY = any ? std::min(minY, y0) : y0;
    maxX = any ? std::max(maxX, x1) : x1;
    maxY = any ? std::max(maxY, y1) : y1;
    any = true;
  }
  if (!any) return false;
  // Five corners, the last repeating the first, so the outline closes.
  TConstFPoints corners(5);
  corners[0] = {minX, minY};
  corners[1] = {maxX, minY};
  corners[2] = {maxX, maxY};
  corners[3] = {minX, maxY};
  corners[4] = {minX, minY};
  TVectManager::TConstFPointsToTLineCurves(corners, 0, 5, aProfile, true);
  return true;
}

// The step's symbol layers go directly into the step folder, followed by attrlist, profile and
// stephdr.
void TVectOdbManager::WriteOdbStep(const std::string& aStepDir, int32_t aStepIndex, TVectStep& aStep) {
  odb::CreateOdbFolder(aStepDir);
  const std::string dir = lumitra::IncludeTrailingDelimiter(aStepDir);
  for (TVectLayer& l : aStep.StepSymbolLayers) {
    const std::string folder = odb::OdbWrittenPath(dir, l.LyrName);
    odb::CreateOdbFolder(folder);
    WriteOdbLayerFolder(folder, l, -1, -1);
  }
  WriteOdbAttrList(dir + "attrlist", aStep.StepAttrList);
  if (!aStep.StepProfile.IsEmpty()) {
    WriteOdbProfile(dir + "profile", aStep.StepProfile, aStep.StepProfileContours);
  } else {
    // The outline is made for this file only; the step keeps no profile.
    lumitra::TLineCurveList outline;
    // When no layer has extents, the step gets no profile file.
    if (BuildDefaultOdbProfile(aStepIndex, outline)) WriteOdbProfile(dir + "profile", outline);
  }
  WriteOdbStepHeader(dir + "stephdr", aStep);
}

// Writes objextinfos, features and attrlist into an existing folder, and nothing when the folder
// is missing. Every block object's objDummy is set to -1 before the writes and again on leaving,
// whatever the writers leave in it.
void TVectOdbManager::WriteOdbLayerFolder(const std::string& aFolder, TVectLayer& aLayer, int32_t aStep,
                                          int32_t aLyr) {
  if (!lumitra::DirectoryExists(aFolder)) return;
  const auto resetNumbers = [&aLayer]() {
    for (TLayerBlock& b : aLayer.LyrBlocks)
      for (TBooleanLayer& bl : b.lbBooleanLayers)
        for (TVectObject* o = bl.BLyrObjects.head(); o; o = o->next) o->objDummy = -1;
  };
  // Holds a reference to the lambda and calls it from its destructor, so the reset also runs when
  // a writer throws.
  struct TReset {
    const decltype(resetNumbers)& F;
    ~TReset() { F(); }
  } reset{resetNumbers};
  // The destructor covers only the exit; this call covers the start.
  resetNumbers();
  const std::string dir = lumitra::IncludeTrailingDelimiter(aFolder);
  WriteObjExtInfos(dir + "objextinfos", aLayer);
  WriteOdbFeaturesFile(dir + "features", aLayer, aStep, aLyr);
  WriteOdbAttrList(dir + "attrlist", aLayer.LyrAttrList);
}

// ---------------------------------------------------------------- the archive

bool TVectOdbManager::SaveTGZFile(const std::string& aFn, TVectCam& aVectCam, const TDynIntegers* pOutputStepIDs,
                                  const TDynIntegers* pOutputLayerIDs) {
  // Saves the job into a scratch folder, packs it with tar into a .tgz, then removes the scratch
  // folder. Returns true only when tar reports success and the archive exists. A cam whose first
  // step has no layers is refused.
  if (TVectQueryer::IsEmpty_TVectCam(aVectCam) || aVectCam.CamSteps[0].StepLayers.empty() || aFn.empty())
    return false;
  // Without a tar program nothing is written, not even the scratch job.
  if (TarFullFn().empty() || !lumitra::FileExists(TarFullFn())) return false;
  const uint32_t startTick = lumitra::GetTickCount();
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  // Updates the cam's own CamMinMax, in the same minX, maxY, maxX, minY order used for a loaded
  // layer.
  if (TVectQueryer::GetMinMax_TVectCam(aVectCam, minX, minY, maxX, maxY))
    aVectCam.CamMinMax = TFRect{minX, maxY, maxX, minY};
  // "out/job.zip" gives "out/job.tgz" and the archive name "job.tgz".
  const std::string archive = lumitra::ChangeFileExt(aFn, ".tgz");
  const std::string archiveName = lumitra::ExtractFileName(archive);
  Log(lumitra::Format("*** %s TGZ [ %s ] %s", "Export", archiveName.c_str(), "Begin"));

  lumitra::TServiceRef<TCrsFileManager> files;
  // The path is DefaultRoot/<program name>/<archive name>/ with extensions dropped, so program
  // "cam.exe" and "job.tgz" give .../cam/job/. OnePathComponent keeps each part a single folder.
  const std::string tempDir = lumitra::IncludeTrailingDelimiter(files->DefaultRoot()) +
                              OnePathComponent(lumitra::ChangeFileExt(lumitra::ProgramName(), "")) + "/" +
                              OnePathComponent(lumitra::ChangeFileExt(archiveName, "")) + "/";
  // Its destructor removes the scratch folder and clears the progress display on every return.
  struct TCleanUp {
    const TVectOdbManager& Odb;
    std::string Dir;
    ~TCleanUp() {
      RemoveTempFolder(Dir);
      if (Odb.FOnRunningProgress) Odb.FOnRunningProgress("", 0, nullptr);
    }
  } cleanUp{*this, tempDir};
  lumitra::TBusyCursor busy;
  // A scratch folder left by an earlier run is removed before writing. Only its parent is made
  // here, since SaveOdbData makes the job folder itself.
  RemoveTempFolder(tempDir);
  odb::CreateOdbFolder(lumitra::ExtractFilePath(lumitra::ExcludeTrailingDelimiter(tempDir)));
  bool result = false;
  if (SaveOdbData(tempDir, aVectCam, true, pOutputStepIDs, pOutputLayerIDs)) {
    // An older archive is deleted first, so only a newly written one passes the existence check
    // below.
    if (lumitra::FileExists(archive)) files->CrsDeletefile(archive);
    result = files->CrsCompressTgzFile_Folder(TarFullFn(), lumitra::ExcludeTrailingDelimiter(tempDir), archive) && lumitra::FileExists(archive);
  }
  if (FOnOutputLogInfo) {
    Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - startTick)));
    Log(lumitra::Format("*** %s %s %s", "Export", archiveName.c_str(), "End"));
    Log(" ");
  }
  return result;
}
