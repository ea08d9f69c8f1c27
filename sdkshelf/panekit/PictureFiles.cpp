/*
 * Turns picture names into decoded pictures shared between callers, and draws them scaled. Load
 * resolves the name, stamps the file, asks the cache and decodes only on a miss. The cache holds
 * weak references by path plus strong ones for a bounded recent share, both guarded by one mutex.
 * A paint scope collects what its thread loads through a thread-local pointer, so it must be open
 * before the loads it should hold. Read and Write go straight to the file and leave the cache
 * alone.
 */
#include "sdkshelf/panekit/PictureFiles.h"

#include <atomic>
#include <filesystem>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>
#include <vector>

#include "platform/DrawingContext.h"
#include "platform/FileUtf8.h"
#include "platform/FreedMemory.h"
#include "platform/KeptForTheProcess.h"
#include "platform/ModulePath.h"
#include "platform/PictureBound.h"
#include "platform/StaticTls.h"
#include "platform/WholeFile.h"
#include "sdkshelf/panekit/PaneBitmap.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace Panekit {

namespace {

// What tells a changed file from the one read before: its size and its last write.
using FileStamp = std::tuple<std::uintmax_t, std::filesystem::file_time_type>;

// Uses the error-code overloads, so a missing file gives false instead of an exception. The stamp
// is assigned only once both queries have succeeded.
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

// Only a leading slash, after backslashes are turned, keeps a path as it is. For example,
// "img\a.png" becomes the library's folder plus "/img/a.png".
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
    // The address of a static in this code identifies the module that contains it, so the folder
    // is the library's own even when a program elsewhere loaded it.
    static const int anchor = 0;
    return platform::ModulePath::folderOfAddress(&anchor) + "/" + path;
}

namespace {

PP_THREAD_LOCAL PictureFiles::PaintScope* tCurrentScope = nullptr;

// Below this a picture's memory goes back with the allocator's own rhythm.
constexpr std::size_t kReturnedBytes = std::size_t{1} << 20;

std::size_t BytesOf(const platform::Raster& picture) {
    return picture.stride() * static_cast<std::size_t>(picture.height());
}

// Every picture read that something holds, by path, and the cache's own share, most recent first.
class PictureCache {
  public:
    using Picture = std::shared_ptr<const platform::Raster>;

    static PictureCache& Instance() {
        // Kept for the process: views of other libraries may still hold pictures at its exit.
        static PictureCache* cache = platform::KeptForTheProcess(new PictureCache());
        return *cache;
    }

    // The picture read before from an unchanged file, or null.
    Picture Find(const std::string& path, const FileStamp& stamp, PictureFiles::Kept& released) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(path);
        // An entry with an old stamp is left in place here; the Add that follows a successful read
        // overwrites it.
        if (found == entries_.end() || found->second.stamp != stamp) {
            return nullptr;
        }
        // The entry holds only a weak reference, so this can be null although the path and stamp
        // match. The caller then reads the file again.
        Picture picture = found->second.picture.lock();
        if (picture) {
            KeepRecent(path, picture, released);
        }
        return picture;
    }

    void Add(const std::string& path, const FileStamp& stamp, const Picture& picture,
             PictureFiles::Kept& released) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Sweeps out entries whose pictures are gone, so the map doesn't grow with each path ever
        // loaded.
        for (auto entry = entries_.begin(); entry != entries_.end();) {
            entry = entry->second.picture.expired() ? entries_.erase(entry) : std::next(entry);
        }
        entries_[path] = Entry{stamp, picture};
        KeepRecent(path, picture, released);
    }

    std::size_t RecentBytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return recentBytes_;
    }

    static std::atomic<std::size_t>& LiveBytes() {
        static std::atomic<std::size_t> bytes{0};
        return bytes;
    }

    // A picture whose last holder lets it go hands its memory back to the system.
    static Picture Own(std::unique_ptr<platform::Raster> picture) {
        const std::size_t bytes = BytesOf(*picture);
        // Counted before the shared pointer is built: if its control block can't be allocated, the
        // deleter still runs and subtracts the same amount.
        LiveBytes().fetch_add(bytes);
        return Picture(picture.release(), [bytes](const platform::Raster* gone) {
            delete gone;
            LiveBytes().fetch_sub(bytes);
            if (bytes >= kReturnedBytes) {
                platform::ReturnFreedMemory();
            }
        });
    }

  private:
    struct Entry {
        FileStamp stamp;
        std::weak_ptr<const platform::Raster> picture;
    };

    // Moves the picture to the front of the cache's share, which lets the least recent go past
    // its bound (into `released`, freed after the lock).
    void KeepRecent(const std::string& path, const Picture& picture, PictureFiles::Kept& released) {
        for (auto item = recent_.begin(); item != recent_.end(); ++item) {
            if (item->first == path) {
                // The size must be taken off before the move below, which leaves the item's
                // pointer null.
                recentBytes_ -= BytesOf(*item->second);
                released.push_back(std::move(item->second));
                recent_.erase(item);
                break;
            }
        }
        const std::size_t bytes = BytesOf(*picture);
        // A picture over the bound would push out everything else and still not fit, so it lives
        // only through its other holders. One of exactly 16 MiB is kept. Any older item for this
        // path has already been dropped.
        if (bytes > PictureFiles::kRecentBytes) {
            return;
        }
        recent_.emplace_front(path, picture);
        recentBytes_ += bytes;
        // Ends before the list is empty, because the new front item fits by itself. With 7 and 6
        // MiB held and 8 added, the total of 21 drops the last item; if that is the 7, 14 remain.
        while (recentBytes_ > PictureFiles::kRecentBytes) {
            recentBytes_ -= BytesOf(*recent_.back().second);
            released.push_back(std::move(recent_.back().second));
            recent_.pop_back();
        }
    }

    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::list<std::pair<std::string, Picture>> recent_;
    std::size_t recentBytes_ = 0;
};

}  // namespace

