/*
 * Checks how CPlayerMgr hands out player ids, sends page calls to the right player and relays
 * status, resolution and draw signals. Register lends a FakePlayer's methods to the manager as
 * delegates and makes it active in the selected window; a page call then ends in the player's
 * calls list or, while a play group is set, in the recorded play library calls. A publisher has to
 * be fetched before one player's status or draw signal can be connected. What is published on
 * another thread waits until Pump runs it here.
 */
#include "media/players/CPlayerMgr.h"

#include <gtest/gtest.h>

#include <thread>

#include "media/players/tests/LiveHost.h"

namespace {

using Avcore::CPlayerMgr;
using PlayersTesting::FakeWindowId;
using Set = Partsdeck::IPlayerMgrSet;

// A player as the manager sees it: the operations it lends and what they were asked.
struct FakePlayer {
    // Pause, speed steps and decode changes are noted here; reading the port, the speed or the
    // stream information leaves no entry.
    std::vector<std::string> calls;
    int port = 9;
    float speed = 4;
    bool canStep = true;  // false: the player is at its fastest level
    bool Pause() {
        calls.push_back("pause");
        return true;
    }
    bool Faster() {
        calls.push_back("faster");
        // A refused step is still in calls, so a test can tell "asked and refused" from "never
        // asked".
        return canStep;
    }
    int Port() { return port; }
    float Speed() { return speed; }
    bool ChangeDecodeType(int type) {
        calls.push_back("decode " + std::to_string(type));
        return true;
    }
    // Fills the first six numbers of the record, which must have room for them, and answers 0, the
    // value GetDecodeTime later gives as its result.
    int StreamInfo(int32_t* record) {
        const int32_t time[6] = {2026, 1, 2, 3, 4, 5};
        std::copy(time, time + 6, record);
        return 0;
    }
};

class CPlayerMgrTest : public PlayersTesting::LiveHost {
  protected:
    void SetUp() override {
        manager_ = new CPlayerMgr(&context_);
        RegisterObject(manager_);
        StartUp();
    }

    // Registers `player` as player `id`, active in the selected window.
    void Register(int id, FakePlayer& player, bool withSpeed = true) {
        // The braces leave operations that are not bound below as empty delegates.
        Avcore::PlayerControlDelegates controls{};
        controls.pause.bind(&player, &FakePlayer::Pause);
        controls.playFaster.bind(&player, &FakePlayer::Faster);
        if (withSpeed) {
            controls.playSpeed.bind(&player, &FakePlayer::Speed);
        }
        Avcore::PlayerInfoDelegates info{};
        info.playPort.bind(&player, &FakePlayer::Port);
        info.changeDecodeType.bind(&player, &FakePlayer::ChangeDecodeType);
        info.streamInfo.bind(&player, &FakePlayer::StreamInfo);
        // Both structs end with this method, while their delegates are used by later calls; the
        // player itself must outlive those calls.
        playerSet_->RegisterPlayerControls(id, &controls);
        playerSet_->RegisterPlayerQueries(id, &info);
        // The window is the one selected at this moment, so a test changes fakes_.selectedWindow
        // first to place a player elsewhere.
        playerSet_->SetActivePlayer(fakes_.selectedWindow, id);
    }

