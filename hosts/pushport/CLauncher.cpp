#include "hosts/pushport/CLauncher.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bus/DebugLog.h"
#include "framework/Settings.h"
#include "hosts/pushport/CommandLine.h"
#include "hosts/pushport/ComponentThreadWatch.h"
#include "hosts/pushport/HeapReport.h"
#include "hosts/pushport/StopSignals.h"
#include "hosts/pushport/TaskLoop.h"
#include "platform/ComponentThread.h"
#include "platform/MessageQueue.h"
#include "platform/SimulatedBrowser.h"
#include "platform/ThreadMessages.h"
#include "platform/WholeFile.h"

namespace {

constexpr const char* kServerLibraries[] = {"Sidegate", "Portico"};

// Exit code when no port of the range could be taken: a copy without a web service serves no page
// and, holding the single-instance lock, would make every later start end at once.
constexpr int kNoPortExitCode = 2;
// Exit code when the command line asks for no usable port.
constexpr int kRefusedPortExitCode = 2;
// Exit code when another copy holds the single-instance lock: this copy started nothing, which a
// script that starts the system must be able to tell from a copy that served and ended.
constexpr int kAlreadyRunningExitCode = 3;

// One line on standard error for the person who started the program.
void Say(const std::string& line) {
    std::fprintf(stderr, "Pushport: %s\n", line.c_str());
    std::fflush(stderr);
}

// A line that matters after the console is gone: also in the debug log.
void SayAndLog(const std::string& line) {
    Say(line);
    DebugLog(("Pushport: " + line).c_str());
}

}  // namespace

CLauncher::CLauncher(std::string folder) : modules_(std::move(folder)) {}

bool CLauncher::AcquireSingleInstance() {
    bool alreadyExisted = false;
    errno = 0;
    instanceMutex_ = platform::NamedMutex::create(kInstanceMutexName, false, &alreadyExisted);
    // Without the lock at all the program still runs; only a copy that finds it taken stops.
    if (instanceMutex_ == nullptr) {
        const int error = errno;
        SayAndLog("the single-instance lock cannot be made in " + platform::NamedMutex::objectFolder() +
                  " (it needs a writable folder with room for its " +
                  std::to_string(platform::NamedMutex::blockBytes()) + "-byte block: " +
                  std::strerror(error) + "); this copy runs without it, so a second copy is not stopped");
        return true;
    }
    return !alreadyExisted;
}

bool CLauncher::LoadServerLibrary() {
    for (const char* name : kServerLibraries) {
        const platform::DynamicLibrary* library = modules_.Get(name);
        if (library == nullptr) {
            continue;
        }
        serverName_ = name;
        start_ = library->function<StartHttpSvrFn>("StartHttpSvr");
        stop_ = library->function<StopHttpSvrFn>("StopHttpSvr");
        // A library that cannot both start and stop a server is no server library.
        return start_ != nullptr && stop_ != nullptr;
    }
    return false;
}

int CLauncher::CreateBrowserWindows(const Foundation::CSettings& settings, std::string* error) {
    std::string description;
    if (const Json::Value& described = settings.Get(kBrowserWindowsKey); !described.isNull()) {
        Json::StreamWriterBuilder writer;
        description = Json::writeString(writer, described);
    }
    return platform::SimulatedBrowser::create(description, settings.GetBool(kBrowserTitleFollowsTabKey, true),
                                              error);
}

