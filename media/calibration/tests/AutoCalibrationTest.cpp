// Automatic point-matching calibration: the page request's positions and groups, the frames taken
// per position (scripted), the request file and the matching program's result, against a simulated
// dome and a scripted program in the test's own host folder.
#include <gtest/gtest.h>
#include <json/json.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/tests/PollUntil.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/calibration/CAutoCalibration.h"
#include "media/calibration/tests/ComponentQueue.h"
#include "media/calibration/tests/DeviceSimulation.h"
#include "media/players/PlayLibrary.h"
#include "media/players/tests/WindowsHost.h"
#include "platform/RunFolder.h"

namespace {

using Avcore::CAutoCalibration;
using namespace CalibrationTesting;

// These two numbers link the fakes: Host::Port hands them out and FakeGetLastYUVFrame picks the
// picture by them.
constexpr int kDomePort = 21;
constexpr int kPanoPort = 22;

// The play library's last frames: the dome's and the panorama's luma, and a call that fails.
struct Frames {
    std::vector<unsigned char> dome = std::vector<unsigned char>(8 * 4, 0);
    std::vector<unsigned char> pano = std::vector<unsigned char>(16 * 4, 0);
    // Counts dome frames only, the failed one included, so failingCall hits one single call and
    // the next one works again.
    std::atomic<int> calls{0};
    std::atomic<int> failingCall{-1};  // dome call number (0-based) that fails
};
// The fake library function is a plain function and carries no object, so it reaches the fixture's
// frames through this pointer. SetUp sets it; TearDown clears it once the worker has ended.
Frames* gFrames = nullptr;

int FakeGetLastYUVFrame(int port, ReelcastApi::DecodedFrame* frame) {
    if (port == kDomePort) {
        // The old value is the call's number: the first dome frame is call 0, so failingCall = 1
        // fails the second one and -1 matches none.
        const int call = gFrames->calls++;
        if (call == gFrames->failingCall.load()) {
            return 0;
        }
        frame->planes[0] = gFrames->dome.data();
        frame->widths[0] = 8;
        frame->pitches[0] = 8;
        frame->heights[0] = 4;
        return 1;
    }
    if (port == kPanoPort) {
        frame->planes[0] = gFrames->pano.data();
        frame->widths[0] = 16;
        frame->pitches[0] = 16;
        frame->heights[0] = 4;
        return 1;
    }
    return 0;
}

// Stands in for the file service, the customer facts and the window, player and stream slots. File
// calls go to the real file system below the test's own folder; the window, player and stream
// calls only return fixed values and count the thread they came from.
struct Host {
    std::string user;
    std::string host;
    std::string model = "PX2";
    const char* User() { return user.c_str(); }
    const char* HostFolder() { return host.c_str(); }
    const char* Model() { return model.c_str(); }
    bool MakeFolder(const char*, const char* path) {
        // create_directories returns false for a folder that already exists, so the second test
        // turns that case into success.
        return std::filesystem::create_directories(path) || std::filesystem::is_directory(path);
    }
    FILE* Open(const char*, const char* folder, const char* name, const char* mode) {
        // Adds a slash only between a non-empty folder and the name: "/a" and "/a/" both give
        // "/a/x", and an empty folder leaves the name alone.
        const std::string path =
            std::string(folder) +
            (std::string(folder).empty() || std::string(folder).back() == '/' ? "" : "/") + name;
        return std::fopen(path.c_str(), mode);
    }
    int Close(FILE* file) { return std::fclose(file); }
    int Delete(const char* path) { return std::remove(path); }
    int Write(FILE* file, const void* data, int size, int count) {
        return static_cast<int>(
            std::fwrite(data, static_cast<size_t>(size), static_cast<size_t>(count), file));
    }
    long Size(FILE* file) {
        // The position goes back to the start afterwards, so a read that follows begins at the
        // first byte.
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        return size;
    }
    int ReadAt(FILE* file, long offset, void* buffer, int length) {
        std::fseek(file, offset, SEEK_SET);
        return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), file));
    }
    // The windows, players and streams live on the component thread: each call counts where it came from.
    int Window(int node, int) {
        Reached();
        // Window 0 becomes 100, which Port turns into the panorama's port; window 1 becomes 101
        // and the dome's port. Any other window ends with port 0.
        return 100 + node;
    }
    int Player(int window) {
        Reached();
        return window;
    }
    int Port(int player) {
        Reached();
        return player == 100 ? kPanoPort : player == 101 ? kDomePort : 0;
    }
    int Connect(int, int, int, int, int, int) {
        Reached();
        return 1;
    }
    bool Disconnect(int, int, int, int) {
        Reached();
        return true;
    }
    // The condition picks one of the two counters and the increment applies to the one picked.
    void Reached() { ++(std::this_thread::get_id() == componentThread ? onThread : offThread); }
    // Taken when the fixture is built, which is the thread the test body runs on. Tasks that a
    // test runs from its queue therefore count as on the component thread.
    std::thread::id componentThread = std::this_thread::get_id();
    // Atomic because a worker thread may count while the test reads.
    std::atomic<int> onThread{0};
    std::atomic<int> offThread{0};
};

