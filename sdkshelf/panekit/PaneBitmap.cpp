/*
 * Turns bitmap files and raw pixel rows into rasters, and writes rasters back as files. ReadFile
 * loads a bounded number of bytes for Decode, which gathers the header into a Layout and checks
 * the sizes against the buffer before DecodeRows touches a pixel. FromRows has no header to read
 * and fills the Layout from its arguments, so its caller must supply RowBytes times height bytes.
 * Numbers are put together byte by byte, which makes the result independent of the host's byte
 * order and of alignment.
 */
#include "sdkshelf/panekit/PaneBitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/FileUtf8.h"
#include "platform/PictureBound.h"
#include "platform/WholeFile.h"

namespace Panekit {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
// Bounds FromRows and WriteFile; Decode goes by the platform's picture bound instead. At this side
// a 24-bit file takes 32768 * 98304 + 54 = 3221225526 bytes, which still fits the 32-bit size
// fields.
constexpr int kMaxSide = 32768;

// Lowest byte first: 36 00 00 00 in hex gives 54. Each byte is widened before its shift, because a
// byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// A channel of a 16- or 32-bit pixel by its mask, widened to 0..255.
std::uint8_t ByMask(std::uint32_t pixel, std::uint32_t mask) {
    // A zero mask has no lowest set bit to find, and would also make the division below one by
    // zero.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    // The largest value the channel can hold. For mask 0x03E0 the shift is 5 and this is 31, so a
    // green of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255.
    const std::uint32_t top = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / top);
}

// What DecodeRows must know about the rows. The masks stand in the order red, green, blue; a zero
// red mask makes 32-bit pixels read as plain blue, green, red bytes. The palette pointer is
// borrowed from the file's bytes and must not outlive them.
struct Layout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t masks[3] = {0, 0, 0};
    const std::uint8_t* palette = nullptr;
    std::size_t paletteCount = 0;
    std::size_t paletteEntry = 4;
};

// Checks nothing itself: the callers have to make sure that the rows lie within the buffer and
// that 16-bit layouts have their masks set.
void DecodeRows(const std::uint8_t* pixels, const Layout& layout, platform::Raster& out) {
    const std::size_t rowBytes = PaneBitmap::RowBytes(layout.width, layout.bits);
    out = platform::Raster(layout.width, layout.height);
    for (int row = 0; row < layout.height; ++row) {
        const std::uint8_t* line = pixels + static_cast<std::size_t>(row) * rowBytes;
        // In bottom-up data the first stored row is the lowest line: with a height of 10, row 0
        // goes to y 9.
        const int y = layout.topDown ? row : layout.height - 1 - row;
        for (int x = 0; x < layout.width; ++x) {
            std::uint8_t r = 0, g = 0, b = 0;
            if (layout.bits >= 24) {
                const std::uint8_t* p = line + static_cast<std::size_t>(x) * (layout.bits / 8);
                if (layout.bits == 32 && layout.masks[0] != 0) {
                    const std::uint32_t v = Read32(p);
                    r = ByMask(v, layout.masks[0]);
                    g = ByMask(v, layout.masks[1]);
                    b = ByMask(v, layout.masks[2]);
                } else {
                    b = p[0];
                    g = p[1];
                    r = p[2];
                }
            } else if (layout.bits == 16) {
                const std::uint32_t v = Read16(line + static_cast<std::size_t>(x) * 2);
                r = ByMask(v, layout.masks[0]);
                g = ByMask(v, layout.masks[1]);
                b = ByMask(v, layout.masks[2]);
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * layout.bits;
                // The leftmost pixel sits in the highest bits. With 4 bits, x 2 starts at bit 8
                // and is shifted by 4, giving the high half of byte 1; x 3 starts at bit 12 and is
                // shifted by 0, giving the low half.
                const int shift = 8 - layout.bits - static_cast<int>(bit % 8);
                const std::size_t index = (line[bit / 8] >> shift) & ((1u << layout.bits) - 1);
                // An index past the palette leaves the pixel black instead of reading beyond the
                // entries.
                if (index < layout.paletteCount) {
                    const std::uint8_t* entry = layout.palette + index * layout.paletteEntry;
                    b = entry[0];
                    g = entry[1];
                    r = entry[2];
                }
            }
            out.setPixel(x, y, platform::rgb(r, g, b));
        }
    }
}

}  // namespace

