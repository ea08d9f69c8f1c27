// The common report: its chart over the rows (bars or lines, labels, values, ticks) drawn with the
// window library stand-in's painter, and its table handed to the spreadsheet writer, which here is
// a set of test exports the resolver gives for ("Sheetio", name).
#include "media/analytics/CCommmonReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/ITranslationTableSet.h"
#include "media/analytics/CPeriodReports.h"
#include "media/analytics/SheetExport.h"
#include "media/analytics/tests/WindowLibraryLog.h"
#include "media/overlays/tests/OverlayHost.h"
#include "platform/tests/SmallFolder.h"

namespace {

using OverlayTesting::OverlayHost;

// The test exports: every call is logged with its arguments; each answers from `answers`.
struct SheetCalls {
    // Calls in the order they came, so a test can check the sequence by index as well as by count.
    std::vector<std::string> log;
    // Keyed by the name passed to Answer, which for the shared functions below is "two" or "one"
    // and not the export's own name.
    std::map<std::string, bool> answers;
    // A name without an entry answers true, so a test sets up only the refusals it wants and a
    // fresh SheetCalls means that the exports all succeed.
    bool Answer(const std::string& name) {
        auto found = answers.find(name);
        return found == answers.end() ? true : found->second;
    }
};
// The exports are plain function pointers with no context argument, so the log they share has to
// be reachable without one. It outlives a single test, which is why SetUp assigns a fresh value to
// it.
SheetCalls& sheet() {
    static SheetCalls calls;
    return calls;
}
bool CheckWrite(const char* path, const char* json) {
    sheet().log.push_back(std::string("FileOperation_Check_Write(") + path + ", " + json + ")");
    return sheet().Answer("FileOperation_Check_Write");
}
bool Write(const char* path, const char* name, const char* json) {
    sheet().log.push_back(std::string("FileOperation_Write(") + path + ", " + name + ", " + json + ")");
    return sheet().Answer("FileOperation_Write");
}
// Serves the three exports that take a path and a text. The log line reads "two(" for whichever
// was called, so a test tells them apart only by position and second argument, and the answer
// "two" applies to all three at once.
bool Two(const char* path, const char* text) {
    sheet().log.push_back(std::string("two(") + path + ", " + text + ")");
    return sheet().Answer("two");
}
// Serves both saving and closing, with the same consequence: one log name and one answer for the
// two.
bool One(const char* path) {
    sheet().log.push_back(std::string("one(") + path + ")");
    return sheet().Answer("one");
}

// The host's own resolver, kept while Resolve stands in its place. Resolve passes requests for
// other modules on to it, so the window library still loads as usual.
Foundation::ResolveFunctionSlot g_libraries;
// False makes Resolve answer null for the whole spreadsheet module, as if the library were absent.
// SetUp turns it back on for the next test.
bool g_sheetLibrary = true;
void* Resolve(const char* module, const char* name) {
    // Only the spreadsheet module is answered here. The module is compared first, so an export of
    // the same name in another library would still come from the host.
    if (std::strcmp(module, Avcore::kSheetModule) != 0) {
        return g_libraries.empty() ? nullptr : g_libraries(module, name);
    }
    if (!g_sheetLibrary) {
        return nullptr;
    }
    const std::string function = name;
    if (function == "FileOperation_Check_Write") {
        // The address travels as void*, so the compiler cannot check it against the type the
        // caller casts it back to. The parameters and result of the functions above must therefore
        // change together with the export types the report code uses.
        return reinterpret_cast<void*>(&CheckWrite);
    }
    if (function == "FileOperation_Write") {
        return reinterpret_cast<void*>(&Write);
    }
    if (function == "FileOperation_CreateExcel" || function == "FileOperation_OpenExcel" ||
        function == "FileOperation_WriteExcel") {
        return reinterpret_cast<void*>(&Two);
    }
    if (function == "FileOperation_SaveExcel" || function == "FileOperation_CloseExcel") {
        return reinterpret_cast<void*>(&One);
    }
    // An unknown export name gives null, as a library lacking that function would, so a newly used
    // export has to be added above before a test can see it.
    return nullptr;
}

class CommonReportTest : public OverlayHost {
  protected:
    // Puts Resolve between the report and the host's resolver, then looks up the window library's
    // call log through it. When the test is skipped, neither g_libraries nor the context has been
    // touched.
    void SetUp() override {
        if (!UseWindowLibrary()) {
            GTEST_SKIP() << "the window library is not built";
        }
        // The copy has to be taken before the bind below. In the other order g_libraries would
        // hold Resolve itself, and a request for another module would call itself without end.
        g_libraries = context_.ResolveFunction;
        g_sheetLibrary = true;
        context_.ResolveFunction.bind(&Resolve);
        sheet() = SheetCalls{};
        clearLog_ = reinterpret_cast<Panekit::Fn::TestClearCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_ClearCallLog"));
        callLog_ = reinterpret_cast<Panekit::Fn::TestCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_CallLog"));
        ASSERT_NE(clearLog_, nullptr);
        ASSERT_NE(callLog_, nullptr);
        // Drops what has been logged up to here, so the counts in the tests cover only the calls
        // made by the test body.
        clearLog_();
        folder_ = OverlayTesting::MakeTempFolder("common-report");
    }
    // The host's resolver again first: the base fixture's teardown destroys the window library's
    // view through it.
    void TearDown() override {
        // GoogleTest runs TearDown even after a skipped SetUp. The saved resolver is then empty,
        // and assigning it would wipe the host's resolver, which was not replaced in that case.
        if (!g_libraries.empty()) {
            context_.ResolveFunction = g_libraries;
        }
        // Emptied so that a later test skipped in SetUp does not put back a resolver saved from
        // this fixture.
        g_libraries.clear();
    }

