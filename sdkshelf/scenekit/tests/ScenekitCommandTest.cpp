// The module, global, calibration, line-shape, rectangle and object-size commands: fields at their
// offsets, packed back to the same values; and every refusal leaves its buffer untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sdkshelf/scenekit/Commands.h"
#include "sdkshelf/scenekit/ScenekitApi.h"
#include "sdkshelf/scenekit/tests/RecordBytes.h"

namespace {

using namespace ScenekitTest;
using Points = std::vector<std::pair<int, int>>;

// One row of the parameter table behind FieldsLieAtTheirOffsetsAndPackBack: the JSON to parse,
// what the parse must report and write, and which bytes of the result are packed and compared
// afterwards.
struct CommandCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as gtest demands.
    const char* name;
    const char* command;
    // Serves both as the size of the test's buffer and as the record size handed to the parse. For
    // modules and line shapes it is the size of the whole table, not of one entry.
    int parseSize;
    std::string json;
    // The value the parse must store through its extra pointer. It is 2 for two modules or two
    // line shapes, and for rectangles it is the number of points, so 4 for the double filter.
    int extra;
    // Gets the start of the parsed buffer, not the address at packetOffset, so a check of a table
    // has to step over the table's head itself.
    std::function<void(const uint8_t*)> check;
    // The record packed back: where it starts in the parsed buffer, and how many bytes.
    int packetOffset = 0;
    // Each row has to set this: left at 0, the closing memcmp would compare no bytes and agree
    // with anything.
    int packetSize = 0;
};

