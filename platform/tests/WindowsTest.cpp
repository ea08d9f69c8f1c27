/*
 * Exercises a window system kept inside the process: creation, tree and z-order, geometry,
 * messages, input, painting, event hooks, and windows that stand for other programs. Window
 * procedures write each message they get into one global journal, and the tests act on windows and
 * then compare the journal with the messages expected. What is sent directly lands there at once,
 * while posted messages and injected input wait until the owning thread pumps its queue. That is
 * why many tests pump and clear the journal before the step they measure. The fixture resets the
 * window system around each test.
 */
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ForeignWindows.h"
#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"

namespace platform {
namespace {

// One call of a window procedure, with the thread it ran on, which shows whether a message crossed
// to its window's owner.
struct Seen {
    HWND window;
    std::uint32_t message;
    std::intptr_t wParam;
    std::intptr_t lParam;
    ThreadId thread;
};

// Every message that reaches a window of the test classes.
class Journal {
  public:
    void add(const Seen& seen) {
        std::lock_guard<std::mutex> guard(mutex_);
        seen_.push_back(seen);
    }
    // Gives one window's message numbers in the order they arrived, so tests can compare whole
    // sequences and ignore other windows.
    std::vector<std::uint32_t> messages(HWND window) {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<std::uint32_t> numbers;
        for (const auto& s : seen_) {
            if (s.window == window) {
                numbers.push_back(s.message);
            }
        }
        return numbers;
    }
    // Returns a copy, so a test can walk it without holding the lock while procedures on other
    // threads go on adding.
    std::vector<Seen> all() {
        std::lock_guard<std::mutex> guard(mutex_);
        return seen_;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        seen_.clear();
    }

  private:
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

// Global because a window procedure is a plain function and gets no pointer to the test.
// Procedures run on several threads, hence its lock.
Journal journal;

// Records first and then lets the default procedure answer, so windows of this class behave
// normally while being observed.
std::intptr_t recordingProcedure(HWND window, std::uint32_t message, std::intptr_t wParam,
                                 std::intptr_t lParam) {
    journal.add(Seen{window, message, wParam, lParam, ThreadMessages::currentThreadId()});
    // A private message with an answer that can be checked: 21 gives 42, while a message that
    // never reached the procedure gives 0.
    if (message == 1200) {
        return wParam * 2;
    }
    return Windows::defaultProcedure(window, message, wParam, lParam);
}

// Moves itself back to (10, 10) whenever it has been moved, as windows that follow others do.
std::intptr_t stubbornProcedure(HWND window, std::uint32_t message, std::intptr_t wParam,
                                std::intptr_t lParam) {
    journal.add(Seen{window, message, wParam, lParam, ThreadMessages::currentThreadId()});
    if (message == WM_WINDOWPOSCHANGED) {
        // This move calls the procedure again from within itself. The nested call asks for the
        // place the window already has, which changes nothing and sends nothing, so the recursion
        // ends there.
        Windows::move(window, 10, 10, 50, 50, true);
    }
    return 0;
}

// The window system and the journal are shared by the whole process. Resetting before and after
// keeps windows and classes of one test out of the next, and registering the class anew succeeds
// because the reset forgot it.
class WindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Windows::resetForTests();
        journal.clear();
        ASSERT_TRUE(Windows::registerClass(WindowClass{"test", &recordingProcedure}));
    }
    void TearDown() override { Windows::resetForTests(); }

