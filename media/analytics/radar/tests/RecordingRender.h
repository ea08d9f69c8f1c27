/*
 * Stands in for the window renderer in tests and turns drawing calls into text, so that a test can
 * compare strings instead of pixels. Each recorded line starts with the name of a shape, and for
 * some shapes the numbers follow, formatted by one shared helper. Lines are kept in the order of
 * the calls, which is the drawing order, and a test reads them directly or picks them by prefix.
 * Queries about text and images get fixed answers and leave no line.
 */
#pragma once
// A window renderer that keeps what it is asked to draw, one line of text per call.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sdkshelf/panekit/PanekitApi.h"

namespace RadarTesting {

class RecordingRender : public Panekit::IWindowRender {
  public:
    using P = Panekit::wpPoint;
    using C = Panekit::wpColor;

    void DrawRectangle(HDC, const wpRect*, P, P, int, float, C) override { calls.push_back("rectangle"); }
    void DrawLine(HDC, const wpRect*, P from, P to, int style, float width, C color) override {
        // The style is cast because a braced list of floats does not accept an int variable. Blue
        // is left out here, so a line that is wrong only in blue still matches.
        calls.push_back(Text("line", {from.x, from.y, to.x, to.y, float(style), width, color.red, color.green}));
    }
    void DrawPointMark(HDC, P, int, float, C, int) override { calls.push_back("mark"); }
    void FillTwoColours(HDC, const wpRect*, P, P, C, C) override { calls.push_back("two colours"); }
    void FillRectangle(HDC, const wpRect*, P, P, C) override { calls.push_back("fill"); }
    // Reports success with a size of 0 by 0, so both outputs are set and a layout built on them
    // adds nothing for the text.
    bool MeasureText(HDC, const wpRect*, const Panekit::wpPen*, const char*, float* w, float* h) override {
        *w = 0;
        *h = 0;
        return true;
    }
    void DrawTextInBox(HDC, const wpRect*, P, P, const Panekit::wpPen*, const char* text, int, int, int) override {
        // Shares the prefix "text " with DrawTextAt, which also adds the position; the box is not
        // kept.
        calls.push_back(std::string("text ") + text);
    }
    void DrawTextAt(HDC, P at, const Panekit::wpPen*, const char* text, int, int) override {
        calls.push_back(Text(std::string("text ") + text, {at.x, at.y}));
    }
    void DrawEllipse(HDC, float, float, float, float, float, C) override { calls.push_back("ellipse"); }
    void DrawBox(HDC, float l, float t, float r, float b, float width, C color) override {
        calls.push_back(Text("box", {l, t, r, b, width, color.red, color.green, color.blue}));
    }
    void FillEllipse(HDC, float, float, float, float, float, C, C) override { calls.push_back("fill ellipse"); }
    void DrawPolygonLabel(HDC, int, const char*, const P*, int, int, float, float, float, float, int, int) override {
        calls.push_back("label");
    }
    void DrawArrow(HDC, P from, P to, float, C) override { calls.push_back(Text("arrow", {from.x, from.y, to.x, to.y})); }
    // Succeeds without leaving a line, so a test cannot see from the record that an image was
    // drawn.
    bool DrawImageFile(HDC, const char*, float, float, float, float, float, float) override { return true; }
    void DrawSector(HDC, P centre, P start, P end, float radius, float width, C color) override {
        calls.push_back(
            Text("sector", {centre.x, centre.y, start.x, start.y, end.x, end.y, radius, width, color.red, color.green}));
    }
    void FillPie(HDC, P centre, float start, float sweep, float radius, C color) override {
        calls.push_back(Text("pie", {centre.x, centre.y, start, sweep, radius, color.red, color.green, color.blue}));
    }

    bool GetImageSize(const char*, int* width, int* height) override {
        *width = 0;
        *height = 0;
        return false;
    }
    // Fails and leaves the caller's pointer as it was.
    bool CreateVirtualImage(std::shared_ptr<Panekit::IVirtualImage>*, int, int) override { return false; }

    // The calls whose text starts with `prefix`.
    std::vector<std::string> Of(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            // Searching backward from position 0 can match only at the start. The prefix "fill"
            // finds both "fill" and "fill ellipse", and an empty prefix finds every call.
            if (call.rfind(prefix, 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

    // Nothing here empties the list; a test that looks at a single paint has to clear it first.
    std::vector<std::string> calls;

  private:
    // The stream's default format keeps six significant digits and drops trailing zeros: 35.35534
    // is written as 35.3553 and 1.0 as 1. Expected strings must be written the same way.
    static std::string Text(const std::string& name, std::initializer_list<float> values) {
        std::ostringstream out;
        out << name;
        for (float value : values) {
            out << ' ' << value;
        }
        return out.str();
    }
};

}  // namespace RadarTesting
