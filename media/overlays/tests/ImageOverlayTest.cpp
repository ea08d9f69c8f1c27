// Pictures laid over a window's video by the page: identifiers, placement on the grid, text and
// style, selection, dragging and resizing with the mouse, and the drawing pass that puts them in the
// window's raster.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "media/core/CPageWorker.h"
#include "media/core/tests/PageWorkerHold.h"
#include "media/overlays/CImageOverlapMgr.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;

// Pixels are compared with these for exact equality, so the pictures are filled with pure colours.
constexpr platform::ColorRef kRed = platform::rgb(255, 0, 0);
constexpr platform::ColorRef kBlue = platform::rgb(0, 0, 255);
constexpr platform::ColorRef kGreen = platform::rgb(0, 255, 0);

class ImageOverlayTest : public OverlayHost {
  protected:
    // With `pageWorker`, the page's worker reads the pictures and hands its results to the host's queue.
    explicit ImageOverlayTest(bool pageWorker = false) {
        folder_ = OverlayTesting::MakeTempFolder("pp-image-overlay");
        std::filesystem::create_directories(folder_ + "/Res");
        // The control finds "red" as Res/red.png below this folder. Folder and pictures are in
        // place before the control is created and started.
        fakes_.hostFolder = folder_;
        // 20 x 10 pictures: "red" and "blue", each with its "_active" picture in green.
        WritePicture("red", kRed);
        WritePicture("blue", kBlue);
        WritePicture("red_active", kGreen);
        WritePicture("blue_active", kGreen);
        if (pageWorker) {
            // Registered before the control. Without it pageWorker_ stays null and a "AddOneImage"
            // call returns the identifier directly.
            pageWorker_ = RegisterPageWorker();
        }
        control_ = new Avcore::CImageOverlapMgr(&context_);
        RegisterObject(control_);
        StartUp();
    }
    // Runs before the destructor of OverlayHost, so the worker is closed while the host still
    // exists. The folder is removed after that, when the worker has been told to stop.
    ~ImageOverlayTest() override {
        // Nothing is handed to the test's queue once it is gone.
        if (pageWorker_ != nullptr) {
            pageWorker_->Close();
        }
        std::filesystem::remove_all(folder_);
    }

    void WritePicture(const std::string& name, platform::ColorRef colour) {
        platform::Raster picture(20, 10);
        picture.fill(colour);
        // A failed assertion leaves just this helper; the constructor that called it goes on, with
        // the test marked as failed.
        ASSERT_TRUE(picture.savePng(folder_ + "/Res/" + name + ".png"));
    }
    // Places and width are all in units of the 0..8191 grid, "pixelWidth" too: a width of 1024 at
    // x 4096 ends at 5120.
    static Json::Value AddParams(const std::string& name, int x, int y, int width) {
        Json::Value params;
        params["imageName"] = name;
        params["posX"] = x;
        params["posY"] = y;
        params["pixelWidth"] = width;
        return params;
    }
    // 0 means refused; identifiers start at 1. For the fixture without a worker, where the answer
    // is the identifier itself and not a later reply.
    unsigned Add(const std::string& name, int x, int y, int width) {
        return Call("AddOneImage", AddParams(name, x, y, width)).asUInt();
    }
    // Needs an existing overlay, which the first added picture brings about. After LocalFuncExit()
    // OverlayOf returns null and this must not be called.
    Avcore::CImageOverlap& Overlay() { return *control_->OverlayOf(fakes_.selectedWindow); }
    wpRect RectOf(unsigned id) { return Overlay().Picture(id)->Rect(); }
    // Grid to window pixels of the 320 x 240 window.
    static int PixelX(float grid) { return static_cast<int>(grid * kWidth / 8191); }
    // Cuts off the fraction, as PixelX does: 5000 * 240 / 8191 is 146.5 and gives 146. The tests
    // therefore sample a few pixels away from an edge.
    static int PixelY(float grid) { return static_cast<int>(grid * kHeight / 8191); }

