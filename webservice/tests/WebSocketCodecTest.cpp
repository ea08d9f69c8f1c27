// Base64, scrambling, the handshake accept value and frame headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webservice/CPayloadScrambler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/PayloadBase64.h"
#include "webservice/Utf8Validator.h"
#include "webservice/WebSocketAccept.h"
#include "webservice/WebSocketFrame.h"

namespace HttpServer {
namespace {

// Base64Encode counts the terminating zero in its result, so the text is one shorter: "ab" gives
// 5, of which 4 are characters.
std::string Encode(const std::string& text) {
    std::vector<char> out(Base64EncodedCapacity(text.size()));
    const size_t used = Base64Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data());
    EXPECT_EQ(out[used - 1], '\0');
    return std::string(out.data(), used - 1);
}

TEST(PayloadBase64Test, EncodesWithPaddingAndCountsTheZero) {
    std::vector<char> out(Base64EncodedCapacity(2));
    EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>("ab"), 2, out.data()), 5u);
    EXPECT_STREQ(out.data(), "YWI=");
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("a"), "YQ==");
    EXPECT_EQ(Encode("abc"), "YWJj");
}

TEST(PayloadBase64Test, DecodingStopsAtFirstByteOutsideTheAlphabet) {
    EXPECT_EQ(Base64Decode("QUJD"), "ABC");
    EXPECT_EQ(Base64Decode("QUI="), "AB");
    // The explicit length 9 keeps the embedded zero and the four characters after it; without it
    // the string would end at the zero and the case would test nothing new.
    EXPECT_EQ(Base64Decode(std::string("QUJD\0QUJD", 9)), "ABC");
    // Line breaks end the text here; they are not skipped as a MIME decoder would do.
    EXPECT_EQ(Base64Decode("QUJD\r\nQUJD"), "ABC");
    EXPECT_EQ(Base64Decode(""), "");
}

// Covers each byte value once, including zero and those that are negative as char. 256 leaves a
// remainder of 1 when divided by 3, so the last group carries two padding characters.
TEST(PayloadBase64Test, BinaryRoundTrip) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    EXPECT_EQ(Base64Decode(Encode(bytes)), bytes);
}

// Every length's tail (whole groups, then one to three characters, padded or cut short), decoded
// into another buffer and into the text itself.
TEST(PayloadBase64Test, DecodingInPlaceGivesWhatDecodingElsewhereGives) {
    for (size_t length = 0; length <= 40; ++length) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i) {
            // 37 is odd, so these values are all different modulo 256 for up to 40 bytes, and a
            // byte written to the wrong place shows up.
            bytes.push_back(static_cast<char>(i * 37 + 11));
        }
        const std::string padded = Encode(bytes);
        // Length 4 gives eight characters ending in "==" and then the same text cut to six. When
        // the length is a multiple of 3 there is no '=': find returns npos and both texts are the
        // same.
        for (const std::string& text : {padded, padded.substr(0, padded.find('='))}) {
            std::string inPlace = text;
            // Source and destination are the same memory. This can work because four characters
            // yield at most three bytes, so writing never overtakes reading, provided a group is
            // read before its bytes are stored.
            inPlace.resize(Base64DecodeTo(inPlace, inPlace.data()));
            EXPECT_EQ(inPlace, bytes) << length << ": " << text;
            EXPECT_EQ(Base64Decode(text), bytes) << length << ": " << text;
        }
    }
}

