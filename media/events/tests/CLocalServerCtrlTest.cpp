// The event-picture control through its page methods: the reception folder by product and device
// name, channels kept and removed, the batch channel timer, the disk check and the face token.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "framework/tests/PageArgument.h"
#include "interfaces/types/SnapEventRecords.h"
#include "media/core/CPageWorker.h"
#include "media/core/CxImage.h"
#include "media/core/tests/PageWorkerHold.h"
#include "media/events/CLocalServerCtrl.h"
#include "media/events/tests/EventsHost.h"

namespace {

using EventsTesting::EventsHost;
using EventsTesting::Jpeg;
namespace fs = std::filesystem;

// The 64-bit type is needed for the products made from it: 100 * kGiB is 107374182400, which 32
// bits cannot hold.
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr int kEventProc = 1;

// Puts the control on a host whose device replies, login, product and storage path are plain
// fields. A test changes those fields first and then makes the page call, so the call meets the
// changed device.
class CLocalServerCtrlTest : public EventsHost {
  protected:
    void SetUp() override {
        n_.storage["LiveSnapshot"] = (folder_ / "live").string();
        // Replies are looked up by method name. The reception folder is later built from two of
        // them, the machine name and the serial number, joined as "Gate camera_SIM0000108".
        n_.replies["magicBox.factory.instance"] = R"({"result": 17})";
        n_.replies["magicBox.getSerialNo"] = R"({"result": true, "params": {"sn": "SIM0000108"}})";
        n_.replies["configManager.factory.instance"] = R"({"result": 23})";
        n_.replies["configManager.getConfig"] =
            R"({"result": true, "params": {"table": {"MachineName": "Gate camera"}}})";
        control_ = RegisterObject(new Avcore::CLocalServerCtrl(&context_));
        // The query reads freeBytes_ when it is called, so a test can change the free space
        // between two checks. The path is ignored: whatever folder is asked about has the same
        // room.
        control_->SetDiskFreeQuery([this](const char*) { return freeBytes_; });
        StartUp();
    }
    // Each entry of n_.roots pairs a port with a folder, and the latest entry counts. An empty
    // answer means that no folder was handed to the web service yet.
    std::string ReceiverFolder() {
        // The folder a reception writes into is the one the web service serves.
        return n_.roots.empty() ? "" : n_.roots.back().second;
    }
    // Json::Value elements let a test mix numbers and text in one list, as {1, 2, "x"}. The list
    // travels as JSON text inside the "config" string, not as a nested object, so the control has
    // to parse it a second time.
    Json::Value Channels(std::initializer_list<Json::Value> channels) {
        Json::Value config;
        config["Channels"] = Json::Value(Json::arrayValue);
        for (const Json::Value& channel : channels) {
            config["Channels"].append(channel);
        }
        Json::Value params;
        params["config"] = Foundation::WriteFastJson(config);
        return params;
    }
    Json::Value Channel(int channel) {
        Json::Value params;
        params["nChannel"] = channel;
        return params;
    }

