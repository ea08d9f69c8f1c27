// The codec adaptors of the catalogue: their corrections, sizes and counts, and round trips through
// the codec library stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/quillsound/tests/AudioTestSupport.h"
#include "codecs/soundkit/tests/SoundkitTestSupport.h"

namespace {

using namespace SoundkitTest;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Each test configures a handle for one codec type, sends PCM or coded bytes through Code and
// checks the answer, the output length and the frame and sample counts. Config has to succeed
// first, and it writes into the caller's config: a corrected bitrate, and the outLen that many
// tests then pass on as the room for output. The even types used here are encoders and the next
// odd number is the matching decoder, so a round trip feeds one handle's bytes to a second handle
// of type + 1. Whatever a handle holds back between calls shows up by calling it again.
class SoundkitCatalogueTest : public SoundkitFixture {};

TEST_F(SoundkitCatalogueTest, G7231At6300CodesOneFrameOf24Bytes) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(24, 8000, 1, 6300);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    Coded coded = Code(h.get(), ConstantPcm(240, 1, 99), cfg.outLen);
    ASSERT_EQ(coded.result, 0);
    // 240 samples at 8000 Hz last 30 ms, and 6300 bit/s over 30 ms is 189 bits, which need 24
    // whole bytes.
    EXPECT_EQ(coded.out.datalen, 24);
    EXPECT_EQ(coded.out.frames, 1);
    EXPECT_EQ(coded.out.samples, 240);
    EXPECT_EQ(coded.out.frame_len[0], 24);
    EXPECT_EQ(coded.out.frame_len[1], 0);
}

TEST_F(SoundkitCatalogueTest, G722BitrateFallsBackToTheFirstEntry) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(26, 16000, 1, 50000);
    CaptureStderr();
    EXPECT_EQ(sk.Config(h.get(), &cfg), 0);
    EXPECT_NE(GetCapturedStderr().find("So we has setted bitrate to 48000"), std::string::npos);
    EXPECT_EQ(cfg.bitrate, 48000);  // mode 1
    Coded coded = Code(h.get(), ConstantPcm(640, 1, 5), cfg.outLen);
    // G.722 puts two samples into one byte in every mode, so the size does not follow the bitrate:
    // 640 samples are two frames of 320 samples, each 160 bytes.
    EXPECT_EQ(coded.out.datalen, 2 * 160);
    EXPECT_EQ(coded.out.frames, 2);
}

TEST_F(SoundkitCatalogueTest, LayerThreeAtLowRatesTakesHalfFrames) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(62, 22050, 2, 200000);
    CaptureStderr();
    EXPECT_EQ(sk.Config(h.get(), &cfg), 0);
    GetCapturedStderr();
    // The requested 200000 is not kept at this sample rate; Config still answers 0, so a caller
    // learns the rate in use from its own config.
    EXPECT_EQ(cfg.bitrate, 32000);
    // chunk = channels x 1152 bytes: each library call takes 576 sample frames.
    Coded coded = Code(h.get(), ConstantPcm(576 * 3, 2, 11), 65536);
    ASSERT_EQ(coded.result, 0);
    EXPECT_EQ(coded.out.frames, 3);
    // The count covers both channels: 1728 sample frames of stereo are 3456 samples.
    EXPECT_EQ(coded.out.samples, 3 * 2 * 1152 / 2);
}

TEST_F(SoundkitCatalogueTest, G729KeepsThePartOfAFrameForTheNextCall) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(22, 8000, 1, 8000);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    // A G.729 frame is 80 samples, or 160 bytes of PCM. These 50 samples are just 100 bytes, so
    // the call succeeds without output and the handle holds them back.
    Coded first = Code(h.get(), ConstantPcm(50, 1, 3), cfg.outLen);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.out.datalen, 0);
    EXPECT_EQ(first.out.frames, 0);
    // The 100 bytes held back and 100 new ones make 200: one frame of 160 bytes becomes 10 coded
    // bytes, and 40 bytes stay behind.
    Coded second = Code(h.get(), ConstantPcm(50, 1, 3), cfg.outLen);
    EXPECT_EQ(second.out.datalen, 10);
    EXPECT_EQ(second.out.frames, 1);
    EXPECT_EQ(second.out.samples, 80);
    // 40 bytes were kept: 120 more complete the next frame exactly.
    Coded third = Code(h.get(), ConstantPcm(60, 1, 3), cfg.outLen);
    EXPECT_EQ(third.out.frames, 1);
}

