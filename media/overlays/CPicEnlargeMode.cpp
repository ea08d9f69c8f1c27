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

bool CPicEnlargeMode::ApplyRegion(float left, float top, float right, float bottom, int gridWidth, int gridHeight,
                                  bool) {
    return left >= 0 && top >= 0 && right <= static_cast<float>(gridWidth) && bottom <= static_cast<float>(gridHeight);
}

bool CPicEnlargeMode::MarkerPictureSize(int& width, int& height) {
    width = pictureWidth_;
    height = pictureHeight_;
    return true;
}

bool CPicEnlargeMode::SetPictureSource(const char* name) {
    sourceName_ = name == nullptr ? "" : name;
    std::unique_ptr<IPictureSource> source(
        CPictureSourceFactory().Create(sourceName_, &context_, nodeIndex_, loginHandle_, channel_));
    if (!source) {
        return false;
    }
    const char* folder =
        customer_ && !customer_->GetStoragePath.empty() ? customer_->GetStoragePath("LiveSnapshot") : nullptr;
    if (folder == nullptr || *folder == '\0') {
        picturePath_.clear();
        return false;
    }
    const char* separator = files_ && !files_->GetRootPath.empty() ? files_->GetRootPath() : nullptr;
    const std::string path = std::string(folder) + (separator == nullptr ? "" : separator) + "tempPicture";
    int width = 0;
    int height = 0;
    if (!source->Fetch(path.c_str(), width, height)) {
        picturePath_.clear();
        return false;
    }
    pictureWidth_ = width;
    pictureHeight_ = height;
    picturePath_ = path;
    return true;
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
    if (u.x == t.x || u.y == t.y) {
        return false;
    }
    const float sx = static_cast<float>(width) / (u.x - t.x);
    const float sy = static_cast<float>(height) / (u.y - t.y);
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
