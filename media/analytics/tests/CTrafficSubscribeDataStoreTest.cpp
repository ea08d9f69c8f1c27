// The traffic event picture store, made by the receiver's factory: events with one attachment (a
// JPEG panorama followed by the sub-pictures' bytes) become files in a test folder through a writer
// of the test's; the picture naming of the outside provider is a fake that names the panorama.
#include "media/analytics/CTrafficSubscribeDataStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "media/core/CxImage.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using Avcore::CTrafficSubscribeDataStore;

// A file that can't be opened gives an empty vector, so a missing picture shows up as a failed
// comparison.
std::vector<unsigned char> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Files {
    std::vector<std::string> written;
    bool Write(const char* path, const unsigned char* data, int length) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), length);
        // The path is recorded even if the stream failed, so an empty list means that no write was
        // attempted.
        written.push_back(path);
        return static_cast<bool>(out);
    }
};

struct Images {
    // Gives the store real image decoding, which the crop of the panorama needs; Encode below
    // writes the result back.
    bool Decode(CxImage* image, const char* path, int type) {
        return image->Load(path, static_cast<uint32_t>(type));
    }
    bool Encode(CxImage* image, const char* path, int type) {
        uint8_t* buffer = nullptr;
        int32_t size = 0;
        if (!image->Encode(buffer, size, static_cast<uint32_t>(type))) {
            return false;
        }
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the buffer is freed and success is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buffer), size);
        // The buffer comes from CxImage's own Encode and goes back through its matching
        // FreeMemory, not through delete.
        CxImage::FreeMemory(buffer);
        return true;
    }
};

struct Names {
    std::string panorama;
    bool Format(const char*, const unsigned char*, int, char* path) {
        // Writes exactly 259 bytes, padding with zeros, so the caller's buffer must be at least
        // that long.
        std::strncpy(path, panorama.c_str(), 259);
        // An empty panorama path plays a naming provider that fails.
        return !panorama.empty();
    }
};

// This port appears in the picture addresses that Url and the tests expect.
unsigned Port() {
    return 8080;
}

class TrafficStoreTest : public OverlayTesting::OverlayHost {
  protected:
    void SetUp() override {
        folder_ = OverlayTesting::MakeTempFolder("traffic-store");
        names_.panorama = folder_ + "/pano.jpg";
        auto images = RegisterEmpty<Partsdeck::ICXImageSet>();
        images->DecodeImageFile.bind(&images_, &Images::Decode);
        images->EncodeImageFile.bind(&images_, &Images::Encode);
        auto names = RegisterEmpty<Partsdeck::INameFormatConfigMgrSet>();
        names->FormatEventFileName.bind(&names_, &Names::Format);
        auto http = RegisterEmpty<Partsdeck::IHttpSvrSet>();
        http->getPort.bind(&Port);
        // The attachment: a 64 x 32 JPEG panorama, then 40 bytes of sub-pictures.
        CxImage panorama;
        panorama.Create(64, 32);
        uint8_t* buffer = nullptr;
        int32_t size = 0;
        ASSERT_TRUE(panorama.Encode(buffer, size, CXIMAGE_FORMAT_JPG));
        attachment_.assign(buffer, buffer + size);
        CxImage::FreeMemory(buffer);
        // Taken before the sub-pictures are appended, so it is both the JPEG's length and the
        // offset of their first byte.
        jpegSize_ = attachment_.size();
        for (int i = 0; i < 40; ++i) {
            // Byte i has the value i, so the content of a cut-out slice shows where it was taken
            // from.
            attachment_.push_back(static_cast<unsigned char>(i));
        }
    }
    // A picture reference to `length` bytes of the sub-pictures from `at`.
    Json::Value Slice(int at, int length) const {
        Json::Value reference;
        // Offsets count from the start of the whole attachment, so the JPEG's length is added.
        // Nothing is checked against the 40 bytes, which lets a test build a reference that runs
        // past the end.
        reference["Offset"] = static_cast<Json::UInt64>(jpegSize_ + static_cast<std::size_t>(at));
        reference["Length"] = length;
        return reference;
    }
    // Publishes the event through a store of the receiver's factory; the page event's params parsed.
    bool Publish(const Json::Value& event, int filterType = 0) {
        // The store is given this writer's address. The writer is declared first and so outlives
        // the store, which is destroyed before it at the end of the call.
        const Avcore::PictureWriter writer(&files_, &Files::Write);
        std::unique_ptr<Avcore::ITrafficPictureStore> store(
            CTrafficSubscribeDataStore::Create(&context_, "", &writer));
        // Set before the event goes in, because it decides whether that event is published. Each
        // call builds a new store, so no filter or picture state carries over between events.
        store->SetFilterType(filterType);
        const std::string text = Foundation::WriteFastJson(event);
        return store->OnRealPictureSubscribeInfo(text.c_str(), attachment_.data(),
                                                 static_cast<int>(attachment_.size()));
    }
    Json::Value Published() {
        // Events add up over a test, so the latest one is taken. With none published, the result
        // is a null value without members.
        const std::vector<Json::Value> events = Events("RealPictureSubscribeInfo");
        Json::Value params;
        if (!events.empty()) {
            EXPECT_TRUE(events.back().isString()) << "params is a JSON string";
            Foundation::ParseJson(events.back().asString().c_str(), params);
        }
        return params;
    }
    std::string Url(const std::string& suffix) const {
        return "http://127.0.0.1:8080/" + UrlOf(folder_ + "/pano" + suffix + ".jpg");
    }
    static std::string UrlOf(const std::string& path) {
        std::string out;
        for (char c : path) {
            // Letters, digits and "-_.~" stay as they are and the rest is escaped, so each "/" of
            // the path becomes "%2F". The cast matters because isalnum is undefined for negative
            // char values.
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~') {
                out += c;
            } else {
                // Room for "%", two hex digits and the closing zero. Without the cast to unsigned
                // char, a negative char would be widened and print as eight digits.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
                out += hex;
            }
        }
        return out;
    }

    std::string folder_;
    Files files_;
    Images images_;
    Names names_;
    std::vector<unsigned char> attachment_;
    std::size_t jpegSize_ = 0;
};

