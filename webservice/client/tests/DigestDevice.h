#pragma once
// A device's Digest authentication as loopback servers of the client tests play it: the fields of an
// Authorization header, the line the client writes for them, and a responder that challenges a
// request without valid credentials and answers one with them.
#include <atomic>
#include <map>
#include <string>

#include "webservice/client/DigestAuth.h"
#include "webservice/client/tests/ClientCaller.h"
#include "webservice/client/tests/LoopbackHttpServer.h"

namespace HttpClientTesting {

// The fields of a Digest Authorization header; empty without one.
inline std::map<std::string, std::string> AuthorizationFields(const std::string& request) {
    std::map<std::string, std::string> fields;
    const size_t at = request.find("\r\nAuthorization: Digest ");
    if (at == std::string::npos) {
        return fields;
    }
    const std::string line = request.substr(at + 24, request.find("\r\n", at + 2) - at - 24);
    size_t position = 0;
    while (position < line.size()) {
        const size_t equals = line.find('=', position);
        if (equals == std::string::npos) {
            break;
        }
        std::string name = line.substr(position, equals - position);
        std::string value;
        size_t next = equals + 1;
        if (next < line.size() && line[next] == '"') {
            const size_t close = line.find('"', next + 1);
            value = line.substr(next + 1, close - next - 1);
            next = close + 1;
        } else {
            const size_t comma = line.find(',', next);
            value = line.substr(next, comma == std::string::npos ? std::string::npos : comma - next);
            next = comma == std::string::npos ? line.size() : comma;
        }
        fields[name] = value;
        position = line.find_first_not_of(", ", next);
        if (position == std::string::npos) {
            break;
        }
    }
    return fields;
}

// The Authorization line the client writes for these fields, in its field order.
inline std::string AuthorizationLine(const std::map<std::string, std::string>& fields) {
    const auto field = [&fields](const char* name) {
        auto found = fields.find(name);
        return found == fields.end() ? std::string("?") : found->second;
    };
    return "Authorization: Digest username=\"" + field("username") + "\", realm=\"" + field("realm") +
           "\", nonce=\"" + field("nonce") + "\", uri=\"" + field("uri") + "\", response=\"" +
           field("response") + "\", qop=auth, nc=00000001, cnonce=\"" + field("cnonce") + "\"\r\n";
}

// A device that asks for Digest credentials and checks them as a server does: the response is
// computed from the request's own method and the Authorization's uri.
class DigestDevice {
  public:
    explicit DigestDevice(std::string password, std::string body = "configuration saved")
        : password_(std::move(password)), body_(std::move(body)) {}

    Reply operator()(const std::string& request) {
        const auto fields = AuthorizationFields(request);
        if (!fields.empty() && accepts(request, fields)) {
            return {OkReply(body_)};
        }
        ++issued_;
        return {"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"" + std::string(kRealm) +
                "\", qop=\"auth\", nonce=\"" + nonce() + "\"\r\nContent-Length: 0\r\n\r\n"};
    }

    static constexpr const char* kRealm = "Login to 4L0A5D";
    std::string nonce() const { return "c0ffee" + std::to_string(issued_); }

  private:
    bool accepts(const std::string& request, const std::map<std::string, std::string>& fields) const {
        const std::string method = request.substr(0, request.find(' '));
        const auto field = [&fields](const char* name) {
            auto found = fields.find(name);
            return found == fields.end() ? std::string() : found->second;
        };
        return field("nonce") == nonce() && field("realm") == kRealm && field("nc") == "00000001" &&
               field("qop") == "auth" &&
               field("response") == HttpServer::DigestResponse(method, field("username"), password_,
                                                               field("uri"), kRealm, field("nonce"),
                                                               field("cnonce"));
    }

    std::string password_;
    std::string body_;
    std::atomic<int> issued_{0};
};

}  // namespace HttpClientTesting
