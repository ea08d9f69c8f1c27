/*
 * The shared work of the event parsers: reading the event text, naming and writing pictures,
 * cutting parts out of them and sending the result to the page. Begin comes first and fills the
 * parsed root, the channel, the stamp and the start of the result; the path methods read those,
 * StoreUrl adds to the result, and Send posts it. Odd JSON is read as null, 0 or empty text
 * instead of raising an error, and an empty path makes the write and crop methods refuse.
 */
#include "media/events/EventParserKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>

#include "framework/CClosureTask.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/core/CxImage.h"
#include "media/core/utils/StringUtils.h"
#include "media/events/EventPictureRules.h"

namespace Avcore {

namespace {

constexpr size_t kMaxPath = 259;
constexpr size_t kMaxUrl = 779;
constexpr size_t kStampLength = 14;
constexpr int kJpeg = 3;

// Numbers the kits across the process. Each kit takes one number when built, so names containing
// it differ between two events with the same channel and time.
uint32_t NextTag() {
    static std::atomic<uint32_t> next{1};
    return next.fetch_add(1);
}

double BoxEntry(const Json::Value& box, Json::ArrayIndex index) {
    if (!box.isArray() || index >= box.size()) {
        return 0;
    }
    // Going through UInt makes a negative edge 0 and drops fractions, so 12.7 is read as 12.
    return static_cast<double>(EventParserKit::UInt(box[index]));
}

}  // namespace

EventParserKit::EventParserKit(const ComponentContext* context, const char* folder,
                               const PictureWriter* writer, bool crops)
    : context_(context), tag_(NextTag()) {
    if (writer != nullptr) {
        writer_ = *writer;
    }
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(context_, "");
    translations_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(context_, "");
    httpSvr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpSvrSet>(context_, "");
    // Without the image set Crop and GridCropFrom return false, so a parser that cuts must pass
    // true.
    if (crops) {
        images_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICXImageSet>(context_, "");
    }
    // Without a root text from the host the separator is still there: files stay inside the folder.
    const char* root = files_ && !files_->GetRootPath.empty() ? files_->GetRootPath() : nullptr;
    folderPrefix_ =
        std::string(folder == nullptr ? "" : folder) + (root == nullptr || root[0] == '\0' ? "/" : root);
}

std::string EventParserKit::Format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    va_list copy;
    va_copy(copy, arguments);
    // Measures the text first. A va_list cannot be used again after vsnprintf, hence the copy for
    // this pass.
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        // Room for the terminator, trimmed again below: "42" has length 2, is written into 3
        // characters and ends as 2.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), pattern, arguments);
        text.resize(static_cast<size_t>(length));
    }
    va_end(arguments);
    return text;
}

const Json::Value& EventParserKit::Member(const Json::Value& value, const char* key) {
    // Static so that a reference to it can be returned; this lets callers chain lookups through
    // absent members without testing each step.
    static const Json::Value kNull;
    return value.isObject() && value.isMember(key) ? value[key] : kNull;
}

bool EventParserKit::Present(const Json::Value& value, const char* key) {
    return !Member(value, key).isNull();
}

int EventParserKit::Int(const Json::Value& value) {
    if (value.isBool() || !value.isNumeric()) {
        return 0;
    }
    const double number = value.asDouble();
    // Clamped before the cast, since converting a double outside the int range is undefined: 3e9
    // gives 2147483647.
    return static_cast<int>(std::clamp(number, -2147483648.0, 2147483647.0));
}

uint32_t EventParserKit::UInt(const Json::Value& value) {
    if (value.isBool() || !value.isNumeric()) {
        return 0;
    }
    const double number = value.asDouble();
    // Negative numbers become 0, larger ones stop at the top of the range, and fractions are
    // dropped.
    return number <= 0 ? 0 : static_cast<uint32_t>(std::min(number, 4294967295.0));
}

std::string EventParserKit::SafePiece(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        // Where char is signed, UTF-8 bytes would be negative and fall below 0x20; as unsigned
        // they pass unchanged. "a/b:c" becomes "a_b_c".
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) {
            c = '_';
        }
    }
    return safe;
}

