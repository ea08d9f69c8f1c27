#pragma once
// The window library "Panekit": the main view inside a host window, its views, drawing elements,
// layout items, image buttons and drawing objects, shared by the library and its callers. Callers
// never link the library: they resolve the exported functions by name (`Panekit::Fn`) and use the
// objects through their virtual operations. The operations keep the slot numbers the callers are
// written with; slots nobody uses are placeholders. Objects are freed only through the Destroy*
// functions, never with delete.
#include <cstdint>
#include <memory>

#include "framework/FastDelegate.h"
#include "interfaces/types/WinEventArgs.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"

namespace Panekit {

class IView;
class IElement;
class ILayoutItem;
class IButton;
class IWindowRender;
class IVirtualImage;
class IFileSurface;

// A point of two floats in window pixels.
struct wpPoint {
    float x;
    float y;
};
// Red, green, blue 0..255 and alpha 0..1.
struct wpColor {
    float red;
    float green;
    float blue;
    float alpha;
};
// Text and pen style; the caller's pen record is laid out the same way.
struct wpPen {
    float red;
    float green;
    float blue;
    float alpha;
    float size;  // font size in pixels for texts, line width for lines
    char font[256];
};

// The main view's new rectangle, after every size change.
using LayoutCallback = fastdelegate::FastDelegate1<wpRect*>;
// Key events (kind 15) of the main view.
using KeyCallback = fastdelegate::FastDelegate1<WinEventArgs*, bool>;
// Mouse events of a view: (record, value); true when taken.
using EventHandler = fastdelegate::FastDelegate2<WinEventArgs*, int, bool>;
// A view asks its owner to draw: (view identifier, device context) -> drawn.
using DrawHandler = fastdelegate::FastDelegate2<int, HDC, bool>;
// Whether the view's owner is active.
using ActiveTest = fastdelegate::FastDelegate0<bool>;
// (button ID, value, current state) -> state to show.
using ButtonClickHandler = fastdelegate::FastDelegate3<int, int, int, int>;
using TipProvider = fastdelegate::FastDelegate0<const char*>;

// Two ints answered by value.
struct IntPair {
    int32_t first;
    int32_t second;
};

class ILayoutItem {
  public:
    virtual void Slot0() {}
    // 1: under `parent` with the kind (4: a view) and the identifier its events carry.
    virtual bool Attach(ILayoutItem* parent, int kind, int identifier) = 0;
    // 2
    virtual bool AddChild(ILayoutItem* child) = 0;

  protected:
    ~ILayoutItem() = default;
};

class IElement {
  public:
    virtual void Slot0() {}
    virtual void Slot1() {}
    virtual void Slot2() {}
    // 3
    virtual void SetColor(float red, float green, float blue, float opacity) = 0;
    // 4: the picture file of an "ImageShape" (a path, or a file name in the library's folder).
    virtual bool SetImage(const char* file) = 0;
    virtual void Slot5() {}
    // 6: the text of a "TextEle"; placement 0 left, 1 centre, 2 right.
    virtual void SetText(const char* text, int placement, int flag) = 0;
    // 7: (0, 0, 0, 0) hides it.
    virtual void Place(float x, float y, float w, float h) = 0;
    // 8
    virtual void Show(bool show) = 0;
    virtual void Slot9() {}
    // 10: an "ImageShape" shows the bitmap file (1, 4, 8, 16, 24 or 32 bits, as its header says)
    // over whatever is drawn into the view, read at once; false, keeping the picture it had, when
    // the file is not a bitmap.
    virtual bool LoadBitmapFile(const char* path, int flag) = 0;
    // 11: the same from pixel rows as a bitmap file holds them (bottom-up, each padded to 4 bytes;
    // 24 or 32 bits); null pixels or a size of 0 clear the picture.
    virtual bool SetPicture(const void* pixels, int width, int height, int bits, const char* format,
                            HWND window) = 0;
    virtual void Slot12() {}
    virtual void Slot13() {}
    // 14: text style (4: left-aligned single line over the whole strip).
    virtual void SetTextStyle(int style) = 0;