    std::vector<std::string> Logged(const std::string& prefix) {
        return AnalyticsTesting::CallLogLines(callLog_, prefix);
    }
    // One line per call, used both for searching across a group of calls and for failure messages.
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) {
            all += line + "\n";
        }
        return all;
    }
    // Three days, two series (red and blue), the y axis to 20 in 4 ticks.
    static Json::Value Data() {
        // A complete, valid input that the tests copy and then spoil in one place. With a top
        // value of 20 in 4 ticks, one tick stands for 5. The 3.6 is the only fraction, which the
        // rounding test relies on.
        Json::Value data;
        data["reportType"] = "CommonReport";
        data["nMaxData"] = 20;
        data["YCount"] = 4;
        for (const char* name : {"Day", "In", "Out"}) {
            // The first name is the category column and the later ones are the series, so three
            // names here mean two series and call for two colours.
            data["RowHeader"].append(name);
        }
        const char* days[] = {"2023-05-01", "2023-05-02", "2023-05-03"};
        const double in[] = {10, 3.6, 15};
        const double out[] = {5, 8, 12};
        for (int i = 0; i < 3; ++i) {
            Json::Value row;
            row["Day"] = days[i];
            row["In"] = in[i];
            row["Out"] = out[i];
            data["RowInformation"].append(row);
        }
        for (const int* c : {(const int[]){255, 0, 0}, (const int[]){0, 0, 255}}) {
            Json::Value colour;
            colour["red"] = c[0];
            colour["green"] = c[1];
            colour["blue"] = c[2];
            colour["alpha"] = 1;
            // Colours are matched to series by position: the red appended first belongs to In, the
            // blue to Out. The picture test checks this by pixel.
            data["RgbColor"].append(colour);
        }
        data["ShowNumber"] = true;
        data["title"] = "Visitors";
        return data;
    }
    // The text is a temporary. Calling c_str() on it directly in the ParseData argument is fine,
    // since it lives to the end of that full expression, but the pointer must not be stored.
    static std::string Text(const Json::Value& data) { return Foundation::WriteFastJson(data); }
    // A file that does not exist reads as an empty vector, just like an empty file. Tests that
    // must tell the two apart ask the file system instead.
    static std::vector<unsigned char> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Panekit::Fn::TestClearCallLog clearLog_ = nullptr;
    Panekit::Fn::TestCallLog callLog_ = nullptr;
    std::string folder_;
};

TEST_F(CommonReportTest, EveryKeyIsNeededAndEverySeriesItsColour) {
    Avcore::CCommmonReport full(&context_);
    EXPECT_TRUE(full.ParseData(Text(Data()).c_str()));
    // A key is tried both missing and present with null, since the two look different in the JSON
    // text. The same report object parses both, and the first failure must not make the second
    // succeed.
    for (const char* key : {"nMaxData", "YCount", "RowHeader", "RowInformation", "RgbColor", "ShowNumber", "title"}) {
        Json::Value data = Data();
        data.removeMember(key);
        Avcore::CCommmonReport report(&context_);
        EXPECT_FALSE(report.ParseData(Text(data).c_str())) << "without " << key;
        data[key] = Json::Value();
        EXPECT_FALSE(report.ParseData(Text(data).c_str())) << key << " null";
    }
    Json::Value oneColour = Data();
    // The header still names In and Out, so the second series is left without a colour.
    oneColour["RgbColor"].resize(1);
    Avcore::CCommmonReport report(&context_);
    EXPECT_FALSE(report.ParseData(Text(oneColour).c_str())) << "two series, one colour";
    // Cut-off JSON has to come back as false as well, not as an exception.
    EXPECT_FALSE(report.ParseData("{"));
}

