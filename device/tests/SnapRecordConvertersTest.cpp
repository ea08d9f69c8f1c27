// The event records as the consumer receives them: the fields each converter writes from a device
// notification, the drops, the defaults and the lists cut to their room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/tests/SnapManagerFixture.h"

namespace {

using SnapTesting::Delivery;

// Each test pushes a JSON notification through carrier_.Notify and then reads what consumer_
// recorded, either as raw bytes at an offset (At) or through the record type (ConvertTo). The
// literal offsets and sizes matter: a read through the type moves along with the struct, so only
// the literals notice a shifted layout.
class SnapRecordConvertersTest : public SnapTesting::CSnapManagerTest {
  protected:
    // The base fixture has to be set up before StartUp and Attach can use it. Convert passes
    // Notify the same 1 that is given to Attach here.
    void SetUp() override {
        CSnapManagerTest::SetUp();
        StartUp("Protocol2");
        Attach(consumer_, 1);
    }

    // Converts one event; the delivery, or null when the event was dropped.
    const Delivery* Convert(const std::string& code, const std::string& data, const std::string& info = "") {
        // Clearing first makes an empty list afterwards mean that this event was dropped. It also
        // ends the life of the previous delivery, so a pointer returned by Convert must not be
        // used after the next call.
        consumer_.deliveries_.clear();
        // Both texts are pasted in as raw JSON. A non-empty info stands in front of PicID and so
        // must end with a comma, as in "PictureType": 2, while data must be one complete value.
        carrier_.Notify(1,
                        R"({"params": {"info": {)" + info + R"("PicID": 1, "Events": [{"Code": ")" + code +
                            R"(", "Data": )" + data + "}]}}}",
                        picture_);
        // The list is examined as soon as Notify returns, so a delivery has to arrive within that
        // call to be seen here.
        return consumer_.deliveries_.empty() ? nullptr : &consumer_.deliveries_.back();
    }

    // For events that must be delivered: a drop fails the test. The caller owns the returned
    // record, so unlike the pointer from Convert it outlives the next event.
    template <class Record>
    std::unique_ptr<Record> ConvertTo(const std::string& code, const std::string& data,
                                      const std::string& info = "") {
        const Delivery* delivery = Convert(code, data, info);
        EXPECT_NE(delivery, nullptr) << code << " " << data;
        if (delivery == nullptr) {
            // EXPECT_NE only records the failure and goes on, and the fatal ASSERT form cannot be
            // used in a function that returns a value. A value-initialised record lets the
            // caller's checks run without dereferencing null.
            return std::make_unique<Record>();
        }
        // The last index names the same delivery that Convert returned through back().
        return consumer_.As<Record>(consumer_.deliveries_.size() - 1);
    }

    // A field read at a byte offset, as the consumer's copy holds it.
    template <typename T>
    static T At(const Delivery& delivery, size_t offset) {
        T value{};
        EXPECT_LE(offset + sizeof(T), delivery.bytes.size());
        // The bytes are copied, not read through a cast pointer, because a byte buffer promises no
        // alignment for T. T must be trivially copyable.
        std::memcpy(&value, delivery.bytes.data() + offset, sizeof(T));
        return value;
    }

    SnapTesting::Consumer consumer_;
};

// For ObjectDetect the modes 1 and 3 drop the event, while 2 or no mode lets it through. Class
// becomes a number, and ClassAlias refines it for Traffic alone: RoadMonitor gives 4, Gate gives 5
// and no alias gives 3, but class Gate with alias RoadMonitor stays 2. A Class that is not a
// string is still delivered, with code 0.
TEST_F(SnapRecordConvertersTest, TrafficClassRuleDropsAndCodes) {
    struct Case {
        const char* data;
        bool delivered;
        uint32_t detectMode;
        int32_t classCode;
    };
    for (const Case& c : {Case{R"({"Class": "ObjectDetect", "DetectMode": 3})", false, 0, 0},
                          Case{R"({"Class": "ObjectDetect", "DetectMode": 1})", false, 0, 0},
                          Case{R"({"Class": "ObjectDetect", "DetectMode": 2})", true, 2, 1},
                          Case{R"({"Class": "ObjectDetect"})", true, 0, 1},
                          Case{R"({"Class": "Traffic", "ClassAlias": "RoadMonitor"})", true, 0, 4},
                          Case{R"({"Class": "Traffic", "ClassAlias": "Gate"})", true, 0, 5},
                          Case{R"({"Class": "Traffic"})", true, 0, 3},
                          Case{R"({"Class": "Gate", "ClassAlias": "RoadMonitor"})", true, 0, 2},
                          Case{R"({"Class": 4})", true, 0, 0}}) {
        const Delivery* delivery = Convert("TrafficJunction", c.data);
        ASSERT_EQ(delivery != nullptr, c.delivered) << c.data;
        // The assertion above has matched the result with the table, so a null here is an expected
        // drop with no fields to read.
        if (delivery == nullptr) {
            continue;
        }
        EXPECT_EQ(delivery->alarmType, 23);
        // This pins the size of the whole record, so a field added or resized anywhere in it shows
        // up even if no test reads that field.
        EXPECT_EQ(delivery->bytes.size(), 25960u);
        EXPECT_EQ(At<uint32_t>(*delivery, 132), c.detectMode) << c.data;
        EXPECT_EQ(At<int32_t>(*delivery, 23956), c.classCode) << c.data;
    }
}

