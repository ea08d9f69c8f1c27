// A page that sends faster than its calls are answered, over a real loopback session: past the
// budget of its waiting calls the session stops reading the page, and reads again once they have
// drained to half. Whatever the timing, every call is answered and the session never stays paused
// with nothing left to answer.
#include <gtest/gtest.h>

#include <json/json.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "infra/net/CNetThread.h"
#include "webservice/CServiceConfig.h"
#include "webservice/IPluginBinder.h"
#include "webservice/ServerControl.h"
#include "webservice/tests/TestClient.h"

namespace HttpServer {
namespace {

using namespace std::chrono_literals;

// A plugin whose component thread answers one call a millisecond, keeping the page's budget as the
// bus does: above once the waiting bytes pass it, resumed once they are at half or below. It starts
// answering only once the page has gone past the budget, so that every session is paused and resumed
// however fast the machine reads; a session that never delivers that much is answered after 5 s.
class SlowPlugin final : public IPlugin {
  public:
    explicit SlowPlugin(const PluginCallbacks& callbacks)
        : callbacks_(callbacks), worker_([this] { Work(); }) {}
    ~SlowPlugin() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    void SetCallBudget(std::shared_ptr<PageCallBudget> budget) override {
        std::lock_guard<std::mutex> lock(mutex_);
        budget_ = std::move(budget);
    }
    int PostMessage(int isBinary, const char* text, int* length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.emplace_back(text);
        waitingBytes_ += waiting_.back().size();
        if (budget_ && waitingBytes_ > budget_->budgetBytes && !budget_->above.exchange(true)) {
            pauses.fetch_add(1);
            answering_ = true;
        }
        if (length != nullptr) {
            *length = budget_ && budget_->above.load() ? 1 : 0;
        }
        wake_.notify_all();
        return 1;
    }

    std::atomic<int> pauses{0};

  private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!wake_.wait_for(lock, 5s, [this] { return stopping_ || (answering_ && !waiting_.empty()); })) {
                answering_ = true;
                continue;
            }
            if (stopping_) {
                return;
            }
            std::string call = std::move(waiting_.front());
            waiting_.pop_front();
            waitingBytes_ -= call.size();
            std::shared_ptr<PageCallBudget> drained;
            if (budget_ && budget_->above.load() && waitingBytes_ <= budget_->budgetBytes / 2) {
                budget_->above.store(false);
                drained = budget_;
            }
            lock.unlock();
            std::this_thread::sleep_for(1ms);
            Answer(call);
            if (drained && drained->resume) {
                drained->resume();
            }
            lock.lock();
        }
    }
    void Answer(const std::string& call) {
        Json::Value request;
        Json::Reader reader;
        reader.parse(call, request);
        Json::Value reply;
        reply["id"] = request["id"];
        reply["result"] = true;
        const std::string text = Json::FastWriter().write(reply);
        int length = static_cast<int>(text.size());
        callbacks_.send(0, text.c_str(), &length);
    }

    PluginCallbacks callbacks_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> waiting_;
    size_t waitingBytes_ = 0;
    std::shared_ptr<PageCallBudget> budget_;
    bool stopping_ = false;
    bool answering_ = false;
    std::thread worker_;
};

class SlowBinder final : public IPluginBinder {
  public:
    IPlugin* bind(const PluginCallbacks& callbacks) override {
        std::lock_guard<std::mutex> lock(mutex);
        last = new SlowPlugin(callbacks);
        return last;
    }
    void unbind(IPlugin* plugin) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (plugin == last) {
            last = nullptr;
        }
        delete plugin;
    }
    int Pauses() {
        std::lock_guard<std::mutex> lock(mutex);
        return last == nullptr ? -1 : last->pauses.load();
    }
    std::mutex mutex;
    SlowPlugin* last = nullptr;
};

class PageCallBudgetTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { General::NetFramework::CNetThread::CreateThreadPool(4, false); }
    static void TearDownTestSuite() { General::NetFramework::CNetThread::DestroyThreadPool(); }

    void SetUp() override {
        config_.sessionQueueLimitBytes = 64 * 1024;
        SetServiceConfig(config_);
        SetPluginBinder(&binder_);
        port_ = StartServerOnPort("127.0.0.1", 0, false);
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        StopServerOnPort(port_);
        SetPluginBinder(nullptr);
        SetServiceConfig(CServiceConfig());
    }

    CServiceConfig config_;
    SlowBinder binder_;
    int port_ = 0;
};

TEST_F(PageCallBudgetTest, APageAheadOfItsAnswersIsPausedAndEveryCallIsAnswered) {
    constexpr int kCalls = 200;
    const std::string padding(1024, 'p');
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TestClient client(port_);
        ASSERT_TRUE(client.Handshake("127.0.0.1:" + std::to_string(port_)));
        ASSERT_EQ(client.ReadMessage().value_or(""), "pushport connect ok");
        std::string burst;
        for (int id = 1; id <= kCalls; ++id) {
            burst += client.MessageFrame(R"({"method":"M","params":{"p":")" + padding + R"("},"id":)" +
                                         std::to_string(id) + "}");
        }
        // Sent in one go from another thread: the session stops reading while the page is ahead.
        std::thread sender([&] { client.Send(burst); });
        int answered = 0;
        while (answered < kCalls && client.ReadMessage(10000)) {
            ++answered;
        }
        sender.join();
        ASSERT_EQ(answered, kCalls);
        EXPECT_GT(binder_.Pauses(), 0) << "the page went past its budget";
        // Nothing waits now: a paused session would leave this call unread.
        client.SendMessage(R"({"method":"M","params":{},"id":0})");
        EXPECT_TRUE(client.ReadMessage(5000)) << "the session reads again once the calls have drained";
    }
}

}  // namespace
}  // namespace HttpServer
