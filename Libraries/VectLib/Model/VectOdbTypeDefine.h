#pragma once
// The ODB++ side of the CAM model: a layer's matrix data, object attributes
// (indexes into the layer's name and text tables), name/value attribute
// lists of jobs, steps, layers and wheels, the user attribute definitions,
// and the fixed name tables the ODB++ reader and writer spell their files
// with.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "EnumSet.h"

// ---------------------------------------------------------------- enumerations

enum TOdbPlating : int32_t { plPlated, plNonePlated, plVia };

enum TOdbSubFolder : int32_t {
  of_ext, of_flows, of_fonts, of_fonts_ex, of_forms, of_input, of_matrix, of_misc,
  of_output, of_report, of_stackups, of_steps, of_symbols, of_user, of_wheels, of_whltemps
};

enum TOdbLayerContext : int32_t { lcMISC, lcBoard };

enum TOdbLayerType : int32_t {
  ltNone, ltSIGNAL, ltPOWER_GROUND, ltMIXED, ltSOLDER_MASK, ltSOLDER_PASTE,
  ltSILK_SCREEN, ltDRILL, ltROUT, ltDOCUMENT, ltCOMPONENT, ltMASK
};

enum TOdbLayerAddType : int32_t { ladCOVERLAY, ladCOVERCOAT, ladPUNCH, ladSTIFFENER, ladBEND_AREA, ladPSA };

enum TUserAttributeType : int32_t { utNone, utBoolean, utText, utOption, utInteger, utFloat };

enum TUserAttributeUnit : int32_t { uuNO_UNITS, uuINCH_MM, uuMIL_MICRONS };

using TOdbSubFolders = lumitra::TEnumSet<TOdbSubFolder, 16>;
using TOdbLayerContexts = lumitra::TEnumSet<TOdbLayerContext, 2>;
using TOdbLayerTypes = lumitra::TEnumSet<TOdbLayerType, 12>;

// ---------------------------------------------------------------- records

// The ODB++ matrix row of a layer.
struct TOdbLayerInfo {
  TOdbLayerContext ifContext = lcMISC;
  TOdbLayerType ifType = ltNone;
  TOdbLayerAddType ifAddType = ladCOVERLAY;
  std::string ifStartName;  // first layer of a drill or rout span
  std::string ifEndName;    // last layer of that span
  std::string ifOldName;
};

// One attribute of an object: an index into the layer's LyrAttributeNames
// (negative: the entry is skipped) and a value. A negative value index means
// no value; for an OPTION attribute it is the option number; otherwise an
// index into LyrAttributeTexts or, beyond its end, the value itself.
struct TFeatureAttribute {
  int32_t faLyrAttrNamesIndex = 0;
  int32_t faValueIndex = 0;
};

struct TAttributeName {
  int32_t anSequence = 0;
  std::string anName;
};

struct TAttributeText {
  int32_t atSequence = 0;
  std::string atText;
};

// A name/value pair of a job, step, layer or wheel.
struct TOdbCamAttribute {
  std::string caName;
  std::string caValue;
};

// An ODB++ user attribute definition. The length limits belong to a text
// attribute, the value limits to an integer or float one; they are
// separate fields, though a file stores the two pairs in one place.
struct TUserAttribute {
  TUserAttributeType uaUsrAttrType = utNone;
  std::string uaNAME;
  std::string uaPROMPT;
  std::string uaEntity;
  std::string uaOptions;
  std::string uaDeleted;
  std::string uaDef;
  TUserAttributeUnit uaUnit = uuNO_UNITS;
  int32_t uaMinLen = 0;
  int32_t uaMaxLen = 0;
  double uaMinVal = 0.0;
  double uaMaxVal = 0.0;
};

using TDynFeatureAttributes = std::vector<TFeatureAttribute>;
using TDynAttributeNames = std::vector<TAttributeName>;
using TDynAttributeTexts = std::vector<TAttributeText>;
using TDynOdbCamAttributes = std::vector<TOdbCamAttribute>;
using TDynUserAttributes = std::vector<TUserAttribute>;

// Job-level attribute definitions and values.
struct TOdbMisc {
  TDynUserAttributes mscUserAttributes;
  TDynOdbCamAttributes mscAttrList;
};

// A step of the layer matrix as the matrix reader collects it.
struct TStepInfo {
  int32_t siCol = 0;
  std::string siName;  // lower case
};
using TDynStepInfos = std::vector<TStepInfo>;

// A layer row of the layer matrix as the matrix reader collects it; names
// are lower case, the other texts as written.
struct TLayerInfo {
  int32_t liROW = 0;
  std::string liCONTEXT;
  std::string liTYPE;
  std::string liNAME;
  std::string liPOLARITY;
  std::string liORIENTATION;
  std::string liSTART_NAME;
  std::string liEND_NAME;
  std::string liOLD_NAME;
  std::string liADD_TYPE;
};
using TDynLayerInfos = std::vector<TLayerInfo>;

