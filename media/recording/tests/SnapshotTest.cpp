// Serial and single snapshots of a playing port of the play library stand-in: the series' spacing,
// the files and their pictures, "CatchOnePicture", the picture viewer and the page's methods.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "framework/CClosureTask.h"
#include "interfaces/IAVOperationSet.h"
#include "interfaces/ISerialCrabPicSet.h"
#include "media/core/CCustomerInfor.h"
#include "media/core/CMultiChannelSpecialImpl.h"
#include "media/recording/CRingQueue.h"
#include "media/recording/CSerialGrabCtrl.h"
#include "media/recording/CSingleGrabCtrl.h"
#include "media/recording/CSnapSet.h"
#include "media/recording/tests/RecordingHost.h"
#include "platform/Shell.h"
#include "sdkshelf/streamformat/JpegCodec.h"

namespace {

namespace fs = std::filesystem;
using Status = Partsdeck::IPlayerMgrSet::PlayerStatus;

// Differs from the window (100), the device (1) and the channel (2) used below, so mixing up the
// ids shows.
constexpr int kPlayer = 5;

// The player manager's answers for one live player on a port of the stand-in.
struct FakePlayers {
    // Read at each call, so SetUp can bind the fake first and fill in the port once it is open.
    int port = 0;
    // At zero, the window holds no playback player.
    int playbackPlayer = 0;
    // The handler the code under test connected; calling it lets a test announce that the player
    // plays or has closed.
    Partsdeck::IPlayerMgrSet::StatusHandler status;
    int GetActivePlayer(int) { return kPlayer; }
    int GetPlayPort(int) { return port; }
    int GetPlayDeviceID(int) { return 1; }
    // Counted from zero: signals carry 2, while file names show "channel3".
    int GetPlayChannel(int) { return 2; }
    int GetPlayerID(int, const char* kind) { return std::string(kind) == "netPlayback" ? playbackPlayer : 0; }
    bool ConnectAllPlayerStatus(Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        status = handler;
        return true;
    }
};

// File names begin with this address.
const char* AddressOf(int) {
    return "10.0.0.7";
}

class SnapshotTest : public RecordingTesting::RecordingHost {
  protected:
    void SetUp() override {
        // Resets the play library, so it has to come before any port is opened.
        RecordingHost::SetUp();
        // The shell's log is shared by the whole program; a viewer opened by an earlier test would
        // be counted here.
        platform::Shell::reset();
        playerSet_->GetActivePlayer.bind(&players_, &FakePlayers::GetActivePlayer);
        playerSet_->GetPlayPort.bind(&players_, &FakePlayers::GetPlayPort);
        playerSet_->GetPlayDeviceID.bind(&players_, &FakePlayers::GetPlayDeviceID);
        playerSet_->GetPlayChannel.bind(&players_, &FakePlayers::GetPlayChannel);
        playerSet_->GetPlayerID.bind(&players_, &FakePlayers::GetPlayerID);
        // Bound before the objects are created and started: players_.status is filled only through
        // this delegate and is called at the end of SetUp.
        playerSet_->ConnectAllPlayerStatus.bind(&players_, &FakePlayers::ConnectAllPlayerStatus);
        auto logins = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
        logins->GetDeviceAddress.bind(&AddressOf);
        snapshots_ = RegisterEmpty<Partsdeck::ISerialCrabPicSet>("");
        RegisterEmpty<Partsdeck::IAVOperationSet>("");
        RegisterObject(new Avcore::CCustomerInfor(&context_));
        RegisterObject(new Avcore::CMultiChannelSpecialImpl(&context_));
        // Kept as a plain pointer to ask IsBusy. It must be set to null once the objects are
        // released.
        serial_ = new Avcore::CSerialGrabCtrl(&context_);
        RegisterObject(serial_);
        RegisterObject(new Avcore::CSingleGrabCtrl(&context_));
        RegisterObject(new CSnapSet(&context_));
        StartUp();
        NoticeInitialized("Protocol2");
        customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        customer_->SetStoragePath("LiveSnapshot", (folder_ / "snaps").c_str());
        Foundation::Any any(
            fastdelegate::FastDelegate4<int, const char*, int, int>(this, &SnapshotTest::OnPicture));
        ASSERT_TRUE(context_.ConnectSignal("CatchOnePicture", &any));
        // The order matters: the port is open and has decoded a frame before the player is
        // reported as playing, so a snapshot taken right after has a picture.
        players_.port = OpenPlayingPort();
        // At 400 ms of stream time a frame, a stream second passes every 2.5 frames, and a series
        // of pictures a second apart has to wait for later ones.
        StartFeeding(400);
        players_.status(100, kPlayer, Partsdeck::IPlayerMgrSet::PlayerPlaying,
                        Partsdeck::IPlayerMgrSet::SubStateNone);
    }
    void TearDown() override {
        // The feeder goes first because it uses the port and the context; then running work may
        // finish before the signal is disconnected and the library reset.
        StopFeeding();
        WaitIdle();
        Foundation::Any any(
            fastdelegate::FastDelegate4<int, const char*, int, int>(this, &SnapshotTest::OnPicture));
        context_.DisconnectSignal("CatchOnePicture", &any);
        RecordingHost::TearDown();
    }

