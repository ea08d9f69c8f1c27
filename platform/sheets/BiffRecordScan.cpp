// The record scan behind BiffWorkbookFile::Uncarried: the compound file's "Workbook" stream is read
// through its allocation tables and its records are looked at one by one.
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "platform/com/Utf16.h"
#include "platform/sheets/BiffWorkbookFile.h"
#include "platform/sheets/CellReference.h"

namespace platform::sheets {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reports the first thing in a binary workbook that would be lost if the engine loaded it and
// wrote it back, or an empty string when nothing is found. The whole file is held in memory; its
// sector chains are followed to assemble the workbook stream, and the records of that stream are
// then walked in order. The global records come first and supply the sheet names and number
// formats that later sheet records refer to. Only when this scan finds nothing is the workbook
// loaded normally and its texts measured.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
// The header has room for this many sector numbers of the allocation table: from offset 76, 109
// entries of 4 bytes end exactly at 512.
constexpr std::size_t kHeaderFatSlots = 109;
constexpr std::size_t kMaxLabelCharacters = 255;
// A chain longer than the file has sectors loops.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 31;

// Reads a little-endian value, or 0 past the end, so callers can look at fields of a short file or
// record without checking first.
std::uint32_t Get16(const Bytes& bytes, std::size_t at) {
    return at + 2 <= bytes.size() ? static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8)) : 0;
}

// Past the end this gives the end-of-chain mark rather than 0, because 0 is a valid sector number
// and would send a chain to the wrong place.
std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    return at + 4 <= bytes.size() ? Get16(bytes, at) | (Get16(bytes, at + 2) << 16) : kEndOfChain;
}

// The streams of a compound file, as far as the scan needs them.
class CompoundReader {
  public:
    explicit CompoundReader(Bytes file) : file_(std::move(file)) {}

