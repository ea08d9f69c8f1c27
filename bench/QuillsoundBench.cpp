// Decoding a minute of stereo Vorbis with Quillsound (in 4096-byte calls, through its exports)
// beside Tremor's own file layer on the same bytes in memory, and their ratio.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "codecs/quillsound/Quillsound.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The test file is read into memory and the library's exports are looked up; then both decoders
// run once and their PCM is compared byte for byte, and only equal outputs are timed. Quillsound
// is pushed the compressed bytes in pieces of this size, while Tremor pulls them through callbacks
// that imitate a file. Both paths hand their output to a sink, so the comparison and the timed
// runs use the same decoding code. The globals file and quill must be filled before either path
// runs.
constexpr int32_t kCallBytes = 4096;

// The pointers are null until Load has succeeded, and nothing may be called through them before
// that. The library is never closed, so they stay valid until exit.
struct Quillsound {
    const char* (*GetVersion)() = nullptr;
    int32_t (*Init)(QuillsoundDecoder**) = nullptr;
    int32_t (*GetSize)(QuillsoundDecoder**, int32_t, int32_t*) = nullptr;
    int32_t (*Decode)(QuillsoundDecoder*, const uint8_t*, int32_t, AudioBuf*) = nullptr;
    int32_t (*DeInit)(QuillsoundDecoder*) = nullptr;

    bool Load() {
        const char* dir = std::getenv("PP_OUT_DIR");
        void* library =
            dlopen((std::string(dir == nullptr ? "." : dir) + "/Quillsound.so").c_str(), RTLD_NOW);
        if (library == nullptr) {
            return false;
        }
        GetVersion = reinterpret_cast<decltype(GetVersion)>(dlsym(library, "Quillsound_GetVersion"));
        Init = reinterpret_cast<decltype(Init)>(dlsym(library, "Quillsound_init"));
        GetSize = reinterpret_cast<decltype(GetSize)>(dlsym(library, "Quillsound_GetSize"));
        Decode = reinterpret_cast<decltype(Decode)>(dlsym(library, "Quillsound"));
        DeInit = reinterpret_cast<decltype(DeInit)>(dlsym(library, "Quillsound_deInit"));
        // The version export is left out of the test, so a library without it still loads.
        return Init != nullptr && GetSize != nullptr && Decode != nullptr && DeInit != nullptr;
    }
};

Quillsound quill;
Bytes file;

// One decoding of the whole file; `sink` sees every output (nothing for the timed runs).
template <typename Sink>
void DecodeWithQuillsound(Sink&& sink) {
    QuillsoundDecoder* decoder = nullptr;
    quill.Init(&decoder);
    int32_t room = 0;
    // Asks how much output room a call with kCallBytes of input needs; no call below passes more
    // than that.
    quill.GetSize(&decoder, kCallBytes, &room);
    // Kept between decodings, so after the first one the resize normally allocates nothing and the
    // timed runs do not pay for the buffer. Its address must not change while buf points into it.
    static Bytes out;
    out.resize(static_cast<size_t>(room));
    AudioBuf buf{};
    buf.pData = out.data();
    for (size_t at = 0; at < file.size(); at += kCallBytes) {
        // The last piece is whatever is left: 10000 bytes go in as 4096, 4096 and 1808.
        const int32_t length = static_cast<int32_t>(std::min<size_t>(kCallBytes, file.size() - at));
        quill.Decode(decoder, file.data() + at, length, &buf);
        sink(buf);
    }
    // The end of input: the bytes still staged are decoded.
    while (quill.Decode(decoder, file.data(), 0, &buf) == 0) {
        // Each call with length 0 that returns 0 may carry output, so it is passed on too; the
        // first other result ends the loop and its buffer is not looked at.
        sink(buf);
    }
    quill.DeInit(decoder);
}

// A read position over bytes that belong to someone else. It stays between 0 and the size, which
// the subtraction in ReadMemory needs in order not to wrap.
struct Memory {
    const Bytes* bytes;
    size_t at;
};

