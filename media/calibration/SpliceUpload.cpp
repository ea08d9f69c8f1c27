/*
 * Loads files into memory and sends each as one JSON request with the file's bytes as the binary
 * part of the same call. A file that could not be read stays in the list with its flag unset and
 * counts as a failure at its turn, without a request.
 */
#include "media/calibration/SpliceUpload.h"

#include <json/json.h>

#include "framework/JsonText.h"
#include "platform/FileUtf8.h"

namespace Avcore {
namespace {

constexpr int kFileReplySize = 1023;
constexpr int kDeviceWaitMs = 20000;

bool UploadOne(Partsdeck::IDeviceLine& line, int channel, const SpliceFile& file) {
    if (!file.read) {
        return false;
    }
    Json::Value request;
    request["method"] = "MultiVideo.upLoadSpliceFile";
    request["params"]["Channel"] = channel;
    request["params"]["FileFormat"] = file.format;
    request["params"]["Index"] = 0;
    request["params"]["FileLength"] = static_cast<Json::UInt64>(file.data.size());
    const std::string text = Foundation::WriteFastJson(request);
    // One zero byte more than the size told to the line, so a full reply still ends in zero.
    std::vector<char> reply(kFileReplySize + 1, '\0');
    return line.TransmitInfoEx(text.c_str(), reply.data(), kFileReplySize, file.data.data(),
                               static_cast<int>(file.data.size()), nullptr, kDeviceWaitMs);
}

}  // namespace

SpliceFile ReadSpliceFile(const std::string& path, const char* format) {
    SpliceFile file;
    file.format = format;
    file.read = ReadWholeFileUtf8(path.c_str(), file.data);
    return file;
}

bool UploadSpliceFiles(Partsdeck::IDeviceLine& line, int channel, const std::vector<SpliceFile>& files,
                       bool stopAtFailure) {
    bool all = true;
    for (const SpliceFile& file : files) {
        // The upload stands left of && so that it still runs after an earlier failure.
        all = UploadOne(line, channel, file) && all;
        if (!all && stopAtFailure) {
            return false;
        }
    }
    return all;
}

}  // namespace Avcore
