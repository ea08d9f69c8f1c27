/*
 * Scans the raw command line for a registration switch and rebuilds such a line from argv.
 */
#include "hosts/pagehost/CommandLine.h"

#include <cctype>

namespace Pagehost {

namespace {

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters: tolower is undefined for negative char values other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// In "-Embedding /RegServer" the rest after "-" matches nothing, but the rest after "/" does,
// giving Register. Trailing text, even a blank, prevents a match.
RegistrationAction FindRegistrationToken(std::string_view commandLine) {
    for (std::size_t at = 0; at < commandLine.size(); ++at) {
        if (commandLine[at] != '-' && commandLine[at] != '/') {
            continue;
        }
        const std::string_view token = commandLine.substr(at + 1);
        if (SameWord(token, "UnregServer")) {
            return RegistrationAction::Unregister;
        }
        if (SameWord(token, "RegServer")) {
            return RegistrationAction::Register;
        }
    }
    return RegistrationAction::None;
}

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    // Blanks inside an argument are not quoted.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

}  // namespace Pagehost
