/*
 * Checks how the path of the debug log is chosen: a non-empty text under busDebugLog is taken as
 * it stands, and otherwise a file in the user data folder is used. The second test changes the
 * environment of the whole process and puts it back at its end.
 */
#include "bus/HublineSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include "platform/RunFolder.h"

namespace {

using Foundation::CSettings;

TEST(HublineSettingsTest, DebugLogPathIsTheSettingWhenItIsAText) {
    EXPECT_EQ(BusDebugLogPath(CSettings::FromText(R"({"busDebugLog": "/srv/pages/x.log"})")),
              "/srv/pages/x.log");
    // Not a text, or empty: the data-folder default.
    const std::string fallback = CSettings::UserDataFolder() + "/Glasspane_WQ.log";
    EXPECT_EQ(BusDebugLogPath(CSettings::FromText(R"({"busDebugLog": 3})")), fallback);
    EXPECT_EQ(BusDebugLogPath(CSettings::FromText(R"({"busDebugLog": ""})")), fallback);
}

TEST(HublineSettingsTest, DefaultDebugLogLivesInTheUserDataFolder) {
    const platform::RunFolder own("hubline-settings-test");
    const std::filesystem::path& folder = own.Path();
    const char* savedData = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv. The pointer's nullness still
    // tells an unset variable from an empty one.
    std::string saved = savedData ? savedData : "";
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    EXPECT_EQ(BusDebugLogPath(CSettings()), (folder / "pushport" / "Glasspane_WQ.log").string());
    if (savedData) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
