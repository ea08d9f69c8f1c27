// The overlay drawer stand-in as its callers reach it: loaded by file, functions by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DrawingContext.h"
#include "sdkshelf/sketchlay/DrawerCaps.h"
#include "sdkshelf/sketchlay/SketchlayApi.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"

namespace {

// An unset variable gives the working directory; the null that getenv returns then must not reach
// std::string.
std::string OutDir() {
    const char* dir = std::getenv("PP_OUT_DIR");
    return dir == nullptr ? "." : dir;
}

// One callback's arguments, held by value so that they outlive the call. hasBox keeps a null box
// apart from a box of zeros, since both leave the same numbers in box.
struct Reported {
    int objectId;
    int subId;
    int event;
    int objectClass;
    bool hasBox;
    SketchlayApi::TrackBox box;
    int boxValid;
    std::thread::id thread;
};

class SketchlayTest : public ::testing::Test {
  protected:
    // The library is not closed between tests, so what one test set on a port would still be there
    // for the next; the reset gives each test a fresh start. When loading fails, the assertion
    // ends SetUp and GoogleTest skips the test's body.
    void SetUp() override {
        handle_ = dlopen((OutDir() + "/Sdkshelf/Sketchlay.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        Get<SketchlaySim::ResetFn>("SKETCH_Sim_Reset")();
    }
    void TearDown() override {
        // TearDown runs even after a SetUp that could not load the library, and then there is
        // nothing to reset. The reset comes while the fixture is still alive, because ListenOn has
        // given the library a pointer to it.
        if (handle_ != nullptr) {
            Get<SketchlaySim::ResetFn>("SKETCH_Sim_Reset")();
        }
    }

    // Fn has to match the exported function's real signature, as dlsym returns a bare address and
    // the cast checks nothing. The check is an EXPECT because GoogleTest's ASSERT can only be used
    // in functions returning void.
    template <class Fn>
    Fn Get(const char* name) {
        auto function = reinterpret_cast<Fn>(dlsym(handle_, name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }
    // The record starts zeroed, so a field the library does not fill in reads as 0.
    SketchlaySim::PortState State(int port) {
        SketchlaySim::PortState state{};
        Get<SketchlaySim::GetPortStateFn>("SKETCH_Sim_GetPortState")(port, &state);
        return state;
    }
    // Offers a buffer of 16,384 bytes and cuts the text to the length the library returns, so that
    // searches do not run over the unused zeros.
    std::string CallLog() {
        std::string text(1 << 14, '\0');
        text.resize(static_cast<size_t>(
            Get<SketchlaySim::GetCallLogFn>("SKETCH_Sim_GetCallLog")(text.data(), static_cast<int>(text.size()))));
        return text;
    }
    // The tests expect the number of steps accepted, or -1 for a script that is refused.
    int Play(int port, const char* script) {
        return Get<SketchlaySim::PlayTargetsFn>("SKETCH_Sim_PlayTargets")(port, script);
    }
    // Scripted targets are reported on another thread, so a test calls this before it reads
    // Seen(); otherwise it might count reports that are still on their way.
    bool Wait(int port) { return Get<SketchlaySim::WaitTargetsFn>("SKETCH_Sim_WaitTargets")(port, 5000) == 1; }
    // Passes the fixture as the user pointer, which is how the static OnTarget finds it again. A
    // failed ASSERT here leaves this helper, not the test that called it.
    void ListenOn(int port) {
        ASSERT_EQ(Get<SketchlayApi::Fn::SetDrawOneTrackCallback>("SKETCH_SetDrawOneTrackCallback")(port, &OnTarget,
                                                                                                   this),
                  1);
    }
    // Returns a copy made under the lock; a reference would let the test read the list while
    // OnTarget is adding to it.
    std::vector<Reported> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

    // Static, because the library takes a plain function pointer. The box is copied before
    // returning, so nothing here relies on the library's pointer afterwards.
    static void OnTarget(int objectId, int subId, int event, int objectClass, const SketchlayApi::TrackBox* box,
                         int boxValid, void* user) {
        auto* self = static_cast<SketchlayTest*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->seen_.push_back(Reported{objectId, subId, event, objectClass, box != nullptr,
                                       box != nullptr ? *box : SketchlayApi::TrackBox{}, boxValid,
                                       std::this_thread::get_id()});
    }

    void* handle_ = nullptr;
    // Guards seen_, which OnTarget may fill from the drawer's thread while the test's own thread
    // reads it.
    std::mutex mutex_;
    std::vector<Reported> seen_;
};

// Settings go in through the ordinary calls and are read back through the simulator's. Port 4 is
// given a rule of its own to show that ports do not share them.
TEST_F(SketchlayTest, KeepsEachPortsSettingsAndRuleFlags) {
    EXPECT_EQ(Get<SketchlayApi::Fn::SetShowTrackType>("SKETCH_SetShowTrackType")(3, 0), 1);
    const int region[4] = {0, 0, 426, 320};
    EXPECT_EQ(Get<SketchlayApi::Fn::SetIVSDisplayRegion>("ESKETCH_SetIVSDisplayRegion")(3, region, 1), 1);
    auto alarm = Get<SketchlayApi::Fn::SetRuleTrackAlarm>("SKETCH_SetRuleTrackAlarm");
    EXPECT_EQ(alarm(3, "rule1", 1), 1);
    EXPECT_EQ(alarm(3, "rule1", 0), 1);
    EXPECT_EQ(alarm(4, "rule2", 1), 1);
    EXPECT_EQ(Get<SketchlayApi::Fn::SetStringEncodeType>("SKETCH_SetStringEncodeType")(1), 1);

    const SketchlaySim::PortState state = State(3);
    EXPECT_EQ(state.exists, 1);
    EXPECT_EQ(state.showTrackType, 0);
    EXPECT_EQ(state.displayRegionSet, 1);
    EXPECT_EQ(state.displayRegion[2], 426);
    EXPECT_EQ(state.displayRegion[3], 320);
    EXPECT_EQ(state.displayRegionEnable, 1);
    // One rule, not two: the second call for rule1 replaced the first one's flag, and rule2 is
    // counted on port 4.
    EXPECT_EQ(state.ruleAlarms, 1);
    auto flag = Get<SketchlaySim::GetRuleTrackAlarmFn>("SKETCH_Sim_GetRuleTrackAlarm");
    EXPECT_EQ(flag(3, "rule1"), 0);
    EXPECT_EQ(flag(4, "rule2"), 1);
    // A rule the port was never given reads -1, which keeps it apart from one that is switched off
    // and reads 0.
    EXPECT_EQ(flag(3, "rule2"), -1);
    // The string encoding was set without a port, so it is read from the library's state rather
    // than from a port's.
    SketchlaySim::LibraryState library{};
    Get<SketchlaySim::GetLibraryStateFn>("SKETCH_Sim_GetLibraryState")(&library);
    EXPECT_EQ(library.stringEncodeType, 1);
    // The log shows the region's four values rather than its address. The newline in the searched
    // text makes sure the entry ends right after the last argument.
    EXPECT_NE(CallLog().find("ESKETCH_SetIVSDisplayRegion(3,{0,0,426,320},1)\n"), std::string::npos);
}

// Ports 0 and -1 are refused, and so are a null rule name and a null region on port 2, which is
// otherwise a valid number.
TEST_F(SketchlayTest, CallsWithoutPortOrTextFail) {
    EXPECT_EQ(Get<SketchlayApi::Fn::SetShowTrackType>("SKETCH_SetShowTrackType")(0, 0), 0);
    EXPECT_EQ(Get<SketchlayApi::Fn::SetRuleTrackAlarm>("SKETCH_SetRuleTrackAlarm")(-1, "r", 1), 0);
    EXPECT_EQ(Get<SketchlayApi::Fn::SetRuleTrackAlarm>("SKETCH_SetRuleTrackAlarm")(2, nullptr, 1), 0);
    EXPECT_EQ(Get<SketchlayApi::Fn::SetIVSDisplayRegion>("ESKETCH_SetIVSDisplayRegion")(2, nullptr, 1), 0);
    // A refused call must not bring the port into being. This is checked ahead of the scripts
    // below, so it speaks for the setters alone.
    EXPECT_EQ(State(2).exists, 0);
    // Three texts that ParseTargetScript turns down: steps that are not an array, a box with two
    // of its four numbers, and text that is not JSON.
    EXPECT_EQ(Play(2, "{\"steps\": 3}"), -1);
    EXPECT_EQ(Play(2, "[{\"box\": [1, 2]}]"), -1);
    EXPECT_EQ(Play(2, "not json"), -1);
}

TEST_F(SketchlayTest, ReportsScriptedTargetsInOrderOnTheDrawersThread) {
    ListenOn(5);
    // The steps vary how they are written: events as words and as a number, one delayed step, a
    // null box with its own "valid", and a last step with neither box nor "valid".
    ASSERT_EQ(Play(5, R"([
        {"event": "appear", "object": 7, "sub": 1, "class": 16, "box": [100, 200, 30, 40]},
        {"after": 20, "event": 2, "object": 7, "sub": 1, "class": 16, "box": [110, 210, 30, 40]},
        {"event": "move", "object": 7, "sub": 1, "box": null, "valid": true},
        {"event": "disappear", "object": 7, "sub": 1}])"),
              4);
    ASSERT_TRUE(Wait(5));
    const std::vector<Reported> seen = Seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].event, SketchlayApi::kTargetAppear);
    EXPECT_EQ(seen[0].objectClass, 16);
    EXPECT_EQ(seen[0].box.x, 100);
    // The box's fourth number, 40, is half its height.
    EXPECT_EQ(seen[0].box.halfHeight, 40);
    EXPECT_EQ(seen[0].boxValid, 1);
    EXPECT_EQ(seen[1].box.y, 210);
    EXPECT_FALSE(seen[2].hasBox);
    // The stated "valid" wins although the box is null. The first step states none and gets 1 from
    // having a box; the last has neither and gets 0.
    EXPECT_EQ(seen[2].boxValid, 1);
    EXPECT_EQ(seen[3].event, SketchlayApi::kTargetDisappear);
    EXPECT_EQ(seen[3].boxValid, 0);
    // The reports come from a thread other than the test's, which is why OnTarget takes the lock.
    EXPECT_NE(seen[0].thread, std::this_thread::get_id());
    EXPECT_EQ(State(5).targetsReported, 4u);
}

TEST_F(SketchlayTest, AClearedCallbackHearsNothingMore) {
    ListenOn(6);
    ASSERT_EQ(Play(6, R"([{"object": 1, "box": [1, 1, 1, 1]}])"), 1);
    ASSERT_TRUE(Wait(6));
    ASSERT_EQ(Get<SketchlayApi::Fn::SetDrawOneTrackCallback>("SKETCH_SetDrawOneTrackCallback")(6, nullptr, nullptr),
              1);
    EXPECT_EQ(State(6).trackCallbackSet, 0);
    // The script is still accepted and played to its end with nobody listening.
    ASSERT_EQ(Play(6, R"([{"object": 2, "box": [1, 1, 1, 1]}])"), 1);
    ASSERT_TRUE(Wait(6));
    // The wait before this gives the count its meaning: without it, 1 could just mean that the
    // second report had not arrived yet.
    EXPECT_EQ(Seen().size(), 1u);
}

// A track packet's count is held to the objects its length has room for: one that counts objects it
// does not hold, or counts none, leaves the overlay with no tracks.
TEST_F(SketchlayTest, ATrackPacketHoldsNoMoreObjectsThanItsLengthHasRoomFor) {
    const int port = 9;
    ASSERT_EQ(Get<SketchlayApi::Fn::Open>("SKETCH_Open")(port), 1);
    // No objects, more than the buffer could hold, and a negative count.
    for (const int32_t count : {0, 5, -1}) {
        // After the 4-byte count the buffer is one byte short of a single object, so not even one
        // fits.
        std::vector<char> buffer(4 + sizeof(SketchlayApi::TrackObject) - 1, '\x7f');
        std::memcpy(buffer.data(), &count, 4);
        // The packet is still accepted with 1; what it leads to shows in the overlay's state.
        ASSERT_EQ(Get<SketchlayApi::Fn::InputTrackDataEx2>("SKETCH_InputTrackDataEx2")(
                      port, 7, buffer.data(), static_cast<int>(buffer.size()), 0),
                  1);
        SketchlaySim::OverlayState state{};
        ASSERT_EQ(Get<SketchlaySim::GetOverlayStateFn>("SKETCH_Sim_GetOverlayState")(port, &state), 1);
        EXPECT_EQ(state.tracks, 0) << "count " << count;
        EXPECT_EQ(state.trackRange, 8191);
    }
}

// Track data fed to an open overlay reaches the per-target callback at the next paint: a new target
// appears, a listed one moves, one no longer listed disappears; a paint with no new data tells nothing.
TEST_F(SketchlayTest, TrackDataReachesThePerTargetCallbackAtTheNextDraw) {
    const int port = 9;
    ListenOn(port);
    ASSERT_EQ(Get<SketchlayApi::Fn::Open>("SKETCH_Open")(port), 1);
    // Builds a packet as a 4-byte count followed by the objects back to back. They are copied as
    // raw bytes, so the layout of TrackObject is the layout of the packet.
    const auto feed = [&](std::vector<SketchlayApi::TrackObject> tracks) {
        std::vector<char> buffer(4 + tracks.size() * sizeof(SketchlayApi::TrackObject));
        const int32_t count = static_cast<int32_t>(tracks.size());
        std::memcpy(buffer.data(), &count, 4);
        std::memcpy(buffer.data() + 4, tracks.data(), tracks.size() * sizeof(SketchlayApi::TrackObject));
        ASSERT_EQ(Get<SketchlayApi::Fn::InputTrackDataEx2>("SKETCH_InputTrackDataEx2")(
                      port, 7, buffer.data(), static_cast<int>(buffer.size()), 0),
                  1);
    };
    // The draw gets no canvas; the targets are reported all the same.
    const auto draw = [&] { ASSERT_EQ(Get<SketchlayApi::Fn::Draw>("SKETCH_Draw")(port, nullptr, nullptr, 0), 1); };
    // Traced through: the first draw reports 11 and 12 as new, the second moves 11 to x 120 and
    // drops 12, and the third has nothing to tell, which makes four reports.
    feed({{11, 3, {100, 200, 10, 20}}, {12, 4, {300, 300, 5, 5}}});
    draw();
    feed({{11, 3, {120, 210, 10, 20}}});
    draw();
    draw();
    // No Wait is needed here, unlike with scripted targets: these reports have been made by the
    // time Draw returns.
    const std::vector<Reported> seen = Seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].event, SketchlayApi::kTargetAppear);
    EXPECT_EQ(seen[0].objectId, 11);
    EXPECT_EQ(seen[0].objectClass, 3);
    EXPECT_EQ(seen[1].event, SketchlayApi::kTargetAppear);
    EXPECT_EQ(seen[1].objectId, 12);
    EXPECT_EQ(seen[2].event, SketchlayApi::kTargetMove);
    EXPECT_EQ(seen[2].box.x, 120);
    EXPECT_EQ(seen[2].boxValid, 1);
    EXPECT_EQ(seen[3].event, SketchlayApi::kTargetDisappear);
    EXPECT_EQ(seen[3].objectId, 12);
    EXPECT_FALSE(seen[3].hasBox);
}

