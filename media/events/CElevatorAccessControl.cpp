/*
 * Draws a labelled line over live video from analysis rules that arrive with the stream. Once the
 * host's components are loaded, IvsDrawOpen connects or disconnects two callbacks of a player:
 * OnAnalysisData parses the rules and puts a line into the player's mailbox, and OnOverlayDraw
 * takes it, scales it to the window and draws it. The two may run on different threads, so the
 * mailbox map and the label each have a mutex. Coordinates stay on the 0 to 8191 grid until
 * painting, so a resized window needs no new packet.
 */
#include "media/events/CElevatorAccessControl.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/core/DrawnPacketBound.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

// min(size, trunc(value × size / 8191 + 0.5))
float GridToPixel(float value, long size) {
    // The added 0.5 makes the truncation round to the nearest pixel: 4096 on 1920 pixels gives
    // 960.6 and so 960, and 8191 gives 1920.
    const float pixel = std::trunc(value * static_cast<float>(size) / 8191.0f + 0.5f);
    // Only the upper end is limited: a value above 8191 lands on the window's edge, while a
    // negative one is passed on.
    return std::min(static_cast<float>(size), pixel);
}

}  // namespace

CElevatorAccessControl::CElevatorAccessControl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    // The component sets are queried when the host signals that its components are loaded. Until
    // then players_ is null, and opening or painting returns at once.
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CElevatorAccessControl::OnImplComLoaded));
}

// Disconnects the draw and frame handlers of each player that has a mailbox, because those
// handlers point to this object.
CElevatorAccessControl::~CElevatorAccessControl() {
    if (players_) {
        std::vector<int> players;
        {
            // The ids are copied out first because OnIvsDrawOpen locks the same mutex through
            // ResetMailbox, and a std::mutex must not be locked twice by one thread.
            std::lock_guard<std::mutex> lock(mailboxesMutex_);
            for (const auto& entry : mailboxes_) {
                players.push_back(entry.first);
            }
        }
        for (int playerId : players) {
            OnIvsDrawOpen(playerId, false);
        }
    }
    bindings_.Release();
}

void CElevatorAccessControl::OnImplComLoaded() {
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    translations_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    // Connected after players_ and translations_ are set, since OnIvsDrawOpen uses both.
    bindings_.Connect("IvsDrawOpen", fastdelegate::FastDelegate2<int, bool>(this, &CElevatorAccessControl::OnIvsDrawOpen));
    if (players_ && !players_->ConnectAllPlayerStatus.empty()) {
        players_->ConnectAllPlayerStatus(
            Partsdeck::IPlayerMgrSet::StatusHandler(this, &CElevatorAccessControl::OnPlayerStatus));
    }
    analysis_ = Foundation::QueryInterfaceSetOf<Partsdeck::IIVSFrameAnalyCtrlSet>(&context_, "");
}

// The returned pointer stays good after the lock is released: entries are not erased while this
// object lives, and each mailbox has its own allocation, so a growing map does not move it.
CElevatorAccessControl::Mailbox* CElevatorAccessControl::MailboxOf(int playerId, bool create) {
    std::lock_guard<std::mutex> lock(mailboxesMutex_);
    auto found = mailboxes_.find(playerId);
    if (found != mailboxes_.end()) {
        return found->second.get();
    }
    if (!create) {
        return nullptr;
    }
    return (mailboxes_[playerId] = std::make_unique<Mailbox>()).get();
}

void CElevatorAccessControl::ResetMailbox(int playerId) {
    if (Mailbox* mailbox = MailboxOf(playerId, false)) {
        mailbox->Reset();
    }
}

// Opening translates the label, so a change of language shows at the next opening. The mailbox is
// made before the handlers are connected; closing empties it but keeps it in the map for the next
// opening.
void CElevatorAccessControl::OnIvsDrawOpen(int playerId, bool open) {
    if (!players_) {
        return;
    }
    // Connecting and disconnecting use delegates built from the same object and methods, so the
    // pair compares equal.
    const Partsdeck::IPlayerMgrSet::DrawHandler draw(this, &CElevatorAccessControl::OnOverlayDraw);
    const Partsdeck::IPlayerMgrSet::DecodedFrameHandler data(this, &CElevatorAccessControl::OnAnalysisData);
    if (open) {
        const char* label = translations_ && !translations_->Translate.empty()
                                ? translations_->Translate("ivs.NonMotorDoor")
                                : nullptr;
        {
            std::lock_guard<std::mutex> lock(labelMutex_);
            label_ = label == nullptr ? "ivs.NonMotorDoor" : label;
        }
        MailboxOf(playerId, true);
        if (!players_->ConnectOverlayDraw.empty()) {
            players_->ConnectOverlayDraw(playerId, draw);
        }
        if (!players_->ConnectDecodedFrame.empty()) {
            players_->ConnectDecodedFrame(playerId, data);
        }
        return;
    }
    ResetMailbox(playerId);
    if (!players_->DisconnectOverlayDraw.empty()) {
        players_->DisconnectOverlayDraw(playerId, draw);
    }
    if (!players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(playerId, data);
    }
}

