/*
 * Manages the pictures laid over one window: adds and removes them by id, paints them with the
 * player's video and lets the user select, move and resize them. Attach registers for mouse events
 * and joins the active player's draw signal; each draw emits the overlap signal, through which the
 * joined CImageOP objects paint into one off-screen image. A press picks selected_ and sets
 * dragState_, moves act on that state, and a release returns it to idle. Selections and drags are
 * reported to the page in grid units.
 */
#include "media/overlays/CImageOverlap.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "framework/LogWriter.h"
#include "media/core/WinEventKey.h"
#include "media/overlays/ClampPointToRect.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr float kGrid = 8191.0f;
constexpr unsigned kGridMax = 8191;
// Smallest side of a resized picture, in window pixels rather than grid units.
constexpr float kMinResize = 4.0f;
// Page event "ImageOverlap" {id, Imagestate, position}: a picture over the video clicked ("SelImage") or released ("unSelImage"), at [left, top, right, bottom] on the 8192 grid.
const char* const kSource = "ImageOverlap";

void LogFailure(const char* text, int line, const char* function) {
    Foundation::WriteLogLevel3("Avcore", text, kSource, line, function);
}

// A picture name is a bare file name of the resource folder: no folder part, no way out of it.
bool IsBareName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

}  // namespace

CImageOverlap::CImageOverlap(const ComponentContext* context, int nodeIndex) : nodeIndex_(nodeIndex) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    images_ = Foundation::QueryInterfaceSetOf<Partsdeck::IImageOverlapSet>(&context_, "");
    if (files_ && !files_->GetHostFolder.empty()) {
        const char* folder = files_->GetHostFolder();
        resourceFolder_ = folder == nullptr ? "" : folder;
    }
}

CImageOverlap::~CImageOverlap() = default;

Partsdeck::IPlayerMgrSet::DrawHandler CImageOverlap::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CImageOverlap::OnPlayerDraw);
}

// attached_ must be set before JoinPlayer, which refuses to connect while it is false. Since
// JoinPlayer uses shared_from_this, a shared_ptr must already own the object, which rules out
// calling this from the constructor.
void CImageOverlap::Attach() {
    if (attached_) {
        return;
    }
    attached_ = true;
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    JoinPlayer(players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex_) : 0);
}

// Moves the drawing to another player. Asking again for the player already joined changes nothing,
// but a connection that has ended is made anew even for the same id.
bool CImageOverlap::JoinPlayer(int playerId) {
    if (!attached_ || (IsDrawing() && playerId == playerId_)) {
        return IsDrawing();
    }
    if (IsDrawing()) {
        // Has to run before playerId_ is overwritten, because Notify disconnects from the player
        // stored there.
        Notify();
    }
    playerId_ = playerId;
    // A flag per connection: the end of the earlier one, told late by a draw in progress, does not
    // touch this one.
    drawing_ = std::make_shared<std::atomic<bool>>(false);
    if (!players_ || players_->ConnectDraw.empty()) {
        return false;
    }
    drawing_->store(
        players_->ConnectDraw(playerId_, DrawHandler(), new DrawLink(shared_from_this(), drawing_)));
    return IsDrawing();
}

// Leaves the draw signal of the player it joined.
void CImageOverlap::Notify() {
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
}

void CImageOverlap::Detach() {
    if (!attached_) {
        return;
    }
    // Cleared first, so that a JoinPlayer call from here on no longer connects.
    attached_ = false;
    Notify();
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    RemoveAllImages();
}

std::shared_ptr<CImageOP> CImageOverlap::Picture(unsigned id) const {
    auto found = pictures_.find(id);
    return found == pictures_.end() ? nullptr : found->second;
}

// Without a display the rectangle is empty, so code that divides by its size has to check for zero
// first.
wpRect CImageOverlap::NodeScreenRect() const {
    if (!display_ || display_->GetWindowDisplayRect.empty()) {
        return wpRect{0, 0, 0, 0};
    }
    return display_->GetWindowDisplayRect(nodeIndex_);
}

