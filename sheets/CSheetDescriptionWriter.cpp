/*
 * Lays a JSON sheet description into a workbook below the rows already in use. Write first
 * resolves the formats, then passes each cell to WriteCell, which either places it at once through
 * the workbook or leaves its text in the row's state. Rows holding plain text are collected in a
 * block, and FinishFormats sets widths, heights and alignments before it writes that block last. A
 * failed workbook call ends the work with false, and cells placed until then stay placed.
 */
#include "sheets/CSheetDescriptionWriter.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/FileNameParts.h"
#include "platform/WholeFile.h"

namespace Sheetio {

namespace {

// Longer names for the renamed copy are not made: the original is embedded instead.
constexpr std::size_t kMaxCopyName = 255;

bool Readable(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return in.good();
}

// Reals take the %g form with six significant digits, so 2.50 gives "2.5" and 1234567.0 gives
// "1.23457e+06". Nulls, arrays and objects give "" but still take up a cell position.
std::string ContentText(const Json::Value& value) {
    char text[64];
    switch (value.type()) {
        case Json::stringValue:
            return value.asString();
        case Json::intValue:
            std::snprintf(text, sizeof(text), "%" PRId64, static_cast<std::int64_t>(value.asLargestInt()));
            return text;
        case Json::uintValue:
            std::snprintf(text, sizeof(text), "%" PRIu64, static_cast<std::uint64_t>(value.asLargestUInt()));
            return text;
        case Json::realValue:
            std::snprintf(text, sizeof(text), "%g", value.asDouble());
            return text;
        case Json::booleanValue:
            return value.asBool() ? "true" : "false";
        default:
            return "";
    }
}

// The shared empty array is static, so the returned reference stays valid when the member is
// missing or of another type. `object` must be an object or null, as the library's const lookup
// requires.
const Json::Value& ArrayMember(const Json::Value& object, const char* name) {
    static const Json::Value kEmpty(Json::arrayValue);
    const Json::Value& value = object[name];
    return value.isArray() ? value : kEmpty;
}

}  // namespace

// For "C:/pics/a.png", row 3 and column 2 this gives "C:/pics/img_3_2.png", in the original's
// folder. Both kinds of slash are searched for.
std::string RenamedPicturePath(const std::string& file, int row, int column) {
    const std::size_t slash = file.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? file : file.substr(0, slash);
    return folder + "/img_" + std::to_string(row) + "_" + std::to_string(column) +
           std::string(platform::ExtensionOf(file));
}

bool CSheetDescriptionWriter::ReadFormats(const Json::Value& description) {
    base_ = FormatRecord{};
    columns_.clear();
    if (!base_.Overlay(description["CellFormat"])) {
        return false;
    }
    for (const Json::Value& entry : ArrayMember(description, "RowFormat")) {
        // Each entry is laid over a copy of base_, so base_ must be complete before this loop
        // starts.
        FormatRecord column = base_;
        if (!column.Overlay(entry)) {
            return false;
        }
        columns_.push_back(column);
    }
    return true;
}

const FormatRecord* CSheetDescriptionWriter::ColumnFormat(std::size_t position) const {
    return position < columns_.size() && columns_[position].valid ? &columns_[position] : nullptr;
}

bool CSheetDescriptionWriter::WritePicture(RowState& state, const FormatRecord& format, int column,
                                           const std::string& text) {
    // Only pictures inside the permitted folders are read, copied or deleted; any other path stays text.
    if (!pictures_.IsPermitted(text) || !Readable(text)) {
        state.texts.push_back(text);
        return true;
    }
    std::string picture = text;
    std::string copy;
    if (format.renamePic) {
        // The picture is embedded from a renamed copy beside the original. When the name is too
        // long or the copy fails, `picture` still names the original.
        const std::string renamed = RenamedPicturePath(text, state.row, column);
        if (std::filesystem::path(renamed).filename().string().size() <= kMaxCopyName &&
            platform::CopyWholeFile(text, renamed)) {
            copy = renamed;
            picture = renamed;
        }
    }
    const CExcelAutomation::PictureResult result =
        workbook_.PutPicture(state.row, column, picture, format.picWidth, format.picHeight,
                             format.picLeftOffset, format.picTopOffset);
    if (result == CExcelAutomation::PictureResult::Embedded) {
        // The empty text holds the picture's place in the row, so that the texts after it do not
        // move one column left.
        state.texts.emplace_back();
        // This removes the original, not the copy, and only after a successful embed.
        if (format.deletePic) {
            std::remove(text.c_str());
        }
    } else if (result == CExcelAutomation::PictureResult::NotEmbedded) {
        state.texts.push_back(picture);
    }
    if (!copy.empty()) {
        std::remove(copy.c_str());
    }
    return result != CExcelAutomation::PictureResult::Failed;
}

bool CSheetDescriptionWriter::WriteCell(RowState& state, int position, const std::string& text) {
    const FormatRecord* format = ColumnFormat(static_cast<std::size_t>(position));
    if (format != nullptr && format->isPic) {
        return WritePicture(state, *format, format->ColumnFor(position), text);
    }
    if (format != nullptr && format->isHyperlink) {
        return workbook_.PutHyperlink(state.row, format->ColumnFor(position), text);
    }
    // A date cell gets its format at once, while its content travels with the row's plain texts
    // and is written with the block.
    if (format != nullptr && format->isDateFormat &&
        !workbook_.PutDateFormat(state.row, format->ColumnFor(position))) {
        return false;
    }
    state.texts.push_back(text);
    state.plain = true;
    return true;
}

bool CSheetDescriptionWriter::FinishFormats(int startRow, int lastRow,
                                            const std::vector<std::vector<std::string>>& block) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const FormatRecord& format = columns_[i];
        const int column = format.ColumnFor(static_cast<int>(i));
        if (format.valid && !workbook_.SetColumnWidth(column, column, format.width)) {
            return false;
        }
    }
    if (!workbook_.SetRowHeight(startRow, lastRow, base_.height)) {
        return false;
    }
    if (block.empty()) {
        return true;
    }
    const int width = static_cast<int>(block.front().size());
    if (columns_.empty() && !workbook_.SetColumnWidth(1, width, base_.width)) {
        return false;
    }
    if (!workbook_.SetAlignment(startRow, 1, lastRow, width, base_.HorizontalConstant(),
                                base_.VerticalConstant())) {
        return false;
    }
    for (std::size_t j = 0; j < columns_.size(); ++j) {
        const FormatRecord& format = columns_[j];
        // The whole block already has the general alignment from the call above, so only a column
        // that differs needs its own.
        if (format.hAlignment == base_.hAlignment && format.vAlignment == base_.vAlignment) {
            continue;
        }
        const int column = static_cast<int>(j) + 1;
        if (!workbook_.SetAlignment(startRow, column, lastRow, column, format.HorizontalConstant(),
                                    format.VerticalConstant())) {
            return false;
        }
    }
    return workbook_.WriteBlock(startRow, block);
}

