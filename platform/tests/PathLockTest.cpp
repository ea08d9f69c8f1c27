/*
 * Checks that two locks exclude each other when their paths lead to the same file, however the
 * paths are spelled. The fixture makes a folder with a file, a subfolder and a symbolic link to
 * the file. SecondWaits then holds one lock in a thread while the caller asks for the other, and
 * the tests compare its answer with the canonical paths used as keys.
 */
#include "platform/PathLock.h"

#include "platform/RunFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace {

namespace fs = std::filesystem;

class PathLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_ / "sub");
        std::FILE* file = std::fopen((folder_ / "book.xls").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        fs::create_symlink(folder_ / "book.xls", folder_ / "link.xls");
    }

    // True when a holder of `second` had to wait for the holder of `first`.
    static bool SecondWaits(const std::string& first, const std::string& second) {
        // Fulfilled once the first lock is held, so the second is not asked for too early.
        std::promise<void> taken;
        std::atomic<bool> released{false};
        std::thread holder([&] {
            platform::PathLock lock(first);
            taken.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Set while the lock is still held. A second lock that had to wait therefore reads
            // true, and one granted during the 100 ms sleep reads false.
            released = true;
        });
        taken.get_future().wait();
        bool waited = false;
        {
            platform::PathLock lock(second);
            waited = released.load();
        }
        holder.join();
        return waited;
    }

    // Must stay declared before folder_, which is initialized from it; members are initialized in
    // order of declaration.
    const platform::RunFolder own_{"pathlock-test"};
    const fs::path folder_ = own_.Path();
};

TEST_F(PathLockTest, EverySpellingOfOneFileSharesItsLock) {
    const std::string book = (folder_ / "book.xls").string();
    for (const std::string& other :
         {book, (folder_ / "sub" / ".." / "book.xls").string(), (folder_ / "link.xls").string(),
          (folder_ / "." / "book.xls").string()}) {
        EXPECT_EQ(platform::PathLock::CanonicalPath(other), platform::PathLock::CanonicalPath(book)) << other;
        EXPECT_TRUE(SecondWaits(book, other)) << other;
    }
}

TEST_F(PathLockTest, AFileNotMadeYetIsKnownByItsFolder) {
    const std::string fresh = (folder_ / "sub" / ".." / "new.txt").string();
    // A missing file has no canonical path of its own, so the key is its folder's canonical path
    // plus the file name, with "sub/.." resolved.
    EXPECT_EQ(platform::PathLock::CanonicalPath(fresh), fs::canonical(folder_).string() + "/new.txt");
    EXPECT_TRUE(SecondWaits(fresh, (folder_ / "new.txt").string()));
}

TEST_F(PathLockTest, OtherFilesAndAnEmptyPathDoNotWait) {
    EXPECT_FALSE(SecondWaits((folder_ / "book.xls").string(), (folder_ / "other.xls").string()));
    // Two empty paths are equal and still do not exclude each other: an empty path locks nothing.
    EXPECT_FALSE(SecondWaits("", ""));
    platform::PathLock none("");
    EXPECT_EQ(none.Key(), "");
}

TEST_F(PathLockTest, TheLockIsTakenAgainOnceLetGo) {
    const std::string book = (folder_ / "book.xls").string();
    { platform::PathLock first(book); }
    platform::PathLock again(book);
    EXPECT_EQ(again.Key(), fs::canonical(book).string());
}

}  // namespace
