// The DXF service: settings, name tables, the value types of the group
// codes, the pairing of code and value lines, and the format test.
#include "VectDXFManager.h"

#include <charconv>
#include <cstring>
#include <set>
#include <system_error>

#include "Format.h"
#include "StringManager.h"
#include "UserInteraction.h"
#include "VectTextLineFile.h"

// The element count must match the extern declaration in the header, which also gives 228.
const std::array<const char*, 228> DxfHeaderVariables = {
    "$ACADMAINTVER", "$ACADVER", "$ANGBASE", "$ANGDIR", "$ATTMODE", "$AUNITS", "$AUPREC", "$CAMERADISPLAY",
    "$CAMERAHEIGHT", "$CECOLOR", "$CELTSCALE", "$CELTYPE", "$CELWEIGHT", "$CEPSNID", "$CEPSNTYPE", "$CHAMFERA",
    "$CHAMFERB", "$CHAMFERC", "$CHAMFERD", "$CLAYER", "$CMATERIAL", "$CMLJUST", "$CMLSCALE", "$CMLSTYLE",
    "$CSHADOW", "$DGNFRAME", "$DIMADEC", "$DIMALT", "$DIMALTD", "$DIMALTF", "$DIMALTRND", "$DIMALTTD",
    "$DIMALTTZ", "$DIMALTU", "$DIMALTZ", "$DIMAPOST", "$DIMASO", "$DIMASSOC", "$DIMASZ", "$DIMATFIT",
    "$DIMAUNIT", "$DIMAZIN", "$DIMBLK", "$DIMBLK1", "$DIMBLK2", "$DIMCEN", "$DIMCLRD", "$DIMCLRE", "$DIMCLRT",
    "$DIMDEC", "$DIMDLE", "$DIMDLI", "$DIMDSEP", "$DIMEXE", "$DIMEXO", "$DIMFAC", "$DIMGAP", "$DIMJUST",
    "$DIMLDRBLK", "$DIMLFAC", "$DIMLIM", "$DIMLUNIT", "$DIMLWD", "$DIMLWE", "$DIMPOST", "$DIMRND", "$DIMSAH",
    "$DIMSCALE", "$DIMSD1", "$DIMSD2", "$DIMSE1", "$DIMSE2", "$DIMSHO", "$DIMSOXD", "$DIMSTYLE", "$DIMTAD",
    "$DIMTDEC", "$DIMTFAC", "$DIMTIH", "$DIMTIX", "$DIMTM", "$DIMTMOVE", "$DIMTOFL", "$DIMTOH", "$DIMTOL",
    "$DIMTOLJ", "$DIMTP", "$DIMTSZ", "$DIMTVP", "$DIMTXSTY", "$DIMTXT", "$DIMTZIN", "$DIMUPT", "$DIMZIN",
    "$DISPSILH", "$DRAGVS", "$DWFFRAME", "$DWGCODEPAGE", "$ELEVATION", "$ENDCAPS", "$EXTMAX", "$EXTMIN",
    "$EXTNAMES", "$FILLETRAD", "$FILLMODE", "$FINGERPRINTGUID", "$HALOGAP", "$HANDSEED", "$HIDETEXT",
    "$HYPERLINKBASE", "$INDEXCTL", "$INSBASE", "$INSUNITS", "$INTERFERECOLOR", "$INTERFEREOBJVS",
    "$INTERFEREVPVS", "$INTERSECTIONCOLOR", "$INTERSECTIONDISPLAY", "$JOINSTYLE", "$LATITUDE", "$LENSLENGTH",
    "$LIGHTGLYPHDISPLAY", "$LIMCHECK", "$LIMMAX", "$LIMMIN", "$LOFTANG1", "$LOFTANG2", "$LOFTMAG1",
    "$LOFTMAG2", "$LOFTNORMALS", "$LOFTPARAM", "$LONGITUDE", "$LTSCALE", "$LUNITS", "$LUPREC", "$LWDISPLAY",
    "$MAXACTVP", "$MEASUREMENT", "$MENU", "$MIRRTEXT", "$NORTHDIRECTION", "$OBSCOLOR", "$OBSLTYPE",
    "$ORTHOMODE", "$PDMODE", "$PDSIZE", "$PELEVATION", "$PEXTMAX", "$PEXTMIN", "$PINSBASE", "$PLIMCHECK",
    "$PLIMMAX", "$PLIMMIN", "$PLINEGEN", "$PLINEWID", "$PROJECTNAME", "$PROXYGRAPHICS", "$PSLTSCALE",
    "$PSTYLEMODE", "$PSVPSCALE", "$PUCSBASE", "$PUCSNAME", "$PUCSORG", "$PUCSORGBACK", "$PUCSORGBOTTOM",
    "$PUCSORGFRONT", "$PUCSORGLEFT", "$PUCSORGRIGHT", "$PUCSORGTOP", "$PUCSORTHOREF", "$PUCSORTHOVIEW",
    "$PUCSXDIR", "$PUCSYDIR", "$QTEXTMODE", "$REALWORLDSCALE", "$REGENMODE", "$SHADEDGE", "$SHADEDIF",
    "$SHADOWPLANELOCATION", "$SHOWHIST", "$SKETCHINC", "$SKPOLY", "$SOLIDHIST", "$SORTENTS", "$SPLINESEGS",
    "$SPLINETYPE", "$STEPSIZE", "$STEPSPERSEC", "$SURFTAB1", "$SURFTAB2", "$SURFTYPE", "$SURFU", "$SURFV",
    "$TDCREATE", "$TDINDWG", "$TDUCREATE", "$TDUPDATE", "$TDUSRTIMER", "$TDUUPDATE", "$TEXTSIZE", "$TEXTSTYLE",
    "$THICKNESS", "$TILEMODE", "$TIMEZONE", "$TRACEWID", "$TREEDEPTH", "$UCSBASE", "$UCSNAME", "$UCSORG",
    "$UCSORGBACK", "$UCSORGBOTTOM", "$UCSORGFRONT", "$UCSORGLEFT", "$UCSORGRIGHT", "$UCSORGTOP",
    "$UCSORTHOREF", "$UCSORTHOVIEW", "$UCSXDIR", "$UCSYDIR", "$UNITMODE", "$USERI1-5", "$USERR1-5",
    "$USRTIMER", "$VERSIONGUID", "$VISRETAIN", "$WORLDVIEW", "$XCLIPFRAME", "$XEDIT"
};

