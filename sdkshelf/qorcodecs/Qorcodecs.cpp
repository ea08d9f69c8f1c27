// Stand-in of the outside audio codec libraries. One source, built under each library's file name,
// each build exporting only its own codec's entry points (see CMakeLists.txt).
//
// G.711 A-law and mu-law code for real. Every other codec packs each PCM frame into a coded frame of
// the size its codec would give (from its bit rate and frame duration) and its decoder unpacks it:
// the coded frame keeps a few sample frames taken at even steps, which the decoder holds over the
// frame, so a constant signal comes back exactly and sizes and counts are those of the real codec.
// Frames whose size the decoder cannot know from its own settings carry a small header.
//
// Faults are read from QORCODECS_FAULTS at each call (QorcodecsApi.h). A missing entry point is an
// indirect function whose resolver answers null, so the library's lookup by name fails.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdkshelf/qorcodecs/QorcodecsApi.h"

namespace {

// ---- faults -------------------------------------------------------------------------------------

std::string LibraryStem() {
    Dl_info info{};
    // dladdr reports the loaded object that contains this function's own address. The function is
    // local to each build, so every library finds the file name it was loaded under.
    if (dladdr(reinterpret_cast<void*>(&LibraryStem), &info) == 0 || info.dli_fname == nullptr) {
        return "";
    }
    std::string_view path = info.dli_fname;
    size_t slash = path.rfind('/');
    // Only the file name counts: "/lib/abc.so" becomes "abc.so" here and "abc" below.
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    // A file named just ".so" keeps its name, and so does one with anything after the suffix, such
    // as "abc.so.1".
    if (path.size() > 3 && path.substr(path.size() - 3) == ".so") {
        path.remove_suffix(3);
    }
    // The copy is needed because the view points into text owned by the dynamic linker.
    return std::string(path);
}

// Every value of the fault for this library, in the order the variable gives them.
std::vector<std::string> FaultValues(std::string_view fault) {
    // Walks a list of entries shaped stem:fault=value and separated by semicolons. In
    // "abc:code=-5;abc:missing=f;xyz:code=1" the library abc gets "-5" for "code" and "f" for
    // "missing", and nothing from the xyz entry.
    std::vector<std::string> values;
    const char* text = std::getenv(kQorcodecsFaultsVariable);
    if (text == nullptr || text[0] == '\0') {
        return values;
    }
    // The colon and the equals sign belong to the prefix, so neither a longer stem nor a longer
    // fault name can match by accident.
    const std::string prefix = LibraryStem() + ":" + std::string(fault) + "=";
    std::string_view rest = text;
    while (!rest.empty()) {
        // With no semicolon left, find gives npos and substr then takes the whole rest as the last
        // entry.
        size_t end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        // An entry shorter than the prefix yields a shorter substring, which compares unequal, so
        // no length check is needed.
        if (entry.substr(0, prefix.size()) == prefix) {
            values.emplace_back(entry.substr(prefix.size()));
        }
        if (end == std::string_view::npos) {
            break;
        }
        // A trailing semicolon leaves an empty rest, which ends the loop.
        rest.remove_prefix(end + 1);
    }
    return values;
}

// Gives the number a fault sets, or none when it is not set. An engaged answer of 0 still counts
// as a fault: the call returns 0 at once without doing its work.
std::optional<int32_t> FaultAnswer(std::string_view fault) {
    std::vector<std::string> values = FaultValues(fault);
    if (values.empty()) {
        return std::nullopt;
    }
    // When the fault is listed more than once, the last entry wins. Text without leading digits
    // reads as 0.
    return static_cast<int32_t>(std::strtol(values.back().c_str(), nullptr, 10));
}

// Called from the resolver that QOR_EXPORT defines, so the "missing" list matters when a symbol is
// resolved, not on later calls through the address found. Every "missing" entry is compared, so
// several entry points can be hidden at once.
bool Exported(const char* name) {
    for (const std::string& missing : FaultValues("missing")) {
        if (missing == name) {
            return false;
        }
    }
    return true;
}

// Returns the text built into the version function unless a "version" fault replaces it.
const char* VersionText(const char* own) {
    // Kept per library for the process's life: the version function's text must stay valid.
    static std::string changed;
    std::vector<std::string> values = FaultValues("version");
    if (values.empty()) {
        return own;
    }
    // As in FaultAnswer, the last entry wins.
    changed = values.back();
    return changed.c_str();
}

// The libraries report the same failure with different numbers, so each entry point passes its own
// pair down to the shared code. {-2, -3}, for example, answers -2 for a null handle and -3 for a
// negative length.
struct Answers {
    int32_t handle;  // a null handle or pointer
    int32_t length;  // a bad input length
};

// What a coding call answers before it codes: a missing pointer, a bad length or a set fault;
// none when it may go on.
std::optional<int32_t> Refusal(bool missing, int32_t length, Answers answers) {
    // The order decides which answer a caller sees: a missing pointer comes before a bad length,
    // and both come before a set fault. A null handle is therefore reported as such even while a
    // "code" fault is set.
    if (missing) {
        return answers.handle;
    }
    if (length < 0) {
        return answers.length;
    }
    return FaultAnswer("code");
}

// ---- G.711 --------------------------------------------------------------------------------------

uint8_t AlawFromLinear(int16_t pcm) {
    int value = pcm;
    // In A-law the sign bit is set for samples that are zero or positive, the opposite of the sign
    // flag in UlawFromLinear before its inversion.
    int sign = value >= 0 ? 0x80 : 0;
    if (value < 0) {
        // Maps -1 to 0 and -32768 to 32767, so both signs cover the same range of magnitudes.
        value = -value - 1;
    }
    value >>= 3;  // 13-bit magnitude
    int segment = 0;
    // Segment s ends at (0x20 << s) - 1, that is 31, 63, 127 and so on up to 4095 for segment 7,
    // which is also the largest magnitude a 16-bit sample has after the shift.
    while (segment < 8 && value > ((0x20 << segment) - 1)) {
        ++segment;
    }
    uint8_t code;
    if (segment >= 8) {
        code = 0x7F;
    } else if (segment < 2) {
        // Segments 0 and 1 have the same step width, so one shift serves both and the segment
        // number falls out as bit 4: 40 >> 1 = 20 = 0x14, which is segment 1, step 4.
        code = static_cast<uint8_t>(value >> 1);
    } else {
        code = static_cast<uint8_t>((segment << 4) | ((value >> segment) & 0x0F));
    }
    // A-law inverts every other bit on the line. Zero becomes 0x80 and leaves as 0xD5.
    return static_cast<uint8_t>((code | sign) ^ 0x55);
}

// Reverses AlawFromLinear up to the rounding of the step. 0xFA turns back into 0xAF: segment 2,
// step 15, so (15 << 4) + 8 + 0x100 = 504, doubled once to 1008 for the original 1000.
int16_t LinearFromAlaw(uint8_t code) {
    code ^= 0x55;
    int segment = (code & 0x70) >> 4;
    // Adding 8 puts the result in the middle of the 16-wide step instead of at its lower edge, so
    // silence (0xD5) comes back as 8, not 0.
    int value = ((code & 0x0F) << 4) + 8;
    if (segment >= 1) {
        // From segment 1 on the leading bit is implied by the segment number and must be put back
        // before the scaling.
        value += 0x100;
    }
    if (segment > 1) {
        // Segments 0 and 1 share one scale and each later one doubles it. The largest result is
        // 504 << 6 = 32256, which still fits 16 bits.
        value <<= segment - 1;
    }
    return static_cast<int16_t>((code & 0x80) != 0 ? value : -value);
}

// Codes one sample as G.711 mu-law. For 1000 the biased value is 1132, whose highest bit is 0x400,
// giving exponent 3. The mantissa is (1132 >> 6) & 15 = 1, so the byte is the complement of 0x31,
// which is 0xCE.
uint8_t UlawFromLinear(int16_t pcm) {
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    int value = pcm;
    int sign = 0;
    if (value < 0) {
        value = ~value;  // the ones' complement, as G.711 takes it: -1 - value
        sign = 0x80;
    }
    // The bias guarantees that bit 7 or a higher one is set, which is what the exponent search
    // relies on. The clip keeps the sum at 32767 at most, so no bit above 0x4000 appears.
    value = std::min(value, kClip) + kBias;
    int exponent = 7;
    // Looks for the highest set bit from 0x4000 down, lowering the exponent by one for each empty
    // bit.
    for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1) {
        --exponent;
    }
    int mantissa = (value >> (exponent + 3)) & 0x0F;
    // Mu-law sends all bits inverted, so zero leaves as 0xFF.
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// Reverses UlawFromLinear up to rounding: 0xCE inverts to 0x31, exponent 3 and mantissa 1, so ((8
// + 132) << 3) - 132 = 988 for the original 1000. The bias is added before the shift and taken off
// after it, mirroring the encoder.
int16_t LinearFromUlaw(uint8_t code) {
    code = static_cast<uint8_t>(~code);
    int exponent = (code >> 4) & 0x07;
    int value = ((((code & 0x0F) << 3) + 0x84) << exponent) - 0x84;
    return static_cast<int16_t>((code & 0x80) != 0 ? -value : value);
}

// Takes PCM bytes and writes one code per 16-bit sample, so the output is half the length. There
// is no handle and no carry: an odd last byte is dropped, and 5 bytes give 2 codes.
int32_t G711Encode(uint8_t (*compand)(int16_t), const uint8_t* pcm, uint8_t* out, int32_t length,
                   int32_t* outLen) {
    if (std::optional<int32_t> refused =
            Refusal(pcm == nullptr || out == nullptr || outLen == nullptr, length, {-1, -2})) {
        return *refused;
    }
    const int32_t samples = length / 2;
    for (int32_t i = 0; i < samples; ++i) {
        int16_t sample;
        // The copy avoids reading an int16_t through a byte pointer that may not be aligned for
        // it.
        std::memcpy(&sample, pcm + 2 * i, 2);
        out[i] = compand(sample);
    }
    *outLen = samples;
    return 0;
}

// The opposite direction: each coded byte becomes two PCM bytes. No output size is passed in, so
// the caller must provide 2 * length bytes.
int32_t G711Decode(int16_t (*expand)(uint8_t), const uint8_t* coded, uint8_t* out, int32_t length,
                   int32_t* outLen) {
    if (std::optional<int32_t> refused =
            Refusal(coded == nullptr || out == nullptr || outLen == nullptr, length, {-1, -2})) {
        return *refused;
    }
    for (int32_t i = 0; i < length; ++i) {
        int16_t sample = expand(coded[i]);
        std::memcpy(out + 2 * i, &sample, 2);
    }
    *outLen = 2 * length;
    return 0;
}

// ---- packed frames ------------------------------------------------------------------------------

// How a decoder finds its frames: fixed sizes from its settings, a 6-byte header (coded length,
// PCM bytes, channels, rate index), or a 1-byte coded length with the PCM size from its settings.
enum class Layout { Plain, Described, Counted };

// Must equal the number of bytes PackFrame writes for Layout::Described and NextFrame reads back.
constexpr int kDescribedHeader = 6;
// The position in this table travels in the header byte 5, so encoder and decoder builds must
// agree on the order.
constexpr int32_t kRates[] = {8000,  11025, 12000, 16000, 22050, 24000,
                              32000, 44100, 48000, 64000, 88200, 96000};

// A frequency that is not in the table gets index 0, which reads as 8000 Hz on the other side.
int RateIndex(int32_t frequency) {
    for (int i = 0; i < static_cast<int>(std::size(kRates)); ++i) {
        if (kRates[i] == frequency) {
            return i;
        }
    }
    return 0;
}

// The state behind every handle, encoder or decoder. Create allocates it, and Release or ReleaseAt
// deletes it. An encoder has both frame sizes at 0 until its format is set, and EncodeBytes
// refuses to code in that state.
struct Codec {
    Layout layout = Layout::Plain;
    int32_t pcmFrame = 0;    // PCM bytes of one frame
    int32_t codedFrame = 0;  // coded bytes of one frame (encoders; Plain decoders)
    int32_t frequency = 8000;
    int32_t channels = 1;
    std::vector<uint8_t> carry;  // input not yet a whole frame
};

// Valid only for handles that Create gave out, since the cast checks nothing. Null stays null, and
// the callers test for that.
Codec* AsCodec(void* handle) {
    return static_cast<Codec*>(handle);
}
// Some entry points take the handle and others take its address, and the parameter type picks the
// overload. A null address and an address holding null both end as a null codec, so one check
// covers both.
Codec* AsCodec(void** handle) {
    return handle == nullptr ? nullptr : AsCodec(*handle);
}

// Bytes in front of the packed samples. They are counted within codedFrame, so the body is the
// coded size less this value.
int32_t HeaderBytes(const Codec& codec) {
    switch (codec.layout) {
        case Layout::Described:
            return kDescribedHeader;
        case Layout::Counted:
            return 1;
        case Layout::Plain:
            break;
    }
    return 0;
}

// The coded size of a frame of `pcmFrame` bytes at `bitrate`, at least a header and one sample frame.
int32_t CodedSize(const Codec& codec, int64_t bitrate) {
    // Reads layout, channels, frequency and pcmFrame, so the codec must be configured first. For
    // 1024 stereo samples at 44100 Hz and 128000 bit/s, pcmFrame is 4096, frameSamples is 4096 / 4
    // = 1024, and the size is 128000 * 1024 / 352800 = 371 bytes, rounded down.
    const int64_t frameSamples = codec.pcmFrame / (2 * std::max(codec.channels, 1));
    int64_t bytes = bitrate * frameSamples / (8 * std::max<int64_t>(codec.frequency, 1));
    // A very low or zero bit rate would leave no room for a sample. The lower bound for a
    // Described stereo frame is 6 + 4 = 10 bytes.
    return static_cast<int32_t>(std::max<int64_t>(bytes, HeaderBytes(codec) + 2 * codec.channels));
}

void Configure(Codec& codec, Layout layout, int32_t frequency, int32_t channels, int32_t pcmFrame,
               int32_t codedFrame) {
    // Replaces all settings at once. Since the carry is emptied too, setting a format in the
    // middle of a stream drops input that had not filled a frame; under a new frame size those
    // bytes would be cut at the wrong places.
    codec.layout = layout;
    codec.frequency = frequency;
    // At least one channel, because packing and unpacking divide by 2 * channels.
    codec.channels = std::max(channels, 1);
    codec.pcmFrame = pcmFrame;
    codec.codedFrame = codedFrame;
    codec.carry.clear();
}

// An encoder whose coded frame follows its bit rate, `samples` per channel in each frame.
void ConfigureForBitrate(Codec& codec, int32_t frequency, int32_t channels, int32_t samples,
                         int64_t bitrate) {
    // The coded size is 0 for the moment, because CodedSize needs the other settings in place
    // before it can work it out.
    Configure(codec, Layout::Described, frequency, channels, samples * 2 * channels, 0);
    codec.codedFrame = CodedSize(codec, bitrate);
}

// The formats of the encoders that take one or two channels from 8 kHz up.
template <typename Format>
bool MonoOrStereo(const Format* f) {
    // Works for any format struct with frequency and channels fields. Null is refused here, so
    // callers need no check of their own.
    return f != nullptr && f->frequency >= 8000 && f->channels >= 1 && f->channels <= 2;
}

// Keeps `kept` sample frames of the PCM frame at even steps.
void PackSamples(const uint8_t* pcm, int32_t pcmBytes, int32_t channels, uint8_t* body, int32_t bodyBytes) {
    const int32_t frameBytes = 2 * channels;
    const int32_t total = pcmBytes / frameBytes;
    // For a G.722 frame of 640 PCM bytes and a 160-byte body, total is 320 and kept is 80, so the
    // loop takes samples 0, 4, 8 and so on.
    const int32_t kept = std::min(bodyBytes / frameBytes, total);
    // Clears what the samples do not fill: a 3-byte mono body holds one sample and a spare byte,
    // which would otherwise keep whatever the output buffer held.
    std::memset(body, 0, static_cast<size_t>(bodyBytes));
    for (int32_t i = 0; i < kept; ++i) {
        // Multiplying before dividing spreads the picks evenly even when total is no multiple of
        // kept. When kept is 0 the loop does not run, so there is no division by zero.
        const int64_t source = static_cast<int64_t>(i) * total / kept;
        std::memcpy(body + i * frameBytes, pcm + source * frameBytes, static_cast<size_t>(frameBytes));
    }
}

// Stretches the kept samples over the whole PCM frame, each held until the next one is due. With
// 80 kept and 320 wanted, outputs 0 to 3 repeat body sample 0, outputs 4 to 7 repeat sample 1, and
// so on.
void UnpackSamples(const uint8_t* body, int32_t bodyBytes, int32_t channels, uint8_t* pcm, int32_t pcmBytes) {
    const int32_t frameBytes = 2 * channels;
    const int32_t total = pcmBytes / frameBytes;
    const int32_t kept = std::min(bodyBytes / frameBytes, total);
    std::memset(pcm, 0, static_cast<size_t>(pcmBytes));
    // A body too short for one sample frame decodes as silence of the full length.
    if (kept <= 0) {
        return;
    }
    for (int32_t j = 0; j < total; ++j) {
        const int64_t source = static_cast<int64_t>(j) * kept / total;
        std::memcpy(pcm + j * frameBytes, body + source * frameBytes, static_cast<size_t>(frameBytes));
    }
}

// Writes exactly codedFrame bytes, header included. The field order here is the format NextFrame
// reads, so the two must change together.
void PackFrame(const Codec& codec, const uint8_t* pcm, uint8_t* out) {
    const int32_t header = HeaderBytes(codec);
    if (codec.layout == Layout::Described) {
        // Both sizes are stored low byte first in two bytes, so a header can express at most 65535
        // bytes for either.
        out[0] = static_cast<uint8_t>(codec.codedFrame & 0xFF);
        out[1] = static_cast<uint8_t>(codec.codedFrame >> 8);
        out[2] = static_cast<uint8_t>(codec.pcmFrame & 0xFF);
        out[3] = static_cast<uint8_t>(codec.pcmFrame >> 8);
        out[4] = static_cast<uint8_t>(codec.channels);
        out[5] = static_cast<uint8_t>(RateIndex(codec.frequency));
    } else if (codec.layout == Layout::Counted) {
        // One byte holds the whole coded length, which is why SPEEX_Enc_SetFormat caps it at 255.
        out[0] = static_cast<uint8_t>(codec.codedFrame);
    }
    PackSamples(pcm, codec.pcmFrame, codec.channels, out + header, codec.codedFrame - header);
}

// Shared by all encoders with a handle. Input joins the carry, every whole frame in it is coded,
// and the rest waits for the next call. With 160-byte PCM frames and 10-byte coded ones, 400 bytes
// of input write 20 bytes and leave 80 in the carry. No output size is given, so the caller must
// have room for all frames that become complete.
int32_t EncodeBytes(Codec* codec, const uint8_t* pcm, int32_t length, uint8_t* out, int32_t* outLen,
                    Answers answers) {
    // A null input is accepted when the length is 0; such a call writes nothing, since the carry
    // is always shorter than a frame between calls.
    const bool missing =
        codec == nullptr || out == nullptr || outLen == nullptr || (pcm == nullptr && length > 0);
    if (std::optional<int32_t> refused = Refusal(missing, length, answers)) {
        return *refused;
    }
    // Beyond reporting an encoder without a format, this protects the loop below, which would
    // never end with a frame size of 0.
    if (codec->pcmFrame <= 0 || codec->codedFrame <= 0) {
        return answers.handle;  // not configured
    }
    codec->carry.insert(codec->carry.end(), pcm, pcm + length);
    int32_t written = 0;
    // Counts the consumed bytes so that the carry is shortened once at the end, not shifted after
    // every frame.
    size_t used = 0;
    while (codec->carry.size() - used >= static_cast<size_t>(codec->pcmFrame)) {
        PackFrame(*codec, codec->carry.data() + used, out + written);
        written += codec->codedFrame;
        used += static_cast<size_t>(codec->pcmFrame);
    }
    codec->carry.erase(codec->carry.begin(), codec->carry.begin() + static_cast<std::ptrdiff_t>(used));
    *outLen = written;
    return 0;
}

// The buffer has to be checked before its fields are read; everything else is left to EncodeBytes.
int32_t EncodeBuffer(Codec* codec, AudioBuf* in, uint8_t* out, int32_t* outLen, Answers answers) {
    if (in == nullptr) {
        return answers.handle;
    }
    return EncodeBytes(codec, in->pData, in->datalen, out, outLen, answers);
}

// The next whole frame in the carry: its coded and PCM sizes; false while it is incomplete.
bool NextFrame(const Codec& codec, size_t at, int32_t& coded, int32_t& pcm, int32_t& channels,
               int32_t& frequency) {
    // Looks at the carry from offset `at` without consuming anything. With nothing left, p points
    // past the data, so the layouts that read a header check the remaining length first.
    const size_t left = codec.carry.size() - at;
    const uint8_t* p = codec.carry.data() + at;
    channels = codec.channels;
    frequency = codec.frequency;
    switch (codec.layout) {
        case Layout::Plain:
            // Nothing in the stream marks a Plain frame, so the decoder must have the same sizes
            // as the encoder. A coded size of 0 ends in false below.
            coded = codec.codedFrame;
            pcm = codec.pcmFrame;
            break;
        case Layout::Counted:
            if (left < 1) {
                return false;
            }
            // A length byte of 0 is raised to 1, the header itself, so that the decoding loop
            // moves on and the body length is not negative.
            coded = std::max<int32_t>(p[0], 1);
            pcm = codec.pcmFrame;
            break;
        case Layout::Described:
            if (left < kDescribedHeader) {
                return false;
            }
            // A stated size below the header's own 6 bytes is raised to 6: the frame then has an
            // empty body, which unpacks as silence, and the loop still advances.
            coded = std::max(p[0] | (p[1] << 8), kDescribedHeader);
            // The PCM size comes from the stream, so the decoder's own pcmFrame plays no part in
            // this layout.
            pcm = p[2] | (p[3] << 8);
            channels = std::max<int32_t>(p[4], 1);
            // An index beyond the table is limited to its last entry, which keeps the read inside
            // the array.
            frequency = kRates[std::min<size_t>(p[5], std::size(kRates) - 1)];
            break;
    }
    // The frame counts only when all its coded bytes have arrived; otherwise it stays in the carry
    // until more input comes.
    return coded > 0 && left >= static_cast<size_t>(coded);
}

// Decodes whole frames of the carry into out, at most `room` bytes (no bound when room <= 0).
int32_t DecodeFrames(Codec& codec, uint8_t* out, int32_t room, int32_t& channels, int32_t& frequency) {
    // Moves through the carry frame by frame and removes the consumed bytes at the end. With room
    // 400 and 160-byte PCM frames it writes two frames, 320 bytes, and leaves any third one in the
    // carry.
    int32_t written = 0;
    size_t used = 0;
    int32_t coded = 0;
    int32_t pcm = 0;
    while (NextFrame(codec, used, coded, pcm, channels, frequency)) {
        // The test comes before unpacking, so a frame is never split. If even the first frame
        // exceeds the room, nothing is written and the carry stays as it was.
        if (room > 0 && written + pcm > room) {
            break;  // kept for the next call
        }
        const int32_t header = HeaderBytes(codec);
        UnpackSamples(codec.carry.data() + used + header, coded - header, channels, out + written, pcm);
        written += pcm;
        used += static_cast<size_t>(coded);
    }
    codec.carry.erase(codec.carry.begin(), codec.carry.begin() + static_cast<std::ptrdiff_t>(used));
    return written;
}

// Shared by the decoders that fill an AudioBuf. All input goes into the carry even when want_len
// stops the output early, so a caller can draw the remaining frames with further calls of length
// 0.
int32_t DecodeToRecord(Codec* codec, const uint8_t* data, int32_t length, AudioBuf* rec, Answers answers) {
    const bool missing =
        codec == nullptr || rec == nullptr || rec->pData == nullptr || (data == nullptr && length > 0);
    if (std::optional<int32_t> refused = Refusal(missing, length, answers)) {
        return *refused;
    }
    codec->carry.insert(codec->carry.end(), data, data + length);
    int32_t channels = codec->channels;
    int32_t frequency = codec->frequency;
    // want_len is the limit in bytes; zero or less means no limit, and pData must then hold every
    // whole frame in the carry.
    rec->datalen = DecodeFrames(*codec, rec->pData, rec->want_len, channels, frequency);
    // When no frame is complete the call still succeeds with datalen 0, and the other fields keep
    // their earlier values.
    if (rec->datalen > 0) {
        rec->frequency = frequency;
        rec->channels = channels;
        rec->depth = 16;
        rec->offset = 2 * channels;
        // Counts 16-bit values over all channels, so 320 bytes are 160 samples whether mono or
        // stereo.
        rec->samples = rec->datalen / 2;
        rec->frames = 1;
    }
    return 0;
}

// The variant for callers with a plain byte buffer. It passes no room limit, so `out` must hold
// all frames that are complete after this input, including one begun in an earlier call.
int32_t DecodeToBytes(Codec* codec, const uint8_t* data, int32_t length, uint8_t* out, int32_t* outLen,
                      Answers answers) {
    const bool missing =
        codec == nullptr || out == nullptr || outLen == nullptr || (data == nullptr && length > 0);
    if (std::optional<int32_t> refused = Refusal(missing, length, answers)) {
        return *refused;
    }
    codec->carry.insert(codec->carry.end(), data, data + length);
    // DecodeFrames requires these two, but this kind of call has nowhere to report them.
    int32_t channels = 0;
    int32_t frequency = 0;
    *outLen = DecodeFrames(*codec, out, 0, channels, frequency);
    return 0;
}

// One frame given whole in `in` (its first in_frame_len entry), decoded into out.
int32_t DecodeOneFrame(Codec* codec, AudioBuf* in, AudioBuf* out, Answers answers) {
    // DecodeToRecord makes similar checks, but the codec's carry and the fields of `in` are used
    // before it is called.
    if (codec == nullptr || in == nullptr || out == nullptr || in->pData == nullptr ||
        out->pData == nullptr) {
        return answers.handle;
    }
    // Without a positive first entry the whole buffer counts as the frame.
    const int32_t length = in->in_frame_len[0] > 0 ? in->in_frame_len[0] : in->datalen;
    std::vector<uint8_t> kept;
    // Sets the stream's pending bytes aside so that the given frame starts at the beginning of an
    // empty carry.
    kept.swap(codec->carry);
    int32_t result = DecodeToRecord(codec, in->pData, length, out, answers);
    // After this swap `kept` holds whatever the frame call left unread, and those bytes are
    // dropped on return.
    codec->carry.swap(kept);  // a frame call leaves the stream's carry alone
    return result;
}

// A size bound for decoders: every frame at least `smallest` coded bytes and at most `largest` PCM.
int32_t DecodeSize(Codec* codec, int32_t inLen, int32_t* outLen, int32_t smallest, int32_t largest) {
    // The division rounds down and the carry may already hold the start of a frame, hence the two
    // extra frames. With 100 bytes in, a smallest frame of 8 and a largest of 13824, the answer is
    // (12 + 2) * 13824 = 193536. `smallest` must not be 0.
    if (codec == nullptr || outLen == nullptr || inLen < 0) {
        return -1;
    }
    *outLen = (inLen / smallest + 2) * largest;
    return 0;
}

// Common to all init entry points. The caller's handle is written only on success, so a refused or
// failed init leaves it unchanged.
int32_t Create(void** handle, Layout layout, int32_t frequency, int32_t channels, int32_t pcmFrame,
               int32_t codedFrame) {
    if (handle == nullptr) {
        return -2;
    }
    if (std::optional<int32_t> fault = FaultAnswer("init")) {
        return *fault;
    }
    // The nothrow form turns lack of memory into a null pointer, which becomes an error code that
    // a C caller can handle.
    auto* codec = new (std::nothrow) Codec;
    if (codec == nullptr) {
        return -1;
    }
    Configure(*codec, layout, frequency, channels, pcmFrame, codedFrame);
    *handle = codec;
    return 0;
}

// The frame sizes stay 0 until the encoder's set-format call, and coding before that answers the
// library's null-handle code.
int32_t CreateEncoder(void** handle) {
    return Create(handle, Layout::Plain, 8000, 1, 0, 0);
}

// Deleting null does nothing, so a null handle also answers 0. The caller's copy of the handle is
// not cleared and must not be used again.
int32_t Release(void* handle) {
    delete AsCodec(handle);
    return 0;
}

// Clears the caller's handle after the delete, so a repeated call finds null and answers 0.
int32_t ReleaseAt(void** handle) {
    if (handle == nullptr) {
        return -2;
    }
    Release(*handle);
    *handle = nullptr;
    return 0;
}

// Discards the input of an unfinished frame without coding or padding it; the format stays set.
// nullAnswer is the library's own code for a missing handle.
int32_t Flush(Codec* codec, int32_t nullAnswer) {
    if (codec == nullptr) {
        return nullAnswer;
    }
    if (std::optional<int32_t> fault = FaultAnswer("flush")) {
        return *fault;
    }
    codec->carry.clear();
    return 0;
}

// Goes through Flush, so a "flush" fault makes reset calls fail as well.
int32_t Reset(Codec* codec, int32_t nullAnswer) {
    return Flush(codec, nullAnswer);
}

// Indexed by mode, 0 to 7. The sizes include the 6-byte header, so mode 0 has 13 - 6 = 7 bytes for
// samples and keeps 3 of them.
constexpr int32_t kAmrSizes[] = {13, 14, 16, 18, 20, 21, 27, 32};
// Indexed by mode, 0 to 8, one mode more than the narrow-band table.
constexpr int32_t kWidebandSizes[] = {18, 24, 33, 37, 41, 47, 51, 59, 61};
// Indexed by profile, 0 to 6, together with kImaCodedBlocks: entry 1 of both pairs 320 PCM bytes
// with 84 coded ones.
constexpr int32_t kImaPcmBlocks[] = {1010, 320, 4082, 128, 4096, 4072, 4096};
constexpr int32_t kImaCodedBlocks[] = {256, 84, 1024, 34, 1027, 1024, 1024};

// The largest PCM frame of the decoders that learn their format from the stream.
constexpr int32_t kLargestStreamFrame = 1152 * 6 * 2;

// Handles both directions. The caller's block_size describes the blocks it passes in, and the
// profile's table entry gives the size of those that come out.
int32_t ImaCode(void* handle, QorImaInput* in, QorImaOutput* out, bool encoding) {
    Codec* codec = AsCodec(handle);
    if (codec == nullptr || in == nullptr || out == nullptr || out->data == nullptr) {
        return -4;
    }
    // The profile must be within 0 to 6 before it indexes the block tables, and a positive block
    // size keeps the frame sizes valid.
    if (in->length < 0 || in->profile < 0 || in->profile > 6 || in->block_size <= 0 ||
        (in->data == nullptr && in->length > 0)) {
        return -5;
    }
    // Tested before the codec is touched, so a set fault leaves its sizes, its carry and the
    // caller's output record unchanged.
    if (std::optional<int32_t> fault = FaultAnswer("code")) {
        return *fault;
    }
    // With profile 1, encoding blocks of 320 bytes gives 84-byte blocks, and decoding blocks of 84
    // bytes gives 320-byte ones.
    const int32_t pcmBlock = encoding ? in->block_size : kImaPcmBlocks[in->profile];
    const int32_t codedBlock = encoding ? kImaCodedBlocks[in->profile] : in->block_size;
    // Configure empties the carry, so it runs only when a size differs. Calls that keep the same
    // sizes can therefore pass a block in pieces.
    if (codec->pcmFrame != pcmBlock || codec->codedFrame != codedBlock) {
        Configure(*codec, Layout::Plain, 8000, 1, pcmBlock, codedBlock);
    }
    // Stays 0 when the coding call refuses, so the output record never shows an unset count.
    int32_t produced = 0;
    int32_t result = encoding ? EncodeBytes(codec, in->data, in->length, out->data, &produced, {-4, -5})
                              : DecodeToBytes(codec, in->data, in->length, out->data, &produced, {-4, -5});
    out->produced = produced;
    out->block_size = encoding ? codedBlock : pcmBlock;
    return result;
}

}  // namespace

