/*
 * Composes the windows into one picture of the screen and checks its pixels, then goes the other
 * way and turns input at a screen point into messages for a window. The fixture resets the windows
 * around each test and sets a 640 by 480 screen. The tests make filled windows with painted, and
 * call drain before sending input so that only its own messages are compared. The newest picture
 * outlives a test, so the tests of its reuse and rate limit pass in their own clock times, taken
 * from later.
 */
#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/ForeignWindows.h"
#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"
#include "platform/Windows.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr ColorRef kRed = rgb(200, 0, 0);
constexpr ColorRef kGreen = rgb(0, 180, 0);
constexpr ColorRef kBlue = rgb(0, 0, 220);
constexpr ColorRef kYellow = rgb(240, 220, 0);

std::intptr_t plainProcedure(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    return Windows::defaultProcedure(window, message, wParam, lParam);
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Windows::resetForTests();
        Windows::setScreenSize(640, 480);
        // Has to follow the reset and come before the first painted call, which creates its
        // windows with this class.
        ASSERT_TRUE(Windows::registerClass(WindowClass{"painted", &plainProcedure}));
        drain();
    }
    void TearDown() override {
        Windows::resetForTests();
        Windows::setScreenSize(1920, 1080);
    }

    // A window of ours filled with one colour.
    static HWND painted(ColorRef colour, Rect rect, std::uint32_t style = WS_VISIBLE, HWND parent = nullptr) {
        // A Rect holds edges while the spec takes a size: {60, 60, 160, 160} makes a window of 100
        // by 100 at 60, 60. For a child the position counts from its parent's origin.
        HWND window = Windows::create(
            WindowSpec{"painted", "", style, rect.left, rect.top, rect.width(), rect.height(), parent});
        Windows::withRaster(window, [&](Raster& raster) { raster.fill(colour); });
        return window;
    }
    // A time well after every picture earlier tests asked for: the newest picture is process-wide.
    static Clock::time_point later() {
        // Static, so the time moves on an hour with each call in the whole process. A picture left
        // by an earlier test is then always old enough to be replaced.
        static Clock::time_point next = Clock::now();
        next += std::chrono::hours(1);
        return next;
    }
    // Takes the calling thread's messages without running them.
    static std::vector<Message> drain() {
        std::vector<Message> taken;
        Message message;
        while (ThreadMessages::peek(message, PeekMode::Remove)) {
            // Paint messages are left out because they come from showing and moving windows, and
            // the tests compare the whole list.
            if (message.number != WM_PAINT) {
                taken.push_back(message);
            }
        }
        return taken;
    }
};

TEST_F(ScreenTest, WindowsShowInZOrderOverTheDesktop) {
    HWND back = painted(kRed, Rect{10, 10, 110, 110});
    // The windows share the square from 60 to 110, so the pixel at 80, 80 shows which of them is
    // on top.
    painted(kGreen, Rect{60, 60, 160, 160});
    Raster screen = Screen::compose();
    ASSERT_EQ(screen.width(), 640);
    ASSERT_EQ(screen.height(), 480);
    EXPECT_EQ(screen.pixel(20, 20), kRed);
    EXPECT_EQ(screen.pixel(80, 80), kGreen);  // the later window is on top
    EXPECT_EQ(screen.pixel(300, 300), Screen::kDesktopColour);
    Windows::bringToTop(back);
    EXPECT_EQ(Screen::compose().pixel(80, 80), kRed);
}

TEST_F(ScreenTest, ChildrenShowOnlyInsideTheirParentAndAboveIt) {
    HWND parent = painted(kBlue, Rect{100, 100, 200, 200});
    // Child positions add up: this one starts at 150, 150 on the screen and would reach 250, but
    // its parent ends at 200. The pixel at 175 is therefore the child's, while the one at 220 is
    // cut off.
    HWND child = painted(kYellow, Rect{50, 50, 150, 150}, WS_CHILD | WS_VISIBLE, parent);
    painted(kGreen, Rect{0, 0, 10, 10}, WS_CHILD | WS_VISIBLE, child);
    Raster screen = Screen::compose();
    EXPECT_EQ(screen.pixel(120, 120), kBlue);
    EXPECT_EQ(screen.pixel(175, 175), kYellow);
    EXPECT_EQ(screen.pixel(155, 155), kGreen);                  // the grandchild at the child's origin
    EXPECT_EQ(screen.pixel(220, 220), Screen::kDesktopColour);  // the child's part outside its parent
}

