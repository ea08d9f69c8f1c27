/*
 * Validates UTF-8 with a small state machine kept between calls: a lead byte sets how many
 * continuation bytes must follow and the range allowed for the first of them.
 */
#include "webservice/Utf8Validator.h"

#include <cstdint>
#include <cstring>

namespace HttpServer {

void Utf8Validator::Reset() {
    valid_ = true;
    pending_ = 0;
    low_ = 0x80;
    high_ = 0xBF;
}

bool Utf8Validator::Feed(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size && valid_; ++i) {
        // Plain ASCII, the common case, eight bytes at a time.
        while (pending_ == 0 && i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, data + i, sizeof(word));
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            i += 8;
        }
        // The eight-byte steps may have consumed everything; without this test data[i] would read
        // past the end.
        if (i == size) {
            break;
        }
        const uint8_t byte = data[i];
        if (pending_ > 0) {
            if (byte < low_ || byte > high_) {
                valid_ = false;
                break;
            }
            // Only the first continuation byte can have narrowed bounds: after E0, 9F is rejected,
            // but A0 may be followed by 80.
            low_ = 0x80;
            high_ = 0xBF;
            --pending_;
            continue;
        }
        if (byte < 0x80) {
            continue;
        }
        // C0 and C1 could only start overlong two-byte forms; they fall to the last branch, as do
        // stray continuation bytes and F5 to FF.
        if (byte >= 0xC2 && byte <= 0xDF) {
            pending_ = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            pending_ = 2;
            low_ = byte == 0xE0 ? 0xA0 : 0x80;   // no overlong three-byte forms
            high_ = byte == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            pending_ = 3;
            low_ = byte == 0xF0 ? 0x90 : 0x80;   // no overlong four-byte forms
            high_ = byte == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        } else {
            valid_ = false;
        }
    }
    return valid_;
}

}  // namespace HttpServer