    Avcore::CLocalServerCtrl* control_ = nullptr;
    // Plenty by default, so a test that is not about disk space gets no "RecordDiskFull" event
    // among its results. The tests below place the limit between 4 and 6 GiB.
    uint64_t freeBytes_ = 100 * kGiB;
};

TEST_F(CLocalServerCtrlTest, ReceptionFolderFollowsProductAndDeviceName) {
    struct Case {
        const char* product;
        const char* serialJson;
        std::string folder;
    };
    const std::string base = (folder_ / "live").string();
    // Two products write straight into the base folder, with its closing slash; "IPC" gets a
    // subfolder without one. In the last serial, once JSON has decoded it, the colon, both
    // slashes, the backslash and the control character 7 each become "_", while the dots stay.
    // With no separator left, ".." cannot climb out of the base folder.
    const Case cases[] = {
        {"ZORA", R"("SIM0000108")", base + "/"},
        {"Camera", R"("SIM0000108")", base + "/"},
        {"IPC", R"("SIM0000108")", base + "/Gate camera_SIM0000108"},
        {"IPC", R"("SIM:01/../x\\y\u0007")", base + "/Gate camera_SIM_01_.._x_y_"},
    };
    for (const Case& c : cases) {
        n_.product = c.product;
        // The serial is spliced in as raw JSON, so its escapes are decoded by the JSON parser and
        // not by the C++ compiler.
        n_.replies["magicBox.getSerialNo"] = std::string(R"({"params": {"sn": )") + c.serialJson + "}}";
        EXPECT_EQ(Call("StartRecvFacePic", Channel(1)), true) << c.product;
        EXPECT_EQ(ReceiverFolder(), c.folder) << c.product;
        EXPECT_TRUE(fs::is_directory(c.folder)) << c.folder;
        // Stopping in every round keeps channel 1 from piling up in the list while the products
        // change.
        EXPECT_EQ(Call("StopRecvFacePic", Channel(1)), true);
    }
    EXPECT_EQ(n_.roots.back().first, 8080) << "the web service's port";
}

// A missing name and serial do not fail the start: the reception falls back to the base folder and
// the device name stays empty. Channel 0 is a valid channel here, not a mark for "none".
TEST_F(CLocalServerCtrlTest, DeviceAnsweringNothingGivesTheBaseFolder) {
    n_.replies.clear();
    EXPECT_EQ(Call("StartRecvFacePic", Channel(0)), true);
    EXPECT_EQ(ReceiverFolder(), (folder_ / "live").string() + "/");
    EXPECT_EQ(control_->DeviceName(), "");
}

// Without a storage path there is no folder to receive into, so both forms of the start must give
// up before they subscribe. The empty call log proves the order, as an attach would show in it
// even if the answer were false.
TEST_F(CLocalServerCtrlTest, NoStoragePathStartsNothing) {
    n_.storage.clear();
    EXPECT_EQ(Call("StartRecvFacePic", Channel(1)), false);
    EXPECT_EQ(Call("StartRecvFacePicEx",
                   [] {
                       Json::Value p;
                       p["pchDeviceIP"] = "1.2.3.4";
                       p["pchUsrName"] = "u";
                       p["pchUsrPassWord"] = "p";
                       p["nChannel"] = 1;
                       return p;
                   }()),
              false);
    EXPECT_TRUE(snap_.Calls().empty());
}

// The arguments of the start that names its device by address and user instead of relying on the
// current login alone.
Json::Value ExParams(int channel) {
    Json::Value p;
    p["pchDeviceIP"] = "1.2.3.4";
    p["pchUsrName"] = "u";
    p["pchUsrPassWord"] = "p";
    p["nChannel"] = channel;
    return p;
}

TEST_F(CLocalServerCtrlTest, WithoutAPictureServerToStartTheReceptionStartsNothing) {
    // Port 0 stands for a picture server that is not running. All three ways to start must then
    // answer false without touching the device, since no address could be given for a received
    // picture.
    n_.port = 0;
    EXPECT_EQ(Call("StartRecvFacePic", Channel(1)), false);
    EXPECT_EQ(Call("StartRecvFacePicEx", ExParams(1)), false);
    EXPECT_EQ(Call("StartBatchRecvFacePic", Channels({1})), false);
    EXPECT_TRUE(snap_.Calls().empty());
}

// The component's own picture server over a web service whose start hands out `answer`.
class PictureServerStartTest : public CLocalServerCtrlTest {
  protected:
    // The web service's start is bound before the picture server and the control are registered,
    // and the base SetUp comes last because it runs StartUp. A start asked for from then on
    // already lands in Start below.
    void SetUp() override {
        http_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpSvrSet>(&context_, "");
        http_->start.bind(this, &PictureServerStartTest::Start);
        RegisterObject(new Avcore::CHTTPServer(&context_));
        CLocalServerCtrlTest::SetUp();
    }
    // Answers the port that the server got, or 0 for a refusal. Refused attempts are counted too.
    int Start(const char*, int) {
        ++starts_;
        return answer_;
    }

    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> http_;
    int answer_ = 8200;
    int starts_ = 0;
};

// The first start is refused and leaves no server behind, so the second asks again and gets port
// 8200. The other two kinds of start then find it running, which is why starts_ ends at 2, one
// refusal and one success, and not at 4.
TEST_F(PictureServerStartTest, TheReceptionStartsThePictureServerWhenNoneRunsAndALogoutLeavesIt) {
    answer_ = 0;
    EXPECT_EQ(Call("StartRecvFacePic", Channel(1)), false) << "the web service refused";
    answer_ = 8200;
    EXPECT_EQ(Call("StartRecvFacePic", Channel(1)), true);
    EXPECT_EQ(http_->getPort(), 8200u);
    EXPECT_EQ(Call("StartRecvFacePicEx", ExParams(1)), true);
    EXPECT_EQ(Call("StartBatchRecvFacePic", Channels({1})), true);
    EXPECT_EQ(starts_, 2) << "one server, started once";
    preLogout_.Emit(5);
    EXPECT_EQ(http_->getPort(), 8200u) << "a logout leaves the picture server";
}

// A channel the device does not have subscribes to nothing; with no known count every channel from
// 0 up is tried, as before.
TEST_F(CLocalServerCtrlTest, AChannelTheDeviceDoesNotHaveIsRefused) {
    // With 4 channels the valid numbers are 0 to 3, so 4 is the first one refused and 3, further
    // down, the last one accepted.
    n_.channelCount = 4;
    EXPECT_EQ(Call("StartRecvFacePic", Channel(4)), false);
    EXPECT_EQ(Call("StartRecvFacePic", Channel(-1)), false);
    EXPECT_EQ(Call("StartRecvFacePic", Channel(2000000000)), false);
    // The list runs from 0 to 4999, so its first four channels do exist. One bad entry is enough
    // to refuse them all, which leaves no half-started batch.
    Json::Value many(Json::arrayValue);
    for (int channel = 0; channel < 5000; ++channel) {
        many.append(channel);
    }
    Json::Value config;
    config["Channels"] = many;
    Json::Value params;
    params["config"] = Foundation::WriteStyledJson(config);
    EXPECT_EQ(Call("StartBatchRecvFacePic", params), false) << "the whole list is refused";
    EXPECT_TRUE(snap_.Calls().empty()) << "no subscription";
    EXPECT_EQ(Call("StartRecvFacePic", Channel(3)), true);
    // A count of 0 means unknown, not "no channels": channel 7 is refused with a count of 4 but
    // accepted now.
    n_.channelCount = 0;
    EXPECT_EQ(Call("StartRecvFacePic", Channel(7)), true);
}

// The channel list holds starts, not distinct numbers: two starts of channel 1 give {1, 1} and one
// stop takes a single entry away. The call log moves in step, with two attaches and one detach. In
// an entry such as "attach 5 1 1" the first number is the login and the second the channel.
TEST_F(CLocalServerCtrlTest, ChannelStartedTwiceIsKeptTwiceAndStoppedOnce) {
    EXPECT_EQ(Call("StartRecvFacePic", Channel(1)), true);
    EXPECT_EQ(Call("StartRecvFacePic", Channel(1)), true);
    EXPECT_EQ(control_->Channels(), (std::vector<int>{1, 1}));
    EXPECT_EQ(control_->Receiver()->WorkerStarts(), 1) << "one worker for both";
    EXPECT_TRUE(control_->Receiver()->WorkerRunning());
    EXPECT_EQ(Call("StopRecvFacePic", Channel(1)), true);
    EXPECT_EQ(control_->Channels(), (std::vector<int>{1}));
    EXPECT_FALSE(control_->Receiver()->WorkerRunning()) << "another product than ZORA stops the worker";
    EXPECT_EQ(snap_.Calls(), (std::vector<std::string>{"attach 5 1 1", "attach 5 1 1", "detach 5 1 1"}));
}

TEST_F(CLocalServerCtrlTest, ZoraStopOfOneChannelKeepsTheWorker) {
    n_.product = "ZORA";
    Call("StartRecvFacePic", Channel(1));
    Call("StartRecvFacePic", Channel(2));
    EXPECT_EQ(Call("StopRecvFacePic", Channel(1)), true);
    EXPECT_TRUE(control_->Receiver()->WorkerRunning());
    EXPECT_EQ(snap_.Calls().back(), "detach 5 1 1");
    // Channel -1 stands for all channels. Here it ends channel 2, the one still left, and with it
    // the worker that the single stop had kept.
    EXPECT_EQ(Call("StopRecvFacePic", Channel(-1)), true);
    EXPECT_FALSE(control_->Receiver()->WorkerRunning());
}

TEST_F(CLocalServerCtrlTest, FailedSubscriptionIsReportedAndKeepsNoChannel) {
    // An attach that answers 0 has failed. The channel must not stay in the list then, or a later
    // stop would try to undo a subscription that was never made.
    snap_.attachAnswer = 0;
    EXPECT_EQ(Call("StartRecvFacePic", Channel(1)), false);
    EXPECT_TRUE(control_->Channels().empty());
    n_.login = 0;
    // Attaching would work again from here, so the second refusal can come only from the missing
    // login.
    snap_.attachAnswer = 1;
    EXPECT_EQ(Call("StartRecvFacePic", Channel(1)), false) << "no login";
}

// A batch start records its channels and arms a timer; the subscriptions follow when that timer
// fires. An entry that is not a number, such as "x", is passed over and does not spoil the rest of
// the list.
TEST_F(CLocalServerCtrlTest, BatchStartSubscribesItsChannelsOnTheNextTimerRun) {
    EXPECT_EQ(Call("StartBatchRecvFacePic", Channels({1, 2, "x"})), true);
    EXPECT_TRUE(snap_.Calls().empty()) << "the timer starts the channels";
    // The batch arms its disk check at 1200000, where a single start uses 300000, and the channel
    // timer at 100.
    EXPECT_EQ(timers_.Intervals(), (std::vector<uint64_t>{1200000, 100}));
    timers_.Fire(100);
    EXPECT_EQ(snap_.Calls(), (std::vector<std::string>{"attach 5 1 1", "attach 5 2 1"}));
    EXPECT_EQ(control_->Channels(), (std::vector<int>{1, 2}));
    timers_.Fire(100);
    EXPECT_EQ(snap_.Calls().size(), 2u) << "nothing changed since";

    // A batch stop works in two steps. The detaches go out at once when the last channel is
    // stopped, but the list is emptied by the next timer run. In between, Channels() still names
    // channels that have no subscription any more.
    EXPECT_EQ(Call("StopBatchRecvFacePic", Channels({1, 2})), true);
    EXPECT_FALSE(control_->Receiver()->WorkerRunning()) << "the last channel stops everything at once";
    EXPECT_EQ(snap_.Calls(),
              (std::vector<std::string>{"attach 5 1 1", "attach 5 2 1", "detach 5 1 1", "detach 5 2 1"}))
        << "every started channel is detached";
    EXPECT_EQ(control_->Channels(), (std::vector<int>{1, 2})) << "the timer stops the channels";
    timers_.Fire(100);
    EXPECT_EQ(snap_.Calls().size(), 4u) << "each subscription is undone once: nothing more to detach";
    EXPECT_TRUE(control_->Channels().empty());
}

// A second batch adds to the first, and the timer then goes through the whole list again: run one
// attaches 1, run two detaches 1 and attaches 1 and 2. Without that detach, channel 1 would hold
// two subscriptions and one of them would outlive its stop.
TEST_F(CLocalServerCtrlTest, TheBatchTimerDetachesAChannelBeforeItSubscribesItAgain) {
    EXPECT_EQ(Call("StartBatchRecvFacePic", Channels({1})), true);
    timers_.Fire(100);
    EXPECT_EQ(Call("StartBatchRecvFacePic", Channels({2})), true);
    timers_.Fire(100);
    EXPECT_EQ(snap_.Calls(),
              (std::vector<std::string>{"attach 5 1 1", "detach 5 1 1", "attach 5 1 1", "attach 5 2 1"}));
    EXPECT_EQ(control_->Receiver()->Subscriptions(1), 1);
    EXPECT_EQ(Call("StopRecvFacePic", Channel(-1)), true);
    // The log is held in one local because both iterators of the range below must belong to the
    // same vector. The size is asserted first: four earlier calls and two detaches make 6, and
    // end() - 2 needs at least two.
    const std::vector<std::string> calls = snap_.Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"detach 5 1 1", "detach 5 2 1"}))
        << "as many detaches as subscriptions";
}

