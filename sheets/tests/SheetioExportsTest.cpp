// The library as the media component reaches it: each export resolved by module and function name
// through the host's resolver, plain texts in, a boolean out. Workbooks are read back by an
// independent reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/tests/HostTestKit.h"
#include "platform/RunFolder.h"
#include "sheets/tests/SheetsTestKit.h"

namespace {

using Check = bool (*)(const char*, const char*);
using Write = bool (*)(const char*, const char*, const char*);
using Two = bool (*)(const char*, const char*);
using One = bool (*)(const char*);

// A 1 x 1 PNG picture.
const unsigned char kPicture[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
    0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
    0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Points of a picture offset as the file stores them (EMU).
constexpr long kEmuPerPoint = 12700;

// Each test drives the library only through exported functions found by name, hands over texts,
// then judges the files left behind. One-step table exports are tried for .csv and .xls, and the
// create or open, write, save and close exports for .xlsx, where calls for one workbook are tied
// together by its path alone. Saved workbooks go through Read, which turns them into JSON for the
// expectations, so a test needs its workbook saved before reading. The fixture's folder holds the
// files, and reason_ carries the cause of a skip from Read to the macro READ_OR_SKIP.
class SheetioExportsTest : public ::testing::Test {
  protected:
    // Export depends on this binding, so it is made in the constructor, before a test body can
    // look up a name.
    SheetioExportsTest() {
        context_.ResolveFunction.bind(&HostTesting::ProgramModules(), &ModuleManager::ResolveFunction);
    }

    // The cast is unchecked, so Fn has to match the real signature of the export. Callers test the
    // result for null before calling it.
    template <class Fn>
    Fn Export(const char* name) {
        // Looked up again at each call, as the caller does.
        return reinterpret_cast<Fn>(context_.ResolveFunction("Sheetio", name));
    }
    // False means either that the export was not found or that it refused the text. Expectations
    // of false therefore lean on the first test, which requires the names to resolve.
    bool CheckWrite(const std::string& path, const std::string& text) {
        auto fn = Export<Check>("FileOperation_Check_Write");
        return fn != nullptr && fn(path.c_str(), text.c_str());
    }
    bool WriteTable(const std::string& path, const std::string& sheet, const std::string& text) {
        auto fn = Export<Write>("FileOperation_Write");
        return fn != nullptr && fn(path.c_str(), sheet.c_str(), text.c_str());
    }
    bool Two(const char* name, const std::string& a, const std::string& b) {
        // Inside the class the member function Two hides the alias of the same name, so the alias
        // has to be written as ::Two. One below needs the same.
        auto fn = Export<::Two>(name);
        return fn != nullptr && fn(a.c_str(), b.c_str());
    }
    bool One(const char* name, const std::string& a) {
        auto fn = Export<::One>(name);
        return fn != nullptr && fn(a.c_str());
    }
    // Create, write, save and close, as the traffic report does for a new file.
    bool MakeWorkbook(const std::string& path, const std::string& description,
                      const std::string& sheet = "Title") {
        // Each result is stored instead of chained with &&, so the close runs even when an earlier
        // step failed and the path does not stay open. The result of the close is left out of the
        // answer.
        const bool made = Two("FileOperation_CreateExcel", path, sheet);
        const bool written = Two("FileOperation_WriteExcel", path, description);
        const bool saved = One("FileOperation_SaveExcel", path);
        One("FileOperation_CloseExcel", path);
        return made && written && saved;
    }
    std::string Picture(const std::string& name) {
        const std::string path = folder_.File(name);
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the picture is complete on disk before its path is handed out. The length is given
        // explicitly because the bytes contain zeros.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(kPicture), sizeof(kPicture));
        return path;
    }
    // The first sheet as the independent reader sees it; skips the test when the reader is missing.
    bool Read(const std::string& path, Json::Value& book) {
        std::string why;
        // False is kept for a reader that cannot run. When the reader runs but fails on the
        // workbook, the answer is true with a null book, so the expectations that follow fail
        // instead of the test being skipped.
        if (!SheetsTesting::ReadWithPython(path, book, why)) {
            reason_ = why;
            return false;
        }
        return true;
    }

    ComponentContext context_{};
    // GoogleTest builds a new fixture object for each test, so files of one test are not seen by
    // another.
    SheetsTesting::TempFolder folder_;
    std::string reason_;
};

// This has to be a macro because GTEST_SKIP returns from the function it stands in, which must be
// the test body itself. Expectations placed before it still count on a machine without the reader.
#define READ_OR_SKIP(path, book) \
    if (!Read(path, book)) {     \
        GTEST_SKIP() << reason_; \
    }

// The second row has no "Count" on purpose, so writers must fill a gap. The note is a member of
// its own, outside the rows.
const char* kTable = R"({"RowHeader": ["Time", "Count"],
    "RowInfomation": [{"Time": "08:00", "Count": 12}, {"Time": "09:00"}], "Note": "abc"})";

