// The window's mouse and key events as the engine handles them, and the limit message drawn over
// the video while the exclude regions are full.
#include <cstring>

#include "interfaces/Ruledraw/IVideoWindow.h"
#include "rules/engine/CRuledraw.h"

namespace Ruledraw {
namespace {

// Event kinds of the window.
enum LayerEvent : int32_t {
    // Numbers without a name here, such as 8 and 10, end in the default branch of OnLayerEvent,
    // which still brings back the plain cursor.
    kLeftPress = 1,
    kLeftRelease = 2,
    kDoubleClick = 3,
    kRightPress = 4,
    kRightRelease = 5,
    kTrackAfterEvent = 6,
    kTrack = 7,
    kMove = 9,
    kKey = 11,
};

constexpr int16_t kEscape = 27;
constexpr int32_t kPlainCursor = 1;

}  // namespace

// An event equal byte for byte to a default-built one carries nothing and is dropped before the
// engine sees it.
void CRuledraw::PostLayerEvent(_VIDEOLAYER_EVENT_PARAM event) {
    static const _VIDEOLAYER_EVENT_PARAM kNone{};
    if (std::memcmp(&event, &kNone, sizeof(event)) == 0) {
        return;
    }
    // OnLayerEvent ignores the id, so the -1 for a missing window serves just to complete the
    // call; it returns on a null window itself.
    OnLayerEvent(window_ != nullptr ? window_->GetWindowId() : -1, event);
}

void CRuledraw::OnLayerEvent(int, const _VIDEOLAYER_EVENT_PARAM& event) {
    if (output_.Empty() || window_ == nullptr) {
        return;
    }
    // Double clicks bypass the filter, so full screen can be toggled at points the filter would
    // turn down.
    if (event.type != kDoubleClick && mouseFilter_.AnyHalfSet()) {
        // A filter without its object drops the event rather than being called.
        if (!mouseFilter_.Callable() || !mouseFilter_(event.x, event.y)) {
            return;
        }
    }
    const auto x = static_cast<int32_t>(event.x);
    const auto y = static_cast<int32_t>(event.y);
    // A branch that sets no cursor of its own puts the plain one back once the switch is done.
    int32_t cursor = kPlainCursor;
    switch (event.type) {
        case kLeftPress:
            window_->GetWindowValueA(1);
            HandleLeftPress(x, y);
            OutputPressNotice(event.value);
            break;
        case kLeftRelease:
            window_->AfterPointerEvent(0, 0, 1);
            HandleLeftRelease(x, y);
            window_->GetWindowValueB();
            break;
        case kDoubleClick:
            // A double click ends a drawing unless an evidence box is there to be shown full screen.
            if (resources_.FindContainer("MannualEvidence", -1, 0) < 0 && resources_.IsCurrentShapeDrawing()) {
                // The full-screen state stays as it was, but the cursor update below the switch
                // still runs.
                break;
            }
            fullScreen_ = !fullScreen_;
            window_->SetFullScreen(fullScreen_);
            RefreshVideoSize(x, y);
            window_->AfterPointerEvent(0, 0, 1);
            break;
        case kRightPress:
            window_->AfterPointerEvent(0, 0, 1);
            break;
        case kRightRelease:
            HandleRightRelease(x, y);
            break;
        case kTrackAfterEvent:
        case kTrack:
            if (event.type == kTrackAfterEvent) {
                window_->AfterPointerEvent(0, 0, 1);
            }
            if (HandleTrack(x, y)) {
                cursor = resources_.GetCursorKind();
                // A kind below 1 leaves the window's cursor alone. Returning here also keeps
                // lastCursorKind_ true to what the window shows.
                if (cursor < 1) {
                    return;
                }
            }
            break;
        case kMove:
            window_->AfterPointerEvent(0, 0, 1);
            if (HandleMove(x, y)) {
                // A move takes the kind from cursorKind_, while the tracking events above ask the
                // resources for it.
                cursor = cursorKind_;
                if (cursor < 1) {
                    return;
                }
            }
            break;
        case kKey:
            if (event.keyCode == kEscape) {
                if (fullScreen_) {
                    fullScreen_ = false;
                    window_->SetFullScreen(false);
                }
                // The size is refreshed on Escape even when the window was not in full screen.
                RefreshVideoSize(x, y);
                window_->AfterPointerEvent(0, 0, 1);
            }
            break;
        default:
            break;
    }
    // The window is called on a change of kind alone, as tracking and move events can repeat the
    // same kind many times.
    if (cursor != lastCursorKind_) {
        window_->SetCursorKind(cursor);
        lastCursorKind_ = cursor;
    }
}

// The result tells whether there was a text to show, not whether it was drawn: with a video size
// of zero the drawing is skipped and the result can still be true.
bool CRuledraw::DrawLimitMessage(CDrawContext* context) {
    if (context == nullptr || resources_.LimitReached() == 0) {
        return false;
    }
    const std::string text = TranslateText("OCX_Exclude region reached upper limit.");
    FontRecord font{};
    font.colour = DrawColour{0.0f, 0.0f, 255.0f, 0.0f};
    const float width = context->MeasureTextWidth(font, text.c_str());
    const float height = context->MeasureTextHeight(font, text.c_str());
    const float videoWidth = resources_.VideoWidth();
    const float videoHeight = resources_.VideoHeight();
    if (videoWidth > 0.0f && videoHeight > 0.0f) {
        // Centres the text by halving the free space on both axes: a text 200 wide on a video 704
        // wide starts at (704 - 200) / 2 = 252.
        const FloatPoint at{(videoWidth - width) / 2.0f, (videoHeight - height) / 2.0f};
        context->DrawText(&at, &font, text.c_str(), 0, 1);
    }
    return !text.empty();
}

}  // namespace Ruledraw
