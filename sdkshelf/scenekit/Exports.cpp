// The analysis library's exported conversions and its test controls ("SCENEKIT_Sim_*"). Every
// conversion is logged with its result.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdkshelf/scenekit/Commands.h"
#include "sdkshelf/scenekit/Library.h"
#include "sdkshelf/scenekit/ScenekitApi.h"
#include "sdkshelf/scenekit/ScenekitSim.h"

// Keeps a symbol exported even when the build hides symbols by default. Only the declarations
// carry it; the definitions below take it over from them.
#define SCENEKIT_VISIBLE __attribute__((visibility("default")))

extern "C" {
SCENEKIT_VISIBLE int IVS_CLIENT_ParseData(const char* command, const char* json, void* record, int recordSize,
                                          int* extra);
#ifndef SCENEKIT_WITHOUT_PACKET
// Declaration and definition sit under the same switch, so a build that sets it exports no packet
// function.
SCENEKIT_VISIBLE int IVS_CLIENT_PacketData(const char* command, const void* record, int recordSize,
                                           char* jsonOut, int jsonOutSize);
#endif
SCENEKIT_VISIBLE int SCENEKIT_Sim_Reset();
SCENEKIT_VISIBLE int SCENEKIT_Sim_GetCallLog(char* buffer, int size);
SCENEKIT_VISIBLE int SCENEKIT_Sim_FailCommand(const char* command, int fail);
SCENEKIT_VISIBLE int SCENEKIT_Sim_GetLoadCount();
}

namespace {

Scenekit::Library& Lib() {
    return Scenekit::Library::Instance();
}

// Building a std::string from a null pointer is undefined, and a call with a null command is
// logged too.
std::string CommandText(const char* command) {
    return command == nullptr ? std::string("null") : std::string(command);
}

// An unset variable counts as 0, so CountLoad turns the first load into 1.
int LoadCount() {
    const char* value = std::getenv(ScenekitSim::kLoadCountVariable);
    return value == nullptr ? 0 : std::atoi(value);
}

// Counts this load in the process environment, which outlives the library's own memory.
__attribute__((constructor)) void CountLoad() {
    ::setenv(ScenekitSim::kLoadCountVariable, std::to_string(LoadCount() + 1).c_str(), 1);
}

}  // namespace

extern "C" {

int IVS_CLIENT_ParseData(const char* command, const char* json, void* record, int recordSize, int* extra) {
    // A command told to fail skips the conversion, so record and extra stay untouched. A null
    // command is not failing here, but ParseCommand returns 0 for it.
    const int result =
        Lib().IsFailing(command) ? 0 : Scenekit::ParseCommand(command, json, record, recordSize, extra);
    Lib().LogCall("IVS_CLIENT_ParseData(" + CommandText(command) + "," + std::to_string(recordSize) +
                  ")=" + std::to_string(result));
    return result;
}

#ifndef SCENEKIT_WITHOUT_PACKET
int IVS_CLIENT_PacketData(const char* command, const void* record, int recordSize, char* jsonOut,
                          int jsonOutSize) {
    const int result = Lib().IsFailing(command)
                           ? 0
                           : Scenekit::PacketCommand(command, record, recordSize, jsonOut, jsonOutSize);
    Lib().LogCall("IVS_CLIENT_PacketData(" + CommandText(command) + "," + std::to_string(recordSize) + "," +
                  std::to_string(jsonOutSize) + ")=" + std::to_string(result));
    return result;
}
#endif

int SCENEKIT_Sim_Reset() {
    // The load count lives in the environment, so a reset does not touch it.
    Lib().Reset();
    return 1;
}

// Returns the full length of the log, not the bytes copied. With a log of 100 bytes and size 11,
// it copies 10 bytes and a NUL and returns 100; a null buffer just asks for the length.
int SCENEKIT_Sim_GetCallLog(char* buffer, int size) {
    const std::string text = Lib().CallLogText();
    if (buffer != nullptr && size > 0) {
        const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(text.size());
}

int SCENEKIT_Sim_FailCommand(const char* command, int fail) {
    if (command == nullptr) {
        return 0;
    }
    // The name is not compared with the known commands, so an unknown one is accepted as well.
    Lib().SetFailing(command, fail != 0);
    return 1;
}

int SCENEKIT_Sim_GetLoadCount() {
    return LoadCount();
}

}  // extern "C"
