#pragma once
// The three reports of per-period counts of an analysis rule: people staying shorter or at least
// as long as a standard time ("ManNumDetection"), people entering and leaving ("NumberStat") and
// motor vehicles, non-motor vehicles and people passing ("objectDetect"). One category per period,
// labelled with its start time shortened by nTimeType; a chart picture, or a CSV table.
#include <map>
#include <string>
#include <vector>

#include <json/json.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/analytics/CReportBkDrawer.h"
#include "media/analytics/IReport.h"

namespace Avcore {

// The flow the three share; what differs is told by the kind.
class CPeriodReport : public IReport, public CReportBkDrawer {
  public:
    enum class Kind { ManNum, NumberStat, ObjectDetect };

    struct Period {
        std::string startTime;
        double counts[3] = {0, 0, 0};  // in series order (below/at-or-above, entered/left, motor/non-motor/people)
    };

    CPeriodReport(const ComponentContext* context, Kind kind);
    ~CPeriodReport() override;

    bool ParseData(const char* data) override;
    void DrawWith(Panekit::IWindowRender* painter) override { GivePainter(painter); }
    // A path whose extension holds "csv" gets the table; any other (".xls" too) the picture. False
    // without a painter or when the picture could not be written.
    bool MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* path,
                    const char* extension) override;

    std::string BuildSheetJson() const;
    const std::vector<Period>& periods() const { return periods_; }
    const std::string& title() const { return title_; }
    const std::vector<std::vector<ReportBox>>& bars() const { return bars_; }
    const std::string& legendText(int series) const { return legend_[static_cast<std::size_t>(series)]; }

  private:
    // The legend totals the report reads; false for one that is no total.
    bool ReadTotals(const Json::Value& root);
    bool ReadPeriod(const Json::Value& element, Period& period) const;
    int SeriesCount() const { return kind_ == Kind::ObjectDetect ? 3 : 2; }
    bool SeriesOn(int series) const;
    std::string Translate(const char* key) const;
    void PrepareLabels();
    bool ExportSheet(const char* path);
    bool MakePicture(const char* path);
    void LayOutSeries();
    void DrawSeries();
    Panekit::wpColor Colour(int series) const;

    const ComponentContext* context_;
    Kind kind_;
    // The texts the report shows, translated when it is made: the rest may run on the page's worker,
    // where the component's table must not be read.
    std::map<std::string, std::string> texts_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    std::vector<Period> periods_;
    int timeType_ = 0;
    int shapeType_ = 0;
    int directions_ = 0;
    bool showNumber_ = false;
    unsigned totals_[3] = {0, 0, 0};
    bool totalsGiven_[3] = {false, false, false};
    std::string legend_[3];
    std::vector<ReportBox> legendTexts_;
    std::vector<ReportBox> legendSwatches_;
    std::vector<std::vector<ReportBox>> bars_;
    std::vector<std::vector<ReportPoint>> lines_;
    std::vector<std::vector<ReportBox>> valueLabels_;
};

class CManNumDetectionReport : public CPeriodReport {
  public:
    explicit CManNumDetectionReport(const ComponentContext* context) : CPeriodReport(context, Kind::ManNum) {}
    static IReport* Create(const ComponentContext* context);
};

class CNumberStatReport : public CPeriodReport {
  public:
    explicit CNumberStatReport(const ComponentContext* context) : CPeriodReport(context, Kind::NumberStat) {}
    static IReport* Create(const ComponentContext* context);
};

class CObjectDetectReport : public CPeriodReport {
  public:
    explicit CObjectDetectReport(const ComponentContext* context) : CPeriodReport(context, Kind::ObjectDetect) {}
    static IReport* Create(const ComponentContext* context);
};

}  // namespace Avcore