// Builds the rows. The checks write offsets as plain numbers instead of using the ScenekitApi
// constants, so a changed constant does not silently move the expectation along with it.
std::vector<CommandCase> CommandCases() {
    std::vector<CommandCase> cases;
    // Parsing fills a whole table, but packing takes a single module, here the first one at byte
    // 8. The packed text is then parsed back into the same place of a fresh table.
    cases.push_back({"Modules", "VideoAnalyseModule", ScenekitApi::kModuleTableSize,
                     R"([{"Enable":true,"Id":3,"Name":"first","DetectRegion":[[1,2],[3,4],[5,6]],
                         "TrackRegion":[[7,8],[9,10]],"ExcludeRegion":[[[11,12],[13,14],[15,16]],[[17,18]]]},
                        {"Enable":false,"Id":9,"Name":"second"}])",
                     2,
                     [](const uint8_t* table) {
                         EXPECT_EQ(Int32At(table, 0), 2);
                         // The module table begins with two int32, the count and an unused one, so
                         // the first record starts at 8.
                         const uint8_t* module = table + 8;
                         EXPECT_EQ(module[0], 1);
                         EXPECT_EQ(Int32At(module, 4), 3);
                         EXPECT_EQ(TextAt(module, 8), "first");
                         // A polygon is its int32 count followed directly by the points, which is
                         // why the points offset is the count offset plus 4: 2836 and 2840.
                         EXPECT_EQ(PolygonAt(module, 2836, 2840), (Points{{1, 2}, {3, 4}, {5, 6}}));
                         EXPECT_EQ(PolygonAt(module, 3080, 3084), (Points{{7, 8}, {9, 10}}));
                         EXPECT_EQ(Int32At(module, 3324), 2);
                         EXPECT_EQ(PolygonAt(module, 3328, 3332), (Points{{11, 12}, {13, 14}, {15, 16}}));
                         // Polygons in an array lie 244 bytes apart, 4 for the count and 30 * 8
                         // for the points. The second exclude region therefore has its count at
                         // 3572 and its points at 3576.
                         EXPECT_EQ(PolygonAt(module, 3328 + 244, 3332 + 244), (Points{{17, 18}}));
                         const uint8_t* second = table + 8 + 6048;
                         // The buffer was filled with 0xAB beforehand, so a 0 here shows that
                         // false is really written and not just skipped.
                         EXPECT_EQ(second[0], 0);
                         EXPECT_EQ(Int32At(second, 4), 9);
                     },
                     8, ScenekitApi::kModuleRecordSize});
    // MainDirection has to be present for this command: the refusal row GlobalWithoutMainDirection
    // shows the parse answering 0 when it is missing.
    cases.push_back({"GlobalWithMainDirection", "VideoAnalyseGlobal", ScenekitApi::kGlobalRecordSize,
                     R"({"MainDirection":[[10,20],[30,40]],
                         "TrafficLane":[{"Id":5,"Number":2,"LeftLine":[[1,1],[1,9]],"RightLine":[[8,1],[8,9]],
                                         "LeftLineStyle":3,"RightLineStyle":4,"DetectLine":[[0,5],[9,5]]}],
                         "StereoVision":[{"Area":[[100,100],[200,200]],"Name":"stereo"}],
                         "ParkingSpace":[{"Number":11,"Name":"P1","Area":[[1,2],[3,4],[5,6],[7,8]]}]})",
                     1,
                     [](const uint8_t* global) {
                         EXPECT_EQ(PolygonAt(global, 37692, 37696), (Points{{10, 20}, {30, 40}}));
                         EXPECT_EQ(Int32At(global, 176), 1);
                         const uint8_t* lane = global + 180;
                         EXPECT_EQ(Int32At(lane, 0), 5);
                         EXPECT_EQ(Int32At(lane, 4), 2);
                         EXPECT_EQ(PolygonAt(lane, 140, 144), (Points{{1, 1}, {1, 9}}));
                         EXPECT_EQ(PolygonAt(lane, 384, 388), (Points{{8, 1}, {8, 9}}));
                         EXPECT_EQ(Int32At(lane, 628), 3);
                         EXPECT_EQ(Int32At(lane, 632), 4);
                         EXPECT_EQ(PolygonAt(lane, 880, 884), (Points{{0, 5}, {9, 5}}));
                         // The stereo-vision entries have no count checked here; the first one
                         // begins directly at 59400 with its area, and its name follows 252 bytes
                         // in.
                         EXPECT_EQ(PolygonAt(global, 59400, 59404), (Points{{100, 100}, {200, 200}}));
                         EXPECT_EQ(TextAt(global, 59400 + 252), "stereo");
                         EXPECT_EQ(Int32At(global, 63204), 1);
                         EXPECT_EQ(Int32At(global, 63208), 11);
                         EXPECT_EQ(TextAt(global, 63208 + 4), "P1");
                         EXPECT_EQ(PolygonAt(global, 63208 + 132, 63208 + 136).size(), 4u);
                     },
                     0, ScenekitApi::kGlobalRecordSize});
    // The round trip covers scene 0 alone, 2144 bytes from 37960. The second scene and the
    // stereo-vision entries are checked after the first parse but are not part of the byte
    // comparison.
    cases.push_back({"CalibrationScenes", "VideoAnalyseGlobalVideo", ScenekitApi::kGlobalRecordSize,
                     R"({"CalibrateScene":[{"Area":[[1,1],[99,1],[99,99]],
                                            "Rulers":[{"Start":[10,20],"End":[10,80],"Length":1.5,"Type":"Vertical"},
                                                      {"Start":[5,5],"End":[50,5],"Length":2.25,"Type":"Horizontal"}]},
                                           {"Area":[]}],
                         "StereoVision":[{},{"Area":[[3,3],[6,6]],"Name":"s2"}]})",
                     2,
                     [](const uint8_t* global) {
                         EXPECT_EQ(Int32At(global, 37952), 2);
                         const uint8_t* scene = global + 37960;
                         EXPECT_EQ(PolygonAt(scene, 248, 252), (Points{{1, 1}, {99, 1}, {99, 99}}));
                         EXPECT_EQ(Int32At(scene, 492), 2);
                         // A ruler takes 152 bytes: four int32 coordinates up to 16, the double
                         // length up to 24, then 128 bytes of type name. The second ruler thus
                         // starts 152 bytes after this one.
                         const uint8_t* ruler = scene + 496;
                         EXPECT_EQ(Int32At(ruler, 0), 10);
                         EXPECT_EQ(Int32At(ruler, 4), 20);
                         EXPECT_EQ(Int32At(ruler, 8), 10);
                         EXPECT_EQ(Int32At(ruler, 12), 80);
                         // Exact comparison of doubles works because 1.5 and 2.25 have exact
                         // binary forms; a length such as 0.1 would also depend on how the text is
                         // rounded.
                         EXPECT_EQ(DoubleAt(ruler, 16), 1.5);
                         EXPECT_EQ(TextAt(ruler, 24), "Vertical");
                         EXPECT_EQ(TextAt(ruler + 152, 24), "Horizontal");
                         EXPECT_EQ(DoubleAt(ruler + 152, 16), 2.25);
                         // Reads the count itself instead of calling PolygonAt, because an
                         // unwritten count of 0xABABABAB is negative and would give an empty
                         // polygon too. The offset is scene 1 at 37960 + 2144, plus 248 for its
                         // area.
                         EXPECT_EQ(Int32At(global, 37960 + 2144 + 248), 0);
                         // The empty first entry in the JSON still takes up its slot, so the
                         // second entry lands 380 bytes further, at 59780.
                         EXPECT_EQ(PolygonAt(global, 59400 + 380, 59404 + 380), (Points{{3, 3}, {6, 6}}));
                         EXPECT_EQ(TextAt(global, 59400 + 380 + 252), "s2");
                     },
                     // The calibration write-back hands over scene 0 itself.
                     37960, ScenekitApi::kSceneSize});
    // The lanes come under "TrafficLine" here instead of "TrafficLane", yet land in the same lane
    // slots from 180. This command also accepts JSON without a MainDirection.
    cases.push_back({"EverythingWithLanesAsDetectLines", "VideoAnalyseGlobalALL",
                     ScenekitApi::kGlobalRecordSize,
                     R"({"TrafficLine":[{"Id":1,"Number":4,"DetectLine":[[0,100],[800,100]]},{"Number":5}],
                         "CalibrateScene":[{"Area":[[1,1],[2,2]]}],
                         "ParkingSpace":[{"Number":1,"Name":"a"},{"Number":2,"Name":"b"}]})",
                     1,
                     [](const uint8_t* global) {
                         EXPECT_EQ(Int32At(global, 176), 2);
                         EXPECT_EQ(Int32At(global, 180 + 4), 4);
                         EXPECT_EQ(PolygonAt(global, 180 + 880, 180 + 884), (Points{{0, 100}, {800, 100}}));
                         // The second lane names no Id and no DetectLine, and its number still
                         // goes to its own slot: 180 + 1128 + 4 = 1312.
                         EXPECT_EQ(Int32At(global, 180 + 1128 + 4), 5);
                         EXPECT_EQ(Int32At(global, 37952), 1);
                         EXPECT_EQ(Int32At(global, 63204), 2);
                         EXPECT_EQ(TextAt(global, 63208 + 620 + 4), "b");
                     },
                     0, ScenekitApi::kGlobalRecordSize});
    // Unlike the rule and module tables, this one has no unused int32 after its count, so items
    // start at 4. Packing takes the whole table, not one item.
    cases.push_back({"LineShapes", "LineShape", ScenekitApi::kLineShapeTableSize,
                     R"({"LineShape":[{"Name":"v","Type":"twoPntVerLine","Points":[[5,0],[5,90]]},
                                      {"Name":"poly","Type":"line","Points":[[1,1],[2,2],[3,3],[4,4]]}]})",
                     2,
                     [](const uint8_t* table) {
                         EXPECT_EQ(Int32At(table, 0), 2);
                         const uint8_t* item = table + 4;
                         EXPECT_EQ(PolygonAt(item, 0, 4), (Points{{5, 0}, {5, 90}}));
                         EXPECT_EQ(TextAt(item, 244), "v");
                         EXPECT_EQ(TextAt(item, 372), "twoPntVerLine");
                         EXPECT_EQ(PolygonAt(item + 500, 0, 4).size(), 4u);
                         EXPECT_EQ(TextAt(item + 500, 244), "poly");
                     },
                     0, ScenekitApi::kLineShapeTableSize});
    // Four different member names fill the same rectangle under one command. The word doubles as
    // the test's name; keeping only its pointer is fine because it points to a string literal,
    // which outlives the loop.
    for (const char* word : {"RuleRect", "PixelCount", "FaceDetectRect", "ObjectRect"}) {
        cases.push_back({word, "RuleRect", ScenekitApi::kRectangleRecordSize,
                         std::string("{\"") + word + R"(":[[10,20],[110,220]],"Name":"named"})", 2,
                         [](const uint8_t* rect) {
                             EXPECT_EQ(Int32At(rect, 0), 10);
                             EXPECT_EQ(Int32At(rect, 4), 20);
                             EXPECT_EQ(Int32At(rect, 8), 110);
                             EXPECT_EQ(Int32At(rect, 12), 220);
                             // Two points fill bytes 0 to 15 only. The place of the second
                             // rectangle must be cleared, not left at the 0xAB it held before the
                             // parse.
                             EXPECT_EQ(Int32At(rect, 16), 0);
                             EXPECT_EQ(TextAt(rect, 1024), "named");
                         },
                         0, ScenekitApi::kRectangleRecordSize});
    }
    // Four points make two rectangles, the second at 16 to 31. The eight coordinates run from 1 to
    // 8, so the int32 at 4 * i is i + 1: point [3,4] lies at 8 and 12.
    cases.push_back({"DFilter", "RuleRect", ScenekitApi::kRectangleRecordSize,
                     R"({"DFilter":[[1,2],[3,4],[5,6],[7,8]],"RectAdjust":true})", 4,
                     [](const uint8_t* rect) {
                         for (int i = 0; i < 8; ++i) {
                             EXPECT_EQ(Int32At(rect, 4 * i), i + 1);
                         }
                     },
                     0, ScenekitApi::kRectangleRecordSize});
    // The comment text contains a closing parenthesis followed by a quote, which would end a plain
    // raw string; the "json" delimiter keeps the literal open until its real end.
    cases.push_back({"ObjectSize", "ObjectSize", ScenekitApi::kObjectSizeRecordSize,
                     R"json({"MaxRect":[1000,800],"MinRect":[10,8],"Comment":"MaxRect)"})json", 1,
                     [](const uint8_t* sizes) {
                         EXPECT_EQ(Int32At(sizes, 0), 1000);
                         EXPECT_EQ(Int32At(sizes, 4), 800);
                         EXPECT_EQ(Int32At(sizes, 8), 10);
                         EXPECT_EQ(Int32At(sizes, 12), 8);
                     },
                     0, ScenekitApi::kObjectSizeRecordSize});
    return cases;
}