// The extra marks an extra-draw callback asks for land in the canvas being drawn, in its pixels;
// asked for outside a draw they paint nothing.
struct ExtraMarks {
    void* handle;
    int port;
    // Reached as a plain function, it finds the library handle and the port through the user
    // pointer.
    static void Draw(int type, void*, int, void* user) {
        if (type != 0) {
            return;
        }
        auto* self = static_cast<ExtraMarks*>(user);
        // {left, bottom, right, top}, as the analysis overlay sends its boxes.
        const int box[4] = {20, 60, 80, 10};
        reinterpret_cast<SketchlayApi::Fn::ExtraRectangle>(dlsym(self->handle, "SKETCH_ExtraRectangle"))(
            self->port, box, 0x00FF00, 2);
        // Two points as x, y pairs, (100, 20) and (140, 20); the count passed below is of points,
        // not of ints.
        const int line[4] = {100, 20, 140, 20};
        reinterpret_cast<SketchlayApi::Fn::ExtraPolyLine>(dlsym(self->handle, "SKETCH_ExtraPolyLine"))(
            self->port, line, 2, 0x0000FF, 1);
    }
};

TEST_F(SketchlayTest, ExtraMarksArePaintedIntoTheCanvasOfTheDrawInProgress) {
    constexpr int kPort = 7;
    ASSERT_EQ(Get<SketchlayApi::Fn::Open>("SKETCH_Open")(kPort), 1);
    ExtraMarks marks{handle_, kPort};
    ASSERT_EQ(Get<SketchlayApi::Fn::SetDrawExtraCallback>("SKETCH_SetDrawExtraCallback")(kPort, &ExtraMarks::Draw,
                                                                                         &marks),
              1);
    // Asked for while no draw is in progress. The call still returns 1, so the canvas of the later
    // draw has to show that it painted nothing.
    const int box[4] = {20, 60, 80, 10};
    EXPECT_EQ(Get<SketchlayApi::Fn::ExtraRectangle>("SKETCH_ExtraRectangle")(kPort, box, 0x00FF00, 2), 1);
    // Queued ahead of the draw with type 0, the type for which ExtraMarks::Draw makes its marks.
    ASSERT_EQ(Get<SketchlaySim::QueueExtraBufferFn>("SKETCH_Sim_QueueExtraBuffer")(kPort, 0, "x", 1), 1);
    platform::DrawingContext dc(platform::DrawingContext::createBitmap(160, 80));
    ASSERT_EQ(Get<SketchlayApi::Fn::Draw>("SKETCH_Draw")(kPort, dc.handle(), nullptr, 0), 1);
    const platform::ColorRef green = 0x00FF00;
    // The middle of each side: the box runs from 20 to 80 across and from 10 to 60 down, so its
    // centre is (50, 35), the point that must stay unfilled.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{50, 10}, {20, 35}, {80, 35}, {50, 60}}) {
        EXPECT_EQ(dc.pixel(x, y), green) << "the box's edge at " << x << ", " << y;
    }
    EXPECT_NE(dc.pixel(50, 35), green) << "the box is not filled";
    EXPECT_EQ(dc.pixel(120, 20), platform::ColorRef{0x0000FF}) << "the line";
    // Another draw without the callback's marks leaves the canvas as the first left it.
    ASSERT_EQ(Get<SketchlayApi::Fn::SetDrawExtraCallback>("SKETCH_SetDrawExtraCallback")(kPort, nullptr, nullptr), 1);
    // On a new bitmap with the callback cleared, green at (50, 10) could only come from the
    // rectangle asked for before the first draw.
    platform::DrawingContext later(platform::DrawingContext::createBitmap(160, 80));
    ASSERT_EQ(Get<SketchlayApi::Fn::Draw>("SKETCH_Draw")(kPort, later.handle(), nullptr, 0), 1);
    EXPECT_NE(later.pixel(50, 10), green) << "the mark asked for before any draw painted nothing";
}

