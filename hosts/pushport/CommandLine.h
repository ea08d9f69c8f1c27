#pragma once
// The launcher's command line: a port, alone or after a URL scheme and "://" (the page starts the
// launcher through a URL handler).
#include <string>

constexpr int kDefaultPort = 23400;

// The command line after the program name, as the system hands it over: the arguments joined by
// single blanks.
std::string CommandLineAfterProgram(int argc, const char* const* argv);

// Reads a decimal integer as the C library's atoi does: leading blanks, an optional sign, digits up to
// the first other character; no digits give 0. Values beyond the int range are clamped to it.
int ReadDecimal(const std::string& text);

constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;

// The port a command line asks for, or why it is refused.
struct PortRequest {
    int port = kDefaultPort;
    // Empty when the port is usable; else the sentence that says why it is not.
    std::string refusal;
    bool refused() const { return !refusal.empty(); }
};

// The port the command line asks for: the number after the first "://" when there is one, else the
// whole line. Blanks around it and one closing "/" (as a URL ends) are allowed; nothing there means
// kDefaultPort. Anything but a decimal number from 1 to 65535 is refused: a port cut to 16 bits or
// read as 0 would serve somewhere else than the person asked for.
PortRequest PortFromCommandLine(const std::string& commandLine);