// Values of another type or beyond their range are refused, never thrown on.
TEST_F(CommonReportTest, ValuesOfAnotherTypeOrRangeAreRefused) {
    // A case changes a single value of an otherwise valid input, so a refusal can only come from
    // that value. The 3e9 cases exceed the largest 32-bit int, 2147483647, and would not survive a
    // plain conversion.
    struct Case {
        const char* what;
        std::function<void(Json::Value&)> change;
    } cases[] = {
        {"a negative tick count", [](Json::Value& d) { d["YCount"] = -1; }},
        {"a tick count beyond int", [](Json::Value& d) { d["YCount"] = 3e9; }},
        {"more ticks than the plot has pixels", [](Json::Value& d) { d["YCount"] = 461; }},
        {"a range beyond int", [](Json::Value& d) { d["nMaxData"] = 3e9; }},
        {"a top value of 0", [](Json::Value& d) { d["nMaxData"] = 0; }},
        {"a negative top value", [](Json::Value& d) { d["nMaxData"] = -5; }},
        {"a range as a text", [](Json::Value& d) { d["nMaxData"] = "20"; }},
        {"a colour channel as a text", [](Json::Value& d) { d["RgbColor"][0u]["red"] = "255"; }},
        {"a colour as a text", [](Json::Value& d) { d["RgbColor"][1u] = "blue"; }},
        {"ShowNumber as a text", [](Json::Value& d) { d["ShowNumber"] = "yes"; }},
        {"a column name as an object",
         [](Json::Value& d) { d["RowHeader"][1u] = Json::Value(Json::objectValue); }},
        {"a column name as a number", [](Json::Value& d) { d["RowHeader"][2u] = 5; }},
        {"a category as an array",
         [](Json::Value& d) { d["RowInformation"][0u]["Day"] = Json::Value(Json::arrayValue); }},
        {"ShowTittle as a text", [](Json::Value& d) { d["RowInformation"][1u]["ShowTittle"] = "no"; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from adding up, which would hide a case
        // that is wrongly accepted.
        Json::Value data = Data();
        c.change(data);
        Avcore::CCommmonReport report(&context_);
        EXPECT_FALSE(report.ParseData(Text(data).c_str())) << c.what;
    }
    // The two ends of the accepted range. 460 is the plot's height in pixels, so it gives one tick
    // per pixel, and 461 is among the refused cases above. Zero is valid too and yields a picture
    // without axes.
    for (int ticks : {0, 460}) {
        Json::Value data = Data();
        data["YCount"] = ticks;
        Avcore::CCommmonReport report(&context_);
        EXPECT_TRUE(report.ParseData(Text(data).c_str())) << ticks << " ticks";
    }
}

// More categories than a picture takes are refused before anything is drawn or written.
TEST_F(CommonReportTest, APictureOfMoreCategoriesThanTheBoundIsRefused) {
    Json::Value data = Data();
    // Copied out before the array is replaced. A Json::Value copy is deep, so the row stays
    // intact.
    Json::Value row = data["RowInformation"][0u];
    data["RowInformation"] = Json::Value(Json::arrayValue);
    // The <= makes one row more than kMaxCategories, the smallest count that must be refused.
    for (int i = 0; i <= Avcore::CReportBkDrawer::kMaxCategories; ++i) {
        row["Day"] = "2023-05-" + std::to_string(i);
        data["RowInformation"].append(row);
    }
    Avcore::CCommmonReport report(&context_);
    // Parsing accepts the long input; the bound is applied by MakeReport. The test therefore
    // asserts a successful parse first, or a parse error could pass for the refusal it looks for.
    ASSERT_TRUE(report.ParseData(Text(data).c_str()));
    const std::string path = folder_ + "/many.bmp";
    EXPECT_FALSE(report.MakeReport(0, 0, 0, path.c_str(), ".bmp"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(Logged("DrawTextAt").empty()) << "nothing drawn";
}

// A report written once, then again under its name into a full folder: the second answers false and
// the first stays byte for byte, with no empty or temporary file beside it.
TEST_F(CommonReportTest, ASecondReportIntoAFullFolderKeepsTheFirst) {
    // Two MiB are 2097152 bytes. The first picture takes 1484054 of them, which leaves roughly
    // 613000. The second would fit on the empty disk, so its failure shows that the first still
    // holds its space while the second is being written.
    PlatformTesting::SmallFolder disk(2u << 20);
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const std::string path = (disk.Path() / "week.bmp").string();
    Avcore::CCommmonReport first(&context_);
    ASSERT_TRUE(first.ParseData(Text(Data()).c_str()));
    ASSERT_TRUE(first.MakeReport(0, 0, 0, path.c_str(), ".bmp"));
    const std::vector<unsigned char> written = Read(path);
    // A picture is 1060 pixels wide and 700 high at 2 bytes a pixel, so 1060 * 1400 = 1484000
    // bytes. The 54 are the bitmap's 14-byte file header and 40-byte info header.
    ASSERT_EQ(written.size(), 1060u * 1400 + 54);

    Json::Value month = Data();
    // Adds 27 rows to the 3 present. Thirty categories need a wider picture than three, which is
    // what makes the second file larger than the first.
    for (int i = 4; i <= 30; ++i) {
        Json::Value row = month["RowInformation"][0u];
        row["Day"] = "2023-05-" + std::to_string(i);
        month["RowInformation"].append(row);
    }
    Avcore::CCommmonReport second(&context_);
    ASSERT_TRUE(second.ParseData(Text(month).c_str()));
    EXPECT_FALSE(second.MakeReport(0, 0, 0, path.c_str(), ".bmp")) << "1.76 MB do not fit beside the first";
    EXPECT_EQ(Read(path), written);
    // Counts the files in the folder, so a leftover temporary file would show up here even though
    // the first report is unharmed.
    EXPECT_EQ(disk.Files().size(), 1u);
}

TEST_F(CommonReportTest, DatesAreDrawnWithBackslashesWhileTheTableKeepsItsDashes) {
    Avcore::CCommmonReport picture(&context_);
    ASSERT_TRUE(picture.ParseData(Text(Data()).c_str()));
    const std::string path = folder_ + "/visitors.bmp";
    EXPECT_TRUE(picture.MakeReport(0, 0, 0, path.c_str(), ".bmp"));
    // The searched text includes the quotes the log puts round a string, so the whole label has to
    // match and not just a part of a longer one.
    const std::string labels = Joined(Logged("DrawTextAt"));
    EXPECT_NE(labels.find("\"2023\\05\\01\""), std::string::npos) << labels;
    EXPECT_EQ(labels.find("2023-05-01"), std::string::npos) << labels;
    EXPECT_EQ(Read(path).size(), 1060u * 1400 + 54);

    Avcore::CCommmonReport table(&context_);
    ASSERT_TRUE(table.ParseData(Text(Data()).c_str()));
    const std::string csv = folder_ + "/visitors.csv";
    EXPECT_TRUE(table.MakeReport(0, 0, 0, csv.c_str(), ".csv"));
    ASSERT_EQ(sheet().log.size(), 2u);
    // rfind with start position 0 can only match at the beginning, so this is a "starts with"
    // test. The check has to be logged before the write.
    EXPECT_EQ(sheet().log[0].rfind("FileOperation_Check_Write(" + csv + ", ", 0), 0u) << sheet().log[0];
    EXPECT_EQ(sheet().log[1].rfind("FileOperation_Write(" + csv + ", Visitors, ", 0), 0u) << sheet().log[1];
    // The table's row key is spelled "RowInfomation", unlike "RowInformation" in the report's
    // input. Both spellings are part of the formats and must be kept apart.
    EXPECT_NE(sheet().log[1].find("\"RowInfomation\":[{\"Day\":\"2023-05-01\""), std::string::npos) << sheet().log[1];
    EXPECT_NE(sheet().log[1].find("\"RowHeader\":[\"Day\",\"In\",\"Out\"]"), std::string::npos) << sheet().log[1];
    EXPECT_TRUE(Read(csv).empty()) << "the test exports write nothing";
}

TEST_F(CommonReportTest, ATableWithoutTheWriterOrRefusedByItIsNotWritten) {
    Avcore::CCommmonReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(Data()).c_str()));
    sheet().answers["FileOperation_Check_Write"] = false;
    EXPECT_FALSE(report.MakeReport(0, 0, 0, (folder_ + "/t.xls").c_str(), ".xls"));
    // One entry means the check was asked and the write not attempted. Without the check's veto
    // there would be two.
    EXPECT_EQ(sheet().log.size(), 1u) << "refused by the check, not written";
    // Clears the refusal as well as the log. From here on the missing library is the only reason
    // left for a failure.
    sheet() = SheetCalls{};
    g_sheetLibrary = false;
    EXPECT_FALSE(report.MakeReport(0, 0, 0, (folder_ + "/t.csv").c_str(), ".csv"));
    EXPECT_TRUE(sheet().log.empty());
    // The functions beneath MakeReport and the writer class are called directly too, since other
    // callers reach them without a report. The writer's data is complete, with a sheet name, so it
    // cannot fail for want of one.
    EXPECT_FALSE(Avcore::ExportCsvFile(&context_, folder_ + "/t.csv", "s", "{\"RowHeader\":[]}"));
    EXPECT_FALSE(Avcore::ExportSheetFile(&context_, folder_ + "/t.xls", "s", "{}"));
    Avcore::CImportExcelFile writer(&context_, "xls");
    writer.SetData(R"({"sheetName":"s","RowHeader":["a"],"Data":[{"Content":["1"]}]})");
    EXPECT_FALSE(writer.WriteFile(folder_ + "/t.csv"));
    EXPECT_TRUE(Read(folder_ + "/t.csv").empty());
}

TEST_F(CommonReportTest, BarsAreCappedAtAHundredPixelsAndLinesHaveMarkers) {
    Avcore::CCommmonReport bars(&context_);
    ASSERT_TRUE(bars.ParseData(Text(Data()).c_str()));
    ASSERT_TRUE(bars.MakeReport(0, 0, 0, (folder_ + "/bars.bmp").c_str(), ".bmp"));
    ASSERT_GE(bars.xTicks().size(), 2u);
    // The plot runs from x 80 to x 900, so three categories could take 820 / 3 = 273 pixels each.
    // Bars stop at 100. The size is asserted before indexing, since a short list would be read
    // past its end.
    EXPECT_EQ(bars.xTicks()[1].x - bars.xTicks()[0].x, 100);

    // The bar picture has logged lines of its own. Without this they would be added to the counts
    // for the line picture.
    clearLog_();
    Avcore::CCommmonReport lines(&context_);
    ASSERT_TRUE(lines.ParseData(Text(Data()).c_str()));
    // The third argument chooses the shape: 0 draws bars and 1 draws lines.
    ASSERT_TRUE(lines.MakeReport(0, 0, 1, (folder_ + "/lines.bmp").c_str(), ".bmp"));
    EXPECT_EQ(lines.xTicks()[1].x - lines.xTicks()[0].x, (900 - 80) / 3) << "no cap for lines";
    EXPECT_EQ(Logged("DrawEllipse").size(), 6u) << "a marker at every point of both series";
    std::size_t wide = 0;
    for (const std::string& line : Logged("DrawLine")) {
        // Picks out the series segments by their logged arguments, as axes, grid and ticks are
        // drawn with DrawLine too. Three points make two segments, so two series make four.
        if (line.find(", 0, 2, ") != std::string::npos) {
            ++wide;
        }
    }
    EXPECT_EQ(wide, 4u) << "two segments of width 2 per series";
}

TEST_F(CommonReportTest, ValuesAreLabelledRoundedAndAHiddenTitleDropsOnlyItsLabel) {
    Json::Value data = Data();
    // The second day is also the one holding the 3.6. Finding its "4" below therefore shows that
    // hiding the title leaves the values of the same category labelled.
    data["RowInformation"][1]["ShowTittle"] = false;
    Avcore::CCommmonReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(data).c_str()));
    ASSERT_TRUE(report.MakeReport(0, 0, 0, (folder_ + "/numbers.bmp").c_str(), ".bmp"));
    const std::string boxes = Joined(Logged("DrawTextInBox"));
    // The quotes tie the match to a complete label, so a "14" or a "40" could not pass for the 4.
    EXPECT_NE(boxes.find("\"4\""), std::string::npos) << "3.6 is labelled 4\n" << boxes;
    EXPECT_EQ(boxes.find("\"3.6\""), std::string::npos);
    const std::vector<std::string> labels = Logged("DrawTextAt");
    // Three categories less the hidden one. The labels left are the first and third days, in
    // order.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NE(labels[0].find("2023\\05\\01"), std::string::npos);
    EXPECT_NE(labels[1].find("2023\\05\\03"), std::string::npos);
}

