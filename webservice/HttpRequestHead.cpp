/*
 * Works on raw HTTP bytes without keeping anything between calls: it finds where a request ends,
 * reads its headers, and decides whether the request is admitted and is a proper WebSocket
 * handshake. MeasureRequest relies on FindRequestHeadEnd for the head and on the headers for the
 * body. Header lookups go through ForEachHeader, which stops at the first match, so the first of
 * several equal headers counts. AdmitRequest combines the Host and Origin checks, both built on
 * the same loopback test.
 */
#include "webservice/HttpRequestHead.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cstring>

#include "webservice/PayloadBase64.h"

namespace HttpServer {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for a negative char, which a byte above 127 can
        // be.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Calls visit(name, value) for every well-formed header line; visit returns true to stop.
template <class Visit>
void ForEachHeader(std::string_view request, Visit visit) {
    // The first line is the request line and is not visited. The test for position 0 keeps the
    // look at the preceding byte inside the text.
    size_t lineEnd = request.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd == 0 || request[lineEnd - 1] != '\r') {
        return;
    }
    size_t start = lineEnd + 1;
    while (start < request.size()) {
        size_t end = request.find('\n', start);
        const bool lastLine = end == std::string_view::npos;
        std::string_view line = request.substr(start, lastLine ? std::string_view::npos : end - start);
        // The empty line ends the head, so body bytes after it are not taken for headers.
        if (line == "\r") {
            return;
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            // Splits at the first ": " only, so "Host: localhost:8080" gives "Host" and
            // "localhost:8080", and later separators stay in the value.
            const size_t separator = line.find(": ");
            if (separator != std::string_view::npos &&
                visit(line.substr(0, separator), line.substr(separator + 2))) {
                return;
            }
        }
        if (lastLine) {
            return;
        }
        start = end + 1;
    }
}

bool IsLoopbackName(std::string_view name) {
    if (EqualsIgnoreCase(name, "localhost")) {
        return true;
    }
    if (name == "[::1]") {
        return true;
    }
    // inet_pton needs a terminated string, which a view does not promise, hence the copy. It takes
    // only the full four-part form, so "127.1" fails.
    const std::string text(name);
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return false;
    }
    return (ntohl(address.s_addr) >> 24) == 127;
}

// An IPv4 literal in 10/8, 172.16/12, 192.168/16 or the link-local 169.254/16.
bool IsPrivateIPv4(std::string_view name) {
    const std::string text(name);
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return false;
    }
    const uint32_t value = ntohl(address.s_addr);
    return (value >> 24) == 10 || (value >> 20) == ((172u << 4) | 1) ||
           (value >> 16) == ((192u << 8) | 168) || (value >> 16) == ((169u << 8) | 254);
}

// A bracketed IPv6 literal that is loopback, unique-local (fc00::/7) or link-local (fe80::/10).
bool IsLocalIPv6(std::string_view name) {
    if (name.size() < 3 || name.front() != '[' || name.back() != ']') {
        return false;
    }
    std::string text(name.substr(1, name.size() - 2));
    // inet_pton takes no zone, so "fe80::1%eth0" is cut to "fe80::1" first.
    const size_t zone = text.find('%');
    if (zone != std::string::npos) {
        text.resize(zone);
    }
    in6_addr address{};
    if (inet_pton(AF_INET6, text.c_str(), &address) != 1) {
        return false;
    }
    const uint8_t* bytes = address.s6_addr;
    const bool loopback = IN6_IS_ADDR_LOOPBACK(&address);
    // The mask 0xFE ignores the lowest bit, so first bytes fc and fd both pass. For fe80::/10 only
    // the top two bits of the second byte count, so 80 to bf pass.
    return loopback || (bytes[0] & 0xFE) == 0xFC || (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80);
}

// The host of an origin "scheme://host[:port]", or nothing when the text has no such form.
std::optional<std::string_view> OriginHost(std::string_view origin) {
    const size_t scheme = origin.find("://");
    if (scheme == std::string_view::npos || scheme == 0) {
        return std::nullopt;
    }
    std::string_view host = origin.substr(scheme + 3);
    // An origin has neither a path nor a user part, so text with either yields no host.
    if (host.find('/') != std::string_view::npos || host.find('@') != std::string_view::npos) {
        return std::nullopt;
    }
    const size_t bracket = host.rfind(']');
    const size_t colon = host.rfind(':');
    // A colon starts the port only behind the bracket: "[::1]:8080" becomes "[::1]", while a plain
    // "[::1]" keeps its own colons.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = host.substr(0, colon);
    }
    if (host.empty()) {
        return std::nullopt;
    }
    return host;
}

bool IsLocalOrigin(std::string_view origin) {
    // The origin "null" has no "://", so it yields no host and is not local.
    const auto host = OriginHost(origin);
    return host && (IsLoopbackName(*host) || IsPrivateIPv4(*host) || IsLocalIPv6(*host));
}

