#pragma once
// The CSV writer: a grid of cell texts written behind a UTF-8 byte-order mark, every field between
// double quotes (a quote inside doubled), fields joined by commas, lines ended by CR LF, an empty line
// after the table and then the note, if any, between quotes without a line end. A text that begins
// with "=", "+", "-" or "@" and is not a number (a header, a cell or the note) is written with a
// leading "'", so that a spreadsheet program opens it as text, never as a formula; "-5" and "-3.14"
// stay as they are.
#include <map>
#include <string>

namespace Sheetio {

class CCSVOperator {
  public:
    virtual ~CCSVOperator() = default;

    // Every cell of the grid starts as " " (one space).
    void Size(int rows, int columns);
    // False (nothing added) for a cell outside the sized grid.
    bool SetCell(int row, int column, const std::string& text);
    void SetNote(const std::string& note) { note_ = note; }
    // Creates or truncates the file; false when it cannot be created or written.
    bool Write(const std::string& path);

  private:
    std::map<int, std::map<int, std::string>> grid_;
    int rows_ = 0;
    int columns_ = 0;
    std::string path_;
    std::string note_;
};

// The ".csv" branch of FileOperation_Write: false when the row table is rejected or the file cannot
// be written.
bool WriteCsv(const std::string& path, const std::string& text);

}  // namespace Sheetio
