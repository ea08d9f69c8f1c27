/*
 * Produces three kinds of period report with one class, in which kind_ selects the JSON keys,
 * series, colours and layout. ParseData checks the input and fills the periods, legends and
 * totals; MakeReport then turns the start times into labels and either writes a sheet or lays out
 * and paints a picture. ParseData must have succeeded first, since later steps take its checks as
 * done. MakeReport shortens the start times in place and may add totals to the legends, so a
 * second call on the same object would change them again.
 */
#include "media/analytics/CPeriodReports.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdio>
#include <new>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/analytics/ReportValues.h"
#include "media/analytics/SheetExport.h"

namespace Avcore {
namespace {

constexpr wpRect kNoReference{0, 0, 0, 0};
constexpr std::size_t kTitleLimit = 1023;
// A legend entry's row, and the room left of its text that its swatch takes.
constexpr float kLegendRowHeight = 30;
constexpr float kLegendSwatchRoom = 20;

// Every text the reports translate.
constexpr const char* kTranslated[] = {"ivs.StandedTime",  "com.Second",         "w_Enter",    "w_Leave",
                                       "ivs_MotorVehicle", "ivs_NoMotorVehicle", "com.People", "w_flowrate",
                                       "w_Time",           "w_maxEnter",         "w_maxLeave", "StartTime"};

// Results longer than 127 bytes are cut, which bounds long translations too.
std::string Format(const char* format, const std::string& a, int number, const std::string& b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a.c_str(), number, b.c_str());
    return text;
}

}  // namespace

