#pragma once
// The multi-window video display: windows, their views, rectangles and layout.
// Registered empty under the object name "".

#include <cstdint>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"

namespace Foundation {
class IWinEventHandler;
}  // namespace Foundation
namespace Panekit {
class IMainView;
class IView;
class IButton;
class IWindowRender;
}  // namespace Panekit

namespace Partsdeck {

struct IMultiNodeDisplayMgrSet {
    // Two ints answered by value (a size or a point of a view).
    struct IntPair {
        int32_t first;
        int32_t second;
    };
    static_assert(sizeof(IntPair) == 8);
    using TipProvider = fastdelegate::FastDelegate0<const char*>;
    // (button ID, unused, current state) -> state to show
    using ButtonClickHandler = fastdelegate::FastDelegate3<int, int, int, int>;

    // 0
    fastdelegate::FastDelegate0<bool> IsDisplayCreated;
    // 1
    fastdelegate::FastDelegate0<bool> CreateDefaultDisplay;
    // 2: no provider
    fastdelegate::FastDelegate0<> Slot2;
    // 3: (x, y, w, h)
    fastdelegate::FastDelegate4<int, int, int, int, bool> SetViewsRect;
    // 4
    fastdelegate::FastDelegate0<bool> RefreshTransViews;
    // 5
    fastdelegate::FastDelegate1<bool, bool> SetTransViewsFullScreen;
    // 6
    fastdelegate::FastDelegate0<int> GetNodeCount;
    // 7
    fastdelegate::FastDelegate0<int> IsDisplayReady;
    // 8
    fastdelegate::FastDelegate0<int> GetVisibleCount;
    // 9: (window id, handler)
    fastdelegate::FastDelegate2<int, Foundation::IWinEventHandler*, bool> RegisterWinEventHandler;
    // 10
    fastdelegate::FastDelegate2<int, Foundation::IWinEventHandler*, bool> UnregisterWinEventHandler;
    // 11
    fastdelegate::FastDelegate0<Panekit::IMainView*> GetMainView;
    // 12: (window id)
    fastdelegate::FastDelegate1<int, Panekit::IView*> GetWindowView;
    // 13
    fastdelegate::FastDelegate0<int> GetViewIdBase;
    // 14
    fastdelegate::FastDelegate0<wpRect> GetRootRect;
    // 15
    fastdelegate::FastDelegate0<bool> EnterFullScreen;
    // 16
    fastdelegate::FastDelegate0<bool> ExitFullScreen;
    // 17
    fastdelegate::FastDelegate0<bool> IsFullScreen;
    // 18
    fastdelegate::FastDelegate0<bool> IsFullScreenRequested;
    // 19: (flag) passed to the main view
    fastdelegate::FastDelegate1<bool, int> QueryMainView;
    // 20
    fastdelegate::FastDelegate2<int, int, bool> RaiseDisplayCreated;
    // 21
    fastdelegate::FastDelegate2<int, int, bool> RaiseCreatingButton;
    // 22: (node index, view index) selects a view; no provider
    fastdelegate::FastDelegate2<int, int, bool> Slot22;
    // 23: (node index, view index) -> window id, -1
    fastdelegate::FastDelegate2<int, int, int> GetWindowId;
    // 24
    fastdelegate::FastDelegate0<int> GetSelectedWindowId;
    // 25
    fastdelegate::FastDelegate0<HWND> GetSelectedWindowHandle;
    // 26: (window id)
    fastdelegate::FastDelegate1<int, HWND> GetWindowHandle;
    // 27
    fastdelegate::FastDelegate1<int, HWND> GetTransWindowHandle;
    // 28: (window, device context)
    fastdelegate::FastDelegate2<int, HDC, Panekit::IWindowRender*> GetWindowRenderer;
    // 29: (window id, show)
    fastdelegate::FastDelegate2<int, bool, bool> SetWindowPictureVisible;
    // 30: (node index); no provider
    fastdelegate::FastDelegate1<int, int> Slot30;
    // 31: no provider
    fastdelegate::FastDelegate0<> Slot31;
    // 32: (window id, value)
    fastdelegate::FastDelegate2<int, int, bool> SetWindowViewState;
    // 33
    fastdelegate::FastDelegate1<int, wpRect> GetWindowClientRect;
    // 34
    fastdelegate::FastDelegate1<int, wpRect> GetWindowCellRect;
    // 35
    fastdelegate::FastDelegate1<int, wpRect> GetWindowDisplayRect;
    // 36: (node index, ignored, width, height)
    fastdelegate::FastDelegate4<int, int, int, int, bool> SetWindowSourceSize;
    // 37: (mode, width, height)
    fastdelegate::FastDelegate3<int, int, int, bool> SetAllVideoDisplayRadio;
    // 38
    fastdelegate::FastDelegate1<bool, bool> ShowToolbar;
    // 39: (ignored)
    fastdelegate::FastDelegate1<int> PostRelayout;
    // 40: no provider
    fastdelegate::FastDelegate0<> Slot40;
    // 41: (window id) -> node index, -1
    fastdelegate::FastDelegate1<int, int> GetNodeIndexOfWindow;
    // 42: (node index); no provider
    fastdelegate::FastDelegate1<int, int> Slot42;
    // 43: (view count, begin index, mode)
    fastdelegate::FastDelegate3<int, int, int, bool> ShowViews;
    // 44: (window id, point in the view's own pixels) -> the point in the view's parent's
    // coordinates (the point plus the view's place): a frame that stays while the view moves
    fastdelegate::FastDelegate2<int, IntPair, IntPair> GetNodeSize;
    // 45: (window id, rectangle)
    fastdelegate::FastDelegate2<int, wpRect, bool> PlaceWindow;
    // 46: (window id of a window of a pair, ignored) -> the window id of that pair's first (large)
    // window while the windows are shown paired, else -1
    fastdelegate::FastDelegate2<int, int, int> GetPairedFirstWindow;
    // 47: (node index, view index, name, tip, click, place)
    fastdelegate::FastDelegate6<int, int, const char*, TipProvider, const ButtonClickHandler*, int,
                                Panekit::IButton*>
        CreateImageButton;
    // 48: no provider
    fastdelegate::FastDelegate0<> Slot48;
    // 49: no provider
    fastdelegate::FastDelegate0<> Slot49;
    // 50
    fastdelegate::FastDelegate2<Panekit::IButton*, bool, bool> SetButtonVisible;
    // 51
    fastdelegate::FastDelegate2<int, uint8_t> SetNodeFlag;
    // 52: (node index)
    fastdelegate::FastDelegate1<int, bool> SelectVideoWindow;
    // 53
    fastdelegate::FastDelegate0<double> GetPixelRatio;
    // 54
    fastdelegate::FastDelegate1<int, bool> IsTitleBarShown;
    // 55
    fastdelegate::FastDelegate1<bool, bool> SetFullscreen;
};
static_assert(sizeof(IMultiNodeDisplayMgrSet) == 56 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IMultiNodeDisplayMgrSet);
