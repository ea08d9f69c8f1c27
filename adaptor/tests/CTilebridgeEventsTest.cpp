// Event translation: current texts handed to the adaptor's slot become older listener calls or
// older JSON texts; the signal handlers and the first player status; hand-over from other threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "adaptor/tests/AdaptorHost.h"
#include "framework/JsonText.h"

namespace {

using AdaptorTesting::AdaptorHost;
using AdaptorTesting::ListenerCall;
using Partsdeck::IPlayerMgrSet;

// Returns whatever ParseJson left in the value without checking for success, so use it on texts
// known to be valid JSON.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    Foundation::ParseJson(text, value);
    return value;
}

// Unlike the playback tests, this fixture activates the older web type in SetUp, so event
// translation is already on when a test body starts. Tests that need the state before activation
// build their own host.
class CTilebridgeEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        adaptor_ = &host_.CreateAdaptor();
        host_.Start();
        host_.SetWebType("gen4.0");
        // Needed by the test that expects no requests at all; anything sent during activation
        // would otherwise be counted.
        host_.ClearSyncRequests();
    }

    // The current event as a component sends it.
    void Send(const std::string& text) { host_.context.SendPageText(text.c_str()); }

    AdaptorHost host_;
    Tilebridge::CTilebridge* adaptor_ = nullptr;
};

// The expected arguments are written as JSON text, so one string can hold numbers, texts, booleans
// and nulls in order. The types list has one entry per argument.
struct ListenerCase {
    const char* text;
    const char* listener;
    std::vector<int> types;
    const char* args;  // a JSON array
};

