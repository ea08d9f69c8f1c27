/*
 * Makes, links, queries and destroys the windows of the one desktop. A handle is looked up in the
 * shared Desktop map under its mutex, and the record found there is read or changed before the
 * lock goes. That mutex is not recursive, so messages, event queueing and calls to other locking
 * methods wait until it is released, often by means of an inner block. The window tree is held
 * twice, as each window's container and as the container's children list, and both sides must
 * change together; ownership is a separate link stored only on the owned window.
 */
#include "platform/Windows.h"

#include <algorithm>
#include <utility>

#include "platform/MessageNumbers.h"
#include "platform/MessageQueue.h"
#include "platform/ThreadMessages.h"
#include "platform/WindowState.h"

namespace platform {

using namespace detail;

// An empty name is refused. For a name already registered, emplace keeps the first class unchanged
// and reports false.
bool Windows::registerClass(const WindowClass& windowClass) {
    if (windowClass.name.empty()) {
        return false;
    }
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.classes.emplace(windowClass.name, windowClass).second;
}

// Windows of the class live on, because create copied the procedure and background into each of
// them.
bool Windows::unregisterClass(const std::string& name) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.classes.erase(name) != 0;
}

bool Windows::classExists(const std::string& name) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.classes.count(name) != 0;
}

HWND Windows::create(const WindowSpec& spec) {
    // The window will belong to this thread, so the thread needs a queue before any message, timer
    // or paint can be meant for it.
    ThreadMessages::ensureQueue();
    auto& d = desktopState();
    HWND handle = nullptr;
    WindowProcedure procedure = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        auto windowClass = d.classes.find(spec.className);
        if (windowClass == d.classes.end()) {
            return nullptr;
        }
        // WS_CHILD decides what spec.parent means: the container of a child, or the owner of a
        // top-level window, whose container is the desktop. A child with a null parent finds no
        // container and fails; a top-level window may have no owner, but a given one must exist.
        const bool child = (spec.style & WS_CHILD) != 0;
        WindowData* container = child ? d.find(spec.parent) : d.find(d.desktop);
        if (container == nullptr || (!child && spec.parent != nullptr && d.find(spec.parent) == nullptr)) {
            return nullptr;
        }
        auto window = std::make_shared<WindowData>();
        window->handle = d.newHandle();
        window->className = spec.className;
        window->title = spec.title;
        window->style = spec.style;
        window->procedure = windowClass->second.procedure;
        window->background = windowClass->second.background;
        window->container = container->handle;
        window->owner = child ? nullptr : spec.parent;
        window->thread = ThreadMessages::currentThreadId();
        window->process = ThreadMessages::currentProcessId();
        // A negative size counts as zero, so x 10 with width -5 gives left 10 and right 10, never
        // a rectangle turned inside out.
        window->rect =
            Rect{spec.x, spec.y, spec.x + std::max(spec.width, 0), spec.y + std::max(spec.height, 0)};
        // Only the raster is capped: a 4000 by 500 window keeps that rectangle but gets 1920 by
        // 500 pixels.
        window->sizeRaster(window->rect.width(), window->rect.height());
        // The front of the list is the top of the Z order, so a new window starts above its
        // siblings.
        container->children.insert(container->children.begin(), window->handle);
        d.windows[Desktop::key(window->handle)] = window;
        handle = window->handle;
        procedure = window->procedure;
    }
    screenChanged();
    // The record is already in the map and the lock is released, so the procedure can use its own
    // handle during WM_CREATE. The title and class pointers lead into the caller's spec and must
    // not be kept after the call. Position and size are the requested ones, including a negative
    // width that the rectangle has clamped.
    CreateParams params{spec.userParam, spec.parent,        spec.x,
                        spec.y,         spec.width,         spec.height,
                        spec.style,     spec.title.c_str(), spec.className.c_str()};
    if (procedure != nullptr &&
        procedure(handle, WM_CREATE, 0, reinterpret_cast<std::intptr_t>(&params)) == -1) {
        // This runs on the creating thread, which owns the window, so the thread check in destroy
        // lets it through, and the window still gets WM_DESTROY.
        destroy(handle);
        return nullptr;
    }
    Rect rect;
    if (!windowRect(handle, rect)) {
        return nullptr;  // destroyed while being created
    }
    // The rectangle is read again instead of taken from spec, because the WM_CREATE handler may
    // have moved or resized the window.
    const Rect local = [&] {
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(handle);
        return w != nullptr ? w->rect : Rect{};
    }();
    // The low word is the width and the high word the height: 300 by 200 becomes 0x00C8012C. A
    // negative position in WM_MOVE survives too, since -5 is packed as 0xFFFB and lowWord extends
    // its sign.
    send(handle, WM_SIZE, SIZE_RESTORED, packWords(local.width(), local.height()));
    send(handle, WM_MOVE, 0, packWords(local.left, local.top));
    queueEvent(EVENT_OBJECT_CREATE, handle);
    if ((spec.style & WS_VISIBLE) != 0) {
        send(handle, WM_SHOWWINDOW, 1, 0);
        queueEvent(EVENT_OBJECT_SHOW, handle);
        markInvalid(handle, true);
    }
    return handle;
}

