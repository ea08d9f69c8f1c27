// The traffic buttons on the windows' tool bars: the display's button maker is a fake that hands out
// buttons the test clicks; the players, the login and the snapshot requests are fakes too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CSignal.h"
#include "interfaces/ISnapManagerSet.h"
#include "media/analytics/CTrafficCloseVideoCtrl.h"
#include "media/analytics/CTrafficSnapshotCtrl.h"
#include "media/overlays/tests/OverlayHost.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace {

using Display = Partsdeck::IMultiNodeDisplayMgrSet;

// Only the id carries meaning: it is what a click handler receives to tell which button was
// pressed. The other methods do nothing or give fixed answers.
class FakeButton final : public Panekit::IButton {
  public:
    explicit FakeButton(int id) : id_(id) {}
    Panekit::ILayoutItem* GetLayoutItem() override { return nullptr; }
    int GetId() override { return id_; }
    void SetClickHandler(const Panekit::ButtonClickHandler*) override {}
    void Place(float, float, float, float) override {}
    void SetBackground(float, float, float, float) override {}
    void SetTipProvider(Panekit::TipProvider) override {}
    bool SetPictures(int, const char*, const char*, const char*) override { return true; }
    void SetState(int) override {}
    void Show(bool) override {}
    bool OfferInput(WinEventArgs*, wpRect*) override { return false; }
    bool IsVisible() override { return true; }
    int GetState() override { return 2; }

  private:
    int id_;
};

// Entry n of buttons, made, clicks and tips belongs to the same button, because Create appends to
// all four or, when refusing, to none. hidden is separate and grows with each visibility call.
struct Maker {
    bool refuse = false;
    // Held by pointer so that the raw pointers given out by Create stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<FakeButton>> buttons;
    std::vector<std::string> made;
    std::vector<Display::ButtonClickHandler> clicks;
    std::vector<Display::TipProvider> tips;
    std::vector<std::string> hidden;
    Panekit::IButton* Create(int node, int owner, const char* name, Display::TipProvider tip,
                             const Display::ButtonClickHandler* click, int place) {
        if (refuse) {
            return nullptr;
        }
        // Written as node/owner, name and place, for example "1/0 CloseVideo 11".
        made.push_back(std::to_string(node) + "/" + std::to_string(owner) + " " + name + " " +
                       std::to_string(place));
        // The id comes from the count before the new button is added, so the buttons are numbered
        // 100, 101, 102 and so on.
        buttons.push_back(std::make_unique<FakeButton>(100 + static_cast<int>(buttons.size())));
        // The handler is copied out of the pointer, so a test can call it long after Create has
        // returned.
        clicks.push_back(*click);
        tips.push_back(tip);
        return buttons.back().get();
    }
    // Notes the request under the button's id, as in "100 hidden"; the fake button itself does not
    // change.
    bool Visible(Panekit::IButton* button, bool visible) {
        hidden.push_back(std::to_string(button->GetId()) + (visible ? " shown" : " hidden"));
        return true;
    }
};

struct Players {
    std::vector<int> closed;
    bool answer = true;
    bool Close(int player) {
        // The player is noted before the answer is given, so a close that fails is still seen as
        // asked for.
        closed.push_back(player);
        return answer;
    }
};

struct Snapshots {
    std::vector<std::string> asked;
    bool Snapshot(int device, int channel, int times) {
        // Written as device, channel and times: "3 5 1" is one picture from channel 5 of device 3.
        asked.push_back(std::to_string(device) + " " + std::to_string(channel) + " " + std::to_string(times));
        return true;
    }
};

struct Tips {
    // Every key but the close button's gives "Snap". Both answers are string literals, so the
    // returned pointer stays valid.
    const char* Translate(const char* key) {
        return std::string(key) == "com.CloseRecordStream" ? "Close" : "Snap";
    }
};

class TrafficButtonsTest : public OverlayTesting::OverlayHost {
  protected:
    void SetUp() override {
        // The signal and all the fakes are in place before StartUp runs, so the controls find them
        // when they start.
        registries_.Signals().RegisterSignal("UserCreatingButtonSignal", &creating_);
        display_->CreateImageButton.bind(&maker_, &Maker::Create);
        display_->SetButtonVisible.bind(&maker_, &Maker::Visible);
        players_->ClosePlayer.bind(&players_fake_, &Players::Close);
        // Windows 0 and 1 show players 21 and 22 on channels 4 and 5.
        fakes_.activePlayers[0] = 21;
        fakes_.activePlayers[1] = 22;
        // Channels are keyed by player, not by window: window 1 leads to player 22 and from there
        // to channel 5. Windows, players and channels use different numbers, so mixing them up
        // would show in the results.
        fakes_.playChannels[21] = 4;
        fakes_.playChannels[22] = 5;
        auto devices = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        devices->GetLastLoginResult.bind(this, &TrafficButtonsTest::Login);
        auto snaps = RegisterEmpty<Partsdeck::ISnapManagerSet>();
        snaps->Snapshot.bind(&snapshots_, &Snapshots::Snapshot);
        auto texts = RegisterEmpty<Partsdeck::ITranslationTableSet>();
        texts->Translate.bind(&tips_, &Tips::Translate);
        // The close control is made and registered before the snapshot control, and the tests
        // count on its button coming first. Buttons 0 and 2 are therefore the close buttons of
        // windows 0 and 1, and buttons 1 and 3 their snapshot buttons.
        close_ = new Avcore::CTrafficCloseVideoCtrl(&context_);
        snap_ = new Avcore::CTrafficSnapshotCtrl(&context_);
        RegisterObject(close_);
        RegisterObject(snap_);
        StartUp();
    }
    // The login answer that turns up as the device number in the snapshot requests.
    int Login() { return 3; }
    // The click handler of the n-th button made.
    int Click(std::size_t n, int state) { return maker_.clicks[n](maker_.buttons[n]->GetId(), 0, state); }

