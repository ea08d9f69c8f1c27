#pragma once

// Exports of Quillsound: Vorbis audio, in Ogg pages or as length-prefixed raw packets, decoded into
// interleaved 16-bit PCM.
#include <cstdint>

#include "interfaces/types/AudioRecords.h"

struct QuillsoundDecoder;

extern "C" {

const char* Quillsound_GetVersion();
int32_t Quillsound_init(QuillsoundDecoder** decoder);
int32_t Quillsound_Reset(QuillsoundDecoder* decoder);
int32_t Quillsound_GetSize(QuillsoundDecoder** decoder, int32_t inputBytes, int32_t* size);
// Decodes what the input completes. The output takes at most `want_len` bytes when that is given,
// else Quillsound_GetSize of the input; PCM beyond it is kept and delivered first by the next call.
// Output that comes back full (less than one sample frame of the room left) may leave PCM kept: call
// again with length 0 while it does, so that output keeps up with the input. A call of length 0
// delivers kept PCM when there is some, and input may follow it; when nothing is kept it ends the
// input, handing on the bytes still staged (-3 when there are none).
int32_t Quillsound(QuillsoundDecoder* decoder, const uint8_t* data, int32_t length, AudioBuf* out);
int32_t Quillsound_Frame(QuillsoundDecoder* decoder, const uint8_t* data, int32_t length, AudioBuf* frame);
int32_t Quillsound_flush(QuillsoundDecoder* decoder);
int32_t Quillsound_deInit(QuillsoundDecoder* decoder);

}  // extern "C"

// Results of a decoded piece besides 0.
enum QuillsoundResult : int32_t {
    kQuillsoundNeedMore = -4,     // the first header is not complete yet
    kQuillsoundPageRefused = -5,  // the first Ogg page was refused by the stream
    kQuillsoundNoPacket = -6,     // the first Ogg page gave no packet
    kQuillsoundNotVorbis = -7,    // the first packet is no identification header
    kQuillsoundBadHeader = -8,    // a later header failed
    kQuillsoundNoSynthesis = -9,  // synthesis could not be set up
};
