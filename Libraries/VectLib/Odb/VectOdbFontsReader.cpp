// ODB++ stroke fonts, aperture wheels, user symbols and user attributes.
#include <algorithm>
#include <set>

#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectOdbReaderSupport.h"
#include "VectQueryer.h"

namespace odb = lumitra::odb;

// ---------------------------------------------------------------- fonts

bool TVectOdbManager::ReadOdbFonts(const std::string& odbJobDir, TVectCam& aVectCam) {
  const std::string dir = odb::OdbChildPath(odbJobDir, OdbSubFolderNames[of_fonts]);
  // Returns false without touching CamFonts when the job has no fonts folder; otherwise the old
  // fonts are released first, so a re-read replaces them instead of appending.
  if (!lumitra::DirectoryExists(dir)) return false;
  LogImport(OdbSubFolderNames[of_fonts]);
  TVectManager::Release_TDynOdbCamFonts(aVectCam.CamFonts);
  lumitra::TBusyCursor busy;
  lumitra::TServiceRef<TCrsFileManager> files;
  std::vector<std::string> fontFiles;
  files->GetFilesInDirectory(dir, &fontFiles, true);
  // Sorting gives each font a stable, name-ordered index in CamFonts that does not depend on the
  // order of the directory listing; each file's name becomes its font name.
  std::sort(fontFiles.begin(), fontFiles.end());
  // Sized up front so each file fills its own slot; a file that cannot be read leaves a default
  // font there instead of shifting later indices.
  aVectCam.CamFonts.resize(fontFiles.size());
  for (std::size_t i = 0; i < fontFiles.size(); ++i)
    ReadOdbFontFile(fontFiles[i], lumitra::ExtractFileName(fontFiles[i]), aVectCam.CamFonts[i]);
  TVectQueryer::GetMinMax_TOdbCamFonts(aVectCam.CamFonts);
  // True whenever the folder held at least one file, even if some of those files could not be
  // read.
  return !aVectCam.CamFonts.empty();
}

bool TVectOdbManager::ReadOdbFontFile(const std::string& fn, const std::string& aFontName, TOdbCamFont& aFont) {
  if (!lumitra::FileExists(fn)) return false;
  TVectManager::Release_TOdbCamFont(aFont);
  aFont.ofFontName = aFontName;
  // One default symbol per byte value, so a character code indexes its glyph directly; codes that
  // never get a CHAR line stay default.
  aFont.ofCharacters.assign(256, TVectSymbol());
  Log(lumitra::Format("   %s Font file [ %s ]...", "Open", fn.c_str()));
  // -1 means no character is open, and LINE records that arrive then are dropped.
  int32_t current = -1;
  // Lengths in a font file are read as inches and converted to the job's active data unit; for
  // example, 0.3 becomes 300 if that unit is mils.
  const auto inch = [&](const std::string& s) { return odb::OdbConvertLength(odb::OdbToFloat(s), uInch, FActDataUnit); };
  odb::ForEachOdbLine(fn, FOnRunningProgress, lumitra::Format("%s-%s", "Open", "Font"), false,
                      [&](const std::string& raw, int32_t) {
    const std::string line = odb::TrimBlanks(raw);
    if (line.empty()) return;
    // f holds at least one field, because the trimmed line is not empty.
    const std::vector<std::string> f = odb::SplitBlankFields(line);
    // Keywords match in any case, but the argument keeps its case, which matters for CHAR because
    // its argument is the character itself.
    const std::string key = lumitra::UpperCaseAscii(f[0]);
    const std::string arg = f.size() > 1 ? f[1] : std::string();
    if (key == "XSIZE") {
      aFont.ofXSize = inch(arg);
    } else if (key == "YSIZE") {
      aFont.ofYSize = inch(arg);
    } else if (key == "OFFSET") {
      aFont.ofOffset = inch(arg);
    } else if (key == "CHAR") {
      // A CHAR line without its character ends the current one. Characters
      // are single bytes here, so every code lies within the 256 entries.
      if (arg.empty()) {
        current = -1;
        return;
      }
      // The byte goes through unsigned char so that codes 128 to 255 index slots 128 to 255
      // instead of going negative.
      current = static_cast<unsigned char>(arg[0]);
      TVectManager::Create_TVectSymbol(aFont.ofCharacters[static_cast<std::size_t>(current)], std::string(1, arg[0]),
                                       stSymbolGroup, 0);
    } else if (key == "LINE") {
      if (current < 0) return;
      // The whole line is split again in upper case so the polarity and shape flags match in any
      // case; fields 1 to 4 are start X/Y and end X/Y, 5 is polarity, 6 is shape and 7 is width.
      const std::vector<std::string> u = odb::SplitBlankFields(lumitra::UpperCaseAscii(line));
      // A LINE record needs its keyword plus seven fields, and shorter records are skipped.
      if (u.size() < 8) return;
      TVectSymbol stroke;
      // Any 'R' in the shape field gives a round stroke and anything else a square one, so "R"
      // gives stRndLine and "S" gives stSqrLine.
      TVectManager::Create_TVectSymbol(stroke, "", u[6].find('R') != std::string::npos ? stRndLine : stSqrLine, 0);
      stroke.Line().lineSXY = {inch(u[1]), inch(u[2])};
      stroke.Line().lineEXY = {inch(u[3]), inch(u[4])};
      // 'P' marks a positive (island) stroke; every other value, such as "N", makes the stroke a
      // hole.
      stroke.srIslandHole = u[5].find('P') != std::string::npos ? ihIsland : ihHole;
      stroke.srLineWidth = inch(u[7]);
      // Strokes that the queryer reports as empty are not added to the glyph.
      if (TVectQueryer::IsEmpty_TVectSymbol(stroke)) return;
      TVectManager::Add_TVectSymbolList(aFont.ofCharacters[static_cast<std::size_t>(current)].Group().SymbolGrp,
                                        stroke);
    }
  });
  // True whenever the file exists, even if it defined no characters.
  return true;
}

