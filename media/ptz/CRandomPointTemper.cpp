/*
 * Turns a left release on a checked window into a device query and sends the answer to the page.
 * EnableCheck registers this object as the window's event handler and notes the window in
 * windows_. OnLButtonUp uses that table to get from the event's key back to a window id, and
 * QueryPoint scales the point and posts the request. The answer comes back to FireTemper, which
 * sends the text made by TemperText. The interface pointers stay null until the instantiation
 * signal has arrived, so their delegates are tested before use.
 */
#include "media/ptz/CRandomPointTemper.h"

#include <json/json.h>

#include <cstdio>
#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/WinEventKey.h"

namespace Avcore {
namespace {

constexpr int kGridMax = 0x1FFF;
// Page texts are UTF-8: the degree signs as single characters.
constexpr const char* kCelsiusSign = "\u2103";
constexpr const char* kFahrenheitSign = "\u2109";

}  // namespace

CRandomPointTemper::CRandomPointTemper(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CRandomPointTemper::OnInterfaceInstantiation));
    // Page method "EnableCheck": a click on the selected thermal window asks the device the temperature there, sent as "PointTemper" (bFlag on) or no longer; true when done.
    bindings_.RegisterMethod("EnableCheck", 0,
                             Foundation::MakeComMethod(this, &CRandomPointTemper::EnableCheck, "bFlag"));
}

// The flag goes down first because it was handed to each posted device call, whose finishing step
// holds a plain pointer to this object. Releasing the bindings then ends the page method and the
// signal connection.
CRandomPointTemper::~CRandomPointTemper() {
    alive_->store(false);
    bindings_.Release();
}

void CRandomPointTemper::OnInterfaceInstantiation() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    concurrency_ = Foundation::QueryInterfaceSetOf<Partsdeck::IEventConcurrencyMgrSet>(&context_, "");
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
}

