// Row tables written into workbook sheets through the database driver, read back by FreeXL and by
// an independent reader.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sheets/BiffWorkbookFile.h"
#include "platform/sheets/OdbcInstaller.h"
#include "sheets/CCSVOperator.h"
#include "sheets/CXLSOperator.h"
#include "sheets/tests/SheetsTestKit.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The sheet's used cells as rows of texts.
Rows SheetRows(const std::string& path, const std::string& name) {
    platform::sheets::Workbook workbook;
    EXPECT_TRUE(platform::sheets::BiffWorkbookFile::Read(path, workbook)) << path;
    const platform::sheets::Sheet* sheet = workbook.FindSheet(name);
    if (sheet == nullptr) {
        // A missing sheet gives no rows at all, while a sheet with only headers gives one row, so
        // the row counts in the tests tell the two apart.
        return {};
    }
    const auto [rows, columns] = sheet->UsedExtent();
    Rows out(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(columns)));
    for (const auto& [position, cell] : sheet->cells) {
        // Cells of any other kind stay empty strings in the result. A number therefore matches an
        // expected "12" only if it was stored as text.
        if (cell.kind == platform::sheets::Cell::Kind::Text) {
            // Cell positions count from 1 and the vectors from 0, so the cell at (2, 1) lands in
            // out[1][0].
            out[position.first - 1][position.second - 1] = cell.text;
        }
    }
    return out;
}

std::vector<std::string> SheetNames(const std::string& path) {
    platform::sheets::Workbook workbook;
    // The result of the read is not checked here, unlike in SheetRows, so a test may ask for the
    // names in a file that a refused write never made.
    platform::sheets::BiffWorkbookFile::Read(path, workbook);
    std::vector<std::string> names;
    for (const auto& sheet : workbook.sheets) {
        names.push_back(sheet.name);
    }
    return names;
}

// The second row has no "Count" on purpose: the tests expect an empty cell there, not a shorter
// row or a refused table.
const char* kFirst = R"({"RowHeader": ["Time", "Count"],
    "RowInfomation": [{"Time": "08:00", "Count": 12}, {"Time": "09:00"}]})";
const char* kSecond = R"({"RowHeader": ["Time", "Count"], "RowInfomation": [{"Time": "10:00", "Count": 7}]})";

class XlsOperatorTest : public ::testing::Test {
  protected:
    // The installed drivers are state shared by the whole process, and one test removes the
    // spreadsheet driver. Without this reset the tests that run after it would find no driver to
    // write with.
    void TearDown() override { platform::sheets::OdbcInstaller::ResetForTests(); }
    SheetsTesting::TempFolder folder_;
};

TEST_F(XlsOperatorTest, ANewFileGetsTheSheetWithTheHeadersInRowOne) {
    const std::string path = folder_.File("r.xls");
    ASSERT_TRUE(Sheetio::WriteXls(path, "Flow", kFirst));
    EXPECT_EQ(SheetNames(path), std::vector<std::string>{"Flow"});
    EXPECT_EQ(SheetRows(path, "Flow"), (Rows{{"Time", "Count"}, {"08:00", "12"}, {"09:00", ""}}));
}

TEST_F(XlsOperatorTest, TheSameHeadersTwiceAppendTheRowsAndBackUpTheFirstWrite) {
    const std::string path = folder_.File("r.xls");
    ASSERT_TRUE(Sheetio::WriteXls(path, "Flow", kFirst));
    ASSERT_TRUE(Sheetio::WriteXls(path, "Flow", kSecond));
    EXPECT_EQ(SheetRows(path, "Flow"),
              (Rows{{"Time", "Count"}, {"08:00", "12"}, {"09:00", ""}, {"10:00", "7"}}));
    // The second write copies the sheet as it stood before its own rows were added: the header and
    // two rows, without "10:00".
    EXPECT_EQ(SheetRows(path, Sheetio::CXLSOperator::kBackupSheet),
              (Rows{{"Time", "Count"}, {"08:00", "12"}, {"09:00", ""}}));

    ASSERT_TRUE(Sheetio::WriteXls(path, "Flow", kSecond));
    // One header, two rows of the first table and one row from each of the two later writes make
    // 5.
    EXPECT_EQ(SheetRows(path, "Flow").size(), 5u) << "a third write still appends";
    // Before the third write the sheet already had 4 rows, so a backup renewed on each write would
    // show 4 here, not 3.
    EXPECT_EQ(SheetRows(path, Sheetio::CXLSOperator::kBackupSheet).size(), 3u)
        << "the backup keeps the first write";
    EXPECT_EQ(SheetNames(path), (std::vector<std::string>{"Flow", "CSpreadSheetBackup"}));
}