class ScenekitCommandTest : public ::testing::TestWithParam<CommandCase> {};

// Parses the row's JSON, checks the fields, packs the chosen bytes to text, parses that text into
// a second buffer and compares both buffers over the packed range.
TEST_P(ScenekitCommandTest, FieldsLieAtTheirOffsetsAndPackBack) {
    const CommandCase& c = GetParam();
    // The fill differs from the zeros of the second buffer on purpose of the comparison: a byte in
    // the packed range that the parse leaves unwritten stays 0xAB here and 0 there, and the memcmp
    // fails.
    std::vector<uint8_t> record(static_cast<size_t>(c.parseSize), 0xAB);
    int extra = -1;
    // Has to stop the test on failure: the buffer would still be all 0xAB, and TextAt would look
    // for a NUL that is not there and run past the end.
    ASSERT_EQ(Scenekit::ParseCommand(c.command, c.json.c_str(), record.data(), c.parseSize, &extra), 1);
    EXPECT_EQ(extra, c.extra);
    c.check(record.data());

    std::vector<char> text(65536, 0);
    ASSERT_EQ(
        Scenekit::PacketCommand(c.command, record.data() + c.packetOffset, c.packetSize, text.data(), 65536),
        1);
    std::vector<uint8_t> again(static_cast<size_t>(c.parseSize), 0);
    // Passes null for extra, which the parse must accept. For modules the text holds one module,
    // and it has to land at the same offset as in the first buffer.
    ASSERT_EQ(Scenekit::ParseCommand(c.command, text.data(), again.data(), c.parseSize, nullptr), 1)
        << text.data();
    EXPECT_EQ(std::memcmp(again.data() + c.packetOffset, record.data() + c.packetOffset, c.packetSize), 0)
        << text.data();
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, ScenekitCommandTest, ::testing::ValuesIn(CommandCases()),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// Joins copies of item with commas between open and close: "[1,2]" twice gives "[[1,2],[1,2]]",
// and zero times gives just "[]".
std::string Repeated(const std::string& item, int times, const char* open = "[", const char* close = "]") {
    std::string text = open;
    for (int i = 0; i < times; ++i) {
        text += (i == 0 ? "" : ",") + item;
    }
    return text + close;
}

// A polygon's JSON with the given number of equal points; 31 is one more than the 30 a polygon
// field has room for.
std::string PointList(int count) {
    return Repeated("[1,2]", count);
}

struct RefusedParse {
    const char* name;
    const char* command;
    std::string json;
    // The size claimed to the parse, not the size of the buffer, which is the full rule table in
    // each case.
    int recordSize;
};

class ScenekitRefusedParseTest : public ::testing::TestWithParam<RefusedParse> {};

// The buffer is as large as the largest table whatever size is claimed, so a write beyond a short
// claimed size still hits memory the test owns and is seen by the scan of all bytes.
TEST_P(ScenekitRefusedParseTest, AnswersZeroWithTheRecordUntouched) {
    const RefusedParse& c = GetParam();
    std::vector<uint8_t> record(ScenekitApi::kRuleTableSize, 0xAB);
    int extra = -1;
    EXPECT_EQ(Scenekit::ParseCommand(c.command, c.json.c_str(), record.data(), c.recordSize, &extra), 0);
    // A refusal must leave the caller's extra value alone as well, not only the record.
    EXPECT_EQ(extra, -1);
    EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](uint8_t byte) { return byte == 0xAB; }));
}

