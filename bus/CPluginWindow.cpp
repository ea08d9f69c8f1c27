// The video window over the browser page: the browser search, the window, its placement from the
// page rectangle, and the following of the browser through a window-event hook. Component thread.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bus/CPlugin.h"
#include "bus/DebugLog.h"
#include "platform/MessageNumbers.h"
#include "platform/SimulatedBrowser.h"
#include "platform/Windows.h"

namespace {

// What a page's position and size are held to before the window is placed.
constexpr int kLowestPageValue = -32768;
constexpr int kHighestPageValue = 32767;

// Brings a 64-bit sum of page and screen coordinates back to what a window call takes: 3000000000
// becomes 2147483647 instead of wrapping to a negative position.
int ToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

using platform::Point;
using platform::Rect;
using platform::Windows;

// RegisterWindowClass and CreateVideoWindow both use this name; they must agree, or the window is
// created without VideoWindowProcedure behind it.
constexpr const char* kWindowClassName = "dog";
constexpr const char* kWindowTitle = "videoShow";
// The browser class names are compared whole and case-sensitively with what ClassNameOf returns.
constexpr const char* kChromeRenderClass = "Chrome_RenderWidgetHostHWND";
constexpr const char* kChromeCompositorClass = "Intermediate D3D Window";
constexpr const char* kFirefoxWindowClass = "MozillaWindowClass";
constexpr const char* kFirefoxCompositorClass = "MozillaCompositorWindowClass";
// Class names and titles are read into buffers of this many characters, terminator included.
constexpr std::size_t kNameBufferSize = 260;
// The window colour of the class background.
constexpr platform::ColorRef kWindowColour = platform::rgb(255, 255, 255);

// One per plugin in Chrome mode. The list is the process's: each plugin adds and removes its own
// from its component thread, so the list is used under HookMutex().
struct BrowserHook {
    // Receives the two private messages, and is the key by which RemoveWinEventHook finds the
    // entry.
    HWND videoWindow;
    // A change of this window's parent is what moves the watch to another window.
    HWND renderWindow;
    // The parent of renderWindow, whose moves are followed. WinEventHookProc replaces it when the
    // render window gets a new parent.
    HWND watchedWindow;
    platform::EventHook hook;
};

// The static is inside the function, so the list is built on first use and does not depend on the
// start-up order of other files.
std::vector<BrowserHook>& HookList() {
    static std::vector<BrowserHook> hooks;
    return hooks;
}

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

// At most 259 characters are kept, so a tab name that appears later than that in a title is not
// found.
std::string ClassNameOf(HWND window) {
    return Windows::className(window).substr(0, kNameBufferSize - 1);
}
std::string TitleOf(HWND window) {
    return Windows::title(window).substr(0, kNameBufferSize - 1);
}

// Keeps only the part of the handle that fits an unsigned, to suit "%08X". The result is for log
// lines and cannot be turned back into a handle.
unsigned HandleText(HWND window) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window));
}

// The format must hold exactly one conversion, and it must take an unsigned.
void LogHandle(const char* format, HWND window) {
    char line[128];
    std::snprintf(line, sizeof(line), format, HandleText(window));
    DebugLog(line);
}

// Adds the one style bit and keeps the others. Null is accepted, so callers can pass a search
// result without checking it.
void AddClipSiblings(HWND window) {
    if (window != nullptr) {
        Windows::setStyle(window, Windows::style(window) | platform::WS_CLIPSIBLINGS);
    }
}

// The first direct child of `window` after `after` (or from the first when null) with that class.
HWND FindChildOfClass(HWND window, const char* className, HWND after = nullptr) {
    // With `after` given, the search only goes forward through the siblings: a match that stands
    // before `after` is not seen.
    HWND child = after == nullptr ? Windows::related(window, platform::GW_CHILD)
                                  : Windows::related(after, platform::GW_HWNDNEXT);
    for (; child != nullptr; child = Windows::related(child, platform::GW_HWNDNEXT)) {
        if (ClassNameOf(child) == className) {
            return child;
        }
    }
    return nullptr;
}

// On failure `point` is left as it was, so callers use it only after a true result.
bool ScreenTopLeft(HWND window, Point& point) {
    Rect rect;
    if (!Windows::windowRect(window, rect)) {
        return false;
    }
    point = Point{rect.left, rect.top};
    return true;
}

