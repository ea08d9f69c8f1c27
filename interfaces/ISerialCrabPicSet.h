#pragma once
// Snapshots of a player: slot 0 the chosen live source, slot 1 the local grab.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct ISerialCrabPicSet {
    // 0: (player ID, count, format, path, open)
    fastdelegate::FastDelegate5<int, int, int, const char*, bool, bool> crabPicture;
    // 1: (player ID, count, format, path, open)
    fastdelegate::FastDelegate5<int, int, int, const char*, bool, bool> crabPicture2;
};
static_assert(sizeof(ISerialCrabPicSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ISerialCrabPicSet);
