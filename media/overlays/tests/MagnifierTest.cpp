// The magnifier through the page methods: per-window records and their modes made by name, the
// mouse protocol of a mode (bands, picked points, pans, the wheel), the region shown, and the
// picture sources that fetch the "picture" mode's still picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/overlays/CEnlargePointOPCtrl.h"
#include "media/overlays/CPicEnlargeMode.h"
#include "media/overlays/CPictureFromNUC.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using Avcore::CEnlargeMode;
using OverlayTesting::OverlayHost;

// The login and the channel that the fakes report; the fetch tests expect the device request to
// carry exactly these.
constexpr int kLogin = 5;
constexpr int kChannel = 2;

// The device's answer to the raw-frame request, and what it was asked.
struct FakeDevice {
    // An answer has two parts: `reply` is the JSON text and `frame` the raw bytes of the picture.
    // They are set separately, so a test can let the text promise more than the bytes deliver.
    std::string reply;
    std::vector<char> frame;
    std::vector<std::string> requests;
    std::vector<int> devices;
    bool answers = true;

    bool Transmit(int device, const char* request, char* out, int size, const void*, int,
                  Partsdeck::IRemoteDeviceMgrSet::TransmitBinary* binary, int) {
        // Recorded before the device decides whether to answer, so a refused request is listed as
        // well.
        devices.push_back(device);
        requests.push_back(request == nullptr ? "" : request);
        if (!answers) {
            return false;
        }
        std::snprintf(out, static_cast<size_t>(size), "%s", reply.c_str());
        // `size` is the buffer's room on the way in and the number of bytes written on the way
        // out. A frame larger than the buffer is cut to fit.
        const int n = std::min<int>(static_cast<int>(frame.size()), binary->size);
        std::copy(frame.begin(), frame.begin() + n, static_cast<char*>(binary->buffer));
        binary->size = n;
        return true;
    }
    int LastLogin() { return kLogin; }
};

struct Windows {
    std::string folder;
    // Node numbers differ from window numbers by 100, so code that mixes the two up finds the
    // wrong window or none.
    int NodeOfWindow(int window) { return window + 100; }
    int Channel(int) { return kChannel; }
    int PictureSize(int, int* width, int* height) {
        *width = 704;
        *height = 576;
        return 1;
    }
    // Points into `folder`, so the string must be set before the control asks and not change while
    // the pointer is in use.
    const char* Storage(const char*) { return folder.c_str(); }
    const char* Separator() { return "/"; }
};

