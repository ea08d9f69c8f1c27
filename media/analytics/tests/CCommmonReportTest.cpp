// The common report: its chart over the rows (bars or lines, labels, values, ticks) drawn with the
// window library stand-in's painter, and its table handed to the spreadsheet writer, which here is
// a set of test exports the resolver gives for ("Sheetio", name).
#include "media/analytics/CCommmonReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "media/analytics/SheetExport.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;

// The test exports: every call is logged with its arguments; each answers from `answers`.
struct SheetCalls {
    std::vector<std::string> log;
    std::map<std::string, bool> answers;
    bool Answer(const std::string& name) {
        auto found = answers.find(name);
        return found == answers.end() ? true : found->second;
    }
};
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
bool Two(const char* path, const char* text) {
    sheet().log.push_back(std::string("two(") + path + ", " + text + ")");
    return sheet().Answer("two");
}
bool One(const char* path) {
    sheet().log.push_back(std::string("one(") + path + ")");
    return sheet().Answer("one");
}

Foundation::ResolveFunctionSlot g_libraries;
bool g_sheetLibrary = true;
void* Resolve(const char* module, const char* name) {
    if (std::strcmp(module, Avcore::kSheetModule) != 0) {
        return g_libraries.empty() ? nullptr : g_libraries(module, name);
    }
    if (!g_sheetLibrary) {
        return nullptr;
    }
    const std::string function = name;
    if (function == "FileOperation_Check_Write") {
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
    return nullptr;
}

class CommonReportTest : public OverlayHost {
  protected:
    void SetUp() override {
        if (!UseWindowLibrary()) {
            GTEST_SKIP() << "the window library is not built";
        }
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
        clearLog_();
        folder_ = OverlayTesting::MakeTempFolder("common-report");
    }
    void TearDown() override { g_libraries.clear(); }

    std::vector<std::string> Logged(const std::string& prefix) {
        std::string text(static_cast<std::size_t>(callLog_(nullptr, 0)), '\0');
        text.resize(static_cast<std::size_t>(callLog_(text.data(), static_cast<int>(text.size()))));
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
            }
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) {
            all += line + "\n";
        }
        return all;
    }
    // Three days, two series (red and blue), the y axis to 20 in 4 ticks.
    static Json::Value Data() {
        Json::Value data;
        data["reportType"] = "CommonReport";
        data["nMaxData"] = 20;
        data["YCount"] = 4;
        for (const char* name : {"Day", "In", "Out"}) {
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
            data["RgbColor"].append(colour);
        }
        data["ShowNumber"] = true;
        data["title"] = "Visitors";
        return data;
    }
    static std::string Text(const Json::Value& data) { return Foundation::WriteFastJson(data); }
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
    for (const char* key : {"nMaxData", "YCount", "RowHeader", "RowInformation", "RgbColor", "ShowNumber", "title"}) {
        Json::Value data = Data();
        data.removeMember(key);
        Avcore::CCommmonReport report(&context_);
        EXPECT_FALSE(report.ParseData(Text(data).c_str())) << "without " << key;
        data[key] = Json::Value();
        EXPECT_FALSE(report.ParseData(Text(data).c_str())) << key << " null";
    }
    Json::Value oneColour = Data();
    oneColour["RgbColor"].resize(1);
    Avcore::CCommmonReport report(&context_);
    EXPECT_FALSE(report.ParseData(Text(oneColour).c_str())) << "two series, one colour";
    EXPECT_FALSE(report.ParseData("{"));
}

TEST_F(CommonReportTest, DatesAreDrawnWithBackslashesWhileTheTableKeepsItsDashes) {
    Avcore::CCommmonReport picture(&context_);
    ASSERT_TRUE(picture.ParseData(Text(Data()).c_str()));
    const std::string path = folder_ + "/visitors.bmp";
    EXPECT_TRUE(picture.MakeReport(0, 0, 0, path.c_str(), ".bmp"));
    const std::string labels = Joined(Logged("DrawTextAt"));
    EXPECT_NE(labels.find("\"2023\\05\\01\""), std::string::npos) << labels;
    EXPECT_EQ(labels.find("2023-05-01"), std::string::npos) << labels;
    EXPECT_EQ(Read(path).size(), 1060u * 1400 + 54);

    Avcore::CCommmonReport table(&context_);
    ASSERT_TRUE(table.ParseData(Text(Data()).c_str()));
    const std::string csv = folder_ + "/visitors.csv";
    EXPECT_TRUE(table.MakeReport(0, 0, 0, csv.c_str(), ".csv"));
    ASSERT_EQ(sheet().log.size(), 2u);
    EXPECT_EQ(sheet().log[0].rfind("FileOperation_Check_Write(" + csv + ", ", 0), 0u) << sheet().log[0];
    EXPECT_EQ(sheet().log[1].rfind("FileOperation_Write(" + csv + ", Visitors, ", 0), 0u) << sheet().log[1];
    EXPECT_NE(sheet().log[1].find("\"RowInfomation\":[{\"Day\":\"2023-05-01\""), std::string::npos) << sheet().log[1];
    EXPECT_NE(sheet().log[1].find("\"RowHeader\":[\"Day\",\"In\",\"Out\"]"), std::string::npos) << sheet().log[1];
    EXPECT_TRUE(Read(csv).empty()) << "the test exports write nothing";
}