// Every text is looked up once here and cached. A key without a translation stands for itself, so
// labels are never left without a text by a missing table.
CPeriodReport::CPeriodReport(const ComponentContext* context, Kind kind) : context_(context), kind_(kind) {
    const auto table = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(context_, "");
    for (const char* key : kTranslated) {
        const char* text = table && !table->Translate.empty() ? table->Translate(key) : nullptr;
        texts_[key] = text == nullptr ? key : text;
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(context_, "");
}

CPeriodReport::~CPeriodReport() {
    periods_.clear();
    legendTexts_.clear();
    legendSwatches_.clear();
    bars_.clear();
    lines_.clear();
    valueLabels_.clear();
    Reset();
}

IReport* CManNumDetectionReport::Create(const ComponentContext* context) {
    // Gives null when there is no memory for the object, so the caller has to test the pointer.
    return new (std::nothrow) CManNumDetectionReport(context);
}
IReport* CNumberStatReport::Create(const ComponentContext* context) {
    return new (std::nothrow) CNumberStatReport(context);
}
IReport* CObjectDetectReport::Create(const ComponentContext* context) {
    return new (std::nothrow) CObjectDetectReport(context);
}

std::string CPeriodReport::Translate(const char* key) const {
    const auto found = texts_.find(key);
    // A key absent from kTranslated comes back untranslated even if the table knows it, so a new
    // text must be added to that list as well.
    return found == texts_.end() ? key : found->second;
}

// For NumberStat, directions_ 0 shows the first series, 1 the second and 2 both. For ObjectDetect
// it is a bit mask: 5 is binary 101 and shows series 0 and 2.
bool CPeriodReport::SeriesOn(int series) const {
    switch (kind_) {
        case Kind::ManNum:
            return true;
        case Kind::NumberStat:
            return series == 0 ? directions_ == 0 || directions_ == 2 : directions_ == 1 || directions_ == 2;
        case Kind::ObjectDetect:
            return (directions_ & (1 << series)) != 0;
    }
    return false;
}

Panekit::wpColor CPeriodReport::Colour(int series) const {
    switch (kind_) {
        case Kind::ManNum:
            return series == 0 ? kBlue : kRed;
        case Kind::NumberStat:
            return series == 0 ? kRed : kBlue;
        case Kind::ObjectDetect:
            return series == 0 ? kGreen : series == 1 ? kOrange : kBlue;
    }
    return kBlack;
}

// Members are filled while the checks go on, so after false the object holds a partial report and
// must not be passed on to MakeReport.
bool CPeriodReport::ParseData(const char* data) {
    Json::Value root;
    if (data == nullptr || !Foundation::ParseJson(data, root) || !root.isObject()) {
        return false;
    }
    if (kind_ == Kind::ManNum) {
        unsigned period = 0;
        // The limit lets the period be cast to the int that Format prints.
        if (!ReadTotal(root["period"], period) || period > static_cast<unsigned>(INT_MAX)) {
            return false;
        }
        legend_[0] = Format("%s < %d %s", Translate("ivs.StandedTime"), static_cast<int>(period),
                            Translate("com.Second"));
        legend_[1] = Format("%s >= %d %s", Translate("ivs.StandedTime"), static_cast<int>(period),
                            Translate("com.Second"));
    } else if (kind_ == Kind::NumberStat) {
        legend_[0] = Translate("w_Enter");
        legend_[1] = Translate("w_Leave");
    } else {
        legend_[0] = Translate("ivs_MotorVehicle");
        legend_[1] = Translate("ivs_NoMotorVehicle");
        legend_[2] = Translate("com.People");
    }
    // Booleans are refused by name, so that true cannot pass as a maximum of 1.
    if (!root["MaxData"].isNumeric() || root["MaxData"].isBool() || !root["YCount"].isNumeric()) {
        return false;
    }
    double maxData = root["MaxData"].asDouble();
    if (kind_ != Kind::ObjectDetect && !ReadCount(root["MaxData"], maxData)) {
        return false;  // taken as a whole number, so one of no whole number's range is refused
    }
    // A count of ticks below 1, or more ticks than the plot has pixels, is refused by all three.
    int yCount = 0;
    if (!ReadTickCount(root["YCount"], 1, yCount)) {
        return false;
    }
    // ReadTickCount has refused counts below 1, so the division holds. A maximum of 100 with 5
    // ticks gives 20, 40, 60, 80 and 100; zero is not in the list.
    const double step = maxData / yCount;
    for (int k = 1; k <= yCount; ++k) {
        yValues_.push_back(k * step);
    }
    if (!ReadFlag(root["ShowNumber"], showNumber_) || !ReadTotals(root)) {
        return false;
    }
    // ObjectDetect takes any maximum above zero, the other kinds need at least 1. The negated form
    // also refuses a value that is not a number.
    if (kind_ == Kind::ObjectDetect ? !(maxData > 0) : maxData < 1) {
        return false;
    }
    const Json::Value& info = MemberOf(root["params"], "info");
    // An empty list is refused here because the title below reads the first and last period.
    if (!info.isArray() || info.empty()) {
        return false;
    }
    for (const Json::Value& element : info) {
        Period period;
        if (!ReadPeriod(element, period)) {
            return false;
        }
        periods_.push_back(period);
    }
    if (root["title"].isString()) {
        title_ = root["title"].asString();
    } else if (kind_ != Kind::ObjectDetect) {
        // Built now, while the start times are still whole; PrepareLabels shortens them later.
        title_ = periods_.front().startTime + "~" + periods_.back().startTime + " " + Translate("w_flowrate");
        if (title_.size() > kTitleLimit) {
            title_.resize(kTitleLimit);
        }
    }
    return true;
}

// An absent total is passed over and its totalsGiven_ flag stays unset, while one that is present
// but unreadable fails the whole parse. ManNum has no keys and so succeeds here.
bool CPeriodReport::ReadTotals(const Json::Value& root) {
    const char* totalKeys[3] = {nullptr, nullptr, nullptr};
    if (kind_ == Kind::NumberStat) {
        totalKeys[0] = "EnteredTotal";
        totalKeys[1] = "ExitedTotal";
    } else if (kind_ == Kind::ObjectDetect) {
        totalKeys[0] = "motorTotal";
        totalKeys[1] = "nomotorTotal";
        totalKeys[2] = "humanTotal";
    }
    for (int s = 0; s < 3; ++s) {
        if (totalKeys[s] == nullptr || root[totalKeys[s]].isNull()) {
            continue;
        }
        if (!ReadTotal(root[totalKeys[s]], totals_[s])) {
            return false;
        }
        totalsGiven_[s] = true;
    }
    return true;
}

// One period of "info": its start time and the counts the report reads, each checked.
bool CPeriodReport::ReadPeriod(const Json::Value& element, Period& period) const {
    if (!element.isObject()) {
        return false;
    }
    const Json::Value& time = element["StartTime"];
    // A missing start time is accepted and becomes an empty text; any other type than a string
    // fails the period.
    if (!time.isNull() && !time.isString()) {
        return false;
    }
    period.startTime = time.isString() ? time.asString() : "";
    // These defaults serve ManNum: its first series, the times below the limit, reads
    // "ExitedSubtotal" and its second reads "EnteredSubtotal". NumberStat takes the same two keys
    // the other way round, so the order here decides which legend a count belongs to.
    const char* keys[3] = {"ExitedSubtotal", "EnteredSubtotal", nullptr};
    if (kind_ == Kind::NumberStat) {
        keys[0] = "EnteredSubtotal";
        keys[1] = "ExitedSubtotal";
    } else if (kind_ == Kind::ObjectDetect) {
        keys[0] = "MotoVehicles";
        keys[1] = "NoMotoVehicles";
    }
    for (int s = 0; s < 2; ++s) {
        if (!ReadCount(element[keys[s]], period.counts[s])) {
            return false;
        }
    }
    if (kind_ != Kind::ObjectDetect) {
        return true;
    }
    // The third count lies one level deeper than the other two, hence its separate reading.
    const Json::Value& flow = element["VehicleTypeFlow"];
    return (flow.isNull() || flow.isObject()) &&
           ReadCount(MemberOf(flow, "PasserbyVehicles"), period.counts[2]);
}

bool CPeriodReport::MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* path,
                               const char* extension) {
    timeType_ = nTimeType;
    shapeType_ = nShapeType;
    directions_ = kind_ == Kind::ManNum ? 0 : nDirectionStat;
    if (kind_ == Kind::ObjectDetect) {
        // Any other shape leaves both modes off here, although LayOutSeries still lays out bars
        // for it.
        lineMode_ = nShapeType == 1;
        barMode_ = nShapeType == 0;
    }
    // Comes before the choice of output because the sheet's rows and the picture's axis both use
    // the shortened times.
    PrepareLabels();
    const std::string kind = extension == nullptr ? "" : extension;
    // "csv" anywhere in the extension selects the sheet, so ".csv" does too. The match is
    // case-sensitive, and a null or other extension leads to the picture.
    if (kind.find("csv") != std::string::npos) {
        return ExportSheet(path);
    }
    return MakePicture(path);
}

