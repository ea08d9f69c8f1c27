/*
 * Runs CSslStream and CSslAcceptor against each other, and against peers that break the TLS
 * handshake, over loopback. A listener handler is registered with the reactor; each readable event
 * accepts a connection, completes its handshake and passes the stream to an echo handler that owns
 * it and deletes itself at the end. Connect waits for the handshake, so the server side has to run
 * on another thread, and the two sides share atomic counters that the tests poll. Teardown has a
 * fixed order: wait for the echo handler's close, stop the listener, wait for its close, then
 * delete it.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSslAcceptor.h"
#include "infra/net/CSslStream.h"
#include "infra/net/EventBits.h"
#include "platform/RunFolder.h"

using namespace General::NetFramework;
using NetTest::waitFor;

namespace {

// A self-signed certificate and its key in a temporary folder, as cacert.pem and privkey.pem.
class CertificateFolder {
  public:
    // Makes a certificate that is its own issuer: subject and issuer are the same name, and it is
    // signed with the key it carries. It is valid for one hour from now. Signing comes last,
    // because the signature covers the fields set before it.
    CertificateFolder() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        FILE* out = std::fopen((m_path + "/cacert.pem").c_str(), "w");
        PEM_write_X509(out, certificate);
        std::fclose(out);
        out = std::fopen((m_path + "/privkey.pem").c_str(), "w");
        // Without a cipher the key is written unencrypted, so loading it needs no passphrase.
        PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(out);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    const std::string& path() const { return m_path; }

  private:
    // Declared before the path, which is initialised from it; members are initialised in the order
    // of their declaration.
    const platform::RunFolder m_folder{"netssl"};
    const std::string m_path = m_folder.Path().string();
};

// Answers every text with "echo:" and the text; ends itself when its stream finishes.
class TlsEchoHandler : public CNetHandler {
  public:
    // Takes ownership of the stream, which the destructor deletes. The counter belongs to the test
    // and has to outlive the handler.
    TlsEchoHandler(std::atomic<int>& closes, CSslStream* stream) : m_closes(closes), m_stream(stream) {}
    ~TlsEchoHandler() override { delete m_stream; }
    // Works by the result of Recv: a positive count is answered, 0 means that no data is available
    // yet and the handler stays registered, and a negative value means that the stream has ended.
    int handle_input(int fd) override {
        char buffer[1024];
        int n = m_stream->Recv(buffer, sizeof(buffer));
        if (n > 0) {
            std::string reply = "echo:" + std::string(buffer, static_cast<size_t>(n));
            m_stream->Send(reply.data(), static_cast<unsigned>(reply.size()));
            return 0;
        }
        if (n < 0) {
            // The socket is deregistered while the stream still exists. Close leads to
            // handle_close, which deletes this object, so nothing of it is used afterwards.
            RemoveSock(m_stream);
            Close();
            return -1;
        }
        return 0;
    }
    int handle_close(CNetHandler*) override {
        // Counted before the delete, since the reference to the counter is itself a member.
        m_closes.fetch_add(1);
        delete this;
        return 0;
    }

  private:
    std::atomic<int>& m_closes;
    CSslStream* m_stream;
};

// The TLS listener of the test: accepts and hands every stream to a new echo handler.
class TlsListener : public CNetHandler {
  public:
    TlsListener(std::atomic<int>& closes, const std::string& folder) : m_closes(closes) {
        m_acceptor.SetCertificatePath(folder.c_str());
    }
    // Binds to port 0 and stores the port the system chose before registering, so a test can
    // connect as soon as this returns 0.
    int open() {
        CSockAddrIPv4 local("127.0.0.1", 0);
        if (m_acceptor.Open(&local) != 0) {
            return -1;
        }
        CSockAddrIPv4 bound;
        m_acceptor.GetLocalAddr(&bound);
        m_port = bound.GetPort();
        return RegisterSock(&m_acceptor, Read, 0);
    }
    int handle_input(int fd) override {
        auto* stream = new CSslStream();
        if (m_acceptor.Accept(stream) != 0) {
            // After a failed handshake nobody else owns the stream, so it is deleted here.
            // Returning 0 keeps the listener registered, so one bad client does not end the
            // service for the next.
            delete stream;
            m_failures.fetch_add(1);
            return 0;
        }
        m_accepted.fetch_add(1);
        // The echo handler now owns the stream and ends itself; the listener keeps no pointer to
        // either.
        auto* echo = new TlsEchoHandler(m_closes, stream);
        echo->RegisterSock(stream, Read, 0);
        return 0;
    }
    // Does not delete the object, unlike the echo handler: the test still polls the flag and
    // deletes the listener itself.
    int handle_close(CNetHandler*) override {
        m_listenerClosed = true;
        return 0;
    }
    // Starts the shutdown but does not wait for its end. The object may be deleted once
    // m_listenerClosed is true.
    void stop() {
        RemoveSock(&m_acceptor);
        Close();
    }

    CSslAcceptor m_acceptor;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_failures{0};
    std::atomic<bool> m_listenerClosed{false};

  private:
    std::atomic<int>& m_closes;
};

// Reads until the expected number of bytes arrived, the stream ended or the limit passed.
std::string receive(CSslStream& stream, size_t expected, int limitMs = 5000) {
    // One Recv may bring part of the answer or nothing, so the pieces are collected. Whatever
    // arrived is returned even on a timeout, so a failed comparison shows how far it got.
    std::string text;
    char buffer[1024];
    waitFor(
        [&] {
            int n = stream.Recv(buffer, sizeof(buffer));
            if (n > 0) {
                text.append(buffer, static_cast<size_t>(n));
            }
            // A negative result ends the waiting early, as no more bytes will come.
            return n < 0 || text.size() >= expected;
        },
        limitMs);
    return text;
}

class CSslStreamTest : public NetTest::ReactorTest {};

}  // namespace

TEST_F(CSslStreamTest, ClientStreamTalksBothWaysWithTheFrameworksAcceptor) {
    CertificateFolder folder;
    std::atomic<int> closes{0};
    auto* listener = new TlsListener(closes, folder.path());
    ASSERT_EQ(listener->open(), 0);

    {
        CSslStream client;
        CSockAddrIPv4 remote("127.0.0.1", listener->m_port);
        ASSERT_EQ(client.Connect(&remote), 0);
        EXPECT_NE(client.GetHandle(), -1);
        EXPECT_FALSE(client.GetBlockOpt());
        // The client's side of the handshake can finish before the server's Accept has returned,
        // so the count is waited for rather than read once.
        ASSERT_TRUE(waitFor([&] { return listener->m_accepted.load() == 1; }));
        ASSERT_EQ(client.Send("hello", 5), 5);
        // The expected length is that of the whole answer: 5 characters of "echo:" and 5 of
        // "hello".
        EXPECT_EQ(receive(client, 10), "echo:hello");
        ASSERT_EQ(client.Send("again", 5), 5);
        EXPECT_EQ(receive(client, 10), "echo:again");
        // Closing a TLS stream is destroying it; Close refuses.
        EXPECT_EQ(client.Close(), -1);
        EXPECT_NE(client.GetHandle(), -1);
    }
    // Leaving the block destroyed the client, which ends the echo handler. The wait is also needed
    // because that handler refers to the local counter.
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));

    listener->stop();
    ASSERT_TRUE(waitFor([&] { return listener->m_listenerClosed.load(); }));
    delete listener;
}

TEST_F(CSslStreamTest, PeerCloseEndsTheServerStream) {
    CertificateFolder folder;
    std::atomic<int> closes{0};
    auto* listener = new TlsListener(closes, folder.path());
    ASSERT_EQ(listener->open(), 0);
    {
        CSslStream client;
        CSockAddrIPv4 remote("127.0.0.1", listener->m_port);
        ASSERT_EQ(client.Connect(&remote), 0);
        ASSERT_EQ(client.Send("bye", 3), 3);
        EXPECT_EQ(receive(client, 8, 2000), "echo:bye");
    }
    // The destroyed client sent its close notification: the echo handler closed itself.
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    listener->stop();
    ASSERT_TRUE(waitFor([&] { return listener->m_listenerClosed.load(); }));
    delete listener;
}

TEST_F(CSslStreamTest, PlainClientAgainstTheTlsAcceptorFailsCleanly) {
    CertificateFolder folder;
    std::atomic<int> closes{0};
    auto* listener = new TlsListener(closes, folder.path());
    ASSERT_EQ(listener->open(), 0);
    int plain = NetTest::connectLoopback(listener->m_port, 3000);
    ASSERT_GE(plain, 0);
    const char request[] = "GET / HTTP/1.0\r\n\r\n";
    // The array ends with a terminating zero that is no part of the request, so one byte less than
    // its size is sent: 18.
    ASSERT_EQ(::send(plain, request, sizeof(request) - 1, 0), static_cast<ssize_t>(sizeof(request) - 1));
    ASSERT_TRUE(waitFor([&] { return listener->m_failures.load() == 1; }));
    EXPECT_EQ(listener->m_accepted.load(), 0);
    // The server dropped the connection: the plain client reads its end (at most an alert first).
    char buffer[256];
    ssize_t n = 0;
    int reads = 0;
    // Reads until the end or an error, with at most 10 successful reads, so a server that kept
    // sending could not hold the test here forever.
    do {
        n = ::recv(plain, buffer, sizeof(buffer), 0);
    } while (n > 0 && ++reads < 10);
    // Either 0 for an orderly end or -1 for a reset will do, since the server may close with
    // unread data pending.
    EXPECT_LE(n, 0);
    ::close(plain);
    // The listener still serves TLS clients afterwards (its context is rebuilt from the files).
    {
        CSslStream client;
        CSockAddrIPv4 remote("127.0.0.1", listener->m_port);
        ASSERT_EQ(client.Connect(&remote), 0);
        ASSERT_EQ(client.Send("ok", 2), 2);
        EXPECT_EQ(receive(client, 7), "echo:ok");
    }
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    listener->stop();
    ASSERT_TRUE(waitFor([&] { return listener->m_listenerClosed.load(); }));
    delete listener;
}

TEST_F(CSslStreamTest, AcceptorWithoutCertificatesRefusesEveryConnection) {
    General::Infra::setPrintLogLevel(0);
    CSslAcceptor acceptor;
    CSockAddrIPv4 local("127.0.0.1", 0);
    // Opening succeeds without certificates; their absence shows when a connection is accepted.
    ASSERT_EQ(acceptor.Open(&local), 0);
    CSockAddrIPv4 bound;
    acceptor.GetLocalAddr(&bound);
    // The system completes the TCP connection from the listen queue, so the client is connected
    // before Accept is called on this same thread.
    int plain = NetTest::connectLoopback(bound.GetPort(), 2000);
    ASSERT_GE(plain, 0);
    CSslStream into;
    EXPECT_EQ(acceptor.Accept(&into), -1);
    EXPECT_EQ(into.GetHandle(), -1);
    char byte;
    EXPECT_LE(::recv(plain, &byte, 1, 0), 0);  // the accepted stream was destroyed
    ::close(plain);
}

TEST_F(CSslStreamTest, ClientWithAnEmptyCertificateFolderStillConnects) {
    CertificateFolder folder;
    std::atomic<int> closes{0};
    auto* listener = new TlsListener(closes, folder.path());
    ASSERT_EQ(listener->open(), 0);
    {
        CSslStream client;
        // The client gets no path to the listener's files, and the handshake and the echo have to
        // work all the same.
        client.SetCertificatePath("");
        CSockAddrIPv4 remote("127.0.0.1", listener->m_port);
        ASSERT_EQ(client.Connect(&remote), 0);
        ASSERT_EQ(client.Send("x", 1), 1);
        EXPECT_EQ(receive(client, 6), "echo:x");
    }
    ASSERT_TRUE(waitFor([&] { return closes.load() == 1; }));
    listener->stop();
    ASSERT_TRUE(waitFor([&] { return listener->m_listenerClosed.load(); }));
    delete listener;
}

TEST_F(CSslStreamTest, ConnectToAClosedPortFailsAndLeavesNoConnection) {
    General::Infra::setPrintLogLevel(0);
    CSockAcceptor probe;
    CSockAddrIPv4 local("127.0.0.1", 0);
    ASSERT_EQ(probe.Open(&local), 0);
    CSockAddrIPv4 bound;
    probe.GetLocalAddr(&bound);
    int port = bound.GetPort();
    // Frees the port again, so the TLS client meets a port without a listener.
    probe.Close();
    CSslStream client;
    CSockAddrIPv4 remote("127.0.0.1", port);
    EXPECT_EQ(client.Connect(&remote), -1);
    EXPECT_EQ(client.GetHandle(), -1);
    // The failure leaves neither a descriptor nor a TLS connection object in the stream.
    EXPECT_EQ(client.connection(), nullptr);
}

TEST_F(CSslStreamTest, CloseNotifyInsteadOfAHelloIsNoAcceptedStream) {
    CertificateFolder folder;
    std::atomic<int> closes{0};
    auto* listener = new TlsListener(closes, folder.path());
    ASSERT_EQ(listener->open(), 0);
    // A TLS alert record (warning, close_notify) as the first thing: the handshake is shut down
    // in order, which SSL_accept reports as 0, not as a finished handshake.
    int plain = NetTest::connectLoopback(listener->m_port, 3000);
    ASSERT_GE(plain, 0);
    const unsigned char closeNotify[] = {0x15, 0x03, 0x01, 0x00, 0x02, 0x01, 0x00};
    ASSERT_EQ(::send(plain, closeNotify, sizeof(closeNotify), 0), static_cast<ssize_t>(sizeof(closeNotify)));
    ASSERT_TRUE(waitFor([&] { return listener->m_failures.load() == 1; }));
    // Accept itself uses 0 for success, so passing on the 0 of SSL_accept would count this
    // connection as an accepted stream.
    EXPECT_EQ(listener->m_accepted.load(), 0);
    ::close(plain);
    listener->stop();
    ASSERT_TRUE(waitFor([&] { return listener->m_listenerClosed.load(); }));
    delete listener;
}

TEST_F(CSslStreamTest, PeerLeavingBeforeTheHandshakeIsNoAcceptedStream) {
    CertificateFolder folder;
    std::atomic<int> closes{0};
    auto* listener = new TlsListener(closes, folder.path());
    ASSERT_EQ(listener->open(), 0);
    // Connects and shuts its side down at once: the handshake ends before it began.
    int plain = NetTest::connectLoopback(listener->m_port, 3000);
    ASSERT_GE(plain, 0);
    ::shutdown(plain, SHUT_WR);
    // Just the sending side was shut down, so the server reads an end of data where the client's
    // first handshake message should come, and Accept must report that as a failure.
    ASSERT_TRUE(waitFor([&] { return listener->m_failures.load() == 1; }));
    EXPECT_EQ(listener->m_accepted.load(), 0);
    ::close(plain);
    listener->stop();
    ASSERT_TRUE(waitFor([&] { return listener->m_listenerClosed.load(); }));
    delete listener;
}

namespace {

// A loopback TCP server that accepts one connection and sends it one byte every `everyMs` until
// it is destroyed (0: never a byte): a TLS client waits in its handshake meanwhile.
class TricklingServer {
  public:
    explicit TricklingServer(int everyMs) : everyMs_(everyMs) {
        EXPECT_EQ(acceptor_.Open(&local_), 0);
        CSockAddrIPv4 bound;
        acceptor_.GetLocalAddr(&bound);
        port_ = bound.GetPort();
        // The thread starts last, when the acceptor is open and the port is stored, because Serve
        // uses the listening descriptor at once.
        thread_ = std::thread([this] { Serve(); });
    }
    // The flag ends the loop and the join waits for it; after that the listening socket can be
    // closed, since the thread no longer uses it.
    ~TricklingServer() {
        stop_ = true;
        thread_.join();
        acceptor_.Close();
    }
    int port() const { return port_; }

  private:
    // First polls for a client, then keeps that single connection. With an interval of 0 the
    // connection is merely held open in silence.
    void Serve() {
        const int listening = acceptor_.GetHandle();
        int peer = -1;
        while (!stop_) {
            if (peer < 0) {
                // Accepting does not wait, so the loop sees the stop flag even if no client ever
                // comes. The peer is non-blocking too, which keeps a send from stalling the
                // thread.
                peer = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK);
            } else if (everyMs_ > 0 && ::send(peer, "\x16", 1, MSG_NOSIGNAL) < 0) {
                // A failed send means that the client has given up, so there is nothing left to
                // serve.
                break;
            }
            // Sleeps the trickle interval once there is a peer and bytes are due, otherwise 10 ms:
            // an interval of 50 gives 10 ms while waiting for the client and 50 ms between bytes.
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs_ > 0 && peer >= 0 ? everyMs_ : 10));
        }
        if (peer >= 0) {
            ::close(peer);
        }
    }

    const int everyMs_;
    CSockAcceptor acceptor_;
    CSockAddrIPv4 local_{"127.0.0.1", 0};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST_F(CSslStreamTest, OneLimitHoldsForTheWholeHandshakeHoweverTheServerTrickles) {
    General::Infra::setPrintLogLevel(0);
    TricklingServer server(50);  // every read of the handshake gets a byte well within its limit
    CSslStream client;
    // At one byte every 50 ms about six bytes arrive within these 300 ms, so no single read runs
    // out of time and the overall limit has to end the handshake.
    client.SetHandshakeTimeout(300);
    CSockAddrIPv4 remote("127.0.0.1", server.port());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Connect(&remote), -1);
    // Limited per read, the handshake would wait for as long as the server trickles.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(client.GetHandle(), -1);
}

TEST_F(CSslStreamTest, AbortEndsAHandshakeInProgressAndOneNotYetBegun) {
    General::Infra::setPrintLogLevel(0);
    TricklingServer server(0);
    CSslStream client;
    // Far longer than the 5 seconds waited below, so an end within that time comes from the abort
    // and not from this limit.
    client.SetHandshakeTimeout(20000);
    CSockAddrIPv4 remote("127.0.0.1", server.port());
    // Starts at 1, which is neither of the two results expected from Connect, 0 or -1, so any
    // other value shows that the call has returned.
    std::atomic<int> result{1};
    std::thread connecting([&] { result = client.Connect(&remote); });
    // Gives the other thread time to get into the handshake, which the silent server never
    // answers.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client.AbortConnect();
    ASSERT_TRUE(waitFor([&] { return result.load() != 1; }, 5000));
    connecting.join();
    EXPECT_EQ(result.load(), -1);
    // The abort outlasts the attempt it interrupted: the same object refuses a new one, although
    // the server is still listening.
    EXPECT_EQ(client.Connect(&remote), -1);  // aborted for good
}
