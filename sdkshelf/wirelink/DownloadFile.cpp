/*
 * Writes downloaded bytes to a file and removes it when a write or the close fails. The order is
 * Open, Write as often as needed, then Close, whose result tells whether the data reached the
 * disk.
 */
#include "sdkshelf/wirelink/DownloadFile.h"

#include <unistd.h>

#include <utility>

namespace Wirelink {

DownloadFile::DownloadFile(std::string path) : path_(std::move(path)) {}

DownloadFile::~DownloadFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool DownloadFile::Open() {
    if (file_ != nullptr || path_.empty()) {
        return false;
    }
    file_ = std::fopen(path_.c_str(), "wb");
    return file_ != nullptr;
}

bool DownloadFile::Write(const std::vector<uint8_t>& bytes) {
    if (file_ == nullptr || failed_) {
        return false;
    }
    // An empty buffer (whose data() may be null) writes nothing and succeeds.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        Fail();
        return false;
    }
    return true;
}

bool DownloadFile::Close() {
    if (file_ == nullptr) {
        return false;
    }
    bool closed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    // Each call stands before `&& closed`, so it runs even after an earlier failure and the file
    // is still closed.
    closed = ::fsync(::fileno(file_)) == 0 && closed;
    closed = std::fclose(file_) == 0 && closed;
    // Cleared before Fail, which would otherwise close the same file twice.
    file_ = nullptr;
    if (!closed) {
        Fail();
    }
    return closed;
}

void DownloadFile::Fail() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    failed_ = true;
    std::remove(path_.c_str());
}

}  // namespace Wirelink
