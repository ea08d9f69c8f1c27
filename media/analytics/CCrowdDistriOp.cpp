/*
 * Feeds one player's density frames from the play library into data_, and a polling worker takes
 * each fresh grid out again, colours it and gives it to the image element. Enable and
 * SetRuleDrawing share a single pair of play library handlers, which stay connected while either
 * use is on. Layout places the view and image and records the video rectangle that the worker
 * crops against. View pointers and enabled_ change under mutex_, and the worker posts its view
 * changes to the component thread. The destructor must join the worker before it destroys the
 * view.
 */
#include "media/analytics/CCrowdDistriOp.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "media/analytics/HeatMapImage.h"
#include "media/core/CTextPen.h"
#include "media/events/AnalyseConverter.h"
#include "media/players/PanekitLibrary.h"

namespace Avcore {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kCornerBackground = 0xFF0000;  // first byte 0xFF: blue
constexpr float kGrid = 8191.0f;
constexpr float kFontSize = 40.0f;
constexpr int kFullFontWidth = 4096;

float Width(const wpRect& r) { return r.right - r.left; }
float Height(const wpRect& r) { return r.bottom - r.top; }

// One side that differs from -1 makes the region count as set. A region of four zeros is therefore
// set, and Layout clips the map away completely.
bool RegionSet(const wpRect& r) {
    return r.left != -1.0f || r.top != -1.0f || r.right != -1.0f || r.bottom != -1.0f;
}

bool SameRect(const wpRect& a, const wpRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

Panekit::wpPen PenOf(const CTextPen& pen) {
    Panekit::wpPen out{};
    out.red = pen.red;
    out.green = pen.green;
    out.blue = pen.blue;
    out.alpha = pen.alpha;
    out.size = pen.width;
    // A font name longer than the field is cut short, and snprintf still ends it with a zero.
    std::snprintf(out.font, sizeof out.font, "%s", pen.fontName);
    return out;
}

}  // namespace

CCrowdDistriOp::CCrowdDistriOp(const ComponentContext* context, int node, int player) : node_(node), player_(player) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    drawHandler_.bind(this, &CCrowdDistriOp::OnDraw);
    dataHandler_.bind(this, &CCrowdDistriOp::OnData);
    // The worker starts last because RenderLoop reads display_ at once. Until Enable makes a view
    // and sets enabled_, each pass returns false and sleeps.
    worker_.Start(CDelegateThread::Body(this, &CCrowdDistriOp::RenderLoop));
}

CCrowdDistriOp::~CCrowdDistriOp() {
    // The order matters. Clearing alive_ first turns tasks already posted by the worker into
    // no-ops, and the join comes before the view is destroyed because RenderOnce uses its copied
    // view and image pointers outside the lock.
    alive_->store(false);
    running_ = false;
    worker_.Join();
    if (handlersConnected_) {
        DisconnectHandlers();
    }
    ClearCounts();
    if (joinedWindow_ && display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(node_, this);
    }
    // The view would call back into a gone overlay: it goes with it.
    if (view_ != nullptr) {
        view_->SetEventHandler(Panekit::EventHandler());
        view_->ShowView(false);
        PanekitLibrary::DestroyView(context_, view_);
    }
}

// Without a display manager the rectangle is all zeros, which OnPluginResize takes as a reason to
// hide the view.
wpRect CCrowdDistriOp::VideoRect() const {
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(node_)
                                                               : wpRect{0, 0, 0, 0};
}

void CCrowdDistriOp::Sleep() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
}

