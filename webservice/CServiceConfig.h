#pragma once
// Settings of the local web service. Every value has a default, so a missing settings file (or a
// missing key) leaves the service working as shipped. Keys read from settings.json:
//   "webSocketScrambleKey"      text of exactly 32 ASCII letters and digits, shared with the page
//   "webSocketMaxFrameBytes"    largest payload of one received frame
//   "webSocketMaxMessageBytes"  largest accumulated message (all fragments together)
//   "sessionQueueLimitBytes"    bytes a connection may have waiting to go out; a page past it is closed.
//                               Also the bytes a page's calls may hold while they wait for the
//                               component thread: past it the page's socket is not read until they
//                               have drained to half
//   "requestHeadTimeoutMs"      time for a whole request head (the opening handshake included): from
//                               the accept for a connection's first request, from its first byte after
//   "pendingConnectionLimit"    connections that have not sent a whole first request head yet; when
//                               one more comes, the oldest of them is closed
//   "httpIdleTimeoutSeconds"    an HTTP connection with no request in progress closes after this
//   "allowedOrigins"            page origins allowed besides this machine's and the devices' own
//                               (loopback, private-network and link-local addresses); "*" = any
//   "pictureFolders"            folders besides the root from which absolute picture paths are served;
//                               default: the folder the system writes its files (pictures) to
//   "screenPicture"             true: GET /screen.jpg and POST /screen/input are served (default false);
//                               the environment variable PUSHPORT_SCREEN_PICTURE ("1" or "0") overrides it
//   "screenPicturesPerSecond"   how often at most the screen is composed anew while it changes (1..30)
#include <cstddef>
#include <string>
#include <vector>

#include "framework/Settings.h"

namespace Json {
class Value;
}

namespace HttpServer {

struct CServiceConfig {
    static constexpr const char* kDefaultScrambleKey = "Qv7mK2pX9sLd4RtW8nZc3HbY6jFe1GaU";
    static constexpr size_t kScrambleKeyLength = 32;
    static constexpr const char* kScreenPictureVariable = "PUSHPORT_SCREEN_PICTURE";

    std::string scrambleKey = kDefaultScrambleKey;
    size_t maxFrameBytes = 4u * 1024 * 1024;
    size_t maxMessageBytes = 8u * 1024 * 1024;
    size_t sessionQueueLimitBytes = 4u * 1024 * 1024;
    int requestHeadTimeoutMs = 10'000;
    size_t pendingConnectionLimit = 256;
    int httpIdleTimeoutMs = 30'000;
    // How long a closing connection may take to send its last bytes and hear the peer close.
    int closeTimeoutMs = 5'000;
    size_t maxRequestHeadBytes = 16u * 1024;
    size_t maxRequestBodyBytes = 1u * 1024 * 1024;
    std::vector<std::string> allowedOrigins;
    std::vector<std::string> pictureFolders{Foundation::CSettings::UserDataFolder()};
    bool screenPicture = false;
    int screenPicturesPerSecond = 5;

    // Applies the keys present in a parsed settings document; values of the wrong type or out of
    // range are ignored (the default stays). Never throws.
    void ApplySettings(const Json::Value& settings);

    // Defaults overlaid with the settings of the install folder (Foundation::CSettings), when they
    // exist and parse.
    static CServiceConfig Load(const std::string& installFolder);

    static bool IsValidScrambleKey(const std::string& key);
};

// The process-wide configuration used by the service's handlers. Set once when a server starts
// (before any connection exists); read from any thread afterwards.
const CServiceConfig& ServiceConfig();
void SetServiceConfig(const CServiceConfig& config);

}  // namespace HttpServer
