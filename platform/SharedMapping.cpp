#include "platform/SharedMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool reserveFileRoom(int fd, std::size_t size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        return false;
    }
    // ftruncate makes a sparse file: only the allocation finds out whether the folder holds it.
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (error != 0) {
        errno = error;
        return false;
    }
    return true;
}

void* mapReservedFile(int fd, std::size_t size) {
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : view;
}

}  // namespace platform
