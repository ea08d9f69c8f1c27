#pragma once
// Workbooks in the zipped XML format of ".xlsx" files. Writing keeps everything the engine holds
// (texts, numbers, widths, heights, alignments, number formats, hyperlinks, pictures); reading brings
// back the sheets with their texts, numbers, number formats, alignments, column widths and row heights.
#include <string>

#include "platform/sheets/Workbook.h"

namespace platform::sheets {

class XlsxWorkbookFile {
  public:
    static bool Write(const std::string& path, const Workbook& workbook);
    static bool Read(const std::string& path, Workbook& workbook);
    // What the workbook holds that Read does not bring back and Write would therefore lose ("a formula
    // (sheet "Other", B1)", a merged range, a number format other than General, a cell style, a note,
    // a picture, a link, a part of the package the engine does not know); empty when nothing.
    static std::string Uncarried(const std::string& path);
};

// The pixel size of a PNG, JPEG, GIF or BMP picture held in `bytes`; false for anything else (it
// cannot be embedded).
bool PictureSize(const std::string& bytes, int& width, int& height);

}  // namespace platform::sheets
