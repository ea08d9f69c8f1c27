// Linkage calibration through the master-slave library: the scene table, the image adjustments
// the device reports, the captured pictures, the library's pairs on the 0..8192 grid and the event,
// with a scripted library and scripted decoded frames resolved in place of the real ones.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "algorithms/masterslave/MasterSlaveApi.h"
#include "framework/tests/PollUntil.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/calibration/CAutoCalibration.h"
#include "media/calibration/CQXRAutoCalibration.h"
#include "media/calibration/tests/DeviceSimulation.h"
#include "media/players/tests/WindowsHost.h"

namespace {

using Avcore::CQXRAutoCalibration;
using namespace CalibrationTesting;

// A view window's play port: a new one each time a channel opens in the window; the master's
// (window 0) end in 1, the slave's (window 1) in 2.
constexpr int PlayPort(int window, int opened) {
    return 30 + 10 * opened + window + 1;
}
constexpr bool IsMasterPort(int port) {
    return port % 10 == 1;
}

// What the scripted library keeps and answers.
struct Library {
    bool present = true;
    bool built = false;  // the built library of the install folder answers instead of the script
    int createResult = 0;
    std::vector<double> createArguments;
    int inputResult = 0;
    std::atomic<int> inputs{0};
    int masterWidth = 0;
    unsigned char firstMasterPixel = 0;
    bool throwOnInput = false;
    std::set<int> callbackPorts;      // the ports a decode callback was set on
    std::set<int> portsWithCallback;  // those whose callback is still set
};
Library* gLibrary = nullptr;
std::vector<unsigned char> gFrame(64 * 36, 0);

int32_t ScriptedCreate(int32_t a, int32_t b, int32_t c, double d, int32_t e, int32_t f, double g, int32_t h,
                       int32_t i, int32_t j, int32_t k) {
    gLibrary->createArguments = {double(a), double(b), double(c), d, double(e), double(f), g, double(h), double(i),
                                 double(j), double(k)};
    return gLibrary->createResult;
}
int32_t ScriptedInput(MasterSlaveInput* input) {
    if (gLibrary->throwOnInput) {
        throw std::runtime_error("scripted failure");
    }
    if (gLibrary->inputs++ == 0) {
        gLibrary->masterWidth = input->masterWidth;
        gLibrary->firstMasterPixel = input->masterImage[0];
    }
    input->masterX[0] = 100;
    input->masterY[0] = 200;
    input->slaveX[0] = 960;
    input->slaveY[0] = 540;
    input->pairCount = 1;
    return gLibrary->inputResult;
}
int32_t ScriptedDeinit() {
    return 0;
}
// Textured pictures of one scene for the built library: the slave's view starts kSceneShift
// columns further on than the master's.
constexpr int kSceneShift = 40;
std::vector<unsigned char> SceneView(int firstColumn) {
    std::vector<unsigned char> view(960 * 540);
    for (int y = 0; y < 540; ++y) {
        for (int x = 0; x < 960; ++x) {
            view[static_cast<size_t>(y) * 960 + x] = static_cast<unsigned char>(SceneValue(firstColumn + x, y, 7));
        }
    }
    return view;
}

// The players deliver a decoded picture as soon as a callback is set.
int ScriptedSetCallback(int port, ReelcastApi::VisibleDecCallback callback, void* user) {
    if (callback != nullptr) {
        gLibrary->callbackPorts.insert(port);
        gLibrary->portsWithCallback.insert(port);
    } else {
        gLibrary->portsWithCallback.erase(port);
    }
    if (callback != nullptr && gLibrary->built) {
        static const std::vector<unsigned char> master = SceneView(0);
        static const std::vector<unsigned char> slave = SceneView(kSceneShift);
        const std::vector<unsigned char>& view = IsMasterPort(port) ? master : slave;
        ReelcastApi::FrameInfo info{};
        info.width = 960;
        info.height = 540;
        info.type = 3;
        callback(port, reinterpret_cast<const char*>(view.data()), static_cast<int>(view.size()), &info, user, 0);
    } else if (callback != nullptr) {
        ReelcastApi::FrameInfo info{};
        info.width = 64;
        info.height = 36;
        info.type = 3;
        callback(port, reinterpret_cast<const char*>(gFrame.data()), static_cast<int>(gFrame.size()), &info, user, 0);
    }
    return 1;
}

// The two view windows (nodes 100 and 101): opening a channel in one gives it a new active player
// (window * 100 + opens + 1000) and that player a new play port.
struct Players {
    std::string model = "QX7R";
    int opened[2] = {0, 0};
    const char* Model() { return model.c_str(); }
    int Window(int index, int) { return 100 + index; }
    int ActivePlayer(int node) {
        const int window = node - 100;
        return window < 0 || window > 1 || opened[window] == 0 ? 0 : 1000 + window * 100 + opened[window];
    }
    int Port(int player) { return PlayPort((player - 1000) / 100, (player - 1000) % 100); }
    int Connect(int, int window, int, int, int, int) {
        if (window == 0 || window == 1) {
            ++opened[window];
        }
        return 1;
    }
};

class LinkageCalibrationTest : public WindowsTesting::WindowsHost {
  protected:
    void SetUp() override {
        WindowsHost::SetUp();
        gLibrary = &library_;
        customer_->GetProductModel.bind(&players_fake_, &Players::Model);
        display_->GetWindowId.bind(&players_fake_, &Players::Window);
        players_->GetActivePlayer.bind(&players_fake_, &Players::ActivePlayer);
        players_->GetPlayPort.bind(&players_fake_, &Players::Port);
        RegisterEmpty<Partsdeck::IRealtimeStreamPlayerSet>()->ConnectRealVideo.bind(&players_fake_, &Players::Connect);
        RegisterEmpty<Partsdeck::IDeviceManagerSet>()->GetLastLoginResult.bind(&device_, &SimulatedDevice::LastLogin);
        auto remote = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        remote->TransmitInfoOf.bind(&device_, &SimulatedDevice::Transmit);
        deviceCalls_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote);
        device_.replies["ptz.factory.instance"] = R"({"result": 12})";
        device_.replies["ptz.start"] = R"({"result": true})";
        device_.replies["configManager.getConfig"] =
            R"({"result":true,"params":{"table":[{"Flip":false,"Mirror":false,"Rotate90":0},{},)"
            R"({"Flip":false,"Mirror":true,"Rotate90":1}]}})";
        context_.ResolveFunction.bind(this, &LinkageCalibrationTest::Resolve);
        for (size_t i = 0; i < gFrame.size(); ++i) {
            gFrame[i] = static_cast<unsigned char>(i % 64);  // column number
        }
    }
    void Begin() {
        calibration_ = Load<CQXRAutoCalibration>();
        calibration_->SetWaits(0, 0, 5000);
        StartUp();
    }
    void TearDown() override {
        if (calibration_ != nullptr) {
            calibration_->WaitForRun();
        }
        if (matching_ != nullptr) {
            matching_->WaitForRun();
        }
        WindowsHost::TearDown();
        gLibrary = nullptr;
    }
    void* Resolve(const char* module, const char* function) {
        const std::string name = function;
        if (name == "REEL_SetVisibleDecCallBack") {
            return reinterpret_cast<void*>(&ScriptedSetCallback);
        }
        if (std::string(module) == Lockstep::kModuleName && !library_.built) {
            if (!library_.present) {
                return nullptr;
            }
            if (name == Lockstep::kCreateHandleName) return reinterpret_cast<void*>(&ScriptedCreate);
            if (name == Lockstep::kInputDataName) return reinterpret_cast<void*>(&ScriptedInput);
            if (name == Lockstep::kDeinitName) return reinterpret_cast<void*>(&ScriptedDeinit);
        }
        return HostTesting::ProgramModules().ResolveFunction(module, function);
    }
    static Json::Value Scenes(std::initializer_list<int> channels, int positions) {
        Json::Value data;
        for (int channel : channels) {
            Json::Value scene;
            scene["channel"] = channel;
            for (int j = 0; j < positions; ++j) {
                Json::Value p(Json::arrayValue);
                p.append(j);
                p.append(j + 1);
                p.append(1);
                scene["sensor"].append(p);
            }
            data["info"].append(scene);
        }
        return data;
    }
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

