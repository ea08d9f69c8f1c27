/*
 * Plays the application around an HTTP client: it supplies a fixed request, gathers the reply and
 * lets the test thread block until the outcome is known. A test builds a Caller, attaches it
 * before connecting, then waits, while the client pulls the request and pushes the reply through
 * four bound methods. Switches set beforehand make the prepare or the sink step refuse.
 */
#pragma once
// The caller's side of one HTTP client request in tests: the request bytes by offset, the reply
// collected until its Content-Length is complete, and the one result.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "interfaces/IHttpClient.h"

namespace HttpClientTesting {

using namespace std::chrono_literals;

inline std::string OkReply(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request's callbacks; each may run on a reactor thread, so all state is locked.
class Caller {
  public:
    struct Result {
        int progress;
        int code;
        std::string text;
    };

    explicit Caller(std::string request) : request_(std::move(request)) {}

    // The delegates are bound to this object, so it must stay alive and in place while the client
    // can still call back.
    void attach(Partsdeck::IHttpClient& client) {
        const Partsdeck::IHttpClient::PrepareCallback prepare =
            fastdelegate::MakeDelegate(this, &Caller::prepare);
        const Partsdeck::IHttpClient::SourceCallback source =
            fastdelegate::MakeDelegate(this, &Caller::source);
        const Partsdeck::IHttpClient::SinkCallback sink = fastdelegate::MakeDelegate(this, &Caller::sink);
        const Partsdeck::IHttpClient::ResultCallback result =
            fastdelegate::MakeDelegate(this, &Caller::result);
        client.setSendCallback(&prepare, &source);
        client.setRecvCallback(&sink, &result);
    }

    // Waits for the result as long as a loaded machine may need; it returns as soon as the result is in.
    std::optional<Result> waitResult(std::chrono::milliseconds limit = 60000ms) {
        // The predicate is tested before sleeping, so a result that came in before this call is
        // returned at once.
        std::unique_lock<std::mutex> lock(mutex_);
        if (!done_.wait_for(lock, limit, [this] { return result_.has_value(); })) {
            return std::nullopt;
        }
        return result_;
    }

    int resultCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return results_;
    }
    int prepareCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return prepares_;
    }
    std::string reply() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reply_;
    }
    void failPrepare() {
        std::lock_guard<std::mutex> lock(mutex_);
        prepareFails_ = true;
    }
    void failSink() {
        std::lock_guard<std::mutex> lock(mutex_);
        sinkFails_ = true;
    }

  private:
    int prepare() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++prepares_;
        return prepareFails_ ? -1 : 0;
    }

    // Takes no lock, since request_ is set by the constructor and no method changes it. The copy
    // is cut to capacity, and an offset at or past the end gives 0.
    int source(int offset, char* buffer, int capacity) {
        if (offset < 0 || static_cast<size_t>(offset) >= request_.size()) {
            return 0;
        }
        const size_t count =
            std::min(static_cast<size_t>(capacity), request_.size() - static_cast<size_t>(offset));
        std::memcpy(buffer, request_.data() + offset, count);
        return static_cast<int>(count);
    }

    // Returns 0 when the reply is complete, -1 to refuse it, and 1 while the total length is still
    // unknown.
    int sink(const char* data, int length) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (sinkFails_) {
            return -1;
        }
        reply_.append(data, static_cast<size_t>(length));
        const size_t headEnd = reply_.find("\r\n\r\n");
        const size_t at = reply_.find("Content-Length:");
        if (headEnd == std::string::npos || at == std::string::npos) {
            return 1;
        }
        // For OkReply("ok") the blank line starts at 34, so wanted is 34 + 4 + 2 = 40, and with 39
        // bytes in the answer is 1.
        const size_t wanted = headEnd + 4 + std::strtoul(reply_.c_str() + at + 15, nullptr, 10);
        return reply_.size() >= wanted ? 0 : static_cast<int>(wanted - reply_.size());
    }

    // Counts each call but keeps the last result, so resultCount() shows a result delivered twice.
    // The text must not be null, as it becomes a std::string.
    void result(int progress, int code, const char* text) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++results_;
        result_ = Result{progress, code, text};
        done_.notify_all();
    }

    std::string request_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::optional<Result> result_;
    std::string reply_;
    int results_ = 0;
    int prepares_ = 0;
    bool sinkFails_ = false;
    bool prepareFails_ = false;
};

}  // namespace HttpClientTesting
