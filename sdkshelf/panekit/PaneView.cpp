/*
 * Paints a child window in a fixed order: plain elements, the owner's draw handler, transparency,
 * then a separate child layer for the overlay elements. The view owns its elements, drawing
 * contexts and layer, while callers hold bare pointers and handles to them. Mouse input from the
 * window, the layer or OfferInput ends in OnMouse and the event handler. For cached drawing,
 * CreateDC makes a memory context, CopyToMidDC keeps its picture, PaintCache shows it and
 * ResetCache drops the contexts.
 */
#include "sdkshelf/panekit/PaneView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ThreadMessages.h"
#include "platform/Windows.h"
#include "sdkshelf/panekit/PaneCallLog.h"
#include "sdkshelf/panekit/PictureFiles.h"

namespace Panekit {

PaneView::PaneView(std::string kind, bool transparent) : kind_(std::move(kind)), transparent_(transparent) {}

PaneView::~PaneView() = default;

void PaneView::SetDrawHandler(DrawHandler handler) {
    drawHandler_ = handler;
    Invalidate();
}

void PaneView::Place(float x, float y, float w, float h) {
    PlaceAt(x, y, w, h);
}

// Needs an attached window: without a parent, or when the parent's client area cannot be read, the
// view keeps its place.
void PaneView::FollowParent() {
    HWND parent = window() == nullptr ? nullptr : platform::Windows::parent(window());
    platform::Rect area;
    if (parent == nullptr || !platform::Windows::clientRect(parent, area)) {
        return;
    }
    PlaceAt(0, 0, static_cast<float>(area.width()), static_cast<float>(area.height()));
}

wpRect* PaneView::GetRect(wpRect* out) {
    if (out != nullptr) {
        *out = rect();
    }
    return out;
}

wpRect* PaneView::GetClientRect(wpRect* out) {
    if (out != nullptr) {
        *out = wpRect{0, 0, static_cast<float>(Width()), static_cast<float>(Height())};
    }
    return out;
}

// The view keeps ownership. The returned pointer stays good as the list grows, because the vector
// moves the unique_ptrs and not the elements. An unknown kind adds nothing and answers null.
IElement* PaneView::CreateElement(const char* kind) {
    PaneCallLog::Add("View.CreateElement", kind);
    std::unique_ptr<PaneElement> element = PaneElement::Make(*this, kind);
    if (!element) {
        return nullptr;
    }
    elements_.push_back(std::move(element));
    return elements_.back().get();
}

bool PaneView::OfferInput(WinEventArgs* event, wpRect* /*rect*/) {
    if (event == nullptr || window() == nullptr || !platform::Windows::isVisible(window())) {
        return false;
    }
    // The record's point is in the host window's coordinates.
    platform::Point point{event->x, event->y};
    // Climbs past every parent that is a pane, then one window further to the host. With a view
    // lying at (100, 50) in the host, a record at (130, 70) becomes (30, 20) in the view.
    HWND host = window();
    while (platform::Windows::parent(host) != nullptr &&
           Pane::Of(platform::Windows::parent(host)) != nullptr) {
        host = platform::Windows::parent(host);
    }
    if (platform::Windows::parent(host) != nullptr) {
        host = platform::Windows::parent(host);
    }
    platform::Windows::clientToScreen(host, point);
    platform::Windows::screenToClient(window(), point);
    // The right and bottom edges are outside: in a view 200 wide, x = 199 is taken and x = 200 is
    // not.
    if (point.x < 0 || point.y < 0 || point.x >= Width() || point.y >= Height()) {
        return false;
    }
    // The handler gets a copy in the view's own coordinates, so the caller's record keeps its host
    // coordinates and can be offered to another view.
    WinEventArgs local = MakeEvent(event->kind, point.x, point.y);
    local.wheelDelta = event->wheelDelta;
    local.keyCode = event->keyCode;
    return OnMouse(local);
}

void PaneView::ShowView(bool show) {
    PaneCallLog::Add("View.ShowView", show);
    if (window() != nullptr) {
        platform::Windows::show(window(), show ? platform::SW_SHOWNOACTIVATE : platform::SW_HIDE);
    }
}

void PaneView::Redraw(bool all) {
    PaneCallLog::Add("View.Redraw", all);
    // A view is painted on its window's thread, where its elements are changed: asked from
    // another thread (a composing worker), it is only marked, and its own thread paints it next.
    if (OnAnotherThread()) {
        InvalidateFromAnyThread();
        return;
    }
    Paint();
}

void PaneView::InvalidateFromAnyThread() {
    if (window() != nullptr) {
        platform::Windows::invalidate(window(), false, true);
    }
}

// Without a window there is no thread to compare, so the answer is false and the caller goes on as
// if on the right thread.
bool PaneView::OnAnotherThread() const {
    return window() != nullptr &&
           platform::Windows::threadOf(window()) != platform::ThreadMessages::currentThreadId();
}

void PaneView::InvalidateOverlay() {
    // The layer is made and dropped by the view's paint, on the window's own thread.
    if (window() == nullptr || OnAnotherThread()) {
        Invalidate();
        return;
    }
    if (textLayer_ && platform::Windows::isWindow(textLayer_->window())) {
        textLayer_->Invalidate();
        return;
    }
    if (HasOverlay()) {
        Invalidate();
    }
}

void PaneView::RedrawPart(bool all) {
    if (all || window() == nullptr) {
        Paint();
        return;
    }
    // Draws straight into the window, past Paint: elements are not drawn again and the overlay
    // layer is not updated.
    auto dc = platform::DrawingContext::forWindow(window());
    if (dc && !drawHandler_.empty()) {
        DrawByHandler(*dc);
        ApplyTransparency(*dc);
    }
}

// Each call answers the same renderer, owned by the view. Its default window is set anew here,
// since the view may have been attached to another window since the last call.
IWindowRender* PaneView::GetRenderer(HDC context) {
    renderer_.SetDefaultWindow(window());
    (void)context;
    return &renderer_;
}

bool PaneView::SetViewState(int value, int /*flag*/) {
    viewState_ = value;
    Invalidate();
    return true;
}

void PaneView::Commit() {
    Paint();
}

// The view's place is cut to whole pixels before adding: with left at 10.7, x = 5 becomes 15.
IntPair PaneView::MapPointToParent(IntPair point) {
    const wpRect place = rect();
    return IntPair{point.first + static_cast<int>(place.left), point.second + static_cast<int>(place.top)};
}

// A mode outside 0..2 changes nothing. The key loses its top byte (0xFF102030 becomes 0x102030)
// and alpha is clamped, so 300 counts as 255. The layer is marked as well, because PaintOverlay
// applies the same settings to its own raster.
bool PaneView::SetTransparency(int mode, std::uint32_t keyColour, int alpha) {
    PaneCallLog::Add("View.SetTransparency", mode, keyColour, alpha);
    if (mode < 0 || mode > 2) {
        return false;
    }
    transparencyMode_ = mode;
    keyColour_ = keyColour & 0xFFFFFF;
    alpha_ = std::clamp(alpha, 0, 255);
    Invalidate();
    if (textLayer_) {
        textLayer_->Invalidate();
    }
    return true;
}

// Changes only the alpha byte, the fourth of each pixel, over the whole raster; it therefore has
// to run after the drawing it is meant to cover.
void PaneView::ApplyTransparency(platform::DrawingContext& dc) const {
    platform::Raster* raster = dc.target();
    if (transparencyMode_ == 0 || raster == nullptr) {
        return;
    }
    const std::uint8_t keyRed = static_cast<std::uint8_t>(keyColour_ >> 16);
    const std::uint8_t keyGreen = static_cast<std::uint8_t>(keyColour_ >> 8);
    const std::uint8_t keyBlue = static_cast<std::uint8_t>(keyColour_);
    std::uint8_t* p = raster->data();
    const std::size_t count = static_cast<std::size_t>(raster->width()) * raster->height();
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        if (transparencyMode_ == 1) {
            // The match is exact in all three colours, so a pixel blended at the edge of a shape,
            // one step off the key, stays.
            if (p[0] == keyRed && p[1] == keyGreen && p[2] == keyBlue) {
                p[3] = 0;
            }
        } else {
            // Adding 127 before the division rounds to nearest: alpha 200 under a view alpha of
            // 128 gives (25600 + 127) / 255 = 100.
            p[3] = static_cast<std::uint8_t>((p[3] * alpha_ + 127) / 255);
        }
    }
}