TEST_F(CommonReportTest, NoTicksDrawNoAxesNoGridAndNoSeries) {
    Json::Value data = Data();
    data["YCount"] = 0;
    Avcore::CCommmonReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(data).c_str()));
    const std::string path = folder_ + "/empty.bmp";
    // Zero ticks still count as success and give a file. Only the content is reduced, so the
    // checks below look at what was drawn.
    ASSERT_TRUE(report.MakeReport(0, 0, 0, path.c_str(), ".bmp"));
    const std::vector<std::string> lines = Logged("DrawLine");
    EXPECT_EQ(lines.size(), 3u) << "the three category ticks only\n" << Joined(lines);
    // The grey of the category ticks identifies the three lines, so an axis or grid line in
    // another colour would fail here even if the total were right.
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("153 153 153"), std::string::npos) << line;
    }
    // The background and the two legend swatches are all that is filled.
    EXPECT_EQ(Logged("FillRectangle").size(), 3u) << Joined(Logged("FillRectangle"));
}

TEST_F(CommonReportTest, WithoutAViewThereIsNoPainterAndNoPicture) {
    Avcore::PanekitLibrary::DestroyView(context_, fakes_.view);
    // Set to null because the view is already destroyed; the base fixture's teardown would
    // otherwise destroy it a second time.
    fakes_.view = nullptr;
    Avcore::CCommmonReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(Data()).c_str()));
    const std::string path = folder_ + "/none.bmp";
    EXPECT_FALSE(report.MakeReport(0, 0, 0, path.c_str(), ".bmp"));
    EXPECT_TRUE(Read(path).empty());
    // A per-period report goes through the same steps with its own key names, and the same path is
    // used so that a file left by either report would be noticed.
    Avcore::CNumberStatReport counts(&context_);
    Json::Value data;
    data["MaxData"] = 10;
    data["YCount"] = 1;
    data["params"]["info"][0]["StartTime"] = "2023-05-01 10:37:00";
    ASSERT_TRUE(counts.ParseData(Text(data).c_str()));
    EXPECT_FALSE(counts.MakeReport(0, 0, 0, path.c_str(), ".bmp"));
    EXPECT_TRUE(Read(path).empty());
}

TEST_F(CommonReportTest, APictureThatCannotBeWrittenAnswersFalse) {
    Avcore::CCommmonReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(Data()).c_str()));
    EXPECT_FALSE(report.MakeReport(0, 0, 0, (folder_ + "/no/such/folder/x.bmp").c_str(), ".bmp"));
}

