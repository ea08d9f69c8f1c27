#pragma once
// Memory drawing of one window: the registered drawing functions paint on a worker thread into an
// off-screen context of the window's size whenever their data changes; the result goes into the
// view's cached context, and the player's draw callback only paints that cached picture.
#include <atomic>
#include <cstdint>
#include <map>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMemoryDrawMgrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/WinTypes.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/core/utils/CMutex.h"
#include "media/core/utils/CSemaphore.h"

namespace Avcore {

class CMemoryDraw {
  public:
    using DrawFunction = Partsdeck::IMemoryDrawMgrSet::DrawFunction;

    CMemoryDraw(const ComponentContext* context, int nodeIndex);
    CMemoryDraw(const CMemoryDraw&) = delete;
    CMemoryDraw& operator=(const CMemoryDraw&) = delete;
    // Disables, wakes the worker and waits for it.
    ~CMemoryDraw();

    // A new drawing with empty data; its identifier (1 for the window's first).
    int Add(const DrawFunction& draw);
    // False for an unknown identifier; `empty` tells whether the window has no drawing left.
    bool Remove(int id, bool& empty);
    // The drawing's data becomes a copy of `data` and a pass is asked for.
    bool Update(int id, const Foundation::Any* data);
    // Connects (on) or disconnects (off) the draw handler of the window's active player and starts the
    // worker; false when the window has no player (the state changes all the same).
    bool enable(bool on);

    // The player's draw signal: paints the cached picture.
    bool OnDraw(int nodeIndex, long value, HDC dc);

    bool IsEnabled() const { return enabled_.load(); }
    // Drawing passes finished so far, cache updated (for tests and diagnostics).
    uint64_t Passes() const { return passes_.load(); }

  private:
    struct Drawing {
        Foundation::Any data;
        DrawFunction draw;
    };

    void WorkerLoop();
    void DrawPass();
    void UpdateCache(Panekit::IView& view, int width, int height);
    Partsdeck::IPlayerMgrSet::DrawHandler DrawHandler();
    int ActivePlayer() const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    std::map<int64_t, Drawing> drawings_;
    Foundation::CMutex tableMutex_;
    Foundation::CMutex cacheMutex_;
    CDelegateThread worker_;
    Foundation::CSemaphore wake_;
    std::atomic<bool> enabled_{false};
    int nodeIndex_;
    int cachedWidth_ = 0;
    int cachedHeight_ = 0;
    uint64_t counter_ = 0;
    int drawPlayer_ = 0;
    std::atomic<uint64_t> passes_{0};
};

}  // namespace Avcore
