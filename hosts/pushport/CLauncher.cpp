#include "hosts/pushport/CLauncher.h"

#include <climits>
#include <cstdio>

#include "framework/Settings.h"
#include "hosts/pushport/CommandLine.h"
#include "hosts/pushport/StopSignals.h"
#include "hosts/pushport/TaskLoop.h"
#include "platform/MessageQueue.h"
#include "platform/SimulatedBrowser.h"
#include "platform/ThreadMessages.h"

namespace {

constexpr const char* kServerLibraries[] = {"Sidegate", "Portico"};

}  // namespace

CLauncher::CLauncher(std::string folder) : modules_(std::move(folder)) {}

bool CLauncher::AcquireSingleInstance() {
    bool alreadyExisted = false;
    instanceMutex_ = platform::NamedMutex::create(kInstanceMutexName, false, &alreadyExisted);
    // Without the lock at all the program still runs; only a copy that finds it taken stops.
    return !(instanceMutex_ != nullptr && alreadyExisted);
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
    if (start_ == nullptr || port > INT_MAX - (kPortsTried - 1)) {
        return currentPort_;
    }
    for (int offset = 0; offset < kPortsTried; ++offset) {
        currentPort_ = port + offset;
        if (start_(kLoopbackAddress, currentPort_, 0) != 0) {
            return currentPort_;
        }
    }
    currentPort_ = port + kPortsTried;
    return currentPort_;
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
    platform::ThreadMessages::ensureQueue();
    if (!AcquireSingleInstance()) {
        return 0;
    }
    if (!LoadServerLibrary()) {
        return 0;
    }
    std::string refused;
    if (CreateBrowserWindows(Foundation::CSettings::LoadFor(modules_.folder()), &refused) < 0) {
        std::fprintf(stderr, "Pushport: no browser windows, the setting %s is refused: %s\n",
                     kBrowserWindowsKey, refused.c_str());
    }
    StartServer(PortFromCommandLine(commandLine));
    RunTaskLoop();
    // Tasks that arrived before the loop ended still run (a teardown waits for its task); then the
    // queue refuses new ones, so the bus tears plugins down on the thread that closes them instead of
    // waiting for a loop that is gone.
    DrainPendingTasks();
    platform::ThreadMessages::currentQueue()->close();
    StopServer();
    instanceMutex_.reset();
    return 0;
}
