// The traffic reports: lane and flow charts drawn with the window library stand-in's painter, their
// tables and the car table handed to a spreadsheet library of test exports.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "media/analytics/CReportFactory.h"
#include "media/analytics/CTrafficCarReport.h"
#include "media/analytics/CTrafficFlowLaneReport.h"
#include "media/analytics/CTrafficFlowReport.h"
#include "media/analytics/SheetExport.h"
#include "media/overlays/tests/OverlayHost.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace {

// Every export call, with its arguments; each answers `answer`.
struct SheetLog {
    std::vector<std::string> calls;
    bool answer = true;
};
SheetLog& sheet() {
    static SheetLog log;
    return log;
}
bool Two(const char* path, const char* text) {
    sheet().calls.push_back(std::string("two ") + path + " " + text);
    return sheet().answer;
}
// A name equal to the table text is logged as "<json>", so the long text appears once. The lane
// report passes its table in both places, while the car report passes its title as the name.
bool Write(const char* path, const char* name, const char* json) {
    sheet().calls.push_back(std::string("write ") + path + " " +
                            (std::strcmp(name, json) == 0 ? "<json>" : name) + " " + json);
    return sheet().answer;
}
bool One(const char* path) {
    sheet().calls.push_back(std::string("one ") + path);
    return sheet().answer;
}

// The host's own lookup, kept while Resolve stands in its place. Empty means that SetUp did not
// get as far as replacing it.
Foundation::ResolveFunctionSlot g_libraries;
void* Resolve(const char* module, const char* name) {
    if (std::strcmp(module, Avcore::kSheetModule) != 0) {
        return g_libraries.empty() ? nullptr : g_libraries(module, name);
    }
    if (std::strcmp(name, "FileOperation_Write") == 0) {
        return reinterpret_cast<void*>(&Write);
    }
    if (std::strcmp(name, "FileOperation_SaveExcel") == 0 ||
        std::strcmp(name, "FileOperation_CloseExcel") == 0) {
        return reinterpret_cast<void*>(&One);
    }
    return reinterpret_cast<void*>(&Two);
}

// Gives fixed texts for the keys the tests check and returns an unknown key itself, so a missing
// translation shows up in the output. The map is static, so the returned pointers stay valid.
struct LaneTexts {
    const char* Translate(const char* key) {
        static const std::map<std::string, std::string> texts = {{"ivs_traffic.car_way", "Lane"},
                                                                 {"w_Time", "Time"},
                                                                 {"ivs_MotorVehicle", "Motor"},
                                                                 {"ivs_NoMotorVehicle", "NonMotor"}};
        auto found = texts.find(key);
        return found == texts.end() ? key : found->second.c_str();
    }
};

class TrafficReportsTest : public OverlayTesting::OverlayHost {
  protected:
    void SetUp() override {
        if (!UseWindowLibrary()) {
            GTEST_SKIP() << "the window library is not built";
        }
        // Saved before the new binding; the other way round, Resolve would find itself in
        // g_libraries and call itself without end.
        g_libraries = context_.ResolveFunction;
        context_.ResolveFunction.bind(&Resolve);
        // Clears the calls of the previous test and sets the answer back to true, since some tests
        // end with it at false.
        sheet() = SheetLog{};
        auto texts = RegisterEmpty<Partsdeck::ITranslationTableSet>();
        texts->Translate.bind(&laneTexts_, &LaneTexts::Translate);
        // Asked for through the replaced lookup, which passes the window library's module on to
        // the host.
        clearLog_ = reinterpret_cast<Panekit::Fn::TestClearCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_ClearCallLog"));
        callLog_ = reinterpret_cast<Panekit::Fn::TestCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_CallLog"));
        ASSERT_NE(clearLog_, nullptr);
        ASSERT_NE(callLog_, nullptr);
        // Drops what was logged before this point, so Logged returns only the drawing done by the
        // test itself.
        clearLog_();
        folder_ = OverlayTesting::MakeTempFolder("traffic-report");
    }
    // The host's own lookup comes back before the libraries are let go: the fixture's window view
    // is destroyed through it afterwards.
    void TearDown() override {
        // Empty when SetUp skipped the test before saving the lookup. The context still has its
        // own then, and must not be given an empty one.
        if (!g_libraries.empty()) {
            context_.ResolveFunction = g_libraries;
        }
        g_libraries.clear();
    }

