// The temperature of a clicked point, asked of a simulated thermal camera through the device client:
// the point on the 0..8191 grid, the value to one decimal with its unit sign, and the clicks that ask
// nothing.
#include "media/ptz/CRandomPointTemper.h"
#include "media/ptz/tests/DeviceWindowHost.h"

namespace {

// The event kind that Click sends: the temperature is asked when the button is released, not when
// it is pressed.
constexpr int kRelease = 6;
// Three rows of three cells: the middle cell holds the centre of the picture.
constexpr const char* kThermal = R"(, "radiometry": {"unit": "%s", "temperatures": [[20.0, 21.0, 22.0],
    [23.0, 36.56, 24.0], [25.0, 26.0, -5.04]]})";

// Drives the object with clicks on the host's window and reads the outcome in two places: the call
// log shows what the camera was asked, and the "PointTemper" events show what the page was told.
class CRandomPointTemperTest : public DeviceWindowTesting::DeviceWindowHost {
  protected:
    void MakeObjects() override { temper_ = std::make_unique<Avcore::CRandomPointTemper>(&context_); }
    void ReleaseObjects() override { temper_.reset(); }

    void SetThermal(const std::string& unit) {
        char extra[256];
        // kThermal is itself the format, and its only placeholder is the unit name. The finished
        // text is then added to the description of the simulated device.
        std::snprintf(extra, sizeof(extra), kThermal, unit.c_str());
        SetDevice(extra);
    }
    bool EnableCheck(bool on) { return temper_->EnableCheck(on); }
    size_t HandlerCount(int window) const { return fakes_.handlers.HandlersOf(window).size(); }
    // The "Temper" texts sent so far.
    std::vector<std::string> Tempers() {
        std::vector<std::string> texts;
        for (const Json::Value& params : Events("PointTemper")) {
            texts.push_back(params["Temper"].asString());
        }
        return texts;
    }
    // The click, and the device's answer that it asks for on the device's worker.
    bool Click(int x, int y, int window = kWindow) {
        const bool taken = fakes_.Mouse(kRelease, x, y, window);
        // The query runs on the device's worker. Without waiting for it, a test could read the log
        // or the events before the answer is there.
        EXPECT_TRUE(SettleDeviceCalls());
        return taken;
    }

    std::unique_ptr<Avcore::CRandomPointTemper> temper_;
};

// The three clicks hit the centre and two opposite corners, so each falls into another cell of the
// 3 x 3 table and proves that the point is passed on correctly.
TEST_F(CRandomPointTemperTest, AClickAsksTheCameraForThatGridPointAndShowsTheValueWithItsUnit) {
    SetThermal("Centigrade");
    fakes_.playChannels[7] = 1;
    ASSERT_TRUE(EnableCheck(true));
    ClearCallLog();
    // 352 * 8191 / 704 and 288 * 8191 / 576 are both 4095.5, cut to 4095.
    EXPECT_TRUE(Click(352, 288));
    EXPECT_NE(CallLog().find("RadiometryManager.getRandomPointTemper channel=1 coordinate=4095,4095"),
              std::string::npos)
        << CallLog();
    EXPECT_TRUE(Click(0, 0));
    EXPECT_NE(CallLog().find("coordinate=0,0"), std::string::npos) << CallLog();
    EXPECT_TRUE(Click(703, 575));
    // 703 * 8191 / 704 and 575 * 8191 / 576, cut toward zero.
    EXPECT_NE(CallLog().find("coordinate=8179,8176"), std::string::npos) << CallLog();
    // The cells hold 36.56, 20.0 and -5.04, so this covers rounding up, a whole number and a
    // negative value.
    EXPECT_EQ(Tempers(), (std::vector<std::string>{"36.6\u2103", "20.0\u2103", "-5.0\u2103"}));
}

// The unit is compared exactly, so an empty one and a small "centigrade" both give the Fahrenheit
// sign. Only the sign changes: the number is shown as the camera sent it, 36.6 in every case.
TEST_F(CRandomPointTemperTest, EveryUnitButCentigradeShowsFahrenheit) {
    const std::pair<const char*, const char*> cases[] = {
        {"Centigrade", "\u2103"}, {"Fahrenheit", "\u2109"}, {"", "\u2109"}, {"centigrade", "\u2109"}};
    ASSERT_TRUE(EnableCheck(true));
    for (const auto& [unit, sign] : cases) {
        SetThermal(unit);
        // The events of the earlier units stay in the list, so the test counts on from here and
        // looks at the last one.
        const size_t before = Tempers().size();
        Click(352, 288);
        ASSERT_EQ(Tempers().size(), before + 1) << unit;
        EXPECT_EQ(Tempers().back(), std::string("36.6") + sign) << unit;
    }
}

