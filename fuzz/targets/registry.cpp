// The registry store: the current user's store file is the input; every key
// and value is read, then one value written.
#include <functional>

#include "FuzzSupport.h"
#include "Registry.h"

namespace {

void ReadKey(lumitra::TRegistry& aReg, const std::string& aPath, int aDepth) {
  if (aDepth > 8 || !aReg.OpenKeyReadOnly(aPath)) return;
  for (const std::string& name : aReg.GetValueNames()) {
    try {
      aReg.GetDataSize(name);
      switch (aReg.GetDataType(name)) {
        case lumitra::TRegDataType::rdString:
        case lumitra::TRegDataType::rdExpandString:
          aReg.ReadString(name);
          break;
        case lumitra::TRegDataType::rdInteger:
          aReg.ReadInteger(name);
          break;
        case lumitra::TRegDataType::rdBinary: {
          char buf[64];
          aReg.ReadBinaryData(name, buf, sizeof buf);
          aReg.ReadFloat(name);
          break;
        }
        case lumitra::TRegDataType::rdUnknown:
          break;
      }
    } catch (const lumitra::ERegistryException&) {
      // a mistyped or oversized value: the reader's documented answer
    }
  }
  const std::vector<std::string> keys = aReg.GetKeyNames();
  for (const std::string& k : keys) {
    ReadKey(aReg, aPath + "\\" + k, aDepth + 1);
    aReg.OpenKeyReadOnly(aPath);
  }
}

}  // namespace

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  const std::string store = lumitra::RegistryStoreFileName(HKEY_CURRENT_USER);
  lumitra::fuzz::WriteFile(store, std::string_view(reinterpret_cast<const char*>(aData), aSize));
  lumitra::TRegistry reg(HKEY_CURRENT_USER);
  ReadKey(reg, "\\", 0);
  try {
    if (reg.OpenKey("\\Software\\Fuzz", true)) reg.WriteString("Value", "text");
  } catch (const lumitra::ERegistryException&) {
    // a store that cannot be understood refuses every change
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