// Works in three steps: PictureFileOf checks the arguments and builds the path, the window's
// renderer measures the PNG, and AddMeasuredImage creates the picture. A missing renderer counts
// as a failed measurement, and counter changes only on success.
bool CImageOverlap::addOneImage(const char* name, unsigned& counter, int posX, int posY, int width) {
    const std::optional<std::string> file = PictureFileOf(name, posX, posY, width);
    if (!file) {
        return false;
    }
    Panekit::IWindowRender* surface = display_ && !display_->GetWindowRenderer.empty()
                                          ? display_->GetWindowRenderer(nodeIndex_, nullptr)
                                          : nullptr;
    int pictureWidth = 0;
    int pictureHeight = 0;
    const bool measured =
        surface != nullptr && surface->GetImageSize(file->c_str(), &pictureWidth, &pictureHeight);
    return AddMeasuredImage(name, counter, posX, posY, width, measured, pictureWidth, pictureHeight);
}

std::optional<std::string> CImageOverlap::PictureFileOf(const char* name, int posX, int posY, int width) {
    static const char* const kFunction = "Avcore::CImageOverlap::addOneImage";
    if (name == nullptr || *name == '\0') {
        LogFailure("imageName param is null\n", __LINE__, kFunction);
        return std::nullopt;
    }
    // The cast turns negative values into huge ones, so a single comparison rejects both ends of
    // the range: -1 becomes 4294967295, far above 8191.
    if (static_cast<unsigned>(posX) > kGridMax || static_cast<unsigned>(posY) > kGridMax ||
        static_cast<unsigned>(width) > kGridMax) {
        LogFailure("pos or width param is invalid\n", __LINE__, kFunction);
        return std::nullopt;
    }
    if (!IsBareName(name)) {
        LogFailure("imageName is not a file name of the resource folder\n", __LINE__, kFunction);
        return std::nullopt;
    }
    return resourceFolder_ + "/Res/" + name + ".png";
}

bool CImageOverlap::AddMeasuredImage(const char* name, unsigned& counter, int posX, int posY, int width,
                                     bool measured, int pictureWidth, int pictureHeight) {
    if (!measured) {
        LogFailure("GetImageSize failed\n", __LINE__, "Avcore::CImageOverlap::addOneImage");
        return false;
    }
    // Kept without the extension, because CImageOP::Draw appends either ".png" or "_active.png"
    // depending on the selection.
    const std::string basePath = resourceFolder_ + "/Res/" + name;
    auto picture = std::make_shared<CImageOP>(images_, nodeIndex_, basePath, pictureWidth, pictureHeight);
    picture->Join();
    picture->SetX(posX);
    if (pictureWidth > 0) {
        // With the width still 0, these two updates only place an empty rectangle, which ends up
        // at posX, posY. FitRect below gives it its size; if the picture would leave the grid, the
        // empty rectangle stays, and the picture is still added and gets an id.
        picture->UpdateRect(false);
    }
    picture->SetY(posY);
    if (pictureWidth > 0) {
        picture->UpdateRect(false);
    }
    picture->SetWidth(width);
    if (pictureWidth > 0) {
        picture->FitRect();
    }
    // Wraps to 1 and not 0, since 0 stands for no picture: the id methods refuse it and
    // FireImageState ignores it.
    counter = counter == kLastIdentifier ? 1 : counter + 1;
    pictures_[counter] = picture;
    // Kept equal to the size of pictures_ after each change, so that OnPlayerDraw can tell whether
    // there is anything to paint without touching the container.
    pictureCount_.store(static_cast<int>(pictures_.size()));
    return true;
}

bool CImageOverlap::setImagePixel(unsigned id, int width) {
    static const char* const kFunction = "Avcore::CImageOverlap::setImagePixel";
    if (id == 0) {
        LogFailure("imageID is must bigger than zero", __LINE__, kFunction);
        return false;
    }
    if (static_cast<unsigned>(width) > kGridMax) {
        LogFailure("pixelWidth is invalid", __LINE__, kFunction);
        return false;
    }
    std::shared_ptr<CImageOP> picture = Picture(id);
    if (!picture) {
        LogFailure("id is invalid", __LINE__, kFunction);
        return false;
    }
    // The bottom-left corner stays put and the picture grows up and to the right. A width that
    // does not fit is stored but leaves the rectangle as it was, and the result is true in both
    // cases. For a 200x100 picture with its bottom at 400, width 1000 needs a height of 500 and is
    // refused.
    picture->SetWidth(width);
    if (picture->PictureWidth() > 0) {
        picture->FitRect();
    }
    return true;
}

