// Reports written into workbooks a user made with other programs (the committed workbooks under
// workbooks/, made by make_workbooks.py): a report adds its rows and keeps every other cell, format
// and sheet, or it answers false and leaves the file byte for byte. Read back by an independent reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sheets/BiffWorkbookFile.h"
#include "platform/sheets/OdbcInstaller.h"
#include "platform/sheets/SpreadsheetProgram.h"
#include "sheets/CExcelAutomation.h"
#include "sheets/CFileOperationManager.h"
#include "sheets/CXLSOperator.h"
#include "sheets/tests/SheetsTestKit.h"

namespace {

// The same small report in the two forms the library takes: this row table goes to WriteXls for
// .xls files, and kCells goes through the workbook manager for .xlsx files. Count is a number
// here, yet the tests expect it back as the text "3".
const char* kTable = R"({"RowHeader": ["Time", "Count"], "RowInfomation": [{"Time": "10:00", "Count": 3}]})";
const char* kCells = R"({"CellFormat": {}, "Data": [{"Content": ["10:00", "3"]}]})";

// The workbook road as the media component takes it: opened, written, saved only when written, closed.
bool ExportCells(const std::string& path, const std::string& description) {
    Sheetio::CFileOperationManager& manager = Sheetio::CFileOperationManager::Instance();
    // The chain stops at the first failure, so a refused open or write never reaches the save and
    // the file on disk is left alone.
    const bool written =
        manager.OpenExcel(path) && manager.WriteExcel(path, description) && manager.SaveExcel(path);
    // The manager is a single shared instance, so the path is closed on failure too. Otherwise it
    // could still be open when a later case uses it.
    manager.CloseExcel(path);
    return written;
}

// The program's defaults, which some writers spell out and others leave away.
Json::Value Normalised(Json::Value book) {
    for (Json::Value& sheet : book["sheets"]) {
        // getMemberNames returns a list of its own, so members can be removed from the JSON inside
        // the loop.
        for (const std::string& reference : sheet["cells"].getMemberNames()) {
            Json::Value& cell = sheet["cells"][reference];
            if (cell.get("horizontal", "") == "general") {
                cell.removeMember("horizontal");
            }
            if (cell.get("vertical", "") == "bottom") {
                cell.removeMember("vertical");
            }
        }
        for (const std::string& row : sheet["heights"].getMemberNames()) {
            // 15 is taken as the default row height. A row that states it and a row that says
            // nothing must compare as equal.
            if (sheet["heights"][row].asDouble() == 15.0) {
                sheet["heights"].removeMember(row);
            }
        }
    }
    return book;
}

class UserWorkbooksTest : public ::testing::Test {
  protected:
    // Both resets are static calls on state that outlives the fixture object, so they run after
    // each test to keep it from reaching the next one.
    void TearDown() override {
        platform::sheets::OdbcInstaller::ResetForTests();
        platform::sheets::SpreadsheetProgram::ResetForTests();
    }

    // The committed workbook copied into the test's folder, which holds nothing else.
    std::string Copy(const std::string& name) {
        // A test calls Copy many times on the same folder. Emptying it first keeps files of an
        // earlier case out of the count made by FilesInFolder.
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            std::filesystem::remove_all(entry.path());
        }
        const std::string path = folder_.File(name);
        std::filesystem::copy_file(std::string(SHEETS_TEST_SOURCE_DIR) + "/workbooks/" + name, path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // Counts every entry in the folder. After Copy it is 1, so a higher number after a write means
    // a file was left behind.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(folder_.Path()), {}));
    }
    bool Read(const std::string& path, Json::Value& book) {
        return SheetsTesting::ReadWithPython(path, book, reason_);
    }

