// The front of Soundkit through its exports, as an outside program calls them.
#include <gtest/gtest.h>

#include "codecs/soundkit/tests/SoundkitTestSupport.h"

namespace {

using namespace SoundkitTest;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The tests follow a handle from Init through Config to Main, Control and Flush, and check the
// answer of each export in right and wrong order. Negative answers are mostly refusals: -2 for a
// null argument, -6 for a handle without a working configuration, -12 for an unsupported type. An
// answer of -14 still leaves the handle configured, while 2 and 3 from Main report a new buffer
// and waiting output. Config takes the address of the caller's handle pointer, since a change of
// type replaces the handle behind it.
class SoundkitFrontTest : public SoundkitFixture {};

TEST_F(SoundkitFrontTest, VersionAndHandleLifecycle) {
    EXPECT_STREQ(sk.GetVersion(), "1081263");
    EXPECT_EQ(sk.Init(nullptr), -2);
    // A bare pointer is used because this test calls Init and DeInit itself.
    Audio_Handle* handle = nullptr;
    ASSERT_EQ(sk.Init(&handle), 0);
    EXPECT_EQ(handle->configured, 0);
    // 255 marks both type and direction as not set yet.
    EXPECT_EQ(handle->type, 255);
    EXPECT_EQ(handle->direction, 255);
    EXPECT_EQ(handle->encoder_list->type, 4) << "the encoder list starts with IMA ADPCM";
    EXPECT_EQ(handle->decoder_list->type, 5);
    EXPECT_EQ(sk.DeInit(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    // The first DeInit cleared the caller's pointer, so a second one is refused as a null handle
    // instead of releasing it twice.
    EXPECT_EQ(sk.DeInit(&handle), -2);
}

// Types without a codec or without adaptor are refused, and the handle keeps no direction.
TEST_F(SoundkitFrontTest, UnknownTypesAnswerMinusTwelve) {
    for (int32_t type : {8, 19, 32, 49, 54, 55, 70}) {
        Handle h;
        AUDIO_CODEC_Config cfg = MakeConfig(type, 8000, 1, 64000);
        CaptureStderr();
        EXPECT_EQ(sk.Config(h.get(), &cfg), -12) << type;
        EXPECT_NE(GetCapturedStderr().find("[Soundkit_Config]:The AUDIO_TYPE:" + std::to_string(type) +
                                           " is not support!!!"),
                  std::string::npos);
        // A refused type must leave no trace in the handle, so its direction is still the 255 set
        // by Init.
        EXPECT_EQ(h->direction, 255) << type;
        EXPECT_EQ(h->configured, 0) << type;
    }
}

TEST_F(SoundkitFrontTest, AnotherTypeReplacesTheHandle) {
    Handle h;
    AUDIO_CODEC_Config enc = MakeConfig(28, 16000, 1, 32000);
    CaptureStdout();
    ASSERT_EQ(sk.Config(h.get(), &enc), 0);
    EXPECT_EQ(GetCapturedStdout(), "01\n03\n04");
    Audio_Handle* first = h.raw();
    // Type 28 is an encoder and 29 its decoder, so this Config cannot reuse the handle. From here
    // on the old pointer in first is only compared, not followed.
    AUDIO_CODEC_Config dec = MakeConfig(29, 16000, 1, 32000);
    CaptureStdout();
    ASSERT_EQ(sk.Config(h.get(), &dec), 0);
    EXPECT_EQ(GetCapturedStdout(), "01\n02\n04\n04");
    EXPECT_NE(h.raw(), first) << "the caller's handle pointer names the new handle";
    EXPECT_EQ(h->type, 29);
    EXPECT_EQ(h->direction, 1);
    // The same type again configures the same handle.
    Audio_Handle* second = h.raw();
    EXPECT_EQ(sk.Config(h.get(), &dec), 0);
    EXPECT_EQ(h.raw(), second);
}

TEST_F(SoundkitFrontTest, StereoForAMonoEncoderIsCorrectedAndWorksAtOnce) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(28, 16000, 2, 32000);
    CaptureStderr();
    // The answer -14 tells the caller to convert its PCM, but the configuration stands: the config
    // now says one channel and the handle codes mono input straight away.
    EXPECT_EQ(sk.Config(h.get(), &cfg), -14);
    const std::string errors = GetCapturedStderr();
    EXPECT_NE(
        errors.find("The channels seted by yourself is not support!!!; So we has setted channels to 1 \n"),
        std::string::npos);
    EXPECT_NE(errors.find("[Soundkit_Config]:The inputting raw-pcm should resampled:-14!!!"),
              std::string::npos);
    EXPECT_EQ(cfg.channels, 1);
    EXPECT_EQ(cfg.offset, 2);
    EXPECT_EQ(h->configured, 1);
    Coded coded = Code(h.get(), ConstantPcm(320, 1, 1000), cfg.outLen);
    EXPECT_EQ(coded.result, 0);
    // 320 samples at 16 kHz are 20 ms, and 32000 bit/s over 20 ms is 640 bits, or 80 bytes.
    EXPECT_EQ(coded.out.datalen, 80);
}

TEST_F(SoundkitFrontTest, InputChecksComeBeforeTheAdaptor) {
    Handle h;
    Bytes pcm = ConstantPcm(10, 1, 0);
    Bytes room(64);
    AudioBuf in{};
    in.pData = pcm.data();
    AudioBuf out{};
    out.pData = room.data();
    EXPECT_EQ(sk.Main(nullptr, &in, &out), -2);
    EXPECT_EQ(sk.Main(h.get(), nullptr, &out), -2);
    // Here the struct exists but its pData is null, which gets the same answer as a missing
    // struct.
    AudioBuf noData{};
    EXPECT_EQ(sk.Main(h.get(), &noData, &out), -2);
    in.datalen = -1;
    CaptureStderr();
    EXPECT_EQ(sk.Main(h.get(), &in, &out), -3);
    EXPECT_EQ(GetCapturedStderr(), "[Soundkit_Main]:The pAudioInBuf->datalen<=0!!!\n");
    // A length of 0 passes the length check, so the answers below come from the output checks and,
    // last of all, from the missing configuration.
    in.datalen = 0;
    EXPECT_EQ(sk.Main(h.get(), &in, nullptr), -2);
    AudioBuf noOut{};
    EXPECT_EQ(sk.Main(h.get(), &in, &noOut), -2);
    EXPECT_EQ(sk.Main(h.get(), &in, &out), -6) << "not configured";
}

// A call without input still reaches the adaptor: it hands out what waited from the call before.
TEST_F(SoundkitFrontTest, AnEmptyInputReachesTheAdaptor) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(0, 8000, 1, 64000);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    // 250 samples become 250 A-law bytes, but the last argument limits the call to 100. The next
    // call delivers 100 more, and as 50 still wait it answers 3 again.
    Coded first = Code(h.get(), ConstantPcm(250, 1, 500), 1024, 100);
    EXPECT_EQ(first.result, 3);
    EXPECT_EQ(first.out.datalen, 100);
    Coded empty = Code(h.get(), {}, 1024, 100);
    EXPECT_EQ(empty.result, 3);
    EXPECT_EQ(empty.out.datalen, 100);
}

TEST_F(SoundkitFrontTest, FrontOwnedBufferGrowsForLargerInput) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(28, 16000, 1, 32000);
    cfg.buf_mode = 1;
    cfg.inLen = 640;
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    // 640 bytes are one frame of 320 samples, coded to 80 bytes; two spare frames make the room 3
    // * 80 = 240 bytes.
    EXPECT_EQ(cfg.outLen, (640 / 640 + 2) * 80);
    ASSERT_NE(cfg.pOutData, nullptr);
    EXPECT_EQ(cfg.pOutData, h->outbuf);