TEST_F(CLocalServerCtrlTest, BatchWithoutChannelsIsRefused) {
    // The refused shapes include an empty list, a number where the list belongs, a missing key and
    // text that is not JSON. Start and stop must agree on them.
    for (const char* config : {R"({"Channels": []})", R"({"Channels": 3})", R"({})", "not json", ""}) {
        Json::Value params;
        params["config"] = config;
        EXPECT_EQ(Call("StartBatchRecvFacePic", params), false) << config;
        EXPECT_EQ(Call("StopBatchRecvFacePic", params), false) << config;
    }
    // No timer at all shows that the refusal comes before the disk check and the channel timer are
    // armed.
    EXPECT_TRUE(timers_.timers.empty());
}

TEST_F(CLocalServerCtrlTest, LowDiskSpaceIsReportedAtOnceAndOnEveryCheck) {
    // 4 GiB lies under the limit. The start itself sends the first event, so the page need not
    // wait a whole interval to hear of it, and the timer run sends the second.
    freeBytes_ = 4 * kGiB;
    Call("StartRecvFacePic", Channel(1));
    ASSERT_EQ(Events("RecordDiskFull").size(), 1u);
    EXPECT_EQ(Events("RecordDiskFull")[0]["path"], ReceiverFolder());
    EXPECT_EQ(timers_.Intervals(), (std::vector<uint64_t>{300000}));
    EXPECT_EQ(timers_.Fire(300000), 1);
    EXPECT_EQ(Events("RecordDiskFull").size(), 2u);

    Call("StopRecvFacePic", Channel(-1));
    EXPECT_TRUE(timers_.timers.empty()) << "a stop kills the disk check";
    // A batch start looks at the disk at once as well, which makes the third event although no
    // timer has fired since the stop.
    Call("StartBatchRecvFacePic", Channels({3}));
    EXPECT_EQ(Events("RecordDiskFull").size(), 3u);
    EXPECT_EQ(timers_.Intervals(), (std::vector<uint64_t>{1200000, 100}));
}