TEST_F(CTilebridgeEventsTest, CurrentEventsBecomeOlderListenerCalls) {
    // Some rules the rows pin down: error 1 becomes [17, 1], but error 2 becomes [0, -1]. A file
    // name is what follows the last separator of either kind, and an empty "Accepts" arrives as
    // null. RegionChanged starts with the index, which is 0 when null or absent, and the
    // coordinate 1.9 is cut to 1. MeasureDistance fills the positions it has no data for with 0.
    // Objects and arrays under "info" or "data" are passed as indented JSON text with a final line
    // break, and a HumanTrait without params gives the text "null".
    const ListenerCase cases[] = {
        {R"({"event":"RealTimeVideoException","params":{"deviceID":1,"port":3,"error":1}})",
         "ErrorCode",
         {5, 5},
         "[17, 1]"},
        {R"({"event":"RealTimeVideoException","params":{"deviceID":1,"port":3,"error":2}})",
         "ErrorCode",
         {5, 5},
         "[0, -1]"},
        {R"({"event":"SelectedFileInfo","params":{"FileName":"C:\\a\\b.jpg","Accepts":"jpg"}})",
         "FileDialogInfo",
         {12, 12, 12},
         R"(["b.jpg", "C:\\a\\b.jpg", "jpg"])"},
        {R"({"event":"SelectedFileInfo","params":{"FileName":"/home/u/b.jpg","Accepts":"jpg","mode":0}})",
         "FileDialogInfo",
         {12, 12, 12},
         R"(["b.jpg", "/home/u/b.jpg", "jpg"])"},
        {R"({"event":"SelectedFileInfo","params":{"FileName":"b.jpg","Accepts":""}})",
         "FileDialogInfo",
         {12, 12, 12},
         R"(["b.jpg", "b.jpg", null])"},
        {R"({"event":"SelectedDirectory","params":{"PathName":"/data/pics"}})",
         "FileDialogInfo",
         {12, 12, 12},
         R"([null, "/data/pics", null])"},
        {R"({"event":"LocalEnlargingCancelled","params":{"nodeIndex":1,"viewIndex":0}})",
         "RButtonDown",
         {5},
         "[0]"},
        {R"({"event":"ManualLocate","params":{"left":1,"top":2,"right":3,"bottom":4}})",
         "RegionChanged",
         {5, 5, 5, 5, 5},
         "[0, 1, 2, 3, 4]"},
        {R"({"event":"PTZLocate","params":{"index":null,"left":1,"top":2,"right":3,"bottom":4}})",
         "RegionChanged",
         {5, 5, 5, 5, 5},
         "[0, 1, 2, 3, 4]"},
        {R"({"event":"SuperRegionDataChangeded","params":{"index":2,"left":1.9,"top":2,"right":3,"bottom":4}})",
         "RegionChanged",
         {5, 5, 5, 5, 5},
         "[2, 1, 2, 3, 4]"},
        {R"({"event":"SelectLocolFocusRegion","params":{"left":5,"top":6,"right":7,"bottom":8}})",
         "LocalFocus",
         {5, 5, 5, 5, 5},
         "[0, 5, 6, 7, 8]"},
        {R"({"event":"FocusStatus","params":{"focus":0.5,"zoom":2,"focusStatus":"Normal"}})",
         "FocusZoomStatus",
         {10, 10, 12},
         R"([0.5, 2.0, "Normal"])"},
        {R"({"event":"FocusStatus","params":{"focus":0.5,"zoom":2,"focusStatus":null}})",
         "FocusZoomStatus",
         {10, 10, 12},
         "[0.5, 2.0, null]"},
        {R"({"event":"MeasureDistance","params":{"winID":1,"x":20,"y":30}})",
         "MousePtzEvent",
         {5, 5, 5, 5, 5, 5, 5},
         "[1, 0, 20, 30, 0, 0, 0]"},
        {R"({"event":"ResolutionChange","params":{"channel":0,"width":1920,"height":1080}})",
         "ResolutionChange",
         {5, 5},
         "[1920, 1080]"},
        {R"({"event":"JpegVideoJoinInfo","params":{"result":true,"pano":"p","dist":"d","pic":"c"}})",
         "JpegVideoJoinInfo",
         {11, 12, 12, 12},
         R"([true, "p", "d", "c"])"},
        {R"({"event":"MotionDetectConfig","params":{"info":"grid"}})",
         "OutPutStringInfo",
         {12, 12},
         R"(["MotionDetect", "grid"])"},
        {R"({"event":"RecordDiskFull","params":{"path":"/rec"}})", "RecordDiskFull", {}, "[]"},
        {R"({"event":"WorkSuitInfoRegister","params":{"Tag":"t","Status":2,"FileName":"f"}})",
         "WorkSuitInfoRegister",
         {12, 5, 12},
         R"(["t", 2, "f"])"},
        {R"({"event":"WorkSuitRegPicNum","params":{"num":3,"status":1}})",
         "WorkSuitRegPicNum",
         {5, 5},
         "[3, 1]"},
        {R"({"event":"KeepRegionInfo","params":{"left":1,"top":2,"right":3,"bottom":4}})",
         "KeepRegionInfo",
         {5, 5, 5, 5},
         "[1, 2, 3, 4]"},
        {R"({"event":"FDPictureUrl","params":{"info":"http://a/fd.jpg"}})",
         "FDPictureUrl",
         {12},
         R"(["http://a/fd.jpg"])"},
        {R"({"event":"FRPictureUrl","params":{"info":"http://a/fr.jpg"}})",
         "FRPictureUrl",
         {12},
         R"(["http://a/fr.jpg"])"},
        {R"({"event":"HumanTrait"})", "HumanTrait", {12}, R"(["null\n"])"},
        {R"({"event":"HumanTrait","params":{"info":{"b":1,"a":"x"}}})",
         "HumanTrait",
         {12},
         R"(["{\n   \"a\" : \"x\",\n   \"b\" : 1\n}\n"])"},
        {R"({"event":"TrafficJunction","params":{"info":[1,2]}})",
         "TrafficJunction",
         {12},
         R"(["[ 1, 2 ]\n"])"},
        {R"({"event":"SplitMode","params":{"data":{"mode":1}}})",
         "SplitMode",
         {12},
         R"(["{\n   \"mode\" : 1\n}\n"])"},
        {R"({"event":"FeInstallMode","params":{"installMode":2}})", "FeInstallMode", {5}, "[2]"},
        // Members of a kind the reader does not take read as absent.
        {R"({"event":"KeepRegionInfo","params":{"left":"1","top":[2],"right":{},"bottom":true}})",
         "KeepRegionInfo",
         {5, 5, 5, 5},
         "[0, 0, 0, 1]"},
        {R"({"event":"ResolutionChange","params":[1920,1080]})", "ResolutionChange", {5, 5}, "[0, 0]"},
    };
    for (const ListenerCase& each : cases) {
        // Leaves just this row's calls in the list, so the count of one below is per event.
        host_.ClearListened();
        Send(each.text);
        const std::vector<ListenerCall> calls = host_.Listened();
        // Has to be an ASSERT: with an empty list, the calls[0] below would read out of bounds.
        ASSERT_EQ(calls.size(), 1u) << each.text;
        EXPECT_EQ(calls[0].name, each.listener) << each.text;
        EXPECT_EQ(calls[0].types, each.types) << each.text;
        // Collecting the arguments into one array lets a single comparison check their number,
        // order and values. JsonCpp compares the kind of number too, which is why the zoom of 2 is
        // expected as 2.0.
        Json::Value args(Json::arrayValue);
        for (const Json::Value& arg : calls[0].args) {
            args.append(arg);
        }
        EXPECT_EQ(args, Parse(each.args)) << each.text << "\n" << args.toStyledString();
    }
    // A translated event must not reach the page a second time as its original text.
    EXPECT_TRUE(host_.PageTexts().empty());
}

// The message is compared character by character, so spacing, key order and the final line break
// are part of the expectation.
struct MessageCase {
    const char* text;
    const char* message;
};

TEST_F(CTilebridgeEventsTest, CurrentEventsBecomeOlderJsonTexts) {
    // Two layouts occur. The export and import messages are written without spaces, with code and
    // errorCode both 200 on success and both 1 on failure. The other two are indented by three
    // spaces per level. HeatMapStatus keeps "Status" and drops nodeIndex and info, and
    // SnapOnePictureResult is renamed to CatchPicture.
    const MessageCase cases[] = {
        {R"({"event":"ConfigFileExported","params":{"success":false}})",
         "{\"event\":\"configFileExport\",\"params\":{\"code\":1,\"errorCode\":1,\"reqURL\":\"\","
         "\"statueCode\":\"\"}}\n"},
        {R"({"event":"ConfigFileImported","params":{"success":true}})",
         "{\"event\":\"configFileImport\",\"params\":{\"code\":200,\"errorCode\":200,\"reqURL\":\"\","
         "\"statueCode\":\"\"}}\n"},
        {R"({"event":"HeatMapStatus","params":{"Status":3,"nodeIndex":1,"info":"x"}})",
         "{\n   \"event\" : \"HeatMapStatus\",\n   \"params\" : {\n      \"Status\" : 3\n   }\n}\n"},
        {R"({"event":"SnapOnePictureResult","params":{"name":"/snap/b.jpg"}})",
         "{\n   \"event\" : \"CatchPicture\",\n   \"params\" : {\n      \"name\" : \"/snap/b.jpg\"\n   "
         "}\n}\n"},
    };
    for (const MessageCase& each : cases) {
        host_.ClearListened();
        Send(each.text);
        const std::vector<ListenerCall> calls = host_.Listened();
        ASSERT_EQ(calls.size(), 1u) << each.text;
        EXPECT_EQ(calls[0].name, "message");
        EXPECT_EQ(calls[0].types, std::vector<int>{12});
        EXPECT_EQ(calls[0].args[0].asString(), each.message) << each.text;
    }
}

TEST_F(CTilebridgeEventsTest, EverythingOutsideTheTableReachesNothing) {
    // Covers events without a table entry, a missing, null, empty or numeric event name, a reply
    // that carries an id, and texts that are not JSON objects. The last one differs from a known
    // event in letter case alone, so names are matched exactly.
    for (const char* text :
         {R"({"event":"StateChanged","params":{"state":1}})",
          R"({"event":"RealTimeVideoStateChanged","params":{}})",
          R"({"event":"DownloadPos","params":{"pos":10}})", R"({"params":{"a":1}})", R"({"event":null})",
          R"({"event":""})", R"({"event":5})", R"({"id":3,"result":true})", "not json at all", "[1,2]", "",
          R"({"event":"selectedfileinfo"})"}) {
        Send(text);
    }
    EXPECT_TRUE(host_.Listened().empty());
    // After activation an unknown text is swallowed, not handed to the page; compare the next
    // test, where the adaptor is not yet active.
    EXPECT_TRUE(host_.PageTexts().empty());
    EXPECT_TRUE(host_.SyncRequests().empty());
}

TEST_F(CTilebridgeEventsTest, BeforeActivationTheHostDeliversTextsItself) {
    // A separate host is needed because the fixture's has already been activated. Here SetWebType
    // is left out on purpose.
    AdaptorHost host;
    host.CreateAdaptor();
    host.Start();
    host.context.SendPageText(R"({"event":"SelectedFileInfo","params":{"FileName":"/a/b","Accepts":""}})");
    EXPECT_TRUE(host.Listened().empty());
    // The event is one the adaptor would translate after activation, so its arrival as a page text
    // shows that translation is off until then.
    EXPECT_EQ(host.PageTexts().size(), 1u);
}

TEST_F(CTilebridgeEventsTest, SnapshotSignalSendsTheOlderPictureMessage) {
    // Of the four values, the path alone ends up in the message; the index and the picture size
    // are dropped. The resulting text has the same form as the one for SnapOnePictureResult.
    host_.catchOnePicture.Emit(2, "/snap/live/c.jpg", 640, 480);
    const std::vector<ListenerCall> calls = host_.Listened("message");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0].asString(),
              "{\n   \"event\" : \"CatchPicture\",\n   \"params\" : {\n      \"name\" : "
              "\"/snap/live/c.jpg\"\n   }\n}\n");
}

