/*
 * Shows a still picture by taking a player identifier from the player manager and hooking into the
 * window's view. Show() makes the player active, installs the handlers and stores the picture; the
 * view then calls OnDraw(), which paints either the image decoded beforehand or the file itself.
 * Hide() undoes this. The path, decoded image and source region are shared with the drawing thread
 * under mutex_.
 */
#include "media/players/CPicturePlayer.h"

#include "framework/ComponentHelpers.h"
#include "media/core/utils/CCodeConverter.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr const char* kPictureKind = "picture";

}  // namespace

CPicturePlayer::CPicturePlayer(const ComponentContext* context, int windowId) : windowId_(windowId) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    // The identifier comes first, because the close handler and the draw publisher below are both
    // asked for by it.
    if (playerMgr_ && !playerMgr_->AllocatePlayerID.empty()) {
        playerId_ = playerMgr_->AllocatePlayerID(windowId_, kPictureKind);
    }
    if (playerMgr_ && !playerMgr_->SetPlayerCloseHandler.empty()) {
        // Closing this player through the manager runs Hide(), so the picture leaves the window by
        // the same path as a direct call.
        Partsdeck::IPlayerMgrSet::CloseHandler close(this, &CPicturePlayer::Hide);
        playerMgr_->SetPlayerCloseHandler(playerId_, &close);
    }
    if (display_ && !display_->GetWindowView.empty()) {
        view_ = display_->GetWindowView(windowId_);
    }
    if (playerMgr_ && !playerMgr_->GetDrawPublisher.empty()) {
        playerMgr_->GetDrawPublisher(playerId_, &drawPublisher_);
    }
    // The region's window size stays 0 here, so MapRect() fails until SetSourceRegion() has been
    // called.
    source_ = ClientRect();
}

CPicturePlayer::~CPicturePlayer() {
    if (shown_ && view_ != nullptr) {
        // Both handlers point at this object, so the view must drop them before it is gone.
        view_->SetDrawHandler(Panekit::DrawHandler());
        view_->SetActiveTest(Panekit::ActiveTest());
    }
}

wpRect CPicturePlayer::ClientRect() const {
    if (!display_ || display_->GetWindowClientRect.empty()) {
        return wpRect{0, 0, 0, 0};
    }
    return display_->GetWindowClientRect(windowId_);
}

std::string CPicturePlayer::ToAnsi(const std::string& path) {
    CCodeConverter converter;
    const char* ansi = converter.Utf8ToAnsi(path.c_str());
    return ansi == nullptr ? path : ansi;
}

std::string CPicturePlayer::AnsiPath() const {
    // The mutex is not recursive: this must not be called by code that already holds it.
    std::lock_guard<std::mutex> lock(mutex_);
    return ToAnsi(path_);
}

wpRect CPicturePlayer::FittedRect(int placement, float width, float height) {
    if (placement == CentredBox) {
        // In an 800 by 600 window the box runs from (338, 254) to (462, 346). A window smaller
        // than the box gives a negative left or top.
        const float left = width * 0.5f - kBoxWidth / 2;
        const float top = height * 0.5f - kBoxHeight / 2;
        return wpRect{left, top, left + kBoxWidth, top + kBoxHeight};
    }
    return wpRect{0, 0, width, height};
}

bool CPicturePlayer::Show(const char* path, std::shared_ptr<Panekit::IVirtualImage> decoded) {
    // The player is made active and hooked in once; a further Show() while shown just replaces the
    // picture.
    if (!shown_) {
        if (playerMgr_ && !playerMgr_->SetActivePlayer.empty()) {
            playerMgr_->SetActivePlayer(windowId_, playerId_);
        }
        if (view_ != nullptr) {
            view_->SetActiveTest(Panekit::ActiveTest(this, &CPicturePlayer::IsShown));
            view_->SetDrawHandler(Panekit::DrawHandler(this, &CPicturePlayer::OnDraw));
        }
        shown_ = true;
    }
    {
        // Path, image and size change under one lock, so the drawing thread cannot pair a new
        // image with an old size.
        std::lock_guard<std::mutex> lock(mutex_);
        path_ = path == nullptr ? "" : path;
        const wpRect client = ClientRect();
        decoded_ = std::move(decoded);
        decodedWidth_ = client.right - client.left;
        decodedHeight_ = client.bottom - client.top;
    }
    // Called after the lock is released, since OnDraw() takes the same mutex and would block if
    // the repaint ran on this thread.
    Redraw();
    return true;
}