// Enough room sends nothing; a folder that reads 0 bytes free is full: told on every check, and the
// check keeps running.
TEST_F(CLocalServerCtrlTest, EnoughDiskSpaceSendsNothingAndNoFreeByteIsAFullDisk) {
    freeBytes_ = 6 * kGiB;
    Call("StartRecvFacePic", Channel(1));
    EXPECT_EQ(timers_.Fire(300000), 1);
    EXPECT_TRUE(Events("RecordDiskFull").empty());
    // The start and the first timer run saw 6 GiB and stayed silent, so the two events counted
    // below both come from the runs at 0. A zero is taken as a real reading and not as a failed
    // query.
    freeBytes_ = 0;
    EXPECT_EQ(timers_.Fire(300000), 1);
    EXPECT_EQ(timers_.Fire(300000), 1);
    EXPECT_EQ(Events("RecordDiskFull").size(), 2u);
    EXPECT_EQ(timers_.Intervals(), (std::vector<uint64_t>{300000}));
}

// The device name is filled by the start and checked first, so its loss can be laid to the refused
// call. A caller must not take false to mean that nothing changed.
TEST_F(CLocalServerCtrlTest, FaceTokenZeroIsRefusedButClearsTheDeviceName) {
    Call("StartRecvFacePic", Channel(1));
    EXPECT_EQ(control_->DeviceName(), "Gate camera_SIM0000108");
    Json::Value params;
    params["nToken"] = 0;
    EXPECT_EQ(Call("SetFaceDBToken", params), false);
    EXPECT_EQ(control_->DeviceName(), "");
    params["nToken"] = 9;
    EXPECT_EQ(Call("SetFaceDBToken", params), true);
    EXPECT_EQ(control_->Receiver()->FaceDbToken(), 9);
}

