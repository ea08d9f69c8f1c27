/*
 * Tests the log from the formatted line to the files on disk. A fixed clock and thread id make
 * each prefix predictable, and a hook captures the lines as they are given out. File tests point
 * the settings at a temporary folder, log a few lines and compare whole file contents. Hooks,
 * settings, level and line state belong to the process, so the fixture sets them up and puts them
 * back around each test.
 */
#include "infra/base/PrintLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"

using namespace General::Infra;

namespace {

// Kept outside fixedClock because the log takes a plain function without an object; a test changes
// the day here to let midnight pass.
std::atomic<int> g_day{14};

LineTime fixedClock() {
    LineTime time;
    time.year = 2026;
    time.month = 12;
    time.day = g_day.load();
    time.dayOfWeek = 1;
    time.hour = 14;
    time.minute = 3;
    time.second = 7;
    time.millisecond = 250;
    return time;
}

int fixedThreadId() {
    return 5236;
}

class LineCapture {
  public:
    // Copies the text, so the capture does not depend on how long the caller's buffer stays valid.
    void onLine(const char* line) {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PrintLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setLogClock(&fixedClock);
        setLogThreadId(&fixedThreadId);
        g_day = 14;
        ASSERT_TRUE(addLogHook(LogHook(&m_capture, &LineCapture::onLine)));
        // An unfinished line left by an earlier test would make the first line here come out
        // without its prefix.
        ASSERT_TRUE(isLogAtLineStart());
    }
    void TearDown() override {
        // The hook points to m_capture, which is destroyed right after TearDown, so it has to be
        // gone by then.
        removeLogHook(LogHook(&m_capture, &LineCapture::onLine));
        // Drops the path into m_folder before the folder is removed with the fixture.
        setLogFileSettings(LogFileSettings());
        setPrintLogLevel(kLogLevelInfo);
        setLogClock(nullptr);
        setLogThreadId(nullptr);
    }

    // Logs with a fixed source position, which appears in the prefix as Thread:271: the folders of
    // the path are left out. The text goes through "%s", so percent signs in it are not read as a
    // format. Returns the result of printLog.
    int logThread(int level, const char* tag, const char* text) {
        return printLog(level, "Unknown", ".\\Src\\Infra3\\Thread", "General::Infra::CThread::f", 271, tag,
                        "%s", text);
    }

    // Settings for a log that is renamed when full. The search pattern ends in a star so that it
    // matches run.log and its dated successors alike.
    LogFileSettings rotatingFile(int maxFileSize) {
        LogFileSettings settings;
        settings.path = m_folder.file("run.log");
        settings.searchPattern = m_folder.file("run.log*");
        settings.singleFile = false;
        settings.maxFileSize = maxFileSize;
        return settings;
    }

    LineCapture m_capture;
    TempFolder m_folder;
};

}  // namespace

TEST_F(PrintLogTest, InfoLinePrefix) {
    const int length = logThread(kLogLevelInfo, "Unknown", "started\n");
    const std::string expected = "[14:03:07 info Unknown 5236 Thread:271]started\n";
    // The returned length includes the prefix and the newline.
    EXPECT_EQ(length, static_cast<int>(expected.size()));
    ASSERT_EQ(m_capture.lines().size(), 1u);
    EXPECT_EQ(m_capture.lines()[0], expected);
}

TEST_F(PrintLogTest, LevelNamesAndVersionTags) {
    struct Case {
        int level;
        const char* tag;
        const char* prefix;
    };
    // An empty tag, a null tag and "Unknown" all leave the version out; another tag is added after
    // a colon.
    const Case cases[] = {
        {kLogLevelFatal, "Unknown", "[14:03:07 fatal Unknown 5236 Thread:271]"},
        {kLogLevelError, "", "[14:03:07 error Unknown 5236 Thread:271]"},
        {kLogLevelWarn, nullptr, "[14:03:07 warn Unknown 5236 Thread:271]"},
        {kLogLevelInfo, "2.1", "[14:03:07 info Unknown:2.1 5236 Thread:271]"},
    };
    for (const auto& c : cases) {
        logThread(c.level, c.tag, "x\n");
        EXPECT_EQ(m_capture.lines().back(), std::string(c.prefix) + "x\n");
    }
}

TEST_F(PrintLogTest, ShortFormsUseUnknownFileAndLineZero) {
    infof("a%d\n", 1);
    warnf("b\n");
    errorf("c\n");
    const auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[14:03:07 info Unknown 5236 Unknown:0]a1\n");
    EXPECT_EQ(lines[1], "[14:03:07 warn Unknown 5236 Unknown:0]b\n");
    EXPECT_EQ(lines[2], "[14:03:07 error Unknown 5236 Unknown:0]c\n");
}