    std::string folder_;
    Avcore::CPageWorker* pageWorker_ = nullptr;
    Avcore::CImageOverlapMgr* control_ = nullptr;
};

TEST_F(ImageOverlayTest, TheIdentifierAfter2147483646IsOne) {
    ASSERT_TRUE(UseWindowLibrary());
    ASSERT_EQ(Add("red", 100, 1000, 500), 1u);
    // The counter is passed by reference and moved on by each picture added: 2147483645 becomes
    // 2147483646, and the next step goes to 1, leaving out 0, which stands for a refusal.
    unsigned counter = 2147483645u;
    ASSERT_TRUE(Overlay().addOneImage("red", counter, 0, 1000, 100));
    EXPECT_EQ(counter, 2147483646u);
    ASSERT_TRUE(Overlay().addOneImage("red", counter, 0, 1000, 100));
    EXPECT_EQ(counter, 1u);
    EXPECT_FALSE(Overlay().addOneImage("missing", counter, 0, 1000, 100)) << "no picture file";
    EXPECT_EQ(counter, 1u) << "a rejected picture uses up no identifier";
}

TEST_F(ImageOverlayTest, PlacedByItsBottomLeftCornerWithTheHeightOfItsShape) {
    ASSERT_TRUE(UseWindowLibrary());
    const unsigned id = Add("red", 4096, 4096, 1024);
    ASSERT_GT(id, 0u);
    const wpRect rect = RectOf(id);
    EXPECT_EQ(rect.left, 4096);
    EXPECT_EQ(rect.top, 4096 - 512);  // 10 * 1024 / 20
    EXPECT_EQ(rect.right, 5120);
    EXPECT_EQ(rect.bottom, 4096);
    // The place itself is on the grid, but 8191 + 100 reaches beyond it. Such a picture gets an
    // identifier and an empty rectangle, whereas a place or width outside the grid, or an empty
    // name, is refused with 0.
    const unsigned edge = Add("red", 8191, 4096, 100);
    ASSERT_GT(edge, 0u) << "a picture that does not fit still exists";
    EXPECT_EQ(RectOf(edge).left, RectOf(edge).right) << "with a zero-size rectangle";
    EXPECT_EQ(Add("red", -1, 4096, 100), 0u) << "a negative place is out of range";
    EXPECT_EQ(Add("red", 100, 100, 9000), 0u);
    EXPECT_EQ(Add("", 100, 100, 10), 0u);
}

TEST_F(ImageOverlayTest, APictureNameIsAFileOfTheResourceFolderOnly) {
    ASSERT_TRUE(UseWindowLibrary());
    WritePicture("../outside", kRed);  // lies beside Res/
    // The file written above does exist at that path, so the 0 is owed to the name and not to a
    // failed read.
    EXPECT_EQ(Add("../outside", 100, 1000, 100), 0u);
    EXPECT_EQ(Add("sub/red", 100, 1000, 100), 0u);
    EXPECT_EQ(Add("..\\outside", 100, 1000, 100), 0u);
    EXPECT_GT(Add("red", 100, 1000, 100), 0u);
}

TEST_F(ImageOverlayTest, ThePictureShowsInTheWindowRasterAtItsPlace) {
    ASSERT_TRUE(UseWindowLibrary());
    const unsigned id = Add("red", 4096, 4096, 1024);
    ASSERT_EQ(DrawFrame(), 1);
    const wpRect rect = RectOf(id);
    // The picture covers about x 160 to 200 and y 105 to 120 in the window. The samples lie 5 and
    // 3 pixels inside two opposite corners, and the third lies 10 pixels to its left.
    EXPECT_EQ(Pixel(PixelX(rect.left) + 5, PixelY(rect.top) + 5), kRed);
    EXPECT_EQ(Pixel(PixelX(rect.right) - 3, PixelY(rect.bottom) - 3), kRed);
    EXPECT_EQ(Pixel(PixelX(rect.left) - 10, PixelY(rect.top) + 5), platform::rgb(0, 0, 0))
        << "video beside it";
    Json::Value select;
    select["id"] = id;
    select["bSel"] = true;
    ASSERT_TRUE(Call("SetSelctImage", select).asBool());
    ASSERT_EQ(DrawFrame(), 1);
    EXPECT_EQ(Pixel(PixelX(rect.left) + 5, PixelY(rect.top) + 5), kGreen) << "the \"_active\" picture";
    // The frame of a selected picture lies outside its rectangle: two pixels left of the edge is
    // yellow, where the video would show otherwise.
    EXPECT_EQ(Pixel(PixelX(rect.left) - 2, PixelY(rect.top) + 5), platform::rgb(255, 255, 0)) << "the frame";
}

