/*
 * Lays out and paints the common ground of a chart: title, axes, category labels and value grid,
 * and turns series values into points, bars and number boxes. Labels and axis values are filled in
 * first; Attach then sizes the canvas and supplies the painter that text measuring needs,
 * LayOutFrame computes ticks and boxes, and the series layouts read those ticks. DrawFrame must
 * paint before any series, since it fills the whole canvas white. SaveTo ends the drawing by
 * dropping the device context.
 */
#include "media/analytics/CReportBkDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interfaces/IMultiNodeDisplayMgrSet.h"

namespace Avcore {
namespace {

constexpr wpRect kNoReference{0, 0, 0, 0};
// The category labels' pen size, and their slant: 30 degrees, which the painter takes as 346.
constexpr float kLabelSize = 10;
constexpr int kSlantAngle = 346;
const double kSlantSin = 0.5;
const double kSlantCos = std::sqrt(3.0) / 2;
constexpr const char* kEllipsis = "...";

// The length of the text without its last whole UTF-8 character.
std::size_t WithoutLastCharacter(const std::string& text) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the byte that starts the character,
    // so a cut never splits one. For the bytes 61 C3 A9 it passes A9, stops at C3 and returns 1.
    // An empty text gives 0.
    std::size_t end = text.size();
    while (end > 0) {
        --end;
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
            break;
        }
    }
    return end;
}
// Must equal the height LayOutFrame derives from the plot rectangle, which is the canvas height
// less two margins, less one more kept free at the top. ValuesToPoints scales by it, so a change
// to one needs the other.
constexpr float kAvailableY = CReportBkDrawer::kHeight - 2 * CReportBkDrawer::kMargin - CReportBkDrawer::kMargin;

// Cuts toward zero, so 7.9 becomes 7 and -7.9 becomes -7.
int Whole(double value) {
    return static_cast<int>(value);
}

}  // namespace

CReportBkDrawer::~CReportBkDrawer() {
    Reset();
    ReleaseCanvasDC(canvas_);
}

Panekit::wpPen CReportBkDrawer::Pen(float size, const Panekit::wpColor& colour) {
    Panekit::wpPen pen{};
    pen.red = colour.red;
    pen.green = colour.green;
    pen.blue = colour.blue;
    pen.alpha = colour.alpha;
    pen.size = size;
    std::strcpy(pen.font, "Tahoma");
    return pen;
}

std::string CReportBkDrawer::TickText(double value) {
    char text[64];
    const double whole = std::floor(value);
    if (value - whole > 0) {
        std::snprintf(text, sizeof text, "%.1f", value);
    } else {
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value < 0 ? 0 : value));
    }
    return text;
}

Panekit::IWindowRender* CReportBkDrawer::FirstViewPainter(Partsdeck::IMultiNodeDisplayMgrSet* display) {
    if (display == nullptr || display->GetWindowId.empty() || display->GetWindowRenderer.empty()) {
        return nullptr;
    }
    return display->GetWindowRenderer(display->GetWindowId(0, 0), nullptr);
}

// A painter given by the caller wins; the first view's painter is the fallback, and the result may
// be null.
Panekit::IWindowRender* CReportBkDrawer::PainterFrom(Partsdeck::IMultiNodeDisplayMgrSet* display) const {
    return givenPainter_ != nullptr ? givenPainter_ : FirstViewPainter(display);
}

// Needs the category labels in place, because their number sets the canvas width. A null painter
// or too many categories is refused before a canvas is created; false also means that the canvas
// gave no drawing context.
bool CReportBkDrawer::Attach(Panekit::IWindowRender* painter) {
    if (painter == nullptr || xLabels_.size() > static_cast<std::size_t>(kMaxCategories)) {
        return false;
    }
    const int n = static_cast<int>(xLabels_.size());
    // Each category adds 50 pixels, but at least 16 are counted: up to 16 categories give 900
    // pixels plus two margins, 20 give 1100 plus two margins.
    width_ = 2 * (25 * (std::max(n, 16) + 2) + kMargin);
    platform::DrawingContext* context = CreateCanvasDC(canvas_, width_);
    dc_ = context == nullptr ? nullptr : context->handle();
    painter_ = painter;
    return dc_ != nullptr;
}