// ---------------------------------------------------------------- wheels

bool TVectOdbManager::ReadOdbWheels(const std::string& odbJobDir, TVectCam& aVectCam) {
  const std::string dir = odb::OdbChildPath(odbJobDir, OdbSubFolderNames[of_wheels]);
  if (!lumitra::DirectoryExists(dir)) return false;
  LogImport(OdbSubFolderNames[of_wheels]);
  // As with fonts, the old wheels are released only after the folder has been found to exist.
  TVectManager::Release_TDynOdbCamWheels(aVectCam.CamWheels);
  lumitra::TBusyCursor busy;
  lumitra::TServiceRef<TCrsFileManager> files;
  std::vector<std::string> folders;
  files->GetFoldersInDirectory(dir, &folders);
  // Each subfolder is one wheel, named after the folder and sorted for a stable index.
  std::sort(folders.begin(), folders.end());
  aVectCam.CamWheels.resize(folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i)
    ReadOdbWheel(folders[i], lumitra::ExtractFileName(folders[i]), aVectCam.CamWheels[i]);
  return !aVectCam.CamWheels.empty();
}

bool TVectOdbManager::ReadOdbWheel(const std::string& aWheelDir, const std::string& aWheelName, TOdbCamWheel& aWheel) {
  if (!lumitra::DirectoryExists(aWheelDir)) return false;
  // A wheel folder can hold an attrlist file and a dcodes file, and either may be missing.
  TVectManager::Release_TOdbCamWheel(aWheel);
  aWheel.cwWheelName = aWheelName;
  ReadOdbAttrList(odb::OdbChildPath(aWheelDir, "attrlist"), aWheel.cwAttrList);
  ReadOdbWheelDcodes(odb::OdbChildPath(aWheelDir, "dcodes"), aWheel.cwDCodes);
  // True when either file yielded at least one entry.
  return !aWheel.cwAttrList.empty() || !aWheel.cwDCodes.empty();
}

