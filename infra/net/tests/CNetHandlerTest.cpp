/*
 * Exercises a handler's life in the reactor over real loopback sockets: registering, dispatch,
 * time-outs, messages, timers and the close. A typical test registers the server end of a
 * connection, sends bytes from the client end and waits on atomics that callbacks change on other
 * threads. Closing is asynchronous and counted: Close posts a message, the last reference to go
 * runs handle_close, and only after that does the test delete the handler. The later tests also
 * let the main thread's message loop read connections and compare which thread took the input.
 */
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "infra/base/CThread.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CSockAcceptor.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockStream.h"
#include "infra/net/CSockTimer.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/net/CMultiplexer.h"
#include "infra/net/CNetThread.h"
#include "platform/Message.h"
#include "platform/ThreadMessages.h"
#include "platform/WatchForChange.h"

using namespace General::NetFramework;
using NetTest::ReactorTest;
using NetTest::waitFor;

namespace {

// Counts handle_close calls; the test owns the handler and deletes it after the close.
class CountingHandler : public CNetHandler {
  public:
    // The counter is held by reference, so the test's variable must outlive the handler's last
    // callback.
    explicit CountingHandler(std::atomic<int>& closes) : m_closes(closes) {}
    int handle_close(CNetHandler*) override {
        m_closes.fetch_add(1);
        return 0;
    }

  private:
    std::atomic<int>& m_closes;
};

// Echoes what its stream receives; ends itself when the peer closes.
class EchoHandler : public CountingHandler {
  public:
    // Takes over the stream, which the destructor deletes. It may be null at first, as long as
    // m_stream is set before a socket is registered.
    EchoHandler(std::atomic<int>& closes, CSockStream* stream) : CountingHandler(closes), m_stream(stream) {}
    ~EchoHandler() override { delete m_stream; }

    int handle_input(int fd) override {
        // Noted before the echo is sent, so a client that has its bytes back reads the thread of
        // that very callback. The tests about the main thread depend on this order.
        m_inputThread = General::Infra::CThread::currentThreadId();
        char buffer[4096];
        int n = m_stream->Recv(buffer, sizeof(buffer));
        if (n > 0) {
            int sent = 0;
            while (sent < n) {
                // Send may take only part of the bytes, so the rest is offered again from sent
                // onward. A negative result ends the loop.
                int now = m_stream->Send(buffer + sent, static_cast<unsigned>(n - sent));
                if (now < 0) {
                    break;
                }
                sent += now;
            }
            return 0;
        }
        // A negative Recv result is taken as the end of the connection: the socket is removed
        // first, then the handler closes. A result of 0 leaves the registration as it is.
        if (n < 0) {
            RemoveSock(m_stream);
            Close();
            return -1;
        }
        return 0;
    }

    CSockStream* m_stream;
    std::atomic<int> m_inputThread{0};
};

// A listener on 127.0.0.1 with one accepted server stream and its client end.
struct LoopbackPair {
    // The client connects before Accept is called: the kernel finishes the connection in the
    // listen queue, so one thread can play both ends. Blocking mode then lets Accept wait for it.
    LoopbackPair() {
        CSockAddrIPv4 local("127.0.0.1", 0);
        EXPECT_EQ(listener.Open(&local), 0);
        CSockAddrIPv4 bound;
        listener.GetLocalAddr(&bound);
        port = bound.GetPort();
        client = NetTest::connectLoopback(port);
        listener.SetBlockOpt(true);
        server = new CSockStream();
        EXPECT_EQ(listener.Accept(server), 0);
    }
    // Closes only the client end. The server stream belongs to the handler or test that takes it,
    // and a test that closes the client itself sets the field to -1 so that the number is not
    // closed twice.
    ~LoopbackPair() {
        if (client >= 0) {
            ::close(client);
        }
    }
    CSockAcceptor listener;
    int port = 0;
    int client = -1;
    CSockStream* server = nullptr;
};

}  // namespace

TEST_F(ReactorTest, EchoRunsOnAPoolThreadAndClosingEndsWithOneHandleClose) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* echo = new EchoHandler(closes, pair.server);
    ASSERT_EQ(echo->RegisterSock(pair.server, Read, 0), 0);
    EXPECT_EQ(echo->GetSockCount(), 1);
    const char text[] = "ping through the reactor";
    ASSERT_EQ(::send(pair.client, text, sizeof(text), 0), static_cast<ssize_t>(sizeof(text)));
    // sizeof counts the terminating zero, so it travels with the text and EXPECT_STREQ can compare
    // the answer.
    char back[sizeof(text)];
    ASSERT_TRUE(NetTest::readExactly(pair.client, back, sizeof(back)));
    EXPECT_STREQ(back, text);

    int inputThread = echo->m_inputThread.load();
    EXPECT_NE(inputThread, 0);
    EXPECT_NE(inputThread, General::Infra::CThread::currentThreadId());
    bool onPoolThread = false;
    // Finding the callback's thread in this list shows that it belongs to the pool, which is more
    // than being different from the test's own thread.
    for (const auto& [thread, objectId] : CThreadPool::ThreadModules()) {
        onPoolThread = onPoolThread || thread == inputThread;
    }
    EXPECT_TRUE(onPoolThread);

    // The peer leaves: the handler removes its socket and closes itself.
    ::close(pair.client);
    pair.client = -1;
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    EXPECT_EQ(echo->GetSockCount(), 0);
    // Leaves time for a repeated handle_close to arrive before the count is checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(closes.load(), 1);
    delete echo;
}

