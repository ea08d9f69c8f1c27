// The adaptor's region clip and analysis shapes over the real rule shape editor: clips are real
// "RegionClip" shapes that leave their window and draw signal when ended and are deleted once by
// their owner; the editor's events of a clip and of a polygon drawn through the older methods
// reach the older page in their older forms.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "adaptor/CRegionClip.h"
#include "adaptor/CVideoAnalyse.h"
#include "framework/CSignal.h"
#include "interfaces/ICustomerInfoSet.h"
#include "rules/shapes/CRegionClip.h"
#include "rules/shapes/ShapeTypeRegistry.h"
#include "rules/shapes/tests/LineShapeHost.h"

namespace {

// The editor's clip, counting its deletions.
class CountedRegionClip final : public Rulepen::CRegionClip {
  public:
    using CRegionClip::CRegionClip;
    // The count outlives the shapes, so a test can see that a clip was deleted without holding a
    // pointer to it.
    ~CountedRegionClip() override { ++deletions; }
    static inline std::atomic<int> deletions{0};
};

struct Heard {
    std::string name;
    std::vector<int> ints;
    std::string text;
};

class TilebridgeEditorTest : public RulepenTesting::LineShapeHost {
  protected:
    // The counting class takes the editor's type name before a clip is made, so clips created by
    // that name are counted. The listener, the web type signal and the customer info are in place
    // before the two load signals go out, because the loaded objects may look for them then.
    void SetUp() override {
        LineShapeHost::SetUp();
        Rulepen::ShapeTypeRegistry::Instance().Register("RegionClip",
                                                        &Rulepen::CreateShapeOf<CountedRegionClip>);
        // The counter is static and keeps its value from one test to the next, so each test starts
        // it at zero.
        CountedRegionClip::deletions = 0;
        // A clip of 1280 x 720 therefore covers two thirds of the picture each way, which the
        // centring test relies on.
        players_.pictureSizes[kPlayer] = {1920, 1080};
        players_.active[kNode] = kPlayer;
        players_.playStates[kPlayer] = 2;
        display_.selected = kNode;

        context_.InvokePageListener.bind(this, &TilebridgeEditorTest::OnListener);
        registries_.Signals().RegisterSignal("WebTypeSignal", &webTypeSignal_);
        customerInfo_ = RegisterEmpty<Partsdeck::ICustomerInfoSet>();
        customerInfo_->GetWebType.bind(this, &TilebridgeEditorTest::WebType);
        clips_ = Load<Tilebridge::CRegionClip>();
        analyse_ = Load<Tilebridge::CVideoAnalyse>();
        signals_.interfaceInstantiation.Emit();
        signals_.implComLoaded.Emit();
    }
    void TearDown() override {
        // The release signal goes out while the host still stands. In the test that emits it
        // itself this is the second one, so the release has to bear being repeated.
        signals_.implComPreRelease.Emit();
        LineShapeHost::TearDown();
        // The registry is shared by the whole process. Without putting the plain clip back, later
        // tests in the same program would go on creating the counting one.
        Rulepen::ShapeTypeRegistry::Instance().Register("RegionClip",
                                                        &Rulepen::CreateShapeOf<Rulepen::CRegionClip>);
    }

    // The web type signal carries no value, so a listener has to ask here for the type it
    // announces.
    const char* WebType() { return "gen4.0"; }
    // Keeps one call of the older page listener. Integers are gathered in argument order and the
    // last text wins; arguments of other types are dropped, and a null name or text is kept as an
    // empty string.
    void OnListener(const char* name, PageListenerArg* args, int count) {
        Heard heard;
        heard.name = name == nullptr ? "" : name;
        for (int i = 0; i < count; ++i) {
            if (args[i].type == 5) {
                int32_t value = 0;
                // The bytes of the slot are copied as they lie, not converted as a number.
                std::memcpy(&value, &args[i].value, sizeof(value));
                heard.ints.push_back(value);
            } else if (args[i].type == 12) {
                // Here the slot holds the address of the text. The text is copied, so the record
                // doesn't depend on the caller's buffer after the call.
                const char* text = reinterpret_cast<const char*>(static_cast<std::intptr_t>(args[i].value));
                heard.text = text == nullptr ? "" : text;
            }
        }
        heard_.push_back(heard);
    }

