/*
 * Turns a Workbook into the bytes of an ".xls" file and reads such a file back through FreeXL. For
 * writing, the global records come first with an empty offset for each sheet, then each sheet's
 * records are appended and its offset is filled in. The finished stream is wrapped in a compound
 * file built wholly in memory, and that goes to disk in one call. Reading checks the file's first
 * bytes, lets FreeXL parse it and copies cell by cell into a fresh Workbook, which replaces the
 * caller's only when every sheet was read.
 */
#include "platform/sheets/BiffWorkbookFile.h"

#include <freexl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/WholeFile.h"
#include "platform/com/Utf16.h"

namespace platform::sheets {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Marks in the allocation table, where an entry otherwise holds the number of the next sector.
// kNoStream has the same bits as kFreeSector but belongs to directory entries, where it means no
// sibling or child.
constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSector = 0xFFFFFFFDu;
constexpr std::uint32_t kListSector = 0xFFFFFFFCu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
// The header states this size as a power of two (9, since 2^9 = 512), so both have to change
// together.
constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kMiniStreamCutoff = 4096;
// The header's fixed fields take 76 bytes and 109 slots of 4 bytes take 436, which fills its 512
// bytes exactly.
constexpr std::size_t kHeaderFatSlots = 109;
// Position in the format list that Globals writes: 15 style formats take 0 to 14, so the one cell
// format lands on 15.
constexpr std::uint16_t kCellFormatIndex = 15;
// A text cell of the format holds at most this many characters.
constexpr std::size_t kMaxLabelCharacters = 255;

// Low byte first whatever the host's byte order, as the format demands; Put32 builds on this.
void Put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, static_cast<std::uint16_t>(value));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

