#pragma once

// The configuration and buffer records of the audio coding front. The codec libraries it loads
// (Quillsound and the codec stand-ins) fill the same buffer record, so every side declares them
// from here. Field order is fixed; pointers are native.
#include <cstddef>
#include <cstdint>

extern "C" {

struct AUDIO_CODEC_Config {
    int32_t type;
    int32_t frequency;
    int32_t channels;
    int32_t depth;
    int32_t offset;
    int32_t bitrate;
    int32_t buf_mode;
    void* pInData;
    int32_t inLen;
    void* pOutData;
    int32_t outLen;
    int32_t code_format;
    int32_t standard;
    int32_t Module_Enable;
    int32_t package_format;
    int32_t complexity;
    int32_t profile;
    int32_t block_size;
    int32_t enc_mode;
    int32_t block_switch;
    int32_t frame_size;
    int32_t mode;
    int32_t max_payload;
    int32_t packet_loss_perc;
    int32_t bandwidth;
    int32_t bitrate_Mode;
    int32_t inbandfec;
    int32_t variable_duration;
    const char* lib_path;
    int32_t quality;
    int32_t vad_Mode;
    const char** submodule_dynamic_cfgfile;
    int32_t reserved[6];
};

constexpr int kAudioFrameEntries = 100;

struct AudioBuf {
    uint8_t* pData;
    int32_t frequency;
    int32_t datalen;
    int32_t depth;
    int32_t offset;
    int32_t channels;
    int32_t want_len;
    int32_t samples;
    int32_t frames;
    int32_t left_len;
    int32_t in_frame_len[kAudioFrameEntries];
    int32_t frame_len[kAudioFrameEntries];
};

}  // extern "C"

static_assert(offsetof(AUDIO_CODEC_Config, pInData) == 32);
static_assert(offsetof(AUDIO_CODEC_Config, lib_path) == 128);
static_assert(offsetof(AUDIO_CODEC_Config, submodule_dynamic_cfgfile) == 144);
static_assert(sizeof(AUDIO_CODEC_Config) == 176);
static_assert(offsetof(AudioBuf, in_frame_len) == 44);
static_assert(offsetof(AudioBuf, frame_len) == 444);
static_assert(sizeof(AudioBuf) == 848);
