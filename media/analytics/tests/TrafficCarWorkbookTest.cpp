// The car report and the workbook road through the installed spreadsheet library: a report that
// replaces the earlier one (nShapeType 1) is made beside it and takes its place only when whole (on a
// real small file system), and a write that fails half way is not saved over the user's workbook.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/ComponentContext.h"
#include "media/analytics/CTrafficCarReport.h"
#include "media/analytics/SheetExport.h"
#include "platform/RunFolder.h"
#include "platform/sheets/WorkbookFiles.h"
#include "platform/tests/FullFolderWriters.h"
#include "platform/tests/SmallFolder.h"

namespace {

// SetUp opens this handle and TearDown closes it. It stands outside the fixture because Resolve is
// a plain function with no object to read it from.
void* g_library = nullptr;

// Answers for the sheet module only. Other modules, and names asked for while no library is open,
// get null.
void* Resolve(const char* module, const char* name) {
    return std::strcmp(module, Avcore::kSheetModule) == 0 && g_library != nullptr ? dlsym(g_library, name)
                                                                                  : nullptr;
}

// The description by rows, used for the .csv and .xls cases; Cells gives the table of cells for
// .xlsx. The plate is pasted in as it stands, so it must need no JSON escaping.
std::string Rows(const char* plate) {
    return std::string(R"({"RowHeader": ["Plate", "Lane"], "RowInformation": [{"Plate": ")") + plate +
           R"(", "Lane": 1}], "Title": "Cars"})";
}

std::string Cells(const char* plate) {
    return std::string(R"({"Title": "Cars", "CellFormat": {}, "Data": [{"Content": [")") + plate +
           R"(", "1"]}]})";
}

// Every text of the file: a CSV file's bytes, a workbook's cells.
std::string Texts(const std::string& path) {
    platform::sheets::Workbook workbook;
    // A file that does not load as a workbook is returned byte for byte, which is how the CSV case
    // is read. A file that cannot be opened gives an empty text.
    if (!platform::sheets::WorkbookFiles::Load(path, workbook)) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string texts;
    for (const auto& sheet : workbook.sheets) {
        for (const auto& [position, cell] : sheet.cells) {
            // The line break keeps a search from matching a text that runs across two neighbouring
            // cells.
            texts += cell.text + "\n";
        }
    }
    return texts;
}

class TrafficCarWorkbookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_library = dlopen(SHEETIO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (g_library == nullptr) {
            GTEST_SKIP() << "the spreadsheet library is not built";
        }
        context_.ResolveFunction.bind(&Resolve);
    }
    void TearDown() override {
        if (g_library != nullptr) {
            dlclose(g_library);
            g_library = nullptr;
        }
    }

    // Builds a new report for each call, so nothing parsed earlier carries over. False can mean a
    // refused description as well as a failed write.
    bool Make(const std::string& data, const std::string& path, const char* extension, int shape = 1) {
        Avcore::CTrafficCarReport report(&context_);
        return report.ParseData(data.c_str()) && report.MakeReport(0, 0, shape, path.c_str(), extension);
    }

    PlatformTesting::SmallFolder disk_;
    ComponentContext context_;
};

TEST_F(TrafficCarWorkbookTest, AReportThatReplacesTheEarlierOneTakesItsPlaceOnlyWhenWhole) {
    struct Case {
        const char* file;
        const char* extension;
        std::string (*data)(const char*);
        bool appends;  // a CSV file is always written anew
    };
    for (const Case& c : {Case{"cars.csv", ".csv", &Rows, false}, Case{"cars.xls", ".xls", &Rows, true},
                          Case{"cars.xlsx", ".xlsx", &Cells, true}}) {
        if (!disk_.Mounted()) {
            GTEST_SKIP() << disk_.Why();
        }
        SCOPED_TRACE(c.file);
        disk_.Empty();
        // The previous format's report must go, or the count of one file further down would also
        // find it, such as cars.csv during the .xls round.
        for (const auto& entry : std::filesystem::directory_iterator(disk_.Path())) {
            std::filesystem::remove_all(entry.path());
        }
        const std::string path = (disk_.Path() / c.file).string();
        ASSERT_TRUE(Make(c.data("OLD-1"), path, c.extension));
        // Taken while only the OLD-1 report exists, so the comparison after the failed attempt
        // catches both a changed report and a temporary left beside it.
        const auto before = PlatformTesting::FolderContents(disk_);

        disk_.Fill();
        EXPECT_FALSE(Make(c.data("NEW-2"), path, c.extension)) << "the full folder";
        PlatformTesting::ExpectSameFiles(PlatformTesting::FolderContents(disk_), before);

        disk_.Empty();
        ASSERT_TRUE(Make(c.data("NEW-2"), path, c.extension)) << "with room";
        const std::string texts = Texts(path);
        EXPECT_NE(texts.find("NEW-2"), std::string::npos) << texts;
        EXPECT_EQ(texts.find("OLD-1"), std::string::npos) << "the new report only: " << texts;
        EXPECT_EQ(disk_.Files().size(), 1u) << "no temporary is left";

        ASSERT_TRUE(Make(c.data("ADD-3"), path, c.extension, 0)) << "nShapeType 0 adds to it";
        // Compares two truths: after ADD-3 is added, NEW-2 must still be there for .xls and .xlsx
        // and must be gone for .csv.
        EXPECT_EQ(Texts(path).find("NEW-2") != std::string::npos, c.appends);
        EXPECT_NE(Texts(path).find("ADD-3"), std::string::npos);
    }
}

}  // namespace

namespace {

TEST_F(TrafficCarWorkbookTest, ADescriptionThatFailsHalfWayIsNotSavedOverTheUsersWorkbook) {
    const platform::RunFolder folder("car-workbook");
    const std::string path = folder.File("mine.xlsx");
    std::filesystem::copy_file(std::string(SHEETS_WORKBOOKS) + "/plain.openpyxl.xlsx", path);
    std::ifstream in(path, std::ios::binary);
    // Read once, before the first export, so the second description is also checked against the
    // untouched workbook.
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Both descriptions begin with a good row and fail in the second, after there is something to
    // write. The first uses row -5; the second uses 4294967296, which is 2^32 and would become row
    // 0 if cut to 32 bits.
    for (const char* description :
         {R"({"RowFormat": [{}, {"IsDateFormat": true}],
               "Data": [{"Content": ["written"]}, {"RowIndex": -5, "Content": ["below row 1", ""]}]})",
          R"({"Data": [{"Content": ["written"]}, {"RowIndex": 4294967296, "Content": ["too large"]}]})"}) {
        EXPECT_FALSE(Avcore::ExportSheetFile(&context_, path, "Cars", description)) << description;
        std::ifstream now(path, std::ios::binary);
        // Compared inside EXPECT_TRUE so that a failure prints the description and not the binary
        // contents of two workbooks.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(now), {}) == bytes) << description;
    }
    // The good row alone is accepted for the same path, which shows that the refusals above came
    // from the second rows.
    EXPECT_TRUE(Avcore::ExportSheetFile(&context_, path, "Cars", R"({"Data": [{"Content": ["written"]}]})"));
    EXPECT_NE(Texts(path).find("written"), std::string::npos);
}

}  // namespace
