#pragma once
// Writes a sheet description into the sheet of an automated workbook:
// {"CellFormat": format, "RowFormat": [format per cell position], "Data": [{"RowIndex", "Content"}]}.
// Plain texts are gathered into one block written in a single call below the used rows; pictures,
// hyperlinks and date formats are placed cell by cell; widths, heights and alignments follow the
// formats.
#include <json/json.h>

#include <string>
#include <vector>

#include "sheets/CExcelAutomation.h"
#include "sheets/FormatRecord.h"
#include "sheets/PicturePathPolicy.h"

namespace Sheetio {

class CSheetDescriptionWriter {
  public:
    CSheetDescriptionWriter(CExcelAutomation& workbook, const PicturePathPolicy& pictures)
        : workbook_(workbook), pictures_(pictures) {}

    // False when the description is no object, an integer member does not fit, or a call fails; what
    // was written before a failure stays.
    bool Write(const Json::Value& description);

  private:
    struct RowState {
        int row = 0;
        std::vector<std::string> texts;
        bool plain = false;
    };

    bool ReadFormats(const Json::Value& description);
    const FormatRecord* ColumnFormat(std::size_t position) const;
    bool WriteCell(RowState& state, int position, const std::string& text);
    bool WritePicture(RowState& state, const FormatRecord& format, int column, const std::string& text);
    bool FinishFormats(int startRow, int lastRow, const std::vector<std::vector<std::string>>& block);

    CExcelAutomation& workbook_;
    const PicturePathPolicy& pictures_;
    FormatRecord base_;
    std::vector<FormatRecord> columns_;
};

// The name of the copy a renamed picture is embedded from: "<folder>/img_<row>_<column><extension>".
std::string RenamedPicturePath(const std::string& file, int row, int column);

}  // namespace Sheetio
