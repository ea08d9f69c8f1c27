#pragma once
// The one road to a writable shared mapping of a file. A store through such a mapping into room the
// file system never gave raises SIGBUS, which ends the process; so the file that backs it gets its
// room reserved when it is made, and a short folder is a failure answered at that point.
#include <cstddef>

namespace platform {

// Sizes the new, empty file of `fd` to `size` bytes and reserves every block of them. False, with
// errno set (ENOSPC for a folder short of room), when it cannot.
bool reserveFileRoom(int fd, std::size_t size);

// Maps `size` bytes of `fd` shared, readable and writable: only a file whose room `reserveFileRoom`
// reserved (by this process or the one that made it). Null, with errno set, on failure.
void* mapReservedFile(int fd, std::size_t size);

}  // namespace platform