// Without a painter both sizes are 0, so any text seems to fit; layout therefore has to follow
// Attach. The height pointer may be null.
float CReportBkDrawer::MeasureWidth(const std::string& text, float size, float* height) const {
    float w = 0;
    float h = 0;
    if (painter_ != nullptr) {
        const Panekit::wpPen pen = Pen(size);
        painter_->MeasureText(dc_, &kNoReference, &pen, text.c_str(), &w, &h);
    }
    if (height != nullptr) {
        *height = h;
    }
    return w;
}

// Returns false without categories or without axis values. In the second case the title, category
// ticks and labels are already laid out, so DrawFrame can still show them without the axes.
bool CReportBkDrawer::LayOutFrame() {
    canvasRect_ = ReportBox{0, 0, static_cast<float>(width_), static_cast<float>(kHeight)};
    plotRect_ = ReportBox{static_cast<float>(kMargin), static_cast<float>(kMargin),
                          static_cast<float>(width_ - kMargin), static_cast<float>(kHeight - kMargin)};
    // Measured at size 30 while DrawFrame writes the title at size 18, which leaves the box wider
    // than the text.
    const float titleWidth = MeasureWidth(title_, 30);
    const int c = Whole((plotRect_.left + plotRect_.right) / 2);
    const int h = Whole(titleWidth / 2);
    const int titleTop = kMargin / 3;
    titleRect_ = ReportBox{static_cast<float>(c - h - 5), static_cast<float>(titleTop), static_cast<float>(c + h + 5),
                           static_cast<float>(titleTop + 30)};

    const int n = static_cast<int>(xLabels_.size());
    if (n == 0) {
        return false;
    }
    const int avail = Whole(std::fabs(plotRect_.right - plotRect_.left) - kMargin);
    // One category gets half the room instead of all of it. Bar charts cap the step so that few
    // categories do not give huge bars: 800 pixels for three categories make 266, cut to 100 in
    // bar mode.
    int step = n == 1 ? avail / 2 : avail / n;
    if (barMode_ && step > 100) {
        step = 100;
    }
    xTicks_.clear();
    // One tick more than there are categories: category i lies between ticks i and i + 1. Even a
    // single category thus has the two ticks from which the series layouts take its width.
    for (int k = 0; k <= n; ++k) {
        xTicks_.push_back(ReportPoint{plotRect_.left + static_cast<float>(k * step), plotRect_.bottom});
    }
    LayOutXLabels(step);

    const int g = static_cast<int>(yValues_.size());
    if (g == 0) {
        return false;
    }
    const float availY = static_cast<float>(Whole(std::fabs(plotRect_.bottom - plotRect_.top) - kMargin));
    const float spacing = g == 1 ? availY / 2 : availY / static_cast<float>(g);
    yTicks_.clear();
    // Tick k - 1 stands k spacings above the axis and belongs to yValues_[k - 1]. Zero has no
    // tick, the axis itself being its line.
    for (int k = 1; k <= g; ++k) {
        yTicks_.push_back(ReportPoint{plotRect_.left - 4, plotRect_.bottom - static_cast<float>(k) * spacing});
    }
    char last[64];
    // The last axis value, with one decimal, sets the width of all the value boxes. A width of 30
    // gives boxes reaching from 40 pixels left of the tick up to it.
    std::snprintf(last, sizeof last, "%.1f", yValues_.back());
    const float w = MeasureWidth(last, 12);
    yLabelBoxes_.clear();
    for (const ReportPoint& tick : yTicks_) {
        yLabelBoxes_.push_back(ReportBox{tick.x - w - w / 3, tick.y - 5, tick.x, tick.y + 10});
    }
    xAxis_[0] = ReportPoint{plotRect_.left, plotRect_.bottom};
    xAxis_[1] = ReportPoint{plotRect_.right, plotRect_.bottom};
    yAxis_[0] = ReportPoint{plotRect_.left, plotRect_.bottom};
    yAxis_[1] = ReportPoint{plotRect_.left, plotRect_.top};
    return true;
}