TEST_F(SoundkitCatalogueTest, AmrAt12200IsModeSeven) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(50, 8000, 1, 12200);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    Coded coded = Code(h.get(), ConstantPcm(320, 1, 3), cfg.outLen);
    ASSERT_EQ(coded.result, 0);
    EXPECT_EQ(coded.out.frames, 2) << "one library call per 320 bytes";
    EXPECT_EQ(coded.out.samples, 320);
    // 12200 bit/s over a 20 ms frame is 244 bits, or 31 bytes when rounded up, and the frame
    // header adds one more.
    EXPECT_EQ(coded.out.frame_len[0], 32) << "the mode 7 frame";
    EXPECT_EQ(coded.out.frame_len[1], 32);
}

TEST_F(SoundkitCatalogueTest, OpusFrameSizeSetsThePiece) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(68, 48000, 1, 64000);
    // With 200 here, a piece at 48 kHz is 960 samples, or 20 ms; in mono 16-bit PCM that is 1920
    // bytes, so the input below splits into two pieces.
    cfg.frame_size = 200;
    cfg.max_payload = 1024;
    cfg.bandwidth = 5;
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    Coded coded = Code(h.get(), ConstantPcm(960 * 2, 1, 3), 65536);
    ASSERT_EQ(coded.result, 0);
    EXPECT_EQ(coded.out.frames, 2) << "1920-byte pieces";
    EXPECT_EQ(coded.out.samples, 2 * 960);
}

TEST_F(SoundkitCatalogueTest, SecondAacDecoderBuffersWithoutOwnBuffer) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(59, 48000, 2, 128000);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    // Capturing starts after Config, so the line must come from the coding call itself, and the
    // exact comparison fails on any further output.
    CaptureStdout();
    Coded coded = Code(h.get(), Bytes(13, 0), 65536);
    EXPECT_EQ(GetCapturedStdout(), "tmp_phandle->sample_buf_len = 241664\n");
    EXPECT_EQ(coded.result, 0);
}

TEST_F(SoundkitCatalogueTest, VorbisThroughSoundkitGivesQuillsoundsPcm) {
    const Bytes ogg = AudioTest::Sample("stereo2s.ogg");
    const Bytes reference = AudioTest::TremorDecode(ogg);
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(67, 44100, 2, 0);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    Bytes pcm;
    // The stream is cut every 4096 bytes without regard to Ogg pages, so the decoder has to join
    // pages across calls. The 1 MiB of room lets each call answer 0, with no follow-up calls for
    // waiting output.
    for (size_t at = 0; at < ogg.size(); at += 4096) {
        Bytes piece(ogg.begin() + static_cast<std::ptrdiff_t>(at),
                    ogg.begin() + static_cast<std::ptrdiff_t>(std::min(ogg.size(), at + 4096)));
        Coded coded = Code(h.get(), piece, 1 << 20);
        ASSERT_EQ(coded.result, 0);
        pcm.insert(pcm.end(), coded.bytes.begin(), coded.bytes.end());
    }
    // The empty input ends the stream and brings out the PCM still held; without its bytes the
    // comparison with the reference would come up short.
    Coded end = Code(h.get(), {}, 1 << 20);
    ASSERT_EQ(end.result, 0);
    pcm.insert(pcm.end(), end.bytes.begin(), end.bytes.end());
    EXPECT_EQ(end.out.frequency, 44100);
    EXPECT_EQ(end.out.channels, 2);
    EXPECT_EQ(pcm, reference);
}