// Overwrites four bytes already in the buffer, so at + 4 must not exceed its size.
void Set32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The length field has 16 bits, so a body must stay below 65536 bytes. The longest one built here
// is a full text cell: 9 bytes and 255 characters of 2 bytes, 519 in all.
void PutRecord(Bytes& out, std::uint16_t type, const Bytes& body) {
    Put16(out, type);
    Put16(out, static_cast<std::uint16_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

void PutUtf16(Bytes& out, const std::u16string& text) {
    for (char16_t unit : text) {
        Put16(out, static_cast<std::uint16_t>(unit));
    }
}

// The limit counts UTF-16 units, not code points: a character outside the basic plane uses up two.
std::u16string Limited(const std::string& utf8, std::size_t limit) {
    std::u16string text = com::Utf8ToUtf16(utf8);
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

Bytes Bof(std::uint16_t kind) {
    Bytes body;
    Put16(body, 0x0600);
    Put16(body, kind);
    Put16(body, 0x0DBB);
    Put16(body, 0x07CC);
    Put32(body, 0x00000041);
    Put32(body, 0x00000006);
    return body;
}

Bytes Font() {
    Bytes body;
    Put16(body, 200);     // height in twentieths of a point
    Put16(body, 0);       // attributes
    Put16(body, 0x7FFF);  // automatic colour
    Put16(body, 400);     // normal weight
    Put16(body, 0);       // no super- or subscript
    body.insert(body.end(), {0, 0, 0, 0});
    const std::string name = "Arial";
    body.push_back(static_cast<std::uint8_t>(name.size()));
    body.push_back(0);  // 8-bit characters
    body.insert(body.end(), name.begin(), name.end());
    return body;
}

// The third field packs flags and parent: 0xFFF5 is locked (1) plus style (4) with parent 0xFFF,
// while 0x0001 is locked with parent 0, the first style format. Each body is 20 bytes.
Bytes CellFormat(bool style) {
    Bytes body;
    Put16(body, 0);                        // font
    Put16(body, 0);                        // number format: general
    Put16(body, style ? 0xFFF5 : 0x0001);  // locked; a style format has no parent
    body.push_back(0x20);                  // general alignment, bottom
    body.push_back(0);
    body.push_back(0);
    body.push_back(style ? 0xF4 : 0xF8);
    Put32(body, 0);
    Put32(body, 0);
    Put16(body, 0x20C0);  // automatic fill colours
    return body;
}

// Leaves in sheetOffsetSlots, in workbook order, where each sheet's offset has to be patched. The
// positions count from the start of the returned bytes, so these must stay at the front of the
// stream.
Bytes Globals(const Workbook& workbook, std::vector<std::size_t>& sheetOffsetSlots) {
    Bytes out;
    PutRecord(out, 0x0809, Bof(0x0005));
    Bytes codepage;
    Put16(codepage, 1200);
    PutRecord(out, 0x0042, codepage);
    Bytes window;
    for (std::uint16_t value : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258}) {
        Put16(window, value);
    }
    PutRecord(out, 0x003D, window);
    // Both kinds of CellFormat refer to font 0, the first of these.
    for (int i = 0; i < 5; ++i) {
        PutRecord(out, 0x0031, Font());
    }
    for (int i = 0; i < kCellFormatIndex; ++i) {
        PutRecord(out, 0x00E0, CellFormat(true));
    }
    PutRecord(out, 0x00E0, CellFormat(false));
    PutRecord(out, 0x0293, Bytes{0x00, 0x80, 0x00, 0xFF});
    for (const Sheet& sheet : workbook.sheets) {
        Bytes body;
        // Taken before the record is appended: its header is 4 bytes (type and length), and the
        // offset is the first field of the body.
        sheetOffsetSlots.push_back(out.size() + 4);
        Put32(body, 0);  // patched once the sheet's place is known
        Put16(body, 0);  // visible worksheet
        // The length goes into a single byte, so 255 units is the most it can state.
        const std::u16string name = Limited(sheet.name, 255);
        body.push_back(static_cast<std::uint8_t>(name.size()));
        // Marks the characters as 16-bit, matching PutUtf16; Font writes 0 here for its 8-bit
        // name.
        body.push_back(1);
        PutUtf16(body, name);
        PutRecord(out, 0x0085, body);
    }
    PutRecord(out, 0x000A, {});
    return out;
}

Bytes SheetStream(const Sheet& sheet) {
    Bytes out;
    PutRecord(out, 0x0809, Bof(0x0010));
    const auto [rows, columns] = sheet.UsedExtent();
    Bytes dimensions;
    Put32(dimensions, 0);
    // Bounds are stored as first and one past the last, counted from 0. Clamping keeps the columns
    // at 256 or less and the stated area inside the grid, in line with the cells skipped below.
    Put32(dimensions, static_cast<std::uint32_t>(std::min(rows, kBiffRows)));
    Put16(dimensions, 0);
    Put16(dimensions, static_cast<std::uint16_t>(std::min(columns, kBiffColumns)));
    Put16(dimensions, 0);
    PutRecord(out, 0x0200, dimensions);
    Bytes window;
    for (std::uint16_t value : {0x06B6, 0, 0, 0x40, 0, 0, 0, 0, 0}) {
        Put16(window, value);
    }
    PutRecord(out, 0x023E, window);
    for (const auto& [position, cell] : sheet.cells) {
        const auto [row, column] = position;
        // Must come before the narrowing below: row 65537 would become 65536 and wrap to 0 in 16
        // bits, landing on top of the first row.
        if (cell.kind == Cell::Kind::Empty || row > kBiffRows || column > kBiffColumns) {
            continue;
        }
        Bytes body;
        Put16(body, static_cast<std::uint16_t>(row - 1));
        Put16(body, static_cast<std::uint16_t>(column - 1));
        Put16(body, kCellFormatIndex);
        if (cell.kind == Cell::Kind::Number) {
            // A number is stored as its 8-byte IEEE double, low half first. Copying the bits keeps
            // the value exact, where a cast would convert it to an integer.
            std::uint64_t bits = 0;
            std::memcpy(&bits, &cell.number, sizeof(bits));
            Put32(body, static_cast<std::uint32_t>(bits));
            Put32(body, static_cast<std::uint32_t>(bits >> 32));
            PutRecord(out, 0x0203, body);
            continue;
        }
        // Every kind other than Empty and Number ends up here and is written from its text, even
        // when that is empty.
        const std::u16string text = Limited(cell.text, kMaxLabelCharacters);
        Put16(body, static_cast<std::uint16_t>(text.size()));
        body.push_back(1);
        PutUtf16(body, text);
        PutRecord(out, 0x0204, body);
    }
    PutRecord(out, 0x000A, {});
    return out;
}

// Needs slots[i] to belong to sheets[i], which holds because Globals walks the same list in the
// same order.
Bytes WorkbookStream(const Workbook& workbook) {
    std::vector<std::size_t> slots;
    Bytes stream = Globals(workbook, slots);
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        // The size before appending is the sheet's start, so this has to precede the insert.
        // Offsets count from the start of the stream, not of the compound file.
        Set32(stream, slots[i], static_cast<std::uint32_t>(stream.size()));
        const Bytes sheet = SheetStream(workbook.sheets[i]);
        stream.insert(stream.end(), sheet.begin(), sheet.end());
    }
    // Small streams would live in the mini stream; padding keeps the file to one allocation table.
    if (stream.size() < kMiniStreamCutoff) {
        // The zeros follow the last sheet's end record. A stream of 4096 bytes takes 8 sectors.
        stream.resize(kMiniStreamCutoff, 0);
    }
    return stream;
}

// Appends exactly 128 bytes: 64 for the name, 4 for length, type and colour, 12 for links, 36 of
// zeros and 12 for start and size. A name can have at most 31 units, leaving room for its closing
// zero.
void PutDirectoryEntry(Bytes& out, const std::u16string& name, std::uint8_t type, std::uint32_t child,
                       std::uint32_t start, std::uint32_t size) {
    const std::size_t begin = out.size();
    PutUtf16(out, name);
    out.resize(begin + 64, 0);
    // The length is in bytes and includes the closing zero: "Workbook" gives (8 + 1) * 2 = 18. An
    // unused entry has 0.
    Put16(out, name.empty() ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
    out.push_back(type);
    out.push_back(1);  // black
    Put32(out, kNoStream);
    Put32(out, kNoStream);
    Put32(out, child);
    out.resize(out.size() + 16 + 4 + 16, 0);  // class id, state bits, times
    Put32(out, start);
    Put32(out, size);
    Put32(out, 0);
}

// The compound file holding one stream named "Workbook". Sectors: the stream, the directory, the
// allocation table, then the sectors that list allocation-table sectors beyond the header's 109.
bool CompoundFile(const Bytes& stream, Bytes& file) {
    if (stream.size() > 0xFFFFFFFFu - kSectorSize) {
        return false;  // sizes are 32-bit in this version of the format
    }
    const std::size_t streamSectors = (stream.size() + kSectorSize - 1) / kSectorSize;
    const std::size_t slotsPerSector = kSectorSize / 4;
    const std::size_t listSlots = slotsPerSector - 1;  // the last slot links the next list sector
    // The table must also have slots for its own sectors and the list sectors, so its size depends
    // on itself and is found by counting up. With 8 stream sectors, 1 table sector is enough: 128
    // slots against 8 + 1 + 1. With 127 stream sectors, 129 slots are needed, so a second is
    // added. Each new sector brings 128 slots and uses far fewer, so the loop ends.
    std::size_t fatSectors = 1;
    std::size_t listSectors = 0;
    for (;;) {
        listSectors =
            fatSectors > kHeaderFatSlots ? (fatSectors - kHeaderFatSlots + listSlots - 1) / listSlots : 0;
        if (fatSectors * slotsPerSector >= streamSectors + 1 + fatSectors + listSectors) {
            break;
        }
        ++fatSectors;
    }
    // Sector numbers leave out the header, so the stream starts at sector 0. These positions must
    // match the order in which the parts are appended below. For a 4096-byte stream the directory
    // is sector 8 and the table sector 9.
    const auto directorySector = static_cast<std::uint32_t>(streamSectors);
    const std::uint32_t firstFat = directorySector + 1;
    const auto firstList = static_cast<std::uint32_t>(firstFat + fatSectors);

    file.clear();
    file.insert(file.end(), {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
    file.resize(24, 0);
    Put16(file, 0x003E);
    Put16(file, 0x0003);
    Put16(file, 0xFFFE);
    // Sector sizes as powers of two: 2^9 = 512 for normal sectors and 2^6 = 64 for mini sectors.
    Put16(file, 9);
    Put16(file, 6);
    file.resize(40, 0);
    Put32(file, 0);
    Put32(file, static_cast<std::uint32_t>(fatSectors));
    Put32(file, directorySector);
    Put32(file, 0);
    Put32(file, kMiniStreamCutoff);
    // No mini stream table: its chain is empty and its count is 0. That holds only because
    // WorkbookStream pads to the cutoff written just before.
    Put32(file, kEndOfChain);
    Put32(file, 0);
    Put32(file, listSectors > 0 ? firstList : kEndOfChain);
    Put32(file, static_cast<std::uint32_t>(listSectors));
    for (std::size_t i = 0; i < kHeaderFatSlots; ++i) {
        Put32(file, i < fatSectors ? firstFat + static_cast<std::uint32_t>(i) : kFreeSector);
    }

    file.insert(file.end(), stream.begin(), stream.end());
    // Fills the last stream sector with zeros so that the directory starts on a sector boundary;
    // the added 1 is the header.
    file.resize(kSectorSize * (1 + streamSectors), 0);
    // Four entries of 128 bytes make up the single directory sector, hence the two empty ones. The
    // root's child is 1, the index of the "Workbook" entry, whose data begins at sector 0.
    PutDirectoryEntry(file, u"Root Entry", 5, 1, kEndOfChain, 0);
    PutDirectoryEntry(file, u"Workbook", 2, kNoStream, 0, static_cast<std::uint32_t>(stream.size()));
    PutDirectoryEntry(file, u"", 0, kNoStream, 0, 0);
    PutDirectoryEntry(file, u"", 0, kNoStream, 0, 0);

    // Entry n tells what follows sector n. With 8 stream sectors, entries 0 to 6 hold 1 to 7,
    // entries 7 and 8 end the stream and the directory, entry 9 marks the table itself and 10 to
    // 127 are free.
    for (std::size_t sector = 0; sector < fatSectors * slotsPerSector; ++sector) {
        std::uint32_t next = kFreeSector;
        if (sector + 1 < streamSectors) {
            next = static_cast<std::uint32_t>(sector + 1);
        } else if (sector + 1 == streamSectors || sector == directorySector) {
            next = kEndOfChain;
        } else if (sector >= firstFat && sector < firstFat + fatSectors) {
            next = kFatSector;
        } else if (sector >= firstList && sector < firstList + listSectors) {
            next = kListSector;
        }
        Put32(file, next);
    }
    // Continues where the header's slots stop: slot 0 of list 0 names table sector 109, slot 0 of
    // list 1 names 109 + 127 = 236. The 128th slot links to the next list sector.
    for (std::size_t list = 0; list < listSectors; ++list) {
        for (std::size_t slot = 0; slot < listSlots; ++slot) {
            const std::size_t fat = kHeaderFatSlots + list * listSlots + slot;
            Put32(file, fat < fatSectors ? firstFat + static_cast<std::uint32_t>(fat) : kFreeSector);
        }
        Put32(file, list + 1 < listSectors ? firstList + static_cast<std::uint32_t>(list + 1) : kEndOfChain);
    }
    return true;
}

}  // namespace

// The size check comes before any disk access, so a refused workbook leaves the target as it was.
bool BiffWorkbookFile::Write(const std::string& path, const Workbook& workbook) {
    Bytes file;
    if (!CompoundFile(WorkbookStream(workbook), file)) {
        return false;
    }
    return platform::WriteWholeFile(path, file.data(), file.size());
}

namespace {

// Closes the FreeXL handle however the read ends.
class FreexlHandle {
  public:
    // A failed open is kept as null, which callers test through get() and the destructor skips.
    explicit FreexlHandle(const std::string& path) {
        if (freexl_open(path.c_str(), &handle_) != FREEXL_OK) {
            handle_ = nullptr;
        }
    }
    ~FreexlHandle() {
        if (handle_ != nullptr) {
            freexl_close(handle_);
        }
    }
    // A copy would close the same FreeXL handle a second time.
    FreexlHandle(const FreexlHandle&) = delete;
    FreexlHandle& operator=(const FreexlHandle&) = delete;
    const void* get() const { return handle_; }

  private:
    const void* handle_ = nullptr;
};

// Works on the worksheet currently active in the handle, so the caller selects it first. On false
// the sheet may be partly filled.
bool ReadSheetCells(const void* handle, Sheet& sheet) {
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        return false;
    }
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value{};
            if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK) {
                return false;
            }
            // FreeXL counts rows and columns from 0, the Sheet from 1.
            Cell& cell = sheet.At(static_cast<int>(row) + 1, column + 1);
            switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.kind = Cell::Kind::Number;
                    cell.number = value.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = Cell::Kind::Number;
                    cell.number = value.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    // FreeXL hands over dates and times as formatted text, so they become text
                    // cells, not numbers.
                    sheet.SetText(static_cast<int>(row) + 1, column + 1,
                                  value.value.text_value == nullptr ? "" : value.value.text_value);
                    break;
                default:
                    // Takes out the cell obtained above, so that blanks and other kinds do not
                    // stay behind as entries.
                    sheet.cells.erase({static_cast<int>(row) + 1, column + 1});
                    break;
            }
        }
    }
    return true;
}

}  // namespace

