#pragma once
// Picture files of the library, PNG, JPEG or BMP: names without a folder are looked for in the
// library's own folder (the install folder); a file is read again only when it was written since.
//
// A picture read stays while something holds it: a view keeps the pictures its last paint drew
// (PaintScope), and the cache itself keeps the most recently used ones up to `kRecentBytes`. A
// picture no view paints any more goes, and its memory is handed back to the system.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/DrawingContext.h"
#include "platform/Raster.h"

namespace Panekit {

class PictureFiles {
  public:
    using Kept = std::vector<std::shared_ptr<const platform::Raster>>;
    // The cache's own share: a few pictures drawn outside any view's paint (an overlay's marks, a
    // size asked before a picture is shown) are not read again on every draw.
    static constexpr std::size_t kRecentBytes = std::size_t{16} << 20;

    // While one lives, the pictures loaded on its thread are noted; when it ends they replace what
    // `kept` held, so a view that paints within one holds what it showed last and lets go of the
    // rest. Scopes nest (the innermost notes).
    class PaintScope {
      public:
        explicit PaintScope(Kept& kept);
        ~PaintScope();
        PaintScope(const PaintScope&) = delete;
        PaintScope& operator=(const PaintScope&) = delete;
        void Note(const std::shared_ptr<const platform::Raster>& picture);

      private:
        Kept& kept_;
        Kept drawn_;
        PaintScope* outer_;
    };

    // The picture, or null when the file is missing or is not a picture.
    static std::shared_ptr<const platform::Raster> Load(const std::string& name);
    // Where a name is looked for.
    static std::string PathOf(const std::string& name);
    // The bytes of the pictures the cache itself keeps, and of every picture read that something
    // still holds.
    static std::size_t RecentBytes();
    static std::size_t LiveBytes();
    // Reads a PNG, JPEG or BMP file (told apart by its first bytes) afresh; false when it is none
    // or longer than the picture file bound (refused before it is read).
    static bool Read(const std::string& path, platform::Raster& out, bool* jpeg = nullptr);
    // Writes the picture as JPEG or PNG.
    static bool Write(const std::string& path, const platform::Raster& picture, bool jpeg);
};

// Draws `picture` scaled into (x, y, w, h) of the context; transparent pixels are skipped.
void DrawPicture(platform::DrawingContext& dc, const platform::Raster& picture, int x, int y, int w, int h);

}  // namespace Panekit
