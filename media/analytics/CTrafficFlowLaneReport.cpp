/*
 * Reads vehicle counts per lane from JSON, groups them into periods by start time, and presents
 * them as a sheet table or as a chart with one series for each shown lane. ParseData fills
 * periods_ and settles laneCount_ and shownLane_, which all the other steps rely on. LayOutSeries
 * turns the periods into boxes and points, and DrawSeries only paints what the layout stored, so
 * the calls must come in that order. LaneIndex maps a series to its lane wherever counts or
 * colours are looked up.
 */
#include "media/analytics/CTrafficFlowLaneReport.h"

#include <cstdio>
#include <new>

#include "framework/JsonText.h"

namespace Avcore {
namespace {

// Indexed by lane, not by series, so a lane keeps its colour when shown alone: lane 3 is green
// either way.
constexpr Panekit::wpColor kLaneColours[CTrafficFlowLaneReport::kMaxLanes] = {
    CReportBkDrawer::kRed, CReportBkDrawer::kBlue, CReportBkDrawer::kGreen, CReportBkDrawer::kOrange};

std::string Numbered(const std::string& text, int number) {
    return text + std::to_string(number);
}

}  // namespace

CTrafficFlowLaneReport::CTrafficFlowLaneReport(const ComponentContext* context)
    : CTrafficPeriodChart(context) {
    laneText_ = Translate("ivs_traffic.car_way");
    timeText_ = Translate("w_Time");
}

// A failed allocation gives null instead of an exception, so the caller has to check the result.
IReport* CTrafficFlowLaneReport::Create(const ComponentContext* context) {
    return new (std::nothrow) CTrafficFlowLaneReport(context);
}

// Entries are added to periods_ as they are read and not taken back, so a false answer can leave
// part of them behind.
bool CTrafficFlowLaneReport::ParseData(const char* data) {
    Json::Value root;
    if (data == nullptr || !Foundation::ParseJson(data, root) || !root.isObject() || !ParseRange(root)) {
        return false;
    }
    if (root.isMember("LaneID")) {
        // A "LaneID" that is no number becomes -1 and is refused below. An ID of 3 gives one
        // series showing lane 3; an ID of 0 shows lanes 1 to "LaneCount".
        const double lane = root["LaneID"].isNumeric() ? root["LaneID"].asDouble() : -1;
        if (lane > 0) {
            if (lane > kMaxLanes) {
                return false;
            }
            laneCount_ = 1;
            shownLane_ = static_cast<int>(lane);
        } else if (lane == 0) {
            const Json::Value& count = root["LaneCount"];
            if (!count.isInt() || count.asInt() < 0 || count.asInt() > kMaxLanes) {
                return false;
            }
            laneCount_ = count.asInt();
        } else {
            return false;
        }
    }
    const Json::Value& info = Entries(root);
    if (!info.isArray() || info.empty()) {
        return false;
    }
    for (const Json::Value& entry : info) {
        std::string time;
        double motor = 0;
        double nonMotor = 0;
        if (!ReadCounts(entry, motor, nonMotor) || !ReadStartTime(entry, time)) {
            return false;
        }
        // A missing or non-integer lane becomes 0 and fails the range test, which keeps lane - 1
        // within the four places of the period.
        const int lane = entry["Lane"].isInt() ? entry["Lane"].asInt() : 0;
        if (lane < 1 || lane > kMaxLanes) {
            return false;
        }
        // Entries of one period need not stand together: the search covers all periods so far, and
        // new ones are kept in order of first appearance.
        LaneFlowPeriod* period = nullptr;
        for (LaneFlowPeriod& known : periods_) {
            if (known.startTime == time) {
                period = &known;
                break;
            }
        }
        if (period == nullptr) {
            periods_.push_back(LaneFlowPeriod{});
            // Fetched after push_back, which may move the elements and make earlier pointers
            // invalid.
            period = &periods_.back();
            period->startTime = time;
        }
        // Lanes without an entry keep 0, and a second entry for the same time and lane replaces
        // the first.
        period->lanes[lane - 1] = {motor, nonMotor};
    }
    if (root["title"].isString()) {
        title_ = root["title"].asString();
    }
    return true;
}

// Hands out pointers into periods_, not copies, so the texts can be changed in place. They hold
// only until periods_ grows.
std::vector<std::string*> CTrafficFlowLaneReport::StartTimes() {
    std::vector<std::string*> times;
    for (LaneFlowPeriod& period : periods_) {
        times.push_back(&period.startTime);
    }
    return times;
}

std::string CTrafficFlowLaneReport::LegendOf(int c) const {
    return Numbered(laneText_, shownLane_ > 0 ? shownLane_ : c + 1);
}

std::string CTrafficFlowLaneReport::BuildSheetJson() const {
    Json::Value table(Json::objectValue);
    table["RowHeader"][0u] = timeText_;
    for (int c = 0; c < laneCount_; ++c) {
        table["RowHeader"][static_cast<Json::ArrayIndex>(c + 1)] = Numbered(laneText_, c + 1);
    }
    table["RowInfomation"] = Json::Value(Json::arrayValue);
    for (const LaneFlowPeriod& period : periods_) {
        Json::Value row(Json::objectValue);
        // Rows are objects keyed by the header texts, so the keys here must be built exactly like
        // those in "RowHeader".
        row[timeText_] = period.startTime;
        for (int c = 0; c < laneCount_; ++c) {
            row[Numbered(laneText_, c + 1)] = Whole(period.lanes[LaneIndex(c)].motor);
        }
        table["RowInfomation"].append(row);
    }
    return Foundation::WriteFastJson(table);
}

// Places the legend from right to left. With a right edge of 500 and m of 40, the last text spans
// 420 to 460, its swatch 400 to 410, and the next slot starts from 360. Series c uses slot c + 1.
void CTrafficFlowLaneReport::LayOutSeries() {
    const ReportBox& plot = plotRect();
    const float m = static_cast<float>(static_cast<int>(MeasureWidth(Numbered(laneText_, 1), 16) + 3));
    float right = plot.right - m;
    for (int n = laneCount_; n >= 0; --n) {
        legendTexts_[n] = ReportBox{right - m, plot.top, right, plot.top + 30};
        legendSwatches_[n] =
            ReportBox{legendTexts_[n].left - 20, plot.top + 7, legendTexts_[n].left - 10, plot.top + 17};
        right = legendSwatches_[n].left - m;
    }
    for (int c = 0; c < laneCount_; ++c) {
        const int lane = LaneIndex(c);
        std::vector<double> values;
        for (const LaneFlowPeriod& period : periods_) {
            // A vehicle kind that is switched off adds 0: with 12 motor and 5 other vehicles the
            // value is 17, or 12 with motor vehicles alone.
            values.push_back((motorOn_ ? period.lanes[lane].motor : 0) +
                             (nonMotorOn_ ? period.lanes[lane].nonMotor : 0));
        }
        const std::vector<ReportPoint> points = ValuesToPoints(values);
        if (lineMode_) {
            points_[c] = points;
            valueLabels_[c] = LayOutValueLabels(points);
        } else {
            bars_[c] = LayOutGroupedBars(c, laneCount_, points);
            valueLabels_[c] = LayOutValueLabels(bars_[c]);
        }
    }
}

void CTrafficFlowLaneReport::DrawSeries() {
    DrawFrame();
    for (int c = 0; c < laneCount_; ++c) {
        FillRects({legendSwatches_[c + 1]}, kLaneColours[LaneIndex(c)]);
        // Bars and line are both drawn without asking for the mode, because the layout fills only
        // one of the two and the other stays empty.
        FillRects(bars_[c], kLaneColours[LaneIndex(c)]);
        DrawMarkedLine(2.0F, points_[c], kBlack);
    }
    const Panekit::wpPen pen = Pen(14);
    for (int c = 0; c < laneCount_; ++c) {
        DrawLabelInRect(LegendOf(c), pen, legendTexts_[c + 1]);
    }
    if (!showNumber_) {
        return;
    }
    for (int c = 0; c < laneCount_; ++c) {
        std::vector<double> motor;
        for (const LaneFlowPeriod& period : periods_) {
            motor.push_back(period.lanes[LaneIndex(c)].motor);
        }
        DrawValueLabels(valueLabels_[c], motor);
    }
}

}  // namespace Avcore