bool CCrowdDistriOp::MakeView() {
    if (node_ < 0) {
        return false;
    }
    Panekit::IView* parent =
        display_ && !display_->GetWindowView.empty() ? display_->GetWindowView(node_) : nullptr;
    Panekit::IView* view = PanekitLibrary::CreateTransView(context_);
    if (view == nullptr) {
        return false;
    }
    if (parent != nullptr) {
        view->GetLayoutItem()->Attach(parent->GetLayoutItem(), 4, 0);
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        // The result is kept so that the destructor unregisters only a registration that
        // succeeded.
        joinedWindow_ = display_->RegisterWinEventHandler(node_, this);
    }
    // The view is kept even when the image element can't be made. Layout then returns false and
    // RenderOnce skips the picture.
    Panekit::IElement* image = view->CreateElement("ImageShape");
    if (image != nullptr) {
        image->SetColor(0, 0, 255, 255);
        image->Show(true);
    }
    // View and image are published together, after they are set up, so the worker sees neither a
    // half-built view nor a view without its image.
    std::lock_guard<std::mutex> lock(mutex_);
    view_ = view;
    image_ = image;
    return true;
}

void CCrowdDistriOp::SetTransparency(int alpha) {
    if (view_ != nullptr) {
        view_->SetTransparency(2, kWhite, alpha);
    }
}

// Fails only for a negative node. If the view can't be made the call still returns true, and the
// handlers are connected all the same.
bool CCrowdDistriOp::Enable(bool enable) {
    if (node_ < 0) {
        return false;
    }
    if (view_ == nullptr) {
        MakeView();
    }
    if (view_ != nullptr) {
        view_->SetEventHandler(enable ? Panekit::EventHandler(this, &CCrowdDistriOp::OnViewEvent)
                                      : Panekit::EventHandler());
    }
    const wpRect r = VideoRect();
    // The corner is the last quarter of the width and height, in whole pixels: a video of
    // 0,0,400,300 gives 300,225,400,300. OnViewEvent uses it to decide whether the pointer is over
    // the small map.
    const float dx = std::trunc(Width(r) * 0.25f);
    const float dy = std::trunc(Height(r) * 0.25f);
    corner_ = wpRect{r.right - dx, r.bottom - dy, r.right, r.bottom};
    {
        // RenderOnce reads enabled_ under this same lock, together with the view pointers.
        std::lock_guard<std::mutex> lock(mutex_);
        enabled_ = enable;
    }
    if (view_ != nullptr) {
        view_->ShowView(enable);
    }
    Layout();
    SetTransparency(fullMode_ ? 0 : alpha_.load());
    // Counts are cleared before connecting, so that numbers left from an earlier run aren't shown.
    // When switching off, the handlers stay while rule drawing is open, because OnDraw and OnData
    // still serve the count texts.
    if (enable) {
        ClearCounts();
        ConnectHandlers();
    } else if (!ruleDrawing_) {
        DisconnectHandlers();
        ClearCounts();
    }
    return true;
}

// The counterpart of Enable: closing disconnects only if the map is off too. Whichever of the two
// uses ends last releases the handlers.
void CCrowdDistriOp::SetRuleDrawing(bool open) {
    ruleDrawing_ = open;
    if (open) {
        ClearCounts();
        ConnectHandlers();
    } else if (!enabled_) {
        DisconnectHandlers();
        ClearCounts();
    }
}

void CCrowdDistriOp::ConnectHandlers() {
    // The flag lets Enable and SetRuleDrawing both call this without connecting the same handler
    // twice.
    if (handlersConnected_ || !players_) {
        return;
    }
    if (!players_->ConnectDraw.empty()) {
        players_->ConnectDraw(player_, drawHandler_, nullptr);
    }
    if (!players_->ConnectDecodedFrame.empty()) {
        players_->ConnectDecodedFrame(player_, dataHandler_);
    }
    handlersConnected_ = true;
}

void CCrowdDistriOp::DisconnectHandlers() {
    if (!handlersConnected_ || !players_) {
        return;
    }
    if (!players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(player_, drawHandler_);
    }
    if (!players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(player_, dataHandler_);
    }
    handlersConnected_ = false;
}

void CCrowdDistriOp::ClearCounts() {
    data_.ClearCounts();
}