TEST_F(TrafficStoreTest, AChannelBeyondAnIntIsRefusedWithoutAPicture) {
    // The first value is 2 to the power of 32, which would turn into channel 0 if cut to 32 bits.
    // The second lies below the smallest int, and the third is a floating-point number far above
    // the largest.
    for (const Json::Value& channel :
         {Json::Value(Json::UInt64{4294967296u}), Json::Value(Json::Int64{-3000000000}), Json::Value(1e12)}) {
        Json::Value event;
        event["channel"] = channel;
        event["Code"] = "TrafficCar";
        // A valid picture reference, so a refusal that came after the pictures were saved would
        // show up in the list of written files.
        event["Data"]["Object"]["Image"] = Slice(0, 10);
        EXPECT_FALSE(Publish(event)) << channel;
    }
    EXPECT_TRUE(files_.written.empty());
    EXPECT_TRUE(Events("RealPictureSubscribeInfo").empty());
    Json::Value widest;
    // The largest int is still accepted, which fixes the upper limit exactly.
    widest["channel"] = 2147483647;
    widest["Code"] = "TrafficCar";
    ASSERT_TRUE(Publish(widest));
    EXPECT_EQ(Published()["channel"], 2147483647);
}

TEST_F(TrafficStoreTest, ThePanoramaAndItsPlateArePublishedWithTheEventsKeys) {
    Json::Value event;
    event["channel"] = 3;
    event["Code"] = "TrafficCar";
    event["Time"] = "2026-12-17 08:00:00";
    event["Data"]["Object"]["Image"] = Slice(0, 10);
    ASSERT_TRUE(Publish(event));
    const Json::Value params = Published();
    EXPECT_EQ(params["channel"], 3);
    EXPECT_EQ(params["Code"], "TrafficCar");
    EXPECT_EQ(params["time"], "2026-12-17 08:00:00");
    // Compared as serialised text, so the event's Data has to arrive whole and unchanged under the
    // key "data".
    EXPECT_EQ(Foundation::WriteFastJson(params["data"]), Foundation::WriteFastJson(event["Data"]));
    EXPECT_EQ(params["urlPano"], "http://127.0.0.1:8080/" + UrlOf(folder_ + "/pano.jpg"));
    EXPECT_NE(params["urlPano"].asString().find("%2F"), std::string::npos);
    EXPECT_EQ(params["urlCarPlate"], Url(".plate"));
    // The panorama file holds the entire attachment, including the 40 bytes after the JPEG.
    EXPECT_EQ(Read(folder_ + "/pano.jpg"), attachment_);
    EXPECT_EQ(Read(folder_ + "/pano.plate.jpg"),
              std::vector<unsigned char>(attachment_.begin() + static_cast<long>(jpegSize_),
                                         attachment_.begin() + static_cast<long>(jpegSize_) + 10));
}