    Bytes pcm = ConstantPcm(640, 1, 1200);  // 1280 bytes, more than inLen
    AudioBuf in{};
    in.pData = pcm.data();
    in.datalen = static_cast<int32_t>(pcm.size());
    AudioBuf out{};
    out.pData = static_cast<uint8_t*>(cfg.pOutData);
    const uint8_t* before = out.pData;
    // Twice the announced input needs (2 + 2) * 80 = 320 bytes of room, so Main puts a new buffer
    // into out.pData and answers 2. A caller has to take that pointer over, as the one from Config
    // no longer names the handle's buffer.
    EXPECT_EQ(sk.Main(h.get(), &in, &out), 2);
    EXPECT_NE(out.pData, before);
    EXPECT_EQ(out.pData, h->outbuf);
    EXPECT_EQ(h->out_len, (1280 / 640 + 2) * 80);
    EXPECT_EQ(h->max_in_len, 1280);
    EXPECT_EQ(out.datalen, 160);
    const uint8_t* grown = out.pData;
    // The handle has noted 1280 as its largest input, so the same size again keeps the buffer. The
    // out struct still carries the new pointer from the call before.
    EXPECT_EQ(sk.Main(h.get(), &in, &out), 0) << "an input of the same size";
    EXPECT_EQ(out.pData, grown);
    EXPECT_EQ(out.datalen, 160);
}

