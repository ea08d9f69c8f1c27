/*
 * Drives the reactor with many descriptors at once: real loopback connections, duplicates of one
 * socket, and one callback that blocks. The handlers keep their streams in a locked map, echo on
 * the one a worker reports, and delete them all in the destructor. A stream is adopted before it
 * is registered, because a callback finds its stream through that map. Teardown has a fixed order:
 * remove the streams, close the handler, wait for handle_close, then delete.
 */
#include <sys/resource.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CSockAcceptor.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockStream.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"

using namespace General::NetFramework;
using NetTest::ReactorTest;
using NetTest::waitFor;

namespace {

constexpr int kConnections = 2000;

// Echoes on every stream it holds; one handler serves all connections, callbacks of different
// sockets run on different workers at once.
class ManyEchoHandler : public CNetHandler {
  public:
    explicit ManyEchoHandler(std::atomic<int>& closes) : m_closes(closes) {}
    ~ManyEchoHandler() override {
        for (auto& [fd, stream] : m_streams) {
            delete stream;
        }
    }
    void adopt(CSockStream* stream) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_streams[stream->GetHandle()] = stream;
    }
    // The lock covers only the lookup, so Recv and Send on different sockets run side by side. A
    // descriptor that was not adopted gives null, which handle_input answers with -1.
    CSockStream* streamOf(int fd) {
        std::lock_guard<std::mutex> hold(m_mutex);
        auto it = m_streams.find(fd);
        return it == m_streams.end() ? nullptr : it->second;
    }
    int handle_input(int fd) override {
        CSockStream* stream = streamOf(fd);
        if (stream == nullptr) {
            return -1;
        }
        char buffer[64];
        int n = stream->Recv(buffer, sizeof(buffer));
        if (n > 0) {
            // Counted before the echo is sent, so a client that has read its answer already finds
            // it in m_served.
            m_served.fetch_add(1);
            stream->Send(buffer, static_cast<unsigned>(n));
        }
        return 0;
    }
    int handle_close(CNetHandler*) override {
        m_closes.fetch_add(1);
        return 0;
    }
    // Returns a copy, so callers can register or remove streams without holding the mutex that a
    // callback needs for its lookup.
    std::vector<CSockStream*> streams() {
        std::lock_guard<std::mutex> hold(m_mutex);
        std::vector<CSockStream*> all;
        for (auto& [fd, stream] : m_streams) {
            all.push_back(stream);
        }
        return all;
    }
    std::atomic<int> m_served{0};

  private:
    std::atomic<int>& m_closes;
    std::mutex m_mutex;
    std::map<int, CSockStream*> m_streams;
};

// Raises the descriptor limit as far as the hard limit allows; false when it stays below needed.
bool raiseDescriptorLimit(rlim_t needed) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    if (limit.rlim_cur >= needed) {
        return true;
    }
    // With a hard limit of 4096 and 4256 needed, the soft limit is set to 4096 and the result is
    // false. The limit is read again after setrlimit, so a refused change shows as false too.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur >= needed;
}

// A blocking listener on a free loopback port, whose connections a test accepts itself.
void openLoopbackListener(CSockAcceptor& listener, int& port) {
    // Port 0 lets the kernel choose, and GetLocalAddr reads the chosen number back. The ASSERT
    // macros leave only this function, so a caller wraps the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    CSockAddrIPv4 local("127.0.0.1", 0);
    ASSERT_EQ(listener.Open(&local), 0);
    CSockAddrIPv4 bound;
    ASSERT_EQ(listener.GetLocalAddr(&bound), 0);
    listener.SetBlockOpt(true);
    port = bound.GetPort();
}

// Removes every stream of the handler, closes it and the clients, and waits for its close.
void removeAndClose(ManyEchoHandler* handler, std::atomic<int>& closes, const std::vector<int>& clients) {
    for (CSockStream* stream : handler->streams()) {
        EXPECT_EQ(handler->RemoveSock(stream), 0);
    }
    EXPECT_EQ(handler->GetSockCount(), 0);
    handler->Close();
    // handle_close may come after Close has returned, so the handler is deleted only once the
    // count shows the call.
    EXPECT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete handler;
    for (int client : clients) {
        ::close(client);
    }
}

}  // namespace

TEST_F(ReactorTest, TwoThousandConnectionsRegisteredAtOnceAreAllServed) {
    // Both ends live in this process: two descriptors per connection and some to spare.
    if (!raiseDescriptorLimit(2 * kConnections + 256)) {
        GTEST_SKIP() << "the descriptor limit cannot be raised to " << 2 * kConnections + 256;
    }
    CSockAcceptor listener;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(openLoopbackListener(listener, port));

    std::atomic<int> closes{0};
    auto* handler = new ManyEchoHandler(closes);
    std::vector<int> clients;
    int highest = -1;
    for (int i = 0; i < kConnections; ++i) {
        int client = NetTest::connectLoopback(port);
        ASSERT_GE(client, 0) << i;
        clients.push_back(client);
        auto* server = new CSockStream();
        // The kernel completes the connection in the listener's queue, so one thread can connect
        // first and accept afterwards.
        ASSERT_EQ(listener.Accept(server), 0) << i;
        highest = std::max(highest, server->GetHandle());
        handler->adopt(server);
    }
    EXPECT_GT(highest, 1024);  // beyond what a plain select could hold
    for (CSockStream* stream : handler->streams()) {
        ASSERT_EQ(handler->RegisterSock(stream, Read, 0), 0);
    }
    EXPECT_EQ(handler->GetSockCount(), kConnections);

    // All requests go out before any answer is read, so the sockets are pending together. Each
    // carries its own index, which exposes an echo that reached the wrong connection.
    for (size_t i = 0; i < clients.size(); ++i) {
        uint32_t value = static_cast<uint32_t>(i);
        ASSERT_EQ(::send(clients[i], &value, sizeof(value), 0), static_cast<ssize_t>(sizeof(value)));
    }
    int answered = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        uint32_t value = 0;
        if (NetTest::readExactly(clients[i], reinterpret_cast<char*>(&value), sizeof(value)) &&
            value == static_cast<uint32_t>(i)) {
            ++answered;
        }
    }
    EXPECT_EQ(answered, kConnections);
    EXPECT_EQ(handler->m_served.load(), kConnections);
    removeAndClose(handler, closes, clients);
}

