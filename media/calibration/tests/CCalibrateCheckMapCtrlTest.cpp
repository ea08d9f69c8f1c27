/*
 * Google Test cases that follow a CreateCalibrateCheckMap call through to the saved picture and
 * the CalibrateCheck event. A fake play library supplies a BMP and a fake device reports its
 * calibration state and a grid of cells; the fixture binds both into the host before the control
 * is loaded. On success the picture blocks whose cell is 1 are tinted, the file goes to the
 * snapshot folder and the event's URL ends in its name. The failure cases spoil one step at a time
 * and expect false without an event.
 */
#include "media/calibration/CCalibrateCheckMapCtrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/players/tests/WindowsHost.h"
#include "platform/RunFolder.h"

namespace {

// The play library as the check map reaches it: one port whose picture a test sets.
struct FakeSnapshot {
    // Static because the library's functions are plain pointers without an object; the picture
    // therefore outlives a test until Set replaces it.
    static inline int port = 5;
    static inline std::vector<uint8_t> bmp;
    static inline int width = 0;
    static inline int height = 0;

    // Builds a one-colour 24-bit BMP: 54 header bytes, then rows rounded up to a multiple of four
    // bytes. A width of 3 needs 9 bytes and takes 12; 400 x 200 takes 54 + 1200 * 200 = 240054 in
    // all.
    static void Set(int w, int h, uint8_t blue, uint8_t green, uint8_t red) {
        width = w;
        height = h;
        const size_t rowBytes = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
        bmp.assign(54 + rowBytes * static_cast<size_t>(h), 0);
        auto put32 = [](size_t at, uint32_t v) {
            for (int k = 0; k < 4; ++k) bmp[at + k] = static_cast<uint8_t>(v >> (8 * k));
        };
        bmp[0] = 'B';
        bmp[1] = 'M';
        put32(2, static_cast<uint32_t>(bmp.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(w));
        put32(22, static_cast<uint32_t>(h));
        bmp[26] = 1;
        bmp[28] = 24;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = bmp.data() + 54 + rowBytes * static_cast<size_t>(y) + static_cast<size_t>(x) * 3;
                p[0] = blue;
                p[1] = green;
                p[2] = red;
            }
        }
    }
    // Answers kind 3 on the known port with six 32-bit integers, width and height first. A width
    // of 0 makes it fail, which is how a test takes the picture away.
    static int QueryInfo(int p, int kind, char* buffer, int size, int* returned) {
        if (p != port || kind != 3 || size < 24 || width == 0) return 0;
        const int32_t record[6] = {width, height, 0, 0, 0, 0};
        std::memcpy(buffer, record, sizeof record);
        *returned = 24;
        return 1;
    }
    static int GetPicBMPEx(int p, char* buffer, int size, int* written, int w, int h, int) {
        // The caller must name the exact size and bring room for padded rows: 3 x 2 needs 54 + 24
        // = 78 bytes, not the 72 that width * height * 3 would give.
        if (p != port || w != width || h != height || static_cast<size_t>(size) < bmp.size()) return 0;
        std::memcpy(buffer, bmp.data(), bmp.size());
        *written = static_cast<int>(bmp.size());
        return 1;
    }
    void* Resolve(const char* module, const char* name) {
        if (std::string(module) != "Sdkshelf\\Reelcast") return nullptr;
        if (std::string(name) == "REEL_QueryInfo") return reinterpret_cast<void*>(&QueryInfo);
        if (std::string(name) == "REEL_GetPicBMPEx") return reinterpret_cast<void*>(&GetPicBMPEx);
        return nullptr;
    }
};

// The device: the calibration state, the ground map and what was asked.
struct FakeGroundDevice {
    bool calibrated = true;
    int width = 4;
    int height = 2;
    // Row by row from the top. The reply states width and height without looking at this vector,
    // so a test can make the two disagree.
    std::vector<uint8_t> cells = {1, 0, 0, 1, 0, 1, 0, 0};
    std::vector<std::string> requests;

    bool Transmit(int device, const char* request, char* reply, int size, int) {
        requests.push_back(request);
        Json::Value asked;
        Json::Reader().parse(request, asked);
        if (device != 3 || asked["method"] != "videoCalibrateServer.checkCalibrate") return false;
        std::snprintf(reply, static_cast<size_t>(size), R"({"result":%s})", calibrated ? "true" : "false");
        return true;
    }
    bool TransmitEx(int device, const char* request, char* reply, int size, const void*, int,
                    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary* out, int) {
        requests.push_back(request);
        Json::Value asked;
        Json::Reader().parse(request, asked);
        if (device != 3 || asked["method"] != "videoCalibrateServer.getGroundCalibrateData" || out == nullptr) {
            return false;
        }
        std::snprintf(reply, static_cast<size_t>(size), R"({"result":true,"params":{"width":%d,"height":%d}})",
                      width, height);
        // Copies no more than the caller's buffer holds and hands the copied count back in
        // out->size. A map of 9 bytes can thus be told from one of 8 only if the buffer has room
        // for the ninth.
        const size_t n = std::min(cells.size(), static_cast<size_t>(out->size));
        std::memcpy(out->buffer, cells.data(), n);
        out->size = static_cast<int32_t>(n);
        return true;
    }
};