  protected:
    ~IElement() = default;
};

class IView {
  public:
    virtual void Slot0() {}
    // 1
    virtual ILayoutItem* GetLayoutItem() = 0;
    // 2: its native window, null before the view is attached.
    virtual HWND GetNativeWindow() = 0;
    // 3
    virtual void SetDrawHandler(DrawHandler handler) = 0;
    // 4
    virtual void SetActiveTest(ActiveTest test) = 0;
    // 5
    virtual void SetEventHandler(EventHandler handler) = 0;
    // 6: in the coordinates of the view it is attached under.
    virtual void Place(float x, float y, float w, float h) = 0;
    // 7: a transparent view takes the whole area of the view it is attached under.
    virtual void FollowParent() = 0;
    // 8: where the view is (left, top, right, bottom) in its parent's coordinates.
    virtual wpRect* GetRect(wpRect* out) = 0;
    // 9: its own area, from (0, 0).
    virtual wpRect* GetClientRect(wpRect* out) = 0;
    // 10: "FilledRegShape", "FrameRegShape", "ImageShape", "TextEle"; null for other kinds.
    virtual IElement* CreateElement(const char* kind) = 0;
    virtual void Slot11() {}
    // 12: host input; true when the point lies in the view and its handler took it.
    virtual bool OfferInput(WinEventArgs* event, wpRect* rect) = 0;
    // 13
    virtual void ShowView(bool show) = 0;
    virtual void Slot14() {}
    // 15 repaint all, 16 repaint a part.
    virtual void Redraw(bool all) = 0;
    virtual void RedrawPart(bool all) = 0;
    // 17: the drawing object for a device context (the view's window when it is null).
    virtual IWindowRender* GetRenderer(HDC context) = 0;
    // 18
    virtual bool SetViewState(int value, int flag) = 0;
    virtual void Slot19() {}
    virtual void Slot20() {}
    // 21: the placement takes effect on screen now.
    virtual void Commit() = 0;
    // 22: a point in the view's own pixels -> the same point in its parent's coordinates (the
    // point plus the view's place).
    virtual IntPair MapPointToParent(IntPair point) = 0;
    // 23: re-attach a transparent view to another native window.
    virtual bool Reattach(HWND window, bool fullScreen) = 0;
    // 24: how the view lies over what is below it: mode 1 leaves the pixels of the key colour
    // (0xRRGGBB) out, mode 2 lays the whole view over at alpha 0..255, 0 paints it as drawn.
    virtual bool SetTransparency(int mode, std::uint32_t keyColour, int alpha) = 0;
    // 25: (0 memory or 1 cached, width, height) -> device context or null.
    virtual HDC CreateDC(int kind, int width, int height) = 0;
    // 26
    virtual void ResetCache(bool clear) = 0;
    // 27
    virtual bool CopyToMidDC(int width, int height) = 0;
    // 28
    virtual void PaintCache(HDC context, int width, int height) = 0;

  protected:
    ~IView() = default;
};

class IMainView {
  public:
    enum ArrangeMent : int { Auto = 0, Grid = 1, Paired = 3, UserDefined = 4 };

    virtual void Slot0() {}
    // 1: the rectangle of one cell of `cellCount` cells of the arrangement in `display`.
    virtual void GetCellRect(const wpRect* display, int cellCount, wpRect* out, int cellIndex, int reserved,
                             ArrangeMent arrangement) = 0;
    // 2: moved by dx, dy.
    virtual void ShiftRect(wpRect* out, const wpRect* in, float dx, float dy) = 0;
    // 3
    virtual void AdjustRect(wpRect* out, const wpRect* in, float dLeft, float dTop, float dRight,
                            float dBottom) = 0;
    // 4
    virtual void SetLayoutCallback(LayoutCallback callback) = 0;
    // 5
    virtual void SetKeyCallback(KeyCallback callback) = 0;
    // 6
    virtual IView* GetRootView() = 0;
    // 7: whether the main view covers the screen.
    virtual bool IsFullScreen() = 0;
    // 8: the main view covers the screen, or returns into the host window.
    virtual void SetFullScreen(bool fullScreen) = 0;
    // 9: every view repaints.
    virtual void Refresh() = 0;
    virtual void Slot10() {}
    // 11: a key event for the key callback.
    virtual bool HandleKeyEvent(WinEventArgs* event) = 0;
    // 12: in the host window.
    virtual void SetRect(float x, float y, float w, float h) = 0;
    // 13
    virtual void SetPointerState(int state) = 0;
    virtual void Slot14() {}
    // 15
    virtual wpRect* GetRect(wpRect* out) = 0;
    virtual void Slot16() {}
    virtual void Slot17() {}
    virtual void Slot18() {}
    // 19: the window the main view shows in (the screen window while it covers the screen).
    virtual HWND GetShownWindow() = 0;
    // 20: whether the window and every window it lies in are shown.
    virtual bool IsWindowShown(HWND window) = 0;
    virtual void Slot21() {}
    // 22: 1 while the main view covers the screen, else 0.
    virtual int QueryState() = 0;

