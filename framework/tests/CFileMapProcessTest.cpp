#include "framework/CFileMapProcess.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/NamedMutex.h"
#include "platform/RunFolder.h"
#include "platform/process/Process.h"
#include "platform/process/SharedMemory.h"

namespace {

std::string HelperPath() {
    return std::string(FILEMAP_ECHO_PATH);
}

class CFileMapProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        channel_ = "FileMapEcho-" + std::to_string(::getpid());
        ::setenv("FILEMAP_TEST_CHANNEL", channel_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("FILEMAP_TEST_CHANNEL"); }

    static bool AllZero(const platform::SharedMemory& region) {
        for (std::size_t i = 0; i < region.size(); ++i) {
            if (region.data()[i] != 0) {
                return false;
            }
        }
        return true;
    }

    std::string channel_;
};

TEST_F(CFileMapProcessTest, HelperAnswersAndRegionIsZeroAfterRead) {
    Foundation::CFileMapProcess map;
    const std::string request = "match 1 2";
    // The caller's Windows form of the path, as the media classes build it.
    ASSERT_TRUE(map.Run(channel_, HelperPath() + ".exe", request.c_str(), request.size() + 1));
    std::vector<char> reply(259, 0);
    ASSERT_TRUE(map.ReadData(reply.data(), reply.size()));
    EXPECT_STREQ(reply.data(), "echo:match 1 2");

    auto view = platform::SharedMemory::open(channel_);
    ASSERT_TRUE(view);
    EXPECT_TRUE(AllZero(*view));
    map.Close();
}

TEST_F(CFileMapProcessTest, WriteLimitIsTenMebibytes) {
    Foundation::CFileMapProcess map;
    ASSERT_TRUE(map.CreateFileMemo(channel_));
    std::vector<unsigned char> data(Foundation::CFileMapProcess::kRegionSize + 1, 0x5A);
    ASSERT_TRUE(map.WriteData("keep", 5));
    EXPECT_FALSE(map.WriteData(data.data(), data.size()));
    char kept[5] = {};
    auto view = platform::SharedMemory::open(channel_);
    ASSERT_TRUE(view);
    std::memcpy(kept, view->data(), 5);
    EXPECT_STREQ(kept, "keep");  // a refused write leaves the region as it was
    EXPECT_TRUE(map.WriteData(data.data(), Foundation::CFileMapProcess::kRegionSize));
    EXPECT_EQ(view->data()[Foundation::CFileMapProcess::kRegionSize - 1], 0x5A);
}

TEST_F(CFileMapProcessTest, SecondCreateReusesRegion) {
    Foundation::CFileMapProcess map;
    ASSERT_TRUE(map.CreateFileMemo(channel_));
    ASSERT_TRUE(map.WriteData("a", 2));
    ASSERT_TRUE(map.CreateFileMemo(channel_));
    char buffer[2] = {};
    ASSERT_TRUE(map.ReadData(buffer, 2));
    EXPECT_STREQ(buffer, "a");
}

TEST_F(CFileMapProcessTest, MissingProgramFailsAndClosesChannel) {
    Foundation::CFileMapProcess map;
    EXPECT_FALSE(map.Run(channel_, "/nonexistent/folder\\Pairfinder.exe", "x", 2));
    EXPECT_FALSE(map.WriteData("x", 2));  // closed
    EXPECT_FALSE(platform::SharedMemory::open(channel_));
}

// A /dev/shm smaller than the channel (a private mount namespace, so only this test's child sees
// it): the region's room is refused when it is made, the request answers false, and the process that
// asked lives on (no SIGBUS at the first write).
TEST_F(CFileMapProcessTest, AShortSharedMemoryFolderFailsTheRequestAndTheProcessLives) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a private /dev/shm needs root";
    }
    constexpr int kCannotMount = 77;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", platform::SharedMemory::SystemFolder(), "tmpfs", 0, "size=4m") != 0) {
            ::_exit(kCannotMount);
        }
        errno = 0;
        const bool made = platform::SharedMemory::create(channel_ + "-short",
                                                         Foundation::CFileMapProcess::kRegionSize) != nullptr;
        const bool refused = !made && errno == ENOSPC;
        Foundation::CFileMapProcess map;
        const std::string request(1000, 'r');
        const bool ran = map.Run(channel_, HelperPath(), request.data(), request.size());
        char reply[16] = {};
        const bool read = map.ReadData(reply, sizeof reply);
        ::_exit(refused && !ran && !read ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kCannotMount) {
        GTEST_SKIP() << "a private tmpfs cannot be mounted on /dev/shm here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the region is refused with ENOSPC and the request fails";
}

TEST_F(CFileMapProcessTest, OperationsWithoutChannelFail) {
    Foundation::CFileMapProcess map;
    char buffer[4];
    EXPECT_FALSE(map.WriteData("x", 2));
    EXPECT_FALSE(map.ReadData(buffer, 4));
    EXPECT_FALSE(map.OpenFileMemo(channel_ + "-absent"));
}

