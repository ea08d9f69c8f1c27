#pragma once
// The memory canvas on which reports are drawn (width x 700 pixels, 16 bits per pixel) and saved
// as a BMP file.
#include <memory>

#include "media/core/BmpHeaders.h"
#include "platform/DrawingContext.h"
#include "platform/Raster.h"

namespace Avcore {

constexpr int kReportCanvasHeight = 700;

struct ReportCanvas {
    BmpInfoHeader header{};
    std::unique_ptr<platform::DrawingContext> infoContext;
    std::unique_ptr<platform::DrawingContext> memoryContext;
    std::shared_ptr<platform::Raster> section;
    unsigned char* pixels = nullptr;
};

// The memory context to draw on; null for a width below 1.
platform::DrawingContext* CreateCanvasDC(ReportCanvas& canvas, int width);
// Writes the canvas as a 16-bit BMP (5 bits per colour, rows padded to four bytes) through
// the whole-file writer (the earlier file stays as it was on failure), then releases it. True when the
// whole file was written.
bool SaveCanvasAsBmp(const char* path, ReportCanvas& canvas);
void ReleaseCanvasDC(ReportCanvas& canvas);

}  // namespace Avcore
