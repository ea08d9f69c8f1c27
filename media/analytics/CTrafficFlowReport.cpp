/*
 * Reads motor and non-motor vehicle counts per period from JSON and presents them as a sheet table
 * or as a chart with up to two series. ParseData fills periods_ and totals_, LayOutSeries computes
 * legend, bars or points from them, and DrawSeries paints the stored result, so each step needs
 * the one before. Names, legends, totals and boxes are arrays sharing the series number as index,
 * and SeriesOn decides which series appear.
 */
#include "media/analytics/CTrafficFlowReport.h"

#include <cstdio>
#include <new>

#include "framework/JsonText.h"
#include "media/analytics/ReportValues.h"

namespace Avcore {
namespace {

// Indexed by series number, so the legend swatch and the bars of a series match.
constexpr Panekit::wpColor kSeriesColours[2] = {CReportBkDrawer::kGreen, CReportBkDrawer::kOrange};

}  // namespace

CTrafficFlowReport::CTrafficFlowReport(const ComponentContext* context) : CTrafficPeriodChart(context) {
    names_[kMotor] = Translate("ivs_MotorVehicle");
    names_[kNonMotor] = Translate("ivs_NoMotorVehicle");
    timeText_ = Translate("w_Time");
    legend_[kMotor] = names_[kMotor];
    legend_[kNonMotor] = names_[kNonMotor];
}

IReport* CTrafficFlowReport::Create(const ComponentContext* context) {
    return new (std::nothrow) CTrafficFlowReport(context);
}

// Each entry becomes a period of its own, in the order given; equal start times are not merged.
// One unreadable entry refuses the whole message, though entries read before it stay in periods_.
bool CTrafficFlowReport::ParseData(const char* data) {
    Json::Value root;
    if (data == nullptr || !Foundation::ParseJson(data, root) || !root.isObject()) {
        return false;
    }
    if (!ParseRange(root)) {
        return false;
    }
    // The order must follow the series numbers, because the legend puts totals_[s] next to
    // names_[s].
    const char* totalKeys[2] = {"motorTotal", "nomotorTotal"};
    for (int s = 0; s < 2; ++s) {
        if (!ReadTotal(root[totalKeys[s]], totals_[s])) {
            return false;
        }
    }
    const Json::Value& info = Entries(root);
    if (!info.isArray() || info.empty()) {
        return false;
    }
    for (const Json::Value& entry : info) {
        TrafficFlowPeriod period;
        if (!ReadCounts(entry, period.motor, period.nonMotor) || !ReadStartTime(entry, period.startTime)) {
            return false;
        }
        periods_.push_back(period);
    }
    if (root["title"].isString()) {
        title_ = root["title"].asString();
    }
    return true;
}

std::vector<std::string*> CTrafficFlowReport::StartTimes() {
    std::vector<std::string*> times;
    for (TrafficFlowPeriod& period : periods_) {
        times.push_back(&period.startTime);
    }
    return times;
}

// One value for each period, in the order of periods_; layout and labels both use this, so label n
// belongs to bar or point n.
std::vector<double> CTrafficFlowReport::Values(int series) const {
    std::vector<double> values;
    for (const TrafficFlowPeriod& period : periods_) {
        values.push_back(series == kMotor ? period.motor : period.nonMotor);
    }
    return values;
}

std::string CTrafficFlowReport::BuildSheetJson() const {
    Json::Value table(Json::objectValue);
    table["RowHeader"].append(timeText_);
    for (int s = 0; s < 2; ++s) {
        // The same test guards header and rows, so a series that is switched off leaves no column
        // and no stray key.
        if (SeriesOn(s)) {
            table["RowHeader"].append(names_[s]);
        }
    }
    table["RowInfomation"] = Json::Value(Json::arrayValue);
    for (const TrafficFlowPeriod& period : periods_) {
        Json::Value row(Json::objectValue);
        row[timeText_] = period.startTime;
        for (int s = 0; s < 2; ++s) {
            if (SeriesOn(s)) {
                row[names_[s]] = Whole(s == kMotor ? period.motor : period.nonMotor);
            }
        }
        table["RowInfomation"].append(row);
    }
    return Foundation::WriteFastJson(table);
}

void CTrafficFlowReport::LayOutSeries() {
    for (int s = 0; s < 2; ++s) {
        if (showNumber_ && SeriesOn(s)) {
            // Built from names_ each time, so a repeated layout does not append the total twice:
            // "Cars" with 120 gives "Cars 120". It must come before the measuring below, which
            // needs the final text.
            legend_[s] = names_[s] + " " + std::to_string(totals_[s]);
        }
    }
    const ReportBox& plot = plotRect();
    float right = plot.right;
    // Runs from right to left. With a right edge of 500 and m of 60, the text spans 380 to 440,
    // its swatch 360 to 370, and the next series starts from 360. A hidden series still takes up
    // its space, so the other one does not move.
    for (int s = kNonMotor; s >= kMotor; --s) {
        const float m = static_cast<float>(static_cast<int>(MeasureWidth(legend_[s], 16) + 3));
        legendTexts_[s] = ReportBox{right - 2 * m, plot.top, right - m, plot.top + 30};
        legendSwatches_[s] =
            ReportBox{legendTexts_[s].left - 20, plot.top + 7, legendTexts_[s].left - 10, plot.top + 17};
        right = legendSwatches_[s].left;
    }
    // How many bars share one period: two when both kinds are shown, otherwise one.
    const int count = motorOn_ && nonMotorOn_ ? 2 : 1;
    for (int s = 0; s < 2; ++s) {
        if (!SeriesOn(s)) {
            continue;
        }
        const std::vector<ReportPoint> points = ValuesToPoints(Values(s));
        if (lineMode_) {
            points_[s] = points;
            valueLabels_[s] = LayOutValueLabels(points);
        } else {
            bars_[s] = LayOutGroupedBars(s, count, points);
            valueLabels_[s] = LayOutValueLabels(bars_[s]);
        }
    }
}

void CTrafficFlowReport::DrawSeries() {
    DrawFrame();
    for (int s = 0; s < 2; ++s) {
        if (SeriesOn(s)) {
            FillRects({legendSwatches_[s]}, kSeriesColours[s]);
            // Only one of bars_ and points_ is filled by the layout, depending on lineMode_, so
            // one of these two calls has nothing to draw.
            FillRects(bars_[s], kSeriesColours[s]);
            DrawMarkedLine(2.0F, points_[s], kBlack);
        }
    }
    const Panekit::wpPen pen = Pen(14);
    for (int s = 0; s < 2; ++s) {
        if (SeriesOn(s)) {
            DrawLabelInRect(legend_[s], pen, legendTexts_[s]);
        }
    }
    if (showNumber_) {
        for (int s = 0; s < 2; ++s) {
            if (SeriesOn(s)) {
                DrawValueLabels(valueLabels_[s], Values(s));
            }
        }
    }
}

}  // namespace Avcore
