#pragma once
// TVectOdbManager: the ODB++ job exchange service. It recognises a job
// folder, finds (and, for "features.Z", expands) a layer's feature file,
// reads a whole job into a TVectCam (matrix, steps, fonts, user symbols,
// wheels, user attributes) and one layer's features on demand, writes a job
// back out as a job folder or a .tgz archive of one, and turns ODB++
// standard symbol names into symbols and back.
//
// Lengths of features, symbol names, fonts, step headers, profiles and the
// extension file are converted from their file's unit ("UNITS=MM", "U MM",
// inch when none is given) into ActDataUnit() (inch). ODB++ angles
// are clockwise and the model's counter-clockwise, so every angle read is
// negated; feature and step-and-repeat angles are also brought into
// [0, 360). Text is compared without regard to ASCII case.
//
// A record of a features file that does not convert costs that record: it
// is logged with its line and the read goes on. The other readers catch no
// conversion error: a number or integer field that does not convert throws
// lumitra::EConvertError, and a file that exists but cannot be read throws
// std::ios_base::failure. Either passes through LoadOdbData / LoadOdbLayer
// to the caller after the reader has closed its file, freed its temporary
// lists and restored the cursor; the job keeps what was filled before the
// error. Step, layer and user-symbol names read from a job must name an
// entry of their folder (IsOdbEntryName): others are refused and logged.
//
//   TVectCam cam;
//   TOdbSubFolders all;
//   for (int i = 0; i < 16; ++i) all.Include(static_cast<TOdbSubFolder>(i));
//   if (odb->LoadOdbData(jobDir, cam, all, true, nullptr, nullptr))
//     odb->LoadOdbLayer(cam, 0, 0);   // features of the first layer
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectOdbTypeDefine.h"
#include "VectTypeDefine.h"

// The three folders whose presence makes a folder an ODB++ job.
inline constexpr TOdbSubFolders OdbJobFolderMask{of_matrix, of_steps, of_symbols};
// Every folder of a job, as the writer makes them and a full read takes them.
inline constexpr TOdbSubFolders AllOdbSubFolders{of_ext,      of_flows,  of_fonts,  of_fonts_ex, of_forms,   of_input,
                                                 of_matrix,   of_misc,   of_output, of_report,   of_stackups, of_steps,
                                                 of_symbols,  of_user,   of_wheels, of_whltemps};

// The service's abstract base (see ARCHITECTURE.md, "Services"); it declares nothing.
class TAbstractVectOdbManager {
 public:
  virtual ~TAbstractVectOdbManager() = default;
};

class TVectOdbManager : public lumitra::TServiceFrame<TVectOdbManager>, public TAbstractVectOdbManager {
  friend class lumitra::TServiceFrame<TVectOdbManager>;

 public:
  static constexpr const char* UnitName = "VectOdbManage";

  // Progress and log events; empty = not assigned.
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;

  // ------------------------------------------------------------ settings

  // The unit every reader converts lengths into (inch; nothing changes it).
  TValueUnit ActDataUnit() const { return FActDataUnit; }
  // The extraction folder (trailing '/') that receives expanded feature files.
  const std::string& UnZipFullFolder() const { return FUnZipFullFolder; }
  void SetUnZipFullFolder(const std::string& aFolder);
  // The archiver of the .tgz writer and the expander of "features.Z": found
  // in "Exes" beside the program, else on PATH ("tar", "gzip"); empty when
  // the program is nowhere. Looked for at the first ask (a run that never
  // packs or expands a job does not search PATH at its start); a name set
  // before is kept.
  const std::string& TarFullFn() const;
  void SetTarFullFn(const std::string& aFn) { FTarFullFn = aFn; }
  const std::string& GZipFullFn() const;
  void SetGZipFullFn(const std::string& aFn) { FGZipFullFn = aFn; }
  // Names of the step and layer being read (progress captions); they stay
  // set after a read.
  const std::string& ActStepName() const { return FActStepName; }
  const std::string& ActLayerName() const { return FActLayerName; }

  // ------------------------------------------------------------ job folder

