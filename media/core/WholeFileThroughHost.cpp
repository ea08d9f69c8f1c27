/*
 * Both writers end in one routine: the host's slots open and close a temporary, the callback fills
 * it, and the commit is told whether both went well.
 */
#include "media/core/WholeFileThroughHost.h"

#include "framework/HostFileService.h"
#include "platform/WholeFile.h"

namespace Avcore {

int WriteWholeThroughHost(Partsdeck::ILocalFileSystemSet& files, const std::string& path, const char* mode,
                          const std::function<int(FILE*)>& write) {
    if (path.empty() || mode == nullptr || files.OpenFile.empty() || files.WriteFile.empty() ||
        files.CloseFile.empty()) {
        return -1;
    }
    platform::WholeFile whole(Foundation::HostFileService::NormalizePath(path.c_str()));
    if (!whole.StartFromTargetFor(mode)) {
        return -1;
    }
    FILE* file = files.OpenFile("", "", whole.TemporaryPath().c_str(), mode);
    if (file == nullptr) {
        whole.CommitWritten(false);
        return -1;
    }
    const int written = write(file);
    const bool closed = files.CloseFile(file) == 0;
    // A callback answer of 0 still counts as written, so an empty file can replace the target;
    // only a negative count or a failed close commits false.
    return whole.CommitWritten(written >= 0 && closed) ? written : -1;
}

bool WriteBytesWholeThroughHost(Partsdeck::ILocalFileSystemSet& files, const std::string& path,
                                const void* data, std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX) || (data == nullptr && size > 0)) {
        return false;
    }
    const int length = static_cast<int>(size);
    return WriteWholeThroughHost(files, path, "wb", [&](FILE* file) {
               // For size 0 the host's write is skipped, which is why null data is accepted with
               // it: the lambda answers 0, equal to length, and an empty file results.
               return length == 0 || files.WriteFile(file, data, 1, length) == length ? length : -1;
           }) == length;
}

}  // namespace Avcore
