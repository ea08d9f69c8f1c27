/*
 * Gives renderers their shared base: construction copies the context and looks up the display
 * service through that copy, SurfaceOf asks the service for a surface at each call, and the rest
 * is rectangle arithmetic.
 */
#include "media/overlays/IMediaRender.h"

#include <algorithm>
#include <cmath>

#include "framework/ComponentHelpers.h"

namespace Avcore {

IMediaRender::IMediaRender(const ComponentContext* context) {
    // A null context leaves the zeroed default, and the lookup below still runs with it.
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

IMediaRender::~IMediaRender() = default;

wpRect IMediaRender::GetTextRect(const wpRect& rect) {
    return TextRectOf(rect);
}

wpRect IMediaRender::TextRectOf(const wpRect& rect) {
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    // A rectangle of 200 x 100 at the origin gives left 0, top 30, right 100, bottom 78.
    return wpRect{rect.left, rect.top + 0.3f * height, rect.left + 0.5f * width, rect.top + 0.78f * height};
}

float IMediaRender::LimitScale(float value) {
    return std::min(value, 1.1f);
}

Panekit::IWindowRender* IMediaRender::SurfaceOf(int windowId, HDC dc) {
    // The service may be absent, or present with this operation unbound.
    if (!display_ || display_->GetWindowRenderer.empty()) {
        return nullptr;
    }
    return display_->GetWindowRenderer(windowId, dc);
}

bool IMediaRender::IsTooSmall(const wpRect& cell) {
    return std::min(std::fabs(cell.right - cell.left), std::fabs(cell.bottom - cell.top)) < kMinCellSide;
}

}  // namespace Avcore