bool CElevatorAccessControl::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                            Partsdeck::IPlayerMgrSet::PlayingSubState) {
    // A closed player's line is cleared, so the next stream on the same id does not begin with the
    // old line.
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        ResetMailbox(playerId);
    }
    return true;
}

bool CElevatorAccessControl::RuleEnabled(int playerId) const {
    return analysis_ && !analysis_->IsRuleEnabled.empty() && analysis_->IsRuleEnabled(playerId);
}

bool CElevatorAccessControl::OnAnalysisData(int playerId, char* text, long type, long lengthA, long lengthB,
                                            void*) {
    if (type != 5 || text == nullptr || !AnalysisTextBound().Admit(lengthA) || !RuleEnabled(playerId)) {
        return false;
    }
    // The text's length (B) never reaches past the packet's (A).
    const std::string copy(text, static_cast<size_t>(std::clamp(lengthB, 0L, std::max(0L, lengthA))));
    Json::Value root;
    if (!Foundation::ParseJson(copy.c_str(), root) || !root.isObject() || !root.isMember("VideoAnalyseRule")) {
        return false;
    }
    const Json::Value& rules = root["VideoAnalyseRule"];
    // An explicit null says that there are no rules and clears the line. A value that is neither
    // null nor a list leaves the last line in place.
    if (rules.isNull()) {
        ResetMailbox(playerId);
        return true;
    }
    if (!rules.isArray()) {
        return false;
    }
    for (const Json::Value& rule : rules) {
        if (!rule.isObject() || rule["Class"] != "ElevatorAccessControl") {
            continue;
        }
        const Json::Value& config = rule["Config"];
        const Json::Value& region = config.isObject() ? config["DetectRegion"] : Json::Value::nullSingleton();
        // The first rule of the class decides: when its region is unusable, later rules are not
        // tried and the mailbox keeps what it had.
        if (!region.isArray() || region.size() <= 1) {
            return false;
        }
        std::vector<std::pair<float, float>> points;
        for (const Json::Value& point : region) {
            if (point.isArray() && point.size() >= 2 && point[0].isNumeric() && point[1].isNumeric()) {
                points.emplace_back(point[0].asFloat(), point[1].asFloat());
            }
        }
        if (points.size() < 2) {
            return false;
        }
        // A smaller y is higher on the picture, and the stable sort keeps points of equal height
        // in the region's order. From (1000, 6000), (2000, 500) and (7000, 700) the line runs from
        // (2000, 500) to (7000, 700).
        std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        MailboxOf(playerId, true)->Put(DoorLine{points[0].first, points[0].second, points[1].first, points[1].second,
                                                static_cast<int32_t>(lengthB)});
        return true;
    }
    return false;
}

bool CElevatorAccessControl::OnOverlayDraw(int nodeIndex, long, HDC dc) {
    if (!players_ || players_->GetActivePlayer.empty() || !display_) {
        return false;
    }
    // Painting is told the window, but lines are kept per player, so the window's active player is
    // looked up first.
    const int playerId = players_->GetActivePlayer(nodeIndex);
    Mailbox* mailbox = MailboxOf(playerId, false);
    DoorLine line{};
    if (mailbox == nullptr || !mailbox->Take(line) || !RuleEnabled(playerId)) {
        return false;
    }
    // Without a rectangle the window counts as 0 by 0, and both points fall on the origin.
    const wpRect screen =
        display_->GetWindowDisplayRect.empty() ? wpRect{0, 0, 0, 0} : display_->GetWindowDisplayRect(nodeIndex);
    const long width = screen.right - screen.left;
    const long height = screen.bottom - screen.top;
    const Panekit::wpPoint points[2] = {{GridToPixel(line.x0, width), GridToPixel(line.y0, height)},
                                        {GridToPixel(line.x1, width), GridToPixel(line.y1, height)}};
    Panekit::IWindowRender* renderer =
        display_->GetWindowRenderer.empty() ? nullptr : display_->GetWindowRenderer(nodeIndex, dc);
    if (renderer == nullptr) {
        return false;
    }
    std::string label;
    {
        // The label is copied so that the lock is free again while the renderer draws.
        std::lock_guard<std::mutex> lock(labelMutex_);
        label = label_;
    }
    renderer->DrawPolygonLabel(dc, 0, label.c_str(), points, 2, 12, 0.0f, 0.0f, 255.0f, 1.0f, 1, 1);
    return true;
}

}  // namespace Avcore
