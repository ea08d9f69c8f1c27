// The older methods with state: login, the live view that reuses a running stream, the window
// commands, talk, dialogs, configuration files, the mode numbers and the heat map.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adaptor/tests/AdaptorHost.h"
#include "framework/JsonText.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "platform/RunFolder.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace {

using AdaptorTesting::AdaptorHost;
using Signature = std::vector<std::pair<std::string, char>>;

// The older and the current messages are compared as parsed values, so key order and spacing in
// the literals below do not matter.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    Foundation::ParseJson(text, value);
    return value;
}

// The letter beside each name gives the kind of value: 's' text, 'i' a whole number and, in later
// lists, 'b' a flag. Login tests register this list together with the result the current method
// shall give.
const Signature kLogin = {
    {"ip", 's'}, {"svrPort", 'i'}, {"userName", 's'}, {"password", 's'}, {"specCap", 'i'}};
// The older page writes "port" and "username" where the current method takes "svrPort" and
// "userName", so a login that forwards these keys unchanged fails the comparison of the first
// request.
const char* kOlderLogin =
    R"({"ip":"192.168.1.108","port":37777,"username":"admin","password":"admin123","specCap":0})";

// The older page's host: the adaptor, the display's selected window and its active player.
class CTilebridgeLegacyTest : public ::testing::Test {
  protected:
    // Everything the adaptor asks of the display, the players and the devices is answered from
    // this fixture's fields, so a test changes the situation by assigning a field. The requests
    // recorded during start-up are dropped last, which makes Request(0) the first one a test
    // itself causes.
    void SetUp() override {
        adaptor_ = &host_.CreateAdaptor();
        host_.display->GetSelectedWindowId.bind(this, &CTilebridgeLegacyTest::SelectedWindow);
        host_.playerMgr->GetActivePlayer.bind(this, &CTilebridgeLegacyTest::ActivePlayer);
        host_.playerMgr->GetPlayerID.bind(this, &CTilebridgeLegacyTest::LivePlayer);
        host_.devices->GetLastLoginResult.bind(this, &CTilebridgeLegacyTest::LastLogin);
        host_.customerInfo->GetStoragePath.bind(this, &CTilebridgeLegacyTest::StoragePath);
        host_.Start();
        host_.SetWebType("gen4.0");
        host_.ClearSyncRequests();
    }

    int SelectedWindow() { return selected_; }
    // One window at most has a player; every other window answers 0, meaning none. With active_ 9
    // and activeWindow_ 0, window 0 answers 9 and window 1 answers 0.
    int ActivePlayer(int window) { return window == activeWindow_ ? active_ : 0; }
    // A live player is reported for the selected window and the kind "realVideo" alone. While
    // live_ keeps its 0, the selected window counts as not showing live video, which decides the
    // snapshot folder.
    int LivePlayer(int window, const char* kind) {
        return window == selected_ && std::string(kind) == "realVideo" ? live_ : 0;
    }
    // The talk test expects this 5 as its deviceID, and the sound test expects it as the player
    // number. Changing it means changing both.
    int LastLogin() { return 5; }
    // The text is kept in path_ because the caller gets a bare pointer: a local string would be
    // gone on return. The pointer holds until the next call overwrites the member.
    const char* StoragePath(const char* key) {
        path_ = std::string("/data/") + key;
        return path_.c_str();
    }

    // The methods the requests went to, in order.
    std::vector<std::string> Methods() {
        std::vector<std::string> names;
        for (const std::string& request : host_.SyncRequests()) {
            names.push_back(Parse(request)["method"].asString());
        }
        return names;
    }
    // at() throws when fewer requests were recorded, so a missing request fails the test instead
    // of reading past the end.
    Json::Value Request(size_t i) { return Parse(host_.SyncRequests().at(i)); }

    AdaptorHost host_;
    Tilebridge::CTilebridge* adaptor_ = nullptr;
    // The window reported as selected; -1 stands for a selection without a window in the picture
    // tests.
    int selected_ = 0;
    int active_ = 0;
    int activeWindow_ = 0;
    int live_ = 0;
    std::string path_;
};

// One login outcome: what the current method returns, what the older method must answer for it,
// and whether the adaptor must then count as logged in.
struct LoginCase {
    int result;
    int answer;
    bool loggedIn;
};

TEST_F(CTilebridgeLegacyTest, LoginAnswersByTheLoginResultAndAlwaysSetsTheRendering) {
    // A positive result answers 0 and a negative one is handed on as it is. A result of 0 also
    // answers 0 yet does not count as logged in, so the answer alone cannot tell the two apart;
    // the second login below does.
    for (const LoginCase& each : {LoginCase{5, 0, true}, LoginCase{-2, -2, false}, LoginCase{0, 0, false}}) {
        // Each case gets a host of its own, because the logged-in state left by the case before
        // would add a logout to the first login.
        AdaptorHost host;
        host.CreateAdaptor();
        host.Start();
        host.SetWebType("gen4.0");
        host.AddCurrentMethod("LoginDevice", kLogin, each.result);
        host.AddCurrentMethod("LogoutDevice", {}, true);
        host.ClearSyncRequests();
        EXPECT_EQ(host.Call("LoginDeviceEx", Parse(kOlderLogin))["result"], each.answer) << each.result;
        // The count is the same for all three results: the login itself and the two rendering
        // requests, which also follow a failed login.
        ASSERT_EQ(host.SyncRequests().size(), 3u);
        EXPECT_EQ(
            Parse(host.SyncRequests()[0])["params"],
            Parse(
                R"({"ip":"192.168.1.108","svrPort":37777,"userName":"admin","password":"admin123","specCap":0})"));
        // Requests are recorded even for methods that were not registered with AddCurrentMethod,
        // as here, so a test registers a method only when its answer or parameters matter.
        EXPECT_EQ(Parse(host.SyncRequests()[1]),
                  Parse(R"({"method":"SetDecodeRenderType","params":{"type":1,"renderType":4}})"));
        EXPECT_EQ(Parse(host.SyncRequests()[2]),
                  Parse(R"({"method":"SetVisibilityOfAllButtons","params":{"visible":false}})"));
        // A second login logs out first only after a successful one.
        host.ClearSyncRequests();
        host.Call("LoginDeviceEx", Parse(kOlderLogin));
        // Both sides are truth values: the first request must be a logout exactly when the case
        // counts as logged in. After the results -2 and 0 it is the new login.
        EXPECT_EQ(Parse(host.SyncRequests()[0])["method"] == "LogoutDevice", each.loggedIn) << each.result;
        EXPECT_EQ(host.CallsOf("LogoutDevice").size(), each.loggedIn ? 1u : 0u);
    }
}

