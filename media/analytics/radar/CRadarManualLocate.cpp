/*
 * Turns left presses in the selected window into page events carrying the position scaled to a
 * 1920 x 1080 frame. Enabling joins the display's window events under a key taken from the window
 * selected at that moment. A press is accepted only for that key, then scaled and sent under the
 * event name the page gave. Disabling, the exit signal and destruction all go through Leave, which
 * gives the key back.
 */
#include "media/analytics/radar/CRadarManualLocate.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/WinEventKey.h"

namespace Avcore {
namespace {

// Scales by the window's extent and rounds by adding a half before the cast cuts the fraction: 1
// in an extent of 1000 with frame 1920 gives 1.92 + 0.5 = 2.42, so 2.
int ToFrame(int value, float extent, int frame) {
    const float quotient = static_cast<float>(value) / extent;
    return static_cast<int>(quotient * static_cast<float>(frame) + 0.5f);
}

}  // namespace

CRadarManualLocate::CRadarManualLocate(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CRadarManualLocate;
    using Handler = fastdelegate::FastDelegate0<>;
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal", Handler(this, &C::OnLocalFuncOPExit));
    // Page method "EnableMouseLocation": each click on the selected window is sent as the page event named event with its place in the device's frame (x, y), or no longer; false when no window can take clicks.
    bindings_.RegisterMethod("EnableMouseLocation", 0,
                             Foundation::MakeComMethod(this, &C::EnableMouseLocation, "enable", "event"));
}

// The display was handed this object as a raw pointer, so the registration has to end before the
// object does.
CRadarManualLocate::~CRadarManualLocate() {
    bindings_.Release();
    Leave();
}

void CRadarManualLocate::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

void CRadarManualLocate::OnLocalFuncOPExit() {
    if (active_) {
        Leave();
        eventName_.clear();
        window_ = 0;
    }
}

// Can be called repeatedly: without a joined key it only resets the state. It leaves eventName_
// alone because EnableMouseLocation stores the new name before calling it.
void CRadarManualLocate::Leave() {
    if (joinedKey_ >= 0 && display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(joinedKey_, this);
    }
    joinedKey_ = -1;
    active_ = false;
}

bool CRadarManualLocate::EnableMouseLocation(bool enable, const char* event) {
    const int window = display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    eventName_ = event != nullptr ? event : "";
    if (!enable) {
        Leave();
        eventName_.clear();
        return true;
    }
    // Enabling again moves to the window selected now, so the old key is given back first.
    if (active_) {
        Leave();
    }
    active_ = true;
    window_ = window;
    if (!display_ || display_->RegisterWinEventHandler.empty()) {
        return false;
    }
    const int key = WinEventKeyOf(display_.get(), window_);
    if (!display_->RegisterWinEventHandler(key, this)) {
        return false;
    }
    // Kept only after the registration succeeded, so Leave never unregisters a key that was not
    // joined.
    joinedKey_ = key;
    return true;
}

bool CRadarManualLocate::AcceptLButtonDown(int, WinEventArgs* event, int* primary, int*) {
    if (primary != nullptr) {
        *primary = 4;
    }
    return active_ && event != nullptr && event->windowKey == joinedKey_;
}

int CRadarManualLocate::OnLButtonDown(WinEventArgs* event, int) {
    const float width = event->windowRect.right - event->windowRect.left;
    const float height = event->windowRect.bottom - event->windowRect.top;
    // An empty window rectangle would make ToFrame divide by zero.
    if (!active_ || width <= 0 || height <= 0) {
        return 1;
    }
    Json::Value params;
    params["x"] = static_cast<double>(ToFrame(event->x, width, kFrameWidth));
    params["y"] = static_cast<double>(ToFrame(event->y, height, kFrameHeight));
    Foundation::FirePageEvent(&context_, eventName_.c_str(), params);
    return 1;
}

}  // namespace Avcore
