// The "Audio" and "Sounds1"/"Sounds2" tool-bar buttons over the player manager: which player's
// sound they switch, when they show, and what the page hears.
#include <gtest/gtest.h>

#include <memory>

#include "framework/ComponentHelpers.h"
#include "media/players/CMultiTrackAudioCtrl.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/CVideoAudioCtrl.h"
#include "media/players/tests/LiveHost.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace {

using PlayersTesting::FakeWindowId;
using Status = Partsdeck::IPlayerMgrSet;

// A tool-bar button whose state the controls read and set.
class StateButton final : public Panekit::IButton {
  public:
    StateButton(int id, std::string name) : name(std::move(name)), id_(id) {}
    Panekit::ILayoutItem* GetLayoutItem() override { return nullptr; }
    int GetId() override { return id_; }
    // Copies the handler, so the caller's object may go afterwards; the pointer itself must not be
    // null.
    void SetClickHandler(const Panekit::ButtonClickHandler* handler) override { click = *handler; }
    void Place(float, float, float, float) override {}
    void SetBackground(float, float, float, float) override {}
    void SetTipProvider(Panekit::TipProvider provider) override { tip = provider; }
    bool SetPictures(int, const char*, const char*, const char*) override { return true; }
    void SetState(int value) override { state = value; }
    void Show(bool show) override { visible = show; }
    bool OfferInput(WinEventArgs*, wpRect*) override { return false; }
    bool IsVisible() override { return visible; }
    int GetState() override { return state; }
    // A click as the window library delivers it: the handler's answer becomes the state shown.
    void Click() { state = click(id_, 0, state); }

    std::string name;
    Panekit::ButtonClickHandler click;
    Panekit::TipProvider tip;
    // Starts as Released, since Click hands the current state to the handler and a first click has
    // to count as a press.
    int state = CVideoAudioState();
    bool visible = true;

  private:
    static int CVideoAudioState() { return Avcore::CVideoAudioCtrl::Released; }
    int id_;
};

// A window player as the player manager knows it: its sound switches are counted.
struct SoundPlayer {
    int id = 0;
    bool sound = false;
    bool tracks[2] = {false, false};
    Status::StatusHandler status;
    // Assigns and answers true in one step, so the manager sees a sound that started.
    bool Start() { return sound = true; }
    bool Stop() {
        sound = false;
        return true;
    }
    bool Choose(int channel, bool enable) {
        // The channel indexes the array unchecked, so only 0 and 1 are valid here.
        tracks[channel] = enable;
        return true;
    }
};

// Puts the real player manager and both audio controls over a faked display and customer set.
// Emitting the button-creating signal makes the controls ask MakeButton for their buttons; tests
// then click those, report player states or emit signals, and read the result from the button
// states, the SoundPlayer switches and the page events.
class AudioControlsTest : public PlayersTesting::LiveHost {
  protected:
    void SetUp() override {
        // The signals are registered under their names, and the display and customer slots bound,
        // before any control is constructed, so they can be found both in a constructor and during
        // StartUp.
        context_.RegisterSignal("DeviceInfoChangedSignal", &deviceInfoChanged_);
        context_.RegisterSignal("playWinSwitchSignal", &playWinSwitch_);
        context_.RegisterSignal("ImplComPreRelease", &preRelease_);
        display_->CreateImageButton.bind(this, &AudioControlsTest::MakeButton);
        display_->SetButtonVisible.bind(this, &AudioControlsTest::SetVisible);
        display_->PostRelayout.bind(this, &AudioControlsTest::Relayout);
        auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        customer->GetAudioChannelCount.bind(this, &AudioControlsTest::Channels);
        RegisterObject(new Avcore::CPlayerMgr(&context_));
        audio_ = new Avcore::CVideoAudioCtrl(&context_);
        RegisterObject(audio_);
        RegisterObject(new Avcore::CMultiTrackAudioCtrl(&context_));
        StartUp();
    }
    // The controls disconnect from this fixture's signals as they go: release them first.
    void TearDown() override { ReleaseObjects(); }

