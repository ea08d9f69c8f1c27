/*
 * Tests the stream helpers: a bandwidth limit on a hand-driven clock, TLS sends over a socket
 * pair, a sender queue on top of them, a buffer pool, the media receivers and the daemon's text
 * sink. The TLS tests keep both ends in one thread, so they must switch between writing and
 * reading instead of waiting. The receiver and sink tests run on a live reactor, and they change
 * process-wide receivers, sink and switches that they have to put back.
 */
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ToolsTestSupport.h"
#include "infra/base/CThread.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CSockStream.h"
#include "infra/net/tests/NetTestSupport.h"
#include "infra/tools/CBandwidthLimitedStream.h"
#include "infra/tools/CDaemonSink.h"
#include "infra/tools/CFileBufferPool.h"
#include "infra/tools/CMediaStreamReceiver.h"
#include "infra/tools/CQ7Daemon.h"
#include "infra/tools/CSslAsyncStream.h"
#include "infra/tools/CSslDgram.h"
#include "infra/tools/CStreamSender.h"

using namespace General::NetFramework;
using NetTest::waitFor;
using ToolsTest::LogCapture;

namespace {

// Time in milliseconds for testClock, moved only by the test, so window limits can be hit exactly
// and without sleeping.
std::atomic<uint64_t> g_now{10000};

uint64_t testClock() {
    return g_now.load();
}

// The start is the offset in the whole stream, so blocks made one after another join into one
// unbroken run of letters. With start 20000 the first letter is 'G', since 20000 % 26 is 6.
std::string pattern(size_t length, size_t start) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>('A' + (start + i) % 26);
    }
    return text;
}

