/*
 * Tests drive map calibration through the page's calls and check what reaches the map parser, the
 * picture player and the point editor. A fake parser is bound into the shared parser set, which
 * the control calls for sizes, conversions and geographic positions. A map path runs through the
 * folder check, the size query and the conversion to a JPEG before the picture is shown; other
 * pictures skip the parser. Points come in on a grid of 0 to 8191 or as longitude and latitude,
 * are held as window pixels, and go back to the page as events after a click. The view has to be
 * enabled first, as without a handler each call gives only its default answer.
 */
#include "media/calibration/CTIFFCalibrateCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/ITIFFParserSet.h"
#include "media/calibration/tests/CalibrationHost.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "platform/RunFolder.h"

namespace {

using namespace CalibrationTesting;

constexpr int kMapWindow = 7;

// The map parser a test fills: picture sizes by path, conversions and geographic answers noted.
struct FakeMapParser {
    // A path without an entry makes Size fail, which stands for a map that cannot be read. The
    // lookup minds capitals.
    std::map<std::string, std::pair<int, int>> sizes;
    // Sizes, conversions, checks and logs are noted here in call order. GeoToGrid and GridToGeo
    // leave no entry, so an empty list says nothing about those two.
    std::vector<std::string> calls;
    bool convertOk = true;
    // Check hands out a pointer into this string, so it is a member and must not change while that
    // pointer is in use.
    std::string checked = "checked";

    bool Size(const char* path, int* width, int* height) {
        calls.push_back(std::string("size ") + path);
        auto found = sizes.find(path);
        // Width and height stay untouched on failure, so a caller must look at the result first.
        if (found == sizes.end()) return false;
        *width = found->second.first;
        *height = found->second.second;
        return true;
    }
    bool Convert(const char* from, const char* to, const char* format, int width, int height, const char* extra) {
        calls.push_back(std::string("convert ") + from + " " + to + " " + format + " " + std::to_string(width) + " " +
                        std::to_string(height) + " [" + extra + "]");
        return convertOk;
    }
    const char* Check(int node, const char* config) {
        calls.push_back("check " + std::to_string(node) + " " + config);
        return checked.c_str();
    }
    int SaveLog(const char* path) {
        calls.push_back(std::string("log ") + path);
        // Differs from the 1 given without a handler and the 0 of a refused path, so a test can
        // tell that the answer came from the parser.
        return 7;
    }
    bool GeoToGrid(const char*, wpRect, double lng, double, float* x, float* y) {
        // A negative longitude plays the point that lies off the map. Otherwise x is the longitude
        // times 100, so 40.5 gives grid 4050, and the latitude is ignored.
        if (lng < 0) return false;
        *x = static_cast<float>(lng * 100);
        *y = 4095;
        return true;
    }
    // East grows with x, north with y, over the picture rectangle.
    bool GridToGeo(const char* path, wpRect rect, float x, float y, double* lng, double* lat) {
        // Fails without a map path or with an empty rectangle. The x and y are window pixels: 500
        // gives a longitude of 120.5.
        if (std::string(path).empty() || rect.right <= rect.left) return false;
        *lng = 120.0 + x / 1000.0;
        *lat = 30.0 + y / 1000.0;
        return true;
    }
    // The slots keep a pointer to this object, so it must outlive the calls made through the set.
    // Slots not bound here stay empty, which the VerifyCalibrate check relies on.
    void Fill(Partsdeck::ITIFFParserSet& set) {
        set.GetImageSize.bind(this, &FakeMapParser::Size);
        set.ConvertImage.bind(this, &FakeMapParser::Convert);
        set.CheckAlgCalibrate.bind(this, &FakeMapParser::Check);
        set.SaveAlgLog.bind(this, &FakeMapParser::SaveLog);
        set.GeoToGrid.bind(this, &FakeMapParser::GeoToGrid);
        set.GridToGeo.bind(this, &FakeMapParser::GridToGeo);
    }
};

class MapCalibrationTest : public CalibrationHost {
  protected:
    // The set is shared with the control: filling it here, or replacing its contents later through
    // parserSet_, changes what the control can call.
    void LoadObjects() override {
        parserSet_ = RegisterEmpty<Partsdeck::ITIFFParserSet>();
        parser_.Fill(*parserSet_);
        pictures_ = Load<Avcore::CPicturePlayerCtrl>();
        control_ = Load<Avcore::CTIFFCalibrateCtrl>();
    }
    void SetUp() override {
        CalibrationHost::SetUp();
        // The maps' folder and the logs' folder are the page's.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            folder_ + "/settings.json", std::vector<std::string>{"/maps", folder_});
        display.windowIds[{0, 0}] = kMapWindow;
        // Twice as wide as high, so x and y scale differently and a swap of the two would show.
        display.rects[kMapWindow] = wpRect{0, 0, 1000, 500};
        // Odd on both sides, so that halving shows how the fraction is handled.
        parser_.sizes["/maps/map.tif"] = {3001, 1001};
        parser_.sizes["/maps/MAP.TIF"] = {800, 600};
    }
    bool Enable(bool on) { return Call("EnableTIFFCalibrate", Params({{"viewIndex", 0}, {"enable", on}})).asBool(); }
    Json::Value Show(const std::string& path, int mode = 1) {
        return Call("ShowCalibImage", Params({{"viewIndex", 0}, {"mode", mode}, {"path", path}}));
    }
    Json::Value WithConfig(const char* method, const std::string& config, int view = 0) {
        return Call(method, Params({{"viewIndex", view}, {"config", config}}));
    }
    // The window may have no player yet, so the pointer is tested before it is asked.
    bool Shown() {
        return pictures_->PlayerOf(kMapWindow) != nullptr && pictures_->PlayerOf(kMapWindow)->IsShown();
    }