namespace lumitra {

// The format test stops after the line that takes its count past this.
constexpr int32_t DxfTestLineLimit = 1000;

namespace {

// from_chars rejects a leading '+', so one is skipped first, and the whole text must be consumed.
// For example, "+12" gives 12, while "", "+", "12a" and values beyond int32_t throw EConvertError.
int32_t ParseDxfInteger(const std::string& F) {
  const char* first = F.data();
  const char* last = F.data() + F.size();
  if (first != last && *first == '+') ++first;
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || ptr != last)
    throw EConvertError(Format("'%s' is not a valid integer value", F.c_str()));
  return value;
}

// The same whole-text rule applies: an empty string or any characters left after the number throw
// EConvertError.
double ParseDxfReal(const std::string& F) {
  double value = 0.0;
  const char* end = nullptr;
  if (F.empty() || !ParseDouble(F.c_str(), value, &end) || end != F.c_str() + F.size())
    throw EConvertError(Format("'%s' is not a valid floating point value", F.c_str()));
  return value;
}

}  // namespace

// Codes in no range, such as 80 to 89, 150 to 159, anything above 1071 or below 0, give gvNone,
// which DxfReadGroupValue keeps as text. For example, 62 gives gvInteger, 330 gvHandle and 1000
// gvText.
TDxfGroupValueType DxfGroupCodeValueType(int32_t c) {
  if (c >= 0 && c <= 9) return gvText;
  if (c >= 10 && c <= 59) return gvReal;
  if ((c >= 60 && c <= 79) || (c >= 90 && c <= 99)) return gvInteger;
  if (c == 100 || c == 102 || c == 105) return gvText;
  if (c >= 110 && c <= 149) return gvReal;
  if (c >= 160 && c <= 179) return gvInteger;
  if (c >= 210 && c <= 239) return gvReal;
  if (c >= 270 && c <= 289) return gvInteger;
  if (c >= 290 && c <= 299) return gvBoolean;
  if (c >= 300 && c <= 309) return gvText;
  if ((c >= 310 && c <= 369) || (c >= 390 && c <= 399) || c == 480 || c == 481) return gvHandle;
  if ((c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 420 && c <= 429) || (c >= 440 && c <= 449))
    return gvInteger;
  if ((c >= 430 && c <= 439) || (c >= 470 && c <= 479)) return gvText;
  if (c >= 450 && c <= 469) return gvReal;
  if (c >= 999 && c <= 1009) return gvText;
  if (c >= 1010 && c <= 1059) return gvReal;
  if (c >= 1060 && c <= 1071) return gvInteger;
  return gvNone;
}

std::string DxfFirstField(const std::string& aLine) {
  std::string line = aLine;
  TStringManager::TrimLeadTailBlank(line);
  int32_t start = 1;
  std::string field;
  TStringManager::GetNextField(line, "\t", start, field, false);
  TStringManager::TrimLeadTailBlank(field);
  return field;
}