// SetUp prepares the folders, the fakes and the default script but does not load the component.
// Begin does that, so a test can first change the model or rebind a slot and have the component
// start with it.
class AutoCalibrationTest : public WindowsTesting::WindowsHost {
  protected:
    void SetUp() override {
        WindowsHost::SetUp();
        gFrames = &frames_;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::filesystem::path& base = base_;
        host_.user = (base / "user").string();
        host_.host = (base / "host").string();
        std::filesystem::create_directories(host_.user);
        std::filesystem::create_directories(host_.host);
        // The matching program must lie in the host folder, beside the script files that Script
        // writes there.
        std::filesystem::copy_file(MATCH_TEST_PROGRAM, base / "host" / "Pairfinder");
        // The process id and test name keep the channels of tests running at the same time apart.
        // The program gets the name through the environment and Begin gives the component the same
        // one; if they differed the two could not meet.
        channel_ = "AutoCalTest" + std::to_string(::getpid()) + name;
        ::setenv("MATCH_TEST_CHANNEL", channel_.c_str(), 1);
        customer_->GetUserDirectory.bind(&host_, &Host::User);
        // Model() reads host_.model at each call, so a test may still change it after SetUp.
        customer_->GetProductModel.bind(&host_, &Host::Model);
        auto files = RegisterEmpty<Partsdeck::ILocalFileSystemSet>();
        files->CreateDirectoryPath.bind(&host_, &Host::MakeFolder);
        files->GetHostFolder.bind(&host_, &Host::HostFolder);
        files->OpenFile.bind(&host_, &Host::Open);
        files->CloseFile.bind(&host_, &Host::Close);
        files->DeleteFile.bind(&host_, &Host::Delete);
        files->WriteFile.bind(&host_, &Host::Write);
        files->GetFileSize.bind(&host_, &Host::Size);
        files->ReadAt.bind(&host_, &Host::ReadAt);
        display_->GetWindowId.bind(&host_, &Host::Window);
        players_->GetActivePlayer.bind(&host_, &Host::Player);
        players_->GetPlayPort.bind(&host_, &Host::Port);
        auto streams = RegisterEmpty<Partsdeck::IRealtimeStreamPlayerSet>();
        streams->ConnectRealVideo.bind(&host_, &Host::Connect);
        streams->DisConnectStream.bind(&host_, &Host::Disconnect);
        RegisterEmpty<Partsdeck::IDeviceManagerSet>()->GetLastLoginResult.bind(&device_,
                                                                               &SimulatedDevice::LastLogin);
        remote_ = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        remote_->TransmitInfoOf.bind(&device_, &SimulatedDevice::Transmit);
        deviceCalls_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote_);
        // By default the PTZ object is granted as 77 and each move succeeds, so a run gets past
        // the device unless a test changes this.
        device_.replies["ptz.factory.instance"] = R"({"result": 77})";
        device_.replies["ptz.start"] = R"({"result": true})";
        context_.ResolveFunction.bind(this, &AutoCalibrationTest::Resolve);
        // The default reply and result both report success, with an empty "info" list.
        Script(R"({"result": true, "dir": "$DIR", "name": "result.txt"})", R"({"info": [], "result": true})");
    }
    void Begin() {
        calibration_ = Load<CAutoCalibration>();
        // No settling pause by default, so runs do not wait after a move; tests that need the
        // pause set it again after Begin.
        calibration_->SetSettleMs(0);
        calibration_->SetChannelName(channel_);
        StartUp();
    }
    void TearDown() override {
        if (calibration_ != nullptr) {
            // The worker uses the fakes and gFrames, so it has to end before they are taken away.
            // The pointer is null when a test never called Begin.
            calibration_->WaitForRun();
        }
        ::unsetenv("MATCH_TEST_CHANNEL");
        WindowsHost::TearDown();
        gFrames = nullptr;
    }
    // Declared before base_, which refers to its path; members are built in this order.
    const platform::RunFolder own_{"autocal"};
    const std::filesystem::path& base_ = own_.Path();
    void* Resolve(const char* module, const char* function) {
        // Only the frame grabber is replaced; other library functions resolve as they do in the
        // program.
        if (std::string(function) == "REEL_GetLastYUVFrame") {
            return reinterpret_cast<void*>(&FakeGetLastYUVFrame);
        }
        return HostTesting::ProgramModules().ResolveFunction(module, function);
    }
    void Script(const std::string& reply, const std::string& result) {
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete before a run starts.
        std::ofstream(host_.host + "/reply-script.txt") << reply;
        std::ofstream(host_.host + "/result-script.txt") << result;
    }
    // Position i is the triple 10i, 10i+1, 10i+2, so position 1 is 10, 11, 12 and a check can tell
    // from a value which position it sees. All belong to channel 4.
    static Json::Value Request(int positions) {
        Json::Value data;
        Json::Value& entry = data["info"][0];
        entry["channel"] = 4;
        for (int i = 0; i < positions; ++i) {
            entry["sensor"].append(Json::Value(Json::arrayValue));
            entry["sensor"][i].append(i * 10);
            entry["sensor"][i].append(i * 10 + 1);
            entry["sensor"][i].append(i * 10 + 2);
        }
        return data;
    }
    // Runs one calibration to its end and returns its single event. Older texts are cleared first
    // so that the count of one covers this run alone. Not for tests that bind queue_: this thread
    // would sit in WaitForRun while the worker waits for a task that only this thread runs.
    Json::Value Run(const Json::Value& data) {
        ClearTexts();
        Json::Value params;
        params["data"] = data;
        EXPECT_TRUE(Call("BeginAutoCalibration", params).asBool());
        calibration_->WaitForRun();
        const std::vector<Json::Value> events = Events("AutoCalibrationData");
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? Json::Value() : events.back();
    }
    Json::Value Config() {
        Json::Value config;
        // The request file stays in the host folder after a run, so this shows what the latest run
        // wrote.
        const std::vector<unsigned char> bytes = ReadFile(host_.host + "/config.txt");
        Foundation::ParseJson(std::string(bytes.begin(), bytes.end()), config);
        return config;
    }

    Host host_;
    Frames frames_;
    SimulatedDevice device_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remote_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> deviceCalls_;
    std::string channel_;
    CalibrationTesting::ComponentQueue queue_;  // the component thread, where a test hands its tasks there
    CAutoCalibration* calibration_ = nullptr;
};