TEST_F(CTilebridgeEventsTest, ModeChangeShowsTheToolBarOnlyInModeZero) {
    // Gives the handler a current method to call; both the request text and the call itself are
    // checked below.
    host_.AddCurrentMethod("ShowToolbar", {{"visible", 'b'}}, true);
    // Mode 0 must send visible true, and mode 3 stands for the other modes and must send false.
    host_.modeChanged.Emit(0);
    host_.modeChanged.Emit(3);
    ASSERT_EQ(host_.SyncRequests().size(), 2u);
    EXPECT_EQ(host_.SyncRequests()[0],
              "{\n   \"method\" : \"ShowToolbar\",\n   \"params\" : {\n      \"visible\" : true\n   }\n}\n");
    EXPECT_EQ(Parse(host_.SyncRequests()[1])["params"]["visible"], false);
    // Shows that the requests were also dispatched to the current method and not just recorded.
    EXPECT_EQ(host_.CallsOf("ShowToolbar").size(), 2u);
}

TEST_F(CTilebridgeEventsTest, OnlyThePlayersFirstStatusBecomesStateChanged) {
    // Watching is requested per player and comes before the signal is fetched, since at() throws
    // if there is no entry for that player.
    ASSERT_TRUE(adaptor_->WatchFirstPlayerStatus(7));
    auto& status = *host_.playerStatus.at(7);
    // The same status is sent twice; the second must be ignored, or the count below would be 2.
    status.Emit(0, 7, IPlayerMgrSet::PlayerPlaying, IPlayerMgrSet::SubStateNone);
    status.Emit(0, 7, IPlayerMgrSet::PlayerPlaying, IPlayerMgrSet::SubStateNone);
    const std::vector<ListenerCall> calls = host_.Listened("StateChanged");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].types, (std::vector<int>{5, 5, 5}));
    Json::Value args(Json::arrayValue);
    for (const Json::Value& arg : calls[0].args) {
        args.append(arg);
    }
    // The middle argument depends on the state: 1 for PlayerPlaying here, 0 for PlayerOpened
    // further down.
    EXPECT_EQ(args, Parse("[0, 1, 0]"));

    // A second player gets its own first status, even though player 7 has already used up its one.
    ASSERT_TRUE(adaptor_->WatchFirstPlayerStatus(8));
    host_.playerStatus.at(8)->Emit(1, 8, IPlayerMgrSet::PlayerOpened, IPlayerMgrSet::SubStateNone);
    // The list was not cleared, so the count includes the call from player 7, and index 1 is the
    // new one.
    ASSERT_EQ(host_.Listened("StateChanged").size(), 2u);
    EXPECT_EQ(host_.Listened("StateChanged")[1].args[1], 0);
    // Player 0 cannot be watched, and the caller learns this from the return value.
    EXPECT_FALSE(adaptor_->WatchFirstPlayerStatus(0));
}

