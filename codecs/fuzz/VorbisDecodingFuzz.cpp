// Fuzz target: any bytes as a Vorbis stream (Ogg pages, or length-prefixed raw packets when it does
// not start with "OggS"), decoded by Quillsound directly and by Soundkit's Vorbis decoder (type 67).
// The first byte says how the rest is fed:
//   bits 0-1  the way: Quillsound, Quillsound_Frame, Soundkit with the caller's buffer (buf_mode 0),
//             Soundkit with its own buffer (buf_mode 1);
//   bits 2-4  the bytes of each input call;
//   bits 5-7  the room the caller gives (want_len; 0 is none, the library's own size).
// Every output buffer is allocated at exactly its room, so the address sanitizer sees any write past
// it; a call must never report more output than its room, and the stream must end within a bound
// once the input has.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/quillsound/Quillsound.h"
#include "codecs/soundkit/AudioHandle.h"
#include "codecs/soundkit/Soundkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kCallBytes[] = {1, 7, 63, 64, 160, 1000, 4096, 20000};
constexpr int32_t kRooms[] = {0, 1, 6, 1000, 4096, 8192, 70000, 300000};
// PCM a run may make before it stops: damaged packets can ask for megabytes each.
constexpr size_t kPcmBudget = 8u << 20;
constexpr int kEndingCalls = 4096;

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

class QuillsoundRun {
  public:
    QuillsoundRun(bool frames, int32_t room) : frames_(frames), room_(room) { Quillsound_init(&decoder_); }
    ~QuillsoundRun() { Quillsound_deInit(decoder_); }

    // False once the budget is spent.
    bool Call(const uint8_t* data, int32_t length) {
        int32_t size = room_;
        if (size == 0 || frames_) {
            Check(Quillsound_GetSize(&decoder_, std::max(length, 1), &size) == 0);
        }
        Bytes out(static_cast<size_t>(size));
        AudioBuf buf{};
        buf.pData = out.data();
        buf.want_len = room_;
        result_ = frames_ ? Quillsound_Frame(decoder_, data, length, &buf)
                          : Quillsound(decoder_, data, length, &buf);
        Check(buf.datalen >= 0 && buf.datalen <= size);
        if (frames_) {
            Check(buf.left_len >= 0 && buf.left_len <= length);
            left_ = buf.left_len;
        }
        produced_ += static_cast<size_t>(buf.datalen);
        last_ = buf.datalen;
        return produced_ < kPcmBudget;
    }

    void Feed(const uint8_t* data, size_t size, int32_t callBytes) {
        // The frame call consumes only what its room lets it: a room below its floor takes nothing.
        for (size_t at = 0, idle = 0; at < size && idle < 2;) {
            const int32_t length = static_cast<int32_t>(std::min<size_t>(callBytes, size - at));
            if (!Call(data + at, length)) {
                return;
            }
            const int32_t taken = frames_ ? length - left_ : length;
            idle = taken == 0 ? idle + 1 : 0;
            at += static_cast<size_t>(taken);
        }
        const uint8_t end = 0;
        for (int calls = 0; calls < kEndingCalls; ++calls) {
            if (!Call(&end, 0) || ((result_ != 0 || frames_) && last_ == 0)) {
                return;
            }
        }
    }

  private:
    QuillsoundDecoder* decoder_ = nullptr;
    bool frames_;
    int32_t room_;
    int32_t result_ = 0;
    int32_t left_ = 0;
    int32_t last_ = 0;
    size_t produced_ = 0;
};

class SoundkitRun {
  public:
    SoundkitRun(int32_t bufMode, int32_t room) : bufMode_(bufMode), room_(room) {
        Soundkit_Init(&handle_);
        AUDIO_CODEC_Config cfg{};
        cfg.type = 67;
        cfg.frequency = 44100;
        cfg.channels = 2;
        cfg.depth = 16;
        cfg.offset = 4;
        cfg.buf_mode = bufMode;
        cfg.inLen = 4096;
        cfg.lib_path = PP_FUZZ_CODEC_DIR "/";
        configured_ = Soundkit_Config(&handle_, &cfg) == 0;
        outLen_ = cfg.outLen;
        buffer_ = static_cast<uint8_t*>(cfg.pOutData);
    }
    ~SoundkitRun() { Soundkit_DeInit(&handle_); }
    bool configured() const { return configured_; }

    // The front's answer; -100 once the budget is spent.
    int32_t Call(const uint8_t* data, int32_t length) {
        const int32_t room = room_ > 0 ? room_ : outLen_;
        Bytes own(static_cast<size_t>(bufMode_ == 0 ? room : 0));
        AudioBuf in{};
        in.pData = const_cast<uint8_t*>(data);
        in.datalen = length;
        AudioBuf out{};
        out.pData = bufMode_ == 0 ? own.data() : buffer_;
        out.want_len = room_;
        const int32_t result = Soundkit_Main(&handle_, &in, &out);
        if (bufMode_ == 1) {
            Check(result == 2 || out.pData == buffer_);
            buffer_ = out.pData;
            Check(out.datalen <= handle_->out_len);
        } else {
            Check(out.datalen <= room);
        }
        Check(out.datalen >= 0);
        produced_ += static_cast<size_t>(out.datalen);
        return produced_ < kPcmBudget ? result : -100;
    }

    void Feed(const uint8_t* data, size_t size, int32_t callBytes) {
        const uint8_t end = 0;
        for (size_t at = 0; at < size; at += static_cast<size_t>(callBytes)) {
            const int32_t length = static_cast<int32_t>(std::min<size_t>(callBytes, size - at));
            int32_t result = Call(data + at, length);
            for (int calls = 0; result == 3 && calls < kEndingCalls; ++calls) {
                result = Call(&end, 0);
            }
            if (result == -100) {
                return;
            }
        }
        // A room smaller than one sample frame takes nothing: the calls are bounded, not the answers.
        int32_t result = 3;
        for (int calls = 0; result == 3 && calls < kEndingCalls; ++calls) {
            result = Call(&end, 0);
        }
    }

  private:
    Audio_Handle* handle_ = nullptr;
    int32_t bufMode_;
    int32_t room_;
    bool configured_ = false;
    int32_t outLen_ = 0;
    uint8_t* buffer_ = nullptr;
    size_t produced_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t how = data[0];
    const int32_t callBytes = kCallBytes[(how >> 2) & 7];
    const int32_t room = kRooms[(how >> 5) & 7];
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    switch (how & 3) {
        case 0:
        case 1: {
            QuillsoundRun run((how & 3) == 1, room);
            run.Feed(stream, length, callBytes);
            break;
        }
        default: {
            SoundkitRun run((how & 3) == 2 ? 0 : 1, room);
            Check(run.configured());
            run.Feed(stream, length, callBytes);
            break;
        }
    }
    return 0;
}
