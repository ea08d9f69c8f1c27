#pragma once
// Plays a slice of a local recording file in the selected window: one segment player per window,
// made on first use and kept (with its player ID) until the component exits. Whatever plays in the
// window is closed first. Component thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/events/CLocalFileSegmentPlayer.h"

namespace Avcore {

class CLocalFileSegmentPlayerMgr {
  public:
    explicit CLocalFileSegmentPlayerMgr(const ComponentContext* context);
    CLocalFileSegmentPlayerMgr(const CLocalFileSegmentPlayerMgr&) = delete;
    CLocalFileSegmentPlayerMgr& operator=(const CLocalFileSegmentPlayerMgr&) = delete;
    ~CLocalFileSegmentPlayerMgr();

    // Plays [startOffset, endOffset] (ms from the file start) of the file in the selected window.
    bool OpenSegment(const char* path, uint32_t startOffset, uint32_t endOffset);
    bool CloseSegment(int node);
    bool PauseSegment(int node);
    CLocalFileSegmentPlayer* FindSegmentPlayer(int node);
    // The limit of each of Play's waits, for this manager's players (tests shorten it).
    void SetFrameWait(uint32_t milliseconds);

  private:
    void OnImplComLoaded();
    void OnCommonComExit();

    ComponentContext context_{};
    std::map<int, std::unique_ptr<CLocalFileSegmentPlayer>> players_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    uint32_t frameWaitMs_ = CLocalFileSegmentPlayer::kFrameWaitMs;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CLocalFileSegmentPlayerMgr);
