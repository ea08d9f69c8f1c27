#pragma once
// A split-screen mode of one view window (made by name through CSplitModeFactory): the play library
// cuts the window's picture into a full view and electronic-PTZ sub-views, or shows it flat or as a
// rotatable panorama. The control calls the operations in slot order; `Release` gives the mode up,
// after which the object is gone (at once, or once the play library's drawing lets go of it).
#include <json/json.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/wpRect.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class ISplitMode {
  public:
    ISplitMode(const ComponentContext* context, int windowId, int playerId);
    ISplitMode(const ISplitMode&) = delete;
    ISplitMode& operator=(const ISplitMode&) = delete;
    virtual ~ISplitMode();

    // 1: the layout from page parameters, then start.
    virtual bool ApplyParam(const Json::Value& param) = 0;
    // 2: the default layout, then start.
    virtual bool Apply() = 0;
    // 3
    virtual void Release() = 0;
    // 4: the window's region changed.
    virtual void OnWindowRegion(int /*windowId*/, const wpRect& /*rect*/) {}
    // 5
    virtual void SetTrackTime(int /*minTime*/, int /*maxTime*/) {}
    // 6
    virtual bool EnableOperation(bool /*enable*/) { return false; }
    // 7
    virtual bool SetTrackMode(int /*mode*/) { return false; }

    int WindowId() const { return windowId_; }
    int PlayerId() const { return playerId_; }

  protected:
    // The play port of the mode's player, -1 when the player manager does not know it.
    int Port() const;
    bool PictureSize(int& width, int& height) const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    int windowId_;
    int playerId_;
    Panekit::wpColor lineColour_{65, 65, 65, 1.0f};
};

}  // namespace Avcore
