// Writes a gradient JPEG for the end-to-end tests, which have no encoder of progressive pictures:
//   GradientJpegFile <side> progressive|baseline <path>
// Exit 0 once the whole file is written, 2 on a bad argument, 1 when encoding or writing failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/tests/GradientJpeg.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <side> progressive|baseline <path>\n", argv[0]);
        return 2;
    }
    const int side = std::atoi(argv[1]);
    const bool progressive = std::strcmp(argv[2], "progressive") == 0;
    if (side < 1 || side > 65535 || (!progressive && std::strcmp(argv[2], "baseline") != 0)) {
        std::fprintf(stderr, "a side of 1 to 65535 and progressive or baseline\n");
        return 2;
    }
    const std::vector<uint8_t> jpeg = PictureTesting::EncodeGradient(side, side, progressive, false);
    std::FILE* file = jpeg.empty() ? nullptr : std::fopen(argv[3], "wb");
    if (file == nullptr) {
        return 1;
    }
    const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