// One line of the system's own per-feature extension file "objextinfos".
// Features refer to an entry by its position in the file, not by oeObjNo.
struct TObjExtInfoEntry {
  int32_t oeObjNo = 0;
  int32_t oeNetNo = 0;
  double oeScaleX = 0.0;
  double oeScaleY = 0.0;
  int32_t oePinNo = 0;
  double oeGridX = 0.0;  // in the reader's data unit
  double oeGridY = 0.0;
};
using TDynObjExtInfoEntries = std::vector<TObjExtInfoEntry>;

// ---------------------------------------------------------------- name tables

// Indexed by TOdbSubFolder: the sixteen folders of an ODB++ job.
inline constexpr std::array<const char*, 16> OdbSubFolderNames = {
    "ext",    "flows",  "fonts",    "fonts_ex", "forms", "input", "matrix", "misc",
    "output", "report", "stackups", "steps",    "symbols", "user", "wheels", "whltemps"};
// Indexed by TOdbLayerContext.
inline constexpr std::array<const char*, 2> OdbLayerContextNames = {"MISC", "BOARD"};
// Indexed by TOdbLayerType.
inline constexpr std::array<const char*, 12> OdbLayerTypeNames = {
    "None",         "SIGNAL", "POWER_GROUND", "MIXED",    "SOLDER_MASK", "SOLDER_PASTE",
    "SILK_SCREEN",  "DRILL",  "ROUT",         "DOCUMENT", "COMPONENT",   "MASK"};
// Indexed by TOdbLayerAddType.
inline constexpr std::array<const char*, 6> OdbLayerAddTypeNames = {"COVERLAY",  "COVERCOAT", "PUNCH",
                                                                    "STIFFENER", "BEND_AREA", "PSA"};
// Indexed by TUserAttributeType (utNone has no name).
inline constexpr std::array<const char*, 6> OdbUserAttributeTypeNames = {"",        "BOOLEAN", "TEXT",
                                                                         "OPTION",  "INTEGER", "FLOAT"};
// Indexed by TUserAttributeUnit.
inline constexpr std::array<const char*, 3> OdbUserAttributeUnitNames = {"NO_UNITS", "INCH_MM", "MIL_MICRONS"};
// The options of ".pad_usage".
inline constexpr std::array<const char*, 5> OdbPadUsageNames = {"toeprint", "via", "g_fiducial", "l_fiducial",
                                                                "tooling_hole"};
// The options of ".drill", indexed by TOdbPlating.
inline constexpr std::array<const char*, 3> OdbPlatingNames = {"plated", "non_plated", "via"};
// The ODB++ standard symbol name stems.
inline constexpr std::array<const char*, 38> OdbStandardSymbolNames = {
    "null",    "r",       "s",      "rect",   "rect",   "rect",   "oval",   "di",     "oct",   "donut_r",
    "donut_s", "donut_sr", "donut_s", "donut_rc", "donut_rc", "donut_o", "hex_l", "hex_s", "bfr", "bfs",
    "tri",     "oval_h",  "thr",    "ths",    "s_ths",  "s_tho",  "sr_ths", "rc_ths", "rc_tho", "s_ths",
    "s_ths",   "rc_ths",  "rc_ths", "o_ths",  "o_ths",  "el",     "moire",  "hole"};

// The ODB++ system attribute names, one list per entity, names exactly as
// stored (".rout_cutoff_feed " keeps its trailing blank).
extern const std::array<const char*, 21> OdbJobAttributeNames;
extern const std::array<const char*, 40> OdbStepAttributeNames;
extern const std::array<const char*, 38> OdbLayerAttributeNames;
extern const std::array<const char*, 149> OdbFeatureAttributeNames;
extern const std::array<const char*, 82> OdbComponentAttributeNames;
extern const std::array<const char*, 9> OdbSymbolAttributeNames;
extern const std::array<const char*, 20> OdbNetAttributeNames;
extern const std::array<const char*, 1> OdbWheelAttributeNames;
// The eight lists in the order job, step, layer, feature, component, symbol,
// net, wheel.
extern const std::array<std::span<const char* const>, 8> OdbSystemAttributeNames;

// ---------------------------------------------------------------- functions

// Name lookups of the layer matrix, without regard to ASCII case. A text
// that names no entry falls back to the value a matrix reader assumes:
// lcBoard, ltSIGNAL, ladCOVERLAY.
TOdbLayerContext OdbLayerContextFromName(const std::string& aName);
TOdbLayerType OdbLayerTypeFromName(const std::string& aName);
TOdbLayerAddType OdbLayerAddTypeFromName(const std::string& aName);
// The job folder a folder name denotes (without regard to ASCII case);
// false for a name that is none of the sixteen.
bool OdbSubFolderFromName(const std::string& aName, TOdbSubFolder& aFolder);
// The user attribute unit a text names; uuNO_UNITS for any other text.
TUserAttributeUnit OdbUserAttributeUnitFromName(const std::string& aName);


// The text of option aOptionNo of the OPTION system attribute aAttrName
// (compared without regard to ASCII case). Starts with an empty text and
// utNone; a known name with an accepted number gives the text, utOption and
// true, anything else false.
bool GetOdbAttributeOptionText(const std::string& aAttrName, int32_t aOptionNo, std::string& aOptionText,
                               TUserAttributeType& aAttrType);
