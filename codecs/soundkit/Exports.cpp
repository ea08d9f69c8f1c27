// The exports of Soundkit: the handle, its codec lists and the checks around the adaptors.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codecs/soundkit/AudioHandle.h"
#include "codecs/soundkit/CodecAdaptor.h"
#include "codecs/soundkit/CodecListing.h"
#include "codecs/soundkit/Diagnostics.h"
#include "codecs/soundkit/Soundkit.h"

// C linkage keeps each name unmangled for callers that look it up by string, and default
// visibility keeps it exported when the build hides symbols.
#define SOUNDKIT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Encoder types are even and each has its decoder one higher at the same position below, as 28 and
// 29. The numbers also index handle.nodes, so that array must reach at least 69.
constexpr int32_t kEncoderOrder[] = {4,  50, 0,  2,  30, 26, 28, 24, 6,  20,
                                     22, 60, 62, 66, 68, 64, 58, 56, 52, 54};
constexpr int32_t kDecoderOrder[] = {5,  51, 1,  3,  31, 27, 29, 25, 7,  21,
                                     23, 61, 63, 67, 69, 65, 59, 57, 53, 55};

// Builds a list in the order of the array. The nodes lie inside the handle, so the list needs no
// release of its own and must not be used after the handle is freed.
template <size_t N>
CodecNode* Link(Audio_Handle& handle, const int32_t (&order)[N]) {
    CodecNode* first = nullptr;
    CodecNode** tail = &first;
    for (int32_t type : order) {
        CodecNode& node = handle.nodes[type];
        Soundkit::FillCodecNode(type, node);
        *tail = &node;
        // tail holds the address of the link to fill next, so the first node needs no special
        // case. The last node's next is not written here.
        tail = &node.next;
    }
    return first;
}

// Null for a type that is not in the list, which Soundkit_Config reports as -12.
CodecNode* Find(CodecNode* list, int32_t type) {
    for (CodecNode* node = list; node != nullptr; node = node->next) {
        if (node->type == type) {
            return node;
        }
    }
    return nullptr;
}

// The direction decides which node counts, not the cur_ pointers: a refused type resets only the
// direction, and an older pointer may then still be set. Callers must handle null.
CodecNode* Current(const Audio_Handle& handle) {
    if (handle.direction == kEncoderDirection) {
        return handle.cur_encoder;
    }
    return handle.direction == kDecoderDirection ? handle.cur_decoder : nullptr;
}

bool IsAccepted(int32_t direction, int32_t r) {
    // An answer of 1 (a library that could not be loaded or set up) is a failure.
    if (r == 0 || r == 2 || r == 3) {
        return true;
    }
    // An encoder's -14 means its PCM description was replaced. The configuration still stands and
    // the caller is told to resample, so it counts as accepted here; from a decoder it is a
    // failure.
    return direction == kEncoderDirection && r == -14;
}

// The adaptor's output size for `inLen` of input; in buf_mode 1 its delivery cap follows.
int32_t QueryOutputSize(Audio_Handle& handle, CodecNode& node, int32_t inLen, int32_t& outLen) {
    // Only these three fields are set and the rest stay zero. The query goes through the adaptor's
    // ordinary configuration call on the live instance, so it is not free of effects: whoever
    // gives up on a new size must query again with the old one.
    AUDIO_CODEC_Config query{};
    query.type = handle.type;
    query.buf_mode = 3;
    query.inLen = inLen;
    const int32_t r = node.Audio_Codec_Config(&handle.inner, &query);
    outLen = query.outLen;
    return r;
}

// The front-owned buffer and the sizes it was made for.
struct OwnedOutput {
    uint8_t* outbuf;
    int32_t out_len;
    int32_t max_in_len;
    void* in_data;
};

OwnedOutput OwnedOutputOf(const Audio_Handle& handle) {
    return {handle.outbuf, handle.out_len, handle.max_in_len, handle.in_data};
}