    bool Stream(const std::u16string& wanted, Bytes& stream) {
        // Sizes are stored as powers of two: a shift of 9 means sectors of 512 bytes. The lower
        // bound of 7 keeps a sector at least as large as one directory entry of 128 bytes.
        const std::uint32_t shift = Get16(file_, 30);
        const std::uint32_t miniShift = Get16(file_, 32);
        if (file_.size() < 512 || shift < 7 || shift > 16 || miniShift > shift) {
            return false;
        }
        sector_ = std::size_t{1} << shift;
        mini_ = std::size_t{1} << miniShift;
        // The allocation table must be loaded before any call to Chain, which looks up each next
        // sector in it.
        if (!ReadFat()) {
            return false;
        }
        Bytes directory;
        if (!Chain(fat_, Get32(file_, 48), directory)) {
            return false;
        }
        // Holds the data of the root entry, in which small streams are kept. The root is the first
        // directory entry, so it is filled before a stream entry needs it.
        Bytes root;
        for (std::size_t at = 0; at + 128 <= directory.size(); at += 128) {
            const std::size_t length = std::min<std::size_t>(Get16(directory, at + 64), 64);
            std::u16string name;
            // The stored length is in bytes and includes the closing zero, which the condition
            // leaves out: Workbook has length 18 and gives 8 characters. The cap of 64 keeps a
            // wrong length inside the name field.
            for (std::size_t i = 0; i + 2 < length; i += 2) {
                name.push_back(static_cast<char16_t>(Get16(directory, at + i)));
            }
            const std::uint8_t type = directory[at + 66];
            const std::uint32_t start = Get32(directory, at + 116);
            const std::uint32_t size = Get32(directory, at + 120);
            if (type == 5 && !Chain(fat_, start, root)) {
                return false;
            }
            if (type != 2 || name != wanted) {
                continue;
            }
            // Streams below the size limit given in the header are kept in mini sectors inside the
            // root's data and have an allocation table of their own.
            if (size >= Get32(file_, 56)) {
                return Chain(fat_, start, stream) && Cut(stream, size);
            }
            std::vector<std::uint32_t> miniFat;
            Bytes miniFatBytes;
            if (!Chain(fat_, Get32(file_, 60), miniFatBytes)) {
                return false;
            }
            for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) {
                miniFat.push_back(Get32(miniFatBytes, i));
            }
            return MiniChain(miniFat, root, start, stream) && Cut(stream, size);
        }
        return false;
    }

  private:
    static bool Cut(Bytes& stream, std::uint32_t size) {
        // Chains deliver whole sectors, so the padding is cut off: 1000 bytes in mini sectors of
        // 64 arrive as 1024. A chain shorter than the stated size means a broken file.
        if (stream.size() < size) {
            return false;
        }
        stream.resize(size);
        return true;
    }

    bool ReadFat() {
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < kHeaderFatSlots; ++i) {
            fatSectors.push_back(Get32(file_, 76 + 4 * i));
        }
        std::uint32_t list = Get32(file_, 68);
        // Table sectors that do not fit in the header are listed in a chain of further sectors.
        // Values from kEndOfChain - 2 upwards are marks, not sector numbers. The guard allows no
        // more steps than the file has sectors, so a chain that loops still ends.
        for (std::size_t guard = 0; list < kEndOfChain - 2 && guard < file_.size() / sector_; ++guard) {
            const std::size_t at = (list + 1) * sector_;
            // The last 4 bytes of such a sector link to the next one, so a sector of 512 bytes
            // lists 127 numbers, not 128.
            for (std::size_t i = 0; i + 1 < sector_ / 4; ++i) {
                fatSectors.push_back(Get32(file_, at + 4 * i));
            }
            list = Get32(file_, at + sector_ - 4);
        }
        for (std::uint32_t sector : fatSectors) {
            if (sector >= kEndOfChain - 2) {
                continue;
            }
            // Sector 0 comes after the header, hence the + 1: with 512-byte sectors, sector 3
            // starts at offset 2048.
            const std::size_t at = (static_cast<std::size_t>(sector) + 1) * sector_;
            if (at + sector_ > file_.size()) {
                return false;
            }
            // Entries are appended in list order, because the position of an entry is the number
            // of the sector it describes.
            for (std::size_t i = 0; i < sector_ / 4; ++i) {
                fat_.push_back(Get32(file_, at + 4 * i));
            }
        }
        return !fat_.empty();
    }

    bool Chain(const std::vector<std::uint32_t>& fat, std::uint32_t sector, Bytes& out) const {
        out.clear();
        while (sector != kEndOfChain) {
            const std::size_t at = (static_cast<std::size_t>(sector) + 1) * sector_;
            // Bounds are checked before copying. Output that has grown longer than the file can
            // only come from a chain that visits sectors twice.
            if (sector >= fat.size() || at + sector_ > file_.size() || out.size() > kMaxFileBytes ||
                out.size() > file_.size()) {
                return false;
            }
            out.insert(out.end(), file_.begin() + static_cast<std::ptrdiff_t>(at),
                       file_.begin() + static_cast<std::ptrdiff_t>(at + sector_));
            sector = fat[sector];
        }
        return true;
    }

    bool MiniChain(const std::vector<std::uint32_t>& miniFat, const Bytes& root, std::uint32_t sector,
                   Bytes& out) const {
        out.clear();
        while (sector != kEndOfChain) {
            // Mini sectors are counted from the start of the root's data, with no header before
            // them, so there is no + 1 here.
            const std::size_t at = static_cast<std::size_t>(sector) * mini_;
            if (sector >= miniFat.size() || at + mini_ > root.size() || out.size() > root.size()) {
                return false;
            }
            out.insert(out.end(), root.begin() + static_cast<std::ptrdiff_t>(at),
                       root.begin() + static_cast<std::ptrdiff_t>(at + mini_));
            sector = miniFat[sector];
        }
        return true;
    }

    Bytes file_;
    // Stream replaces both sizes with those from the header before they are used.
    std::size_t sector_ = 512;
    std::size_t mini_ = 64;
    std::vector<std::uint32_t> fat_;
};

