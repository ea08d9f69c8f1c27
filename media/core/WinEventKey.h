#pragma once
// The key under which the display's window-event table knows a window: its node index. Window
// operators are made for the window id the display names as selected; the display converts it
// (the id itself when the display gives no answer).
#include "interfaces/IMultiNodeDisplayMgrSet.h"

namespace Avcore {

inline int WinEventKeyOf(const Partsdeck::IMultiNodeDisplayMgrSet* display, int windowId) {
    if (display == nullptr || display->GetNodeIndexOfWindow.empty()) {
        return windowId;
    }
    const int nodeIndex = display->GetNodeIndexOfWindow(windowId);
    return nodeIndex < 0 ? windowId : nodeIndex;
}

}  // namespace Avcore