// ---- exports ------------------------------------------------------------------------------------

#define QOR_VISIBLE __attribute__((visibility("default")))

// Defines an exported entry point through an indirect function, so a fault can leave it unexported.
#define QOR_EXPORT(ret, name, params)                                     \
    static ret name##_body params;                                        \
    extern "C" {                                                          \
    static decltype(&name##_body) name##_resolve() {                      \
        return Exported(#name) ? &name##_body : nullptr;                  \
    }                                                                     \
    QOR_VISIBLE ret name params __attribute__((ifunc(#name "_resolve"))); \
    }                                                                     \
    static ret name##_body params

// Built on QOR_EXPORT, so a version function can be missing like any other entry point, while a
// "version" fault changes only its text.
#define QOR_VERSION(name, text)         \
    QOR_EXPORT(const char*, name, ()) { \
        return VersionText(text);       \
    }

using Pcm = const uint8_t*;
using Out = uint8_t*;
using Len = int32_t*;
using Handle = void*;
using HandleAt = void**;

// G.711
QOR_VERSION(g711_GetVersion, "713146")
QOR_EXPORT(int32_t, g711a_Encode, (Pcm in, Out out, int32_t n, Len len)) {
    return G711Encode(AlawFromLinear, in, out, n, len);
}
// Differs from the A-law entry point only in the function handed to the shared loop.
QOR_EXPORT(int32_t, g711u_Encode, (Pcm in, Out out, int32_t n, Len len)) {
    return G711Encode(UlawFromLinear, in, out, n, len);
}
QOR_EXPORT(int32_t, g711a_Decode, (Pcm in, Out out, int32_t n, Len len)) {
    return G711Decode(LinearFromAlaw, in, out, n, len);
}
QOR_EXPORT(int32_t, g711u_Decode, (Pcm in, Out out, int32_t n, Len len)) {
    return G711Decode(LinearFromUlaw, in, out, n, len);
}

// IMA ADPCM: one library for both directions; the block sizes come with each call.
QOR_VERSION(adpcm_GetVersion, "696739")
QOR_EXPORT(int32_t, IMA_Init, (HandleAt h)) {
    // No sizes are known yet. ImaCode accepts only positive block sizes, which differ from these
    // zeros, so its first valid call configures the codec.
    return Create(h, Layout::Plain, 8000, 1, 0, 0);
}
QOR_EXPORT(int32_t, IMA_Reset, (Handle h)) {
    return Reset(AsCodec(h), -1);
}
QOR_EXPORT(int32_t, IMA_Encode, (Handle h, QorImaInput* in, QorImaOutput* out)) {
    return ImaCode(h, in, out, true);
}
QOR_EXPORT(int32_t, IMA_Decode, (Handle h, QorImaInput* in, QorImaOutput* out)) {
    return ImaCode(h, in, out, false);
}
QOR_EXPORT(int32_t, IMA_Flush, (Handle h)) {
    return Flush(AsCodec(h), -1);
}
QOR_EXPORT(int32_t, IMA_Cleanup, (Handle h)) {
    return Release(h);
}

// G.726: frames of 8 samples; `bits` coded bits per sample.
QOR_VERSION(g726_enc_GetVersion, "484989")
QOR_EXPORT(int32_t, g726_enc_init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, g726_enc_setFormat, (Handle h, QorG726Format* f)) {
    if (AsCodec(h) == nullptr || f == nullptr || f->bits < 2 || f->bits > 5) {
        return -2;
    }
    // 8 samples of `bits` bits are exactly `bits` bytes, so the number serves directly as the
    // coded size. The PCM side is 8 * 2 = 16 bytes.
    Configure(*AsCodec(h), Layout::Plain, 8000, 1, 16, f->bits);
    return 0;
}
QOR_EXPORT(int32_t, g726_enc, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, g726_enc_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_VERSION(g726_dec_GetVersion, "485021")
QOR_EXPORT(int32_t, g726_dec_init, (HandleAt h)) {
    // Starts out ready for 4 bits per sample, so it can decode without a format call.
    return Create(h, Layout::Plain, 8000, 1, 16, 4);
}
QOR_EXPORT(int32_t, g726_dec_setFormat, (Handle h, QorG726Format* f)) {
    if (AsCodec(h) == nullptr || f == nullptr || f->bits < 2 || f->bits > 5) {
        return -2;
    }
    // The frames carry no header, so this must be the same number of bits as the encoder used.
    Configure(*AsCodec(h), Layout::Plain, 8000, 1, 16, f->bits);
    return 0;
}
QOR_EXPORT(int32_t, g726_dec, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -3});
}
QOR_EXPORT(int32_t, g726_dec_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}

// G.728: 5 samples in 10 bits, packed four frames to 5 bytes.
QOR_VERSION(g728_enc_GetVersion, "694332")
QOR_EXPORT(int32_t, g728_enc_init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, G728_Enc_SetFormat, (QorModeFormat * f, HandleAt h)) {
    if (f == nullptr || AsCodec(h) == nullptr) {
        return -2;
    }
    // Four frames of 5 samples are 20 samples or 40 PCM bytes, and 4 * 10 bits are 5 coded bytes.
    // The format's contents do not matter; it only has to be there.
    Configure(*AsCodec(h), Layout::Plain, 8000, 1, 40, 5);
    return 0;
}
QOR_EXPORT(int32_t, g728_enc, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
// Flush and release take the handle's address here while coding takes the handle itself; AsCodec
// picks the right reading from the type.
QOR_EXPORT(int32_t, g728_enc_flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g728_enc_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_VERSION(g728_dec_GetVersion, "727961")
QOR_EXPORT(int32_t, g728_dec_init, (HandleAt h)) {
    return Create(h, Layout::Plain, 8000, 1, 40, 5);
}
QOR_EXPORT(int32_t, G728_Dec_SetFormat, (QorModeFormat * f, HandleAt h)) {
    // Only checks its arguments. The sizes were fixed at init, and unlike the encoder's call this
    // one leaves the carry alone.
    return f == nullptr || AsCodec(h) == nullptr ? -2 : 0;
}
QOR_EXPORT(int32_t, g728_dec, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -3});
}
QOR_EXPORT(int32_t, g728_dec_flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g728_dec_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}

// G.729: 10 ms frames of 80 samples in 10 bytes.
QOR_VERSION(g729ab_enc_GetVersion, "700794")
QOR_EXPORT(int32_t, g729ab_enc_init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, g729ab_enc_setFormat, (Handle h, QorG729Format* f)) {
    if (AsCodec(h) == nullptr || f == nullptr) {
        return -2;
    }
    // 80 samples are 160 PCM bytes. The decoder's init uses the same pair, which headerless frames
    // depend on.
    Configure(*AsCodec(h), Layout::Plain, 8000, 1, 160, 10);
    return 0;
}
QOR_EXPORT(int32_t, g729ab_enc, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, g729ab_enc_flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g729ab_enc_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_VERSION(g729_dec_GetVersion, "728506")
QOR_EXPORT(int32_t, g729ab_dec_init, (HandleAt h)) {
    return Create(h, Layout::Plain, 8000, 1, 160, 10);
}
QOR_EXPORT(int32_t, g729ab_dec_reset, (Handle h)) {
    return Reset(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g729ab_dec, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -3});
}
QOR_EXPORT(int32_t, g729ab_dec_flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g729ab_dec_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}

// G.723.1: 30 ms frames of 240 samples in 24 (6.3 kbit/s) or 20 bytes (5.3 kbit/s).
QOR_VERSION(g723Enc_GetVersion, "694223")
QOR_EXPORT(int32_t, g723enc_init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, g723enc_setMode, (Handle h, int32_t mode)) {
    if (AsCodec(h) == nullptr || mode < 0 || mode > 1) {
        return -2;
    }
    // Two coded sizes are possible, so the frames carry headers. In a 24-byte frame 18 bytes are
    // left for samples, which keeps 9 of the 240.
    Configure(*AsCodec(h), Layout::Described, 8000, 1, 480, mode == 1 ? 20 : 24);
    return 0;
}
QOR_EXPORT(int32_t, g723enc, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, g723enc_flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g723enc_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_VERSION(g723Dec_GetVersion, "712252")
QOR_EXPORT(int32_t, g723dec_init, (HandleAt h)) {
    // One decoder reads both modes, because the sizes it goes by are those in each frame's header.
    return Create(h, Layout::Described, 8000, 1, 480, 24);
}
QOR_EXPORT(int32_t, g723dec_reset, (Handle h)) {
    return Reset(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g723dec, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -3});
}
QOR_EXPORT(int32_t, g723dec_flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g723dec_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}

// G.722: 64 kbit/s at 16 kHz, 20 ms frames of 320 samples in 160 bytes whatever the mode.
QOR_VERSION(g722Enc_GetVersion, "713149")
QOR_EXPORT(int32_t, G722_Enc_Init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, G722_Enc_SetFormat, (QorModeFormat * f, HandleAt h)) {
    if (f == nullptr || AsCodec(h) == nullptr || f->mode < 1 || f->mode > 3) {
        return -2;
    }
    // 64000 bit/s over 20 ms is 1280 bits or 160 bytes, and 320 samples are 640 PCM bytes. The
    // mode is checked but does not change the sizes.
    Configure(*AsCodec(h), Layout::Plain, 16000, 1, 640, 160);
    return 0;
}
QOR_EXPORT(int32_t, G722_Encode, (Handle h, AudioBuf* in, Out out, Len len)) {
    // A negative length answers -7 in this library, where most of the others use -3 or -2.
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -7});
}
QOR_EXPORT(int32_t, G722_Ens_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, G722_Enc_DeInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_VERSION(G722_Dec_GetVersion, "713300")
QOR_EXPORT(int32_t, G722_Dec_Init, (HandleAt h)) {
    return Create(h, Layout::Plain, 16000, 1, 640, 160);
}
QOR_EXPORT(int32_t, G722_Dec_SetFormat, (QorModeFormat * f, HandleAt h)) {
    return f == nullptr || AsCodec(h) == nullptr || f->mode < 1 || f->mode > 3 ? -2 : 0;
}
QOR_EXPORT(int32_t, G722_Decode, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -7});
}
QOR_EXPORT(int32_t, G722_Dec_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, G722_Dec_DeInit, (HandleAt h)) {
    return ReleaseAt(h);
}