TEST_F(ScreenTest, HiddenWindowsAndTheirChildrenAreSkipped) {
    painted(kRed, Rect{0, 0, 300, 300});
    // Style 0 lacks WS_VISIBLE. The child below has it and would cover 20, 20 if it were drawn
    // without regard to its parent.
    HWND hidden = painted(kBlue, Rect{10, 10, 110, 110}, 0);
    painted(kYellow, Rect{0, 0, 50, 50}, WS_CHILD | WS_VISIBLE, hidden);
    HWND shown = painted(kGreen, Rect{200, 200, 250, 250});
    Windows::show(shown, SW_HIDE);
    Raster screen = Screen::compose();
    EXPECT_EQ(screen.pixel(20, 20), kRed);
    EXPECT_EQ(screen.pixel(210, 210), kRed);
}

TEST_F(ScreenTest, UnpaintedPixelsLetWhatLiesBelowShowAndForeignWindowsAreSurfaces) {
    ASSERT_EQ(ForeignWindows::loadJson(R"([{"class": "Browser", "rect": [0, 0, 400, 300],
                                             "children": [{"class": "Page", "rect": [0, 50, 400, 300]}]}])"),
              2);
    // Covers x from 300 to 500 and has no pixels painted yet. At 350 the foreign page shows
    // through it, and at 450 the desktop does.
    HWND clear = Windows::create(WindowSpec{"painted", "", WS_VISIBLE, 300, 0, 200, 200});
    Raster screen = Screen::compose();
    EXPECT_EQ(screen.pixel(10, 10), Screen::kForeignFrameColour);
    EXPECT_EQ(screen.pixel(10, 100), Screen::kForeignSurfaceColour);
    EXPECT_EQ(screen.pixel(350, 100), Screen::kForeignSurfaceColour);
    EXPECT_EQ(screen.pixel(450, 100), Screen::kDesktopColour);
    // Half-covered pixels mix with what lies below.
    Windows::withRaster(clear, [](Raster& raster) { raster.fill(rgb(0, 0, 0), 128); });
    // Black adds no colour of its own, so the result is what alpha 128 leaves of the desktop:
    // 127/255 of each channel.
    EXPECT_EQ(Screen::compose().pixel(450, 100), rgb(29, 55, 82));
}

TEST_F(ScreenTest, APictureIsComposedOnlyAfterAChangeAndNotTooOften) {
    HWND window = painted(kRed, Rect{0, 0, 100, 100});
    const Clock::time_point start = later();
    // Five pictures a second allow a new one every 200 ms, counted from the time passed in here,
    // not from the real clock.
    ScreenPicture first = Screen::newest(5, start);
    ASSERT_TRUE(first.raster);
    EXPECT_EQ(first.raster->pixel(10, 10), kRed);
    // Nothing changed: the same picture, however late.
    EXPECT_EQ(Screen::newest(5, start + std::chrono::seconds(10)).number, first.number);
    Windows::withRaster(window, [](Raster& raster) { raster.fill(kGreen); });
    // Changed, but the last picture is younger than a fifth of a second.
    ScreenPicture stale = Screen::newest(5, start + std::chrono::milliseconds(100));
    EXPECT_EQ(stale.number, first.number);
    EXPECT_EQ(stale.raster->pixel(10, 10), kRed);
    // Exactly 200 ms is enough, so the limit includes its end.
    ScreenPicture fresh = Screen::newest(5, start + std::chrono::milliseconds(200));
    EXPECT_GT(fresh.number, first.number);
    EXPECT_EQ(fresh.raster->pixel(10, 10), kGreen);
    // The test still holds the first picture, so the newer one had to go into another buffer.
    EXPECT_EQ(first.raster->pixel(10, 10), kRed);  // a picture handed out stays as it was
}

