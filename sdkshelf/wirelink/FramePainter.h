#pragma once
// Paints the frames of a simulated live stream: a picture that shows the device address, the
// channel, the date and time and the frame number, encoded as JPEG behind a frame header.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "sdkshelf/streamformat/Picture.h"
#include "sdkshelf/wirelink/SimDevice.h"

namespace Wirelink {

class FramePainter {
  public:
    // `encoding`: the code the video frames report to the demultiplexer (2: plain JPEG).
    FramePainter(std::string address, int channel, int32_t streamType, StreamParams params, int encoding = 2);
    // `shown` is the date and time the picture shows (the wall clock live, the recorded time in playback).
    std::vector<uint8_t> Paint(uint32_t sequence, uint64_t elapsedMs, const std::tm& shown) const;
    // The same frame, its frame header giving the stream's size while its JPEG's header claims
    // width x height (a device that sends a damaged or hostile picture).
    std::vector<uint8_t> PaintClaiming(uint32_t sequence, uint64_t elapsedMs, const std::tm& shown,
                                       uint16_t width, uint16_t height) const;
    // The same picture as a JPEG file, without the frame header (a snapshot).
    std::vector<uint8_t> PaintJpeg(uint32_t sequence, const std::tm& shown) const;
    // A fisheye camera (install kind >= 0) shows the fisheye test scene and carries its lens data.
    void SetFisheye(int installKind);
    // A still picture (a JPEG of the stream's size) shown in every frame instead of the painted one;
    // null keeps the painted frames.
    void SetStill(std::shared_ptr<const std::vector<uint8_t>> jpeg) { still_ = std::move(jpeg); }
    // The lens data frame, sent before the first picture and then once a second; empty for a plain
    // camera or between those.
    std::vector<uint8_t> LensFrame(uint32_t sequence, uint64_t elapsedMs) const;

  private:
    std::vector<uint8_t> WriteFrame(uint32_t sequence, uint64_t elapsedMs, const std::tm& shown,
                                    const std::vector<uint8_t>& jpeg) const;

    std::string address_;
    int channel_;
    int32_t streamType_;
    StreamParams params_;
    int encoding_;
    int fisheyeInstallKind_ = -1;
    std::shared_ptr<const std::vector<uint8_t>> fisheyeJpeg_;  // the scene does not change
    std::shared_ptr<const std::vector<uint8_t>> still_;
};

}  // namespace Wirelink