TEST_F(CommonReportTest, EachSeriesColourFillsItsBarsInThePicture) {
    Avcore::CCommmonReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(Data()).c_str()));
    const std::string path = folder_ + "/colours.bmp";
    ASSERT_TRUE(report.MakeReport(0, 0, 0, path.c_str(), ".bmp"));
    const std::vector<unsigned char> bytes = Read(path);
    ASSERT_EQ(bytes.size(), 1060u * 1400 + 54);
    // Bottom row first: the row just above the plot bottom (y 619) is file row 80.
    const auto pixel = [&](int x, int y) {
        // Bitmap rows are stored bottom up, so y 699 is file row 0 and y 619 is row 80. A row is
        // 1060 * 2 = 2120 bytes, a multiple of 4, so there is no padding to add.
        const std::size_t at = 54 + static_cast<std::size_t>(699 - y) * 1060 * 2 + static_cast<std::size_t>(x) * 2;
        // The low byte comes first. A pixel has five bits per channel with red on top, so 0x7C00
        // is full red, 0x001F full blue and 0x7FFF white.
        return bytes[at] | (bytes[at + 1] << 8);
    };
    // Two series in categories of 100: e = 20, bars of 30 at x + 20 and x + 50.
    for (int category = 0; category < 3; ++category) {
        // The category starts at x, the red bar covers x + 20 to x + 50, the blue one x + 50 to x
        // + 80, and the rest up to x + 100 is empty. The probes at 30, 60 and 90 fall well inside
        // these three. At y 615 even the shortest bar is hit.
        const int x = 80 + 100 * category;
        EXPECT_EQ(pixel(x + 30, 615), 0x7C00) << "red bar of category " << category;
        EXPECT_EQ(pixel(x + 60, 615), 0x001F) << "blue bar of category " << category;
        EXPECT_EQ(pixel(x + 90, 615), 0x7FFF) << "white beside them";
    }
}

TEST_F(CommonReportTest, TheWritersNeedASheetNameAndTheRowTableDropsRepeatedHeaderRows) {
    Avcore::CImportExcelFile early(&context_, "xls");
    early.SetData(R"({"RowHeader":["a","b"],"Data":[{"Content":["1","2"]}]})");
    // The sheet name arrives with the data, so writing without it stops before an export is
    // called, as the empty log shows.
    EXPECT_FALSE(early.WriteFile(folder_ + "/w.csv")) << "no sheet name yet";
    EXPECT_TRUE(sheet().log.empty());

    // Create hands over a new object that the caller owns. The kind passed here picks the writer,
    // not the file's extension: this "xls" writer produces the row table for a .csv path.
    std::unique_ptr<ImportMultiFile> writer(Avcore::CImportFactory::Instance().Create("xls", &context_));
    ASSERT_NE(writer, nullptr);
    // The middle row repeats the header's texts, as happens when a header is sent again with the
    // data. It must vanish from the table while the rows around it keep their order.
    writer->SetData(R"({"sheetName":"day","RowHeader":["a","b"],
                        "Data":[{"Content":["1","2"]},{"Content":["a","b"]},{"Content":["3","4"]}]})");
    EXPECT_TRUE(writer->WriteFile(folder_ + "/w.csv"));
    ASSERT_EQ(sheet().log.size(), 2u);
    // Rows turn from lists into objects keyed by the header names: {"Content":["1","2"]} becomes
    // {"a":"1","b":"2"}. The line break before the closing bracket belongs to the JSON text.
    EXPECT_EQ(sheet().log[1], "FileOperation_Write(" + folder_ +
                                  "/w.csv, day, {\"RowHeader\":[\"a\",\"b\"],\"RowInfomation\":"
                                  "[{\"a\":\"1\",\"b\":\"2\"},{\"a\":\"3\",\"b\":\"4\"}]}\n)");
    sheet().answers["FileOperation_Write"] = false;
    EXPECT_FALSE(writer->WriteFile(folder_ + "/w.csv")) << "the export's answer is passed on";

    sheet() = SheetCalls{};
    std::unique_ptr<ImportMultiFile> book(Avcore::CImportFactory::Instance().Create("xlsx", &context_));
    ASSERT_NE(book, nullptr);
    // "CellFormat" and "Data" go to the export as they are, the sheet name travels in the first
    // call, and "Other" is dropped.
    book->SetData(R"({"sheetName":"day","CellFormat":{"Width":10},"Data":[{"Content":["x"]}],"Other":1})");
    EXPECT_TRUE(book->WriteFile(folder_ + "/w.xls"));
    // Two calls with a text are checked below; the other two entries complete the sequence. The
    // log shows no check or combined write for this kind.
    ASSERT_EQ(sheet().log.size(), 4u);
    EXPECT_EQ(sheet().log[0], "two(" + folder_ + "/w.xls, day)");
    EXPECT_EQ(sheet().log[1], "two(" + folder_ + "/w.xls, {\"CellFormat\":{\"Width\":10},\"Data\":[{\"Content\":[\"x\"]}]}\n)");
    // A kind without a writer gives null, so callers have to test the result before using it.
    EXPECT_EQ(Avcore::CImportFactory::Instance().Create("csv", &context_), nullptr);
}


// The reports of per-period counts, with the same painter and test exports.
class PeriodReportsTest : public CommonReportTest {
  protected:
    // Periods starting at `times`, each with the counts given by `fill`.
    static Json::Value Periods(const std::vector<std::string>& times, int maxData, int yCount,
                               const std::function<void(Json::Value&)>& fill) {
        // The range is an int here. Tests that need a fraction, such as 0.5, overwrite MaxData
        // afterwards.
        Json::Value data;
        data["MaxData"] = maxData;
        data["YCount"] = yCount;
        data["ShowNumber"] = true;
        for (const std::string& time : times) {
            Json::Value period;
            period["StartTime"] = time;
            // Runs after the start time is set, so `fill` may replace that as well as add counts.
            fill(period);
            data["params"]["info"].append(period);
        }
        return data;
    }
    static int Pixel(const std::vector<unsigned char>& bytes, int width, int x, int y) {
        // The same arithmetic as in the common report's picture, for a given width. It leaves out
        // row padding, which holds for even widths only, because bitmap rows are rounded up to 4
        // bytes.
        const std::size_t at = 54 + static_cast<std::size_t>(699 - y) * width * 2 + static_cast<std::size_t>(x) * 2;
        return bytes[at] | (bytes[at + 1] << 8);
    }
};