    // The page folders stay in force until the host has taken down the controllers.
    void TearDown() override {
        CalibrationHost::TearDown();
        pageFolders_.reset();
    }

    // Declared before folder_, because members are initialised in this order and folder_ reads its
    // path.
    const platform::RunFolder own_{"map-calibration"};
    const std::string folder_ = own_.Path().string();
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    FakeMapParser parser_;
    Foundation::CSharedPtr<Partsdeck::ITIFFParserSet> parserSet_;
    Avcore::CPicturePlayerCtrl* pictures_ = nullptr;
    Avcore::CTIFFCalibrateCtrl* control_ = nullptr;
};

TEST_F(MapCalibrationTest, AMapIsConvertedToAHalfSizePictureBesideIt) {
    ASSERT_TRUE(Enable(true));
    ASSERT_TRUE(Show("/maps/map.tif").asBool());
    ASSERT_EQ(parser_.calls.size(), 2u);
    EXPECT_EQ(parser_.calls[0], "size /maps/map.tif");
    // 3001 / 2 and 1001 / 2 lose their halves and give 1500 and 500. The target keeps the folder
    // and name and only changes the extension.
    EXPECT_EQ(parser_.calls[1], "convert /maps/map.tif /maps/map.JPEG JPEG 1500 500 []");
    EXPECT_TRUE(Shown());
}

TEST_F(MapCalibrationTest, PicturesThatAreNoMapShowDirectlyAndCapitalsCount) {
    ASSERT_TRUE(Enable(true));
    ASSERT_TRUE(Show("/maps/map.png").asBool());
    EXPECT_TRUE(parser_.calls.empty());
    EXPECT_TRUE(Shown());
    ASSERT_TRUE(Show("/maps/MAP.TIF").asBool());
    ASSERT_EQ(parser_.calls.size(), 2u);
    EXPECT_EQ(parser_.calls[1], "convert /maps/MAP.TIF /maps/MAP.JPEG JPEG 400 300 []");
    // A name without an extension gets .JPEG appended instead of replaced.
    EXPECT_EQ(Avcore::JpegPathOfMap("/maps/plain"), "/maps/plain.JPEG");
    EXPECT_TRUE(Avcore::IsMapPicture("a.TIFF"));
    // Only the end of the path decides; ".tif" in the name of a folder does not make a map.
    EXPECT_FALSE(Avcore::IsMapPicture("/x.tif.d/map"));
    // The empty path hides the picture.
    ASSERT_TRUE(Show("").asBool());
    EXPECT_FALSE(Shown());
}

TEST_F(MapCalibrationTest, AMapTheParserCannotReadOrConvertIsFalse) {
    ASSERT_TRUE(Enable(true));
    EXPECT_FALSE(Show("/maps/unknown.tif").asBool());
    parser_.convertOk = false;
    EXPECT_FALSE(Show("/maps/map.tif").asBool());
    // Neither failure leaves a picture behind: the player is not reached unless both the size and
    // the conversion succeed.
    EXPECT_FALSE(Shown());
    // Without a parser (the running system has none) the map cannot be shown either.
    *parserSet_ = Partsdeck::ITIFFParserSet{};
    EXPECT_FALSE(Show("/maps/map.tif").asBool());
}

TEST_F(MapCalibrationTest, AddedPointsGoFromTheGridToThePixelsOfTheWindow) {
    ASSERT_TRUE(Enable(true));
    ASSERT_TRUE(WithConfig("AddPnt", R"({"params": [{"x": 8191, "y": 0, "id": 3}]})").asBool());
    // A reference to the editor's own list, so the later checks see each change without asking
    // again.
    const auto& points = control_->HandlerOf(0)->Editor().Points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].id, 3);
    EXPECT_FLOAT_EQ(points[0].x, 1000);
    EXPECT_FLOAT_EQ(points[0].y, 0);
    // Geographic points are placed by the parser; one it cannot place ends the list there.
    ASSERT_TRUE(WithConfig("AddPnt", R"({"params": [
        {"type": 1, "lng": 40.5, "lat": 1.5, "id": 4, "color": [255, 0, 0], "tagID": "gate"},
        {"type": 1, "lng": -1.0, "lat": 1.5, "id": 5},
        {"x": 100, "y": 100, "id": 6}]})").asBool());
    // Points 4 and 3 remain. Point 5 has a negative longitude and ends the list, so point 6 is not
    // placed although its own position is valid, while point 4, placed before it, stays.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].id, 4);
    // 4050 * 1000 / 8191 + 0.5 is 494.94, cut to 494.
    EXPECT_FLOAT_EQ(points[0].x, static_cast<float>(std::trunc(4050.0 * 1000 / 8191 + 0.5)));
    EXPECT_FLOAT_EQ(points[0].colour[0], 255);
    // The page sends three colour components; the fourth is filled in as 1.
    EXPECT_FLOAT_EQ(points[0].colour[3], 1.0f);
    EXPECT_STREQ(points[0].label, "gate");
    // Bad texts change nothing and still answer true.
    for (const char* bad : {"", "not json", R"({"params": 3})"}) {
        EXPECT_TRUE(WithConfig("AddPnt", bad).asBool());
    }
    EXPECT_EQ(points.size(), 2u);
    // Deletion goes by id: the position given is 0,0 while point 3 stands at 1000,0.
    ASSERT_TRUE(WithConfig("DeletePnt", R"({"params": [{"x": 0, "y": 0, "id": 3}]})").asBool());
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(Call("DeleteAllPnt", Params({{"viewIndex", 0}})).asBool());
    EXPECT_TRUE(points.empty());
}

