#pragma once
// Standard base64 (A-Z a-z 0-9 + /, "=" padding).

// Writes the text and a terminating zero; returns the text length plus 1. out holds (n + 2) / 3 * 4 + 1.
int Base64Encode(const unsigned char* data, char* out, int n);
// Decodes up to the first byte outside the alphabet ("=" and the terminator stop it) and writes a
// zero behind the bytes; returns valid characters * 3 / 4. out holds (valid + 3) / 4 * 3 + 1.
int Base64Decode(const char* text, unsigned char* out);
