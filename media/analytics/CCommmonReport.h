#pragma once
// The general report: the page describes a table (column names, rows, a colour per numeric column,
// a title and the y axis) and gets a bar or line chart of every numeric column over the rows, or
// the table itself through the spreadsheet writer.
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "json/json.h"
#include "media/analytics/CReportBkDrawer.h"
#include "media/analytics/IReport.h"

namespace Avcore {

class CCommmonReport : public IReport, public CReportBkDrawer {
  public:
    explicit CCommmonReport(const ComponentContext* context);
    ~CCommmonReport() override;

    static IReport* Create(const ComponentContext* context);

    bool ParseData(const char* data) override;
    void DrawWith(Panekit::IWindowRender* painter) override { GivePainter(painter); }
    // A path whose extension holds "xls" or "csv" gets the table, any other the picture. False
    // without a painter (no view on the display) or when the picture could not be written.
    bool MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* path,
                    const char* extension) override;

    // The exported table: {"RowHeader": [...], "RowInfomation": rows as received}.
    std::string BuildSheetJson() const;

  private:
    bool RowsReadable() const;
    bool ExportSheet(const char* path);
    void PrepareAxes();
    bool MakePicture(const char* path);
    void LayOutSeries();
    void DrawSeries();
    void ResetReport();

    const ComponentContext* context_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    double maxData_ = 0;
    unsigned yCount_ = 0;
    std::vector<std::string> columns_;
    Json::Value rows_;
    std::vector<Panekit::wpColor> colours_;
    std::vector<ReportBox> legendTexts_;
    std::vector<ReportBox> legendSwatches_;
    std::vector<std::vector<ReportBox>> bars_;
    std::vector<std::vector<ReportPoint>> lines_;
    std::vector<std::vector<ReportBox>> valueLabels_;
    bool showNumber_ = false;
};

}  // namespace Avcore
