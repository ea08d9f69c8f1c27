#include "platform/Windows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/ForeignWindows.h"
#include "platform/MessageNumbers.h"
#include "platform/MessageQueue.h"
#include "platform/ThreadMessages.h"

namespace platform {
namespace {

struct WindowData {
    HWND handle = nullptr;
    std::string className;
    std::string title;
    std::uint32_t style = 0;
    WindowProcedure procedure = nullptr;
    ColorRef background = 0;
    std::intptr_t userData = 0;
    HWND container = nullptr;  // the parent in the window tree (the desktop for top-level windows)
    HWND owner = nullptr;
    std::vector<HWND> children;  // Z order: the first is on top
    ThreadId thread = 0;
    ProcessId process = 0;
    std::string processName;
    bool foreign = false;
    Rect rect;  // in the container's client coordinates
    bool invalid = false;
    std::recursive_mutex rasterMutex;
    Raster raster;
};

struct Hook {
    std::uint32_t eventMin;
    std::uint32_t eventMax;
    WinEventProcedure procedure;
    ProcessId process;
    ThreadId thread;
    std::uint32_t flags;
    ThreadId installer;
};

using WindowPtr = std::shared_ptr<WindowData>;

// All window state; one lock, never held while a procedure or hook runs.
struct Desktop {
    std::mutex mutex;
    std::map<std::uintptr_t, WindowPtr> windows;
    std::map<std::string, WindowClass> classes;
    std::map<std::uintptr_t, Hook> hooks;
    std::map<std::string, ProcessId> foreignProcesses;
    std::uintptr_t nextWindow = 0x10010;
    std::uintptr_t nextHook = 1;
    ProcessId nextForeignProcess = 0x40000000u;
    HWND desktop = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;

    Desktop() {
        auto root = std::make_shared<WindowData>();
        root->handle = newHandle();
        root->className = "#32769";
        root->style = WS_VISIBLE;
        root->rect = Rect{0, 0, 1920, 1080};
        desktop = root->handle;
        windows[key(desktop)] = root;
    }

