// The display-mode base: the factory, the throttled drag state machine, the wheel zoom, the
// camera's overlay request and how a mode leaves its window.
#include <gtest/gtest.h>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeDestructor.h"
#include "fisheye/CFisheyeMode.h"
#include "fisheye/CFisheyeModeFactory.h"
#include "fisheye/CFisheyeOpt.h"
#include "fisheye/tests/FisheyeHost.h"
#include "framework/tests/HostTestKit.h"
#include "platform/Clocks.h"

namespace {

using FisheyeTesting::FisheyeHost;

// Puts player 7 on port 5 at node 0 under a hand-driven clock. Tests take either a window's own
// mode through StartPanorama or a loose one through Bound.
class FisheyeModeBase : public ::testing::Test {
  protected:
    void SetUp() override {
        // Time stands still from here on unless a test advances it, so the throttle tests don't
        // depend on the machine's speed.
        platform::Clocks::setManual(true);
        fisheye = &host.Create();
        host.AddPlayer(0, 7, 5);
    }
    // The clock switch is static and outlives the fixture; left on manual it would freeze time for
    // later tests in the same program.
    void TearDown() override { platform::Clocks::setManual(false); }

    // A mode of the factory bound to port 5 as a window binds it, not attached.
    std::unique_ptr<Fisheye::CFisheyeMode> Bound(const char* name) {
        const int node = 0;
        std::unique_ptr<Fisheye::CFisheyeMode> mode(
            Fisheye::CFisheyeModeFactory::Instance().Create(name, fisheye, &node));
        mode->Bind(0, 2, 5, host.display);
        return mode;
    }
    // Dewarping has to start first, because a window without a port refuses a mode. The ASSERTs
    // end just this helper, not the calling test.
    void StartPanorama() {
        Json::Value enable;
        enable["enable"] = true;
        ASSERT_TRUE(host.Call("ControlFe", enable).asBool());
        Json::Value show;
        show["mode"] = "BkOnePano";
        ASSERT_TRUE(host.Call("SetFeShowMode", show).asBool());
        // Start-up calls are dropped so that a test counts what its own input causes.
        host.ClearCallLog();
    }