TEST_F(CTilebridgeLegacyTest, LogoutIsSentWithTheNumberZeroAndNotAfterThePreLogoutSignal) {
    host_.AddCurrentMethod("LoginDevice", kLogin, 5);
    host_.AddCurrentMethod("LogoutDevice", {}, true);
    host_.Call("LoginDeviceEx", Parse(kOlderLogin));
    host_.ClearSyncRequests();
    // The first login succeeded with 5, so this one must log out before it logs in. It succeeds as
    // well, which leaves the adaptor logged in when the signal is emitted below.
    host_.Call("LoginDeviceEx", Parse(kOlderLogin));
    ASSERT_EQ(Methods().front(), "LogoutDevice");
    // The parameters are the bare number 0, not an object and not null.
    EXPECT_EQ(Request(0)["params"], 0);
    EXPECT_EQ(host_.CallsOf("LogoutDevice").size(), 1u);
    // The signal alone ends the logged-in state, with no logout request from the adaptor. Without
    // it the third login would again start with LogoutDevice.
    host_.preLogoutSignal.Emit(5);
    host_.ClearSyncRequests();
    host_.Call("LoginDeviceEx", Parse(kOlderLogin));
    EXPECT_EQ(Methods().front(), "LoginDevice");
}

TEST_F(CTilebridgeLegacyTest, StoredAuthorityListGoesOutOnlyAfterASuccessfulLogin) {
    host_.AddCurrentMethod("SetAuthorityInfo", {{"info", 's'}}, true);
    // An unknown name is still answered with true, but nothing is sent for it.
    EXPECT_EQ(host_.Call("SetConfig", Parse(R"({"name":"Other","table":"[]"})"))["result"], true);
    EXPECT_TRUE(host_.SyncRequests().empty());
    EXPECT_EQ(host_.Call("SetConfig", Parse(R"({"name":"AuthorityList","table":"[\"Live\"]"})"))["result"],
              true);
    // A result of 0 answers like a success but is not one, so the stored list must stay back and
    // the three usual requests remain.
    host_.AddCurrentMethod("LoginDevice", kLogin, 0);
    host_.ClearSyncRequests();
    host_.Call("LoginDeviceEx", Parse(kOlderLogin));
    EXPECT_EQ(Methods(),
              (std::vector<std::string>{"LoginDevice", "SetDecodeRenderType", "SetVisibilityOfAllButtons"}));

    // A fresh host repeats the steps with the result 7, so that nothing from the unsuccessful
    // login above can play a part.
    AdaptorHost host;
    host.CreateAdaptor();
    host.Start();
    host.SetWebType("gen4.0");
    host.AddCurrentMethod("SetAuthorityInfo", {{"info", 's'}}, true);
    host.AddCurrentMethod("LoginDevice", kLogin, 7);
    host.Call("SetConfig", Parse(R"({"name":"AuthorityList","table":"[\"Live\"]"})"));
    host.ClearSyncRequests();
    host.Call("LoginDeviceEx", Parse(kOlderLogin));
    ASSERT_EQ(host.SyncRequests().size(), 4u);
    // The list goes out right after the login and before the rendering requests. The table stays
    // the text it was stored as; it is not unpacked into an array.
    EXPECT_EQ(Parse(host.SyncRequests()[1]),
              Parse(R"({"method":"SetAuthorityInfo","params":{"info":"[\"Live\"]"}})"));
}

TEST_F(CTilebridgeLegacyTest, SameStreamOnTheSameWindowIsNotConnectedAgain) {
    // The 9 is the new player's number. The older method turns it into true, and the adaptor later
    // compares it with the active player of the selected window.
    host_.AddCurrentMethod("ConnectRealVideo", {{"channel", 'i'}, {"stream", 'i'}, {"protocol", 'i'}}, 9);
    EXPECT_EQ(host_.Call("ConnectRealVideo", Parse(R"({"channel":0,"stream":0})"))["result"], true);
    // The page gives no protocol. Before any login it is 0.
    EXPECT_EQ(Request(0)["params"], Parse(R"({"channel":0,"stream":0,"protocol":0})"));
    EXPECT_EQ(Methods(), (std::vector<std::string>{"ConnectRealVideo", "ActivateAutoFocus"}));
    // From here the selected window reports the player that the connection returned, which is what
    // makes the stream count as still running. With active_ left at 0 the same call would connect
    // again.
    active_ = 9;
    host_.ClearSyncRequests();
    EXPECT_EQ(host_.Call("ConnectRealVideo", Parse(R"({"channel":0,"stream":0})"))["result"], true);
    EXPECT_TRUE(host_.SyncRequests().empty());
    // Another selected window connects again.
    selected_ = 1;
    EXPECT_EQ(host_.Call("ConnectRealVideo", Parse(R"({"channel":0,"stream":0})"))["result"], true);
    // CallsOf keeps counting across ClearSyncRequests: the first connection and this one make 2,
    // and the reused stream in between adds none.
    EXPECT_EQ(host_.CallsOf("ConnectRealVideo").size(), 2u);
}

TEST_F(CTilebridgeLegacyTest, LoginWithAnotherSpecCapConnectsAgainWithItsProtocol) {
    host_.AddCurrentMethod("ConnectRealVideo", {{"channel", 'i'}, {"stream", 'i'}, {"protocol", 'i'}}, 9);
    // The result 0 shows that the specCap of a login is taken over even when the login does not
    // count as successful.
    host_.AddCurrentMethod("LoginDevice", kLogin, 0);
    host_.Call("ConnectRealVideo", Parse(R"({"channel":1,"stream":0})"));
    // Window, channel, stream and player all match the running stream, so the changed specCap is
    // the one reason left to connect again.
    active_ = 9;
    Json::Value login = Parse(kOlderLogin);
    login["specCap"] = 3;
    host_.Call("LoginDeviceEx", login);
    host_.ClearSyncRequests();
    host_.Call("ConnectRealVideo", Parse(R"({"channel":1,"stream":0})"));
    ASSERT_FALSE(host_.SyncRequests().empty());
    // The specCap of 3 from the login comes back as the protocol of the next connection.
    EXPECT_EQ(Request(0)["params"]["protocol"], 3);
}

TEST_F(CTilebridgeLegacyTest, RefusedConnectionForgetsThePlayerAndKeepsTheStream) {
    // Player number 0 means that no connection was made, so the older method answers false.
    host_.AddCurrentMethod("ConnectRealVideo", {{"channel", 'i'}, {"stream", 'i'}, {"protocol", 'i'}}, 0);
    EXPECT_EQ(host_.Call("ConnectRealVideo", Parse(R"({"channel":0,"stream":0})"))["result"], false);
    // ActivateAutoFocus follows a connection that was made; after a refusal it must be missing.
    EXPECT_EQ(Methods(), std::vector<std::string>{"ConnectRealVideo"});
    // No player: the next identical call connects again.
    host_.ClearSyncRequests();
    host_.Call("ConnectRealVideo", Parse(R"({"channel":0,"stream":0})"));
    // The refused connection gave 0 and the window's active player is 0 too. Two equal zeros must
    // not pass for a running stream.
    EXPECT_EQ(host_.SyncRequests().size(), 1u);
}

TEST_F(CTilebridgeLegacyTest, ConnectedPlayersFirstStatusReachesThePageOnce) {
    host_.AddCurrentMethod("ConnectRealVideo", {{"channel", 'i'}, {"stream", 'i'}, {"protocol", 'i'}}, 9);
    host_.Call("ConnectRealVideo", Parse(R"({"channel":0,"stream":0})"));
    // Connecting must have asked for the status signal of player 9. The check stops the test here,
    // before at(9) would throw.
    ASSERT_EQ(host_.playerStatus.count(9), 1u);
    host_.playerStatus.at(9)->Emit(0, 9, Partsdeck::IPlayerMgrSet::PlayerPlaying,
                                   Partsdeck::IPlayerMgrSet::SubStateNone);
    // The same status a second time must not reach the page again, hence the single StateChanged
    // below.
    host_.playerStatus.at(9)->Emit(0, 9, Partsdeck::IPlayerMgrSet::PlayerPlaying,
                                   Partsdeck::IPlayerMgrSet::SubStateNone);
    ASSERT_EQ(host_.Listened("StateChanged").size(), 1u);
    // The playing state reaches the page as the number 1, in the second argument.
    EXPECT_EQ(host_.Listened("StateChanged")[0].args[1], 1);
}

// A style and state as the older page sends them, and the single request that must come out.
struct StyleCase {
    int style;
    int state;
    const char* method;  // null: no call
    const char* params;
};

TEST_F(CTilebridgeLegacyTest, WindowCommandsByStyle) {
    // In most rows a state above 0 switches on and 0 or -1 switches off; style 31 opens even with
    // -1. Starting a recording sends format 0 and stopping it sends -1. Styles 4 and 99 must
    // answer false and send nothing.
    const StyleCase cases[] = {
        {3, 1, "ControlRecordingVideo", R"({"format":0,"enable":true})"},
        {3, 0, "ControlRecordingVideo", R"({"format":-1,"enable":false})"},
        {9, 2, "CrabTriplePicture", R"({"format":1,"path":"","open":true})"},
        {5, 1, "ActiveLocalEnlarge", R"({"enable":true})"},
        {10, -1, "EnableManualLocate", R"({"enable":false})"},
        {16, 1, "ActiveLocalFocus", R"({"enable":true})"},
        {23, 0, "ActiveMeasureDistance", R"({"enable":false})"},
        {31, -1, "CatchPictureFromDev", R"({"num":1,"bOpen":true,"nChannel":0})"},
        {35, 2, "ActiveKeepRegion", R"({"enable":true,"nViewIndex":0})"},
        {2, 1, "CrabOnePicture", R"({"format":1,"open":true,"path":"/data/PlaybackSnapshot"})"},
        {4, 1, nullptr, nullptr},
        {99, 1, nullptr, nullptr},
    };
    for (const StyleCase& each : cases) {
        host_.ClearSyncRequests();
        Json::Value params(Json::objectValue);
        params["style"] = each.style;
        params["state"] = each.state;
        const Json::Value reply = host_.Call("SubVideoWndCtrl", params);
        // Only the rows without a call check the answer. The others have no registered current
        // method behind them, so just the request is compared.
        if (each.method == nullptr) {
            EXPECT_EQ(reply["result"], false) << each.style;
            EXPECT_TRUE(host_.SyncRequests().empty()) << each.style;
            continue;
        }
        ASSERT_EQ(host_.SyncRequests().size(), 1u) << each.style;
        EXPECT_EQ(Request(0)["method"], each.method) << each.style;
        EXPECT_EQ(Request(0)["params"], Parse(each.params)) << each.style << " " << each.state;
    }
}

// Counterpart of the style 2 row above: there live_ is 0 and the path ends in PlaybackSnapshot,
// here the selected window has a live player and the folder changes.
TEST_F(CTilebridgeLegacyTest, SnapshotOfALiveWindowGoesToTheLiveFolder) {
    live_ = 4;
    active_ = 4;
    activeWindow_ = selected_;
    host_.AddCurrentMethod("CrabOnePicture", {{"format", 'i'}, {"path", 's'}, {"open", 'b'}}, true);
    EXPECT_EQ(host_.Call("SubVideoWndCtrl", Parse(R"({"style":2,"state":0})"))["result"], true);
    EXPECT_EQ(Request(0)["params"]["path"], "/data/LiveSnapshot");
}

TEST_F(CTilebridgeLegacyTest, SoundAndPtzCommandsUseTheirSets) {
    struct Slots {
        bool Audio(int player, bool enable) {
            calls.push_back("audio " + std::to_string(player) + " " + std::to_string(enable));
            return true;
        }
        bool Channel(int channel, bool enable) {
            calls.push_back("channel " + std::to_string(channel) + " " + std::to_string(enable));
            return true;
        }
        bool Grid(bool show) {
            calls.push_back("grid " + std::to_string(show));
            return true;
        }
        // It answers with the flag it was given, unlike the other three, which answer true.
        bool Locate(int node, bool enable) {
            calls.push_back("locate " + std::to_string(node) + " " + std::to_string(enable));
            return enable;
        }
        std::vector<std::string> calls;
    } slots;
    host_.playerMgr->ControlPlayerAudio.bind(&slots, &Slots::Audio);
    host_.playerMgr->ControlAudioChannel.bind(&slots, &Slots::Channel);
    host_.ptzLocate->ShowGridShape.bind(&slots, &Slots::Grid);
    host_.ptzLocate->ActivatePTZLocate.bind(&slots, &Slots::Locate);
    selected_ = 2;
    // A state of -1 switches the sound on here, whereas for the window commands of styles 3 and 10
    // a value of 0 or below switches off. The expected line is "audio 5 1".
    EXPECT_EQ(host_.Call("SubVideoWndCtrl", Parse(R"({"style":1,"state":-1})"))["result"], true);
    EXPECT_EQ(host_.Call("SubVideoWndCtrl", Parse(R"({"style":14,"state":1})"))["result"], true);
    EXPECT_EQ(host_.Call("SubVideoWndCtrl", Parse(R"({"style":15,"state":0})"))["result"], true);
    EXPECT_EQ(host_.Call("SubVideoWndCtrl", Parse(R"({"style":11,"state":1})"))["result"], true);
    // Four commands make five calls, since style 11 shows the grid and then starts locating in the
    // selected window 2. Styles 14 and 15 differ in the channel they reach, 0 and 1.
    EXPECT_EQ(slots.calls,
              (std::vector<std::string>{"audio 5 1", "channel 0 1", "channel 1 0", "grid 1", "locate 2 1"}));
    EXPECT_TRUE(host_.SyncRequests().empty());
}

TEST_F(CTilebridgeLegacyTest, TalkFlagOpensOrClosesTheLatestLoginsTalk) {
    host_.AddCurrentMethod("OpenVoiceTalk", {{"deviceID", 'i'}}, true);
    // The two current methods answer differently on purpose: the older method must hand on true
    // for opening and false for closing.
    host_.AddCurrentMethod("CloseVoiceTalk", {{"deviceID", 'i'}}, false);
    EXPECT_EQ(host_.Call("ControlTalking", Parse(R"({"flag":1})"))["result"], true);
    EXPECT_EQ(host_.Call("ControlTalking", Parse(R"({"flag":0})"))["result"], false);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"OpenVoiceTalk", "CloseVoiceTalk"}));
    // The id has to be sent as a whole number that is not negative; a text "5" would fail here.
    EXPECT_TRUE(Request(0)["params"]["deviceID"].isUInt());
    EXPECT_EQ(Request(0)["params"]["deviceID"], 5);
}

