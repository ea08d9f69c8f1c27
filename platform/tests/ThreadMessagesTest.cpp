/*
 * Checks that one thread can hand messages, work, timers and quits to another through per-thread
 * queues, and that a sleeping owner is woken for them. In the usual pattern a consumer thread
 * loops on get while the test thread posts to its id, then posts WM_QUIT, joins, and reads what
 * the consumer recorded. The join matters twice: it shows that the loop ended, and it makes the
 * consumer's plain locals readable. The busy or quiet state of the machine is shared between
 * tests, so those that set it put it back to quiet before they end.
 */
#include "platform/ThreadMessages.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageNumbers.h"
#include "platform/MessageQueue.h"
#include "platform/WatchForChange.h"

namespace platform {
namespace {

// A thread that makes its queue, tells its id and then runs `body`.
class QueueThread {
  public:
    // Returns once the queue exists and the id is known, so a caller may post to id() straight
    // away. The body is still running then.
    template <typename Body>
    explicit QueueThread(Body body) {
        std::promise<ThreadId> ready;
        auto id = ready.get_future();
        // The body is copied because it runs on after the constructor's parameter is gone; the
        // promise can be a reference because the constructor waits for its value.
        thread_ = std::thread([&ready, body]() mutable {
            // The queue must exist before the id is told: a post to a thread without a queue
            // fails, and the caller may post as soon as it has the id.
            ThreadMessages::ensureQueue();
            ready.set_value(ThreadMessages::currentThreadId());
            body();
        });
        id_ = id.get();
    }
    // Destroying a std::thread that is still joinable ends the process, so the destructor joins. A
    // body that loops on get must therefore have been sent its quit by then, or this waits
    // forever.
    ~QueueThread() { join(); }
    void join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    ThreadId id() const { return id_; }

