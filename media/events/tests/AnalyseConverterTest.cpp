// The analysis name tables, the rule and event converter and the exclude-region parsers.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "media/events/AnalyseConverter.h"
#include "media/events/AnalysisNameTables.h"
#include "media/events/CExcludeRegionParserFactory.h"

namespace {

using namespace Avcore;

// Each lookup has its own answer for a word it does not know: -1 for rules, directions and
// actions, but 144, the number of rows, for classes. The empty word differs as well: it is -1 as a
// rule or direction, but 3 as an action. Case counts, so "enter" is not "Enter".
TEST(AnalysisNameTablesTest, WordsGiveTheNumbersOfTheirFirstRow) {
    struct Case {
        const char* table;
        const char* word;
        int32_t expected;
    };
    const Case cases[] = {
        {"rule", "TrafficParkingD", 264},
        {"rule", "TrafficParking", 264},
        {"rule", "RunDetection", 274},
        {"rule", "StereoFallDetection", 569},
        {"rule", "", -1},
        {"rule", "Unknown", -1},
        {"direction", "", -1},
        {"direction", "Enter", 0},
        {"direction", "enter", -1},
        {"direction", "Leave", 1},
        {"action", "", 3},
        {"action", "Stop", 2},
        {"action", "Halt", -1},
        {"class", "NumberStatPlan", 24},
        {"class", "Vehicle", 47},
        {"class", "NoSuchClass", 144},
        {"class", "PluginReserved", 0},
    };
    for (const Case& c : cases) {
        // The copy into a string makes the comparisons below compare text. Comparing the two char
        // pointers would compare addresses.
        const std::string table = c.table;
        int32_t got = 0;
        if (table == "rule") {
            got = LookupNamedValue(RuleTypeTable, kRuleTypeRows, c.word);
        } else if (table == "direction") {
            got = LookupNamedValue(DirectionTable, kDirectionRows, c.word);
        } else if (table == "action") {
            got = AlarmActionFromName(c.word);
        } else {
            // Every table name other than the three above ends up here, so a misspelt one in a row
            // would be looked up as a class.
            got = AnalyseClassToType(c.word);
        }
        EXPECT_EQ(got, c.expected) << c.table << " \"" << c.word << "\"";
    }
    EXPECT_EQ(kRuleTypeRows, 100u);
    EXPECT_EQ(kAnalyseClassRows, 144u);
    // Without a table the answer is the same as for an unknown word, even though the row count
    // says 3.
    EXPECT_EQ(LookupNamedValue(nullptr, 3, "All"), -1);
}

// The converter's rule records, one text and its expectations per row.
struct RuleCase {
    // This is more than a label: the test looks for "parking" in it to decide which draw flag to
    // expect, so renaming a row can change what is checked.
    const char* what;
    const char* text;
    int records;
    // A plain function pointer, so the lambdas in the rows cannot capture anything.
    void (*check)(const IvsRuleList& list);
};

// The four bytes are widened to int, so they can be compared with a plain list and a failure
// prints numbers, not characters.
void ExpectActions(const IvsRuleRecord& r, std::vector<int> bytes) {
    EXPECT_EQ(std::vector<int>(r.actions, r.actions + 4), bytes);
}

// The checks index the records without testing the count. They may do so because the test runs
// them only after the number of records has matched.
const RuleCase kRuleCases[] = {
    {"a cross-line rule",
     R"({"VideoAnalyseRule":[{"Name":"r1","Type":"CrossLineDetection","Enable":true,"Config":{"DetectLine":[[0,0],[8191,8191]],"Direction":"LeftToRight"}}]})",
     1,
     [](const IvsRuleList& l) {
         const IvsRuleRecord& r = l.records[0];
         EXPECT_EQ(r.size, 4472);
         EXPECT_EQ(r.ruleType, 2);
         EXPECT_EQ(r.enable, 1);
         EXPECT_EQ(r.lineCount, 2);
         EXPECT_EQ(r.linePoints[1].x, 8191);
         EXPECT_EQ(r.direction, 0);
         EXPECT_STREQ(r.name, "r1");
         // A rule without "Action" leaves all four bytes 0. Once a list is given, the unused
         // places hold 255 instead, as in the region rule below.
         ExpectActions(r, {0, 0, 0, 0});
     }},
    {"an unknown type", R"({"VideoAnalyseRule":[{"Type":"Unknown"}]})", 1,
     [](const IvsRuleList& l) { EXPECT_EQ(l.records[0].ruleType, 65535); }},
    {"an empty type", R"({"VideoAnalyseRule":[{"Type":""}]})", 1,
     [](const IvsRuleList& l) { EXPECT_EQ(l.records[0].ruleType, 65535); }},
    {"three equal region points", R"({"VideoAnalyseRule":[{"Config":{"DetectRegion":[[5,5],[5,5],[5,5]]}}]})",
     1, [](const IvsRuleList& l) { EXPECT_EQ(l.records[0].regionCount, 0); }},
    {"a null point keeps its slot", R"({"VideoAnalyseRule":[{"Config":{"DetectLine":[[1,1],null,[3,3]]}}]})",
     1,
     [](const IvsRuleList& l) {
         const IvsRuleRecord& r = l.records[0];
         // The count covers only the points that are not null, but each point is stored at its
         // place in the text. The third point is therefore at index 2 although the count is 2, and
         // the slot of the null stays 0.
         EXPECT_EQ(r.lineCount, 2);
         EXPECT_EQ(r.linePoints[0].x, 1);
         EXPECT_EQ(r.linePoints[1].x, 0);
         EXPECT_EQ(r.linePoints[2].x, 3);
     }},
    {"a region rule without a crossing action",
     R"({"VideoAnalyseRule":[{"Type":"CrossRegionDetection","Config":{"Action":["Inside"],"Direction":"Enter"}}]})",
     1,
     [](const IvsRuleList& l) {
         // For this region rule "Enter" counts only together with the action "Cross", as the next
         // row shows. The cross-line rule above has no action and still gets its direction.
         EXPECT_EQ(l.records[0].direction, -1);
         // "Inside" gives 2 in the first place, and the three places without an action give 255.
         ExpectActions(l.records[0], {2, 255, 255, 255});
     }},
    {"a region rule with a crossing action",
     R"({"VideoAnalyseRule":[{"Type":"CrossRegionDetection","Config":{"Action":["Cross"],"Direction":"Enter"}}]})",
     1, [](const IvsRuleList& l) { EXPECT_EQ(l.records[0].direction, 0); }},
    {"direction points from the origin",
     R"({"VideoAnalyseRule":[{"Config":{"Direction":[[0,0],[100,100]]}}]})", 1,
     [](const IvsRuleList& l) {
         // A direction may also be given as two points. Starting at the origin it gives 0 and the
         // points are stored; starting at 5,5, as in the next row, it gives -1.
         EXPECT_EQ(l.records[0].direction, 0);
         EXPECT_EQ(l.records[0].directionPoints[1].x, 100);
     }},
    {"direction points elsewhere", R"({"VideoAnalyseRule":[{"Config":{"Direction":[[5,5],[100,100]]}}]})", 1,
     [](const IvsRuleList& l) { EXPECT_EQ(l.records[0].direction, -1); }},
    {"a guide line", R"({"VideoAnalyseRule":[{"Config":{"GuideLine":[[1,2],[3,4]]}}]})", 1,
     [](const IvsRuleList& l) { EXPECT_EQ(l.records[0].lineCount, 4); }},
    {"two stop lines",
     R"({"VideoAnalyseRule":[{"Config":{"StopLine":[[[0,0],[10,10]],[[20,20],[30,30]]]}}]})", 1,
     [](const IvsRuleList& l) {
         // The stop lines go one after the other into the region points: two lines of two points
         // give four, and index 3 is the end of the second line. Twenty lines would give 40
         // points, but the next row shows the count stopping at 32.
         EXPECT_EQ(l.records[0].regionCount, 4);
         EXPECT_EQ(l.records[0].regionPoints[3].x, 30);
     }},
    {"twenty stop lines",
     R"({"VideoAnalyseRule":[{"Config":{"StopLine":[[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],
        [[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],
        [[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]],[[1,1],[2,2]]]}}]})",
     1, [](const IvsRuleList& l) { EXPECT_EQ(l.records[0].regionCount, 32); }},
    {"intelligent parking groups of 3 and 2",
     R"({"VideoAnalyseRule":[{"Class":"IntelliParking","Type":"ParkingDetection","Name":"lot","Config":{"ParkingGroup":[
        {"ParkingArray":[{"Name":"a","Region":[[0,0],[10,0],[10,10]],"CenterPoint":[5,5]},{"Name":"b"},{"Name":"c"}]},
        {"ParkingArray":[{"Name":"d"},{"Region":[[1,1],[2,2]]}]}]}}]})",
     5,
     [](const IvsRuleList& l) {
         // Every parking space becomes a record of its own, counted on across the groups: a, b and
         // c are records 0 to 2, and the second group gives 3 and 4.
         EXPECT_STREQ(l.records[0].name, "a");
         EXPECT_EQ(l.records[0].regionCount, 3);
         EXPECT_EQ(l.records[0].centerPoint.x, 5);
         // A space without a centre point gets -1, which keeps it apart from a centre at 0.
         EXPECT_EQ(l.records[1].centerPoint.x, -1);
         EXPECT_EQ(l.records[0].ruleType, 278);
         // The last space has no name and takes the one of the rule it belongs to.
         EXPECT_STREQ(l.records[4].name, "lot");
         EXPECT_EQ(l.records[4].direction, -1);
     }},
    {"a module array shorter than the rules",
     R"({"VideoAnalyseRule":[{"Name":"one"},{"Name":"two"}],"VideoAnalyseModule":[{"DetectRegion":[[1,1],[2,2],[3,3]]}]})",
     2,
     [](const IvsRuleList& l) {
         // Modules and rules are matched by position. The second rule has no module beside it and
         // keeps an area count of 0.
         EXPECT_EQ(l.records[0].detectAreaCount, 3);
         EXPECT_EQ(l.records[1].detectAreaCount, 0);
     }},
    {"members of unexpected types read as zero",
     R"({"VideoAnalyseRule":[{"Name":{"a":1},"Type":5,"Enable":"yes","Config":{"DetectLine":[[9,9],["a","b"],[3,4],{"x":1,"y":2}],
        "AreaID":"seven","StopLine":7,"Direction":{"x":1},"Action":"Cross"}}]})",
     1,
     [](const IvsRuleList& l) {
         const IvsRuleRecord& r = l.records[0];
         // The rule table answers -1 for a type it does not know, and 65535 is the same value in
         // 16 unsigned bits.
         EXPECT_EQ(r.ruleType, 65535);
         EXPECT_EQ(r.enable, 0);
         // The pair of letters counts as a point and reads as 0,0, while the object with x and y
         // is not counted. Of the four entries three remain, and 3,4 keeps index 2.
         EXPECT_EQ(r.lineCount, 3);
         EXPECT_EQ(r.linePoints[1].x, 0);
         EXPECT_EQ(r.linePoints[2].x, 3);
         EXPECT_EQ(r.areaId, 0);
         EXPECT_EQ(r.regionCount, 0);
     }},
};

