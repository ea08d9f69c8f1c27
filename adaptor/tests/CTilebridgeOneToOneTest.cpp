// The older methods that are one current call each: the exact current request of every row, the
// reading of its result, and the pages that use current names beside the older ones.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adaptor/tests/AdaptorHost.h"
#include "framework/JsonText.h"

namespace {

using AdaptorTesting::AdaptorHost;
using Signature = std::vector<std::pair<std::string, char>>;

// The outcome of the parse is dropped, so a typing mistake in a literal shows up only where the
// value is used. The text "null" gives a null value, which stands for a call without parameters.
Json::Value Parse(const char* text) {
    Json::Value value;
    Foundation::ParseJson(text, value);
    return value;
}

class CTilebridgeOneToOneTest : public ::testing::Test {
  protected:
    // The order matters: the adaptor has to exist before the host starts, and the web type then
    // brings in the older methods. Starting also sends a NoticeInitializedSignal request, so the
    // list is cleared last; otherwise the request counts in the tests would be one too high.
    void SetUp() override {
        host_.CreateAdaptor();
        host_.Start();
        host_.SetWebType("gen4.0");
        host_.ClearSyncRequests();
    }

    // The one request the older call made, parsed (null when it made none).
    Json::Value OnlyRequest() {
        // Two requests count as a failure just like none: the caller then compares a null value
        // with the method name it expects, and the test fails without reading past the list.
        if (host_.SyncRequests().size() != 1) {
            return Json::Value();
        }
        return Parse(host_.SyncRequests()[0].c_str());
    }

