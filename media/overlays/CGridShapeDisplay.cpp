/*
 * Draws an aiming grid over video windows and labels the pointer with two percentages, overlap and
 * distance, measured from a reference point. Switching a mode on ties the selected window to its
 * player's draw signal, its mouse events and the event concurrency group; switching it off undoes
 * all three. Mouse handlers update one set of points and label under mutex_ and ask for a repaint,
 * and Draw copies that set under the same lock before rendering. Each left press also asks the
 * device for a rectangle whose size feeds the overlap figure.
 */
#include "media/overlays/CGridShapeDisplay.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/WindowViewRects.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/WinEventKey.h"
#include "media/overlays/RepaintOverlay.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

using Panekit::wpColor;

// Offsets are scaled so that the full width or height of a window counts as 8191 units, which
// makes the percentages independent of the window's pixel size.
constexpr float kGrid = 8191.0f;
constexpr int kPrimaryBid = 4;
constexpr int kRightReleaseBid = 3;
constexpr int kSecondaryBid = 6;
// Half the side of a marker square, and also the opening left in the centre lines, so the two fit
// together in mode 3.
constexpr float kGap = 3.0f;
constexpr float kGridCentre = 4095.5f;
// Five steps from the centre reach 0.5 and 8190.5, just inside the edges of the 8191 scale.
constexpr float kGridStep = 819.0f;
constexpr float kTextHeight = 12.0f;
constexpr wpColor kMarkerColour{255, 0, 0, 1.0f};
constexpr wpColor kGridColour{0, 255, 159, 1.0f};
constexpr wpColor kCurrentColour{0, 255, 0, 1.0f};
constexpr wpColor kReferenceColour{0, 0, 255, 1.0f};

Panekit::wpPoint P(float x, float y) {
    return Panekit::wpPoint{x, y};
}

Panekit::wpPen TextPen() {
    Panekit::wpPen pen{};
    pen.red = 255;
    pen.green = 255;
    pen.blue = 255;
    pen.alpha = 1.0f;
    pen.size = kTextHeight;
    // The bounded print cuts the name to the font array and leaves it terminated.
    std::snprintf(pen.font, sizeof(pen.font), "%s", "MS Sans Serif");
    return pen;
}

// A pointer coordinate held to [0, size], whole pixels.
float ClampToSize(int value, float size) {
    // Zero and negative positions, such as those of a pointer dragged past the left or top edge,
    // become 0.
    if (value <= 0) {
        return 0;
    }
    if (static_cast<float>(value) >= size) {
        // With a size of 640.5, a value of 700 becomes 640.
        return static_cast<float>(static_cast<int>(size));
    }
    return static_cast<float>(value);
}

void DrawSquare(Panekit::IWindowRender& render, HDC dc, const wpPoint& centre, int width,
                const wpColor& colour) {
    render.DrawBox(dc, centre.x - kGap, centre.y - kGap, centre.x + kGap, centre.y + kGap,
                   static_cast<float>(width), colour);
}

}  // namespace

CGridShapeDisplay::CGridShapeDisplay(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CGridShapeDisplay;
    // Bound once and kept, so that DisconnectDraw is given the same delegate that ConnectDraw was.
    drawHandler_.bind(this, &C::Draw);
    // The interface sets are fetched when this signal comes, not here. Until then they are empty,
    // which is why the methods test both the set and its delegate before a call.
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal",
                      fastdelegate::FastDelegate0<>(this, &C::OnPluginInitialized));
    // Page method "NetShowMode": the aiming grid over the selected window in mode 1 to 3, any other number takes it off; true.
    bindings_.RegisterMethod("NetShowMode", 0, Foundation::MakeComMethod(this, &C::NetShowMode, "nMode"));
    // Page method "ActiveBluePoint": the blue reference point of the aiming grid on (enable, placed by the next release) or off; true.
    bindings_.RegisterMethod("ActiveBluePoint", 0,
                             Foundation::MakeComMethod(this, &C::ActiveBluePoint, "enable"));
}

CGridShapeDisplay::~CGridShapeDisplay() {
    // RefreshRealRect passes this flag along with a callback that captures this object, so it is
    // lowered before anything else is torn down.
    alive_->store(false);
    // The host releases the display and the players before this object: it leaves their windows
    // and draw signals as they are.
    bindings_.Release();
}

void CGridShapeDisplay::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    remoteDevice_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    concurrency_ = Foundation::QueryInterfaceSetOf<Partsdeck::IEventConcurrencyMgrSet>(&context_, "");
}

