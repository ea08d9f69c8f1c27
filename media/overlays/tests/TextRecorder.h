/*
 * Gives overlay tests their text output as data they can compare. The drawing code gets the
 * recorder through Surfaces::Of, lays its text out with the fixed measurements, and each
 * DrawTextInBox call then adds one entry for the test to read. Shapes leave no trace and image
 * requests answer false, so tests built on this can check texts alone.
 */
#pragma once
// A drawing surface of the window library that records the texts drawn instead of painting them;
// every text measures 10 pixels per byte and 20 high.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sdkshelf/panekit/PanekitApi.h"

namespace OverlayTesting {

class TextRenderer : public Panekit::IWindowRender {
  public:
    // Holds copies of the text and the pen, so an entry stays valid after the caller's own have
    // gone.
    struct Text {
        std::string text;
        Panekit::wpPoint corner;
        Panekit::wpPoint opposite;
        Panekit::wpPen pen;
        int alignment;
    };
    void DrawRectangle(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, int, float,
                       Panekit::wpColor) override {}
    void DrawLine(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, int, float,
                  Panekit::wpColor) override {}
    void DrawPointMark(HDC, Panekit::wpPoint, int, float, Panekit::wpColor, int) override {}
    void FillTwoColours(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor,
                        Panekit::wpColor) override {}
    void FillRectangle(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor) override {}
    // Counts bytes, not characters: a three-byte UTF-8 character is 30 wide. The pen is ignored,
    // so a larger font size does not change the result. The text must not be null.
    bool MeasureText(HDC, const wpRect*, const Panekit::wpPen*, const char* text, float* width,
                     float* height) override {
        *width = 10.0f * static_cast<float>(std::strlen(text));
        *height = 20.0f;
        return true;
    }
    void DrawTextInBox(HDC, const wpRect*, Panekit::wpPoint corner, Panekit::wpPoint opposite,
                       const Panekit::wpPen* pen, const char* text, int alignment, int, int) override {
        texts.push_back(Text{text, corner, opposite, *pen, alignment});
    }
    // Text drawn through this call is not recorded.
    void DrawTextAt(HDC, Panekit::wpPoint, const Panekit::wpPen*, const char*, int, int) override {}
    void DrawEllipse(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void DrawBox(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void FillEllipse(HDC, float, float, float, float, float, Panekit::wpColor, Panekit::wpColor) override {}
    void DrawPolygonLabel(HDC, int, const char*, const Panekit::wpPoint*, int, int, float, float, float,
                          float, int, int) override {}
    void DrawArrow(HDC, Panekit::wpPoint, Panekit::wpPoint, float, Panekit::wpColor) override {}
    bool DrawImageFile(HDC, const char*, float, float, float, float, float, float) override { return false; }
    bool GetImageSize(const char*, int*, int*) override { return false; }
    // Refuses and leaves the pointer as it was.
    bool CreateVirtualImage(std::shared_ptr<Panekit::IVirtualImage>*, int, int) override { return false; }

    // Entries are in drawing order and pile up over frames until the test clears them.
    std::vector<Text> texts;
};

// The display's surface lookup, answering the recorder for every window.
struct Surfaces {
    // Not owned; the test must set it before the first lookup and keep the recorder alive.
    TextRenderer* render;
    Panekit::IWindowRender* Of(int, HDC) { return render; }
};

}  // namespace OverlayTesting
