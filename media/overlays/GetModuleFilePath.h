#pragma once
// The full path of the media component's own library file.

namespace Avcore {

// Found once from an address of this library's code and kept in a process-wide buffer of 260
// characters; every call returns that buffer ("" when the path is unknown).
const char* GetModuleFilePath();

}  // namespace Avcore
