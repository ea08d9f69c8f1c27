/*
 * Finds out which of two formats a workbook file has from its first bytes and hands the work to
 * the reader or writer of that format. Load and Uncarried both begin with FormatOf, so the file's
 * name and extension play no part in the choice. Save looks at no existing file: the caller names
 * the format.
 */
#include "platform/sheets/WorkbookFiles.h"

#include <fstream>

#include "platform/sheets/BiffWorkbookFile.h"
#include "platform/sheets/XlsxWorkbookFile.h"

namespace platform::sheets {

bool WorkbookFiles::FormatOf(const std::string& path, WorkbookFormat& format) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[4] = {};
    // A file that cannot be opened and one shorter than four bytes both end here, with `format`
    // left as it was.
    if (!in.read(reinterpret_cast<char*>(head), sizeof(head))) {
        return false;
    }
    if (head[0] == 0xD0 && head[1] == 0xCF && head[2] == 0x11 && head[3] == 0xE0) {
        format = WorkbookFormat::Binary;
        return true;
    }
    // These two bytes begin a zip file of whatever content, so true here does not yet prove that a
    // workbook is inside.
    if (head[0] == 'P' && head[1] == 'K') {
        format = WorkbookFormat::OpenXml;
        return true;
    }
    return false;
}

bool WorkbookFiles::Load(const std::string& path, Workbook& workbook) {
    WorkbookFormat format{};
    if (!FormatOf(path, format)) {
        return false;
    }
    return format == WorkbookFormat::Binary ? BiffWorkbookFile::Read(path, workbook)
                                            : XlsxWorkbookFile::Read(path, workbook);
}

std::string WorkbookFiles::Uncarried(const std::string& path) {
    WorkbookFormat format{};
    if (!FormatOf(path, format)) {
        return "no workbook";
    }
    return format == WorkbookFormat::Binary ? BiffWorkbookFile::Uncarried(path)
                                            : XlsxWorkbookFile::Uncarried(path);
}

bool WorkbookFiles::Save(const std::string& path, const Workbook& workbook, WorkbookFormat format) {
    return format == WorkbookFormat::Binary ? BiffWorkbookFile::Write(path, workbook)
                                            : XlsxWorkbookFile::Write(path, workbook);
}

}  // namespace platform::sheets
