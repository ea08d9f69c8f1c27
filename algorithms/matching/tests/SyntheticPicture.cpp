/*
 * Builds grey test pictures as rows of bytes, with pixel (x, y) at y * width + x. SmoothedNoise
 * gives a texture fixed by its size and seed, Crop cuts pieces out of such a picture at chosen
 * places, and Uniform gives a flat one with no texture at all.
 */
#include "algorithms/matching/tests/SyntheticPicture.h"

namespace MatchingTest {

Picture SmoothedNoise(int width, int height, std::uint32_t seed) {
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(width) * height);
    // The seed must not be 0: xorshift turns 0 into 0, which would leave the whole picture black.
    std::uint32_t state = seed;
    for (std::uint8_t& v : noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        v = static_cast<std::uint8_t>(state & 0xFF);
    }
    Picture picture{width, height, std::vector<std::uint8_t>(noise.size())};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            int count = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const int yy = y + dy;
                    const int xx = x + dx;
                    // Neighbours outside the picture are neither summed nor counted, so in a large
                    // picture a corner averages 9 pixels, an edge 15 and the inside 25.
                    if (yy >= 0 && yy < height && xx >= 0 && xx < width) {
                        sum += noise[static_cast<std::size_t>(yy) * width + xx];
                        ++count;
                    }
                }
            }
            picture.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(sum / count);
        }
    }
    return picture;
}

Picture Crop(const Picture& source, int x, int y, int width, int height) {
    Picture crop{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // The rectangle must lie inside the source, as the indices are used unchecked.
            crop.pixels[static_cast<std::size_t>(r) * width + c] =
                source.pixels[static_cast<std::size_t>(r + y) * source.width + (c + x)];
        }
    }
    return crop;
}

Picture Uniform(int width, int height, std::uint8_t value) {
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, value)};
}

}  // namespace MatchingTest