// Runs of ASCII that the validator skips a word at a time, with what follows them at every offset
// around the word's boundaries.
TEST(Utf8ValidatorTest, WhatFollowsARunOfAsciiIsCheckedAtEveryOffset) {
    // `valid` means no wrong byte so far, and `complete` that no sequence is left open. A text cut
    // inside a character is therefore valid but not complete, while an invalid one is expected to
    // be neither.
    struct Case {
        const char* tail;
        bool valid;
        bool complete;
    };
    const Case cases[] = {
        {"", true, true},
        {"\xC3\xA9", true, true},          // two-byte form
        {"\xE2\x82\xAC", true, true},      // three-byte form
        {"\xF0\x9F\x98\x80", true, true},  // four-byte form
        {"\xE2\x82", true, false},         // left open
        {"\x80", false, false},             // a continuation without a lead
        {"\xC0\xAF", false, false},         // overlong
        {"\xED\xA0\x80", false, false},     // surrogate
        {"\xC3\xA9xyz\xFF", false, false},   // invalid after valid
    };
    for (const Case& c : cases) {
        for (size_t run = 0; run <= 19; ++run) {
            // Runs up to 19 move the tail across offsets 8 and 16. The nine letters after it lead
            // the validator back into plain ASCII; they are left out of the incomplete cases,
            // where a letter would turn the open sequence into an invalid one.
            const std::string text = std::string(run, 'a') + c.tail + (c.complete ? std::string(9, 'b') : "");
            Utf8Validator whole;
            const bool valid = whole.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
            EXPECT_EQ(valid, c.valid) << run << " + " << c.tail;
            EXPECT_EQ(whole.Complete(), c.complete) << run << " + " << c.tail;
            // The same bytes split after the run: the sequence goes on in the next piece.
            Utf8Validator split;
            // The cut falls after the tail's first byte, so a multi-byte character is parted from
            // its lead. The result of this call is not checked, but an error in it must persist:
            // for the lone 0x80 the second piece is empty and Feed still has to return false.
            split.Feed(reinterpret_cast<const uint8_t*>(text.data()), run + 1 <= text.size() ? run + 1 : run);
            const size_t first = run + 1 <= text.size() ? run + 1 : run;
            EXPECT_EQ(split.Feed(reinterpret_cast<const uint8_t*>(text.data()) + first, text.size() - first), c.valid)
                << run << " + " << c.tail << " in two pieces";
        }
    }
}

