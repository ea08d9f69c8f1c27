// Lane counts over live video: rules and lane blocks handed in as the play library's analysis data,
// labels drawn through the window library stand-in's painter, whose call log the test reads; the
// frame being drawn comes from a play-library query the test answers.
#include "media/analytics/CTrafficFlowCtrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CSignal.h"
#include "framework/ComponentHelpers.h"
#include "media/overlays/tests/OverlayHost.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace {

using Ctrl = Avcore::CTrafficFlowCtrl;

std::atomic<int> g_frameKey{0};
// The lookup that was in place before the test's own. Resolve falls back on it, and TearDown puts
// it back.
Foundation::ResolveFunctionSlot g_libraries;
// Answers one kind of query, the one for the frame key, and fails for another kind or for a buffer
// under four bytes without touching the buffer or the returned size.
int QueryInfo(int, int kind, char* buffer, int size, int* returned) {
    if (kind != 4 || size < 4) {
        return 0;
    }
    const int key = g_frameKey;
    std::memcpy(buffer, &key, 4);
    *returned = 4;
    return 1;
}
// Replaces a single function of the play library and passes other names on. Both module and name
// must match, and while no lookup is saved the answer is null.
void* Resolve(const char* module, const char* name) {
    if (std::strcmp(module, "Sdkshelf\\Reelcast") == 0 && std::strcmp(name, "REEL_QueryInfo") == 0) {
        return reinterpret_cast<void*>(&QueryInfo);
    }
    return g_libraries.empty() ? nullptr : g_libraries(module, name);
}

struct Captions {
    const char* Translate(const char* key) {
        // The unit begins with a blank, which separates it from the number in "12 veh". A key that
        // is not known comes back as it was given.
        return std::strcmp(key, "com.CarNum") == 0 ? "Cars"
               : std::strcmp(key, "ivs.Uint") == 0 ? " veh"
                                                   : key;
    }
};

// A lane block: tag 81, six bytes, then one 16-byte entry per count.
std::vector<char> LaneBlock(const std::vector<int>& counts, uint16_t tag = 81) {
    std::vector<char> block(8, 0);
    // Low byte first, as for the counts below: 300 is stored as 44 and 1, since 44 + 1 * 256 =
    // 300. The first byte of an entry is its length, so the first entry's length is at byte 8 and
    // the second's at 8 + 16 = 24.
    block[0] = static_cast<char>(tag & 0xFF);
    block[1] = static_cast<char>(tag >> 8);
    for (int count : counts) {
        std::vector<char> entry(16, 0);
        entry[0] = 16;
        entry[8] = static_cast<char>(count & 0xFF);
        entry[9] = static_cast<char>(count >> 8);
        block.insert(block.end(), entry.begin(), entry.end());
    }
    return block;
}

