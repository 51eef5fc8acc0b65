// Reading a whole ODB++ job folder, and one layer's features on demand.
#include <algorithm>

#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "MscUtility.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectOdbReaderSupport.h"
#include "VectQueryer.h"

namespace odb = lumitra::odb;

namespace {

// True when any entry equals aName ignoring ASCII case. An empty list matches nothing, which is
// why callers test for an empty list before filtering with it.
bool InNameList(const std::vector<std::string>& aList, const std::string& aName) {
  return std::any_of(aList.begin(), aList.end(),
                     [&](const std::string& s) { return lumitra::SameTextAscii(s, aName); });
}

}  // namespace

// Reads the chosen job subfolders into aVectCam. The result is true once any of the matrix, font,
// symbol or wheel readers succeeds. Misc is read but never changes the result, and the other
// folders are only logged.
bool TVectOdbManager::LoadOdbData(const std::string& odbFullJObRoot, TVectCam& aVectCam, TOdbSubFolders aDataToLoad,
                                  bool aReleaseAllVectCam, const std::vector<std::string>* aValidSteps,
                                  const std::vector<std::string>* aValidLayers) {
  // The release comes before the argument checks, so a false return for a missing folder or an
  // empty selection still leaves aVectCam released when that was asked for.
  if (aReleaseAllVectCam) TVectManager::Release_TVectCam(aVectCam);
  if (odbFullJObRoot.empty() || !lumitra::DirectoryExists(odbFullJObRoot) || aDataToLoad.IsEmpty()) return false;
  const std::string jobDir = lumitra::IncludeTrailingDelimiter(odbFullJObRoot);
  aVectCam.CamFullJobPath = jobDir;
  // The job name is the last path component: "/jobs/board1" gives jobDir "/jobs/board1/" and
  // CamName "board1".
  aVectCam.CamName = lumitra::ExtractFileName(lumitra::ExcludeTrailingDelimiter(jobDir));
  Log(lumitra::Format("*** %s ODB [ %s ] %s", "Import", aVectCam.CamName.c_str(), "Begin"));
  const uint32_t startTick = lumitra::GetTickCount();

  // The busy cursor lives only until the lambda returns, so these folders get a log line and
  // nothing is read from them.
  const auto announce = [&](TOdbSubFolder aFolder) {
    LogImport(OdbSubFolderNames[aFolder]);
    lumitra::TBusyCursor busy;
  };
  bool result = false;
  // The matrix reader takes the layer filter before the step filter, which is the reverse of this
  // method's parameter order.
  if (aDataToLoad.Contains(of_matrix) && ReadOdbMatrixFolder(jobDir, aVectCam, aValidLayers, aValidSteps))
    result = true;
  if (aDataToLoad.Contains(of_ext)) announce(of_ext);
  if (aDataToLoad.Contains(of_flows)) announce(of_flows);
  if (aDataToLoad.Contains(of_fonts) && ReadOdbFonts(jobDir, aVectCam)) result = true;
  if (aDataToLoad.Contains(of_fonts_ex)) {
    announce(of_fonts_ex);
    // Extended fonts are recognised and not read.
  }
  if (aDataToLoad.Contains(of_forms)) announce(of_forms);
  if (aDataToLoad.Contains(of_input)) announce(of_input);
  // Its return value is ignored, so misc alone never makes the load succeed.
  if (aDataToLoad.Contains(of_misc)) ReadOdbMisc(jobDir, aVectCam);
  if (aDataToLoad.Contains(of_output)) announce(of_output);
  if (aDataToLoad.Contains(of_report)) announce(of_report);
  if (aDataToLoad.Contains(of_stackups)) announce(of_stackups);
  if (aDataToLoad.Contains(of_symbols) && ReadOdbSymbols(jobDir, aVectCam, nullptr)) result = true;
  if (aDataToLoad.Contains(of_user)) announce(of_user);
  if (aDataToLoad.Contains(of_wheels) && ReadOdbWheels(jobDir, aVectCam)) result = true;
  if (aDataToLoad.Contains(of_whltemps)) announce(of_whltemps);

  if (FOnOutputLogInfo) {
    Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - startTick)));
    Log(lumitra::Format("*** %s ODB [ %s ] %s", "Import", aVectCam.CamName.c_str(), "End"));
    Log(" ");
  }
  return result;
}

