#pragma once
// The simulated screen over HTTP, while the setting "screenPicture" is on: GET /screen.jpg answers
// the newest composed screen as a JPEG picture; POST /screen/input takes one mouse or key action
// as a small JSON object and hands it to the platform, which delivers it as the system would:
//   {"type": "down" | "up" | "move" | "dblclick", "x": 412, "y": 300, "button": "left" | "right" | "middle"}
//   {"type": "wheel", "x": 412, "y": 300, "delta": -120}
//   {"type": "key", "key": "Enter", "x": 412, "y": 300}   (x and y optional for keys)
// x and y are screen pixels. Requests are admitted as every request of the service is
// (AdmitRequest: the Host names this service on a loopback address, an Origin must be allowed).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ScreenInput.h"

namespace HttpServer {

struct CServiceConfig;

class CScreenService {
  public:
    static constexpr std::string_view kPicturePath = "/screen.jpg";
    static constexpr std::string_view kInputPath = "/screen/input";
    static constexpr int kJpegQuality = 85;
    static constexpr size_t kMaxInputBytes = 4096;

    CScreenService(const CServiceConfig& config, int servicePort);

    // True when the request is one of the screen's; `reply` then holds the complete reply.
    bool Answer(std::string_view request, std::string& reply) const;

    // The action a request body describes, or nothing (with the reason) when it is not one.
    static std::optional<platform::ScreenInput> ParseInput(std::string_view body, std::string& reason);

  private:
    std::string ServePicture(std::string_view request) const;
    std::string TakeInput(std::string_view request) const;

    bool enabled_;
    int picturesPerSecond_;
    int servicePort_;
    std::vector<std::string> allowedOrigins_;
};

}  // namespace HttpServer