TEST_F(SnapRecordConvertersTest, TrafficJunctionFieldsAtTheirOffsets) {
    // The first event leaves most fields out to show the defaults, and it is read by offset. The
    // second one fills them and is read through the record type.
    const Delivery* plain =
        Convert("TrafficJunction", R"({"Object": {"Text": "A12345"}, "SceneImage":
        {"Offset": 10, "Length": 2}})",
                R"("PluginCutOutEnable": false, "Channel": 2, "Resolution": [1920, 1080], )");
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(plain, nullptr);
    // 65793 is 0x010101, so a missing plate colour differs from 0. The offset is 192 + 228: the
    // plate part starts at 192 and its text follows the colour at 232.
    EXPECT_EQ(At<uint32_t>(*plain, 420), 65793u) << "a plate without a colour";
    EXPECT_EQ(At<int32_t>(*plain, 23952), 0) << "cut-out off";
    EXPECT_EQ(At<int32_t>(*plain, 8272), 0) << "no non-motor vehicle";
    // The default is -1 and not 0, so an absent direction can be told from a sent 0.
    EXPECT_EQ(At<int32_t>(*plain, 23960), -1) << "no driving direction";
    EXPECT_EQ(At<int32_t>(*plain, 0), 2);
    // The event code is stored as a terminated text right after the four-byte channel, so building
    // a string from the pointer stops at its end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain->bytes.data()) + 4), "TrafficJunction");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain->bytes.data()) + 192 + 232), "A12345");
    EXPECT_EQ(At<uint32_t>(*plain, 23888), 10u);
    EXPECT_EQ(At<uint32_t>(*plain, 23892), 2u);
    EXPECT_EQ(At<uint16_t>(*plain, 1928), 1920);
    EXPECT_EQ(At<uint16_t>(*plain, 1930), 1080);

    auto record = ConvertTo<Partsdeck::SnapTrafficJunctionRecord>("TrafficJunction", R"({
        "Object": {"MainColor": [255, 0, 128], "Province": "North"},
        "Vehicle": {"MainColor": [1, 2], "CarLogoIndex": 70000, "Category": "Car", "Text": "not read"},
        "JunctionDirection": "abcdefghijklmnopqrst", "CarDrivingDirection": 1,
        "CommInfo": {"Seat": [{"Type": "Main", "Status": ["Smoking", "NotCalling"], "SafeBelt": "WithSafeBelt"},
                              {"Status": ["Calling", "Other", "NotSmoking", "CallingUnknown"]}],
                     "Attachment": [{"Type": "Pendant"}, {"Type": "Danger"}, {"Type": "Nothing"}],
                     "AnnualInspection": [{}, {}], "Country": "CN"},
        "NonMotor": {"Category": "VanTricycle", "Color": "Sliver"}})");
    // The first colour element goes into the lowest byte: 255 + 0 * 256 + 128 * 65536 = 8388863.
    EXPECT_EQ(record->plate.mainColor, 8388863u);
    EXPECT_STREQ(record->plate.province, "North");
    // A list of two is accepted and packed the same way: 1 + 2 * 256 = 0x0201.
    EXPECT_EQ(record->vehicle.mainColor, 0x0201u);
    // The field keeps the low 16 bits, so 70000 arrives as 4464.
    EXPECT_EQ(record->vehicle.carLogoIndex, 70000 & 0xFFFF);
    EXPECT_STREQ(record->vehicle.category, "Car");
    EXPECT_STREQ(record->vehicle.text, "") << "a vehicle has no text";
    // Twenty letters are cut to fifteen, and the text is still terminated.
    EXPECT_STREQ(record->junctionDirection, "abcdefghijklmno");
    EXPECT_EQ(record->drivingDirection, 1);
    // The described flag marks the seats that were in the list; seats[2] below has none and stays
    // 0.
    EXPECT_EQ(record->seats[0].described, 1);
    EXPECT_EQ(record->seats[0].type, 1);
    // Each status has three values: 2 for the plain word, 1 for the Not form and 0 for unknown.
    // Smoking therefore gives 2 and NotCalling gives 1.
    EXPECT_EQ(record->seats[0].smoking, 2);
    EXPECT_EQ(record->seats[0].calling, 1);
    EXPECT_EQ(record->seats[0].safeBelt, 1);
    EXPECT_EQ(record->seats[1].described, 1);
    EXPECT_EQ(record->seats[1].type, 0);
    EXPECT_EQ(record->seats[1].smoking, 1);
    // The words are applied in list order: Calling sets the state, then CallingUnknown resets it
    // to 0. The word Other in between changes nothing.
    EXPECT_EQ(record->seats[1].calling, 0) << "a later word overrides";
    EXPECT_EQ(record->seats[2].described, 0);
    // An entry with an unknown type still takes a slot and counts, with type 0, so the positions
    // match those in the JSON.
    EXPECT_EQ(record->attachmentCount, 3);
    EXPECT_EQ(record->attachments[0].type, 2);
    EXPECT_EQ(record->attachments[1].type, 4);
    EXPECT_EQ(record->attachments[2].type, 0);
    // Two empty objects give 2: entries are counted even when they hold no fields.
    EXPECT_EQ(record->annualInspectionCount, 2);
    EXPECT_STREQ(record->country, "CN");
    EXPECT_EQ(record->nonMotorFlag, 1);
    EXPECT_EQ(record->nonMotor.category, 13);
    // The colour word is matched as spelled in the event, Sliver, and gives 12.
    EXPECT_EQ(record->nonMotor.colour, 12);
    EXPECT_EQ(record->listCount, 0);
    EXPECT_EQ(record->list, nullptr);
}

