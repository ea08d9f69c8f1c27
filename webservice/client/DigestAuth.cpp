/*
 * Calculates Digest answers and picks single values out of raw reply text. ChallengeField supplies
 * the realm and nonce, MakeClientNonce the client's share, and DigestResponse hashes them with the
 * credentials. The functions share no state, and the readers answer unusable input with a fallback
 * value instead of an error.
 */
#include "webservice/client/DigestAuth.h"

#include <openssl/rand.h>

#include <cstdlib>
#include <initializer_list>

#include "infra/base/CMd5.h"

namespace HttpServer {
namespace {

constexpr int kDefaultTlsPort = 443;

std::string Md5Hex(std::string_view text) {
    General::Utils::CMd5 md5;
    md5.update(text.data(), static_cast<int>(text.size()));
    // An MD5 digest is 16 bytes, hence 32 hexadecimal digits.
    std::string digest(32, '0');
    md5.hex(digest.data());
    return digest;
}

std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    // A flag rather than a test for empty text, so that an empty part keeps its colon: "", "b"
    // gives ":b".
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) {
            text += ':';
        }
        first = false;
        text.append(part.data(), part.size());
    }
    return text;
}

}  // namespace

std::string DigestResponse(std::string_view method, std::string_view user, std::string_view password,
                           std::string_view uri, std::string_view realm, std::string_view nonce,
                           std::string_view cnonce) {
    const std::string ha1 = Md5Hex(Joined({user, realm, password}));
    const std::string ha2 = Md5Hex(Joined({method, uri}));
    // The count and cnonce hashed here must be the same texts the Authorization line carries, or
    // the device arrives at another hash.
    return Md5Hex(Joined({ha1, nonce, kDigestNonceCount, cnonce, "auth", ha2}));
}

std::string MakeClientNonce() {
    unsigned char bytes[8];
    // RAND_bytes returns 1 on success; otherwise the bytes must not be used.
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) {
        return "";
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string nonce;
    for (unsigned char byte : bytes) {
        // High half first: 0xa7 becomes "a7", so 8 bytes give 16 digits.
        nonce += kHex[byte >> 4];
        nonce += kHex[byte & 0x0f];
    }
    return nonce;
}

std::string ChallengeField(std::string_view challenge, std::string_view name) {
    const size_t at = challenge.find(name);
    if (at == std::string_view::npos) {
        return "";
    }
    // In realm="cam" the name is at 0 and 5 long, so the value starts at 7, past the equals sign
    // and the quote.
    const size_t start = at + name.size() + 2;
    if (start >= challenge.size()) {
        return "";
    }
    const size_t end = challenge.find('"', start);
    return std::string(
        challenge.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

int ParseStatusCode(std::string_view reply) {
    constexpr int kUnreadable = 500;
    const size_t first = reply.find(' ');
    if (first == std::string_view::npos || first + 1 >= reply.size()) {
        return kUnreadable;
    }
    const size_t second = reply.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return kUnreadable;
    }
    // In "HTTP/1.1 404 Not Found" the blanks are at 8 and 12, which leaves the 3 characters from
    // 9.
    const std::string_view number = reply.substr(first + 1, second - first - 1);
    if (number.size() > 3) {
        return kUnreadable;
    }
    return std::atoi(std::string(number).c_str());
}

int RedirectPort(std::string_view reply) {
    constexpr std::string_view kScheme = "https://";
    const size_t at = reply.find(kScheme);
    if (at == std::string_view::npos) {
        return kDefaultTlsPort;
    }
    std::string_view host = reply.substr(at + kScheme.size());
    // Cutting at the slash or line end keeps colons of the path and of later header lines out of
    // the search.
    host = host.substr(0, host.find_first_of("/\r\n"));
    // A bracketed IPv6 literal holds colons of its own; the port follows the closing bracket.
    const size_t searchFrom = host.starts_with('[') ? host.find(']') : 0;
    // For "[::1]:8443" the bracket is at 4 and the colon found is at 5, which gives 8443. A
    // bracket that never closes counts as no port.
    const size_t colon =
        searchFrom == std::string_view::npos ? std::string_view::npos : host.find(':', searchFrom);
    if (colon == std::string_view::npos) {
        return kDefaultTlsPort;
    }
    const int port = std::atoi(std::string(host.substr(colon + 1)).c_str());
    // atoi gives 0 for text without a number, so that falls back to 443 as well.
    return port > 0 && port <= 65535 ? port : kDefaultTlsPort;
}

}  // namespace HttpServer
