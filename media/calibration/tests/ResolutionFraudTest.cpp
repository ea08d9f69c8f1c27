// Substitute resolutions per channel: the table the page fills, the lookup the display asks, and
// the parameter check that lets an array "config" through.
#include <gtest/gtest.h>

#include "framework/JsonText.h"
#include "media/calibration/CResolutionFraudProcessor.h"
#include "media/calibration/tests/CalibrationHost.h"
#include "media/players/tests/DisplayHost.h"

namespace {

// Page calls fill a table of substitute sizes, and the tests read it back through Lookup or
// through the stream text a display window shows. An entry is found by channel and original size
// together, and a size without an entry passes through unchanged. A second value for the same key
// is ignored until the channel is disabled.
class ResolutionFraudTest : public CalibrationTesting::CalibrationHost {
  protected:
    void LoadObjects() override { fraud_ = Load<Avcore::CResolutionFraudProcessor>(); }
    // The config is given as JSON text, so a case can send any JSON type and not just a list.
    Json::Value Enable(int channel, const char* config) {
        Json::Value params;
        params["channel"] = channel;
        Foundation::ParseJson(config, params["config"]);
        return Call("EnableResolutionFraud", params);
    }
    // Lookup overwrites the two values in place when it finds an entry. They are local copies
    // here, so the pair shows either the substitute or the size passed in.
    std::pair<int, int> Shown(int channel, int width, int height) {
        fraud_->Lookup(channel, &width, &height);
        return {width, height};
    }
    Avcore::CResolutionFraudProcessor* fraud_ = nullptr;
};

TEST_F(ResolutionFraudTest, AnEntryReplacesOnlyItsOwnChannelAndSize) {
    ASSERT_EQ(Enable(1, R"([{"OWidth": 1920, "OHeight": 1080, "DWidth": 1280, "DHeight": 720}])"), true);
    EXPECT_EQ(Shown(1, 1920, 1080), std::make_pair(1280, 720));
    EXPECT_EQ(Shown(1, 2560, 1440), std::make_pair(2560, 1440));
    EXPECT_EQ(Shown(2, 1920, 1080), std::make_pair(1920, 1080));
}

TEST_F(ResolutionFraudTest, TheFirstValueOfAKeyStaysUntilTheChannelIsDisabled) {
    ASSERT_EQ(Enable(1, R"([{"OWidth": 1920, "OHeight": 1080, "DWidth": 1280, "DHeight": 720}])"), true);
    // The reply is true although the new value is not taken: 1920 by 1080 still gives 1280 by 720.
    ASSERT_EQ(Enable(1, R"([{"OWidth": 1920, "OHeight": 1080, "DWidth": 640, "DHeight": 360}])"), true);
    EXPECT_EQ(Shown(1, 1920, 1080), std::make_pair(1280, 720));
    EXPECT_EQ(Call("DisableResolutionFraud", Params({{"channel", 1}})), true);
    EXPECT_EQ(Shown(1, 1920, 1080), std::make_pair(1920, 1080));
    // The same call as before now takes effect, since disabling removed the older entry.
    ASSERT_EQ(Enable(1, R"([{"OWidth": 1920, "OHeight": 1080, "DWidth": 640, "DHeight": 360}])"), true);
    EXPECT_EQ(Shown(1, 1920, 1080), std::make_pair(640, 360));
    EXPECT_EQ(Call("DisableResolutionFraud", Params({{"channel", 6}})), true) << "a channel without entries";
}

TEST_F(ResolutionFraudTest, AConfigThatIsNoArrayIsFalseAndChangesNothing) {
    struct Case {
        const char* config;
        Json::Value reply;
    };
    const Case cases[] = {
        {R"({"OWidth": 1920})", false},
        {"null", false},
        {R"("[]")", false},  // a text, not the list it spells
        {"7", false},
        {"true", false},
        {"[]", true},
        {R"([{"OWidth": 640}])", true},  // missing members read as 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Enable(3, c.config), c.reply) << c.config;
    }
    EXPECT_EQ(fraud_->Table().size(), 1u);
    // The last config is stored under 640 by 0, as OHeight is missing, and its missing DWidth and
    // DHeight make the substitute 0 by 0.
    EXPECT_EQ(Shown(3, 640, 0), std::make_pair(0, 0));
    // Every JSON type reaches the method, so the page hears false rather than waiting for a reply.
    Json::Value params;
    params["channel"] = 3;
    params["config"] = 5;
    // The id is raised before the call, so nextId_ names this very call when its reply is read.
    HostTesting::DispatchCall(registries_, ++nextId_, "EnableResolutionFraud", params);
    EXPECT_EQ(texts_.Reply(nextId_)["result"], false);
    EXPECT_EQ(fraud_->Table().size(), 1u);
}

}  // namespace

namespace {

// The same through the display itself: the stream text of a window of channel 1.
class StreamTextTest : public WindowsTesting::DisplayHost {
  protected:
    void LoadObjects() override { Load<Avcore::CResolutionFraudProcessor>(); }
};

TEST_F(StreamTextTest, TheDisplayWritesTheSubstituteSizeOfTheChannel) {
    // One window is enough: the channel is an argument of ShowStreamInfo, so the same window
    // serves for channel 1 and channel 0.
    CreateDisplay(1);
    Json::Value params;
    params["channel"] = 1;
    Foundation::ParseJson(R"([{"OWidth": 1920, "OHeight": 1080, "DWidth": 1280, "DHeight": 720}])", params["config"]);
    ASSERT_EQ(Call("EnableResolutionFraud", params), true);
    const int id = Window(0).windowId;
    // The size passed is the original one; the text must show the substitute, while the 2048 of
    // the rate stays as given.
    ASSERT_TRUE(prompts_->ShowStreamInfo(id, "Gate", 1, 0, 2048, 1920, 1080));
    EXPECT_EQ(TextOf(Window(0).leftText), "2048kbps  1280 * 720");
    // Channel 1 has no entry for this size, so it is written as passed.
    ASSERT_TRUE(prompts_->ShowStreamInfo(id, "Gate", 1, 0, 2048, 2560, 1440));
    EXPECT_EQ(TextOf(Window(0).leftText), "2048kbps  2560 * 1440");
    ASSERT_TRUE(prompts_->ShowStreamInfo(id, "Gate", 0, 0, 2048, 1920, 1080));
    EXPECT_EQ(TextOf(Window(0).leftText), "2048kbps  1920 * 1080") << "another channel";
}

}  // namespace