    Panekit::IButton* MakeButton(int node, int, const char* name,
                                 Partsdeck::IMultiNodeDisplayMgrSet::TipProvider tip,
                                 const Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler* click, int) {
        // The id carries the node: with three buttons per window, node 1's first button gets 3 +
        // 10 + 1 = 14, and ButtonOf finds (14 - 1) / 10 = 1. This holds for the first ten buttons
        // of a test; an eleventh would count as one node higher.
        buttons_.push_back(
            std::make_unique<StateButton>(static_cast<int>(buttons_.size()) + 10 * node + 1, name));
        buttons_.back()->click = *click;
        buttons_.back()->tip = tip;
        // The raw pointer stays good while the vector grows, because only the owning pointers
        // move, not the buttons.
        return buttons_.back().get();
    }
    bool SetVisible(Panekit::IButton* button, bool visible) {
        button->Show(visible);
        return true;
    }
    void Relayout(int) { ++relayouts_; }
    int Channels() { return channels_; }

    // Windows 0..count-1 make their tool bars.
    void MakeWindows(int count) {
        for (int node = 0; node < count; ++node) {
            creatingButton_.Emit(node, 0);
        }
    }
    StateButton& ButtonOf(int node, const std::string& name) {
        for (auto& button : buttons_) {
            if (button->name == name && (button->GetId() - 1) / 10 == node) {
                return *button;
            }
        }
        // Throwing fails the test at the lookup, where a null result would crash at the first use.
        throw std::runtime_error("no button " + name);
    }
    // A player active in the node's window.
    SoundPlayer& Play(int node) {
        // Created on the heap because the delegates below bind to its address; moving the owner
        // into players_ leaves that address, and the returned reference, valid through later calls
        // of Play.
        auto player = std::make_unique<SoundPlayer>();
        const int window = FakeWindowId(node, 0);
        player->id = playerSet_->AllocatePlayerID(window, "realVideo");
        // Value-initialised, so the operations not bound here stay empty, which tells the manager
        // that the player has none.
        Avcore::PlayerControlDelegates controls{};
        controls.startSound.bind(player.get(), &SoundPlayer::Start);
        controls.stopSound.bind(player.get(), &SoundPlayer::Stop);
        controls.chooseSoundChannel.bind(player.get(), &SoundPlayer::Choose);
        playerSet_->RegisterPlayerControls(player->id, &controls);
        // Fills the player's status handler, through which a test later reports a state as the
        // player itself would.
        playerSet_->GetPlayerStatusPublisher(player->id, &player->status);
        // Comes last, so the player's controls and status are in place by the time it becomes the
        // window's active one.
        playerSet_->SetActivePlayer(window, player->id);
        players_.push_back(std::move(player));
        return *players_.back();
    }
    std::string Status() { return Call("QueryVideoAudioStatus", Json::Value(Json::objectValue)).asString(); }

    Foundation::CSignal0<void> deviceInfoChanged_;
    Foundation::CSignal6<int, int, int, int, int, int> playWinSwitch_;
    Foundation::CSignal0<void> preRelease_;
    // Buttons and players outlive the controls that point to them: TearDown releases the controls
    // before the fixture's members are destroyed.
    std::vector<std::unique_ptr<StateButton>> buttons_;
    std::vector<std::unique_ptr<SoundPlayer>> players_;
    Avcore::CVideoAudioCtrl* audio_ = nullptr;
    // Read afresh whenever the customer set is asked, so a test can change the device's channel
    // count midway.
    int channels_ = 1;
    int relayouts_ = 0;
};

