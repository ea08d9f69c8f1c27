/*
 * Opens the overlay drawer on one player's play port and keeps it supplied with analysis data and
 * paint calls. Start configures the drawer, replays the stored settings and connects the player's
 * signals last; OnAnalysisData then sorts packets by type into the drawer's inputs, and
 * OnOverlayDraw has it paint. Stop goes the other way: signals off, callbacks drained, drawer
 * closed. A port_ above zero is the sign of an open drawer, so the display setters store their
 * flag first and touch the drawer only when it is open. Clicks take the coordinate range of the
 * last track packet fed.
 */
#include "media/events/CIVSFrameAnalysis.h"

#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/DrawnPacketBound.h"
#include "media/core/OverlayDrawer.h"
#include "media/core/WinEventKey.h"
#include "media/events/AnalyseConverter.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

namespace {

constexpr int kAlarmBatch = 64;
constexpr int kAlarmBatchBytes = 4 + kAlarmBatch * static_cast<int>(sizeof(IvsAlarmRecord));
// A batch is a 4-byte count followed by 64 record slots, so (2804740 - 4) / 64 gives 43824 bytes a
// record. FeedAlarms hands this layout over as raw bytes, and the assertion stops the build if a
// change to IvsAlarmRecord alters it.
static_assert(kAlarmBatchBytes == 2804740);

bool Contains(const char* text, const char* word) {
    return std::strstr(text, word) != nullptr;
}

// Starts from zeroes with the size filled in, so a field the caller leaves alone goes out as zero.
// Callers add a mask or a stop flag and the fields that go with it.
SketchlayApi::IvsTrackConfig TrackConfig(int command) {
    SketchlayApi::IvsTrackConfig config{};
    config.size = sizeof(config);
    config.command = command;
    return config;
}

// A null or unlisted class gives 0. "BoatDetection" gives 57 only with withBoats, so
// MarkTrackObjectEx tells boats apart while MarkTrackObject gets 0 for them.
int ObjectKindOf(const char* objectClass, bool withBoats) {
    const std::string name = objectClass == nullptr ? "" : objectClass;
    if (withBoats && name == "BoatDetection") {
        return 57;
    }
    return name == "ObjectDetect" ? 39 : (name == "Normal" ? 7 : 0);
}

}  // namespace

CIVSFrameAnalysis::CIVSFrameAnalysis(int nodeIndex, HWND window, int playerId, const ComponentContext* context)
    : nodeIndex_(nodeIndex), window_(window), playerId_(playerId) {
    // The context has to be copied before the lookups below, which all go through context_. An
    // interface that is not found leaves its pointer empty, and each use tests for that.
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    translations_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    auto publishers = Foundation::QueryInterfaceSetOf<CIntelligentDrawInforPublisherMgr>(&context_, "");
    if (publishers) {
        publishers->GetPublisher(playerId_, &publisher_);
    }
    bindings_.Connect("multiScreenDiaplayCreatedSignal",
                      fastdelegate::FastDelegate2<int, char*>(this, &CIVSFrameAnalysis::OnSplitModeCreated));
    bindings_.RegisterSignal("AlarmInfo", &alarmInfo_);
}

// Stop runs while the members are still alive, because the player's signals and the drawer's
// callbacks carry a pointer to this object.
CIVSFrameAnalysis::~CIVSFrameAnalysis() {
    drawingWanted_ = false;
    Stop();
    bindings_.Release();
}

// Modes of other nodes are ignored, and a name not listed keeps the scale set before.
// "OnePlusOne", for example, leaves the first factor at 1 and cuts the second to 2/3.
void CIVSFrameAnalysis::OnSplitModeCreated(int nodeIndex, char* mode) {
    if (nodeIndex != nodeIndex_ || mode == nullptr) {
        return;
    }
    const std::string name = mode;
    if (name == "Original") {
        extra_.SetScale(1.0f, 1.0f);
    } else if (name == "OnePlusOne" || name == "OnePlusThreeUD") {
        extra_.SetScale(1.0f, 2.0f / 3.0f);
    } else if (name == "OnePlusThree") {
        extra_.SetScale(0.5f, 0.5f);
    } else if (name == "OnePlusFive") {
        extra_.SetScale(2.0f / 3.0f, 2.0f / 3.0f);
    }
}

