#pragma once
// Analysis drawing over a player's video.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/WinTypes.h"

namespace Partsdeck {

struct IIVSFrameAnalyCtrlSet {
    // 0: (player ID, node index, window)
    fastdelegate::FastDelegate3<int, int, HWND, bool> AttachIvsAnalysis;
    // 1: (node index, window, player ID)
    fastdelegate::FastDelegate3<int, HWND, int, bool> FeedIvsFrame;
    // 2: (player ID)
    fastdelegate::FastDelegate1<int, bool> DetachIvsAnalysis;
    // 3
    fastdelegate::FastDelegate1<int, bool> IsIVSEnabled;
    // 4
    fastdelegate::FastDelegate1<int, bool> IsRuleEnabled;
};
static_assert(sizeof(IIVSFrameAnalyCtrlSet) == 5 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IIVSFrameAnalyCtrlSet);
