/*
 * Lets a test talk to a real socket whose answers it scripts. The constructor binds and listens
 * before it starts one background thread, which accepts a connection, serves it to the end and
 * only then takes the next; a silent reply therefore holds up later clients. The responder runs on
 * that thread, so whatever it captures must outlive the server and be synchronised with the test.
 * The destructor raises the stop flag and joins the thread before it releases what the thread
 * uses.
 */
#pragma once
// A small HTTP server on loopback for client tests, plain or TLS (a certificate and key made in
// memory). Each connection carries one request: the head and a Content-Length body are read, the
// responder decides the reply, the reply is written and the connection closed. A silent reply keeps
// the connection open without an answer until the server stops; pieces are written one by one after
// the bytes, with a pause before each, so that the peer reads them apart.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HttpClientTesting {

// Reply{text} sets the bytes alone, which is the usual answer. With all fields left empty the
// connection is closed without a byte sent.
struct Reply {
    std::string bytes;
    bool silent = false;
    std::vector<std::string> pieces = {};
};

using Responder = std::function<Reply(const std::string& request)>;

// A self-signed P-256 certificate for "127.0.0.1" with its key, made for one test server.
class TestCertificate {
  public:
    TestCertificate() {
        key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        certificate_ = X509_new();
        // An early return leaves one or both pointers null, which the OpenSSL free functions in
        // the destructor accept.
        if (key_ == nullptr || certificate_ == nullptr) {
            return;
        }
        // X.509 versions are stored counting from zero, so 2 means version 3.
        X509_set_version(certificate_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
        // Validity starts a minute in the past, so that the certificate already holds when the
        // client checks it, and ends an hour ahead.
        X509_gmtime_adj(X509_getm_notBefore(certificate_), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate_), 3600);
        X509_set_pubkey(certificate_, key_);
        X509_NAME* name = X509_get_subject_name(certificate_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate_, name);
        // Signing comes last because the signature covers all the fields set above.
        X509_sign(certificate_, key_, EVP_sha256());
    }
    ~TestCertificate() {
        X509_free(certificate_);
        EVP_PKEY_free(key_);
    }
    // A copy would free the same key and certificate a second time.
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    X509* certificate() const { return certificate_; }
    EVP_PKEY* key() const { return key_; }

  private:
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
};

class LoopbackHttpServer {
  public:
    explicit LoopbackHttpServer(Responder responder, bool tls = false) : responder_(std::move(responder)) {
        if (tls) {
            context_ = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate(context_, certificate_.certificate());
            SSL_CTX_use_PrivateKey(context_, certificate_.key());
        }
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0 from the zeroed address, so the system picks a free one and servers
        // running side by side do not collide.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On failure port_ stays 0 and no thread is started, which the destructor allows for with
        // joinable().
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 8) != 0) {
            return;
        }
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, when listener_, port_ and context_ are set, since run() uses the listener
        // and the context without a lock.
        thread_ = std::thread([this] { run(); });
    }

    ~LoopbackHttpServer() {
        // The flag must be set before the join, or run() would never end; the listener and the
        // context are released only after the thread is gone.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        ::close(listener_);
        SSL_CTX_free(context_);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }

    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

  private:
    // One connection, plain or TLS.
    class Connection {
      public:
        Connection(int fd, SSL_CTX* context) : fd_(fd) {
            // Three seconds limit each blocking read and write. Set before SSL_accept, they also
            // keep a stalled handshake from hanging the thread.
            timeval limit{3, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
            // Without this, small pieces could be held back and merged, and the peer would not
            // read them apart.
            const int noDelay = 1;
            ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
            if (context == nullptr) {
                ready_ = true;
                return;
            }
            ssl_ = SSL_new(context);
            SSL_set_fd(ssl_, fd_);
            ready_ = SSL_accept(ssl_) == 1;
        }
        ~Connection() {
            if (ssl_ != nullptr) {
                SSL_shutdown(ssl_);
                SSL_free(ssl_);
            }
            ::close(fd_);
            // OpenSSL keeps its errors per thread, and this one thread serves every connection, so
            // leftovers could disturb the next connection's results.
            ERR_clear_error();
        }
        bool ready() const { return ready_; }
        // Both branches return a positive count for data and 0 or less for an end, an error or a
        // timeout, so callers need a single test.
        int read(char* buffer, int length) {
            if (ssl_ != nullptr) {
                return SSL_read(ssl_, buffer, length);
            }
            return static_cast<int>(::recv(fd_, buffer, static_cast<size_t>(length), 0));
        }
        // One call may take only part of the bytes, so it repeats until all are sent. MSG_NOSIGNAL
        // turns a peer that has closed into an error return and not a SIGPIPE that would end the
        // test program.
        bool write(const std::string& bytes) {
            size_t done = 0;
            while (done < bytes.size()) {
                const int left = static_cast<int>(bytes.size() - done);
                const int sent = ssl_ != nullptr
                                     ? SSL_write(ssl_, bytes.data() + done, left)
                                     : static_cast<int>(::send(fd_, bytes.data() + done,
                                                               static_cast<size_t>(left), MSG_NOSIGNAL));
                if (sent <= 0) {
                    return false;
                }
                done += static_cast<size_t>(sent);
            }
            return true;
        }

      private:
        int fd_;
        SSL* ssl_ = nullptr;
        bool ready_ = false;
    };

    void run() {
        while (!stop_) {
            pollfd entry{listener_, POLLIN, 0};
            // Waits at most 20 ms at a time, so an idle server notices stop_ soon and the
            // destructor's join stays short.
            if (::poll(&entry, 1, 20) <= 0) {
                continue;
            }
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            serve(fd);
        }
    }

    // The local Connection owns fd and closes it on every way out, including the early returns.
    void serve(int fd) {
        Connection connection(fd, context_);
        if (!connection.ready()) {
            return;
        }
        std::string request;
        if (!readRequest(connection, request)) {
            return;
        }
        {
            // Recorded before the reply goes out, so a test that has its answer finds the request
            // in requests(). The lock ends with this block, so the responder itself may call
            // requests().
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        const Reply reply = responder_(request);
        if (!reply.bytes.empty()) {
            connection.write(reply.bytes);
        }
        for (const std::string& piece : reply.pieces) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            connection.write(piece);
        }
        while (reply.silent && !stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Reads until the head and the announced body are in; false means the peer ended, failed or
    // stalled first. For "POST /x HTTP/1.0" with "Content-Length: 5", headEnd is 35 and wanted is
    // 35 + 4 + 5 = 44.
    static bool readRequest(Connection& connection, std::string& request) {
        char piece[65536];
        size_t headEnd = std::string::npos;
        size_t wanted = 0;
        for (;;) {
            if (headEnd == std::string::npos) {
                headEnd = request.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    wanted = headEnd + 4 + contentLength(request.substr(0, headEnd));
                }
            }
            if (headEnd != std::string::npos && request.size() >= wanted) {
                return true;
            }
            const int got = connection.read(piece, sizeof(piece));
            if (got <= 0) {
                return false;
            }
            request.append(piece, static_cast<size_t>(got));
        }
    }

    // The name is matched in this exact spelling, and without it the body counts as empty. The 15
    // is the length of "Content-Length:"; strtoul skips the space and stops at the line end.
    static size_t contentLength(const std::string& head) {
        const size_t at = head.find("Content-Length:");
        return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    }

    Responder responder_;
    TestCertificate certificate_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    // Written by the destroying thread and read by the server thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace HttpClientTesting
