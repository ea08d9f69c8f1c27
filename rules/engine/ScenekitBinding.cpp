#include "rules/engine/ScenekitBinding.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/DynamicLibrary.h"
#include "platform/ModulePath.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/DebugText.h"
#include "sdkshelf/scenekit/ScenekitApi.h"

namespace Ruledraw {
namespace {

constexpr const char* kScenekitFile = "Scenekit.so";
constexpr const char* kParseName = "IVS_CLIENT_ParseData";
constexpr const char* kPacketName = "IVS_CLIENT_PacketData";

// Engines are made and released on their owners' threads (two pages' views may go at once): the
// count, the library and the last error are all read and changed under `lock`.
struct LibraryState {
    std::mutex lock;
    int instanceCount = 0;
    bool scenekitLoaded = false;
    platform::DynamicLibrary scenekit;
    // The error code of the last failed step, as the messages report it.
    int lastError = 0;
};

LibraryState& State() {
    static LibraryState state;
    return state;
}

// Called with the state's lock held.
uintptr_t ModuleHandle() {
    return reinterpret_cast<uintptr_t>(State().scenekit.handle());
}

// Called with the state's lock held.
bool LoadScenekit() {
    LibraryState& state = State();
    const std::string folder =
        platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&LoadScenekit));
    if (!folder.empty()) {
        const std::string path = folder + "/" + kScenekitFile;
        state.scenekit = platform::DynamicLibrary::load(path);
        if (state.scenekit.loaded()) {
            return true;
        }
        // A missing file says why; a file that is there but cannot be loaded is no library.
        state.lastError = ::access(path.c_str(), F_OK) != 0 ? errno : ENOEXEC;
    } else {
        state.lastError = ENOENT;
    }
    DebugText("[ERROR]Load Scenekit err: 0x%X\n", static_cast<unsigned>(state.lastError));
    return false;
}

// Called with the state's lock held.
void FreeScenekit() {
    LibraryState& state = State();
    if (state.scenekit.loaded() && !state.scenekit.close()) {
        state.lastError = EBUSY;
        DebugText("[ERROR]Free g_Scenekit err: 0x%X\n", static_cast<unsigned>(state.lastError));
    }
}

// The function stays valid while the caller's engine lives: the library goes only with the last one.
void* LookUp(const char* name) {
    LibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.scenekit.loaded()) {
        state.lastError = EBADF;
        return nullptr;
    }
    void* function = state.scenekit.symbol(name);
    if (function == nullptr) {
        state.lastError = ENOENT;
        DebugText("[FAILED]GetProcAddress(g_Scenekit = 0x%" PRIXPTR ", szName = %s), err = 0x%X\n\n",
                  ModuleHandle(), name, static_cast<unsigned>(state.lastError));
    }
    return function;
}

void ReportMissing(const char* name) {
    std::lock_guard<std::mutex> guard(State().lock);
    DebugText("[FAILED]GetScenekitMethod(g_Scenekit = 0x%" PRIXPTR ", szName = %s), err = 0x%X\n\n",
              ModuleHandle(), name, static_cast<unsigned>(State().lastError));
}

// Gives back the reference of an engine released or never made; the last one frees the library.
void ReleaseReference() {
    LibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.instanceCount > 0) {
        --state.instanceCount;
    }
    if (state.scenekitLoaded && state.instanceCount == 0) {
        FreeScenekit();
        state.scenekitLoaded = false;
    }
}

}  // namespace

IRuledrawInterface* CreateEngine(IVideoWindow* window) {
    LibraryState& state = State();
    {
        // The reference is taken before the engine is made (outside the lock: the engine's making
        // looks functions up), so a release on another thread meanwhile cannot free the library.
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.instanceCount == 0 || !state.scenekitLoaded) {
            state.scenekitLoaded = LoadScenekit();
            if (!state.scenekitLoaded) {
                return nullptr;
            }
        }
        ++state.instanceCount;
    }
    CRuledraw* engine = CRuledraw::Create(window);
    if (engine == nullptr) {
        // A failed creation never keeps the library loaded.
        ReleaseReference();
        return nullptr;
    }
    return engine;
}

void ReleaseEngine(IRuledrawInterface* engine) {
    if (engine == nullptr) {
        DebugText("Warning: ReleaseRuledraw is NULL Pointer!\n");
        return;
    }
    delete engine;
    ReleaseReference();
}

int ForwardParseData(const char* command, const char* json, void* record, int recordSize, int* extra) {
    const auto parse = reinterpret_cast<ScenekitApi::ParseDataFn>(LookUp(kParseName));
    if (parse == nullptr) {
        ReportMissing(kParseName);
        return 0;
    }
    return parse(command, json, record, recordSize, extra);
}

int ForwardPacketData(const char* command, const void* record, int recordSize, char* jsonOut,
                      int jsonOutSize) {
    const auto packet = reinterpret_cast<ScenekitApi::PacketDataFn>(LookUp(kPacketName));
    if (packet == nullptr) {
        ReportMissing(kPacketName);
        return 0;
    }
    return packet(command, record, recordSize, jsonOut, jsonOutSize);
}

}  // namespace Ruledraw
