#pragma once
// A host for the window operators of the overlays and the mouse operations: the framework's
// registries and the host signals the operators connect to, a window-event table with the display's
// priority rules, small fakes of the display, players, message forwarding and customer facts that
// record what they are asked, and a view of the window library stand-in (loaded by module name from
// the install folder) whose drawing objects paint into a test raster the way the play library's
// draw callback hands one over.
#include <gtest/gtest.h>
#include <json/json.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "framework/tests/HostTestKit.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IImageOverlapSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMemoryDrawMgrSet.h"
#include "interfaces/IMessageForwardingSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/CPageWorker.h"
#include "media/core/tests/QueuedPageWorker.h"
#include "media/core/WinEventHandlerTable.h"
#include "media/players/PanekitLibrary.h"
#include "platform/DrawingContext.h"
#include "platform/RunFolder.h"
#include "platform/Windows.h"

namespace OverlayTesting {

// A new empty folder of the test's own; removed when the test program ends if the test has not
// removed it before.
inline std::string MakeTempFolder(const std::string& prefix) {
    static std::deque<platform::RunFolder> folders;
    return folders.emplace_back(prefix).Path().string();
}

// The fakes behind the interface sets; each keeps what it was asked.
struct OverlayFakes {
    // Display.
    int selectedWindow = 3;
    std::map<int, wpRect> screenRects;
    std::vector<std::pair<int, int>> viewFlags;
    Avcore::WinEventHandlerTable handlers;
    Panekit::IView* view = nullptr;
    std::string productField;

    int GetSelectedWindowId() { return selectedWindow; }
    bool Register(int window, Foundation::IWinEventHandler* handler) { return handlers.Add(window, handler); }
    bool Unregister(int window, Foundation::IWinEventHandler* handler) {
        return handlers.Remove(window, handler);
    }
    wpRect ScreenRect(int window) {
        auto found = screenRects.find(window);
        return found == screenRects.end() ? wpRect{0, 0, 0, 0} : found->second;
    }
    bool SetViewState(int window, int value) {
        viewFlags.emplace_back(window, value);
        return true;
    }
    Panekit::IWindowRender* Renderer(int, HDC dc) {
        return view == nullptr ? nullptr : view->GetRenderer(dc);
    }
    Panekit::IView* View(int) { return view; }
    // The window's transparent overlay view, when a test made one.
    HWND overlay = nullptr;
    HWND TransWindow(int window) { return window == selectedWindow ? overlay : nullptr; }
    int GetWindowId(int node, int view) { return view == 0 ? node : -1; }

    // Players.
    std::map<int, int> activePlayers;
    std::map<int, wpRect> zoomRegions;
    std::mutex drawMutex;
    std::vector<std::pair<int, Partsdeck::IPlayerMgrSet::DrawHandler>> draws;
    // Owners given with draw connections, told and released when their connection goes.
    std::vector<std::pair<Partsdeck::IPlayerMgrSet::DrawHandler, Foundation::ISignal::IDestructor*>>
        drawOwners;
    std::vector<std::pair<int, Partsdeck::IPlayerMgrSet::DecodedFrameHandler>> dataHandlers;
    std::vector<std::pair<int, Partsdeck::IPlayerMgrSet::StatusHandler>> statusHandlers;
    int GetActivePlayer(int window) {
        auto found = activePlayers.find(window);
        return found == activePlayers.end() ? 0 : found->second;
    }
    int GetPlayPort(int player) { return player + 100; }
    std::map<int, int> playChannels;
    int GetPlayChannel(int player) {
        auto found = playChannels.find(player);
        return found == playChannels.end() ? 0 : found->second;
    }
    // As the player manager: no player (0) has no draw signal, and its owner is freed untold.
    bool ConnectDraw(int player, Partsdeck::IPlayerMgrSet::DrawHandler handler,
                     Foundation::ISignal::IDestructor* owner) {
        if (player == 0) {
            delete owner;
            return false;
        }
        std::lock_guard<std::mutex> lock(drawMutex);
        draws.emplace_back(player, handler);
        if (owner != nullptr) {
            drawOwners.emplace_back(handler, owner);
        }
        return true;
    }
    bool DisconnectDraw(int player, Partsdeck::IPlayerMgrSet::DrawHandler handler) {
        Foundation::ISignal::IDestructor* owner = nullptr;
        {
            std::lock_guard<std::mutex> lock(drawMutex);
            auto it = draws.begin();
            while (it != draws.end() && !(it->first == player && it->second == handler)) {
                ++it;
            }
            if (it == draws.end()) {
                return false;
            }
            draws.erase(it);
            for (auto o = drawOwners.begin(); o != drawOwners.end(); ++o) {
                if (o->first == handler) {
                    owner = o->second;
                    drawOwners.erase(o);
                    break;
                }
            }
        }
        if (owner != nullptr) {
            owner->Notify();
            delete owner;
        }
        return true;
    }
    // A player that closes: its connections end, their owners are told and released.
    void ClosePlayer(int player) {
        std::vector<Partsdeck::IPlayerMgrSet::DrawHandler> handlers;
        {
            std::lock_guard<std::mutex> lock(drawMutex);
            for (auto& [id, handler] : draws) {
                if (id == player) {
                    handlers.push_back(handler);
                }
            }
        }
        for (auto& handler : handlers) {
            DisconnectDraw(player, handler);
        }
    }
    ~OverlayFakes() {
        for (auto& [handler, owner] : drawOwners) {
            delete owner;
        }
    }
    bool ConnectData(int player, Partsdeck::IPlayerMgrSet::DecodedFrameHandler handler) {
        dataHandlers.emplace_back(player, handler);
        return true;
    }
    bool DisconnectData(int player, Partsdeck::IPlayerMgrSet::DecodedFrameHandler handler) {
        for (auto it = dataHandlers.begin(); it != dataHandlers.end(); ++it) {
            if (it->first == player && it->second == handler) {
                dataHandlers.erase(it);
                return true;
            }
        }
        return false;
    }
    bool ConnectStatus(int player, Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        statusHandlers.emplace_back(player, handler);
        return true;
    }
    // The status of every player, on the component thread.
    std::vector<Partsdeck::IPlayerMgrSet::StatusHandler> allStatusHandlers;
    bool ConnectAllStatus(Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        allStatusHandlers.push_back(handler);
        return true;
    }
    // A player's status as the player manager tells it to every subscriber.
    void TellStatus(int window, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status) {
        for (const auto& handler : allStatusHandlers) {
            handler(window, player, status, Partsdeck::IPlayerMgrSet::SubStateNone);
        }
    }
    wpRect ZoomRegion(int window) {
        auto found = zoomRegions.find(window);
        return found == zoomRegions.end() ? wpRect{0, 0, 8191, 8191} : found->second;
    }

