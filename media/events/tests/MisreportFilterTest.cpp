// The false-alarm review's download of an alarm's recording and its capture rules, over the web
// service's HTTP clients as fakes the test drives and timers the test fires.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/IHttpClientFactorySet.h"
#include "media/core/CxImage.h"
#include "media/events/CMisreportObjectsFilter.h"
#include "media/events/CTrackObjectsExtractorMgr.h"
#include "media/recording/tests/DownloadHost.h"
#include "media/recording/tests/FakeHttpClients.h"

namespace {

namespace fs = std::filesystem;
using DownloadTesting::FakeHttpClient;
using RecordingTesting::ReadFileText;

// The stated length is independent of what a test delivers afterwards, so Head(10) followed by
// four characters stands for a transfer that has been cut short.
std::string Head(int contentLength) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

// Runs the filter against a device whose HTTP traffic each test plays by hand: Download() starts a
// transfer, the fake client delivers bytes and reports the end, Pump() brings that to the
// component thread, and only the next Poll() turns it into an event.
class MisreportFilterTest : public DownloadTesting::DownloadHost {
  protected:
    // A download started later answers once the fake client's connect thread is done.
    Json::Value Call(const std::string& method, const Json::Value& params) {
        return CallWhile(method, params, [this] { return clients_.Connecting(); });
    }
    // The device data and the HTTP clients are bound before the filter is built and the components
    // start, so they are in place for the first download.
    void SetUp() override {
        DownloadHost::SetUp();
        // The records' folder is the page's: the downloads are made in it and played from it.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (folder_ / "settings.json").string(), std::vector<std::string>{folder_.string()});
        clients_.Bind(*RegisterEmpty<Partsdeck::IHttpClientFactorySet>(""));
        auto devices = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
        devices->GetDeviceAddress.bind(this, &MisreportFilterTest::Address);
        devices->GetUserName.bind(this, &MisreportFilterTest::User);
        // The user name's function also answers for the password, as the tests do not look at
        // either.
        devices->GetPassword.bind(this, &MisreportFilterTest::User);
        devices->GetDevicePort.bind(this, &MisreportFilterTest::Port);
        // A login other than 0 is needed for a download to start; one test sets it back to 0 to
        // see the refusal.
        fakes_.lastLogin = 7;
        filter_ = std::make_unique<Avcore::CMisreportObjectsFilter>(&context_);
        StartWithProtocol();
    }
    // The filter goes first because it works on the host's context and timers, and the page
    // folders go last, after everything that may still use them.
    void TearDown() override {
        filter_.reset();
        DownloadHost::TearDown();
        pageFolders_.reset();
    }

    // The answer is the download's ID, with 0 for one that did not start.
    unsigned int Download(const std::string& remotePath) {
        return Call("DownloadMisreportVideo", Params({{"remotePath", remotePath}})).asUInt();
    }
    // The poll as the timer runs it; its answer (1 = goes on).
    int Poll() { return timers_.Fire(timers_.Of(Avcore::CMisreportObjectsFilter::kPollMs)); }
    // Events are not cleared between downloads, so a test with several of them finds the later
    // ones at higher indexes.
    std::vector<Json::Value> Downloaded() {
        std::vector<Json::Value> params;
        for (const Json::Value& event : Events("MisreportVideoDownloaded")) {
            params.push_back(event["params"]);
        }
        return params;
    }
    // Delivers a whole body of that text and lets the client report the end.
    void Complete(FakeHttpClient* client, const std::string& body) {
        // Header and body arrive in one piece here. The report sets the end, but no event is sent
        // before the caller polls.
        client->Deliver(Head(static_cast<int>(body.size())) + body);
        client->Report(100, 0);
        Pump();
    }
    // The filter puts its downloads in this subfolder, so files directly in folder_ are outside
    // its reach.
    fs::path Records() const { return folder_ / "records"; }

    const char* Address(int) { return "10.1.0.5"; }
    std::string User(int) { return "admin"; }
    int Port(int) { return 80; }

