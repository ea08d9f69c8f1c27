#pragma once
// Picture files of the library, PNG, JPEG or BMP: names without a folder are looked for in the
// library's own folder (the install folder); a file is read again only when it was written since.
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
    // Reads a PNG, JPEG or BMP file (told apart by its first bytes) afresh; false when it is none.
    static bool Read(const std::string& path, platform::Raster& out, bool* jpeg = nullptr);
    // Writes the picture as JPEG or PNG.
    static bool Write(const std::string& path, const platform::Raster& picture, bool jpeg);
};

// Draws `picture` scaled into (x, y, w, h) of the context; transparent pixels are skipped.
void DrawPicture(platform::DrawingContext& dc, const platform::Raster& picture, int x, int y, int w, int h);

}  // namespace Panekit
