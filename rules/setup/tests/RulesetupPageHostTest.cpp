// The configuration component in the page host over the install folder: a page that listens for
// "OutPutStringInfo" and "ReturnWindInfo" draws a crossing line with the mouse on live video of the
// simulated device and hears the engine's write-back and press notice as page function arguments;
// results handed over from a worker thread arrive the same way, through the control's window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/tests/HostTestKit.h"
#include "hosts/pagehost/tests/BrowserDriver.h"
#include "platform/Screen.h"
#include "platform/Windows.h"
#include "platform/com/Utf16.h"
#include "rules/setup/CRulesetup.h"

namespace Pagehost::testing {
namespace {

namespace com = platform::com;

// Largest coordinate of the grid used by the write-back: pixel 0 maps to 0, and a pixel at the
// full width or height maps to 8191.
constexpr int kGrid = 8191;

// Drives one control in the page host. Call posts a JSON request and pumps messages until its
// reply turns up, Mouse feeds screen input, and the three listeners keep what the page would have
// heard, so the checks search a history and not just the latest message.
class RulesetupPageHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plugin_ = browser_.CreateControl();
        ASSERT_TRUE(plugin_);
        // The listeners are attached before Activate, so that nothing the control sends while it
        // is being activated gets lost.
        message_ = browser_.Listen(plugin_.Get(), u"message");
        strings_ = browser_.Listen(plugin_.Get(), u"OutPutStringInfo");
        presses_ = browser_.Listen(plugin_.Get(), u"ReturnWindInfo");
        window_ = browser_.Activate(plugin_.Get());
        ASSERT_NE(window_, nullptr);
        browser_.Pump();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the control may not
        // exist here.
        if (plugin_) {
            browser_.Deactivate(plugin_.Get());
        }
    }

    Json::Value ReplyTo(int id) {
        for (const std::string& text : message_->Texts()) {
            const Json::Value each = BrowserDriver::Parse(text);
            // The object check has to come first, because JsonCpp rejects a text key on an array
            // or a plain value. A message without an id gives null here, which equals no number.
            if (each.isObject() && each["id"] == id) {
                return each;
            }
        }
        return Json::Value();
    }
    // Searches every message received so far, so an event that arrived before the call counts as
    // well.
    bool EventSeen(const char* name, const char* key, int value) {
        for (const std::string& text : message_->Texts()) {
            const Json::Value each = BrowserDriver::Parse(text);
            if (each.isObject() && each["event"] == name && each["params"][key] == value) {
                return true;
            }
        }
        return false;
    }
    Json::Value Call(const std::string& method, const std::string& params) {
        // A fresh number for each call, starting at 1, keeps ReplyTo from matching the reply to an
        // earlier call that is still in the history.
        const int id = ++id_;
        VariantBool answer = 0;
        // params is pasted in as it stands and must already be valid JSON; method is not escaped
        // either.
        const std::string text =
            "{\"method\":\"" + method + "\",\"params\":" + params + ",\"id\":" + std::to_string(id) + "}";
        EXPECT_EQ(plugin_->PostMessage(com::Utf8ToUtf16(text), &answer), com::S_OK);
        EXPECT_TRUE(browser_.PumpUntil([&] { return !ReplyTo(id).isNull(); })) << method;
        // If no reply came, the expectation above has already failed and this gives a null value,
        // so comparisons in the caller fail too instead of crashing.
        return ReplyTo(id)["result"];
    }
    void Mouse(platform::ScreenInput::Kind kind, platform::Point point,
               platform::ScreenInput::Button button = platform::ScreenInput::Button::Left) {
        platform::ScreenInput input;
        input.kind = kind;
        input.point = point;
        input.button = button;
        EXPECT_TRUE(platform::Screen::deliver(input)) << point.x << ", " << point.y;
        // Pumping after each input lets the window handle it before the next one is delivered,
        // which keeps press, move and release apart.
        browser_.Pump();
    }
    // The simulated device live in the one window of the display, configuration on.
    void LiveWithRulesOn() {
        EXPECT_EQ(Call("SetNetProtocolType", R"({"protocol":"Protocol2"})"), true);
        Call("NoticeInitializedSignal", "{}");
        EXPECT_EQ(Call("CreateMultiNodeDisplay", R"({"num":1})"), true);
        const Json::Value device = Call("LoginDevice", R"({"ip":"192.168.1.108","svrPort":37777,"userName":"admin",
                                                          "password":"admin123","rtspPort":554,"protocol":"TCP"})");
        // A failed ASSERT leaves only this helper; the test that called it carries on with its
        // next step. The number checked here goes into the connect request below.
        ASSERT_GT(device.asInt(), 0);
        const Json::Value player =
            Call("ConnectRealVideo", "{\"deviceID\":" + std::to_string(device.asInt()) +
                                         ",\"nodeIndex\":0,\"viewIndex\":0,\"channel\":0,\"stream\":1,\"protocol\":0}");
        ASSERT_GT(player.asInt(), 0);
        // The connect call returns a player number before the picture is known to run, so the
        // state event is awaited, for ten seconds at most, before the rule mode is switched on.
        ASSERT_TRUE(browser_.PumpUntil([&] { return EventSeen("RealTimeVideoStateChanged", "state", 1); },
                                       std::chrono::seconds(10)));
        EXPECT_EQ(Call("SetModuleMode", R"({"nMode":2})"), true);
        EXPECT_EQ(Call("GetLoadIvsState", "{}"), true);
    }
    static std::string Text(const RecordingListener::Call& call, size_t index) {
        return index < call.args.size() ? com::Utf16ToUtf8(call.args[index].AsText()) : std::string();
    }

    // Declared first and so destroyed last, after the COM pointers below have let go of their
    // objects.
    BrowserDriver browser_{HostTesting::OutDir()};
    ComPtr<IPlugin> plugin_;
    ComPtr<RecordingListener> message_;
    ComPtr<RecordingListener> strings_;
    ComPtr<RecordingListener> presses_;
    HWND window_ = nullptr;
    int id_ = 0;
};

