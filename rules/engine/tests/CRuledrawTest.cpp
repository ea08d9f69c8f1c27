// The engine object: its binding to the window, its output records and its display texts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeContainer.h"
#include "rules/engine/OutputRecord.h"
#include "rules/engine/tests/EngineFakes.h"
#include "rules/engine/tests/ShapeHost.h"

namespace {

using namespace Ruledraw;

// Tests CRuledraw against a fake window and an output sink: how Init connects it, how output
// records are cut and sent, how display texts are looked up and cached, and how rule records are
// written. Output arrives only after Init got a window; it then runs through the OutputDelegate
// into OutputSink, which keeps copies. The text tests use callbacks that log through g_calls. The
// rule tests append a record first, which makes it current, and then read its bytes by offset.
struct Output {
    int type;
    std::string name;
    std::string text;
    int32_t value;
    int count;
};

struct OutputSink {
    // The contents are copied at once, so no test relies on the record after the call returns. Any
    // type other than kOutputText is read as a press record; a test for a further type needs its
    // own branch here.
    bool Receive(int type, const void* record, int count) {
        Output out{type, "", "", 0, count};
        if (type == kOutputText) {
            const auto* text = static_cast<const OutputTextRecord*>(record);
            // strnlen stops at the field's end, so a field filled without a NUL is not read beyond
            // its size. It would come out one character longer than the cut tests expect and fail
            // there.
            out.name = std::string(text->name, strnlen(text->name, sizeof(text->name)));
            out.text = std::string(text->text, strnlen(text->text, sizeof(text->text)));
        } else {
            const auto* press = static_cast<const OutputPressRecord*>(record);
            out.value = press->value;
            EXPECT_EQ(press->zero, 0);
        }
        received.push_back(out);
        return true;
    }
    std::vector<Output> received;
};

struct EngineDeleter {
    // The tests make engines with CRuledraw::Create and delete them directly. CreateEngine and
    // ReleaseEngine are not involved, so the count of engines that keeps Scenekit.so loaded is not
    // touched.
    void operator()(CRuledraw* engine) const { delete engine; }
};
using EnginePtr = std::unique_ptr<CRuledraw, EngineDeleter>;

class CRuledrawTest : public ::testing::Test {
  protected:
    EnginePtr MakeEngine() { return EnginePtr(CRuledraw::Create(&window_)); }
    // The delegate holds the address of sink_. The sink is a fixture member and the engines are
    // locals of the test bodies, so it outlives them.
    OutputDelegate Delegate() { return OutputDelegate::Bind<&OutputSink::Receive>(&sink_); }

