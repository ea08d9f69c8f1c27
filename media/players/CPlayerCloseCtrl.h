#pragma once
// A close button on the tool bar of every video window made while the page has it enabled; a click
// closes the window's active player and tells the page.
#include <map>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CPlayerCloseCtrl {
  public:
    explicit CPlayerCloseCtrl(const ComponentContext* context);
    CPlayerCloseCtrl(const CPlayerCloseCtrl&) = delete;
    CPlayerCloseCtrl& operator=(const CPlayerCloseCtrl&) = delete;
    ~CPlayerCloseCtrl();

    // Page method "SetCloseBtnEnble": windows made afterwards get the button.
    bool SetCloseBtnEnble(bool state);
    // "UserCreatingButtonSignal" (node index, 0); false when no button was made.
    bool CreateButton(int nodeIndex, int secondValue);
    // The button's click delegate: event 2 is a click. Answers the state to show.
    int OnButtonEvent(int buttonId, int value, int event);
    const char* GetTipText();

  private:
    struct Button {
        int nodeIndex;
        int secondValue;
        Panekit::IButton* button;
    };

    void OnImplComLoaded();
    void OnCreatingButton(int nodeIndex, int secondValue);
    const char* TipKey() const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    std::map<int, Button> buttons_;
    std::map<int, int> windowButtons_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    bool enabled_ = false;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CPlayerCloseCtrl);
