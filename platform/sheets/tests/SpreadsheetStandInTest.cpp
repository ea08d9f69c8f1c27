// The spreadsheet stand-ins on their own: workbook files in both formats, the driver's statements,
// and the automation objects as the program answers them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/RunFolder.h"
#include "platform/com/Apartment.h"
#include "platform/com/Utf16.h"
#include "platform/sheets/AutomationObjects.h"
#include "platform/sheets/BiffWorkbookFile.h"
#include "platform/sheets/CellReference.h"
#include "platform/sheets/OdbcDatabase.h"
#include "platform/sheets/OdbcInstaller.h"
#include "platform/sheets/OdbcRecordset.h"
#include "platform/sheets/SpreadsheetProgram.h"
#include "platform/sheets/SqlStatement.h"
#include "platform/sheets/WorkbookFiles.h"

namespace {

using namespace platform::sheets;
namespace com = platform::com;

// GoogleTest builds a new fixture for each test, and its destructor runs even when an ASSERT has
// left the test early. The installed drivers and the spreadsheet program are state of the whole
// process, so they are reset here: otherwise the driver that one test removes, or a call it sets
// to fail, would reach the tests after it.
class SpreadsheetStandInTest : public ::testing::Test {
  protected:
    ~SpreadsheetStandInTest() override {
        OdbcInstaller::ResetForTests();
        SpreadsheetProgram::ResetForTests();
    }
    std::string File(const std::string& name) const { return own_.File(name); }
    // The path goes in twice: DBQ names the workbook to open, and CREATE_DB allows a file that
    // does not exist yet. Without CREATE_DB a missing file is refused, as
    // ConnectionsNeedAnInstalledDriver checks.
    std::string Connect(const std::string& path) const {
        return std::string("DRIVER={") + kSpreadsheetDriverName +
               "};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"" + path + "\";DBQ=" + path;
    }