int CLauncher::StartServer(int port) {
    currentPort_ = port;
    serving_ = false;
    if (start_ == nullptr) {
        return currentPort_;
    }
    // The run of ports ends at the highest one a socket can have.
    const int last = port > kHighestPort - (kPortsTried - 1) ? kHighestPort : port + kPortsTried - 1;
    if (port < kLowestPort || port > kHighestPort) {
        Say("port " + std::to_string(port) + " is outside " + std::to_string(kLowestPort) + " to " +
            std::to_string(kHighestPort) + "; none was tried");
        return currentPort_;
    }
    for (currentPort_ = port; currentPort_ <= last; ++currentPort_) {
        if (start_(kLoopbackAddress, currentPort_, 0) != 0) {
            serving_ = true;
            // Beside the lock, so that a second copy can say where this one serves.
            NotePort();
            Say("serving " + modules_.folder() + " on " + kLoopbackAddress + ":" +
                std::to_string(currentPort_) + " (" + serverName_ + ")");
            return currentPort_;
        }
        Say("could not take port " + std::to_string(currentPort_));
    }
    Say("none of the ports " + std::to_string(port) + " to " + std::to_string(last) +
        " could be taken; stopping");
    return currentPort_;
}

std::string CLauncher::PortFilePath() {
    return platform::NamedMutex::objectFolder() + "/" + kInstanceMutexName + ".port";
}

void CLauncher::NotePort() const {
    // Whole or not at all: a second launcher never reads a cut number.
    const std::string text = std::to_string(currentPort_) + "\n";
    platform::WriteWholeFile(PortFilePath(), text.data(), text.size());
}

void CLauncher::ForgetPort() {
    std::error_code ignored;
    std::filesystem::remove(PortFilePath(), ignored);
}

std::string CLauncher::RunningCopyPort() {
    std::ifstream file(PortFilePath());
    int port = 0;
    if (file >> port && port >= kLowestPort && port <= kHighestPort) {
        return std::to_string(port);
    }
    return {};
}

void CLauncher::StopServer() {
    if (stop_ != nullptr) {
        stop_(currentPort_);
    }
}

int CLauncher::Run(const std::string& commandLine) {
    // Before any other thread exists, so that every thread started later leaves these signals to the
    // one thread that turns them into the quit message.
    StopSignals stopSignals(platform::ThreadMessages::currentThreadId());
    // Every page's components run on this thread: the device library's stand-in and the watch ask.
    platform::MarkComponentThread();
    platform::ThreadMessages::ensureQueue();
    const PortRequest request = PortFromCommandLine(commandLine);
    if (request.refused()) {
        Say(request.refusal + "; nothing started");
        return kRefusedPortExitCode;
    }
    if (!AcquireSingleInstance()) {
        const std::string running = RunningCopyPort();
        Say("already running" +
            (running.empty() ? std::string(" (its port is not known yet)")
                             : " on " + std::string(kLoopbackAddress) + ":" + running) +
            "; another copy holds the lock in " + platform::NamedMutex::objectFolder() + "; this copy ends");
        return kAlreadyRunningExitCode;
    }
    if (!LoadServerLibrary()) {
        Say("no web service library (Sidegate.so or Portico.so with StartHttpSvr and StopHttpSvr) in " +
            modules_.folder() + "; nothing started");
        return 0;
    }
    std::string refused;
    if (CreateBrowserWindows(Foundation::CSettings::LoadFor(modules_.folder()), &refused) < 0) {
        std::fprintf(stderr, "Pushport: no browser windows, the setting %s is refused: %s\n",
                     kBrowserWindowsKey, refused.c_str());
    }
    StartServer(request.port);
    if (!serving_) {
        StopServer();
        instanceMutex_.reset();
        return kNoPortExitCode;
    }
    {
        // Reports, when asked, while the loop runs; and a task that holds every page is named.
        HeapReport heapReport(std::getenv(HeapReport::kEnvironmentVariable));
        ComponentThreadWatch watch(std::getenv(ComponentThreadWatch::kEnvironmentVariable));
        RunTaskLoop();
    }
    // Tasks that arrived before the loop ended still run (a teardown waits for its task); then the
    // queue refuses new ones, so the bus tears plugins down on the thread that closes them instead of
    // waiting for a loop that is gone.
    DrainPendingTasks();
    platform::ThreadMessages::currentQueue()->close();
    StopServer();
    ForgetPort();
    instanceMutex_.reset();
    return 0;
}
