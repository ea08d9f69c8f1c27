// The window library through its exported functions: views as child windows of the host window,
// elements drawn into their rasters, input reaching the event handlers, buttons and full screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "platform/MessageNumbers.h"
#include "platform/RunFolder.h"
#include "platform/Screen.h"
#include "platform/ThreadMessages.h"
#include "platform/Windows.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace {

using platform::Windows;

// The library handle sits beside the function pointers taken from it, because the pointers hold
// only while the shared object stays loaded. A pointer stays null until Panekit() below looks its
// symbol up.
struct Library {
    platform::DynamicLibrary library;
    Panekit::Fn::CreateMainView createMainView = nullptr;
    Panekit::Fn::DestroyMainView destroyMainView = nullptr;
    Panekit::Fn::CreateView createView = nullptr;
    Panekit::Fn::CreateTransView createTransView = nullptr;
    Panekit::Fn::DestroyView destroyView = nullptr;
    Panekit::Fn::CreateImageButton createButton = nullptr;
    Panekit::Fn::DestroyImageButton destroyButton = nullptr;
};

// Loads the library and looks up its exports on the first call, through a static local that C++
// initialises once even if threads race to it. Later calls return the same object. The function
// shares its name with the namespace, which works because the lookup of a name before `::` ignores
// functions: `Panekit::IView` finds the namespace and `Panekit()` this function.
Library& Panekit() {
    static Library lib = [] {
        Library l;
        // With PP_OUT_DIR unset the path becomes "./Panekit.so", so the tests must then run from
        // the folder that holds the library. A failed load is not reported here but by the first
        // assertion of SetUp, before a pointer is called.
        const char* dir = std::getenv("PP_OUT_DIR");
        l.library = platform::DynamicLibrary::load(std::string(dir == nullptr ? "." : dir) + "/Panekit.so");
        l.createMainView = l.library.function<Panekit::Fn::CreateMainView>("CreateMainView");
        l.destroyMainView = l.library.function<Panekit::Fn::DestroyMainView>("DestroyMainView");
        l.createView = l.library.function<Panekit::Fn::CreateView>("CreateView");
        l.createTransView = l.library.function<Panekit::Fn::CreateTransView>("CreateTransView");
        l.destroyView = l.library.function<Panekit::Fn::DestroyView>("DestroyView");
        l.createButton = l.library.function<Panekit::Fn::CreateImageButton>("CreateImageButton");
        l.destroyButton = l.library.function<Panekit::Fn::DestroyImageButton>("DestroyImageButton");
        return l;
    }();
    return lib;
}

// Takes and dispatches messages until none is left, including those posted by a handler during the
// loop. Tests call it after they inject input or leave a paint pending, and before they look at
// what the handlers recorded.
void Pump() {
    platform::Message message;
    while (platform::ThreadMessages::peek(message, platform::PeekMode::Remove)) {
        platform::ThreadMessages::dispatch(message);
    }
}

// Shared ground of the tests: a 400 x 300 host window at (100, 50) on a 1280 x 720 screen, with a
// main view in it. A point of the host is therefore found on the composed screen at (100 + x, 50 +
// y), the sum many expectations below spell out. Handlers push what they get into the vectors,
// which start empty for each test because gtest builds a new fixture object each time.
class PanekitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Panekit().library.loaded()) << Panekit().library.error();
        ASSERT_NE(Panekit().library.symbol("CreateMainView"), nullptr);
        // A library that exports this symbol is the wrong one for these tests. The check is an
        // EXPECT, so the test body still runs and reports its own results too.
        EXPECT_EQ(Panekit().library.symbol("CheckModule"), nullptr);
        // The full-screen test expects exactly these 1280 x 720 pixels in its layout callback, so
        // the two must change together.
        Windows::setScreenSize(1280, 720);
        platform::WindowClass host;
        host.name = "TestHost";
        host.procedure = &Windows::defaultProcedure;
        Windows::registerClass(host);
        platform::WindowSpec spec;
        spec.className = "TestHost";
        spec.style = platform::WS_POPUP | platform::WS_VISIBLE;
        // The host is away from the screen's corner, so screen and host coordinates differ and a
        // mix-up of the two fails a test: host point (10, 20) is screen point (110, 70).
        spec.x = 100;
        spec.y = 50;
        spec.width = 400;
        spec.height = 300;
        host_ = Windows::create(spec);
        ASSERT_NE(host_, nullptr);
        mainView_ = Panekit().createMainView(host_, 0);
        ASSERT_NE(mainView_, nullptr);
    }
    // Takes things down from the leaves to the root: buttons and views hang on the main view's
    // root layout item, or on another view's, so the main view goes after them. The window state
    // is reset last, when the objects that own windows have been destroyed.
    void TearDown() override {
        for (Panekit::IButton* button : buttons_) {
            Panekit().destroyButton(button);
        }
        for (Panekit::IView* view : views_) {
            Panekit().destroyView(view);
        }
        Panekit().destroyMainView(mainView_);
        Windows::resetForTests();
    }

    // Creates a view of the given kind and hangs it under the main view's root: Attach gives it
    // its parent and identifier, AddChild makes it known to the parent. The identifier is what
    // events and draw handlers report back later. The view is recorded for TearDown before Attach
    // is tried, so it is destroyed even when attaching fails. It has no place yet; callers follow
    // with Place.
    Panekit::IView* AttachedView(const char* kind, int id) {
        Panekit::IView* view = Panekit().createView(kind);
        views_.push_back(view);
        EXPECT_TRUE(view->GetLayoutItem()->Attach(mainView_->GetRootView()->GetLayoutItem(), 4, id));
        mainView_->GetRootView()->GetLayoutItem()->AddChild(view->GetLayoutItem());
        return view;
    }
    // A 320 x 180 video view to draw into.
    Panekit::IView* DrawingView() {
        Panekit::IView* view = AttachedView("videoview", 5);
        view->Place(0, 0, 320, 180);
        return view;
    }

  public:
    // The handlers are public because each TEST_F body is a class derived from this one, and C++
    // does not let a derived class form `&PanekitTest::OnEvent` from a protected member. The event
    // is copied, so a test can look at it after the callback has returned.
    bool OnEvent(WinEventArgs* event, int /*value*/) {
        events_.push_back(*event);
        return true;
    }
    void OnLayout(wpRect* rect) { layouts_.push_back(*rect); }
    // Answers with the state the button is to take: 3 when it was in state 2, otherwise 2. The
    // click test reads this answer back through GetState.
    int OnClick(int id, int /*value*/, int state) {
        clicks_.push_back(id);
        return state == 2 ? 3 : 2;
    }

  protected:
    HWND host_ = nullptr;
    Panekit::IMainView* mainView_ = nullptr;
    std::vector<Panekit::IView*> views_;
    std::vector<Panekit::IButton*> buttons_;
    std::vector<WinEventArgs> events_;
    std::vector<wpRect> layouts_;
    std::vector<int> clicks_;
};

// The layout callback is told of changes only: setting the 400 x 300 the view already has calls
// nothing, and setting 320 x 240 calls it exactly once with the new rectangle.
TEST_F(PanekitTest, MainViewFillsTheHostAndReportsSizeChanges) {
    wpRect rect{};
    mainView_->GetRect(&rect);
    EXPECT_EQ(rect.right, 400);
    EXPECT_EQ(rect.bottom, 300);
    mainView_->SetLayoutCallback(Panekit::LayoutCallback(this, &PanekitTest::OnLayout));
    mainView_->SetRect(0, 0, 400, 300);
    EXPECT_TRUE(layouts_.empty());
    mainView_->SetRect(0, 0, 320, 240);
    ASSERT_EQ(layouts_.size(), 1u);
    EXPECT_EQ(layouts_[0].right, 320);
    EXPECT_EQ(layouts_[0].bottom, 240);
}

// Players read the main view's rectangle on their own threads while the display lays it out.
TEST_F(PanekitTest, TheMainViewsRectangleIsReadWholeOnAnotherThreadWhileItChanges) {
    // Must come before the reader starts. The view begins as 0, 0, 400, 300, which is neither of
    // the two rectangles the reader accepts, so a first read of it would count as torn.
    mainView_->SetRect(0, 0, 320, 240);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            wpRect rect{};
            mainView_->GetRect(&rect);
            // Only the two rectangles the writer sets are whole. SetRect takes a width and a
            // height, so (10, 0, 400, 300) reads back with right 10 + 400 = 410. A mixture such as
            // left 10 with right 320 matches neither and is counted as torn.
            const bool small = rect.left == 0 && rect.right == 320 && rect.bottom == 240;
            const bool large = rect.left == 10 && rect.right == 410 && rect.bottom == 300;
            torn += small || large ? 0 : 1;
        }
    });
    for (int i = 0; i < 200; ++i) {
        if (i % 2 == 0) {
            mainView_->SetRect(0, 0, 320, 240);
        } else {
            mainView_->SetRect(10, 0, 400, 300);
        }
    }
    // The reader is stopped and joined before the count is read, and before `stop` and `torn`,
    // which it holds by reference, go out of scope.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

// A player's thread and the display's thread ask a view for its renderer at once and draw with it.
TEST_F(PanekitTest, AViewsRendererIsAskedForAndDrawnWithOnTwoThreadsAtOnce) {
    Panekit::IView* video = AttachedView("videoview", 6);
    video->Place(0, 0, 40, 40);
    // The renderer is asked for again in each round instead of being kept, so the two threads meet
    // both in GetRenderer and in the fill itself, 200 times each.
    const auto fill = [video](Panekit::wpColor colour) {
        for (int i = 0; i < 200; ++i) {
            video->GetRenderer(nullptr)->FillRectangle(nullptr, nullptr, Panekit::wpPoint{0, 0},
                                                       Panekit::wpPoint{40, 40}, colour);
        }
    };
    std::thread player(fill, Panekit::wpColor{200, 0, 0, 1});
    fill(Panekit::wpColor{0, 0, 200, 1});
    player.join();
    // Which thread fills last is open, so both colours are right. Both fills are opaque, hence a
    // third colour would mean that the two drawings had mixed.
    const platform::ColorRef corner = Windows::rasterCopy(video->GetNativeWindow()).pixel(5, 5);
    EXPECT_TRUE(corner == platform::rgb(200, 0, 0) || corner == platform::rgb(0, 0, 200));
}