TEST_F(SoundkitCatalogueTest, G711CodesForReal) {
    struct Case {
        // Type 0 is the A-law encoder and type 2 the mu-law encoder.
        int32_t encoder;
        int16_t sample;
        // In both laws the codes of 0 and -1 differ in the top bit alone, the sign: 0xD5 and 0x55,
        // 0xFF and 0x7F. The two extremes pair up the same way.
        uint8_t code;
    };
    // Reference codes of the two companding laws.
    const Case cases[] = {{0, 0, 0xD5}, {0, -1, 0x55}, {0, 32767, 0xAA}, {0, -32768, 0x2A},
                          {2, 0, 0xFF}, {2, -1, 0x7F}, {2, 32767, 0x80}, {2, -32768, 0x00}};
    for (const Case& c : cases) {
        Handle h;
        AUDIO_CODEC_Config cfg = MakeConfig(c.encoder, 8000, 1, 64000);
        ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
        Coded coded = Code(h.get(), ConstantPcm(1, 1, c.sample), 64);
        ASSERT_EQ(coded.out.datalen, 1);
        EXPECT_EQ(coded.bytes[0], c.code) << c.encoder << " " << c.sample;
    }
    // A sine comes back within the laws' step.
    for (int32_t encoder : {0, 2}) {
        Bytes pcm(1600);
        for (int i = 0; i < 800; ++i) {
            // The peak of 20000 stays below the 16-bit limit, so the comparison measures the
            // companding step and not clipping.
            const int16_t s = static_cast<int16_t>(20000 * std::sin(i * 0.05));
            std::memcpy(pcm.data() + 2 * i, &s, 2);
        }
        Handle enc;
        AUDIO_CODEC_Config ecfg = MakeConfig(encoder, 8000, 1, 64000);
        ASSERT_EQ(sk.Config(enc.get(), &ecfg), 0);
        Coded coded = Code(enc.get(), pcm, 4096);
        ASSERT_EQ(coded.out.datalen, 800);
        EXPECT_EQ(coded.out.samples, 800);
        Handle dec;
        AUDIO_CODEC_Config dcfg = MakeConfig(encoder + 1, 8000, 1, 64000);
        ASSERT_EQ(sk.Config(dec.get(), &dcfg), 0);
        Coded decoded = Code(dec.get(), coded.bytes, 4096);
        ASSERT_EQ(decoded.out.datalen, 1600);
        for (int i = 0; i < 800; ++i) {
            int16_t a;
            int16_t b;
            std::memcpy(&a, pcm.data() + 2 * i, 2);
            std::memcpy(&b, decoded.bytes.data() + 2 * i, 2);
            // The step grows with the level, so the tolerance does too: 16 near zero and 16 + 1250
            // = 1266 at a sample of 20000.
            ASSERT_LE(std::abs(a - b), 16 + std::abs(a) / 16) << encoder << " at " << i;
        }
    }
}

// ITU-T G.711 mu-law as its reference code computes it: a negative input takes the ones' complement.
uint8_t StandardUlaw(int16_t sample) {
    // The shift reduces 16 bits to the 14 that mu-law works on. The complement maps -1 to 0 and
    // -32768 to 32767, so both signs cover the same range.
    int magnitude = sample < 0 ? (~sample) >> 2 : sample >> 2;
    // The bias of 33 lifts even a zero sample into segment 1. The cap is needed at the top: 32767
    // gives 8191 + 33 = 8224, which would reach segment 9 and make 8 - segment negative.
    magnitude = std::min(magnitude + 33, 0x1FFF);
    int segment = 1;
    for (int rest = magnitude >> 6; rest != 0; rest >>= 1) {
        ++segment;
    }
    const int code = ((8 - segment) << 4) | (0x0F - ((magnitude >> segment) & 0x0F));
    return static_cast<uint8_t>(sample >= 0 ? code | 0x80 : code);
}

