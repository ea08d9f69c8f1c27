#include "media/analytics/radar/CRadarLiveCtrl.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "media/analytics/radar/CRadarMapCalibration.h"
#include "media/analytics/radar/RadarGeometry.h"
#include "media/core/CTextPen.h"
#include "media/core/DrawnPacketBound.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "platform/ComponentThread.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

constexpr Panekit::wpColor kPieColor{0, 0, 255, 0.4f};
constexpr Panekit::wpColor kTrackColor{0, 204, 102, 1.0f};
constexpr Panekit::wpColor kAlarmColor{255, 0, 0, 1.0f};
constexpr Panekit::wpColor kGuardLineColor{255, 0, 0, 1.0f};
constexpr int kEndOfTrack = 3;
constexpr int kAlarmBit = 8;
constexpr size_t kLabelLength = 9;
constexpr const char* kCrossLine = "CrossLineDetection";

Panekit::wpPoint ToPanekit(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

bool OnTheGrid(const RadarTrackPoint& point) {
    return point.x >= 0 && point.y >= 0 && point.x <= CRadarLiveCtrl::kGridSize &&
           point.y <= CRadarLiveCtrl::kGridSize;
}

int IntegerOf(const Json::Value& value) {
    return value.isConvertibleTo(Json::intValue) ? value.asInt() : 0;
}

Panekit::wpPen PenOf(const Panekit::wpColor& color) {
    CTextPen pen;
    pen.red = color.red;
    pen.green = color.green;
    pen.blue = color.blue;
    pen.alpha = color.alpha;
    pen.width = 10.0f;
    Panekit::wpPen out{};
    static_assert(sizeof(out) == sizeof(pen));
    std::memcpy(&out, &pen, sizeof(out));
    return out;
}

// The arrows across a guard line from U to V and back, as its direction asks.
void DrawCrossingArrows(Panekit::IWindowRender* render, HDC dc, const RadarGuardLine& line,
                        const std::vector<wpPoint>& collected) {
    if (collected.size() < 2) {
        return;
    }
    wpPoint v{};  // A
    wpPoint u{};  // B
    PerpendicularBisectorPoints(collected[0], collected[1], 10, v, u);
    const bool inU = PointInPolygon(collected, u);
    const bool inV = PointInPolygon(collected, v);
    const bool side = PointSideOfSegment(collected[0], collected[1], u);
    const bool entering = !inU && inV;
    auto arrow = [&](const wpPoint& from, const wpPoint& to) {
        render->DrawArrow(dc, ToPanekit(from), ToPanekit(to), 1, kGuardLineColor);
    };
    if (line.Direction == "Both") {
        arrow(u, v);
        arrow(v, u);
    } else if (line.Direction == "LeftToRight") {
        side ? arrow(u, v) : arrow(v, u);
    } else if (line.Direction == "RightToLeft") {
        side ? arrow(v, u) : arrow(u, v);
    } else if (line.Direction == "Enter") {
        entering ? arrow(u, v) : arrow(v, u);
    } else if (line.Direction == "Leave") {
        entering ? arrow(v, u) : arrow(u, v);
    }
}

}  // namespace

CRadarLiveCtrl::CRadarLiveCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CRadarLiveCtrl;
    notification_.bind(this, &C::OnAlarmPoints);
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("videoPlayWinRegionChangeSignal",
                      fastdelegate::FastDelegate2<int, const wpRect&>(this, &C::OnRegionChange));
    // Page method "ActiveRadarLive": the radar's live targets of deviceID drawn on its map in window nodeIndex (enable) or not; answered later, once the radar's configuration and its subscription came back from the device (or the detach was made): true, false for an enable that a logout, a drop or a later call ended while it waited.
    bindings_.RegisterMethod(
        "ActiveRadarLive", Foundation::kIdInParamsLevel,
        Foundation::MakeComMethod(this, &C::ActiveRadarLiveLater, "nodeIndex", "deviceID", "enable", "id"));
    // Page method "ActiveRadarLive" (nodeIndex, deviceID, enable): the same for a caller that waits (the page host, the older interface); true.
    bindings_.RegisterMethod("ActiveRadarLive", 0,
                             Foundation::MakeComMethod(this, &C::ActiveRadarLive, "nodeIndex", "deviceID", "enable"));
}

