/*
 * Draws one scale line over the radar map window, lets the mouse replace it, and asks the radar
 * for the map's real size from that line and a known length. The map's activation signal hooks the
 * window's draw, region and mouse events and fetches the stored line; deactivation releases those
 * hooks. Endpoints are held in window pixels: PlaceStoredLine converts from map pixels, ToMap
 * converts back for the page event and the radar request. line_.state decides which mouse events
 * are taken and whether the line is painted. The blocking and the deferred size calls share the
 * steps that build the request, send it and read the reply.
 */
#include "media/analytics/radar/CRadarPixelLineCtrl.h"

#include <cstdio>
#include <vector>

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "media/analytics/radar/CRadarMapCalibration.h"
#include "media/analytics/radar/RadarGeometry.h"
#include "media/core/WinEventKey.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

constexpr Panekit::wpColor kLineColour{255, 0, 0, 1.0f};
constexpr float kLineWidth = 2.0f;
// Filled in the order distance, start x, start y, end x, end y. A distance of 2.5 with a line from
// (10, 20) to (30, 40) gives "Distance":2.50 and "PixelLine":[[10,20],[30,40]].
constexpr const char* kRequestFormat =
    "{\"method\":\"radarAdaptor.calculateRealSize\",\"params\":{\"Distance\":%.2f,\"PixelLine\":[[%d,%d],[%d,"
    "%d]]}}";

// Does not test for null; the mouse handlers return before calling it when there is no event.
wpPoint PointerOf(const WinEventArgs* event) {
    return wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)};
}

// Shared by move and release: both matter only between a press and its release. The out values
// stay untouched when the event is refused, and either pointer may be null.
bool AcceptWhileDrawing(int state, int* primary, int* secondary) {
    if (state != CRadarPixelLineCtrl::Pressed && state != CRadarPixelLineCtrl::Dragging) {
        return false;
    }
    if (primary != nullptr) {
        *primary = 4;
    }
    if (secondary != nullptr) {
        *secondary = 6;
    }
    return true;
}

// Checking convertibility first keeps asInt from throwing on a string, array or object, which
// count as 0 here. A real number in int range loses its fraction: 12.7 becomes 12.
int IntegerOf(const Json::Value& value) {
    return value.isConvertibleTo(Json::intValue) ? value.asInt() : 0;
}

// Start point first, each point as x then y: the same nesting that kRequestFormat writes as text,
// so the page and the radar see one layout.
Json::Value PixelLine(int x0, int y0, int x1, int y1) {
    Json::Value line(Json::arrayValue);
    Json::Value start(Json::arrayValue);
    start.append(x0);
    start.append(y0);
    Json::Value end(Json::arrayValue);
    end.append(x1);
    end.append(y1);
    line.append(start);
    line.append(end);
    return line;
}

}  // namespace

// The context is copied before the first binding is made. Only bindings are set up here; the other
// components are looked up in OnImplComLoaded.
CRadarPixelLineCtrl::CRadarPixelLineCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CRadarPixelLineCtrl;
    using Foundation::MakeComMethod;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    // Page method "RedrawMapPixelLine": the next press and drag on the radar map draws a new scale line;
    // true.
    bindings_.RegisterMethod("RedrawMapPixelLine", 0, MakeComMethod(this, &C::RedrawMapPixelLine));
    // Page method "CalculateMapRealSize": sends the scale line with its real length (distance, in hundredths)
    // to the radar, which works out the map's real size; answered later, once the radar answered: its answer
    // as text, empty when no line or map is there, the radar does not answer or its login ended meanwhile.
    bindings_.RegisterMethod("CalculateMapRealSize", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::CalculateMapRealSizeLater, "distance", "id"));
    // Page method "CalculateMapRealSize" (distance): the same for a caller that waits (the page host, the
    // older interface).
    bindings_.RegisterMethod("CalculateMapRealSize", 0,
                             MakeComMethod(this, &C::CalculateMapRealSize, "distance"));
}

