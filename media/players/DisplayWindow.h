#pragma once
// One window (node) of the multi-window display: its views, drawing elements, tool-bar buttons and
// the state its layout, selection and prompts keep.
#include <array>
#include <cstdint>

#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

enum WindowCellKind : int { kCellInset = 0, kCellNormal = 1 };

struct DisplayWindow {
    static constexpr int kButtonPlaces = 12;

    int cellKind = kCellNormal;
    Panekit::IView* bottomView = nullptr;
    int bottomViewId = 0;
    Panekit::IElement* bottomFill = nullptr;
    Panekit::IView* videoView = nullptr;
    int windowId = 0;
    Panekit::IView* transView = nullptr;
    int transViewId = 0;
    Panekit::IElement* picture = nullptr;
    Panekit::IElement* centreText = nullptr;
    // The centre text is a prompt of the display's own, which the stream information clears; a
    // page's text stays.
    bool centreTextIsPrompt = false;
    Panekit::IView* pipView = nullptr;
    int pipWindowId = 0;
    Panekit::IElement* pipFill = nullptr;
    Panekit::IElement* pipFrame = nullptr;
    bool pipShown = false;
    Panekit::IView* toolbarView = nullptr;
    int toolbarViewId = 0;
    Panekit::IElement* toolbarFill = nullptr;
    Panekit::IElement* leftText = nullptr;
    Panekit::IElement* rightText = nullptr;
    bool titleStripShown = true;
    bool keepSourceRatio = true;
    bool customRatio = false;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int customWidth = 0;
    int customHeight = 0;
    bool selected = false;
    Panekit::IElement* selectionFrame = nullptr;
    Panekit::IElement* cellFrame = nullptr;
    int nodeIndex = 0;
    int cellIndex = -1;
    int cellCount = -1;
    std::array<Panekit::IButton*, kButtonPlaces> buttons{};
    bool buttonsShown = true;
    uint8_t nodeFlag = 0;
};

}  // namespace Avcore