// Every grid point of a write-back text, in order.
std::vector<std::pair<int, int>> GridPoints(const Json::Value& value) {
    std::vector<std::pair<int, int>> points;
    // An array of exactly two integers counts as a point and ends the descent. In
    // [[10,20],[30,40]] the outer array also has two elements, but they are arrays, so it is
    // searched further and gives (10,20) and (30,40). A pair of integers with another meaning
    // would be counted as well.
    if (value.isArray() && value.size() == 2 && value[0].isInt() && value[1].isInt()) {
        points.emplace_back(value[0].asInt(), value[1].asInt());
        return points;
    }
    if (value.isArray() || value.isObject()) {
        for (const Json::Value& each : value) {
            for (const auto& point : GridPoints(each)) {
                points.push_back(point);
            }
        }
    }
    return points;
}

TEST_F(RulesetupPageHostTest, ALineDrawnOnLiveVideoReachesThePagesListenersAsTexts) {
    LiveWithRulesOn();
    EXPECT_EQ(Call("AddShape",
                   R"({"type":2,"shapeType":"CrossLineDetection","name":"L1","direct":0,"ptzID":0})"),
              true);
    platform::Rect area;
    ASSERT_TRUE(platform::Windows::windowRect(window_, area));
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // The ends are taken from the window's size and lie well inside it: in a window of 800 by 600
    // they are 200,200 and 600,400 from its corner.
    const platform::Point from{area.left + width / 4, area.top + height / 3};
    const platform::Point to{area.left + width * 3 / 4, area.top + height * 2 / 3};
    using Kind = platform::ScreenInput::Kind;
    Mouse(Kind::Down, from);
    Mouse(Kind::Move, {(from.x + to.x) / 2, (from.y + to.y) / 2});
    Mouse(Kind::Up, to);
    // The right click at the end point completes the line without adding a point, which is why two
    // points are expected below.
    Mouse(Kind::Down, to, platform::ScreenInput::Button::Right);
    Mouse(Kind::Up, to, platform::ScreenInput::Button::Right);

    // The press notice: the window's events carry 0, and so does the second value.
    ASSERT_TRUE(browser_.PumpUntil([&] { return presses_->CallCount() > 0; }));
    const auto press = presses_->Calls()[0];
    ASSERT_EQ(press.args.size(), 2u);
    EXPECT_EQ(press.args[0].Type(), com::VT_I4);
    EXPECT_EQ(press.args[0].AsI4(), 0);
    EXPECT_EQ(press.args[1].AsI4(), 0);

    Json::Value rules;
    ASSERT_TRUE(browser_.PumpUntil([&] {
        for (const auto& call : strings_->Calls()) {
            // The listener hears texts of several kinds and the first argument tells them apart,
            // so the search goes on until this kind appears.
            if (call.args.size() == 2 && Text(call, 0) == "OutPutShapeRect") {
                rules = BrowserDriver::Parse(Text(call, 1));
                return true;
            }
        }
        return false;
    })) << strings_->CallCount();
    const auto points = GridPoints(rules);
    ASSERT_EQ(points.size(), 2u) << rules.toStyledString();
    // The pixels of the display's window (it lies below the display's tool strip) on the grid of
    // the window's size.
    auto display = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(
        &BrowserDriver::Control(plugin_.Get()).Context(), "");
    ASSERT_TRUE(display && !display->GetWindowHandle.empty());
    platform::Rect cell;
    ASSERT_TRUE(platform::Windows::windowRect(display->GetWindowHandle(display->GetSelectedWindowId()), cell));
    const double cellWidth = cell.right - cell.left;
    const double cellHeight = cell.bottom - cell.top;
    // Rounds to the nearest grid step. Pixel 100 in a cell 400 wide gives 2047.75, plus 0.5 is
    // 2048.25, cut to 2048.
    auto grid = [](double pixel, double size) { return static_cast<int>(std::trunc(pixel * kGrid / size + 0.5)); };
    auto onGrid = [&](platform::Point point) {
        return std::make_pair(grid(point.x - cell.left, cellWidth), grid(point.y - cell.top, cellHeight));
    };
    // The order matters as well as the place: the first press must come back as the first point.
    EXPECT_EQ(points[0], onGrid(from)) << cell.left << ", " << cell.top << ", " << cell.right << ", " << cell.bottom;
    EXPECT_EQ(points[1], onGrid(to));
}