    // A device thread that keeps frames coming, `stepMs` of stream time apart.
    void StartFeeding(uint32_t stepMs) {
        // Set before the thread starts, or its loop could end at once.
        feeding_ = true;
        // The sequence belongs to this thread and starts again at 1 with each call, and the
        // stream's clock with it. Frame 10 at 400 ms steps is stamped 4000 ms and shows second 8.
        feeder_ = std::thread([this, stepMs, sequence = uint32_t{0}]() mutable {
            while (feeding_) {
                const std::vector<uint8_t> frame = RecordingTesting::StreamFrame(++sequence, stepMs, true);
                Avcore::Reel::InputData(&context_, players_.port, reinterpret_cast<const char*>(frame.data()),
                                        static_cast<int>(frame.size()));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Returns once a frame has been decoded, so a picture exists; after 10 seconds it goes on
        // without one.
        while (PortState(players_.port).framesDecoded == 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void StopFeeding() {
        feeding_ = false;
        // Makes a second call harmless: tests stop the feeder themselves and TearDown does it
        // again.
        if (feeder_.joinable()) {
            feeder_.join();
        }
    }
    // "CrabTriplePicture" as the page calls it: answered once its frames are taken, the timer it asks
    // for a later frame fired once its interval has passed.
    Json::Value CallTriple(const Json::Value& params) {
        return CallWhile("CrabTriplePicture", params, [this] {
            // The result is dropped, since a pass with no timer pending is normal.
            FireSeriesTimer();
            return true;
        });
    }
    bool FireSeriesTimer() {
        if (fakes_.timer.empty()) {
            return false;
        }
        EXPECT_EQ(fakes_.timerInterval, 500u);
        // A real sleep, because the stream only advances as the feeder thread sends frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(fakes_.timerInterval));
        // Copied and cleared before the call: the handler may ask for the next timer in the same
        // slot, and clearing it afterwards would lose that request.
        const Partsdeck::ITimerSet::Handler timer = fakes_.timer;
        fakes_.timer.clear();
        EXPECT_EQ(timer(77), -1) << "each wait asks a timer of its own";
        return true;
    }
    // No frame comes any more, and those still queued have been shown (they would go on advancing
    // the stream).
    void PauseStream() {
        // Feeding stops first, or the queue would keep filling while it drains.
        StopFeeding();
        const auto drained = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (PortState(players_.port).queuedBytes > 0 && std::chrono::steady_clock::now() < drained) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // An empty queue does not mean that the last frame has been shown; this wait is a little
        // longer than the 400 ms between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
    }
    void WaitIdle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The pointer is null after a test has released the objects. Running out of time is not
        // reported; the caller's next check shows it.
        while (serial_ != nullptr && serial_->IsBusy() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void OnPicture(int channel, const char* path, int width, int height) {
        // The lock lets pictures be announced on one thread while the test reads the list on
        // another.
        std::lock_guard<std::mutex> lock(picturesMutex_);
        pictures_.push_back({channel, path, width, height});
    }
    struct Picture {
        int channel;
        std::string path;
        int width;
        int height;
    };
    std::vector<Picture> Pictures() {
        std::lock_guard<std::mutex> lock(picturesMutex_);
        return pictures_;
    }
    std::vector<fs::path> Files(const fs::path& folder) {
        std::vector<fs::path> files;
        // A folder that does not exist gives an empty list, the same as an empty folder, so
        // callers can check for no files without caring whether it was created.
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                files.push_back(entry.path());
            }
        }
        // Directory order is unspecified; sorting makes the result repeatable.
        std::sort(files.begin(), files.end());
        return files;
    }
    // The picture of a written JPEG or BMP file: its size and the colour in its middle.
    static bool DecodePicture(const fs::path& path, int& width, int& height, Streamformat::Rgb& middle) {
        const std::string bytes = RecordingTesting::ReadFileText(path);
        // A BMP starts with "BM" and has 54 bytes of headers, 14 for the file and 40 for the
        // picture; anything else is tried as JPEG.
        if (bytes.size() > 54 && bytes[0] == 'B' && bytes[1] == 'M') {
            // Width and height lie at offsets 18 and 22; memcpy reads them without needing
            // alignment.
            std::memcpy(&width, bytes.data() + 18, 4);
            std::memcpy(&height, bytes.data() + 22, 4);
            // BMP rows are padded to a multiple of four bytes: a width of 176 gives 528 and needs
            // no padding, while a width of 5 gives 15, rounded up to 16.
            const size_t row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
            // For 176 by 144 this is 54 + 72 * 528 + 88 * 3 = 38334. BMP rows usually run from the
            // bottom up, which makes no difference in a picture of one colour.
            const size_t at = 54 + static_cast<size_t>(height / 2) * row + static_cast<size_t>(width / 2) * 3;
            // BMP stores blue, green, red, so the bytes are taken in reverse.
            middle = {static_cast<uint8_t>(bytes[at + 2]), static_cast<uint8_t>(bytes[at + 1]),
                      static_cast<uint8_t>(bytes[at])};
            return true;
        }
        Streamformat::Picture picture;
        if (!Streamformat::JpegCodec::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                             picture)) {
            return false;
        }
        width = picture.Width();
        height = picture.Height();
        // Decoded pixels are packed without row padding and with red first: (72 * 176 + 88) * 3 =
        // 38280.
        const size_t at = (static_cast<size_t>(height / 2) * width + width / 2) * 3;
        middle = {picture.Pixels()[at], picture.Pixels()[at + 1], picture.Pixels()[at + 2]};
        return true;
    }
    static void ExpectDevicePicture(const fs::path& path) {
        int width = 0;
        int height = 0;
        Streamformat::Rgb middle{};
        // The assertion leaves only this helper, so the calling test goes on after a failure.
        ASSERT_TRUE(DecodePicture(path, width, height, middle)) << path;
        EXPECT_EQ(width, RecordingTesting::kFrameWidth);
        EXPECT_EQ(height, RecordingTesting::kFrameHeight);
        // The expected colour is the one StreamFrame paints; the margin of 12 allows for JPEG's
        // losses.
        EXPECT_NEAR(middle.r, 30, 12) << path;
        EXPECT_NEAR(middle.g, 100, 12) << path;
        EXPECT_NEAR(middle.b, 50, 12) << path;
    }

    FakePlayers players_;
    Foundation::CSharedPtr<Partsdeck::ISerialCrabPicSet> snapshots_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Avcore::CSerialGrabCtrl* serial_ = nullptr;
    // Atomic because the test clears it while the feeder thread reads it.
    std::atomic<bool> feeding_{false};
    // Has to be joined before the fixture is destroyed, since destroying a joinable thread ends
    // the program. TearDown does so through StopFeeding.
    std::thread feeder_;
    std::mutex picturesMutex_;
    std::vector<Picture> pictures_;
};

Json::Value Params(int format, const std::string& path, bool open) {
    Json::Value params;
    params["format"] = format;
    params["path"] = path;
    params["open"] = open;
    return params;
}

TEST_F(SnapshotTest, ATriplePictureWritesThreeFramesASecondApartAndAnnouncesEach) {
    // With an empty path the pictures go to the folder stored under "LiveSnapshot" in SetUp.
    EXPECT_EQ(CallTriple(Params(1, "", false)), Json::Value(true));
    WaitIdle();
    const std::vector<fs::path> files = Files(folder_ / "snaps");
    ASSERT_EQ(files.size(), 3u);
    std::set<std::string> seconds;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        // The prefix joins the device's address, channel 2 counted from one, and the date and hour
        // carried by the frame, not the computer's clock.
        EXPECT_EQ(name.rfind("10.0.0.7-channel3-20261217-02", 0), 0u) << name;
        EXPECT_EQ(file.extension(), ".jpg");
        seconds.insert(name);
        ExpectDevicePicture(file);
    }
    EXPECT_EQ(seconds.size(), 3u);
    const std::vector<Picture> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 3u);
    for (const Picture& picture : pictures) {
        EXPECT_EQ(picture.channel, 2);
        EXPECT_EQ(picture.width, RecordingTesting::kFrameWidth);
        EXPECT_TRUE(fs::exists(picture.path));
    }
    // The page hears one event for the whole series, with the folder as its path, while the signal
    // above comes once for each picture.
    ASSERT_EQ(Events("CrabPicture").size(), 1u);
    EXPECT_EQ(Events("CrabPicture")[0]["params"]["Path"].asString(), (folder_ / "snaps").string());
    EXPECT_TRUE(platform::Shell::log().empty());
}

// The page's call waits for its frames on a timer, never on the component thread: the call returns
// with no answer and a timer asked; the answer comes with the last frame. A paused stream answers
// false after its waits; a refused call answers false at once; a series left waiting when its holder
// goes kills its timer and answers nobody.
TEST_F(SnapshotTest, ThePagesTriplePictureWaitsOnATimerAndAnswersWithItsLastFrame) {
    // Send is used rather than Call because the answer is not there yet: the test looks at the
    // state between request and answer.
    const int id = Send("CrabTriplePicture", Params(1, "", false));
    EXPECT_TRUE(ReplyTo(id).isNull()) << "the second frame is a second of stream time away";
    EXPECT_FALSE(fakes_.timer.empty());
    EXPECT_TRUE(serial_->IsBusy());
    // The second request is refused at once and does not disturb the first, which still completes
    // below.
    EXPECT_EQ(Call("CrabTriplePicture", Params(1, "", false)), Json::Value(false)) << "a series runs";
    // The bound of 20 ends the test if the answer never comes.
    for (int fired = 0; ReplyTo(id).isNull() && fired < 20; ++fired) {
        ASSERT_TRUE(FireSeriesTimer());
    }
    EXPECT_EQ(ReplyTo(id)["result"], Json::Value(true));
    WaitIdle();
    EXPECT_EQ(Files(folder_ / "snaps").size(), 3u);
    EXPECT_EQ(Events("CrabPicture").size(), 1u);

    players_.status(100, kPlayer, Partsdeck::IPlayerMgrSet::PlayerClosed,
                    Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_EQ(Call("CrabTriplePicture", Params(1, "", false)), Json::Value(false))
        << "the window plays nothing";
    // A refused call must not leave a timer behind.
    EXPECT_TRUE(fakes_.timer.empty());
}

TEST_F(SnapshotTest, ThePagesTriplePictureOfAPausedStreamAnswersFalseAfterFourWaits) {
    // Done before the request, so the series never finds a frame a second later.
    PauseStream();
    const int id = Send("CrabTriplePicture", Params(1, "", false));
    int fired = 0;
    while (ReplyTo(id).isNull() && fired < 10) {
        ASSERT_TRUE(FireSeriesTimer());
        ++fired;
    }
    EXPECT_EQ(ReplyTo(id)["result"], Json::Value(false));
    EXPECT_EQ(fired, 4) << "three waits, and the fourth gives up";
    EXPECT_FALSE(serial_->IsBusy());
    EXPECT_TRUE(fakes_.timer.empty());
    // A first frame may have been taken, but a series that fails sends the page no event.
    EXPECT_TRUE(Events("CrabPicture").empty());
}

TEST_F(SnapshotTest, ASeriesLeftWaitingKillsItsTimerWhenItsHolderGoes) {
    const int id = Send("CrabTriplePicture", Params(1, "", false));
    ASSERT_FALSE(fakes_.timer.empty());
    // The feeder is stopped before the objects go, so no frame arrives while they are being
    // released.
    StopFeeding();
    ReleaseObjects();
    // Keeps WaitIdle in TearDown from calling into an object that has been released.
    serial_ = nullptr;
    EXPECT_TRUE(fakes_.timer.empty()) << "killed";
    EXPECT_TRUE(ReplyTo(id).isNull());
}

TEST_F(SnapshotTest, APausedStreamFailsTheSeriesAfterFourWaits) {
    PauseStream();
    const auto start = std::chrono::steady_clock::now();
    // The direct call blocks until the series has ended, unlike the page's method, and so returns
    // the final result.
    EXPECT_FALSE(snapshots_->crabPicture2(kPlayer, 3, 1, "", false));
    // Four waits of 500 ms make 2000 ms; the limit leaves 100 ms of slack for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_FALSE(serial_->IsBusy());
    WaitIdle();
    // The paused port may still offer its current picture, so the first of the three can have been
    // written; a second cannot.
    EXPECT_TRUE(Pictures().empty() || Pictures().size() <= 1u);
    EXPECT_TRUE(Events("CrabPicture").empty());
}

TEST_F(SnapshotTest, RequestsForPlayersNotPlayingOrWithOverlongPathsAreRefused) {
    // No status was ever reported for this player.
    EXPECT_FALSE(snapshots_->crabPicture2(kPlayer + 1, 1, 1, "", false));
    players_.status(100, kPlayer, Partsdeck::IPlayerMgrSet::PlayerClosed,
                    Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_FALSE(snapshots_->crabPicture2(kPlayer, 1, 1, "", false));
    players_.status(100, kPlayer, Partsdeck::IPlayerMgrSet::PlayerPlaying,
                    Partsdeck::IPlayerMgrSet::SubStateNone);
    const std::string base = folder_.string() + "/";
    // The whole path counts: with a base of 40 characters, 216 more make 256 and are refused,
    // while 215 more make 255 and are accepted.
    EXPECT_FALSE(
        snapshots_->crabPicture2(kPlayer, 1, 1, (base + std::string(256 - base.size(), 'p')).c_str(), false));
    EXPECT_TRUE(
        snapshots_->crabPicture2(kPlayer, 1, 1, (base + std::string(255 - base.size(), 'p')).c_str(), false));
    WaitIdle();
    // Shows that the longest accepted path is really created and used, not merely let through.
    EXPECT_EQ(Files(base + std::string(255 - base.size(), 'p')).size(), 1u);
}

TEST_F(SnapshotTest, TheViewerShowsEachWrittenPictureOnlyWhenAskedAndOnlyWhenWritten) {
    ASSERT_TRUE(snapshots_->crabPicture2(kPlayer, 1, 0, "", true));
    WaitIdle();
    // A copy of the log, so the later snapshot does not change it and the count is asked for
    // afresh below.
    auto log = platform::Shell::log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].verb, "open");
    // The viewer must be given the very path that was announced.
    EXPECT_EQ(log[0].file, Pictures().at(0).path);
    EXPECT_TRUE(log[0].parameters.empty());

    // Injected only now, so the first picture is written normally and the second one fails.
    Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")("REEL_ConvertToJpegFile",
                                                                ReelcastApi::kErrorFile);
    // Still true: the result tells that the frame was taken, not that its file was written.
    ASSERT_TRUE(snapshots_->crabPicture2(kPlayer, 1, 2, (folder_ / "failed").c_str(), true));
    WaitIdle();
    // The failed picture is neither announced nor shown, so both counts stay at one from the
    // first.
    EXPECT_EQ(Pictures().size(), 1u);
    EXPECT_EQ(platform::Shell::log().size(), 1u);
    EXPECT_TRUE(Files(folder_ / "failed").empty());
}

TEST_F(SnapshotTest, SingleSnapshotsInJpegAndBmpShowTheDevicesPicture) {
    for (int format : {1, 0}) {
        // Each format gets its own folder, so exactly one file is expected in each.
        const fs::path folder = folder_ / ("single" + std::to_string(format));
        EXPECT_EQ(Call("CrabOnePicture", Params(format, folder.string(), false)), Json::Value(true));
        WaitIdle();
        const std::vector<fs::path> files = Files(folder);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].extension(), format == 1 ? ".jpg" : ".bmp");
        ExpectDevicePicture(files[0]);
    }
}