TEST_F(CommonReportTest, ATableWithoutTheWriterOrRefusedByItIsNotWritten) {
    Avcore::CCommmonReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(Data()).c_str()));
    sheet().answers["FileOperation_Check_Write"] = false;
    EXPECT_FALSE(report.MakeReport(0, 0, 0, (folder_ + "/t.xls").c_str(), ".xls"));
    EXPECT_EQ(sheet().log.size(), 1u) << "refused by the check, not written";
    sheet() = SheetCalls{};
    g_sheetLibrary = false;
    EXPECT_FALSE(report.MakeReport(0, 0, 0, (folder_ + "/t.csv").c_str(), ".csv"));
    EXPECT_TRUE(sheet().log.empty());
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
    EXPECT_EQ(bars.xTicks()[1].x - bars.xTicks()[0].x, 100);

    clearLog_();
    Avcore::CCommmonReport lines(&context_);
    ASSERT_TRUE(lines.ParseData(Text(Data()).c_str()));
    ASSERT_TRUE(lines.MakeReport(0, 0, 1, (folder_ + "/lines.bmp").c_str(), ".bmp"));
    EXPECT_EQ(lines.xTicks()[1].x - lines.xTicks()[0].x, (900 - 80) / 3) << "no cap for lines";
    EXPECT_EQ(Logged("DrawEllipse").size(), 6u) << "a marker at every point of both series";
    std::size_t wide = 0;
    for (const std::string& line : Logged("DrawLine")) {
        if (line.find(", 0, 2, ") != std::string::npos) {
            ++wide;
        }
    }
    EXPECT_EQ(wide, 4u) << "two segments of width 2 per series";
}

TEST_F(CommonReportTest, ValuesAreLabelledRoundedAndAHiddenTitleDropsOnlyItsLabel) {
    Json::Value data = Data();
    data["RowInformation"][1]["ShowTittle"] = false;
    Avcore::CCommmonReport report(&context_);
    ASSERT_TRUE(report.ParseData(Text(data).c_str()));
    ASSERT_TRUE(report.MakeReport(0, 0, 0, (folder_ + "/numbers.bmp").c_str(), ".bmp"));
    const std::string boxes = Joined(Logged("DrawTextInBox"));
    EXPECT_NE(boxes.find("\"4\""), std::string::npos) << "3.6 is labelled 4\n" << boxes;
    EXPECT_EQ(boxes.find("\"3.6\""), std::string::npos);
    const std::vector<std::string> labels = Logged("DrawTextAt");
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
    ASSERT_TRUE(report.MakeReport(0, 0, 0, path.c_str(), ".bmp"));
    const std::vector<std::string> lines = Logged("DrawLine");
    EXPECT_EQ(lines.size(), 3u) << "the three category ticks only\n" << Joined(lines);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("153 153 153"), std::string::npos) << line;
    }
    // The background and the two legend swatches are all that is filled.
    EXPECT_EQ(Logged("FillRectangle").size(), 3u) << Joined(Logged("FillRectangle"));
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
        const std::size_t at = 54 + static_cast<std::size_t>(699 - y) * 1060 * 2 + static_cast<std::size_t>(x) * 2;
        return bytes[at] | (bytes[at + 1] << 8);
    };
    // Two series in categories of 100: e = 20, bars of 30 at x + 20 and x + 50.
    for (int category = 0; category < 3; ++category) {
        const int x = 80 + 100 * category;
        EXPECT_EQ(pixel(x + 30, 615), 0x7C00) << "red bar of category " << category;
        EXPECT_EQ(pixel(x + 60, 615), 0x001F) << "blue bar of category " << category;
        EXPECT_EQ(pixel(x + 90, 615), 0x7FFF) << "white beside them";
    }
}

}  // namespace