// Finds the plugin through the window's user data, which is 0 until CreateVideoWindow sets it and
// again once DestroyVideoWindow clears it; in those spans only the default procedure runs. The
// default procedure also runs after WindowProc has handled a message, so WindowProc adds to the
// standard behaviour and does not replace it.
std::intptr_t VideoWindowProcedure(HWND window, std::uint32_t message, std::intptr_t wParam,
                                   std::intptr_t lParam) {
    auto* plugin = reinterpret_cast<CPlugin*>(Windows::userData(window));
    if (plugin != nullptr) {
        plugin->WindowProc(message, wParam, lParam);
    }
    return Windows::defaultProcedure(window, message, wParam, lParam);
}

// Turns browser events into messages for the video window. A new parent of the render window
// becomes the watched window and sends kRenderParentChangedMessage; a move of the watched window
// sends kBrowserMovedMessage. The plugin itself is never touched here, only its window handle, so
// the work is done in WindowProc.
void WinEventHookProc(platform::EventHook hook, std::uint32_t event, HWND window, long objectId, long childId,
                      platform::ThreadId, std::uint32_t) {
    // Location events also come for things inside a window, such as a caret; only those about the
    // window itself count.
    if (objectId != platform::OBJID_WINDOW || childId != platform::CHILDID_SELF) {
        return;
    }
    // Sending may change the list (a window procedure can end a plugin): walk a copy.
    std::vector<BrowserHook> entries;
    {
        const std::lock_guard<std::mutex> lock(HookMutex());
        entries = HookList();
    }
    for (BrowserHook& entry : entries) {
        if (entry.hook != hook) {
            continue;
        }
        if (event == platform::EVENT_OBJECT_PARENTCHANGE && window == entry.renderWindow) {
            HWND newParent = Windows::parent(entry.renderWindow);
            // An event that leaves the parent unchanged sends nothing.
            if (newParent != entry.watchedWindow) {
                {
                    // `entry` is a copy, so the new parent has to be written to the live list,
                    // where the entry may be gone by now. The lock ends before the send below: the
                    // receiving procedure can reach RemoveWinEventHook, which takes the same
                    // non-recursive mutex and would deadlock.
                    const std::lock_guard<std::mutex> lock(HookMutex());
                    for (BrowserHook& live : HookList()) {
                        if (live.hook == hook && live.videoWindow == entry.videoWindow) {
                            live.watchedWindow = newParent;
                        }
                    }
                }
                Windows::send(entry.videoWindow, CPlugin::kRenderParentChangedMessage, 0, 0);
            }
        } else if (event == platform::EVENT_OBJECT_LOCATIONCHANGE && window == entry.watchedWindow) {
            Windows::send(entry.videoWindow, CPlugin::kBrowserMovedMessage, 0, 0);
        }
    }
}

// Listens only to the process and thread that own the watched window. The entry is added only once
// the hook exists, so a false result leaves the list unchanged.
bool RegHook(HWND watchedWindow, HWND videoWindow, HWND renderWindow) {
    platform::ProcessId process = 0;
    platform::ThreadId thread = Windows::threadOf(watchedWindow, &process);
    // The two event numbers are the ends of a range, and events between them arrive too;
    // WinEventHookProc ignores those.
    platform::EventHook hook = Windows::setEventHook(
        platform::EVENT_OBJECT_LOCATIONCHANGE, platform::EVENT_OBJECT_PARENTCHANGE, &WinEventHookProc,
        process, thread, platform::WINEVENT_OUTOFCONTEXT | platform::WINEVENT_SKIPOWNPROCESS);
    if (hook == nullptr) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(HookMutex());
    HookList().push_back(BrowserHook{videoWindow, renderWindow, watchedWindow, hook});
    return true;
}

// Takes the entry out under the lock and unhooks after releasing it, so no system call runs with
// the mutex held. Without a matching entry nothing happens.
void RemoveWinEventHook(HWND videoWindow) {
    platform::EventHook removed = nullptr;
    {
        const std::lock_guard<std::mutex> lock(HookMutex());
        std::vector<BrowserHook>& hooks = HookList();
        for (auto it = hooks.begin(); it != hooks.end(); ++it) {
            if (it->videoWindow == videoWindow && it->hook != nullptr) {
                removed = it->hook;
                hooks.erase(it);
                break;
            }
        }
    }
    if (removed != nullptr) {
        Windows::unhookEvent(removed);
    }
}