TEST_F(SheetioExportsTest, TheLibraryLoadsLikeAComponentLibrary) {
    for (const char* name :
         {"CheckModule", "InitModule", "LoadImplObjects", "ClearModule", "FileOperation_Read",
          "FileOperation_Check_Write", "FileOperation_Write", "FileOperation_CreateExcel",
          "FileOperation_OpenExcel", "FileOperation_WriteExcel", "FileOperation_SaveExcel",
          "FileOperation_CloseExcel"}) {
        // The module is named with its suffix here and without it in Export, so both spellings
        // have to resolve.
        EXPECT_NE(context_.ResolveFunction("Sheetio.dll", name), nullptr) << name;
    }
    auto init = Export<InitModuleFn>("InitModule");
    auto load = Export<LoadImplObjectsFn>("LoadImplObjects");
    ASSERT_TRUE(init && load);
    EXPECT_TRUE(init(&context_));
    EXPECT_TRUE(load(&context_, ""));
    auto read = Export<bool (*)(const char*, const char*, const char*)>("FileOperation_Read");
    ASSERT_NE(read, nullptr);
    // A null first or last argument must be tolerated: the call is expected to answer true.
    EXPECT_TRUE(read(nullptr, "x", nullptr));
}

TEST_F(SheetioExportsTest, TheCsvExampleThroughTheExports) {
    const std::string path = folder_.File("report.csv");
    ASSERT_TRUE(CheckWrite(path, kTable));
    ASSERT_TRUE(WriteTable(path, "ignored", kTable));
    // The file starts with the UTF-8 byte order mark and quotes every value, numbers included. The
    // missing "Count" of 09:00 becomes a quoted blank, an empty line parts the note from the rows,
    // and no line break follows the note. The sheet name leaves no trace.
    EXPECT_EQ(SheetsTesting::ReadBytes(path),
              "\xEF\xBB\xBF\"Time\",\"Count\"\r\n\"08:00\",\"12\"\r\n\"09:00\",\" \"\r\n\r\n\"abc\"");
}

TEST_F(SheetioExportsTest, OnlyExactExtensionsAreWritten) {
    struct Case {
        const char* file;
        bool supported;
    };
    // The comparison is case-sensitive and looks at the last suffix, so "a.Xls" and "a.csv.bak"
    // are refused while "a.xls" and "a.csv" pass.
    for (const Case& c :
         {Case{"X.CSV", false}, Case{"a.txt", false}, Case{"noextension", false}, Case{"a.csv.bak", false},
          Case{"a.Xls", false}, Case{"a.csv", true}, Case{"a.xls", true}}) {
        const std::string path = folder_.File(c.file);
        EXPECT_EQ(CheckWrite(path, kTable), c.supported) << c.file;
        EXPECT_EQ(WriteTable(path, "S", kTable), c.supported) << c.file;
        // Each case has a file name of its own, so a file found here can only come from this
        // case's write. A refused name must not leave even an empty file.
        EXPECT_EQ(SheetsTesting::Exists(path), c.supported) << c.file;
    }
}

TEST_F(SheetioExportsTest, TheCheckLooksOnlyAtTheHeaderMember) {
    const std::string path = folder_.File("r.xls");
    // A null header fails although the rows member is present, and the next call passes with a
    // header and no rows at all. A passed check is thus no promise that the write will succeed, as
    // the third call shows.
    EXPECT_FALSE(CheckWrite(path, R"({"RowHeader": null, "RowInfomation": []})"));
    EXPECT_TRUE(CheckWrite(path, R"({"RowHeader": ["a"]})"));
    EXPECT_FALSE(WriteTable(path, "S", R"({"RowHeader": ["a"]})")) << "no rows: the table is rejected";
    EXPECT_FALSE(SheetsTesting::Exists(path));
    EXPECT_FALSE(CheckWrite(path, "{"));
}

