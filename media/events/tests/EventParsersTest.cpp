// The event parsers by code: the factory's table, the frame of Handle, slices, whole scenes, grid and
// resolution crops, the file names and URLs, and each parser's own steps.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "media/core/CxImage.h"
#include "media/events/CTrafficCommonEvent.h"
#include "media/events/CTrafficParkingSpaceEvent.h"
#include "media/events/CTrafficPedestrainEvent.h"
#include "media/events/CTrafficRoadBlockEvent.h"
#include "media/events/EventParserKit.h"
#include "media/events/IEvent.h"
#include "media/events/tests/EventsHost.h"

namespace {

using EventsTesting::EventsHost;
using EventsTesting::FilesIn;
using EventsTesting::Jpeg;
namespace fs = std::filesystem;

// Undoes the form encoding of a URL: "a+b%2Fc" becomes "a b/c". The test i + 2 < size makes sure
// two characters follow the percent sign, so a "%" or "%4" at the very end is copied as it stands.
// The two characters must be hex digits, since std::stoi throws when it finds none.
std::string UrlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The codes the common traffic parser serves, between the codes `before` and `after`.
std::vector<const char*> WithCommonTrafficCodes(std::initializer_list<const char*> before,
                                                std::initializer_list<const char*> after) {
    std::vector<const char*> codes(before);
    // These 18 codes stand in the middle so that the parser table test and the refused scene test
    // share one list and differ in what they put around it.
    codes.insert(codes.end(),
                 {"TrafficU-Turn", "TrafficBacking", "TrafficPedestrainPriority", "TrafficWrongRoute",
                  "TrafficTruckforbid", "TrafficUnderSpeed", "TrafficWithoutSafeBelt", "TrafficJam",
                  "TrafficQueueJump", "TrafficVehicleInRoute", "TrafficYellowPlateInLane",
                  "TrafficVehicleInBusRoute", "TrafficOverSpeed", "TrafficOverLine", "TrafficOverYellowLine",
                  "TrafficRetrograde", "TrafficCrossLane", "TrafficManualSnap"});
    codes.insert(codes.end(), after);
    return codes;
}

// The fixture gives each test its own picture folder and a writer it can switch to refusing.
// Parser makes a parser over both, Run sends one event through it and returns what the page would
// get, and FileOf and SizeOf follow a returned URL back to the file on disk.
class EventParsersTest : public EventsHost {
  protected:
    void SetUp() override {
        // The start-up signals go out before any parser is made, so that the sets the parsers work
        // with are filled by then.
        StartUp();
        pictures_ = folder_ / "pictures";
        fs::create_directories(pictures_);
        writer_.bind(this, &EventParsersTest::Write);
    }
    bool Write(const char* path, const unsigned char* data, int length) {
        // The refusal comes before the file is opened, so a refused picture leaves no empty file
        // behind and tests can count the files in the folder.
        if (refuse_) {
            return false;  // as a full folder does
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), length);
        return static_cast<bool>(out);
    }
    // Gives null for a code the factory does not know. The parser is handed the addresses of the
    // context, the folder text and the writer, which are members of the fixture and so outlive a
    // parser held in a test's local variable.
    std::unique_ptr<Avcore::IEvent> Parser(const std::string& code) {
        return std::unique_ptr<Avcore::IEvent>(
            Avcore::CEventFactory().Create(code, &context_, pictures_.c_str(), &writer_));
    }
    // Handles one event; the parsed params of the page event it sent (null when none).
    Json::Value Run(const Json::Value& event, const std::vector<uint8_t>& picture, bool* handled = nullptr) {
        // Texts of earlier runs are dropped first, so that an event found below was sent by this
        // call and not by the one before.
        ClearTexts();
        auto parser = Parser(event["Code"].asString());
        EXPECT_TRUE(parser) << event["Code"];
        // EXPECT_TRUE notes the failure but goes on, so the null parser has to be caught here
        // before it is used.
        if (!parser) {
            return Json::Value();
        }
        const std::string text = Foundation::WriteFastJson(event);
        // An empty picture is passed as a null pointer with length 0, which is how the tests stand
        // for an event that came without a picture.
        const bool result = parser->Handle(text.c_str(), picture.empty() ? nullptr : picture.data(),
                                           static_cast<int>(picture.size()));
        if (handled != nullptr) {
            *handled = result;
        }
        const std::vector<Json::Value> sent = Events(event["Code"].asString());
        // A null result means that no event of this code reached the page. Tests use it to tell a
        // dropped event from one sent without URLs.
        if (sent.empty()) {
            return Json::Value();
        }
        EXPECT_TRUE(sent.back().isString()) << "params are the result as a text";
        // The params travel as JSON text inside the JSON event, so they need a second parse before
        // their members can be read.
        Json::Value params;
        Foundation::ParseJson(sent.back().asString(), params);
        return params;
    }
    // The saved file a URL names, and its picture size.
    static fs::path FileOf(const Json::Value& url) {
        // The part after the 22 characters of the prefix is the encoded full path:
        // "%2Ftmp%2Fa+b.jpg" gives "/tmp/a b.jpg". A missing URL reads as an empty text, and
        // substr then throws, so check with isMember first where a URL may be absent. The port in
        // the prefix is the default of Neighbours::port.
        const std::string text = url.asString();
        const std::string prefix = "http://127.0.0.1:8080/";
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        return UrlDecode(text.substr(prefix.size()));
    }
    static std::pair<int, int> SizeOf(const Json::Value& url) {
        CxImage image;
        // The file is read back as picture type 3, the JPEG type. One that cannot be loaded gives
        // {0, 0}, which makes the size comparison in the test fail with both values shown.
        if (!image.Load(FileOf(url).c_str(), 3)) {
            return {0, 0};
        }
        return {image.GetWidth(), image.GetHeight()};
    }
    // A picture buffer and the slice objects describing its pieces.
    struct Buffer {
        std::vector<uint8_t> bytes;
        // The offset is taken before the bytes are appended, so it is the start of this piece:
        // after a first picture of 700 bytes, the second gets Offset 700. Offsets handed out
        // earlier stay right because the buffer only grows.
        Json::Value Add(const std::vector<uint8_t>& picture) {
            Json::Value slice;
            slice["Offset"] = static_cast<Json::UInt>(bytes.size());
            slice["Length"] = static_cast<Json::UInt>(picture.size());
            bytes.insert(bytes.end(), picture.begin(), picture.end());
            return slice;
        }
    };
    // Corners in the order left, top, right, bottom. Most tests read them on a grid of 8192 by
    // 8192 laid over the scene, so 4096 is the middle whatever the picture's size; the junction
    // test uses pixels of a stated resolution instead.
    static Json::Value Box(int left, int top, int right, int bottom) {
        Json::Value box(Json::arrayValue);
        for (int value : {left, top, right, bottom}) {
            box.append(value);
        }
        return box;
    }
    // A minimal event with an empty "Data" object, to which each test adds the fields its parser
    // reads. The fixed time makes the stamp in the file names predictable.
    static Json::Value Event(const char* code, int channel = 1) {
        Json::Value event;
        event["Code"] = code;
        event["channel"] = channel;
        event["Time"] = "2019-03-04 12:34:56";
        event["Data"] = Json::Value(Json::objectValue);
        return event;
    }

