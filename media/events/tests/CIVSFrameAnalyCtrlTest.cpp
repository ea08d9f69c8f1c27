// The analysis overlay's control and the per-window overlay, driven through the page methods, the
// interface set and the player's signals, against the drawer and play library stand-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "media/core/DrawnPacketBound.h"
#include "media/events/CIVSFrameAnalyCtrl.h"
#include "media/events/tests/AnalysisHost.h"

namespace {

using namespace AnalysisTesting;

// Fixture that puts a fresh control on the analysis host for each test and records what it says
// through "IvsDrawOpen". Its members are public because the rows of ControlTable reach them
// through a CIVSFrameAnalyCtrlTest reference from inside a derived test class, where protected
// access would not compile.
class CIVSFrameAnalyCtrlTest : public AnalysisHost {
  public:
    void SetUp() override {
        AnalysisHost::SetUp();
        MakeCtrl();
    }
    void TearDown() override {
        // The control goes before the host is torn down, since it was built on the host's context
        // and its end still closes the drawer.
        ctrl_.reset();
        AnalysisHost::TearDown();
    }
    // Replaces the control, so one test can go through several. The order matters: the old control
    // is destroyed first, its page methods are cleared from the registry, and the new one is built
    // and taken through the two start signals before the test connects to "IvsDrawOpen". opens_ is
    // not cleared here, so entries from an earlier control stay in it.
    void MakeCtrl() {
        ctrl_.reset();
        registries_.ClearMethods();  // the page methods of the controller just gone
        ctrl_ = std::make_unique<Avcore::CIVSFrameAnalyCtrl>(&context_);
        signals_.interfaceInstantiation.Emit();
        signals_.implComLoaded.Emit();
        Foundation::Any any(
            fastdelegate::FastDelegate2<int, bool>(this, &CIVSFrameAnalyCtrlTest::OnDrawOpen));
        // A failed ASSERT leaves MakeCtrl but not the calling test, which would then run on
        // without its recorder.
        ASSERT_TRUE(context_.ConnectSignal("IvsDrawOpen", &any));
    }
    void OnDrawOpen(int player, bool open) { opens_.push_back({player, open}); }
    Json::Value Enable(bool on) {
        Json::Value params;
        params["enable"] = on;
        return params;
    }

    std::unique_ptr<Avcore::CIVSFrameAnalyCtrl> ctrl_;
    std::vector<std::pair<int, bool>> opens_;
};

// The same feed is tried before and after the switch: off, it answers false and there is no
// overlay object at all; on, it answers true even with a null second argument, and the drawer is
// open with its pens set.
TEST_F(CIVSFrameAnalyCtrlTest, OpeningFollowsTheSwitchAndSetsTheDrawersPensInOrder) {
    EXPECT_FALSE(analysisSet_->FeedIvsFrame(kNode, nullptr, kPlayer)) << "analysis is off";
    EXPECT_EQ(ctrl_->Overlay(kPlayer), nullptr);
    EXPECT_TRUE(DrawerCalls("SKETCH_Open").empty());

    EXPECT_TRUE(Call("SetIVSEnable", Enable(true)).asBool());
    EXPECT_TRUE(analysisSet_->FeedIvsFrame(kNode, nullptr, kPlayer));
    const std::string p = P();
    const std::vector<std::string> expected = {
        "SKETCH_Open(" + p + ")",
        "SKETCH_SetEnable(" + p + ",23,1)",
        "SKETCH_SetPen(" + p + ",1,0,2,0x00FF00)",
        "SKETCH_SetPen(" + p + ",2,0,2,0x0000FF)",
        "SKETCH_SetPen(" + p + ",3,0,2,0xFF0000)",
        "SKETCH_SetPen(" + p + ",17,0,2,0xFFCC00)",
        "SKETCH_SetPen(" + p + ",18,0,2,0x00D8E1)",
        "SKETCH_SetPen(" + p + ",19,0,2,0x00FF24)",
        "SKETCH_SetPen(" + p + ",20,0,2,0x0080FF)",
        "SKETCH_SetPen(" + p + ",21,0,2,0xFF80FF)",
    };
    // The open line is collected first and the matching set lines are appended in the order of the
    // log. Other SKETCH_Set calls made while opening are left out, so a new one of those does not
    // break the comparison, while an added, missing or reordered pen does.
    std::vector<std::string> calls = DrawerCalls("SKETCH_Open");
    for (const std::string& line : DrawerCalls("SKETCH_Set")) {
        if (line.rfind("SKETCH_SetEnable(" + p + ",23", 0) == 0 || line.rfind("SKETCH_SetPen", 0) == 0) {
            calls.push_back(line);
        }
    }
    EXPECT_EQ(calls, expected);
    // This track style belongs to the ZORA product, which has a test of its own below; the default
    // product must not send it.
    EXPECT_TRUE(DrawerCalls("SKETCH_SetTrackEx2Config(" + p + ",0,1,1,0)").empty());
    EXPECT_TRUE(analysisSet_->IsIVSEnabled(kPlayer));
    EXPECT_EQ(Overlay().open, 1);
    EXPECT_EQ(opens_.back(), std::make_pair(kPlayer, true));
}

TEST_F(CIVSFrameAnalyCtrlTest, TheZoraProductAddsItsPenAndTrackStyle) {
    // The product is set before the overlay opens, because the pens and the track style are sent
    // during the opening.
    facts_.product = "ZORA";
    Call("SetIVSEnable", Enable(true));
    ASSERT_TRUE(analysisSet_->FeedIvsFrame(kNode, nullptr, kPlayer));
    const std::vector<std::string> pens = DrawerCalls("SKETCH_SetPen(" + P() + ",18,");
    // Pen 18 is set twice: first with the common colour, then with the product's own. The later
    // call must be the product's, or the common colour would replace it.
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens[1], "SKETCH_SetPen(" + P() + ",18,0,2,0x00FF00)");
    EXPECT_EQ(DrawerCalls("SKETCH_SetTrackEx2Config(" + P() + ",0,1,1,0)").size(), 1u);
}

