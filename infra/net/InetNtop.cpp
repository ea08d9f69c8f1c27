/*
 * Builds the text form of a raw address from its bytes in network order. inet_ntop_b picks the
 * formatter by family, lets it write into a local buffer and copies the result out only once it is
 * known to fit, so a failed call leaves the caller's buffer untouched. For IPv6 the longest run of
 * zero words is found first; it decides where "::" goes and whether the last four bytes are
 * printed in dotted form.
 */
#include "infra/net/InetNtop.h"

#include <cstdio>
#include <cstring>

#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

namespace {

int formatIPv4(const unsigned char* bytes, char* out, int size) {
    return std::snprintf(out, static_cast<size_t>(size), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2],
                         bytes[3]);
}

// Longest run of zero words, the first winning among equal ones; only runs of two or more count.
void findZeroRun(const unsigned words[8], int& bestStart, int& bestLength) {
    bestStart = -1;
    bestLength = 0;
    int start = -1;
    // One step past the last word closes a run that reaches word 7: 1,0,0,0,0,0,0,0 gives start 1
    // and length 7.
    for (int i = 0; i <= 8; ++i) {
        bool zero = i < 8 && words[i] == 0;
        if (zero && start < 0) {
            start = i;
        }
        if (!zero && start >= 0) {
            int length = i - start;
            if (length > bestLength) {
                bestStart = start;
                bestLength = length;
            }
            start = -1;
        }
    }
    if (bestLength < 2) {
        bestStart = -1;
        bestLength = 0;
    }
}

void formatIPv6(const unsigned char* bytes, char* out, size_t capacity) {
    unsigned words[8];
    for (int i = 0; i < 8; ++i) {
        words[i] = (static_cast<unsigned>(bytes[2 * i]) << 8) | bytes[2 * i + 1];
    }
    int runStart = 0;
    int runLength = 0;
    findZeroRun(words, runStart, runLength);
    char* p = out;
    char* end = out + capacity;
    for (int i = 0; i < 8; ++i) {
        if (runStart >= 0 && i >= runStart && i < runStart + runLength) {
            // The run itself writes one colon. The second comes from the separator of the word
            // after it, or from the final check when the run ends the address.
            if (i == runStart) {
                p += std::snprintf(p, static_cast<size_t>(end - p), ":");
            }
            continue;
        }
        if (i != 0) {
            p += std::snprintf(p, static_cast<size_t>(end - p), ":");
        }
        bool embeddedIPv4 =
            i == 6 && runStart == 0 && (runLength == 6 || (runLength == 5 && words[5] == 0xffff));
        if (embeddedIPv4) {
            formatIPv4(bytes + 12, p, static_cast<int>(end - p));
            return;
        }
        p += std::snprintf(p, static_cast<size_t>(end - p), "%x", words[i]);
    }
    if (runStart >= 0 && runStart + runLength == 8) {
        std::snprintf(p, static_cast<size_t>(end - p), ":");
    }
}

}  // namespace

char* inet_ntop_b(int family, const unsigned char* address, char* buffer, int size) {
    if (address == nullptr || buffer == nullptr || size <= 0) {
        return nullptr;
    }
    char text[64] = {0};
    if (family == NET_AF_INET) {
        formatIPv4(address, text, sizeof(text));
    } else if (family == NET_AF_INET6) {
        formatIPv6(address, text, sizeof(text));
    } else {
        return nullptr;
    }
    size_t length = std::strlen(text);
    if (length + 1 > static_cast<size_t>(size)) {
        return nullptr;
    }
    std::memcpy(buffer, text, length + 1);
    return buffer;
}

}  // namespace NetFramework
}  // namespace General