TEST_F(SoundkitCatalogueTest, MuLawEncoderEqualsTheStandardOnEveryInput) {
    Bytes pcm(65536 * 2);
    for (int32_t i = 0; i < 65536; ++i) {
        const int16_t sample = static_cast<int16_t>(i - 32768);
        std::memcpy(pcm.data() + 2 * i, &sample, 2);
    }
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(2, 8000, 1, 64000);
    // Config sizes outLen from inLen, so the whole 131072-byte input has to be announced for the
    // room to hold 65536 codes.
    cfg.inLen = static_cast<int32_t>(pcm.size());
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    Coded coded = Code(h.get(), pcm, cfg.outLen);
    ASSERT_EQ(coded.result, 0);
    // This has to stop the test on a short output, as the loop below indexes all 65536 codes.
    ASSERT_EQ(coded.bytes.size(), 65536u);
    int32_t differences = 0;
    for (int32_t i = 0; i < 65536; ++i) {
        const int16_t sample = static_cast<int16_t>(i - 32768);
        if (coded.bytes[static_cast<size_t>(i)] != StandardUlaw(sample)) {
            ADD_FAILURE_AT(__FILE__, __LINE__) << "input " << sample;
            // Five mismatches are enough to show a pattern; a wrong law would otherwise report
            // thousands.
            if (++differences == 5) {
                break;
            }
        }
    }
}

// Each codec's encoder and decoder, configured alike, give back a constant signal.
TEST_F(SoundkitCatalogueTest, EncodersAndDecodersRoundTrip) {
    struct Case {
        int32_t encoder;
        int32_t frequency;
        int32_t channels;
        int32_t bitrate;
        int32_t frames;  // sample frames of input, whole codec frames
        int32_t frame_size = 0;
        int32_t block_size = 0;
    };
    // Each input is a whole number of codec frames, so no encoder is left holding a part of one:
    // the first row's 2020 samples are four blocks of 505.
    const Case cases[] = {
        {4, 8000, 1, 0, 505 * 4, 0, 1010}, {6, 8000, 1, 32000, 160 * 4},
        {20, 8000, 1, 16000, 160 * 4},     {22, 8000, 1, 8000, 80 * 6},
        {24, 8000, 1, 5300, 240 * 3},      {26, 16000, 1, 64000, 320 * 4},
        {28, 32000, 1, 48000, 640 * 4},    {30, 48000, 1, 64000, 960 * 3},
        {50, 8000, 1, 7950, 160 * 4},      {52, 16000, 1, 23850, 320 * 4},
        {56, 16000, 1, 24000, 320 * 4},    {58, 48000, 2, 128000, 1024 * 3},
        {60, 48000, 2, 192000, 1152 * 2},  {62, 44100, 2, 128000, 1152 * 2},
        {64, 44100, 1, 96000, 1024 * 3},   {68, 48000, 2, 96000, 960 * 3, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoder);
        // The level depends on the type, -1230 for type 4 and -1166 for type 68, so the output of
        // one codec cannot pass for another's.
        const Bytes pcm = ConstantPcm(c.frames, c.channels, static_cast<int16_t>(-1234 + c.encoder));
        Handle enc;
        AUDIO_CODEC_Config ecfg = MakeConfig(c.encoder, c.frequency, c.channels, c.bitrate);
        ecfg.frame_size = c.frame_size;
        ecfg.block_size = c.block_size;
        ecfg.max_payload = 1024;
        ecfg.bandwidth = 5;
        ecfg.profile = c.encoder == 58 ? 2 : 0;
        ecfg.inLen = static_cast<int32_t>(pcm.size());
        CaptureStderr();
        // The streamed message is evaluated only on failure, where the test also returns. On
        // success the next line ends the capture, so it ends exactly once either way.
        ASSERT_EQ(sk.Config(enc.get(), &ecfg), 0) << GetCapturedStderr();
        GetCapturedStderr();
        Coded coded = Code(enc.get(), pcm, ecfg.outLen);
        ASSERT_EQ(coded.result, 0);
        ASSERT_GT(coded.out.datalen, 0);
        ASSERT_LE(coded.out.datalen, ecfg.outLen);

        Handle dec;
        AUDIO_CODEC_Config dcfg = MakeConfig(c.encoder + 1, c.frequency, c.channels, c.bitrate);
        // The ADPCM block is given in PCM bytes to the encoder and in coded bytes to the decoder.
        // 1010 bytes are 505 samples; coded, a 4-byte header carries the first sample and 252
        // bytes carry two each, which makes 256.
        dcfg.block_size = c.encoder == 4 ? 256 : 0;
        dcfg.inLen = coded.out.datalen;
        CaptureStderr();
        ASSERT_EQ(sk.Config(dec.get(), &dcfg), 0) << GetCapturedStderr();
        GetCapturedStderr();
        CaptureStdout();
        Bytes decoded;
        // The first round hands over all coded bytes and the other seven are empty calls that
        // collect waiting output. An answer of 3, more is ready, is therefore accepted.
        for (int round = 0; round < 8; ++round) {
            Coded out = Code(dec.get(), round == 0 ? coded.bytes : Bytes{}, std::max(dcfg.outLen, 1 << 16));
            ASSERT_GE(out.result, 0);
            decoded.insert(decoded.end(), out.bytes.begin(), out.bytes.end());
        }
        GetCapturedStdout();
        // Every byte has to match, so added delay, padding or a lost last frame fails here.
        EXPECT_EQ(decoded, pcm);
    }
}

