// The radar's configuration read from the device: the request texts, the tables kept, the queries'
// answers on missing keys, replies cut by the carrier's limit, and the guard lines parsed.
#include "media/analytics/radar/CRadarDataManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ModuleManager.h"
#include "framework/tests/HostTestKit.h"
#include "media/analytics/radar/tests/ScriptedCarrier.h"

namespace {

using RadarTesting::ScriptedCarrier;

// Shaped to test the reading: the radar point's 960.7 shows how a real is turned into a pixel, and
// the unknown key "Other" must not disturb the rest.
constexpr const char* kMapPara = R"({"params": {"table": [{"MapSize": {"Distance": 250.5,
    "PixelLine": [[100, 200], [400, 600]]}, "RadarCoordinate": {"RadarPixelPoint": [960.7, 540],
    "RadarDirectionAngle": 300}, "Other": 1}]}})";

class RadarDataTest : public ::testing::Test {
  protected:
    RadarDataTest() {
        registries_.FillContext(context_, &modules_);
        registries_.Signals().RegisterSignal("ImplComLoaded", &loaded_);
        devices_ = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries_);
        // The one device call the manager needs here. Whatever a test puts in the carrier's
        // replies comes back through it, and each request is recorded with its device id.
        devices_->TransmitInfoOf.bind(&carrier_, &ScriptedCarrier::TransmitInfoOf);
        manager_ = std::make_unique<Avcore::CRadarDataManager>(&context_);
        loaded_.Emit();
    }
    // The manager goes first, while the sets and the context it was built with still exist. Left
    // to member destruction, it would outlive the cleared interfaces.
    ~RadarDataTest() override {
        manager_.reset();
        registries_.ClearInterfaces();
    }

    ModuleManager modules_;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CSignal0<void> loaded_;
    // Kept so that a test can unbind TransmitInfoOf later and act out a device set without a
    // carrier.
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    ScriptedCarrier carrier_;
    std::unique_ptr<Avcore::CRadarDataManager> manager_;
};

TEST_F(RadarDataTest, EachFetchSendsItsRequestTextToTheDevice) {
    // An empty object is enough for a fetch to succeed: a fetch checks that the reply parses, not
    // that it holds the expected tables.
    carrier_.replies = {"{}", "{}", "{}"};
    EXPECT_TRUE(manager_->FetchMapPara(7));
    EXPECT_TRUE(manager_->FetchGuardLines(7));
    EXPECT_TRUE(manager_->FetchCaps(7));
    ASSERT_EQ(carrier_.requests.size(), 3u);
    EXPECT_EQ(carrier_.requests[0].first, 7);
    // The texts are compared character by character, so a change of spacing or key order fails
    // here even when the JSON means the same.
    EXPECT_EQ(carrier_.requests[0].second,
              "{\"method\":\"configManager.getConfig\",\"params\":{\"name\":\"MapPara\"}}");
    EXPECT_EQ(carrier_.requests[1].second,
              "{\"method\":\"configManager.getConfig\",\"params\":{\"name\":\"RadarGuardLine\"}}");
    EXPECT_EQ(carrier_.requests[2].second, "{\"method\":\"radarAdaptor.getCapsEx\",\"params\":{ \"Channel\": 0}}");
}

TEST_F(RadarDataTest, MapQueriesReadTheFirstTableElement) {
    carrier_.replies = {kMapPara};
    ASSERT_TRUE(manager_->FetchMapPara(1));
    double distance = 0;
    double direction = 0;
    Avcore::wpPoint start{}, end{}, radar{};
    ASSERT_TRUE(manager_->GetMapDistance(distance));
    ASSERT_TRUE(manager_->GetPixelLineStart(start));
    ASSERT_TRUE(manager_->GetPixelLineEnd(end));
    ASSERT_TRUE(manager_->GetRadarPixelPoint(radar));
    ASSERT_TRUE(manager_->GetRadarDirectionAngle(direction));
    EXPECT_DOUBLE_EQ(distance, 250.5);
    EXPECT_EQ(start.x, 100);
    EXPECT_EQ(start.y, 200);
    EXPECT_EQ(end.x, 400);
    EXPECT_EQ(end.y, 600);
    EXPECT_EQ(radar.x, 960);  // a real is truncated as an integer
    EXPECT_EQ(radar.y, 540);
    EXPECT_DOUBLE_EQ(direction, 300);
}

