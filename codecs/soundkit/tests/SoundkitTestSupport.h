#pragma once

// What the Soundkit tests share: the library loaded from the install folder, configurations that
// name the codec libraries beside it, and the stand-ins' fault switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/soundkit/AudioHandle.h"
#include "interfaces/types/AudioRecords.h"

namespace SoundkitTest {

using Bytes = std::vector<uint8_t>;

struct SoundkitLibrary {
    SoundkitLibrary();
    ~SoundkitLibrary();
    bool loaded() const { return handle != nullptr; }

    void* handle = nullptr;
    const char* (*GetVersion)() = nullptr;
    int32_t (*Init)(Audio_Handle**) = nullptr;
    int32_t (*Config)(Audio_Handle**, AUDIO_CODEC_Config*) = nullptr;
    int32_t (*Control)(Audio_Handle**, int32_t, AUDIO_CODEC_Config*, const char**) = nullptr;
    int32_t (*Main)(Audio_Handle**, AudioBuf*, AudioBuf*) = nullptr;
    int32_t (*Flush)(Audio_Handle**) = nullptr;
    int32_t (*DeInit)(Audio_Handle**) = nullptr;
};

// The process's one loaded Soundkit.
const SoundkitLibrary& Soundkit();

// Tests of the loaded Soundkit: each stops at once when the library did not load.
class SoundkitFixture : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(Soundkit().loaded()); }
    const SoundkitLibrary& sk = Soundkit();
};

// A configuration of the type with the libraries found beside Soundkit.so.
AUDIO_CODEC_Config MakeConfig(int32_t type, int32_t frequency, int32_t channels, int32_t bitrate);

// PCM of `frames` sample frames, every sample `value`.
Bytes ConstantPcm(int32_t frames, int32_t channels, int16_t value);

// Sets the stand-ins' faults for as long as it lives.
class Faults {
  public:
    explicit Faults(const std::string& faults);
    ~Faults();
};

// A handle that is released at the end of the test.
class Handle {
  public:
    Handle();
    ~Handle();
    Audio_Handle** get() { return &handle_; }
    Audio_Handle* operator->() { return handle_; }
    Audio_Handle* raw() const { return handle_; }

  private:
    Audio_Handle* handle_ = nullptr;
};

// One Soundkit_Main call into a buffer of `room` bytes; the output's bytes are returned in `bytes`.
struct Coded {
    int32_t result = 0;
    AudioBuf out{};
    Bytes bytes;
};
Coded Code(Audio_Handle** handle, const Bytes& input, int32_t room, int32_t wantLen = 0);

}  // namespace SoundkitTest
