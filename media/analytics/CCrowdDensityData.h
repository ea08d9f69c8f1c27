#pragma once
// What a crowd camera's stream says about one player: the latest density grid and the people
// counts of its counting regions, with the points and names where the counts are labelled. The
// play library's threads write it and the overlay's worker and draw handler read it, so every
// access takes the lock.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/analytics/HeatMapImage.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CCrowdDensityData {
  public:
    static constexpr std::uint16_t kNone = 0xFFFF;
    static constexpr std::uint16_t kMarker = 40;
    static constexpr long kDensityType = 16;

    struct Text {
        std::string text;
        // Where the text ends (region texts) or starts (the total).
        float x = 0;
        float y = 0;
        bool rightAligned = false;
    };

    // A type-16 record: marker 40, total at 8, n at 10, n counts, W, H, W x H cells. False, with
    // nothing changed, when it is not one or its length does not cover it.
    bool OnDensityFrame(const unsigned char* data, long length, int stamp, int player);
    // Region i's label: the upper-right corner of the box of its first and third points (0..8191
    // grid) in a video rectangle of that size; regions with fewer than 3 points keep their point.
    void OnRegionRule(std::size_t index, const std::string& name, const std::vector<Panekit::wpPoint>& points,
                      float videoWidth, float videoHeight);
    void ClearCounts();
    // Rules without regions: no region counts until the next frame brings them.
    void ClearRegions();

    // The texts to draw: the total ("<total>:<n>") and each counted region with a label point
    // ("<name><people>:<n>").
    std::vector<Text> CountTexts(const std::string& totalWord, const std::string& peopleWord) const;
    // A copy of the grid and whether it is new since the last copy.
    bool TakeFrame(HeatMapImage::GridData& out);

    // The window's video rectangle changed by these factors: every counted region's label point
    // follows it.
    void RescaleLabels(float sx, float sy);
    // The stamp of the latest density frame.
    int FrameStamp() const;

    std::uint16_t regionCount() const;
    bool HasLabelPoint(std::size_t index) const;

  private:
    mutable std::mutex mutex_;
    HeatMapImage::GridData frame_{-1, 0, 0, {}, 0};
    bool newFrame_ = false;
    std::uint16_t total_ = kNone;
    std::vector<std::uint16_t> counts_;
    std::vector<Panekit::wpPoint> points_;
    std::vector<std::string> labels_;
};

// The part of a bottom-up 24-bit picture of W x H that the view V shows of the video R, at
// multiples of 4 pixels; false when V is not within R.
bool CropCrowdPicture(const std::vector<std::uint8_t>& picture, int width, int height, const wpRect& view,
                      const wpRect& video, std::vector<std::uint8_t>& out, int& outWidth, int& outHeight);

}  // namespace Avcore
