#pragma once
// A batch of pictures to download from a device's storage card: the media component fills it, the
// device client reads it during the call only. Holds a pointer, so it is laid out for 64 bits.
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace Partsdeck {

struct PictureFileEntry {
    int32_t channel;
    int32_t length;  // bytes
    int32_t groupID;
    int64_t utc;
    int32_t recNo;
    char path[260];  // remote file name, at most 259 characters
    char customFileName[260];
};
static_assert(sizeof(PictureFileEntry) == 552);
static_assert(offsetof(PictureFileEntry, utc) == 16);
static_assert(offsetof(PictureFileEntry, path) == 28);
static_assert(offsetof(PictureFileEntry, customFileName) == 288);

struct PictureRequest {
    int32_t reserved;
    int32_t fileCount;
    PictureFileEntry* files;  // fileCount entries, owned by the request's maker
    char downloadDir[260];    // work folder of the temporary files
    char saveDir[260];
    char nameCaps[512];
    int32_t attrTimeType;
    int32_t hasSubClass;
};
static_assert(sizeof(PictureRequest) == 1056);
static_assert(offsetof(PictureRequest, files) == 8);
static_assert(offsetof(PictureRequest, downloadDir) == 16);
static_assert(offsetof(PictureRequest, saveDir) == 276);
static_assert(offsetof(PictureRequest, attrTimeType) == 1048);

// Where the device client writes picture `index` of a request and the media component reads it: the
// request's work folder, the request record's address as a signed decimal (the same number on both
// sides), the index and a fixed name, cut to 259 characters.
inline std::string PictureTemporaryPath(const PictureRequest& request, int index) {
    std::string folder(request.downloadDir, strnlen(request.downloadDir, sizeof(request.downloadDir)));
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    char path[260];
    std::snprintf(path, sizeof(path), "%s/%" PRIdPTR "_%d_%s", folder.c_str(),
                  reinterpret_cast<intptr_t>(&request), index, "curOpenPicture.jpg");
    return path;
}

// Progress of one picture as the device client reports it.
struct PictureProgress {
    int32_t fileIndex;
    int32_t bytesDone;  // -1 when the picture is complete
    int32_t fileSize;
};
static_assert(sizeof(PictureProgress) == 12);

}  // namespace Partsdeck