  // True when the folder has sub-folders "matrix", "steps" and "symbols"
  // (any case); other folders neither help nor hurt.
  bool IsOdbCamFolder(const std::string& sOdbDir) const;
  // True when the symbol is written as an ODB++ pad as it is. For a stroked
  // symbol the result is false and aLinesShapeSymbol becomes the pen that
  // draws the stroke; otherwise aLinesShapeSymbol ends empty.
  static bool IsOdbSymbol(const TVectSymbol& aSymb, TVectSymbol& aLinesShapeSymbol);
  // Appends the names of step 0's layers whose context is in the set; true
  // when the list then holds a name. False for a null list or a job
  // without steps.
  static bool GetBoardLayers(const TVectCam& aVectCam, std::vector<std::string>* aBoardLyrNames,
                             TOdbLayerContexts aValidLyrContext);
  // The top step and every step placed in it, directly or deeper: the list
  // ends with the top step and begins with the child visited last. A step
  // already on the path being visited is not entered again, so a step that
  // is its own child cannot make the visit endless.
  static bool GetInheritedStepNames(const TVectCam& aVectCam, int32_t aTopStep, std::vector<std::string>* aStepNames);
  // Reads the matrix of a job folder and fills the steps of its deepest top
  // step and its board layers; true when both lists hold a name.
  bool GetInheritedStepsAndBoardLayers(const std::string& aOdbDir, std::vector<std::string>* aSteps,
                                       std::vector<std::string>* aLyrs);
  // featFn becomes the readable feature file of a layer or symbol folder:
  // "features.Z" expanded by this very call (which wins) or "features". A
  // file left in the extraction folder by an earlier call is never taken.
  // False when there is none; a folder holding only the binary form is
  // logged.
  bool GetOrExtractFeatureFile(const std::string& featDir, std::string& featFn);
  // The value converted from aUnit to inch.
  static double OdbLengthToInch(TValueUnit aUnit, double aValue);

  // ------------------------------------------------------------ reading a job

  // Reads the selected folders of a job folder into the job (layer features
  // excepted: see LoadOdbLayer). True when the matrix gave a step or the
  // fonts, symbols or wheels gave an entry. Null or empty lists select every
  // step and layer.
  bool LoadOdbData(const std::string& odbFullJObRoot, TVectCam& aVectCam, TOdbSubFolders aDataToLoad,
                   bool aReleaseAllVectCam, const std::vector<std::string>* aValidSteps,
                   const std::vector<std::string>* aValidLayers);
  // Reads the features of one layer of one step (with its attributes and
  // the user symbols it uses); true when the layer then holds an object.
  bool LoadOdbLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
  // Appends the user symbol "symbols/<name>" to CamSymbolLayers; true when
  // its folder exists. *pCamSymbIndex, when given, receives the new
  // layer's index, or -1 when no feature file was read.
  bool LoadCamSymbol(const std::string& odbFullJobRoot, TVectCam& aVectCam, const std::string& aCamSymbName,
                     int32_t* pCamSymbIndex);
  // Links every user-symbol reference of the layer to its symbol layer,
  // loading symbols (and the symbols they use) that are not loaded yet.
  void LoadUsedCamSymbols(TVectCam& aVectCam, int32_t aStep, int32_t aLyr);

  // ------------------------------------------------------------ standard symbol names

  // Reads a symbol text (a name, optionally a blank and a unit letter "I"
  // for mils or "M" for micrometres) into aSymbol, sizes in ActDataUnit().
  // A name that is no standard symbol gives an stOutSymbolLayer reference
  // named by it. False for an empty text, "null" and a wrong value count
  // (logged). A value that is no number throws lumitra::EConvertError.
  // The corner radius of a rounded kind may follow the marker "xr"
  // (rect20x10xr2, donut_rc40x30x5xr4x34, s_ths40x30x45x4x5xr4x1234), and
  // the composer writes it there.
  bool OdbSymbolNameToSymbol(const std::string& sSymbolText, TVectSymbol& aSymbol, TValueUnit aNameUnit);
  // The standard name of a symbol whose sizes are in aSymbolUnit, written
  // in mils for aNameUnit inch or mil (millimetres for the metric units).
  // False, with an empty name, for a type without a name.
  static bool SymbolToOdbSymbolName(const TVectSymbol& aSymbol, std::string& sName, TValueUnit aSymbolUnit,
                                    TValueUnit aNameUnit);

  // ------------------------------------------------------------ file readers
  // Each reads one file of the job; a missing file leaves its target as it
  // was.

