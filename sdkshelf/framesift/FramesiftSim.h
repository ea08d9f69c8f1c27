#pragma once
// The stream parser stand-in's own control functions for tests, exported as "FS_Sim_*".
#include <cstdint>

namespace FramesiftSim {

struct State {
    int32_t openHandles;
    int32_t runningParses;
    uint64_t framesReported;  // handler calls since the last reset
    char lastPath[512];       // the last file opened, as UTF-8
};

extern "C" {
// Ends every parse, closes every handle, clears the call log and the counts.
using ResetFn = int (*)();
// Copies the call log ("FS_Destroy(1)" lines) into the buffer, cut to size - 1 bytes and ended by a
// 0; answers the log's full length.
using GetCallLogFn = int (*)(char* buffer, int size);
using GetStateFn = int (*)(State* state);
}

}  // namespace FramesiftSim
