// The built point-matching program, run over the channel "Pairfinder" on a request file and raw
// pictures as the automatic calibration writes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "algorithms/matching/PointMatchRequest.h"
#include "algorithms/matching/tests/ProgramRun.h"
#include "algorithms/matching/tests/SyntheticPicture.h"
#include "framework/JsonText.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;
using MatchingTest::Picture;

constexpr int kSensorWidth = 480;
constexpr int kSensorHeight = 360;

// Each test gets a folder with three raw pictures, writes a request file into it and compares the
// reply with the result file that the program leaves beside the request. The sensor and PTZ
// pictures are crops of one scene, so the true shift between them is known.
class PairfinderProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The margin of 60 x 40 leaves room for the shifted crop: 40 + 480 = 520 of 540 columns
        // and 20 + 360 = 380 of 400 rows.
        const Picture scene = MatchingTest::SmoothedNoise(kSensorWidth + 60, kSensorHeight + 40, 12345);
        WriteRaw("sensor.raw", MatchingTest::Crop(scene, 0, 0, kSensorWidth, kSensorHeight));
        WriteRaw("ptz.raw", MatchingTest::Crop(scene, 40, 20, kSensorWidth, kSensorHeight));
        // One row short: 172320 bytes where an entry announces 480 * 360 = 172800.
        WriteRaw("short.raw", MatchingTest::Crop(scene, 0, 0, kSensorWidth, kSensorHeight - 1));
    }
    void TearDown() override { fs::remove_all(folder_); }

    void WriteRaw(const std::string& name, const Picture& picture) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the program opens the file.
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.pixels.data()), static_cast<std::streamsize>(picture.pixels.size()));
    }

    // One "params" entry; the panorama is sensorNum sensors of the sensor picture's width.
    Json::Value Entry(const std::string& sensorFile, const Json::Value& sensorNum = 2) const {
        Json::Value e(Json::objectValue);
        // Taken as a Json::Value and not as an int, so that a test can pass the real number 2.0
        // and keep its type in the written text.
        e["sensorNum"] = sensorNum;
        e["panoWidth"] = 2 * kSensorWidth;
        e["panoHeight"] = kSensorHeight;
        e["sdWidth"] = kSensorWidth;
        e["sdHeight"] = kSensorHeight;
        e["viewNumber"] = 2;
        e["panoSensorPath"] = (folder_ / sensorFile).string();
        e["sdPath"] = (folder_ / "ptz.raw").string();
        return e;
    }

    static Json::Value Request(const Json::Value& params) {
        Json::Value group(Json::objectValue);
        group["params"] = params;
        Json::Value root(Json::objectValue);
        // The new member is null, and append turns it into an array, which gives {"info":
        // [{"params": ...}]}.
        root["info"].append(group);
        return root;
    }

    // Writes config.txt, runs the program and parses its reply.
    Json::Value Run(const std::string& configText) {
        const fs::path config = folder_ / "config.txt";
        std::ofstream(config) << configText;
        const std::string path = config.string();
        // The request is the path of the file, not its contents, and its length leaves out the
        // terminating zero. The reply may take up to 259 bytes.
        const std::string reply = MatchingTest::RunHelper("Pairfinder", "Pairfinder", path.data(), path.size(), 259);
        Json::Value value;
        // This check does not end the test: after a reply that cannot be parsed it is marked as
        // failed and Run still returns a value.
        EXPECT_TRUE(Foundation::ParseJson(reply.c_str(), value)) << "reply: " << reply;
        return value;
    }

    Json::Value ResultFile() const {
        std::ifstream in(folder_ / "result.txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Json::Value value;
        EXPECT_TRUE(Foundation::ParseJson(text.c_str(), value)) << text;
        return value;
    }

    // The whole reply is compared, so a further member would fail the test. Folder and file name
    // are there for a false result too, as long as a result file was written.
    Json::Value Expected(bool result) const {
        Json::Value reply(Json::objectValue);
        reply["result"] = result;
        reply["dir"] = folder_.string();
        reply["name"] = "result.txt";
        return reply;
    }

    // Must stay declared before folder_, which refers to the path held by own_; members are
    // initialised in the order of their declaration.
    const platform::RunFolder own_{"pairfinder"};
    const fs::path& folder_ = own_.Path();
};

