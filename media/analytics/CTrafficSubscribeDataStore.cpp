/*
 * Saves the pictures of one traffic event and publishes the event with their URLs.
 * OnRealPictureSubscribeInfo parses and filters the event, has the whole attachment written as the
 * panorama, lets SaveSubPictures cut out the smaller pictures, and fires the collected JSON at the
 * page. The panorama's path in panorama_ links the steps: the other file names are built from it
 * and cropping decodes the file it names, so the panorama has to be written first. A sub-picture
 * that cannot be made just leaves its URL out.
 */
#include "media/analytics/CTrafficSubscribeDataStore.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/core/CxImage.h"
#include "media/core/utils/CCodeConverter.h"
#include "media/core/utils/StringUtils.h"
#include "media/players/PostWhileAlive.h"
#include "platform/FileNameParts.h"

namespace Avcore {
namespace {

// Tells whether the event's "Object" picture is saved as ".face" instead of ".plate". The codes
// are compared exactly, spelling included.
bool IsFaceCode(const std::string& code) {
    return code == "TrafficPedestrianRunRedLight" || code == "TrafficPedestrain" ||
           code == "PedestrianJunction" || code == "HumanTrait";
}

// The format must take exactly one int: ".face_%d" with 2 gives ".face_2".
std::string Numbered(const char* format, int number) {
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

}  // namespace

CTrafficSubscribeDataStore::CTrafficSubscribeDataStore(const ComponentContext* context,
                                                       const char* /*folder*/, const PictureWriter* writer) {
    // The store keeps its own copies of the context and the writer. Without a writer
    // HandleCommonEventOnQMV fails, and with it the whole event.
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    if (writer != nullptr) {
        writer_ = *writer;
    }
    images_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICXImageSet>(&context_, "");
    names_ = Foundation::QueryInterfaceSetOf<Partsdeck::INameFormatConfigMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    http_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpSvrSet>(&context_, "");
}

// Returns null when the store's memory cannot be allocated, so the caller has to test the result.
ITrafficPictureStore* CTrafficSubscribeDataStore::Create(const ComponentContext* context, const char* folder,
                                                         const PictureWriter* writer) {
    return new (std::nothrow) CTrafficSubscribeDataStore(context, folder, writer);
}

bool CTrafficSubscribeDataStore::SliceImage(const Json::Value& reference, uint64_t& offset,
                                            uint64_t& length) {
    // Negative or fractional numbers are no UInt64 and are refused here, before the bounds are
    // tested in WriteSlice.
    if (!reference.isObject() || !reference["Offset"].isUInt64() || !reference["Length"].isUInt64()) {
        return false;
    }
    offset = reference["Offset"].asUInt64();
    length = reference["Length"].asUInt64();
    return length != 0;
}

std::string CTrafficSubscribeDataStore::PictureName(const std::string& panorama, const std::string& suffix) {
    // Only a ".jpg" of the file's name, never one of its folders.
    const std::size_t name = panorama.size() - platform::FileNameOf(panorama).size();
    // With the suffix ".plate", "a.jpg" becomes "a.plate.jpg". In "D:/pic.jpg/a.bmp" the match at
    // 6 lies before the file name at 11, so the suffix goes to the end. The search is
    // case-sensitive, so "a.JPG" also gets it at the end.
    const std::size_t at = panorama.rfind(".jpg");
    if (at == std::string::npos || at < name) {
        return panorama + suffix;
    }
    return panorama.substr(0, at) + suffix + panorama.substr(at);
}

bool CTrafficSubscribeDataStore::HandleCommonEventOnQMV(const char* eventJson,
                                                        const unsigned char* attachment, int length) {
    if (!names_ || names_->FormatEventFileName.empty() || writer_.empty()) {
        return false;
    }
    // The buffer starts zeroed, so a name set that writes nothing leaves an empty path, which is
    // refused below.
    char path[kPathBuffer] = {};
    names_->FormatEventFileName(eventJson, attachment, length, path);
    path[kPathBuffer - 1] = '\0';
    panorama_ = path;
    return !panorama_.empty() && writer_(panorama_.c_str(), attachment, length);
}

// Needs a length that is not negative, which the public entry ensures. The size is compared with
// what remains after the offset instead of adding the two, so huge values cannot wrap around: with
// a length of 1000 and an offset of 900, a size of 200 exceeds the remaining 100 and is refused.
bool CTrafficSubscribeDataStore::WriteSlice(const Json::Value& reference, const unsigned char* attachment,
                                            int length, const std::string& path) {
    uint64_t offset = 0;
    uint64_t size = 0;
    // A slice must lie within the attachment.
    if (!SliceImage(reference, offset, size) || offset > static_cast<uint64_t>(length) ||
        size > static_cast<uint64_t>(length) - offset || writer_.empty()) {
        return false;
    }
    // The cast loses nothing, because size is at most length, which is an int.
    return writer_(path.c_str(), attachment + offset, static_cast<int>(size));
}

// Cuts the box out of the saved panorama file, not out of the attachment. The box holds left, top,
// right and bottom in the space of the event's "Resolution", which may differ from the picture's
// pixel size.
bool CTrafficSubscribeDataStore::CropPanorama(const Json::Value& event, const Json::Value& box,
                                              const std::string& path) {
    const Json::Value& resolution = event["Resolution"];
    if (!images_ || images_->DecodeImageFile.empty() || images_->EncodeImageFile.empty() || !box.isArray() ||
        box.size() < 4 || !resolution.isArray() || resolution.size() < 2) {
        return false;
    }
    const double rw = resolution[0u].isNumeric() ? resolution[0u].asDouble() : 0;
    const double rh = resolution[1u].isNumeric() ? resolution[1u].asDouble() : 0;
    // A box space without a size cannot be scaled.
    if (rw <= 0 || rh <= 0) {
        return false;
    }
    CxImage picture;
    if (!images_->DecodeImageFile(&picture, panorama_.c_str(), CXIMAGE_FORMAT_JPG) || !picture.IsValid()) {
        return false;
    }
    const double w = picture.GetWidth();
    const double h = picture.GetHeight();
    // Scales one box edge to pixels and drops the fraction: 2048 in a space 8192 wide is pixel
    // 1024 of a picture 4096 wide. An edge that is no number counts as 0.
    auto edge = [&](Json::ArrayIndex i, double size, double space) {
        return static_cast<int>(size * (box[i].isNumeric() ? box[i].asDouble() : 0) / space);
    };
    CxImage cut = picture;
    if (!cut.Crop(edge(0, w, rw), edge(1, h, rh), edge(2, w, rw), edge(3, h, rh))) {
        return false;
    }
    return images_->EncodeImageFile(&cut, path.c_str(), CXIMAGE_FORMAT_JPG);
}

void CTrafficSubscribeDataStore::AddUrl(Json::Value& result, const char* key, const std::string& path) const {
    // Without the HTTP interface the port is 0 and the URL is still added.
    const unsigned port = http_ && !http_->getPort.empty() ? http_->getPort() : 0;
    char url[kUrlBuffer];
    std::snprintf(url, sizeof url, "http://127.0.0.1:%u/%s", port, UrlEncode(path).c_str());
    result[key] = url;
}

bool CTrafficSubscribeDataStore::SavePicture(const Json::Value& event, const Json::Value& reference,
                                             const Json::Value* box, bool cropAfter,
                                             const unsigned char* attachment, int length,
                                             const std::string& suffix) {
    const std::string path = PictureName(panorama_, suffix);
    const bool sliced = WriteSlice(reference, attachment, length, path);
    bool cropped = false;
    const bool wanted = event["PluginCutOutEnable"].isBool() && event["PluginCutOutEnable"].asBool();
    // With cropAfter the crop also runs after a successful slice and writes to the same path, so
    // its picture replaces the slice. Without it the crop is a fallback for a failed slice. Either
    // way the event must ask for cropping with a boolean true.
    if (box != nullptr && wanted && !box->isNull() && (cropAfter || !sliced)) {
        cropped = CropPanorama(event, *box, path);
    }
    return sliced || cropped;
}

// Tries each picture the event may carry without first testing that it is there: a missing member
// reads as null, WriteSlice refuses it and the result gets no key.
void CTrafficSubscribeDataStore::SaveSubPictures(const Json::Value& event, const unsigned char* attachment,
                                                 int length, Json::Value& result) {
    const Json::Value& data = event["Data"];
    const std::string code = event["Code"].isString() ? event["Code"].asString() : "";
    auto save = [&](const Json::Value& reference, const Json::Value* box, bool cropAfter,
                    const std::string& suffix, const char* key) {
        // The key is added only when a file was made, so its presence tells the page that there is
        // a picture.
        if (SavePicture(event, reference, box, cropAfter, attachment, length, suffix)) {
            AddUrl(result, key, PictureName(panorama_, suffix));
        }
    };
    const Json::Value& object = data["Object"];
    // The one picture where the crop wins over the slice.
    save(object["Image"], &object["BoundingBox"], true, IsFaceCode(code) ? ".face" : ".plate", "urlCarPlate");

    const Json::Value& extra = data["ExtraPlates"];
    for (Json::ArrayIndex i = 0; extra.isArray() && i < extra.size(); ++i) {
        // A plate entry may be the picture reference itself or hold it under "Image"; a direct
        // "Offset" tells which.
        const Json::Value& plate = extra[i].isMember("Offset") ? extra[i] : extra[i]["Image"];
        save(plate, nullptr, false, Numbered(".ExtraPlate_%d", static_cast<int>(i) + 1),
             i == 0 ? "urlExtraPlate1" : "urlExtraPlate2");
    }

    const char* product =
        customer_ && !customer_->GetProductField.empty() ? customer_->GetProductField() : nullptr;
    const bool zora = product != nullptr && std::strcmp(product, "ZORA") == 0;
    // The product field changes the file's suffix only; the URL key stays the same.
    save(data["Vehicle"]["Image"], nullptr, false, zora ? ".Motor" : ".Feature", "urlFeature");
    save(data["TrafficCar"]["OriginalVehicle"]["Image"], nullptr, false, ".Car", "urlOriginalVehicle");

    const Json::Value& drivers = data["CommInfo"]["Drivers"];
    for (Json::ArrayIndex i = 0; drivers.isArray() && i < drivers.size(); ++i) {
        // A single driver gives ".face"; two give ".face_1" and ".face_2".
        const std::string suffix =
            drivers.size() == 1 ? ".face" : Numbered(".face_%d", static_cast<int>(i) + 1);
        save(drivers[i]["Image"], nullptr, false, suffix, i == 0 ? "urlFace1" : "urlFace2");
    }

    const Json::Value& nonMotor = data["NonMotor"];
    // Here the bounding box is used only if the slice fails, unlike for "Object".
    save(nonMotor["Image"], &nonMotor["BoundingBox"], false, ".NonMotor", "urlNonMotor");
    const Json::Value& faces = nonMotor["NumOfFace"];
    const Json::Value& riders = nonMotor["RiderList"];
    // Riders' faces are skipped when the face count is missing or 0; any other value lets the list
    // through.
    if (!faces.isNull() && !(faces.isNumeric() && faces.asDouble() == 0)) {
        for (Json::ArrayIndex i = 0; riders.isArray() && i < riders.size(); ++i) {
            save(riders[i]["FaceImage"], nullptr, false, Numbered(".face_%d", static_cast<int>(i) + 1),
                 i == 0 ? "urlFace1" : "urlFace2");
        }
    }
    if (nonMotor.isMember("Plate")) {
        save(nonMotor["Plate"]["PlateImage"], nullptr, false, ".plate", "urlNonMotorPlate");
    }
}

bool CTrafficSubscribeDataStore::OnRealPictureSubscribeInfo(const char* eventJson,
                                                            const unsigned char* attachment, int length) {
    Json::Value event;
    if (eventJson == nullptr || !Foundation::ParseJson(eventJson, event) || !event.isObject()) {
        return false;
    }
    Json::Value result(Json::objectValue);
    if (event.isMember("channel")) {
        const Json::Value& channel = event["channel"];
        // A channel number beyond an int names no channel: the event is refused before any picture is kept.
        if (channel.isNumeric() && !channel.isConvertibleTo(Json::intValue)) {
            return false;
        }
        // A channel that is no number is passed on as 0, while an absent one leaves the key out.
        result["channel"] = channel.isNumeric() ? channel.asInt() : 0;
    }
    // "Data" and "Time" reach the page in lower case and "Code" keeps its name; the values are
    // copied unchanged.
    for (const auto& [from, to] :
         {std::pair{"Data", "data"}, std::pair{"Time", "time"}, std::pair{"Code", "Code"}}) {
        if (event.isMember(from)) {
            result[to] = event[from];
        }
    }
    const bool junction = event["Code"].isString() && event["Code"].asString() == "TrafficJunction";
    // Filter 1 drops junction events, filter 2 keeps nothing else, and other values let every
    // event pass. An event without a text code counts as no junction. The test stands before the
    // first write, so a filtered event leaves no files.
    if ((filterType_ == 1 && junction) || (filterType_ == 2 && !junction)) {
        return false;
    }
    if (attachment == nullptr || length <= 0 || !HandleCommonEventOnQMV(eventJson, attachment, length)) {
        return false;
    }
    AddUrl(result, "urlPano", panorama_);
    SaveSubPictures(event, attachment, length, result);
    std::string text = Foundation::WriteFastJson(result);
    // The JSON writer may end its text with a newline, which the page's text should not carry.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    // Text that is not valid UTF-8 is not published, though the pictures written above stay on
    // disk.
    if (!IsValidUtf8(text.c_str())) {
        return false;
    }
    // The page hears of it from the component thread; the store is gone by then.
    // Page event "RealPictureSubscribeInfo": a traffic event (as JSON text) with the loopback URLs of its saved panorama ("urlPano") and sub-pictures.
    FirePageEventWhileAlive(context_, MakeLivenessFlag(), "RealPictureSubscribeInfo", Json::Value(text));
    return true;
}

}  // namespace Avcore
