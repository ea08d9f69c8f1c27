#include "sdkshelf/panekit/PictureFiles.h"

#include <map>
#include <mutex>

#include "platform/DrawingContext.h"
#include "platform/ModulePath.h"

namespace Panekit {

std::string PictureFiles::PathOf(const std::string& name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    static const int anchor = 0;
    return platform::ModulePath::folderOfAddress(&anchor) + "/" + path;
}

std::shared_ptr<const platform::Raster> PictureFiles::Load(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const platform::Raster>> cache;
    const std::string path = PathOf(name);
    std::lock_guard<std::mutex> lock(mutex);
    auto found = cache.find(path);
    if (found != cache.end()) {
        return found->second;
    }
    auto picture = std::make_shared<platform::Raster>();
    std::shared_ptr<const platform::Raster> loaded;
    if (platform::Raster::loadPng(path, *picture)) {
        loaded = picture;
    }
    // A missing file is not cached: it may be installed later.
    if (loaded) {
        cache.emplace(path, loaded);
    }
    return loaded;
}

void DrawPicture(platform::DrawingContext& dc, const platform::Raster& picture, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0 || picture.empty() || dc.target() == nullptr) {
        return;
    }
    platform::Raster& target = *dc.target();
    for (int row = 0; row < h; ++row) {
        const int sy = static_cast<int>(static_cast<long long>(row) * picture.height() / h);
        for (int column = 0; column < w; ++column) {
            const int sx = static_cast<int>(static_cast<long long>(column) * picture.width() / w);
            if (picture.alpha(sx, sy) < 128) {
                continue;
            }
            target.setPixel(x + column, y + row, picture.pixel(sx, sy));
        }
    }
}

}  // namespace Panekit
