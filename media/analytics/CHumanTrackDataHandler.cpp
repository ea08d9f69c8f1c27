/*
 * Collects walked paths from device packets and, when a packet announces no tracks, has a worker
 * draw them as lines over the window's frame. process() goes through a data packet twice, first
 * checking that the records fit and then copying the points. Draw() scales the points from the
 * device's coordinates to the picture, keeps the surface for SaveToFile and shows it by way of
 * PictureShowSets. The track list has no lock, so it must not change while the worker runs.
 */
#include "media/analytics/CHumanTrackDataHandler.h"

#include "media/analytics/HeatMapImage.h"
#include "media/analytics/PacketReader.h"

namespace Avcore {

CHumanTrackDataHandler::CHumanTrackDataHandler(const ComponentContext* context, int nodeIndex)
    : CPicMixProcess(context, nodeIndex) {
    sets_.Fetch(&context_);
}

// sets_ is declared after worker_ and so destroyed before it; joining first ends Draw()'s use of
// it.
CHumanTrackDataHandler::~CHumanTrackDataHandler() { worker_.Join(); }

Panekit::wpColor CHumanTrackDataHandler::TrackColour(std::size_t track) {
    static constexpr Panekit::wpColor kPalette[kPaletteSize] = {
        {255, 0, 0, 255}, {255, 140, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255},
        {0, 255, 255, 255}, {0, 0, 255, 255}, {255, 0, 255, 255}};
    // The colours repeat after seven tracks: index 7 gives 7 % 7 = 0, red again.
    return kPalette[track % kPaletteSize];
}

bool CHumanTrackDataHandler::process(const unsigned char* data, int length) {
    // The worker reads the tracks while it draws: packets that come meanwhile are dropped.
    if (worker_.IsRunning()) {
        return false;
    }
    ClearIdle();
    PacketReader packet(data, length);
    const std::uint32_t total = packet.U32(8);
    if (!packet.Has(0, kHeaderSize) || total == 0) {
        FireStatus(false);
        return false;
    }
    const std::uint32_t count = packet.U32(12);
    if (count == 0) {
        worker_.Start(CDelegateThread::Body(this, &CHumanTrackDataHandler::DrawTracks));
        return true;
    }
    if (!made_) {
        total_ = total;
        coordinateWidth_ = packet.U16(16);
        coordinateHeight_ = packet.U16(18);
        // The total comes from the packet, so the room taken in advance is capped; the list can
        // still grow past 4096.
        tracks_.reserve(std::min<std::uint32_t>(total_, 4096));
        made_ = true;
    }
    // Every record must lie inside the packet before any is taken.
    std::int64_t at = kHeaderSize;
    for (std::uint32_t t = 0; t < count; ++t) {
        if (!packet.Has(at, 8)) {
            return false;
        }
        // A record of 5 points takes 8 + 20 = 28 bytes, so one starting at 32 ends at 60. The sum
        // is kept in 64 bits because a large point count times 4 overflows 32.
        at += 8 + 4LL * packet.U32(at + 4);
        if (!packet.Has(0, at)) {
            return false;
        }
    }
    at = kHeaderSize;
    // Tracks beyond the total of the first data packet are dropped.
    for (std::uint32_t t = 0; t < count && tracks_.size() < total_; ++t) {
        Track track;
        track.id = packet.U32(at);
        const std::uint32_t n = packet.U32(at + 4);
        at += 8;
        // The first pass has shown that n points lie inside the packet, which bounds this
        // reservation.
        track.points.reserve(n);
        for (std::uint32_t j = 0; j < n; ++j, at += 4) {
            const std::uint32_t packed = packet.U32(at);
            // 0xFFFE0010 gives x = -2 and y = 16: the upper half goes through a signed type so
            // that points left of the origin survive.
            const auto x = static_cast<std::int16_t>(packed >> 16);
            const auto y = static_cast<std::uint16_t>(packed & 0xFFFF);
            track.points.push_back(Panekit::wpPoint{static_cast<float>(x), static_cast<float>(y)});
        }
        tracks_.push_back(std::move(track));
    }
    return true;
}

void CHumanTrackDataHandler::DrawTracks() { FireStatus(Draw()); }

bool CHumanTrackDataHandler::Draw() {
    int w = 0;
    int h = 0;
    if (!PictureSize(&w, &h)) {
        return false;
    }
    int size = HeatMapImage::BitmapStride(w, 24) * h + HeatMapImage::kBitmapHeaderSize;
    std::vector<std::uint8_t> snapshot(static_cast<std::size_t>(size), 0);
    int bits = 24;
    if (!getBackgroundBitmapBuffer(snapshot.data(), &size, &w, &h, &bits)) {
        return false;
    }
    std::shared_ptr<Panekit::IVirtualImage> surface = sets_.MakeSurface(nodeIndex_, w, h);
    if (!surface) {
        return false;
    }
    KeepSurface(surface);
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    surface->DrawBitmap(snapshot.data() + HeatMapImage::kBitmapHeaderSize, w, h, 24, 0, wpRect{0, 0, fw, fh});
    // With coordinates 1000 wide and a picture 1920 wide the factor is 1.92, so x = 500 lands on
    // 960. A size of 0 gives factor 0 instead of a division by zero.
    const float sx = coordinateWidth_ > 0 ? fw / static_cast<float>(coordinateWidth_) : 0.0f;
    const float sy = coordinateHeight_ > 0 ? fh / static_cast<float>(coordinateHeight_) : 0.0f;
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        const std::vector<Panekit::wpPoint>& points = tracks_[t].points;
        // Written as j + 1 because size() - 1 would wrap round for a track without points; a
        // single point draws nothing.
        for (std::size_t j = 0; j + 1 < points.size(); ++j) {
            surface->DrawLine(Panekit::wpPoint{points[j].x * sx, points[j].y * sy},
                              Panekit::wpPoint{points[j + 1].x * sx, points[j + 1].y * sy}, 0, 10.0f, TrackColour(t));
        }
    }
    return sets_.ShowAndForget(*surface, sets_.SnapshotPath("tmpSnapFile.bmp"), nodeIndex_, w, h);
}

bool CHumanTrackDataHandler::SaveToFile(const char* path) {
    std::shared_ptr<Panekit::IVirtualImage> surface = Surface();
    int w = 0;
    int h = 0;
    // There is no surface to save before Draw() has got as far as keeping one.
    if (path == nullptr || !surface || !PictureSize(&w, &h)) {
        return false;
    }
    return surface->SaveToFile(path, w, h);
}

}  // namespace Avcore