std::string Rules(int count) {
    std::string text = R"({"VideoAnalyseRule":[)";
    for (int i = 0; i < count; ++i) {
        // Spreads the lanes sideways so that they do not overlap: the first starts at 1000, the
        // second at 3000. A count of 0 gives a well-formed text with an empty rule list, not a
        // broken one.
        const int x = 1000 + 2000 * i;
        text += std::string(i == 0 ? "" : ",") + R"({"Name":"L)" + std::to_string(i + 1) +
                R"(","Type":"TrafficFlowStat","Config":{"DetectRegion":[[)" + std::to_string(x) + ",2000],[" +
                std::to_string(x + 500) + ",6000],[" + std::to_string(x + 200) + ",7000]]}}";
    }
    return text + "]}";
}

class TrafficFlowCtrlTest : public OverlayTesting::OverlayHost {
  protected:
    static constexpr int kPlayer = 7;

    void SetUp() override {
        if (!UseWindowLibrary()) {
            GTEST_SKIP() << "the window library is not built";
        }
        // Must be saved before the slot is bound to Resolve, or Resolve would end up calling
        // itself. By now the saved lookup already serves the window library.
        g_libraries = context_.ResolveFunction;
        context_.ResolveFunction.bind(&Resolve);
        g_frameKey = 0;
        registries_.Signals().RegisterSignal("IvsRuleEnableSignal", &ruleEnable_);
        auto texts = RegisterEmpty<Partsdeck::ITranslationTableSet>();
        texts->Translate.bind(&captions_, &Captions::Translate);
        ctrl_ = new Ctrl(&context_);
        RegisterObject(ctrl_);
        StartUp();
        clearLog_ = reinterpret_cast<Panekit::Fn::TestClearCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_ClearCallLog"));
        callLog_ = reinterpret_cast<Panekit::Fn::TestCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_CallLog"));
        ASSERT_NE(callLog_, nullptr);
    }
    // The host's own lookup comes back before the libraries are let go: the fixture's window view
    // is destroyed through it afterwards.
    void TearDown() override {
        // After a skipped SetUp nothing was saved, and copying the empty slot would wipe out the
        // host's lookup.
        if (!g_libraries.empty()) {
            context_.ResolveFunction = g_libraries;
        }
        g_libraries.clear();
    }

    void Enable(bool on, int player = kPlayer) { ruleEnable_.Emit(player, on); }
    // Hands the bytes to the handler registered for the player and returns its answer. Without
    // such a handler the result is false, the same as for refused data. Type 5 carries the rule
    // text and type 16 a lane block.
    bool Data(long type, std::vector<char> bytes, long key = 0, int player = kPlayer) {
        for (auto& [id, handler] : fakes_.dataHandlers) {
            if (id == player) {
                return handler(player, bytes.data(), type, static_cast<long>(bytes.size()), key, nullptr);
            }
        }
        return false;
    }
    bool Rules(int count) {
        // The leading "::" is needed because this method hides the free function of the same name.
        const std::string text = ::Rules(count);
        return Data(5, std::vector<char>(text.begin(), text.end()));
    }
    // The texts drawn at the last frame, each with its pen size.
    std::vector<std::string> DrawnTexts(int width = 1024, int frameKey = 0) {
        fakes_.screenRects[fakes_.selectedWindow] = wpRect{0, 0, static_cast<float>(width), 576};
        g_frameKey = frameKey;
        // Emptied right before drawing, so the log holds one frame and nothing left from earlier
        // ones.
        clearLog_();
        DrawFrame();
        // Asked twice: with no buffer the library tells the size it needs, and the second call
        // fills the string, which is then cut to the length really written.
        std::string log(static_cast<std::size_t>(callLog_(nullptr, 0)), '\0');
        log.resize(static_cast<std::size_t>(callLog_(log.data(), static_cast<int>(log.size()))));
        std::vector<std::string> texts;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("DrawTextAt", 0) == 0) {
                const std::size_t pen = line.find("pen ");
                std::istringstream parts(line.substr(pen + 4));
                float r, g, b, a, size;
                parts >> r >> g >> b >> a >> size;
                const std::size_t quote = line.find('"');
                // The size is written in tenths, rounded to the nearest: 28.28 becomes 282.8 + 0.5
                // and so 283. This keeps the comparison free of float noise.
                texts.push_back(line.substr(quote + 1, line.find('"', quote + 1) - quote - 1) + " @" +
                                std::to_string(static_cast<int>(size * 10 + 0.5)));
            }
        }
        return texts;
    }

    Foundation::CSignal2<int, bool> ruleEnable_;
    Captions captions_;
    Ctrl* ctrl_ = nullptr;
    Panekit::Fn::TestClearCallLog clearLog_ = nullptr;
    Panekit::Fn::TestCallLog callLog_ = nullptr;
};

TEST_F(TrafficFlowCtrlTest, EachLaneIsLabelledWithItsRuleNameAndCountInAPenSizedByTheWindow) {
    Enable(true);
    ASSERT_TRUE(Rules(2));
    ASSERT_TRUE(Data(16, LaneBlock({12, 3})));
    struct Case {
        int width;
        int tenthsOfSize;
    } cases[] = {{1024, 200}, {2048, 283}, {4096, 400}, {6000, 400}};
    for (const Case& c : cases) {
        const std::vector<std::string> texts = DrawnTexts(c.width);
        const std::string size = " @" + std::to_string(c.tenthsOfSize);
        ASSERT_EQ(texts, (std::vector<std::string>{"L1:Cars:12 veh" + size, "L2:Cars:3 veh" + size}))
            << c.width;
    }
}