void RegisterWindowClass() {
    platform::WindowClass windowClass;
    windowClass.name = kWindowClassName;
    windowClass.procedure = &VideoWindowProcedure;
    // A change of width or height repaints the whole window, not only the part newly uncovered.
    windowClass.style = platform::CS_HREDRAW | platform::CS_VREDRAW;
    windowClass.background = kWindowColour;
    // A second plugin finds the class made by the first: that failure is expected.
    Windows::registerClass(windowClass);
}

}  // namespace

void CPlugin::DestroyVideoWindow(HWND window) {
    // Cleared first, so messages sent during the destruction no longer reach the plugin.
    Windows::setUserData(window, 0);
    Windows::destroy(window);
}

// The name narrows the browser search, so it has to be set before CreatePluginWindow. Null or
// empty means that a window with any title will do.
bool CPlugin::SetTabName(const char* tabName) {
    DebugLog("CPlugin::SetTabName");
    DebugLog(tabName);
    tabName_ = tabName == nullptr ? std::string() : std::string(tabName);
    platform::SimulatedBrowser::followTabName(tabName_);
    return true;
}

// Finds the browser window, then makes the video window on it. The name must be exactly "chrome"
// or "firefox"; any other gives false.
bool CPlugin::CreatePluginWindow(const char* browser) {
    DebugLog("CPlugin::CreatePluginWindow");
    DebugLog(browser);
    if (browser == nullptr || browser[0] == '\0') {
        return false;
    }
    // A non-null browserWindow_ marks the work as done: a repeated call succeeds without a new
    // search, whatever browser it names.
    if (browserWindow_ != nullptr) {
        return true;
    }
    const std::string name = browser;
    HWND found = nullptr;
    if (name == "chrome") {
        found = FindChrome();
    } else if (name == "firefox") {
        found = FindFirefox();
    }
    if (found == nullptr) {
        return false;
    }
    // browserWindow_ and chromeMode_ must both be set before CreateVideoWindow, which reads them
    // for the parent and for the choice between pop-up and child.
    browserWindow_ = found;
    browserName_ = name;
    RegisterWindowClass();
    chromeMode_ = name == "chrome";
    if (!CreateVideoWindow()) {
        // Nothing was made: the page may try again.
        browserWindow_ = nullptr;
        browserName_.clear();
        chromeMode_ = false;
        return false;
    }
    Initialize(VideoWindow());
    // A child window moves along with its parent, but a pop-up does not, so only Chrome mode needs
    // the hook. A failed hook does not fail the call; it only leaves hooked_ false.
    if (chromeMode_) {
        // Per-monitor DPI awareness is a system call looked up by name; this system has none.
        hooked_ = RegHook(Windows::parent(renderWindow_), VideoWindow(), renderWindow_);
    }
    return true;
}

bool CPlugin::CreateVideoWindow() {
    platform::WindowSpec spec;
    spec.className = kWindowClassName;
    spec.title = kWindowTitle;
    spec.style = platform::WS_VISIBLE | platform::WS_CLIPSIBLINGS | platform::WS_CLIPCHILDREN |
                 (chromeMode_ ? platform::WS_POPUP : platform::WS_CHILD);
    spec.parent = browserWindow_;
    HWND window = Windows::create(spec);
    if (window == nullptr) {
        return false;
    }
    // Messages sent while the window is being created find no plugin in the user data. Those that
    // arrive before videoWindow_ is stored are dropped by WindowProc, which sees a null
    // VideoWindow().
    Windows::setUserData(window, reinterpret_cast<std::intptr_t>(this));
    videoWindow_.store(window);
    return true;
}

// Looks at the direct children of each top-level window for a visible render window. The result is
// the top-level window; renderWindow_ and compositorWindow_ are set on the way, and only when
// there is a match.
HWND CPlugin::FindChrome() {
    HWND desktop = Windows::desktop();
    LogHandle("FindChrome begin:%08X\n", desktop);
    HWND top = Windows::related(desktop, platform::GW_CHILD);
    LogHandle("FindChrome GetWindow:%08X\n", top);
    HWND result = nullptr;
    for (; top != nullptr && result == nullptr; top = Windows::related(top, platform::GW_HWNDNEXT)) {
        for (HWND child = Windows::related(top, platform::GW_CHILD); child != nullptr;
             child = Windows::related(child, platform::GW_HWNDNEXT)) {
            if (ClassNameOf(child) != kChromeRenderClass || !Windows::isVisible(child)) {
                continue;
            }
            // The title compared is that of the root window, not of the render child, and the tab
            // name may stand anywhere in it.
            if (!tabName_.empty() && TitleOf(Windows::root(child)).find(tabName_) == std::string::npos) {
                continue;
            }
            result = top;
            renderWindow_ = child;
            compositorWindow_ = FindChildOfClass(top, kChromeCompositorClass, child);
            AddClipSiblings(compositorWindow_);
            break;
        }
    }
    LogHandle("FindChrome end:%08X\n", result);
    return result;
}

