#pragma once
// The point-matching library's trace file: lines appended and the file closed again within each
// call; when it cannot be opened nothing is written. Its path is the setting "pairkernelTraceFile"
// (default: Zor_camera_internal_param.txt in the system's data folder).
#include <string>
#include <vector>

#include "framework/SystemFiles.h"

namespace Pairkernel {

inline constexpr const char* kTraceFileSetting = Foundation::kPairkernelTraceKey;
inline constexpr const char* kTraceFileName = Foundation::kPairkernelTraceFileName;

std::string TraceFilePath();
void AppendTraceLines(const std::vector<std::string>& lines);
std::string AddressText(const void* address);

}  // namespace Pairkernel