TEST_F(PeriodReportsTest, AStayingCountStacksTheLongStayersOnTheShortOnesInOneBar) {
    const Json::Value data = Periods({"2023-05-01 10:37:00"}, 30, 3, [](Json::Value& p) {
        // The exited count is the lower, blue part and the entered count the red part on top.
        // Together they reach 15 of 30, half the plot's height.
        p["ExitedSubtotal"] = 10;
        p["EnteredSubtotal"] = 5;
    });
    Avcore::CManNumDetectionReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(data).c_str()));
    const std::string path = folder_ + "/staying.xls";
    ASSERT_TRUE(report.MakeReport(0, 0, 0, path.c_str(), ".xls")) << "an .xls path gets a picture";
    EXPECT_TRUE(sheet().log.empty());
    const std::vector<unsigned char> bytes = Read(path);
    ASSERT_EQ(bytes.size(), 1060u * 1400 + 54);
    ASSERT_EQ(bytes[0], 'B');
    // One category of 410 pixels: the bar spans x 162 to 408 (its value labels in the middle). Ten
    // up from 620), five more half a tick above that.
    EXPECT_EQ(Pixel(bytes, 1060, 180, 600), 0x001F) << "blue at the bottom";
    EXPECT_EQ(Pixel(bytes, 1060, 180, 470), 0x001F);
    // One tick is 460 / 3, about 153 pixels, so ten ends near y 467. The probe at 470 is still
    // blue and this one at 460 is already red.
    EXPECT_EQ(Pixel(bytes, 1060, 180, 460), 0x7C00) << "red above ten";
    EXPECT_EQ(Pixel(bytes, 1060, 180, 395), 0x7C00);
    // Fifteen is half of 460, or 230 pixels, which puts the top of the bar at y 390: 395 is inside
    // it and 385 above it.
    EXPECT_EQ(Pixel(bytes, 1060, 180, 385), 0x7FFF) << "nothing above fifteen";
    // The title spans the first and last start times, which are the same with one period. It keeps
    // the full times with dashes and seconds, and the translation key stands where no text was
    // set.
    EXPECT_EQ(report.title(), "2023-05-01 10:37:00~2023-05-01 10:37:00 w_flowrate");
}

// The component's translation table, as the page set it: a text per key, the key itself without one.
struct TranslationFake {
    std::map<std::string, std::string> texts;
    // Keeps the returned text alive. The pointer is good only until the next Translate call, so a
    // caller has to copy the text before asking for another.
    std::string last;
    const char* Translate(const char* key) {
        const auto found = texts.find(key);
        last = found == texts.end() ? key : found->second;
        return last.c_str();
    }
};

// A report may be written on the page's worker, where the component's table must not be read: its
// texts are the table's when the report was made, whatever the page sets after.
TEST_F(PeriodReportsTest, TheTextsAreTheTablesWhenTheReportWasMade) {
    TranslationFake table;
    table.texts = {{"w_Time", "Zeit"}, {"w_maxLeave", "Hinaus"}, {"w_Enter", "Hinein"}};
    auto texts = RegisterEmpty<Partsdeck::ITranslationTableSet>();
    texts->Translate.bind(&table, &TranslationFake::Translate);
    // Made while the table is bound. The changes right after it give a late lookup either another
    // text or no function to call, so only texts copied in the constructor can pass.
    Avcore::CNumberStatReport report(&context_);
    table.texts = {{"w_Time", "Time of another table"}};
    texts->Translate.clear();

    const Json::Value data = Periods({"2023-05-01 10:37:00"}, 20, 2, [](Json::Value& p) {
        p["EnteredSubtotal"] = 4;
        p["ExitedSubtotal"] = 6;
    });
    ASSERT_TRUE(report.ParseData(Text(data).c_str()));
    // Checked after the table has changed. The legend's text comes from "w_Enter", while the
    // table's columns use other keys.
    EXPECT_EQ(report.legendText(0), "Hinein");
    ASSERT_TRUE(report.MakeReport(0, 1, 0, (folder_ + "/leaving.csv").c_str(), ".csv"));
    ASSERT_EQ(sheet().log.size(), 2u);
    // The second MakeReport argument, 1, leaves only the leaving series. The entered column's
    // place in the header stays as null instead of closing up.
    EXPECT_NE(sheet().log[1].find("\"RowHeader\":[\"Zeit\",null,\"Hinaus\"]"), std::string::npos)
        << sheet().log[1];
}

TEST_F(PeriodReportsTest, LeavingOnlyWritesATableWithoutTheEnteredHeader) {
    const Json::Value data = Periods({"2023-05-01 10:37:00", "2023-05-01 11:37:00"}, 20, 2, [](Json::Value& p) {
        p["EnteredSubtotal"] = 4;
        p["ExitedSubtotal"] = 6;
    });
    Avcore::CNumberStatReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(data).c_str()));
    const std::string path = folder_ + "/leaving.csv";
    EXPECT_TRUE(report.MakeReport(0, 1, 0, path.c_str(), ".csv"));
    ASSERT_EQ(sheet().log.size(), 2u);
    const std::string& written = sheet().log[1];
    // Without a translation table the keys themselves become the column names.
    EXPECT_NE(written.find("\"RowHeader\":[\"w_Time\",null,\"w_maxLeave\"]"), std::string::npos) << written;
    // Four backslashes in the source are two in the JSON text and one in the value, 2023\05\01
    // 10:37. The count is written as a number, unlike the object report's table, which writes
    // text.
    EXPECT_NE(written.find("{\"w_Time\":\"2023\\\\05\\\\01 10:37\",\"w_maxLeave\":6}"), std::string::npos) << written;
    EXPECT_EQ(written.find("w_maxEnter"), std::string::npos) << written;

    // The picture of the same: one centred bar per category, 3e wide.
    Avcore::CNumberStatReport picture(&context_);
    ASSERT_TRUE(picture.ParseData(Text(data).c_str()));
    ASSERT_TRUE(picture.MakeReport(0, 1, 0, (folder_ + "/leaving.bmp").c_str(), ".bmp"));
    // The lists are indexed by series, 0 for entering and 1 for leaving. A series that is switched
    // off keeps its place and stays empty.
    ASSERT_EQ(picture.bars()[1].size(), 2u);
    EXPECT_TRUE(picture.bars()[0].empty()) << "the entered series is off";
    const float step = picture.xTicks()[1].x - picture.xTicks()[0].x;
    // The unit e is a fifth of the category in whole pixels, cut off before multiplying. For a
    // step of 100 it is 20 and the bar 60 wide; a step of 273 gives 54 and 162.
    EXPECT_FLOAT_EQ(picture.bars()[1][0].right - picture.bars()[1][0].left, 3 * (static_cast<int>(step) / 5));
}