bool CPicturePlayer::Hide() {
    if (shown_) {
        if (playerMgr_ && !playerMgr_->RemoveActivePlayer.empty()) {
            playerMgr_->RemoveActivePlayer(windowId_);
        }
        if (view_ != nullptr) {
            view_->SetActiveTest(Panekit::ActiveTest());
            view_->SetDrawHandler(Panekit::DrawHandler());
        }
        // Cleared before the repaint below, so that IsShown() already answers false by then. A
        // second Hide() finds it false and does nothing but return true.
        shown_ = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            decoded_.reset();
        }
        Redraw();
    }
    return true;
}

bool CPicturePlayer::Redraw() {
    if (view_ == nullptr) {
        return false;
    }
    view_->Redraw(true);
    return true;
}

bool CPicturePlayer::SetSourceRegion(const wpRect& region) {
    const wpRect client = ClientRect();
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = region;
    // The window size is stored with the region because the region is in window pixels; MapRect()
    // needs the size it was chosen at, even if the window changes later.
    regionWidth_ = static_cast<int>(client.right - client.left);
    regionHeight_ = static_cast<int>(client.bottom - client.top);
    return true;
}

bool CPicturePlayer::MapRect(int imageWidth, int imageHeight, wpRect* source) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Zero window sizes would divide by zero below, and a zero picture size has nothing to map to.
    if (imageWidth == 0 || imageHeight == 0 || regionWidth_ == 0 || regionHeight_ == 0 || source == nullptr) {
        return false;
    }
    // A picture 1600 wide in a window 800 wide gives a factor of 2, so a region's left edge at 100
    // maps to 200. The casts below cut results to whole pixels.
    const float sx = static_cast<float>(imageWidth) / static_cast<float>(regionWidth_);
    const float sy = static_cast<float>(imageHeight) / static_cast<float>(regionHeight_);
    source->left = static_cast<float>(static_cast<int>(source_.left * sx));
    source->top = static_cast<float>(static_cast<int>(source_.top * sy));
    source->right = static_cast<float>(static_cast<int>(source_.right * sx));
    source->bottom = static_cast<float>(static_cast<int>(source_.bottom * sy));
    return true;
}

bool CPicturePlayer::OnDraw(int /*viewId*/, HDC dc) {
    Panekit::IWindowRender* renderer = display_ && !display_->GetWindowRenderer.empty()
                                           ? display_->GetWindowRenderer(windowId_, dc)
                                           : nullptr;
    // The display tells where the window lies in its parent; the device context is the window's own,
    // so the picture goes to the same size from (0, 0).
    const wpRect placed = ClientRect();
    const float width = placed.right - placed.left;
    const float height = placed.bottom - placed.top;
    const wpRect client{0, 0, width, height};
    const std::string path = AnsiPath();
    std::shared_ptr<Panekit::IVirtualImage> decoded;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Exact comparison of floats works because both sizes are the same subtraction on
        // ClientRect(). After a resize they differ, and the file is drawn instead. The shared
        // pointer copy keeps the image alive while painting, even if Hide() drops it meanwhile.
        if (decodedWidth_ == width && decodedHeight_ == height) {
            decoded = decoded_;
        }
    }
    // An enlarged part has to be cut from the file's own pixels, so an image already fitted to the
    // window is passed over.
    if (decoded && placement_ != Enlarged) {
        decoded->PaintTo(dc);
    } else if (renderer != nullptr) {
        if (placement_ == CentredBox) {
            const wpRect box = FittedRect(CentredBox, width, height);
            renderer->DrawImageFile(dc, path.c_str(), box.left, box.top, box.right, box.bottom, 0, 0);
        } else if (placement_ == Enlarged) {
            int imageWidth = 0;
            int imageHeight = 0;
            wpRect source{};
            // MapRect() runs only after the picture's size is known; if either fails, no picture
            // is drawn in this pass.
            if (renderer->GetImageSize(path.c_str(), &imageWidth, &imageHeight) &&
                MapRect(imageWidth, imageHeight, &source)) {
                renderer->DrawImageFile(dc, path.c_str(), 0, client.top, width, client.bottom, source.left,
                                        source.top);
            }
        } else {
            renderer->DrawImageFile(dc, path.c_str(), client.left, client.top, client.right, client.bottom, 0,
                                    0);
        }
    }
    // Published last, so that whatever the receivers draw on the device context lies over the
    // picture.
    if (drawPublisher_) {
        drawPublisher_(windowId_, 0, dc);
    }
    return true;
}

}  // namespace Avcore