TEST_F(TrafficStoreTest, DriversAndExtraPlatesAreNumberedAndLaterOnesShareTheSecondKey) {
    Json::Value event;
    event["Code"] = "TrafficCar";
    // Three plates of one byte each, and below them two drivers with two bytes each, all inside
    // the 40 bytes.
    for (int i = 0; i < 3; ++i) {
        event["Data"]["ExtraPlates"].append(Slice(i, 1));
    }
    for (int i = 0; i < 2; ++i) {
        event["Data"]["CommInfo"]["Drivers"][i]["Image"] = Slice(10 + i, 2);
    }
    ASSERT_TRUE(Publish(event));
    Json::Value params = Published();
    EXPECT_EQ(params["urlFace1"], Url(".face_1"));
    EXPECT_EQ(params["urlFace2"], Url(".face_2"));
    EXPECT_EQ(params["urlExtraPlate1"], Url(".ExtraPlate_1"));
    // File names go on counting, but the keys stop at 2: plate 3 is saved as ".ExtraPlate_3" and
    // its address replaces that of plate 2.
    EXPECT_EQ(params["urlExtraPlate2"], Url(".ExtraPlate_3")) << "the third overwrites the second";

    // A single driver gets the suffix ".face" without a number, though the key is still urlFace1.
    event["Data"]["CommInfo"]["Drivers"].resize(1);
    ASSERT_TRUE(Publish(event));
    params = Published();
    EXPECT_EQ(params["urlFace1"], Url(".face"));
    EXPECT_FALSE(params.isMember("urlFace2"));
}

TEST_F(TrafficStoreTest, TheFilterKeepsOrSkipsJunctionEvents) {
    struct Case {
        int filter;
        const char* code;
        bool published;
    } cases[] = {{2, "TrafficCar", false}, {2, "TrafficJunction", true}, {1, "TrafficJunction", false},
                 {1, "TrafficCar", true},  {0, "TrafficJunction", true}, {5, "TrafficCar", true}};
    for (const Case& c : cases) {
        Json::Value event;
        event["Code"] = c.code;
        EXPECT_EQ(Publish(event, c.filter), c.published) << c.filter << " " << c.code;
    }
    // Four of the six cases expect an event, and the events of all the cases add up here.
    EXPECT_EQ(Events("RealPictureSubscribeInfo").size(), 4u);
}

TEST_F(TrafficStoreTest, ACutOutWithTheWholeBoxIsTheWholePanorama) {
    Json::Value event;
    event["Code"] = "TrafficCar";
    event["PluginCutOutEnable"] = true;
    // Boxes are given in this 8192 x 4096 space and scaled to the picture. The full box maps to
    // 8192 * 64 / 8192 = 64 by 4096 * 32 / 4096 = 32 pixels, the size of the panorama.
    event["Resolution"][0u] = 8192;
    event["Resolution"][1u] = 4096;
    for (int v : {0, 0, 8192, 4096}) {
        event["Data"]["Object"]["BoundingBox"].append(v);
    }
    // The slice's ten bytes are no JPEG, so the plate file can be loaded below only if the crop
    // was written over them.
    event["Data"]["Object"]["Image"] = Slice(0, 10);
    ASSERT_TRUE(Publish(event));
    CxImage plate;
    ASSERT_TRUE(plate.Load((folder_ + "/pano.plate.jpg").c_str(), CXIMAGE_FORMAT_JPG))
        << "the crop replaced the slice";
    EXPECT_EQ(plate.GetWidth(), 64);
    EXPECT_EQ(plate.GetHeight(), 32);
    EXPECT_EQ(Published()["urlCarPlate"], Url(".plate"));

    // A non-motor vehicle whose slice was written is not cropped; a box space of 0 crops nothing.
    event["Data"]["NonMotor"]["Image"] = Slice(0, 4);
    event["Data"]["NonMotor"]["BoundingBox"] = event["Data"]["Object"]["BoundingBox"];
    // A width of 0 would be a divisor when the box is scaled, so no crop is made.
    event["Resolution"][0u] = 0;
    // With the slice reference gone too, neither source is left for the plate.
    event["Data"]["Object"].removeMember("Image");
    ASSERT_TRUE(Publish(event));
    EXPECT_EQ(Read(folder_ + "/pano.NonMotor.jpg").size(), 4u);
    // Checked through the published key, because the plate file of the first event is still in the
    // folder.
    EXPECT_FALSE(Published().isMember("urlCarPlate")) << "no slice and no crop";
}