TEST_F(ReactorTest, TwoClosesPostOneCloseAndRegisteringAfterCloseIsRefused) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* handler = new CountingHandler(closes);
    handler->AddRef();  // hold the handler so that the close message cannot finish it yet
    handler->Close();
    handler->Close();
    EXPECT_EQ(handler->RegisterSock(pair.server, Read, 0), -1);
    EXPECT_EQ(handler->GetSockCount(), 0);
    // The count falls to 1 once the close message is done, which leaves the reference added above.
    // Had both Close calls given one up, that one would be gone too and handle_close would have
    // run.
    ASSERT_TRUE(waitFor([&] { return handler->GetUseCount() == 1; }));
    EXPECT_EQ(closes.load(), 0);
    // The last Release runs handle_close before it returns, so the count is checked without
    // waiting.
    handler->Release();
    EXPECT_EQ(closes.load(), 1);
    delete handler;
    delete pair.server;
}

TEST_F(ReactorTest, RacingReleasesCallHandleCloseExactlyOnce) {
    constexpr int kRounds = 200;
    // One counter per handler: with a shared one, a doubled call in one round could hide a missing
    // call in another.
    std::vector<std::atomic<int>> closes(kRounds);
    std::vector<CountingHandler*> handlers;
    for (int i = 0; i < kRounds; ++i) {
        auto* handler = new CountingHandler(closes[static_cast<size_t>(i)]);
        handler->AddRef();
        handler->AddRef();
        handler->Close();
        handlers.push_back(handler);
    }
    for (CountingHandler* handler : handlers) {
        // The race starts at two references, both held by the test, so the two threads below give
        // up the last ones.
        ASSERT_TRUE(waitFor([&] { return handler->GetUseCount() == 2; }));
    }
    for (CountingHandler* handler : handlers) {
        std::atomic<bool> go{false};
        // Both threads spin on go so that their releases fall as close together as possible. Only
        // the release that brings the count to 0 may call handle_close.
        std::thread a([&] {
            while (!go) {
            }
            handler->Release();
        });
        std::thread b([&] {
            while (!go) {
            }
            handler->Release();
        });
        go = true;
        a.join();
        b.join();
    }
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(closes[static_cast<size_t>(i)].load(), 1) << i;
        delete handlers[static_cast<size_t>(i)];
    }
}

TEST_F(ReactorTest, CloseRacingTheLastUserReleaseStillClosesOnce) {
    constexpr int kRounds = 100;
    for (int i = 0; i < kRounds; ++i) {
        std::atomic<int> closes{0};
        auto* handler = new CountingHandler(closes);
        handler->AddRef();
        handler->Close();
        // The close message and this thread each give up a reference at about the same time.
        // Either can be the last, so joining the thread is not enough and the test still waits for
        // the count.
        std::thread user([&] { handler->Release(); });
        user.join();
        ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
        delete handler;
    }
}

namespace {

class TimeoutHandler : public CountingHandler {
  public:
    using Clock = std::chrono::steady_clock;
    TimeoutHandler(std::atomic<int>& closes, CSockStream* stream)
        : CountingHandler(closes), m_stream(stream) {}
    ~TimeoutHandler() override { delete m_stream; }
    int handle_input_timeout(int fd) override {
        // Written before m_timeouts is raised: the test reads this plain field only after it has
        // seen the atomic counter change. With the two steps swapped, it could read the time while
        // it is being written.
        m_firedAt = Clock::now();
        m_timeouts.fetch_add(1);
        return 0;
    }
    int handle_input(int fd) override {
        m_inputs.fetch_add(1);
        return 0;
    }
    CSockStream* m_stream;
    Clock::time_point m_firedAt;
    std::atomic<int> m_timeouts{0};
    std::atomic<int> m_inputs{0};
};

}  // namespace

TEST_F(ReactorTest, ReadTimeoutFiresAfterTheTimeAndOnlyOnce) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* handler = new TimeoutHandler(closes, pair.server);
    // Taken before the registration, so the measured time cannot come out shorter than the time
    // the timer really ran.
    auto start = TimeoutHandler::Clock::now();
    ASSERT_EQ(handler->RegisterSock(pair.server, Read, 1000000), 0);
    ASSERT_TRUE(waitFor([&] { return handler->m_timeouts.load() == 1; }, 3000));
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(handler->m_firedAt - start).count();
    EXPECT_GE(elapsed, 1000);
    EXPECT_LE(elapsed, 2000);  // one tick of 500 ms late at most, plus scheduling on a busy machine
    // It fires once: a time-out stops the socket timer.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(handler->m_timeouts.load(), 1);
    EXPECT_EQ(handler->m_inputs.load(), 0);
    handler->RemoveSock(pair.server);
    handler->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete handler;
}

