// The adaptor in the ActiveX page host over the install folder: an older page declares its web type,
// opens a file dialog through the current method and hears of the choice through the older
// listener, while "message" carries the replies and no current event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/tests/HostTestKit.h"
#include "hosts/pagehost/tests/BrowserDriver.h"
#include "platform/FileDialogs.h"
#include "platform/Screen.h"
#include "platform/Windows.h"
#include "platform/com/Utf16.h"

namespace Pagehost::testing {
namespace {

namespace com = platform::com;

class TilebridgePageHostTest : public ::testing::Test {
  protected:
    // The listeners are attached before the control is activated, so they also hear what it fires
    // while starting. A failed assertion here skips the test body.
    void SetUp() override {
        plugin_ = browser_.CreateControl();
        ASSERT_TRUE(plugin_);
        message_ = browser_.Listen(plugin_.Get(), u"message");
        fileInfo_ = browser_.Listen(plugin_.Get(), u"FileDialogInfo");
        window_ = browser_.Activate(plugin_.Get());
        ASSERT_NE(window_, nullptr);
        browser_.Pump();
    }
    void TearDown() override {
        // Tear-down runs even when the set-up stopped early, so the control may be missing.
        if (plugin_) {
            browser_.Deactivate(plugin_.Get());
        }
    }

    // S_OK says just that the control took the message. The result comes later through the
    // "message" listener, so callers pump until ReplyTo finds it.
    void Post(const std::string& text) {
        VariantBool answer = 0;
        EXPECT_EQ(plugin_->PostMessage(com::Utf8ToUtf16(text), &answer), com::S_OK);
    }
    // Parses the whole history anew at each call and removes nothing, so a wait can repeat it and
    // a later check still sees the earlier messages.
    std::vector<Json::Value> Messages() {
        std::vector<Json::Value> parsed;
        for (const std::string& text : message_->Texts()) {
            parsed.push_back(BrowserDriver::Parse(text));
        }
        return parsed;
    }
    // A null value means the reply hasn't come yet, which the waits test for. The first match
    // wins, so an ID must not be used twice in one test.
    Json::Value ReplyTo(int id) {
        for (const Json::Value& each : Messages()) {
            // Looking up a key in a JSON value that is neither an object nor null is an error, so
            // the kind is checked first. An event has no "id" and doesn't match.
            if (each.isObject() && each["id"] == id) {
                return each;
            }
        }
        return Json::Value();
    }

    // A press, moves and a release of the left button on the simulated screen, or a click of
    // either button.
    void Mouse(platform::ScreenInput::Kind kind, platform::Point point,
               platform::ScreenInput::Button button = platform::ScreenInput::Button::Left) {
        platform::ScreenInput input;
        input.kind = kind;
        input.point = point;
        input.button = button;
        EXPECT_TRUE(platform::Screen::deliver(input)) << point.x << ", " << point.y;
        // Each input is handled before the next one is sent, so presses, moves and releases arrive
        // one by one.
        browser_.Pump();
    }
    void Drag(platform::Point from, platform::Point to) {
        using Kind = platform::ScreenInput::Kind;
        Mouse(Kind::Down, from);
        for (int step = 1; step <= 5; ++step) {
            // Multiplying before dividing makes the fifth step land exactly on the end point. A
            // drag by -20, -10 moves by -4, -2 at each step.
            Mouse(Kind::Move, {from.x + (to.x - from.x) * step / 5, from.y + (to.y - from.y) * step / 5});
        }
        Mouse(Kind::Up, to);
    }
    void Click(platform::Point point,
               platform::ScreenInput::Button button = platform::ScreenInput::Button::Left) {
        Mouse(platform::ScreenInput::Kind::Down, point, button);
        Mouse(platform::ScreenInput::Kind::Up, point, button);
    }

