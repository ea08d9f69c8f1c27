/*
 * Serves files over HTTP from one thread, which Start launches once the listener is bound. Run
 * accepts a connection and hands it to Serve, which reads the request head, waits out the delay,
 * checks the credentials, asks source_ for the file and sends the reply. PathOfTarget turns the
 * request's target into the name source_ is given. Waits on sockets and on the delay are cut into
 * steps of at most kPollMs with a look at stopping_ between them, so an idle peer does not hold up
 * the destructor's join. The source callbacks run on this thread.
 */
#include "sdkshelf/wirelink/HttpFileService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/HexDigit.h"

namespace Wirelink {

namespace {

constexpr const char* kWebPrefix = "/Onvif/device_service";
constexpr size_t kLongestHead = 8192;
constexpr int kPollMs = 50;
constexpr const char* kRealm = "Login to simulated device";
constexpr const char* kNonce = "5f1c0e7a9b3d4c2e";

std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        return "";
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

// The value of the head's "Authorization: Digest" line; empty when it has none.
std::string DigestLine(const std::string& head) {
    static const std::string kName = "\r\nAuthorization: Digest ";
    const size_t at = head.find(kName);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = at + kName.size();
    return head.substr(start, head.find("\r\n", start) - start);
}

// name=value and name="value" fields, split at commas outside quotes.
std::map<std::string, std::string> DigestFields(const std::string& line) {
    // The text qop=auth, uri="/a,b" gives auth for qop and /a,b for uri, as the comma inside
    // quotes does not split. An unclosed quote takes the rest of the line, and a repeated name
    // keeps its last value.
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == ',')) {
            ++at;
        }
        const size_t equals = line.find('=', at);
        if (equals == std::string::npos) {
            break;
        }
        const std::string name = line.substr(at, equals - at);
        std::string value;
        at = equals + 1;
        if (at < line.size() && line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            value = line.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
            at = close == std::string::npos ? line.size() : close + 1;
        } else {
            const size_t comma = line.find(',', at);
            value = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            at = comma == std::string::npos ? line.size() : comma;
        }
        fields[name] = value;
    }
    return fields;
}

}  // namespace

HttpFileService::~HttpFileService() {
    // The listener is closed after the join because Run polls it until it sees stopping_.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

bool HttpFileService::Start(const std::string& address, int port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        return false;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        return false;
    }
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 || ::listen(listener_, 8) != 0) {
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    // The thread starts last, so Run finds listener_ already set and listening.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void HttpFileService::Run() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) {
            continue;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            Serve(connection);
            ::close(connection);
        }
    }
}

namespace {

std::string Unescaped(const std::string& raw) {
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        const int escaped = platform::EscapedByteAt(raw, i);
        if (escaped >= 0) {
            text += static_cast<char>(escaped);
            i += 2;
        } else {
            text += raw[i];
        }
    }
    return text;
}

}  // namespace

std::string HttpFileService::PathOfTarget(const std::string& target) {
    // For /Onvif/device_service/LoadFile?filename=/a%20b&x=1 the prefix comes off, /LoadFile is
    // left, and the result is /a b. The target is cut at ? and & before unescaping, so an escaped
    // %3F or %26 stays part of the name.
    const size_t query = target.find('?');
    std::string path = Unescaped(target.substr(0, query));
    const std::string prefix = kWebPrefix;
    if (path.compare(0, prefix.size(), prefix) == 0) {
        path.erase(0, prefix.size());
    }
    // The web interface's file loader names the file in its query: "/LoadFile?filename=<path>".
    static const std::string kLoader = "/LoadFile";
    static const std::string kName = "filename=";
    if (path == kLoader && query != std::string::npos &&
        target.compare(query + 1, kName.size(), kName) == 0) {
        const size_t start = query + 1 + kName.size();
        return Unescaped(target.substr(start, target.find('&', start) - start));
    }
    return path;
}

