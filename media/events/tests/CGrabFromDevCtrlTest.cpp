// Snapshots taken by the device: the page's request, the files named after the selected view, the
// limit of the wanted count, and the media component's snapshot routed to the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>

#include "framework/tests/FillingFileService.h"
#include "interfaces/types/SnapEventRecords.h"
#include "media/events/CGrabFromDevCtrl.h"
#include "media/events/tests/EventsHost.h"
#include "platform/Shell.h"

namespace {

using EventsTesting::EventsHost;
namespace fs = std::filesystem;
using EventsTesting::FilesIn;
using EventsTesting::Jpeg;
using EventsTesting::ReadFile;

constexpr int kSnapProc = 517;

class CGrabFromDevCtrlTest : public EventsHost {
  protected:
    void SetUp() override {
        platform::Shell::reset();
        n_.storage["LiveSnapshot"] = (folder_ / "snaps").string();
        grab_ = RegisterObject(new Avcore::CGrabFromDevCtrl(&context_));
        StartUp();
    }
    Json::Value Request(int num, int channel, bool open) {
        Json::Value params;
        params["num"] = num;
        params["nChannel"] = channel;
        params["bOpen"] = open;
        return Call("CatchPictureFromDev", params);
    }
    int Send(int second, const std::vector<uint8_t>& picture) {
        Partsdeck::SnapManualRecord time{{2026, 12, 17, 9, 15, second}, {}};
        return snap_.Deliver(kSnapProc, 517, &time, picture);
    }

    // The caller of the later slot: what it was answered; Leave, as a caller that went.
    struct Later {
        Later() { answer.done.bind(this, &Later::OnDone); }
        void OnDone(int result, const char*) { results.push_back(result); }
        void Leave() { answer.alive->store(false); }
        Partsdeck::LaterAnswer answer{std::make_shared<std::atomic<bool>>(true), {}};
        std::vector<int> results;
    };
    bool SnapLater(Later& later, int count = 1) {
        return snapshots_->crabPictureLater(7, count, 0, (folder_ / "own").c_str(), false, &later.answer);
    }
    size_t Snapshots() {
        const auto calls = snap_.Calls();
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("snapshot", 0) == 0;
        }));
    }

    Avcore::CGrabFromDevCtrl* grab_ = nullptr;
    HostTesting::FillingFileService disk_;  // bound only by the tests of a full disk
};

TEST_F(CGrabFromDevCtrlTest, ThreeSnapshotsOfTheSelectedView) {
    ASSERT_EQ(Request(3, 0, false), true);
    EXPECT_EQ(snap_.Calls(), (std::vector<std::string>{"attach 5 0 517", "snapshot 5 0 3"}));
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(Jpeg(64 + i * 8, 48));
        EXPECT_EQ(Send(i + 1, pictures.back()), 0);
    }
    Pump();
    const std::vector<Json::Value> events = Events("CatchPicture");
    ASSERT_EQ(events.size(), 3u) << "a fourth picture is ignored";
    const fs::path folder = folder_ / "snaps";
    for (int i = 0; i < 3; ++i) {
        const std::string name = "192.168.1.108-channel1-20261217-09150" + std::to_string(i + 1) + ".jpg";
        EXPECT_EQ(events[i]["name"], (folder / name).string());
        EXPECT_EQ(ReadFile(folder / name), std::string(pictures[i].begin(), pictures[i].end()));
    }
    EXPECT_EQ(FilesIn(folder).size(), 3u);
    EXPECT_TRUE(platform::Shell::log().empty()) << "bOpen false shows nothing";
}

// A device that sends its pictures within one second: each keeps a file of its own, the second and
// third with a sequence after the time; the next second starts without one again.
TEST_F(CGrabFromDevCtrlTest, ThreeSnapshotsInOneSecondGiveThreeFiles) {
    ASSERT_EQ(Request(4, 0, false), true);
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(Jpeg(64 + i * 8, 48));
        EXPECT_EQ(Send(i < 3 ? 1 : 2, pictures.back()), 0);
    }
    Pump();
    const fs::path folder = folder_ / "snaps";
    const char* names[] = {
        "192.168.1.108-channel1-20261217-091501.jpg", "192.168.1.108-channel1-20261217-091501-2.jpg",
        "192.168.1.108-channel1-20261217-091501-3.jpg", "192.168.1.108-channel1-20261217-091502.jpg"};
    const std::vector<Json::Value> events = Events("CatchPicture");
    ASSERT_EQ(events.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i]["name"], (folder / names[i]).string());
        EXPECT_EQ(ReadFile(folder / names[i]), std::string(pictures[i].begin(), pictures[i].end()))
            << names[i];
    }
    EXPECT_EQ(FilesIn(folder).size(), 4u);
}