    fs::path pictures_;
    Avcore::PictureWriter writer_;
    // When set, Write turns down every picture until it is cleared again.
    bool refuse_ = false;
};

TEST_F(EventParsersTest, CodesSelectTheirParsers) {
    const std::vector<const char*> codes = WithCommonTrafficCodes(
        {"CityMotorParking", "FireDetection", "HumanTrait", "WorkClothesDetection",
         "SmartKitchenClothesDetection", "ManStandDetection", "ParkingDetection", "SmokeDetection",
         "TrafficAccident", "AnimalDetection"},
        {"TrafficJunction", "TrafficParking", "TrafficParkingB", "TrafficParkingC", "TrafficParkingD",
         "TrafficParkingManual", "TrafficParkingSpaceNoParking", "TrafficParkingSpaceParking",
         "CarDrivingInOut", "TrafficPedestrain", "TrafficRoadBlock", "TrafficRoadConstruction",
         "TrafficThrow", "FogDetection", "WorkStatDetection"});
    // 10 codes before, 18 common ones and 15 after make 43. The count catches a code lost from the
    // lists, which the loop below could not notice.
    ASSERT_EQ(codes.size(), 43u);
    for (const char* code : codes) {
        EXPECT_TRUE(Parser(code)) << code;
    }
    // The casts check which class serves a code and not just that one exists. "TrafficPedestrain"
    // and "TrafficPedestrainPriority" go to different parsers, so a match on the beginning of the
    // code would not do.
    EXPECT_TRUE(dynamic_cast<Avcore::CTrafficParkingSpaceEvent*>(Parser("CarDrivingInOut").get()));
    EXPECT_TRUE(dynamic_cast<Avcore::CTrafficRoadBlockEvent*>(Parser("FogDetection").get()));
    EXPECT_TRUE(dynamic_cast<Avcore::CTrafficCommonEvent*>(Parser("TrafficPedestrainPriority").get()));
    EXPECT_TRUE(dynamic_cast<Avcore::CTrafficPedestrainEvent*>(Parser("TrafficPedestrain").get()));
    // Codes are compared with their case: "TrafficJam" has a parser and this spelling has none.
    EXPECT_FALSE(Parser("trafficjam"));
}