TEST_F(CTilebridgeLegacyTest, FullScreenAndItsButton) {
    // The current method refuses. SetFullScreenMode hands that false on, while the button's
    // handler answers true regardless of it.
    host_.AddCurrentMethod("SetFullscreen", {{"flag", 'b'}}, false);
    EXPECT_EQ(host_.Call("SetFullScreenMode", Parse(R"({"fullscreen":0})"))["result"], false);
    EXPECT_EQ(host_.Call("OnFullScreenClk", Json::Value())["result"], true);
    // The page's number 0 becomes the flag false. The button takes no parameters and asks for
    // true.
    EXPECT_EQ(host_.CallsOf("SetFullscreen").at(0), Parse(R"({"flag":false})"));
    EXPECT_EQ(host_.CallsOf("SetFullscreen").at(1), Parse(R"({"flag":true})"));
}

TEST_F(CTilebridgeLegacyTest, PlayedTimeAndConfigPathReturnTheCurrentTexts) {
    host_.AddCurrentMethod("GetPlayTime", {}, "2026-12-17 10:00:00");
    host_.AddCurrentMethod("GetStoragePath", {{"type", 'i'}}, "/data/records");
    EXPECT_EQ(host_.Call("GetPlayedTime", Parse(R"({"playerId":3})"))["result"], "2026-12-17 10:00:00");
    // The playerId from the page is dropped: the current method takes no parameters, and they go
    // out as null.
    EXPECT_EQ(Request(0), Parse(R"({"method":"GetPlayTime","params":null})"));
    EXPECT_EQ(host_.Call("GetConfigPath", Parse(R"({"type":2})"))["result"], "/data/records");
    EXPECT_EQ(Request(1)["params"], Parse(R"({"type":2})"));
}

