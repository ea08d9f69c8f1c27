#pragma once
// A row table: {"RowHeader": [headers], "RowInfomation": [rows keyed by header], "Note": text}.
// Rows are read one at a time, each slot converted to text (or left empty).
#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

namespace Sheetio {

// One slot per header: a text, or nothing.
using RowRecord = std::vector<std::optional<std::string>>;

class CRowTable {
  public:
    // False when the text does not parse, its root is no object, "RowHeader" is missing, null, not an
    // array or holds a number, array or object, or "RowInfomation" is missing, null or not an array.
    bool Parse(const std::string& text);
    // The next row; nothing at the end of the rows (or at a null row), which starts over from the first.
    std::optional<RowRecord> NextRow();

    const std::vector<std::string>& Headers() const { return headers_; }
    std::size_t RowCount() const { return rowCount_; }
    const std::string& Note() const { return note_; }

    // The check before a write: the text parses and holds a "RowHeader" member that is not null.
    static bool Check(const std::string& text);

  private:
    Json::Value root_;
    bool parsed_ = false;
    std::vector<std::string> headers_;
    std::size_t rowCount_ = 0;
    Json::ArrayIndex next_ = 0;
    std::string note_;
};

// The JSON library's default reading: comments allowed, any value as the root. False, never an
// exception, for a text that does not parse.
bool ParseJson(const std::string& text, Json::Value& root);

}  // namespace Sheetio