// A packet that lists more objects than the drawer keeps leaves it with the first it keeps, and a
// paint boxes only those.
TEST_F(SketchlayTest, ATrackPacketKeepsAtMostTheDrawersTracks) {
    const int port = 9;
    ASSERT_EQ(Get<SketchlayApi::Fn::Open>("SKETCH_Open")(port), 1);
    const int32_t count = Sketchlay::kMostTracks + 100;
    std::vector<char> buffer(4 + count * sizeof(SketchlayApi::TrackObject));
    std::memcpy(buffer.data(), &count, 4);
    for (int32_t i = 0; i < count; ++i) {
        // Object i's box stands in column 10 + 2 i of a 1024 x 64 canvas (range 8191).
        const int16_t x = static_cast<int16_t>((10 + 2 * i) * 8191 / 1023);
        // With a half width of 0 a box shrinks to an upright line, so neighbours two columns apart
        // stay separate. The half height of 1000 carries it across row 32, the row sampled below.
        const SketchlayApi::TrackObject object{i, 1, {x, 4000, 0, 1000}};
        std::memcpy(buffer.data() + 4 + i * sizeof(object), &object, sizeof(object));
    }
    ASSERT_EQ(Get<SketchlayApi::Fn::InputTrackDataEx2>("SKETCH_InputTrackDataEx2")(
                  port, 7, buffer.data(), static_cast<int>(buffer.size()), 0),
              1);
    SketchlaySim::OverlayState state{};
    ASSERT_EQ(Get<SketchlaySim::GetOverlayStateFn>("SKETCH_Sim_GetOverlayState")(port, &state), 1);
    EXPECT_EQ(state.tracks, Sketchlay::kMostTracks);
    platform::DrawingContext dc(platform::DrawingContext::createBitmap(1024, 64));
    ASSERT_EQ(Get<SketchlayApi::Fn::Draw>("SKETCH_Draw")(port, dc.handle(), nullptr, 0), 1);
    // Repeats the scaling to the 8191 range and back, because both divisions round down: object 0
    // is meant for column 10, is sent as 80, and lands in column 9.
    const auto column = [](int i) {
        return static_cast<int>(static_cast<int64_t>((10 + 2 * i) * 8191 / 1023) * 1023 / 8191);
    };
    EXPECT_EQ(dc.pixel(column(Sketchlay::kMostTracks - 1), 32), platform::ColorRef{0xFF0000})
        << "the last kept";
    // This object would stand about 102 columns to the right of the last one kept, too far for
    // that box's line to be mistaken for it.
    EXPECT_NE(dc.pixel(column(Sketchlay::kMostTracks + 50), 32), platform::ColorRef{0xFF0000})
        << "one not kept";
}

