/*
 * Stands in for the program around the fisheye component, so a test can drive it and look at what
 * it did. The host fills empty display, player, device and snapshot sets with its own methods,
 * which answer from plain members and maps and record what they are told. A test sets up players,
 * creates the component, then feeds it page calls, mouse events, status reports and frames, and
 * reads back the recorded drawings, statuses, overlays and e-PTZ records. Play library functions
 * resolve to the loaded modules unless the test replaces them. The e-PTZ list is global and shared
 * by successive hosts, and teardown follows a fixed order.
 */
#include "fisheye/tests/FisheyeHost.h"

#include <algorithm>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/IWinEventHandler.h"
#include "sdkshelf/reelcast/ReelcastApi.h"
#include "sdkshelf/reelcast/ReelcastSim.h"

namespace FisheyeTesting {

namespace {

// The e-PTZ update goes to the play library through a recorder, so tests see every record sent.
std::mutex g_eptzLock;
// Guarded by g_eptzLock. It is global because the recorder is handed out as a plain function
// pointer and has no host to reach.
std::vector<Fisheye::EptzRecord> g_eptzRecords;
// Set by the FisheyeHost constructor. While it is null the recorder still stores the record and
// reports 0.
ReelcastApi::Fn::FisheyeEptzUpdate g_realEptzUpdate = nullptr;

// Calls the real function first and without the lock, then copies the record, so the copy holds
// the bytes as they stand after the call. The pointer must lead to at least sizeof(EptzRecord)
// readable bytes. The copy's result field is overwritten with the returned value, which lets a
// test check the input and the outcome together.
int RecordingEptzUpdate(int port, void* record, int second) {
    const int result = g_realEptzUpdate != nullptr ? g_realEptzUpdate(port, record, second) : 0;
    std::lock_guard<std::mutex> guard(g_eptzLock);
    Fisheye::EptzRecord copy;
    std::memcpy(&copy, record, sizeof(copy));
    copy.result = result;
    g_eptzRecords.push_back(copy);
    return result;
}

ModuleManager& Modules() {
    return HostTesting::ProgramModules();
}

}  // namespace

// ---- RecordingRender ----

void RecordingRender::DrawRectangle(HDC, const wpRect*, Panekit::wpPoint a, Panekit::wpPoint b, int,
                                    float width, Panekit::wpColor colour) {
    std::lock_guard<std::mutex> guard(lock_);
    // The first field tells the shapes apart: 'r' for a rectangle, 'l' for a line. Both go into
    // one list, so the drawing order is kept across shapes.
    drawn_.push_back({'r', a.x, a.y, b.x, b.y, width, colour});
}

void RecordingRender::DrawLine(HDC, const wpRect*, Panekit::wpPoint a, Panekit::wpPoint b, int, float width,
                               Panekit::wpColor colour) {
    std::lock_guard<std::mutex> guard(lock_);
    drawn_.push_back({'l', a.x, a.y, b.x, b.y, width, colour});
}

// Hands over the recorded shapes and leaves the list empty, so a second call returns only what was
// drawn since the first.
std::vector<Drawn> RecordingRender::Take() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Drawn> drawn;
    drawn.swap(drawn_);
    return drawn;
}

// ---- FisheyeHost ----