// Stands in for fread. It returns bytes, which equals the item count for items of size 1. At the
// end of the data it copies nothing and returns 0, the sign of end of file.
size_t ReadMemory(void* into, size_t size, size_t count, void* source) {
    auto* memory = static_cast<Memory*>(source);
    const size_t take = std::min(memory->bytes->size() - memory->at, size * count);
    std::memcpy(into, memory->bytes->data() + memory->at, take);
    memory->at += take;
    return take;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* memory = static_cast<Memory*>(source);
    const auto size = static_cast<ogg_int64_t>(memory->bytes->size());
    const ogg_int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(memory->at)
                                                  : size;
    // The sum is signed, so a position before the start is caught before the cast. The size itself
    // is allowed: with 1000 bytes, -100 from the end gives 900, and 1 from the end is refused with
    // the position unchanged.
    if (base + offset < 0 || base + offset > size) {
        return -1;
    }
    memory->at = static_cast<size_t>(base + offset);
    return 0;
}

long TellMemory(void* source) {
    return static_cast<long>(static_cast<Memory*>(source)->at);
}

template <typename Sink>
void DecodeWithTremor(Sink&& sink) {
    Memory memory{&file, 0};
    OggVorbis_File vorbis;
    // No close callback, since the bytes stay in file for the next decoding. With seek and tell
    // present, Tremor treats the source as seekable.
    ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    if (ov_open_callbacks(&memory, &vorbis, nullptr, 0, callbacks) != 0) {
        return;
    }
    char buffer[4096];
    int section = 0;
    long got = 0;
    // ov_read returns 0 at the end and a negative value on an error; either one ends the loop.
    while ((got = ov_read(&vorbis, buffer, sizeof buffer, &section)) > 0) {
        sink(buffer, got);
    }
    ov_clear(&vorbis);
}

void BM_Quillsound(benchmark::State& state) {
    for (auto _ : state) {
        DecodeWithQuillsound([](const AudioBuf& buf) { benchmark::DoNotOptimize(buf.datalen); });
    }
    // Counts compressed bytes, so the reported rate is Vorbis read per second, not PCM produced.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Quillsound);

void BM_TremorFile(benchmark::State& state) {
    for (auto _ : state) {
        DecodeWithTremor([](const char* data, long length) { benchmark::DoNotOptimize(data + length); });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_TremorFile);

bool OutputsAgree() {
    Bytes ours;
    // The bytes are copied out at once because the next decode call writes into the same buffer.
    DecodeWithQuillsound(
        [&ours](const AudioBuf& buf) { ours.insert(ours.end(), buf.pData, buf.pData + buf.datalen); });
    Bytes theirs;
    DecodeWithTremor(
        [&theirs](const char* data, long length) { theirs.insert(theirs.end(), data, data + length); });
    std::printf("decoded %zu bytes of PCM from %zu bytes of Vorbis\n", ours.size(), file.size());
    // Two empty outputs would compare equal, so an empty one is refused first.
    return !ours.empty() && ours == theirs;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::string path = std::string(PP_AUDIO_TESTDATA_DIR) + "/stereo60s.ogg";
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that cannot be opened leaves the vector empty, so this also covers a missing test
    // file.
    if (file.empty() || !quill.Load()) {
        std::fprintf(stderr, "needs %s and Quillsound.so below PP_OUT_DIR\n", path.c_str());
        return 1;
    }
    if (!OutputsAgree()) {
        std::fprintf(stderr, "Quillsound's PCM differs from Tremor's own decoding\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Of("BM_Quillsound");
    const double reference = reporter.Of("BM_TremorFile");
    // These benchmarks set no unit, so the figures are in nanoseconds and are divided by 1e6 for
    // printing: 90000000 prints as 90.00 ms. The ratio needs no conversion.
    if (ours > 0 && reference > 0) {
        std::printf(
            "a minute of stereo Vorbis decoded: project %.2f ms, reference %.2f ms (Tremor's file layer), "
            "ratio %.3f (goal <= 1.05)\n",
            ours / 1e6, reference / 1e6, ours / reference);
    }
    benchmark::Shutdown();
    return 0;
}