    // Makes a window of the recording class on the calling thread, which becomes its owner. The
    // rectangle is given by its edges and turned into position and size; for a child it is
    // relative to the parent.
    static HWND make(std::uint32_t style, HWND parent = nullptr, Rect rect = Rect{0, 0, 100, 80}) {
        return Windows::create(
            WindowSpec{"test", "window", style, rect.left, rect.top, rect.width(), rect.height(), parent});
    }
    // Runs the calling thread's messages until none is left.
    static void pump() {
        // Uses peek because get would block once the queue is empty.
        Message message;
        while (ThreadMessages::peek(message, PeekMode::Remove)) {
            ThreadMessages::dispatch(message);
        }
    }
};

// Covers the refusals first: a class name registered twice, an unknown class, and a child style
// without a parent. None of them leaves a window behind in the journal checks that follow.
TEST_F(WindowsTest, CreationNeedsAKnownClassAndTellsTheWindow) {
    EXPECT_FALSE(Windows::registerClass(WindowClass{"test", &recordingProcedure}));
    EXPECT_EQ(Windows::create(WindowSpec{"nope", "", WS_VISIBLE}), nullptr);
    EXPECT_EQ(make(WS_CHILD, nullptr), nullptr);
    HWND window = make(WS_VISIBLE);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Windows::isWindow(window));
    // These arrive during create itself, with no pump in between.
    EXPECT_EQ(journal.messages(window),
              (std::vector<std::uint32_t>{WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    EXPECT_EQ(Windows::className(window), "test");
    EXPECT_EQ(Windows::threadOf(window), ThreadMessages::currentThreadId());
    EXPECT_TRUE(Windows::destroy(window));
    EXPECT_FALSE(Windows::isWindow(window));
    EXPECT_FALSE(Windows::destroy(window));
}

// The cases run on one window and each starts where the last one ended, so their order matters.
// "resized" keeps the corner (5, 6) and goes from 100 to 200 wide, which is why WM_MOVE is absent.
TEST_F(WindowsTest, PositionMessagesOnlyForWhatChanged) {
    struct Case {
        const char* what;
        Rect to;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"same place", Rect{0, 0, 100, 80}, {}},
        {"moved", Rect{5, 6, 105, 86}, {WM_WINDOWPOSCHANGED, WM_MOVE}},
        {"resized", Rect{5, 6, 205, 86}, {WM_WINDOWPOSCHANGED, WM_SIZE}},
        {"both", Rect{0, 0, 10, 10}, {WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}},
        {"again the same", Rect{0, 0, 10, 10}, {}},
    };
    HWND window = make(WS_VISIBLE);
    for (const auto& c : cases) {
        journal.clear();
        ASSERT_TRUE(Windows::move(window, c.to.left, c.to.top, c.to.width(), c.to.height(), true));
        EXPECT_EQ(journal.messages(window), c.expected) << c.what;
        Rect rect;
        ASSERT_TRUE(Windows::windowRect(window, rect));
        EXPECT_EQ(rect, c.to) << c.what;
    }
    journal.clear();
    Windows::move(window, 3, 4, 10, 10, true);
    const auto seen = journal.all();
    ASSERT_EQ(seen.size(), 2u);
    // The size stays 10 by 10, so the second message is WM_MOVE. It carries the new corner in one
    // value, x in the low word and y in the high word.
    EXPECT_EQ(lowWord(seen[1].lParam), 3);
    EXPECT_EQ(highWord(seen[1].lParam), 4);
}

TEST_F(WindowsTest, AWindowThatMovesItselfOnChangeSettles) {
    ASSERT_TRUE(Windows::registerClass(WindowClass{"stubborn", &stubbornProcedure}));
    HWND window = Windows::create(WindowSpec{"stubborn", "", WS_VISIBLE, 10, 10, 50, 50});
    journal.clear();
    Windows::move(window, 200, 200, 50, 50, true);
    Rect rect;
    Windows::windowRect(window, rect);
    // Both changes alter the position and not the size, so each gives WM_WINDOWPOSCHANGED and
    // WM_MOVE: two times two messages, four in all.
    EXPECT_EQ(rect, (Rect{10, 10, 60, 60}));
    // Two changes (away and back), then no further message.
    EXPECT_EQ(journal.messages(window).size(), 4u);
}

TEST_F(WindowsTest, TreeZOrderAndParentsAsTheWindowSystemHasThem) {
    HWND top = make(WS_VISIBLE, nullptr, Rect{100, 50, 500, 450});
    HWND first = make(WS_CHILD | WS_VISIBLE, top, Rect{10, 20, 110, 120});
    HWND second = make(WS_CHILD | WS_VISIBLE, top, Rect{0, 0, 50, 50});
    // For a popup the parent argument names an owner. The window is not placed among the owner's
    // children but directly under the desktop, where, being newest, it is on top.
    HWND popup = make(WS_POPUP | WS_VISIBLE, top);
    EXPECT_EQ(Windows::related(top, GW_CHILD), second);  // newest on top
    EXPECT_EQ(Windows::related(second, GW_HWNDNEXT), first);
    EXPECT_EQ(Windows::related(first, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(Windows::related(Windows::desktop(), GW_CHILD), popup);
    EXPECT_EQ(Windows::parent(first), top);
    EXPECT_EQ(Windows::parent(popup), top);  // its owner
    EXPECT_EQ(Windows::parent(top), nullptr);
    EXPECT_EQ(Windows::root(first), top);
    EXPECT_EQ(Windows::root(top), top);

    EXPECT_TRUE(Windows::bringToTop(first));
    EXPECT_EQ(Windows::related(top, GW_CHILD), first);
    // Putting a window under its own child would close a loop in the tree, so it is refused with
    // null. A successful setParent returns the former parent, as the next check shows.
    EXPECT_EQ(Windows::setParent(top, first), nullptr);  // no cycles
    EXPECT_EQ(Windows::setParent(second, first), top);
    EXPECT_EQ(Windows::parent(second), first);

    Rect rect;
    ASSERT_TRUE(Windows::windowRect(second, rect));
    // The window keeps its offset (0, 0) and now counts it from its new parent: 100 + 10 + 0 = 110
    // and 50 + 20 + 0 = 70, with its size of 50 by 50 unchanged.
    EXPECT_EQ(rect, (Rect{110, 70, 160, 120}));
    Point point{115, 75};
    ASSERT_TRUE(Windows::screenToClient(second, point));
    EXPECT_EQ(point, (Point{5, 5}));
    // The point is (5, 5) by now. The origin of this window is (110, 70) as well, so the way back
    // gives (115, 75) again.
    ASSERT_TRUE(Windows::clientToScreen(first, point));
    EXPECT_EQ(point, (Point{115, 75}));
    ASSERT_TRUE(Windows::clientRect(first, rect));
    // A client rectangle starts at (0, 0) and carries just the size: 110 - 10 and 120 - 20.
    EXPECT_EQ(rect, (Rect{0, 0, 100, 100}));
}

TEST_F(WindowsTest, VisibilityFollowsAncestorsAndShowTellsThePreviousState) {
    HWND top = make(0);
    HWND child = make(WS_CHILD | WS_VISIBLE, top);
    // The child has the visible style itself, but an ancestor is hidden. Showing the ancestor is
    // enough to make it visible, without a call on the child.
    EXPECT_FALSE(Windows::isVisible(child));
    journal.clear();
    // The answer is whether the window was visible before the call, not whether the call worked.
    EXPECT_FALSE(Windows::show(top, SW_SHOW));
    EXPECT_TRUE(Windows::isVisible(child));
    EXPECT_EQ(journal.messages(top), (std::vector<std::uint32_t>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGED}));
    journal.clear();
    EXPECT_TRUE(Windows::show(top, SW_SHOWNORMAL));
    // Showing a window that is already shown changes nothing and sends nothing.
    EXPECT_TRUE(journal.messages(top).empty());
    EXPECT_TRUE(Windows::show(top, SW_HIDE));
    EXPECT_FALSE(Windows::isVisible(top));
}

TEST_F(WindowsTest, PostedMessagesGoThroughTheOwnersQueue) {
    HWND window = make(WS_VISIBLE);
    // Takes away whatever creation left in the queue, so the get below returns the posted message.
    pump();
    journal.clear();
    ASSERT_TRUE(Windows::post(window, WM_USER + 5, 1, 2));
    // Posting just queues. The procedure runs when this thread takes the message and dispatches
    // it.
    EXPECT_TRUE(journal.messages(window).empty());
    Message message;
    ASSERT_TRUE(ThreadMessages::get(message));
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.number, WM_USER + 5u);
    ThreadMessages::dispatch(message);
    EXPECT_EQ(journal.messages(window), (std::vector<std::uint32_t>{WM_USER + 5}));
    Windows::destroy(window);
    EXPECT_FALSE(Windows::post(window, WM_USER, 0, 0));
}

TEST_F(WindowsTest, SendFromAnotherThreadRunsOnTheWindowsThread) {
    std::promise<HWND> made;
    // The window is made on this thread because the maker owns it, and destroyed here because
    // another thread's destroy is refused.
    std::thread owner([&] {
        HWND window = make(WS_VISIBLE);
        made.set_value(window);
        Message message;
        while (ThreadMessages::get(message)) {
            ThreadMessages::dispatch(message);
        }
        Windows::destroy(window);
    });
    HWND window = made.get_future().get();
    const ThreadId ownerThread = Windows::threadOf(window);
    // Waits for the owner's loop to run the procedure and brings its answer back across the
    // threads: 21 * 2 = 42. The journal then tells which thread ran it.
    EXPECT_EQ(Windows::send(window, 1200, 21, 0), 42);
    auto seen = journal.all();
    auto sent = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == 1200; });
    ASSERT_NE(sent, seen.end());
    EXPECT_EQ(sent->thread, ownerThread);
    EXPECT_NE(sent->thread, ThreadMessages::currentThreadId());
    ThreadMessages::post(ownerThread, WM_QUIT, 0, 0);
    owner.join();
}

