// The window library's BMP reader on headers a damaged file can carry.
#include "sdkshelf/panekit/PaneBitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A 24-bit BMP of 2 x 2 pixels whose header says `height` rows.
std::vector<std::uint8_t> Bitmap(std::int32_t height) {
    std::vector<std::uint8_t> file(54 + 16, 0);
    auto put32 = [&file](size_t at, std::uint32_t value) { std::memcpy(file.data() + at, &value, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    return file;
}

TEST(PaneBitmapTest, RowCountsAreReadOnlyWhenTheyFit) {
    struct Case {
        std::int32_t height;
        bool read;
    };
    const Case cases[] = {{2, true}, {-2, true}, {INT32_MIN, false}, {INT32_MIN + 1, false}, {0, false}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = Bitmap(c.height);
        platform::Raster picture;
        EXPECT_EQ(Panekit::PaneBitmap::Decode(file.data(), file.size(), picture), c.read) << c.height;
    }
}

}  // namespace
