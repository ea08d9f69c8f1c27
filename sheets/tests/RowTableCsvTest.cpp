// Row tables and the CSV writer, down to the bytes of the file.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/JsonText.h"
#include "sheets/CCSVOperator.h"
#include "sheets/CRowTable.h"
#include "sheets/tests/SheetsTestKit.h"

namespace {

using SheetsTesting::ReadBytes;

// The UTF-8 byte-order mark; it stands apart from the expected texts because each written file
// begins with it.
const std::string kBom = "\xEF\xBB\xBF";

// The second row has no "Count" and gets a single space in quotes. An empty line separates the
// rows from the note, and no line break follows the note.
TEST(RowTableCsvTest, TheExampleTableIsWrittenByteForByte) {
    SheetsTesting::TempFolder folder;
    const std::string path = folder.File("report.csv");
    const std::string table = R"({"RowHeader": ["Time", "Count"],
        "RowInfomation": [{"Time": "08:00", "Count": 12}, {"Time": "09:00"}], "Note": "abc"})";
    ASSERT_TRUE(Sheetio::WriteCsv(path, table));
    EXPECT_EQ(ReadBytes(path), kBom +
                                   "\"Time\",\"Count\"\r\n"
                                   "\"08:00\",\"12\"\r\n"
                                   "\"09:00\",\" \"\r\n"
                                   "\r\n"
                                   "\"abc\"");
}

// One table and the file it must produce. `name` also becomes part of the test's name, so it may
// hold only letters, digits and underscores and must not be repeated.
struct CsvCase {
    const char* name;
    const char* table;
    std::string bytes;  // after the byte-order mark
};

// GoogleTest finds this by argument type, so it must stay in the namespace of CsvCase. Failures
// then show the case's name instead of a dump of its fields.
void PrintTo(const CsvCase& c, std::ostream* out) {
    *out << c.name;
}

class CsvCases : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvCases, FileHoldsTheExpectedLines) {
    SheetsTesting::TempFolder folder;
    const std::string path = folder.File("t.csv");
    ASSERT_TRUE(Sheetio::WriteCsv(path, GetParam().table));
    EXPECT_EQ(ReadBytes(path), kBom + GetParam().bytes);
}

