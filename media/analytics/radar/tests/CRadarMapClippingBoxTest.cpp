// The clipping box over the radar map: its reset place, the 16 : 9 corner drag and the move, the cut
// of the picture, the confirmation at 1920 x 1080, and what the upload sends the device. The map
// control and the data manager are the real ones over display, player and file fakes.
#include "media/analytics/radar/CRadarMapClippingBox.h"

#include <atomic>
#include <thread>

#include "framework/tests/PageArgument.h"
#include "media/core/tests/PageWorkerHold.h"
#include "media/core/tests/QueuedPageWorker.h"
#include "media/analytics/radar/tests/RadarEditHost.h"

namespace {

using Avcore::CRadarMapClippingBox;
using Avcore::wpPoint;
namespace fs = std::filesystem;

void ExpectBox(const std::vector<wpPoint>& box, float left, float top, float right, float bottom) {
    ASSERT_EQ(box.size(), 4u);
    EXPECT_FLOAT_EQ(box[0].x, left);
    EXPECT_FLOAT_EQ(box[0].y, top);
    EXPECT_FLOAT_EQ(box[1].x, right);
    EXPECT_FLOAT_EQ(box[1].y, top);
    EXPECT_FLOAT_EQ(box[2].x, right);
    EXPECT_FLOAT_EQ(box[2].y, bottom);
    EXPECT_FLOAT_EQ(box[3].x, left);
    EXPECT_FLOAT_EQ(box[3].y, bottom);
}

// The device's later upload slot, holding each upload until the test finishes it.
struct LaterUploads {
    struct Held {
        std::string local;
        Partsdeck::LaterAnswer answer;
    };
    std::vector<Held> held;
    bool Upload(int, const char* local, const char*, const char*, const Partsdeck::LaterAnswer* answer) {
        held.push_back({local, *answer});
        return true;
    }
    void Finish(int result) {
        if (held.back().answer.Wanted()) {
            held.back().answer.done(result, nullptr);
        }
    }
};

class RadarClippingTest : public RadarTesting::RadarEditHost {
  protected:
    RadarClippingTest() : RadarClippingTest(false) {}
    // With the page's worker, whose results come back as the test pumps its queue.
    explicit RadarClippingTest(bool pageWorker) {
        if (pageWorker) {
            worker_ = AvcoreTesting::RegisterQueuedPageWorker(registries_, context_, tasks_);
        }
        box_ = HostTesting::RegisterShared(registries_, new CRadarMapClippingBox(&context_));
        loaded_.Emit();
    }
    void BindLaterUploads() {
        Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "")
            ->UploadFileLater.bind(&later_, &LaterUploads::Upload);
    }
    // The 1920 x 1080 device map, red where the 960 x 540 reset box cuts it.
    void ShowMarkedMap() {
        Picture(fakes_.devicePicture, 1920, 1080, CXIMAGE_FORMAT_PNG, wpRect{480, 270, 1440, 810});
        ShowMap();
    }
    void Drag(float fromX, float fromY, float toX, float toY) {
        int primary = 0;
        int secondary = 0;
        WinEventArgs press = Event(5, fromX, fromY);
        ASSERT_TRUE(box_->AcceptLButtonDown(0, &press, &primary, &secondary));
        box_->OnLButtonDown(&press, 0);
        WinEventArgs move = Event(10, toX, toY);
        ASSERT_TRUE(box_->AcceptMouseMove(0, &move, &primary, &secondary));
        box_->OnMouseMove(&move, 0);
        WinEventArgs release = Event(6, toX, toY);
        ASSERT_TRUE(box_->AcceptLButtonUp(0, &release, &primary, &secondary));
        box_->OnLButtonUp(&release, 0);
    }
    static void ExpectColour(const CxImage& picture, int x, int y, int red, int blue) {
        uint8_t r = 0, g = 0, b = 0;
        picture.GetPixel(x, y, r, g, b);
        EXPECT_NEAR(r, red, 40) << x << "," << y;
        EXPECT_NEAR(b, blue, 40) << x << "," << y;
    }

