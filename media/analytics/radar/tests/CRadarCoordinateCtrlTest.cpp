// The radar's place on its map: the sector from the device's map parameters and capabilities, the
// radar dragged and the sector turned with the mouse and reported in map pixels, the alarm points the
// page hands in, what the draw callback draws, and window changes. The display and the players are
// fakes; the data manager reads a scripted device.
#include "media/analytics/radar/CRadarCoordinateCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ModuleManager.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "media/analytics/radar/RadarGeometry.h"
#include "media/analytics/radar/tests/RecordingRender.h"
#include "media/analytics/radar/tests/ScriptedCarrier.h"
#include "media/core/CxImage.h"
#include "platform/Raster.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;
using Avcore::CRadarCoordinateCtrl;
using Avcore::wpPoint;

// Map 960 x 540 in a window of 480 x 270: the pixel line of 100 map pixels is 50 window pixels, its
// real length 50.5 makes one unit per window pixel; a range of 100.00 is a radius of 100.
constexpr const char* kMapPara = R"({"params": {"table": [{"MapSize": {"Distance": 50.5,
    "PixelLine": [[0, 0], [100, 0]]}, "RadarCoordinate": {"RadarPixelPoint": [480, 270],
    "RadarDirectionAngle": 300}}]}})";
// Both values are in hundredths: 10000 is a range of 100.00 and 9000 an angle of 90 degrees. At
// one unit per window pixel the range becomes the radius of 100 that the sector test expects.
constexpr const char* kCaps = R"({"params": {"DetectionRange": 10000, "DetectionAngle": 9000}})";

// One object answers for the display, the players, the file set and the image decoder. The fixture
// binds its methods to those sets, and the tests change its fields to steer an activation or read
// what it did.
struct DisplayFakes {
    // Half the map's 960 x 540 in both directions, so a window coordinate is the map coordinate
    // divided by two. Event() also puts this rectangle into the mouse events.
    wpRect rect{0, 0, 480, 270};
    RadarTesting::RecordingRender render;
    // Holds the handler from ConnectDraw until DisconnectDraw clears it, so an empty handler tells
    // a test that nothing is drawing over the video.
    Partsdeck::IPlayerMgrSet::DrawHandler draw;
    int joins = 0;
    int leaves = 0;
    std::string devicePicture;

    // Node 1 gives window 31, the key that Event() and the region signal use. A different offset
    // here would need those numbers changed too.
    int WindowId(int node, int) { return 30 + node; }
    wpRect Rect(int) { return rect; }
    Panekit::IWindowRender* Renderer(int, HDC) { return &render; }
    // The increment counts the call and makes the answer true in one expression; Leave does the
    // same, so neither can be scripted to fail.
    bool Join(int, Foundation::IWinEventHandler*) { return ++joins > 0; }
    bool Leave(int, Foundation::IWinEventHandler*) { return ++leaves > 0; }
    // Draw() passes this same 7 when it calls the handler, as the player the display is connected
    // to.
    int ActivePlayer(int) { return 7; }
    bool ConnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler handler, Partsdeck::IPlayerMgrSet::Destructor*) {
        draw = handler;
        return true;
    }
    bool DisconnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler) {
        draw.clear();
        return true;
    }
    bool downloads = true;
    // With `downloads` off it returns before touching `local`, so a map from an earlier activation
    // stays on disk, as the failed download of a real map would leave it.
    bool Download(int, const char*, const char* local) {
        if (!downloads) {
            return false;
        }
        std::error_code error;
        // Overwriting is needed because a test may activate several times onto the same file;
        // without it the second copy would fail. The error_code overload turns a failed copy into
        // false instead of an exception.
        return fs::copy_file(devicePicture, local, fs::copy_options::overwrite_existing, error);
    }
    // The picture is really decoded, so the 960 x 540 of the PNG written by the fixture is the map
    // size that the scaling works with.
    static bool Decode(CxImage* image, const char* path, int type) { return image->Load(path, type); }
};