void CGridShapeDisplay::OnPluginInitialized() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZLocateSet>(&context_, "");
    if (set) {
        // Lets callers of the PTZ-locate set reach this object's ShowGridShape without knowing the
        // class.
        set->ShowGridShape.bind(this, &CGridShapeDisplay::ShowGridShape);
    }
}

int CGridShapeDisplay::SelectedWindow() const {
    // Gives 0 when there is no display or its delegate is unbound.
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

wpRect CGridShapeDisplay::ClientRect(int windowId) const {
    return Partsdeck::WindowViewRects::DrawRect(display_.get(), windowId);
}

void CGridShapeDisplay::Repaint(int windowId) const {
    RepaintOverlay(display_.get(), windowId);
}

// Takes mutex_ itself, and the mutex is not recursive, so it must not be called with the lock
// held. A window that was never attached and one switched off both give 0.
int CGridShapeDisplay::ModeOf(int windowId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = shared_.modes.find(windowId);
    return found == shared_.modes.end() ? 0 : found->second;
}

std::string CGridShapeDisplay::CurrentLabel() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made while the lock is held, so a pointer update cannot change the string
    // halfway.
    return shared_.label;
}

wpPoint CGridShapeDisplay::ReferencePoint() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shared_.reference;
}

bool CGridShapeDisplay::ReferenceShown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shared_.referenceShown;
}

// Page methods and the PTZ-locate slot.

bool CGridShapeDisplay::NetShowMode(int nMode) {
    IGridShapeDisplay& self = *this;
    self.SetShowMode(nMode);
    return true;
}

bool CGridShapeDisplay::ActiveBluePoint(bool enable) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shared_.referenceEnabled = enable;
        // Hidden in both cases: after enabling, the point appears with the next left release or
        // ShowGridShape(false), and until then UpdatePointer measures from the window's centre.
        shared_.referenceShown = false;
    }
    // The inner scope has released mutex_ by now. Draw takes the same lock, so a repaint that drew
    // at once would otherwise block itself.
    Repaint(SelectedWindow());
    return true;
}

bool CGridShapeDisplay::SetShowMode(int mode) {
    // Modes 1, 2 and 3 attach; 0, 7 or -1 all detach.
    if (mode >= 1 && mode <= 3) {
        Attach(mode);
    } else {
        Detach(SelectedWindow());
    }
    return true;
}

bool CGridShapeDisplay::ShowGridShape(bool flag) {
    if (ModeOf(SelectedWindow()) == 0) {
        return false;
    }
    // A true flag freezes the reference point and hides it, so the next pointer update puts it
    // back at the centre. A false flag shows it and lets mouse releases move it, though Draw still
    // needs referenceEnabled to paint it.
    editable_ = !flag;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shared_.referenceShown = !flag;
    }
    Repaint(SelectedWindow());
    return true;
}

void CGridShapeDisplay::Attach(int mode) {
    const int window = SelectedWindow();
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
    // Avoids connecting twice when just the mode changes. If window 2 was drawn through player 5
    // and now has player 7, the handler leaves 5 and joins 7; with player 5 still active, the
    // connection stays.
    auto drawn = drawnPlayers_.find(window);
    const bool connected = drawn != drawnPlayers_.end() && drawn->second == player;
    if (drawn != drawnPlayers_.end() && !connected && players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(drawn->second, drawHandler_);
    }
    if (!connected && players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(player, drawHandler_, nullptr);
    }
    drawnPlayers_[window] = player;
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), window), this);
    }
    if (concurrency_ && !concurrency_->Attach.empty()) {
        concurrency_->Attach(window, kGroup, this);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored last: on a first attach, Draw and the mouse handlers treat the window as off
        // until this entry exists.
        shared_.modes[window] = mode;
    }
    Repaint(window);
}

void CGridShapeDisplay::Detach(int window) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = shared_.modes.find(window);
        // Returns early just for a window that never had a mode. The entry is zeroed, not erased,
        // so a second detach runs through the steps below again.
        if (found == shared_.modes.end()) {
            return;
        }
        found->second = 0;
    }
    auto drawn = drawnPlayers_.find(window);
    if (drawn != drawnPlayers_.end()) {
        if (players_ && !players_->DisconnectDraw.empty()) {
            // Uses the player recorded by Attach, because the window's active player may have
            // changed since.
            players_->DisconnectDraw(drawn->second, drawHandler_);
        }
        drawnPlayers_.erase(drawn);
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), window), this);
    }
    if (concurrency_ && !concurrency_->Detach.empty()) {
        concurrency_->Detach(window, kGroup, this);
    }
    Repaint(window);
}

