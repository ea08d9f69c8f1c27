#include "webservice/WebSocketAccept.h"

#include <openssl/sha.h>

#include "webservice/PayloadBase64.h"

namespace HttpServer {

std::string ComputeWebSocketAccept(std::string_view key) {
    static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string input(key);
    input.append(kGuid);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    char text[Base64EncodedCapacity(SHA_DIGEST_LENGTH)];
    const size_t used = Base64Encode(digest, SHA_DIGEST_LENGTH, text);
    return std::string(text, used - 1);
}

}  // namespace HttpServer
