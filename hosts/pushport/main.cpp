// Pushport: the launcher of the WebSocket path.
#include <cstdio>
#include <cstdlib>

#include "hosts/pushport/CLauncher.h"
#include "hosts/pushport/CommandLine.h"
#include "platform/ComponentThread.h"
#include "platform/ModulePath.h"

namespace {

// How long the end waits for a device call still inside the device library (its stand-in lets go of
// a waiting call at the cleanup; a real device may not answer at all).
constexpr int kDeviceCallGraceMs = 300;

}  // namespace

int main(int argc, char** argv) {
    CLauncher launcher(platform::ModulePath::programFolder());
    const int code = launcher.Run(CommandLineAfterProgram(argc, argv));
    // A call that is still inside is left to the process's end: the exit's destructors must not run
    // under it.
    if (!platform::WorkersInFlight::WaitIdle(kDeviceCallGraceMs)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
