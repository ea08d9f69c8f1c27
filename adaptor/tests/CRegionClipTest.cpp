// The older "RegionClip": the clip shape it asks the rule shape editor for, its data, and that a
// clip is ended exactly once (by the next call, a call without a size, a failed call or the
// components' release) and never touched again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adaptor/tests/AdaptorHost.h"
#include "framework/JsonText.h"
#include "interfaces/IRulepen.h"

namespace {

using AdaptorTesting::AdaptorHost;

// What happened to the clips, in order: "create <type> <node> <player>", "init <n>", "detach <n>".
using Journal = std::vector<std::string>;

// Stands in for the editor's shape and logs Init and Detach in the shared journal, so tests can
// check their order across several clips. Detach frees nothing: the fixture owns the clips, which
// lets a test read the counters after a clip has ended. The remaining overrides are stubs.
class FakeClip final : public Rulepen::IRulepen {
  public:
    // The number identifies the clip in the journal, and acceptsData is fixed for the clip's
    // lifetime, so changing the fixture's flag affects later clips alone.
    FakeClip(int number, Journal& journal, bool acceptsData)
        : number_(number), journal_(journal), acceptsData_(acceptsData) {}
    ~FakeClip() override = default;

    bool SetEventCallback(const EventCallback*) override { return false; }
    bool Init(const char* markedName, const char* data, const char* param) override {
        journal_.push_back("init " + std::to_string(number_));
        // Building a std::string from a null pointer is undefined, so null is stored as "(null)",
        // which also keeps it distinct from an empty text in the checks.
        markedName_ = markedName == nullptr ? "(null)" : markedName;
        data_ = data == nullptr ? "(null)" : data;
        param_ = param == nullptr ? "(null)" : param;
        return acceptsData_;
    }
    const char* GetConfigData() override { return ""; }
    bool SetShowName(const char*) override { return false; }
    bool Redraw() override { return false; }
    int GetPoints(std::vector<Rulepen::wpPoint>*) override { return 0; }
    bool Select(bool) override { return false; }
    bool IsSelected() override { return false; }
    bool Enable(bool) override { return false; }
    bool SetColor(bool, int, int, int) override { return false; }
    bool Detach() override {
        // Counts instead of setting a flag, so that a second Detach of the same clip is noticed.
        ++detaches;
        journal_.push_back("detach " + std::to_string(number_));
        return true;
    }

    int detaches = 0;
    std::string markedName_;
    std::string data_;
    std::string param_;

  private:
    int number_;
    // Refers to the fixture's journal, which therefore has to outlive the clip.
    Journal& journal_;
    bool acceptsData_;
};

// The keys are the parameter names RegionClip is matched by, including the spelling "buttom"; a
// call with "bottom" is rejected before it reaches the clip object.
Json::Value ClipParams(int width, int height, int left, int top, int right, int buttom) {
    Json::Value params(Json::objectValue);
    params["width"] = width;
    params["height"] = height;
    params["left"] = left;
    params["top"] = top;
    params["right"] = right;
    params["buttom"] = buttom;
    return params;
}

Json::Value Parse(const std::string& text) {
    Json::Value value;
    Foundation::ParseJson(text, value);
    return value;
}

// Fakes the three things a clip depends on: the selected window, the player in that window and the
// factory that makes the shape. Tests steer them through the members at the end, which the
// callbacks read at call time, so a change takes effect on the next call.
class CRegionClipTest : public ::testing::Test {
  public:
    void SetUp() override {
        host_.CreateAdaptor();
        host_.CreatePlayback();
        clipObject_ = &host_.CreateRegionClip();
        host_.CreateVideoAnalyse();
        host_.display->GetSelectedWindowId.bind(this, &CRegionClipTest::SelectedWindow);
        host_.playerMgr->GetActivePlayer.bind(this, &CRegionClipTest::ActivePlayer);
        host_.shapeFactory->CreateShape.bind(this, &CRegionClipTest::CreateShape);
        host_.Start();
    }

    int SelectedWindow() { return selected_; }
    // Answers 17 for the selected window and 0 for another one, so asking with the wrong window
    // would show in the journal as player 0.
    int ActivePlayer(int node) { return node == selected_ ? player_ : 0; }
    Rulepen::IRulepen* CreateShape(const char* type, int node, int player, const ComponentContext*) {
        // Logged before the refusal below, so a failed creation still leaves a "create" entry; the
        // failure test counts on that.
        journal_.push_back(std::string("create ") + (type == nullptr ? "(null)" : type) + " " +
                           std::to_string(node) + " " + std::to_string(player));
        if (!makesShapes_) {
            return nullptr;
        }
        // Numbers start at 1 because the size is read before the new clip is added.
        clips_.push_back(
            std::make_unique<FakeClip>(static_cast<int>(clips_.size()) + 1, journal_, acceptsData_));
        // The pointer stays valid when the vector grows, since growth moves the unique_ptrs and
        // not the clips they own.
        return clips_.back().get();
    }

