/*
 * Checks that file dialogs, sounds and shell requests take their outcome from what the program set
 * beforehand and keep a record of what was asked. Dialogs use up a queue of answers, while sound
 * and shell accept or refuse according to a switch. All three keep process-wide state, so tests
 * reset it before they start and again when they end.
 */
#include <gtest/gtest.h>

#include "platform/FileDialogs.h"
#include "platform/Shell.h"
#include "platform/Sound.h"

namespace platform {
namespace {

class FileDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override { FileDialogs::reset(); }
    void TearDown() override { FileDialogs::reset(); }
};

// One queue serves all three kinds of dialog, so an answer goes to whichever is asked next. A
// queued cancel and an empty queue both give nullopt; only the pending count tells them apart.
TEST_F(FileDialogsTest, AnswersInQueueOrderAndCancelsWhenEmpty) {
    FileDialogs::queueChoice("/data/a.jpg");
    FileDialogs::queueCancel();
    FileDialogs::queueChoice("/data/folder");
    EXPECT_EQ(FileDialogs::pendingAnswers(), 3u);
    EXPECT_EQ(FileDialogs::openFile(nullptr, "Pictures|*.jpg"), std::optional<std::string>("/data/a.jpg"));
    EXPECT_EQ(FileDialogs::saveFile(nullptr, "x.txt", "Text|*.txt"), std::nullopt);
    EXPECT_EQ(FileDialogs::browseFolder(nullptr), std::optional<std::string>("/data/folder"));
    EXPECT_EQ(FileDialogs::openFile(nullptr, ""), std::nullopt);
    EXPECT_EQ(FileDialogs::pendingAnswers(), 0u);
}

TEST_F(FileDialogsTest, RecordsWhatEachDialogWasAskedFor) {
    // Any value will do as the owner, since the test only compares it with the one recorded.
    auto owner = reinterpret_cast<HWND>(0x1234);
    // No answer is queued, so all three dialogs are cancelled, and they are recorded all the same.
    FileDialogs::openFile(owner, "All|*.*");
    FileDialogs::saveFile(nullptr, "report.csv", "CSV|*.csv");
    FileDialogs::browseFolder(nullptr);
    const auto requests = FileDialogs::requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(requests[0].owner, owner);
    EXPECT_EQ(requests[0].filter, "All|*.*");
    EXPECT_EQ(requests[1].kind, DialogKind::SaveFile);
    EXPECT_EQ(requests[1].defaultName, "report.csv");
    EXPECT_EQ(requests[2].kind, DialogKind::BrowseFolder);
}

TEST(SoundTest, RecordsPlayAndStopAndCanBeRefused) {
    Sound::reset();
    EXPECT_TRUE(Sound::play("/sounds/alarm.wav"));
    EXPECT_EQ(Sound::playing(), "/sounds/alarm.wav");
    // An empty path stops the sound, and it gets an entry of its own in the log.
    EXPECT_TRUE(Sound::play(""));
    EXPECT_EQ(Sound::playing(), "");
    Sound::setAccepts(false);
    EXPECT_FALSE(Sound::play("/sounds/b.wav"));
    // The refused sound is listed too: the log holds what was asked for, not what was played.
    EXPECT_EQ(Sound::log(), (std::vector<std::string>{"/sounds/alarm.wav", "", "/sounds/b.wav"}));
    Sound::reset();
    EXPECT_TRUE(Sound::log().empty());
}

TEST(ShellTest, RecordsRequestsWithoutRunningThem) {
    Shell::reset();
    EXPECT_TRUE(Shell::execute("open", "/srv/pages/does-not-run.sh", "--flag"));
    EXPECT_FALSE(Shell::execute("open", ""));
    Shell::setAccepts(false);
    EXPECT_FALSE(Shell::execute("open", "/srv/pages/x"));
    const auto log = Shell::log();
    // Both refused requests count, the one with an empty file and the one made after accepting was
    // switched off.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].verb, "open");
    EXPECT_EQ(log[0].file, "/srv/pages/does-not-run.sh");
    EXPECT_EQ(log[0].parameters, "--flag");
    Shell::reset();
}

}  // namespace
}  // namespace platform