TEST_F(CTilebridgeLegacyTest, SnapshotByNameTakesJpgOnlyInSmallLetters) {
    // The current method answers 0 when the picture was written.
    host_.AddCurrentMethod("CrabOnePictureByName", {{"format", 'i'}, {"path", 's'}, {"open", 'b'}}, 0);
    EXPECT_EQ(
        host_.Call("SnapOnePicture", Parse(R"({"path":"/snap/a","format":"jpg","flag":true})"))["result"],
        true);
    host_.Call("SnapOnePicture", Parse(R"({"path":"/snap/a","format":"JPG","flag":false})"));
    EXPECT_EQ(Request(0)["params"], Parse(R"({"format":1,"path":"/snap/a.jpg","open":true})"));
    // The format is appended to the path exactly as written. The small-letter "jpg" gives the
    // number 1, and "JPG" falls to 0 although the file name still ends in ".JPG".
    EXPECT_EQ(Request(1)["params"], Parse(R"({"format":0,"path":"/snap/a.JPG","open":false})"));
}

TEST_F(CTilebridgeLegacyTest, DialogsSendTheStoredFilterAndName) {
    host_.AddCurrentMethod("SelectOpenFile", {{"filter", 's'}}, true);
    host_.AddCurrentMethod("SelectSaveFile", {{"filter", 's'}, {"defaultName", 's'}}, true);
    EXPECT_EQ(host_.Call("ShowOpen", Json::Value())["result"], true);
    EXPECT_EQ(host_.Call("SetFilter", Parse(R"({"filter":"Pictures|*.jpg"})"))["result"], true);
    EXPECT_EQ(host_.Call("SetFilename", Parse(R"({"filename":"day.jpg"})"))["result"], true);
    EXPECT_EQ(host_.Call("ShowSave", Json::Value())["result"], true);
    // Before any filter is stored, the dialog gets an empty one rather than none at all.
    EXPECT_EQ(Request(0)["params"], Parse(R"({"filter":""})"));
    // The save dialog is the second request, which also shows that SetFilter and SetFilename store
    // their values without sending anything.
    EXPECT_EQ(Request(1)["params"], Parse(R"({"filter":"Pictures|*.jpg","defaultName":"day.jpg"})"));
}