// Builds the step list and empty layer headers from matrix/matrix. Features are not read here;
// LoadOdbLayer reads them one layer at a time. Step folders are read by ReadOdbSteps. Then every
// step gets the same filtered layer headers in matrix row order, so a layer index means the same
// layer in every step.
bool TVectOdbManager::ReadOdbMatrixFolder(const std::string& odbJobDir, TVectCam& aVectCam,
                                          const std::vector<std::string>* aValidLayers,
                                          const std::vector<std::string>* aValidSteps) {
  if (!lumitra::DirectoryExists(odbJobDir)) return false;
  LogImport(OdbSubFolderNames[of_matrix]);
  lumitra::TBusyCursor busy;
  TDynStepInfos steps;
  TDynLayerInfos layers;
  ReadOdbMatrixFile(odb::OdbChildPath(odb::OdbChildPath(odbJobDir, OdbSubFolderNames[of_matrix]), "matrix"), steps,
                    layers);
  // On an unreadable or empty matrix, aVectCam is left untouched.
  if (steps.empty() || layers.empty()) return false;
  // Stable sorts keep matrix-file order among entries that share a column or row number.
  std::stable_sort(steps.begin(), steps.end(), [](const TStepInfo& a, const TStepInfo& b) { return a.siCol < b.siCol; });
  std::stable_sort(layers.begin(), layers.end(),
                   [](const TLayerInfo& a, const TLayerInfo& b) { return a.liROW < b.liROW; });
  std::vector<std::string> names;
  // A non-empty step filter replaces the matrix names outright, and names without a step folder
  // are dropped later by ReadOdbSteps. An empty filter counts as no filter.
  if (aValidSteps && !aValidSteps->empty()) {
    names = *aValidSteps;
  } else {
    for (const TStepInfo& s : steps) names.push_back(s.siName);
  }
  ReadOdbSteps(odbJobDir, aVectCam, names);
  for (TVectStep& step : aVectCam.CamSteps) {
    // Whatever layers the step already holds are released before the headers are appended.
    TVectManager::Release_TDynVectLayers(step.StepLayers);
    for (const TLayerInfo& info : layers) {
      // Layer names are compared ignoring ASCII case. A null or empty filter keeps every layer.
      if (aValidLayers && !aValidLayers->empty() && !InNameList(*aValidLayers, info.liNAME)) continue;
      step.StepLayers.emplace_back();
      CreateOdbLayerHeader(info, step.StepLayers.back());
    }
  }
  return !aVectCam.CamSteps.empty();
}

// Replaces aVectCam.CamSteps with the steps found under steps/: either the named ones in the given
// order, or every subfolder sorted by path. It then reads each step's stephdr, profile and
// attrlist.
bool TVectOdbManager::ReadOdbSteps(const std::string& odbJobDir, TVectCam& aVectCam,
                                   const std::vector<std::string>& aStepNames) {
  if (!lumitra::DirectoryExists(odbJobDir)) return false;
  LogImport(OdbSubFolderNames[of_steps]);
  lumitra::TBusyCursor busy;
  // The steps are released first, so a missing steps folder leaves the cam with no steps and a
  // false result.
  TVectManager::Release_TDynVectSteps(aVectCam.CamSteps);
  const std::string stepsDir = odb::OdbChildPath(odbJobDir, OdbSubFolderNames[of_steps]);
  // Folder and step name of every step to read.
  std::vector<std::pair<std::string, std::string>> folders;
  if (!aStepNames.empty()) {
    for (const std::string& name : aStepNames) {
      // A name that would leave the steps folder names no step.
      if (!odb::IsOdbEntryName(name)) {
        Log(lumitra::Format("   %s [ %s ] %s", "Step", name.c_str(), "Invalid"));
        continue;
      }
      const std::string folder = odb::OdbChildPath(stepsDir, name);
      // A name whose folder does not exist is skipped without a log line.
      if (lumitra::DirectoryExists(folder)) folders.emplace_back(folder, name);
    }
  } else if (lumitra::DirectoryExists(stepsDir)) {
    lumitra::TServiceRef<TCrsFileManager> files;
    std::vector<std::string> all;
    files->GetFoldersInDirectory(stepsDir, &all);
    // Plain byte order, so "Panel" sorts before "array".
    std::sort(all.begin(), all.end());
    for (const std::string& folder : all) folders.emplace_back(folder, lumitra::ExtractFileName(folder));
  }
  // Every step is named in a first pass, before any of its files is read.
  aVectCam.CamSteps.resize(folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) aVectCam.CamSteps[i].StepName = folders[i].second;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    TVectStep& step = aVectCam.CamSteps[i];
    ReadOdbStepHeader(odb::OdbChildPath(folders[i].first, "stephdr"), step);
    ReadOdbProfile(odb::OdbChildPath(folders[i].first, "profile"), step);
    ReadOdbAttrList(odb::OdbChildPath(folders[i].first, "attrlist"), step.StepAttrList);
  }
  // Runs once, after every step's header and profile are in place.
  UpdateChildStepDatums(aVectCam);
  return !aVectCam.CamSteps.empty();
}