// The parent belongs to the test's thread and the other two windows to a thread that ends.
// Ownership decides what goes: the child disappears although its parent lives on.
TEST_F(WindowsTest, WindowsEndWithTheirThread) {
    HWND window = nullptr;
    HWND parent = make(WS_VISIBLE);
    HWND child = nullptr;
    std::thread([&] {
        window = make(WS_VISIBLE);
        child = make(WS_CHILD | WS_VISIBLE, parent);
        Windows::setFocus(window);
        EXPECT_TRUE(Windows::isWindow(window));
        EXPECT_FALSE(Windows::destroy(parent));  // not this thread's window
    }).join();
    EXPECT_TRUE(Windows::isWindow(parent));
    EXPECT_FALSE(Windows::isWindow(window));
    EXPECT_FALSE(Windows::isWindow(child));
    // The ended thread's window had the focus, and the focus is given up with it.
    EXPECT_EQ(Windows::focus(), nullptr);
    EXPECT_TRUE(Windows::children(parent).empty());
    // A live window would answer 2 here; 0 shows that no procedure was called.
    EXPECT_EQ(Windows::send(window, 1200, 1, 0), 0);
    EXPECT_FALSE(Windows::post(window, WM_USER, 0, 0));
}

TEST_F(WindowsTest, TimersArriveAsTimerMessagesUntilKilled) {
    HWND window = make(WS_VISIBLE);
    pump();
    ASSERT_TRUE(Windows::setTimer(window, 7, 1));
    Message message;
    ASSERT_TRUE(ThreadMessages::get(message));
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.number, WM_TIMER);
    EXPECT_EQ(message.wParam, 7);
    EXPECT_TRUE(Windows::killTimer(window, 7));
    // The first kill removed the timer, so there is nothing left to kill and the answer is false.
    EXPECT_FALSE(Windows::killTimer(window, 7));
    ForeignWindowSpec foreign;
    foreign.className = "x";
    // A window that stands for another program cannot be given a timer.
    EXPECT_FALSE(Windows::setTimer(Windows::createForeign(foreign), 1, 1));
}