// G.722.1: 20 ms frames of bitrate / 400 bytes; the decoder's rate follows its bandwidth.
QOR_VERSION(g7221_Enc_GetVersion, "693333")
QOR_EXPORT(int32_t, G7221_Enc_Init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, G7221_Enc_SetFormat, (QorG7221EncFormat * f, HandleAt h)) {
    // The lower limit on the bit rate keeps bitrate / 400 at 1 byte or more, as a coded size of 0
    // would leave the codec unusable.
    if (f == nullptr || AsCodec(h) == nullptr || f->frequency < 8000 || f->bitrate < 400) {
        return -2;
    }
    // 20 ms are frequency / 50 samples of 2 bytes, so frequency / 25 bytes: 640 at 16000 Hz. At
    // 32000 bit/s the coded frame is 80 bytes.
    Configure(*AsCodec(h), Layout::Plain, f->frequency, 1, f->frequency / 25, f->bitrate / 400);
    return 0;
}
QOR_EXPORT(int32_t, G7221_Encode, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -7});
}
QOR_EXPORT(int32_t, G7221_Enc_Flush, (Handle h)) {
    return Flush(AsCodec(h), -2);
}
// Takes the handle by value, so the caller's variable still holds the old pointer afterwards.
QOR_EXPORT(int32_t, G7221_Enc_DeInit, (Handle h)) {
    return Release(h);
}
QOR_VERSION(g7221_Dec_GetVersion, "693345")
QOR_EXPORT(int32_t, G7221_Dec_Init, (HandleAt h)) {
    return Create(h, Layout::Plain, 16000, 1, 640, 80);
}
QOR_EXPORT(int32_t, G7221_Dec_SetFormat, (QorG7221DecFormat * f, HandleAt h)) {
    if (f == nullptr || AsCodec(h) == nullptr || f->bitrate < 400) {
        return -2;
    }
    // Only a bandwidth of exactly 14000 selects 32000 Hz, with 1280-byte PCM frames; any other
    // value gives 16000 Hz and 640 bytes.
    const int32_t frequency = f->bandwidth == 14000 ? 32000 : 16000;
    Configure(*AsCodec(h), Layout::Plain, frequency, 1, frequency / 25, f->bitrate / 400);
    return 0;
}
QOR_EXPORT(int32_t, G7221_Decode, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -7});
}
QOR_EXPORT(int32_t, G7221_Dec_Flush, (Handle h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, G7221_Dec_DeInit, (Handle h)) {
    return Release(h);
}

// G.719: 20 ms frames at 48 kHz.
QOR_VERSION(g719_enc_GetVersion, "728510")
QOR_EXPORT(int32_t, g719_enc_init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, g719_enc_setFormat, (Handle h, QorG719EncFormat* f)) {
    if (AsCodec(h) == nullptr || f == nullptr || f->bitrate < 400) {
        return -2;
    }
    // 20 ms at 48000 Hz are 960 samples or 1920 PCM bytes. At 64000 bit/s a coded frame has 160
    // bytes, including the header.
    Configure(*AsCodec(h), Layout::Described, 48000, 1, 1920, f->bitrate / 400);
    return 0;
}
QOR_EXPORT(int32_t, g719_enc, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, g719_enc_flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g719_enc_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_VERSION(g719_dec_GetVersion, "728511")
QOR_EXPORT(int32_t, g719_dec_init, (HandleAt h)) {
    // A coded size of 0 is fine for a Described decoder, which takes the size from each frame.
    return Create(h, Layout::Described, 48000, 1, 1920, 0);
}
QOR_EXPORT(int32_t, g719_dec_setFormat, (Handle h, QorG719DecFormat* f)) {
    return AsCodec(h) == nullptr || f == nullptr ? -2 : 0;
}
QOR_EXPORT(int32_t, g719_dec, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -3});
}
QOR_EXPORT(int32_t, g719_dec_flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, g719_dec_deInit, (HandleAt h)) {
    return ReleaseAt(h);
}