TEST_F(SnapshotTest, APlaybackWindowsPictureGoesToThePlaybackSnapshotFolder) {
    // The fake now names the active player as the window's "netPlayback" player, which is what
    // sends the picture to the other folder.
    players_.playbackPlayer = kPlayer;
    customer_->SetStoragePath("PlaybackSnapshot", (folder_ / "playback").c_str());
    // Built by hand instead of with Params, so that the request has no path at all and the stored
    // folder has to be used.
    Json::Value params;
    params["format"] = 3;
    params["open"] = false;
    EXPECT_EQ(Call("CrabOnePicture", params), Json::Value(true));
    WaitIdle();
    EXPECT_EQ(Files(folder_ / "playback").size(), 1u);
    EXPECT_TRUE(Files(folder_ / "snaps").empty());
}

struct ByNameCase {
    int format;
    // The first two bytes expected in the written file.
    const char* magic;
};

class SnapshotByNameTest : public SnapshotTest, public ::testing::WithParamInterface<ByNameCase> {};

TEST_P(SnapshotByNameTest, APictureByNameIsWrittenInTheFormatAsked) {
    // The backslashes must be taken as folder separators and the folder created. The ending ".pic"
    // names no format, so the number in the request has to decide it.
    const std::string path = folder_.string() + "\\named\\shot.pic";
    // This method answers a number, not a boolean: 0 for a written picture, and 1 in the refusal
    // tested further down.
    EXPECT_EQ(Call("CrabOnePictureByName", Params(GetParam().format, path, false)), Json::Value(0));
    const std::string bytes = RecordingTesting::ReadFileText(folder_ / "named" / "shot.pic");
    // Stops the test on an empty or missing file before its first bytes are compared.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), GetParam().magic);
    ExpectDevicePicture(folder_ / "named" / "shot.pic");
    ASSERT_EQ(Events("SnapOnePictureResult").size(), 1u);
    // The event repeats the path exactly as the page wrote it, backslashes included.
    EXPECT_EQ(Events("SnapOnePictureResult")[0]["params"]["name"].asString(), path);
}

