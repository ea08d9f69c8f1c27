// The alarm-type handlers of the receiver through its worker: vehicles (23), people (533, 618, 574)
// and the scene pictures of traffic alarms (27, 283, 808), with pictures cut out of a real scene.
#include <gtest/gtest.h>

#include <memory>

#include "interfaces/types/SnapEventRecords.h"
#include "media/core/CxImage.h"
#include "media/events/CEventPicReceiver.h"
#include "media/events/tests/EventsHost.h"

namespace {

using EventsTesting::EventsHost;
using EventsTesting::FilesIn;
using EventsTesting::Jpeg;
using namespace Partsdeck;
namespace fs = std::filesystem;

// The boxes in the records run from 0 to 8192 across the picture, whatever its size in pixels. On
// this 320 x 180 scene an edge of 4096 falls at 160 across or 90 down, and 2048 falls at 80
// across. The cut sizes expected below follow from these two numbers, so changing them means
// recalculating those.
constexpr int kSceneWidth = 320;
constexpr int kSceneHeight = 180;

// Each test fills a record, appends its pictures to a Buffer, which writes their place back into
// the record, and passes both to Handle. Handle returns once the worker is done, so the test can
// then compare the events sent and the files in the picture folder.
class AlarmHandlersTest : public EventsHost {
  protected:
    void SetUp() override {
        // A loaded translation table names the object words as a person reads them.
        for (const char* key : {"ivs.MotorVehicle", "ivs.NoMotorVehicle", "ivs.CarBody", "itc.PlateNo",
                                "ivs.Face", "com.Panorama", "com.People", "ivs.Action", "ivs.ANPR"}) {
            // The word is whatever follows the dot, so "ivs.MotorVehicle" becomes "MotorVehicle".
            // Keys outside this list get no translation here, which is why the tests expect raw
            // keys such as "com.No" or "ivs.ElectricBicycle" for them.
            n_.translations[key] = std::string(key).substr(std::string(key).find('.') + 1);
        }
        StartUp();
        receiver_ = std::make_unique<Avcore::CEventPicReceiver>(&context_);
        pictures_ = folder_ / "pictures";
        // A fatal failure here makes gtest skip the test body, so no test waits on a worker that
        // did not start.
        ASSERT_TRUE(receiver_->StartWorker(pictures_.string(), 0));
    }
    // The receiver was given the address of context_, so it is destroyed here, while the host it
    // works on still exists.
    void TearDown() override { receiver_.reset(); }

