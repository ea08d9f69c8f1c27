#pragma once
// A device's own HTTP file service: a listener on the device's loopback address and port that
// answers "GET <path> HTTP/1.x" with the file the device keeps under that path (percent escapes
// decoded, the "/Onvif/device_service" prefix of the device's web interface taken off), 404 for
// anything else. One connection at a time, on a thread of its own; the destructor stops it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Wirelink {

class HttpFileService {
  public:
    // (path) -> the file's bytes; false when the device has no such file.
    using FileSource = std::function<bool(const std::string& path, std::vector<uint8_t>& bytes)>;

    explicit HttpFileService(FileSource source) : source_(std::move(source)) {}
    HttpFileService(const HttpFileService&) = delete;
    HttpFileService& operator=(const HttpFileService&) = delete;
    ~HttpFileService();

    // False when the address is no IPv4 address or the port cannot be bound.
    bool Start(const std::string& address, int port);
    // The device path a request target names: query cut, escapes decoded, prefix taken off.
    static std::string PathOfTarget(const std::string& target);

  private:
    void Run();
    void Serve(int connection);

    FileSource source_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace Wirelink