TEST_F(SnapRecordConvertersTest, VehicleInRouteAndListsCutToTheirRoom) {
    const Delivery* route = Convert("TrafficVehicleInRoute", R"({"Object": {"ObjectID": 5}})",
                                    R"("PluginCutOutEnable": false, )");
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->alarmType, 283);
    EXPECT_EQ(route->bytes.size(), 7544u);
    // The object part starts at 184 in this record and at 192 in the junction record, with the
    // colour 228 bytes into both. Without a colour it stays 0 here, where the junction record gets
    // 65793.
    EXPECT_EQ(At<uint32_t>(*route, 184 + 228), 0u) << "no plate colour default here";
    EXPECT_EQ(At<uint8_t>(*route, 4672), 0);
    EXPECT_EQ(At<uint32_t>(*route, 184), 5u);

    // Twelve entries are more than either list has room for. The same text serves as seats and as
    // attachments, since the attachments are checked by their count alone.
    std::string seats;
    for (int i = 0; i < 12; ++i) {
        seats += std::string(i == 0 ? "" : ", ") + R"({"Type": "Slave"})";
    }
    auto junction = ConvertTo<Partsdeck::SnapTrafficJunctionRecord>(
        "TrafficJunction", R"({"CommInfo": {"Seat": [)" + seats + R"(], "Attachment": [)" + seats + "]}}");
    EXPECT_EQ(junction->attachmentCount, 8);
    // The eighth seat is checked directly: type 2 comes from Slave, so the seats were filled up to
    // this slot.
    EXPECT_EQ(junction->seats[7].type, 2);
}

