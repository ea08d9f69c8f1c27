#pragma once
// A host for the card reader component as the launcher runs it: the framework's registries, the
// host signals, a component thread that runs every page call, signal and timer handler, the media
// component's real timer service, and a record of everything the component sent to the page with
// the time it arrived. The timer set the component finds forwards to the timer service and notes
// which timers were added and killed.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cardreader/Badgereader.h"
#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/ITimerSet.h"
#include "media/players/CTimer.h"
#include "media/players/tests/TimerHost.h"

namespace CardReaderTesting {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Milliseconds of the steady clock, the time base of the simulated reader's own record.
inline std::uint64_t SteadyMs(Clock::time_point at) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

class PageLog {
  public:
    struct Entry {
        Clock::time_point at;
        Json::Value message;
    };

    void Add(const char* text) {
        Entry entry{Clock::now(), Json::Value()};
        Foundation::ParseJson(text == nullptr ? "" : text, entry.message);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.push_back(entry);
        }
        changed_.notify_all();
    }
    // The page events `name`, in order.
    std::vector<Entry> Events(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Entry> found;
        for (const Entry& entry : entries_) {
            if (entry.message.isObject() && entry.message["event"] == name) {
                found.push_back(entry);
            }
        }
        return found;
    }
    // Waits until at least `count` events `name` were sent; false when that took longer than `timeout`.
    bool WaitForEvents(const std::string& name, std::size_t count, Clock::duration timeout) {
        return WaitUntil([&] { return EventsLocked(name) >= count; }, timeout);
    }
    // The reply to call `id`, waited for; false when none came within `timeout`.
    bool WaitForReply(int id, Clock::duration timeout, Entry* reply) {
        return WaitUntil(
            [&] {
                for (const Entry& entry : entries_) {
                    if (entry.message.isObject() && entry.message.isMember("id") &&
                        entry.message["id"] == id) {
                        *reply = entry;
                        return true;
                    }
                }
                return false;
            },
            timeout);
    }

  private:
    std::size_t EventsLocked(const std::string& name) const {
        std::size_t count = 0;
        for (const Entry& entry : entries_) {
            count += entry.message.isObject() && entry.message["event"] == name ? 1 : 0;
        }
        return count;
    }
    bool WaitUntil(const std::function<bool()>& condition, Clock::duration timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, condition);
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
};

// The timer set the component sees: the timer service's slots, with a note of each add and kill.
class RecordingTimers {
  public:
    void Forward(const Partsdeck::ITimerSet& service) { service_ = service; }
    void BindInto(Partsdeck::ITimerSet& set) {
        set.AddTimer.bind(this, &RecordingTimers::AddTimer);
        set.KillTimer.bind(this, &RecordingTimers::KillTimer);
    }
    std::uint64_t AddTimer(std::uint64_t intervalMs, const Partsdeck::ITimerSet::Handler* handler) {
        const std::uint64_t id = service_.AddTimer(intervalMs, handler);
        std::lock_guard<std::mutex> lock(mutex_);
        added_.emplace_back(id, intervalMs);
        return id;
    }
    bool KillTimer(std::uint64_t id) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            killed_.push_back(id);
        }
        return service_.KillTimer(id);
    }
    // (id, interval) of each timer added, in order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Added() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return added_;
    }
    bool WasKilled(std::uint64_t id) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::find(killed_.begin(), killed_.end(), id) != killed_.end();
    }
    // The latest timer added with this interval; 0 when none.
    std::uint64_t LatestWithInterval(std::uint64_t intervalMs) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            if (it->second == intervalMs) {
                return it->first;
            }
        }
        return 0;
    }

  private:
    Partsdeck::ITimerSet service_{};
    mutable std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> added_;
    std::vector<std::uint64_t> killed_;
};

// The host's own page method that the tests call while the component waits.
class HostMethods {
  public:
    bool NoticeInitializedSignal() { return true; }
};

class CardReaderHost {
  public:
    CardReaderHost() : registries_(Foundation::CPageCallDispatcher::TextSink(&log_, &PageLog::Add)) {
        registries_.FillContext(context_);
        context_.SendPageText.bind(&log_, &PageLog::Add);
        context_.RunAndReleaseTask.bind(&thread_, &PlayersTesting::ComponentThread::Post);
        signals_.RegisterIn(registries_.Signals());
        auto set = Foundation::MakeZeroFilledShared<Partsdeck::ITimerSet>();
        Foundation::Any holder(set);
        registries_.Interfaces().RegisterInterface("", Foundation::TypeNameKey<Partsdeck::ITimerSet>(),
                                                   &holder);
        OnComponentThread([&] {
            context_.RegisterMethod(
                "NoticeInitializedSignal", 4,
                Foundation::MakeComMethod(&hostMethods_, &HostMethods::NoticeInitializedSignal));
            timerService_ = std::make_unique<Avcore::CTimer>(&context_);
            component_ = std::make_unique<CardIssuer::Badgereader>(&context_);
            signals_.interfaceInstantiation.Emit();
            timers_.Forward(*set);
            timers_.BindInto(*set);
            signals_.implComLoaded.Emit();
            signals_.timerStartup.Emit();
        });
    }
    CardReaderHost(const CardReaderHost&) = delete;
    CardReaderHost& operator=(const CardReaderHost&) = delete;
    ~CardReaderHost() {
        OnComponentThread([&] {
            signals_.commonComExit.Emit();
            signals_.timerStop.Emit();
            registries_.ClearMethods();
            component_.reset();
            timerService_.reset();
        });
    }

    // Runs `work` on the component thread and waits for it.
    void OnComponentThread(const std::function<void()>& work) {
        std::promise<void> done;
        thread_.Post(Foundation::MakeClosureTask([&] {
            work();
            done.set_value();
        }));
        done.get_future().wait();
    }

    // Sends a page call as the page's connection does: it is dispatched on the component thread.
    int Send(const std::string& method, const Json::Value& params) {
        Json::Value request;
        request["method"] = method;
        request["params"] = params;
        const int id = ++lastId_;
        request["id"] = id;
        sentAt_[id] = Clock::now();
        const std::string text = Foundation::WriteFastJson(request);
        thread_.Post(
            Foundation::MakeClosureTask([this, text] { registries_.Dispatcher().DispatchRequest(text); }));
        return id;
    }
    Clock::time_point SentAt(int id) { return sentAt_[id]; }
    // The call's reply (failing the test when none comes within 10 s).
    PageLog::Entry Reply(int id) {
        PageLog::Entry reply;
        EXPECT_TRUE(log_.WaitForReply(id, 10s, &reply)) << "no reply to call " << id;
        return reply;
    }
    // Sends the call and gives its result.
    Json::Value Call(const std::string& method, const Json::Value& params = Json::Value(Json::objectValue)) {
        return Reply(Send(method, params)).message["result"];
    }

    PageLog& Log() { return log_; }
    RecordingTimers& Timers() { return timers_; }

  private:
    PageLog log_;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CHostSignals signals_;
    RecordingTimers timers_;
    HostMethods hostMethods_;
    PlayersTesting::ComponentThread thread_;
    std::unique_ptr<Avcore::CTimer> timerService_;
    std::unique_ptr<CardIssuer::Badgereader> component_;
    int lastId_ = 0;
    std::map<int, Clock::time_point> sentAt_;
};

}  // namespace CardReaderTesting
