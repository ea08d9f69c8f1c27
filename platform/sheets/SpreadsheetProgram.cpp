/*
 * Plays the part of an installed automation program: a program identifier leads to a class id in a
 * private registry view, and the class id to a factory that makes application objects. One
 * ProgramState, guarded by one mutex, holds the installed factories, the planned failures and the
 * count of running applications. InstallLocked and Seeded expect the caller to hold that mutex,
 * while the public functions take it themselves. The free functions at the end record applications
 * starting and ending and use up the planned failures.
 */
#include "platform/sheets/SpreadsheetProgram.h"

#include <map>
#include <mutex>
#include <optional>

#include "platform/com/Apartment.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/Registry.h"
#include "platform/sheets/AutomationObjects.h"

namespace platform::sheets {

namespace {

// Each identifier names a class of its own; both classes are this one program.
// {6C2F1A40-5B1E-4E7A-9C30-51D0E1A2B301} and {6C2F1A40-5B1E-4E7A-9C30-51D0E1A2B302}
constexpr com::Guid kFirstClass{0x6C2F1A40, 0x5B1E, 0x4E7A, {0x9C, 0x30, 0x51, 0xD0, 0xE1, 0xA2, 0xB3, 0x01}};
constexpr com::Guid kSecondClass{
    0x6C2F1A40, 0x5B1E, 0x4E7A, {0x9C, 0x30, 0x51, 0xD0, 0xE1, 0xA2, 0xB3, 0x02}};

class ApplicationFactory final : public com::IClassFactory {
  public:
    explicit ApplicationFactory(std::string progId) : progId_(std::move(progId)) {}

    // Only IUnknown and IClassFactory are answered; for any other interface the caller's pointer
    // is set to null.
    com::HRESULT QueryInterface(const com::Guid& iid, void** object) override {
        if (object == nullptr) {
            return com::E_POINTER;
        }
        if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
            *object = static_cast<com::IClassFactory*>(this);
            AddRef();
            return com::S_OK;
        }
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    // Lives as long as the program's table.
    std::uint32_t AddRef() override { return 2; }
    // The counts are constants because references do not control the lifetime: the unique_ptr in
    // Installed owns the factory.
    std::uint32_t Release() override { return 1; }

    com::HRESULT CreateInstance(com::IUnknown* outer, const com::Guid& iid, void** object) override {
        if (object == nullptr) {
            return com::E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return com::CLASS_E_NOAGGREGATION;
        }
        DispatchObject* application = NewApplication(progId_);
        const com::HRESULT result = application->QueryInterface(iid, object);
        // The reference held here is dropped whatever QueryInterface returned. On success the
        // caller's own reference keeps the application alive; on failure the caller received none.
        application->Release();
        return result;
    }
    com::HRESULT LockServer(bool) override { return com::S_OK; }