TEST_F(SheetioExportsTest, AFileThatCannotBeWrittenIsAFailure) {
    // The folder "missing" is never created, so these two writes also show that the library does
    // not make parent folders.
    EXPECT_FALSE(WriteTable(folder_.File("missing/r.csv"), "S", kTable));
    EXPECT_FALSE(WriteTable(folder_.File("missing/r.xls"), "S", kTable));
    // The folder exists in this case, which leaves the "]" in the sheet name as the reason for the
    // failure.
    EXPECT_FALSE(WriteTable(folder_.File("r.xls"), "Bad]", kTable));
}

TEST_F(SheetioExportsTest, AWorkbookSheetThroughTheExportsReadsBack) {
    const std::string path = folder_.File("flow.xls");
    ASSERT_TRUE(WriteTable(path, "PeriodicInfo", kTable));
    // The second write appends to the sheet made by the first and does not repeat the header: 1
    // header row + 2 rows + 2 rows gives the 5 expected below. It also brings in the backup sheet,
    // which a single write does not.
    ASSERT_TRUE(WriteTable(path, "PeriodicInfo", kTable));
    Json::Value book;
    READ_OR_SKIP(path, book);
    ASSERT_EQ(book["sheets"].size(), 2u) << book.toStyledString();
    EXPECT_EQ(book["sheets"][0]["name"], "PeriodicInfo");
    EXPECT_EQ(book["sheets"][0]["rows"].size(), 5u);
    EXPECT_EQ(book["sheets"][1]["name"], "CSpreadSheetBackup");
}

TEST_F(SheetioExportsTest, AValueHoldingTheRowSeparatorReadsBackCellForCell) {
    const std::string path = folder_.File("cars.xls");
    // In the raw string \" is a JSON escape, so the first value is a",;.?"b, holding the separator
    // with quotes on both sides, and the second holds it bare. A split at either place would shift
    // the cells after it.
    ASSERT_TRUE(WriteTable(path, "Cars", R"({"RowHeader": ["A", "B", "C"],
        "RowInfomation": [{"A": "a\",;.?\"b", "B": "x,;.?y", "C": "plain"}]})"));
    Json::Value book;
    READ_OR_SKIP(path, book);
    Json::Value row(Json::arrayValue);
    for (const char* value : {"a\",;.?\"b", "x,;.?y", "plain"}) {
        row.append(value);
    }
    // Row 0 holds the headers, so the values are in row 1. Comparing the whole array also catches
    // surplus cells.
    EXPECT_EQ(book["sheets"][0]["rows"][1], row) << book.toStyledString();
}

TEST_F(SheetioExportsTest, TheTableOfOpenWorkbooks) {
    const std::string path = folder_.File("r.xlsx");
    EXPECT_FALSE(Two("FileOperation_WriteExcel", path, "{}")) << "never opened";
    EXPECT_FALSE(One("FileOperation_SaveExcel", path));
    // Closing a path that is not open counts as success, unlike writing or saving it.
    EXPECT_TRUE(One("FileOperation_CloseExcel", path));

    ASSERT_TRUE(Two("FileOperation_CreateExcel", path, "Title"));
    // The repeated create answers true but changes nothing: the sheet read back at the end is
    // still "Title", not "Other".
    EXPECT_TRUE(Two("FileOperation_CreateExcel", path, "Other")) << "the first workbook is kept";
    // A path that was created cannot be opened until it is closed. The reverse holds further down,
    // where creating a path that was opened is refused.
    EXPECT_FALSE(Two("FileOperation_OpenExcel", path, "Title"));
    // A refused description leaves the workbook usable, since the next write to it succeeds.
    EXPECT_FALSE(Two("FileOperation_WriteExcel", path, "not json"));
    ASSERT_TRUE(Two("FileOperation_WriteExcel", path, R"({"Data": [{"Content": ["x"]}]})"));
    ASSERT_TRUE(One("FileOperation_SaveExcel", path));
    EXPECT_TRUE(One("FileOperation_CloseExcel", path));

    ASSERT_TRUE(Two("FileOperation_OpenExcel", path, "ignored"));
    EXPECT_TRUE(Two("FileOperation_OpenExcel", path, "ignored"));
    EXPECT_FALSE(Two("FileOperation_CreateExcel", path, "Title"));
    // The bytes are taken before the write, so the comparison after the close covers both calls:
    // neither may touch the file without a save.
    const std::string before = SheetsTesting::ReadBytes(path);
    ASSERT_TRUE(Two("FileOperation_WriteExcel", path, R"({"Data": [{"Content": ["y"]}]})"));
    EXPECT_TRUE(One("FileOperation_CloseExcel", path));
    EXPECT_EQ(SheetsTesting::ReadBytes(path), before) << "closing does not save";

    Json::Value book;
    READ_OR_SKIP(path, book);
    EXPECT_EQ(book["sheets"].size(), 1u);
    EXPECT_EQ(book["sheets"][0]["name"], "Title");
    // The saved "x" is still there and the unsaved "y" is not, which confirms the byte comparison
    // through the reader.
    EXPECT_EQ(book["sheets"][0]["cells"]["A1"]["value"], "x");
    EXPECT_FALSE(Two("FileOperation_OpenExcel", folder_.File("none.xlsx"), ""));
}

