#include "sdkshelf/panekit/PictureFiles.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "platform/DrawingContext.h"
#include "platform/ModulePath.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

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
    if (Read(path, *picture)) {
        loaded = picture;
    }
    // A missing file is not cached: it may be installed later.
    if (loaded) {
        cache.emplace(path, loaded);
    }
    return loaded;
}

bool PictureFiles::Read(const std::string& path, platform::Raster& out, bool* jpeg) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    const bool isJpeg = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    if (jpeg != nullptr) {
        *jpeg = isJpeg;
    }
    if (!isJpeg) {
        return platform::Raster::loadPng(path, out);
    }
    Streamformat::Picture picture;
    if (!Streamformat::JpegCodec::Decode(bytes.data(), bytes.size(), picture)) {
        return false;
    }
    out = platform::Raster(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const Streamformat::Rgb rgb = picture.PixelAt(x, y);
            out.setPixel(x, y, platform::rgb(rgb.r, rgb.g, rgb.b));
        }
    }
    return true;
}

bool PictureFiles::Write(const std::string& path, const platform::Raster& picture, bool jpeg) {
    if (!jpeg) {
        return picture.savePng(path);
    }
    Streamformat::Picture rgb(picture.width(), picture.height(), Streamformat::Rgb{0, 0, 0});
    uint8_t* to = rgb.Pixels().data();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x, to += 3) {
            const platform::ColorRef colour = picture.pixel(x, y);
            to[0] = platform::redOf(colour);
            to[1] = platform::greenOf(colour);
            to[2] = platform::blueOf(colour);
        }
    }
    const std::vector<uint8_t> bytes = Streamformat::JpegCodec::Encode(rgb, 90);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(file);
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
