/*
 * Has a still picture fetched into a temporary file and paints the chosen region of it, enlarged,
 * over the window. A fetch either blocks the caller or reports back through a callback, and a
 * result that still counts goes through KeepPicture. DrawEnlarged reads the path kept there, so an
 * empty path means nothing is drawn. The counter fetches_ lets a newer request outdate an older
 * one, and alive_ tells a late callback that the mode has gone.
 */
#include "media/overlays/CPicEnlargeMode.h"

#include <memory>

#include "framework/ComponentHelpers.h"
#include "media/overlays/CPictureSourceFactory.h"

namespace Avcore {

CPicEnlargeMode::CPicEnlargeMode(const ComponentContext* context, int nodeIndex, int loginHandle, int channel)
    : CEnlargeMode(context, nodeIndex), loginHandle_(loginHandle), channel_(channel) {
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
}

// Only checks the bounds and stores nothing. The edges count as inside: on a grid 100 wide, a
// right of 100 passes and 101 does not.
bool CPicEnlargeMode::ApplyRegion(float left, float top, float right, float bottom, int gridWidth,
                                  int gridHeight, bool) {
    return left >= 0 && top >= 0 && right <= static_cast<float>(gridWidth) &&
           bottom <= static_cast<float>(gridHeight);
}

// Gives the size of the last picture kept, 0 by 0 before the first. A failed fetch leaves it
// unchanged, since KeepPicture then clears only the path.
bool CPicEnlargeMode::MarkerPictureSize(int& width, int& height) {
    width = pictureWidth_;
    height = pictureHeight_;
    return true;
}

CPicEnlargeMode::~CPicEnlargeMode() {
    alive_->store(false);
}

std::string CPicEnlargeMode::PicturePathToWrite() const {
    const char* folder =
        customer_ && !customer_->GetStoragePath.empty() ? customer_->GetStoragePath("LiveSnapshot") : nullptr;
    if (folder == nullptr || *folder == '\0') {
        return {};
    }
    const char* separator = files_ && !files_->GetRootPath.empty() ? files_->GetRootPath() : nullptr;
    return std::string(folder) + (separator == nullptr ? "" : separator) + "tempPicture";
}

void CPicEnlargeMode::KeepPicture(bool fetched, const std::string& path, int width, int height) {
    if (!fetched) {
        picturePath_.clear();
        return;
    }
    pictureWidth_ = width;
    pictureHeight_ = height;
    picturePath_ = path;
}

bool CPicEnlargeMode::SetPictureSource(const char* name) {
    sourceName_ = name == nullptr ? "" : name;
    // Counted before the source is even looked up, so a callback still pending from an earlier
    // request no longer matches and cannot replace this result.
    ++fetches_;
    std::unique_ptr<IPictureSource> source(
        CPictureSourceFactory().Create(sourceName_, &context_, nodeIndex_, loginHandle_, channel_));
    if (!source) {
        return false;
    }
    const std::string path = PicturePathToWrite();
    int width = 0;
    int height = 0;
    const bool fetched = !path.empty() && source->Fetch(path.c_str(), width, height);
    KeepPicture(fetched, path, width, height);
    return fetched;
}

void CPicEnlargeMode::SetPictureSourceLater(const char* name, const Partsdeck::DeviceCallAlive& alive,
                                            std::function<void(bool)> answer) {
    sourceName_ = name == nullptr ? "" : name;
    const unsigned fetch = ++fetches_;
    std::shared_ptr<IPictureSource> source(
        CPictureSourceFactory().Create(sourceName_, &context_, nodeIndex_, loginHandle_, channel_));
    const std::string path = PicturePathToWrite();
    if (!source || path.empty()) {
        // An unknown source name leaves the picture already kept in place; a known source without
        // a folder to write to drops it.
        if (source) {
            picturePath_.clear();
        }
        answer(false);
        return;
    }
    // The source stays until its picture is back; the mode may have gone by then (its player closed).
    auto done = [this, mode = alive_, fetch, source, path, answer](bool fetched, int width, int height) {
        // Has to come before any use of a member: the callback holds its own share of the flag,
        // while the mode itself may already be destroyed.
        if (!mode->load()) {
            answer(false);
            return;
        }
        // If request 1 comes back after request 2 was made, 1 differs from 2, so its picture is
        // not kept and its caller gets false.
        if (fetch == fetches_) {
            KeepPicture(fetched, path, width, height);
        }
        answer(fetched && fetch == fetches_);
    };
    source->FetchLater(path.c_str(), alive, std::move(done));
}

bool CPicEnlargeMode::DrawEnlarged(int, long, HDC dc) {
    Panekit::IWindowRender* render = RenderOf(dc);
    const std::string path = picturePath_;
    if (render == nullptr || path.empty()) {
        return false;
    }
    const wpRect clip = ScreenRect();
    const int width = static_cast<int>(RectWidth(clip));
    const int height = static_cast<int>(RectHeight(clip));
    const wpRect region = region_;
    const wpPoint t = ScalePointRounded(wpPoint{region.left, region.top}, width, height, 8191, 8191);
    const wpPoint u = ScalePointRounded(wpPoint{region.right, region.bottom}, width, height, 8191, 8191);
    // A region that scales to no width or no height would make the divisions below divide by zero.
    if (u.x == t.x || u.y == t.y) {
        return false;
    }
    const float sx = static_cast<float>(width) / (u.x - t.x);
    const float sy = static_cast<float>(height) / (u.y - t.y);
    // The whole picture is stretched so that the region just fills the window. With a window 800
    // wide at left 0 and a region from 200 to 600, sx is 2 and the picture spans -400 to 1200,
    // which puts 200 at 0 and 600 at 800.
    wpRect destination{sx * (clip.left - t.x), sy * (clip.top - t.y), 0, 0};
    destination.right = destination.left + static_cast<float>(width) * sx;
    destination.bottom = destination.top + static_cast<float>(height) * sy;
    std::shared_ptr<Panekit::IVirtualImage> image;
    if (render->CreateVirtualImage(&image, width, height) && image) {
        int a = 0;
        int b = 0;
        image->DrawImage(path.c_str(), destination, &a, &b);
        image->PaintTo(dc);
    }
    DrawBandAndMarker(*render, dc, clip);
    return true;
}

}  // namespace Avcore
