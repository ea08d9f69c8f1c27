/*
 * Turns a JSON table into a bar or line chart, or hands the table to the spreadsheet writer.
 * ParseData must succeed first, because MakeReport works from the columns, rows, colours and scale
 * it stores. MakeReport then either exports the sheet or runs the picture path: axis labels, frame
 * layout, series layout, drawing, saving. The layout step fills the box and point lists which the
 * drawing step only reads, so the two must run in that order.
 */
#include "media/analytics/CCommmonReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/analytics/ReportValues.h"
#include "media/analytics/SheetExport.h"

namespace Avcore {
namespace {

// Booleans and null are not numbers here, although JsonCpp's asDouble would turn them into 0 or 1.
// LayOutSeries relies on this to end a series at such a cell.
bool IsNumber(const Json::Value& value) {
    return value.isInt() || value.isUInt() || value.isInt64() || value.isUInt64() || value.isDouble();
}

}  // namespace

CCommmonReport::CCommmonReport(const ComponentContext* context) : context_(context) {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(context_, "");
}

CCommmonReport::~CCommmonReport() {
    ResetReport();
}

// Gives null when the allocation fails, so the result needs a test before use. The report keeps
// the context pointer itself, which therefore has to outlive it.
IReport* CCommmonReport::Create(const ComponentContext* context) {
    return new (std::nothrow) CCommmonReport(context);
}

bool CCommmonReport::ParseData(const char* data) {
    Json::Value root;
    if (data == nullptr || !Foundation::ParseJson(data, root) || !root.isObject()) {
        return false;
    }
    // All seven keys must be present and not null before a type is looked at. One missing key
    // refuses the whole description before a member has been changed.
    for (const char* key : {"nMaxData", "YCount", "RowHeader", "RowInformation", "RgbColor", "ShowNumber", "title"}) {
        if (!root.isMember(key) || root[key].isNull()) {
            return false;
        }
    }
    const Json::Value& header = root["RowHeader"];
    const Json::Value& colours = root["RgbColor"];
    int maxData = 0;
    int count = 0;
    // No ticks at all is a picture of the frame alone; a negative count is no count of ticks.
    if (!ReadInteger(root["nMaxData"], maxData) || !ReadTickCount(root["YCount"], 0, count) ||
        !header.isArray() || !root["RowInformation"].isArray() || !colours.isArray() ||
        !root["ShowNumber"].isBool() || !root["title"].isString()) {
        return false;
    }
    // A chart's top value of 0 or below scales nothing: refused.
    if (maxData <= 0) {
        return false;
    }
    maxData_ = static_cast<double>(maxData);
    yCount_ = static_cast<unsigned>(count);
    columns_.clear();
    for (const Json::Value& name : header) {
        if (!name.isString()) {
            return false;
        }
        columns_.push_back(name.asString());
    }
    rows_ = root["RowInformation"];
    // RowsReadable looks up the first column's name in each row, so columns_ and rows_ must both
    // be set by now.
    if (!RowsReadable()) {
        return false;
    }
    colours_.clear();
    for (const Json::Value& c : colours) {
        int channels[4] = {0, 0, 0, 0};
        const char* names[4] = {"red", "green", "blue", "alpha"};
        for (int i = 0; i < 4; ++i) {
            // All four channels have to be readable integers, and one bad channel refuses the
            // report. They are stored as floats with the same numbers: 255 becomes 255.0f, not
            // 1.0f.
            if (!ReadInteger(MemberOf(c, names[i]), channels[i])) {
                return false;
            }
        }
        colours_.push_back(Panekit::wpColor{static_cast<float>(channels[0]), static_cast<float>(channels[1]),
                                            static_cast<float>(channels[2]),
                                            static_cast<float>(channels[3])});
    }
    showNumber_ = root["ShowNumber"].asBool();
    title_ = root["title"].asString();
    // Every series needs its colour: fewer colours than numeric columns in the first row is refused.
    std::size_t series = 0;
    if (rows_.size() > 0 && rows_[0].isObject()) {
        for (std::size_t k = 1; k < columns_.size(); ++k) {
            // JsonCpp's non-const operator[] adds a null member when the first row lacks the
            // column. LayOutSeries then meets a non-number in that row and leaves the column out,
            // in agreement with the count made here.
            if (IsNumber(rows_[0][columns_[k]])) {
                ++series;
            }
        }
    }
    return colours_.size() >= series;
}

// The rows' category texts and "ShowTittle" flags are read as a text and a boolean when drawn.
bool CCommmonReport::RowsReadable() const {
    // PrepareAxes later calls asString on the category and asBool on the flag. JsonCpp cannot turn
    // an array or object into a string, so such rows are refused here, while a missing category
    // passes as null.
    const std::string first = columns_.empty() ? std::string() : columns_[0];
    for (const Json::Value& row : rows_) {
        const Json::Value& category = MemberOf(row, first.c_str());
        bool shown = true;
        if (!(category.isNull() || category.isString() || category.isNumeric()) ||
            !ReadFlag(MemberOf(row, "ShowTittle"), shown)) {
            return false;
        }
    }
    return true;
}

// Shape 0 gives bars and any other number gives lines; the two int arguments before it are
// ignored. The extension is searched for a substring, so "xlsx" also exports the sheet, and a null
// extension means a picture.
bool CCommmonReport::MakeReport(int, int, int nShapeType, const char* path, const char* extension) {
    lineMode_ = nShapeType != 0;
    barMode_ = nShapeType == 0;
    const std::string kind = extension == nullptr ? "" : extension;
    if (kind.find("xls") != std::string::npos || kind.find("csv") != std::string::npos) {
        return ExportSheet(path);
    }
    // The sheet branch has returned by now, so an export does not pass through PrepareAxes, which
    // rewrites the category texts inside rows_.
    PrepareAxes();
    return MakePicture(path);
}

std::string CCommmonReport::BuildSheetJson() const {
    Json::Value table(Json::objectValue);
    // Set to an empty array first, so a table without columns is written as [] and not as null.
    table["RowHeader"] = Json::Value(Json::arrayValue);
    for (const std::string& name : columns_) {
        table["RowHeader"].append(name);
    }
    table["RowInfomation"] = rows_;
    return Foundation::WriteFastJson(table);
}

bool CCommmonReport::ExportSheet(const char* path) {
    const std::string json = BuildSheetJson();
    // An empty slot stands in when there is no context, so that both calls below can take a
    // reference. The check gets the same path and JSON as the write, and its refusal stops the
    // write.
    static const Foundation::ResolveFunctionSlot none;
    const Foundation::ResolveFunctionSlot& resolver = context_ == nullptr ? none : context_->ResolveFunction;
    if (!CallSheetioCheckWrite(resolver, path, json.c_str())) {
        return false;
    }
    return CallSheetioWrite(resolver, path, title_.c_str(), json.c_str());
}

void CCommmonReport::PrepareAxes() {
    const std::string first = columns_.empty() ? std::string() : columns_[0];
    for (Json::ArrayIndex i = 0; i < rows_.size(); ++i) {
        Json::Value& row = rows_[i];
        // Rows without a category get no label, so there can be fewer labels than rows.
        if (first.empty() || !row.isObject() || !row.isMember(first)) {
            continue;
        }
        std::string text = row[first].asString();
        std::replace(text.begin(), text.end(), '-', '\\');
        row[first] = text;
        const Json::Value& shown = row["ShowTittle"];
        // An absent flag reads as null and counts as shown; only an explicit false hides the
        // label.
        xLabels_.push_back(ReportXLabel{text, shown.isNull() ? true : shown.asBool()});
    }
    // The ticks start one step above zero and end at the top value: 100 with 5 ticks gives 20, 40,
    // 60, 80, 100. With 0 ticks the division is skipped and the loop adds nothing.
    const double step = yCount_ == 0 ? 0 : maxData_ / yCount_;
    for (unsigned k = 1; k <= yCount_; ++k) {
        yValues_.push_back(k * step);
    }
}

bool CCommmonReport::MakePicture(const char* path) {
    Panekit::IWindowRender* painter = PainterFrom(display_.get());
    // No view on the display: nothing to draw with.
    if (!Attach(painter)) {
        return false;
    }
    // Without categories or ticks the lists stay short and no series is drawn; the rest is.
    LayOutFrame();
    // Legend and series are placed inside plotRect(), so the frame has to be laid out first.
    LayOutSeries();
    DrawSeries();
    return SaveTo(path);
}

void CCommmonReport::LayOutSeries() {
    legendTexts_.assign(columns_.size() > 1 ? columns_.size() - 1 : 0, ReportBox{});
    legendSwatches_.assign(legendTexts_.size(), ReportBox{});
    const ReportBox& plot = plotRect();
    float right = plot.right;
    // The legend is placed from the right edge leftwards, last column first. With the edge at 500
    // and a last text 40 wide, that text takes 460 to 500, its swatch 440 to 450, and the next
    // column starts from 450.
    for (std::size_t k = columns_.size(); k-- > 1;) {
        float w = 0;
        if (painter() != nullptr) {
            const Panekit::wpPen pen = Pen(16);
            float h = 0;
            painter()->MeasureText(dc(), nullptr, &pen, columns_[k].c_str(), &w, &h);
        }
        w = static_cast<float>(static_cast<int>(w));
        if (k + 1 != columns_.size()) {
            // Moves a further text left by its own width before it is placed. Continuing the
            // example, a text 30 wide ends at 420 and starts at 390; without the move it would
            // cover the swatch at 440 to 450.
            right -= w;
        }
        const ReportBox text{right - w, plot.top, right, plot.top + 30};
        legendTexts_[k - 1] = text;
        legendSwatches_[k - 1] = ReportBox{text.left - 20, plot.top + 7, text.left - 10, plot.top + 17};
        right = text.left - 10;
    }

    bars_.clear();
    lines_.clear();
    valueLabels_.clear();
    std::vector<std::vector<double>> series;
    for (const std::string& column : columns_) {
        std::vector<double> values;
        for (const Json::Value& row : rows_) {
            if (!row.isObject() || !row.isMember(column)) {
                // A missing cell counts as 0, so that later values stay at their own row's
                // position. A cell that is present but not a number ends the series there, so a
                // column starting with text yields none.
                values.push_back(0);
                continue;
            }
            const Json::Value& value = row[column];
            if (!IsNumber(value)) {
                break;
            }
            values.push_back(value.asDouble());
        }
        // The category column is told apart by its address, not its name, so a later column of the
        // same name is still treated as a series.
        if (!values.empty() && &column != &columns_[0]) {
            series.push_back(std::move(values));
        }
    }
    const int count = static_cast<int>(series.size());
    for (int s = 0; s < count; ++s) {
        const std::vector<ReportPoint> points = ValuesToPoints(series[static_cast<std::size_t>(s)]);
        if (lineMode_) {
            lines_.push_back(points);
            valueLabels_.push_back(LayOutValueLabels(points));
            continue;
        }
        std::vector<ReportBox> boxes;
        if (count == 1) {
            boxes = LayOutBars(2, 0, 1, points);
        } else if (count == 2) {
            boxes = LayOutBars(s, 0, 2, points);
        } else {
            // The series side by side around the centre slot of the category.
            const int slot = count - count / 2 + s;
            boxes = slot < count    ? LayOutBars(0, count - slot, count, points)
                    : slot == count ? LayOutBars(2, 0, count, points)
                                    : LayOutBars(1, slot - count, count, points);
        }
        bars_.push_back(boxes);
        valueLabels_.push_back(LayOutValueLabels(boxes));
    }
}

void CCommmonReport::DrawSeries() {
    DrawFrame();
    // LayOutSeries clears both lists and fills the one for the current mode, so the larger size is
    // the number of series. The bound on colours_ keeps colours_[s] in range.
    const std::size_t count = std::max(bars_.size(), lines_.size());
    for (std::size_t s = 0; s < count && s < colours_.size(); ++s) {
        if (s < legendSwatches_.size()) {
            FillRects({legendSwatches_[s]}, colours_[s]);
        }
        if (lineMode_) {
            DrawMarkedLine(2.0f, lines_[s], colours_[s]);
        } else {
            FillRects(bars_[s], colours_[s]);
        }
    }
    const Panekit::wpPen pen = Pen(14);
    for (std::size_t s = 0; s < legendTexts_.size(); ++s) {
        DrawLabelInRect(columns_[s + 1], pen, legendTexts_[s]);
    }
    if (!showNumber_) {
        return;
    }
    for (std::size_t s = 0; s < valueLabels_.size() && s + 1 < columns_.size(); ++s) {
        const std::string& column = columns_[s + 1];
        for (std::size_t t = 0; t < valueLabels_[s].size() && t < rows_.size(); ++t) {
            const Json::Value& row = rows_[static_cast<Json::ArrayIndex>(t)];
            // Such a row was laid out as 0 only to hold its place, so no number is written for it.
            if (!row.isObject() || !row.isMember(column)) {
                continue;
            }
            const double value = IsNumber(row[column]) ? row[column].asDouble() : 0;
            char text[64];
            // Rounds to a whole number, so 12.6 shows as 13. A longer text is cut to the 63
            // characters that fit.
            std::snprintf(text, sizeof text, "%.0f", value);
            DrawValueLabel(text, pen, valueLabels_[s][t]);
        }
    }
}

// Empties the parsed table and the laid-out lists, then calls Reset for what the base class holds.
// The destructor uses it as well.
void CCommmonReport::ResetReport() {
    maxData_ = 0;
    yCount_ = 0;
    showNumber_ = false;
    columns_.clear();
    rows_ = Json::Value();
    colours_.clear();
    legendTexts_.clear();
    legendSwatches_.clear();
    bars_.clear();
    lines_.clear();
    valueLabels_.clear();
    Reset();
}

}  // namespace Avcore
