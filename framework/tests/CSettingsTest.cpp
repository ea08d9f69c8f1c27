/*
 * Checks which file the settings are loaded from, an install folder's settings.json or the one an
 * environment variable names, and what the getters return when a value is absent or of another
 * type. The fixture writes its files into a run folder of its own and unsets the variable around
 * each test, so neither the caller's environment nor an earlier test picks the file. FromText
 * covers parsing without a file.
 */
#include "framework/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "platform/RunFolder.h"

namespace {

using Foundation::CSettings;

class CSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { ::unsetenv(CSettings::kPathVariable); }
    void TearDown() override { ::unsetenv(CSettings::kPathVariable); }
    void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    const platform::RunFolder own_{"settings-test"};
    // Refers into `own_`, so it has to be declared after it.
    const std::filesystem::path& folder_ = own_.Path();
};

TEST_F(CSettingsTest, MissingFileMeansDefaults) {
    CSettings settings = CSettings::LoadFor(folder_.string());
    EXPECT_FALSE(settings.loaded());
    // An absent file is no error: `loaded` is false but no reason is given, unlike for a file that
    // exists and cannot be used.
    EXPECT_TRUE(settings.error().empty());
    EXPECT_EQ(settings.path(), (folder_ / "settings.json").string());
    EXPECT_EQ(settings.GetString("busDebugLog", "fallback"), "fallback");
    EXPECT_EQ(settings.GetInt("port", 7), 7);
}

TEST_F(CSettingsTest, ReadsTheInstallFolderFile) {
    Write(folder_ / "settings.json", R"({"busDebugLog": "/srv/pages/x.log", "port": 5, "flag": true})");
    CSettings settings = CSettings::LoadFor(folder_.string());
    EXPECT_TRUE(settings.loaded());
    EXPECT_EQ(settings.GetString("busDebugLog", ""), "/srv/pages/x.log");
    EXPECT_EQ(settings.GetInt("port", 0), 5);
    EXPECT_TRUE(settings.GetBool("flag", false));
}

TEST_F(CSettingsTest, EnvironmentNamesAnotherFile) {
    Write(folder_ / "settings.json", R"({"port": 1})");
    Write(folder_ / "other.json", R"({"port": 2})");
    ::setenv(CSettings::kPathVariable, (folder_ / "other.json").c_str(), 1);
    EXPECT_EQ(CSettings::LoadFor(folder_.string()).GetInt("port", 0), 2);
}

TEST_F(CSettingsTest, BadFilesGiveDefaultsWithAReason) {
    // The second and third texts are valid JSON but no object, and the last is an empty file; each
    // has to give a reason.
    const char* texts[] = {"{ not json", "[1, 2]", "\"text\"", ""};
    for (const char* text : texts) {
        Write(folder_ / "settings.json", text);
        CSettings settings = CSettings::LoadFor(folder_.string());
        EXPECT_FALSE(settings.loaded()) << text;
        EXPECT_FALSE(settings.error().empty()) << text;
        EXPECT_EQ(settings.GetString("busDebugLog", "d"), "d");
    }
}

TEST_F(CSettingsTest, WrongTypesFallBack) {
    // Values are not converted: the text "80" is no int and the number 1 is no bool, so the
    // fallbacks 9 and false come back.
    CSettings settings = CSettings::FromText(R"({"busDebugLog": 3, "port": "80", "flag": 1})");
    EXPECT_EQ(settings.GetInt("port", 9), 9);
    EXPECT_FALSE(settings.GetBool("flag", false));
    EXPECT_EQ(settings.GetString(nullptr, "n"), "n");
    EXPECT_EQ(settings.GetString("busDebugLog", "d"), "d");
    EXPECT_EQ(settings.GetStringList("busDebugLog", {"d"}), std::vector<std::string>{"d"});
}

TEST_F(CSettingsTest, StringListsKeepOnlyTheirTexts) {
    CSettings settings =
        CSettings::FromText(R"({"origins": ["http://a", 3, "http://b", null], "empty": []})");
    EXPECT_EQ(settings.GetStringList("origins", {}), (std::vector<std::string>{"http://a", "http://b"}));
    // A list that is present but empty wins over the fallback; only an absent key or a wrong type
    // brings that in.
    EXPECT_TRUE(settings.GetStringList("empty", {"x"}).empty());
    EXPECT_EQ(settings.GetStringList("absent", {"x"}), std::vector<std::string>{"x"});
    EXPECT_TRUE(settings.Root().isMember("origins"));
    EXPECT_TRUE(CSettings().Root().isObject());
}

TEST_F(CSettingsTest, TooDeepADocumentGivesDefaults) {
    // The brackets are balanced, so only the depth, one object and 200 arrays, can cause the
    // refusal.
    std::string deep = "{\"a\": " + std::string(200, '[') + std::string(200, ']') + "}";
    CSettings settings = CSettings::FromText(deep);
    EXPECT_FALSE(settings.loaded());
    EXPECT_FALSE(settings.error().empty());
}

TEST_F(CSettingsTest, UserDataFolderFollowsTheEnvironment) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    // Copied at once, because a later setenv may invalidate the pointer from getenv; after that
    // `savedData` serves only as a null check.
    std::string saved = savedData ? savedData : "";
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    EXPECT_EQ(CSettings::UserDataFolder(), (folder_ / "pushport").string());
    const char* home = std::getenv("HOME");
    const bool absoluteHome = home != nullptr && home[0] == '/';
    // A relative data folder would follow the working folder: it is passed over.
    ::setenv("XDG_DATA_HOME", "relative", 1);
    if (absoluteHome) {
        EXPECT_EQ(CSettings::UserDataFolder(), std::string(home) + "/.local/share/pushport");
    }
    ::unsetenv("XDG_DATA_HOME");
    if (absoluteHome) {
        EXPECT_EQ(CSettings::UserDataFolder(), std::string(home) + "/.local/share/pushport");
    }
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (savedData) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    }
}

}  // namespace
