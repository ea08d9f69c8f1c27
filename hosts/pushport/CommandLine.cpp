/*
 * Joins the program's arguments into one line and reads a port request from it.
 * PortFromCommandLine cuts out the text that should be the port, accepts only digits with an
 * optional plus, converts them with ReadDecimal and then checks the range. The result is a port, a
 * refusal text, or an untouched PortRequest when no port was given.
 */
#include "hosts/pushport/CommandLine.h"

#include <cctype>
#include <climits>

std::string CommandLineAfterProgram(int argc, const char* const* argv) {
    std::string line;
    for (int index = 1; index < argc; ++index) {
        if (index > 1) {
            line += ' ';
        }
        // A null entry counts as empty text; its separating space stays.
        line += argv[index] == nullptr ? "" : argv[index];
    }
    return line;
}

// Skips leading white space, takes one sign and stops at the first character that is no digit: "
// -12ab" gives -12, and text without digits gives 0. Values beyond int end at its nearest limit.
int ReadDecimal(const std::string& text) {
    std::size_t position = 0;
    // The cast is needed because isspace and isdigit are undefined for negative char values other
    // than EOF.
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    long long value = 0;
    for (; position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])); ++position) {
        value = value * 10 + (text[position] - '0');
        // Holding the value at INT_MAX + 1 keeps any number of digits from overflowing long long,
        // yet still lets -2147483648 come out exactly.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

namespace {

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

PortRequest PortFromCommandLine(const std::string& commandLine) {
    static const std::string kSchemeSeparator = "://";
    std::size_t separator = commandLine.find(kSchemeSeparator);
    // What a refusal quotes: the whole text after the scheme, so a person sees what was sent.
    std::string given;
    std::string number;
    if (separator == std::string::npos) {
        given = Trimmed(commandLine);
        if (!given.empty() && given.back() == '/') {
            // Trimmed again for a space before the slash: "8080 /" becomes "8080".
            given = Trimmed(given.substr(0, given.size() - 1));
        }
        number = given;
    } else {
        // A launch link may carry a path or a query after its port: the port ends at the first
        // "/" or "?".
        std::string afterScheme = commandLine.substr(separator + kSchemeSeparator.size());
        given = Trimmed(afterScheme);
        number = Trimmed(afterScheme.substr(0, afterScheme.find_first_of("/?")));
    }
    PortRequest request;
    // Nothing given is no refusal: the request keeps its default port.
    if (number.empty()) {
        return request;
    }
    // "+8080" passes, but "+" alone has no digit after the sign and "-1" fails the digit test, so
    // both are refused as not a number.
    const std::size_t digits = number[0] == '+' ? 1 : 0;
    const bool decimal = number.size() > digits &&
                         number.find_first_not_of("0123456789", digits) == std::string::npos;
    if (!decimal) {
        request.refusal = "\"" + given + "\" is not a port number (" + std::to_string(kLowestPort) + " to " +
                          std::to_string(kHighestPort) + ")";
        return request;
    }
    // Too many digits come back as INT_MAX, so they fail the range check instead of wrapping to a
    // valid port.
    const int value = ReadDecimal(number);
    if (value < kLowestPort || value > kHighestPort) {
        request.refusal = "port " + number.substr(digits) + " is outside " + std::to_string(kLowestPort) +
                          " to " + std::to_string(kHighestPort);
        return request;
    }
    request.port = value;
    return request;
}
