#pragma once

// What the codec libraries of the audio coding front take besides the shared buffer record: the
// format records of their set-format calls and the IMA ADPCM block records. The adaptors of
// Soundkit fill them; the stand-in libraries read them.
#include <cstdint>

#include "interfaces/types/AudioRecords.h"

extern "C" {

// G.726: bits per coded sample and the packing (standard x 16 + byte order).
struct QorG726Format {
    int32_t bits;
    int32_t packing;
};

// G.728 and G.722 take one value: the G.728 direction flag, the G.722 mode (1 to 3).
struct QorModeFormat {
    int32_t mode;
};

struct QorG729Format {
    int32_t vad;
};

struct QorG7221EncFormat {
    int32_t bitrate;
    int32_t bandwidth;
    int32_t code_format;
    int32_t frequency;
};

struct QorG7221DecFormat {
    int32_t bitrate;
    int32_t bandwidth;
    int32_t code_format;
};

struct QorG719EncFormat {
    int32_t bitrate;
    int32_t packing;
};

struct QorG719DecFormat {
    int32_t packing;
};

// AMR and G.722.2: the mode index and discontinuous transmission.
struct QorAmrFormat {
    int32_t mode;
    int32_t dtx;
};

struct QorSpeexEncFormat {
    int32_t frequency;
    int32_t channels;
    int32_t bitrate;
    int32_t bitrate_mode;
    int32_t quality;
    int32_t complexity;
    int32_t dtx;
    int32_t vad;
    int32_t package_format;
};

// The Speex and Opus decoders.
struct QorFrameDecFormat {
    int32_t frequency;
    int32_t channels;
    int32_t package_format;
};

struct QorOpusEncFormat {
    int32_t frequency;
    int32_t channels;
    int32_t bitrate;
    int32_t mode;
    int32_t vbr;
    int32_t bandwidth;
    int32_t frame_size;
    int32_t max_payload;
    int32_t complexity;
    int32_t inbandfec;
    int32_t dtx;
    int32_t packet_loss_perc;
    int32_t variable_duration;
    int32_t package_format;
};

struct QorFdkAacEncFormat {
    int32_t frequency;
    int32_t channels;
    int32_t bitrate;
    int32_t sbr;
    int32_t package_format;
    int32_t profile;
    int32_t bitrate_mode;
    int32_t frame_size;
};

struct QorAacEncFormat {
    int32_t frequency;
    int32_t channels;
    int32_t bitrate;
    int32_t profile_and_blocks;  // profile x 16 + block switching
};

// Layer II: frequency, bitrate, channels; Layer III adds the control-mode flag.
struct QorMpegEncFormat {
    int32_t frequency;
    int32_t bitrate;
    int32_t channels;
    int32_t brisa;
};

struct QorVorbisEncFormat {
    int32_t frequency;
    int32_t channels;
    int32_t packing_and_mode;  // package_format x 16 + enc_mode
    int32_t bitrate;
};

struct QorImaInput {
    const uint8_t* data;
    int32_t length;
    int32_t block_size;
    int32_t profile;
};

struct QorImaOutput {
    uint8_t* data;
    int32_t produced;
    int32_t block_size;  // of the coded block (encoder) or of the PCM block (decoder)
};

}  // extern "C"

// Faults a test sets per library through this environment variable: entries "<file>:<fault>=<value>"
// separated by ";", where <file> is the library's file name without ".so" and the fault one of
// "missing" (an entry point the library then does not export), "version" (the text its version
// function answers), "init" (the answer of its init call) and "code" (the answer of its coding calls).
constexpr const char* kQorcodecsFaultsVariable = "QORCODECS_FAULTS";