    Library library_;
    Players players_fake_;
    SimulatedDevice device_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> deviceCalls_;
    CQXRAutoCalibration* calibration_ = nullptr;
    Avcore::CAutoCalibration* matching_ = nullptr;  // the point-matching calibration, where a test loads it
};

TEST_F(LinkageCalibrationTest, OtherModelsLeaveTheMethodToPointMatching) {
    players_fake_.model = "PX2";
    Begin();
    Json::Value params;
    params["data"] = Scenes({2}, 1);
    Call("BeginAutoCalibration", params);
    calibration_->WaitForRun();
    EXPECT_TRUE(Events("AutoCalibrationData").empty());
    EXPECT_EQ(library_.inputs.load(), 0);
}

TEST_F(LinkageCalibrationTest, MirroredQuarterTurnOfChannelTwoMapsPointsOntoTheGrid) {
    Begin();
    ASSERT_TRUE(calibration_->ReadImageAdjustments());
    const std::map<int, int> modes = calibration_->Adjustments();
    EXPECT_EQ(modes.at(0), 0);
    EXPECT_EQ(modes.at(1), 0);  // an empty element keeps the previous values
    EXPECT_EQ(modes.at(2), 6);
    int x = 100;
    int y = 200;
    calibration_->TransformPoint(2, x, y, 1920, 1080);
    EXPECT_EQ(x, 6674);
    EXPECT_EQ(y, 7765);
    // The picture turns too: 3 x 2 becomes 2 x 3.
    std::vector<unsigned char> plane{1, 2, 3, 4, 5, 6};
    int width = 3;
    int height = 2;
    calibration_->TransformPlane(2, plane, width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(plane, (std::vector<unsigned char>{6, 3, 5, 2, 4, 1}));
}

TEST_F(LinkageCalibrationTest, TwoScenesOfThreePositionsGiveSceneIdsAndPairs) {
    Begin();
    const Json::Value event = Run(Scenes({2, 3}, 3));
    ASSERT_EQ(event["info"].size(), 2u);
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
        const Json::Value& scene = event["info"][i];
        ASSERT_EQ(scene["pointPairEx"].size(), 3u);
        for (Json::ArrayIndex j = 0; j < 3; ++j) {
            EXPECT_EQ(scene["pointPairEx"][j]["caliSceneID"].asInt(), static_cast<int>(j));
            ASSERT_EQ(scene["autopointPairEx"][j]["point"].size(), 1u);
        }
    }
    // Channel 2 is adjusted: its points are on the grid; the slave (channel 0, mode 0) is scaled too.
    const Json::Value& pair = event["info"][0]["autopointPairEx"][0]["point"][0];
    EXPECT_EQ(pair["masterPoint"][0].asInt(), 6674);
    EXPECT_EQ(pair["masterPoint"][1].asInt(), 7765);
    EXPECT_EQ(pair["slavePoint"][0].asInt(), 4096);
    EXPECT_EQ(pair["slavePoint"][1].asInt(), 4096);
    // Channel 3 has no entry: its points stay in the model space.
    EXPECT_EQ(event["info"][1]["autopointPairEx"][0]["point"][0]["masterPoint"][0].asInt(), 100);
    EXPECT_TRUE(event["result"].asBool());
    EXPECT_EQ(library_.inputs.load(), 6);
    // The pictures came from the ports the two windows had once each scene was open: the dome's
    // from its one opening, each scene's from its own; no callback is left behind.
    EXPECT_EQ(library_.callbackPorts, (std::set<int>{PlayPort(0, 1), PlayPort(1, 1), PlayPort(0, 2)}));
    EXPECT_TRUE(library_.portsWithCallback.empty());
    // The master picture of channel 2 was turned and mirrored: 540 wide after the 960 x 540
    // reduction, its first pixel from the last row's last column of the frame.
    EXPECT_EQ(library_.masterWidth, 540);
    EXPECT_EQ(library_.firstMasterPixel, 63);
    ASSERT_EQ(library_.createArguments.size(), 11u);
    EXPECT_DOUBLE_EQ(library_.createArguments[3], 1000.0);
    EXPECT_DOUBLE_EQ(library_.createArguments[6], 1700.0);
    EXPECT_DOUBLE_EQ(library_.createArguments[10], 20.0);
}