// Works in two coordinate systems: the target rectangle is relative to the window, while region_
// is relative to the plug-in area. The target is shifted by the window's position, clipped, then
// shifted back before placing.
bool CCrowdDistriOp::Layout() {
    if (view_ == nullptr || image_ == nullptr || node_ < 0 || !display_) {
        return false;
    }
    const wpRect r = VideoRect();
    {
        // The worker compares this copy with the view's placed rectangle to decide whether the
        // full picture needs cropping.
        std::lock_guard<std::mutex> lock(mutex_);
        video_ = r;
    }
    const wpRect target = fullMode_ ? r
                                    : wpRect{r.left + Width(r) * 0.75f, r.top + Height(r) * 0.75f, r.right, r.bottom};
    Panekit::IMainView* root = display_->GetMainView.empty() ? nullptr : display_->GetMainView();
    if (root == nullptr) {
        return false;
    }
    Panekit::IView* window = display_->GetWindowView.empty() ? nullptr : display_->GetWindowView(node_);
    wpRect position{0, 0, 0, 0};
    if (window != nullptr) {
        window->GetRect(&position);
    }
    // With a video of 0,0,400,300 in a window at 500,100, the corner 300,225,400,300 becomes
    // 800,325,900,400. A visible region ending at x 850 cuts the right side to 850, so the view is
    // placed at 300,225 with a size of 50 by 75.
    wpRect s{target.left + position.left, target.top + position.top, target.right + position.left,
             target.bottom + position.top};
    // The page's region doesn't apply in full screen, where the map may use the whole target.
    if (!root->IsFullScreen() && RegionSet(region_)) {
        s.left = std::max(s.left, region_.left);
        s.top = std::max(s.top, region_.top);
        s.right = std::min(s.right, region_.right);
        s.bottom = std::min(s.bottom, region_.bottom);
        // Nothing of the target is visible. The view shrinks to zero size instead of being hidden,
        // so shown_ and enabled_ keep their meaning, and this counts as a successful layout.
        if (s.left >= s.right || s.top >= s.bottom) {
            view_->Place(0, 0, 0, 0);
            image_->Place(0, 0, 0, 0);
            return true;
        }
    }
    const wpRect l{s.left - position.left, s.top - position.top, s.right - position.left, s.bottom - position.top};
    view_->Place(l.left, l.top, Width(l), Height(l));
    image_->Place(l.left, l.top, Width(l), Height(l));
    return true;
}

void CCrowdDistriOp::SetVisibleRegion(const wpRect& region) {
    region_ = region;
    Layout();
}

void CCrowdDistriOp::OnWindowRegionChanged(int node, const wpRect& rect) {
    if (view_ != nullptr && shown_ && display_ && !display_->GetWindowHandle.empty()) {
        view_->Reattach(display_->GetWindowHandle(node_), !display_->IsFullScreen.empty() && display_->IsFullScreen());
    }
    Layout();
    // Reattaching and layout above run for a change of any node, but the labels follow only this
    // overlay's own window. Tiny rectangles are ignored because a factor near zero would collapse
    // the label points, and later growth couldn't restore them.
    if (node != node_ || Width(rect) <= 10 || Height(rect) <= 10) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The factor is new size over old, so going from 400x300 to 800x600 scales the points by 2
    // both ways. Without an earlier rectangle there is nothing to divide by, and only the new one
    // is recorded.
    if (Width(labelRect_) > 0 && Height(labelRect_) > 0) {
        data_.RescaleLabels(Width(rect) / Width(labelRect_), Height(rect) / Height(labelRect_));
    }
    labelRect_ = rect;
}

