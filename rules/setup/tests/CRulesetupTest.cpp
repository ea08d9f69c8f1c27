// The configuration component over fake display and player sets and a recording engine: the page
// methods and what reaches the engine, following windows and players, the engine's results as
// page listener calls, and the engine's release before the view window goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "rules/setup/tests/RulesetupHost.h"

namespace RulesetupTesting {
namespace {

using Status = Partsdeck::IPlayerMgrSet::PlayerStatus;
constexpr int kPlayer = 7;

// A component whose selected window 0 plays `kPlayer`.
struct Live {
    // The player is set before Create, so window 0 already plays when the component starts. Pass
    // false for a host that offers no engine; RulesetupHost::engine must not be used then.
    explicit Live(bool withEngine = true) : host(withEngine) {
        host.SetActivePlayer(0, kPlayer);
        host.Create();
    }
    RulesetupHost host;
    // Returns the calls recorded so far and empties the record, so a test that takes them once
    // first can then compare just the calls of its own steps.
    std::vector<std::string> EngineCalls() { return RulesetupHost::engine->TakeCalls(); }
};

// One scenario as a row of kCases: the name becomes part of the test's name, and run holds the
// steps and expectations.
struct Case {
    const char* name;
    void (*run)();
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const Case& item, std::ostream* out) {
    *out << item.name;
}

// Create(false) holds back the start-up signal, so the state before loading can be seen; Loaded()
// then sends it, and the engine appears.
void LoadStateBeforeAndAfterTheStartUpSignal() {
    RulesetupHost host;
    host.Create(false);
    EXPECT_EQ(host.Call("GetLoadIvsState")["result"], false);
    // The other methods answer and do nothing.
    Json::Value name;
    name["name"] = "L1";
    EXPECT_EQ(host.Call("SetCurName", name)["result"], true);
    host.Loaded();
    EXPECT_EQ(host.Call("GetLoadIvsState")["result"], true);
    EXPECT_EQ(host.component->Engine(), RulesetupHost::engine);
}

// Methods that relay the engine's own answer, such as AddShape and SetCurShape, give false when
// there is no engine, while DeleteShape gives true because its answer does not depend on one.
void WithoutTheEngineMethodsAnswerWithoutEffect() {
    Live live(false);
    Json::Value shape;
    shape["type"] = 2;
    shape["shapeType"] = "CrossLineDetection";
    shape["name"] = "L1";
    shape["direct"] = 0;
    shape["ptzID"] = 0;
    EXPECT_EQ(live.host.Call("GetLoadIvsState")["result"], false);
    EXPECT_EQ(live.host.Call("AddShape", shape)["result"], false);
    Json::Value name;
    name["name"] = "L1";
    EXPECT_EQ(live.host.Call("SetCurShape", name)["result"], false);
    EXPECT_EQ(live.host.Call("DeleteShape", name)["result"], true);
    Json::Value on;
    on["bFlag"] = true;
    EXPECT_EQ(live.host.Call("EnableRulesetup", on)["result"], true);
    // Followed all the same; frames and events reach no engine.
    EXPECT_EQ(live.host.DrawHandlers(kPlayer), 1u);
    live.host.DrawFrame(kPlayer);
    EXPECT_FALSE(live.host.Event(0, 5, 1, 1));
    EXPECT_EQ(live.host.Listened().size(), 0u);
}

// The call needs configuration to be on, even though the engine is already loaded. The same
// arguments are sent twice, so the switch is the one thing that differs between refusal and
// success.
void SetRulesetupIsRefusedWhileOff() {
    Live live;
    Json::Value config;
    config["config"] = "{}";
    config["type"] = 2;
    EXPECT_EQ(live.host.Call("SetRulesetup", config)["result"], false);
    std::vector<std::string> calls = live.EngineCalls();
    // Searches the list instead of comparing it whole, because calls made during start-up may be
    // in it too. The take above also clears them, which lets the second check demand an exact
    // list.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetRulesetup({}, 2)"), 0);
    Json::Value on;
    on["bFlag"] = true;
    live.host.Call("EnableRulesetup", on);
    EXPECT_EQ(live.host.Call("SetRulesetup", config)["result"], true);
    EXPECT_EQ(live.EngineCalls(), std::vector<std::string>{"SetRulesetup({}, 2)"});
}

// Being enabled and being attached are separate: the flag goes on, but with no active player in
// the selected window there is nothing to follow, so a press finds no handler and is reported as
// not taken.
void EnablingOverAWindowThatPlaysNothingAttachesNothing() {
    RulesetupHost host;
    host.Create();
    Json::Value on;
    on["bFlag"] = true;
    EXPECT_EQ(host.Call("EnableRulesetup", on)["result"], true);
    EXPECT_TRUE(host.component->Enabled());
    EXPECT_EQ(host.WindowHandlers(0), 0u);
    EXPECT_FALSE(host.Event(0, 5, 100, 50));
    EXPECT_TRUE(RulesetupHost::engine->pointerEvents.empty());
}

// Mode 2 follows the selected window's player, and leaving it for 1 or 3 undoes both connections.
// Coming back to 2 in between shows that the switch can be repeated.
void ModeTwoEnablesAndOtherModesDisable() {
    Live live;
    live.host.Mode(2);
    EXPECT_TRUE(live.host.component->Enabled());
    EXPECT_EQ(live.host.DrawHandlers(kPlayer), 1u);
    EXPECT_EQ(live.host.WindowHandlers(0), 1u);
    live.host.Mode(1);
    EXPECT_FALSE(live.host.component->Enabled());
    EXPECT_EQ(live.host.DrawHandlers(kPlayer), 0u);
    EXPECT_EQ(live.host.WindowHandlers(0), 0u);
    live.host.Mode(2);
    live.host.Mode(3);
    EXPECT_FALSE(live.host.component->Enabled());
    EXPECT_EQ(live.host.WindowHandlers(0), 0u);
}

// Window 0 stays followed while configuration goes off over window 1, which plays nothing.
void OffWhileWindowZeroIsFollowed(RulesetupHost& host) {
    host.Mode(2);
    // The selection must move before the mode changes: switching off looks at the selected window,
    // and window 1 has no player to leave, so window 0 keeps its handler.
    host.selected = 1;
    host.Mode(1);
    // A failed ASSERT here returns from this helper alone; the calling test still goes on with its
    // own steps.
    ASSERT_FALSE(host.component->Enabled());
    ASSERT_EQ(host.WindowHandlers(0), 1u);
}

// The stop of a player has to be handled whether configuration is on or off, otherwise a closed
// player would keep its draw handler and its window's events after the switch went off.
void AStoppedPlayerIsLeftEvenWhileOff() {
    Live live;
    OffWhileWindowZeroIsFollowed(live.host);
    live.host.ReportStatus(0, kPlayer, Partsdeck::IPlayerMgrSet::PlayerClosed);
    EXPECT_EQ(live.host.DrawHandlers(kPlayer), 0u);
    EXPECT_EQ(live.host.WindowHandlers(0), 0u);
}

// Kind 7 is the double click and kind 5 the left press. Both reach the component, as window 0 is
// still attached, but just the double click is reported as taken, and neither gets to the engine.
void ADoubleClickIsTakenWhileOff() {
    Live live;
    OffWhileWindowZeroIsFollowed(live.host);
    EXPECT_TRUE(live.host.Event(0, 7, 10, 10));
    EXPECT_FALSE(live.host.Event(0, 5, 10, 10));
    EXPECT_TRUE(RulesetupHost::engine->pointerEvents.empty());
}

void PressNoticeBecomesReturnWindInfo() {
    Live live;
    const int32_t words[2] = {3, 0};
    RulesetupHost::engine->output(15, words, 1);
    const auto calls = live.host.Listened();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "ReturnWindInfo");
    // Tag 7 is kLong in PageEventValue: both words of the notice travel as numbers, in the order
    // the engine gave them.
    EXPECT_EQ(calls[0].tags, (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(calls[0].numbers, (std::vector<int64_t>{3, 0}));
}

void NamedTextBecomesOutPutStringInfo() {
    Live live;
    // The record starts with a 32-byte name field, and the text follows at offset 32. The buffer
    // is zero-filled, so both strings written below end properly.
    std::vector<char> record(5432, '\0');
    std::strcpy(record.data(), "OutPutShapeRect");
    std::strcpy(record.data() + 32, R"({"Rule":[]})");
    RulesetupHost::engine->output(21, record.data(), 1);
    // A name that fills its field is cut before the text.
    std::memset(record.data(), 'n', 32);
    RulesetupHost::engine->output(21, record.data(), 1);
    const auto calls = live.host.Listened();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "OutPutStringInfo");
    EXPECT_EQ(calls[0].tags, (std::vector<int32_t>{12, 12}));
    EXPECT_EQ(calls[0].texts, (std::vector<std::string>{"OutPutShapeRect", R"({"Rule":[]})"}));
    // The second record has 32 letters and no terminator in its name field. The field's size
    // leaves room for 31 characters and an ending zero, so 31 letters arrive and the text behind
    // them is not drawn into the name.
    EXPECT_EQ(calls[1].texts[0], std::string(31, 'n'));
    EXPECT_EQ(calls[1].texts[1], R"({"Rule":[]})");
}

// Type 16 has no page event even with valid data, and type 21 without data must be dropped before
// the record is read.
void OtherOutputsRaiseNothing() {
    Live live;
    const int32_t words[2] = {3, 0};
    RulesetupHost::engine->output(16, words, 1);
    RulesetupHost::engine->output(21, nullptr, 1);
    EXPECT_TRUE(live.host.Listened().empty());
}

// The same player is offered three times: by the mode, by a playing status and by the page method.
// One press and one frame must then each reach the engine once; a second connection would double
// them.
void AFollowedPlayerIsNotConnectedAgain() {
    Live live;
    live.host.Mode(2);
    live.host.ReportStatus(0, kPlayer, Partsdeck::IPlayerMgrSet::PlayerPlaying);
    Json::Value on;
    on["bFlag"] = true;
    live.host.Call("EnableRulesetup", on);
    EXPECT_EQ(live.host.DrawHandlers(kPlayer), 1u);
    EXPECT_EQ(live.host.WindowHandlers(0), 1u);
    live.host.Event(0, 5, 1, 2);
    EXPECT_EQ(RulesetupHost::engine->pointerEvents.size(), 1u);
    live.host.DrawFrame(kPlayer);
    EXPECT_EQ(RulesetupHost::engine->drawnWindows.size(), 1u);
}

// A window's new player that plays before the old one's stop is reported keeps the window's events.
void ANewPlayerOfTheWindowKeepsItsEventsWhenTheOldOneStops() {
    Live live;
    live.host.Mode(2);
    live.host.SetActivePlayer(0, 8);
    live.host.ReportStatus(0, 8, Partsdeck::IPlayerMgrSet::PlayerPlaying);
    // Player 7 stops after player 8 has begun in the same window. Draws are tied to the player, so
    // those of 7 end, but the window's events stay because 8 still needs them; they end when 8
    // closes too.
    live.host.ReportStatus(0, kPlayer, Partsdeck::IPlayerMgrSet::PlayerClosed);
    EXPECT_EQ(live.host.DrawHandlers(kPlayer), 0u);
    EXPECT_EQ(live.host.DrawHandlers(8), 1u);
    EXPECT_EQ(live.host.WindowHandlers(0), 1u);
    live.host.ReportStatus(0, 8, Partsdeck::IPlayerMgrSet::PlayerClosed);
    EXPECT_EQ(live.host.WindowHandlers(0), 0u);
}

void APlayingStatusWhileOnFollowsItsWindow() {
    Live live;
    live.host.Mode(2);
    live.host.SetActivePlayer(3, 9);
    live.host.ReportStatus(3, 9, Partsdeck::IPlayerMgrSet::PlayerPlaying);
    // Following a new window also moves the engine's view to it, from window 0 to window 3, so
    // size queries now concern the window that began to play last.
    EXPECT_EQ(live.host.component->ViewWindow().WindowId(), 3);
    EXPECT_EQ(live.host.DrawHandlers(9), 1u);
    EXPECT_EQ(live.host.WindowHandlers(3), 1u);
    // The earlier window stays attached.
    EXPECT_EQ(live.host.WindowHandlers(0), 1u);
    live.host.Mode(1);
    // With configuration off, a playing status starts nothing: player 11 in window 4 gets no draw
    // handler.
    live.host.ReportStatus(4, 11, Partsdeck::IPlayerMgrSet::PlayerPlaying);
    EXPECT_EQ(live.host.DrawHandlers(11), 0u);
}

void TheEngineGoesAtPreReleaseAfterEverythingIsLeft() {
    Live live;
    live.host.Mode(2);
    // Makes sure the engine had registered a handler at all; without this, the zero counts after
    // the release would prove nothing.
    ASSERT_EQ(live.host.component->ViewWindow().MouseHandlerCount(), 1);
    live.host.PreRelease();
    EXPECT_EQ(live.host.DrawHandlers(kPlayer), 0u);
    EXPECT_EQ(live.host.WindowHandlers(0), 0u);
    // The host counts the calls that give an engine back; exactly one is expected, along with
    // handler lists emptied before the engine is gone.
    EXPECT_EQ(live.host.releasedEngines, 1);
    EXPECT_EQ(live.host.component->ViewWindow().MouseHandlerCount(), 0);
    EXPECT_EQ(live.host.component->ViewWindow().DrawHandlerCount(), 0);
    EXPECT_EQ(live.host.Call("GetLoadIvsState")["result"], false);
    // A frame still under way in the player reaches nobody.
    live.host.component->OnPlayerDraw(0, 7, nullptr);
}

void KeyEventsAndRegionChangesReachTheEngine() {
    Live live;
    live.EngineCalls();
    WinEventArgs key{};
    key.kind = 15;
    live.host.hostSignals.pluginMouseKeyEvent.Emit(key);  // off: nothing
    live.host.regionSignal.Emit(0, wpRect{});               // off or on
    live.host.Mode(2);
    live.host.hostSignals.pluginMouseKeyEvent.Emit(key);
    key.kind = 5;
    live.host.hostSignals.pluginMouseKeyEvent.Emit(key);
    // The key event sent while off leaves no trace, so the list begins with the region change,
    // which is passed on regardless of the switch. The remaining entries appear once mode 2 is on.
    EXPECT_EQ(live.EngineCalls(),
              (std::vector<std::string>{"OnVideoRectChanged()", "SetAttribute(0)", "OnVideoRectChanged()"}));
}

// The engine gets a plain function and a user value, and has to pass that value back with each
// key. The T: prefix shows that the answer came from the fake table and is not the key returned
// unchanged.
void TextsComeFromTheTextTable() {
    Live live;
    RecordingEngine& engine = *RulesetupHost::engine;
    ASSERT_NE(engine.translate, nullptr);
    EXPECT_STREQ(engine.translate("Rule isn't enable!", engine.translateUser), "T:Rule isn't enable!");
    // With the table's operation unset, the translation is null instead of the key, so the engine
    // must be ready for a null text.
    live.host.texts->Translate.clear();
    EXPECT_EQ(engine.translate("x", engine.translateUser), nullptr);
}

// A repeated signal must keep the same engine pointer, and the handler count of 1 shows that the
// view window was not handed over for a second registration.
void ASecondStartUpSignalMakesNoSecondEngine() {
    Live live;
    RecordingEngine* first = RulesetupHost::engine;
    live.host.Loaded();
    EXPECT_EQ(RulesetupHost::engine, first);
    EXPECT_EQ(live.host.component->ViewWindow().MouseHandlerCount(), 1);
}

const Case kCases[] = {
    {"LoadStateBeforeAndAfterTheStartUpSignal", &LoadStateBeforeAndAfterTheStartUpSignal},
    {"WithoutTheEngineMethodsAnswerWithoutEffect", &WithoutTheEngineMethodsAnswerWithoutEffect},
    {"SetRulesetupIsRefusedWhileOff", &SetRulesetupIsRefusedWhileOff},
    {"EnablingOverAWindowThatPlaysNothingAttachesNothing", &EnablingOverAWindowThatPlaysNothingAttachesNothing},
    {"ModeTwoEnablesAndOtherModesDisable", &ModeTwoEnablesAndOtherModesDisable},
    {"AStoppedPlayerIsLeftEvenWhileOff", &AStoppedPlayerIsLeftEvenWhileOff},
    {"ADoubleClickIsTakenWhileOff", &ADoubleClickIsTakenWhileOff},
    {"PressNoticeBecomesReturnWindInfo", &PressNoticeBecomesReturnWindInfo},
    {"NamedTextBecomesOutPutStringInfo", &NamedTextBecomesOutPutStringInfo},
    {"OtherOutputsRaiseNothing", &OtherOutputsRaiseNothing},
    {"AFollowedPlayerIsNotConnectedAgain", &AFollowedPlayerIsNotConnectedAgain},
    {"APlayingStatusWhileOnFollowsItsWindow", &APlayingStatusWhileOnFollowsItsWindow},
    {"ANewPlayerOfTheWindowKeepsItsEventsWhenTheOldOneStops", &ANewPlayerOfTheWindowKeepsItsEventsWhenTheOldOneStops},
    {"TheEngineGoesAtPreReleaseAfterEverythingIsLeft", &TheEngineGoesAtPreReleaseAfterEverythingIsLeft},
    {"KeyEventsAndRegionChangesReachTheEngine", &KeyEventsAndRegionChangesReachTheEngine},
    {"TextsComeFromTheTextTable", &TextsComeFromTheTextTable},
    {"ASecondStartUpSignalMakesNoSecondEngine", &ASecondStartUpSignalMakesNoSecondEngine},
};

// Runs each row of kCases as a test of its own, so one failing scenario is reported by name and
// does not stop the others. A new scenario function runs only once it has a row in the table.
class RulesetupCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(RulesetupCaseTest, Holds) {
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Component, RulesetupCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Each page method: its parameters, its answer and what reaches the engine.
struct Forwarding {
    const char* method;
    const char* params;
    bool result;
    const char* engineCall;  // "" when nothing reaches it
};

// SetLineProperty has two rows: without laneName the line's name N goes to the engine in its
// place, and with it eLeftLane is passed on. The last two rows reach no engine method, as they
// concern the component's own state. The params are JSON text, so a configuration inside them
// needs escaped quotes, which are gone again when it reaches the engine.
const Forwarding kForwardings[] = {
    {"SetCurDirection", R"({"shapeType":"CrossLineDetection","direct":2})", true, "SetCurDirection(CrossLineDetection, 2)"},
    {"SetCurName", R"({"name":"L2"})", true, "SetCurName(L2)"},
    {"ReDrawCurShape", R"({"shapeType":"CrossRegionDetection","name":"R1"})", true, "ReDrawCurShape(CrossRegionDetection, R1)"},
    {"DeleteShape", R"({"name":"L1"})", true, "DeleteShape(L1, 0)"},
    {"SetCurShape", R"({"name":"L1"})", true, "SetCurShape(L1)"},
    {"SetMaxPntNum", R"({"maxPointOfLine":8,"maxPointOfRegion":20})", true, "SetMaxPntNum(8, 20)"},
    {"SetFilterAndModeType", R"({"filter":1,"mode":2})", true, "SetFilterAndModeType(1, 2)"},
    {"SetLineProperty", R"({"name":"N","pen":1,"color":255,"width":2})", true, "SetLineProperty(N, 1, 255, 2, N)"},
    {"SetLineProperty", R"({"name":"N","pen":1,"color":255,"width":2,"laneName":"eLeftLane"})", true,
     "SetLineProperty(N, 1, 255, 2, eLeftLane)"},
    {"SetObjectConfig", R"({"config":"{\"MaxRect\":[]}"})", true, R"(SetObjectConfig({"MaxRect":[]}))"},
    {"SetCalibrateAndRules", R"({"name":"Vertical","shapeID":5,"flag":false})", true, "SetCalibrateAndRules(Vertical, 5, 0)"},
    {"SelectRule", R"({"ruleName":"L1","nID":3})", true, "SelectRule(L1, 3)"},
    {"GetLength", R"({"len":"12.5"})", true, "GetLength(12.5)"},
    {"SetCurPtzID", R"({"ptzID":4})", true, "SetCurPtzID(4)"},
    {"SetCurEnable", R"({"enable":true})", true, "SetCurEnable(1)"},
    {"AddShape", R"({"type":2,"shapeType":"CrossLineDetection","name":"L1","direct":0,"ptzID":0})", true,
     "AddShape(2, CrossLineDetection, L1, 0, 0)"},
    {"SetModuleIndex", R"({"index":2})", true, "SetModuleIndex(2)"},
    {"AddExcludeRegion", R"({"name":"M","index":1})", true, "AddExcludeRegion(M, 1)"},
    {"DelExcludeRegion", R"({"name":"M","index":1})", true, "DelExcludeRegion(M, 1)"},
    {"SetCurModule", R"({"ptzID":3})", true, "SetCurModule(3)"},
    {"AddDetectionRegion", R"({"name":"D","ptzID":1})", true, "AddDetectionRegion(D, 1)"},
    {"DelDetectRegionShape", R"({})", true, "DelDetectRegionShape()"},
    {"EnableRulesetup", R"({"bFlag":false})", true, ""},
    {"GetLoadIvsState", R"({})", true, ""},
};

void PrintTo(const Forwarding& forwarding, std::ostream* out) {
    *out << forwarding.method << " " << forwarding.params;
}

class RulesetupMethodTest : public ::testing::TestWithParam<Forwarding> {};

TEST_P(RulesetupMethodTest, ForwardsItsArgumentsUnchanged) {
    Live live;
    // Throws away the calls made during start-up, so the list compared below holds nothing but the
    // effect of the one method under test.
    live.EngineCalls();
    Json::Value params;
    ASSERT_TRUE(Json::Reader().parse(GetParam().params, params));
    EXPECT_EQ(live.host.Call(GetParam().method, params)["result"], GetParam().result);
    const std::vector<std::string> calls = live.EngineCalls();
    if (std::string(GetParam().engineCall).empty()) {
        EXPECT_TRUE(calls.empty());
    } else {
        EXPECT_EQ(calls, std::vector<std::string>{GetParam().engineCall});
    }
}

INSTANTIATE_TEST_SUITE_P(PageMethods, RulesetupMethodTest, ::testing::ValuesIn(kForwardings),
                         [](const ::testing::TestParamInfo<Forwarding>& info) {
                             // The row number keeps the names unique, which GoogleTest requires:
                             // the two SetLineProperty rows become SetLineProperty_7 and
                             // SetLineProperty_8.
                             return std::string(info.param.method) + "_" + std::to_string(info.index);
                         });

TEST(RulesetupMethodAnswerTest, TheEnginesRefusalIsTheAnswerOfThreeMethods) {
    Live live;
    // From here the recording engine answers false, which must come back unchanged through
    // SetCurShape, SetCalibrateAndRules and AddShape.
    RulesetupHost::engine->answer = false;
    Json::Value name;
    name["name"] = "L1";
    EXPECT_EQ(live.host.Call("SetCurShape", name)["result"], false);
    Json::Value calibration;
    calibration["name"] = "Vertical";
    calibration["shapeID"] = 1;
    calibration["flag"] = true;
    EXPECT_EQ(live.host.Call("SetCalibrateAndRules", calibration)["result"], false);
    Json::Value shape;
    ASSERT_TRUE(Json::Reader().parse(R"({"type":2,"shapeType":"X","name":"L1","direct":0,"ptzID":0})", shape));
    EXPECT_EQ(live.host.Call("AddShape", shape)["result"], false);
}

// The engine goes only once no frame draws with it: a frame under way on the drawing thread ends
// with the engine still there, and no frame after the release reaches it.
TEST(RulesetupReleaseTest, TheReleaseWaitsForTheFrameBeingDrawn) {
    Live live;
    live.host.Mode(2);
    std::promise<void> entered;
    std::promise<void> letGo;
    std::shared_future<void> go = letGo.get_future().share();
    // Starts at -1 so that a frame that never got to its end is not mistaken for the expected 0.
    // It is atomic because the drawing thread writes it.
    std::atomic<int> releasedDuringDraw{-1};
    RecordingEngine* engine = RulesetupHost::engine;
    // Runs on the drawing thread inside the engine's draw handler: it reports that the frame has
    // begun, blocks until told to go on, and then notes how many engines have been released by
    // that moment.
    engine->drawScript = [&](CDrawContext*) {
        entered.set_value();
        go.wait();
        releasedDuringDraw = live.host.releasedEngines;
    };
    std::thread drawer([&] { live.host.DrawFrame(kPlayer); });
    // The release may start only when the frame is already inside the engine; otherwise it could
    // finish first and there would be no overlap to test.
    entered.get_future().wait();
    std::thread releaser([&] { live.host.PreRelease(); });
    // The draw connection is gone before the release waits for the frame.
    while (live.host.DrawHandlers(kPlayer) != 0) {
        // Polls until the releasing thread has disconnected the player's draws, which shows that
        // PreRelease is under way while the frame is still held.
        std::this_thread::yield();
    }
    // Must come before the joins: the drawing thread waits for this signal and the releasing
    // thread waits for the frame, so joining first would block for good.
    letGo.set_value();
    drawer.join();
    releaser.join();
    // 0 during the frame and 1 afterwards: the engine outlived the draw that was using it and was
    // then released once.
    EXPECT_EQ(releasedDuringDraw.load(), 0);
    EXPECT_EQ(live.host.releasedEngines, 1);
}

}  // namespace
}  // namespace RulesetupTesting
