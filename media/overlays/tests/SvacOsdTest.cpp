// The stream-carried on-screen display: both layouts of the stream data read into items (shown bit,
// empty texts, the pointer form's count kept to 23), lines wrapped at UTF-8 character boundaries,
// and the window entry's switches.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "media/overlays/COSDSvacCtrl.h"
#include "media/overlays/CSvacOsdWindow.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using Avcore::CSvacOsdWindow;
using Avcore::SvacOsdItem;
using Avcore::SvacStreamRecord;

template <class T>
void Write(std::vector<char>& data, size_t offset, T value) {
    std::memcpy(data.data() + offset, &value, sizeof(T));
}

// One item of the item form.
void PutItem(std::vector<char>& data, size_t item, uint8_t flags, const char* text, uint16_t x, uint16_t y) {
    const size_t base = item * CSvacOsdWindow::kItemSize;
    data[base] = static_cast<char>(flags);
    data[base + 175795] = 1;
    data[base + 175796] = 24;
    Write<uint16_t>(data, base + 175798, y);
    Write<uint16_t>(data, base + 175800, x);
    std::memcpy(data.data() + base + 175808, text, std::strlen(text));
}

TEST(SvacOsdData, ItemFormTakesOnlyShownItemsWithText) {
    std::vector<char> data(2 * CSvacOsdWindow::kItemSize, 0);
    PutItem(data, 0, 8, "line one\nline two", 100, 200);
    PutItem(data, 1, 4, "hidden", 1, 2);
    std::vector<SvacOsdItem> items;
    ASSERT_TRUE(CSvacOsdWindow::ParseStreamData(SvacStreamRecord{1, static_cast<int32_t>(data.size()), data.data()},
                                                items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].lineCount, 2);
    EXPECT_STREQ(items[0].lines[0], "line one");
    EXPECT_STREQ(items[0].lines[1], "line two");
    EXPECT_EQ(items[0].x, 100);
    EXPECT_EQ(items[0].y, 200);
    EXPECT_EQ(items[0].fontSize, 24);
    EXPECT_EQ(items[0].alignment, 1);
    // Not a whole number of items: not read.
    EXPECT_FALSE(CSvacOsdWindow::ParseStreamData(SvacStreamRecord{1, 1000, data.data()}, items));
}

TEST(SvacOsdData, ItemTextIsReadOnlyWithinItsItem) {
    std::vector<char> data(CSvacOsdWindow::kItemSize, 'a');  // no terminating zero anywhere
    data[0] = 8;
    std::vector<SvacOsdItem> items;
    ASSERT_TRUE(CSvacOsdWindow::ParseStreamData(SvacStreamRecord{1, static_cast<int32_t>(data.size()), data.data()},
                                                items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::strlen(items[0].lines[0]), 248u);
}

TEST(SvacOsdData, PointerFormCountIsKeptToTheBlock) {
    std::vector<char> data(CSvacOsdWindow::kPointerFormLength, 0);
    const char* text = "osd";
    for (int i = 0; i < CSvacOsdWindow::kMaxRecords; ++i) {
        const size_t base = 2460 + 36 * static_cast<size_t>(i);
        Write<int32_t>(data, base + 16, i);
        Write<const char*>(data, base + 24, text);
    }
    struct Case {
        int32_t count;
        size_t items;
    };
    for (const Case& c : {Case{0, 0}, Case{1000, 23}, Case{-5, 0}, Case{2, 2}}) {
        Write<int32_t>(data, 2448, c.count);
        std::vector<SvacOsdItem> items(3);
        ASSERT_TRUE(CSvacOsdWindow::ParseStreamData(SvacStreamRecord{13, 3288, data.data()}, items));
        EXPECT_EQ(items.size(), c.items) << c.count;
    }
    Write<const char*>(data, 2460 + 24, nullptr);
    Write<int32_t>(data, 2448, 2);
    std::vector<SvacOsdItem> items;
    ASSERT_TRUE(CSvacOsdWindow::ParseStreamData(SvacStreamRecord{13, 3288, data.data()}, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].x, 1);
}

// Each byte measures 10 pixels.
struct ByteWidths {
    float Width(const std::string& text) { return 10.0f * static_cast<float>(text.size()); }
};

TEST(SvacOsdData, WrappingKeepsMultiByteCharactersWhole) {
    ByteWidths widths;
    const CSvacOsdWindow::Measure measure(&widths, &ByteWidths::Width);
    EXPECT_EQ(CSvacOsdWindow::WrapLine("short", 100, 10, measure), std::vector<std::string>{"short"});
    // Three-byte characters (30 px each) in a 100 px window with a unit of 10: two per line.
    const std::string line = "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE4\xBA\x94";
    const auto pieces = CSvacOsdWindow::WrapLine(line, 100, 10, measure);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], "\xE4\xB8\x80\xE4\xBA\x8C");
    EXPECT_EQ(pieces[1], "\xE4\xB8\x89\xE5\x9B\x9B");
    EXPECT_EQ(pieces[2], "\xE4\xBA\x94");
    // A character cut at the end of the text stays as it is.
    const auto cut = CSvacOsdWindow::WrapLine("abcdefghij\xE4\xB8", 100, 10, measure);
    EXPECT_EQ(cut.back().back(), '\xB8');
}

class SvacOsdCtrlTest : public OverlayTesting::OverlayHost {
  protected:
    SvacOsdCtrlTest() {
        ctrl_ = new Avcore::COSDSvacCtrl(&context_);
        RegisterObject(ctrl_);
        StartUp();
    }
    Avcore::COSDSvacCtrl* ctrl_ = nullptr;
};

TEST_F(SvacOsdCtrlTest, PlayingSwitchesOnAndOtherEncodingsOff) {
    const int node = fakes_.selectedWindow;
    ctrl_->OnPlayerStatus(node, 7, Partsdeck::IPlayerMgrSet::PlayerPlaying, Partsdeck::IPlayerMgrSet::SubStateNone);
    CSvacOsdWindow* window = ctrl_->WindowOf(node);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsOn());
    EXPECT_EQ(fakes_.draws.size(), 1u);
    int32_t frame[4] = {1, 0, 4, 0};
    int32_t extra[8] = {};
    window->OnDemuxFrame(frame, extra);
    EXPECT_FALSE(window->IsOn());
    EXPECT_TRUE(fakes_.draws.empty());
    frame[2] = 13;
    window->OnDemuxFrame(frame, extra);
    EXPECT_TRUE(window->IsOn());
    ctrl_->OnPlayerStatus(node, 7, Partsdeck::IPlayerMgrSet::PlayerClosed, Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_FALSE(window->IsOn());
    EXPECT_TRUE(window->Items().empty());
}

}  // namespace
