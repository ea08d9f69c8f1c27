#pragma once
// Texts of the requests the media component sends to a device's web interface and readings of its
// replies: the on-screen title as it may stand in a request path, the end of a reply header and its
// Content-Length, and a fresh Digest client nonce.
#include <string>
#include <string_view>

namespace Avcore {

// The title with every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") and "|"
// percent-encoded, so that it cannot add keys, end the path or the line.
std::string EncodeTitleText(std::string_view title);

// True when the text holds a carriage return, a line feed or a zero byte.
bool HasLineBreak(std::string_view text);

// The bytes of the reply header up to and including its blank line; 0 while it is incomplete.
size_t HeaderLength(std::string_view reply);

// The Content-Length of a complete reply header, its name in any case; -1 when there is none, it is
// no decimal number or it does not fit an int.
int ReadContentLength(std::string_view header);

std::string LowerCase(std::string_view text);

// 16 lower-case hexadecimal digits from the cryptographic generator; "" when it fails.
std::string MakeClientNonce();

}  // namespace Avcore