// AMR narrow-band: 20 ms frames, the storage sizes of the eight modes.
QOR_VERSION(amr_Enc_GetVersion, "713420")
QOR_EXPORT(int32_t, amr_Enc_Init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, amr_Enc_SetFormat, (Handle h, QorAmrFormat* f)) {
    if (AsCodec(h) == nullptr || f == nullptr || f->mode < 0 || f->mode > 7) {
        return -2;
    }
    // The mode check above keeps the table index within its 8 entries. All modes share the PCM
    // frame of 160 samples, 320 bytes.
    Configure(*AsCodec(h), Layout::Described, 8000, 1, 320, kAmrSizes[f->mode]);
    return 0;
}
QOR_EXPORT(int32_t, amr_Enc_Encode, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, amr_Enc_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, amr_Enc_DeInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_VERSION(amr_Dec_GetVersion, "724964")
QOR_EXPORT(int32_t, amr_dec_open, (HandleAt h)) {
    return Create(h, Layout::Described, 8000, 1, 320, 0);
}
QOR_EXPORT(int32_t, amr_dec_reset, (Handle h)) {
    return Reset(AsCodec(h), -2);
}
// The output goes to a plain buffer with no stated size, so the caller must allow 320 bytes for
// every frame from the matching encoder that this input completes.
QOR_EXPORT(int32_t, amr_dec_write, (Handle h, Pcm d, int32_t n, Out out, Len len)) {
    return DecodeToBytes(AsCodec(h), d, n, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, amr_dec_flush, (Handle h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, amr_dec_close, (Handle h)) {
    return Release(h);
}

// G.722.2: 20 ms frames at 16 kHz, the storage sizes of the nine modes.
QOR_VERSION(G7222_Enc_GetVersion, "713270")
QOR_EXPORT(int32_t, G7222_Enc_Init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, G7222_Enc_SetFormat, (HandleAt h, QorAmrFormat* f)) {
    if (AsCodec(h) == nullptr || f == nullptr || f->mode < 0 || f->mode > 8) {
        return -2;
    }
    // 320 samples are 640 PCM bytes in every mode; only the coded size changes.
    Configure(*AsCodec(h), Layout::Described, 16000, 1, 640, kWidebandSizes[f->mode]);
    return 0;
}
QOR_EXPORT(int32_t, G7222_Enc, (HandleAt h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, G7222_Enc_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, G7222_Enc_DeInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_VERSION(G7222_Dec_GetVersion, "713271")
QOR_EXPORT(int32_t, G7222_Dec_Init, (HandleAt h)) {
    return Create(h, Layout::Described, 16000, 1, 640, 0);
}
QOR_EXPORT(int32_t, G7222_Dec, (HandleAt h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -3});
}
QOR_EXPORT(int32_t, G7222_Dec_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, G7222_Dec_DeInit, (HandleAt h)) {
    return ReleaseAt(h);
}

// Speex: 20 ms frames of bitrate / 400 bytes, each led by its length.
QOR_VERSION(SPEEX_CODEC_GetVersion, "698214")
QOR_EXPORT(int32_t, SPEEX_Enc_Init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, SPEEX_Enc_SetFormat, (HandleAt h, QorSpeexEncFormat* f)) {
    if (AsCodec(h) == nullptr || f == nullptr || f->frequency < 8000 || f->channels < 1) {
        return -2;
    }
    Codec& codec = *AsCodec(h);
    // The factor 40 / 1000 is 20 ms times 2 bytes per sample, so 16000 Hz mono gives 640 bytes.
    // The coded size follows in a second step because CodedSize reads these settings.
    Configure(codec, Layout::Counted, f->frequency, f->channels, f->frequency * f->channels * 40 / 1000, 0);
    // At 24000 bit/s and 16000 Hz this is 60 bytes. The cap keeps the size within the single
    // length byte.
    codec.codedFrame = std::min(CodedSize(codec, f->bitrate), 255);
    return 0;
}
QOR_EXPORT(int32_t, SPEEX_Enc_Encode, (HandleAt h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, SPEEX_Enc_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, SPEEX_Enc_DeInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_EXPORT(int32_t, SPEEX_Dec_Init, (HandleAt h)) {
    return Create(h, Layout::Counted, 8000, 1, 320, 0);
}
QOR_EXPORT(int32_t, SPEEX_Dec_SetFormat, (HandleAt h, QorFrameDecFormat* f)) {
    if (AsCodec(h) == nullptr || f == nullptr || f->frequency < 8000 || f->channels < 1) {
        return -2;
    }
    // The length byte says nothing about the PCM side, so frequency and channels must match the
    // encoder's for the frames to unpack to the right size.
    Configure(*AsCodec(h), Layout::Counted, f->frequency, f->channels, f->frequency * f->channels * 40 / 1000,
              0);
    return 0;
}
QOR_EXPORT(int32_t, SPEEX_Dec_Decode, (HandleAt h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -3});
}
QOR_EXPORT(int32_t, SPEEX_Dec_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, SPEEX_Dec_DeInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_EXPORT(int32_t, SPEEX_Dec_GetSize, (HandleAt h, int32_t n, Len len)) {
    Codec* codec = AsCodec(h);
    // A null codec must not be read for its frame size; DecodeSize then answers -1. At the initial
    // settings 120 coded bytes give (60 + 2) * 320 = 19840.
    return DecodeSize(codec, n, len, 2, codec == nullptr ? 0 : codec->pcmFrame);
}
QOR_EXPORT(int32_t, SPEEX_Dec_Decode_Frame, (HandleAt h, AudioBuf* in, AudioBuf* out)) {
    return DecodeOneFrame(AsCodec(h), in, out, {-2, -3});
}

// The first AAC implementation: frames of 1024 samples per channel.
QOR_VERSION(AACEnc_GetVersion, "713400")
QOR_EXPORT(int32_t, AAC_Enc_Init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, AAC_Enc_SetFormat, (QorAacEncFormat * f, HandleAt h)) {
    // The checks run from pointers to channels to rates, and a format with several bad fields
    // answers for the first one.
    if (f == nullptr || AsCodec(h) == nullptr) {
        return -2;
    }
    if (f->channels < 1 || f->channels > 6) {
        return -8;
    }
    if (f->frequency < 8000 || f->bitrate <= 0) {
        return -6;
    }
    // 1024 samples per channel make 4096 PCM bytes in stereo; at 44100 Hz and 128000 bit/s such a
    // frame is coded in 371 bytes.
    ConfigureForBitrate(*AsCodec(h), f->frequency, f->channels, 1024, f->bitrate);
    return 0;
}
QOR_EXPORT(int32_t, AAC_Enc_Encode, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, AAC_Enc_Flush, (Handle h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, AAC_Enc_DeInit, (Handle h)) {
    return Release(h);
}
QOR_VERSION(AACDec_GetVersion, "713399")
QOR_EXPORT(int32_t, AAC_DEC_Init, (HandleAt h)) {
    return Create(h, Layout::Described, 8000, 1, 2048, 0);
}
QOR_EXPORT(int32_t, AAC_DEC_Reset, (HandleAt h)) {
    // A null handle answers -1 here but -2 in the flush call below.
    return Reset(AsCodec(h), -1);
}
QOR_EXPORT(int32_t, AAC_DEC_Decode, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    // The error codes of this decoder are positive, so a caller must compare with 0 and not test
    // for negative values.
    return DecodeToRecord(AsCodec(h), d, n, rec, {1, 2});
}
QOR_EXPORT(int32_t, AAC_DEC_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, AAC_DEC_Cleanup, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_EXPORT(int32_t, AAC_DEC_GetSize, (HandleAt h, int32_t n, Len len)) {
    // The smallest coded frame is 8 bytes, a header and one mono sample. The format is known only
    // from the stream, so the largest frame of any stream decoder is assumed.
    return DecodeSize(AsCodec(h), n, len, 8, kLargestStreamFrame);
}
QOR_EXPORT(int32_t, AAC_DEC_Decode_Frame, (HandleAt h, AudioBuf* in, AudioBuf* out)) {
    return DecodeOneFrame(AsCodec(h), in, out, {1, 2});
}

// The second AAC implementation: 1024 or 960 samples per frame, 512 or 480 with the low-delay profiles.
QOR_VERSION(FDK_AACEnc_GetVersion, "713400")
QOR_EXPORT(int32_t, FDK_AAC_Enc_Init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, FDK_AAC_Enc_SetFormat, (HandleAt h, QorFdkAacEncFormat* f)) {
    if (AsCodec(h) == nullptr || f == nullptr) {
        return -2;
    }
    if (f->channels < 1 || f->channels > 6) {
        return -8;
    }
    // Any other profile is refused before the rates are looked at, so it answers -10 even when the
    // bit rate is bad too.
    if (f->profile != 2 && f->profile != 5 && f->profile != 23 && f->profile != 29 && f->profile != 39) {
        return -10;
    }
    if (f->bitrate < 8000 || f->frequency < 8000) {
        return -13;
    }
    const bool lowDelay = f->profile == 23 || f->profile == 39;
    // A frame_size of 1 selects the shorter frame, 15/16 of the full one: 1024 becomes 960 and 512
    // becomes 480. Multiplying first keeps the division exact.
    const int32_t samples = (lowDelay ? 512 : 1024) * (f->frame_size == 1 ? 15 : 16) / 16;
    ConfigureForBitrate(*AsCodec(h), f->frequency, f->channels, samples, f->bitrate);
    return 0;
}
QOR_EXPORT(int32_t, FDK_AAC_Enc_Encode, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, FDK_AAC_Enc_Flush, (Handle h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, FDK_AAC_Enc_DeInit, (Handle h)) {
    return Release(h);
}
QOR_VERSION(FDK_AACDec_GetVersion, "713399")
QOR_EXPORT(int32_t, FDK_AAC_DEC_Init, (HandleAt h)) {
    return Create(h, Layout::Described, 8000, 1, 2048, 0);
}
QOR_EXPORT(int32_t, FDK_AAC_DEC_Reset, (HandleAt h)) {
    return Reset(AsCodec(h), -1);
}
QOR_EXPORT(int32_t, FDK_AAC_DEC_Decode, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {1, 2});
}
QOR_EXPORT(int32_t, FDK_AAC_DEC_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, FDK_AAC_DEC_Cleanup, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_EXPORT(int32_t, FDK_AAC_DEC_GetSize, (HandleAt h, int32_t n, Len len)) {
    return DecodeSize(AsCodec(h), n, len, 8, kLargestStreamFrame);
}
QOR_EXPORT(int32_t, FDK_AAC_DEC_Decode_Frame, (HandleAt h, AudioBuf* in, AudioBuf* out)) {
    return DecodeOneFrame(AsCodec(h), in, out, {1, 2});
}

// Layer II: frames of 1152 samples per channel.
QOR_VERSION(MP2L2_enc_GetVersion, "694430")
QOR_EXPORT(int32_t, MP2L2_enc_init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, MP2L2_enc_setFormat, (Handle h, QorMpegEncFormat* f)) {
    if (AsCodec(h) == nullptr || !MonoOrStereo(f)) {
        return -1;
    }
    // In stereo at 48000 Hz and 192000 bit/s, 1152 samples are 4608 PCM bytes and are coded in
    // 576.
    ConfigureForBitrate(*AsCodec(h), f->frequency, f->channels, 1152, f->bitrate);
    return 0;
}
QOR_EXPORT(int32_t, MP2L2_enc, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-1, -2});
}
QOR_EXPORT(int32_t, MP2L2_enc_flush, (Handle h)) {
    return Flush(AsCodec(h), -1);
}
QOR_EXPORT(int32_t, MP2L2_enc_deInit, (Handle h)) {
    return Release(h);
}
QOR_VERSION(MP2L2_dec_GetVersion, "726362")
QOR_EXPORT(int32_t, MP2L2_dec_init, (HandleAt h)) {
    // 2304 bytes are 1152 mono samples; the frames' own headers decide the real size.
    return Create(h, Layout::Described, 48000, 1, 2304, 0);
}
QOR_EXPORT(int32_t, MP2L2_dec_reset, (Handle h)) {
    return Reset(AsCodec(h), -1);
}
QOR_EXPORT(int32_t, MP2L2_dec, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-1, -2});
}
QOR_EXPORT(int32_t, MP2L2_dec_flush, (Handle h)) {
    return Flush(AsCodec(h), -1);
}
QOR_EXPORT(int32_t, MP2L2_dec_deInit, (Handle h)) {
    return Release(h);
}
QOR_EXPORT(int32_t, MP2L2_dec_GetSize, (HandleAt h, int32_t n, Len len)) {
    return DecodeSize(AsCodec(h), n, len, 8, kLargestStreamFrame);
}
QOR_EXPORT(int32_t, MP2L2_dec_Frame, (HandleAt h, AudioBuf* in, AudioBuf* out)) {
    return DecodeOneFrame(AsCodec(h), in, out, {-1, -2});
}

// Layer III: 1152 samples per frame at 32, 44.1 and 48 kHz, else 576.
QOR_VERSION(mp3Enc_GetVersion, "691266")
QOR_EXPORT(int32_t, MP3_enc_init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, MP3_enc_setFormat, (Handle h, QorMpegEncFormat* f)) {
    if (AsCodec(h) == nullptr || !MonoOrStereo(f)) {
        return -7;
    }
    // The limit lies at 32000 Hz, so 24000 Hz gets the short frame of 576 samples. At 44100 Hz,
    // stereo and 128000 bit/s, the long frame is coded in 417 bytes.
    const int32_t samples = f->frequency >= 32000 ? 1152 : 576;
    ConfigureForBitrate(*AsCodec(h), f->frequency, f->channels, samples, f->bitrate);
    return 0;
}
QOR_EXPORT(int32_t, MP3_enc, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-7, -2});
}
QOR_EXPORT(int32_t, MP3_enc_flush, (Handle h)) {
    return Flush(AsCodec(h), -7);
}
QOR_EXPORT(int32_t, MP3_enc_deInit, (Handle h)) {
    return Release(h);
}
QOR_VERSION(mp3Dec_GetVersion, "726385")
QOR_EXPORT(int32_t, MP3_dec_init, (HandleAt h)) {
    return Create(h, Layout::Described, 48000, 1, 2304, 0);
}
QOR_EXPORT(int32_t, MP3_dec_reset, (Handle h)) {
    // Reset answers -7 for a null handle as the encoder does, whereas this decoder's decode and
    // flush calls answer -1.
    return Reset(AsCodec(h), -7);
}
QOR_EXPORT(int32_t, MP3_dec, (Handle h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-1, -2});
}
QOR_EXPORT(int32_t, MP3_dec_flush, (Handle h)) {
    return Flush(AsCodec(h), -1);
}
QOR_EXPORT(int32_t, MP3_dec_deInit, (Handle h)) {
    return Release(h);
}
QOR_EXPORT(int32_t, MP3_dec_GetSize, (HandleAt h, int32_t n, Len len)) {
    return DecodeSize(AsCodec(h), n, len, 8, kLargestStreamFrame);
}
QOR_EXPORT(int32_t, MP3_dec_Frame, (HandleAt h, AudioBuf* in, AudioBuf* out)) {
    return DecodeOneFrame(AsCodec(h), in, out, {-1, -2});
}

// Vorbis encoder: blocks of 512 samples per channel.
QOR_VERSION(vorbis_enc_GetVersion, "728513")
QOR_EXPORT(int32_t, vorbis_enc_init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, vorbis_enc_setFormat, (Handle h, QorVorbisEncFormat* f)) {
    if (AsCodec(h) == nullptr || !MonoOrStereo(f)) {
        return -2;
    }
    // 512 samples per channel are 1024 PCM bytes in mono and 2048 in stereo, while the coded size
    // follows the bit rate.
    ConfigureForBitrate(*AsCodec(h), f->frequency, f->channels, 512, f->bitrate);
    return 0;
}
QOR_EXPORT(int32_t, vorbis_enc, (Handle h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, vorbis_enc_flush, (Handle h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, vorbis_enc_deInit, (Handle h)) {
    return Release(h);
}

// Opus: frames of frame_size tenths of a millisecond, at most max_payload bytes.
QOR_VERSION(OPUS_CODEC_GetVersion, "728514")
QOR_EXPORT(int32_t, OPUS_Enc_Init, (HandleAt h)) {
    return CreateEncoder(h);
}
QOR_EXPORT(int32_t, OPUS_Enc_SetFormat, (HandleAt h, QorOpusEncFormat* f)) {
    if (AsCodec(h) == nullptr || f == nullptr || f->frequency < 8000 || f->channels < 1 ||
        f->frame_size <= 0) {
        return -2;
    }
    Codec& codec = *AsCodec(h);
    // 10000 tenths of a millisecond make a second. A frame_size of 200 at 48000 Hz in stereo gives
    // 200 * 48000 * 2 * 2 / 10000 = 3840 bytes.
    const int32_t pcm = f->frame_size * f->frequency * f->channels * 2 / 10000;
    Configure(codec, Layout::Described, f->frequency, f->channels, pcm, 0);
    // The payload limit cannot push the size below 10 bytes, a header and one stereo sample frame.
    // At 64000 bit/s, 20 ms need 160 bytes, so a smaller max_payload would cut the frame to that
    // limit.
    codec.codedFrame = std::min(CodedSize(codec, f->bitrate), std::max(f->max_payload, kDescribedHeader + 4));
    return 0;
}
QOR_EXPORT(int32_t, OPUS_Enc_Encode, (HandleAt h, AudioBuf* in, Out out, Len len)) {
    return EncodeBuffer(AsCodec(h), in, out, len, {-2, -3});
}
QOR_EXPORT(int32_t, OPUS_Enc_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, OPUS_Enc_DeInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_EXPORT(int32_t, OPUS_Dec_Init, (HandleAt h)) {
    return Create(h, Layout::Described, 48000, 1, 1920, 0);
}
QOR_EXPORT(int32_t, OPUS_Dec_SetFormat, (HandleAt h, QorFrameDecFormat* f)) {
    if (AsCodec(h) == nullptr || f == nullptr || f->frequency < 8000 || f->channels < 1) {
        return -2;
    }
    // The PCM size stays 0 because each frame states its own. Frequency and channels still matter,
    // since OPUS_Dec_GetSize works out its bound from them.
    Configure(*AsCodec(h), Layout::Described, f->frequency, f->channels, 0, 0);
    return 0;
}
QOR_EXPORT(int32_t, OPUS_Dec_Decode, (HandleAt h, Pcm d, int32_t n, AudioBuf* rec)) {
    return DecodeToRecord(AsCodec(h), d, n, rec, {-2, -3});
}
QOR_EXPORT(int32_t, OPUS_Dec_Flush, (HandleAt h)) {
    return Flush(AsCodec(h), -2);
}
QOR_EXPORT(int32_t, OPUS_Dec_DeInit, (HandleAt h)) {
    return ReleaseAt(h);
}
QOR_EXPORT(int32_t, OPUS_Dec_GetSize, (HandleAt h, int32_t n, Len len)) {
    Codec* codec = AsCodec(h);
    // 60 ms frames are the longest; every frame holds at least its header and one sample frame.
    const int32_t channels = codec == nullptr ? 1 : codec->channels;
    // 600 tenths of a millisecond at 48000 Hz in stereo are 11520 bytes. With a smallest frame of
    // 6 + 4 = 10 bytes, 100 coded bytes give (10 + 2) * 11520 = 138240.
    const int32_t longest = codec == nullptr ? 0 : 600 * codec->frequency * channels * 2 / 10000;
    return DecodeSize(codec, n, len, kDescribedHeader + 2 * channels, longest);
}
QOR_EXPORT(int32_t, OPUS_Dec_Decode_Frame, (HandleAt h, AudioBuf* in, AudioBuf* out)) {
    return DecodeOneFrame(AsCodec(h), in, out, {-2, -3});
}