    // Takes just the "result" member. A reply without one gives null, which equals neither 0 nor
    // -1, so a rejected call cannot pass for either answer.
    Json::Value Clip(int width, int height, int left = 0, int top = 0, int right = 0, int buttom = 0) {
        return host_.Call("RegionClip", ClipParams(width, height, left, top, right, buttom))["result"];
    }
    // Sums over all clips ever made, so detaching the wrong clip or detaching one twice changes
    // the total as well.
    int Detaches() const {
        int all = 0;
        for (const auto& clip : clips_) {
            all += clip->detaches;
        }
        return all;
    }

    AdaptorHost host_;
    Tilebridge::CRegionClip* clipObject_ = nullptr;
    Journal journal_;
    std::vector<std::unique_ptr<FakeClip>> clips_;
    int selected_ = 3;
    int player_ = 17;
    bool makesShapes_ = true;
    bool acceptsData_ = true;
};

struct ClipCase {
    int width, height, left, top, right, buttom;
    const char* data;
};

TEST_F(CRegionClipTest, ClipGetsItsSizeAndCornersUnderTheMarkedNameClipShape) {
    // The data holds three pairs: the size, then left and top, then right and bottom. One nonzero
    // side is enough for a clip, as 0 by 9 shows, and values are passed on unchecked: -5, -1 and
    // 9000 arrive unchanged.
    const ClipCase cases[] = {
        {1280, 720, 0, 0, 0, 0, R"({"clipShape": [[1280, 720], [0, 0], [0, 0]]})"},
        {0, 9, 0, 0, 0, 0, R"({"clipShape": [[0, 9], [0, 0], [0, 0]]})"},
        {352, 288, 100, 200, 8000, 7000, R"({"clipShape": [[352, 288], [100, 200], [8000, 7000]]})"},
        {-5, 4, -1, 0, 9000, 8191, R"({"clipShape": [[-5, 4], [-1, 0], [9000, 8191]]})"},
    };
    for (const ClipCase& each : cases) {
        const size_t before = clips_.size();
        EXPECT_EQ(Clip(each.width, each.height, each.left, each.top, each.right, each.buttom), 0)
            << each.data;
        ASSERT_EQ(clips_.size(), before + 1) << each.data;
        const FakeClip& clip = *clips_.back();
        EXPECT_EQ(clip.markedName_, "clipShape");
        // Compared as parsed JSON, so this check ignores spacing; the exact layout is checked once
        // after the loop.
        EXPECT_EQ(Parse(clip.data_), Parse(each.data)) << clip.data_;
        EXPECT_EQ(clip.param_, "");
        EXPECT_TRUE(clipObject_->HasClip());
    }
    // Indented text with a final line break, as the editor's other data texts.
    EXPECT_EQ(clips_.front()->data_.back(), '\n');
    EXPECT_NE(clips_.front()->data_.find("\n   \"clipShape\""), std::string::npos) << clips_.front()->data_;
    EXPECT_EQ(journal_.front(), "create RegionClip 3 17");
}

TEST_F(CRegionClipTest, NoSizeEndsTheClipAndAnswersMinusOne) {
    EXPECT_EQ(Clip(1280, 720), 0);
    journal_.clear();
    // The corners are nonzero on purpose: width and height both being 0 is what ends the clip,
    // whatever the corners say.
    EXPECT_EQ(Clip(0, 0, 10, 10, 20, 20), -1);
    EXPECT_EQ(journal_, (Journal{"detach 1"}));
    EXPECT_FALSE(clipObject_->HasClip());
    // Again: nothing is left to end and nothing is made.
    EXPECT_EQ(Clip(0, 0), -1);
    EXPECT_EQ(journal_, (Journal{"detach 1"}));
}

TEST_F(CRegionClipTest, SecondClipReplacesTheFirstWhichIsEndedBeforeItIsMade) {
    EXPECT_EQ(Clip(1280, 720), 0);
    EXPECT_EQ(Clip(640, 360, 100, 100, 4000, 4000), 0);
    // The old clip's detach has to come before the new create, so two clips never exist on the
    // window at once.
    EXPECT_EQ(journal_,
              (Journal{"create RegionClip 3 17", "init 1", "detach 1", "create RegionClip 3 17", "init 2"}));
    EXPECT_EQ(clips_[0]->detaches, 1);
    EXPECT_EQ(clips_[1]->detaches, 0);
}

TEST_F(CRegionClipTest, FailedCallsAnswerMinusOneAndLeaveNoClip) {
    struct Failure {
        const char* what;
        std::function<void(CRegionClipTest&)> arrange;
        bool asksTheFactory;
    };
    // The first three cases fail before a shape is requested; in the last one the factory is asked
    // and returns null.
    const Failure failures[] = {
        {"no selected window", [](CRegionClipTest& t) { t.selected_ = -1; }, false},
        {"a negative player", [](CRegionClipTest& t) { t.player_ = -2; }, false},
        {"no editor", [](CRegionClipTest& t) { t.host_.shapeFactory->CreateShape.clear(); }, false},
        {"no shape of that type", [](CRegionClipTest& t) { t.makesShapes_ = false; }, true},
    };
    for (const Failure& failure : failures) {
        // Undoes what the previous case arranged. The factory callback has to be bound again as
        // well, because the "no editor" case clears it.
        selected_ = 3;
        player_ = 17;
        makesShapes_ = true;
        host_.shapeFactory->CreateShape.bind(this, &CRegionClipTest::CreateShape);
        // Every case starts with a live clip, so the failing call has something to end.
        ASSERT_EQ(Clip(1280, 720), 0) << failure.what;
        const int detachesBefore = Detaches();
        const size_t made = clips_.size();
        journal_.clear();
        failure.arrange(*this);
        EXPECT_EQ(Clip(1280, 720), -1) << failure.what;
        EXPECT_EQ(Detaches(), detachesBefore + 1) << failure.what;
        EXPECT_EQ(clips_.size(), made) << failure.what;
        // One entry is the old clip's detach; the second, where expected, is the refused create.
        // The old clip is thus ended even when no new one can follow.
        EXPECT_EQ(journal_.size(), failure.asksTheFactory ? 2u : 1u) << failure.what;
        EXPECT_FALSE(clipObject_->HasClip()) << failure.what;
    }
}

TEST_F(CRegionClipTest, WindowWithoutAPlayerStillGetsAClip) {
    // Player 0 is accepted, whereas the -2 in the failure test is not: the negative value is what
    // counts as a failure.
    player_ = 0;
    EXPECT_EQ(Clip(1280, 720), 0);
    EXPECT_EQ(journal_.front(), "create RegionClip 3 0");
}

TEST_F(CRegionClipTest, ClipThatRefusesItsDataStaysTheCurrentOne) {
    acceptsData_ = false;
    // Init returns false here, yet the call answers 0 and the clip is kept, so it still has to be
    // detached later.
    EXPECT_EQ(Clip(1280, 720), 0);
    EXPECT_TRUE(clipObject_->HasClip());
    EXPECT_EQ(Clip(0, 0), -1);
    EXPECT_EQ(clips_[0]->detaches, 1);
}

TEST_F(CRegionClipTest, ParametersMustBeNamedAsTheOlderPageNamesThem) {
    Json::Value params = ClipParams(1280, 720, 0, 0, 0, 0);
    params.removeMember("buttom");
    params["bottom"] = 0;
    EXPECT_EQ(host_.Call("RegionClip", params)["ExceptionCode"], 1) << "the names fit no overload";
    // An empty journal shows that the rejected call never got as far as the factory.
    EXPECT_TRUE(journal_.empty());
}

TEST_F(CRegionClipTest, EveryPageHasTheClipBeforeTheOlderWebType) {
    EXPECT_EQ(Clip(1280, 720), 0);
    Json::Value flag(Json::objectValue);
    flag["flag"] = true;
    // The fixture never sets a web type, so this older method is still unknown while RegionClip
    // already works.
    const Json::Value unknown = host_.Call("EnableVideoAnalyseModule", flag);
    EXPECT_EQ(unknown["ExceptionCode"], 1) << unknown.toStyledString();
    EXPECT_TRUE(unknown.isMember("id"));
    EXPECT_EQ(std::count(host_.RegisteredNames().begin(), host_.RegisteredNames().end(), "RegionClip"), 1);
}

TEST_F(CRegionClipTest, ReleaseOfTheComponentsEndsTheClipOnce) {
    EXPECT_EQ(Clip(1280, 720), 0);
    host_.hostSignals.implComPreRelease.Emit();
    EXPECT_EQ(clips_[0]->detaches, 1);
    EXPECT_FALSE(clipObject_->HasClip());
    // The second signal must find no clip left; a stale pointer would raise the count to 2.
    host_.hostSignals.implComPreRelease.Emit();
    EXPECT_EQ(clips_[0]->detaches, 1);
}

}  // namespace