void CPeriodReport::PrepareLabels() {
    for (Period& period : periods_) {
        const std::string& time = period.startTime;
        // Shorter times than the seconds' three characters are labelled empty.
        const std::string cut = time.size() >= 3 ? time.substr(0, time.size() - 3) : std::string();
        std::string label;
        // From a time of the form YYYY-MM-DD hh:mm:ss, cut is YYYY-MM-DD hh:mm. Type 0 keeps that,
        // except that ObjectDetect replaces the minutes by 00; type 1 keeps the ten characters of
        // the day and type 2 the seven of the month. Type 3 has a label for ObjectDetect only, and
        // other types give an empty one.
        switch (timeType_) {
            case 0:
                label = cut;
                if (kind_ == Kind::ObjectDetect) {
                    label = cut.size() >= 2 ? cut.substr(0, cut.size() - 2) + "00" : std::string();
                }
                break;
            case 1:
                // A text shorter than the length asked for is taken as it is, so short times do
                // not throw.
                label = cut.substr(0, 10);
                break;
            case 2:
                label = cut.substr(0, 7);
                break;
            case 3:
                label = kind_ == Kind::ObjectDetect ? cut : std::string();
                break;
            default:
                break;
        }
        std::replace(label.begin(), label.end(), '-', '\\');
        // Overwrites the parsed time, which is why the sheet shows the same label as the axis.
        period.startTime = label;
        xLabels_.push_back(ReportXLabel{label, true});
    }
}

std::string CPeriodReport::BuildSheetJson() const {
    Json::Value table(Json::objectValue);
    Json::Value& header = table["RowHeader"];
    std::string names[3];
    std::string time;
    if (kind_ == Kind::ManNum) {
        // The time column's header is the one NumberStat gives.
        time = Translate("w_Time");
        names[0] = legend_[0];
        names[1] = legend_[1];
        header[0] = time;
        header[1] = names[0];
        header[2] = names[1];
    } else if (kind_ == Kind::NumberStat) {
        time = Translate("w_Time");
        header[0] = time;
        names[0] = Translate("w_maxEnter");
        names[1] = Translate("w_maxLeave");
        // The columns keep fixed places: with only the second series on, index 2 is written and
        // index 1 stays null. ObjectDetect appends instead, so its shown columns close up.
        if (SeriesOn(0)) {
            header[1] = names[0];
        }
        if (SeriesOn(1)) {
            header[2] = names[1];
        }
    } else {
        time = Translate("StartTime");
        header.append(time);
        for (int s = 0; s < 3; ++s) {
            names[s] = legend_[s];
            if (SeriesOn(s)) {
                header.append(names[s]);
            }
        }
    }
    table["RowInfomation"] = Json::Value(Json::arrayValue);
    for (const Period& period : periods_) {
        Json::Value row(Json::objectValue);
        // Rows are keyed by the header's own texts, so a column's name must be the same in both
        // places.
        row[time] = period.startTime;
        for (int s = 0; s < SeriesCount(); ++s) {
            if (!SeriesOn(s)) {
                continue;
            }
            // ObjectDetect writes its counts as text, the other kinds as whole numbers.
            if (kind_ == Kind::ObjectDetect) {
                char text[64];
                std::snprintf(text, sizeof text, "%.0f", period.counts[s]);
                row[names[s]] = text;
            } else {
                row[names[s]] = static_cast<Json::UInt64>(period.counts[s]);
            }
        }
        table["RowInfomation"].append(row);
    }
    return Foundation::WriteFastJson(table);
}