    // Must stay above folder_: members are initialised in the order of their declaration, and
    // folder_ asks this one for its path.
    const platform::RunFolder own_{"sheets-stand-in"};
    const std::string folder_ = own_.Path().string();
};

// The texts of 400 rows alone are longer than one 512 byte sector, so the reader has to follow the
// chain of sectors to find the last rows. The sheet name holds a letter outside ASCII, which must
// come back unchanged too.
TEST_F(SpreadsheetStandInTest, BinaryWorkbooksKeepSheetsTextsAndNumbersAcrossManySectors) {
    Workbook workbook;
    workbook.sheets.resize(2);
    workbook.sheets[0].name = "Données";
    workbook.sheets[1].name = "Second";
    for (int r = 1; r <= 400; ++r) {
        workbook.sheets[0].SetText(r, 1, "row " + std::to_string(r));
        // At gives a cell to fill in, unlike Find, which answers null where there is none. Both
        // the kind and the number have to be set. The half added to the row is exact in binary, so
        // row 17 must give 17.5.
        Cell& number = workbook.sheets[0].At(r, 2);
        number.kind = Cell::Kind::Number;
        number.number = r + 0.5;
    }
    workbook.sheets[1].SetText(3, 256, "last column");
    // Column 256 (IV) is the last one the binary format has. A cell past it does not make the
    // write fail: it is left out, and the sheet read back has no cell there.
    workbook.sheets[1].SetText(1, 257, "beyond the grid");
    const std::string path = File("w.xls");
    ASSERT_TRUE(BiffWorkbookFile::Write(path, workbook));
    Workbook read;
    // Read through WorkbookFiles, which is given no format, so this also checks that it tells a
    // binary workbook by itself.
    ASSERT_TRUE(WorkbookFiles::Load(path, read));
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_EQ(read.sheets[0].name, "Données");
    EXPECT_EQ(read.sheets[0].Find(400, 1)->text, "row 400");
    EXPECT_DOUBLE_EQ(read.sheets[0].Find(17, 2)->number, 17.5);
    EXPECT_EQ(read.sheets[1].Find(3, 256)->text, "last column");
    EXPECT_EQ(read.sheets[1].Find(1, 257), nullptr);
    EXPECT_FALSE(BiffWorkbookFile::Read(File("none.xls"), read));
}

// A compound file's header has room for the numbers of 109 allocation sectors. A larger file must
// list the others in extra sectors, which the writer has to chain and the reader has to follow.
// Smaller workbooks never get there, so this path needs a grid filled to its last row.
TEST_F(SpreadsheetStandInTest, AFullBinaryGridNeedsMoreAllocationSectorsThanTheHeaderHolds) {
    Workbook workbook;
    workbook.sheets.resize(1);
    workbook.sheets[0].name = "Full";
    const std::string text(20, 'x');
    for (int r = 1; r <= kBiffRows; ++r) {
        for (int c = 1; c <= 4; ++c) {
            workbook.sheets[0].SetText(r, c, text);
        }
    }
    // A text of its own in the very last cell: finding it after the read shows that the end of the
    // file was reached and not taken from an earlier sector.
    workbook.sheets[0].SetText(kBiffRows, 4, "last");
    const std::string path = File("full.xls");
    ASSERT_TRUE(BiffWorkbookFile::Write(path, workbook));
    // An allocation sector holds 128 entries of 4 bytes, each for one sector of 512 bytes, so 109
    // of them cover 109 * 128 * 512 = 7143424 bytes. Only a larger file tests what this test is
    // for; if the writer becomes more compact, the grid must get more text.
    EXPECT_GT(std::filesystem::file_size(path), 109u * 128u * 512u);
    Workbook read;
    ASSERT_TRUE(BiffWorkbookFile::Read(path, read));
    ASSERT_EQ(read.sheets.size(), 1u);
    // The extent is a pair of last row and last column, in that order.
    EXPECT_EQ(read.sheets[0].UsedExtent(), std::make_pair(kBiffRows, 4));
    EXPECT_EQ(read.sheets[0].Find(kBiffRows, 4)->text, "last");
}

TEST_F(SpreadsheetStandInTest, OpenXmlWorkbooksKeepTextsWidthsAndHeights) {
    Workbook workbook;
    workbook.sheets.resize(1);
    workbook.sheets[0].name = "S";
    workbook.sheets[0].SetText(2, 3, "text");
    // Widths are kept by column number and heights by row number, both counted from 1 like the
    // cells, so these two belong to the cell at row 2, column 3.
    workbook.sheets[0].columnWidths[3] = 20;
    workbook.sheets[0].rowHeights[2] = 30;
    const std::string path = File("w.xlsx");
    ASSERT_TRUE(WorkbookFiles::Save(path, workbook, WorkbookFormat::OpenXml));
    Workbook read;
    ASSERT_TRUE(WorkbookFiles::Load(path, read));
    ASSERT_EQ(read.sheets.size(), 1u);
    EXPECT_EQ(read.sheets[0].Find(2, 3)->text, "text");
    // A width may come back up to one unit off, while the height below must be exact.
    EXPECT_NEAR(read.sheets[0].columnWidths[3], 20, 1);
    EXPECT_EQ(read.sheets[0].rowHeights[2], 30);
    {
        // The text begins with PK, the letters a zip archive starts with, so a look at the first
        // bytes alone would accept it. The file is closed before the load, because buffered text
        // may not have reached the disk until then.
        std::FILE* junk = std::fopen(File("junk.xlsx").c_str(), "wb");
        std::fputs("PK not a zip", junk);
        std::fclose(junk);
    }
    EXPECT_FALSE(WorkbookFiles::Load(File("junk.xlsx"), read));
}

// Each row gives a statement and what the parser must make of it. Refused are an INSERT whose
// count of question marks differs from its columns, a literal value instead of a question mark, a
// second statement after a semicolon, a bracket left open and a table without columns. Keywords
// may be in lower case.
TEST_F(SpreadsheetStandInTest, StatementsTheDriverUnderstands) {
    struct Case {
        const char* text;
        bool parses;
        SqlStatement::Kind kind;
        const char* sheet;
        // True where a cell range follows the sheet name: [S$A1:IV65536] is sheet S with a range,
        // [S] is the sheet alone.
        bool range;
        // How many columns the statement lists by name; 0 for a SELECT * and for a DROP.
        std::size_t columns;
    };
    using K = SqlStatement::Kind;
    for (const Case& c :
         {Case{"SELECT * FROM [S$A1:IV65536]", true, K::Select, "S", true, 0},
          Case{"DROP TABLE [S$A1:IV65536]", true, K::Drop, "S", true, 0},
          Case{"CREATE TABLE [S] ([a] char(255), [b c] char(255))", true, K::Create, "S", false, 2},
          Case{"INSERT INTO [S$A1:IV3] ([a], [b]) VALUES (?, ?)", true, K::Insert, "S", true, 2},
          Case{"insert into [S] ([a]) values (?)", true, K::Insert, "S", false, 1},
          Case{"INSERT INTO [S] ([a], [b]) VALUES (?)", false, K::Select, "", false, 0},
          Case{"INSERT INTO [S] ([a]) VALUES ('x')", false, K::Select, "", false, 0},
          Case{"SELECT * FROM [S]; DROP TABLE [S]", false, K::Select, "", false, 0},
          Case{"SELECT * FROM [S", false, K::Select, "", false, 0},
          Case{"CREATE TABLE [S] ()", false, K::Select, "", false, 0}}) {
        // A new statement for each case, so that nothing parsed from the row before can satisfy
        // the checks.
        SqlStatement statement;
        ASSERT_EQ(SqlStatement::Parse(c.text, statement), c.parses) << c.text;
        // For a refused text the other fields of the row are only fillers and are not compared.
        if (!c.parses) {
            continue;
        }
        EXPECT_EQ(statement.kind, c.kind) << c.text;
        EXPECT_EQ(statement.sheet, c.sheet) << c.text;
        EXPECT_EQ(statement.range, c.range) << c.text;
        EXPECT_EQ(statement.columns.size(), c.columns) << c.text;
    }
}

// Two connections to one file: the first creates a sheet and adds a row, the second must find
// both. Statements that are refused in between must leave no trace, which the single record read
// at the end confirms.
TEST_F(SpreadsheetStandInTest, TheDriverWorksOnSheetsAsTables) {
    const std::string path = File("db.xls");
    OdbcDatabase database;
    ASSERT_TRUE(database.OpenEx(Connect(path)));
    EXPECT_FALSE(std::filesystem::exists(path)) << "CREATE_DB makes the file at the first write";
    EXPECT_TRUE(database.ExecuteSQL("CREATE TABLE [S] ([a] char(255), [b] char(255))"));
    EXPECT_FALSE(database.ExecuteSQL("CREATE TABLE [S] ([a] char(255))")) << "the sheet exists";
    // Two columns of the same name are refused, since an INSERT finds its columns by name.
    EXPECT_FALSE(database.ExecuteSQL("CREATE TABLE [T] ([a] char(255), [a] char(255))"));
    // The columns are listed in the reverse of the sheet's order, so b gets 2 and a gets 1.
    // Storing by position would put 2 into field 0, which is read below. The range ends at row 1,
    // the row of the names, and the new row is added all the same.
    EXPECT_TRUE(database.ExecutePrepared("INSERT INTO [S$A1:IV1] ([b], [a]) VALUES (?, ?)", {"2", "1"}));
    // A column the sheet does not have is refused, and so is a sheet that does not exist; neither
    // is created on the way.
    EXPECT_FALSE(database.ExecutePrepared("INSERT INTO [S$A1:IV2] ([z]) VALUES (?)", {"x"}));
    EXPECT_FALSE(database.ExecutePrepared("INSERT INTO [Missing$A1:IV2] ([a]) VALUES (?)", {"x"}));
    EXPECT_FALSE(database.ExecuteSQL("SELECT * FROM [S$A1:IV65536]")) << "a query needs a record set";
    ASSERT_TRUE(database.Close());

    ASSERT_TRUE(database.OpenEx(Connect(path)));
    OdbcRecordset records;
    ASSERT_TRUE(records.Open(database, "SELECT * FROM [S$A1:IV65536]"));
    ASSERT_EQ(records.FieldCount(), 2);
    // Fields count from 0, unlike the sheet's columns, and take their names from the first row.
    EXPECT_EQ(records.FieldName(1), "b");
    std::string value;
    ASSERT_TRUE(records.GetFieldValue(0, value));
    EXPECT_EQ(value, "1");
    // Moving past the last record still succeeds. Only IsEOF tells that there is nothing more to
    // read, so a loop must ask it and not rely on this result.
    EXPECT_TRUE(records.MoveNext());
    EXPECT_TRUE(records.IsEOF());
    EXPECT_FALSE(records.Open(database, "SELECT * FROM [Nothing$A1:IV65536]"));
    // Dropping clears the sheet but keeps it, so the query after it opens with no fields, whereas
    // the query on a sheet that never existed fails to open.
    EXPECT_TRUE(database.ExecuteSQL("DROP TABLE [S$A1:IV65536]"));
    ASSERT_TRUE(records.Open(database, "SELECT * FROM [S$A1:IV65536]"));
    EXPECT_EQ(records.FieldCount(), 0) << "the sheet stays, its cells are cleared";
}

TEST_F(SpreadsheetStandInTest, ConnectionsNeedAnInstalledDriver) {
    OdbcDatabase database;
    // Each of the three refused connections lacks one thing: a driver that is installed, any
    // driver at all, and leave to create the missing file.
    EXPECT_FALSE(database.OpenEx("DRIVER={Other Driver};DBQ=" + File("a.xls")));
    EXPECT_FALSE(database.OpenEx("DBQ=" + File("a.xls")));
    EXPECT_FALSE(database.OpenEx("DRIVER={" + std::string(kSpreadsheetDriverName) + "};DBQ=" + File("a.xls")))
        << "without CREATE_DB a missing file is not made";
    char list[64] = {};
    ASSERT_TRUE(OdbcInstaller::GetInstalledDrivers(list, sizeof(list)));
    // The comparison stops at the first zero byte, so it checks the first name in the list.
    EXPECT_STREQ(list, kSpreadsheetDriverName);
    char small[8] = {};
    // Eight bytes cannot hold the name, and the call then fails instead of reporting a shortened
    // one as success.
    EXPECT_FALSE(OdbcInstaller::GetInstalledDrivers(small, sizeof(small)));
    // A driver can be removed once. After that even the complete connection string, which other
    // tests open with, is refused.
    ASSERT_TRUE(OdbcInstaller::RemoveDriver(kSpreadsheetDriverName));
    EXPECT_FALSE(OdbcInstaller::RemoveDriver(kSpreadsheetDriverName));
    EXPECT_FALSE(database.OpenEx(Connect(File("a.xls"))));
}

TEST_F(SpreadsheetStandInTest, CellReferencesOfTheProgram) {
    int row = 0;
    int column = 0;
    // Letters may be in lower case and count in base 26 with A as 1: AB is 1 * 26 + 2 = 28.
    ASSERT_TRUE(ParseCellReference("ab12", row, column));
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 28);
    // The last cell of the large grid: XFD is 24 * 676 + 6 * 26 + 4 = 16384. XFE1 and A1048577
    // below lie one column and one row past it.
    ASSERT_TRUE(ParseCellReference("XFD1048576", row, column));
    for (const char* bad : {"A0", "A", "12", "XFE1", "A1048577", "A1B", ""}) {
        EXPECT_FALSE(ParseCellReference(bad, row, column)) << bad;
    }
}