    // Message forwarding: no receiver, as on the page road.
    std::vector<std::pair<std::string, Json::Value>> forwarded;
    bool Forward(const char* name, const char* text) {
        Json::Value value;
        Foundation::ParseJson(text == nullptr ? "" : text, value);
        forwarded.emplace_back(name == nullptr ? "" : name, value);
        return false;
    }
    const char* ProductField() { return productField.c_str(); }

    // Host files.
    std::string hostFolder;
    const char* HostFolder() { return hostFolder.c_str(); }

    // A mouse event on a window (the selected one for -1), as the display hands it to its handler
    // table; true when a handler took it.
    // The display queues events under the window's node index: windowKeyOffset makes the fakes' node
    // index differ from the window id, as on the live display.
    int windowKeyOffset = 0;
    bool Mouse(int kind, int x, int y, int window = -1) {
        WinEventArgs event{};
        event.kind = kind;
        const int id = window < 0 ? selectedWindow : window;
        event.windowKey = id + windowKeyOffset;
        event.windowRect = ScreenRect(id);
        event.x = x;
        event.y = y;
        return handlers.Dispatch(event);
    }
};

// The display and player slots the fakes answer.
inline void BindWindowFakes(OverlayFakes& fakes, Partsdeck::IMultiNodeDisplayMgrSet& display,
                            Partsdeck::IPlayerMgrSet& players) {
    display.GetSelectedWindowId.bind(&fakes, &OverlayFakes::GetSelectedWindowId);
    display.RegisterWinEventHandler.bind(&fakes, &OverlayFakes::Register);
    display.UnregisterWinEventHandler.bind(&fakes, &OverlayFakes::Unregister);
    display.GetWindowDisplayRect.bind(&fakes, &OverlayFakes::ScreenRect);
    display.GetWindowClientRect.bind(&fakes, &OverlayFakes::ScreenRect);
    display.SetWindowViewState.bind(&fakes, &OverlayFakes::SetViewState);
    display.GetWindowRenderer.bind(&fakes, &OverlayFakes::Renderer);
    display.GetWindowView.bind(&fakes, &OverlayFakes::View);
    display.GetTransWindowHandle.bind(&fakes, &OverlayFakes::TransWindow);
    display.GetWindowId.bind(&fakes, &OverlayFakes::GetWindowId);
    players.GetActivePlayer.bind(&fakes, &OverlayFakes::GetActivePlayer);
    players.GetPlayPort.bind(&fakes, &OverlayFakes::GetPlayPort);
    players.GetPlayChannel.bind(&fakes, &OverlayFakes::GetPlayChannel);
    players.ConnectDraw.bind(&fakes, &OverlayFakes::ConnectDraw);
    players.DisconnectDraw.bind(&fakes, &OverlayFakes::DisconnectDraw);
    players.ConnectDecodedFrame.bind(&fakes, &OverlayFakes::ConnectData);
    players.DisconnectDecodedFrame.bind(&fakes, &OverlayFakes::DisconnectData);
    players.ConnectPlayerStatus.bind(&fakes, &OverlayFakes::ConnectStatus);
    players.ConnectAllPlayerStatus.bind(&fakes, &OverlayFakes::ConnectAllStatus);
    players.GetLocalEnlargeRegion.bind(&fakes, &OverlayFakes::ZoomRegion);
}

class OverlayHost : public ::testing::Test {
  protected:
    // The folders become ones a page may use, as the settings can make them, while the test runs.
    void PermitFolders(const std::vector<std::string>& folders) {
        pageFolders_.reset();
        settingsFolder_ = MakeTempFolder("overlay-settings");
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(settingsFolder_ + "/settings.json",
                                                                                  folders);
    }
    std::string settingsFolder_;
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    OverlayHost() {
        modules_.SetHostFolder(HostTesting::OutDir());
        registries_.FillContext(context_, &modules_);
        context_.SendPageText.bind(this, &OverlayHost::OnPageText);
        for (auto& [name, signal] : {std::pair{"ImplComLoaded", &implComLoaded_},
                                     std::pair{"InterfaceInstantiationSignal", &interfaceInstantiation_},
                                     std::pair{"localFuncOPExitSignal", &localFuncExit_},
                                     std::pair{"commonComExitSignal", &commonComExit_},
                                     std::pair{"ImplComPreRelease", &preRelease_}}) {
            registries_.Signals().RegisterSignal(name, signal);
        }
        registries_.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &regionChange_);
        registries_.Signals().RegisterSignal("videoPlaChangeSignal", &zoomChange_);
        registries_.Signals().RegisterSignal("FuncStatusChangedSignal", &funcStatus_);
        RegisterSets();
        fakes_.screenRects[fakes_.selectedWindow] = wpRect{0, 0, kWidth, kHeight};
        fakes_.activePlayers[fakes_.selectedWindow] = 7;
        raster_ = platform::DrawingContext::createBitmap(kWidth, kHeight);
        dc_ = std::make_unique<platform::DrawingContext>(raster_);
    }
    ~OverlayHost() override {
        ReleaseObjects();
        if (fakes_.view != nullptr) {
            Avcore::PanekitLibrary::DestroyView(context_, fakes_.view);
        }
        if (fakes_.overlay != nullptr) {
            platform::Windows::destroy(fakes_.overlay);
        }
    }