// Window events.

bool CGridShapeDisplay::AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    *primary = kPrimaryBid;
    *secondary = kSecondaryBid;
    return accepting_;
}

bool CGridShapeDisplay::AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    *primary = kPrimaryBid;
    *secondary = kSecondaryBid;
    return accepting_;
}

bool CGridShapeDisplay::AcceptKind11(int, WinEventArgs*, int* primary, int* secondary) {
    *primary = kPrimaryBid;
    *secondary = kSecondaryBid;
    return accepting_;
}

bool CGridShapeDisplay::AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) {
    *primary = kPrimaryBid;
    *secondary = kSecondaryBid;
    return accepting_;
}

// A right release bids 3 as its primary where the other events bid 4.
bool CGridShapeDisplay::AcceptRButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    *primary = kRightReleaseBid;
    *secondary = kSecondaryBid;
    return accepting_;
}

// Gives the selected window if the event belongs to it and it has a mode, otherwise -1. For a null
// or foreign event the mode is left unwritten, so callers set it to 0 first.
int CGridShapeDisplay::SelectedOfEvent(const WinEventArgs* event, int* mode) const {
    const int window = SelectedWindow();
    if (event == nullptr || WinEventKeyOf(display_.get(), window) != event->windowKey) {
        return -1;
    }
    *mode = ModeOf(window);
    return *mode == 0 ? -1 : window;
}

int CGridShapeDisplay::OnLButtonDown(WinEventArgs* event, int) {
    // Runs before the window check, so a press that turns out not to concern the grid still sends
    // the request.
    RefreshRealRect();
    int mode = 0;
    if (SelectedOfEvent(event, &mode) < 0) {
        return -1;
    }
    // Kept as the first end of the drag: UpdatePointer halves the distance between it and the
    // pointer.
    press_ = wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)};
    return 1;
}

int CGridShapeDisplay::OnLButtonUp(WinEventArgs* event, int) {
    int mode = 0;
    const int window = SelectedOfEvent(event, &mode);
    if (window < 0) {
        return -1;
    }
    if (editable_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Takes the last point set by UpdatePointer, not the position in this event. After a
            // move that is the middle between press and pointer.
            shared_.reference = shared_.current;
            shared_.referenceShown = true;
        }
        Repaint(window);
    }
    return 1;
}

int CGridShapeDisplay::OnRButtonUp(WinEventArgs* event, int) {
    int mode = 0;
    const int window = SelectedOfEvent(event, &mode);
    if (window < 0) {
        return -1;
    }
    if (editable_) {
        // Read before locking, so the display is not called with mutex_ held.
        const wpRect rect = ClientRect(window);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shared_.referenceShown = false;
            // Puts the reference back at the centre at once, without waiting for the next pointer
            // update.
            shared_.reference = wpPoint{RectWidth(rect) / 2, RectHeight(rect) / 2};
        }
        Repaint(window);
    }
    return 1;
}

int CGridShapeDisplay::OnMouseMove(WinEventArgs* event, int) {
    int mode = 0;
    const int window = SelectedOfEvent(event, &mode);
    if (window < 0) {
        return -1;
    }
    UpdatePointer(*event, window, true);
    return 1;
}

int CGridShapeDisplay::OnKind11(WinEventArgs* event, int) {
    int mode = 0;
    const int window = SelectedOfEvent(event, &mode);
    if (window < 0) {
        return -1;
    }
    // Unlike a move, this event places the current point on the pointer itself and ignores the
    // press.
    UpdatePointer(*event, window, false);
    return 1;
}

bool CGridShapeDisplay::OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int primary,
                                     int secondary) {
    // Passes an event taken by another handler to the group of the selected window. The answer is
    // true even when there is nothing to dispatch to.
    if (concurrency_ && !concurrency_->Dispatch.empty()) {
        concurrency_->Dispatch(SelectedWindow(), kGroup, taker, event, primary, secondary);
    }
    return true;
}