    // Returns the lines of the window library's call log that begin with the prefix. The log is
    // fetched in two steps: a call without a buffer tells the length, the second fills the text,
    // which is then cut to the length reported.
    std::string Logged(const std::string& prefix) {
        std::string text(static_cast<std::size_t>(callLog_(nullptr, 0)), '\0');
        text.resize(static_cast<std::size_t>(callLog_(text.data(), static_cast<int>(text.size()))));
        std::string lines;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            // On a last line without a line break, end is npos and the count is far too large;
            // substr stops at the end of the text, and the step below then ends the loop.
            const std::string line = text.substr(at, end - at);
            if (line.rfind(prefix, 0) == 0) {
                lines += line + "\n";
            }
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    // Entries {start time, lane, motor, non-motor}, the y axis to 40 in 4 ticks.
    struct Entry {
        const char* time;
        int lane;
        int motor;
        int nonMotor;
    };
    // Builds the JSON for the flow reports. The change passed as `more` runs last, so it can add
    // fields and also overwrite or remove the ones set here. With no entries, "params" is not
    // created at all.
    static Json::Value Lanes(const std::vector<Entry>& entries,
                             const std::function<void(Json::Value&)>& more) {
        Json::Value data;
        data["MaxData"] = 40;
        data["YCount"] = 4;
        for (const Entry& e : entries) {
            Json::Value entry;
            entry["StartTime"] = e.time;
            entry["Lane"] = e.lane;
            entry["MotoVehicles"] = e.motor;
            entry["NoMotoVehicles"] = e.nonMotor;
            data["params"]["info"].append(entry);
        }
        more(data);
        return data;
    }
    static std::string Text(const Json::Value& data) { return Foundation::WriteFastJson(data); }
    static bool Exists(const std::string& path) { return std::ifstream(path).good(); }

    LaneTexts laneTexts_;
    Panekit::Fn::TestClearCallLog clearLog_ = nullptr;
    Panekit::Fn::TestCallLog callLog_ = nullptr;
    std::string folder_;
};

TEST_F(TrafficReportsTest, TheFactoryMakesTheThreeTrafficTypes) {
    for (const char* name : {"TrafficCar", "TrafficFlowLane", "TrafficFlow"}) {
        // The factory hands over a bare pointer; the unique_ptr owns the report and deletes it at
        // the end of each round.
        std::unique_ptr<IReport> report(Avcore::CReportFactory::Instance().Create(name, &context_));
        EXPECT_NE(report, nullptr) << name;
    }
}

TEST_F(TrafficReportsTest, EntriesOfOneStartTimeFormOnePeriod) {
    Avcore::CTrafficFlowLaneReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(Lanes({{"2023-05-01 10:00:00", 1, 5, 1},
                                             {"2023-05-01 10:00:00", 2, 7, 2},
                                             {"2023-05-01 11:00:00", 1, 3, 0}},
                                            [](Json::Value& d) {
                                                // Lane ID 0 stands for several lanes, and LaneCount
                                                // then tells how many. An ID from 1 to 4 picks that
                                                // one lane.
                                                d["LaneID"] = 0;
                                                d["LaneCount"] = 2;
                                            }))
                                     .c_str()));
    // The first two entries share 10:00:00 and fill lanes 1 and 2 of one period; the entry at
    // 11:00:00 opens the second. Lanes are indexed from 0, so lane 2 is lanes[1].
    ASSERT_EQ(report.periods().size(), 2u);
    EXPECT_EQ(report.periods()[0].lanes[0].motor, 5);
    EXPECT_EQ(report.periods()[0].lanes[1].motor, 7);
    EXPECT_EQ(report.periods()[0].lanes[1].nonMotor, 2);
    // No entry names lane 2 at 11:00:00, so its count stays 0 instead of repeating the 7 of the
    // period before.
    EXPECT_EQ(report.periods()[1].lanes[1].motor, 0);
    EXPECT_EQ(report.laneCount(), 2);
}

