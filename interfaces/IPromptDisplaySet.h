#pragma once
// Texts and prompts shown in video windows.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IPromptDisplaySet {
    enum PromptErrorCode : int { NoPlayRight = 1, ResourcesLimited = 2 };

    // 0: (window id); no provider
    fastdelegate::FastDelegate1<int, bool> Slot0;
    // 1: (window id, name, channel, stream type, kbps, width, height)
    fastdelegate::FastDelegate7<int, const char*, int, int, int, int, int, bool> ShowStreamInfo;
    // 2: (ignored, ignored, window id, code)
    fastdelegate::FastDelegate4<int, int, int, PromptErrorCode, bool> ShowErrorPrompt;
    // 3: (window id)
    fastdelegate::FastDelegate1<int, bool> ClearPrompt;
};
static_assert(sizeof(IPromptDisplaySet) == 4 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IPromptDisplaySet);