// What a record of a sheet or of the globals stands for when the engine cannot hold it.
const char* UncarriedRecord(std::uint16_t type, const Bytes& stream, std::size_t body) {
    // A null result means that the record does not stop the scan, which covers known harmless
    // types as well as unknown ones.
    switch (type) {
        case 0x0006:  // FORMULA
        case 0x0221:  // ARRAY
        case 0x04BC:  // SHRFMLA
            return "a formula";
        case 0x0236:
            return "a data table";
        case 0x00E5:
            return "a merged range";
        case 0x001C:
            return "a note";
        // Every shape has its OBJ record; a drawing record alone (some programs write an empty one on
        // each sheet) holds none.
        case 0x005D:  // OBJ, whose first part names the kind of object
            // The object's kind lies 4 bytes in, after the type and length of the record's first
            // part.
            return Get16(stream, body + 4) == 0x19   ? "a note"
                   : Get16(stream, body + 4) == 0x08 ? "a picture"
                                                     : "a drawn object";
        case 0x00E9:  // BITMAP
            return "a picture";
        case 0x01B8:
            return "a link";
        case 0x0023:
            return "a link to another workbook";
        case 0x01AE:  // SUPBOOK: only the workbook's own and the add-in ones name no other file
            return Get16(stream, body + 2) == 0x0401 || Get16(stream, body + 2) == 0x3A01
                       ? nullptr
                       : "a link to another workbook";
        case 0x0205:
            return "a logical or error value";
        case 0x00D6:
            return "a text of several fonts";
        case 0x0018:
            return "a defined name";
        case 0x01B0:
        case 0x0879:
            return "a conditional format";
        case 0x01B2:
            return "a validation rule";
        default:
            return nullptr;
    }
}

// The format index of each cell record's cell (several for MULRK and MULBLANK).
void CellFormats(std::uint16_t type, const Bytes& stream, std::size_t body, std::size_t length,
                 std::vector<std::pair<int, std::uint32_t>>& formats) {
    switch (type) {
        case 0x0203:  // NUMBER
        case 0x027E:  // RK
        case 0x00FD:  // LABELSST
        case 0x0204:  // LABEL
        case 0x0201:  // BLANK
            // These records all begin with row, column and format index, 2 bytes each.
            formats.emplace_back(static_cast<int>(Get16(stream, body + 2)), Get16(stream, body + 4));
            break;
        case 0x00BD:  // MULRK: row, first column, (format, value) per cell, last column
            // The + 2 keeps the loop off the closing last-column field. Three cells make 4 + 18 +
            // 2 = 24 bytes and are read at offsets 4, 10 and 16; at 22 the condition fails.
            for (std::size_t at = body + 4, column = Get16(stream, body + 2); at + 6 + 2 <= body + length;
                 at += 6, ++column) {
                formats.emplace_back(static_cast<int>(column), Get16(stream, at));
            }
            break;
        case 0x00BE:  // MULBLANK: row, first column, format per cell, last column
            for (std::size_t at = body + 4, column = Get16(stream, body + 2); at + 2 + 2 <= body + length;
                 at += 2, ++column) {
                formats.emplace_back(static_cast<int>(column), Get16(stream, at));
            }
            break;
        default:
            break;
    }
}

std::string SheetName(const Bytes& stream, std::size_t body, std::size_t length) {
    // The character count is at offset 6, the flags at 7 and the text from 8. A record too short
    // for them gives an empty name.
    const std::size_t count = length > 7 ? stream[body + 6] : 0;
    const bool wide = length > 7 && (stream[body + 7] & 1) != 0;
    std::u16string name;
    // Characters take one or two bytes depending on the low flag bit. The bound also stops at the
    // record's end, so a count that is too large shortens the name instead of reading into the
    // next record.
    for (std::size_t i = 0; i < count && body + 8 + (i + 1) * (wide ? 2 : 1) <= body + length; ++i) {
        name.push_back(wide ? static_cast<char16_t>(Get16(stream, body + 8 + 2 * i))
                            : static_cast<char16_t>(stream[body + 8 + i]));
    }
    return com::Utf16ToUtf8(name);
}