bool CImageOverlap::setImageContent(unsigned id, const char* text) {
    static const char* const kFunction = "Avcore::CImageOverlap::setImageContent";
    if (id == 0) {
        LogFailure("imageID is must bigger than zero", __LINE__, kFunction);
        return false;
    }
    // Empty text is an error, not a way to clear the caption; an object without "content", such as
    // {}, does that.
    if (text == nullptr || *text == '\0') {
        LogFailure("content is invalid", __LINE__, kFunction);
        return false;
    }
    std::shared_ptr<CImageOP> picture = Picture(id);
    if (!picture) {
        LogFailure("id is invalid", __LINE__, kFunction);
        return false;
    }
    return picture->ParseContent(text);
}

// Changes only the highlighted look. selected_ and dragState_ stay as they are, so this does not
// choose the picture that the mouse drags, and no page event is sent.
bool CImageOverlap::SetSelImage(unsigned id, bool selected) {
    static const char* const kFunction = "Avcore::CImageOverlap::SetSelImage";
    if (id == 0) {
        LogFailure("imageID is must bigger than zero", __LINE__, kFunction);
        return false;
    }
    std::shared_ptr<CImageOP> picture = Picture(id);
    if (!picture) {
        LogFailure("id is invalid", __LINE__, kFunction);
        return false;
    }
    picture->SetSelected(selected);
    return true;
}

void CImageOverlap::ClearSelection() {
    selected_.reset();
    selectedId_ = 0;
    // Going idle along with the selection makes AcceptMouseMove stop claiming moves for a picture
    // that is gone.
    dragState_ = kIdle;
}

bool CImageOverlap::removeOneImage(unsigned id) {
    static const char* const kFunction = "Avcore::CImageOverlap::removeOneImage";
    if (id == 0) {
        LogFailure("imageID is must bigger than zero", __LINE__, kFunction);
        return false;
    }
    auto found = pictures_.find(id);
    if (found == pictures_.end()) {
        LogFailure("id is invalid", __LINE__, kFunction);
        return false;
    }
    // selected_ shares ownership, so it is dropped here; otherwise the removed picture would stay
    // alive and could still be dragged.
    if (found->second == selected_) {
        ClearSelection();
    }
    // The signal connection holds its own reference to the picture, so erasing the map entry alone
    // would leave it being drawn.
    found->second->Notify();
    pictures_.erase(found);
    pictureCount_.store(static_cast<int>(pictures_.size()));
    return true;
}

void CImageOverlap::RemoveAllImages() {
    ClearSelection();
    for (auto& [id, picture] : pictures_) {
        picture->Notify();
    }
    pictures_.clear();
    pictureCount_.store(0);
}

// Paints all joined pictures into one off-screen image of the window's size and copies that to the
// device context once. The cheap tests come first, so a window without pictures costs no image per
// frame.
bool CImageOverlap::OnPlayerDraw(int nodeIndex, long, HDC dc) {
    if (nodeIndex != nodeIndex_ || pictureCount_.load() == 0 || !display_ ||
        display_->GetWindowRenderer.empty()) {
        return false;
    }
    Panekit::IWindowRender* surface = display_->GetWindowRenderer(nodeIndex, dc);
    if (surface == nullptr) {
        return false;
    }
    const wpRect window = NodeScreenRect();
    Partsdeck::IImageOverlapSet::ImagePtr image;
    if (!surface->CreateVirtualImage(&image, static_cast<int>(RectWidth(window)),
                                     static_cast<int>(RectHeight(window))) ||
        !image) {
        return false;
    }
    if (images_ && !images_->EmitOverlapImage.empty()) {
        images_->EmitOverlapImage(nodeIndex, image, window);
    }
    return image->PaintTo(dc);
}

// Gives pixels relative to the window's top-left corner, as the mouse coordinates are; the
// window's own position is not added.
wpRect CImageOverlap::PixelRect(const CImageOP& picture, const wpRect& window) const {
    const wpRect grid = picture.Rect();
    const float width = RectWidth(window);
    const float height = RectHeight(window);
    return wpRect{width * grid.left / kGrid, height * grid.top / kGrid, width * grid.right / kGrid,
                  height * grid.bottom / kGrid};
}

