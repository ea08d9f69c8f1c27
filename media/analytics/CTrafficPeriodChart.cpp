/*
 * Turns counted traffic periods into either a CSV table or a chart picture. ParseRange reads the y
 * scale and the value switch from the page's JSON; MakeReport then sets the series switches,
 * shortens the period labels and picks the output. For a picture the painter is attached, the
 * frame and the series are laid out, the series are drawn and the result is saved, in that order.
 * The derived report supplies the start times, the sheet JSON and the series steps.
 */
#include "media/analytics/CTrafficPeriodChart.h"

#include <algorithm>
#include <cstdio>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/analytics/ReportValues.h"
#include "media/analytics/SheetExport.h"

namespace Avcore {
namespace {

constexpr wpRect kNoReference{0, 0, 0, 0};

}  // namespace

CTrafficPeriodChart::CTrafficPeriodChart(const ComponentContext* context) : context_(context) {
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(context_, "");
}

bool CTrafficPeriodChart::ReadCounts(const Json::Value& entry, double& motor, double& nonMotor) {
    return entry.isObject() && ReadCount(entry["MotoVehicles"], motor) &&
           ReadCount(entry["NoMotoVehicles"], nonMotor);
}

bool CTrafficPeriodChart::ReadStartTime(const Json::Value& entry, std::string& time) {
    // The entry must be an object, which ReadCounts tests; an explicit null is treated like an
    // absent time.
    const Json::Value& text = entry["StartTime"];
    if (!text.isNull() && !text.isString()) {
        return false;
    }
    time = text.isString() ? text.asString() : "";
    return true;
}

// Rounds to a whole number, so 12.6 becomes "13"; snprintf cuts a text longer than 63 characters.
std::string CTrafficPeriodChart::Whole(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// Falls back to the key itself when there is no table, no bound function or no text for the key.
std::string CTrafficPeriodChart::Translate(const char* key) const {
    if (texts_ && !texts_->Translate.empty()) {
        if (const char* text = texts_->Translate(key)) {
            return text;
        }
    }
    return key;
}

float CTrafficPeriodChart::MeasureWidth(const std::string& text, float size) const {
    float width = 0;
    float height = 0;
    // Without a painter the width stays 0, so a layout that measures text needs the painter
    // attached first.
    if (painter() != nullptr) {
        const Panekit::wpPen pen = Pen(size);
        painter()->MeasureText(dc(), &kNoReference, &pen, text.c_str(), &width, &height);
    }
    return width;
}

bool CTrafficPeriodChart::ParseRange(const Json::Value& root) {
    if (!root["MaxData"].isNumeric() || root["MaxData"].isBool()) {
        return false;
    }
    const double maxData = root["MaxData"].asDouble();
    int yCount = 0;
    if (!ReadTickCount(root["YCount"], 1, yCount) || !ReadFlag(root["ShowNumber"], showNumber_)) {
        return false;
    }
    // A maximum of 100 with 4 ticks gives 25, 50, 75 and 100. A maximum of 0 or less is refused
    // after this loop, by the return value.
    for (int k = 1; k <= yCount; ++k) {
        yValues_.push_back(k * (maxData / yCount));
    }
    return maxData > 0;
}

const Json::Value& CTrafficPeriodChart::Entries(const Json::Value& root) {
    return MemberOf(MemberOf(root, "params"), "info");
}

bool CTrafficPeriodChart::MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* path,
                                     const char* extension) {
    timeType_ = nTimeType;
    lineMode_ = nShapeType != 0;
    barMode_ = nShapeType == 0;
    // A direction value other than 0, 1 or 2 leaves both series off.
    motorOn_ = nDirectionStat == 0 || nDirectionStat == 2;
    nonMotorOn_ = nDirectionStat == 1 || nDirectionStat == 2;
    // The start times are shortened in place through the pointers from StartTimes, so this has to
    // run before either output reads them.
    PrepareLabels();
    const std::string kind = extension == nullptr ? "" : extension;
    // The match is case-sensitive and finds "csv" anywhere in the extension; a null extension
    // counts as empty and gives the picture.
    if (kind.find("csv") != std::string::npos) {
        const std::string json = BuildSheetJson();
        static const Foundation::ResolveFunctionSlot none;
        const Foundation::ResolveFunctionSlot& resolver =
            context_ == nullptr ? none : context_->ResolveFunction;
        // The text stands in the sheet-name place too, which a CSV file does not use.
        return CallSheetioCheckWrite(resolver, path, json.c_str()) &&
               CallSheetioWrite(resolver, path, json.c_str(), json.c_str());
    }
    return MakePicture(path);
}

void CTrafficPeriodChart::PrepareLabels() {
    const std::vector<std::string*> times = StartTimes();
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::string* time = times[i];
        // Drops the last three characters, the seconds of a time such as "2000-01-02 03:45:00".
        // Type 0 then gives "2000\01\02 03:00", type 1 "2000\01\02", type 2 "2000\01" and type 3
        // "2000\01\02 03:45".
        const std::string cut = time->size() >= 3 ? time->substr(0, time->size() - 3) : std::string();
        std::string label;
        switch (timeType_) {
            case 0:
                // A time too short for its minutes ends the labels: this and later periods keep none.
                if (cut.size() < 2) {
                    for (std::size_t rest = i; rest < times.size(); ++rest) {
                        times[rest]->clear();
                    }
                    return;
                }
                label = cut.substr(0, cut.size() - 2) + "00";
                break;
            case 1:
                label = cut.substr(0, 10);
                break;
            case 2:
                label = cut.substr(0, 7);
                break;
            case 3:
                label = cut;
                break;
            // An unknown time type yields an empty label, yet the period still gets its entry in
            // xLabels_.
            default:
                break;
        }
        std::replace(label.begin(), label.end(), '-', '\\');
        *time = label;
        xLabels_.push_back(ReportXLabel{label, true});
    }
}

bool CTrafficPeriodChart::MakePicture(const char* path) {
    Panekit::IWindowRender* painter = PainterFrom(display_.get());
    if (!Attach(painter)) {
        return false;
    }
    LayOutFrame();
    LayOutSeries();
    DrawSeries();
    return SaveTo(path);
}

void CTrafficPeriodChart::DrawValueLabels(const std::vector<ReportBox>& boxes,
                                          const std::vector<double>& values) {
    const Panekit::wpPen pen = Pen(14);
    // Boxes and values pair by index and the shorter list ends the loop; a count of exactly 0 gets
    // no text.
    for (std::size_t t = 0; t < boxes.size() && t < values.size(); ++t) {
        if (values[t] == 0) {
            continue;
        }
        DrawValueLabel(Whole(values[t]), pen, boxes[t]);
    }
}

}  // namespace Avcore
