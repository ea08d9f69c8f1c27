/*
 * Works out each log's place afresh on every call from the settings and the environment, keeping
 * nothing between calls.
 */
#include "framework/SystemFiles.h"

namespace Foundation {
namespace {

std::string InDataFolder(const char* name) {
    return CSettings::UserDataFolder() + "/" + name;
}

}  // namespace

std::string BusDebugLogFile(const CSettings& settings) {
    // A setting of "" counts as unset here, so the default file is used.
    const std::string configured = settings.GetString(kBusDebugLogKey, "");
    return configured.empty() ? InDataFolder(kBusDebugLogFileName) : configured;
}

std::string DevicePluginLogFolder(const CSettings& settings) {
    return settings.GetString(kPluginLogFolderKey, InDataFolder(kPluginLogFolderName));
}

std::string PairkernelTraceFile(const CSettings& settings) {
    return settings.GetString(kPairkernelTraceKey, InDataFolder(kPairkernelTraceFileName));
}

std::string CalibrationLogFile() {
    return InDataFolder(kCalibrationLogFileName);
}

// Built by hand: a log added to this module must be added here too, or the path rule will not know
// it. The second entry is a folder, the others are files.
std::vector<std::string> SystemLogPaths(const CSettings& settings) {
    return {BusDebugLogFile(settings), DevicePluginLogFolder(settings), PairkernelTraceFile(settings),
            CalibrationLogFile()};
}

}  // namespace Foundation