    AdaptorHost host_;
};

// One older call and its translation. The letters of the signature give the kind of a parameter: i
// for an integer, s for a text, b for a truth value. Parameters, results and the expected request
// are JSON text and are parsed before use.
struct RowCase {
    const char* older;
    const char* olderParams;
    const char* current;
    Signature currentSignature;
    // What the registered current method answers, before the adaptor turns it into a truth value:
    // WriteFile answers 3 and the page gets true.
    const char* currentResult;
    const char* sentParams;
    bool answer;
};

TEST_F(CTilebridgeOneToOneTest, EachRowSendsItsExactRequestAndReadsTheResult) {
    // Several rows show a conversion and not just a new name. CatchPicture gains "open":true. Show
    // mode 2 brings a width and height of 16 and 9, mode 1 brings 0 and 0. Anti-alias mode -1
    // becomes true and 0 becomes false, so a negative mode counts as enabled. The window number 3
    // is sent as nodeIndex 3, and StartRecvFacePic without parameters sends nChannel 0.
    const RowCase rows[] = {
        {"ControlTalking",
         R"({"sampleRate":8000,"depth":16,"encode":"G711a","enable":true})",
         "ControlIntercom",
         {{"sampleRate", 'i'}, {"depth", 'i'}, {"encode", 's'}, {"enable", 'b'}},
         "3",
         R"({"sampleRate":8000,"depth":16,"encode":"G711a","enable":true})",
         true},
        {"SetVideoWndNum", R"({"num":4})", "SwicthMultiWndNum", {{"num", 'i'}}, "true", R"({"num":4})", true},
        {"CatchPicture",
         R"({"format":1,"path":"/snap/a"})",
         "CrabOnePicture",
         {{"format", 'i'}, {"path", 's'}, {"open", 'b'}},
         "true",
         R"({"format":1,"path":"/snap/a","open":true})",
         true},
        {"RecordVideo",
         R"({"path":"/rec","format":0,"enable":false})",
         "ControlRecordingVideo",
         {{"path", 's'}, {"format", 'i'}, {"enable", 'b'}},
         "true",
         R"({"path":"/rec","format":0,"enable":false})",
         true},
        {"SetColor",
         R"({"regionIndex":0,"brightness":1,"contrast":2,"saturation":3,"hue":4})",
         "AdjustImageParams",
         {{"regionIndex", 'i'}, {"brightness", 'i'}, {"contrast", 'i'}, {"saturation", 'i'}, {"hue", 'i'}},
         "true",
         R"({"regionIndex":0,"brightness":1,"contrast":2,"saturation":3,"hue":4})",
         true},
        {"PartialEnlarged",
         R"({"enable":true})",
         "ActiveLocalEnlarge",
         {{"enable", 'b'}},
         "false",
         R"({"enable":true})",
         false},
        {"SetAutoAFEnable",
         R"({"enable":true})",
         "SetAFEnable",
         {{"enable", 'b'}},
         "true",
         R"({"enable":true})",
         true},
        {"WriteFile",
         R"({"path":"/srv/pages/x.txt","buffer":"abc","mode":"w"})",
         "WriteFile",
         {{"fileName", 's'}, {"data", 's'}, {"mode", 's'}},
         "3",
         R"({"fileName":"/srv/pages/x.txt","data":"abc","mode":"w"})",
         true},
        {"ShowFileBrowse", "null", "SelectDirectory", {}, "true", "null", true},
        {"SetConfigPath",
         R"({"type":3,"path":"/data/pb"})",
         "SetStoragePath",
         {{"type", 'i'}, {"path", 's'}},
         "true",
         R"({"type":3,"path":"/data/pb"})",
         true},
        {"SetShowMode",
         R"({"mode":2})",
         "SetAllVideoDisplayRadio",
         {{"mode", 'i'}, {"width", 'i'}, {"height", 'i'}},
         "true",
         R"({"mode":2,"width":16,"height":9})",
         true},
        {"SetShowMode",
         R"({"mode":1})",
         "SetAllVideoDisplayRadio",
         {{"mode", 'i'}, {"width", 'i'}, {"height", 'i'}},
         "true",
         R"({"mode":1,"width":0,"height":0})",
         true},
        {"SetAntiAliasMode",
         R"({"mode":-1})",
         "SetAntiAliasEnable",
         {{"enable", 'b'}},
         "true",
         R"({"enable":true})",
         true},
        {"SetAntiAliasMode",
         R"({"mode":0})",
         "SetAntiAliasEnable",
         {{"enable", 'b'}},
         "true",
         R"({"enable":false})",
         true},
        {"SetMouseDrawEnable",
         R"({"enable":5})",
         "SetMouseDrawEnable",
         {{"enable", 'b'}},
         "true",
         R"({"enable":true})",
         true},
        {"SetTranslateString",
         R"({"str":"{\"a\":\"b\"}"})",
         "SetTranslationTable",
         {{"table", 's'}},
         "true",
         R"({"table":"{\"a\":\"b\"}"})",
         true},
        {"StartJpegVideoJoin",
         R"({"channel":2})",
         "StartVideoJoin",
         {{"channel", 'i'}},
         "true",
         R"({"channel":2})",
         true},
        {"SetLensInfoEx",
         R"({"info":"lens"})",
         "SetLensInfo",
         {{"leninfo", 's'}},
         "true",
         R"({"leninfo":"lens"})",
         true},
        {"ActiveCrowdDistriMap",
         R"({"enable":true,"winID":3})",
         "EnableCrowdDistriMap",
         {{"nodeIndex", 'i'}, {"enable", 'b'}},
         "true",
         R"({"nodeIndex":3,"enable":true})",
         true},
        {"ShowRuleState",
         R"({"enable":true})",
         "SetRuleStateEnable",
         {{"enable", 'b'}},
         "true",
         R"({"enable":true})",
         true},
        {"StartRecvFacePic",
         "null",
         "StartRecvFacePic",
         {{"nChannel", 'i'}},
         "true",
         R"({"nChannel":0})",
         true},
    };
    for (const RowCase& row : rows) {
        // A new host for the row keeps the method registered for one row out of the next;
        // SetShowMode, for instance, has two rows with the same current method.
        AdaptorHost host;
        host.CreateAdaptor();
        host.Start();
        host.SetWebType("gen4.0");
        // The current method is added after the older names are in place, so WriteFile and
        // SetMouseDrawEnable have two overloads here and the parameters decide which one a call
        // reaches.
        host.AddCurrentMethod(row.current, row.currentSignature, Parse(row.currentResult));
        host.ClearSyncRequests();
        const Json::Value reply = host.Call(row.older, Parse(row.olderParams));
        ASSERT_EQ(host.SyncRequests().size(), 1u) << row.older << " " << row.olderParams;
        const Json::Value request = Parse(host.SyncRequests()[0].c_str());
        EXPECT_EQ(request["method"], row.current) << row.older;
        EXPECT_EQ(request["params"], Parse(row.sentParams)) << row.older << " " << row.olderParams;
        EXPECT_FALSE(request.isMember("id"));
        // Shows that the request also arrived at the method registered above. The older call
        // itself is not counted, even where both names are the same.
        EXPECT_EQ(host.CallsOf(row.current).size(), 1u) << row.older;
        EXPECT_EQ(reply["result"], row.answer) << row.older << " " << row.olderParams;
    }
}

// With no current method registered the request gets no answer, and that has to read as false, not
// as an exception or a missing result.
TEST_F(CTilebridgeOneToOneTest, RowsWithoutTheirCurrentMethodAnswerFalse) {
    const std::pair<const char*, const char*> rows[] = {
        {"SetAutoAFEnable", R"({"enable":true})"},
        {"StartJpegVideoJoin", R"({"channel":0})"},
        {"SetLensInfoEx", R"({"info":"x"})"},
        {"ActiveCrowdDistriMap", R"({"enable":true,"winID":0})"},
        {"ShowRuleState", R"({"enable":false})"},
        {"SetVideoWndNum", R"({"num":4})"},
        {"ControlTalking", R"({"sampleRate":8000,"depth":16,"encode":"PCM","enable":true})"},
    };
    for (const auto& [older, params] : rows) {
        EXPECT_EQ(host_.Call(older, Parse(params))["result"], false) << older;
    }
}

