// The three exports of the master-slave calibration library.
#include "algorithms/masterslave/LinkageHandle.h"
#include "algorithms/masterslave/MasterSlaveApi.h"

// C linkage keeps the symbol names unmangled, so the k...Name strings of MasterSlaveApi.h can find
// them; default visibility keeps them exported even when the library is built with hidden symbols.
#define LOCKSTEP_EXPORT extern "C" __attribute__((visibility("default")))

// The parameter list has to match MasterSlaveCreateHandleFunction exactly, because a call through
// a looked-up pointer is checked by neither compiler nor linker.
LOCKSTEP_EXPORT std::int32_t MasterSlave_CreateHandle(std::int32_t masterEnabled, std::int32_t fitFlags,
                                                      std::int32_t slaveKind, double masterFocal,
                                                      std::int32_t masterWidth, std::int32_t masterHeight,
                                                      double slaveFocal, std::int32_t slaveWidth,
                                                      std::int32_t slaveHeight, std::int32_t viewCount,
                                                      std::int32_t maxPairs) {
    return Lockstep::CreateHandle(masterEnabled, fitFlags, slaveKind, masterFocal, masterWidth, masterHeight,
                                  slaveFocal, slaveWidth, slaveHeight, viewCount, maxPairs);
}

// The caller's record is passed on by pointer, so results appear in place.
LOCKSTEP_EXPORT std::int32_t MasterSlave_InputData(MasterSlaveInput* input) { return Lockstep::InputData(input); }

LOCKSTEP_EXPORT std::int32_t MasterSlave_Deinit() { return Lockstep::Deinit(); }