bool PaneBitmap::Decode(const std::uint8_t* data, std::size_t size, platform::Raster& out) {
    // 26 bytes cover the file header and the smallest info header, so the fixed offsets read
    // before the next check exist.
    if (data == nullptr || size < kFileHeader + 12 || data[0] != 'B' || data[1] != 'M') {
        return false;
    }
    const std::size_t pixelOffset = Read32(data + 10);
    const std::uint8_t* info = data + kFileHeader;
    const std::size_t infoSize = Read32(info);
    if (infoSize < 12 || kFileHeader + infoSize > size) {
        return false;
    }
    Layout layout;
    std::uint32_t compression = kRgb;
    std::size_t colours = 0;
    if (infoSize == 12) {  // the oldest header: 16-bit sizes, 3-byte palette entries
        // These sizes are unsigned, so such a file is taken as bottom-up, and with no compression
        // or colour count read, the defaults above stand.
        layout.width = Read16(info + 4);
        layout.height = Read16(info + 6);
        layout.bits = Read16(info + 10);
        layout.paletteEntry = 3;
    } else {
        if (infoSize < 40) {
            return false;
        }
        layout.width = static_cast<std::int32_t>(Read32(info + 4));
        const std::int64_t height = static_cast<std::int32_t>(Read32(info + 8));
        layout.topDown = height < 0;
        // Negated wide: the most negative height has no positive int.
        const std::int64_t rows = height < 0 ? -height : height;
        if (rows > static_cast<std::int64_t>(platform::kLargestPictureSide)) {
            return false;
        }
        layout.height = static_cast<std::int32_t>(rows);
        layout.bits = Read16(info + 14);
        compression = Read32(info + 16);
        colours = Read32(info + 32);
    }
    // A stored width of 0x80000000 or more has become negative by now and is refused here too.
    if (layout.width <= 0 || !platform::PictureSizeFits(static_cast<std::uint64_t>(layout.width),
                                                        static_cast<std::uint64_t>(layout.height))) {
        return false;
    }
    const int bits = layout.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    if (compression == kBitFields && (bits == 16 || bits == 32)) {
        const std::size_t at = kFileHeader + 40;
        // The masks lie at byte 54 in both forms: after a 40-byte header, where the file must hold
        // 12 more bytes, or inside a longer one, which must then be at least 52 bytes.
        if (infoSize == 40 ? at + 12 > size : infoSize < 52) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            layout.masks[i] = Read32(data + at + 4 * i);
        }
    } else if (compression != kRgb) {
        return false;  // run-length and embedded pictures are not read
    } else if (bits == 16) {
        // Five bits for each channel, with the top bit unused: 0x7C00 is full red.
        layout.masks[0] = 0x7C00;
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
    }
    if (bits <= 8) {
        // A count of 0 means the full palette, and a larger count is cut to it: 16 entries at 4
        // bits.
        layout.paletteCount = colours == 0 || colours > (1u << bits) ? (1u << bits) : colours;
        const std::size_t at = kFileHeader + infoSize;
        const std::size_t available = at < size ? (size - at) / layout.paletteEntry : 0;
        // A palette cut short by the end of the file keeps its whole entries only: 100 bytes left
        // at 4 bytes each give 25.
        layout.paletteCount = std::min(layout.paletteCount, available);
        layout.palette = data + at;
    }
    const std::size_t need = RowBytes(layout.width, bits) * static_cast<std::size_t>(layout.height);
    // The offset is tested first so that the subtraction cannot wrap. A 100 x 50 picture at 24
    // bits needs 300 * 50 = 15000 bytes, so with offset 54 the file must have at least 15054.
    if (pixelOffset > size || size - pixelOffset < need) {
        return false;
    }
    DecodeRows(data + pixelOffset, layout, out);
    return true;
}

bool PaneBitmap::ReadFile(const std::string& path, platform::Raster& out) {
    // A file past the picture file bound is refused before anything of it is read.
    std::vector<std::uint8_t> bytes;
    return ReadFileUpTo(path.c_str(), platform::kLargestPictureFileBytes, bytes) == BoundedFileRead::Read &&
           Decode(bytes.data(), bytes.size(), out);
}

bool PaneBitmap::FromRows(const void* pixels, int width, int height, int bits, platform::Raster& out) {
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        (bits != 24 && bits != 32)) {
        return false;
    }
    // The masks stay zero, so 32-bit pixels are read as blue, green, red, and their fourth byte is
    // ignored.
    Layout layout;
    layout.width = width;
    layout.height = height;
    layout.bits = bits;
    DecodeRows(static_cast<const std::uint8_t*>(pixels), layout, out);
    return true;
}

bool PaneBitmap::WriteFile(const std::string& path, const platform::Raster& picture, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || picture.empty()) {
        return false;
    }
    const std::size_t rowBytes = RowBytes(width, 24);
    const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(height);
    // The zero fill supplies the row padding and the header fields not written below, among them
    // the compression, where 0 is kRgb.
    std::vector<std::uint8_t> bytes(kFileHeader + 40 + pixelBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(&bytes[2], static_cast<std::uint32_t>(bytes.size()));
    Put32(&bytes[10], kFileHeader + 40);
    std::uint8_t* info = &bytes[kFileHeader];
    Put32(info, 40);
    Put32(info + 4, static_cast<std::uint32_t>(width));
    // A positive height marks the rows as bottom-up, which the row address in the loop below must
    // match.
    Put32(info + 8, static_cast<std::uint32_t>(height));
    Put16(info + 12, 1);
    Put16(info + 14, 24);
    Put32(info + 20, static_cast<std::uint32_t>(pixelBytes));
    for (int y = 0; y < height; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * picture.height() / height);
        std::uint8_t* row = &bytes[kFileHeader + 40 + static_cast<std::size_t>(height - 1 - y) * rowBytes];
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * picture.width() / width);
            const platform::ColorRef c = picture.pixel(sx, sy);
            row[x * 3] = platform::blueOf(c);
            row[x * 3 + 1] = platform::greenOf(c);
            row[x * 3 + 2] = platform::redOf(c);
        }
    }
    return platform::WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace Panekit