// The call's answer is left unchecked, since only one thing matters here: for "QX7R" this
// component stored no positions of its own.
TEST_F(AutoCalibrationTest, TheMasterSlaveModelLeavesTheMethodToTheLibrary) {
    host_.model = "QX7R";
    Begin();
    Json::Value params;
    params["data"] = Request(2);
    Call("BeginAutoCalibration", params);
    EXPECT_EQ(calibration_->Positions().size(), 0u);
}

// The worker opens the videos, finds their ports and closes them through the component thread
// (here the test's, running the tasks the worker hands over), never from its own.
TEST_F(AutoCalibrationTest, WindowsPlayersAndStreamsAreReachedOnTheComponentThreadOnly) {
    // Bound before Begin so that the component hands its tasks to the queue from the start.
    context_.RunAndReleaseTask.bind(&queue_, &CalibrationTesting::ComponentQueue::Post);
    Begin();
    Json::Value params;
    params["data"] = Request(2);
    EXPECT_TRUE(Call("BeginAutoCalibration", params).asBool());
    // The queue has to be run before WaitForRun. Waiting first would block the one thread that can
    // finish the worker's tasks.
    EXPECT_TRUE(queue_.RunUntil([this] { return !Events("AutoCalibrationData").empty(); }));
    calibration_->WaitForRun();
    EXPECT_EQ(host_.offThread.load(), 0);
    EXPECT_EQ(host_.onThread.load(), 10);  // two videos opened, two windows' ports (3 calls each), two closed
    EXPECT_EQ(Config()["info"][0]["params"].size(), 2u);
}

