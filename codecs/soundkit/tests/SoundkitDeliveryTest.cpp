// How Soundkit hands output to its caller: never past the caller's room, what does not fit announced
// and delivered by the following calls, and a grown front-owned buffer told before it is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "codecs/quillsound/tests/AudioTestSupport.h"
#include "codecs/soundkit/tests/SoundkitTestSupport.h"

namespace {

using namespace SoundkitTest;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 4096;

// A caller of the Vorbis decoder with buf_mode 0: its buffer is the configured outLen, followed by
// a guard that no call may touch.
class VorbisCaller {
  public:
    VorbisCaller(Audio_Handle** handle, int32_t outLen)
        : handle_(handle), outLen_(outLen), buffer_(static_cast<size_t>(outLen) + kGuardBytes, kGuard) {}

    int32_t Call(const uint8_t* data, int32_t length) {
        static const uint8_t end = 0;
        AudioBuf in{};
        in.pData = const_cast<uint8_t*>(length == 0 ? &end : data);
        in.datalen = length;
        AudioBuf out{};
        out.pData = buffer_.data();
        const int32_t result = Soundkit().Main(handle_, &in, &out);
        EXPECT_LE(out.datalen, outLen_);
        EXPECT_TRUE(std::all_of(buffer_.begin() + outLen_, buffer_.end(), [](uint8_t b) {
            return b == kGuard;
        })) << "a write past the caller's room";
        pcm.insert(pcm.end(), buffer_.begin(), buffer_.begin() + std::clamp(out.datalen, 0, outLen_));
        return result;
    }
    // Calls of length 0 while the front answers that more output is ready.
    int32_t CallWhileMoreIsReady() {
        int32_t result = 3;
        for (int calls = 0; result == 3 && calls < 100000; ++calls) {
            result = Call(nullptr, 0);
        }
        return result;
    }

    Bytes pcm;