// Cuts whole characters off the end until the rest plus the ellipsis fits in the room. When
// nothing of the text can stay, the ellipsis stands alone, and if even that is too wide the label
// is empty. Each pass shortens the text, so the loop ends.
std::string CReportBkDrawer::FitLabel(const std::string& text, float room) const {
    if (MeasureWidth(text, kLabelSize) <= room) {
        return text;
    }
    std::string kept = text;
    while (!kept.empty()) {
        kept.resize(WithoutLastCharacter(kept));
        if (MeasureWidth(kept + kEllipsis, kLabelSize) <= room) {
            return kept + kEllipsis;
        }
    }
    return MeasureWidth(kEllipsis, kLabelSize) <= room ? kEllipsis : std::string();
}

// Labels slant when one is wider than its category. Either way every label stays below the axis and
// inside the canvas, and in its own category's strip: a level label within its category's width, a
// slanted one rising from the canvas's last rows to end under its category's middle, no higher than
// the axis and no further left than the canvas; a text that does not fit is shortened with "...".
void CReportBkDrawer::LayOutXLabels(int step) {
    slantedLabels_ = false;
    for (const ReportXLabel& label : xLabels_) {
        // Tested at size 16 although labels are drawn at size 10, so slanting begins before the
        // drawn texts would touch. One wide label slants them all.
        if (static_cast<float>(step) < MeasureWidth(label.text, 16)) {
            slantedLabels_ = true;
            break;
        }
    }
    float height = 0;
    MeasureWidth("Wg", kLabelSize, &height);
    xLabelBoxes_.clear();
    xLabelTexts_.clear();
    const float axis = plotRect_.bottom;
    for (std::size_t i = 0; i < xLabels_.size(); ++i) {
        const ReportPoint tick = xTicks_[i];
        if (!slantedLabels_) {
            // A level label starts at its category's middle.
            const float middle = tick.x + static_cast<float>(step) / 2;
            // Neighbouring labels start one step apart, so a step of 100 allows 98 pixels and
            // leaves two free before the next label. The second limit keeps the last label inside
            // the canvas.
            const float room =
                std::min<float>(static_cast<float>(step) - 2, static_cast<float>(width_ - 1) - middle);
            xLabelTexts_.push_back(FitLabel(xLabels_[i].text, room));
            // DrawAxisLabel reads only the middle and the bottom of this box, so its height does
            // not bound the text.
            xLabelBoxes_.push_back(
                ReportBox{tick.x, tick.y + 2, tick.x + static_cast<float>(step), tick.y + 8});
            continue;
        }
        // The text rises from its bottom left (x, bottom): its top is w sin + h cos above, its
        // leftmost pixel h sin left of x, its end w cos right of x.
        const float bottom = static_cast<float>(kHeight - 2);
        const float end = tick.x + static_cast<float>(step) / 2;
        // The longest text whose top stays two pixels under the axis, from w sin + h cos <= bottom
        // - axis - 2. With 60 rows between axis and bottom and a text height of 12 this is (60 - 2
        // - 10.4) / 0.5, about 95.
        const float below =
            (bottom - axis - 2 - height * static_cast<float>(kSlantCos)) / static_cast<float>(kSlantSin);
        // The longest text whose leftmost pixel stays on the canvas, from end - w cos - h sin >=
        // 1. With end at 120 and height 12 it is 114 - 1 over 0.866, about 130, so the 95 above
        // would decide. The limit can go negative near the left edge, hence the floor of 0 below.
        const float left = (end - 1 - height * static_cast<float>(kSlantSin)) / static_cast<float>(kSlantCos);
        const std::string text = FitLabel(xLabels_[i].text, std::max(0.0f, std::min(below, left)));
        const float w = MeasureWidth(text, kLabelSize);
        // Works back from the wanted end to the start of the text, using the shortened text's
        // width: 90 pixels ending at 120 start at 120 - 77.9, cut to 42.
        const float x = static_cast<float>(Whole(end - w * static_cast<float>(kSlantCos)));
        xLabelTexts_.push_back(text);
        xLabelBoxes_.push_back(ReportBox{x, axis + 2, end, bottom});
    }
}

