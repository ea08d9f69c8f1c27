// The exported functions of the window library.
#include "framework/ComponentContext.h"
#include <algorithm>
#include <cstring>
#include <string>

#include "sdkshelf/panekit/PaneButton.h"
#include "sdkshelf/panekit/PaneCallLog.h"
#include "sdkshelf/panekit/PaneElement.h"
#include "sdkshelf/panekit/PaneMainView.h"
#include "sdkshelf/panekit/PaneView.h"

using Panekit::IButton;
using Panekit::IMainView;
using Panekit::IView;

PP_EXPORT IMainView* CreateMainView(HWND hostWindow, int viewIdBase) {
    if (hostWindow == nullptr || !platform::Windows::isWindow(hostWindow)) {
        return nullptr;
    }
    return new Panekit::PaneMainView(hostWindow, viewIdBase);
}

PP_EXPORT void DestroyMainView(IMainView* mainView) {
    delete static_cast<Panekit::PaneMainView*>(mainView);
}

PP_EXPORT IView* CreateView(const char* kind) {
    return new Panekit::PaneView(kind == nullptr ? "" : kind, false);
}

PP_EXPORT IView* CreateTransView() {
    return new Panekit::PaneView("transview", true);
}

PP_EXPORT void DestroyView(IView* view) {
    delete static_cast<Panekit::PaneView*>(view);
}

PP_EXPORT IButton* CreateImageButton() {
    return new Panekit::PaneButton();
}

PP_EXPORT void DestroyImageButton(IButton* button) {
    delete static_cast<Panekit::PaneButton*>(button);
}

// Test control: the text an element holds and whether it is shown.
PP_EXPORT const char* PanekitTest_ElementText(Panekit::IElement* element) {
    return element == nullptr ? "" : static_cast<Panekit::PaneElement*>(element)->text().c_str();
}

PP_EXPORT bool PanekitTest_ElementShown(Panekit::IElement* element) {
    return element != nullptr && static_cast<Panekit::PaneElement*>(element)->shown();
}

// Test control: the pointer state the main view was given last (0 before any).
PP_EXPORT int PanekitTest_PointerState(Panekit::IMainView* mainView) {
    return mainView == nullptr ? 0 : static_cast<Panekit::PaneMainView*>(mainView)->pointerState();
}

// Test control: the calls of drawing objects, images, surfaces, views' elements; the bytes the
// whole log needs (with its terminating zero) when the buffer is too small or null.
PP_EXPORT int PanekitTest_CallLog(char* buffer, int size) {
    const std::string text = Panekit::PaneCallLog::Text();
    const int need = static_cast<int>(text.size()) + 1;
    if (buffer == nullptr || size < need) {
        return need;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

PP_EXPORT void PanekitTest_ClearCallLog() {
    Panekit::PaneCallLog::Clear();
}
