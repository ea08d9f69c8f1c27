/*
 * Checks a simulated camera's splicing through JSON-RPC requests: taking overlapping pictures,
 * reporting the parameters for joining them, and keeping uploaded maps. SetUp installs the camera
 * and logs in, and the requests then go through CallEx, which separates a reply's JSON from its
 * binary part. Splice and DeviceFile build on it, the latter reading pictures and maps back as
 * device files. Order matters: a picture exists only after genAVSAutoFTPicture, and a map's file
 * name depends on its place among the uploads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <json/json.h>

#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/wirelink/tests/SimFixture.h"

namespace {

// Two views of 320 columns sharing 180 join to 320 + 320 - 180 = 460. "sensors" counts the
// panorama's pictures, three here, while the splice itself uses two.
const char* kTwoSensorCamera = R"({"devices": [{
  "address": "10.0.0.5", "port": 37777, "channels": 1,
  "users": [{"name": "admin", "password": "secret1"}],
  "splice": {"channel": 0, "width": 320, "height": 96, "overlap": 180, "sensors": 3}
}]})";

// A two-sensor camera (kept maps are named "/SpliceFile_<channel>_<n>")'s splice answers, its pictures and the maps it keeps.
class WirelinkSpliceTest : public WirelinkTesting::SimFixture {
  protected:
    // The base goes first, then the camera replaces its devices, and the login comes last because
    // its user is defined in that text. If an ASSERT fails here, GoogleTest skips the test body.
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_EQ(WIRELINK_Sim_SetDevicesText(kTwoSensorCamera), 1);
        login_ = LoginAdmin();
        ASSERT_GT(login_, 0);
    }
    // The reply, with its binary part in `binary`; null when the call failed.
    Json::Value CallEx(const std::string& request, std::vector<uint8_t>& binary,
                       const std::vector<uint8_t>& data = {}) {
        // Only pointers to the request and the attachment are stored, so both must stay alive
        // until the call returns.
        WirelinkApi::TransmitExIn in{};
        in.size = sizeof(in);
        in.type = 1;
        in.request = request.c_str();
        in.requestLength = static_cast<int32_t>(request.size());
        in.attachment = data.empty() ? nullptr : data.data();
        in.attachmentLength = static_cast<int32_t>(data.size());
        std::vector<uint8_t> buffer(1 << 20);
        WirelinkApi::TransmitExOut out{};
        out.size = sizeof(out);
        out.buffer = buffer.data();
        out.bufferSize = static_cast<int32_t>(buffer.size());
        if (WIRELINK_TransmitInfoForWebEx(login_, &in, &out, 1000) == 0) {
            // Looking up "result" in a null value and reading it as a bool gives false, so callers
            // see a failed call as a refusal. The binary argument keeps its earlier content.
            return Json::Value();
        }
        Json::Value reply;
        Json::Reader().parse(std::string(reinterpret_cast<char*>(buffer.data()), out.textLength), reply);
        // The buffer holds the text and the binary back to back. With 60 bytes of text and 3
        // attached, the text is bytes 0 to 59 and the attachment 60 to 62.
        binary.assign(buffer.begin() + out.textLength, buffer.begin() + out.textLength + out.attachmentLength);
        return reply;
    }
    // The pieces join into one request: "getSpliceCaps" becomes
    // {"method":"MultiVideo.getSpliceCaps","params":{"Channel":0}}. Any binary part is dropped.
    Json::Value Splice(const std::string& call, int channel = 0) {
        std::vector<uint8_t> binary;
        return CallEx(R"({"method":"MultiVideo.)" + call + R"(","params":{"Channel":)" + std::to_string(channel) + "}}",
                      binary);
    }
    // A device file through the file service.
    std::vector<uint8_t> DeviceFile(const std::string& name, bool& found) {
        // Takes two requests: the first returns an object number, which the download must carry.
        // The second one's attachment is the file.
        std::vector<uint8_t> bytes;
        const int object = CallEx(R"({"method":"FileManager.factory.instance","params":null})", bytes)["result"].asInt();
        found = CallEx(R"({"method":"FileManager.downloadFile","params":{"fileName":")" + name + R"("},"object":)" +
                           std::to_string(object) + "}",
                       bytes)["result"]
                    .asBool();
        return bytes;
    }
    int32_t login_ = 0;
};

TEST_F(WirelinkSpliceTest, TakenPicturesAreTwoViewsOverlappingByTheGivenColumns) {
    bool found = true;
    DeviceFile("/ISP_dev_0.jpg", found);
    EXPECT_FALSE(found) << "no picture before one is taken";
    EXPECT_TRUE(Splice("getSpliceCaps")["result"].asBool());
    EXPECT_TRUE(Splice("genAVSAutoFTPicture")["result"].asBool());
    Streamformat::Picture views[2];
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> jpeg = DeviceFile("/ISP_dev_" + std::to_string(i) + ".jpg", found);
        ASSERT_TRUE(found);
        ASSERT_TRUE(Streamformat::JpegCodec::Decode(jpeg.data(), jpeg.size(), views[i]));
        EXPECT_EQ(views[i].Width(), 320);
        EXPECT_EQ(views[i].Height(), 96);
    }
    // Sensor 1's column 0 is sensor 0's column 320 - 180; the scene is textured, so a wrong shift shows.
    double same = 0;
    double shifted = 0;
    for (int y = 0; y < 96; y += 2) {
        for (int x = 0; x < 180; x += 2) {
            // Every second row and column is compared, 48 * 90 samples. The last column read is
            // 140 + 178 = 318, still inside the picture. The second sum is a control, deliberately
            // 10 columns off.
            same += std::abs(views[1].PixelAt(x, y).g - views[0].PixelAt(140 + x, y).g);
            shifted += std::abs(views[1].PixelAt(x, y).g - views[0].PixelAt(130 + x, y).g);
        }
    }
    // A small average difference is allowed because JPEG is lossy.
    EXPECT_LT(same / (48 * 90), 4.0);
    EXPECT_GT(shifted / (48 * 90), 10.0);
    // The panorama's pictures: every sensor, the first two the same as the splice's.
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> jpeg = DeviceFile("/camera_" + std::to_string(i) + ".jpg", found);
        EXPECT_TRUE(found) << i;
        if (i < 2) {
            EXPECT_EQ(jpeg, DeviceFile("/ISP_dev_" + std::to_string(i) + ".jpg", found)) << i;
        }
    }
    DeviceFile("/camera_3.jpg", found);
    EXPECT_FALSE(found);
    const Json::Value size = Splice("getAVSAutoFTConfig")["params"];
    EXPECT_EQ(size["SrcWidth"].asInt(), 320);
    EXPECT_EQ(size["SrcHeight"].asInt(), 96);
}

TEST_F(WirelinkSpliceTest, ParametersDescribeTheSensorsAndTheJoinedWidth) {
    const Json::Value params = Splice("getAutoSpliceParams")["params"];
    EXPECT_EQ(params["MaxSensorNum"].asInt(), 2);
    EXPECT_EQ(params["ImageParams"]["SrcWidth"].asInt(), 320);
    EXPECT_EQ(params["ImageParams"]["SrcHeight"].asInt(), 96);
    EXPECT_EQ(params["ImageParams"]["DstWidth"].asInt(), 460);
    EXPECT_EQ(params["MatchPos"].size(), 2u);
    EXPECT_EQ(params["Rotation"]["Yaw"].size(), 2u);
    EXPECT_TRUE(params["LdcCaliParam"].isObject());
    EXPECT_TRUE(params["DeviceParam"].isObject());
    // Another channel has no sensors to splice.
    EXPECT_FALSE(Splice("getAutoSpliceParams", 1)["result"].asBool());
    EXPECT_FALSE(Splice("genAVSAutoFTPicture", 1)["result"].asBool());
}

TEST_F(WirelinkSpliceTest, UploadedMapsAreKeptInTheirOrderAndAWrongLengthIsRefused) {
    // The maps differ in length and content, so a swapped or shortened one would show. All are
    // sent with Index 0, so the names follow the order of arrival: {4, 5}, sent second, becomes
    // /SpliceFile_0_1.
    const std::vector<std::vector<uint8_t>> maps = {{1, 2, 3}, {4, 5}, {6}, {7, 8, 9, 10}};
    std::vector<uint8_t> binary;
    for (const std::vector<uint8_t>& map : maps) {
        const std::string request = R"({"method":"MultiVideo.upLoadSpliceFile","params":{"Channel":0,)"
                                    R"("FileFormat":"type","Index":0,"FileLength":)" +
                                    std::to_string(map.size()) + "}}";
        EXPECT_TRUE(CallEx(request, binary, map)["result"].asBool());
    }
    // Announces 5 bytes but attaches 2.
    EXPECT_FALSE(CallEx(R"({"method":"MultiVideo.upLoadSpliceFile","params":{"Channel":0,"FileFormat":"type",)"
                        R"("Index":0,"FileLength":5}})",
                        binary, {1, 2})["result"]
                     .asBool());
    for (size_t i = 0; i < maps.size(); ++i) {
        bool found = false;
        EXPECT_EQ(DeviceFile("/SpliceFile_0_" + std::to_string(i), found), maps[i]);
        EXPECT_TRUE(found);
    }
    bool found = true;
    // Four maps take the numbers 0 to 3, so 4 is the name the refused one would have had.
    DeviceFile("/SpliceFile_0_4", found);
    EXPECT_FALSE(found) << "the refused upload is not kept";
}

}  // namespace