bool CPeriodReport::ExportSheet(const char* path) {
    const std::string json = BuildSheetJson();
    // Gives the reference below something lasting to bind to when there is no context; the slot is
    // static because a local temporary would not do for a null case shared by every call.
    static const Foundation::ResolveFunctionSlot none;
    const Foundation::ResolveFunctionSlot& resolver = context_ == nullptr ? none : context_->ResolveFunction;
    // The check comes before the write, and when it fails the write is not attempted.
    if (!CallSheetioCheckWrite(resolver, path, json.c_str())) {
        return false;
    }
    return CallSheetioWrite(resolver, path, json.c_str(), json.c_str());
}

// The order matters: the series layout measures text with the attached painter and places its
// boxes by the plot rectangle, so both must be ready. Painting starts only when every box is
// known.
bool CPeriodReport::MakePicture(const char* path) {
    Panekit::IWindowRender* painter = PainterFrom(display_.get());
    if (!Attach(painter)) {
        return false;
    }
    LayOutFrame();
    LayOutSeries();
    DrawSeries();
    return SaveTo(path);
}

void CPeriodReport::LayOutSeries() {
    const int count = SeriesCount();
    legendTexts_.assign(static_cast<std::size_t>(count), ReportBox{});
    legendSwatches_.assign(static_cast<std::size_t>(count), ReportBox{});
    const float measureSize = kind_ == Kind::ObjectDetect ? 16 : 12;
    const float swatchTop = kind_ == Kind::ManNum ? 2 : 7;
    const ReportBox& plot = plotRect();
    // The object-detection legend's longer texts are packed without the gap of a text's width, and an
    // entry that would reach left of the canvas starts a row below: every entry stays inside.
    const bool packed = kind_ == Kind::ObjectDetect;
    float right = plot.right;
    float top = plot.top;
    // Entries are placed from the right edge leftwards, starting with the last series, so that
    // they read in series order. Hidden series are measured as well and keep their place.
    for (int s = count - 1; s >= 0; --s) {
        if (kind_ != Kind::ManNum && showNumber_ && SeriesOn(s)) {
            char text[1024];
            std::snprintf(text, sizeof text, "%s %u", legend_[s].c_str(), totals_[s]);
            // The total becomes part of the legend before measuring, so the box fits it and
            // DrawSeries paints the same text.
            legend_[s] = text;
        }
        float width = 0;
        float height = 0;
        const Panekit::wpPen pen = Pen(measureSize);
        painter()->MeasureText(dc(), &kNoReference, &pen, legend_[s].c_str(), &width, &height);
        const float w = static_cast<float>(static_cast<int>(width + 3));
        const float gap = packed ? 0 : w;
        // An entry already at the right edge is not moved down, since a new row would give it no
        // more room.
        if (packed && right != plot.right && right - w - kLegendSwatchRoom < 0) {
            right = plot.right;
            top += kLegendRowHeight;
        }
        // With right at 600 and w at 50, a packed text spans 550 to 600, its swatch 530 to 540,
        // and the next entry ends at 520. Unpacked, the text spans 500 to 550, the swatch 480 to
        // 490, and the next entry works from 480.
        const ReportBox text{right - gap - w, top, right - gap, top + kLegendRowHeight};
        const ReportBox swatch{text.left - 20, top + swatchTop, text.left - 10, top + swatchTop + 10};
        legendTexts_[static_cast<std::size_t>(s)] = text;
        legendSwatches_[static_cast<std::size_t>(s)] = swatch;
        right = packed ? swatch.left - 10 : swatch.left;
    }

    bars_.assign(static_cast<std::size_t>(count), {});
    lines_.assign(static_cast<std::size_t>(count), {});
    valueLabels_.assign(static_cast<std::size_t>(count), {});
    const bool lines = shapeType_ == 1;
    // ObjectDetect falls back to bars for every shape but 1; the other kinds draw neither bars nor
    // lines for a shape other than 0 and 1.
    const bool bars = kind_ == Kind::ObjectDetect ? shapeType_ != 1 : shapeType_ == 0;
    const int on = kind_ == Kind::ObjectDetect ? static_cast<int>(std::bitset<32>(static_cast<unsigned>(directions_)).count())
                                               : (SeriesOn(0) ? 1 : 0) + (SeriesOn(1) ? 1 : 0);
    // Counts only the series shown, so their bars stand side by side without a hole: with mask 5,
    // series 2 gets index 1.
    int index = 0;
    for (int s = 0; s < count; ++s) {
        if (!SeriesOn(s)) {
            continue;
        }
        std::vector<double> values;
        for (const Period& period : periods_) {
            values.push_back(period.counts[s]);
        }
        const std::vector<ReportPoint> points = ValuesToPoints(values);
        const auto at = static_cast<std::size_t>(s);
        if (lines) {
            lines_[at] = points;
            valueLabels_[at] = LayOutValueLabels(points);
        } else if (bars) {
            if (kind_ == Kind::ManNum) {
                // Both ManNum series pass the same slot, so their bars share left and right edges
                // and can be stacked.
                bars_[at] = LayOutGroupedBars(2, 1, points);
                if (s == 1) {
                    // Stacked on the below bar: its own height from the top of that bar.
                    for (std::size_t i = 0; i < bars_[at].size() && i < bars_[0].size(); ++i) {
                        // With y growing downwards, a bar from 260 to 300 is 40 high; over a lower
                        // bar whose top is 220 it moves to 180 to 220. Series 0 must be laid out
                        // already.
                        ReportBox& bar = bars_[at][i];
                        const float h = static_cast<float>(static_cast<int>(bar.bottom - bar.top));
                        const float top = bars_[0][i].top;
                        bar = ReportBox{bar.left, top - h, bar.right, top};
                    }
                }
            } else {
                bars_[at] = LayOutGroupedBars(index, on, points);
            }
            // Taken after the stacking, so that the numbers follow the moved bars.
            valueLabels_[at] = LayOutValueLabels(bars_[at]);
        }
        ++index;
    }
}

