#include "media/analytics/radar/CRadarLiveCtrl.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/analytics/radar/CRadarMapCalibration.h"
#include "media/analytics/radar/RadarGeometry.h"
#include "media/core/CTextPen.h"
#include "media/core/DrawnPacketBound.h"
#include "media/players/CPicturePlayerCtrl.h"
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
    // Page method "ActiveRadarLive": the radar's live targets of deviceID drawn on its map in window nodeIndex (enable) or not; true.
    bindings_.RegisterMethod("ActiveRadarLive", 0,
                             Foundation::MakeComMethod(this, &C::ActiveRadarLive, "nodeIndex", "deviceID", "enable"));
}

CRadarLiveCtrl::~CRadarLiveCtrl() {
    bindings_.Release();
    if (enabled_) {
        ActiveRadarLive(nodeIndex_, deviceId_, false);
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
        const bool wasEnabled = enabled_;
        Unsubscribe();
        if (players_ && !players_->DisconnectDraw.empty()) {
            players_->DisconnectDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarLiveCtrl::OnPlayerDraw));
        }
        enabled_ = false;
        ClearTracks();
        if (wasEnabled) {
            Redraw();
        }
        return true;
    }
    if (enabled_) {
        // A second enable would subscribe and draw twice: the earlier one ends first.
        ActiveRadarLive(nodeIndex_, deviceId_, false);
    }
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
        data_->FetchMapPara(static_cast<int>(deviceId_));
        data_->FetchGuardLines(static_cast<int>(deviceId_));
        data_->GetGuardLines(guardLines);
        data_->GetRadarDirectionAngle(direction);
    }
    RadarMapView view;
    ReadRadarMapView(data_.get(), static_cast<int>(deviceId_), mapWidth_, mapHeight_, width, height, true, view);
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
    Subscribe();
    Redraw();
    return true;
}

// The radar's login ends: its targets are detached while the login still answers, and go from the map.
void CRadarLiveCtrl::OnPreLogout(unsigned int deviceID) {
    if (enabled_ && deviceID == deviceId_) {
        ActiveRadarLive(nodeIndex_, deviceId_, false);
    }
}

// The dropped connection took the device's subscription with it: nothing to detach, and the targets
// it sent are no longer where they were.
void CRadarLiveCtrl::OnConnectionLost(unsigned int deviceID) {
    if (!enabled_ || deviceID != deviceId_) {
        return;
    }
    subscribed_ = false;
    subscriptionId_ = 0;
    ClearTracks();
    Redraw();
}

void CRadarLiveCtrl::OnConnectionBack(unsigned int deviceID) {
    if (enabled_ && deviceID == deviceId_ && !subscribed_) {
        Subscribe();
    }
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