TEST_F(SnapRecordConvertersTest, FaceRecognitionCandidatesAndFace) {
    // An empty array and a value that is no array both give no candidates. The Face defaults
    // depend on the object being present: without Face nation and frequency stay 0, with an empty
    // one they become 2 and -1.
    auto empty = ConvertTo<Partsdeck::SnapFaceRecognitionRecord>("FaceRecognition", R"({"Candidates": []})");
    EXPECT_EQ(empty->candidateCount, 0);
    EXPECT_EQ(empty->nation, 0) << "no Face";
    EXPECT_EQ(empty->frequency, 0);
    auto object = ConvertTo<Partsdeck::SnapFaceRecognitionRecord>("FaceRecognition",
                                                                  R"({"Candidates": {"a": 1}, "Face": {}})");
    EXPECT_EQ(object->candidateCount, 0);
    EXPECT_EQ(object->nation, 2) << "an empty Face";
    EXPECT_EQ(object->frequency, -1);

    const std::string longText(300, 'g');
    auto record = ConvertTo<Partsdeck::SnapFaceRecognitionRecord>("FaceRecognition", R"({
        "Name": "Gate face", "Object": {"ObjectID": 9, "Image": {"Offset": 3, "Length": 4}},
        "Face": {"Sex": "Male", "Feature": ["SunGlasses", "Smile", "x"], "Nation": 1, "Frequency": 3},
        "Candidates": [
            {"Similarity": 92, "Person": {"Sex": "Male", "Birthday": "1985-07-21", "GroupName": "Staff list",
             "UID": "0123456789abcdef0123456789abcdefXYZ", "CertificateType": "IC", "Type": "VIP",
             "Image": [{"Offset": 1, "Length": 2}, {"Offset": 3, "Length": 4}]}},
            {"Person": {"Sex": "Female", "Birthday": "19850721", "GroupName": ")" + longText +
                                                                                         R"(",
             "CertificateType": 2}}]})");
    // The reference points into the consumer's list, so it is valid only until the next conversion
    // clears that list, which happens for the crowded event below.
    const Delivery& delivery = consumer_.deliveries_.back();
    EXPECT_EQ(delivery.alarmType, 279);
    EXPECT_EQ(delivery.bytes.size(), sizeof(Partsdeck::SnapFaceRecognitionRecord));
    EXPECT_STREQ(record->name, "Gate face");
    EXPECT_EQ(record->objectID, 9u);
    EXPECT_EQ(record->faceImageOffset, 3);
    // The same word is read by two vocabularies: Male gives 0 in Face but 1 in a candidate's
    // Person, as checked below.
    EXPECT_EQ(record->sex, 0) << "the face knows only Man and Woman";
    EXPECT_EQ(record->featureCount, 3u);
    EXPECT_EQ(record->features[0], 14);
    EXPECT_EQ(record->features[1], 2);
    // The unknown feature x is kept as 0 and counted, so three words give a count of 3.
    EXPECT_EQ(record->features[2], 0);
    EXPECT_EQ(record->nation, 1);
    EXPECT_EQ(record->frequency, 3);
    // Fatal, because the checks below rely on both candidates being there.
    ASSERT_EQ(record->candidateCount, 2);
    const Partsdeck::SnapFaceCandidate& first = record->candidates[0];
    EXPECT_EQ(first.sex, 1);
    EXPECT_EQ(record->candidates[1].sex, 2);
    EXPECT_EQ(first.birthYear, 1985);
    EXPECT_EQ(first.birthMonth, 7);
    EXPECT_EQ(first.birthDay, 21);
    // The date is split at its dashes, so 1985-07-21 gives 1985, 7 and 21, while 19850721 leaves
    // the year 0.
    EXPECT_EQ(record->candidates[1].birthYear, 0) << "a birthday without '-'";
    EXPECT_EQ(first.similarity, 92);
    EXPECT_EQ(first.type, 4);
    EXPECT_EQ(first.certificateType, 1);
    // Only the word form is understood: IC gives 1, but the number 2 is not taken over as a code.
    EXPECT_EQ(record->candidates[1].certificateType, 0);
    EXPECT_EQ(first.pictureCount, 2);
    EXPECT_EQ(first.pictures[1].length, 4);
    // The 35 characters are cut to 32, which fill the field completely and leave no terminator.
    // The field must be read with its size and not as a C string.
    EXPECT_EQ(std::string(first.uid, sizeof(first.uid)), "0123456789abcdef0123456789abcdef");
    // Group names have no fixed field in the record, so they are read from the delivery. Each size
    // counts the terminator: the ten characters of Staff list give 11, and 300 letters cut to 254
    // give 255.
    ASSERT_EQ(delivery.groupNames.size(), 2u);
    EXPECT_EQ(delivery.groupNames[0], "Staff list");
    EXPECT_EQ(delivery.groupNameSizes[0], 11);
    EXPECT_EQ(delivery.groupNames[1], std::string(254, 'g')) << "a heap text is cut to 254 bytes";
    EXPECT_EQ(delivery.groupNameSizes[1], 255);
    EXPECT_EQ(first.comment, nullptr);

    // Sixty candidates against room for fifty: the list is cut and the event is still delivered.
    std::string many;
    for (int i = 0; i < 60; ++i) {
        many += std::string(i == 0 ? "" : ", ") + R"({"Person": {"GroupName": "g"}})";
    }
    auto crowded = ConvertTo<Partsdeck::SnapFaceRecognitionRecord>("FaceRecognition",
                                                                   R"({"Candidates": [)" + many + "]}");
    EXPECT_EQ(crowded->candidateCount, 50);
}