    // The four edges stay 0 in each call, so width and height alone tell the calls apart. The
    // tests expect 0 when a clip was started and -1 when none was.
    Json::Value Clip(int width, int height) {
        Json::Value params(Json::objectValue);
        for (const char* name : {"left", "top", "right", "buttom"}) {
            params[name] = 0;
        }
        params["width"] = width;
        params["height"] = height;
        return Call("RegionClip", params);
    }
    size_t HandlersOfTheWindow() { return display_.table.HandlersOf(kNode).size(); }
    // The editor's events as the page host hands them to the adaptor: here straight to the
    // analysis-shape object's converter.
    void ConvertEvents() {
        for (const Json::Value& params : Events("VideoAnalyzeConfig")) {
            analyse_->OnVideoAnalyzeConfig(params);
        }
        // Clearing keeps a second call from converting the same events again, so a test that needs
        // the raw events must read them before this.
        ClearTexts();
    }

    Foundation::CSignal0<> webTypeSignal_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Tilebridge::CRegionClip* clips_ = nullptr;
    Tilebridge::CVideoAnalyse* analyse_ = nullptr;
    std::vector<Heard> heard_;
};

TEST_F(TilebridgeEditorTest, ReplacedAndEndedClipsLeaveTheWindowAndAreDeletedOnce) {
    EXPECT_EQ(Clip(1280, 720), 0);
    EXPECT_EQ(players_.Connections(kPlayer), 1u);
    EXPECT_EQ(HandlersOfTheWindow(), 1u);
    // The second clip replaces the first: one deletion, and still one draw connection and one
    // window handler rather than two.
    EXPECT_EQ(Clip(640, 360), 0);
    EXPECT_EQ(CountedRegionClip::deletions.load(), 1);
    EXPECT_EQ(players_.Connections(kPlayer), 1u);
    EXPECT_EQ(HandlersOfTheWindow(), 1u);
    // An empty size starts no clip and answers -1, but it still ends the running one, so the count
    // goes from 1 to 2.
    EXPECT_EQ(Clip(0, 0), -1);
    EXPECT_EQ(CountedRegionClip::deletions.load(), 2);
    EXPECT_EQ(players_.Connections(kPlayer), 0u);
    EXPECT_EQ(HandlersOfTheWindow(), 0u);
    // Nothing of them is left to draw or to delete again.
    DrawOnce();
    // Work put off until later runs here, so a late second deletion would show in the count below.
    RunPosted();
    EXPECT_EQ(Clip(0, 0), -1);
    EXPECT_EQ(CountedRegionClip::deletions.load(), 2);
}

TEST_F(TilebridgeEditorTest, FailedCallEndsTheClipAndTheReleaseEndsTheLastOne) {
    EXPECT_EQ(Clip(1280, 720), 0);
    // With no window selected the new clip can't start, yet the old one must not stay behind: the
    // call answers -1 and the count is 1.
    display_.selected = -1;
    EXPECT_EQ(Clip(1280, 720), -1);
    EXPECT_EQ(CountedRegionClip::deletions.load(), 1);
    display_.selected = kNode;
    EXPECT_EQ(Clip(1280, 720), 0);
    signals_.implComPreRelease.Emit();
    EXPECT_EQ(CountedRegionClip::deletions.load(), 2);
    EXPECT_EQ(players_.Connections(kPlayer), 0u);
}

TEST_F(TilebridgeEditorTest, ClipIsCentredAndItsDragBecomesRegionChanged) {
    EXPECT_EQ(Clip(1280, 720), 0);
    // Loaded at once on the playing video: two thirds of the picture, about its middle.
    std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["markedName"], "clipShape");
    const Json::Value data = events[0]["data"];
    // Coordinates run from 0 to 8191 whatever the picture size, so the middle is about 4095. The
    // width is 1280 / 1920 of 8191, about 5460; the margins allow for rounding.
    EXPECT_NEAR((data[0][0].asInt() + data[1][0].asInt()) / 2, 4095, 20) << data.toStyledString();
    EXPECT_NEAR((data[0][1].asInt() + data[1][1].asInt()) / 2, 4095, 20) << data.toStyledString();
    EXPECT_NEAR(data[1][0].asInt() - data[0][0].asInt(), 8191 * 2 / 3, 30) << data.toStyledString();
    ClearTexts();