PictureFiles::PaintScope::PaintScope(Kept& kept) : kept_(kept), outer_(tCurrentScope) {
    tCurrentScope = this;
}

// Scopes must end in reverse order on the thread that opened them, or the pointer restored is
// wrong. After the swap the previous paint's pictures sit in the scope's own list and go with it,
// so a picture drawn in both paints is never without a holder.
PictureFiles::PaintScope::~PaintScope() {
    tCurrentScope = outer_;
    kept_.swap(drawn_);
}

void PictureFiles::PaintScope::Note(const std::shared_ptr<const platform::Raster>& picture) {
    for (const auto& drawn : drawn_) {
        if (drawn == picture) {
            return;
        }
    }
    drawn_.push_back(picture);
}

std::shared_ptr<const platform::Raster> PictureFiles::Load(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    const std::string path = PathOf(name);
    FileStamp stamp;
    // Stamped before reading: if the file is written in between, the cache keeps the older stamp
    // and the next Load reads again.
    if (!StampOf(path, stamp)) {
        return nullptr;
    }
    Kept released;  // let go after the cache's lock
    PictureCache& cache = PictureCache::Instance();
    // A file written again (a new snapshot under the same name) is read again.
    std::shared_ptr<const platform::Raster> picture = cache.Find(path, stamp, released);
    // No lock is held while decoding, so two threads may read the same file at once; the later Add
    // replaces the earlier entry and both pictures stay valid for their holders.
    if (!picture) {
        auto read = std::make_unique<platform::Raster>();
        if (!Read(path, *read)) {
            // A missing or unreadable file is not cached: it may be written later.
            return nullptr;
        }
        picture = PictureCache::Own(std::move(read));
        cache.Add(path, stamp, picture, released);
    }
    if (tCurrentScope != nullptr) {
        tCurrentScope->Note(picture);
    }
    return picture;
}

std::size_t PictureFiles::RecentBytes() {
    return PictureCache::Instance().RecentBytes();
}

std::size_t PictureFiles::LiveBytes() {
    return PictureCache::LiveBytes().load();
}

bool PictureFiles::Read(const std::string& path, platform::Raster& out, bool* jpeg) {
    std::vector<uint8_t> bytes;
    if (ReadFileUpTo(path.c_str(), platform::kLargestPictureFileBytes, bytes) != BoundedFileRead::Read) {
        return false;
    }
    // The size test comes first, so the bytes are not indexed in a file too short to have them.
    const bool isJpeg = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    if (jpeg != nullptr) {
        *jpeg = isJpeg;
    }
    if (bytes.size() > 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return PaneBitmap::Decode(bytes.data(), bytes.size(), out);
    }
    if (!isJpeg) {
        // The PNG reader reads the file itself, a row at a time.
        std::vector<uint8_t>().swap(bytes);
        return platform::Raster::loadPng(path, out);
    }
    // Decoded straight into the picture's own pixels.
    platform::Raster picture;
    // Captures the picture by reference and allocates it when the decoder reports the size. The
    // caller's output is replaced only after decoding succeeds.
    const auto rowsFor = [&picture](int width, int height) {
        picture = platform::Raster(width, height);
        return picture.data();
    };
    if (!Streamformat::JpegCodec::DecodeRgba(bytes.data(), bytes.size(), rowsFor)) {
        return false;
    }
    out = std::move(picture);
    return true;
}

bool PictureFiles::Write(const std::string& path, const platform::Raster& picture, bool jpeg) {
    if (!jpeg) {
        return picture.savePng(path);
    }
    Streamformat::Picture rgb(picture.width(), picture.height(), Streamformat::Rgb{0, 0, 0});
    // Filled as tightly packed rows of three bytes per pixel; alpha is dropped.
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
    // An empty encoding counts as failure, and nothing is written.
    return !bytes.empty() && platform::WriteWholeFile(path, bytes.data(), bytes.size());
}

void DrawPicture(platform::DrawingContext& dc, const platform::Raster& picture, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0 || picture.empty() || dc.target() == nullptr) {
        return;
    }
    platform::Raster& target = *dc.target();
    for (int row = 0; row < h; ++row) {
        // Nearest-pixel sampling, widened so the product can't overflow an int. For a height of
        // 100 drawn into 40 rows, row 39 takes source row 97; the result stays below the height
        // because row is below h.
        const int sy = static_cast<int>(static_cast<long long>(row) * picture.height() / h);
        for (int column = 0; column < w; ++column) {
            const int sx = static_cast<int>(static_cast<long long>(column) * picture.width() / w);
            // Alpha is a cut-off, not a blend: 127 leaves the target pixel alone, 128 replaces it.
            if (picture.alpha(sx, sy) < 128) {
                continue;
            }
            target.setPixel(x + column, y + row, picture.pixel(sx, sy));
        }
    }
}

}  // namespace Panekit