FisheyeHost::FisheyeHost()
    : registries(Foundation::CPageCallDispatcher::TextSink(this, &FisheyeHost::OnReply)) {
    // The context is filled first and the three binds follow, so the host's own methods are the
    // ones left in those slots.
    registries.FillContext(context, &Modules());
    context.ResolveFunction.bind(this, &FisheyeHost::Resolve);
    context.SendPageText.bind(this, &FisheyeHost::OnReply);
    context.RunAndReleaseTask.bind(this, &FisheyeHost::RunAndRelease);
    hostSignals.RegisterIn(registries.Signals());
    registries.Signals().RegisterSignal("CatchOnePicture", &catchOnePicture);
    // Looked up directly in the modules and not through Resolve, which would return the recorder
    // itself and make it call itself without end.
    g_realEptzUpdate = reinterpret_cast<ReelcastApi::Fn::FisheyeEptzUpdate>(
        Modules().ResolveFunction("Sdkshelf\\Reelcast", "REEL_FisheyeEptzUpdate"));
    Sim<ReelcastSim::ResetFn>("REEL_Sim_Reset")();
    {
        // The list outlives a host, so records left by an earlier test are dropped here.
        std::lock_guard<std::mutex> guard(g_eptzLock);
        g_eptzRecords.clear();
    }

    display = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries);
    display->GetSelectedWindowId.bind(this, &FisheyeHost::SelectedNode);
    display->RegisterWinEventHandler.bind(this, &FisheyeHost::DisplayRegisterWinEventHandler);
    display->UnregisterWinEventHandler.bind(this, &FisheyeHost::DisplayUnregisterWinEventHandler);
    display->GetWindowDisplayRect.bind(this, &FisheyeHost::DisplayGetWindowDisplayRect);
    display->GetWindowRenderer.bind(this, &FisheyeHost::DisplayGetWindowRenderer);
    display->GetNodeIndexOfWindow.bind(this, &FisheyeHost::DisplayGetNodeIndexOfWindow);
    display->SetWindowSourceSize.bind(this, &FisheyeHost::DisplaySetWindowSourceSize);
    display->SetNodeFlag.bind(this, &FisheyeHost::DisplaySetNodeFlag);

    players = HostTesting::RegisterEmptySet<Partsdeck::IPlayerMgrSet>(registries);
    players->GetActivePlayer.bind(this, &FisheyeHost::PlayersGetActivePlayer);
    players->GetPlayPort.bind(this, &FisheyeHost::PlayersGetPlayPort);
    players->GetPlayChannel.bind(this, &FisheyeHost::PlayersGetPlayChannel);
    players->GetPlayDeviceID.bind(this, &FisheyeHost::PlayersGetPlayDeviceID);
    players->ConnectAllPlayerStatus.bind(this, &FisheyeHost::PlayersConnectAllPlayerStatus);
    players->ConnectDraw.bind(this, &FisheyeHost::PlayersConnectDraw);
    players->DisconnectDraw.bind(this, &FisheyeHost::PlayersDisconnectDraw);
    players->GetPictureSize.bind(this, &FisheyeHost::PlayersGetPictureSize);

    remote = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries);
    remote->TransmitInfoOf.bind(this, &FisheyeHost::RemoteTransmitInfoOf);
    worker = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote);
    devices = HostTesting::RegisterEmptySet<Partsdeck::IDeviceManagerSet>(registries);
    devices->GetLastLoginResult.bind(this, &FisheyeHost::LastLogin);
    crab = HostTesting::RegisterEmptySet<Partsdeck::ISerialCrabPicSet>(registries);
    crab->crabPicture.bind(this, &FisheyeHost::MediaSnapshot);
    crab->crabPicture2.bind(this, &FisheyeHost::MediaLocalSnapshot);
}

// One local snapshot raises both counters, since the work is passed on to MediaSnapshot: after a
// single call localSnapshotCalls and snapshotCalls have each grown by 1.
bool FisheyeHost::MediaLocalSnapshot(int player, int count, int format, const char* path, bool open) {
    ++localSnapshotCalls;
    return MediaSnapshot(player, count, format, path, open);
}

// Returns at once and lets a new thread announce the pictures, so the signal is emitted off the
// caller's thread. A count of 3 emits indices 0, 1 and 2; a count of 0 emits nothing but is still
// counted as a call. The format and path are ignored.
bool FisheyeHost::MediaSnapshot(int player, int count, int, const char*, bool) {
    ++snapshotCalls;
    writers_.emplace_back([this, player, count] {
        for (int i = 0; i < count; ++i) {
            // Raised before the signal, so a slot that reads the counter finds its own picture
            // already included.
            ++picturesWritten;
            catchOnePicture.Emit(player, "picture.jpg", i, 0);
        }
    });
    return true;
}