    HostTesting::TaskQueue tasks_;
    Avcore::CPageWorker* worker_ = nullptr;
    CRadarMapClippingBox* box_ = nullptr;
    LaterUploads later_;
};

TEST_F(RadarClippingTest, TheResetBoxIsHalfTheWindowAt16To9AboutItsCentre) {
    struct Case {
        wpRect window;
        float left, top, right, bottom;
    };
    for (const Case& c : {Case{{0, 0, 960, 540}, 240, 135, 720, 405}, Case{{0, 0, 1000, 600}, 260, 165, 740, 435},
                          Case{{100, 50, 1060, 590}, 240, 135, 720, 405}, Case{{0, 0, 0, 0}, 0, 0, 0, 0}}) {
        ExpectBox(CRadarMapClippingBox::ResetBox(c.window), c.left, c.top, c.right, c.bottom);
    }
    struct Fit {
        int width, height, fittedWidth, fittedHeight;
    };
    for (const Fit& f : {Fit{250, 140, 240, 135}, Fit{1920, 1080, 1920, 1080}, Fit{15, 100, 0, 0}, Fit{100, 8, 0, 0}}) {
        int width = f.width;
        int height = f.height;
        CRadarMapClippingBox::AspectFit(width, height);
        EXPECT_EQ(width, f.fittedWidth);
        EXPECT_EQ(height, f.fittedHeight);
    }
}

TEST_F(RadarClippingTest, AMapForPixelLineWorkShowsTheBoxUntilItIsTakenDown) {
    EXPECT_TRUE(Draw().empty());
    ShowMarkedMap();
    EXPECT_TRUE(box_->IsActive());
    EXPECT_EQ(box_->State(), CRadarMapClippingBox::Shown);
    ExpectBox(box_->Box(), 240, 135, 720, 405);
    EXPECT_EQ(fakes_.joins, 1);
    const std::vector<std::string> calls = Draw();
    EXPECT_EQ(calls.size(), 5u);  // the outline and four handles
    ASSERT_TRUE(map_->QuitRadarMapCalibration());
    EXPECT_FALSE(box_->IsActive());
    EXPECT_EQ(fakes_.leaves, 1);
    EXPECT_TRUE(fakes_.draw.empty());
}

TEST_F(RadarClippingTest, CornerDragsKeep16To9AndStayInTheWindow) {
    ShowMarkedMap();
    // Corner 2 from (720, 405) to (800, 480): 560 x 345 fits to 560 x 315 from corner 0.
    Drag(720, 405, 800, 480);
    ExpectBox(box_->Box(), 240, 135, 800, 450);
    // Below 4 pixels: corner 2 dragged onto the opposite corner leaves the box.
    Drag(800, 450, 242, 136);
    ExpectBox(box_->Box(), 240, 135, 800, 450);
    // Past the bottom-right edge: 960 x 540 from (240, 135) is cut at the edge to 720 x 405.
    Drag(800, 450, 1200, 700);
    ExpectBox(box_->Box(), 240, 135, 960, 540);
    // An anchor whose room to the edge is not 16 : 9: the cut box is fitted again, 704 x 396.
    Drag(960, 540, 720, 405);
    Drag(400, 300, 410, 303);
    ExpectBox(box_->Box(), 250, 138, 730, 408);
    Drag(730, 408, 1100, 600);
    ExpectBox(box_->Box(), 250, 138, 954, 534);
    EXPECT_EQ(fakes_.dragFlags.back(), 0);
}

