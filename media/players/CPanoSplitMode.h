#pragma once
// The panorama (split mode 6): dragging over the window turns it. The play library shows the picture
// from "left" to its right edge followed by the picture from 0 to left + 4 (a seam of 4 pixels).
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IWinEventManagerSet.h"
#include "media/core/IWinEventHandler.h"
#include "media/players/ISplitMode.h"

namespace Avcore {

class CPanoSplitMode : public ISplitMode, public Foundation::IWinEventHandler {
  public:
    CPanoSplitMode(const ComponentContext* context, int windowId, int playerId);
    ~CPanoSplitMode() override;

    bool Apply() override;
    bool ApplyParam(const Json::Value& param) override;
    void Release() override;

    bool AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;

    int Offset() const { return offset_; }
    const int* Record() const { return record_; }

  private:
    Foundation::CSharedPtr<Partsdeck::IWinEventManagerSet> winEvents_;
    // The window-event table knows windows by the display's key for them.
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    float lastX_ = 0;
    float lastY_ = 0;
    int offset_ = 0;
    int record_[8] = {};
    bool registered_ = false;
};

}  // namespace Avcore