FisheyeHost::~FisheyeHost() {
    // The writers use this host and its signal, so they must finish before anything is taken down.
    // Destroying a std::thread that is still joinable would also end the process.
    for (std::thread& writer : writers_) {
        writer.join();
    }
    // The exit signal goes out while methods and interfaces are still registered, and the tasks it
    // leaves behind run before those are cleared.
    hostSignals.localFuncOPExit.Emit();
    tasks.Pump();
    registries.ClearMethods();
    registries.ClearInterfaces();
    // Pumps again for tasks queued while the registries were being cleared.
    tasks.Pump();
    // Cleared last, so a DisconnectDraw made during the steps above still finds its signal.
    drawSignals_.clear();
}

template <class Fn>
Fn FisheyeHost::Sim(const char* name) {
    // The cast is unchecked, so Fn must match the real signature of the named function.
    return reinterpret_cast<Fn>(Modules().ResolveFunction("Sdkshelf\\Reelcast", name));
}

void* FisheyeHost::Resolve(const char* module, const char* function) {
    // The test's own functions win over both the recorder and the modules. They are matched by
    // function name alone, whatever the module, and a null entry is returned as it is, which makes
    // a function look absent.
    const auto own = functions.find(function);
    if (own != functions.end()) {
        return own->second;
    }
    if (std::strcmp(function, "REEL_FisheyeEptzUpdate") == 0) {
        return reinterpret_cast<void*>(&RecordingEptzUpdate);
    }
    return Modules().ResolveFunction(module, function);
}

Fisheye::CFisheye& FisheyeHost::Create() {
    component = HostTesting::RegisterShared(registries, new Fisheye::CFisheye(&context));
    // Connected before the two startup signals are emitted, so a status change raised during
    // startup is recorded too.
    Foundation::ConnectHostSignal(
        &context, "FuncStatusChangedSignal",
        fastdelegate::FastDelegate3<char*, int, bool>(this, &FisheyeHost::OnStatus));
    hostSignals.interfaceInstantiation.Emit();
    hostSignals.implComLoaded.Emit();
    return *component;
}

// Takes ports from the library until the wanted number has been handed out, so the port is one the
// library has allocated. If it hands out 1, 2, 3, a wanted port of 3 ends the loop after the third
// call; port 0 asks for none, and a return of 0 stops early.
void FisheyeHost::AddPlayer(int node, int player, int port, int channel, int device) {
    auto freePort = Sim<ReelcastApi::Fn::GetFreePort>("REEL_GetFreePort");
    int allocated = 0;
    while (allocated < port && freePort(&allocated) != 0) {
    }
    // Adding a second player to the same node replaces the active one, while the facts of the
    // first stay available under its own number.
    activePlayers_[node] = player;
    playerFacts_[player] = {port, channel, device};
}

// The handler arrives through PlayersConnectAllPlayerStatus, and reports made before that are
// dropped. The active player of the node is left unchanged, even on a close.
void FisheyeHost::ReportStatus(int node, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        // The player manager reports the close while the window still knows its player.
        if (statusHandler_) {
            statusHandler_(node, player, status, Partsdeck::IPlayerMgrSet::SubStateNone);
        }
        return;
    }
    if (statusHandler_) {
        statusHandler_(node, player, status, Partsdeck::IPlayerMgrSet::SubStateNone);
    }
}

Json::Value FisheyeHost::Call(const std::string& method, const Json::Value& params) {
    // Each call gets its own id, by which its reply is picked out from the others.
    const int id = nextId_++;
    HostTesting::DispatchCall(registries, id, method, params);
    return page_.Reply(id)["result"];
}