// The record gets no procedure, owner or sized raster, and no message is sent; only the creation
// event is queued. Any parent given forces WS_CHILD into the style, so that parent() reports it.
HWND Windows::createForeign(const ForeignWindowSpec& spec) {
    auto& d = desktopState();
    HWND handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* container = spec.parent != nullptr ? d.find(spec.parent) : d.find(d.desktop);
        if (container == nullptr) {
            return nullptr;
        }
        auto window = std::make_shared<WindowData>();
        window->handle = d.newHandle();
        window->className = spec.className;
        window->title = spec.title;
        window->style = spec.style | (spec.parent != nullptr ? WS_CHILD : 0u);
        window->container = container->handle;
        window->foreign = true;
        window->processName = spec.processName;
        // The process id is the given one, else that of a foreign container, else one made up per
        // process name. Starting from 0x40000000, two top-level windows of one name share that id
        // and the next new name gets 0x40000001. Without a given thread id or a foreign container,
        // the thread id equals the process id.
        if (spec.processId != 0) {
            window->process = spec.processId;
        } else if (container->foreign) {
            window->process = container->process;
        } else {
            auto known = d.foreignProcesses.find(spec.processName);
            if (known == d.foreignProcesses.end()) {
                known = d.foreignProcesses.emplace(spec.processName, d.nextForeignProcess++).first;
            }
            window->process = known->second;
        }
        if (window->processName.empty() && container->foreign) {
            window->processName = container->processName;
        }
        // A made-up thread id that no thread of ours can have.
        window->thread =
            spec.threadId != 0 ? spec.threadId : (container->foreign ? container->thread : window->process);
        window->rect = spec.rect;
        container->children.insert(container->children.begin(), window->handle);
        d.windows[Desktop::key(window->handle)] = window;
        handle = window->handle;
    }
    screenChanged();
    queueEvent(EVENT_OBJECT_CREATE, handle);
    return handle;
}

// Works in stages: list the doomed windows under the lock, send WM_DESTROY without it, unlink
// them, clean up their queues, and erase the records last. Until then the handles still resolve,
// so handlers can query the windows being destroyed.
bool Windows::destroy(HWND window) {
    auto& d = desktopState();
    std::vector<HWND> doomed;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* target = d.find(window);
        if (window == d.desktop || target == nullptr) {
            return false;
        }
        // Only the window's own thread may destroy it; a foreign window goes when a test says so.
        if (!target->foreign && target->thread != ThreadMessages::currentThreadId()) {
            return false;
        }
        // The window first, then what it owns and holds, so parents hear WM_DESTROY first.
        std::vector<HWND> pending{window};
        while (!pending.empty()) {
            HWND next = pending.front();
            pending.erase(pending.begin());
            // setOwner allows two windows to own each other, and a window can be both held and
            // owned by doomed ones. Skipping those already listed ends such loops and gives each
            // window one WM_DESTROY from this call.
            if (std::find(doomed.begin(), doomed.end(), next) != doomed.end()) {
                continue;
            }
            WindowData* w = d.find(next);
            if (w == nullptr) {
                continue;
            }
            doomed.push_back(next);
            // The list grows level by level, children before owned windows. If W holds A and B and
            // owns P, and A holds C, the order is W, A, B, P, C.
            pending.insert(pending.end(), w->children.begin(), w->children.end());
            // An owner keeps no list of what it owns, so every window must be searched.
            for (const auto& [key, other] : d.windows) {
                if (other->owner == next) {
                    pending.push_back(other->handle);
                }
            }
        }
    }
    for (HWND each : doomed) {
        send(each, WM_DESTROY, 0, 0);
    }
    std::vector<std::pair<ThreadId, HWND>> forgotten;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        for (HWND each : doomed) {
            // A WM_DESTROY handler may have destroyed a listed window itself. Its record is then
            // gone, and skipping it here avoids a second destroy event.
            WindowData* w = d.find(each);
            if (w == nullptr) {
                continue;
            }
            d.detach(*w);
            // The thread id is copied now because the queues are visited after the lock is
            // released.
            forgotten.emplace_back(w->thread, each);
            if (d.focus == each) {
                d.focus = nullptr;
            }
            if (d.capture == each) {
                d.capture = nullptr;
            }
        }
    }
    for (const auto& [thread, each] : forgotten) {
        queueEvent(EVENT_OBJECT_DESTROY, each);
        // A thread may have no queue, as with foreign windows. Otherwise timers and a pending
        // paint are dropped, so they don't outlive the window.
        if (auto queue = ThreadMessages::queueOf(thread)) {
            queue->killTimersOf(each);
            queue->clearPaint(each);
        }
    }
    std::lock_guard<std::mutex> guard(d.mutex);
    for (const auto& [thread, each] : forgotten) {
        d.windows.erase(Desktop::key(each));
    }
    screenChanged();
    return true;
}

