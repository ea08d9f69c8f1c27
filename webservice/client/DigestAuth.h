#pragma once
// HTTP Digest authentication (RFC 2617, MD5, qop "auth", nonce count 00000001) and the few reply
// readings the HTTP client needs: the status number, challenge fields and the redirect port.
#include <string>
#include <string_view>

namespace HttpServer {

inline constexpr const char* kDigestNonceCount = "00000001";

// The Digest response as 32 lower-case hexadecimal digits:
// MD5(MD5(user:realm:password) ":" nonce ":" nc ":" cnonce ":auth:" MD5(method:uri)).
std::string DigestResponse(std::string_view method, std::string_view user, std::string_view password,
                           std::string_view uri, std::string_view realm, std::string_view nonce,
                           std::string_view cnonce);

// A fresh client nonce of 16 lower-case hexadecimal digits from the cryptographic generator; empty
// when the generator fails.
std::string MakeClientNonce();

// The value of `name` in a challenge: the text 2 characters past the end of the first occurrence of
// the name (past `="`) up to the next double quote, or to the end without one; "" when absent.
std::string ChallengeField(std::string_view challenge, std::string_view name);

// The status number of a reply: the text between the first space and the next one, read as a decimal
// number when it has at most 3 characters ("" reads as 0); 500 otherwise.
int ParseStatusCode(std::string_view reply);

// The port of the first "https://" URL of a reply: the number after a ":" in its host part (up to the
// first "/" or the end of the line); 443 when the URL names none or there is no such URL.
int RedirectPort(std::string_view reply);

}  // namespace HttpServer