// With a front-owned buffer the Speex and Opus decoders take one whole frame per call.
TEST_F(SoundkitCatalogueTest, SpeexAndOpusDecodeFrameByFrameIntoTheFrontsBuffer) {
    struct Case {
        int32_t encoder;
        int32_t frequency;
        int32_t frameBytes;  // PCM of one frame
    };
    // Both frame sizes are 20 ms of mono 16-bit PCM: 320 samples at 16 kHz and 960 at 48 kHz.
    for (const Case& c : {Case{56, 16000, 640}, Case{68, 48000, 1920}}) {
        SCOPED_TRACE(c.encoder);
        Handle enc;
        AUDIO_CODEC_Config ecfg = MakeConfig(c.encoder, c.frequency, 1, 24000);
        ecfg.frame_size = 200;
        ecfg.max_payload = 1024;
        ecfg.bandwidth = 5;
        ASSERT_EQ(sk.Config(enc.get(), &ecfg), 0);
        const Bytes pcm = ConstantPcm(c.frameBytes / 2 * 3, 1, 2500);
        Coded coded = Code(enc.get(), pcm, 1 << 16);
        ASSERT_EQ(coded.out.frames, 3);
        // The first frame's length is used to cut out all three, which needs frames of equal
        // length.
        const int32_t frameLength = coded.out.frame_len[0];
        ASSERT_GT(frameLength, 0);

        Handle dec;
        AUDIO_CODEC_Config dcfg = MakeConfig(c.encoder + 1, c.frequency, 1, 24000);
        dcfg.buf_mode = 1;
        // One coded frame is announced and one is sent per call, so the buffer has no cause to
        // grow and the pointer from Config stays valid throughout.
        dcfg.inLen = frameLength;
        ASSERT_EQ(sk.Config(dec.get(), &dcfg), 0);
        ASSERT_NE(dcfg.pOutData, nullptr);
        for (int frame = 0; frame < 3; ++frame) {
            Bytes one(coded.bytes.begin() + frame * frameLength,
                      coded.bytes.begin() + (frame + 1) * frameLength);
            AudioBuf in{};
            in.pData = one.data();
            in.datalen = frameLength;
            AudioBuf out{};
            out.pData = static_cast<uint8_t*>(dcfg.pOutData);
            ASSERT_EQ(sk.Main(dec.get(), &in, &out), 0);
            EXPECT_EQ(out.pData, dcfg.pOutData);
            ASSERT_EQ(out.datalen, c.frameBytes);
            // The signal is constant, so the first frame of the input serves as the reference for
            // each of the three.
            EXPECT_EQ(Bytes(out.pData, out.pData + out.datalen),
                      Bytes(pcm.begin(), pcm.begin() + c.frameBytes));
            EXPECT_EQ(out.frequency, c.frequency);
        }
    }
}

}  // namespace