// Formats 0 and 6 must both produce a BMP; the bytes FF D8 open every JPEG file.
INSTANTIATE_TEST_SUITE_P(Formats, SnapshotByNameTest,
                         ::testing::Values(ByNameCase{0, "BM"}, ByNameCase{6, "BM"},
                                           ByNameCase{1, "\xFF\xD8"}),
                         [](const ::testing::TestParamInfo<ByNameCase>& info) {
                             // Test names have to be unique and made of plain letters and digits,
                             // hence "Format0", "Format6" and "Format1".
                             return "Format" + std::to_string(info.param.format);
                         });

TEST_F(SnapshotTest, APictureByNameWithoutAFolderWritesNothing) {
    // A bare file name gives no folder to write to, so the call answers 1 and sends no event.
    EXPECT_EQ(Call("CrabOnePictureByName", Params(1, "shot.jpg", false)), Json::Value(1));
    EXPECT_TRUE(Events("SnapOnePictureResult").empty());
}

TEST_F(SnapshotTest, ChoosingLocalSnapshotsAgainRestoresTheLocalGrab) {
    Json::Value device;
    device["szSnapSource"] = "DevSanp";
    EXPECT_EQ(Call("SetSnapSource", device), Json::Value(true));
    EXPECT_FALSE(snapshots_->crabPicture.empty());
    // Emptied by hand, so that a filled slot below can only come from choosing the local source
    // again.
    snapshots_->crabPicture.clear();
    Json::Value local;
    local["szSnapSource"] = "LocalSanp";
    EXPECT_EQ(Call("SetSnapSource", local), Json::Value(true));
    ASSERT_FALSE(snapshots_->crabPicture.empty());
    // Calling the slot shows that it leads to a working grab, not just that something is bound.
    EXPECT_TRUE(snapshots_->crabPicture(kPlayer, 1, 1, "", false));
}

