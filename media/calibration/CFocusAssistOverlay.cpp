/*
 * Reads autofocus peaks out of the JSON a player's stream carries and draws the latest and the
 * highest one as two text lines over a window. OnData parses each packet and puts non-zero peaks
 * into the ring; OnDraw takes the newest, raises the maximum when needed and draws. Because only
 * OnDraw moves a peak into the locked state, CurrentPeak, MaxPeak and the timer see the last peak
 * drawn, not the last received. Enable connects and disconnects all three callbacks, and Reset
 * starts a new epoch so that earlier peaks no longer count.
 */
#include "media/calibration/CFocusAssistOverlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <json/json.h>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/WindowViewRects.h"
#include "media/core/RectHelpers.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

// The draw counter runs 0 to 6 and then starts again at 0. Draws at counts 0 to 4 use the
// half-transparent white of textPen_; those at 5 and 6 use the colour the renderer reports at the
// text's place, so two draws in seven do.
constexpr int kColourFromPlaceCount = 5;
constexpr int kDrawCountWrap = 6;
constexpr float kTextLeft = 10.0f;
constexpr float kLineGap = 10.0f;

// The peak as an int; anything that is not a number reads as 0.
int PeakOf(const Json::Value& value) {
    if (value.isInt()) {
        return value.asInt();
    }
    if (value.isDouble()) {
        const double real = value.asDouble();
        // Only NaN differs from itself; it would pass through the clamp unchanged, and converting
        // it to int is undefined.
        if (!(real == real)) {
            return 0;
        }
        // Clamping comes before the cast, as an out-of-range double has no defined int value: 12.7
        // gives 12, 1e12 gives the largest int.
        return static_cast<int>(std::clamp(real, static_cast<double>(std::numeric_limits<int>::min()),
                                           static_cast<double>(std::numeric_limits<int>::max())));
    }
    return 0;
}

Panekit::wpPen PenOf(const CTextPen& pen, float size) {
    Panekit::wpPen out{};
    out.red = pen.red;
    out.green = pen.green;
    out.blue = pen.blue;
    out.alpha = pen.alpha;
    out.size = size;
    std::snprintf(out.font, sizeof(out.font), "%s", pen.fontName);
    return out;
}

}  // namespace

CFocusAssistOverlay::CFocusAssistOverlay(const ComponentContext* context, int nodeIndex, int playerId)
    : playerId_(playerId), nodeIndex_(nodeIndex) {
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(context, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(context, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(context, "");
    textPen_.red = 255;
    textPen_.green = 255;
    textPen_.blue = 255;
    textPen_.alpha = 0.5f;
    textPen_.width = 5.0f;
    std::snprintf(textPen_.fontName, sizeof(textPen_.fontName), "%s", "MS Sans Serif");
    timerHandler_.bind(this, &CFocusAssistOverlay::OnTimer);
}

CFocusAssistOverlay::~CFocusAssistOverlay() {
    Enable(false);
}

void CFocusAssistOverlay::SetLabels(const char* maxLabel, const char* peakLabel) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxLabel_ = maxLabel == nullptr ? "" : maxLabel;
    peakLabel_ = peakLabel == nullptr ? "" : peakLabel;
}

void CFocusAssistOverlay::Enable(bool enable) {
    if (enable == enabled_) {
        return;
    }
    using Players = Partsdeck::IPlayerMgrSet;
    // Built the same way in both directions, since disconnecting has to name the same object and
    // method that were connected.
    const Players::DrawHandler draw(this, &CFocusAssistOverlay::OnDraw);
    const Players::DecodedFrameHandler data(this, &CFocusAssistOverlay::OnData);
    if (enable) {
        enabled_ = true;
        if (players_ && !players_->ConnectDraw.empty()) {
            players_->ConnectDraw(playerId_, draw, nullptr);
        }
        if (players_ && !players_->ConnectDecodedFrame.empty()) {
            players_->ConnectDecodedFrame(playerId_, data);
        }
        if (timers_ && !timers_->AddTimer.empty()) {
            resetTimer_ = timers_->AddTimer(kResetInterval, &timerHandler_);
        }
        return;
    }
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, draw);
    }
    if (players_ && !players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(playerId_, data);
    }
    if (resetTimer_ != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(resetTimer_);
    }
    resetTimer_ = 0;
    enabled_ = false;
    // Comes after the handlers are detached, so that the next Enable(true) starts with no peaks
    // shown.
    Reset();
}