  protected:
    ~IMainView() = default;
};

class IButton {
  public:
    virtual void Slot0() {}
    // 1
    virtual ILayoutItem* GetLayoutItem() = 0;
    // 2
    virtual int GetId() = 0;
    // 3: called on a click; its answer is the state to show.
    virtual void SetClickHandler(const ButtonClickHandler* handler) = 0;
    // 4: (0, 0, 0, 0) takes it off the strip.
    virtual void Place(float x, float y, float w, float h) = 0;
    // 5
    virtual void SetBackground(float red, float green, float blue, float opacity) = 0;
    // 6
    virtual void SetTipProvider(TipProvider provider) = 0;
    // 7: the pictures of state 1 (disabled), 2 (released) or 3 (pressed); false when the picture
    // cannot be read.
    virtual bool SetPictures(int state, const char* picture, const char* hoverPicture, const char* mask) = 0;
    // 8
    virtual void SetState(int state) = 0;
    virtual void Slot9() {}
    // 10
    virtual void Show(bool show) = 0;
    virtual void Slot11() {}
    // 12: host input; true when the point lies on the button and it took the click.
    virtual bool OfferInput(WinEventArgs* event, wpRect* rect) = 0;
    // 13
    virtual bool IsVisible() = 0;
    // 14
    virtual int GetState() = 0;

  protected:
    ~IButton() = default;
};

// Draws into a device context (the raster behind it: a view's window or a memory context);
// points and rectangles in window pixels, and nothing outside the clip rectangle where an
// operation takes one (a clip of four zeros is none). Fills and pies are blended over what is there by their alpha (above 1
// counts as 1, alpha 0 draws nothing); lines, outlines, arcs, texts and the marks of op 4 are drawn
// opaque whatever their alpha, and a line's style is not drawn (every line is solid). Texts are the platform's bitmap font scaled to the pen's size. The operations added last
// answer failure (or draw nothing) in drawing objects that do not have them.
class IWindowRender {
  public:
    virtual void Slot0() {}
    // 1: a surface that draws onto the bitmap file folder + name (of width x height pixels).
    virtual bool CreateFileSurface(HDC /*dc*/, std::shared_ptr<IFileSurface>* /*out*/, const char* /*folder*/,
                                   const char* /*name*/, int /*width*/, int /*height*/) {
        return false;
    }
    // 2: outline of the rectangle between two corners.
    virtual void DrawRectangle(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, int style,
                               float width, wpColor color) = 0;
    // 3
    virtual void DrawLine(HDC dc, const wpRect* clip, wpPoint from, wpPoint to, int style, float width,
                          wpColor color) = 0;
    // 4: a cross.
    virtual void DrawPointMark(HDC dc, wpPoint point, int size, float width, wpColor color, int reserved) = 0;
    virtual void Slot5() {}
    // 6: the upper half in colour A, the lower in colour B.
    virtual void FillTwoColours(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, wpColor a,
                                wpColor b) = 0;
    // 7
    virtual void FillRectangle(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite,
                               wpColor color) = 0;
    // 8
    virtual bool MeasureText(HDC dc, const wpRect* rect, const wpPen* pen, const char* text, float* width,
                             float* height) = 0;
    // 9: alignment 0 left and 2 right; 3 centred; 1 is left where the last argument is 1 and
    // centred where it is 0. Single line, centred vertically.
    virtual void DrawTextInBox(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, const wpPen* pen,
                               const char* text, int alignment, int reserved, int flag) = 0;
    // 10: angle 0 hangs the text from the point (its top left); any other angle makes the point its
    // bottom left and turns the text about it counter-clockwise on screen, 346 being a 30-degree
    // rise to the right.
    virtual void DrawTextAt(HDC dc, wpPoint topLeft, const wpPen* pen, const char* text, int angle,
                            int flag) = 0;
    // 11
    virtual void DrawEllipse(HDC dc, float left, float top, float right, float bottom, float width,
                             wpColor color) = 0;
    // 12
    virtual void DrawBox(HDC dc, float left, float top, float right, float bottom, float width,
                         wpColor color) = 0;
    virtual void Slot13() {}
    // 14: the ellipse in the box filled with `fill`, its outline in `outline`.
    virtual void FillEllipse(HDC dc, float left, float top, float right, float bottom, float width,
                             wpColor outline, wpColor fill) = 0;
    // 15: the colour at a point within the clip (alpha 0..1); all zero outside it.
    virtual wpColor GetColorAt(HDC /*dc*/, const wpRect* /*clip*/, wpPoint /*point*/) { return wpColor{0, 0, 0, 0}; }
    // 16: a text laid along the points, from the first one, in `size` pixels; with `drawLine` the
    // polyline through the points is drawn too (the caller draws the outline itself otherwise). The
    // text shows whole on the surface: smaller (in whole font cells) where it would not fit across,
    // and moved in from the surface's edges.
    virtual void DrawPolygonLabel(HDC dc, int style, const char* text, const wpPoint* points, int count,
                                  int size, float red, float green, float blue, float alpha, int textFlag,
                                  int drawLine) = 0;
    // 17: arrowhead at `to`.
    virtual void DrawArrow(HDC dc, wpPoint from, wpPoint to, float width, wpColor color) = 0;
    virtual void Slot18() {}
    virtual void Slot19() {}
    virtual void Slot20() {}
    // 21: the picture scaled to the rectangle, drawn from (sourceLeft, sourceTop) on: all of it from (0, 0).
    virtual bool DrawImageFile(HDC dc, const char* path, float left, float top, float right, float bottom,
                               float sourceLeft, float sourceTop) = 0;
    // 22: both radii to the edge points and the arc of `radius` between them, clockwise on
    // screen from the start edge to the end edge.
    virtual void DrawSector(HDC /*dc*/, wpPoint /*centre*/, wpPoint /*startEdge*/, wpPoint /*endEdge*/,
                            float /*radius*/, float /*width*/, wpColor /*color*/) {}
    // 23: angles in degrees from the positive x axis, clockwise on screen.
    virtual void FillPie(HDC /*dc*/, wpPoint /*centre*/, float /*startAngle*/, float /*sweepAngle*/,
                         float /*radius*/, wpColor /*color*/) {}
    // 24
    virtual bool GetImageSize(const char* path, int* width, int* height) = 0;
    // 25: an off-screen image of that size.
    virtual bool CreateVirtualImage(std::shared_ptr<IVirtualImage>* out, int width, int height) = 0;

