#include "media/analytics/radar/CRadarHeatMapOP.h"

#include <json/json.h>

#include <algorithm>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/core/DrawnPacketBound.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

constexpr Panekit::wpColor kOutlineColour{255, 0, 0, 1.0f};
constexpr float kOutlineWidth = 1.0f;

}  // namespace

CRadarHeatMapOP::CRadarHeatMapOP(const ComponentContext* context, int window, int playerId)
    : window_(window), playerId_(playerId) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    notification_.bind(this, &CRadarHeatMapOP::OnCalibrateResult);
}

// Drawing ends with the overlay; the subscription is left as it is.
CRadarHeatMapOP::~CRadarHeatMapOP() {
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
}

Partsdeck::IPlayerMgrSet::DrawHandler CRadarHeatMapOP::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarHeatMapOP::OnPlayerDraw);
}

// The device whose live video the player shows, whatever device was logged in last.
int CRadarHeatMapOP::PlayerDevice() const {
    return players_ && !players_->GetPlayDeviceID.empty() ? players_->GetPlayDeviceID(playerId_) : 0;
}

void CRadarHeatMapOP::EndWithLogin(unsigned int deviceID) {
    if (subscribed_ && static_cast<int>(deviceID) == deviceId_) {
        Unsubscribe();
        ForgetOutline();
    }
}

// The dropped connection ended the subscription at the device: nothing to detach.
void CRadarHeatMapOP::LoseConnection(unsigned int deviceID) {
    if (subscribed_ && static_cast<int>(deviceID) == deviceId_) {
        subscribed_ = false;
        ForgetOutline();
    }
}

void CRadarHeatMapOP::ConnectionBack(unsigned int deviceID) {
    if (enabled_ && !subscribed_ && static_cast<int>(deviceID) == deviceId_) {
        Subscribe();
    }
}

void CRadarHeatMapOP::ForgetOutline() {
    std::lock_guard<std::mutex> lock(mutex_);
    subscriptionId_ = 0;
    outline_.clear();
}

int CRadarHeatMapOP::SubscriptionId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return subscriptionId_;
}

std::vector<wpPoint> CRadarHeatMapOP::Outline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outline_;
}

void CRadarHeatMapOP::SetFactors(float heightFactor, float widthFactor) {
    std::lock_guard<std::mutex> lock(mutex_);
    heightFactor_ = heightFactor;
    widthFactor_ = widthFactor;
}

bool CRadarHeatMapOP::Enable(bool enable) {
    if (enable == enabled_) {
        return true;
    }
    enabled_ = enable;
    if (enable) {
        if (players_ && !players_->ConnectDraw.empty()) {
            players_->ConnectDraw(playerId_, DrawHandler(), nullptr);
        }
        Subscribe();
    } else {
        if (players_ && !players_->DisconnectDraw.empty()) {
            players_->DisconnectDraw(playerId_, DrawHandler());
        }
        Unsubscribe();
    }
    return true;
}

void CRadarHeatMapOP::Subscribe() {
    if (!devices_ || devices_->AttachTransmitInfoOf.empty()) {
        return;
    }
    deviceId_ = PlayerDevice();
    if (deviceId_ == 0) {
        return;
    }
    const char* request = "{\"method\":\"radarAdaptor.attachCalibrateResult\"}";
    std::vector<char> reply(kReplySize, '\0');
    subscribed_ = devices_->AttachTransmitInfoOf(deviceId_, request, reply.data(), kReplyLimit,
                                                 &notification_, kDeviceWaitMs);
}

void CRadarHeatMapOP::Unsubscribe() {
    if (!subscribed_ || !devices_ || devices_->DetachTransmitInfoOf.empty()) {
        return;
    }
    subscribed_ = false;
    Json::Value request;
    request["method"] = "radarAdaptor.detachCalibrateResult";
    request["params"]["SID"] = static_cast<Json::UInt>(SubscriptionId());
    const std::string text = Foundation::WriteFastJson(request);
    std::vector<char> reply(kReplySize, '\0');
    devices_->DetachTransmitInfoOf(deviceId_, text.c_str(), reply.data(), kReplyLimit, kDeviceWaitMs);
}

void CRadarHeatMapOP::OnCalibrateResult(const char* text, const char* end, int) {
    Json::Value root;
    if (text == nullptr || !RadarTextBound().AdmitText(text, end) || !Foundation::ParseJson(text, root) ||
        !root.isObject() || !root["params"].isObject()) {
        return;
    }
    const Json::Value& params = root["params"];
    const Json::Value& sid = params["SID"];
    const Json::Value& info = params["Info"];
    const Json::Value& points =
        info.isObject() && info["RadarVideoPoints"].isObject() ? info["RadarVideoPoints"]["Points"] : Json::Value();
    std::vector<wpPoint> outline;
    for (Json::ArrayIndex i = 0; points.isArray() && i < points.size() && outline.size() < kMostOutlinePoints;
         ++i) {
        const Json::Value& entry = points[i];
        if (entry.isArray() && entry.size() >= 2 && entry[0].isNumeric() && entry[1].isNumeric()) {
            // Kept on the grid: a point far off it would make a line of that length to draw.
            outline.push_back(wpPoint{std::clamp(entry[0].asFloat(), 0.0f, kGridMax),
                                      std::clamp(entry[1].asFloat(), 0.0f, kGridMax)});
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (sid.isConvertibleTo(Json::intValue) && !sid.isNull()) {
        subscriptionId_ = sid.asInt();
    }
    if (points.isArray()) {
        outline_.swap(outline);
    }
}

// The outline joins each point to the next and the last back to the first.
bool CRadarHeatMapOP::OnPlayerDraw(int window, long, HDC dc) {
    std::vector<wpPoint> outline;
    float heightFactor = 1.0f;
    float widthFactor = 1.0f;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outline = outline_;
        heightFactor = heightFactor_;
        widthFactor = widthFactor_;
    }
    if (outline.size() < 2 || !display_ || display_->GetWindowDisplayRect.empty() ||
        display_->GetWindowRenderer.empty()) {
        return true;
    }
    const wpRect r = display_->GetWindowDisplayRect(window);
    const wpRect area{r.left, r.top, r.left + RectWidth(r) * widthFactor, r.top + RectHeight(r) * heightFactor};
    Panekit::IWindowRender* render = display_->GetWindowRenderer(window_, dc);
    if (render == nullptr) {
        return true;
    }
    auto mapped = [&](const wpPoint& grid) {
        return Panekit::wpPoint{area.left + RectWidth(area) * grid.x / kGridMax,
                                area.top + RectHeight(area) * grid.y / kGridMax};
    };
    for (size_t i = 0; i < outline.size(); ++i) {
        const wpPoint& next = outline[(i + 1) % outline.size()];
        if (outline.size() == 2 && i == 1) {
            break;  // two points are one line
        }
        render->DrawLine(dc, &area, mapped(outline[i]), mapped(next), 0, kOutlineWidth, kOutlineColour);
    }
    return true;
}

}  // namespace Avcore