// Does not check the painter; the methods that call it do so first.
void CReportBkDrawer::Line(ReportPoint from, ReportPoint to, float width, const Panekit::wpColor& colour) {
    painter_->DrawLine(dc_, &kNoReference, Point(from.x, from.y), Point(to.x, to.y), 0, width, colour);
}

void CReportBkDrawer::DrawFrame() {
    if (painter_ == nullptr || dc_ == nullptr) {
        return;
    }
    painter_->FillRectangle(dc_, &kNoReference, Point(canvasRect_.left, canvasRect_.top),
                            Point(canvasRect_.right, canvasRect_.bottom), kWhite);
    DrawLabelInRect(title_, Pen(18), titleRect_);
    // Without value ticks LayOutFrame stopped before setting the axis end points, so the axis
    // lines must not be drawn from them.
    const bool axes = !yTicks_.empty();
    if (axes) {
        Line(xAxis_[0], xAxis_[1], 1, kBlack);
    }
    // Starts at 1 because tick 0 lies on the value axis.
    for (std::size_t k = 1; k < xTicks_.size(); ++k) {
        Line(xTicks_[k], ReportPoint{xTicks_[k].x, xTicks_[k].y + 8}, 1, kGrey);
    }
    for (std::size_t i = 0; i < xLabels_.size() && i < xLabelBoxes_.size() && i < xLabelTexts_.size(); ++i) {
        if (xLabels_[i].show) {
            DrawAxisLabel(xLabelTexts_[i], slantedLabels_, xLabelBoxes_[i]);
        }
    }
    if (axes) {
        Line(yAxis_[0], yAxis_[1], 1, kBlack);
    }
    for (const ReportPoint& tick : yTicks_) {
        // The tick starts four pixels left of the axis, so one line serves as both tick mark and
        // grid line.
        Line(tick, ReportPoint{plotRect_.right, tick.y}, 1, kGrey);
    }
    const Panekit::wpPen pen = Pen(12);
    for (std::size_t k = 0; k < yTicks_.size() && k < yValues_.size() && k < yLabelBoxes_.size(); ++k) {
        DrawLabelInRect(TickText(yValues_[k]), pen, yLabelBoxes_[k]);
    }
}

// Clears the data, layout and modes for another chart. The title, painter and canvas stay.
void CReportBkDrawer::Reset() {
    xTicks_.clear();
    xLabels_.clear();
    xLabelBoxes_.clear();
    xLabelTexts_.clear();
    yTicks_.clear();
    yValues_.clear();
    yLabelBoxes_.clear();
    lineMode_ = false;
    barMode_ = false;
    slantedLabels_ = false;
}

// Takes the first axis value as the unit and expects the others to be its multiples. With axis
// values 10, 20, 30 and a spacing of 100 pixels, 25 gives k = 2, a rest of 5, and a point 50
// pixels above the tick of 20. Points sit at the middle of their category. Without axis values or
// ticks the result is empty.
std::vector<ReportPoint> CReportBkDrawer::ValuesToPoints(const std::vector<double>& values) const {
    std::vector<ReportPoint> points;
    const int g = static_cast<int>(yValues_.size());
    if (g == 0 || xTicks_.size() < 2) {
        return points;
    }
    const double e = yValues_[0];
    const int avail = static_cast<int>(kAvailableY);
    const int spacing = g == 1 ? avail / 2 : avail / g;
    const float half = (xTicks_[1].x - xTicks_[0].x) / 2;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        unsigned k = e == 0 ? 0u : static_cast<unsigned>(static_cast<long long>(v / e));
        // Keeps the tick index in range. A value above the top tick is measured from that tick and
        // rises beyond it: with the same axis, 35 lies half a spacing above 30.
        k = std::min<unsigned>(k, static_cast<unsigned>(g));
        const double rest = k > 0 ? v - yValues_[k - 1] : v;
        const float base = k > 0 ? yTicks_[k - 1].y : plotRect_.bottom;
        const float x = i < xTicks_.size() ? xTicks_[i].x : xTicks_.back().x;
        // Only the rest is scaled by the whole-number spacing, the base being the tick's own
        // position, so rounding does not add up from tick to tick. A unit of 0 puts the point on
        // its base.
        points.push_back(ReportPoint{x + half, static_cast<float>(base - (e == 0 ? 0 : rest / e) * spacing)});
    }
    return points;
}

