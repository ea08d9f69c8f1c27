// Fuzz target: any bytes as a device's reply to the HTTP client: the status number, the Digest
// challenge fields and the answer made from them, and the port of a redirect to https; then the same
// bytes as the reply a loopback device sends to a real client request, read by the client's reply
// framing (its header collection, the status it finds, the sink, a challenge answered once). The
// request must end with one result within its time limits. A redirect is not followed here: its
// port is the reply's own, and the client would knock on any local port.
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "infra/net/CNetThread.h"
#include "webservice/client/CHttpClient.h"
#include "webservice/client/DigestAuth.h"
#include "webservice/client/tests/ClientCaller.h"
#include "webservice/client/tests/LoopbackHttpServer.h"

namespace {

// The device of the whole run: every request gets the current reply. It lives as long as the
// process, as the reactor's threads do.
class ReplyingDevice {
  public:
    ReplyingDevice()
        : server_([this](const std::string&) {
              std::lock_guard<std::mutex> lock(mutex_);
              return HttpClientTesting::Reply{reply_};
          }) {}
    void Set(const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = reply;
    }
    int port() const { return server_.port(); }

  private:
    std::mutex mutex_;
    std::string reply_;
    HttpClientTesting::LoopbackHttpServer server_;
};

void StopReactor() {
    General::NetFramework::CNetThread::DestroyThreadPool();
}

void RunClient(const std::string& reply) {
    // The reactor ends before the objects its threads use are destroyed at exit.
    static const int pool = [] {
        const int started = General::NetFramework::CNetThread::CreateThreadPool(2, false);
        std::atexit(StopReactor);
        return started;
    }();
    static ReplyingDevice* device = new ReplyingDevice;
    (void)pool;
    device->Set(reply);
    HttpClientTesting::Caller caller("GET /cgi-bin/magicBox.cgi?action=getSystemInfo HTTP/1.0\r\n\r\n");
    auto* client = new HttpServer::CHttpClient(0);
    client->setTimeLimits(2000000, 2000000);
    caller.attach(*client);
    client->setRequest("admin", "secret", "cgi-bin/magicBox.cgi?action=getSystemInfo", "127.0.0.1");
    if (client->connect("127.0.0.1", device->port())) {
        if (!caller.waitResult(std::chrono::seconds(30)).has_value()) {
            __builtin_trap();  // the request never ended
        }
    }
    client->close();  // the reactor deletes it
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    // At most three characters are read as the number ("-12" reads as -12, a status no branch takes).
    const int status = HttpServer::ParseStatusCode(reply);
    if (status < -99 || status > 999) {
        __builtin_trap();
    }
    const std::string realm = HttpServer::ChallengeField(reply, "realm");
    const std::string nonce = HttpServer::ChallengeField(reply, "nonce");
    HttpServer::ChallengeField(reply, "qop");
    HttpServer::ChallengeField(reply, "opaque");
    const std::string answer =
        HttpServer::DigestResponse("GET", "admin", "secret", "/cgi-bin/x", realm, nonce, "0a1b2c3d4e5f6a7b");
    if (answer.size() != 32) {
        __builtin_trap();
    }
    for (const char c : answer) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) {
            __builtin_trap();
        }
    }
    const int port = HttpServer::RedirectPort(reply);
    if (port < 1 || port > 65535) {
        __builtin_trap();
    }
    if (status != 302) {
        RunClient(std::string(reply));
    }
    return 0;
}