void FisheyeHost::Dispatch(int node, int kind, int x, int y, double delta) {
    WinEventArgs event{};
    event.kind = kind;
    // The node number also serves as the window key, in line with DisplayGetNodeIndexOfWindow,
    // which returns its argument.
    event.windowKey = node;
    event.x = x;
    event.y = y;
    event.wheelDelta = delta;
    // A copy is walked, because a handler may register or unregister while it runs and that would
    // invalidate iterators into the stored list. Such changes count from the next event on.
    const std::vector<Foundation::IWinEventHandler*> list = handlers_[node];
    for (Foundation::IWinEventHandler* handler : list) {
        // The bid is not compared between handlers: each one that accepts gets the event, in order
        // of registration, with the rank its own accept call wrote.
        int bid = 0;
        int rank = 0;
        switch (kind) {
            case 5:
                if (handler->AcceptLButtonDown(0, &event, &bid, &rank))
                    handler->OnLButtonDown(&event, rank);
                break;
            case 6:
                if (handler->AcceptLButtonUp(0, &event, &bid, &rank))
                    handler->OnLButtonUp(&event, rank);
                break;
            case 10:
                if (handler->AcceptMouseMove(0, &event, &bid, &rank))
                    handler->OnMouseMove(&event, rank);
                break;
            case 11:
                if (handler->AcceptKind11(0, &event, &bid, &rank))
                    handler->OnKind11(&event, rank);
                break;
            case 12:
                if (handler->AcceptMouseWheel(0, &event, &bid, &rank))
                    handler->OnMouseWheel(&event, rank);
                break;
            default:
                break;
        }
    }
}

void FisheyeHost::Press(int node, int x, int y) {
    Dispatch(node, 5, x, y, 0);
}
void FisheyeHost::Release(int node, int x, int y) {
    Dispatch(node, 6, x, y, 0);
}
void FisheyeHost::Point(int node, int x, int y) {
    Dispatch(node, 11, x, y, 0);
}
void FisheyeHost::Move(int node, int x, int y) {
    Dispatch(node, 10, x, y, 0);
}
void FisheyeHost::Wheel(int node, int x, int y, double delta) {
    Dispatch(node, 12, x, y, delta);
}

void FisheyeHost::DrawFrame(int player) {
    // A signal exists only once something has connected to this player's drawing; before that the
    // frame is dropped.
    const auto found = drawSignals_.find(player);
    if (found != drawSignals_.end()) {
        found->second->Emit(0, 0, nullptr);
    }
}