// Sex, age, features and the like are read only with PictureType 2. A missing type acts like 0,
// and then the object ID still arrives but RelativeID does not. Nation becomes 2 even though the
// event says 5, so the default is written whether or not the attributes are read.
TEST_F(SnapRecordConvertersTest, FaceDetectionAttributesOnlyForFacePictures) {
    const std::string data = R"({"Object": {"ObjectID": 4, "RelativeID": 8}, "Sex": "Man", "Age": 30,
        "Feature": ["SunGlasses", "Smile", "x"], "Eye": 1, "Nation": 5})";
    for (const char* info : {"", R"("PictureType": 0, )"}) {
        auto record = ConvertTo<Partsdeck::SnapFaceDetectionRecord>("FaceDetection", data, info);
        EXPECT_EQ(record->pictureType, 0);
        EXPECT_EQ(record->objectID, 4u);
        EXPECT_EQ(record->sex, 0) << info;
        EXPECT_EQ(record->relativeID, 0u);
        EXPECT_EQ(record->nation, 2) << "the default";
    }
    auto face = ConvertTo<Partsdeck::SnapFaceDetectionRecord>("FaceDetection", data, R"("PictureType": 2, )");
    EXPECT_EQ(consumer_.deliveries_.back().bytes.size(), 4064u);
    EXPECT_EQ(face->pictureType, 2);
    EXPECT_EQ(face->relativeID, 8u);
    EXPECT_EQ(face->sex, 1);
    EXPECT_EQ(face->age, 30u);
    EXPECT_EQ(face->featureCount, 3u);
    EXPECT_EQ(face->features[0], 14);
    EXPECT_EQ(face->features[2], 0);
    EXPECT_EQ(face->eye, 1u);
    EXPECT_EQ(face->nation, 5);
    // RelativeID comes from Object, so it stays 0 for a face picture that has no Object.
    auto noObject =
        ConvertTo<Partsdeck::SnapFaceDetectionRecord>("FaceDetection", "{}", R"("PictureType": 2, )");
    EXPECT_EQ(noObject->relativeID, 0u);
}