bool TVectOdbManager::ReadOdbWheelDcodes(const std::string& fn, TDynOdbCamDCodes& aDCodes) {
  if (!lumitra::FileExists(fn)) return false;
  TVectManager::Release_TDynOdbCamDCodes(aDCodes);
  Log(lumitra::Format("   %s DCodes [ %s ]...", "Open", fn.c_str()));
  // Records are collected in a local list and moved into aDCodes only after the whole file has
  // been read.
  TDynOdbCamDCodes read;
  odb::ForEachOdbLine(fn, FOnRunningProgress, lumitra::Format("%s-%s", "Open", "DCode"), false,
                      [&](const std::string& raw, int32_t lineNo) {
    // FLineCounter holds the number of the line being parsed.
    FLineCounter = lineNo;
    // Lower-cased so that the "dcode" prefix and the "no_mirror" value match in any case.
    const std::string line = lumitra::LowerCaseAscii(odb::TrimBlanks(raw));
    // Only lines that start with "dcode" are records; blank lines and lines such as "#" comments
    // stop here.
    if (line.compare(0, 5, "dcode") != 0) return;
    // The number can follow the keyword directly: "dcode12 r50 90 mirror" gives the fields "12",
    // "r50", "90" and "mirror".
    const std::vector<std::string> f = odb::SplitBlankFields(std::string_view(line).substr(5));
    if (f.empty()) return;
    TOdbCamDcode dcode;
    dcode.cdDCode = odb::OdbToInt(f[0]);
    // Symbol names in a wheel are decoded with mils as the unit.
    if (f.size() > 1) OdbSymbolNameToSymbol(f[1], dcode.cdSymbol, uMil);
    dcode.cdStepRepeat = TStepRepeat();
    // D-code angles keep their sign: they are not brought into [0, 360).
    if (f.size() > 2) dcode.cdStepRepeat.srCcwRotDeg = -odb::OdbToFloat(f[2]);
    // Any fourth field other than "no_mirror" turns mirroring on.
    if (f.size() > 3) dcode.cdStepRepeat.srMirrorX = f[3] != "no_mirror";
    read.push_back(std::move(dcode));
  });
  aDCodes = std::move(read);
  return !aDCodes.empty();
}

// ---------------------------------------------------------------- user symbols

bool TVectOdbManager::ReadOdbSymbols(const std::string& odbJobDir, TVectCam& aVectCam,
                                     const std::vector<std::string>* aValidFolders) {
  const std::string dir = odb::OdbChildPath(odbJobDir, OdbSubFolderNames[of_symbols]);
  if (!lumitra::DirectoryExists(dir)) return false;
  LogImport(OdbSubFolderNames[of_symbols]);
  TVectManager::Release_TDynVectLayers(aVectCam.CamSymbolLayers);
  lumitra::TBusyCursor busy;
  lumitra::TServiceRef<TCrsFileManager> files;
  std::vector<std::string> folders;
  files->GetFoldersInDirectory(dir, &folders);
  // A null or empty filter keeps every subfolder; otherwise a folder is kept only if some entry,
  // with any trailing delimiter removed, equals it ignoring ASCII case.
  if (aValidFolders && !aValidFolders->empty()) {
    std::erase_if(folders, [&](const std::string& folder) {
      return std::none_of(aValidFolders->begin(), aValidFolders->end(), [&](const std::string& wanted) {
        return lumitra::SameTextAscii(lumitra::ExcludeTrailingDelimiter(wanted), folder);
      });
    });
  }
  std::sort(folders.begin(), folders.end());
  // Default layers are assigned first, so a folder without a feature file keeps an empty layer at
  // its own index.
  aVectCam.CamSymbolLayers.assign(folders.size(), TVectLayer());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::string featFn;
    // When no feature file is found or extracted, that symbol's layer is left empty.
    if (!GetOrExtractFeatureFile(folders[i], featFn)) continue;
    FActStepName = "CamSyms";
    ReadOdbFeaturesFile(featFn, lumitra::ExtractFileName(folders[i]), nullptr, aVectCam.CamSymbolLayers[i]);
  }
  // Both updates run once, after every symbol layer has been read.
  TVectManager::Update_OutSymbolLayer_CamSymbols(aVectCam);
  TVectManager::Update_FontPointer_CamSymbols(aVectCam);
  return !aVectCam.CamSymbolLayers.empty();
}