  private:
    Audio_Handle** handle_;
    int32_t outLen_;
    Bytes buffer_;
};

using SoundkitDeliveryTest = SoundkitFixture;

// Five seconds of digital silence are 800 kB of PCM from some 5 kB of Ogg: the call that ends the
// stream stays within the configured outLen and the calls it asks for deliver the rest.
TEST_F(SoundkitDeliveryTest, SilenceEndsWithinTheConfiguredRoom) {
    const Bytes ogg = AudioTest::Sample("silence5s.ogg");
    const Bytes reference = AudioTest::TremorDecode(ogg);
    ASSERT_EQ(reference.size(), 5u * 44100 * 2 * 2);
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(67, 44100, 2, 0);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    ASSERT_EQ(cfg.outLen, 4096 * 60 + 10240);
    VorbisCaller caller(h.get(), cfg.outLen);
    for (size_t at = 0; at < ogg.size(); at += 4096) {
        const int32_t length = static_cast<int32_t>(std::min<size_t>(4096, ogg.size() - at));
        caller.Call(ogg.data() + at, length);
    }
    // The audio is one page at the end of the stream, completed only by the bytes the ending call
    // hands on: 882,000 bytes of PCM.
    EXPECT_EQ(caller.Call(nullptr, 0), 3) << "more output is ready than the room took";
    EXPECT_EQ(caller.pcm.size(), static_cast<size_t>(cfg.outLen));
    EXPECT_EQ(caller.CallWhileMoreIsReady(), 0);
    EXPECT_EQ(caller.pcm.size(), reference.size());
    EXPECT_TRUE(caller.pcm == reference);
}

TEST_F(SoundkitDeliveryTest, SilenceEndsWithinTheFrontsOwnBuffer) {
    const Bytes ogg = AudioTest::Sample("silence5s.ogg");
    const Bytes reference = AudioTest::TremorDecode(ogg);
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(67, 44100, 2, 0);
    cfg.buf_mode = 1;
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    ASSERT_NE(cfg.pOutData, nullptr);
    Bytes pcm;
    auto call = [&](const uint8_t* data, int32_t length) {
        static const uint8_t end = 0;
        AudioBuf in{};
        in.pData = const_cast<uint8_t*>(length == 0 ? &end : data);
        in.datalen = length;
        AudioBuf out{};
        out.pData = static_cast<uint8_t*>(cfg.pOutData);
        const int32_t result = sk.Main(h.get(), &in, &out);
        EXPECT_EQ(out.pData, cfg.pOutData) << "no call brings more than inLen";
        EXPECT_LE(out.datalen, h->out_len);
        pcm.insert(pcm.end(), out.pData, out.pData + std::clamp(out.datalen, 0, h->out_len));
        return result;
    };
    for (size_t at = 0; at < ogg.size(); at += 4096) {
        call(ogg.data() + at, static_cast<int32_t>(std::min<size_t>(4096, ogg.size() - at)));
    }
    int32_t result = 3;
    for (int calls = 0; result == 3 && calls < 1000; ++calls) {
        result = call(nullptr, 0);
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(pcm == reference) << pcm.size() << " of " << reference.size() << " bytes";
}

// A minute of silence then a minute of a tone, fed in 4096-byte calls by a caller that calls again
// while told more is ready: after each round the PCM so far is what Tremor's reader gives for the
// bytes fed so far, less at most the last page.
TEST_F(SoundkitDeliveryTest, VorbisOutputKeepsUpWithItsInput) {
    const Bytes ogg = AudioTest::Sample("silence60tone60.ogg");
    const Bytes reference = AudioTest::TremorDecode(ogg);
    ASSERT_EQ(reference.size(), 10584000u * 2);
    const std::vector<AudioTest::OggPageEnd> pages = AudioTest::OggPageEnds(ogg);
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(67, 44100, 2, 0);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    VorbisCaller caller(h.get(), cfg.outLen);
    for (size_t at = 0; at < ogg.size(); at += 4096) {
        const int32_t length = static_cast<int32_t>(std::min<size_t>(4096, ogg.size() - at));
        if (caller.Call(ogg.data() + at, length) == 3) {
            ASSERT_EQ(caller.CallWhileMoreIsReady(), 0);
        }
        const size_t fed = at + static_cast<size_t>(length);
        ASSERT_LE(caller.pcm.size(), reference.size());
        ASSERT_TRUE(std::equal(caller.pcm.begin(), caller.pcm.end(), reference.begin())) << "after " << fed;
        ASSERT_GE(caller.pcm.size(), AudioTest::PcmBeforeLastPage(pages, fed, 2)) << "after " << fed;
    }
    EXPECT_EQ(caller.Call(nullptr, 0) == 3 ? caller.CallWhileMoreIsReady() : 0, 0);
    EXPECT_EQ(caller.pcm.size(), reference.size());
    EXPECT_TRUE(caller.pcm == reference);
}

// A caller of the front-owned buffer (buf_mode 1) that takes a new pointer only on answer 2, and
// reads each call's output through the pointer it holds.
class OwnedBufferCaller {
  public:
    OwnedBufferCaller(Audio_Handle** handle, void* buffer)
        : handle_(handle), held_(static_cast<uint8_t*>(buffer)) {}

    int32_t Call(const Bytes& input) {
        static const uint8_t end = 0;
        AudioBuf in{};
        in.pData = const_cast<uint8_t*>(input.empty() ? &end : input.data());
        in.datalen = static_cast<int32_t>(input.size());
        AudioBuf out{};
        out.pData = held_;
        const int32_t result = Soundkit().Main(handle_, &in, &out);
        if (result == 2) {
            EXPECT_NE(out.pData, held_) << "a new buffer";
            held_ = out.pData;
        } else {
            EXPECT_EQ(out.pData, held_) << "answer " << result << " tells of no new buffer";
        }
        EXPECT_EQ(held_, (*handle_)->outbuf);
        EXPECT_LE(out.datalen, (*handle_)->out_len);
        if (result >= 0 && out.datalen > 0) {
            output.insert(output.end(), held_, held_ + out.datalen);
        }
        return result;
    }
    // Calls of length 0 until one answers 0 with nothing (some libraries keep decoded frames
    // without telling).
    void Drain() {
        for (int calls = 0; calls < 1000; ++calls) {
            const size_t before = output.size();
            if (Call({}) == 0 && output.size() == before) {
                return;
            }
        }
        ADD_FAILURE() << "output never ended";
    }

    Bytes output;

  private:
    Audio_Handle** handle_;
    uint8_t* held_;
};

struct GrowthCase {
    int32_t encoder;
    int32_t frequency;
    int32_t channels;
    int32_t bitrate;
    int32_t frame;  // sample frames of one codec frame
    int32_t frame_size = 0;
    int32_t block_size = 0;
};

AUDIO_CODEC_Config GrowthConfig(const GrowthCase& c, int32_t type, int32_t inLen, int32_t bufMode) {
    AUDIO_CODEC_Config cfg = MakeConfig(type, c.frequency, c.channels, c.bitrate);
    cfg.frame_size = c.frame_size;
    cfg.block_size = type == 5 ? 256 : c.block_size;
    cfg.max_payload = 1024;
    cfg.bandwidth = 5;
    cfg.profile = type == 58 ? 2 : 0;
    cfg.inLen = inLen;
    cfg.buf_mode = bufMode;
    return cfg;
}

// What a handle with a caller's buffer of ample room makes of the whole input.
Bytes CodedAtOnce(const GrowthCase& c, int32_t type, const Bytes& input) {
    Handle h;
    AUDIO_CODEC_Config cfg = GrowthConfig(c, type, static_cast<int32_t>(input.size()), 0);
    EXPECT_EQ(Soundkit().Config(h.get(), &cfg), 0);
    Bytes all;
    for (int round = 0; round < 16; ++round) {
        Coded coded = Code(h.get(), round == 0 ? input : Bytes{}, std::max(cfg.outLen, 1 << 20));
        EXPECT_GE(coded.result, 0);
        all.insert(all.end(), coded.bytes.begin(), coded.bytes.end());
    }
    return all;
}

// One piece of input, then ten in one call: the call that grows the front's buffer answers 2 with it,
// the calls after write only into it, and every coded byte comes out.
Bytes CodedThroughAGrownBuffer(const GrowthCase& c, int32_t type, const Bytes& input, size_t piece) {
    Handle h;
    AUDIO_CODEC_Config cfg = GrowthConfig(c, type, static_cast<int32_t>(piece), 1);
    EXPECT_EQ(Soundkit().Config(h.get(), &cfg), 0);
    OwnedBufferCaller caller(h.get(), cfg.pOutData);
    auto part = [&input](size_t from, size_t length) {
        from = std::min(from, input.size());
        return Bytes(input.begin() + static_cast<std::ptrdiff_t>(from),
                     input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), from + length)));
    };
    EXPECT_EQ(caller.Call(part(0, piece)) & ~3, 0);
    EXPECT_EQ(caller.Call(part(piece, 10 * piece)), 2);
    for (size_t at = 11 * piece; at < input.size(); at += 10 * piece) {
        EXPECT_NE(caller.Call(part(at, 10 * piece)), 2) << "no call brings more than the last";
    }
    caller.Drain();
    return caller.output;
}