// Port 0 counts as no port: the feed fails although analysis is on, the drawer is left alone, and
// the failure is still reported as "not open" through IvsDrawOpen.
TEST_F(CIVSFrameAnalyCtrlTest, APlayerWithoutAPortNeverOpensTheDrawer) {
    players_.port = 0;
    Call("SetIVSEnable", Enable(true));
    EXPECT_FALSE(analysisSet_->FeedIvsFrame(kNode, nullptr, kPlayer));
    EXPECT_TRUE(DrawerCalls("SKETCH_Open").empty());
    EXPECT_EQ(opens_.back(), std::make_pair(kPlayer, false));
}

// Each row: what the page or the component does on an open overlay, and what must follow.
TEST_F(CIVSFrameAnalyCtrlTest, ControlTable) {
    // One row of the table. act works on an overlay that is already open with an empty drawer log,
    // so check sees just the calls that act caused.
    struct Row {
        const char* name;
        std::function<void(CIVSFrameAnalyCtrlTest&)> act;
        std::function<void(CIVSFrameAnalyCtrlTest&)> check;
    };
    const std::vector<Row> rows = {
        {"rules off also turns tracks off",
         [](auto& t) { EXPECT_TRUE(t.Call("SetRuleEnable", t.Enable(false)).asBool()); },
         [](auto& t) {
             // Switching the rules off has to reach three places: the overlay's own track flag,
             // the answer of the interface set, and the drawer, which gets one reset and a cleared
             // enable flag.
             EXPECT_FALSE(t.ctrl_->Overlay(kPlayer)->TrackDisplay());
             EXPECT_FALSE(t.analysisSet_->IsRuleEnabled(kPlayer));
             EXPECT_EQ(t.DrawerCalls("SKETCH_Reset(" + t.P() + ",1)").size(), 1u);
             EXPECT_EQ(t.Overlay().enables[3], 0);
         }},
        {"colour components are cut to 8 bits",
         [](auto& t) {
             Json::Value params;
             params["type"] = 4;
             params["red"] = 300;
             params["green"] = 0;
             params["blue"] = 1;
             EXPECT_TRUE(t.Call("SetIVSColor", params).asBool());
         },
         [](auto& t) {
             // Red 300 keeps its low 8 bits, 300 - 256 = 44 = 0x2C. The colour is packed with blue
             // highest and red lowest, so blue 1, green 0 and red 44 give 0x01002C.
             EXPECT_EQ(t.DrawerCalls("SKETCH_SetPen"),
                       std::vector<std::string>{"SKETCH_SetPen(" + t.P() + ",4,0,2,0x01002C)"});
         }},
        {"a channel no player shows changes nothing",
         [](auto& t) {
             // The page method still answers true for a channel without a player; the proof that
             // nothing happened is the empty drawer log.
             Json::Value params;
             params["channel"] = kChannel + 5;
             params["classID"] = "Normal";
             params["objectID"] = 9;
             EXPECT_TRUE(t.Call("SetMasterSlaveObject", params).asBool());
         },
         [](auto& t) { EXPECT_EQ(t.DrawerLog(), ""); }},
        {"pausing keeps the wish to draw",
         [](auto& t) { EXPECT_TRUE(t.Call("PauseSelectedWinIVS", Json::Value(Json::objectValue)).asBool()); },
         [](auto& t) {
             // The switch and the drawer's state are separate: after a pause IsIVSEnabled stays
             // true while the drawer is closed, which is what lets a later resume open it again.
             EXPECT_TRUE(t.analysisSet_->IsIVSEnabled(kPlayer));
             EXPECT_EQ(t.Overlay().open, 0);
             EXPECT_EQ(t.DrawerCalls("SKETCH_Close").size(), 1u);
         }},
        {"the zoom ending while analysis is off reports no drawing",
         [](auto& t) {
             t.Call("SetIVSEnable", t.Enable(false));
             // Cleared after the switch goes off, so the two entries expected below come from the
             // start and the end of the zoom alone. Both must say false, as the end of a zoom may
             // not open an overlay that is switched off.
             t.opens_.clear();
             char name[] = "localEnlarge";
             t.funcStatus_.Emit(name, kNode, true);
             t.funcStatus_.Emit(name, kNode, false);
         },
         [](auto& t) {
             const std::vector<std::pair<int, bool>> expected = {{kPlayer, false}, {kPlayer, false}};
             EXPECT_EQ(t.opens_, expected);
             EXPECT_TRUE(t.DrawerCalls("SKETCH_Open").empty());
         }},
        {"the zoom closes the drawer and its end opens it again",
         [](auto& t) {
             char name[] = "localEnlarge";
             t.funcStatus_.Emit(name, kNode, true);
             EXPECT_EQ(t.Overlay().open, 0);
             t.funcStatus_.Emit(name, kNode, false);
         },
         [](auto& t) {
             // The drawer is open again without another FeedIvsFrame; the end of the zoom is
             // enough while analysis is on.
             EXPECT_EQ(t.Overlay().open, 1);
             EXPECT_EQ(t.opens_.back(), std::make_pair(kPlayer, true));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a new control, so a switch, pause or zoom left by one row cannot
        // reach the next.
        MakeCtrl();
        Call("SetIVSEnable", Enable(true));
        ASSERT_TRUE(analysisSet_->FeedIvsFrame(kNode, nullptr, kPlayer));
        ClearDrawerLog();
        row.act(*this);
        row.check(*this);
        // Destroying the control here, not in the next MakeCtrl, lets the closing be checked for
        // each row, also for those that had closed the drawer themselves.
        ctrl_.reset();
        EXPECT_EQ(Overlay().open, 0) << "the drawer closes with the control";
    }
}

// Fixture for tests of an overlay that is already open. SetUp switches analysis on, feeds once to
// open the drawer, connects to "AlarmInfo" and then empties the log, so the counts in the tests
// start from zero.
class CIVSFrameAnalysisTest : public CIVSFrameAnalyCtrlTest {
  public:
    void SetUp() override {
        CIVSFrameAnalyCtrlTest::SetUp();
        Call("SetIVSEnable", Enable(true));
        ASSERT_TRUE(analysisSet_->FeedIvsFrame(kNode, nullptr, kPlayer));
        Foundation::Any any(fastdelegate::FastDelegate2<int, int>(this, &CIVSFrameAnalysisTest::OnAlarmInfo));
        ASSERT_TRUE(context_.ConnectSignal("AlarmInfo", &any));
        ClearDrawerLog();
    }
    // Notes the class, the object and how many alarm batches the drawer had already received at
    // that moment. That last number makes the order testable: "after 0" means the signal came
    // before the first batch.
    void OnAlarmInfo(int classIndex, int objectId) {
        std::lock_guard<std::mutex> lock(alarmsMutex_);
        alarmsSeen_.push_back(std::to_string(classIndex) + "/" + std::to_string(objectId) + " after " +
                              std::to_string(DrawerCalls("SKETCH_InputAlarmDataEx").size()));
    }
    // Dereferences without a check, so the overlay must exist; the feed in SetUp has created it.
    // Overlay(), by contrast, is used to look at the drawer's own state.
    Avcore::CIVSFrameAnalysis& Overlay7() { return *ctrl_->Overlay(kPlayer); }
    // Sends a left click in pixels of a 640 by 480 window to the first registered display handler.
    // The overlay must be open, as a paused one has no handler; the assertion guards front()
    // against an empty list.
    void Click(int x, int y) {
        WinEventArgs event{};
        event.kind = 5;
        event.windowKey = kNode;
        event.windowRect = wpRect{0, 0, 640, 480};
        event.x = x;
        event.y = y;
        ASSERT_FALSE(display_.handlers.empty());
        display_.handlers.front()->OnLButtonDown(&event, 2);
    }

    std::mutex alarmsMutex_;
    std::vector<std::string> alarmsSeen_;
};

constexpr const char* kLineRule =
    R"({"VideoAnalyseRule":[{"Class":"Normal","Type":"CrossLineDetection","Name":"door","Config":{"DetectLine":[[0,0],[8191,8191]]}}]})";

TEST_F(CIVSFrameAnalysisTest, JsonOverlaysRulesAndAlarmsGoTheirWays) {
    // The text holds a rule as well as lanes, and the lanes decide: it goes whole to the JSON call
    // and the rule inside is not fed a second time.
    Packet(5, R"({"Lanes":[1],"VideoAnalyseRule":[{"Class":"Normal","Type":"CrossLineDetection"}]})");
    EXPECT_EQ(DrawerCalls("SKETCH_InputJsonData").size(), 1u);
    EXPECT_TRUE(DrawerCalls("SKETCH_InputRuleDataEx").empty()) << "a lane overlay is not fed as rules";

    Packet(5, kLineRule);
    ASSERT_EQ(DrawerCalls("SKETCH_InputRuleDataEx").size(), 1u);
    EXPECT_EQ(DrawerCalls("SKETCH_InputRuleDataEx")[0].rfind("SKETCH_InputRuleDataEx(" + P() + ",1,1,", 0),
              0u);

    Call("SetRuleEnable", Enable(false));
    ClearDrawerLog();
    Packet(5, kLineRule);
    Packet(5, kLineRule);
    const std::vector<std::string> cleared = DrawerCalls("SKETCH_InputRuleDataEx");
    ASSERT_EQ(cleared.size(), 2u);
    // With rules off, a packet still leads to a call, now with the count 0 instead of 1, and the
    // second packet repeats it.
    for (const std::string& line : cleared) {
        EXPECT_EQ(line.rfind("SKETCH_InputRuleDataEx(" + P() + ",1,0,", 0), 0u) << "an all-zero list";
    }
}

// The play library's second length may exceed the packet (the stand-in hands over the frame key
// there): the text is read within the packet's own length, never past the end of its buffer.
TEST_F(CIVSFrameAnalysisTest, AJsonLengthBeyondThePacketIsCutToIt) {
    const std::string text = kLineRule;
    // The buffer has exactly the size of the text and no closing zero, so reading by the second
    // length, or up to a terminator, would leave the allocation.
    auto packet = std::make_unique<char[]>(text.size());
    std::memcpy(packet.get(), text.data(), text.size());
    players_.data.Emit(kPlayer, packet.get(), 5, static_cast<long>(text.size()), 100000, nullptr);
    EXPECT_EQ(DrawerCalls("SKETCH_InputRuleDataEx").size(), 1u) << "the whole packet is the text";
}

// Every kind the drawer reads is held to its bound before the drawer sees it: a packet at the bound
// reaches the drawer, one a byte longer is dropped and counted.
TEST_F(CIVSFrameAnalysisTest, APacketPastItsKindsBoundNeverReachesTheDrawer) {
    struct Case {
        long type;
        const char* call;
        Avcore::DrawnPacketBound& bound;
    };
    // The name for type 6 includes the opening bracket because "SKETCH_InputTrackData" is also the
    // beginning of "SKETCH_InputTrackDataEx2".
    const Case cases[] = {
        {5, "SKETCH_InputJsonData", Avcore::AnalysisTextBound()},
        {7, "SKETCH_InputTrackDataEx2", Avcore::TrackPacketBound()},
        {6, "SKETCH_InputTrackData(", Avcore::TrackPacketBound()},
        {9, "SKETCH_InputMoveCheckData", Avcore::TrackPacketBound()},
        {22, "SKETCH_InputTrackDataEx2", Avcore::TrackPacketBound()},
    };
    for (const Case& c : cases) {
        // A lanes text for type 5, so that the drawer takes it whole; zeros for the others.
        std::string at(c.bound.MostBytes(), c.type == 5 ? ' ' : '\0');
        if (c.type == 5) {
            // The lanes text is 13 characters long and replaces 13 blanks, so the packet stays
            // exactly at the bound; the blanks behind it are valid JSON white space.
            at.replace(0, 13, R"({"Lanes":[1]})");
        }
        ClearDrawerLog();
        Packet(c.type, at);
        EXPECT_EQ(DrawerCalls(c.call).size(), 1u) << "type " << c.type << " at the bound";
        // Several rows use the track bound, whose counter runs on from row to row, so the check
        // compares with the value before the oversized packet and not with 1.
        const uint64_t dropped = c.bound.Dropped();
        ClearDrawerLog();
        Packet(c.type, at + " ");
        EXPECT_TRUE(DrawerCalls(c.call).empty()) << "type " << c.type << " past the bound";
        EXPECT_TRUE(DrawerCalls("SKETCH_SetLifeCount").empty()) << "dropped before anything is done with it";
        EXPECT_EQ(c.bound.Dropped(), dropped + 1) << "type " << c.type;
    }
}

// 130 events split into 64 + 64 + 2. The object numbers run from 100 to 229, so the batches begin
// at 100, 164 and 228, and the AlarmInfo ahead of each batch names its first object.
TEST_F(CIVSFrameAnalysisTest, ManyAlarmsGoInBatchesOf64EachAfterOneAlarmInfo) {
    std::string text = R"({"Event":[)";
    for (int i = 0; i < 130; ++i) {
        text += std::string(i == 0 ? "" : ",") +
                R"({"Code":"CrossLineDetection","Data":{"Objects":[{"ObjectID":)" + std::to_string(100 + i) +
                "}]}}";
    }
    text += "]}";
    Packet(5, text);
    const std::vector<std::string> batches = DrawerCalls("SKETCH_InputAlarmDataEx");
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0], "SKETCH_InputAlarmDataEx(" + P() + ",0,64,2804740)");
    EXPECT_EQ(batches[1], "SKETCH_InputAlarmDataEx(" + P() + ",0,64,2804740)");
    EXPECT_EQ(batches[2], "SKETCH_InputAlarmDataEx(" + P() + ",0,2,2804740)");
    std::lock_guard<std::mutex> lock(alarmsMutex_);
    ASSERT_EQ(alarmsSeen_.size(), 3u);
    EXPECT_NE(alarmsSeen_[0].find("/100 after 0"), std::string::npos) << alarmsSeen_[0];
    EXPECT_NE(alarmsSeen_[1].find("/164 after 1"), std::string::npos) << alarmsSeen_[1];
    EXPECT_NE(alarmsSeen_[2].find("/228 after 2"), std::string::npos) << alarmsSeen_[2];
}