TEST_F(WindowsTest, FocusAndCaptureTellBothWindows) {
    HWND a = make(WS_VISIBLE);
    HWND b = make(WS_VISIBLE);
    EXPECT_EQ(Windows::setFocus(a), nullptr);
    journal.clear();
    EXPECT_EQ(Windows::setFocus(b), a);
    const auto seen = journal.all();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, a);
    EXPECT_EQ(seen[0].message, WM_KILLFOCUS);
    // The window losing the focus is told first, and its wParam names the one that gets it.
    EXPECT_EQ(seen[0].wParam, reinterpret_cast<std::intptr_t>(b));
    EXPECT_EQ(seen[1].window, b);
    EXPECT_EQ(seen[1].message, WM_SETFOCUS);
    EXPECT_EQ(Windows::setCapture(a), nullptr);
    EXPECT_EQ(Windows::capture(), a);
    journal.clear();
    EXPECT_TRUE(Windows::releaseCapture());
    // Releasing the capture tells the window that held it.
    EXPECT_EQ(journal.messages(a), (std::vector<std::uint32_t>{WM_CAPTURECHANGED}));
    Windows::destroy(b);
    // The destroyed window had the focus, which goes to nobody and not back to the window that had
    // it earlier.
    EXPECT_EQ(Windows::focus(), nullptr);
}