    EngineTest::FakeVideoWindow window_;
    OutputSink sink_;
};

TEST_F(CRuledrawTest, InitWithoutAWindowLeavesTheEngineSilent) {
    EnginePtr engine = MakeEngine();
    ASSERT_TRUE(engine);
    const OutputDelegate output = Delegate();
    // The delegate is valid and Create already had the window, so the null window given to Init is
    // what leaves the handlers unhooked and the output unconnected.
    engine->Init(nullptr, &output);
    EXPECT_EQ(window_.mouseEvent.Count(), 0);
    EXPECT_EQ(window_.drawEvent.Count(), 0);
    EXPECT_FALSE(engine->DrawFlag());
    engine->OutputText("OutPutShapeRect", "{}", 1);
    engine->OutputPressNotice(4);
    EXPECT_TRUE(sink_.received.empty());
}

TEST_F(CRuledrawTest, InitHooksTheHandlersIntoTheWindowAndConnectsTheOutput) {
    EnginePtr engine = MakeEngine();
    const OutputDelegate output = Delegate();
    engine->Init(&window_, &output);
    EXPECT_EQ(window_.mouseEvent.Count(), 1);
    EXPECT_EQ(window_.drawEvent.Count(), 1);
    EXPECT_TRUE(engine->DrawFlag());
    EXPECT_TRUE(engine->Resources().DrawFlag());
    // With the engine as owner, the reports its resources ask for after a pointer release come
    // back to the engine.
    EXPECT_EQ(engine->Resources().Owner(), engine.get());
    // The window's copies reach the engine; with nothing loaded the frame stays empty.
    EngineTest::RecordingDrawContext frame;
    window_.drawEvent.Fire(window_.windowId, &frame);
    window_.mouseEvent.Fire(0, _VIDEOLAYER_EVENT_PARAM{});
    EXPECT_TRUE(frame.calls.empty());
    engine->OutputText("OutPutShapeRect", "{}", 1);
    ASSERT_EQ(sink_.received.size(), 1u);
}

TEST_F(CRuledrawTest, ALayerContextGetsACopyOfTheRedrawPair) {
    EngineTest::RecordingDrawContext layer;
    // Must be set before the engine is made: the callback is handed over during creation, and this
    // test never calls Init.
    window_.layerContext = &layer;
    EnginePtr engine = MakeEngine();
    ASSERT_EQ(layer.calls.size(), 1u);
    EXPECT_EQ(layer.calls[0].op, "SetRedrawCallback");
    ASSERT_TRUE(layer.redraw.Callable());
    EXPECT_EQ(layer.redraw.object, engine.get());
    EXPECT_EQ(layer.redraw(0, 0), 0);
}

TEST_F(CRuledrawTest, OutputTextCutsNameAndTextToTheirFields) {
    EnginePtr engine = MakeEngine();
    const OutputDelegate output = Delegate();
    engine->Init(&window_, &output);
    const std::string name(40, 'n');
    const std::string text(6000, 't');
    // A name of 40 characters arrives with 31 and a text of 6000 with 5399, so both records keep
    // the last byte of the field for the NUL.
    engine->OutputText(name.c_str(), text.c_str(), 1);
    // Sent after the long pair on purpose, so that anything left over from the earlier record
    // would show behind the short texts.
    engine->OutputText("short", "{\"a\":1}", 1);
    ASSERT_EQ(sink_.received.size(), 2u);
    EXPECT_EQ(sink_.received[0].type, 21);
    EXPECT_EQ(sink_.received[0].count, 1);
    EXPECT_EQ(sink_.received[0].name, name.substr(0, 31));
    EXPECT_EQ(sink_.received[0].text, text.substr(0, 5399));
    EXPECT_EQ(sink_.received[1].name, "short");
    EXPECT_EQ(sink_.received[1].text, "{\"a\":1}");
}

TEST_F(CRuledrawTest, APressNoticeEchoesTheEventValue) {
    EnginePtr engine = MakeEngine();
    const OutputDelegate output = Delegate();
    engine->Init(&window_, &output);
    engine->OutputPressNotice(77);
    ASSERT_EQ(sink_.received.size(), 1u);
    EXPECT_EQ(sink_.received[0].type, 15);
    EXPECT_EQ(sink_.received[0].value, 77);
    EXPECT_EQ(sink_.received[0].count, 1);
}

TEST_F(CRuledrawTest, ADelegateWithoutAnObjectSendsNothing) {
    EnginePtr engine = MakeEngine();
    OutputDelegate output = Delegate();
    // The bound function stays in place and only the object is null, so checking the function
    // alone would not be enough before a call.
    output.object = nullptr;
    engine->Init(&window_, &output);
    engine->OutputText("name", "text", 1);
    EXPECT_TRUE(sink_.received.empty());
}

TEST_F(CRuledrawTest, SlotsOfTheFrameKeepTheirValues) {
    EnginePtr engine = MakeEngine();
    // Calls through the interface pointer show that the engine overrides these slots and does not
    // merely have methods of the same names.
    IRuledrawInterface* slots = engine.get();
    EXPECT_TRUE(slots->SetDrawFlag(0));
    EXPECT_FALSE(engine->DrawFlag());
    slots->SetAttribute(true);
    EXPECT_TRUE(engine->FullScreen());
    slots->SetFilterAndModeType(3, 2);
    EXPECT_EQ(engine->FilterMode(), 2);
    // Set to 1 so that the reset done by SetCurPtzID can be seen below.
    engine->Resources().SetLimitReached(1);
    slots->SetCurPtzID(5);
    EXPECT_EQ(engine->CurrentPtzId(), 5);
    EXPECT_EQ(engine->Resources().OwnerFilter(), 5);
    EXPECT_EQ(engine->Resources().LimitReached(), 0);
    slots->SetMaxPntNum(8, 12);
    EXPECT_EQ(engine->Resources().LineMax(), 8);
    EXPECT_EQ(engine->Resources().RegionMax(), 12);
    EXPECT_EQ(slots->GetModuleIndex(), 0);
    // The interface can be created by itself; its own GetModuleIndex answers 1 where the engine
    // answers 0.
    IRuledrawInterface plain;
    EXPECT_EQ(plain.GetModuleIndex(), 1);
    window_.videoWidth = 704;
    window_.videoHeight = 576;
    slots->OnVideoRectChanged();
    EXPECT_FLOAT_EQ(engine->Resources().VideoWidth(), 704.0f);
    EXPECT_TRUE(engine->Resources().VideoSizeChanged());
}

// The display-text callbacks of these tests: what they were asked, and what they answer.
struct TextCalls {
    std::vector<std::string> keys;
    std::vector<intptr_t> users;
    // Both callbacks give this text. Changing it between two lookups tells a cached text from a
    // fresh one.
    std::string answer = "text";
};
// The callbacks are plain functions with no object of their own, so they log through this pointer.
// It is set only between SetUp and TearDown, and they must not run outside that time.
TextCalls* g_calls = nullptr;

// Writes through out without a check, so the caller has to supply a string. The prefix in the log
// tells which of the two callbacks was asked.
std::string* TextAnswer(std::string* out, const char* key, intptr_t user) {
    g_calls->keys.push_back(std::string("text:") + key);
    g_calls->users.push_back(user);
    *out = g_calls->answer;
    return out;
}

const char* TranslateAnswer(const char* key, intptr_t user) {
    g_calls->keys.push_back(std::string("translate:") + key);
    g_calls->users.push_back(user);
    // The pointer leads into the answer itself and becomes invalid when the answer is changed, so
    // a caller must copy the text to keep it.
    return g_calls->answer.c_str();
}

class TranslateTextTest : public CRuledrawTest {
  protected:
    void SetUp() override { g_calls = &calls_; }
    void TearDown() override { g_calls = nullptr; }
    TextCalls calls_;
};

TEST_F(TranslateTextTest, WithoutCallbacksTheKeyComesBackAndNothingIsCached) {
    EnginePtr engine = MakeEngine();
    EXPECT_EQ(engine->TranslateText("Calibrate Region"), "Calibrate Region");
    EXPECT_EQ(engine->TranslateText(""), "");
    EXPECT_EQ(engine->TranslateText(nullptr), "");
    // Set only after the first lookups. If one of them had stored the key as its own text, this
    // callback would not be asked and the key would come back again.
    engine->SetTranslateCallback(TranslateAnswer, 1);
    EXPECT_EQ(engine->TranslateText("Calibrate Region"), "text");
    EXPECT_EQ(calls_.keys, (std::vector<std::string>{"translate:Calibrate Region"}));
}

TEST_F(TranslateTextTest, AnAnswerIsCachedUntilTheCacheIsCleared) {
    EnginePtr engine = MakeEngine();
    engine->SetTextCallback(TextAnswer, 9);
    EXPECT_EQ(engine->TranslateText("w_lane"), "text");
    // The new answer stays unseen until the cache is cleared, so three lookups make only two
    // calls.
    calls_.answer = "other";
    EXPECT_EQ(engine->TranslateText("w_lane"), "text");
    engine->ClearTextCache();
    EXPECT_EQ(engine->TranslateText("w_lane"), "other");
    EXPECT_EQ(calls_.keys.size(), 2u);
}

TEST_F(TranslateTextTest, AnEmptyAnswerCachesTheKey) {
    EnginePtr engine = MakeEngine();
    engine->SetTextCallback(TextAnswer, 9);
    // The engine gives back the key for an empty answer and also stores it: the answer "later"
    // never appears and the callback is asked once.
    calls_.answer = "";
    EXPECT_EQ(engine->TranslateText("OCX_MainDirection"), "OCX_MainDirection");
    calls_.answer = "later";
    EXPECT_EQ(engine->TranslateText("OCX_MainDirection"), "OCX_MainDirection");
    EXPECT_EQ(calls_.keys.size(), 1u);
}

TEST_F(TranslateTextTest, TheTextCallbackIsFirstChoiceOnlyWithAUserValue) {
    EnginePtr engine = MakeEngine();
    engine->SetTextCallback(TextAnswer, 4);
    // Both callbacks are set from here on and only the user value differs. With 0 the translate
    // callback is asked, with 6 the text callback. The two lookups use different keys, so the
    // cache cannot answer the second.
    engine->SetTranslateCallback(TranslateAnswer, 0);
    engine->TranslateText("a");
    engine->SetTranslateCallback(TranslateAnswer, 6);
    engine->TranslateText("b");
    EXPECT_EQ(calls_.keys, (std::vector<std::string>{"translate:a", "text:b"}));
}

TEST_F(TranslateTextTest, TheLastCallbackSetGivesTheUserValueBothSee) {
    EnginePtr engine = MakeEngine();
    engine->SetTranslateCallback(TranslateAnswer, 5);
    // Passing no function still replaces the shared user value, 5 becoming 7. The text callback
    // would be first choice with that value, but it is null, so the translate callback is asked
    // and sees 7.
    engine->SetTextCallback(nullptr, 7);
    engine->TranslateText("first");
    engine->SetTextCallback(TextAnswer, 8);
    engine->TranslateText("second");
    EXPECT_EQ(calls_.keys, (std::vector<std::string>{"translate:first", "text:second"}));
    EXPECT_EQ(calls_.users, (std::vector<intptr_t>{7, 8}));
}

// Touches no shared state, because two threads call it at once; the logging callbacks would race
// on their vectors.
const char* KeyAsText(const char* key, intptr_t) {
    return key;
}

TEST_F(CRuledrawTest, TheTextCacheIsSafeToReadFromTheDrawingThread) {
    EnginePtr engine = MakeEngine();
    engine->SetTranslateCallback(KeyAsText, 1);
    std::atomic<bool> stop{false};
    std::thread drawing([&] {
        while (!stop) {
            EXPECT_EQ(engine->TranslateText("label"), "label");
        }
    });
    // Clearing makes the next lookup fill the cache again while the other thread reads it, and the
    // alternating keys keep its contents changing.
    for (int i = 0; i < 2000; ++i) {
        engine->ClearTextCache();
        EXPECT_EQ(engine->TranslateText(i % 2 == 0 ? "label" : "hint"), i % 2 == 0 ? "label" : "hint");
    }
    stop = true;
    drawing.join();
}

TEST(CEventTest, RemoveErasesTheFirstEqualHandlerAndFireUsesACopy) {
    struct Target {
        void Hit(int, int value) { hits.push_back(value); }
        std::vector<int> hits;
    } a, b;
    CEvent<int, int> event;
    event.Add(CEventHandler<int, int>(&a, &Target::Hit));
    event.Add(CEventHandler<int, int>(&b, &Target::Hit));
    event.Add(CEventHandler<int, int>(&a, &Target::Hit));
    event.Fire(0, 1);
    // A newly built handler is enough to remove one, as equality goes by object and method. The
    // list a, b, a becomes b, a, so the second Fire reaches each target once: a ends with 1, 1, 2
    // and b with 1, 2.
    event.Remove(CEventHandler<int, int>(&a, &Target::Hit));
    EXPECT_EQ(event.Count(), 2);
    event.Fire(0, 2);
    EXPECT_EQ(a.hits, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(b.hits, (std::vector<int>{1, 2}));
    // An index past the end gives an empty handler instead of failing.
    EXPECT_EQ(event.At(5).GetDelegate(), nullptr);
    EXPECT_EQ(event.At(0).GetDelegate()->GetType(), 1);
}

}  // namespace

// ---- the current rule record ----
namespace {

int32_t IntAt(const uint8_t* record, int offset) {
    int32_t value = 0;
    // The record is a byte array, so the value is copied out; reading through a cast pointer would
    // break the aliasing rules and might be misaligned.
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

// The rule type is also used as the test's name, so it may hold only letters, digits and
// underscores.
struct DirectionCase {
    const char* ruleType;
    int32_t offset;  // -1: nothing stored
};

class SetCurDirectionTest : public ::testing::TestWithParam<DirectionCase> {};

// The direction goes, as its low 16 bits sign-extended, to the field of the rule type, and the
// current container's shapes turn whatever the type.
TEST_P(SetCurDirectionTest, StoresTheLowSixteenBitsInTheFieldOfTheRuleType) {
    EngineTest::ShapeHost host;
    Ruledraw::CRuledraw& engine = *host.Engine();
    // The record is a crossing line in every case, so the type handed to SetCurDirection picks the
    // field, not the type stored in the record.
    ASSERT_TRUE(engine.AppendRuleRecord("CrossLineDetection", "L1", 0, 0));
    auto* crossing = new Ruledraw::CShapeContainer(3, 0, 0, &engine);
    crossing->CreateShape(Ruledraw::kLineShape, 2, nullptr, 0);
    engine.Resources().AppendContainer(crossing);
    engine.Resources().SetCurrentContainer(crossing);
    engine.Resources().SetLimitReached(1);

    std::vector<uint8_t> before(engine.CurrentRuleRecord(), engine.CurrentRuleRecord() + 31472);
    // 0x12345 has a bit above the low 16, which tells the two targets apart: the record keeps
    // 0x2345 while the shape gets the whole number.
    engine.SetCurDirection(GetParam().ruleType, 0x12345);

    const uint8_t* record = engine.CurrentRuleRecord();
    if (GetParam().offset >= 0) {
        EXPECT_EQ(IntAt(record, GetParam().offset), 0x2345);
        // Takes the expected change over into the snapshot, so the comparison that follows can
        // cover all 31472 bytes and still fail on any other change.
        std::memcpy(before.data() + GetParam().offset, record + GetParam().offset, 4);
    }
    EXPECT_EQ(std::memcmp(before.data(), record, before.size()), 0);  // nothing else changed
    EXPECT_EQ(crossing->FindShape(Ruledraw::kLineShape, 0)->Direction(), 0x12345);
    EXPECT_EQ(engine.Resources().LimitReached(), 0);

    // The low 16 bits are all set, which is -1 as a signed 16-bit number, so the record must hold
    // -1 and not 65535.
    engine.SetCurDirection(GetParam().ruleType, 0xFFFF);
    if (GetParam().offset >= 0) {
        EXPECT_EQ(IntAt(record, GetParam().offset), -1);
    }
}

// The offsets are shared by some types: both line types use 2448 and both counting types 8620. The
// rows with -1 expect an untouched record, but the shape still turns.
INSTANTIATE_TEST_SUITE_P(
    Rules, SetCurDirectionTest,
    ::testing::Values(DirectionCase{"CrossLineDetection", 2448},
                      DirectionCase{"SpilledMaterialDetection", 2448},
                      DirectionCase{"CrossFenceDetection", 2896}, DirectionCase{"CrossRegionDetection", 3584},
                      DirectionCase{"NumberStat", 8620}, DirectionCase{"NumberStatNew", 8620},
                      DirectionCase{"ClimbDetection", -1}, DirectionCase{"Unknown", -1}),
    [](const ::testing::TestParamInfo<DirectionCase>& info) { return info.param.ruleType; });

TEST(RuleRecordTest, WithoutACurrentRuleRecordDirectionAndEnableChangeNothing) {
    EngineTest::ShapeHost host;
    Ruledraw::CRuledraw& engine = *host.Engine();
    auto* crossing = new Ruledraw::CShapeContainer(3, 0, 0, &engine);
    crossing->CreateShape(Ruledraw::kLineShape, 2, nullptr, 0);
    engine.Resources().AppendContainer(crossing);
    engine.Resources().SetCurrentContainer(crossing);
    // Container and shape are in place and current, so only the absent record can hold back the
    // two changes. The direction of -1 below is the one the shape was created with.
    engine.SetCurDirection("CrossLineDetection", 1);
    engine.SetCurEnable(0);
    EXPECT_EQ(crossing->FindShape(Ruledraw::kLineShape, 0)->Direction(), -1);
    EXPECT_TRUE(crossing->Enabled());
}

TEST(RuleRecordTest, SetCurEnableWritesTheRecordAndTheCurrentContainer) {
    EngineTest::ShapeHost host;
    Ruledraw::CRuledraw& engine = *host.Engine();
    ASSERT_TRUE(engine.AppendRuleRecord("CrossRegionDetection", "R1", 0, 0));
    auto* region = new Ruledraw::CShapeContainer(5, 0, 0, &engine);
    engine.Resources().AppendContainer(region);
    engine.Resources().SetCurrentContainer(region);
    engine.SetCurEnable(0);
    EXPECT_EQ(engine.CurrentRuleRecord()[0], 0);
    EXPECT_FALSE(region->Enabled());
    // The first byte holds a flag and not the argument, so 5 is stored as 1.
    engine.SetCurEnable(5);
    EXPECT_EQ(engine.CurrentRuleRecord()[0], 1);
    EXPECT_TRUE(region->Enabled());
}

TEST(RuleRecordTest, ANewCountingArrowRuleIsStoredAsACountingAreaWithItsShape) {
    EngineTest::ShapeHost host;
    Ruledraw::CRuledraw& engine = *host.Engine();
    // Both numbers have a bit above the low 16: 0x10002 arrives as 2 and 0x10007 as 7. The 2 lands
    // at 8620, the field SetCurDirection uses for the counting types.
    ASSERT_TRUE(engine.AppendRuleRecord("NumberStatNew", "N1", 0x10002, 0x10007));
    const uint8_t* record = engine.CurrentRuleRecord();
    EXPECT_EQ(engine.RuleCount(), 1);
    EXPECT_EQ(record[0], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 1), "N1");
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 257), "NumberStat");
    EXPECT_EQ(IntAt(record, 2440), 7);
    EXPECT_EQ(IntAt(record, 8620), 2);
    EXPECT_EQ(IntAt(record, 8624), 1);
}