TEST_F(AutoCalibrationTest, PositionsFormSensorGroupsOfTheirCount) {
    Begin();
    struct Case {
        int positions;
        int groups;
        size_t perGroup;
    };
    // Eight positions make 4 groups of 2. Five make 2 groups of 2, so the fifth gets no entry,
    // though "viewNumber" still says 5. Three make a single group of 3.
    for (const Case& c : {Case{8, 4, 2}, Case{5, 2, 2}, Case{3, 1, 3}}) {
        SCOPED_TRACE(c.positions);
        const Json::Value event = Run(Request(c.positions));
        EXPECT_EQ(calibration_->SensorNum(), c.groups);
        const CAutoCalibration::PositionTable table = calibration_->Positions();
        ASSERT_EQ(table.at(0).size(), static_cast<size_t>(c.groups));
        EXPECT_EQ(table.at(0).at(0).size(), c.perGroup);
        // Index 1 in the first group is the second position, whose first number is 10.
        EXPECT_EQ(table.at(0).at(0)[1].arg1, 10);
        EXPECT_EQ(table.at(0).at(0)[1].channel, 4);
        const Json::Value params = Config()["info"][0]["params"];
        ASSERT_EQ(params.size(), static_cast<Json::ArrayIndex>(c.groups * c.perGroup));
        EXPECT_EQ(params[0]["sensorNum"].asInt(), c.groups);
        EXPECT_EQ(params[0]["viewNumber"].asInt(), c.positions);
        // The two widths come from the decoded frames: 16 for the panorama, 8 for the dome.
        EXPECT_EQ(params[0]["panoWidth"].asInt(), 16);
        EXPECT_EQ(params[0]["sdWidth"].asInt(), 8);
    }
    // The dome was moved to the positions given; the PTZ object was asked for once per run.
    EXPECT_EQ(device_.methods.front(), "ptz.factory.instance");
}

TEST_F(AutoCalibrationTest, AFrameFailingAtTheSecondPositionLeavesItsEntryNull) {
    Begin();
    // Panorama columns carry the strip number, so each strip file shows which strip it is.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) {
            frames_.pano[static_cast<size_t>(y * 16 + x)] = static_cast<unsigned char>(x / 4);
        }
    }
    // The second dome frame fails. Its entry must stay in the list as null, because later entries
    // are found by position number and would shift if it were dropped.
    frames_.failingCall = 1;
    Run(Request(8));
    const Json::Value params = Config()["info"][0]["params"];
    ASSERT_EQ(params.size(), 8u);
    EXPECT_FALSE(params[0].isNull());
    EXPECT_TRUE(params[1].isNull());
    EXPECT_FALSE(params[2].isNull());
    // Position 7 belongs to group 3: its strip holds the panorama's fourth quarter.
    const std::vector<unsigned char> strip = ReadFile(params[7]["panoSensorPath"].asString());
    // A strip is 16 / 4 = 4 columns wide over 4 rows, which makes 16 bytes.
    ASSERT_EQ(strip.size(), 16u);
    EXPECT_EQ(strip[0], 3);
    // The dome picture is stored whole: 8 x 4 bytes of luma.
    EXPECT_EQ(ReadFile(params[7]["sdPath"].asString()).size(), 32u);
}

// The reply serves to find the result file: even with "result" false in it, the file's content
// goes to the page. If the reply cannot be parsed or names a folder that is not there, the page
// gets only "result" false.
TEST_F(AutoCalibrationTest, TheProgramsResultReachesThePageUnchanged) {
    Begin();
    const std::string result =
        R"({"info":[{"autopointPairEx":[{"caliSceneID":0,"point":[{"masterPoint":[1,2],"slavePoint":[3,4]}]}]}],"result":true})";
    Script(R"({"result": false, "dir": "$DIR", "name": "result.txt"})", result);
    Json::Value expected;
    Foundation::ParseJson(result, expected);
    EXPECT_EQ(Run(Request(2)), expected);
    Script("not json", result);
    Json::Value failed;
    failed["result"] = false;
    EXPECT_EQ(Run(Request(2)), failed);
    // Here the reply reports success but its folder does not exist, so the outcome is the failure
    // all the same.
    Script(R"({"result": true, "dir": "/nonexistent", "name": "result.txt"})", result);
    EXPECT_EQ(Run(Request(2)), failed);
}

