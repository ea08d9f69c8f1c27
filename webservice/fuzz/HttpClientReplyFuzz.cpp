// Fuzz target: any bytes as a device's reply to the HTTP client: the status number, the Digest
// challenge fields and the answer made from them, and the port of a redirect to https.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "webservice/client/DigestAuth.h"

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
    return 0;
}