TEST_F(CIVSFrameAnalysisTest, ClicksScaleToTheRangeOfTheLastTrackPacket) {
    // With tracks off the type 6 packet must not even change the range, which stays at 8191;
    // otherwise later clicks would be scaled by data that was never drawn.
    Call("SetIVSTrackEnable", Enable(false));
    Tracks(6, {{11, 1, {100, 100, 20, 20}}});
    EXPECT_EQ(Overlay7().CoordinateRange(), 8191) << "tracks off: the packet is dropped";
    EXPECT_TRUE(DrawerCalls("SKETCH_InputTrackData").empty());

    Call("SetIVSTrackEnable", Enable(true));
    Tracks(6, {{11, 1, {512, 512, 30, 30}}});
    EXPECT_EQ(Overlay7().CoordinateRange(), 1023);
    // The middle of the window is half of the range: 1023 / 2 gives 512 after a type 6 packet, and
    // 8191 / 2 gives 4096 after the type 7 packet below. Both points hit the object just fed,
    // which is what raises IPCManualTrack.
    Click(320, 240);
    EXPECT_EQ(DrawerCalls("SKETCH_Ioctl(" + P() + ",6,")[0], "SKETCH_Ioctl(" + P() + ",6,512,512,128)");

    Tracks(7, {{12, 4, {4096, 4096, 300, 300}}});
    EXPECT_EQ(Overlay7().CoordinateRange(), 8191);
    Click(320, 240);
    EXPECT_EQ(DrawerCalls("SKETCH_Ioctl(" + P() + ",6,")[1], "SKETCH_Ioctl(" + P() + ",6,4096,4096,128)");
    const std::vector<Json::Value> tracks = Events("IPCManualTrack");
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]["objectID"].asInt(), 11);
    EXPECT_EQ(tracks[1]["objectID"].asInt(), 12);
    EXPECT_EQ(tracks[1]["classid"].asInt(), 4);
    EXPECT_EQ(tracks[1]["channel"].asInt(), kChannel);

    // Pixel 10, 10 scales to about 128, 171 in the 8191 range, far from the object at 4096, 4096,
    // so no event is added to the two.
    Click(10, 10);
    EXPECT_EQ(Events("IPCManualTrack").size(), 2u) << "no object there";
}

