// The control's window: creation and destruction drive the components' life, and its messages
// carry work from other threads to the main thread.
#include "framework/ITask.h"
#include "hosts/pagehost/CPlugin.h"
#include "platform/MessageNumbers.h"
#include "platform/Windows.h"

namespace Pagehost {

namespace com = platform::com;

// The result comes from a second lookup rather than from registerClass, so a class that someone
// else registered in between also counts as success.
bool CPlugin::EnsureWindowClass() {
    if (platform::Windows::classExists(kWindowClass)) {
        return true;
    }
    platform::WindowClass windowClass;
    windowClass.name = kWindowClass;
    windowClass.procedure = &CPlugin::WindowProcedure;
    platform::Windows::registerClass(windowClass);
    return platform::Windows::classExists(kWindowClass);
}

HRESULT CPlugin::CreateControlWindow(HWND parent, const platform::Rect& rect, HWND* window) {
    // Cleared before the first check, so each failure path below leaves the caller with a null
    // handle.
    if (window != nullptr) {
        *window = nullptr;
    }
    // One window at a time, and none once stopped_ is set. window_ is not written in this method:
    // the WM_CREATE branch of OnMessage stores it and runs Initialize.
    if (window_.load() != nullptr || stopped_) {
        return com::E_UNEXPECTED;
    }
    if (!EnsureWindowClass()) {
        return com::E_FAIL;
    }
    platform::WindowSpec spec;
    spec.className = kWindowClass;
    spec.style =
        platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_CLIPCHILDREN | platform::WS_CLIPSIBLINGS;
    spec.x = rect.left;
    spec.y = rect.top;
    spec.width = rect.width();
    spec.height = rect.height();
    spec.parent = parent;
    // Carries the object to the static WindowProcedure, which has no other way to learn which
    // control a new window belongs to.
    spec.userParam = this;
    HWND made = platform::Windows::create(spec);
    if (made == nullptr) {
        return com::E_FAIL;
    }
    if (window != nullptr) {
        *window = made;
    }
    return com::S_OK;
}

// Having no window gives S_FALSE, which is still a success code. window_ is cleared by the
// WM_DESTROY branch, not here.
HRESULT CPlugin::DestroyControlWindow() {
    HWND window = window_.load();
    if (window == nullptr) {
        return com::S_FALSE;
    }
    return platform::Windows::destroy(window) ? com::S_OK : com::E_FAIL;
}

std::intptr_t CPlugin::WindowProcedure(HWND window, std::uint32_t message, std::intptr_t wParam,
                                       std::intptr_t lParam) {
    // The pointer is stored before it is read back below, so WM_CREATE itself already reaches
    // OnMessage. Messages that arrive earlier find no pointer and get default handling only.
    if (message == platform::WM_CREATE && lParam != 0) {
        const auto* create = reinterpret_cast<const platform::CreateParams*>(lParam);
        platform::Windows::setUserData(window, reinterpret_cast<std::intptr_t>(create->userParam));
    }
    auto* plugin = reinterpret_cast<CPlugin*>(platform::Windows::userData(window));
    if (plugin != nullptr) {
        plugin->OnMessage(window, message, wParam, lParam);
    }
    // Runs for handled messages too, and uses nothing of the plugin, which OnMessage may have
    // detached by now.
    return platform::Windows::defaultProcedure(window, message, wParam, lParam);
}

void CPlugin::OnMessage(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    switch (message) {
        case platform::WM_CREATE:
            // Stored before Initialize, so that work posted during start-up already finds a
            // window.
            window_.store(window);
            Initialize();
            return;
        case platform::WM_DESTROY:
            // Components shut down while window_ is still set. Clearing it then makes PostToWindow
            // refuse new work, and clearing the user data keeps later messages of this window away
            // from the object.
            Uninitialize();
            window_.store(nullptr);
            platform::Windows::setUserData(window, 0);
            return;
        case platform::WM_SIZE:
        case platform::WM_WINDOWPOSCHANGED:
            FireResize(window);
            return;
        // Both messages are treated alike: the task is released after its run in either case.
        case WM_RUNTASK:
        case WM_RUNANDRELEASETASK:
            RunPostedTask(wParam);
            return;
        case WM_SELECTFOLDER:
            RunFolderDialog();
            return;
        case WM_OPENFILEDIALOG:
            RunOpenFileDialog();
            return;
        case WM_SAVEFILEDIALOG:
            RunSaveFileDialog();
            return;
        case WM_INVOKEPAGELISTENER:
            RunPostedPacket(wParam);
            return;
        default:
            (void)lParam;
            return;
    }
}

// Reports the client area with its origin at 0, so a 640 by 480 area is emitted as (0, 0, 640,
// 480). Nothing is emitted when the size cannot be read.
void CPlugin::FireResize(HWND window) {
    platform::Rect client;
    if (!platform::Windows::clientRect(window, client)) {
        return;
    }
    signals_.pluginViewResize.Emit(0.0f, 0.0f, static_cast<float>(client.width()),
                           static_cast<float>(client.height()));
}

bool CPlugin::PostToWindow(std::uint32_t message, std::intptr_t wParam) {
    // Loaded once, so that the null check and the post use the same handle even if the window goes
    // away in between.
    HWND window = window_.load();
    return window != nullptr && platform::Windows::post(window, message, wParam, 0);
}

// Takes over the caller's reference whatever the result: a failed post releases the task here, a
// successful one leaves that to RunPostedTask or FreePending. The caller must not use the task
// afterwards unless it holds another reference.
bool CPlugin::PostTask(std::uint32_t message, Foundation::ITask* task) {
    // Noted before posting: the main thread may take it at once.
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        pendingTasks_.insert(task);
    }
    if (PostToWindow(message, reinterpret_cast<std::intptr_t>(task))) {
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        pendingTasks_.erase(task);
    }
    task->Release();
    return false;
}

