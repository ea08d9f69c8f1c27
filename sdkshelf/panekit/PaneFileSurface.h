#pragma once
// Texts onto a bitmap file: Open reads the file, DrawText draws into the picture, Close writes it
// back as a 24-bit file of the surface's size.
#include <string>
#include <utility>

#include "platform/Raster.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Panekit {

class PaneFileSurface final : public IFileSurface {
  public:
    PaneFileSurface(std::string path, int width, int height)
        : path_(std::move(path)), width_(width), height_(height) {}

    bool Open() override;
    bool Close() override;
    void DrawText(const char* text, wpPoint point, const wpPen* pen) override;

  private:
    std::string path_;
    int width_;
    int height_;
    bool open_ = false;
    platform::Raster picture_;
};

}  // namespace Panekit
