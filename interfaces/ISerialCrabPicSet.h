#pragma once
// Snapshots of a player: slot 0 the chosen live source, slot 1 the local grab, slot 2 the live source
// when it answers later (the device's snapshots).
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"

namespace Partsdeck {

struct ISerialCrabPicSet {
    // 0: (player ID, count, format, path, open)
    fastdelegate::FastDelegate5<int, int, int, const char*, bool, bool> crabPicture;
    // 1: (player ID, count, format, path, open)
    fastdelegate::FastDelegate5<int, int, int, const char*, bool, bool> crabPicture2;
    // 2: slot 0 without waiting for the pictures, bound only while the device is the live source:
    // (player ID, count, format, path, open, answer); false with nothing queued, else slot 0's value
    // (1 or 0) to the answer, on the component thread
    fastdelegate::FastDelegate6<int, int, int, const char*, bool, const LaterAnswer*, bool> crabPictureLater;
};
static_assert(sizeof(ISerialCrabPicSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ISerialCrabPicSet);
