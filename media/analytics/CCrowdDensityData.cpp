/*
 * Decodes density records into a grid and people counts, and keeps a label point and name for each
 * counting region. A frame sets how many regions exist; region rules then place labels for those
 * regions, and readers take copies of the texts and the grid. The count, point and label lists are
 * always resized together, so one index fits all three. CropCrowdPicture stands apart and uses
 * none of this state.
 */
#include "media/analytics/CCrowdDensityData.h"

#include <algorithm>
#include <cstring>

#include "media/analytics/PacketReader.h"

namespace Avcore {
namespace {

// Label points start with every byte 0xFF: a negative number, so no label is drawn there.
Panekit::wpPoint UnsetPoint() {
    Panekit::wpPoint p;
    std::memset(&p, 0xFF, sizeof p);
    return p;
}

// The cast cuts towards zero, so -0.5 still counts as set while -1 does not.
bool IsSet(const Panekit::wpPoint& p) { return static_cast<int>(p.x) >= 0 && static_cast<int>(p.y) >= 0; }

}  // namespace

// The grid is kept, so TakeFrame still hands out the last one. ClearRegions differs only in
// leaving the total alone.
void CCrowdDensityData::ClearCounts() {
    std::lock_guard<std::mutex> lock(mutex_);
    total_ = kNone;
    counts_.clear();
    points_.clear();
    labels_.clear();
}

void CCrowdDensityData::ClearRegions() {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_.clear();
    points_.clear();
    labels_.clear();
}

bool CCrowdDensityData::OnDensityFrame(const unsigned char* data, long length, int stamp, int player) {
    // A negative length becomes 0 and fails the first check. The whole record is checked before
    // the lock is taken, so a refused one changes nothing.
    const int size = static_cast<int>(std::clamp<long>(length, 0, 0x7FFFFFFF));
    PacketReader record(data, size);
    if (!record.Has(0, 12) || record.U16(0) != kMarker) {
        return false;
    }
    const std::uint16_t n = record.U16(10);
    if (!record.Has(12, 2LL * n + 4)) {
        return false;
    }
    // The positions move with the region count: for n = 3 the counts fill bytes 12 to 17, W is at
    // 18, H at 20, and the cells start at 22.
    const int w = record.U16(12 + 2LL * n);
    const int h = record.U16(14 + 2LL * n);
    const std::int64_t cells = 16 + 2LL * n;
    // W and H can each reach 65535, whose product exceeds an int, hence the 64-bit multiplication.
    if (!record.Has(cells, static_cast<std::int64_t>(w) * h) || w == 0 || h == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    frame_.cells.assign(data + cells, data + cells + static_cast<std::ptrdiff_t>(w) * h);
    // The lists are rebuilt only when the number of regions changes. Otherwise the points and
    // names set by OnRegionRule would be lost with each frame.
    if (n != counts_.size()) {
        counts_.assign(n, 0);
        points_.assign(n, UnsetPoint());
        labels_.assign(n, std::string());
    }
    total_ = record.U16(8);
    for (std::uint16_t i = 0; i < n; ++i) {
        counts_[i] = record.U16(12 + 2LL * i);
    }
    frame_.width = static_cast<std::uint16_t>(w);
    frame_.height = static_cast<std::uint16_t>(h);
    frame_.tag = stamp;
    frame_.reserved = player;
    newFrame_ = true;
    return true;
}

void CCrowdDensityData::OnRegionRule(std::size_t index, const std::string& name,
                                     const std::vector<Panekit::wpPoint>& points, float videoWidth,
                                     float videoHeight) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Regions come into being with a frame, so a rule for an index that no frame has brought yet
    // is dropped.
    if (index >= points_.size() || points.size() < 3) {
        return;
    }
    const float x0 = videoWidth * points[0].x / 8191.0f;
    const float y0 = videoHeight * points[0].y / 8191.0f;
    const float x2 = videoWidth * points[2].x / 8191.0f;
    const float y2 = videoHeight * points[2].y / 8191.0f;
    // In an 800 x 600 video, corners (0, 8191) and (8191, 0) become (0, 600) and (800, 0), and the
    // label goes to (800, 0).
    points_[index] = Panekit::wpPoint{std::max(x0, x2), std::min(y0, y2)};
    labels_[index] = name.substr(0, 128);
}

std::vector<CCrowdDensityData::Text> CCrowdDensityData::CountTexts(const std::string& totalWord,
                                                                   const std::string& peopleWord) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Text> texts;
    if (total_ != kNone) {
        texts.push_back({(totalWord + ":" + std::to_string(total_)).substr(0, 127), 10, 10, false});
    }
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        // A region needs both a count and a point. Name "Gate", word " people" and count 5 give
        // "Gate people:5".
        if (counts_[i] != kNone && IsSet(points_[i])) {
            texts.push_back({labels_[i] + peopleWord + ":" + std::to_string(counts_[i]), points_[i].x, points_[i].y, true});
        }
    }
    return texts;
}

