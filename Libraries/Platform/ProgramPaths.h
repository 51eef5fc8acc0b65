#pragma once
// Where the program lives and where the user's data goes. The program's own
// path is taken from /proc/self/exe, not from the command line.
#include <string>

namespace lumitra {

// Full path of the running executable (/proc/self/exe), resolved once.
std::string ProgramFileName();
// Folder of the executable, with a trailing '/'.
std::string ProgramFolder();
// File name of the executable without folder and extension ("Lumitra").
std::string ProgramName();

// Tests and tools may pretend to be another program (the settings file and
// data folders follow the name). An empty path restores the real one.
void SetProgramFileNameOverride(const std::string& path);

// The environment variable's value, or aFallback when it is unset or empty.
std::string EnvOr(const char* aName, const std::string& aFallback);

// $XDG_CONFIG_HOME, else ~/.config; no trailing '/'.
std::string UserConfigRoot();
// $XDG_DATA_HOME, else ~/.local/share; no trailing '/'. The application-data
// folder of the user ("roaming application data").
std::string UserDataRoot();
// $HOME (or the password database's home folder).
std::string HomeFolder();

// True when a file can be created in the folder.
bool IsFolderWritable(const std::string& folder);

// The logged-on user's name, or "Unknown".
std::string LogonUserName();

// "Linux" and the toolchain that built the program ("GCC 12.2.0").
std::string OperatingSystemName();
std::string CompilerName();

}  // namespace lumitra
