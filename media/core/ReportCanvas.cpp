/*
 * Provides a bitmap to draw a report on and turns it into a 16-bit BMP file. Drawing happens on a
 * raster with four bytes per pixel; the reduction to 5 bits per colour is done row by row while
 * saving. CreateCanvasDC must succeed before SaveCanvasAsBmp can write, and saving releases the
 * canvas whatever the outcome, so the context pointer handed out earlier is then no longer valid.
 */
#include "media/core/ReportCanvas.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/WholeFile.h"

namespace Avcore {

namespace {

constexpr std::size_t kPathBufferSize = 140;

// Drops the low three bits of the colours and leaves the top bit 0: (255, 128, 0) becomes 31, 16,
// 0, which packs to 0x7E00.
uint16_t ToRgb555(platform::ColorRef color) {
    return static_cast<uint16_t>(((platform::redOf(color) >> 3) << 10) |
                                 ((platform::greenOf(color) >> 3) << 5) | (platform::blueOf(color) >> 3));
}

}  // namespace

platform::DrawingContext* CreateCanvasDC(ReportCanvas& canvas, int width) {
    if (width < 1) {
        return nullptr;
    }
    // A canvas in use is dropped first, so contexts from an earlier call become invalid.
    ReleaseCanvasDC(canvas);
    canvas.header = MakeBmpInfoHeader(width, kReportCanvasHeight, 16);
    canvas.infoContext = std::make_unique<platform::DrawingContext>();
    canvas.memoryContext = std::make_unique<platform::DrawingContext>();
    canvas.section = platform::DrawingContext::createBitmap(width, kReportCanvasHeight);
    if (!canvas.section) {
        ReleaseCanvasDC(canvas);
        return nullptr;
    }
    canvas.memoryContext->selectBitmap(canvas.section);
    // Points into the raster without owning it, so it is valid only as long as section is held.
    canvas.pixels = canvas.section->data();
    return canvas.memoryContext.get();
}

namespace {

bool WriteCanvasBmp(platform::WholeFile& file, const ReportCanvas& canvas) {
    const int width = canvas.header.width;
    const int rowBytes = BmpRowBytes(width, 16);
    unsigned char headers[kBmpHeadersSize];
    WriteBmpFileHeader(headers, static_cast<uint32_t>(rowBytes * kReportCanvasHeight + kBmpHeadersSize));
    std::memcpy(headers + 14, &canvas.header, sizeof(canvas.header));
    if (!file.Write(headers, kBmpHeadersSize)) {
        return false;
    }
    // The row starts as zeros and the loop fills just two bytes per pixel, so the padding at its
    // end stays zero.
    std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes), 0);
    // BMP files with a positive height store the bottom row first.
    for (int y = kReportCanvasHeight - 1; y >= 0; --y) {
        const std::uint8_t* from = canvas.section->data() + static_cast<std::size_t>(y) * canvas.section->stride();
        for (int x = 0; x < width; ++x, from += 4) {
            const uint16_t pixel = ToRgb555(platform::rgb(from[0], from[1], from[2]));
            row[static_cast<std::size_t>(2 * x)] = static_cast<unsigned char>(pixel & 0xFF);
            row[static_cast<std::size_t>(2 * x + 1)] = static_cast<unsigned char>(pixel >> 8);
        }
        if (!file.Write(row.data(), row.size())) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool SaveCanvasAsBmp(const char* path, ReportCanvas& canvas) {
    bool written = false;
    // Paths longer than the buffer are refused rather than cut to another file's name.
    if (path != nullptr && std::strlen(path) < kPathBufferSize && canvas.pixels != nullptr &&
        canvas.section) {
        // The steps stop at the first failure, so Commit runs only after the headers and the rows
        // were written.
        platform::WholeFile file(path);
        written = file.Open() && WriteCanvasBmp(file, canvas) && file.Commit();
    }
    ReleaseCanvasDC(canvas);
    return written;
}

void ReleaseCanvasDC(ReportCanvas& canvas) {
    canvas.memoryContext.reset();
    canvas.infoContext.reset();
    canvas.section.reset();
    canvas.pixels = nullptr;
}

}  // namespace Avcore