CRadarLiveCtrl::~CRadarLiveCtrl() {
    alive_->store(false);
    bindings_.Release();
    if (enabled_) {
        DisableLater(-1);
    }
    if (relay_) {
        relay_->Cut();
    }
}

void CRadarLiveCtrl::OnImplComLoaded() {
    using C = CRadarLiveCtrl;
    using DeviceHandler = fastdelegate::FastDelegate1<unsigned int>;
    bindings_.Connect("RemoteDevicePreLogoutSignal", DeviceHandler(this, &C::OnPreLogout));
    bindings_.Connect("RemoteDeviceDisconnectSignal", DeviceHandler(this, &C::OnConnectionLost));
    bindings_.Connect("RemoteDeviceReturnSignal", DeviceHandler(this, &C::OnConnectionBack));
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    pictures_ = Foundation::QueryInterfaceSetOf<CPicturePlayerCtrl>(&context_, "");
    data_ = Foundation::QueryInterfaceSetOf<CRadarDataManager>(&context_, "");
    map_ = Foundation::QueryInterfaceSetOf<CRadarMapCalibration>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
}

CRadarLiveCtrl::Picture CRadarLiveCtrl::PictureCopy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return picture_;
}

bool CRadarLiveCtrl::ActiveRadarLive(int nodeIndex, unsigned int deviceId, bool enable) {
    if (!enable) {
        ++generation_;
        Unsubscribe();
        EndLive();
        return true;
    }
    ++generation_;
    if (enabled_) {
        // A second enable would subscribe and draw twice: the earlier one ends first.
        ActiveRadarLive(nodeIndex_, deviceId_, false);
    }
    if (data_) {
        data_->FetchMapPara(static_cast<int>(deviceId));
        data_->FetchGuardLines(static_cast<int>(deviceId));
    }
    ShowLive(nodeIndex, deviceId, RadarCaps::kFetch);
    Subscribe();
    Redraw();
    return true;
}

void CRadarLiveCtrl::ShowLive(int nodeIndex, unsigned int deviceId, RadarCaps caps) {
    mapWidth_ = map_ ? map_->mapWidth : 0;
    mapHeight_ = map_ ? map_->mapHeight : 0;
    if (display_ && !display_->SetAllVideoDisplayRadio.empty()) {
        display_->SetAllVideoDisplayRadio(2, 16, 9);
    }
    deviceId_ = deviceId;
    nodeIndex_ = nodeIndex;
    window_ = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : -1;
    windowRect_ = display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(window_)
                                                                       : wpRect{0, 0, 0, 0};
    const int width = static_cast<int>(RectWidth(windowRect_));
    const int height = static_cast<int>(RectHeight(windowRect_));
    std::vector<RadarGuardLine> guardLines;
    double direction = 270;
    if (data_) {
        data_->GetGuardLines(guardLines);
        data_->GetRadarDirectionAngle(direction);
    }
    RadarMapView view;
    ReadRadarMapView(data_.get(), static_cast<int>(deviceId_), mapWidth_, mapHeight_, width, height, caps, view);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        picture_.view = view;
        picture_.direction = direction;
        picture_.windowWidth = width;
        picture_.windowHeight = height;
        picture_.guardLines = std::move(guardLines);
    }
    playerId_ = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window_) : 0;
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarLiveCtrl::OnPlayerDraw),
                              nullptr);
    }
    enabled_ = true;
}

