// The version text of "plugin.data" and the debug-log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "bus/DebugLog.h"
#include "bus/VersionText.h"
#include "platform/RunFolder.h"

namespace {

class BusTextsTest : public ::testing::Test {
  protected:
    // Binary mode keeps CR and LF as they are in the file; a file that cannot be opened gives an
    // empty text.
    std::string ReadAll(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    const platform::RunFolder own_{"bus-texts"};
    // Refers into own_, which must therefore be declared, and so constructed, first.
    const std::filesystem::path& folder_ = own_.Path();
};

// The version starts two characters after the colon. In "a:b" that is index 3, the line's length,
// so nothing is left, just as for "a:".
TEST_F(BusTextsTest, VersionFromFirstLine) {
    struct Case {
        const char* line;
        const char* version;
    };
    const Case cases[] = {
        {R"("version":"3.0.0.1")", "3.0.0.1"},
        // Without a quote after the colon: everything after the two skipped characters.
        {R"("version":x3.0.0.1)", "3.0.0.1"},
        {"version: 3.1", "3.1"},
        // A blank after the colon is one of the two skipped characters: the opening quote stays.
        {R"("version": "3.0")", "\"3.0"},
        {"no colon here", ""},
        {"a:", ""},
        {"a:b", ""},
        {"", ""},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(VersionFromLine(each.line), each.version) << each.line;
    }
}

TEST_F(BusTextsTest, VersionFileIsReadFromTheFolder) {
    EXPECT_FALSE(ReadVersionText(folder_.string()).has_value());
    // The CR LF and the second line are there to show that neither gets into the version.
    std::ofstream(folder_ / "plugin.data", std::ios::binary) << "\"version\":\"3.0.0.1\"\r\nsecond line\n";
    auto version = ReadVersionText(folder_.string());
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(*version, "3.0.0.1");
}

TEST_F(BusTextsTest, DebugLogAppendsDatedLines) {
    // The folder "deeper" does not exist yet, so the log has to create it.
    std::filesystem::path log = folder_ / "deeper" / "bus.log";
    DebugLogTo(log.string(), "CPlugin::SetTabName");
    DebugLogTo(log.string(), "tab one");
    DebugLogTo(log.string(), "");
    DebugLogTo(log.string(), nullptr);
    std::string text = ReadAll(log);
    // The body may be empty in this pattern, so an entry written for the empty or the null text
    // would show up as an extra body below.
    std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[info\] ([^\n]*)\n)");
    auto begin = std::sregex_iterator(text.begin(), text.end(), line);
    std::vector<std::string> bodies;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        bodies.push_back((*it)[1]);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"CPlugin::SetTabName", "tab one"}));
}

TEST_F(BusTextsTest, DebugLogCutsLongLinesToItsBuffer) {
    std::filesystem::path log = folder_ / "long.log";
    std::string longText(40000, 'x');
    DebugLogTo(log.string(), longText.c_str());
    // The whole entry, date and tag included, is cut to 16383 bytes.
    EXPECT_EQ(std::filesystem::file_size(log), 16u * 1024u - 1u);
}

TEST_F(BusTextsTest, DebugLogUsesTheConfiguredPath) {
    std::filesystem::path log = folder_ / "configured.log";
    SetDebugLogPath(log.string());
    EXPECT_EQ(DebugLogPath(), log.string());
    DebugLog("hello");
    EXPECT_NE(ReadAll(log).find("[info] hello\n"), std::string::npos);
}

TEST_F(BusTextsTest, DebugLogKeepsToItsCapWithOneOlderCopy) {
    std::filesystem::path log = folder_ / "capped.log";
    std::filesystem::path older = folder_ / "capped.log.1";
    // Texts that end in a line feed, as some callers' do: each entry stays one line.
    const std::string text = std::string(8 * 1024, 'y') + "\n";
    std::size_t written = 0;
    // Each text counts 8193 bytes, so the loop ends after 1152 calls; the date and tag of each
    // entry come on top of that.
    while (written < 9u * 1024u * 1024u) {
        DebugLogTo(log.string(), text.c_str());
        written += text.size();
    }
    ASSERT_TRUE(std::filesystem::exists(older));
    EXPECT_LE(std::filesystem::file_size(log), kDebugLogCapBytes);
    EXPECT_LE(std::filesystem::file_size(older), kDebugLogCapBytes);
    // The older copy must lie within 16 KiB, the size of the entry buffer, of the cap: the log may
    // not be moved away early.
    EXPECT_GT(std::filesystem::file_size(older), kDebugLogCapBytes - 16u * 1024u);
    for (const auto& path : {log, older}) {
        const std::string all = ReadAll(path);
        // Two line feeds in a row would mean that the text's own one was kept beside the entry's.
        EXPECT_EQ(all.find("\n\n"), std::string::npos) << path;
        EXPECT_EQ(all.back(), '\n') << path;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "capped.log.1.1"));
}

TEST_F(BusTextsTest, UnwritableDebugLogIsSilent) {
    // No folder can be made under /proc, so neither the log's folder nor its file can exist; the
    // test passes when the call simply returns.
    DebugLogTo("/proc/no-such-folder/x.log", "text");
    SUCCEED();
}

}  // namespace
