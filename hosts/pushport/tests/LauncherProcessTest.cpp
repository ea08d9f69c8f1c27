// The launcher as a process: a copy of Pushport in a test folder beside a fake web service library
// that binds real loopback sockets and notes every start and stop.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "platform/RunFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a launcher may take to say or do something: long enough for a loaded machine and a
// sanitizer build; the waits end as soon as it happens.
constexpr auto kPatience = 60s;

// A listening socket the test holds, so that the launcher finds the port taken.
class PortHolder {
  public:
    explicit PortHolder(int port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<uint16_t>(port));
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 ||
            ::listen(socket_, 1) != 0) {
            ::close(socket_);
            socket_ = -1;
        }
    }
    PortHolder(PortHolder&& other) noexcept : socket_(std::exchange(other.socket_, -1)) {}
    PortHolder(const PortHolder&) = delete;
    ~PortHolder() {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    bool held() const { return socket_ >= 0; }

  private:
    int socket_ = -1;
};

bool Connects(int port) {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(socket, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0;
    ::close(socket);
    return connected;
}

// A run of `count` ports, all held by the test; the first is free of others too.
std::vector<PortHolder> HoldPortRun(int& first, int count) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        first = 20000 + static_cast<int>((::getpid() * 7919 + attempt * 104729) % 40000);
        std::vector<PortHolder> held;
        for (int offset = 0; offset < count; ++offset) {
            held.emplace_back(first + offset);
            if (!held.back().held()) {
                break;
            }
        }
        if (static_cast<int>(held.size()) == count && held.back().held()) {
            return held;
        }
    }
    first = 0;
    return {};
}

class LauncherProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_ / "objects");
        fs::copy_file(PUSHPORT_PROGRAM, folder_ / "Pushport");
        fs::permissions(folder_ / "Pushport", fs::perms::owner_all);
        log_ = folder_ / "server.log";
        errors_ = folder_ / "stderr.log";
    }
    void TearDown() override {
        for (pid_t child : children_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

    void PlaceServerLibrary(const char* name) {
        fs::copy_file(FAKE_SERVER_LIBRARY, folder_ / (std::string(name) + ".so"));
    }

    pid_t Launch(const std::string& argument) {
        // The variables set below replace inherited ones: a lookup finds the first entry of a name.
        auto setHere = [](const std::string& entry) {
            for (const char* name : {"PP_NAMED_OBJECTS_DIR=", "FAKE_SERVER_LOG=", "PUSHPORT_SETTINGS="}) {
                if (entry.starts_with(name)) {
                    return true;
                }
            }
            return false;
        };
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!setHere(*entry)) {
                environment.emplace_back(*entry);
            }
        }
        environment.push_back("PP_NAMED_OBJECTS_DIR=" + (folder_ / "objects").string());
        environment.push_back("FAKE_SERVER_LOG=" + log_.string());
        environment.push_back("PUSHPORT_SETTINGS=" + (folder_ / "settings.json").string());
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string program = (folder_ / "Pushport").string();
        std::string arg = argument;
        char* argv[] = {program.data(), arg.data(), nullptr};
        // Every copy appends its standard error to one file the test reads.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        pid_t child = 0;
        int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            return -1;
        }
        children_.push_back(child);
        return child;
    }

    // The exit code once the child has ended within the patience; nothing otherwise.
    std::optional<int> WaitExit(pid_t child, std::chrono::milliseconds patience = kPatience) {
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                std::erase(children_, child);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    std::optional<int> Stop(pid_t child, int signal = SIGTERM) {
        ::kill(child, signal);
        return WaitExit(child);
    }

    std::vector<std::string> LogLines() { return LinesOf(log_); }
    // What the launchers said on standard error.
    std::vector<std::string> Said() { return LinesOf(errors_); }

    static std::vector<std::string> LinesOf(const fs::path& path) {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    bool WaitForLine(const std::string& line) { return WaitForLineIn(log_, line); }
    bool WaitToSay(const std::string& line) { return WaitForLineIn(errors_, line); }

    static bool WaitForLineIn(const fs::path& path, const std::string& line) {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& each : LinesOf(path)) {
                if (each == line) {
                    return true;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // The port a launcher started its web service on, from `first` up through the nine it tries: a
    // port found free a moment ago may have been taken by another program since.
    std::optional<int> WaitForStartFrom(const char* library, int first) {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& each : LogLines()) {
                for (int port = first; port < first + 9; ++port) {
                    if (each == Start(library, port, true)) {
                        return port;
                    }
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    // A launcher on a free port, its web service started and its serving line said: its process and
    // the port it serves on.
    void LaunchServing(pid_t& child, int& served) {
        int port = 0;
        std::vector<PortHolder> probe = HoldPortRun(port, 2);
        ASSERT_NE(port, 0);
        probe.clear();
        child = Launch(std::to_string(port));
        const std::optional<int> started = WaitForStartFrom("Portico", port);
        ASSERT_TRUE(started.has_value());
        served = *started;
        ASSERT_TRUE(WaitToSay(Served(served)));
    }

    static std::string Start(const char* library, int port, bool ok) {
        return std::string(library) + " start " + std::to_string(port) + (ok ? " 1" : " 0") + " 127.0.0.1 0";
    }
    static std::string StopLine(const char* library, int port) {
        return std::string(library) + " stop " + std::to_string(port);
    }

    const platform::RunFolder own_{"launcher"};
    const fs::path& folder_ = own_.Path();
    std::string Served(int port) const {
        return "Pushport: serving " + folder_.string() + " on 127.0.0.1:" + std::to_string(port) +
               " (Portico)";
    }
    static std::string NotTaken(int port) { return "Pushport: could not take port " + std::to_string(port); }

    fs::path log_;
    fs::path errors_;
    std::vector<pid_t> children_;
};

TEST_F(LauncherProcessTest, WithoutServerLibraryEndsAtOnce) {
    pid_t child = Launch("23400");
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitExit(child), 0);
    EXPECT_TRUE(LogLines().empty());
    ASSERT_EQ(Said().size(), 1u);
    EXPECT_EQ(Said()[0].rfind("Pushport: no web service library", 0), 0u) << Said()[0];
}

TEST_F(LauncherProcessTest, TakenPortMovesToTheNextAndShutdownStopsIt) {
    PlaceServerLibrary("Portico");
    int port = 0;
    std::vector<PortHolder> taken = HoldPortRun(port, 1);
    ASSERT_NE(port, 0);
    pid_t child = Launch("pushport://" + std::to_string(port) + "/");
    const std::optional<int> served = WaitForStartFrom("Portico", port + 1);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(LogLines().front(), Start("Portico", port, false));
    EXPECT_TRUE(Connects(*served));
    ASSERT_TRUE(WaitToSay(Served(*served)));
    std::vector<std::string> said = Said();
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said.front(), NotTaken(port));
    EXPECT_EQ(said.back(), Served(*served));
    EXPECT_EQ(Stop(child), 0);
    EXPECT_EQ(LogLines().back(), StopLine("Portico", *served));
}

// An interrupt, a kill's SIGTERM and a hang-up (a closed terminal, an ended remote session) each run
// the launcher's whole stop: the web service is stopped and the launcher exits with 0.
class LauncherStopSignalTest : public LauncherProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(LauncherStopSignalTest, RunsTheWholeStop) {
    PlaceServerLibrary("Portico");
    pid_t child = 0;
    int served = 0;
    ASSERT_NO_FATAL_FAILURE(LaunchServing(child, served));
    EXPECT_EQ(Stop(child, GetParam()), 0);
    EXPECT_EQ(LogLines().back(), StopLine("Portico", served));
}

INSTANTIATE_TEST_SUITE_P(Signals, LauncherStopSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// A copy without a web service would serve no page and keep later starts out: it says so and stops.
TEST_F(LauncherProcessTest, AllNinePortsRefusedStopsPortPlusNineAndEndsWithAnError) {
    PlaceServerLibrary("Portico");
    int port = 0;
    std::vector<PortHolder> taken = HoldPortRun(port, 9);
    ASSERT_NE(port, 0);
    pid_t child = Launch(std::to_string(port));
    EXPECT_EQ(WaitExit(child), 2);
    EXPECT_EQ(LogLines().size(), 10u);
    EXPECT_EQ(LogLines()[8], Start("Portico", port + 8, false));
    EXPECT_EQ(LogLines().back(), StopLine("Portico", port + 9));
    std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 10u);
    for (int offset = 0; offset < 9; ++offset) {
        EXPECT_EQ(said[offset], NotTaken(port + offset));
    }
    EXPECT_EQ(said.back(), "Pushport: none of the ports " + std::to_string(port) + " to " +
                               std::to_string(port + 8) + " could be taken; stopping");
}

TEST_F(LauncherProcessTest, SecondInstanceEndsAtOnceWithThreeAndTheFirstKeepsServing) {
    PlaceServerLibrary("Portico");
    pid_t first = 0;
    int served = 0;
    ASSERT_NO_FATAL_FAILURE(LaunchServing(first, served));
    const size_t linesOfTheFirst = LogLines().size();
    pid_t second = Launch(std::to_string(served + 1));
    // 3 tells "already running" apart from a copy that served and ended (0) or a refused port (2).
    EXPECT_EQ(WaitExit(second), 3);
    EXPECT_EQ(LogLines().size(), linesOfTheFirst) << "the second copy touched nothing";
    std::vector<std::string> said = Said();
    EXPECT_EQ(
        std::count_if(said.begin(), said.end(),
                      [](const std::string& line) { return line.starts_with("Pushport: already running"); }),
        1);
    // The second copy names where the first one serves.
    EXPECT_EQ(std::count(said.begin(), said.end(),
                         "Pushport: already running on 127.0.0.1:" + std::to_string(served) +
                             "; another copy holds the lock in " + (folder_ / "objects").string() +
                             "; this copy ends"),
              1)
        << ::testing::PrintToString(said);
    EXPECT_TRUE(Connects(served));
    EXPECT_EQ(Stop(first), 0);
}

// A port outside 1 to 65535 or a text that is no number starts nothing: the launcher says why and
// ends with 2, before it takes the lock or loads a library.
TEST_F(LauncherProcessTest, RefusedPortsEndWithTwoAndStartNothing) {
    PlaceServerLibrary("Portico");
    const std::pair<const char*, const char*> cases[] = {
        {"70000", "Pushport: port 70000 is outside 1 to 65535; nothing started"},
        {"0", "Pushport: port 0 is outside 1 to 65535; nothing started"},
        {"abc", "Pushport: \"abc\" is not a port number (1 to 65535); nothing started"},
    };
    for (const auto& [argument, sentence] : cases) {
        pid_t child = Launch(argument);
        EXPECT_EQ(WaitExit(child), 2) << argument;
        EXPECT_EQ(Said().back(), sentence);
    }
    EXPECT_TRUE(LogLines().empty()) << "no web service was started";
    EXPECT_FALSE(fs::exists(folder_ / "objects" / "Pushport.port"));
}

// A launch link that carries a path or a query after its port serves on that port.
TEST_F(LauncherProcessTest, ALaunchLinkWithAPathOrAQueryServesOnItsPort) {
    PlaceServerLibrary("Portico");
    int first = 0;
    std::vector<PortHolder> probe = HoldPortRun(first, 2);
    ASSERT_NE(first, 0);
    probe.clear();
    // Each link on a port of its own, so that one start's lines are not taken for the other's.
    int port = first;
    for (const char* tail : {"/?from=page", "/start"}) {
        pid_t child = Launch("pushport://" + std::to_string(port) + tail);
        ASSERT_TRUE(WaitToSay(Served(port))) << tail;
        EXPECT_TRUE(Connects(port)) << tail;
        EXPECT_EQ(Stop(child), 0) << tail;
        ++port;
    }
}

// An install that lacks a component, or holds a library that cannot be loaded, says which on the
// launcher's console: the page would otherwise only hear "no such method".
TEST_F(LauncherProcessTest, ComponentsThatAreMissingOrDoNotLoadAreNamed) {
    const fs::path install = INSTALL_FOLDER;
    if (!fs::exists(install / "Portico.so") || !fs::exists(install / "components.list")) {
        GTEST_SKIP() << "the install folder is not built";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(install)) {
        const std::string name = entry.path().filename().string();
        if (name == "Pushport" || name == "Avcore.so") {
            continue;
        }
        std::error_code linked;
        if (entry.is_directory()) {
            fs::create_directory_symlink(entry.path(), folder_ / name, linked);
            continue;
        }
        fs::create_hard_link(entry.path(), folder_ / name, linked);
        if (linked) {
            fs::copy_file(entry.path(), folder_ / name);
        }
    }
    fs::copy_file(LIBRARY_WITH_ABSENT_DEPENDENCY, folder_ / "NeedsAbsentDependency.so");
    int port = 0;
    std::vector<PortHolder> probe = HoldPortRun(port, 1);
    ASSERT_NE(port, 0);
    probe.clear();
    pid_t child = Launch(std::to_string(port));
    ASSERT_TRUE(WaitToSay(Served(port))) << ::testing::PrintToString(Said());
    const std::vector<std::string> said = Said();
    const auto saidOnce = [&](const std::string& start) {
        return std::count_if(said.begin(), said.end(),
                             [&](const std::string& line) { return line.starts_with(start); });
    };
    EXPECT_EQ(saidOnce("Pushport: the component Avcore.so is missing from " + folder_.string()), 1)
        << ::testing::PrintToString(said);
    EXPECT_EQ(saidOnce("Pushport: the library NeedsAbsentDependency.so of " + folder_.string() +
                       " could not be loaded: AbsentDependency.so: cannot open shared object file"),
              1)
        << ::testing::PrintToString(said);
    EXPECT_EQ(Stop(child), 0);
}

// A copy that ends takes its port note away, so a later second copy does not name a stale port.
TEST_F(LauncherProcessTest, ThePortNoteLivesAsLongAsTheServingCopy) {
    PlaceServerLibrary("Portico");
    int port = 0;
    std::vector<PortHolder> probe = HoldPortRun(port, 1);
    ASSERT_NE(port, 0);
    probe.clear();
    pid_t child = Launch(std::to_string(port));
    const std::optional<int> served = WaitForStartFrom("Portico", port);
    ASSERT_TRUE(served.has_value());
    ASSERT_TRUE(WaitToSay(Served(*served)));
    const fs::path note = folder_ / "objects" / "Pushport.port";
    EXPECT_EQ(LinesOf(note), std::vector<std::string>{std::to_string(*served)});
    EXPECT_EQ(Stop(child), 0);
    EXPECT_FALSE(fs::exists(note));
}

TEST_F(LauncherProcessTest, SidegateIsPreferredWhenItLoads) {
    PlaceServerLibrary("Portico");
    PlaceServerLibrary("Sidegate");
    int port = 0;
    std::vector<PortHolder> probe = HoldPortRun(port, 1);
    ASSERT_NE(port, 0);
    probe.clear();
    pid_t child = Launch(std::to_string(port));
    const std::optional<int> served = WaitForStartFrom("Sidegate", port);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(Stop(child), 0);
    EXPECT_EQ(LogLines().back(), StopLine("Sidegate", *served));
    for (const std::string& line : LogLines()) {
        EXPECT_FALSE(line.starts_with("Portico")) << line;
    }
}

}  // namespace
