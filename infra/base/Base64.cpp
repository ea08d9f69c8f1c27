#include "infra/base/Base64.h"

namespace General::Utils {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

int base64EncodeLen(int n) {
    return (n + 2) / 3 * 4 + 1;
}

int base64Encode(char* out, const unsigned char* data, int n) {
    if (n < 1 || out == nullptr || data == nullptr) {
        return 0;
    }
    int o = 0;
    int i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    if (i < n) {
        const bool two = i + 1 < n;
        const unsigned v = (data[i] << 16) | (two ? data[i + 1] << 8 : 0);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = two ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    out[o++] = '\0';
    return o;
}

}  // namespace General::Utils