TEST_F(CTilebridgeEventsTest, TextsAndPicturesFromOtherThreadsAreTranslatedOnTheComponentThread) {
    // Both ways in are used from the worker: a page text and the snapshot signal. Neither may run
    // its translation on that thread.
    std::thread sender([this] {
        Send(R"({"event":"ResolutionChange","params":{"width":704,"height":576}})");
        std::string name = "/snap/worker.jpg";
        host_.catchOnePicture.Emit(0, name.c_str(), 704, 576);
        // The worker's buffer is gone before the component thread reads it.
        name.assign(name.size(), 'x');
    });
    // Joining first makes the pending count below reliable and ensures the name has already been
    // overwritten when the tasks run.
    sender.join();
    // Both items are waiting as tasks, so no listener has been called yet.
    EXPECT_TRUE(host_.Listened().empty());
    EXPECT_EQ(host_.tasks.Pending(), 2u);
    // Runs the queued tasks on the test's own thread, which plays the component thread here.
    host_.tasks.Pump();
    const std::vector<ListenerCall> calls = host_.Listened();
    ASSERT_EQ(calls.size(), 2u);
    // The calls come out in the order the worker sent them: the text first, then the picture.
    EXPECT_EQ(calls[0].name, "ResolutionChange");
    EXPECT_EQ(calls[1].name, "message");
    // Finding the original path proves that the name was copied when the signal was raised; a kept
    // pointer would give the overwritten text or freed memory.
    EXPECT_NE(calls[1].args[0].asString().find("/snap/worker.jpg"), std::string::npos);
    for (const ListenerCall& call : calls) {
        EXPECT_EQ(call.thread, std::this_thread::get_id());
    }
}

