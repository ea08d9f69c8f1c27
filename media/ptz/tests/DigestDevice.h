#pragma once
// A device web interface on loopback for the device web requests: it asks every request without
// valid Digest credentials for them and checks the answer as a server does (the response from the
// request's own method and the Authorization's uri, which must name the request's target); an
// accepted request is kept and answered by the test's reply function.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "webservice/client/DigestAuth.h"
#include "webservice/client/tests/ClientCaller.h"
#include "webservice/client/tests/LoopbackHttpServer.h"

namespace DeviceWebTesting {

class DigestDevice {
  public:
    using Answer = std::function<HttpClientTesting::Reply(const std::string& request)>;

    DigestDevice(std::string user, std::string password, Answer answer = {})
        : user_(std::move(user)), password_(std::move(password)), answer_(std::move(answer)) {}

    HttpClientTesting::Reply operator()(const std::string& request) {
        if (Accepts(request)) {
            const std::string line = request.substr(0, request.find("\r\n"));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                accepted_.push_back(line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1));
                bodies_.push_back(request.substr(request.find("\r\n\r\n") + 4));
            }
            return answer_ ? answer_(request) : HttpClientTesting::Reply{HttpClientTesting::OkReply("OK")};
        }
        ++challenges_;
        return {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"" + std::string(kRealm) +
                "\", qop=\"auth\", nonce=\"" + Nonce() + "\"\r\nContent-Length: 0\r\n\r\n"};
    }

    // The targets of the accepted requests and their bodies.
    std::vector<std::string> Accepted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return accepted_;
    }
    std::vector<std::string> Bodies() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_;
    }
    int Challenges() const { return challenges_; }

    static constexpr const char* kRealm = "Login to 4L0A5D";

  private:
    std::string Nonce() const { return "5eed" + std::to_string(challenges_.load()); }

    bool Accepts(const std::string& request) const {
        const size_t at = request.find("\r\nAuthorization: Digest ");
        if (at == std::string::npos) {
            return false;
        }
        const std::string line = request.substr(at + 24, request.find("\r\n", at + 2) - at - 24);
        std::map<std::string, std::string> fields;
        const std::regex field(R"re((\w+)=(?:"([^"]*)"|([^,\r]*)))re");
        for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it) {
            fields[(*it)[1]] = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
        }
        const std::string requestLine = request.substr(0, request.find("\r\n"));
        const std::string method = requestLine.substr(0, requestLine.find(' '));
        const std::string target =
            requestLine.substr(method.size() + 1, requestLine.rfind(' ') - method.size() - 1);
        return fields["username"] == user_ && fields["realm"] == kRealm && fields["nonce"] == Nonce() &&
               fields["qop"] == "auth" && fields["nc"] == "00000001" && "/" + fields["uri"] == target &&
               fields["response"] == HttpServer::DigestResponse(method, user_, password_, fields["uri"],
                                                                kRealm, fields["nonce"], fields["cnonce"]);
    }

    std::string user_;
    std::string password_;
    Answer answer_;
    std::atomic<int> challenges_{0};
    std::mutex mutex_;
    std::vector<std::string> accepted_;
    std::vector<std::string> bodies_;
};

}  // namespace DeviceWebTesting
