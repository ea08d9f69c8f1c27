// The layout of the multi-window display: which windows are shown and where their cells, borders,
// tool-bar strips, video areas and picture-in-picture squares lie.
#include <json/json.h>

#include <algorithm>
#include <cmath>

#include "framework/JsonText.h"
#include "media/players/CMultiVideoDisplay.h"

namespace Avcore {
namespace {

float Width(const wpRect& r) {
    return std::fabs(r.right - r.left);
}
float Height(const wpRect& r) {
    return std::fabs(r.bottom - r.top);
}
bool IsEmpty(const wpRect& r) {
    return Width(r) == 0 || Height(r) == 0;
}
// Views and elements are placed with (left, top, width, height).
template <class Placeable>
void PlaceIn(Placeable* item, const wpRect& r) {
    if (item != nullptr) {
        item->Place(r.left, r.top, Width(r), Height(r));
    }
}
// Hiding means a zero-sized place, not Show(false): the item keeps its visible state, and a later
// PlaceIn with a real rectangle brings it back.
template <class Placeable>
void Hide(Placeable* item) {
    if (item != nullptr) {
        item->Place(0, 0, 0, 0);
    }
}
constexpr wpRect kZero{0, 0, 0, 0};

}  // namespace

bool CMultiVideoDisplay::RelayoutViews() {
    PostTask(&CMultiVideoDisplay::RelayoutTask, static_cast<int>(kExplicitRelayout));
    return true;
}

void CMultiVideoDisplay::PostRelayout(int /*ignored*/) {
    PostTask(&CMultiVideoDisplay::RelayoutTask, static_cast<int>(kExplicitRelayout));
}

void CMultiVideoDisplay::RelayoutTask(int /*cause*/) {
    LayoutAtRoot();
}

// Without a display, or with its getter not connected, the zero rectangle makes Layout return
// false before it moves anything.
wpRect CMultiVideoDisplay::RootRect() {
    if (!display_ || display_->GetRootRect.empty()) {
        return kZero;
    }
    return display_->GetRootRect();
}

bool CMultiVideoDisplay::LayoutAtRoot() {
    const wpRect root = RootRect();
    return Layout(static_cast<int>(root.left), static_cast<int>(root.top), static_cast<int>(Width(root)),
                  static_cast<int>(Height(root)), arrangement_);
}

// The numbers are not checked here: ShowWindows silently drops a range that does not fit, while
// the caller still gets true.
bool CMultiVideoDisplay::ShowViews(int viewNum, int beginIndex, int mode) {
    PostTask(&CMultiVideoDisplay::RunShowWindows, viewNum, beginIndex, mode, static_cast<int>(kWindowsShown));
    return true;
}

bool CMultiVideoDisplay::SetVisibleViews(int viewNum, int beginIndex) {
    PostTask(&CMultiVideoDisplay::RunShowWindows, viewNum, beginIndex,
             static_cast<int>(Panekit::IMainView::Auto), static_cast<int>(kWindowsShown));
    return true;
}

void CMultiVideoDisplay::RunShowWindows(int viewNum, int beginIndex, int arrangement, int cause) {
    ShowWindows(viewNum, beginIndex, arrangement, cause);
}

// Picks a run of consecutive windows, resets the cell data of the whole list, deals out new cells
// and lays out. The layout comes last because CellRectOf and PlaceInCell read the fields stored
// here.
void CMultiVideoDisplay::ShowWindows(int viewNum, int beginIndex, int arrangement, int /*cause*/) {
    const int count = static_cast<int>(windows_.size());
    // With 16 windows, 4 views from index 12 are accepted (windows 12 to 15) and 4 from 13 are
    // refused, as 17 exceeds 16. Zero views pass: the last index is then one below the first, and
    // no window gets a cell.
    if (viewNum < 0 || beginIndex < 0 || viewNum > count || viewNum + beginIndex > count ||
        beginIndex >= count) {
        return;
    }
    if (viewNum == visibleCount_ && beginIndex == firstVisible_ && arrangement == arrangement_) {
        return;
    }
    firstVisible_ = beginIndex;
    lastVisible_ = beginIndex + viewNum - 1;
    visibleCount_ = viewNum;
    // kOneWindow makes CellRectOf show just the selected window on the whole display;
    // kSeveralWindows lets PlaceInCell draw the selection frame.
    displayMode_ = viewNum != 1 ? kWindowed | kSeveralWindows : kWindowed | kOneWindow;
    // Former insets become ordinary windows again first: listeners hear false and the title strip
    // returns. A cellIndex of -1 means not shown, so windows outside the new run get an empty
    // cell.
    for (DisplayWindow& window : windows_) {
        if (window.cellKind == kCellInset) {
            pipSignal_.Emit(window.windowId, false);
            window.titleStripShown = true;
        }
        window.selected = false;
        window.cellCount = -1;
        window.cellIndex = -1;
        window.cellKind = kCellNormal;
    }
    for (int i = firstVisible_; i <= lastVisible_; ++i) {
        DisplayWindow& window = windows_[static_cast<size_t>(i)];
        const int position = i - firstVisible_;
        window.cellCount = viewNum;
        window.cellIndex = position;
        window.cellKind = kCellNormal;
        // Paired puts two windows in one cell: the even position fills it and the odd one becomes
        // its inset, without a title strip. Of 8 windows, position 5 gets cell 5 / 2 = 2 of 4, as
        // the inset over position 4.
        if (arrangement == Panekit::IMainView::Paired) {
            window.cellCount = viewNum / 2;
            window.cellIndex = position / 2;
            if (position % 2 != 0) {
                pipSignal_.Emit(window.windowId, true);
                window.titleStripShown = false;
                window.cellKind = kCellInset;
            }
        }
    }
    // Selection comes before the layout, since the selection frame depends on the selected flag
    // set here.
    DisplayWindow* first = WindowOfNode(firstVisible_);
    if (first != nullptr) {
        first->selected = true;
        SelectWindow(*first);
    }
    arrangement_ = arrangement;
    LayoutAtRoot();
}

bool CMultiVideoDisplay::SetViewsRect(int x, int y, int w, int h) {
    return Layout(x, y, w, h, arrangement_);
}

bool CMultiVideoDisplay::Layout(int x, int y, int w, int h, int arrangement) {
    // Kept even if the size is zero and the layout is refused, so a later LayoutAtRoot uses the
    // new arrangement.
    arrangement_ = arrangement;
    if (w == 0 || h == 0) {
        return false;
    }
    const wpRect display{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                         static_cast<float>(h)};
    if (mainView_ != nullptr) {
        mainView_->SetRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h));
    }
    if (mainBackground_ != nullptr) {
        mainBackground_->Place(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                               static_cast<float>(h));
    }
    for (DisplayWindow& window : windows_) {
        PlaceInCell(window, CellRectOf(window, display));
    }
    if (mainView_ != nullptr) {
        mainView_->Refresh();
    }
    DisplayWindow* selected = SelectedWindow();
    if (selected != nullptr) {
        Redraw(selected->bottomView);
    }
    // A separate pass after placement and refresh, so a listener hears of one window's region when
    // the others are in place too.
    for (DisplayWindow& window : windows_) {
        EmitRegion(window);
    }
    return true;
}

