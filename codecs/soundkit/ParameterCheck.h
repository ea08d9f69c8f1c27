#pragma once

#include <cstdint>

#include "interfaces/types/AudioRecords.h"

namespace Soundkit {

constexpr int32_t kCheckFixed = -1;      // a value was replaced
constexpr int32_t kCheckResample = -14;  // an encoder's PCM description was replaced

// Checks the configuration against the capability row of its type and replaces each refused value
// by the row's first, saying so on standard error. 0, kCheckFixed or (encoders) kCheckResample.
int32_t CheckParameters(AUDIO_CODEC_Config& config);

}  // namespace Soundkit