HWND CPlugin::FindFirefox() {
    HWND desktop = Windows::desktop();
    for (HWND top = Windows::related(desktop, platform::GW_CHILD); top != nullptr;
         top = Windows::related(top, platform::GW_HWNDNEXT)) {
        if (!Windows::isVisible(top) || ClassNameOf(top) != kFirefoxWindowClass ||
            (Windows::style(top) & platform::WS_POPUP) != 0) {
            continue;
        }
        HWND firstChild = Windows::related(top, platform::GW_CHILD);
        if (tabName_.empty() || TitleOf(top).find(tabName_) != std::string::npos) {
            // Here the top-level window itself serves as render window. It may have no parent,
            // which is why PlaceVideoWindowByDoc has a special case for Firefox.
            renderWindow_ = top;
            if (firstChild != nullptr && ClassNameOf(firstChild) == kFirefoxCompositorClass) {
                AddClipSiblings(firstChild);
            }
            return top;
        }
        renderWindow_ = firstChild;
        compositorWindow_ = FindChildOfClass(top, kFirefoxCompositorClass);
        AddClipSiblings(compositorWindow_);
        return nullptr;
    }
    return nullptr;
}

// A hidden window is not moved. Callers store the placement all the same, and ShowWindow reads it
// when the window is shown again.
void CPlugin::MoveVideoWindow(int x, int y, int width, int height) {
    HWND window = VideoWindow();
    if (window == nullptr || !Windows::isVisible(window)) {
        return;
    }
    Windows::move(window, x, y, width, height, true);
    // Sent even when only the position changed, so WindowProc emits pluginViewResize after every
    // move made here.
    Windows::send(window, platform::WM_SIZE, platform::SIZE_RESTORED, platform::packWords(width, height));
}

// Places the window at the page's numbers without adding the render window's offset. For (-5, 10,
// 0, 200) the window goes to (0, 10) with size 1 by 200, placement_ becomes 0, 10, 1, 210, and
// pageRect_ keeps -5 and 0.
bool CPlugin::ResizeVideo(int left, int top, int width, int height) {
    StorePageRect(left, top, width, height);
    int x = pageRect_[0] < 1 ? 0 : pageRect_[0];
    int y = pageRect_[1] < 1 ? 0 : pageRect_[1];
    int w = pageRect_[2] < 1 ? 1 : pageRect_[2];
    int h = pageRect_[3] < 1 ? 1 : pageRect_[3];
    MoveVideoWindow(x, y, w, h);
    StorePlacement(x, y, w, h);
    return true;
}

void CPlugin::StorePageRect(int left, int top, int width, int height) {
    // A page's numbers are held to what a window system places, so no sum below can overflow.
    const auto held = [](int value) { return std::clamp(value, kLowestPageValue, kHighestPageValue); };
    // A left of 40000 is stored as 32767.
    pageRect_[0] = held(left);
    pageRect_[1] = held(top);
    pageRect_[2] = held(width);
    pageRect_[3] = held(height);
}

// Stores edges, not a size: x 100, y 50, width 640 and height 360 become 100, 50, 740, 410.
// ShowWindow subtracts them to get the size back. A float holds whole numbers exactly up to
// 16777216, well beyond ordinary screen coordinates.
void CPlugin::StorePlacement(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    placement_[0] = static_cast<float>(x);
    placement_[1] = static_cast<float>(y);
    placement_[2] = static_cast<float>(x + width);
    placement_[3] = static_cast<float>(y + height);
}

