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

// The port the command line asks for: the number after the first "://" when there is one, else the
// whole line read as a number; below 1 means kDefaultPort.
int PortFromCommandLine(const std::string& commandLine);
