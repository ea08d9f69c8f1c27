#pragma once
// Playback of local files in the selected window.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct ILocalPlayMrgSet {
    fastdelegate::FastDelegate1<const char*, bool> PlayLocalFile;  // 0: (file path)
    fastdelegate::FastDelegate0<bool> StopLocalFile;               // 1
    fastdelegate::FastDelegate0<bool> PauseLocalFile;              // 2
    fastdelegate::FastDelegate0<bool> ResumeLocalFile;             // 3
    fastdelegate::FastDelegate0<bool> FastLocalFile;               // 4
    fastdelegate::FastDelegate0<bool> SlowLocalFile;               // 5
    fastdelegate::FastDelegate2<int, int, bool> SetLocalPlayTime;  // 6: (offset, total)
};
static_assert(sizeof(ILocalPlayMrgSet) == 7 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ILocalPlayMrgSet);
