#include "hosts/pushport/TaskLoop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "framework/ITask.h"
#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"

namespace {

struct Journal {
    std::mutex lock;
    std::vector<int> runs;
    std::vector<platform::ThreadId> threads;
    int released = 0;
};

class RecordingTask : public Foundation::ITask {
  public:
    RecordingTask(Journal& journal, int number) : journal_(journal), number_(number) {}
    bool Run() override {
        std::lock_guard<std::mutex> guard(journal_.lock);
        journal_.runs.push_back(number_);
        journal_.threads.push_back(platform::ThreadMessages::currentThreadId());
        return true;
    }
    bool Release() override {
        {
            std::lock_guard<std::mutex> guard(journal_.lock);
            ++journal_.released;
        }
        delete this;
        return true;
    }

  private:
    Journal& journal_;
    int number_;
};

std::intptr_t AsParameter(Foundation::ITask* task) {
    return reinterpret_cast<std::intptr_t>(task);
}

TEST(TaskLoopTest, RunsPostedTasksInOrderOnTheLoopThread) {
    platform::ThreadMessages::ensureQueue();
    const platform::ThreadId loop = platform::ThreadMessages::currentThreadId();
    Journal journal;
    std::thread poster([&] {
        platform::ThreadMessages::post(loop, kRunTaskMessage, 0, AsParameter(new RecordingTask(journal, 1)));
        platform::ThreadMessages::post(loop, kRunTaskMessage, 0, 0);  // no task: ignored
        platform::ThreadMessages::post(loop, platform::WM_USER + 7, 1,
                                       2);  // not a task: dispatched, no window
        platform::ThreadMessages::post(loop, kRunTaskMessage, 0, AsParameter(new RecordingTask(journal, 2)));
        platform::ThreadMessages::post(loop, platform::WM_QUIT, 5, 0);
    });
    poster.join();
    // Nothing has run before the loop reaches the messages.
    EXPECT_TRUE(journal.runs.empty());
    EXPECT_EQ(RunTaskLoop(), 5);
    EXPECT_EQ(journal.runs, (std::vector<int>{1, 2}));
    EXPECT_EQ(journal.threads, (std::vector<platform::ThreadId>{loop, loop}));
    EXPECT_EQ(journal.released, 2);
}

TEST(TaskLoopTest, DrainRunsWhatIsLeftAfterTheLoop) {
    platform::ThreadMessages::ensureQueue();
    const platform::ThreadId loop = platform::ThreadMessages::currentThreadId();
    Journal journal;
    platform::ThreadMessages::post(loop, platform::WM_QUIT, 0, 0);
    platform::ThreadMessages::post(loop, kRunTaskMessage, 0, AsParameter(new RecordingTask(journal, 3)));
    RunTaskLoop();
    EXPECT_TRUE(journal.runs.empty());
    EXPECT_EQ(DrainPendingTasks(), 1);
    EXPECT_EQ(journal.runs, (std::vector<int>{3}));
    EXPECT_EQ(journal.released, 1);
    EXPECT_EQ(DrainPendingTasks(), 0);
}

}  // namespace
