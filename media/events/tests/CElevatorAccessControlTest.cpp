// The elevator door line: taken from the player's rule texts, drawn at each overlay paint.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "media/events/CElevatorAccessControl.h"
#include "media/events/tests/AnalysisHost.h"

namespace {

using namespace AnalysisTesting;

class CElevatorAccessControlTest : public AnalysisHost {
  protected:
    void SetUp() override {
        // The base comes first: it fills the context and creates analysisSet_, both used below.
        AnalysisHost::SetUp();
        display_.rect = wpRect{0, 0, 8191, 8191};  // grid and pixels coincide
        registries_.Signals().RegisterSignal("IvsDrawOpen", &drawOpen_);
        // The bindings and the translation are in place before the door line object exists, so
        // whenever it asks, it finds them.
        analysisSet_->IsRuleEnabled.bind(this, &CElevatorAccessControlTest::RuleEnabled);
        facts_.words["ivs.NonMotorDoor"] = "Door";
        door_ = std::make_unique<Avcore::CElevatorAccessControl>(&context_);
        // Emitted after the construction, because a signal reaches the handlers connected at that
        // moment. The second emit switches drawing on for the player.
        signals_.implComLoaded.Emit();
        drawOpen_.Emit(kPlayer, true);
    }
    void TearDown() override {
        // The door goes before the base withdraws the interfaces and methods it was built on.
        door_.reset();
        AnalysisHost::TearDown();
    }
    bool RuleEnabled(int player) { return player == kPlayer && rules_; }
    static std::string Rule(const std::string& region) {
        return R"({"Class":"ElevatorAccessControl","Config":{"DetectRegion":)" + region + "}}";
    }
    // Wraps the rule list in the object a type 5 packet carries, so a test passes the bare JSON
    // array.
    void Rules(const std::string& rules) { Packet(5, R"({"VideoAnalyseRule":)" + rules + "}"); }
    std::vector<Label> PaintLabels() {
        Paint();
        return display_.renderer.Take();
    }

    Foundation::CSignal2<int, bool> drawOpen_;
    // Answer of RuleEnabled for kPlayer; tests flip it between packets and paints.
    bool rules_ = true;
    std::unique_ptr<Avcore::CElevatorAccessControl> door_;
};

TEST_F(CElevatorAccessControlTest, TheTwoHighestPointsOfTheFirstDoorRuleFormTheLine) {
    // Higher means a smaller y. Of 100, 10 and 60 the two smallest are 10 and 60, so the line runs
    // from (50,10) to (80,60) and (0,100) is left out. The second rule's points lie higher still,
    // so they would show up if it were read.
    Rules("[" + Rule("[[0,100],[50,10],[80,60]]") + "," + Rule("[[1,1],[2,2]]") + "]");
    const std::vector<Label> labels = PaintLabels();
    ASSERT_EQ(labels.size(), 1u);
    const Label& line = labels[0];
    EXPECT_EQ(line.text, "Door");
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_EQ(line.points[0].x, 50.0f);
    EXPECT_EQ(line.points[0].y, 10.0f);
    EXPECT_EQ(line.points[1].x, 80.0f);
    EXPECT_EQ(line.points[1].y, 60.0f);
    EXPECT_EQ(line.size, 12);
    EXPECT_EQ(std::vector<float>({line.red, line.green, line.blue, line.alpha}),
              std::vector<float>({0.0f, 0.0f, 255.0f, 1.0f}));
    EXPECT_EQ(line.textFlag, 1);
    EXPECT_EQ(line.drawLine, 1);
}

// A second length beyond the packet (the play library stand-in hands over the frame key there) is
// cut to the packet's own length: the rule is read, nothing past the buffer.
TEST_F(CElevatorAccessControlTest, ARuleTextLengthBeyondThePacketIsCutToIt) {
    const std::string text = R"({"VideoAnalyseRule":[)" + Rule("[[0,100],[50,10],[80,60]]") + "]}";
    // A heap block of exactly the text's size with no terminating zero, so that a memory checker
    // notices a read beyond it. The emit claims 100000 bytes as second length.
    auto packet = std::make_unique<char[]>(text.size());
    std::memcpy(packet.get(), text.data(), text.size());
    players_.data.Emit(kPlayer, packet.get(), 5, static_cast<long>(text.size()), 100000, nullptr);
    EXPECT_EQ(PaintLabels().size(), 1u);
}

TEST_F(CElevatorAccessControlTest, OnePointKeepsTheLineAndANullRuleListRemovesIt) {
    Rules("[" + Rule("[[0,100],[50,10],[80,60]]") + "]");
    // One point makes no line, so the stored one stays: x is still 50, not 7.
    Rules("[" + Rule("[[7,7]]") + "]");
    std::vector<Label> labels = PaintLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].points[0].x, 50.0f);
    Packet(5, R"({"VideoAnalyseRule":null})");
    EXPECT_TRUE(PaintLabels().empty());
}

TEST_F(CElevatorAccessControlTest, WithRuleDrawingOffNoLineIsDrawnOrStored) {
    rules_ = false;
    Rules("[" + Rule("[[0,100],[50,10]]") + "]");
    EXPECT_TRUE(PaintLabels().empty());
    // Switching rules back on sends no new packet, so a line seen now could only come from the
    // packet received while they were off.
    rules_ = true;
    EXPECT_TRUE(PaintLabels().empty()) << "nothing was stored while rule drawing was off";
}

TEST_F(CElevatorAccessControlTest, AClosedPlayerOrDrawingLosesTheLine) {
    Rules("[" + Rule("[[0,100],[50,10]]") + "]");
    // Closing the player removes the stored line; the rules sent next store a new one, so that
    // switching drawing off is tested with a line present.
    players_.status.Emit(kNode, kPlayer, Partsdeck::IPlayerMgrSet::PlayerClosed,
                         Partsdeck::IPlayerMgrSet::PlayingSubState{});
    EXPECT_TRUE(PaintLabels().empty());
    Rules("[" + Rule("[[0,100],[50,10]]") + "]");
    drawOpen_.Emit(kPlayer, false);
    Paint();
    Rules("[" + Rule("[[0,100],[50,10]]") + "]");
    EXPECT_TRUE(display_.renderer.Take().empty()) << "disconnected from the player";
}

}  // namespace