// Elements are placed in the same coordinates as their view, not relative to it: view and fill
// both stand at (10, 20), and the fill begins at pixel (0, 0) of the view's raster. The frame was
// created second and so lies over the fill. An unknown element kind gives null.
TEST_F(PanekitTest, ElementsAreDrawnInCreationOrderAtTheirPlaces) {
    Panekit::IView* view = AttachedView("buttomview", 1);
    view->Place(10, 20, 100, 80);
    Panekit::IElement* fill = view->CreateElement("FilledRegShape");
    Panekit::IElement* frame = view->CreateElement("FrameRegShape");
    ASSERT_TRUE(fill && frame);
    EXPECT_EQ(view->CreateElement("NoSuchShape"), nullptr);
    fill->SetColor(0, 0, 255, 1);
    fill->Place(10, 20, 100, 80);
    frame->SetColor(0, 255, 0, 1);
    // One pixel smaller than the fill each way: the frame's last column is 98 and its last row 78,
    // which leaves pixel (99, 79) to show the fill.
    frame->Place(10, 20, 99, 79);
    view->Redraw(true);

    platform::Raster raster = Windows::rasterCopy(view->GetNativeWindow());
    ASSERT_EQ(raster.width(), 100);
    EXPECT_EQ(raster.pixel(50, 40), platform::rgb(0, 0, 255));
    EXPECT_EQ(raster.pixel(0, 0), platform::rgb(0, 255, 0));
    EXPECT_EQ(raster.pixel(98, 78), platform::rgb(0, 255, 0));
    EXPECT_EQ(raster.pixel(99, 79), platform::rgb(0, 0, 255));
    // The view is a child of the main view's window at its place in the host.
    platform::Rect screen;
    Windows::windowRect(view->GetNativeWindow(), screen);
    // Host corner plus place: 100 + 10 and 50 + 20 give the top left (110, 70), and adding 100 x
    // 80 gives the bottom right (210, 150).
    EXPECT_EQ(screen, (platform::Rect{110, 70, 210, 150}));

    // An element without width and height draws nothing, so after the redraw the fill shows at the
    // corner where the frame was.
    frame->Place(0, 0, 0, 0);
    view->Redraw(true);
    EXPECT_EQ(Windows::rasterCopy(view->GetNativeWindow()).pixel(0, 0), platform::rgb(0, 0, 255));
}

// The text has to show although the view's raster is overwritten after the redraw. It therefore
// must not live in that raster, and the test looks at the composed screen, where the layers of
// windows come together, and not at a copy of the view.
TEST_F(PanekitTest, TextsStayOverWhatOthersDrawIntoTheView) {
    Panekit::IView* video = AttachedView("videoview", 3);
    video->Place(0, 0, 120, 40);
    video->SetEventHandler(Panekit::EventHandler(this, &PanekitTest::OnEvent));
    Panekit::IElement* text = video->CreateElement("TextEle");
    text->Place(0, 0, 120, 40);
    text->SetText("PROMPT", 1, 0);
    video->Redraw(true);
    // A picture drawn into the view's window, as a player does.
    Windows::withRaster(video->GetNativeWindow(),
                        [](platform::Raster& r) { r.fill(platform::rgb(0, 0, 200)); });
    const platform::Raster screen = platform::Screen::compose();
    int white = 0;
    // The ranges are the view's 120 x 40 pixels on the screen. The count of white pixels shows
    // that there is text without tying the test to the shapes of the letters.
    for (int y = 50; y < 90; ++y) {
        for (int x = 100; x < 220; ++x) {
            white += screen.pixel(x, y) == platform::rgb(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20) << "the text lies over the picture";
    // Its layer takes no input of its own: the view's handler gets it, with the view's identifier.
    ASSERT_TRUE(Windows::injectMouse(platform::WM_LBUTTONDOWN, platform::Point{100 + 60, 50 + 20}));
    Pump();
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].viewId, 3);
    text->SetText("", 1, 0);
    video->Redraw(true);
    // The redraw before this line may have painted the view's own raster, so the picture is drawn
    // again, as by a player's next frame, and the check then sees only whether the text layer is
    // still there.
    Windows::withRaster(video->GetNativeWindow(),
                        [](platform::Raster& r) { r.fill(platform::rgb(0, 0, 200)); });
    EXPECT_EQ(platform::Screen::compose().pixel(160, 70), platform::rgb(0, 0, 200)) << "the text went";
}

// A playing window's texts change while the video plays (the stream information, once a second):
// only their layer is painted again. The picture the player drew into the view stays on the screen
// until the player's next frame, never wiped to the window's background in between.
TEST_F(PanekitTest, ATextChangeOverAPlayingWindowLeavesItsPictureOnTheScreen) {
    const platform::ColorRef videoBlue = platform::rgb(0, 0, 200);
    const platform::ColorRef white = platform::rgb(255, 255, 255);
    Panekit::IView* video = AttachedView("videoview", 5);
    video->Place(0, 0, 120, 40);
    Panekit::IElement* text = video->CreateElement("TextEle");
    text->Place(0, 0, 60, 20);
    text->SetText("1024kbps", 0, 1);
    // Lets paints that placement and the first text left pending happen now. One of them running
    // after the picture is drawn could clear it, and the test could not tell it from a paint
    // caused by a later text change.
    Pump();
    Windows::withRaster(video->GetNativeWindow(), [&](platform::Raster& r) { r.fill(videoBlue); });
    // Counts white in the element's own 60 x 20 pixels, on the screen from (100, 50) up to but not
    // including (160, 70).
    const auto whiteInText = [&](const platform::Raster& screen) {
        int count = 0;
        for (int y = 50; y < 70; ++y) {
            for (int x = 100; x < 160; ++x) {
                count += screen.pixel(x, y) == white ? 1 : 0;
            }
        }
        return count;
    };
    ASSERT_GT(whiteInText(platform::Screen::compose()), 20) << "the text over the picture";
    const int videoX = 100 + 90, videoY = 50 + 30;  // away from the text
    // The steps take the text away, bring a new one, and set the same one again. The picture is
    // not drawn anew within the loop, so its blue at the far point can only be there if no step
    // has wiped the view.
    for (const char* next : {"", "2048kbps", "2048kbps"}) {
        SCOPED_TRACE(std::string("text \"") + next + "\"");
        text->SetText(next, 0, 1);
        // Looks before the messages are pumped, since a window erased at once and painted later
        // would show its background just in this gap.
        EXPECT_EQ(platform::Screen::compose().pixel(videoX, videoY), videoBlue) << "before the repaint";
        Pump();
        const platform::Raster screen = platform::Screen::compose();
        EXPECT_EQ(screen.pixel(videoX, videoY), videoBlue) << "after the repaint";
        if (*next == 0) {
            EXPECT_EQ(whiteInText(screen), 0) << "the text went";
        } else {
            EXPECT_GT(whiteInText(screen), 20) << "the new text shows";
        }
    }
    // Texts on a window that never showed one need no layer and repaint nothing.
    Panekit::IView* quiet = AttachedView("videoview", 6);
    quiet->Place(200, 0, 100, 40);
    Panekit::IElement* empty = quiet->CreateElement("TextEle");
    empty->Place(0, 0, 60, 20);
    // Clears the paints left by creating and placing the view. Without this, needsPaint below
    // could be true for a reason that has nothing to do with the empty text.
    Pump();
    Windows::withRaster(quiet->GetNativeWindow(), [&](platform::Raster& r) { r.fill(videoBlue); });
    empty->SetText("", 1, 0);
    EXPECT_FALSE(Windows::needsPaint(quiet->GetNativeWindow()));
    Pump();
    // The point is (50, 10) in the quiet view, which lies at x 200 in the host, and so inside the
    // 60 x 20 element: an opaque layer made for the empty text would cover the blue here.
    EXPECT_EQ(platform::Screen::compose().pixel(100 + 250, 50 + 10), videoBlue);
}