void CFocusAssistOverlay::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    drawCount_ = 0;
    currentPeak_ = 0;
    maxPeak_ = 0;
    // Peaks put before the reset are left in the ring, which the other threads may still be using,
    // and are not taken up again.
    epoch_.fetch_add(1);
}

int CFocusAssistOverlay::CurrentPeak() {
    std::lock_guard<std::mutex> lock(mutex_);
    return currentPeak_;
}

int CFocusAssistOverlay::MaxPeak() {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxPeak_;
}

int CFocusAssistOverlay::OnTimer(uint64_t) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With a current peak of 40 and a maximum of 90, the maximum drops to 40. The current peak
    // stays, so the read-out does not vanish when the stream stops sending values.
    maxPeak_ = currentPeak_;
    return 1;
}

float CFocusAssistOverlay::PenSizeFor(int width, int height) {
    // A 352 x 288 window gives 28, 1920 x 1080 gives 108 held to 60, and 20 x 20 gives 2 raised to
    // 3.
    return static_cast<float>(std::clamp(std::min(width, height) / 10, 3, 60));
}

bool CFocusAssistOverlay::OnData(int, char* data, long, long length, long, void*) {
    if (data == nullptr || length <= 0) {
        return true;
    }
    // The text ends at the first NUL or at length, so a buffer without a terminator is not read
    // past its end. The plain search that follows spares other packets the JSON parse.
    const std::string_view text(data, strnlen(data, static_cast<size_t>(length)));
    if (text.find("FocusStatus") == std::string_view::npos) {
        return true;
    }
    Json::Value root;
    if (!Foundation::ParseJson(text, root) || !root.isObject()) {
        return true;
    }
    const Json::Value& status = root["FocusStatus"];
    if (status.isNull() || !status.isObject()) {
        return true;
    }
    const int peak = PeakOf(status["AutofocusPeak"]);
    // Zero stands for a missing or unreadable peak, so it never replaces the last good one.
    if (peak != 0) {
        peakRing_.Put(PeakRecord{epoch_.load(), 0, peak});
    }
    return true;
}

bool CFocusAssistOverlay::OnDraw(int, long, HDC dc) {
    PeakRecord newest{};
    // A peak put at epoch 3 is dropped here once Reset has moved the epoch to 4.
    const bool fresh = peakRing_.Take(newest) && newest.epoch == epoch_.load();
    std::unique_lock<std::mutex> lock(mutex_);
    if (fresh) {
        currentPeak_ = newest.peak;
        maxPeak_ = std::max(maxPeak_, currentPeak_);
    }
    if (maxPeak_ == 0) {
        return false;
    }
    const int current = currentPeak_;
    const int highest = maxPeak_;
    const bool colourFromPlace = drawCount_ >= kColourFromPlaceCount;
    drawCount_ = drawCount_ < kDrawCountWrap ? drawCount_ + 1 : 0;
    const std::string peakLabel = peakLabel_;
    const std::string maxLabel = maxLabel_;
    // Values and labels are copied by now, so the timer and SetLabels need not wait for the
    // rendering.
    lock.unlock();

    const wpRect rect = Partsdeck::WindowViewRects::DrawRect(display_.get(), nodeIndex_);
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(nodeIndex_, dc) : nullptr;
    if (render == nullptr) {
        return false;
    }
    Panekit::wpPen pen = PenOf(textPen_, PenSizeFor(static_cast<int>(RectWidth(rect)), static_cast<int>(RectHeight(rect))));
    auto drawLine = [&](const std::string& label, int value, float top) {
        char text[300];
        std::snprintf(text, sizeof(text), "%s: %d", label.c_str(), value);
        float width = 0;
        float height = 0;
        render->MeasureText(dc, &rect, &pen, text, &width, &height);
        // Sampled separately for each line, because the two lines stand at different heights in
        // the picture.
        if (colourFromPlace) {
            const Panekit::wpColor colour = render->GetColorAt(dc, &rect, Panekit::wpPoint{kTextLeft, top});
            pen.red = colour.red;
            pen.green = colour.green;
            pen.blue = colour.blue;
            pen.alpha = colour.alpha;
        }
        render->DrawTextInBox(dc, &rect, Panekit::wpPoint{kTextLeft, top},
                              Panekit::wpPoint{kTextLeft + width, top + height}, &pen, text, 1, 0, 1);
        return height;
    };
    const float firstHeight = drawLine(peakLabel, current, 0.0f);
    drawLine(maxLabel, highest, firstHeight + kLineGap);
    return true;
}

}  // namespace Avcore
