/*
 * Keeps one poll timer and one report timer on the timer service given to Use, remembering each by
 * its ID. An ID of 0 marks a timer as not armed, so a StartPoll that finds no usable service can
 * simply be called again.
 */
#include "media/recording/CDownloadTimers.h"

#include "media/recording/RecordDownloadRules.h"

namespace Avcore {

namespace {

constexpr uint64_t kInUseReportMs = 30;

}  // namespace

CDownloadTimers::CDownloadTimers(const ComponentContext& context, Partsdeck::ITimerSet::Handler poll)
    : context_(context), pollHandler_(poll) {
    inUseHandler_.bind(this, &CDownloadTimers::OnInUseReport);
}

void CDownloadTimers::StartPoll(uint64_t interval) {
    if (pollTimer_ == 0 && CanAdd()) {
        pollTimer_ = timers_->AddTimer(interval, &pollHandler_);
    }
}

void CDownloadTimers::ReportFileInUse() {
    // The earlier report is killed before its ID is overwritten: two refusals within 30 ms give
    // the page one report, timed from the second.
    if (inUseTimer_ != 0 && CanKill()) {
        timers_->KillTimer(inUseTimer_);
    }
    inUseTimer_ = CanAdd() ? timers_->AddTimer(kInUseReportMs, &inUseHandler_) : 0;
}

void CDownloadTimers::KillAll() {
    if (CanKill()) {
        if (pollTimer_ != 0) {
            timers_->KillTimer(pollTimer_);
        }
        if (inUseTimer_ != 0) {
            timers_->KillTimer(inUseTimer_);
        }
    }
    pollTimer_ = 0;
    inUseTimer_ = 0;
}

int CDownloadTimers::OnInUseReport(uint64_t timerID) {
    if (timerID != inUseTimer_) {
        return 1;
    }
    FireDownloadError(context_, kErrorFileInUse, 0, 0);
    return -1;
}

}  // namespace Avcore
