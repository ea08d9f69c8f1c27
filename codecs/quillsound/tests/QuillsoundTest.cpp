// Quillsound through its exports, loaded from the install folder as an outside program loads it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "codecs/quillsound/FixedPointPcm.h"
#include "codecs/quillsound/tests/AudioTestSupport.h"

namespace {

using AudioTest::Bytes;

class QuillsoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(lib_.loaded()) << "Quillsound.so not found below " << AudioTest::OutDir();
        ASSERT_EQ(lib_.Init(&decoder_), 0);
        out_.assign(1 << 20, 0);
        buf_ = AudioBuf{};
        buf_.pData = out_.data();
        buf_.channels = -1;
        buf_.frequency = -1;
    }
    void TearDown() override {
        if (decoder_ != nullptr) {
            lib_.DeInit(decoder_);
        }
    }
    int32_t Feed(const uint8_t* data, int32_t length) { return lib_.Decode(decoder_, data, length, &buf_); }

    AudioTest::QuillsoundLibrary lib_;
    QuillsoundDecoder* decoder_ = nullptr;
    Bytes out_;
    AudioBuf buf_{};
};

TEST_F(QuillsoundTest, VersionAndSizes) {
    EXPECT_STREQ(lib_.GetVersion(), "705975");
    int32_t size = 0;
    EXPECT_EQ(lib_.GetSize(&decoder_, 1000, &size), 0);
    EXPECT_EQ(size, 70240);
    EXPECT_EQ(lib_.GetSize(&decoder_, 0, &size), -2);
    EXPECT_EQ(lib_.GetSize(nullptr, 1000, &size), -1);
}

TEST_F(QuillsoundTest, RefusesMissingPointersAndBadLengths) {
    const uint8_t byte = 0;
    EXPECT_EQ(lib_.Decode(nullptr, &byte, 1, &buf_), -2);
    EXPECT_EQ(lib_.Decode(decoder_, nullptr, 1, &buf_), -2);
    EXPECT_EQ(lib_.Decode(decoder_, &byte, 1, nullptr), -2);
    EXPECT_EQ(Feed(&byte, -1), -3);
    EXPECT_EQ(Feed(&byte, 0), -3) << "nothing staged and nothing held";
    EXPECT_EQ(lib_.Init(nullptr), -2);
    EXPECT_EQ(lib_.Reset(nullptr), -2);
    EXPECT_EQ(lib_.Flush(nullptr), -2);
    EXPECT_EQ(lib_.DeInit(nullptr), -2);
}

TEST_F(QuillsoundTest, SixtyThreeBytesWaitAndOneMoreCompletesThePiece) {
    const Bytes ogg = AudioTest::Sample("stereo2s.ogg");
    ASSERT_GT(ogg.size(), 64u);
    EXPECT_EQ(Feed(ogg.data(), 63), 0);
    EXPECT_EQ(buf_.datalen, 0);
    EXPECT_EQ(buf_.channels, -1) << "no piece was decoded yet";
    EXPECT_EQ(Feed(ogg.data() + 63, 1), 0);
    EXPECT_EQ(buf_.channels, 2) << "the first page, the identification header, was read";
    EXPECT_EQ(buf_.frequency, 44100);
    EXPECT_EQ(buf_.offset, 4);
}

TEST_F(QuillsoundTest, SmallCallsAnswerNeedMoreUntilTheFirstPageIsComplete) {
    // A damaged page before the first one: the stream starts with "OggS", so it is read as Ogg
    // pages, and the first whole page comes only after the damaged one was skipped.
    Bytes ogg = {'O', 'g', 'g', 'S'};
    ogg.resize(100, 0);
    const Bytes file = AudioTest::Sample("stereo2s.ogg");
    ogg.insert(ogg.end(), file.begin(), file.end());
    std::vector<int32_t> results;
    for (size_t at = 0; at + 16 <= ogg.size() && buf_.channels != 2; at += 16) {
        results.push_back(Feed(ogg.data() + at, 16));
    }
    ASSERT_EQ(buf_.channels, 2);
    // Calls that complete a piece (every fourth) answer -4 until the page is whole; the others
    // complete no piece and answer 0.
    const std::vector<int32_t> expected = {0, 0, 0, -4, 0, 0, 0, -4, 0, 0, 0, 0};
    EXPECT_EQ(results, expected);
}