TEST_F(PeriodReportsTest, MotorAndPeopleBarsStandSideBySideAndTheirTableHasTheirColumns) {
    const Json::Value data = Periods({"2023-05-01 10:37:00", "2023-05-01 11:37:00"}, 40, 4, [](Json::Value& p) {
        // All three kinds have counts, so the non-motor series is missing because of the choice 5
        // in MakeReport and not for lack of data.
        p["MotoVehicles"] = 12;
        p["NoMotoVehicles"] = 3;
        p["VehicleTypeFlow"]["PasserbyVehicles"] = 7;
    });
    Avcore::CObjectDetectReport picture(&context_);
    ASSERT_TRUE(picture.ParseData(Text(data).c_str()));
    ASSERT_TRUE(picture.MakeReport(0, 5, 0, (folder_ + "/objects.bmp").c_str(), ".bmp"));
    EXPECT_EQ(picture.xTicks()[1].x - picture.xTicks()[0].x, 100) << "nShapeType 0 caps the category";
    ASSERT_EQ(picture.bars()[0].size(), 2u);
    ASSERT_EQ(picture.bars()[2].size(), 2u);
    EXPECT_TRUE(picture.bars()[1].empty()) << "no non-motor series";
    // A category of 100 gives e = 20, and 1.5 times that is 30. The two bars touch, together as
    // wide as the single 3e bar.
    EXPECT_FLOAT_EQ(picture.bars()[0][0].right - picture.bars()[0][0].left, 30) << "1.5e";
    EXPECT_FLOAT_EQ(picture.bars()[2][0].left, picture.bars()[0][0].right) << "people right of motor";
    const std::vector<std::string> labels = Logged("DrawTextAt");
    ASSERT_EQ(labels.size(), 2u);
    // This report shows the full hour, so 10:37 turns into 10:00, where the staying and counting
    // reports keep the minutes.
    EXPECT_NE(labels[0].find("\"2023\\05\\01 10:00\""), std::string::npos) << labels[0];
    const std::string legend = Joined(Logged("DrawTextInBox"));
    EXPECT_EQ(legend.find("ivs_NoMotorVehicle"), std::string::npos) << "its legend entry is not drawn";

    Avcore::CObjectDetectReport table(&context_);
    ASSERT_TRUE(table.ParseData(Text(data).c_str()));
    EXPECT_TRUE(table.MakeReport(0, 5, 0, (folder_ + "/objects.csv").c_str(), ".csv"));
    ASSERT_EQ(sheet().log.size(), 2u);
    EXPECT_NE(sheet().log[1].find("\"RowHeader\":[\"StartTime\",\"ivs_MotorVehicle\",\"com.People\"]"),
              std::string::npos)
        << sheet().log[1];
    // The count is a text in this table, quotes included.
    EXPECT_NE(sheet().log[1].find("\"ivs_MotorVehicle\":\"12\""), std::string::npos) << sheet().log[1];
}

TEST_F(PeriodReportsTest, AnXlsPathGetsAPictureFromEachOfTheThree) {
    const Json::Value data = Periods({"2023-05-01 10:37:00"}, 10, 2, [](Json::Value& p) {
        p["EnteredSubtotal"] = 3;
        p["ExitedSubtotal"] = 2;
        p["MotoVehicles"] = 4;
    });
    Avcore::CManNumDetectionReport staying(&context_);
    Avcore::CNumberStatReport entering(&context_);
    Avcore::CObjectDetectReport objects(&context_);
    for (IReport* report : std::vector<IReport*>{&staying, &entering, &objects}) {
        ASSERT_TRUE(report->ParseData(Text(data).c_str()));
        const std::string path = folder_ + "/report.xls";
        // The three reports share one path. Without the removal a report that writes nothing could
        // be taken for a success because of the file before it.
        std::remove(path.c_str());
        EXPECT_TRUE(report->MakeReport(0, 1, 0, path.c_str(), ".xls"));
        const std::vector<unsigned char> bytes = Read(path);
        ASSERT_EQ(bytes.size(), 1060u * 1400 + 54);
        EXPECT_EQ(bytes[0], 'B');
        // Offset 28 is the bits-per-pixel field of the bitmap header, 14 bytes into the info
        // header that follows the 14-byte file header.
        EXPECT_EQ(bytes[28], 16);
    }
    EXPECT_TRUE(sheet().log.empty()) << "no table for an .xls path";
}

TEST_F(PeriodReportsTest, TimesAreShortenedByTheTimeType) {
    // Makes a new report for each time type, since MakeReport leaves the shortened text in
    // periods() and a second run would start from that instead of the full time.
    const auto label = [&](int timeType) {
        const Json::Value data = Periods({"2023-05-01 10:37:00"}, 10, 1, [](Json::Value& p) { p["ExitedSubtotal"] = 1; });
        Avcore::CManNumDetectionReport report(&context_);
        EXPECT_TRUE(report.ParseData(Text(data).c_str()));
        sheet() = SheetCalls{};
        report.MakeReport(timeType, 0, 0, (folder_ + "/times.csv").c_str(), ".csv");
        return report.periods()[0].startTime;
    };
    EXPECT_EQ(label(0), "2023\\05\\01 10:37");
    EXPECT_EQ(label(1), "2023\\05\\01");
    EXPECT_EQ(label(2), "2023\\05");
    // A time type outside 0 to 2 gives an empty text.
    EXPECT_EQ(label(3), "");
}