// A comma-separated header value lists the token (compared without regard to letter case).
bool ContainsToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        // On the last entry comma is npos and substr takes the rest. "h2c, WebSocket" matches in
        // the second round, once the blank is trimmed.
        if (EqualsIgnoreCase(Trim(list.substr(0, comma)), token)) {
            return true;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    return false;
}

// The base64 text of exactly 16 bytes: 22 characters of the alphabet, "==", and the one text that
// encoding those bytes gives (the bits after the last byte are zero).
bool IsSixteenByteKey(std::string_view key) {
    // 16 bytes are 128 bits, while 22 characters carry 132, so the last character has four spare
    // bits. Keys ending in "A==" and "B==" can stand for the same bytes; encoding again below
    // accepts only the first.
    if (key.size() != 24 || key.substr(22) != "==" || Base64AlphabetPrefix(key.data(), key.size()) != 22) {
        return false;
    }
    const std::string bytes = Base64Decode(key);
    if (bytes.size() != 16) {
        return false;
    }
    char again[Base64EncodedCapacity(16)];
    Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), again);
    // The buffer is not taken as terminated, so the view is given its length of 24.
    return key == std::string_view(again, 24);
}

}  // namespace

// Null, empty text, a missing header and an empty value all give "". The value is not trimmed, so
// a trailing blank stays and fails the later check for 24 characters.
std::string ParseWebSocketKey(const char* request) {
    if (request == nullptr || request[0] == '\0') {
        return "";
    }
    std::string key;
    ForEachHeader(std::string_view(request), [&key](std::string_view name, std::string_view value) {
        if (!EqualsIgnoreCase(name, "Sec-WebSocket-Key")) {
            return false;
        }
        key = std::string(value);
        return true;
    });
    return key;
}

std::optional<std::string> FindHeaderValue(std::string_view request, std::string_view name) {
    std::optional<std::string> found;
    ForEachHeader(request, [&](std::string_view lineName, std::string_view value) {
        if (!EqualsIgnoreCase(lineName, name)) {
            return false;
        }
        found = std::string(Trim(value));
        return true;
    });
    return found;
}

bool IsLoopbackHostForPort(std::string_view host, int port) {
    std::string_view name = host;
    int hostPort = 80;
    const size_t colon = host.rfind(':');
    const size_t bracket = host.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        name = host.substr(0, colon);
        std::string_view digits = host.substr(colon + 1);
        if (digits.empty()) {
            return false;
        }
        // The whole rest must be a number: "80a" stops early and "99999999999" is out of range,
        // and both are refused.
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hostPort);
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return false;
        }
    }
    return hostPort == port && IsLoopbackName(name);
}

bool IsAllowedOrigin(const std::optional<std::string>& origin, const std::vector<std::string>& allowed) {
    if (!origin) {
        // Any entry in the list, even "*", makes a request without Origin fail.
        return allowed.empty();
    }
    // Comes before the list, so the list can admit further origins but cannot shut out local ones.
    if (IsLocalOrigin(*origin)) {
        return true;
    }
    for (const std::string& candidate : allowed) {
        if (candidate == "*" || EqualsIgnoreCase(*origin, candidate)) {
            return true;
        }
    }
    return false;
}

// Narrower than IsLocalOrigin: private and link-local addresses do not count.
bool IsLoopbackOrigin(std::string_view origin) {
    const auto host = OriginHost(origin);
    return host && IsLoopbackName(*host);
}

bool AdmitRequest(std::string_view head, int servicePort, const std::vector<std::string>& allowedOrigins) {
    const auto host = FindHeaderValue(head, "Host");
    if (!host || !IsLoopbackHostForPort(*host, servicePort)) {
        return false;
    }
    return IsAllowedOrigin(FindHeaderValue(head, "Origin"), allowedOrigins);
}

// The version comes last, so VersionUnsupported means that the method and the key were already
// good.
HandshakeCheck CheckWebSocketHandshake(std::string_view head, std::string_view key) {
    if (head.substr(0, 4) != "GET ") {
        return HandshakeCheck::BadRequest;
    }
    if (!IsSixteenByteKey(key)) {
        return HandshakeCheck::BadRequest;
    }
    const auto version = FindHeaderValue(head, "Sec-WebSocket-Version");
    if (!version || *version != "13") {
        return HandshakeCheck::VersionUnsupported;
    }
    return HandshakeCheck::Ok;
}

bool AsksForWebSocket(std::string_view head) {
    // Tests whether the header is there, not what it holds, which the "" of ParseWebSocketKey
    // could not tell.
    if (FindHeaderValue(head, "Sec-WebSocket-Key")) {
        return true;
    }
    const auto upgrade = FindHeaderValue(head, "Upgrade");
    return upgrade && ContainsToken(*upgrade, "websocket");
}

