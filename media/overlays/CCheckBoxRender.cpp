/*
 * Paints a row of square boxes and remembers where they went, so that a later click can be matched
 * to one. Draw reads the settings, derives side and gap from the cell's width, stores each corner
 * in corners_ and has DrawBox paint it. HitTest works only from those stored values, so before the
 * first successful Draw it finds nothing, and Clone carries them over to the copy.
 */
#include "media/overlays/CCheckBoxRender.h"

#include <algorithm>
#include <cstdlib>

#include "media/overlays/MediaRenderHelpers.h"

namespace Avcore {
namespace {

using MediaRender::Point;

constexpr Panekit::wpColor kSelectedColour{0, 0, 255, 1.0f};
constexpr float kBoxLine = 1.5f;
constexpr float kMarkLine = 1.0f;
constexpr float kTextSize = 11;

}  // namespace

IMediaRender* CCheckBoxRender::Clone() {
    auto* copy = new CCheckBoxRender(&context_);
    copy->boxCount_ = boxCount_;
    copy->selected_ = selected_;
    copy->side_ = side_;
    copy->corners_ = corners_;
    copy->textPen_ = textPen_;
    return copy;
}

int CCheckBoxRender::HitTest(float x, float y) const {
    for (const auto& [index, corner] : corners_) {
        // The margin widens the box only upwards and downwards; a point exactly on an edge misses.
        if (corner.x < x && x < corner.x + side_ && corner.y - kHitMargin < y && y < corner.y + side_ + kHitMargin) {
            return index;
        }
    }
    return -1;
}

bool CCheckBoxRender::Draw(int windowId, HDC dc, float left, float top, float right, float bottom,
                           const char* media, const char* param) {
    Panekit::IWindowRender* surface = SurfaceOf(windowId, dc);
    const wpRect cell{left, top, right, bottom};
    // Leaving here keeps the boxes of the previous drawing, so HitTest still answers for those.
    if (surface == nullptr || IsTooSmall(cell)) {
        return false;
    }
    const Json::Value parameters = MediaRender::ParseParam(param);
    // Without a whole-number "Max" the earlier count stays, which is 1 at first.
    if (parameters.isObject() && parameters["Max"].isInt()) {
        boxCount_ = std::clamp(parameters["Max"].asInt(), 0, kMostBoxes);
    }
    // Null or non-numeric text selects box 0. The number is not limited: one outside the row
    // leaves every box white.
    selected_ = media == nullptr ? 0 : std::atoi(media);
    surface->FillRectangle(dc, &cell, Point(left, top), Point(right, bottom), MediaRender::kBlack);
    const float width = right - left;
    // Side and gap add up to a fifth of the width, so five boxes fill the cell: at width 500 they
    // are 33 and 67, the corners lie at 67, 167 and so on to 467, and the last box ends at 500.
    side_ = width / 5 * 0.33f;
    const float gap = width / 5 * 0.67f;
    corners_.clear();
    textPen_ = MediaRender::MakePen(kTextSize, MediaRender::kWhite);
    Panekit::wpPoint corner{left + gap, top + (bottom - top - side_) / 2};
    for (int index = 0; index < boxCount_; ++index) {
        corners_[index] = corner;
        DrawBox(*surface, dc, cell, index, corner, media);
        corner.x += side_ + gap;
    }
    return true;
}

void CCheckBoxRender::DrawBox(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell, int index,
                              const Panekit::wpPoint& corner, const char* media) {
    const Panekit::wpColor colour = index == selected_ ? kSelectedColour : MediaRender::kWhite;
    surface.DrawRectangle(dc, &cell, corner, Point(corner.x + side_, corner.y + side_), 0, kBoxLine, colour);
    if (index == 1 || index == 2) {
        DrawMarks(surface, dc, cell, corner, index + 1, colour);
    }
    if (index == 2) {
        // The wall texts are as high as one of the 3 x 3 squares.
        const float inner = side_ / 3;
        const wpRect square{corner.x + 1, corner.y + 1, corner.x + 1 + inner, corner.y + 1 + inner};
        MediaRender::FitTextHeight(surface, dc, square, textPen_, media == nullptr ? "" : media);
    }
    if (index == 3 || index == 4) {
        // A copy takes the box's colour, so textPen_ itself is not recoloured for later boxes.
        Panekit::wpPen pen = textPen_;
        pen.red = colour.red;
        pen.green = colour.green;
        pen.blue = colour.blue;
        surface.DrawTextAt(dc, Point(corner.x + 1, corner.y + 1), &pen, index == 3 ? "16" : "25", 0, 1);
    }
}

void CCheckBoxRender::DrawMarks(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell,
                                const Panekit::wpPoint& corner, int parts, const Panekit::wpColor& colour) {
    // Inner lines only, as the frame is already drawn: 3 parts of a side of 33 give lines at 11
    // and 22 in both directions.
    for (int k = 1; k < parts; ++k) {
        const float offset = side_ * static_cast<float>(k) / static_cast<float>(parts);
        surface.DrawLine(dc, &cell, Point(corner.x + offset, corner.y), Point(corner.x + offset, corner.y + side_), 0,
                         kMarkLine, colour);
        surface.DrawLine(dc, &cell, Point(corner.x, corner.y + offset), Point(corner.x + side_, corner.y + offset), 0,
                         kMarkLine, colour);
    }
}

}  // namespace Avcore
