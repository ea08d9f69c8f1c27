/*
 * Holds a raster together with a drawing context over it, so that pictures and shapes gather in
 * one place before they are painted or saved.
 */
#pragma once
// An off-screen image of its own raster, transparent until drawn on.
#include <memory>

#include "platform/DrawingContext.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Panekit {

class PaneVirtualImage final : public IVirtualImage {
  public:
    PaneVirtualImage(int width, int height);

    void DrawText(wpPoint point, const wpPen* pen, const char* text, int flag) override;
    bool DrawBitmap(const void* pixels, int width, int height, int bits, int reserved,
                    wpRect destination) override;
    bool DrawImage(const char* path, wpRect destination, int* sourceX, int* sourceY) override;
    bool PaintTo(HDC dc) override;
    bool SaveToFile(const char* path, int width, int height) override;
    void MeasureText(const wpPen* pen, const char* text, float* width, float* height) override;
    void FillLegendBox(wpRect rect) override;
    void DrawLine(wpPoint from, wpPoint to, int style, float width, wpColor color) override;
    void DrawRectangle(wpPoint corner, wpPoint opposite, int width, float reserved, wpColor color) override;

    // The reference is to the live raster: later drawing shows through it, and it must not outlive
    // the image.
    const platform::Raster& raster() const { return *bitmap_; }

  private:
    // Must stay declared before dc_: members are initialised in this order, and the constructor
    // builds dc_ from bitmap_.
    std::shared_ptr<platform::Raster> bitmap_;
    platform::DrawingContext dc_;
};

}  // namespace Panekit
