// Fuzz target: any bytes as the settings file, every key read through every typed getter the
// libraries use. A text that does not parse gives the defaults (an empty object) and a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Foundation::CSettings settings = Foundation::CSettings::FromText(text);
    if (!settings.Root().isObject()) {
        __builtin_trap();
    }
    if (!settings.loaded() && (settings.error().empty() || settings.Root().size() != 0)) {
        __builtin_trap();
    }
    for (const std::string& key : settings.Root().getMemberNames()) {
        settings.GetString(key.c_str(), "fallback");
        settings.GetInt(key.c_str(), -1);
        settings.GetBool(key.c_str(), false);
        settings.GetStringList(key.c_str(), {"fallback"});
    }
    settings.GetString("absent", "");
    return 0;
}