TEST_F(EventParsersTest, FrameWithoutPicturesAsATable) {
    // These parsers send their event even without a picture; it then carries the channel, time and
    // data but no URL.
    for (const char* code : {"TrafficAccident", "HumanTrait", "CarDrivingInOut", "CityMotorParking",
                             "TrafficJunction", "WorkStatDetection"}) {
        Json::Value event = Event(code, 3);
        event["Data"]["Name"] = "P1";
        // The flag starts as the opposite of what is expected, here and in the second loop, so a
        // Handle that was not reached cannot pass for the right answer.
        bool handled = false;
        const Json::Value params = Run(event, {}, &handled);
        EXPECT_TRUE(handled) << code;
        EXPECT_EQ(params["channel"], 3) << code;
        EXPECT_EQ(params["time"], "2019-03-04 12:34:56") << code;
        EXPECT_EQ(params["data"]["Name"], "P1") << code;
        for (const std::string& key : params.getMemberNames()) {
            EXPECT_EQ(key.find("url"), std::string::npos) << code << " " << key;
        }
    }
    // These parsers need the scene before anything else. Without one, Handle answers false and no
    // event goes to the page.
    for (const char* code : {"FireDetection", "ManStandDetection", "TrafficOverSpeed", "TrafficParking",
                             "TrafficPedestrain", "TrafficThrow"}) {
        bool handled = true;
        EXPECT_TRUE(Run(Event(code), {}, &handled).isNull())
            << "a scene-first parser without pictures: " << code;
        EXPECT_FALSE(handled) << code;
    }
    auto parser = Parser("TrafficAccident");
    // Text that is not JSON and a null text are both turned down with false.
    EXPECT_FALSE(parser->Handle("not json", nullptr, 0));
    EXPECT_FALSE(parser->Handle(nullptr, nullptr, 0));
}

