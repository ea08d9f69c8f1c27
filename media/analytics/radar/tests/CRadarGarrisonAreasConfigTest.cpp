// The radar's areas: stored areas moved from the 1920 x 1080 frame onto the shapes' grid and coloured
// by type, areas created for drawing by mouse and reported back in the frame, replacement, selection,
// reset and deletion, and areas dropped when the editing moves to another window. The rule shapes are
// recording fakes behind the shape factory.
#include "media/analytics/radar/CRadarGarrisonAreasConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/IRulepenFactorySet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"

namespace {

using Avcore::CRadarGarrisonAreasConfig;

// Records what the areas code asks of a shape, in call order, and lets a test act as the user
// through Finish().
class RecordingShape final : public Rulepen::IRulepen {
  public:
    ~RecordingShape() override = default;
    bool SetEventCallback(const EventCallback* c) override {
        // Stores a copy, so the caller's callback object need not outlive the call; a null pointer
        // takes the callback away again.
        callback = c != nullptr ? *c : EventCallback();
        return Log("SetEventCallback");
    }
    // The text is kept as the shape's data for the tests to parse. Neither the name nor the text
    // may be null, since both are turned into strings here.
    bool Init(const char* name, const char* text, const char*) override {
        data = text;
        return Log(std::string("Init ") + name);
    }
    const char* GetConfigData() override { return data.c_str(); }
    bool SetShowName(const char*) override { return true; }
    bool Redraw() override { return Log("Redraw"); }
    // Gives no points, so a reported polygon can only come from what Finish() hands to the
    // callback.
    int GetPoints(std::vector<Rulepen::wpPoint>*) override { return 0; }
    bool Select(bool on) override { return Log(on ? "Select 1" : "Select 0"); }
    bool IsSelected() override { return false; }
    bool Enable(bool on) override { return Log(on ? "Enable 1" : "Enable 0"); }
    bool SetColor(bool selected, int r, int g, int b) override {
        return Log("SetColor " + std::to_string(selected) + " " + std::to_string(r) + " " + std::to_string(g) + " " +
                   std::to_string(b));
    }
    // Sets a flag and frees nothing. AreaFakes owns the shapes, so a test can still look at one
    // after its area was removed.
    bool Detach() override {
        detached = true;
        return Log("Detach");
    }
    // The user finishes drawing: the shape tells its callback its points in window pixels.
    bool Finish(std::vector<Rulepen::wpPoint> points) {
        int count = static_cast<int>(points.size());
        // The emptiness check comes first, so finishing a shape without a callback is false
        // instead of a call through an empty delegate. The points are this function's own copy and
        // are valid only during the call.
        return !callback.empty() && callback(this, 0, points.data(), &count);
    }

    std::vector<std::string> calls;
    std::string data;
    EventCallback callback;
    bool detached = false;

