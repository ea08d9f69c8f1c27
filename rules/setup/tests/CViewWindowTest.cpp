// The engine's window and drawing surface over fake display and player sets: window events as the
// engine's pointer events, the window's answers, and each drawing call as the render object's.
#include <gtest/gtest.h>

#include <cstring>

#include "rules/setup/CDrawContextImpl.h"
#include "rules/setup/CViewWindow.h"
#include "rules/setup/tests/RulesetupHost.h"

namespace RulesetupTesting {
namespace {

constexpr int kPlayer = 7;

// Configuration on over window 0, which plays `kPlayer`.
class ViewWindowTest : public ::testing::Test {
  protected:
    // Window 0 gets its player and its cell rectangle before the component is created and switched
    // on, so whatever is asked during those two calls already has its answer.
    void SetUp() override {
        host_.SetActivePlayer(0, kPlayer);
        host_.cellRects[0] = wpRect{5, 6, 325, 246};
        host_.Create();
        host_.Mode(2);
    }
    // Reads a static pointer that is null until the component has fetched the engine, and null
    // again after the release, so use it only after `SetUp` has run.
    RecordingEngine& Engine() { return *RulesetupHost::engine; }
    Rulesetup::CViewWindow& Window() { return host_.component->ViewWindow(); }
    // What the engine's drawing does on one frame of the player.
    std::vector<RenderCall> Draw(std::function<void(CDrawContext*)> script) {
        // The script stays installed after this returns. The test scripts capture their locals by
        // reference, so no further frame should be drawn once those locals are gone.
        Engine().drawScript = std::move(script);
        // Throws away what was recorded before, so that the vector returned holds this frame's
        // calls alone.
        host_.render.Take();
        host_.DrawFrame(kPlayer);
        return host_.render.Take();
    }

    RulesetupHost host_;
};

// `kind` is the number that the host's `Event` switches on to pick the handler method; `type` is
// the number the engine reads in its own event record.
struct EventCase {
    int kind;
    int type;  // what the engine gets; -1: nothing reaches it
};

class ViewWindowEventTest : public ViewWindowTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ViewWindowEventTest, AWindowEventReachesTheEngineAsItsPointerEvent) {
    host_.Event(0, GetParam().kind, 100, 50);
    if (GetParam().type < 0) {
        EXPECT_TRUE(Engine().pointerEvents.empty());
        return;
    }
    // Stops the test here on a wrong count, because the next line takes the first element.
    ASSERT_EQ(Engine().pointerEvents.size(), 1u);
    const _VIDEOLAYER_EVENT_PARAM& event = Engine().pointerEvents[0];
    EXPECT_EQ(event.type, GetParam().type);
    EXPECT_EQ(event.value, 0);
    EXPECT_FLOAT_EQ(event.x, 100.0f);
    EXPECT_FLOAT_EQ(event.y, 50.0f);
    EXPECT_EQ(event.keyCode, 0);
    // Compares whole records byte by byte: a zeroed one gets just the three fields that may
    // differ, so a stray value in any other field fails the test, even in one not named above.
    _VIDEOLAYER_EVENT_PARAM zero{};
    zero.type = event.type;
    zero.x = event.x;
    zero.y = event.y;
    EXPECT_EQ(std::memcmp(&zero, &event, sizeof(event)), 0);
}

// The two numberings run side by side only from 5 to 9. A move, kind 10, becomes 9, and kind 11
// becomes 6. Kinds 12 and 14 do get delivered to the window's handler, but the engine must see
// nothing of them.
INSTANTIATE_TEST_SUITE_P(Kinds, ViewWindowEventTest,
                         ::testing::Values(EventCase{5, 1}, EventCase{6, 2}, EventCase{7, 3}, EventCase{8, 4},
                                           EventCase{9, 5}, EventCase{10, 9}, EventCase{11, 6},
                                           EventCase{12, -1}, EventCase{14, -1}));

TEST_F(ViewWindowTest, TheWindowIdIsTheSelectedWindowWhicheverIsFollowed) {
    // Selected and followed window get different numbers, 4 and 6, so an answer taken from the
    // wrong one shows up.
    host_.selected = 4;
    Window().SetWindowId(6);
    EXPECT_EQ(Window().WindowId(), 6);
    EXPECT_EQ(Window().GetWindowId(), 4);
    EXPECT_EQ(Window().GetWindowId2(), 4);
}

struct SizeCase {
    wpRect rect;
    float width;
    float height;
};

class ViewWindowSizeTest : public ViewWindowTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ViewWindowSizeTest, TheVideoSizeIsTheFollowedWindowsScreenRectangle) {
    // The rectangle is set after the window exists, so the size has to be read at the time of the
    // call.
    host_.screenRects[0] = GetParam().rect;
    // Starts at -1 so that an output left unwritten cannot pass for the zero size of the empty
    // rectangle.
    float width = -1;
    float height = -1;
    // Asks with 9 while the rectangle belongs to window 0: the argument does not choose the
    // window.
    Window().GetVideoSize(9, &width, &height, 1);
    EXPECT_FLOAT_EQ(width, GetParam().width);
    EXPECT_FLOAT_EQ(height, GetParam().height);
}