bool HttpFileService::Authorised(const std::string& head, const std::string& target) const {
    if (!passwords_) {
        return true;
    }
    // A field the request lacks reads as an empty string, so a head with no Digest line fails the
    // realm comparison below.
    std::map<std::string, std::string> fields = DigestFields(DigestLine(head));
    const std::optional<std::string> password = passwords_(fields["username"]);
    // The answer is for this request's target (its leading "/" aside).
    const auto bare = [](const std::string& path) {
        // For an empty or all-slash path the search gives npos; min turns that into size(), so
        // substr gives an empty string instead of throwing.
        return path.substr(std::min(path.find_first_not_of('/'), path.size()));
    };
    if (!password || fields["realm"] != kRealm || fields["nonce"] != kNonce || fields["qop"] != "auth" ||
        bare(fields["uri"]) != bare(target)) {
        return false;
    }
    const std::string ha1 = Md5Hex(fields["username"] + ":" + kRealm + ":" + *password);
    // Hashes the uri as the client spelled it, since the client's answer covers that spelling;
    // bare serves only the comparison with the target.
    const std::string ha2 = Md5Hex("GET:" + fields["uri"]);
    const std::string expected =
        Md5Hex(ha1 + ":" + kNonce + ":" + fields["nc"] + ":" + fields["cnonce"] + ":auth:" + ha2);
    // Md5Hex gives an empty string on failure; without the first test a request lacking a response
    // would then match it.
    return !expected.empty() && fields["response"] == expected;
}

void HttpFileService::Delay(std::chrono::steady_clock::time_point since) const {
    if (!delay_) {
        return;
    }
    while (!stopping_) {
        // The delay is asked for again at each step, so lowering it shortens a wait already begun.
        // With 120 ms and a request at 0, the sleeps are about 50, 50 and 20 ms.
        const auto until = since + std::chrono::milliseconds(delay_());
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            return;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(kPollMs)));
    }
}

// Reads the request head, answers it whole and ends the connection (HTTP/1.0 style).
void HttpFileService::Serve(int connection) {
    std::string head;
    char buffer[1024];
    // Ends at the blank line, or once 8192 bytes have come without one; the last read can carry
    // the head past that by up to 1023 bytes.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kLongestHead && !stopping_) {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) {
            continue;
        }
        const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            return;
        }
        head.append(buffer, static_cast<size_t>(got));
    }
    Delay(std::chrono::steady_clock::now());
    std::vector<uint8_t> body;
    std::string status = "404 Not Found";
    std::string challenge;
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t space = line.find(' ');
    // GET /a HTTP/1.0 has spaces at 3 and 6, so the target is the 2 characters from position 4. A
    // line without a second space gives an empty target and ends as 404.
    const size_t second = space == std::string::npos ? std::string::npos : line.find(' ', space + 1);
    const std::string target = second == std::string::npos ? "" : line.substr(space + 1, second - space - 1);
    // Credentials are checked before source_ is asked, so a refused request gets the same 401
    // whether or not the file exists, with an empty body.
    if (line.compare(0, 4, "GET ") == 0 && second != std::string::npos && !Authorised(head, target)) {
        status = "401 Unauthorized";
        challenge = std::string("WWW-Authenticate: Digest realm=\"") + kRealm + "\", qop=\"auth\", nonce=\"" +
                    kNonce + "\"\r\n";
    } else if (line.compare(0, 4, "GET ") == 0 && second != std::string::npos &&
               source_(PathOfTarget(target), body)) {
        status = "200 OK";
    }
    const std::string reply =
        "HTTP/1.0 " + status + "\r\n" + challenge +
        "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n";
    std::vector<uint8_t> bytes(reply.begin(), reply.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    size_t sent = 0;
    while (sent < bytes.size() && !stopping_) {
        pollfd waiting{connection, POLLOUT, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) {
            continue;
        }
        // send may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL makes
        // a closed peer an error return here, where otherwise SIGPIPE could end the process.
        const ssize_t put = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) {
            return;
        }
        sent += static_cast<size_t>(put);
    }
    ::shutdown(connection, SHUT_WR);
}

}  // namespace Wirelink
