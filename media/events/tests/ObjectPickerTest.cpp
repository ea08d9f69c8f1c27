// The object picker over the overlay drawer stand-in: presses are hit-tested by the drawer on the
// tracks it was given, the selection toggles, marks are set and removed, and the window's handlers
// are joined and left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/types/WinEventArgs.h"
#include "media/core/OverlayDrawer.h"
#include "media/events/CObjectsIDSelectorMgr.h"
#include "media/recording/tests/DownloadHost.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"

namespace {

// The fixture stands in for the player set and the display: it binds their calls to its own
// methods, keeps the handlers the picker connects, and lets a test fire them by hand through
// data_, status_ and Press. Results come back on two paths, the Changed callback into changes_ and
// the drawer's call log through Marks.
class ObjectPickerTest : public DownloadTesting::DownloadHost {
  protected:
    // Three different values, so a node, player or port passed in another's place shows up in the
    // checks of Changed and in the log search of Marks.
    static constexpr int kNode = 2;
    static constexpr int kPlayer = 9;
    static constexpr int kPort = 31;

    void SetUp() override {
        DownloadHost::SetUp();
        playerSet_->GetActivePlayer.bind(this, &ObjectPickerTest::ActivePlayer);
        playerSet_->GetPlayPort.bind(this, &ObjectPickerTest::PlayPort);
        playerSet_->ConnectDecodedFrame.bind(this, &ObjectPickerTest::ConnectData);
        playerSet_->DisconnectDecodedFrame.bind(this, &ObjectPickerTest::DisconnectData);
        playerSet_->ConnectPlayerStatus.bind(this, &ObjectPickerTest::ConnectStatus);
        playerSet_->DisconnectPlayerStatus.bind(this, &ObjectPickerTest::DisconnectStatus);
        display_->RegisterWinEventHandler.bind(this, &ObjectPickerTest::Join);
        display_->UnregisterWinEventHandler.bind(this, &ObjectPickerTest::Leave);
        pickers_ = new Avcore::CObjectsIDSelectorMgr(&context_);
        RegisterObject(pickers_);
        StartWithProtocol();
        // The tests compare exact counts of logged marks, so drawer state left by an earlier test
        // would upset them.
        Drawer<SketchlaySim::ResetFn>("SKETCH_Sim_Reset")();
    }

    // The picker leaves this fixture's fakes before they go; the manager itself goes with the host.
    void TearDown() override {
        pickers_->DisableSelection(kNode);
        DownloadHost::TearDown();
    }

