#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Raster.h"
#include "platform/RasterLock.h"
#include "platform/Types.h"
#include "platform/WindowTypes.h"

struct HWINEVENTHOOK__;

namespace platform {

using EventHook = ::HWINEVENTHOOK__*;
using WinEventProcedure = void (*)(EventHook hook, std::uint32_t event, HWND window, long objectId,
                                   long childId, ThreadId eventThread, std::uint32_t timeMs);

struct WindowClass {
    std::string name;
    WindowProcedure procedure = nullptr;
    std::uint32_t style = 0;
    ColorRef background = rgb(255, 255, 255);
};

struct WindowSpec {
    std::string className;
    std::string title;
    std::uint32_t style = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The parent of a WS_CHILD window, otherwise the owner (may be null).
    HWND parent = nullptr;
    void* userParam = nullptr;
};

// A window of another program on the desktop: it has no procedure and no queue of ours.
struct ForeignWindowSpec {
    std::string className;
    std::string title;
    std::string processName;
    // 0: one made-up id per process name, and one thread per process.
    ProcessId processId = 0;
    ThreadId threadId = 0;
    std::uint32_t style = WS_VISIBLE;
    // Screen coordinates for a top-level window, the parent's client coordinates for a child.
    Rect rect;
    HWND parent = nullptr;
};

// The window system: one desktop holding our windows and foreign ones. Every operation may be
// called from any thread; window procedures run on the window's own thread, never under a lock.
// A window's client area is the whole window (no frame).
class Windows {
  public:
    // Classes. Registering a name twice fails.
    static bool registerClass(const WindowClass& windowClass);
    static bool unregisterClass(const std::string& name);
    static bool classExists(const std::string& name);

    // Null for an unknown class, a child without a live parent, or a WM_CREATE that answers -1.
    // The window belongs to the calling thread; it gets WM_CREATE, WM_SIZE and WM_MOVE.
    static HWND create(const WindowSpec& spec);
    static HWND createForeign(const ForeignWindowSpec& spec);
    // Destroys the window, its children and the windows it owns; each gets WM_DESTROY. Only the
    // window's thread may destroy one of our windows; foreign windows may go from any thread.
    static bool destroy(HWND window);
    static bool isWindow(HWND window);

    static HWND desktop();
    static void setScreenSize(int width, int height);
    static HWND related(HWND window, std::uint32_t relation);
    // The parent of a child window, the owner of a pop-up, otherwise null.
    static HWND parent(HWND window);
    // Previous parent (the desktop for a top-level window); null on failure.
    static HWND setParent(HWND window, HWND newParent);
    static HWND owner(HWND window);
    static bool setOwner(HWND window, HWND newOwner);
    // The top-level window that holds the window (itself when top-level).
    static HWND root(HWND window);
    static std::vector<HWND> children(HWND window);

    static std::string className(HWND window);
    static std::string title(HWND window);
    static bool setTitle(HWND window, const std::string& title);
    static std::uint32_t style(HWND window);
    static bool setStyle(HWND window, std::uint32_t style);
    static std::intptr_t userData(HWND window);
    static bool setUserData(HWND window, std::intptr_t value);
    static WindowProcedure procedure(HWND window);
    // Returns the previous procedure (null on failure).
    static WindowProcedure setProcedure(HWND window, WindowProcedure procedure);
    // 0 for a dead window.
    static ThreadId threadOf(HWND window, ProcessId* process = nullptr);
    static std::string processName(HWND window);
    // The window and all its ancestors are visible.
    static bool isVisible(HWND window);
    static bool isEnabled(HWND window);
    static bool enable(HWND window, bool enabled);

    // Geometry.
    static bool windowRect(HWND window, Rect& screenRect);
    static bool clientRect(HWND window, Rect& rect);
    static bool screenToClient(HWND window, Point& point);
    static bool clientToScreen(HWND window, Point& point);
    // x, y in the parent's client coordinates (the screen for top-level windows). Sends
    // WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE only for what changed.
    static bool setPosition(HWND window, HWND insertAfter, int x, int y, int width, int height,
                            std::uint32_t flags);
    static bool move(HWND window, int x, int y, int width, int height, bool repaint);
    // Returns whether the window was visible before.
    static bool show(HWND window, int command);
    static bool bringToTop(HWND window);
    static HWND windowFromPoint(Point screenPoint);

    // Messages.
    static std::intptr_t send(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);
    static bool post(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);
    static std::intptr_t defaultProcedure(HWND window, std::uint32_t message, std::intptr_t wParam,
                                          std::intptr_t lParam);

    // Timers: WM_TIMER (wParam = id) through the window thread's queue.
    static bool setTimer(HWND window, std::uintptr_t id, std::uint32_t intervalMs);
    static bool killTimer(HWND window, std::uintptr_t id);

    // Painting: an invalid window gets one WM_PAINT when its thread's queue is otherwise empty.
    static bool invalidate(HWND window, bool erase, bool withChildren);
    static bool validate(HWND window);
    static bool needsPaint(HWND window);

    // Focus and capture.
    static HWND setFocus(HWND window);
    static HWND focus();
    static HWND setCapture(HWND window);
    static bool releaseCapture();
    static HWND capture();

    // Input from a test: the mouse message goes to the capture window or the window under the
    // point, with client coordinates; keys go to the focus window. False when no window of
    // ours takes it.
    static bool injectMouse(std::uint32_t message, Point screenPoint, std::intptr_t keys = 0);
    static bool injectKey(std::uint32_t message, std::intptr_t key, std::intptr_t lParam = 0);

    // Window-event hooks: `procedure` runs on the installing thread, through its queue.
    // processId/threadId 0 watch every process/thread.
    static EventHook setEventHook(std::uint32_t eventMin, std::uint32_t eventMax, WinEventProcedure procedure,
                                  ProcessId processId, ThreadId threadId, std::uint32_t flags);
    static bool unhookEvent(EventHook hook);
    // Raises an event as the system would for a change it made itself.
    static void raiseEvent(std::uint32_t event, HWND window);

    // The window's pixels, client-sized, under the window's raster lock.
    static bool withRaster(HWND window, const std::function<void(Raster&)>& use);
    static Raster rasterCopy(HWND window);
    // Null for dead and foreign windows. Resizing the window waits while the lock is held.
    static std::unique_ptr<RasterLock> lockRaster(HWND window);

    // Tests: forget every window without messages (the desktop stays), every hook and class.
    static void resetForTests();
};

}  // namespace platform