    // Emitting it plays a window building its tool bar; the first value arrives at the maker as
    // the node.
    Foundation::CSignal2<int, int> creating_;
    Maker maker_;
    Players players_fake_;
    Snapshots snapshots_;
    Tips tips_;
    Avcore::CTrafficCloseVideoCtrl* close_ = nullptr;
    Avcore::CTrafficSnapshotCtrl* snap_ = nullptr;
};

TEST_F(TrafficButtonsTest, EveryToolBarGetsBothButtonsHidden) {
    creating_.Emit(0, 0);
    creating_.Emit(1, 0);
    EXPECT_EQ(maker_.made, (std::vector<std::string>{"0/0 CloseVideo 11", "0/0 ManualSnapPic 10",
                                                     "1/0 CloseVideo 11", "1/0 ManualSnapPic 10"}));
    EXPECT_EQ(maker_.hidden,
              (std::vector<std::string>{"100 hidden", "101 hidden", "102 hidden", "103 hidden"}));
    // Four buttons were made in all, but each control counts only its own two.
    EXPECT_EQ(close_->buttonCount(), 2u);
    EXPECT_EQ(snap_->buttonCount(), 2u);
    EXPECT_STREQ(maker_.tips[0](), "Close");
    EXPECT_STREQ(maker_.tips[1](), "Snap");
}

TEST_F(TrafficButtonsTest, ACloseClickClosesItsOwnWindowsPlayerAndTellsThePage) {
    creating_.Emit(0, 0);
    creating_.Emit(1, 0);
    // Button 2 is the close button of window 1, and state 2 is the click. Picking the second
    // window shows that the handler goes by the button's id and does not simply take the first
    // window.
    EXPECT_EQ(Click(2, 2), 2);
    EXPECT_EQ(players_fake_.closed, std::vector<int>{22});
    const std::vector<Json::Value> events = Events("CloseWindow");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["nodeIndex"], 1);
    EXPECT_EQ(events[0]["playerID"], 22);
    // The first window's button still works after the second window's player was closed, and
    // reaches player 21.
    EXPECT_EQ(Click(0, 2), 2);
    EXPECT_EQ(players_fake_.closed, (std::vector<int>{22, 21}));
}

TEST_F(TrafficButtonsTest, OnlyAClickClosesAndOnlyAClosedPlayerIsReported) {
    creating_.Emit(0, 0);
    // The states other than 2 come back unchanged and close nothing.
    for (int state : {0, 1, 3}) {
        EXPECT_EQ(Click(0, state), state);
    }
    EXPECT_TRUE(players_fake_.closed.empty());
    // The player now refuses to close: the request is still made, but the page gets no CloseWindow
    // event.
    players_fake_.answer = false;
    Click(0, 2);
    EXPECT_EQ(players_fake_.closed, std::vector<int>{21});
    EXPECT_TRUE(Events("CloseWindow").empty());
}

TEST_F(TrafficButtonsTest, ASnapshotIsAskedOnTheWindowsChannelWhateverTheState) {
    creating_.Emit(0, 0);
    creating_.Emit(1, 0);
    EXPECT_EQ(Click(3, 2), 2);
    // Unlike the close button, the snapshot button also acts on state 3. Button 1 belongs to
    // window 0, so player 21 and channel 4 give "3 4 1".
    EXPECT_EQ(Click(1, 3), 3);
    EXPECT_EQ(snapshots_.asked, (std::vector<std::string>{"3 5 1", "3 4 1"}));
}

TEST_F(TrafficButtonsTest, UnknownButtonsAndRefusedButtonsDoNothing) {
    // Create now answers null. The controls must neither count such a button nor try to hide it.
    maker_.refuse = true;
    creating_.Emit(0, 0);
    EXPECT_EQ(close_->buttonCount(), 0u);
    EXPECT_TRUE(maker_.hidden.empty());
    maker_.refuse = false;
    // The same window may ask again after a refusal. The refused round added nothing to the maker,
    // so these buttons start at index 0.
    creating_.Emit(0, 0);
    // No button has the id 999, as ids start at 100. The snapshot handler's fixed 2 is for unknown
    // ids only: for a known button it answered state 3 with 3 in the test above.
    EXPECT_EQ(maker_.clicks[0](999, 0, 3), 3) << "the close button answers the state";
    EXPECT_EQ(maker_.clicks[1](999, 0, 3), 2) << "the snapshot button answers 2";
    EXPECT_TRUE(players_fake_.closed.empty());
    EXPECT_TRUE(snapshots_.asked.empty());
}

}  // namespace
