// The older playback and download methods: their exact requests, the request ID the progress query
// uses, the older "StopDownload" in the current one's place, and the older "DownLoadError".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "adaptor/tests/AdaptorHost.h"
#include "framework/CComMethod.h"
#include "framework/JsonText.h"

namespace {

using AdaptorTesting::AdaptorHost;

// ParseJson's own result is dropped, so a mistyped literal is not reported here; it can only show
// up as a failed comparison in the calling test.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    Foundation::ParseJson(text, value);
    return value;
}

// Differs from the Ex list below in the third key alone: "savedName" here, "saveName" there. The
// lists cannot be swapped, because the tests compare the sent requests key by key.
const std::vector<std::pair<std::string, char>> kByFile = {
    {"fileInfo", 's'}, {"path", 's'}, {"savedName", 's'}, {"format", 's'}};
const std::vector<std::pair<std::string, char>> kByFileEx = {
    {"fileInfo", 's'}, {"path", 's'}, {"saveName", 's'}, {"format", 's'}};
const std::vector<std::pair<std::string, char>> kByTime = {{"fileInfo", 's'},  {"path", 's'},
                                                           {"savedName", 's'}, {"startTime", 's'},
                                                           {"endTime", 's'},   {"format", 's'}};

// Activation sits in Open rather than in SetUp because each test needs different current methods
// in place beforehand, and the last test must not activate "gen4.0" at all.
class CPlaybackTest : public ::testing::Test {
  protected:
    // `beforeActivation` registers current methods first, as the media component does.
    void Open(const std::function<void(AdaptorHost&)>& beforeActivation = {}) {
        // The older object exists and the host runs before any current method is registered, and
        // the web type comes last. The StopDownload test depends on this order: the older method
        // can take over a name only if the current one is already there.
        host_.CreateAdaptor();
        playback_ = &host_.CreatePlayback();
        host_.Start();
        if (beforeActivation) {
            beforeActivation(host_);
        }
        // This is the step that makes the older methods callable; under "gen3.0" the same setup
        // answers GetPlaybackMsg with an exception code.
        host_.SetWebType("gen4.0");
        // Drops whatever was recorded during setup, so that Request(0) is the first request the
        // test itself causes.
        host_.ClearSyncRequests();
    }
    // at() throws when fewer requests were sent than expected, so a missing request fails the test
    // instead of reading past the end.
    Json::Value Request(size_t i) { return Parse(host_.SyncRequests().at(i)); }

    AdaptorHost host_;
    Tilebridge::CPlayback* playback_ = nullptr;
};

TEST_F(CPlaybackTest, ProgressBeforeAnyDownloadAsksForTheLargestIdAndIsLimitedTo1000) {
    // Each pair is the progress the current method reports and the answer the older page gets:
    // 1500 is cut to 1000, while 1000, 420 and the negative -1 pass unchanged.
    for (const auto& [progress, answer] :
         {std::pair{1500, 1000}, std::pair{1000, 1000}, std::pair{-1, -1}, std::pair{420, 420}}) {
        // A fresh host per pair, because the faked progress is fixed when the method is
        // registered. The fixture's own host stays unused here.
        AdaptorHost host;
        host.CreateAdaptor();
        host.CreatePlayback();
        host.Start();
        host.SetWebType("gen4.0");
        host.AddCurrentMethod("GetDownoadProgress", {{"requestID", 'i'}}, progress);
        host.ClearSyncRequests();
        EXPECT_EQ(host.Call("GetPlaybackMsg", Parse(R"({"lcmd":0})"))["result"], answer) << progress;
        const Json::Value request = Parse(host.SyncRequests().at(0));
        // With no download made yet the ID is 4294967295, the largest 32-bit unsigned value. It
        // has to travel as an unsigned number: a signed -1 has the same bits but would fail
        // isUInt.
        EXPECT_TRUE(request["params"]["requestID"].isUInt());
        EXPECT_EQ(request["params"]["requestID"].asUInt(), 4294967295u);
    }
}

// One save name as the page passes it, then the path and the file name expected in the request.
struct SaveNameCase {
    const char* saveName;
    const char* path;
    const char* file;
};

