/*
 * Turns two grid corners and a percentage written in the show name into a frame with a filled bar
 * inside. Load converts the JSON corners to pixels of the node's rectangle and returns the edit
 * state that Init stores; 0 makes Init fail. Draw works from snapshots of the state and the
 * points, reads the percentage out of the show name and keeps it in an atomic for Progress. Empty
 * data give points_ no corners, and Draw returns false unless there are exactly two.
 */
#include "rules/shapes/CProgressShap.h"

#include <cctype>
#include <climits>

#include "framework/JsonText.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("Progress", &CreateShapeOf<CProgressShap>);

// The leading decimal number of the text ("42%" gives 42, "x" gives 0), kept within int.
int LeadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps value * 10 well inside long long, however long the run
        // of digits is: "99999999999" ends as 2147483647.
        if (value > INT_MAX) {
            value = INT_MAX;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// A missing or malformed corner becomes (0, 0) and a coordinate that is no int becomes 0, so bad
// corners inside a valid JSON object do not fail the load.
wpPoint CornerOf(const Json::Value& corners, Json::ArrayIndex index) {
    if (!corners.isArray() || corners.size() <= index || !corners[index].isArray() || corners[index].size() < 2) {
        return wpPoint{0, 0};
    }
    const Json::Value& pair = corners[index];
    return wpPoint{pair[0].isInt() ? static_cast<float>(pair[0].asInt()) : 0.0f,
                   pair[1].isInt() ? static_cast<float>(pair[1].asInt()) : 0.0f};
}

}  // namespace

int CProgressShap::Load(const char* data) {
    const wpRect rect = NodeScreenRect();
    drawState_.videoRect = rect;
    if (data == nullptr || *data == '\0') {
        return 1;
    }
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject()) {
        return 0;
    }
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    const Json::Value& corners = root["Progress"];
    points_ = {GridToPixel(CornerOf(corners, 0), width, height, kGridMax, kGridMax),
               GridToPixel(CornerOf(corners, 1), width, height, kGridMax, kGridMax)};
    return 9;
}

bool CProgressShap::Init(const char* markedName, const char* data, const char*) {
    markedName_ = markedName != nullptr ? markedName : "";
    drawState_.editState = Load(data);
    if (drawState_.editState == 0) {
        return false;
    }
    drawState_.selected = true;
    drawState_.shown = true;
    Refresh();
    return true;
}

bool CProgressShap::Draw(int, long, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || snapshot.points.size() != 2) {
        return false;
    }
    if (!state.showName.empty()) {
        progress_.store(LeadingNumber(state.showName));
    }
    const wpPoint& first = snapshot.points[0];
    const wpPoint& second = snapshot.points[1];
    renderer->DrawRectangle(dc, &state.videoRect, Panekit::wpPoint{first.x, first.y},
                            Panekit::wpPoint{second.x, second.y}, 0, 1, state.unselColor);
    // The 1 taken off the width leaves room for the frame line: with x from 100 to 301 and 50
    // percent, filled is 200 * 50 * 0.01 = 100 and the bar runs from 101 to 200.
    const float filled = (second.x - first.x - 1) * static_cast<float>(progress_.load()) * 0.01f;
    renderer->FillRectangle(dc, &state.videoRect, Panekit::wpPoint{first.x + 1, first.y + 1},
                            Panekit::wpPoint{first.x + filled, second.y - 1}, state.selColor);
    return true;
}

}  // namespace Rulepen
