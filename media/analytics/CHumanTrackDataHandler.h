#pragma once
// The track mixer: collects the paths people walked, packet by packet, then on its own worker
// draws them in seven rotating colours over the window's current frame, shows the picture over the
// video and keeps it for saving.
//
// Packet layout (little-endian): 8 bytes unread, u32 total tracks, u32 tracks in this packet (0
// ends the data), u16 width and u16 height of the track coordinates, 12 bytes unread, then per
// track u32 identifier, u32 point count n and n points of x (upper 16 bits, signed) and y (lower 16
// bits).
#include <vector>

#include "media/analytics/CHeatMapDataHandler.h"

namespace Avcore {

class CHumanTrackDataHandler : public CPicMixProcess {
  public:
    static constexpr int kHeaderSize = 32;
    static constexpr int kPaletteSize = 7;

    struct Track {
        std::uint32_t id = 0;
        std::vector<Panekit::wpPoint> points;
    };

    CHumanTrackDataHandler(const ComponentContext* context, int nodeIndex);
    ~CHumanTrackDataHandler() override;

    bool process(const unsigned char* data, int length) override;
    bool SaveToFile(const char* path) override;

    static Panekit::wpColor TrackColour(std::size_t track);
    const std::vector<Track>& tracks() const { return tracks_; }
    void WaitForDrawing() { worker_.Join(); }

  private:
    void DrawTracks();
    bool Draw();

    std::vector<Track> tracks_;
    int coordinateWidth_ = 0;
    int coordinateHeight_ = 0;
    std::uint32_t total_ = 0;
    bool made_ = false;
    CDelegateThread worker_;
    PictureShowSets sets_;
};

}  // namespace Avcore