// What one paint's extra marks may take: past a cap a mark paints nothing, and the next paint
// starts afresh. Each mark has a place of its own on a 1,280 x 200 canvas.
struct CappedMarks {
    // Each kind of mark has its own colour, so a search for one kind is not satisfied by the
    // pixels of another.
    static constexpr platform::ColorRef kText = 0x0000FF;
    static constexpr platform::ColorRef kEllipse = 0x00FFFF;
    static constexpr platform::ColorRef kBox = 0x00FF00;
    void* handle;
    int port;
    template <class Fn>
    Fn Get(const char* name) {
        return reinterpret_cast<Fn>(dlsym(handle, name));
    }
    static void Draw(int type, void*, int, void* user) {
        if (type != 0) {
            return;
        }
        auto* self = static_cast<CappedMarks*>(user);
        // The loop runs one past the cap, so the last text is the one to be refused. Cells are 10
        // wide at a step of 12, which leaves a gap between neighbours.
        for (int i = 0; i <= Sketchlay::kMostTextsPerPaint; ++i) {
            const int position[4] = {12 * i, 0, 12 * i + 10, 10};
            self->Get<SketchlayApi::Fn::ExtraText>("SKETCH_ExtraText")(self->port, "W", position, kText, 10,
                                                                       0, 0, 0);
        }
        for (int i = 0; i <= Sketchlay::kMostEllipsesPerPaint; ++i) {
            const int box[4] = {12 * i, 20, 12 * i + 10, 30};
            self->Get<SketchlayApi::Fn::ExtraEllipse>("SKETCH_ExtraEllipse")(self->port, box, kEllipse);
        }
        const int large[4] = {0, 40, Sketchlay::kMostEllipseSide + 1, 50};
        self->Get<SketchlayApi::Fn::ExtraEllipse>("SKETCH_ExtraEllipse")(self->port, large, kEllipse);
        const int box[4] = {100, 100, 150, 150};
        self->Get<SketchlayApi::Fn::ExtraRectangle>("SKETCH_ExtraRectangle")(self->port, box, kBox, 2);
        // Uses up the paint's points: the rectangle before it counts for 4 and this line for the
        // cap less 4, so nothing is left for the rectangle that follows. Its points all stand at
        // (1, 1), away from both rectangles.
        std::vector<int> line(2 * (Sketchlay::kMostPointsPerPaint - 4), 1);
        self->Get<SketchlayApi::Fn::ExtraPolyLine>("SKETCH_ExtraPolyLine")(
            self->port, line.data(), Sketchlay::kMostPointsPerPaint - 4, kBox, 1);
        const int after[4] = {200, 100, 250, 150};
        self->Get<SketchlayApi::Fn::ExtraRectangle>("SKETCH_ExtraRectangle")(self->port, after, kBox, 2);
    }
};