// Pictures laid over a window without video, and over one whose video closed, show once a video
// plays there; a video another player plays in the window takes them along.
TEST_F(ImageOverlayTest, PicturesFollowTheVideoThatOpensInTheirWindow) {
    ASSERT_TRUE(UseWindowLibrary());
    const int window = fakes_.selectedWindow;
    // Takes away the window's player before anything is added, so both pictures get identifiers
    // while there is nothing to draw on.
    fakes_.activePlayers.erase(window);
    const unsigned red = Add("red", 1000, 3000, 1024);
    const unsigned blue = Add("blue", 5000, 3000, 1024);
    ASSERT_GT(red, 0u);
    ASSERT_GT(blue, 0u) << "a second picture before the video";
    EXPECT_FALSE(Overlay().IsDrawing());
    EXPECT_TRUE(fakes_.draws.empty());
    fakes_.TellStatus(window + 1, 7, Partsdeck::IPlayerMgrSet::PlayerPlaying);
    EXPECT_FALSE(Overlay().IsDrawing()) << "another window's video";
    // The player is entered before the status is told, so a handler that looks up the window's
    // player finds 7.
    fakes_.activePlayers[window] = 7;
    fakes_.TellStatus(window, 7, Partsdeck::IPlayerMgrSet::PlayerOpened);
    EXPECT_TRUE(Overlay().IsDrawing());
    ASSERT_EQ(DrawFrame(), 1);
    EXPECT_EQ(Pixel(PixelX(RectOf(red).left) + 5, PixelY(RectOf(red).top) + 5), kRed);
    EXPECT_EQ(Pixel(PixelX(RectOf(blue).left) + 5, PixelY(RectOf(blue).top) + 5), kBlue);
    fakes_.TellStatus(window, 7, Partsdeck::IPlayerMgrSet::PlayerPlaying);
    EXPECT_EQ(fakes_.draws.size(), 1u) << "joined once";

    // The video closes; a picture added then shows with the others once a video plays again.
    fakes_.ClosePlayer(7);
    fakes_.activePlayers.erase(window);
    EXPECT_FALSE(Overlay().IsDrawing());
    ASSERT_TRUE(Call("RemoveOneImage",
                     [&] {
                         Json::Value params;
                         params["id"] = blue;
                         return params;
                     }())
                    .asBool());
    // Placed at y 7000 and not at the 3000 of the removed picture, so the old spot can be checked
    // for black at the end of this step.
    const unsigned later = Add("blue", 5000, 7000, 1024);
    ASSERT_GT(later, 0u);
    EXPECT_EQ(DrawFrame(), 0);
    fakes_.activePlayers[window] = 9;
    fakes_.TellStatus(window, 9, Partsdeck::IPlayerMgrSet::PlayerPlaying);
    ASSERT_EQ(fakes_.draws.size(), 1u);
    // The first member of a draw entry is the player it belongs to.
    EXPECT_EQ(fakes_.draws[0].first, 9);
    ASSERT_EQ(DrawFrame(), 1);
    EXPECT_EQ(Pixel(PixelX(RectOf(red).left) + 5, PixelY(RectOf(red).top) + 5), kRed);
    EXPECT_EQ(Pixel(PixelX(RectOf(later).left) + 5, PixelY(RectOf(later).top) + 5), kBlue);
    EXPECT_EQ(Pixel(PixelX(5000) + 5, PixelY(3000 - 512) + 5), platform::rgb(0, 0, 0)) << "the removed one";

    // Another player opening in the window takes the pictures off the one before.
    fakes_.activePlayers[window] = 11;
    // Player 9 was never reported as closed. The count of one entry shows that its drawing was
    // given up when 11 took over, not merely added to.
    fakes_.TellStatus(window, 11, Partsdeck::IPlayerMgrSet::PlayerOpened);
    ASSERT_EQ(fakes_.draws.size(), 1u);
    EXPECT_EQ(fakes_.draws[0].first, 11);
    EXPECT_TRUE(Overlay().IsDrawing());
}

