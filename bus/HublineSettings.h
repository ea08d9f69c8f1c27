#pragma once
// The bus library's own folder and the settings of that install folder, found once per process.
#include <string>

#include "bus/CSettings.h"

// The folder of the library that holds this code, without a trailing "/".
std::string HublineFolder();
// The settings of HublineFolder(), read on first use.
const CSettings& HublineSettings();