    DownloadTesting::FakeHttpClients clients_;
    std::unique_ptr<Avcore::CMisreportObjectsFilter> filter_;
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
};

TEST(MisreportFileNameTest, TheLastSafePartOfTheRemotePathCutAtDav) {
    struct Case {
        const char* remotePath;
        const char* name;
    };
    // Both slashes and backslashes separate parts, and the last part that is not empty or ".."
    // counts: "/mnt/sd/../.." falls back to "sd". The name is then cut at ".dav" wherever that
    // stands, so "a.dav.part" gives "a" and ".dav" alone gives nothing, which callers treat as no
    // name.
    const Case cases[] = {
        {"/mnt/sd/2023-01-02/alarm.dav", "alarm"},
        {"/mnt/sd/rec_01", "rec_01"},
        {"/mnt/sd/a.dav.part", "a"},
        {"rec\\..\\..\\x.dav", "x"},
        {"/mnt/sd/../..", "sd"},
        {"/mnt/sd/", "sd"},
        {"../..", ""},
        {"", ""},
        {".dav", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::CMisreportObjectsFilter::LocalFileNameOf(c.remotePath), c.name) << c.remotePath;
    }
}

// A remote path without ".dav" names the file after its whole last part; the end is reported once,
// with "result" true for the whole file, and the poll ends.
TEST_F(MisreportFilterTest, AWholeDownloadIsReportedWithItsPaths) {
    ASSERT_EQ(Download("/mnt/sd/rec_01"), 1u);
    FakeHttpClient* client = clients_.Last();
    ASSERT_NE(client, nullptr);
    const std::string request = client->PullRequest();
    // The remote path is appended to the device service's path. Only the start of the request is
    // compared, so the header lines behind it may change freely.
    EXPECT_EQ(request.rfind("GET /Onvif/device_service/mnt/sd/rec_01 HTTP/1.0\r\n", 0), 0u) << request;
    EXPECT_EQ(Poll(), 1) << "nothing arrived yet";
    // Five of the ten announced bytes: the poll goes on and no event may be sent.
    client->Deliver(Head(10) + "01234");
    EXPECT_EQ(Poll(), 1);
    EXPECT_TRUE(Downloaded().empty());
    client->Deliver("56789");
    client->Report(100, 0);
    Pump();
    // The answer -1 ends the timer, which is why no poll timer is found below.
    EXPECT_EQ(Poll(), -1);
    const auto events = Downloaded();
    ASSERT_EQ(events.size(), 1u);
    // The ending that the remote path lacks is added to the local name.
    const std::string local = (Records() / "rec_01.dav").string();
    EXPECT_EQ(events[0]["remotePath"], "/mnt/sd/rec_01");
    EXPECT_EQ(events[0]["localPath"], local);
    EXPECT_EQ(events[0]["result"], true);
    EXPECT_EQ(ReadFileText(local), "0123456789");
    EXPECT_EQ(timers_.Of(Avcore::CMisreportObjectsFilter::kPollMs), 0u);
    // The client is closed exactly once, even though both the end of the transfer and the poll
    // pass through here.
    EXPECT_EQ(client->closes, 1);
}

TEST_F(MisreportFilterTest, AFailedDownloadIsReportedAsSuchAndLeavesNoFile) {
    ASSERT_EQ(Download("/mnt/sd/cut.dav"), 1u);
    FakeHttpClient* client = clients_.Last();
    client->Deliver(Head(10) + "0123");
    // Four of ten bytes arrived before the error. The partial file is removed, so the page cannot
    // come to play a torn recording.
    client->Report(-1, 13, "receive failed");
    Pump();
    EXPECT_EQ(Poll(), -1);
    const auto events = Downloaded();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["result"], false);
    EXPECT_FALSE(fs::exists(Records() / "cut.dav"));
}

// A new download stops the running one and deletes the file of the one before; the poll stays one.
TEST_F(MisreportFilterTest, ANewDownloadReplacesTheOlderOneAndItsFile) {
    ASSERT_EQ(Download("/mnt/sd/first.dav"), 1u);
    Complete(clients_.Last(), "first");
    EXPECT_EQ(Poll(), -1);
    // A finished file stays on disk after its event, as the page still has to play it; it goes
    // with the next download or with the clearing.
    ASSERT_TRUE(fs::exists(Records() / "first.dav"));

    ASSERT_EQ(Download("/mnt/sd/second.dav"), 1u);
    EXPECT_FALSE(fs::exists(Records() / "first.dav")) << "deleted when the next download starts";
    FakeHttpClient* second = clients_.Last();
    // Left unfinished on purpose: the third download has to stop this one and remove its partial
    // file.
    second->Deliver(Head(10) + "01");
    ASSERT_EQ(Download("/mnt/sd/third.dav"), 1u);
    EXPECT_EQ(second->closes, 1) << "the running download is stopped first";
    EXPECT_FALSE(fs::exists(Records() / "second.dav"));
    Complete(clients_.Last(), "third");
    EXPECT_EQ(Poll(), -1);
    const auto events = Downloaded();
    // The first and the third download make two events, so the third is found at index 1.
    ASSERT_EQ(events.size(), 2u) << "none for the stopped download";
    EXPECT_EQ(events[1]["remotePath"], "/mnt/sd/third.dav");
    EXPECT_EQ(ReadFileText(Records() / "third.dav"), "third");
}