TEST_F(RadarClippingTest, PressingACornerAndReleasingResizesOnceAndADragInsideMovesTheBox) {
    ShowMarkedMap();
    int primary = 0;
    int secondary = 0;
    WinEventArgs press = Event(5, 722, 403);  // within 4 pixels of corner 2
    ASSERT_TRUE(box_->AcceptLButtonDown(0, &press, &primary, &secondary));
    EXPECT_EQ(primary, 4);
    EXPECT_EQ(secondary, 5);
    box_->OnLButtonDown(&press, 0);
    EXPECT_EQ(box_->State(), CRadarMapClippingBox::PressedCorner);
    WinEventArgs release = Event(6, 600, 400);
    box_->OnLButtonUp(&release, 0);
    ExpectBox(box_->Box(), 240, 135, 592, 333);  // 360 x 265 fits to 352 x 198
    EXPECT_EQ(box_->State(), CRadarMapClippingBox::Shown);

    WinEventArgs outside = Event(5, 900, 500);
    ASSERT_TRUE(box_->AcceptLButtonDown(0, &outside, &primary, &secondary));
    EXPECT_EQ(secondary, 3);
    Drag(300, 200, 350, 180);
    ExpectBox(box_->Box(), 290, 115, 642, 313);
    Drag(300, 200, 300, -500);  // leaves the window upwards: refused on that axis only
    ExpectBox(box_->Box(), 290, 115, 642, 313);
}

TEST_F(RadarClippingTest, ClippingCutsTheBoxOutOfThePictureAndShowsTheCut) {
    ShowMarkedMap();
    texts_.Clear();
    ASSERT_TRUE(box_->ClipRadarMap());
    const std::string cropFile = (folder_ / CRadarMapClippingBox::kCropFileName).string();
    EXPECT_EQ(box_->CropFile(), cropFile);
    CxImage cut;
    ASSERT_TRUE(cut.Load(cropFile.c_str(), 0));
    EXPECT_EQ(cut.GetType(), static_cast<uint32_t>(CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(cut.GetWidth(), 960);
    EXPECT_EQ(cut.GetHeight(), 540);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {957, 2}, {480, 270}, {2, 537}, {957, 537}}) {
        ExpectColour(cut, x, y, 255, 0);  // {480, 270, 1440, 810} of the map is all red
    }
    for (const char* name : {"MapImportSize", "MapClippingOP"}) {
        const std::vector<Json::Value> events = texts_.EventParams(name);
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0]["Width"], 960);
        EXPECT_EQ(events[0]["Height"], 540);
    }
    EXPECT_EQ(data_->mapWidth, 960);
    EXPECT_EQ(data_->mapHeight, 540);
    ExpectBox(box_->Box(), 240, 135, 720, 405);
}

TEST_F(RadarClippingTest, ConfirmingKeepsTheCutAt1920x1080AndCancellingDropsIt) {
    ShowMarkedMap();
    texts_.Clear();
    EXPECT_TRUE(box_->ComfirmRadarMapClipping());  // nothing cut: nothing happens
    EXPECT_TRUE(texts_.Strings().empty());
    EXPECT_EQ(map_->GetMapFilePath(), (folder_ / Avcore::CRadarMapCalibration::kMapFileName).string());

    ASSERT_TRUE(box_->ClipRadarMap());
    ASSERT_TRUE(box_->ComfirmRadarMapClipping());
    EXPECT_TRUE(box_->CropFile().empty());
    const std::string confirmed = (folder_ / CRadarMapClippingBox::kConfirmedFileName).string();
    EXPECT_EQ(map_->GetMapFilePath(), confirmed);
    EXPECT_EQ(map_->mapWidth, 1920);
    EXPECT_EQ(map_->mapHeight, 1080);
    EXPECT_EQ(box_->State(), CRadarMapClippingBox::Shown);  // the map control's signals reset the box

    ASSERT_TRUE(box_->ClipRadarMap());
    ASSERT_TRUE(box_->CancelRadarMapClipping());
    EXPECT_TRUE(box_->CropFile().empty());
    EXPECT_EQ(map_->GetMapFilePath(), confirmed);
}