CRadarPixelLineCtrl::~CRadarPixelLineCtrl() {
    // PostDeviceCall was given this flag along with completions that capture this, so it is
    // cleared before anything else is torn down.
    alive_->store(false);
    bindings_.Release();
    if (map_) {
        map_->MapActiveSignal.DisconnectDelegate(ActiveHandler());
    }
    if (active_ && players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
    if (regionConnected_) {
        Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", RegionHandler());
    }
}

// Builds a fresh delegate on each call. Delegates of the same object and method compare equal, so
// the one passed to a disconnect matches the one passed to the connect and none has to be stored.
// The two builders below work the same way.
Partsdeck::IPlayerMgrSet::DrawHandler CRadarPixelLineCtrl::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarPixelLineCtrl::OnPlayerDraw);
}
fastdelegate::FastDelegate3<bool, int, int> CRadarPixelLineCtrl::ActiveHandler() {
    return fastdelegate::FastDelegate3<bool, int, int>(this, &CRadarPixelLineCtrl::OnMapActive);
}
fastdelegate::FastDelegate2<int, const wpRect&> CRadarPixelLineCtrl::RegionHandler() {
    return fastdelegate::FastDelegate2<int, const wpRect&>(this, &CRadarPixelLineCtrl::OnRegionChange);
}

void CRadarPixelLineCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    pictures_ = Foundation::QueryInterfaceSetOf<CPicturePlayerCtrl>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    map_ = Foundation::QueryInterfaceSetOf<CRadarMapCalibration>(&context_, "");
    data_ = Foundation::QueryInterfaceSetOf<CRadarDataManager>(&context_, "");
    // Connected after the lookups, because an activation uses the pointers filled in above. A
    // lookup may leave its pointer empty, so the users of these pointers test them first.
    if (map_) {
        map_->MapActiveSignal.ConnectDelegate(ActiveHandler());
    }
}

CRadarPixelLineCtrl::Line CRadarPixelLineCtrl::LineCopy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return line_;
}

// Works on nodeIndex_, so it must be called while that still names the node to repaint.
void CRadarPixelLineCtrl::Redraw() {
    if (pictures_) {
        pictures_->RedrawPictureOfNode(nodeIndex_);
    }
}

// Gets 1 when the first move after a press starts a drag, and 0 on each button release.
void CRadarPixelLineCtrl::SetDragging(int flag) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(window_, flag);
    }
}

// A repeated activation first gives up the hooks on the previous window, so switching windows
// leaves no second draw connection. The signal carries the device before the window, while
// Activate takes the window first.
void CRadarPixelLineCtrl::OnMapActive(bool shown, int deviceId, int window) {
    if (active_) {
        Deactivate();
    }
    if (shown) {
        Activate(window, deviceId);
    }
}

// Looks up the player, node and rectangle of the window, then hooks drawing, resizing and the
// mouse. It does not wait for the radar: nothing is painted until the stored line arrives or the
// user starts a new one.
bool CRadarPixelLineCtrl::Activate(int window, int deviceId) {
    active_ = true;
    deviceId_ = deviceId;
    window_ = window;
    playerId_ = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
    nodeIndex_ = display_ && !display_->GetNodeIndexOfWindow.empty() ? display_->GetNodeIndexOfWindow(window) : 0;
    windowRect_ = display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(window)
                                                                      : wpRect{0, 0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        line_.state = Never;  // until the stored line is back
        drawWindow_ = window_;
    }
    // The stored line is the radar's: asked on its worker, placed when it comes.
    const std::uint64_t generation = ++generation_;
    // Captures nothing of this object, since it runs on the device's worker; members are touched
    // only in the completion.
    auto run = [](Partsdeck::IDeviceLine& line) { return CRadarDataManager::QueryMapPara(line); };
    auto done = [this, generation](const std::string& reply, bool loginHeld) {
        // A later activation or deactivation has raised generation_, so this reply belongs to an
        // earlier display of the map. If the login ended, the reply is dropped as well and the
        // state stays Never.
        if (generation != generation_ || !loginHeld) {
            return;
        }
        // Stored before placing, because PlaceStoredLine reads the endpoints from data_.
        if (data_) {
            data_->KeepMapPara(reply);
        }
        PlaceStoredLine();
    };
    Partsdeck::PostDeviceCall(devices_, deviceId, alive_, std::move(run), std::move(done));
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, DrawHandler(), nullptr);
    }
    // The flag keeps the signal from being connected twice and tells Deactivate and the destructor
    // whether there is a connection to remove.
    if (!regionConnected_) {
        regionConnected_ =
            Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", RegionHandler());
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    Redraw();
    return true;
}

