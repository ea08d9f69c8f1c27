// PageApi: writes the page API reference of an install folder, or checks a committed one.
//   PageApi <install folder> <source folder> <reference file>           writes the file
//   PageApi --check <install folder> <source folder> <reference file>   exit 1 when it differs
//   PageApi --list-json <install folder> <source folder> <list file>    every method as JSON
// It hosts the components as the bus does for a page connection: the bus library's start, a plugin,
// its initialisation (which loads every component of the folder), then the plugin's teardown.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bus/CPlugin.h"
#include "bus/HublineExports.h"
#include "framework/ITask.h"
#include "framework/ModuleManager.h"
#include "platform/ThreadMessages.h"
#include "tools/page-api/PageApiReference.h"

// The bus library's exports, built into this program.
extern "C" bool InitHubline();
extern "C" bool ClearHubline();
extern "C" IPlugin* CreatePlugin(const PluginCallbacks* callbacks);
extern "C" void DestroyPlugin(IPlugin* plugin);

namespace {

std::string ProgramPath() {
    char path[4096] = {};
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// A page's steps up to a display of its own.
constexpr const char* kDisplaySteps[] = {
    R"({"method":"SetNetProtocolType","params":{"protocol":"Protocol2"},"id":1})",
    R"({"method":"NoticeInitializedSignal","params":{},"id":2})",
    R"({"method":"CreateMultiNodeDisplay","params":{"num":4},"id":3})",
};

// Runs the tasks posted to this thread until none is left (the component thread's work).
void RunPostedTasks() {
    platform::Message message;
    while (platform::ThreadMessages::peek(message, platform::PeekMode::Remove)) {
        if (message.number != CPlugin::kRunTaskMessage) {
            continue;
        }
        auto* task = reinterpret_cast<Foundation::ITask*>(message.lParam);
        if (task != nullptr) {
            task->Run();
            task->Release();
        }
    }
}

PageApiReference ReferenceOf(const std::string& installFolder, const std::string& sourceFolder) {
    platform::ThreadMessages::ensureQueue();
    ModuleManager::Instance().SetHostFolder(installFolder);
    InitHubline();
    PluginCallbacks callbacks{};
    IPlugin* plugin = CreatePlugin(&callbacks);
    PageApiReference reference;
    if (plugin != nullptr) {
        auto* bus = static_cast<CPlugin*>(plugin);
        bus->Initialize(nullptr);
        // The methods a display registers exist once a page has made one: the page's own steps
        // before it, then the display, each followed by the tasks it handed to this thread.
        for (const char* request : kDisplaySteps) {
            bus->DispatchRequest(request);
            RunPostedTasks();
        }
        reference.ReadMethods(bus->Methods(), ProgramPath());
        // A page of the older interface declares it; the adaptor then adds the older names.
        bus->DispatchRequest(R"({"method":"SetWebType","params":{"info":"gen4.0"},"id":1})");
        reference.ReadOlderPageMethods(bus->Methods(), ProgramPath());
        DestroyPlugin(plugin);
    }
    ClearHubline();
    reference.ScanPageEvents(sourceFolder);
    reference.ReadNotes(sourceFolder);
    reference.ReadDialogEvents();
    return reference;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line where the two texts differ, for the failure message.
void SayFirstDifference(const std::string& committed, const std::string& made) {
    std::istringstream a(committed);
    std::istringstream b(made);
    std::string lineA;
    std::string lineB;
    for (int number = 1;; ++number) {
        bool moreA = static_cast<bool>(std::getline(a, lineA));
        bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) {
            return;
        }
        if (!moreA || !moreB || lineA != lineB) {
            std::fprintf(stderr, "first difference at line %d:\n  committed: %s\n  now:       %s\n", number,
                         moreA ? lineA.c_str() : "(end of file)", moreB ? lineB.c_str() : "(end of file)");
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The components' print log writes to standard output; this program speaks on standard error.
    std::freopen("/dev/null", "w", stdout);
    const bool check = argc == 5 && std::string(argv[1]) == "--check";
    const bool list = argc == 5 && std::string(argv[1]) == "--list-json";
    if (argc != 4 && !check && !list) {
        std::fprintf(stderr,
                     "usage: PageApi [--check | --list-json] <install folder> <source folder> <file>\n");
        return 2;
    }
    const int first = argc == 5 ? 2 : 1;
    const std::string file = argv[first + 2];
    const PageApiReference reference = ReferenceOf(argv[first], argv[first + 1]);
    const std::string made = list ? reference.MethodListJson() : reference.Markdown();
    if (check) {
        if (ReadFile(file) == made) {
            return 0;
        }
        std::fprintf(stderr,
                     "%s is not what the components of %s give now; regenerate it with `make page-api` "
                     "(or `cmake --build build --target page-api`) and commit it.\n",
                     file.c_str(), argv[first]);
        SayFirstDifference(ReadFile(file), made);
        return 1;
    }
    std::ofstream out(file, std::ios::trunc);
    out << made;
    if (!out) {
        std::fprintf(stderr, "PageApi: could not write %s\n", file.c_str());
        return 1;
    }
    std::fprintf(stderr, "PageApi: wrote %s\n", file.c_str());
    return 0;
}
