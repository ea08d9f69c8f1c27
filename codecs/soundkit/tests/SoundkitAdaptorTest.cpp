// The adaptor pattern (finding, loading and driving a codec library), shown on G.722.1 and G.711.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "codecs/quillsound/tests/AudioTestSupport.h"
#include "codecs/soundkit/tests/SoundkitTestSupport.h"
#include "platform/RunFolder.h"

namespace {

using namespace SoundkitTest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
namespace fs = std::filesystem;

// Gives each test the loaded library and a folder of its own for configuration files and links.
class SoundkitAdaptorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(Soundkit().loaded()); }
    std::string WriteFile(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        std::ofstream(path) << text;
        return path.string();
    }

    const SoundkitLibrary& sk = Soundkit();
    const platform::RunFolder own_{"soundkit"};
    // A reference into own_, so it must stay declared after it: members are initialised in the
    // order of declaration.
    const fs::path& dir_ = own_.Path();
};

// The file names a decoder and another codec, but type 28 looks for g7221enc. No file name is
// found, so the failure text holds the library folder alone.
TEST_F(SoundkitAdaptorTest, AConfigurationFileWithoutTheKeyLoadsNothing) {
    const std::string file =
        WriteFile("codecs.cfg", "g7221dec=dllqorg7221dec.dll\nmp3enc=dllqormp3enc.dll\n");
    const char* path = file.c_str();
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(28, 16000, 1, 32000);
    cfg.submodule_dynamic_cfgfile = &path;
    CaptureStderr();
    EXPECT_EQ(sk.Config(h.get(), &cfg), -6);
    const std::string expected =
        std::string("[g7221enc] [error]:\nIt is failed to LoadLibrary ") + cfg.lib_path + "  !!!\n";
    EXPECT_NE(GetCapturedStderr().find(expected), std::string::npos);
}

TEST_F(SoundkitAdaptorTest, AMissingConfigurationFileFailsCreation) {
    const char* path = "/nonexistent/codecs.cfg";
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(28, 16000, 1, 32000);
    cfg.submodule_dynamic_cfgfile = &path;
    testing::internal::CaptureStdout();
    EXPECT_EQ(sk.Config(h.get(), &cfg), -6);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("open submodule_dynamic_cfgfile failed!!!\n"),
              std::string::npos);
    // A null path means no file: the default library is used.
    const char* none = nullptr;
    cfg.submodule_dynamic_cfgfile = &none;
    // A fresh handle, so that the success cannot come from anything the failed attempt left
    // behind.
    Handle second;
    EXPECT_EQ(sk.Config(second.get(), &cfg), 0);
}

// Without lib_path the bare file name is loaded, found the way the system finds its libraries (the
// install folder is on the libraries' search path).
TEST_F(SoundkitAdaptorTest, WithoutALibraryFolderTheBareFileNameIsLoaded) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(28, 16000, 1, 32000);
    cfg.lib_path = nullptr;
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    const char* version = nullptr;
    // An answer of 0 means the loaded library reported just the version expected for the type,
    // which shows that the right file was found.
    EXPECT_EQ(sk.Control(h.get(), 0, &cfg, &version), 0);
    EXPECT_STREQ(version, "693333");
}

// Everything after the first "=" is the file name, and a later line of the key wins.
TEST_F(SoundkitAdaptorTest, AValueHoldingAnEqualsSignIsKeptWhole) {
    // The link ends in .so while the configuration says .dll, so loading works only if the ending
    // is exchanged. The link's own name holds the equals sign that must survive.
    fs::create_symlink(fs::absolute(AudioTest::OutDir() + "dllqorg7221enc.so"), dir_ / "g7221=coder.so");
    const std::string folder = dir_.string() + "/";
    // The line without an equals sign must be skipped and the carriage returns dropped. The first
    // g7221enc line names a file that does not exist, so a successful load proves that the later
    // line was taken.
    const std::string file =
        WriteFile("codecs.cfg", "no equals sign here\ng7221enc=missing.dll\r\ng7221enc=g7221=coder.dll\r\n");
    const char* path = file.c_str();
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(28, 16000, 1, 32000);
    cfg.lib_path = folder.c_str();
    cfg.submodule_dynamic_cfgfile = &path;
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    Coded coded = Code(h.get(), ConstantPcm(320, 1, 7), cfg.outLen);
    EXPECT_EQ(coded.result, 0);
    // 320 samples at 16000 Hz last 20 ms, and 32000 bit/s for 20 ms are 640 bits, or 80 bytes.
    EXPECT_EQ(coded.out.datalen, 80);
}

