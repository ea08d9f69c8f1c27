#include "sdkshelf/panekit/PictureFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>
#include <vector>

#include "platform/DrawingContext.h"
#include "platform/ModulePath.h"
#include "platform/WholeFile.h"
#include "sdkshelf/panekit/PaneBitmap.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace Panekit {

namespace {

// What tells a changed file from the one read before: its size and its last write.
using FileStamp = std::tuple<std::uintmax_t, std::filesystem::file_time_type>;

bool StampOf(const std::string& path, FileStamp& stamp) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) {
        return false;
    }
    stamp = FileStamp{size, written};
    return true;
}

}  // namespace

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
    struct Cached {
        FileStamp stamp;
        std::shared_ptr<const platform::Raster> picture;
    };
    static std::mutex mutex;
    static std::map<std::string, Cached> cache;
    const std::string path = PathOf(name);
    FileStamp stamp;
    if (!StampOf(path, stamp)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex);
    auto found = cache.find(path);
    // A file written again (a new snapshot under the same name) is read again.
    if (found != cache.end() && found->second.stamp == stamp) {
        return found->second.picture;
    }
    auto picture = std::make_shared<platform::Raster>();
    if (!Read(path, *picture)) {
        // A missing or unreadable file is not cached: it may be written later.
        return nullptr;
    }
    cache[path] = Cached{stamp, picture};
    return picture;
}

bool PictureFiles::Read(const std::string& path, platform::Raster& out, bool* jpeg) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    const bool isJpeg = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    if (jpeg != nullptr) {
        *jpeg = isJpeg;
    }
    if (bytes.size() > 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return PaneBitmap::Decode(bytes.data(), bytes.size(), out);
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
    return !bytes.empty() && platform::WriteWholeFile(path, bytes.data(), bytes.size());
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