// The wish is stored even when Start fails. OnLButtonDown asks for both the wish and an open port,
// so the flag alone does not make clicks active.
bool CIVSFrameAnalysis::SetDrawEnable(bool on) {
    drawingWanted_ = on;
    if (on) {
        return Start();
    }
    Stop();
    return true;
}

// Can be called again at any time: with the drawer already on the player's port it changes
// nothing. If port_ is 3 and the player now plays on 5, the drawer is closed on 3 and set up
// afresh on 5. Without a play port it returns false and leaves port_ as it was.
bool CIVSFrameAnalysis::Start() {
    const int port = players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(playerId_) : 0;
    if (port <= 0) {
        return false;
    }
    if (port_ > 0 && port_ != port) {
        Stop();
    }
    if (port_ == port) {
        return true;  // already open on this port
    }
    if (Sketch::Open(&context_, port) == 0) {
        return false;
    }
    // Set before the rest of the setup, because SendTrackConfig, SendTextConfig and the display
    // setters read port_ rather than take it as a parameter.
    port_ = port;
    Sketch::SetEnable(&context_, port, 23, 1);
    static const int kPens[][2] = {{1, 0x00FF00},  {2, 0x0000FF},  {3, 0xFF0000},  {17, 0xFFCC00},
                                   {18, 0x00D8E1}, {19, 0x00FF24}, {20, 0x0080FF}, {21, 0xFF80FF}};
    for (const auto& pen : kPens) {
        Sketch::SetPen(&context_, port, pen[0], 0, 2, pen[1]);
    }
    int32_t option = -1;
    Sketch::Ioctl(&context_, port, 1, &option, sizeof(option));
    // Both callbacks are static and get this object back through the user pointer, so it must
    // outlive the opening.
    Sketch::SetTranslateCallback(&context_, port, &CIVSFrameAnalysis::TranslateCallback, this);
    Sketch::SetDrawExtraCallback(&context_, port, &CIVSFrameAnalysis::ExtraDrawCallback, this);
    Sketch::SetTrackEx2Config(&context_, port, 0, 0, 0, 0);
    Sketch::SetTrackEX2Sharp(&context_, port, 0);
    SketchlayApi::IvsTrackConfig opening = TrackConfig(2);
    opening.shape = 48;
    opening.mask = 1;
    opening.colour = 0x00FF00;
    SendTrackConfig(opening);
    // These product types replace pen 18 and the track configuration set above, so the step has to
    // stay after both.
    const char* product = customer_ && !customer_->GetProductType.empty() ? customer_->GetProductType() : nullptr;
    if (product != nullptr && (std::strcmp(product, "Camera") == 0 || std::strcmp(product, "ZORA") == 0)) {
        Sketch::SetPen(&context_, port, 18, 0, 2, 0x00FF00);
        Sketch::SetTrackEx2Config(&context_, port, 0, 1, 1, 0);
    }
    // Text attributes accepted during an earlier opening are kept in textConfig_ and sent again,
    // since Stop closed the drawer that had received them.
    if (textConfigSet_) {
        SendTextConfig();
    }
    ApplyDisplays();
    // Connected last, so that the first packet or paint to arrive through the signals meets a
    // configured drawer.
    Connect();
    return true;
}

void CIVSFrameAnalysis::Stop() {
    const int port = port_;
    if (port <= 0) {
        return;
    }
    // The order matters: with the signals cut first, no new callbacks are invited, and taking the
    // mutex once then waits out the one that holds it. Closing earlier could pull the drawer away
    // from a callback still using it.
    Disconnect();
    {
        std::lock_guard<std::mutex> wait(inFlight_);  // a packet or paint in progress ends first
    }
    Sketch::Close(&context_, port);
    port_ = 0;
    // Back to zero so that the next opening sends the shape configuration again at its first
    // non-zero marker, even if the marker is the same as before.
    lastShapeMarker_ = 0;
}

