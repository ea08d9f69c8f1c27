// Test tool: writes a Vorbis stream of a computed signal as an Ogg file and, beside it, the same
// packets as raw packets with 16-bit little-endian length prefixes. The signal is "music" (the
// default: a 440 Hz plus a 1000 Hz sine, with xorshift32 noise 30 dB below), "silence" (digital
// silence, all zero) or "silence-then-tone" (silence for the first half, a 440 Hz sine for the
// second). Fixed input, settings and stream serial give the same files on every run.
//
//   VorbisSampleWriter <out.ogg> <out.raw> <seconds> <channels> <rate> <quality> <serial> [<signal>]
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Files {
    FILE* ogg;
    FILE* raw;
};

// libogg keeps a page's header and body in separate buffers, so they go out as two writes, header
// first. A short write of either gives false, and after a failed header the body is not tried.
bool WritePage(const ogg_page& page, FILE* file) {
    return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file) ==
               static_cast<size_t>(page.body_len);
}

// Puts the length before the data, low byte first: 300 bytes (0x012C) become 2C 01 and then the
// packet. Two bytes hold at most 65535, so a longer packet is refused before anything is written.
// A packet of 0 bytes becomes a bare prefix.
bool WriteRaw(const ogg_packet& packet, FILE* file) {
    if (packet.bytes > 0xFFFF) {
        std::fprintf(stderr, "packet of %ld bytes does not fit a 16-bit length\n", packet.bytes);
        return false;
    }
    const unsigned char length[2] = {static_cast<unsigned char>(packet.bytes & 0xFF),
                                     static_cast<unsigned char>(packet.bytes >> 8)};
    return std::fwrite(length, 1, 2, file) == 2 &&
           std::fwrite(packet.packet, 1, static_cast<size_t>(packet.bytes), file) ==
               static_cast<size_t>(packet.bytes);
}

// The state must not be 0, because shifts and xors would then keep it at 0. The first step turns
// the seed 1 into 270369, which Next scales to about -0.99987.
class Noise {
  public:
    // Uniform in [-1, 1).
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

  private:
    uint32_t state_ = 1;
};

enum class Signal { Music, Silence, SilenceThenTone };

bool ParseSignal(const char* text, Signal& signal) {
    const std::string name = text;
    if (name == "music") {
        signal = Signal::Music;
    } else if (name == "silence") {
        signal = Signal::Silence;
    } else if (name == "silence-then-tone") {
        signal = Signal::SilenceThenTone;
    } else {
        return false;
    }
    return true;
}

// The sample at frame `at` of `total`; music adds the noise source's next value.
float SampleAt(Signal signal, long at, long total, long rate, float noise) {
    const double t = static_cast<double>(at) / static_cast<double>(rate);
    const double twoPi = 2.0 * M_PI;
    switch (signal) {
        case Signal::Silence:
            return 0.0f;
        case Signal::SilenceThenTone:
            // The phase counts from frame 0, not from the switch. With 2 seconds at 48000 the tone
            // starts at frame 48000, after 440 whole cycles, so it rises from about zero instead
            // of jumping.
            return at < total / 2 ? 0.0f : static_cast<float>(0.5 * std::sin(twoPi * 440.0 * t));
        case Signal::Music:
        default:
            return static_cast<float>(0.35 * std::sin(twoPi * 440.0 * t) +
                                      0.35 * std::sin(twoPi * 1000.0 * t)) +
                   noise;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Signal signal = Signal::Music;
    // The count is tested before argv[8] is read; without that argument the signal stays Music.
    if ((argc != 8 && argc != 9) || (argc == 9 && !ParseSignal(argv[8], signal))) {
        std::fprintf(stderr,
                     "usage: %s out.ogg out.raw seconds channels rate quality serial "
                     "[music|silence|silence-then-tone]\n",
                     argv[0]);
        return 2;
    }
    const long seconds = std::strtol(argv[3], nullptr, 10);
    const int channels = static_cast<int>(std::strtol(argv[4], nullptr, 10));
    const long rate = std::strtol(argv[5], nullptr, 10);
    const float quality = std::strtof(argv[6], nullptr);
    const int serial = static_cast<int>(std::strtol(argv[7], nullptr, 10));
    Files files{std::fopen(argv[1], "wb"), std::fopen(argv[2], "wb")};
    if (files.ogg == nullptr || files.raw == nullptr) {
        std::perror("open");
        return 1;
    }

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        std::fprintf(stderr, "encoder refused the settings\n");
        return 1;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    bool ok = true;
    ogg_packet headers[3];
    vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
    for (ogg_packet& header : headers) {
        ogg_stream_packetin(&stream, &header);
        ok = ok && WriteRaw(header, files.raw);
    }
    ogg_page page;
    // Flushing puts out the header packets without waiting for a full page, so that the audio
    // starts on a fresh page, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0) {
        ok = ok && WritePage(page, files.ogg);
    }

    // Sines at 0.35 of full scale each; noise 30 dB below their sum's level.
    const float noiseLevel = static_cast<float>(0.5 * std::pow(10.0, -30.0 / 20.0));
    Noise noise;
    const long total = seconds * rate;
    const long block_frames = 1024;
    long done = 0;
    bool ended = false;
    // Ends on the page marked end of stream, not when the input runs out. One second at 8000 gives
    // seven blocks of 1024 frames, one of 832, and then a round with 0 frames.
    while (!ended && ok) {
        const long frames = std::min(block_frames, total - done);
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
            for (long j = 0; j < frames; ++j) {
                for (int c = 0; c < channels; ++c) {
                    // Each channel draws its own value, so the channels differ in their noise;
                    // changing the loop order would change the files.
                    const float hiss = signal == Signal::Music ? noiseLevel * noise.Next() : 0.0f;
                    buffer[c][j] = SampleAt(signal, done + j, total, rate, hiss);
                }
            }
            done += frames;
        }
        // A count of 0 tells the encoder that the input is over. It then releases its last blocks,
        // and the final packet carries the end mark that `ended` waits for.
        vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // With no packet passed here, the block must go through the bitrate calls below, which
            // hand out the finished packets.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ok = ok && WriteRaw(packet, files.raw);
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    ok = ok && WritePage(page, files.ogg);
                    ended = ended || ogg_page_eos(&page) != 0;
                }
            }
        }
    }

    // The info is cleared last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // fclose stands before `&& ok` so that both files are closed even after a failure; a failed
    // close, where buffered data may be lost, also gives exit code 1.
    ok = std::fclose(files.ogg) == 0 && ok;
    ok = std::fclose(files.raw) == 0 && ok;
    return ok ? 0 : 1;
}
