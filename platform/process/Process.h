#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Programs started and awaited by path, and found by their executable's file name.
class Process {
  public:
    // Starts the program at path with no arguments beyond its own name, the process's environment
    // and folder, standard input from /dev/null; 0 on failure (missing or not executable).
    static pid_t start(const std::string& path);
    // Waits without a time limit; the exit code, or -1 (also for a program ended by a signal).
    static int wait(pid_t pid);
    enum class WaitOutcome { Ended, TimedOut, Cancelled };
    // Waits for our child at most timeoutMs, or until cancelFd (when >= 0) becomes readable. Ended:
    // the child is reaped and exitCode holds wait()'s answer; otherwise it is still running.
    static WaitOutcome waitFor(pid_t pid, int timeoutMs, int cancelFd, int& exitCode);
    // Ends the process (SIGKILL) and reaps it when it is our child; false when it is gone.
    static bool terminate(pid_t pid);
    // The first process of this user whose executable file name equals exeName exactly; 0 if none.
    static pid_t findByName(const std::string& exeName);
};

}  // namespace platform