    // Fn has to match the signature of the named export, because the cast from the resolved
    // address checks nothing. A name that does not resolve is reported with its text.
    template <class Fn>
    Fn Drawer(const char* name) {
        Fn fn = reinterpret_cast<Fn>(modules_.ResolveFunction(Avcore::kOverlayDrawerModule, name));
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    // Objects of the drawer on the 0..8191 grid, each a box of half size 100 around its centre.
    void Tracks(const std::vector<std::pair<int, int>>& objects, int type = 7) {
        // Packet layout: a 4-byte object count, then the TrackObject records back to back. An
        // empty list gives a packet holding just the count.
        std::vector<char> packet(4 + objects.size() * sizeof(SketchlayApi::TrackObject));
        const int32_t count = static_cast<int32_t>(objects.size());
        std::memcpy(packet.data(), &count, 4);
        for (size_t i = 0; i < objects.size(); ++i) {
            // Kind is 5 and the vertical centre 500 for each object, so only id and horizontal
            // centre vary. {17, 1000} covers 900 to 1100 across and 400 to 600 down.
            SketchlayApi::TrackObject object{
                objects[i].first, 5, {static_cast<int16_t>(objects[i].second), 500, 100, 100}};
            std::memcpy(packet.data() + 4 + i * sizeof(object), &object, sizeof(object));
        }
        // The packet goes straight to the drawer and does not pass through data_, so the picker
        // learns nothing of its type from here.
        Avcore::Sketch::InputTrackData(&context_, kPort, type, packet.data(), static_cast<int>(packet.size()),
                                       static_cast<int>(packet.size()));
    }
    // A press at window pixels of an 819 x 819 window (a tenth of the grid).
    int Press(float x, float y) {
        WinEventArgs event{};
        event.windowKey = kNode;
        // The side of 819.1 makes one pixel worth ten units on the 0..8191 grid: 100 * 8191 /
        // 819.1 = 1000.
        event.windowRect = wpRect{0, 0, 819.1f, 819.1f};
        event.x = static_cast<int32_t>(x);
        event.y = static_cast<int32_t>(y);
        // The handler joined last gets the press. The result is -1 when none is joined, -2 when
        // the handler declines the press, and otherwise whatever OnLButtonDown returns.
        Foundation::IWinEventHandler* handler = handlers_.empty() ? nullptr : handlers_.back();
        if (handler == nullptr) {
            return -1;
        }
        int primary = 0;
        int secondary = 0;
        if (!handler->AcceptLButtonDown(1, &event, &primary, &secondary)) {
            return -2;
        }
        EXPECT_EQ(primary, 3);
        // The primary value filled in by AcceptLButtonDown is handed on to OnLButtonDown, so the
        // two calls belong together in this order.
        return handler->OnLButtonDown(&event, primary);
    }
    std::vector<std::string> Marks() {
        std::vector<char> log(1 << 16);
        Drawer<SketchlaySim::GetCallLogFn>("SKETCH_Sim_GetCallLog")(log.data(), static_cast<int>(log.size()));
        std::vector<std::string> marks;
        std::string all(log.data());
        size_t at = 0;
        // Picks out the log lines of configuration calls on port 31 with 14 as second argument, in
        // call order. Each search resumes at the end of the line just taken, so a line is counted
        // once.
        while ((at = all.find("SKETCH_IVSGeneralConfig(" + std::to_string(kPort) + ",14,", at)) !=
               std::string::npos) {
            const size_t end = all.find('\n', at);
            marks.push_back(all.substr(at, end - at));
            at = end;
        }
        return marks;
    }
    void Changed(int drawKey, int node, int objectId, bool selected) {
        EXPECT_EQ(drawKey, kPort);
        EXPECT_EQ(node, kNode);
        changes_.push_back({objectId, selected});
    }
    bool Enable() {
        return pickers_->EnableSelection(
            kNode, Avcore::CObjectsIDSelector::ChangedHandler(this, &ObjectPickerTest::Changed));
    }

    // 0 stands for no active player, which is also the answer for any node other than kNode.
    int ActivePlayer(int node) { return node == kNode ? activePlayer_ : 0; }
    int PlayPort(int) { return kPort; }
    int NodeOfWindow(int windowId) { return windowId == kNode ? 0 : -1; }
    // Bound on request and not in SetUp, so a test can run the picker both without and with the id
    // conversion.
    void ConvertWindowIds() { display_->GetNodeIndexOfWindow.bind(this, &ObjectPickerTest::NodeOfWindow); }
    bool ConnectData(int, Partsdeck::IPlayerMgrSet::DecodedFrameHandler handler) {
        data_ = handler;
        return true;
    }
    bool DisconnectData(int, Partsdeck::IPlayerMgrSet::DecodedFrameHandler) {
        // Emptying the stored handler lets a test see from data_.empty() that the picker has
        // disconnected; status_ works the same way.
        data_.clear();
        return true;
    }
    bool ConnectStatus(int, Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        status_ = handler;
        return true;
    }
    bool DisconnectStatus(int, Partsdeck::IPlayerMgrSet::StatusHandler) {
        status_.clear();
        return true;
    }
    bool Join(int key, Foundation::IWinEventHandler* handler) {
        joinedKeys_.push_back(key);
        handlers_.push_back(handler);
        return true;
    }
    bool Leave(int key, Foundation::IWinEventHandler* handler) {
        leftKeys_.push_back(key);
        // Removal goes by handler alone. The key is merely recorded, so a handler joined under one
        // key and left under another still disappears from the list.
        handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
        return true;
    }

    Avcore::CObjectsIDSelectorMgr* pickers_ = nullptr;
    int activePlayer_ = kPlayer;
    // Borrowed pointers, valid while the picker is joined; Leave takes them out.
    std::vector<Foundation::IWinEventHandler*> handlers_;
    std::vector<int> joinedKeys_;
    std::vector<int> leftKeys_;
    // Object id and new state, in the order the callbacks arrived.
    std::vector<std::pair<int, bool>> changes_;
    Partsdeck::IPlayerMgrSet::DecodedFrameHandler data_;
    Partsdeck::IPlayerMgrSet::StatusHandler status_;
};

TEST_F(ObjectPickerTest, AClickTogglesTheObjectUnderThePress) {
    EXPECT_FALSE(pickers_->DisableSelection(kNode)) << "no picker yet";
    activePlayer_ = 0;
    EXPECT_FALSE(Enable()) << "no active player";
    EXPECT_EQ(pickers_->SelectorOf(kNode), nullptr);
    activePlayer_ = kPlayer;
    ASSERT_TRUE(Enable());
    Tracks({{17, 1000}, {18, 3000}});
    EXPECT_EQ(Press(100, 50), 1) << "grid (1000, 500): object 17";
    // Pixel 700 is grid 7000, far from the boxes at 900 to 1100 and 2900 to 3100. The press still
    // returns 1 but adds neither a change nor a mark.
    EXPECT_EQ(Press(700, 50), 1) << "nothing there: swallowed";
    EXPECT_EQ(Press(100, 50), 1);
    EXPECT_EQ(changes_, (std::vector<std::pair<int, bool>>{{17, true}, {17, false}}));
    const auto marks = Marks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NE(marks[0].find("id 17 kind 5"), std::string::npos) << "the mark value of the hit: " << marks[0];
    EXPECT_NE(marks[0].find("stop 0"), std::string::npos) << marks[0];
    EXPECT_NE(marks[0].find("colour 0x00FF00"), std::string::npos) << marks[0];
    EXPECT_NE(marks[1].find("stop 1"), std::string::npos) << marks[1];
}

TEST_F(ObjectPickerTest, AnEleventhObjectIsRefusedUntilOneIsRemoved) {
    ASSERT_TRUE(Enable());
    std::vector<std::pair<int, int>> objects;
    for (int i = 0; i < 11; ++i) {
        // Centres run from 300 to 7300 in steps of 700 with boxes 200 wide, so no two overlap and
        // each press can hit one object only.
        objects.push_back({100 + i, 300 + i * 700});
    }
    Tracks(objects);
    for (int i = 0; i < 11; ++i) {
        Press((300.0f + static_cast<float>(i) * 700.0f) / 10.0f, 50);
    }
    EXPECT_EQ(changes_.size(), 10u);
    EXPECT_EQ(Marks().size(), 10u) << "the eleventh is not marked";
    Press(30, 50);   // removes object 100
    // Pixel 730 is grid 7300, the centre of object 110, the same press that was refused in the
    // loop.
    Press(730, 50);  // the eleventh now fits
    ASSERT_EQ(changes_.size(), 12u);
    EXPECT_EQ(changes_[10], std::make_pair(100, false));
    EXPECT_EQ(changes_[11], std::make_pair(110, true));
}

TEST_F(ObjectPickerTest, ATypeSixPacketScalesTheNextClickTo1023) {
    ASSERT_TRUE(Enable());
    ASSERT_FALSE(data_.empty());
    Tracks({{21, 125}}, 6);  // the drawer's boxes on 0..1023 now
    // On the 0..8191 grid this is (1000, 500), outside the box that spans 25 to 225 across.
    Press(100, 50);
    EXPECT_TRUE(changes_.empty()) << "scaled to 0..8191 the press misses";
    char packet[8] = {};
    // The type argument 6 is what moves the picker to the smaller grid; the packet itself is all
    // zeros and the box stays as Tracks set it.
    data_(kPlayer, packet, 6, 8, 8, nullptr);
    EXPECT_EQ(pickers_->SelectorOf(kNode)->GridRange(), 1023);
    Press(10, 50);    // (12, 62): beside the box
    // 100 * 1023 / 819.1 is 124.9 and 400 * 1023 / 819.1 is 499.6, cut to whole numbers; both lie
    // inside the box of 25 to 225 by 400 to 600.
    Press(100, 400);  // (124, 499)
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0], std::make_pair(21, true));
}

