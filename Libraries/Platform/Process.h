#pragma once
// Starting external programs (the archive tools, the desktop opener) without
// a shell: a program is given as a path and an argument vector, so no blank,
// quote or ';' in a file name can ever be read as syntax.
//
//   std::string tar = lumitra::FindProgram("tar");
//   lumitra::TProcessOptions options;
//   options.WorkingFolder = parent;
//   options.Hidden = true;
//   lumitra::TProcess p;
//   if (tar.empty() || !p.Start(tar, {"-czvf", archive, "job one"}, options)) return false;
//   while (p.Wait(180000) == lumitra::TProcess::wrTimedOut)
//     if (AskToStop()) { p.Terminate(); return false; }
//
// Every child runs in its own process group, so Terminate() also ends the
// helpers it started (tar's gzip). Children are only ever reaped by their own
// pid, never by waitpid(-1), so other owners of child processes in the
// program keep their exit statuses.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumitra {

// Full path of a program: first the folder "Exes" beside the executable,
// then every folder of PATH. A name holding a '/' is taken as a path. A name
// ending in ".exe" (any case) that is not found is looked up once more
// without that ending, so callers may name a tool as Windows does.
// Empty when no executable file of that name exists.
std::string FindProgram(const std::string& name);

struct TProcessOptions {
  // Folder the child starts in; empty = the caller's current folder, which
  // is never changed.
  std::string WorkingFolder;
  // Standard input, output and error go to /dev/null (no terminal chatter
  // from a tool running in the background).
  bool Hidden = false;
  // The child gets its own session, so it outlives our terminal and is not
  // hit by a Ctrl-C meant for us; used for programs handed to the desktop.
  bool Detached = false;
  // When set, standard output and error are written to this file (created or
  // truncated) instead; takes precedence over Hidden for those two streams.
  std::string OutputFile;
};

class TProcess {
 public:
  enum TWaitResult { wrExited, wrTimedOut, wrFailed };

  TProcess() = default;
  // A child still running is neither waited for nor killed: it is handed to
  // the process-wide reaper, which collects it by pid once it has ended.
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  TProcess(TProcess&& other) noexcept;
  TProcess& operator=(TProcess&& other) noexcept;

  // Starts `program` (a path; see FindProgram) with `args` (without the
  // program itself, which becomes argv[0]). False when this object already
  // holds a running child, the program is not an executable file, the
  // working folder is missing or the start fails; nothing runs then.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const TProcessOptions& options = {});

  // Waits up to `timeoutMs` milliseconds (negative = without limit) for the
  // child to end. wrExited once it has ended (also on later calls),
  // wrTimedOut while it runs, wrFailed when nothing was started.
  TWaitResult Wait(int64_t timeoutMs);

  // True while the started child has not ended (never blocks).
  bool IsRunning();

  // Ends the child and the helpers in its process group at once (SIGKILL)
  // and collects it. False when nothing is running.
  bool Terminate();

  // Gives the child up without waiting: it keeps running and is collected
  // by the reaper when it ends. The object is empty afterwards.
  void Detach();

  // Valid once the child has ended: its exit code, or 128 + the signal
  // number when a signal ended it (the shells' convention).
  int ExitCode() const { return FExitCode; }
  bool EndedBySignal() const { return FEndedBySignal; }
  bool HasEnded() const { return FEnded; }
  bool Started() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }

 private:
  bool Collect(bool block);  // waitpid on our own pid; true once ended
  void Reset();

  pid_t FPid = -1;
  bool FEnded = false;
  bool FEndedBySignal = false;
  int FExitCode = -1;
};

// Convenience: start, wait without limit, return the exit code; -1 when the
// program could not be started.
int RunProgramAndWait(const std::string& program, const std::vector<std::string>& args,
                      const TProcessOptions& options = {});

}  // namespace lumitra