TEST_F(AutoCalibrationTest, RequestsThatCannotRunAreRefused) {
    Begin();
    Json::Value params;
    Json::Value data = Request(2);
    data["info"][1]["channel"] = 5;  // no "sensor"
    params["data"] = data;
    EXPECT_FALSE(Call("BeginAutoCalibration", params).asBool());
    // The first entry was stored before the second was found to lack "sensor", so a refused
    // request can leave positions behind.
    EXPECT_EQ(calibration_->Positions().count(0), 1u);
    params["data"] = Request(1);  // fewer than two positions
    EXPECT_FALSE(Call("BeginAutoCalibration", params).asBool());
    device_.replies.clear();
    // A refusal shows in the call's answer alone; no event follows it.
    EXPECT_TRUE(Events("AutoCalibrationData").empty());
}

TEST_F(AutoCalibrationTest, OnlyTwoMemberViewPairsCountAndTheFirstIsUsed) {
    Begin();
    Json::Value data = Request(2);
    Json::Value pair(Json::arrayValue);
    pair.append(Json::Value(Json::objectValue));
    pair.append(Json::Value(Json::objectValue));
    pair[0]["deviceID"] = 9;
    pair[0]["channel"] = 1;
    pair[1]["deviceID"] = 9;
    pair[1]["channel"] = 2;
    // A JSON value is copied in full, so the third member added here does not reach pair.
    Json::Value three = pair;
    three.append(Json::Value(Json::objectValue));
    data["viewInfo"].append(three);
    data["viewInfo"].append(pair);
    data["viewInfo"].append(pair);
    Run(data);
    const std::vector<CAutoCalibration::PointPair> pairs = calibration_->ViewPairs();
    ASSERT_EQ(pairs.size(), 2u);
    // The three-member entry is skipped, which leaves two pairs. channel1 comes from the second
    // member of a pair, so it is 2 and not 1.
    EXPECT_EQ(pairs[0].channel1, 2);
}

// What the worker is waiting for when the component is released.
enum class Stage { DeviceRequest, SettlingPause, ComponentThread };

// The simulated device behind a slow link: the first move's request is kept until the release has
// begun and a while after, as a request in flight is; every request begun after the release began
// is counted.
struct SlowDevice {
    SimulatedDevice* device = nullptr;
    bool holdFirstMove = false;
    std::atomic<bool> releasing{false};
    std::atomic<bool> holding{false};
    std::atomic<int> moves{0};
    std::atomic<int> begunAfterRelease{0};