TEST_F(ImageOverlayTest, AContentTextLiesInRedAtTheCentre) {
    ASSERT_TRUE(UseWindowLibrary());
    const unsigned id = Add("blue", 1000, 6000, 4000);  // 0..2000 wide on the grid: a large picture
    Json::Value content;
    content["id"] = id;
    // The value is itself JSON text inside a JSON string and is parsed a second time; the shown
    // text is its inner "content".
    content["content"] = R"({"content": "AB"})";
    ASSERT_TRUE(Call("SetImageContent", content).asBool());
    const Avcore::CImageOP::Look look = Overlay().Picture(id)->CurrentLook();
    EXPECT_EQ(look.text, "AB");
    EXPECT_EQ(look.colour[0], 255);
    EXPECT_EQ(look.colour[1], 0);
    EXPECT_EQ(look.fontSize, 26.0f);
    ASSERT_EQ(DrawFrame(), 1);
    const wpRect rect = look.rect;
    // The picture spans 1000 to 5000 by 4000 to 6000, so its centre (3000, 5000) is at pixel (117,
    // 146). Less 13, half the font size of 26, the scan of 40 by 30 pixels starts at (104, 133).
    const float cx = (rect.left + rect.right) / 2 * kWidth / 8191 - 13;
    const float cy = (rect.top + rect.bottom) / 2 * kHeight / 8191 - 13;
    int red = 0;
    for (int y = static_cast<int>(cy); y < static_cast<int>(cy) + 30; ++y) {
        for (int x = static_cast<int>(cx); x < static_cast<int>(cx) + 40; ++x) {
            // The picture is blue, so pure red can come from the text alone. Blended edge pixels
            // of the letters do not count, hence the low threshold of 20.
            red += Pixel(x, y) == kRed ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20) << "the text starts 13 pixels left of and above the centre";
    content["content"] = "{not json";
    // Text that cannot be parsed is refused before anything changes, and the earlier "AB" stays.
    EXPECT_FALSE(Call("SetImageContent", content).asBool());
    EXPECT_EQ(Overlay().Picture(id)->CurrentLook().text, "AB");
}

TEST_F(ImageOverlayTest, APressOnTwoPicturesSelectsBothAndDragsTheNewer) {
    ASSERT_TRUE(UseWindowLibrary());
    const unsigned first = Add("red", 4096, 4096, 1024);
    const unsigned second = Add("blue", 4300, 4200, 1024);
    const wpRect before = RectOf(first);
    // The pictures cover about x 160 to 200, y 105 to 120 and x 167 to 207, y 108 to 123, so (172,
    // 114) lies in both. The events come in the order of adding, and the last one selected is the
    // one that is dragged.
    ASSERT_TRUE(Press(172, 114));
    std::vector<Json::Value> events = Events("ImageOverlap");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["id"].asUInt(), first);
    EXPECT_EQ(events[0]["Imagestate"], "SelImage");
    EXPECT_EQ(events[1]["id"].asUInt(), second);
    EXPECT_EQ(events[1]["Imagestate"], "SelImage");
    EXPECT_EQ(Overlay().SelectedId(), second);
    Move(204, 114);
    Release(204, 114);
    EXPECT_EQ(Overlay().DragStateNow(), Avcore::CImageOverlap::kIdle);
    // 32 pixels are 32 * 8191 / 320 = 819.1 grid units; the tolerance of 1 allows for rounding on
    // the way.
    EXPECT_NEAR(RectOf(second).left, 4300 + 818, 1) << "moved by 32 pixels";
    EXPECT_EQ(RectOf(first).left, before.left) << "the older one stays";
    EXPECT_EQ(Events("ImageOverlap").back()["Imagestate"], "SelImage");
    EXPECT_EQ(Events("ImageOverlap").back()["position"].size(), 4u);
    ASSERT_EQ(DrawFrame(), 1);
    EXPECT_EQ(Pixel(PixelX(RectOf(second).left) + 5, PixelY(RectOf(second).bottom) - 3), kGreen)
        << "the newer one lies on top, selected";
}