bool BiffWorkbookFile::Read(const std::string& path, Workbook& workbook) {
    // FreeXL keeps memory of a failed open of a missing file: only compound files reach it.
    std::ifstream probe(path, std::ios::binary);
    unsigned char head[4] = {};
    // A file shorter than four bytes fails the read and is refused as well.
    if (!probe.read(reinterpret_cast<char*>(head), sizeof(head)) || head[0] != 0xD0 || head[1] != 0xCF ||
        head[2] != 0x11 || head[3] != 0xE0) {
        return false;
    }
    probe.close();
    FreexlHandle handle(path);
    if (handle.get() == nullptr) {
        return false;
    }
    unsigned int count = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        return false;
    }
    // Filled apart from the caller's workbook, so every false return leaves that one unchanged.
    Workbook read;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        // Selecting matters as much as the name: the dimension and cell calls take no sheet number
        // and use the active one.
        if (freexl_get_worksheet_name(handle.get(), static_cast<unsigned short>(i), &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle.get(), static_cast<unsigned short>(i)) != FREEXL_OK) {
            return false;
        }
        Sheet sheet;
        sheet.name = name == nullptr ? "" : name;
        if (!ReadSheetCells(handle.get(), sheet)) {
            return false;
        }
        read.sheets.push_back(std::move(sheet));
    }
    workbook = std::move(read);
    return true;
}

}  // namespace platform::sheets