TEST_F(ReactorTest, RegistrationsBeyondWhatTheSetsHoldAreRefused) {
    constexpr int kCapacity = 4096 - 1;  // the wake pipe takes one place
    if (!raiseDescriptorLimit(kCapacity + 256)) {
        GTEST_SKIP() << "the descriptor limit cannot be raised to " << kCapacity + 256;
    }
    General::Infra::setPrintLogLevel(0);
    // One unconnected socket, duplicated 4096 times, gives enough distinct descriptor numbers
    // without a single connection.
    int base = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(base, 0);
    std::atomic<int> closes{0};
    auto* handler = new ManyEchoHandler(closes);
    for (int i = 0; i < kCapacity + 1; ++i) {
        auto* stream = new CSockStream();
        ASSERT_EQ(stream->Attach(::dup(base)), 0);
        handler->adopt(stream);
    }
    int accepted = 0;
    int refused = 0;
    for (CSockStream* stream : handler->streams()) {
        (handler->RegisterSock(stream, Read, 0) == 0 ? accepted : refused) += 1;
    }
    EXPECT_EQ(accepted, kCapacity);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(handler->GetSockCount(), kCapacity);
    for (CSockStream* stream : handler->streams()) {
        // One of these streams was refused above, so the single results are not checked; the count
        // going back to 0 is.
        handler->RemoveSock(stream);
    }
    EXPECT_EQ(handler->GetSockCount(), 0);
    handler->Close();
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    delete handler;
    ::close(base);
}

namespace {

// Echoes like ManyEchoHandler, except on one stream, whose first call waits until it is let go.
class StuckOnOneHandler : public ManyEchoHandler {
  public:
    using ManyEchoHandler::ManyEchoHandler;
    void stickOn(int fd) { m_stuckFd = fd; }
    void letGo() { m_letGo.store(true); }
    int handle_input(int fd) override {
        // The exchange makes just the first call on this descriptor wait, and m_stuck then tells
        // the test that a worker is held. The wait gives up after 10000 ms, so a test that never
        // lets go still ends.
        if (fd == m_stuckFd && !m_stuck.exchange(true)) {
            waitFor([this] { return m_letGo.load(); }, 10000);
        }
        return ManyEchoHandler::handle_input(fd);
    }
    std::atomic<bool> m_stuck{false};

  private:
    int m_stuckFd = -1;
    std::atomic<bool> m_letGo{false};
};

}  // namespace

TEST_F(ReactorTest, SocketsBesideALongHandlerAreServedByTheOtherWorkersMeanwhile) {
    // More connections than there can be workers, so the stuck one shares its worker's sockets.
    constexpr int kStreams = 2 * General::NetFramework::CMultiplexer::kMaxWaitSets + 2;
    CSockAcceptor listener;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(openLoopbackListener(listener, port));
    std::atomic<int> closes{0};
    auto* handler = new StuckOnOneHandler(closes);
    std::vector<int> clients;
    for (int i = 0; i < kStreams; ++i) {
        clients.push_back(NetTest::connectLoopback(port));
        ASSERT_GE(clients.back(), 0);
        auto* server = new CSockStream();
        ASSERT_EQ(listener.Accept(server), 0);
        if (i == 0) {
            // Set before the first RegisterSock, because m_stuckFd is a plain int that workers
            // read without a lock.
            handler->stickOn(server->GetHandle());
        }
        handler->adopt(server);
        ASSERT_EQ(handler->RegisterSock(server, Read, 0), 0);
    }
    const char byte = 'x';
    ASSERT_EQ(::send(clients[0], &byte, 1, 0), 1);
    ASSERT_TRUE(waitFor([&] { return handler->m_stuck.load(); }));

    // Each answer must come while the first handler still waits, which is for ten seconds.
    int answered = 0;
    for (size_t i = 1; i < clients.size(); ++i) {
        ASSERT_EQ(::send(clients[i], &byte, 1, 0), 1);
    }
    for (size_t i = 1; i < clients.size(); ++i) {
        char echoed = 0;
        answered += NetTest::readExactly(clients[i], &echoed, 1) && echoed == byte ? 1 : 0;
    }
    EXPECT_EQ(answered, kStreams - 1);
    // Client 0 gets its byte back only after this, since the echo is done by the base handler
    // behind the wait.
    handler->letGo();
    char echoed = 0;
    EXPECT_TRUE(NetTest::readExactly(clients[0], &echoed, 1));
    removeAndClose(handler, closes, clients);
}