TEST_F(CLocalServerCtrlTest, PreLogoutStopsTheReceptionAndReconnectionResubscribes) {
    Call("StartRecvFacePic", Channel(2));
    // The handler is called directly below, and calling an empty one would break the test instead
    // of failing it cleanly.
    ASSERT_FALSE(n_.stateHandler.empty());
    const size_t before = snap_.Calls().size();
    n_.stateHandler(11);
    EXPECT_EQ(snap_.Calls().size(), before) << "another device came back";
    // The returning login matches the subscribed one, so channel 2 is detached and attached again,
    // in that order. Attaching first would leave the old subscription beside the new one.
    n_.stateHandler(5);
    const std::vector<std::string> calls = snap_.Calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"detach 5 2 1", "attach 5 2 1"}));
    // The batch timer is armed but never fired here, so the logout also has to drop channels that
    // are still waiting to be subscribed.
    Call("StartBatchRecvFacePic", Channels({4}));
    preLogout_.Emit(5);
    EXPECT_FALSE(control_->Receiver()->WorkerRunning());
    EXPECT_EQ(control_->DeviceName(), "");
    EXPECT_EQ(timers_.Intervals(), (std::vector<uint64_t>{})) << "disk check and batch timer ended";
}

// The stop of a channel whose reception the logout ended finds nothing to end; a channel started
// again after it stops as any other.
TEST_F(CLocalServerCtrlTest, AStopAfterTheLogoutEndedTheReceptionIsFalse) {
    Call("StartRecvFacePic", Channel(2));
    Call("StartRecvFacePic", Channel(3));
    preLogout_.Emit(5);
    // The logout ended channels 2 and 3 alike. Starting 3 again makes its stop true once more,
    // while 2, which was not restarted, answers false.
    EXPECT_EQ(Call("StopRecvFacePic", Channel(2)), false);
    EXPECT_EQ(Call("StartRecvFacePic", Channel(3)), true);
    EXPECT_EQ(Call("StopRecvFacePic", Channel(3)), true);
    EXPECT_EQ(Call("StopRecvFacePic", Channel(7)), true) << "a channel never received keeps its answer";
}

