/*
 * Turns what the engine draws into plain values a test can compare, and feeds the engine events
 * and sizes the test chooses. Drawing calls are packed into a DrawCall, mostly through MakeCall,
 * and appended to calls; measuring calls answer from two settable numbers and leave no record. On
 * the window side, handlers are added to mouseEvent and drawEvent, which the test fires, and
 * queries answer from public fields that must be set before the engine asks. Nothing here clears
 * the lists, so they grow for the life of the object.
 */
#pragma once
// The engine's two outside interfaces as tests drive them: a window whose sizes a test sets and
// whose events it fires, and a drawing context that records every call in order.
#include <string>
#include <utility>
#include <vector>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "interfaces/Ruledraw/CEvent.h"
#include "interfaces/Ruledraw/IVideoWindow.h"

namespace EngineTest {

// One record serves every operation, and fields an operation doesn't use keep their defaults, so
// check op before reading the rest. Points and text are copies and stay valid after the caller's
// pointers are gone.
struct DrawCall {
    std::string op;
    std::vector<FloatPoint> points;
    float width = 0.0f;
    DrawColour colour{};
    int style = 0;
    std::string text;
    FontRecord font{};
    int size = 0;
    int flag = 0;
};

// A null colour is stored as the default colour, so the record can't tell the two apart.
inline DrawCall MakeCall(const char* op, std::vector<FloatPoint> points = {}, float width = 0.0f,
                         const DrawColour* colour = nullptr, int style = 0) {
    DrawCall call;
    call.op = op;
    call.points = std::move(points);
    call.width = width;
    call.colour = colour != nullptr ? *colour : DrawColour{};
    call.style = style;
    return call;
}

class RecordingDrawContext : public CDrawContext {
  public:
    void DrawLine(const FloatPoint* p1, const FloatPoint* p2, float width, const DrawColour* colour,
                  int style) override {
        // The start point is stored first; tests that look for a line's tip rely on that order.
        calls.push_back(MakeCall("DrawLine", {*p1, *p2}, width, colour, style));
    }
    void DrawText(const FloatPoint* at, const FontRecord* font, const char* text, int a, int b) override {
        DrawCall call = MakeCall("DrawText", {*at});
        call.text = text != nullptr ? text : "";
        call.font = font != nullptr ? *font : FontRecord{};
        // The two trailing integers are kept as they come, the first in style and the second in
        // flag.
        call.style = a;
        call.flag = b;
        calls.push_back(call);
    }
    void DrawPointMark(const FloatPoint* p1, const FloatPoint* p2, float width,
                       const DrawColour* colour) override {
        calls.push_back(MakeCall("DrawPointMark", {*p1, *p2}, width, colour));
    }
    void DrawRect(const FloatPoint* corner1, const FloatPoint* corner2, float width, const DrawColour* colour,
                  int style) override {
        calls.push_back(MakeCall("DrawRect", {*corner1, *corner2}, width, colour, style));
    }
    float MeasureTextWidth(FontRecord font, const char* text) override {
        // Width ignores the font: "abc" measures 3 * 8 = 24, and null text measures 0.
        return textWidthPerCharacter * static_cast<float>(std::string(text != nullptr ? text : "").size());
    }
    float MeasureTextHeight(FontRecord font, const char* text) override { return textHeight; }
    void SetRedrawCallback(const RedrawCallback* callback) override {
        // Passing null clears the stored callback, and the call is recorded either way.
        redraw = callback != nullptr ? *callback : RedrawCallback{};
        calls.push_back(MakeCall("SetRedrawCallback"));
    }
    void DrawShapeLabel(const char* text, const FloatPoint points[], int count, float alpha, float red,
                        float green, float blue, int size, int x, int y, int width, int height,
                        int flag) override {
        // Copies count points from the array. The x, y, width and height arguments are not
        // recorded.
        DrawCall call = MakeCall("DrawShapeLabel", std::vector<FloatPoint>(points, points + count));
        call.text = text != nullptr ? text : "";
        call.colour = DrawColour{alpha, red, green, blue};
        call.size = size;
        call.flag = flag;
        calls.push_back(call);
    }

    std::vector<DrawCall> calls;
    RedrawCallback redraw;  // the copy a layer context keeps
    float textWidthPerCharacter = 8.0f;
    float textHeight = 16.0f;
};

class FakeVideoWindow : public IVideoWindow {
  public:
    int GetWindowId() override { return windowId; }
    int GetWindowId2() override { return windowId; }
    void AfterPointerEvent(int, int, int) override { ++afterPointerEvents; }
    void AddMouseHandler(CEventHandler<int, const _VIDEOLAYER_EVENT_PARAM&>* handler) override {
        mouseEvent.Add(*handler);
    }
    void AddDrawHandler(CEventHandler<int, CDrawContext*>* handler) override { drawEvent.Add(*handler); }
    void SetCursorKind(int kind) override { cursorKinds.push_back(kind); }
    // The picture size is separate from the video size, so a test can make them differ.
    int GetPictureSize(int, int* width, int* height) override {
        *width = pictureWidth;
        *height = pictureHeight;
        return 1;
    }
    // Each query is counted and its window id kept in order, but only the latest last value
    // survives.
    void GetVideoSize(int id, float* width, float* height, int last) override {
        ++videoSizeQueries;
        askedWindowIds.push_back(id);
        lastArgument = last;
        *width = videoWidth;
        *height = videoHeight;
    }
    void SetFullScreen(bool on) override { fullScreenCalls.push_back(on); }
    // The same context is returned for any argument, and it is null until a test sets it.
    CDrawContext* GetLayerContext(int) override { return layerContext; }

    int windowId = 3;
    float videoWidth = 1920.0f;
    float videoHeight = 1080.0f;
    int pictureWidth = 1920;
    int pictureHeight = 1080;
    CDrawContext* layerContext = nullptr;
    CEvent<int, const _VIDEOLAYER_EVENT_PARAM&> mouseEvent;
    CEvent<int, CDrawContext*> drawEvent;
    int afterPointerEvents = 0;
    int videoSizeQueries = 0;
    int lastArgument = 0;
    std::vector<int> askedWindowIds;
    std::vector<int> cursorKinds;
    std::vector<bool> fullScreenCalls;
};

}  // namespace EngineTest