// A scene-first parser whose scene the writer refuses (a full folder) still sends its event, with an
// empty "url" and no cut-out of the scene, even where a picture of the scene's name lies from before.
TEST_F(EventParsersTest, ARefusedSceneSendsTheEventWithAnEmptyLinkAndNoCuts) {
    const std::vector<const char*> codes = WithCommonTrafficCodes(
        {"FireDetection", "SmokeDetection", "ParkingDetection", "AnimalDetection", "ManStandDetection"},
        {"TrafficParking", "TrafficParkingB", "TrafficParkingC", "TrafficParkingD", "TrafficParkingManual",
         "TrafficPedestrain", "TrafficRoadBlock", "TrafficRoadConstruction", "TrafficThrow", "FogDetection"});
    const std::vector<uint8_t> scene = Jpeg(320, 180);
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        Json::Value event = Event(code, 2);
        Json::Value& data = event["Data"];
        // One event carries the fields for several kinds of cut: a plate box, a pedestrian's box
        // and a list of persons. That way each code in the list finds at least one box to cut. On
        // the 320 by 180 scene the box is the upper left quarter, 160 by 90.
        data["Class"] = "Normal";
        data["Object"]["ObjectType"] = "Plate";
        data["Object"]["BoundingBox"] = Box(0, 0, 4096, 4096);
        data["Vehicle"]["Category"] = "Passerby";
        data["Vehicle"]["BoundingBox"] = Box(0, 0, 4096, 4096);
        data["ManList"][0]["BoundingBox"] = Box(0, 0, 4096, 4096);
        // The previous code left the writer refusing, so it has to be opened again for the run
        // that shows what a normal event contains.
        refuse_ = false;
        const Json::Value saved = Run(event, scene);
        ASSERT_TRUE(saved.isMember("url"));
        // Counts the members whose names begin with "url". The scene itself gives one, so more
        // than one means that a cut was made. Without this check, the missing cuts in the second
        // run would prove nothing.
        std::size_t links = 0;
        for (const std::string& key : saved.getMemberNames()) {
            links += key.rfind("url", 0) == 0 ? 1 : 0;
        }
        EXPECT_GT(links, 1u) << "with room, the scene is cut";
        // Scene and cuts are removed together, and the scene alone is put back below. The folder
        // then holds exactly one file before the refused run.
        for (const std::string& file : FilesIn(pictures_)) {
            fs::remove(pictures_ / file);
        }
        // The scene of the first run stays where the next one's would go.
        { std::ofstream(FileOf(saved["url"]), std::ios::binary) << std::string(scene.begin(), scene.end()); }

        refuse_ = true;
        bool handled = false;
        const Json::Value params = Run(event, scene, &handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(params["channel"], 2);
        EXPECT_EQ(params["data"]["Object"]["ObjectType"], "Plate") << "the rest of the event as ever";
        ASSERT_TRUE(params.isMember("url"));
        EXPECT_EQ(params["url"], "");
        // A member named "url" is allowed, and any longer name that begins with it would be a cut.
        for (const std::string& key : params.getMemberNames()) {
            EXPECT_TRUE(key == "url" || key.rfind("url", 0) != 0) << key;
        }
        // The one file is the scene put back by hand. A second one would mean that the old file
        // was opened and cut in place of the refused scene.
        EXPECT_EQ(FilesIn(pictures_).size(), 1u) << "no cut-out written";
        // Leaves the folder empty for the next code, whose file count starts from nothing.
        fs::remove(FileOf(saved["url"]));
    }
    refuse_ = false;
}

TEST_F(EventParsersTest, TimeGivesTheStamp) {
    const std::vector<uint8_t> scene = Jpeg(64, 36);
    Json::Value event = Event("TrafficAccident");
    Json::Value params = Run(event, scene);
    // The stamp is the time with its separators taken out: "2019-03-04 12:34:56" becomes
    // 20190304123456, set between underscores.
    EXPECT_NE(FileOf(params["url"]).filename().string().find("_20190304123456_"), std::string::npos)
        << params["url"];
    // Without a time the event is still handled. The stamp's place in the name stays empty, which
    // brings the two underscores around it together.
    event.removeMember("Time");
    params = Run(event, scene);
    EXPECT_FALSE(params.isMember("time"));
    EXPECT_NE(FileOf(params["url"]).filename().string().find("__0_0_0_0.jpg"), std::string::npos)
        << "an empty stamp: " << params["url"];
}

TEST_F(EventParsersTest, SlicesOutsideThePictureWriteNothing) {
    Buffer buffer;
    Json::Value face = buffer.Add(Jpeg(24, 24));
    Json::Value event = Event("HumanTrait");
    event["Data"]["FaceImage"] = face;
    Json::Value params = Run(event, buffer.bytes);
    EXPECT_TRUE(params.isMember("urlHumanFace"));
    EXPECT_FALSE(params.isMember("urlHumanBody"));
    EXPECT_TRUE(fs::exists(FileOf(params["urlHumanFace"])));
    // Removed so that the last check, an empty folder, speaks for the two bad slices alone.
    fs::remove(FileOf(params["urlHumanFace"]));
    Json::Value slice = face;
    // With offset 0, this length ends one byte past the buffer, the smallest overrun there is.
    slice["Length"] = static_cast<Json::UInt>(buffer.bytes.size()) + 1;
    event["Data"]["FaceImage"] = slice;
    EXPECT_FALSE(Run(event, buffer.bytes).isMember("urlHumanFace"));
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which cut to 32 bits is 0x10. A check that adds in 32 bits
    // would see an end at byte 16 and take the slice as inside.
    slice["Offset"] = 0xFFFFFFF0u;
    slice["Length"] = 0x20u;
    event["Data"]["FaceImage"] = slice;
    EXPECT_FALSE(Run(event, buffer.bytes).isMember("urlHumanFace")) << "a sum that wraps 32 bits";
    EXPECT_TRUE(FilesIn(pictures_).empty());
}