TEST_F(RadarClippingTest, AFailedSaveFailsTheStepAndKeepsWhatWasPending) {
    ShowMarkedMap();
    // A folder where the cut's file should go: no picture can be written there.
    fs::create_directories(folder_ / CRadarMapClippingBox::kCropFileName);
    texts_.Clear();
    EXPECT_FALSE(box_->ClipRadarMap());
    EXPECT_TRUE(box_->CropFile().empty());
    EXPECT_TRUE(texts_.EventParams("MapImportSize").empty());
    ASSERT_EQ(texts_.EventParams("MapClippingOP").size(), 1u);
    EXPECT_EQ(texts_.EventParams("MapClippingOP")[0]["Width"], 1920);
    fs::remove(folder_ / CRadarMapClippingBox::kCropFileName);

    ASSERT_TRUE(box_->ClipRadarMap());
    fs::create_directories(folder_ / CRadarMapClippingBox::kConfirmedFileName);
    EXPECT_FALSE(box_->ComfirmRadarMapClipping());
    EXPECT_FALSE(box_->CropFile().empty());

    fs::create_directories(folder_ / CRadarMapClippingBox::kConvertFileName);
    EXPECT_FALSE(box_->UploadRadarMap());  // the 960 x 540 cut must be resampled first
    EXPECT_TRUE(fakes_.uploads.empty());
}

TEST_F(RadarClippingTest, TheUploadSendsA1920x1080JpegAsTheDevicesMapFile) {
    struct Case {
        const char* name;
        int width, height;
        uint32_t type;
        bool converted;
    };
    const std::string convert = (folder_ / CRadarMapClippingBox::kConvertFileName).string();
    for (const Case& c : {Case{"png 1920 x 1080", 1920, 1080, CXIMAGE_FORMAT_PNG, true},
                          Case{"jpeg 1920 x 1080", 1920, 1080, CXIMAGE_FORMAT_JPG, false},
                          Case{"jpeg 1280 x 720", 1280, 720, CXIMAGE_FORMAT_JPG, true}}) {
        fakes_.uploads.clear();
        const std::string local = Picture(folder_ / "local-map", c.width, c.height, c.type);
        ASSERT_TRUE(map_->LoadRadarMap(FoundationTesting::PageArgument<Foundation::ReadPath>(local))) << c.name;
        data_->mapWidth = c.width;
        ASSERT_TRUE(box_->UploadRadarMap()) << c.name;
        ASSERT_EQ(fakes_.uploads.size(), 1u);
        const RadarTesting::Upload& upload = fakes_.uploads[0];
        EXPECT_EQ(upload.local, c.converted ? convert : local) << c.name;
        EXPECT_EQ(upload.folder, "/mnt/appdata/radarPicCur");
        EXPECT_EQ(upload.name, "radarmap.jpg");
        EXPECT_EQ(upload.type, static_cast<uint32_t>(CXIMAGE_FORMAT_JPG)) << c.name;
        EXPECT_EQ(upload.picture.GetWidth(), 1920) << c.name;
        EXPECT_EQ(upload.picture.GetHeight(), 1080) << c.name;
        EXPECT_EQ(data_->mapWidth, c.width == 1280 ? 1920 : c.width) << c.name;
    }
    // A missing map is not loaded; one that is gone since cannot be sent.
    ASSERT_FALSE(map_->LoadRadarMap(
        FoundationTesting::PageArgument<Foundation::ReadPath>((folder_ / "missing.jpg").string())));
    fs::remove(map_->GetMapFilePath());
    EXPECT_FALSE(box_->UploadRadarMap());
}