    static std::uintptr_t key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }
    HWND newHandle() {
        const auto value = nextWindow;
        nextWindow += 0x10;
        return reinterpret_cast<HWND>(value);
    }
    WindowData* find(HWND window) {
        auto found = windows.find(key(window));
        return found == windows.end() ? nullptr : found->second.get();
    }
    WindowPtr share(HWND window) {
        auto found = windows.find(key(window));
        return found == windows.end() ? nullptr : found->second;
    }
    Point screenOrigin(const WindowData& window) {
        Point origin{window.rect.left, window.rect.top};
        for (WindowData* up = find(window.container); up != nullptr && up->handle != desktop; up = find(up->container)) {
            origin.x += up->rect.left;
            origin.y += up->rect.top;
        }
        return origin;
    }
    bool isAncestorOrSelf(HWND candidate, HWND window) {
        for (WindowData* w = find(window); w != nullptr; w = find(w->container)) {
            if (w->handle == candidate) {
                return true;
            }
        }
        return false;
    }
    void detach(WindowData& window) {
        if (WindowData* up = find(window.container)) {
            std::erase(up->children, window.handle);
        }
    }
};

Desktop& desktopState();

std::intptr_t dispatchToWindow(const Message& message) {
    WindowProcedure procedure = Windows::procedure(message.window);
    if (procedure == nullptr) {
        return 0;
    }
    return procedure(message.window, message.number, message.wParam, message.lParam);
}

Desktop& desktopState() {
    static Desktop* instance = [] {
        auto* made = new Desktop;  // lives until the process ends: threads may still use it
        ThreadMessages::setDispatcher(&dispatchToWindow);
        return made;
    }();
    // Foreign windows named by the environment join on first use; loading them uses the desktop.
    static std::atomic<int> foreign{0};
    int expected = 0;
    if (foreign.load(std::memory_order_acquire) == 0 && foreign.compare_exchange_strong(expected, 1)) {
        ForeignWindows::loadFromEnvironment();
        foreign.store(2, std::memory_order_release);
    }
    return *instance;
}

std::uint32_t nowMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Result of a send that another thread runs.
struct PendingSend {
    std::atomic<bool> done{false};
    std::intptr_t result = 0;
};

std::intptr_t sendAcrossThreads(ThreadId target, WindowProcedure procedure, HWND window, std::uint32_t message,
                                std::intptr_t wParam, std::intptr_t lParam) {
    auto senderQueue = ThreadMessages::currentQueue();
    auto pending = std::make_shared<PendingSend>();
    auto finish = [pending, senderQueue](std::intptr_t result) {
        pending->result = result;
        pending->done.store(true, std::memory_order_release);
        senderQueue->wake();
    };
    const bool posted = ThreadMessages::postWork(
        target,
        [=] {
            // The procedure may have been replaced since: take the current one.
            WindowProcedure current = Windows::procedure(window);
            finish(current != nullptr ? current(window, message, wParam, lParam) : 0);
        },
        [=] { finish(0); });
    if (!posted) {
        return 0;
    }
    (void)procedure;
    // While waiting, answer sends that other threads make to this one.
    senderQueue->runWorkUntil([&] { return pending->done.load(std::memory_order_acquire); });
    return pending->result;
}

void queueEvent(std::uint32_t event, HWND window);

void markInvalid(HWND window, bool withChildren) {
    std::vector<std::pair<ThreadId, HWND>> marks;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        std::vector<HWND> pending{window};
        while (!pending.empty()) {
            WindowData* w = d.find(pending.back());
            pending.pop_back();
            if (w == nullptr || w->foreign || w->handle == d.desktop) {
                continue;
            }
            w->invalid = true;
            marks.emplace_back(w->thread, w->handle);
            if (withChildren) {
                pending.insert(pending.end(), w->children.begin(), w->children.end());
            }
        }
    }
    for (const auto& [thread, handle] : marks) {
        if (auto queue = ThreadMessages::queueOf(thread)) {
            queue->markPaint(handle);
        }
    }
}

}  // namespace

bool Windows::registerClass(const WindowClass& windowClass) {
    if (windowClass.name.empty()) {
        return false;
    }
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.classes.emplace(windowClass.name, windowClass).second;
}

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
        window->rect = Rect{spec.x, spec.y, spec.x + std::max(spec.width, 0), spec.y + std::max(spec.height, 0)};
        window->raster.resize(window->rect.width(), window->rect.height());
        container->children.insert(container->children.begin(), window->handle);
        d.windows[Desktop::key(window->handle)] = window;
        handle = window->handle;
        procedure = window->procedure;
    }
    CreateParams params{spec.userParam, spec.parent, spec.x, spec.y, spec.width, spec.height, spec.style,
                        spec.title.c_str(), spec.className.c_str()};
    if (procedure != nullptr &&
        procedure(handle, WM_CREATE, 0, reinterpret_cast<std::intptr_t>(&params)) == -1) {
        destroy(handle);
        return nullptr;
    }
    Rect rect;
    if (!windowRect(handle, rect)) {
        return nullptr;  // destroyed while being created
    }
    const Rect local = [&] {
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(handle);
        return w != nullptr ? w->rect : Rect{};
    }();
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
        window->thread = spec.threadId != 0 ? spec.threadId : (container->foreign ? container->thread : window->process);
        window->rect = spec.rect;
        container->children.insert(container->children.begin(), window->handle);
        d.windows[Desktop::key(window->handle)] = window;
        handle = window->handle;
    }
    queueEvent(EVENT_OBJECT_CREATE, handle);
    return handle;
}