    // Members are destroyed in reverse order, so the listeners and the control are released before
    // the browser they came from.
    BrowserDriver browser_{HostTesting::OutDir()};
    ComPtr<IPlugin> plugin_;
    ComPtr<RecordingListener> message_;
    ComPtr<RecordingListener> fileInfo_;
    HWND window_ = nullptr;
};

TEST_F(TilebridgePageHostTest, OlderPageHearsOfTheChosenFileThroughTheOlderListener) {
    Post(R"({"method":"SetWebType","params":{"info":"gen4.0"},"id":1})");
    // The next call needs the older methods, so the test waits until the web type has been taken.
    // Without it CheckFuncSupport answers with an exception, as the test of the current page
    // shows.
    ASSERT_TRUE(browser_.PumpUntil([&] { return !ReplyTo(1).isNull(); }));
    EXPECT_EQ(ReplyTo(1)["result"], true);

    Post(R"({"method":"CheckFuncSupport","params":{"funcType":7},"id":2})");
    ASSERT_TRUE(browser_.PumpUntil([&] { return !ReplyTo(2).isNull(); }));
    EXPECT_EQ(ReplyTo(2)["result"], true);

    // The choice has to be queued before the method opens the dialog, since nobody is there to
    // pick a file.
    platform::FileDialogs::queueChoice("/home/u/pictures/b.jpg");
    Post(R"({"method":"SelectOpenFile","params":{"filter":"Pictures|*.jpg"},"id":3})");
    // Waits for both the listener and the reply, so neither order of arrival is taken for granted.
    ASSERT_TRUE(browser_.PumpUntil([&] { return fileInfo_->CallCount() > 0 && !ReplyTo(3).isNull(); }));
    EXPECT_EQ(ReplyTo(3)["result"], true);
    const auto calls = fileInfo_->Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 3u);
    // The older listener gets the name after the last slash, the full path and the extension
    // without its dot.
    EXPECT_EQ(com::Utf16ToUtf8(calls[0].args[0].AsText()), "b.jpg");
    EXPECT_EQ(com::Utf16ToUtf8(calls[0].args[1].AsText()), "/home/u/pictures/b.jpg");
    EXPECT_EQ(com::Utf16ToUtf8(calls[0].args[2].AsText()), "jpg");
    EXPECT_EQ(platform::FileDialogs::requests().back().filter, "Pictures|*.jpg");

