// Texts, prompts, background pictures and picture-in-picture windows of the multi-window display.
#include <cstdio>
#include <cstring>

#include "media/players/CMultiVideoDisplay.h"

namespace Avcore {
namespace {

constexpr int kPlacementLeft = 0;
constexpr int kPlacementCentre = 1;
constexpr int kPlacementRight = 2;

}  // namespace

// Reuses one stored task per window: Store gives it the new numbers, and the map goes on owning
// the task that RunTask gets as a bare pointer. False means the window has no such task.
bool CMultiVideoDisplay::ShowStreamInfo(int windowId, const char* name, int channel, int streamType, int kbps,
                                        int width, int height) {
    auto found = streamInfoTasks_.find(windowId);
    if (found == streamInfoTasks_.end()) {
        return false;
    }
    found->second->Store(windowId, name, channel, streamType, kbps, width, height);
    if (!context_.RunTask.empty()) {
        context_.RunTask(found->second.get());
    }
    return true;
}

// The stream type comes last here but fourth in ShowStreamInfo, so mind the order when passing
// values on.
bool CMultiVideoDisplay::ShowStreamInfoNow(int windowId, const char* name, int channel, int kbps, int width,
                                           int height, int streamType) {
    DisplayWindow* window = windows_.empty() ? nullptr : WindowOfIdentifier(windowId);
    if (window == nullptr) {
        return false;
    }
    // The lookup gets pointers to both numbers, so it can replace the reported size before the
    // texts are built.
    if (!resolutionLookup_.empty()) {
        resolutionLookup_(channel, &width, &height);
    }
    if (IsZoraProduct()) {
        char text[256];
        // Name Gate, channel 0, 2048 kbps, stream type 0 and 1920 by 1080 give "Gate_1_2048kbps_M
        // 1920 * 1080". Channels count from 1 in the text, and a long name is cut to fit the 256
        // bytes.
        std::snprintf(text, sizeof(text), "%s_%d_%dkbps_%s  %d * %d", name == nullptr ? "" : name,
                      channel + 1, kbps, streamType != 0 ? "S" : "M", width, height);
        ClearOwnPrompt(*window);
        if (window->leftText != nullptr) {
            window->leftText->SetTextStyle(4);
        }
        SetText(window->leftText, text, kPlacementLeft, 1);
        SetText(window->rightText, "", kPlacementRight, 1);
        Redraw(window->toolbarView);
        return true;
    }
    char left[100];
    char right[100] = "";
    // Without buttons the right end of the strip is free, so the resolution goes there. With
    // buttons, which PlaceButtons lines up from the right, both values share the left text and the
    // right one is set to an empty string.
    if (!window->buttonsShown) {
        std::snprintf(left, sizeof(left), "%dkbps", kbps);
        if (showResolution_) {
            std::snprintf(right, sizeof(right), "%d * %d", width, height);
        }
    } else if (showResolution_) {
        std::snprintf(left, sizeof(left), "%dkbps  %d * %d", kbps, width, height);
    } else {
        std::snprintf(left, sizeof(left), "%dkbps", kbps);
    }
    ClearOwnPrompt(*window);
    SetText(window->leftText, left, kPlacementLeft, 1);
    SetText(window->rightText, right, kPlacementRight, 1);
    Redraw(window->toolbarView);
    return true;
}

bool CMultiVideoDisplay::ShowErrorPrompt(int, int, int windowId,
                                         Partsdeck::IPromptDisplaySet::PromptErrorCode code) {
    PostTask(&CMultiVideoDisplay::ErrorPromptTask, windowId, static_cast<int>(code));
    return true;
}

// The result is never null, so callers can hand it straight to SetText; a missing service or
// translation gives an empty text.
const char* CMultiVideoDisplay::TranslateText(const char* key) {
    if (!texts_ || texts_->Translate.empty()) {
        return "";
    }
    const char* text = texts_->Translate(key);
    return text == nullptr ? "" : text;
}

// A page's text over the window stays until the page changes it or the video closes.
void CMultiVideoDisplay::ClearOwnPrompt(DisplayWindow& window) {
    // The flag tells an error prompt from a page's text. ShowStreamInfoNow calls this, so new
    // stream data removes the first and leaves the second.
    if (!window.centreTextIsPrompt) {
        return;
    }
    SetText(window.centreText, "", kPlacementCentre, 0);
    window.centreTextIsPrompt = false;
}

// The window's own identifier and that of its picture-in-picture view both lead to the same centre
// text. Other error codes change no text yet still return true.
bool CMultiVideoDisplay::ErrorPromptTask(int windowId, int code) {
    DisplayWindow* window = WindowOfIdentifier(windowId);
    if (window == nullptr || (windowId != window->windowId && windowId != window->pipWindowId)) {
        return false;
    }
    if (code == Partsdeck::IPromptDisplaySet::NoPlayRight) {
        SetText(window->centreText, TranslateText("No Play right!"), kPlacementCentre, 0);
        window->centreTextIsPrompt = true;
    } else if (code == Partsdeck::IPromptDisplaySet::ResourcesLimited) {
        SetText(window->centreText, TranslateText("resource is limited, open video failed!"),
                kPlacementCentre, 0);
        window->centreTextIsPrompt = true;
    }
    Redraw(window->videoView);
    return true;
}

bool CMultiVideoDisplay::ClearPrompt(int windowId) {
    PostTask(&CMultiVideoDisplay::ClearPromptTask, windowId);
    return true;
}

// Unlike ClearOwnPrompt, this empties the centre text whoever set it, along with both strip texts.
bool CMultiVideoDisplay::ClearPromptTask(int windowId) {
    DisplayWindow* window = WindowOfIdentifier(windowId);
    if (window == nullptr || (windowId != window->windowId && windowId != window->pipWindowId)) {
        return false;
    }
    SetText(window->centreText, "", kPlacementCentre, 0);
    window->centreTextIsPrompt = false;
    SetText(window->leftText, "", kPlacementLeft, 1);
    SetText(window->rightText, "", kPlacementLeft, 1);
    Redraw(window->toolbarView);
    Redraw(window->videoView);
    return true;
}

bool CMultiVideoDisplay::SetWindowPictureVisible(int windowId, bool show) {
    PostTask(&CMultiVideoDisplay::PictureTask, windowId, show);
    return true;
}

bool CMultiVideoDisplay::PictureTask(int windowId, bool show) {
    DisplayWindow* window = WindowOfIdentifier(windowId);
    if (window == nullptr || (windowId != window->windowId && windowId != window->pipWindowId)) {
        return false;
    }
    const bool playing =
        players_ && !players_->GetActivePlayer.empty() && players_->GetActivePlayer(windowId) > 0;
    // A request to hide is skipped when no active player is found for the window, so the picture
    // stays; a request to show goes through either way.
    if (!playing && !show) {
        return true;
    }
    if (windowId == window->windowId) {
        if (window->picture != nullptr) {
            window->picture->Show(show);
        }
        Redraw(window->videoView);
    } else {
        if (window->pipFill != nullptr) {
            window->pipFill->Show(show);
        }
        Redraw(window->pipView);
    }
    return true;
}

int CMultiVideoDisplay::GetSuspendedWindow(int identifier) {
    DisplayWindow* window = WindowOfIdentifier(identifier);
    return window == nullptr ? -1 : window->pipWindowId;
}

// PlaceInCell reads pipShown, so the layout here is what gives the small view its square or
// shrinks it to nothing.
bool CMultiVideoDisplay::SetSuspendedWindow(int identifier, bool show) {
    DisplayWindow* window = WindowOfIdentifier(identifier);
    if (window == nullptr) {
        return false;
    }
    window->pipShown = show;
    LayoutAtRoot();
    return true;
}

// The handler hears true when ShowWindows turns a window into the inset of a pair, and false when
// a later call ends that.
bool CMultiVideoDisplay::ConnectPipChange(Partsdeck::IPipWinCtrlSet::PipChangeHandler handler) {
    pipSignal_.ConnectDelegate(handler);
    return true;
}

bool CMultiVideoDisplay::SetVideoWindowText(int nodeIndex, const char* text) {
    DisplayWindow* window = WindowOfNode(nodeIndex);
    if (window == nullptr) {
        return false;
    }
    SetText(window->centreText, text == nullptr ? "" : text, kPlacementCentre, 0);
    // Marked as no prompt, so later stream data does not wipe the page's text.
    window->centreTextIsPrompt = false;
    Redraw(window->videoView);
    return true;
}

// Takes effect with the next stream report; nothing is redrawn here.
bool CMultiVideoDisplay::EnablDisplayResolution(bool enable) {
    showResolution_ = enable;
    return true;
}

}  // namespace Avcore