TEST_F(RulesetupPageHostTest, ResultsHandedOverFromAWorkerThreadArriveThroughTheWindow) {
    browser_.Pump();
    auto component = Foundation::QueryInterfaceSetOf<Rulesetup::CRulesetup>(&BrowserDriver::Control(plugin_.Get()).Context(), "");
    ASSERT_TRUE(component);
    // The name starts at byte 0 and the text at byte 32. The name takes 16 bytes with its
    // terminator, so the two do not overlap.
    std::vector<char> record(5432, '\0');
    std::strcpy(record.data(), "OutPutShapeRect");
    // The two bytes C3 A9 are one character in UTF-8, and the check below expects one UTF-16 unit,
    // so a conversion byte by byte would be noticed.
    std::strcpy(record.data() + 32, "{\"Name\":\"caf\xC3\xA9\"}");
    const int32_t press[2] = {3, 0};
    std::thread worker([&] {
        component->OnRuledrawOutput(21, record.data(), 1);
        component->OnRuledrawOutput(15, press, 1);
    });
    worker.join();
    // The test has not pumped since the worker ran, so a count of 0 shows that the results are
    // waiting and the listener was not called on the worker.
    EXPECT_EQ(strings_->CallCount(), 0u);
    ASSERT_TRUE(browser_.PumpUntil([&] { return strings_->CallCount() == 1 && presses_->CallCount() == 1; }));
    const auto text = strings_->Calls()[0];
    // The listener must run on the thread that pumps the control's window, not on the one that
    // delivered the result.
    EXPECT_EQ(text.thread, platform::ThreadMessages::currentThreadId());
    ASSERT_EQ(text.args.size(), 2u);
    EXPECT_EQ(text.args[0].Type(), com::VT_BSTR);
    EXPECT_EQ(Text(text, 0), "OutPutShapeRect");
    EXPECT_EQ(text.args[1].AsText(), u"{\"Name\":\"caf\u00e9\"}");
    const auto notice = presses_->Calls()[0];
    ASSERT_EQ(notice.args.size(), 2u);
    EXPECT_EQ(notice.args[0].AsI4(), 3);
    EXPECT_EQ(notice.args[1].AsI4(), 0);
}

}  // namespace
}  // namespace Pagehost::testing