// Uses windowRect_ as it stands when the reply arrives, so a resize during the wait is already
// taken into account. The state is tested and the endpoints written under one lock; only Never may
// be replaced, so a line the user has begun or finished in the meantime wins over the stored one.
void CRadarPixelLineCtrl::PlaceStoredLine() {
    const int width = static_cast<int>(RectWidth(windowRect_));
    const int height = static_cast<int>(RectHeight(windowRect_));
    const int mapWidth = map_ ? map_->mapWidth : 0;
    const int mapHeight = map_ ? map_->mapHeight : 0;
    wpPoint start{0, 0};
    wpPoint end{0, 0};
    if (data_) {
        data_->GetPixelLineStart(start);
        data_->GetPixelLineEnd(end);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (line_.state != Never) {
            return;  // a new line is being drawn meanwhile
        }
        line_.start = ScalePointBetweenSizes(start, mapWidth, mapHeight, width, height);
        line_.end = ScalePointBetweenSizes(end, mapWidth, mapHeight, width, height);
        line_.state = Complete;
    }
    Redraw();
}

void CRadarPixelLineCtrl::Deactivate() {
    // Makes a map parameter request still under way stale, so its reply no longer places a line.
    ++generation_;
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
    if (regionConnected_) {
        Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", RegionHandler());
        regionConnected_ = false;
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    // Comes after the draw handler is disconnected, so the picture is repainted without the line,
    // and before the ids are cleared, because Redraw needs nodeIndex_ and the calls above need
    // playerId_ and window_.
    Redraw();
    deviceId_ = 0;
    window_ = 0;
    playerId_ = 0;
    nodeIndex_ = 0;
    active_ = false;
}

// Only changes the state. The old endpoints stay in line_, but the draw callback paints nothing
// while waiting for a press, so the old line disappears with this redraw.
bool CRadarPixelLineCtrl::RedrawMapPixelLine() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        line_.state = WaitingForPress;
    }
    Redraw();
    return true;
}

// Scales by the share of the client area and adds 0.5 so that the cast rounds to the nearest
// pixel. With a map 1000 wide and a window 300 wide, x = 50 gives 166.67 + 0.5, cut to 167. A
// window without width or height is refused, which also prevents a division by zero.
bool CRadarPixelLineCtrl::ToMap(const wpPoint& point, int& x, int& y) const {
    const wpRect client = display_ && !display_->GetWindowClientRect.empty() ? display_->GetWindowClientRect(window_)
                                                                             : wpRect{0, 0, 0, 0};
    const int width = static_cast<int>(RectWidth(client));
    const int height = static_cast<int>(RectHeight(client));
    if (width <= 0 || height <= 0 || !data_) {
        return false;
    }
    x = static_cast<int>(static_cast<float>(data_->mapWidth) * (point.x / static_cast<float>(width)) + 0.5f);
    y = static_cast<int>(static_cast<float>(data_->mapHeight) * (point.y / static_cast<float>(height)) + 0.5f);
    return true;
}

// Mouse drawing of a new line.

bool CRadarPixelLineCtrl::AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    // Written even when the press is then refused, unlike in AcceptWhileDrawing.
    if (primary != nullptr) {
        *primary = 4;
    }
    if (secondary != nullptr) {
        *secondary = 6;
    }
    return active_ && LineCopy().state == WaitingForPress;
}

bool CRadarPixelLineCtrl::AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    return active_ && AcceptWhileDrawing(LineCopy().state, primary, secondary);
}

bool CRadarPixelLineCtrl::AcceptMouseMove(int id, WinEventArgs* event, int* primary, int* secondary) {
    return AcceptLButtonUp(id, event, primary, secondary);
}

int CRadarPixelLineCtrl::OnLButtonDown(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The state is tested again under the lock, so a press in any other state leaves the existing
    // line alone.
    if (line_.state == WaitingForPress) {
        line_.start = PointerOf(event);
        line_.state = Pressed;
    }
    return 1;
}