void CRadarLiveCtrl::EndLive() {
    const bool wasEnabled = enabled_;
    if (relay_) {
        relay_->Cut();
        relay_.reset();
    }
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarLiveCtrl::OnPlayerDraw));
    }
    enabled_ = false;
    ClearTracks();
    if (wasEnabled) {
        Redraw();
    }
}

void CRadarLiveCtrl::ActiveRadarLiveLater(int nodeIndex, unsigned int deviceId, bool enable, int id) {
    if (enable) {
        EnableLater(nodeIndex, deviceId, id);
    } else {
        DisableLater(id);
    }
}

// The radar's configuration and the attach go to the device's worker, in the order the synchronous
// road makes them; the window shows the targets once they are back.
void CRadarLiveCtrl::EnableLater(int nodeIndex, unsigned int deviceId, int id) {
    if (enabled_) {
        DisableLater(-1);  // a second enable would subscribe and draw twice
    }
    const uint64_t generation = ++generation_;
    deviceId_ = deviceId;  // whose logout or drop ends the enable while it waits
    auto relay = std::make_shared<Partsdeck::NotificationRelay>(notification_);
    auto run = [relay](Partsdeck::IDeviceLine& line) {
        const CRadarDataManager::Replies replies = CRadarDataManager::QueryAll(line);
        Fetched fetched = AttachOn(line, relay);
        fetched.replies = replies;
        return fetched;
    };
    auto done = [this, generation, nodeIndex, deviceId, id, relay](const Fetched& fetched) {
        OnEnableFetched(generation, nodeIndex, deviceId, id, relay, fetched);
    };
    if (!Partsdeck::PostDeviceCall(devices_, static_cast<int>(deviceId), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

void CRadarLiveCtrl::OnEnableFetched(uint64_t generation, int nodeIndex, unsigned int deviceId, int id,
                                     const std::shared_ptr<Partsdeck::NotificationRelay>& relay,
                                     const Fetched& fetched) {
    if (generation != generation_) {
        // A disable, a logout or a drop came meanwhile: what the attach got is let go.
        relay->Cut();
        if (fetched.attached) {
            PostDetach(deviceId, SubscriptionIdOf(fetched), fetched.login, [] {});
        }
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    relay_ = relay;
    const bool capsKept = data_ && data_->KeepAll(fetched.replies);
    ShowLive(nodeIndex, deviceId, capsKept ? RadarCaps::kKept : RadarCaps::kKeptNone);
    subscribed_ = fetched.attached;
    login_ = fetched.login;
    subscriptionId_ = SubscriptionIdOf(fetched);
    Redraw();
    Foundation::SendLaterAnswer(&context_, id, true);
}

// The off goes to the device's worker behind whatever this page asked of the radar before, so that
// its answer follows theirs; an enable still waiting there lets go of its attach when it comes back.
void CRadarLiveCtrl::DisableLater(int id) {
    ++generation_;
    const bool detach = subscribed_;
    const int sid = subscriptionId_;
    subscribed_ = false;
    subscriptionId_ = 0;
    EndLive();
    auto answer = [this, id, alive = alive_] {
        if (id >= 0 && alive->load()) {
            Foundation::SendLaterAnswer(&context_, id, true);
        }
    };
    PostDetach(deviceId_, detach ? sid : -1, login_, answer);
}

void CRadarLiveCtrl::PostDetach(unsigned int deviceId, int subscriptionId, int32_t login, std::function<void()> done) {
    Json::Value request;
    request["method"] = "radarAdaptor.detachAlarmPointInfo";
    request["params"]["SID"] = subscriptionId;
    request["params"]["Channel"] = 0;
    request["params"]["proc"] = kProc;
    // A subscription ID of -1: nothing to detach, only the place in the device's order.
    auto run = [login, subscriptionId, text = Foundation::WriteFastJson(request)](Partsdeck::IDeviceLine& line) {
        // A login that ended took the subscription with it, and its handle answers nothing any more
        // (0: the subscription was made on the login the device has now).
        if (subscriptionId < 0 || line.LoginHandle() == 0 || (login != 0 && line.LoginHandle() != login)) {
            return;
        }
        std::vector<char> reply(kReplySize, '\0');
        line.DetachTransmitInfo(text.c_str(), reply.data(), kReplyLimit);
    };
    // A detach that cannot be queued (the client is going) has nothing left to end.
    if (!Partsdeck::PostDeviceCall(devices_, static_cast<int>(deviceId), alive_, std::move(run), done)) {
        done();
    }
}

// The radar's login ends: its targets are detached before the logout, and go from the map. A logout
// on the device's worker finds the detach queued before it; one made where the caller waits by design
// (a page's close, the older interface) has the detach made first, in the same way.
void CRadarLiveCtrl::OnPreLogout(unsigned int deviceID) {
    if (deviceID != deviceId_) {
        return;
    }
    if (enabled_ && platform::ComponentThreadWaitAllowed::Current() != nullptr) {
        ActiveRadarLive(nodeIndex_, deviceId_, false);
    } else if (enabled_) {
        DisableLater(-1);
    } else {
        ++generation_;  // an enable still waiting lets go of what it gets
    }
}

// The dropped connection took the device's subscription with it: nothing to detach, and the targets
// it sent are no longer where they were.
void CRadarLiveCtrl::OnConnectionLost(unsigned int deviceID) {
    if (deviceID != deviceId_) {
        return;
    }
    if (!enabled_) {
        ++generation_;
        return;
    }
    subscribed_ = false;
    subscriptionId_ = 0;
    ClearTracks();
    Redraw();
}

// The device is back on the same login: the targets are asked for again, on the device's worker.
void CRadarLiveCtrl::OnConnectionBack(unsigned int deviceID) {
    if (!enabled_ || deviceID != deviceId_ || subscribed_) {
        return;
    }
    const uint64_t generation = ++generation_;
    auto relay = std::make_shared<Partsdeck::NotificationRelay>(notification_);
    auto run = [relay](Partsdeck::IDeviceLine& line) { return AttachOn(line, relay); };
    auto done = [this, generation, relay](const Fetched& fetched) {
        const int sid = SubscriptionIdOf(fetched);
        if (generation != generation_ || !enabled_) {
            relay->Cut();
            if (fetched.attached) {
                PostDetach(deviceId_, sid, fetched.login, [] {});
            }
            return;
        }
        if (relay_) {
            relay_->Cut();
        }
        relay_ = relay;
        subscribed_ = fetched.attached;
        login_ = fetched.login;
        subscriptionId_ = fetched.attached ? sid : 0;
    };
    Partsdeck::PostDeviceCall(devices_, static_cast<int>(deviceID), alive_, std::move(run), std::move(done));
}

// The alarm-point attach on the device's worker, its notifications through the relay.
CRadarLiveCtrl::Fetched CRadarLiveCtrl::AttachOn(Partsdeck::IDeviceLine& line,
                                                 const std::shared_ptr<Partsdeck::NotificationRelay>& relay) {
    Json::Value request;
    request["method"] = "radarAdaptor.attachAlarmPointInfo";
    request["params"]["Channel"] = 0;
    request["params"]["proc"] = kProc;
    const std::string text = Foundation::WriteFastJson(request);
    Fetched fetched;
    fetched.login = line.LoginHandle();
    std::vector<char> reply(kReplySize, '\0');
    fetched.attached = line.AttachTransmitInfoRelayed(text.c_str(), reply.data(), kReplyLimit, relay);
    reply[kReplyLimit] = '\0';
    fetched.reply = reply.data();
    return fetched;
}

int CRadarLiveCtrl::SubscriptionIdOf(const Fetched& fetched) {
    Json::Value root;
    if (!fetched.attached || !Foundation::ParseJson(fetched.reply.c_str(), root) || !root.isObject() ||
        !root["params"].isObject()) {
        return 0;
    }
    return IntegerOf(root["params"]["SID"]);
}

void CRadarLiveCtrl::ClearTracks() {
    std::lock_guard<std::mutex> lock(mutex_);
    picture_.tracks.clear();
}

// The subscription is the named radar's, whatever device was logged in last.
void CRadarLiveCtrl::Subscribe() {
    if (!devices_ || devices_->AttachTransmitInfoOf.empty()) {
        return;
    }
    Json::Value request;
    request["method"] = "radarAdaptor.attachAlarmPointInfo";
    request["params"]["Channel"] = 0;
    request["params"]["proc"] = kProc;
    const std::string text = Foundation::WriteFastJson(request);
    std::vector<char> reply(kReplySize, '\0');
    if (!devices_->AttachTransmitInfoOf(static_cast<int>(deviceId_), text.c_str(), reply.data(), kReplyLimit,
                                        &notification_, kDeviceWaitMs)) {
        return;
    }
    subscribed_ = true;
    login_ = 0;  // made on whatever login the device had
    reply[kReplyLimit] = '\0';
    Json::Value root;
    if (Foundation::ParseJson(reply.data(), root) && root.isObject() && root["params"].isObject()) {
        subscriptionId_ = IntegerOf(root["params"]["SID"]);
    }
}

void CRadarLiveCtrl::Unsubscribe() {
    if (!subscribed_ || !devices_ || devices_->DetachTransmitInfoOf.empty()) {
        return;
    }
    subscribed_ = false;
    Json::Value request;
    request["method"] = "radarAdaptor.detachAlarmPointInfo";
    request["params"]["SID"] = subscriptionId_;
    request["params"]["Channel"] = 0;
    request["params"]["proc"] = kProc;
    const std::string text = Foundation::WriteFastJson(request);
    std::vector<char> reply(kReplySize, '\0');
    devices_->DetachTransmitInfoOf(static_cast<int>(deviceId_), text.c_str(), reply.data(), kReplyLimit,
                                   kDeviceWaitMs);
    subscriptionId_ = 0;
}

void CRadarLiveCtrl::OnAlarmPoints(const char* text, const char* end, int) {
    Json::Value root;
    if (text == nullptr || !RadarTextBound().AdmitText(text, end) || !Foundation::ParseJson(text, root) ||
        !root.isObject() || !root["params"].isObject()) {
        return;
    }
    const Json::Value& info = root["params"]["info"];
    if (!info.isArray()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Json::Value& element : info) {
        if (!element.isObject()) {
            continue;
        }
        const RadarTrackPoint point{static_cast<float>(IntegerOf(element["CoordinatesPosX"])),
                                    static_cast<float>(IntegerOf(element["CoordinatesPosY"])),
                                    IntegerOf(element["TrackID"]), IntegerOf(element["PointType"])};
        auto found = picture_.tracks.find(point.TrackID);
        if ((point.PointType & kEndOfTrack) != 0) {
            if (found != picture_.tracks.end()) {
                picture_.tracks.erase(found);
            }
        } else if (!OnTheGrid(point)) {
            continue;  // off the map: nothing of it would show, and its lines would cost their length
        } else if (found == picture_.tracks.end()) {
            if (picture_.tracks.size() < kMostTracks) {
                picture_.tracks[point.TrackID] = {point};
            }
        } else {
            std::vector<RadarTrackPoint>& track = found->second;
            track.insert(track.begin(), point);
            if (track.size() > kMaxTrackPoints) {
                track.resize(kMaxTrackPoints);
            }
        }
    }
}

void CRadarLiveCtrl::OnRegionChange(int windowId, const wpRect& rect) {
    if (!enabled_ || windowId != window_) {
        return;
    }
    const float oldWidth = RectWidth(windowRect_);
    const float oldHeight = RectHeight(windowRect_);
    const float newWidth = RectWidth(rect);
    const float newHeight = RectHeight(rect);
    if ((oldWidth == newWidth && oldHeight == newHeight) || oldWidth <= 0 || oldHeight <= 0 || newWidth <= 0 ||
        newHeight <= 0) {
        return;
    }
    windowRect_ = rect;
    RadarMapView view = PictureCopy().view;
    const double angle = view.angle;
    ReadRadarMapView(data_.get(), static_cast<int>(deviceId_), mapWidth_, mapHeight_, static_cast<int>(newWidth),
                     static_cast<int>(newHeight), false, view);
    view.angle = angle;  // the sector's width stays
    std::lock_guard<std::mutex> lock(mutex_);
    picture_.view = view;
    picture_.windowWidth = static_cast<int>(newWidth);
    picture_.windowHeight = static_cast<int>(newHeight);
}

void CRadarLiveCtrl::Redraw() {
    if (pictures_) {
        pictures_->RedrawPictureOfNode(nodeIndex_);
    }
}

bool CRadarLiveCtrl::OnPlayerDraw(int, long, HDC dc) {
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(window_, dc) : nullptr;
    if (render == nullptr) {
        return true;
    }
    const Picture picture = PictureCopy();
    const int width = picture.windowWidth;
    const int height = picture.windowHeight;
    auto toWindow = [&](const wpPoint& point) {
        return ToPanekit(ScalePointBetweenSizes(point, kGridSize, kGridSize, width, height));
    };
    const RadarMapView& view = picture.view;
    render->FillPie(dc, ToPanekit(view.radar), static_cast<float>(static_cast<int>(picture.direction - view.angle * 0.5)),
                    static_cast<float>(static_cast<int>(view.angle)), static_cast<float>(view.radius), kPieColor);

    for (const auto& [trackId, track] : picture.tracks) {
        if (track.empty()) {
            continue;
        }
        const Panekit::wpColor color = (track.front().PointType & kAlarmBit) != 0 ? kAlarmColor : kTrackColor;
        const Panekit::wpPoint p = toWindow(wpPoint{track.front().x, track.front().y});
        render->DrawBox(dc, p.x - 3, p.y - 3, p.x + 3, p.y + 3, 1.0f, color);
        char label[32];
        std::snprintf(label, sizeof(label), "ID:%d", trackId);
        label[kLabelLength] = '\0';
        const Panekit::wpPen pen = PenOf(color);
        render->DrawTextAt(dc, Panekit::wpPoint{p.x, p.y - 8}, &pen, label, 0, 1);
        const wpRect none{0, 0, 0, 0};
        for (size_t i = 0; i < track.size(); ++i) {
            const RadarTrackPoint& from = track[i];
            const RadarTrackPoint& to = track[i + 1 < track.size() ? i + 1 : i];
            render->DrawLine(dc, &none, toWindow(wpPoint{from.x, from.y}), toWindow(wpPoint{to.x, to.y}), 0, 1.0f,
                             color);
        }
    }

    const wpRect none{0, 0, 0, 0};
    for (const RadarGuardLine& line : picture.guardLines) {
        const size_t count = line.Polygon.size();
        if (count <= 1 || !line.Enable) {
            continue;
        }
        const bool open = line.LineType == kCrossLine;
        std::vector<wpPoint> collected;
        for (size_t i = 0; i < count; ++i) {
            const Panekit::wpPoint from = toWindow(line.Polygon[i]);
            const Panekit::wpPoint to = toWindow(line.Polygon[(i + 1) % count]);
            render->DrawLine(dc, &none, from, to, 0, 1.0f, kGuardLineColor);
            collected.push_back(wpPoint{from.x, from.y});
            if (open && i + 2 == count) {
                collected.push_back(wpPoint{to.x, to.y});
                break;
            }
        }
        const Panekit::wpPoint first = toWindow(line.Polygon[0]);
        collected.push_back(wpPoint{first.x, first.y});
        DrawCrossingArrows(render, dc, line, collected);
    }
    return true;
}

}  // namespace Avcore