  private:
    std::thread thread_;
    ThreadId id_ = 0;
};

// The values run in opposite directions, wParam up from 0 to 99 and lParam down from 0 to -99, so
// a swapped, lost or reordered message shows at its index.
TEST(ThreadMessagesTest, MessagesFromOtherThreadsArriveInOrderUntilQuit) {
    std::vector<Message> received;
    bool loopEndedByQuit = false;
    QueueThread consumer([&] {
        Message message;
        while (ThreadMessages::get(message)) {
            received.push_back(message);
        }
        // A get that answers false still fills in the message, which is how the loop can tell that
        // a quit ended it.
        loopEndedByQuit = message.number == WM_QUIT;
    });
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(ThreadMessages::post(consumer.id(), 1125, i, -i));
    }
    ASSERT_TRUE(ThreadMessages::post(consumer.id(), WM_QUIT, 0, 0));
    consumer.join();
    ASSERT_EQ(received.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(received[i].number, 1125u);
        EXPECT_EQ(received[i].wParam, i);
        EXPECT_EQ(received[i].lParam, -i);
        EXPECT_EQ(received[i].window, nullptr);
    }
    EXPECT_TRUE(loopEndedByQuit);
}

// Each poster sends 1 to 250, which adds up to 250 * 251 / 2 = 31375, so four of them give 125500.
// A lost or doubled message changes the sum, whatever order the threads interleave in.
TEST(ThreadMessagesTest, ManyPostersLoseNothing) {
    std::atomic<int> sum{0};
    QueueThread consumer([&] {
        Message message;
        while (ThreadMessages::get(message)) {
            sum += static_cast<int>(message.lParam);
        }
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p) {
        posters.emplace_back([&] {
            for (int i = 1; i <= 250; ++i) {
                ThreadMessages::post(consumer.id(), WM_USER, 0, i);
            }
        });
    }
    for (auto& poster : posters) {
        poster.join();
    }
    // Posted after every poster has been joined, so no number can arrive behind the quit and be
    // left out of the sum.
    ThreadMessages::post(consumer.id(), WM_QUIT, 0, 0);
    consumer.join();
    EXPECT_EQ(sum.load(), 4 * 250 * 251 / 2);
}

// The ids are the kernel's in every thread, and a forked child gets its own.
TEST(ThreadMessagesTest, IdsAreTheKernelsInEachThreadAndInAForkedChild) {
    // Asks the kernel directly, so the comparison does not lean on the code under test.
    auto kernelThreadId = [] { return static_cast<ThreadId>(::syscall(SYS_gettid)); };
    EXPECT_EQ(ThreadMessages::currentThreadId(), kernelThreadId());
    EXPECT_EQ(ThreadMessages::currentProcessId(), static_cast<ProcessId>(::getpid()));
    ThreadId other = 0;
    ThreadId otherKernel = 0;
    std::thread([&] {
        other = ThreadMessages::currentThreadId();
        otherKernel = kernelThreadId();
    }).join();
    EXPECT_EQ(other, otherKernel);
    EXPECT_NE(other, ThreadMessages::currentThreadId());
    // The child goes on as a copy of the calling thread, with all its memory. An id remembered
    // before the fork would still be the parent's there.
    const pid_t child = ::fork();
    if (child == 0) {
        // The child reports through its exit status and leaves with _exit, so it neither returns
        // into the test runner nor runs the exit handlers it inherited.
        const bool own = ThreadMessages::currentThreadId() == kernelThreadId() &&
                         ThreadMessages::currentProcessId() == static_cast<ProcessId>(::getpid());
        ::_exit(own ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child answered its parent's ids";
}

// After a message the owner watches for the next one a little while before it sleeps; on a busy
// machine it sleeps at once, on its wake-up pipe. Posts made at every moment of the watch, and just
// after it, must still reach it, in both states: one lost wake-up would leave the owner asleep with
// a message waiting.
class PostWakesTheOwner : public ::testing::TestWithParam<bool> {
  protected:
    // The parameter is the machine's state: true runs the whole test as busy, false as quiet.
    void SetUp() override { SetMachineFoundBusy(GetParam()); }
    void TearDown() override { SetMachineFoundBusy(false); }
};

// One message is in flight at a time: the next round starts once the consumer has stored the
// number of this one. The loop stops at the first loss, so a failure costs a single five second
// wait.
TEST_P(PostWakesTheOwner, APostAtAnyMomentAfterTheLastMessageWakesTheOwner) {
    using Clock = std::chrono::steady_clock;
    EXPECT_EQ(WatchingNow(), !GetParam());
    std::atomic<int> handled{0};
    QueueThread consumer([&] {
        Message message;
        while (ThreadMessages::get(message)) {
            handled.store(static_cast<int>(message.lParam));
        }
    });
    constexpr int kRounds = 2000;
    int lost = 0;
    for (int i = 1; i <= kRounds && lost == 0; ++i) {
        if (GetParam()) {
            SetMachineFoundBusy(true);  // a long round may outlast the busy spell
        }
        // Delays from nothing to well past the watch, spread over the rounds.
        const auto postAt = Clock::now() + std::chrono::microseconds((i * 37) % 120);
        // Spins because a sleep is too coarse for microseconds. 37 and 120 share no factor, so any
        // 120 rounds in a row use each delay from 0 to 119 once: round 1 waits 37, round 4 waits
        // 148 - 120 = 28.
        while (Clock::now() < postAt) {
        }
        ThreadMessages::post(consumer.id(), WM_USER, 0, i);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (handled.load() != i && Clock::now() < deadline) {
            std::this_thread::yield();
        }
        // Looks again after the wait, since the loop may have ended at its deadline and not
        // because the message was handled.
        if (handled.load() != i) {
            lost = i;
        }
    }
    // Sent even after a loss, because the consumer's destructor joins and needs the loop to end.
    ThreadMessages::post(consumer.id(), WM_QUIT, 0, 0);
    EXPECT_EQ(lost, 0) << "message " << lost << " was not taken";
}

// The second argument names the two runs Quiet and Busy in place of the indexes 0 and 1.
INSTANTIATE_TEST_SUITE_P(MachineQuietOrBusy, PostWakesTheOwner, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Busy" : "Quiet");
                         });

// Found busy, a watch answers at once, with what the counter shows; found quiet, it sees a change
// made while it watches.
TEST(WatchForChangeTest, WatchesOnlyWhileTheMachineIsNotFoundBusy) {
    using Clock = std::chrono::steady_clock;
    std::atomic<std::uint64_t> counter{0};
    SetMachineFoundBusy(true);
    const auto start = Clock::now();
    // The counter still equals the value passed in, so there is no change to report. The five
    // second bound below tells an immediate answer from one that sat out the ten seconds.
    EXPECT_FALSE(WatchForChange(counter, 0, std::chrono::seconds(10)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    counter.store(1);
    // Still busy, but the counter already differs from 0, and that is reported without any
    // watching.
    EXPECT_TRUE(WatchForChange(counter, 0, std::chrono::seconds(10)));

    SetMachineFoundBusy(false);
    EXPECT_TRUE(WatchingNow());
    std::thread changer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        counter.store(2);
    });
    // Lost processors on a loaded test machine may end the watch early: then it says so.
    const bool saw = WatchForChange(counter, 1, std::chrono::seconds(10));
    changer.join();
    EXPECT_TRUE(saw || !WatchingNow());
    SetMachineFoundBusy(false);
}

// A watch of the caller's look: answers at once on a machine found busy, sees a look that turns
// true while it watches, and never counts the machine busy by itself.
TEST(WatchForChangeTest, AWatchOfALookSeesItTurnTrueAndLeavesTheBusyCountToItsCaller) {
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> ready{false};
    const auto look = [&] { return ready.load(); };
    SetMachineFoundBusy(true);
    const auto start = Clock::now();
    // The ten second limit is far above the five seconds allowed below, so a watch that really
    // waited would fail the test.
    EXPECT_EQ(WatchFor(look, std::chrono::seconds(10)), WatchResult::NotSeen);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

    SetMachineFoundBusy(false);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ready.store(true);
    });
    WatchResult result = WatchResult::NotSeen;
    // Lost processors on a loaded test machine end a watch early; the look is watched again.
    for (int watch = 0; watch < 100 && result != WatchResult::Seen; ++watch) {
        result = WatchFor(look, std::chrono::seconds(10));
        // Holds after a watch that ended early too: WatchFor leaves the state alone, and it takes
        // the NoteMachineBusy call below to change it.
        EXPECT_TRUE(WatchingNow());
    }
    setter.join();
    EXPECT_EQ(result, WatchResult::Seen);
    NoteMachineBusy();
    EXPECT_FALSE(WatchingNow());
    SetMachineFoundBusy(false);
}

// While the owner sleeps on its wake-up pipe, a timer still ends the sleep when it is due.
TEST(ThreadMessagesTest, ATimerEndsTheSleepOfABusyMachinesOwner) {
    SetMachineFoundBusy(true);
    std::thread([] {
        // Runs on a fresh thread, so no earlier message can end the get in place of the timer. A
        // failed ASSERT in here leaves just the lambda, and the state is still reset after the
        // join.
        auto queue = ThreadMessages::currentQueue();
        queue->setTimer(nullptr, 7, 20);
        Message message;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(ThreadMessages::get(message));
        EXPECT_EQ(message.number, WM_TIMER);
        // The timer is set for 20 ms; the bound of 15 allows for rounding but still rules out a
        // get that returned at once.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
        queue->killTimer(nullptr, 7);
    }).join();
    SetMachineFoundBusy(false);
}

// The thread is held alive on the release promise while it is asked about, so the refusals come
// from the lack of a queue and not from the thread having ended.
TEST(ThreadMessagesTest, PostingFailsWithoutAQueue) {
    std::promise<ThreadId> idPromise;
    std::promise<void> release;
    std::thread noQueue([&] {
        idPromise.set_value(ThreadMessages::currentThreadId());
        release.get_future().wait();
    });
    const ThreadId id = idPromise.get_future().get();
    EXPECT_FALSE(ThreadMessages::hasQueue(id));
    EXPECT_FALSE(ThreadMessages::post(id, WM_USER, 0, 0));
    release.set_value();
    noQueue.join();
}

// The inner scope joins the thread, so its id outlives it. The queue it had made no longer takes
// posts.
TEST(ThreadMessagesTest, PostingFailsOnceTheThreadHasEnded) {
    ThreadId ended = 0;
    {
        QueueThread finished([] {});
        ended = finished.id();
    }
    EXPECT_FALSE(ThreadMessages::hasQueue(ended));
    EXPECT_FALSE(ThreadMessages::post(ended, WM_USER, 0, 0));
}

TEST(ThreadMessagesTest, PeekLeavesOrRemovesAndNeverBlocks) {
    std::thread([] {
        Message message;
        // Besides finding nothing, this first peek makes the thread's queue: the post to itself
        // below succeeds without a call to ensureQueue.
        EXPECT_FALSE(ThreadMessages::peek(message, PeekMode::Remove));
        const ThreadId self = ThreadMessages::currentThreadId();
        ASSERT_TRUE(ThreadMessages::post(self, WM_USER + 1, 7, 8));
        // The message stays in the queue, so the peek with Remove finds the same one again, and
        // the last peek finds none.
        ASSERT_TRUE(ThreadMessages::peek(message, PeekMode::NoRemove));
        EXPECT_EQ(message.number, WM_USER + 1);
        ASSERT_TRUE(ThreadMessages::peek(message, PeekMode::Remove));
        EXPECT_EQ(message.wParam, 7);
        EXPECT_FALSE(ThreadMessages::peek(message, PeekMode::Remove));
    }).join();
}

TEST(ThreadMessagesTest, QuitComesAfterWhatWasAlreadyPosted) {
    std::thread([] {
        const ThreadId self = ThreadMessages::currentThreadId();
        ThreadMessages::ensureQueue();
        // The quit is asked for before the post, yet get hands out WM_USER first: postQuit holds
        // the quit back until the posted messages are taken. Its argument 3 comes back as wParam.
        ThreadMessages::postQuit(3);
        ASSERT_TRUE(ThreadMessages::post(self, WM_USER, 0, 0));
        Message message;
        ASSERT_TRUE(ThreadMessages::get(message));
        EXPECT_EQ(message.number, WM_USER);
        EXPECT_FALSE(ThreadMessages::get(message));
        EXPECT_EQ(message.number, WM_QUIT);
        EXPECT_EQ(message.wParam, 3);
        // The quit is given once.
        EXPECT_FALSE(ThreadMessages::peek(message, PeekMode::Remove));
    }).join();
}

// Closing acts like a quit for the reader: get answers false with WM_QUIT and does not block,
// though nobody posted one.
TEST(ThreadMessagesTest, AClosedQueueRefusesPostsAndEndsGet) {
    std::thread([] {
        auto queue = ThreadMessages::currentQueue();
        queue->close();
        EXPECT_FALSE(ThreadMessages::post(ThreadMessages::currentThreadId(), WM_USER, 0, 0));
        Message message;
        EXPECT_FALSE(ThreadMessages::get(message));
        EXPECT_EQ(message.number, WM_QUIT);
    }).join();
}

TEST(ThreadMessagesTest, WorkRunsOnTheOwnerInsideGet) {
    ThreadId ranOn = 0;
    QueueThread owner([&] {
        Message message;
        while (ThreadMessages::get(message)) {
        }
    });
    // The loop body is empty, so the work can run nowhere but inside get. It is posted ahead of
    // the quit and has run by the time the owner is joined.
    ASSERT_TRUE(ThreadMessages::postWork(owner.id(), [&] { ranOn = ThreadMessages::currentThreadId(); }));
    ThreadMessages::post(owner.id(), WM_QUIT, 0, 0);
    owner.join();
    EXPECT_EQ(ranOn, owner.id());
}

TEST(ThreadMessagesTest, WorkLeftWhenTheOwnerEndsIsAbandoned) {
    std::promise<void> posted;
    bool ran = false;
    bool abandoned = false;
    {
        // The owner never calls get; it waits until the work is queued and then ends. The closing
        // brace joins it, so both flags are settled when they are read.
        QueueThread owner([&] { posted.get_future().wait(); });
        ASSERT_TRUE(ThreadMessages::postWork(
            owner.id(), [&] { ran = true; }, [&] { abandoned = true; }));
        posted.set_value();
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(abandoned);
}

// Needs to run on the process's first thread, whose id equals the process id on Linux. The
// override is cleared at the end so that it does not reach later tests.
TEST(ThreadMessagesTest, MainThreadIsTheProcessThreadUnlessOverridden) {
    EXPECT_EQ(ThreadMessages::mainThreadId(), ThreadMessages::currentProcessId());
    EXPECT_EQ(ThreadMessages::currentThreadId(), ThreadMessages::currentProcessId());
    ThreadId other = 0;
    std::thread([&] { other = ThreadMessages::currentThreadId(); }).join();
    ThreadMessages::overrideMainThreadId(other);
    EXPECT_EQ(ThreadMessages::mainThreadId(), other);
    ThreadMessages::clearMainThreadOverride();
    EXPECT_EQ(ThreadMessages::mainThreadId(), ThreadMessages::currentProcessId());
}

// A single setTimer gives two timer messages, so the timer repeats until killed. After the kill no
// timer message is left over: the next get returns the posted WM_USER.
TEST(ThreadMessagesTest, TimerGivesOneTimerMessageAtATime) {
    std::thread([] {
        auto queue = ThreadMessages::currentQueue();
        queue->setTimer(nullptr, 42, 5);
        Message message;
        ASSERT_TRUE(ThreadMessages::get(message));
        EXPECT_EQ(message.number, WM_TIMER);
        EXPECT_EQ(message.wParam, 42);
        ASSERT_TRUE(ThreadMessages::get(message));
        EXPECT_EQ(message.number, WM_TIMER);
        EXPECT_TRUE(queue->killTimer(nullptr, 42));
        EXPECT_FALSE(queue->killTimer(nullptr, 42));
        ThreadMessages::post(ThreadMessages::currentThreadId(), WM_USER, 0, 0);
        ASSERT_TRUE(ThreadMessages::get(message));
        EXPECT_EQ(message.number, WM_USER);
    }).join();
}

// A message without a window has no procedure to run, so dispatch answers 0.
TEST(ThreadMessagesTest, DispatchOfAThreadMessageDoesNothing) {
    EXPECT_EQ(ThreadMessages::dispatch(Message{nullptr, 1125, 0, 0}), 0);
}

}  // namespace
}  // namespace platform