void CCrowdDistriOp::OnPluginResize() {
    if (view_ == nullptr || node_ < 0) {
        return;
    }
    const wpRect r = VideoRect();
    if (Width(r) == 0 || Height(r) == 0) {
        view_->ShowView(false);
        return;
    }
    Panekit::IMainView* root = display_ && !display_->GetMainView.empty() ? display_->GetMainView() : nullptr;
    // Showing again needs both the overlay to be on and the main view to report its window as
    // shown. Otherwise a resize would bring back a map that was switched off.
    if (enabled_ && root != nullptr && root->IsWindowShown(root->GetShownWindow())) {
        view_->ShowView(true);
        Layout();
    }
}

// Density frames are passed on with their player number, whereas rules from another player are
// refused here. The result tells whether the data was used.
bool CCrowdDistriOp::OnData(int player, char* data, long type, long length, long stamp, void*) {
    if (data == nullptr || length <= 0) {
        return false;
    }
    if (type == CCrowdDensityData::kDensityType) {
        return data_.OnDensityFrame(reinterpret_cast<const unsigned char*>(data), length, static_cast<int>(stamp),
                                    player);
    }
    if (type == kRuleType && player == player_) {
        OnRegionRules(data, length);
        return true;
    }
    return false;
}

void CCrowdDistriOp::OnRegionRules(const char* text, long length) {
    // The text ends within its length whatever the buffer holds.
    const std::string copy(text, static_cast<std::size_t>(length));
    IvsRuleList list{};
    bool drawFlag = true;
    // A failed conversion leaves the earlier regions in place, while a valid but empty list clears
    // them. The list is freed on each way out.
    if (!ConvertAnalyseRules(copy.c_str(), list, drawFlag)) {
        FreeAnalyseRules(list);
        return;
    }
    if (list.count <= 0 || list.records == nullptr) {
        data_.ClearRegions();
        FreeAnalyseRules(list);
        return;
    }
    const wpRect r = VideoRect();
    const std::size_t regions = data_.regionCount();
    for (std::size_t i = 0; i < static_cast<std::size_t>(list.count) && i < regions; ++i) {
        const IvsRuleRecord& record = list.records[i];
        // Fewer than three points make no polygon. The index still advances, so a skipped first
        // rule doesn't move the second one into its region.
        if (record.regionCount < 3) {
            continue;
        }
        {
            // The points are about to be scaled to this rectangle, so it becomes the base from
            // which OnWindowRegionChanged computes its next factor.
            std::lock_guard<std::mutex> lock(mutex_);
            labelRect_ = r;
        }
        std::vector<Panekit::wpPoint> points;
        for (int p = 0; p < record.regionCount && p < kMaxPolygonPoints; ++p) {
            points.push_back(Panekit::wpPoint{static_cast<float>(record.regionPoints[p].x),
                                              static_cast<float>(record.regionPoints[p].y)});
        }
        // The name field may be filled to its end without a closing zero, so its length is bounded
        // by the field.
        const std::string name(record.name, strnlen(record.name, sizeof record.name));
        data_.OnRegionRule(i, name, points, Width(r), Height(r));
    }
    FreeAnalyseRules(list);
}

