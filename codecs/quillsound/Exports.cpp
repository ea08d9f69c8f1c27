// The exports of Quillsound: argument checks around the decoder.
#include "codecs/quillsound/Quillsound.h"
#include "codecs/quillsound/QuillsoundDecoder.h"

// Keeps the names unmangled and visible even in a build that hides symbols by default.
#define QUILL_EXPORT extern "C" __attribute__((visibility("default")))

QUILL_EXPORT const char* Quillsound_GetVersion() {
    return "705975";
}

// On failure the handle is set to null; on success the caller owns it until Quillsound_deInit.
QUILL_EXPORT int32_t Quillsound_init(QuillsoundDecoder** decoder) {
    if (decoder == nullptr) {
        return -2;
    }
    *decoder = QuillsoundDecoder::Create();
    return *decoder == nullptr ? -1 : 0;
}

QUILL_EXPORT int32_t Quillsound_Reset(QuillsoundDecoder* decoder) {
    if (decoder == nullptr) {
        return -2;
    }
    decoder->Restart();
    return 0;
}

// Also stores the size in the decoder as the room for Quillsound_Frame, so it must be called
// before that.
QUILL_EXPORT int32_t Quillsound_GetSize(QuillsoundDecoder** decoder, int32_t inputBytes, int32_t* size) {
    if (decoder == nullptr || *decoder == nullptr) {
        return -1;
    }
    // Zero input has its own answer, given before size is checked.
    if (inputBytes == 0) {
        return -2;
    }
    // The limit, 35791223, keeps 60 times the input plus 10240 within int32_t.
    if (inputBytes < 0 || inputBytes > (INT32_MAX - 10240) / 60 || size == nullptr) {
        return -1;
    }
    *size = (*decoder)->Size(inputBytes);
    return 0;
}

QUILL_EXPORT int32_t Quillsound(QuillsoundDecoder* decoder, const uint8_t* data, int32_t length,
                                AudioBuf* out) {
    // A call of length 0 needs a non-null data pointer too.
    if (decoder == nullptr || data == nullptr || out == nullptr || out->pData == nullptr) {
        return -2;
    }
    if (length < 0 || length > (INT32_MAX - 10240) / 60) {
        return -3;
    }
    return decoder->Decode(data, length, *out);
}

QUILL_EXPORT int32_t Quillsound_Frame(QuillsoundDecoder* decoder, const uint8_t* data, int32_t length,
                                      AudioBuf* frame) {
    if (decoder == nullptr || data == nullptr || frame == nullptr || frame->pData == nullptr) {
        return -2;
    }
    if (length < 0) {
        return -3;
    }
    return decoder->DecodeFrame(data, length, *frame);
}

// Acts exactly like Quillsound_Reset: staged input and kept PCM are dropped, not delivered, and
// headers are expected again.
QUILL_EXPORT int32_t Quillsound_flush(QuillsoundDecoder* decoder) {
    if (decoder == nullptr) {
        return -2;
    }
    decoder->Restart();
    return 0;
}

QUILL_EXPORT int32_t Quillsound_deInit(QuillsoundDecoder* decoder) {
    if (decoder == nullptr) {
        return -2;
    }
    delete decoder;
    return 0;
}
