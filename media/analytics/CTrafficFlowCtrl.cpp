/*
 * Collects a followed player's lane rules and lane counts as its stream is decoded, and paints
 * them as labels when its window is drawn. OnRuleEnable joins the player's draw and data signals;
 * OnDecodedData then fills rules_ and counts_ by player ID; OnDraw finds the window's active
 * player and hands both to DrawLabels, and draws nothing until both are there. A rule and a record
 * belong together by position alone: the first rule takes the first record. lock_ guards rules_,
 * counts_ and enabled_ and is held through the painting.
 */
#include "media/analytics/CTrafficFlowCtrl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "interfaces/WindowViewRects.h"
#include "media/events/AnalyseConverter.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

// A rule coordinate of 8191 lands on the window's far edge; in a window 1000 pixels wide, x = 4096
// becomes about 500.
constexpr float kGridMax = 8191.0F;
constexpr float kLeader = 30.0F;
constexpr float kRise = 20.0F;
constexpr std::size_t kTextLimit = 255;
constexpr Panekit::wpColor kLineColour{0, 0, 255, 0};
constexpr Panekit::wpColor kBoxColour{0, 0, 255, 0.5F};
constexpr std::size_t kBlockHeader = 8;

using DrawHandler = Partsdeck::IPlayerMgrSet::DrawHandler;
using DataHandler = Partsdeck::IPlayerMgrSet::DecodedFrameHandler;

// The limit counts bytes, not characters.
std::string Cut(std::string text) {
    if (text.size() > kTextLimit) {
        text.resize(kTextLimit);
    }
    return text;
}

// The shape a lane rule is drawn with: its region, else its line.
CTrafficFlowCtrl::LaneRule RuleOf(const IvsRuleRecord& record) {
    CTrafficFlowCtrl::LaneRule rule;
    // strnlen stops at the array's size, so a name that fills the array without a terminator is
    // still read within bounds.
    rule.name.assign(record.name, strnlen(record.name, sizeof record.name));
    const bool region = record.regionCount > 0;
    const IvsPoint* points = region ? record.regionPoints : record.linePoints;
    // The cap keeps the loop inside the point arrays whatever count the record carries; a count of
    // zero or less gives a rule without points.
    const int count = std::min(region ? record.regionCount : record.lineCount, kMaxPolygonPoints);
    for (int i = 0; i < count; ++i) {
        rule.points.emplace_back(points[i].x, points[i].y);
    }
    return rule;
}

}  // namespace

CTrafficFlowCtrl::CTrafficFlowCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CTrafficFlowCtrl::OnImplComLoaded));
    bindings_.Connect("ImplComPreRelease",
                      fastdelegate::FastDelegate0<>(this, &CTrafficFlowCtrl::OnPreRelease));
}

// The players still followed stop calling first: a play thread must not reach a destroyed object.
CTrafficFlowCtrl::~CTrafficFlowCtrl() {
    bindings_.Release();
    std::vector<int> followed;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The IDs are copied because OnRuleEnable takes lock_ itself and erases from enabled_:
        // calling it under the lock would deadlock, and walking enabled_ directly would break the
        // iteration.
        followed = std::vector<int>(enabled_.begin(), enabled_.end());
    }
    for (int playerId : followed) {
        OnRuleEnable(playerId, false);
    }
    std::lock_guard<std::mutex> guard(lock_);
    rules_.clear();
    counts_.clear();
}

void CTrafficFlowCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    // Connected after players_ is fetched. With players_ empty, OnRuleEnable would only note the
    // player in enabled_, and the next enable would then count as joined and connect nothing.
    bindings_.Connect("IvsRuleEnableSignal",
                      fastdelegate::FastDelegate2<int, bool>(this, &CTrafficFlowCtrl::OnRuleEnable));
}

// The caller holds lock_.
void CTrafficFlowCtrl::DropPlayer(int playerId) {
    rules_.erase(playerId);
    counts_.erase(playerId);
}

