#pragma once
// Shared pieces of the reader tests of every format: a per-test temporary
// folder, a scripted user-interaction service, and walks over a read layer.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CrsFileManager.h"
#include "UserInteraction.h"
#include "VectTypeDefine.h"

namespace reader_test {

class TTempDir {
 public:
  TTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumitra-gbr-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) FPath = tmpl;
  }
  ~TTempDir() {
    std::error_code ec;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  std::string File(const std::string& name) const { return FPath + "/" + name; }
  // Writes the bytes as they are and returns the file's full name.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string fn = File(name);
    std::ofstream out(fn, std::ios::binary);
    out << bytes;
    return fn;
  }

 private:
  std::string FPath;
};

// Answers questions as told and counts what the code under test asked.
class TScriptedUserInteraction : public lumitra::IUserInteraction {
 public:
  bool Answer = true;
  int Confirms = 0;
  std::string LastQuestion;
  int BusyCalls = 0;
  int BusyDepth = 0;

  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string& text) override {
    ++Confirms;
    LastQuestion = text;
    return Answer;
  }
  bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }
  bool SelectDirectory(std::string&) override { return false; }
  bool SelectOpenFile(const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  bool SelectSaveFile(const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  void SetBusyCursor(bool busy) override {
    ++BusyCalls;
    BusyDepth += busy ? 1 : -1;
  }
  bool EscapePressed() override { return false; }
};

// Installs a scripted service for the life of the object.
class TUserInteractionScope {
 public:
  TUserInteractionScope() { lumitra::SetUserInteraction(&UI); }
  ~TUserInteractionScope() { lumitra::SetUserInteraction(nullptr); }
  TUserInteractionScope(const TUserInteractionScope&) = delete;
  TUserInteractionScope& operator=(const TUserInteractionScope&) = delete;
  TScriptedUserInteraction UI;
};

// Every object of the layer in block, boolean-layer and list order.
inline std::vector<const TVectObject*> Objects(const TVectLayer& aLayer) {
  std::vector<const TVectObject*> out;
  for (const TLayerBlock& b : aLayer.LyrBlocks)
    for (const TBooleanLayer& bl : b.lbBooleanLayers)
      for (const TVectObject& o : bl.BLyrObjects) out.push_back(&o);
  return out;
}

inline const TVectSymbol& SymbolOf(const TVectLayer& aLayer, const TVectObject& aObj) {
  return aLayer.LyrVectSymbols.at(static_cast<std::size_t>(aObj.objVectSymbId));
}

// The index of the first symbol of that name, -1 when none.
inline int FindSymbol(const TVectLayer& aLayer, const std::string& aName) {
  for (std::size_t i = 0; i < aLayer.LyrVectSymbols.size(); ++i)
    if (aLayer.LyrVectSymbols[i].srName && *aLayer.LyrVectSymbols[i].srName == aName) return static_cast<int>(i);
  return -1;
}

inline std::vector<const TVectSymbol*> Members(const TVectSymbol& aGroup) {
  std::vector<const TVectSymbol*> out;
  for (const TVectSymbol& m : aGroup.Group().SymbolGrp) out.push_back(&m);
  return out;
}

// ASCII text encoded with an EBCDIC converter's table, inverted.
inline std::string EncodeWith(TCharCodeConvertProc aConvert, const std::string& aAscii) {
  std::array<int, 256> inverse;
  inverse.fill(-1);
  for (int b = 255; b >= 0; --b) {
    std::string one(1, static_cast<char>(b));
    aConvert(one);
    inverse[static_cast<unsigned char>(one[0])] = b;
  }
  std::string out;
  for (char c : aAscii) {
    const int b = inverse[static_cast<unsigned char>(c)];
    EXPECT_GE(b, 0) << "no code for " << c;
    out += static_cast<char>(b);
  }
  return out;
}

}  // namespace reader_test
