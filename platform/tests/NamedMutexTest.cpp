/*
 * Checks a mutex that handles, threads and processes share by name. The single-process tests hold
 * several handles on one name and compare what each sees. The process tests fork a child, and one
 * of them takes turns with it over two pipes, so that each wait happens at a known point of the
 * other side's progress. The last test points an environment variable at a full tmpfs for one
 * create call and puts the earlier value back before it asserts anything.
 */
#include "platform/NamedMutex.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/tests/SmallFolder.h"

namespace platform {
namespace {

// The process id keeps runs side by side from meeting on one name. A forked child has another id,
// so tests build the name before the fork and both sides use that string.
std::string uniqueName(const char* what) {
    return std::string("pp test ") + what + " " + std::to_string(::getpid());
}

// One byte through a pipe: the two processes take turns.
void signal(int fd) {
    const char byte = 1;
    ASSERT_EQ(::write(fd, &byte, 1), 1);
}

// End of file (0) and an error (-1) both give false, so the caller's ASSERT stops the test instead
// of going on out of step.
bool awaitSignal(int fd) {
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

// A child killed by a signal gives -1, which no exit code can equal, so a crash is not taken for
// success or for one of the numbered steps.
int childExitCode(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(NamedMutexTest, SecondCreateSeesTheFirstAndOpenNeedsAnOpenHandle) {
    const std::string name = uniqueName("exists");
    EXPECT_EQ(NamedMutex::open(name), nullptr);
    // Starts at the opposite of the expected answer, so a create that leaves the flag alone fails
    // the test.
    bool existed = true;
    auto first = NamedMutex::create(name, false, &existed);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(existed);
    auto second = NamedMutex::create(name, false, &existed);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(existed);
    // The handle opened here is a temporary that ends with this statement. After the two resets no
    // handle is left, which is why the next open must find nothing.
    EXPECT_NE(NamedMutex::open(name), nullptr);
    first.reset();
    second.reset();
    EXPECT_EQ(NamedMutex::open(name), nullptr);
    EXPECT_EQ(NamedMutex::create("", false), nullptr);
}

TEST(NamedMutexTest, OwnerReentersOtherThreadsTimeOut) {
    auto mutex = NamedMutex::create(uniqueName("reenter"), true);
    ASSERT_NE(mutex, nullptr);
    // Created as owned, the mutex already counts one hold, and this wait adds a second. That is
    // why two releases are needed before another thread gets in.
    EXPECT_EQ(mutex->wait(0), WaitResult::Signaled);
    auto other = NamedMutex::open(mutex->name());
    ASSERT_NE(other, nullptr);
    WaitResult seen = WaitResult::Failed;
    std::thread([&] { seen = other->wait(10); }).join();
    EXPECT_EQ(seen, WaitResult::Timeout);
    EXPECT_TRUE(mutex->release());
    EXPECT_TRUE(mutex->release());
    std::thread([&] {
        seen = other->wait(0);
        other->release();
    }).join();
    EXPECT_EQ(seen, WaitResult::Signaled);
}

TEST(NamedMutexTest, ExcludesAnotherProcessAndIsAbandonedWhenItsOwnerDies) {
    const std::string name = uniqueName("processes");
    bool existed = true;
    auto mutex = NamedMutex::create(name, true, &existed);
    ASSERT_NE(mutex, nullptr);
    ASSERT_FALSE(existed);
    int toChild[2];
    int toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes tell the parent which step failed.
        bool childExisted = false;
        // Asking for ownership gives none when the name already exists: the parent still holds the
        // mutex, so the wait below has to time out.
        auto mine = NamedMutex::create(name, true, &childExisted);
        if (!mine || !childExisted) {
            ::_exit(10);
        }
        if (mine->wait(20) != WaitResult::Timeout) {
            ::_exit(11);
        }
        const char byte = 1;
        ::write(toParent[1], &byte, 1);
        char got;
        ::read(toChild[0], &got, 1);
        if (mine->wait(kInfinite) != WaitResult::Signaled) {
            ::_exit(12);
        }
        ::write(toParent[1], &byte, 1);
        ::read(toChild[0], &got, 1);
        ::_exit(0);  // dies holding the mutex
    }

    ASSERT_TRUE(awaitSignal(toParent[0]));  // the child timed out while we own it
    // Release comes before the signal, so the child finds the mutex free when it starts its
    // endless wait.
    EXPECT_TRUE(mutex->release());
    signal(toChild[1]);
    ASSERT_TRUE(awaitSignal(toParent[0]));  // the child owns it now
    EXPECT_EQ(mutex->wait(10), WaitResult::Timeout);
    signal(toChild[1]);
    // Reaping the child first makes sure that the owner is dead before the next wait, which should
    // report exactly that.
    EXPECT_EQ(childExitCode(child), 0);
    // Abandoned still hands over ownership, as the release after it succeeds. It is reported once:
    // the following wait is plainly Signaled.
    EXPECT_EQ(mutex->wait(kInfinite), WaitResult::Abandoned);
    EXPECT_TRUE(mutex->release());
    EXPECT_EQ(mutex->wait(0), WaitResult::Signaled);
    EXPECT_TRUE(mutex->release());
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) {
        ::close(fd);
    }
}

TEST(NamedMutexTest, AnExitedCreatorLeavesNoTrace) {
    const std::string name = uniqueName("stale");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto mine = NamedMutex::create(name, true);
        ::_exit(mine ? 0 : 1);  // no destructor runs: as if the process crashed
    }
    ASSERT_EQ(childExitCode(child), 0);
    EXPECT_EQ(NamedMutex::open(name), nullptr);
    bool existed = true;
    auto fresh = NamedMutex::create(name, true, &existed);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(existed);
    // The creator owns the mutex already, so this is a second hold and takes the second release
    // below.
    EXPECT_EQ(fresh->wait(0), WaitResult::Signaled);
    fresh->release();
    fresh->release();
}

// A folder with no room for the block: the mutex is refused with ENOSPC, and neither of its files
// stays (no signal: the room is reserved before the mutex is written into it).
TEST(NamedMutexTest, AFullFolderRefusesTheMutexAndKeepsNoFile) {
    PlatformTesting::SmallFolder disk(1u << 20);
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    disk.Fill();
    const char* earlier = std::getenv("PP_NAMED_OBJECTS_DIR");
    // Copied because changing the variable may invalidate the pointer that getenv returned.
    const std::string kept = earlier == nullptr ? "" : earlier;
    ::setenv("PP_NAMED_OBJECTS_DIR", disk.Path().c_str(), 1);
    errno = 0;
    auto mutex = NamedMutex::create(uniqueName("full"), false);
    // Saved at once, since the calls that restore the environment may change errno.
    const int error = errno;
    // A variable that was not set is removed again, as one set to an empty string would not be the
    // same state.
    if (earlier == nullptr) {
        ::unsetenv("PP_NAMED_OBJECTS_DIR");
    } else {
        ::setenv("PP_NAMED_OBJECTS_DIR", kept.c_str(), 1);
    }
    EXPECT_EQ(mutex, nullptr);
    EXPECT_EQ(error, ENOSPC);
    EXPECT_TRUE(disk.Files().empty());
}

}  // namespace
}  // namespace platform
