// Pushport: the launcher of the WebSocket path.
#include "hosts/pushport/CLauncher.h"
#include "hosts/pushport/CommandLine.h"
#include "platform/ModulePath.h"

int main(int argc, char** argv) {
    CLauncher launcher(platform::ModulePath::programFolder());
    return launcher.Run(CommandLineAfterProgram(argc, argv));
}
