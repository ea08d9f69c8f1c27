/*
 * Checks how a version is cut out of one line of text and how it is read from the plugin.data file
 * of a folder. Two rules exist for a line without a colon; with a colon both give the same text.
 */
#include "framework/VersionText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "platform/RunFolder.h"

namespace {

using Foundation::VersionRule;

TEST(VersionTextTest, RulesDifferOnlyOnALineWithoutAColon) {
    struct Case {
        const char* line;
        const char* bus;
        const char* pageHost;
    };
    // One character after the colon is skipped and a closing quote is dropped. In the second case
    // the skipped character is the space, so the opening quote stays in the result. Without a
    // colon, one rule gives nothing and the other starts at the second character.
    const Case cases[] = {
        {R"("version":"3.0.0.1")", "3.0.0.1", "3.0.0.1"},
        {R"("version": "3.0")", "\"3.0", "\"3.0"},
        {"version: 3.1", "3.1", "3.1"},
        {"a:", "", ""},
        {"", "", ""},
        {"x", "", ""},
        {R"("3.0.0.1")", "", "3.0.0.1"},
        {"no colon here", "", "o colon here"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(Foundation::VersionFromLine(each.line, VersionRule::kEmptyWithoutColon), each.bus)
            << each.line;
        EXPECT_EQ(Foundation::VersionFromLine(each.line, VersionRule::kSecondCharacterWithoutColon),
                  each.pageHost)
            << each.line;
    }
}

TEST(VersionTextTest, ReadsTheFirstLineOfTheFolderFile) {
    const platform::RunFolder own("version-text-test");
    const std::filesystem::path& folder = own.Path();
    // The folder is still empty here, and a missing file gives no value instead of an empty text.
    EXPECT_FALSE(Foundation::ReadVersionText(folder.string(), VersionRule::kEmptyWithoutColon).has_value());
    // Binary mode writes the carriage return as given; neither it nor the second line may show up
    // in the version.
    std::ofstream(folder / "plugin.data", std::ios::binary) << "\"version\":\"3.2\"\r\nsecond line\n";
    EXPECT_EQ(Foundation::ReadVersionText(folder.string(), VersionRule::kEmptyWithoutColon), "3.2");
    EXPECT_EQ(Foundation::ReadVersionText(folder.string(), VersionRule::kSecondCharacterWithoutColon), "3.2");
}

}  // namespace