    CPlayerMgr* manager_ = nullptr;
};

TEST_F(CPlayerMgrTest, PlayerIdsArePerWindowAndKind) {
    // One counter serves all windows and kinds: window 3 gets 1 for "realVideo" and 2 for
    // "locolRecord", and window 4 goes on with 3. Asking again for the same pair gives its old id.
    const int first = playerSet_->AllocatePlayerID(3, "realVideo");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(playerSet_->AllocatePlayerID(3, "realVideo"), first);
    EXPECT_EQ(playerSet_->AllocatePlayerID(3, "locolRecord"), first + 1);
    EXPECT_EQ(playerSet_->AllocatePlayerID(4, nullptr), first + 2);
    EXPECT_EQ(playerSet_->GetPlayerID(4, ""), first + 2);
    // Looking up does not allocate: a pair without an id answers 0.
    EXPECT_EQ(playerSet_->GetPlayerID(5, "realVideo"), 0);
}

TEST_F(CPlayerMgrTest, UnknownAndEmptyEntriesAnswerTheirDefaults) {
    // An unknown id and an entry without delegates answer differently: the port is -1 against 0
    // and the picture size result 2 against 0. Closing is refused for both.
    EXPECT_EQ(playerSet_->GetPlayPort(42), -1);
    EXPECT_EQ(playerSet_->GetPictureSize(42, nullptr, nullptr), 2);
    EXPECT_EQ(playerSet_->QueryPlayInfo(42, nullptr), 2);
    EXPECT_FALSE(playerSet_->ClosePlayer(42));
    EXPECT_FALSE(playerSet_->ControlPlayerAudio(42, true));
    EXPECT_EQ(playerSet_->GetNodeOfPlayer(42), -1);
    playerSet_->SetPlayerCloseHandler(42, nullptr);  // makes an entry with nothing in it
    EXPECT_EQ(playerSet_->GetPlayPort(42), 0);
    EXPECT_EQ(playerSet_->GetPictureSize(42, nullptr, nullptr), 0);
    EXPECT_FALSE(playerSet_->ClosePlayer(42));
    EXPECT_FALSE(Call("PauseRealPlay", Json::Value(Json::objectValue)).asBool());
}

TEST_F(CPlayerMgrTest, ModuleInitialisationSetsTheFileNameEncoding) {
    CPlayerMgr::OnModuleInit(&context_);
    EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"REEL_SetFileNameEncodeType(1)"});
}

// The two handlers note their arguments in the order they get them: status starts with the window,
// resolution with the player.
struct StatusRecorder {
    std::vector<std::string> seen;
    std::thread::id thread;
    bool OnStatus(int window, int player, Set::PlayerStatus status, Set::PlayingSubState) {
        seen.push_back(std::to_string(window) + "/" + std::to_string(player) + "/" + std::to_string(status));
        thread = std::this_thread::get_id();
        return true;
    }
    bool OnResolution(int player, int window, int width, int height) {
        seen.push_back(std::to_string(player) + "/" + std::to_string(window) + "/" + std::to_string(width) +
                       "x" + std::to_string(height));
        return true;
    }
};

TEST_F(CPlayerMgrTest, StatusFromAPlayerThreadReachesSubscribersOnTheComponentThread) {
    StatusRecorder perPlayer;
    StatusRecorder all;
    // Before the player asked for its publisher nothing can be connected.
    EXPECT_TRUE(
        playerSet_->ConnectPlayerStatus(5, Set::StatusHandler(&perPlayer, &StatusRecorder::OnStatus)));
    Set::StatusHandler publish;
    ASSERT_TRUE(playerSet_->GetPlayerStatusPublisher(5, &publish));
    playerSet_->ConnectAllPlayerStatus(Set::StatusHandler(&all, &StatusRecorder::OnStatus));

    // The join ends the other thread's publish before anything is checked, so the empty list shows
    // that the call was queued and not merely late.
    std::thread([&] { publish(101, 5, Set::PlayerPlaying, Set::SubStateNone); }).join();
    EXPECT_TRUE(all.seen.empty()) << "nothing runs on the player's thread";
    EXPECT_EQ(PendingTasks(), 1u);
    // Pump runs the queued status on this thread, which plays the component thread.
    Pump();
    EXPECT_EQ(all.seen, std::vector<std::string>{"101/5/2"});
    EXPECT_EQ(all.thread, std::this_thread::get_id());
    // The connection tried before the publisher existed answered true but was not kept, so this
    // recorder hears nothing until it connects again below.
    EXPECT_TRUE(perPlayer.seen.empty());

    playerSet_->ConnectPlayerStatus(5, Set::StatusHandler(&perPlayer, &StatusRecorder::OnStatus));
    // Published from the component thread itself, the status arrives without a Pump.
    publish(101, 5, Set::PlayerClosed, Set::SubStateNone);
    EXPECT_EQ(perPlayer.seen, std::vector<std::string>{"101/5/4"});
}