bool CPlugin::ResizeVideoByDoc(int left, int top, int width, int height) {
    char line[128];
    std::snprintf(line, sizeof(line), "CPlugin::ResizeVideoByDoc:(%d, %d, %d, %d)", left, top, width, height);
    DebugLog(line);
    StorePageRect(left, top, width, height);
    // A page whose video area lies at its left or top edge has x or y 0: any area with a size shows.
    if (width > 0 && height > 0) {
        ShowWindow(true);
    }
    // Only this exact rectangle hides the window, and only in Chrome mode. The raw arguments are
    // tested, not the held ones. Any other empty size leaves the visibility alone and gives a
    // window of at least 1 by 1.
    if (chromeMode_ && left == 0 && top == -10000 && width == 0 && height == 0) {
        ShowWindow(false);
    }
    // Comes after the showing, because MoveVideoWindow skips a window that is still hidden.
    PlaceVideoWindowByDoc();
    return true;
}

// Adds the render window's position to the page rectangle. With page values (10, 20) and the
// render window at (100, 150) on the screen, a Chrome pop-up goes to (110, 170). A Firefox child
// uses the offset within the reference window instead: an offset of (0, 70) gives (10, 90).
// Without a render window the page values are used as they are.
void CPlugin::PlaceVideoWindowByDoc() {
    std::int64_t x = pageRect_[0] > 0 ? pageRect_[0] : 0;
    std::int64_t y = pageRect_[1] > 0 ? pageRect_[1] : 0;
    int w = pageRect_[2] > 1 ? pageRect_[2] : 1;
    int h = pageRect_[3] > 1 ? pageRect_[3] : 1;
    if (renderWindow_ != nullptr) {
        HWND reference = Windows::parent(renderWindow_);
        char line[160];
        std::snprintf(line, sizeof(line), "ResizeVideoByDoc(): RenderWidgetWnd=%08X, BrowserWnd=%08X\n",
                      HandleText(renderWindow_), HandleText(reference));
        DebugLog(line);
        // A top-level render window has no parent, so its corner is measured in its own client
        // coordinates.
        if (reference == nullptr && browserName_ == "firefox") {
            reference = renderWindow_;
        }
        Point renderScreen;
        if (reference != nullptr && Windows::isEnabled(reference) &&
            ScreenTopLeft(renderWindow_, renderScreen)) {
            Point offset = renderScreen;
            Windows::screenToClient(reference, offset);
            // Remembered for later calls in which nothing can be measured.
            renderOffset_[0] = static_cast<float>(offset.x);
            renderOffset_[1] = static_cast<float>(offset.y);
            if (chromeMode_) {
                // The pop-up lives in screen coordinates.
                x += renderScreen.x;
                y += renderScreen.y;
            } else {
                x += offset.x;
                y += offset.y;
            }
        } else {
            // The window just below the video window in the stacking order is measured instead,
            // relative to browserWindow_. When that is not possible either, renderOffset_ keeps
            // its earlier value.
            HWND next = Windows::related(VideoWindow(), platform::GW_HWNDNEXT);
            Point nextScreen;
            if (browserWindow_ != nullptr && Windows::isEnabled(browserWindow_) && next != nullptr &&
                ScreenTopLeft(next, nextScreen)) {
                Windows::screenToClient(browserWindow_, nextScreen);
                renderOffset_[0] = static_cast<float>(nextScreen.x);
                renderOffset_[1] = static_cast<float>(nextScreen.y);
            }
            // A disabled browser (a modal dialog of its own) is not measured: the last offset holds.
            x += static_cast<std::int64_t>(renderOffset_[0]);
            y += static_cast<std::int64_t>(renderOffset_[1]);
        }
    }
    MoveVideoWindow(ToInt(x), ToInt(y), w, h);
    StorePlacement(x, y, w, h);
}

// Having no window yet is not an error: the call does nothing and returns true.
bool CPlugin::ShowWindow(bool show) {
    HWND window = VideoWindow();
    if (window == nullptr) {
        return true;
    }
    if (show) {
        int x = static_cast<int>(placement_[0]);
        int y = static_cast<int>(placement_[1]);
        Point renderScreen;
        // The browser may have moved since placement_ was stored, so a pop-up's position is worked
        // out again from the render window's present corner. Only the size still comes from
        // placement_.
        if (chromeMode_ && renderWindow_ != nullptr && ScreenTopLeft(renderWindow_, renderScreen)) {
            x = pageRect_[0] + renderScreen.x;
            y = pageRect_[1] + renderScreen.y;
        }
        int w = static_cast<int>(std::abs(placement_[2] - placement_[0]));
        int h = static_cast<int>(std::abs(placement_[3] - placement_[1]));
        // SWP_NOZORDER makes the call ignore HWND_TOP; bringToTop below does the raising.
        Windows::setPosition(window, platform::HWND_TOP, x, y, w, h,
                             platform::SWP_SHOWWINDOW | platform::SWP_NOZORDER);
        Windows::show(window, platform::SW_SHOWNORMAL);
        Windows::bringToTop(window);
    } else {
        Windows::show(window, platform::SW_HIDE);
    }
    Windows::invalidate(window, true, true);
    return true;
}