// Each case makes one change to data that is otherwise accepted, so a refusal can only come from
// that change. Lanes run from 1 to 4, which makes 0 and 5 the nearest values outside.
TEST_F(TrafficReportsTest, LaneDataOutsideTheFourLanesIsRefused) {
    struct Case {
        const char* what;
        std::function<void(Json::Value&)> change;
    } cases[] = {
        {"lane 0", [](Json::Value& d) { d["params"]["info"][0u]["Lane"] = 0; }},
        {"lane 5", [](Json::Value& d) { d["params"]["info"][0u]["Lane"] = 5; }},
        {"lane count 5",
         [](Json::Value& d) {
             d["LaneID"] = 0;
             d["LaneCount"] = 5;
         }},
        {"lane ID 5", [](Json::Value& d) { d["LaneID"] = 5; }},
        {"no YCount", [](Json::Value& d) { d.removeMember("YCount"); }},
        {"YCount 0", [](Json::Value& d) { d["YCount"] = 0; }},
        {"MaxData 0", [](Json::Value& d) { d["MaxData"] = 0; }},
        {"no entries", [](Json::Value& d) { d["params"]["info"] = Json::Value(Json::arrayValue); }},
    };
    for (const Case& c : cases) {
        Json::Value data = Lanes({{"2023-05-01 10:00:00", 1, 5, 1}}, [](Json::Value&) {});
        c.change(data);
        Avcore::CTrafficFlowLaneReport report(&context_);
        EXPECT_FALSE(report.ParseData(Text(data).c_str())) << c.what;
    }
    Avcore::CTrafficFlowLaneReport report(&context_);
    EXPECT_FALSE(report.ParseData("{"));
}

// Values of another type or beyond their range are refused by both flow reports, never thrown on.
TEST_F(TrafficReportsTest, FlowDataOfAnotherTypeOrRangeIsRefused) {
    // The numbers lie just past what the fields can hold: 3e9 is above the largest int,
    // 2147483647, and 5e9 above the largest 32-bit unsigned, 4294967295. 1e300 fits no integer
    // type.
    struct Case {
        const char* what;
        std::function<void(Json::Value&)> change;
    } cases[] = {
        {"params a text", [](Json::Value& d) { d["params"] = "text"; }},
        {"an entry a number", [](Json::Value& d) { d["params"]["info"][0u] = 5; }},
        {"a negative count", [](Json::Value& d) { d["params"]["info"][0u]["MotoVehicles"] = -1; }},
        {"a count beyond any integer",
         [](Json::Value& d) { d["params"]["info"][0u]["NoMotoVehicles"] = 1e300; }},
        {"a count as a text", [](Json::Value& d) { d["params"]["info"][0u]["MotoVehicles"] = "3"; }},
        {"a start time as a number", [](Json::Value& d) { d["params"]["info"][0u]["StartTime"] = 5; }},
        {"more ticks than pixels", [](Json::Value& d) { d["YCount"] = 461; }},
        {"ticks beyond int", [](Json::Value& d) { d["YCount"] = 3e9; }},
        {"ShowNumber a text", [](Json::Value& d) { d["ShowNumber"] = "yes"; }},
        {"a negative total", [](Json::Value& d) { d["motorTotal"] = -1; }},
        {"a total beyond unsigned", [](Json::Value& d) { d["nomotorTotal"] = 5e9; }},
    };
    // Lane ID 1 matches the single entry, so the same data suits both reports until the case
    // changes it.
    const auto lanes = [](const std::function<void(Json::Value&)>& change) {
        Json::Value data = Lanes({{"2023-05-01 10:00:00", 1, 5, 1}}, [](Json::Value& d) { d["LaneID"] = 1; });
        change(data);
        return data;
    };
    for (const Case& c : cases) {
        Avcore::CTrafficFlowReport flow(&context_);
        EXPECT_FALSE(flow.ParseData(Text(lanes(c.change)).c_str())) << c.what;
        // The choice hangs on the word "total" in the case's description, so a new case about
        // totals must have it there, or the lane report will be expected to refuse it.
        if (std::strstr(c.what, "total") != nullptr) {
            continue;  // the lane report reads no totals
        }
        Avcore::CTrafficFlowLaneReport lane(&context_);
        EXPECT_FALSE(lane.ParseData(Text(lanes(c.change)).c_str())) << c.what;
    }
    // The other side of the limit: 460 ticks are accepted where 461 were refused above. The plot
    // is 460 pixels high, so one more would leave less than a pixel for each tick.
    Avcore::CTrafficFlowReport most(&context_);
    EXPECT_TRUE(most.ParseData(Text(lanes([](Json::Value& d) { d["YCount"] = 460; })).c_str()))
        << "one tick per pixel of the plot";
}