TEST_F(CTilebridgeLegacyTest, ExportSessionIsTheTextAfterTheLastEqualsSignAndItsUrlComesBack) {
    host_.AddCurrentMethod("ExportConfigFile", {{"sessionID", 's'}, {"fileName", 's'}}, true);
    host_.AddCurrentMethod("ImportConfigFile", {{"sessionID", 's'}, {"fileName", 's'}}, true);
    // The three addresses cover a session after the last of several equals signs, an empty one
    // after a closing equals sign, and an address with no equals sign, which is sent whole.
    for (const auto& [url, session] :
         {std::pair{"http://d/cgi?a=1&session=abc", "abc"}, std::pair{"http://d/cgi?session=", ""},
          std::pair{"http://d/cgi", "http://d/cgi"}}) {
        host_.ClearSyncRequests();
        Json::Value params(Json::objectValue);
        params["url"] = url;
        params["fileName"] = "/srv/pages/config.bin";
        params["event"] = "export";
        EXPECT_EQ(host_.Call("RequestOneCGIInteraction", params)["result"], true);
        EXPECT_EQ(Request(0)["params"]["sessionID"], session) << url;
    }
    host_.context.SendPageText(R"({"event":"ConfigFileExported","params":{"success":true}})");
    ASSERT_EQ(host_.Listened("message").size(), 1u);
    // Compared as text and not as a parsed value, so key order, the spelling "statueCode" and the
    // closing line break are all part of what the page gets.
    EXPECT_EQ(host_.Listened("message")[0].args[0].asString(),
              "{\"event\":\"configFileExport\",\"params\":{\"code\":200,\"errorCode\":200,\"reqURL\":\"http:/"
              "/d/cgi\","
              "\"statueCode\":\"\"}}\n");
    // Here the session comes as its own parameter and is not cut from the address. The contentType
    // is not passed on.
    host_.Call("PostOneHttpRequest",
               Parse(R"({"url":"http://d/import","fileName":"/srv/pages/c.bin","contentType":"x",
                                               "sessionID":"s1","event":"import"})"));
    EXPECT_EQ(host_.CallsOf("ImportConfigFile").back(),
              Parse(R"({"sessionID":"s1","fileName":"/srv/pages/c.bin"})"));
    host_.context.SendPageText(R"({"event":"ConfigFileImported","params":{"success":false}})");
    // The answer to an import names the import's address, not that of the export before it. It is
    // the second message the page hears, so its index is 1.
    EXPECT_EQ(Parse(host_.Listened("message")[1].args[0].asString())["params"]["reqURL"], "http://d/import");
}