    FisheyeHost host;
    Fisheye::CFisheye* fisheye = nullptr;
};

// The name a mode is created by and the one it reports can differ: "Original" creates a mode that
// calls itself "BkOriginal", and that second name creates nothing. The factory returns a raw
// pointer that the caller must own, or null for an unknown name.
TEST_F(FisheyeModeBase, TheFactoryKnowsTheRegisteredNamesOnly) {
    const int node = 0;
    auto& factory = Fisheye::CFisheyeModeFactory::Instance();
    EXPECT_EQ(factory.Create("BkOriginal", fisheye, &node), nullptr);
    std::unique_ptr<Fisheye::CFisheyeMode> original(factory.Create("Original", fisheye, &node));
    ASSERT_NE(original, nullptr);
    EXPECT_STREQ(original->GetName(), "BkOriginal");
    for (const char* name : {"BkOneEptz", "BkOnePano", "BkTwoPano"}) {
        std::unique_ptr<Fisheye::CFisheyeMode> mode(factory.Create(name, fisheye, &node));
        ASSERT_NE(mode, nullptr) << name;
        EXPECT_STREQ(mode->GetName(), name);
    }
}

// The interval runs from the press or the last handled move, not from a dropped one. In time since
// the press: the move at 30 is dropped, 50 is handled, 80 is dropped (30 after 50), 100 is handled
// although the dropped one was 20 ms earlier.
TEST_F(FisheyeModeBase, MovesReachTheModeAtMostOnceIn40Ms) {
    StartPanorama();
    host.Press(0, 100, 100);
    platform::Clocks::advanceMs(30);
    host.Move(0, 100, 110);
    EXPECT_TRUE(host.EptzRecords().empty()) << "30 ms after the press";
    platform::Clocks::advanceMs(20);
    host.Move(0, 100, 110);
    ASSERT_EQ(host.EptzRecords().size(), 1u) << "50 ms after the press";
    platform::Clocks::advanceMs(30);
    host.Move(0, 100, 120);
    EXPECT_EQ(host.EptzRecords().size(), 1u) << "30 ms after the last handled move";
    platform::Clocks::advanceMs(20);
    host.Move(0, 100, 120);
    EXPECT_EQ(host.EptzRecords().size(), 2u);
}

TEST_F(FisheyeModeBase, APressOnNothingKeepsTheDragStateAndTheReleaseEndsIt) {
    StartPanorama();
    // Borrowed from the window, which keeps the mode as long as no switch happens.
    Fisheye::CFisheyeMode* mode = fisheye->WindowOf(0).Mode();
    host.Press(0, 10, 10);
    EXPECT_EQ(mode->DragState(), 3);
    // The negative point lies outside the window, so it hits no part of the mode.
    host.Press(0, -5, -1);
    EXPECT_EQ(mode->DragState(), 3) << "nothing hit: unchanged";
    host.Release(0, -5, -1);
    // The release is outside too: a drag has to end wherever the button goes up, or it would stay
    // stuck.
    EXPECT_EQ(mode->DragState(), 0);
}

TEST_F(FisheyeModeBase, WheelTurnsZoomByTheirTenthsUpToEight) {
    auto mode = Bound("BkOnePano");
    struct Case {
        int delta;
        int command;
        int amount;
    };
    // The sign picks the command, 1 for up and 2 for down, and the amount is the size divided by
    // ten, cut off and limited to 8. So -120 gives 12 and is held at 8, 35 gives 3, and 80 just
    // reaches the limit. -9 gives 0, yet a record still goes out.
    for (const Case& c : {Case{-120, 2, 8}, Case{35, 1, 3}, Case{-9, 2, 0}, Case{80, 1, 8}}) {
        host.ClearCallLog();
        mode->ZoomEptzByWheel(0, 0, 1, c.delta);
        const auto records = host.EptzRecords();
        ASSERT_EQ(records.size(), 1u) << c.delta;
        EXPECT_EQ(records[0].command, c.command) << c.delta;
        EXPECT_EQ(records[0].window, 1);
        EXPECT_EQ(records[0].arg8, c.amount) << c.delta;
        EXPECT_EQ(records[0].secondRegion, 0);
    }
}

TEST_F(FisheyeModeBase, NothingReachesTheLibraryWithoutAPort) {
    const int node = 0;
    // Created without Bind, so the mode has no port; reading a value then answers 0 and zooming
    // leaves no record.
    std::unique_ptr<Fisheye::CFisheyeMode> mode(Fisheye::CFisheyeModeFactory::Instance().Create("BkOnePano", fisheye, &node));
    mode->ZoomEptzByWheel(0, 0, 0, -120);
    EXPECT_EQ(mode->GetEptzValue(0, 5, false), 0);
    EXPECT_TRUE(host.EptzRecords().empty());
}

TEST_F(FisheyeModeBase, TheOverlayRequestGoesOutOncePerChangeToThePlayersDevice) {
    auto mode = Bound("BkOnePano");
    mode->SetOverlay(2);
    // The state is unchanged, so this call must add no request: three calls, two requests.
    mode->SetOverlay(2);
    mode->SetOverlay(1);
    mode.reset();  // waits for the last request
    const auto overlays = host.Overlays();
    // Each entry pairs the device with the JSON text it was sent.
    ASSERT_EQ(overlays.size(), 2u);
    Json::Value first;
    Json::Value second;
    ASSERT_TRUE(Json::Reader().parse(overlays[0].second, first));
    ASSERT_TRUE(Json::Reader().parse(overlays[1].second, second));
    EXPECT_EQ(first["method"], "devVideoInput.setFishEyeOverlay");
    EXPECT_EQ(first["params"]["enable"], true);
    EXPECT_EQ(first["params"]["channel"], 2);
    EXPECT_EQ(second["params"]["enable"], false);
    EXPECT_EQ(overlays[0].first, 11) << "the device of the node's player, not the latest login";
}

TEST_F(FisheyeModeBase, AnOverlayReplyOfAnotherShapeIsIgnored) {
    // The shape the modes read is a "region" array of four numbers inside an object. These give a
    // number for the object, the bare array without its object, and an object in place of the
    // array.
    for (const char* reply :
         {R"({"result": true, "params": 5})", R"({"result": true, "params": [1, 2, 3, 4]})",
          R"({"result": true, "params": {"region": {"x": 1}}})"}) {
        host.overlayReply = reply;
        // A fresh mode for each reply, since one that already has the overlay on would send
        // nothing; hence three requests at the end.
        auto mode = Bound("BkOnePano");
        mode->SetOverlay(2);
        mode.reset();  // waits for the request: its reply is read without a fault
    }
    EXPECT_EQ(host.Overlays().size(), 3u);
}

TEST_F(FisheyeModeBase, ADetachedModeLeavesTheWindowAndIsDestroyedOnTheComponentThread) {
    StartPanorama();
    host.DrawFrame(7);
    // Take also empties the record, so the later check sees just the second frame.
    EXPECT_FALSE(host.render.Take().empty()) << "the panorama frames its window";
    Json::Value show;
    show["mode"] = "Original";
    ASSERT_TRUE(host.Call("SetFeShowMode", show).asBool());
    host.ClearCallLog();  // the panorama's value was saved on the way out
    host.DrawFrame(7);
    EXPECT_TRUE(host.render.Take().empty()) << "the panorama no longer draws";
    host.Press(0, 10, 10);  // no handler left to take it
    EXPECT_TRUE(host.EptzRecords().empty());
}

// A mode that counts its deletions.
class CountedMode final : public Fisheye::CFisheyeMode {
  public:
    CountedMode(Fisheye::CFisheye* owner, const int* node, int& deletions)
        : CFisheyeMode(owner, node), deletions_(deletions) {}
    // Counting in the destructor shows both a leak (0) and a double deletion (2).
    ~CountedMode() override { ++deletions_; }
    const char* GetName() const override { return "Counted"; }