TEST_F(SoundkitDeliveryTest, AGrownFrontBufferIsToldAndOnlyItIsWritten) {
    const GrowthCase cases[] = {
        {0, 8000, 1, 64000, 160},     {2, 8000, 1, 64000, 160},        {4, 8000, 1, 0, 505, 0, 1010},
        {6, 8000, 1, 32000, 160},     {20, 8000, 1, 16000, 160},       {22, 8000, 1, 8000, 80},
        {24, 8000, 1, 5300, 240},     {26, 16000, 1, 64000, 320},      {28, 16000, 1, 24000, 320},
        {28, 32000, 1, 48000, 640},   {30, 48000, 1, 64000, 960},      {50, 8000, 1, 7950, 160},
        {52, 16000, 1, 23850, 320},   {56, 16000, 1, 24000, 320},      {58, 48000, 2, 128000, 1024},
        {60, 48000, 2, 192000, 1152}, {62, 44100, 2, 128000, 1152},    {64, 44100, 1, 96000, 1024},
        {66, 44100, 2, 128000, 1024}, {68, 48000, 2, 96000, 960, 200},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "encoder " << c.encoder << " at " << c.frequency);
        CaptureStderr();
        CaptureStdout();
        Bytes pcm(static_cast<size_t>(21 * c.frame * c.channels * 2));
        for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
            const int16_t sample = static_cast<int16_t>((i * 37) % 20000 - 10000);
            std::memcpy(pcm.data() + i, &sample, 2);
        }
        const size_t pcmFrame = pcm.size() / 21;
        const Bytes coded = CodedAtOnce(c, c.encoder, pcm);
        const Bytes grown = CodedThroughAGrownBuffer(c, c.encoder, pcm, pcmFrame);
        if (c.encoder != 66) {  // Vorbis decodes through Quillsound, below
            const int32_t decoder = c.encoder + 1;
            const Bytes decoded = CodedAtOnce(c, decoder, coded);
            EXPECT_EQ(CodedThroughAGrownBuffer(c, decoder, coded, coded.size() / 21), decoded) << "decoder";
            EXPECT_FALSE(decoded.empty()) << "decoder";
        }
        GetCapturedStdout();
        GetCapturedStderr();
        EXPECT_FALSE(coded.empty());
        EXPECT_EQ(grown, coded);
    }
}

TEST_F(SoundkitDeliveryTest, AGrownFrontBufferIsToldForVorbisToo) {
    const Bytes ogg = AudioTest::Sample("stereo2s.ogg");
    const GrowthCase vorbis{66, 44100, 2, 0, 0};
    EXPECT_EQ(CodedThroughAGrownBuffer(vorbis, 67, ogg, 1024), AudioTest::TremorDecode(ogg));
}

}  // namespace
