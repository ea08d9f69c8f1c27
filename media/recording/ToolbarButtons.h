#pragma once
// Tool-bar buttons of the recording classes: the tip text and the button of a window.
#include <map>

#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/AddToolbarButton.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

// The tip: the text table's text for the preferred key when it has one, else its text for the
// fallback key; empty without a text table.

inline const char* ToolbarTip(const Foundation::CSharedPtr<Partsdeck::ITranslationTableSet>& texts,
                              const char* preferred, const char* fallback) {
    if (!texts || texts->Translate.empty()) {
        return "";
    }
    const bool hasPreferred = !texts->HasTranslation.empty() && texts->HasTranslation(preferred);
    const char* text = texts->Translate(hasPreferred ? preferred : fallback);
    return text == nullptr ? "" : text;
}

// Puts the named button on the tool bar of (node, view) and notes its node under its ID; false
// when the display made no button.
inline bool AddNodeButton(const Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet>& display,
                          int nodeIndex, int viewIndex, const char* name,
                          const Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler& click, int place,
                          const Partsdeck::IMultiNodeDisplayMgrSet::TipProvider& tip,
                          std::map<int, int>& buttons) {
    Panekit::IButton* button = AddToolbarButton(display.get(), nodeIndex, viewIndex, name, click, place, tip);
    if (button == nullptr) {
        return false;
    }
    buttons[button->GetId()] = nodeIndex;
    return true;
}

}  // namespace Avcore