TEST_F(LinkageCalibrationTest, LibraryFailuresAndAbsence) {
    Begin();
    library_.createResult = 1;
    Json::Value event = Run(Scenes({3}, 2));
    EXPECT_FALSE(event["result"].asBool());
    EXPECT_EQ(event["info"][0]["pointPairEx"].size(), 2u);

    library_.createResult = 0;
    library_.inputResult = -1;
    event = Run(Scenes({3}, 2));
    EXPECT_FALSE(event["result"].asBool());
    EXPECT_FALSE(event["info"][0].isMember("autopointPairEx"));

    library_.present = false;
    event = Run(Scenes({3}, 2));
    EXPECT_TRUE(event["result"].asBool());
    EXPECT_EQ(event["info"][0]["pointPairEx"].size(), 2u);
    EXPECT_FALSE(event["info"][0].isMember("autopointPairEx"));
}

// The built master-slave library of the install folder, resolved by module name as the component
// resolves it, pairs the two views of one scene: the event carries its pairs, shifted as the views are.
TEST_F(LinkageCalibrationTest, TheBuiltLibraryPairsTwoViewsOfOneSceneAndTheEventCarriesItsPairs) {
    library_.built = true;
    Begin();
    const Json::Value event = Run(Scenes({3}, 2));
    EXPECT_TRUE(event["result"].asBool()) << event;
    ASSERT_EQ(event["info"][0]["autopointPairEx"].size(), 2u) << event;
    for (Json::ArrayIndex j = 0; j < 2; ++j) {
        const Json::Value& points = event["info"][0]["autopointPairEx"][j]["point"];
        ASSERT_GE(points.size(), 4u) << j;
        EXPECT_LE(points.size(), 20u);
        for (const Json::Value& pair : points) {
            // Channel 3 has no adjustment (its points stay in the 1920 x 1080 model space); the
            // slave's points are on the 0..8192 grid. The model doubles the 960 x 540 pictures.
            const double masterX = pair["masterPoint"][0].asDouble();
            const double masterY = pair["masterPoint"][1].asDouble();
            const double slaveX = pair["slavePoint"][0].asDouble() * 1920 / 8192;
            const double slaveY = pair["slavePoint"][1].asDouble() * 1080 / 8192;
            EXPECT_NEAR(masterX - slaveX, 2 * kSceneShift, 4) << pair;
            EXPECT_NEAR(masterY - slaveY, 0, 4) << pair;
        }
    }
}