// Looks for the colour anywhere in a cell, since which pixels a letter or an ellipse covers is not
// fixed here. The right and bottom bounds are left out of the search.
bool AnyPixel(platform::DrawingContext& dc, int left, int top, int right, int bottom,
              platform::ColorRef colour) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (dc.pixel(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(SketchlayTest, OnePaintsExtraMarksStopAtTheCaps) {
    constexpr int kPort = 7;
    ASSERT_EQ(Get<SketchlayApi::Fn::Open>("SKETCH_Open")(kPort), 1);
    CappedMarks marks{handle_, kPort};
    ASSERT_EQ(Get<SketchlayApi::Fn::SetDrawExtraCallback>("SKETCH_SetDrawExtraCallback")(
                  kPort, &CappedMarks::Draw, &marks),
              1);
    // The second round has to match the first, which it would not if the counts carried over. Each
    // round has its own buffer and bitmap, so marks left from the first cannot make the second
    // pass.
    for (int paint = 0; paint < 2; ++paint) {
        ASSERT_EQ(Get<SketchlaySim::QueueExtraBufferFn>("SKETCH_Sim_QueueExtraBuffer")(kPort, 0, "x", 1), 1);
        platform::DrawingContext dc(platform::DrawingContext::createBitmap(1280, 200));
        ASSERT_EQ(Get<SketchlayApi::Fn::Draw>("SKETCH_Draw")(kPort, dc.handle(), nullptr, 0), 1);
        for (int i = 0; i <= Sketchlay::kMostTextsPerPaint; ++i) {
            // True for each text below the cap and false for the extra one, so a cap that is too
            // low fails here as well as one that is too high.
            EXPECT_EQ(AnyPixel(dc, 12 * i, 0, 12 * i + 10, 10, CappedMarks::kText),
                      i < Sketchlay::kMostTextsPerPaint)
                << "text " << i << " of paint " << paint;
        }
        for (int i = 0; i <= Sketchlay::kMostEllipsesPerPaint; ++i) {
            EXPECT_EQ(AnyPixel(dc, 12 * i, 20, 12 * i + 10, 30, CappedMarks::kEllipse),
                      i < Sketchlay::kMostEllipsesPerPaint)
                << "ellipse " << i << " of paint " << paint;
        }
        EXPECT_FALSE(AnyPixel(dc, 0, 40, 80, 50, CappedMarks::kEllipse)) << "an ellipse wider than a mark";
        // The middle of the first rectangle's top edge, which runs from 100 to 150; the next check
        // takes the same place on the rectangle from 200 to 250.
        EXPECT_EQ(dc.pixel(125, 100), CappedMarks::kBox) << "the rectangle within the points";
        EXPECT_NE(dc.pixel(225, 100), CappedMarks::kBox) << "the rectangle past them";
    }
    // No draw comes between these calls, so the buffers pile up. That the full number fits also
    // shows that the two paints above took theirs off the queue.
    for (int i = 0; i < Sketchlay::kMostQueuedBuffers; ++i) {
        ASSERT_EQ(Get<SketchlaySim::QueueExtraBufferFn>("SKETCH_Sim_QueueExtraBuffer")(kPort, 5, "x", 1), 1);
    }
    EXPECT_EQ(Get<SketchlaySim::QueueExtraBufferFn>("SKETCH_Sim_QueueExtraBuffer")(kPort, 5, "x", 1), 0)
        << "a full queue takes no more";
}

}  // namespace
