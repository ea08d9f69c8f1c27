// On-screen texts of a window: stream text records and "DavuzAdezado" blocks taken from the
// player's analysis data, laid out and drawn over every frame by the draw handler; the page's
// switch and the caption written onto a copy of a picture inside the storage folders.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "media/overlays/COSDPlusCtrl.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;

// Records the texts drawn; every text measures 10 pixels per byte and 20 high.
class TextRenderer : public Panekit::IWindowRender {
  public:
    struct Text {
        std::string text;
        Panekit::wpPoint corner;
        Panekit::wpPoint opposite;
        Panekit::wpPen pen;
        int alignment;
    };
    void DrawRectangle(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, int, float, Panekit::wpColor) override {}
    void DrawLine(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, int, float, Panekit::wpColor) override {}
    void DrawPointMark(HDC, Panekit::wpPoint, int, float, Panekit::wpColor, int) override {}
    void FillTwoColours(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor,
                        Panekit::wpColor) override {}
    void FillRectangle(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor) override {}
    bool MeasureText(HDC, const wpRect*, const Panekit::wpPen*, const char* text, float* width, float* height) override {
        *width = 10.0f * static_cast<float>(std::strlen(text));
        *height = 20.0f;
        return true;
    }
    void DrawTextInBox(HDC, const wpRect*, Panekit::wpPoint corner, Panekit::wpPoint opposite, const Panekit::wpPen* pen,
                       const char* text, int alignment, int, int) override {
        texts.push_back(Text{text, corner, opposite, *pen, alignment});
    }
    void DrawTextAt(HDC, Panekit::wpPoint, const Panekit::wpPen*, const char*, int, int) override {}
    void DrawEllipse(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void DrawBox(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void FillEllipse(HDC, float, float, float, float, float, Panekit::wpColor, Panekit::wpColor) override {}
    void DrawPolygonLabel(HDC, int, const char*, const Panekit::wpPoint*, int, int, float, float, float, float, int,
                          int) override {}
    void DrawArrow(HDC, Panekit::wpPoint, Panekit::wpPoint, float, Panekit::wpColor) override {}
    bool DrawImageFile(HDC, const char*, float, float, float, float, float, float) override { return false; }
    bool GetImageSize(const char*, int*, int*) override { return false; }
    bool CreateVirtualImage(std::shared_ptr<Panekit::IVirtualImage>*, int, int) override { return false; }

    std::vector<Text> texts;
};

struct Surfaces {
    TextRenderer* render;
    Panekit::IWindowRender* Of(int, HDC) { return render; }
};

class OSDTextTest : public OverlayHost {
  protected:
    OSDTextTest() {
        surfaces_.render = &render_;
        display_->GetWindowRenderer.bind(&surfaces_, &Surfaces::Of);
        fakes_.screenRects[fakes_.selectedWindow] = wpRect{0, 0, 800, 600};
        ctrl_ = new Avcore::COSDPlusCtrl(&context_);
        RegisterObject(ctrl_);
        StartUp();
    }
    bool Enable(bool on) {
        Json::Value params;
        params["state"] = on;
        const Json::Value result = Call("SetOSDEnable", params);
        return result.isBool() && result.asBool();
    }
    Avcore::COSDPlus* Overlay() { return ctrl_->OverlayOf(fakes_.selectedWindow); }
    void SendRecord(uint16_t x, uint16_t y, uint8_t size, uint32_t color, const std::string& text) {
        Avcore::StreamTextRecord record{};
        record.x = x;
        record.y = y;
        record.size = size;
        record.color = color;
        std::vector<char> data(text.begin(), text.end());
        Overlay()->OnAnalysisData(7, data.data(), 12, static_cast<long>(data.size()), 0, &record);
    }
    void SendJson(const std::string& text) {
        std::vector<char> data(text.begin(), text.end());
        data.push_back('\0');
        Overlay()->OnAnalysisData(7, data.data(), 5, static_cast<long>(text.size()), 0, nullptr);
    }
    void Draw() {
        render_.texts.clear();
        ASSERT_TRUE(Overlay()->OnDraw(fakes_.selectedWindow, 0, Dc()));
    }

    TextRenderer render_;
    Surfaces surfaces_{};
    Avcore::COSDPlusCtrl* ctrl_ = nullptr;
};

constexpr const char* kBlock =
    R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[4095,0,8191,100],"TextAlign":1,)"
    R"("Description":[{"FontColor":[0,255,0,1],"FontSize":40,"Text":"first"},)"
    R"({"FontColor":[255,0,0,1],"FontSize":10,"Text":"second line"}]}}]})";

TEST_F(OSDTextTest, StreamRecordColourSpacingAndSizeIn800PixelWindow) {
    ASSERT_TRUE(Enable(true));
    SendRecord(0, 0, 50, 0x11223344u, "one\ntwo");
    Draw();
    ASSERT_EQ(render_.texts.size(), 2u);
    const auto& first = render_.texts[0];
    EXPECT_EQ(first.text, "one");
    EXPECT_EQ(first.pen.red, 17.0f);
    EXPECT_EQ(first.pen.green, 34.0f);
    EXPECT_EQ(first.pen.blue, 51.0f);
    EXPECT_EQ(first.pen.alpha, 68.0f);
    EXPECT_FLOAT_EQ(first.pen.size, 0.8f * 50);
    EXPECT_STREQ(first.pen.font, "Tahoma");
    EXPECT_EQ(first.corner.y, 24.0f);
    EXPECT_EQ(first.opposite.y - first.corner.y, 24.0f);
    EXPECT_EQ(render_.texts[1].corner.y - first.corner.y, 24.0f);
    EXPECT_EQ(first.opposite.x - first.corner.x, 30.0f);  // the widest line
    EXPECT_EQ(first.alignment, 0);
}

TEST_F(OSDTextTest, StreamTextIsPulledBackInsideTheWindow) {
    ASSERT_TRUE(Enable(true));
    SendRecord(8191, 8191, 30, 0xFFFFFFFFu, "abcdefghij");
    Draw();
    ASSERT_EQ(render_.texts.size(), 1u);
    EXPECT_EQ(render_.texts[0].corner.x, 700.0f);
    EXPECT_EQ(render_.texts[0].corner.y, 580.0f + 24.0f);
}

TEST_F(OSDTextTest, BlocksAreDrawnAndRemovedByANullData) {
    ASSERT_TRUE(Enable(true));
    SendRecord(0, 0, 20, 0x000000FFu, "kept");
    SendJson(kBlock);
    Draw();
    ASSERT_EQ(render_.texts.size(), 3u);
    const auto& line = render_.texts[1];
    EXPECT_EQ(line.text, "first");
    EXPECT_STREQ(line.pen.font, "SimSun");
    EXPECT_FLOAT_EQ(line.pen.size, 40.0f * 800 / 1333);
    EXPECT_EQ(line.pen.green, 255.0f);
    EXPECT_EQ(render_.texts[2].pen.red, 255.0f);
    EXPECT_FLOAT_EQ(render_.texts[2].pen.size, 40.0f * 800 / 1333);
    EXPECT_EQ(line.alignment, 2);
    EXPECT_FLOAT_EQ(line.corner.x, 800.0f * 4095 / 8191);
    EXPECT_EQ(render_.texts[2].corner.y - line.corner.y, 20.0f);
    SendJson(R"({"Event":[{"Code":"DavuzAdezado","Data":null}]})");
    Draw();
    ASSERT_EQ(render_.texts.size(), 1u);
    EXPECT_EQ(render_.texts[0].text, "kept");
}

TEST_F(OSDTextTest, WideBlockStartsAtTheLeftAndBadEventsKeepTheBlock) {
    ASSERT_TRUE(Enable(true));
    const std::string wide(100, 'w');
    SendJson(R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[8000,0,8191,10],"TextAlign":0,)"
             R"("Description":[{"FontColor":[1,2,3,1],"FontSize":20,"Text":")" + wide + R"("}]}}]})");
    Draw();
    ASSERT_EQ(render_.texts.size(), 1u);
    EXPECT_EQ(render_.texts[0].corner.x, 0.0f);
    for (const char* bad : {"not json", R"({"Event":[]})", R"({"Event":[{"Code":"Other","Data":null}]})",
                            R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[0,0,1,1],"TextAlign":0}}]})",
                            R"({"Event":[{"Code":"DavuzAdezado","Data":{"Rect":[0,0,1,1],"TextAlign":0,"Description":[]}}]})"}) {
        SendJson(bad);
        Draw();
        EXPECT_EQ(render_.texts.size(), 1u) << bad;
    }
}