// The identifier is kept, so events go on carrying the same view number. When attaching fails, the
// view is not resized.
bool PaneView::Reattach(HWND target, bool /*fullScreen*/) {
    if (!AttachUnder(target, identifier())) {
        return false;
    }
    FollowParent();
    return true;
}

// Kind 0 is a memory context for one drawing pass, kind 1 the cached ("mid") context that the
// view paints from; both start transparent.
HDC PaneView::CreateDC(int kind, int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    auto context =
        std::make_unique<platform::DrawingContext>(platform::DrawingContext::createBitmap(width, height));
    HDC handle = reinterpret_cast<HDC>(context->handle());
    // A second cached context replaces the first, whose handle ends with it. Memory contexts pile
    // up until ResetCache, so their handles must not be used after that call.
    if (kind == 1) {
        midContext_ = std::move(context);
    } else {
        contexts_.push_back(std::move(context));
    }
    return handle;
}

// true: the cache is dropped with the memory contexts; false: the pass is over, only the memory
// contexts go.
void PaneView::ResetCache(bool clear) {
    contexts_.clear();
    if (clear) {
        midContext_.reset();
    }
}

// The newest memory context becomes the cached picture.
bool PaneView::CopyToMidDC(int width, int height) {
    if (width <= 0 || height <= 0 || contexts_.empty()) {
        return false;
    }
    // A cached context of the right size is used again, which keeps a handle from CreateDC alive;
    // another size replaces it and ends that handle.
    if (!midContext_ || midContext_->width() != width || midContext_->height() != height) {
        midContext_ =
            std::make_unique<platform::DrawingContext>(platform::DrawingContext::createBitmap(width, height));
    }
    return midContext_->bitBlt(0, 0, width, height, contexts_.back().get(), 0, 0, platform::SRCCOPY);
}

