/*
 * Keeps a picture's path in the form fopen is given and scans the file for a four-byte marker. The
 * scan reads chunk by chunk into one buffer, so memory use does not grow with the file, and it
 * stops at the first match.
 */
#include "media/players/CPictureFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "media/core/utils/CCodeConverter.h"

namespace Avcore {

namespace {

constexpr int kChunkBytes = 2048;
constexpr unsigned char kMarker[] = {0xFF, 0xFE, 0x07, 0xFE};
constexpr int kMarkerBytes = sizeof(kMarker);

// unique_ptr calls this only for a non-null stream, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

CPictureFile::CPictureFile(int owner, const char* utf8Path) : owner_(owner) {
    const char* path = utf8Path == nullptr ? "" : utf8Path;
    if (IsValidUtf8(path)) {
        CCodeConverter converter;
        const char* ansi = converter.Utf8ToAnsi(path);
        path_ = ansi == nullptr ? path : ansi;
    } else {
        path_ = path;
    }
}

int FindPictureExtraInfo(const CPictureFile& file) {
    std::unique_ptr<FILE, FileCloser> stream(std::fopen(file.GetPath().c_str(), "rb"));
    if (!stream) {
        return -1;
    }
    // Each chunk is searched behind the last three bytes of the one before, so a marker that
    // crosses a chunk boundary is found too.
    std::vector<unsigned char> window(kMarkerBytes - 1 + kChunkBytes);
    int carried = 0;
    long consumed = 0;  // bytes of the file before window[carried]
    for (;;) {
        const size_t read = std::fread(window.data() + carried, 1, kChunkBytes, stream.get());
        // End of file and a read error both end the search as not found.
        if (read == 0) {
            return -1;
        }
        const int available = carried + static_cast<int>(read);
        for (int position = 0; position + kMarkerBytes <= available; ++position) {
            if (std::memcmp(window.data() + position, kMarker, kMarkerBytes) == 0) {
                // The window starts carried bytes before the current chunk: in the second chunk,
                // with 2048 consumed and 3 carried, position 0 is file offset 2045.
                return static_cast<int>(consumed - carried + position);
            }
        }
        consumed += static_cast<long>(read);
        // Three bytes are one short of a marker, so no whole match is carried over. A shorter
        // first read keeps all it has.
        const int keep = available < kMarkerBytes - 1 ? available : kMarkerBytes - 1;
        // Source and target may overlap after a short read, which memmove allows and memcpy does
        // not.
        std::memmove(window.data(), window.data() + available - keep, static_cast<size_t>(keep));
        carried = keep;
    }
}

}  // namespace Avcore