  private:
    std::string progId_;
};

// The class table is given the factory's raw address, so the factory must stay alive until the
// cookie has been revoked. Moving an entry into the map moves only the unique_ptr, and the address
// stays the same.
struct Installed {
    std::unique_ptr<ApplicationFactory> factory;
    std::uint32_t cookie = 0;
};

// The calls of one member still to let through, then the calls still to fail; PlannedFailure
// counts both down.
struct Planned {
    int skip = 0;
    int count = 0;
};

struct ProgramState {
    std::mutex lock;
    // The program's view of HKEY_CLASSES_ROOT: identifier -> class id.
    com::Registry registry;
    std::map<std::string, Installed> installed;
    std::map<com::DispId, Planned> failures;
    int running = 0;
    std::string lastStarted;
    bool seeded = false;
};

ProgramState& State() {
    static ProgramState state;
    return state;
}

// InstallLocked writes the class id under this path and CreateByProgId reads it there, so both
// must build it here. Uninstall deletes the key one level up, the identifier itself.
std::string ClassKey(const std::string& progId) {
    return std::string(com::kClassesRoot) + "\\" + progId + "\\CLSID";
}

// True at once when the identifier is already installed, without a second registration; false for
// an identifier other than the two known ones.
bool InstallLocked(ProgramState& state, const std::string& progId) {
    if (state.installed.count(progId) != 0) {
        return true;
    }
    const com::Guid* clsid = progId == kSpreadsheetProgId        ? &kFirstClass
                             : progId == kOtherSpreadsheetProgId ? &kSecondClass
                                                                 : nullptr;
    if (clsid == nullptr) {
        return false;
    }
    Installed entry;
    entry.factory = std::make_unique<ApplicationFactory>(progId);
    // Registration comes before the registry value and the map entry, so a failure here leaves
    // neither behind and the new factory is dropped with the local entry.
    if (com::Failed(com::ClassObjects::Register(*clsid, entry.factory.get(), com::ClassUse::MultipleUse,
                                                &entry.cookie))) {
        return false;
    }
    state.registry.SetValue(ClassKey(progId), "", clsid->ToString());
    state.installed[progId] = std::move(entry);
    return true;
}

// Both programs are installed when the process first looks for one.
ProgramState& Seeded() {
    ProgramState& state = State();
    // The flag is never cleared, so a program removed by Uninstall is not brought back by the next
    // lookup.
    if (!state.seeded) {
        state.seeded = true;
        InstallLocked(state, kSpreadsheetProgId);
        InstallLocked(state, kOtherSpreadsheetProgId);
    }
    return state;
}

}  // namespace

bool SpreadsheetProgram::Install(const std::string& progId) {
    std::lock_guard<std::mutex> guard(State().lock);
    return InstallLocked(Seeded(), progId);
}

bool SpreadsheetProgram::Uninstall(const std::string& progId) {
    std::lock_guard<std::mutex> guard(State().lock);
    ProgramState& state = Seeded();
    auto it = state.installed.find(progId);
    if (it == state.installed.end()) {
        return false;
    }
    // The class object is revoked before the entry is erased, because erasing destroys the factory
    // that the class table was given.
    com::ClassObjects::Revoke(it->second.cookie);
    state.registry.DeleteKey(std::string(com::kClassesRoot) + "\\" + progId);
    state.installed.erase(it);
    return true;
}

bool SpreadsheetProgram::IsInstalled(const std::string& progId) {
    std::lock_guard<std::mutex> guard(State().lock);
    return Seeded().installed.count(progId) != 0;
}

com::HRESULT SpreadsheetProgram::CreateByProgId(const std::string& progId, com::IDispatch** application) {
    if (application == nullptr) {
        return com::E_POINTER;
    }
    *application = nullptr;
    if (!com::IsOleInitialized()) {
        return com::CO_E_NOTINITIALIZED;
    }
    std::optional<std::string> clsidText;
    {
        // The lock covers the registry lookup only. ApplicationStarted takes the same mutex, which
        // is not recursive, so creating the application with it held could deadlock.
        std::lock_guard<std::mutex> guard(State().lock);
        clsidText = Seeded().registry.GetValue(ClassKey(progId), "");
    }
    // An identifier without a registry value and a value that does not parse as a class id both
    // end as "class not registered".
    const std::optional<com::Guid> clsid = clsidText ? com::Guid::Parse(*clsidText) : std::nullopt;
    if (!clsid) {
        return com::REGDB_E_CLASSNOTREG;
    }
    return com::ClassObjects::CreateInstance(*clsid, nullptr, com::IID_IDispatch,
                                             reinterpret_cast<void**>(application));
}

void SpreadsheetProgram::FailCalls(com::DispId member, int count, int skip) {
    std::lock_guard<std::mutex> guard(State().lock);
    // A new plan for a member replaces what was left of its earlier one.
    State().failures[member] = Planned{skip, count};
}

int SpreadsheetProgram::RunningApplications() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().running;
}

std::string SpreadsheetProgram::LastStartedProgId() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().lastStarted;
}

void SpreadsheetProgram::ResetForTests() {
    // Install takes the lock itself, so both calls must come before the guard below. The running
    // count and the last started identifier are left as they are.
    Install(kSpreadsheetProgId);
    Install(kOtherSpreadsheetProgId);
    std::lock_guard<std::mutex> guard(State().lock);
    State().failures.clear();
}

// Tells whether this call of the member should fail, and uses up one step of its plan. With skip 1
// and count 2, the first call passes, the second and third fail, and the third also removes the
// plan, so the fourth passes.
bool PlannedFailure(com::DispId member) {
    std::lock_guard<std::mutex> guard(State().lock);
    auto it = State().failures.find(member);
    if (it == State().failures.end()) {
        return false;
    }
    if (it->second.skip > 0) {
        --it->second.skip;
        return false;
    }
    if (--it->second.count <= 0) {
        State().failures.erase(it);
    }
    return true;
}

// Each start must be matched by one ApplicationEnded, or RunningApplications goes wrong for the
// rest of the process.
void ApplicationStarted(const std::string& progId) {
    std::lock_guard<std::mutex> guard(State().lock);
    ++State().running;
    State().lastStarted = progId;
}

void ApplicationEnded() {
    std::lock_guard<std::mutex> guard(State().lock);
    --State().running;
}

}  // namespace platform::sheets
