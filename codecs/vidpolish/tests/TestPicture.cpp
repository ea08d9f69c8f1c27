/*
 * Builds the pictures and quantiser maps that the tests feed to the exports. The constructor sizes
 * three plane buffers and `Bind` points the frame record into them; the fill methods then write
 * samples and `Samples` gathers them again without row padding. The random fill draws from one
 * seeded generator in a fixed order, so a seed, size and pair of flags give the same picture on
 * each run.
 */
#include "codecs/vidpolish/tests/TestPicture.h"

#include <algorithm>

namespace VidpolishTest {
namespace {

// Bytes a plane of `rows` rows needs: the last row ends at its width, not at its stride.
size_t PlaneBytes(int width, int rows, int stride) {
    // Four rows of width 6 at stride 8 need 3 * 8 + 6 = 30 bytes, not 32. Zero rows are handled
    // apart because the formula would go negative.
    return rows == 0 ? 0 : static_cast<size_t>((rows - 1) * stride + width);
}

void FillPlane(uint8_t* plane, int width, int rows, int stride, XorShift32& random, bool smoothing,
               bool blocky) {
    // All raw samples are drawn before any is written, so smoothing averages untouched neighbours
    // and not results already smoothed.
    std::vector<int> raw(static_cast<size_t>(width * rows));
    for (int& value : raw) {
        value = static_cast<int>(random.Next() & 0xFF);
    }
    // One level per 8 x 8 block, rounded up: 34 columns give 5 blocks. The levels are drawn even
    // when `blocky` is off, so the flags do not shift the random sequence for the next plane.
    std::vector<int> levels(static_cast<size_t>(((width + 7) / 8) * ((rows + 7) / 8)));
    for (int& level : levels) {
        level = static_cast<int>(random.Next() % 160) + 48;
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            int value = raw[y * width + x];
            if (smoothing) {
                int sum = 0;
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Clamping repeats the border sample outside the plane, so the count is 9
                        // at corners as well.
                        const int yy = std::clamp(y + dy, 0, rows - 1);
                        const int xx = std::clamp(x + dx, 0, width - 1);
                        sum += raw[yy * width + xx];
                        ++count;
                    }
                }
                value = sum / count;
            }
            if (blocky) {
                // The sample shrinks to a ripple of -5 to 5 on a level of 48 to 207, which leaves
                // visible steps at block borders and stays within a byte.
                value = levels[(y / 8) * ((width + 7) / 8) + x / 8] + (value - 128) / 24;
            }
            plane[y * stride + x] = static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    }
}

}  // namespace

TestPicture::TestPicture(int width, int height, int lumaPadding, int chromaPadding, bool misaligned)
    : offset_(misaligned ? 1 : 0) {
    frame_.width = width;
    frame_.height = height;
    frame_.yStride = width + lumaPadding;
    frame_.uStride = width / 2 + chromaPadding;
    frame_.vStride = width / 2 + chromaPadding;
    // At least one byte is kept even for a plane without samples, such as the chroma of a 1 x 1
    // picture, so the plane pointer is not null.
    y_.assign(offset_ + std::max<size_t>(1, PlaneBytes(width, height, frame_.yStride)), 0);
    u_.assign(offset_ + std::max<size_t>(1, PlaneBytes(width / 2, height / 2, frame_.uStride)), 0);
    v_.assign(offset_ + std::max<size_t>(1, PlaneBytes(width / 2, height / 2, frame_.vStride)), 0);
    Bind();
}

TestPicture::TestPicture(const TestPicture& other)
    : y_(other.y_), u_(other.u_), v_(other.v_), offset_(other.offset_), frame_(other.frame_) {
    // The copied record still points into the other picture's buffers; without this a "before"
    // copy would follow later changes of the original.
    Bind();
}

void TestPicture::Bind() {
    frame_.y = y_.data() + offset_;
    frame_.u = u_.data() + offset_;
    frame_.v = v_.data() + offset_;
}

void TestPicture::Fill(uint8_t luma, uint8_t cb, uint8_t cr) {
    // The byte before a misaligned plane is filled too: it is no sample and never compared.
    std::fill(y_.begin(), y_.end(), luma);
    std::fill(u_.begin(), u_.end(), cb);
    std::fill(v_.begin(), v_.end(), cr);
}

void TestPicture::FillRandom(uint32_t seed, bool smoothing, bool blocky) {
    XorShift32 random(seed);
    FillPlane(frame_.y, frame_.width, frame_.height, frame_.yStride, random, smoothing, blocky);
    FillPlane(frame_.u, frame_.width / 2, frame_.height / 2, frame_.uStride, random, smoothing, blocky);
    FillPlane(frame_.v, frame_.width / 2, frame_.height / 2, frame_.vStride, random, smoothing, blocky);
}

std::vector<uint8_t> TestPicture::Samples() const {
    std::vector<uint8_t> samples;
    auto append = [&](const uint8_t* plane, int width, int rows, int stride) {
        for (int y = 0; y < rows; ++y) {
            samples.insert(samples.end(), plane + y * stride, plane + y * stride + width);
        }
    };
    append(frame_.y, frame_.width, frame_.height, frame_.yStride);
    append(frame_.u, frame_.width / 2, frame_.height / 2, frame_.uStride);
    append(frame_.v, frame_.width / 2, frame_.height / 2, frame_.vStride);
    return samples;
}

// Partly covered macroblocks count in full: a width of 34 gives 3 columns.
QuantiserMap::QuantiserMap(int width, int height, int value)
    : qp(static_cast<size_t>(((width + 15) / 16) * ((height + 15) / 16)), static_cast<int8_t>(value)),
      stride((width + 15) / 16) {}

}  // namespace VidpolishTest