// A mode number for one of the two methods and the name it must be sent as.
struct ModeCase {
    const char* method;
    int mode;
    const char* name;  // null: false without a call
};

TEST_F(CTilebridgeLegacyTest, ModeNumbersBecomeTheirNames) {
    host_.AddCurrentMethod("SetShowMultiScreenMode", {{"mode", 's'}}, true);
    host_.AddCurrentMethod("SetFeShowMode", {{"mode", 's'}}, true);
    // Both ends of each range are tried with the numbers just outside: 0 to 5 for the first method
    // and 0 to 22 for the second. 6, 23 and -1 must be refused without a request.
    const ModeCase cases[] = {
        {"SetShowMultiScreenMode", 0, "Original"},
        {"SetShowMultiScreenMode", 5, "Pano"},
        {"SetShowMultiScreenMode", 6, nullptr},
        {"SetShowMultiScreenMode", -1, nullptr},
        {"SetFeShowMode", 0, "Original"},
        {"SetFeShowMode", 13, "BkOriSusPlusTwoPano"},
        {"SetFeShowMode", 22, "VRPano"},
        {"SetFeShowMode", 23, nullptr},
        {"SetFeShowMode", -1, nullptr},
    };
    for (const ModeCase& each : cases) {
        host_.ClearSyncRequests();
        Json::Value params(Json::objectValue);
        params["mode"] = each.mode;
        const Json::Value reply = host_.Call(each.method, params);
        EXPECT_EQ(reply["result"], each.name != nullptr) << each.method << " " << each.mode;
        if (each.name == nullptr) {
            EXPECT_TRUE(host_.SyncRequests().empty());
            continue;
        }
        ASSERT_EQ(host_.SyncRequests().size(), 1u);
        EXPECT_EQ(Request(0)["params"]["mode"], each.name);
    }
}

TEST_F(CTilebridgeLegacyTest, HeatMapTypesAndBothSpellings) {
    // One of the two older spellings equals the current method's name, yet the parameters differ:
    // the older page sends "begTime" and a number as type, the current method takes "beginTime"
    // and a text.
    host_.AddCurrentMethod(
        "CreateAIHeatMap",
        {{"type", 's'}, {"beginTime", 's'}, {"endTime", 's'}, {"ptzID", 'i'}, {"channel", 'i'}}, 12);
    for (const char* name : {"CreateAiHeatMap", "CreateAIHeatMap"}) {
        host_.ClearSyncRequests();
        Json::Value params =
            Parse(R"({"begTime":"2026-12-01 00:00:00","endTime":"2026-12-02 00:00:00","type":1,"ptzID":2})");
        EXPECT_EQ(host_.Call(name, params)["result"], 12) << name;
        ASSERT_EQ(host_.SyncRequests().size(), 1u) << name;
        // Type 1 becomes "HumanStatistics", and the channel the page left out is filled in as 0.
        EXPECT_EQ(Request(0)["params"], Parse(R"({"type":"HumanStatistics","beginTime":"2026-12-01 00:00:00",
                                                  "endTime":"2026-12-02 00:00:00","ptzID":2,"channel":0})"));
        params["type"] = 3;
        host_.ClearSyncRequests();
        // A type without a name answers 0, which differs from the 12 the current method would have
        // given, and nothing is sent.
        EXPECT_EQ(host_.Call(name, params)["result"], 0) << name;
        EXPECT_TRUE(host_.SyncRequests().empty());
    }
}

}  // namespace

namespace {

// A view of the window library that only makes picture elements, and the elements it made.
class PictureElement final : public Panekit::IElement {
  public:
    void SetColor(float, float, float, float) override {}
    // A file named "missing..." cannot be read.
    bool SetImage(const char* file) override {
        // A null file is recorded as an empty text, so clearing the element leaves an entry as
        // well.
        images.push_back(file == nullptr ? "" : file);
        // Counted before the outcome is known, so a picture that fails to load also makes its
        // element the latest one.
        lastImage = ++imagesSet;
        // The search includes the slash: "/pics/missing.png" fails, while a name with "missing"
        // further inside would load. An empty name succeeds.
        return images.back().find("/missing") == std::string::npos;
    }
    void SetText(const char*, int, int) override {}
    void Place(float x, float y, float w, float h) override { places.push_back({x, y, w, h}); }
    void Show(bool show) override { shown.push_back(show); }
    bool LoadBitmapFile(const char*, int) override { return false; }
    bool SetPicture(const void*, int, int, int, const char*, HWND) override { return false; }
    void SetTextStyle(int) override {}