// The front-owned buffer grown for a larger input; the old one stays allocated until the call has
// succeeded and the caller is told of the new one. When memory is missing, nothing changes.
int32_t GrowOutput(Audio_Handle& handle, CodecNode& node, const AudioBuf& in) {
    int32_t outLen = 0;
    const int32_t r = QueryOutputSize(handle, node, in.datalen, outLen);
    // Nothing in the handle has changed yet, so the caller's buffer and sizes stay valid.
    if (r != 0) {
        std::fprintf(stderr, "[Soundkit_Main]:The Audio_Codec_Config is error:%d!!!\n", r);
        return -4;
    }
    // At least one byte is asked for, so that a null result can only mean missing memory and not a
    // size of zero.
    auto* grown = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(outLen > 0 ? outLen : 1)));
    if (grown == nullptr) {
        // The query above has already moved the adaptor's cap to the larger size. Asking again
        // with the old input length brings it back in line with the buffer that is kept; the
        // answer itself is not needed.
        int32_t kept = 0;
        QueryOutputSize(handle, node, handle.max_in_len, kept);
        std::fputs("[Soundkit_Main]:The phandle->outbuf is NULL!!!\n", stderr);
        return 1;
    }
    handle.outbuf = grown;
    handle.out_len = outLen;
    handle.max_in_len = in.datalen;
    handle.in_data = in.pData;
    return 0;
}

// A call that failed after growing goes back to the buffer the caller still holds.
void KeepOldOutput(Audio_Handle& handle, CodecNode& node, const OwnedOutput& old) {
    // At this point handle.outbuf is the grown buffer, so this may run only after GrowOutput has
    // returned 0. Otherwise it would free the buffer that is then put back.
    std::free(handle.outbuf);
    handle.outbuf = old.outbuf;
    handle.out_len = old.out_len;
    handle.max_in_len = old.max_in_len;
    handle.in_data = old.in_data;
    int32_t kept = 0;
    QueryOutputSize(handle, node, old.max_in_len, kept);
}

}  // namespace

SOUNDKIT_EXPORT const char* Soundkit_GetVersion() {
    return "1081263";
}

// The caller's pointer is written only on success; after -1 or -2 it holds what it held before.
SOUNDKIT_EXPORT int32_t Soundkit_Init(Audio_Handle** out) {
    if (out == nullptr) {
        std::fputs("The Audio_Handle is NULL!!!\n", stderr);
        return -2;
    }
    // Zeroed memory matters beyond the fields set below: inner and outbuf start null and buf_mode
    // starts 0, so a handle that was never configured can be released without touching an adaptor
    // or a buffer.
    auto* handle = static_cast<Audio_Handle*>(std::calloc(1, sizeof(Audio_Handle)));
    if (handle == nullptr) {
        std::fputs("The Audio_Handle is error for getting memory!!!\n", stderr);
        return -1;
    }
    handle->configured = 0;
    handle->type = kNoType;
    handle->direction = kNoDirection;
    handle->encoder_list = Link(*handle, kEncoderOrder);
    handle->decoder_list = Link(*handle, kDecoderOrder);
    *out = handle;
    return 0;
}

// Releases the adaptor's instance first, then the owned buffer, then the handle. The caller's
// pointer is cleared at the end, so a second call answers -2 instead of freeing twice.
SOUNDKIT_EXPORT int32_t Soundkit_DeInit(Audio_Handle** h) {
    if (h == nullptr || *h == nullptr) {
        std::fputs("[Soundkit_DeInit]:The Audio_Handle is NULL!!!\n", stderr);
        return -2;
    }
    Audio_Handle* handle = *h;
    if (handle->inner != nullptr) {
        // The node must be found before the cur_ pointers are cleared below, because its function
        // is what releases inner.
        CodecNode* node = Current(*handle);
        if (node == nullptr || node->Audio_Codec_DeInit == nullptr) {
            std::fprintf(stderr, "[Soundkit_DeInit]:The Audio_Codec_Type is error:%d!!!\n", handle->type);
        } else {
            node->Audio_Codec_DeInit(&handle->inner);
        }
    }
    handle->cur_encoder = nullptr;
    handle->cur_decoder = nullptr;
    handle->encoder_list = nullptr;
    handle->decoder_list = nullptr;
    // Only in mode 1 did the handle allocate outbuf.
    if (handle->buf_mode == 1) {
        std::free(handle->outbuf);
    }
    std::free(handle);
    *h = nullptr;
    return 0;
}

