#pragma once
// A device's own HTTP file service: a listener on the device's loopback address and port that
// answers "GET <path> HTTP/1.x" with the file the device keeps under that path (percent escapes
// decoded, the "/Onvif/device_service" prefix of the device's web interface taken off), 404 for
// anything else. With a password source it asks for HTTP Digest credentials (qop "auth", MD5) and
// answers only a request that proves one of the device's accounts; 401 with a challenge otherwise.
// A delay source makes each answer wait that long after its request came (a slow device). One
// connection at a time, on a thread of its own; the destructor stops it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Wirelink {

class HttpFileService {
  public:
    // (path) -> the file's bytes; false when the device has no such file.
    using FileSource = std::function<bool(const std::string& path, std::vector<uint8_t>& bytes)>;

    // (user) -> that account's password; none for an unknown user.
    using PasswordSource = std::function<std::optional<std::string>(const std::string& user)>;

    // () -> how long an answer waits now, in ms; asked again while it waits.
    using DelaySource = std::function<int32_t()>;

    explicit HttpFileService(FileSource source, PasswordSource passwords = nullptr,
                             DelaySource delay = nullptr)
        : source_(std::move(source)), passwords_(std::move(passwords)), delay_(std::move(delay)) {}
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
    // True when no credentials are asked for, or the head's Digest answer proves an account.
    bool Authorised(const std::string& head, const std::string& target) const;
    // Waits the delay since `since`, or until the service stops.
    void Delay(std::chrono::steady_clock::time_point since) const;

    FileSource source_;
    PasswordSource passwords_;
    DelaySource delay_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace Wirelink
