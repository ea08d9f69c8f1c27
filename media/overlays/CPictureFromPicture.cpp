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
    file_ = file == nullptr ? "" : file;
    param_ = param == nullptr ? "" : param;
    return true;
}

bool CPictureFromPicture::Fetch(const char* path, int& width, int& height) {
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(nodeIndex_, nullptr) : nullptr;
    if (render == nullptr || path == nullptr) {
        return false;
    }
    Json::Value settings;
    if (!Foundation::ParseJson(param_, settings) || !settings.isObject() || !settings["osd"].isString() ||
        settings["osd"].asString().empty()) {
        return false;
    }
    const std::string osd = settings["osd"].asString();
    std::shared_ptr<Panekit::IVirtualImage> image;
    if (!render->CreateVirtualImage(&image, width, height) || !image) {
        return false;
    }
    int a = 0;
    int b = 0;
    const bool ok = image->DrawImage(file_.c_str(),
                                     wpRect{0, 0, static_cast<float>(width), static_cast<float>(height)}, &a, &b);
    if (ok) {
        Panekit::wpPen pen{255.0f, 255.0f, 255.0f, 1.0f, kCaptionSize, {}};
        float tw = 0;
        float th = 0;
        image->MeasureText(&pen, osd.c_str(), &tw, &th);
        image->DrawText(Panekit::wpPoint{static_cast<float>(width) - tw - kCaptionMargin, kCaptionMargin}, &pen,
                        osd.c_str(), 0);
        image->SaveToFile(path, a, b);
    }
    return ok;
}

}  // namespace Avcore