void CMultiVideoDisplay::EmitRegion(DisplayWindow& window) {
    wpRect rect = kZero;
    if (window.videoView != nullptr) {
        window.videoView->GetRect(&rect);
    }
    regionSignal_.Emit(window.windowId, rect);
}

// Takes the cell from the inset rule, the JSON in layoutText_ or the main view's grid, tried in
// this order. An empty result is how a window is left out of the picture.
wpRect CMultiVideoDisplay::CellRectOf(const DisplayWindow& window, const wpRect& display) {
    const bool oneWindow = (displayMode_ & kOneWindow) != 0;
    if (window.cellIndex == -1 || (oneWindow && window.nodeIndex != selectedNode_)) {
        return kZero;
    }
    const auto arrangement = static_cast<Panekit::IMainView::ArrangeMent>(arrangement_);
    wpRect cell = kZero;
    if (window.cellKind == kCellInset) {
        if (mainView_ != nullptr) {
            mainView_->GetCellRect(&display, window.cellCount, &cell, window.cellIndex, 0, arrangement);
        }
        // The inset keeps the right and bottom edges of its base, which is the whole display in
        // one-window mode. For a base larger than the inset, truncating the shift makes the inset
        // up to a pixel bigger when the base has a fractional size.
        wpRect base = oneWindow ? display : cell;
        base.left += std::trunc(Width(base) - kInsetWidth);
        base.top += std::trunc(Height(base) - kInsetHeight);
        return base;
    }
    if (arrangement_ == Panekit::IMainView::UserDefined) {
        Json::Value cells;
        // Parsed again for each window. Text that is not valid JSON hides the window even in
        // one-window mode, as this check comes first.
        if (!Foundation::ParseJson(layoutText_, cells)) {
            return kZero;
        }
        if (oneWindow) {
            return display;
        }
        // An entry [0.5, 0, 1, 0.5] on an 800 by 600 display at 0, 0 gives left 400, top 0, right
        // 800 and bottom 300. A missing or non-numeric value counts as 0, so a window without an
        // entry gets an empty cell.
        const Json::Value& f =
            cells.isArray() ? cells[static_cast<Json::ArrayIndex>(window.cellIndex)] : Json::Value();
        auto fraction = [&f](Json::ArrayIndex i) {
            return f.isArray() && f[i].isNumeric() ? f[i].asFloat() : 0.0f;
        };
        const float W = Width(display);
        const float H = Height(display);
        return wpRect{display.left + W * fraction(0), display.top + H * fraction(1),
                      display.left + W * fraction(2), display.top + H * fraction(3)};
    }
    if (oneWindow) {
        return display;
    }
    if (mainView_ != nullptr) {
        mainView_->GetCellRect(&display, window.cellCount, &cell, window.cellIndex, 0, arrangement);
    }
    return cell;
}

