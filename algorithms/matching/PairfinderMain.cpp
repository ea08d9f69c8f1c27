// The point-matching program: one request per run over the channel "Pairfinder". The request is
// the path of a request file; the reply names the result file written beside it.
#include <cstdio>
#include <string>

#include "algorithms/matching/ModuleTable.h"
#include "algorithms/matching/PointMatchRequest.h"
#include "framework/CFileMapProcess.h"
#include "framework/JsonText.h"
#include "platform/ModulePath.h"

namespace {

constexpr const char* kChannel = "Pairfinder";
constexpr std::size_t kRequestBytes = 255;

// The debugger output of this program is its standard error.
void DebugOutput(const char* text) {
    std::fputs(text, stderr);
}

int Serve() {
    Foundation::CFileMapProcess::SetLogSink(DebugOutput);
    Foundation::CFileMapProcess channel;
    if (!channel.OpenFileMemo(kChannel)) {
        DebugOutput("\n open process Pairfinder fail!");
        return 0;
    }
    char request[kRequestBytes + 1] = {};
    if (!channel.ReadData(request, kRequestBytes)) {
        DebugOutput("\n ReadData fail!");
        return 0;
    }
    Matching::ModuleTable modules(platform::ModulePath::programFolder());
    const std::string reply = Foundation::WriteStyledJson(Matching::ProcessRequestFile(request, modules));
    channel.WriteData(reply.data(), reply.size());
    channel.Close();
    return 0;
}

}  // namespace

int main() {
    try {
        return Serve();
    } catch (...) {
        DebugOutput("\n Pairfinder stopped on an unexpected error");
        return 0;
    }
}