TEST_F(SoundkitFrontTest, ControlChecksTheLoadedLibrarysVersion) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(28, 16000, 1, 32000);
    const char* version = nullptr;
    EXPECT_EQ(sk.Control(h.get(), 0, &cfg, &version), -6) << "not configured";
    // An unknown command is answered with 0 even before configuration, while command 0 needs a
    // configured handle.
    EXPECT_EQ(sk.Control(h.get(), 7, &cfg, &version), 0);
    // The handle is still not configured here, so -2 shows that the null check comes before the
    // configuration check.
    EXPECT_EQ(sk.Control(h.get(), 0, &cfg, nullptr), -2);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    EXPECT_EQ(sk.Control(h.get(), 0, &cfg, &version), 0);
    EXPECT_STREQ(version, "693333");
    {
        // The library now reports 700001 where 693333 is expected, so Control answers -18 and
        // prints both. The block confines the changed version to this one check.
        Faults faults("dllqorg7221enc:version=700001");
        CaptureStdout();
        EXPECT_EQ(sk.Control(h.get(), 0, &cfg, &version), -18);
        EXPECT_EQ(GetCapturedStdout(),
                  "Soundkit's pConfig->type=28,link_sublib_svn version is 700001   \n"
                  "Soundkit's pConfig->type=28,sublib_svn      version is 693333   \n");
    }
    // Command 1 reconfigures.
    AUDIO_CODEC_Config stereo = MakeConfig(28, 16000, 2, 32000);
    // Reconfiguring gives the same answers as Config, including -14 for stereo, and needs no
    // version pointer.
    EXPECT_EQ(sk.Control(h.get(), 1, &stereo, nullptr), -14);
    EXPECT_EQ(sk.Control(h.get(), 1, &cfg, nullptr), 0);
    EXPECT_EQ(sk.Control(h.get(), 1, nullptr, nullptr), -2);
}

TEST_F(SoundkitFrontTest, FlushBeforeConfigurationAnswersZero) {
    Handle h;
    EXPECT_EQ(sk.Flush(h.get()), 0);
    EXPECT_EQ(sk.Flush(nullptr), -2);
}

// A library or an entry point that is missing, or an init the library refuses, fails the
// configuration with -6, and the handle refuses coding calls until a configuration succeeds.
TEST_F(SoundkitFrontTest, MissingLibrariesAndEntryPointsFailTheConfiguration) {
    struct Case {
        int32_t type;
        const char* faults;
        const char* libPath;
    };
    const Case cases[] = {
        {28, "", "/nonexistent/"},
        {0, "", "/nonexistent/"},
        {28, "dllqorg7221enc:missing=G7221_Enc_Flush", nullptr},
        {0, "dllqorg711codec:missing=g711a_Encode", nullptr},
        {51, "dllqoramrdec:missing=amr_dec_reset", nullptr},
        {28, "dllqorg7221enc:init=-3", nullptr},
    };
    for (const Case& c : cases) {
        // Declared before the handle, the faults outlive it, so the handle is also released while
        // they are in force.
        Faults faults(c.faults);
        Handle h;
        AUDIO_CODEC_Config cfg =
            MakeConfig(c.type, c.type == 0 ? 8000 : 16000, 1, c.type == 0 ? 64000 : 32000);
        // Type 51 would otherwise get the 16000 Hz of the other rows, but AMR narrowband runs at
        // 8000.
        if (c.type == 51) {
            cfg.frequency = 8000;
        }
        if (c.libPath != nullptr) {
            cfg.lib_path = c.libPath;
        }
        CaptureStderr();
        EXPECT_EQ(sk.Config(h.get(), &cfg), -6) << c.type << " " << c.faults;
        GetCapturedStderr();
        EXPECT_EQ(h->configured, 0);
        // The failed Config must not leave a half-ready handle: a coding call gets the same -6 as
        // on one that was never configured.
        Coded coded = Code(h.get(), ConstantPcm(160, 1, 0), 1024);
        EXPECT_EQ(coded.result, -6) << c.type << " " << c.faults;
    }
}

}  // namespace