// Two devices received: a logout of one ends its channel only; the other's events still come.
TEST_F(CLocalServerCtrlTest, ALogoutOfOneOfTwoDevicesLeavesTheOthersReception) {
    Call("StartRecvFacePic", Channel(1));
    // The next start uses the login of that moment, so channel 1 belongs to login 5 and channel 2
    // to login 6.
    n_.login = 6;
    Call("StartRecvFacePic", Channel(2));
    auto face = std::make_unique<Partsdeck::SnapFaceDetectionRecord>();
    face->pictureType = 2;
    ASSERT_EQ(snap_.Deliver(kEventProc, 26, face.get(), Jpeg(8, 8), 5, 1), 0);
    ASSERT_TRUE(WaitFreed());
    preLogout_.Emit(5);
    EXPECT_EQ(snap_.Calls().back(), "detach 5 1 1");
    EXPECT_TRUE(control_->Receiver()->WorkerRunning());
    // The event of login 5 was delivered before the logout and is pumped after it. Stopping the
    // subscription is therefore not enough: what is already on its way to the page must be dropped
    // as well.
    Pump();
    EXPECT_TRUE(Events("FDPictureUrl").empty()) << "the logged-out device's event is dropped";
    // The same record and an equal picture are sent again with another channel and login, so the
    // single event that arrives shows that the earlier drop went by login.
    face->channel = 2;
    ASSERT_EQ(snap_.Deliver(kEventProc, 26, face.get(), Jpeg(8, 8), 6, 2), 0);
    ASSERT_TRUE(WaitHandled());
    EXPECT_EQ(Events("FDPictureUrl").size(), 1u);
    EXPECT_EQ(Call("StopRecvFacePic", Channel(1)), false) << "ended by the logout";
    EXPECT_EQ(Call("StopRecvFacePic", Channel(2)), true);
}

TEST_F(CLocalServerCtrlTest, UnvanishedTransAndTrafficFilterReachTheirOwners) {
    Json::Value params;
    params["event"] = "HumanTrait";
    params["bUnvanished"] = true;
    EXPECT_EQ(Call("SetUnvanishedTrans", params), true);
    // The size is asserted before the first element is read. The event name and the flag arrive
    // together as one pair, unchanged.
    ASSERT_EQ(snap_.filterTypes.size(), 1u);
    EXPECT_EQ(snap_.filterTypes[0], (std::pair<std::string, bool>{"HumanTrait", true}));
    Json::Value type;
    type["nType"] = 3;
    EXPECT_EQ(Call("SetTrafficStoreFilterType", type), true);
}

TEST_F(CLocalServerCtrlTest, CarInfoComesFromTheCarIndexFile) {
    const fs::path index = folder_ / "carIndex.json";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before LoadCarIndex reads it.
    std::ofstream(index) << R"({"12": {"VehicleSign": "Brand", "VehicleSeries": "S"}})";
    control_->Receiver()->LoadCarIndex(index.string());
    Json::Value params;
    // The index is a key of the file's top object and the answer is that entry as indented text.
    // JsonCpp sorts keys, so "VehicleSeries" comes first although the file has it second. An index
    // without an entry, 13 below, gives empty text and no error.
    params["szIndex"] = "12";
    EXPECT_EQ(Call("GetCarInfoByIndex", params),
              "{\n   \"VehicleSeries\" : \"S\",\n   \"VehicleSign\" : \"Brand\"\n}\n");
    params["szIndex"] = "13";
    EXPECT_EQ(Call("GetCarInfoByIndex", params), "");
}

}  // namespace