// Draws only for the own window and only while rule drawing is open. A failed query, a missing
// renderer or outdated data leaves the frame without count texts.
bool CCrowdDistriOp::OnDraw(int node, long, HDC dc) {
    if (node != node_ || !ruleDrawing_ || !display_ || !players_) {
        return false;
    }
    Panekit::IWindowRender* canvas =
        display_->GetWindowRenderer.empty() ? nullptr : display_->GetWindowRenderer(node_, dc);
    if (canvas == nullptr) {
        return false;
    }
    const wpRect client = display_->GetWindowClientRect.empty() ? wpRect{0, 0, 0, 0}
                                                                 : display_->GetWindowClientRect(node_);
    const int active = players_->GetActivePlayer.empty() ? 0 : players_->GetActivePlayer(node_);
    const int port = players_->GetPlayPort.empty() ? 0 : players_->GetPlayPort(active);
    std::int32_t q4 = 0;
    std::int32_t q2 = 0;
    int returned = 0;
    if (Foundation::CallReelQueryInfo(&context_, port, 4, reinterpret_cast<char*>(&q4), 4, &returned) == 0 ||
        Foundation::CallReelQueryInfo(&context_, port, 2, reinterpret_cast<char*>(&q2), 4, &returned) == 0) {
        return false;
    }
    CTextPen pen;
    pen.red = 255;
    pen.green = 255;
    pen.blue = 255;
    pen.alpha = 0;
    pen.width = kFontSize;
    const int clientWidth = static_cast<int>(Width(client));
    // Below the full width the font shrinks with the square root, so small windows keep readable
    // text: a client 1024 wide gives 40 * sqrt(0.25) = 20, where a linear rule would give 10. The
    // lower bound of 0 keeps the root defined.
    if (clientWidth < kFullFontWidth) {
        pen.width = kFontSize * std::sqrt(static_cast<float>(std::max(clientWidth, 0)) / kFullFontWidth);
    }
    const Panekit::wpPen drawPen = PenOf(pen);
    // Counts older than the limit aren't drawn over newer video. With q4 = 10000 and q2 = 40, a
    // stamp below 9920 is too old. The sum is done in 64 bits so that it can't overflow.
    if (static_cast<std::int64_t>(data_.FrameStamp()) < static_cast<std::int64_t>(q4) - 2LL * q2) {
        return false;
    }
    auto word = [this](const char* key) -> std::string {
        const char* text = texts_ && !texts_->Translate.empty() ? texts_->Translate(key) : nullptr;
        // A missing translation becomes an empty word, since a std::string must not be built from
        // null.
        return text == nullptr ? "" : text;
    };
    for (const CCrowdDensityData::Text& text : data_.CountTexts(word("com.TotalNumber"), word("com.PeopleNum"))) {
        float x = text.x;
        // Right-aligned texts carry their right edge in x. The width is measured with the same pen
        // that draws, then subtracted.
        if (text.rightAligned) {
            float w = 0;
            float h = 0;
            canvas->MeasureText(dc, &client, &drawPen, text.text.c_str(), &w, &h);
            x -= w;
        }
        canvas->DrawTextAt(dc, Panekit::wpPoint{x, text.y}, &drawPen, text.text.c_str(), 0, 1);
    }
    return true;
}

bool CCrowdDistriOp::OnViewEvent(WinEventArgs* event, int) {
    if (view_ == nullptr) {
        return false;
    }
    if (event == nullptr) {
        return true;
    }
    switch (event->kind) {
        case 7: {
            // Switches between corner and whole video. Layout must follow at once, because it
            // reads fullMode_ to choose the target.
            fullMode_ = !fullMode_;
            Layout();
            const bool inside = event->x >= corner_.left && event->x <= corner_.right && event->y >= corner_.top &&
                                event->y <= corner_.bottom;
            // On leaving full mode the map is opaque if the pointer is already in the corner, and
            // gets the normal alpha_ otherwise.
            SetTransparency(fullMode_ ? 0 : inside ? 255 : alpha_.load());
            break;
        }
        case 10:
            // The window library sends kind 10 only while the left button is held.
            Layout();
            break;
        case 13:
            // Kind 13 makes the small map opaque and kind 14 returns it to alpha_. Full mode
            // passes 0 for both.
            SetTransparency(fullMode_ ? 0 : 255);
            break;
        case 14:
            SetTransparency(fullMode_ ? 0 : alpha_.load());
            break;
        default:
            break;
    }
    return true;
}

bool CCrowdDistriOp::ShowTest() {
    Panekit::IMainView* root = display_ && !display_->GetMainView.empty() ? display_->GetMainView() : nullptr;
    if (root != nullptr && root->IsWindowShown(root->GetShownWindow())) {
        return true;
    }
    return display_ && !display_->IsFullScreen.empty() && display_->IsFullScreen();
}