    SheetsTesting::TempFolder folder_;
    std::string reason_;
};

#define READ_OR_SKIP(path, book) \
    if (!Read(path, book)) {     \
        GTEST_SKIP() << reason_; \
    }

struct Case {
    const char* workbook;
    bool intoItsSheet;  // ".xls", the report's table into the existing sheet "Flow"
    bool intoNewSheet;  // ".xls", into a sheet of its own
    bool automation;    // ".xlsx", into the first sheet
    const char* why;    // what the refusal names
};

// The tests add a suffix such as ".office.xls" to each name, so an entry needs one committed file
// per suffix. The reason is searched for as a part of the message, which is why some are cut
// short. The header entries refuse only the append to "Flow", where the existing header row
// matters, and "date" is refused in .xls but accepted in .xlsx.
const Case kCases[] = {
    {"plain", true, true, true, ""},
    {"formula", false, false, false, "a formula (sheet \"Other\", B1)"},
    {"merge", false, false, false, "a merged range (sheet \"Other\""},
    {"date", false, false, true, "a number format other than General (sheet \"Other\", A5)"},
    {"note", false, false, false, "note"},
    {"link", false, false, false, "a link (sheet \"Other\""},
    {"header-empty", false, true, true, "the sheet's header row has an empty, repeated or \"]\" name"},
    {"header-repeated", false, true, true, "the sheet's header row has an empty, repeated or \"]\" name"},
    {"header-bracket", false, true, true, "the sheet's header row has an empty, repeated or \"]\" name"},
    {"rich", false, false, false, "a formula (sheet \"Mine\", C2)"},
};

// Every sheet of `before` is in `after` as it was, but for `rows` appended to the sheet `grown` (one
// row of the reader's values per entry, under the rows it had).
void ExpectBinaryKept(const Json::Value& before, const Json::Value& after, const std::string& grown,
                      const std::vector<std::vector<std::string>>& rows, const std::string& label) {
    // More sheets than before are allowed, since a write can add a backup or a new sheet behind
    // the old ones. Old sheets are matched by position, so they must also keep their order.
    ASSERT_GE(after["sheets"].size(), before["sheets"].size()) << label;
    for (Json::ArrayIndex i = 0; i < before["sheets"].size(); ++i) {
        const Json::Value& was = before["sheets"][i];
        const Json::Value& is = after["sheets"][i];
        ASSERT_EQ(is["name"], was["name"]) << label;
        // If `grown` names no sheet of `before`, this branch is taken for each old sheet and all
        // of them must be exactly equal.
        if (was["name"].asString() != grown) {
            EXPECT_EQ(is, was) << label;
            continue;
        }
        ASSERT_EQ(is["rows"].size(), was["rows"].size() + rows.size()) << label << is.toStyledString();
        // The loops follow the old rows and their old lengths, so only cells that existed before
        // are compared here.
        for (Json::ArrayIndex r = 0; r < was["rows"].size(); ++r) {
            for (Json::ArrayIndex c = 0; c < was["rows"][r].size(); ++c) {
                EXPECT_EQ(is["rows"][r][c], was["rows"][r][c]) << label << " row " << r << " column " << c;
            }
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                // New rows follow the old ones directly: with 3 old rows, entry 0 of `rows` is
                // expected at index 3.
                EXPECT_EQ(is["rows"][static_cast<Json::ArrayIndex>(was["rows"].size() + r)]
                            [static_cast<Json::ArrayIndex>(c)],
                          rows[r][c])
                    << label;
            }
        }
    }
}