TEST_F(TrafficReportsTest, ASingleLaneIsLegendedByItsNumberAndTabledAsTheFirst) {
    const Json::Value data = Lanes({{"2023-05-01 10:00:00", 3, 9, 4}, {"2023-05-01 11:00:00", 3, 6, 0}},
                                   [](Json::Value& d) { d["LaneID"] = 3; });
    Avcore::CTrafficFlowLaneReport picture(&context_);
    ASSERT_TRUE(picture.ParseData(Text(data).c_str()));
    // The second argument picks the counts: 0 for motor, 1 for non-motor, 2 for both together. The
    // third picks the chart, where 1 draws points and 0 draws bars.
    ASSERT_TRUE(picture.MakeReport(3, 0, 1, (folder_ + "/lane.bmp").c_str(), ".bmp"));
    EXPECT_EQ(picture.laneCount(), 1);
    // Series are numbered from 0 by their place in the chart, so lane 3 shown alone is series 0
    // while its legend keeps the real lane number.
    EXPECT_EQ(picture.LegendOf(0), "Lane3");
    const std::string boxes = Logged("DrawTextInBox");
    EXPECT_NE(boxes.find("Lane3"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("Lane1"), std::string::npos) << "one series only";
    EXPECT_EQ(picture.points(0).size(), 2u);

    Avcore::CTrafficFlowLaneReport table(&context_);
    ASSERT_TRUE(table.ParseData(Text(data).c_str()));
    EXPECT_TRUE(table.MakeReport(3, 0, 1, (folder_ + "/lane.csv").c_str(), ".csv"));
    ASSERT_EQ(sheet().calls.size(), 2u);
    // The column is headed Lane1 although the data are lane 3's. Only the motor counts 9 and 6
    // appear, because the second argument is 0. Keys come out in alphabetical order, and
    // "RowInfomation" is the spelling the call expects. Four backslashes here are two in the JSON
    // and one in the value, so the time reads 2023\05\01 10:00, without seconds.
    EXPECT_EQ(sheet().calls[1], "write " + folder_ +
                                    "/lane.csv <json> "
                                    "{\"RowHeader\":[\"Time\",\"Lane1\"],\"RowInfomation\":[{\"Lane1\":\"9\","
                                    "\"Time\":\"2023\\\\05\\\\01 10:00\"},"
                                    "{\"Lane1\":\"6\",\"Time\":\"2023\\\\05\\\\01 11:00\"}]}\n");
}

TEST_F(TrafficReportsTest, WithoutALaneIDNoLaneIsShown) {
    Avcore::CTrafficFlowLaneReport report(&context_);
    ASSERT_TRUE(
        report.ParseData(Text(Lanes({{"2023-05-01 10:00:00", 1, 5, 1}}, [](Json::Value&) {})).c_str()));
    EXPECT_EQ(report.laneCount(), 0);
    Json::Value table;
    // The answer is not checked, as the test is about the table, which is read straight from the
    // report below and not from the logged calls.
    report.MakeReport(1, 0, 0, (folder_ + "/none.csv").c_str(), ".csv");
    ASSERT_TRUE(Foundation::ParseJson(report.BuildSheetJson().c_str(), table));
    // With no lane shown there is no lane column, and the header still has its time column.
    EXPECT_EQ(table["RowHeader"].size(), 1u) << "only the time column";
}

TEST_F(TrafficReportsTest, FourLanesInBarModeLeaveTheFourthWithoutBarsAndEachLaneSumsItsSwitchedCounts) {
    Avcore::CTrafficFlowLaneReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(Lanes({{"2023-05-01 10:00:00", 1, 5, 1},
                                             {"2023-05-01 10:00:00", 2, 7, 2},
                                             {"2023-05-01 10:00:00", 3, 4, 4},
                                             {"2023-05-01 10:00:00", 4, 8, 8}},
                                            [](Json::Value& d) {
                                                d["LaneID"] = 0;
                                                d["LaneCount"] = 4;
                                            }))
                                     .c_str()));
    // Bars with both counts added together, so each lane's bar stands for motor plus non-motor.
    ASSERT_TRUE(report.MakeReport(0, 2, 0, (folder_ + "/bars.bmp").c_str(), ".bmp"));
    for (int lane = 0; lane < 3; ++lane) {
        ASSERT_EQ(report.bars(lane).size(), 1u);
        EXPECT_GT(report.bars(lane)[0].right - report.bars(lane)[0].left, 0) << "lane " << lane + 1;
    }
    // The fourth lane still gets one rectangle for the period, with no width, so the bar lists of
    // all four lanes keep the same length.
    ASSERT_EQ(report.bars(3).size(), 1u);
    EXPECT_EQ(report.bars(3)[0].right - report.bars(3)[0].left, 0) << "the fourth lane gets no bar";
    // Both counts: lane 3's bar stands at 8 and lane 2's at 9 on the axis to 40 (115 pixels a tick of 10).
    EXPECT_NEAR(report.bars(2)[0].bottom - report.bars(2)[0].top, 8 * 11.5, 1);
    // Lane 2 counts 7 + 2 = 9, and 9 times 11.5 is 103.5 pixels. The tolerance of one pixel leaves
    // room for rounding.
    EXPECT_NEAR(report.bars(1)[0].bottom - report.bars(1)[0].top, 9 * 11.5, 1);
}

