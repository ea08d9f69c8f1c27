/*
 * Turns a frame number, an elapsed time and a date into the bytes of one stream frame. PaintJpeg
 * makes the picture, WriteFrame puts a header before it, and Paint and PaintClaiming join the two,
 * the latter altering the JPEG's own size fields in between. LensFrame builds a separate record
 * frame from the same settings. These methods are const and keep nothing between calls, so the
 * sequence number passed in decides the bar's place and when lens data is due; SetFisheye and
 * SetStill change what later calls show.
 */
#include "sdkshelf/wirelink/FramePainter.h"

#include <algorithm>
#include <cstdio>

#include "sdkshelf/streamformat/FisheyeLens.h"
#include "sdkshelf/streamformat/FrameWriter.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace Wirelink {

namespace {

// One background per channel, so that windows showing different channels differ at a glance.
constexpr Streamformat::Rgb kBackgrounds[] = {
    {24, 64, 120}, {110, 40, 40}, {30, 100, 50}, {100, 80, 20}, {70, 40, 110}, {20, 100, 100},
};

// Writes width x height into the JPEG's frame header (its first baseline or progressive one).
void ClaimSize(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height) {
    // Starts past the two-byte start marker. From the FF byte, the marker takes 2 bytes, the
    // segment length 2 and the sample precision 1, so height lies at +5 and width at +7, high byte
    // first: width 1920 is 0x0780, stored as 07 80. The loop bound keeps at + 8 inside the buffer,
    // and a JPEG with no match stays unchanged.
    for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2)) {
            jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<uint8_t>(height);
            jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<uint8_t>(width);
            return;
        }
    }
}

}  // namespace

FramePainter::FramePainter(std::string address, int channel, int32_t streamType, StreamParams params,
                           int encoding)
    : address_(std::move(address)),
      channel_(channel),
      streamType_(streamType),
      params_(params),
      encoding_(encoding) {}

void FramePainter::SetFisheye(int installKind) {
    fisheyeInstallKind_ = installKind;
    // A negative kind thus returns to the plain camera. The scene is encoded once here because
    // PaintJpeg returns the same bytes for each frame.
    fisheyeJpeg_.reset();
    if (installKind >= 0) {
        fisheyeJpeg_ = std::make_shared<const std::vector<uint8_t>>(Streamformat::JpegCodec::Encode(
            Streamformat::PaintFisheyeScene(params_.width, params_.height), params_.quality));
    }
}

std::vector<uint8_t> FramePainter::LensFrame(uint32_t sequence, uint64_t elapsedMs) const {
    // At 25 frames a second, lens data goes with sequences 0, 25, 50 and so on; the floor of 1
    // keeps the modulo from dividing by zero.
    const uint32_t every = static_cast<uint32_t>(std::max(1, params_.frameRate));
    if (fisheyeInstallKind_ < 0 || sequence % every != 0) {
        return {};
    }
    Streamformat::FisheyeInfoRecord record{};
    record.flag = 1;
    record.installKind = static_cast<uint8_t>(fisheyeInstallKind_);
    record.c = 4096;
    record.d = 4096;
    record.e = 4096;
    record.sourceWidth = params_.width;
    record.sourceHeight = params_.height;
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameFisheyeInfo;
    header.sequence = sequence;
    header.channel = static_cast<uint16_t>(channel_);
    header.timestampMs = elapsedMs;
    return Streamformat::FrameWriter::Write(header, Streamformat::WriteFisheyeInfo(record));
}

std::vector<uint8_t> FramePainter::PaintJpeg(uint32_t sequence, const std::tm& local) const {
    // The fisheye scene wins over a still, and a still over the painted picture; an empty still
    // counts as none.
    if (fisheyeJpeg_) {
        return *fisheyeJpeg_;
    }
    if (still_ && !still_->empty()) {
        return *still_;
    }
    // The table repeats: channel_ 7 takes entry 7 % 6 = 1.
    const auto background = kBackgrounds[channel_ % (sizeof(kBackgrounds) / sizeof(kBackgrounds[0]))];
    Streamformat::Picture picture(params_.width, params_.height, background);
    // Text grows with the picture: at width 1920 the scale is 10 and line is 100; below width 360
    // the scale stays 1.
    const int scale = std::max(1, params_.width / 180);
    const int line = 10 * scale;
    const Streamformat::Rgb white{240, 240, 240};
    char text[64];
    picture.DrawText(line / 2, line / 2, address_, scale, white);
    std::snprintf(text, sizeof(text), "CH%d", channel_ + 1);
    picture.DrawText(line / 2, line / 2 + line, text, scale, white);
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    picture.DrawText(line / 2, params_.height - 2 * line, text, scale, white);
    std::snprintf(text, sizeof(text), "#%u", sequence);
    picture.DrawText(params_.width - Streamformat::Picture::TextWidth(text, scale) - line / 2, line / 2, text,
                     scale, white);
    // A bar that moves with every frame shows motion.
    const int barWidth = std::max(4, params_.width / 16);
    // At width 1920 the bar is 120 wide and travel is 1800, so it moves 4 pixels a frame and
    // starts again at the left at sequence 450.
    const int travel = std::max(1, params_.width - barWidth);
    picture.FillRect(static_cast<int>((sequence * 4u) % static_cast<uint32_t>(travel)), params_.height / 2,
                     barWidth, std::max(2, params_.height / 20), {250, 200, 40});
    return Streamformat::JpegCodec::Encode(picture, params_.quality);
}

std::vector<uint8_t> FramePainter::Paint(uint32_t sequence, uint64_t elapsedMs, const std::tm& local) const {
    return WriteFrame(sequence, elapsedMs, local, PaintJpeg(sequence, local));
}

std::vector<uint8_t> FramePainter::PaintClaiming(uint32_t sequence, uint64_t elapsedMs, const std::tm& local,
                                                 uint16_t width, uint16_t height) const {
    std::vector<uint8_t> jpeg = PaintJpeg(sequence, local);
    ClaimSize(jpeg, width, height);
    return WriteFrame(sequence, elapsedMs, local, jpeg);
}

std::vector<uint8_t> FramePainter::WriteFrame(uint32_t sequence, uint64_t elapsedMs, const std::tm& local,
                                              const std::vector<uint8_t>& jpeg) const {
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = static_cast<uint16_t>(params_.width);
    header.height = static_cast<uint16_t>(params_.height);
    header.channel = static_cast<uint16_t>(channel_);
    header.streamType = static_cast<uint16_t>(streamType_);
    header.timestampMs = elapsedMs;
    header.year = static_cast<int16_t>(local.tm_year + 1900);
    header.month = static_cast<int16_t>(local.tm_mon + 1);
    header.day = static_cast<int16_t>(local.tm_mday);
    header.hour = static_cast<int16_t>(local.tm_hour);
    header.minute = static_cast<int16_t>(local.tm_min);
    header.second = static_cast<int16_t>(local.tm_sec);
    header.frameRate = static_cast<uint16_t>(params_.frameRate);
    header.flags = Streamformat::kFlagKeyFrame;  // every picture stands alone
    Streamformat::SetVideoEncoding(header, encoding_);
    return Streamformat::FrameWriter::Write(header, jpeg);
}

}  // namespace Wirelink
