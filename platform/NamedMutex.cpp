/*
 * Shares one pthread mutex between processes by mapping it from a file whose name comes from the
 * mutex's name. attach() opens the object file, and its flock state tells whether another handle
 * is open and so whether the mutex has to be set up. A second file, the guard, is locked while
 * attach() works and while the destructor removes files, so an opening cannot overlap a last
 * close. wait() and release() then work on the mapped mutex and keep a count per handle.
 */
#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/SharedMapping.h"
#include "platform/ThreadMessages.h"

namespace platform {

// Layout of the shared file: one process-shared, robust, recursive mutex.
struct NamedMutex::Block {
    pthread_mutex_t mutex;
};

namespace {

bool isWritableFolder(const char* path) {
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) && ::access(path, W_OK) == 0;
}

// Serialises creation, opening and the last close of one name across processes. The last close
// removes the guard file too, so a lock is only good on the file that still has the name.
class GuardLock {
  public:
    explicit GuardLock(const std::string& path) : path_(path) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) {
                return;
            }
            // flock() may return after the previous holder has unlinked the file; the lock is then
            // on a file that no longer has the name, so the next attempt opens the name anew.
            // After 100 attempts, or when the file cannot be opened, held() stays false.
            if (::flock(fd, LOCK_EX) == 0 && stillNamed(fd)) {
                fd_ = fd;
                return;
            }
            ::close(fd);
        }
    }
    ~GuardLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;
    bool held() const { return fd_ >= 0; }
    // While held: no other process can be between opening and locking this name.
    void removeFile() { ::unlink(path_.c_str()); }

  private:
    bool stillNamed(int fd) const {
        struct stat opened;
        struct stat named;
        return ::fstat(fd, &opened) == 0 && ::stat(path_.c_str(), &named) == 0 &&
               opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    std::string path_;
    int fd_ = -1;
};

bool initialiseMutex(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) {
        return false;
    }
    // Process-shared because the block is mapped into several processes, robust so that a dead
    // owner is reported as EOWNERDEAD, recursive so that the owner can take it again.
    bool ok = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

// pthread_mutex_timedlock() wants a point in CLOCK_REALTIME, not a duration. At 10.7 s with 2500
// ms the parts add up to 12 s and 1200000000 ns, carried to 13 s and 200000000 ns; the nanoseconds
// stay under two seconds, so one carry is enough.
timespec realtimeDeadline(std::uint32_t timeoutMs) {
    timespec at;
    ::clock_gettime(CLOCK_REALTIME, &at);
    at.tv_sec += timeoutMs / 1000;
    at.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

}  // namespace

std::string NamedMutex::encodedName(const std::string& name) {
    std::string out;
    // Unsigned, so a byte above 0x7F prints as two hex digits. '%' is escaped too: "a/b" becomes
    // "a%2Fb", while a name that is already "a%2Fb" becomes "a%252Fb".
    for (unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        if (plain) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        out += escaped;
    }
    return out;
}

std::size_t NamedMutex::blockBytes() {
    return sizeof(Block);
}