// Page texts longer than their fields are cut with the NUL kept; the table takes 200 rules and
// then refuses without writing past its end.
TEST(RuleRecordTest, NamesAreCutToTheirFieldsAndAFullTableRefuses) {
    EngineTest::ShapeHost host;
    Ruledraw::CRuledraw& engine = *host.Engine();
    const std::string longName(400, 'n');
    const std::string longType(300, 't');
    // The name starts at byte 1 and the type at 257, which leaves 256 bytes for the name: 400
    // characters are cut to 255 and a NUL. The type keeps 127 of its 300.
    ASSERT_TRUE(engine.AppendRuleRecord(longType.c_str(), longName.c_str(), 0, 0));
    const uint8_t* first = engine.CurrentRuleRecord();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 1)), std::string(255, 'n'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 257)), std::string(127, 't'));
    EXPECT_EQ(IntAt(first, 2440), 0);  // the preset id after the type name is untouched

    // Starts at 1 because the record with the long names is already the first, so the loop brings
    // the table to exactly 200.
    for (int i = 1; i < 200; ++i) {
        ASSERT_TRUE(engine.AppendRuleRecord("CrossLineDetection", "L", 0, 0));
    }
    const uint8_t* last = engine.CurrentRuleRecord();
    EXPECT_FALSE(engine.AppendRuleRecord("CrossLineDetection", "Over", 0, 0));
    EXPECT_EQ(engine.RuleCount(), 200);
    // After a refusal the 200th rule is still the current one, so later calls on the current
    // record keep changing that rule.
    EXPECT_EQ(engine.CurrentRuleRecord(), last);
}

}  // namespace