// Rows that test the JSON claim the full rule table size, so a short buffer cannot be the cause of
// the refusal. The "TooMany" rows go just past the room: 201 rules for 200, 17 modules for 16, 31
// points for 30, 11 exclude regions for 10.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ScenekitRefusedParseTest,
    ::testing::Values(
        RefusedParse{"BadJson", "VideoAnalyseRule", "[{\"Type\":", ScenekitApi::kRuleTableSize},
        RefusedParse{"UnknownCommand", "VideoAnalyseNothing", "{}", ScenekitApi::kRuleTableSize},
        RefusedParse{"RuleTableTooSmall", "VideoAnalyseRule", "[]", ScenekitApi::kRuleTableSize - 1},
        RefusedParse{"LineShapeGivenOneItemOfRoom", "LineShape", "[]", 244},
        RefusedParse{"TooManyRules", "VideoAnalyseRule", Repeated("{\"Type\":\"HeatMap\"}", 201),
                     ScenekitApi::kRuleTableSize},
        RefusedParse{"TooManyModules", "VideoAnalyseModule", Repeated("{\"Id\":1}", 17),
                     ScenekitApi::kRuleTableSize},
        RefusedParse{"TooManyPoints", "VideoAnalyseRule",
                     "{\"Type\":\"HeatMap\",\"DetectRegion\":" + PointList(31) + "}",
                     ScenekitApi::kRuleTableSize},
        RefusedParse{"TooManyExcludeRegions", "VideoAnalyseModule",
                     "{\"ExcludeRegion\":" + Repeated(PointList(3), 11) + "}", ScenekitApi::kRuleTableSize},
        RefusedParse{"TooManyArrowPoints", "VideoAnalyseRule",
                     "{\"Type\":\"NumberStat\",\"DirectionLine\":" + PointList(3) + "}",
                     ScenekitApi::kRuleTableSize},
        RefusedParse{"MistypedMember", "VideoAnalyseRule",
                     R"({"Type":"CrossLineDetection","Direction":"up"})", ScenekitApi::kRuleTableSize},
        RefusedParse{"PointWithOneValue", "VideoAnalyseModule", R"({"DetectRegion":[[1]]})",
                     ScenekitApi::kRuleTableSize},
        RefusedParse{"GlobalWithoutMainDirection", "VideoAnalyseGlobal", R"({"TrafficLane":[]})",
                     ScenekitApi::kRuleTableSize},
        RefusedParse{"GlobalVideoWithoutScenes", "VideoAnalyseGlobalVideo", R"({"MainDirection":[]})",
                     ScenekitApi::kRuleTableSize},
        RefusedParse{"RectangleWithoutItsWord", "RuleRect", R"({"Name":"x"})", ScenekitApi::kRuleTableSize},
        RefusedParse{"RectangleOfThreePoints", "RuleRect", R"({"RuleRect":[[1,1],[2,2],[3,3]]})",
                     ScenekitApi::kRuleTableSize},
        RefusedParse{"NotAnObject", "ObjectSize", "[1,2]", ScenekitApi::kRuleTableSize}),
    [](const ::testing::TestParamInfo<RefusedParse>& info) { return info.param.name; });