  protected:
    ~IWindowRender() = default;
};

// An off-screen image; freed when its last shared pointer goes.
class IVirtualImage {
  public:
    virtual void Slot0() {}
    // 1
    virtual void DrawText(wpPoint point, const wpPen* pen, const char* text, int flag) = 0;
    // 2: pixel rows as a bitmap file holds them (bottom-up, padded to 4 bytes; 24 or 32 bits),
    // scaled into the destination.
    virtual bool DrawBitmap(const void* pixels, int width, int height, int bits, int reserved,
                            wpRect destination) = 0;
    // 3
    virtual bool DrawImage(const char* path, wpRect destination, int* sourceX, int* sourceY) = 0;
    // 4
    virtual bool PaintTo(HDC dc) = 0;
    // 5: a path ending in ".bmp" gets the image alone as a 24-bit bitmap file of width x height
    // (scaled when the image has another size); onto a picture already at any other path the image
    // is laid, scaled to the picture; otherwise the image is written as PNG.
    virtual bool SaveToFile(const char* path, int width, int height) = 0;
    // 6
    virtual void MeasureText(const wpPen* pen, const char* text, float* width, float* height) = 0;
    // 7: the legend's colour scale, hottest at the top, laid over the rectangle.
    virtual void FillLegendBox(wpRect rect) = 0;
    // 8: drawn solid and opaque, as the painter's lines.
    virtual void DrawLine(wpPoint from, wpPoint to, int style, float width, wpColor color) = 0;
    // 9
    virtual void DrawRectangle(wpPoint corner, wpPoint opposite, int width, float reserved,
                               wpColor color) = 0;

  protected:
    ~IVirtualImage() = default;
};

// Texts drawn onto a bitmap file: opened (the file is read), drawn on, closed (written back).
class IFileSurface {
  public:
    virtual void Slot0() {}
    // 1: false when the file is not a bitmap.
    virtual bool Open() = 0;
    // 2: false when nothing was open or the file cannot be written.
    virtual bool Close() = 0;
    virtual void Slot3() {}
    virtual void Slot4() {}
    // 5
    virtual void DrawText(const char* text, wpPoint point, const wpPen* pen) = 0;

  protected:
    ~IFileSurface() = default;
};

// The exported functions, by name.
namespace Fn {
using CreateMainView = IMainView* (*)(HWND hostWindow, int viewIdBase);
using DestroyMainView = void (*)(IMainView*);
using CreateView = IView* (*)(const char* kind);
using CreateTransView = IView* (*)();
using DestroyView = void (*)(IView*);
using CreateImageButton = IButton* (*)();
using DestroyImageButton = void (*)(IButton*);
// Test control: what an element shows.
using TestElementText = const char* (*)(IElement*);
using TestElementShown = bool (*)(IElement*);
using TestPointerState = int (*)(IMainView*);
// Test control: the drawing objects' and elements' calls, one line each; and its clearing.
using TestCallLog = int (*)(char* buffer, int size);
using TestClearCallLog = void (*)();
}  // namespace Fn

constexpr const char* kModule = "Panekit";

}  // namespace Panekit
