// Every rule type's part goes from JSON to the record bytes at its offsets and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdkshelf/scenekit/Commands.h"
#include "sdkshelf/scenekit/ScenekitApi.h"
#include "sdkshelf/scenekit/tests/RecordBytes.h"

namespace {

using namespace ScenekitTest;

// Selects how a member is written into the JSON and how it is read back from the record: a 32-bit
// number, a counted list of points, or a string.
enum class Kind { Int, Polygon, Text };

// A member of a rule part: for a polygon, offset is where its count lies and the points follow
// at pointsOffset.
struct PartMember {
    const char* key;
    Kind kind;
    int offset;
    int pointsOffset = 0;
    // The most points the test may give a polygon. A full list takes 30 * 8 = 240 bytes, which is
    // why points at 8 are followed by the next member at 248. Int and Text members do not use this
    // value for their checks.
    int room = 30;
};

struct RuleTypeCase {
    const char* type;
    // Offset of the type's part from the start of the rule record; the member offsets are relative
    // to it.
    int part;
    std::vector<PartMember> members;
};

PartMember Int(const char* key, int offset) {
    return PartMember{key, Kind::Int, offset};
}
PartMember Poly(const char* key, int count, int points, int room = 30) {
    return PartMember{key, Kind::Polygon, count, points, room};
}

std::vector<RuleTypeCase> RuleTypeCases() {
    std::vector<RuleTypeCase> cases;
    // Turns one row into one case per type name. Types in the same row share the part offset and
    // the member layout, so a type with a different layout needs a row of its own.
    const auto add = [&cases](std::initializer_list<const char*> types, int part,
                              std::vector<PartMember> members) {
        for (const char* type : types) {
            cases.push_back(RuleTypeCase{type, part, members});
        }
    };
    add({"CrossLineDetection", "SpilledMaterialDetection", "ClimbDetection"}, 2448,
        {Int("Direction", 0), Poly("DetectLine", 4, 8)});
    // Two polygons in a row: the first has its count at 4 and its points from 8 to 247, so the
    // second has its count at 248 and its points from 252.
    add({"CrossFenceDetection"}, 2896,
        {Int("Direction", 0), Poly("UpstairsLine", 4, 8), Poly("DownstairsLine", 248, 252)});
    add({"CrossRegionDetection"}, 3584, {Int("Direction", 0), Poly("DetectRegion", 4, 8)});
    add({"MoveDetection", "PasteDetection", "Preservation", "TailDetection", "FightDetection",
         "FireDetection", "SmokeDetection", "SleepDetect"},
        4560, {Poly("DetectRegion", 4, 8)});
    add({"LeftDetection", "TakenAwayDetection", "ParkingDetection", "LeaveDetection", "DistanceDetection",
         "StereoFightDetection", "StereoFallDetection", "StereoStayDetection", "NormalFightDetection",
         "BannerDetection", "StereoPramDetection", "StereoBigBaggageDetection", "StereoTicketEvadeDetection"},
        4808, {Poly("DetectRegion", 4, 8)});
    add({"StayDetection", "WanderDetection"}, 5256, {Poly("DetectRegion", 4, 8)});
    add({"RioterDetection"}, 5712, {Poly("DetectRegion", 0, 4)});
    add({"RetrogradeDetection"}, 6216, {Poly("DetectRegion", 0, 4), Poly("DirectionLine", 248, 252)});
    add({"RunDetection"}, 6904, {Poly("DetectRegion", 0, 4)});
    add({"FlowStat"}, 7744, {Poly("DetectLine", 8, 12)});
    // AreaType takes the first 136 bytes of the part, so the region's count follows at 136.
    // DirectionLine accepts two points only, but Direction still lies at 624, which is 384 + 240,
    // as after a full list of 30.
    add({"NumberStat", "NumberStatNew"}, 7996,
        {PartMember{"AreaType", Kind::Text, 0, 0, 136}, Poly("DetectRegion", 136, 140),
         Poly("DirectionLine", 380, 384, 2), Int("Direction", 624), Int("AreaShape", 628)});
    add({"FaceDetection"}, 19472, {Poly("DetectRegion", 0, 4)});
    add({"TrafficParking", "TrafficParkingB", "TrafficParkingC", "TrafficParkingD",
         "TrafficParkingSpaceDetection"},
        20896, {Poly("DetectRegion", 24, 28)});
    add({"TrafficOverYellowLine"}, 24188, {Poly("DetectRegion", 8, 12)});
    add({"TrafficRetrograde"}, 24444, {Poly("DetectRegion", 8, 12), Poly("DirectionLine", 252, 256)});
    add({"TrafficOverLine"}, 23936, {Poly("DetectRegion", 8, 12)});
    add({"TrafficCrossLane"}, 21688, {Poly("DetectRegion", 8, 12)});
    add({"TrafficU-Turn"}, 21940, {Poly("DetectRegion", 4, 8)});
    add({"TrafficBacking"}, 22188, {Poly("DetectRegion", 8, 12), Poly("DirectionLine", 252, 256)});
    add({"TrafficVehicleInBusRoute"}, 22684, {Poly("DetectRegion", 12, 16)});
    add({"TrafficTollGate"}, 22940, {Poly("DetectLine", 8, 12)});
    add({"HeatMap"}, 24952, {Poly("DetectRegion", 0, 4)});
    add({"TrafficPedestrain"}, 21432, {Poly("DetectRegion", 0, 4)});
    add({"TrafficJam"}, 21164, {Poly("DetectRegion", 24, 28)});
    add({"TrafficAccident"}, 15448, {Poly("DetectRegion", 0, 4)});
    add({"ShootingScoreRecognition"}, 25196, {Poly("DetectRegion", 0, 4)});
    add({"StereoNumberStat"}, 28520, {Poly("DetectRegion", 0, 4), Poly("DirectionLine", 244, 248)});
    add({"ManNumDetection", "StereoManNumDetection", "StereoDistanceDetection"}, 29008,
        {Poly("DetectRegion", 0, 4)});
    add({"NearDistanceDetection"}, 29252, {Poly("DetectLine", 0, 4)});
    add({"ManStandDetection"}, 29496,
        {Int("LineEnable", 0), Poly("DetectLine", 4, 8), Int("RegionEnable", 248),
         Poly("DetectRegion", 252, 256)});
    add({"PrisonerRiseDetection"}, 29992,
        {Poly("DetectRegion", 4, 8), Poly("RiseLine1", 248, 252), Poly("RiseLine2", 492, 496)});
    add({"ObjectDetection"}, 30728, {Poly("DetectRegion", 128, 132)});
    add({"ObjectRemoval", "ObjectPlacement"}, 31100, {Poly("DetectRegion", 128, 132)});
    // Types without a part keep their header only.
    add({"VideoAbnormalDetection", "TrafficGate", "TrafficJunction"}, 0, {});
    return cases;
}

// The points of member m: distinct per member, at most its room.
std::vector<std::pair<int, int>> PointsOf(size_t m, int room) {
    std::vector<std::pair<int, int>> points;
    // Three points are enough to show order and spacing; a member with room for two gets two.
    const int count = std::min(room, 3);
    for (int i = 0; i < count; ++i) {
        // For member 0 this gives (100,8191), (101,8181), (102,8171), and for member 1 (200,8190),
        // (201,8180), (202,8170). As no two members share a point, a polygon stored at another
        // one's offset is noticed.
        points.emplace_back(100 * static_cast<int>(m + 1) + i, 8191 - 10 * i - static_cast<int>(m));
    }
    return points;
}

// Builds one rule whose member values follow from their index alone, so the test can work out the
// expected values again without parsing the JSON.
std::string RuleJson(const RuleTypeCase& rule) {
    std::string json = std::string("{\"Enable\":true,\"Name\":\"rule of ") + rule.type + "\",\"Type\":\"" +
                       rule.type + "\",\"PtzPresetId\":7";
    for (size_t m = 0; m < rule.members.size(); ++m) {
        const PartMember& member = rule.members[m];
        json += std::string(",\"") + member.key + "\":";
        if (member.kind == Kind::Int) {
            // Member 0 gets -3 and member 2 gets -1, so the sign must survive the trip. The check
            // after parsing uses the same formula, and the two must change together.
            json += std::to_string(-3 + static_cast<int>(m));
        } else if (member.kind == Kind::Text) {
            json += "\"Entrance\"";
        } else {
            json += PointsJson(PointsOf(m, member.room));
        }
    }
    return json + "}";
}

class ScenekitRuleTypeTest : public ::testing::TestWithParam<RuleTypeCase> {};

// Parses two equal rules, checks the second one's bytes, then packs that record and parses the
// text again. The first half pins the layout; the second shows that packing loses nothing of what
// parsing stored.
TEST_P(ScenekitRuleTypeTest, PartMembersLieAtTheirOffsetsAndPackBack) {
    const RuleTypeCase& rule = GetParam();
    std::vector<uint8_t> table(ScenekitApi::kRuleTableSize, 0);
    // The rule is given twice so that the record checked below is not the first: a wrong record
    // size or table header would shift it.
    const std::string json = "[" + RuleJson(rule) + "," + RuleJson(rule) + "]";
    int extra = 0;
    ASSERT_EQ(Scenekit::ParseCommand("VideoAnalyseRule", json.c_str(), table.data(),
                                     ScenekitApi::kRuleTableSize, &extra),
              1);
    // The extra output and the number at the start of the table both hold the count of rules
    // parsed.
    EXPECT_EQ(extra, 2);
    EXPECT_EQ(Int32At(table, 0), 2);
    const uint8_t* record = table.data() + 8 + ScenekitApi::kRuleRecordSize;  // the second rule
    // Members common to all types: the enable flag in byte 0, the name from 1, the type from 257
    // and the preset number at 2440. They are checked even for types that have no part.
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(TextAt(record, 1), std::string("rule of ") + rule.type);
    EXPECT_EQ(TextAt(record, 257), rule.type);
    EXPECT_EQ(Int32At(record, 2440), 7);
    const uint8_t* part = record + rule.part;
    // The index must run over the members in the same order as in RuleJson, since the expected
    // values are derived from it.
    for (size_t m = 0; m < rule.members.size(); ++m) {
        const PartMember& member = rule.members[m];
        SCOPED_TRACE(member.key);
        if (member.kind == Kind::Int) {
            EXPECT_EQ(Int32At(part, member.offset), -3 + static_cast<int>(m));
        } else if (member.kind == Kind::Text) {
            EXPECT_EQ(TextAt(part, member.offset), "Entrance");
        } else {
            EXPECT_EQ(PolygonAt(part, member.offset, member.pointsOffset), PointsOf(m, member.room));
        }
    }

    std::vector<char> text(65536, 0);
    // Packing takes a single record, not the table with its count, so the text describes one rule
    // and the second parse reports 1 instead of 2.
    ASSERT_EQ(
        Scenekit::PacketCommand("VideoAnalyseRule", record, ScenekitApi::kRuleRecordSize, text.data(), 65536),
        1);
    // A fresh zeroed table, so that bytes the second parse does not write cannot match by being
    // left over from the first.
    std::vector<uint8_t> again(ScenekitApi::kRuleTableSize, 0);
    ASSERT_EQ(Scenekit::ParseCommand("VideoAnalyseRule", text.data(), again.data(),
                                     ScenekitApi::kRuleTableSize, nullptr),
              1);
    EXPECT_EQ(Int32At(again, 0), 1);
    // Compares the whole record, not just the members listed for the type, so a stray write or a
    // value lost in packing shows up wherever it lies. The packed text is printed on failure.
    EXPECT_EQ(std::memcmp(again.data() + 8, record, ScenekitApi::kRuleRecordSize), 0) << text.data();
}

// Each case becomes a test named after its type. The names must be unique, so a type may stand in
// only one row of the table.
INSTANTIATE_TEST_SUITE_P(EveryRuleType, ScenekitRuleTypeTest, ::testing::ValuesIn(RuleTypeCases()),
                         [](const ::testing::TestParamInfo<RuleTypeCase>& info) {
                             std::string name = info.param.type;
                             // gtest accepts only letters, digits and underscores in these names;
                             // "TrafficU-Turn" becomes "TrafficUTurn".
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