// The child lies at (110, 110) to (130, 130) on the screen, since its offset (10, 10) counts from
// the front window's corner at (100, 100). The front window in turn covers part of the back one.
TEST_F(WindowsTest, InjectedInputReachesTheRightWindowInClientCoordinates) {
    HWND back = make(WS_VISIBLE, nullptr, Rect{0, 0, 300, 300});
    HWND front = make(WS_VISIBLE, nullptr, Rect{100, 100, 200, 200});
    HWND child = make(WS_CHILD | WS_VISIBLE, front, Rect{10, 10, 30, 30});
    pump();
    journal.clear();
    // Goes to the deepest window under the point, the child, as (115 - 110, 120 - 110) = (5, 10).
    // The next point misses the child and reaches the front window as (50, 50).
    ASSERT_TRUE(Windows::injectMouse(WM_LBUTTONDOWN, Point{115, 120}, MK_LBUTTON));
    ASSERT_TRUE(Windows::injectMouse(WM_MOUSEMOVE, Point{150, 150}));
    ASSERT_TRUE(Windows::injectMouse(WM_MOUSEMOVE, Point{50, 50}));
    Windows::setCapture(front);
    // With the capture set, the point goes to the front window although it lies over the back one:
    // 50 - 100 = -50 each way. The capture is released before the pump, so the receiver is settled
    // at injection.
    ASSERT_TRUE(Windows::injectMouse(WM_LBUTTONUP, Point{50, 50}));
    Windows::releaseCapture();
    Windows::setFocus(back);
    // Keys have no point; they go to the window with the focus.
    ASSERT_TRUE(Windows::injectKey(WM_KEYDOWN, 0x41));
    pump();
    std::vector<std::tuple<HWND, std::uint32_t, int, int>> got;
    for (const auto& s : journal.all()) {
        // Keeps key and mouse messages, and drops those that setting the focus and capture sent to
        // the same windows.
        if (s.message >= WM_KEYDOWN && s.message <= WM_MOUSEWHEEL) {
            got.emplace_back(s.window, s.message, lowWord(s.lParam), highWord(s.lParam));
        }
    }
    const std::vector<std::tuple<HWND, std::uint32_t, int, int>> expected{
        {child, WM_LBUTTONDOWN, 5, 10},  {front, WM_MOUSEMOVE, 50, 50}, {back, WM_MOUSEMOVE, 50, 50},
        {front, WM_LBUTTONUP, -50, -50}, {back, WM_KEYDOWN, 0, 0},
    };
    EXPECT_EQ(got, expected);
    // No window lies there, so there is no receiver and the injection fails.
    EXPECT_FALSE(Windows::injectMouse(WM_MOUSEMOVE, Point{5000, 5000}));
}