// The player's signals are joined and left outside the lock: a draw in flight may wait for it.
void CTrafficFlowCtrl::OnRuleEnable(int playerId, bool enable) {
    if (playerId <= 0) {
        return;
    }
    bool joined = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Enabling again also clears the data, so no label shows until new rules and new counts
        // have arrived.
        DropPlayer(playerId);
        joined = enabled_.count(playerId) != 0;
        if (enable) {
            enabled_.insert(playerId);
        } else {
            enabled_.erase(playerId);
        }
    }
    // A second enable keeps the one connection.
    if (!players_ || (enable && joined)) {
        return;
    }
    // Both delegates name the same object and methods on every call, so the pair handed over on
    // leaving equals the pair that was joined.
    const DrawHandler draw(this, &CTrafficFlowCtrl::OnDraw);
    const DataHandler data(this, &CTrafficFlowCtrl::OnDecodedData);
    if (enable) {
        if (!players_->ConnectDraw.empty()) {
            players_->ConnectDraw(playerId, draw, nullptr);
        }
        if (!players_->ConnectDecodedFrame.empty()) {
            players_->ConnectDecodedFrame(playerId, data);
        }
        return;
    }
    if (!players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(playerId, data);
    }
    if (!players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId, draw);
    }
}

std::vector<CTrafficFlowCtrl::LaneRecord> CTrafficFlowCtrl::SplitLaneBlock(const uint8_t* data,
                                                                           std::size_t length) {
    std::vector<LaneRecord> records;
    // The tag is read low byte first, so a lane block begins with the bytes 81, 0. The first entry
    // follows the 8-byte header.
    if (data == nullptr || length < kBlockHeader || (data[0] | (data[1] << 8)) != kLaneBlockTag) {
        return records;
    }
    std::size_t at = kBlockHeader;
    while (at + 2 <= length) {
        // An entry opens with its own length, which counts those two bytes as well. In a 44-byte
        // block with entries of 20 and 16 bytes, they start at 8 and 28, and the walk ends at 44.
        // Refusing lengths under 16 also means that a zero length cannot loop forever.
        const std::size_t entry = static_cast<std::size_t>(data[at] | (data[at + 1] << 8));
        // Each entry's own length is checked against the payload before its start is copied.
        if (entry < kLaneRecordSize || at + entry > length) {
            break;
        }
        LaneRecord record{};
        std::memcpy(record.bytes, data + at, kLaneRecordSize);
        records.push_back(record);
        at += entry;
    }
    return records;
}

bool CTrafficFlowCtrl::OnDecodedData(int playerId, char* data, long type, long length, long frameKey,
                                     void* /*user*/) {
    if (data == nullptr || length <= 0) {
        return false;
    }
    if (type == kRulesData) {
        IvsRuleList list{};
        bool drawFlag = true;
        // The payload comes with a length, while the converter takes a C string; the copy supplies
        // the terminator.
        const std::string text(data, static_cast<std::size_t>(length));
        if (!ConvertAnalyseRules(text.c_str(), list, drawFlag)) {
            FreeAnalyseRules(list);
            return false;
        }
        auto rules = std::make_shared<RuleList>();
        for (int i = 0; i < list.count && list.records != nullptr; ++i) {
            // A rule without points is kept too: dropping it would shift every later rule onto
            // another lane's record.
            rules->push_back(RuleOf(list.records[i]));
        }
        // RuleOf has copied names and points, so the list can go before the lock is taken. A
        // failed conversion returns earlier and leaves the player's previous rules in place.
        FreeAnalyseRules(list);
        std::lock_guard<std::mutex> guard(lock_);
        if (rules->empty()) {
            DropPlayer(playerId);
        } else {
            rules_[playerId] = std::move(rules);
        }
        return true;
    }
    if (type != kLaneData) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    if (static_cast<std::size_t>(length) < 2 || (bytes[0] | (bytes[1] << 8)) != kLaneBlockTag) {
        return false;
    }
    const std::vector<LaneRecord> records = SplitLaneBlock(bytes, static_cast<std::size_t>(length));
    const int key = static_cast<int>(frameKey);
    std::lock_guard<std::mutex> guard(lock_);
    std::map<int, std::vector<LaneRecord>>& frames = counts_[playerId];
    // Blocks with the same frame key add to one set, in order of arrival.
    frames.try_emplace(key);
    if (frames.size() > kKeptFrames) {
        // The smallest key goes, which may be the one just added. With 10 to 14 kept, 15 pushes
        // out 10, but a late 9 is itself removed; hence the new lookup below, and its records are
        // discarded.
        frames.erase(frames.begin());
    }
    auto found = frames.find(key);
    if (found != frames.end()) {
        found->second.insert(found->second.end(), records.begin(), records.end());
    }
    return true;
}