TEST_F(CPlayerMgrTest, ResolutionChangesAreRelayedToAllSubscribers) {
    StatusRecorder all;
    playerSet_->ConnectAllResolutionChange(Set::ResolutionHandler(&all, &StatusRecorder::OnResolution));
    Set::ResolutionHandler publish;
    playerSet_->GetResolutionChangePublisher(3, &publish);
    publish(3, 105, 1920, 1080);
    EXPECT_EQ(all.seen, std::vector<std::string>{"3/105/1920x1080"});
    // The handler is built anew for the disconnect, so a connection is found by its object and
    // method, not by the address of the handler first passed.
    playerSet_->DisconnectAllResolutionChange(Set::ResolutionHandler(&all, &StatusRecorder::OnResolution));
    publish(3, 105, 640, 480);
    EXPECT_EQ(all.seen.size(), 1u);
}

TEST_F(CPlayerMgrTest, DecodeTypeChangesOnlyForANewValidType) {
    FakePlayer player;
    Register(1, player);
    EXPECT_FALSE(Call("SetDecodeType", Json::Value(Json::objectValue)).isBool());  // no such overload
    Json::Value params;
    params["type"] = 1;  // the stored one
    EXPECT_FALSE(Call("SetDecodeType", params).asBool());
    params["type"] = 6;
    EXPECT_FALSE(Call("SetDecodeType", params).asBool());
    EXPECT_TRUE(player.calls.empty());
    // 3 is valid and differs from the stored 1, so it is the first type to reach the player, and
    // GetDecodeType answers it afterwards.
    params["type"] = 3;
    EXPECT_TRUE(Call("SetDecodeType", params).asBool());
    EXPECT_EQ(player.calls, std::vector<std::string>{"decode 3"});
    EXPECT_EQ(playerSet_->GetDecodeType(), 3);
}

TEST_F(CPlayerMgrTest, PlayGroupTakesPauseInsteadOfThePlayer) {
    FakePlayer player;
    Register(1, player);
    // A group other than 0 takes the pause and the player is not asked; setting 0 gives the pause
    // back to the player.
    playerSet_->SetPlayGroup(12);
    EXPECT_TRUE(Call("PausePlayBack", Json::Value(Json::objectValue)).asBool());
    EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"REEL_PausePlayGroup(12,1)"});
    EXPECT_TRUE(player.calls.empty());
    playerSet_->SetPlayGroup(0);
    EXPECT_TRUE(Call("PausePlayBack", Json::Value(Json::objectValue)).asBool());
    EXPECT_EQ(player.calls, std::vector<std::string>{"pause"});
}

TEST_F(CPlayerMgrTest, APlayerOpeningWhileAGroupIsSetJoinsItWithItsPort) {
    FakePlayer player;
    player.port = 21;
    Register(1, player);
    playerSet_->SetPlayGroup(12);
    Set::StatusHandler publish;
    playerSet_->GetPlayerStatusPublisher(1, &publish);
    // The opened status is what makes the manager ask for the port, 21, and add it to group 12;
    // registering the player and setting the group made no library call.
    publish(fakes_.selectedWindow, 1, Set::PlayerOpened, Set::SubStateNone);
    EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"REEL_AddToPlayGroup(12,21)"});
}

TEST_F(CPlayerMgrTest, GroupSpeedFollowsThePlayersOwnSpeed) {
    FakePlayer player;
    Register(1, player);
    playerSet_->SetPlayGroup(12);
    // The player steps first and is then asked for its speed, so the group gets the speed after
    // the step, here 4.
    EXPECT_TRUE(Call("FastPlayBack", Json::Value(Json::objectValue)).asBool());
    EXPECT_EQ(player.calls, std::vector<std::string>{"faster"});
    EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"REEL_SetPlayGroupSpeed(12,4.000000)"});

    // A slower level is a speed below 1, not a whole number the library refuses.
    player.speed = 0.25f;
    // Reset empties the recorded calls so that the next check sees only what follows; Bind comes
    // after it each time.
    PlayersTesting::PlayLibraryFake::Instance().Reset();
    PlayersTesting::PlayLibraryFake::Instance().Bind(context_);
    EXPECT_TRUE(Call("FastPlayBack", Json::Value(Json::objectValue)).asBool());
    EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"REEL_SetPlayGroupSpeed(12,0.250000)"});

    // A step the player refuses leaves the group's speed alone.
    player.canStep = false;
    PlayersTesting::PlayLibraryFake::Instance().Reset();
    PlayersTesting::PlayLibraryFake::Instance().Bind(context_);
    EXPECT_FALSE(Call("FastPlayBack", Json::Value(Json::objectValue)).asBool());
    EXPECT_TRUE(LibraryCalls().empty());

    // A player that reports no speed leaves the group's speed alone.
    FakePlayer silent;
    // Player 2 takes over the selected window from player 1. It can step, so the refusal below
    // comes from the missing speed and not from canStep.
    Register(2, silent, false);
    PlayersTesting::PlayLibraryFake::Instance().Reset();
    PlayersTesting::PlayLibraryFake::Instance().Bind(context_);
    EXPECT_FALSE(Call("FastPlayBack", Json::Value(Json::objectValue)).asBool());
    EXPECT_TRUE(LibraryCalls().empty());
}