TEST_F(CPlaybackTest, RecordFileExSplitsTheSaveNameAtTheLaterSeparator) {
    Open([](AdaptorHost& host) { host.AddCurrentMethod("DownloadByFileEx", kByFileEx, 3); });
    // The file is what follows the last separator of either kind. A name without a separator is
    // sent whole as both path and file. A name ending in one gives an empty file and a path one
    // level higher: "D:\rec\" yields "D:", and "/data/rec/" yields "/data".
    const SaveNameCase cases[] = {
        {"D:\\rec\\a.dav", "D:\\rec", "a.dav"},    {"a.dav", "a.dav", "a.dav"}, {"D:\\rec\\", "D:", ""},
        {"/data/rec/a.dav", "/data/rec", "a.dav"}, {"/data/rec/", "/data", ""},
    };
    for (const SaveNameCase& each : cases) {
        // Without this, Request(0) would keep returning the first case's request.
        host_.ClearSyncRequests();
        Json::Value params(Json::objectValue);
        params["fileInfo"] = "{\"FilePath\":\"/mnt/1.dav\"}";
        params["saveName"] = each.saveName;
        params["format"] = "dav";
        // The current method answers the request ID 3, but the page sees 1 for success; the ID
        // itself is kept for later and checked after the loop.
        EXPECT_EQ(host_.Call("DownloadByRecordFileEx", params)["result"], 1) << each.saveName;
        const Json::Value sent = Request(0)["params"];
        EXPECT_EQ(sent["path"], each.path) << each.saveName;
        EXPECT_EQ(sent["saveName"], each.file) << each.saveName;
        EXPECT_EQ(sent["format"], "dav");
    }
    EXPECT_EQ(playback_->CurrentRequestId(), 3);
}

TEST_F(CPlaybackTest, DownloadsSendTheirNamesAndAnswerOneOrMinusSix) {
    Open([](AdaptorHost& host) {
        // The two answers cover both outcomes: the nonzero ID 4 becomes 1 for the page, the ID 0
        // becomes -6.
        host.AddCurrentMethod("DownloadByFile", kByFile, 4);
        host.AddCurrentMethod("DownloadByTime", kByTime, 0);
    });
    EXPECT_EQ(host_.Call("DownloadByRecordFile",
                         Parse(R"({"fileInfo":"i","saveName":"/data/a.dav","format":"dav"})"))["result"],
              1);
    // Unlike the Ex method, this one does not split the name: the full path goes out as
    // "savedName" and "path" stays empty.
    EXPECT_EQ(Request(0)["params"],
              Parse(R"({"fileInfo":"i","path":"","savedName":"/data/a.dav","format":"dav"})"));
    EXPECT_EQ(playback_->CurrentRequestId(), 4);
    const Json::Value byTime =
        Parse(R"({"nRecordFileType":0,"beginTime":"2026-12-17 08:00:00","endTime":"2026-12-17 09:00:00",
                                        "savedFileName":"C:\\rec\\t.dav","format":"dav","fileInfo":"i"})");
    EXPECT_EQ(host_.Call("DownloadByTimeEx", byTime)["result"], -6);
    // Here the directory is cut off and not sent anywhere, "beginTime" is renamed to "startTime",
    // and nRecordFileType is left out of the request.
    EXPECT_EQ(Request(1)["params"],
              Parse(R"({"fileInfo":"i","path":"","savedName":"t.dav","startTime":"2026-12-17 08:00:00",
                                              "endTime":"2026-12-17 09:00:00","format":"dav"})"));
    // A failed download still overwrites the stored ID, so the 4 from the previous download is
    // gone.
    EXPECT_EQ(playback_->CurrentRequestId(), 0);
    // Linux paths are cut too.
    Json::Value linux = byTime;
    linux["savedFileName"] = "/data/rec/t.dav";
    host_.Call("DownloadByTimeEx", linux);
    EXPECT_EQ(Request(2)["params"]["savedName"], "t.dav");
}