// connected_ pairs this with Disconnect, so repeated calls do not register a handler twice. Each
// signal is optional: an interface function that is not bound is skipped.
void CIVSFrameAnalysis::Connect() {
    if (connected_) {
        return;
    }
    connected_ = true;
    if (players_) {
        if (!players_->ConnectOverlayDraw.empty()) {
            players_->ConnectOverlayDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(
                                                        this, &CIVSFrameAnalysis::OnOverlayDraw));
        }
        if (!players_->ConnectDecodedFrame.empty()) {
            players_->ConnectDecodedFrame(playerId_, Partsdeck::IPlayerMgrSet::DecodedFrameHandler(
                                                         this, &CIVSFrameAnalysis::OnAnalysisData));
        }
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
}

void CIVSFrameAnalysis::Disconnect() {
    if (!connected_) {
        return;
    }
    connected_ = false;
    if (players_) {
        if (!players_->DisconnectOverlayDraw.empty()) {
            // The handler is built anew from the same object and method as in Connect, so none has
            // to be stored. A change to one side has to be made on the other too.
            players_->DisconnectOverlayDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(
                                                           this, &CIVSFrameAnalysis::OnOverlayDraw));
        }
        if (!players_->DisconnectDecodedFrame.empty()) {
            players_->DisconnectDecodedFrame(playerId_, Partsdeck::IPlayerMgrSet::DecodedFrameHandler(
                                                            this, &CIVSFrameAnalysis::OnAnalysisData));
        }
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
}

// Runs the stored flags through their setters, now that there is a port to apply them to. Tracks
// need a call only when off, because SetTrackDisplay(true) does nothing to the drawer.
void CIVSFrameAnalysis::ApplyDisplays() {
    SetRuleDisplay(ruleDisplay_);
    if (!trackDisplay_) {
        SetTrackDisplay(false);
    }
    SetDetectDisplay(detectDisplay_);
    SetThriCalibrate(thriCalibrate_);
}

void CIVSFrameAnalysis::SetRuleDisplay(bool on) {
    ruleDisplay_ = on;
    const int port = port_;
    if (port <= 0) {
        return;
    }
    Sketch::SetEnable(&context_, port, 3, on ? 1 : 0);
    // Layer 3 serves both the rule and the detect display, so it is cleared only when both are
    // off. Turning rules off while detect is on disables the layer without clearing it.
    // SetDetectDisplay keeps the same rule.
    if (!ruleDisplay_ && !detectDisplay_) {
        Sketch::Reset(&context_, port, 3);
    }
}

// The flag makes OnAnalysisData skip packets of types 6, 7 and 21; the reset removes what earlier
// ones left in the drawer.
void CIVSFrameAnalysis::SetTrackDisplay(bool on) {
    trackDisplay_ = on;
    if (!on && port_ > 0) {
        Sketch::Reset(&context_, port_, 1);
    }
}

void CIVSFrameAnalysis::SetDetectDisplay(bool on) {
    detectDisplay_ = on;
    const int port = port_;
    if (port <= 0) {
        return;
    }
    Sketch::SetEnable(&context_, port, 30, on ? 1 : 0);
    Sketch::SetEnable(&context_, port, 31, on ? 1 : 0);
    if (!ruleDisplay_ && !detectDisplay_) {
        Sketch::Reset(&context_, port, 3);
    }
}

void CIVSFrameAnalysis::SetThriCalibrate(bool on) {
    // RouteJson reads this flag too: "ImageSummary" texts go to the drawer as overlays only while
    // it is on.
    thriCalibrate_ = on;
    if (port_ > 0) {
        Sketch::SetEnable(&context_, port_, 35, on ? 1 : 0);
    }
}

void CIVSFrameAnalysis::SetPen(int pen, int colour) {
    if (port_ > 0) {
        Sketch::SetPen(&context_, port_, pen, 0, 2, colour);
    }
}

bool CIVSFrameAnalysis::ResetTrackLayer() {
    if (port_ <= 0) {
        return false;
    }
    Sketch::SetEnable(&context_, port_, 2, 0);
    Sketch::Reset(&context_, port_, 2);
    return true;
}