int CRadarPixelLineCtrl::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    bool dragBegins = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first move after a press turns it into a drag and falls through to the next test, so
        // the end point is set in the same call and a Dragging line has an end.
        if (line_.state == Pressed) {
            line_.state = Dragging;
            dragBegins = true;
        }
        if (line_.state == Dragging) {
            wpPoint end = PointerOf(event);
            SnapPointToRectCorner(end, event->secondRect, line_.start);
            line_.end = end;
        }
    }
    // Called after the lock is released, so the draw callback is not held up by the display
    // manager.
    if (dragBegins) {
        SetDragging(1);
    }
    Redraw();
    return 1;
}

int CRadarPixelLineCtrl::OnLButtonUp(WinEventArgs* event, int) {
    // Done before the early returns, so the window's drag flag is cleared whatever state the line
    // is in.
    SetDragging(0);
    Line line = LineCopy();
    if (line.state == Pressed) {
        std::lock_guard<std::mutex> lock(mutex_);
        line_.state = WaitingForPress;  // a click without a drag starts over
        return 1;
    }
    if (line.state != Dragging || event == nullptr) {
        return 1;
    }
    // The end comes from the release itself, not the last move, and is snapped with the same
    // arguments as during the drag, so the final line follows the same rule as the preview.
    line.end = PointerOf(event);
    SnapPointToRectCorner(line.end, event->secondRect, line.start);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        line_.end = line.end;
        line_.state = Complete;
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // With a map size of 0, ToMap would turn the points into (0, 0), so no event is fired then.
    // The line is already Complete at this point and stays on the window either way.
    if (data_ && data_->mapWidth != 0 && data_->mapHeight != 0 && ToMap(line.start, x0, y0) &&
        ToMap(line.end, x1, y1)) {
        Json::Value params;
        params["PixelLine"] = PixelLine(x0, y0, x1, y1);
        // Page event "MapCalbrationFinish" {PixelLine}: a scale line drawn by mouse, [[x0, y0], [x1, y1]] in
        // map pixels.
        Foundation::FirePageEvent(&context_, "MapCalbrationFinish", params);
        Redraw();
    }
    return 1;
}

// Endpoints are relative to the window, so a pure move changes nothing and is ignored. Only a new
// width or height rescales them.
void CRadarPixelLineCtrl::OnRegionChange(int windowId, const wpRect& rect) {
    if (!active_ || windowId != window_ ||
        (RectWidth(rect) == RectWidth(windowRect_) && RectHeight(rect) == RectHeight(windowRect_))) {
        return;
    }
    const int oldWidth = static_cast<int>(RectWidth(windowRect_));
    const int oldHeight = static_cast<int>(RectHeight(windowRect_));
    const int newWidth = static_cast<int>(RectWidth(rect));
    const int newHeight = static_cast<int>(RectHeight(rect));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        line_.start = ScalePointBetweenSizes(line_.start, oldWidth, oldHeight, newWidth, newHeight);
        line_.end = ScalePointBetweenSizes(line_.end, oldWidth, oldHeight, newWidth, newHeight);
    }
    // Replaced only after the scaling, which needs the old size. The next resize and
    // PlaceStoredLine measure against this value.
    windowRect_ = rect;
    Redraw();
}

// Copies what it needs and releases the lock before painting, so mouse handling does not wait for
// the renderer. It reads drawWindow_ instead of window_, which is changed without the lock.
bool CRadarPixelLineCtrl::OnPlayerDraw(int, long, HDC dc) {
    Line line;
    int window = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        line = line_;
        window = drawWindow_;
    }
    // Relies on the order of the State values: Never and WaitingForPress are the lowest and paint
    // nothing, while Pressed, Dragging and Complete lie above them.
    if (line.state <= WaitingForPress) {
        return true;
    }
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(window, dc) : nullptr;
    if (render == nullptr) {
        return true;
    }
    const wpRect bounds{0, 0, 0, 0};
    render->DrawLine(dc, &bounds, Panekit::wpPoint{line.start.x, line.start.y}, Panekit::wpPoint{line.end.x, line.end.y},
                     0, kLineWidth, kLineColour);
    return true;
}

// The map's real size from the radar.