// One sheet description ("{PIC}" stands for a fresh picture in the data folder), and what the reader
// must find in the saved workbook.
struct DescriptionCase {
    const char* name;
    const char* description;
    std::function<void(const Json::Value& cells, const Json::Value& sheet, const Json::Value& pictures)>
        check;
};

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
    // The search goes on behind the inserted text, so a replacement that contains the mark is not
    // replaced again. The mark must not be empty, or the loop would not end.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
        text.replace(at, mark.size(), by);
    }
    return text;
}

// The name of each entry doubles as its file name, so names must be unique and fit for a path. An
// ASSERT inside a check leaves only that lambda. The JSON values are const, so asking for a
// missing member yields null and does not add it.
const std::vector<DescriptionCase> kDescriptions = {
    {"TwoRowsOfThreeTextsLandInA1ToC2",
     R"({"Data": [{"Content": ["a", "b", "c"]}, {"Content": ["d", "e", null]}]})",
     [](const Json::Value& cells, const Json::Value& sheet, const Json::Value&) {
         EXPECT_EQ(cells["A1"]["value"], "a");
         EXPECT_EQ(cells["C1"]["value"], "c");
         EXPECT_EQ(cells["B2"]["value"], "e");
         // The null text still belongs to the block of 2 rows by 3 columns: C2 has no value but
         // does carry the alignment checked below.
         EXPECT_FALSE(cells["C2"].isMember("value"));
         EXPECT_FALSE(cells.isMember("D1"));
         EXPECT_EQ(cells["C2"]["horizontal"], "left");
         EXPECT_EQ(cells["A1"]["vertical"], "center");
         // Without a CellFormat no width or height may be stored, so the sheet keeps its defaults.
         EXPECT_TRUE(sheet["widths"].empty());
         EXPECT_TRUE(sheet["heights"].empty());
     }},
    {"CellFormatSetsWidthsAndHeights",
     R"({"CellFormat": {"Width": 20, "Height": 22}, "Data": [{"Content": ["a", "b"]}, {"Content": ["c"]}]})",
     [](const Json::Value&, const Json::Value& sheet, const Json::Value&) {
         // Widths are compared with a tolerance of one unit, heights exactly. Column C has none
         // because the widest row holds two texts.
         EXPECT_NEAR(sheet["widths"]["A"].asDouble(), 20, 1);
         EXPECT_NEAR(sheet["widths"]["B"].asDouble(), 20, 1);
         EXPECT_FALSE(sheet["widths"].isMember("C"));
         EXPECT_EQ(sheet["heights"]["1"], 22.0);
         EXPECT_EQ(sheet["heights"]["2"], 22.0);
     }},
    {"AHyperlinkLeavesItsColumnToTheNextText",
     R"({"RowFormat": [{}, {"IsHyperlink": true}, {}],
         "Data": [{"Content": ["a", "http://cameras.example/1", "c"]}]})",
     [](const Json::Value& cells, const Json::Value&, const Json::Value&) {
         EXPECT_EQ(cells["A1"]["value"], "a");
         EXPECT_EQ(cells["B1"]["link"], "http://cameras.example/1");
         // Of the three contents one is a link, which leaves two texts for columns A and B. The
         // link stays on B1, the column of its format, and "c" lands in the same cell.
         EXPECT_EQ(cells["B1"]["value"], "c") << "the block is two texts wide";
         EXPECT_FALSE(cells.isMember("C1"));
     }},
    {"AnEmbeddedPictureSitsAtItsCellMovedByTheOffsets",
     R"({"RowFormat": [{"IsPic": true, "PicWidth": 30, "PicHeight": 20, "PicLeftOffset": 3, "PicTopOffset": 6}],
         "Data": [{"Content": ["{PIC}", "x"]}]})",
     [](const Json::Value& cells, const Json::Value&, const Json::Value& pictures) {
         EXPECT_FALSE(cells["A1"].isMember("value")) << "the picture's cell stays empty";
         // Unlike a link, a picture keeps its column to itself, so the text after it goes to B1.
         EXPECT_EQ(cells["B1"]["value"], "x");
         ASSERT_EQ(pictures.size(), 1u);
         EXPECT_EQ(pictures[0]["row"], 1);
         EXPECT_EQ(pictures[0]["column"], 1);
         // 3 points are 3 * 12700 = 38100 EMU across, and 6 points are 76200 EMU down.
         EXPECT_EQ(pictures[0]["columnOffsetEmu"].asInt64(), 3 * kEmuPerPoint);
         EXPECT_EQ(pictures[0]["rowOffsetEmu"].asInt64(), 6 * kEmuPerPoint);
     }},
    {"RowIndexPlacesPicturesButNotTexts",
     R"({"CellFormat": {"Height": 18}, "RowFormat": [{"IsPic": true}],
         "Data": [{"RowIndex": 5, "Content": ["{PIC}", "t"]}]})",
     [](const Json::Value& cells, const Json::Value& sheet, const Json::Value& pictures) {
         ASSERT_EQ(pictures.size(), 1u);
         // RowIndex counts from 0 and the reader from 1, so index 5 is read back as row 6. The
         // text of the same entry stays in row 1.
         EXPECT_EQ(pictures[0]["row"], 6);
         EXPECT_EQ(cells["B1"]["value"], "t");
         EXPECT_EQ(sheet["heights"]["1"], 18.0);
         EXPECT_EQ(sheet["heights"]["6"], 18.0) << "the height reaches down to the picture's row";
     }},
    {"ARowOfOnlyPicturesTakesNoBlockRow",
     R"({"RowFormat": [{"IsPic": true}], "Data": [{"Content": ["{PIC}"]}, {"Content": ["", "second"]}]})",
     [](const Json::Value& cells, const Json::Value&, const Json::Value& pictures) {
         // The first entry has no text and uses up no row of the text block, so the second entry's
         // text is in row 1. The empty text in the picture column adds no picture.
         EXPECT_EQ(cells["B1"]["value"], "second");
         ASSERT_EQ(pictures.size(), 1u);
         EXPECT_EQ(pictures[0]["row"], 1);
     }},
    {"DateFormatAndTheTextInTheSameCell",
     R"({"RowFormat": [{"IsDateFormat": true}], "Data": [{"Content": ["2024-01-02 03:04:05"]}]})",
     [](const Json::Value& cells, const Json::Value&, const Json::Value&) {
         // The format is set on the cell, but the value stays the text it was and is not turned
         // into a date number.
         EXPECT_EQ(cells["A1"]["format"], "yyyy/m/d h:mm:ss");
         EXPECT_EQ(cells["A1"]["value"], "2024-01-02 03:04:05");
     }},
    {"ColumnAlignmentsThatDifferFromTheBase",
     R"({"CellFormat": {"HAlignment": 1, "VAlignment": -1}, "RowFormat": [{}, {"HAlignment": 0}],
         "Data": [{"Content": ["a", "b"]}]})",
     [](const Json::Value& cells, const Json::Value&, const Json::Value&) {
         // For the horizontal value 1 is right and 0 is center; for the vertical, -1 is top.
         // Column B overrides only the horizontal one and takes the vertical from CellFormat.
         EXPECT_EQ(cells["A1"]["horizontal"], "right");
         EXPECT_EQ(cells["A1"]["vertical"], "top");
         EXPECT_EQ(cells["B1"]["horizontal"], "center");
         EXPECT_EQ(cells["B1"]["vertical"], "top");
     }},
    {"WithoutDataTheFormatsStillApply",
     R"({"CellFormat": {"Height": 30}, "RowFormat": [{"Width": 12, "ColumnIndex": 2}]})",
     [](const Json::Value&, const Json::Value& sheet, const Json::Value&) {
         // ColumnIndex counts from 0, so 2 means column C even though this format is the first in
         // the list.
         EXPECT_NEAR(sheet["widths"]["C"].asDouble(), 12, 1) << "the column the format names";
         EXPECT_EQ(sheet["heights"]["1"], 30.0);
     }},
};