// Headers that differ from the sheet's: the sheet keeps its own, so a row of the new table does not
// fit under them and none of the table is written.
TEST_F(XlsOperatorTest, ATableWhoseRowsDoNotFitTheSheetAnswersFalseAndWritesNoneOfIt) {
    const std::string path = folder_.File("r.xls");
    ASSERT_TRUE(Sheetio::WriteXls(path, "Flow", kFirst));
    // Taken before the refused write, so the comparison below covers the cells and the number of
    // rows alike.
    const Rows before = SheetRows(path, "Flow");
    EXPECT_FALSE(Sheetio::WriteXls(
        path, "Flow",
        R"({"RowHeader": ["Time", "Count", "Lane"], "RowInfomation": [{"Time": "10:00", "Lane": 2}]})"));
    EXPECT_EQ(SheetRows(path, "Flow"), before);
    // The refusal must not leave the file in a state that blocks later writes, so a table with the
    // right headers is tried straight after it.
    EXPECT_TRUE(Sheetio::WriteXls(path, "Flow", kSecond)) << "the sheet's own headers still append";
    EXPECT_EQ(SheetRows(path, "Flow").size(), before.size() + 1);
}

TEST_F(XlsOperatorTest, SheetsOfOneWorkbookAreWrittenSeparately) {
    const std::string path = folder_.File("r.xls");
    ASSERT_TRUE(Sheetio::WriteXls(path, "PeriodicInfo", kFirst));
    ASSERT_TRUE(Sheetio::WriteXls(path, "InstantInfo", kSecond));
    // This sheet is read after the other one was written: its header and two rows must still be
    // there, with nothing added from the second table.
    EXPECT_EQ(SheetRows(path, "PeriodicInfo").size(), 3u);
    EXPECT_EQ(SheetRows(path, "InstantInfo"), (Rows{{"Time", "Count"}, {"10:00", "7"}}));
}

TEST_F(XlsOperatorTest, ValuesAreStoredAsTheyAre) {
    const std::string path = folder_.File("r.xls");
    // The values hold characters that mean something in SQL text or in a quoted list, and one is
    // not ASCII. The backslashes belong to the JSON, so the third value is stored with plain
    // quotes.
    ASSERT_TRUE(Sheetio::WriteXls(
        path, "S",
        R"({"RowHeader": ["v"], "RowInfomation": [{"v": "O'Brien"}, {"v": "x'); DROP TABLE [S$A1:IV65536]; --"},
            {"v": "\"q\",;.?\"r\""}, {"v": "日本"}]})"));
    const Rows rows = SheetRows(path, "S");
    // This has to stop the test when it fails, because the lines below index up to rows[4].
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][0], "O'Brien");
    EXPECT_EQ(rows[2][0], "x'); DROP TABLE [S$A1:IV65536]; --");
    EXPECT_EQ(rows[3][0], "\"q\",;.?\"r\"");
    EXPECT_EQ(rows[4][0], "日本");
}

TEST_F(XlsOperatorTest, RefusedNamesAndPathsWriteNothing) {
    struct Case {
        const char* file;
        const char* sheet;
    };
    // A closing bracket ends a bracketed name in the SQL, and semicolons, quotes and braces have a
    // meaning in an ODBC connection string. The first case pairs a good file with a bad sheet
    // name, the others a bad file with a good sheet name.
    for (const Case& c : {Case{"r.xls", "Bad]Name"}, Case{"a;DBQ=b.xls", "S"}, Case{"a\"b.xls", "S"},
                          Case{"a{b}.xls", "S"}}) {
        const std::string path = folder_.File(c.file);
        EXPECT_FALSE(Sheetio::WriteXls(path, c.sheet, kFirst)) << c.file << " " << c.sheet;
        // A false answer alone would not show that the refusal came before a file was created.
        EXPECT_FALSE(SheetsTesting::Exists(path)) << c.file;
    }
}