// Derives the places of one window's parts from its cell. With an empty cell, inner and video stay
// zero, so the video view and the buttons get no area.
void CMultiVideoDisplay::PlaceInCell(DisplayWindow& window, const wpRect& cell) {
    // A window shown alone needs no border; with b at 0 its inner area fills the cell.
    const float b =
        visibleCount_ == 1 && window.nodeIndex == firstVisible_ ? 0.0f : static_cast<float>(kBorder);
    wpRect outer = kZero;
    wpRect inner = kZero;
    wpRect video = kZero;
    if (!IsEmpty(cell) && mainView_ != nullptr) {
        mainView_->AdjustRect(&outer, &cell, b, b, -b, -b);
        mainView_->AdjustRect(&inner, &outer, b, b, -b, -b);
        if (!IsEmpty(inner)) {
            video = inner;
            if (window.titleStripShown) {
                video.top += kTitleStripHeight;
            }
        }
    }
    // The aspect ratio of the source or of the page's choice.
    int rw = 0;
    int rh = 0;
    // The custom ratio is tested second and wins. With neither flag set, rw and rh stay 0 and the
    // video is stretched over the area.
    if (window.keepSourceRatio) {
        rw = window.sourceWidth;
        rh = window.sourceHeight;
    }
    if (window.customRatio) {
        rw = window.customWidth;
        rh = window.customHeight;
    }
    const int wv = static_cast<int>(Width(video));
    const int hv = static_cast<int>(Height(video));
    // A width or height of a page's ratio below 1 is no ratio. The inset is kept within the area
    // before it becomes whole pixels: an extreme ratio gives a thin picture, never one outside.
    if (rw > 0 && rh > 0 && wv > 0 && hv > 0) {
        const double q = static_cast<double>(rw) / rh;
        // An area wider than the picture gets bars left and right. For 4:3 in 1600 by 900 the
        // picture needs 1200, so d = (1600 - 1200) / 2 = 200.
        if (static_cast<double>(wv) / hv > q) {
            const int d = static_cast<int>(std::clamp((wv - q * hv) / 2, 0.0, wv / 2.0));
            video.left += static_cast<float>(d);
            video.right -= static_cast<float>(d);
        } else {
            // Otherwise the bars go above and below: 16:9 in 800 by 600 needs 450, so d = (600 -
            // 450) / 2 = 75.
            const int d = static_cast<int>(std::clamp((hv - wv / q) / 2, 0.0, hv / 2.0));
            video.top += static_cast<float>(d);
            video.bottom -= static_cast<float>(d);
        }
    }
    PlaceIn(window.videoView, video);
    PlaceIn(window.picture, video);
    if (window.transView != nullptr) {
        window.transView->FollowParent();
    }
    PlaceIn(window.centreText, video);
    PlaceIn(window.bottomView, cell);
    PlaceIn(window.bottomFill, cell);
    if (window.selected && (displayMode_ & kSeveralWindows) != 0 && window.selectionFrame != nullptr) {
        window.selectionFrame->Place(cell.left, cell.top, Width(cell) - 1, Height(cell) - 1);
    } else {
        Hide(window.selectionFrame);
    }
    PlaceIn(window.cellFrame, cell);

    // The strip normally ends up along the top of inner. The picture-in-picture square or the
    // shifted video area is the fallback when inner is less high than kTitleStripHeight.
    wpRect strip = video;
    if (window.pipShown) {
        wpRect pip = video;
        pip.left = video.left + std::trunc(Width(video) - kPipSide);
        pip.top = video.top + std::trunc(Height(video) - kPipSide);
        PlaceIn(window.pipView, pip);
        PlaceIn(window.pipFill, pip);
        Hide(window.pipFrame);
        strip = pip;
    } else {
        Hide(window.pipView);
        Hide(window.pipFill);
        Hide(window.pipFrame);
        if (mainView_ != nullptr) {
            // The video view already has its rectangle, so this shift changes the fallback strip
            // and not the picture.
            mainView_->ShiftRect(&video, &video, b, b);
        }
        strip = video;
    }
    if (Height(inner) >= kTitleStripHeight) {
        strip = wpRect{inner.left, inner.top, inner.right, inner.top + kTitleStripHeight};
    }
    if (window.titleStripShown) {
        PlaceIn(window.toolbarView, strip);
        PlaceIn(window.toolbarFill, strip);
        PlaceIn(window.leftText, strip);
        PlaceIn(window.rightText, strip);
    } else {
        Hide(window.toolbarView);
        Hide(window.toolbarFill);
        Hide(window.leftText);
        Hide(window.rightText);
    }
    PlaceButtons(window, inner);
}