TEST_F(SheetioExportsTest, SheetDescriptionsReadBackByAnIndependentReader) {
    for (const DescriptionCase& c : kDescriptions) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.File(std::string(c.name) + ".xlsx");
        // The picture is written again for each case under the same name. A description without
        // the mark passes through unchanged.
        const std::string description = Replaced(c.description, "{PIC}", Picture("p.png"));
        ASSERT_TRUE(MakeWorkbook(path, description));
        Json::Value book;
        // A missing reader ends the whole test here, not just the current case.
        READ_OR_SKIP(path, book);
        ASSERT_EQ(book["sheets"].size(), 1u) << book.toStyledString();
        const Json::Value& sheet = book["sheets"][0];
        EXPECT_EQ(sheet["name"], "Title");
        c.check(sheet["cells"], sheet, book["pictures"]);
    }
}

TEST_F(SheetioExportsTest, AWorkbookMadeFromAFileStartsBelowItsUsedRows) {
    const std::string path = folder_.File("template.xlsx");
    std::string rows;
    for (int i = 1; i <= 10; ++i) {
        rows += std::string(i > 1 ? "," : "") + R"({"Content": ["row )" + std::to_string(i) + R"("]})";
    }
    ASSERT_TRUE(MakeWorkbook(path, R"({"Data": [)" + rows + "]}"));
    // The open can succeed only because MakeWorkbook has closed the path it created.
    ASSERT_TRUE(Two("FileOperation_OpenExcel", path, "Title"));
    ASSERT_TRUE(Two("FileOperation_WriteExcel", path, R"({"Data": [{"Content": ["added"]}]})"));
    ASSERT_TRUE(One("FileOperation_SaveExcel", path));
    One("FileOperation_CloseExcel", path);
    Json::Value book;
    READ_OR_SKIP(path, book);
    const Json::Value& cells = book["sheets"][0]["cells"];
    EXPECT_EQ(cells["A10"]["value"], "row 10");
    // Rows 1 to 10 are used, so the new entry lands in row 11 although its description names no
    // row.
    EXPECT_EQ(cells["A11"]["value"], "added");
}