bool EventParserKit::Begin(const char* eventText) {
    if (eventText == nullptr || !Foundation::ParseJson(eventText, root_) || !root_.isObject()) {
        return false;
    }
    if (Present(root_, "channel")) {
        channel_ = Int(root_["channel"]);
        result_["channel"] = channel_;
    }
    if (Present(root_, "Data")) {
        result_["data"] = root_["Data"];
    }
    if (Present(root_, "Time")) {
        result_["time"] = root_["Time"];
    }
    const Json::Value& time = Member(root_, "Time");
    std::string stamp = time.isString() ? time.asString() : "";
    // A time written YYYY-MM-DD hh:mm:ss shrinks to its 14 digits, and what follows, such as
    // fractions of a second, is cut off.
    std::erase_if(stamp, [](char c) { return c == ' ' || c == '-' || c == ':'; });
    stamp_ = SafePiece(stamp.substr(0, kStampLength));
    return true;
}

bool EventParserKit::Send() {
    const Json::Value& code = Member(root_, "Code");
    const std::string name = code.isString() ? code.asString() : "";
    // The result travels as one JSON string holding the written text, not as an object.
    const Json::Value params(Foundation::WriteStyledJson(result_));
    // With no way to post a task the event is fired at once on the calling thread.
    if (context_ == nullptr || context_->RunAndReleaseTask.empty()) {
        Foundation::FirePageEvent(context_, name.c_str(), params);
        return true;
    }
    // Page events reach the page on the component thread.
    const ComponentContext context = *context_;
    // The task owns copies of the context, name and text, because it may run after this kit is
    // gone.
    context_->RunAndReleaseTask(Foundation::MakeClosureTask(
        [context, name, params] { Foundation::FirePageEvent(&context, name.c_str(), params); }));
    return true;
}

std::string EventParserKit::Code() const {
    const Json::Value& code = Member(root_, "Code");
    return SafePiece(code.isString() ? code.asString() : "");
}

std::string EventParserKit::Label(const char* key) const {
    // No translation table gives empty text, while a key the table does not know gives the key
    // itself.
    if (!translations_ || translations_->Translate.empty() || key == nullptr) {
        return "";
    }
    const char* text = translations_->Translate(key);
    return SafePiece(text == nullptr ? key : text);
}

std::string EventParserKit::PathOf(const std::string& name) const {
    const std::string path = folderPrefix_ + name;
    // A path that is too long is dropped, not shortened; the empty text then makes writing or
    // cutting fail cleanly.
    return path.size() > kMaxPath ? "" : path;
}

std::string EventParserKit::CodeScenePath() const {
    return Path("%s-%s_%d_%u_%s_%d_%d_%d_%u.jpg", Code().c_str(), Label("com.Panorama").c_str(), Channel(),
                Tag(), Stamp().c_str(), static_cast<int>(EventID()), CountInGroup(), IndexInGroup(),
                PictureType());
}

bool EventParserKit::WriteSlice(const Json::Value& slice, const unsigned char* picture, int pictureLength,
                                const std::string& path) const {
    if (path.empty() || picture == nullptr || pictureLength <= 0 || !Present(slice, "Offset") ||
        !Present(slice, "Length") || writer_.empty()) {
        return false;
    }
    const Json::Value& offset = slice["Offset"];
    const Json::Value& length = slice["Length"];
    if (!offset.isNumeric() || !length.isNumeric() || offset.asDouble() < 0 || length.asDouble() < 0) {
        return false;
    }
    // The cap keeps the cast to int64_t defined for huge numbers and is far beyond what a picture
    // of int length can hold.
    const int64_t from = static_cast<int64_t>(std::min(offset.asDouble(), 9.0e15));
    const int64_t count = static_cast<int64_t>(std::min(length.asDouble(), 9.0e15));
    // Must come before the pointer is moved and the count narrowed to int below.
    if (!SliceInside(from, count, pictureLength)) {
        return false;
    }
    return writer_(path.c_str(), picture + from, static_cast<int>(count));
}

bool EventParserKit::WriteWholeScene(const unsigned char* picture, int pictureLength,
                                     const std::string& path) const {
    if (path.empty() || picture == nullptr || pictureLength <= 0 || writer_.empty()) {
        return false;
    }
    return writer_(path.c_str(), picture, pictureLength);
}

// Missing leaves the result untouched, Refused sets an empty url, and Saved means the file was
// written. The callers end without sending on the first, send at once on the second and go on to
// cut on the third.
EventParserKit::Scene EventParserKit::SaveScene(const unsigned char* picture, int pictureLength,
                                                const std::string& path) {
    if (picture == nullptr || pictureLength <= 0) {
        return Scene::Missing;
    }
    if (!WriteWholeScene(picture, pictureLength, path)) {
        result_["url"] = "";
        return Scene::Refused;
    }
    StoreUrl("url", path);
    return Scene::Saved;
}