TEST_F(CTilebridgeOneToOneTest, TalkAnswersByTheIntercomsIntegerResult) {
    for (const auto& [result, answer] : {std::pair{3, true}, std::pair{0, false}}) {
        AdaptorHost host;
        host.CreateAdaptor();
        host.Start();
        host.SetWebType("gen4.0");
        host.AddCurrentMethod("ControlIntercom",
                              {{"sampleRate", 'i'}, {"depth", 'i'}, {"encode", 's'}, {"enable", 'b'}},
                              result);
        const Json::Value reply = host.Call(
            "ControlTalking", Parse(R"({"sampleRate":8000,"depth":16,"encode":"PCM","enable":true})"));
        EXPECT_EQ(reply["result"], answer) << result;
    }
}

// No current method is registered and no request goes out, so the true comes from the adaptor
// alone.
TEST_F(CTilebridgeOneToOneTest, CheckFuncSupportAnswersTrueWithoutAnyCall) {
    EXPECT_EQ(host_.Call("CheckFuncSupport", Parse(R"({"funcType":12345})"))["result"], true);
    EXPECT_TRUE(host_.SyncRequests().empty());
}

TEST_F(CTilebridgeOneToOneTest, ShowRuleStateFindsNoMethodInThisSystem) {
    EXPECT_EQ(host_.Call("ShowRuleState", Parse(R"({"enable":true})"))["result"], false);
    // Asked for, but nothing registered answers it.
    EXPECT_EQ(host_.SyncRequests().size(), 1u);
    EXPECT_EQ(OnlyRequest()["method"], "SetRuleStateEnable");
}

// The integer 2 counts as true although it is not 1, while the text "true" counts as false: the
// kind and value of the answer decide, not how it reads.
TEST_F(CTilebridgeOneToOneTest, TruthValueIsANonZeroIntegerNeverAText) {
    host_.AddCurrentMethod("SwicthMultiWndNum", {{"num", 'i'}}, 2);
    EXPECT_EQ(host_.Call("SetVideoWndNum", Parse(R"({"num":4})"))["result"], true);
    AdaptorHost host;
    host.CreateAdaptor();
    host.Start();
    host.SetWebType("gen4.0");
    host.AddCurrentMethod("SwicthMultiWndNum", {{"num", 'i'}}, "true");
    EXPECT_EQ(host.Call("SetVideoWndNum", Parse(R"({"num":4})"))["result"], false);
}

// The same name has two overloads, told apart by parameter names and kinds. fileName, data and
// mode pick the current WriteFile, while path, buffer and mode pick the older one; a truth value
// picks the current SetMouseDrawEnable, the integer 5 the older one.
TEST_F(CTilebridgeOneToOneTest, PagesUsingTheCurrentNamesReachTheCurrentMethodDirectly) {
    host_.AddCurrentMethod("WriteFile", {{"fileName", 's'}, {"data", 's'}, {"mode", 's'}}, 1);
    host_.AddCurrentMethod("SetMouseDrawEnable", {{"enable", 'b'}}, true);
    EXPECT_EQ(
        host_.Call("WriteFile", Parse(R"({"fileName":"/srv/pages/y","data":"d","mode":"a"})"))["result"], 1);
    EXPECT_EQ(host_.Call("SetMouseDrawEnable", Parse(R"({"enable":false})"))["result"], true);
    // Only calls made by the adaptor are recorded as requests, so an empty list shows that neither
    // call went through an older method.
    EXPECT_TRUE(host_.SyncRequests().empty());
    EXPECT_EQ(host_.CallsOf("WriteFile").back(),
              Parse(R"({"fileName":"/srv/pages/y","data":"d","mode":"a"})"));
    EXPECT_EQ(host_.CallsOf("SetMouseDrawEnable").back(), Parse(R"({"enable":false})"));
    // The older forms reach the older methods, which call the current ones.
    EXPECT_EQ(host_.Call("WriteFile", Parse(R"({"path":"/srv/pages/z","buffer":"b","mode":"w"})"))["result"],
              true);
    EXPECT_EQ(host_.Call("SetMouseDrawEnable", Parse(R"({"enable":5})"))["result"], true);
    EXPECT_EQ(host_.SyncRequests().size(), 2u);
    // The older method turned 5 into true before it sent the request, since the current one takes
    // a truth value.
    EXPECT_EQ(host_.CallsOf("SetMouseDrawEnable").back(), Parse(R"({"enable":true})"));
}

// ControlTalking has two older overloads. The call with a lone flag must not land in the one with
// the four audio parameters, which would send ControlIntercom.
TEST_F(CTilebridgeOneToOneTest, TalkWithOneFlagReachesTheOtherOverload) {
    host_.AddCurrentMethod("ControlIntercom",
                           {{"sampleRate", 'i'}, {"depth", 'i'}, {"encode", 's'}, {"enable", 'b'}}, 1);
    host_.Call("ControlTalking", Parse(R"({"flag":1})"));
    EXPECT_TRUE(host_.CallsOf("ControlIntercom").empty());
}

}  // namespace
