/*
 * Writes a workbook as an ".xlsx" file through libxlsxwriter and measures the pictures to be
 * embedded. Write opens one library workbook on a temporary path, passes it sheet by sheet to
 * WriteSheet, closes it and then reports the outcome to the WholeFile. The sheets share one map of
 * formats, which lasts as long as that library workbook. Rows and columns count from 1 in the
 * engine and from 0 in the library, so each position is lowered by one on the way out.
 */
#include "platform/sheets/XlsxWorkbookFile.h"

#include <xlsxwriter.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <vector>

#include "platform/WholeFile.h"

namespace platform::sheets {

namespace {

// The library places pictures in pixels at 96 to the inch, while points are 72 to the inch: 30
// points make 40 pixels.
constexpr double kPixelsPerPoint = 4.0 / 3.0;

// Takes at most four bytes, the width of the result. The bytes 01 2C give 1 * 256 + 44 = 300.
std::uint32_t BigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Walks the segments that follow the two opening bytes until a frame header gives the size. The
// caller has already checked those opening bytes.
bool JpegSize(const unsigned char* bytes, std::size_t size, int& width, int& height) {
    std::size_t at = 2;
    while (at + 4 <= size) {
        const unsigned char* marker = bytes + at;
        if (marker[0] != 0xFF) {
            return false;
        }
        const std::size_t length = BigEndian(marker + 2, 2);
        // The codes C0 to CF mark frame headers, except C4, C8 and CC, which lie in the same range
        // but carry no picture size.
        const bool frame = marker[1] >= 0xC0 && marker[1] <= 0xCF && marker[1] != 0xC4 && marker[1] != 0xC8 &&
                           marker[1] != 0xCC;
        if (frame) {
            // The size ends nine bytes into the segment: marker 2, length 2, sample precision 1,
            // height 2, width 2. The height comes before the width.
            if (at + 9 > size) {
                return false;
            }
            height = static_cast<int>(BigEndian(marker + 5, 2));
            width = static_cast<int>(BigEndian(marker + 7, 2));
            return width > 0 && height > 0;
        }
        if (length < 2) {
            return false;
        }
        // The length counts its own two bytes but not the marker's. A segment at 2 with length 16
        // is followed by one at 20.
        at += 2 + length;
    }
    return false;
}

// Gives cells of the same look one shared library format, made on first use and owned by `book`.
// Null stands for the default look, which needs no format.
lxw_format* FormatFor(lxw_workbook* book, const Cell& cell,
                      std::map<std::tuple<int, int, std::string>, lxw_format*>& formats) {
    if (!cell.horizontal && !cell.vertical && cell.numberFormat.empty()) {
        return nullptr;
    }
    // None of the engine's alignment constants is 0, so 0 can stand for "not set" in the key.
    const auto key =
        std::make_tuple(cell.horizontal.value_or(0), cell.vertical.value_or(0), cell.numberFormat);
    auto found = formats.find(key);
    if (found != formats.end()) {
        return found->second;
    }
    lxw_format* format = workbook_add_format(book);
    if (cell.horizontal) {
        const int h = *cell.horizontal;
        // A value other than centre or right falls back to left; below, one other than top or
        // centre falls back to bottom.
        format_set_align(format, h == kAlignCenter  ? LXW_ALIGN_CENTER
                                 : h == kAlignRight ? LXW_ALIGN_RIGHT
                                                    : LXW_ALIGN_LEFT);
    }
    if (cell.vertical) {
        const int v = *cell.vertical;
        format_set_align(format, v == kAlignTop      ? LXW_ALIGN_VERTICAL_TOP
                                 : v == kAlignCenter ? LXW_ALIGN_VERTICAL_CENTER
                                                     : LXW_ALIGN_VERTICAL_BOTTOM);
    }
    if (!cell.numberFormat.empty()) {
        format_set_num_format(format, cell.numberFormat.c_str());
    }
    formats[key] = format;
    return format;
}

// Addresses without a scheme the format knows are links to files.
std::string LinkTarget(const std::string& address) {
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:", "internal:", "external:"}) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test, and it is case-sensitive. "report.pdf" matches no scheme and becomes
        // "external:report.pdf".
        if (address.rfind(scheme, 0) == 0) {
            return address;
        }
    }
    return "external:" + address;
}

// False when the library refuses the sheet, for instance for its name, or when a picture cannot be
// measured or embedded. Write then reports the whole file as failed.
bool WriteSheet(lxw_workbook* book, const Sheet& sheet,
                std::map<std::tuple<int, int, std::string>, lxw_format*>& formats) {
    lxw_worksheet* out = workbook_add_worksheet(book, sheet.name.c_str());
    if (out == nullptr) {
        return false;
    }
    for (const auto& [column, width] : sheet.columnWidths) {
        worksheet_set_column(out, static_cast<lxw_col_t>(column - 1), static_cast<lxw_col_t>(column - 1),
                             width, nullptr);
    }
    for (const auto& [row, height] : sheet.rowHeights) {
        worksheet_set_row(out, static_cast<lxw_row_t>(row - 1), height, nullptr);
    }
    std::map<Sheet::Position, std::string> links;
    for (const Hyperlink& link : sheet.hyperlinks) {
        // A later link on the same cell replaces an earlier one.
        links[{link.row, link.column}] = link.address;
    }
    for (const auto& [position, cell] : sheet.cells) {
        const auto row = static_cast<lxw_row_t>(position.first - 1);
        const auto column = static_cast<lxw_col_t>(position.second - 1);
        lxw_format* format = FormatFor(book, cell, formats);
        auto link = links.find(position);
        if (link != links.end()) {
            const std::string target = LinkTarget(link->second);
            // With null as the shown text the library displays the address itself.
            const char* shown = cell.kind == Cell::Kind::Text ? cell.text.c_str() : nullptr;
            worksheet_write_url_opt(out, row, column, target.c_str(), format, shown, nullptr);
            // What remains in `links` after this loop are links on positions without a cell, and
            // these are written separately below.
            links.erase(link);
            continue;
        }
        if (cell.kind == Cell::Kind::Text) {
            worksheet_write_string(out, row, column, cell.text.c_str(), format);
        } else if (cell.kind == Cell::Kind::Number) {
            worksheet_write_number(out, row, column, cell.number, format);
        } else if (format != nullptr) {
            // An empty cell is written only to carry its format; without one it leaves no trace in
            // the file.
            worksheet_write_blank(out, row, column, format);
        }
    }
    for (const auto& [position, address] : links) {
        const std::string target = LinkTarget(address);
        worksheet_write_url(out, static_cast<lxw_row_t>(position.first - 1),
                            static_cast<lxw_col_t>(position.second - 1), target.c_str(), nullptr);
    }
    for (const Picture& picture : sheet.pictures) {
        int width = 0;
        int height = 0;
        // The picture's own pixel size is needed because the library takes a scale and not a
        // target size.
        if (!PictureSize(picture.data, width, height)) {
            return false;
        }
        lxw_image_options options{};
        // Adding 0.5 before the cut rounds to the nearest pixel: 11 points are 14.67 pixels and
        // become 15.
        options.x_offset = static_cast<int32_t>(picture.offsetX * kPixelsPerPoint + 0.5);
        options.y_offset = static_cast<int32_t>(picture.offsetY * kPixelsPerPoint + 0.5);
        // A width of 96 points is 128 pixels, so a picture 256 pixels wide gets the scale 0.5. A
        // width of 0 keeps the picture's own.
        options.x_scale = picture.width > 0 ? picture.width * kPixelsPerPoint / width : 1.0;
        options.y_scale = picture.height > 0 ? picture.height * kPixelsPerPoint / height : 1.0;
        if (worksheet_insert_image_buffer_opt(out, static_cast<lxw_row_t>(picture.row - 1),
                                              static_cast<lxw_col_t>(picture.column - 1),
                                              reinterpret_cast<const unsigned char*>(picture.data.data()),
                                              picture.data.size(), &options) != LXW_NO_ERROR) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool PictureSize(const std::string& bytes, int& width, int& height) {
    // The fixed headers below are read up to byte 25, the last byte of the BMP height, so one
    // check covers them all.
    if (bytes.size() < 26) {
        return false;
    }
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    if (head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') {
        width = static_cast<int>(BigEndian(head + 16, 4));
        height = static_cast<int>(BigEndian(head + 20, 4));
        return width > 0 && height > 0;
    }
    if (head[0] == 'G' && head[1] == 'I' && head[2] == 'F') {
        // GIF and BMP store the low byte first, unlike PNG and JPEG: 2C 01 is 300 here.
        width = head[6] | (head[7] << 8);
        height = head[8] | (head[9] << 8);
        return width > 0 && height > 0;
    }
    if (head[0] == 'B' && head[1] == 'M') {
        width = static_cast<int>(head[18] | (head[19] << 8) | (head[20] << 16) | (head[21] << 24));
        // A negative height in a BMP means that its rows run from top to bottom; the size is the
        // same.
        height = std::abs(static_cast<int>(head[22] | (head[23] << 8) | (head[24] << 16) | (head[25] << 24)));
        return width > 0 && height > 0;
    }
    if (head[0] == 0xFF && head[1] == 0xD8) {
        return JpegSize(head, bytes.size(), width, height);
    }
    return false;
}

bool XlsxWorkbookFile::Write(const std::string& path, const Workbook& workbook) {
    WholeFile file(path);
    lxw_workbook* book = workbook_new(file.TemporaryPath().c_str());
    if (book == nullptr) {
        return file.CommitWritten(false);
    }
    std::map<std::tuple<int, int, std::string>, lxw_format*> formats;
    bool written = true;
    for (const Sheet& sheet : workbook.sheets) {
        written = written && WriteSheet(book, sheet, formats);
    }
    // The close stands first in the expression so that it runs even after a failed sheet: it is
    // what writes the file and frees the library's workbook, together with the formats in the map.
    written = workbook_close(book) == LXW_NO_ERROR && written;
    return file.CommitWritten(written);
}

}  // namespace platform::sheets
