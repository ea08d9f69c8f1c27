// The adaptor object: its interface sets, view creation for every page, activation by the web type
// "gen4.0" with the older method names, and a repeated activation.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "adaptor/tests/AdaptorHost.h"

namespace {

using AdaptorTesting::AdaptorHost;

// In the order of registration, with one entry for an overload and not for a name: ControlTalking
// stands twice because it has two forms. The last two differ only in the case of one letter and
// are separate methods. The list is compared as a whole, so a method added to the adaptor has to
// be entered at its place here.
const std::vector<std::string> kOlderNames = {"LoginDeviceEx",
                                              "ConnectRealVideo",
                                              "SetFullScreenMode",
                                              "OnFullScreenClk",
                                              "SubVideoWndCtrl",
                                              "SetVideoWndNum",
                                              "ControlTalking",
                                              "ControlTalking",
                                              "CatchPicture",
                                              "GetPlayedTime",
                                              "RecordVideo",
                                              "SetColor",
                                              "PartialEnlarged",
                                              "SetAutoAFEnable",
                                              "CheckFuncSupport",
                                              "WriteFile",
                                              "ShowFileBrowse",
                                              "ShowOpen",
                                              "ShowSave",
                                              "SetFilter",
                                              "SetFilename",
                                              "GetConfigPath",
                                              "SetConfigPath",
                                              "SetShowMode",
                                              "SetAntiAliasMode",
                                              "PostOneHttpRequest",
                                              "RequestOneCGIInteraction",
                                              "SetMouseDrawEnable",
                                              "SetTranslateString",
                                              "SetShowMultiScreenMode",
                                              "StartJpegVideoJoin",
                                              "SnapOnePicture",
                                              "ShowImageInWindow",
                                              "SetLensInfoEx",
                                              "ActiveCrowdDistriMap",
                                              "ShowRuleState",
                                              "SetConfig",
                                              "StartRecvFacePic",
                                              "SetFeShowMode",
                                              "CreateAiHeatMap",
                                              "CreateAIHeatMap"};

class CTilebridgeTest : public ::testing::Test {
  protected:
    // Stops short of setting a web type, so a test can look at the state before activation or
    // choose when it happens.
    void SetUp() override {
        adaptor_ = &host_.CreateAdaptor();
        host_.Start();
    }

    // Copies the overload counts out of the dispatcher, so a count taken before a second
    // activation can be compared with one taken after it.
    std::map<std::string, size_t> OverloadCounts() {
        std::map<std::string, size_t> counts;
        for (const auto& [name, overloads] : host_.registries.Dispatcher().Methods().All()) {
            counts[name] = overloads.size();
        }
        return counts;
    }