  // The "matrix" file into step and layer records (in file order).
  void ReadOdbMatrixFile(const std::string& fn, TDynStepInfos& aSteps, TDynLayerInfos& aLayers);
  // A "stephdr" file: the datum and the step-and-repeat placements.
  void ReadOdbStepHeader(const std::string& fn, TVectStep& aStep);
  // A "profile" file, appended to the step's profile; each contour (OB)
  // is recorded in StepProfileContours with whether it is a hole.
  void ReadOdbProfile(const std::string& fn, TVectStep& aStep);
  // An "attrlist" file replaces the array; true when it holds an attribute.
  bool ReadOdbAttrList(const std::string& fn, TDynOdbCamAttributes& aAttrs);
  // A layer header made from a matrix row.
  void CreateOdbLayerHeader(const TLayerInfo& aInfo, TVectLayer& aLayer) const;
  // Every placement of every step gets the datum of the step it places.
  static void UpdateChildStepDatums(TVectCam& aVectCam);
  // A "features" file into the layer (named aLyrName); the objextinfos
  // entries, when given, are applied through ".objextinfo" attributes.
  bool ReadOdbFeaturesFile(const std::string& fn, const std::string& aLyrName,
                           const TDynObjExtInfoEntries* aObjExtInfos, TVectLayer& aLayer);
  // An "objextinfos" file replaces the list's entries; true when it holds one.
  bool ReadObjExtInfos(const std::string& fn, TDynObjExtInfoEntries* aList);
  bool ReadOdbFonts(const std::string& odbJobDir, TVectCam& aVectCam);
  bool ReadOdbFontFile(const std::string& fn, const std::string& aFontName, TOdbCamFont& aFont);
  bool ReadOdbWheels(const std::string& odbJobDir, TVectCam& aVectCam);
  bool ReadOdbWheel(const std::string& aWheelDir, const std::string& aWheelName, TOdbCamWheel& aWheel);
  bool ReadOdbWheelDcodes(const std::string& fn, TDynOdbCamDCodes& aDCodes);
  // Every folder of "symbols" (only those in aValidFolders when it is given
  // and not empty) into CamSymbolLayers.
  bool ReadOdbSymbols(const std::string& odbJobDir, TVectCam& aVectCam,
                      const std::vector<std::string>* aValidFolders);
  // "userattr" and "attrlist" of "misc"; always false.
  bool ReadOdbMisc(const std::string& odbJobDir, TVectCam& aVectCam);
  bool ReadOdbUserAttributes(const std::string& fn, TDynUserAttributes& aUsrAttrs);
  // The matrix, the steps and the layer headers.
  bool ReadOdbMatrixFolder(const std::string& odbJobDir, TVectCam& aVectCam,
                           const std::vector<std::string>* aValidLayers, const std::vector<std::string>* aValidSteps);
  // The named steps (every folder of "steps" when the list is empty).
  bool ReadOdbSteps(const std::string& odbJobDir, TVectCam& aVectCam, const std::vector<std::string>& aStepNames);

  // ------------------------------------------------------------ writing a job
  // Every writer works in inch and labels its numbers so (a layer in
  // another unit is written through a copy converted to inch); names it forms
  // below the job folder are lower case, and a name that could leave its
  // folder ("/", "\\", "." or "..") is made harmless (see OdbFolderName).
  // A file that cannot be created or written throws std::ios_base::failure,
  // which passes to the caller of SaveOdbData / SaveTGZFile (what was
  // written so far stays on disk; SaveTGZFile cleans its temporary folder
  // first).

  // Writes the job as an ODB++ job folder; with aClearExistsData the folder's
  // content is deleted first. Null selections write every step and layer,
  // an empty one none. False for a job without steps or a folder that
  // cannot be made (its parent must exist).
  bool SaveOdbData(const std::string& sOdbDir, TVectCam& aVectCam, bool aClearExistsData,
                   const TDynIntegers* pOutputStepIDs, const TDynIntegers* pOutputLayerIDs);
  // Writes the job into a temporary folder and packs it with tar as aFn with
  // the extension ".tgz"; true when the archive exists afterwards.
  bool SaveTGZFile(const std::string& aFn, TVectCam& aVectCam, const TDynIntegers* pOutputStepIDs,
                   const TDynIntegers* pOutputLayerIDs);
  // A length converted to inch, "%.4f"; with aTrim trailing zeros after the
  // point are removed and the point kept (2 -> "2.").
  static std::string FormatOdbNumber(TValueUnit aFromUnit, bool aTrim, double aValue);
  // The lower-case folder or file name a job name is written under. A name
  // holding a path delimiter or naming "." / ".." would escape its folder:
  // delimiters become "_" and "." / ".." / "" get a leading "_".
  static std::string OdbFolderName(const std::string& aName);

