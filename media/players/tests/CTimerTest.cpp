/*
 * Checks the timer service through the functions it puts into an ITimerSet: which handlers run,
 * how often, on which thread, and what a kill or a stop does to them. Handlers count their runs
 * and record them in a shared journal, and the test thread sleeps on that journal until the counts
 * it needs are reached. Where something must not happen, a witness timer or a short sleep lets
 * enough time pass first. The fixture stops and destroys the service while the handlers are still
 * alive.
 */
#include "media/players/CTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "interfaces/ITimerSet.h"
#include "media/players/tests/TimerHost.h"

namespace {

using Avcore::CTimer;
using Handler = Partsdeck::ITimerSet::Handler;
using namespace std::chrono_literals;

// Every handler run is counted here and wakes the test.
class RunJournal {
  public:
    void Record(std::thread::id thread) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++total_;
            threads_.push_back(thread);
        }
        // Notified after the lock is released, so that a woken test does not run straight into a
        // held mutex.
        changed_.notify_all();
    }
    // False when the condition did not come true within a generous time.
    bool WaitFor(const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is evaluated with mutex_ held, so it may read the handlers' atomic
        // counters but must not call Record() or Threads(), which would lock the same mutex again.
        return changed_.wait_for(lock, 10s, condition);
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int total_ = 0;
    std::vector<std::thread::id> threads_;
};

class CountingHandler {
  public:
    CountingHandler(RunJournal& journal, int answer) : journal_(journal), answer_(answer) {}

    // The run is counted first and recorded last. As Record() takes the journal's mutex after the
    // count has changed, a waiting test either sees the new count in its check or is woken by the
    // notification that follows.
    int OnTimer(uint64_t id) {
        lastId_ = id;
        ++runs_;
        if (onRun) {
            onRun(id);
        }
        journal_.Record(std::this_thread::get_id());
        return answer_;
    }
    Handler AsHandler() { return Handler(this, &CountingHandler::OnTimer); }
    int Runs() const { return runs_; }

    // Read on the thread that runs the handler without a lock, so a test sets it before it adds
    // the timer.
    std::function<void(uint64_t)> onRun;

  private:
    RunJournal& journal_;
    int answer_;
    std::atomic<int> runs_{0};
    std::atomic<uint64_t> lastId_{0};
};

// The parameter picks the host: true runs tasks at once, false has a component thread. Tests
// therefore make no assumption about the thread of their handlers, except the one that skips the
// first kind.
class CTimerTest : public ::testing::TestWithParam<bool> {
  protected:
    CTimerTest() : host_(GetParam()) {
        set_ = host_.RegisterEmpty<Partsdeck::ITimerSet>("");
        timer_ = std::make_unique<CTimer>(&host_.context);
        host_.interfaceInstantiation.Emit();
    }
    // The stop comes before the destruction, as in a host that shuts down. It also arrives in
    // tests that never started the timers, and a second time after NothingRunsAfterTheStop.
    ~CTimerTest() override {
        host_.timerStop.Emit();
        timer_.reset();
    }

    uint64_t Add(uint64_t interval, CountingHandler& handler) {
        // A local delegate: the pointer handed to AddTimer is valid only during that call.
        const Handler delegate = handler.AsHandler();
        return set_->AddTimer(interval, &delegate);
    }

    // Handlers outlive the timer service, which may still call them until it is gone.
    CountingHandler& Make(int answer) {
        // Held by pointer so that a handler keeps its address when the vector grows; the returned
        // reference and the delegates depend on it.
        handlers_.push_back(std::make_unique<CountingHandler>(journal_, answer));
        return *handlers_.back();
    }

    // Members are destroyed from the last to the first, so the journal and the handlers declared
    // here outlive the host and the service.
    RunJournal journal_;
    std::vector<std::unique_ptr<CountingHandler>> handlers_;
    PlayersTesting::TimerHost host_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> set_;
    std::unique_ptr<CTimer> timer_;
};

TEST_P(CTimerTest, FillsTheTimerSet) {
    EXPECT_FALSE(set_->AddTimer.empty());
    EXPECT_FALSE(set_->KillTimer.empty());
}

TEST_P(CTimerTest, AnswersDecideWhetherAHandlerRunsAgain) {
    CountingHandler& again = Make(1);
    CountingHandler& once = Make(0);
    CountingHandler& removed = Make(-1);
    host_.timerStartup.Emit();
    Add(5, again);
    Add(5, once);
    Add(5, removed);
    // Many intervals of the repeating timer pass while the others stay at one run.
    ASSERT_TRUE(journal_.WaitFor([&] { return again.Runs() >= 6; }));
    // The answers 0 and -1 look the same from here: each ends the timer after one run, while 1
    // repeats it.
    EXPECT_EQ(once.Runs(), 1);
    EXPECT_EQ(removed.Runs(), 1);
}

TEST_P(CTimerTest, HandlersRunOnTheComponentThread) {
    if (GetParam()) {
        GTEST_SKIP() << "a host that runs tasks at once has no component thread";
    }
    CountingHandler& handler = Make(0);
    host_.timerStartup.Emit();
    Add(1, handler);
    ASSERT_TRUE(journal_.WaitFor([&] { return handler.Runs() == 1; }));
    // A list of exactly one ID checks the count along with the thread.
    EXPECT_EQ(journal_.Threads(), std::vector<std::thread::id>{host_.ComponentThreadId()});
}

TEST_P(CTimerTest, TimerAddedBeforeStartupFiresAfterIt) {
    CountingHandler& handler = Make(0);
    Add(1, handler);
    EXPECT_EQ(handler.Runs(), 0);  // no timer thread yet
    host_.timerStartup.Emit();
    EXPECT_TRUE(journal_.WaitFor([&] { return handler.Runs() == 1; }));
}