TEST_F(ObjectPickerTest, ClosingThePlayerRemovesEveryMarkAndLeavesTheWindow) {
    ASSERT_TRUE(Enable());
    Tracks({{17, 1000}, {18, 3000}});
    Press(100, 50);
    Press(300, 50);
    ASSERT_EQ(handlers_.size(), 1u);
    ASSERT_FALSE(status_.empty());
    status_(kNode, kPlayer, Partsdeck::IPlayerMgrSet::PlayerClosed, Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_TRUE(handlers_.empty());
    EXPECT_TRUE(status_.empty());
    EXPECT_TRUE(data_.empty());
    const auto marks = Marks();
    // Two marks from selecting the objects, then one stop for each of them on closing.
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_NE(marks[2].find("stop 1"), std::string::npos);
    EXPECT_NE(marks[3].find("stop 1"), std::string::npos);
    EXPECT_FALSE(pickers_->SelectorOf(kNode)->Active());
    // The selector outlives the close in an inactive state, so disabling still succeeds, unlike on
    // a node that never had a picker.
    EXPECT_TRUE(pickers_->DisableSelection(kNode));
}

// The display's event table knows a window by its node index: the picker joins and leaves under it.
TEST_F(ObjectPickerTest, ThePickerJoinsTheWindowUnderItsEventKey) {
    ASSERT_TRUE(Enable());
    EXPECT_EQ(joinedKeys_, std::vector<int>{kNode}) << "a display without the conversion keeps the id";
    ConvertWindowIds();
    ASSERT_TRUE(pickers_->DisableSelection(kNode));
    ASSERT_TRUE(Enable());
    ASSERT_TRUE(pickers_->DisableSelection(kNode));
    EXPECT_EQ(joinedKeys_, (std::vector<int>{kNode, 0}));
    // The key is worked out anew on leaving: the first leave uses 0 although that join used 2,
    // because the conversion was bound in between.
    EXPECT_EQ(leftKeys_, (std::vector<int>{0, 0}));
}

}  // namespace
