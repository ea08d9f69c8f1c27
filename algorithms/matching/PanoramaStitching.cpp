#include "algorithms/matching/PanoramaStitching.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileUtf8.h"

namespace Matching {

namespace {

constexpr int kNotRead = -1;

std::string FolderText(const char (&text)[kFolderTextBytes]) {
    return std::string(text, strnlen(text, kFolderTextBytes));
}

// The bytes of an open file, -1 when they cannot be told; the file is left at its start.
std::int64_t FileBytes(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long size = std::ftell(file);
    return std::fseek(file, 0, SEEK_SET) == 0 ? size : -1;
}

// Sizes the pictures can have: each at least one pixel wide and high, and its width x height pixels
// (computed in 64 bits) within the picture's bytes, which the library reads that far.
bool SizesFit(const PanoStitchRequest& request) {
    return request.width > 0 && request.height > 0 && request.imageSize > 0 &&
           static_cast<std::int64_t>(request.width) * request.height <= request.imageSize;
}

// N zeroed records, each with a buffer of the request's image size read from the image file.
class PictureRecords {
  public:
    PictureRecords() = default;
    PictureRecords(const PictureRecords&) = delete;
    PictureRecords& operator=(const PictureRecords&) = delete;
    ~PictureRecords() { Release(); }

    // True when all N pictures were read whole (N >= 1); otherwise nothing is kept.
    bool Read(const PanoStitchRequest& request) {
        const std::int32_t count = request.params.imageCount;
        if (count < 1 || !SizesFit(request)) {
            return false;
        }
        const std::string path = FolderText(request.workFolder) + "/" + kPanoImageFile;
        FILE* file = OpenFileUtf8("rb", path.c_str());
        // A file too short for the count's pictures fails before anything is allocated for them.
        if (file != nullptr && FileBytes(file) < static_cast<std::int64_t>(count) * request.imageSize) {
            std::fclose(file);
            return false;
        }
        records_ = static_cast<PanoImageRecord*>(std::calloc(static_cast<std::size_t>(count), sizeof(PanoImageRecord)));
        if (records_ == nullptr) {
            if (file != nullptr) {
                std::fclose(file);
            }
            return false;
        }
        count_ = count;
        int read = 0;
        if (file != nullptr) {
            const std::size_t size = static_cast<std::size_t>(request.imageSize);
            for (; read < count; ++read) {
                PanoImageRecord& record = records_[read];
                record.width = request.width;
                record.height = request.height;
                record.third = request.third;
                auto* bytes = static_cast<std::uint8_t*>(std::calloc(size, 1));
                record.data = bytes;
                if (bytes == nullptr || std::fread(bytes, 1, size, file) != size) {
                    break;
                }
            }
            std::fclose(file);
        }
        if (read != count) {
            Release();
            return false;
        }
        return true;
    }

    PanoImageRecord* records() { return records_; }

  private:
    void Release() {
        for (std::int32_t i = 0; records_ != nullptr && i < count_; ++i) {
            std::free(const_cast<std::uint8_t*>(records_[i].data));
        }
        std::free(records_);
        records_ = nullptr;
        count_ = 0;
    }

    PanoImageRecord* records_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace

int StitchPanorama(const PanoStitchRequest& request, const platform::DynamicLibrary& library) {
    PictureRecords pictures;
    if (!pictures.Read(request)) {
        return kNotRead;
    }
    auto capabilities = library.function<SeamweaveCapabilitiesFunction>(Seamweave::kGetCapablities);
    auto getHandle = library.function<SeamweaveGetHandleFunction>(Seamweave::kGetHandle);
    auto setSavePath = library.function<SeamweaveSavePathFunction>(Seamweave::kSetParamSavePath);
    auto mainProc = library.function<SeamweaveImagesFunction>(Seamweave::kMainProc);
    auto stitch = library.function<SeamweaveImagesFunction>(Seamweave::kStitch);
    auto destroy = library.function<SeamweaveDestroyFunction>(Seamweave::kDestroy);

    // Each step runs while the one before answered above 0; a missing function stops the chain.
    const std::string saveFolder = FolderText(request.saveFolder);
    void* handle = nullptr;
    int r = capabilities != nullptr ? capabilities() : kNotRead;
    if (r > 0) {
        r = getHandle != nullptr ? getHandle(&handle, request.params) : kNotRead;
    }
    if (r > 0) {
        r = setSavePath != nullptr ? setSavePath(handle, saveFolder.c_str()) : kNotRead;
    }
    if (r > 0) {
        r = mainProc != nullptr ? mainProc(handle, pictures.records()) : kNotRead;
    }
    if (r > 0) {
        r = stitch != nullptr ? stitch(handle, pictures.records()) : kNotRead;
    }
    if (handle != nullptr && destroy != nullptr) {
        destroy(&handle);
    }
    return r;
}

Json::Value StitchReply(int code) {
    Json::Value reply(Json::objectValue);
    reply["result"] = code > 0;
    if (code <= 0) {
        reply["errorCode"] = code;
    }
    return reply;
}

}  // namespace Matching