// A window that moves while a press and a move wait in its queue (a drag that moves the window
// it drags, on a busy thread) gets each point where the window lies when it takes the message.
TEST_F(WindowsTest, InjectedInputIsInTheClientCoordinatesOfWhenItIsTaken) {
    HWND window = make(WS_VISIBLE, nullptr, Rect{100, 100, 200, 200});
    pump();
    journal.clear();
    ASSERT_TRUE(Windows::injectMouse(WM_LBUTTONDOWN, Point{150, 150}, MK_LBUTTON));
    ASSERT_TRUE(Windows::move(window, 80, 90, 100, 100, false));
    ASSERT_TRUE(Windows::injectMouse(WM_MOUSEMOVE, Point{130, 140}, MK_LBUTTON));
    ASSERT_TRUE(Windows::move(window, 60, 70, 100, 100, false));
    pump();
    std::vector<std::tuple<std::uint32_t, int, int>> got;
    for (const auto& s : journal.all()) {
        if (s.window == window && (s.message == WM_LBUTTONDOWN || s.message == WM_MOUSEMOVE)) {
            got.emplace_back(s.message, lowWord(s.lParam), highWord(s.lParam));
        }
    }
    // Both are counted from (60, 70), where the window lies at the pump: (150 - 60, 150 - 70) =
    // (90, 80) and (130 - 60, 140 - 70) = (70, 70). Counted at injection, both would have been
    // (50, 50).
    const std::vector<std::tuple<std::uint32_t, int, int>> expected{{WM_LBUTTONDOWN, 90, 80},
                                                                    {WM_MOUSEMOVE, 70, 70}};
    EXPECT_EQ(got, expected);
}

// The owned popup is not a child, yet it goes with its owner. Each of the three gets a single
// WM_DESTROY, and the unrelated window stays.
TEST_F(WindowsTest, DestroyTakesChildrenAndOwnedWindowsAlong) {
    HWND top = make(WS_VISIBLE);
    HWND child = make(WS_CHILD | WS_VISIBLE, top);
    HWND owned = make(WS_POPUP | WS_VISIBLE, top);
    HWND other = make(WS_VISIBLE);
    Windows::setTimer(child, 1, 1000);
    journal.clear();
    ASSERT_TRUE(Windows::destroy(top));
    for (HWND gone : {top, child, owned}) {
        EXPECT_FALSE(Windows::isWindow(gone));
        EXPECT_EQ(journal.messages(gone), (std::vector<std::uint32_t>{WM_DESTROY}));
    }
    EXPECT_TRUE(Windows::isWindow(other));
    // The child was never asked to kill its timer; after the destroy there is none to kill.
    EXPECT_FALSE(Windows::killTimer(child, 1));
}

TEST_F(WindowsTest, InvalidWindowsGetOnePaintAfterPostedMessages) {
    HWND window = make(WS_VISIBLE);
    // Clears any paint still due from creation, so the one counted below comes from invalidate.
    pump();
    journal.clear();
    Windows::post(window, WM_USER, 0, 0);
    ASSERT_TRUE(Windows::invalidate(window, false, true));
    EXPECT_TRUE(Windows::needsPaint(window));
    pump();
    EXPECT_EQ(journal.messages(window), (std::vector<std::uint32_t>{WM_USER, WM_PAINT}));
    // The window is valid again after its WM_PAINT was handled, which keeps the pump from running
    // forever.
    EXPECT_FALSE(Windows::needsPaint(window));
}

TEST_F(WindowsTest, RasterFollowsTheWindowSize) {
    HWND window = make(WS_VISIBLE, nullptr, Rect{0, 0, 4, 3});
    Raster raster = Windows::rasterCopy(window);
    EXPECT_EQ(raster.width(), 4);
    EXPECT_EQ(raster.height(), 3);
    // Draws on the window's own raster. The one from rasterCopy is a separate copy, so it has to
    // be fetched again after the move to show the new size.
    ASSERT_TRUE(Windows::withRaster(window, [](Raster& r) { r.setPixel(1, 1, rgb(1, 2, 3)); }));
    Windows::move(window, 0, 0, 8, 6, false);
    raster = Windows::rasterCopy(window);
    EXPECT_EQ(raster.width(), 8);
    EXPECT_EQ(raster.height(), 6);
    // Growing the window keeps what was drawn at the same coordinates.
    EXPECT_EQ(raster.pixel(1, 1), rgb(1, 2, 3));
}

// Event hooks: a watcher thread installs the hook and runs its loop; changes made elsewhere reach it there.
struct HookSeen {
    std::uint32_t event;
    HWND window;
    // The thread the hook function ran on, not the thread that made the change.
    ThreadId thread;
};
// Guards the list below, which the watcher's thread fills and the test's thread reads. Both are
// global because a hook is a plain function.
std::mutex hookMutex;
std::vector<HookSeen> hookSeen;