// "unSelImage" is sent for each picture when a press hits none of them, from AcceptLButtonDown.
void CImageOverlap::FireImageState(unsigned id, const CImageOP* picture, bool selected) {
    if (id == 0 || picture == nullptr) {
        return;
    }
    const wpRect rect = picture->Rect();
    Json::Value params;
    params["id"] = id;
    params["Imagestate"] = selected ? "SelImage" : "unSelImage";
    Json::Value& position = params["position"];
    for (float value : {rect.left, rect.top, rect.right, rect.bottom}) {
        position.append(static_cast<double>(value));
    }
    Foundation::FirePageEvent(&context_, "ImageOverlap", params);
}

bool CImageOverlap::AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) {
    if (event == nullptr) {
        return false;
    }
    const wpRect window = NodeScreenRect();
    const float width = RectWidth(window);
    const float height = RectHeight(window);
    const float gx = width > 0 ? std::min(kGrid, static_cast<float>(event->x) * kGrid / width) : 0;
    const float gy = height > 0 ? std::min(kGrid, static_cast<float>(event->y) * kGrid / height) : 0;
    bool hit = false;
    // Where pictures overlap, each one under the pointer is highlighted and reported, and the last
    // one visited becomes selected_, the one that is dragged. Pictures not under the pointer lose
    // their highlight.
    for (auto& [id, picture] : pictures_) {
        const wpRect rect = picture->Rect();
        if (gx >= rect.left && gx <= rect.right && gy >= rect.top && gy <= rect.bottom) {
            picture->SetSelected(true);
            selected_ = picture;
            selectedId_ = id;
            *primary = 4;
            *secondary = 5;
            hit = true;
            FireImageState(id, picture.get(), true);
        } else {
            picture->SetSelected(false);
        }
    }
    if (!hit) {
        for (auto& [id, picture] : pictures_) {
            FireImageState(id, picture.get(), false);
        }
    }
    // A press that misses leaves selected_ set, so the result is still true. The corner handles
    // reach outside the rectangle, and OnLButtonDown needs such presses to start a resize.
    return selected_ != nullptr;
}

// Returns 0 inside the picture, 1 to 4 for a corner clockwise from the top left, and -1 elsewhere.
// The inside test wins where a handle overlaps the picture. With the top-left corner at 100, 50
// the handle centre is 98, 48, so a press at 95, 45 gives 1 while 101, 51 gives 0.
int CImageOverlap::HitTestSelected(const wpPoint& point) const {
    if (!selected_) {
        return -1;
    }
    const wpRect r = PixelRect(*selected_, NodeScreenRect());
    if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom) {
        return 0;
    }
    const wpPoint corners[4] = {{r.left - 2, r.top - 2},
                                {r.right + 2, r.top - 2},
                                {r.right + 2, r.bottom + 2},
                                {r.left - 2, r.bottom + 2}};
    for (int index = 0; index < 4; ++index) {
        if (std::fabs(point.x - corners[index].x) <= 4 && std::fabs(point.y - corners[index].y) <= 4) {
            return index + 1;
        }
    }
    return -1;
}

int CImageOverlap::OnLButtonDown(WinEventArgs* event, int) {
    if (event == nullptr || !selected_) {
        return 1;
    }
    const wpPoint point{static_cast<float>(event->x), static_cast<float>(event->y)};
    hitPart_ = HitTestSelected(point);
    if (hitPart_ == 0) {
        dragPoint_ = point;
        dragState_ = kMovePressed;
        return 1;
    }
    if (hitPart_ > 0) {
        const wpRect r = PixelRect(*selected_, NodeScreenRect());
        // Listed in the order of the corners in HitTestSelected. The corner opposite the pressed
        // one becomes the fixed point of the resize: pressing the top left (1) anchors the bottom
        // right.
        const wpPoint opposite[4] = {
            {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}};
        dragPoint_ = opposite[hitPart_ - 1];
        dragState_ = kResizePressed;
        // AcceptLButtonDown has just cleared the highlight and reported the picture as unselected
        // if the press was outside its rectangle, so both are restored here.
        selected_->SetSelected(true);
        FireImageState(selectedId_, selected_.get(), true);
    }
    return 1;
}