TEST_F(ScreenTest, APictureNobodyHoldsIsPaintedOverByTheNextOneWithNothingOfItLeft) {
    HWND window = painted(kRed, Rect{0, 0, 100, 100});
    const Clock::time_point start = later();
    // Keeps only the bare address. The returned picture is a temporary, so the test holds no
    // reference that would stop the buffer from being used again.
    const Raster* firstBuffer = Screen::newest(5, start).raster.get();
    Windows::move(window, 200, 200, 100, 100, true);
    drain();
    // The first picture is still the newest's own while the second one is composed.
    ScreenPicture second = Screen::newest(5, start + std::chrono::seconds(1));
    // The first picture was still the newest while this one was composed, so its buffer could not
    // be painted over.
    ASSERT_NE(second.raster.get(), firstBuffer);
    // Lets go of the second picture. It stays the newest until the third is done, which leaves the
    // first buffer as the free one.
    second = ScreenPicture{};
    Windows::move(window, 400, 100, 100, 100, true);
    drain();
    ScreenPicture third = Screen::newest(5, start + std::chrono::seconds(2));
    EXPECT_EQ(third.raster.get(), firstBuffer) << "the first picture's buffer, let go by all, is used again";
    EXPECT_EQ(third.raster->pixel(450, 150), kRed);
    // Red in the first picture here and in the second at 250, 250. Either would show if the reused
    // buffer were not painted over completely.
    EXPECT_EQ(third.raster->pixel(50, 50), Screen::kDesktopColour);
    EXPECT_EQ(third.raster->pixel(250, 250), Screen::kDesktopColour);
}

TEST_F(ScreenTest, PixelsWrittenThroughARasterLockCountAsAChange) {
    HWND window = painted(kRed, Rect{0, 0, 100, 100});
    const Clock::time_point start = later();
    const std::uint64_t before = Screen::newest(5, start).number;
    // The lock is a temporary and is let go at the end of the statement, before the next picture
    // is asked for.
    Windows::lockRaster(window)->raster().fill(kBlue);
    ScreenPicture after = Screen::newest(5, start + std::chrono::seconds(1));
    EXPECT_GT(after.number, before);
    EXPECT_EQ(after.raster->pixel(10, 10), kBlue);
}

// Looks for trouble between threads. While the painter runs, only the picture's size is checked,
// since its colours depend on timing.
TEST_F(ScreenTest, ComposingWhileAnotherThreadPaintsAndMovesItsWindows) {
    std::atomic<bool> stop{false};
    std::thread painter([&] {
        // Created, drained and destroyed in the painter's thread, because a window's messages go
        // to the queue of the thread that made it.
        HWND window = painted(kRed, Rect{0, 0, 100, 100});
        for (int i = 0; !stop.load(); ++i) {
            Windows::move(window, i % 200, 10, 50 + i % 50, 60, true);
            Windows::lockRaster(window)->raster().fill(i % 2 == 0 ? kGreen : kBlue);
            // Empties the queue each round, so messages from the moves do not pile up for as long
            // as the loop runs.
            ScreenTest::drain();
        }
        Windows::destroy(window);
    });
    for (int i = 0; i < 40; ++i) {
        const Raster screen = Screen::compose();
        EXPECT_EQ(screen.width(), 640);
        // Each call is an hour after the last, so the rate limit does not hold back a new picture.
        Screen::newest(1000, later());
    }
    stop = true;
    painter.join();
    // The painter destroyed its window before the join returned, so nothing may be left of it.
    EXPECT_EQ(Screen::compose().pixel(20, 20), Screen::kDesktopColour);
}

using Delivered = std::tuple<HWND, std::uint32_t, std::intptr_t, int, int>;

// Turns messages into tuples, which compare with == as whole lists. The words of lParam are read
// as signed, since a captured mouse may be left of or above its window.
std::vector<Delivered> delivered(const std::vector<Message>& messages) {
    std::vector<Delivered> got;
    for (const Message& m : messages) {
        got.emplace_back(m.window, m.number, m.wParam, lowWord(m.lParam), highWord(m.lParam));
    }
    return got;
}

// Leaves the wheel delta at its default; a wheel test sets it afterwards.
ScreenInput mouse(ScreenInput::Kind kind, int x, int y,
                  ScreenInput::Button button = ScreenInput::Button::Left) {
    ScreenInput input;
    input.kind = kind;
    input.point = Point{x, y};
    input.button = button;
    return input;
}