TEST_F(TrafficFlowCtrlTest, ATextWiderThanTheWindowIsWrittenSmallerToFit) {
    Enable(true);
    ASSERT_TRUE(Rules(2));
    // The first text is scaled by 40 / 41.5, which takes 3.95 down to about 3.81 and is noted as
    // 38. The second fits as it is and keeps 3.95, noted as 40.
    ASSERT_TRUE(Data(16, LaneBlock({12, 3})));
    // At 40 pixels the pen is 3.95 high: 14 characters are 41.5 pixels wide, 13 are 38.5.
    EXPECT_EQ(DrawnTexts(40), (std::vector<std::string>{"L1:Cars:12 veh @38", "L2:Cars:3 veh @40"}));
}

TEST_F(TrafficFlowCtrlTest, LanesPairWithRecordsByPositionUpToTheShorterList) {
    Enable(true);
    ASSERT_TRUE(Rules(3));
    ASSERT_TRUE(Data(16, LaneBlock({5, 6})));
    EXPECT_EQ(DrawnTexts().size(), 2u);
}

TEST_F(TrafficFlowCtrlTest, FiveFramesAreKeptAndDrawingDropsTheOlderOnes) {
    Enable(true);
    ASSERT_TRUE(Rules(1));
    // Counts are ten times the key, so a drawn count tells which frame was used. Seven frames come
    // in and the two oldest, 1 and 2, are dropped.
    for (int key = 1; key <= 7; ++key) {
        ASSERT_TRUE(Data(16, LaneBlock({key * 10}), key));
    }
    EXPECT_EQ(ctrl_->KeptFrames(kPlayer), (std::vector<int>{3, 4, 5, 6, 7}));
    // Frame 5 is being drawn, so its own count of 50 is shown and 3 and 4 go. Frame 99 has no
    // counts, so the newest kept ones, of frame 7, stand in for it.
    EXPECT_EQ(DrawnTexts(1024, 5), std::vector<std::string>{"L1:Cars:50 veh @200"});
    EXPECT_EQ(ctrl_->KeptFrames(kPlayer), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(DrawnTexts(1024, 99), std::vector<std::string>{"L1:Cars:70 veh @200"}) << "the newest stays";
    EXPECT_EQ(ctrl_->KeptFrames(kPlayer), std::vector<int>{7});
    ASSERT_TRUE(Data(16, LaneBlock({1}), 2));
    EXPECT_EQ(ctrl_->KeptFrames(kPlayer), (std::vector<int>{2, 7}))
        << "an older frame is still taken while room is left";
}

TEST_F(TrafficFlowCtrlTest, NothingIsDrawnAfterARestartUntilRulesArriveAgain) {
    Enable(true);
    ASSERT_TRUE(Rules(1));
    ASSERT_TRUE(Data(16, LaneBlock({4})));
    EXPECT_EQ(DrawnTexts().size(), 1u);
    Enable(false);
    EXPECT_TRUE(fakes_.draws.empty());
    EXPECT_TRUE(fakes_.dataHandlers.empty());
    Enable(true);
    Enable(true);
    EXPECT_EQ(fakes_.draws.size(), 1u) << "a second enable keeps one connection";
    // The block is accepted and kept although no rules are there to label it; the restart dropped
    // the old rules.
    ASSERT_TRUE(Data(16, LaneBlock({4})));
    EXPECT_TRUE(DrawnTexts().empty()) << "no rules since the restart";
    ASSERT_TRUE(Rules(1));
    EXPECT_EQ(DrawnTexts().size(), 1u);
    ASSERT_TRUE(Rules(0));
    EXPECT_FALSE(ctrl_->HasRules(kPlayer)) << "a rule text without rules forgets the player";
    EXPECT_TRUE(DrawnTexts().empty());
}

TEST_F(TrafficFlowCtrlTest, BadDataChangesNothing) {
    Enable(0 == 1, 0);
    Enable(true, 0);
    EXPECT_TRUE(fakes_.draws.empty()) << "player 0 is nobody";
    Enable(true);
    ASSERT_TRUE(Rules(1));
    const std::string broken = R"({"VideoAnalyseRule": [)";
    EXPECT_FALSE(Data(5, std::vector<char>(broken.begin(), broken.end())));
    EXPECT_TRUE(ctrl_->HasRules(kPlayer)) << "a text that does not convert keeps the rules";
    // The wrong tag is refused as a whole, so not even an empty frame is kept.
    EXPECT_FALSE(Data(16, LaneBlock({4}, 80)));
    EXPECT_TRUE(ctrl_->KeptFrames(kPlayer).empty());
}

TEST(TrafficLaneBlockTest, EntriesEndAtAShortEntryOrAtThePayload) {
    struct Case {
        const char* what;
        std::vector<char> block;
        std::size_t records;
    } cases[] = {
        {"two entries", LaneBlock({1, 2}), 2},
        {"another tag", LaneBlock({1, 2}, 82), 0},
        {"header only", LaneBlock({}), 0},
        {"an entry shorter than 16",
         [] {
             auto b = LaneBlock({1, 2});
             // Shortens the length of the first entry to 15. Splitting stops there, so the intact
             // second entry is not reached either.
             b[8] = 15;
             return b;
         }(),
         0},
        {"an entry past the payload",
         [] {
             auto b = LaneBlock({1, 2});
             // The second entry claims 40 bytes while 40 - 24 = 16 are left; the first one still
             // counts.
             b[24] = 40;
             return b;
         }(),
         1},
        {"a cut second entry",
         [] {
             auto b = LaneBlock({1, 2});
             // One byte less leaves 15 of the 16 bytes that the second entry claims.
             b.resize(b.size() - 1);
             return b;
         }(),
         1},
    };
    for (const Case& c : cases) {
        const auto records =
            Ctrl::SplitLaneBlock(reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size());
        EXPECT_EQ(records.size(), c.records) << c.what;
    }
    const auto block = LaneBlock({300});
    EXPECT_EQ(Ctrl::SplitLaneBlock(reinterpret_cast<const uint8_t*>(block.data()), block.size())[0].Count(),
              300);
}

TEST(TrafficLanePlacementTest, TheLabelStaysInsideTheWindow) {
    // A window of 8191 pixels each way maps grid points onto pixels.
    const float w = 8191;
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> points;
        float textWidth;
        Ctrl::Placement expected;
    } cases[] = {
        {"right of the lane", {{100, 4000}, {3000, 5000}}, 50, {3000, 5000, 3030, 4980, 3030, 4980}},
        {"overflow 60 goes left", {{100, 4000}, {8181, 5000}}, 40, {100, 4000, 70, 4020, 30, 4020}},
        {"overflow 35 goes left", {{100, 4000}, {8181, 5000}}, 15, {100, 4000, 70, 4020, 55, 4020}},
        {"overflow 25 moves 25 left", {{100, 4000}, {8181, 5000}}, 5, {8181, 5000, 8186, 4980, 8186, 4980}},
        {"overflow 30 comes back inside",
         {{100, 4000}, {8181, 5000}},
         10,
         {8181, 5000, 8181, 4980, 8181, 4980}},
        {"near the top goes below", {{100, 4000}, {3000, 10}}, 50, {3000, 10, 3030, 30, 3030, 30}},
        {"near the bottom goes above", {{100, 4000}, {3000, 8185}}, 50, {3000, 8185, 3030, 8165, 3030, 8165}},
        {"left of the window comes back right",
         {{10, 4000}, {8181, 5000}},
         40,
         {10, 4000, 40, 4020, 40, 4020}},
        {"too wide for either side comes back inside",
         {{700, 4000}, {1600, 5000}},
         8000,
         {700, 4000, 191, 4020, 191, 4020}},
    };
    for (const Case& c : cases) {
        Ctrl::LaneRule rule{"L", c.points};
        const Ctrl::Placement p = Ctrl::Place(rule, w, w, c.textWidth, 12);
        // Compared as lists so that a failure names the case and the position of the wrong value;
        // both lists must keep the same order.
        const float got[] = {p.startX, p.startY, p.endX, p.endY, p.textX, p.textY};
        const float want[] = {c.expected.startX, c.expected.startY, c.expected.endX,
                              c.expected.endY,   c.expected.textX,  c.expected.textY};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(got[i], want[i]) << c.what << " value " << i;
        }
    }
}

}  // namespace