TEST_F(LinkageCalibrationTest, AFirstSceneWithoutChannelOrPositionsIsRefused) {
    Begin();
    Json::Value noChannel = Scenes({2}, 2);
    noChannel["info"][0].removeMember("channel");
    Json::Value noPositions = Scenes({2}, 2);
    noPositions["info"][0]["sensor"] = Json::Value(Json::arrayValue);
    Json::Value positionsNotAList = Scenes({2}, 2);
    positionsNotAList["info"][0]["sensor"] = 4;
    for (const Json::Value& data : {noChannel, noPositions, positionsNotAList}) {
        Json::Value params;
        params["data"] = data;
        EXPECT_FALSE(Call("BeginAutoCalibration", params).asBool()) << data;
        calibration_->WaitForRun();
    }
    EXPECT_EQ(library_.inputs.load(), 0);
}

// A page sets the model after the components have loaded; "PluginInitializedSignal" (the page's
// "NoticeInitializedSignal") brings the method to the class the model calls for.
TEST_F(LinkageCalibrationTest, AModelSetAfterLoadingTakesTheMethodAtTheNextInitializedSignal) {
    players_fake_.model = "";
    Begin();
    players_fake_.model = "QX7R";
    signals_.pluginInitialized.Emit();
    const Json::Value event = Run(Scenes({3}, 2));
    EXPECT_EQ(event["info"][0]["pointPairEx"].size(), 2u);
    EXPECT_EQ(library_.inputs.load(), 2);
}