void recordingHook(EventHook, std::uint32_t event, HWND window, long objectId, long childId, ThreadId,
                   std::uint32_t) {
    std::lock_guard<std::mutex> guard(hookMutex);
    hookSeen.push_back(HookSeen{event, window, ThreadMessages::currentThreadId()});
}

// Keeps a hook alive on a thread of its own and runs the message loop through which its events are
// delivered. Nothing but posted messages steers that loop: WM_USER removes the hook and WM_QUIT
// ends it.
class HookWatcher {
  public:
    // Empties the record before the thread exists, and returns once the hook is installed, so no
    // change made afterwards is missed. The thread writes the id and the hook before it signals,
    // so both can be read from then on.
    HookWatcher(ProcessId process, ThreadId thread, std::uint32_t flags) {
        {
            std::lock_guard<std::mutex> guard(hookMutex);
            hookSeen.clear();
        }
        std::promise<void> ready;
        // The arguments are copied because the loop outlives the constructor; the promise is used
        // just while the constructor waits.
        thread_ = std::thread([&, process, thread, flags] {
            id_ = ThreadMessages::currentThreadId();
            hook_ = Windows::setEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_PARENTCHANGE,
                                          &recordingHook, process, thread, flags);
            ready.set_value();
            Message message;
            while (ThreadMessages::get(message)) {
                if (message.number == WM_USER) {
                    // Runs here so that the hook is removed by the thread that installed it.
                    Windows::unhookEvent(hook_);
                }
            }
        });
        ready.get_future().wait();
    }
    ~HookWatcher() { stop(); }
    // Posted after the changes, so everything they raised is delivered when the loop ends.
    void stop() {
        // Makes a second call harmless: a test stops the watcher by hand, and the destructor then
        // calls this again.
        if (thread_.joinable()) {
            ThreadMessages::post(id_, WM_QUIT, 0, 0);
            thread_.join();
        }
    }
    // Just posts the request, so the hook may still hear changes made right after this returns.
    void unhookLater() { ThreadMessages::post(id_, WM_USER, 0, 0); }
    ThreadId id() const { return id_; }
    EventHook hook() const { return hook_; }

  private:
    std::thread thread_;
    ThreadId id_ = 0;
    EventHook hook_ = nullptr;
};

