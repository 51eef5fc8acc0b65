// ODB++ writers of stroke fonts, aperture wheels and user attribute
// definitions.
#include "FileUtil.h"
#include "Format.h"
#include "VectOdbManager.h"
#include "VectOdbWriterSupport.h"

namespace odb = lumitra::odb;

namespace {

// Every length in these files is written as an inch value.
std::string OdbLen(double aValue) { return TVectOdbManager::FormatOdbNumber(uInch, true, aValue); }

}  // namespace

void TVectOdbManager::WriteOdbFontFile(const std::string& fn, const TOdbCamFont& aFont) {
  odb::TOdbTextWriter w(fn);
  // The size header is followed by two blank lines before the first CHAR.
  w.Lines({"XSIZE  " + OdbLen(aFont.ofXSize), "YSIZE  " + OdbLen(aFont.ofYSize), "OFFSET " + OdbLen(aFont.ofOffset),
           "", ""});
  // Counts unnamed glyphs, which are the byte codes that never had a CHAR line when the font was
  // read.
  int32_t missing = 0;
  for (const TVectSymbol& glyph : aFont.ofCharacters) {
    if (!glyph.srName) {
      ++missing;
      continue;
    }
    w.Line("CHAR " + *glyph.srName);
    // Strokes are written only for group and island/hole surface glyphs; any other glyph gets an
    // empty CHAR…ECHAR block.
    if (glyph.srSymbTp == stSymbolGroup || glyph.srSymbTp == stIslandHoleSurface) {
      for (const TVectSymbol* m = glyph.Group().SymbolGrp.head(); m; m = m->next) {
        // Only strokes have end points; other members have nothing to write.
        if (m->Family() != lumitra::TVectSymbolFamily::Line) continue;
        const lumitra::TSymbLine& l = m->Line();
        // The field order matches the reader: start X Y, end X Y, polarity P or N, shape S or R,
        // then width; any line type other than square is written as R.
        w.Line(lumitra::Format("LINE %s %s %s %s %s %s %s", OdbLen(l.lineSXY.X).c_str(), OdbLen(l.lineSXY.Y).c_str(),
                               OdbLen(l.lineEXY.X).c_str(), OdbLen(l.lineEXY.Y).c_str(),
                               m->srIslandHole == ihIsland ? "P" : "N", m->srSymbTp == stSqrLine ? "S" : "R",
                               OdbLen(m->srLineWidth).c_str()));
      }
    }
    w.Lines({"ECHAR", ""});
  }
  w.Close();
  if (missing > 0)
    Log(lumitra::Format("   Missing %d Chars in %s ...", missing, lumitra::ExtractFileName(fn).c_str()));
}

void TVectOdbManager::WriteOdbWheelDcodes(const std::string& aWheelFolder, const TOdbCamWheel& aWheel) {
  // Nothing is written, not even the attrlist, when the folder does not exist.
  if (!lumitra::DirectoryExists(aWheelFolder)) return;
  const std::string dir = lumitra::IncludeTrailingDelimiter(aWheelFolder);
  odb::TOdbTextWriter w(dir + "dcodes");
  w.Lines({"#", "#                      Genesis Dcodes Wheel", "#                    ========================", "#",
           ""});
  for (const TOdbCamDcode& d : aWheel.cwDCodes) {
    std::string name;
    // D-codes whose symbol has no ODB++ name are left out of the file.
    if (!SymbolToOdbSymbolName(d.cdSymbol, name, uInch, uInch)) continue;
    // The name is padded to 32 columns, and the angle is negated back and rounded, so an
    // srCcwRotDeg of -90.4 is written as 90.
    w.Line(lumitra::Format("dcode%d %-32s %d %s", d.cdDCode, name.c_str(),
                           lumitra::RoundToInt32(-d.cdStepRepeat.srCcwRotDeg),
                           d.cdStepRepeat.srMirrorX ? "mirror" : "no_mirror"));
  }
  w.Close();
  WriteOdbAttrList(dir + "attrlist", aWheel.cwAttrList);
}

void TVectOdbManager::WriteOdbUserAttributes(const std::string& fn, const TDynUserAttributes& aUsrAttrs) {
  odb::TOdbTextWriter w(fn);
  w.Lines({"FORCE_LIB=YES", ""});
  // Empty values are left out instead of being written as KEY=.
  const auto optional = [&w](const char* aKey, const std::string& aValue) {
    if (!aValue.empty()) w.Line(lumitra::Format("    %s=%s", aKey, aValue.c_str()));
  };
  for (const TUserAttribute& a : aUsrAttrs) {
    const std::size_t type = static_cast<std::size_t>(a.uaUsrAttrType);
    // A type outside the name table writes a bare " {".
    w.Line(lumitra::Format("%s {", type < OdbUserAttributeTypeNames.size() ? OdbUserAttributeTypeNames[type] : ""));
    optional("NAME", a.uaNAME);
    optional("PROMPT", a.uaPROMPT);
    optional("OPTIONS", a.uaOptions);
    // Limits are written only for types that have them: lengths for text, rounded whole numbers
    // for integer, and four decimals for float, so 2.5 is written as 2.5000.
    switch (a.uaUsrAttrType) {
      case utText:
        w.Lines({lumitra::Format("    MIN_LEN=%d", a.uaMinLen), lumitra::Format("    MAX_LEN=%d", a.uaMaxLen)});
        break;
      case utInteger:
        w.Lines({lumitra::Format("    MIN_VAL=%d", lumitra::RoundToInt32(a.uaMinVal)),
                 lumitra::Format("    MAX_VAL=%d", lumitra::RoundToInt32(a.uaMaxVal))});
        break;
      case utFloat:
        w.Lines({lumitra::Format("    MIN_VAL=%.*f", 4, a.uaMinVal), lumitra::Format("    MAX_VAL=%.*f", 4, a.uaMaxVal)});
        break;
      case utNone:
      case utBoolean:
      case utOption:
        break;
    }
    optional("ENTITY", a.uaEntity);
    optional("DEF", a.uaDef);
    optional("DELETED", a.uaDeleted);
    // uuNO_UNITS and unit values outside the name table write no UNITS line.
    if (a.uaUnit != uuNO_UNITS && static_cast<std::size_t>(a.uaUnit) < OdbUserAttributeUnitNames.size())
      w.Line(lumitra::Format("    UNITS=%s", OdbUserAttributeUnitNames[static_cast<std::size_t>(a.uaUnit)]));
    w.Lines({"}", ""});
  }
  w.Close();
}