std::vector<int> CTrafficFlowCtrl::KeptFrames(int playerId) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<int> keys;
    auto found = counts_.find(playerId);
    if (found != counts_.end()) {
        for (const auto& [key, records] : found->second) {
            keys.push_back(key);
        }
    }
    return keys;
}

bool CTrafficFlowCtrl::HasRules(int playerId) const {
    std::lock_guard<std::mutex> guard(lock_);
    return rules_.count(playerId) != 0;
}

std::string CTrafficFlowCtrl::Translate(const char* key) const {
    if (!texts_ || texts_->Translate.empty()) {
        return "";
    }
    // A null text becomes an empty string, since building a std::string from a null pointer is
    // undefined.
    const char* text = texts_->Translate(key);
    return text == nullptr ? "" : text;
}

bool CTrafficFlowCtrl::OnDraw(int windowId, long port, HDC dc) {
    const int playerId =
        players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(windowId) : 0;
    int frameKey = 0;
    int returned = 0;
    if (Foundation::CallReelQueryInfo(&context_, static_cast<int>(port), 4,
                                      reinterpret_cast<char*>(&frameKey), sizeof frameKey, &returned) == 0) {
        // With key 0, DrawLabels discards no set whose key is 0 or more and shows the oldest one
        // kept.
        frameKey = 0;
    }
    std::lock_guard<std::mutex> guard(lock_);
    auto frames = counts_.find(playerId);
    auto rules = rules_.find(playerId);
    // DrawLabels reads the first frame set without a check, so an empty map must stop here.
    if (frames == counts_.end() || frames->second.empty() || rules == rules_.end() || !rules->second) {
        return false;
    }
    DrawLabels(windowId, *rules->second, frames->second, frameKey, dc);
    return true;
}

CTrafficFlowCtrl::Placement CTrafficFlowCtrl::Place(const LaneRule& rule, float width, float height,
                                                    float textWidth, float textHeight) {
    // The rule must have at least one point. Where several share the extreme x, the first one
    // counts.
    std::pair<int, int> left = rule.points.front();
    std::pair<int, int> right = rule.points.front();
    for (const auto& point : rule.points) {
        if (point.first < left.first) {
            left = point;
        }
        if (point.first > right.first) {
            right = point;
        }
    }
    const float ax = static_cast<float>(left.first) * width / kGridMax;
    const float ay = static_cast<float>(left.second) * height / kGridMax;
    const float bx = static_cast<float>(right.first) * width / kGridMax;
    const float by = static_cast<float>(right.second) * height / kGridMax;
    Placement p{bx, by, bx + kLeader, by - kRise, bx + kLeader, by - kRise};
    // How far the text would pass the right edge. In a width of 1000 with the rightmost point at
    // 900, a 90-pixel text gives 20 and slides left to 910; a 200-pixel text gives 130 and moves
    // to the left of the lane. Exactly 30 is left to KeepInside.
    const float overflow = bx + kLeader + textWidth - width;
    if (overflow > 0) {
        if (overflow > kLeader) {
            p = Placement{ax, ay, ax - kLeader, ay + kRise, ax - kLeader - textWidth, ay + kRise};
        } else if (overflow < kLeader) {
            p.endX -= overflow;
            p.textX -= overflow;
        }
    }
    // The vertical steps run in order, and the later one wins. With the lane point at y = 30 and a
    // text 40 high, the label goes below, to 50; in a window 80 high that ends at 90, so it goes
    // back up to 10.
    if (p.startY - textHeight - kRise < 0) {
        p.endY = p.textY = p.startY + kRise;
    }
    if (p.endX < 0 || p.textX < 0) {
        p.endX = p.textX = p.startX + kLeader;
    }
    if (textHeight + p.endY > height) {
        p.endY = p.textY = p.startY - kRise;
    }
    KeepInside(p, width, height, textWidth, textHeight);
    return p;
}

