/*
 * Carries what the display modes share: it turns window events into hook calls, joins and leaves
 * the player's draw signal, asks the camera for its overlay and wraps the drawing calls. Derived
 * constructors fill hooks_; a press picks a drag state, moves are sent on by that state and a
 * release clears it. Attach comes first, then Bind supplies the port and channel, and Detach ends
 * the mode's use, since it may destroy the object. Draw can run on the play library's thread while
 * events change the selection, which is why that index has a lock.
 */
#include "fisheye/CFisheyeMode.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeDestructor.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/DeviceCallLater.h"
#include "platform/Clocks.h"

namespace Fisheye {

// The first three components go up to 255, the last is 1.0f. The table is indexed directly, so an
// index must stay within 0 to 7.
const std::array<Colour, 8> CFisheyeMode::kColours = {{{36, 255, 0, 1.0f},
                                                       {9, 0, 255, 1.0f},
                                                       {255, 240, 0, 1.0f},
                                                       {198, 0, 255, 1.0f},
                                                       {0, 222, 255, 1.0f},
                                                       {140, 0, 0, 1.0f},
                                                       {255, 126, 0, 1.0f},
                                                       {0, 255, 144, 1.0f}}};

CFisheyeMode::CFisheyeMode(CFisheye* owner, const int* nodeIndex)
    : owner_(owner), context_(owner->Context()), reel_(owner->Context()) {
    // Set here so that a derived constructor, whose body runs later, can replace it or clear it.
    hooks_.wheel = [this](int x, int y, int index, int delta) { ZoomEptzByWheel(x, y, index, delta); };
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    remote_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    nodeIndex_ = nodeIndex != nullptr ? *nodeIndex : 0;
}

CFisheyeMode::~CFisheyeMode() {
    // Overlay requests carry this flag because their completion step captures the mode; it must be
    // false before the members go.
    alive_->store(false);
}

int CFisheyeMode::SelectedIndex() const {
    // Draw reads the index, possibly on another thread than the mouse handlers that set it.
    std::lock_guard<std::mutex> lock(stateLock_);
    return selectedIndex_;
}

void CFisheyeMode::SetSelectedIndex(int index) {
    std::lock_guard<std::mutex> lock(stateLock_);
    selectedIndex_ = index;
}

// ---- The drag state machine ----

int CFisheyeMode::OnLButtonDown(WinEventArgs* event, int) {
    const int x = event->x;
    const int y = event->y;
    // Throttled measures from this time as well, so a move within throttleMs_ of the press is
    // dropped.
    pressTime_ = platform::Clocks::millisecondTimer();
    pressX_ = static_cast<float>(x);
    pressY_ = static_cast<float>(y);
    if (hooks_.onPress) {
        hooks_.onPress(true);
        if (hooks_.setHover) {
            hooks_.setHover(0);
        }
    }
    // The original is asked before the cells, so a point in both belongs to the original. Within
    // it, a marker hit gives state 2 and other points state 3. The hit tests may also change the
    // selection, so their order matters.
    if (hooks_.inOriginal && hooks_.inOriginal(x, y)) {
        dragState_ = hooks_.hitMarker && hooks_.hitMarker(x, y) >= 0 ? 2 : 3;
    } else if (hooks_.hitCell && hooks_.hitCell(x, y) >= 0) {
        dragState_ = 1;
    }
    return 1;
}

int CFisheyeMode::OnLButtonUp(WinEventArgs* event, int) {
    // Zero lets the next move or wheel through without waiting for the interval, once the timer
    // itself has passed throttleMs_.
    pressTime_ = 0.0;
    if (hooks_.onPress) {
        hooks_.onPress(false);
        if (hooks_.setHover) {
            hooks_.setHover(2);
        }
    }
    if (hooks_.release) {
        hooks_.release(event->x, event->y);
    }
    dragState_ = 0;
    return 1;
}

bool CFisheyeMode::Throttled() {
    const double now = platform::Clocks::millisecondTimer();
    // A dropped event leaves pressTime_ alone, so a steady stream still gets through. If the
    // interval were 30 and the last accepted event came at 100, one at 130 is dropped and one at
    // 131 passes and becomes the new reference. Moves and wheel turns share this clock.
    if (now - pressTime_ <= throttleMs_) {
        return true;
    }
    pressTime_ = now;
    return false;
}

int CFisheyeMode::OnMouseMove(WinEventArgs* event, int) {
    if (Throttled()) {
        return 1;
    }
    const int x = event->x;
    const int y = event->y;
    // States 2 and 3 move the press point on after the hook, state 1 does not. For a press at x
    // 100 and moves to 110 and 125, state 3 hands on 100 to 110, then 110 to 125; state 1 hands on
    // 100 to 110, then 100 to 125. Throttled moves do not touch the point, so their distance is
    // part of the next step.
    switch (dragState_) {
        case 1:
            if (hooks_.dragCell) {
                hooks_.dragCell(x, y);
            }
            break;
        case 2:
            if (hooks_.dragMarker) {
                hooks_.dragMarker(x, y);
            }
            pressX_ = static_cast<float>(x);
            pressY_ = static_cast<float>(y);
            break;
        case 3:
            if (hooks_.dragOriginal) {
                hooks_.dragOriginal(x, y);
            }
            pressX_ = static_cast<float>(x);
            pressY_ = static_cast<float>(y);
            break;
        default:
            break;
    }
    return 1;
}

int CFisheyeMode::OnMouseWheel(WinEventArgs* event, int) {
    if (Throttled() || !hooks_.wheel) {
        return 1;
    }
    const int x = event->x;
    const int y = event->y;
    // Stays -1 over the original where no marker is hit, and the wheel then does nothing.
    int index = -1;
    if (hooks_.inOriginal && hooks_.inOriginal(x, y)) {
        index = hooks_.hitMarker ? hooks_.hitMarker(x, y) : -1;
    } else {
        index = hooks_.hitCell ? hooks_.hitCell(x, y) : -1;
    }
    if (index >= 0) {
        hooks_.wheel(x, y, index, static_cast<int>(event->wheelDelta));
    }
    return 1;
}

int CFisheyeMode::OnKind11(WinEventArgs* event, int) {
    const int x = event->x;
    const int y = event->y;
    if (hooks_.inOriginal && hooks_.onPress) {
        hooks_.onPress(hooks_.inOriginal(x, y));
    }
    if (!hooks_.inOriginal) {
        return 1;
    }
    hooks_.inOriginal(x, y);  // a hit test may select as it tests
    if (hooks_.setHover) {
        if (hooks_.inOriginal(x, y)) {
            hooks_.setHover(0);
            // The result is dropped; the call is made for what the hook does while testing.
            if (hooks_.hitMarker) {
                hooks_.hitMarker(x, y);
            }
        } else if (hooks_.hitCell && hooks_.hitCell(x, y) >= 0) {
            hooks_.setHover(1);
        }
    }
    return 1;
}

int CFisheyeMode::OnKind14(WinEventArgs* event, int) {
    if (hooks_.release) {
        hooks_.release(event->x, event->y);
    }
    return 1;
}

// ---- Joining and leaving the window ----

void CFisheyeMode::Attach() {
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(EventKey(), this);
    }
    const int player =
        players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex_) : 0;
    if (players_ && !players_->ConnectDraw.empty()) {
        // Written before the connection exists, because from then on its owner can destroy the
        // mode. Detach reads it to learn who deletes the object.
        drawOwned_ = true;
        players_->ConnectDraw(player,
                              Partsdeck::IPlayerMgrSet::DrawHandler(this, &CFisheyeMode::OnDrawSignal),
                              new CFisheyeDestructor(context_, this));
    }
}

