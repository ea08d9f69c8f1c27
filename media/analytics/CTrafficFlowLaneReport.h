#pragma once
// "TrafficFlowLane": vehicle counts per period and per lane (up to four lanes), as a chart with one
// series per shown lane or as a CSV table. Entries of one start time form one period.
#include <string>
#include <vector>

#include "media/analytics/CTrafficPeriodChart.h"

namespace Avcore {

struct LaneFlowPeriod {
    struct Counts {
        double motor = 0;
        double nonMotor = 0;
    };
    Counts lanes[4];  // lane n in lanes[n - 1]
    std::string startTime;
};

class CTrafficFlowLaneReport : public CTrafficPeriodChart {
  public:
    static constexpr int kMaxLanes = 4;

    explicit CTrafficFlowLaneReport(const ComponentContext* context);
    static IReport* Create(const ComponentContext* context);

    // False as every flow report, and for a "Lane" or "LaneID" outside 1 to 4 or a "LaneCount"
    // outside 0 to 4: the periods keep four lanes.
    bool ParseData(const char* data) override;
    std::string BuildSheetJson() const override;

    const std::vector<LaneFlowPeriod>& periods() const { return periods_; }
    int laneCount() const { return laneCount_; }
    const std::vector<ReportBox>& bars(int lane) const { return bars_[lane]; }
    const std::vector<ReportPoint>& points(int lane) const { return points_[lane]; }
    const ReportBox& legendText(int slot) const { return legendTexts_[slot]; }
    std::string LegendOf(int lane) const;

  private:
    // The lane whose counts series c shows.
    int LaneIndex(int c) const { return shownLane_ > 0 ? shownLane_ - 1 : c; }
    std::vector<std::string*> StartTimes() override;
    void LayOutSeries() override;
    void DrawSeries() override;

    std::vector<LaneFlowPeriod> periods_;
    std::string laneText_;
    std::string timeText_;
    int laneCount_ = 0;
    int shownLane_ = 0;  // 0: lanes 1 to the lane count
    ReportBox legendTexts_[kMaxLanes + 1];
    ReportBox legendSwatches_[kMaxLanes + 1];
    std::vector<ReportBox> bars_[kMaxLanes];
    std::vector<ReportPoint> points_[kMaxLanes];
    std::vector<ReportBox> valueLabels_[kMaxLanes];
};

}  // namespace Avcore