TEST_F(AudioControlsTest, TheStatusListsThePressedButtonsInKeyOrder) {
    // Without buttons the answer is the text of a JSON null, not of an empty array.
    EXPECT_EQ(Status(), Json::Value().toStyledString()) << "no button yet";
    MakeWindows(3);
    SoundPlayer& second = Play(1);
    ButtonOf(1, "Audio").Click();
    EXPECT_TRUE(second.sound);
    Json::Value expected(Json::arrayValue);
    // One entry per window in node order: only window 1 was clicked, so windows 0 and 2 stay 0.
    for (int value : {0, 1, 0}) {
        expected.append(value);
    }
    EXPECT_EQ(Status(), expected.toStyledString());
    const std::vector<Json::Value> events = Events("VideoAudioStatus");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["params"]["winID"].asInt(), FakeWindowId(1, 0));
    EXPECT_EQ(events[0]["params"]["state"].asInt(), 1);
}

TEST_F(AudioControlsTest, PressingAndReleasingTheAudioButtonSwitchesTheActivePlayersSound) {
    MakeWindows(2);
    StateButton& empty = ButtonOf(0, "Audio");
    // The handler answers Released when no player is active, and Click stores that answer, so the
    // press does not stick.
    empty.Click();
    EXPECT_EQ(empty.state, Avcore::CVideoAudioCtrl::Released) << "no player in the window";
    SoundPlayer& player = Play(1);
    StateButton& audio = ButtonOf(1, "Audio");
    audio.Click();
    EXPECT_EQ(audio.state, Avcore::CVideoAudioCtrl::Pressed);
    audio.Click();
    EXPECT_EQ(audio.state, Avcore::CVideoAudioCtrl::Released);
    EXPECT_FALSE(player.sound);
    // Two clicks, on and off, leave a single event.
    EXPECT_EQ(Events("VideoAudioStatus").size(), 1u) << "only switching on is told";

    audio.Click();
    // The third click turned the sound on again, so this call has something to stop; the button is
    // released by the control itself, not through a click's answer.
    EXPECT_TRUE(Call("CloseAllVideoAudio", Json::Value(Json::objectValue)).asBool());
    EXPECT_FALSE(player.sound);
    EXPECT_EQ(audio.state, Avcore::CVideoAudioCtrl::Released);

    // A closing player releases its window's button without a sound call.
    audio.Click();
    player.status(FakeWindowId(1, 0), player.id, Status::PlayerClosed, Status::SubStateNone);
    Pump();
    EXPECT_EQ(audio.state, Avcore::CVideoAudioCtrl::Released);
    // Still true because the fake only clears it in Stop, which shows that the control released
    // the button without calling the player.
    EXPECT_TRUE(player.sound);
}

TEST_F(AudioControlsTest, TheDevicesChannelCountDecidesWhichButtonsShow) {
    // Set before the windows are made, since the buttons' visibility is already checked right
    // after their creation.
    channels_ = 2;
    MakeWindows(2);
    for (int node = 0; node < 2; ++node) {
        EXPECT_FALSE(ButtonOf(node, "Audio").visible);
        EXPECT_TRUE(ButtonOf(node, "Sounds1").visible);
        EXPECT_TRUE(ButtonOf(node, "Sounds2").visible);
    }
    channels_ = 1;
    // The signal makes the controls ask for the count again and swap the visible buttons, with no
    // window made anew.
    deviceInfoChanged_.Emit();
    for (int node = 0; node < 2; ++node) {
        EXPECT_TRUE(ButtonOf(node, "Audio").visible);
        EXPECT_FALSE(ButtonOf(node, "Sounds1").visible);
        EXPECT_FALSE(ButtonOf(node, "Sounds2").visible);
    }
    // The counter runs from the start of the test, so the 6, two windows with three buttons each,
    // covers creation and signal together.
    EXPECT_EQ(relayouts_, 6) << "after each button";
}