TEST_F(EventParsersTest, FireBoxAsATable) {
    const std::vector<uint8_t> scene = Jpeg(1920, 1080);
    struct Case {
        Json::Value box;
        bool cut;
    };
    // A box with three corners instead of four, to show that an incomplete box is passed over.
    Json::Value three(Json::arrayValue);
    three.append(0);
    three.append(0);
    three.append(4096);
    // The first box is a quarter of the scene, 4096 / 8192 of 1920 by 1080, so 960 by 540. The
    // second has left equal to right and therefore no width. The third lacks its last corner.
    const Case cases[] = {{Box(0, 0, 4096, 4096), true}, {Box(100, 100, 100, 500), false}, {three, false}};
    for (const Case& c : cases) {
        Json::Value event = Event("FireDetection");
        event["Data"]["Object"]["ObjectType"] = "Fire";
        event["Data"]["Object"]["BoundingBox"] = c.box;
        const Json::Value params = Run(event, scene);
        // The scene is saved at full size in each case; a bad box costs the event its cut and
        // nothing else.
        EXPECT_EQ(SizeOf(params["url"]), (std::pair<int, int>{1920, 1080}));
        EXPECT_EQ(params.isMember("urlFire"), c.cut) << c.box;
        if (c.cut) {
            EXPECT_EQ(SizeOf(params["urlFire"]), (std::pair<int, int>{960, 540}));
        }
    }
    Json::Value whole = Event("ParkingDetection");
    whole["Data"]["Object"]["ObjectType"] = "Vehicle";
    // A box over the full grid gives back the whole scene, 1920 by 1080, so the far edge 8192
    // still counts as inside.
    whole["Data"]["Object"]["BoundingBox"] = Box(0, 0, 8192, 8192);
    const Json::Value params = Run(whole, scene);
    EXPECT_EQ(SizeOf(params["urlSmoke"]), (std::pair<int, int>{1920, 1080}))
        << "the parking cut under urlSmoke";
}

TEST_F(EventParsersTest, ManStandCutsEachListedPersonWithABox) {
    Json::Value event = Event("ManStandDetection");
    event["Data"]["Class"] = "Stereo";
    event["Data"]["EventID"] = 9;
    Json::Value& people = event["Data"]["ManList"];
    // append returns the element it added, so the box is set directly on the new person. The
    // second person below gets no box on purpose.
    people.append(Json::Value(Json::objectValue))["BoundingBox"] = Box(0, 0, 4096, 8192);
    people.append(Json::Value(Json::objectValue));
    people.append(Json::Value(Json::objectValue))["BoundingBox"] = Box(4096, 0, 8192, 8192);
    const Json::Value params = Run(event, Jpeg(320, 180));
    // The person without a box leaves no gap in the URL list, yet the number in the file name is
    // the place in ManList: the files end in 0 and 2. Code that matches URLs to persons must not
    // go by the index in urlManList.
    ASSERT_EQ(params["urlManList"].size(), 2u);
    EXPECT_EQ(FileOf(params["urlManList"][0]).filename().string(),
              "StereoBehavior-ManStandDetection-9-0.jpg");
    EXPECT_EQ(FileOf(params["urlManList"][1]).filename().string(),
              "StereoBehavior-ManStandDetection-9-2.jpg");
    // From 4096 to 8192 is half of 320, so 160 wide, and the full height of 180.
    EXPECT_EQ(SizeOf(params["urlManList"][1]), (std::pair<int, int>{160, 180}));
}

// A scene that ends early is kept as it came but gives no cut-out of a person.
TEST_F(EventParsersTest, ManStandCutsNothingFromAHalfScene) {
    Json::Value event = Event("ManStandDetection");
    event["Data"]["Class"] = "Stereo";
    event["Data"]["EventID"] = 9;
    event["Data"]["ManList"].append(Json::Value(Json::objectValue))["BoundingBox"] = Box(0, 0, 4096, 8192);
    const Json::Value params = Run(event, EventsTesting::HalfJpeg(320, 180));
    // The scene's bytes are stored without being decoded, so a damaged picture still gets its URL.
    // A cut needs the decoded picture, and when that fails the whole urlManList member is left
    // out.
    EXPECT_TRUE(params.isMember("url")) << params;
    EXPECT_FALSE(params.isMember("urlManList")) << params;
    EXPECT_EQ(FilesIn(pictures_).size(), 1u) << "the scene alone";
}