void CFisheyeMode::Detach() {
    // Done while the object surely exists; the steps below may end its life.
    if (port_ > 0 && HasSecondView()) {
        reel_.FisheyeSecondRegion(port_, 0, nullptr, 0);
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(EventKey(), this);
    }
    if (!drawOwned_ || !players_ || players_->DisconnectDraw.empty()) {
        // With no draw connection to give up, nobody else would delete the mode. It must therefore
        // come from new, and callers must not use the pointer after Detach.
        delete this;
        return;
    }
    const int player = !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex_) : 0;
    // Last: the connection's owner may destroy the mode at once.
    players_->DisconnectDraw(player,
                             Partsdeck::IPlayerMgrSet::DrawHandler(this, &CFisheyeMode::OnDrawSignal));
}

// Window events are filed under the window's node index, the other slots take its window ID.
int CFisheyeMode::EventKey() const {
    if (!display_ || display_->GetNodeIndexOfWindow.empty()) {
        return nodeIndex_;
    }
    const int key = display_->GetNodeIndexOfWindow(nodeIndex_);
    // A negative answer falls back to the window ID: for window 7, an index of 2 gives 2, and -1
    // gives 7. Attach and Detach both use this key, so it has to be the same at both times for the
    // handler to be found.
    return key < 0 ? nodeIndex_ : key;
}

bool CFisheyeMode::OnDrawSignal(int /*node*/, long /*port*/, HDC dc) {
    Draw(dc);
    return true;
}

bool CFisheyeMode::Bind(int node, int channel, int port,
                        const Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet>& display) {
    // The mode may already draw on the play library's thread: what it reads there is written only
    // when it changes (it is the same node and set in every call the window makes).
    if (nodeIndex_ != node) {
        nodeIndex_ = node;
    }
    if (display_.get() != display.get()) {
        display_ = display;
    }
    channel_ = channel;
    port_ = port;
    // The test finds "Ft" anywhere in the name and minds the case, so a new mode's name decides
    // whether it sends a request. It follows the assignment of channel_, which the request
    // contains.
    if (std::strstr(GetName(), "Ft") != nullptr) {
        return SetOverlay(0);
    }
    return true;
}

// ---- The camera's overlay ----

