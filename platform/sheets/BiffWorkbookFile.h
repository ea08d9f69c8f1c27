#pragma once
// Workbooks in the binary format of the ".xls" files: sheets of texts and numbers in a compound
// file's "Workbook" stream. The grid is 65536 rows by 256 columns (A1:IV65536); what lies outside is
// not stored. Reading goes through FreeXL.
#include <string>

#include "platform/sheets/Workbook.h"

namespace platform::sheets {

constexpr int kBiffRows = 65536;
constexpr int kBiffColumns = 256;

class BiffWorkbookFile {
  public:
    // Writes a new file beside the target and renames it over; false when it cannot be written.
    static bool Write(const std::string& path, const Workbook& workbook);
    // The sheets with their texts and numbers; false when the file is missing or not such a workbook.
    static bool Read(const std::string& path, Workbook& workbook);
    // What the workbook holds that Read does not bring back and Write would therefore lose ("a formula
    // (sheet "Mine", C2)"); empty when it holds sheets of plain texts and numbers only. Found by a scan
    // of the workbook's records, since the reading library reports no formula, format or merge.
    static std::string Uncarried(const std::string& path);
};

}  // namespace platform::sheets