TEST(PointMatchRequestTest, FolderIsCutAtTheLaterSeparatorAndGridStopsAt8191) {
    EXPECT_EQ(Matching::RequestFolder("/work/a/config.txt"), "/work/a");
    EXPECT_EQ(Matching::RequestFolder("C:\\calib\\run/config.txt"), "C:\\calib\\run");
    EXPECT_EQ(Matching::RequestFolder("D:/calib\\config.txt"), "D:/calib");
    EXPECT_EQ(Matching::RequestFolder("config.txt"), "config.txt");
    EXPECT_EQ(Matching::GridCoordinate(0, 960), 0);
    // The middle of a panorama 960 wide, where the second of two sensors begins. The test of the
    // last sensor uses this 4096 as its lower bound.
    EXPECT_EQ(Matching::GridCoordinate(480, 960), 4096);
    EXPECT_EQ(Matching::GridCoordinate(959.95f, 960), 8191);
    EXPECT_EQ(Matching::GridCoordinate(960, 960), 8191);
    EXPECT_EQ(Matching::GridCoordinate(1000, 960), 8191);
}

TEST_F(PairfinderProgramTest, FailingThenMatchingEntryGivesNullThenTheSecondScene) {
    Json::Value params(Json::arrayValue);
    params.append(Entry("short.raw"));  // a picture of the wrong size
    params.append(Entry("sensor.raw"));
    // One matching entry is enough for a true result, even after a failed one.
    EXPECT_EQ(Run(Foundation::WriteStyledJson(Request(params))), Expected(true));
    const Json::Value result = ResultFile();
    EXPECT_EQ(result["result"], true);
    const Json::Value& pairs = result["info"][0]["autopointPairEx"];
    // The array has one element per entry of "params". The failed entry keeps its place as null,
    // so caliSceneID is the index of the entry in the request.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_TRUE(pairs[0].isNull());
    EXPECT_EQ(pairs[1]["caliSceneID"], 1);
    const Json::Value& points = pairs[1]["point"];
    ASSERT_GE(points.size(), 4u);
    ASSERT_LE(points.size(), 50u);
    for (const Json::Value& p : points) {
        // The first sensor's view against the PTZ frame shifted by (40, 20) of 480 x 360.
        const double masterX = p["masterPoint"][0].asInt() * 960.0 / 8191;
        const double masterY = p["masterPoint"][1].asInt() * 360.0 / 8191;
        const double slaveX = p["slavePoint"][0].asInt() * 480.0 / 8191;
        const double slaveY = p["slavePoint"][1].asInt() * 360.0 / 8191;
        // A scene point at column s is at s in the sensor picture and at s - 40 in the PTZ frame.
        // The difference would be 520 if this scene were placed on the second sensor, so the
        // failed entry before it has not used up a view.
        EXPECT_NEAR(masterX - slaveX, 40, 6);
        EXPECT_NEAR(masterY - slaveY, 20, 6);
    }
}

// The exact nearest-neighbour search is asked once per descriptor; the program's error stream
// (the test's own, which the program inherits) carries no warning for any of them.
TEST_F(PairfinderProgramTest, AMatchingRunWarnsOfNoTrees) {
    Json::Value params(Json::arrayValue);
    params.append(Entry("sensor.raw"));
    ::testing::internal::CaptureStderr();
    const Json::Value reply = Run(Foundation::WriteStyledJson(Request(params)));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply, Expected(true));
    // Shows that matching took place; a run that stopped earlier would have no warnings to write
    // either.
    EXPECT_GE(ResultFile()["info"][0]["autopointPairEx"][0]["point"].size(), 4u);
    EXPECT_EQ(errors.find("tree"), std::string::npos) << errors.substr(0, 200);
}

TEST_F(PairfinderProgramTest, PointsOfTheLastSensorStayOnTheGrid) {
    Json::Value params(Json::arrayValue);
    params.append(Entry("sensor.raw"));
    params.append(Entry("sensor.raw"));  // run 1: the second of two sensors
    EXPECT_EQ(Run(Foundation::WriteStyledJson(Request(params))), Expected(true));
    const Json::Value points = ResultFile()["info"][0]["autopointPairEx"][1]["point"];
    ASSERT_GE(points.size(), 4u);
    for (const Json::Value& p : points) {
        // The first entry matched as well, so this one is placed on the second sensor, whose
        // columns start at 480 of 960. Slave points get no such offset.
        EXPECT_GE(p["masterPoint"][0].asInt(), 4096);
        EXPECT_LE(p["masterPoint"][0].asInt(), 8191);
        EXPECT_LE(p["slavePoint"][0].asInt(), 8191);
        EXPECT_LE(p["masterPoint"][1].asInt(), 8191);
    }
}

