#include "platform/process/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/NamedMutex.h"
#include "platform/SharedMapping.h"

namespace platform {

namespace {

// Maps the whole object behind fd; closes fd in every case.
unsigned char* mapWhole(int fd, std::size_t size) {
    void* view = mapReservedFile(fd, size);
    const int error = errno;
    ::close(fd);
    errno = error;
    return static_cast<unsigned char*>(view);
}

// Regions share the namespace of the named mutexes: a process given a folder of its own for those
// (PP_NAMED_OBJECTS_DIR, as each test tree and launcher test has) gets regions of its own too, so two
// trees running the same helper program at once never open each other's channel. The folder goes
// into the name as a hash: shm names are short and hold no '/'.
std::string namespaceTag() {
    const char* folder = std::getenv("PP_NAMED_OBJECTS_DIR");
    if (folder == nullptr || *folder == '\0') {
        return "";
    }
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char* c = folder; *c != '\0'; ++c) {
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    }
    char tag[24];
    std::snprintf(tag, sizeof(tag), "%016llx-", static_cast<unsigned long long>(hash));
    return tag;
}

// shm_open names a file of its folder: the name after the '/' holds at most this many bytes.
constexpr std::size_t kMaxObjectNameBytes = 255;

// The object's name, or "" (errno ENAMETOOLONG) when it is longer than a file name may be.
std::string objectNameWithinLimit(const std::string& name) {
    std::string object = SharedMemory::objectName(name);
    if (object.size() - 1 > kMaxObjectNameBytes) {
        errno = ENAMETOOLONG;
        return "";
    }
    return object;
}

}  // namespace

const char* SharedMemory::SystemFolder() {
    return "/dev/shm";
}

std::string SharedMemory::objectName(const std::string& name) {
    return "/pp-" + namespaceTag() + NamedMutex::encodedName(name);
}

SharedMemory::SharedMemory(std::string name, std::string object, unsigned char* data, std::size_t size,
                           bool owner)
    : name_(std::move(name)), object_(std::move(object)), data_(data), size_(size), owner_(owner) {}

SharedMemory::~SharedMemory() {
    ::munmap(data_, size_);
    if (owner_) {
        ::shm_unlink(object_.c_str());
    }
}

std::unique_ptr<SharedMemory> SharedMemory::create(const std::string& name, std::size_t size,
                                                   bool* alreadyExisted) {
    if (alreadyExisted != nullptr) {
        *alreadyExisted = false;
    }
    if (name.empty() || size == 0) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string object = objectNameWithinLimit(name);
    if (object.empty()) {
        return nullptr;
    }
    int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
        if (alreadyExisted != nullptr) {
            *alreadyExisted = true;
        }
        std::unique_ptr<SharedMemory> existing = open(name);
        if (existing && existing->size() >= size) {
            return existing;
        }
        errno = existing ? EINVAL : errno;
        return nullptr;
    }
    if (fd < 0) {
        return nullptr;
    }
    // A region whose room the folder (/dev/shm) does not have fails here, not at its first write.
    if (!reserveFileRoom(fd, size)) {
        const int error = errno;
        ::close(fd);
        ::shm_unlink(object.c_str());
        errno = error;
        return nullptr;
    }
    unsigned char* data = mapWhole(fd, size);
    if (data == nullptr) {
        const int error = errno;
        ::shm_unlink(object.c_str());
        errno = error;
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(name, object, data, size, true));
}

std::unique_ptr<SharedMemory> SharedMemory::open(const std::string& name) {
    if (name.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string object = objectNameWithinLimit(name);
    if (object.empty()) {
        return nullptr;
    }
    int fd = ::shm_open(object.c_str(), O_RDWR, 0600);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    unsigned char* data = mapWhole(fd, size);
    if (data == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(name, std::move(object), data, size, false));
}

}  // namespace platform