bool Windows::isWindow(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return window != nullptr && d.find(window) != nullptr;
}

// Needs no lock: the Desktop constructor sets this handle, and neither destroy nor resetForTests
// removes that window.
HWND Windows::desktop() {
    return desktopState().desktop;
}

// Changes only the root rectangle. The raster cap stays at kRootWidth by kRootHeight, and windows
// are neither moved nor told.
void Windows::setScreenSize(int width, int height) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    d.find(d.desktop)->rect = Rect{0, 0, width, height};
    screenChanged();
}

HWND Windows::related(HWND window, std::uint32_t relation) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr) {
        return nullptr;
    }
    if (relation == GW_CHILD) {
        return w->children.empty() ? nullptr : w->children.front();
    }
    if (relation == GW_OWNER) {
        return w->owner;
    }
    // The desktop has no container, so it has no siblings and the remaining relations give null.
    WindowData* up = d.find(w->container);
    if (up == nullptr) {
        return nullptr;
    }
    const auto& siblings = up->children;
    auto at = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            // Next means further down the Z order: with A, B, C from the top, the next of A is B
            // and the next of C is null.
            return (at == siblings.end() || at + 1 == siblings.end()) ? nullptr : *(at + 1);
        case GW_HWNDPREV:
            return (at == siblings.end() || at == siblings.begin()) ? nullptr : *(at - 1);
        default:
            return nullptr;
    }
}

HWND Windows::parent(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr) {
        return nullptr;
    }
    // WS_CHILD is tested first, so it wins when both bits are set. A child placed directly on the
    // desktop reports null, and so does an owned window with neither bit; owner() still names that
    // owner.
    if ((w->style & WS_CHILD) != 0) {
        return w->container == d.desktop ? nullptr : w->container;
    }
    if ((w->style & WS_POPUP) != 0) {
        return w->owner;
    }
    return nullptr;
}

HWND Windows::setParent(HWND window, HWND newParent) {
    auto& d = desktopState();
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        HWND target = newParent != nullptr ? newParent : d.desktop;
        WindowData* to = d.find(target);
        // Moving a window into itself or one of its descendants would close a loop in the tree,
        // and the walks up through container in root and isVisible would never end.
        if (w == nullptr || to == nullptr || window == d.desktop || d.isAncestorOrSelf(window, target)) {
            return nullptr;
        }
        previous = w->container;
        // Already there: the Z order stays as it is and no event is raised.
        if (previous == target) {
            return previous;
        }
        // The window goes on top in its new container, with its style and rectangle untouched. As
        // the rectangle is relative to the container, a window at 10, 10 moved from the desktop
        // into one at 100, 50 then shows at 110, 60.
        d.detach(*w);
        w->container = target;
        to->children.insert(to->children.begin(), window);
    }
    screenChanged();
    queueEvent(EVENT_OBJECT_PARENTCHANGE, window);
    return previous;
}

HWND Windows::owner(HWND window) {
    // No lock is taken here, since related takes it and a second lock on the same thread would
    // deadlock.
    return related(window, GW_OWNER);
}

// Null clears the owner. The link decides what destroy takes along and what parent() reports for a
// pop-up; it moves nothing in the tree.
bool Windows::setOwner(HWND window, HWND newOwner) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr || (newOwner != nullptr && d.find(newOwner) == nullptr) || newOwner == window) {
        return false;
    }
    w->owner = newOwner;
    return true;
}

