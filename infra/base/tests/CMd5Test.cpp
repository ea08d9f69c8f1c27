/*
 * Checks MD5 digests for known texts, for input given in pieces, and for the rules on reusing one
 * object after its digest was read.
 */
#include "infra/base/CMd5.h"

#include <gtest/gtest.h>

#include <string>

using General::Utils::CMd5;

namespace {

std::string hexOf(CMd5& md5) {
    // The zeroed 33rd byte ends the string, since hex writes 32 digits and no terminator.
    char out[33] = {};
    md5.hex(out);
    return out;
}

std::string md5Of(const std::string& text) {
    CMd5 md5;
    md5.update(text.data(), static_cast<int>(text.size()));
    return hexOf(md5);
}

}  // namespace

TEST(CMd5Test, KnownDigests) {
    EXPECT_EQ(md5Of("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Of(""), "d41d8cd98f00b204e9800998ecf8427e");
    // These 80 bytes span more than one 64-byte block.
    EXPECT_EQ(md5Of("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(CMd5Test, PiecesGiveTheSameDigestAsOneUpdate) {
    const std::string text(200, 'x');
    CMd5 md5;
    md5.update(text.data(), 63);
    // This piece crosses the block boundary: its first byte completes the 64-byte block and its
    // second starts the next.
    md5.update(text.data() + 63, 2);
    md5.update(text.data() + 65, 135);
    EXPECT_EQ(hexOf(md5), md5Of(text));
}

TEST(CMd5Test, EmptyUpdateChangesNothingAndHexRepeats) {
    CMd5 md5;
    md5.update("abc", 3);
    md5.update("zzz", 0);
    // A null pointer is ignored even with a length above zero.
    md5.update(nullptr, 5);
    EXPECT_EQ(hexOf(md5), "900150983cd24fb0d6963f7d28e17f72");
    // Reading the digest again must not run the final padding a second time.
    EXPECT_EQ(hexOf(md5), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CMd5Test, HexWritesNoTerminatorAndUpdateAfterHexStartsOver) {
    CMd5 md5;
    md5.update("xyz", 3);
    char out[34];
    out[32] = '#';
    md5.hex(out);
    EXPECT_EQ(out[32], '#');
    md5.update("abc", 3);
    EXPECT_EQ(hexOf(md5), "900150983cd24fb0d6963f7d28e17f72");
    md5.hex(nullptr);  // reported, nothing written
}
