#pragma once
// Holds a page's worker with jobs that wait until Release(): what is queued behind them waits too,
// so a test can look at a call while its work waits, or fill the page's decodes.
#include <future>

#include "media/core/CPageWorker.h"
#include "media/core/LivenessFlag.h"

namespace AvcoreTesting {

class PageWorkerHold {
  public:
    // `count` jobs, counted among the page's decodes when `decodes`; false when one was refused.
    bool Hold(Avcore::CPageWorker& worker, int count = 1, bool decodes = false) {
        bool queued = true;
        for (int i = 0; i < count; ++i) {
            auto run = [opened = gate_] {
                opened.wait();
                return 0;
            };
            auto done = [](int) {};
            queued =
                (decodes ? worker.PostDecode(alive_, run, done) : worker.Post(alive_, run, done)) && queued;
        }
        return queued;
    }
    // The held jobs end; a later Hold holds anew.
    void Release() {
        open_.set_value();
        open_ = std::promise<void>();
        gate_ = open_.get_future().share();
    }
    ~PageWorkerHold() { open_.set_value(); }

  private:
    Avcore::LivenessFlag alive_ = Avcore::MakeLivenessFlag();
    std::promise<void> open_;
    std::shared_future<void> gate_ = open_.get_future().share();
};

}  // namespace AvcoreTesting