void CGridShapeDisplay::UpdatePointer(const WinEventArgs& event, int window, bool dragged) {
    // The pointer is held to the event's own window rectangle, while the centre and the
    // percentages below use the drawing rectangle.
    const float x = ClampToSize(event.x, RectWidth(event.windowRect));
    const float y = ClampToSize(event.y, RectHeight(event.windowRect));
    const wpRect rect = ClientRect(window);
    const float width = RectWidth(rect);
    const float height = RectHeight(rect);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A press at (100, 100) followed by a move to (300, 200) puts the current point at (200,
        // 150).
        shared_.current = dragged ? wpPoint{(press_.x + x) / 2, (press_.y + y) / 2} : wpPoint{x, y};
        // Has to come before the label, which measures from this point. Recomputing the centre at
        // each update also keeps it right after the window changes size.
        if (!shared_.referenceShown || !shared_.referenceEnabled) {
            shared_.reference = wpPoint{width / 2, height / 2};
        }
        // A window without pixels has no percentages: the last label stays.
        if (width > 0 && height > 0) {
            // Measures from the pointer, not from the halved current point. Label takes no lock,
            // so calling it with mutex_ held is fine.
            shared_.label = Label(wpPoint{x, y}, shared_.reference, width, height, realWidth_, realHeight_);
        }
    }
    Repaint(window);
}

// Needs a width and height above zero, which UpdatePointer checks. In an 800 by 600 window, with
// the reference at (0, 0), the pointer at (400, 300) and a real size of 8191 by 8191, both offsets
// are 4095.5 and the label reads "25.00%, 50.00%".
std::string CGridShapeDisplay::Label(const wpPoint& pointer, const wpPoint& reference, float width,
                                     float height, float realWidth, float realHeight) {
    const float rx = std::fabs(pointer.x - reference.x) * kGrid / width;
    const float ry = std::fabs(pointer.y - reference.y) * kGrid / height;
    // Dividing by the square root of 2 makes the full diagonal of the window 100 percent.
    const double distance = std::sqrt(rx * rx + ry * ry) / std::sqrt(2.0) / kGrid * 100.0;
    double overlap = 0;
    // Tested first because it also catches a real width or height of zero, which would otherwise
    // be a divisor below.
    if (realWidth <= rx || realHeight <= ry) {
        overlap = 0;
    } else if (rx == 0 && ry == 0) {
        overlap = 100;
    } else {
        // The share of the real rectangle still covered by a copy of itself moved by the two
        // offsets.
        overlap = (realHeight - ry) * (realWidth - rx) / (realHeight * realWidth) * 100.0;
    }
    char label[128];
    std::snprintf(label, sizeof(label), "%0.2f%%, %0.2f%%", overlap, distance);
    return label;
}

// The device's privacy-mask rectangle, asked on its worker at each press; the labels take it once it
// is back (until then, the last one).
void CGridShapeDisplay::RefreshRealRect() {
    Json::Value request;
    request["method"] = "PrivacyMasking.getRealRect";
    request["params"]["channel"] = 0;
    request["params"]["index"] = 0;
    const int login =
        deviceMgr_ && !deviceMgr_->GetLastLoginResult.empty() ? deviceMgr_->GetLastLoginResult() : 0;
    // Runs on the device's worker, so it owns its request text and does not touch this object. One
    // byte of the zeroed buffer is held back, which keeps the reply terminated; a failed call
    // gives an empty string, which KeepRealRect rejects.
    auto run = [text = Foundation::WriteFastJson(request)](Partsdeck::IDeviceLine& line) {
        std::vector<char> reply(kReplySize, '\0');
        if (!line.TransmitInfo(text.c_str(), reply.data(), kReplySize - 1)) {
            return std::string();
        }
        return std::string(reply.data());
    };
    auto done = [this](const std::string& reply, bool loginHeld) {
        // When the login was not held, the reply is dropped and the previous size stays.
        if (loginHeld) {
            KeepRealRect(reply);
        }
    };
    Partsdeck::PostDeviceCall(remoteDevice_, login, alive_, std::move(run), std::move(done));
}

void CGridShapeDisplay::KeepRealRect(const std::string& reply) {
    Json::Value parsed;
    // Each level is checked to be an object before a member is read by name, since JsonCpp does
    // not allow that on other kinds such as arrays or numbers.
    if (!Foundation::ParseJson(reply.c_str(), parsed) || !parsed.isObject() || !parsed["result"].isBool() ||
        !parsed["result"].asBool() || !parsed["params"].isObject()) {
        return;
    }
    const Json::Value& rect = parsed["params"]["Rect"];
    if (!rect.isArray() || rect.size() < 4) {
        return;
    }
    // All four numbers are checked before either size is written, so a bad reply cannot change one
    // and leave the other.
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        if (!rect[i].isInt()) {
            return;
        }
    }
    // In 64 bits: the difference of two ints need not be one.
    realWidth_ = static_cast<float>(static_cast<std::int64_t>(rect[2].asInt()) - rect[0].asInt());
    // A Rect of [1000, 2000, 5000, 4000] gives a width of 4000 and a height of 2000.
    realHeight_ = static_cast<float>(static_cast<std::int64_t>(rect[3].asInt()) - rect[1].asInt());
}