bool TVectOdbManager::LoadCamSymbol(const std::string& odbFullJobRoot, TVectCam& aVectCam,
                                    const std::string& aCamSymbName, int32_t* pCamSymbIndex) {
  // The index is reset first, so every early return reports -1.
  if (pCamSymbIndex) *pCamSymbIndex = -1;
  if (odbFullJobRoot.empty() || !lumitra::DirectoryExists(odbFullJobRoot)) return false;
  // A name that would leave the symbols folder names no user symbol.
  if (!odb::IsOdbEntryName(aCamSymbName)) {
    Log(lumitra::Format("   %s [ %s ] %s", "Symbol", aCamSymbName.c_str(), "Invalid"));
    return false;
  }
  const std::string symbolsDir = odb::OdbChildPath(odbFullJobRoot, OdbSubFolderNames[of_symbols]);
  LogImport(OdbSubFolderNames[of_symbols]);
  const std::string symbDir = odb::OdbChildPath(symbolsDir, aCamSymbName);
  if (aCamSymbName.empty() || !lumitra::DirectoryExists(symbDir)) return false;
  // The layer is appended before reading, so it stays in CamSymbolLayers even when no feature file
  // exists; the call still returns true then, but the index stays -1.
  aVectCam.CamSymbolLayers.emplace_back();
  const std::size_t index = aVectCam.CamSymbolLayers.size() - 1;
  std::string featFn;
  if (GetOrExtractFeatureFile(symbDir, featFn)) {
    FActStepName = "CamSyms";
    ReadOdbFeaturesFile(featFn, aCamSymbName, nullptr, aVectCam.CamSymbolLayers[index]);
    if (pCamSymbIndex) *pCamSymbIndex = static_cast<int32_t>(index);
  }
  TVectManager::Update_OutSymbolLayer_CamSymbols(aVectCam);
  TVectManager::Update_FontPointer_CamSymbols(aVectCam);
  return true;
}

void TVectOdbManager::LoadUsedCamSymbols(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  // An out-of-range step or layer index makes the call do nothing.
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aLyr < 0 || aLyr >= static_cast<int32_t>(step.StepLayers.size())) return;

  // Symbol layers whose tables were walked in this call: a symbol that uses
  // itself, directly or through others, is walked once.
  std::set<int32_t> walked;
  // Names whose loading failed in this call are not tried again.
  std::set<std::string> failed;
  // Symbol layers that are linked but whose own tables are not yet walked, taken last in, first
  // out.
  std::vector<int32_t> pending;

  // Links the references of one table; the table is fetched anew after each
  // load, since loading appends to CamSymbolLayers.
  const auto linkTable = [&](const std::function<TDynVectSymbols&()>& table) {
    for (std::size_t k = 0; k < table().size(); ++k) {
      // Only stOutSymbolLayer entries refer to another symbol; other entries are left as they are.
      if (table()[k].srSymbTp != stOutSymbolLayer) continue;
      const std::string name = table()[k].srName.value_or(std::string());
      int32_t index = -1;
      if (!name.empty()) {
        // Already loaded layers are searched by name ignoring ASCII case, and the first match
        // wins.
        for (std::size_t i = 0; i < aVectCam.CamSymbolLayers.size(); ++i)
          if (lumitra::SameTextAscii(aVectCam.CamSymbolLayers[i].LyrName, name)) {
            index = static_cast<int32_t>(i);
            break;
          }
        // Failures are keyed by the lower-cased name, so "Pad" and "PAD" count as one; a load that
        // returns true but finds no feature file also counts as a failure because index stays -1.
        if (index < 0 && !failed.contains(lumitra::LowerCaseAscii(name))) {
          if (!LoadCamSymbol(aVectCam.CamFullJobPath, aVectCam, name, &index)) index = -1;
          if (index < 0) failed.insert(lumitra::LowerCaseAscii(name));
        }
      }
      lumitra::TSymbOutSymbolLayer& ref = table()[k].OutSymbolLayer();
      // An unresolved reference gets a null list and index -1, and a resolved one points into
      // CamSymbolLayers.
      ref.pOutSymbolLayers = index < 0 ? nullptr : &aVectCam.CamSymbolLayers;
      ref.OutSymbolLayerIndex = index;
      // insert().second is true only the first time, so each layer is queued at most once: if A
      // uses B and B uses A, both are queued once, and B's link back to A does not queue A again.
      if (index >= 0 && walked.insert(index).second) pending.push_back(index);
    }
  };

  linkTable([&]() -> TDynVectSymbols& {
    return aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)].LyrVectSymbols;
  });
  // Runs until no newly linked layer is left, which also reaches symbols that are used only inside
  // other symbols.
  while (!pending.empty()) {
    const int32_t index = pending.back();
    pending.pop_back();
    linkTable([&]() -> TDynVectSymbols& { return aVectCam.CamSymbolLayers[static_cast<std::size_t>(index)].LyrVectSymbols; });
  }
}