// A carriage return without its line feed ends the count, also when it is the last byte received.
// "\r\n\n\rX" gives 3.
size_t LeadingBlankLines(std::string_view received) {
    size_t blank = 0;
    for (;;) {
        if (blank < received.size() && received[blank] == '\n') {
            blank += 1;
        } else if (blank + 1 < received.size() && received[blank] == '\r' && received[blank + 1] == '\n') {
            blank += 2;
        } else {
            return blank;
        }
    }
}

// Looks only at line ends and is done when one follows directly on the previous one. In "GET /
// HTTP/1.1\r\n\r\n" the second line starts at 16 and its content ends at 16, so the length is 18.
// Bytes that begin with an empty line are Complete at once; LeadingBlankLines counts those.
RequestHeadEnd FindRequestHeadEnd(std::string_view received) {
    RequestHeadEnd end;
    size_t lineStart = 0;
    bool bare = false;
    for (size_t at = received.find_first_of("\r\n"); at != std::string_view::npos;
         at = received.find_first_of("\r\n", at + 1)) {
        if (received[at] == '\r') {
            if (at + 1 == received.size()) {
                return end;  // its line feed may be on its way
            }
            if (received[at + 1] != '\n') {
                end.status = RequestHeadEnd::Status::LoneCarriageReturn;
                return end;
            }
            // The pair is handled when the scan reaches its line feed.
            continue;
        }
        const bool crlf = at > 0 && received[at - 1] == '\r';
        // Once set it stays set, and the closing empty line counts too.
        bare = bare || !crlf;
        const size_t contentEnd = crlf ? at - 1 : at;
        if (contentEnd == lineStart) {
            end.status = RequestHeadEnd::Status::Complete;
            end.length = at + 1;
            end.bareLineFeeds = bare;
            return end;
        }
        lineStart = at + 1;
    }
    return end;
}

std::string WithCrlfLineEnds(std::string_view head) {
    std::string text;
    text.reserve(head.size() + head.size() / 16);
    for (size_t i = 0; i < head.size(); ++i) {
        // Existing pairs pass unchanged: "a\nb\r\n" becomes "a\r\nb\r\n".
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) {
            text.push_back('\r');
        }
        text.push_back(head[i]);
    }
    return text;
}

RequestExtent MeasureRequest(std::string_view received, size_t maxHeadBytes, size_t maxBodyBytes) {
    RequestExtent extent;
    // The scan sees at most maxHeadBytes, so a longer head looks incomplete here and the size test
    // below turns that into HeadTooLarge. A head of exactly maxHeadBytes still passes.
    const RequestHeadEnd end = FindRequestHeadEnd(received.substr(0, maxHeadBytes));
    if (end.status == RequestHeadEnd::Status::LoneCarriageReturn) {
        extent.status = RequestExtent::Status::BadRequest;
        return extent;
    }
    if (end.status == RequestHeadEnd::Status::Incomplete) {
        if (received.size() >= maxHeadBytes) {
            extent.status = RequestExtent::Status::HeadTooLarge;
        }
        return extent;
    }
    extent.headLength = end.length;
    extent.bareLineFeeds = end.bareLineFeeds;
    const std::string_view head = received.substr(0, extent.headLength);
    size_t bodyLength = 0;
    // A body is measured by Content-Length alone, so a request with any transfer coding is
    // refused.
    if (FindHeaderValue(head, "Transfer-Encoding")) {
        extent.status = RequestExtent::Status::BadRequest;
        return extent;
    }
    if (const auto length = FindHeaderValue(head, "Content-Length")) {
        const char* first = length->data();
        const char* last = first + length->size();
        auto [stop, error] = std::from_chars(first, last, bodyLength);
        // The value must be digits to its end: "", "-5", "12a" and a number too large for size_t
        // are all refused.
        if (length->empty() || error != std::errc() || stop != last) {
            extent.status = RequestExtent::Status::BadRequest;
            return extent;
        }
        // Decided from the head alone, before waiting for any of the body.
        if (bodyLength > maxBodyBytes) {
            extent.status = RequestExtent::Status::BodyTooLarge;
            return extent;
        }
    }
    // The head lies within the received bytes, so the subtraction cannot wrap, whereas a sum with
    // the announced length might. Until the body is whole, headLength is set and totalLength stays
    // 0.
    if (received.size() - extent.headLength < bodyLength) {
        return extent;
    }
    // Bytes past this belong to what follows: a 60-byte head and a 5-byte body in 70 received
    // bytes give 65 and leave 5.
    extent.totalLength = extent.headLength + bodyLength;
    extent.status = RequestExtent::Status::Complete;
    return extent;
}

}  // namespace HttpServer