TEST_F(TrafficReportsTest, FlowCountsOfZeroGetNoLabelAndTheLegendCarriesTheTotals) {
    Json::Value data;
    data["MaxData"] = 20;
    data["YCount"] = 2;
    data["ShowNumber"] = true;
    // The totals agree with the entries below: 0 + 12 motor and 2 + 1 non-motor.
    data["motorTotal"] = 12;
    data["nomotorTotal"] = 3;
    const int motor[] = {0, 12};
    const int nonMotor[] = {2, 1};
    for (int i = 0; i < 2; ++i) {
        Json::Value entry;
        // Gives 2023-05-01 and 2023-05-02, two start times and so two periods. The day is one
        // digit behind a fixed 0, which holds for up to nine entries.
        entry["StartTime"] = std::string("2023-05-0") + std::to_string(i + 1) + " 10:00:00";
        entry["MotoVehicles"] = motor[i];
        entry["NoMotoVehicles"] = nonMotor[i];
        data["params"]["info"].append(entry);
    }
    Avcore::CTrafficFlowReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(data).c_str()));
    ASSERT_TRUE(report.MakeReport(1, 2, 0, (folder_ + "/flow.bmp").c_str(), ".bmp"));
    EXPECT_EQ(report.legend(0), "Motor 12");
    EXPECT_EQ(report.legend(1), "NonMotor 3");
    // The values are searched for together with their quotes. Without them "2" would also be found
    // in "12", and the legend "Motor 12" would pass for the label of a bar.
    const std::string boxes = Logged("DrawTextInBox");
    // Value labels: 12 for the second motor period, 2 and 1 for non-motor; none for the motor 0.
    for (const char* value : {"\"12\"", "\"2\"", "\"1\""}) {
        EXPECT_NE(boxes.find(value), std::string::npos) << value << " in " << boxes;
    }
    EXPECT_EQ(boxes.find("\"0\""), std::string::npos) << boxes;
}