class MagnifierTest : public OverlayHost {
  protected:
    MagnifierTest() {
        // The folder name is filled in before anything is bound, because Storage hands it out. The
        // fakes are bound before the control is created, and the control is registered before
        // StartUp.
        windows_.folder = OverlayTesting::MakeTempFolder("magnifier");
        auto devices = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        devices->GetLastLoginResult.bind(&device_, &FakeDevice::LastLogin);
        auto remote = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        remote->TransmitInfoExOf.bind(&device_, &FakeDevice::Transmit);
        // Carries out the device calls for the tests. They finish within the page call unless a
        // test holds them back with Hold.
        worker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote);
        display_->GetNodeIndexOfWindow.bind(&windows_, &Windows::NodeOfWindow);
        // Must equal the 100 added by NodeOfWindow, so that the mouse events of the host carry the
        // same key under which a mode registers its handlers.
        fakes_.windowKeyOffset = 100;
        players_->GetPlayChannel.bind(&windows_, &Windows::Channel);
        players_->GetPictureSize.bind(&windows_, &Windows::PictureSize);
        customer_->GetStoragePath.bind(&windows_, &Windows::Storage);
        files_->GetRootPath.bind(&windows_, &Windows::Separator);
        ctrl_ = new Avcore::CEnlargePointOPCtrl(&context_);
        RegisterObject(ctrl_);
        StartUp();
    }
    ~MagnifierTest() override {
        if (!windows_.folder.empty()) {
            std::system(("rm -rf '" + windows_.folder + "'").c_str());
        }
    }

    // Adds the selected window to the caller's parameters and calls the page method. An answer
    // that is not a boolean counts as false, so false alone does not tell a refusal from a missing
    // answer.
    bool Method(const std::string& name, Json::Value params) {
        params["nodeIndex"] = fakes_.selectedWindow;
        const Json::Value result = Call(name, params);
        return result.isBool() && result.asBool();
    }
    bool SetMode(const char* mode) {
        Json::Value params;
        params["mode"] = mode;
        return Method("SetEnlargeMode", params);
    }
    // Dragging is left on in every test. With `select` off a click picks a point; with it on a
    // drag draws a band.
    bool MouseOptions(bool select, bool scroll) {
        Json::Value params;
        params["select"] = select;
        params["scroll"] = scroll;
        params["drag"] = true;
        return Method("SetEnlargeMouseOpt", params);
    }
    // `param` travels as a string that holds JSON, not as a nested object, which is why a
    // malformed text can be tried at all.
    bool Begin(const char* shape, const char* param = "{}") {
        Json::Value params;
        params["shape"] = shape;
        params["param"] = param;
        return Method("BeginEnlargeShape", params);
    }
    // The edges are grid units from 0 to 8191, not pixels.
    bool Region(int left, int top, int right, int bottom) {
        Json::Value params;
        params["left"] = left;
        params["top"] = top;
        params["right"] = right;
        params["bottom"] = bottom;
        return Method("SetOperationRegion", params);
    }
    // Null both when the window has no record and when its record has no mode. Switching modes or
    // closing the player replaces or drops the object, so it is asked for again each time.
    CEnlargeMode* Mode() {
        const auto* record = ctrl_->RecordOf(fakes_.selectedWindow);
        return record == nullptr ? nullptr : record->mode;
    }
    // Follows the host's two steps: the mode is first asked whether it accepts the wheel and
    // handles it only if it does. True means that both succeeded. The two values filled in by the
    // first step are not used here.
    bool Wheel(int x, int y, double delta) {
        WinEventArgs event{};
        event.kind = 4;
        event.windowKey = windows_.NodeOfWindow(fakes_.selectedWindow);
        event.windowRect = fakes_.ScreenRect(fakes_.selectedWindow);
        event.x = x;
        event.y = y;
        event.wheelDelta = delta;
        int bid = 0;
        int rank = 0;
        return Mode()->AcceptMouseWheel(0, &event, &bid, &rank) && Mode()->OnMouseWheel(&event, 0) == 1;
    }
    // `bytes` is independent of `width` x `height`: 4, 2, 8 is a full picture at one byte per
    // pixel, while 4, 2, 1 is one that arrived too short.
    void FrameOfDevice(int width, int height, int bytes) {
        device_.reply = "{\"params\":{\"dataInfo\":{\"Width\":" + std::to_string(width) +
                        ",\"Height\":" + std::to_string(height) + ",\"Length\":" + std::to_string(bytes) +
                        "}}}";
        device_.frame.assign(static_cast<size_t>(bytes), static_cast<char>(40));
    }

    FakeDevice device_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> worker_;
    Windows windows_;
    Avcore::CEnlargePointOPCtrl* ctrl_ = nullptr;
};

TEST_F(MagnifierTest, WithSelectOffTheFirstClickReportsTheGridPoint) {
    ASSERT_TRUE(SetMode("video"));
    ASSERT_TRUE(MouseOptions(false, true));
    ASSERT_TRUE(Begin("cross"));
    EXPECT_EQ(Mode()->CurrentState(), CEnlargeMode::PickingPoints);
    // 80 x 8191 / 320 = 2047.75 and 180 x 8191 / 240 = 6143.25. Both values are exact in a float,
    // so the comparison can be strict.
    ASSERT_TRUE(Press(80, 180));
    Release(80, 180);
    const auto events = Events("EnlargePoint");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["nodeIndex"].asInt(), fakes_.selectedWindow + 100);
    EXPECT_DOUBLE_EQ(events[0]["point"][0].asDouble(), 80.0 * 8191 / kWidth);
    EXPECT_DOUBLE_EQ(events[0]["point"][1].asDouble(), static_cast<float>(180.0 * 8191 / kHeight));
    // Nothing was enlarged.
    EXPECT_EQ(Mode()->Region().right, 8191.0f);
    // The state moves on to Enlarged after the first pick even though the region is still the
    // whole grid, so the state alone does not tell whether something is magnified.
    EXPECT_EQ(Mode()->CurrentState(), CEnlargeMode::Enlarged);
}