std::vector<ReportBox> CReportBkDrawer::LayOutGroupedBars(int index, int count,
                                                          const std::vector<ReportPoint>& points) const {
    std::vector<ReportBox> boxes;
    if (xTicks_.size() < 2) {
        return boxes;
    }
    // The category is cut into fifths, with the first and last left as gaps. At 100 pixels one
    // series gets a bar of 60, two get 30 each and three get 20 each, always from 20 to 80.
    const int e = Whole(xTicks_[1].x - xTicks_[0].x) / 5;
    const int w = count == 1 ? 3 * e : count == 2 ? (3 * e) >> 1 : e;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float x = i < xTicks_.size() ? xTicks_[i].x : xTicks_.back().x;
        if (index > 2) {
            // An empty box keeps the result in step with the points, so index i still means
            // category i.
            boxes.push_back(ReportBox{});
            continue;
        }
        const int slot = count == 1 ? 0 : std::max(index, 0);
        const float left = x + static_cast<float>(e + slot * w);
        boxes.push_back(ReportBox{left, points[i].y, left + static_cast<float>(w), plotRect_.bottom});
    }
    return boxes;
}

// One or two go to the grouped layout, which ignores the rank. Otherwise the category is cut into
// 2 * count + 1 slots: side 0 fills leftward from the centre by rank, side 1 rightward, and side 2
// takes the centre.
std::vector<ReportBox> CReportBkDrawer::LayOutBars(int side, int rank, int count,
                                                   const std::vector<ReportPoint>& points) const {
    if (count == 1 || count == 2) {
        return LayOutGroupedBars(side, count, points);
    }
    std::vector<ReportBox> boxes;
    if (xTicks_.size() < 2) {
        return boxes;
    }
    // With count 3 and a category of 70 pixels a slot is 10 wide: side 2 starts at 30, side 0 with
    // rank 1 at 20, and side 1 with rank 1 at 40.
    const int s = Whole((xTicks_[1].x - xTicks_[0].x) / static_cast<float>(2 * count + 1));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float x = i < xTicks_.size() ? xTicks_[i].x : xTicks_.back().x;
        int offset = 0;
        if (side == 0) {
            offset = (count - rank) * s;
        } else if (side == 1) {
            offset = (count + rank) * s;
        } else if (side == 2) {
            offset = count * s;
        } else {
            boxes.push_back(ReportBox{});
            continue;
        }
        boxes.push_back(ReportBox{x + static_cast<float>(offset), points[i].y,
                                  x + static_cast<float>(offset + s), plotRect_.bottom});
    }
    return boxes;
}

// The first category label's width serves as half the width of each number box, so all boxes are
// alike. For a point at y 100 and a text height of 12 the box spans 84 to 96, clear of the marker,
// which reaches up to 96.
std::vector<ReportBox> CReportBkDrawer::LayOutValueLabels(const std::vector<ReportPoint>& points) const {
    std::vector<ReportBox> boxes;
    float height = 0;
    const float width = MeasureWidth(xLabels_.empty() ? std::string() : xLabels_[0].text, 12, &height);
    const float a = static_cast<float>(Whole(width));
    const float h = static_cast<float>(Whole(height));
    for (const ReportPoint& p : points) {
        boxes.push_back(ReportBox{p.x - a, p.y - h - 4, p.x + a, p.y - 4});
    }
    return boxes;
}