TEST_F(OSDTextTest, EmptyRecordDataAndPlayerEndClearTheText) {
    ASSERT_TRUE(Enable(true));
    Avcore::StreamTextRecord record{};
    Overlay()->OnAnalysisData(7, nullptr, 12, 0, 0, &record);
    Draw();
    EXPECT_TRUE(render_.texts.empty());
    SendRecord(0, 0, 20, 0, "text");
    ASSERT_FALSE(fakes_.statusHandlers.empty());
    fakes_.statusHandlers.back().second(fakes_.selectedWindow, 7, Partsdeck::IPlayerMgrSet::PlayerClosed,
                                        Partsdeck::IPlayerMgrSet::SubStateNone);
    Draw();
    EXPECT_TRUE(render_.texts.empty());
}

TEST_F(OSDTextTest, SwitchConnectsAndDisconnectsTheHandlers) {
    EXPECT_FALSE(Enable(false));
    EXPECT_EQ(Overlay(), nullptr);
    ASSERT_TRUE(Enable(true));
    EXPECT_EQ(fakes_.draws.size(), 1u);
    EXPECT_EQ(fakes_.dataHandlers.size(), 1u);
    ASSERT_TRUE(Enable(false));
    EXPECT_TRUE(fakes_.draws.empty());
    EXPECT_TRUE(fakes_.dataHandlers.empty());
    EXPECT_NE(Overlay(), nullptr);
}

TEST_F(OSDTextTest, PictureCaptionIsWrittenOnlyInsideTheStorageFolders) {
    Json::Value params;
    params["picSrc"] = "/etc/hostname";
    params["osdInfo"] = R"({"osd":"text"})";
    params["picDst"] = "/etc/overwritten.jpg";
    const Json::Value result = Call("PictureAddOSD", params);
    EXPECT_TRUE(result.isBool() && !result.asBool());
}

}  // namespace