// A list of 10,000 persons: 64 persons are walked and cut out, and the next event is handled as
// usual after it.
TEST_F(EventParsersTest, ManStandWalksAtMostSixtyFourPersons) {
    Json::Value event = Event("ManStandDetection");
    event["Data"]["Class"] = "Stereo";
    event["Data"]["EventID"] = 9;
    Json::Value& people = event["Data"]["ManList"];
    // Each of the persons has a good box, so the limit is the one reason for the walk to stop at
    // 64.
    for (int i = 0; i < 10000; ++i) {
        people.append(Json::Value(Json::objectValue))["BoundingBox"] = Box(0, 0, 4096, 8192);
    }
    const Json::Value params = Run(event, Jpeg(320, 180));
    EXPECT_EQ(params["urlManList"].size(), 64u);
    EXPECT_EQ(FilesIn(pictures_).size(), 65u) << "the scene and 64 cut-outs";
    // A new event number gives new file names, so this cut does not land on a file of the first
    // run. The list is reduced to one person to show that the limit does not carry over.
    event["Data"]["EventID"] = 10;
    people.resize(1);
    EXPECT_EQ(Run(event, Jpeg(320, 180))["urlManList"].size(), 1u);
}

TEST_F(EventParsersTest, CityParkingNamesItsFilesWithTheStatus) {
    // The file names use the translated words, so the translations are set before the event is
    // handled. In this test Status 1 leads to the key "ivs.TrafficOverLeave".
    n_.translations["CityMotorParking"] = "City parking";
    n_.translations["ivs.TrafficOverLeave"] = "Leave";
    Buffer buffer;
    Json::Value event = Event("CityMotorParking");
    event["Data"]["Name"] = "Lot 4";
    event["Data"]["Status"] = 1;
    // Scene and vehicle picture share one buffer and are found by their own slices.
    event["Data"]["SceneImage"] = buffer.Add(Jpeg(32, 32));
    Json::Value vehicle;
    vehicle["ObjectID"] = 17;
    vehicle["Image"] = buffer.Add(Jpeg(16, 16));
    event["Data"]["Objects"].append(vehicle);
    Json::Value params = Run(event, buffer.bytes);
    for (const char* key : {"url", "urlMotor"}) {
        EXPECT_NE(FileOf(params[key]).filename().string().find("_City parking(Leave)_"), std::string::npos)
            << params[key];
    }
    // With a vehicle listed, its ObjectID of 17 closes the name of the scene file as well.
    EXPECT_NE(FileOf(params["url"]).string().find("_17.jpg"), std::string::npos);
    event["Data"].removeMember("Objects");
    params = Run(event, buffer.bytes);
    // The last six characters are compared, exactly the length of "_0.jpg".
    EXPECT_EQ(FileOf(params["url"]).string().substr(FileOf(params["url"]).string().size() - 6), "_0.jpg")
        << "the picture type ends the name, without an object number";
    // The slices are still in the event but there are no bytes behind them. The URL is left out
    // and the event is sent all the same.
    params = Run(event, {});
    EXPECT_FALSE(params.isMember("url"));
    EXPECT_EQ(params["channel"], 1);
}

TEST_F(EventParsersTest, DeviceTextsInNamesStayInsideTheFolder) {
    Buffer buffer;
    // Separators of both kinds and steps to the parent folder, each of which would lead out of the
    // picture folder if it reached the path unchanged.
    for (const char* name : {"..\\..\\x", "a/b", "../../etc/passwd"}) {
        Json::Value event = Event("CarDrivingInOut");
        event["Data"]["Name"] = name;
        event["Data"]["GlobalScene"] = buffer.Add(Jpeg(16, 16));
        const Json::Value params = Run(event, buffer.bytes);
        ASSERT_TRUE(params.isMember("url")) << name;
        // The parent of the saved file has to be the picture folder itself, so a subfolder made
        // from the name would fail here too.
        EXPECT_EQ(FileOf(params["url"]).parent_path(), pictures_) << name;
    }
    Json::Value coded = Event("TrafficAccident");
    // The time also goes into the file name, so its slashes must not split the path either.
    coded["Time"] = "2019/03/04 12:34:56";
    const Json::Value params = Run(coded, Jpeg(16, 16));
    EXPECT_EQ(FileOf(params["url"]).parent_path(), pictures_) << "a stamp with separators";
}