// The frame goes first and the texts last, so that bars do not cover the numbers. Whichever of
// bars_ and lines_ the shape did not fill is empty, so both can be passed on without asking for
// the shape.
void CPeriodReport::DrawSeries() {
    DrawFrame();
    const int count = SeriesCount();
    for (int s = 0; s < count; ++s) {
        if (!SeriesOn(s)) {
            continue;
        }
        const auto at = static_cast<std::size_t>(s);
        FillRects({legendSwatches_[at]}, Colour(s));
        FillRects(bars_[at], Colour(s));
        DrawLineSeries(lines_[at], Colour(s));
    }
    // ObjectDetect legends were measured at size 16 and are drawn at 14, which leaves some slack
    // in their boxes.
    const Panekit::wpPen legendPen = Pen(kind_ == Kind::ObjectDetect ? 14 : 12);
    for (int s = 0; s < count; ++s) {
        if (SeriesOn(s)) {
            DrawLabelInRect(legend_[s], legendPen, legendTexts_[static_cast<std::size_t>(s)]);
        }
    }
    if (!showNumber_) {
        return;
    }
    const bool object = kind_ == Kind::ObjectDetect;
    const Panekit::wpPen pen = Pen(object ? 14 : 12);
    for (int s = 0; s < count; ++s) {
        const auto at = static_cast<std::size_t>(s);
        for (std::size_t t = 0; SeriesOn(s) && t < valueLabels_[at].size() && t < periods_.size(); ++t) {
            const double value = periods_[t].counts[s];
            // Periods with a count of 0 get no number.
            if (value == 0) {
                continue;
            }
            char text[64];
            std::snprintf(text, sizeof text, "%.0f", value);
            DrawValueLabel(text, pen, valueLabels_[at][t]);
        }
    }
}

}  // namespace Avcore
