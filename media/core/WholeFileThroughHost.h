#pragma once
// A file written whole or not at all through the host's file service (so the host's write and close
// are the ones that count): the bytes go to the helper's temporary beside the path, and the temporary
// replaces the file only once every write and the close went well. Nothing is left behind otherwise.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "interfaces/ILocalFileSystemSet.h"

namespace Avcore {

// `write` fills the open temporary and answers the count it wrote, or -1 for a short write. A mode
// that keeps a file's bytes ("a...", "r+...") starts from the file's present bytes. The count, or -1
// when the file was left as it was (also when the set lacks a slot it needs).
int WriteWholeThroughHost(Partsdeck::ILocalFileSystemSet& files, const std::string& path, const char* mode,
                          const std::function<int(FILE*)>& write);

// The `size` bytes as the file `path` ("wb"); true when written whole.
bool WriteBytesWholeThroughHost(Partsdeck::ILocalFileSystemSet& files, const std::string& path,
                                const void* data, std::size_t size);

}  // namespace Avcore