    // Replies only: the current dialog events stayed with the adaptor.
    browser_.Pump();
    for (const Json::Value& each : Messages()) {
        EXPECT_TRUE(each.isMember("id")) << each.toStyledString();
        EXPECT_FALSE(each.isMember("event")) << each.toStyledString();
    }
}

TEST_F(TilebridgePageHostTest, CurrentPageGetsTheCurrentEventsAndNoOlderNames) {
    Post(R"({"method":"CheckFuncSupport","params":{"funcType":7},"id":1})");
    ASSERT_TRUE(browser_.PumpUntil([&] { return !ReplyTo(1).isNull(); }));
    // This page declared no web type, so the older method isn't there and the call ends in an
    // exception.
    EXPECT_EQ(ReplyTo(1)["ExceptionCode"], 1);

    platform::FileDialogs::queueChoice("/home/u/b.jpg");
    Post(R"({"method":"SelectOpenFile","params":{"filter":"Pictures|*.jpg"},"id":2})");
    ASSERT_TRUE(browser_.PumpUntil([&] {
        for (const Json::Value& each : Messages()) {
            if (each["event"] == "SelectedFileInfo") {
                return true;
            }
        }
        return false;
    }));
    // Checked after the current event has come, so the choice has already been reported and the
    // older listener still heard nothing.
    EXPECT_EQ(fileInfo_->CallCount(), 0u);
}

TEST_F(TilebridgePageHostTest, OlderLoginAndLiveViewReportTheFirstPlayingStateOnce) {
    auto state = browser_.Listen(plugin_.Get(), u"StateChanged");
    int id = 0;
    // Sends one method under a fresh ID and waits for its reply, so the calls run strictly one
    // after another. If no reply comes, the expectation fails and the result is null.
    auto call = [&](const std::string& method, const std::string& params) {
        ++id;
        Post("{\"method\":\"" + method + "\",\"params\":" + params + ",\"id\":" + std::to_string(id) + "}");
        EXPECT_TRUE(browser_.PumpUntil([&] { return !ReplyTo(id).isNull(); })) << method;
        return ReplyTo(id)["result"];
    };
    EXPECT_EQ(call("SetWebType", R"({"info":"gen4.0"})"), true);
    EXPECT_EQ(call("CreateMultiNodeDisplay", R"({"num":1})"), true);
    EXPECT_EQ(
        call("LoginDeviceEx",
             R"({"ip":"192.168.1.108","port":37777,"username":"admin","password":"admin123","specCap":0})"),
        0);
    EXPECT_EQ(call("ConnectRealVideo", R"({"channel":0,"stream":0})"), true);
    // The reply to the connection doesn't stand for a playing picture, so the state is awaited by
    // itself and for longer.
    ASSERT_TRUE(browser_.PumpUntil([&] { return state->CallCount() > 0; }, std::chrono::seconds(10)));
    const auto calls = state->Calls();
    ASSERT_EQ(calls[0].args.size(), 3u);
    EXPECT_EQ(calls[0].args[0].Type(), com::VT_I4);
    EXPECT_EQ(calls[0].args[0].AsI4(), 0);
    EXPECT_EQ(calls[0].args[1].AsI4(), 1);
    EXPECT_EQ(calls[0].args[2].AsI4(), 0);
    // The same connection again is the one shown: no new player, no second state.
    EXPECT_EQ(call("ConnectRealVideo", R"({"channel":0,"stream":0})"), true);
    // Another round trip pumps the browser, so a second state has time to arrive before the calls
    // are counted.
    EXPECT_EQ(call("CheckFuncSupport", R"({"funcType":1})"), true);
    EXPECT_EQ(state->CallCount(), 1u);
}

// The older page's region clip and polygon over live video: the editor's events reach it as the
// older "RegionChanged" and the older "VideoAnalyzeConfig" text, never as the editor's own event.
TEST_F(TilebridgePageHostTest, OlderPageHearsItsClipAndPolygonInTheOlderForms) {
    auto regions = browser_.Listen(plugin_.Get(), u"RegionChanged");
    auto shapes = browser_.Listen(plugin_.Get(), u"VideoAnalyzeConfig");
    auto state = browser_.Listen(plugin_.Get(), u"StateChanged");
    int id = 0;
    auto call = [&](const std::string& method, const std::string& params) {
        ++id;
        Post("{\"method\":\"" + method + "\",\"params\":" + params + ",\"id\":" + std::to_string(id) + "}");
        EXPECT_TRUE(browser_.PumpUntil([&] { return !ReplyTo(id).isNull(); })) << method;
        return ReplyTo(id)["result"];
    };
    EXPECT_EQ(call("SetWebType", R"({"info":"gen4.0"})"), true);
    EXPECT_EQ(call("CreateMultiNodeDisplay", R"({"num":1})"), true);
    EXPECT_EQ(
        call("LoginDeviceEx",
             R"({"ip":"192.168.1.108","port":37777,"username":"admin","password":"admin123","specCap":0})"),
        0);
    EXPECT_EQ(call("ConnectRealVideo", R"({"channel":0,"stream":0})"), true);
    ASSERT_TRUE(browser_.PumpUntil([&] { return state->CallCount() > 0; }, std::chrono::seconds(10)));

    // Half the device's 352 x 288 picture, centred: the editor's first report is the older call.
    EXPECT_EQ(call("RegionClip", R"({"width":176,"height":144,"left":0,"top":0,"right":0,"buttom":0})"), 0);
    ASSERT_TRUE(browser_.PumpUntil([&] { return regions->CallCount() > 0; }, std::chrono::seconds(10)));
    // Checks that the older call carries plain 32-bit integers and returns them in order: a
    // leading 0, then left, top, right, bottom.
    auto corners = [](const RecordingListener::Call& c) {
        std::vector<int> values;
        for (const auto& arg : c.args) {
            EXPECT_EQ(arg.Type(), com::VT_I4);
            values.push_back(arg.AsI4());
        }
        return values;
    };
    const std::vector<int> loaded = corners(regions->Calls().back());
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded[0], 0);
    // One pixel of the 352 x 288 picture is about 23 units across and 28 down on the 0 to 8191
    // scale, so 60 allows for roughly two pixels.
    EXPECT_NEAR((loaded[1] + loaded[3]) / 2, 4095, 60);
    EXPECT_NEAR((loaded[2] + loaded[4]) / 2, 4095, 60);