TEST_F(SheetioExportsTest, ABinaryWorkbookCanBeTheTemplate) {
    const std::string path = folder_.File("flow.xls");
    ASSERT_TRUE(WriteTable(path, "S", kTable));
    ASSERT_TRUE(Two("FileOperation_OpenExcel", path, ""));
    ASSERT_TRUE(Two("FileOperation_WriteExcel", path, R"({"Data": [{"Content": ["added"]}]})"));
    ASSERT_TRUE(One("FileOperation_SaveExcel", path));
    One("FileOperation_CloseExcel", path);
    Json::Value book;
    READ_OR_SKIP(path, book);
    // One table write makes one sheet, so no backup sheet is expected here.
    ASSERT_EQ(book["sheets"].size(), 1u) << book.toStyledString();
    EXPECT_EQ(book["sheets"][0]["name"], "S");
    const Json::Value& cells = book["sheets"][0]["cells"];
    EXPECT_EQ(cells["B1"]["value"], "Count");
    // The header is in row 1 and the two data rows are in 2 and 3, which makes 4 the first free
    // row.
    EXPECT_EQ(cells["A4"]["value"], "added") << "below the three used rows";
}

TEST_F(SheetioExportsTest, PicturesAreDeletedOrCopiedOnlyInsideTheDataFolders) {
    const std::string inside = Picture("delete-me.png");
    const std::string renamed = Picture("keep.png");
    const platform::RunFolder elsewhere("sheets-outside");
    const std::string outside = elsewhere.File("outside.png");
    // The outside file is a copy of a valid picture, so its location alone can be the reason for
    // treating it differently.
    std::filesystem::copy_file(inside, outside, std::filesystem::copy_options::overwrite_existing);
    const std::string path = folder_.File("pictures.xlsx");
    // The paths are put into the JSON as they are, without escaping, so they must not contain
    // quotes or backslashes.
    const std::string description = Replaced(
        Replaced(
            Replaced(R"({"RowFormat": [{"IsPic": true, "DeletePic": true}, {"IsPic": true, "RenamePic": true},
            {"IsPic": true, "DeletePic": true}, {}],
            "Data": [{"Content": ["{IN}", "{RENAMED}", "{OUT}", "t"]}]})",
                     "{IN}", inside),
            "{RENAMED}", renamed),
        "{OUT}", outside);
    ASSERT_TRUE(MakeWorkbook(path, description));
    EXPECT_FALSE(SheetsTesting::Exists(inside)) << "embedded and deleted";
    // RenamePic works on a copy, so the picture named in the description must survive.
    EXPECT_TRUE(SheetsTesting::Exists(renamed));
    EXPECT_FALSE(SheetsTesting::Exists(folder_.File("img_1_2.png"))) << "the renamed copy goes afterwards";
    EXPECT_TRUE(SheetsTesting::Exists(outside)) << "a file outside the data folders is never deleted";
    Json::Value book;
    READ_OR_SKIP(path, book);
    const Json::Value& cells = book["sheets"][0]["cells"];
    // Three entries are marked as pictures, but the outside one is not embedded. Its path takes
    // column C as text, so "t" remains in column D.
    EXPECT_EQ(book["pictures"].size(), 2u);
    EXPECT_EQ(cells["C1"]["value"], outside) << "its path is written as text";
    EXPECT_EQ(cells["D1"]["value"], "t");
}

