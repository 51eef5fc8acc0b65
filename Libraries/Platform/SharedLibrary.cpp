#include "SharedLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>

#include "ProgramPaths.h"

namespace lumitra {
namespace {

// What the test hook changed: the files to load instead of some libraries,
// and a generation that every change advances (each library loads again
// when its last attempt is older).
struct THookState {
  std::mutex Mutex;
  std::map<std::string, std::string> Files;
  std::set<std::string> Loaded;  // libraries loaded with their whole table
};

THookState& Hooks() {
  static THookState state;
  return state;
}

std::atomic<unsigned> gGeneration{1};

}  // namespace

bool TSharedLibrary::Load(const std::function<const char*(const TLookup&)>& aFill, std::string& aError) {
  std::lock_guard<std::mutex> lock(FMutex);
  const unsigned generation = gGeneration.load();
  if (FTriedAt != generation) {
    FTriedAt = generation;
    FLoaded = false;
    std::string file = FName;
    {
      THookState& hooks = Hooks();
      std::lock_guard<std::mutex> hookLock(hooks.Mutex);
      if (auto it = hooks.Files.find(FName); it != hooks.Files.end()) file = it->second;
    }
    std::string error;
    if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      const TLookup lookup = [handle](const char* aFunction) { return dlsym(handle, aFunction); };
      if (const char* missing = aFill(lookup))
        error = "cannot use " + file + " for " + FUse + ": it has no " + missing;
      else
        FLoaded = true;
      // A library without the functions is left mapped: dlclose would run
      // its destructors while nothing is known of what it started.
    } else {
      const char* why = dlerror();
      error = "cannot load " + file + " for " + FUse + (why ? std::string(": ") + why : std::string());
    }
    std::snprintf(FError, sizeof FError, "%s", error.c_str());
    if (FLoaded) {
      THookState& hooks = Hooks();
      std::lock_guard<std::mutex> hookLock(hooks.Mutex);
      hooks.Loaded.insert(FName);
    } else {
      std::fprintf(stderr, "lumitra: %s\n", FError);
    }
  }
  if (!FLoaded) aError = FError;
  return FLoaded;
}

void* LoadProgramModule(const std::string& aFileName, const std::string& aBuiltFile, const char* aSymbol,
                        std::string& aError) {
  std::string error;
  for (const std::string& path : {ProgramFolder() + aFileName, aBuiltFile}) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      if (const char* why = dlerror(); why && error.empty()) error = why;
      continue;
    }
    if (void* symbol = dlsym(handle, aSymbol)) return symbol;
    if (error.empty()) error = path + " has no " + aSymbol;
    dlclose(handle);
  }
  aError = "cannot load " + aFileName + (error.empty() ? std::string() : ": " + error);
  return nullptr;
}

bool SharedLibraryLoaded(const std::string& aName) {
  THookState& hooks = Hooks();
  std::lock_guard<std::mutex> lock(hooks.Mutex);
  return hooks.Loaded.count(aName) != 0;
}

void SetSharedLibraryFile(const std::string& aName, const std::string& aFile) {
  THookState& hooks = Hooks();
  std::lock_guard<std::mutex> lock(hooks.Mutex);
  if (aFile.empty())
    hooks.Files.erase(aName);
  else
    hooks.Files[aName] = aFile;
  hooks.Loaded.clear();
  ++gGeneration;
}

}  // namespace lumitra
