#pragma once
// The left-button drag of one inset window of the picture-in-picture layout: the inset follows the
// pointer, each axis only while the inset stays inside the large window. Component thread.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

class CPipVideoWindowOP : public Foundation::IWinEventHandler {
  public:
    enum State : int { Idle = 0, Pressed = 1, Dragging = 2 };

    CPipVideoWindowOP(const ComponentContext* context, int windowId);
    CPipVideoWindowOP(const CPipVideoWindowOP&) = delete;
    CPipVideoWindowOP& operator=(const CPipVideoWindowOP&) = delete;

    int State() const { return state_; }

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;

  private:
    bool AcceptDragStep(const WinEventArgs* event, int* primary) const;
    wpPoint MapPoint(const WinEventArgs& event) const;
    void SetViewFlag(bool on);

    ComponentContext context_{};
    int windowId_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    wpPoint dragPoint_{0, 0};
    int state_ = Idle;
};

}  // namespace Avcore