TEST(AnalyseConverterTest, RuleTextsBecomeRuleRecords) {
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.what);
        IvsRuleList list{};
        bool drawFlag = true;
        ASSERT_TRUE(ConvertAnalyseRules(c.text, list, drawFlag));
        EXPECT_EQ(list.size, 16);
        // This has to be fatal, since the check that follows reads records up to the expected
        // count.
        ASSERT_EQ(list.count, c.records);
        c.check(list);
        // Only the row on intelligent parking has this word in its label, and it is the one that
        // expects the converter to clear the flag.
        if (std::string(c.what).find("parking") != std::string::npos) {
            EXPECT_FALSE(drawFlag);
        } else {
            EXPECT_TRUE(drawFlag);
        }
        // The converter allocates the records, so they are released for each row, and only after
        // the check has read them.
        FreeAnalyseRules(list);
    }
}

TEST(AnalyseConverterTest, TextsWithoutRulesOrThatDoNotParseGiveFalse) {
    // The values 7 and 3 are ones no conversion here would leave behind, so the count shows
    // whether a call touched the list.
    IvsRuleList list{7, 3, nullptr};
    bool drawFlag = true;
    EXPECT_FALSE(ConvertAnalyseRules(nullptr, list, drawFlag));
    EXPECT_FALSE(ConvertAnalyseRules(R"({"Event":[]})", list, drawFlag));
    EXPECT_EQ(list.count, 3) << "untouched";
    EXPECT_FALSE(ConvertAnalyseRules(R"({"VideoAnalyseRule":[{)", list, drawFlag));
    // A text that breaks off does reset the count, while a null text or one without the rule array
    // leaves it alone. A caller cannot count on the old contents after false.
    EXPECT_EQ(list.count, 0);
    EXPECT_FALSE(ConvertAnalyseRules(R"({"VideoAnalyseRule":3})", list, drawFlag));
    // An empty array is a success with no records, so a caller has to allow for true together with
    // a null pointer.
    EXPECT_TRUE(ConvertAnalyseRules(R"({"VideoAnalyseRule":[]})", list, drawFlag));
    EXPECT_EQ(list.records, nullptr);
}