std::string CRadarPixelLineCtrl::RealSizeRequest(int distance, int& x0, int& y0, int& x1, int& y1) {
    // An empty string tells both callers not to contact the radar. The coordinates are handed back
    // so that the answer can repeat the exact line that was sent.
    if (!active_ || !data_ || data_->mapWidth <= 0 || data_->mapHeight <= 0 || distance <= 0) {
        return {};
    }
    // The cast comes before the division to keep the fraction: 1234 becomes 12.34, where integer
    // division would give 12.
    distance_ = static_cast<double>(distance) / 100;
    const Line line = LineCopy();
    if (!ToMap(line.start, x0, y0) || !ToMap(line.end, x1, y1)) {
        return {};
    }
    // The filled format stays far below this size even with the largest int values, so the request
    // is not cut off.
    char request[kReplySize] = {};
    std::snprintf(request, sizeof(request), kRequestFormat, distance_, x0, y0, x1, y1);
    return request;
}

std::string CRadarPixelLineCtrl::AskRealSize(Partsdeck::IDeviceLine& line, const std::string& request) {
    // Zero-filled, so a call that writes nothing yields an empty string. The limit passed is one
    // less than the buffer size, which leaves the last byte for the terminator set below.
    std::vector<char> reply(kReplySize, '\0');
    line.TransmitInfo(request.c_str(), reply.data(), kReplyLimit);
    reply[kReplyLimit] = '\0';
    return reply.data();
}

std::string CRadarPixelLineCtrl::KeepRealSize(const std::string& reply, int x0, int y0, int x1, int y1) {
    Json::Value root;
    // The object test must come before the member lookups, because indexing a JSON value of
    // another type is an error. A missing "result" is looked up as null, fails isBool and is
    // rejected. A rejected reply returns result_ as it stands, which is why both callers clear it
    // before asking.
    if (!Foundation::ParseJson(reply.c_str(), root) || !root.isObject() || !root["result"].isBool() ||
        !root["result"].asBool() || !root.isMember("params") || !root["params"].isObject()) {
        return result_;
    }
    const Json::Value& realMap = root["params"]["realMap"];
    // A missing or null realMap is accepted and reported as [0, 0]; any other value that is not an
    // array is rejected.
    if (!realMap.isNull() && !realMap.isArray()) {
        return result_;
    }
    Json::Value answer;
    // Two entries are written whatever the array's length: [40, 25.6] becomes [40, 25], and [40]
    // becomes [40, 0].
    answer["realMap"].append(IntegerOf(realMap.isArray() ? realMap.get(0u, 0) : Json::Value(0)));
    answer["realMap"].append(IntegerOf(realMap.isArray() ? realMap.get(1u, 0) : Json::Value(0)));
    answer["PixelLine"] = PixelLine(x0, y0, x1, y1);
    result_ = Foundation::WriteFastJson(answer);
    return result_;
}

// Blocks the calling thread until the radar's exchange is over, then reads the reply at once.
std::string CRadarPixelLineCtrl::CalculateMapRealSize(int distance) {
    result_.clear();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const std::string request = RealSizeRequest(distance, x0, y0, x1, y1);
    if (request.empty()) {
        return result_;
    }
    Partsdeck::SetDeviceLine line(devices_.get(), deviceId_);
    return KeepRealSize(AskRealSize(line, request), x0, y0, x1, y1);
}

// The end points are captured with the request, so the answer describes the line that was sent
// even if the user draws another one before the reply.
void CRadarPixelLineCtrl::CalculateMapRealSizeLater(int distance, int id) {
    result_.clear();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const std::string request = RealSizeRequest(distance, x0, y0, x1, y1);
    if (request.empty()) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
        return;
    }
    // The request is captured by copy, because the worker may run this after the method has
    // returned.
    auto run = [request](Partsdeck::IDeviceLine& line) { return AskRealSize(line, request); };
    auto done = [this, id, x0, y0, x1, y1](const std::string& reply, bool loginHeld) {
        // A login that ended meanwhile: what the radar said belongs to no login of the page.
        Foundation::SendLaterAnswer(&context_, id,
                                    loginHeld ? KeepRealSize(reply, x0, y0, x1, y1) : std::string());
    };
    // When the call is not accepted, the id is answered here with an empty text, so the page is
    // not left waiting.
    if (!Partsdeck::PostDeviceCall(devices_, deviceId_, alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
    }
}

}  // namespace Avcore