bool EventParserKit::GridCrop(const std::string& scene, const Json::Value& box, bool zeroSizeTest,
                              const std::string& path) const {
    const double left = BoxEntry(box, 0);
    const double top = BoxEntry(box, 1);
    const double right = BoxEntry(box, 2);
    const double bottom = BoxEntry(box, 3);
    // Compares the edges after BoxEntry has dropped fractions, so 100.2 and 100.9 count as zero
    // width.
    if (zeroSizeTest && (std::fabs(right - left) == 0 || std::fabs(bottom - top) == 0)) {
        return false;
    }
    return Crop(scene, left, top, right, bottom, true, path);
}

bool EventParserKit::ResolutionCrop(const std::string& scene, const Json::Value& box,
                                    const std::string& path) const {
    // The box is in the units of the event's own "Resolution" here, not of the fixed 8192 grid.
    return Crop(scene, BoxEntry(box, 0), BoxEntry(box, 1), BoxEntry(box, 2), BoxEntry(box, 3), false, path);
}

bool EventParserKit::Crop(const std::string& scene, double left, double top, double right, double bottom,
                          bool useGrid, const std::string& path) const {
    if (path.empty() || !images_ || images_->EncodeImageFile.empty()) {
        return false;
    }
    double gridWidth = 8192;
    double gridHeight = 8192;
    if (!useGrid) {
        // A missing or zero "Resolution" gives no grid to scale from: no cut.
        const Json::Value& resolution = Member(root_, "Resolution");
        gridWidth = BoxEntry(resolution, 0);
        gridHeight = BoxEntry(resolution, 1);
        if (gridWidth <= 0 || gridHeight <= 0) {
            return false;
        }
    }
    CxImage image;
    // Decoding comes last, after the cheap checks that could already rule the cut out.
    if (!DecodeScene(scene, image)) {
        return false;
    }
    // Grid coordinates are rounded to the nearest pixel, resolution coordinates are cut down.
    return CutOut(image, {left, top, right, bottom}, gridWidth, gridHeight, useGrid ? 0.5 : 0.0, path);
}

bool EventParserKit::DecodeScene(const std::string& scene, CxImage& image) const {
    return !scene.empty() && images_ && !images_->DecodeImageFile.empty() &&
           images_->DecodeImageFile(&image, scene.c_str(), kJpeg);
}

// Takes a scene that is already decoded, so several cuts can share one DecodeScene. It has no
// zero-size test of its own.
bool EventParserKit::GridCropFrom(const CxImage& scene, const Json::Value& box,
                                  const std::string& path) const {
    if (path.empty() || !images_ || images_->EncodeImageFile.empty()) {
        return false;
    }
    return CutOut(scene, {BoxEntry(box, 0), BoxEntry(box, 1), BoxEntry(box, 2), BoxEntry(box, 3)}, 8192, 8192,
                  0.5, path);
}

bool EventParserKit::CutOut(const CxImage& scene, const std::array<double, 4>& box, double gridWidth,
                            double gridHeight, double round, const std::string& path) const {
    const double width = scene.GetWidth();
    const double height = scene.GetHeight();
    auto edge = [round](double size, double coordinate, double grid) {
        // On a scene 1920 wide, grid coordinate 1002 gives 234.84, plus 0.5 is 235.34, so pixel
        // 235. The upper limit keeps the cast defined; no lower one is needed because BoxEntry
        // gives no negatives.
        return static_cast<int>(std::min(size * coordinate / grid + round, 2147483647.0));
    };
    // Clipped to the scene; a box that lies outside it cuts nothing.
    CxImage cut;
    if (!scene.Crop(edge(width, box[0], gridWidth), edge(height, box[1], gridHeight),
                    edge(width, box[2], gridWidth), edge(height, box[3], gridHeight), &cut)) {
        return false;
    }
    return images_->EncodeImageFile(&cut, path.c_str(), kJpeg);
}

bool EventParserKit::StoreUrl(const char* key, const std::string& path, bool append) {
    // Without a server or its port method the URL is still built, with port 0.
    const unsigned int port = httpSvr_ && !httpSvr_->getPort.empty() ? httpSvr_->getPort() : 0;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/" + UrlEncode(path);
    // Measured after encoding, which can make the path longer; a URL over the limit leaves the key
    // as it was.
    if (url.size() > kMaxUrl) {
        return false;
    }
    if (append) {
        // Turns a key not yet set into an array. A key already holding a plain string must not be
        // appended to.
        result_[key].append(url);
    } else {
        result_[key] = url;
    }
    return true;
}

}  // namespace Avcore
