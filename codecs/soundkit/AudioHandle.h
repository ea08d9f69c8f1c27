#pragma once

#include <cstdint>

#include "codecs/soundkit/CodecNode.h"

constexpr int32_t kCodecTypeCount = 70;
constexpr int32_t kNoType = 255;
constexpr int32_t kEncoderDirection = 0;
constexpr int32_t kDecoderDirection = 1;
constexpr int32_t kNoDirection = 255;

// The handle a caller holds (through its address): its configuration state, the front-owned output
// buffer and the codec lists. Allocated zeroed by Soundkit_Init.
struct Audio_Handle {
    int32_t configured;
    int32_t type;
    int32_t direction;
    int32_t buf_mode;
    void* in_data;
    uint8_t* outbuf;
    int32_t max_in_len;
    int32_t out_len;
    CodecNode nodes[kCodecTypeCount];
    void* inner;
    CodecNode* cur_encoder;
    CodecNode* encoder_list;
    CodecNode* cur_decoder;
    CodecNode* decoder_list;
};