std::string NamedMutex::objectFolder() {
    const char* chosen = std::getenv("PP_NAMED_OBJECTS_DIR");
    if (chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    if (isWritableFolder("/dev/shm")) {
        return "/dev/shm";
    }
    const char* temp = std::getenv("TMPDIR");
    if (temp != nullptr && *temp != '\0') {
        return temp;
    }
    return "/tmp";
}

NamedMutex::NamedMutex(std::string name, std::string objectPath, std::string guardPath, int fd, Block* block)
    : name_(std::move(name)),
      objectPath_(std::move(objectPath)),
      guardPath_(std::move(guardPath)),
      fd_(fd),
      block_(block) {}

std::unique_ptr<NamedMutex> NamedMutex::create(const std::string& name, bool initiallyOwned,
                                               bool* alreadyExisted) {
    bool existed = false;
    auto mutex = attach(name, true, &existed);
    if (alreadyExisted != nullptr) {
        *alreadyExisted = existed;
    }
    if (mutex && initiallyOwned && !existed) {
        mutex->wait(kInfinite);
    }
    return mutex;
}

std::unique_ptr<NamedMutex> NamedMutex::open(const std::string& name) {
    return attach(name, false, nullptr);
}

// Every open handle keeps a shared lock on the object file; an exclusive lock that succeeds
// therefore means no handle is open and the contents are stale or new.
std::unique_ptr<NamedMutex> NamedMutex::attach(const std::string& name, bool mayCreate, bool* existed) {
    if (name.empty()) {
        return nullptr;
    }
    const std::string base = objectFolder() + "/pp-mutex-" + encodedName(name);
    const std::string objectPath = base + ".obj";
    const std::string guardPath = base + ".guard";
    GuardLock guard(guardPath);
    if (!guard.held()) {
        return nullptr;
    }
    const int fd = ::open(objectPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    // A flock() lock belongs to the open file, so another handle in this same process also makes
    // this attempt fail.
    const bool isNew = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The open above may have just made the file, so looking for a name must take it away again.
    if (isNew && !mayCreate) {
        ::unlink(objectPath.c_str());
        guard.removeFile();
        ::close(fd);
        return nullptr;
    }
    // A new block's room is reserved before the mutex is written into it: a short folder is a
    // failure here, and leaves neither file behind, instead of a SIGBUS at the first store.
    if (isNew && (::ftruncate(fd, 0) != 0 || !reserveFileRoom(fd, sizeof(Block)))) {
        const int error = errno;
        ::unlink(objectPath.c_str());
        guard.removeFile();
        ::close(fd);
        errno = error;
        return nullptr;
    }
    void* mapped = mapReservedFile(fd, sizeof(Block));
    if (mapped == nullptr) {
        ::close(fd);
        return nullptr;
    }
    auto* block = static_cast<Block*>(mapped);
    if (isNew && !initialiseMutex(&block->mutex)) {
        ::munmap(mapped, sizeof(Block));
        ::close(fd);
        return nullptr;
    }
    // Turns the exclusive lock of a new object into a shared one, or takes this handle's first
    // lock on an existing one. The guard is still held, so a closing handle cannot remove the file
    // in between.
    if (::flock(fd, LOCK_SH) != 0) {
        ::munmap(mapped, sizeof(Block));
        ::close(fd);
        return nullptr;
    }
    if (existed != nullptr) {
        *existed = !isNew;
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(name, objectPath, guardPath, fd, block));
}

NamedMutex::~NamedMutex() {
    // Has to come before the unmapping, since release() unlocks the mutex inside the block. The
    // loop undoes repeated takes and stops at a failed unlock.
    if (depth_ > 0 && ownerThread_ == ThreadMessages::currentThreadId()) {
        while (depth_ > 0 && release()) {
        }
    }
    ::munmap(block_, sizeof(Block));
    GuardLock guard(guardPath_);
    // With handles A and B open, closing A fails to get the exclusive lock and leaves the files;
    // closing B gets it and removes both. Files left by a process that died are treated as new by
    // the next create().
    if (guard.held() && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        ::unlink(objectPath_.c_str());
        guard.removeFile();
    }
    ::close(fd_);
}

WaitResult NamedMutex::wait(std::uint32_t timeoutMs) {
    int result;
    if (timeoutMs == kInfinite) {
        result = pthread_mutex_lock(&block_->mutex);
    } else {
        const timespec at = realtimeDeadline(timeoutMs);
        result = pthread_mutex_timedlock(&block_->mutex, &at);
    }
    if (result == 0) {
        noteOwned();
        return WaitResult::Signaled;
    }
    if (result == EOWNERDEAD) {
        // The lock is already held here. Without this call the next unlock would leave the mutex
        // unusable for good.
        pthread_mutex_consistent(&block_->mutex);
        noteOwned();
        return WaitResult::Abandoned;
    }
    if (result == ETIMEDOUT) {
        return WaitResult::Timeout;
    }
    return WaitResult::Failed;
}

void NamedMutex::noteOwned() {
    ownerThread_ = ThreadMessages::currentThreadId();
    ++depth_;
}

bool NamedMutex::release() {
    if (pthread_mutex_unlock(&block_->mutex) != 0) {
        return false;
    }
    if (depth_ > 0) {
        --depth_;
    }
    return true;
}

}  // namespace platform
