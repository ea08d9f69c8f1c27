#include "rules/engine/ScenekitBinding.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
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

struct LibraryState {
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

uintptr_t ModuleHandle() {
    return reinterpret_cast<uintptr_t>(State().scenekit.handle());
}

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

void FreeScenekit() {
    LibraryState& state = State();
    if (state.scenekit.loaded() && !state.scenekit.close()) {
        state.lastError = EBUSY;
        DebugText("[ERROR]Free g_Scenekit err: 0x%X\n", static_cast<unsigned>(state.lastError));
    }
}

void* LookUp(const char* name) {
    LibraryState& state = State();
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
    DebugText("[FAILED]GetScenekitMethod(g_Scenekit = 0x%" PRIXPTR ", szName = %s), err = 0x%X\n\n",
              ModuleHandle(), name, static_cast<unsigned>(State().lastError));
}

}  // namespace

IRuledrawInterface* CreateEngine(IVideoWindow* window) {
    LibraryState& state = State();
    if (state.instanceCount == 0 || !state.scenekitLoaded) {
        state.scenekitLoaded = LoadScenekit();
        if (!state.scenekitLoaded) {
            return nullptr;
        }
    }
    CRuledraw* engine = CRuledraw::Create(window);
    if (engine == nullptr) {
        // Counted only once it exists, so a failed creation never keeps the library loaded.
        return nullptr;
    }
    ++state.instanceCount;
    return engine;
}

void ReleaseEngine(IRuledrawInterface* engine) {
    LibraryState& state = State();
    if (engine == nullptr) {
        DebugText("Warning: ReleaseRuledraw is NULL Pointer!\n");
        return;
    }
    delete engine;
    if (state.instanceCount > 0) {
        --state.instanceCount;
    }
    if (state.scenekitLoaded && state.instanceCount == 0) {
        FreeScenekit();
        state.scenekitLoaded = false;
    }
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