    // Releases the objects under test. A fixture whose own signals or fakes they reach calls it in
    // its destructor, while those members still live; calling it again does nothing.
    void ReleaseObjects() {
        registries_.ClearMethods();
        registries_.ClearInterfaces();
    }

    // The window library's drawing objects; false (the test then skips) when it is not built.
    bool UseWindowLibrary() {
        fakes_.view = Avcore::PanekitLibrary::CreateView(context_, "video");
        if (fakes_.view != nullptr) {
            fakes_.view->Place(0, 0, kWidth, kHeight);
        }
        return fakes_.view != nullptr;
    }

    // A window standing in for the selected window's transparent overlay view; null when none
    // could be made.
    HWND UseOverlayView() {
        fakes_.overlay = HostTesting::CreateTestWindow("TestOverlayView", kWidth, kHeight);
        return fakes_.overlay;
    }

    void RegisterSets() {
        display_ = RegisterEmpty<Partsdeck::IMultiNodeDisplayMgrSet>();
        players_ = RegisterEmpty<Partsdeck::IPlayerMgrSet>();
        BindWindowFakes(fakes_, *display_, *players_);
        auto forwarding = RegisterEmpty<Partsdeck::IMessageForwardingSet>();
        forwarding->ForwardMessage.bind(&fakes_, &OverlayFakes::Forward);
        customer_ = RegisterEmpty<Partsdeck::ICustomerInfoSet>();
        customer_->GetProductField.bind(&fakes_, &OverlayFakes::ProductField);
        files_ = RegisterEmpty<Partsdeck::ILocalFileSystemSet>();
        files_->GetHostFolder.bind(&fakes_, &OverlayFakes::HostFolder);
        images_ = RegisterEmpty<Partsdeck::IImageOverlapSet>();
        memoryDraw_ = RegisterEmpty<Partsdeck::IMemoryDrawMgrSet>();
    }

    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty() {
        return HostTesting::RegisterEmptySet<Set>(registries_);
    }
    template <class T>
    void RegisterObject(T* object) {
        HostTesting::RegisterShared(registries_, object);
    }