// Calls on an automation object, for the program's own rules.
struct Caller {
    // Borrowed: a Caller neither adds nor releases a reference, so whatever holds the object must
    // outlast it.
    com::IDispatch* object;
    // Takes the arguments in the order of the call. A result the caller does not want goes to a
    // local variant, so Invoke is handed a place for it in either case.
    com::HRESULT Call(com::DispId id, std::uint16_t flags, std::vector<com::Variant> args,
                      com::Variant* out = nullptr) {
        com::DispParams params = com::DispParams::Positional(std::move(args));
        com::Variant ignored;
        return object->Invoke(id, com::kNullGuid, 0, flags, params, out == nullptr ? &ignored : out);
    }
};

// Walks down from the application to its workbooks, a workbook, its sheets, a sheet and a range,
// each object coming out of a call on the one above. Members are called by number, as asking for a
// number by name is refused. Later steps build on earlier ones, so their order matters.
TEST_F(SpreadsheetStandInTest, TheAutomationProgramKeepsItsRules) {
    com::IDispatch* app = nullptr;
    // Has to come before OleInitialize: it shows that creating the program fails while OLE is not
    // initialised.
    EXPECT_EQ(SpreadsheetProgram::CreateByProgId(kSpreadsheetProgId, &app), com::CO_E_NOTINITIALIZED);
    com::OleInitialize();
    EXPECT_EQ(SpreadsheetProgram::CreateByProgId("Unknown.Application", &app), com::REGDB_E_CLASSNOTREG);
    ASSERT_TRUE(com::Succeeded(SpreadsheetProgram::CreateByProgId(kSpreadsheetProgId, &app)));
    EXPECT_EQ(SpreadsheetProgram::RunningApplications(), 1);
    std::vector<std::u16string> names{u"Workbooks"};
    com::DispId id = 0;
    EXPECT_EQ(app->GetIDsOfNames(com::kNullGuid, names, 0, &id), com::DISP_E_UNKNOWNNAME) << "numbers only";

    Caller application{app};
    com::Variant books;
    ASSERT_EQ(application.Call(member::kWorkbooks, com::DISPATCH_PROPERTYGET, {}, &books), com::S_OK);
    Caller workbooks{books.AsDispatch()};
    com::Variant book;
    // An argument to Add names a file to start from, and one that does not exist fails the call.
    // Without arguments the next call makes a new workbook.
    EXPECT_NE(
        workbooks.Call(member::kAdd, com::DISPATCH_METHOD, {com::Variant::Text(u"/no/such.xlsx")}, &book),
        com::S_OK);
    ASSERT_EQ(workbooks.Call(member::kAdd, com::DISPATCH_METHOD, {}, &book), com::S_OK);
    com::Variant sheets;
    ASSERT_EQ(Caller{book.AsDispatch()}.Call(member::kSheets, com::DISPATCH_PROPERTYGET, {}, &sheets),
              com::S_OK);
    com::Variant count;
    ASSERT_EQ(Caller{sheets.AsDispatch()}.Call(member::kCount, com::DISPATCH_PROPERTYGET, {}, &count),
              com::S_OK);
    EXPECT_GE(count.AsI4(), 1);

    com::Variant sheet;
    ASSERT_EQ(Caller{sheets.AsDispatch()}.Call(member::kItem, com::DISPATCH_PROPERTYGET,
                                               {com::Variant::I4(1)}, &sheet),
              com::S_OK);
    Caller worksheet{sheet.AsDispatch()};
    com::Variant used;
    ASSERT_EQ(worksheet.Call(member::kUsedRange, com::DISPATCH_PROPERTYGET, {}, &used), com::S_OK);
    com::Variant cells;
    ASSERT_EQ(Caller{used.AsDispatch()}.Call(member::kCount, com::DISPATCH_PROPERTYGET, {}, &cells),
              com::S_OK);
    EXPECT_EQ(cells.AsI4(), 1) << "a fresh sheet's used range is A1";

    com::Variant range;
    ASSERT_EQ(worksheet.Call(member::kRange, com::DISPATCH_PROPERTYGET,
                             {com::Variant::Text(u"A1"), com::Variant::Text(u"B2")}, &range),
              com::S_OK);
    com::VariantGrid grid;
    grid.rows = 2;
    grid.columns = 2;
    // Four values for the 2 by 2 range, the third left empty. The text at index 3 is the corner
    // B2, and the values must come back at the index they were given.
    grid.values = {com::Variant::Text(u"a"), com::Variant::R8(2), com::Variant(), com::Variant::Text(u"d")};
    ASSERT_EQ(Caller{range.AsDispatch()}.Call(member::kValue2, com::DISPATCH_PROPERTYPUT,
                                              {com::Variant::Array(grid)}),
              com::S_OK);
    com::Variant values;
    ASSERT_EQ(Caller{range.AsDispatch()}.Call(member::kValue2, com::DISPATCH_PROPERTYGET, {}, &values),
              com::S_OK);
    ASSERT_NE(values.AsArray(), nullptr);
    EXPECT_EQ(values.AsArray()->values[3].AsText(), u"d");
    EXPECT_EQ(values.AsArray()->values[1].AsR8(), 2.0);
    com::Variant moved;
    EXPECT_NE(Caller{range.AsDispatch()}.Call(member::kOffset, com::DISPATCH_PROPERTYGET,
                                              {com::Variant::I4(-1), com::Variant::I4(0)}, &moved),
              com::S_OK)
        << "no cell lies above row 1";

    // Leaves one sheet, which cannot go.
    for (int i = count.AsI4(); i > 1; --i) {
        com::Variant other;
        ASSERT_EQ(Caller{sheets.AsDispatch()}.Call(member::kItem, com::DISPATCH_PROPERTYGET,
                                                   {com::Variant::I4(i)}, &other),
                  com::S_OK);
        EXPECT_EQ(Caller{other.AsDispatch()}.Call(member::kDelete, com::DISPATCH_METHOD, {}), com::S_OK);
    }
    EXPECT_NE(worksheet.Call(member::kDelete, com::DISPATCH_METHOD, {}), com::S_OK);

    const std::string path = File("kept.xlsx");
    ASSERT_EQ(Caller{book.AsDispatch()}.Call(member::kSaveAs, com::DISPATCH_METHOD,
                                             {com::Variant::Text(com::Utf8ToUtf16(path))}),
              com::S_OK);
    EXPECT_NE(Caller{book.AsDispatch()}.Call(member::kSaveAs, com::DISPATCH_METHOD,
                                             {com::Variant::Text(com::Utf8ToUtf16(path))}),
              com::S_OK)
        << "with alerts on, nobody answers the question to replace the file";

    // The failure set here holds for one call: the first Quit fails and leaves the application
    // running, the second succeeds and brings the count to 0.
    SpreadsheetProgram::FailCalls(member::kQuit);
    EXPECT_NE(application.Call(member::kQuit, com::DISPATCH_METHOD, {}), com::S_OK);
    EXPECT_EQ(application.Call(member::kQuit, com::DISPATCH_METHOD, {}), com::S_OK);
    EXPECT_EQ(SpreadsheetProgram::RunningApplications(), 0);
    EXPECT_NE(worksheet.Call(member::kName, com::DISPATCH_PROPERTYGET, {}), com::S_OK)
        << "the workbook is gone";
    // Quit ends the program but does not give back the reference from CreateByProgId, so it is
    // released here, while OLE is still initialised.
    app->Release();
    com::OleUninitialize();
}

}  // namespace
