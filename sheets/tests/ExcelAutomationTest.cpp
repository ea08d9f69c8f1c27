// Workbooks made, written, saved and closed through the automation program.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sheets/SpreadsheetProgram.h"
#include "platform/sheets/WorkbookFiles.h"
#include "sheets/CExcelAutomation.h"
#include "sheets/DispatchIds.h"
#include "sheets/tests/SheetsTestKit.h"

namespace {

using platform::sheets::SpreadsheetProgram;
using Sheetio::CExcelAutomation;

// The simulated program keeps its state outside the test object, so it is reset on both sides of
// each test: injected failures and uninstalled programs must not reach the next one.
class ExcelAutomationTest : public ::testing::Test {
  protected:
    void SetUp() override { SpreadsheetProgram::ResetForTests(); }
    void TearDown() override {
        SpreadsheetProgram::ResetForTests();
        // TearDown runs after the test body has returned, so CExcelAutomation objects local to the
        // body are already destroyed when the count is read.
        EXPECT_EQ(SpreadsheetProgram::RunningApplications(), 0) << "every program was told to quit";
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed load
    // therefore still returns a workbook, and callers assert the sheet count before they index
    // into it.
    static platform::sheets::Workbook Saved(const std::string& path) {
        platform::sheets::Workbook workbook;
        EXPECT_TRUE(platform::sheets::WorkbookFiles::Load(path, workbook)) << path;
        return workbook;
    }

    SheetsTesting::TempFolder folder_;
};

TEST_F(ExcelAutomationTest, CreateLeavesExactlyTheNamedSheet) {
    const std::string path = folder_.File("r.xlsx");
    CExcelAutomation workbook;
    ASSERT_TRUE(workbook.Create(path, "Title"));
    EXPECT_TRUE(workbook.Created());
    EXPECT_EQ(SpreadsheetProgram::LastStartedProgId(), "Excel.Application");
    ASSERT_TRUE(workbook.Save());
    const platform::sheets::Workbook saved = Saved(path);
    ASSERT_EQ(saved.sheets.size(), 1u);
    EXPECT_EQ(saved.sheets[0].name, "Title");
}

TEST_F(ExcelAutomationTest, TheSecondProgramServesWhenTheFirstIsMissing) {
    // Excel.Application is tried first and ET.Application serves as the fallback, so removing the
    // first shows which one was started.
    ASSERT_TRUE(SpreadsheetProgram::Uninstall("Excel.Application"));
    CExcelAutomation workbook;
    ASSERT_TRUE(workbook.Create(folder_.File("r.xlsx"), "Title"));
    EXPECT_EQ(SpreadsheetProgram::LastStartedProgId(), "ET.Application");

    // With both gone there is nothing left to start, and Create and Open must each report that as
    // false.
    ASSERT_TRUE(SpreadsheetProgram::Uninstall("ET.Application"));
    CExcelAutomation none;
    EXPECT_FALSE(none.Create(folder_.File("s.xlsx"), "Title"));
    EXPECT_FALSE(none.Open(folder_.File("r.xlsx")));
}

TEST_F(ExcelAutomationTest, AnEmptyOrRefusedSheetNameFailsAndQuitsTheProgram) {
    // The three names are empty, hold brackets, and run to 40 characters where 31 are allowed.
    for (const char* name : {"", "a[b]", "a name longer than thirty-one characters"}) {
        auto workbook = std::make_unique<CExcelAutomation>();
        EXPECT_FALSE(workbook->Create(folder_.File("r.xlsx"), name)) << name;
        // The object lives in a unique_ptr so that it can be destroyed here, before the count is
        // taken; the program must quit even though Create failed.
        workbook.reset();
        EXPECT_EQ(SpreadsheetProgram::RunningApplications(), 0) << name;
    }
}

TEST_F(ExcelAutomationTest, AFailingCallEndsTheOperation) {
    // Create depends on all four of these members, so breaking any one of them must make it return
    // false instead of going on with a half-made workbook.
    for (platform::com::DispId member : {Sheetio::dispid::kWorkbooks, Sheetio::dispid::kDelete,
                                         Sheetio::dispid::kName, Sheetio::dispid::kAdd}) {
        SpreadsheetProgram::FailCalls(member);
        CExcelAutomation workbook;
        EXPECT_FALSE(workbook.Create(folder_.File("r.xlsx"), "Title")) << member;
        // Lifts the injected failure, so the next round breaks one member only.
        SpreadsheetProgram::ResetForTests();
    }
    CExcelAutomation workbook;
    ASSERT_TRUE(workbook.Create(folder_.File("r.xlsx"), "Title"));
    SpreadsheetProgram::FailCalls(Sheetio::dispid::kSaveAs);
    EXPECT_FALSE(workbook.Save());
    EXPECT_FALSE(SheetsTesting::Exists(folder_.File("r.xlsx")));
    // No reset comes between the two saves: the injected failure is expected to be spent by the
    // first, and the workbook to stay open so that saving can be tried again.
    EXPECT_TRUE(workbook.Save());
}

TEST_F(ExcelAutomationTest, OpenWritesIntoTheFirstSheetAndSaveReplacesTheFile) {
    const std::string path = folder_.File("r.xlsx");
    {
        // The inner scope ends the first program before the file is opened again, so what the
        // second object sees can only come from the saved file.
        CExcelAutomation first;
        ASSERT_TRUE(first.Create(path, "First"));
        ASSERT_TRUE(first.WriteBlock(1, {{"a"}}));
        ASSERT_TRUE(first.Save());
    }
    CExcelAutomation opened;
    ASSERT_TRUE(opened.Open(path));
    EXPECT_FALSE(opened.Created());
    int rows = 0;
    int columns = 0;
    ASSERT_TRUE(opened.UsedSize(rows, columns));
    // One used row means the next free one is row 2, where the following block goes.
    EXPECT_EQ(rows, 1);
    ASSERT_TRUE(opened.WriteBlock(2, {{"b"}}));
    ASSERT_TRUE(opened.Save());
    const platform::sheets::Workbook saved = Saved(path);
    ASSERT_EQ(saved.sheets.size(), 1u);
    EXPECT_EQ(saved.sheets[0].name, "First");
    // Rows and columns count from 1; Find gives a pointer, null for a cell that is not there.
    EXPECT_EQ(saved.sheets[0].Find(2, 1)->text, "b");

    CExcelAutomation missing;
    EXPECT_FALSE(missing.Open(folder_.File("none.xlsx")));
}

TEST_F(ExcelAutomationTest, CloseWithoutSaveLeavesTheFileAsItWas) {
    const std::string path = folder_.File("r.xlsx");
    CExcelAutomation workbook;
    ASSERT_TRUE(workbook.Create(path, "Title"));
    ASSERT_TRUE(workbook.Save());
    // The bytes are taken after the save and before the further write, so any difference at the
    // end would come from the unsaved change.
    const std::string before = SheetsTesting::ReadBytes(path);
    ASSERT_TRUE(workbook.WriteBlock(1, {{"changed"}}));
    workbook.Close();
    EXPECT_EQ(SheetsTesting::ReadBytes(path), before);
    EXPECT_EQ(workbook.Path(), "");
    EXPECT_FALSE(workbook.Save()) << "nothing is open any more";
}

TEST_F(ExcelAutomationTest, TheObjectLibraryIsInitialisedOnTheThreadThatMadeTheObject) {
    CExcelAutomation here;
    // Starts as true so that the check below passes only if the thread really ran Create and got
    // false. The join must come before the value is read.
    bool elsewhere = true;
    std::thread other([&] { elsewhere = here.Create(folder_.File("r.xlsx"), "Title"); });
    other.join();
    EXPECT_FALSE(elsewhere) << "a thread that did not initialise the library cannot start the program";
    // The refused attempt on the other thread must leave the object usable on its own thread.
    EXPECT_TRUE(here.Create(folder_.File("r.xlsx"), "Title"));
}

// Column letters count in base 26 without a zero digit, so the risky places are the carries. 52 is
// 1*26 + 26, "AZ", and 53 is "BA"; 702 is 26*26 + 26, "ZZ", and 703 is 676 + 26 + 1, "AAA"; 256 is
// 9*26 + 22, "IV".
TEST_F(ExcelAutomationTest, CellReferencesFollowTheA1Naming) {
    struct Case {
        int row;
        int column;
        const char* reference;
    };
    for (const Case& c :
         {Case{3, 26, "Z3"}, Case{1, 28, "AB1"}, Case{1, 27, "AA1"}, Case{2, 52, "AZ2"}, Case{1, 53, "BA1"},
          Case{9, 702, "ZZ9"}, Case{1, 703, "AAA1"}, Case{1, 1, "A1"}, Case{65536, 256, "IV65536"}}) {
        EXPECT_EQ(Sheetio::CellReference(c.row, c.column), c.reference);
    }
}

TEST_F(ExcelAutomationTest, UsedSizeAndCellTexts) {
    CExcelAutomation workbook;
    ASSERT_TRUE(workbook.Create(folder_.File("r.xlsx"), "S"));
    // Starting from -1 shows that the zeros expected below were written by UsedSize and not left
    // over.
    int rows = -1;
    int columns = -1;
    ASSERT_TRUE(workbook.UsedSize(rows, columns));
    EXPECT_EQ(rows, 0) << "a fresh sheet";
    EXPECT_EQ(columns, 0);
    ASSERT_TRUE(workbook.WriteBlock(1, {{"only"}}));
    ASSERT_TRUE(workbook.UsedSize(rows, columns));
    EXPECT_EQ(rows, 1);
    std::string text;
    ASSERT_TRUE(workbook.CellText(1, 1, text));
    EXPECT_EQ(text, "only");
    // A cell outside the used area is no error. `text` still holds "only" from the call before, so
    // the empty result proves that it is overwritten.
    ASSERT_TRUE(workbook.CellText(5, 5, text));
    EXPECT_EQ(text, "");
}

TEST_F(ExcelAutomationTest, ABlockIsAsWideAsItsFirstRow) {
    const std::string path = folder_.File("r.xlsx");
    CExcelAutomation workbook;
    ASSERT_TRUE(workbook.Create(path, "S"));
    // The first row sets the width to 3: "4" and "5" of the second row fall away, and the short
    // third row fills only its first cell. The used extent is therefore 3 by 3.
    ASSERT_TRUE(workbook.WriteBlock(1, {{"a", "b", "c"}, {"1", "2", "3", "4", "5"}, {"x"}}));
    ASSERT_TRUE(workbook.Save());
    const platform::sheets::Workbook saved = Saved(path);
    ASSERT_EQ(saved.sheets.size(), 1u);
    const platform::sheets::Sheet& sheet = saved.sheets[0];
    EXPECT_EQ(sheet.UsedExtent(), std::make_pair(3, 3));
    EXPECT_EQ(sheet.Find(2, 3)->text, "3");
    EXPECT_EQ(sheet.Find(2, 4), nullptr) << "texts beyond the first row's width are dropped";
    EXPECT_EQ(sheet.Find(3, 1)->text, "x");
}

TEST_F(ExcelAutomationTest, DateFormatGoesOnlyOnEmptyCells) {
    const std::string path = folder_.File("r.xlsx");
    CExcelAutomation workbook;
    ASSERT_TRUE(workbook.Create(path, "S"));
    ASSERT_TRUE(workbook.WriteBlock(1, {{"held"}}));
    // Returns true although the cell holds a text and keeps its plain format: skipping a filled
    // cell counts as success.
    ASSERT_TRUE(workbook.PutDateFormat(1, 1));
    // Row 2 must be formatted while it is still empty; the text written afterwards takes nothing
    // away from the format.
    ASSERT_TRUE(workbook.PutDateFormat(2, 1));
    ASSERT_TRUE(workbook.WriteBlock(2, {{"2024/1/2 3:04:05"}}));
    ASSERT_TRUE(workbook.Save());
    Json::Value book;
    std::string why;
    // The saved file is read by a separate Python reader; where that cannot run, the test is
    // skipped and does not fail.
    if (!SheetsTesting::ReadWithPython(path, book, why)) {
        GTEST_SKIP() << why;
    }
    const Json::Value& cells = book["sheets"][0]["cells"];
    EXPECT_FALSE(cells["A1"].isMember("format")) << book.toStyledString();
    EXPECT_EQ(cells["A2"]["format"], "yyyy/m/d h:mm:ss") << book.toStyledString();
}

TEST_F(ExcelAutomationTest, APictureThatCannotBeReadAddsNothing) {
    CExcelAutomation workbook;
    ASSERT_TRUE(workbook.Create(folder_.File("r.xlsx"), "S"));
    // A missing file and a file that is no picture give different results, NotEmbedded here and
    // Failed below, so callers can tell them apart.
    EXPECT_EQ(workbook.PutPicture(1, 1, folder_.File("none.png"), 10, 10, 0, 0),
              CExcelAutomation::PictureResult::NotEmbedded);
    const std::string text = folder_.File("notes.txt");
    {
        // The stream closes at the end of this scope, which puts the text on disk before the
        // program is asked to embed it.
        std::ofstream out(text);
        out << "not a picture";
    }
    EXPECT_EQ(workbook.PutPicture(1, 1, text, 10, 10, 0, 0), CExcelAutomation::PictureResult::Failed)
        << "the program cannot embed it";
}

}  // namespace
