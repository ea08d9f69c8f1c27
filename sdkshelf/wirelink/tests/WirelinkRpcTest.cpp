/*
 * Drives a simulated device through its JSON request interface and checks what comes back. Each
 * test logs in during setup, builds a request as text, sends it through a plain or an extended
 * call and reads the parsed reply. The fixtures build on one another: the first gives the login
 * and the plain call, the next adds attachments and a file object, and the last reuses both for
 * statistics. Several requests first need an object number from a factory call, which is then
 * spliced into the later request text. State written by one request is expected to be seen by
 * later ones in the same test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <json/json.h>

#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"
#include "sdkshelf/wirelink/tests/SimFixture.h"

namespace {

class WirelinkRpcTest : public WirelinkTesting::SimFixture {
  protected:
    // The base setup runs before the login. A login that is not above zero is a fatal failure, so
    // the test body does not run and no request goes out with a bad handle.
    void SetUp() override {
        SimFixture::SetUp();
        login_ = LoginAdmin();
        ASSERT_GT(login_, 0);
    }

    // Sends a request; answers the parsed reply, null when the call failed.
    Json::Value Call(const std::string& request, int32_t replySize = 4096) {
        // At least one byte is allocated even for a size of zero or less, so data() points at real
        // storage, while the call below still gets the size exactly as asked.
        std::string reply(static_cast<size_t>(std::max(replySize, 1)), '\0');
        if (WIRELINK_TransmitInfoForWeb(login_, request.c_str(), static_cast<int32_t>(request.size()),
                                        reply.data(), replySize, 0, 1000) == 0) {
            // A null value answers false to asBool and 0 to asInt for a looked-up key, so a check
            // that "result" is false holds for a failed call as well as for a reply that refuses.
            return Json::Value();
        }
        Json::Value parsed;
        // Parsing from c_str() stops at the first zero byte, which leaves out the unused
        // zero-filled rest of the buffer.
        Json::Reader().parse(reply.c_str(), parsed);
        return parsed;
    }

    int32_t login_ = 0;
};

TEST_F(WirelinkRpcTest, ConfigurationIsReadWrittenAndReadPerChannel) {
    Json::Value reply = Call(R"({"method":"configManager.getConfig","params":{"name":"General"},"id":7})");
    EXPECT_TRUE(reply["result"].asBool());
    EXPECT_EQ(reply["params"]["table"]["MachineName"].asString(), "Gate");
    // The id sent with the request comes back in the reply, so a caller can match the two.
    EXPECT_EQ(reply["id"].asInt(), 7);

    reply = Call(R"({"method":"configManager.getConfig","params":{"name":"Encode","channel":1}})");
    EXPECT_EQ(reply["params"]["table"]["FPS"].asInt(), 12);

    reply = Call(
        R"({"method":"configManager.setConfig","params":{"name":"General","table":{"MachineName":"Yard"}}})");
    EXPECT_TRUE(reply["result"].asBool());
    // A second, separate read shows that the write was kept and not just acknowledged.
    reply = Call(R"({"method":"configManager.getConfig","params":{"name":"General"}})");
    EXPECT_EQ(reply["params"]["table"]["MachineName"].asString(), "Yard");

    // An unknown name still gets a reply: the error code is an integer inside it, which a null
    // value from a failed call could not satisfy.
    reply = Call(R"({"method":"configManager.getConfig","params":{"name":"Missing"}})");
    EXPECT_FALSE(reply["result"].asBool());
    EXPECT_TRUE(reply["error"]["code"].isInt());
}

TEST_F(WirelinkRpcTest, ClockKeepsAValidTimeAndRefusesOthers) {
    // 19 characters is the length of a time written as "2024-03-05 07:08:09", with each field
    // zero-padded.
    EXPECT_EQ(Call(R"({"method":"global.getCurrentTime"})")["params"]["time"].asString().size(), 19u);
    const char* set =
        R"({"method":"global.setCurrentTime","params":{"time":"2024-03-05 07:08:09","tolerance":5}})";
    EXPECT_TRUE(Call(set)["result"].asBool());
    EXPECT_EQ(Call(R"({"method":"global.getCurrentTime"})")["params"]["time"].asString(),
              "2024-03-05 07:08:09");
    // One fault per case: month 13, a one-digit hour, a year before 2000, a character after the
    // end, and text that is no time.
    for (const char* time : {"2024-13-05 07:08:09", "2024-03-05 7:08:09", "1999-03-05 07:08:09",
                             "2024-03-05 07:08:09x", "soon"}) {
        const std::string request =
            std::string(R"({"method":"global.setCurrentTime","params":{"time":")") + time + R"("}})";
        EXPECT_FALSE(Call(request)["result"].asBool()) << time;
    }
    // The earlier time still stands, so none of the refused requests changed the clock, even in
    // part.
    EXPECT_EQ(Call(R"({"method":"global.getCurrentTime"})")["params"]["time"].asString(),
              "2024-03-05 07:08:09");
}

TEST_F(WirelinkRpcTest, MagicBoxAnswersAndUnknownMethodsFail) {
    EXPECT_EQ(Call(R"({"method":"magicBox.getSoftwareVersion"})")["params"]["version"].asString(), "1.0");
    EXPECT_TRUE(Call(R"({"method":"magicBox.getDeviceType"})")["params"]["type"].isString());
    Json::Value reply = Call(R"({"method":"nothing.here"})");
    EXPECT_FALSE(reply["result"].asBool());
    EXPECT_TRUE(reply.isMember("error"));
    // Text that is not JSON yields a null value, unlike the unknown method above, which gets a
    // reply with an error member.
    EXPECT_TRUE(Call("not json").isNull());
    // A name of the wrong type is answered with an error object and does not make the whole call
    // fail.
    EXPECT_TRUE(Call(R"({"method":"configManager.getConfig","params":{"name":7}})")["error"].isObject());
}

TEST_F(WirelinkRpcTest, PtzInstanceKeepsPresetsPerChannel) {
    const Json::Value instance = Call(R"({"method" : "ptz.factory.instance", "params" : {"channel":0}})");
    ASSERT_TRUE(instance["result"].isIntegral());
    // The instance number goes into the later requests as bare digits after "object":, so it
    // arrives as a JSON number and not as a string.
    const std::string object = std::to_string(instance["result"].asInt());
    Json::Value presets = Call(R"({"method":"ptz.getPresets","object":)" + object + "}");
    // The count matters for the end of the test: one preset at the start, plus index 4, minus
    // index 1, leaves one again.
    ASSERT_EQ(presets["params"]["presets"].size(), 1u);
    EXPECT_TRUE(Call(R"({"method":"ptz.setPreset","params":{"index":4,"name":"Road"},"object":)" + object +
                     "}")["result"]
                    .asBool());
    EXPECT_TRUE(Call(R"({"method":"ptz.gotoPreset","params":{"index":4,"speed":[0.5,0.5,0.5]},"object":)" +
                     object + "}")["result"]
                    .asBool());
    EXPECT_TRUE(
        Call(R"({"method":"ptz.removePreset","params":{"index":1},"object":)" + object + "}")["result"]
            .asBool());
    // Zero and a negative index are both refused, so 1 is the lowest index this test sees
    // accepted.
    for (const char* refused : {"0", "-1"}) {
        EXPECT_FALSE(Call(R"({"method":"ptz.setPreset","params":{"index":)" + std::string(refused) +
                          R"(,"name":"No"},"object":)" + object + "}")["result"]
                         .asBool())
            << refused;
    }
    presets = Call(R"({"method":"ptz.getPresets","object":)" + object + "}");
    ASSERT_EQ(presets["params"]["presets"].size(), 1u) << "a refused preset is not stored";
    EXPECT_EQ(presets["params"]["presets"][0]["Name"].asString(), "Road");
    EXPECT_FALSE(Call(R"({"method":"ptz.getPresets","object":5})")["result"].asBool());
    // The object is destroyed last because each earlier ptz request that should succeed names it.
    EXPECT_TRUE(Call(R"({"method":"ptz.destroy","object":)" + object + "}")["result"].asBool());
}

TEST_F(WirelinkRpcTest, ReplyStaysWithinTheGivenSize) {
    const std::string request = R"({"method":"configManager.getConfig","params":{"name":"General"}})";
    char reply[16];
    // The marker bytes make a write to the start of the buffer visible after the call has failed.
    std::memset(reply, 'x', sizeof(reply));
    // The array holds 16 bytes but the call is told 8, too few for the reply. It must fail as a
    // whole and not deliver a cut-off text.
    EXPECT_EQ(WIRELINK_TransmitInfoForWeb(login_, request.c_str(), request.size(), reply, 8, 0, 100), 0);
    // The error is read straight after the failing call, before another call can replace it.
    EXPECT_EQ(static_cast<uint32_t>(WIRELINK_GetLastError()), WirelinkApi::kErrorBufferTooSmall);
    EXPECT_EQ(reply[0], 'x');
    EXPECT_EQ(WIRELINK_TransmitInfoForWeb(login_, request.c_str(), request.size(), reply, 0, 0, 100), 0);
}

TEST_F(WirelinkRpcTest, ExtendedCarrierPutsTextThenAttachmentInTheWorkBuffer) {
    const std::string request = R"({"method":"magicBox.getSerialNo"})";
    const uint8_t attachment[3] = {1, 2, 3};
    // Both structures start zeroed and carry their own size. They hold bare pointers, so the
    // request, the attachment and the buffer must outlive the call.
    WirelinkApi::TransmitExIn in{};
    in.size = sizeof(in);
    in.type = 1;
    in.request = request.c_str();
    in.requestLength = static_cast<int32_t>(request.size());
    in.attachment = attachment;
    in.attachmentLength = 3;
    uint8_t buffer[512];
    WirelinkApi::TransmitExOut out{};
    out.size = sizeof(out);
    out.buffer = buffer;
    out.bufferSize = sizeof(buffer);
    ASSERT_EQ(WIRELINK_TransmitInfoForWebEx(login_, &in, &out, 1000), 1);
    Json::Value reply;
    // The buffer is not initialised and no terminator is relied on, so textLength alone marks
    // where the text ends.
    ASSERT_TRUE(Json::Reader().parse(std::string(reinterpret_cast<char*>(buffer), out.textLength), reply));
    EXPECT_TRUE(reply["params"]["sn"].isString());
    // The three bytes sent do not come back: this length counts the reply's own attachment, and
    // this method gives none.
    EXPECT_EQ(out.attachmentLength, 0);
    // The same structures are sent again with only the stated size lowered to 4, so the refusal
    // comes from that number and not from the real 512 bytes.
    out.bufferSize = 4;
    EXPECT_EQ(WIRELINK_TransmitInfoForWebEx(login_, &in, &out, 1000), 0);
}

}  // namespace

namespace {

// Adds the extended call, whose reply can carry raw bytes, and a helper for the file object. Text
// and attachment share one 4096-byte buffer, so a reply has to fit both into it.
class WirelinkFileManagerTest : public WirelinkRpcTest {
  protected:
    // Sends a request with an attachment; answers the reply and puts the reply's attachment in `out`.
    Json::Value CallEx(const std::string& request, const std::string& attachment,
                       std::string* out = nullptr) {
        WirelinkApi::TransmitExIn in{};
        in.size = sizeof(in);
        in.type = 1;
        in.request = request.c_str();
        in.requestLength = static_cast<int32_t>(request.size());
        in.attachment = reinterpret_cast<const uint8_t*>(attachment.data());
        in.attachmentLength = static_cast<int32_t>(attachment.size());
        std::vector<uint8_t> buffer(4096);
        WirelinkApi::TransmitExOut result{};
        result.size = sizeof(result);
        result.buffer = buffer.data();
        result.bufferSize = static_cast<int32_t>(buffer.size());
        if (WIRELINK_TransmitInfoForWebEx(login_, &in, &result, 1000) == 0) {
            // This return comes before `out` is touched, so after a failed call the string still
            // holds the bytes of an earlier one.
            return Json::Value();
        }
        Json::Value reply;
        Json::Reader().parse(std::string(reinterpret_cast<char*>(buffer.data()), result.textLength), reply);
        if (out != nullptr) {
            // The attachment begins right where the text ends. Assigning with a length keeps zero
            // bytes and replaces what the string held before.
            out->assign(reinterpret_cast<char*>(buffer.data()) + result.textLength, result.attachmentLength);
        }
        return reply;
    }
    // Each use sends a new factory request, so a test that needs the same object throughout keeps
    // the returned text. The number is asked for under the current login_.
    std::string Object() {
        return std::to_string(
            Call(R"({"method":"FileManager.factory.instance","params":null})")["result"].asInt());
    }
};

TEST_F(WirelinkFileManagerTest, UploadsWholeAndInPiecesThenDownloadsInPieces) {
    const std::string object = Object();
    const Json::Value pre = Call(
        R"({"method":"FileManager.preUploadFile","params":{"filePath":"/data/a.bin","fileLength":10,"FileType":"bin"}})");
    EXPECT_TRUE(pre["params"]["Continue2Upload"].asBool());
    EXPECT_TRUE(
        CallEx(
            R"({"method":"FileManager.uploadFile","params":{"fileName":"a.bin","fileLength":10,"Path":"/data/"},"object":)" +
                object + "}",
            "0123456789")["result"]
            .asBool());
    // This text stops inside the open "params" object. Each use below appends its length and
    // status and then closes the braces, which keeps the name and path the same for all pieces.
    const std::string piece =
        R"({"method":"FileManager.uploadFile","params":{"fileName":"b.bin","Path":"/data/",)";
    // The pieces go Begin, Uploading, Uploading, End. Begin and End carry no bytes and state a
    // length of 0, while each middle piece states its own length: 4 for "abcd", 2 for "ef".
    EXPECT_TRUE(
        Call(piece + R"("fileLength":0,"Status":"Begin"},"object":)" + object + "}")["result"].asBool());
    EXPECT_TRUE(
        CallEx(piece + R"("fileLength":4,"Status":"Uploading"},"object":)" + object + "}", "abcd")["result"]
            .asBool());
    EXPECT_TRUE(
        CallEx(piece + R"("fileLength":2,"Status":"Uploading"},"object":)" + object + "}", "ef")["result"]
            .asBool());
    EXPECT_TRUE(
        Call(piece + R"("fileLength":0,"Status":"End"},"object":)" + object + "}")["result"].asBool());

    std::string bytes;
    Json::Value reply =
        CallEx(R"({"method":"FileManager.downloadFile","params":{"fileName":"/data/a.bin"},"object":)" +
                   object + "}",
               "", &bytes);
    EXPECT_EQ(reply["params"]["fileLength"].asUInt(), 10u);
    EXPECT_EQ(bytes, "0123456789");
    // The file is 6 bytes long and the read starts at 4, so the 32768 asked for shrinks to 2.
    // fileLength reports the whole file and packetLength only this piece.
    reply = CallEx(
        R"({"method":"FileManager.downloadPiece","params":{"fileName":"/data/b.bin","offset":4,"needLength":32768},"object":)" +
            object + "}",
        "", &bytes);
    EXPECT_EQ(reply["params"]["fileLength"].asUInt(), 6u);
    EXPECT_EQ(reply["params"]["packetLength"].asUInt(), 2u);
    EXPECT_EQ(bytes, "ef");
    EXPECT_FALSE(CallEx(R"({"method":"FileManager.downloadFile","params":{"fileName":"/none"},"object":)" +
                            object + "}",
                        "")["result"]
                     .asBool());
    // The file exists and was just downloaded, so what gets this request refused is the object
    // number, which did not come from the factory call.
    EXPECT_FALSE(
        CallEx(R"({"method":"FileManager.downloadFile","params":{"fileName":"/data/a.bin"},"object":1})",
               "")["result"]
            .asBool());
    // The request states 3 bytes but 2 are attached, and such an upload is refused.
    EXPECT_FALSE(
        CallEx(
            R"({"method":"FileManager.uploadFile","params":{"fileName":"c","fileLength":3,"Path":"/"},"object":)" +
                object + "}",
            "ab")["result"]
            .asBool());
}

TEST_F(WirelinkFileManagerTest, TheRadarKeepsAnUploadedMapAndWorksOutItsRealSize) {
    const std::string object = Object();
    const std::string request =
        R"({"method":"radarAdaptor.calculateRealSize","params":{"Distance":25.50,"PixelLine":[[200,100],[1000,600]]}})";
    EXPECT_FALSE(Call(request)["result"].asBool());  // no map picture yet
    // A JPEG's start and its frame header of 1920 x 1080 are all the radar reads of it.
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x04\x38\x07\x80\x03"
                           "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9",
                           29);
    // The path here has no trailing slash, unlike "/data/" in the other upload test, yet the
    // download below finds the file with a slash between folder and name.
    EXPECT_TRUE(CallEx(R"({"method":"FileManager.uploadFile","params":{"fileName":"radarmap.jpg","fileLength":29,)"
                       R"("Path":"/mnt/appdata/radarPicCur"},"object":)" +
                           object + "}",
                       jpeg)["result"]
                    .asBool());
    std::string bytes;
    CallEx(R"({"method":"FileManager.downloadFile","params":{"fileName":"/mnt/appdata/radarPicCur/radarmap.jpg"},"object":)" +
               object + "}",
           "", &bytes);
    EXPECT_EQ(bytes, jpeg);
    // 25.5 over a line of 943.4 pixels: 51.9 x 29.2.
    const Json::Value reply = Call(request);
    EXPECT_TRUE(reply["result"].asBool());
    EXPECT_EQ(reply["params"]["realMap"].size(), 2u) << reply;
    // The line runs 800 pixels across and 500 down, which gives the 943.4, and the results are
    // rounded to the nearest whole number. The comparison is between JSON values, so a reply of
    // 52.0 would not match.
    EXPECT_EQ(reply["params"]["realMap"][0], 52) << reply;
    EXPECT_EQ(reply["params"]["realMap"][1], 29) << reply;
    // The map is in place by now, so these fail on their parameters: a distance of zero, a line
    // without length, a single point, and no distance at all.
    for (const char* bad : {R"({"Distance":0,"PixelLine":[[0,0],[10,0]]})", R"({"Distance":5,"PixelLine":[[3,3],[3,3]]})",
                            R"({"Distance":5,"PixelLine":[[0,0]]})", R"({"PixelLine":[[0,0],[10,0]]})"}) {
        EXPECT_FALSE(Call(std::string(R"({"method":"radarAdaptor.calculateRealSize","params":)") + bad + "}")["result"]
                         .asBool())
            << bad;
    }
}

// A radar's map picture is a file of the device: a JPEG of the size its entry gives.
TEST_F(WirelinkFileManagerTest, ARadarMapPictureDownloadsAsAJpegOfItsSize) {
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(R"({"devices": [{"address": "10.0.0.5", "port": 37777,
        "user": "admin", "password": "secret1",
        "radar": {"mapPicture": {"path": "/mnt/radar/map.jpg", "width": 128, "height": 80}}}]})"),
              1);
    // The new device text is followed by a new login, and login_ is overwritten so that Object()
    // and CallEx() below both work on the newly described device.
    login_ = LoginAdmin();
    ASSERT_GT(login_, 0);
    std::string bytes;
    const Json::Value reply = CallEx(
        R"({"method":"FileManager.downloadFile","params":{"fileName":"/mnt/radar/map.jpg"},"object":)" + Object() + "}",
        "", &bytes);
    ASSERT_TRUE(reply["result"].asBool()) << reply.toStyledString();
    // Nothing was uploaded here, so the stated length is checked against the bytes received and
    // not against a fixed number.
    EXPECT_EQ(reply["params"]["fileLength"].asUInt(), bytes.size());
    Streamformat::Picture map;
    ASSERT_TRUE(Streamformat::JpegCodec::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), map));
    EXPECT_EQ(map.Width(), 128);
    EXPECT_EQ(map.Height(), 80);
    const Streamformat::Rgb paper = map.PixelAt(40, 45);  // inside a cell of the grid
    // JPEG is lossy, so the colour is checked against lower bounds and not for exact values.
    EXPECT_GT(paper.r, 180) << "light paper";
    EXPECT_GT(paper.g, 170);
}

TEST_F(WirelinkFileManagerTest, EmptyUploadIsRefusedWithAReason) {
    const Json::Value pre =
        Call(R"({"method":"FileManager.preUploadFile","params":{"filePath":"/data/x","fileLength":0}})");
    // The refusal is read from Continue2Upload, with its reason beside it in "Details"; the test
    // makes no claim about "result".
    EXPECT_FALSE(pre["params"]["Continue2Upload"].asBool());
    EXPECT_EQ(pre["params"]["Details"]["Reason"].asInt(), 1);
}

}  // namespace

namespace {

class WirelinkStatisticsTest : public WirelinkFileManagerTest {};

TEST_F(WirelinkStatisticsTest, HeatGridsAnswerTheirSpanAndZerosOutsideIt) {
    const std::string object = std::to_string(
        Call(R"({"method":"HeatMap.factory.instance","params":{"channel":1}})")["result"].asInt());
    // Sends one time span for the object made above and puts the raw grid bytes in `grid`, so the
    // two spans below differ only in their times.
    auto ask = [&](const std::string& from, const std::string& to, std::string* grid) {
        return CallEx(R"({"method":"HeatMap.getPicByTime","object":)" + object +
                          R"(,"params":{"info":{"StartTime":")" + from + R"(","EndTime":")" + to +
                          R"(","PlanId":0,"PtzPresetId":0}}})",
                      "", grid);
    };
    std::string grid;
    const Json::Value reply = ask("2023-05-01 10:00:00", "2023-05-01 11:00:00", &grid);
    EXPECT_TRUE(reply["result"].asBool());
    EXPECT_EQ(reply["params"]["width"].asInt(), 2);
    // The length of 4 is given because the grid has zeros inside it. With a width of 2, four bytes
    // make two rows.
    EXPECT_EQ(grid, std::string("\xC8\0\0\x09", 4));
    ask("2023-05-02 10:00:00", "2023-05-02 11:00:00", &grid);
    // A span without data gives a grid of the same four bytes, all zero, and not an empty
    // attachment. The string was filled by the first request, so this also shows that it was
    // replaced.
    EXPECT_EQ(grid, std::string(4, '\0'));
    // Another service's object is not a heat-map object.
    EXPECT_FALSE(CallEx(R"({"method":"HeatMap.getPicByTime","object":1,"params":{"info":{}}})", "")["error"].isNull());
}

TEST_F(WirelinkStatisticsTest, ActivityValuesComeForTheAskedGroups) {
    std::string data;
    const Json::Value reply = CallEx(
        R"({"method":"videoStatisticsService.getStatData","params":{"condition":{"Channel":1,"PtzPresetId":0,)"
        R"("StartTime":"a","EndTime":"b","VideoStatDataInfo":{"Type":0,"PartitionNum":4}}}})",
        "", &data);
    EXPECT_TRUE(reply["result"].asBool());
    // The data is 8 leading bytes and then 16 for the four groups asked for, which is 4 bytes a
    // group. Asking for another PartitionNum would change this size.
    ASSERT_EQ(data.size(), 8u + 16u);
    // Byte 4 repeats the number of groups. Groups start at 8, 12, 16 and 20, so the checks below
    // read the first byte of the first, third and fourth group.
    EXPECT_EQ(static_cast<unsigned char>(data[4]), 4);
    EXPECT_EQ(static_cast<unsigned char>(data[8]), 3);
    EXPECT_EQ(static_cast<unsigned char>(data[16]), 7);
    EXPECT_EQ(static_cast<unsigned char>(data[20]), 3);
    // A condition with only a channel, without times or group data, is refused.
    EXPECT_FALSE(CallEx(R"({"method":"videoStatisticsService.getStatData","params":{"condition":{"Channel":0}}})", "")
                     ["result"].asBool());
}

}  // namespace