// Both calibrations loaded, as in the component: after each signal exactly one method exists, and
// it is the one the model at that signal calls for.
TEST_F(LinkageCalibrationTest, TheModelAtTheLatestInitializedSignalChoosesTheOneCalibration) {
    players_fake_.model = "";
    matching_ = Load<Avcore::CAutoCalibration>();
    Begin();
    struct Step {
        const char* model;
        bool linkage;
    };
    const Step steps[] = {{"", false}, {"QX7R", true}, {"PX2", false}, {"QX7R", true}, {"QX7", false}};
    int channel = 10;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.model);
        players_fake_.model = step.model;
        signals_.pluginInitialized.Emit();
        const Foundation::MethodRegistry::Overloads* overloads =
            registries_.Dispatcher().Methods().Find("BeginAutoCalibration");
        ASSERT_NE(overloads, nullptr);
        EXPECT_EQ(overloads->size(), 1u);
        const int inputsBefore = library_.inputs.load();
        Json::Value params;
        params["data"] = Scenes({++channel}, 2);
        EXPECT_TRUE(Call("BeginAutoCalibration", params).asBool());
        calibration_->WaitForRun();
        matching_->WaitForRun();
        EXPECT_EQ(library_.inputs.load() - inputsBefore, step.linkage ? 2 : 0);
        // The point-matching class keeps the positions of the request it took.
        const Avcore::CAutoCalibration::PositionTable table = matching_->Positions();
        const bool matchingTookIt = !table.empty() && table.at(0).at(0).front().channel == channel;
        EXPECT_EQ(matchingTookIt, !step.linkage);
    }
}

// An exception inside the run ends it without an event and leaves no callback set; the host goes
// on answering, and the next request runs in full.
TEST_F(LinkageCalibrationTest, AnExceptionEndsTheRunQuietlyAndTheNextRunGoesAhead) {
    Begin();
    library_.throwOnInput = true;
    ClearTexts();
    Json::Value params;
    params["data"] = Scenes({3}, 2);
    EXPECT_TRUE(Call("BeginAutoCalibration", params).asBool());
    calibration_->WaitForRun();
    EXPECT_TRUE(Events("AutoCalibrationData").empty());
    EXPECT_TRUE(library_.portsWithCallback.empty());
    EXPECT_TRUE(calibration_->Adjustments().empty());

    library_.throwOnInput = false;
    const Json::Value event = Run(Scenes({3}, 2));
    EXPECT_TRUE(event["result"].asBool());
    EXPECT_EQ(event["info"][0]["autopointPairEx"].size(), 2u);
    EXPECT_EQ(library_.inputs.load(), 2);
}

// "ImplComPreRelease" comes before the device managers are freed: a run in its pause after a move
// ends with it, and the dome is turned no further.
TEST_F(LinkageCalibrationTest, TheReleaseEndsARunInItsPauseAndTheDomeTurnsNoFurther) {
    Begin();
    calibration_->SetWaits(0, 5000, 5000);
    auto moves = [this] {
        std::lock_guard<std::mutex> lock(device_.mutex);
        return std::count(device_.methods.begin(), device_.methods.end(), "ptz.start");
    };
    Json::Value params;
    params["data"] = Scenes({1}, 3);
    ASSERT_TRUE(Call("BeginAutoCalibration", params).asBool());
    HostTesting::PollUntil([&] { return moves() > 0; });
    ASSERT_EQ(moves(), 1);
    signals_.implComPreRelease.Emit();
    EXPECT_FALSE(calibration_->IsRunning());
    // What a worker left running would go on to do.
    calibration_->SetWaits(0, 0, 0);
    calibration_->WaitForRun();
    EXPECT_EQ(moves(), 1);
    EXPECT_TRUE(Events("AutoCalibrationData").empty());
}

}  // namespace
