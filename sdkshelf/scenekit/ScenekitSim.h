#pragma once
// The analysis library stand-in's own controls for tests, exported as "SCENEKIT_Sim_*".

namespace ScenekitSim {

// How often the library was loaded in this process, kept in the process environment under this
// name so that it outlives an unload.
inline constexpr const char* kLoadCountVariable = "SCENEKIT_SIM_LOADS";

extern "C" {
// Clears the call log and every queued failure.
using ResetFn = int (*)();
// Copies the call log (one line "IVS_CLIENT_ParseData(VideoAnalyseRule,6294408)=1" per call) into
// the buffer, cut to size - 1 bytes and NUL-terminated; answers the log's full length.
using GetCallLogFn = int (*)(char* buffer, int size);
// From now on both conversions of the command answer 0 (fail != 0) or work again (fail == 0).
using FailCommandFn = int (*)(const char* command, int fail);
// How often the library was loaded in this process, this load included.
using GetLoadCountFn = int (*)();
}

}  // namespace ScenekitSim
