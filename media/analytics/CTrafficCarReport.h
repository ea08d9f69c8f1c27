#pragma once
// "TrafficCar": a table of vehicle records, written as a CSV file or a workbook; no picture.
#include <string>
#include <vector>

#include <json/json.h>

#include "framework/ComponentContext.h"
#include "media/analytics/IReport.h"

namespace Avcore {

class CTrafficCarReport : public IReport {
  public:
    explicit CTrafficCarReport(const ComponentContext* context) : context_(context) {}
    static IReport* Create(const ComponentContext* context);

    bool ParseData(const char* data) override;
    // False for an extension that names no table, a cell table for any path but a ".xlsx" one, a
    // file in use, or when the export fails. With nShapeType not 0 the report is made as a new file
    // that replaces the earlier one only when whole; with 0 it is added to the earlier one.
    bool MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* path,
                    const char* extension) override;

    const std::vector<std::string>& columns() const { return columns_; }
    const std::string& sheetName() const { return sheet_; }
    int mode() const { return mode_; }

  private:
    bool ExportTable(const char* path) const;

    const ComponentContext* context_;
    std::vector<std::string> columns_;
    Json::Value rows_;
    int mode_ = 0;  // 0 not parsed, 1 rows given, 2 the input is a cell table
    std::string sheet_;
    std::string input_;
};

}  // namespace Avcore
