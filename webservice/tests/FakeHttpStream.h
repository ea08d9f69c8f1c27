#pragma once
// An in-memory stream for handler tests: records what is sent and the thread of each send, can
// refuse, split or hold sends.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "webservice/COutboundQueue.h"
#include "webservice/IHttpSteam.h"

namespace HttpServer {

class FakeHttpStream final : public IHttpSteam {
  public:
    bool init() override { return true; }
    int connect(const General::NetFramework::CSockAddr*, const General::NetFramework::CSockAddr*) override {
        return 0;
    }
    int getHandle() override { return -1; }
    bool isOpen() override { return true; }
    void close() override {}
    int send(const char* data, int length) override {
        if (hold.valid()) {
            ++heldSends;
            hold.wait();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        senders_.push_back(std::this_thread::get_id());
        if (failSends) {
            return -1;
        }
        int taken = maxChunk > 0 && length > maxChunk ? maxChunk : length;
        if (budget >= 0) {
            taken = std::min(taken, budget);
            budget -= taken;
            if (taken == 0) {
                return 0;
            }
        }
        sent.append(data, static_cast<size_t>(taken));
        ++sendCalls;
        return taken;
    }
    int recv(char*, int) override { return 0; }
    int getConnectStatus() override { return 0; }
    General::NetFramework::CSock* getSock() override { return nullptr; }

    std::string Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        all.swap(sent);
        return all;
    }

    // What was sent once `bytes` have come, or what came within two seconds.
    std::string WaitFor(size_t bytes) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (sent.size() >= bytes || std::chrono::steady_clock::now() > deadline) {
                    return sent;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The thread of each send, in order.
    std::vector<std::thread::id> Senders() {
        std::lock_guard<std::mutex> lock(mutex_);
        return senders_;
    }

    // Whether a send came to the hold within five seconds.
    bool WaitForHeldSend() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (heldSends.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return heldSends.load() > 0;
    }

    // Writes what the queue holds into this stream and takes everything sent so far.
    std::string FlushAndTake(COutboundQueue& queue) {
        queue.Flush(*this);
        return Take();
    }

    bool failSends = false;
    int budget = -1;  // bytes taken before send returns 0 ("would block"); -1: no end
    int maxChunk = 0;
    int sendCalls = 0;
    std::shared_future<void> hold;  // when valid, each send waits for it
    std::atomic<int> heldSends{0};  // sends that have come to the hold

  private:
    std::mutex mutex_;
    std::string sent;
    std::vector<std::thread::id> senders_;
};

}  // namespace HttpServer
