/*
 * Starts real system programs through Process and checks their exit codes, the answer for programs
 * that cannot start, and finding and ending a running one by name; the last test puts a fixed
 * network adapter list in place of the system's and takes it away again.
 */
#include "platform/process/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process/Adapters.h"

namespace {

TEST(ProcessTest, StartAndWaitGivesExitCode) {
    const pid_t ok = platform::Process::start("/bin/true");
    ASSERT_GT(ok, 0);
    EXPECT_EQ(platform::Process::wait(ok), 0);
    // A program that ends with 1 shows that its own code comes through, distinct from the -1 of a
    // failed wait.
    const pid_t failing = platform::Process::start("/bin/false");
    ASSERT_GT(failing, 0);
    EXPECT_EQ(platform::Process::wait(failing), 1);
}

TEST(ProcessTest, MissingProgramDoesNotStart) {
    EXPECT_EQ(platform::Process::start("/nonexistent/program"), 0);
    EXPECT_EQ(platform::Process::start(""), 0);
}

TEST(ProcessTest, FindByNameAndTerminate) {
    EXPECT_EQ(platform::Process::findByName("no-such-program-here"), 0);
    // "yes" runs until it is ended, without arguments.
    const pid_t catPid = platform::Process::start("/usr/bin/yes");
    ASSERT_GT(catPid, 0);
    pid_t found = 0;
    // A fresh child may not show under its own executable name at once, so the lookup is tried up
    // to 100 times, 5 ms apart: about half a second.
    for (int i = 0; i < 100 && found == 0; ++i) {
        found = platform::Process::findByName("yes");
        if (found == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(found, catPid);
    EXPECT_TRUE(platform::Process::terminate(catPid));
    // Compared with this child's pid, not with 0, so another running "yes" does not fail this
    // check.
    EXPECT_EQ(platform::Process::findByName("yes") == catPid, false);
}

TEST(AdaptersTest, TestListReplacesSystemList) {
    platform::AdapterInfo adapter;
    adapter.name = "eth9";
    adapter.type = platform::Adapters::kEthernet;
    adapter.hardwareAddress = {1, 2, 3, 4, 5, 6};
    adapter.ipAddress = "10.0.0.9";
    platform::Adapters::setListForTesting(std::vector<platform::AdapterInfo>{adapter});
    auto list = platform::Adapters::list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ipAddress, "10.0.0.9");
    platform::Adapters::setListForTesting(std::nullopt);
    for (const auto& system : platform::Adapters::list()) {
        EXPECT_FALSE(system.ipAddress.empty());
    }
}

}  // namespace
