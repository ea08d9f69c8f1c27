/*
 * Builds each of the panorama's files completely in memory and passes it to
 * platform::WriteWholeFile in one call, whose answer the writer returns. The picture is assembled
 * byte by byte as a BMP, while the two text files are rendered from the same list of placed
 * pictures. Nothing is kept between calls and sizes are not checked here, so the caller must pass
 * at least width * height pixels.
 */
#include "sdkshelf/seamweave/SeamweaveFiles.h"

#include "platform/WholeFile.h"

namespace Seamweave {

namespace {

// Low byte first, as BMP requires, whatever the byte order of the machine: 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool WriteText(const std::string& path, const std::string& text) {
    return platform::WriteWholeFile(path, text.data(), text.size());
}

}  // namespace

bool WriteGreyBmp(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height) {
    // Rounds up to a multiple of 4: a width of 150 gives 152, and 152 stays 152.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) & ~3u;
    // File header, info header and 256 palette entries of four bytes: the pixels start at 1078.
    const std::uint32_t dataOffset = 14 + 40 + 256 * 4;
    const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> out;
    out.reserve(dataOffset + dataSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, dataOffset + dataSize);
    Put32(out, 0);
    Put32(out, dataOffset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    // One colour plane, then 8 bits per pixel.
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);  // no compression
    Put32(out, dataSize);
    // Horizontal and vertical resolution in pixels per metre.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 256);
    Put32(out, 256);
    // Entry g is blue, green and red all equal to g plus a reserved zero, so a pixel's value is
    // its grey level.
    for (std::uint32_t g = 0; g < 256; ++g) {
        out.push_back(static_cast<std::uint8_t>(g));
        out.push_back(static_cast<std::uint8_t>(g));
        out.push_back(static_cast<std::uint8_t>(g));
        out.push_back(0);
    }
    // A positive height in the header means that the bottom row comes first.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        out.insert(out.end(), row, row + width);
        out.insert(out.end(), stride - static_cast<std::uint32_t>(width), 0);
    }
    return platform::WriteWholeFile(path, out.data(), out.size());
}

bool WriteProjectFile(const std::string& path, const std::vector<PlacedPicture>& pictures, int width, int height) {
    std::string text = "# panorama project\n";
    text += "p w" + std::to_string(width) + " h" + std::to_string(height) + " n\"pano.bmp\"\n";
    for (const PlacedPicture& p : pictures) {
        // The vertical offset is fixed at 0 because pictures are top-aligned. A 50x60 picture at
        // 100 with third value 1 gives "i w50 h60 x100 y0 c1".
        text += "i w" + std::to_string(p.width) + " h" + std::to_string(p.height) + " x" + std::to_string(p.offsetX) +
                " y0 c" + std::to_string(p.third) + "\n";
    }
    return WriteText(path, text);
}

bool WriteConfigFile(const std::string& path, const std::vector<PlacedPicture>& pictures, int width, int height) {
    std::string text = "panorama " + std::to_string(width) + " " + std::to_string(height) + "\n";
    text += "images " + std::to_string(pictures.size()) + "\n";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const PlacedPicture& p = pictures[i];
        text += "image " + std::to_string(i) + " size " + std::to_string(p.width) + " " + std::to_string(p.height) +
                " offset " + std::to_string(p.offsetX) + " 0\n";
    }
    return WriteText(path, text);
}

}  // namespace Seamweave
