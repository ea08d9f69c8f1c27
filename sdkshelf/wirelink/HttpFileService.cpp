#include "sdkshelf/wirelink/HttpFileService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/HexDigit.h"

namespace Wirelink {

namespace {

constexpr const char* kWebPrefix = "/Onvif/device_service";
constexpr size_t kLongestHead = 8192;
constexpr int kPollMs = 50;

}  // namespace

HttpFileService::~HttpFileService() {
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

std::string HttpFileService::PathOfTarget(const std::string& target) {
    const std::string raw = target.substr(0, target.find('?'));
    std::string path;
    for (size_t i = 0; i < raw.size(); ++i) {
        const int escaped = platform::EscapedByteAt(raw, i);
        if (escaped >= 0) {
            path += static_cast<char>(escaped);
            i += 2;
        } else {
            path += raw[i];
        }
    }
    const std::string prefix = kWebPrefix;
    if (path.compare(0, prefix.size(), prefix) == 0) {
        path.erase(0, prefix.size());
    }
    return path;
}

// Reads the request head, answers it whole and ends the connection (HTTP/1.0 style).
void HttpFileService::Serve(int connection) {
    std::string head;
    char buffer[1024];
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
    std::vector<uint8_t> body;
    std::string status = "404 Not Found";
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t space = line.find(' ');
    const size_t second = space == std::string::npos ? std::string::npos : line.find(' ', space + 1);
    if (line.compare(0, 4, "GET ") == 0 && second != std::string::npos &&
        source_(PathOfTarget(line.substr(space + 1, second - space - 1)), body)) {
        status = "200 OK";
    }
    const std::string reply = "HTTP/1.0 " + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n";
    std::vector<uint8_t> bytes(reply.begin(), reply.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    size_t sent = 0;
    while (sent < bytes.size() && !stopping_) {
        pollfd waiting{connection, POLLOUT, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) {
            continue;
        }
        const ssize_t put = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) {
            return;
        }
        sent += static_cast<size_t>(put);
    }
    ::shutdown(connection, SHUT_WR);
}

}  // namespace Wirelink
