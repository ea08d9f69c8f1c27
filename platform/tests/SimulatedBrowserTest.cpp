/*
 * Checks the browser windows made from a JSON description, or from a built-in default when the
 * description is empty. The tests create them through SimulatedBrowser and look at the result
 * through Windows, where they are ordinary windows with classes, titles and children. A
 * description gives the number of windows made, 0 for an empty list or -1 when refused.
 */
#include "platform/SimulatedBrowser.h"

#include <gtest/gtest.h>

#include "platform/WindowTypes.h"
#include "platform/Windows.h"

namespace {

using platform::SimulatedBrowser;
using platform::Windows;

class SimulatedBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override { Windows::resetForTests(); }
    void TearDown() override { Windows::resetForTests(); }
};

TEST_F(SimulatedBrowserTest, DefaultIsOneChromeWindowWithItsPageAndCompositor) {
    ASSERT_GT(SimulatedBrowser::create("", true), 0);
    std::vector<HWND> made = SimulatedBrowser::windows();
    // Only top-level windows are listed; the page and the compositor are reached as children of
    // this one.
    ASSERT_EQ(made.size(), 1u);
    HWND top = made.front();
    EXPECT_EQ(Windows::className(top), "Chrome_WidgetWin_1");
    EXPECT_TRUE(Windows::isVisible(top));
    // The page window comes first in Z order, the compositor after it, as the bus searches them.
    HWND page = Windows::related(top, platform::GW_CHILD);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Windows::className(page), "Chrome_RenderWidgetHostHWND");
    EXPECT_EQ(Windows::className(Windows::related(page, platform::GW_HWNDNEXT)), "Intermediate D3D Window");
}

TEST_F(SimulatedBrowserTest, TitleFollowsTheTabName) {
    ASSERT_GT(SimulatedBrowser::create("", true), 0);
    HWND top = SimulatedBrowser::windows().back();
    SimulatedBrowser::followTabName("Cameras");
    // The title is made from the tab name and a fixed ending, as the second argument of create was
    // true.
    EXPECT_EQ(Windows::title(top), "Cameras - Simulated browser");
}

TEST_F(SimulatedBrowserTest, DescribedWindowsMayKeepTheirTitles) {
    // False as the second argument keeps the described title, so the tab name given later changes
    // nothing.
    ASSERT_EQ(
        SimulatedBrowser::create(R"([{"class": "MozillaWindowClass", "title": "Fixed", "process": "firefox",
                                            "rect": [0, 0, 800, 600]}])",
                                 false),
        1);
    HWND top = SimulatedBrowser::windows().back();
    EXPECT_EQ(Windows::className(top), "MozillaWindowClass");
    SimulatedBrowser::followTabName("Other");
    EXPECT_EQ(Windows::title(top), "Fixed");
}

TEST_F(SimulatedBrowserTest, AnEmptyListMeansNoBrowser) {
    // An empty list is a valid description and differs from an empty string, which would make the
    // default browser.
    EXPECT_EQ(SimulatedBrowser::create("[]", true), 0);
    EXPECT_TRUE(SimulatedBrowser::windows().empty());
    EXPECT_TRUE(Windows::children(Windows::desktop()).empty());
}

TEST_F(SimulatedBrowserTest, RefusedDescriptionMakesNothing) {
    std::string error;
    // The rect has two numbers where four are needed. The refusal fills in the error text and
    // leaves no window behind on the desktop.
    EXPECT_EQ(SimulatedBrowser::create(R"([{"class": "X", "rect": [1, 2]}])", true, &error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Windows::children(Windows::desktop()).empty());
}

TEST_F(SimulatedBrowserTest, WindowsGoneFromTheDesktopAreNoLongerListed) {
    ASSERT_GT(SimulatedBrowser::create("", true), 0);
    // Destroyed through Windows, without telling SimulatedBrowser, whose list must still leave it
    // out.
    Windows::destroy(SimulatedBrowser::windows().front());
    EXPECT_TRUE(SimulatedBrowser::windows().empty());
    SimulatedBrowser::followTabName("Cameras");  // nothing left to rename, nothing breaks
}

}  // namespace