TEST_F(SoundkitAdaptorTest, OutputBeyondTheCallersLimitWaitsAndAFlushDropsIt) {
    // A ramp, so that every coded byte tells where it came from.
    Bytes ramp(500);
    for (int i = 0; i < 250; ++i) {
        // The values run from -16000 to 15872, inside the 16-bit range, so the cast loses nothing.
        const int16_t sample = static_cast<int16_t>(i * 128 - 16000);
        std::memcpy(ramp.data() + 2 * i, &sample, 2);
    }
    Handle whole;
    AUDIO_CODEC_Config cfg = MakeConfig(0, 8000, 1, 64000);
    ASSERT_EQ(sk.Config(whole.get(), &cfg), 0);
    // The reference run has room for everything at once; the limited calls below are compared with
    // slices of it.
    const Bytes all = Code(whole.get(), ramp, 1024).bytes;
    ASSERT_EQ(all.size(), 250u);

    Handle h;
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    // 500 bytes of PCM give 250 coded bytes; the caller takes 100 per call.
    Coded first = Code(h.get(), ramp, 1024, 100);
    EXPECT_EQ(first.result, 3);
    EXPECT_EQ(first.bytes, Bytes(all.begin(), all.begin() + 100));
    // 150 bytes are still waiting and the two new samples add 2. Of these 152 the call hands out
    // 100, which leaves 52 for the flush to drop.
    Coded second = Code(h.get(), ConstantPcm(2, 1, -1000), 1024, 100);
    EXPECT_EQ(second.result, 3);
    EXPECT_EQ(second.bytes, Bytes(all.begin() + 100, all.begin() + 200)) << "the next 100 before new output";
    EXPECT_EQ(sk.Flush(h.get()), 0);
    // An empty input brings no new output, so any byte returned here would have survived the
    // flush.
    Coded after = Code(h.get(), {}, 1024, 100);
    EXPECT_EQ(after.result, 0);
    EXPECT_EQ(after.out.datalen, 0) << "the flush dropped the rest";
}

TEST_F(SoundkitAdaptorTest, G7221ParametersAreCorrected) {
    struct Case {
        int32_t frequency;
        int32_t channels;
        int32_t bitrate;
        int32_t result;
        int32_t bitrateAfter;
        // Null means that nothing at all may be written to standard error.
        const char* message;
    };
    // Replaced channels or frequency give -14, a replaced bitrate alone gives 0. In the 44100 Hz
    // row the frequency becomes 16000 first, and 24000 is then judged by the list for that rate
    // and kept.
    const Case cases[] = {
        {16000, 1, 48000, 0, 32000,
         "The bitrate seted by yourself is not support!!!; So we has setted bitrate to 32000 \n"},
        {16000, 2, 32000, -14, 32000,
         "The channels seted by yourself is not support!!!; So we has setted channels to 1 \n"},
        {32000, 1, 16000, 0, 48000, "So we has setted bitrate to 48000"},
        {44100, 1, 24000, -14, 24000, "So we has setted frequency to 16000"},
        {16000, 1, 24000, 0, 24000, nullptr},
    };
    for (const Case& c : cases) {
        Handle h;
        AUDIO_CODEC_Config cfg = MakeConfig(28, c.frequency, c.channels, c.bitrate);
        CaptureStderr();
        EXPECT_EQ(sk.Config(h.get(), &cfg), c.result) << c.frequency << " " << c.bitrate;
        const std::string errors = GetCapturedStderr();
        EXPECT_EQ(cfg.bitrate, c.bitrateAfter);
        if (c.message == nullptr) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        }
        // The caller sees 0 for a corrected bitrate, so this extra line is what tells that a value
        // was changed. The first and third rows come here.
        if (c.result == 0 && c.bitrate != c.bitrateAfter) {
            EXPECT_NE(errors.find("The Coefs you seted has mistake, we are already fixed it!!!\n"),
                      std::string::npos);
        }
        // The bandwidth follows the corrected frequency: the 44100 Hz row ends at 16000 Hz and
        // therefore at 7000.
        EXPECT_EQ(cfg.bandwidth, cfg.frequency == 32000 ? 14000 : 7000);
    }
}

