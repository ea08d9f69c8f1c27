/*
 * Shows a single panorama across the node, framed by a thin border, and turns it by dragging. The
 * constructor's hooks decide whether a point belongs to the picture and pass its drags to
 * DragEptzView, with the whole node as the drag area. Saving and restoring carry one value, and
 * ApplyRegions hands the first output region's size to the display.
 */
#include "fisheye/CBkOnePano.h"

#include "fisheye/CFisheyeModeFactory.h"
#include "fisheye/SavedLayout.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkOnePano", CBkOnePano);

CBkOnePano::CBkOnePano(CFisheye* owner, const int* nodeIndex) : CFisheyeMode(owner, nodeIndex) {
    keepsLayout_ = true;
    hooks_.inOriginal = [this](int x, int y) { return InOriginal(x, y); };
    hooks_.dragOriginal = [this](int x, int y) { DragOriginal(x, y); };
}

void CBkOnePano::Draw(HDC dc) {
    Panekit::IWindowRender* render = RenderObject(dc);
    int width = 0;
    int height = 0;
    if (render == nullptr || !NodeSize(width, height)) {
        return;
    }
    const wpRect node{0, 0, static_cast<float>(width), static_cast<float>(height)};
    DrawFrame(render, dc, node, 0, 0, static_cast<float>(width), static_cast<float>(height), 1.0f,
              kSelectionColour);
}

bool CBkOnePano::InOriginal(int x, int y) const {
    int width = 0;
    int height = 0;
    // Edges count as inside, and without a node no point does.
    return NodeSize(width, height) && x >= 0 && x <= width && y >= 0 && y <= height;
}

void CBkOnePano::DragOriginal(int x, int y) {
    int width = 0;
    int height = 0;
    if (!NodeSize(width, height)) {
        return;
    }
    const wpRect rect{0, 0, static_cast<float>(width), static_cast<float>(height)};
    // The drag is measured from the stored press point, which this method reads but does not move.
    DragEptzView(1, 0, false, 1, pressX_, pressY_, static_cast<float>(x), static_cast<float>(y), rect);
}

bool CBkOnePano::SaveLayout(SavedLayout* saved) {
    if (saved == nullptr) {
        return false;
    }
    // Value kind 5 of window 0 is the only state kept; RestoreLayout puts it back as the panorama
    // value and marks the table valid.
    saved->value = GetEptzValue(0, 5, false);
    return true;
}

bool CBkOnePano::RestoreLayout(const SavedLayout* saved, EptzTable* table, bool /*second*/) {
    if (saved == nullptr || table == nullptr) {
        return false;
    }
    table->values.panoramaValue = saved->value;
    table->values.valid = 1;
    return true;
}

bool CBkOnePano::ApplyRegions(const OutputRegion* regions) {
    if (regions == nullptr) {
        return false;
    }
    ApplyFirstRegionRatio(display_, nodeIndex_, regions);
    return true;
}

// Does not check regions, so callers must rule out null first, as ApplyRegions does. Without a
// display, or with either callback unbound, it does nothing.
void ApplyFirstRegionRatio(const Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet>& display, int node,
                           const OutputRegion* regions) {
    if (!display || display->GetNodeIndexOfWindow.empty() || display->SetWindowSourceSize.empty()) {
        return;
    }
    // The size is set by the display's own index, so the node index is translated first.
    const int view = display->GetNodeIndexOfWindow(node);
    display->SetWindowSourceSize(view, 0, regions[0].width, regions[0].height);
}

}  // namespace Fisheye
