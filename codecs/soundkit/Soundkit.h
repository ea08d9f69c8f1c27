#pragma once

// Exports of Soundkit: 16-bit PCM coded into about twenty audio codecs and back, behind one handle.
#include <cstdint>

#include "interfaces/types/AudioRecords.h"

struct Audio_Handle;

extern "C" {

const char* Soundkit_GetVersion();
int32_t Soundkit_Init(Audio_Handle** handle);
int32_t Soundkit_Config(Audio_Handle** handle, AUDIO_CODEC_Config* config);
int32_t Soundkit_Control(Audio_Handle** handle, int32_t command, AUDIO_CODEC_Config* config,
                         const char** version);
int32_t Soundkit_Main(Audio_Handle** handle, AudioBuf* in, AudioBuf* out);
int32_t Soundkit_Flush(Audio_Handle** handle);
int32_t Soundkit_DeInit(Audio_Handle** handle);

}  // extern "C"
