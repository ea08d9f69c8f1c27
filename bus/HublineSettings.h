#pragma once
// The bus library's own folder and the settings of that install folder, found once per process.
#include <string>

#include "framework/Settings.h"
#include "framework/SystemFiles.h"

// Key of the bus debug-log path, and the file's name in the data folder when the key is absent.
using Foundation::kBusDebugLogFileName;
using Foundation::kBusDebugLogKey;

// The folder of the library that holds this code, without a trailing "/".
std::string HublineFolder();
// The settings of HublineFolder(), read on first use.
const Foundation::CSettings& HublineSettings();
// Where the bus appends its debug lines: the setting, else the file in the user's data folder.
std::string BusDebugLogPath(const Foundation::CSettings& settings);
