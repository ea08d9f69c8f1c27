#include "webservice/CScreenService.h"

#include <json/json.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/Screen.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "webservice/CServiceConfig.h"
#include "webservice/HttpRequestHead.h"

namespace HttpServer {
namespace {

using platform::ScreenInput;

constexpr double kLargestCoordinate = 1e6;

struct RequestLine {
    std::string_view method;
    std::string_view path;
};

RequestLine ParseRequestLine(std::string_view request) {
    const size_t lineEnd = request.find("\r\n");
    const std::string_view line = request.substr(0, lineEnd);
    const size_t firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos) {
        return {};
    }
    const size_t secondSpace = line.find(' ', firstSpace + 1);
    std::string_view target =
        line.substr(firstSpace + 1, secondSpace == std::string_view::npos ? std::string_view::npos
                                                                          : secondSpace - firstSpace - 1);
    target = target.substr(0, target.find('?'));
    return {line.substr(0, firstSpace), target};
}

std::string Reply(std::string_view status, std::string_view type, std::string_view body) {
    std::string reply = "HTTP/1.1 ";
    reply.append(status);
    reply += "\r\nContent-Type: ";
    reply.append(type);
    reply += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nCache-Control: no-store\r\n\r\n";
    reply.append(body);
    return reply;
}

std::string TextReply(std::string_view status, std::string_view text) {
    return Reply(status, "text/plain; charset=utf-8", text);
}

// The JPEG of the newest screen picture, encoded once per composed picture, whoever asks.
std::shared_ptr<const std::string> NewestJpeg(int picturesPerSecond) {
    struct Encoded {
        std::mutex mutex;
        std::uint64_t number = 0;
        std::shared_ptr<const std::string> jpeg;
    };
    static Encoded* encoded = new Encoded;  // service threads may still ask while the process ends
    std::lock_guard<std::mutex> guard(encoded->mutex);
    const platform::ScreenPicture picture = platform::Screen::newest(picturesPerSecond);
    if (encoded->jpeg && encoded->number == picture.number) {
        return encoded->jpeg;
    }
    const platform::Raster& raster = *picture.raster;
    const std::vector<uint8_t> bytes = Streamformat::JpegCodec::EncodeRgbx(
        raster.data(), raster.width(), raster.height(), CScreenService::kJpegQuality);
    if (bytes.empty()) {
        return nullptr;
    }
    encoded->jpeg = std::make_shared<const std::string>(bytes.begin(), bytes.end());
    encoded->number = picture.number;
    return encoded->jpeg;
}

bool ReadCoordinate(const Json::Value& value, int& coordinate) {
    if (!value.isNumeric() || std::fabs(value.asDouble()) > kLargestCoordinate) {
        return false;
    }
    coordinate = static_cast<int>(std::floor(value.asDouble()));
    return true;
}

std::optional<ScreenInput::Kind> KindNamed(const std::string& type) {
    static const std::pair<const char*, ScreenInput::Kind> kinds[] = {
        {"down", ScreenInput::Kind::Down},   {"up", ScreenInput::Kind::Up},
        {"move", ScreenInput::Kind::Move},   {"dblclick", ScreenInput::Kind::DoubleClick},
        {"wheel", ScreenInput::Kind::Wheel}, {"key", ScreenInput::Kind::Key}};
    for (const auto& [name, kind] : kinds) {
        if (type == name) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<ScreenInput::Button> ButtonNamed(const Json::Value& value) {
    if (value.isNull()) {
        return ScreenInput::Button::Left;
    }
    const std::string name = value.isString() ? value.asString() : "";
    if (name == "left") {
        return ScreenInput::Button::Left;
    }
    if (name == "right") {
        return ScreenInput::Button::Right;
    }
    if (name == "middle") {
        return ScreenInput::Button::Middle;
    }
    return std::nullopt;
}

}  // namespace

CScreenService::CScreenService(const CServiceConfig& config, int servicePort)
    : enabled_(config.screenPicture),
      picturesPerSecond_(config.screenPicturesPerSecond),
      servicePort_(servicePort),
      allowedOrigins_(config.allowedOrigins) {}

bool CScreenService::Answer(std::string_view request, std::string& reply) const {
    const RequestLine line = ParseRequestLine(request);
    if (line.path != kPicturePath && line.path != kInputPath) {
        return false;
    }
    // The session admits every request this way before it gets here; the screen checks again so
    // that it stays safe wherever it is called from.
    if (!AdmitRequest(request, servicePort_, allowedOrigins_)) {
        reply = TextReply("403 Forbidden", "");
        return true;
    }
    if (!enabled_) {
        reply = TextReply("404 Not Found", "the screen picture is off (setting screenPicture)");
        return true;
    }
    const bool picture = line.path == kPicturePath;
    if (line.method != (picture ? "GET" : "POST")) {
        reply = TextReply("405 Method Not Allowed", "");
        return true;
    }
    reply = picture ? ServePicture(request) : TakeInput(request);
    return true;
}

std::string CScreenService::ServePicture(std::string_view) const {
    const std::shared_ptr<const std::string> jpeg = NewestJpeg(picturesPerSecond_);
    if (!jpeg) {
        return TextReply("500 Internal Server Error", "the screen could not be encoded");
    }
    return Reply("200 OK", "image/jpeg", *jpeg);
}

std::string CScreenService::TakeInput(std::string_view request) const {
    const size_t headEnd = request.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        return TextReply("400 Bad Request", "the request head has no end");
    }
    std::string_view body = request.substr(headEnd + 4);
    const auto declared = FindHeaderValue(request, "Content-Length");
    if (declared) {
        size_t length = 0;
        std::istringstream text(*declared);
        if (!(text >> length) || !text.eof() || length > kMaxInputBytes || length > body.size()) {
            return TextReply("400 Bad Request", "the body does not match its Content-Length");
        }
        body = body.substr(0, length);
    }
    std::string reason;
    const std::optional<ScreenInput> input = ParseInput(body, reason);
    if (!input) {
        return TextReply("400 Bad Request", reason);
    }
    const bool delivered = platform::Screen::deliver(*input);
    return Reply("200 OK", "application/json",
                 delivered ? "{\"delivered\": true}" : "{\"delivered\": false}");
}

std::optional<ScreenInput> CScreenService::ParseInput(std::string_view body, std::string& reason) {
    if (body.size() > kMaxInputBytes) {
        reason = "the body is too long";
        return std::nullopt;
    }
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors) || !root.isObject()) {
        reason = "the body must be a JSON object";
        return std::nullopt;
    }
    const std::optional<ScreenInput::Kind> kind =
        root["type"].isString() ? KindNamed(root["type"].asString()) : std::nullopt;
    if (!kind) {
        reason = "\"type\" must be down, up, move, dblclick, wheel or key";
        return std::nullopt;
    }
    ScreenInput input;
    input.kind = *kind;
    const bool key = *kind == ScreenInput::Kind::Key;
    const bool placed = root.isMember("x") || root.isMember("y");
    input.point = platform::Point{-1, -1};  // a key without a place goes to the focus window only
    if ((!key || placed) &&
        (!ReadCoordinate(root["x"], input.point.x) || !ReadCoordinate(root["y"], input.point.y))) {
        reason = "\"x\" and \"y\" must be numbers of screen pixels";
        return std::nullopt;
    }
    const std::optional<ScreenInput::Button> button = ButtonNamed(root["button"]);
    if (!button) {
        reason = "\"button\" must be left, right or middle";
        return std::nullopt;
    }
    input.button = *button;
    if (*kind == ScreenInput::Kind::Wheel) {
        if (!root["delta"].isInt() || std::abs(root["delta"].asInt()) > 0x7FFF) {
            reason = "\"delta\" must be a whole number";
            return std::nullopt;
        }
        input.wheelDelta = root["delta"].asInt();
    }
    if (key) {
        input.key = root["key"].isString() ? root["key"].asString() : "";
        if (ScreenInput::virtualKey(input.key) == 0) {
            reason = "\"key\" must name a key";
            return std::nullopt;
        }
    }
    return input;
}

}  // namespace HttpServer
