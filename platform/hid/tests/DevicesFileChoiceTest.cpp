// Which devices file the simulated bus reads when HID_DEVICES names none: the settings' "hidDevices"
// (relative to the install folder unless absolute), else Sdkshelf/hid.json of the install folder.
// The choice is made once per process, so each case runs in a child process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ModulePath.h"
#include "platform/RunFolder.h"
#include "platform/hid/SimulatedBus.h"

namespace {

void InstallFolderAnchor() {}

// The install folder of this program, which the bus is linked into.
std::string InstallFolder() {
    return platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&InstallFolderAnchor));
}

struct ChoiceCase {
    const char* name;
    const char* settingsText;  // null: no settings file
    std::string expected;      // relative to the install folder unless absolute
};

// In a child: the settings file holds `settingsText`; exits 0 when the bus chose `expected`.
[[noreturn]] void ChooseAndExit(const std::filesystem::path& settings, const ChoiceCase& choice) {
    ::unsetenv("HID_DEVICES");
    ::setenv("PUSHPORT_SETTINGS", settings.c_str(), 1);
    if (choice.settingsText != nullptr) {
        std::ofstream(settings, std::ios::binary) << choice.settingsText;
    }
    const std::string expected =
        choice.expected[0] == '/' ? choice.expected : InstallFolder() + "/" + choice.expected;
    const std::string chosen = platform::hid::SimulatedBus::DevicesFile();
    std::fprintf(stderr, "chosen %s, expected %s\n", chosen.c_str(), expected.c_str());
    std::_Exit(chosen == expected ? 0 : 1);
}

TEST(DevicesFileChoiceTest, SettingsNameTheFileElseTheInstallFolderHoldsIt) {
    const ChoiceCase cases[] = {
        {"relative", R"({"hidDevices": "custom/hid.json"})", "custom/hid.json"},
        {"absolute, trailing comma", R"({"hidDevices": "/srv/hid.json",})", "/srv/hid.json"},
        {"not a text", R"({"hidDevices": 5})", "Sdkshelf/hid.json"},
        {"empty", R"({"hidDevices": ""})", "Sdkshelf/hid.json"},
        {"no object", R"(["hidDevices"])", "Sdkshelf/hid.json"},
        {"does not parse", R"({"hidDevices": )", "Sdkshelf/hid.json"},
        {"no settings file", nullptr, "Sdkshelf/hid.json"},
    };
    const platform::RunFolder own("hid-choice");
    const std::filesystem::path& folder = own.Path();
    int index = 0;
    for (const ChoiceCase& choice : cases) {
        SCOPED_TRACE(choice.name);
        const std::filesystem::path settings = folder / ("settings-" + std::to_string(index++) + ".json");
        EXPECT_EXIT(ChooseAndExit(settings, choice), ::testing::ExitedWithCode(0), "chosen");
    }
}

}  // namespace
