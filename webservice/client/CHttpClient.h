#pragma once
// One HTTP request to a device over TCP or TLS on the reactor of network pool 0. The caller's
// callbacks supply the request bytes and take the reply; a 401 challenge is answered once with a
// Digest Authorization added to the caller's own request, and a 302 is followed once over TLS to the
// same host. Every callback runs under the client's lock; after close() none runs any more.
// connect() looks a host name up (within one limit, CGetHostByName::kLimitMs), connects and makes a
// TLS handshake outside the lock, and waits for them; connectLater() does the same on a thread of its
// own, so the component thread never waits for a device: the device requests (record downloads,
// configuration export and import, the video widget settings, the link) connect so. close() and
// stopConnect() never wait for a connect: they stop its lookup and end its handshake, and the last
// connect to leave frees a closed client. A redirect's new connection is made on such a thread too.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "infra/net/CNetHandler.h"
#include "interfaces/IHttpClient.h"
#include "webservice/IHttpSteam.h"
#include "webservice/client/IHttpStatus.h"

namespace General::NetFramework {
class CSslStream;
}

namespace HttpServer {

class CHttpClient final : public Partsdeck::IHttpClient, public General::NetFramework::CNetHandler {
  public:
    static constexpr int kBufferSize = 524288;
    static constexpr int64_t kConnectTimeLimitUs = 5000000;
    static constexpr int64_t kReplyTimeLimitUs = 30000000;

    enum StateNumber : int {
        kUnpacked = 0,
        kUnAuthorized = 1,
        kSendingData = 2,
        kReceivingData = 3,
        kStateCount = 4
    };

    enum ResultCode : int {
        kCodeOk = 0,
        kCodeConnectFailed = 1,
        kCodeUnauthorized = 4,
        kCodeRedirect = 5,
        kCodeBuildFailed = 6,
        kCodeSendFailed = 7,
        kCodeExceptionInReceive = 9,
        kCodeSocketError = 11,
        kCodeReceiveFailed = 13,
    };

    // Registration masks of the reactor.
    static constexpr int kMaskWrite = 0x2;
    static constexpr int kMaskReadExcept = 0x5;
    static constexpr int kMaskWriteExcept = 0x6;
    static constexpr int kMaskAll = 0xf;

    // The bytes taken from the request source and how far they have gone out.
    struct SendBuffer {
        std::vector<char> bytes = std::vector<char>(kBufferSize + 1, 0);
        int filled = 0;
        int sent = 0;
        int taken = 0;
        void reset();
    };

    explicit CHttpClient(int socketType);
    ~CHttpClient() override;

    bool connect(const char* ip, int port) override;
    bool connectLater(const char* ip, int port, const ConnectedCallback* connected) override;
    bool setRequest(const char* user, const char* password, const char* uri, const char* host) override;
    bool setSendCallback(const PrepareCallback* prepare, const SourceCallback* source) override;
    bool setRecvCallback(const SinkCallback* sink, const ResultCallback* result) override;
    bool close() override;
    void stopConnect() override;

    // The connect and reply time limits in microseconds (5 s and 30 s unless changed).
    void setTimeLimits(int64_t connectUs, int64_t replyUs);

    int handle_input(int fd) override;
    int handle_output(int fd) override;
    int handle_exception(int fd) override;
    int handle_input_timeout(int fd) override;
    int handle_output_timeout(int fd) override;
    int64_t handle_timer(int timerId) override;
    int handle_close(General::NetFramework::CNetHandler* handler) override;

    // What the states use; they are called with the lock held.
    IHttpSteam* stream() { return stream_.get(); }
    SendBuffer& sending() { return sending_; }
    void goToState(int number);
    // -1 still connecting, -2 failed, anything else connected.
    int connectStatus();
    int runPrepare();
    // Builds what a reconnect sends ahead of the caller's remaining bytes when a Digest challenge is
    // pending: the device's request line, Host, Authorization and User-Agent lines with the caller's
    // method, then the caller's other header lines; nothing otherwise; negative on failure.
    int buildResendRequest();
    // The request as sent: the client's rebuilt head, then the caller's bytes that follow it.
    int readRequestBytes(int offset, char* buffer, int capacity);
    bool watch(int mask, int64_t limitUs);
    void unwatch(int mask);
    int64_t replyLimit() const { return replyLimitUs_; }
    // While the reply's head is read, its deadline is not moved by what arrives.
    void holdHeadDeadline(int64_t limitUs);
    void releaseHeadDeadline();
    int deliver(const char* data, int length);
    void keepChallenge(const char* data, int length);
    void setRedirectPort(int port) { redirectPort_ = port; }
    // Calls the result callback once; later reports are dropped.
    void report(int progress, int code, const char* text);

  private:
    // Counts a connect in (false when the client is closed or already connecting); connect and
    // connectLater then look up, connect and leave.
    bool beginConnect(const char* ip);
    bool lookUpAndConnect(const std::string& name, int port, const ConnectedCallback& told);
    void leaveConnect();
    // Opens a new stream to the numeric address outside the lock and puts it in place; `told` hears
    // of a success under the lock.
    bool connectTo(const std::string& numeric, int port, const ConnectedCallback& told);
    void reconnect(bool toTls);
    void closeStream();
    void retireStream();
    void onTimeout();
    void armDeadline(int64_t limitUs);
    void refreshDeadline();
    IHttpStatus* currentState();
    bool ownsEvent(int fd);
    int callerSource(int offset, char* buffer, int capacity);
    std::string authorizationLine(const std::string& method, const std::string& uri);

    std::recursive_mutex mutex_;
    int socketType_;
    std::unique_ptr<IHttpSteam> stream_;
    std::vector<std::unique_ptr<IHttpSteam>> retired_;
    int currentNumber_ = kUnpacked;
    std::unique_ptr<IHttpStatus> states_[kStateCount];

    PrepareCallback prepare_;
    SourceCallback source_;
    SinkCallback sink_;
    ResultCallback result_;

    SendBuffer sending_;
    std::string challenge_;
    std::vector<char> request_ = std::vector<char>(kBufferSize + 1, 0);
    int requestLength_ = 0;
    int sourceResume_ = 0;

    std::string user_;
    std::string password_;
    std::string uri_;
    // The "Host:" of an authenticated request: the latest of connect()'s address and setRequest()'s host.
    std::string host_;
    // The address connect() was given, and the numeric address its lookup found: reconnects go
    // there without another lookup, and a verified server must be named by the first.
    std::string address_;
    std::string numericAddress_;
    int port_ = 80;
    int redirectPort_ = 443;
    int lastCode_ = kCodeOk;

    bool challengeAnswered_ = false;
    bool redirected_ = false;
    bool reported_ = false;
    bool closed_ = false;

    // Connects between their first check and their return; the last to leave frees a closed client.
    std::mutex connectingMutex_;
    int connecting_ = 0;
    bool freeOnLeave_ = false;
    bool connected_ = false;  // a connect put its stream in place
    std::atomic<bool> lookupStopped_{false};
    // The TLS stream whose handshake runs outside the lock (close() ends it).
    General::NetFramework::CSslStream* handshaking_ = nullptr;

    int64_t connectLimitUs_ = kConnectTimeLimitUs;
    int64_t replyLimitUs_ = kReplyTimeLimitUs;
    int64_t limitUs_ = 0;
    int64_t deadlineUs_ = 0;
    bool headDeadlineHeld_ = false;
    bool timerArmed_ = false;
    int timerId_ = 0;
    int64_t timerDueUs_ = 0;
};

}  // namespace HttpServer