// Picks the adaptor for the type, creates its instance once, lets it check and correct cfg, then
// sets up the output buffer. 0 and -14 both leave the handle ready for Soundkit_Main. A further
// call with the same type keeps the instance and only configures it again.
SOUNDKIT_EXPORT int32_t Soundkit_Config(Audio_Handle** h, AUDIO_CODEC_Config* cfg) {
    if (h == nullptr || *h == nullptr) {
        std::fputs("[Soundkit_Config]:The Audio_Handle is NULL!!!\n", stderr);
        return -2;
    }
    if (cfg == nullptr) {
        std::fputs("[Soundkit_Config]:The AUDIO_CODEC_Config is NULL!!!\n", stderr);
        return -2;
    }
    Soundkit::Mark("01\n");
    // A configured handle cannot change its type in place: going from 28 to 29 takes a whole new
    // handle. If that cannot be made, -1 leaves the old one working.
    if ((*h)->configured != 0 && (*h)->type != cfg->type) {
        // The new handle is made before the old one is released, so the caller's pointer changes.
        Audio_Handle* fresh = nullptr;
        if (Soundkit_Init(&fresh) != 0) {
            return -1;
        }
        Soundkit_DeInit(h);
        *h = fresh;
        Soundkit::Mark("02\n");
    }
    Audio_Handle& handle = **h;
    CodecNode* kept = Current(handle);
    if (handle.configured == 0 && handle.inner != nullptr && (kept == nullptr || kept->type != cfg->type)) {
        // An instance left by a refused decoder configuration is not the one asked for now.
        if (kept != nullptr) {
            kept->Audio_Codec_DeInit(&handle.inner);
        }
        handle.inner = nullptr;
    }
    // A retry of the same type after a refused configuration still has its instance and skips this
    // creation.
    if (handle.configured == 0 && handle.inner == nullptr) {
        // The lowest bit tells the direction: 28 & 1 is 0 for an encoder, 29 & 1 is 1 for a
        // decoder.
        const bool decoder = (cfg->type & 1) != 0;
        CodecNode* node = Find(decoder ? handle.decoder_list : handle.encoder_list, cfg->type);
        if (node == nullptr || node->Audio_Codec_Init == nullptr) {
            handle.direction = kNoDirection;
            std::fprintf(stderr, "[Soundkit_Config]:The AUDIO_TYPE:%d is not support!!!\n", cfg->type);
            return -12;
        }
        handle.direction = decoder ? kDecoderDirection : kEncoderDirection;
        (decoder ? handle.cur_decoder : handle.cur_encoder) = node;
        Soundkit::Mark(decoder ? "04\n" : "03\n");
        const int32_t r = node->Audio_Codec_Init(&handle.inner, cfg);
        if (r != 0) {
            // With inner null, the next Soundkit_Config starts the creation again and
            // Soundkit_DeInit does not pass a failed instance to the adaptor.
            handle.inner = nullptr;
            std::fprintf(
                stderr,
                "[Soundkit_Config]:When initing the inside handle,the Audio_Codec_Init is error:%d!!!\n", r);
            return -6;
        }
    }
    CodecNode* node = Current(handle);
    if (node == nullptr || node->type != cfg->type) {
        std::fprintf(stderr, "[Soundkit_Config]:The AUDIO_TYPE:%d is not support!!!\n", cfg->type);
        return -12;
    }
    handle.type = cfg->type;
    const int32_t r = node->Audio_Codec_Config(&handle.inner, cfg);
    // This answer goes out unchanged, unlike other refusals, which become -6. The instance stays
    // for the next attempt.
    if (handle.direction == kDecoderDirection && r == -17) {
        std::fprintf(stderr, "[Soundkit_Config]:The Config is error:%d!!!\n", r);
        return -17;
    }
    if (handle.direction == kEncoderDirection && r == -14) {
        std::fprintf(stderr, "[Soundkit_Config]:The inputting raw-pcm should resampled:%d!!!\n", r);
    } else if (!IsAccepted(handle.direction, r)) {
        std::fprintf(stderr, "[Soundkit_Config]:The Config is error:%d!!!\n", r);
        return -6;
    }
    // This must come before buf_mode is overwritten: the old mode tells whether the old buffer
    // belongs to the handle. The pointer a caller got from an earlier configuration ends here.
    if (handle.buf_mode == 1 && handle.configured != 0) {
        std::free(handle.outbuf);
        handle.outbuf = nullptr;
    }
    handle.buf_mode = cfg->buf_mode;
    if (handle.buf_mode == 1) {
        handle.out_len = cfg->outLen;
        handle.outbuf =
            static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(cfg->outLen > 0 ? cfg->outLen : 1)));
        if (handle.outbuf == nullptr) {
            return -1;
        }
        cfg->pOutData = handle.outbuf;
    }
    // Soundkit_Main compares each input with this length to decide whether the owned buffer must
    // grow.
    handle.max_in_len = cfg->inLen;
    handle.in_data = cfg->pInData;
    handle.configured = 1;
    return handle.direction == kEncoderDirection && r == -14 ? -14 : 0;
}