// Answered later: the upload waits on the device's worker; one at a time, since the next would
// write the file the first one sends; a login that ended meanwhile answers false.
TEST_F(RadarClippingTest, AnUploadAnsweredLaterWaitsForTheRadarOneAtATime) {
    LaterUploads& later = later_;
    BindLaterUploads();
    const std::string local = Picture(folder_ / "local-map", 1920, 1080, CXIMAGE_FORMAT_JPG);
    ASSERT_TRUE(map_->LoadRadarMap(FoundationTesting::PageArgument<Foundation::ReadPath>(local)));
    box_->UploadRadarMapLater(7);
    ASSERT_EQ(later.held.size(), 1u);
    EXPECT_EQ(later.held[0].local, local);
    EXPECT_TRUE(texts_.Reply(7).isNull());
    box_->UploadRadarMapLater(8);
    EXPECT_EQ(texts_.Reply(8)["result"], false) << "an earlier upload still waits";
    EXPECT_EQ(later.held.size(), 1u);
    later.Finish(1);
    EXPECT_EQ(texts_.Reply(7)["result"], true);
    box_->UploadRadarMapLater(9);
    ASSERT_EQ(later.held.size(), 2u);
    later.Finish(Partsdeck::IRemoteFileManagerSet::kLoginEnded);
    EXPECT_EQ(texts_.Reply(9)["result"], false);
    EXPECT_TRUE(fakes_.uploads.empty()) << "nothing waited on the component thread";
}

// With the page's worker: the upload's conversion and the cut's scaling run there, and the page is
// answered once the component thread ran their result.
class RadarClippingLaterTest : public RadarClippingTest {
  protected:
    RadarClippingLaterTest() : RadarClippingTest(true) {}
    ~RadarClippingLaterTest() override { worker_->Close(); }  // nothing is handed to the test's queue once it is gone
    int Send(const char* method) {
        HostTesting::DispatchCall(registries_, ++nextId_, method, Json::Value(Json::objectValue));
        tasks_.Pump();
        return nextId_;
    }
    Json::Value Settled(int id) {
        AvcoreTesting::SettlePageWorker(*worker_, tasks_);
        return texts_.Reply(id);
    }

    AvcoreTesting::PageWorkerHold hold_;
    int nextId_ = 0;
};

TEST_F(RadarClippingLaterTest, TheCutIsMadeOnTheWorkerAndShownOnceItComesBack) {
    ShowMarkedMap();
    texts_.Clear();
    ASSERT_TRUE(hold_.Hold(*worker_));
    const int id = Send("ClipRadarMap");
    EXPECT_TRUE(texts_.Reply(id).isNull());
    EXPECT_TRUE(box_->CropFile().empty());
    EXPECT_TRUE(texts_.EventParams("MapClippingOP").empty()) << "told once the cut is made";
    hold_.Release();
    EXPECT_EQ(Settled(id)["result"], true);
    EXPECT_EQ(box_->CropFile(), (folder_ / CRadarMapClippingBox::kCropFileName).string());
    for (const char* name : {"MapImportSize", "MapClippingOP"}) {
        const std::vector<Json::Value> events = texts_.EventParams(name);
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0]["Width"], 960);
        EXPECT_EQ(events[0]["Height"], 540);
    }
    EXPECT_EQ(data_->mapWidth, 960);
    ExpectBox(box_->Box(), 240, 135, 720, 405);

    // One that cannot be written: false, nothing pending changes.
    box_->CancelRadarMapClipping();
    fs::remove(folder_ / CRadarMapClippingBox::kCropFileName);
    fs::create_directories(folder_ / CRadarMapClippingBox::kCropFileName);
    EXPECT_EQ(Settled(Send("ClipRadarMap"))["result"], false);
    EXPECT_TRUE(box_->CropFile().empty());
}

