/*
 * Supplies both sides of the tests' comparisons: PCM from Tremor's file layer reading out of
 * memory, and PCM from the shared library called through symbols bound at run time. Other helpers
 * put raw packets into Ogg pages and turn granule positions into the PCM size a partial stream
 * should reach. A QuillsoundLibrary must have loaded before DecodeAll runs, because its function
 * pointers are null otherwise.
 */
#include "codecs/quillsound/tests/AudioTestSupport.h"

#include <dlfcn.h>
#include <ogg/ogg.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace AudioTest {

// A file that cannot be opened comes back as empty bytes, with no error.
Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes Sample(const std::string& file) {
    return ReadFile(std::string(PP_AUDIO_TESTDATA_DIR) + "/" + file);
}

std::string OutDir() {
    const char* dir = std::getenv("PP_OUT_DIR");
    return std::string(dir == nullptr ? "." : dir) + "/";
}

namespace {

// `bytes` is borrowed and must outlive the reading; `at` never passes the size, which ReadMemory
// relies on for its subtraction.
struct MemorySource {
    const Bytes* bytes;
    size_t at;
};

size_t ReadMemory(void* into, size_t size, size_t count, void* source) {
    auto* memory = static_cast<MemorySource*>(source);
    const size_t left = memory->bytes->size() - memory->at;
    const size_t take = std::min(left, size * count);
    std::memcpy(into, memory->bytes->data() + memory->at, take);
    memory->at += take;
    return take;
}

// A target equal to the size is a valid end position. A refused seek leaves `at` unchanged.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* memory = static_cast<MemorySource*>(source);
    const ogg_int64_t size = static_cast<ogg_int64_t>(memory->bytes->size());
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(memory->at)
                                            : size;
    ogg_int64_t target = base + offset;
    if (target < 0 || target > size) {
        return -1;
    }
    memory->at = static_cast<size_t>(target);
    return 0;
}

long TellMemory(void* source) {
    return static_cast<long>(static_cast<MemorySource*>(source)->at);
}

}  // namespace

Bytes TremorDecode(const Bytes& ogg) {
    MemorySource source{&ogg, 0};
    OggVorbis_File file;
    ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    Bytes pcm;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) {
        return pcm;
    }
    char buffer[4096];
    int section = 0;
    long got = 0;
    // 0 is the end of the stream; a negative answer, such as a gap in the data, also stops here
    // and keeps the PCM so far.
    while ((got = ov_read(&file, buffer, sizeof buffer, &section)) > 0) {
        pcm.insert(pcm.end(), buffer, buffer + got);
    }
    ov_clear(&file);
    return pcm;
}

std::vector<Bytes> SplitRawPackets(const Bytes& raw) {
    std::vector<Bytes> packets;
    size_t at = 0;
    while (at + 2 <= raw.size()) {
        // Low byte first: 0x2C 0x01 is 300, so the next length starts 302 bytes on. A packet cut
        // off by the end is dropped.
        const size_t length = raw[at] | (raw[at + 1] << 8);
        if (at + 2 + length > raw.size()) {
            break;
        }
        packets.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(at + 2),
                             raw.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    return packets;
}

Bytes PageIntoOgg(const std::vector<Bytes>& packets, int firstPagePackets, int serial) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    Bytes ogg;
    auto append = [&ogg](const ogg_page& page) {
        ogg.insert(ogg.end(), page.header, page.header + page.header_len);
        ogg.insert(ogg.end(), page.body, page.body + page.body_len);
    };
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet packet{};
        // ogg_stream_packetin copies the bytes, so the cast leads to no write into the caller's
        // packets.
        packet.packet = const_cast<unsigned char*>(packets[i].data());
        packet.bytes = static_cast<long>(packets[i].size());
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.e_o_s = i + 1 == packets.size() ? 1 : 0;
        packet.granulepos = -1;
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        // With `firstPagePackets` 3, packets 0 and 1 wait and packet 2 flushes all three together;
        // after that each packet is flushed alone. The loop is needed because a large packet can
        // span several pages.
        if (static_cast<int>(i) + 1 >= firstPagePackets) {
            ogg_page page;
            while (ogg_stream_flush(&stream, &page) != 0) {
                append(page);
            }
        }
    }
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }
    ogg_stream_clear(&stream);
    return ogg;
}