// A copy of the helper that this launcher did not start (another launcher's, with named objects of
// its own) goes on with its job when a run of the same name starts; one this launcher started and
// that still runs is ended first.
TEST_F(CFileMapProcessTest, OnlyTheLaunchersOwnRunningCopyIsEndedFirst) {
    // A copy under a name of this test run's own, so that no other run's helper is taken for it.
    const platform::RunFolder runFolder("file-map-running");
    const std::filesystem::path& folder = runFolder.Path();
    const std::filesystem::path program = folder / channel_;
    std::filesystem::copy_file(HelperPath(), program, std::filesystem::copy_options::overwrite_existing);
    ::setenv("FILEMAP_TEST_LINGER", "1", 1);
    const pid_t others = platform::Process::start(program.string());
    ASSERT_GT(others, 0);
    // Until the started copy runs under its own name (a loaded machine may take a while).
    for (int i = 0; i < 15000 && platform::Process::findByName(channel_) != others; ++i) {
        ::usleep(2000);
    }
    ASSERT_EQ(platform::Process::findByName(channel_), others);
    // A run of this launcher on the same channel that lingers, on another worker (its copy under a
    // file name of its own, to be told apart).
    const std::filesystem::path own = folder / (channel_ + "-own");
    std::filesystem::copy_file(HelperPath(), own, std::filesystem::copy_options::overwrite_existing);
    Foundation::CFileMapProcess lingering;
    lingering.SetRunTimeout(60000);
    const auto started = std::chrono::steady_clock::now();
    std::thread worker([&] { lingering.Run(channel_, own.string(), "ping", 5); });
    for (int i = 0; i < 15000 && platform::Process::findByName(own.filename().string()) == 0; ++i) {
        ::usleep(2000);
    }
    ::unsetenv("FILEMAP_TEST_LINGER");
    Foundation::CFileMapProcess map;
    ASSERT_TRUE(map.Run(channel_, program.string(), "ping", 5));
    EXPECT_EQ(platform::Process::findByName(own.filename().string()), 0)
        << "the launcher's own lingering copy was ended before the run";
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30))
        << "the launcher's own lingering copy was ended, not waited for";
    EXPECT_EQ(::kill(others, 0), 0) << "the other launcher's copy still runs";
    char reply[16] = {};
    ASSERT_TRUE(map.ReadData(reply, sizeof(reply)));
    EXPECT_STREQ(reply, "echo:ping");
    platform::Process::terminate(others);
}

// A program that never answers no longer holds its caller: the run time-out or a stop from
// another thread ends it, and the run answers false.
TEST_F(CFileMapProcessTest, AProgramThatDoesNotEndIsEndedByTheTimeOutOrAStop) {
    // A copy under a name of this test's own, so that no other test's helper is taken for it.
    const platform::RunFolder own("file-map-linger");
    const std::filesystem::path& folder = own.Path();
    const std::string name = channel_ + "-linger";
    const std::string program = (folder / name).string();
    std::filesystem::copy_file(HelperPath(), program, std::filesystem::copy_options::overwrite_existing);
    ::setenv("FILEMAP_TEST_LINGER", "1", 1);
    {
        Foundation::CFileMapProcess map;
        map.SetRunTimeout(150);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(map.Run(channel_, program, "ping", 5));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(platform::Process::findByName(name), 0) << "the lingering program was ended";
    }
    {
        Foundation::CFileMapProcess map;
        map.SetRunTimeout(60000);
        std::atomic<bool> ran{true};
        std::thread run([&] { ran = map.Run(channel_, program, "ping", 5); });
        // Once the program runs, a stop from this thread ends the wait.
        for (int i = 0; i < 15000 && platform::Process::findByName(name) == 0; ++i) {
            ::usleep(2000);
        }
        map.Stop();
        run.join();
        EXPECT_FALSE(ran.load());
        EXPECT_EQ(platform::Process::findByName(name), 0);
        // Stopped for good: a later run starts nothing.
        ::unsetenv("FILEMAP_TEST_LINGER");
        EXPECT_FALSE(map.Run(channel_, program, "ping", 5));
    }
    ::unsetenv("FILEMAP_TEST_LINGER");
    // A program that ends within the time-out still answers.
    Foundation::CFileMapProcess map;
    map.SetRunTimeout(20000);
    ASSERT_TRUE(map.Run(channel_, program, "ping", 5));
    char reply[16] = {};
    ASSERT_TRUE(map.ReadData(reply, sizeof(reply)));
    EXPECT_STREQ(reply, "echo:ping");
}

TEST(ProgramPathTest, WindowsFormBecomesProgramPath) {
    EXPECT_EQ(Foundation::CFileMapProcess::ProgramPath("/opt/pp\\Stitchery.exe"), "/opt/pp/Stitchery");
    EXPECT_EQ(Foundation::CFileMapProcess::ProgramPath("/opt/pp/Stitchery"), "/opt/pp/Stitchery");
}

}  // namespace