namespace {

// The device's name and serial come from its worker before the reception starts: a stop or the
// login's end while they are asked ends the start, which answers false and subscribes nothing.
TEST_F(CLocalServerCtrlTest, AStartWhoseNameWaitsEndsWithAStopOrTheLoginsEnd) {
    n_.product = "IPC";
    // From here the worker's jobs wait until RunHeld. That is why the starts use Send, which hands
    // back an id to look up later, while the stop can still use Call.
    worker_->Hold(true);
    const int start = Send("StartRecvFacePic", Channel(1));
    EXPECT_TRUE(Answer(start).isNull()) << "answered before the device named the folder";
    // The stop answers true although nothing is subscribed yet, because it ends the start that is
    // still waiting. Once the held job runs, that start must notice this and give up.
    EXPECT_EQ(Call("StopRecvFacePic", Channel(1)), true);
    EXPECT_EQ(worker_->RunHeld(), 1u);
    EXPECT_EQ(Answer(start), false);
    EXPECT_TRUE(snap_.calls.empty()) << "no subscription after the stop";

    worker_->SetLoginHeld(false);
    const int ended = Send("StartRecvFacePic", Channel(1));
    worker_->RunHeld();
    EXPECT_EQ(Answer(ended), false);
    EXPECT_TRUE(snap_.calls.empty());
    EXPECT_EQ(control_->DeviceName(), "");

    // A third start with the login back shows that the two ended ones left nothing that blocks it.
    // The one call in the log is its own attach.
    worker_->SetLoginHeld(true);
    const int started = Send("StartRecvFacePic", Channel(1));
    worker_->RunHeld();
    EXPECT_EQ(Answer(started), true);
    EXPECT_EQ(control_->DeviceName(), "Gate camera_SIM0000108");
    EXPECT_EQ(snap_.calls.size(), 1u);
}

// With the page's worker: the face picture is decoded and copied there, and the page hears today's
// answer once the component thread took the copy.
class FaceFileLaterTest : public CLocalServerCtrlTest {
  protected:
    // The folder is permitted and the page worker registered before the base SetUp runs StartUp.
    // The picture's size, 640 by 480, is what the boxes of the clip tests are measured against.
    void SetUp() override {
        PermitFolder();
        pageWorker_ = RegisterObject(new Avcore::CPageWorker(&context_));
        CLocalServerCtrlTest::SetUp();
        face_ = (folder_ / "face.jpg").string();
        const std::vector<uint8_t> face = EventsTesting::Jpeg(640, 480);
        std::ofstream(face_, std::ios::binary)
            .write(reinterpret_cast<const char*>(face.data()), static_cast<std::streamsize>(face.size()));
    }
    int SetFacePath(const std::string& path) {
        Json::Value params;
        params["fileName"] = path;
        return Send("SetFaceFilePath", params);
    }
    // The result comes back to this thread through Pump, so sleeping alone would never bring it.
    // After 10 seconds the null answer is returned, and the comparison at the caller fails instead
    // of hanging.
    Json::Value AnswerOnceSettled(int id) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Answer(id).isNull() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Pump();
        }
        return Answer(id);
    }
    // A reception folder that does not exist counts as holding no copies, so the tests can ask
    // before anything was written.
    std::vector<std::string> Copies() {
        const fs::path reception = folder_ / "live" / control_->DeviceName();
        return fs::is_directory(reception) ? EventsTesting::FilesIn(reception) : std::vector<std::string>{};
    }

    Avcore::CPageWorker* pageWorker_ = nullptr;
    AvcoreTesting::PageWorkerHold hold_;
    std::string face_;
};

TEST_F(FaceFileLaterTest, TheFacePictureIsDecodedAndCopiedOnTheWorkerAndAnswersAsTheWaitingCall) {
    // Holding the worker makes the waiting state visible: even after a Pump there is neither an
    // answer nor an event. Both must appear after the release, along with exactly one copy.
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    const int id = SetFacePath(face_);
    Pump();
    EXPECT_TRUE(Answer(id).isNull());
    EXPECT_TRUE(Events("PictureUrl").empty());
    hold_.Release();
    EXPECT_EQ(AnswerOnceSettled(id), true);
    const std::vector<std::string> copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_EQ(Events("PictureUrl").size(), 1u);
    // The address has just the file's name after the port, because the reception folder itself is
    // the root that the web service serves.
    EXPECT_EQ(Events("PictureUrl")[0]["url"], "http://127.0.0.1:8080/" + copies[0]);

    // A file that is no picture, and one outside the page folders: false, nothing copied or sent.
    std::ofstream(folder_ / "fake.jpg") << "not a picture";
    EXPECT_EQ(AnswerOnceSettled(SetFacePath((folder_ / "fake.jpg").string())), false);
    EXPECT_EQ(AnswerOnceSettled(SetFacePath("/etc/hostname")), false);
    EXPECT_EQ(Copies().size(), 1u);
    EXPECT_EQ(Events("PictureUrl").size(), 1u);
    // The waiting sibling answers the same.
    EXPECT_EQ(control_->SetFaceFilePath(FoundationTesting::PageArgument<Foundation::ReadPath>(face_)), true);
}

TEST_F(FaceFileLaterTest, APageThatClosedWhileTheCopyWaitedHearsNothing) {
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    const int id = SetFacePath(face_);
    pageWorker_->Close();  // the page's close while the copy waits
    hold_.Release();
    // An answer that must not come cannot be waited for, so the loop pumps for at least 100
    // milliseconds, 50 times 2, to give a late one its chance.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Pump();
    }
    EXPECT_TRUE(Answer(id).isNull());
    EXPECT_TRUE(Events("PictureUrl").empty());
    EXPECT_TRUE(Copies().empty());
}

