#pragma once
// Libraries that only some pictures or texts need (the PNG, JPEG, TIFF and
// GIF codecs, FreeType and fontconfig) are loaded the first time they are
// needed instead of being mapped, relocated and initialised at every start
// of the program. Each is one table of function pointers, declared in one
// place per library from the library's own header (every pointer has the
// type of the function it stands for) and filled from the loaded library:
//
//   #define PNG_FUNCTIONS(F) F(png_create_read_struct) F(png_read_row) ...
//   LUMITRA_LIBRARY_TABLE(TPngFunctions, PNG_FUNCTIONS)
//   TLibraryTable<TPngFunctions> gPng(LUMITRA_PNG_LIBRARY, "PNG pictures");
//   ...
//   const TPngFunctions* png = gPng.Get(error);   // null: error tells why
//   if (png) png->png_read_row(...);
//
// A library that cannot be loaded, or lacks one of the table's functions,
// gives no table: the caller refuses its work with the reason, and one line
// saying so goes to stderr. A loaded library stays loaded for the rest of the
// run.
#include <functional>
#include <mutex>
#include <string>

namespace lumitra {

class TSharedLibrary {
 public:
  // aName: the file name the dynamic loader looks for ("libpng16.so.16");
  // aUse: what needs the library, for messages ("PNG pictures").
  constexpr TSharedLibrary(const char* aName, const char* aUse) : FName(aName), FUse(aUse) {}
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;

  const char* Name() const { return FName; }

  // Finds one function of the loaded library (null when it has none).
  using TLookup = std::function<void*(const char* aFunction)>;

 protected:
  // Loads the library on the first call (and again after a test pointed it
  // elsewhere, SetSharedLibraryFile) and hands aFill the lookup of its
  // functions; aFill answers the first function it did not find, or null.
  // False with the reason in aError when the library or a function is
  // missing.
  bool Load(const std::function<const char*(const TLookup&)>& aFill, std::string& aError);

 private:
  const char* FName;
  const char* FUse;
  std::mutex FMutex;
  unsigned FTriedAt = 0;  // the hook generation of the last attempt; 0 never
  bool FLoaded = false;
  // Why the last attempt failed. A plain array, so that a table is made
  // before any code runs (constinit), whatever the order of start-up.
  char FError[512] = {};
};

// The table of one library, filled on the first Get.
template <class TFunctions>
class TLibraryTable : public TSharedLibrary {
 public:
  using TSharedLibrary::TSharedLibrary;
  // The library's functions, loading it on the first call; null (with the
  // reason in aError) when it cannot be loaded.
  const TFunctions* Get(std::string& aError) {
    const auto fill = [this](const TLookup& aLookup) {
      TFunctions found;  // the table changes only when it is whole
      const char* missing = found.Fill(aLookup);
      if (!missing) FFunctions = found;
      return missing;
    };
    return Load(fill, aError) ? &FFunctions : nullptr;
  }
  // The table as the last successful Get left it, without asking again:
  // for the calls of a codec or font service after its entry point's Get.
  const TFunctions& Functions() const { return FFunctions; }

 private:
  TFunctions FFunctions;
};

// One entry of a table: the pointer of the function's own type, or null.
template <class F>
bool TakeLibraryFunction(const TSharedLibrary::TLookup& aLookup, const char* aName, F& aSlot) {
  void* p = aLookup(aName);
  aSlot = reinterpret_cast<F>(p);
  return p != nullptr;
}

// Whether the library of that name (as the loader is asked for it, e.g.
// "libtiff.so.6") was loaded with its whole table in this process and not
// since pointed elsewhere by SetSharedLibraryFile.
bool SharedLibraryLoaded(const std::string& aName);

// A module of this program (a shared object the build makes, such as
// `lumitra-magick.so`) loaded with dlopen on first use: looked for beside
// the program first (a program moved with its modules), then at aBuiltFile,
// where the build put it. Answers aSymbol of the first that loads and has
// it, or null with the reason in aError. A loaded module stays loaded.
void* LoadProgramModule(const std::string& aFileName, const std::string& aBuiltFile, const char* aSymbol,
                        std::string& aError);

// Test hook: makes the loader look for aFile instead of the library named
// aName ("" restores the name itself); every library loads again at its next
// use (a library loaded before stays mapped).
void SetSharedLibraryFile(const std::string& aName, const std::string& aFile);

}  // namespace lumitra

// The function-pointer table of a library: one member per function of the
// list, of the type of that function as its header declares it.
#define LUMITRA_LIBRARY_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
#define LUMITRA_LIBRARY_FUNCTION_FILL(name) \
  if (!::lumitra::TakeLibraryFunction(aLookup, #name, name)) return #name;
#define LUMITRA_LIBRARY_TABLE(Table, FUNCTIONS)                              \
  struct Table {                                                            \
    FUNCTIONS(LUMITRA_LIBRARY_FUNCTION_MEMBER)                              \
    const char* Fill(const ::lumitra::TSharedLibrary::TLookup& aLookup) {   \
      FUNCTIONS(LUMITRA_LIBRARY_FUNCTION_FILL)                              \
      return nullptr;                                                       \
    }                                                                       \
  }