TEST_F(PrintLogTest, LinesAboveThePrintLevelAreDropped) {
    EXPECT_EQ(logThread(kLogLevelTrace, "Unknown", "hidden\n"), 0);
    EXPECT_EQ(logThread(kLogLevelDebug, "Unknown", "hidden\n"), 0);
    // At this level even a fatal line is dropped.
    setPrintLogLevel(kLogLevelNone);
    EXPECT_EQ(logThread(kLogLevelFatal, "Unknown", "hidden\n"), 0);
    EXPECT_TRUE(m_capture.lines().empty());
}

TEST_F(PrintLogTest, TextWithoutNewlineIsContinuedWithoutPrefix) {
    // Each part reaches the hook by itself as soon as it is logged; the parts are not collected
    // into one line.
    logThread(kLogLevelInfo, "Unknown", "first ");
    EXPECT_FALSE(isLogAtLineStart());
    logThread(kLogLevelInfo, "Unknown", "second\n");
    const auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[14:03:07 info Unknown 5236 Thread:271]first ");
    EXPECT_EQ(lines[1], "second\n");
}

TEST_F(PrintLogTest, LongTextIsCutAndEndsTheLine) {
    const std::string text(10000, 'x');
    // The limit counts the prefix too, and one place of the capacity is not available for text.
    EXPECT_EQ(logThread(kLogLevelInfo, "Unknown", text.c_str()), kLogLineCapacity - 1);
    // The text had no newline of its own, yet the cut line counts as finished, so the next one
    // gets a prefix again.
    EXPECT_TRUE(isLogAtLineStart());
    logThread(kLogLevelInfo, "Unknown", "next\n");
    const auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(kLogLineCapacity - 1));
    EXPECT_EQ(lines[1], "[14:03:07 info Unknown 5236 Thread:271]next\n");
}

TEST_F(PrintLogTest, HooksAreUniqueAndRemovedOnce) {
    const LogHook hook(&m_capture, &LineCapture::onLine);
    EXPECT_FALSE(addLogHook(hook));
    EXPECT_TRUE(removeLogHook(hook.function(), hook.object(), hook.kind()));
    EXPECT_FALSE(removeLogHook(hook));
    // Adds the hook again, which also shows that removal leaves nothing behind that would block
    // it.
    EXPECT_TRUE(addLogHook(hook));
}

TEST_F(PrintLogTest, WithoutPathNoFileIsWritten) {
    EXPECT_EQ(writeLogFile("line\n", 5, nullptr), -1);
    const LineTime time = fixedClock();
    EXPECT_EQ(writeLogFile("line\n", 5, &time), -1);
    logThread(kLogLevelInfo, "Unknown", "line\n");
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.path()));
}

TEST_F(PrintLogTest, RotationMakesANewDatedFileAtTheSizeLimit) {
    // A line here is 39 bytes of prefix, 41 of text and a newline, 81 in all. The file holds 81
    // bytes before the second line, still under 100, and 162 before the third, which therefore
    // starts a new file. The size is tested before writing, so a file may pass the limit by its
    // last line.
    setLogFileSettings(rotatingFile(100));
    const std::string text(40, 'a');
    for (int i = 0; i < 3; ++i) {
        logThread(kLogLevelInfo, "Unknown", (text + std::to_string(i) + "\n").c_str());
    }
    const std::string line0 = "[14:03:07 info Unknown 5236 Thread:271]" + text + "0\n";
    const std::string line1 = "[14:03:07 info Unknown 5236 Thread:271]" + text + "1\n";
    const std::string line2 = "[14:03:07 info Unknown 5236 Thread:271]" + text + "2\n";
    EXPECT_EQ(readFile(m_folder.file("run.log_2026-12-14_0")), line0 + line1);
    EXPECT_EQ(readFile(m_folder.file("run.log")), line2);
}

TEST_F(PrintLogTest, FileOfAnEarlierRunIsRotatedAwayFirst) {
    std::ofstream(m_folder.file("run.log")) << "earlier run\n";
    // The limit of 1000 is far from reached; what causes the rotation is that the file was there
    // before the first write under these settings.
    setLogFileSettings(rotatingFile(1000));
    logThread(kLogLevelInfo, "Unknown", "this run\n");
    EXPECT_EQ(readFile(m_folder.file("run.log_2026-12-14_0")), "earlier run\n");
    EXPECT_EQ(readFile(m_folder.file("run.log")), "[14:03:07 info Unknown 5236 Thread:271]this run\n");
}