    // The buffer of one event: pictures appended one after the other.
    struct Buffer {
        std::vector<uint8_t> bytes;
        // The two types are template parameters because the records do not all declare their
        // offset and length fields with the same integer type.
        template <class Offset, class Length>
        void Add(Offset& offset, Length& length, const std::vector<uint8_t>& picture) {
            // The offset must be read before the bytes are inserted. With pictures of 1000 and 400
            // bytes the first gets offset 0 and length 1000, the second offset 1000 and length
            // 400.
            offset = static_cast<Offset>(bytes.size());
            length = static_cast<Length>(picture.size());
            bytes.insert(bytes.end(), picture.begin(), picture.end());
        }
    };
    // The ASSERT lines leave only this helper when they fail. The calling test goes on and then
    // fails on its own expectations as well.
    template <class Record>
    void Handle(int alarmType, Record& record, const Buffer& buffer) {
        ASSERT_EQ(snap_.Deliver(1, alarmType, &record, buffer.bytes), 0);
        // The alarm is handled on the worker, so without this wait the events and files could be
        // read before they are written.
        ASSERT_TRUE(WaitHandled());
    }
    // It expects exactly one event of that name, so a test that delivers twice has to call
    // ClearTexts in between.
    Json::Value OnlyInfo(const std::string& event) {
        const std::vector<Json::Value> events = Events(event);
        EXPECT_EQ(events.size(), 1u) << event;
        // An EXPECT does not stop the function, so the empty case needs its own answer. A null
        // value lets the caller's lookups fail as expectations instead of indexing an empty
        // vector.
        return events.empty() ? Json::Value() : events[0]["info"];
    }
    // The size of the picture a URL of the picture server names, read from the reception folder.
    std::pair<int, int> SizeOf(const Json::Value& url) {
        const std::string text = url.asString();
        CxImage picture;
        // Only the part after the last slash is the file name, so it does not matter whether one
        // or two slashes precede it. Text without a slash is taken whole, because npos + 1 is 0. A
        // picture that does not load gives 0 x 0, which fails the size comparisons.
        if (!picture.Load((pictures_ / text.substr(text.rfind('/') + 1)).c_str(), 3)) {
            return {0, 0};
        }
        return {picture.GetWidth(), picture.GetHeight()};
    }
    bool HasFileWith(const std::string& piece) {
        for (const std::string& name : FilesIn(pictures_)) {
            // This matches anywhere in the name, so "MotorVehicle-Panorama" is also found in
            // "NoMotorVehicle-Panorama". Where both kinds may be in the folder, the piece needs
            // more of the name, such as the channel.
            if (name.find(piece) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<Avcore::CEventPicReceiver> receiver_;
    // The folder the worker writes to, and the one SizeOf, HasFileWith and the file lists read.
    fs::path pictures_;
};

// The base record for alarm 23. Tests change only the fields they are about and rely on the boxes
// being zero until set. Channel 1, object 41 and the time 09:05:07 reappear in the expected file
// names.
std::unique_ptr<SnapTrafficJunctionRecord> Junction() {
    auto record = std::make_unique<SnapTrafficJunctionRecord>();
    record->channel = 1;
    record->time = {2026, 12, 17, 9, 5, 7};
    record->vehicle.objectID = 41;
    record->sceneWidth = kSceneWidth;
    record->sceneHeight = kSceneHeight;
    record->classCode = 3;
    record->drivingDirection = -1;
    return record;
}

// --- vehicles ---

TEST_F(AlarmHandlersTest, NonMotorFlagChoosesTheHandler) {
    // The value 7 shows that every non-zero flag tried counts as non-motor, not just 1.
    for (int flag : {0, 1, 7}) {
        // Without this the second round would find two events and OnlyInfo would fail.
        ClearTexts();
        auto record = Junction();
        record->nonMotorFlag = flag;
        Buffer buffer;
        buffer.Add(record->sceneOffset, record->sceneLength, Jpeg(kSceneWidth, kSceneHeight));
        Handle(23, *record, buffer);
        const Json::Value info = OnlyInfo("TrafficJunction");
        EXPECT_EQ(info.isMember("MotorInfo"), flag == 0) << flag;
        // Since info is const, looking up a missing "NonMotorInfo" gives a null value and adds
        // nothing, and isMember on null is false. The line therefore holds for flag 0 too.
        EXPECT_EQ(info["NonMotorInfo"].isMember("BGPicUrl"), flag != 0) << flag;
        EXPECT_EQ(Events("TrafficJunction")[0]["channel"], 1);
    }
}

TEST_F(AlarmHandlersTest, ClassAliasNamesTheFiles) {
    for (int alias : {4, 5}) {
        ClearTexts();
        auto record = Junction();
        record->classCode = alias;
        Buffer buffer;
        buffer.Add(record->sceneOffset, record->sceneLength, Jpeg(kSceneWidth, kSceneHeight));
        Handle(23, *record, buffer);
        const std::string url = OnlyInfo("TrafficJunction")["MotorInfo"]["BGPicUrl"].asString();
        const std::string word = alias == 5 ? "ANPR" : "MotorVehicle";
        // After the word come the channel 1, the receiver's tag, the object number 41 and the
        // time, with each part padded to two digits: 9, 5, 7 becomes 090507. The leading "//" ties
        // the word to the start of the name, so "NoMotorVehicle" would not pass for
        // "MotorVehicle".
        EXPECT_NE(url.find("//" + word + "-Panorama_1_" + std::to_string(receiver_->Tag()) +
                           "_41_20261217090507.jpg"),
                  std::string::npos)
            << url;
        EXPECT_TRUE(HasFileWith(word + "-Panorama_1_"));
        // The class code changes the word in the file name, while the event's class stays the same
        // for both codes.
        EXPECT_EQ(OnlyInfo("TrafficJunction")["Class"], "Traffic");
    }
}

// A scene that ends early cannot be decoded: the device's bytes are kept as they came, but nothing
// is cut from them (no grey plate under "PrewViewUrl" or "PlateUrl").
TEST_F(AlarmHandlersTest, AHalfSceneGivesNoCutOuts) {
    auto record = Junction();
    record->cutOut = 1;
    record->vehicle.boundingBox[2] = 4096;
    record->vehicle.boundingBox[3] = 4096;
    // The corners become 1000, 2000, 3000 and 4000. None is zero, so the missing plate cannot be
    // put down to the rule that a motor plate box with a zero is not cut.
    for (int k = 0; k < 4; ++k) {
        record->plate.boundingBox[k] = 1000 + k * 1000;
    }
    Buffer buffer;
    buffer.Add(record->sceneOffset, record->sceneLength, EventsTesting::HalfJpeg(kSceneWidth, kSceneHeight));
    Handle(23, *record, buffer);
    const Json::Value motor = OnlyInfo("TrafficJunction")["MotorInfo"];
    EXPECT_TRUE(motor.isMember("BGPicUrl")) << motor;
    EXPECT_FALSE(motor.isMember("PrewViewUrl")) << motor;
    EXPECT_FALSE(motor.isMember("PlateUrl")) << motor;
    EXPECT_EQ(FilesIn(pictures_).size(), 1u) << "the scene alone";
}

TEST_F(AlarmHandlersTest, MotorVehicleCutsAndWords) {
    const fs::path index = folder_ / "carIndex.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadCarIndex opens it. The key 1232019 is the logo index 12, the sub-brand 3 and the
    // year 2019 written one after the other, as set in the record below.
    std::ofstream(index)
        << R"({"1232019": {"CarBrand": "Brand", "CarSubBrand": "Series", "CarYearBrand": "2019"}})";
    receiver_->LoadCarIndex(index.string());
    auto record = Junction();
    record->cutOut = 1;
    record->vehicle.boundingBox[0] = 0;
    record->vehicle.boundingBox[1] = 0;
    record->vehicle.boundingBox[2] = 4096;
    record->vehicle.boundingBox[3] = 4096;
    for (int k = 0; k < 4; ++k) {
        record->plate.boundingBox[k] = 1000 + k * 1000;  // all above 0
    }
    record->vehicle.carLogoIndex = 12;
    record->vehicle.subBrand = 3;
    record->vehicle.brandYear = 2019;
    record->vehicle.mainColor = 0;
    // The two seats carry different values, so the status words expected below show which of them
    // was read.
    record->seats[0] = {1, 2, 2, 2, {}, 1, 1, {}};
    record->seats[1] = {1, 1, 1, 2, {}, 2, 2, {}};
    Buffer buffer;
    buffer.Add(record->sceneOffset, record->sceneLength, Jpeg(kSceneWidth, kSceneHeight));
    Handle(23, *record, buffer);
    const Json::Value motor = OnlyInfo("TrafficJunction")["MotorInfo"];
    // Half of 8192 in both directions gives half of 320 x 180.
    EXPECT_EQ(SizeOf(motor["PrewViewUrl"]), (std::pair<int, int>{160, 90})) << motor;
    // The scene picture of the same kind of record has the number before the time, as
    // ClassAliasNamesTheFiles shows. The two name forms have to be kept apart.
    EXPECT_NE(motor["PrewViewUrl"].asString().find("_20261217090507_41.jpg"), std::string::npos)
        << "the cut preview puts the number last";
    EXPECT_TRUE(motor.isMember("PlateUrl"));
    // The member has to be present as an empty array; a missing member would read as null and not
    // compare equal.
    EXPECT_EQ(motor["AttachmentStatus"], Json::Value(Json::arrayValue));
    EXPECT_EQ(motor["VehicleSign"], "Brand");
    EXPECT_EQ(motor["VehicleSeries"], "Series");
    EXPECT_EQ(motor["BrandYear"], "2019");
    // The logo index is sent as a plain number beside the brand name that was looked up with it.
    EXPECT_EQ(motor["VehicleSignEx"], 12);
    // The second occupant is the driver.
    EXPECT_EQ(motor["SafeBeltStatus"], "com.No");
    EXPECT_EQ(motor["SunShadeStatus"], "Glasses_N");
    EXPECT_EQ(motor["SmokeStatus"], "com.No");
    EXPECT_EQ(motor["CallStatus"], "com.Yes");
    EXPECT_EQ(motor["AnnualInspectionStatus"], "Glasses_N");
}

TEST_F(AlarmHandlersTest, MotorPlateBoxWithAZeroIsNotCutAndAZeroVehicleBoxSendsNothing) {
    auto record = Junction();
    record->cutOut = 1;
    record->vehicle.boundingBox[2] = 100;
    // The first value stays 0, and that alone prevents the plate cut. The vehicle box has a single
    // non-zero value, and the event is still sent.
    record->plate.boundingBox[1] = 100;
    record->plate.boundingBox[2] = 100;
    record->plate.boundingBox[3] = 100;
    Buffer buffer;
    buffer.Add(record->sceneOffset, record->sceneLength, Jpeg(kSceneWidth, kSceneHeight));
    Handle(23, *record, buffer);
    EXPECT_FALSE(OnlyInfo("TrafficJunction")["MotorInfo"].isMember("PlateUrl"));
    EXPECT_FALSE(HasFileWith("PlateNo"));

    ClearTexts();
    auto boxless = Junction();
    boxless->cutOut = 1;
    Handle(23, *boxless, buffer);
    // With cutOut set and all four vehicle box values zero, the event itself is left out, not just
    // the picture.
    EXPECT_TRUE(Events("TrafficJunction").empty());
}

TEST_F(AlarmHandlersTest, NonMotorVehicleAsATable) {
    auto record = Junction();
    record->nonMotorFlag = 1;
    record->cutOut = 1;
    SnapNonMotorBlock& nonMotor = record->nonMotor;
    nonMotor.objectID = 77;
    nonMotor.category = 16;
    nonMotor.colour = 29;
    nonMotor.boundingBox[2] = 8192;
    nonMotor.boundingBox[3] = 8192;
    record->plate.boundingBox[2] = 2048;  // zeros in it do not stop a non-motor plate cut
    record->plate.boundingBox[3] = 8192;
    nonMotor.riderCount = 2;
    // Only the second rider is marked valid, and the sex, colour and helmet words expected below
    // are that rider's. Taking riders[0] without looking at the mark would fail here.
    nonMotor.riders[1].featureValid = 1;
    nonMotor.riders[1].sex = 2;
    nonMotor.riders[1].upperBodyColour = 5;
    nonMotor.riders[1].helmet = 2;
    nonMotor.riders[1].hasHat = 2;
    nonMotor.riders[1].cap = 2;
    std::strcpy(record->plate.text, "A12345");
    Buffer buffer;
    buffer.Add(record->sceneOffset, record->sceneLength, Jpeg(kSceneWidth, kSceneHeight));
    Handle(23, *record, buffer);
    const Json::Value info = OnlyInfo("TrafficJunction");
    const Json::Value& detail = info["NonMotorInfo"];
    EXPECT_EQ(detail["NonMotorType"], "ivs.ElectricBicycle");
    EXPECT_EQ(detail["NonMotorColor"], "Unknown");
    EXPECT_EQ(detail["NumOfCycling"], 2);
    EXPECT_EQ(detail["Sex"], "Female");
    EXPECT_EQ(detail["UpperBodyColor"], "com.RedColor");
    EXPECT_EQ(detail["HelmetStatus"], "Glasses_Y");
    EXPECT_EQ(detail["HatStatus"], "ivs.Helmet");
    EXPECT_EQ(detail["CarPlate"], "A12345");
    EXPECT_EQ(SizeOf(detail["PrewViewUrl"]), (std::pair<int, int>{kSceneWidth, kSceneHeight}));
    // The plate box runs from 0 to 2048 across and over the full height: 2048 / 8192 x 320 is 80,
    // and the height stays 180.
    EXPECT_EQ(SizeOf(detail["CarPlateUrl"]), (std::pair<int, int>{80, 180}));
    // For a non-motor vehicle the number comes from its own block, not from vehicle.objectID,
    // which Junction sets to 41.
    EXPECT_EQ(info["ID"], 77);
    EXPECT_FALSE(detail.isMember("HumanFace")) << "the rider has no face";
}

// --- people ---

std::unique_ptr<SnapHumanTraitRecord> Human() {
    auto record = std::make_unique<SnapHumanTraitRecord>();
    record->channel = 2;
    record->time = {2026, 12, 17, 10, 0, 1};
    record->humanObjectID = 9;
    return record;
}

TEST_F(AlarmHandlersTest, HumanTraitComplianceDecidesWhatIsKept) {
    struct Case {
        int compliance;
        int mode;
        bool kept;
    };
    // With compliance 2 the mode decides: 1 keeps the record and 0 drops it. With compliance 0 the
    // record is kept although its mode is 5.
    for (const Case& c : {Case{2, 1, true}, Case{2, 0, false}, Case{0, 5, true}}) {
        ClearTexts();
        auto record = Human();
        record->alarmCompliance = c.compliance;
        record->compliantMode = c.mode;
        record->compliantCount = 2;
        // The item 2 has a word and 30 has none. An item without a word still takes its place in
        // the list as "Unknown", so the two items give two details.
        record->compliantItems[0] = 2;
        record->compliantItems[1] = 30;
        Buffer buffer;
        buffer.Add(record->humanImageOffset, record->humanImageLength, Jpeg(40, 80));
        Handle(533, *record, buffer);
        ASSERT_EQ(Events("HumanTrait").size(), c.kept ? 1u : 0u) << c.compliance << "/" << c.mode;
        if (c.kept && c.compliance != 0) {
            const Json::Value details = Events("HumanTrait")[0]["info"]["CompliantDetails"];
            ASSERT_EQ(details.size(), 2u);
            EXPECT_EQ(details[0], "Helmet");
            EXPECT_EQ(details[1], "Unknown");
        }
    }
}

TEST_F(AlarmHandlersTest, HumanTraitBodyAndFace) {
    auto record = Human();
    Buffer buffer;
    buffer.Add(record->humanImageOffset, record->humanImageLength, Jpeg(40, 80));
    // The face lies directly behind the body picture, so its offset equals the body picture's
    // length. A handler that ignored the offset would report 40 x 80 for the face.
    buffer.Add(record->faceImageOffset, record->faceImageLength, Jpeg(24, 24));
    Handle(533, *record, buffer);
    Json::Value info = OnlyInfo("HumanTrait");
    for (const char* key :
         {"CoatType", "CoatColor", "TrousersColor", "TrousersType", "HatStatus", "BagStatus", "Sex"}) {
        EXPECT_EQ(info["HumanBody"][key], "Unknown") << key;
    }
    // Here info is not const, so reading a missing key with [] would add it. None of these keys is
    // read that way before this check.
    for (const char* key : {"HasHat", "HasBag", "BackBag", "Age", "CoatTypeData"}) {
        EXPECT_FALSE(info["HumanBody"].isMember(key)) << key;
    }
    EXPECT_EQ(SizeOf(info["HumanBody"]["url"]), (std::pair<int, int>{40, 80}));
    // Without a scene picture the member is still sent, as an empty string.
    EXPECT_EQ(info["BGPicUrl"], "");
    EXPECT_EQ(info["HumanFace"]["Age"], "Unknown");
    EXPECT_EQ(SizeOf(info["HumanFace"]["url"]), (std::pair<int, int>{24, 24}));

    ClearTexts();
    // The record and buffer are reused, so the picture offsets still hold. With these fields set,
    // the numeric "HasBag" appears and the words replace "Unknown".
    record->detectObject = 1;
    record->hasBag = 2;
    record->bag = 3;
    record->coatType = 2;
    record->faceAge = 41;
    Handle(533, *record, buffer);
    info = OnlyInfo("HumanTrait");
    EXPECT_EQ(info["HumanBody"]["BagStatus"], "ivs.HumanPacksack");
    EXPECT_EQ(info["HumanBody"]["HasBag"], 2);
    EXPECT_EQ(info["HumanBody"]["CoatType"], "ivs.ShortSleeve");
    // The age is sent as text here, with "Unknown" for 0. The classroom handler sends it as a
    // number, so its 0 stays 0.
    EXPECT_EQ(info["HumanFace"]["Age"], "41");
}

TEST_F(AlarmHandlersTest, ClassroomFaceBoxOfZerosStillWritesTheCut) {
    auto record = std::make_unique<SnapClassroomRecord>();
    record->channel = 3;
    record->time = {2026, 12, 17, 11, 2, 3};
    record->objectID = 5;
    record->action = 2;
    Buffer buffer;
    buffer.Add(record->sceneOffset, record->sceneLength, Jpeg(kSceneWidth, kSceneHeight));
    Handle(618, *record, buffer);
    const Json::Value info = OnlyInfo("ClassroomBehavior");
    EXPECT_EQ(info["HumanFace"]["Age"], 0);
    EXPECT_EQ(info["ClassroomAction"], "HandsUp");
    EXPECT_TRUE(HasFileWith("ClassroomBehavior-Action_3_"));
    const std::string url = info["HumanFace"]["url"].asString();
    // Searching backwards from position 0 can only match at the start, so this tests that the URL
    // begins with the given text.
    EXPECT_EQ(url.rfind("http://127.0.0.1:8080/ClassroomBehavior-Action_3_", 0), 0u) << url;
    // The size is left open. A width other than 0 shows that the file was written and can be
    // decoded.
    EXPECT_NE(SizeOf(info["HumanFace"]["url"]).first, 0);
}

TEST_F(AlarmHandlersTest, NonMotorDetectionWritesTwoPicturesAndSendsNothing) {
    auto record = std::make_unique<SnapNonMotorDetectionRecord>();
    record->channel = 4;
    record->eventID = 8;
    record->time = {2026, 12, 17, 12, 3, 4};
    Buffer buffer;
    buffer.Add(record->imageOffset, record->imageLength, Jpeg(64, 36));
    // The record is not told where the rider picture lies. These two locals only give Add
    // something to write to.
    int32_t riderOffset = 0;
    int32_t riderLength = 0;
    buffer.Add(riderOffset, riderLength, Jpeg(20, 40));
    Handle(574, *record, buffer);
    // The digits 12348 are the hour 12, minute 3, second 4 and event number 8, written without
    // padding. The next number is the size of the whole buffer, both pictures included.
    const std::string stem =
        "NMD_4_12348_" + std::to_string(buffer.bytes.size()) + "_" + std::to_string(receiver_->Tag());
    EXPECT_EQ(FilesIn(pictures_), (std::vector<std::string>{stem + ".jpg", stem + "_bg.jpg"}));
    EXPECT_TRUE(Events().empty());

    // The offset is still 0, so the scene would end one byte behind the buffer.
    record->imageLength = static_cast<int32_t>(buffer.bytes.size()) + 1;
    Handle(574, *record, buffer);
    EXPECT_EQ(FilesIn(pictures_).size(), 2u) << "a scene past the buffer writes nothing";
}

// --- scene pictures ---

TEST_F(AlarmHandlersTest, VehicleInRouteCutsVehicleAndPlateFromTheScene) {
    auto record = std::make_unique<SnapVehicleInRouteRecord>();
    record->channel = 1;
    record->time = {2026, 12, 17, 13, 4, 5};
    record->vehicle.objectID = 6;
    record->sceneWidth = kSceneWidth;
    record->sceneHeight = kSceneHeight;
    record->cutOut = 1;
    record->vehicle.boundingBox[2] = 4096;
    record->vehicle.boundingBox[3] = 8192;
    // The lower right quarter of the scene: from 160 to 320 across and from 90 to 180 down, hence
    // the 160 x 90 plate below.
    record->plate.boundingBox[0] = 4096;
    record->plate.boundingBox[1] = 4096;
    record->plate.boundingBox[2] = 8192;
    record->plate.boundingBox[3] = 8192;
    Buffer buffer;
    buffer.Add(record->sceneOffset, record->sceneLength, Jpeg(kSceneWidth, kSceneHeight));
    Handle(283, *record, buffer);
    const std::string tail = "_1_" + std::to_string(receiver_->Tag()) + "_6_20261217130405.jpg";
    // The three names share one tail, so the cuts here have the object number before the time,
    // unlike the preview of alarm 23. The list is in name order.
    EXPECT_EQ(FilesIn(pictures_),
              (std::vector<std::string>{"MotorVehicle-CarBody" + tail, "MotorVehicle-Panorama" + tail,
                                        "MotorVehicle-PlateNo" + tail}));
    CxImage plate;
    ASSERT_TRUE(plate.Load((pictures_ / ("MotorVehicle-PlateNo" + tail)).c_str(), 3));
    EXPECT_EQ(plate.GetWidth(), 160);
    EXPECT_EQ(plate.GetHeight(), 90);
    // This alarm leaves only files behind; no event is sent for it.
    EXPECT_TRUE(Events().empty());
}

TEST_F(AlarmHandlersTest, NonMotorRetrogradeWritesNoPlateAndTrafficSceneNeedsItsLength) {
    auto record = std::make_unique<SnapNonMotorRetrogradeRecord>();
    record->channel = 2;
    record->time = {2026, 12, 17, 14, 5, 6};
    record->nonMotor.objectID = 3;
    record->sceneWidth = kSceneWidth;
    record->sceneHeight = kSceneHeight;
    record->cutOut = 1;
    record->nonMotor.boundingBox[2] = 8192;
    record->nonMotor.boundingBox[3] = 8192;
    Buffer buffer;
    buffer.Add(record->sceneOffset, record->sceneLength, Jpeg(kSceneWidth, kSceneHeight));
    Handle(808, *record, buffer);
    EXPECT_TRUE(HasFileWith("NoMotorVehicle-Panorama"));
    EXPECT_TRUE(HasFileWith("NoMotorVehicle-CarBody"));
    EXPECT_FALSE(HasFileWith("PlateNo"));

    auto scene = std::make_unique<SnapTrafficSceneRecord>();
    scene->channel = 5;
    scene->time = {2026, 12, 17, 15, 6, 7};
    Handle(27, *scene, buffer);
    // Channel 5 in the piece matters, since the files of the retrograde alarm, sent with channel
    // 2, are still in the folder and contain "MotorVehicle-Panorama" too.
    EXPECT_FALSE(HasFileWith("MotorVehicle-Panorama_5_")) << "a zero scene length writes nothing";
    scene->sceneLength = static_cast<uint32_t>(buffer.bytes.size());
    Handle(27, *scene, buffer);
    // This name has neither the receiver's tag nor an object number, only the channel and the
    // time.
    EXPECT_TRUE(HasFileWith("MotorVehicle-Panorama_5_20261217150607.jpg"));
}

}  // namespace