// Showing, placing and keying a view repaint it, which waits for the window's thread: that is the
// component thread's work, handed over; without a component thread the worker leaves it.
void CCrowdDistriOp::SetShownFromWorker(bool shown) {
    // The task may run after the overlay was switched off or destroyed. It therefore tests
    // enabled_ again when it runs, and alive_ guards the captured pointer.
    PostWhileAlive(context_.RunAndReleaseTask, alive_, [this, shown] {
        if (view_ == nullptr) {
            return;
        }
        view_->ShowView(shown && enabled_);
        if (shown) {
            Layout();
        }
    });
}

void CCrowdDistriOp::KeyWhiteFromWorker() {
    PostWhileAlive(context_.RunAndReleaseTask, alive_, [this] {
        // The mode is tested again because the user may have left full mode before the task runs,
        // and the corner map must not get this key.
        if (view_ != nullptr && fullMode_) {
            view_->SetTransparency(1, kWhite, 0);
        }
    });
}

bool CCrowdDistriOp::RenderOnce() {
    Panekit::IMainView* root = display_ && !display_->GetMainView.empty() ? display_->GetMainView() : nullptr;
    if (root == nullptr) {
        return false;
    }
    HeatMapImage::GridData frame;
    bool fresh = false;
    Panekit::IView* view = nullptr;
    Panekit::IElement* image = nullptr;
    wpRect video{};
    {
        // Takes a consistent set of pointers and rectangle, then releases the lock so that
        // colouring doesn't block the component thread.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!enabled_ || view_ == nullptr) {
            return false;
        }
        view = view_;
        image = image_;
        video = video_;
    }
    fresh = data_.TakeFrame(frame);
    // Checked on each pass, even without a new grid, so the view follows the window being hidden
    // or shown while no data arrives. Only a change is posted.
    const bool show = ShowTest();
    if (show != shown_) {
        shown_ = show;
        SetShownFromWorker(show);
    }
    if (frame.cells.empty() || !fresh) {
        return false;
    }
    const int w = frame.width;
    const int h = frame.height;
    const bool full = fullMode_;
    // Bitmap rows are padded to a multiple of four bytes: a grid 45 cells wide needs 135 bytes and
    // gets 136.
    const int stride = ((w * 24) / 8 + 3) / 4 * 4;
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(stride) * h, 0);
    // In full mode the background is white, the colour that KeyWhiteFromWorker sets as the view's
    // key.
    HeatMapImage::ColouriseGrid(h, frame.cells.data(), full ? kWhite : kCornerBackground, w, bitmap.data());
    const std::vector<std::uint8_t>* picture = &bitmap;
    int pictureWidth = w;
    int pictureHeight = h;
    std::vector<std::uint8_t> cropped;
    if (full) {
        wpRect placed{0, 0, 0, 0};
        view->GetRect(&placed);
        // Layout may have clipped the view to the page's region. The grid covers the whole video,
        // so only the matching part is cut out; scaling all of it into the smaller view would
        // shift the map against the picture. If cropping fails, the previous picture stays.
        if (!SameRect(placed, video)) {
            picture = CropCrowdPicture(bitmap, w, h, placed, video, cropped, pictureWidth, pictureHeight) ? &cropped
                                                                                                           : nullptr;
        }
        KeyWhiteFromWorker();
    }
    if (image != nullptr && picture != nullptr) {
        image->SetPicture(picture->data(), pictureWidth, pictureHeight, 24, ".bmp", view->GetNativeWindow());
        ++pictures_;
    }
    // True skips the sleep, so a grid that arrived meanwhile is handled at once.
    return true;
}

void CCrowdDistriOp::RenderLoop() {
    // The loop polls instead of waiting on a signal. After running_ is cleared, the join takes at
    // most the current pass and one idle sleep.
    while (running_) {
        if (!RenderOnce()) {
            Sleep();
        }
    }
}

}  // namespace Avcore