// Two limits act together. The count is NumOfCycling held between 0 and 16, whatever the list
// holds, and the riders filled are the smaller of that count and the list length. So a count of 3
// with one rider reports 3 but fills one, and 40 with twenty riders gives 16 for both. A negative
// count gives 0 and no rider is read.
TEST_F(SnapRecordConvertersTest, NonMotorRidersFollowTheirCount) {
    const std::string rider = R"({"FeatureValid": true, "Sex": "Male", "Age": 30, "Emotion": "Smile"})";
    struct Case {
        const char* count;
        int riders;  // riders in the list
        uint32_t expectedCount;
        int filled;
    };
    for (const Case& c :
         {Case{"2", 3, 2, 2}, Case{"3", 1, 3, 1}, Case{"40", 20, 16, 16}, Case{"-2", 1, 0, 0}}) {
        std::string list;
        for (int i = 0; i < c.riders; ++i) {
            list += (i == 0 ? "" : ", ") + rider;
        }
        auto record = ConvertTo<Partsdeck::SnapNonMotorRetrogradeRecord>(
            "TrafficNonMotorRetrograde", std::string(R"({"NonMotor": {"NumOfCycling": )") + c.count +
                                             R"(, "RiderList": [)" + list + "]}}");
        EXPECT_EQ(record->nonMotor.riderCount, c.expectedCount) << c.count;
        // All sixteen slots are checked, so a rider written past the filled ones is noticed too.
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(record->nonMotor.riders[k].featureValid, k < c.filled ? 1 : 0)
                << c.count << " rider " << k;
        }
        EXPECT_EQ(record->nonMotor.riders[0].emotion, c.filled > 0 ? 2 : 0);
    }
    // An event without NonMotor is delivered all the same, with its flag at 0.
    auto none = ConvertTo<Partsdeck::SnapNonMotorRetrogradeRecord>("TrafficNonMotorRetrograde", "{}");
    EXPECT_EQ(consumer_.deliveries_.back().bytes.size(), 18952u);
    EXPECT_EQ(none->nonMotorFlag, 0);

    auto face =
        ConvertTo<Partsdeck::SnapNonMotorRetrogradeRecord>("TrafficNonMotorRetrograde", R"({"NonMotor": {
        "NumOfCycling": 1, "Category": "VanTricycle", "Color": "Other",
        "RiderList": [{"FeatureValid": false, "Sex": "Male", "Cap": 1,
                       "FaceAttributes": {"Sex": "Female", "Emotion": "Smile", "Age": 20},
                       "FaceImage": {"Offset": 7, "Length": 8}, "HumanRect": {"BoundingBox": [1, 2, 3, 4]}}]}})");
    // FeatureValid false switches off only the rider's own attributes, so Sex and Cap stay 0. The
    // face attributes, the face image and the body rectangle are read regardless.
    const Partsdeck::SnapRider& onlyFace = face->nonMotor.riders[0];
    EXPECT_EQ(onlyFace.featureValid, 0);
    EXPECT_EQ(onlyFace.sex, 0);
    EXPECT_EQ(onlyFace.cap, 0u);
    EXPECT_EQ(onlyFace.hasFaceAttributes, 1);
    EXPECT_EQ(onlyFace.faceSex, 2);
    EXPECT_EQ(onlyFace.faceEmotion, 2);
    EXPECT_EQ(onlyFace.faceAge, 20u);
    EXPECT_EQ(onlyFace.hasFaceImage, 1);
    EXPECT_EQ(onlyFace.faceImageLength, 8u);
    EXPECT_EQ(onlyFace.humanBoundingBox[3], 4);
    EXPECT_EQ(face->nonMotor.category, 13);
    EXPECT_EQ(face->nonMotor.colour, 0);
}

// This event has its own category words: VanTricycle gives 0 here but 13 inside a NonMotor object,
// while CoachMotorcycle gives 12. The numeric Mask 2 is not taken for Wear and gives 0.
TEST_F(SnapRecordConvertersTest, NonMotorDetectionWords) {
    struct Case {
        const char* data;
        int32_t mask;
        int32_t category;
        int32_t colour;
    };
    for (const Case& c :
         {Case{R"({"Mask": "Unwear", "Category": "VanTricycle", "NonMotorColor": "Sliver"})", 1, 0, 12},
          Case{R"({"Mask": "Wear", "Category": "CoachMotorcycle", "NonMotorColor": "Nope"})", 2, 12, 0},
          Case{R"({"Mask": 2, "Category": "Bicycle"})", 0, 4, 0}}) {
        auto record = ConvertTo<Partsdeck::SnapNonMotorDetectionRecord>("NonMotorDetect", c.data);
        EXPECT_EQ(consumer_.deliveries_.back().alarmType, 574);
        EXPECT_EQ(record->mask, c.mask) << c.data;
        EXPECT_EQ(record->category, c.category) << c.data;
        EXPECT_EQ(record->colour, c.colour) << c.data;
    }
    // Offset and length are written as a pair or not at all, so the valid offset 5 is given up
    // because the length is the string "6". The rider count needs no rider list here.
    auto picture = ConvertTo<Partsdeck::SnapNonMotorDetectionRecord>(
        "NonMotorDetect", R"({"Image": {"Offset": 5, "Length": "6"}, "NumOfCycling": 2})");
    EXPECT_EQ(picture->imageOffset, 0) << "a length that is no integer writes neither field";
    EXPECT_EQ(picture->riderCount, 2);
}

