/*
 * Sends JSON requests to a simulated thermal camera and checks the JSON replies together with the
 * binary data returned beside them. SetUp loads the camera description and logs in; CallEx then
 * sends a request over that login and splits the answer into its two parts. The expected sizes and
 * sums follow from the configured grids, a 4 by 2 ground map and 4 by 4 temperatures, so a change
 * to those numbers has to be carried into the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <json/json.h>

#include "sdkshelf/wirelink/tests/SimFixture.h"

namespace {

// LoginAdmin takes no arguments, so this text has to describe a device and user it can log in
// with; otherwise SetUp stops at its last assert.
const char* kThermalCamera = R"({"devices": [{
  "address": "10.0.0.5", "port": 37777, "channels": 1,
  "users": [{"name": "admin", "password": "secret1"}],
  "groundCalibration": {"valid": true, "width": 4, "height": 2, "cells": [0, 0, 0, 0, 1, 1, 1, 0]},
  "radiometry": {"temperatures": [[21.5, 22.0, 23.4, 24.1], [22.3, 36.6, 37.2, 25.0],
                                  [22.8, 36.9, 41.7, 24.6], [21.9, 22.4, 23.0, 22.2]]}
}]})";

// A thermal camera with a ground calibration: its answers.
class WirelinkThermalTest : public WirelinkTesting::SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_EQ(WIRELINK_Sim_SetDevicesText(kThermalCamera), 1);
        login_ = LoginAdmin();
        ASSERT_GT(login_, 0);
    }
    // The reply, with its binary part in `binary`; null when the call failed.
    Json::Value CallEx(const std::string& request, std::vector<uint8_t>& binary) {
        // Both structures are zeroed and carry their own size; the pointers in them refer to
        // `request` and `buffer`, which outlive the call.
        WirelinkApi::TransmitExIn in{};
        in.size = sizeof(in);
        in.type = 1;
        in.request = request.c_str();
        in.requestLength = static_cast<int32_t>(request.size());
        std::vector<uint8_t> buffer(65536);
        WirelinkApi::TransmitExOut out{};
        out.size = sizeof(out);
        out.buffer = buffer.data();
        out.bufferSize = static_cast<int32_t>(buffer.size());
        if (WIRELINK_TransmitInfoForWebEx(login_, &in, &out, 1000) == 0) {
            // On this path `binary` keeps what an earlier call put there.
            return Json::Value();
        }
        Json::Value reply;
        // The buffer holds the reply text first and the binary part directly behind it. With a
        // text of 100 bytes and an attachment of 32, the attachment is bytes 100 to 131.
        Json::Reader().parse(std::string(reinterpret_cast<char*>(buffer.data()), out.textLength), reply);
        binary.assign(buffer.begin() + out.textLength, buffer.begin() + out.textLength + out.attachmentLength);
        return reply;
    }
    int32_t login_ = 0;
};

TEST_F(WirelinkThermalTest, TheGroundMapComesWithItsSizeAsOneBytePerCell) {
    std::vector<uint8_t> binary;
    EXPECT_TRUE(CallEx(R"({"method":"videoCalibrateServer.checkCalibrate","params":{"Channel":0}})", binary)["result"]
                    .asBool());
    const Json::Value data =
        CallEx(R"({"method":"videoCalibrateServer.getGroundCalibrateData","params":{"Channel":0}})", binary);
    EXPECT_TRUE(data["result"].asBool());
    EXPECT_EQ(data["params"]["width"].asInt(), 4);
    EXPECT_EQ(data["params"]["height"].asInt(), 2);
    // Eight bytes for 4 * 2 cells, in the order in which the description lists them.
    EXPECT_EQ(binary, (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 0}));
}

TEST_F(WirelinkThermalTest, HeatFramesDriftAndModeOneEndsPastTheTotal) {
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    const char* request = R"({"method":"RadiometryManager.getHeatMapsDirectly",)"
                          R"("params":{"channel":0,"condition":{"Mode":1,"TotalFrames":2,"FrameID":1}}})";
    const Json::Value reply = CallEx(request, first);
    const Json::Value& info = reply["params"]["dataInfo"];
    EXPECT_EQ(info["Width"].asInt(), 4);
    EXPECT_EQ(info["Height"].asInt(), 4);
    // 4 * 4 cells of two bytes each make 32.
    EXPECT_EQ(info["Length"].asInt(), 32);
    EXPECT_EQ(info["State"].asInt(), 0);
    EXPECT_EQ(info["sensorType"].asString(), "Tau-Enhanced");
    ASSERT_EQ(first.size(), 32u);
    // Each value is in tenths of a degree with the low byte first: 215 is stored as 0xD7, 0x00.
    EXPECT_EQ(first[0] | first[1] << 8, 215);  // 21.5 degrees
    CallEx(request, second);
    // The same request again gives a value one tenth higher, which is the drift between frames.
    EXPECT_EQ(second[0] | second[1] << 8, 216);
    const Json::Value past = CallEx(R"({"method":"RadiometryManager.getHeatMapsDirectly",)"
                                    R"("params":{"channel":0,"condition":{"Mode":1,"TotalFrames":2,"FrameID":3}}})",
                                    second);
    // Frame 3 of a total of 2 lies past the end, so the state changes from 0 to 1.
    EXPECT_EQ(past["params"]["dataInfo"]["State"].asInt(), 1);
}

TEST_F(WirelinkThermalTest, TheHistogramAndTheGainMapCoverTheCells) {
    std::vector<uint8_t> binary;
    const Json::Value histogram =
        CallEx(R"({"method":"ThermographyNuc.getRawData","params":{"channel":0,"type":3}})", binary);
    EXPECT_EQ(histogram["params"]["dataInfo"]["Length"].asInt(), 64);
    ASSERT_EQ(binary.size(), 64u);
    uint32_t cells = 0;
    // The 64 bytes are 16 counters of four bytes. Adding just the low byte of each is enough,
    // because no counter can exceed the 16 cells of the grid.
    for (size_t i = 0; i < 64; i += 4) cells += binary[i];
    EXPECT_EQ(cells, 16u);
    const Json::Value gain = CallEx(R"({"method":"ThermographyNuc.getBackupGainMap","params":{"channel":0}})", binary);
    EXPECT_EQ(gain["params"]["fileName"].asString(), "GainMap.bin");
    EXPECT_EQ(gain["params"]["length"].asInt(), 32);
    // CallEx replaced the histogram in `binary`, so these are the 16 cells at two bytes each.
    EXPECT_EQ(binary.size(), 32u);
}

}  // namespace