// A path that gives no file name is refused before the running download is touched.
TEST_F(MisreportFilterTest, ADownloadRefusedForItsNameLeavesTheRunningOneAsItIs) {
    ASSERT_EQ(Download("/mnt/sd/a.dav"), 1u);
    FakeHttpClient* client = clients_.Last();
    client->Deliver(Head(10) + "0123");
    // The name is checked before anything is stopped; in the other order a bad path would cost the
    // page its running download.
    EXPECT_EQ(Download("../.."), 0u);
    EXPECT_EQ(client->closes, 0);
    // Six more bytes complete the ten, which shows that the transfer went on undisturbed.
    client->Deliver("456789");
    client->Report(100, 0);
    Pump();
    EXPECT_EQ(Poll(), -1);
    ASSERT_EQ(Downloaded().size(), 1u);
    EXPECT_EQ(ReadFileText(Records() / "a.dav"), "0123456789");
}

TEST_F(MisreportFilterTest, StoppingWithAnyIdEndsTheDownloadWithoutAnEvent) {
    ASSERT_EQ(Download("/mnt/sd/a.dav"), 1u);
    FakeHttpClient* client = clients_.Last();
    client->Deliver(Head(10) + "0123");
    // The running download has the ID 1, yet 99 stops it too: at most one download runs, so the ID
    // is not compared.
    EXPECT_TRUE(Call("StopMisreportVideoDowload", Params({{"downloadID", 99}})).asBool());
    EXPECT_EQ(timers_.Of(Avcore::CMisreportObjectsFilter::kPollMs), 0u);
    EXPECT_EQ(client->closes, 1);
    // An event that was already on its way to the component thread would show up now.
    Pump();
    EXPECT_TRUE(Downloaded().empty());
    EXPECT_FALSE(fs::exists(Records() / "a.dav"));
    EXPECT_TRUE(Call("StopMisreportVideoDowload", Params({{"downloadID", 1}})).asBool()) << "nothing to stop";
}

// Separators and ".." of a page-given path do not lead out of the folder, neither for the download
// nor for the later delete; a file the filter did not download is never deleted.
TEST_F(MisreportFilterTest, DownloadsAndDeletesStayInsideTheRecordFolder) {
    fs::create_directories(Records());
    // The first file lies exactly where the path below would lead if it were followed from the
    // record folder: records/rec/../../x.dav is folder_/x.dav. The second is a neighbour that the
    // clearing must spare.
    std::ofstream(folder_ / "x.dav") << "not ours";
    std::ofstream(Records() / "other.dav") << "not ours";
    ASSERT_EQ(Download("rec\\..\\..\\x.dav"), 1u);
    Complete(clients_.Last(), "alarm");
    EXPECT_EQ(Poll(), -1);
    EXPECT_EQ(ReadFileText(Records() / "x.dav"), "alarm");
    EXPECT_EQ(ReadFileText(folder_ / "x.dav"), "not ours");

    EXPECT_TRUE(Call("ClearMisreportMaterialEnvironment", Params({})).asBool());
    EXPECT_FALSE(fs::exists(Records() / "x.dav")) << "the downloaded file goes";
    EXPECT_TRUE(fs::exists(folder_ / "x.dav"));
    EXPECT_TRUE(fs::exists(Records() / "other.dav"));
    // Clearing again with nothing left still answers true and must not turn to other files.
    EXPECT_TRUE(Call("ClearMisreportMaterialEnvironment", Params({})).asBool());
    EXPECT_TRUE(fs::exists(Records() / "other.dav"));
}

TEST_F(MisreportFilterTest, WhatCannotStartAnswersZeroAndLeavesNoPoll) {
    EXPECT_EQ(Download("../.."), 0u) << "no file name";
    // This path does give the name "a", so it passes the filter's own check; its line break would
    // put a line of its own into the HTTP request.
    EXPECT_EQ(Download("/mnt/sd/a.dav\r\nX: 1"), 0u) << "refused by the downloader";
    fakes_.lastLogin = 0;
    EXPECT_EQ(Download("/mnt/sd/a.dav"), 0u) << "no login";
    // None of the three attempts got as far as creating a client.
    EXPECT_EQ(clients_.Count(), 0u);
    EXPECT_EQ(timers_.Of(Avcore::CMisreportObjectsFilter::kPollMs), 0u);
}

TEST_F(MisreportFilterTest, SelectionNeedsTheReviewPlayer) {
    // No player is started in this fixture, so neither 0 nor a plausible ID such as 5 can be the
    // review's player.
    for (unsigned int id : {0u, 5u}) {
        EXPECT_FALSE(Call("EnableMisreportObjectsSelection", Params({{"playID", id}})).asBool()) << id;
        EXPECT_FALSE(Call("DisableMisreportObjectsSelection", Params({{"playID", id}})).asBool()) << id;
    }
}

// --- capture rules ---

constexpr const char* kCondition =
    R"({"videoStartTimetamp": 1000.0, "videoEndTimetamp": 9000.0, "playStartTimetamp": 2000.5,
        "playEndTimetamp": 5000.0, "CaptureInterval": %s, "objectIDList": [17, 17, "x", 4.5, true]})";

