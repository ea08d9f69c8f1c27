#pragma once
// Playback of local files in the selected window.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct ILocalPlayMrgSet {
    // 0: (file path)
    fastdelegate::FastDelegate1<const char*, bool> PlayLocalFile;
    // 1
    fastdelegate::FastDelegate0<bool> StopLocalFile;
    // 2
    fastdelegate::FastDelegate0<bool> PauseLocalFile;
    // 3
    fastdelegate::FastDelegate0<bool> ResumeLocalFile;
    // 4
    fastdelegate::FastDelegate0<bool> FastLocalFile;
    // 5
    fastdelegate::FastDelegate0<bool> SlowLocalFile;
    // 6: (offset, total)
    fastdelegate::FastDelegate2<int, int, bool> SetLocalPlayTime;
};
static_assert(sizeof(ILocalPlayMrgSet) == 7 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ILocalPlayMrgSet);