class CalibrateCheckMapTest : public WindowsTesting::WindowsHost {
  protected:
    // The services are bound before Load, and StartUp follows it. Selected window 2 leads to
    // player 11, player 11 to port 5 and that port to the fake picture; other numbers end at
    // player 0 or port -1.
    void SetUp() override {
        WindowsHost::SetUp();
        context_.ResolveFunction.bind(&play_, &FakeSnapshot::Resolve);
        customer_->GetStoragePath.bind(this, &CalibrateCheckMapTest::StoragePath);
        display_->GetSelectedWindowId.bind(this, &CalibrateCheckMapTest::Selected);
        players_->GetActivePlayer.bind(this, &CalibrateCheckMapTest::ActivePlayer);
        players_->GetPlayPort.bind(this, &CalibrateCheckMapTest::PlayPort);
        auto logins = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        logins->GetLastLoginResult.bind(this, &CalibrateCheckMapTest::LastLogin);
        auto remote = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        remote->TransmitInfoOf.bind(&device_, &FakeGroundDevice::Transmit);
        remote->TransmitInfoExOf.bind(&device_, &FakeGroundDevice::TransmitEx);
        worker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote);
        auto http = RegisterEmpty<Partsdeck::IHttpSvrSet>();
        http->getPort.bind(this, &CalibrateCheckMapTest::Port);
        control_ = Load<Avcore::CCalibrateCheckMapCtrl>();
        StartUp();
        FakeSnapshot::Set(400, 200, 255, 255, 255);
    }
    void TearDown() override { WindowsHost::TearDown(); }

    // Reads folder_ at the time of the call, so a test can redirect the output; the pointer holds
    // only until folder_ changes.
    const char* StoragePath(const char* key) { return std::string(key) == "LiveSnapshot" ? folder_.c_str() : ""; }
    int Selected() { return 2; }
    int ActivePlayer(int node) { return node == 2 ? 11 : 0; }
    int PlayPort(int player) { return player == 11 ? FakeSnapshot::port : -1; }
    int LastLogin() { return login_; }
    unsigned int Port() { return 8080; }

    // The picture the page's URL names, read back from the folder (no device identity here).
    std::vector<uint8_t> SavedPicture() {
        std::ifstream in(folder_ + "/" + control_->FileName(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // BMP rows run from the bottom up, so the row counted from the top is turned round: in a 400 x
    // 200 picture row 0 starts at 54 + 1200 * 199 = 238854. The result points at blue, followed by
    // green and red.
    static const uint8_t* Pixel(const std::vector<uint8_t>& bmp, int width, int height, int x, int yFromTop) {
        const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        return bmp.data() + 54 + rowBytes * static_cast<size_t>(height - 1 - yFromTop) + static_cast<size_t>(x) * 3;
    }
    bool Create(int channel = 0) {
        Json::Value params;
        params["channel"] = channel;
        return Call("CreateCalibrateCheckMap", params).asBool();
    }

  public:
    // Public because the failure cases reach the members through a CalibrateCheckMapTest
    // reference, which C++ denies a derived test for protected ones. own_ must stay ahead of
    // folder_, which is initialised from it.
    const platform::RunFolder own_{"check-map"};
    std::string folder_ = own_.Path().string();
    FakeSnapshot play_;
    FakeGroundDevice device_;
    int login_ = 3;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> worker_;
    Avcore::CCalibrateCheckMapCtrl* control_ = nullptr;
};

// The device's part ran on its worker while the login ended: nothing is shown or written.
TEST_F(CalibrateCheckMapTest, AMapWhoseLoginEndedMeanwhileIsFalseWithoutEvent) {
    worker_->SetLoginHeld(false);
    EXPECT_FALSE(Create(1));
    // The one posted job shows that the call got as far as the device part; an early refusal would
    // also give false and no event.
    EXPECT_EQ(worker_->Posted(), 1);
    EXPECT_TRUE(Events("CalibrateCheck").empty());
    EXPECT_TRUE(control_->FileName().empty());
}

TEST_F(CalibrateCheckMapTest, FourByTwoCellsTintTheirHundredPixelBlocksAndTheUrlNamesTheFile) {
    ASSERT_TRUE(Create(1));
    const std::vector<Json::Value> events = Events("CalibrateCheck");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["Url"].asString(), "http://127.0.0.1:8080//" + control_->FileName());
    EXPECT_EQ(control_->FileName().rfind("CalibrateCheck_", 0), 0u);
    const std::vector<uint8_t> bmp = SavedPicture();
    ASSERT_EQ(bmp.size(), FakeSnapshot::bmp.size());
    EXPECT_TRUE(std::equal(bmp.begin(), bmp.begin() + 54, FakeSnapshot::bmp.begin()));
    // Cells row by row from the top: 1 0 0 1 / 0 1 0 0; white on a cell of 1 is 38, 200, 255.
    const std::vector<uint8_t>& cells = device_.cells;
    // 400 / 4 and 200 / 2 both give blocks of 100 pixels, so 99 and 100 lie on either side of an
    // edge. At x 100, y 100 the index is 1 * 4 + 1 = 5, a cell of 1; at x 99, y 100 it is 4 and
    // the pixel stays white.
    for (int y : {0, 99, 100, 199}) {
        for (int x : {0, 99, 100, 250, 399}) {
            const uint8_t* p = Pixel(bmp, 400, 200, x, y);
            const bool tinted = cells[static_cast<size_t>(y / 100 * 4 + x / 100)] == 1;
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
            EXPECT_EQ(p[0], tinted ? 38 : 255);
            EXPECT_EQ(p[1], tinted ? 200 : 255);
            EXPECT_EQ(p[2], tinted ? 255 : 255);
        }
    }
    Json::Value check;
    Json::Reader().parse(device_.requests[0], check);
    EXPECT_EQ(check["params"]["Channel"].asInt(), 1);
    EXPECT_EQ(check["params"]["Class"].asString(), "StereoBehavior");
    EXPECT_EQ(check["params"]["CalibrateType"].asString(), "GroundMap");
}

TEST_F(CalibrateCheckMapTest, AnyFailingStepIsFalseWithoutEvent) {
    struct Case {
        const char* name;
        void (*spoil)(CalibrateCheckMapTest&);
    };
    const Case cases[] = {
        {"not calibrated", [](CalibrateCheckMapTest& t) { t.device_.calibrated = false; }},
        {"map one byte longer", [](CalibrateCheckMapTest& t) { t.device_.cells.push_back(0); }},
        {"map one byte shorter", [](CalibrateCheckMapTest& t) { t.device_.cells.pop_back(); }},
        {"no device", [](CalibrateCheckMapTest& t) { t.login_ = 0; }},
        {"no picture", [](CalibrateCheckMapTest&) { FakeSnapshot::width = 0; }},
        {"snapshot folder is a file", [](CalibrateCheckMapTest& t) {
             t.folder_ += "/blocker";
             std::ofstream(t.folder_) << "a file";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place, since the delegates hold the address of device_. Device, login,
        // picture and folder are all put back so that one case's damage does not make the next one
        // fail for the wrong reason.
        device_ = FakeGroundDevice{};
        login_ = 3;
        FakeSnapshot::Set(400, 200, 255, 255, 255);
        const std::string kept = folder_;
        c.spoil(*this);
        ClearTexts();
        EXPECT_FALSE(Create());
        EXPECT_TRUE(Events("CalibrateCheck").empty());
        folder_ = kept;
    }
}

TEST_F(CalibrateCheckMapTest, TwoCallsInOneSecondWriteOneName) {
    ASSERT_TRUE(Create());
    const std::string first = control_->FileName();
    // Black tells the second file from the first: the top left pixel lies in a cell of 1, where
    // green is 200 over white but 162 over black. If the clock moves on between the calls, the
    // names differ and the picture is not compared.
    FakeSnapshot::Set(400, 200, 0, 0, 0);
    ASSERT_TRUE(Create());
    // Within the same second the name repeats and the second picture replaces the first.
    if (control_->FileName() == first) {
        const std::vector<uint8_t> bmp = SavedPicture();
        ASSERT_EQ(bmp.size(), FakeSnapshot::bmp.size());
        EXPECT_EQ(Pixel(bmp, 400, 200, 0, 0)[0], 0);
        EXPECT_EQ(Pixel(bmp, 400, 200, 0, 0)[1], 162);
    }
}

TEST_F(CalibrateCheckMapTest, OddWidthsKeepTheirPaddedRows) {
    // Each row has 9 pixel bytes and 3 of padding, so a tint stepping by 9 would hit the wrong
    // bytes. With one column and two rows of cells, the upper picture row stays white and the
    // lower one is tinted.
    FakeSnapshot::Set(3, 2, 255, 255, 255);
    device_.width = 1;
    device_.height = 2;
    device_.cells = {0, 1};
    ASSERT_TRUE(Create());
    const std::vector<uint8_t> bmp = SavedPicture();
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Pixel(bmp, 3, 2, x, 0)[0], 255);
        EXPECT_EQ(Pixel(bmp, 3, 2, x, 1)[0], 38);
    }
}

}  // namespace