  private:
    // Answering true here lets each recording method log and report success in one statement.
    bool Log(const std::string& call) {
        calls.push_back(call);
        return true;
    }
};

struct AreaFakes {
    // Holds the shapes in the order they were created, detached ones included, so an index stays
    // valid for the whole test. The unique_ptr keeps the addresses already handed out valid when
    // the vector grows.
    std::vector<std::unique_ptr<RecordingShape>> shapes;
    int window = 40;
    // The window id passed with each new shape, which shows where the areas were placed.
    std::vector<int> shapeWindows;
    Rulepen::IRulepen* CreateShape(const char*, int shapeWindow, int, const ComponentContext*) {
        shapeWindows.push_back(shapeWindow);
        shapes.push_back(std::make_unique<RecordingShape>());
        return shapes.back().get();
    }
    // Window ids are the node index plus 40, and the next method is the inverse: node 1 is window
    // 41 and back. Keeping ids and indexes apart makes a mix-up of the two visible.
    int WindowId(int node, int) { return window + node; }
    int NodeIndexOfWindow(int windowId) { return windowId - window; }
    int selectedWindow = 40;
    std::vector<int> selections;
    int SelectedWindow() { return selectedWindow; }
    // Moves the selection as well as recording it, so a later query sees the new window and the
    // code under test can tell that no second selection is needed.
    bool Select(int node) {
        selections.push_back(node);
        selectedWindow = window + node;
        return true;
    }
    // A third of the 1920 x 1080 frame in both directions, so window pixels times three are frame
    // coordinates.
    wpRect Rect(int) { return wpRect{0, 0, 640, 360}; }
    // The device's map download: its answer, the map file left as it is.
    bool downloads = true;
    bool Download(int, const char*, const char*) { return downloads; }
};

class RadarGarrisonTest : public ::testing::Test {
  protected:
    // The dispatcher's sink and the context's SendPageText both lead to `texts_`, so replies to
    // page calls and events land in one record. `texts_` is declared before `registries_` because
    // its address is taken here.
    RadarGarrisonTest()
        : registries_(Foundation::CPageCallDispatcher::TextSink(&texts_, &HostTesting::PageTexts::Add)) {
        registries_.FillContext(context_, &modules_);
        context_.SendPageText.bind(&texts_, &HostTesting::PageTexts::Add);
        registries_.Signals().RegisterSignal("ImplComLoaded", &loaded_);
        registries_.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &region_);
        auto factory = HostTesting::RegisterEmptySet<Partsdeck::IRulepenFactorySet>(registries_);
        factory->CreateShape.bind(&fakes_, &AreaFakes::CreateShape);
        auto display = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries_);
        display->GetWindowId.bind(&fakes_, &AreaFakes::WindowId);
        display->GetWindowClientRect.bind(&fakes_, &AreaFakes::Rect);
        display->GetNodeIndexOfWindow.bind(&fakes_, &AreaFakes::NodeIndexOfWindow);
        display->GetSelectedWindowId.bind(&fakes_, &AreaFakes::SelectedWindow);
        display->SelectVideoWindow.bind(&fakes_, &AreaFakes::Select);
        auto devices = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries_);
        deviceCalls_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(devices);
        auto files = HostTesting::RegisterEmptySet<Partsdeck::IRemoteFileManagerSet>(registries_);
        files->DownloadFile.bind(&fakes_, &AreaFakes::Download);
        HostTesting::RegisterShared(registries_, new Avcore::CRadarDataManager(&context_));
        areas_ = HostTesting::RegisterShared(registries_, new CRadarGarrisonAreasConfig(&context_));
        loaded_.Emit();
        // Each test therefore starts with node 0, window 40, already active. EXPECT is used
        // because gtest's ASSERT macros do not work in a constructor.
        EXPECT_TRUE(areas_->ActiveRadarGarrisonAreasConfig(0, 3, "/radar/map.jpg"));
    }
    // The bound fakes and signals are declared after `registries_` and would be destroyed before
    // it, so the registrations are removed here while they still exist.
    ~RadarGarrisonTest() override {
        registries_.ClearMethods();
        registries_.ClearInterfaces();
    }
    bool Add(const std::string& data) { return areas_->AddOneGarrisonArea(data.c_str()); }

    HostTesting::PageTexts texts_;
    ModuleManager modules_;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CSignal0<void> loaded_;
    Foundation::CSignal2<int, const wpRect&> region_;
    AreaFakes fakes_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> deviceCalls_;
    CRadarGarrisonAreasConfig* areas_ = nullptr;
};

