/*
 * Gives display tests a running window component whose output they can inspect. SetUp loads the
 * event manager, the texts, the root window and the display, emits the start-up signals, and only
 * then connects three handlers that store the display's signals in vectors. A test calls
 * CreateDisplay next, because Window() has nothing to return until the display has created its
 * windows. Clicks go in through the platform layer, and the results are read back from the stored
 * signals or from the window library's own test functions.
 */
#pragma once
// The window model as the component loads it: window events, UI texts, the root window and the
// multi-window display over the window library, in a 640 x 480 host video window.
#include <string>
#include <utility>
#include <vector>

#include "media/players/CMultiVideoDisplay.h"
#include "media/players/CRootWindow.h"
#include "media/players/CTranslationTable.h"
#include "media/players/CWinEventManager.h"
#include "media/players/tests/WindowsHost.h"

namespace WindowsTesting {

class DisplayHost : public WindowsHost {
  protected:
    void SetUp() override {
        WindowsHost::SetUp();
        registries_.Signals().RegisterSignal("PlatformAttrSignal", &platformAttr_);
        Load<Avcore::CWinEventManager>();
        Load<Avcore::CTranslationTable>();
        root_ = Load<Avcore::CRootWindow>();
        display_obj_ = Load<Avcore::CMultiVideoDisplay>();
        // An override runs with root_ and display_obj_ already set, but before any start-up signal
        // has gone out.
        LoadObjects();
        StartUp();
        Foundation::ConnectHostSignal(
            &context_, "UserCreatingButtonSignal",
            fastdelegate::FastDelegate2<int, int>(this, &DisplayHost::OnCreatingButton));
        Foundation::ConnectHostSignal(
            &context_, "UserDisplayCreatedSignal",
            fastdelegate::FastDelegate2<int, int>(this, &DisplayHost::OnDisplayCreated));
        Foundation::ConnectHostSignal(
            &context_, "videoPlayWinRegionChangeSignal",
            fastdelegate::FastDelegate2<int, const wpRect&>(this, &DisplayHost::OnRegion));
    }

    // Further objects of a test, loaded before the host's start-up signals.
    virtual void LoadObjects() {}

    // The page's plugin window, then the display of `count` windows.
    void CreateDisplay(int count, int width = 640, int height = 480) {
        hostWindow_ = CreateVideoWindow(width, height);
        signals_.pluginViewCreate.Emit(hostWindow_);
        Json::Value params;
        params["num"] = count;
        // A failed ASSERT leaves only this helper, so the calling test carries on unless it checks
        // for fatal failures.
        ASSERT_EQ(Call("CreateMultiNodeDisplay", params), true);
    }

    Avcore::CMultiVideoDisplay& Display() { return *display_obj_; }
    const Avcore::DisplayWindow& Window(int node) {
        // The access is range-checked. A negative node turns into a huge size_t and is refused
        // like any other index past the end.
        return display_obj_->Windows().at(static_cast<size_t>(node));
    }
    // A null view gives the all-zero rectangle, so check the pointer itself where that difference
    // matters.
    static wpRect RectOf(Panekit::IView* view) {
        wpRect rect{0, 0, 0, 0};
        if (view != nullptr) {
            view->GetRect(&rect);
        }
        return rect;
    }
    void Click(std::uint32_t message, int x, int y) {
        platform::Windows::injectMouse(message, platform::Point{x, y});
        // Pumping here means that a message waiting in the queue is handled before Click returns.
        PumpMessages();
    }

    // What the window library shows in an element.
    std::string TextOf(Panekit::IElement* element) {
        auto text = reinterpret_cast<Panekit::Fn::TestElementText>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_ElementText"));
        // An export that cannot be resolved reads as an empty text, just as IsShown reads it as
        // hidden.
        return text == nullptr ? "" : text(element);
    }
    bool IsShown(Panekit::IElement* element) {
        auto shown = reinterpret_cast<Panekit::Fn::TestElementShown>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_ElementShown"));
        return shown != nullptr && shown(element);
    }

    void OnCreatingButton(int node, int value) { creatingButtons_.emplace_back(node, value); }
    void OnDisplayCreated(int count, int value) { displayCreated_.emplace_back(count, value); }
    void OnRegion(int windowId, const wpRect& rect) { regions_.emplace_back(windowId, rect); }

    Foundation::CSignal1<char*> platformAttr_;
    Avcore::CRootWindow* root_ = nullptr;
    Avcore::CMultiVideoDisplay* display_obj_ = nullptr;
    HWND hostWindow_ = nullptr;
    std::vector<std::pair<int, int>> creatingButtons_;
    std::vector<std::pair<int, int>> displayCreated_;
    std::vector<std::pair<int, wpRect>> regions_;
};

}  // namespace WindowsTesting
