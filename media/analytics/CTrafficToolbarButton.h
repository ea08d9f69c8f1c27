#pragma once
// A button of the traffic products on the tool bar of every video window the display builds: made
// through the display's button maker, hidden until the page shows the buttons, its tool-tip the
// translation of its key. What a click does is the owner's.
#include <map>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CTrafficToolbarButton {
  public:
    static constexpr int kClicked = 2;

    CTrafficToolbarButton(const ComponentContext* context, const char* name, int position,
                          const char* tipKey);
    CTrafficToolbarButton(const CTrafficToolbarButton&) = delete;
    CTrafficToolbarButton& operator=(const CTrafficToolbarButton&) = delete;
    virtual ~CTrafficToolbarButton();

    // "UserCreatingButtonSignal" (node index, owner): false when no button was made.
    bool OnCreatingButton(int nodeIndex, int owner);
    // The button's click (button ID, a value not read, state): the state to show.
    int OnClick(int buttonId, int value, int state);
    const char* GetTipText();

    std::size_t buttonCount() const { return buttons_.size(); }

  protected:
    // The click on the button of the window of nodeIndex.
    virtual int Clicked(int nodeIndex, int state) = 0;
    // Answers for a button the map does not hold.
    virtual int UnknownButton(int state) const = 0;
    virtual void OnLoaded() {}
    // The active player of the window of nodeIndex, 0 when none.
    int ActivePlayer(int nodeIndex) const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;

  private:
    struct Entry {
        int nodeIndex;
        int second;  // always 0
    };

    void OnImplComLoaded();
    void OnInterfaceInstantiation() {}
    void CreatingButton(int nodeIndex, int owner) { OnCreatingButton(nodeIndex, owner); }

    const char* name_;
    int position_;
    const char* tipKey_;
    std::map<int, Entry> buttons_;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;

  protected:
    HostBindings bindings_{context_};
};

}  // namespace Avcore