TEST_F(RadarGarrisonTest, StoredAreasGoToTheShapesOnTheGrid) {
    ASSERT_TRUE(Add(R"({"RegionNumber": 2, "Type": "Alarm", "Polygon": [[1920, 1080], [0, 0], [960, 540]]})"));
    ASSERT_EQ(fakes_.shapes.size(), 1u);
    RecordingShape& shape = *fakes_.shapes[0];
    Json::Value data;
    ASSERT_TRUE(Foundation::ParseJson(shape.data, data));
    // Each axis is scaled to 8192: 1920 of 1920 gives 8192, and 960 of 1920 or 540 of 1080 gives
    // 4096. The newline at the end is added by the JSON writer.
    EXPECT_EQ(Foundation::WriteFastJson(data["Polygon"]), "[[8192,8192],[0,0],[4096,4096]]\n");
    // The order is part of the check: the selected colour is set before Init, and the colour for
    // the type comes last, after the callback is in place.
    EXPECT_EQ(shape.calls, (std::vector<std::string>{"SetColor 1 0 0 255", "Init RadarPylogon", "Enable 1",
                                                     "SetEventCallback", "SetColor 0 255 255 0"}));
    // Adding a stored area also makes it the current one.
    EXPECT_EQ(areas_->Layer()->CurrentId(), 2);
}

TEST_F(RadarGarrisonTest, TheShapesLiveInTheWindowNotInItsNodeIndex) {
    // The shapes find their painter and size by window id; the node index names another window.
    for (const int node : {0, 1}) {
        ASSERT_TRUE(areas_->ActiveRadarGarrisonAreasConfig(node, 3, "/radar/map.jpg"));
        // Both ways to get an area are tried, from stored data and for drawing by mouse, because
        // each creates its own shape and must pass the window id.
        ASSERT_TRUE(Add(R"({"RegionNumber": 4, "Polygon": [[0, 0], [960, 0], [960, 540]]})"));
        ASSERT_TRUE(areas_->CreateOneGarrisonArea(5, 255, 0, 0));
        EXPECT_EQ(fakes_.shapeWindows, (std::vector<int>{fakes_.window + node, fakes_.window + node}))
            << node;
        // The record is emptied so that the next node is compared with its own two entries alone.
        fakes_.shapeWindows.clear();
    }
}

TEST_F(RadarGarrisonTest, AMapThatCannotBeDownloadedLeavesTheWindowAsItWas) {
    fakes_.downloads = false;
    // The fixture's activation of node 0 has already succeeded, so this failure has a window to
    // keep. Had it taken effect, the area below would be created in window 41.
    EXPECT_FALSE(areas_->ActiveRadarGarrisonAreasConfig(1, 3, "/radar/map.jpg"));
    ASSERT_TRUE(Add(R"({"RegionNumber": 4, "Polygon": [[0, 0], [960, 0], [960, 540]]})"));
    EXPECT_EQ(fakes_.shapeWindows, std::vector<int>{fakes_.window}) << "the areas stay in node 0's window";
}

TEST_F(RadarGarrisonTest, DrawingANewAreaSelectsItsWindowSoTheFirstCornerReachesIt) {
    // The display spends a press on a window that is not selected on selecting it.
    ASSERT_TRUE(areas_->CreateOneGarrisonArea(5, 255, 0, 0));
    EXPECT_TRUE(fakes_.selections.empty()) << "window 0 is selected already";
    ASSERT_TRUE(areas_->ActiveRadarGarrisonAreasConfig(1, 3, "/radar/map.jpg"));
    ASSERT_TRUE(Add(R"({"RegionNumber": 4, "Polygon": [[0, 0], [960, 0], [960, 540]]})"));
    EXPECT_TRUE(fakes_.selections.empty()) << "a stored area needs no click";
    ASSERT_TRUE(areas_->CreateOneGarrisonArea(5, 255, 0, 0));
    EXPECT_EQ(fakes_.selections, std::vector<int>{1});
    // The first creation moved the selection to window 41, so this one finds its window selected
    // and leaves the list at one entry.
    ASSERT_TRUE(areas_->CreateOneGarrisonArea(6, 255, 0, 0));
    EXPECT_EQ(fakes_.selections, std::vector<int>{1}) << "selected once";
}

