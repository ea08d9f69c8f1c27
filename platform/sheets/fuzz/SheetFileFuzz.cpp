// Fuzz target: the spreadsheet files read back before a rewrite, and the statements of the
// spreadsheet driver. The first byte says what the rest is:
//   0  a statement's text;
//   1  an ".xlsx" file, read and scanned for what a rewrite would lose;
//   2  an ".xls" file, read: left out for now, FreeXL 1.0.6 reads far past a stack buffer of its own
//      (in its character set conversion while opening) on some damaged files, which nothing that
//      calls it can prevent (unmended/ keeps one such input, not replayed); such a file goes on as
//      a ".xlsx" read;
//   3  a picture whose size is asked;
//   4, 5  lines of cell texts, written as an ".xlsx" (4) or ".xls" (5) file and read back, which
//      must succeed, give a sheet back and hold nothing a rewrite would lose. Texts reach the workbooks as UTF-8 (page texts are
//      checked where they enter), so other bytes are no input here.
// The files lie in the test's temporary folder, one per kind, replaced by every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/RunFolder.h"
#include "platform/sheets/BiffWorkbookFile.h"
#include "platform/sheets/SqlStatement.h"
#include "platform/sheets/Workbook.h"
#include "platform/sheets/XlsxWorkbookFile.h"

namespace {

using platform::sheets::BiffWorkbookFile;
using platform::sheets::Workbook;
using platform::sheets::XlsxWorkbookFile;

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

std::string FileOf(const char* extension) {
    return (platform::RunFolder::OfTheProcess("sheet-fuzz") / "sheet").string() + extension;
}

std::string WriteBytes(const char* extension, const std::string& bytes) {
    const std::string path = FileOf(extension);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool IsUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = 1;
        uint32_t point = lead;
        if (lead >= 0x80) {
            length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
            if (length == 0 || at + length > text.size()) {
                return false;
            }
            point = lead & (0x7F >> length);
            for (size_t i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(text[at + i]);
                if ((next & 0xC0) != 0x80) {
                    return false;
                }
                point = (point << 6) | (next & 0x3F);
            }
            const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
                return false;
            }
        }
        at += length;
    }
    return true;
}

// Every line a cell, four to a row.
Workbook CellsOf(const std::string& text) {
    Workbook workbook;
    workbook.sheets.emplace_back();
    workbook.sheets[0].name = "Sheet1";
    int index = 0;
    for (size_t at = 0; at <= text.size() && index < 4096; ++index) {
        const size_t end = std::min(text.find('\n', at), text.size());
        workbook.sheets[0].SetText(index / 4 + 1, index % 4 + 1, text.substr(at, end - at));
        at = end + 1;
    }
    return workbook;
}

}  // namespace

// FreeXL 1.0.6 answers some damaged files with success and no handle, and keeps 33 bytes it
// allocated for them: its own leak, which nothing that calls it can free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfreexl.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    Workbook read;
    const int what = data[0] % 6;
    if (what >= 4 && !IsUtf8(rest)) {
        return 0;
    }
    switch (what) {
        case 0: {
            platform::sheets::SqlStatement statement;
            platform::sheets::SqlStatement::Parse(rest, statement);
            break;
        }
        case 1: {
            const std::string path = WriteBytes(".xlsx", rest);
            XlsxWorkbookFile::Read(path, read);
            XlsxWorkbookFile::Uncarried(path);
            break;
        }
        case 2:
            XlsxWorkbookFile::Read(WriteBytes(".xlsx", rest), read);
            break;
        case 3: {
            int width = 0;
            int height = 0;
            platform::sheets::PictureSize(rest, width, height);
            break;
        }
        case 4: {
            const std::string path = FileOf(".xlsx");
            Check(XlsxWorkbookFile::Write(path, CellsOf(rest)));
            Check(XlsxWorkbookFile::Read(path, read) && !read.sheets.empty());
            Check(XlsxWorkbookFile::Uncarried(path).empty());  // all it wrote comes back
            break;
        }
        default: {
            const std::string path = FileOf(".xls");
            Check(BiffWorkbookFile::Write(path, CellsOf(rest)));
            Check(BiffWorkbookFile::Read(path, read) && !read.sheets.empty());
            Check(BiffWorkbookFile::Uncarried(path).empty());
            break;
        }
    }
    return 0;
}