    std::vector<std::string> images;
    std::vector<std::vector<float>> places;
    std::vector<bool> shown;
    int lastImage = 0;  // when it was last given a picture, counted over every element
    // Shared by all elements and never set back between tests. Just the order of the numbers is
    // used, not their size.
    static inline int imagesSet = 0;
};

class PictureView final : public Panekit::IView {
  public:
    Panekit::ILayoutItem* GetLayoutItem() override { return nullptr; }
    HWND GetNativeWindow() override { return nullptr; }
    void SetDrawHandler(Panekit::DrawHandler) override {}
    void SetActiveTest(Panekit::ActiveTest) override {}
    void SetEventHandler(Panekit::EventHandler) override {}
    void Place(float, float, float, float) override {}
    void FollowParent() override {}
    // The rectangle is handed back untouched. Positions in these tests come from the rectangle
    // functions the fixture binds on the display.
    wpRect* GetRect(wpRect* out) override { return out; }
    wpRect* GetClientRect(wpRect* out) override { return out; }
    Panekit::IElement* CreateElement(const char* kind) override {
        kinds.push_back(kind);
        // Each element sits behind its own pointer, so the address given to the caller stays valid
        // when the list grows for the spare.
        elements.push_back(std::make_unique<PictureElement>());
        return elements.back().get();
    }
    bool OfferInput(WinEventArgs*, wpRect*) override { return false; }
    void ShowView(bool) override {}
    void Redraw(bool) override {}
    void RedrawPart(bool) override {}
    Panekit::IWindowRender* GetRenderer(HDC) override { return nullptr; }
    bool SetViewState(int, int) override { return false; }
    void Commit() override {}
    Panekit::IntPair MapPointToParent(Panekit::IntPair) override { return {0, 0}; }
    bool Reattach(HWND, bool) override { return false; }
    bool SetTransparency(int, std::uint32_t, int) override { return false; }
    HDC CreateDC(int, int, int) override { return nullptr; }
    void ResetCache(bool) override {}
    bool CopyToMidDC(int, int) override { return false; }
    void PaintCache(HDC, int, int) override {}

    std::vector<std::string> kinds;
    std::vector<std::unique_ptr<PictureElement>> elements;
};

// Adds to the older page's host four windows with recording views, so that tests can see which
// element got which picture, place and visibility.
class CTilebridgePictureTest : public CTilebridgeLegacyTest {
  protected:
    void SetUp() override {
        // The base set-up starts the host first. The display functions below are bound after that,
        // so they must be in place before the first ShowImageInWindow call, not before the start.
        CTilebridgeLegacyTest::SetUp();
        host_.display->GetWindowView.bind(this, &CTilebridgePictureTest::View);
        host_.display->GetWindowDisplayRect.bind(this, &CTilebridgePictureTest::OwnRect);
        host_.display->GetWindowClientRect.bind(this, &CTilebridgePictureTest::PlaceInParent);
        host_.display->IsDisplayCreated.bind(this, &CTilebridgePictureTest::Created);
        host_.display->CreateDefaultDisplay.bind(this, &CTilebridgePictureTest::Create);
        host_.AddCurrentMethod("ShowToolbar", {{"visible", 'b'}}, true);
        // The pictures' folder is one a page may use.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            settings_.File("settings.json"), std::vector<std::string>{"/pics"});
    }
    void TearDown() override {
        // The page folders are released before the base tears down. They were set up from a file
        // in settings_, which is declared earlier and therefore outlives them.
        pageFolders_.reset();
        CTilebridgeLegacyTest::TearDown();
    }
    // Windows 0 to 3, side by side, each a view of its own.
    Panekit::IView* View(int window) { return window >= 0 && window < 4 ? &views_[window] : nullptr; }
    // The window in its own coordinates, starting at 0, 0. A picture placed by this rectangle
    // would lack the offset that the tests expect.
    wpRect OwnRect(int) { return wpRect{0, 0, width_, 240}; }
    wpRect PlaceInParent(int window) {
        // Windows start 400 apart and the corners are left, top, right, bottom. Window 2 with a
        // width of 320 runs from 810 to 1130, so a place taken from the wrong window shows up in
        // the numbers.
        const float left = 10.0f + 400.0f * static_cast<float>(window);
        return wpRect{left, 20, left + width_, 260};
    }
    // The picture element of `window`'s view that was given a picture last: a window has two, the one
    // that shows and the spare a new picture is read into; none for a window not shown over yet.
    PictureElement* ElementOf(int window) {
        PictureView& view = views_[window];
        EXPECT_LE(view.elements.size(), 2u) << "window " << window;
        // Elements that never got a picture still carry 0, so if none has one the first element is
        // returned.
        PictureElement* last = view.elements.empty() ? nullptr : view.elements[0].get();
        for (const auto& element : view.elements) {
            last = element->lastImage > last->lastImage ? element.get() : last;
        }
        return last;
    }
    // The keys are spelled as the older page sends them, with a capital in "Path" and none in
    // "enable".
    Json::Value Show(const char* path, bool enable) {
        Json::Value params;
        params["Path"] = path;
        params["enable"] = enable;
        return host_.Call("ShowImageInWindow", params)["result"];
    }
    bool Created() { return created_; }
    // Records that the display was made, after which Created answers true.
    bool Create() {
        created_ = true;
        return true;
    }