TEST_F(TrafficStoreTest, ReferencesOutsideTheAttachmentOrWithoutALengthAreSkipped) {
    Json::Value event;
    event["Code"] = "TrafficCar";
    // Bytes 30 to 49 of a part that has only 40, so the slice starts inside the attachment but
    // ends beyond it.
    event["Data"]["Vehicle"]["Image"] = Slice(30, 20);
    event["Data"]["TrafficCar"]["OriginalVehicle"]["Image"] = Slice(0, 0);
    event["Data"]["NonMotor"]["Plate"]["PlateImage"] = Slice(5, 5);
    // The rider's face reference below is valid in itself, so only this count can be the reason
    // that it is skipped.
    event["Data"]["NonMotor"]["NumOfFace"] = 0;
    event["Data"]["NonMotor"]["RiderList"][0u]["FaceImage"] = Slice(1, 1);
    ASSERT_TRUE(Publish(event));
    const Json::Value params = Published();
    EXPECT_FALSE(params.isMember("urlFeature")) << "past the attachment's end";
    EXPECT_FALSE(params.isMember("urlOriginalVehicle")) << "a length of 0";
    EXPECT_FALSE(params.isMember("urlFace1")) << "no faces counted";
    // The one usable reference is still published, so a bad picture doesn't stop the others.
    EXPECT_EQ(params["urlNonMotorPlate"], Url(".plate"));
}

TEST_F(TrafficStoreTest, TheProductNamesTheVehiclePicture) {
    // Has to be set before Publish, which builds the store and handles the event in one go.
    fakes_.productField = "ZORA";
    Json::Value event;
    event["Code"] = "TrafficPedestrain";
    event["Data"]["Vehicle"]["Image"] = Slice(0, 2);
    event["Data"]["Object"]["Image"] = Slice(2, 2);
    ASSERT_TRUE(Publish(event));
    const Json::Value params = Published();
    EXPECT_EQ(params["urlFeature"], Url(".Motor"));
    // The object's picture keeps the key urlCarPlate but is saved with ".face" here, where the
    // TrafficCar events above give ".plate".
    EXPECT_EQ(params["urlCarPlate"], Url(".face"));
}

TEST_F(TrafficStoreTest, NothingIsPublishedWithoutAPanorama) {
    Json::Value event;
    event["Code"] = "TrafficCar";
    // Makes the fake Format return false, so the store has no path for the panorama.
    names_.panorama.clear();
    EXPECT_FALSE(Publish(event));
    const Avcore::PictureWriter writer(&files_, &Files::Write);
    // Built directly and not through Publish, which passes the full attachment each time and can't
    // send a missing one.
    CTrafficSubscribeDataStore store(&context_, "", &writer);
    EXPECT_FALSE(store.OnRealPictureSubscribeInfo("{\"Code\": \"X\"}", nullptr, 0));
    EXPECT_FALSE(store.OnRealPictureSubscribeInfo("not json", attachment_.data(), 4));
    EXPECT_TRUE(Events("RealPictureSubscribeInfo").empty());
    EXPECT_TRUE(files_.written.empty());
}

TEST(TrafficStoreNamesTest, SuffixesGoBeforeTheLastJpg) {
    EXPECT_EQ(CTrafficSubscribeDataStore::PictureName("a/x.jpg", ".plate"), "a/x.plate.jpg");
    // Only the last ".jpg" counts, so a folder name that contains it stays untouched.
    EXPECT_EQ(CTrafficSubscribeDataStore::PictureName("a.jpg/x.jpg", ".face_1"), "a.jpg/x.face_1.jpg");
    // Without a ".jpg" the suffix is added at the end, and no extension follows it.
    EXPECT_EQ(CTrafficSubscribeDataStore::PictureName("a/x.bmp", ".Car"), "a/x.bmp.Car");
}

}  // namespace