    AdaptorHost host_;
    Tilebridge::CTilebridge* adaptor_ = nullptr;
};

TEST_F(CTilebridgeTest, OlderWebTypeRegistersTheFortyOneOlderMethodsInOrder) {
    host_.SetWebType("gen4.0");
    EXPECT_EQ(host_.RegisteredNames(), kOlderNames);
    EXPECT_TRUE(adaptor_->IsActive());
    EXPECT_FALSE(host_.adaptorSet->ForwardPageEvent.empty());
    Json::Value login(Json::objectValue);
    login["ip"] = "10.0.0.2";
    login["port"] = 37777;
    login["username"] = "admin";
    login["password"] = "secret";
    login["specCap"] = 0;
    const Json::Value reply = host_.Call("LoginDeviceEx", login);
    // A result of whatever value is enough: the call must find the older method through these five
    // parameters, and whether the login succeeds is not tested.
    EXPECT_TRUE(reply.isMember("result")) << reply.toStyledString();
    EXPECT_FALSE(reply.isMember("ExceptionCode"));
}

// The comparison takes the exact text: another case, a trailing space, a longer or a shorter text
// leave the adaptor inactive.
TEST_F(CTilebridgeTest, OnlyTheExactOlderWebTypeActivates) {
    for (const char* webType : {"Gen4.0", "gen4.0 ", "gen4.01", "gen4", ""}) {
        AdaptorHost host;
        Tilebridge::CTilebridge& adaptor = host.CreateAdaptor();
        host.Start();
        // The empty entry stands for a page that sets no web type at all.
        if (*webType != '\0') {
            host.SetWebType(webType);
        }
        EXPECT_TRUE(host.RegisteredNames().empty()) << '"' << webType << '"';
        EXPECT_FALSE(adaptor.IsActive());
        EXPECT_TRUE(host.adaptorSet->ForwardPageEvent.empty());
        const Json::Value reply = host.Call("LoginDeviceEx", Json::Value(Json::objectValue));
        // An older name that is not registered is answered with exception code 1, and the reply
        // still carries the id of the call.
        EXPECT_EQ(reply["ExceptionCode"], 1) << '"' << webType << '"';
        EXPECT_EQ(reply["id"], 1);
    }
}

TEST_F(CTilebridgeTest, ViewCreationSetsProtocolTwoAndCallsTheHostWithoutAWebType) {
    EXPECT_EQ(host_.protocols, std::vector<std::string>{"Protocol2"});
    ASSERT_EQ(host_.CallsOf("NoticeInitializedSignal").size(), 1u);
    ASSERT_EQ(host_.SyncRequests().size(), 1u);
    // Compared as text to pin the layout too: three spaces of indentation, a blank on both sides
    // of the colon, members in name order, params written as null and not left out, and a final
    // line break.
    EXPECT_EQ(host_.SyncRequests()[0],
              "{\n   \"method\" : \"NoticeInitializedSignal\",\n   \"params\" : null\n}\n");
}

// The signals are raised by hand instead of through Start, because the web type has to be set
// between loading and view creation. The older page gets the same protocol and the same single
// notice.
TEST_F(CTilebridgeTest, ViewCreationIsTheSameForAnOlderPage) {
    AdaptorHost host;
    host.CreateAdaptor();
    host.hostSignals.interfaceInstantiation.Emit();
    host.hostSignals.implComLoaded.Emit();
    host.SetWebType("gen4.0");
    host.hostSignals.pluginViewCreate.Emit(nullptr);
    EXPECT_EQ(host.protocols, std::vector<std::string>{"Protocol2"});
    EXPECT_EQ(host.CallsOf("NoticeInitializedSignal").size(), 1u);
}

TEST_F(CTilebridgeTest, RepeatedActivationLeavesOneOverloadPerSignatureAndRefillsTheSlot) {
    host_.SetWebType("gen4.0");
    const auto first = OverloadCounts();
    EXPECT_EQ(first.at("ControlTalking"), 2u);
    EXPECT_EQ(first.at("CreateAiHeatMap"), 1u);
    EXPECT_EQ(first.at("CreateAIHeatMap"), 1u);
    // Emptied by hand, so that only a second activation can fill it again.
    host_.adaptorSet->ForwardPageEvent.clear();
    host_.SetWebType("gen4.0");
    // Replacing keeps the counts: had the second pass added overloads, ControlTalking would now
    // have 4 and not 2.
    EXPECT_EQ(OverloadCounts(), first);
    EXPECT_FALSE(host_.adaptorSet->ForwardPageEvent.empty());
    // The snapshot and mode signals stay connected once: one older message, one tool-bar call.
    host_.catchOnePicture.Emit(0, "/snap/a.jpg", 8, 8);
    EXPECT_EQ(host_.Listened("message").size(), 1u);
    host_.ClearSyncRequests();
    host_.modeChanged.Emit(0);
    EXPECT_EQ(host_.SyncRequests().size(), 1u);
}

// Here the current methods are there before the web type is set, and the older overloads are added
// behind them.
TEST_F(CTilebridgeTest, OlderNamesBesideCurrentOnesKeepTheCurrentOverloadFirst) {
    host_.AddCurrentMethod("WriteFile", {{"fileName", 's'}, {"data", 's'}, {"mode", 's'}}, 1);
    host_.AddCurrentMethod("SetMouseDrawEnable", {{"enable", 'b'}}, true);
    host_.SetWebType("gen4.0");
    const auto counts = OverloadCounts();
    EXPECT_EQ(counts.at("WriteFile"), 2u);
    EXPECT_EQ(counts.at("SetMouseDrawEnable"), 2u);
    // The parameter description tells the overloads apart: the current WriteFile has a fileName,
    // the older one takes a path.
    const auto* writeFile = host_.registries.Dispatcher().Methods().Find("WriteFile");
    EXPECT_NE(std::string(writeFile->front().method->GetParamDescription()).find("fileName"),
              std::string::npos);
}

TEST_F(CTilebridgeTest, ReleasedAdaptorLeavesNoHandlerInTheSlot) {
    host_.SetWebType("gen4.0");
    ASSERT_FALSE(host_.adaptorSet->ForwardPageEvent.empty());
    // Once methods and interfaces are dropped the adaptor's handler has to be out of the slot; one
    // left there would be called for an object that is gone.
    host_.registries.ClearMethods();
    host_.registries.ClearInterfaces();
    EXPECT_TRUE(host_.adaptorSet->ForwardPageEvent.empty());
    // Its signals were let go as well.
    host_.catchOnePicture.Emit(0, "/snap/a.jpg", 8, 8);
    host_.hostSignals.pluginViewCreate.Emit(nullptr);
    EXPECT_TRUE(host_.Listened().empty());
    // The one entry comes from the start in SetUp; a view handler still connected would have added
    // a second.
    EXPECT_EQ(host_.protocols.size(), 1u);
}

}  // namespace