    void StartUp() {
        interfaceInstantiation_.Emit();
        implComLoaded_.Emit();
    }
    void LocalFuncExit() { localFuncExit_.Emit(); }
    void CommonComExit() { commonComExit_.Emit(); }
    // The host's last word before it releases the components.
    void PreRelease() { preRelease_.Emit(); }

    Json::Value Call(const std::string& method, const Json::Value& params = Json::Value(Json::objectValue)) {
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        const Json::Value reply = texts_.Reply(nextId_);
        return reply.isMember("result") ? reply["result"] : reply;
    }
    // A call whose answer may come later: its id, for Reply.
    int Send(const std::string& method, const Json::Value& params) {
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        return nextId_;
    }
    // The reply to call `id`, null while none came.
    Json::Value Reply(int id) const { return texts_.Reply(id); }
    // The page's worker, registered for the operators to find; it hands its results to a queue of the
    // host's that ResultOnceSettled runs. The test closes it before the host goes.
    Avcore::CPageWorker* RegisterPageWorker() {
        return AvcoreTesting::RegisterQueuedPageWorker(registries_, context_, workerTasks_);
    }
    // The result of call `id` once the worker's results ran (`most` at the most), null while none came.
    Json::Value ResultOnceSettled(int id, std::chrono::milliseconds most = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + most;
        while (Reply(id).isNull() && std::chrono::steady_clock::now() < end) {
            workerTasks_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Reply(id)["result"];
    }
    std::vector<Json::Value> Texts() { return texts_.Parsed(); }
    std::vector<Json::Value> Events(const std::string& name) { return texts_.EventParams(name); }

    // Mouse events on the selected window, as the display hands them to its handler table.
    bool Mouse(int kind, int x, int y, int window = -1) { return fakes_.Mouse(kind, x, y, window); }
    bool Press(int x, int y) { return Mouse(5, x, y); }
    bool Release(int x, int y) { return Mouse(6, x, y); }
    bool Move(int x, int y) { return Mouse(10, x, y); }
    bool RightPress(int x, int y) { return Mouse(8, x, y); }
    void Drag(int x0, int y0, int x1, int y1) {
        Press(x0, y0);
        Move((x0 + x1) / 2, (y0 + y1) / 2);
        Move(x1, y1);
        Release(x1, y1);
    }

    // One frame of the play library: clears the raster and runs every connected draw handler.
    int DrawFrame(int window = -1) {
        raster_->fill(platform::rgb(0, 0, 0));
        std::vector<std::pair<int, Partsdeck::IPlayerMgrSet::DrawHandler>> draws;
        {
            std::lock_guard<std::mutex> lock(fakes_.drawMutex);
            draws = fakes_.draws;
        }
        int drawn = 0;
        for (auto& [player, handler] : draws) {
            if (handler(window < 0 ? fakes_.selectedWindow : window, 100 + player, Dc())) {
                ++drawn;
            }
        }
        return drawn;
    }
    HDC Dc() { return reinterpret_cast<HDC>(dc_->handle()); }
    platform::ColorRef Pixel(int x, int y) const { return raster_->pixel(x, y); }

    // Forwarded events of one name, their params.
    std::vector<Json::Value> Forwarded(const std::string& name) {
        std::vector<Json::Value> params;
        for (auto& [event, value] : fakes_.forwarded) {
            if (event == name) {
                params.push_back(value["params"]);
            }
        }
        return params;
    }

    ModuleManager modules_;
    Foundation::CHostRegistries registries_{
        Foundation::CPageCallDispatcher::TextSink(this, &OverlayHost::OnPageText)};
    ComponentContext context_{};
    OverlayFakes fakes_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IImageOverlapSet> images_;
    Foundation::CSharedPtr<Partsdeck::IMemoryDrawMgrSet> memoryDraw_;
    Foundation::CSignal2<int, const wpRect&> regionChange_;
    Foundation::CSignal2<int, wpRect> zoomChange_;
    Foundation::CSignal3<char*, int, bool> funcStatus_;
    Foundation::CSignal0<> localFuncExit_;
    Foundation::CSignal0<> commonComExit_;
    Foundation::CSignal0<> preRelease_;
    std::shared_ptr<platform::Raster> raster_;
    std::unique_ptr<platform::DrawingContext> dc_;

  private:
    void OnPageText(const char* text) { texts_.Add(text); }

    Foundation::CSignal0<> implComLoaded_;
    Foundation::CSignal0<> interfaceInstantiation_;
    HostTesting::PageTexts texts_;
    int nextId_ = 0;
    HostTesting::TaskQueue workerTasks_;
};

}  // namespace OverlayTesting
