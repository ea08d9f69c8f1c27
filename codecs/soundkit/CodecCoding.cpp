// The coding step of every adaptor: input cut into the pieces the library takes, output gathered and
// handed to the caller within its limit, and the counts written to the output record.
#include "codecs/soundkit/CodecCoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codecs/soundkit/Diagnostics.h"
#include "sdkshelf/qorcodecs/QorcodecsApi.h"

namespace Soundkit {

namespace {

// What an answer of a coding call means: go on, or stop with this answer.
struct Answer {
    int32_t code;
    const char* text;  // after the error header; null for the header alone
    int32_t result;
};

constexpr Answer kHandleAndLength[] = {{-2, "The Audio_Handle is NULL!!!\n", -2},
                                       {-3, "The inLen is error!!!\n", -3}};
constexpr Answer kHandleAndLength7[] = {{-2, "The Audio_Handle is NULL!!!\n", -2},
                                        {-7, "The inLen is error!!!\n", -7}};
constexpr Answer kMpegAnswers[] = {{-1, "The Audio_Handle is NULL!!!\n", -1},
                                   {-2, "The inLen is error!!!\n", -2}};
constexpr Answer kMp3Encoder[] = {{-7, "The Audio_Handle is NULL!!!\n", -7},
                                  {-2, "The inLen is error!!!\n", -2}};
constexpr Answer kG711Answers[] = {{-1, "The Audio_Handle is NULL!!!\n", -1},
                                   {-2, "The inLen is error!!!\n", -2}};
constexpr Answer kImaEncoder[] = {{-4, "The Audio_Handle is NULL!!!\n", 4},
                                  {-5, "The inLen is error!!!\n", 5}};
constexpr Answer kImaDecoder[] = {{-4, "The Audio_Handle is NULL!!!\n", -4},
                                  {-5, "The inLen is error!!!\n", -5}};
constexpr Answer kFdkEncoder[] = {{-13, "The inLen is error!!!\n", -13},
                                  {-8, "The channel is error!!!\n", -8},
                                  {-7, "The offset is error!!!\n", -7},
                                  {-3, "The inLen is error!!!\n", -3},
                                  {-2, "The Audio_Handle is NULL!!!\n", -2}};
constexpr Answer kAacEncoder[] = {{-9, "The inLen is error!!!\n", -9},
                                  {-8, "The channel is error!!!\n", -8},
                                  {-7, "The offset is error!!!\n", -7},
                                  {-3, "The inLen is error!!!\n", -3},
                                  {-2, "The Audio_Handle is NULL!!!\n", -2}};

struct Answers {
    const Answer* list;
    size_t count;
};

template <size_t N>
constexpr Answers Of(const Answer (&list)[N]) {
    return {list, N};
}

// 0 to go on, else the adaptor's answer (its failure text written).
int32_t Judge(const CodecInstance& c, int32_t r, Answers answers) {
    for (size_t i = 0; i < answers.count; ++i) {
        if (answers.list[i].code == r) {
            ErrorHeader(ErrorName(c.type()));
            if (answers.list[i].text != nullptr) {
                std::fputs(answers.list[i].text, stderr);
            }
            return answers.list[i].result;
        }
    }
    return 0;
}

Answers EncoderAnswers(int32_t type) {
    switch (type) {
        case 0:
        case 2:
            return Of(kG711Answers);
        case 4:
            return Of(kImaEncoder);
        case 26:
        case 28:
            return Of(kHandleAndLength7);
        case 58:
            return Of(kFdkEncoder);
        case 60:
            return Of(kMpegAnswers);
        case 62:
            return Of(kMp3Encoder);
        case 64:
            return Of(kAacEncoder);
        default:
            return Of(kHandleAndLength);
    }
}

Answers DecoderAnswers(int32_t type) {
    switch (type) {
        case 1:
        case 3:
            return Of(kG711Answers);
        case 5:
            return Of(kImaDecoder);
        case 27:
        case 29:
            return Of(kHandleAndLength7);
        case 61:
        case 63:
            return Of(kMpegAnswers);
        default:
            return Of(kHandleAndLength);
    }
}

// The answers of the AAC decoders: 0 and 6 go on.
int32_t JudgeAacDecoder(const CodecInstance& c, int32_t r) {
    switch (r) {
        case 0:
        case 6:
            return 0;
        case 1:
            ErrorHeader(ErrorName(c.type()));
            std::fputs("The Audio_Handle is NULL!!!\n", stderr);
            return -1;
        case 2:
            ErrorHeader(ErrorName(c.type()));
            std::fputs("The inLen is error!!!\n", stderr);
            return -2;
        default:
            ErrorHeader(ErrorName(c.type()));
            if (c.type() == 59) {
                std::fputs("The FDK_AAC_Dec is error!!!\n", stderr);
            }
            return -r;
    }
}

int32_t Limit(const CodecInstance& c, const AudioBuf& out) {
    if (c.buf_mode == 1) {
        return c.limit;
    }
    return c.buf_mode == 0 ? out.want_len : 0;
}

// The most one call may write: the caller's limit, or the configured outLen when it sets none; nothing
// for a negative limit.
int32_t Room(const CodecInstance& c, int32_t limit) {
    if (limit != 0) {
        return std::max(limit, 0);
    }
    return std::max(c.room, 0);
}

// What a library that writes into a record up to its want_len is given: a room of one byte takes the
// input and writes nothing, since 0 would mean no bound at all.
int32_t LibraryRoom(int32_t room) {
    return std::max(room, 1);
}

// Gathered output handed to the caller within its room; true when some is left for the next call.
bool DeliverWithin(CodecInstance& c, int32_t limit, AudioBuf& out) {
    const bool left = c.acc.Deliver(Room(c, limit), out);
    out.want_len = limit;
    return left;
}

void SetFormat(AudioBuf& buf, int32_t frequency, int32_t channels) {
    buf.frequency = frequency;
    buf.channels = channels;
    buf.offset = 2 * channels;
    buf.depth = 16;
}

void CopyFormat(AudioBuf& to, const AudioBuf& from) {
    to.frequency = from.frequency;
    to.depth = from.depth;
    to.offset = from.offset;
    to.channels = from.channels;
}

void FillFrames(AudioBuf& out, int32_t frames, int32_t length) {
    std::memset(out.frame_len, 0, sizeof out.frame_len);
    for (int32_t k = 0; k < std::min(frames, kAudioFrameEntries); ++k) {
        out.frame_len[k] = length;
    }
}

// The whole output as one frame of `bytes`.
void OneFrame(AudioBuf& out, int32_t bytes) {
    out.frames = 1;
    FillFrames(out, 1, bytes);
}

// Counts of the encoders that count per library call.
struct CallCounts {
    int32_t samples = 0;
    int32_t frames = 0;
    int32_t calls = 0;
    int32_t entries = 0;
    int32_t lastBytes = 0;
    int32_t frame_len[kAudioFrameEntries] = {};
};

void CountCall(const CodecInstance& c, CallCounts& counts, int32_t bytes) {
    const int32_t call = counts.calls++;
    counts.lastBytes = bytes;
    if (bytes <= 0) {
        return;
    }
    int32_t samples = c.chunk / 2;
    switch (c.type()) {
        case 30:
        case 52:
            samples = 960;
            break;
        case 50:
            samples = 160;
            break;
        case 58:
        case 64:
            samples = 0;
            break;
        default:
            break;
    }
    counts.samples += samples;
    counts.frames += 1;
    const bool consecutive = c.type() == 58 || c.type() == 64;
    const int32_t entry = consecutive ? counts.entries++ : call;
    if (c.type() != 66 && entry < kAudioFrameEntries) {
        counts.frame_len[entry] = bytes;
    }
}

// IMA ADPCM codes both ways through one call; the block size the library answers is kept.
int32_t CodeIma(CodecInstance& c, void* entry, const uint8_t* data, int32_t length, uint8_t* to,
                int32_t& produced) {
    QorImaInput input{data, length, c.block_size, c.profile};
    QorImaOutput output{to, 0, c.ima_coded_block};
    int32_t r =
        reinterpret_cast<int32_t (*)(void*, QorImaInput*, QorImaOutput*)>(entry)(c.Handle(), &input, &output);
    produced = output.produced;
    c.ima_coded_block = output.block_size;
    return r;
}

// The library's coding call on one piece of the caller's input, output into frame_buf.
int32_t EncodePiece(CodecInstance& c, AudioBuf& in, AudioBuf& out) {
    const int32_t type = c.type();
    void* entry = c.entry[kCode];
    if (entry == nullptr) {
        return -2;
    }
    switch (type) {
        case 0:
        case 2:
            return reinterpret_cast<int32_t (*)(const uint8_t*, uint8_t*, int32_t, int32_t*)>(entry)(
                in.pData, out.pData, in.datalen, &out.datalen);
        case 4:
            return CodeIma(c, entry, in.pData, in.datalen, out.pData, out.datalen);
        case 52:
        case 56:
        case 68:
            return reinterpret_cast<int32_t (*)(void**, AudioBuf*, uint8_t*, int32_t*)>(entry)(
                c.HandleAddress(), &in, out.pData, &out.datalen);
        default:
            return reinterpret_cast<int32_t (*)(void*, AudioBuf*, uint8_t*, int32_t*)>(entry)(
                c.Handle(), &in, out.pData, &out.datalen);
    }
}

void CountEncoded(CodecInstance& c, AudioBuf& in, AudioBuf& out, const CallCounts& counts) {
    const int32_t type = c.type();
    const int32_t bytes = out.datalen;
    out.left_len = 0;
    switch (type) {
        case 0:
        case 2:
            SetFormat(out, 8000, 1);
            out.samples = in.datalen / 2;
            OneFrame(out, bytes);
            return;
        case 4: {
            SetFormat(out, in.frequency, 1);
            const int32_t block = c.ima_coded_block;
            if (block > 0) {
                out.frames = counts.lastBytes / block;
                out.samples = out.frames * c.block_size / 2;
                FillFrames(out, out.frames, block);
            }
            return;
        }
        case 6:
            out.samples = bytes * 8 / std::max(c.bitrate / 8000, 1);
            OneFrame(out, bytes);
            return;
        case 20:
            out.frames = bytes * 8 / 10;
            out.samples = out.frames * 5;
            return;
        case 24:
            out.frames = bytes / std::max(c.frame_out, 1);
            out.samples = out.frames * 480 / 2;
            FillFrames(out, out.frames, c.frame_out);
            return;
        case 26:
            out.frames = bytes / 160;
            out.samples = out.frames * 160;
            FillFrames(out, out.frames, 160);
            return;
        case 28:
            out.frames = bytes / std::max(c.frame_out, 1);
            out.samples = out.frames * c.frame_in / 2;
            FillFrames(out, out.frames, c.frame_out);
            return;
        default:
            // Counted per library call, in the input's format.
            out.samples = counts.samples;
            out.frames = counts.frames;
            std::memcpy(out.frame_len, counts.frame_len, sizeof out.frame_len);
            CopyFormat(out, in);
            return;
    }
}

void PrepareInput(CodecInstance& c, AudioBuf& in) {
    switch (c.type()) {
        case 0:
        case 2:
        case 20:
        case 24:
            SetFormat(in, 8000, 1);
            break;
        case 26:
            SetFormat(in, 16000, 1);
            break;
        case 4:
        case 28:
            in.channels = 1;
            in.offset = 2;
            in.depth = 16;
            break;
        default:
            break;
    }
}

// The pattern of most encoders: pieces of `chunk` bytes, output gathered in the accumulator.
int32_t EncodeGathering(CodecInstance& c, AudioBuf& in, AudioBuf& out) {
    PrepareInput(c, in);
    const int32_t limit = Limit(c, out);
    uint8_t* callerData = out.pData;
    uint8_t* inData = in.pData;
    const int32_t inLen = in.datalen;
    CallCounts counts;
    auto restore = [&] {
        out.pData = callerData;
        in.pData = inData;
        in.datalen = inLen;
    };
    out.pData = c.frame_buf.data();
    for (int32_t done = 0; done < inLen;) {
        const int32_t piece = std::min(c.chunk, inLen - done);
        in.pData = inData + done;
        in.datalen = piece;
        out.datalen = 0;
        int32_t r = Judge(c, EncodePiece(c, in, out), EncoderAnswers(c.type()));
        if (r != 0) {
            restore();
            return r;
        }
        if (out.datalen < 0 || static_cast<size_t>(out.datalen) > c.frame_buf.size()) {
            restore();
            return -3;  // the library reported more than it was given room for
        }
        c.acc.Append(c.frame_buf.data(), out.datalen);
        CountCall(c, counts, out.datalen);
        done += piece;
    }
    restore();
    const bool left = DeliverWithin(c, limit, out);
    CountEncoded(c, in, out, counts);
    return left ? 1 : 0;
}

// G.729: 160-byte frames gathered across calls, each coded on its own.
int32_t EncodeG729(CodecInstance& c, AudioBuf& in, AudioBuf& out) {
    const int32_t limit = Limit(c, out);
    auto code = c.Entry<int32_t (*)(void*, AudioBuf*, uint8_t*, int32_t*)>(kCode);
    std::memset(out.frame_len, 0, sizeof out.frame_len);
    int32_t frames = 0;
    for (int32_t done = 0; done < in.datalen;) {
        const int32_t take =
            std::min<int32_t>(160 - static_cast<int32_t>(c.partial.size()), in.datalen - done);
        c.partial.insert(c.partial.end(), in.pData + done, in.pData + done + take);
        done += take;
        if (c.partial.size() < 160) {
            break;
        }
        AudioBuf frame{};
        frame.pData = c.partial.data();
        frame.frequency = 8000;
        frame.datalen = 160;
        frame.depth = 16;
        frame.offset = 2;
        frame.channels = 1;
        int32_t produced = 0;
        const int32_t r = code(c.Handle(), &frame, c.frame_buf.data(), &produced);
        c.partial.clear();
        if (r != 0) {
            ErrorHeader(ErrorName(c.type()));
            std::fprintf(stderr, "The return flag is %d!!!\n", r);
            return r;
        }
        c.acc.Append(c.frame_buf.data(),
                     std::clamp<int32_t>(produced, 0, static_cast<int32_t>(c.frame_buf.size())));
        if (frames < kAudioFrameEntries) {
            out.frame_len[frames] = 10;
        }
        ++frames;
    }
    const bool left = DeliverWithin(c, limit, out);
    out.frames = frames;
    out.samples = frames * 80;
    out.left_len = 0;
    return left ? 1 : 0;
}

// Speex: one library call per frame, its output gathered like the others' so that a call never writes
// past the caller's room. The record keeps the caller's want_len.
int32_t EncodeSpeex(CodecInstance& c, AudioBuf& in, AudioBuf& out) {
    auto code = c.Entry<int32_t (*)(void**, AudioBuf*, uint8_t*, int32_t*)>(kCode);
    const int32_t wanted = out.want_len;
    const int32_t limit = Limit(c, out);
    uint8_t* inData = in.pData;
    const int32_t inLen = in.datalen;
    auto restore = [&] {
        in.pData = inData;
        in.datalen = inLen;
    };
    int32_t frames = 0;
    int32_t samples = 0;
    std::memset(out.frame_len, 0, sizeof out.frame_len);
    for (int32_t done = 0; done < inLen;) {
        const int32_t piece = std::min(c.speex_frame, inLen - done);
        in.pData = inData + done;
        in.datalen = piece;
        int32_t produced = 0;
        int32_t r =
            Judge(c, code(c.HandleAddress(), &in, c.frame_buf.data(), &produced), Of(kHandleAndLength));
        if (r != 0) {
            restore();
            return r;
        }
        if (produced < 0 || static_cast<size_t>(produced) > c.frame_buf.size()) {
            restore();
            return -3;  // the library reported more than it was given room for
        }
        if (produced > 0) {
            if (frames < kAudioFrameEntries) {
                out.frame_len[frames] = produced;
            }
            ++frames;
            samples += piece / 2;
            c.acc.Append(c.frame_buf.data(), produced);
        }
        done += piece;
    }
    restore();
    const bool left = DeliverWithin(c, limit, out);
    out.want_len = wanted;
    out.samples = samples;
    out.frames = frames;
    out.left_len = 0;
    CopyFormat(out, in);
    return left ? 1 : 0;
}

// ---- decoders -----------------------------------------------------------------------------------

enum class DecodeShape { PrivateRecord, CallerRecord, RawBytes };

DecodeShape ShapeOf(int32_t type) {
    switch (type) {
        case 1:
        case 3:
        case 5:
        case 51:
            return DecodeShape::RawBytes;
        case 59:
        case 61:
        case 63:
        case 65:
            return DecodeShape::CallerRecord;
        default:
            return DecodeShape::PrivateRecord;
    }
}

// One library call on a piece; its output lands in frame_buf and its length in `produced`.
int32_t DecodePiece(CodecInstance& c, const uint8_t* data, int32_t length, AudioBuf& rec, int32_t& produced) {
    void* entry = c.entry[kCode];
    if (entry == nullptr) {
        return -2;
    }
    switch (c.type()) {
        case 1:
        case 3:
            return reinterpret_cast<int32_t (*)(const uint8_t*, uint8_t*, int32_t, int32_t*)>(entry)(
                data, c.frame_buf.data(), length, &produced);
        case 5:
            return CodeIma(c, entry, data, length, c.frame_buf.data(), produced);
        case 51:
            return reinterpret_cast<int32_t (*)(void*, const uint8_t*, int32_t, uint8_t*, int32_t*)>(entry)(
                c.Handle(), data, length, c.frame_buf.data(), &produced);
        case 53:
            rec.datalen = 0;
            {
                int32_t r = reinterpret_cast<int32_t (*)(void**, const uint8_t*, int32_t, AudioBuf*)>(entry)(
                    c.HandleAddress(), data, length, &rec);
                produced = rec.datalen;
                return r;
            }
        default: {
            rec.datalen = 0;
            int32_t r = reinterpret_cast<int32_t (*)(void*, const uint8_t*, int32_t, AudioBuf*)>(entry)(
                c.Handle(), data, length, &rec);
            produced = rec.datalen;
            return r;
        }
    }
}

int32_t JudgeDecoded(const CodecInstance& c, int32_t r) {
    switch (c.type()) {
        case 23:
            if (r < 0) {
                ErrorHeader(ErrorName(c.type()));
                std::fputs("The inLen is error!!!\n", stderr);
                return r;
            }
            return 0;
        case 59:
        case 65:
            return JudgeAacDecoder(c, r);
        default:
            return Judge(c, r, DecoderAnswers(c.type()));
    }
}

void CountDecoded(CodecInstance& c, AudioBuf& out) {
    const int32_t type = c.type();
    const int32_t bytes = out.datalen;
    out.left_len = 0;
    auto fixed = [&](int32_t frequency, int32_t frameBytes, bool table) {
        SetFormat(out, frequency, 1);
        out.samples = bytes / 2;
        out.frames = bytes / std::max(frameBytes, 1);
        if (table) {
            FillFrames(out, out.frames, frameBytes);
        }
    };
    switch (type) {
        case 1:
        case 3:
        case 7:
            SetFormat(out, 8000, 1);
            out.samples = bytes / 2;
            OneFrame(out, bytes);
            return;
        case 5:
            out.channels = 1;
            out.offset = 2;
            out.depth = 16;
            if (c.ima_coded_block > 0) {
                out.samples = bytes / 2;
                out.frames = bytes / c.ima_coded_block;
                FillFrames(out, out.frames, c.ima_coded_block);
            }
            return;
        case 21:
            fixed(8000, 5, false);
            return;
        case 23:
            fixed(8000, 160, true);
            return;
        case 25:
            fixed(8000, 480, true);
            return;
        case 27:
            SetFormat(out, 16000, 1);
            out.samples = bytes / 2;
            out.frames = out.samples / 320;
            FillFrames(out, out.frames, 320);
            return;
        case 29:
            fixed(c.frequency, c.frame_in, true);
            return;
        case 31:
            fixed(48000, 1920, true);
            return;
        case 51:
            fixed(8000, 320, true);
            return;
        case 53:
            fixed(16000, 640, true);
            return;
        default:
            // The format the library reported with its last output.
            out.frequency = c.frequency;
            out.channels = c.channels;
            out.depth = c.depth;
            out.offset = c.offset;
            return;
    }
}

void KeepReportedFormat(CodecInstance& c, const AudioBuf& rec) {
    c.frequency = rec.frequency;
    c.channels = rec.channels;
    c.depth = rec.depth;
    c.offset = rec.offset;
}

int32_t DecodeGathering(CodecInstance& c, const uint8_t* data, int32_t length, AudioBuf& out) {
    const DecodeShape shape = ShapeOf(c.type());
    const int32_t limit = Limit(c, out);
    const int32_t room = static_cast<int32_t>(c.frame_buf.size());
    // The library writes into frame_buf through a record that carries its size.
    AudioBuf priv{};
    uint8_t* callerData = out.pData;
    AudioBuf& rec = shape == DecodeShape::CallerRecord ? out : priv;
    rec.pData = c.frame_buf.data();
    rec.want_len = room;
    auto restore = [&] {
        out.pData = callerData;
        out.want_len = limit;
    };
    const bool frames = c.type() == 23;
    for (int32_t done = 0; done < length;) {
        int32_t piece = std::min(c.chunk, length - done);
        const uint8_t* at = data + done;
        if (frames) {
            // G.729: 10-byte frames gathered across calls.
            piece = std::min<int32_t>(10 - static_cast<int32_t>(c.partial.size()), length - done);
            c.partial.insert(c.partial.end(), at, at + piece);
            done += piece;
            if (c.partial.size() < 10) {
                break;
            }
            at = c.partial.data();
            piece = 10;
        } else {
            done += piece;
        }
        if (c.type() == 59) {
            std::printf("tmp_phandle->sample_buf_len = %d\n", room);
        }
        int32_t produced = 0;
        int32_t r = JudgeDecoded(c, DecodePiece(c, at, piece, rec, produced));
        if (frames) {
            c.partial.clear();
        }
        if (r != 0) {
            restore();
            return r;
        }
        if (produced < 0 || produced > room) {
            restore();
            return -3;  // the library reported more than it was given room for
        }
        if (produced > 0 && shape == DecodeShape::CallerRecord) {
            KeepReportedFormat(c, rec);
        }
        c.acc.Append(c.frame_buf.data(), produced);
    }
    restore();
    const bool left = DeliverWithin(c, limit, out);
    CountDecoded(c, out);
    return left ? 1 : 0;
}

// One Quillsound call that may write only what is still free of the room (at most frame_buf). Its
// output is full when less than one sample frame of what it was given is left: it may then hold
// more PCM. False when it reported more than it was given room for.
bool CallQuillsound(CodecInstance& c, const uint8_t* data, int32_t length, AudioBuf& rec, int32_t room,
                    int32_t& result) {
    auto decode = c.Entry<int32_t (*)(void*, const uint8_t*, int32_t, AudioBuf*)>(kCode);
    const int32_t free = std::max(room - c.acc.held(), 0);
    const int32_t ask = std::min(LibraryRoom(free), static_cast<int32_t>(c.frame_buf.size()));
    rec.pData = c.frame_buf.data();
    rec.want_len = ask;
    rec.datalen = 0;
    result = decode(c.Handle(), data, length, &rec);
    const int32_t produced = rec.datalen;
    if (produced < 0 || produced > ask) {
        return false;
    }
    if (produced > 0) {
        KeepReportedFormat(c, rec);
        c.acc.Append(c.frame_buf.data(), produced);
    }
    c.vorbis_full = ask - produced < 2 * std::max(c.channels, 1);
    return true;
}

// Calls of length 0 take what Quillsound holds while it comes back full and the room has space.
bool DrainQuillsound(CodecInstance& c, const uint8_t* data, AudioBuf& rec, int32_t room) {
    while (c.vorbis_full && c.acc.held() < room) {
        const int32_t before = c.acc.held();
        int32_t ignored = 0;
        if (!CallQuillsound(c, data, 0, rec, room, ignored)) {
            return false;
        }
        if (c.acc.held() == before) {
            break;
        }
    }
    return true;
}

// Vorbis through Quillsound: Quillsound is asked only for what fits the caller's room, and what it
// still holds is announced (answer 1) rather than gathered here. A call of length 0 takes held output,
// or, when nothing is held, ends the input; its answers from Quillsound (nothing to end) are no failure.
int32_t DecodeVorbis(CodecInstance& c, const uint8_t* data, int32_t length, AudioBuf& out) {
    const int32_t limit = Limit(c, out);
    const int32_t room = Room(c, limit);
    uint8_t* callerData = out.pData;
    auto finish = [&](int32_t answer) {
        out.pData = callerData;
        out.want_len = limit;
        return answer;
    };
    int32_t result = 0;
    if (length == 0 && !CallQuillsound(c, data, 0, out, room, result)) {
        return finish(-3);
    }
    for (int32_t done = 0; done < length;) {
        const int32_t piece = std::min(c.chunk, length - done);
        if (!CallQuillsound(c, data + done, piece, out, room, result)) {
            return finish(-3);  // the library reported more than it was given room for
        }
        const int32_t r = JudgeDecoded(c, result);
        if (r != 0) {
            return finish(r);
        }
        done += piece;
    }
    if (!DrainQuillsound(c, data, out, room)) {
        return finish(-3);
    }
    finish(0);
    const bool left = DeliverWithin(c, limit, out);
    CountDecoded(c, out);
    return left || c.vorbis_full ? 1 : 0;
}

// Speex and Opus decoders: no gathering; a frame call or a plain call into the caller's buffer.
int32_t DecodeFrames(CodecInstance& c, const uint8_t* data, int32_t length, AudioBuf& out) {
    if (c.buf_mode == 1) {
        AudioBuf in{};
        in.pData = const_cast<uint8_t*>(data);
        in.datalen = length;
        in.depth = 16;
        in.offset = 2;
        in.channels = 1;
        in.frames = 1;
        in.in_frame_len[0] = length;
        auto frame = c.Entry<int32_t (*)(void**, AudioBuf*, AudioBuf*)>(kFrame);
        // The library writes up to the record's want_len: the front's buffer, for this call.
        const int32_t wanted = out.want_len;
        out.want_len = LibraryRoom(c.limit);
        const int32_t r = Judge(c, frame(c.HandleAddress(), &in, &out), Of(kHandleAndLength));
        out.want_len = wanted;
        return r;
    }
    if (c.buf_mode != 0) {
        return 0;
    }
    auto decode = c.Entry<int32_t (*)(void**, const uint8_t*, int32_t, AudioBuf*)>(kCode);
    out.datalen = 0;
    // The library writes up to want_len and keeps the rest: the caller's room, for this call.
    const int32_t wanted = out.want_len;
    out.want_len = LibraryRoom(Room(c, wanted));
    int32_t r = Judge(c, decode(c.HandleAddress(), data, length, &out), Of(kHandleAndLength));
    out.want_len = wanted;
    if (r != 0) {
        return r;
    }
    out.left_len = 0;
    if (out.datalen <= 0) {
        out.samples = 0;
        out.frames = 0;
        return 0;
    }
    out.samples = out.datalen / 2;
    out.frames = out.datalen / std::max(out.frequency * out.channels * 40 / 1000, 1);
    FillFrames(out, 1, out.datalen);
    return 0;
}

}  // namespace

int32_t EncodeCodec(CodecInstance& c, AudioBuf& in, AudioBuf& out) {
    switch (c.type()) {
        case 22:
            return EncodeG729(c, in, out);
        case 56:
            return EncodeSpeex(c, in, out);
        default:
            return EncodeGathering(c, in, out);
    }
}

int32_t DecodeCodec(CodecInstance& c, const uint8_t* data, int32_t length, AudioBuf& out) {
    switch (c.type()) {
        case 57:
        case 69:
            return DecodeFrames(c, data, length, out);
        case 67:
            return DecodeVorbis(c, data, length, out);
        default:
            return DecodeGathering(c, data, length, out);
    }
}

}  // namespace Soundkit
