#include "webservice/HttpRequestHead.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cstring>

namespace HttpServer {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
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
    size_t lineEnd = request.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd == 0 || request[lineEnd - 1] != '\r') {
        return;
    }
    size_t start = lineEnd + 1;
    while (start < request.size()) {
        size_t end = request.find('\n', start);
        const bool lastLine = end == std::string_view::npos;
        std::string_view line = request.substr(start, lastLine ? std::string_view::npos : end - start);
        if (line == "\r") {
            return;
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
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
    const std::string text(name);
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return false;
    }
    return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

std::string ParseWebSocketKey(const char* request) {
    if (request == nullptr || request[0] == '\0') {
        return "";
    }
    std::string key;
    ForEachHeader(std::string_view(request), [&key](std::string_view name, std::string_view value) {
        if (name != "Sec-WebSocket-Key") {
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
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hostPort);
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return false;
        }
    }
    return hostPort == port && IsLoopbackName(name);
}

bool IsAllowedOrigin(const std::optional<std::string>& origin, const std::vector<std::string>& allowed) {
    if (allowed.empty()) {
        return true;
    }
    if (!origin) {
        return false;
    }
    for (const std::string& candidate : allowed) {
        if (EqualsIgnoreCase(*origin, candidate)) {
            return true;
        }
    }
    return false;
}

}  // namespace HttpServer
