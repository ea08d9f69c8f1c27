// Settings of the web service: defaults, and what a settings document may change.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/Settings.h"
#include "platform/RunFolder.h"
#include "webservice/CServiceConfig.h"

namespace HttpServer {
namespace {

// Settings reach CServiceConfig in two ways here: Load reads a file or the environment, and
// ApplySettings takes a parsed JSON document. The tests check that valid values replace the
// defaults and that unusable ones leave the field as it was. Environment variables belong to the
// whole process, so each test sets what it needs before Load and removes or restores it
// afterwards. Settings files are written into a run folder of the test's own.
TEST(CServiceConfigTest, DefaultsWithoutAFile) {
    ::unsetenv("PUSHPORT_SETTINGS");
    const CServiceConfig config = CServiceConfig::Load("/nonexistent-folder");
    EXPECT_EQ(config.scrambleKey, CServiceConfig::kDefaultScrambleKey);
    EXPECT_EQ(config.maxFrameBytes, 4u << 20);
    EXPECT_EQ(config.pendingConnectionLimit, 256u);
    EXPECT_TRUE(config.allowedOrigins.empty());
    ASSERT_EQ(config.pictureFolders.size(), 1u);
    EXPECT_EQ(config.pictureFolders[0], Foundation::CSettings::UserDataFolder());
}

TEST(CServiceConfigTest, UserDataFolderFollowsTheEnvironment) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied at once, because a later setenv may invalidate the text that getenv pointed to. From
    // here on, saved serves just to tell whether the variable existed.
    const std::string kept = saved != nullptr ? saved : "";
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(Foundation::CSettings::UserDataFolder(), "/srv/data/pushport");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    // A relative path does not count as a data folder, so the result must come from somewhere
    // else.
    EXPECT_NE(Foundation::CSettings::UserDataFolder(), "relative/pushport");
    // An unset variable and an empty one are different states, so the variable is removed if it
    // was not there before.
    if (saved != nullptr) {
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST(CServiceConfigTest, ValidValuesApplyAndInvalidOnesKeepTheDefault) {
    Json::Value settings;
    // Five characters are refused as a key and the default stays; the 32 characters further down
    // are accepted.
    settings["webSocketScrambleKey"] = "short";
    settings["webSocketMaxFrameBytes"] = 1024;
    settings["webSocketMaxMessageBytes"] = -5;
    settings["allowedOrigins"].append("http://127.0.0.1:8000");
    // A number among the origins is skipped without spoiling the list, which is why one entry
    // remains.
    settings["allowedOrigins"].append(7);
    CServiceConfig config;
    config.ApplySettings(settings);
    EXPECT_EQ(config.scrambleKey, CServiceConfig::kDefaultScrambleKey);
    EXPECT_EQ(config.maxFrameBytes, 1024u);
    // The -5 was refused, so the default of 8 * 1,048,576 = 8,388,608 bytes remains.
    EXPECT_EQ(config.maxMessageBytes, 8u << 20);
    ASSERT_EQ(config.allowedOrigins.size(), 1u);

    settings["webSocketScrambleKey"] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    config.ApplySettings(settings);
    EXPECT_EQ(config.scrambleKey, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
}

TEST(CServiceConfigTest, FileNamedByTheEnvironment) {
    const platform::RunFolder own("service-config-test");
    const auto path = own.Path() / "settings.json";
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before Load opens the file.
    std::ofstream(path)
        << R"({"httpIdleTimeoutSeconds": 7, "requestHeadTimeoutMs": 250, "pictureFolders": ["/srv/pics"],)"
        << R"( "pendingConnectionLimit": 40})";
    ::setenv("PUSHPORT_SETTINGS", path.c_str(), 1);
    // The folder passed here plays no part once the variable names a file.
    const CServiceConfig config = CServiceConfig::Load("/ignored");
    ::unsetenv("PUSHPORT_SETTINGS");
    // The setting is in seconds and the field in milliseconds: 7 becomes 7000. The head timeout
    // below is in milliseconds on both sides and stays 250.
    EXPECT_EQ(config.httpIdleTimeoutMs, 7000);
    EXPECT_EQ(config.requestHeadTimeoutMs, 250);
    EXPECT_EQ(config.pendingConnectionLimit, 40u);
    // The list from the file replaces the default folder and is not added to it.
    ASSERT_EQ(config.pictureFolders.size(), 1u);
    EXPECT_EQ(config.pictureFolders[0], "/srv/pics");
}

TEST(CServiceConfigTest, ScreenPictureIsOffUnlessTheSettingsOrTheEnvironmentTurnItOn) {
    const platform::RunFolder own("service-config-screen");
    const auto path = own.Path() / "settings.json";
    std::ofstream(path) << R"({"screenPicture": true, "screenPicturesPerSecond": 12})";
    ::setenv("PUSHPORT_SETTINGS", path.c_str(), 1);
    ::unsetenv(CServiceConfig::kScreenPictureVariable);
    // Both variables matter to Load, so the screen variable is cleared first and the file alone
    // decides.
    const CServiceConfig fromFile = CServiceConfig::Load("/ignored");
    ::setenv(CServiceConfig::kScreenPictureVariable, "0", 1);
    // The file still says true, but 0 in the environment wins over it.
    const CServiceConfig turnedOff = CServiceConfig::Load("/ignored");
    ::unsetenv("PUSHPORT_SETTINGS");
    ::setenv(CServiceConfig::kScreenPictureVariable, "1", 1);
    // No settings file takes part here; the variable alone is enough to turn the picture on.
    const CServiceConfig turnedOn = CServiceConfig::Load("/nonexistent-folder");
    ::unsetenv(CServiceConfig::kScreenPictureVariable);
    EXPECT_FALSE(CServiceConfig().screenPicture);
    EXPECT_EQ(CServiceConfig().screenPicturesPerSecond, 5);
    EXPECT_TRUE(fromFile.screenPicture);
    EXPECT_EQ(fromFile.screenPicturesPerSecond, 12);
    EXPECT_FALSE(turnedOff.screenPicture);
    EXPECT_TRUE(turnedOn.screenPicture);

    Json::Value settings;
    // A string is not taken for a boolean, and a rate of 0 is out of range, so both fields keep
    // their defaults of false and 5.
    settings["screenPicture"] = "yes";
    settings["screenPicturesPerSecond"] = 0;
    CServiceConfig config;
    config.ApplySettings(settings);
    EXPECT_FALSE(config.screenPicture);
    EXPECT_EQ(config.screenPicturesPerSecond, 5);
}

TEST(CServiceConfigTest, BrokenFileMeansDefaults) {
    const platform::RunFolder own("service-config-broken");
    const auto path = own.Path() / "settings.json";
    std::ofstream(path) << "{ not json";
    ::setenv("PUSHPORT_SETTINGS", path.c_str(), 1);
    // A file that does not parse makes Load fall back to the defaults, not fail.
    const CServiceConfig config = CServiceConfig::Load("/ignored");
    ::unsetenv("PUSHPORT_SETTINGS");
    EXPECT_EQ(config.requestHeadTimeoutMs, 10000);
    EXPECT_EQ(config.httpIdleTimeoutMs, 30000);
}

}  // namespace
}  // namespace HttpServer