std::vector<ReportBox> CReportBkDrawer::LayOutValueLabels(const std::vector<ReportBox>& bars) const {
    std::vector<ReportBox> boxes;
    float height = 0;
    const float width = MeasureWidth(xLabels_.empty() ? std::string() : xLabels_[0].text, 12, &height);
    const float a = static_cast<float>(Whole(width));
    const float h = static_cast<float>(Whole(height));
    for (const ReportBox& bar : bars) {
        // Centres the box on the bar: edges 120 and 150 give 135. It ends two pixels above the
        // bar's top.
        const float c = static_cast<float>(Whole(bar.left + bar.right) >> 1);
        boxes.push_back(ReportBox{c - a, bar.top - h - 2, c + a, bar.top - 2});
    }
    return boxes;
}

void CReportBkDrawer::FillRects(const std::vector<ReportBox>& boxes, const Panekit::wpColor& colour) {
    if (painter_ == nullptr) {
        return;
    }
    for (const ReportBox& box : boxes) {
        painter_->FillRectangle(dc_, &kNoReference, Point(box.left, box.top), Point(box.right, box.bottom), colour);
    }
}

void CReportBkDrawer::DrawLineSeries(const std::vector<ReportPoint>& points, const Panekit::wpColor& colour) {
    if (painter_ == nullptr) {
        return;
    }
    for (const ReportPoint& p : points) {
        painter_->DrawBox(dc_, p.x - 4, p.y - 4, p.x + 4, p.y + 4, 1, colour);
    }
    // Segments join each point to the one before it, so a single point shows only its marker.
    for (std::size_t i = 1; i < points.size(); ++i) {
        Line(points[i - 1], points[i], 2, colour);
    }
}

// Differs from DrawLineSeries in its round markers and in using the caller's width for both
// markers and segments.
void CReportBkDrawer::DrawMarkedLine(float width, const std::vector<ReportPoint>& points,
                                     const Panekit::wpColor& colour) {
    if (painter_ == nullptr) {
        return;
    }
    for (const ReportPoint& p : points) {
        painter_->DrawEllipse(dc_, p.x - 4, p.y - 4, p.x + 4, p.y + 4, width, colour);
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        Line(points[i - 1], points[i], width, colour);
    }
}

void CReportBkDrawer::DrawAxisLabel(const std::string& text, bool slanted, const ReportBox& box) {
    if (painter_ == nullptr) {
        return;
    }
    const Panekit::wpPen pen = Pen(kLabelSize);
    // A slanted text hangs on its bottom left corner, the x that LayOutXLabels worked back from
    // the text's end; a level one hangs on its category's middle.
    const Panekit::wpPoint anchor = slanted ? Point(static_cast<float>(Whole(box.left)), box.bottom)
                                            : Point(static_cast<float>(Whole((box.left + box.right) / 2)), box.bottom);
    const int angle = slanted ? kSlantAngle : 0;
    painter_->DrawTextAt(dc_, anchor, &pen, text.c_str(), angle, 1);
}

void CReportBkDrawer::DrawLabelInRect(const std::string& text, const Panekit::wpPen& pen, const ReportBox& box) {
    if (painter_ == nullptr) {
        return;
    }
    painter_->DrawTextInBox(dc_, &kNoReference, Point(box.left, box.top), Point(box.right, box.bottom), &pen,
                            text.c_str(), 1, 0, 1);
}

void CReportBkDrawer::DrawValueLabel(const std::string& text, const Panekit::wpPen& pen,
                                     const ReportBox& box) {
    if (painter_ == nullptr) {
        return;
    }
    painter_->DrawTextInBox(dc_, &kNoReference, Point(box.left, box.top), Point(box.right, box.bottom), &pen,
                            text.c_str(), 3, 0, 1);
}

// A null or overlong path is refused and the canvas released here, since the save that would
// otherwise take it is skipped. Either way the context is cleared, so DrawFrame does nothing until
// Attach succeeds again.
bool CReportBkDrawer::SaveTo(const char* path) {
    if (path == nullptr || std::strlen(path) > kMaxPicturePath) {
        ReleaseCanvasDC(canvas_);
        dc_ = nullptr;
        return false;
    }
    const bool written = SaveCanvasAsBmp(path, canvas_);
    dc_ = nullptr;
    return written;
}

}  // namespace Avcore