namespace {

// Removes its socket from inside handle_input; the record is freed when the dispatch ends.
class SelfRemovingHandler : public CountingHandler {
  public:
    SelfRemovingHandler(std::atomic<int>& closes, CSockStream* stream)
        : CountingHandler(closes), m_stream(stream) {}
    ~SelfRemovingHandler() override { delete m_stream; }
    int handle_input(int fd) override {
        m_inputs.fetch_add(1);
        // The byte stays unread, so a descriptor that went back into the sets would be reported as
        // readable again and m_inputs would pass 1.
        RemoveSock(m_stream);
        return 0;
    }
    CSockStream* m_stream;
    std::atomic<int> m_inputs{0};
};

}  // namespace

TEST_F(ReactorTest, RemoveInsideTheCallbackFreesTheRegistrationAfterIt) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* handler = new SelfRemovingHandler(closes, pair.server);
    ASSERT_EQ(handler->RegisterSock(pair.server, Read, 0), 0);
    ASSERT_EQ(::send(pair.client, "x", 1, 0), 1);
    ASSERT_TRUE(waitFor([&] { return handler->m_inputs.load() == 1; }));
    // The count and the map are awaited separately: m_inputs rises before RemoveSock runs, and the
    // record lives on until the dispatch has ended.
    ASSERT_TRUE(waitFor([&] { return handler->GetSockCount() == 0; }));
    CThreadPool* pool = CNetThread::GetPool(0);
    ASSERT_TRUE(waitFor([&] { return pool->GetSockMap().Find(pair.server->GetHandle()) == nullptr; }));
    EXPECT_FALSE(pool->GetMultiplexer().inSets(pair.server->GetHandle()));
    // More data reaches nobody: the descriptor did not go back into the sets.
    ASSERT_EQ(::send(pair.client, "y", 1, 0), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(handler->m_inputs.load(), 1);
    handler->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete handler;
}

TEST_F(ReactorTest, ProtectedRegistrationRefusesOtherHandlersAndWideningKeepsRead) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* owner = new CountingHandler(closes);
    auto* intruder = new CountingHandler(closes);
    ASSERT_EQ(owner->RegisterSock(pair.server, Read | Protect, 0), 0);
    // Protect keeps other handlers from adding events, removing the socket or narrowing its mask.
    // Each attempt gives -1 and leaves the intruder's own socket count at 0.
    EXPECT_EQ(intruder->RegisterSock(pair.server, Write, 0), -1);
    EXPECT_EQ(intruder->RemoveSock(pair.server), -1);
    EXPECT_EQ(intruder->UnregisterSock(pair.server, Read), -1);
    // A second RegisterSock by the owner adds Write to the mask already there, so all three bits
    // are expected below. It does not count as a second socket, since one RemoveSock brings the
    // count back to 0.
    ASSERT_EQ(owner->RegisterSock(pair.server, Write, 0), 0);
    CThreadPool* pool = CNetThread::GetPool(0);
    auto* record = static_cast<SEvent*>(pool->GetSockMap().Find(pair.server->GetHandle()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->eventMask(), static_cast<unsigned>(Read | Write | Protect));
    EXPECT_EQ(record->obj_id, owner->GetObjectId());
    // A record that Find returned is left again once its fields are read. That has to come before
    // RemoveSock works on the same registration.
    record->lock.leave();
    EXPECT_EQ(owner->RemoveSock(pair.server), 0);
    EXPECT_EQ(owner->GetSockCount(), 0);
    EXPECT_EQ(intruder->GetSockCount(), 0);
    owner->Close();
    intruder->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 2; }));
    delete owner;
    delete intruder;
    delete pair.server;
}

TEST_F(ReactorTest, InvalidDescriptorsAreRefused) {
    std::atomic<int> closes{0};
    auto* handler = new CountingHandler(closes);
    // A stream that was never opened has no valid descriptor, and its refusal must leave the
    // socket count untouched.
    CSockStream none;
    EXPECT_EQ(handler->RegisterSock(&none, Read, 0), -1);
    EXPECT_EQ(handler->GetSockCount(), 0);
    handler->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete handler;
}

namespace {

class MessageHandler : public CountingHandler {
  public:
    using CountingHandler::CountingHandler;
    int handle_message(int sender, int type, int attachment) override {
        // Messages are added on another thread while the test counts them, so both sides take
        // m_mutex.
        std::lock_guard<std::mutex> hold(m_mutex);
        m_messages.push_back({sender, type, attachment});
        return 0;
    }
    int64_t handle_timer(int timerId) override {
        // The first two fires return 0, which keeps the timer going; the third returns -1, which
        // ends it.
        int fired = m_timerFires.fetch_add(1) + 1;
        m_timerId = timerId;
        return fired < 3 ? 0 : -1;
    }
    size_t messageCount() {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_messages.size();
    }
    struct Message {
        int sender;
        int type;
        int attachment;
    };
    std::mutex m_mutex;
    std::vector<Message> m_messages;
    std::atomic<int> m_timerFires{0};
    std::atomic<int> m_timerId{0};
};

}  // namespace