// Lines the buttons up from the right end of the strip, highest place first. x and r move left
// together, and just after a button is placed, so a hidden one leaves no gap and the next lower
// place takes its spot.
void CMultiVideoDisplay::PlaceButtons(DisplayWindow& window, const wpRect& inner) {
    float x = std::trunc(Width(inner) - 2 - kButtonWidth);
    float r = -2;
    for (int place = DisplayWindow::kButtonPlaces - 1; place >= 0; --place) {
        Panekit::IButton* button = window.buttons[static_cast<size_t>(place)];
        if (button == nullptr) {
            continue;
        }
        if (button->IsVisible() && window.titleStripShown && !IsEmpty(inner)) {
            const wpRect rect{inner.left + x, inner.top, inner.right + r, inner.top + kTitleStripHeight};
            PlaceIn(button, rect);
            x -= kButtonStep;
            r -= kButtonStep;
        } else {
            Hide(button);
        }
    }
}

// Puts a window or its picture-in-picture view in the caller's rectangle, bypassing CellRectOf, so
// the next full layout overrides it. The views are committed one by one, as no main view refresh
// follows here.
bool CMultiVideoDisplay::PlaceWindow(int windowId, wpRect rect) {
    DisplayWindow* window = WindowOfIdentifier(windowId);
    if (window == nullptr) {
        return false;
    }
    if (windowId == window->windowId) {
        PlaceInCell(*window, rect);
        if (window->videoView != nullptr) {
            window->videoView->Commit();
        }
        if (window->bottomView != nullptr) {
            window->bottomView->Commit();
        }
        return true;
    }
    if (windowId == window->pipWindowId) {
        PlaceIn(window->pipView, rect);
        PlaceIn(window->pipFill, rect);
        if (window->pipView != nullptr) {
            window->pipView->Commit();
        }
        return true;
    }
    return false;
}