TEST_F(TrafficReportsTest, OnlyTheNonMotorSeriesInBarModeDrawsFullWidthBars) {
    Json::Value data;
    data["MaxData"] = 10;
    data["YCount"] = 1;
    Json::Value entry;
    entry["StartTime"] = "2023-05-01 10:00:00";
    entry["MotoVehicles"] = 4;
    entry["NoMotoVehicles"] = 5;
    data["params"]["info"].append(entry);
    // The same data are drawn twice, once with the non-motor series alone and once with both, so
    // the widths can be compared without knowing the size of the plot.
    Avcore::CTrafficFlowReport one(&context_);
    ASSERT_TRUE(one.ParseData(Text(data).c_str()));
    ASSERT_TRUE(one.MakeReport(1, 1, 0, (folder_ + "/one.bmp").c_str(), ".bmp"));
    Avcore::CTrafficFlowReport both(&context_);
    ASSERT_TRUE(both.ParseData(Text(data).c_str()));
    ASSERT_TRUE(both.MakeReport(1, 2, 0, (folder_ + "/both.bmp").c_str(), ".bmp"));
    ASSERT_EQ(one.bars(1).size(), 1u);
    // The non-motor series stays at index 1 when it is drawn alone, and the list of the motor
    // series is left empty.
    EXPECT_TRUE(one.bars(0).empty());
    const float single = one.bars(1)[0].right - one.bars(1)[0].left;
    const float paired = both.bars(1)[0].right - both.bars(1)[0].left;
    // If each bar of a pair were 30 pixels wide, the single one would have to be 60, give or take
    // one.
    EXPECT_NEAR(single, 2 * paired, 1) << "full width for one series";
    EXPECT_EQ(one.bars(1)[0].left, both.bars(0)[0].left) << "the single series starts where the pair does";
}

TEST_F(TrafficReportsTest, TheFlowTableHasTheColumnsOfTheSwitchedSeries) {
    Json::Value data;
    data["MaxData"] = 10;
    data["YCount"] = 1;
    Json::Value entry;
    entry["StartTime"] = "2023-05-01 10:30:00";
    entry["MotoVehicles"] = 4;
    entry["NoMotoVehicles"] = 5;
    data["params"]["info"].append(entry);
    Avcore::CTrafficFlowReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(data).c_str()));
    // The second argument 1 keeps only the non-motor count, so the 5 is in the table and the 4 is
    // not. The start time 10:30 is expected as 10:00, since the minutes are not kept in this
    // table.
    EXPECT_TRUE(report.MakeReport(0, 1, 0, (folder_ + "/flow.csv").c_str(), ".csv"));
    ASSERT_EQ(sheet().calls.size(), 2u);
    EXPECT_NE(sheet().calls[1].find("{\"RowHeader\":[\"Time\",\"NonMotor\"],\"RowInfomation\":[{\"NonMotor\":"
                                    "\"5\",\"Time\":\"2023\\\\05\\\\01 10:00\"}]}"),
              std::string::npos)
        << sheet().calls[1];
    // From here on the library refuses its calls, and the report has to pass that refusal on. A
    // second report object is used, so nothing is left over from the successful one.
    sheet().answer = false;
    Avcore::CTrafficFlowReport refused(&context_);
    ASSERT_TRUE(refused.ParseData(Text(data).c_str()));
    EXPECT_FALSE(refused.MakeReport(0, 1, 0, (folder_ + "/flow.csv").c_str(), ".csv"));
}