// The interval is pasted in as raw JSON text, so a caller can pass any literal. The times are
// written with a decimal point because whole numbers are refused for them. The list 17, 17, "x",
// 4.5, true leaves two rules, for the objects 17 and 1.
std::string Condition(const char* interval) {
    char text[512];
    std::snprintf(text, sizeof(text), kCondition, interval);
    return text;
}

// The object's ID is the first 32-bit value of the record. Asking is not free of effects: a true
// answer moves the object's next due time, so the order of the calls in a test matters.
bool Due(Avcore::CMisreportObjectsFilter& filter, uint32_t object, uint64_t ms, int kind = 1) {
    uint32_t record[4] = {object, 0, 0, 0};
    return filter.ShouldCapture(kind, record, sizeof(record), ms);
}

TEST(MisreportCaptureTest, ConditionsThatAreRefused) {
    // The capture rules need no context, which lets these tests run without a host.
    Avcore::CMisreportObjectsFilter filter(nullptr);
    ASSERT_TRUE(filter.SetCaptureCondition(Condition("0").c_str()));
    // In order: a time written as a whole number, a missing play end, an interval that is not
    // whole, a missing interval, text that does not parse, and JSON that is not an object. A
    // refusal must not touch the two rules set above, or a bad call from the page would end a
    // capture that is running.
    const char* refused[] = {
        R"({"videoStartTimetamp": 1000, "videoEndTimetamp": 9000.0, "playStartTimetamp": 2000.0,
            "playEndTimetamp": 5000.0, "CaptureInterval": 0})",
        R"({"videoStartTimetamp": 1000.0, "videoEndTimetamp": 9000.0, "playStartTimetamp": 2000.0,
            "CaptureInterval": 0})",
        R"({"videoStartTimetamp": 1000.0, "videoEndTimetamp": 9000.0, "playStartTimetamp": 2000.0,
            "playEndTimetamp": 5000.0, "CaptureInterval": 1.5})",
        R"({"videoStartTimetamp": 1000.0, "videoEndTimetamp": 9000.0, "playStartTimetamp": 2000.0,
            "playEndTimetamp": 5000.0})",
        "not json",
        "null",
    };
    for (const char* condition : refused) {
        EXPECT_FALSE(filter.SetCaptureCondition(condition)) << condition;
        EXPECT_EQ(filter.CaptureRuleCount(), 2u) << "the rules before stay: " << condition;
    }
    EXPECT_FALSE(filter.SetCaptureCondition(nullptr));
}

// Interval 0 captures at every kind-1 block of a listed object; a repeated ID keeps one rule, and
// strings and reals in the list are skipped (true counts as 1).
TEST(MisreportCaptureTest, IntervalZeroCapturesEveryBlockOfTheObject) {
    Avcore::CMisreportObjectsFilter filter(nullptr);
    ASSERT_TRUE(filter.SetCaptureCondition(Condition("0").c_str()));
    EXPECT_EQ(filter.CaptureRuleCount(), 2u);
    EXPECT_EQ(filter.CaptureEnd(), 5000u);
    // The start 2000.5 is cut to 2000, so 1999 is too early and 2000 is due.
    EXPECT_FALSE(Due(filter, 17, 1999)) << "before the play start";
    EXPECT_TRUE(Due(filter, 17, 2000));
    // The same time is due again: with interval 0 there is no spacing, not even for equal times.
    EXPECT_TRUE(Due(filter, 17, 2000));
    EXPECT_TRUE(Due(filter, 1, 2100));
    EXPECT_FALSE(Due(filter, 17, 2100, 2)) << "other kinds of block";
    EXPECT_FALSE(Due(filter, 4, 2100)) << "not listed";
    // The end is exclusive: a block at exactly 5000 is no longer captured.
    EXPECT_FALSE(Due(filter, 17, 5000)) << "the capture end";
    // A missing record is refused whatever length is stated with it.
    EXPECT_FALSE(filter.ShouldCapture(1, nullptr, 16, 3000));
}

TEST(MisreportCaptureTest, AnIntervalSpacesThePictures) {
    Avcore::CMisreportObjectsFilter filter(nullptr);
    ASSERT_TRUE(filter.SetCaptureCondition(Condition("1000").c_str()));
    // The first hit sets the pace: 2040 + 1000 makes 3040 the next due time, so 3039 is refused
    // and 3040 accepted.
    EXPECT_TRUE(Due(filter, 17, 2040));
    EXPECT_FALSE(Due(filter, 17, 3039));
    EXPECT_TRUE(Due(filter, 17, 3040));
    EXPECT_TRUE(Due(filter, 17, 4500)) << "late frames count from their own time";
    // Refused twice over: it is only 900 ms after the last picture and also past the capture end
    // 5000.
    EXPECT_FALSE(Due(filter, 17, 5400));
    filter.ClearMisreportMaterialEnvironment();
    EXPECT_EQ(filter.CaptureRuleCount(), 0u);
    // 4600 lies inside the window, but clearing has removed the rule.
    EXPECT_FALSE(Due(filter, 17, 4600));
}

