// Fuzz target: the requests the two helper programs read from their shared-memory channel, passed
// through a real channel as the media component writes them and the program reads them. The input's
// first byte chooses the program:
//   even  the point-matching program: the rest up to the first zero byte is its request file
//         ("config.txt"; "$DIR" in it names the target's scratch folder), the bytes after it the raw
//         grey picture both "a.raw" and "b.raw" there hold;
//   odd   the panorama program: the next 688 bytes (zero-filled) are its request, whose work folder
//         is made the scratch folder, and the bytes after them the image file "pano_imageData.log".
// Neither library is there, so each request is read to the end without being worked on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "algorithms/matching/ModuleTable.h"
#include "algorithms/matching/PanoStitchRequest.h"
#include "algorithms/matching/PanoramaStitching.h"
#include "algorithms/matching/PointMatchRequest.h"
#include "framework/CFileMapProcess.h"
#include "platform/DynamicLibrary.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChannel = "HelperRequestFuzz";
constexpr std::size_t kPathBytes = 255;

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

const fs::path& Scratch() {
    static const fs::path folder = [] {
        const fs::path made = platform::RunFolder::OfTheProcess("helper-request-fuzz");
        fs::create_directories(made / "libraries");
        return made;
    }();
    return folder;
}

void WriteFile(const fs::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

// The bytes through the channel: written by the server side, read back by the program side. Both
// ends are opened once for the run (a region of 10 MiB is slow to make).
void PassThroughChannel(const void* request, std::size_t length, void* received, std::size_t room) {
    static Foundation::CFileMapProcess* server = [] {
        auto* made = new Foundation::CFileMapProcess;
        Check(made->CreateFileMemo(kChannel));
        return made;
    }();
    static Foundation::CFileMapProcess* program = [] {
        auto* opened = new Foundation::CFileMapProcess;
        Check(opened->OpenFileMemo(kChannel));
        return opened;
    }();
    Check(server->WriteData(request, length));
    Check(program->ReadData(received, room));
}

void PointMatching(const std::string& input) {
    const std::size_t cut = input.find('\0');
    std::string config = input.substr(0, cut);
    const std::string picture = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    for (std::size_t at = config.find("$DIR"); at != std::string::npos; at = config.find("$DIR", at)) {
        config.replace(at, 4, Scratch().string());
        at += Scratch().string().size();
    }
    WriteFile(Scratch() / "config.txt", config.data(), config.size());
    WriteFile(Scratch() / "a.raw", picture.data(), picture.size());
    WriteFile(Scratch() / "b.raw", picture.data(), picture.size());
    const std::string path = (Scratch() / "config.txt").string();
    char request[kPathBytes + 1] = {};
    PassThroughChannel(path.data(), path.size(), request, kPathBytes);
    Matching::ModuleTable modules((Scratch() / "libraries").string());
    const Json::Value reply = Matching::ProcessRequestFile(request, modules);
    Check(reply.isNull() || (reply.isObject() && reply["result"].isBool()));
}

void Panorama(const std::string& input) {
    Matching::PanoStitchRequest written{};
    std::memcpy(&written, input.data(), std::min(input.size(), sizeof(written)));
    const std::string images = input.size() > sizeof(written) ? input.substr(sizeof(written)) : std::string();
    std::memset(written.workFolder, 0, sizeof(written.workFolder));
    std::strncpy(written.workFolder, Scratch().c_str(), sizeof(written.workFolder) - 1);
    WriteFile(Scratch() / Matching::kPanoImageFile, images.data(), images.size());
    Matching::PanoStitchRequest request{};
    PassThroughChannel(&written, sizeof(written), &request, sizeof(request));
    const platform::DynamicLibrary missing;
    Check(Matching::StitchPanorama(request, missing) == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        PointMatching(rest);
    } else {
        Panorama(rest);
    }
    return 0;
}