// Reads one layer's features from steps/<step>/layers/<layer>/, then links the layer's symbols and
// fonts and stores its extents. Returns true when the layer ends up holding something.
bool TVectOdbManager::LoadOdbLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  // Out-of-range indices return false with nothing changed.
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return false;
  if (aLyr < 0 || aLyr >= static_cast<int32_t>(aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size()))
    return false;
  const std::string stepName = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepName;
  // Each call indexes the cam afresh, so no reference to the layer is held across the calls below
  // that take the whole cam.
  const auto layer = [&]() -> TVectLayer& {
    return aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
  };
  const std::string layerName = layer().LyrName;
  Log(lumitra::Format("   %s [ %s ] / [ %s ]...", "Import", stepName.c_str(), layerName.c_str()));
  // Names that would leave their folders read nothing outside the job.
  if (!odb::IsOdbEntryName(stepName) || !odb::IsOdbEntryName(layerName)) {
    Log(lumitra::Format("   [ %s ] / [ %s ] %s", stepName.c_str(), layerName.c_str(), "Invalid"));
    return false;
  }
  TDynObjExtInfoEntries objExtInfos;
  lumitra::TBusyCursor busy;
  // Symbols and blocks are released before the feature file is looked for, so a layer with no
  // feature file returns false already emptied.
  TVectManager::Release_TDynVectSymbols(layer().LyrVectSymbols);
  TVectManager::Release_TDynLayerBlocks(layer().LyrBlocks);

  std::string dir = odb::OdbChildPath(aVectCam.CamFullJobPath, OdbSubFolderNames[of_steps]);
  dir = odb::OdbChildPath(dir, stepName);
  dir = odb::OdbChildPath(dir, "layers");
  dir = lumitra::IncludeTrailingDelimiter(odb::OdbChildPath(dir, layerName));
  std::string featFn;
  // The feature file is either the plain one or one expanded from features.Z into the extraction
  // folder. An empty CamFullJobPath also gives false here.
  if (aVectCam.CamFullJobPath.empty() || !GetOrExtractFeatureFile(dir, featFn)) return false;
  FActStepName = stepName;
  // The object extension infos are read first because the features reader receives them.
  ReadObjExtInfos(odb::OdbChildPath(dir, "objextinfos"), &objExtInfos);
  ReadOdbFeaturesFile(featFn, layerName, &objExtInfos, layer());
  ReadOdbAttrList(odb::OdbChildPath(dir, "attrlist"), layer().LyrAttrList);
  LoadUsedCamSymbols(aVectCam, aStep, aLyr);
  TVectManager::Update_OutSymbolLayer_TVectLayer(aVectCam, aStep, aLyr);
  TVectManager::Update_FontPointer_TVectLayer(aVectCam, aStep, aLyr);
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  TVectQueryer::GetMinMax_TVectLayer01(aVectCam, aStep, aLyr, minX, minY, maxX, maxY, nullptr);
  // Stored as minX, maxY, maxX, minY. For extents 0..10 by 0..5 this gives {0, 5, 10, 0}, the same
  // order SaveTGZFile uses for CamMinMax.
  layer().LyrMinMax = TFRect{minX, maxY, maxX, minY};
  return !TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false);
}