// Codes or decodes one input. 0 means done, 2 that out->pData is a new buffer, 3 that output is
// left for the next call; 1 is missing memory and negative values are refusals or failures.
SOUNDKIT_EXPORT int32_t Soundkit_Main(Audio_Handle** h, AudioBuf* in, AudioBuf* out) {
    if (h == nullptr || *h == nullptr) {
        std::fputs("[Soundkit_Main]:The Audio_Handle is NULL!!!\n", stderr);
        return -2;
    }
    if (in == nullptr) {
        std::fputs("[Soundkit_Main]:The AudioInBuf is NULL!!!\n", stderr);
        return -2;
    }
    if (in->pData == nullptr) {
        std::fputs("[Soundkit_Main]:The pAudioInBuf->pData is NULL!!!\n", stderr);
        return -2;
    }
    // A length of 0 goes on to the adaptor, which lets a caller collect output that was held back.
    if (in->datalen < 0) {
        std::fputs("[Soundkit_Main]:The pAudioInBuf->datalen<=0!!!\n", stderr);
        return -3;
    }
    if (out == nullptr) {
        std::fputs("[Soundkit_Main]:The AudioOutBuf is NULL!!!\n", stderr);
        return -2;
    }
    if (out->pData == nullptr) {
        std::fputs("[Soundkit_Main]:The pAudioOutBuf->pData is NULL!!!\n", stderr);
        return -2;
    }
    Audio_Handle& handle = **h;
    if (handle.configured == 0) {
        std::fputs("[Soundkit_Main]:The call of Soundkit_Config is error!!!\n", stderr);
        return -6;
    }
    CodecNode* node = Current(handle);
    if (node == nullptr) {
        std::fprintf(stderr, "[Soundkit_Main]:The Audio_Codec_Type is error:%d!!!\n", handle.type);
        return -12;
    }
    bool reallocated = false;
    const OwnedOutput before = OwnedOutputOf(handle);
    // Growth happens only in mode 1 and only past the largest length so far. After a configuration
    // for 640 bytes, an input of 1280 grows the buffer, and the next one of 1280 does not.
    if (handle.buf_mode == 1 &&
        static_cast<uint32_t>(in->datalen) > static_cast<uint32_t>(handle.max_in_len)) {
        const int32_t r = GrowOutput(handle, *node, *in);
        if (r != 0) {
            return r;
        }
        reallocated = true;
    }
    if (handle.buf_mode == 1) {
        if (handle.outbuf == nullptr) {
            std::fputs("[Soundkit_Main]:The phandle->outbuf is NULL!!!\n", stderr);
            return 1;  // its configuration found no memory for it
        }
        out->pData = handle.outbuf;  // only ever the buffer the front owns now
    }
    int32_t r = 0;
    if (handle.direction == kEncoderDirection) {
        r = node->Audio_Codec_Encode(&handle.inner, in, out);
        out->left_len = 0;
    } else {
        r = node->Audio_Codec_Decode(&handle.inner, in->pData, in->datalen, out);
    }
    // Besides negative answers, the IMA ADPCM encoder reports its failures as 4 and 5: only 0 and 1
    // (output left for the next call) are success.
    if (r < 0 || r > 1) {
        // Both the handle and out go back to the old buffer, so the caller never sees the one that
        // was just freed.
        if (reallocated) {
            KeepOldOutput(handle, *node, before);
            out->pData = handle.outbuf;
        }
        std::fprintf(stderr, "[Soundkit_Main]:The Audio_Codec_Main is error:%d!!!\n", r);
        return -4;
    }
    // From here the pointer the caller got earlier is invalid; the 2 returned below tells it to
    // take out->pData instead.
    if (reallocated) {
        std::free(before.outbuf);
    }
    // A new buffer is told first: output held back comes at the head of the next call.
    if (reallocated) {
        return 2;
    }
    return r == 1 ? 3 : 0;
}