TEST(MisreportCaptureTest, WithoutAListNothingIsDue) {
    Avcore::CMisreportObjectsFilter filter(nullptr);
    // A null list is accepted, as is false for the interval, and the capture end is still set.
    // There are just no objects to capture.
    ASSERT_TRUE(filter.SetCaptureCondition(
        R"({"videoStartTimetamp": 1000.0, "videoEndTimetamp": 9000.0, "playStartTimetamp": 2000.0,
            "playEndTimetamp": 5000.0, "CaptureInterval": false, "objectIDList": null})"));
    EXPECT_EQ(filter.CaptureRuleCount(), 0u);
    EXPECT_EQ(filter.CaptureEnd(), 5000u);
    EXPECT_FALSE(Due(filter, 17, 2500));
}

// The analysis thread asks while the page replaces and clears the rules (run under ThreadSanitizer).
TEST(MisreportCaptureTest, RulesAreAskedWhileThePageReplacesThem) {
    Avcore::CMisreportObjectsFilter filter(nullptr);
    const std::string condition = Condition("0");
    ASSERT_TRUE(filter.SetCaptureCondition(condition.c_str()));
    std::atomic<bool> done{false};
    std::atomic<int> due{0};
    std::thread analysis([&] {
        // The time runs from 2000 to 4900 and starts over, so it stays inside the window from 2000
        // to 5000 and only the missing rules can make an answer false.
        for (uint64_t ms = 2000; !done; ms = ms < 4900 ? ms + 1 : 2000) {
            due += Due(filter, 17, ms) ? 1 : 0;
        }
    });
    for (int i = 0; i < 300; ++i) {
        filter.SetCaptureCondition(condition.c_str());
        filter.ClearMisreportMaterialEnvironment();
    }
    // The loop above ends with a clearing. The rules must be back before the wait below, which
    // could otherwise go on forever.
    ASSERT_TRUE(filter.SetCaptureCondition(condition.c_str()));
    while (due == 0) {
        std::this_thread::yield();
    }
    done = true;
    analysis.join();
    EXPECT_GT(due.load(), 0);
}

}  // namespace

// --- the material extractor ---

namespace {

// Owns the three planes, while decode only points into them. The pointers hold as long as the
// object lives, and a copy's decode would still point at the planes of its source.
struct I420Frame {
    int width;
    int height;
    std::vector<uint8_t> luma, blue, red;
    ReelcastApi::DecodedFrame decode{};
    ReelcastApi::FrameInfoEx info{};
    I420Frame(int width, int height, int millisecond) : width(width), height(height) {
        luma.assign(static_cast<size_t>(width * height), 0);
        for (int i = 0; i < width * height; ++i) {
            // A ramp from left to right: at the width 64 used here it runs from 0 to 252 and so
            // fits a byte.
            luma[static_cast<size_t>(i)] = static_cast<uint8_t>(i % width * 4);
        }
        // Each chroma plane has half the width and half the height, so a quarter of the samples:
        // 768 for 64 x 48. The value 128 is neutral, which makes the picture grey.
        blue.assign(static_cast<size_t>(width * height / 4), 128);
        red.assign(static_cast<size_t>(width * height / 4), 128);
        decode.size = sizeof(decode);
        decode.frameType = 3;
        uint8_t* planes[3] = {luma.data(), blue.data(), red.data()};
        for (int p = 0; p < 3; ++p) {
            decode.planes[p] = planes[p];
            // The pitch equals the width, so the rows follow each other without padding.
            decode.pitches[p] = decode.widths[p] = p == 0 ? width : width / 2;
            decode.heights[p] = p == 0 ? height : height / 2;
        }
        info.size = sizeof(info);
        info.year = 2023;
        info.month = 1;
        // Differs from the day on purpose: a file name built from the wrong field would read 01
        // instead of 02.
        info.dayOfWeek = 1;
        info.day = 2;
        info.hour = 9;
        info.minute = 5;
        info.second = 7;
        info.millisecond = static_cast<int16_t>(millisecond);
    }
};

// A kind-1 record: object ID at 0, centre and half sizes from byte 6, on the display's scale.
std::vector<char> ObjectBlock(uint32_t id, int16_t cx, int16_t cy, int16_t hw, int16_t hh) {
    // Bytes 4 and 5 and all from 14 on stay zero; the four sizes fill bytes 6 to 13.
    std::vector<char> block(32, 0);
    std::memcpy(block.data(), &id, sizeof(id));
    const int16_t values[4] = {cx, cy, hw, hh};
    std::memcpy(block.data() + 6, values, sizeof(values));
    return block;
}

}  // namespace