TEST(AnalyseConverterTest, EventTextsBecomeAlarmRecords) {
    std::vector<IvsAlarmRecord> alarms;
    ASSERT_TRUE(ConvertAnalyseEvents(
        R"({"Event":[{"Code":"TrafficParkingSpaceParking","Action":"Start","Data":{"Vehicle":{"ObjectID":7},"Name":"p1"}}]})",
        alarms));
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_STREQ(alarms[0].code, "TrafficParkingSpaceParking");
    EXPECT_STREQ(alarms[0].ruleName, "p1");
    // "Start" gives 1 here; the name table gives 2 for "Stop", and the next test expects 0 for
    // "Pulse".
    EXPECT_EQ(alarms[0].action, 1);
    EXPECT_EQ(alarms[0].objectCount, 1);
    EXPECT_EQ(alarms[0].objects[0].objectId, 7);
    // Without a "Class" in the data the index stays 0.
    EXPECT_EQ(alarms[0].classIndex, 0);

    alarms.clear();
    ASSERT_TRUE(ConvertAnalyseEvents(R"({"Event":[{"Code":"NumberStat","Data":{"Class":"NumberStatPlan"}}]})",
                                     alarms));
    EXPECT_EQ(alarms[0].classIndex, 24);

    // Both texts are built to exceed a limit of 64: 70 parking entries, each giving a record, and
    // 80 objects that all belong to one record.
    std::string parking = R"({"Event":[{"Code":"TrafficParkingStatistics","Data":{"ParkingStatus":[)";
    std::string objects = R"({"Event":[{"Code":"CrossLineDetection","Data":{"Objects":[)";
    for (int i = 0; i < 80; ++i) {
        if (i < 70) {
            parking += (i == 0 ? "" : ",") + std::string(R"({"Name":"s)") + std::to_string(i) +
                       R"(","ParkedNumber":)" + std::to_string(256 + i) + "}";
        }
        objects += (i == 0 ? "" : ",") + std::string(R"({"ObjectID":)") + std::to_string(100 + i) + "}";
    }
    alarms.clear();
    ASSERT_TRUE(ConvertAnalyseEvents((parking + "]}}]}").c_str(), alarms));
    ASSERT_EQ(alarms.size(), 64u);
    EXPECT_STREQ(alarms[63].ruleName, "s63");
    // Entry 3 was written with 256 + 3 = 259, and only the lowest eight bits are kept, which
    // leaves 3.
    EXPECT_EQ(alarms[3].parkedNumber, 3);
    alarms.clear();
    ASSERT_TRUE(ConvertAnalyseEvents((objects + "]}}]}").c_str(), alarms));
    EXPECT_EQ(alarms[0].objectCount, 64);
    // The numbers start at 100, so index 63 holds 163. The last 16 objects are dropped and the
    // first ones keep their order.
    EXPECT_EQ(alarms[0].objects[63].objectId, 163);

    // A text that does not parse leaves the vector as it was.
    const size_t before = alarms.size();
    EXPECT_FALSE(ConvertAnalyseEvents(R"({"Event":[{"Code":)", alarms));
    EXPECT_EQ(alarms.size(), before);
    std::vector<IvsAlarmRecord> none;
    // Unlike an empty rule array, an empty event array gives false.
    EXPECT_FALSE(ConvertAnalyseEvents(R"({"Event":[]})", none));
    EXPECT_FALSE(ConvertAnalyseEvents(R"({"Event":[{"Data":{}}]})", none)) << "no code, no record";
    EXPECT_FALSE(ConvertAnalyseEvents(R"({"Event":"x"})", none));
}