TEST_F(ReactorTest, MessagesReachTheirReceiverAndAForeignTypeTwelveIsOrdinary) {
    std::atomic<int> closes{0};
    auto* sender = new MessageHandler(closes);
    auto* receiver = new MessageHandler(closes);
    sender->Notify(receiver->GetID(), 7, -3);
    sender->Notify(receiver->GetID(), kMessageClose, 0);  // not the receiver's own close
    sender->Notify(5, 7, 1);                              // refused: not an object id
    ASSERT_TRUE(waitFor([&] { return receiver->messageCount() == 2; }));
    {
        // The lock lasts only for this block, because receiver->messageCount() further down takes
        // the same mutex and std::mutex is not recursive.
        std::lock_guard<std::mutex> hold(receiver->m_mutex);
        for (const auto& message : receiver->m_messages) {
            EXPECT_EQ(message.sender, sender->GetID());
        }
    }
    EXPECT_FALSE(receiver->IsClosing());
    EXPECT_EQ(sender->messageCount(), 0u);
    int receiverId = receiver->GetID();
    receiver->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    // A message to a closed handler is dropped.
    sender->Notify(receiverId, 7, 0);
    sender->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 2; }));
    EXPECT_EQ(receiver->messageCount(), 2u);
    delete sender;
    delete receiver;
}

TEST_F(ReactorTest, HandlerTimerRepeatsUntilItsHookEndsIt) {
    std::atomic<int> closes{0};
    auto* handler = new MessageHandler(closes);
    // SetTimer returns an int64_t while handle_timer gets an int, so the ids are compared after a
    // cast. The id carries pool number 0, as the two checks after this call require along with its
    // negative range.
    int64_t timerId = handler->SetTimer(20000);
    EXPECT_LT(timerId, -101);
    EXPECT_EQ(poolOfId(timerId), 0);
    ASSERT_TRUE(waitFor([&] { return handler->m_timerFires.load() == 3; }));
    // Gives a timer that -1 had failed to end the time to fire again.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(handler->m_timerFires.load(), 3);
    EXPECT_EQ(handler->m_timerId.load(), static_cast<int>(timerId));
    handler->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete handler;
}

namespace {

// Holds its first handle_input until the test lets it go.
class BlockingHandler : public CountingHandler {
  public:
    BlockingHandler(std::atomic<int>& closes, CSockStream* stream)
        : CountingHandler(closes), m_stream(stream) {}
    ~BlockingHandler() override { delete m_stream; }
    // Holds the worker until m_release is set, with no limit of its own, so a test must set it
    // before waiting for the close. The time-out returned after RemoveSock must not bring the
    // removed registration back.
    int handle_input(int fd) override {
        char buffer[16];
        m_stream->Recv(buffer, sizeof(buffer));
        m_entered = true;
        while (!m_release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        RemoveSock(m_stream);
        return 2000000;
    }
    CSockStream* m_stream;
    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_release{false};
};

// Returns a new time-out from handle_input: 2,000,000 microseconds.
class RetimingHandler : public CountingHandler {
  public:
    RetimingHandler(std::atomic<int>& closes, CSockStream* stream)
        : CountingHandler(closes), m_stream(stream) {}
    ~RetimingHandler() override { delete m_stream; }
    int handle_input(int fd) override {
        char buffer[16];
        m_stream->Recv(buffer, sizeof(buffer));
        m_inputs.fetch_add(1);
        return m_result;
    }
    CSockStream* m_stream;
    std::atomic<int> m_inputs{0};
    // Atomic, because the test changes the result between two callbacks.
    std::atomic<int> m_result{2000000};
};

}  // namespace

TEST_F(ReactorTest, CloseDuringARunningDispatchEndsAfterIt) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* handler = new BlockingHandler(closes, pair.server);
    ASSERT_EQ(handler->RegisterSock(pair.server, Read, 0), 0);
    ASSERT_EQ(::send(pair.client, "x", 1, 0), 1);
    // Waiting for m_entered makes sure that Close comes while the callback is running and not
    // before it.
    ASSERT_TRUE(waitFor([&] { return handler->m_entered.load(); }));
    handler->Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(closes.load(), 0);  // the dispatch still holds its reference
    handler->m_release = true;
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    EXPECT_EQ(handler->GetSockCount(), 0);
    delete handler;
}

TEST_F(ReactorTest, HandleInputResultSetsTheNextTimeout) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* handler = new RetimingHandler(closes, pair.server);
    ASSERT_EQ(handler->RegisterSock(pair.server, Read, 0), 0);
    ASSERT_EQ(::send(pair.client, "x", 1, 0), 1);
    ASSERT_TRUE(waitFor([&] { return handler->m_inputs.load() == 1; }));
    CThreadPool* pool = CNetThread::GetPool(0);
    int fd = pair.server->GetHandle();
    // The callback counts itself before its result has been stored, so the record is polled until
    // no event is in flight. The returned 2000000 microseconds show as 2000 milliseconds in
    // setTime().
    ASSERT_TRUE(waitFor([&] {
        auto* record = static_cast<SEvent*>(pool->GetSockMap().Find(fd));
        bool done = record && record->revents() == 0 && record->setTime() == 2000;
        if (record) {
            record->lock.leave();
        }
        return done;
    }));
    // A result of -1 stops the timer, which shows as 0 in timeOut().
    handler->m_result = -1;
    ASSERT_EQ(::send(pair.client, "y", 1, 0), 1);
    ASSERT_TRUE(waitFor([&] { return handler->m_inputs.load() == 2; }));
    ASSERT_TRUE(waitFor([&] {
        auto* record = static_cast<SEvent*>(pool->GetSockMap().Find(fd));
        bool done = record && record->revents() == 0 && record->timeOut() == 0;
        if (record) {
            record->lock.leave();
        }
        return done;
    }));
    EXPECT_EQ(handler->RemoveSock(pair.server), 0);
    handler->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete handler;
}

