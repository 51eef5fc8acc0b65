// Settings files: every section and key read back in each typed way, then
// one write (which rewrites the file).
#include "FuzzSupport.h"
#include "IniFiles.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.ini");
  TIniFile ini(fn);
  for (const std::string& section : ini.ReadSections())
    for (const std::string& key : ini.ReadSection(section)) {
      ini.ReadString(section, key, "");
      ini.ReadInteger(section, key, 0);
      ini.ReadBool(section, key, false);
      ini.ReadFloat(section, key, 0.0);
      ini.ReadDateTime(section, key, 0.0);
    }
  ini.WriteString("Fuzz", "Key", "Value");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