// Reads the flags first, so that the others stay set.
void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// A TLS connection over a socket pair, both ends in this process: the client end for the stream
// under test, the server end read by the test.
class TlsPair {
  public:
    TlsPair() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        clientFd = fds[0];
        serverFd = fds[1];
        // Small socket buffers make an unread connection block after little data, which the tests
        // below depend on.
        int small = 8192;
        setsockopt(clientFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        setsockopt(serverFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        // Both ends must be non-blocking before the handshake: one thread plays both sides and
        // would hang in the first blocking read.
        setNonBlocking(clientFd);
        setNonBlocking(serverFd);
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test"),
                                   -1, -1, 0);
        // Issuer and subject are the same, so the certificate signs itself. The client accepts it
        // because OpenSSL clients do not verify the peer unless told to.
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        serverCtx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(serverCtx, certificate);
        SSL_CTX_use_PrivateKey(serverCtx, key);
        // The context holds its own references, so the local ones can be released here.
        X509_free(certificate);
        EVP_PKEY_free(key);
        clientCtx = SSL_CTX_new(TLS_client_method());
        client = SSL_new(clientCtx);
        server = SSL_new(serverCtx);
        SSL_set_fd(client, clientFd);
        SSL_set_fd(server, serverFd);
        SSL_set_connect_state(client);
        SSL_set_accept_state(server);
        bool clientDone = false;
        bool serverDone = false;
        // Each side takes a turn until it returns 1. The flag keeps a finished side from being
        // called again, and the limit ends the loop if the handshake gets stuck.
        for (int i = 0; i < 1000 && !(clientDone && serverDone); ++i) {
            clientDone = clientDone || SSL_do_handshake(client) == 1;
            serverDone = serverDone || SSL_do_handshake(server) == 1;
        }
        EXPECT_TRUE(clientDone && serverDone);
    }
    // Frees only the server end and the contexts. The client end belongs to the stream under test,
    // and its SSL keeps its own reference to the client context.
    ~TlsPair() {
        SSL_free(server);
        ::close(serverFd);
        SSL_CTX_free(serverCtx);
        SSL_CTX_free(clientCtx);
    }
    // What the server end can read now.
    std::string readAvailable() {
        std::string text;
        char buffer[16384];
        int n = 0;
        // On the non-blocking socket the loop ends as soon as nothing more is waiting, so an empty
        // result is normal.
        while ((n = SSL_read(server, buffer, sizeof(buffer))) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    int clientFd = -1;
    int serverFd = -1;
    SSL_CTX* serverCtx = nullptr;
    SSL_CTX* clientCtx = nullptr;
    SSL* client = nullptr;  // taken over by the stream under test
    SSL* server = nullptr;
};

}  // namespace

// With a budget of 1500, three sends of 1000 give 1000, 500 and 0. The window opened at some time
// t still holds at t + 1000, and the full budget is back at t + 1001.
TEST(BandwidthLimitedStreamTest, TheBudgetHoldsPerOneSecondWindow) {
    CBandwidthLimitedStream stream(nullptr, 1500, &testClock);
    char data[1000] = {0};
    EXPECT_EQ(stream.Send(data, 1000), 1000);
    EXPECT_EQ(stream.Send(data, 1000), 500);
    EXPECT_EQ(stream.Send(data, 1000), 0);
    g_now += 1000;
    EXPECT_EQ(stream.Send(data, 1000), 0) << "the window lasts until more than 1000 ms passed";
    g_now += 1;
    EXPECT_EQ(stream.Send(data, 1000), 1000);
    EXPECT_EQ(stream.GetType(), 4);
}

TEST(SslAsyncStreamTest, SendsGiveBytesZeroWhenBlockedAndMinusOneForErrors) {
    General::Infra::setPrintLogLevel(3);
    LogCapture log;
    CSslAsyncStream unconnected;
    // Without a connection a send is an error, -1, and not the 0 that means blocked.
    EXPECT_EQ(unconnected.Send("x", 1), -1);
    EXPECT_TRUE(log.contains(": Send failed!, m_ssl:(nil), fd:-1\n"));
    EXPECT_EQ(unconnected.Send(nullptr, 0), -1);

    TlsPair pair;
    CSslAsyncStream stream;
    ASSERT_EQ(stream.SetConnection(pair.clientFd, pair.client), 0);
    EXPECT_EQ(stream.GetType(), 8);
    EXPECT_EQ(stream.Send("hello", 5), 5);
    EXPECT_EQ(pair.readAvailable(), "hello");

    // Nobody reads: the stream ends up blocked and says so with 0.
    std::string block = pattern(16384, 0);
    // Starts at 1 only to enter the loop. The round limit keeps the test from running forever if
    // the stream never blocks.
    int result = 1;
    for (int i = 0; i < 1000 && result > 0; ++i) {
        result = stream.Send(block.data(), static_cast<unsigned>(block.size()));
    }
    EXPECT_EQ(result, 0);
}

TEST(SslAsyncStreamTest, ASenderKeepsOrderThroughBlockedTlsWrites) {
    TlsPair pair;
    CSslAsyncStream stream;
    ASSERT_EQ(stream.SetConnection(pair.clientFd, pair.client), 0);
    CStreamSender sender(nullptr, &stream, CStreamSender::kSslAsync, 32);
    const size_t block = 20000;
    size_t total = 0;
    std::string received;
    for (int round = 0; round < 40; ++round) {
        std::string data = pattern(block, total);
        // A refused block is not counted, so the next round makes the same letters again and the
        // expected stream has no gap.
        if (sender.Put(data.data(), static_cast<unsigned>(block)) == 0) {
            total += block;
        }
        // Reading only in every third round (2, 5, 8 and so on) leaves TLS writes blocked in
        // between, and the sender has to resume them without losing or repeating bytes.
        if (round % 3 == 2) {
            received += pair.readAvailable();
            ASSERT_GE(sender.Flush(), 0);
        }
    }
    // The socket buffers hold far less than what is queued, so flushing and reading must alternate
    // until everything has arrived.
    for (int i = 0; i < 10000 && received.size() < total; ++i) {
        ASSERT_GE(sender.Flush(), 0);
        received += pair.readAvailable();
    }
    EXPECT_EQ(sender.Buffered(), 0u);
    EXPECT_EQ(received.size(), total);
    // Compared as a bool so that a failure does not print up to 800000 characters twice.
    EXPECT_TRUE(received == pattern(total, 0)) << "bytes arrived out of order";
}

TEST(SslDgramTest, TicketKeysAreMadeOnce) {
    EXPECT_EQ(CSslDgram::Init(), 0);
    EXPECT_TRUE(CSslDgram::KeysReady());
    // A repeated Init must report success as well.
    EXPECT_EQ(CSslDgram::Init(), 0);
}

// All 258 buffers are taken before the first goes back; otherwise the pool would hand out the same
// one again. The pool keeps 257 and frees the last, and the next Get takes one of those kept,
// leaving 256.
TEST(FileBufferPoolTest, TheTwoHundredFiftyEighthBufferIsFreed) {
    CFileBufferPool pool;
    std::vector<char*> buffers;
    for (int i = 0; i < 258; ++i) {
        buffers.push_back(pool.Get());
    }
    for (char* buffer : buffers) {
        pool.Put(buffer);
    }
    EXPECT_EQ(pool.Count(), 257u);
    char* again = pool.Get();
    EXPECT_EQ(pool.Count(), 256u);
    pool.Put(again);
}

namespace {

// Keeps the type of the latest message and whether the close callback ran. Both are atomic because
// the test polls them while callbacks may run on other threads.
class PeerHandler : public CNetHandler {
  public:
    int handle_message(int, int type, int) override {
        m_lastMessage = type;
        return 0;
    }
    int handle_close(CNetHandler*) override {
        m_closed = true;
        return 0;
    }
    std::atomic<int> m_lastMessage{0};
    std::atomic<bool> m_closed{false};
};

// Runs until its thread is told to stop. The flag is set after the loop, so it shows that the body
// really ended.
class IdleThread {
  public:
    void run(General::Infra::CThreadLite* thread) {
        while (thread->looping()) {
            General::Infra::CThread::sleep(5);
        }
        m_ended = true;
    }
    std::atomic<bool> m_ended{false};
};

class ReactorStreamToolsTest : public NetTest::ReactorTest {};

}  // namespace

// Groups 0 and 2 have one receiver per processor and group 1 has none, which makes 2 * processors
// in all. Teardown must stop the receiver's thread, send a message to each owner's peer and close
// the owners.
TEST_F(ReactorStreamToolsTest, ReceiverTeardownTellsPeersAndClosesOwners) {
    unsigned processors = CNetThread::ProcessorCount();
    EXPECT_EQ(CMediaStreamReceiver::ReceiverCount(), 2 * processors);
    CMediaStreamReceiver* first = CMediaStreamReceiver::GetReceiver(0, 0);
    CMediaStreamReceiver* second = CMediaStreamReceiver::GetReceiver(2, processors - 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->Value(), 20000);
    EXPECT_EQ(second->Value(), 40000);
    EXPECT_EQ(second->Group(), 2);
    EXPECT_EQ(second->GroupSize(), processors);
    EXPECT_EQ(CMediaStreamReceiver::GetReceiver(1, 0), nullptr);

    auto* peer = new PeerHandler();
    auto* owner = new PeerHandler();
    auto* lonely = new PeerHandler();
    first->AddOwner(owner, peer->GetID());
    // Id 0 means that this owner has no peer: it is closed and nobody is told.
    second->AddOwner(lonely, 0);
    IdleThread body;
    auto thread = std::make_unique<General::Infra::CThreadLite>(
        General::Infra::CThreadLite::ThreadProc(&body, &IdleThread::run), "receiver");
    ASSERT_TRUE(thread->createThread());
    first->SetThread(std::move(thread));

    CMediaStreamReceiver::DestroyReceivers();
    // Checked without waiting, because DestroyReceivers must not return while a receiver's thread
    // is still running.
    EXPECT_TRUE(body.m_ended);
    EXPECT_EQ(CMediaStreamReceiver::ReceiverCount(), 0u);
    // Message and close callbacks arrive through the reactor, so they are waited for.
    ASSERT_TRUE(
        waitFor([&] { return peer->m_lastMessage.load() == CMediaStreamReceiver::kPeerGoneMessage; }));
    ASSERT_TRUE(waitFor([&] { return owner->m_closed.load() && lonely->m_closed.load(); }));
    // The peer was only told, not closed, so the test closes it itself before deleting it.
    peer->Close();
    ASSERT_TRUE(waitFor([&] { return peer->m_closed.load(); }));
    delete peer;
    delete owner;
    delete lonely;
    // Creates the receivers again, so that the rest of the process finds them as they were before.
    CMediaStreamReceiver::CreateReceivers(processors);
}

TEST_F(ReactorStreamToolsTest, DaemonTextGoesToTheSinkWithCrLfLineEnds) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    CSockStream stream;
    ASSERT_EQ(stream.Attach(fds[0]), 0);
    CStreamSender sender(nullptr, &stream, CStreamSender::kTcp, 2);
    DaemonPrintf("dropped without a sink\n");
    CDaemonSink sink(&sender);
    CQ7Daemon::SetSink(&sink);
    // The sender's own line comes back to the sink's thread: it must not loop.
    CQ7Daemon::FuncBox().Call("streamsender", 1);
    DaemonPrintf("line %d\nnext\r", 1);
    CQ7Daemon::FuncBox().Call("streamsender", 0);
    // Empty text must add nothing to the stream, not even a line end.
    DaemonPrintf("%s", "");
    // The sink is a local object, so the daemon has to let go of it before the test ends. Text
    // printed after this is dropped, as it was before the sink was set.
    CQ7Daemon::SetSink(nullptr);
    DaemonPrintf("after\n");
    char buffer[64] = {0};
    // Does not wait, so missing output fails the test instead of hanging it.
    ssize_t n = ::recv(fds[1], buffer, sizeof(buffer) - 1, MSG_DONTWAIT);
    ASSERT_GT(n, 0);
    // A lone \n and a lone \r both become \r\n, and neither the text printed without a sink nor
    // the empty one shows up.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "line 1\r\nnext\r\n");
    ::close(fds[1]);
}