TEST_F(MapCalibrationTest, QueriesAnswerOnlyForConvertedPoints) {
    ASSERT_TRUE(Enable(true));
    EXPECT_EQ(WithConfig("QueryPntLngLat", R"({"points": []})").asString(), "");
    EXPECT_EQ(WithConfig("QueryPntLngLat", "nonsense").asString(), "");
    // The second point has no map path, so the parser refuses it. It is left out of the answer,
    // while the result as a whole stays true.
    const std::string answer = WithConfig("QueryPntLngLat", R"({"gpsPnts": [
        {"x": 8191, "y": 0, "tiffPath": "/maps/map.tif", "id": "a"},
        {"x": 1, "y": 1, "tiffPath": "", "id": 2}]})").asString();
    Json::Value parsed;
    ASSERT_TRUE(Json::Reader().parse(answer, parsed));
    EXPECT_TRUE(parsed["result"].asBool());
    ASSERT_EQ(parsed["gpsPnts"].size(), 1u);
    // Grid 8191 is pixel 1000 of the window, and 120 + 1000 / 1000 gives 121.
    EXPECT_DOUBLE_EQ(parsed["gpsPnts"][0]["lng"].asDouble(), 121.0);
    EXPECT_EQ(parsed["gpsPnts"][0]["id"].asString(), "a");
}

TEST_F(MapCalibrationTest, ViewsWithoutHandlerAnswerTheirDefaults) {
    // Without a handler the answer is 1, and the parser is not called.
    EXPECT_EQ(Call("SaveAlgLog", Params({{"viewIndex", 0}, {"path", folder_ + "/log"}})).asInt(), 1);
    EXPECT_FALSE(Show("/maps/map.png").asBool());
    EXPECT_FALSE(WithConfig("AddPnt", R"({"params": []})").asBool());
    EXPECT_EQ(WithConfig("QueryPntLngLat", R"({"gpsPnts": []})").asString(), "");
    EXPECT_EQ(WithConfig("AlgCalibrate", "{}").asString(), "");
    EXPECT_TRUE(parser_.calls.empty());
    ASSERT_TRUE(Enable(true));
    // An empty config is answered with an empty text before the parser is asked, even in an
    // enabled view.
    EXPECT_EQ(WithConfig("CheckAlgCalibrate", "").asString(), "");
    EXPECT_TRUE(parser_.calls.empty());
    EXPECT_EQ(WithConfig("CheckAlgCalibrate", "{\"a\":1}").asString(), "checked");
    // The node passed to the parser is the window of the view, 7, not the view index 0.
    EXPECT_EQ(parser_.calls.back(), "check 7 {\"a\":1}");
    EXPECT_EQ(Call("SaveAlgLog", Params({{"viewIndex", 0}, {"path", folder_ + "/log"}})).asInt(), 7);
    // An empty slot has no text.
    EXPECT_EQ(WithConfig("VerifyCalibrate", "{}").asString(), "");
}