TEST_F(CGrabFromDevCtrlTest, ViewerOpensEachPictureAsOneArgument) {
    n_.storage["LiveSnapshot"] = (folder_ / "my snaps").string();
    ASSERT_EQ(Request(1, 0, true), true);
    Send(7, Jpeg(16, 16));
    const auto requests = platform::Shell::log();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, "open");
    EXPECT_EQ(requests[0].file,
              (folder_ / "my snaps" / "192.168.1.108-channel1-20261217-091507.jpg").string());
}

// Requests one after another share the one subscription: none is made while one is held, and it
// is undone on the component thread once a request has its pictures.
TEST_F(CGrabFromDevCtrlTest, ThreeRequestsOfTwoGiveSixPicturesOverAtMostOneSubscription) {
    const auto held = [this] {
        int attached = 0;
        for (const std::string& call : snap_.Calls()) {
            attached += call.rfind("attach", 0) == 0 ? 1 : call.rfind("detach", 0) == 0 ? -1 : 0;
        }
        return attached;
    };
    int second = 0;
    for (int request = 0; request < 3; ++request) {
        ASSERT_EQ(Request(2, 0, false), true);
        EXPECT_EQ(held(), 1);
        for (int i = 0; i < 2; ++i) {
            ++second;
            EXPECT_EQ(Send(second, Jpeg(16 + second * 8, 16)), 0);
        }
        EXPECT_EQ(held(), 1) << "not undone from inside the device client's callback";
        Pump();
        EXPECT_EQ(held(), 0) << "undone once the pictures are saved";
    }
    const std::vector<Json::Value> events = Events("CatchPicture");
    ASSERT_EQ(events.size(), 6u);
    std::set<std::string> names;
    for (const Json::Value& event : events) {
        names.insert(event["name"].asString());
    }
    EXPECT_EQ(names.size(), 6u) << "six different pictures, none twice";

    // A request made while the earlier one still holds the subscription makes no second one, and
    // the earlier request's release no longer undoes it.
    ASSERT_EQ(Request(2, 0, false), true);
    Send(++second, Jpeg(16, 16));
    Send(++second, Jpeg(24, 16));
    ASSERT_EQ(Request(1, 0, false), true);
    EXPECT_EQ(held(), 1);
    Pump();
    EXPECT_EQ(held(), 1) << "the later request still waits for its picture";
    Send(++second, Jpeg(32, 16));
    Pump();
    EXPECT_EQ(held(), 0);
    EXPECT_EQ(Events("CatchPicture").size(), 9u);
}

TEST_F(CGrabFromDevCtrlTest, RefusedOrFolderlessRequestFails) {
    snap_.snapshotAnswer = false;
    EXPECT_EQ(Request(1, 2, false), false);
    EXPECT_EQ(snap_.Calls().back(), "detach 5 2 517");
    n_.storage.clear();
    const size_t calls = snap_.Calls().size();
    EXPECT_EQ(Request(1, 2, false), false);
    EXPECT_EQ(snap_.Calls().size(), calls) << "no device call without a folder";
}

TEST_F(CGrabFromDevCtrlTest, AddressWithColonsBecomesDots) {
    EXPECT_EQ(grab_->MakeDevSnapshotName({2026, 1, 2, 3, 4, 5}),
              "192.168.1.108-channel1-20260102-030405.jpg");
    n_.address = "fe80::1";
    EXPECT_EQ(grab_->MakeDevSnapshotName({2026, 1, 2, 3, 4, 5}), "fe80..1-channel1-20260102-030405.jpg");
    n_.address = "";
    EXPECT_EQ(grab_->MakeDevSnapshotName({2026, 1, 2, 3, 4, 5}), "channel1-20260102-030405.jpg")
        << "no leading \"-\" without an address";
}