TEST_F(SheetioExportsTest, DescriptionsTheProgramRefusesFail) {
    const std::string path = folder_.File("r.xlsx");
    // One workbook stays open through all the refusals, so the accepted write at the end also
    // shows that none of them spoiled it.
    ASSERT_TRUE(Two("FileOperation_CreateExcel", path, "Title"));
    // 1e12 does not fit a 32-bit integer, so it has to be refused and not cut down to some other
    // alignment.
    EXPECT_FALSE(Two("FileOperation_WriteExcel", path, R"({"CellFormat": {"HAlignment": 1e12}})"));
    EXPECT_FALSE(Two("FileOperation_WriteExcel", path,
                     R"({"RowFormat": [{"IsPic": true}], "Data": [{"RowIndex": -1, "Content": [")" +
                         Picture("p.png") + R"("]}]})"));
    EXPECT_FALSE(Two("FileOperation_WriteExcel", path, "[1, 2]"));
    // 2147483647 is the largest signed 32-bit value, so adding one to get a row or column counted
    // from 1 would already overflow.
    EXPECT_FALSE(Two("FileOperation_WriteExcel", path,
                     R"({"RowFormat": [{"IsHyperlink": true, "ColumnIndex": 2147483647}],
                         "Data": [{"RowIndex": 2147483647, "Content": ["http://a.example/"]}]})"))
        << "beyond the grid";
    // Row index 1000000 is still inside the 1048576 rows of an .xlsx sheet. The refusal is thus
    // about the size of the aligned block, not the edge of the grid.
    EXPECT_FALSE(
        Two("FileOperation_WriteExcel", path,
            R"({"CellFormat": {"HAlignment": 1}, "Data": [{"Content": ["a"]}, {"RowIndex": 1000000}]})"))
        << "an alignment over a million rows is refused, not kept cell by cell";
    // A Data member that is not an array is accepted, unlike a description that is itself an
    // array.
    EXPECT_TRUE(Two("FileOperation_WriteExcel", path, R"({"Data": "not rows"})"));
    EXPECT_TRUE(One("FileOperation_CloseExcel", path));
}

}  // namespace