bool CSheetDescriptionWriter::Write(const Json::Value& description) {
    if (!description.isObject() || !ReadFormats(description)) {
        return false;
    }
    int usedRows = 0;
    int usedColumns = 0;
    if (!workbook_.UsedSize(usedRows, usedColumns)) {
        return false;
    }
    const int startRow = usedRows + 1;
    int lastRow = startRow;
    std::vector<std::vector<std::string>> block;
    int e = 0;
    for (const Json::Value& element : ArrayMember(description, "Data")) {
        RowState state;
        // With four rows in use the data starts at row 5. The counter advances for each element,
        // so the third gets row 7 even if the second names its own row through "RowIndex".
        state.row = startRow + e++;
        if (element.isObject()) {
            int index = 0;
            bool fits = true;
            if (IntegerMember(element["RowIndex"], index, fits)) {
                if (!fits) {
                    return false;
                }
                state.row = FormatRecord::OneBased(index);
            }
        }
        // lastRow only grows: a "RowIndex" smaller than startRow does not shorten the range that
        // gets height and alignment.
        lastRow = std::max(lastRow, state.row);
        int position = 0;
        // The conditional makes a temporary value, which the loop keeps alive while it runs. A
        // null value gives no passes, so an element that is no object adds no cells.
        for (const Json::Value& content :
             element.isObject() ? ArrayMember(element, "Content") : Json::Value()) {
            if (!WriteCell(state, position++, ContentText(content))) {
                return false;
            }
        }
        if (!state.texts.empty() && state.plain) {
            block.push_back(std::move(state.texts));
        }
    }
    return FinishFormats(startRow, lastRow, block);
}

}  // namespace Sheetio
