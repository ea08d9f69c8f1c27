/*
 * Derives the handshake answer by hashing the client's key with the GUID appended and encoding the
 * digest as text.
 */
#include "webservice/WebSocketAccept.h"

#include <string>

#include "infra/base/Base64.h"
#include "infra/base/CSha1.h"

namespace HttpServer {

std::string ComputeWebSocketAccept(std::string_view key) {
    static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string input(key);
    input.append(kGuid);
    General::Utils::CSha1 sha1;
    sha1.update(input.data(), static_cast<int>(input.size()));
    unsigned char digest[General::Utils::CSha1::kDigestLength];
    sha1.final(digest, sizeof(digest));
    std::string text(static_cast<size_t>(General::Utils::base64EncodeLen(sizeof(digest))), '\0');
    const int written = General::Utils::base64Encode(text.data(), digest, sizeof(digest));
    // Takes off the terminating zero that the encoder counts: a 20-byte digest gives 28 characters
    // and a count of 29. A count of 0 or less yields an empty string.
    text.resize(written > 0 ? static_cast<size_t>(written - 1) : 0);
    return text;
}

}  // namespace HttpServer