// Alternates code and value lines. A line of only signs and digits that follows a non-code line
// becomes the pending code, and the next line is read as that code's value. For example, "10" then
// "1.5" stores real 1.5, and "62" then "7" stores integer 7.
void DxfReadGroupValue(TDxfGroupState& aState, const std::string& F) {
  bool realLooking = false;
  for (char ch : F) {
    // Any character other than a sign, a digit, '.' or an upper-case 'E' makes the whole line text
    // at once, whatever the pending code; the pending code is kept.
    if (ch == '+' || ch == '-' || (ch >= '0' && ch <= '9')) continue;
    // The scan ends at the first '.' or 'E', so later letters no longer count. "1.5X" under a real
    // code is therefore tried as a real and throws.
    if (ch == '.' || ch == 'E') {
      realLooking = true;
      break;
    }
    aState.Kind = lkText;
    aState.TextValue = F;
    return;
  }
  // Taken from the code pending before this line. A line that turns out to be a new code does not
  // use it.
  const TDxfGroupValueType type = DxfGroupCodeValueType(aState.PendingCode);
  if (realLooking) {
    // A real-looking value under a non-real code is kept as text. It is taken as a value even
    // where a code was expected.
    if (type == gvReal) {
      aState.RealValue = ParseDxfReal(F);
      aState.Kind = lkReal;
    } else {
      aState.TextValue = F;
      aState.Kind = lkText;
    }
    return;
  }
  // After a value, or at the start (lkNone), a digit line is a code, so an empty F reaching this
  // point throws from ParseDxfInteger.
  if (aState.Kind != lkCode) {
    aState.PendingCode = ParseDxfInteger(F);
    aState.Kind = lkCode;
    return;
  }
  switch (type) {
    case gvInteger:
    case gvHandle:
    case gvBoolean:
      aState.IntValue = ParseDxfInteger(F);
      aState.Kind = lkInteger;
      return;
    case gvReal:
      aState.RealValue = ParseDxfReal(F);
      aState.Kind = lkReal;
      return;
    case gvText:
    case gvNone:
      aState.TextValue = F;
      aState.Kind = lkText;
      return;
  }
}

}  // namespace lumitra

// Resets the settings each time the shared instance is initialised. Unlike the member
// initialisers, it also sets FStringToDecimalProc.
void TVectDXFManager::InitialiseInstance() {
  TServiceBase::InitialiseInstance();
  FOutputDecimalNum = 6;
  FDoPolygonBoolean = false;
  FConvertToSolidPolygon = false;
  FConvertXXXPolyLineToXXXPolygon = false;
  FStringConvertProc = &TCrsFileManager::String_Ascii_To_Ascii;
  FCharBufferConvertProc = &TCrsFileManager::CharBuffer_Ascii_To_Ascii;
  FStringToDecimalProc = &TStringManager::StringToDecimal_Decimal;
}

void TVectDXFManager::ValueIncreasing_Absolute(double, double&) {}

// Adds the previous value, so 2.0 then 0.5 gives 2.5. The absolute variant above leaves newValue
// as read.
void TVectDXFManager::ValueIncreasing_Increasing(double priValue, double& newValue) { newValue += priValue; }

bool TVectDXFManager::IsDxfFile(const std::string& fn, TValueUnit&) {
  lumitra::TTextLineFile file;
  // A file that cannot be opened returns false without calling the progress hook below.
  if (!file.Open(fn)) return false;
  bool result = false;
  {
    // Scoped to this block so that the busy cursor is gone before the progress hook runs.
    lumitra::TBusyCursor busy;
    TDxfGroupState state;
    int32_t section = dsNone;
    std::set<int32_t> seen;
    std::string line;
    std::size_t length = 0;
    int32_t lines = 0;
    // The count is checked before it is incremented, so at most 1001 lines are read. The loop also
    // ends at the first match or when ReadFormatLine fails.
    while (!result && lines <= lumitra::DxfTestLineLimit && lumitra::ReadFormatLine(file, line, length)) {
      ++lines;
      const std::string F = lumitra::DxfFirstField(line);
      if (F.empty()) continue;
      try {
        lumitra::DxfReadGroupValue(state, F);
      } catch (const lumitra::EConvertError&) {
        // The state is unchanged by a failed conversion, so pairing resumes from the previous
        // line.
        continue;
      }
      if (state.Kind != lkText) continue;
      // The comparison ignores case. i > 0 excludes both "not found" (-1) and the empty name at
      // index 0, so any other text keeps the last section seen.
      const int32_t i = lumitra::DxfIndexOf(DxfSectionNames, state.TextValue);
      if (i > 0) section = i;
      // A name counts only under the right code. "0","SECTION","2","HEADER" records both and ends
      // the test after four lines, while "HEADER" under code 1 moves section but is not recorded.
      if ((section == dsSection && state.PendingCode == 0) ||
          (section >= dsHeader && section <= dsThumbnailImage && state.PendingCode == 2))
        seen.insert(section);
      result = seen.contains(dsSection) && seen.contains(dsHeader);
    }
  }
  // Called once on every path past the open, with an empty text and zero, whether or not the file
  // was accepted.
  if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr);
  return result;
}
