#pragma once

#include <cstdint>

#include "codecs/soundkit/CodecInstance.h"
#include "interfaces/types/AudioRecords.h"

namespace Soundkit {

// One coding call of a configured instance: 0, 1 when output is left for the next call, or the
// codec's failure answer.
int32_t EncodeCodec(CodecInstance& instance, AudioBuf& in, AudioBuf& out);
int32_t DecodeCodec(CodecInstance& instance, const uint8_t* data, int32_t length, AudioBuf& out);

}  // namespace Soundkit