TEST_F(SnapRecordConvertersTest, HumanTraitClassDropAndFields) {
    // Convert is used directly, because ConvertTo would report the expected drop as a failure.
    EXPECT_EQ(Convert("HumanTrait", R"({"Class": "ObjectDetect", "DetectMode": 1})"), nullptr);
    struct Case {
        const char* data;
        uint32_t classNumber;
    };
    // The class numbers differ from those of the junction record: ObjectDetect is 39 here and 1
    // there. An unknown class does not drop the event but gives 0.
    for (const Case& c : {Case{R"({"Class": "ObjectDetect", "DetectMode": 0})", 39},
                          Case{R"({"Class": "NumberStatPlan"})", 45}, Case{R"({"Class": "Traffic"})", 6},
                          Case{R"({"Class": "NoSuchClass"})", 0}}) {
        auto record = ConvertTo<Partsdeck::SnapHumanTraitRecord>("HumanTrait", c.data);
        EXPECT_EQ(record->classNumber, c.classNumber) << c.data;
        EXPECT_EQ(record->detectMode, 0u);
    }
    auto record = ConvertTo<Partsdeck::SnapHumanTraitRecord>("HumanTrait", R"({"DetectObject": 0,
        "CompliantDetails": ["Helmet", "Vest", "x"], "HumanImage": {"Offset": 4, "Length": "9"},
        "SceneImage": {"Offset": 4, "Length": 9}, "HumanAttributes": {"Sex": "Male", "CoatColor": "Red"},
        "FaceAttributes": {"Sex": "Male", "Feature": ["Smile"], "ObjectID": 3}})");
    EXPECT_EQ(consumer_.deliveries_.back().bytes.size(), 1256u);
    // A sent 0 arrives as 1, which keeps it apart from an absent DetectObject; that one stays 0,
    // as the last check shows.
    EXPECT_EQ(record->detectObject, 1);
    EXPECT_EQ(record->compliantCount, 3);
    EXPECT_EQ(record->compliantItems[0], 2);
    EXPECT_EQ(record->compliantItems[1], 3);
    EXPECT_EQ(record->compliantItems[2], 0);
    // The length "9" is a string, so the human image keeps neither field, while the scene image
    // with the integer 9 is written.
    EXPECT_EQ(record->humanImageOffset, 0);
    EXPECT_EQ(record->humanImageLength, 0);
    EXPECT_EQ(record->sceneLength, 9);
    EXPECT_EQ(record->sex, 1);
    EXPECT_EQ(record->coatColour, 5);
    // Male is known to HumanAttributes, which give 1 above, but not to FaceAttributes, which give
    // 0.
    EXPECT_EQ(record->faceSex, 0);
    EXPECT_EQ(record->featureCount, 1u);
    EXPECT_EQ(record->faceObjectID, 3u);
    auto absent = ConvertTo<Partsdeck::SnapHumanTraitRecord>("HumanTrait", "{}");
    EXPECT_EQ(absent->detectObject, 0);
}

// Eye and Nation are stored plus one, so 0 becomes 1 and 2 becomes 3, and a stored 0 means the
// value was absent. Glass is stored as it comes: 0 stays 0.
TEST_F(SnapRecordConvertersTest, ClassroomCountsStatesFromOne) {
    auto record = ConvertTo<Partsdeck::SnapClassroomRecord>("ClassroomBehavior", R"({"Action": "HandsUp",
        "FaceAttributes": {"Eye": 0, "Nation": 2, "Glass": 0, "Emotion": "Calmness", "Sex": "Woman"},
        "SceneImage": {"Offset": 1, "Length": 2, "Width": 3, "Height": 4}})",
                                                            R"("Channel": 2.9, )");
    EXPECT_EQ(consumer_.deliveries_.back().bytes.size(), 1728u);
    // A fractional channel is truncated, not rounded: 2.9 gives 2.
    EXPECT_EQ(record->channel, 2);
    EXPECT_EQ(record->action, 2);
    EXPECT_EQ(record->eye, 1u);
    EXPECT_EQ(record->nation, 3u);
    EXPECT_EQ(record->glass, 0u);
    EXPECT_EQ(record->mouth, 0u) << "absent: no plus one";
    EXPECT_EQ(record->emotion, 13);
    EXPECT_EQ(record->sex, 2);
    EXPECT_EQ(record->sceneHeight, 4u);
    // Normal gives 0, the same as no emotion at all, while Calmness above gives 13.
    auto normal = ConvertTo<Partsdeck::SnapClassroomRecord>("ClassroomBehavior",
                                                            R"({"FaceAttributes": {"Emotion": "Normal"}})");
    EXPECT_EQ(normal->emotion, 0);
}

}  // namespace