class RadarCoordinateTest : public ::testing::Test {
  protected:
    // Everything the two components may look up is registered first, then the components, and
    // ImplComLoaded is emitted last, so whatever is connected to it finds the sets already in
    // place.
    RadarCoordinateTest() {
        userFolder_ = folder_.string();
        fakes_.devicePicture = (folder_ / "map.png").string();
        platform::Raster(960, 540).savePng(fakes_.devicePicture);

        registries_.FillContext(context_, &modules_);
        context_.SendPageText.bind(&texts_, &HostTesting::PageTexts::Add);
        registries_.Signals().RegisterSignal("ImplComLoaded", &loaded_);
        registries_.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &region_);
        auto devices = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries_);
        devices->TransmitInfoOf.bind(&carrier_, &RadarTesting::ScriptedCarrier::TransmitInfoOf);
        auto files = HostTesting::RegisterEmptySet<Partsdeck::IRemoteFileManagerSet>(registries_);
        files->DownloadFile.bind(&fakes_, &DisplayFakes::Download);
        auto images = HostTesting::RegisterEmptySet<Partsdeck::ICXImageSet>(registries_);
        images->DecodeImageFile.bind(&DisplayFakes::Decode);
        auto customer = HostTesting::RegisterEmptySet<Partsdeck::ICustomerInfoSet>(registries_);
        customer->GetUserDirectory.bind(this, &RadarCoordinateTest::UserFolder);
        auto display = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries_);
        display->GetWindowId.bind(&fakes_, &DisplayFakes::WindowId);
        display->GetWindowDisplayRect.bind(&fakes_, &DisplayFakes::Rect);
        display->GetWindowClientRect.bind(&fakes_, &DisplayFakes::Rect);
        display->GetWindowRenderer.bind(&fakes_, &DisplayFakes::Renderer);
        display->RegisterWinEventHandler.bind(&fakes_, &DisplayFakes::Join);
        display->UnregisterWinEventHandler.bind(&fakes_, &DisplayFakes::Leave);
        auto players = HostTesting::RegisterEmptySet<Partsdeck::IPlayerMgrSet>(registries_);
        players->GetActivePlayer.bind(&fakes_, &DisplayFakes::ActivePlayer);
        players->ConnectDraw.bind(&fakes_, &DisplayFakes::ConnectDraw);
        players->DisconnectDraw.bind(&fakes_, &DisplayFakes::DisconnectDraw);
        data_ = HostTesting::RegisterShared(registries_, new Avcore::CRadarDataManager(&context_));
        ctrl_ = HostTesting::RegisterShared(registries_, new CRadarCoordinateCtrl(&context_));
        loaded_.Emit();
    }
    // The registries are emptied here, while the fakes and signals still exist. Members are
    // destroyed in reverse order, so `fakes_` and `carrier_` go before `registries_`, and anything
    // left registered would be bound to objects already gone.
    ~RadarCoordinateTest() override {
        registries_.ClearMethods();
        registries_.ClearInterfaces();
    }
    // The returned pointer belongs to `userFolder_`, which is a member for that reason: a
    // temporary string would leave the caller with a dangling pointer.
    const char* UserFolder() { return userFolder_.c_str(); }

    // Replies are consumed in order, so the map parameters have to come before the capabilities.
    // The ASSERT leaves only this helper when it fails; the calling test runs on.
    void Activate(const char* mapPara = kMapPara, const char* caps = kCaps) {
        carrier_.replies = {mapPara, caps};
        ASSERT_TRUE(ctrl_->ActiveRadarCoordinate(1, 9, "/radar/map.jpg"));
    }
    WinEventArgs Event(int kind, float x, float y) {
        WinEventArgs event{};
        event.kind = kind;
        event.windowKey = 31;
        event.windowRect = fakes_.rect;
        // Coordinates lose their fraction here, so an event made from a float position such as the
        // sector's start can land up to a pixel away from it.
        event.x = static_cast<int>(x);
        event.y = static_cast<int>(y);
        return event;
    }
    // Plays one frame through the connected handler. The record is cleared first, so later calls
    // to Of() see this frame alone. It uses EXPECT because gtest's ASSERT macros need a function
    // returning void.
    std::vector<std::string> Draw() {
        fakes_.render.calls.clear();
        EXPECT_FALSE(fakes_.draw.empty());
        if (!fakes_.draw.empty()) {
            EXPECT_TRUE(fakes_.draw(7, 0, nullptr));
        }
        return fakes_.render.calls;
    }

    // Declared before `folder_`, which is a reference to this object's path, and before the
    // members that use the folder. Being first, it is also destroyed last.
    const platform::RunFolder own_{"radar-coordinate"};
    const fs::path& folder_ = own_.Path();
    std::string userFolder_;
    ModuleManager modules_;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    HostTesting::PageTexts texts_;
    Foundation::CSignal0<void> loaded_;
    Foundation::CSignal2<int, const wpRect&> region_;
    RadarTesting::ScriptedCarrier carrier_;
    DisplayFakes fakes_;
    // Plain pointers from RegisterShared, not deleted by the fixture; they must not be used once
    // the destructor has cleared the registries.
    Avcore::CRadarDataManager* data_ = nullptr;
    CRadarCoordinateCtrl* ctrl_ = nullptr;
};