    // The drag of its body moves it left and up.
    platform::Rect area;
    // Mouse input is given in screen points, so the clip is found through the window's place on
    // the screen. It is centred, so a press in the middle lands on its body and moves it rather
    // than an edge.
    ASSERT_TRUE(platform::Windows::windowRect(window_, area));
    const platform::Point centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    // The first report is already counted, so the wait after the drag needs a higher number than
    // this.
    const size_t before = regions->CallCount();
    Drag(centre, {centre.x - 20, centre.y - 10});
    ASSERT_TRUE(browser_.PumpUntil([&] { return regions->CallCount() > before; }));
    const std::vector<int> moved = corners(regions->Calls().back());
    ASSERT_EQ(moved.size(), 5u);
    EXPECT_EQ(moved[0], 0);
    EXPECT_LT(moved[1], loaded[1]);
    EXPECT_LT(moved[2], loaded[2]);
    // The width stays the same within rounding, which tells a move from a resize.
    EXPECT_NEAR(moved[3] - moved[1], loaded[3] - loaded[1], 60);
    EXPECT_EQ(shapes->CallCount(), 0u);
    // The clip is ended before the polygon starts, because it covers much of the area clicked
    // below and could take the presses.
    EXPECT_EQ(call("RegionClip", R"({"width":0,"height":0,"left":0,"top":0,"right":0,"buttom":0})"), -1);

    // A polygon of the older methods, drawn by clicks and a right press.
    EXPECT_EQ(call("EnableVideoAnalyseModule", R"({"flag":true})"), true);
    EXPECT_EQ(call("CreateMainVideoAnalyseShape", R"({"winID":0,"eventName":"Cross","shapeType":"Polygon",
                                                     "makedName":"Polygon","data":"","param":""})"),
              1);
    // The corners lie a quarter of the window from its middle. In a window 400 wide, dx is 100 and
    // the clicks fall at 100 and 300 from the left edge.
    const int dx = (area.right - area.left) / 4;
    const int dy = (area.bottom - area.top) / 4;
    for (const platform::Point& corner :
         {platform::Point{centre.x - dx, centre.y - dy}, platform::Point{centre.x + dx, centre.y - dy},
          platform::Point{centre.x + dx, centre.y + dy}}) {
        Click(corner);
    }
    // The right press repeats the last corner's place but adds no point, so the stored polygon has
    // three.
    Click({centre.x + dx, centre.y + dy}, platform::ScreenInput::Button::Right);
    Json::Value older;
    ASSERT_TRUE(browser_.PumpUntil([&] {
        for (const auto& each : shapes->Calls()) {
            // The parsed text is kept outside the wait, so after a match it still holds the
            // finished polygon for the checks below. Calls with another state are passed over.
            older = BrowserDriver::Parse(com::Utf16ToUtf8(each.args[0].AsText()));
            if (older["EventParam"]["ShapeState"] == 3) {
                return true;
            }
        }
        return false;
    })) << shapes->CallCount();
    EXPECT_EQ(older["EventName"], "Cross");
    EXPECT_EQ(older["EventParam"]["ShapeName"], "Polygon");
    EXPECT_EQ(older["EventParam"]["ShapeID"], 1);
    // The stored points come back as JSON inside the reply's string, so they are parsed a second
    // time.
    const Json::Value config =
        BrowserDriver::Parse(call("GetVideoAnalyseShapeConfigData", R"({"shapeID":1})").asString());
    EXPECT_EQ(config["Polygon"].size(), 3u) << config.toStyledString();

    // The editor's own event never reached the page.
    for (const Json::Value& each : Messages()) {
        // The older text goes out under this same name, so what matters is the way it took:
        // through the listener, and not as an event in "message".
        EXPECT_NE(each["event"], "VideoAnalyzeConfig") << each.toStyledString();
    }
}

}  // namespace
}  // namespace Pagehost::testing
