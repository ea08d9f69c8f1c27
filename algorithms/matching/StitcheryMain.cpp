// The panorama program: one request per run over the channel "Stitchery". The request is the
// 688-byte panorama request; the reply says whether the stitching library made the panorama.
#include <string>

#include "algorithms/matching/PanoramaStitching.h"
#include "framework/CFileMapProcess.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "platform/ModulePath.h"

namespace {

constexpr const char* kChannel = "Stitchery";

int Serve() {
    Foundation::CFileMapProcess channel;
    channel.OpenFileMemo(kChannel);  // without a channel the request stays zero and nothing is read
    Matching::PanoStitchRequest request{};
    if (!channel.ReadData(&request, sizeof(request))) {
        request = Matching::PanoStitchRequest{};
    }
    const platform::DynamicLibrary library = platform::DynamicLibrary::load(
        platform::ModulePath::programFolder() + "/" + ModuleManager::ModuleFileName(Seamweave::kModuleFile));
    const int code = Matching::StitchPanorama(request, library);
    const std::string reply = Foundation::WriteStyledJson(Matching::StitchReply(code));
    channel.WriteData(reply.data(), reply.size());
    channel.Close();
    return 0;
}

}  // namespace

int main() {
    try {
        return Serve();
    } catch (...) {
        return 0;
    }
}