TEST_F(CGrabFromDevCtrlTest, DeviceSourceTakesOverTheMediaSnapshot) {
    snapSource_.Emit("LocalSanp");
    EXPECT_TRUE(snapshots_->crabPicture.empty()) << "other names change nothing here";
    snapSource_.Emit("DevSanp");
    ASSERT_FALSE(snapshots_->crabPicture.empty());
    std::thread device([this] {
        // The device answers once the request is made.
        for (int i = 0; i < 500 && snap_.Calls().size() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Send(1, Jpeg(16, 16));
        Send(2, Jpeg(16, 16));
    });
    const bool taken = snapshots_->crabPicture(7, 2, 0, (folder_ / "own").c_str(), false);
    device.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(snap_.Calls(),
              (std::vector<std::string>{"attach 5 0 517", "snapshot 5 0 2", "detach 5 0 517"}));
    EXPECT_EQ(FilesIn(folder_ / "own").size(), 2u);
}

// The later slot, bound while the device is the source, waits for no picture: it answers 1 once the
// wanted count is saved. A request made while one waits is queued behind it (they share the folder and
// the count) and asks the device once the first has answered.
TEST_F(CGrabFromDevCtrlTest, ALaterDeviceSnapshotAnswersOnceItsPicturesAreSavedAndTheNextFollows) {
    EXPECT_TRUE(snapshots_->crabPictureLater.empty());
    snapSource_.Emit("DevSanp");
    ASSERT_FALSE(snapshots_->crabPictureLater.empty());
    Later first;
    Later second;
    ASSERT_TRUE(SnapLater(first, 2));
    ASSERT_TRUE(SnapLater(second));
    EXPECT_EQ(Snapshots(), 1u) << "the second waits behind the first";
    Send(1, Jpeg(16, 16));
    Send(2, Jpeg(16, 16));
    Pump();
    EXPECT_EQ(first.results, std::vector<int>{1});
    EXPECT_TRUE(second.results.empty());
    EXPECT_EQ(Snapshots(), 2u);
    Send(3, Jpeg(16, 16));
    Pump();
    EXPECT_EQ(second.results, std::vector<int>{1});
    EXPECT_EQ(snap_.Calls().back(), "detach 5 0 517");
    EXPECT_EQ(FilesIn(folder_ / "own").size(), 3u);
    EXPECT_TRUE(timers_.Intervals().empty()) << "no wait left";
    snapSource_.Emit("LocalSanp");
    EXPECT_TRUE(snapshots_->crabPictureLater.empty()) << "the local grab answers at once";
}

// What ends a waiting later request with 0: a refusal (at once), the wait running out, the logout or
// the drop of its login; a caller that went is answered nothing. Each lets the subscription go.
TEST_F(CGrabFromDevCtrlTest, ALaterDeviceSnapshotAnswersZeroWhenItsWaitEndsWithoutThePictures) {
    snapSource_.Emit("DevSanp");
    snap_.snapshotAnswer = false;
    Later refused;
    ASSERT_TRUE(SnapLater(refused));
    EXPECT_EQ(refused.results, std::vector<int>{0});
    snap_.snapshotAnswer = true;
    const std::vector<std::pair<const char*, std::function<void()>>> ends = {
        {"the wait ran out", [&] { timers_.Fire(Avcore::CGrabFromDevCtrl::kSnapWaitMs); }},
        {"the logout", [&] { preLogout_.Emit(5); }},
        {"another device's logout, then the wait",
         [&] {
             preLogout_.Emit(6);
             timers_.Fire(Avcore::CGrabFromDevCtrl::kSnapWaitMs);
         }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        Later waiting;
        ASSERT_TRUE(SnapLater(waiting));
        EXPECT_TRUE(waiting.results.empty());
        end();
        EXPECT_EQ(waiting.results, std::vector<int>{0});
        EXPECT_EQ(snap_.Calls().back(), "detach 5 0 517");
        EXPECT_TRUE(timers_.Intervals().empty());
    }
    Later gone;
    Later next;
    ASSERT_TRUE(SnapLater(gone));
    ASSERT_TRUE(SnapLater(next));
    gone.Leave();
    timers_.Fire(Avcore::CGrabFromDevCtrl::kSnapWaitMs);
    EXPECT_TRUE(gone.results.empty());
    Send(1, Jpeg(16, 16));
    Pump();
    EXPECT_EQ(next.results, std::vector<int>{1}) << "the next one went on";
}

TEST_F(CGrabFromDevCtrlTest, DeviceSnapshotIsFalseWhenRefusedOrNeverDelivered) {
    snapSource_.Emit("DevSanp");
    snap_.snapshotAnswer = false;
    EXPECT_FALSE(snapshots_->crabPicture(7, 1, 0, "", false));
    snap_.snapshotAnswer = true;
    grab_->SetSnapWaitMs(50);
    EXPECT_FALSE(snapshots_->crabPicture(7, 1, 0, "", false));
    EXPECT_EQ(snap_.Calls().back(), "detach 5 0 517");
    EXPECT_FALSE(snapshots_->crabPicture(7, 1, 0, std::string(256, 'a').c_str(), false));
}

// A full disk: a picture written short, or lost at its close, ends the request as a file that does
// not open does: the answer -1, no "CatchPicture", no file.
TEST_F(CGrabFromDevCtrlTest, APictureTheDiskDoesNotTakeEndsTheRequest) {
    disk_.Bind(*Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, ""));
    struct Case {
        const char* name;
        int64_t room;
        bool failClose;
    };
    const Case cases[] = {{"written short", 100, false}, {"lost at the close", 1 << 20, true}};
    int second = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disk_.Empty();
        disk_.roomBytes = c.room;
        disk_.failClose = c.failClose;
        ASSERT_EQ(Request(1, 0, false), true);
        EXPECT_EQ(Send(++second, Jpeg(640, 480)), -1);
        Pump();
        EXPECT_TRUE(Events("CatchPicture").empty());
        EXPECT_TRUE(FilesIn(folder_ / "snaps").empty());
    }
}

}  // namespace
