/*
 * Exercises the page worker from both sides: jobs run on its own thread, while their answers come
 * back through the context's task slot and run only when the test pumps the queue. The test thread
 * plays the component thread. A latch holds a job in place wherever a test needs the worker to be
 * busy, so the outcome does not rest on timing.
 */
#include "media/core/CPageWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/tests/HostTestKit.h"

namespace {

using Avcore::CPageWorker;

// A job that waits until the test opens it, to show what happens while the worker is busy.
class Latch {
  public:
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        wake_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate lets a Wait that comes after Open return at once; once open, the latch
        // stays open for all later waiters.
        wake_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false;
};

class CPageWorkerTest : public ::testing::Test {
  protected:
    CPageWorkerTest() {
        // The slot has to be bound before the worker gets the context, because answers reach the
        // test through it.
        context_.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        worker_ = std::make_unique<CPageWorker>(&context_);
    }
    // The worker goes first, while the context and the task queue it hands answers to still exist.
    ~CPageWorkerTest() override { worker_.reset(); }

    // Pumps the component thread until done() holds or a second passed.
    template <class Done>
    bool PumpUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!done() && std::chrono::steady_clock::now() < until) {
            tasks_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more pump after the loop runs tasks that arrived after the last turn, and the result
        // is then taken afresh.
        tasks_.Pump();
        return done();
    }

    HostTesting::TaskQueue tasks_;
    ComponentContext context_{};
    Avcore::LivenessFlag alive_ = Avcore::MakeLivenessFlag();
    std::unique_ptr<CPageWorker> worker_;
};

TEST_F(CPageWorkerTest, JobsRunInTheirOrderOffTheThreadAndAnswerOnIt) {
    const std::thread::id here = std::this_thread::get_id();
    std::vector<int> answered;
    std::vector<bool> ranHere;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(worker_->Post(
            alive_,
            [i, here, &ranHere] {
                // No lock guards this vector: the jobs fill it, and the test reads it only after
                // all five answers have come.
                ranHere.push_back(std::this_thread::get_id() == here);
                return i;
            },
            [&answered, here](int value) {
                EXPECT_EQ(std::this_thread::get_id(), here);
                answered.push_back(value);
            }));
    }
    ASSERT_TRUE(PumpUntil([&] { return answered.size() == 5; }));
    EXPECT_EQ(answered, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ranHere, std::vector<bool>(5, false));
}

TEST_F(CPageWorkerTest, AHolderThatWentHearsNothing) {
    Latch latch;
    bool answered = false;
    ASSERT_TRUE(worker_->Post(
        alive_,
        [&latch] {
            latch.Wait();
            return 1;
        },
        [&answered](int) { answered = true; }));
    // The flag is cleared while the latch still keeps the first job from finishing, so its answer
    // cannot have been delivered before.
    alive_->store(false);
    latch.Open();
    bool second = false;
    ASSERT_TRUE(worker_->Post(
        Avcore::MakeLivenessFlag(), [] { return 2; }, [&second](int) { second = true; }));
    // The second job has a liveness flag of its own. Its answer shows that the worker has got past
    // the first job, which makes the missing first answer meaningful.
    ASSERT_TRUE(PumpUntil([&] { return second; }));
    EXPECT_FALSE(answered);
}

TEST_F(CPageWorkerTest, AtMostFourDecodesWaitAndAFifthIsRefusedAtOnce) {
    Latch latch;
    int done = 0;
    auto decode = [&latch] {
        latch.Wait();
        return true;
    };
    for (int i = 0; i < CPageWorker::kMaxDecodesWaiting; ++i) {
        EXPECT_TRUE(worker_->PostDecode(alive_, decode, [&done](bool) { ++done; })) << i;
    }
    // The count is 4 even if the worker has already picked up the first decode and is held by the
    // latch: a running decode still takes up a place.
    EXPECT_EQ(worker_->DecodesWaiting(), 4);
    EXPECT_FALSE(worker_->PostDecode(alive_, decode, [&done](bool) { ++done; }));
    // Other work of the page is not counted among the decodes.
    EXPECT_TRUE(worker_->Post(
        alive_, [] { return 0; }, [&done](int) { ++done; }));
    latch.Open();
    // Five answers are the four accepted decodes and the one plain job; the refused decode never
    // adds to the count.
    ASSERT_TRUE(PumpUntil([&] { return done == 5; }));
    EXPECT_EQ(worker_->DecodesWaiting(), 0);
    EXPECT_TRUE(worker_->PostDecode(alive_, decode, [&done](bool) { ++done; }));
    EXPECT_TRUE(PumpUntil([&] { return done == 6; }));
}

TEST_F(CPageWorkerTest, ThePagesCloseDropsWhatWaitsAndHandsNothingBack) {
    Latch latch;
    // Atomic because the worker thread sets it while the test thread polls it.
    std::atomic<bool> started{false};
    int answered = 0;
    ASSERT_TRUE(worker_->Post(
        alive_,
        [&] {
            started = true;
            latch.Wait();
            return 1;
        },
        [&answered](int) { ++answered; }));
    std::atomic<bool> queuedRan{false};
    ASSERT_TRUE(worker_->Post(
        alive_,
        [&queuedRan] {
            queuedRan = true;
            return 2;
        },
        [&answered](int) { ++answered; }));
    // Without this wait Close could come before the first job began, and the case of a running job
    // would not be tested.
    while (!started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto before = std::chrono::steady_clock::now();
    // The latch has to be opened from another thread, since the test thread is inside Close by
    // then. The 50 ms make it likely that Close is already waiting.
    std::thread opener([&latch] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        latch.Open();
    });
    worker_->Close();  // waits a short while for the running job
    opener.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    // A closed worker refuses new work by answering false, and the final count of 0 shows that the
    // refused answer is not called either.
    EXPECT_FALSE(worker_->Post(
        alive_, [] { return 3; }, [&answered](int) { ++answered; }));
    // Any answer that had still been queued would run here and raise the count.
    tasks_.Pump();
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(tasks_.Pending(), 0U);
}

// Both the work and its answer have run before the call returns, so the test needs no pump.
TEST_F(CPageWorkerTest, WithNoWorkerTheWorkRunsAtOnce) {
    int answered = 0;
    EXPECT_TRUE(Avcore::PostPageWork(
        nullptr, alive_, [] { return 7; }, [&answered](int v) { answered = v; }));
    EXPECT_EQ(answered, 7);
}

}  // namespace
