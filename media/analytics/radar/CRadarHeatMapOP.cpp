#include "media/analytics/radar/CRadarHeatMapOP.h"

#include <json/json.h>

#include <algorithm>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "media/core/DrawnPacketBound.h"
#include "platform/ComponentThread.h"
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

// Drawing ends with the overlay; the subscription is left as it is, delivering to nothing.
CRadarHeatMapOP::~CRadarHeatMapOP() {
    alive_->store(false);
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
    if (relay_) {
        relay_->Cut();
    }
}

Partsdeck::IPlayerMgrSet::DrawHandler CRadarHeatMapOP::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarHeatMapOP::OnPlayerDraw);
}

// The device whose live video the player shows, whatever device was logged in last.
int CRadarHeatMapOP::PlayerDevice() const {
    return players_ && !players_->GetPlayDeviceID.empty() ? players_->GetPlayDeviceID(playerId_) : 0;
}

// A logout on the device's worker finds the detach queued before it; one made where the caller waits
// by design (a page's close, the older interface) has the detach made here first.
void CRadarHeatMapOP::EndWithLogin(unsigned int deviceID) {
    if ((subscribed_ || attaching_) && static_cast<int>(deviceID) == deviceId_) {
        Unsubscribe(platform::ComponentThreadWaitAllowed::Current() != nullptr);
        ForgetOutline();
    }
}

// The dropped connection ended the subscription at the device: nothing to detach, and an attach
// still waiting lets go of what it gets.
void CRadarHeatMapOP::LoseConnection(unsigned int deviceID) {
    if ((subscribed_ || attaching_) && static_cast<int>(deviceID) == deviceId_) {
        ++generation_;
        subscribed_ = false;
        attaching_ = false;
        if (relay_) {
            relay_->Cut();
        }
        ForgetOutline();
    }
}

void CRadarHeatMapOP::ConnectionBack(unsigned int deviceID) {
    if (enabled_ && !subscribed_ && !attaching_ && static_cast<int>(deviceID) == deviceId_) {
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
        Unsubscribe(false);
    }
    return true;
}

bool CRadarHeatMapOP::Attach(Partsdeck::IDeviceLine& line,
                             const std::shared_ptr<Partsdeck::NotificationRelay>& relay) {
    const char* request = "{\"method\":\"radarAdaptor.attachCalibrateResult\"}";
    std::vector<char> reply(kReplySize, '\0');
    return line.AttachTransmitInfoRelayed(request, reply.data(), kReplyLimit, relay);
}

void CRadarHeatMapOP::Detach(Partsdeck::IDeviceLine& line, int subscriptionId, std::int32_t login) {
    const std::int32_t now = line.LoginHandle();
    if (now == 0 || (login != 0 && now != login)) {
        return;  // the login that ended took the subscription with it
    }
    Json::Value request;
    request["method"] = "radarAdaptor.detachCalibrateResult";
    request["params"]["SID"] = static_cast<Json::UInt>(subscriptionId);
    const std::string text = Foundation::WriteFastJson(request);
    std::vector<char> reply(kReplySize, '\0');
    line.DetachTransmitInfo(text.c_str(), reply.data(), kReplyLimit);
}

// The attach goes to the player's device's worker; the subscription is the overlay's once it is back.
void CRadarHeatMapOP::Subscribe() {
    deviceId_ = PlayerDevice();
    if (deviceId_ == 0) {
        return;
    }
    const std::uint64_t generation = ++generation_;
    auto relay = std::make_shared<Partsdeck::NotificationRelay>(notification_);
    auto run = [relay](Partsdeck::IDeviceLine& line) {
        return std::make_pair(line.LoginHandle(), Attach(line, relay));
    };
    auto done = [this, generation, device = deviceId_, relay](std::pair<std::int32_t, bool> made,
                                                              bool loginHeld) {
        OnAttached(generation, device, relay, made.first, made.second, loginHeld);
    };
    attaching_ = Partsdeck::PostDeviceCall(devices_, deviceId_, alive_, std::move(run), std::move(done));
}

void CRadarHeatMapOP::OnAttached(std::uint64_t generation, int deviceId,
                                 const std::shared_ptr<Partsdeck::NotificationRelay>& relay,
                                 std::int32_t login, bool attached, bool loginHeld) {
    if (generation != generation_ || !loginHeld) {
        // A disable, a logout or a drop came meanwhile: the subscription that came is let go.
        relay->Cut();
        if (attached && loginHeld) {
            PostDetach(deviceId, SubscriptionId(), login, relay);
        }
        if (generation == generation_) {
            attaching_ = false;
        }
        return;
    }
    attaching_ = false;
    subscribed_ = attached;
    login_ = login;
    if (relay_) {
        relay_->Cut();
    }
    relay_ = relay;
}

void CRadarHeatMapOP::PostDetach(int deviceId, int subscriptionId, std::int32_t login,
                                 std::shared_ptr<Partsdeck::NotificationRelay> relay) {
    // The relay lives until the detach is made.
    auto run = [subscriptionId, login, relay](Partsdeck::IDeviceLine& line) {
        Detach(line, subscriptionId, login);
    };
    Partsdeck::PostDeviceCall(devices_, deviceId, alive_, std::move(run), [] {});
}

void CRadarHeatMapOP::Unsubscribe(bool wait) {
    ++generation_;  // an attach still waiting lets go of what it gets
    attaching_ = false;
    if (!subscribed_) {
        return;
    }
    subscribed_ = false;
    std::shared_ptr<Partsdeck::NotificationRelay> relay = std::move(relay_);
    if (relay) {
        relay->Cut();
    }
    if (wait) {
        Partsdeck::SetDeviceLine line(devices_.get(), deviceId_);
        Detach(line, SubscriptionId(), 0);
        return;
    }
    PostDetach(deviceId_, SubscriptionId(), login_, std::move(relay));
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