TEST_F(RadarGarrisonTest, TheTypeChoosesTheColour) {
    struct Case {
        const char* type;
        const char* color;
    };
    // The comparison is exact: lower-case "alarm" and the number 3 both get the colour of an
    // unknown type instead of being refused.
    const Case cases[] = {{"\"Alarm\"", "SetColor 0 255 255 0"}, {"\"HighAlarm\"", "SetColor 0 255 0 0"},
                          {"\"Shield\"", "SetColor 0 0 128 0"},   {"\"alarm\"", "SetColor 0 255 0 255"},
                          {"3", "SetColor 0 255 0 255"}};
    for (const Case& c : cases) {
        // The region number stays 1, so each pass replaces the area before it, and the newest
        // shape is the last one in the fakes.
        ASSERT_TRUE(Add(std::string(R"({"RegionNumber": 1, "Polygon": [[0, 0]], "Type": )") + c.type + "}"));
        EXPECT_EQ(fakes_.shapes.back()->calls.back(), c.color) << c.type;
    }
}

TEST_F(RadarGarrisonTest, AnExistingNumberIsReplacedAndBadTextIsRefused) {
    ASSERT_TRUE(Add(R"({"RegionNumber": 5, "Polygon": [[0, 0]]})"));
    ASSERT_TRUE(Add(R"({"RegionNumber": 6, "Polygon": [[0, 0]]})"));
    ASSERT_TRUE(Add(R"({"RegionNumber": 5, "Polygon": [[10, 10]]})"));
    EXPECT_TRUE(fakes_.shapes[0]->detached);
    EXPECT_FALSE(fakes_.shapes[1]->detached);
    EXPECT_EQ(fakes_.shapes[1]->calls.back(), "Select 0");  // the new shape is the selected one
    // Three shapes were created but two areas remain, because the second area 5 took the place of
    // the first.
    EXPECT_EQ(areas_->Layer()->Count(), 2u);
    EXPECT_FALSE(Add("{not json"));
    EXPECT_TRUE(Add(R"({"Polygon": [[0, 0]]})"));  // no number: nothing added, still true
    // Still three, so neither the unreadable text nor the entry without a number created a shape.
    EXPECT_EQ(fakes_.shapes.size(), 3u);
}

TEST_F(RadarGarrisonTest, ADrawnAreaIsReportedInTheFrameWithItsIndex) {
    ASSERT_TRUE(areas_->CreateOneGarrisonArea(9, 10, 20, 30));
    RecordingShape& shape = *fakes_.shapes.back();
    // An area created for drawing starts without data; its points first exist when the user
    // finishes.
    EXPECT_EQ(shape.data, "");
    ASSERT_TRUE(shape.Finish({{640, 360}, {320, 180}, {0, 0}}));
    const auto regions = texts_.EventParams("RadarRegion");
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0]["RegionNumber"], 9);
    // Window pixels times three: (640, 360) becomes (1920, 1080) and (320, 180) becomes (960,
    // 540).
    EXPECT_EQ(Foundation::WriteFastJson(regions[0]["Polygon"]), "[[1920,1080],[960,540],[0,0]]\n");
}

TEST_F(RadarGarrisonTest, ResetSelectAndDeleteActOnKnownAreas) {
    // Resetting an unknown area is the one call here that reports failure; selecting or deleting
    // an unknown number below answers true.
    EXPECT_FALSE(areas_->ResetOneGarrisonArea(1));
    ASSERT_TRUE(areas_->CreateOneGarrisonArea(1, 0, 0, 0));
    ASSERT_TRUE(areas_->CreateOneGarrisonArea(2, 0, 0, 0));
    EXPECT_TRUE(areas_->ResetOneGarrisonArea(1));
    EXPECT_EQ(fakes_.shapes[0]->calls.back(), "Redraw");
    EXPECT_TRUE(areas_->SelectOneGarrisonArea(1));
    EXPECT_EQ(fakes_.shapes[0]->calls.back(), "Select 1");
    EXPECT_EQ(fakes_.shapes[1]->calls.back(), "Select 0");
    EXPECT_TRUE(areas_->SelectOneGarrisonArea(7));
    // The current id follows the request even though no area has the number 7, so it must not be
    // taken as proof that such an area exists.
    EXPECT_EQ(areas_->Layer()->CurrentId(), 7);
    EXPECT_TRUE(areas_->DeleteOneGarrisonArea(2));
    EXPECT_TRUE(fakes_.shapes[1]->detached);
    EXPECT_TRUE(areas_->DeleteOneGarrisonArea(8));
    // Deleting 2 removed one area and deleting 8 changed nothing, which leaves area 1.
    EXPECT_EQ(areas_->Layer()->Count(), 1u);
}

