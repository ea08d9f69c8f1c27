/*
 * Collects input of any chunk size into fixed pieces, hands each to the Ogg sync layer, and turns
 * the Vorbis packets found there into interleaved 16-bit PCM. Decode and DecodeFrame both go
 * through Stage, HandOn and DecodePiece, which advances by the count of accepted headers: three
 * header packets, then synthesis set up as step 4, then audio. State persists between calls, so a
 * packet may span many of them. PCM that does not fit stays in the synthesis layer and must be
 * drained before newer audio.
 */
#include "codecs/quillsound/QuillsoundDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/quillsound/FixedPointPcm.h"
#include "codecs/quillsound/Quillsound.h"
#include "codecs/quillsound/SetupHeaderCheck.h"

namespace {

// Copies bytewise because the caller's buffer need not be aligned for 16-bit access.
void PutSample(uint8_t* at, int16_t sample) {
    std::memcpy(at, &sample, sizeof sample);
}

}  // namespace

// Returns null when any allocation fails; deleting the half-built decoder is fine because Clear
// accepts a missing state.
QuillsoundDecoder* QuillsoundDecoder::Create() {
    auto* decoder = new (std::nothrow) QuillsoundDecoder;
    if (decoder == nullptr) {
        return nullptr;
    }
    decoder->state_.reset(new (std::nothrow) Quill::QuillsoundState);
    if (!decoder->state_ || !decoder->Start()) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

QuillsoundDecoder::~QuillsoundDecoder() {
    Clear();
}

bool QuillsoundDecoder::Start() {
    Quill::QuillsoundState& s = *state_;
    // Zero is the starting value of every flag and counter, and Clear relies on those flags to
    // know what was set up.
    std::memset(&s, 0, sizeof s);
    ogg_sync_init(&s.sync);
    // Input is staged directly in the sync layer's own buffer, so handing a piece on needs no
    // second copy.
    staging_ = ogg_sync_buffer(&s.sync, kPiece);
    staged_ = 0;
    framing_ = kUnknown;
    // DecodeFrame has no room until Size is called again after a restart.
    outRoom_ = 0;
    holding_ = false;
    return staging_ != nullptr;
}

void QuillsoundDecoder::Clear() {
    if (!state_) {
        return;
    }
    Quill::QuillsoundState& s = *state_;
    ogg_sync_clear(&s.sync);
    if (s.streamStarted) {
        ogg_stream_clear(&s.stream);
    }
    // The dsp and block exist only once the count has reached 4, so they are cleared only then.
    const bool synthesis = s.headers == 4;
    if (synthesis) {
        vorbis_dsp_clear(&s.dsp);
    }
    if (s.infoStarted) {
        vorbis_info_clear(&s.info);
        vorbis_comment_clear(&s.comment);
    }
    if (synthesis) {
        vorbis_block_clear(&s.block);
    }
    std::memset(&s, 0, sizeof s);
    // The sync layer owned this buffer and has just freed it.
    staging_ = nullptr;
}

void QuillsoundDecoder::Restart() {
    Clear();
    Start();
}

int32_t QuillsoundDecoder::Size(int32_t inputBytes) {
    outRoom_ = SizeFor(inputBytes);
    return outRoom_;
}

int32_t QuillsoundDecoder::Decode(const uint8_t* data, int32_t length, AudioBuf& out) {
    out.datalen = 0;
    out.depth = 16;
    out.offset = 2;
    Sink sink{out.pData, 0, out.want_len > 0 ? out.want_len : SizeFor(length)};
    if (length == 0) {
        int32_t result = Finish(sink, out);
        out.datalen = sink.written;
        return result;
    }
    // PCM kept by the previous call is older than anything in this input, so it goes out first.
    DrainReady(sink, out);
    int32_t result = 0;
    // Takes all the input even when the room runs out. Each completed piece overwrites the result,
    // so the caller sees that of the last one; input that is merely staged gives 0.
    while (length > 0 && Stage(data, length, sink, out, result)) {
        out.offset = out.channels * 2;
    }
    out.datalen = sink.written;
    return result;
}

// Takes input only while at least kFrameRoomFloor bytes of room remain, and reports the untaken
// rest in left_len for the caller to offer again.
int32_t QuillsoundDecoder::DecodeFrame(const uint8_t* data, int32_t length, AudioBuf& frame) {
    frame.datalen = 0;
    frame.depth = 16;
    frame.offset = 2;
    frame.left_len = length;
    frame.samples = 0;
    frame.frames = 0;
    const int32_t room = frame.want_len > 0 ? std::min(outRoom_, frame.want_len) : outRoom_;
    Sink sink{frame.pData, 0, room};
    int32_t result = 0;
    // Counts one frame for each step that wrote PCM. The samples are single 16-bit values over all
    // channels: 4096 bytes of stereo are 2048 samples.
    auto account = [&](int32_t before) {
        if (sink.written == before) {
            return;
        }
        frame.frequency = static_cast<int32_t>(state_->info.rate);
        frame.channels = state_->info.channels;
        frame.offset = frame.channels * 2;
        frame.frames += 1;
        frame.datalen = sink.written;
        frame.samples = frame.datalen / 2;
        frame.depth = 16;
    };
    if (length == 0) {
        // Returns before Finish, so the staged bytes and kept PCM remain for a call with more
        // room.
        if (room < kFrameRoomFloor) {
            return 0;
        }
        int32_t before = sink.written;
        result = Finish(sink, frame);
        account(before);
        frame.left_len = 0;
        return result;
    }
    if (room >= kFrameRoomFloor) {
        int32_t before = sink.written;
        DrainReady(sink, frame);
        account(before);
    }
    while (sink.room - sink.written >= kFrameRoomFloor && length > 0) {
        int32_t before = sink.written;
        if (!Stage(data, length, sink, frame, result)) {
            break;  // all staged
        }
        account(before);
    }
    frame.left_len = length;
    return result;
}

// Returns true when a piece was completed and handed on, false when all input was merely staged.
// With kPiece - 10 bytes staged and 25 given, 10 complete the piece and 15 remain for the next
// round.
bool QuillsoundDecoder::Stage(const uint8_t*& data, int32_t& length, Sink& sink, AudioBuf& out,
                              int32_t& result) {
    if (staged_ + length < kPiece) {
        std::memcpy(staging_ + staged_, data, static_cast<size_t>(length));
        staged_ += length;
        data += length;
        length = 0;
        return false;
    }
    const int32_t take = kPiece - staged_;
    std::memcpy(staging_ + staged_, data, static_cast<size_t>(take));
    data += take;
    length -= take;
    // The framing is decided once, from the first bytes of the stream, and holds until a restart.
    if (framing_ == kUnknown) {
        framing_ = std::memcmp(staging_, "OggS", 4) == 0 ? kOgg : kRaw;
    }
    staged_ = 0;
    result = HandOn(kPiece, sink, out);
    return true;
}

// Declares the staged bytes as filled, decodes what they complete, then fetches a new staging
// pointer, since the sync layer may move its data when asked for room.
int32_t QuillsoundDecoder::HandOn(int32_t bytes, Sink& sink, AudioBuf& out) {
    ogg_sync_wrote(&state_->sync, bytes);
    int32_t result = DecodePiece(sink, out);
    // Renewed after every piece, failed ones too: the next bytes never land on handed-on ones.
    staging_ = ogg_sync_buffer(&state_->sync, kPiece);
    return result;
}

int32_t QuillsoundDecoder::Finish(Sink& sink, AudioBuf& out) {
    if (holding_) {
        // Output held for lack of room comes out first; the input has not ended, more may follow.
        return DecodeAudio(sink, out);
    }
    if (staged_ == 0) {
        return -3;
    }
    // A whole stream shorter than one piece gets here undecided; with fewer than four bytes it
    // cannot match and counts as raw.
    if (framing_ == kUnknown) {
        framing_ = staged_ >= 4 && std::memcmp(staging_, "OggS", 4) == 0 ? kOgg : kRaw;
    }
    const int32_t bytes = staged_;
    staged_ = 0;
    int32_t result = HandOn(bytes, sink, out);
    // The end of input: headers completed by the last bytes are followed by their audio at once.
    for (int headers = -1; result == 0 && headers != state_->headers && !holding_;) {
        headers = state_->headers;
        result = DecodePiece(sink, out);
    }
    return result;
}

int32_t QuillsoundDecoder::DecodePiece(Sink& sink, AudioBuf& out) {
    Quill::QuillsoundState& s = *state_;
    if (s.headers == 0) {
        int32_t result = FirstHeader(out);
        if (result != 0) {
            return result;
        }
    }
    // Returns even when the third header was just accepted, so audio starts with the next call.
    if (s.headers < 3) {
        return LaterHeaders(out);
    }
    if (s.headers == 3) {
        if (vorbis_synthesis_init(&s.dsp, &s.info) != 0) {
            return kQuillsoundNoSynthesis;
        }
        vorbis_block_init(&s.dsp, &s.block);
        // Set only after both the dsp and the block are ready, because Clear frees them by this
        // count.
        s.headers = 4;
    }
    return DecodeAudio(sink, out);
}

int32_t QuillsoundDecoder::FirstHeader(AudioBuf& out) {
    Quill::QuillsoundState& s = *state_;
    if (framing_ == kOgg) {
        int got = 0;
        // A negative answer means bytes were skipped while searching for a page, so the search
        // goes on.
        while ((got = ogg_sync_pageout(&s.sync, &s.page)) < 0) {
        }
        if (got == 0) {
            return kQuillsoundNeedMore;
        }
        // An earlier piece may have started the stream and then failed as a first header; the
        // stream is then reused under the new serial number.
        if (s.streamStarted) {
            ogg_stream_reset_serialno(&s.stream, ogg_page_serialno(&s.page));
        } else {
            ogg_stream_init(&s.stream, ogg_page_serialno(&s.page));
            s.streamStarted = true;
        }
        if (ogg_stream_pagein(&s.stream, &s.page) < 0) {
            return kQuillsoundPageRefused;
        }
        if (ogg_stream_packetout(&s.stream, &s.packet) != 1) {
            return kQuillsoundNoPacket;
        }
    } else if (!TakeRawPacket()) {
        return kQuillsoundNeedMore;
    }
    // Drops what an earlier failed attempt left before starting afresh.
    if (s.infoStarted) {
        vorbis_info_clear(&s.info);
        vorbis_comment_clear(&s.comment);
    }
    vorbis_info_init(&s.info);
    vorbis_comment_init(&s.comment);
    s.infoStarted = true;
    if (!AcceptHeader(out)) {
        return kQuillsoundNotVorbis;
    }
    return 0;
}

int32_t QuillsoundDecoder::LaterHeaders(AudioBuf& out) {
    Quill::QuillsoundState& s = *state_;
    while (s.headers < 3) {
        if (framing_ == kOgg) {
            int got = ogg_stream_packetout(&s.stream, &s.packet);
            // A gap is fatal here, unlike in the audio, because no header can be done without.
            if (got < 0) {
                return kQuillsoundBadHeader;
            }
            if (got == 0) {
                int page = ogg_sync_pageout(&s.sync, &s.page);
                if (page == 0) {
                    return 0;
                }
                if (page > 0) {
                    ogg_stream_pagein(&s.stream, &s.page);
                }
                continue;
            }
        } else if (!TakeRawPacket()) {
            return 0;
        }
        if (!AcceptHeader(out)) {
            return kQuillsoundBadHeader;
        }
    }
    return 0;
}

bool QuillsoundDecoder::AcceptHeader(AudioBuf& out) {
    Quill::QuillsoundState& s = *state_;
    // The third packet holds the codebooks, which are checked before the library parses them.
    if (s.headers == 2 && !Quill::SetupCodebooksAreSound(s.packet)) {
        return false;
    }
    if (vorbis_synthesis_headerin(&s.info, &s.comment, &s.packet) < 0) {
        return false;
    }
    s.headers += 1;
    out.channels = s.info.channels;
    out.frequency = static_cast<int32_t>(s.info.rate);
    return true;
}

int32_t QuillsoundDecoder::DecodeAudio(Sink& sink, AudioBuf& out) {
    Quill::QuillsoundState& s = *state_;
    holding_ = false;
    for (;;) {
        // Finished PCM must be read out before the next block goes in. When room runs out, no
        // further packet is taken, and Finish sees from holding_ that the input has not ended.
        if (!DrainReady(sink, out)) {
            holding_ = true;  // the packets after it wait in the sync and stream layers
            return 0;
        }
        const bool packet = framing_ == kOgg ? NextOggPacket() : TakeRawPacket();
        if (!packet) {
            return 0;
        }
        // A packet that synthesis rejects is skipped, and decoding goes on with the next.
        if (vorbis_synthesis(&s.block, &s.packet) == 0) {
            vorbis_synthesis_blockin(&s.dsp, &s.block);
        }
    }
}

bool QuillsoundDecoder::NextOggPacket() {
    Quill::QuillsoundState& s = *state_;
    for (;;) {
        int got = ogg_stream_packetout(&s.stream, &s.packet);
        if (got > 0) {
            return true;
        }
        if (got < 0) {
            continue;  // a gap in the stream: the next packet
        }
        int page = ogg_sync_pageout(&s.sync, &s.page);
        if (page == 0) {
            return false;
        }
        if (page > 0) {
            ogg_stream_pagein(&s.stream, &s.page);
        }
    }
}

// Reads a two-byte little-endian length and that many bytes straight from the sync buffer. Length
// bytes 2C 01 mean 300, so 302 bytes must be present; otherwise nothing is consumed. The packet
// points into the buffer and is valid only until HandOn renews staging.
bool QuillsoundDecoder::TakeRawPacket() {
    Quill::QuillsoundState& s = *state_;
    const long available = s.sync.fill - s.sync.returned;
    if (available < 2) {
        return false;
    }
    unsigned char* at = s.sync.data + s.sync.returned;
    const long bytes = at[0] | (at[1] << 8);
    if (available < 2 + bytes) {
        return false;
    }
    s.packet = ogg_packet{};
    s.packet.packet = at + 2;
    s.packet.bytes = bytes;
    // The library accepts an identification header only in a packet marked as the beginning of a
    // stream.
    s.packet.b_o_s = 1;
    s.packet.granulepos = -1;
    s.packet.packetno = s.rawPackets++;
    s.sync.returned += static_cast<int>(2 + bytes);
    return true;
}

// Returns true when no PCM is left waiting, false when the room ran out first.
bool QuillsoundDecoder::DrainReady(Sink& sink, AudioBuf& out) {
    Quill::QuillsoundState& s = *state_;
    if (s.headers != 4 || sink.data == nullptr) {
        return true;
    }
    const int channels = s.info.channels;
    const int32_t frameBytes = 2 * channels;
    ogg_int32_t** pcm = nullptr;
    int ready = 0;
    while ((ready = vorbis_synthesis_pcmout(&s.dsp, &pcm)) > 0) {
        // Only whole sample frames are written. With 1000 bytes of room and stereo at 4 bytes a
        // frame, 250 fit; if 1024 are ready, 774 stay for the next call.
        const int32_t fit = (sink.room - sink.written) / frameBytes;
        if (fit <= 0) {
            return false;
        }
        const int take = std::min<int>(ready, fit);
        uint8_t* base = sink.data + sink.written;
        for (int i = 0; i < channels; ++i) {
            const ogg_int32_t* source = pcm[i];
            uint8_t* dest = base + 2 * i;
            for (int j = 0; j < take; ++j, dest += frameBytes) {
                PutSample(dest, Quill::SampleFromFixed(source[j]));
            }
        }
        // Marks just the copied frames as read, so the rest comes back from the next
        // vorbis_synthesis_pcmout.
        vorbis_synthesis_read(&s.dsp, take);
        sink.written += take * frameBytes;
        out.channels = channels;
        out.frequency = static_cast<int32_t>(s.info.rate);
        if (take < ready) {
            return false;
        }
    }
    return true;
}