bool Windows::destroy(HWND window) {
    auto& d = desktopState();
    std::vector<HWND> doomed;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        if (window == d.desktop || d.find(window) == nullptr) {
            return false;
        }
        // The window first, then what it owns and holds, so parents hear WM_DESTROY first.
        std::vector<HWND> pending{window};
        while (!pending.empty()) {
            HWND next = pending.front();
            pending.erase(pending.begin());
            if (std::find(doomed.begin(), doomed.end(), next) != doomed.end()) {
                continue;
            }
            WindowData* w = d.find(next);
            if (w == nullptr) {
                continue;
            }
            doomed.push_back(next);
            pending.insert(pending.end(), w->children.begin(), w->children.end());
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
            WindowData* w = d.find(each);
            if (w == nullptr) {
                continue;
            }
            d.detach(*w);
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
        if (auto queue = ThreadMessages::queueOf(thread)) {
            queue->killTimersOf(each);
            queue->clearPaint(each);
        }
    }
    std::lock_guard<std::mutex> guard(d.mutex);
    for (const auto& [thread, each] : forgotten) {
        d.windows.erase(Desktop::key(each));
    }
    return true;
}

bool Windows::isWindow(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return window != nullptr && d.find(window) != nullptr;
}

HWND Windows::desktop() { return desktopState().desktop; }

void Windows::setScreenSize(int width, int height) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    d.find(d.desktop)->rect = Rect{0, 0, width, height};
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
        if (w == nullptr || to == nullptr || window == d.desktop || d.isAncestorOrSelf(window, target)) {
            return nullptr;
        }
        previous = w->container;
        if (previous == target) {
            return previous;
        }
        d.detach(*w);
        w->container = target;
        to->children.insert(to->children.begin(), window);
    }
    queueEvent(EVENT_OBJECT_PARENTCHANGE, window);
    return previous;
}

HWND Windows::owner(HWND window) { return related(window, GW_OWNER); }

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
        if (up == nullptr) {
            break;
        }
        w = up;
    }
    return w->handle;
}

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

bool Windows::setStyle(HWND window, std::uint32_t style) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr || window == d.desktop) {
        return false;
    }
    w->style = style;
    return true;
}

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
    if (process != nullptr) {
        *process = w == nullptr ? 0 : w->process;
    }
    return w == nullptr ? 0 : w->thread;
}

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

bool Windows::isEnabled(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w != nullptr && (w->style & WS_DISABLED) == 0;
}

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

bool Windows::windowRect(HWND window, Rect& screenRect) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr) {
        return false;
    }
    if (window == d.desktop) {
        screenRect = w->rect;
        return true;
    }
    const Point origin = d.screenOrigin(*w);
    screenRect = Rect{origin.x, origin.y, origin.x + w->rect.width(), origin.y + w->rect.height()};
    return true;
}

bool Windows::clientRect(HWND window, Rect& rect) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    if (w == nullptr) {
        return false;
    }
    rect = Rect{0, 0, w->rect.width(), w->rect.height()};
    return true;
}

bool Windows::screenToClient(HWND window, Point& point) {
    Rect rect;
    if (!windowRect(window, rect)) {
        return false;
    }
    point.x -= rect.left;
    point.y -= rect.top;
    return true;
}

bool Windows::clientToScreen(HWND window, Point& point) {
    Rect rect;
    if (!windowRect(window, rect)) {
        return false;
    }
    point.x += rect.left;
    point.y += rect.top;
    return true;
}