// "ClipFacePicture" of the face picture SetFaceFilePath registered: decoded and cut on the worker.
class FaceClipLaterTest : public FaceFileLaterTest {
  protected:
    // The clip works on the face picture registered last, so one is set first. The texts are then
    // cleared, or the event of that registration would be counted among those of the cut.
    void SetUp() override {
        FaceFileLaterTest::SetUp();
        ASSERT_EQ(AnswerOnceSettled(SetFacePath(face_)), true);
        ClearTexts();
    }
    int Clip(int width, int height, int left, int top, int right, int bottom) {
        Json::Value params;
        params["nWidth"] = width;
        params["nHeight"] = height;
        params["left"] = left;
        params["top"] = top;
        params["right"] = right;
        params["bottom"] = bottom;
        return Send("ClipFacePicture", params);
    }
    std::vector<std::string> Cuts() {
        std::vector<std::string> cuts;
        for (const std::string& name : Copies()) {
            // The suffix is 9 characters long. The length test must come first, since for a
            // shorter name the unsigned subtraction would wrap and substr would throw. The filter
            // is needed because the copied face picture lies in the same folder.
            if (name.size() > 9 && name.substr(name.size() - 9) == "_clip.jpg") {
                cuts.push_back(name);
            }
        }
        return cuts;
    }
};

TEST_F(FaceClipLaterTest, TheCutIsMadeOnTheWorkerAndAnswersAsTheWaitingCall) {
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    // The box runs from 160 to 480 and from 120 to 360, so the cut must measure 320 by 240.
    const int id = Clip(640, 480, 160, 120, 480, 360);
    EXPECT_EQ(Answer(Clip(0, 480, 0, 0, 10, 10)), false) << "refused at once, nothing decoded";
    Pump();
    EXPECT_TRUE(Answer(id).isNull());
    EXPECT_TRUE(Cuts().empty());
    EXPECT_TRUE(Events("PictureUrl").empty());
    hold_.Release();
    EXPECT_EQ(AnswerOnceSettled(id), true);
    const std::vector<std::string> cuts = Cuts();
    ASSERT_EQ(cuts.size(), 1u);
    CxImage cut;
    // The cut is read back from disk, so the size checked is that of the written file.
    ASSERT_TRUE(cut.Load((folder_ / "live" / control_->DeviceName() / cuts[0]).c_str(), 3));
    EXPECT_EQ(std::make_pair(cut.GetWidth(), cut.GetHeight()), std::make_pair(320, 240));
    ASSERT_EQ(Events("PictureUrl").size(), 1u);
    EXPECT_EQ(Events("PictureUrl")[0]["url"], "http://127.0.0.1:8080/" + cuts[0]);
    EXPECT_EQ(Events("PictureUrl")[0]["type"], 1);

    // The whole picture sends the face file itself; a box outside the picture cuts nothing.
    ClearTexts();
    EXPECT_EQ(AnswerOnceSettled(Clip(640, 480, 0, 0, 640, 480)), true);
    ASSERT_EQ(Events("PictureUrl").size(), 1u);
    // The box begins at 700, 500, beyond the right and lower edges of a 640 by 480 picture, so
    // nothing overlaps. The event count stays at 1, the one from the whole picture.
    EXPECT_EQ(AnswerOnceSettled(Clip(640, 480, 700, 500, 800, 600)), false);
    EXPECT_EQ(Events("PictureUrl").size(), 1u);
    // The waiting sibling answers the same.
    EXPECT_EQ(control_->ClipFacePicture(640, 480, 700, 500, 800, 600), false);
    EXPECT_EQ(control_->ClipFacePicture(640, 480, 0, 0, 640, 480), true);
}

TEST_F(FaceClipLaterTest, APageThatClosedWhileTheCutWaitedHearsNothingAndFullDecodesRefuseIt) {
    // The hold fills the decode queue to its limit, so one more clip is refused at once with false
    // instead of being queued.
    ASSERT_TRUE(hold_.Hold(*pageWorker_, Avcore::CPageWorker::kMaxDecodesWaiting, true));
    EXPECT_EQ(Answer(Clip(640, 480, 160, 120, 480, 360)), false) << "4 decodes wait already";
    hold_.Release();
    // The queue has to drain first. Otherwise the next clip would be refused as one too many, and
    // its answer would be false where this test expects none.
    for (int i = 0; i < 5000 && pageWorker_->DecodesWaiting() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    const int clip = Clip(640, 480, 160, 120, 480, 360);
    pageWorker_->Close();
    hold_.Release();
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Pump();
    }
    EXPECT_TRUE(Answer(clip).isNull());
    EXPECT_TRUE(Events("PictureUrl").empty());
}

}  // namespace
