#pragma once
// The chart canvas of the picture-making reports: a 16-bit memory bitmap 700 pixels high whose
// width grows with the number of categories, a fixed chart frame (white background, title, plot
// area, x axis with one label per category, y axis with value ticks and grey grid lines), series
// values turned into points, bars and value-label boxes, all drawn through the window library's
// painter, then written as a BMP file. A report fills the title, the category labels and the tick
// values, lays out and draws.
#include <string>
#include <vector>

#include "media/core/ReportCanvas.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Partsdeck {
struct IMultiNodeDisplayMgrSet;
}

namespace Avcore {

struct ReportXLabel {
    std::string text;
    bool show = true;
};

struct ReportPoint {
    float x = 0;
    float y = 0;
};

struct ReportBox {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

class CReportBkDrawer {
  public:
    static constexpr int kHeight = kReportCanvasHeight;
    static constexpr int kMargin = 80;
    // The y ticks' share of the plot, in pixels: more ticks than this would not be a pixel apart.
    static constexpr int kMaxYCount = kHeight - 3 * kMargin;
    // The most categories a picture takes (a month of hours): each widens the canvas by 50 pixels,
    // so more would make pictures of hundreds of megabytes that hold the component thread for seconds.
    static constexpr int kMaxCategories = 744;
    // The BMP writer keeps picture paths of at most this many characters.
    static constexpr std::size_t kMaxPicturePath = 127;

    // The report palette.
    static constexpr Panekit::wpColor kBlack{0, 0, 0, 1};
    static constexpr Panekit::wpColor kGrey{153, 153, 153, 1};
    static constexpr Panekit::wpColor kGreen{82, 196, 26, 1};
    static constexpr Panekit::wpColor kOrange{252, 184, 55, 1};
    static constexpr Panekit::wpColor kWhite{255, 255, 255, 1};
    static constexpr Panekit::wpColor kRed{255, 0, 0, 1};
    static constexpr Panekit::wpColor kBlue{0, 0, 255, 1};

    CReportBkDrawer() = default;
    CReportBkDrawer(const CReportBkDrawer&) = delete;
    CReportBkDrawer& operator=(const CReportBkDrawer&) = delete;
    virtual ~CReportBkDrawer();

    // Sets the width from the number of x labels and makes the canvas; false without a painter or
    // with more than kMaxCategories labels.
    bool Attach(Panekit::IWindowRender* painter);
    // False when there are no x labels or no y values (the lists after that point stay empty).
    bool LayOutFrame();
    void DrawFrame();
    void Reset();

    std::vector<ReportPoint> ValuesToPoints(const std::vector<double>& values) const;
    std::vector<ReportBox> LayOutGroupedBars(int index, int count, const std::vector<ReportPoint>& points) const;
    std::vector<ReportBox> LayOutBars(int side, int rank, int count, const std::vector<ReportPoint>& points) const;
    std::vector<ReportBox> LayOutValueLabels(const std::vector<ReportPoint>& points) const;
    std::vector<ReportBox> LayOutValueLabels(const std::vector<ReportBox>& bars) const;
    void FillRects(const std::vector<ReportBox>& boxes, const Panekit::wpColor& colour);
    void DrawLineSeries(const std::vector<ReportPoint>& points, const Panekit::wpColor& colour);
    void DrawMarkedLine(float width, const std::vector<ReportPoint>& points, const Panekit::wpColor& colour);
    void DrawAxisLabel(const std::string& text, bool slanted, const ReportBox& box);
    void DrawLabelInRect(const std::string& text, const Panekit::wpPen& pen, const ReportBox& box);
    // A value over its bar or point, centred in its label box so that it stands above what it labels.
    void DrawValueLabel(const std::string& text, const Panekit::wpPen& pen, const ReportBox& box);

    // Writes the canvas to `path` and releases it; false when the path is longer than the writer
    // keeps or the file could not be written.
    bool SaveTo(const char* path);

    // The painter of the display's first view, which the reports draw with; null without one.
    static Panekit::IWindowRender* FirstViewPainter(Partsdeck::IMultiNodeDisplayMgrSet* display);
    // The painter the picture draws with: the one given (a picture drawn off the component thread),
    // else the display's first view's.
    Panekit::IWindowRender* PainterFrom(Partsdeck::IMultiNodeDisplayMgrSet* display) const;
    void GivePainter(Panekit::IWindowRender* painter) { givenPainter_ = painter; }

    // A black pen of that size ("Tahoma").
    static Panekit::wpPen Pen(float size, const Panekit::wpColor& colour = kBlack);
    // "%.1f" when the value has a positive fractional part, else its integer part.
    static std::string TickText(double value);

    int width() const { return width_; }
    bool slantedLabels() const { return slantedLabels_; }
    const ReportBox& plotRect() const { return plotRect_; }
    const ReportBox& titleRect() const { return titleRect_; }
    const std::vector<ReportPoint>& xTicks() const { return xTicks_; }
    const std::vector<ReportBox>& xLabelBoxes() const { return xLabelBoxes_; }
    // The labels as drawn: shortened with "..." where the whole text would leave the room below the
    // axis, the canvas or its category.
    const std::vector<std::string>& xLabelTexts() const { return xLabelTexts_; }
    const std::vector<ReportPoint>& yTicks() const { return yTicks_; }
    const std::vector<ReportBox>& yLabelBoxes() const { return yLabelBoxes_; }
    Panekit::IWindowRender* painter() const { return painter_; }
    HDC dc() const { return dc_; }

  protected:
    std::string title_;
    std::vector<ReportXLabel> xLabels_;
    std::vector<double> yValues_;
    bool lineMode_ = false;
    bool barMode_ = false;

  private:
    Panekit::wpPoint Point(float x, float y) const { return Panekit::wpPoint{x, y}; }
    float MeasureWidth(const std::string& text, float size, float* height = nullptr) const;
    void Line(ReportPoint from, ReportPoint to, float width, const Panekit::wpColor& colour);
    // The text, shortened by whole characters and ended with "..." when it is wider than `room` in the
    // label pen; empty when not even "..." fits.
    std::string FitLabel(const std::string& text, float room) const;
    void LayOutXLabels(int step);

    Panekit::IWindowRender* painter_ = nullptr;
    Panekit::IWindowRender* givenPainter_ = nullptr;
    ReportCanvas canvas_;
    HDC dc_ = nullptr;
    ReportBox canvasRect_;
    ReportBox plotRect_;
    ReportBox titleRect_;
    int width_ = 0;
    ReportPoint xAxis_[2];
    std::vector<ReportPoint> xTicks_;
    std::vector<ReportBox> xLabelBoxes_;
    std::vector<std::string> xLabelTexts_;
    ReportPoint yAxis_[2];
    std::vector<ReportPoint> yTicks_;
    std::vector<ReportBox> yLabelBoxes_;
    bool slantedLabels_ = false;
};

}  // namespace Avcore
