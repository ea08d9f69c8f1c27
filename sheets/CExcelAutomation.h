#pragma once
// Drives the installed spreadsheet program by automation: creates a workbook or makes one from an
// existing file, writes cells, saves the workbook under its path and closes it. Every member is
// invoked by its fixed dispatch id. All calls of one object come from the thread that made it.
#include <string>
#include <utility>
#include <vector>

#include "sheets/CDispatchDriver.h"

namespace Sheetio {

// The A1 name of a column: 1 is "A", 27 "AA", 703 "AAA".
std::string ColumnLetters(int column);
// "Z3" for row 3, column 26.
std::string CellReference(int row, int column);

class CExcelAutomation {
  public:
    enum class PictureResult { Embedded, NotEmbedded, Failed };

    // Initialises the object library on the calling thread.
    CExcelAutomation();
    // Closes what it holds (without saving), lets the program quit, and uninitialises the library.
    ~CExcelAutomation();
    CExcelAutomation(const CExcelAutomation&) = delete;
    CExcelAutomation& operator=(const CExcelAutomation&) = delete;

    // A new workbook whose only sheet is named `sheetName`.
    bool Create(const std::string& path, const std::string& sheetName);
    // A new workbook made from the file at `path`; writes go to its first worksheet. When the program
    // refuses the file, Error() holds the reason it gave.
    bool Open(const std::string& path);
    const std::string& Error() const { return error_; }
    // Saves under the path, replacing the file without a question.
    bool Save();
    // Discards unsaved changes and quits the program; nothing on a fresh object.
    void Close();
    bool Created() const { return created_; }
    const std::string& Path() const { return path_; }

    // Cell operations; rows and columns count from 1. Each is false when a call fails.
    bool UsedSize(int& rows, int& columns);
    bool CellText(int row, int column, std::string& text);
    bool SetRowHeight(int firstRow, int lastRow, double height);
    bool SetColumnWidth(int firstColumn, int lastColumn, double width);
    bool SetAlignment(int firstRow, int firstColumn, int lastRow, int lastColumn, int horizontal,
                      int vertical);
    bool PutDateFormat(int row, int column);
    bool PutHyperlink(int row, int column, const std::string& text);
    PictureResult PutPicture(int row, int column, const std::string& file, double width, double height,
                             double leftOffset, double topOffset);
    bool WriteBlock(int firstRow, const std::vector<std::vector<std::string>>& rows);

  private:
    bool StartProgram();
    bool Cell(int row, int column, CDispatchDriver& cell);
    bool Range(int row1, int column1, int row2, int column2, CDispatchDriver& range);

    CDispatchDriver application_;
    CDispatchDriver workbooks_;
    CDispatchDriver workbook_;
    CDispatchDriver sheets_;
    CDispatchDriver sheet_;
    std::string path_;
    std::string error_;
    bool created_ = false;
};

}  // namespace Sheetio