TEST_F(MagnifierTest, OperationRegionIsCheckedAndBoundsTheClicks) {
    struct Case {
        int left, top, right, bottom;
        bool accepted;
    };
    // The right edge must lie beyond the left and the bottom beyond the top; equal edges are
    // refused. Every edge must be within 0 to 8191, so 8192 and -1 fail. The last accepted row,
    // the left half, is what stays stored for the steps below, and it is stored before a mode
    // exists.
    const Case cases[] = {{100, 0, 100, 8191, false}, {0, 0, 8191, 8191, true}, {-1, 0, 10, 10, false},
                          {0, 0, 8192, 10, false},    {0, 5, 10, 5, false},     {0, 0, 4095, 8191, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(Region(c.left, c.top, c.right, c.bottom), c.accepted) << c.left << " " << c.right;
    }
    EXPECT_EQ(ctrl_->RecordOf(fakes_.selectedWindow)->region.right, 4095.0f);
    ASSERT_TRUE(SetMode("video"));
    ASSERT_TRUE(MouseOptions(false, true));
    ASSERT_TRUE(Begin("rect"));
    // 300 x 8191 / 320 is about 7679, beyond the right edge of 4095, and the page is told with an
    // event of its own. Pixel 10 is about 256 and inside; its point is reported on the press, as
    // no release follows.
    EXPECT_FALSE(Press(300, 100));  // right half: outside the region
    EXPECT_EQ(Events("OptInvalidRegion").size(), 1u);
    EXPECT_TRUE(Events("EnlargePoint").empty());
    EXPECT_TRUE(Press(10, 100));
    EXPECT_EQ(Events("EnlargePoint").size(), 1u);
}

TEST_F(MagnifierTest, RefusedBandBecomesTheRegionAndWaitsForANewOne) {
    // The play library has no such port: the live region cannot be shown.
    ASSERT_TRUE(SetMode("video"));
    ASSERT_TRUE(Begin("spot"));
    EXPECT_EQ(Mode()->CurrentState(), CEnlargeMode::WaitingForBand);
    // The band runs from 32 to 160 of 320 pixels, which is 819.1 to 4095.5 in the grid. It is kept
    // as the region although showing it failed, and the state goes back so that the user can draw
    // another.
    Drag(32, 24, 160, 120);
    EXPECT_EQ(Mode()->CurrentState(), CEnlargeMode::WaitingForBand);
    EXPECT_FLOAT_EQ(Mode()->Region().left, 32.0f * 8191 / kWidth);
    EXPECT_FLOAT_EQ(Mode()->Region().right, 160.0f * 8191 / kWidth);
}

TEST_F(MagnifierTest, PictureModeEnlargesPansAndZooms) {
    ASSERT_TRUE(SetMode("picture"));
    ASSERT_TRUE(Begin("cross"));
    // A band over the left top quarter of the view, so the region becomes 0 to 4095.5 in both
    // directions.
    Drag(0, 0, 160, 120);
    ASSERT_EQ(Mode()->CurrentState(), CEnlargeMode::Enlarged);
    EXPECT_FLOAT_EQ(Mode()->Region().right, 4095.5f);
    // A click in the enlarged view reports the point of the whole picture.
    Press(160, 120);
    Release(160, 120);
    auto events = Events("EnlargePoint");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0]["point"][0].asDouble(), 4095.5 / 2, 0.01);
    // A pan to the left moves the region right, kept inside the grid.
    Press(160, 120);
    // The movement between press and release is what makes this a pan. The width is compared as
    // well as the left edge, because a region held at the grid's edge must keep its size and not
    // shrink.
    Move(150, 120);
    Move(0, 120);
    Release(0, 120);
    EXPECT_EQ(Mode()->CurrentState(), CEnlargeMode::Enlarged);
    EXPECT_GT(Mode()->Region().left, 0.0f);
    EXPECT_NEAR(Mode()->Region().right - Mode()->Region().left, 4095.5f, 1.0f);
    // The right press gives the whole picture back.
    RightPress(10, 10);
    EXPECT_EQ(Mode()->Region().right, 8191.0f);
    EXPECT_EQ(Mode()->CurrentState(), CEnlargeMode::WaitingForBand);
}