TEST_F(TrafficReportsTest, TheCarReportReplacesTheOldFileOnlyWithAWholeNewOne) {
    const std::string picture = folder_ + "/cars.bmp";
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // disk before the report looks at it.
    std::ofstream(picture) << "old";
    Avcore::CTrafficCarReport report(&context_);
    ASSERT_TRUE(report.ParseData(
        R"({"RowHeader": ["Plate"], "RowInformation": [{"Plate": "A1"}], "Title": "Cars"})"));
    // There is no car report as a picture. The refusal has to come before the old file is touched
    // and before any library call, even though shape 1 asks for a replacement.
    EXPECT_FALSE(report.MakeReport(0, 0, 1, picture.c_str(), ".bmp"));
    EXPECT_TRUE(Exists(picture)) << "the file stays";
    EXPECT_TRUE(sheet().calls.empty());

    // The table goes to a new file beside the old one, named with the same extension so that the
    // writer picks the same format; this library's write makes no file, so the old one stays.
    const std::string table = folder_ + "/cars.csv";
    std::ofstream(table) << "old";
    // The library answers true here but leaves no new file, so the report must look for the file
    // itself and not trust the answer alone.
    EXPECT_FALSE(report.MakeReport(0, 0, 1, table.c_str(), ".csv"));
    std::ifstream kept(table);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    ASSERT_EQ(sheet().calls.size(), 2u);
    const std::string& write = sheet().calls[1];
    EXPECT_EQ(write.rfind("write " + folder_ + "/cars.", 0), 0u) << write;
    // The input's "RowInformation" is handed on as "RowInfomation", and the title "Cars" goes in
    // as the sheet name. The temporary's own name is not fixed, so only its beginning and its
    // ending are checked.
    EXPECT_NE(
        write.find(".tmp.csv Cars {\"RowHeader\":[\"Plate\"],\"RowInfomation\":[{\"Plate\":\"A1\"}]}\n"),
        std::string::npos)
        << write;
    // The two files are the old cars.bmp and cars.csv; a temporary left behind would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2)
        << "no file is left beside them";
    sheet().answer = false;
    EXPECT_FALSE(report.MakeReport(0, 0, 0, table.c_str(), ".csv")) << "the write's answer";
}

TEST_F(TrafficReportsTest, ACarReportWithoutRowsHandsTheCellTableToTheWorkbookCallsForAWorkbookPathOnly) {
    Avcore::CTrafficCarReport report(&context_);
    const char* cells = R"({"CellFormat": {"Width": 20}, "Data": [{"RowIndex": 0, "Content": ["A1"]}]})";
    ASSERT_TRUE(report.ParseData(cells));
    // The description has no title, which gives the name "Default", and no row header, which makes
    // it mode 2, the table of cells.
    EXPECT_EQ(report.sheetName(), "Default");
    EXPECT_EQ(report.mode(), 2);
    // Each old file is written first and a replacement asked for, so a report that deleted the
    // file before checking the extension would be caught.
    for (const char* other : {".csv", ".xls"}) {
        const std::string named = folder_ + "/cars" + other;
        std::ofstream(named) << "old";
        EXPECT_FALSE(report.MakeReport(0, 0, 1, named.c_str(), other))
            << "a workbook is no " << other << " file";
        EXPECT_TRUE(Exists(named)) << "the old file stays";
    }
    // Checked before the .xlsx report, so it covers both refusals: neither got as far as the
    // library.
    EXPECT_TRUE(sheet().calls.empty());
    const std::string path = folder_ + "/cars.xlsx";
    EXPECT_TRUE(report.MakeReport(0, 0, 0, path.c_str(), ".xlsx"));
    ASSERT_EQ(sheet().calls.size(), 4u);
    // The order matters: the workbook and its sheet name come first, then the cells, then the
    // calls that take only the path.
    EXPECT_EQ(sheet().calls[0], "two " + path + " Default");
    // The cell description arrives exactly as it was given, spaces included, where the row tables
    // are written anew from the parsed data.
    EXPECT_EQ(sheet().calls[1], "two " + path + " " + cells);
    EXPECT_EQ(sheet().calls[2], "one " + path);
}

}  // namespace