// Owns the packet from here on. Callers get no result, because a packet that cannot be posted is
// simply deleted and its call never happens.
void CPlugin::PostPacket(ListenerPacket* packet) {
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        pendingPackets_.insert(packet);
    }
    if (PostToWindow(WM_INVOKEPAGELISTENER, reinterpret_cast<std::intptr_t>(packet))) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        pendingPackets_.erase(packet);
    }
    delete packet;
}

void CPlugin::RunPostedTask(std::intptr_t wParam) {
    auto* task = reinterpret_cast<Foundation::ITask*>(wParam);
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        // Erasing the entry claims the task. A pointer that is not in the set, for instance one
        // FreePending has already released, is dropped without being dereferenced.
        if (pendingTasks_.erase(task) == 0) {
            return;  // not one of ours
        }
    }
    // Run outside the lock: stateLock_ is not recursive, and a task that posts another one would
    // block on it.
    task->Run();
    task->Release();
}

void CPlugin::RunPostedPacket(std::intptr_t wParam) {
    auto* packet = reinterpret_cast<ListenerPacket*>(wParam);
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        // The same claim as for tasks: a message left over after FreePending finds no entry and
        // must not touch the deleted packet.
        if (pendingPackets_.erase(packet) == 0) {
            return;
        }
    }
    packet->Call();
    delete packet;
}

void CPlugin::FreePending() {
    std::set<Foundation::ITask*> tasks;
    std::set<ListenerPacket*> packets;
    {
        // Swapped out under the lock and freed after it, since releasing a task or an argument can
        // run code that needs stateLock_ again.
        std::lock_guard<std::mutex> guard(stateLock_);
        tasks.swap(pendingTasks_);
        packets.swap(pendingPackets_);
    }
    // Work that waited for a window that is gone is released, not run.
    for (Foundation::ITask* task : tasks) {
        task->Release();
    }
    for (ListenerPacket* packet : packets) {
        delete packet;
    }
}

}  // namespace Pagehost