TEST_F(MagnifierTest, WheelZoomsInByOneHundredthAndNeverBelowTheLeast) {
    ASSERT_TRUE(SetMode("picture"));
    ASSERT_TRUE(Begin("cross"));
    // One step in: the width falls from 8191 to 0.99 x 8191, about 8109.
    ASSERT_TRUE(Wheel(0, 0, 120));
    EXPECT_NEAR(Mode()->Region().right - Mode()->Region().left, 0.99f * 8191, 0.5f);
    // Far more steps than needed if each took a hundredth of the grid, so a lower bound has to
    // stop them. That bound is 0.005 x 8191, about 41 units; below it the region would approach
    // zero width.
    for (int i = 0; i < 200; ++i) {
        Wheel(0, 0, 120);
    }
    EXPECT_GE(Mode()->Region().right - Mode()->Region().left, 0.005f * 8191 - 0.5f);
    const float narrow = Mode()->Region().right - Mode()->Region().left;
    // At the narrowest the wheel must still work the other way, or the user could not get out
    // again.
    ASSERT_TRUE(Wheel(0, 0, -120));
    EXPECT_GT(Mode()->Region().right - Mode()->Region().left, narrow);
    ASSERT_TRUE(MouseOptions(true, false));
    WinEventArgs event{};
    // With scrolling off the mode turns the wheel down, so a blank event and null outputs are
    // enough for the question.
    EXPECT_FALSE(Mode()->AcceptMouseWheel(0, &event, nullptr, nullptr));
}

TEST_F(MagnifierTest, ShapesAndParamsAreChecked) {
    ASSERT_TRUE(SetMode("video"));
    // An unknown shape and a parameter text that does not parse are each refused. The last call
    // repeats a valid shape after the player is gone, so there the player is the only reason for
    // the refusal.
    EXPECT_FALSE(Begin("star"));
    EXPECT_FALSE(Begin("cross", "not json"));
    EXPECT_TRUE(Begin("cross", R"({"color":[0,255,0,255],"bold":3,"radius":7,"coordinate":"video"})"));
    fakes_.activePlayers.erase(fakes_.selectedWindow);
    EXPECT_FALSE(Begin("cross"));
}

