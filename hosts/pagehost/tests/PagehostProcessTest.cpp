// The program as the system starts it: registration runs end with their result, any other command
// line runs the server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "hosts/pagehost/PagehostIds.h"
#include "hosts/pagehost/RegistryScripts.h"
#include "platform/RunFolder.h"
#include "platform/com/Registry.h"

namespace Pagehost {
namespace {

using namespace std::chrono_literals;

// Runs the built program in child processes and judges it from outside, by its exit code and by
// the registry file it leaves. The file lies in the test's own folder, and its path reaches the
// child through the environment.
class PagehostProcessTest : public ::testing::Test {
  protected:
    // The folders between the test's folder and the file are not made here, so registering has to
    // make them.
    void SetUp() override { registry_ = (folder_ / "config" / "pushport" / "registry.json").string(); }

    // Starts the program with one argument line and the registry file in its environment.
    pid_t Start(const std::vector<std::string>& args, const std::string& registry) {
        pid_t child = ::fork();
        if (child == 0) {
            std::vector<char*> argv;
            std::string program = PAGEHOST_PROGRAM;
            argv.push_back(program.data());
            // execv wants writable char pointers, so the arguments are copied. The copies must
            // stay alive and unchanged until the call.
            std::vector<std::string> copies = args;
            for (std::string& arg : copies) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            ::setenv("PUSHPORT_REGISTRY", registry.c_str(), 1);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        // The caller has to wait for the child, or it stays behind as a zombie.
        return child;
    }
    int Run(const std::vector<std::string>& args, const std::string& registry) {
        pid_t child = Start(args, registry);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A normal end gives the exit code, 0 to 255. A child ended by a signal gives -1, which no
        // exit code can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Registered() {
        platform::com::Registry registry;
        // A file that cannot be loaded counts as not registered, just like one without the class
        // key.
        return registry.Load(registry_) && registry.KeyExists(RegistryScripts::ClassKey());
    }

    // Must come before folder_, which is a reference to the path held in here.
    const platform::RunFolder own_{"pagehost-process"};
    const std::filesystem::path& folder_ = own_.Path();
    std::string registry_;
};

TEST_F(PagehostProcessTest, RegistrationRunsEndWithTheirResult) {
    EXPECT_EQ(Run({"/RegServer"}, registry_), 0);
    EXPECT_TRUE(Registered());
    platform::com::Registry registry;
    ASSERT_TRUE(registry.Load(registry_));
    // The path is stored with links and relative parts resolved, so it is compared with the
    // canonical one.
    EXPECT_EQ(registry.GetValue(RegistryScripts::ClassKey() + "\\LocalServer32", ""),
              std::filesystem::canonical(PAGEHOST_PROGRAM).string());

    EXPECT_EQ(Run({"-unregserver"}, registry_), 0);
    EXPECT_FALSE(Registered());
    EXPECT_EQ(Run({"-REGSERVER"}, registry_), 0);
    EXPECT_TRUE(Registered());

    // A plain file stands where a folder is needed, so the registry path cannot be made whatever
    // rights the test runs with.
    const std::string blocked = (folder_ / "plain-file").string();
    std::ofstream(blocked) << "x";
    EXPECT_NE(Run({"/RegServer"}, blocked + "/registry.json"), 0);
}

TEST_F(PagehostProcessTest, OtherCommandLinesRunTheServer) {
    // The token must be the whole rest of the line.
    pid_t child = Start({"/RegServer", "extra"}, registry_);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(300ms);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs and its process id once it has
    // ended.
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the server ended on its own";
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(Registered());
}

}  // namespace
}  // namespace Pagehost