// A worker that composes a picture asks the view to redraw; the view's own thread paints it,
// where its elements are changed, and not the worker.
TEST_F(PanekitTest, ARedrawAskedFromAnotherThreadIsPaintedByTheViewsOwnThread) {
    Panekit::IView* video = AttachedView("videoview", 4);
    video->Place(0, 0, 120, 40);
    struct Painter {
        std::vector<std::thread::id> threads;
        bool Draw(int, HDC) {
            threads.push_back(std::this_thread::get_id());
            return true;
        }
    } painter;
    video->SetDrawHandler(Panekit::DrawHandler(&painter, &Painter::Draw));
    Pump();
    // Forgets the paints made so far, so that the counts below are those of the two redraws alone.
    painter.threads.clear();
    // The join makes sure the request has been made and that no other thread still touches the
    // painter's vector when it is read here without a lock.
    std::thread([video] { video->Redraw(true); }).join();
    EXPECT_TRUE(painter.threads.empty()) << "the worker painted the view";
    EXPECT_TRUE(Windows::needsPaint(video->GetNativeWindow()));
    Pump();
    // Comparing the whole vector checks two things at once: the pending redraw led to one paint,
    // not more, and that paint ran on this thread.
    EXPECT_EQ(painter.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    // On its own thread a redraw paints at once.
    video->Redraw(true);
    EXPECT_EQ(painter.threads.size(), 2u);
}

// The two views overlap and the video was created later, so it lies on top and gets the input.
// Screen point (150, 90) is (50, 40) in the host and, less the video's place (10, 26), (40, 14) in
// the event.
TEST_F(PanekitTest, InjectedMouseReachesTheEventHandlerWithTheViewIdentifier) {
    Panekit::IView* bottom = AttachedView("buttomview", 7);
    bottom->Place(0, 0, 200, 150);
    Panekit::IView* video = AttachedView("videoview", 8);
    video->Place(10, 26, 180, 110);
    video->SetEventHandler(Panekit::EventHandler(this, &PanekitTest::OnEvent));

    struct Case {
        std::uint32_t message;
        int kind;
        std::intptr_t keys;
    };
    // A move with a button held is kind 10, the hover move (no button held) kind 11; a press that
    // came without button bits counts as held until its release.
    const Case cases[] = {{platform::WM_LBUTTONDOWN, 5, 0},   {platform::WM_MOUSEMOVE, 10, 0},
                          {platform::WM_LBUTTONUP, 6, 0},     {platform::WM_LBUTTONDBLCLK, 7, 0},
                          {platform::WM_LBUTTONUP, 6, 0},     {platform::WM_RBUTTONDOWN, 8, 0},
                          {platform::WM_RBUTTONUP, 9, 0},     {platform::WM_MOUSEMOVE, 11, 0},
                          {platform::WM_MOUSEMOVE, 10, platform::MK_LBUTTON},
                          {platform::WM_MOUSEMOVE, 10, platform::MK_RBUTTON}};
    // The cases are one sequence and their order counts, as the held state carries over from one
    // to the next. The second is a drag because the press before it has no release yet; the
    // eighth, with the same message and keys, is a hover because both buttons are up again.
    for (const Case& c : cases) {
        ASSERT_TRUE(Windows::injectMouse(c.message, platform::Point{100 + 50, 50 + 40}, c.keys));
    }
    Pump();
    // As many events as injections: moves that follow each other are neither merged nor dropped.
    ASSERT_EQ(events_.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(events_[i].kind, cases[i].kind);
        EXPECT_EQ(events_[i].viewId, 8);
        EXPECT_EQ(events_[i].x, 40);
        EXPECT_EQ(events_[i].y, 14);
        // The event's rectangle is relative to the view: its right edge is the width 180, not 190,
        // where the view ends in the host.
        EXPECT_EQ(events_[i].windowRect.right, 180);
    }
}

// The callback gets the key and not the mouse press before it: the list holds a single entry.
TEST_F(PanekitTest, KeysReachTheMainViewKeyCallback) {
    Panekit::IView* video = AttachedView("videoview", 2);
    video->Place(0, 0, 100, 100);
    std::vector<int> keys;
    struct Sink {
        std::vector<int>* keys;
        bool OnKey(WinEventArgs* event) {
            // Packs kind and key code into one number so that one comparison checks both: kind 15
            // with key 27 gives 15 * 1000 + 27 = 15027. The two stay apart as long as key codes
            // are below 1000.
            keys->push_back(event->kind * 1000 + event->keyCode);
            return true;
        }
    } sink{&keys};
    mainView_->SetKeyCallback(Panekit::KeyCallback(&sink, &Sink::OnKey));
    Windows::injectMouse(platform::WM_LBUTTONDOWN, platform::Point{110, 60});
    Pump();
    Windows::injectKey(platform::WM_KEYDOWN, 27);
    Pump();
    EXPECT_EQ(keys, std::vector<int>{15027});
}

// Cells are counted row by row. Of 4 cells in 2 x 2, index 1 is the upper right and index 2 the
// lower left. Of 9, index 4 is row 1, column 1, with whole-number edges 1000 / 3 = 333, 2000 / 3 =
// 666, 800 / 3 = 266 and 1600 / 3 = 533. An index equal to the count, or a count of 0, has no
// cell.
TEST_F(PanekitTest, GridCellsDivideTheDisplay) {
    const wpRect display{0, 0, 1000, 800};
    struct Case {
        int count;
        int index;
        wpRect expected;
    };
    const Case cases[] = {{1, 0, {0, 0, 1000, 800}},  {4, 1, {500, 0, 1000, 400}},
                          {4, 2, {0, 400, 500, 800}}, {9, 4, {333, 266, 666, 533}},
                          {4, 4, {0, 0, 0, 0}},       {0, 0, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        // Starts as zeros, so for the cases without a cell the test accepts both a function that
        // writes an empty rectangle and one that leaves the output alone.
        wpRect out{};
        mainView_->GetCellRect(&display, c.count, &out, c.index, 0, Panekit::IMainView::Grid);
        EXPECT_EQ(out.left, c.expected.left) << c.count << "/" << c.index;
        EXPECT_EQ(out.top, c.expected.top) << c.count << "/" << c.index;
        EXPECT_EQ(out.right, c.expected.right) << c.count << "/" << c.index;
        EXPECT_EQ(out.bottom, c.expected.bottom) << c.count << "/" << c.index;
    }
}

// Two of the named pictures are written, the inactive and the hover one. The mask is missing and
// SetPictures still succeeds for state 2, while for state 3 the pictures themselves are missing
// and it returns false.
TEST_F(PanekitTest, ButtonPicturesComeFromPngFilesAndClicksAskTheOwner) {
    const platform::RunFolder own("panekit-test");
    const std::string folder = own.Path().string();
    const std::string prefix = folder + "/Close";
    platform::Raster picture(12, 16);
    picture.fill(platform::rgb(200, 0, 0));
    ASSERT_TRUE(picture.savePng(prefix + "_InActive.png"));
    ASSERT_TRUE(picture.savePng(prefix + "_Hover.png"));

    Panekit::IButton* button = Panekit().createButton();
    buttons_.push_back(button);
    ASSERT_TRUE(button->GetLayoutItem()->Attach(mainView_->GetRootView()->GetLayoutItem(), 4, 42));
    // A button takes its identifier from Attach, as a view does; the click handler is given the
    // same 42 below.
    EXPECT_EQ(button->GetId(), 42);
    EXPECT_TRUE(button->SetPictures(2, (prefix + "_InActive.png").c_str(), (prefix + "_Hover.png").c_str(),
                                    (prefix + "_Mask.png").c_str()));
    EXPECT_FALSE(button->SetPictures(3, (prefix + "_Active.png").c_str(), (prefix + "_Active.png").c_str(),
                                     (prefix + "_Mask.png").c_str()));
    Panekit::ButtonClickHandler click(this, &PanekitTest::OnClick);
    button->SetClickHandler(&click);
    button->Place(160, 0, 12, 16);
    // No view is attached in this test, so the first child window of the root is the button's. The
    // button is placed at its picture's own size, 12 x 16.
    HWND buttonWindow = Windows::children(mainView_->GetRootView()->GetNativeWindow()).front();
    EXPECT_EQ(Windows::rasterCopy(buttonWindow).pixel(5, 5), platform::rgb(200, 0, 0));

    // Host point (165, 5) lies 5 pixels inside the button, which covers x 160 to 171.
    ASSERT_TRUE(Windows::injectMouse(platform::WM_LBUTTONDOWN, platform::Point{100 + 165, 50 + 5}));
    Pump();
    EXPECT_EQ(clicks_, std::vector<int>{42});
    // The state is what OnClick returned, so the handler decides it. It changes even though no
    // pictures could be loaded for state 3.
    EXPECT_EQ(button->GetState(), 3);

    button->Show(false);
    EXPECT_FALSE(button->IsVisible());
    // The result is not asserted, because with the button hidden the press falls to whatever lies
    // beneath. What counts is that the number of clicks stays at one.
    Windows::injectMouse(platform::WM_LBUTTONDOWN, platform::Point{100 + 165, 50 + 5});
    Pump();
    EXPECT_EQ(clicks_.size(), 1u);
}

// Each switch calls the layout callback exactly once, with the screen's size on the way in and the
// host's own 400 on the way back. The video sits at the host's left edge, so its screen position
// shows where the main view is: 0 in full screen, 100 afterwards.
TEST_F(PanekitTest, FullScreenMovesTheViewsOntoTheScreenAndBack) {
    Panekit::IView* video = AttachedView("videoview", 2);
    video->Place(0, 0, 50, 50);
    mainView_->SetLayoutCallback(Panekit::LayoutCallback(this, &PanekitTest::OnLayout));
    mainView_->SetFullScreen(true);
    EXPECT_EQ(mainView_->QueryState(), 1);
    ASSERT_EQ(layouts_.size(), 1u);
    EXPECT_EQ(layouts_[0].right, 1280);
    EXPECT_EQ(layouts_[0].bottom, 720);
    platform::Rect screen;
    Windows::windowRect(video->GetNativeWindow(), screen);
    EXPECT_EQ(screen.left, 0);

    mainView_->SetFullScreen(false);
    EXPECT_EQ(mainView_->QueryState(), 0);
    ASSERT_EQ(layouts_.size(), 2u);
    EXPECT_EQ(layouts_[1].right, 400);
    Windows::windowRect(video->GetNativeWindow(), screen);
    EXPECT_EQ(screen.left, 100);
}

// A transparent view hangs on a video view instead of the root. FollowParent gives it the size of
// that video, and its rectangle starts from its own corner: right is 160, not the 180 where the
// video ends in the host.
TEST_F(PanekitTest, TransparentViewLiesOverItsVideoViewAndDrawsThroughItsOwner) {
    Panekit::IView* video = AttachedView("videoview", 2);
    video->Place(20, 20, 160, 90);
    Panekit::IView* trans = Panekit().createTransView();
    views_.push_back(trans);
    ASSERT_TRUE(trans->GetLayoutItem()->Attach(video->GetLayoutItem(), 4, 2));
    trans->FollowParent();
    wpRect rect{};
    trans->GetRect(&rect);
    EXPECT_EQ(rect.right, 160);
    EXPECT_EQ(rect.bottom, 90);
    struct Drawer {
        int calls = 0;
        bool Draw(int id, HDC dc) {
            ++calls;
            // The identifier passed here is the one given to Attach, and the handler draws through
            // the device context it is handed.
            return id == 2 && dc != nullptr;
        }
    } drawer;
    trans->SetDrawHandler(Panekit::DrawHandler(&drawer, &Drawer::Draw));
    trans->Redraw(true);
    // At least one call, because the redraw is not the only thing that may lead to a paint of the
    // view.
    EXPECT_GE(drawer.calls, 1);
    Panekit::IWindowRender* render = trans->GetRenderer(nullptr);
    ASSERT_NE(render, nullptr);
    // The renderer got with a null context draws outside a paint, directly into the transparent
    // view's own window, where the copy below finds it.
    render->FillRectangle(nullptr, nullptr, Panekit::wpPoint{0, 0}, Panekit::wpPoint{10, 10},
                          Panekit::wpColor{255, 255, 0, 1});
    EXPECT_EQ(Windows::rasterCopy(trans->GetNativeWindow()).pixel(5, 5), platform::rgb(255, 255, 0));
}

// A fill mixes by its alpha: red 200 at 0.5 over blue 200 gives 100 of each. Alpha 0 changes
// nothing, and 255 counts as fully opaque, so callers may give alpha on either scale for opaque
// colours. A line ignores alpha altogether, as the white one with alpha 0 shows.
TEST_F(PanekitTest, FillsBlendByTheirAlphaWhileLinesDrawOpaque) {
    Panekit::IView* view = AttachedView("videoview", 3);
    view->Place(0, 0, 100, 100);
    Panekit::IWindowRender* render = view->GetRenderer(nullptr);
    ASSERT_NE(render, nullptr);
    const auto pixel = [view](int x, int y) {
        return Windows::rasterCopy(view->GetNativeWindow()).pixel(x, y);
    };
    const Panekit::wpPoint origin{0, 0};
    render->FillRectangle(nullptr, nullptr, origin, Panekit::wpPoint{100, 100},
                          Panekit::wpColor{0, 0, 200, 1});
    // Half of red over the blue, nothing of a transparent fill, all of an alpha above 1.
    render->FillRectangle(nullptr, nullptr, origin, Panekit::wpPoint{10, 10},
                          Panekit::wpColor{200, 0, 0, 0.5f});
    render->FillRectangle(nullptr, nullptr, Panekit::wpPoint{20, 0}, Panekit::wpPoint{30, 10},
                          Panekit::wpColor{200, 0, 0, 0});
    render->FillRectangle(nullptr, nullptr, Panekit::wpPoint{40, 0}, Panekit::wpPoint{50, 10},
                          Panekit::wpColor{0, 255, 0, 255});
    EXPECT_EQ(pixel(5, 5), platform::rgb(100, 0, 100));
    EXPECT_EQ(pixel(25, 5), platform::rgb(0, 0, 200));
    EXPECT_EQ(pixel(45, 5), platform::rgb(0, 255, 0));
    render->DrawLine(nullptr, nullptr, Panekit::wpPoint{0, 20}, Panekit::wpPoint{99, 20}, 0, 1,
                     Panekit::wpColor{255, 255, 255, 0});
    EXPECT_EQ(pixel(50, 20), platform::rgb(255, 255, 255));

    // The box from 60 to 90 makes a circle with centre (75, 75) and radius 15. Its corner point
    // (61, 61) is about 19.8 away from the centre and so keeps the blue; (75, 60) is exactly at
    // the top of the outline.
    render->FillEllipse(nullptr, 60, 60, 90, 90, 1, Panekit::wpColor{255, 255, 0, 1},
                        Panekit::wpColor{0, 255, 0, 1});
    EXPECT_EQ(pixel(75, 75), platform::rgb(0, 255, 0));    // filled inside
    EXPECT_EQ(pixel(61, 61), platform::rgb(0, 0, 200));    // the box's corner is outside the ellipse
    EXPECT_EQ(pixel(75, 60), platform::rgb(255, 255, 0));  // the outline
}

// The two calls differ only in their last argument, and the text is empty, so any red at (70, 50)
// comes from the line.
TEST_F(PanekitTest, TextAlongPointsDrawsTheLineOnlyWhenAsked) {
    Panekit::IView* view = AttachedView("videoview", 4);
    view->Place(0, 0, 100, 100);
    Panekit::IWindowRender* render = view->GetRenderer(nullptr);
    const Panekit::wpPoint line[] = {{10, 50}, {90, 50}};
    const auto pixel = [view](int x, int y) {
        return Windows::rasterCopy(view->GetNativeWindow()).pixel(x, y);
    };
    render->DrawPolygonLabel(nullptr, 0, "", line, 2, 16, 255, 0, 0, 1, 1, 0);
    EXPECT_NE(pixel(70, 50), platform::rgb(255, 0, 0));
    render->DrawPolygonLabel(nullptr, 0, "", line, 2, 16, 255, 0, 0, 1, 1, 1);
    EXPECT_EQ(pixel(70, 50), platform::rgb(255, 0, 0));
}

// The drawing operations over a 320 x 180 window, each from a black window: what it colours and
// what it leaves.
// A label hangs from its first point at its size while it fits; where it would run past the right
// edge it ends there, above the point when there is room; a text too wide for the window takes
// whole font cells until it fits (the font's own at least); it is moved in from every edge.
TEST_F(PanekitTest, ALabelAlongPointsShowsWholeInsideItsWindow) {
    Panekit::IView* view = AttachedView("videoview", 4);
    view->Place(0, 0, 100, 100);
    Panekit::IWindowRender* render = view->GetRenderer(nullptr);
    // These two exports exist for tests and are looked up here and not in Panekit(). The log tells
    // where a text was placed as numbers, which pixels would show only roughly.
    const auto clearLog = Panekit().library.function<void (*)()>("PanekitTest_ClearCallLog");
    const auto callLog = Panekit().library.function<Panekit::Fn::TestCallLog>("PanekitTest_CallLog");
    ASSERT_NE(clearLog, nullptr);
    ASSERT_NE(callLog, nullptr);
    const auto drawn = [&] {
        // The first call, with no buffer, asks for the length, and the second fills a string of
        // that size. Only the first "Text.Drawn(" entry is taken, up to its line end. Without a
        // line end the count passed to substr is huge, and substr cuts it to the rest of the text.
        std::string text(static_cast<std::size_t>(callLog(nullptr, 0)), '\0');
        callLog(text.data(), static_cast<int>(text.size()));
        const std::size_t at = text.find("Text.Drawn(");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    struct Case {
        const char* text;
        Panekit::wpPoint first;
        int size;
        const char* expected;
    };
    // The font's cell is 6 x 8 pixels, so "Gate" at 16 is 4 * 12 = 48 wide. From x 80 it would end
    // at 128, so it is set to end at 100 and begins at 52; above the point means its bottom lies 5
    // higher, 90 - 5 = 85. At y 10 there is no room above and it stays at 10. "Entrance" at 20
    // would be 120 wide, so it drops to 16: 96 wide from 4, with its top at 30 - 5 - 16 = 9.
    const Case cases[] = {
        {"Gate", {10, 10}, 16, R"(Text.Drawn("Gate", 10 10, 58 26, clip 0 0 100 100))"},
        {"Gate", {80, 90}, 16, R"(Text.Drawn("Gate", 52 69, 100 85, clip 0 0 100 100))"},
        {"Gate", {80, 10}, 16, R"(Text.Drawn("Gate", 52 10, 100 26, clip 0 0 100 100))"},
        {"Gate", {40, 95}, 16, R"(Text.Drawn("Gate", 40 84, 88 100, clip 0 0 100 100))"},
        {"Gate", {-20, -5}, 16, R"(Text.Drawn("Gate", 0 0, 48 16, clip 0 0 100 100))"},
        {"DetectRegion", {60, 40}, 16, R"(Text.Drawn("DetectRegion", 28 27, 100 35, clip 0 0 100 100))"},
        {"Gate", {10, 10}, 20, R"(Text.Drawn("Gate", 10 10, 70 30, clip 0 0 100 100))"},
        {"Entrance", {10, 30}, 20, R"(Text.Drawn("Entrance", 4 9, 100 25, clip 0 0 100 100))"},
        {"EntranceGate", {10, 10}, 20, R"(Text.Drawn("EntranceGate", 10 10, 82 18, clip 0 0 100 100))"},
        {"AVeryLongLabelName",
         {50, 50},
         16,
         R"(Text.Drawn("AVeryLongLabelName", 0 37, 108 45, clip 0 0 100 100))"},
        {"ab", {50, 50}, 4, R"(Text.Drawn("ab", 50 50, 56 54, clip 0 0 100 100))"},
    };
    // The longest name needs 18 * 6 = 108 pixels even at the smallest cell. It is not shrunk
    // further but begins at 0 and runs 8 pixels beyond the clip, so the start of the name stays
    // readable.
    for (const Case& c : cases) {
        // The log keeps growing from call to call, and the lookup takes the first entry, so an
        // uncleared log would return the text of the case before.
        clearLog();
        const Panekit::wpPoint points[] = {c.first, {c.first.x + 10, c.first.y}};
        render->DrawPolygonLabel(nullptr, 0, c.text, points, 2, c.size, 255, 0, 0, 1, 1, 0);
        EXPECT_EQ(drawn(), c.expected)
            << c.text << " at " << c.first.x << ", " << c.first.y << " in " << c.size;
    }
}

TEST_F(PanekitTest, DrawingOperationsLandAtTheirPixelsWithinTheClip) {
    using Panekit::wpColor;
    using Panekit::wpPoint;
    Panekit::IView* view = DrawingView();
    Panekit::IWindowRender* render = view->GetRenderer(nullptr);
    ASSERT_NE(render, nullptr);
    const wpRect whole{0, 0, 320, 180};
    const wpColor red{255, 0, 0, 1};
    const wpColor blue{0, 0, 255, 1};
    const platform::ColorRef kRed = platform::rgb(255, 0, 0);
    const platform::ColorRef kBlue = platform::rgb(0, 0, 255);
    const platform::ColorRef kBlack = platform::rgb(0, 0, 0);
    struct Pixel {
        int x;
        int y;
        platform::ColorRef colour;
    };
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<Pixel> pixels;
    };
    // A clip's right edge is outside it: with right 60, column 59 is coloured and column 60 is
    // not.
    const wpRect leftPart{0, 0, 60, 180};
    // The black points are chosen next to the edges. For the sector, (132, 62) and (120, 90) lie
    // about 40 from the centre, on the part of the circle that an arc drawn the wrong way round
    // would colour, while (194, 110) is on the right part. The box's pen of width 3 is centred on
    // its edge at 100 and covers columns 99 to 101.
    const Case cases[] = {
        {"a red line of width 2 colours rows 10 and 11 from x 10 to 100",
         [&] { render->DrawLine(nullptr, &whole, wpPoint{10, 10}, wpPoint{100, 10}, 0, 2, red); },
         {{10, 10, kRed}, {100, 10, kRed}, {55, 11, kRed}, {100, 11, kRed}, {55, 9, kBlack}, {55, 12, kBlack},
          {9, 10, kBlack}, {101, 10, kBlack}}},
        {"nothing beyond the clip",
         [&] { render->DrawLine(nullptr, &leftPart, wpPoint{10, 10}, wpPoint{100, 10}, 0, 2, red); },
         {{59, 10, kRed}, {60, 10, kBlack}, {100, 11, kBlack}}},
        {"a filled rectangle leaves its right and bottom edges",
         [&] { render->FillRectangle(nullptr, &whole, wpPoint{20, 30}, wpPoint{40, 50}, blue); },
         {{20, 30, kBlue}, {39, 49, kBlue}, {40, 40, kBlack}, {30, 50, kBlack}}},
        {"an outlined rectangle goes through both corners and leaves the inside",
         [&] { render->DrawRectangle(nullptr, &whole, wpPoint{20, 30}, wpPoint{40, 50}, 0, 1, red); },
         {{20, 40, kRed}, {30, 30, kRed}, {40, 40, kRed}, {30, 50, kRed}, {30, 40, kBlack}}},
        {"a pie of sweep 90 from 0 fills the quadrant below right of its centre",
         [&] { render->FillPie(nullptr, wpPoint{160, 90}, 0, 90, 40, blue); },
         {{170, 100, kBlue}, {195, 91, kBlue}, {161, 128, kBlue}, {201, 91, kBlack}, {150, 100, kBlack},
          {170, 80, kBlack}, {150, 80, kBlack}}},
        {"a sector outline: both radii and the arc clockwise between them",
         [&] { render->DrawSector(nullptr, wpPoint{160, 90}, wpPoint{200, 90}, wpPoint{160, 130}, 40, 1, red); },
         {{180, 90, kRed}, {160, 110, kRed}, {194, 110, kRed}, {170, 100, kBlack}, {132, 62, kBlack},
          {120, 90, kBlack}}},
        {"a box outline of width 3",
         [&] { render->DrawBox(nullptr, 100, 100, 140, 140, 3, red); },
         {{99, 120, kRed}, {101, 120, kRed}, {98, 120, kBlack}, {120, 120, kBlack}}},
    };
    for (const Case& c : cases) {
        // Each case begins on black, so a pixel coloured by an earlier case cannot pass for this
        // one's.
        render->FillRectangle(nullptr, &whole, wpPoint{0, 0}, wpPoint{320, 180}, wpColor{0, 0, 0, 1});
        c.draw();
        const platform::Raster raster = Windows::rasterCopy(view->GetNativeWindow());
        for (const Pixel& p : c.pixels) {
            EXPECT_EQ(raster.pixel(p.x, p.y), p.colour) << c.name << " at " << p.x << "," << p.y;
        }
    }

    // Alpha 0.5 over black blends half; the colour read back is what lies there.
    render->FillRectangle(nullptr, &whole, wpPoint{0, 0}, wpPoint{320, 180}, wpColor{0, 0, 0, 1});
    // White at 0.5 over black is 127.5, which may be rounded either way, hence the tolerance of 1.
    // The same holds for the pie: red 200 at 0.5 gives 100.
    render->FillRectangle(nullptr, &whole, wpPoint{0, 0}, wpPoint{10, 10}, wpColor{255, 255, 255, 0.5f});
    render->FillPie(nullptr, wpPoint{260, 90}, 0, 360, 20, wpColor{200, 0, 0, 0.5f});
    render->DrawLine(nullptr, &whole, wpPoint{0, 20}, wpPoint{50, 20}, 0, 4, wpColor{200, 0, 0, 0.5f});
    const platform::Raster half = Windows::rasterCopy(view->GetNativeWindow());
    EXPECT_NEAR(platform::redOf(half.pixel(5, 5)), 128, 1);
    EXPECT_NEAR(platform::redOf(half.pixel(260, 90)), 100, 1) << "a pie blends as a fill";
    EXPECT_NEAR(platform::redOf(half.pixel(270, 95)), 100, 1);
    EXPECT_EQ(platform::redOf(half.pixel(25, 20)), 200) << "a line is drawn opaque";
    EXPECT_EQ(platform::redOf(half.pixel(25, 21)), 200);
    const wpColor read = render->GetColorAt(nullptr, &whole, wpPoint{5, 5});
    EXPECT_NEAR(read.red, 128, 1);
    EXPECT_FLOAT_EQ(read.alpha, 1.0f);
    // The point (5, 5) is outside this clip. GetColorAt answers with alpha 0 then, which is how a
    // caller tells "no colour" from black, read with alpha 1.
    const wpRect corner{100, 100, 120, 120};
    EXPECT_FLOAT_EQ(render->GetColorAt(nullptr, &corner, wpPoint{5, 5}).alpha, 0.0f) << "outside the clip";
}

// A 24-bit bitmap file of width x 2 pixels: the left half `left`, the right half `right` (B, G, R).
void WriteTwoColourBitmap(const std::string& path, int width, std::vector<unsigned char> left,
                          std::vector<unsigned char> right) {
    // Rows of a bitmap file are padded to a multiple of 4 bytes: width 4 needs 12 and stays 12,
    // while width 5 needs 15 and gets 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    // The 54 bytes of headers and the row padding start as zeros, so just the header fields that
    // must differ from zero are set below.
    std::vector<unsigned char> bytes(54 + static_cast<size_t>(stride) * 2, 0);
    // Writes the lowest byte first, as the format wants, whatever the byte order of the machine.
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height means that rows are stored from the bottom up. Both rows are alike here,
    // so a reader's handling of the order does not affect the tests that use this file.
    put32(22, 2);
    bytes[26] = 1;
    bytes[28] = 24;
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < width; ++x) {
            const std::vector<unsigned char>& colour = x < width / 2 ? left : right;
            std::copy(colour.begin(), colour.end(), bytes.begin() + 54 + row * stride + x * 3);
        }
    }
    // The stream is a temporary that is destroyed at the end of the statement. That flushes and
    // closes the file, so a caller can read it as soon as this function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Op 21 reads bitmap files too, scales the picture to the rectangle, and reads a file again once it
// was written anew (a snapshot taken again under its name).
// Operation 22: a point of the view's own pixels in its parent's coordinates, wherever the view lies.
TEST_F(PanekitTest, APointOfAViewMapsIntoItsParentByTheViewsPlace) {
    Panekit::IView* view = AttachedView("videoview", 5);
    view->Place(345, 18, 270, 220);
    // The view's place is added to the point: 345 + 10 = 355 and 18 + 20 = 38. After the move it
    // is 25 + 10 = 35 and 258 + 20 = 278, so the mapping follows the current place and not the
    // first one.
    const Panekit::IntPair mapped = view->MapPointToParent(Panekit::IntPair{10, 20});
    EXPECT_EQ(mapped.first, 355);
    EXPECT_EQ(mapped.second, 38);
    view->Place(25, 258, 270, 220);
    EXPECT_EQ(view->MapPointToParent(Panekit::IntPair{10, 20}).first, 35);
    EXPECT_EQ(view->MapPointToParent(Panekit::IntPair{10, 20}).second, 278);
}

// Coordinates, widths and radii far beyond the canvas (as a page may send): each operation walks
// only the pixels within its clip, so it ends at once, and what falls in the canvas is drawn.
TEST_F(PanekitTest, FarCoordinatesWidthsAndRadiiDrawOnlyWhatLiesInTheCanvas) {
    using Panekit::wpColor;
    using Panekit::wpPoint;
    Panekit::IView* view = DrawingView();
    Panekit::IWindowRender* render = view->GetRenderer(nullptr);
    ASSERT_NE(render, nullptr);
    const wpRect whole{0, 0, 320, 180};
    const wpColor red{255, 0, 0, 1};
    const platform::ColorRef kRed = platform::rgb(255, 0, 0);
    const platform::ColorRef kBlack = platform::rgb(0, 0, 0);
    // Just below the largest 32-bit int, 2147483647, so the value itself would still fit one while
    // a sum such as 90 + 2 * kFar would not. Floats of this size are 128 apart, so small offsets
    // added to it are rounded away in part.
    constexpr float kFar = 2e9f;
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<std::pair<int, int>> red;
        std::vector<std::pair<int, int>> black;
    };
    // For the ellipse the rounding of 160 - kFar shifts the centre by some pixels sideways, which
    // does not matter: with such a radius the arc drops by far less than a pixel across the
    // canvas, so its top is a straight line on row 90. The points at rows 60 and 120 check that
    // only the outline is drawn.
    const Case cases[] = {
        {"a line from far left to far right crosses the canvas on its row",
         [&] {
             render->DrawLine(nullptr, &whole, wpPoint{-kFar, 50}, wpPoint{kFar, 50}, 0, 1, red);
         },
         {{0, 50}, {160, 50}, {319, 50}},
         {{160, 49}, {160, 51}}},
        {"a pen two billion pixels wide covers the canvas",
         [&] {
             render->DrawLine(nullptr, &whole, wpPoint{10, 90}, wpPoint{300, 90}, 0, kFar, red);
         },
         {{10, 0}, {300, 179}, {150, 90}},
         {}},
        {"a wide pen is held to the clip",
         [&] {
             // The pen alone would cover the canvas, so the border between columns 59 and 60 is
             // the clip's doing.
             const wpRect part{0, 0, 60, 180};
             render->DrawLine(nullptr, &part, wpPoint{10, 90}, wpPoint{300, 90}, 0, kFar, red);
         },
         {{10, 0}, {59, 179}},
         {{60, 90}, {300, 90}}},
        {"a line that misses the canvas draws nothing",
         [&] {
             // A vertical line far to the left of the canvas; its width of 5 does not bring it any
             // nearer.
             render->DrawLine(nullptr, &whole, wpPoint{-kFar, -kFar}, wpPoint{-kFar, kFar}, 0, 5, red);
         },
         {},
         {{0, 0}, {0, 90}}},
        {"a rectangle around the whole canvas leaves it",
         [&] {
             render->DrawRectangle(nullptr, &whole, wpPoint{-kFar, -kFar}, wpPoint{kFar, kFar}, 0, 3, red);
         },
         {},
         {{0, 0}, {160, 90}, {319, 179}}},
        {"a box with a pen two billion wide covers the canvas",
         [&] { render->DrawBox(nullptr, 100, 100, 140, 140, kFar, red); },
         {{0, 0}, {319, 179}},
         {}},
        {"a cross marker of size two billion crosses the canvas",
         [&] {
             render->DrawPointMark(nullptr, wpPoint{160, 90}, 2000000000, 1, red, 0);
         },
         {{0, 90}, {319, 90}, {160, 0}, {160, 179}},
         {{100, 50}}},
        {"an ellipse of radius two billion whose top lies on row 90",
         [&] { render->DrawEllipse(nullptr, 160 - kFar, 90, 160 + kFar, 90 + 2 * kFar, 1, red); },
         {{160, 90}},
         {{160, 60}, {160, 120}}},
        {"a pie of radius two billion fills the canvas",
         [&] {
             render->FillPie(nullptr, wpPoint{160, 90}, 0, 360, kFar, red);
         },
         {{0, 0}, {319, 179}},
         {}},
        {"a filled rectangle from far to far fills the canvas",
         [&] {
             render->FillRectangle(nullptr, &whole, wpPoint{-kFar, -kFar}, wpPoint{kFar, kFar}, red);
         },
         {{0, 0}, {319, 179}},
         {}},
    };
    for (const Case& c : cases) {
        render->FillRectangle(nullptr, &whole, wpPoint{0, 0}, wpPoint{320, 180}, wpColor{0, 0, 0, 1});
        c.draw();
        const platform::Raster raster = Windows::rasterCopy(view->GetNativeWindow());
        // Either list may be empty: a case that fills the canvas has no black points, and one that
        // misses it has no red ones.
        for (const auto& [x, y] : c.red) {
            EXPECT_EQ(raster.pixel(x, y), kRed) << c.name << " at " << x << "," << y;
        }
        for (const auto& [x, y] : c.black) {
            EXPECT_EQ(raster.pixel(x, y), kBlack) << c.name << " at " << x << "," << y;
        }
    }
}