// The second case swaps the corners: 10 - 330 is -320 and 20 - 260 is -240, yet the size must come
// out as 320 by 240.
INSTANTIATE_TEST_SUITE_P(Rects, ViewWindowSizeTest,
                         ::testing::Values(SizeCase{{10, 20, 330, 260}, 320, 240}, SizeCase{{330, 260, 10, 20}, 320, 240},
                                           SizeCase{{0, 0, 0, 0}, 0, 0}));

TEST(ViewWindowDefaultsTest, WithoutSetsTheWindowAnswersItsDefaults) {
    // Declared before the window, so it is destroyed after it and the context the window points to
    // outlives it.
    RulesetupHost bare(false);
    bare.display->GetSelectedWindowId.clear();
    bare.display->GetWindowDisplayRect.clear();
    bare.display->SetWindowViewState.clear();
    bare.players->GetActivePlayer.clear();
    Rulesetup::CViewWindow window(&bare.context);
    window.Init();
    float width = -1;
    float height = -1;
    window.GetVideoSize(0, &width, &height, 0);
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
    int pictureWidth = -1;
    // Without a player the outputs stay untouched: the null height is accepted and the width keeps
    // its -1.
    EXPECT_EQ(window.GetPictureSize(0, &pictureWidth, nullptr), 0);
    EXPECT_EQ(pictureWidth, -1);
    EXPECT_EQ(window.GetWindowId(), 0);
    // With the view state function cleared the press answers 0, while the release in the view
    // state test below answers 1. The two defaults differ.
    EXPECT_EQ(window.GetWindowValueA(1), 0);
    EXPECT_EQ(window.WindowId(), Rulesetup::CViewWindow::kInitialWindowId);
}

TEST_F(ViewWindowTest, ThePictureSizeIsTheFollowedPlayersOrNothingWithoutOne) {
    host_.pictureAnswer = 1;
    host_.pictureWidth = 352;
    host_.pictureHeight = 288;
    int width = -1;
    int height = -1;
    EXPECT_EQ(Window().GetPictureSize(0, &width, &height), 1);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    // The fake player set would still answer 1 with 352 by 288, so the 0 below can only come from
    // the window having no player.
    Window().SetWindowId(3);  // plays nothing
    width = height = -1;
    EXPECT_EQ(Window().GetPictureSize(0, &width, &height), 0);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
}

TEST_F(ViewWindowTest, PressAndReleaseSetTheSelectedWindowsViewStateAsZeroOrOne) {
    host_.selected = 1;
    host_.viewStates[1] = true;
    // The argument 0 is not what gets passed on: the recorded pair is {1, 1}, selected window 1
    // with state 1. The release passes 0, and both turn the set's bool into a number.
    EXPECT_EQ(Window().GetWindowValueA(0), 1);
    host_.viewStates[1] = false;
    EXPECT_EQ(Window().GetWindowValueB(), 0);
    EXPECT_EQ(host_.viewStateCalls, (std::vector<std::pair<int, int>>{{1, 1}, {1, 0}}));
    host_.display->SetWindowViewState.clear();
    EXPECT_EQ(Window().GetWindowValueB(), 1);
}