TEST_F(MagnifierTest, ModesAreSwitchedByNameAndKeepTheStoredSettings) {
    // Answers false because there is no mode to apply it to, but the options are kept in the
    // window's record. The PickingPoints state further down shows that a mode made later picks
    // them up.
    EXPECT_FALSE(MouseOptions(false, true));  // stored, no mode yet
    ASSERT_TRUE(Region(0, 0, 4000, 4000));
    EXPECT_FALSE(SetMode("sketch"));
    ASSERT_TRUE(SetMode("video"));
    EXPECT_STREQ(Mode()->GetModeName(), "video");
    ASSERT_EQ(fakes_.draws.size(), 1u);
    ASSERT_TRUE(SetMode("picture"));
    EXPECT_STREQ(Mode()->GetModeName(), "picture");
    // Still one draw handler and one mouse handler after the switch, so the old mode has taken its
    // own away. Left behind, they would call a mode that has been replaced.
    ASSERT_EQ(fakes_.draws.size(), 1u);
    EXPECT_EQ(fakes_.handlers.HandlersOf(windows_.NodeOfWindow(fakes_.selectedWindow)).size(), 1u);
    ASSERT_TRUE(Begin("cross"));
    EXPECT_EQ(Mode()->CurrentState(), CEnlargeMode::PickingPoints);  // select off was kept
    // The player ends: the mode goes and the record forgets it.
    ASSERT_FALSE(fakes_.statusHandlers.empty());
    // Reports the end of player 7 through the handler registered last. The mode and both of its
    // handlers must go, while the record itself may stay.
    fakes_.statusHandlers.back().second(fakes_.selectedWindow, 7, Partsdeck::IPlayerMgrSet::PlayerClosed,
                                        Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_EQ(Mode(), nullptr);
    EXPECT_TRUE(fakes_.draws.empty());
    EXPECT_TRUE(fakes_.handlers.HandlersOf(windows_.NodeOfWindow(fakes_.selectedWindow)).empty());
}

// A mode made while its window plays nothing would never draw: the window that kept its record after
// its video closed answers false too, until a video plays there again.
TEST_F(MagnifierTest, AModeOnAWindowWithoutAPlayerAnswersFalse) {
    ASSERT_TRUE(SetMode("video"));
    ASSERT_FALSE(fakes_.statusHandlers.empty());
    fakes_.statusHandlers.back().second(fakes_.selectedWindow, 7, Partsdeck::IPlayerMgrSet::PlayerClosed,
                                        Partsdeck::IPlayerMgrSet::SubStateNone);
    // The status handler does not touch the fake's table of players, so the entry is removed by
    // hand to make the window really empty.
    fakes_.activePlayers.erase(fakes_.selectedWindow);
    ASSERT_NE(ctrl_->RecordOf(fakes_.selectedWindow), nullptr);
    EXPECT_FALSE(SetMode("video"));
    EXPECT_FALSE(SetMode("picture"));
    EXPECT_EQ(Mode(), nullptr);
    EXPECT_TRUE(fakes_.draws.empty());
    // A new player with another number. The draw handler must be attached to 8, not to the number
    // that was valid when the record was made.
    fakes_.activePlayers[fakes_.selectedWindow] = 8;
    ASSERT_TRUE(SetMode("video"));
    ASSERT_EQ(fakes_.draws.size(), 1u);
    EXPECT_EQ(fakes_.draws[0].first, 8);
}

// Neither ending a shape on a window that was never used nor setting a mode without a player may
// leave a record behind.
TEST_F(MagnifierTest, EndOnAnUnusedWindowAnswersFalseAndMakesNoRecord) {
    Json::Value params;
    EXPECT_FALSE(Method("EndEnlargeShape", params));
    EXPECT_EQ(ctrl_->RecordOf(fakes_.selectedWindow), nullptr);
    fakes_.activePlayers.clear();
    EXPECT_FALSE(SetMode("video"));
    EXPECT_EQ(ctrl_->RecordOf(fakes_.selectedWindow), nullptr);
}

TEST_F(MagnifierTest, NucFetchWritesTheFrameAsABitmap) {
    // 4 x 2 pixels and 8 bytes: just enough for one byte per pixel.
    FrameOfDevice(4, 2, 8);
    Avcore::CPictureFromNUC source(&context_, fakes_.selectedWindow, kLogin, kChannel);
    const std::string path = windows_.folder + "/nuc.bmp";
    int width = 0;
    int height = 0;
    ASSERT_TRUE(source.Fetch(path.c_str(), width, height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    ASSERT_EQ(device_.requests.size(), 1u);
    Json::Value request;
    ASSERT_TRUE(Foundation::ParseJson(device_.requests[0], request));
    EXPECT_EQ(request["method"].asString(), "ThermographyNuc.getRawData");
    EXPECT_EQ(request["params"]["channel"].asInt(), kChannel);
    EXPECT_EQ(request["params"]["type"].asInt(), 1);
    EXPECT_EQ(device_.devices[0], kLogin);
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 54 bytes are the two headers of a bitmap, 14 and 40. The width is stored at offset 18 and
    // the height at 22. The height may be negative, which marks rows stored from the top down, so
    // its absolute value is compared.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    int32_t bmpWidth = 0;
    int32_t bmpHeight = 0;
    std::memcpy(&bmpWidth, bytes.data() + 18, 4);
    std::memcpy(&bmpHeight, bytes.data() + 22, 4);
    EXPECT_EQ(bmpWidth, 4);
    EXPECT_EQ(std::abs(bmpHeight), 2);
}

TEST_F(MagnifierTest, NucFetchFailsCleanlyOnBadReplies) {
    const std::string path = windows_.folder + "/bad.bmp";
    struct Case {
        const char* reply;
        int bytes;
    };
    // Each row breaks one thing the fetch relies on: enough bytes, a product that does not
    // overflow, a good result, both sizes present and positive, and objects where objects are
    // expected. In the second row the product wraps to 1 in 32-bit arithmetic, so comparing that
    // with the 64 bytes received would let it through.
    const Case cases[] = {
        {R"({"params":{"dataInfo":{"Width":1024,"Height":1024}}})", 8},  // more pixels than received
        {R"({"params":{"dataInfo":{"Width":2147483647,"Height":2147483647}}})", 64},
        {R"({"result":false,"params":{"dataInfo":{"Width":4,"Height":2}}})", 8},
        {R"({"params":{"dataInfo":{"Height":2}}})", 8},
        {R"({"params":{"dataInfo":{"Width":-4,"Height":2}}})", 8},
        {"not json", 8},
        {R"({"params":5})", 8},  // members of what is no object
        {R"({"params":{"dataInfo":[4,2]}})", 8},
    };
    for (const Case& c : cases) {
        device_.reply = c.reply;
        device_.frame.assign(static_cast<size_t>(c.bytes), 'x');
        Avcore::CPictureFromNUC source(&context_, fakes_.selectedWindow, kLogin, kChannel);
        int width = 0;
        int height = 0;
        EXPECT_FALSE(source.Fetch(path.c_str(), width, height)) << c.reply;
        // A failed fetch must not leave a file, or a later reader would take it for a picture.
        EXPECT_FALSE(std::ifstream(path).good()) << c.reply;
    }
    // The frame is valid again, so the device's refusal is the only thing wrong in this fetch.
    device_.answers = false;
    FrameOfDevice(4, 2, 8);
    Avcore::CPictureFromNUC source(&context_, fakes_.selectedWindow, kLogin, kChannel);
    int width = 0;
    int height = 0;
    EXPECT_FALSE(source.Fetch(path.c_str(), width, height));
    Avcore::CPictureFromNUC noLogin(&context_, fakes_.selectedWindow, 0, kChannel);
    EXPECT_FALSE(noLogin.Fetch(path.c_str(), width, height));
}

TEST_F(MagnifierTest, SetPictureSourceAnswersTheFetch) {
    Json::Value params;
    params["source"] = "";
    EXPECT_FALSE(Method("SetPictureSource", params));
    params["source"] = "NUC";
    EXPECT_FALSE(Method("SetPictureSource", params));  // no mode yet
    FrameOfDevice(4, 2, 1);                            // too few bytes
    ASSERT_TRUE(SetMode("picture"));
    EXPECT_FALSE(Method("SetPictureSource", params));
    FrameOfDevice(4, 2, 8);
    EXPECT_TRUE(Method("SetPictureSource", params));
    // The cast holds because the mode was just set to "picture".
    auto* mode = static_cast<Avcore::CPicEnlargeMode*>(Mode());
    EXPECT_EQ(mode->PicturePath(), windows_.folder + "/tempPicture");
    params["source"] = "Elsewhere";
    EXPECT_FALSE(Method("SetPictureSource", params));
    // The name is stored although the source is unknown and the answer is false, so the record
    // shows what was last asked for, not what last worked.
    EXPECT_EQ(ctrl_->RecordOf(fakes_.selectedWindow)->sourceName, "Elsewhere");
}

// The device's frame is fetched on its worker: the page's answer follows it; a second source asked
// meanwhile, or a login that ended, leaves the first one's picture unkept and answered false.
TEST_F(MagnifierTest, SetPictureSourceAnswersOnceTheDeviceIsBack) {
    FrameOfDevice(4, 2, 8);
    ASSERT_TRUE(SetMode("picture"));
    auto* mode = static_cast<Avcore::CPicEnlargeMode*>(Mode());
    // From here on device calls are queued and run only through RunHeld, which lets the test look
    // at the time between the request and the answer.
    worker_->Hold(true);
    Json::Value params;
    params["nodeIndex"] = fakes_.selectedWindow;
    params["source"] = "NUC";
    // Finds the answer to one call by its id among the texts sent to the page; null means that
    // none has been sent yet.
    auto reply = [this](int id) {
        for (const Json::Value& text : Texts()) {
            if (text.isObject() && text["id"] == id) {
                return text;
            }
        }
        return Json::Value();
    };
    // Sent with explicit ids and not through Method, because the answers come later and have to be
    // told apart.
    HostTesting::DispatchCall(registries_, 901, "SetPictureSource", params);
    HostTesting::DispatchCall(registries_, 902, "SetPictureSource", params);
    EXPECT_TRUE(reply(901).isNull()) << "answered before the device did";
    // Both fetches run and both frames are good, yet only the later request may set the picture.
    // The first has been overtaken and is answered false.
    EXPECT_EQ(worker_->RunHeld(), 2u);
    EXPECT_FALSE(reply(901)["result"].asBool()) << "a later source was asked for";
    EXPECT_TRUE(reply(902)["result"].asBool());
    EXPECT_EQ(mode->PicturePath(), windows_.folder + "/tempPicture");

    worker_->Hold(false);
    // The login no longer counts as held, so the fetch fails, and the path of the earlier picture
    // is cleared with it.
    worker_->SetLoginHeld(false);
    EXPECT_FALSE(Method("SetPictureSource", params));
    EXPECT_EQ(mode->PicturePath(), "");
}

TEST_F(MagnifierTest, MarkerIsDrawnAtThePickedPoint) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "window library not built";
    }
    ASSERT_TRUE(SetMode("video"));
    ASSERT_TRUE(MouseOptions(false, true));
    ASSERT_TRUE(Begin("spot", R"({"color":[0,255,0,255],"bold":2,"radius":6,"coordinate":"video"})"));
    Press(100, 100);
    Release(100, 100);
    ASSERT_EQ(DrawFrame(), 1);
    // The spot's edge lies at 100 - 6 = 94. The centre stays black, so the marker is an outline
    // and the picked point itself remains visible.
    EXPECT_EQ(Pixel(94, 100), platform::rgb(0, 255, 0));
    EXPECT_EQ(Pixel(100, 100), platform::rgb(0, 0, 0));
    EXPECT_EQ(Pixel(150, 150), platform::rgb(0, 0, 0));
}

// Whatever a page asks for, a marker is drawn at most 64 pixels wide, its radius at most the
// view's larger side.
TEST_F(MagnifierTest, MarkerWidthAndRadiusAreHeldToTheView) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "window library not built";
    }
    ASSERT_TRUE(SetMode("video"));
    ASSERT_TRUE(MouseOptions(false, true));
    // A spot marker of `param` picked at (100, 100) and drawn.
    auto spotAt100 = [&](const char* param) {
        // Starting a shape again replaces the marker before it, so each call shows one marker
        // only.
        ASSERT_TRUE(Begin("spot", param));
        Press(100, 100);
        Release(100, 100);
        ASSERT_EQ(DrawFrame(), 1);
    };
    // The edges are at 94 and 106. At 64 wide they cover 63 to 126 and 75 to 138, so they overlap
    // and fill the centre. 138 is the last painted column and 140 is free.
    spotAt100(R"({"color":[0,255,0,255],"bold":2000000000,"radius":6,"coordinate":"video"})");
    // The box's edges 6 from the point, 64 wide: from 100 - 6 - 31 to 100 + 6 + 32.
    EXPECT_EQ(Pixel(100, 100), platform::rgb(0, 255, 0));
    EXPECT_EQ(Pixel(138, 100), platform::rgb(0, 255, 0));
    EXPECT_EQ(Pixel(140, 100), platform::rgb(0, 0, 0));
    // With the radius held to 320 the edges lie at -220 and 420, off the view on every side. The
    // black centre also shows that the wide marker drawn before is gone.
    spotAt100(R"({"color":[0,255,0,255],"bold":2,"radius":2000000000,"coordinate":"video"})");
    // A radius of the view's width (320) puts the box outside the view.
    EXPECT_EQ(Pixel(100, 100), platform::rgb(0, 0, 0));
    EXPECT_EQ(Pixel(0, 0), platform::rgb(0, 0, 0));
}