void CIVSFrameAnalysis::SendTrackConfig(const SketchlayApi::IvsTrackConfig& config) {
    SketchlayApi::IvsTrackConfig copy = config;
    Sketch::IVSGeneralConfig(&context_, port_, 14, &copy, sizeof(copy));
}

// One message carries one rule type, so a list is sent as several messages that differ only in
// ruleType. "NumberStat" and "QueueDetection" together give two, with 16 and 291. Without a list a
// single message goes out.
void CIVSFrameAnalysis::SendTextConfig() {
    if (textRuleTypes_.empty()) {
        Sketch::IVSGeneralConfig(&context_, port_, 3, &textConfig_, sizeof(textConfig_));
        return;
    }
    for (int type : textRuleTypes_) {
        textConfig_.ruleType = type;
        Sketch::IVSGeneralConfig(&context_, port_, 3, &textConfig_, sizeof(textConfig_));
    }
}

void CIVSFrameAnalysis::SetBoxTail(bool on) {
    if (port_ <= 0) {
        return;
    }
    SketchlayApi::IvsTrackConfig config = TrackConfig(0);
    config.mask = 0x20;
    // The field is a switch for off, hence the inversion: on sends 0.
    config.boxTailOff = on ? 0 : 1;
    SendTrackConfig(config);
}

void CIVSFrameAnalysis::SetTrackFilter(unsigned trackId) {
    if (port_ <= 0) {
        return;
    }
    SketchlayApi::IvsTrackConfig config = TrackConfig(1);
    config.objectId = static_cast<int32_t>(trackId);
    config.objectKind = 6;
    config.shape = 2;
    config.mask = 1;
    config.colour = 0x00FF00;
    SendTrackConfig(config);
}

// A zero ID clears the drawer's data and leaves followedObjectId_ as it was, so a later
// MarkTrackObjectEx with zero can still name that object.
void CIVSFrameAnalysis::MarkTrackObject(int objectId, const char* objectClass) {
    if (objectId != 0) {
        followedObjectId_ = objectId;
        Sketch::SetTrackObjectColor(&context_, port_, ObjectKindOf(objectClass, false), objectId, 0x4080FF, 1, 1);
    } else {
        Sketch::ClearRulesetupData(&context_, port_, 6);
    }
}

void CIVSFrameAnalysis::MarkTrackObjectEx(const char* objectClass, int objectId, const char* status) {
    const int kind = ObjectKindOf(objectClass, true);
    const std::string state = status == nullptr ? "" : status;
    // A non-zero ID with a status other than "Start" or "Over" is only remembered; the drawer is
    // told nothing.
    if (objectId != 0 && state != "Start" && state != "Over") {
        followedObjectId_ = objectId;
        return;
    }
    SketchlayApi::IvsTrackConfig config = TrackConfig(1);
    config.objectKind = static_cast<uint16_t>(kind);
    if (objectId != 0 && state == "Start") {
        config.objectId = objectId;
        config.mask = 13;
        config.colour = 0x4080FF;
        config.value36 = 3;
    } else {
        // A zero ID stops the object remembered last. After "Start" for 12, a call with 0 sends
        // the stop flag for object 12 and then forgets it.
        config.objectId = objectId != 0 ? objectId : followedObjectId_;
        config.stopFlag = 1;
    }
    SendTrackConfig(config);
    followedObjectId_ = objectId;
}