TEST_F(EventParsersTest, UrlsCarryTheEncodedFullPath) {
    const fs::path folder = folder_ / "x" / "Pic";
    fs::create_directories(folder);
    // The kit is used directly here, without a parser around it, to check the path and URL steps
    // by themselves.
    Avcore::EventParserKit kit(&context_, folder.c_str(), &writer_, false);
    ASSERT_TRUE(kit.Begin("{}"));
    const std::string path = kit.PathOf("a b.jpg");
    EXPECT_EQ(path, (folder / "a b.jpg").string());
    ASSERT_TRUE(kit.StoreUrl("url", path));
    std::string expected = "http://127.0.0.1:8080/";
    for (char c : path) {
        // Just the slash and the space are encoded in the expected text. This holds as long as the
        // temporary folder's path has no other character that a URL must encode.
        expected += c == '/' ? std::string("%2F") : c == ' ' ? std::string("+") : std::string(1, c);
    }
    EXPECT_EQ(kit.Result()["url"], expected);
    // The name alone has 300 characters, so the limit is passed however short the folder is. An
    // empty text tells the caller that there is no usable path.
    EXPECT_EQ(kit.PathOf(std::string(300, 'a')), "") << "a path over 259 characters";
}

TEST_F(EventParsersTest, TrafficCommonCutsVehicleAndPlate) {
    Json::Value event = Event("TrafficOverSpeed");
    event["Data"]["Vehicle"]["BoundingBox"] = Box(0, 0, 4096, 4096);
    event["Data"]["Vehicle"]["ObjectID"] = 5;
    // On a 640 by 360 scene, 2048 grid steps across are 160 pixels and 4096 down are 180. The size
    // differs from the vehicle's 320 by 180, so the two cuts cannot be mistaken for each other.
    event["Data"]["Object"]["BoundingBox"] = Box(4096, 4096, 6144, 8192);
    const Json::Value params = Run(event, Jpeg(640, 360));
    EXPECT_EQ(SizeOf(params["url"]), (std::pair<int, int>{640, 360}));
    EXPECT_EQ(SizeOf(params["urlVehicle"]), (std::pair<int, int>{320, 180}));
    EXPECT_EQ(SizeOf(params["urlNonMotor"]), (std::pair<int, int>{160, 180})) << "the plate cut";
    EXPECT_FALSE(params.isMember("urlPlate"));
}

TEST_F(EventParsersTest, JunctionAsATable) {
    // The car is cut out when the event both allows the cut and states its resolution; with either
    // one missing, the whole scene is the one picture left.
    struct Case {
        bool cutOut;
        bool resolution;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {true, true, {"urlCar", "urlCarPano"}}, {false, true, {"urlCarPano"}}, {true, false, {"urlCarPano"}}};
    const std::vector<uint8_t> scene = Jpeg(3840, 2160);
    for (const Case& c : cases) {
        Buffer buffer;
        Json::Value event = Event("TrafficJunction");
        event["PluginCutOutEnable"] = c.cutOut;
        if (c.resolution) {
            event["Resolution"] = Box(1920, 1080, 0, 0);
            // Box gives four numbers, and shortening the array leaves the width and height, 1920
            // and 1080.
            event["Resolution"].resize(2);
        }
        event["Data"]["SceneImage"] = buffer.Add(scene);
        // This box is in pixels of the stated resolution. The scene is twice as wide and high, so
        // 960 by 540 grows to 1920 by 1080. Read on the 8192 grid, the same box would be only 450
        // pixels wide.
        event["Data"]["Vehicle"]["BoundingBox"] = Box(960, 540, 1920, 1080);
        const Json::Value params = Run(event, buffer.bytes);
        std::vector<std::string> keys;
        // getMemberNames gives the names in sorted order, so the expected lists must be sorted as
        // well: "urlCar" before "urlCarPano".
        for (const std::string& key : params.getMemberNames()) {
            if (key.rfind("url", 0) == 0) {
                keys.push_back(key);
            }
        }
        EXPECT_EQ(keys, c.keys) << c.cutOut << c.resolution;
        if (params.isMember("urlCar")) {
            EXPECT_EQ(SizeOf(params["urlCar"]), (std::pair<int, int>{1920, 1080}));
        }
    }
}