// The grid is copied even when it is not new. Reading clears the flag, so a second caller would
// get false for the same frame.
bool CCrowdDensityData::TakeFrame(HeatMapImage::GridData& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    out = frame_;
    const bool fresh = newFrame_;
    newFrame_ = false;
    return fresh;
}

// The factors apply to the current points and add up over calls, so each must be relative to the
// previous size, not the original one.
void CCrowdDensityData::RescaleLabels(float sx, float sy) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (counts_[i] != kNone && IsSet(points_[i])) {
            points_[i].x *= sx;
            points_[i].y *= sy;
        }
    }
}

int CCrowdDensityData::FrameStamp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frame_.tag;
}

std::uint16_t CCrowdDensityData::regionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::uint16_t>(counts_.size());
}

bool CCrowdDensityData::HasLabelPoint(std::size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < points_.size() && IsSet(points_[index]);
}

bool CropCrowdPicture(const std::vector<std::uint8_t>& picture, int width, int height, const wpRect& view,
                      const wpRect& video, std::vector<std::uint8_t>& out, int& outWidth, int& outHeight) {
    const float vw = view.right - view.left;
    const float vh = view.bottom - view.top;
    const float rw = video.right - video.left;
    const float rh = video.bottom - video.top;
    if (vw <= 0 || vh <= 0 || rw <= 0 || rh <= 0 || width <= 0 || height <= 0) {
        return false;
    }
    const float l = (view.left - video.left) / rw;
    const float t = (view.top - video.top) / rh;
    const float r = (view.right - video.left) / rw;
    const float b = (view.bottom - video.top) / rh;
    // Written as one negated condition, so a NaN fraction is refused too.
    if (!(0 <= l && l <= r && r <= 1 && 0 <= t && t <= b && b <= 1)) {
        return false;
    }
    const int x0 = static_cast<int>(width * l);
    const int y0 = static_cast<int>(height * t);
    // A width that is a multiple of 4 makes each 24-bit row a multiple of 4 bytes, so the output
    // needs no row padding. For a picture 402 wide and a view from 0.25 to 0.75, x runs from 100
    // to 301, and 201 becomes 200.
    outWidth = (static_cast<int>(width * r) - x0) / 4 * 4;
    outHeight = (static_cast<int>(height * b) - y0) / 4 * 4;
    const int stride = HeatMapImage::BitmapStride(width, 24);
    // The output sizes are already written when this refuses, but out itself is still untouched.
    if (outWidth <= 0 || outHeight <= 0 || picture.size() < static_cast<std::size_t>(stride) * height) {
        return false;
    }
    out.assign(static_cast<std::size_t>(outWidth) * outHeight * 3, 0);
    // Rows are counted from the picture's top; the bitmap keeps its bottom-up order.
    for (int row = 0; row < outHeight; ++row) {
        // With height 300, y0 75 and 148 output rows, row 0 is read from stored row 224 and
        // written to row 147.
        const int sourceRow = height - 1 - (y0 + row);
        const int targetRow = outHeight - 1 - row;
        std::memcpy(out.data() + static_cast<std::size_t>(targetRow) * outWidth * 3,
                    picture.data() + static_cast<std::size_t>(sourceRow) * stride + x0 * 3,
                    static_cast<std::size_t>(outWidth) * 3);
    }
    return true;
}

}  // namespace Avcore