// What the steps above still leave over an edge (a window narrower than the lane's leader and text)
// comes back inside; the leader's end moves with the text.
void CTrafficFlowCtrl::KeepInside(Placement& p, float width, float height, float textWidth,
                                  float textHeight) {
    // A text wider than the window gives a negative upper limit, and the outer max then pins it to
    // the left edge. Otherwise, in a width of 200, a 150-pixel text at 100 moves by -50. The
    // leader's start stays on the lane.
    const float dx = std::max(0.0F, std::min(p.textX, width - textWidth)) - p.textX;
    const float dy = std::max(0.0F, std::min(p.textY, height - textHeight)) - p.textY;
    p.textX += dx;
    p.endX += dx;
    p.textY += dy;
    p.endY += dy;
}

void CTrafficFlowCtrl::DrawLabels(int windowId, const RuleList& rules,
                                  std::map<int, std::vector<LaneRecord>>& frames, int frameKey, HDC dc) {
    // Drops sets older than the frame on screen but keeps at least one. With keys 10, 12 and 14,
    // frame 12 shows 12, frame 13 shows 14, and frame 20 still shows 14.
    while (frames.size() > 1 && frames.begin()->first < frameKey) {
        frames.erase(frames.begin());
    }
    const std::vector<LaneRecord>& records = frames.begin()->second;
    if (!display_ || display_->GetWindowDisplayRect.empty() || display_->GetWindowRenderer.empty()) {
        return;
    }
    const wpRect rect = Partsdeck::WindowViewRects::DrawRect(display_.get(), windowId);
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    Panekit::wpPen pen{255, 255, 255, 0, 40, "Tahoma"};
    if (static_cast<int>(width) < 4096) {
        // The size follows the square root of the width: 1024 pixels give 40 * sqrt(0.25) = 20.
        // The max keeps a negative width out of sqrt.
        pen.size = 40.0F * std::sqrt(std::max(width, 0.0F) / 4096.0F);
    }
    Panekit::IWindowRender* painter = display_->GetWindowRenderer(windowId, dc);
    if (painter == nullptr) {
        return;
    }
    const wpRect clip{0, 0, width, height};
    const std::string caption = Translate("com.CarNum");
    const std::string unit = Translate("ivs.Uint");
    // Rules or records beyond the shorter list get no label.
    for (std::size_t i = 0; i < rules.size() && i < records.size(); ++i) {
        if (rules[i].points.empty()) {
            continue;
        }
        // The unit is added after the first cut and is the first to be lost: 250 bytes plus a
        // 10-byte unit keep 5 bytes of it.
        const std::string text =
            Cut(Cut(rules[i].name + ":" + caption + ":" + std::to_string(records[i].Count())) + unit);
        float textWidth = 0;
        float textHeight = 0;
        // A copy for each label, so that shrinking one long text does not shrink those after it.
        Panekit::wpPen fitted = pen;
        painter->MeasureText(dc, &clip, &fitted, text.c_str(), &textWidth, &textHeight);
        // A text wider than the window is written smaller, so that all of it shows.
        if (textWidth > width && width > 0) {
            // At size 20, a 400-pixel text in a 300-pixel window drops to size 15. It is measured
            // again because Place and the box need the new extent.
            fitted.size *= width / textWidth;
            painter->MeasureText(dc, &clip, &fitted, text.c_str(), &textWidth, &textHeight);
        }
        const Placement p = Place(rules[i], width, height, textWidth, textHeight);
        painter->DrawLine(dc, &clip, Panekit::wpPoint{p.startX, p.startY}, Panekit::wpPoint{p.endX, p.endY},
                          0, 2.0F, kLineColour);
        painter->FillRectangle(dc, &clip, Panekit::wpPoint{p.textX, p.textY},
                               Panekit::wpPoint{p.textX + textWidth, p.textY + textHeight}, kBoxColour);
        painter->DrawTextAt(dc, Panekit::wpPoint{p.textX, p.textY}, &fitted, text.c_str(), 0, 1);
    }
}

}  // namespace Avcore
