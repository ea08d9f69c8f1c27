#pragma once

#include <cstdint>

#include "codecs/soundkit/CodecInstance.h"
#include "interfaces/types/AudioRecords.h"

namespace Soundkit {

// Finds the library's file name: the value of the codec's key in the library file configuration
// when the caller names one, else the default name. -1 when the file cannot be opened.
int32_t ChooseLibraryName(CodecInstance& instance, const AUDIO_CODEC_Config& config);

// Loads lib_path + lib_name (".dll" read as ".so") and binds every entry point of the codec.
// False, after saying why on standard error, when the library or any entry point is missing.
bool LoadCodecLibrary(CodecInstance& instance, const AUDIO_CODEC_Config& config);

}  // namespace Soundkit
