#pragma once
// "TrafficFlow": motor and non-motor vehicle counts per period, as a chart with up to two series or
// as a CSV table. Every entry is a period of its own.
#include <string>
#include <vector>

#include "media/analytics/CTrafficPeriodChart.h"

namespace Avcore {

struct TrafficFlowPeriod {
    double motor = 0;
    double nonMotor = 0;
    std::string startTime;
};

class CTrafficFlowReport : public CTrafficPeriodChart {
  public:
    enum Series { kMotor = 0, kNonMotor = 1 };

    explicit CTrafficFlowReport(const ComponentContext* context);
    static IReport* Create(const ComponentContext* context);

    bool ParseData(const char* data) override;
    std::string BuildSheetJson() const override;

    const std::vector<TrafficFlowPeriod>& periods() const { return periods_; }
    const std::vector<ReportBox>& bars(int series) const { return bars_[series]; }
    const std::vector<ReportBox>& valueLabels(int series) const { return valueLabels_[series]; }
    const std::string& legend(int series) const { return legend_[series]; }

  private:
    bool SeriesOn(int series) const { return series == kMotor ? motorOn_ : nonMotorOn_; }
    std::vector<double> Values(int series) const;
    std::vector<std::string*> StartTimes() override;
    void LayOutSeries() override;
    void DrawSeries() override;

    std::vector<TrafficFlowPeriod> periods_;
    std::string timeText_;
    std::string names_[2];
    std::string legend_[2];
    unsigned totals_[2] = {0, 0};
    ReportBox legendTexts_[2];
    ReportBox legendSwatches_[2];
    std::vector<ReportBox> bars_[2];
    std::vector<ReportPoint> points_[2];
    std::vector<ReportBox> valueLabels_[2];
};

}  // namespace Avcore
