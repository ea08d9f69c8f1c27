#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// The longest name of a folder entry the file systems take.
constexpr std::size_t kLongestName = NAME_MAX;

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Unique within the process and across processes: two writers never share a name, since the process
// number and the counter end it. The target's name before them is shortened (never within a UTF-8
// character) where the whole would pass the longest name, so any name the file system takes has a
// temporary beside it.
// With `keepExtension` the target's extension ends the temporary's name too, for a writer that chooses
// the file's format by it (an extension longer than half a name is none).
std::string TemporaryNameFor(const std::string& target, bool keepExtension) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = target.rfind('.');
    const bool hasExtension = keepExtension && dot != std::string::npos && dot > nameStart &&
                              target.size() - dot <= kLongestName / 2;
    const std::string extension = hasExtension ? target.substr(dot) : "";
    const std::string suffix =
        "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp" + extension;
    std::size_t stemEnd = hasExtension ? dot : target.size();
    if (stemEnd - nameStart + suffix.size() > kLongestName) {
        stemEnd = nameStart + (kLongestName - suffix.size());
        while (stemEnd > nameStart && IsContinuationByte(target[stemEnd])) {
            --stemEnd;
        }
    }
    return target.substr(0, stemEnd) + suffix;
}

bool SyncPath(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0;
    return ::close(descriptor) == 0 && synced;
}

// Every byte of `in` written to `out`; false on a failed read or write.
bool CopyStream(FILE* in, WholeFile& out) {
    char block[65536];
    std::size_t read = 0;
    while ((read = std::fread(block, 1, sizeof(block), in)) > 0) {
        if (!out.Write(block, read)) {
            return false;
        }
    }
    return std::ferror(in) == 0;
}

}  // namespace

WholeFile::WholeFile(std::string target, bool keepExtension)
    : target_(std::move(target)),
      temporary_(TemporaryNameFor(target_, keepExtension)),
      keepExtension_(keepExtension) {}

WholeFile::~WholeFile() {
    if (!committed_) {
        Discard();
    }
}

bool WholeFile::Open() {
    if (file_ != nullptr || committed_ || discarded_ || target_.empty()) {
        return false;
    }
    if (appendsInPlace_) {
        const int descriptor = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        file_ = descriptor < 0 ? nullptr : ::fdopen(descriptor, "ab");
        if (file_ == nullptr && descriptor >= 0) {
            ::close(descriptor);
        }
        return file_ != nullptr;
    }
    // A name another writer holds (one in another library's copy of this helper) is never shared.
    int descriptor = -1;
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
        descriptor = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            return false;
        }
        if (descriptor < 0) {
            temporary_ = TemporaryNameFor(target_, keepExtension_);
        }
    }
    if (descriptor < 0) {
        return false;
    }
    file_ = ::fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        ::close(descriptor);
        ::unlink(temporary_.c_str());
        return false;
    }
    return true;
}

bool WholeFile::Write(const void* data, std::size_t size) {
    if (file_ == nullptr || failed_) {
        failed_ = true;
        return false;
    }
    if (size == 0) {
        return true;
    }
    if (data == nullptr || std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        return false;
    }
    return true;
}

bool WholeFile::Commit() {
    if (file_ == nullptr || committed_) {
        Discard();
        return false;
    }
    const bool closed = CloseChecked();
    if (!closed || failed_) {
        Discard();
        return false;
    }
    return appendsInPlace_ ? KeepAppended() : RenameOverTarget();
}

bool WholeFile::CommitWritten(bool written) {
    if (committed_ || file_ != nullptr || !written || !SyncPath(temporary_)) {
        Discard();
        return false;
    }
    return appendsInPlace_ ? KeepAppended() : RenameOverTarget();
}

bool WholeFile::Retarget(std::string target) {
    if (committed_ || discarded_ || appendsInPlace_ || target.empty()) {
        return false;
    }
    target_ = std::move(target);
    return true;
}

bool WholeFile::StartFromTargetFor(const char* mode) {
    const bool appends = mode != nullptr && mode[0] == 'a';
    const bool updates = mode != nullptr && mode[0] == 'r';
    if (!appends && !updates) {
        return mode != nullptr;
    }
    if (file_ != nullptr || committed_ || discarded_ || appendsInPlace_) {
        return false;
    }
    struct stat info {};
    if (appends && ::stat(target_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        appendsInPlace_ = true;
        earlierLength_ = static_cast<long long>(info.st_size);
        temporary_ = target_;
        return true;
    }
    FILE* in = std::fopen(target_.c_str(), "rb");
    if (in == nullptr) {
        return appends && errno == ENOENT;
    }
    bool copied = Open() && CopyStream(in, *this);
    std::fclose(in);
    copied = file_ != nullptr && CloseChecked() && copied && !failed_;
    if (!copied) {
        Discard();
    }
    return copied;
}

bool WholeFile::CloseChecked() {
    bool good = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    good = ::fsync(::fileno(file_)) == 0 && good;
    good = std::fclose(file_) == 0 && good;
    file_ = nullptr;
    return good;
}

bool WholeFile::RenameOverTarget() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Discard();
        return false;
    }
    committed_ = true;
    return true;
}

// The appended bytes were written, flushed and synced: the target keeps them.
bool WholeFile::KeepAppended() {
    committed_ = true;
    return true;
}

void WholeFile::Discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (committed_ || discarded_) {
        return;
    }
    discarded_ = true;
    if (!appendsInPlace_) {
        ::unlink(temporary_.c_str());
        return;
    }
    // Whatever part of the append reached the file goes again; the cut is synced so that the disk
    // holds the file as it was.
    if (::truncate(target_.c_str(), static_cast<off_t>(earlierLength_)) == 0) {
        SyncPath(target_);
    }
}

bool WriteWholeFile(const std::string& target, const void* data, std::size_t size) {
    WholeFile file(target);
    return file.Open() && file.Write(data, size) && file.Commit();
}

bool CopyWholeFile(const std::string& source, const std::string& target) {
    FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    WholeFile file(target);
    const bool copied = file.Open() && CopyStream(in, file);
    std::fclose(in);
    return copied && file.Commit();
}

}  // namespace platform