// Some results are less obvious. The real 3.14159 is cut to "3.14", while 18446744073709551615
// keeps every digit. Booleans and nulls leave a space in a row, but as headers they read "true"
// and "". After a null row the later rows are blank too, though the line count stays: four rows
// give four lines. An empty header list with two rows gives four line breaks: header, two rows and
// the separator. Texts that are whole numbers, such as "-3.14" and "+1e5", get no leading quote,
// but a lone "-" does.
INSTANTIATE_TEST_SUITE_P(
    Values, CsvCases,
    ::testing::Values(
        CsvCase{"NumbersTextsAndOthers",
                R"({"RowHeader": ["i", "r", "t", "b", "n", "big"],
                    "RowInfomation": [{"i": 12, "r": 3.14159, "t": "x y", "b": true, "n": null,
                                       "big": 18446744073709551615}]})",
                "\"i\",\"r\",\"t\",\"b\",\"n\",\"big\"\r\n\"12\",\"3.14\",\"x y\",\" \",\" \","
                "\"18446744073709551615\"\r\n\r\n"},
        CsvCase{"EmptyHeaderListGivesEmptyLines", R"({"RowHeader": [], "RowInfomation": [{}, {}]})",
                "\r\n\r\n\r\n\r\n"},
        CsvCase{"NoRowsGivesTheHeaderLine", R"({"RowHeader": ["a", "b"], "RowInfomation": []})",
                "\"a\",\"b\"\r\n\r\n"},
        CsvCase{"NullAndBooleanHeaders", R"({"RowHeader": [null, true], "RowInfomation": []})",
                "\"\",\"true\"\r\n\r\n"},
        CsvCase{"RepeatedHeaderRepeatsTheValue",
                R"({"RowHeader": ["a", "a"], "RowInfomation": [{"a": "v"}]})",
                "\"a\",\"a\"\r\n\"v\",\"v\"\r\n\r\n"},
        CsvCase{"NullSecondRowOfFourLeavesSpaces",
                R"({"RowHeader": ["a", "b"], "RowInfomation": [{"a": 1, "b": 2}, null, {"a": 3}, {"a": 4}]})",
                "\"a\",\"b\"\r\n\"1\",\"2\"\r\n\" \",\" \"\r\n\" \",\" \"\r\n\" \",\" \"\r\n\r\n"},
        CsvCase{"QuotesInsideCellsAndNoteAreDoubled",
                R"({"RowHeader": ["q"], "RowInfomation": [{"q": "a\"b"}], "Note": "say \"hi\""})",
                "\"q\"\r\n\"a\"\"b\"\r\n\r\n\"say \"\"hi\"\"\""},
        CsvCase{"CommasAndLineBreaksStayInsideTheField",
                R"({"RowHeader": ["c"], "RowInfomation": [{"c": "x,y\nz"}]})", "\"c\"\r\n\"x,y\nz\"\r\n\r\n"},
        CsvCase{"RowThatIsNoObjectGivesSpaces", R"({"RowHeader": ["a"], "RowInfomation": [5]})",
                "\"a\"\r\n\" \"\r\n\r\n"},
        CsvCase{"TextsReadAsFormulasGetALeadingQuoteNumbersDoNot",
                R"json({"RowHeader": ["=h", "+n"], "RowInfomation": [{"=h": "=cmd|' /C calc'!A0", "+n": -5},
                    {"=h": "-3.14", "+n": "@SUM(A1)"}, {"=h": "+1e5", "+n": "-"}], "Note": "-1+1"})json",
                "\"'=h\",\"'+n\"\r\n\"'=cmd|' /C calc'!A0\",\"-5\"\r\n\"-3.14\",\"'@SUM(A1)\"\r\n"
                "\"+1e5\",\"'-\"\r\n\r\n\"'-1+1\""},
        CsvCase{"CommentsAreAllowed",
                "// report\n{\"RowHeader\": [\"a\"], \"RowInfomation\": [{\"a\": \"1\"}]}",
                "\"a\"\r\n\"1\"\r\n\r\n"}),
    [](const ::testing::TestParamInfo<CsvCase>& info) { return info.param.name; });

// Python's csv module, a reader of its own, sees the "'" before every text a spreadsheet program
// would take for a formula, and the numbers as they were.
TEST(RowTableCsvTest, AnIndependentReaderSeesTheLeadingQuoteOfFormulaTexts) {
    SheetsTesting::TempFolder folder;
    const std::string path = folder.File("formulas.csv");
    ASSERT_TRUE(Sheetio::WriteCsv(
        path, R"({"RowHeader": ["a", "b", "c"], "RowInfomation": [{"a": "=1+1", "b": "-5", "c": "@x"}]})"));
    // "utf-8-sig" strips the byte-order mark, which would otherwise stick to the first header, and
    // newline="" leaves the line ends to the csv module.
    const std::string command =
        "/usr/bin/python3 -c 'import csv, json, sys; "
        "print(json.dumps(list(csv.reader(open(sys.argv[1], encoding=\"utf-8-sig\", newline=\"\")))))' " +
        path;
    FILE* reader = ::popen(command.c_str(), "r");
    ASSERT_NE(reader, nullptr);
    std::string text;
    char buffer[4096];
    // Reads until the pipe is at its end, since the output may arrive in pieces; pclose then waits
    // for Python and gives its exit status, 0 on success.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, reader)) > 0;) {
        text.append(buffer, got);
    }
    ASSERT_EQ(::pclose(reader), 0) << text;
    Json::Value rows;
    ASSERT_TRUE(Foundation::ParseJson(text.c_str(), rows)) << text;
    // Guards the indexing below: row 0 holds the headers and row 1 the first data row.
    ASSERT_GE(rows.size(), 2u) << text;
    EXPECT_EQ(rows[1][0], "'=1+1");
    EXPECT_EQ(rows[1][1], "-5") << "a number stays as it is";
    EXPECT_EQ(rows[1][2], "'@x");
}

