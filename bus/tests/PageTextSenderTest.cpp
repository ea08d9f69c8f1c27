#include "bus/PageTextSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/tests/PollUntil.h"

namespace {

// The connection's send: what it was given, by which thread, and a gate a test may close to hold a
// send in progress.
class Connection {
  public:
    void Send(const char* text, int length) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Counted before the wait at the gate, so a test can tell that a send has arrived while
        // its text is not yet recorded.
        ++started_;
        // The wait gives up the mutex, so the other methods can still be called while a send is
        // held here.
        open_.wait(lock, [this] { return !closed_; });
        texts_.emplace_back(text, static_cast<std::size_t>(length));
        threads_.push_back(std::this_thread::get_id());
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    void Open() {
        {
            // The flag changes under the mutex, so a send cannot check it, miss the notification
            // and then sleep for good.
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = false;
        }
        open_.notify_all();
    }
    int Started() {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable open_;
    bool closed_ = false;
    int started_ = 0;
    std::vector<std::string> texts_;
    std::vector<std::thread::id> threads_;
};

class PageTextSenderTest : public ::testing::Test {
  protected:
    // Declared before sender_, so it is destroyed after it; the sender's function uses it.
    Connection connection_;
    PageTextSender sender_{[this](const char* text, int length) { connection_.Send(text, length); }};
    // Exactly at the threshold, so the tests also fix that a text of this length already counts as
    // large.
    const std::string large_ = std::string(PageTextSender::kSentBehindBytes, 'x');
};

TEST_F(PageTextSenderTest, ASmallTextWithNothingWaitingIsSentByItsOwnThread) {
    sender_.Send("{\"id\":1}");
    ASSERT_EQ(connection_.Texts(), std::vector<std::string>{"{\"id\":1}"});
    EXPECT_EQ(connection_.Threads()[0], std::this_thread::get_id());
}

// The thread that has a large text goes on while it is sent; what comes meanwhile, small or not,
// from this thread or another, goes after it.
TEST_F(PageTextSenderTest, ALargeTextIsSentBehindAndWhatComesMeanwhileFollowsIt) {
    connection_.Close();
    sender_.Send(large_.c_str());
    // Makes sure the large text is in progress and holds the gate before anything else is sent.
    ASSERT_TRUE(HostTesting::PollUntil([&] { return connection_.Started() == 1; }));
    sender_.Send("after");
    // The join fixes the order: this text is handed over after the previous one. That both calls
    // return at all shows that neither waits at the closed gate.
    std::thread([&] { sender_.Send("from another thread"); }).join();
    EXPECT_TRUE(connection_.Texts().empty()) << "nothing went out while the large text waits";
    connection_.Open();
    ASSERT_TRUE(HostTesting::PollUntil([&] { return connection_.Texts().size() == 3; }));
    EXPECT_EQ(connection_.Texts(), (std::vector<std::string>{large_, "after", "from another thread"}));
    EXPECT_NE(connection_.Threads()[0], std::this_thread::get_id());
    // Once nothing waits, a small text is sent here again.
    sender_.Send("later");
    EXPECT_EQ(connection_.Threads().back(), std::this_thread::get_id());
}

// Texts of several threads, large ones among them: each thread's texts go out whole, in its order.
TEST_F(PageTextSenderTest, EveryThreadsTextsGoOutInTheirOrder) {
    constexpr int kThreads = 4;
    constexpr int kTexts = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTexts; ++i) {
                const std::string mark = std::to_string(t) + ":" + std::to_string(i) + ":";
                // Texts 7, 57, 107 and 157 of each thread are large, so small ones come before,
                // between and after them. The temporary string lives only until Send returns.
                sender_.Send((i % 50 == 7 ? mark + large_ : mark).c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(HostTesting::PollUntil([&] { return connection_.Texts().size() == kThreads * kTexts; }));
    std::vector<int> next(kThreads, 0);
    for (const std::string& text : connection_.Texts()) {
        // stoi stops at the first colon, so `2:57:xxx` gives thread 2 and text 57. Each thread has
        // its own counter, since the order between threads is left open.
        const int t = std::stoi(text);
        const int i = std::stoi(text.substr(text.find(':') + 1));
        ASSERT_EQ(i, next[t]) << "thread " << t;
        ++next[t];
        const std::string mark = std::to_string(t) + ":" + std::to_string(i) + ":";
        // The size shows that the text arrived whole: `2:57:` is 5 characters plus the large text,
        // `2:58:` just 5.
        EXPECT_EQ(text.size(), mark.size() + (i % 50 == 7 ? large_.size() : 0));
    }
}

TEST_F(PageTextSenderTest, TheStopWaitsForTheSendInProgressDropsWhatWaitsAndSendsNothingMore) {
    connection_.Close();
    sender_.Send(large_.c_str());
    ASSERT_TRUE(HostTesting::PollUntil([&] { return connection_.Started() == 1; }));
    sender_.Send("waiting");
    std::atomic<bool> stopped{false};
    // The stop needs a thread of its own: it blocks until the gate opens, and this thread is the
    // one that opens it.
    std::thread stop([&] {
        sender_.Stop();
        stopped = true;
    });
    // Gives the stop time to begin before the gate opens; otherwise the waiting text could still
    // go out.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stopped) << "the send in progress holds the stop";
    connection_.Open();
    stop.join();
    sender_.Send("after the stop");
    // Just the send that was in progress is recorded: the waiting text was dropped, and the one
    // sent after the stop was ignored.
    EXPECT_EQ(connection_.Texts(), std::vector<std::string>{large_});
}

}  // namespace