TEST_F(UserWorkbooksTest, ARowTableGoesIntoAUsersBinaryWorkbookWholeOrNotAtAll) {
    for (const Case& c : kCases) {
        for (const bool itsSheet : {true, false}) {
            const std::string name = std::string(c.workbook) + ".office.xls";
            const std::string label = name + (itsSheet ? " into Flow" : " into Visitors");
            const std::string path = Copy(name);
            // The bytes are kept before the write, as the refusal branch compares the file with
            // them.
            const std::string bytes = SheetsTesting::ReadBytes(path);
            Json::Value before;
            READ_OR_SKIP(path, before);
            const std::string sheet = itsSheet ? "Flow" : "Visitors";
            const bool written = itsSheet ? c.intoItsSheet : c.intoNewSheet;
            ASSERT_EQ(Sheetio::WriteXls(path, sheet, kTable), written) << label;
            // Checked before the branch, so a refused write has to clean up after itself as well
            // as a successful one.
            EXPECT_EQ(FilesInFolder(), 1u) << label << ": no temporary is left";
            if (!written) {
                EXPECT_EQ(SheetsTesting::ReadBytes(path), bytes) << label;
                // WriteXls answers only true or false. The operator is therefore built on the same
                // file and sheet to get at the reason, which works because the refused file is
                // unchanged.
                const Sheetio::CXLSOperator refused(path, sheet, false);
                EXPECT_NE(refused.Refusal().find(c.why), std::string::npos)
                    << label << ": " << refused.Refusal();
                continue;
            }
            Json::Value after;
            READ_OR_SKIP(path, after);
            if (itsSheet) {
                ExpectBinaryKept(before, after, sheet, {{"10:00", "3"}}, label);
                EXPECT_EQ(after["sheets"][after["sheets"].size() - 1]["name"], "CSpreadSheetBackup") << label;
            } else {
                // "Visitors" is not in the workbook yet, so an empty list of rows makes the helper
                // demand that each old sheet is untouched.
                ExpectBinaryKept(before, after, sheet, {}, label);
                const Json::Value& added = after["sheets"][after["sheets"].size() - 1];
                EXPECT_EQ(added["name"], "Visitors") << label;
                // Row 0 of the new sheet is its header, so the report's only row is at index 1.
                EXPECT_EQ(added["rows"][1][0], "10:00") << label;
            }
        }
    }
}

TEST_F(UserWorkbooksTest, ACellTableGoesIntoTheFirstSheetOfAUsersWorkbookWholeOrNotAtAll) {
    for (const Case& c : kCases) {
        // The same content exists as saved by two different writers. They differ in which defaults
        // they spell out, so the comparison below needs Normalised.
        for (const char* maker : {".office.xlsx", ".openpyxl.xlsx"}) {
            const std::string label = std::string(c.workbook) + maker;
            const std::string path = Copy(label);
            const std::string bytes = SheetsTesting::ReadBytes(path);
            Json::Value before;
            READ_OR_SKIP(path, before);
            ASSERT_EQ(ExportCells(path, kCells), c.automation) << label;
            EXPECT_EQ(FilesInFolder(), 1u) << label << ": no temporary is left";
            if (!c.automation) {
                EXPECT_EQ(SheetsTesting::ReadBytes(path), bytes) << label;
                // The manager gives only a boolean, so the reason is read from a separate program
                // object. The refusal has to come at Open already, before anything could be
                // written.
                Sheetio::CExcelAutomation program;
                EXPECT_FALSE(program.Open(path));
                EXPECT_NE(program.Error().find(c.why), std::string::npos) << label << ": " << program.Error();
                continue;
            }
            Json::Value after;
            READ_OR_SKIP(path, after);
            // Both sides are normalised, because saving may add or drop a stated default without
            // changing how the workbook looks.
            before = Normalised(before);
            after = Normalised(after);
            ASSERT_EQ(after["sheets"].size(), before["sheets"].size()) << label;
            // The rows go under the first sheet's used rows; everything else is as it was.
            Json::Value& first = after["sheets"][0];
            // The first free row depends on the workbook: "plain" and "date" have three used rows
            // in their first sheet, the three header workbooks have two. A new accepted workbook
            // needs its row considered here. The std::string makes this a comparison of text and
            // not of pointers.
            const int row = c.workbook == std::string("plain") || c.workbook == std::string("date") ? 4 : 3;
            EXPECT_EQ(first["cells"]["A" + std::to_string(row)]["value"], "10:00")
                << label << first.toStyledString();
            EXPECT_EQ(first["cells"]["B" + std::to_string(row)]["value"], "3") << label;
            // Once the two added cells are taken out, a single comparison of the whole book shows
            // that every other cell, format and sheet is as it was.
            first["cells"].removeMember("A" + std::to_string(row));
            first["cells"].removeMember("B" + std::to_string(row));
            EXPECT_EQ(after, before) << label;
        }
    }
}

}  // namespace