bool CFisheyeMode::SetOverlay(int state) {
    if (state != overlayState_) {
        // Stored first, since SendOverlayRequest derives "enable" from it. Repeating a state sends
        // nothing, and the result does not wait for the device's answer.
        overlayState_ = state;
        SendOverlayRequest(OverlayDevice());
    }
    return true;
}

// The device that shows the node's stream; without the player's device the latest login.
int CFisheyeMode::OverlayDevice() const {
    const int player =
        players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex_) : 0;
    // A player above 0 can only have come from players_, so the pointer needs no test of its own
    // here.
    if (player > 0 && !players_->GetPlayDeviceID.empty()) {
        return players_->GetPlayDeviceID(player);
    }
    return devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
}

// The request goes to the device's worker (in its order with the page's other calls to it); the
// region it answers is taken here, from a login that held meanwhile.
void CFisheyeMode::SendOverlayRequest(int device) {
    Json::Value request;
    request["method"] = "devVideoInput.setFishEyeOverlay";
    request["params"]["enable"] = overlayState_ == 2;
    request["params"]["channel"] = channel_;
    // Captures the text by value and nothing of the mode, so the worker can run it whatever
    // happens to the mode.
    auto run = [text = Foundation::WriteFastJson(request)](Partsdeck::IDeviceLine& line) {
        // The buffer is zeroed and one byte is held back from the call, so the reply always ends
        // in a zero.
        std::vector<char> reply(1024, '\0');
        return line.TransmitInfo(text.c_str(), reply.data(), 1023) ? std::string(reply.data())
                                                                   : std::string();
    };
    auto done = [this](const std::string& reply, bool loginHeld) {
        if (loginHeld) {
            OnOverlayReply(reply);
        }
    };
    Partsdeck::PostDeviceCall(remote_, device, alive_, std::move(run), std::move(done));
}

void CFisheyeMode::OnOverlayReply(const std::string& reply) {
    Json::Value answer;
    // The object test must precede the lookups by name, which JsonCpp allows only on an object or
    // null. A missing "result" reads as null, fails isBool and ends the call.
    if (reply.empty() || !Foundation::ParseJson(reply, answer) || !answer.isObject() ||
        !answer["result"].isBool() || !answer["result"].asBool() || !answer["params"].isObject()) {
        return;
    }
    const Json::Value& region = answer["params"]["region"];
    if (!region.isArray() || region.size() < 4 || !hooks_.onOverlayRegion) {
        return;
    }
    // All four numbers are checked before one is used, so the hook gets a whole region or is not
    // called.
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        // A number asInt takes: one outside its range it refuses by throwing.
        if (!region[i].isNumeric() || !region[i].isConvertibleTo(Json::intValue)) {
            return;
        }
    }
    // On the 0..8191 grid, whatever the device says: the region sizes what is drawn.
    const auto onGrid = [&](Json::ArrayIndex i) { return std::clamp(region[i].asInt(), 0, 8191); };
    // For example, -5, 100, 9000, 8191 arrives as 0, 100, 8191, 8191.
    hooks_.onOverlayRegion(onGrid(0), onGrid(1), onGrid(2), onGrid(3));
}

// ---- Drawing helpers ----

bool CFisheyeMode::NodeSize(int& width, int& height) const {
    if (!display_ || display_->GetWindowDisplayRect.empty()) {
        return false;
    }
    const wpRect rect = display_->GetWindowDisplayRect(nodeIndex_);
    // The absolute value accepts rectangles with swapped edges, and the cast cuts fractions: 640.9
    // becomes 640. An empty rectangle still returns true with a size of 0, so callers must cope
    // with that. On false the arguments keep their old values.
    width = static_cast<int>(std::fabs(rect.right - rect.left));
    height = static_cast<int>(std::fabs(rect.bottom - rect.top));
    return true;
}

Panekit::IWindowRender* CFisheyeMode::RenderObject(HDC dc) const {
    if (!display_ || display_->GetWindowRenderer.empty()) {
        return nullptr;
    }
    return display_->GetWindowRenderer(nodeIndex_, dc);
}

void CFisheyeMode::DrawFrame(Panekit::IWindowRender* render, HDC dc, const wpRect& node, float l, float t,
                             float r, float b, float width, Colour colour) const {
    // The renderer is used untested: callers must first check RenderObject's result for null, as
    // CBkTwoPano::Draw does.
    render->DrawRectangle(dc, &node, Panekit::wpPoint{l, t}, Panekit::wpPoint{r, b}, 0, width,
                          Panekit::wpColor{colour.r, colour.g, colour.b, colour.a});
}

void CFisheyeMode::DrawSegment(Panekit::IWindowRender* render, HDC dc, const wpRect& node, float x0, float y0,
                               float x1, float y1, float width, Colour colour) const {
    render->DrawLine(dc, &node, Panekit::wpPoint{x0, y0}, Panekit::wpPoint{x1, y1}, 0, width,
                     Panekit::wpColor{colour.r, colour.g, colour.b, colour.a});
}

}  // namespace Fisheye