namespace {

// A handler whose slots run what the test gives them and record which ran, in order, on which thread.
class ScriptedHandler : public CountingHandler {
  public:
    using Slot = std::function<int(ScriptedHandler&)>;
    ScriptedHandler(std::atomic<int>& closes, CSockStream* stream)
        : CountingHandler(closes), m_stream(stream) {}
    ~ScriptedHandler() override { delete m_stream; }

    int handle_input(int) override { return run("input", m_onInput); }
    int handle_output(int) override { return run("output", m_onOutput); }
    int handle_exception(int) override { return run("exception", m_onException); }
    int handle_input_timeout(int) override { return run("input timeout", nullptr); }

    struct Call {
        std::string slot;
        int thread;
    };
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_calls;
    }
    size_t callCount() { return calls().size(); }

    CSockStream* m_stream;
    // The slots are plain members that workers call without a lock, so a test fills them before it
    // registers the socket. An empty slot returns 0.
    Slot m_onInput;
    Slot m_onOutput;
    Slot m_onException;

  private:
    // The call is recorded before the body runs, so a body that asks callCount() finds itself
    // included. The lock is released first, because callCount() takes the same mutex and would
    // otherwise block on its own thread.
    int run(const char* slot, const Slot& body) {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_calls.push_back({slot, General::Infra::CThread::currentThreadId()});
        }
        return body ? body(*this) : 0;
    }
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Reads the registration of fd once it is idle again (not in flight): mask, registered time-out,
// whether the socket timer holds it. False when it never becomes idle.
struct IdleRegistration {
    unsigned mask = 0;
    int setTimeMs = 0;
    int64_t deadline = 0;
    bool timerArmed = false;
};
bool readIdleRegistration(int fd, IdleRegistration& out) {
    CThreadPool* pool = CNetThread::GetPool(0);
    // A missing record, or one with events in flight, makes waitFor try again. The fields are
    // copied while the record is still held, so they describe one moment, and out stays unchanged
    // when the wait fails.
    return waitFor([&] {
        auto* record = static_cast<SEvent*>(pool->GetSockMap().Find(fd));
        if (record == nullptr) {
            return false;
        }
        const bool idle = record->revents() == 0;
        if (idle) {
            out = {record->eventMask(), record->setTime(), record->timeOut(), CSockTimer::IsArmed(record)};
        }
        record->lock.leave();
        return idle;
    });
}

// Waits until every one of the poll events shows on fd (what the peer sent has arrived).
bool waitPollEvents(int fd, short events) {
    return waitFor([&] {
        // The zero time-out makes poll return at once, and waitFor does the repeating. All wanted
        // bits must show together: for POLLIN | POLLPRI, a socket with POLLIN alone is still
        // waited for.
        pollfd entry{fd, events, 0};
        return ::poll(&entry, 1, 0) == 1 && (entry.revents & events) == events;
    });
}

// Takes up to 16 bytes, which is enough for the single bytes the tests send, so the socket no
// longer shows as readable.
void readWaiting(ScriptedHandler& self) {
    char buffer[16];
    self.m_stream->Recv(buffer, sizeof(buffer));
}

// The result of RemoveSock is not checked, because a callback may have removed the stream already.
// When the wait fails, ASSERT_TRUE returns before the delete, so a handler that may still be in
// use is not freed.
void closeAndDelete(ScriptedHandler* handler, std::atomic<int>& closes) {
    handler->RemoveSock(handler->m_stream);
    handler->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete handler;
}

}  // namespace

TEST_F(ReactorTest, ATimeOutBelowOneMillisecondArmsNoTimer) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* handler = new ScriptedHandler(closes, pair.server);
    // 999 microseconds come to 0 whole milliseconds, which counts as no time-out at all.
    ASSERT_EQ(handler->RegisterSock(pair.server, Read, 999), 0);
    IdleRegistration registration;
    ASSERT_TRUE(readIdleRegistration(pair.server->GetHandle(), registration));
    EXPECT_EQ(registration.setTimeMs, 0);
    EXPECT_FALSE(registration.timerArmed);
    EXPECT_EQ(registration.deadline, 0);
    closeAndDelete(handler, closes);
}

TEST_F(ReactorTest, AReadableSocketInTheExceptionSetCallsOnlyHandleException) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* handler = new ScriptedHandler(closes, pair.server);
    // Unread urgent data keeps the socket exceptional, so without the removal the callback would
    // come again and the test would see more than one call.
    handler->m_onException = [](ScriptedHandler& self) {
        self.RemoveSock(self.m_stream);  // the urgent byte stays unread
        return 0;
    };
    // Ordinary data and an urgent byte: readable and exceptional at once when the watch begins.
    ASSERT_EQ(::send(pair.client, "x", 1, 0), 1);
    ASSERT_EQ(::send(pair.client, "!", 1, MSG_OOB), 1);
    // Registering before both conditions show could let a worker report the plain byte alone and
    // call handle_input.
    ASSERT_TRUE(waitPollEvents(pair.server->GetHandle(), POLLIN | POLLPRI));
    ASSERT_EQ(handler->RegisterSock(pair.server, Read | Except, 0), 0);
    ASSERT_TRUE(waitFor([&] { return handler->GetSockCount() == 0; }));
    const auto calls = handler->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, "exception");
    closeAndDelete(handler, closes);
}

