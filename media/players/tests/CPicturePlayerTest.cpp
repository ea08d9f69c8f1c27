// The picture player over the multi-window display and the window library: pictures shown in a
// window in each placement, taking the window over from a video player, and the marker search of
// picture files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/tests/ScopedPageFileFolders.h"
#include "media/players/CPictureFile.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/tests/DisplayHost.h"
#include "platform/Raster.h"
#include "platform/RunFolder.h"
#include "platform/Windows.h"

namespace {

constexpr platform::ColorRef kRed = platform::rgb(255, 0, 0);

std::string TempPath(const std::string& name) {
    return (platform::RunFolder::OfTheProcess("picture-player") / name).string();
}

// Show and Unshow go through Call with a method name and JSON parameters, while the tests also
// reach the loaded control, the display and the player manager directly. A node is the index of a
// window in the display. The window and player calls take the window id instead, so a test reads
// Window(node).windowId first.
class PicturePlayerTest : public WindowsTesting::DisplayHost {
  protected:
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    void LoadObjects() override {
        Load<Avcore::CPlayerMgr>();
        pictures_ = Load<Avcore::CPicturePlayerCtrl>();
    }
    void SetUp() override {
        DisplayHost::SetUp();
        picture_ = TempPath("red.png");
        // The temporary folder is the folder a page may use.
        pageFolders_.reset();
        // SetUp can run twice in one test, because MakeWindow repeats it. The reset beforehand
        // destroys the old object before the new one is built. Assignment alone would build the
        // new one first and run the old destructor after it. The folder is the picture's path up
        // to its last slash.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            TempPath("folders.json"), std::vector<std::string>{picture_.substr(0, picture_.rfind('/'))});
        // The picture has the same 640 x 480 size as the window that MakeWindow prepares, so in
        // that window the expected boxes can be read as picture pixels without scaling.
        platform::Raster red(640, 480);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                red.setPixel(x, y, kRed);
            }
        }
        // A failed save ends SetUp with a fatal failure, and gtest then skips the test body.
        ASSERT_TRUE(red.savePng(picture_));
    }
    void TearDown() override {
        std::remove(picture_.c_str());
        DisplayHost::TearDown();
    }
    int Show(int node, int mode, const std::string& path) {
        Json::Value params;
        params["node"] = node;
        params["mode"] = mode;
        params["path"] = path;
        return Call("ShowPictureOnWnd", params).asInt();
    }
    int Unshow(int node) {
        Json::Value params;
        params["node"] = node;
        return Call("UnShowPictureOnWnd", params).asInt();
    }
    // The red part of the window, as (left, top, right, bottom) past its last pixel; all 0 when none.
    std::vector<int> RedBox(int windowId) {
        // Messages still waiting are handled first, so that a pending repaint reaches the raster
        // before its pixels are read.
        WindowsTesting::PumpMessages();
        auto lock = platform::Windows::lockRaster(display_->GetWindowHandle(windowId));
        if (!lock) {
            // An empty vector differs from the four zeros of a window without red, so a window
            // that cannot be locked matches no expected box.
            return {};
        }
        const platform::Raster& raster = lock->raster();
        // The box starts inside out, with left and top at the far edges and right and bottom at 0,
        // so the first red pixel sets all four sides.
        int left = raster.width();
        int top = raster.height();
        int right = 0;
        int bottom = 0;
        for (int y = 0; y < raster.height(); ++y) {
            for (int x = 0; x < raster.width(); ++x) {
                // The mask drops the bits above the 24 colour bits, so whatever the raster keeps
                // there cannot hide a red pixel.
                if ((raster.pixel(x, y) & 0xFFFFFF) == kRed) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    // Adding 1 makes the side exclusive: red in columns 258 to 381 gives left 258
                    // and right 382.
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
            }
        }
        // One red pixel makes right at least 1, so 0 can only mean that none was found.
        return right == 0 ? std::vector<int>{0, 0, 0, 0} : std::vector<int>{left, top, right, bottom};
    }
    // A display whose single video window is 640 x 480.
    int MakeWindow() {
        CreateDisplay(1);
        const int id = Window(0).windowId;
        wpRect client = display_->GetWindowClientRect(id);
        // What the client area lacks is added to the requested size. A first client of 636 x 450
        // would lead to a request for 644 x 510. This works only if the first display was also
        // made at 640 x 480 and the frame takes the same space again, which the expectations at
        // the end check.
        const int width = 640 + (640 - static_cast<int>(client.right - client.left));
        const int height = 480 + (480 - static_cast<int>(client.bottom - client.top));
        if (width != 640 || height != 480) {
            // The host is torn down and set up again before the second display is created, which
            // also deletes and rewrites the picture file.
            TearDown();
            SetUp();
            CreateDisplay(1, width, height);
        }
        // The window is looked up again because the id read earlier may belong to the display that
        // was torn down.
        client = display_->GetWindowClientRect(Window(0).windowId);
        EXPECT_EQ(client.right - client.left, 640);
        EXPECT_EQ(client.bottom - client.top, 480);
        return Window(0).windowId;
    }

    Avcore::CPicturePlayerCtrl* pictures_ = nullptr;
    std::string picture_;
};