TEST_F(CPlayerMgrTest, DecodeTimeOfUnknownAndKnownPlayers) {
    Json::Value params;
    params["playerID"] = 9;
    Json::Value answer;
    // The method answers a JSON text inside a string, which has to be parsed before its fields can
    // be read.
    ASSERT_TRUE(Foundation::ParseJson(Call("GetDecodeTime", params).asString(), answer));
    EXPECT_EQ(answer["result"].asInt(), 1);
    EXPECT_EQ(answer["time"].asString(), "");

    FakePlayer player;
    Register(9, player);
    ASSERT_TRUE(Foundation::ParseJson(Call("GetDecodeTime", params).asString(), answer));
    EXPECT_EQ(answer["result"].asInt(), 0);
    // Single digits are padded to two places: month 1 becomes "01" and hour 3 becomes "03".
    EXPECT_EQ(answer["time"].asString(), "2026-01-02 03:04:05");
}

TEST_F(CPlayerMgrTest, SelectedWindowDecidesWhichPlayerPauses) {
    FakePlayer first;
    FakePlayer second;
    Register(1, first);
    // The second player is registered in another window, which stays selected. A pause without an
    // id therefore goes to player 2, and one with playerID 1 still reaches the player of the
    // window no longer selected.
    fakes_.selectedWindow = FakeWindowId(1, 0);
    Register(2, second);
    EXPECT_EQ(playerSet_->GetNodeOfPlayer(2), FakeWindowId(1, 0));
    EXPECT_TRUE(Call("PauseRealPlay", Json::Value(Json::objectValue)).asBool());
    Json::Value params;
    params["playerID"] = 1;
    EXPECT_TRUE(Call("PauseRealPlay", params).asBool());
    EXPECT_EQ(first.calls, std::vector<std::string>{"pause"});
    EXPECT_EQ(second.calls, std::vector<std::string>{"pause"});
}

// A draw connection is made only to a player whose draw signal exists; the owner given for one that
// cannot be made is freed without being told.
TEST_F(CPlayerMgrTest, ADrawConnectionIsRefusedWithoutThePlayersDrawSignal) {
    // Being told and being freed are counted apart, in integers of the test that are still there
    // after the owner is deleted.
    struct Owner : Foundation::ISignal::IDestructor {
        Owner(int& told, int& freed) : told_(told), freed_(freed) {}
        ~Owner() override { ++freed_; }
        void Notify() override { ++told_; }
        int& told_;
        int& freed_;
    };
    struct Drawer {
        int draws = 0;
        bool Draw(int, long, HDC) {
            ++draws;
            return true;
        }
    } drawer;
    const Set::DrawHandler handler(&drawer, &Drawer::Draw);
    int told = 0;
    int freed = 0;
    // ConnectDraw takes over the owner even when it refuses, so the caller must not delete it:
    // both refusals free theirs.
    EXPECT_FALSE(playerSet_->ConnectDraw(0, handler, new Owner(told, freed)));
    EXPECT_FALSE(playerSet_->ConnectDraw(7, handler, new Owner(told, freed))) << "no draw signal yet";
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(told, 0);
    Set::DrawHandler publish;
    // Asking for the publisher creates the draw signal, even for a player that registered nothing
    // else.
    ASSERT_TRUE(playerSet_->GetDrawPublisher(7, &publish));
    EXPECT_TRUE(playerSet_->ConnectDraw(7, handler, new Owner(told, freed)));
    publish(3, 0, nullptr);
    EXPECT_EQ(drawer.draws, 1);
    // Disconnecting a connection that was made first tells its owner and then frees it, which
    // brings told to 1 and freed to 3.
    playerSet_->DisconnectDraw(7, handler);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(freed, 3);
}

}  // namespace
