#pragma once

#include <cstdint>

#include "interfaces/types/AudioRecords.h"

// One codec and direction in the front's lists; its slots are the adaptor's operations, each taking
// the address of the handle's adaptor instance.
struct CodecNode {
    int32_t type;
    int32_t (*Audio_Codec_Init)(void** instance, AUDIO_CODEC_Config* config);
    const char* (*Audio_Codec_GetVersion)(void** instance);
    int32_t (*Audio_Codec_Config)(void** instance, AUDIO_CODEC_Config* config);
    int32_t (*Audio_Codec_Encode)(void** instance, AudioBuf* in, AudioBuf* out);
    int32_t (*Audio_Codec_Decode)(void** instance, const uint8_t* data, int32_t length, AudioBuf* out);
    int32_t (*Audio_Codec_Flush)(void** instance);
    int32_t (*Audio_Codec_DeInit)(void** instance);
    CodecNode* next;
};