TEST_F(PicturePlayerTest, EachPlacementDrawsThePictureWhereItBelongs) {
    const int id = MakeWindow();
    ASSERT_EQ(Show(0, 2, picture_), 1);
    // The box follows from centring: (640 - 124) / 2 = 258 and (480 - 92) / 2 = 194, then 258 +
    // 124 = 382 and 194 + 92 = 286.
    EXPECT_EQ(RedBox(id), (std::vector<int>{258, 194, 382, 286})) << "the centred 124 x 92 box";
    EXPECT_GT(players_->GetActivePlayer(id), 0);

    // Modes 1 and 3 draw over the window's own area, whatever place in its parent the display
    // reports for it.
    ASSERT_GT(display_->GetWindowClientRect(id).top, 0) << "the window lies below its title strip";
    // The check on top gives this box its meaning: with a top of 30, a picture drawn at its place
    // in the parent would start at row 30 instead of 0.
    ASSERT_EQ(Show(0, 1, picture_), 1);
    EXPECT_EQ(RedBox(id), (std::vector<int>{0, 0, 640, 480})) << "over the client rectangle";

    // Mode 3 draws nothing until a source region is set, then that region's part.
    ASSERT_EQ(Show(0, 3, picture_), 1);
    EXPECT_EQ(RedBox(id), (std::vector<int>{0, 0, 0, 0}));
    Avcore::CPicturePlayer* player = pictures_->PlayerOf(id);
    ASSERT_NE(player, nullptr);
    // The region is 320 x 240 and is expected at that same size in the window's top left corner,
    // not stretched over the client area. The redraw is requested separately after the region is
    // set.
    ASSERT_TRUE(player->SetSourceRegion(wpRect{320, 240, 640, 480}));
    ASSERT_TRUE(pictures_->RedrawPictureOfNode(0));
    EXPECT_EQ(RedBox(id), (std::vector<int>{0, 0, 320, 240})) << "the picture's lower right quarter";

    EXPECT_EQ(Unshow(0), 1);
    EXPECT_EQ(RedBox(id), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(players_->GetActivePlayer(id), 0);
}

TEST_F(PicturePlayerTest, ThePictureTakesTheWindowFromItsVideoAndLeavesItEmpty) {
    CreateDisplay(2);
    const int id = Window(1).windowId;
    struct Video {
        int closes = 0;
        bool Close() {
            ++closes;
            return true;
        }
    } video;
    // This sets up a playing video: an id for the window, a handler that counts closes, then the
    // id made active. The handler is given the address of the local video object, so that object
    // has to outlive every close.
    const int live = players_->AllocatePlayerID(id, "realVideo");
    Partsdeck::IPlayerMgrSet::CloseHandler close(&video, &Video::Close);
    players_->SetPlayerCloseHandler(live, &close);
    players_->SetActivePlayer(id, live);

    ASSERT_EQ(Show(1, 1, picture_), 1);
    EXPECT_EQ(video.closes, 1);
    EXPECT_NE(players_->GetActivePlayer(id), live);
    // Showing again over the control's own picture still answers 1, and the count of 1 shows that
    // the video's handler is not run a second time.
    EXPECT_EQ(Show(1, 1, picture_), 1) << "its own picture is not closed";
    EXPECT_EQ(video.closes, 1);
    EXPECT_EQ(Unshow(1), 1);
    EXPECT_EQ(players_->GetActivePlayer(id), 0) << "no video comes back";
    // The player manager's close reaches the picture too.
    ASSERT_EQ(Show(1, 1, picture_), 1);
    EXPECT_TRUE(players_->ClosePlayer(players_->GetActivePlayer(id)));
    EXPECT_EQ(players_->GetActivePlayer(id), 0);
}

// A picture that cannot be read answers 0 and leaves the window's video playing, and a picture
// shown before keeps its place.
TEST_F(PicturePlayerTest, APictureThatCannotBeReadLeavesTheWindowsVideo) {
    CreateDisplay(1);
    const int id = Window(0).windowId;
    struct Video {
        int closes = 0;
        bool Close() {
            ++closes;
            return true;
        }
    } video;
    const int live = players_->AllocatePlayerID(id, "realVideo");
    Partsdeck::IPlayerMgrSet::CloseHandler close(&video, &Video::Close);
    players_->SetPlayerCloseHandler(live, &close);
    players_->SetActivePlayer(id, live);
    const std::string notAPicture = TempPath("not-a-picture.jpg");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the player tries to read it.
    std::ofstream(notAPicture) << "no picture in here";
    struct Case {
        int mode;
        std::string path;
    };
    // The rows cover absent files, an empty path and a file that exists but holds no picture, each
    // with a different mode.
    const Case cases[] = {
        {1, TempPath("missing.png")}, {0, ""}, {2, notAPicture}, {3, TempPath("missing.jpg")}};
    for (const Case& c : cases) {
        EXPECT_EQ(Show(0, c.mode, c.path), 0) << c.mode << " " << c.path;
        EXPECT_FALSE(pictures_->ShowPicture(0, c.path.c_str())) << c.path;
        // The count must stay 0: a player that closed the video before reading the picture would
        // leave the window with neither.
        EXPECT_EQ(video.closes, 0) << c.path;
        EXPECT_EQ(players_->GetActivePlayer(id), live) << c.path;
    }
    std::remove(notAPicture.c_str());
    ASSERT_EQ(Show(0, 2, picture_), 1);
    // The failed request asks for mode 3, yet the placement stays 2, so a new mode may take effect
    // only once its picture has been read.
    EXPECT_EQ(Show(0, 3, TempPath("missing.png")), 0);
    EXPECT_EQ(pictures_->PlayerOf(id)->GetPlacement(), 2);
    EXPECT_TRUE(pictures_->PlayerOf(id)->IsShown());
}

TEST_F(PicturePlayerTest, BadNodesAndPathsAnswerZero) {
    CreateDisplay(1);
    EXPECT_EQ(Show(-1, 1, picture_), 0);
    EXPECT_EQ(Show(0, 1, ""), 0);
    EXPECT_EQ(Show(5, 1, picture_), 0) << "no such window";
    EXPECT_EQ(Unshow(-1), 0);
    // The page's call answers 1 for a valid node even with nothing to hide, while HidePicture
    // reports false for the same state.
    EXPECT_EQ(Unshow(0), 1) << "nothing shown";
    EXPECT_FALSE(pictures_->HidePicture(0));
    EXPECT_FALSE(pictures_->RedrawPictureOfWindow(Window(0).windowId));
    EXPECT_EQ(players_->GetActivePlayer(Window(0).windowId), 0);
}

TEST_F(PicturePlayerTest, TheSourceRegionMapsToPicturePixelsOnceItIsSet) {
    CreateDisplay(1);
    ASSERT_TRUE(pictures_->OpenPictureWindow(Window(0).windowId, 3));
    Avcore::CPicturePlayer* player = pictures_->PlayerOf(Window(0).windowId);
    ASSERT_NE(player, nullptr);
    wpRect source{};
    EXPECT_FALSE(player->MapRect(1280, 960, &source)) << "no region yet";
    const wpRect client = display_->GetWindowClientRect(Window(0).windowId);
    const float w = client.right - client.left;
    const float h = client.bottom - client.top;
    ASSERT_TRUE(player->SetSourceRegion(wpRect{w / 4, h / 4, w / 2, h / 2}));
    EXPECT_FALSE(player->MapRect(0, 960, &source));
    // The picture is twice the client size, so each side of the region doubles. In a client 640
    // wide, left 160 becomes 320 and right 320 becomes 640. The casts expect whole pixels with the
    // fraction dropped: a width of 639 gives a left of 319, not 319.5.
    ASSERT_TRUE(player->MapRect(static_cast<int>(w) * 2, static_cast<int>(h) * 2, &source));
    EXPECT_EQ(source.left, static_cast<int>(w / 2));
    EXPECT_EQ(source.top, static_cast<int>(h / 2));
    EXPECT_EQ(source.right, static_cast<int>(w));
    EXPECT_EQ(source.bottom, static_cast<int>(h));
}

// ---- The marker search ---------------------------------------------------------------------------

class PictureMarkerTest : public ::testing::Test {
  protected:
    void TearDown() override { std::remove(path_.c_str()); }
    // Writes a file of filler bytes, with the four marker bytes at the given offset, or without
    // them when the offset is negative. The filler value occurs nowhere in the marker, so no match
    // can start early. The caller must keep marker + 4 within size, as 2046 in 2050 just does.
    void Write(size_t size, long marker) {
        std::vector<char> bytes(size, 0x11);
        if (marker >= 0) {
            const unsigned char mark[] = {0xFF, 0xFE, 0x07, 0xFE};
            for (int i = 0; i < 4; ++i) {
                bytes[static_cast<size_t>(marker) + i] = static_cast<char>(mark[i]);
            }
        }
        // Opening the stream truncates the file, so a shorter case keeps nothing of a longer one
        // before it.
        std::ofstream(path_, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string path_ = TempPath("marker.jpg");
};

TEST_F(PictureMarkerTest, TheMarkerIsFoundWhereverItStarts) {
    struct Case {
        size_t size;
        long marker;
        int expected;
    };
    // The offsets surround multiples of 2048: a marker at 2046 has two bytes on each side of the
    // boundary, while one at 2044 ends exactly on it. The 3-byte file is too short to hold a
    // marker at all.
    const Case cases[] = {
        {8000, 3000, 3000},                      // inside the second chunk
        {8000, 0, 0},       {8000, 2046, 2046},  // across the first chunk boundary
        {8000, 2044, 2044},                      // in the first chunk's last four bytes
        {8000, 4094, 4094},                      // across the second boundary
        {2050, 2046, 2046},                      // ending the file
        {8000, -1, -1},     {3, -1, -1},
    };
    for (const Case& c : cases) {
        Write(c.size, c.marker);
        EXPECT_EQ(Avcore::FindPictureExtraInfo(Avcore::CPictureFile(0, path_.c_str())), c.expected)
            << "marker at " << c.marker << " of " << c.size;
    }
    // A missing file must give the same -1 as a file without a marker. TearDown's second removal
    // then finds nothing, and its result is ignored.
    std::remove(path_.c_str());
    EXPECT_EQ(Avcore::FindPictureExtraInfo(Avcore::CPictureFile(0, path_.c_str())), -1) << "no file";
}

}  // namespace