// Runs one path through four states: a 4 x 2 picture, a rewritten 8 x 2 one, a file that only
// starts like a bitmap, and no file. The path stays the same throughout, so a picture kept from an
// earlier read would show up as a wrong colour or a wrong success.
TEST_F(PanekitTest, PictureFilesAreScaledIntoTheirRectangleAndReadAgainWhenRewritten) {
    Panekit::IView* view = AttachedView("videoview", 8);
    view->Place(0, 0, 200, 100);
    Panekit::IWindowRender* render = view->GetRenderer(nullptr);
    ASSERT_NE(render, nullptr);
    const platform::RunFolder own("panekit-picture");
    const std::string folder = own.Path().string();
    const std::string path = folder + "/snapshot.bmp";
    WriteTwoColourBitmap(path, 4, {0, 0, 255}, {255, 0, 0});
    int width = 0;
    int height = 0;
    ASSERT_TRUE(render->GetImageSize(path.c_str(), &width, &height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    // The numbers are two corners, not a corner and a size: columns 20 to 179 are drawn and 180 is
    // left. Four picture pixels over 160 columns are 40 columns each, so the right half begins at
    // 20 + 2 * 40 = 100.
    ASSERT_TRUE(render->DrawImageFile(nullptr, path.c_str(), 20, 10, 180, 90, 0, 0));
    platform::Raster raster = Windows::rasterCopy(view->GetNativeWindow());
    EXPECT_EQ(raster.pixel(20, 10), platform::rgb(255, 0, 0)) << "the left half, red";
    EXPECT_EQ(raster.pixel(99, 89), platform::rgb(255, 0, 0));
    EXPECT_EQ(raster.pixel(100, 50), platform::rgb(0, 0, 255)) << "the right half, blue, from the middle";
    EXPECT_EQ(raster.pixel(179, 89), platform::rgb(0, 0, 255));
    EXPECT_EQ(raster.pixel(180, 50), platform::rgb(0, 0, 0)) << "nothing past the rectangle";
    EXPECT_EQ(raster.pixel(19, 50), platform::rgb(0, 0, 0));

    // From a source corner on: that part at the same scale, as far as the picture goes.
    const wpRect whole{0, 0, 200, 100};
    // Clears what the first drawing left, since the next one is expected to cover only half of the
    // view.
    render->FillRectangle(nullptr, &whole, Panekit::wpPoint{0, 0}, Panekit::wpPoint{200, 100},
                          Panekit::wpColor{0, 0, 0, 1});
    // The source begins at column 2 but the scale is still that of the whole picture, 200 / 4 = 50
    // columns for each pixel. The two remaining pixels cover columns 0 to 99, and from 100 on the
    // view keeps its black.
    ASSERT_TRUE(render->DrawImageFile(nullptr, path.c_str(), 0, 0, 200, 100, 2, 0));
    raster = Windows::rasterCopy(view->GetNativeWindow());
    EXPECT_EQ(raster.pixel(0, 0), platform::rgb(0, 0, 255));
    EXPECT_EQ(raster.pixel(99, 99), platform::rgb(0, 0, 255));
    EXPECT_EQ(raster.pixel(100, 50), platform::rgb(0, 0, 0));

    // All green and twice as wide. At (150, 50) the old picture would be blue, so green proves
    // that the file was read again.
    WriteTwoColourBitmap(path, 8, {0, 255, 0}, {0, 255, 0});
    ASSERT_TRUE(render->DrawImageFile(nullptr, path.c_str(), 0, 0, 200, 100, 0, 0));
    raster = Windows::rasterCopy(view->GetNativeWindow());
    EXPECT_EQ(raster.pixel(150, 50), platform::rgb(0, 255, 0)) << "the rewritten file, not the one read before";

    // The signature is right and the rest is not, so the file has to be refused for its header.
    // The earlier good reads of this path must not stand in for it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "BM not a bitmap";
    EXPECT_FALSE(render->DrawImageFile(nullptr, path.c_str(), 0, 0, 200, 100, 0, 0));
    std::remove(path.c_str());
    EXPECT_FALSE(render->GetImageSize(path.c_str(), &width, &height)) << "a removed file is no picture";
}

// Texts are the bitmap font at the pen's size; what op 8 measures is what op 10 covers, and the
// angle 346 makes the point a text's bottom left and turns it into a 30-degree rise.
TEST_F(PanekitTest, TextsAreMeasuredAsTheyAreDrawnAtThePenSizeAndSlanted) {
    Panekit::IView* view = AttachedView("videoview", 6);
    view->Place(0, 0, 320, 180);
    Panekit::IWindowRender* render = view->GetRenderer(nullptr);
    const wpRect whole{0, 0, 320, 180};
    // Starts inside out, so the first coloured pixel sets all four sides. If nothing was drawn,
    // right and bottom stay -1 and the checks below fail.
    struct Extent {
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    };
    // Draws the text on a cleared view at (40, 50) and returns the box around the pixels that are
    // not black.
    const auto drawn = [&](int angle, float size) {
        render->FillRectangle(nullptr, &whole, Panekit::wpPoint{0, 0}, Panekit::wpPoint{320, 180},
                              Panekit::wpColor{0, 0, 0, 1});
        Panekit::wpPen pen{255, 255, 255, 1, size, "Tahoma"};
        render->DrawTextAt(nullptr, Panekit::wpPoint{40, 50}, &pen, "MMMM", angle, 1);
        const platform::Raster raster = Windows::rasterCopy(view->GetNativeWindow());
        Extent e;
        for (int y = 0; y < 180; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (raster.pixel(x, y) != platform::rgb(0, 0, 0)) {
                    e.left = std::min(e.left, x);
                    e.right = std::max(e.right, x);
                    e.top = std::min(e.top, y);
                    e.bottom = std::max(e.bottom, y);
                }
            }
        }
        return e;
    };
    for (float size : {0.0f, 8.0f, 12.0f, 16.0f, 24.0f}) {
        Panekit::wpPen pen{255, 255, 255, 1, size, "Tahoma"};
        float width = 0;
        float height = 0;
        ASSERT_TRUE(render->MeasureText(nullptr, &whole, &pen, "MMMM", &width, &height));
        // A pen size of 0 means the font's own height of 8. Four cells of 6 x 8 make 24 x 8; at
        // size 12 the scale is 1.5 and the box 36 x 12, at 24 it is 72 x 24.
        const float scale = size > 0 ? size / 8 : 1;
        EXPECT_FLOAT_EQ(height, std::round(8 * scale)) << size;
        EXPECT_FLOAT_EQ(width, std::round(24 * scale)) << size;
        const Extent e = drawn(0, size);
        EXPECT_EQ(e.left, 40) << size;
        EXPECT_EQ(e.top, 50) << size;
        // The last cell's blank column and the blank row are inside the measured box.
        EXPECT_LT(e.right, 40 + width) << size;
        // At size 16 the box is 48 wide, so the last coloured column must lie from 84 to 87: the
        // cell's blank column, 2 pixels wide at this scale, may be missing but no more of the
        // letter.
        EXPECT_GE(e.right, 40 + width - 2 * scale) << size;
        EXPECT_LT(e.bottom, 50 + height) << size;
    }
    // Slanted, the point (40, 50) is the text's bottom left and the 48 by 16 pixels rise by 30
    // degrees: the baseline ends 41.6 right and 24 up, the top edge 13.9 higher and 8 further left.
    const Extent slanted = drawn(346, 16);
    EXPECT_LT(slanted.bottom, 50) << "nothing hangs below the point";
    EXPECT_GE(slanted.bottom, 46) << "the first letter stands on it";
    EXPECT_GE(slanted.left, 40 - 8 - 1);
    EXPECT_LT(slanted.left, 40) << "the upper rows lean left";
    EXPECT_LE(slanted.right, 40 + 42);
    EXPECT_GE(slanted.right, 40 + 42 - 8) << "the whole text is drawn";
    EXPECT_GE(slanted.top, 50 - 24 - 14 - 1);
    EXPECT_LE(slanted.top, 50 - 24 - 14 + 4) << "it rises to the right";
}

// Off-screen images take bitmaps, legend boxes and lines and are saved as 24-bit bitmap files;
// a file surface draws texts onto a bitmap file.
TEST_F(PanekitTest, OffScreenImagesAndFileSurfacesWriteBitmapFiles) {
    Panekit::IView* view = AttachedView("videoview", 7);
    view->Place(0, 0, 100, 100);
    Panekit::IWindowRender* render = view->GetRenderer(nullptr);
    std::shared_ptr<Panekit::IVirtualImage> image;
    ASSERT_TRUE(render->CreateVirtualImage(&image, 40, 30));
    // Two rows of four pixels as a bitmap holds them: bottom row blue, top row green.
    std::vector<unsigned char> rows;
    // Pixels are blue, green, red, and the first row is the bottom one. Four pixels take 12 bytes,
    // already a multiple of 4, so the rows need no padding.
    for (int i = 0; i < 4; ++i) {
        rows.insert(rows.end(), {255, 0, 0});
    }
    for (int i = 0; i < 4; ++i) {
        rows.insert(rows.end(), {0, 255, 0});
    }
    EXPECT_FALSE(image->DrawBitmap(rows.data(), 4, 2, 16, 0, wpRect{0, 0, 40, 30})) << "24 or 32 bits only";
    // Stretched from 4 x 2 to 40 x 30, each picture row covers 15 image rows: green 0 to 14 and
    // blue 15 to 29. The line drawn on row 20 therefore lies over blue.
    ASSERT_TRUE(image->DrawBitmap(rows.data(), 4, 2, 24, 0, wpRect{0, 0, 40, 30}));
    image->FillLegendBox(wpRect{30, 0, 40, 30});
    image->DrawLine(Panekit::wpPoint{0, 20}, Panekit::wpPoint{20, 20}, 0, 1, Panekit::wpColor{255, 0, 0, 1});
    const platform::RunFolder own("panekit-bitmap");
    const std::string folder = own.Path().string();
    const std::string path = folder + "/image.bmp";
    ASSERT_TRUE(image->SaveToFile(path.c_str(), 40, 30));
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A row of 40 pixels takes 120 bytes without padding, so the file is 54 + 3600 = 3654 bytes
    // long. The offsets computed below rely on that.
    ASSERT_EQ(bytes.size(), 54u + 40 * 3 * 30);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[28], 24) << "bits per pixel";
    // Bottom-up: the file's first row is the image's bottom row (blue), its last the top (green).
    const auto at = [&](int x, int yFromTop) {
        // Turns a row counted from the top into the file's order: row 29 is at offset 54 and row 0
        // at 54 + 29 * 120 = 3534. The three bytes are returned in reverse, as red, green, blue.
        const std::size_t offset = 54 + static_cast<std::size_t>(29 - yFromTop) * 120 + x * 3;
        return std::vector<int>{bytes[offset + 2], bytes[offset + 1], bytes[offset]};
    };
    EXPECT_EQ(at(5, 29), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(5, 0), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(at(5, 20), (std::vector<int>{255, 0, 0})) << "the line";
    EXPECT_GT(at(35, 0)[0], 200) << "the legend is hot at the top";
    EXPECT_GT(at(35, 29)[2], 150) << "and cold at the bottom";

    std::shared_ptr<Panekit::IFileSurface> surface;
    // Folder and name are simply joined, so one of them has to bring the slash: here the folder
    // does, and for the missing file below the name does.
    ASSERT_TRUE(render->CreateFileSurface(nullptr, &surface, (folder + "/").c_str(), "image.bmp", 40, 30));
    ASSERT_TRUE(surface->Open());
    Panekit::wpPen pen{255, 255, 255, 255.0f, 8, "Tahoma"};
    surface->DrawText("7", Panekit::wpPoint{2, 2}, &pen);
    ASSERT_TRUE(surface->Close());
    EXPECT_FALSE(surface->Close()) << "closed already";
    // Read only after Close, when the surface has written its text to the file. The size must be
    // unchanged, since a text alters pixels and not the picture's dimensions.
    std::ifstream again(path, std::ios::binary);
    const std::vector<unsigned char> texted((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    ASSERT_EQ(texted.size(), bytes.size());
    EXPECT_NE(texted, bytes) << "the text is in the file";
    std::shared_ptr<Panekit::IFileSurface> missing;
    // Creating a surface does not look for the file, so this succeeds, and the missing file is
    // noticed in Open.
    ASSERT_TRUE(render->CreateFileSurface(nullptr, &missing, folder.c_str(), "/none.bmp", 40, 30));
    EXPECT_FALSE(missing->Open());
    std::remove(path.c_str());
}

// An image element given a bitmap lies over what others draw into its view (a video picture);
// an empty picture clears it, a file that is no bitmap leaves it.
TEST_F(PanekitTest, ImageElementBitmapsLieOverTheVideoAndClear) {
    Panekit::IView* video = AttachedView("videoview", 8);
    video->Place(0, 0, 120, 60);
    Panekit::IElement* image = video->CreateElement("ImageShape");
    ASSERT_NE(image, nullptr);
    image->Place(0, 0, 60, 30);
    std::vector<unsigned char> rows(4 * 3 * 2);
    for (std::size_t i = 0; i < rows.size(); i += 3) {
        rows[i + 1] = 200;  // green
    }
    // The rows are tightly packed, 4 * 3 bytes each, and all of one green, so neither row order
    // nor scaling affects the colour that is checked.
    ASSERT_TRUE(image->SetPicture(rows.data(), 4, 2, 24, ".bmp", video->GetNativeWindow()));
    video->Redraw(true);
    // Plays the part of the next video frame: the view's raster becomes blue all over, and what is
    // still another colour on the composed screen comes from a layer above it.
    const auto videoPainted = [&] {
        Windows::withRaster(video->GetNativeWindow(), [](platform::Raster& r) { r.fill(platform::rgb(0, 0, 200)); });
        return platform::Screen::compose();
    };
    platform::Raster screen = videoPainted();
    EXPECT_EQ(screen.pixel(100 + 10, 50 + 10), platform::rgb(0, 200, 0)) << "the picture over the video";
    EXPECT_EQ(screen.pixel(100 + 90, 50 + 40), platform::rgb(0, 0, 200)) << "the video beside it";

    const platform::RunFolder own("panekit-element");
    const std::string folder = own.Path().string();
    const std::string notBitmap = folder + "/text.bmp";
    std::ofstream(notBitmap) << "no picture";
    // The refusal must not empty the element. The redraw that follows would show the loss if the
    // old picture had been dropped before the file was checked.
    EXPECT_FALSE(image->LoadBitmapFile(notBitmap.c_str(), 1));
    video->Redraw(true);
    EXPECT_EQ(videoPainted().pixel(110, 60), platform::rgb(0, 200, 0)) << "the picture it had stays";

    // Null with zero sizes is a valid request to clear, and so returns true, unlike the file that
    // cannot be read.
    ASSERT_TRUE(image->SetPicture(nullptr, 0, 0, 0, ".bmp", nullptr));
    video->Redraw(true);
    EXPECT_EQ(videoPainted().pixel(110, 60), platform::rgb(0, 0, 200)) << "cleared";
    std::remove(notBitmap.c_str());
}

// The layer an image element lies in is made by the thread that paints; when that thread has
// ended (and its windows with it) the next paint makes the layer again.
TEST_F(PanekitTest, ImageElementsShowAfterTheThreadThatFirstPaintedThemEnded) {
    Panekit::IView* video = AttachedView("videoview", 10);
    video->Place(0, 0, 120, 60);
    Panekit::IElement* image = video->CreateElement("ImageShape");
    ASSERT_NE(image, nullptr);
    image->Place(0, 0, 60, 30);
    std::vector<unsigned char> rows(4 * 3 * 2);
    for (std::size_t i = 0; i < rows.size(); i += 3) {
        rows[i + 1] = 200;  // green
    }
    ASSERT_TRUE(image->SetPicture(rows.data(), 4, 2, 24, ".bmp", video->GetNativeWindow()));
    // The join ensures that the thread has ended before the second picture is set, so the next
    // redraw meets whatever it left behind.
    std::thread([video] { video->Redraw(true); }).join();
    // Changes the picture from green to red. Green on the screen would mean that an old layer was
    // still shown, and blue that there was no layer at all.
    for (std::size_t i = 0; i < rows.size(); i += 3) {
        rows[i + 1] = 0;
        rows[i + 2] = 200;  // red
    }
    ASSERT_TRUE(image->SetPicture(rows.data(), 4, 2, 24, ".bmp", video->GetNativeWindow()));
    video->Redraw(true);
    Windows::withRaster(video->GetNativeWindow(), [](platform::Raster& r) { r.fill(platform::rgb(0, 0, 200)); });
    const platform::Raster screen = platform::Screen::compose();
    EXPECT_EQ(screen.pixel(100 + 10, 50 + 10), platform::rgb(200, 0, 0)) << "the new picture over the video";
    EXPECT_EQ(screen.pixel(100 + 90, 50 + 40), platform::rgb(0, 0, 200)) << "the video beside it";
}

// A transparent view leaves out its key colour (mode 1) or lies over at its alpha (mode 2).
TEST_F(PanekitTest, TransparentViewsKeyOutAColourOrBlendByAlpha) {
    Panekit::IView* video = AttachedView("videoview", 9);
    video->Place(0, 0, 100, 50);
    Windows::withRaster(video->GetNativeWindow(), [](platform::Raster& r) { r.fill(platform::rgb(0, 0, 200)); });
    Panekit::IView* trans = Panekit().createTransView();
    views_.push_back(trans);
    ASSERT_TRUE(trans->GetLayoutItem()->Attach(video->GetLayoutItem(), 4, 9));
    trans->FollowParent();
    // Fills the left half with the key colour and the right half with another one, so a single
    // picture shows both what is left out and what is kept. It draws through the context it is
    // given, the one for the paint in progress.
    struct Painter {
        Panekit::IView* view;
        bool Draw(int, HDC dc) {
            const wpRect whole{0, 0, 100, 50};
            Panekit::IWindowRender* render = view->GetRenderer(dc);
            render->FillRectangle(dc, &whole, Panekit::wpPoint{0, 0}, Panekit::wpPoint{50, 50},
                                  Panekit::wpColor{255, 0, 255, 1});
            render->FillRectangle(dc, &whole, Panekit::wpPoint{50, 0}, Panekit::wpPoint{100, 50},
                                  Panekit::wpColor{200, 200, 0, 1});
            return true;
        }
    } painter{trans};
    trans->SetDrawHandler(Panekit::DrawHandler(&painter, &Painter::Draw));
    // Red and blue are equal in this key, so the test does not depend on the order in which a
    // colour's bytes are packed.
    ASSERT_TRUE(trans->SetTransparency(1, 0xFF00FF, 255));
    trans->Redraw(true);
    platform::Raster screen = platform::Screen::compose();
    EXPECT_EQ(screen.pixel(100 + 10, 50 + 10), platform::rgb(0, 0, 200)) << "the key colour is left out";
    EXPECT_EQ(screen.pixel(100 + 60, 50 + 10), platform::rgb(200, 200, 0));
    // Alpha 128 of 255 gives red 200 * 128 / 255, about 100, and leaves of the video's blue 200 *
    // 127 / 255, also about 100. The tolerance of 2 allows for rounding.
    ASSERT_TRUE(trans->SetTransparency(2, 0, 128));
    trans->Redraw(true);
    screen = platform::Screen::compose();
    EXPECT_NEAR(platform::redOf(screen.pixel(100 + 60, 50 + 10)), 100, 2) << "half over the video";
    EXPECT_NEAR(platform::blueOf(screen.pixel(100 + 60, 50 + 10)), 100, 2);
    EXPECT_FALSE(trans->SetTransparency(3, 0, 0));
    // Once the view is hidden, the video beneath it shows again and IsWindowShown is false for its
    // window, while the main view's window is still shown.
    trans->ShowView(false);
    EXPECT_EQ(platform::Screen::compose().pixel(100 + 60, 50 + 10), platform::rgb(0, 0, 200)) << "hidden";
    EXPECT_TRUE(mainView_->IsWindowShown(mainView_->GetShownWindow()));
    EXPECT_FALSE(mainView_->IsWindowShown(trans->GetNativeWindow()));
    EXPECT_FALSE(mainView_->IsFullScreen());
}

}  // namespace

namespace {

// The play library draws the fisheye second region straight into an "ofplayview": a repaint of
// the view (a placement, the node's refresh) leaves that picture, where a plain view is cleared.
TEST_F(PanekitTest, APlayViewKeepsWhatThePlayLibraryDrewOverARepaint) {
    Panekit::IView* video = AttachedView("videoview", 2);
    video->Place(0, 0, 200, 150);
    // Both kinds go through the same steps, so the kind alone can account for the different
    // outcome. They share one place, but the copy is taken from each window's own raster, so the
    // second view covering the first does no harm.
    for (const char* kind : {"ofplayview", "videoview"}) {
        Panekit::IView* view = Panekit().createView(kind);
        views_.push_back(view);
        ASSERT_TRUE(view->GetLayoutItem()->Attach(video->GetLayoutItem(), 4, -1));
        video->GetLayoutItem()->AddChild(view->GetLayoutItem());
        view->Place(40, 30, 60, 60);
        HWND window = view->GetNativeWindow();
        ASSERT_NE(window, nullptr) << kind;
        Windows::withRaster(window, [](platform::Raster& r) { r.fill(platform::rgb(0, 200, 0)); });
        view->Redraw(true);
        const bool kept = Windows::rasterCopy(window).pixel(30, 30) == platform::rgb(0, 200, 0);
        EXPECT_EQ(kept, std::string(kind) == "ofplayview") << kind;
    }
}

// A keyed map over a video, as the crowd map is: white, its key colour, with one hot cell. The
// view is keyed and made fully see-through in either order, and each change repaints it later;
// until that paint, what shows is its last picture, never the opaque background an erase of a
// plain window would give, so white stays see-through whichever setting came last.
TEST_F(PanekitTest, AKeyedViewStaysSeeThroughWhicheverTransparencyComesLast) {
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    const platform::ColorRef videoBlue = platform::rgb(0, 0, 200);
    const platform::ColorRef hot = platform::rgb(250, 30, 0);
    struct Order {
        const char* name;
        int firstMode;
        int lastMode;
    };
    const Order orders[] = {{"alpha, then the key", 2, 1}, {"the key, then alpha", 1, 2}};
    // Each order uses two identifiers, one for the video and one for its transparent view: 11 and
    // 12, then 13 and 14.
    int id = 11;
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        Panekit::IView* video = AttachedView("videoview", id);
        video->Place(0, 0, 100, 50);
        Windows::withRaster(video->GetNativeWindow(), [&](platform::Raster& r) { r.fill(videoBlue); });
        Panekit::IView* trans = Panekit().createTransView();
        views_.push_back(trans);
        ASSERT_TRUE(trans->GetLayoutItem()->Attach(video->GetLayoutItem(), 4, id + 1));
        id += 2;
        trans->FollowParent();
        Panekit::IElement* image = trans->CreateElement("ImageShape");
        ASSERT_NE(image, nullptr);
        image->Place(0, 0, 100, 50);
        image->Show(true);
        // 4 x 2 cells, bottom-up rows: the top-left cell hot, the others white.
        std::vector<unsigned char> rows(4 * 3 * 2, 0xFF);
        // Byte 12 begins the second stored row, the top one, as each row takes 4 * 3 bytes.
        // Stretched over 100 x 50, a cell is 25 x 25 pixels, so the hot one holds point (10, 10),
        // and (80, 40) falls into a white one.
        rows[12 + 0] = platform::blueOf(hot);
        rows[12 + 1] = platform::greenOf(hot);
        rows[12 + 2] = platform::redOf(hot);
        ASSERT_TRUE(image->SetPicture(rows.data(), 4, 2, 24, ".bmp", trans->GetNativeWindow()));
        // Keys the view and paints it once, so that it has a picture to show before the changes
        // under test begin.
        ASSERT_TRUE(trans->SetTransparency(1, kWhite, 0));
        trans->Redraw(true);
        const int hotX = 100 + 10, hotY = 50 + 10, emptyX = 100 + 80, emptyY = 50 + 40;
        ASSERT_EQ(platform::Screen::compose().pixel(hotX, hotY), hot) << "the hot cell over the video";
        // Alpha is 0 for both modes. In mode 1 it has no effect and the hot cell shows; in mode 2
        // it makes the whole view invisible. The white point must show the video in both, and so
        // never depends on the order.
        for (int mode : {order.firstMode, order.lastMode}) {
            ASSERT_TRUE(trans->SetTransparency(mode, kWhite, 0));
            EXPECT_EQ(platform::Screen::compose().pixel(emptyX, emptyY), videoBlue)
                << "before the repaint after mode " << mode;
            trans->Redraw(true);
            EXPECT_EQ(platform::Screen::compose().pixel(emptyX, emptyY), videoBlue)
                << "after the repaint in mode " << mode;
        }
        const platform::Raster screen = platform::Screen::compose();
        EXPECT_EQ(screen.pixel(hotX, hotY), order.lastMode == 1 ? hot : videoBlue) << "the last setting holds";
        // The views live on until TearDown, so they are hidden here to keep this round's windows
        // out of the screen composed in the next.
        trans->ShowView(false);
        video->ShowView(false);
    }
}

}  // namespace