// Each early return comes before textConfig_ is reset, so a failed query or unreadable JSON leaves
// the previous attributes in force. From the reset on, attributes the JSON does not give fall back
// to their defaults instead of keeping older values.
void CIVSFrameAnalysis::ApplyTextAttributes(const char* json) {
    if (port_ <= 0 || json == nullptr) {
        return;
    }
    char block[24] = {};
    int returned = 0;
    if (Reel::QueryInfo(&context_, port_, 3, block, sizeof(block), &returned) == 0) {
        return;
    }
    int32_t reference = 0;
    std::memcpy(&reference, block, 4);
    Json::Value root;
    if (!Foundation::ParseJson(json, root) || !root.isObject()) {
        return;
    }
    textConfig_ = SketchlayApi::IvsTextConfig{};
    textConfig_.size = sizeof(textConfig_);
    textRuleTypes_.clear();
    // An array of rule types wins over a rule name. An unlisted type still adds an entry, with the
    // value 0.
    if (root["RuleType"].isArray()) {
        textConfig_.selection = 2;
        textConfig_.byType = 1;
        for (const Json::Value& word : root["RuleType"]) {
            const std::string name = word.isString() ? word.asString() : "";
            textRuleTypes_.push_back(name == "NumberStat"        ? 16
                                     : name == "ManNumDetection" ? 526
                                     : name == "QueueDetection"  ? 291
                                                                 : 0);
        }
    } else if (root["RuleName"].isString()) {
        textConfig_.selection = 1;
        const std::string name = root["RuleName"].asString();
        std::memcpy(textConfig_.ruleName, name.data(), std::min<size_t>(name.size(), 167));
    }
    textConfig_.subKind = 3;
    const Json::Value& colour = root["TextColor"];
    if (colour.isArray() && colour.size() >= 3 && colour[0].isNumeric() && colour[1].isNumeric() &&
        colour[2].isNumeric()) {
        // Packed with the first component lowest: [255, 128, 0] becomes 255 + 128 * 256 = 33023,
        // or 0x0080FF. The masks keep a component from spilling into its neighbour.
        textConfig_.colour = (colour[0].asInt() & 0xFF) + (colour[1].asInt() & 0xFF) * 256 +
                             (colour[2].asInt() & 0xFF) * 65536;
        textConfig_.flags |= 1;
    }
    // The size is scaled by 1024 * 1.15 / reference and cut to a whole number: 16 with a reference
    // of 1024 gives 18.4, stored as 18. The test on reference also prevents a division by zero.
    if (root["TextSize"].isInt() && reference > 0) {
        textConfig_.textSize = static_cast<uint8_t>(root["TextSize"].asInt() * 1024 * 1.15 / reference);
        textConfig_.flags |= 2;
    }
    const Json::Value& position = root["TextPos"];
    if (position.isObject()) {
        if (position["Flag"].isInt()) {
            textConfig_.posFlag = static_cast<uint8_t>(position["Flag"].asInt());
        }
        if (position["RefPos"].isInt()) {
            textConfig_.refPos = static_cast<uint8_t>(position["RefPos"].asInt());
        }
        const Json::Value& abs = position["AbsPos"];
        if (abs.isArray() && abs.size() >= 2 && abs[0].isInt() && abs[1].isInt()) {
            textConfig_.absX = abs[0].asInt();
            textConfig_.absY = abs[1].asInt();
        }
        // Size and position share this flag bit, so either one sets it.
        textConfig_.flags |= 2;
    }
    textConfigSet_ = true;
    SendTextConfig();
}

int CIVSFrameAnalysis::QueryStamp(int port) const {
    // Starts at zero, so a query that writes nothing yields a stamp of 0.
    int32_t value = 0;
    int returned = 0;
    Reel::QueryInfo(&context_, port, 4, reinterpret_cast<char*>(&value), 4, &returned);
    return value;
}

bool CIVSFrameAnalysis::OnOverlayDraw(int, long, HDC dc) {
    // The same mutex guards OnAnalysisData, so a paint and a packet of this player do not run at
    // the same time. The port is read under the lock, and zero means the drawer has closed.
    std::lock_guard<std::mutex> busy(inFlight_);
    const int port = port_;
    if (port <= 0) {
        return false;
    }
    Sketch::Draw(&context_, port, dc, window_, QueryStamp(port));
    return true;
}