// Passes the flush to the adaptor, which drops output held back. Without an instance there is
// nothing to drop and the answer is 0.
SOUNDKIT_EXPORT int32_t Soundkit_Flush(Audio_Handle** h) {
    if (h == nullptr || *h == nullptr) {
        return -2;
    }
    Audio_Handle& handle = **h;
    if (handle.inner == nullptr) {
        return 0;
    }
    CodecNode* node = Current(handle);
    if (node == nullptr) {
        std::fprintf(stderr, "[Soundkit_Flush]:The Audio_Codec_Type is error:%d!!!\n", handle.type);
        return 0;
    }
    const int32_t r = node->Audio_Codec_Flush(&handle.inner);
    if (r != 0) {
        std::fprintf(stderr, "[Soundkit_Flush]:The %s flush is failed:%d!!!\n",
                     handle.direction == kEncoderDirection ? "encoder" : "decoder", r);
    }
    return r;
}

// Command 1 configures, command 0 compares the library's version with the expected one, and other
// commands answer 0 without looking at their arguments.
SOUNDKIT_EXPORT int32_t Soundkit_Control(Audio_Handle** h, int32_t command, AUDIO_CODEC_Config* cfg,
                                         const char** version) {
    if (command == 1) {
        if (h == nullptr || cfg == nullptr) {
            return -2;
        }
        const int32_t r = Soundkit_Config(h, cfg);
        if (r == 0) {
            return 0;
        }
        // Read after the call, because Soundkit_Config may have put a different handle behind h.
        // Only -17 from a decoder and -14 from an encoder keep their value; a -12 for an unknown
        // type becomes -6.
        const int32_t direction = *h == nullptr ? kNoDirection : (*h)->direction;
        if (direction == kDecoderDirection && r == -17) {
            std::fprintf(stderr, "[Soundkit_Control]:The Config is error:%d!!!\n", r);
            return -17;
        }
        if (direction == kEncoderDirection && r == -14) {
            std::fprintf(stderr, "[Soundkit_Control]:The inputting raw-pcm should resampled:%d!!!\n", r);
            return -14;
        }
        std::fprintf(stderr, "[Soundkit_Control]:The Config is error:%d!!!\n", r);
        return -6;
    }
    if (command != 0) {
        return 0;
    }
    if (h == nullptr || *h == nullptr || cfg == nullptr || version == nullptr) {
        return -2;
    }
    Audio_Handle& handle = **h;
    if (handle.configured == 0) {
        std::fputs("[Soundkit_Control]:The call of Soundkit_Config is error!!!\n", stderr);
        return -6;
    }
    CodecNode* node = Current(handle);
    if (node == nullptr) {
        std::fprintf(stderr, "[Soundkit_Control]:The AUDIO_TYPE:%d is not support!!!\n", cfg->type);
        return -12;
    }
    *version = node->Audio_Codec_GetVersion(&handle.inner);
    const char* expected = Soundkit::ExpectedVersion(cfg->type);
    // On a mismatch the caller still gets the library's own string in version, along with -18.
    if (std::strcmp(*version, expected) == 0) {
        return 0;
    }
    std::printf("Soundkit's pConfig->type=%d,link_sublib_svn version is %s   \n", cfg->type, *version);
    std::printf("Soundkit's pConfig->type=%d,sublib_svn      version is %s   \n", cfg->type, expected);
    std::fflush(stdout);
    return -18;
}
