// The configuration step of every adaptor: the parameter check, the library's set-format call, the
// buffers and the output size for an input length.
#include "codecs/soundkit/CodecSetup.h"

#include <algorithm>
#include <cstdio>

#include "codecs/soundkit/CodecLibrary.h"
#include "codecs/soundkit/Diagnostics.h"
#include "codecs/soundkit/ParameterCheck.h"
#include "sdkshelf/qorcodecs/QorcodecsApi.h"

namespace Soundkit {

namespace {

// Type 59 sizes both its scratch buffer and its accumulator with this many bytes. With buf_mode 1
// it is only the starting value of the variable that the library's size function gets to fill.
constexpr int32_t kSecondAacBuffer = 241664;
constexpr int32_t kSpeexCodedFrameRoom = 4096;

// The sizes a SetUp case hands back to ConfigureCodec, which turns frameBuf and acc into fresh
// buffers and stores chunk in the instance. A negative buffer size counts as 0; a chunk of 0 or
// less ends the configuration with -2, except for types 57 and 69.
struct Buffers {
    int32_t frameBuf;
    int32_t acc;
    int32_t chunk;
};

// Prints the codec's error header and the text on stderr, then returns `answer` unchanged, so a
// case can report and leave in one statement.
int32_t Fail(const CodecInstance& c, const char* text, int32_t answer) {
    ErrorHeader(ErrorName(c.type()));
    std::fputs(text, stderr);
    return answer;
}

// The answer is a parameter because the codecs don't share one code for a missing handle: the
// cases here return -1, -2, -7 or 1 with the same text.
int32_t HandleNull(const CodecInstance& c, int32_t answer) {
    return Fail(c, "The Audio_Handle is NULL!!!\n", answer);
}

// A corrected parameter only prints a notice and the configuration goes on with cfg as the check
// left it. Of the results passed back, ConfigureCodec singles out kCheckResample alone.
int32_t Check(AUDIO_CODEC_Config& cfg) {
    int32_t result = CheckParameters(cfg);
    if (result == kCheckFixed) {
        std::fputs("The Coefs you seted has mistake, we are already fixed it!!!\n", stderr);
    }
    return result;
}

// Describes the PCM as mono 16 bit; offset 2 is one channel times two bytes. A frequency of 0
// keeps the rate already in cfg, which type 5 uses, while types 21 and 31 pass their fixed rate.
void ForcePcm(AUDIO_CODEC_Config& cfg, int32_t frequency) {
    if (frequency != 0) {
        cfg.frequency = frequency;
    }
    cfg.channels = 1;
    cfg.depth = 16;
    cfg.offset = 2;
}

// Position of the first match, or -1. The order of the list matters, since callers pass the
// position on as the library's mode number: in the list of type 50, 5900 gives 2.
int32_t IndexOf(std::initializer_list<int32_t> values, int32_t value) {
    int32_t index = 0;
    for (int32_t v : values) {
        if (v == value) {
            return index;
        }
        ++index;
    }
    return -1;
}

// The largest coded MPEG audio frame: `scale` x bit rate / frequency + 1 bytes.
int64_t MpegFrameBytes(int32_t bitrate, int32_t frequency, int64_t scale) {
    // The product is formed in 64 bits, and a frequency of 0 divides by 1 instead of trapping.
    // With scale 144, 128000 bit/s at 44100 Hz gives 18432000 / 44100 = 417, plus 1 for the
    // padding byte: 418.
    return static_cast<int64_t>(bitrate) * scale / std::max(frequency, 1) + 1;
}

// Layer III frames hold 1152 samples per channel at 32, 44.1 and 48 kHz, 576 below.
bool LongMp3Frames(int32_t frequency) {
    return frequency == 32000 || frequency == 44100 || frequency == 48000;
}

// The library's size function for decoders that leave the size to it; -3 when it refuses.
int32_t LibrarySize(CodecInstance& c, int32_t inLen, int32_t& outLen) {
    // Only types whose table row has a kGetSize entry may come here: 57, 59, 61, 63, 65, 67 and
    // 69. The library itself writes outLen.
    auto size = c.Entry<int32_t (*)(void**, int32_t, int32_t*)>(kGetSize);
    return size(c.HandleAddress(), inLen, &outLen) != 0 ? -3 : 0;
}

// Calls the set-format function in one of three shapes: format then &H, &H then format, or H then
// format. formatFirst decides first, and handleAddress is not looked at when it is set. The entry
// is an untyped pointer, so the compiler can't notice flags that don't fit the library's function;
// a wrong pair passes the arguments swapped or a handle where its address is expected.
template <typename Format>
int32_t CallSetup(CodecInstance& c, Format* format, bool formatFirst, bool handleAddress) {
    void* entry = c.entry[kSetup];
    if (formatFirst) {
        return reinterpret_cast<int32_t (*)(Format*, void**)>(entry)(format, c.HandleAddress());
    }
    if (handleAddress) {
        return reinterpret_cast<int32_t (*)(void**, Format*)>(entry)(c.HandleAddress(), format);
    }
    return reinterpret_cast<int32_t (*)(void*, Format*)>(entry)(c.Handle(), format);
}

// For types whose kSetup entry is a plain reset without a format record. This form passes H
// itself; the two AAC decoders, 59 and 65, need the address form below.
int32_t ResetWithHandle(CodecInstance& c) {
    return c.Entry<int32_t (*)(void*)>(kSetup)(c.Handle());
}
int32_t ResetWithAddress(CodecInstance& c) {
    return c.Entry<int32_t (*)(void**)>(kSetup)(c.HandleAddress());
}

// Translates the reset answer of the AAC decoders into the configuration's own: -1 becomes 1 and
// -4 becomes 4. Type 59 also fails on other nonzero answers, with the sign turned, so -7 comes
// back as 7; type 65 goes on with them.
int32_t SetUpAacDecoderReset(CodecInstance& c, int32_t r) {
    if (r == -1) {
        return HandleNull(c, 1);
    }
    if (r == -4) {
        return Fail(c, "The memary alloc is error!!!\n", 4);
    }
    if (r != 0 && c.type() == 59) {
        return Fail(c, "The FDK_AAC_Dec_Config is error!!!\n", -r);
    }
    return 0;
}

// Every nonzero answer of the library stops the configuration and is returned as it came; the
// switch only picks the text that goes with it.
int32_t SetUpFdkEncoder(CodecInstance& c, AUDIO_CODEC_Config& cfg) {
    QorFdkAacEncFormat format{cfg.frequency,      cfg.channels, cfg.bitrate,      cfg.Module_Enable,
                              cfg.package_format, cfg.profile,  cfg.bitrate_Mode, cfg.frame_size};
    const int32_t r = CallSetup(c, &format, false, true);
    switch (r) {
        case 0:
            return 0;
        case -13:
            return Fail(c, "The bitrate is set error!!!\n", r);
        case -10:
            return Fail(c, "The profile is set error!!!\n", r);
        case -8:
            return Fail(c, "The channle set error!!!\n", r);
        case -2:
            return HandleNull(c, r);
        case -1:
            return Fail(c, "The memary alloc is error!!!\n", r);
        default:
            return Fail(c, "The FDK_AAC_ENC_Config is error!!!\n", r);
    }
}

// Unlike the FDK encoder, only the four answers named here stop the configuration; other values
// count as success.
int32_t SetUpFirstAacEncoder(CodecInstance& c, AUDIO_CODEC_Config& cfg) {
    // profile and block_switch share one field, the profile in the upper four bits: profile 2 with
    // block_switch 1 gives 33.
    QorAacEncFormat format{cfg.frequency, cfg.channels, cfg.bitrate, cfg.profile * 16 + cfg.block_switch};
    const int32_t r = CallSetup(c, &format, true, true);
    switch (r) {
        case -8:
            return Fail(c, "The channle set error!!!\n", -8);
        case -6:
            return Fail(c, "The para is set error!!!\n", -6);
        case -2:
            return HandleNull(c, -2);
        case -1:
            return Fail(c, "The memary alloc is error!!!\n", -1);
        default:
            return 0;
    }
}

// The library call and the buffer sizes of one type; the check has run where the type checks.
int32_t SetUp(CodecInstance& c, AUDIO_CODEC_Config& cfg, Buffers& b) {
    const int32_t type = c.type();
    // Each case makes its library call, turns the library's failure into the configuration's
    // answer and fills b. ConfigureCodec reads b only after a 0, so a case that fails may leave it
    // unset.
    switch (type) {
        case 0:
        case 1:
        case 2:
        case 3:
            // G.711 has no kSetup entry in the table, so nothing is configured in the library; it
            // only has to be loaded.
            if (!c.library && !LoadCodecLibrary(c, cfg)) {
                return 1;
            }
            b = {1280, 24000, 320};
            return 0;
        case 4:
        case 5: {
            if (ResetWithHandle(c) == -1) {
                return HandleNull(c, -1);
            }
            // For decoding, profile carries the ADPCM sub-type, of which 6 is the highest
            // accepted. Type 4 passes this point without the limit.
            if (type == 5 && cfg.profile > 6) {
                ErrorHeader(ErrorName(type));
                std::fprintf(
                    stderr,
                    "The adpcm_type of %d  is not support!!!;The supportting adpcm_type:0 1 2 3 4 5 6 \n",
                    cfg.profile);
                return -17;
            }
            // The coded block of sub-type 4 is 1027 bytes: the scratch buffer holds a whole one.
            b = type == 4 ? Buffers{2048, 8000, 1024} : Buffers{5120, 48000, 256};
            return 0;
        }
        case 6:
        case 7: {
            // The first field is the number of bits per sample at 8 kHz: 32000 / 8000 = 4. The
            // second packs standard into the upper and code_format into the lower four bits, so
            // standard 1 with code_format 2 gives 18.
            QorG726Format format{cfg.bitrate / 8000, (cfg.standard * 16) % 256 + cfg.code_format % 16};
            if (CallSetup(c, &format, false, false) == -2) {
                return HandleNull(c, -2);
            }
            b = type == 6 ? Buffers{1280, 24000, 320} : Buffers{2560, 24000, 160};
            return 0;
        }
        case 20:
        case 21: {
            // The encoder takes no other bit rate than 16000; anything else is refused before the
            // library is called, without a text.
            if (type == 20 && cfg.bitrate != 16000) {
                return -2;
            }
            QorModeFormat format{type == 20 ? 1 : 0};
            if (CallSetup(c, &format, true, true) == -2) {
                return HandleNull(c, -2);
            }
            b = type == 20 ? Buffers{160, 8000, 320} : Buffers{320, 24000, 20};
            return 0;
        }
        case 22: {
            QorG729Format format{cfg.vad_Mode % 16};
            if (CallSetup(c, &format, false, false) == -2) {
                return HandleNull(c, -2);
            }
            b = {80, 8000, 160};
            return 0;
        }
        case 23:
            if (ResetWithHandle(c) == -2) {
                return HandleNull(c, -2);
            }
            b = {640, 24000, 10};
            return 0;
        case 24: {
            if (cfg.bitrate != 6300 && cfg.bitrate != 5300) {
                return -2;
            }
            // This library takes the mode as a plain number and not as a record, so CallSetup does
            // not fit: 5300 bit/s is mode 1, 6300 is mode 0.
            auto setMode = c.Entry<int32_t (*)(void*, int32_t)>(kSetup);
            if (setMode(c.Handle(), cfg.bitrate == 5300 ? 1 : 0) == -2) {
                return HandleNull(c, -2);
            }
            // A frame is 30 ms: 480 bytes of 16-bit PCM at 8 kHz become 24 bytes at 6300 bit/s or
            // 20 at 5300. OutputSize depends on both values.
            c.frame_out = cfg.bitrate == 6300 ? 24 : 20;
            c.frame_in = 480;
            b = {960, 8000, 480};
            return 0;
        }
        case 25:
            if (ResetWithHandle(c) == -2) {
                return HandleNull(c, -2);
            }
            b = {960, 24000, 20};
            return 0;
        case 26:
        case 27: {
            // The modes count from 1, so 48000 gives 1 and 64000 gives 3. A rate that is not
            // listed turns -1 into 0, which the next test catches.
            const int32_t mode = IndexOf({48000, 56000, 64000}, cfg.bitrate) + 1;
            if (mode == 0) {
                return -3;
            }
            QorModeFormat format{mode};
            if (CallSetup(c, &format, true, true) == -2) {
                return HandleNull(c, -2);
            }
            b = type == 26 ? Buffers{1280, 8000, 640} : Buffers{1280, 24000, 160};
            return 0;
        }
        case 28:
        case 29: {
            // Overwrites the caller's bandwidth: it follows from the frequency alone, 14000 at
            // 32000 Hz and 7000 otherwise.
            cfg.bandwidth = cfg.frequency == 32000 ? 14000 : 7000;
            int32_t r = 0;
            if (type == 28) {
                QorG7221EncFormat format{cfg.bitrate, cfg.bandwidth, (cfg.code_format % 16) * 16,
                                         cfg.frequency};
                r = CallSetup(c, &format, true, true);
                // A frame is 20 ms. At 16000 Hz and 32000 bit/s the chunk is 16000 / 25 = 640
                // bytes of PCM, and the scratch buffer holds two coded frames of 32000 / 400 = 80
                // bytes.
                b = {2 * cfg.bitrate / 400, 16000, cfg.frequency / 25};
            } else {
                QorG7221DecFormat format{cfg.bitrate, cfg.bandwidth, (cfg.code_format % 16) * 16};
                r = CallSetup(c, &format, true, true);
                // The same sizes with the sides exchanged: chunks of one coded frame, scratch room
                // for two PCM frames.
                b = {2 * cfg.frequency / 25, 48000, cfg.bitrate / 400};
            }
            if (r == -2) {
                return HandleNull(c, -2);
            }
            // In both directions frame_in is the PCM side and frame_out the coded side. That is
            // why OutputSize divides by frame_in for type 28 but by frame_out for type 29.
            c.frame_in = cfg.frequency / 25;
            c.frame_out = cfg.bitrate / 400;
            return 0;
        }
        case 30: {
            QorG719EncFormat format{cfg.bitrate, cfg.standard / 2};
            if (CallSetup(c, &format, false, false) == -2) {
                return HandleNull(c, -2);
            }
            b = {3840, 48000, 1920};
            return 0;
        }
        case 31: {
            QorG719DecFormat format{cfg.standard / 2};
            if (CallSetup(c, &format, false, false) == -2) {
                return HandleNull(c, -2);
            }
            b = {7680, 48000, 160};
            return 0;
        }
        case 50:
        case 52: {
            // The library's mode is the position of the bit rate in its list: 12200 is mode 7 for
            // type 50, 12650 is mode 2 for type 52. The type also decides the call below, which
            // takes H for 50 and &H for 52.
            const int32_t mode =
                type == 50
                    ? IndexOf({4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200}, cfg.bitrate)
                    : IndexOf({6600, 8850, 12650, 14250, 15850, 18250, 19850, 23050, 23850}, cfg.bitrate);
            if (mode < 0) {
                return -2;
            }
            QorAmrFormat format{mode, cfg.Module_Enable};
            if (CallSetup(c, &format, false, type == 52) == -2) {
                return HandleNull(c, -2);
            }
            b = type == 50 ? Buffers{320, 8000, 320} : Buffers{1280, 8000, 640};
            return 0;
        }
        // Types 51 and 53 make no library call in this step; the table row of 53 has no kSetup
        // entry to call.
        case 51:
            b = {1280, 24000, 13};
            return 0;
        case 53:
            b = {1280, 24000, 18};
            return 0;
        case 56: {
            QorSpeexEncFormat format{cfg.frequency,     cfg.channels, cfg.bitrate,
                                     cfg.bitrate_Mode,  cfg.quality,  cfg.complexity,
                                     cfg.Module_Enable, cfg.vad_Mode, cfg.package_format};
            if (CallSetup(c, &format, false, true) == -2) {
                return HandleNull(c, -2);
            }
            // Bytes in 20 ms of 16-bit PCM: 8000 Hz mono gives 320, 32000 Hz stereo 2560. The
            // input is cut into pieces of this size.
            c.speex_frame = cfg.frequency * cfg.channels * 40 / 1000;
            // A scratch buffer for one coded frame, a few hundred bytes at the highest bit rate.
            b = {kSpeexCodedFrameRoom, 0, c.speex_frame};
            return 0;
        }
        case 57:
        case 69: {
            QorFrameDecFormat format{cfg.frequency, cfg.channels, cfg.package_format};
            if (CallSetup(c, &format, false, true) == -2) {
                return HandleNull(c, -2);
            }
            // These two decoders work without scratch buffer, accumulator and chunk;
            // ConfigureCodec exempts exactly them from its test for an empty chunk.
            b = {0, 0, 0};
            return 0;
        }
        case 58: {
            int32_t r = SetUpFdkEncoder(c, cfg);
            if (r != 0) {
                return r;
            }
            b = {1920, 0, 2048};
            return 0;
        }
        case 59: {
            int32_t r = SetUpAacDecoderReset(c, ResetWithAddress(c));
            if (r != 0) {
                return r;
            }
            int32_t size = kSecondAacBuffer;
            // With buf_mode 1 the library names the size for an input of cfg.inLen bytes; in other
            // modes the constant stands.
            if (cfg.buf_mode == 1 && LibrarySize(c, cfg.inLen, size) != 0) {
                return -3;
            }
            b = {size, size, 13};
            return 0;
        }
        case 60: {
            QorMpegEncFormat format{cfg.frequency, cfg.bitrate, cfg.channels, 0};
            if (CallSetup(c, &format, false, false) == -1) {
                return HandleNull(c, -1);
            }
            // One coded frame reaches bitrate x 144 / frequency + 1 bytes (1729 at 384 kbit/s and
            // 32 kHz): the scratch buffer holds a whole one.
            const int64_t frame = MpegFrameBytes(cfg.bitrate, cfg.frequency, 144);
            // The lower bound applies to common settings: 192000 bit/s at 48000 Hz needs only 577
            // bytes and gets 1024. The chunk is one frame of 1152 samples, two bytes each, per
            // channel.
            b = {static_cast<int32_t>(std::clamp<int64_t>(frame, 1024, 1 << 20)), cfg.frequency,
                 cfg.channels * 2304};
            return 0;
        }
        case 61:
            if (ResetWithHandle(c) == -1) {
                return -1;
            }
            b = {9216, 48000, 256};
            return 0;
        case 62: {
            QorMpegEncFormat format{cfg.frequency, cfg.bitrate, cfg.channels, cfg.standard == 3 ? 1 : 0};
            if (CallSetup(c, &format, false, false) == -7) {
                return HandleNull(c, -7);
            }
            // The chunk must be one whole frame, so it follows the frame length: 44100 Hz stereo
            // takes 4608 bytes, 22050 Hz stereo 2304.
            b = {4608, cfg.frequency, cfg.channels * (LongMp3Frames(cfg.frequency) ? 2304 : 1152)};
            return 0;
        }
        case 63:
            if (ResetWithHandle(c) == -7) {
                return -7;
            }
            b = {8192, 48000, 160};
            return 0;
        case 64: {
            int32_t r = SetUpFirstAacEncoder(c, cfg);
            if (r != 0) {
                return r;
            }
            b = {1920, cfg.frequency, 2048};
            return 0;
        }
        case 65: {
            int32_t r = SetUpAacDecoderReset(c, ResetWithAddress(c));
            if (r != 0) {
                return r;
            }
            b = {8192, 80000, 13};
            return 0;
        }
        case 66: {
            // enc_mode takes the lower four bits and package_format the ones above: 2 and 1 give
            // 33.
            QorVorbisEncFormat format{cfg.frequency, cfg.channels, cfg.package_format * 16 + cfg.enc_mode,
                                      cfg.bitrate};
            if (CallSetup(c, &format, false, false) == -2) {
                return HandleNull(c, -2);
            }
            b = {8192, cfg.frequency, cfg.channels * 1024};
            return 0;
        }
        case 67:
            if (ResetWithHandle(c) == -2) {
                return HandleNull(c, -2);
            }
            b = {8192, 80000, 160};
            return 0;
        case 68: {
            // The library's rate flag runs opposite to bitrate_Mode, hence 1 minus it: 0 is passed
            // as 1 and 1 as 0.
            QorOpusEncFormat format{
                cfg.frequency,         cfg.channels,      cfg.bitrate,       cfg.mode,
                1 - cfg.bitrate_Mode,  cfg.bandwidth,     cfg.frame_size,    cfg.max_payload,
                cfg.complexity,        cfg.inbandfec,     cfg.Module_Enable, cfg.packet_loss_perc,
                cfg.variable_duration, cfg.package_format};
            if (CallSetup(c, &format, false, true) == -2) {
                return HandleNull(c, -2);
            }
            // frame_size counts tenths of a millisecond. A value of 200 at 48000 Hz stereo gives
            // 200 * 48000 * 2 * 2 / 10000 = 3840 bytes, which is 20 ms. Dividing last keeps short
            // frames exact.
            b = {1920, cfg.frequency, cfg.frame_size * cfg.frequency * cfg.channels * 2 / 10000};
            return 0;
        }
        default:
            return -2;
    }
}

// Types whose configuration runs the parameter check, and what is forced before it.
bool Checks(int32_t type) {
    switch (type) {
        case 23:
        case 25:
        case 51:
        case 53:
        case 59:
        case 61:
        case 63:
        case 65:
        case 67:
            return false;
        // A newly added type is checked unless it is named above.
        default:
            return true;
    }
}

// Must run before the check, which then judges the PCM description the decoder will really use and
// not what the caller left in the record.
void ForceBeforeCheck(int32_t type, AUDIO_CODEC_Config& cfg) {
    switch (type) {
        case 5:
            ForcePcm(cfg, 0);
            break;
        case 21:
            ForcePcm(cfg, 8000);
            break;
        case 31:
            ForcePcm(cfg, 48000);
            break;
        case 57:
        case 69:
            cfg.depth = 16;
            cfg.offset = cfg.channels * 2;
            break;
        default:
            break;
    }
}

}  // namespace

int32_t OutputSize(CodecInstance& c, int32_t inLen, int32_t& outLen) {
    // The sizes are computed in 64 bits, so that a long input reaches the range test at the end
    // instead of wrapping. Most formulas count whole frames and add spare room for a started frame
    // and for held-back data.
    const int64_t in = inLen;
    int64_t size = 0;
    switch (c.type()) {
        case 0:
        case 2:
            size = in / 2 + 10;
            break;
        case 1:
        case 3:
            size = in * 2 + 10;
            break;
        case 4:
            // Counts blocks, plus two: with block_size 2048, 4096 input bytes give (512 + 8) * (2
            // + 2) = 2080. A block_size of 0 is divided as 1.
            size = (c.block_size / 4 + 8) * (in / std::max(c.block_size, 1) + 2);
            break;
        case 5:
            size = ((c.block_size + 2) * (in / std::max(c.block_size, 1) + 2)) * 4;
            break;
        case 6:
            size = in / 2 + 100;
            break;
        case 7:
        case 21:
            size = in * 8 + 100;
            break;
        case 20:
            size = in / 8 + 100;
            break;
        case 22:
            size = in / 16 + 100;
            break;
        case 23:
            // Ten coded bytes become 160 bytes of PCM, and two more frames are added: 100 bytes
            // give 1600 + 320 = 1920.
            size = in / 10 * 160 + 320;
            break;
        case 24:
        case 28:
            size = (in / std::max(c.frame_in, 1) + 2) * c.frame_out;
            break;
        case 25:
            size = in / 20 * 480 + 960;
            break;
        case 26:
            size = in / 640 * 160 + 320;
            break;
        case 27:
            size = in / 160 * 640 + 1280;
            break;
        case 29:
            size = (in / std::max(c.frame_out, 1) + 2) * c.frame_in;
            break;
        case 30:
            size = (in / 1920 + 2) * (c.bitrate / 400 + 1) + 100;
            break;
        case 31:
            size = in / 81 * 1920 + 3840;
            break;
        case 50:
            size = in / 320 * 40 + 80;
            break;
        case 51:
            // Counts a frame for every 6 bytes although the chunk is 13, which leaves room for
            // streams of shorter frames.
            size = in / 6 * 320 + 640;
            break;
        case 52:
            size = in / 640 * 61 + 122;
            break;
        case 53:
            size = in / 18 * 640 + 1280;
            break;
        case 56:
        case 68:
            // Scales the input by bit rate over the PCM rate of one 16-bit channel: 32000 bytes at
            // 16000 Hz and 32000 bit/s give 4000 + 1024 = 5024. For stereo this comes out larger
            // than needed.
            size = in * c.bitrate / (std::max<int64_t>(c.frequency, 1) * 16) + 1024;
            break;
        case 58:
        case 64:
            size = in / 2048 * 768 + 768;
            break;
        case 60:
            size = MpegFrameBytes(c.bitrate, c.frequency, 144) * (in / 2304 + 2) * c.channels;
            break;
        case 62:
            size = LongMp3Frames(c.frequency)
                       ? MpegFrameBytes(c.bitrate, c.frequency, 288) * (in / 2304 + 2) * c.channels
                       : MpegFrameBytes(c.bitrate, c.frequency, 144) * (in / 1152 + 2) * c.channels;
            break;
        case 66:
            size = in / 4 + 4096;
            break;
        case 57:
        case 59:
        case 61:
        case 63:
        case 65:
        case 67:
        case 69:
            // Returns at once, so the range test below does not apply to a size named by the
            // library.
            return LibrarySize(c, inLen, outLen);
        default:
            return -2;
    }
    // Guards the narrowing to 32 bits. For type 1, 1200000000 input bytes would need 2400000010,
    // above INT32_MAX, and give -3 with outLen untouched.
    if (size < 0 || size > INT32_MAX) {
        return -3;
    }
    outLen = static_cast<int32_t>(size);
    return 0;
}

int32_t ConfigureCodec(CodecInstance& c, AUDIO_CODEC_Config& cfg) {
    const int32_t type = c.type();
    int32_t checked = 0;
    if (Checks(type)) {
        ForceBeforeCheck(type, cfg);
        if (type <= 3 && !c.library && !LoadCodecLibrary(c, cfg)) {
            return 1;  // G.711 loads its library here, before the check
        }
        checked = Check(cfg);
    }
    // Copied after the check so that the instance holds the forced and corrected values.
    // OutputSize reads these copies and not cfg. depth and offset always describe 16-bit PCM,
    // whatever cfg says.
    c.frequency = cfg.frequency;
    c.channels = cfg.channels;
    c.depth = 16;
    c.offset = cfg.channels * 2;
    c.bitrate = cfg.bitrate;
    c.block_size = cfg.block_size;
    c.profile = cfg.profile;
    // Drops what an earlier configuration left behind; input bytes kept from the old format must
    // not run into the new one.
    c.ima_coded_block = 0;
    c.partial.clear();
    Buffers buffers{};
    int32_t r = SetUp(c, cfg, buffers);
    if (r != 0) {
        return r;
    }
    // The clamp comes before the cast: a negative size turned into size_t would ask for an
    // enormous buffer.
    c.frame_buf.assign(static_cast<size_t>(std::max(buffers.frameBuf, 0)), 0);
    c.acc.Reset(static_cast<size_t>(std::max(buffers.acc, 0)));
    c.chunk = buffers.chunk;
    if (c.chunk <= 0 && type != 57 && type != 69) {
        return -2;  // a frame size of nothing: no piece could be cut
    }
    // Has to follow SetUp, which sets frame_in and frame_out for the types whose size depends on
    // them.
    r = OutputSize(c, cfg.inLen, cfg.outLen);
    if (r != 0) {
        return r;
    }
    c.buf_mode = cfg.buf_mode;
    // Only buf_mode 1 gets a limit; 0 stands for the other modes. room takes the computed size in
    // every mode.
    c.limit = cfg.buf_mode == 1 ? cfg.outLen : 0;
    c.room = cfg.outLen;
    c.vorbis_full = false;
    c.configured = 1;
    // kCheckResample is reported although the instance is fully configured, so a caller must not
    // take every nonzero answer as a failure. A corrected parameter is not reported here and gives
    // 0.
    return checked == kCheckResample ? kCheckResample : 0;
}

}  // namespace Soundkit