TEST(RowTableCsvTest, RejectedTablesWriteNothing) {
    SheetsTesting::TempFolder folder;
    const std::string path = folder.File("t.csv");
    // In turn: no JSON, a list at the top, and a header member that is missing, null, a text, or
    // holds a number or a list; then rows that are missing or an object instead of a list.
    for (const char* table : {"not json", "[1, 2]", R"({"RowInfomation": []})", R"({"RowHeader": null,
         "RowInfomation": []})",
                              R"({"RowHeader": "a", "RowInfomation": []})",
                              R"({"RowHeader": [1], "RowInfomation": []})", R"({"RowHeader": [["a"]],
         "RowInfomation": []})",
                              R"({"RowHeader": ["a"]})", R"({"RowHeader": ["a"], "RowInfomation": {}})"}) {
        EXPECT_FALSE(Sheetio::WriteCsv(path, table)) << table;
        // The table must be checked in full before the file is created, or a refusal would leave
        // an empty file behind.
        EXPECT_FALSE(SheetsTesting::Exists(path)) << table;
    }
}

TEST(RowTableCsvTest, WritingTheSamePathAgainReplacesTheFile) {
    SheetsTesting::TempFolder folder;
    const std::string path = folder.File("t.csv");
    // The first file is deliberately the longer one, so bytes left over from it would show up in
    // the comparison.
    ASSERT_TRUE(Sheetio::WriteCsv(path, R"({"RowHeader": ["long header"], "RowInfomation": [{}, {}, {}]})"));
    ASSERT_TRUE(Sheetio::WriteCsv(path, R"({"RowHeader": ["a"], "RowInfomation": []})"));
    EXPECT_EQ(ReadBytes(path), kBom + "\"a\"\r\n\r\n");
}

TEST(RowTableCsvTest, AFileThatCannotBeCreatedIsReportedAsAFailure) {
    SheetsTesting::TempFolder folder;
    // The folder "missing" does not exist, and the writer is expected not to create it.
    const std::string path = folder.File("missing/t.csv");
    EXPECT_FALSE(Sheetio::WriteCsv(path, R"({"RowHeader": ["a"], "RowInfomation": []})"));
    EXPECT_FALSE(SheetsTesting::Exists(path));
}

// The missing row that marks the end also rewinds the table, so a loop that runs until NextRow
// gives nothing can be repeated on the same object. Stopping earlier leaves the position in the
// middle.
TEST(RowTableCsvTest, RowsEndAndStartOverAtTheEnd) {
    Sheetio::CRowTable table;
    ASSERT_TRUE(table.Parse(R"({"RowHeader": ["a"], "RowInfomation": [{"a": "1"}, {"a": ""}]})"));
    auto first = table.NextRow();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[0], "1");
    auto second = table.NextRow();
    ASSERT_TRUE(second);
    EXPECT_FALSE((*second)[0]) << "an empty text leaves the slot empty";
    EXPECT_FALSE(table.NextRow());
    EXPECT_TRUE(table.NextRow()) << "after the end the rows start over";
}

// Check is looser than what WriteCsv takes: a header of 5 passes and rows are not needed, whereas
// WriteCsv refuses a header that is a text and a table without rows. Passing it does not mean that
// the write will succeed.
TEST(RowTableCsvTest, TheCheckNeedsOnlyANonNullHeaderMember) {
    EXPECT_TRUE(Sheetio::CRowTable::Check(R"({"RowHeader": 5})"));
    EXPECT_TRUE(Sheetio::CRowTable::Check(R"({"RowHeader": []})"));
    EXPECT_FALSE(Sheetio::CRowTable::Check(R"({"RowHeader": null})"));
    EXPECT_FALSE(Sheetio::CRowTable::Check(R"({"Other": 1})"));
    EXPECT_FALSE(Sheetio::CRowTable::Check("[\"RowHeader\"]"));
    EXPECT_FALSE(Sheetio::CRowTable::Check("{"));
}

// Row comes first, then column, both from 1. In a 2 by 2 grid (2, 2) is the last cell, row 3 lies
// past the end and column 0 before the start.
TEST(RowTableCsvTest, CellsOutsideTheSizedGridAreRefused) {
    Sheetio::CCSVOperator csv;
    csv.Size(2, 2);
    EXPECT_TRUE(csv.SetCell(2, 2, "x"));
    EXPECT_FALSE(csv.SetCell(3, 1, "x"));
    EXPECT_FALSE(csv.SetCell(1, 0, "x"));
}

}  // namespace