// The device as the live source through the later slot: each snapshot answers `taken` from a task, as
// the device's snapshot does once its pictures are in.
struct LaterDeviceSnaps {
    bool Snap(int, int count, int, const char*, bool, const Partsdeck::LaterAnswer* answer) {
        counts.push_back(count);
        // The answer and the outcome are copied into the task, so it relies neither on the
        // caller's pointer nor on a later change of `taken`.
        context->RunAndReleaseTask(Foundation::MakeClosureTask([to = *answer, taken = taken] {
            // A caller that no longer wants the answer is not called.
            if (to.Wanted()) {
                to.done(taken ? 1 : 0, nullptr);
            }
        }));
        // Means that the request was accepted, whatever `taken` says; success or failure arrives
        // through the answer.
        return true;
    }
    ComponentContext* context;
    bool taken = true;
    std::vector<int> counts;
};

// With the device as the source, "CrabOnePicture" goes through the later slot:
// the call answers what the device's snapshot answers, and slot 0, which waits for the device's
// pictures, is not asked.
TEST_F(SnapshotTest, TheDevicesSnapshotIsAnsweredLaterAndNotWaitedFor) {
    // Filled in member order: context, outcome, then the empty list of counts.
    LaterDeviceSnaps device{&context_, true, {}};
    // With this slot empty, a true answer can only have come through the later one.
    snapshots_->crabPicture.clear();
    snapshots_->crabPictureLater.bind(&device, &LaterDeviceSnaps::Snap);
    for (const bool taken : {true, false}) {
        // Changed between the calls, so that both outcomes are seen to reach the page unchanged.
        device.taken = taken;
        EXPECT_EQ(Call("CrabOnePicture", Params(1, (folder_ / "device").string(), false)),
                  Json::Value(taken));
    }
    // Each call asked the device once, for one picture, including the one that failed.
    EXPECT_EQ(device.counts, (std::vector<int>{1, 1}));
}

