#pragma once
// Per-lane vehicle counts over the live video of a window whose analysis rules are shown: one label
// per lane (rule name, caption and count) joined to the lane by a short leader line. The lane shapes
// come from the analysis rules of the stream, the counts from its lane-statistics blocks, one set per
// video frame; both arrive on the play library's thread and are drawn there.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CTrafficFlowCtrl {
  public:
    static constexpr uint16_t kLaneBlockTag = 81;
    static constexpr int kRulesData = 5;
    static constexpr int kLaneData = 16;
    static constexpr std::size_t kKeptFrames = 5;
    static constexpr std::size_t kLaneRecordSize = 16;

    // A lane rule: its name and its points on the 0..8191 grid.
    struct LaneRule {
        std::string name;
        std::vector<std::pair<int, int>> points;
    };
    // The first 16 bytes of one entry of a lane-statistics block.
    struct LaneRecord {
        uint8_t bytes[kLaneRecordSize];
        uint16_t Count() const { return static_cast<uint16_t>(bytes[8] | (bytes[9] << 8)); }
    };
    using RuleList = std::vector<LaneRule>;

    explicit CTrafficFlowCtrl(const ComponentContext* context);
    CTrafficFlowCtrl(const CTrafficFlowCtrl&) = delete;
    CTrafficFlowCtrl& operator=(const CTrafficFlowCtrl&) = delete;
    ~CTrafficFlowCtrl();

    // "IvsRuleEnableSignal": forgets the player's rules and counts, then follows or leaves its data.
    void OnRuleEnable(int playerId, bool enable);
    // Analysis data of a player, on the play library's thread.
    bool OnDecodedData(int playerId, char* data, long type, long length, long frameKey, void* user);
    // Every drawn frame of a window, on the play library's thread; true when labels were drawn.
    bool OnDraw(int windowId, long port, HDC dc);

    // The lane records of a player's block, split from the payload; none for a tag other than 81. An
    // entry shorter than 16 bytes or reaching past the payload ends the block.
    static std::vector<LaneRecord> SplitLaneBlock(const uint8_t* data, std::size_t length);
    // The frame keys kept for a player, oldest first.
    std::vector<int> KeptFrames(int playerId) const;
    bool HasRules(int playerId) const;

    struct Placement {
        float startX, startY;  // where the leader line starts, at the lane
        float endX, endY;      // where it ends
        float textX, textY;    // the text's top-left corner
    };
    // Where the label of a lane goes in a window of width x height pixels: right of the lane's
    // rightmost point, or left of its leftmost one when the text would leave the window by more than
    // the leader's 30 pixels; the text lies inside the window's edges whenever it fits in the window.
    static Placement Place(const LaneRule& rule, float width, float height, float textWidth,
                           float textHeight);

  private:
    static void KeepInside(Placement& p, float width, float height, float textWidth, float textHeight);
    void OnImplComLoaded();
    void OnPreRelease() {}
    void DropPlayer(int playerId);
    std::string Translate(const char* key) const;
    void DrawLabels(int windowId, const RuleList& rules, std::map<int, std::vector<LaneRecord>>& frames,
                    int frameKey, HDC dc);

    std::map<int, std::shared_ptr<const RuleList>> rules_;
    std::map<int, std::map<int, std::vector<LaneRecord>>> counts_;
    std::set<int> enabled_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    mutable std::mutex lock_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CTrafficFlowCtrl);