// The pair is the worked example of RFC 6455, so the result is checked against the standard and
// not against this code's own output. TestClient sends the same key in its handshake.
TEST(WebSocketAcceptTest, SampleKeyOfTheProtocol) {
    EXPECT_EQ(ComputeWebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(CPayloadScramblerTest, DefaultKeyIs32LettersAndDigits) {
    EXPECT_TRUE(CServiceConfig::IsValidScrambleKey(CServiceConfig::kDefaultScrambleKey));
}

TEST(CPayloadScramblerTest, OutgoingPayloadIsScrambledBase64WithItsZero) {
    const std::string key = CServiceConfig::kDefaultScrambleKey;
    CPayloadScrambler scrambler(key);
    const std::string greeting = "pushport connect ok";
    std::vector<uint8_t> payload =
        scrambler.Encode(reinterpret_cast<const uint8_t*>(greeting.data()), greeting.size());
    const std::string base64 = Encode(greeting);
    // The 19-byte greeting becomes 28 base64 characters, and with the zero 29 payload bytes. The
    // zero is scrambled too, so on the wire the last byte equals key[28].
    ASSERT_EQ(payload.size(), base64.size() + 1);
    for (size_t i = 0; i < payload.size(); ++i) {
        const uint8_t plain = i < base64.size() ? static_cast<uint8_t>(base64[i]) : 0;
        EXPECT_EQ(payload[i], plain ^ static_cast<uint8_t>(key[i % 32])) << i;
    }
    EXPECT_EQ(scrambler.Decode(payload.data(), payload.size()), greeting);
}

TEST(CPayloadScramblerTest, IncomingPayloadWithoutTerminatorAndWithTrailingBytes) {
    CPayloadScrambler scrambler(CServiceConfig::kDefaultScrambleKey);
    std::string text = Encode("{\"id\":1}");
    std::vector<uint8_t> bare(text.begin(), text.end());
    // Scramble works in place on the base64 alone, without the zero that Encode adds, so Decode
    // has to stop at the end of the data.
    scrambler.Scramble(bare.data(), bare.size());
    EXPECT_EQ(scrambler.Decode(bare.data(), bare.size()), "{\"id\":1}");

    // The 8-byte text already encodes with one '=' at its end. Decoding stops there; the letters
    // of "garbage" belong to the alphabet and would add bytes if it went on.
    std::string padded = text + "=garbage";
    std::vector<uint8_t> trailing(padded.begin(), padded.end());
    scrambler.Scramble(trailing.data(), trailing.size());
    EXPECT_EQ(scrambler.Decode(trailing.data(), trailing.size()), "{\"id\":1}");
}

TEST(WebSocketFrameTest, HeaderSizesAtTheLengthBoundaries) {
    struct Case {
        uint64_t length;
        size_t headerBytes;
    };
    // Up to 125 the length fits in the second byte. 126 there announces two length bytes, for 4 in
    // all, and 127 announces eight, for 10.
    for (const Case& c : {Case{0, 2}, Case{125, 2}, Case{126, 4}, Case{65535, 4}, Case{65536, 10}}) {
        std::vector<uint8_t> header;
        AppendFrameHeader(header, kOpText, c.length);
        ASSERT_EQ(header.size(), c.headerBytes) << c.length;
        EXPECT_EQ(header[0], 0x81);
        std::vector<uint8_t> frame = header;
        frame.resize(header.size() + c.length);
        const auto parsed = ParseFrameHeader(frame.data(), frame.size(), 1u << 20);
        EXPECT_EQ(parsed.status, WebSocketFrameHeader::Status::Complete);
        EXPECT_EQ(parsed.payloadLength, c.length);
        EXPECT_EQ(parsed.headerLength, c.headerBytes);
        EXPECT_TRUE(parsed.fin);
        EXPECT_FALSE(parsed.masked);
    }
    std::vector<uint8_t> binary;
    AppendFrameHeader(binary, kOpBinary, 70000);
    // 70000 is 0x011170, written with the highest byte first into the eight length bytes; 0x82 is
    // the final flag with the binary opcode.
    const std::vector<uint8_t> expected = {0x82, 127, 0, 0, 0, 0, 0, 0x01, 0x11, 0x70};
    EXPECT_EQ(binary, expected);
}

TEST(WebSocketFrameTest, IncompleteHeadersNeedMore) {
    // Two fixed bytes, two length bytes and four mask bytes make 8, so each cut from 0 to 7 falls
    // inside the header.
    const std::vector<uint8_t> masked16 = {0x81, 0x80 | 126, 0x01, 0x00, 1, 2, 3, 4};
    for (size_t cut = 0; cut < masked16.size(); ++cut) {
        EXPECT_EQ(ParseFrameHeader(masked16.data(), cut, 1u << 20).status,
                  WebSocketFrameHeader::Status::NeedMore)
            << cut;
    }
    // The header counts as complete although none of its 256 payload bytes are present, so callers
    // compare the buffer's size themselves.
    const auto header = ParseFrameHeader(masked16.data(), masked16.size(), 1u << 20);
    EXPECT_EQ(header.status, WebSocketFrameHeader::Status::Complete);
    EXPECT_EQ(header.payloadLength, 256u);
    EXPECT_EQ(header.headerLength, 8u);
    EXPECT_EQ(header.mask[3], 4);
}

TEST(WebSocketFrameTest, HugeLengthsAreTooLargeNotOverflowing) {
    // The length is 2^64 - 1. Adding the 14 header bytes would wrap round to 13 and look small, so
    // the length has to be compared with the limit before any sum.
    const std::vector<uint8_t> huge = {0x82, 0x80 | 127, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF,       0xFF, 0,    0,    0,    0};
    const auto header = ParseFrameHeader(huge.data(), huge.size(), 4u << 20);
    EXPECT_EQ(header.status, WebSocketFrameHeader::Status::TooLarge);
    // 0x400001 is one more than the limit of 4194304, and 0x400000 below equals it: the limit
    // itself is still accepted.
    const std::vector<uint8_t> justAbove = {0x81, 127, 0, 0, 0, 0, 0, 0x40, 0, 1};
    EXPECT_EQ(ParseFrameHeader(justAbove.data(), justAbove.size(), 4u << 20).status,
              WebSocketFrameHeader::Status::TooLarge);
    const std::vector<uint8_t> atLimit = {0x81, 127, 0, 0, 0, 0, 0, 0x40, 0, 0};
    EXPECT_EQ(ParseFrameHeader(atLimit.data(), atLimit.size(), 4u << 20).status,
              WebSocketFrameHeader::Status::Complete);
}

}  // namespace
}  // namespace HttpServer