TEST_F(ImageOverlayTest, APressBesideEveryPictureDeselectsThemAll) {
    ASSERT_TRUE(UseWindowLibrary());
    Add("red", 4096, 4096, 1024);
    Add("blue", 100, 8000, 500);
    // Pixel (5, 5) is about (128, 170) on the grid, far above both pictures. Each of them is
    // reported once.
    Press(5, 5);
    std::vector<Json::Value> events = Events("ImageOverlap");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["Imagestate"], "unSelImage");
    EXPECT_EQ(events[1]["Imagestate"], "unSelImage");
}

TEST_F(ImageOverlayTest, MovesStayOnTheGridAndResizesKeepFourPixels) {
    ASSERT_TRUE(UseWindowLibrary());
    const unsigned id = Add("red", 100, 4096, 1024);
    const wpRect start = RectOf(id);
    Press(PixelX(start.left) + 3, PixelY(start.top) + 3);
    // From x 6 to x 0 is about 154 grid units, which would put the left edge at -54. The move is
    // dropped as a whole: the edge stays at 100 and is not set to 0.
    Move(0, PixelY(start.top) + 3);  // would push the left edge past 0
    Release(0, PixelY(start.top) + 3);
    EXPECT_EQ(RectOf(id).left, start.left);
    // The bottom-right handle, then a drag to 2 pixels from the top-left corner.
    const int right = PixelX(start.right) + 2;
    const int bottom = PixelY(start.bottom) + 2;
    Press(PixelX(start.left) + 3, PixelY(start.top) + 3);  // select again
    Release(PixelX(start.left) + 3, PixelY(start.top) + 3);
    Press(right, bottom);
    EXPECT_EQ(Overlay().DragStateNow(), Avcore::CImageOverlap::kResizePressed);
    Move(PixelX(start.left) + 2, PixelY(start.top) + 2);
    Release(PixelX(start.left) + 2, PixelY(start.top) + 2);
    EXPECT_EQ(RectOf(id).right, start.right) << "less than 4 pixels is ignored";
    // The same point works again because the ignored resize left the rectangle, and with it the
    // handle, where it was.
    Press(right, bottom);
    // 40 by 20 pixels keeps the picture's 2 to 1 shape. Just the growth is checked, not the exact
    // size.
    Move(right + 40, bottom + 20);
    Release(right + 40, bottom + 20);
    EXPECT_GT(RectOf(id).right, start.right);
}

TEST_F(ImageOverlayTest, RemovingPicturesAndTheExit) {
    ASSERT_TRUE(UseWindowLibrary());
    const unsigned id = Add("red", 4096, 4096, 1024);
    Json::Value remove;
    remove["id"] = id;
    EXPECT_TRUE(Call("RemoveOneImage", remove).asBool());
    // The identifier is gone after the first removal, so a repeat is answered with false.
    EXPECT_FALSE(Call("RemoveOneImage", remove).asBool());
    EXPECT_EQ(DrawFrame(), 0) << "an overlay without pictures draws nothing";
    Add("red", 4096, 4096, 1024);
    EXPECT_TRUE(Call("RemoveAllImage").asBool());
    // Removing all pictures leaves the overlay itself in place, so it can still be asked for its
    // count; the exit below removes it.
    EXPECT_EQ(Overlay().PictureCount(), 0u);
    Add("red", 4096, 4096, 1024);
    LocalFuncExit();
    EXPECT_EQ(control_->OverlayOf(fakes_.selectedWindow), nullptr);
    EXPECT_TRUE(fakes_.draws.empty());
    EXPECT_TRUE(fakes_.handlers.HandlersOf(fakes_.selectedWindow).empty());
}