// TemperText needs no object and no device, so replies that the simulated camera would not give
// can be tried directly. "99999.9" has seven characters and is shown; 123456.75 would need eight
// and gives an empty text. A wrong type at any level gives an empty text too.
TEST_F(CRandomPointTemperTest, TheTemperTextOfARepliesParams) {
    struct Case {
        const char* reply;
        const char* text;
    };
    const Case cases[] = {
        {R"({"result": true, "params": {}})", ""},
        {R"({"result": true, "params": {"pointTempInfo": {"TemperAver": -40}}})", "-40.0\u2109"},
        {R"({"result": true, "params": {"pointTempInfo": {"TemperAver": 99999.94, "TemperatureUnit": "Centigrade"}}})",
         "99999.9\u2103"},
        // Longer than seven characters: not shown rather than cut into another number.
        {R"({"result": true, "params": {"pointTempInfo": {"TemperAver": 123456.75}}})", ""},
        {R"({"result": true, "params": {"pointTempInfo": {"TemperAver": "hot"}}})", ""},
        {R"({"result": true, "params": {"pointTempInfo": 3}})", ""},
        {R"([1])", ""},
    };
    for (const Case& c : cases) {
        Json::Value reply;
        ASSERT_TRUE(Foundation::ParseJson(c.reply, reply)) << c.reply;
        EXPECT_EQ(Avcore::CRandomPointTemper::TemperText(reply), c.text) << c.reply;
    }
}

// An answer without a temperature still reaches the page, as an empty text. That differs from the
// clicks below that ask nothing and send no event at all.
TEST_F(CRandomPointTemperTest, AReplyWithoutPointInformationSendsAnEmptyText) {
    SetDevice(R"(, "methods": {"RadiometryManager.getRandomPointTemper": {}})");
    ASSERT_TRUE(EnableCheck(true));
    Click(100, 100);
    EXPECT_EQ(Tempers(), (std::vector<std::string>{""}));
}

TEST_F(CRandomPointTemperTest, ClicksOnOtherWindowsOrBeforeSwitchingOnAskNothing) {
    SetThermal("Centigrade");
    // The other window gets a proper size, so a missing size cannot be the reason why its click
    // asks nothing.
    fakes_.screenRects[4] = wpRect{0, 0, 704, 576};
    ClearCallLog();
    Click(352, 288);  // not switched on yet
    EXPECT_TRUE(EnableCheck(true));
    Click(352, 288, 4);  // another window
    EXPECT_EQ(CallLog().find("RadiometryManager"), std::string::npos) << CallLog();
    EXPECT_TRUE(Events("PointTemper").empty());
}

// The object holds one flag, not one per window. That is why switching on while window 4 is
// selected succeeds without adding a handler there.
TEST_F(CRandomPointTemperTest, SwitchingOnAndOff) {
    EXPECT_TRUE(EnableCheck(false)) << "never on: nothing to remove";
    EXPECT_TRUE(EnableCheck(true));
    EXPECT_TRUE(EnableCheck(true)) << "already on";
    EXPECT_EQ(HandlerCount(kWindow), 1u) << "added once";
    fakes_.selectedWindow = 4;
    EXPECT_TRUE(EnableCheck(true)) << "one flag for the object: another window changes nothing";
    EXPECT_EQ(HandlerCount(4), 0u);
    // The handler sits on the first window, so that window is selected again before switching off
    // and must then have none left.
    fakes_.selectedWindow = kWindow;
    EXPECT_TRUE(EnableCheck(false));
    EXPECT_EQ(HandlerCount(kWindow), 0u);
    SetThermal("Centigrade");
    Click(352, 288);
    EXPECT_TRUE(Events("PointTemper").empty());
}

// The width is 0 while the height is not, so a single missing side is enough. The grid value would
// need a division by that width; the click is still taken, but no query is made.
TEST_F(CRandomPointTemperTest, AWindowWithoutPixelsAsksNothing) {
    SetThermal("Centigrade");
    fakes_.screenRects[kWindow] = wpRect{0, 0, 0, 576};
    ASSERT_TRUE(EnableCheck(true));
    ClearCallLog();
    EXPECT_TRUE(Click(10, 10));
    EXPECT_EQ(CallLog().find("RadiometryManager"), std::string::npos) << CallLog();
    EXPECT_TRUE(Events("PointTemper").empty());
}

}  // namespace