TEST_F(ViewWindowTest, FullScreenPredicatesAndTheEmptyRecord) {
    Window().SetFullScreen(true);
    Window().SetFullScreen(false);
    // Repeated on purpose: two exits in a row must both reach the display set, hence the count of
    // 2 below.
    Window().SetFullScreen(false);
    EXPECT_EQ(host_.fullScreenCalls[1], 1);
    EXPECT_EQ(host_.fullScreenCalls[0], 2);
    EXPECT_TRUE(Window().Reserved62());
    EXPECT_TRUE(Window().Reserved65());
    EXPECT_TRUE(Window().Reserved71());
    EXPECT_TRUE(Window().Reserved77());
    EXPECT_EQ(Window().GetLayerContext(0), nullptr);
    const VideoWindowWords words = Window().Reserved43();
    for (int32_t word : words.words) {
        EXPECT_EQ(word, 0);
    }
}

TEST_F(ViewWindowTest, ALineGetsTheRenderColourAndAlwaysStyleZero) {
    const FloatPoint a{1, 2};
    const FloatPoint b{30, 40};
    // `DrawColour` starts with alpha, so 0.5 is the opacity and 10, 20, 30 are red, green and
    // blue. The render colour checked below carries alpha last.
    const DrawColour colour{0.5f, 10, 20, 30};
    // Asks for style 2, although the recorded line must have style 0; the rectangle test passes
    // the same 2 and gets it back.
    const auto calls = Draw([&](CDrawContext* context) { context->DrawLine(&a, &b, 3.0f, &colour, 2); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, 3);
    EXPECT_EQ(calls[0].style, 0);
    EXPECT_FLOAT_EQ(calls[0].width, 3.0f);
    EXPECT_FLOAT_EQ(calls[0].colour.red, 10);
    EXPECT_FLOAT_EQ(calls[0].colour.green, 20);
    EXPECT_FLOAT_EQ(calls[0].colour.blue, 30);
    EXPECT_FLOAT_EQ(calls[0].colour.alpha, 0.5f);
    EXPECT_FLOAT_EQ(calls[0].a.x, 1);
    EXPECT_FLOAT_EQ(calls[0].b.y, 40);
    // Clipped to the window's video rectangle.
    EXPECT_FLOAT_EQ(calls[0].clip.left, 5);
    EXPECT_FLOAT_EQ(calls[0].clip.bottom, 246);
    EXPECT_EQ(Engine().drawnWindows, std::vector<int>{0});
}

TEST_F(ViewWindowTest, ARectangleKeepsItsStyle) {
    const FloatPoint a{1, 2};
    const FloatPoint b{30, 40};
    const DrawColour colour{1.0f, 255, 255, 0};
    const auto calls = Draw([&](CDrawContext* context) { context->DrawRect(&a, &b, 2.0f, &colour, 2); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, 2);
    EXPECT_EQ(calls[0].style, 2);
    EXPECT_FLOAT_EQ(calls[0].colour.green, 255);
    EXPECT_FLOAT_EQ(calls[0].colour.alpha, 1.0f);
}

TEST_F(ViewWindowTest, TheMarkLineIsRedWhateverTheEngineAsks) {
    const FloatPoint a{1, 2};
    const FloatPoint b{30, 40};
    const auto calls = Draw([&](CDrawContext* context) {
        // The flag picks the shape: true gives a filled rectangle, recorded as 7, and false gives
        // an outline, recorded as 2.
        context->DrawMarkLine(&a, &b, true);
        context->DrawMarkLine(&a, &b, false);
    });
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, 7);
    EXPECT_EQ(calls[1].op, 2);
    EXPECT_EQ(calls[1].style, 0);
    EXPECT_FLOAT_EQ(calls[1].width, 1.0f);
    for (const RenderCall& call : calls) {
        EXPECT_FLOAT_EQ(call.colour.red, 240);
        EXPECT_FLOAT_EQ(call.colour.green, 0);
        EXPECT_FLOAT_EQ(call.colour.blue, 0);
        EXPECT_FLOAT_EQ(call.colour.alpha, 1.0f);
    }
}

TEST_F(ViewWindowTest, TextsGoToTheBoxOrThePointWithTheFontWhole) {
    FontRecord font;
    font.colour = DrawColour{0.25f, 1, 2, 3};
    font.size = 14;
    // 31 characters is the longest name the pen carries: the next test fills the entire field and
    // also gets 31 back.
    std::memset(font.fontName, 'f', 31);
    const FloatPoint a{1, 2};
    const FloatPoint b{30, 40};
    float width = -1;
    float height = -1;
    const auto calls = Draw([&](CDrawContext* context) {
        context->DrawTextInRect(&a, &b, &font, "box", 0);
        context->DrawText(&a, &font, "at", 0, 0);
        context->DrawTextAtWindow(&a, &font, "window", 0, 0);
        context->DrawText3(1, 2, 3, 4, font, "three", 0, 0);
        context->DrawText7(1, 2, "nothing", 3);
        context->DrawPointMark(&a, &b, 1.0f, &font.colour);
        width = context->MeasureTextWidth(font, "abc");
        height = context->MeasureTextHeight(font, "abc");
    });
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
    // Eight calls, four records: the two text boxes, the text at a point and `DrawText3` reach the
    // render object. `DrawText7`, the point mark and both measurements leave nothing there.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].op, 9);
    EXPECT_EQ(calls[0].text, "box");
    EXPECT_EQ(calls[0].style, 1);  // alignment
    EXPECT_EQ(calls[0].size, 0);
    EXPECT_EQ(calls[0].flag, 1);
    EXPECT_EQ(calls[1].op, 10);
    EXPECT_EQ(calls[1].text, "at");
    EXPECT_EQ(calls[1].style, 0);  // angle
    EXPECT_EQ(calls[1].flag, 1);
    EXPECT_EQ(calls[2].op, 9);
    // `DrawTextAtWindow` is given only a start point, so the far corner comes from the cell
    // rectangle set in `SetUp`.
    EXPECT_FLOAT_EQ(calls[2].b.x, 325);  // to the video's bottom right corner
    EXPECT_FLOAT_EQ(calls[2].b.y, 246);
    EXPECT_EQ(calls[3].text, "three");
    EXPECT_FLOAT_EQ(calls[3].b.x, 3);
    for (const RenderCall& call : calls) {
        EXPECT_EQ(std::string(call.pen.font), std::string(31, 'f'));
        EXPECT_FLOAT_EQ(call.pen.size, 14);
        EXPECT_FLOAT_EQ(call.pen.red, 1);
        EXPECT_FLOAT_EQ(call.pen.blue, 3);
        EXPECT_FLOAT_EQ(call.pen.alpha, 0.25f);
    }
}

TEST_F(ViewWindowTest, AFontNameWithoutItsEndStaysInsideItsField) {
    FontRecord font;
    // Fills the field to its last byte, leaving no terminator. The pen must supply its own, or the
    // string built from it below would read past the array.
    std::memset(font.fontName, 'g', sizeof(font.fontName));
    const Panekit::wpPen pen = Rulesetup::CDrawContextImpl::RenderPen(font);
    EXPECT_EQ(std::string(pen.font), std::string(31, 'g'));
}

TEST_F(ViewWindowTest, ALabelGoesAlongACopyOfItsPoints) {
    const FloatPoint points[3] = {{1, 2}, {3, 4}, {5, 6}};
    const auto calls = Draw([&](CDrawContext* context) {
        context->DrawShapeLabel("L1", points, 3, 0.5f, 10, 20, 30, 16, 0, 0, 320, 240, 1);
        // Null points with a count of 2 must be dropped before the render object, since the
        // recorder copies `count` points from the pointer it gets.
        context->DrawShapeLabel("bad", nullptr, 2, 1, 1, 1, 1, 16, 0, 0, 1, 1, 1);
    });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, 16);
    EXPECT_EQ(calls[0].text, "L1");
    ASSERT_EQ(calls[0].points.size(), 3u);
    EXPECT_FLOAT_EQ(calls[0].points[2].y, 6);
    EXPECT_EQ(calls[0].size, 16);
    EXPECT_FLOAT_EQ(calls[0].colour.red, 10);
    EXPECT_FLOAT_EQ(calls[0].colour.alpha, 0.5f);
    EXPECT_EQ(calls[0].flag, 1);
    EXPECT_EQ(calls[0].last, 0);
}

TEST_F(ViewWindowTest, WithoutARenderObjectNothingIsDrawnButTheEngineStillDraws) {
    host_.renderShown = false;
    const FloatPoint a{1, 2};
    const DrawColour colour{1, 1, 1, 1};
    const auto calls = Draw([&](CDrawContext* context) {
        context->DrawLine(&a, &a, 1, &colour, 0);
        context->DrawMarkLine(&a, &a, true);
    });
    EXPECT_TRUE(calls.empty());
    // The engine notes the window before running its script, so this counts the draw event itself
    // and not what came of it.
    EXPECT_EQ(Engine().drawnWindows.size(), 1u);
}

}  // namespace
}  // namespace RulesetupTesting