// ---------------------------------------------------------------- misc

bool TVectOdbManager::ReadOdbMisc(const std::string& odbJobDir, TVectCam& aVectCam) {
  const std::string dir = odb::OdbChildPath(odbJobDir, OdbSubFolderNames[of_misc]);
  LogImport(OdbSubFolderNames[of_misc]);
  if (!lumitra::DirectoryExists(dir)) return false;
  lumitra::TBusyCursor busy;
  // Each reader returns without change when its file is missing.
  ReadOdbUserAttributes(odb::OdbChildPath(dir, "userattr"), aVectCam.CamMisc.mscUserAttributes);
  ReadOdbAttrList(odb::OdbChildPath(dir, "attrlist"), aVectCam.CamMisc.mscAttrList);
  return false;
}

bool TVectOdbManager::ReadOdbUserAttributes(const std::string& fn, TDynUserAttributes& aUsrAttrs) {
  if (!lumitra::FileExists(fn)) return false;
  TVectManager::Release_TDynUserAttributes(aUsrAttrs);
  Log(lumitra::Format("   %s UsrAttr [ %s ]...", "Open", fn.c_str()));
  TDynUserAttributes read;
  odb::ForEachOdbLine(fn, FOnRunningProgress, "Open", false, [&](const std::string& raw, int32_t) {
    const std::string line = odb::TrimBlanks(raw);
    if (line.empty()) return;
    // The key ends at the first blank, tab or '='; with none of these, the whole line is the key.
    const std::size_t keyEnd = std::min(line.find_first_of(" \t="), line.size());
    const std::string key = lumitra::UpperCaseAscii(line.substr(0, keyEnd));
    // A line whose key is a type name opens a new attribute, and the KEY=value lines that follow
    // fill in the most recent one.
    for (int32_t t = utBoolean; t <= utFloat; ++t) {
      if (key != OdbUserAttributeTypeNames[static_cast<std::size_t>(t)]) continue;
      TUserAttribute attr;
      attr.uaUsrAttrType = static_cast<TUserAttributeType>(t);
      read.push_back(std::move(attr));
      return;
    }
    // Property lines that come before any type line have no attribute to fill and are ignored.
    if (read.empty()) return;
    // The value starts after the separators that follow the key, ends at the next '=' or at the
    // end of the line, and is trimmed: "NAME = .foo" gives ".foo".
    const std::size_t valueStart = std::min(line.find_first_not_of(" \t=", keyEnd), line.size());
    const std::size_t valueEnd = std::min(line.find('=', valueStart), line.size());
    const std::string value = odb::TrimBlanks(std::string_view(line).substr(valueStart, valueEnd - valueStart));
    TUserAttribute& attr = read.back();
    // Keys that are not listed, such as a closing "}", change nothing.
    if (key == "NAME") attr.uaNAME = value;
    else if (key == "PROMPT") attr.uaPROMPT = value;
    else if (key == "ENTITY") attr.uaEntity = value;
    else if (key == "OPTIONS") attr.uaOptions = value;
    else if (key == "DELETED") attr.uaDeleted = value;
    else if (key == "DEF") attr.uaDef = value;
    else if (key == "UNITS") attr.uaUnit = OdbUserAttributeUnitFromName(value);
    else if (key == "MIN_LEN") attr.uaMinLen = odb::OdbToInt(value);
    else if (key == "MAX_LEN") attr.uaMaxLen = odb::OdbToInt(value);
    else if (key == "MIN_VAL") attr.uaMinVal = odb::OdbToFloat(value);
    else if (key == "MAX_VAL") attr.uaMaxVal = odb::OdbToFloat(value);
  });
  aUsrAttrs = std::move(read);
  return !aUsrAttrs.empty();
}