TEST_F(ReactorTest, InputThenOutputOnOneWorkerAndTheOutputResultSetsTheTimeOut) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* handler = new ScriptedHandler(closes, pair.server);
    // The input asks for one second and the output for four. The output runs second, so the
    // registration must end up with 4000 ms and not 1000.
    handler->m_onInput = [](ScriptedHandler& self) {
        readWaiting(self);
        return 1000000;
    };
    handler->m_onOutput = [](ScriptedHandler& self) {
        // A connection with room in its send buffer stays writable, so with Write left in the mask
        // handle_output would be called over and over and callCount() would pass 2.
        self.UnregisterSock(self.m_stream, Write);  // written enough: only reading from now on
        return 4000000;
    };
    ASSERT_EQ(::send(pair.client, "x", 1, 0), 1);
    ASSERT_TRUE(waitPollEvents(pair.server->GetHandle(), POLLIN));
    // Readable and writable at once when the watch begins: one event with both bits.
    ASSERT_EQ(handler->RegisterSock(pair.server, Read | Write, 0), 0);
    ASSERT_TRUE(waitFor([&] { return handler->callCount() == 2; }));
    IdleRegistration registration;
    ASSERT_TRUE(readIdleRegistration(pair.server->GetHandle(), registration));
    const auto calls = handler->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].slot, "input");
    EXPECT_EQ(calls[1].slot, "output");
    EXPECT_EQ(calls[0].thread, calls[1].thread);
    EXPECT_EQ(registration.setTimeMs, 4000);
    EXPECT_TRUE(registration.timerArmed);
    EXPECT_EQ(registration.mask, static_cast<unsigned>(Read));
    closeAndDelete(handler, closes);
}

TEST_F(ReactorTest, ARegistrationRevivedInsideItsCallbackKeepsItsTimeOut) {
    LoopbackPair pair;
    std::atomic<int> closes{0};
    auto* handler = new ScriptedHandler(closes, pair.server);
    handler->m_onInput = [](ScriptedHandler& self) {
        readWaiting(self);
        // Only the first callback revives the registration. run() has recorded the call by now, so
        // the count is 1 here; the second byte finds 2 and is merely read.
        if (self.callCount() == 1) {
            self.RemoveSock(self.m_stream);
            // The new time-out of 3000000 microseconds belongs to the revived registration, so the
            // -1 returned below must not cancel it. The checks expect 3000 ms and an armed timer.
            self.RegisterSock(self.m_stream, Read, 3000000);
        }
        return -1;  // would stop the timer of a registration that was not revived
    };
    ASSERT_EQ(handler->RegisterSock(pair.server, Read, 0), 0);
    ASSERT_EQ(::send(pair.client, "x", 1, 0), 1);
    ASSERT_TRUE(waitFor([&] { return handler->callCount() == 1; }));
    IdleRegistration registration;
    ASSERT_TRUE(readIdleRegistration(pair.server->GetHandle(), registration));
    // One removal and one new registration leave a count of 1.
    EXPECT_EQ(handler->GetSockCount(), 1);
    EXPECT_EQ(registration.mask, static_cast<unsigned>(Read));
    EXPECT_EQ(registration.setTimeMs, 3000);
    EXPECT_TRUE(registration.timerArmed);
    EXPECT_NE(registration.deadline, 0);
    EXPECT_TRUE(CNetThread::GetPool(0)->GetMultiplexer().inSets(pair.server->GetHandle()));
    // The descriptor is watched again: the next byte reaches the handler.
    ASSERT_EQ(::send(pair.client, "y", 1, 0), 1);
    ASSERT_TRUE(waitFor([&] { return handler->callCount() == 2; }));
    closeAndDelete(handler, closes);
}