  // The file writers (exact content as the readers above expect it).
  void WriteOdbMatrixFile(const std::string& aMatrixFolder, const TVectCam& aVectCam);
  void WriteOdbStepHeader(const std::string& fn, const TVectStep& aStep);
  // aContours: where each contour of the outline starts and whether it is
  // a hole (TVectStep::StepProfileContours); none: one island.
  void WriteOdbProfile(const std::string& fn, const lumitra::TLineCurveList& aProfile,
                       const TDynProfileContours& aContours = {});
  void WriteOdbAttrList(const std::string& fn, const TDynOdbCamAttributes& aAttrs);
  // "objextinfos" when some object has a net, or a shape object a scale;
  // numbers the objects through objDummy. True when the file was written.
  bool WriteObjExtInfos(const std::string& fn, TVectLayer& aLayer);
  // The "features" file; aStep/aLyr index the layer in the job under
  // writing (-1 for symbol layers) for "$$" fields of texts.
  void WriteOdbFeaturesFile(const std::string& fn, TVectLayer& aLayer, int32_t aStep, int32_t aLyr);
  void WriteOdbFontFile(const std::string& fn, const TOdbCamFont& aFont);
  // "dcodes" and "attrlist" in the wheel folder, only when it exists.
  void WriteOdbWheelDcodes(const std::string& aWheelFolder, const TOdbCamWheel& aWheel);
  void WriteOdbUserAttributes(const std::string& fn, const TDynUserAttributes& aUsrAttrs);

  // The line number of the file being read (the symbol-name parser quotes
  // it in its log line) and the last message of that parser.
  int32_t LineCounter() const { return FLineCounter; }
  void SetLineCounter(int32_t aLine) { FLineCounter = aLine; }
  const std::string& LastMessage() const { return FLastMessage; }

 protected:
  TVectOdbManager() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  void Log(const std::string& sLog) const;
  void LogImport(const std::string& aFolderName) const;
  // The folder itself when it exists, else the common extraction root
  // (created); with a trailing '/'.
  static std::string ChooseExtractionFolder(const std::string& aFolder);
  bool ExtractCompressedFeatures(const std::string& src, const std::string& dst);
  bool RunGZipDecompress(const std::string& z);
  void LoadReferencedSymbols(TVectCam& aVectCam, TDynVectSymbols& aSymbols, std::vector<int32_t>& aVisited);

  // ---- writing
  bool IsOutputStep(int32_t aStep) const;
  bool IsOutputLayer(int32_t aLyr) const;
  void CreateOdbJobFolders(const std::string& aJobDir);
  void WriteOdbFonts(const std::string& aJobDir);
  void WriteOdbWheels(const std::string& aJobDir);
  void WriteOdbSymbols(const std::string& aJobDir);
  void WriteOdbMisc(const std::string& aJobDir);
  void WriteOdbSteps(const std::string& aJobDir);
  void WriteOdbStep(const std::string& aStepDir, int32_t aStepIndex, TVectStep& aStep);
  void WriteOdbLayerFolder(const std::string& aFolder, TVectLayer& aLayer, int32_t aStep, int32_t aLyr);
  // The step's extents as a closed rectangle; false (nothing built) for a
  // step without extents.
  bool BuildDefaultOdbProfile(int32_t aStepIndex, lumitra::TLineCurveList& aProfile);
  void ReportSaveProgress(const char* aWhat, const std::string& aName, std::size_t i, std::size_t n) const;

  // The job and selections of the running SaveOdbData call.
  TVectCam* FSaveCam = nullptr;
  const TDynIntegers* FOutputStepIDs = nullptr;
  const TDynIntegers* FOutputLayerIDs = nullptr;

  TValueUnit FActDataUnit = uInch;
  std::string FUnZipFullFolder;
  mutable std::optional<std::string> FTarFullFn;
  mutable std::optional<std::string> FGZipFullFn;
  std::string FActStepName;
  std::string FActLayerName;
  int32_t FLineCounter = 0;
  std::string FLastMessage;
};