TEST_F(XlsOperatorTest, WithoutASpreadsheetDriverTheWriteFails) {
    // If the removal failed, the driver would still be there and the expectations below would test
    // nothing.
    ASSERT_TRUE(platform::sheets::OdbcInstaller::RemoveDriver(platform::sheets::kSpreadsheetDriverName));
    // Another driver stays installed, so the write has to miss the spreadsheet driver itself and
    // not merely find an empty list.
    platform::sheets::OdbcInstaller::InstallDriver("Text Driver (*.txt)");
    const std::string path = folder_.File("r.xls");
    EXPECT_FALSE(Sheetio::WriteXls(path, "S", kFirst));
    EXPECT_FALSE(SheetsTesting::Exists(path));
}

TEST_F(XlsOperatorTest, AMissingFolderOrAFileThatIsNoWorkbookFails) {
    EXPECT_FALSE(Sheetio::WriteXls(folder_.File("missing/r.xls"), "S", kFirst));
    const std::string text = folder_.File("text.xls");
    {
        // The inner block closes the stream, which puts the text on disk before WriteXls opens the
        // file.
        std::ofstream out(text);
        out << "not a workbook";
    }
    EXPECT_FALSE(Sheetio::WriteXls(text, "S", kFirst));
    EXPECT_EQ(SheetsTesting::ReadBytes(text), "not a workbook");
}

TEST_F(XlsOperatorTest, EqualHeaderNamesCreateNoSheet) {
    const std::string path = folder_.File("r.xls");
    EXPECT_FALSE(Sheetio::WriteXls(path, "S", R"({"RowHeader": ["a", "a"], "RowInfomation": [{"a": 1}]})"));
    // The check is on sheet names, not on the file, so a workbook file without sheets would pass
    // as well.
    EXPECT_TRUE(SheetNames(path).empty());
}

TEST_F(XlsOperatorTest, ARowWithMoreValuesThanHeadersIsLeftOut) {
    const std::string path = folder_.File("r.xls");
    Sheetio::CXLSOperator xls(path, "S", true);
    // From here the headers and rows are only collected, and Commit writes them together.
    xls.HoldChangesUntilCommit();
    ASSERT_TRUE(xls.AddHeaders({"a", "b"}));
    EXPECT_TRUE(xls.AddRow({"1", "2"}));
    // Three values for two headers are refused at once, but the refusal does not spoil the batch:
    // the rows before and after it are still committed.
    EXPECT_FALSE(xls.AddRow({"1", "2", "3"}));
    // Too few values are accepted, and the columns left over stay empty, so this row reads back as
    // "4" and "".
    EXPECT_TRUE(xls.AddRow({"4"}));
    ASSERT_TRUE(xls.Commit());
    EXPECT_EQ(SheetRows(path, "S"), (Rows{{"a", "b"}, {"1", "2"}, {"4", ""}}));
}

// Rows go under the sheet's columns by name: only the sheet's own list, in its order, is taken.
TEST_F(XlsOperatorTest, AnExistingSheetTakesOnlyItsOwnHeaderList) {
    const std::string path = folder_.File("r.xls");
    ASSERT_TRUE(Sheetio::WriteXls(path, "S", kSecond));
    Sheetio::CXLSOperator xls(path, "S", false);
    // The lists are a part of the sheet's headers, an unknown name, the right names in the wrong
    // order, one name too many, one name changed, and a name with a bracket.
    for (const std::vector<std::string>& other : std::vector<std::vector<std::string>>{
             {"Count"}, {"Lane"}, {"Count", "Time"}, {"Time", "Count", "Lane"}, {"Time", "Other"}, {"x]"}}) {
        EXPECT_FALSE(xls.AddHeaders(other)) << other.size() << " " << other.front();
    }
    // The same object takes the right list after six refusals, so a refused list leaves nothing
    // behind in it.
    EXPECT_TRUE(xls.AddHeaders({"Time", "Count"}));
    EXPECT_EQ(xls.HeaderNames(), (std::vector<std::string>{"Time", "Count"}));
}