TEST(CRingQueueTest, GrowingAWrappedRingKeepsTheOrder) {
    // Starts with three places and grows by 1024 at a time.
    Avcore::CRingQueue<int> ring(3, 1024);
    // The ring holds pointers to these elements, so the array has to outlive its use.
    int values[6] = {0, 1, 2, 3, 4, 5};
    int* item = nullptr;
    ring.Push(&values[0]);
    ring.Push(&values[1]);
    // Takes out the 0, so the oldest item is no longer in the first place when the ring grows;
    // copying the places in storage order would then mix up the items.
    ASSERT_TRUE(ring.Take(item));
    ring.Push(&values[2]);  // wraps
    ring.Push(&values[3]);  // grows
    ring.Push(&values[4]);
    // 3 + 1024 = 1027: a single growth is enough for the four items held, 1 to 4.
    EXPECT_EQ(ring.Capacity(), 1027u);
    std::vector<int> order;
    while (ring.Take(item)) {
        order.push_back(*item);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    // Front and Pop on an empty ring answer false.
    EXPECT_FALSE(ring.Front(item));
    EXPECT_FALSE(ring.Pop());
}

// Names carry the frame's second: two series back to back meet in one second, and a name provider
// that answers one name for every picture makes all of them meet. No picture replaces another.
TEST_F(SnapshotTest, SeriesThatMeetInOneNameKeepEveryPicture) {
    // The old thread must be joined before StartFeeding assigns a new one, as assigning to a
    // running std::thread ends the program.
    StopFeeding();
    StartFeeding(40);  // the stream's clock runs at about twice the real one
    for (int series = 0; series < 2; ++series) {
        ASSERT_EQ(CallTriple(Params(1, "", false)), Json::Value(true));
        WaitIdle();
    }
    // An assertion inside the lambda leaves only the lambda, so the second half of the test runs
    // even if the first check fails.
    const auto expectSixPictures = [&](const fs::path& folder) {
        const std::vector<fs::path> files = Files(folder);
        // Two series of three pictures; one replaced by another would lower the count.
        ASSERT_EQ(files.size(), 6u);
        for (const fs::path& file : files) {
            ExpectDevicePicture(file);
        }
    };
    expectSixPictures(folder_ / "snaps");

    struct OneName {
        std::string MakeFileName(int, int, const FileNameTime*, const char*) { return "same.jpg"; }
    } oneName;
    // The delegate keeps the address of a local object, so every picture has to be named before
    // the test body ends; WaitIdle in each round sees to that.
    customer_->MakeFileName.bind(&oneName, &OneName::MakeFileName);
    const fs::path folder = folder_ / "one-name";
    for (int series = 0; series < 2; ++series) {
        ASSERT_TRUE(snapshots_->crabPicture2(kPlayer, 3, 1, folder.c_str(), false));
        WaitIdle();
    }
    expectSixPictures(folder);
    // Six pictures share one name: the first can keep "same.jpg" and the other five need a number,
    // so the last is "same_5.jpg".
    EXPECT_TRUE(fs::exists(folder / "same_5.jpg"));
    std::set<std::string> announced;
    for (const Picture& picture : Pictures()) {
        announced.insert(picture.path);
    }
    // Six paths from each half of the test. A picture announced under the name asked for, rather
    // than the one it got, would repeat a path and shrink the set.
    EXPECT_EQ(announced.size(), 12u) << "each picture announced under the name it was written to";
}

// A picture the disk does not take ("CrabOnePicture" into a full folder) leaves no file; the page
// still hears "CrabPicture" for the frames taken, as before.
TEST_F(SnapshotTest, ASnapshotThatCannotBeWrittenLeavesNoFile) {
    const fs::path folder = folder_ / "full";
    Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")("REEL_ConvertToJpegFile",
                                                                ReelcastApi::kErrorFile);
    // True because the frame was taken; the write fails afterwards.
    EXPECT_EQ(Call("CrabOnePicture", Params(1, folder.string(), false)), Json::Value(true));
    WaitIdle();
    EXPECT_TRUE(Files(folder).empty());
    // The signal announces written files only, while the page's event below reports the end of the
    // series.
    EXPECT_TRUE(Pictures().empty());
    EXPECT_EQ(Events("CrabPicture").size(), 1u);
}

}  // namespace
