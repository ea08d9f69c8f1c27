#pragma once
// Keep regions: the user draws a rectangle on a live video window, the page hears it as
// "KeepRegionInfo" in 0..8191 grid units, and the rectangle stays on the window, frozen, for the
// keep time before it is cleared for the next one. The rectangle is a rule shape ("Rectangle") made
// through the shape factory; this class activates it per window, colours it, takes its completion
// and runs the keep timers. Everything runs on the component thread; the maps are still guarded, as
// a host that runs tasks at once calls the timer handler from the timer thread.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRulepen.h"
#include "interfaces/IRulepenFactorySet.h"
#include "interfaces/ITimerSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CKeepRegionOPCtrl {
  public:
    static constexpr int kDefaultKeepTimeMs = 5000;
    static constexpr float kGridMost = 8191.0f;

    explicit CKeepRegionOPCtrl(const ComponentContext* context);
    CKeepRegionOPCtrl(const CKeepRegionOPCtrl&) = delete;
    CKeepRegionOPCtrl& operator=(const CKeepRegionOPCtrl&) = delete;
    ~CKeepRegionOPCtrl();

    // Page methods.
    bool SetKeepRegionTime(int time, int viewIndex);
    bool ActiveKeepRegion(bool enable, int viewIndex);
    bool SetKeepRegionTip(const char* tip, int viewIndex);

    // Told by a shape of each change it reports; true when this class took the report.
    bool OnShapeEvent(Rulepen::IRulepen* shape, int state, const Rulepen::wpPoint* points, int* count);
    // The keep timer: clears the window's rectangle for the next one.
    int OnKeepTimer(uint64_t timerId);

    // State the tests read.
    int KeepTime() const { return keepTime_; }
    Rulepen::IRulepen* ShapeOf(int node);
    size_t PendingTimers();

    // Pixels of a window side to the grid: p * 8191 / size, at most 8191 (0 for a side without size).
    static float PixelToGrid(float pixel, int size);

  private:
    void OnImplComLoaded();
    void KillAllTimers();
    int NodeOfView(int viewIndex) const;
    int ActivePlayerOf(int node) const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> factory_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    float red_ = 0;
    float green_ = 255;
    float blue_ = 0;
    float alpha_ = 1.0f;
    int keepTime_ = kDefaultKeepTimeMs;
    uint64_t lastTimerId_ = 0;
    std::recursive_mutex mutex_;  // shapes_ and timerNodes_
    std::map<int, Rulepen::IRulepen*> shapes_;
    std::map<uint64_t, int> timerNodes_;
    Rulepen::IRulepen::EventCallback shapeCallback_;
    Partsdeck::ITimerSet::Handler timerHandler_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CKeepRegionOPCtrl);
