#pragma once
// The statements the spreadsheet driver understands, parsed from their text:
//   SELECT * FROM [table]
//   DROP TABLE [table]
//   CREATE TABLE [table] ([column] char(255), ...)
//   INSERT INTO [table] ([column], ...) VALUES (?, ...)
// A table is a sheet name, optionally followed by "$" and a cell range ("Sheet$A1:IV65536").
#include <string>
#include <vector>

namespace platform::sheets {

struct SqlStatement {
    enum class Kind { Select, Drop, Create, Insert };
    Kind kind = Kind::Select;
    std::string sheet;
    // True when the table named a range of the sheet rather than the sheet itself.
    bool range = false;
    std::vector<std::string> columns;
    // Number of "?" placeholders of an INSERT.
    std::size_t parameters = 0;

    // False for any text outside the forms above.
    static bool Parse(const std::string& text, SqlStatement& statement);
};

}  // namespace platform::sheets