    // The drag goes 40 to the right, so the left edge must grow. The texts were cleared before it,
    // so what is converted below comes from the drag and not from the first load.
    Drag(480, 270, 520, 290);
    events = Events("VideoAnalyzeConfig");
    ASSERT_FALSE(events.empty());
    const Json::Value moved = events.back()["data"];
    EXPECT_EQ(events.back()["markedName"], "clipShape");
    EXPECT_GT(moved[0][0].asInt(), data[0][0].asInt());
    ConvertEvents();
    ASSERT_FALSE(heard_.empty());
    EXPECT_EQ(heard_.back().name, "RegionChanged");
    // The older call flattens the two corners behind a leading 0: left, top, right, bottom.
    EXPECT_EQ(heard_.back().ints, (std::vector<int>{0, moved[0][0].asInt(), moved[0][1].asInt(),
                                                    moved[1][0].asInt(), moved[1][1].asInt()}));
    for (const Heard& each : heard_) {
        EXPECT_EQ(each.name, "RegionChanged");
    }
}

TEST_F(TilebridgeEditorTest, OlderPageDrawsAPolygonThroughTheEditor) {
    webTypeSignal_.Emit();
    Json::Value flag(Json::objectValue);
    flag["flag"] = true;
    EXPECT_EQ(Call("EnableVideoAnalyseModule", flag), true);
    EXPECT_FALSE(analyse_->ContainerId().empty());
    Json::Value create(Json::objectValue);
    create["winID"] = 0;
    create["eventName"] = "Cross";
    create["shapeType"] = "Polygon";
    create["makedName"] = "Polygon";
    create["data"] = "";
    create["param"] = "";
    // The answer is the new shape's ID, which the later calls and events use.
    EXPECT_EQ(Call("CreateMainVideoAnalyseShape", create), 1);
    ClearTexts();

    for (const auto& [x, y] : {std::pair{100, 100}, std::pair{400, 120}, std::pair{380, 400}}) {
        Click(x, y);
    }
    // The right press closes the polygon without adding a point, so three clicks leave three
    // points.
    RightPress();
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_FALSE(events.empty());
    const Json::Value done = events.back();
    EXPECT_EQ(done["shapeID"], "1");
    EXPECT_EQ(done["curState"], 3);

    Json::Value shape(Json::objectValue);
    shape["shapeID"] = 1;
    Json::Value config;
    // The answer is JSON in a string, so it is parsed before its points are compared with those of
    // the last event.
    ASSERT_TRUE(Foundation::ParseJson(Call("GetVideoAnalyseShapeConfigData", shape).asString(), config));
    EXPECT_EQ(config["Polygon"], done["data"]) << config.toStyledString();
    EXPECT_EQ(config["Polygon"].size(), 3u);

    ConvertEvents();
    ASSERT_FALSE(heard_.empty());
    Json::Value older;
    // The older form has the same listener name as the editor's event, so the name alone doesn't
    // tell them apart. The keys of the text do, and the shape ID, "1" in the editor's event, is a
    // number here.
    ASSERT_TRUE(Foundation::ParseJson(heard_.back().text, older)) << heard_.back().text;
    EXPECT_EQ(heard_.back().name, "VideoAnalyzeConfig");
    EXPECT_EQ(older["EventName"], "Cross");
    EXPECT_EQ(older["EventParam"]["ShapeName"], "Polygon");
    EXPECT_EQ(older["EventParam"]["ShapeID"], 1);
    EXPECT_EQ(older["EventParam"]["ShapeState"], 3);
}

}  // namespace
