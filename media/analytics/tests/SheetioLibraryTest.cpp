// Reports handed to a spreadsheet writer loaded as "Sheetio" from the test's own install folder: a
// test library that logs its calls in order and, unscripted, writes CSV files as the writer does.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "framework/ModuleManager.h"
#include "media/analytics/CCommmonReport.h"
#include "media/analytics/CPeriodReports.h"
#include "media/analytics/SheetExport.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;

// Points at the running test's library_. While it is null, Resolve answers null for the Sheetio
// module, which is how a test plays a machine without the library.
ModuleManager* g_sheetio = nullptr;
Foundation::ResolveFunctionSlot g_others;
// Sheetio names go to the test's own ModuleManager and every other module to the resolver saved in
// g_others, so the rest of the host keeps working. An empty g_others answers null instead of being
// called.
void* Resolve(const char* module, const char* name) {
    if (std::strcmp(module, Avcore::kSheetModule) == 0) {
        return g_sheetio == nullptr ? nullptr : g_sheetio->ResolveFunction(module, name);
    }
    return g_others.empty() ? nullptr : g_others(module, name);
}

class SheetioLibraryTest : public OverlayHost {
  protected:
    void SetUp() override {
        folder_ = OverlayTesting::MakeTempFolder("sheetio");
        const std::filesystem::path install = folder_ + "/install";
        std::filesystem::create_directories(install);
        // The copy is named Sheetio.so to match the module name "Sheetio" asked for below.
        // copy_file without options fails on an existing target, so the folder has to be new for
        // each test.
        std::filesystem::copy_file(SHEETIO_TEST_LIBRARY, install / "Sheetio.so");
        library_.SetHostFolder(install.string());
        g_sheetio = &library_;
        // The old resolver is saved before the slot is bound again. In the other order g_others
        // would hold Resolve itself, and a lookup in any other module would call itself without
        // end.
        g_others = context_.ResolveFunction;
        context_.ResolveFunction.bind(&Resolve);
        // The cast checks nothing: these pointer types have to match the signatures of
        // SheetioTest_Log and SheetioTest_Script in the test library.
        log_ = reinterpret_cast<int (*)(char*, int)>(library_.ResolveFunction("Sheetio", "SheetioTest_Log"));
        script_ = reinterpret_cast<void (*)(const char*, int)>(library_.ResolveFunction("Sheetio", "SheetioTest_Script"));
        // ASSERT leaves SetUp here when the library did not load, before the reset below would be
        // called through a null pointer.
        ASSERT_NE(log_, nullptr) << "the test library did not load";
        ASSERT_NE(script_, nullptr);
        // The log, the script and the open workbooks are globals of the library, not of the
        // fixture. The reset makes each test start empty even if the library stayed loaded from
        // the one before.
        reinterpret_cast<void (*)()>(library_.ResolveFunction("Sheetio", "SheetioTest_Reset"))();
    }
    void TearDown() override {
        // library_ dies with the fixture, so the global pointer to it is dropped first.
        g_sheetio = nullptr;
        g_others.clear();
    }
    // The first call passes no buffer and only learns the length; the second fills a string of
    // that size. Reading does not clear the log, so a later call returns the earlier lines too.
    std::string Log() {
        std::string text(static_cast<std::size_t>(log_(nullptr, 0)), '\0');
        log_(text.data(), static_cast<int>(text.size()));
        return text;
    }
    // A file that cannot be opened reads as an empty string, which the refused export below relies
    // on.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ModuleManager library_;
    int (*log_)(char*, int) = nullptr;
    void (*script_)(const char*, int) = nullptr;
    std::string folder_;
};

TEST_F(SheetioLibraryTest, ACsvPathIsCheckedThenWrittenWithTheRowTable) {
    const std::string path = folder_ + "/table.csv";
    // The rows stand under "RowInfomation", the spelling WriteCsv looks up; under another key the
    // file would hold the header line alone.
    const std::string json =
        R"({"RowHeader":["Day","In","Rate"],"RowInfomation":[{"Day":"2023-05-01","In":10,"Rate":2.5},{"Day":"x","In":-3}]})";
    EXPECT_TRUE(Avcore::ExportCsvFile(&context_, path, "sheet", json));
    EXPECT_EQ(Log(), "FileOperation_Check_Write(" + path + ", " + json + ")\nFileOperation_Write(" + path +
                         ", sheet, " + json + ")\n");
    // 2.5 is written with two decimals as 2.50. The second row has no Rate, so its last cell is
    // empty and the line ends in a comma.
    EXPECT_EQ(Read(path), "Day,In,Rate\n2023-05-01,10,2.50\nx,-3,\n");

    // The check refuses a path of another kind, and then nothing is written.
    const std::string other = folder_ + "/table.txt";
    EXPECT_FALSE(Avcore::ExportCsvFile(&context_, other, "sheet", json));
    // The log still holds the write of table.csv from above, so the search names the refused path.
    EXPECT_EQ(Log().find("FileOperation_Write(" + other), std::string::npos);
    EXPECT_TRUE(Read(other).empty());
}

