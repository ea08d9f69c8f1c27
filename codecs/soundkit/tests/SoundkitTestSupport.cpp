/*
 * Gives the tests access to Soundkit.so at run time: the library is opened once and its entry
 * points are kept as function pointers. A Handle gets its Audio_Handle from Init through those
 * pointers, Code passes that handle to Main with input and output buffers, and the Handle's
 * destructor gives it to DeInit. The helpers assume the library loaded, so loaded() has to be
 * checked before them.
 */
#include "codecs/soundkit/tests/SoundkitTestSupport.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "codecs/quillsound/tests/AudioTestSupport.h"
#include "sdkshelf/qorcodecs/QorcodecsApi.h"

namespace SoundkitTest {

SoundkitLibrary::SoundkitLibrary() {
    // RTLD_NOW resolves undefined functions here, so a missing one leaves handle null instead of
    // failing in a later call.
    handle = dlopen((AudioTest::OutDir() + "Soundkit.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return;
    }
    auto bind = [this](auto& slot, const char* name) {
        // A slot arrives as a reference, which is stripped to get the function pointer type for
        // the cast.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
    };
    bind(GetVersion, "Soundkit_GetVersion");
    bind(Init, "Soundkit_Init");
    bind(Config, "Soundkit_Config");
    bind(Control, "Soundkit_Control");
    bind(Main, "Soundkit_Main");
    bind(Flush, "Soundkit_Flush");
    bind(DeInit, "Soundkit_DeInit");
}

SoundkitLibrary::~SoundkitLibrary() {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

const SoundkitLibrary& Soundkit() {
    static const SoundkitLibrary library;
    return library;
}

AUDIO_CODEC_Config MakeConfig(int32_t type, int32_t frequency, int32_t channels, int32_t bitrate) {
    // Static because lib_path keeps only a pointer into this string, which must outlive the
    // returned config.
    static const std::string folder = AudioTest::OutDir();
    AUDIO_CODEC_Config config{};
    config.type = type;
    config.frequency = frequency;
    config.channels = channels;
    config.depth = 16;
    // Bytes in one frame of 16-bit samples: 2 channels give 4.
    config.offset = channels * 2;
    config.bitrate = bitrate;
    config.inLen = 4096;
    config.lib_path = folder.c_str();
    return config;
}

Bytes ConstantPcm(int32_t frames, int32_t channels, int16_t value) {
    Bytes pcm(static_cast<size_t>(frames * channels * 2));
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        std::memcpy(pcm.data() + i, &value, 2);
    }
    return pcm;
}

Faults::Faults(const std::string& faults) {
    setenv(kQorcodecsFaultsVariable, faults.c_str(), 1);
}
Faults::~Faults() {
    unsetenv(kQorcodecsFaultsVariable);
}

Handle::Handle() {
    Soundkit().Init(&handle_);
}
Handle::~Handle() {
    if (handle_ != nullptr) {
        Soundkit().DeInit(&handle_);
    }
}

Coded Code(Audio_Handle** handle, const Bytes& input, int32_t room, int32_t wantLen) {
    Coded coded;
    coded.bytes.assign(static_cast<size_t>(room), 0);
    AudioBuf in{};
    static const uint8_t empty = 0;
    // An empty vector's data() may be null, so a static byte keeps pData non-null beside a datalen
    // of 0.
    in.pData = input.empty() ? const_cast<uint8_t*>(&empty) : const_cast<uint8_t*>(input.data());
    in.datalen = static_cast<int32_t>(input.size());
    coded.out.pData = coded.bytes.data();
    coded.out.want_len = wantLen;
    coded.result = Soundkit().Main(handle, &in, &coded.out);
    const uint8_t* from = coded.out.pData;
    coded.bytes.assign(from, from + std::max(coded.out.datalen, 0));
    return coded;
}

}  // namespace SoundkitTest