bool Windows::setPosition(HWND window, HWND insertAfter, int x, int y, int width, int height, std::uint32_t flags) {
    auto& d = desktopState();
    WindowPtr target;
    bool moved = false;
    bool sized = false;
    bool reordered = false;
    bool shown = false;
    bool hidden = false;
    Rect now;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        if (w == nullptr || window == d.desktop) {
            return false;
        }
        target = d.share(window);
        Rect next = w->rect;
        if ((flags & SWP_NOMOVE) == 0) {
            next = Rect{x, y, x + next.width(), y + next.height()};
        }
        if ((flags & SWP_NOSIZE) == 0) {
            next.right = next.left + std::max(width, 0);
            next.bottom = next.top + std::max(height, 0);
        }
        moved = next.left != w->rect.left || next.top != w->rect.top;
        sized = next.width() != w->rect.width() || next.height() != w->rect.height();
        w->rect = next;
        now = next;
        if ((flags & SWP_NOZORDER) == 0) {
            WindowData* up = d.find(w->container);
            if (up != nullptr) {
                auto& siblings = up->children;
                const auto before = siblings;
                std::erase(siblings, window);
                auto place = siblings.begin();
                if (insertAfter == HWND_BOTTOM) {
                    place = siblings.end();
                } else if (insertAfter != HWND_TOP) {
                    auto after = std::find(siblings.begin(), siblings.end(), insertAfter);
                    place = after == siblings.end() ? siblings.begin() : after + 1;
                }
                siblings.insert(place, window);
                reordered = siblings != before;
            }
        }
        if ((flags & SWP_SHOWWINDOW) != 0 && (w->style & WS_VISIBLE) == 0) {
            w->style |= WS_VISIBLE;
            shown = true;
        }
        if ((flags & SWP_HIDEWINDOW) != 0 && (w->style & WS_VISIBLE) != 0) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
        }
    }
    if (sized) {
        std::lock_guard<std::recursive_mutex> guard(target->rasterMutex);
        target->raster.resize(now.width(), now.height());
    }
    if (!(moved || sized || reordered || shown || hidden)) {
        return true;
    }
    std::uint32_t changed = flags;
    changed |= moved ? 0 : SWP_NOMOVE;
    changed |= sized ? 0 : SWP_NOSIZE;
    changed |= reordered ? 0 : SWP_NOZORDER;
    WindowPos position{window, insertAfter, now.left, now.top, now.width(), now.height(), changed};
    if (shown) {
        send(window, WM_SHOWWINDOW, 1, 0);
    }
    if (hidden) {
        send(window, WM_SHOWWINDOW, 0, 0);
    }
    send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<std::intptr_t>(&position));
    if (moved) {
        send(window, WM_MOVE, 0, packWords(now.left, now.top));
    }
    if (sized) {
        send(window, WM_SIZE, SIZE_RESTORED, packWords(now.width(), now.height()));
    }
    if (moved || sized) {
        queueEvent(EVENT_OBJECT_LOCATIONCHANGE, window);
    }
    if (reordered) {
        queueEvent(EVENT_OBJECT_REORDER, window);
    }
    if (shown || hidden) {
        queueEvent(shown ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, window);
    }
    if ((flags & SWP_NOREDRAW) == 0 && (sized || moved || shown)) {
        markInvalid(window, true);
    }
    return true;
}