// Keeps the pop-up over the same part of the page: with page values (10, 20) and the render window
// now at (300, 200), it goes to (310, 220). placement_ is not updated.
void CPlugin::FollowBrowserMove() {
    HWND window = VideoWindow();
    Point renderScreen;
    if (window == nullptr || renderWindow_ == nullptr || !ScreenTopLeft(renderWindow_, renderScreen)) {
        return;
    }
    Windows::bringToTop(window);
    // SWP_NOSIZE makes the two zeros for width and height count for nothing.
    Windows::setPosition(window, nullptr, pageRect_[0] + renderScreen.x, pageRect_[1] + renderScreen.y, 0, 0,
                         platform::SWP_NOSIZE | platform::SWP_NOZORDER);
}

// The pop-up is tied to the browser by ownership, so the owner is changed here, not the parent.
// With no new parent the old browserWindow_ stays, and the position is still brought up to date.
void CPlugin::FollowRenderParent() {
    HWND newParent = renderWindow_ == nullptr ? nullptr : Windows::parent(renderWindow_);
    if (newParent != nullptr && newParent != browserWindow_) {
        browserWindow_ = newParent;
        Windows::setOwner(VideoWindow(), newParent);
    }
    FollowBrowserMove();
}

// Searches again at each call, so a compositor window that was replaced gets the clipping style
// too. When none is found, compositorWindow_ becomes null and AddClipSiblings ignores it.
void CPlugin::FindCompositorWindow() {
    if (chromeMode_) {
        compositorWindow_ = FindChildOfClass(browserWindow_, kChromeCompositorClass);
    } else if (browserName_ == "firefox") {
        compositorWindow_ = FindChildOfClass(browserWindow_, kFirefoxCompositorClass);
    }
    AddClipSiblings(compositorWindow_);
}

void CPlugin::WindowProc(std::uint32_t message, std::intptr_t /*wParam*/, std::intptr_t /*lParam*/) {
    HWND window = VideoWindow();
    if (window == nullptr) {
        return;
    }
    switch (message) {
        case platform::WM_SIZE: {
            Rect client;
            Windows::clientRect(window, client);
            // The origin is given as 0, 0 because the rectangle is that of the client area, not a
            // place on the screen.
            signals_.pluginViewResize.Emit(0.0f, 0.0f, static_cast<float>(client.width()),
                                   static_cast<float>(client.height()));
            Windows::bringToTop(window);
            break;
        }
        case platform::WM_MOVE:
        case platform::WM_NCPAINT:
            Windows::bringToTop(window);
            break;
        case platform::WM_KILLFOCUS:
            // Focus that leaves the video window is passed to the render window, so that the
            // keyboard goes to the page.
            Windows::setFocus(renderWindow_);
            break;
        case platform::WM_CHILDACTIVATE: {
            HWND renderParent = Windows::parent(renderWindow_);
            // A render window without a parent becomes the new parent itself. The comparison below
            // avoids setting the same parent again.
            HWND newParent = renderParent != nullptr ? renderParent : renderWindow_;
            if (newParent != browserWindow_) {
                Windows::setParent(window, newParent);
                browserWindow_ = newParent;
            }
            break;
        }
        case platform::WM_WINDOWPOSCHANGED:
            FindCompositorWindow();
            // An all-zero page rectangle is not placed; it would shrink the window to 1 by 1.
            if (pageRect_[0] != 0 || pageRect_[1] != 0 || pageRect_[2] != 0 || pageRect_[3] != 0) {
                PlaceVideoWindowByDoc();
            }
            break;
        case kBrowserMovedMessage:
            FollowBrowserMove();
            break;
        case kRenderParentChangedMessage:
            FollowRenderParent();
            break;
        default:
            break;
    }
}

// Must run while VideoWindow() still returns the handle, since the list entry is found by it. A
// second call does nothing.
void CPlugin::RemoveBrowserHook() {
    if (!hooked_) {
        return;
    }
    RemoveWinEventHook(VideoWindow());
    hooked_ = false;
}
