// The adaptor in the ActiveX page host over the install folder: an older page declares its web type,
// opens a file dialog through the current method and hears of the choice through the older
// listener, while "message" carries the replies and no current event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/tests/HostTestKit.h"
#include "hosts/pagehost/tests/BrowserDriver.h"
#include "platform/FileDialogs.h"
#include "platform/com/Utf16.h"

namespace Pagehost::testing {
namespace {

namespace com = platform::com;

class TilebridgePageHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plugin_ = browser_.CreateControl();
        ASSERT_TRUE(plugin_);
        message_ = browser_.Listen(plugin_.Get(), u"message");
        fileInfo_ = browser_.Listen(plugin_.Get(), u"FileDialogInfo");
        ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
        browser_.Pump();
    }
    void TearDown() override {
        if (plugin_) {
            browser_.Deactivate(plugin_.Get());
        }
    }

    void Post(const std::string& text) {
        VariantBool answer = 0;
        EXPECT_EQ(plugin_->PostMessage(com::Utf8ToUtf16(text), &answer), com::S_OK);
    }
    std::vector<Json::Value> Messages() {
        std::vector<Json::Value> parsed;
        for (const std::string& text : message_->Texts()) {
            parsed.push_back(BrowserDriver::Parse(text));
        }
        return parsed;
    }
    Json::Value ReplyTo(int id) {
        for (const Json::Value& each : Messages()) {
            if (each.isObject() && each["id"] == id) {
                return each;
            }
        }
        return Json::Value();
    }

    BrowserDriver browser_{HostTesting::OutDir()};
    ComPtr<IPlugin> plugin_;
    ComPtr<RecordingListener> message_;
    ComPtr<RecordingListener> fileInfo_;
};

TEST_F(TilebridgePageHostTest, OlderPageHearsOfTheChosenFileThroughTheOlderListener) {
    Post(R"({"method":"SetWebType","params":{"info":"gen4.0"},"id":1})");
    ASSERT_TRUE(browser_.PumpUntil([&] { return !ReplyTo(1).isNull(); }));
    EXPECT_EQ(ReplyTo(1)["result"], true);

    Post(R"({"method":"CheckFuncSupport","params":{"funcType":7},"id":2})");
    ASSERT_TRUE(browser_.PumpUntil([&] { return !ReplyTo(2).isNull(); }));
    EXPECT_EQ(ReplyTo(2)["result"], true);

    platform::FileDialogs::queueChoice("/home/u/pictures/b.jpg");
    Post(R"({"method":"SelectOpenFile","params":{"filter":"Pictures|*.jpg"},"id":3})");
    ASSERT_TRUE(browser_.PumpUntil([&] { return fileInfo_->CallCount() > 0 && !ReplyTo(3).isNull(); }));
    EXPECT_EQ(ReplyTo(3)["result"], true);
    const auto calls = fileInfo_->Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 3u);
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
    EXPECT_EQ(fileInfo_->CallCount(), 0u);
}

TEST_F(TilebridgePageHostTest, OlderLoginAndLiveViewReportTheFirstPlayingStateOnce) {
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
    const auto calls = state->Calls();
    ASSERT_EQ(calls[0].args.size(), 3u);
    EXPECT_EQ(calls[0].args[0].Type(), com::VT_I4);
    EXPECT_EQ(calls[0].args[0].AsI4(), 0);
    EXPECT_EQ(calls[0].args[1].AsI4(), 1);
    EXPECT_EQ(calls[0].args[2].AsI4(), 0);
    // The same connection again is the one shown: no new player, no second state.
    EXPECT_EQ(call("ConnectRealVideo", R"({"channel":0,"stream":0})"), true);
    EXPECT_EQ(call("CheckFuncSupport", R"({"funcType":1})"), true);
    EXPECT_EQ(state->CallCount(), 1u);
}

}  // namespace
}  // namespace Pagehost::testing
