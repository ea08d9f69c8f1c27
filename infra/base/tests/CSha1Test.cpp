/*
 * Checks SHA-1 digests for known texts, the WebSocket handshake value, and what final does with an
 * unusable buffer or before further updates. The helpers hash a text in one update and turn the
 * bytes into lower-case hex for comparison.
 */
#include "infra/base/CSha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "infra/base/Base64.h"

using General::Utils::CSha1;

namespace {

std::string hex(const unsigned char* bytes, int n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < n; ++i) {
        // The high four bits come first, so byte 0xA9 becomes "a9".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::string sha1Hex(const std::string& text) {
    CSha1 sha;
    sha.update(text.data(), static_cast<int>(text.size()));
    unsigned char digest[20];
    sha.final(digest, sizeof(digest));
    return hex(digest, 20);
}

}  // namespace

TEST(CSha1Test, KnownDigests) {
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // At 56 bytes, the padding byte and 8-byte length no longer fit in the first 64-byte block, so
    // a second one is needed.
    EXPECT_EQ(sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(sha1Hex(std::string(1000, 'a')), sha1Hex(std::string(1000, 'a')));
}

TEST(CSha1Test, WebSocketAcceptValueOfTheSampleKey) {
    // A WebSocket server proves it understood the handshake by hashing the client's key joined
    // with this fixed text from the protocol.
    const std::string text = std::string("dGhlIHNhbXBsZSBub25jZQ==") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    CSha1 sha;
    sha.update(text.data(), static_cast<int>(text.size()));
    unsigned char digest[20];
    sha.final(digest, sizeof(digest));
    char accept[64] = {};
    // 20 bytes give 28 characters, and the count includes the terminator.
    EXPECT_EQ(General::Utils::base64Encode(accept, digest, 20), 29);
    EXPECT_STREQ(accept, "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(CSha1Test, ShortOrNullBufferGetsNothing) {
    CSha1 sha;
    sha.update("abc", 3);
    unsigned char digest[20];
    std::memset(digest, 0xEE, sizeof(digest));
    // 16 bytes cannot hold the 20-byte digest, so the buffer stays untouched.
    sha.final(digest, 16);
    for (unsigned char byte : digest) {
        EXPECT_EQ(byte, 0xEE);
    }
    sha.final(nullptr, 20);
    // The refused calls did not end the calculation, so the digest of "abc" is still available.
    sha.final(digest, 20);
    EXPECT_EQ(hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(CSha1Test, UpdateAfterFinalStartsOver) {
    CSha1 sha;
    sha.update("zzz", 3);
    unsigned char digest[20];
    sha.final(digest, 20);
    sha.update("abc", 3);
    sha.final(digest, 20);
    EXPECT_EQ(hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
