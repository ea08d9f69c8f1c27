// The stream parser's exported functions ("FS_*") and its test controls ("FS_Sim_*"). Each call is
// logged, then goes to the library's state.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdkshelf/framesift/FramesiftApi.h"
#include "sdkshelf/framesift/FramesiftSim.h"
#include "sdkshelf/framesift/Library.h"

#define FS_VISIBLE __attribute__((visibility("default")))

// Every function with the parameters the shared declaration gives it, so a definition below that
// differs does not compile.
extern "C" {
#define FRAMESIFT_DECLARE_EXPORT(name, params) FS_VISIBLE int FS_##name params;
FRAMESIFT_FUNCTIONS(FRAMESIFT_DECLARE_EXPORT)
#undef FRAMESIFT_DECLARE_EXPORT
FS_VISIBLE int FS_Sim_Reset();
FS_VISIBLE int FS_Sim_GetCallLog(char* buffer, int size);
FS_VISIBLE int FS_Sim_GetState(FramesiftSim::State* state);
}

namespace {

Framesift::Library& Lib() {
    return Framesift::Library::Instance();
}

// Null gets its own spelling because what %p prints for a null pointer depends on the C library.
std::string Pointer(const void* value) {
    if (value == nullptr) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%p", value);
    return text;
}

}  // namespace

extern "C" {

// The call is logged before the open, so refused calls appear in the log too. The path is logged
// as the caller's own bytes, before any conversion: a.dav gives FS_CreateFileHandle(0,"a.dav"),
// while a null path gives an unquoted null. `reserved` goes to the log and nowhere else.
int FS_CreateFileHandle(int reserved, const char* path) {
    Lib().LogCall("FS_CreateFileHandle(" + std::to_string(reserved) + "," +
                  (path == nullptr ? std::string("null") : std::string("\"") + path + "\"") + ")");
    return Lib().CreateHandle(path);
}

int FS_FileParser(int handle, FramesiftApi::FrameHandler handler, int reserved, void* user) {
    Lib().LogCall("FS_FileParser(" + std::to_string(handle) + "," +
                  Pointer(reinterpret_cast<const void*>(handler)) + "," + std::to_string(reserved) + "," +
                  Pointer(user) + ")");
    return Lib().StartParse(handle, handler, user) ? 1 : 0;
}

int FS_Destroy(int handle) {
    Lib().LogCall("FS_Destroy(" + std::to_string(handle) + ")");
    return Lib().Destroy(handle) ? 1 : 0;
}

int FS_Sim_Reset() {
    Lib().Reset();
    return 1;
}

// Works on one copy of the log, so the returned length and the copied bytes belong together. With
// a log of 20 bytes and a size of 8, it writes 7 bytes and a terminator and returns 20. A null
// buffer just asks for the length.
int FS_Sim_GetCallLog(char* buffer, int size) {
    const std::string text = Lib().CallLogText();
    // A size of 0 has to be kept out: size - 1 would become a huge size_t and no longer limit the
    // copy.
    if (buffer != nullptr && size > 0) {
        const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(text.size());
}

int FS_Sim_GetState(FramesiftSim::State* state) {
    if (state == nullptr) {
        return 0;
    }
    *state = Lib().State();
    return 1;
}

}  // extern "C"