TEST_F(PrintLogTest, SingleFileOfAnEarlierRunIsContinued) {
    std::ofstream(m_folder.file("run.log")) << "earlier run\n";
    LogFileSettings settings = rotatingFile(1000);
    // With a single file, the existing content is kept and new lines are appended.
    settings.singleFile = true;
    setLogFileSettings(settings);
    logThread(kLogLevelInfo, "Unknown", "this run\n");
    EXPECT_EQ(readFile(m_folder.file("run.log")),
              "earlier run\n[14:03:07 info Unknown 5236 Thread:271]this run\n");
}

TEST_F(PrintLogTest, DailyRotationNamesTheFileAfterItsOwnDate) {
    LogFileSettings settings = rotatingFile(0);
    settings.dailyRotation = true;
    setLogFileSettings(settings);
    logThread(kLogLevelInfo, "Unknown", "monday\n");
    // The rotation happens on day 15, but the renamed file gets day 14, when its lines were
    // written.
    g_day = 15;
    logThread(kLogLevelInfo, "Unknown", "tuesday\n");
    EXPECT_EQ(readFile(m_folder.file("run.log_2026-12-14_0")),
              "[14:03:07 info Unknown 5236 Thread:271]monday\n");
    EXPECT_EQ(readFile(m_folder.file("run.log")), "[14:03:07 info Unknown 5236 Thread:271]tuesday\n");
}

TEST_F(PrintLogTest, SingleFileIsEmptiedAtTheSizeLimit) {
    // The first two lines have 39 + 24 = 63 bytes each, so the file is over 60 when the second and
    // again when the third arrives. Both times it is emptied first, and only the last line
    // remains.
    LogFileSettings settings = rotatingFile(60);
    settings.singleFile = true;
    setLogFileSettings(settings);
    logThread(kLogLevelInfo, "Unknown", "one one one one one one\n");
    logThread(kLogLevelInfo, "Unknown", "two two two two two two\n");
    logThread(kLogLevelInfo, "Unknown", "three\n");
    EXPECT_EQ(readFile(m_folder.file("run.log")), "[14:03:07 info Unknown 5236 Thread:271]three\n");
}

TEST_F(PrintLogTest, NextNameCountsOnlyRotationsOfTheSameDay) {
    setLogFileSettings(rotatingFile(100));
    for (const char* name :
         {"run.log_2026-12-14_0", "run.log_2026-12-14_1", "run.log_2026-12-13_5", "other.log"}) {
        std::ofstream(m_folder.file(name)) << "x";
    }
    const LineTime date = fixedClock();
    std::string name;
    // Numbers 0 and 1 of day 14 are taken, so 2 follows. The 5 belongs to day 13 and does not
    // count, and a day without files starts at 0.
    nextLogFileName(&date, name);
    EXPECT_EQ(name, m_folder.file("run.log_2026-12-14_2"));
    LineTime otherDay = date;
    otherDay.day = 20;
    nextLogFileName(&otherDay, name);
    EXPECT_EQ(name, m_folder.file("run.log_2026-12-20_0"));
}

TEST_F(PrintLogTest, PruneRemovesTheOldestBeyondTheMaximum) {
    LogFileSettings settings = rotatingFile(100);
    settings.maxFiles = 3;
    setLogFileSettings(settings);
    const char* names[] = {"run.log", "run.log_2026-12-14_0", "run.log_2026-12-14_1", "run.log_2026-12-13_0"};
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int i = 0; i < 4; ++i) {
        std::ofstream(m_folder.file(names[i])) << "x";
    }
    // Done after all files are written, since writing would set the time anew. The ages are 0, 10,
    // 1000 and 30 seconds, so the oldest file is not the one with the earliest date in its name;
    // pruning must go by the time.
    for (int i = 0; i < 4; ++i) {
        // The third name gets the oldest time.
        const int age = i == 2 ? 1000 : 10 * i;
        std::filesystem::last_write_time(m_folder.file(names[i]), now - std::chrono::seconds(age));
    }
    pruneLogFiles();
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("run.log_2026-12-14_1")));
    EXPECT_TRUE(std::filesystem::exists(m_folder.file("run.log_2026-12-13_0")));
    pruneLogFiles();  // three left: nothing more goes
    EXPECT_TRUE(std::filesystem::exists(m_folder.file("run.log_2026-12-13_0")));
}
