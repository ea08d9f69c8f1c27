// A component for plugin tests, built twice (TEST_COMPONENT_NAME "A" and "B"). It notes its exports
// and the host signals it receives as "<name>:<what>@<thread>" lines that the test reads through
// TestComponentJournal. Component A also registers an empty file-system set for the host to fill.
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/ITask.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IAuthenticationCtrlSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/types/WinTypes.h"

namespace {

// Held by Note, TestComponentJournal and TestComponentReset, so signals on different threads add
// whole lines. It is not recursive: code that holds it must not call Note.
std::mutex journalLock;
std::string journal;
ComponentContext host{};
// Set only in component A and shared with the registered Any, so slots the host fills can be
// inspected here. In B it stays empty.
Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> fileSet;

// The id is the kernel's number for the calling thread, so a line shows where a call arrived:
// CheckModule in B on thread 4711 gives "B:CheckModule@4711".
void Note(const std::string& what) {
    std::lock_guard<std::mutex> guard(journalLock);
    journal +=
        std::string(TEST_COMPONENT_NAME) + ":" + what + "@" + std::to_string(::syscall(SYS_gettid)) + "\n";
}

// A task handed to the host after its uninitialization: it must only be released.
class NoteTask : public Foundation::ITask {
  public:
    bool Run() override {
        Note("task ran");
        return true;
    }
    // The task is made with new and deletes itself here, so the caller of Release must not touch
    // it afterwards.
    bool Release() override {
        Note("task released");
        delete this;
        return true;
    }
};

struct Authentication {
    void Authenticate(int value) { Note("Authenticate(" + std::to_string(value) + ")"); }
} authentication;

struct Probe {
    std::string name;
    void Fire() {
        Note(name);
        if (name == "ImplComPreRelease" && std::string(TEST_COMPONENT_NAME) == "B" && !host.RunTask.empty()) {
            // RunTask returns before Note is entered, so journalLock is free while the host
            // handles the task. If the host releases it within the call, "task released" comes
            // ahead of the "RunTask=" line.
            Note("RunTask=" + std::to_string(host.RunTask(new NoteTask)));
        }
    }
    void FireWindow(HWND window) { Note(name + (window != nullptr ? "(window)" : "(null)")); }
    void FireSize(float left, float top, float width, float height) {
        Note(name + "(" + std::to_string(static_cast<int>(left)) + "," +
             std::to_string(static_cast<int>(top)) + "," + std::to_string(static_cast<int>(width)) + "," +
             std::to_string(static_cast<int>(height)) + ")");
    }
};

const char* const kPlainSignals[] = {
    "InterfaceInstantiationSignal", "TimerStartupSignal",       "ImplComLoaded",
    "PluginInitializedSignal",      "BusinessThreadStopSignal", "TimerStopSignal",
    "commonComExitSignal",          "localFuncOPExitSignal",    "remoteComExitSignal",
    "remoteDeviceExitSignal",       "ImplComPreRelease",
};

// Made once, on first use. The delegates from ConnectAll point at the elements, so the vector must
// not grow or be reordered after that.
std::vector<Probe>& Probes() {
    static std::vector<Probe> probes = [] {
        std::vector<Probe> made;
        for (const char* name : kPlainSignals) {
            made.push_back(Probe{name});
        }
        made.push_back(Probe{"pluginViewCreate"});
        made.push_back(Probe{"pluginViewResize"});
        return made;
    }();
    return probes;
}

void ConnectAll(const ComponentContext* context) {
    std::vector<Probe>& probes = Probes();
    // The loop variable has to be a reference: a delegate bound to a copy would point at an object
    // that is gone after the iteration.
    for (Probe& probe : probes) {
        Foundation::Any handler;
        if (probe.name == "pluginViewCreate") {
            handler = Foundation::Any(fastdelegate::FastDelegate1<HWND>(&probe, &Probe::FireWindow));
        } else if (probe.name == "pluginViewResize") {
            handler = Foundation::Any(
                fastdelegate::FastDelegate4<float, float, float, float>(&probe, &Probe::FireSize));
        } else {
            handler = Foundation::Any(fastdelegate::FastDelegate0<>(&probe, &Probe::Fire));
        }
        context->ConnectSignal(probe.name.c_str(), &handler);
    }
}

}  // namespace

PP_EXPORT void CheckModule() {
    Note("CheckModule");
}

PP_EXPORT bool InitModule(const ComponentContext* context) {
    Note(context != nullptr && !context->RunTask.empty() ? "InitModule(full)" : "InitModule(reduced)");
    return true;
}

PP_EXPORT bool LoadImplObjects(const ComponentContext* context, const char* name) {
    Note(std::string("LoadImplObjects(") + (name != nullptr ? name : "null") + ")");
    // Copied before ConnectAll, so a signal that arrives while handlers are being connected
    // already finds RunTask. The context must not be null here.
    host = *context;
    ConnectAll(context);
    if (std::string(TEST_COMPONENT_NAME) == "A") {
        auto set = Foundation::MakeZeroFilledShared<Partsdeck::ILocalFileSystemSet>();
        fileSet = set;
        Foundation::Any any(set);
        context->RegisterInterface("", Foundation::TypeNameKey<Partsdeck::ILocalFileSystemSet>(), &any);
    } else {
        auto set = Foundation::MakeZeroFilledShared<Partsdeck::IAuthenticationCtrlSet>();
        set->Authenticate.bind(&authentication, &Authentication::Authenticate);
        Foundation::Any any(set);
        context->RegisterInterface("", Foundation::TypeNameKey<Partsdeck::IAuthenticationCtrlSet>(), &any);
    }
    return true;
}

PP_EXPORT void ClearModule(const ComponentContext*) {
    Note("ClearModule");
}

// The text is copied under the lock, so later notes do not change what the caller reads. The
// pointer holds until the next call, which overwrites the same static string.
PP_EXPORT const char* TestComponentJournal() {
    static std::string copy;
    std::lock_guard<std::mutex> guard(journalLock);
    copy = journal;
    return copy.c_str();
}

// The slots of the registered file-system set that the host bound; -1 without a set.
PP_EXPORT int TestComponentFileSetSlots() {
    if (!fileSet) {
        return -1;
    }
    // Views the set as an array of delegates. The count is right only while the set holds nothing
    // but delegates, all as large as FastDelegate0.
    const auto* slots = reinterpret_cast<const fastdelegate::FastDelegate0<>*>(fileSet.get());
    int bound = 0;
    for (std::size_t i = 0; i < sizeof(Partsdeck::ILocalFileSystemSet) / sizeof(slots[0]); ++i) {
        bound += slots[i].empty() ? 0 : 1;
    }
    return bound;
}

// Calls the set's open-file dialog slot as a component would.
PP_EXPORT bool TestComponentRequestOpenDialog(const char* filter) {
    // In B there is no set, so the answer is false, as for a slot left empty.
    if (!fileSet || fileSet->RequestOpenFileDialog.empty()) {
        return false;
    }
    return fileSet->RequestOpenFileDialog(filter, "");
}

// Clears only the journal: connections, host and fileSet stay, and text already returned by
// TestComponentJournal is a separate copy.
PP_EXPORT void TestComponentReset() {
    std::lock_guard<std::mutex> guard(journalLock);
    journal.clear();
}