TEST_F(RadarDataTest, AnEmptyTableIsAFetchButEveryQueryFailsAndKeepsItsDefault) {
    const char* replies[] = {R"({"params": {"table": []}})", R"({"params": {}})", R"({"result": true})",
                             R"({"params": {"table": 3}})"};
    for (const char* reply : replies) {
        // The good reply is fetched first, so the queries below prove that the second fetch
        // replaced the earlier table. Starting without data, they would fail even if old values
        // were kept.
        carrier_.replies = {kMapPara, reply};
        ASSERT_TRUE(manager_->FetchMapPara(1));
        EXPECT_TRUE(manager_->FetchMapPara(1)) << reply;
        double distance = -1;
        double direction = -1;
        // One point serves all three point queries; its x still being -1 at the end shows that
        // none of them wrote to it before failing.
        Avcore::wpPoint point{-1, -1};
        EXPECT_FALSE(manager_->GetMapDistance(distance)) << reply;
        EXPECT_FALSE(manager_->GetPixelLineStart(point));
        EXPECT_FALSE(manager_->GetPixelLineEnd(point));
        EXPECT_FALSE(manager_->GetRadarPixelPoint(point));
        EXPECT_FALSE(manager_->GetRadarDirectionAngle(direction));
        EXPECT_EQ(distance, -1);
        EXPECT_EQ(direction, -1);
        EXPECT_EQ(point.x, -1);
    }
}

TEST_F(RadarDataTest, AReplyCutAtTheLimitFailsAndEmptiesOnlyItsOwnValue) {
    // The capabilities are loaded before the map fetch that fails, so the range and angle checked
    // at the end show that a failed fetch clears its own value and leaves the others alone.
    carrier_.replies = {R"({"params": {"DetectionRange": 20000, "DetectionAngle": 9999}})", kMapPara};
    ASSERT_TRUE(manager_->FetchCaps(1));
    ASSERT_TRUE(manager_->FetchMapPara(1));
    // A valid map reply of more than 1,023 bytes: the carrier cuts it and the rest fails to parse.
    std::string longReply = R"({"params": {"table": [{"MapSize": {"Distance": 5}, "Pad": ")";
    // The 1,100 filler characters alone pass the 1,023 byte limit, so the cut falls inside the
    // string and leaves it unclosed.
    longReply += std::string(1100, 'x') + "\"}]}}";
    carrier_.replies = {longReply};
    EXPECT_FALSE(manager_->FetchMapPara(1));
    double distance = 0;
    // The distance of 250.5 from the earlier fetch is gone too: after a failure there is no old
    // value to fall back on.
    EXPECT_FALSE(manager_->GetMapDistance(distance));
    int range = 0;
    int angle = 0;
    EXPECT_TRUE(manager_->GetDetectionRange(range));
    EXPECT_TRUE(manager_->GetDetectionAngle(angle));
    EXPECT_EQ(range, 20000);
    EXPECT_EQ(angle, 9999);
    // The same text under the guard lines' limit of 4,095 parses.
    carrier_.replies = {longReply};
    EXPECT_TRUE(manager_->FetchGuardLines(1));
}

TEST_F(RadarDataTest, NoCarrierOrNoReplyIsAFailedFetch) {
    EXPECT_FALSE(manager_->FetchCaps(1));  // the carrier answers nothing
    devices_->TransmitInfoOf.clear();
    EXPECT_FALSE(manager_->FetchMapPara(1));
    // The fetch without a reply still sent its request, while the one after the carrier was
    // unbound sent nothing, hence one and not two.
    EXPECT_TRUE(carrier_.requests.size() == 1u);
}

TEST_F(RadarDataTest, GuardLinesAreParsedInOrder) {
    // Starts with one element to show that a failed query empties the caller's list rather than
    // leaving stale lines in it.
    std::vector<Avcore::RadarGuardLine> lines(1);
    EXPECT_FALSE(manager_->GetGuardLines(lines));
    EXPECT_TRUE(lines.empty());
    // The lines sit one level deeper than the map's data: the table's first element is itself the
    // array of lines.
    carrier_.replies = {R"({"params": {"table": [[
        {"Name": "gate", "Direction": "LeftToRight", "LineType": "CrossLineDetection", "Enable": true,
         "Polygon": [[0, 8192], [4096, 10], [8192, 0]]},
        {"Name": null, "Direction": "Enter", "LineType": "Region", "Enable": 0}]]}})"};
    ASSERT_TRUE(manager_->FetchGuardLines(3));
    ASSERT_TRUE(manager_->GetGuardLines(lines));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Name, "gate");
    EXPECT_EQ(lines[0].Direction, "LeftToRight");
    EXPECT_EQ(lines[0].LineType, "CrossLineDetection");
    EXPECT_TRUE(lines[0].Enable);
    ASSERT_EQ(lines[0].Polygon.size(), 3u);
    EXPECT_EQ(lines[0].Polygon[1].x, 4096);
    EXPECT_EQ(lines[0].Polygon[1].y, 10);
    // A null name reads as empty text, the number 0 reads as false and an absent polygon as no
    // points, so an incomplete line is kept rather than dropped.
    EXPECT_EQ(lines[1].Name, "");
    EXPECT_EQ(lines[1].Direction, "Enter");
    EXPECT_FALSE(lines[1].Enable);
    EXPECT_TRUE(lines[1].Polygon.empty());
}

}  // namespace