// The cached picture over the target context (the view's window when it is null); its
// transparent pixels leave the target as it is.
void PaneView::PaintCache(HDC context, int width, int height) {
    if (!midContext_ || midContext_->target() == nullptr) {
        return;
    }
    // Holds the window's context until the drawing below is done; `target` only points into it.
    std::unique_ptr<platform::DrawingContext> own;
    platform::DrawingContext* target =
        platform::DrawingContext::fromHandle(reinterpret_cast<platform::HDC>(context));
    if (target == nullptr) {
        own = window() == nullptr ? nullptr : platform::DrawingContext::forWindow(window());
        target = own.get();
    }
    if (target == nullptr || target->target() == nullptr) {
        return;
    }
    (void)width;
    (void)height;
    // The picture goes to (0, 0) at its own size; the width and height passed in do not scale it.
    DrawPicture(*target, *midContext_->target(), 0, 0, midContext_->width(), midContext_->height());
}

// The handler draws over the elements, and transparency comes after both so that it covers them
// alike. Overlay elements are left out here, or they would show twice, once in the view and once
// in the layer.
void PaneView::PaintContent(platform::DrawingContext& dc) {
    const float originX = elementsFromOrigin_ ? 0 : rect().left;
    const float originY = elementsFromOrigin_ ? 0 : rect().top;
    for (const auto& element : elements_) {
        if (!element->InOverlay()) {
            element->Draw(dc, originX, originY);
        }
    }
    DrawByHandler(dc);
    ApplyTransparency(dc);
    UpdateOverlayLayer();
}

void PaneView::DrawByHandler(platform::DrawingContext& dc) {
    // The picture files this paint draws stay while the view shows them; the others go.
    PictureFiles::PaintScope pictures(painted_);
    if (!drawHandler_.empty()) {
        drawHandler_(identifier(), reinterpret_cast<HDC>(dc.handle()));
    }
}

// A text element without text does not count, so a view holding only blank texts gets no layer of
// its own.
bool PaneView::HasOverlay() const {
    for (const auto& element : elements_) {
        if (element->InOverlay() && element->visible() &&
            (element->kind() != PaneElement::Kind::Text || !element->text().empty())) {
            return true;
        }
    }
    return false;
}

void PaneView::UpdateOverlayLayer() {
    // A window ends with the thread that made it: a layer made while painting on a thread that has
    // since ended is made again.
    if (textLayer_ && !platform::Windows::isWindow(textLayer_->window())) {
        textLayer_.reset();
    }
    // Only a missing layer is skipped when there is nothing to show. An existing one is still
    // painted, so that a text just hidden or emptied does not stay on screen.
    if (!textLayer_ && !HasOverlay()) {
        return;
    }
    if (!textLayer_) {
        textLayer_ = std::make_unique<PaneOverlayLayer>(*this);
        // A layer that cannot be attached is dropped, and the view's next paint tries again.
        if (!textLayer_->AttachUnder(window(), identifier())) {
            textLayer_.reset();
            return;
        }
    }
    // The layer has to match the view's size. If it differs, as for a new layer or a resized view,
    // it is placed over the whole view and this call ends; otherwise it is painted directly.
    const wpRect& area = textLayer_->rect();
    if (area.right - area.left != static_cast<float>(Width()) ||
        area.bottom - area.top != static_cast<float>(Height())) {
        textLayer_->PlaceAt(0, 0, static_cast<float>(Width()), static_cast<float>(Height()));
        return;
    }
    textLayer_->Paint();
}

void PaneView::PaintOverlay(platform::DrawingContext& dc) {
    const float originX = elementsFromOrigin_ ? 0 : rect().left;
    const float originY = elementsFromOrigin_ ? 0 : rect().top;
    for (const auto& element : elements_) {
        if (element->InOverlay()) {
            element->Draw(dc, originX, originY);
        }
    }
    ApplyTransparency(dc);
}

// Puts the view's identifier on the event so that the handler sees it as the view's own. The point
// needs no shift, since the layer is placed at the view's (0, 0).
bool PaneView::TakeMouse(WinEventArgs& event) {
    event.viewId = identifier();
    return OnMouse(event);
}

// Without a handler the event counts as not taken; otherwise the handler's answer decides.
bool PaneView::OnMouse(WinEventArgs& event) {
    if (eventHandler_.empty()) {
        return false;
    }
    return eventHandler_(&event, 0);
}

}  // namespace Panekit