// Pausing object 5 sends the drawer nothing, but the number is remembered: the later call with
// object 0 sends one stop that names 5, the object being followed, and not 0.
TEST_F(CIVSFrameAnalysisTest, APausedFollowIsEndedByObjectZero) {
    Json::Value params;
    params["channel"] = kChannel;
    params["classID"] = "Normal";
    params["objectID"] = 5;
    params["TrackStatus"] = "Pause";
    EXPECT_TRUE(Call("SetMasterSlaveObjectEx", params).asBool());
    EXPECT_EQ(DrawerLog(), "");
    params["objectID"] = 0;
    params["TrackStatus"] = "";
    Call("SetMasterSlaveObjectEx", params);
    const std::vector<std::string> sent = DrawerCalls("SKETCH_IVSGeneralConfig");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("{cmd 1 id 5 kind 7 "), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find(" stop 1 "), std::string::npos) << sent[0];
}

// The 100 letters do not fit, so "door" is shown untranslated instead of cut short. The second
// rule shows that one such word does not spoil the translation of the next. The words are looked
// up while painting, hence the Paint before the check.
TEST_F(CIVSFrameAnalysisTest, ATranslationLongerThanTheBufferLeavesTheKey) {
    facts_.words["door"] = std::string(100, 'x');
    facts_.words["gate"] = "Gate";
    Packet(
        5,
        R"({"VideoAnalyseRule":[{"Class":"Normal","Type":"CrossLineDetection","Name":"door","Config":{"DetectLine":[[0,0],[10,10]]}},
                 {"Class":"Normal","Type":"CrossLineDetection","Name":"gate","Config":{"DetectLine":[[0,0],[10,10]]}}]})");
    Paint();
    const std::vector<std::string> translated = DrawerCalls("translated");
    ASSERT_EQ(translated.size(), 2u);
    EXPECT_EQ(translated[0], R"(translated("door","door"))");
    EXPECT_EQ(translated[1], R"(translated("gate","Gate"))");
}

// While paused, neither a paint nor a packet may reach the drawer, and the mouse handler is gone
// too. After the resume a single paint gives exactly one draw, so the signals are connected again,
// and not twice.
TEST_F(CIVSFrameAnalysisTest, StopDisconnectsBeforeTheDrawerCloses) {
    Call("PauseSelectedWinIVS", Json::Value(Json::objectValue));
    ClearDrawerLog();
    Paint();
    Packet(5, kLineRule);
    EXPECT_EQ(DrawerLog(), "") << "no signal reaches a closed overlay";
    EXPECT_TRUE(display_.handlers.empty());
    Call("ResumeSelectedWinIVS", Json::Value(Json::objectValue));
    Paint();
    EXPECT_EQ(DrawerCalls("SKETCH_Draw").size(), 1u);
}

}  // namespace
