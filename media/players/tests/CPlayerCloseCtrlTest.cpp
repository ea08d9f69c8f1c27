/*
 * Drives CPlayerCloseCtrl through the display's button signal and checks which windows get a close
 * button, what a click does and which tip it shows. ButtonMaker stands in for the display: bound
 * to CreateImageButton, it keeps the FakeButton it makes together with the click handler and tip
 * provider the control passed, so a test can fire them itself. SetUp binds the fakes, registers
 * the objects and then starts the host. After that creatingButton_.Emit(node, view) asks the
 * control for a button, and a click is judged by the Player's counter and the events sent to the
 * page.
 */
#include "media/players/CPlayerCloseCtrl.h"

#include <gtest/gtest.h>

#include <memory>

#include "media/players/CPlayerMgr.h"
#include "media/players/tests/LiveHost.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace {

using PlayersTesting::FakeWindowId;
using Display = Partsdeck::IMultiNodeDisplayMgrSet;

// An image button as the display makes it: the test reads what it was given.
class FakeButton final : public Panekit::IButton {
  public:
    explicit FakeButton(int id) : id_(id) {}
    Panekit::ILayoutItem* GetLayoutItem() override { return nullptr; }
    int GetId() override { return id_; }
    // The handler is taken out of the pointer at once, so a test can call click later; a null
    // pointer must not be passed.
    void SetClickHandler(const Panekit::ButtonClickHandler* handler) override { click = *handler; }
    void Place(float, float, float, float) override {}
    void SetBackground(float, float, float, float) override {}
    void SetTipProvider(Panekit::TipProvider provider) override { tip = provider; }
    bool SetPictures(int, const char*, const char*, const char*) override { return true; }
    void SetState(int) override {}
    void Show(bool) override {}
    bool OfferInput(WinEventArgs*, wpRect*) override { return false; }
    bool IsVisible() override { return true; }
    int GetState() override { return 2; }

    Panekit::ButtonClickHandler click;
    Panekit::TipProvider tip;

  private:
    int id_;
};

struct ButtonMaker {
    std::vector<std::unique_ptr<FakeButton>> buttons;
    std::vector<std::string> made;
    Panekit::IButton* Create(int node, int view, const char* name, Display::TipProvider tip,
                             const Display::ButtonClickHandler* click, int place) {
        made.push_back(std::to_string(node) + "/" + std::to_string(view) + " " + name + " " +
                       std::to_string(place));
        // The id is 40 plus the node, so node 1 gets 41 and node 0 gets 40; the tests pass these
        // ids to click.
        buttons.push_back(std::make_unique<FakeButton>(40 + node));
        buttons.back()->click = *click;
        buttons.back()->tip = tip;
        return buttons.back().get();
    }
};

struct TipTable {
    // While false, Has denies any key; once true it admits "com.Close" alone.
    bool own = false;
    bool Has(const char* key) { return own && std::string(key) == "com.Close"; }
    const char* Translate(const char* key) {
        return std::string(key) == "w_VideoClose" ? "Close video" : "Close";
    }
};

struct Player {
    int closes = 0;
    bool Close() {
        ++closes;
        return true;
    }
};

class CPlayerCloseCtrlTest : public PlayersTesting::LiveHost {
  protected:
    void SetUp() override {
        display_->CreateImageButton.bind(&maker_, &ButtonMaker::Create);
        translations_->HasTranslation.bind(&tips_, &TipTable::Has);
        translations_->Translate.bind(&tips_, &TipTable::Translate);
        RegisterObject(new Avcore::CPlayerMgr(&context_));
        RegisterObject(new Avcore::CPlayerCloseCtrl(&context_));
        StartUp();
    }
    void Enable(bool state) {
        Json::Value params;
        params["state"] = state;
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(Call("SetCloseBtnEnble", params).asBool());
    }

    ButtonMaker maker_;
    TipTable tips_;
};

TEST_F(CPlayerCloseCtrlTest, OnlyWindowsMadeWhileEnabledGetTheButton) {
    // Window 0 is announced while the button is off. The later check finds window 1's entry alone,
    // so enabling does not go back to windows already made.
    creatingButton_.Emit(0, 0);
    EXPECT_TRUE(maker_.made.empty());
    Enable(true);
    creatingButton_.Emit(1, 0);
    EXPECT_EQ(maker_.made, std::vector<std::string>{"1/0 CloseVideo 7"});
    Enable(false);
    creatingButton_.Emit(2, 0);
    EXPECT_EQ(maker_.made.size(), 1u);
}

TEST_F(CPlayerCloseCtrlTest, AClickClosesTheWindowsPlayerAndTellsThePageItsId) {
    Enable(true);
    creatingButton_.Emit(1, 0);
    ASSERT_EQ(maker_.buttons.size(), 1u);
    Player player;
    // The click has to lead from button 41 to window (1, 0), from there to its active player 7,
    // and so to this handler.
    Partsdeck::IPlayerMgrSet::CloseHandler close(&player, &Player::Close);
    playerSet_->SetPlayerCloseHandler(7, &close);
    playerSet_->SetActivePlayer(FakeWindowId(1, 0), 7);

    FakeButton& button = *maker_.buttons[0];
    // A click returns the event it was given, 3 or 2, whether or not it closed something; here
    // event 2 is the one that closes.
    EXPECT_EQ(button.click(41, 0, 3), 3) << "other events close nothing";
    EXPECT_EQ(player.closes, 0);
    EXPECT_EQ(button.click(41, 0, 2), 2);
    EXPECT_EQ(player.closes, 1);
    const auto events = Events("CloseWindow");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["params"]["nodeIndex"].asInt(), 7) << "the player id, not the window";
    EXPECT_EQ(button.click(99, 0, 2), 2) << "an unknown button";
    EXPECT_EQ(player.closes, 1);
}

TEST_F(CPlayerCloseCtrlTest, AWindowWithoutAPlayerGetsNoEvent) {
    Enable(true);
    creatingButton_.Emit(0, 0);
    EXPECT_EQ(maker_.buttons[0]->click(40, 0, 2), 2);
    EXPECT_TRUE(Events("CloseWindow").empty());
}

TEST_F(CPlayerCloseCtrlTest, TheTipTextPrefersTheTablesOwnEntry) {
    Enable(true);
    creatingButton_.Emit(0, 0);
    // The text is worked out when the tip is asked for, not when the button is made: the same
    // provider changes its answer once tips_.own changes.
    EXPECT_STREQ(maker_.buttons[0]->tip(), "Close");
    tips_.own = true;
    EXPECT_STREQ(maker_.buttons[0]->tip(), "Close video");
}

}  // namespace
