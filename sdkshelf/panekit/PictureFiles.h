#pragma once
// Picture files of the library: names without a folder are looked for in the library's own folder
// (the install folder); each file is read once.
#include <memory>
#include <string>

#include "platform/DrawingContext.h"
#include "platform/Raster.h"

namespace Panekit {

class PictureFiles {
  public:
    // The picture, or null when the file is missing or is not a picture.
    static std::shared_ptr<const platform::Raster> Load(const std::string& name);
    // Where a name is looked for.
    static std::string PathOf(const std::string& name);
};

// Draws `picture` scaled into (x, y, w, h) of the context; transparent pixels are skipped.
void DrawPicture(platform::DrawingContext& dc, const platform::Raster& picture, int x, int y, int w, int h);

}  // namespace Panekit