TEST_F(AudioControlsTest, SoundFollowsThePlayFocusOnlyWhenThePageAsks) {
    MakeWindows(2);
    SoundPlayer& first = Play(0);
    SoundPlayer& second = Play(1);
    ButtonOf(0, "Audio").Click();
    ButtonOf(1, "Audio").Click();
    // Drops the two events of the clicks above, so the count at the end sees only what the focus
    // change causes.
    ClearTexts();
    // The third argument is the window the focus leaves and the sixth the one it moves to.
    playWinSwitch_.Emit(0, 0, FakeWindowId(0, 0), 0, 0, FakeWindowId(1, 0));
    EXPECT_TRUE(first.sound) << "not asked yet";

    Json::Value params;
    params["funcPro"] = "not json";
    EXPECT_FALSE(Call("SetAudioFuncPro", params).asBool());
    // Valid JSON is accepted and answered with true even though the number 1 does not switch the
    // following on; only text that does not parse is refused.
    params["funcPro"] = R"({"ChannelMutex": 1})";
    EXPECT_TRUE(Call("SetAudioFuncPro", params).asBool());
    playWinSwitch_.Emit(0, 0, FakeWindowId(0, 0), 0, 0, FakeWindowId(1, 0));
    EXPECT_TRUE(first.sound) << "only the boolean true enables it";

    params["funcPro"] = R"({"ChannelMutex": true})";
    EXPECT_TRUE(Call("SetAudioFuncPro", params).asBool());
    // The earlier click left this sound on; clearing it by hand makes the later check prove that
    // the focus change started it.
    second.sound = false;
    playWinSwitch_.Emit(0, 0, FakeWindowId(0, 0), 0, 0, FakeWindowId(1, 0));
    EXPECT_FALSE(first.sound);
    EXPECT_TRUE(second.sound);
    EXPECT_EQ(ButtonOf(0, "Audio").state, Avcore::CVideoAudioCtrl::Pressed) << "the button keeps its state";
    ASSERT_EQ(Events("VideoAudioStatus").size(), 1u);
    EXPECT_EQ(Events("VideoAudioStatus")[0]["params"]["winID"].asInt(), FakeWindowId(1, 0));
}

TEST_F(AudioControlsTest, TheSoundsButtonsSwitchTheirTracksIndependently) {
    channels_ = 2;
    MakeWindows(2);
    StateButton& lonely = ButtonOf(0, "Sounds2");
    lonely.Click();
    EXPECT_EQ(lonely.state, Avcore::CMultiTrackAudioCtrl::Released) << "no player";

    SoundPlayer& player = Play(1);
    StateButton& first = ButtonOf(1, "Sounds1");
    StateButton& second = ButtonOf(1, "Sounds2");
    first.Click();
    second.Click();
    // Sounds1 drives channel 0 and Sounds2 channel 1 of the same player.
    EXPECT_TRUE(player.tracks[0]);
    EXPECT_TRUE(player.tracks[1]);
    first.Click();
    // Releasing one button stops its own track and leaves the other track and button as they were.
    EXPECT_FALSE(player.tracks[0]);
    EXPECT_TRUE(player.tracks[1]);
    EXPECT_EQ(second.state, Avcore::CMultiTrackAudioCtrl::Pressed);

    // The first status after a track went on: a close releases both; later reports are not heard.
    first.Click();
    player.status(FakeWindowId(1, 0), player.id, Status::PlayerClosed, Status::SubStateNone);
    Pump();
    EXPECT_EQ(first.state, Avcore::CMultiTrackAudioCtrl::Released);
    EXPECT_EQ(second.state, Avcore::CMultiTrackAudioCtrl::Released);
    // Set directly instead of by a click, so no track is switched on and the control has no new
    // reason to listen; the second close must then leave the button Pressed.
    first.state = Avcore::CMultiTrackAudioCtrl::Pressed;
    player.status(FakeWindowId(1, 0), player.id, Status::PlayerClosed, Status::SubStateNone);
    Pump();
    EXPECT_EQ(first.state, Avcore::CMultiTrackAudioCtrl::Pressed);
}

TEST_F(AudioControlsTest, NoSoundsButtonsAfterPreRelease) {
    channels_ = 2;
    // Emitted before the window exists, so the multi-track control adds nothing when the tool bar
    // is built, even with two channels.
    preRelease_.Emit();
    MakeWindows(1);
    EXPECT_EQ(buttons_.size(), 1u) << "only the Audio button";
}

}  // namespace