// Drawing.

bool CGridShapeDisplay::Draw(int windowId, long, HDC dc) {
    const int selected = SelectedWindow();
    // A private copy of the points and the label, so that rendering runs without the lock. The
    // mode is read in the same locked block and so matches them.
    Shared shared;
    int mode = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = shared_.modes.find(windowId);
        mode = found == shared_.modes.end() ? 0 : found->second;
        if (mode == 0) {
            return false;
        }
        shared.referenceShown = shared_.referenceShown;
        shared.referenceEnabled = shared_.referenceEnabled;
        shared.reference = shared_.reference;
        shared.current = shared_.current;
        shared.label = shared_.label;
    }
    const wpRect clip = ClientRect(windowId);
    Panekit::IWindowRender* render = display_ && !display_->GetWindowRenderer.empty()
                                         ? display_->GetWindowRenderer(windowId, dc)
                                         : nullptr;
    if (render == nullptr) {
        return false;
    }
    const float width = RectWidth(clip);
    const float height = RectHeight(clip);
    const float cx = width / 2;
    const float cy = height / 2;
    const float pen = static_cast<float>(penWidth_);
    // Mode 1 draws the centre square, mode 2 the lines, mode 3 both.
    if (mode == 1 || mode == 3) {
        DrawSquare(*render, dc, wpPoint{cx, cy}, penWidth_, kMarkerColour);
    }
    if (mode == 2 || mode == 3) {
        // The two centre lines are drawn as four pieces that stop short of the middle, leaving it
        // free for the square.
        render->DrawLine(dc, &clip, P(0, cy), P(cx - kGap, cy), 1, pen, kGridColour);
        render->DrawLine(dc, &clip, P(cx + kGap, cy), P(width, cy), 1, pen, kGridColour);
        render->DrawLine(dc, &clip, P(cx, 0), P(cx, cy - kGap), 1, pen, kGridColour);
        render->DrawLine(dc, &clip, P(cx, cy + kGap), P(cx, height), 1, pen, kGridColour);
        for (int k = 1; k <= 5; ++k) {
            // Each step gives one line on either side of the centre. In a window 800 wide, step 1
            // lands near x 480 and x 320, so the lines divide the picture into tenths.
            for (const float grid : {kGridCentre + static_cast<float>(k) * kGridStep,
                                     kGridCentre - static_cast<float>(k) * kGridStep}) {
                const float x = grid / kGrid * width;
                const float y = grid / kGrid * height;
                render->DrawLine(dc, &clip, P(x, 0), P(x, height), 1, pen, kGridColour);
                render->DrawLine(dc, &clip, P(0, y), P(width, y), 1, pen, kGridColour);
            }
        }
    }
    // The points and the label exist once for all windows and belong to the selected one, so other
    // windows get just the marker and the lines.
    if (windowId != selected) {
        return false;
    }
    const Panekit::wpPen textPen = TextPen();
    DrawSquare(*render, dc, shared.current, penWidth_, kCurrentColour);
    float textWidth = 0;
    float textHeight = 0;
    if (!render->MeasureText(dc, &clip, &textPen, shared.label.c_str(), &textWidth, &textHeight)) {
        // If measuring fails, the box is placed as for an empty text, whatever the call left in
        // the width.
        textWidth = 0;
    }
    // The label goes above and to the left of the current point, and each axis changes side by
    // itself when it would leave the window. At x 20 with a text 80 wide, left would be -67, so
    // the box runs from 30 to 112 instead.
    float right = shared.current.x - 5;
    float bottom = shared.current.y - 5;
    float left = right - textWidth - 2;
    float top = bottom - kTextHeight - 4;
    if (left < 0) {
        left = shared.current.x + 10;
        right = left + textWidth + 2;
    }
    if (top < 0) {
        top = shared.current.y + 10;
        bottom = top + kTextHeight + 4;
    }
    render->DrawTextInBox(dc, &clip, P(left + 1, top + 1), P(right - 1, bottom - 1), &textPen,
                          shared.label.c_str(), 0, 0, 1);
    // Both flags are needed: a left release sets the shown one even while the page has the point
    // switched off.
    if (shared.referenceShown && shared.referenceEnabled) {
        DrawSquare(*render, dc, shared.reference, penWidth_, kReferenceColour);
    }
    return true;
}

}  // namespace Avcore
