/*
 * Builds the service's configuration in layers and publishes it to the process. Defaults come
 * first, then each settings key whose value passes its check, then the environment variable for
 * the screen picture. The current configuration sits behind a mutex as a shared pointer to a
 * constant object. Replacing it swaps the pointer and never alters an object that a handler may be
 * reading.
 */
#include "webservice/CServiceConfig.h"

#include <json/json.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "framework/Settings.h"
#include "platform/StaticTls.h"

namespace HttpServer {
namespace {

void ApplySize(const Json::Value& settings, const char* key, size_t& target) {
    const Json::Value& value = settings[key];
    if (!value.isIntegral() || value.asLargestInt() <= 0) {
        return;
    }
    target = static_cast<size_t>(value.asLargestUInt());
}

// A positive integer count of units, stored as milliseconds; a value that does not fit is ignored.
void ApplyMilliseconds(const Json::Value& settings, const char* key, int unitMs, int& target) {
    const Json::Value& value = settings[key];
    // The limit is divided rather than the value multiplied, so the check itself cannot overflow.
    // With a unit of 1000 the largest accepted value is 2147483, since INT_MAX / 1000 is 2147483.
    if (!value.isInt() || value.asInt() <= 0 || value.asInt() > INT_MAX / unitMs) {
        return;
    }
    target = value.asInt() * unitMs;
}

void ApplyTextList(const Json::Value& settings, const char* key, std::vector<std::string>& target) {
    const Json::Value& value = settings[key];
    if (!value.isArray()) {
        return;
    }
    std::vector<std::string> texts;
    for (const Json::Value& item : value) {
        if (item.isString() && !item.asString().empty()) {
            texts.push_back(item.asString());
        }
    }
    // The array replaces the default list instead of adding to it, so an empty array, or one with
    // no usable text, leaves the list empty.
    target = std::move(texts);
}

std::mutex& ConfigMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const CServiceConfig>& ConfigSlot() {
    // Starts with a default configuration, so the slot is never null, even when read before the
    // first SetServiceConfig.
    static std::shared_ptr<const CServiceConfig> slot = std::make_shared<CServiceConfig>();
    return slot;
}

}  // namespace

bool CServiceConfig::IsValidScrambleKey(const std::string& key) {
    if (key.size() != kScrambleKeyLength) {
        return false;
    }
    // The characters are taken as unsigned because isalnum is undefined for negative values, which
    // a plain char can hold.
    for (unsigned char c : key) {
        if (!std::isalnum(c)) {
            return false;
        }
    }
    return true;
}

void CServiceConfig::ApplySettings(const Json::Value& settings) {
    if (!settings.isObject()) {
        return;
    }
    const Json::Value& key = settings["webSocketScrambleKey"];
    if (key.isString() && IsValidScrambleKey(key.asString())) {
        scrambleKey = key.asString();
    }
    ApplySize(settings, "webSocketMaxFrameBytes", maxFrameBytes);
    ApplySize(settings, "webSocketMaxMessageBytes", maxMessageBytes);
    ApplySize(settings, "sessionQueueLimitBytes", sessionQueueLimitBytes);
    ApplyMilliseconds(settings, "requestHeadTimeoutMs", 1, requestHeadTimeoutMs);
    ApplySize(settings, "pendingConnectionLimit", pendingConnectionLimit);
    ApplyMilliseconds(settings, "httpIdleTimeoutSeconds", 1000, httpIdleTimeoutMs);
    ApplyTextList(settings, "allowedOrigins", allowedOrigins);
    ApplyTextList(settings, "pictureFolders", pictureFolders);
    if (settings["screenPicture"].isBool()) {
        screenPicture = settings["screenPicture"].asBool();
    }
    const Json::Value& rate = settings["screenPicturesPerSecond"];
    if (rate.isInt() && rate.asInt() >= 1 && rate.asInt() <= 30) {
        screenPicturesPerSecond = rate.asInt();
    }
}

CServiceConfig CServiceConfig::Load(const std::string& installFolder) {
    const Foundation::CSettings settings = Foundation::CSettings::LoadFor(installFolder);
    CServiceConfig config;
    config.ApplySettings(settings.Root());
    const char* screen = std::getenv(kScreenPictureVariable);
    // Applied after the settings file, so the variable wins. Text other than exactly "1" or "0"
    // leaves the file's value in place.
    if (screen != nullptr && (std::string(screen) == "1" || std::string(screen) == "0")) {
        config.screenPicture = std::string(screen) == "1";
    }
    return config;
}

const CServiceConfig& ServiceConfig() {
    // Handlers keep using the configuration that was current when they read it; a replacement
    // installs a new object and the old one lives on in this thread-local copy until the next call.
    PP_THREAD_LOCAL std::shared_ptr<const CServiceConfig> held;
    std::lock_guard<std::mutex> lock(ConfigMutex());
    // Only the pointer is copied under the lock. The returned reference holds until this thread
    // calls again, so a caller that needs it longer has to copy the configuration.
    held = ConfigSlot();
    return *held;
}

void SetServiceConfig(const CServiceConfig& config) {
    // The copy is made before the lock is taken, so readers wait only for the pointer swap.
    auto replacement = std::make_shared<const CServiceConfig>(config);
    std::lock_guard<std::mutex> lock(ConfigMutex());
    ConfigSlot() = std::move(replacement);
}

}  // namespace HttpServer
