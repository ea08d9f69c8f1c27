#pragma once
// The web service's HTTP clients as a test drives them: the factory set hands out fakes that keep
// what they were given (address, port, credentials, callbacks); the test pulls the request text
// through the caller's own callbacks, feeds reply pieces to its sink and reports the result, each
// from a thread of its own as the reactor does. A fake is kept after close() so the test can see
// how often it was closed, and whether from inside one of its own callbacks.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/tests/PollUntil.h"
#include "interfaces/IHttpClient.h"
#include "interfaces/IHttpClientFactorySet.h"

namespace DownloadTesting {

class FakeHttpClient : public Partsdeck::IHttpClient {
  public:
    explicit FakeHttpClient(SocketType type) : type(type) {}
    ~FakeHttpClient() override {
        if (connector_.joinable()) {
            connector_.join();
        }
    }

    bool connect(const char* ip, int port) override {
        host = ip == nullptr ? "" : ip;
        this->port = port;
        ++connects;
        // A held connect waits as one whose name the resolver is slow to answer, until stopConnect().
        std::unique_lock<std::mutex> lock(holdMutex_);
        stopCalled_.wait(lock, [this] { return !holdConnect || stopped; });
        if (closed) {
            closedWhileConnecting = true;  // the real client may be gone by now
        }
        return connectResult && !stopped;
    }
    // As the real client: the connect runs on a thread of its own, and its outcome is told unless
    // close() came first.
    bool connectLater(const char* ip, int port, const ConnectedCallback* connected) override {
        told_ = connected != nullptr ? *connected : ConnectedCallback();
        connectStarted = true;
        connector_ = std::thread([this, name = std::string(ip == nullptr ? "" : ip), port] {
            const bool up = connect(name.c_str(), port);
            {
                std::lock_guard<std::mutex> lock(tellMutex_);
                if (!closed && !told_.empty()) {
                    told_(up);
                }
            }
            connectEnded = true;
        });
        return true;
    }
    void stopConnect() override {
        {
            std::lock_guard<std::mutex> lock(holdMutex_);
            stopped = true;
        }
        stopCalled_.notify_all();
    }
    bool setRequest(const char* user, const char* password, const char* uri, const char* host) override {
        credentials = {user == nullptr ? "" : user, password == nullptr ? "" : password,
                       uri == nullptr ? "" : uri, host == nullptr ? "" : host};
        return true;
    }
    bool setSendCallback(const PrepareCallback* prepare, const SourceCallback* source) override {
        prepare_ = *prepare;
        source_ = *source;
        return true;
    }
    bool setRecvCallback(const SinkCallback* sink, const ResultCallback* result) override {
        sink_ = *sink;
        result_ = *result;
        return true;
    }
    bool close() override {
        ++closes;
        if (inCallback) {
            closedInCallback = true;
        }
        {
            std::lock_guard<std::mutex> lock(tellMutex_);
            closed = true;
        }
        stopConnect();  // as the real client's close ends a connect on its way, without waiting for it
        return true;
    }

    // True once connect has been called (a caller may connect from a thread of its own).
    bool WaitConnected() {
        return HostTesting::PollUntil([this] { return connects.load() > 0; });
    }
    // The request as the client would send it: the length once, then the bytes piece by piece.
    std::string PullRequest(int piece = 7) {
        std::string text;
        RunAsReactor([&] {
            const int length = prepare_.empty() ? -1 : prepare_();
            std::vector<char> buffer(static_cast<size_t>(piece));
            while (static_cast<int>(text.size()) < length) {
                const int got = source_(static_cast<int>(text.size()), buffer.data(), piece);
                if (got <= 0) {
                    break;
                }
                text.append(buffer.data(), static_cast<size_t>(got));
            }
        });
        return text;
    }
    // One piece of the reply; the sink's answer.
    int Deliver(const std::string& piece) {
        int answer = 0;
        RunAsReactor(
            [&] { answer = sink_.empty() ? 0 : sink_(piece.data(), static_cast<int>(piece.size())); });
        return answer;
    }
    void Report(int progress, int code, const char* text = "") {
        RunAsReactor([&] {
            if (!result_.empty()) {
                result_(progress, code, text);
            }
        });
    }

    const SocketType type;
    std::string host;
    int port = 0;
    std::atomic<int> connects{0};
    bool connectResult = true;
    bool holdConnect = false;
    std::vector<std::string> credentials;  // user, password, uri, host
    std::atomic<int> closes{0};
    std::atomic<bool> closed{false};
    std::atomic<bool> closedInCallback{false};
    std::atomic<bool> closedWhileConnecting{false};
    std::atomic<bool> connectStarted{false};  // connectLater was called
    std::atomic<bool> connectEnded{false};    // and its thread is done
    bool stopped = false;                     // under holdMutex_

  private:
    template <class Work>
    void RunAsReactor(Work work) {
        std::thread([&] {
            inCallback = true;
            work();
            inCallback = false;
        }).join();
    }

    std::mutex holdMutex_;
    std::mutex tellMutex_;
    ConnectedCallback told_;
    std::thread connector_;
    std::condition_variable stopCalled_;
    std::atomic<bool> inCallback{false};
    PrepareCallback prepare_;
    SourceCallback source_;
    SinkCallback sink_;
    ResultCallback result_;
};

// The factory set's provider: every client it made, in order.
struct FakeHttpClients {
    std::mutex mutex;
    std::vector<std::unique_ptr<FakeHttpClient>> made;
    bool refuse = false;
    bool connectResult = true;  // what the clients made from now on answer to connect
    bool holdConnects = false;  // their connects wait until they are stopped

    void Bind(Partsdeck::IHttpClientFactorySet& set) {
        set.createHttpClient.bind(this, &FakeHttpClients::Create);
    }
    Partsdeck::IHttpClient* Create(Partsdeck::IHttpClient::SocketType type) {
        std::lock_guard<std::mutex> lock(mutex);
        if (refuse) {
            return nullptr;
        }
        made.push_back(std::make_unique<FakeHttpClient>(type));
        made.back()->connectResult = connectResult;
        made.back()->holdConnect = holdConnects;
        return made.back().get();
    }
    // True while a client's connectLater thread still works.
    bool Connecting() {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& client : made) {
            if (client->connectStarted && !client->connectEnded) {
                return true;
            }
        }
        return false;
    }
    FakeHttpClient* Last() {
        std::lock_guard<std::mutex> lock(mutex);
        return made.empty() ? nullptr : made.back().get();
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return made.size();
    }
};

}  // namespace DownloadTesting