// A FORMAT record's code: index, then a text of 16-bit length.
std::string FormatCode(const Bytes& stream, std::size_t body, std::size_t length) {
    const std::size_t count = Get16(stream, body + 2);
    const bool wide = length > 4 && (stream[body + 4] & 1) != 0;
    std::u16string code;
    for (std::size_t i = 0; i < count && 5 + (i + 1) * (wide ? 2 : 1) <= length; ++i) {
        code.push_back(wide ? static_cast<char16_t>(Get16(stream, body + 5 + 2 * i))
                            : static_cast<char16_t>(stream[body + 5 + i]));
    }
    std::string text = com::Utf16ToUtf8(code);
    // Lower case lets the scan recognise General however the file spells it.
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string Where(const std::vector<std::string>& names, int sheet, int row, int column) {
    const std::string name = sheet >= 0 && static_cast<std::size_t>(sheet) < names.size()
                                 ? names[static_cast<std::size_t>(sheet)]
                                 : "";
    // Gives text such as (sheet "Data", B3). A row of 0 leaves the cell out, and a sheet of -1,
    // meaning the globals, gives nothing at all.
    std::string where = sheet < 0 ? "" : " (sheet \"" + name + "\"";
    if (sheet >= 0 && row > 0) {
        where += ", " + FormatCellReference(row, column);
    }
    return sheet < 0 ? where : where + ")";
}

std::string ScanRecords(const Bytes& stream) {
    std::vector<std::uint32_t> xfFormats;
    std::map<std::uint32_t, std::string> codes;
    std::vector<std::string> names;
    int sheet = -1;  // the globals come first, then one part per sheet
    // Each record has a 4-byte header with type and length. The loop has no step of its own; at
    // moves to the next record right after the length check, so each continue below still makes
    // progress.
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const auto type = static_cast<std::uint16_t>(Get16(stream, at));
        const std::size_t length = Get16(stream, at + 2);
        const std::size_t body = at + 4;
        if (body + length > stream.size()) {
            return "a damaged record";
        }
        at = body + length;
        // A start record opens the globals or a sheet. Sheets are numbered in the order they
        // appear, which must match the order of the collected names. The number is raised before a
        // chart or macro sheet is reported, so that its own name is shown.
        if (type == 0x0809 && Get16(stream, body) != 0) {
            const std::uint32_t kind = Get16(stream, body + 2);
            if (kind != 0x0005) {
                ++sheet;
                if (kind != 0x0010) {
                    return "a chart or macro sheet" + Where(names, sheet, 0, 0);
                }
            }
            continue;
        }
        if (type == 0x041E && sheet < 0) {
            codes[Get16(stream, body)] = FormatCode(stream, body, length);
            continue;
        }
        if (type == 0x00E0 && sheet < 0) {
            // Cells refer to these by position, so one must be added for each such record, in file
            // order.
            xfFormats.push_back(Get16(stream, body + 2));
            continue;
        }
        if (type == 0x0085 && sheet < 0) {
            names.push_back(SheetName(stream, body, length));
            continue;
        }
        // Rows are stored from 0. The value means something only for cell records, which is why
        // other kinds pass 0 to Where below.
        const int row = static_cast<int>(Get16(stream, body)) + 1;
        if (const char* what = UncarriedRecord(type, stream, body)) {
            const bool cell = type == 0x0006 || type == 0x0205 || type == 0x00D6;
            return what + Where(names, sheet, cell ? row : 0,
                                cell ? static_cast<int>(Get16(stream, body + 2)) + 1 : 0);
        }
        std::vector<std::pair<int, std::uint32_t>> formats;
        CellFormats(type, stream, body, length, formats);
        for (const auto& [column, xf] : formats) {
            // A format index without an entry in the list is treated as format 0, which is not
            // reported.
            const std::uint32_t format = xf < xfFormats.size() ? xfFormats[xf] : 0;
            // Built-in formats need no record of their own: for index 14 without one, codes gives
            // an empty text, which differs from general and is reported. A custom index whose code
            // is General passes.
            if (format != 0 && codes[format] != "general") {
                return "a number format other than General" + Where(names, sheet, row, column + 1);
            }
        }
    }
    return "";
}

}  // namespace

std::string BiffWorkbookFile::Uncarried(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no bytes, and Stream then fails on its minimum of 512.
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes stream;
    CompoundReader reader(std::move(file));
    if (!reader.Stream(u"Workbook", stream)) {
        return "no workbook stream this driver reads";
    }
    const std::string found = ScanRecords(stream);
    if (!found.empty()) {
        return found;
    }
    // Texts of a sheet are stored whole, but a text cell of the writer holds at most 255 characters.
    Workbook workbook;
    // The file is read a second time by the normal loader, since the record scan does not look at
    // the length of texts.
    if (!Read(path, workbook)) {
        return "no workbook this driver reads";
    }
    for (const Sheet& each : workbook.sheets) {
        for (const auto& [position, cell] : each.cells) {
            // Length is measured in UTF-16 units, so 255 of them pass and 256 are reported,
            // whatever the size in UTF-8.
            if (cell.kind == Cell::Kind::Text && com::Utf8ToUtf16(cell.text).size() > kMaxLabelCharacters) {
                return "a text longer than 255 characters (sheet \"" + each.name + "\", " +
                       FormatCellReference(position.first, position.second) + ")";
            }
        }
    }
    return "";
}

}  // namespace platform::sheets