  private:
    // Refers to the test's counter, which must outlive the mode.
    int& deletions_;
};

// The draw signal drops the connection (after the last draw, on any thread): the mode goes on the
// component thread, and also when the host has no loop left and releases the deletion unrun (a page
// torn down as the program ends).
TEST_F(FisheyeModeBase, AModeWhoseDrawConnectionEndsIsDeletedOnceEvenWithoutALoopLeft) {
    for (const bool loopLeft : {true, false}) {
        SCOPED_TRACE(loopLeft ? "the component thread runs the deletion" : "the host releases it unrun");
        // Queues the task instead of running it, which lets the test look between the hand-over
        // and the deletion.
        HostTesting::TaskQueue componentThread(HostTesting::TaskQueue::Mode::QueueAll);
        ComponentContext context{};
        context.RunAndReleaseTask.bind(&componentThread, &HostTesting::TaskQueue::RunAndRelease);
        const int node = 0;
        int deletions = 0;
        {
            // The owner ends with this inner scope while the deletion is still queued, so the task
            // can't rely on the owner being alive.
            Fisheye::CFisheyeDestructor owner(context, new CountedMode(fisheye, &node, deletions));
            owner.Notify();
        }
        EXPECT_EQ(deletions, 0) << "handed to the component thread";
        if (loopLeft) {
            componentThread.Pump();
        } else {
            // Dropping the task unrun must still free the mode, because nothing else holds it by
            // now.
            componentThread.ReleaseUnrun();
        }
        EXPECT_EQ(deletions, 1);
    }
}

}  // namespace
