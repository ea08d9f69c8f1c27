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
    // What the file holds that Load does not bring back, so that a Save over it would lose it; empty
    // when nothing (see the readers of each format).
    static std::string Uncarried(const std::string& path);
    // The format a file holds; false when it is neither.
    static bool FormatOf(const std::string& path, WorkbookFormat& format);
};

}  // namespace platform::sheets