TEST_F(ScreenTest, MouseInputGoesToTheTopmostWindowAtThePointThenToTheCaptureWindow) {
    using Kind = ScreenInput::Kind;
    HWND back = painted(kRed, Rect{0, 0, 300, 300});
    HWND front = painted(kGreen, Rect{100, 100, 200, 200});
    // Its origin on the screen is 100 + 10 = 110 both ways, so the press at 115, 120 arrives as 5,
    // 10.
    HWND child = painted(kBlue, Rect{10, 10, 40, 40}, WS_CHILD | WS_VISIBLE, front);
    drain();
    ASSERT_TRUE(Screen::deliver(mouse(Kind::Down, 115, 120)));
    ASSERT_TRUE(Screen::deliver(mouse(Kind::Move, 50, 60)));
    // The next point lies over the back window, but capture sends it to the front one, in that
    // window's coordinates: 50 - 100 = -50 and 60 - 100 = -40.
    Windows::setCapture(front);
    ASSERT_TRUE(Screen::deliver(mouse(Kind::Up, 50, 60)));
    Windows::releaseCapture();
    // The left button went up before this, so only MK_RBUTTON is expected in wParam.
    ASSERT_TRUE(Screen::deliver(mouse(Kind::DoubleClick, 150, 150, ScreenInput::Button::Right)));
    ScreenInput wheel = mouse(Kind::Wheel, 20, 30);
    // The delta travels in the high word of wParam, next to a low word of 0 because no button is
    // held.
    wheel.wheelDelta = -120;
    ASSERT_TRUE(Screen::deliver(wheel));
    const std::vector<Delivered> expected{
        {child, WM_LBUTTONDOWN, MK_LBUTTON, 5, 10},
        {back, WM_MOUSEMOVE, MK_LBUTTON, 50, 60},  // the button is still held
        {front, WM_LBUTTONUP, 0, -50, -40},
        {front, WM_RBUTTONDBLCLK, MK_RBUTTON, 50, 50},
        {back, WM_MOUSEWHEEL, packWords(0, -120), 20, 30},  // the wheel keeps screen coordinates
    };
    EXPECT_EQ(delivered(drain()), expected);
    EXPECT_FALSE(Screen::deliver(mouse(Kind::Move, 600, 400)));  // only the desktop there
}

TEST_F(ScreenTest, KeysGoToTheFocusWindowElseToTheWindowAtThePoint) {
    HWND back = painted(kRed, Rect{0, 0, 300, 300});
    HWND front = painted(kGreen, Rect{100, 100, 200, 200});
    drain();
    ScreenInput key;
    key.kind = ScreenInput::Kind::Key;
    key.key = "Enter";
    key.point = Point{150, 150};
    // No window has the focus yet, so the point decides and the front window gets the key. One
    // input makes both the key down and the key up message.
    ASSERT_TRUE(Screen::deliver(key));
    EXPECT_EQ(delivered(drain()),
              (std::vector<Delivered>{{front, WM_KEYDOWN, 0x0D, 0, 0}, {front, WM_KEYUP, 0x0D, 0, 0}}));
    // The point still lies over the front window, so this shows that the focus goes before it.
    Windows::setFocus(back);
    key.key = "a";
    ASSERT_TRUE(Screen::deliver(key));
    EXPECT_EQ(delivered(drain()),
              (std::vector<Delivered>{{back, WM_KEYDOWN, 'A', 0, 0}, {back, WM_KEYUP, 'A', 0, 0}}));
    key.key = "NoSuchKey";
    // An unknown name is refused before anything is posted, as the empty queue below shows.
    EXPECT_FALSE(Screen::deliver(key));
    EXPECT_TRUE(drain().empty());
}

// Zero means that there is no such key. Single letters may have either case, but longer names must
// match exactly, so "enter" gives 0. Function keys count up from 0x70, which makes F12 0x70 + 11 =
// 0x7B, and they end there.
TEST_F(ScreenTest, KeyNamesMapToVirtualKeys) {
    const std::vector<std::pair<std::string, int>> cases{
        {"a", 'A'},      {"Z", 'Z'},       {"7", '7'},          {" ", 0x20},
        {"Enter", 0x0D}, {"Escape", 0x1B}, {"ArrowDown", 0x28}, {"F1", 0x70},
        {"F12", 0x7B},   {"F13", 0},       {"Fx", 0},           {"", 0},
        {"?", 0},        {"enter", 0}};
    for (const auto& [name, code] : cases) {
        EXPECT_EQ(ScreenInput::virtualKey(name), code) << name;
    }
}

}  // namespace
}  // namespace platform