bool CImageOverlap::AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) {
    // Depends on the order of the drag states: the pressed and dragging ones must lie between
    // these two, with kIdle outside.
    if (dragState_ < kMovePressed || dragState_ > kResizing) {
        return false;
    }
    *primary = 4;
    *secondary = 6;
    return true;
}

int CImageOverlap::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr || !selected_) {
        return 1;
    }
    const wpPoint point = ClampPointToRect(
        wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)}, event->windowRect);
    // The first move after a press turns it into a drag, and the same event already moves or
    // resizes the picture. A click without movement therefore leaves the rectangle alone.
    if (dragState_ == kMovePressed) {
        dragState_ = kMoving;
    } else if (dragState_ == kResizePressed) {
        dragState_ = kResizing;
    }
    if (dragState_ == kMoving) {
        MoveSelected(point, event->windowRect);
    } else if (dragState_ == kResizing) {
        ResizeSelected(point, event->windowRect);
    }
    return 1;
}

bool CImageOverlap::AcceptLButtonUp(int, WinEventArgs*, int*, int*) {
    // The drag ends in this accept step, because returning false leaves the release unclaimed.
    dragState_ = kIdle;
    return false;
}

bool CImageOverlap::MoveSelected(const wpPoint& point, const wpRect& window) {
    const float width = RectWidth(window);
    const float height = RectHeight(window);
    if (width <= 0 || height <= 0) {
        return false;
    }
    // The step is cut to whole grid units: on a window 1000 wide, going from 100 to 110 is 81.91
    // units and moves the picture by 81.
    const float dx = std::trunc(point.x * kGrid / width - dragPoint_.x * kGrid / width);
    const float dy = std::trunc(point.y * kGrid / height - dragPoint_.y * kGrid / height);
    const wpRect rect = selected_->Rect();
    // A step that would cross any edge is refused whole, on both axes, rather than shortened.
    // dragPoint_ then stays at the last accepted point, so the next move is measured from there
    // and the picture does not slip under the pointer.
    if (rect.left + dx < 0 || rect.right + dx > kGrid || rect.top + dy < 0 || rect.bottom + dy > kGrid) {
        return false;
    }
    const wpRect moved{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    selected_->SetRect(moved);
    selected_->SetX(static_cast<int>(moved.left));
    selected_->SetY(static_cast<int>(moved.bottom));
    FireImageState(selectedId_, selected_.get(), true);
    dragPoint_ = point;
    return true;
}

bool CImageOverlap::ResizeSelected(const wpPoint& point, const wpRect& window) {
    const float width = RectWidth(window);
    const float height = RectHeight(window);
    // Taking the smaller and larger coordinates keeps the rectangle upright when the pointer
    // crosses the fixed corner. The sides change freely, without keeping the PNG's proportions.
    const wpRect spanned{std::clamp(std::min(dragPoint_.x, point.x), 0.0f, width),
                         std::clamp(std::min(dragPoint_.y, point.y), 0.0f, height),
                         std::clamp(std::max(dragPoint_.x, point.x), 0.0f, width),
                         std::clamp(std::max(dragPoint_.y, point.y), 0.0f, height)};
    // This also stops a window of zero size before the divisions below, as the clamped span is
    // then 0.
    if (RectWidth(spanned) < kMinResize || RectHeight(spanned) < kMinResize) {
        return false;
    }
    const wpRect grid{spanned.left * kGrid / width, spanned.top * kGrid / height,
                      spanned.right * kGrid / width, spanned.bottom * kGrid / height};
    selected_->SetRect(grid);
    // The rectangle keeps its fractions while the stored corner is cut to integers. With the fixed
    // corner at 300, 200 and the pointer at 100, 120 on a 1000x500 window, left is 819.1 and
    // bottom 3276.4, stored as 819 and 3276. A later setImagePixel starts from this corner.
    selected_->SetX(static_cast<int>(grid.left));
    selected_->SetY(static_cast<int>(grid.bottom));
    FireImageState(selectedId_, selected_.get(), true);
    return true;
}

}  // namespace Avcore
