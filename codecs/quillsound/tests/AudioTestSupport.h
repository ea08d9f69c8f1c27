#pragma once

// What the audio tests share: the sample files, Tremor's own decoding of them, and Quillsound
// loaded from the install folder as an outside program loads it.
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/quillsound/Quillsound.h"

namespace AudioTest {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path);
// A sample written at build time: "stereo2s.ogg", "mono2s.raw", ...
Bytes Sample(const std::string& file);
// The install folder (PP_OUT_DIR), with a trailing "/".
std::string OutDir();

// PCM as Tremor's file layer gives it: ov_read into 4096 bytes until it answers 0.
Bytes TremorDecode(const Bytes& ogg);

// The packets of a raw-packet stream, and the same packets paged into an Ogg stream whose first
// page holds the first `firstPagePackets` packets and every later page one packet.
std::vector<Bytes> SplitRawPackets(const Bytes& raw);
Bytes PageIntoOgg(const std::vector<Bytes>& packets, int firstPagePackets, int serial);

// Where each page of an Ogg stream ends, and the granule position it carries (-1 for none).
struct OggPageEnd {
    size_t end;
    int64_t granule;
};
std::vector<OggPageEnd> OggPageEnds(const Bytes& ogg);

// The PCM bytes that Tremor's reader gives for the first `fed` bytes of the stream, less the last
// page they complete: what the granule position of the page before that one promises.
size_t PcmBeforeLastPage(const std::vector<OggPageEnd>& pages, size_t fed, int channels);

// The exports of Quillsound.so.
class QuillsoundLibrary {
  public:
    QuillsoundLibrary();
    ~QuillsoundLibrary();
    bool loaded() const { return handle_ != nullptr; }

    const char* (*GetVersion)() = nullptr;
    int32_t (*Init)(QuillsoundDecoder**) = nullptr;
    int32_t (*Reset)(QuillsoundDecoder*) = nullptr;
    int32_t (*GetSize)(QuillsoundDecoder**, int32_t, int32_t*) = nullptr;
    int32_t (*Decode)(QuillsoundDecoder*, const uint8_t*, int32_t, AudioBuf*) = nullptr;
    int32_t (*Frame)(QuillsoundDecoder*, const uint8_t*, int32_t, AudioBuf*) = nullptr;
    int32_t (*Flush)(QuillsoundDecoder*) = nullptr;
    int32_t (*DeInit)(QuillsoundDecoder*) = nullptr;

    // The whole stream in calls of `callBytes`, each output sized by Quillsound_GetSize (or
    // `wantLen` bytes when given), then calls of length 0 until the decoder has nothing left.
    Bytes DecodeAll(const Bytes& stream, int32_t callBytes, int32_t wantLen = 0) const;

  private:
    void* handle_ = nullptr;
};

}  // namespace AudioTest