TEST_F(SheetioLibraryTest, TheCommonReportsTableBecomesACsvFileKeepingItsDashes) {
    Json::Value data;
    data["nMaxData"] = 20;
    data["YCount"] = 2;
    data["RowHeader"].append("Day");
    data["RowHeader"].append("In");
    // The report's input spells the key "RowInformation", while the test library reads
    // "RowInfomation". The row expected in the file below therefore also proves that the report
    // hands its rows on under the other spelling.
    data["RowInformation"][0]["Day"] = "2023-05-01";
    data["RowInformation"][0]["In"] = 7;
    data["RgbColor"][0]["red"] = 255;
    data["RgbColor"][0]["green"] = 0;
    data["RgbColor"][0]["blue"] = 0;
    data["RgbColor"][0]["alpha"] = 1;
    data["ShowNumber"] = false;
    data["title"] = "Visitors";
    Avcore::CCommmonReport report(&context_);
    ASSERT_TRUE(report.ParseData(Foundation::WriteFastJson(data).c_str()));
    const std::string path = folder_ + "/visitors.csv";
    EXPECT_TRUE(report.MakeReport(0, 0, 0, path.c_str(), ".csv"));
    EXPECT_EQ(Read(path), "Day,In\n2023-05-01,7\n");
    const std::string log = Log();
    // rfind with position 0 matches only at the very start, so this proves that the check came
    // before any other call.
    EXPECT_EQ(log.rfind("FileOperation_Check_Write(", 0), 0u) << log;
    EXPECT_NE(log.find("\nFileOperation_Write(" + path + ", Visitors, "), std::string::npos) << log;

    // Only the write is scripted to fail; the check still gives its own answer, so the report gets
    // as far as the write.
    script_("FileOperation_Write", 0);
    EXPECT_FALSE(report.MakeReport(0, 0, 0, path.c_str(), ".csv")) << "the writer's answer is the report's";
}

TEST_F(SheetioLibraryTest, TheWorkbookWriterOpensWritesSavesAndClosesInOrder) {
    std::unique_ptr<ImportMultiFile> book(Avcore::CImportFactory::Instance().Create("xlsx", &context_));
    ASSERT_NE(book, nullptr);
    EXPECT_FALSE(book->WriteFile(folder_ + "/book.xls")) << "no sheet name yet";
    book->SetData(R"({"sheetName":"day","CellFormat":{"Width":10},"Data":[{"Content":["x"]}]})");
    const std::string path = folder_ + "/book.xls";
    EXPECT_TRUE(book->WriteFile(path));
    const std::string log = Log();
    // Each search returns the position of the first matching line in the log, so comparing
    // positions compares the order of the calls.
    const std::size_t create = log.find("FileOperation_CreateExcel(" + path + ", day)");
    const std::size_t write = log.find("FileOperation_WriteExcel(" + path);
    const std::size_t save = log.find("FileOperation_SaveExcel(" + path + ")");
    const std::size_t close = log.find("FileOperation_CloseExcel(" + path + ")");
    ASSERT_NE(create, std::string::npos) << log;
    EXPECT_LT(create, write);
    EXPECT_LT(write, save);
    EXPECT_LT(save, close);
    script_("FileOperation_SaveExcel", 0);
    EXPECT_FALSE(book->WriteFile(path)) << "a failed save is answered";
}

TEST_F(SheetioLibraryTest, WithoutTheLibraryNothingIsWritten) {
    // Only the lookup is cut off. log_ was fetched in SetUp and library_ is still alive, so Log()
    // below can still show that no call arrived.
    g_sheetio = nullptr;
    const std::string path = folder_ + "/none.csv";
    EXPECT_FALSE(Avcore::ExportCsvFile(&context_, path, "s", R"({"RowHeader":["a"],"RowInfomation":[]})"));
    EXPECT_FALSE(Avcore::ExportSheetFile(&context_, folder_ + "/none.xls", "s", "{}"));
    Avcore::CImportExcelFile writer(&context_, "xls");
    // This data has a sheet name, so the refusal is not the one for a missing name seen in the
    // workbook test.
    writer.SetData(R"({"sheetName":"s","RowHeader":["a"],"Data":[{"Content":["1"]}]})");
    EXPECT_FALSE(writer.WriteFile(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(Log().empty());
}

}  // namespace