TEST_F(CTilebridgeEventsTest, TaskArrivingAfterTheAdaptorWentDoesNothing) {
    // Sent from another thread so that the event is queued; that leaves a gap between sending and
    // handling in which the adaptor can be removed.
    std::thread sender([this] { Send(R"({"event":"FeInstallMode","params":{"installMode":1}})"); });
    sender.join();
    ASSERT_EQ(host_.tasks.Pending(), 1u);
    // Both the method and the interface registrations are cleared so that nothing keeps the
    // adaptor in place. The fixture's adaptor_ must not be used from here on.
    host_.registries.ClearMethods();
    host_.registries.ClearInterfaces();
    // The task still runs although its adaptor is gone, so it has to notice that itself and return
    // without calling a listener.
    host_.tasks.Pump();
    EXPECT_TRUE(host_.Listened().empty());
}

TEST_F(CTilebridgeEventsTest, ExportAndImportMessagesCarryTheLastRequestUrls) {
    // Before any request both URLs are empty; the older requests that set them are the login flow's.
    Send(R"({"event":"ConfigFileExported","params":{"success":true}})");
    ASSERT_EQ(host_.Listened("message").size(), 1u);
    // The key must be present in spirit as an empty text: JsonCpp returns null for a missing key,
    // and null does not equal "".
    EXPECT_EQ(Parse(host_.Listened("message")[0].args[0].asString())["params"]["reqURL"], "");
}

TEST_F(CTilebridgeEventsTest, TableEntriesAddedLaterDoNotReplaceEarlierOnes) {
    // Counts how often its handler runs. It is a local object, so it has to live until the last
    // Send of the test.
    struct Probe {
        void On(const Json::Value&) { ++calls; }
        int calls = 0;
    } probe;
    // "FeInstallMode" has a built-in entry, so the attempt is refused and the probe is not
    // connected to it.
    EXPECT_FALSE(adaptor_->AddEventHandler("FeInstallMode",
                                           Tilebridge::CTilebridge::EventHandler(&probe, &Probe::On)));
    // This name is still free because the fixture creates no playback object, which handles the
    // event in the playback tests.
    EXPECT_TRUE(adaptor_->AddEventHandler("DownLoadError",
                                          Tilebridge::CTilebridge::EventHandler(&probe, &Probe::On)));
    Send(R"({"event":"FeInstallMode","params":{"installMode":1}})");
    Send(R"({"event":"DownLoadError","params":{"type":-1,"state":0,"id":2}})");
    // Two events were sent, but the probe saw just the DownLoadError; the other went to the
    // built-in handler, as the next line confirms.
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(host_.Listened("FeInstallMode").size(), 1u);
}

}  // namespace
