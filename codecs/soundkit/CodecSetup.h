#pragma once

#include <cstdint>

#include "codecs/soundkit/CodecInstance.h"
#include "interfaces/types/AudioRecords.h"

namespace Soundkit {

// Configures the instance for the configuration (fresh buffers each time) and writes its outLen.
// 0, -14 for an encoder whose PCM description was replaced, or the codec's failure answer.
int32_t ConfigureCodec(CodecInstance& instance, AUDIO_CODEC_Config& config);

// The output size one call of `inLen` input bytes needs, from the configured settings.
int32_t OutputSize(CodecInstance& instance, int32_t inLen, int32_t& outLen);

}  // namespace Soundkit
