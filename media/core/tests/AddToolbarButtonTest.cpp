/*
 * Checks that AddToolbarButton passes its arguments on to the display's CreateImageButton slot and
 * answers what the slot answers, or null when there is no display or the slot is unbound. A
 * recording object bound to the slot stands in for the real button maker.
 */
#include "media/core/AddToolbarButton.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Display = Partsdeck::IMultiNodeDisplayMgrSet;

// The display's button maker, recording what it was asked for.
struct ButtonMaker {
    Panekit::IButton* Create(int node, int view, const char* name, Display::TipProvider tip,
                             const Display::ButtonClickHandler* click, int position) {
        this->node = node;
        this->view = view;
        this->name = name;
        this->tip = tip;
        this->click = click;
        this->position = position;
        return answer;
    }

    Panekit::IButton* answer = nullptr;
    // The numbers start at -1, which no test passes, so a call that never came cannot look like a
    // correct one.
    int node = -1;
    int view = -1;
    std::string name;
    Display::TipProvider tip;
    // Kept as a pointer so that the test can compare addresses; a handler copied on the way would
    // have another address.
    const Display::ButtonClickHandler* click = nullptr;
    int position = -1;
};

struct Owner {
    int OnClick(int, int, int state) { return state; }
    const char* Tip() { return "tip"; }
};

TEST(AddToolbarButtonTest, WithoutAButtonMakerThereIsNoButton) {
    // The braces leave CreateImageButton unbound, which is the case under test.
    Display display{};
    Owner owner;
    const Display::ButtonClickHandler click(&owner, &Owner::OnClick);
    EXPECT_EQ(Avcore::AddToolbarButton(&display, 0, 1, "ZoomIn", click, 2, Display::TipProvider()), nullptr);
    EXPECT_EQ(Avcore::AddToolbarButton(nullptr, 0, 1, "ZoomIn", click, 2, Display::TipProvider()), nullptr);
}

TEST(AddToolbarButtonTest, HandsEverythingToTheButtonMakerAndAnswersItsButton) {
    Display display{};
    ButtonMaker maker;
    maker.answer = reinterpret_cast<Panekit::IButton*>(&maker);  // only compared, never used
    display.CreateImageButton.bind(&maker, &ButtonMaker::Create);
    Owner owner;
    const Display::ButtonClickHandler click(&owner, &Owner::OnClick);
    const Display::TipProvider tip(&owner, &Owner::Tip);
    // Node 3, view 7 and position 2 all differ, so two swapped arguments would show up in the
    // checks below.
    EXPECT_EQ(Avcore::AddToolbarButton(&display, 3, 7, "ZoomIn", click, 2, tip), maker.answer);
    EXPECT_EQ(maker.node, 3);
    EXPECT_EQ(maker.view, 7);
    EXPECT_EQ(maker.name, "ZoomIn");
    EXPECT_EQ(maker.position, 2);
    EXPECT_EQ(maker.click, &click) << "the click handler is passed by reference";
    EXPECT_TRUE(maker.tip == tip);
}

}  // namespace