TEST(ScenekitPacketRefusalTest, EveryRefusalAnswersZeroWithTheTextUntouched) {
    std::vector<uint8_t> record(ScenekitApi::kModuleTableSize, 0);
    // A single module given as an object, without an array around it, is accepted and stored as
    // the first entry of the table.
    ASSERT_EQ(Scenekit::ParseCommand("VideoAnalyseModule", R"({"Id":4,"Name":"m"})", record.data(),
                                     ScenekitApi::kModuleTableSize, nullptr),
              1);
    const uint8_t* module = record.data() + 8;
    struct Case {
        const char* command;
        int recordSize;
        int outSize;
    } cases[] = {
        {"VideoAnalyseModule", ScenekitApi::kModuleRecordSize, 10},         // the text does not fit
        {"VideoAnalyseModule", ScenekitApi::kModuleRecordSize - 1, 65536},  // the record is short
        {"VideoAnalyseNothing", ScenekitApi::kModuleRecordSize, 65536},     // unknown command
        {"VideoAnalyseGlobalVideo", ScenekitApi::kSceneSize - 1, 65536},    // less than one scene
    };
    // The text buffer really has 65536 bytes even where a row claims 10, so text written past the
    // claimed size would show up as a changed 'Z'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<char> text(65536, 'Z');
        EXPECT_EQ(Scenekit::PacketCommand(c.command, module, c.recordSize, text.data(), c.outSize), 0);
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char ch) { return ch == 'Z'; }));
    }
    std::vector<char> text(65536, 'Z');
    ASSERT_EQ(Scenekit::PacketCommand("VideoAnalyseModule", module, ScenekitApi::kModuleRecordSize,
                                      text.data(), 65536),
              1);
    // The buffer was filled with 'Z' and holds no NUL of its own, so strlen relies on the one
    // written by the call asserted just above.
    const size_t length = std::strlen(text.data());
    // A text that fits exactly with its NUL is written.
    std::vector<char> exact(length + 1, 'Z');
    EXPECT_EQ(Scenekit::PacketCommand("VideoAnalyseModule", module, ScenekitApi::kModuleRecordSize,
                                      exact.data(), static_cast<int>(length + 1)),
              1);
    EXPECT_STREQ(exact.data(), text.data());
    // One byte less leaves room for the characters but not for the NUL, and that must be refused,
    // not cut short.
    EXPECT_EQ(Scenekit::PacketCommand("VideoAnalyseModule", module, ScenekitApi::kModuleRecordSize,
                                      exact.data(), static_cast<int>(length)),
              0);
}

// The name field has 256 bytes, so 300 characters are cut to 255 and a NUL. The field runs from 1
// to 256, directly before the type name at 257.
TEST(ScenekitTextTest, LongNamesAreCutToTheirField) {
    std::vector<uint8_t> table(ScenekitApi::kRuleTableSize, 0);
    const std::string name(300, 'n');
    const std::string json = R"({"Type":"HeatMap","Name":")" + name + "\"}";
    ASSERT_EQ(Scenekit::ParseCommand("VideoAnalyseRule", json.c_str(), table.data(),
                                     ScenekitApi::kRuleTableSize, nullptr),
              1);
    EXPECT_EQ(TextAt(table.data() + 8, 1), std::string(255, 'n'));
    // An intact type name shows that the long name did not spill into the field behind it.
    EXPECT_EQ(TextAt(table.data() + 8, 257), "HeatMap");
}

}  // namespace
