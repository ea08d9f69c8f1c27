/*
 * Maps rule type names to container numbers, and container numbers to the settings of their
 * shapes. FindRuleType gives the row for a name, and BuildTypeOf picks that row's number, which
 * may depend on words in the rule's own name. Numbers of this kind are the keys of two separate
 * shape tables and of a list telling which types become current. The tables are built on first use
 * and never change afterwards, so a returned row stays valid while the program runs and must not
 * be freed. A failed lookup gives null, which callers have to check.
 */
#include "rules/engine/RuleShapeTables.h"

#include <algorithm>

namespace Ruledraw {
namespace {

// These aliases keep the table cells narrow. The last column of the rule table is also headed R,
// but there it names the column, not this value.
constexpr int32_t R = kNoRedraw;
constexpr int32_t S = kSameAsBuild;

// clang-format off
const std::vector<RuleTypeRow>& RuleTypes() {
    // Names must match in full, including case, so a changed spelling stops a row from being
    // found. Types with the same part and build still need separate rows when the last two columns
    // differ: MoveDetection, PasteDetection and SleepDetect all have 4560 and 6, but end in 6 and
    // 6, R and 6, and R and R. Those columns do not simply follow the build number either:
    // RunDetection builds 12 but has 9 under U. A row without words holds null and 0 in those
    // places.
    static const std::vector<RuleTypeRow> rows = {
        // types                                                      part   build word1  with  word2  with  U   R
        {{"CrossLineDetection", "SpilledMaterialDetection"},          2448,  3, nullptr, 0, nullptr, 0,   3,  3},
        {{"ClimbDetection"},                                          2448,  3, nullptr, 0, nullptr, 0,   3,  R},
        {{"CrossFenceDetection"},                                     2896,  4, nullptr, 0, nullptr, 0,   4,  4},
        {{"CrossRegionDetection"},                                    3584,  5, nullptr, 0, nullptr, 0,   5,  5},
        {{"MoveDetection"},                                           4560,  6, nullptr, 0, nullptr, 0,   6,  6},
        {{"PasteDetection", "Preservation", "TailDetection", "FightDetection", "FireDetection",
          "SmokeDetection"},                                          4560,  6, nullptr, 0, nullptr, 0,   R,  6},
        {{"SleepDetect"},                                             4560,  6, nullptr, 0, nullptr, 0,   R,  R},
        {{"LeftDetection", "TakenAwayDetection", "ParkingDetection"}, 4808,  6, nullptr, 0, nullptr, 0,   7,  7},
        {{"LeaveDetection", "DistanceDetection", "StereoFightDetection", "StereoFallDetection",
          "StereoStayDetection", "NormalFightDetection", "BannerDetection"},
                                                                      4808,  6, nullptr, 0, nullptr, 0,   7,  R},
        {{"StereoPramDetection", "StereoBigBaggageDetection", "StereoTicketEvadeDetection"},
                                                                      4808,  6, nullptr, 0, nullptr, 0,   7,  6},
        {{"StayDetection", "WanderDetection"},                        5256,  6, nullptr, 0, nullptr, 0,   8,  8},
        {{"RioterDetection"},                                         5712, 13, nullptr, 0, nullptr, 0,  13, 13},
        {{"RetrogradeDetection"},                                     6216,  9, "_dir", 10, nullptr, 0,   R,  S},
        {{"RunDetection"},                                            6904, 12, nullptr, 0, nullptr, 0,   9, 12},
        {{"FlowStat"},                                                7744, 14, nullptr, 0, nullptr, 0,   R,  R},
        {{"NumberStat", "NumberStatNew"},                             7996, 15, nullptr, 0, nullptr, 0,  15,  R},
        {{"VideoAbnormalDetection"},                                    -1, kEmptyContainer, nullptr, 0, nullptr, 0, R, R},
        {{"FaceDetection"},                                          19472, 25, nullptr, 0, nullptr, 0,   R,  R},
        {{"TrafficParking", "TrafficParkingB", "TrafficParkingC", "TrafficParkingD",
          "TrafficParkingSpaceDetection"},                           20896, 36, nullptr, 0, nullptr, 0,  36, 36},
        {{"TrafficOverYellowLine"},                                  24188, 37, nullptr, 0, nullptr, 0,  37, 37},
        {{"TrafficRetrograde"},                                      24444, 38, "_dir", 39, nullptr, 0,   S, 38},
        {{"TrafficOverLine"},                                        23936, 40, nullptr, 0, nullptr, 0,  40, 40},
        {{"TrafficCrossLane"},                                       21688, 41, nullptr, 0, nullptr, 0,  41, 41},
        {{"TrafficU-Turn"},                                          21940, 45, nullptr, 0, nullptr, 0,  45, 45},
        {{"TrafficBacking"},                                         22188, 42, "_dir", 43, nullptr, 0,   S, 42},
        {{"TrafficVehicleInBusRoute"},                               22684, 44, nullptr, 0, nullptr, 0,  44, 44},
        {{"TrafficTollGate"},                                        22940, 24, nullptr, 0, nullptr, 0,  24, 24},
        {{"HeatMap"},                                                24952, 11, nullptr, 0, nullptr, 0,  11, 11},
        {{"TrafficPedestrain"},                                      21432, 47, nullptr, 0, nullptr, 0,  47, 47},
        {{"TrafficJam"},                                             21164, 48, nullptr, 0, nullptr, 0,  48, 48},
        {{"TrafficAccident"},                                        15448, 49, nullptr, 0, nullptr, 0,  49, 49},
        {{"ShootingScoreRecognition"},                               25196, 50, nullptr, 0, nullptr, 0,  50, 50},
        {{"StereoNumberStat"},                                       28520, 59, "_dir", 58, nullptr, 0,   S,  S},
        {{"ManNumDetection", "StereoManNumDetection", "StereoDistanceDetection"},
                                                                     29008, 51, nullptr, 0, nullptr, 0,  51, 51},
        {{"NearDistanceDetection"},                                  29252, 52, nullptr, 0, nullptr, 0,  52, 52},
        {{"ManStandDetection"},                                      29496, 53, nullptr, 0, nullptr, 0,  53, 53},
        {{"PrisonerRiseDetection"},                                  29992, 57, "dir1", 55, "dir2", 56,   S,  R},
        {{"ObjectDetection"},                                        30728, 68, nullptr, 0, nullptr, 0,  68,  R},
        {{"ObjectRemoval", "ObjectPlacement"},                       31100, 69, nullptr, 0, nullptr, 0,  69,  R},
    };
    return rows;
}

const std::vector<SimpleShapeRow>& SimpleShapes() {
    using D = DirectionSource;
    // In each row the points value is the count value plus 4, as in 248 and 252, so the two must
    // be changed together. Types 55 and 56 differ in nothing but this pair, which is why they
    // cannot share a row. A type number may stand in one row only, because the search stops at the
    // first match and would never reach a second.
    static const std::vector<SimpleShapeRow> rows = {
        // types                                   kind limit            count points direction
        {{3},                                         0, kLineMaxLimit,     4,   8, D::kPartWord},
        {{5},                                         1, kRegionMaxLimit,   4,   8, D::kPartWord},
        {{6, 7, 8},                                   1, kRegionMaxLimit,   4,   8, D::kNone},
        {{9, 11, 12, 25, 47, 49, 50, 51, 59},         1, kRegionMaxLimit,   0,   4, D::kNone},
        {{10},                                       16, 2,               248, 252, D::kThree},
        {{13},                                        1, kRegionMaxLimit,   0,   4, D::kNone},
        {{14, 24},                                    0, kLineMaxLimit,     8,  12, D::kNone},
        {{33},                                        0, 2,                 0,   4, D::kThree},
        {{36, 48},                                    1, kRegionMaxLimit,  24,  28, D::kNone},
        {{37},                                        1, kRegionMaxLimit,   8,  12, D::kNone},
        {{38, 40, 41, 42},                            1, kRegionMaxLimit,   8,  12, D::kNone},
        {{39, 43},                                   16, 2,               252, 256, D::kThree},
        {{44},                                        1, kRegionMaxLimit,  12,  16, D::kNone},
        {{45},                                        1, kRegionMaxLimit,   4,   8, D::kNone},
        {{52},                                        0, kLineMaxLimit,     0,   4, D::kNone},
        {{55},                                        0, 2,               248, 252, D::kMinusOne},
        {{56},                                        0, 2,               492, 496, D::kMinusOne},
        {{57},                                        1, kRegionMaxLimit,   4,   8, D::kNone},
        {{58},                                       20, 2,               244, 248, D::kNone},
        {{68, 69},                                    1, kRegionMaxLimit, 128, 132, D::kNone},
    };
    return rows;
}
const std::vector<EmptyShapeRow>& EmptyShapes() {
    using D = DirectionSource;
    // This table has no count or points values, so types that need separate rows above can share
    // one here, as 55 and 56 do. The two tables do not cover the same types: 69 appears only above
    // and 63 only here. Their settings can differ too: type 58 has kind 20 and limit 2 in both,
    // but direction kNone above and kMinusOne here. A new type therefore has to be considered for
    // each table separately.
    static const std::vector<EmptyShapeRow> rows = {
        // types                                                      kind limit           direction    current
        {{3},                                                           0, kLineMaxLimit,   D::kPartWord, false},
        {{5},                                                           1, kRegionMaxLimit, D::kPartWord, false},
        {{6, 7, 8, 11, 12, 13, 25, 36, 37, 40, 41, 42, 44, 45, 47, 48, 49, 50, 51, 59},
                                                                        1, kRegionMaxLimit, D::kNone,     false},
        {{9, 38, 57, 63, 68},                                           1, kRegionMaxLimit, D::kNone,     true},
        {{10, 39, 43},                                                 16, 2,               D::kThree,    true},
        {{14, 24, 52},                                                  0, kLineMaxLimit,   D::kNone,     false},
        {{33},                                                          0, 2,               D::kThree,    false},
        {{55, 56},                                                      0, 2,               D::kMinusOne, true},
        {{58},                                                         20, 2,               D::kMinusOne, true},
    };
    return rows;
}
// clang-format on

}  // namespace

// Scans the rows in order and compares whole names, so "TrafficParkingB" finds its row by its own
// entry and not through "TrafficParking". An unknown or empty name gives null.
const RuleTypeRow* FindRuleType(const std::string& typeName) {
    for (const RuleTypeRow& row : RuleTypes()) {
        for (const char* type : row.types) {
            if (typeName == type) {
                return &row;
            }
        }
    }
    return nullptr;
}

int32_t BuildTypeOf(const RuleTypeRow& row, const std::string& ruleName) {
    // The word may stand anywhere in the rule name, and the null check must come first because
    // searching for a null pointer is undefined. The first word wins when both occur. In the
    // PrisonerRiseDetection row, a name with "dir1" gives 55, one with "dir2" but not "dir1" gives
    // 56, and any other gives 57.
    if (row.word1 != nullptr && ruleName.find(row.word1) != std::string::npos) {
        return row.buildWithWord1;
    }
    if (row.word2 != nullptr && ruleName.find(row.word2) != std::string::npos) {
        return row.buildWithWord2;
    }
    return row.build;
}

// Type 41, for example, finds the row it shares with 38, 40 and 42: kind 1, count 8 and points 12.
// Types 4, 15 and 53 can come out of BuildTypeOf but have no row here, so null is an ordinary
// result and not only a sign of a bad number.
const SimpleShapeRow* FindSimpleShapeRow(int32_t containerType) {
    for (const SimpleShapeRow& row : SimpleShapes()) {
        if (std::find(row.types.begin(), row.types.end(), containerType) != row.types.end()) {
            return &row;
        }
    }
    return nullptr;
}

// Null is returned for 4, 15, 53 and also 69, so a type found by FindSimpleShapeRow is not sure to
// be found here.
const EmptyShapeRow* FindEmptyShapeRow(int32_t containerType) {
    for (const EmptyShapeRow& row : EmptyShapes()) {
        if (std::find(row.types.begin(), row.types.end(), containerType) != row.types.end()) {
            return &row;
        }
    }
    return nullptr;
}

// This list is separate from the current column of the empty-shape table, and the two disagree for
// some types: 37 is listed here but has false there, while 57 has true there but is missing here.
// Neither can stand in for the other, and a change to one does not carry over.
bool BecomesCurrentWhenBuilt(int32_t containerType) {
    static const int32_t kTypes[] = {9, 10, 27, 29, 35, 36, 37, 38, 39, 40, 43, 58, 60, 61, 64, 65, 66, 67, 68};
    return std::find(std::begin(kTypes), std::end(kTypes), containerType) != std::end(kTypes);
}

}  // namespace Ruledraw