std::string FisheyeHost::CallLog() {
    auto get = Sim<ReelcastSim::GetCallLogFn>("REEL_Sim_GetCallLog");
    // The first call, without a buffer, only asks for the length, and one byte is added for the
    // terminator. A length of 5 gives a buffer of 6.
    std::string text(static_cast<size_t>(get(nullptr, 0)) + 1, '\0');
    get(text.data(), static_cast<int>(text.size()));
    // Cuts the string at the first terminator, so the padding does not become part of the returned
    // text.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Empties the library's call log and the recorder's list together, so later checks see only what
// follows.
void FisheyeHost::ClearCallLog() {
    Sim<ReelcastSim::ClearCallLogFn>("REEL_Sim_ClearCallLog")();
    std::lock_guard<std::mutex> guard(g_eptzLock);
    g_eptzRecords.clear();
}

void FisheyeHost::InjectFailure(const char* function, int code) {
    Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")(function, code);
}

std::vector<Fisheye::EptzRecord> FisheyeHost::EptzRecords() {
    std::lock_guard<std::mutex> guard(g_eptzLock);
    return g_eptzRecords;
}

std::vector<std::tuple<std::string, int, bool>> FisheyeHost::Statuses() {
    std::lock_guard<std::mutex> guard(lock_);
    return statuses_;
}

std::vector<std::pair<int, std::string>> FisheyeHost::Overlays() {
    std::lock_guard<std::mutex> guard(lock_);
    return overlays_;
}

void FisheyeHost::OnStatus(char* name, int node, bool active) {
    std::lock_guard<std::mutex> guard(lock_);
    // A null name is stored as an empty string, since building a std::string from null is
    // undefined.
    statuses_.emplace_back(name == nullptr ? "" : name, node, active);
}

// display slot RegisterWinEventHandler
bool FisheyeHost::DisplayRegisterWinEventHandler(int node, Foundation::IWinEventHandler* handler) {
    // Only the pointer is kept, without ownership. A handler registered twice is called twice per
    // event, and one unregister removes both entries.
    handlers_[node].push_back(handler);
    return true;
}

// display slot UnregisterWinEventHandler
bool FisheyeHost::DisplayUnregisterWinEventHandler(int node, Foundation::IWinEventHandler* handler) {
    auto& list = handlers_[node];
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
    return true;
}

// display slot GetWindowDisplayRect
wpRect FisheyeHost::DisplayGetWindowDisplayRect(int) {
    // Each window has the same size and starts at 0,0. The size is read on each call, so a test
    // can change it midway.
    return wpRect{0, 0, windowWidth, windowHeight};
}

// display slot GetWindowRenderer
Panekit::IWindowRender* FisheyeHost::DisplayGetWindowRenderer(int, HDC) {
    // One recorder serves all windows, so Take returns the shapes of all nodes mixed in drawing
    // order.
    return &render;
}

// display slot GetNodeIndexOfWindow
int FisheyeHost::DisplayGetNodeIndexOfWindow(int node) {
    return node;
}

// display slot SetWindowSourceSize
bool FisheyeHost::DisplaySetWindowSourceSize(int, int, int width, int height) {
    ratios.emplace_back(width, height);
    return true;
}

// display slot SetNodeFlag
void FisheyeHost::DisplaySetNodeFlag(int, uint8_t) {}

// players slot GetActivePlayer
int FisheyeHost::PlayersGetActivePlayer(int node) {
    const auto found = activePlayers_.find(node);
    return found == activePlayers_.end() ? 0 : found->second;
}

// players slot GetPlayPort
int FisheyeHost::PlayersGetPlayPort(int player) {
    const auto found = playerFacts_.find(player);
    // An unknown player gives -1 here, unlike the 0 for channel and device, so port 0 remains a
    // valid answer.
    return found == playerFacts_.end() ? -1 : std::get<0>(found->second);
}

// players slot GetPlayChannel
int FisheyeHost::PlayersGetPlayChannel(int player) {
    const auto found = playerFacts_.find(player);
    return found == playerFacts_.end() ? 0 : std::get<1>(found->second);
}

// players slot GetPlayDeviceID
int FisheyeHost::PlayersGetPlayDeviceID(int player) {
    const auto found = playerFacts_.find(player);
    return found == playerFacts_.end() ? 0 : std::get<2>(found->second);
}

// players slot ConnectAllPlayerStatus
bool FisheyeHost::PlayersConnectAllPlayerStatus(Partsdeck::IPlayerMgrSet::StatusHandler handler) {
    // Only one handler is kept; a later connection replaces the earlier one.
    statusHandler_ = handler;
    return true;
}

// players slot ConnectDraw
bool FisheyeHost::PlayersConnectDraw(int player, Partsdeck::IPlayerMgrSet::DrawHandler handler,
                                     Foundation::ISignal::IDestructor* owner) {
    // The signal is made on first use, so drawing can be connected for a player that AddPlayer has
    // not seen. It stays in the map after a disconnect.
    auto& signal = drawSignals_[player];
    if (!signal) {
        signal = std::make_unique<DrawSignal>();
    }
    return signal->ConnectDelegate(handler, owner);
}

// players slot DisconnectDraw
bool FisheyeHost::PlayersDisconnectDraw(int player, Partsdeck::IPlayerMgrSet::DrawHandler handler) {
    const auto found = drawSignals_.find(player);
    if (found != drawSignals_.end()) {
        found->second->DisconnectDelegate(handler);
    }
    return true;
}

// players slot GetPictureSize
int FisheyeHost::PlayersGetPictureSize(int, int* width, int* height) {
    // Counts failed queries as well. With a width of 0 or less the call returns 0 and leaves both
    // outputs untouched, as if no picture size were known yet.
    ++pictureSizeCalls;
    if (pictureWidth <= 0) {
        return 0;
    }
    *width = pictureWidth;
    *height = pictureHeight;
    return 1;
}

// remote slot TransmitInfoOf
bool FisheyeHost::RemoteTransmitInfoOf(int device, const char* request, char* reply, int size, int) {
    std::lock_guard<std::mutex> guard(lock_);
    // Keeps each request with its device, in order, for Overlays to return. The reply text is the
    // same for each device and request.
    overlays_.emplace_back(device, request);
    std::strncpy(reply, overlayReply.c_str(), static_cast<size_t>(size));
    return true;
}

}  // namespace FisheyeTesting