TEST_F(RadarClippingLaterTest, TheCutIsScaledOnTheWorkerAndKeptOnceItComesBack) {
    ShowMarkedMap();
    EXPECT_EQ(texts_.Reply(Send("ComfirmRadarMapClipping"))["result"], true) << "nothing cut: at once";
    ASSERT_TRUE(box_->ClipRadarMap());
    ASSERT_TRUE(hold_.Hold(*worker_));
    const int id = Send("ComfirmRadarMapClipping");
    EXPECT_TRUE(texts_.Reply(id).isNull());
    EXPECT_FALSE(box_->CropFile().empty()) << "pending while it is scaled";
    hold_.Release();
    EXPECT_EQ(Settled(id)["result"], true);
    EXPECT_TRUE(box_->CropFile().empty());
    const fs::path confirmed = folder_ / CRadarMapClippingBox::kConfirmedFileName;
    EXPECT_EQ(map_->GetMapFilePath(), confirmed.string());
    EXPECT_EQ(map_->mapWidth, 1920);

    // One that cannot be written: false, and the cut stays pending.
    ASSERT_TRUE(box_->ClipRadarMap());
    fs::remove(confirmed);
    fs::create_directories(confirmed);
    EXPECT_EQ(Settled(Send("ComfirmRadarMapClipping"))["result"], false);
    EXPECT_FALSE(box_->CropFile().empty());
}

TEST_F(RadarClippingLaterTest, TheUploadIsConvertedOnTheWorkerOneAtATimeAndAClosedPageSendsNothing) {
    BindLaterUploads();
    const std::string local = Picture(folder_ / "local-map", 1280, 720, CXIMAGE_FORMAT_JPG);
    ASSERT_TRUE(map_->LoadRadarMap(FoundationTesting::PageArgument<Foundation::ReadPath>(local)));
    ASSERT_TRUE(hold_.Hold(*worker_));
    const int first = Send("UploadRadarMap");
    EXPECT_TRUE(later_.held.empty()) << "sent only once converted";
    EXPECT_EQ(texts_.Reply(Send("UploadRadarMap"))["result"], false) << "an upload converting waits";
    hold_.Release();
    EXPECT_TRUE(Settled(first).isNull());
    ASSERT_EQ(later_.held.size(), 1u);
    EXPECT_EQ(later_.held[0].local, (folder_ / CRadarMapClippingBox::kConvertFileName).string());
    EXPECT_EQ(data_->mapWidth, 1920);
    later_.Finish(1);
    EXPECT_EQ(texts_.Reply(first)["result"], true);

    ASSERT_TRUE(hold_.Hold(*worker_));
    const int closed = Send("UploadRadarMap");
    worker_->Close();  // the page's close while the conversion waits
    hold_.Release();
    for (int i = 0; i < 50; ++i) {
        tasks_.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(later_.held.size(), 1u);
    EXPECT_TRUE(texts_.Reply(closed).isNull());
}

TEST_F(RadarClippingTest, AWindowChangeScalesTheBox) {
    ShowMarkedMap();
    region_.Emit(31, wpRect{0, 0, 480, 270});
    ExpectBox(box_->Box(), 120, 68, 360, 203);  // rounded to whole pixels
    region_.Emit(32, wpRect{0, 0, 960, 540});  // another window
    ExpectBox(box_->Box(), 120, 68, 360, 203);  // rounded to whole pixels
}

}  // namespace

namespace {

// The box and the scale line are drawn on the player's drawing thread while the mouse changes them.
class RadarEditorThreadsTest : public RadarClippingTest {};

TEST_F(RadarEditorThreadsTest, DrawsFromAnotherThreadMeetMouseDrags) {
    ShowMarkedMap();
    ASSERT_FALSE(fakes_.draw.empty());
    const Partsdeck::IPlayerMgrSet::DrawHandler draw = fakes_.draw;
    std::atomic<bool> done{false};
    std::thread drawing([&] {  // the only user of the recording renderer meanwhile
        while (!done.load()) {
            fakes_.render.calls.clear();
            draw(7, 0, nullptr);
        }
    });
    for (int i = 0; i < 200; ++i) {
        Drag(300, 200, 300 + (i % 2 == 0 ? 5 : -5), 200);
    }
    done = true;
    drawing.join();
    ExpectBox(box_->Box(), 240, 135, 720, 405);
}

}  // namespace