TEST_F(QuillsoundTest, OggDecodingEqualsTremorsOwn) {
    for (const char* name : {"stereo2s.ogg", "mono2s.ogg"}) {
        const Bytes ogg = AudioTest::Sample(name);
        const Bytes reference = AudioTest::TremorDecode(ogg);
        ASSERT_FALSE(reference.empty()) << name;
        EXPECT_EQ(lib_.DecodeAll(ogg, 4096), reference) << name;
        EXPECT_EQ(lib_.DecodeAll(ogg, 1), reference) << name << " byte by byte";
    }
}

TEST_F(QuillsoundTest, RawPacketsGiveThePcmOfTheSamePacketsInPages) {
    for (const char* name : {"stereo2s", "mono2s"}) {
        const Bytes raw = AudioTest::Sample(std::string(name) + ".raw");
        const Bytes paged = AudioTest::PageIntoOgg(AudioTest::SplitRawPackets(raw), 1, 3);
        const Bytes fromRaw = lib_.DecodeAll(raw, 4096);
        const Bytes fromPages = lib_.DecodeAll(paged, 4096);
        ASSERT_GT(fromRaw.size(), 80000u) << name;
        EXPECT_EQ(fromRaw, fromPages) << name;
        // The written file's pages carry granule positions, which trim the last block; raw packets
        // carry none, so they give the same samples and that block's tail besides.
        const Bytes fromFile = lib_.DecodeAll(AudioTest::Sample(std::string(name) + ".ogg"), 4096);
        ASSERT_LE(fromFile.size(), fromRaw.size());
        EXPECT_TRUE(std::equal(fromFile.begin(), fromFile.end(), fromRaw.begin())) << name;
        EXPECT_LT(fromRaw.size() - fromFile.size(), 2048u * 2 * 2) << name;
    }
}

TEST_F(QuillsoundTest, AStreamNotStartingWithOggSIsReadAsRawPacketsForGood) {
    // Two zero bytes before an Ogg file: the first raw packet is empty, which is no identification
    // header; the "OggS" that follows is then read as the length of the next raw packet.
    Bytes stream = {0, 0};
    const Bytes ogg = AudioTest::Sample("stereo2s.ogg");
    stream.insert(stream.end(), ogg.begin(), ogg.end());
    EXPECT_EQ(Feed(stream.data(), 64), kQuillsoundNotVorbis);
    int32_t last = 0;
    int32_t produced = 0;
    for (size_t at = 64; at + 64 <= stream.size(); at += 64) {
        last = Feed(stream.data() + at, 64);
        produced += buf_.datalen;
    }
    EXPECT_EQ(last, kQuillsoundNeedMore);
    EXPECT_EQ(produced, 0);
    // Reset returns the decoder to the start: the Ogg file alone decodes.
    EXPECT_EQ(lib_.Reset(decoder_), 0);
    EXPECT_EQ(Feed(ogg.data(), 64), 0);
    EXPECT_EQ(buf_.channels, 2);
}

TEST(QuillsoundPcm, FixedPointSamplesSaturateToSixteenBits) {
    struct Case {
        int32_t fixed;
        int16_t pcm;
    };
    const Case cases[] = {
        {-(1 << 24), -32768},
        {-(1 << 24) - 1, -32768},
        {INT32_MIN, -32768},
        {(1 << 24) - 512, 32767},
        {(1 << 24) - 513, 32766},
        {INT32_MAX, 32767},
        {0, 0},
        {511, 0},
        {512, 1},
        {-1, -1},
        {-512, -1},
        {-513, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quill::SampleFromFixed(c.fixed), c.pcm) << c.fixed;
    }
}

TEST_F(QuillsoundTest, FrameWithoutRoomConsumesNothing) {
    const Bytes ogg = AudioTest::Sample("stereo2s.ogg");
    AudioBuf frame{};
    frame.pData = out_.data();
    // Right after init, after reset and after flush the room is 0.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(lib_.Frame(decoder_, ogg.data(), 4096, &frame), 0);
        EXPECT_EQ(frame.left_len, 4096);
        EXPECT_EQ(frame.datalen, 0);
        if (round == 0) {
            lib_.Reset(decoder_);
        } else {
            lib_.Flush(decoder_);
        }
    }
    int32_t room = 0;
    ASSERT_EQ(lib_.GetSize(&decoder_, 4096, &room), 0);
    EXPECT_EQ(lib_.Frame(decoder_, ogg.data(), 4096, &frame), 0);
    EXPECT_EQ(frame.left_len, 0);
    EXPECT_EQ(frame.channels, 2) << "the headers were read";
}

