// Pagehost: the out-of-process server of the page control.
#include "hosts/pagehost/CommandLine.h"
#include "hosts/pagehost/PagehostProgram.h"
#include "platform/ModulePath.h"
#include "platform/com/Registry.h"

// Both paths are put into the options before RunPagehost starts, and what it returns becomes the
// exit code of the process.
int main(int argc, char** argv) {
    Pagehost::PagehostOptions options;
    options.registryFile = platform::com::Registry::DefaultFile();
    options.programPath = platform::ModulePath::programPath();
    return Pagehost::RunPagehost(Pagehost::JoinArguments(argc, argv), options);
}