    PictureView views_[4];
    // One width serves all windows. A test resizes them by changing it and then emitting
    // regionChanged.
    float width_ = 320;
    bool created_ = false;
    const platform::RunFolder settings_{"tilebridge-pictures"};
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
};

TEST_F(CTilebridgePictureTest, ThePictureShowsOverTheWindowSelectedAtTheCall) {
    EXPECT_EQ(Show("/pics/a.png", true), true);
    // No display exists at the start, so the call has to create one before it can show the
    // picture.
    EXPECT_TRUE(created_);
    EXPECT_EQ(host_.CallsOf("ShowToolbar").size(), 1u);
    ASSERT_NE(ElementOf(0), nullptr);
    EXPECT_EQ(views_[0].kinds, (std::vector<std::string>{"ImageShape", "ImageShape"}))
        << "the element and its spare";
    // Place takes a size, not a far corner: the rectangle 10, 20, 330, 260 becomes 10, 20, 320,
    // 240.
    EXPECT_EQ(ElementOf(0)->places.back(), (std::vector<float>{10, 20, 320, 240}));
    // Each window picked in turn takes the picture from the one before; its element is placed over
    // it in its parent's coordinates.
    int before = 0;
    // The order jumps forward and back and ends at window 0, which already has its elements. That
    // is what lets the last check prove they are reused.
    for (int window : {3, 1, 2, 0}) {
        selected_ = window;
        EXPECT_EQ(Show("/pics/b.png", true), true) << "window " << window;
        PictureElement* element = ElementOf(window);
        ASSERT_NE(element, nullptr) << "window " << window;
        EXPECT_EQ(element->images.back(), "/pics/b.png");
        EXPECT_EQ(element->shown.back(), true);
        EXPECT_EQ(element->places.back(), (std::vector<float>{10.0f + 400.0f * window, 20, 320, 240}));
        // Moving the picture must hide it over the window it leaves; otherwise it would show over
        // two windows at once.
        EXPECT_EQ(ElementOf(before)->shown.back(), false) << "window " << before << " after " << window;
        before = window;
    }
    // Five pictures were shown in all, yet the toolbar request went out with the first one only.
    EXPECT_EQ(host_.CallsOf("ShowToolbar").size(), 1u);
    EXPECT_EQ(views_[0].elements.size(), 2u) << "made once per window, with its spare";
}

TEST_F(CTilebridgePictureTest, ThePictureFollowsItsOwnWindowsRegionWhileShown) {
    selected_ = 2;
    ASSERT_EQ(Show("/pics/a.png", true), true);
    PictureElement& element = *ElementOf(2);
    // The width changes before either signal, so a place taken after the wrong window's signal
    // would be visible as an extra entry.
    width_ = 200;
    host_.regionChanged.Emit(1, wpRect{0, 0, 0, 0});
    EXPECT_EQ(element.places.size(), 1u) << "another window's change leaves it";
    // The rectangle in the signal is all zeros, so the new place has to be asked from the display
    // again.
    host_.regionChanged.Emit(2, wpRect{0, 0, 0, 0});
    ASSERT_EQ(element.places.size(), 2u);
    // Window 2 starts at 10 + 2 * 400 = 810, and the width is the changed 200.
    EXPECT_EQ(element.places.back(), (std::vector<float>{810, 20, 200, 240}));
    EXPECT_EQ(Show("/pics/a.png", false), true);
    // Looked up again, because the hiding call may have made the other of the window's two
    // elements the latest.
    PictureElement& hidden = *ElementOf(2);
    const size_t placed = hidden.places.size();
    host_.regionChanged.Emit(2, wpRect{0, 0, 0, 0});
    EXPECT_EQ(hidden.places.size(), placed) << "hidden, it stays where the call placed it";
}

TEST_F(CTilebridgePictureTest, APictureThatCannotBeReadAnswersFalse) {
    selected_ = 1;
    EXPECT_EQ(Show("/pics/missing.png", true), false);
    EXPECT_EQ(Show("/outside/a.png", true), false) << "outside the page folders";
    // The file outside the page folders never reached the element: its list holds the missing
    // picture alone.
    EXPECT_EQ(ElementOf(1)->images, std::vector<std::string>{"/pics/missing.png"});
    EXPECT_EQ(Show("", false), true) << "no picture: the element is cleared";
}

// A picture that cannot be read is refused before anything shown changes: the picture over the
// window stays, shown where it was, with its own file.
TEST_F(CTilebridgePictureTest, APictureThatCannotBeReadLeavesThePictureShown) {
    // The failing picture is tried over the window that shows one and over another window, where a
    // hasty move would already have hidden the first.
    for (const int window : {1, 2}) {
        selected_ = 1;
        ASSERT_EQ(Show("/pics/a.png", true), true);
        // Taken before the failing call, since that call makes the spare the latest element and
        // ElementOf would then return the spare.
        PictureElement& shown = *ElementOf(1);
        const std::vector<std::vector<float>> places = shown.places;
        selected_ = window;
        EXPECT_EQ(Show("/pics/missing.png", true), false) << "over window " << window;
        EXPECT_EQ(shown.images.back(), "/pics/a.png");
        EXPECT_EQ(shown.shown.back(), true) << "over window " << window;
        EXPECT_EQ(shown.places, places);
        // The refusal must not break the tie to window 1: its next change places the picture once
        // more, even when window 2 is selected by now.
        host_.regionChanged.Emit(1, wpRect{0, 0, 0, 0});
        EXPECT_EQ(shown.places.size(), places.size() + 1) << "it still follows its window";
    }
}

TEST_F(CTilebridgePictureTest, SelectionWithoutAWindowMakesNoElement) {
    // View answers null for -1, so there is nothing to make an element in. The call has to answer
    // false, and none of the four views may be touched.
    selected_ = -1;
    EXPECT_EQ(Show("/pics/a.png", true), false);
    for (const PictureView& view : views_) {
        EXPECT_TRUE(view.kinds.empty());
    }
}

}  // namespace