bool Windows::move(HWND window, int x, int y, int width, int height, bool repaint) {
    return setPosition(window, HWND_TOP, x, y, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

bool Windows::show(HWND window, int command) {
    const bool wasVisible = (style(window) & WS_VISIBLE) != 0;
    const std::uint32_t flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    setPosition(window, HWND_TOP, 0, 0, 0, 0, flags | (command == SW_HIDE ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
    return wasVisible;
}

bool Windows::bringToTop(HWND window) {
    return setPosition(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND Windows::windowFromPoint(Point screenPoint) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    HWND found = nullptr;
    WindowData* level = d.find(d.desktop);
    Point local = screenPoint;
    while (level != nullptr) {
        WindowData* hit = nullptr;
        for (HWND each : level->children) {
            WindowData* w = d.find(each);
            if (w != nullptr && (w->style & WS_VISIBLE) != 0 && w->rect.contains(local)) {
                hit = w;
                break;
            }
        }
        if (hit == nullptr) {
            break;
        }
        found = hit->handle;
        local.x -= hit->rect.left;
        local.y -= hit->rect.top;
        level = hit;
    }
    return found;
}

std::intptr_t Windows::send(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    ThreadId thread = 0;
    WindowProcedure procedure = nullptr;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        if (w == nullptr || w->foreign) {
            return 0;
        }
        thread = w->thread;
        procedure = w->procedure;
    }
    if (procedure == nullptr) {
        return 0;
    }
    if (thread == ThreadMessages::currentThreadId()) {
        return procedure(window, message, wParam, lParam);
    }
    return sendAcrossThreads(thread, procedure, window, message, wParam, lParam);
}

bool Windows::post(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    ThreadId thread = 0;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        if (w == nullptr || w->foreign) {
            return false;
        }
        thread = w->thread;
    }
    auto queue = ThreadMessages::queueOf(thread);
    return queue != nullptr && queue->post(Message{window, message, wParam, lParam});
}

std::intptr_t Windows::defaultProcedure(HWND window, std::uint32_t message, std::intptr_t wParam,
                                        std::intptr_t lParam) {
    switch (message) {
        case WM_CLOSE:
            destroy(window);
            return 0;
        case WM_PAINT:
            validate(window);
            return 0;
        case WM_ERASEBKGND: {
            ColorRef background = 0;
            {
                auto& d = desktopState();
                std::lock_guard<std::mutex> guard(d.mutex);
                WindowData* w = d.find(window);
                if (w == nullptr) {
                    return 0;
                }
                background = w->background;
            }
            withRaster(window, [&](Raster& raster) { raster.fill(background); });
            return 1;
        }
        default:
            return 0;
    }
}

bool Windows::setTimer(HWND window, std::uintptr_t id, std::uint32_t intervalMs) {
    ProcessId process = 0;
    const ThreadId thread = threadOf(window, &process);
    auto queue = ThreadMessages::queueOf(thread);
    if (thread == 0 || queue == nullptr) {
        return false;
    }
    queue->setTimer(window, id, intervalMs);
    return true;
}

bool Windows::killTimer(HWND window, std::uintptr_t id) {
    auto queue = ThreadMessages::queueOf(threadOf(window));
    return queue != nullptr && queue->killTimer(window, id);
}

bool Windows::invalidate(HWND window, bool erase, bool withChildren) {
    if (!isWindow(window)) {
        return false;
    }
    if (erase) {
        send(window, WM_ERASEBKGND, 0, 0);
    }
    markInvalid(window, withChildren);
    return true;
}

bool Windows::validate(HWND window) {
    ThreadId thread = 0;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        if (w == nullptr) {
            return false;
        }
        w->invalid = false;
        thread = w->thread;
    }
    if (auto queue = ThreadMessages::queueOf(thread)) {
        queue->clearPaint(window);
    }
    return true;
}

bool Windows::needsPaint(HWND window) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    WindowData* w = d.find(window);
    return w != nullptr && w->invalid;
}

HWND Windows::setFocus(HWND window) {
    auto& d = desktopState();
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        if (window != nullptr && d.find(window) == nullptr) {
            return nullptr;
        }
        previous = d.focus;
        if (previous == window) {
            return previous;
        }
        d.focus = window;
    }
    if (previous != nullptr) {
        send(previous, WM_KILLFOCUS, reinterpret_cast<std::intptr_t>(window), 0);
    }
    if (window != nullptr) {
        send(window, WM_SETFOCUS, reinterpret_cast<std::intptr_t>(previous), 0);
    }
    return previous;
}

HWND Windows::focus() {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.focus;
}

HWND Windows::setCapture(HWND window) {
    auto& d = desktopState();
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        if (d.find(window) == nullptr) {
            return nullptr;
        }
        previous = d.capture;
        d.capture = window;
    }
    if (previous != nullptr && previous != window) {
        send(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<std::intptr_t>(window));
    }
    return previous;
}

