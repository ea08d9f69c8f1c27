#include "hosts/pushport/CommandLine.h"

#include <cctype>
#include <climits>

std::string CommandLineAfterProgram(int argc, const char* const* argv) {
    std::string line;
    for (int index = 1; index < argc; ++index) {
        if (index > 1) {
            line += ' ';
        }
        line += argv[index] == nullptr ? "" : argv[index];
    }
    return line;
}

int ReadDecimal(const std::string& text) {
    std::size_t position = 0;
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

int PortFromCommandLine(const std::string& commandLine) {
    static const std::string kSchemeSeparator = "://";
    std::size_t separator = commandLine.find(kSchemeSeparator);
    std::string number = separator == std::string::npos
                             ? commandLine
                             : commandLine.substr(separator + kSchemeSeparator.size());
    int port = ReadDecimal(number);
    return port < 1 ? kDefaultPort : port;
}
