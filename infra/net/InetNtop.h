#pragma once
// Text forms of raw addresses: family 2 gives "a.b.c.d", family 23 the compressed IPv6 notation.

namespace General {
namespace NetFramework {

// Returns buffer, or null for another family or when the text with its terminator does not fit.
char* inet_ntop_b(int family, const unsigned char* address, char* buffer, int size);

}  // namespace NetFramework
}  // namespace General