HWND Windows::root(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr || window == d.desktop) {
        return nullptr;
    }
    while (w->container != d.desktop) {
        WindowData* up = d.find(w->container);
        // If the chain breaks before the desktop, the highest window reached is the answer.
        if (up == nullptr) {
            break;
        }
        w = up;
    }
    return w->handle;
}

// Returns a copy, topmost first, so the caller can walk it without the lock; windows in it may be
// gone by then.
std::vector<HWND> Windows::children(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w == nullptr ? std::vector<HWND>{} : w->children;
}

std::string Windows::className(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w == nullptr ? "" : w->className;
}

std::string Windows::title(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w == nullptr ? "" : w->title;
}

bool Windows::setTitle(HWND window, const std::string& title) {
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        if (w == nullptr) {
            return false;
        }
        // An unchanged title counts as success but raises no name event.
        if (w->title == title) {
            return true;
        }
        w->title = title;
    }
    queueEvent(EVENT_OBJECT_NAMECHANGE, window);
    return true;
}

std::uint32_t Windows::style(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w == nullptr ? 0 : w->style;
}

// Replaces the whole style word without messages or events, even when WS_VISIBLE flips. Changing
// WS_CHILD alters what parent() reports but does not move the window in the tree.
bool Windows::setStyle(HWND window, std::uint32_t style) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr || window == d.desktop) {
        return false;
    }
    w->style = style;
    // Called with the desktop mutex held, here and in setScreenSize, so screenChanged must not
    // take that mutex.
    screenChanged();
    return true;
}

// 0 means either an unknown window or a value that was never set.
std::intptr_t Windows::userData(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w == nullptr ? 0 : w->userData;
}

bool Windows::setUserData(HWND window, std::intptr_t value) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr) {
        return false;
    }
    w->userData = value;
    return true;
}

WindowProcedure Windows::procedure(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w == nullptr ? nullptr : w->procedure;
}

// The previous procedure is handed back so that a replacement can pass messages on to it. Foreign
// windows and a null procedure are refused.
WindowProcedure Windows::setProcedure(HWND window, WindowProcedure procedure) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr || w->foreign || procedure == nullptr) {
        return nullptr;
    }
    return std::exchange(w->procedure, procedure);
}

ThreadId Windows::threadOf(HWND window, ProcessId* process) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    // The process id is written for a dead window too, as 0, so the caller's variable never keeps
    // an old value.
    if (process != nullptr) {
        *process = w == nullptr ? 0 : w->process;
    }
    return w == nullptr ? 0 : w->thread;
}

// Empty for windows made by create, which sets no process name.
std::string Windows::processName(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w == nullptr ? "" : w->processName;
}

bool Windows::isVisible(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr) {
        return false;
    }
    // One hidden ancestor hides the window whatever its own bit says. The walk ends at the
    // desktop, whose visible bit is set at construction and which setStyle refuses to change.
    for (; w != nullptr; w = d.find(w->container)) {
        if ((w->style & WS_VISIBLE) == 0) {
            return false;
        }
        if (w->handle == d.desktop) {
            break;
        }
    }
    return true;
}

// Looks at the window's own bit only; a disabled ancestor does not count.
bool Windows::isEnabled(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w != nullptr && (w->style & WS_DISABLED) == 0;
}

// The result is the earlier state, not success: disabling an enabled window twice returns false,
// then true. False also stands for an unknown window.
bool Windows::enable(HWND window, bool enabled) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr) {
        return false;
    }
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    w->style = enabled ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
    return wasDisabled;
}

// The handle and made-up process counters are not reset, so a handle kept from an earlier test
// cannot name a later window.
void Windows::resetForTests() {
    std::vector<std::pair<ThreadId, HWND>> forgotten;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        // Handles are gathered first because erasing during this loop would invalidate its
        // iterator, and the queues are visited later, without the lock.
        for (const auto& [key, window] : d.windows) {
            if (window->handle != d.desktop) {
                forgotten.emplace_back(window->thread, window->handle);
            }
        }
        for (const auto& [thread, window] : forgotten) {
            d.windows.erase(Desktop::key(window));
        }
        // The windows were erased without being detached, so the desktop's list would otherwise
        // keep dead handles.
        d.find(d.desktop)->children.clear();
    }
    // No messages: the owners may not be listening.
    for (const auto& [thread, window] : forgotten) {
        if (auto queue = ThreadMessages::queueOf(thread)) {
            queue->killTimersOf(window);
            queue->clearPaint(window);
        }
    }
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    d.hooks.clear();
    d.classes.clear();
    d.foreignProcesses.clear();
    d.focus = nullptr;
    d.capture = nullptr;
    screenChanged();
}

}  // namespace platform