// Plays the player around the extractor: Frame() and Block() publish what decoding and analysis
// would deliver, SendStatus() what the player reports. Both publishers call straight into the
// extractor on the calling thread, so a picture is on disk when Block() returns.
class ExtractorTest : public DownloadTesting::DownloadHost {
  protected:
    void TearDown() override {
        filter_.reset();
        extractor_->Stop();  // leaves this fixture's fakes before they go
        DownloadHost::TearDown();
    }

    static constexpr int kPlayer = 5;
    static constexpr int kNode = 2;

    void SetUp() override {
        DownloadHost::SetUp();
        // These objects are passed to RegisterObject() and not deleted here. The two publisher
        // managers are registered before the extractor, which receives its frames and blocks
        // through them.
        analysis_ = new Avcore::CIntelligentDrawInforPublisherMgr(&context_);
        frames_ = new Avcore::CVisibleDecodeDataPublisherMgr(&context_);
        RegisterObject(analysis_);
        RegisterObject(frames_);
        extractor_ = new Avcore::CTrackObjectsExtractorMgr(&context_);
        RegisterObject(extractor_);
        playerSet_->ConnectPlayerStatus.bind(this, &ExtractorTest::ConnectStatus);
        playerSet_->DisconnectPlayerStatus.bind(this, &ExtractorTest::DisconnectStatus);
        display_->GetWindowDisplayRect.bind(this, &ExtractorTest::DisplayRect);
        storage_["LiveSnapshot"] = (folder_ / "material").string();
        filter_ = std::make_unique<Avcore::CMisreportObjectsFilter>(&context_);
        StartWithProtocol();
        // Fetched once everything has started; from here on the tests publish for kPlayer only.
        analysis_->GetPublisher(kPlayer, &publishAnalysis_);
        frames_->GetPublisher(kPlayer, &publishFrame_);
        // Replaces the review's rules by the due_ switch, so most tests decide themselves what is
        // captured.
        extractor_->SetCaptureFilter(
            Avcore::CTrackObjectsExtractorMgr::CaptureFilter(this, &ExtractorTest::Due));
    }

    // Keeps the extractor's handler so that SendStatus() can call it in the player's place.
    bool ConnectStatus(int, Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        status_ = handler;
        return true;
    }
    bool DisconnectStatus(int, Partsdeck::IPlayerMgrSet::StatusHandler) {
        status_.clear();
        return true;
    }
    void SendStatus(int status) {
        // After a disconnect the handler is empty and calling it would fail; a status sent then is
        // simply lost, as it would be with a real player.
        if (!status_.empty()) {
            status_(kNode, kPlayer, static_cast<Partsdeck::IPlayerMgrSet::PlayerStatus>(status),
                    Partsdeck::IPlayerMgrSet::SubStateNone);
        }
    }
    // Object blocks give their boxes on this 352 x 288 scale, whatever the size of the frame.
    wpRect DisplayRect(int) { return wpRect{0, 0, 352, 288}; }
    bool Due(int, const void*, int, const ReelcastApi::FrameInfoEx*) { return due_; }

    // The tests pass temporary frames that are gone when this call returns, yet later blocks are
    // cut from them, so the extractor has to copy the planes during the call.
    void Frame(const I420Frame& frame) { publishFrame_(3, &frame.decode, &frame.info); }
    void Block(std::vector<char> block) { publishAnalysis_(1, block.data(), static_cast<int>(block.size())); }
    // Needs an existing folder, as the iterator throws otherwise. The order of the files is not
    // defined, so tests compare a name only when there is a single picture.
    std::vector<fs::path> Pictures() {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(extractor_->Folder())) {
            files.push_back(entry.path());
        }
        return files;
    }

    Avcore::CIntelligentDrawInforPublisherMgr* analysis_ = nullptr;
    Avcore::CVisibleDecodeDataPublisherMgr* frames_ = nullptr;
    Avcore::CTrackObjectsExtractorMgr* extractor_ = nullptr;
    Avcore::CIntelligentDrawInforPublisherMgr::Publisher publishAnalysis_;
    Avcore::CVisibleDecodeDataPublisherMgr::Publisher publishFrame_;
    Partsdeck::IPlayerMgrSet::StatusHandler status_;
    // Atomic because the filter is asked on the thread that publishes the block, which is not
    // always the test's own.
    std::atomic<bool> due_{true};
    std::unique_ptr<Avcore::CMisreportObjectsFilter> filter_;
};