TEST_F(CPlaybackTest, OlderStopDownloadTakesTheCurrentOnesPlace) {
    // Stands in for the current method and accepts ID 7 alone. The test stops ID 9, so an answer
    // of true cannot have come from here.
    struct Stops {
        bool Stop(unsigned int id) { return id == 7; }
    } stops;
    Open([&](AdaptorHost& host) {
        host.registries.Dispatcher().RegisterMethod(
            "StopDownload", 0, Foundation::MakeComMethod(&stops, &Stops::Stop, "requestID"));
        host.AddCurrentMethod("StopDownloadEx", {{"requestID", 'i'}}, false);
        host.AddCurrentMethod("StopAllDownload", {}, true);
    });
    // One entry means that the older method replaced the current one; had it been added as an
    // overload, there would be two.
    EXPECT_EQ(host_.registries.Dispatcher().Methods().Find("StopDownload")->size(), 1u);
    // StopDownloadEx refuses ID 9, so StopAllDownload is tried next, and its true is what the page
    // gets.
    EXPECT_EQ(host_.Call("StopDownload", Parse(R"({"requestID":9})"))["result"], true);
    ASSERT_EQ(host_.SyncRequests().size(), 2u);
    EXPECT_EQ(Request(0), Parse(R"({"method":"StopDownloadEx","params":{"requestID":9}})"));
    EXPECT_EQ(Request(1), Parse(R"({"method":"StopAllDownload","params":null})"));
}

TEST_F(CPlaybackTest, StopOfAnIdTheDeviceDownloadsHoldStopsOnlyThatOne) {
    Open([](AdaptorHost& host) {
        // Same setup as above except that StopDownloadEx succeeds, which must keep the fallback
        // from ending the other downloads.
        host.AddCurrentMethod("StopDownloadEx", {{"requestID", 'i'}}, true);
        host.AddCurrentMethod("StopAllDownload", {}, true);
    });
    EXPECT_EQ(host_.Call("StopDownload", Parse(R"({"requestID":2})"))["result"], true);
    EXPECT_EQ(host_.SyncRequests().size(), 1u);
    EXPECT_TRUE(host_.CallsOf("StopAllDownload").empty());
}

TEST_F(CPlaybackTest, VolumeAndSingleFrame) {
    Open([](AdaptorHost& host) {
        host.AddCurrentMethod("SetVolume", {{"volume", 'i'}}, true);
        host.AddCurrentMethod("PlayPreFrame", {}, true);
    });
    EXPECT_EQ(host_.Call("PlaySetVolume", Parse(R"({"volume":60})"))["result"], true);
    EXPECT_EQ(host_.Call("SingleFramePlayBack", Json::Value())["result"], true);
    EXPECT_EQ(Request(0)["params"], Parse(R"({"volume":60})"));
    // A current method without parameters is sent null params, not an empty object.
    EXPECT_EQ(Request(1)["params"], Json::Value());
}

// Nothing is registered behind the older methods, yet each call must still return a "result" of
// the kind the page expects: 0 for progress, -6 for downloads, false for the rest.
TEST_F(CPlaybackTest, WithoutTheMediaComponentEveryMethodAnswersItsFailure) {
    Open();
    EXPECT_EQ(host_.Call("GetPlaybackMsg", Parse(R"({"lcmd":0})"))["result"], 0);
    EXPECT_EQ(host_.Call("DownloadByRecordFile",
                         Parse(R"({"fileInfo":"i","saveName":"a","format":"dav"})"))["result"],
              -6);
    EXPECT_EQ(host_.Call("DownloadByRecordFileEx",
                         Parse(R"({"fileInfo":"i","saveName":"a","format":"dav"})"))["result"],
              -6);
    EXPECT_EQ(host_.Call("StopDownload", Parse(R"({"requestID":1})"))["result"], false);
    EXPECT_EQ(host_.Call("PlaySetVolume", Parse(R"({"volume":1})"))["result"], false);
    EXPECT_EQ(host_.Call("SingleFramePlayBack", Json::Value())["result"], false);
}

TEST_F(CPlaybackTest, CurrentDownloadErrorBecomesTheOlderListenerCall) {
    Open();
    host_.context.SendPageText(R"({"event":"DownLoadError","params":{"type":-2,"state":0,"id":3}})");
    const auto calls = host_.Listened("DownLoadError");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].types, (std::vector<int>{5, 5}));
    // The type arrives as -2 and is passed on as -1, the state is passed as it is, and the event's
    // "id" is left out of the listener call.
    EXPECT_EQ(calls[0].args[0], -1);
    EXPECT_EQ(calls[0].args[1], 0);
}

TEST_F(CPlaybackTest, OtherWebTypesRegisterNothing) {
    // Repeats the setup by hand, since Open would activate "gen4.0".
    host_.CreateAdaptor();
    host_.CreatePlayback();
    host_.Start();
    host_.SetWebType("gen3.0");
    EXPECT_EQ(host_.Call("GetPlaybackMsg", Parse(R"({"lcmd":0})"))["ExceptionCode"], 1);
}

}  // namespace