TEST_F(RadarCoordinateTest, TheSectorComesFromTheMapParametersAndTheCapabilities) {
    Activate();
    const CRadarCoordinateCtrl::Sector sector = ctrl_->SectorCopy();
    EXPECT_FLOAT_EQ(sector.radar.x, 240);
    EXPECT_FLOAT_EQ(sector.radar.y, 135);
    EXPECT_DOUBLE_EQ(sector.direction, 300);
    EXPECT_EQ(sector.radius, 100);
    EXPECT_DOUBLE_EQ(sector.angle, 90);
    EXPECT_FLOAT_EQ(ctrl_->Scale(), 1.0f);
    // The expected start comes from the geometry helper fed with the values checked above. This
    // holds the sector's parts consistent with each other but does not check the helper's own
    // arithmetic.
    const wpPoint start = Avcore::RadarSectorStartPoint(100, 300, 90, sector.radar);
    EXPECT_FLOAT_EQ(sector.start.x, start.x);
    EXPECT_FLOAT_EQ(sector.start.y, start.y);
    EXPECT_TRUE(fs::exists(folder_ / CRadarCoordinateCtrl::kMapFileName));  // in the user's folder
    EXPECT_EQ(fakes_.joins, 1);
    // One request for the map parameters and one for the capabilities, matching the two replies
    // that Activate queues.
    ASSERT_EQ(carrier_.requests.size(), 2u);
}

TEST_F(RadarCoordinateTest, AMapThatCannotBeDownloadedIsNotShownAndLeavesTheWindowAsItWas) {
    fakes_.downloads = false;
    // Called directly, since Activate() asserts success.
    EXPECT_FALSE(ctrl_->ActiveRadarCoordinate(1, 9, "/radar/map.jpg"));
    EXPECT_EQ(fakes_.joins, 0);
    EXPECT_TRUE(fakes_.draw.empty()) << "nothing drawn over a map that did not come";
    fakes_.downloads = true;
    Activate();
    fakes_.downloads = false;
    // Node 2 is asked for while node 1 is showing its map. The download has to be settled before
    // the old window is given up, otherwise this failure would count a leave and clear the draw
    // handler.
    EXPECT_FALSE(ctrl_->ActiveRadarCoordinate(2, 9, "/radar/map.jpg"));
    EXPECT_EQ(fakes_.leaves, 0) << "the shown map is not quit";
    EXPECT_FALSE(fakes_.draw.empty());
}

TEST_F(RadarCoordinateTest, WithoutALengthOrCapabilitiesTheDefaultsStandIn) {
    // The pixel line is there but stands for a length of 0, which gives a scale of 0. Dividing the
    // range by that has no usable result, so the defaults must take over.
    const char* zeroDistance = R"({"params": {"table": [{"MapSize": {"Distance": 0,
        "PixelLine": [[0, 0], [100, 0]]}}]}})";
    struct Case {
        const char* mapPara;
        const char* caps;
    };
    // A case without a RadarCoordinate has to stay last, because the checks after the loop read
    // the sector it leaves behind. Ending on kMapPara would leave a direction of 300 instead of
    // the default 270.
    for (const Case& c : {Case{zeroDistance, kCaps}, Case{kMapPara, "not json"},
                          Case{R"({"params": {"table": []}})", kCaps}}) {
        Activate(c.mapPara, c.caps);
        const CRadarCoordinateCtrl::Sector sector = ctrl_->SectorCopy();
        EXPECT_EQ(sector.radius, 50) << c.mapPara;
        // In the first and third case the capabilities do arrive with 90 degrees, yet the angle is
        // 100: without a usable scale the whole default sector is taken, not just its radius.
        EXPECT_DOUBLE_EQ(sector.angle, 100);
        EXPECT_FLOAT_EQ(ctrl_->Scale(), 1.0f);
    }
    // No radar point on the map: the window's centre; no direction: straight up.
    const CRadarCoordinateCtrl::Sector sector = ctrl_->SectorCopy();
    EXPECT_FLOAT_EQ(sector.radar.x, 240);
    EXPECT_FLOAT_EQ(sector.radar.y, 135);
    EXPECT_DOUBLE_EQ(sector.direction, 270);
}