// Mode 0 stretches, 1 keeps the source ratio, and other values take width and height as the ratio:
// mode 2 with 4 and 3 gives 4:3. Going back to 0 or 1 leaves the old custom numbers stored but
// unused.
void CMultiVideoDisplay::ApplyRatioMode(DisplayWindow& window, int mode, int width, int height) {
    window.keepSourceRatio = mode == 1;
    window.customRatio = mode != 0 && mode != 1;
    if (window.customRatio) {
        window.customWidth = width;
        window.customHeight = height;
    }
}

bool CMultiVideoDisplay::SetAllVideoDisplayRadio(int mode, int width, int height) {
    PostTask(&CMultiVideoDisplay::ApplyRatioToAll, mode, width, height);
    return true;
}

void CMultiVideoDisplay::ApplyRatioToAll(int mode, int width, int height) {
    for (DisplayWindow& window : windows_) {
        ApplyRatioMode(window, mode, width, height);
    }
    LayoutAtRoot();
}

bool CMultiVideoDisplay::SetDisplayRadioOfVideo(int nodeIndex, int mode, int width, int height) {
    PostTask(&CMultiVideoDisplay::ApplyRatioToOne, nodeIndex, mode, width, height);
    return true;
}

void CMultiVideoDisplay::ApplyRatioToOne(int nodeIndex, int mode, int width, int height) {
    DisplayWindow* window = WindowOfNode(nodeIndex);
    if (window == nullptr) {
        return;
    }
    ApplyRatioMode(*window, mode, width, height);
    const wpRect root = RootRect();
    const wpRect display{root.left, root.top, std::trunc(Width(root)), std::trunc(Height(root))};
    PlaceInCell(*window, CellRectOf(*window, display));
    if (mainView_ != nullptr) {
        mainView_->Refresh();
    }
    Redraw(window->bottomView);
    EmitRegion(*window);
}

// Lays out directly, whether or not the window keeps its source ratio; OnResolutionChange posts
// its layout, and just for a window that does.
bool CMultiVideoDisplay::SetWindowSourceSize(int nodeIndex, int /*ignored*/, int width, int height) {
    DisplayWindow* window = WindowOfNode(nodeIndex);
    if (window == nullptr) {
        return false;
    }
    window->sourceWidth = width;
    window->sourceHeight = height;
    LayoutAtRoot();
    return true;
}

// The page gets its event even when no window matches, with channel 0 if the channel lookup is not
// connected.
bool CMultiVideoDisplay::OnResolutionChange(int playerId, int windowId, int width, int height) {
    Json::Value message;
    // Page event "ResolutionChange" {channel, width, height}: the picture size of a channel's video changed.
    message["event"] = "ResolutionChange";
    message["params"]["channel"] =
        players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
    message["params"]["width"] = width;
    message["params"]["height"] = height;
    if (forwarding_ && !forwarding_->ForwardMessage.empty()) {
        const std::string text = Foundation::WriteFastJson(message);
        forwarding_->ForwardMessage("ResolutionChange", text.c_str());
    }
    DisplayWindow* window = WindowOfIdentifier(windowId);
    if (window != nullptr && windowId == window->windowId) {
        window->sourceWidth = width;
        window->sourceHeight = height;
        // The source size matters to the layout just when its ratio is kept, so other windows are
        // spared the work.
        if (window->keepSourceRatio) {
            PostTask(&CMultiVideoDisplay::RelayoutTask, static_cast<int>(kSourceResolution));
        }
    }
    return true;
}

}  // namespace Avcore