TEST_F(QuillsoundTest, FrameDecodesWithinItsRoomAndReportsTheRest) {
    const Bytes ogg = AudioTest::Sample("stereo2s.ogg");
    const Bytes reference = AudioTest::TremorDecode(ogg);
    Bytes pcm;
    int32_t room = 0;
    ASSERT_EQ(lib_.GetSize(&decoder_, 64, &room), 0);  // 14080 bytes
    size_t at = 0;
    for (int calls = 0; at < ogg.size() && calls < 100000; ++calls) {
        Bytes out(static_cast<size_t>(room));
        AudioBuf frame{};
        frame.pData = out.data();
        const int32_t length = static_cast<int32_t>(std::min<size_t>(1024, ogg.size() - at));
        lib_.Frame(decoder_, ogg.data() + at, length, &frame);
        ASSERT_LE(frame.datalen, room);
        ASSERT_GE(frame.left_len, 0);
        at += static_cast<size_t>(length - frame.left_len);
        if (frame.datalen > 0) {
            EXPECT_EQ(frame.samples, frame.datalen / 2);
            EXPECT_GE(frame.frames, 1);
            EXPECT_EQ(frame.frequency, 44100);
        }
        pcm.insert(pcm.end(), out.begin(), out.begin() + frame.datalen);
    }
    for (int calls = 0; calls < 1000; ++calls) {
        Bytes out(static_cast<size_t>(room));
        AudioBuf frame{};
        frame.pData = out.data();
        const uint8_t end = 0;
        if (lib_.Frame(decoder_, &end, 0, &frame) != 0 || frame.datalen == 0) {
            break;
        }
        pcm.insert(pcm.end(), out.begin(), out.begin() + frame.datalen);
    }
    EXPECT_EQ(pcm, reference);
}

// A long block yields 2048 samples per channel, 8192 bytes of stereo: with an output of 1000 bytes
// the decoder keeps what does not fit and hands it out over the following calls. Each output is
// allocated at exactly its size, so the address sanitizer build shows any overrun.
TEST_F(QuillsoundTest, OutputBeyondTheRoomIsKeptForTheNextCalls) {
    const Bytes ogg = AudioTest::Sample("stereo2s.ogg");
    const Bytes reference = AudioTest::TremorDecode(ogg);
    EXPECT_EQ(lib_.DecodeAll(ogg, 4096, 1000), reference);
    EXPECT_EQ(lib_.DecodeAll(ogg, 64, 6), reference) << "less than one sample frame per piece at times";
    const Bytes raw = AudioTest::Sample("stereo2s.raw");
    EXPECT_EQ(lib_.DecodeAll(raw, 4096, 1000), lib_.DecodeAll(raw, 4096));
}

