#pragma once
// What the two traffic-flow reports share: the page's y range and value switch, the period labels
// shortened by the time type, the painter of the first view, the picture and the CSV table. Each
// report lays out and draws its own series.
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

class CTrafficPeriodChart : public IReport, public CReportBkDrawer {
  public:
    explicit CTrafficPeriodChart(const ComponentContext* context);

    // The series switches: nDirectionStat 0 motor, 1 non-motor, 2 both. A path whose extension holds
    // "csv" gets the table, any other the picture; each answers whether its file was written.
    bool MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* path,
                    const char* extension) override;
    void DrawWith(Panekit::IWindowRender* painter) override { GivePainter(painter); }

    bool motorOn() const { return motorOn_; }
    bool nonMotorOn() const { return nonMotorOn_; }
    bool showNumber() const { return showNumber_; }
    virtual std::string BuildSheetJson() const = 0;

    // An entry's "MotoVehicles" and "NoMotoVehicles"; false for an entry that is no object or a count
    // that is none.
    static bool ReadCounts(const Json::Value& entry, double& motor, double& nonMotor);
    // An object entry's "StartTime": a text, or empty when absent; false for another type.
    static bool ReadStartTime(const Json::Value& entry, std::string& time);
    static std::string Whole(double value);

  protected:
    // "MaxData", "YCount" and "ShowNumber": the y values; false for a missing or empty range, more
    // ticks than the plot has pixels, or a "ShowNumber" that is no boolean.
    bool ParseRange(const Json::Value& root);
    // "params"."info"; null when either is missing or of another type.
    static const Json::Value& Entries(const Json::Value& root);
    std::string Translate(const char* key) const;
    float MeasureWidth(const std::string& text, float size) const;
    virtual std::vector<std::string*> StartTimes() = 0;
    virtual void LayOutSeries() = 0;
    virtual void DrawSeries() = 0;
    void DrawValueLabels(const std::vector<ReportBox>& boxes, const std::vector<double>& values);

    const ComponentContext* context_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    int timeType_ = 0;
    bool motorOn_ = false;
    bool nonMotorOn_ = false;
    bool showNumber_ = false;

  private:
    void PrepareLabels();
    bool MakePicture(const char* path);
};

}  // namespace Avcore