TEST_F(RadarCoordinateTest, APressWithin15PixelsMovesTheRadarAndTheReleaseReportsItInMapPixels) {
    Activate();
    int primary = 0;
    int secondary = 0;
    // The reach is a square, with each axis checked on its own. Offsets (16, 15) and (15, 16) are
    // refused, while (15, -15) is accepted although it lies about 21 pixels away in a straight
    // line.
    WinEventArgs far = Event(5, 240 + 16, 135 + 15);
    EXPECT_FALSE(ctrl_->AcceptLButtonDown(0, &far, &primary, &secondary));
    far = Event(5, 240 + 15, 135 + 16);
    EXPECT_FALSE(ctrl_->AcceptLButtonDown(0, &far, &primary, &secondary));
    WinEventArgs near = Event(5, 240 + 15, 135 - 15);
    ASSERT_TRUE(ctrl_->AcceptLButtonDown(0, &near, &primary, &secondary));
    // Accepting a press and handling it are separate calls: the state is expected to change after
    // the handler has run, so a test has to make both to start a drag.
    ctrl_->OnLButtonDown(&near, 0);
    EXPECT_EQ(ctrl_->State(), CRadarCoordinateCtrl::MovingRadar);
    WinEventArgs move = Event(10, 300, 100);
    ASSERT_TRUE(ctrl_->AcceptMouseMove(0, &move, &primary, &secondary));
    EXPECT_EQ(primary, 4);
    EXPECT_EQ(secondary, 6);
    ctrl_->OnMouseMove(&move, 0);
    ctrl_->OnLButtonUp(&move, 0);
    EXPECT_EQ(ctrl_->State(), CRadarCoordinateCtrl::Idle);
    const auto reports = texts_.EventParams("RadarCoordinate");
    ASSERT_EQ(reports.size(), 1u);
    // The release at (300, 100) in the window is doubled to (600, 200) on the 960 x 540 map.
    EXPECT_EQ(reports[0]["RadarPixelPoint"][0], 600);
    EXPECT_EQ(reports[0]["RadarPixelPoint"][1], 200);
    EXPECT_NEAR(reports[0]["RadarDirectionAngle"].asDouble(), 300, 0.5);  // moving keeps the direction
    // Only a turn sends RadarAngle; a move reports through RadarCoordinate alone.
    EXPECT_TRUE(texts_.EventParams("RadarAngle").empty());
}

TEST_F(RadarCoordinateTest, TurningByTheStartEdgeReportsTheAngleAsText) {
    Activate();
    const CRadarCoordinateCtrl::Sector before = ctrl_->SectorCopy();
    WinEventArgs press = Event(5, before.start.x, before.start.y);
    ctrl_->OnLButtonDown(&press, 0);
    ASSERT_EQ(ctrl_->State(), CRadarCoordinateCtrl::TurningByStart);
    // The start edge now points along 0 degrees. Half of the 90 degree sector further on lies the
    // direction, 45, which is the value reported below.
    WinEventArgs move = Event(10, 240 + 100, 135);  // start edge straight to the right
    ctrl_->OnMouseMove(&move, 0);
    ctrl_->OnLButtonUp(&move, 0);
    const auto angles = texts_.EventParams("RadarAngle");
    ASSERT_EQ(angles.size(), 1u);
    ASSERT_TRUE(angles[0]["Angle"].isString());
    EXPECT_EQ(angles[0]["Angle"].asString(), "45.0");
    // A turn reports twice, once as RadarAngle and once as RadarCoordinate, unlike a move.
    EXPECT_EQ(texts_.EventParams("RadarCoordinate").size(), 1u);
}