TEST(ExtractorNamesTest, PictureNamesAndScaledBoxes) {
    // The order is year, month, day of the week, day, hour, minute, second, millisecond. The name
    // skips the third value and writes the milliseconds without leading zeros.
    const int16_t time[8] = {2023, 1, 1, 2, 9, 5, 7, 42};
    EXPECT_EQ(Avcore::CTrackObjectsExtractorMgr::PictureName(time, 17), "20230102_090507_42_17.jpg");
    // Centre and half sizes are scaled from 352 x 288 to 64 x 48: left is (176 - 88) * 64 / 352 =
    // 16, top (144 - 72) * 48 / 288 = 12, width 2 * 88 * 64 / 352 = 32 and height 2 * 72 * 48 /
    // 288 = 24.
    const Avcore::ObjectBox box =
        Avcore::CTrackObjectsExtractorMgr::ScaleObjectBox(176, 144, 88, 72, 64, 48, 352, 288);
    EXPECT_EQ(box.left, 16);
    EXPECT_EQ(box.top, 12);
    EXPECT_EQ(box.width, 32);
    EXPECT_EQ(box.height, 24);
    EXPECT_EQ(Avcore::CTrackObjectsExtractorMgr::ScaleObjectBox(176, 144, 0, 72, 64, 48, 352, 288).width, 0);
    // An unknown display size gives an empty box instead of a division by zero.
    EXPECT_EQ(Avcore::CTrackObjectsExtractorMgr::ScaleObjectBox(176, 144, 88, 72, 64, 48, 0, 288).width, 0)
        << "no display size";
}

// The picture of the stated frame is named after its time and object and cropped to the box; a box
// of half width 0 writes nothing, and neither does a block the filter does not find due.
TEST_F(ExtractorTest, APictureIsTheObjectsBoxOfTheLatestFrame) {
    ASSERT_TRUE(extractor_->Start(kNode, kPlayer, 3));
    ASSERT_TRUE(fs::is_directory(extractor_->Folder()));
    // Each capture gets its own folder directly below the configured one.
    EXPECT_EQ(fs::path(extractor_->Folder()).parent_path(), folder_ / "material");
    Block(ObjectBlock(17, 176, 144, 88, 72));
    EXPECT_TRUE(Pictures().empty()) << "no frame yet";
    Frame(I420Frame(64, 48, 42));
    Block(ObjectBlock(17, 176, 144, 0, 72));
    EXPECT_TRUE(Pictures().empty()) << "half width 0";
    due_ = false;
    Block(ObjectBlock(17, 176, 144, 88, 72));
    EXPECT_TRUE(Pictures().empty()) << "not due";
    due_ = true;
    // Exactly one picture follows: the blocks refused before were dropped and not kept for later.
    Block(ObjectBlock(17, 176, 144, 88, 72));
    const auto pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].filename(), "20230102_090507_42_17.jpg");
    CxImage image;
    // Loading the file back proves that it is a whole image, and its size is that of the scaled
    // box, not of the 64 x 48 frame.
    ASSERT_TRUE(image.Load(pictures[0].c_str(), CXIMAGE_FORMAT_UNKNOWN));
    EXPECT_EQ(image.GetWidth(), 32);
    EXPECT_EQ(image.GetHeight(), 24);
}

// A frame whose planes hold less than a whole picture of its size (here: no chroma planes) is not
// read as one: no picture is written from it.
TEST_F(ExtractorTest, AFrameWithoutItsChromaPlanesWritesNoPicture) {
    ASSERT_TRUE(extractor_->Start(kNode, kPlayer, 3));
    I420Frame frame(64, 48, 42);
    // The luma plane stays intact, so a check of the first plane alone would let this frame
    // through.
    for (int p = 1; p < 3; ++p) {
        frame.decode.planes[p] = nullptr;
        frame.decode.widths[p] = frame.decode.heights[p] = frame.decode.pitches[p] = 0;
    }
    Frame(frame);
    Block(ObjectBlock(17, 176, 144, 88, 72));
    EXPECT_TRUE(Pictures().empty());
}

// The file end reports the folder once; closing the player ends a capture without the event.
TEST_F(ExtractorTest, TheFileEndReportsOnceAndAClosedPlayerEndsSilently) {
    ASSERT_TRUE(extractor_->Start(kNode, kPlayer, 3));
    const std::string folder = extractor_->Folder();
    // Status 3 is the file end. The first one finishes the capture; the second finds none running
    // and must not report again.
    SendStatus(3);
    SendStatus(3);
    Pump();
    auto events = Events("MisreportMaterialCaptured");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["params"]["materialPah"], folder);
    EXPECT_FALSE(extractor_->Capturing());

    // A finished capture does not block a new one on the same player.
    ASSERT_TRUE(extractor_->Start(kNode, kPlayer, 3));
    SendStatus(4);
    Pump();
    EXPECT_FALSE(extractor_->Capturing());
    // Nothing is running any more, so there is nothing to finish and the answer is false.
    EXPECT_FALSE(extractor_->Finish());
    // Still the one event of the first capture, as events add up over the test.
    EXPECT_EQ(Events("MisreportMaterialCaptured").size(), 1u);
    EXPECT_FALSE(extractor_->Start(kNode, 0, 3)) << "no player";
    storage_.erase("LiveSnapshot");
    EXPECT_FALSE(extractor_->Start(kNode, kPlayer, 3)) << "no folder";
}