// Values of another type or beyond their range are refused by each of the three, never thrown on.
TEST_F(PeriodReportsTest, ValuesOfAnotherTypeOrRangeAreRefused) {
    struct Case {
        const char* what;
        std::function<void(Json::Value&)> change;
    } cases[] = {
        {"more ticks than the plot has pixels", [](Json::Value& d) { d["YCount"] = 461; }},
        {"a tick count beyond int", [](Json::Value& d) { d["YCount"] = 3e9; }},
        {"a negative tick count", [](Json::Value& d) { d["YCount"] = -2; }},
        {"a range as a text", [](Json::Value& d) { d["MaxData"] = "10"; }},
        {"ShowNumber as a text", [](Json::Value& d) { d["ShowNumber"] = "yes"; }},
        {"params as a text", [](Json::Value& d) { d["params"] = "text"; }},
        {"a period as a number", [](Json::Value& d) { d["params"]["info"][0u] = 5; }},
        {"a start time as a number", [](Json::Value& d) { d["params"]["info"][0u]["StartTime"] = 5; }},
        {"a negative count",
         [](Json::Value& d) {
             // The reports read different counts: staying and entering use the subtotals, objects
             // the vehicle keys. All four are spoiled so that one case fits the three reports.
             for (const char* key : {"EnteredSubtotal", "ExitedSubtotal", "MotoVehicles", "NoMotoVehicles"}) {
                 d["params"]["info"][0u][key] = -1;
             }
         }},
        {"a count beyond any integer",
         [](Json::Value& d) {
             for (const char* key : {"EnteredSubtotal", "ExitedSubtotal", "MotoVehicles", "NoMotoVehicles"}) {
                 // 1e20 is beyond even an unsigned 64-bit integer, whose largest value is about
                 // 1.8e19.
                 d["params"]["info"][0u][key] = 1e20;
             }
         }},
        {"a count as a text",
         [](Json::Value& d) {
             for (const char* key : {"EnteredSubtotal", "ExitedSubtotal", "MotoVehicles", "NoMotoVehicles"}) {
                 d["params"]["info"][0u][key] = "3";
             }
         }},
    };
    // One period without counts, so the cases that add a bad count are not masked by other values.
    const Json::Value good = Periods({"2023-05-01 10:37:00"}, 10, 2, [](Json::Value&) {});
    for (const Case& c : cases) {
        Json::Value data = good;
        c.change(data);
        EXPECT_FALSE(Avcore::CManNumDetectionReport(&context_).ParseData(Text(data).c_str())) << c.what;
        EXPECT_FALSE(Avcore::CNumberStatReport(&context_).ParseData(Text(data).c_str())) << c.what;
        EXPECT_FALSE(Avcore::CObjectDetectReport(&context_).ParseData(Text(data).c_str())) << c.what;
    }
    // Keys that belong to a single report, each paired with the parser that reads it. The other
    // reports are not asked, since they need not object to a key they do not use.
    const struct Own {
        const char* what;
        std::function<void(Json::Value&)> change;
        std::function<bool(const std::string&)> parses;
    } own[] = {
        {"a negative standard time", [](Json::Value& d) { d["period"] = -5; },
         [&](const std::string& t) {
             return Avcore::CManNumDetectionReport(&context_).ParseData(t.c_str());
         }},
        {"a negative total", [](Json::Value& d) { d["EnteredTotal"] = -1; },
         [&](const std::string& t) { return Avcore::CNumberStatReport(&context_).ParseData(t.c_str()); }},
        {"a total beyond unsigned", [](Json::Value& d) { d["humanTotal"] = 5e9; },
         [&](const std::string& t) { return Avcore::CObjectDetectReport(&context_).ParseData(t.c_str()); }},
        {"people flow as a number", [](Json::Value& d) { d["params"]["info"][0u]["VehicleTypeFlow"] = 4; },
         [&](const std::string& t) { return Avcore::CObjectDetectReport(&context_).ParseData(t.c_str()); }},
    };
    for (const Own& o : own) {
        Json::Value data = good;
        o.change(data);
        EXPECT_FALSE(o.parses(Text(data))) << o.what;
    }
    Json::Value most = good;
    most["YCount"] = 460;
    EXPECT_TRUE(Avcore::CObjectDetectReport(&context_).ParseData(Text(most).c_str())) << "one tick per pixel";
}

TEST_F(PeriodReportsTest, TheRangeAndThePeriodsAreNeeded) {
    // The report is taken by forwarding reference so that a temporary of any of the three types
    // can be passed in.
    const auto parses = [&](Json::Value data, auto&& report) { return report.ParseData(Text(data).c_str()); };
    const Json::Value good = Periods({"2023-05-01 10:37:00"}, 10, 2, [](Json::Value&) {});
    EXPECT_TRUE(parses(good, Avcore::CNumberStatReport(&context_)));
    Json::Value noTicks = good;
    noTicks["YCount"] = 0;
    // Unlike the common report, which accepts zero ticks and draws no axes, these reports need at
    // least one.
    EXPECT_FALSE(parses(noTicks, Avcore::CNumberStatReport(&context_)));
    EXPECT_FALSE(parses(noTicks, Avcore::CObjectDetectReport(&context_)));
    Json::Value small = good;
    // The object report takes any real range above zero, while the staying report refuses this
    // one. A change to shared range checks has to keep that difference.
    small["MaxData"] = 0.5;
    EXPECT_FALSE(parses(small, Avcore::CManNumDetectionReport(&context_)));
    EXPECT_TRUE(parses(small, Avcore::CObjectDetectReport(&context_))) << "a real range above 0";
    Json::Value negative = good;
    negative["YCount"] = -2;
    EXPECT_FALSE(parses(negative, Avcore::CObjectDetectReport(&context_)));
    Json::Value empty = good;
    // The array is present but empty: a report needs at least one period, not just the key.
    empty["params"]["info"] = Json::Value(Json::arrayValue);
    EXPECT_FALSE(parses(empty, Avcore::CNumberStatReport(&context_)));
    Json::Value missing = good;
    missing.removeMember("MaxData");
    EXPECT_FALSE(parses(missing, Avcore::CManNumDetectionReport(&context_)));
}

}  // namespace