// Digital silence compresses far more than 60:1: the output of an input call comes back full, and the
// calls of length 0 that follow take what the decoder keeps, so that after each round the PCM so far
// is what Tremor's reader gives for the bytes fed so far, less at most the last page.
TEST_F(QuillsoundTest, OutputKeepsUpWithTheInputWhenTheCallerCallsAgainWhileItComesBackFull) {
    const Bytes ogg = AudioTest::Sample("silence60tone60.ogg");
    const Bytes reference = AudioTest::TremorDecode(ogg);
    ASSERT_EQ(reference.size(), 10584000u * 2) << "120 s of 44.1 kHz stereo";
    const std::vector<AudioTest::OggPageEnd> pages = AudioTest::OggPageEnds(ogg);
    ASSERT_GT(pages.size(), 8u);
    for (size_t page : {pages.size() / 4, pages.size() / 2, pages.size() - 2}) {
        const Bytes prefix(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(pages[page].end));
        ASSERT_EQ(AudioTest::TremorDecode(prefix).size(),
                  AudioTest::PcmBeforeLastPage(pages, pages[page + 1].end, 2))
            << "the granule positions measure Tremor's reader, page " << page;
    }
    Bytes pcm;
    // One call into a buffer of what Quillsound_GetSize gives; true when the output came back full.
    auto call = [&](const uint8_t* data, int32_t length, int32_t& result) {
        int32_t room = 0;
        lib_.GetSize(&decoder_, std::max(length, 1), &room);
        Bytes out(static_cast<size_t>(room));
        AudioBuf buf{};
        buf.pData = out.data();
        buf.want_len = room;
        result = lib_.Decode(decoder_, data, length, &buf);
        EXPECT_LE(buf.datalen, room);
        pcm.insert(pcm.end(), out.begin(), out.begin() + std::max(buf.datalen, 0));
        return buf.datalen > room - 4;
    };
    const uint8_t end = 0;
    int32_t result = 0;
    for (size_t at = 0; at < ogg.size(); at += 4096) {
        const int32_t length = static_cast<int32_t>(std::min<size_t>(4096, ogg.size() - at));
        for (bool full = call(ogg.data() + at, length, result); full;) {
            full = call(&end, 0, result);
        }
        const size_t fed = at + static_cast<size_t>(length);
        ASSERT_LE(pcm.size(), reference.size());
        ASSERT_TRUE(std::equal(pcm.begin(), pcm.end(), reference.begin())) << "after " << fed << " bytes";
        ASSERT_GE(pcm.size(), AudioTest::PcmBeforeLastPage(pages, fed, 2)) << "after " << fed << " bytes";
    }
    for (int calls = 0; calls < 1000; ++calls) {
        const size_t before = pcm.size();
        call(&end, 0, result);
        if (result == -3 && pcm.size() == before) {
            break;
        }
    }
    EXPECT_EQ(pcm.size(), reference.size());
    EXPECT_TRUE(pcm == reference);
}

// Raw packets whose first is no identification header, or whose later header is damaged.
TEST_F(QuillsoundTest, BadHeadersAnswerTheirResults) {
    const std::vector<Bytes> packets = AudioTest::SplitRawPackets(AudioTest::Sample("mono2s.raw"));
    ASSERT_GE(packets.size(), 3u);
    auto raw = [](const std::vector<Bytes>& list) {
        Bytes stream;
        for (const Bytes& packet : list) {
            stream.push_back(static_cast<uint8_t>(packet.size() & 0xFF));
            stream.push_back(static_cast<uint8_t>(packet.size() >> 8));
            stream.insert(stream.end(), packet.begin(), packet.end());
        }
        stream.resize(stream.size() + 64, 0);  // padding, so the last packet's piece completes
        return stream;
    };
    const Bytes garbage(40, 0x5A);
    // The first codebook's first code one bit shorter: the code lengths overfill the code space, a
    // code Tremor would take and then divide by zero on.
    Bytes overfull = packets[2];
    ASSERT_GT(overfull.size(), 17u);
    auto bit = [&overfull](size_t at) { return (overfull[at / 8] >> (at % 8)) & 1; };
    ASSERT_EQ(bit(128) | bit(129), 0) << "the first codebook's lengths are neither ordered nor sparse";
    const int length = ((overfull[16] >> 2) & 0x1F) + 1;
    ASSERT_GT(length, 1);
    overfull[16] = static_cast<uint8_t>((overfull[16] & ~0x7C) | ((length - 2) << 2));
    struct Case {
        const char* name;
        std::vector<Bytes> packets;
        int32_t result;
    };
    const Case cases[] = {
        {"no identification header", {garbage, packets[1], packets[2]}, kQuillsoundNotVorbis},
        {"a damaged comment header", {packets[0], garbage, packets[2]}, kQuillsoundBadHeader},
        {"a damaged setup header", {packets[0], packets[1], garbage}, kQuillsoundBadHeader},
        {"an overfull codebook",
         {packets[0], packets[1], overfull, packets[3], packets[4]},
         kQuillsoundBadHeader},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(lib_.Reset(decoder_), 0);
        const Bytes stream = raw(c.packets);
        int32_t worst = 0;
        for (size_t at = 0; at + 64 <= stream.size(); at += 64) {
            const int32_t result = Feed(stream.data() + at, 64);
            worst = result < -4 ? result : worst;
        }
        EXPECT_EQ(worst, c.result) << c.name;
    }
}

}  // namespace