TEST_F(PairfinderProgramTest, RealSensorCountSkipsTheEntry) {
    Json::Value params(Json::arrayValue);
    params.append(Entry("sensor.raw", 2.0));
    // The reply still names the folder and the file, while the file itself holds nothing but the
    // result.
    EXPECT_EQ(Run(Foundation::WriteStyledJson(Request(params))), Expected(false));
    Json::Value onlyResult(Json::objectValue);
    onlyResult["result"] = false;
    EXPECT_EQ(ResultFile(), onlyResult);
}

// Sizes the library cannot work with (no sensor, a picture without pixels, a division that would
// overflow) skip their entry: the failure reply, and no signal ends the program.
TEST_F(PairfinderProgramTest, SizesThatDoNotFitSkipTheEntry) {
    // INT_MIN / -1 would be 2^31, one more than an int can hold, and a panorama of width 1 split
    // over 2 sensors leaves 1 / 2 = 0 columns for each.
    const struct {
        const char* name;
        int sensorNum;
        const char* member;
        int value;
    } cases[] = {
        {"sensorNum -1 with panoWidth INT_MIN", -1, "panoWidth", std::numeric_limits<int>::min()},
        {"sensorNum 0", 0, "panoWidth", 2 * kSensorWidth},
        {"a panorama narrower than one pixel a sensor", 2, "panoWidth", 1},
        {"panoHeight below 0", 2, "panoHeight", -kSensorHeight},
        {"sdWidth 0", 2, "sdWidth", 0},
        {"sdHeight below 0", 2, "sdHeight", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value entry = Entry("sensor.raw", c.sensorNum);
        // Replaces one member of an otherwise usable entry, so the size named in the case,
        // together with its sensor count, is what makes the entry fail.
        entry[c.member] = c.value;
        Json::Value params(Json::arrayValue);
        params.append(entry);
        EXPECT_EQ(Run(Foundation::WriteStyledJson(Request(params))), Expected(false));
        Json::Value onlyResult(Json::objectValue);
        onlyResult["result"] = false;
        EXPECT_EQ(ResultFile(), onlyResult);
    }
}

TEST_F(PairfinderProgramTest, EmptyInfoWritesOnlyAFalseResult) {
    EXPECT_EQ(Run("{\"info\": []}"), Expected(false));
    Json::Value onlyResult(Json::objectValue);
    onlyResult["result"] = false;
    EXPECT_EQ(ResultFile(), onlyResult);
    std::ifstream in(folder_ / "result.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing ignores the layout, so the text is compared as well: three spaces of indent, a space
    // on both sides of the colon and a newline at the end.
    EXPECT_EQ(text, "{\n   \"result\" : false\n}\n");
}

// A group without "params" gives a reply without "dir" and "name", since there is no file to point
// to. An empty "info" is different: there the file is written.
TEST_F(PairfinderProgramTest, MissingParamsRepliesFalseWithoutAFile) {
    Json::Value expected(Json::objectValue);
    expected["result"] = false;
    EXPECT_EQ(Run("{\"info\": [{\"other\": 1}]}"), expected);
    EXPECT_FALSE(fs::exists(folder_ / "result.txt"));
}

TEST_F(PairfinderProgramTest, UnusableRequestFileRepliesNull) {
    // In turn: JSON that breaks off, an array as the root, no "info", an "info" that is no array,
    // and an empty file. The reply is the JSON value null, not an object with a false result.
    for (const char* text : {"{\"info\": [", "[1, 2]", "{\"nothing\": 0}", "{\"info\": 5}", ""}) {
        EXPECT_TRUE(Run(text).isNull()) << text;
    }
    EXPECT_FALSE(fs::exists(folder_ / "result.txt"));
}

TEST(PairfinderWithoutChannelTest, LogsTheMutexFailureAndRepliesNothing) {
    // No channel has been created for this run. popen passes on standard output only, so the error
    // stream is joined to it.
    const std::string command = MatchingTest::InstallFolder() + "/Pairfinder 2>&1";
    // The deleter runs pclose, which waits for the program to end, also when a check leaves the
    // test early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[1024];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), pipe.get())) > 0) {
        output.append(chunk, got);
    }
    EXPECT_NE(output.find("OpenMutex fail,errCode: "), std::string::npos) << output;
    EXPECT_NE(output.find("\n open process Pairfinder fail!"), std::string::npos) << output;
}

}  // namespace
