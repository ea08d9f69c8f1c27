#pragma once
// Workbooks in the zipped XML format of ".xlsx" files. Writing keeps everything the engine holds
// (texts, numbers, widths, heights, alignments, number formats, hyperlinks, pictures); reading brings
// back the sheets with their texts, numbers, column widths and row heights.
#include <string>

#include "platform/sheets/Workbook.h"

namespace platform::sheets {

class XlsxWorkbookFile {
  public:
    static bool Write(const std::string& path, const Workbook& workbook);
    static bool Read(const std::string& path, Workbook& workbook);
};

// The pixel size of a PNG, JPEG, GIF or BMP picture held in `bytes`; false for anything else (it
// cannot be embedded).
bool PictureSize(const std::string& bytes, int& width, int& height);

}  // namespace platform::sheets
