/*
 * Divides the window into four quarters and draws the grid, the selected view's frame and the
 * marker labels. OriginalRect and the selection frame both take their rectangles from Cells, which
 * gives none when the node's size is not available.
 */
#include "fisheye/CFtOriPlusThreeEptz.h"

#include <json/json.h>

#include "fisheye/CFisheyeModeFactory.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("FtOriPlusThreeEptz", CFtOriPlusThreeEptz);

int CFtOriPlusThreeEptz::Cells(std::array<wpRect, 4>& cells) const {
    int w = 0;
    int h = 0;
    if (!Size(w, h)) {
        return 0;
    }
    // Halves are whole pixels, as in Draw, so the cells meet on the drawn lines: a width of 1921
    // gives 960.
    const float cw = static_cast<float>(w / 2);
    const float ch = static_cast<float>(h / 2);
    for (int i = 0; i < 4; ++i) {
        const float left = cw * static_cast<float>(i % 2);
        const float top = ch * static_cast<float>(i / 2);
        cells[static_cast<size_t>(i)] = wpRect{left, top, left + cw, top + ch};
    }
    return 4;
}

bool CFtOriPlusThreeEptz::OriginalRect(wpRect& rect) const {
    std::array<wpRect, 4> cells{};
    if (Cells(cells) == 0) {
        return false;
    }
    rect = cells[0];
    return true;
}

void CFtOriPlusThreeEptz::ZoomPoint(int x, int y, int, const wpRect& cell, Json::Value& params) const {
    // A cell is half the window each way, so doubling the offset gives window-sized coordinates: x
    // 1000 in the cell starting at 960 gives 80.
    params["nX"] = (x - static_cast<int>(cell.left)) * 2;
    params["nY"] = (y - static_cast<int>(cell.top)) * 2;
}

void CFtOriPlusThreeEptz::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int w = 0;
    int h = 0;
    if (render == nullptr || !Size(w, h)) {
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const wpRect node{0, 0, W, H};
    DrawFrame(render, dc, node, 0, 0, W, H, 1.0f, kGridColour);
    DrawSegment(render, dc, node, 0, static_cast<float>(h / 2), W, static_cast<float>(h / 2), 1.0f, kGridColour);
    DrawSegment(render, dc, node, static_cast<float>(w / 2), 0, static_cast<float>(w / 2), H, 1.0f, kGridColour);
    const int selected = SelectedIndex();
    std::array<wpRect, 4> cells{};
    Cells(cells);
    // The original in cell 0 gets no frame; cell 1 takes colour 0, the same as label 1.
    if (selected > 0 && selected < 4) {
        const wpRect& c = cells[static_cast<size_t>(selected)];
        DrawFrame(render, dc, node, c.left, c.top, c.right, c.bottom, 4.0f,
                  kColours[static_cast<size_t>(selected - 1)]);
    }
    std::vector<Panekit::wpPoint> centres;
    for (int i = 0; i < 3; ++i) {
        const Marker m = MarkerAt(i);
        // The 0.5 is there because the original fills half the window each way: nX 4096 with W
        // 1920 gives about 480.
        centres.push_back(Panekit::wpPoint{static_cast<float>(m.nX * W / 8191 * 0.5),
                                           static_cast<float>(m.nY * H / 8191 * 0.5)});
    }
    DrawLabels(render, dc, node, centres);
}

}  // namespace Fisheye