TEST_F(RadarCoordinateTest, AlarmPointsAreReplacedOnlyByParsedData) {
    Activate();
    ASSERT_TRUE(ctrl_->SetRadarAlarmPtInfo(
        R"([{"Distance": 5000, "Angle": 1599, "TrackID": 3, "PointType": 0}, {"Distance": 100, "Angle": 0, "TrackID": 4, "PointType": 4}])"));
    const auto points = ctrl_->AlarmPoints();
    ASSERT_EQ(points.size(), 2u);
    const CRadarCoordinateCtrl::Sector sector = ctrl_->SectorCopy();
    const double base = Avcore::RadarDirectionFromStart(sector.angle, sector.start, sector.radar);
    // The angle is cut to whole degrees: 1599 hundredths count as 15, not 15.99, and are taken off
    // the direction. With a direction of 300 that gives 285 degrees, and 5000 hundredths at scale
    // 1 give 50 pixels, so the point lies near (252.9, 86.7).
    const double theta = (base - 15) * 3.1415927 / 180;
    EXPECT_NEAR(points[0].x, std::cos(theta) * 50 + sector.radar.x, 1e-3);
    EXPECT_NEAR(points[0].y, std::sin(theta) * 50 + sector.radar.y, 1e-3);
    EXPECT_EQ(points[0].TrackID, 3);
    // Text that does not parse keeps the two points, whereas an empty array is valid data and
    // clears them.
    EXPECT_FALSE(ctrl_->SetRadarAlarmPtInfo("x"));
    EXPECT_EQ(ctrl_->AlarmPoints().size(), 2u);
    EXPECT_TRUE(ctrl_->SetRadarAlarmPtInfo("[]"));
    EXPECT_TRUE(ctrl_->AlarmPoints().empty());
}

TEST_F(RadarCoordinateTest, DrawingShowsTheSectorAndTheBoxesByPointType) {
    Activate();
    // A distance of 0 puts all four points on the radar at (240, 135), so each box reaches 4
    // pixels to either side, from 236 to 244 and from 131 to 139. What differs between the points
    // is their type.
    ASSERT_TRUE(ctrl_->SetRadarAlarmPtInfo(R"([{"Distance": 0, "Angle": 0, "TrackID": 1, "PointType": 0},
        {"Distance": 0, "Angle": 0, "TrackID": 2, "PointType": 12}, {"Distance": 0, "Angle": 0, "TrackID": 3, "PointType": 32},
        {"Distance": 0, "Angle": 0, "TrackID": 4, "PointType": 4}])"));
    const auto first = Draw();
    ASSERT_FALSE(first.empty());
    // Searching backwards from position 0 makes this a prefix test; the rest of the recorded
    // sector call is left open.
    EXPECT_EQ(first[0].rfind("sector 240 135", 0), 0u) << first[0];
    EXPECT_EQ(fakes_.render.Of("line").size(), 1u);
    EXPECT_EQ(fakes_.render.Of("box"), (std::vector<std::string>{"box 236 131 244 139 0 0 255 0",
                                                                 "box 236 131 244 139 2 255 0 0"}));
    // Drawing changes the kept points, so the handler is not a pure reader: four points went in
    // and three are left after one frame.
    ASSERT_EQ(ctrl_->AlarmPoints().size(), 3u);  // type 32 left after its draw
    Draw();
    EXPECT_EQ(fakes_.render.Of("box").size(), 2u);
    EXPECT_EQ(ctrl_->AlarmPoints().back().PointType, 4);  // kept, never drawn
}

TEST_F(RadarCoordinateTest, TheDirectionAndWindowChangesNeedAMapAndARealSize) {
    EXPECT_TRUE(ctrl_->SetRadarDirectionAngle(10));  // no map yet: nothing changes
    // The call above answers true and still leaves the default direction of 270, so its result
    // does not tell whether a map is shown.
    EXPECT_DOUBLE_EQ(ctrl_->SectorCopy().direction, 270);
    EXPECT_FALSE(ctrl_->NotifyRadarCoordinateData());
    Activate();
    ASSERT_TRUE(ctrl_->SetRadarDirectionAngle(90));
    EXPECT_DOUBLE_EQ(ctrl_->SectorCopy().direction, 90);
    region_.Emit(31, wpRect{0, 0, 960, 0});  // zero height: ignored
    EXPECT_FLOAT_EQ(ctrl_->SectorCopy().radar.x, 240);
    // The window now has the map's own size, so the radar lies at its map point (480, 270) without
    // any scaling.
    region_.Emit(31, wpRect{0, 0, 960, 540});
    const CRadarCoordinateCtrl::Sector sector = ctrl_->SectorCopy();
    EXPECT_FLOAT_EQ(sector.radar.x, 480);
    EXPECT_FLOAT_EQ(sector.radar.y, 270);
    EXPECT_EQ(sector.radius, 199);  // 100 / (50.5 / 100.5): about half a unit per pixel now
    // The angle set by the page survives the resize; going back to the device's parameters would
    // bring 300 again.
    EXPECT_DOUBLE_EQ(sector.direction, 90);
    EXPECT_TRUE(ctrl_->QuitRadarCoordinate());
    EXPECT_EQ(fakes_.leaves, 1);
    EXPECT_TRUE(fakes_.draw.empty());
}

}  // namespace