bool CIVSFrameAnalysis::OnAnalysisData(int, char* buffer, long type, long lengthA, long lengthB, void*) {
    std::lock_guard<std::mutex> busy(inFlight_);
    const int port = port_;
    if (port <= 0) {
        return false;
    }
    if (display_ && !display_->GetRootRect.empty()) {
        const wpRect root = display_->GetRootRect();
        // Packets are dropped while the root window shows nothing: all four edges negative, as for
        // a window Windows has parked off screen when minimised, or neither width nor height.
        const bool negative = root.left < 0 && root.top < 0 && root.right < 0 && root.bottom < 0;
        if (negative || (root.right - root.left == 0 && root.bottom - root.top == 0)) {
            return false;
        }
    }
    const int value = QueryStamp(port);
    if (buffer == nullptr) {
        // A type 6 packet without a buffer is passed on as an empty track input with the current
        // stamp. Other types without a buffer count as handled.
        if (type == 6) {
            Sketch::InputTrackData(&context_, port, 0, nullptr, 6, value);
        }
        return true;
    }
    if (type <= 0 || !Admitted(type, lengthA)) {
        return false;
    }
    const int rate = Reel::GetCurrentFrameRate(&context_, port);
    // The life counts follow the frame rate: at 25 frames a second they become 50, two seconds'
    // worth of frames.
    Sketch::SetLifeCount(&context_, port, 1, 2 * rate);
    Sketch::SetLifeCount(&context_, port, 2, 2 * rate);
    const int a = static_cast<int>(lengthA);
    const int b = static_cast<int>(lengthB);
    switch (type) {
        case 5: {
            // The text is copied so that it ends within its length whatever the buffer holds; its
            // length (B) never reaches past the packet's (A).
            const int length = std::clamp(b, 0, std::max(0, a));
            const std::string text(buffer, static_cast<size_t>(length));
            // A text that RouteJson claims is not read as rules as well, but FeedAlarms sees it
            // either way, since it looks for an "Event" array of its own.
            if (!RouteJson(port, text.c_str(), length, value)) {
                FeedRules(port, text.c_str(), value);
            }
            FeedAlarms(port, text.c_str());
            break;
        }
        case 6:
            if (trackDisplay_) {
                // Remembered for OnLButtonDown, which has to scale clicks to the range of the
                // tracks on show: 1023 for type 6, 8191 for type 7.
                coordinateRange_ = 1023;
                Sketch::InputTrackData(&context_, port, 0, buffer, a, b);
            }
            break;
        case 7:
            if (trackDisplay_) {
                coordinateRange_ = 8191;
                Sketch::InputTrackDataEx2(&context_, port, 7, buffer, a, b);
                const int marker = static_cast<unsigned char>(buffer[0]);
                // The first byte selects the shape setting, and a configuration goes out only when
                // it changes. A 112 sends value36 as 4, any other new value sends 0, and a run of
                // equal markers sends nothing more.
                if (marker != lastShapeMarker_) {
                    lastShapeMarker_ = marker;
                    SketchlayApi::IvsTrackConfig config = TrackConfig(0);
                    config.mask = 8;
                    config.value36 = marker == 112 ? 4 : 0;
                    SendTrackConfig(config);
                }
            }
            break;
        case 9:
            Sketch::InputMoveCheckData(&context_, port, 0, buffer, a, b);
            break;
        case 21:
            if (trackDisplay_) {
                Sketch::InputTrackDataEx2(&context_, port, 21, buffer, a, b);
            }
            break;
        // Unlike type 21, these kinds go to the same input whether or not tracks are displayed.
        case 18:
        case 19:
        case 22:
            Sketch::InputTrackDataEx2(&context_, port, static_cast<int>(type), buffer, a, b);
            break;
        default:
            break;
    }
    return true;
}

// A packet is held to its kind's bound before the drawer reads it: a text to the texts', every
// other kind the drawer takes to the track packets'.
bool CIVSFrameAnalysis::Admitted(long type, long length) {
    switch (type) {
        case 5:
            return AnalysisTextBound().Admit(length);
        case 6:
        case 7:
        case 9:
        case 18:
        case 19:
        case 21:
        case 22:
            return TrackPacketBound().Admit(length);
        // Other kinds need no bound, because the switch in OnAnalysisData does not pass them to
        // the drawer.
        default:
            return true;
    }
}