TEST(MagnifierGeometry, PointsMapBetweenRectsFromTheFirstOnesOrigin) {
    // The left and top of the first rectangle are not subtracted.
    const Avcore::wpPoint mapped = Avcore::MapPointBetweenRects(
        Avcore::wpPoint{100, 50}, wpRect{1000, 1000, 1200, 1100}, wpRect{10, 20, 410, 220});
    EXPECT_FLOAT_EQ(mapped.x, 100 * 2.0f + 10);
    EXPECT_FLOAT_EQ(mapped.y, 50 * 2.0f + 20);
    // The full width 8191 maps to 320, and 4095.5, half the grid, to 120 of 240.
    const Avcore::wpPoint rounded =
        Avcore::ScalePointRounded(Avcore::wpPoint{8191, 4095.5f}, 320, 240, 8191, 8191);
    EXPECT_EQ(rounded.x, 320.0f);
    EXPECT_EQ(rounded.y, 120.0f);
    // The region moves against the offset, as the view does in a pan. 500 to the right would put
    // the left edge at -400, so it stops at 0 and the width of 1000 is kept. -500 would push the
    // bottom to 8600, so it stops at 8191 with the height of 100 kept.
    const wpRect moved = CEnlargeMode::OffsetRegionInGrid(wpRect{100, 8000, 1100, 8100}, 500, -500);
    EXPECT_EQ(moved.left, 0.0f);
    EXPECT_EQ(moved.right, 1000.0f);
    EXPECT_EQ(moved.bottom, 8191.0f);
    EXPECT_EQ(moved.top, 8091.0f);
}

}  // namespace
