#pragma once
// Talkback exceptions reported to the page.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IVoiceIntercomCtrlSet {
    // 0: no provider
    fastdelegate::FastDelegate0<> Slot0;
    // 1: no provider
    fastdelegate::FastDelegate0<> Slot1;
    // 2: (device ID, channel, error)
    fastdelegate::FastDelegate3<unsigned int, int, int> ReportVoiceIntercomException;
};
static_assert(sizeof(IVoiceIntercomCtrlSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IVoiceIntercomCtrlSet);