TEST_P(CTimerTest, TimersDueAtTheSameMomentAllFire) {
    std::vector<CountingHandler*> handlers;
    std::vector<uint64_t> ids;
    for (int i = 0; i < 32; ++i) {
        handlers.push_back(&Make(0));
        ids.push_back(Add(20, *handlers.back()));
    }
    host_.timerStartup.Emit();
    ASSERT_TRUE(journal_.WaitFor([&] {
        // The count must be exactly 1: a handler that ran twice would keep the condition false
        // until the wait gives up.
        for (const CountingHandler* handler : handlers) {
            if (handler->Runs() != 1) {
                return false;
            }
        }
        return true;
    }));
    // std::unique only finds neighbours that are equal, hence the sort; it returns the end when
    // there are no duplicates.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "timer ids are unique";
}

TEST_P(CTimerTest, KilledTimerStopsRunning) {
    CountingHandler& killed = Make(1);
    CountingHandler& witness = Make(1);
    host_.timerStartup.Emit();
    const uint64_t id = Add(2, killed);
    Add(2, witness);
    ASSERT_TRUE(journal_.WaitFor([&] { return killed.Runs() >= 2; }));
    EXPECT_TRUE(set_->KillTimer(id));
    // The kill may meet a record already handed over: at most one more run.
    const int runsAtKill = killed.Runs();
    const int witnessAtKill = witness.Runs();
    // Both timers have the interval 2, so six more runs of the witness leave time in which the
    // killed one would have run again.
    ASSERT_TRUE(journal_.WaitFor([&] { return witness.Runs() >= witnessAtKill + 6; }));
    EXPECT_LE(killed.Runs(), runsAtKill + 1);
}

TEST_P(CTimerTest, HandlerThatKillsItselfIsNotRearmed) {
    CountingHandler& self = Make(1);
    CountingHandler& witness = Make(1);
    // The handler still answers 1, which alone would repeat it; the kill made during its own run
    // has to outweigh that answer.
    self.onRun = [this](uint64_t id) { set_->KillTimer(id); };
    host_.timerStartup.Emit();
    Add(2, self);
    Add(2, witness);
    ASSERT_TRUE(journal_.WaitFor([&] { return witness.Runs() >= 6; }));
    EXPECT_EQ(self.Runs(), 1);
}

// A kill that comes while the timer's record waits behind a running handler: the record is not
// called, so an owner that kills its timers before it goes gets no call afterwards.
TEST_P(CTimerTest, KillOfAHandedOverRecordIsNotCalled) {
    CountingHandler& blocker = Make(-1);
    CountingHandler& victim = Make(1);
    CountingHandler& witness = Make(-1);
    // Zero means that AddTimer has not returned yet, as the blocker may already run by then. The
    // wait relies on no timer having the ID 0.
    std::atomic<uint64_t> victimId{0};
    blocker.onRun = [&](uint64_t) {
        // The victim falls due and is collected while the blocker runs, whenever it was added.
        while (victimId.load() == 0) {
            std::this_thread::sleep_for(1ms);
        }
        // Longer than the victim's interval of 100, so the victim is due before the kill. The
        // witness at 300 comes last and shows that the victim's turn has passed.
        std::this_thread::sleep_for(250ms);
        set_->KillTimer(victimId.load());
    };
    host_.timerStartup.Emit();
    Add(1, blocker);
    victimId = Add(100, victim);
    Add(300, witness);
    ASSERT_TRUE(journal_.WaitFor([&] { return witness.Runs() >= 1; }));
    EXPECT_EQ(blocker.Runs(), 1);
    EXPECT_EQ(victim.Runs(), 0);
}

TEST_P(CTimerTest, EmptyHandlerIsNotRunAgain) {
    CountingHandler& witness = Make(1);
    host_.timerStartup.Emit();
    set_->AddTimer(1, nullptr);
    Add(2, witness);
    EXPECT_TRUE(journal_.WaitFor([&] { return witness.Runs() >= 3; }));
}

TEST_P(CTimerTest, NothingRunsAfterTheStop) {
    CountingHandler& handler = Make(1);
    host_.timerStartup.Emit();
    Add(1, handler);
    ASSERT_TRUE(journal_.WaitFor([&] { return handler.Runs() >= 2; }));
    host_.timerStop.Emit();
    const int runsAtStop = handler.Runs();
    // Tasks already handed over find the service stopped.
    CountingHandler& late = Make(0);
    Add(1, late);
    // Nothing will signal that a timer did not fire, so the test waits for many times the interval
    // of 1.
    std::this_thread::sleep_for(20ms);
    EXPECT_LE(handler.Runs(), runsAtStop + 1);
    EXPECT_EQ(late.Runs(), 0);
}

TEST_P(CTimerTest, AddsAndKillsFromAnotherThreadWhileHandlersRun) {
    CountingHandler& repeating = Make(1);
    host_.timerStartup.Emit();
    Add(1, repeating);
    for (int i = 0; i < 200; ++i) {
        // Intervals go through 1 to 4 and answers through -1, 0 and 1. For i = 5 that is a
        // repeating timer at interval 2, killed at once; for i = 2 one at interval 3 that repeats
        // until the fixture's stop.
        const uint64_t id = Add(1 + i % 4, Make(i % 3 - 1));
        if (i % 5 == 0) {
            set_->KillTimer(id);
        }
    }
    EXPECT_TRUE(journal_.WaitFor([&] { return repeating.Runs() >= 10; }));
}

INSTANTIATE_TEST_SUITE_P(Hosts, CTimerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TasksRunAtOnce" : "ComponentThread";
                         });

}  // namespace
