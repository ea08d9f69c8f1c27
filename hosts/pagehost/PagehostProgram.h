#pragma once
// The program entry of the page host: a registration run, or a server run that offers the control's
// class object and runs the main thread's message loop until the module's monitor ends it.
#include <chrono>
#include <string>

namespace Pagehost {

struct PagehostOptions {
    // The registry stand-in's file.
    std::string registryFile;
    // The program's full path, written as the class's local server.
    std::string programPath;
    std::chrono::milliseconds idleTimeout{5000};
    // Lets other threads finish after the loop.
    std::chrono::milliseconds pauseAfterLoop{1000};
};

// The exit code: the registration's result, or 0 after a server run.
int RunPagehost(const std::string& commandLine, const PagehostOptions& options);

// A registration result as a process exit code (0 only for success).
int ExitCodeOf(int result);

}  // namespace Pagehost