TEST(AnalyseConverterTest, CrowdAndOpenDataEvents) {
    std::vector<IvsAlarmRecord> alarms;
    ASSERT_TRUE(ConvertAnalyseEvents(
        R"({"Event":[{"Code":"CrowdDetection","Action":"Pulse","Data":{"RegionList":[{"RegionID":1,"Name":"hall"},{"Name":"no id"}]}},
                     {"Code":"OpenIntelli","Data":{"OpenData":{"Name":"o","Class":"Vehicle","Object":{"ObjectID":9}}}}]})",
        alarms));
    // The crowd event lists two regions, but the one without "RegionID" gives no record. One
    // region and the open data event make two.
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_STREQ(alarms[0].ruleName, "hall");
    EXPECT_EQ(alarms[0].action, 0);
    EXPECT_STREQ(alarms[1].ruleName, "o");
    // For this event the name, class and object are taken from the inner "OpenData" member, and
    // "Vehicle" is 47 as in the class table.
    EXPECT_EQ(alarms[1].classIndex, 47);
    EXPECT_EQ(alarms[1].objects[0].objectId, 9);
}

// The exclude-region parsers, through the converter's rule step as they are reached.
TEST(ExcludeRegionParsersTest, ObjectDetectionAndParkedVehicles) {
    // This builds [[0,1],[1,1], and so on up to [39,1]], which is eight points more than the
    // record takes.
    std::string forty = "[";
    for (int i = 0; i < 40; ++i) {
        forty += (i == 0 ? "[" : ",[") + std::to_string(i) + ",1]";
    }
    forty += "]";
    struct Case {
        const char* what;
        std::string rule;
        int detectArea;
        int region;
        int excludes;
        bool changed;
    };
    // Between them the rows show that the detect region may be a plain list or sit under "value",
    // that it stops at 32 points, and that the parser for parked vehicles depends on the type as
    // well as the class.
    const std::vector<Case> cases = {
        {"forty detect points store 32",
         R"({"Class":"ObjectDetect","Type":"x","Config":{"DetectRegion":)" + forty + "}}", 32, 0, 0, true},
        {"the detect region from \"value\"",
         R"({"Class":"ObjectDetect","Config":{"DetectRegion":{"value":[[1,2],[3,4]]},"ExcludeRegion":[[[1,1],[2,2],[3,3]]]}})",
         2, 0, 1, true},
        {"a number leaves the area", R"({"Class":"ObjectDetect","Config":{"DetectRegion":5}})", 0, 0, 0,
         true},
        {"parked vehicles of type Traffic",
         R"({"Class":"ParkVehicleDetection","Type":"Traffic","Config":{"ExcludeRegion":[[[1,1],[2,2]],[[3,3],[4,4]]]}})",
         0, 0, 2, true},
        {"parked vehicles of type Other find no parser",
         R"({"Class":"ParkVehicleDetection","Type":"Other","Config":{"ExcludeRegion":[[[1,1],[2,2]]]}})", 0,
         0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = R"({"VideoAnalyseRule":[)" + c.rule + "]}";
        IvsRuleList list{};
        bool drawFlag = true;
        ASSERT_TRUE(ConvertAnalyseRules(text.c_str(), list, drawFlag));
        // Even the row that finds no parser still gives its record, only with no exclude regions
        // in it.
        ASSERT_EQ(list.count, 1);
        EXPECT_EQ(list.records[0].detectAreaCount, c.detectArea);
        EXPECT_EQ(list.records[0].regionCount, c.region);
        EXPECT_EQ(list.records[0].excludeRegionCount, c.excludes);
        FreeAnalyseRules(list);
    }
    // "DetectRegion" as a number: the parser answers true and changes nothing.
    IDetectExculdeRegionParser* parser = CExcludeRegionParserFactory::Instance().Find("ObjectDetect", "");
    ASSERT_NE(parser, nullptr);
    Json::Value config;
    config["DetectRegion"] = 5;
    IvsRuleRecord record{};
    // The 3 is a marker: it would be lost if the parser reset the record before finding that the
    // region is not a list.
    record.regionCount = 3;
    EXPECT_TRUE(parser->Parse(config, record));
    EXPECT_EQ(record.regionCount, 3);
    // A configuration with none of the members is answered with false, unlike one whose member has
    // the wrong type.
    EXPECT_FALSE(parser->Parse(Json::Value(Json::objectValue), record));
    EXPECT_EQ(CExcludeRegionParserFactory::Instance().Find("ParkVehicleDetection", "Other"), nullptr);
    EXPECT_NE(CExcludeRegionParserFactory::Instance().Find("ParkVehicleDetection", "ParkVehicleDetect"),
              nullptr);
    // The pair of class and type already has a parser, and this call with a null one is refused.
    EXPECT_FALSE(CExcludeRegionParserFactory::Instance().Register("ObjectDetect", "", nullptr));
}

// Two players' analysis threads convert at once; each gets its own records.
TEST(AnalyseConverterTest, ConvertsOnSeveralThreadsAtOnce) {
    // Each thread writes its own id into the text and expects it back, so a record mixed up
    // between the two would show as a wrong number. The result goes into a bool that belongs to
    // that thread alone and is read only after the join.
    auto work = [](int id, bool& ok) {
        ok = true;
        for (int i = 0; i < 200 && ok; ++i) {
            const std::string text = R"({"VideoAnalyseRule":[{"Name":"r)" + std::to_string(id) +
                                     R"(","Type":"CrossLineDetection","Config":{"DetectLine":[[)" +
                                     std::to_string(id) + R"(,0],[8191,8191]]}}]})";
            IvsRuleList list{};
            bool drawFlag = true;
            // The order matters: the count is tested before the first record is read, so a failed
            // conversion does not reach into an empty list.
            ok = ConvertAnalyseRules(text.c_str(), list, drawFlag) && list.count == 1 &&
                 list.records[0].linePoints[0].x == id;
            // The list is released on every round, also when the check has just failed; it starts
            // zeroed, so there is nothing stale in it.
            FreeAnalyseRules(list);
            std::vector<IvsAlarmRecord> alarms;
            const std::string event =
                R"({"Event":[{"Code":"X","Data":{"Object":{"ObjectID":)" + std::to_string(id) + "}}}]}";
            ok = ok && ConvertAnalyseEvents(event.c_str(), alarms) && alarms[0].objects[0].objectId == id;
        }
    };
    bool first = false;
    bool second = false;
    // std::thread copies its arguments, so the reference wrapper is needed for the lambda to write
    // to these variables.
    std::thread a(work, 1, std::ref(first));
    std::thread b(work, 2, std::ref(second));
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

}  // namespace