TEST_F(XlsOperatorTest, HeadersOtherThanTheSheetsWriteNothingAndTheSameHeadersAppend) {
    const std::string path = folder_.File("r.xls");
    ASSERT_TRUE(Sheetio::WriteXls(
        path, "Visitors",
        R"({"RowHeader": ["Day", "In", "Out"], "RowInfomation": [{"Day": "1", "In": 5, "Out": 4}]})"));
    // Comparing the file's bytes is stricter than comparing rows: it would also show an added
    // backup sheet or a rewrite with equal cells.
    const std::string bytes = SheetsTesting::ReadBytes(path);
    // In the last two tables the row names only "Day", which the sheet has. They must be refused
    // for their header list, not for a value without a column.
    for (const char* other :
         {R"({"RowHeader": ["Day", "Left", "Right"], "RowInfomation": [{"Day": "2", "Left": 1}]})",
          R"({"RowHeader": ["A", "B"], "RowInfomation": [{"A": "2"}]})",
          R"({"RowHeader": ["Day", "Out", "In"], "RowInfomation": [{"Day": "2"}]})",
          R"({"RowHeader": ["Day", "In"], "RowInfomation": [{"Day": "2"}]})"}) {
        EXPECT_FALSE(Sheetio::WriteXls(path, "Visitors", other)) << other;
        // The comparison sits inside EXPECT_TRUE so that a failure does not print two whole binary
        // files.
        EXPECT_TRUE(SheetsTesting::ReadBytes(path) == bytes) << other;
    }
    ASSERT_TRUE(Sheetio::WriteXls(
        path, "Visitors",
        R"({"RowHeader": ["Day", "In", "Out"], "RowInfomation": [{"Day": "2", "In": 6, "Out": 3}]})"));
    EXPECT_EQ(SheetRows(path, "Visitors"), (Rows{{"Day", "In", "Out"}, {"1", "5", "4"}, {"2", "6", "3"}}));
}

// A commit that fails at any statement (the backup, a header the driver refuses, a row past the
// grid) leaves the workbook as it was, and a new one is not made.
TEST_F(XlsOperatorTest, ACommitThatFailsLeavesTheWorkbookByteForByte) {
    const std::string full = folder_.File("full.xls");
    platform::sheets::Workbook workbook;
    workbook.sheets.emplace_back();
    workbook.sheets[0].name = "Flow";
    workbook.sheets[0].SetText(1, 1, "Time");
    workbook.sheets[0].SetText(1, 2, "Count");
    // Row 1 holds the headers and the loop fills every row down to the last one of the grid, so
    // the single row of kSecond has no place left.
    for (int row = 2; row <= platform::sheets::kBiffRows; ++row) {
        workbook.sheets[0].SetText(row, 1, std::to_string(row));
    }
    ASSERT_TRUE(platform::sheets::BiffWorkbookFile::Write(full, workbook));
    const std::string bytes = SheetsTesting::ReadBytes(full);
    EXPECT_FALSE(Sheetio::WriteXls(full, "Flow", kSecond)) << "the sheet is full";
    EXPECT_TRUE(SheetsTesting::ReadBytes(full) == bytes) << "no backup and no rows were written";

    std::string rows;
    // With the header this makes 70001 rows, more than the 65536 an .xls sheet can hold.
    for (int r = 0; r < 70000; ++r) {
        rows += std::string(r > 0 ? "," : "") + R"({"Time": ")" + std::to_string(r) + R"("})";
    }
    const std::string fresh = folder_.File("new.xls");
    EXPECT_FALSE(
        Sheetio::WriteXls(fresh, "Cars", R"({"RowHeader": ["Time"], "RowInfomation": [)" + rows + "]}"));
    EXPECT_FALSE(SheetsTesting::Exists(fresh)) << "more rows than the grid";
    // The path is used again, which works only because the failed write before it left no file
    // there.
    EXPECT_FALSE(
        Sheetio::WriteXls(fresh, "Cars", R"({"RowHeader": ["Time", ""], "RowInfomation": [{"Time": "1"}]})"));
    EXPECT_FALSE(SheetsTesting::Exists(fresh)) << "a header without a name";
}