TEST_F(SoundkitAdaptorTest, G7221RoundTripAndCounts) {
    Handle enc;
    AUDIO_CODEC_Config ecfg = MakeConfig(28, 16000, 1, 24000);
    ASSERT_EQ(sk.Config(enc.get(), &ecfg), 0);
    const Bytes pcm = ConstantPcm(320 * 5, 1, -4321);
    Coded coded = Code(enc.get(), pcm, ecfg.outLen);
    ASSERT_EQ(coded.result, 0);
    // At 24000 bit/s a 20 ms frame is 480 bits, or 60 bytes, and the input holds five such frames.
    EXPECT_EQ(coded.out.datalen, 5 * 60);
    EXPECT_EQ(coded.out.frames, 5);
    EXPECT_EQ(coded.out.samples, 5 * 320);
    EXPECT_EQ(coded.out.frame_len[4], 60);
    // The entry after the last frame must be 0, so no length is reported for a sixth frame.
    EXPECT_EQ(coded.out.frame_len[5], 0);

    Handle dec;
    AUDIO_CODEC_Config dcfg = MakeConfig(29, 16000, 1, 24000);
    ASSERT_EQ(sk.Config(dec.get(), &dcfg), 0);
    Coded decoded = Code(dec.get(), coded.bytes, 65536);
    ASSERT_EQ(decoded.result, 0);
    EXPECT_EQ(decoded.bytes, pcm);
    EXPECT_EQ(decoded.out.frames, 5);
    EXPECT_EQ(decoded.out.samples, 5 * 320);
    EXPECT_EQ(decoded.out.frequency, 16000);
    // For the decoder the frame length counts PCM bytes: 320 samples of two bytes each are 640.
    EXPECT_EQ(decoded.out.frame_len[0], 640);
}

TEST_F(SoundkitAdaptorTest, ACodingFailureOfTheLibraryStopsTheCall) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(28, 16000, 1, 32000);
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    // Set only after the configuration has succeeded, so the fault meets the coding call and not
    // the creation.
    Faults faults("dllqorg7221enc:code=-7");
    CaptureStderr();
    Coded coded = Code(h.get(), ConstantPcm(640, 1, 1), cfg.outLen);
    // The caller gets the front's general -4; the library's own -7 shows only in the error text
    // checked below.
    EXPECT_EQ(coded.result, -4);
    const std::string errors = GetCapturedStderr();
    EXPECT_NE(errors.find("[g7221enc] [error]:\nThe inLen is error!!!\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("[Soundkit_Main]:The Audio_Codec_Main is error:-7!!!\n"), std::string::npos);
}

// The IMA ADPCM encoder answers 4 and 5 for a failed library call; the front reports them as failures.
TEST_F(SoundkitAdaptorTest, ImaEncoderFailuresAreNotSuccess) {
    Handle h;
    AUDIO_CODEC_Config cfg = MakeConfig(4, 8000, 1, 0);
    // 505 mono samples of two bytes are 1010 bytes, so each call below brings exactly one block.
    cfg.block_size = 1010;
    ASSERT_EQ(sk.Config(h.get(), &cfg), 0);
    // The same input succeeds without a fault, so the failures in the loop come from the injected
    // codes alone.
    EXPECT_EQ(Code(h.get(), ConstantPcm(505, 1, 9), cfg.outLen).result, 0);
    for (const char* fault : {"dllqoradpcmcodec:code=-4", "dllqoradpcmcodec:code=-5"}) {
        Faults faults(fault);
        CaptureStderr();
        EXPECT_EQ(Code(h.get(), ConstantPcm(505, 1, 9), cfg.outLen).result, -4) << fault;
        const std::string errors = GetCapturedStderr();
        EXPECT_NE(errors.find("[adpcmcodec] [error]:\n"), std::string::npos);
        EXPECT_NE(errors.find("[Soundkit_Main]:The Audio_Codec_Main is error:"), std::string::npos);
    }
}

}  // namespace