TEST_F(ImageOverlayTest, APictureAddedAfterTheCloseGoesOverTheWindowsNewPlayerWithTheOthers) {
    ASSERT_TRUE(UseWindowLibrary());
    const unsigned first = Add("red", 4096, 4096, 1024);
    fakes_.ClosePlayer(7);
    // The new player is entered without telling any status, so it is the added picture that has to
    // find player 8 and bring the first one along.
    fakes_.activePlayers[fakes_.selectedWindow] = 8;
    const unsigned second = Add("red", 100, 4096, 1024);
    ASSERT_GT(second, first);
    ASSERT_EQ(fakes_.draws.size(), 1u);
    EXPECT_EQ(fakes_.draws[0].first, 8) << "drawn with the window's new player";
    Json::Value remove;
    remove["id"] = first;
    EXPECT_TRUE(Call("RemoveOneImage", remove).asBool()) << "the window's pictures stay with it";
}

// With the page's worker: the picture is read and measured there, and the page hears its ID once
// the component thread added it.
class ImageOverlayLaterTest : public ImageOverlayTest {
  protected:
    ImageOverlayLaterTest() : ImageOverlayTest(true) {}
    // Returns the number of the request, with which Reply and ResultOnceSettled find the answer;
    // the picture's identifier is the result in that answer.
    int SendAdd(const std::string& name) { return Send("AddOneImage", AddParams(name, 4096, 4096, 1024)); }
    // As a member of this class it is destroyed before the base destructor closes the worker.
    AvcoreTesting::PageWorkerHold hold_;
};

TEST_F(ImageOverlayLaterTest, ThePictureIsMeasuredOnTheWorkerAndAnswersItsIdentifier) {
    ASSERT_TRUE(UseWindowLibrary());
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    const int id = SendAdd("red");
    // Answered while the worker is still held, so the name is checked before any work is queued.
    // The request for "red" has no reply at that time.
    EXPECT_EQ(Reply(SendAdd("../outside"))["result"], 0) << "refused at once, nothing read";
    EXPECT_TRUE(Reply(id).isNull());
    // No identifier is set aside for a waiting picture; the count moves when the picture is added.
    EXPECT_EQ(control_->LastIdentifier(), 0u);
    hold_.Release();
    EXPECT_EQ(ResultOnceSettled(id), 1);
    EXPECT_EQ(RectOf(1).top, 4096 - 512) << "placed with the height measured (10 * 1024 / 20)";
    ASSERT_EQ(DrawFrame(), 1);
    EXPECT_EQ(Pixel(PixelX(RectOf(1).left) + 5, PixelY(RectOf(1).top) + 5), kRed);
    EXPECT_EQ(ResultOnceSettled(SendAdd("missing")), 0) << "no picture file: no identifier used";
    // Gets 2, directly after the 1 of "red", although a request for a missing file came between
    // them.
    EXPECT_EQ(ResultOnceSettled(SendAdd("blue")), 2);
}

TEST_F(ImageOverlayLaterTest, APageThatClosedWhileThePictureWaitedHearsNothing) {
    ASSERT_TRUE(UseWindowLibrary());
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    const int id = SendAdd("red");
    // The close has to come before the release, or the picture could be read and added first.
    pageWorker_->Close();
    hold_.Release();
    // Waits 100 milliseconds for a reply that must not come, so a late one would be noticed.
    EXPECT_TRUE(ResultOnceSettled(id, std::chrono::milliseconds(100)).isNull());
    EXPECT_EQ(control_->LastIdentifier(), 0u);
}

}  // namespace
