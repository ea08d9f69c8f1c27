// Which paths a page may name: the folders of the settings ("pageFileFolders", else the default
// folder made in the user's data folder) and what a file dialog returned, compared in canonical form.
#include "media/core/LocalPathPolicy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/core/tests/ScopedPageFileFolders.h"
#include "platform/FileDialogs.h"

namespace {

namespace fs = std::filesystem;

// Works on real folders and links below a folder named after the process id. The chosen dialog
// files and the environment outlive a single test, so both are put back around each one.
class LocalPathPolicyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("path-policy-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "allowed" / "inner");
        fs::create_directories(folder_ / "allowed2");
        platform::FileDialogs::reset();
        if (const char* data = std::getenv("XDG_DATA_HOME")) {
            // Copied at once, because a later setenv may invalidate the pointer from getenv. An
            // empty dataHome_ makes TearDown unset the variable.
            dataHome_ = data;
        }
    }
    void TearDown() override {
        platform::FileDialogs::reset();
        if (dataHome_.empty()) {
            ::unsetenv("XDG_DATA_HOME");
        } else {
            ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
        }
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        fs::remove_all(folder_, ignored);
    }
    // Joins without normalising, so "..", doubled names and backslashes reach the policy just as
    // the test wrote them.
    std::string At(const std::string& relative) const { return (folder_ / relative).string(); }

    fs::path folder_;
    std::string dataHome_;
};

TEST_F(LocalPathPolicyTest, InsideTheListedFoldersOnly) {
    // The second entry is relative and is ignored as a folder, which the PageFileFolders check at
    // the end confirms.
    MediaTesting::ScopedPageFileFolders folders(At("settings.json"), {At("allowed"), "relative/folder"});
    fs::create_directory_symlink(At("allowed2"), At("allowed/out"));
    fs::create_symlink(At("allowed2/made.txt"), At("allowed/dangling"));
    struct Case {
        std::string path;
        bool permitted;
    };
    // The backslash case is permitted only if backslashes count as separators; otherwise it would
    // be one odd file name beside "allowed". "missing/.." is resolved although no such folder
    // exists.
    const std::vector<Case> cases = {
        {At("allowed"), true},
        {At("allowed/inner/new.txt"), true},
        {At("allowed\\inner\\new.txt"), true},
        {At("allowed/missing/../inner/x.txt"), true},
        {At("allowed2/x.txt"), false},  // a name that only begins like the folder's
        {At("allowed/../allowed2/x.txt"), false},
        {At("allowed/out/x.txt"), false},  // a link out of the folder
        {At("allowed/dangling"), false},   // a link to a file not made yet
        {"relative/folder/x.txt", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::IsPermittedLocalPath(c.path), c.permitted) << c.path;
    }
    EXPECT_EQ(Avcore::PageFileFolders(), std::vector<std::string>{At("allowed")});
}

TEST_F(LocalPathPolicyTest, AnEmptyListLeavesOnlyWhatADialogReturned) {
    // An empty list is not the same as no list: the default folder does not step in.
    MediaTesting::ScopedPageFileFolders folders(At("settings.json"), {});
    EXPECT_FALSE(Avcore::IsPermittedLocalPath(At("allowed/inner/a.txt")));
    // Queues the user's choice, which openFile then returns. That permits this one file, while
    // b.txt in the same folder stays refused.
    platform::FileDialogs::queueChoice(At("allowed/inner/a.txt"));
    ASSERT_TRUE(platform::FileDialogs::openFile(nullptr, "*.txt").has_value());
    EXPECT_TRUE(Avcore::IsPermittedLocalPath(At("allowed/inner/a.txt")));
    EXPECT_FALSE(Avcore::IsPermittedLocalPath(At("allowed/inner/b.txt")));
}

TEST_F(LocalPathPolicyTest, WithoutTheSettingTheDefaultFolderIsMadeAndUsed) {
    ::setenv("XDG_DATA_HOME", At("data").c_str(), 1);
    ::setenv(Foundation::CSettings::kPathVariable, At("none.json").c_str(), 1);
    // The settings file named above does not exist, so there is no list and the default folder is
    // derived from XDG_DATA_HOME.
    const std::string expected = At("data/pushport/page-files");
    EXPECT_TRUE(Avcore::IsPermittedLocalPath(expected + "/a.txt"));
    // The check itself made the folder, since SetUp created nothing under "data".
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_FALSE(Avcore::IsPermittedLocalPath(At("data/pushport/logs/plugin.log")))
        << "not the data folder itself";
    ::unsetenv(Foundation::CSettings::kPathVariable);
}

}  // namespace