TEST_F(RadarGarrisonTest, ActivatingAnotherWindowRemovesThePreviousAreas) {
    ASSERT_TRUE(areas_->CreateOneGarrisonArea(1, 0, 0, 0));
    ASSERT_TRUE(areas_->ActiveRadarGarrisonAreasConfig(1, 3, "/radar/map.jpg"));
    EXPECT_TRUE(fakes_.shapes[0]->detached);
    EXPECT_EQ(areas_->Layer()->Count(), 0u);
    EXPECT_EQ(areas_->Layer()->Window(), 41);
    // The default sector without map data: radius 100 around the window's centre.
    const CRadarGarrisonAreasConfig::Sector sector = areas_->SectorCopy();
    // Twice RadarMapView's own default of 50, so the areas depend on a default radius of their
    // own.
    EXPECT_EQ(sector.radius, 100);
    EXPECT_FLOAT_EQ(sector.radar.x, 320);
    EXPECT_FLOAT_EQ(sector.radar.y, 180);
}

// The page's activation answers once the radar's map parameters are back from the device's worker:
// true; false when a quit or a later activation came meanwhile (the later one is the one shown), when
// the login ended, or when the map did not come (then nothing is asked of the device).
TEST_F(RadarGarrisonTest, TheLaterActivationAnswersOnceTheRadarAnsweredAndFalseWhenEndedMeanwhile) {
    const struct {
        const char* what;
        // Run between the page's call and the release of the device's answer. It is a function so
        // that each case can interfere in its own way with an activation that is still waiting.
        std::function<void(int& id)> meanwhile;
        bool answer;
    } cases[] = {
        {"nothing", [](int&) {}, true},
        {"quit", [this](int&) { areas_->QuitRadarGarrisonAreasConfig(); }, false},
        {"login ended", [this](int&) { deviceCalls_->SetLoginHeld(false); }, false},
        {"no map", [this](int&) { fakes_.downloads = false; }, false},
    };
    // Raised before each call, so every case looks up its own reply and cannot be satisfied by an
    // earlier one.
    int id = 100;
    for (const auto& c : cases) {
        // The login and the download are put back at the start of each pass, because the case
        // before may have switched one of them off.
        deviceCalls_->SetLoginHeld(true);
        fakes_.downloads = true;
        Json::Value params;
        params["nodeIndex"] = 1;
        params["deviceID"] = 3;
        params["path"] = "/radar/map.jpg";
        const bool mapMissing = std::string(c.what) == "no map";
        if (mapMissing) {
            // This has to be set before the call: the download decides whether the device is asked
            // at all, so changing it afterwards would be too late.
            fakes_.downloads = false;
        }
        // Holding starts before the call, otherwise the device's work could finish before
        // `meanwhile` had a chance to step in.
        deviceCalls_->Hold(true);
        const int posted = deviceCalls_->Posted();
        HostTesting::DispatchCall(registries_, ++id, "ActiveRadarGarrisonAreasConfig", params);
        // Compared with the count taken just before, since the counter runs on over the cases: one
        // posted call normally, none when the map did not come.
        EXPECT_EQ(deviceCalls_->Posted() - posted, mapMissing ? 0 : 1) << c.what;
        if (!mapMissing) {
            EXPECT_TRUE(texts_.Reply(id).isNull()) << c.what << ": answered before the radar";
            c.meanwhile(id);
        }
        deviceCalls_->Hold(false);
        // Lets the waiting work finish. By now the quit or the ended login has happened, so the
        // answer below shows whether the completion noticed it.
        deviceCalls_->RunHeld();
        EXPECT_EQ(texts_.Reply(id)["result"], c.answer) << c.what;
    }
}

}  // namespace