// Works by plain substring search on the raw text, and the first match decides. The "Code"
// patterns match only when written without spaces around the colon.
bool CIVSFrameAnalysis::RouteJson(int port, const char* text, int length, int value) {
    const bool overlay = Contains(text, "\"Code\":\"SmokeDetection\"") ||
                         Contains(text, "\"Code\":\"FireDetection\"") || Contains(text, "Lanes");
    if (overlay) {
        Sketch::InputJsonData(&context_, port, text, length, value);
        return true;
    }
    if (Contains(text, "FloorIdentification")) {
        if (floorIdentification_) {
            Sketch::InputJsonData(&context_, port, text, length, value);
        } else {
            // With the switch off the drawer gets a null entry in place of the data, and the text
            // still counts as handled so that it is not tried as rules.
            const std::string empty = "{\"FloorIdentification\":null}";
            Sketch::InputJsonData(&context_, port, empty.c_str(), static_cast<int>(empty.size()), value);
        }
        return true;
    }
    if (Contains(text, "ImageSummary") && thriCalibrate_) {
        Sketch::InputJsonData(&context_, port, text, length, value);
        return true;
    }
    return false;
}

void CIVSFrameAnalysis::FeedRules(int port, const char* text, int value) {
    if (!Contains(text, "VideoAnalyseRule")) {
        return;
    }
    if (!ruleDisplay_ && !detectDisplay_) {
        // With both displays off an empty list is sent instead of nothing, so the drawer's rule
        // input still gets an update, one that holds no rules.
        IvsRuleList empty{};
        Sketch::InputRuleDataEx(&context_, port, 1, &empty, value);
        return;
    }
    bool drawFlag = true;
    IvsRuleList list{};
    if (ConvertAnalyseRules(text, list, drawFlag)) {
        SketchlayApi::IvsTextConfig config{};
        config.size = sizeof(config);
        config.subKind = 1;
        config.specialRules = drawFlag ? 0 : 1;
        config.byType = 1;
        Sketch::IVSGeneralConfig(&context_, port, 3, &config, sizeof(config));
        Sketch::InputRuleDataEx(&context_, port, 1, &list, value);
    }
    // Runs after a failed conversion too, so whatever the list holds by then is released on both
    // paths.
    FreeAnalyseRules(list);
}

void CIVSFrameAnalysis::FeedAlarms(int port, const char* text) {
    Json::Value root;
    if (!Foundation::ParseJson(text, root) || !root.isObject() || !root["Event"].isArray()) {
        return;
    }
    std::vector<IvsAlarmRecord> alarms;
    if (!ConvertAnalyseEvents(text, alarms)) {
        return;
    }
    // On the heap, because about 2.8 MB would overrun the usual 1 MB thread stack on Windows. The
    // buffer is reused for all batches: 150 alarms go out as 64, 64 and 22.
    auto batch = std::make_unique<char[]>(kAlarmBatchBytes);
    for (size_t first = 0; first < alarms.size(); first += kAlarmBatch) {
        const int32_t count = static_cast<int32_t>(std::min<size_t>(kAlarmBatch, alarms.size() - first));
        // Cleared each round, since the full size is always sent and a short last batch would
        // otherwise carry records of the one before.
        std::memset(batch.get(), 0, kAlarmBatchBytes);
        std::memcpy(batch.get(), &count, 4);
        std::memcpy(batch.get() + 4, &alarms[first], count * sizeof(IvsAlarmRecord));
        // Fires once a batch, with the first record's class index and first object, not once for
        // each alarm.
        alarmInfo_.Emit(alarms[first].classIndex, alarms[first].objects[0].objectId);
        Sketch::InputAlarmDataEx(&context_, port, 0, batch.get(), kAlarmBatchBytes);
    }
}

