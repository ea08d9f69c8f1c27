/*
 * Draws a caption over a picture file on an off-screen image and saves the result. SetSource must
 * come first, as it stores the file and the JSON that holds the caption. Fetch then calls Prepare,
 * which makes the image and gathers everything into a Captioning, and Write, which draws and saves
 * from that alone.
 */
#include "media/overlays/CPictureFromPicture.h"

#include <json/json.h>

#include <memory>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr float kCaptionSize = 116.0f;
constexpr float kCaptionMargin = 30.0f;

}  // namespace

CPictureFromPicture::CPictureFromPicture(const ComponentContext* context, int nodeIndex) : nodeIndex_(nodeIndex) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

bool CPictureFromPicture::SetSource(const char* file, const char* param) {
    // Null becomes an empty string; an empty param later makes Prepare fail for want of a caption.
    file_ = file == nullptr ? "" : file;
    param_ = param == nullptr ? "" : param;
    return true;
}

bool CPictureFromPicture::Fetch(const char* path, int& width, int& height) {
    Captioning captioning;
    return path != nullptr && Prepare(width, height, captioning) && Write(captioning, path);
}

bool CPictureFromPicture::Prepare(int width, int height, Captioning& out) {
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(nodeIndex_, nullptr) : nullptr;
    if (render == nullptr) {
        return false;
    }
    Json::Value settings;
    // The type is tested before the text is read, and both before an image is created, so a source
    // without a caption costs no image.
    if (!Foundation::ParseJson(param_, settings) || !settings.isObject() || !settings["osd"].isString() ||
        settings["osd"].asString().empty()) {
        return false;
    }
    // Replaces whatever the caller's Captioning held, including an earlier image, before
    // CreateVirtualImage fills the new one.
    out = Captioning{nullptr, file_, settings["osd"].asString(), width, height};
    return render->CreateVirtualImage(&out.image, width, height) && out.image;
}

bool CPictureFromPicture::Write(const Captioning& captioning, const std::string& path) {
    Panekit::IVirtualImage& image = *captioning.image;
    const float width = static_cast<float>(captioning.width);
    int a = 0;
    int b = 0;
    // The picture is stretched to the whole image and drawn before the caption, which would
    // otherwise be covered. The two values filled here are passed on to SaveToFile.
    if (!image.DrawImage(captioning.file.c_str(), wpRect{0, 0, width, static_cast<float>(captioning.height)}, &a,
                         &b)) {
        return false;
    }
    Panekit::wpPen pen{255.0f, 255.0f, 255.0f, 1.0f, kCaptionSize, {}};
    float tw = 0;
    float th = 0;
    image.MeasureText(&pen, captioning.osd.c_str(), &tw, &th);
    // The measured width sets the left edge so that the text ends 30 short of the right side: in
    // an image 1920 wide, a caption 400 wide starts at 1490.
    image.DrawText(Panekit::wpPoint{width - tw - kCaptionMargin, kCaptionMargin}, &pen, captioning.osd.c_str(), 0);
    return image.SaveToFile(path.c_str(), a, b);
}

}  // namespace Avcore
