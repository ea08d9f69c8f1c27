// Where a window's view lies for what is drawn and placed over it, from a display whose video
// views sit at a place in their parent (slot 33) and have their own size (slot 35).
#include "interfaces/WindowViewRects.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Partsdeck::WindowViewRects;

struct FakeDisplay {
    std::map<int, wpRect> places;
    wpRect Place(int window) { return places.count(window) != 0 ? places[window] : wpRect{0, 0, 0, 0}; }
    wpRect Own(int window) {
        const wpRect place = Place(window);
        return wpRect{0, 0, place.right - place.left, place.bottom - place.top};
    }
};

struct Placed {
    std::vector<float> args;
    void Place(float x, float y, float w, float h) { args = {x, y, w, h}; }
};

std::vector<float> Corners(const wpRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

TEST(WindowViewRectsTest, DrawingIsInTheViewsOwnPixelsAndPicturesInItsParents) {
    FakeDisplay fake;
    // The four windows of a 2 x 2 display, letterboxed in their cells, and one hidden.
    fake.places = {{0, {25, 18, 295, 238}},
                   {1, {345, 18, 615, 238}},
                   {2, {25, 258, 295, 478}},
                   {3, {345, 258, 615, 478}},
                   {4, {0, 0, 0, 0}}};
    Partsdeck::IMultiNodeDisplayMgrSet display{};
    display.GetWindowClientRect.bind(&fake, &FakeDisplay::Place);
    display.GetWindowDisplayRect.bind(&fake, &FakeDisplay::Own);
    for (const auto& [window, place] : fake.places) {
        const std::string at = "window " + std::to_string(window);
        EXPECT_EQ(Corners(WindowViewRects::DrawRect(&display, window)),
                  (std::vector<float>{0, 0, place.right - place.left, place.bottom - place.top}))
            << at;
        EXPECT_EQ(Corners(WindowViewRects::PictureElementRect(&display, window)), Corners(place)) << at;
        Placed element;
        WindowViewRects::PlacePictureElement(element, &display, window);
        EXPECT_EQ(element.args, (std::vector<float>{place.left, place.top, place.right - place.left,
                                                    place.bottom - place.top}))
            << at;
    }
}

TEST(WindowViewRectsTest, WithoutTheSlotsEverythingIsZero) {
    Partsdeck::IMultiNodeDisplayMgrSet display{};
    const std::vector<float> zero{0, 0, 0, 0};
    EXPECT_EQ(Corners(WindowViewRects::DrawRect(nullptr, 1)), zero);
    EXPECT_EQ(Corners(WindowViewRects::PictureElementRect(nullptr, 1)), zero);
    EXPECT_EQ(Corners(WindowViewRects::DrawRect(&display, 1)), zero);
    EXPECT_EQ(Corners(WindowViewRects::PictureElementRect(&display, 1)), zero);
    // Only the place known: the picture lies over the whole place.
    FakeDisplay fake;
    fake.places[1] = wpRect{345, 18, 615, 238};
    display.GetWindowClientRect.bind(&fake, &FakeDisplay::Place);
    EXPECT_EQ(Corners(WindowViewRects::PictureElementRect(&display, 1)), Corners(fake.places[1]));
}

}  // namespace
