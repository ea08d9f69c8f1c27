/*
 * Fills a cell with black and writes one white text into a box near its middle. Draw takes the box
 * from TextBox, picks a starting size, lets FitTextHeight adjust the pen to the box and then draws
 * with that pen.
 */
#include "media/overlays/CPlainTextRender.h"

#include "media/overlays/MediaRenderHelpers.h"

namespace Avcore {
namespace {

constexpr float kTextSize = 12;

}  // namespace

wpRect CPlainTextRender::TextBox(const wpRect& cell) {
    const float width = cell.right - cell.left;
    const float height = cell.bottom - cell.top;
    // The box takes 40% of the width and 30% of the height: a cell of 1000 x 500 from the origin
    // gives 300, 200, 700, 350.
    const float left = cell.left + 0.3f * width;
    const float top = cell.top + 0.4f * height;
    return wpRect{left, top, left + 0.4f * width, cell.bottom - 0.3f * height};
}

bool CPlainTextRender::Draw(int windowId, HDC dc, float left, float top, float right, float bottom,
                            const char* media, const char* param) {
    Panekit::IWindowRender* surface = SurfaceOf(windowId, dc);
    const wpRect cell{left, top, right, bottom};
    if (surface == nullptr || IsTooSmall(cell)) {
        return false;
    }
    surface->FillRectangle(dc, &cell, MediaRender::Point(left, top), MediaRender::Point(right, bottom),
                           MediaRender::kBlack);
    // Tested after the fill, so a cell without text is still blackened although the result is
    // false.
    if (media == nullptr || *media == '\0') {
        return false;
    }
    const wpRect box = TextBox(cell);
    float ratio = 0;
    const bool scaled = MediaRender::ReadBrowserRatio(MediaRender::ParseParam(param), ratio);
    // The size is 12, multiplied by the limited browser ratio when the parameters carry one.
    Panekit::wpPen pen = MediaRender::MakePen(scaled ? kTextSize * LimitScale(ratio) : kTextSize,
                                              MediaRender::kWhite);
    MediaRender::FitTextHeight(*surface, dc, box, pen, media);
    surface->DrawTextAt(dc, MediaRender::Point(box.left, box.top), &pen, media, 0, 1);
    return true;
}

}  // namespace Avcore
