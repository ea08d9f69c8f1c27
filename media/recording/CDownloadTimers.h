#pragma once
// The two timers of a record download control: the progress poll, which runs its owner's handler,
// and the short one that tells the page, soon after a download was refused because its file is in
// use, why ("DownLoadError" type -2, id 0).
#include <cstdint>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ITimerSet.h"

namespace Avcore {

class CDownloadTimers {
  public:
    static constexpr int kErrorFileInUse = -2;

    // The context must outlive the timers (it is the owner's own).
    CDownloadTimers(const ComponentContext& context, Partsdeck::ITimerSet::Handler poll);
    CDownloadTimers(const CDownloadTimers&) = delete;
    CDownloadTimers& operator=(const CDownloadTimers&) = delete;

    void Use(Foundation::CSharedPtr<Partsdeck::ITimerSet> timers) { timers_ = timers; }

    // Starts the poll at that interval unless it runs.
    void StartPoll(uint64_t interval);
    // The poll's handler answered that it ends.
    void PollEnded() { pollTimer_ = 0; }
    // (Re)arms the report of a refused download.
    void ReportFileInUse();
    // Ends both.
    void KillAll();

  private:
    bool CanKill() const { return timers_ && !timers_->KillTimer.empty(); }
    bool CanAdd() const { return timers_ && !timers_->AddTimer.empty(); }
    int OnInUseReport(uint64_t timerID);

    const ComponentContext& context_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Partsdeck::ITimerSet::Handler pollHandler_;
    Partsdeck::ITimerSet::Handler inUseHandler_;
    uint64_t pollTimer_ = 0;
    uint64_t inUseTimer_ = 0;
};

}  // namespace Avcore