// Gives 0 when the display interface or its delegate is missing, so a caller cannot tell that case
// from a selected window 0.
int CRandomPointTemper::SelectedWindow() const {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

bool CRandomPointTemper::EnableCheck(bool bFlag) {
    // Repeating the current setting changes nothing, which keeps the handler from being registered
    // twice in a row.
    if (bFlag == enabled_) {
        return true;
    }
    enabled_ = bFlag;
    const int window = SelectedWindow();
    // Handlers are registered under an event key derived from the window, not under the window id
    // itself.
    const int key = WinEventKeyOf(display_.get(), window);
    if (bFlag) {
        windows_.emplace(window, true);
        if (!display_ || display_->RegisterWinEventHandler.empty()) {
            return false;
        }
        return display_->RegisterWinEventHandler(key, this);
    }
    auto found = windows_.find(window);
    if (found == windows_.end() || !found->second) {
        return true;
    }
    if (!display_ || display_->UnregisterWinEventHandler.empty()) {
        return false;
    }
    return display_->UnregisterWinEventHandler(key, this);
}

// Releases are taken only while checking is on. The bid outputs are left untouched.
bool CRandomPointTemper::AcceptLButtonUp(int, WinEventArgs*, int*, int*) {
    return enabled_;
}

int CRandomPointTemper::OnLButtonUp(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    const int window = TableWindowOfKey(event->windowKey);
    if (window >= 0) {
        QueryPoint(window, event->x, event->y);
    }
    return 1;
}

// The key of each window is worked out anew at every lookup, as the table holds only ids. Window 0
// can be a valid result, hence -1 for no match and the test for >= 0 in OnLButtonUp.
int CRandomPointTemper::TableWindowOfKey(int key) const {
    for (const auto& [window, on] : windows_) {
        if (on && WinEventKeyOf(display_.get(), window) == key) {
            return window;
        }
    }
    return -1;
}

// Multiplies before dividing, so the fraction is lost only in the final cast. For x = 320 in a
// width of 640, 320 * 8191 = 2621120, divided by 640 is 4095.5, and gridX becomes 4095. Width and
// height must not be zero, which QueryPoint ensures.
void CRandomPointTemper::PointOnGrid(int x, int y, float width, float height, int& gridX, int& gridY) {
    gridX = static_cast<int>(static_cast<float>(x * kGridMax) / width);
    gridY = static_cast<int>(static_cast<float>(y * kGridMax) / height);
}

void CRandomPointTemper::QueryPoint(int window, int x, int y) {
    const wpRect rect = display_ && !display_->GetWindowDisplayRect.empty()
                            ? display_->GetWindowDisplayRect(window)
                            : wpRect{0, 0, 0, 0};
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        return;  // a window without pixels has no point to ask for
    }
    // The channel is reached in two steps, from the window to its active player and from that
    // player to its channel. A missing interface or delegate yields 0 at that step.
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
    const int channel = players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(player) : 0;
    const int device =
        deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
    int gridX = 0;
    int gridY = 0;
    PointOnGrid(x, y, width, height, gridX, gridY);

    Json::Value request;
    request["method"] = "RadiometryManager.getRandomPointTemper";
    request["params"]["channel"] = channel;
    // The coordinate is an array, so the order of the two appends matters: x first, then y.
    request["params"]["coordinate"].append(gridX);
    request["params"]["coordinate"].append(gridY);
    // The device answers on its worker; the click's event follows when it has, from a login that held.
    auto run = [text = Foundation::WriteFastJson(request)](Partsdeck::IDeviceLine& line) {
        // The buffer is zero-filled and the call is given one byte less than its size, 1023 of
        // 1024, which keeps the last byte as a terminator. Going through c_str() then drops the
        // unused zeros behind the text.
        std::string reply(kReplySize, '\0');
        if (!line.TransmitInfo(text.c_str(), reply.data(), kReplySize - 1)) {
            return std::string();
        }
        return std::string(reply.c_str());
    };
    auto done = [this](const std::string& text, bool loginHeld) {
        Json::Value reply;
        // A failed call arrives here as an empty text. That, a lost login or text that is not JSON
        // ends the query without a page event.
        if (loginHeld && !text.empty() && Foundation::ParseJson(text.c_str(), reply)) {
            FireTemper(reply);
        }
    };
    Partsdeck::PostDeviceCall(remoteDevice_, device, alive_, std::move(run), std::move(done));
}

// A reply that parses but holds no usable temperature still fires the event, with an empty
// "Temper".
void CRandomPointTemper::FireTemper(const Json::Value& reply) {
    Json::Value params;
    params["Temper"] = TemperText(reply);
    // Page event "PointTemper" {Temper}: the device's temperature at the clicked point.
    Foundation::FirePageEvent(&context_, "PointTemper", params);
}

std::string CRandomPointTemper::TemperText(const Json::Value& reply) {
    // The object tests come before the member lookups because JsonCpp does not allow looking up a
    // name in a value such as a number or an array.
    if (!reply.isObject() || !reply["params"].isObject() || !reply["params"].isMember("pointTempInfo")) {
        return "";
    }
    const Json::Value& info = reply["params"]["pointTempInfo"];
    if (!info.isObject() || !info["TemperAver"].isNumeric()) {
        return "";
    }
    char value[kMaxValueChars + 1] = {};
    const int length = std::snprintf(value, sizeof(value), "%.1lf", info["TemperAver"].asDouble());
    // snprintf returns the length the full text would need, so a cut value is noticed here.
    // "-1234.5" has 7 characters and passes, while "123456.7" needs 8 and gives an empty text
    // instead of a wrong number.
    if (length < 0 || length > kMaxValueChars) {
        return "";
    }
    const bool celsius =
        info["TemperatureUnit"].isString() && info["TemperatureUnit"].asString() == "Centigrade";
    return std::string(value) + (celsius ? kCelsiusSign : kFahrenheitSign);
}

}  // namespace Avcore