// A translation that does not fit leaves the key, cut to the buffer, and its length as it was.
int CIVSFrameAnalysis::TranslateCallback(const char* key, int keyLength, char* out, int* outLength, void* user) {
    auto* self = static_cast<CIVSFrameAnalysis*>(user);
    if (self == nullptr || key == nullptr || out == nullptr || outLength == nullptr || *outLength <= 0) {
        return 0;
    }
    // The key comes with a length, so it is copied to give Translate a terminated string; a
    // negative length counts as empty.
    const std::string name(key, static_cast<size_t>(std::max(0, keyLength)));
    const char* translated = self->translations_ && !self->translations_->Translate.empty()
                                 ? self->translations_->Translate(name.c_str())
                                 : nullptr;
    const std::string result = translated == nullptr ? name : translated;
    if (static_cast<int>(result.size()) > *outLength) {
        std::memcpy(out, name.data(), std::min<size_t>(name.size(), static_cast<size_t>(*outLength)));
        return 1;
    }
    // No terminator is written. On entry *outLength is the room in the buffer, on return the
    // length of the text.
    std::memcpy(out, result.data(), result.size());
    *outLength = static_cast<int>(result.size());
    return 1;
}

void CIVSFrameAnalysis::ExtraDrawCallback(int type, void* buffer, int length, void* user) {
    if (user != nullptr) {
        static_cast<CIVSFrameAnalysis*>(user)->OnExtraDraw(type, buffer, length);
    }
}

wpRect CIVSFrameAnalysis::NodeRect() const {
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(nodeIndex_)
                                                               : wpRect{0, 0, 0, 0};
}

void CIVSFrameAnalysis::OnExtraDraw(int type, void* buffer, int length) {
    const int port = port_;
    // One snapshot serves both passes, so a setting changed in between cannot make the dots and
    // the shapes of one buffer disagree.
    const COverlayExtraDraw::Settings settings = extra_.Snapshot();
    // A false result ends the handling here: the buffer is neither published nor drawn as shapes.
    if (!extra_.DrawDots(port, type, buffer, length, settings)) {
        return;
    }
    if (!publisher_.empty()) {
        publisher_(type, buffer, length);
    }
    const bool fullScreen = display_ && !display_->IsFullScreen.empty() && display_->IsFullScreen();
    extra_.DrawShapes(port, type, buffer, length, settings, NodeRect(), fullScreen);
}

// Bids for the click whatever the state; whether it has any effect is decided in OnLButtonDown.
bool CIVSFrameAnalysis::AcceptLButtonDown(int, WinEventArgs*, int* bid, int*) {
    if (bid != nullptr) {
        *bid = 2;
    }
    return true;
}

int CIVSFrameAnalysis::OnLButtonDown(WinEventArgs* event, int) {
    if (!drawingWanted_ || event == nullptr || port_ <= 0) {
        return 1;
    }
    const long width = event->windowRect.right - event->windowRect.left;
    const long height = event->windowRect.bottom - event->windowRect.top;
    if (width <= 0 || height <= 0) {
        return 1;
    }
    const int range = coordinateRange_;
    SketchlayApi::IvsHitRecord record{};
    // Maps the pointer from window to drawer coordinates, rounding to the nearest: x = 480 in a
    // window 1920 wide with range 8191 gives 2047.75 + 0.5, cut to 2048. The size check above
    // keeps the divisor positive.
    record.xOrObjectId = static_cast<int32_t>(static_cast<double>(range) * event->x / width + 0.5);
    record.y = static_cast<int32_t>(static_cast<double>(range) * event->y / height + 0.5);
    // The record goes both ways: xOrObjectId holds the x coordinate going in and the object ID
    // coming back, so the position is gone after the call. A non-zero result ends the click
    // without a page event.
    if (Sketch::Ioctl(&context_, port_, 6, &record, sizeof(record)) != 0) {
        return 1;
    }
    int32_t classId = 0;
    std::memcpy(&classId, reinterpret_cast<const char*>(&record) + 96, 4);
    Json::Value params;
    params["channel"] = players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId_) : 0;
    params["objectID"] = record.xOrObjectId;
    params["classid"] = classId;
    // Page event "IPCManualTrack" {channel, objectID, classid}: an object clicked for the camera to track by hand.
    Foundation::FirePageEvent(&context_, "IPCManualTrack", params);
    return 1;
}

}  // namespace Avcore