// Frames arrive on the decode thread while analysis blocks write pictures on another (run under
// ThreadSanitizer): every picture comes from a whole frame.
TEST_F(ExtractorTest, FramesAndAnalysisOnTwoThreads) {
    ASSERT_TRUE(extractor_->Start(kNode, kPlayer, 3));
    // One frame has to be there before the threads start, or the first blocks would find none and
    // fewer than 40 pictures would be written.
    Frame(I420Frame(64, 48, 0));
    std::atomic<bool> done{false};
    std::thread decoder([&] {
        // Runs through 1 to 999 and starts over, which keeps the number valid as the milliseconds
        // of a frame time.
        for (int i = 1; !done; i = i % 999 + 1) {
            Frame(I420Frame(64, 48, i));
        }
    });
    std::thread analysis([&] {
        // Different IDs give different file names even when several blocks meet the same frame;
        // with one ID pictures could overwrite each other and the count would be short.
        for (uint32_t id = 1; id <= 40; ++id) {
            Block(ObjectBlock(id, 176, 144, 88, 72));
        }
    });
    // The analysis ends by its count and the decoder only when told, so frames keep arriving
    // during all 40 pictures.
    analysis.join();
    done = true;
    decoder.join();
    const auto pictures = Pictures();
    ASSERT_EQ(pictures.size(), 40u);
    for (const fs::path& picture : pictures) {
        CxImage image;
        ASSERT_TRUE(image.Load(picture.c_str(), CXIMAGE_FORMAT_UNKNOWN)) << picture;
        EXPECT_EQ(image.GetWidth(), 32) << picture;
    }
}

// The review's rules decide, and a frame at the capture end hands the finish to the component
// thread: the folder is reported once however many frames pass the end.
TEST_F(ExtractorTest, TheReviewsCaptureEndReportsOnce) {
    Avcore::CMisreportObjectsFilter& filter = *filter_;
    // Puts the review's real rules in place of the due_ switch set by the fixture.
    extractor_->SetCaptureFilter(Avcore::CTrackObjectsExtractorMgr::CaptureFilter(
        &filter, &Avcore::CMisreportObjectsFilter::ShouldCaptureFrame));
    I420Frame frame(64, 48, 42);
    const uint64_t frameMs = Avcore::CMisreportObjectsFilter::FrameTimeMs(frame.info);
    char condition[400];
    // The window runs from one second before the frame to 1 ms after it, with the end exclusive:
    // the frame at 42 ms is inside and the one at 43 ms is exactly the end. The ".0" is needed
    // because the times must be reals.
    std::snprintf(
        condition, sizeof(condition),
        R"({"videoStartTimetamp": %llu.0, "videoEndTimetamp": %llu.0, "playStartTimetamp": %llu.0,
                      "playEndTimetamp": %llu.0, "CaptureInterval": 1000, "objectIDList": [17]})",
        static_cast<unsigned long long>(frameMs - 5000), static_cast<unsigned long long>(frameMs + 5000),
        static_cast<unsigned long long>(frameMs - 1000), static_cast<unsigned long long>(frameMs + 1));
    ASSERT_TRUE(filter.SetCaptureCondition(condition));
    ASSERT_TRUE(extractor_->Start(kNode, kPlayer, 3));
    Frame(frame);
    Block(ObjectBlock(17, 176, 144, 88, 72));
    Block(ObjectBlock(18, 176, 144, 88, 72));
    EXPECT_EQ(Pictures().size(), 1u) << "only the listed object";
    I420Frame late(64, 48, 43);
    // Both blocks meet the end on a foreign thread, as they would in analysis. Joining before the
    // checks makes sure that only the hand-over to the component thread is still open.
    std::thread([&] {
        Frame(late);
        Block(ObjectBlock(17, 176, 144, 88, 72));
        Block(ObjectBlock(17, 176, 144, 88, 72));
    }).join();
    EXPECT_EQ(Events("MisreportMaterialCaptured").size(), 0u) << "sent on the component thread";
    // The late frame gave no picture of its own.
    EXPECT_EQ(Pictures().size(), 1u);
    Pump();
    // Two blocks reached the end, but only one finish came of it.
    EXPECT_EQ(Events("MisreportMaterialCaptured").size(), 1u);
    EXPECT_FALSE(extractor_->Capturing());
}
