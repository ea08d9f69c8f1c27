/*
 * Splits the window into two stacked panoramas, frames the selected one and turns it by dragging.
 * A press reaches InOriginal through the base's hooks and selects a half; as no hitMarker hook is
 * set here, later moves go to DragOriginal, which reads that selection. The window's size is asked
 * at each call, so a resize needs no handling.
 */
#include "fisheye/CBkTwoPano.h"

#include "fisheye/CFisheyeModeFactory.h"
#include "fisheye/SavedLayout.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkTwoPano", CBkTwoPano);

CBkTwoPano::CBkTwoPano(CFisheye* owner, const int* nodeIndex) : CFisheyeMode(owner, nodeIndex) {
    keepsLayout_ = true;
    hooks_.inOriginal = [this](int x, int y) { return InOriginal(x, y); };
    hooks_.dragOriginal = [this](int x, int y) { DragOriginal(x, y); };
}

void CBkTwoPano::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int width = 0;
    int height = 0;
    if (render == nullptr || !NodeSize(width, height)) {
        return;
    }
    const float w = static_cast<float>(width);
    // Halved as an integer: a height of 481 gives 240, and the lower frame ends at 480.
    const float h = static_cast<float>(height / 2);
    const wpRect node{0, 0, w, static_cast<float>(height)};
    DrawFrame(render, dc, node, 0, 0, w, static_cast<float>(height), 1.0f, kGridColour);
    DrawSegment(render, dc, node, 0, h, w, h, 1.0f, kGridColour);
    if (SelectedIndex() == 0) {
        DrawFrame(render, dc, node, 0, 0, w, h, 4.0f, kSelectionColour);
    } else if (SelectedIndex() == 1) {
        DrawFrame(render, dc, node, 0, h, w, 2 * h, 4.0f, kColours[0]);
    }
}

// Every point belongs to one of the panoramas: the press selects it.
bool CBkTwoPano::InOriginal(int /*x*/, int y) {
    int width = 0;
    int height = 0;
    if (!NodeSize(width, height)) {
        return false;
    }
    const int h = height / 2;
    // With a height of 480, row 239 selects panorama 0 and row 240 panorama 1; a negative row also
    // selects 1.
    SetSelectedIndex(y < 0 || y >= h ? 1 : 0);
    return true;
}

void CBkTwoPano::DragOriginal(int x, int y) {
    int width = 0;
    int height = 0;
    if (!NodeSize(width, height)) {
        return;
    }
    const int selected = SelectedIndex();
    const float h = static_cast<float>(height / 2);
    const float top = selected == 1 ? h : 0.0f;
    const wpRect rect{0, top, static_cast<float>(width), top + h};
    // The base moves pressX_ and pressY_ on after each call, so each call covers one step.
    DragEptzView(1, selected, false, 0, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), rect);
}

bool CBkTwoPano::SaveLayout(SavedLayout* saved) {
    if (saved == nullptr) {
        return false;
    }
    saved->value = GetEptzValue(0, 4, false);
    return true;
}

bool CBkTwoPano::RestoreLayout(const SavedLayout* saved, EptzTable* table, bool /*second*/) {
    if (saved == nullptr || table == nullptr) {
        return false;
    }
    // This puts back the single value SaveLayout stored; a null argument has returned before the
    // table is touched.
    table->values.panoramaValue = saved->value;
    table->values.valid = 1;
    return true;
}

}  // namespace Fisheye