TEST_F(MapCalibrationTest, MapsAndLogsOutsideThePageFoldersAreRefusedBeforeTheParserSeesThem) {
    ASSERT_TRUE(Enable(true));
    // The fake knows this map, so the refusals below cannot come from a failed size query.
    parser_.sizes["/elsewhere/map.tif"] = {3001, 1001};
    EXPECT_FALSE(Show("/elsewhere/map.tif").asBool());
    // The path begins with the allowed folder but leaves it through "..", so comparing the
    // beginning of the text would not be enough.
    EXPECT_FALSE(Show("/maps/../elsewhere/map.tif").asBool());
    // The first point is good by itself. All paths are checked before a point is placed, so one
    // bad path refuses the whole list, unlike a point the parser cannot place, which keeps those
    // before it.
    EXPECT_FALSE(WithConfig("AddPnt", R"({"params": [{"x": 1, "y": 1, "id": 1},
        {"type": 1, "lng": 40.5, "lat": 1.5, "id": 2, "tiffPath": "/elsewhere/map.tif"}]})").asBool());
    EXPECT_TRUE(control_->HandlerOf(0)->Editor().Points().empty()) << "no point of the refused list is placed";
    EXPECT_FALSE(WithConfig("DeletePnt", R"({"params": [{"type": 1, "id": 2, "tiffPath": "/elsewhere/map.tif"}]})").asBool());
    EXPECT_EQ(WithConfig("QueryPntLngLat", R"({"gpsPnts": [{"x": 1, "y": 1, "tiffPath": "/elsewhere/map.tif", "id": 1}]})")
                  .asString(),
              "");
    EXPECT_EQ(Call("SaveAlgLog", Params({{"viewIndex", 0}, {"path", "/elsewhere/log"}})).asInt(), 0);
    EXPECT_TRUE(parser_.calls.empty());
    // A point of the plain grid names no map and is placed as before.
    EXPECT_TRUE(WithConfig("AddPnt", R"({"params": [{"x": 1, "y": 1, "id": 1, "tiffPath": "/elsewhere/map.tif"}]})").asBool());
}

TEST_F(MapCalibrationTest, DisablingTwiceIsTrueAndLeavesTheWindow) {
    ASSERT_TRUE(Enable(true));
    // Enabling puts two handlers on the window, and disabling has to take both away again; the
    // second disabling finds nothing and still answers true.
    EXPECT_EQ(display.handlers[kMapWindow].size(), 2u);
    EXPECT_TRUE(Enable(false));
    EXPECT_TRUE(display.handlers[kMapWindow].empty());
    EXPECT_TRUE(Enable(false));
    EXPECT_TRUE(display.handlers[kMapWindow].empty());
}

TEST_F(MapCalibrationTest, AClickedPointIsReportedWithItsGeographicPositionOnAMap) {
    ASSERT_TRUE(Enable(true));
    // The map shown last is the one used for the longitude and latitude in the event, so it is
    // shown before the click.
    ASSERT_TRUE(Show("/maps/map.tif").asBool());
    // Grid 0,0 leaves the point pending, so the click below places it.
    ASSERT_TRUE(WithConfig("AddPnt", R"({"params": [{"x": 0, "y": 0, "id": 9}]})").asBool());
    const wpRect area{0, 0, 1000, 500};
    ClearTexts();
    ASSERT_TRUE(Mouse(kMapWindow, 5, 500, 250, area));
    Mouse(kMapWindow, 6, 500, 250, area);
    const std::vector<Json::Value> sent = Events("TIFFCalibrationData");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["id"].asInt(), 9);
    // Sent as an unrounded number, 4095.5 here, where manual calibration reports the whole number
    // 4095.
    EXPECT_DOUBLE_EQ(sent[0]["x"].asDouble(), 500.0 * 8191 / 1000);
    EXPECT_DOUBLE_EQ(sent[0]["y"].asDouble(), 250.0 * 8191 / 500);
    // Worked out from the pixels of the click: 120 + 500 / 1000 and 30 + 250 / 1000.
    EXPECT_DOUBLE_EQ(sent[0]["lng"].asDouble(), 120.5);
    EXPECT_DOUBLE_EQ(sent[0]["lat"].asDouble(), 30.25);
}

}  // namespace