std::vector<OggPageEnd> OggPageEnds(const Bytes& ogg) {
    std::vector<OggPageEnd> pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(ogg.size()));
    std::memcpy(buffer, ogg.data(), ogg.size());
    ogg_sync_wrote(&sync, static_cast<long>(ogg.size()));
    ogg_page page;
    size_t end = 0;
    // A gap ends the loop too, as pageout answers -1 there. `end` adds up page bytes alone, so it
    // is a stream offset only while pages follow one another from byte 0.
    while (ogg_sync_pageout(&sync, &page) == 1) {
        end += static_cast<size_t>(page.header_len + page.body_len);
        pages.push_back({end, ogg_page_granulepos(&page)});
    }
    ogg_sync_clear(&sync);
    return pages;
}

size_t PcmBeforeLastPage(const std::vector<OggPageEnd>& pages, size_t fed, int channels) {
    int64_t granule = 0;
    int64_t previous = 0;
    for (const OggPageEnd& page : pages) {
        if (page.end > fed) {
            break;
        }
        // Take page ends 100, 200, 300 with granules 0, 1000, 2000: 300 bytes fed give 1000
        // samples, or 4000 bytes for 2 channels, while 299 give 0. A page without a position
        // repeats the one before.
        previous = granule;
        granule = page.granule >= 0 ? page.granule : granule;
    }
    return static_cast<size_t>(previous) * static_cast<size_t>(channels) * 2;
}

QuillsoundLibrary::QuillsoundLibrary() {
    handle_ = dlopen((OutDir() + "Quillsound.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        return;
    }
    // The cast takes its type from the slot, so the header's declaration must match the export's
    // signature.
    auto bind = [this](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle_, name));
    };
    bind(GetVersion, "Quillsound_GetVersion");
    bind(Init, "Quillsound_init");
    bind(Reset, "Quillsound_Reset");
    bind(GetSize, "Quillsound_GetSize");
    bind(Decode, "Quillsound");
    bind(Frame, "Quillsound_Frame");
    bind(Flush, "Quillsound_flush");
    bind(DeInit, "Quillsound_deInit");
}

QuillsoundLibrary::~QuillsoundLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

Bytes QuillsoundLibrary::DecodeAll(const Bytes& stream, int32_t callBytes, int32_t wantLen) const {
    Bytes pcm;
    QuillsoundDecoder* decoder = nullptr;
    if (Init(&decoder) != 0) {
        return pcm;
    }
    AudioBuf buf{};
    auto collect = [&](const uint8_t* data, int32_t length) {
        int32_t room = wantLen;
        // GetSize refuses 0, so calls without input ask for 1 byte and get 10300; 4096 bytes get
        // 256000.
        if (room == 0) {
            GetSize(&decoder, std::max(length, 1), &room);
        }
        Bytes out(static_cast<size_t>(room));  // exactly the room, so a sanitizer sees any overrun
        buf.pData = out.data();
        buf.want_len = wantLen;
        int32_t result = Decode(decoder, data, length, &buf);
        pcm.insert(pcm.end(), out.begin(), out.begin() + buf.datalen);
        return result;
    };
    // Results are ignored while feeding, since an answer that more input is needed is no reason to
    // stop.
    for (size_t at = 0; at < stream.size(); at += static_cast<size_t>(callBytes)) {
        const int32_t length = static_cast<int32_t>(std::min<size_t>(callBytes, stream.size() - at));
        collect(stream.data() + at, length);
    }
    const uint8_t end = 0;
    // Ends at the first nonzero result, which is -3 once nothing is staged or held.
    while (collect(&end, 0) == 0) {
    }
    DeInit(decoder);
    return pcm;
}

}  // namespace AudioTest
