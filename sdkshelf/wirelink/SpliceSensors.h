#pragma once
// A simulated multi-sensor camera's splice answers ("splice" of the devices file): its capabilities,
// the still picture of each sensor taken on request (overlapping views of one textured scene, side
// by side: the first two kept as the device files "/ISP_dev_0.jpg" and "/ISP_dev_1.jpg" for the
// two-sensor splice, all of them as "/camera_<n>.jpg" for the panorama), its splice parameters and
// picture size, and the splice maps and panorama files a client uploads, kept as device files in
// the order they arrive.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

namespace Wirelink {

class SpliceSensors {
  public:
    using Files = std::map<std::string, std::vector<uint8_t>>;

    // "splice": {"channel" (0), "width" (600), "height" (240), "overlap" (200 columns), "sensors" (2),
    //            "liveScene": [{"channel", "column"}]}.
    void Load(const Json::Value& entry);
    // The reply to a "MultiVideo." method, or nothing when it is not one or the device has no
    // splice; pictures taken and maps uploaded go to (and stay in) `files`.
    std::optional<Json::Value> Answer(const std::string& method, const Json::Value& params,
                                      const std::vector<uint8_t>& attachmentIn, Files& files);
    // The device file name of the n-th map uploaded to a channel (n from 0).
    static std::string UploadName(int channel, int n);
    // The scene's grey value at (x, y): value noise on an 8-pixel lattice.
    static int SceneValue(int x, int y);
    // The JPEG a channel of "liveScene" shows live: the scene from its "column" at the stream's
    // size; null for other channels.
    std::shared_ptr<const std::vector<uint8_t>> LiveScene(int channel, int width, int height, int quality) const;

  private:
    Json::Value Capabilities() const;
    Json::Value TakePictures(Files& files) const;
    Json::Value Parameters() const;
    Json::Value PictureSize() const;
    Json::Value KeepUpload(const Json::Value& params, const std::vector<uint8_t>& data, Files& files);

    bool present_ = false;
    int channel_ = 0;
    int width_ = 600;
    int height_ = 240;
    int overlap_ = 200;
    int sensors_ = 2;
    std::map<int, int> uploaded_;  // channel -> maps kept so far
    std::map<int, int> liveColumns_;  // channel -> the scene's first column its live video shows
};

}  // namespace Wirelink