// A page connection: while the main thread waits for its messages, it reads the connection
// itself; once it stays away from that wait (busy elsewhere), a worker reads it again.
TEST_F(ReactorTest, APageConnectionIsReadByTheWaitingMainThreadAndByAWorkerOtherwise) {
    LoopbackPair pair;
    // Bounds a receive on the client to five seconds, so a lost echo does not block it for good.
    timeval limit{5, 0};
    ::setsockopt(pair.client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    std::atomic<int> closes{0};
    auto* echo = new EchoHandler(closes, pair.server);
    ASSERT_EQ(echo->RegisterSock(pair.server, Read, 0), 0);
    echo->PreferIdleReader(pair.server);
    CMultiplexer& multiplexer = CNetThread::GetPool(0)->GetMultiplexer();
    const int mainThread = General::Infra::CThread::currentThreadId();
    const auto roundTrip = [&](char tag) {
        char back = 0;
        return ::send(pair.client, &tag, 1, 0) == 1 && NetTest::readExactly(pair.client, &back, 1) && back == tag;
    };

    constexpr std::uint32_t kDone = 0x8000 + 92;
    std::atomic<bool> peerOk{false};
    std::atomic<bool> readOnMain{false};
    std::thread peer([&] {
        // The first echoes may still come from the worker set the socket was armed in, and on a
        // machine found busy the workers read: each round trip starts as on a quiet one.
        bool ok = waitFor([&] { return multiplexer.IdleReaderLive(); });
        // Ends at the first round that was read on the main thread, and after 200 rounds at the
        // latest. The tags run from a to z and start over, so round 26 sends an a again.
        for (int round = 0; ok && round < 200 && !readOnMain.load(); ++round) {
            platform::SetMachineFoundBusy(false);
            ok = roundTrip(static_cast<char>('a' + round % 26));
            readOnMain.store(echo->m_inputThread.load() == mainThread);
        }
        peerOk.store(ok);
        // Posted whether or not the rounds went well, because the main thread's loop waits for
        // this number.
        platform::ThreadMessages::post(platform::ThreadMessages::mainThreadId(), kDone, 0, 0);
    });
    platform::Message message;
    // Waiting in get is what lets the main thread read the connection. Messages with other numbers
    // are taken out and dropped.
    while (platform::ThreadMessages::get(message) && message.number != kDone) {
    }
    peer.join();
    ASSERT_TRUE(peerOk.load());
    EXPECT_TRUE(readOnMain.load());

    // Not waiting any more: the connection goes back to the workers.
    ASSERT_TRUE(roundTrip('x'));
    EXPECT_NE(echo->m_inputThread.load(), mainThread);
    // The main thread is blocked on the client end during these round trips, so the echo can only
    // come from another thread. The second one shows that the connection stays with the workers.
    ASSERT_TRUE(roundTrip('y'));
    EXPECT_NE(echo->m_inputThread.load(), mainThread);

    ::close(pair.client);
    pair.client = -1;
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete echo;
}

namespace {

constexpr std::uint32_t kPeerDone = 0x8000 + 93;

// Runs the main thread's message loop (its idle wait among it) until `peer` has run on a thread of
// its own; the peer's result.
bool RunBesideMainLoop(const std::function<bool()>& peer) {
    std::atomic<bool> ok{false};
    // The lambda captures ok and peer by reference, which holds because the thread is joined
    // before the function returns.
    std::thread thread([&] {
        ok.store(peer());
        // Sent after peer whatever its result, so a peer that gives up early still ends the loop
        // below.
        platform::ThreadMessages::post(platform::ThreadMessages::mainThreadId(), kPeerDone, 0, 0);
    });
    platform::Message message;
    while (platform::ThreadMessages::get(message) && message.number != kPeerDone) {
    }
    thread.join();
    return ok.load();
}

bool EchoRoundTrip(int client, char tag) {
    char back = 0;
    return ::send(client, &tag, 1, 0) == 1 && NetTest::readExactly(client, &back, 1) && back == tag;
}

// Echoes as EchoHandler does; asked to, its next reading on the main thread then holds the main
// thread inside this handler until released (or 5 s pass).
class HoldingEchoHandler : public EchoHandler {
  public:
    HoldingEchoHandler(std::atomic<int>& closes, CSockStream* stream, int mainThread)
        : EchoHandler(closes, stream), m_mainThread(mainThread) {}
    int handle_input(int fd) override {
        // The echo goes out before the hold, so the client's round trip completes while the main
        // thread is kept in here.
        const int result = EchoHandler::handle_input(fd);
        // The thread is compared first, so a reading on a worker leaves m_holdNext set for a later
        // one. The exchange then clears it, and one request holds the main thread only once.
        if (General::Infra::CThread::currentThreadId() == m_mainThread && m_holdNext.exchange(false)) {
            m_holding.store(true);
            waitFor([&] { return m_released.load(); });
            m_holding.store(false);
        }
        return result;
    }

    int m_mainThread;
    std::atomic<bool> m_holdNext{false};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_released{false};
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Code built with a sanitizer runs slower, so the same check gets a wider limit there.
constexpr double kRoundTripLimitMs = 50;
#else
constexpr double kRoundTripLimitMs = 20;
#endif

}  // namespace

// The main thread busy inside one page connection's handler: another page connection that it
// watched is read by a worker within a few milliseconds, not at the pool's heartbeat.
TEST_F(ReactorTest, APageConnectionIsReadSoonWhileTheMainThreadIsBusyInAHandler) {
    LoopbackPair busyPair;
    LoopbackPair otherPair;
    std::atomic<int> closes{0};
    const int mainThread = General::Infra::CThread::currentThreadId();
    auto* busy = new HoldingEchoHandler(closes, busyPair.server, mainThread);
    auto* other = new EchoHandler(closes, otherPair.server);
    ASSERT_EQ(busy->RegisterSock(busyPair.server, Read, 0), 0);
    ASSERT_EQ(other->RegisterSock(otherPair.server, Read, 0), 0);
    busy->PreferIdleReader(busyPair.server);
    other->PreferIdleReader(otherPair.server);
    CMultiplexer& multiplexer = CNetThread::GetPool(0)->GetMultiplexer();

    // The peer thread writes these two variables, and they are read only after RunBesideMainLoop
    // has joined it, so they need not be atomic.
    bool otherOnWorker = true;
    double slowestMs = 0;
    const bool peerOk = RunBesideMainLoop([&] {
        // Both connections wait in the main thread's set: each was last read there.
        bool ok = waitFor([&] { return multiplexer.IdleReaderLive(); });
        bool bothOnMain = false;
        for (int round = 0; ok && round < 200 && !bothOnMain; ++round) {
            platform::SetMachineFoundBusy(false);
            ok = EchoRoundTrip(busyPair.client, 'a') && EchoRoundTrip(otherPair.client, 'b');
            // One round must have both connections read on the main thread. If a worker took
            // either of them, the next round tries again.
            bothOnMain =
                busy->m_inputThread.load() == mainThread && other->m_inputThread.load() == mainThread;
        }
        if (!ok || !bothOnMain) {
            return false;
        }
        // The main thread reads the busy connection and stays inside its handler.
        bool holding = false;
        // A worker may still take the byte, in which case m_holding stays false for the 100 ms and
        // another byte is sent. After 20 attempts the peer gives up and returns false.
        for (int attempt = 0; attempt < 20 && !holding; ++attempt) {
            platform::SetMachineFoundBusy(false);
            busy->m_holdNext.store(true);
            if (!EchoRoundTrip(busyPair.client, 'h')) {
                return false;
            }
            holding = waitFor([&] { return busy->m_holding.load(); }, 100);
        }
        if (!holding) {
            return false;
        }
        // These round trips run while the main thread is still held, so a worker has to answer
        // them. The slowest of the five is kept for the limit, and a single reading on the main
        // thread turns otherOnWorker false for good.
        for (int i = 0; i < 5 && ok; ++i) {
            platform::SetMachineFoundBusy(false);
            const auto start = std::chrono::steady_clock::now();
            ok = EchoRoundTrip(otherPair.client, static_cast<char>('0' + i));
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            slowestMs = std::max(slowestMs, took.count());
            otherOnWorker = otherOnWorker && other->m_inputThread.load() != mainThread;
        }
        // Lets the main thread out of the handler, so that it can return to its loop and receive
        // the message that ends it.
        busy->m_released.store(true);
        return ok;
    });
    ASSERT_TRUE(peerOk);
    EXPECT_TRUE(otherOnWorker);
    EXPECT_LT(slowestMs, kRoundTripLimitMs);

    ::close(busyPair.client);
    busyPair.client = -1;
    ::close(otherPair.client);
    otherPair.client = -1;
    // Both handlers count into the same variable, so 2 means that each has closed.
    ASSERT_TRUE(waitFor([&] { return closes.load() == 2; }));
    delete busy;
    delete other;
}

// A page connection that ended before it was registered leaves no mark on its descriptor number:
// the next socket with that number is read by a worker, also while the main thread waits.
TEST_F(ReactorTest, ASocketReusingAnUnregisteredPageConnectionsNumberIsReadByAWorker) {
    std::atomic<int> closes{0};
    // Starts without a stream; the loop below sets m_stream once the wanted descriptor number has
    // come up.
    auto* echo = new EchoHandler(closes, nullptr);
    CSockAcceptor listener;
    CSockAddrIPv4 local("127.0.0.1", 0);
    ASSERT_EQ(listener.Open(&local), 0);
    CSockAddrIPv4 bound;
    listener.GetLocalAddr(&bound);
    listener.SetBlockOpt(true);
    int client = -1;
    // The fresh socket is accepted into the number the marked one gave back: the lowest free one,
    // unless another thread took it meanwhile (then again).
    for (int attempt = 0; attempt < 5 && echo->m_stream == nullptr; ++attempt) {
        LoopbackPair ended;
        // Connected before the marked stream is deleted. Done afterwards, the client's own socket
        // would be the one to take the freed number.
        client = NetTest::connectLoopback(bound.GetPort());
        ASSERT_GE(client, 0);
        const int stale = ended.server->GetHandle();
        // Marks a stream that is never registered, so no RemoveSock follows that could take the
        // mark away. Deleting the stream then frees its number for the next socket.
        echo->PreferIdleReader(ended.server);
        delete ended.server;
        auto* fresh = new CSockStream();
        ASSERT_EQ(listener.Accept(fresh), 0);
        // Only an equal number puts the case to the test. On a mismatch both ends are closed and
        // the next attempt starts with a new marked stream.
        if (fresh->GetHandle() == stale) {
            echo->m_stream = fresh;
            break;
        }
        delete fresh;
        ::close(client);
        client = -1;
    }
    // Still null when five attempts did not bring the number back, and then the test fails here.
    ASSERT_NE(echo->m_stream, nullptr);
    ASSERT_EQ(echo->RegisterSock(echo->m_stream, Read, 0), 0);
    CMultiplexer& multiplexer = CNetThread::GetPool(0)->GetMultiplexer();
    const int mainThread = General::Infra::CThread::currentThreadId();

    bool readOnMain = false;
    const bool peerOk = RunBesideMainLoop([&] {
        bool ok = waitFor([&] { return multiplexer.IdleReaderLive(); });
        // A worker has to read every one of the 20 rounds although the main thread is waiting for
        // messages. readOnMain stays true once a single round was read there.
        for (int round = 0; ok && round < 20; ++round) {
            platform::SetMachineFoundBusy(false);
            ok = EchoRoundTrip(client, static_cast<char>('a' + round));
            readOnMain = readOnMain || echo->m_inputThread.load() == mainThread;
        }
        return ok;
    });
    ASSERT_TRUE(peerOk);
    EXPECT_FALSE(readOnMain);

    ::close(client);
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete echo;
}