TEST_F(EventParsersTest, JunctionWithANonMotorVehicleRunsOnlyItsSteps) {
    Buffer buffer;
    Json::Value event = Event("TrafficJunction");
    event["PluginCutOutEnable"] = true;
    // The car's scene and box are present on purpose. By the table above they would give
    // urlCarPano, so its absence below is due to the NonMotor part.
    event["Data"]["SceneImage"] = buffer.Add(Jpeg(64, 36));
    event["Data"]["Vehicle"]["BoundingBox"] = Box(0, 0, 100, 100);
    Json::Value& nonMotor = event["Data"]["NonMotor"];
    nonMotor["SceneImage"] = buffer.Add(Jpeg(64, 36));
    nonMotor["FaceSceneImage"] = buffer.Add(Jpeg(32, 32));
    Json::Value first;
    // The first rider has a picture but is marked as having no valid feature, so it is passed
    // over. The two pictures differ in size, and 12 by 20 shows which one was saved.
    first["FeatureValid"] = false;
    first["HumanImage"] = buffer.Add(Jpeg(10, 10));
    Json::Value second;
    second["FeatureValid"] = true;
    second["HumanImage"] = buffer.Add(Jpeg(12, 20));
    nonMotor["RiderList"].append(first);
    nonMotor["RiderList"].append(second);
    const Json::Value params = Run(event, buffer.bytes);
    EXPECT_TRUE(params.isMember("urlNonMotorPano"));
    EXPECT_TRUE(params.isMember("urlNonMotorFacePano"));
    EXPECT_EQ(SizeOf(params["urlNonMotorRider"]), (std::pair<int, int>{12, 20})) << "the second rider";
    EXPECT_FALSE(params.isMember("urlCarPano"));
    EXPECT_FALSE(params.isMember("urlCar"));
}

TEST_F(EventParsersTest, ParkingPedestrianAndObjectCutsAsATable) {
    const std::vector<uint8_t> scene = Jpeg(320, 180);
    Json::Value parking = Event("TrafficParkingB");
    // The box is the same in both runs and only the object type changes. A parking event has its
    // object cut when that is a plate, not when it is a vehicle.
    parking["Data"]["Object"]["ObjectType"] = "Vehicle";
    parking["Data"]["Object"]["BoundingBox"] = Box(0, 0, 4096, 4096);
    Json::Value params = Run(parking, scene);
    EXPECT_TRUE(params.isMember("url"));
    EXPECT_FALSE(params.isMember("urlPlate"));
    parking["Data"]["Object"]["ObjectType"] = "Plate";
    EXPECT_TRUE(Run(parking, scene).isMember("urlPlate"));

    Json::Value walker = Event("TrafficPedestrain");
    walker["Data"]["Vehicle"]["Category"] = "Motor";
    walker["Data"]["Vehicle"]["BoundingBox"] = Box(0, 0, 4096, 4096);
    params = Run(walker, scene);
    EXPECT_TRUE(params.isMember("url"));
    EXPECT_FALSE(params.isMember("urlObject"));
    // The category decides here: a motor vehicle is not cut and a passer-by is.
    walker["Data"]["Vehicle"]["Category"] = "Passerby";
    params = Run(walker, scene);
    // For a pedestrian urlObject is a list, while the thrown object below gives a plain text under
    // the same name. A reader of this member must know which event it came from.
    ASSERT_TRUE(params["urlObject"].isArray());
    EXPECT_EQ(params["urlObject"].size(), 1u);

    Json::Value thrown = Event("TrafficThrow");
    thrown["Data"]["Object"]["BoundingBox"] = Box(0, 0, 4096, 4096);
    params = Run(thrown, scene);
    EXPECT_TRUE(params["urlObject"].isString());
    EXPECT_EQ(SizeOf(params["urlObject"]), (std::pair<int, int>{160, 90}));
}

TEST_F(EventParsersTest, ABoxOutsideTheSceneCutsNothing) {
    Json::Value event = Event("TrafficThrow");
    // All corners lie past 8192, so nothing of the box is left on the scene. The scene's own URL
    // is still sent.
    event["Data"]["Object"]["BoundingBox"] = Box(9000, 9000, 12000, 12000);
    const Json::Value params = Run(event, Jpeg(64, 36));
    EXPECT_TRUE(params.isMember("url"));
    EXPECT_FALSE(params.isMember("urlObject"));
}

}  // namespace
