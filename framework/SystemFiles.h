#pragma once
// The system's own logs and traces: where each is kept (its setting, else its place in the user's
// data folder). Their writers and the local-path rule, which never lets a page name them, both ask
// here, so the two cannot drift apart.
#include <string>
#include <vector>

#include "framework/Settings.h"

namespace Foundation {

// The bus's debug log: the setting, else this file in the user's data folder.
inline constexpr const char* kBusDebugLogKey = "busDebugLog";
inline constexpr const char* kBusDebugLogFileName = "Glasspane_WQ.log";
// The device client's log folder (it holds "plugin.log"): the setting, else "logs" in the data folder.
inline constexpr const char* kPluginLogFolderKey = "devicePluginLogFolder";
inline constexpr const char* kPluginLogFolderName = "logs";
// The point-matching library's trace file: the setting, else this file in the data folder.
inline constexpr const char* kPairkernelTraceKey = "pairkernelTraceFile";
inline constexpr const char* kPairkernelTraceFileName = "Zor_camera_internal_param.txt";
// The GPS calibration's log, in the data folder.
inline constexpr const char* kCalibrationLogFileName = "Glasspane.log";

std::string BusDebugLogFile(const CSettings& settings);
std::string DevicePluginLogFolder(const CSettings& settings);
std::string PairkernelTraceFile(const CSettings& settings);
std::string CalibrationLogFile();

// Every log and trace above for these settings.
std::vector<std::string> SystemLogPaths(const CSettings& settings);

}  // namespace Foundation