TEST_F(XlsOperatorTest, ValuesHoldingQuotesAndSeparatorsStayWholeAcrossWrites) {
    const std::string path = folder_.File("r.xls");
    const char* table = R"({"RowHeader": ["A", "B", "C"],
        "RowInfomation": [{"A": "a\",;.?\"b", "B": "x,;.?y", "C": "plain"}, {"A": "\"", "B": ",;.?", "C": "\"\""}]})";
    ASSERT_TRUE(Sheetio::WriteXls(path, "S", table));
    const Rows written{{"A", "B", "C"}, {"a\",;.?\"b", "x,;.?y", "plain"}, {"\"", ",;.?", "\"\""}};
    EXPECT_EQ(SheetRows(path, "S"), written);
    // The second write reads the sheet back and writes it again with its own rows after.
    ASSERT_TRUE(Sheetio::WriteXls(path, "S", table));
    Rows twice = written;
    // The header row is skipped when the rows are repeated, so the expected sheet has 1 + 2 + 2 =
    // 5 rows.
    twice.insert(twice.end(), written.begin() + 1, written.end());
    EXPECT_EQ(SheetRows(path, "S"), twice);
    EXPECT_EQ(SheetRows(path, Sheetio::CXLSOperator::kBackupSheet), written);
}

TEST_F(XlsOperatorTest, RowTablesAreWrittenFromSeveralThreadsAtOnce) {
    // The traffic-flow sheets come from a worker thread while a report is made on another.
    std::vector<std::thread> writers;
    // The size is fixed before any thread starts, and each thread writes only its own element. A
    // vector<bool> would not do, since its neighbouring elements share memory.
    std::vector<int> results(8, 0);
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        writers.emplace_back([this, i, &results] {
            const std::string name = folder_.File("w" + std::to_string(i));
            results[static_cast<std::size_t>(i)] =
                (i % 2 == 0 ? Sheetio::WriteCsv(name + ".csv", kFirst)
                            : Sheetio::WriteXls(name + ".xls", "S", kFirst))
                    ? 1
                    : 0;
        });
    }
    // The joins come before the results are read, and destroying a thread that was not joined
    // would end the program.
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(results, std::vector<int>(8, 1));
    // Odd numbers write workbooks and even ones CSV files, so w1 is the first workbook.
    EXPECT_EQ(SheetRows(folder_.File("w1.xls"), "S").size(), 3u);
}

TEST_F(XlsOperatorTest, AnIndependentReaderReadsTheWorkbook) {
    const std::string path = folder_.File("r.xls");
    ASSERT_TRUE(Sheetio::WriteXls(path, "Flow", kFirst));
    ASSERT_TRUE(Sheetio::WriteXls(path, "Flow", kSecond));
    Json::Value book;
    std::string why;
    // When the reader gives no result, the test is skipped with its reason and does not fail.
    if (!SheetsTesting::ReadWithPython(path, book, why)) {
        GTEST_SKIP() << why;
    }
    ASSERT_EQ(book["sheets"].size(), 2u) << book.toStyledString();
    EXPECT_EQ(book["sheets"][0]["name"], "Flow");
    EXPECT_EQ(book["sheets"][0]["rows"][0][1], "Count");
    // Index 3 is the fourth row, after the header, "08:00" and "09:00": the row that the second
    // write appended.
    EXPECT_EQ(book["sheets"][0]["rows"][3][0], "10:00");
    EXPECT_EQ(book["sheets"][1]["name"], "CSpreadSheetBackup");
    EXPECT_EQ(book["sheets"][1]["rows"].size(), 3u);
}

}  // namespace
