#pragma once
// The registration tokens of the command line: a token starts after any "-" or "/" and is the whole
// rest of the line, compared without regard to case.
#include <string>
#include <string_view>

namespace Pagehost {

enum class RegistrationAction { None, Register, Unregister };

RegistrationAction FindRegistrationToken(std::string_view commandLine);

// The arguments after the program name joined with blanks, as the system hands a command line over.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace Pagehost
