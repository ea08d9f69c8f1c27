#pragma once
// Standard base64 (RFC 4648 alphabet, "=" fill, no line breaks).

namespace General::Utils {

// Size of the text for n bytes, the terminator included.
int base64EncodeLen(int n);
// Writes the text and a terminator; returns the characters written including the terminator (0 for n < 1).
int base64Encode(char* out, const unsigned char* data, int n);

}  // namespace General::Utils