TEST_F(WindowsTest, HooksHearForeignChangesOnTheInstallingThread) {
    auto foreign = [](const char* className, const char* title, const char* process, HWND parent) {
        ForeignWindowSpec spec;
        spec.className = className;
        spec.title = title;
        spec.processName = process;
        spec.rect = Rect{0, 0, 10, 10};
        spec.parent = parent;
        return Windows::createForeign(spec);
    };
    HWND browser = foreign("Chrome_WidgetWin_1", "Page", "chrome", nullptr);
    HWND other = foreign("Chrome_WidgetWin_1", "Other", "chrome", nullptr);
    HWND render = foreign("Chrome_RenderWidgetHostHWND", "", "", browser);
    HWND mine = make(WS_VISIBLE);
    ProcessId process = 0;
    const ThreadId thread = Windows::threadOf(browser, &process);
    EXPECT_NE(process, ThreadMessages::currentProcessId());
    // The child was given no process name and shares its parent's thread, so a hook on that thread
    // hears the child's changes too.
    EXPECT_EQ(Windows::threadOf(render), thread);

    // Listens to the thread of the first browser window alone, and asks that events of this
    // process be left out.
    HookWatcher watcher(process, thread, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    ASSERT_NE(watcher.hook(), nullptr);
    Windows::move(browser, 30, 40, 800, 600, true);
    Windows::move(browser, 30, 40, 800, 600, true);  // no change: no event
    Windows::move(mine, 1, 1, 5, 5, true);           // own process: skipped
    Windows::setParent(render, other);
    watcher.unhookLater();
    Windows::move(browser, 0, 0, 800, 600, true);  // may or may not come before the unhook
    watcher.stop();

    std::lock_guard<std::mutex> guard(hookMutex);
    ASSERT_GE(hookSeen.size(), 2u);
    EXPECT_EQ(hookSeen[0].event, EVENT_OBJECT_LOCATIONCHANGE);
    EXPECT_EQ(hookSeen[0].window, browser);
    EXPECT_EQ(hookSeen[1].event, EVENT_OBJECT_PARENTCHANGE);
    EXPECT_EQ(hookSeen[1].window, render);
    // The first move and the new parent are certain. A third event can come from the last move, if
    // it was heard before the unhook took effect.
    EXPECT_LE(hookSeen.size(), 3u);
    for (const auto& seen : hookSeen) {
        EXPECT_EQ(seen.thread, watcher.id());
        EXPECT_NE(seen.window, mine);
    }
}

TEST_F(WindowsTest, ForeignWindowsLoadFromJsonAndRefuseBadInput) {
    const char* text = R"({"screen": [1280, 720], "windows": [
        {"class": "Chrome_WidgetWin_1", "title": "Video - Chromium", "process": "chrome",
         "rect": [10, 20, 1010, 720],
         "children": [{"class": "Chrome_RenderWidgetHostHWND", "rect": [0, 80, 1000, 700]},
                      {"class": "Intermediate D3D Window", "rect": [0, 0, 1000, 700]}]},
        {"class": "MozillaWindowClass", "title": "Other", "process": "firefox", "visible": false}]})";
    std::string error;
    // The count includes nested windows: two at the top and two children.
    ASSERT_EQ(ForeignWindows::loadJson(text, &error), 4) << error;
    HWND chrome = Windows::related(Windows::desktop(), GW_CHILD);
    EXPECT_EQ(Windows::className(chrome), "Chrome_WidgetWin_1");
    EXPECT_EQ(Windows::title(chrome), "Video - Chromium");
    EXPECT_EQ(Windows::processName(chrome), "chrome");
    // The first child in the text is on top, and top level windows follow the same rule. Windows
    // made one by one stack the other way, newest on top.
    HWND render = Windows::related(chrome, GW_CHILD);
    EXPECT_EQ(Windows::className(render), "Chrome_RenderWidgetHostHWND");
    EXPECT_EQ(Windows::className(Windows::related(render, GW_HWNDNEXT)), "Intermediate D3D Window");
    EXPECT_TRUE(Windows::isVisible(render));
    EXPECT_EQ(Windows::parent(render), chrome);
    Point origin{0, 0};
    Windows::clientToScreen(render, origin);
    // The child's offset (0, 80) counts from its parent's corner (10, 20), which gives (10, 100).
    EXPECT_EQ(origin, (Point{10, 100}));
    HWND firefox = Windows::related(chrome, GW_HWNDNEXT);
    EXPECT_FALSE(Windows::isVisible(firefox));
    // A window that stands for another program has no procedure here, so a send answers 0 and a
    // post is refused.
    EXPECT_EQ(Windows::send(chrome, WM_USER, 0, 0), 0);
    EXPECT_FALSE(Windows::post(chrome, WM_USER, 0, 0));

    const auto before = Windows::children(Windows::desktop()).size();
    // Each text breaks a different rule: nothing at all, cut off, no class, a rectangle with two
    // numbers, a class that is a number inside a child, and a window list that is not a list.
    for (const char* bad : {"", "{", "[{\"title\": \"no class\"}]", "[{\"class\": \"x\", \"rect\": [1, 2]}]",
                            "[{\"class\": \"x\", \"children\": [{\"class\": 5}]}]", "{\"windows\": 3}"}) {
        EXPECT_EQ(ForeignWindows::loadJson(bad, &error), -1) << bad;
        EXPECT_FALSE(error.empty());
    }
    // A refused text adds nothing to the desktop, not even when the outer window is sound and just
    // its child is wrong.
    EXPECT_EQ(Windows::children(Windows::desktop()).size(), before);
}

}  // namespace
}  // namespace platform