bool Windows::releaseCapture() {
    auto& d = desktopState();
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        previous = std::exchange(d.capture, nullptr);
    }
    if (previous != nullptr) {
        send(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return true;
}

HWND Windows::capture() {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.capture;
}

bool Windows::injectMouse(std::uint32_t message, Point screenPoint, std::intptr_t keys) {
    HWND target = capture();
    if (target == nullptr) {
        target = windowFromPoint(screenPoint);
    }
    if (target == nullptr || !isEnabled(target)) {
        return false;
    }
    Point local = screenPoint;
    if (message != WM_MOUSEWHEEL) {
        screenToClient(target, local);
    }
    return post(target, message, keys, packWords(local.x, local.y));
}

bool Windows::injectKey(std::uint32_t message, std::intptr_t key, std::intptr_t lParam) {
    HWND target = focus();
    return target != nullptr && post(target, message, key, lParam);
}

EventHook Windows::setEventHook(std::uint32_t eventMin, std::uint32_t eventMax, WinEventProcedure procedure,
                                ProcessId processId, ThreadId threadId, std::uint32_t flags) {
    if (procedure == nullptr || eventMin > eventMax) {
        return nullptr;
    }
    ThreadMessages::ensureQueue();
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    const auto id = d.nextHook++;
    d.hooks[id] = Hook{eventMin, eventMax, procedure, processId, threadId, flags, ThreadMessages::currentThreadId()};
    return reinterpret_cast<EventHook>(id);
}

bool Windows::unhookEvent(EventHook hook) {
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.hooks.erase(reinterpret_cast<std::uintptr_t>(hook)) != 0;
}

void Windows::raiseEvent(std::uint32_t event, HWND window) { queueEvent(event, window); }

namespace {

// Hands the event to every matching hook's installing thread; the hook may be gone by then.
void queueEvent(std::uint32_t event, HWND window) {
    auto& d = desktopState();
    std::vector<std::pair<std::uintptr_t, Hook>> matching;
    ThreadId eventThread = 0;
    {
        std::lock_guard<std::mutex> guard(d.mutex);
        WindowData* w = d.find(window);
        if (w == nullptr) {
            return;
        }
        eventThread = w->thread;
        const ProcessId own = ThreadMessages::currentProcessId();
        for (const auto& [id, hook] : d.hooks) {
            const bool inRange = event >= hook.eventMin && event <= hook.eventMax;
            const bool process = hook.process == 0 || hook.process == w->process;
            const bool thread = hook.thread == 0 || hook.thread == w->thread;
            const bool skipOwnProcess = (hook.flags & WINEVENT_SKIPOWNPROCESS) != 0 && w->process == own;
            const bool skipOwnThread = (hook.flags & WINEVENT_SKIPOWNTHREAD) != 0 && w->thread == hook.installer;
            if (inRange && process && thread && !skipOwnProcess && !skipOwnThread) {
                matching.emplace_back(id, hook);
            }
        }
    }
    const std::uint32_t time = nowMs();
    for (const auto& [id, hook] : matching) {
        const auto hookId = id;
        const auto procedure = hook.procedure;
        ThreadMessages::postWork(hook.installer, [=] {
            {
                auto& state = desktopState();
                std::lock_guard<std::mutex> guard(state.mutex);
                if (state.hooks.count(hookId) == 0) {
                    return;
                }
            }
            procedure(reinterpret_cast<EventHook>(hookId), event, window, OBJID_WINDOW, CHILDID_SELF, eventThread,
                      time);
        });
    }
}

}  // namespace

bool Windows::withRaster(HWND window, const std::function<void(Raster&)>& use) {
    WindowPtr target;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        target = d.share(window);
    }
    if (!target || target->foreign) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(target->rasterMutex);
    use(target->raster);
    return true;
}

std::unique_ptr<RasterLock> Windows::lockRaster(HWND window) {
    WindowPtr target;
    {
        auto& d = desktopState();
        std::lock_guard<std::mutex> guard(d.mutex);
        target = d.share(window);
    }
    if (!target || target->foreign) {
        return nullptr;
    }
    Raster& raster = target->raster;
    std::recursive_mutex& mutex = target->rasterMutex;
    return std::make_unique<RasterLock>(std::move(target), mutex, raster);
}

Raster Windows::rasterCopy(HWND window) {
    Raster copy;
    withRaster(window, [&](Raster& raster) { copy = raster; });
    return copy;
}

void Windows::resetForTests() {
    for (HWND top : children(desktop())) {
        destroy(top);
    }
    auto& d = desktopState();
    std::lock_guard<std::mutex> guard(d.mutex);
    d.hooks.clear();
    d.classes.clear();
    d.foreignProcesses.clear();
    d.focus = nullptr;
    d.capture = nullptr;
}

}  // namespace platform
