#pragma once
// Reading and writing workbook files in either format, chosen by the file's first bytes on reading.
#include <string>

#include "platform/sheets/Workbook.h"

namespace platform::sheets {

enum class WorkbookFormat { Binary, OpenXml };

class WorkbookFiles {
  public:
    // False when the file is missing or holds no workbook of either format.
    static bool Load(const std::string& path, Workbook& workbook);
    static bool Save(const std::string& path, const Workbook& workbook, WorkbookFormat format);
    // The format a file holds; false when it is neither.
    static bool FormatOf(const std::string& path, WorkbookFormat& format);
};

}  // namespace platform::sheets