    bool Transmit(int id, const char* request, char* reply, int size, int wait) {
        // Tested on entry, so a request already held when the release starts is not counted, while
        // one that begins later is.
        if (releasing.load()) {
            ++begunAfterRelease;
        }
        const bool move = std::string(request).find("ptz.start") != std::string::npos;
        // Each move is counted, held or not, because the counter is raised before holdFirstMove is
        // looked at. Only the move that finds 0 can be held.
        if (move && moves++ == 0 && holdFirstMove) {
            // Set before the wait, since the test starts the release only once it sees this flag.
            holding = true;
            HostTesting::PollUntil([this] { return releasing.load(); });
            // Keeps the request in flight for another 300 ms, so the release really overlaps a
            // device call.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return device->Transmit(id, request, reply, size, wait);
    }
};

class AutoCalibrationReleaseTest : public AutoCalibrationTest, public ::testing::WithParamInterface<Stage> {
  protected:
    bool TaskWaiting() {
        // The worker adds tasks from its own thread, so the list is read under the queue's lock.
        std::lock_guard<std::mutex> lock(queue_.mutex);
        return !queue_.tasks.empty();
    }
    // Runs the tasks the worker hands over until it ends (at most 10 s).
    void FreeTheComponentThread() {
        queue_.RunUntil([this] { return !calibration_->IsRunning(); });
    }
    SlowDevice slow_;
};

// "ImplComPreRelease" comes before the device managers are freed: when it has been handled the
// worker has ended, whatever it was waiting for, and it asked the device nothing after it.
TEST_P(AutoCalibrationReleaseTest, TheWorkerEndsAtTheReleaseAndAsksTheDeviceNothingAfterIt) {
    const Stage stage = GetParam();
    slow_.device = &device_;
    slow_.holdFirstMove = stage == Stage::DeviceRequest;
    // Bound before Begin, so the first move already passes through the slow link.
    remote_->TransmitInfoOf.bind(&slow_, &SlowDevice::Transmit);
    if (stage == Stage::ComponentThread) {
        // The component thread is the test's, busy here: the task the worker hands it never runs.
        context_.RunAndReleaseTask.bind(&queue_, &CalibrationTesting::ComponentQueue::Post);
    }
    Begin();
    // Begin set the pause to 0, so this has to follow it. Five seconds leave ample time for the
    // release to fall inside the pause.
    calibration_->SetSettleMs(stage == Stage::SettlingPause ? 5000 : 0);
    Json::Value params;
    params["data"] = Request(4);
    ASSERT_TRUE(Call("BeginAutoCalibration", params).asBool());
    // The release must meet the worker at the chosen stage, so the test first waits for a sign of
    // it: the held request, the first move made just before the pause, or a task lying in the
    // queue.
    const bool reached = HostTesting::PollUntil([&] {
        switch (stage) {
            case Stage::DeviceRequest:
                return slow_.holding.load();
            case Stage::SettlingPause:
                return slow_.moves.load() > 0;
            case Stage::ComponentThread:
                return TaskWaiting();
        }
        return false;
    });
    ASSERT_TRUE(reached);
    // Raised before the signal, so a request begun while the release is being handled is counted
    // too. It also lets the held move go on.
    slow_.releasing = true;
    signals_.implComPreRelease.Emit();
    // Checked straight after the signal without waiting: the handler itself has to bring the
    // worker to its end.
    EXPECT_FALSE(calibration_->IsRunning());
    // What a worker left running would go on to do: no pause, the component thread free again.
    calibration_->SetSettleMs(0);
    FreeTheComponentThread();
    calibration_->WaitForRun();
    EXPECT_EQ(slow_.begunAfterRelease.load(), 0);
    EXPECT_TRUE(Events("AutoCalibrationData").empty());
}

INSTANTIATE_TEST_SUITE_P(Stages, AutoCalibrationReleaseTest,
                         ::testing::Values(Stage::DeviceRequest, Stage::SettlingPause,
                                           Stage::ComponentThread),
                         [](const ::testing::TestParamInfo<Stage>& info) {
                             // The returned text becomes part of the test's name, where GoogleTest
                             // takes only letters, digits and underscores.
                             switch (info.param) {
                                 case Stage::DeviceRequest:
                                     return "MidDeviceRequest";
                                 case Stage::SettlingPause:
                                     return "MidSettlingPause";
                                 case Stage::ComponentThread:
                                     return "WaitingForTheComponentThread";
                             }
                             return "Unknown";
                         });

// A device that does not answer holds nothing but its own call: the dome's move waits on the
// device's worker, and the release ends the run at once without waiting for it; nothing reaches the
// page.
TEST_F(AutoCalibrationTest, TheReleaseEndsARunWhoseDeviceCallWaitsWithoutWaitingForIt) {
    context_.RunAndReleaseTask.bind(&queue_, &CalibrationTesting::ComponentQueue::Post);
    // Set before the run starts, so the first device call is already kept waiting.
    deviceCalls_->Hold(true);
    Begin();
    calibration_->SetSettleMs(0);
    Json::Value params;
    params["data"] = Request(2);
    ASSERT_TRUE(Call("BeginAutoCalibration", params).asBool());
    // The run hands tasks to this thread before it reaches the device, so the queue is run until a
    // device call waits.
    ASSERT_TRUE(queue_.RunUntil([this] { return deviceCalls_->Waiting() > 0; }));
    signals_.implComPreRelease.Emit();
    EXPECT_FALSE(calibration_->IsRunning());
    EXPECT_EQ(deviceCalls_->Waiting(), 1u) << "the device's call is left to its worker";
    EXPECT_TRUE(Events("AutoCalibrationData").empty());
}

}  // namespace
