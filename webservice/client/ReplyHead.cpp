/*
 * Checks a reply's head and rewrites it in one spelling. ReadReplyHead takes the status line
 * first, then walks the header lines, testing each name and adding the line to the normalized text
 * as it goes. The first rule broken ends the walk with a ReplyHead that holds only the error. The
 * helpers work on views into the given text, so that text must stay alive during the call.
 */
#include "webservice/client/ReplyHead.h"

#include <array>
#include <cctype>

#include "webservice/HttpRequestHead.h"

namespace HttpServer {
namespace {

constexpr int kStatusOk = 200;

// The names the client and its callers read, in their usual spelling.
constexpr std::array<std::string_view, 7> kKnownNames = {
    "Content-Length", "Content-Type", "Content-Encoding", "Transfer-Encoding",
    "Connection",     "Location",     "WWW-Authenticate"};

// A header name is a token: no blank, no control character, no separator.
bool IsToken(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The blank is refused too, so "Content-Length : 5", with a blank before the colon, is no
        // header line.
        if (byte <= 32 || byte >= 127 ||
            std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// "HTTP/1.0 200 OK" or "HTTP/1.1 404": the status, or -1.
int StatusOf(std::string_view line) {
    // The length is tested first, so the fixed positions 7 to 11 below exist.
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || (line[7] != '0' && line[7] != '1') ||
        line[8] != ' ') {
        return -1;
    }
    int status = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (std::isdigit(static_cast<unsigned char>(line[i])) == 0) {
            return -1;
        }
        status = status * 10 + (line[i] - '0');
    }
    // The number must end after three digits: "HTTP/1.1 2000" has a digit at position 12 and gives
    // -1.
    return line.size() == 12 || line[12] == ' ' ? status : -1;
}

// A plain decimal of at most 18 digits; -1 otherwise.
int64_t Decimal(std::string_view text) {
    // Eighteen digits always fit in an int64_t, so the sum below cannot overflow. Signs and inner
    // blanks fail the digit test.
    if (text.empty() || text.size() > 18) {
        return -1;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string_view UsualName(std::string_view name) {
    // Known names come back from the table, so the caller can compare with plain == whatever the
    // device's spelling; others come back as they were sent.
    for (const std::string_view known : kKnownNames) {
        if (EqualsIgnoreCase(name, known)) {
            return known;
        }
    }
    return name;
}

ReplyHead Refused(std::string error) {
    // Starts from a fresh head, so nothing read before the refusal gets out: the status is 0 and
    // the normalized text empty.
    ReplyHead head;
    head.error = std::move(error);
    return head;
}

}  // namespace

ReplyHead ReadReplyHead(std::string_view text) {
    const size_t lineEnd = text.find("\r\n");
    ReplyHead head;
    head.status = lineEnd == std::string_view::npos ? -1 : StatusOf(text.substr(0, lineEnd));
    if (head.status < 0) {
        return Refused("the reply is not HTTP");
    }
    head.normalized.append(text.substr(0, lineEnd + 2));
    for (size_t start = lineEnd + 2; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos || end == start) {
            break;  // the blank line
        }
        const std::string_view line = text.substr(start, end - start);
        // Moves on before the checks, so the next round starts at the following line.
        start = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
            return Refused("a header line that is none");
        }
        const std::string_view name = UsualName(line.substr(0, colon));
        const std::string_view value = Trimmed(line.substr(colon + 1));
        if (name == "Content-Length") {
            const int64_t length = Decimal(value);
            // A repeated length is taken when it is the same number, but 10 followed by 100000 is
            // refused. The -1 in contentLength means none was seen yet.
            if (length < 0 || (head.contentLength >= 0 && length != head.contentLength)) {
                return Refused("the reply's length is not one number");
            }
            head.contentLength = length;
        } else if ((name == "Transfer-Encoding" || name == "Content-Encoding") &&
                   !EqualsIgnoreCase(value, "identity")) {
            return Refused("the reply's body comes in an encoding not asked for");
        }
        head.normalized.append(name).append(": ").append(value).append("\r\n");
    }
    head.normalized.append("\r\n");
    // Other statuses may omit the length, as the client does not read their bodies to the end.
    if (head.status == kStatusOk && head.contentLength < 0) {
        return Refused("the reply does not say its length");
    }
    return head;
}

}  // namespace HttpServer
