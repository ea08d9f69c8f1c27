/*
 * Turns JSON messages from a device's traffic-flow stream into cell tables and writes them to disk
 * on a thread of its own. StartAttachTrafficFlow stores folder and title, subscribes and starts
 * WriteLoop. OnTrafficFlow then passes each message to QueueMessage, which copies the settings
 * under lock_, converts without it and queues a pair of path and table text. The first usable
 * message of a kind names that kind's file, and the name stays until StopWriter clears it.
 * StopWriter must join the thread before writer_ is replaced, because WriteLoop uses writer_
 * without the lock.
 */
#include "media/analytics/CTrafficFlowDataHandler.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/analytics/ReportValues.h"

namespace Avcore {
namespace {

// Longest state text a cell takes, in bytes; RowState cuts the rest.
constexpr std::size_t kStateTextLimit = 31;
// Also bounds how long a stop can go unnoticed: StopWriter clears running_ without holding lock_,
// so its notify may fall between the check and the wait in WriteLoop.
constexpr auto kIdleWait = std::chrono::milliseconds(50);

// The first column whose "rawContent" entry is `name`; -1 when none.
int ColumnOf(const Json::Value& rawContent, const std::string& name) {
    for (Json::ArrayIndex i = 0; rawContent.isArray() && i < rawContent.size(); ++i) {
        if (rawContent[i].isString() && rawContent[i].asString() == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Null is not a scalar here, so a null field leaves its cell untouched instead of writing "0".
bool IsScalar(const Json::Value& value) {
    return !value.isNull() && !value.isObject() && !value.isArray();
}

// Missing levels are created on the way, and the arrays grow to the index asked for. The column
// must be 0 or more: the -1 of ColumnOf would turn into a huge unsigned index, so callers test it
// first.
Json::Value& Cell(Json::Value& table, Json::ArrayIndex row, int column) {
    return table["Data"][row]["Content"][static_cast<Json::ArrayIndex>(column)];
}

// Seconds since 1970 as UTC date and time, for example 86400 gives "1970-01-02 00:00:00". A value
// that is no 64-bit integer, or whose year does not fit, gives an empty cell.
std::string UtcText(const Json::Value& value) {
    if (!value.isInt64()) {
        return "";
    }
    const std::time_t seconds = static_cast<std::time_t>(value.asInt64());
    std::tm parts{};
    if (gmtime_r(&seconds, &parts) == nullptr) {
        return "";
    }
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The title element describing a sheet: its "Content" and "rawContent", both non-null.
bool TitleColumns(const std::string& title, int index, Json::Value& element) {
    // The title is itself JSON text: an array with one element for each sheet, 0 for instant flow
    // and 1 for periodic statistics.
    Json::Value titles;
    if (!Foundation::ParseJson(title.c_str(), titles) || !titles.isArray() ||
        !titles.isValidIndex(static_cast<Json::ArrayIndex>(index))) {
        return false;
    }
    element = titles[static_cast<Json::ArrayIndex>(index)];
    // The object test must come first, since looking up a member by name in a value of another
    // type is an error in the JSON library. A missing member reads as null and fails the test too.
    return element.isObject() && !element["Content"].isNull() && !element["rawContent"].isNull();
}

// Whether every element the instant conversion walks has its type: objects in "info", an array of
// objects as "FlowPackets", an object as "InstantFlowInfo".
bool InstantShapeReadable(const Json::Value& info) {
    for (const Json::Value& element : info) {
        const Json::Value& packets = MemberOf(element, "FlowPackets");
        const Json::Value& flow = MemberOf(element, "InstantFlowInfo");
        if (!element.isObject() || !(packets.isNull() || packets.isArray()) ||
            !(flow.isNull() || flow.isObject())) {
            return false;
        }
        for (const Json::Value& packet : packets) {
            if (!packet.isObject()) {
                return false;
            }
        }
    }
    return true;
}

// Whether every state is an object whose "DetailInfo", when given, is one too.
bool PeriodicShapeReadable(const Json::Value& states) {
    for (const Json::Value& state : states) {
        const Json::Value& detail = MemberOf(state, "DetailInfo");
        if (!state.isObject() || !(detail.isNull() || detail.isObject())) {
            return false;
        }
    }
    return true;
}

// Starts the rows: the header row when the file is still to be named. Answers the first data row.
Json::ArrayIndex StartRows(Json::Value& table, const Json::Value& columns, bool newFile) {
    table["RowHeader"] = columns["Content"];
    if (!newFile) {
        return 0;
    }
    // The header takes row 0, so the data of this table starts at row 1. Tables for a file already
    // named carry data from row 0 and no second header.
    table["Data"][0u]["Content"] = columns["Content"];
    return 1;
}

// Adds the number's digits without a separator; a value ReadInteger refuses adds nothing, so the
// name just gets shorter.
void AppendInt(std::string& path, const Json::Value& info, const char* key) {
    int number = 0;
    if (ReadInteger(MemberOf(info, key), number)) {
        path += std::to_string(number);
    }
}

// A text as the cell shows it: a string as it is, any other value as the one-line JSON writer writes
// it, without the writer's line end.
std::string TextOf(const Json::Value& value) {
    if (value.isString()) {
        return value.asString();
    }
    std::string text = Foundation::WriteFastJson(value);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace

// A null context leaves context_ as default-constructed. The bindings below keep pointers to this
// object, which is why the class cannot be copied.
CTrafficFlowDataHandler::CTrafficFlowDataHandler(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CTrafficFlowDataHandler;
    // Page method "StartAttachTrafficFlow": writes the traffic-flow statistics of the selected device's channel into two workbooks (instant flow and periodic statistics) in folder filePath, titled title, once a provider of the device's traffic-flow stream is installed beside the system; none comes with it, so today it answers false (as it does for a folder outside the page folders, before the provider is asked).
    bindings_.RegisterMethod(
        "StartAttachTrafficFlow", 0,
        Foundation::MakeComMethod(this, &C::StartAttachTrafficFlow, "channel", "filePath", "title"));
    // Page method "StopAttachTrafficFlow": stops the traffic-flow statistics and closes the workbooks; answers the provider's unsubscription, so today, with no provider of the traffic-flow stream installed, false.
    bindings_.RegisterMethod("StopAttachTrafficFlow", 0,
                             Foundation::MakeComMethod(this, &C::StopAttachTrafficFlow));
    // The provider interfaces are fetched when this signal arrives, not here. Until then devices_,
    // stream_ and texts_ are null, and each use of them checks for that.
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncExit));
}

CTrafficFlowDataHandler::~CTrafficFlowDataHandler() {
    // The bindings go first: a StartAttachTrafficFlow call arriving after StopWriter would start
    // the thread again on an object being destroyed.
    bindings_.Release();
    StopWriter();
}

void CTrafficFlowDataHandler::OnImplComLoaded() {
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    stream_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteTrafficFlowStreamSet>(&context_, "Protocol2");
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
}

// Answers 0 when there is no device manager or its login query is not bound; the callers pass that
// 0 on to the provider.
int CTrafficFlowDataHandler::LoginHandle() const {
    return devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
}

std::string CTrafficFlowDataHandler::instantFile() const {
    std::lock_guard<std::mutex> guard(lock_);
    return instantFile_;
}

std::string CTrafficFlowDataHandler::periodicFile() const {
    std::lock_guard<std::mutex> guard(lock_);
    return periodicFile_;
}

bool CTrafficFlowDataHandler::StartAttachTrafficFlow(int channel, const Foundation::WritePath& filePath,
                                                     const char* title) {
    if (!filePath) {
        return false;
    }
    {
        // Stored before subscribing, because the provider may call OnTrafficFlow from its own
        // thread as soon as it accepts, and QueueMessage reads both values.
        std::lock_guard<std::mutex> guard(lock_);
        folder_ = filePath.Path();
        title_ = title == nullptr ? "" : title;
    }
    const int login = LoginHandle();
    if (!stream_ || stream_->AttachTrafficFlow.empty()) {
        return false;
    }
    const Partsdeck::IRemoteTrafficFlowStreamSet::FlowHandler handler(
        this, &CTrafficFlowDataHandler::OnTrafficFlow);
    if (!stream_->AttachTrafficFlow(login, channel, &handler)) {
        return false;
    }
    // Ends an earlier run, if there is one. Its thread must be joined before writer_ changes, and
    // the cleared file names make the new run name its own files.
    StopWriter();
    writer_.reset(CImportFactory::Instance().Create("xls", &context_));
    // Must be set before the thread starts, or WriteLoop could see false and return at once.
    running_ = true;
    writerThread_.Start(CDelegateThread::Body(this, &CTrafficFlowDataHandler::WriteLoop));
    attached_ = true;
    return true;
}

// Serves a restart, a stop and the destructor. The order matters: clear the flag, wake the thread,
// wait for it, and only then touch what it uses. A batch the thread has already taken is still
// written out; entries left in the queue are dropped.
void CTrafficFlowDataHandler::StopWriter() {
    running_ = false;
    queued_.notify_all();
    writerThread_.Join();
    // Taken only after the join: WriteLoop needs this lock to finish its round, so joining while
    // holding it would deadlock.
    std::lock_guard<std::mutex> guard(lock_);
    pending_.clear();
    writer_.reset();
    attached_ = false;
    instantFile_.clear();
    periodicFile_.clear();
}

// Writing ends whatever the provider answers; false only tells that the unsubscription was not
// possible or was refused.
bool CTrafficFlowDataHandler::StopAttachTrafficFlow() {
    StopWriter();
    const int login = LoginHandle();
    if (!stream_ || stream_->DetachTrafficFlow.empty()) {
        return false;
    }
    return stream_->DetachTrafficFlow(login);
}

void CTrafficFlowDataHandler::WriteLoop() {
    while (running_) {
        std::list<std::pair<std::string, std::string>> taken;
        {
            std::unique_lock<std::mutex> guard(lock_);
            // Woken early by a queued entry or a stop; otherwise the loop looks again every 50 ms.
            if (pending_.empty()) {
                queued_.wait_for(guard, kIdleWait, [this] { return !pending_.empty() || !running_; });
            }
            // Takes the whole queue in one step, so that the slow file writing below runs without
            // the lock and does not hold up the provider's thread in QueueMessage.
            taken.swap(pending_);
        }
        // Only this thread uses the writer between a start and the stop that joins it.
        for (auto& [path, table] : taken) {
            // Without a sheet writer the batch is discarded, which keeps the queue from growing.
            if (writer_) {
                writer_->SetData(table);
                writer_->WriteFile(path);
            }
        }
    }
}

std::string CTrafficFlowDataHandler::CellText(const Json::Value& value) {
    if (value.isString()) {
        return value.asString();
    }
    // The value's own text, without the JSON writer's line end: a count reads as the number it is.
    if (value.type() == Json::intValue) {
        return std::to_string(value.asLargestInt());
    }
    // Reached by booleans, other numbers and everything else: true becomes "1.00", 2.5 becomes
    // "2.50", and null, arrays and objects count as 0. Only an exact 0 gives "0"; 0.001 gives
    // "0.00".
    const double number = value.isBool()      ? (value.asBool() ? 1.0 : 0.0)
                          : value.isNumeric() ? value.asDouble()
                                              : 0.0;
    if (number == 0) {
        return "0";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", number);
    return text;
}

// Uses the value as a zero-based index into a translated list separated by '|'. With "a|b|c" and
// 1, the first round finds the bar at 1 and moves begin to 2, the second finds the bar at 3 and
// returns "b". A negative, non-integer or too large index gives an empty text, as does a missing
// translation when the index is above 0.
std::string CTrafficFlowDataHandler::RowState(const Json::Value& value) const {
    const char* translated = texts_ && !texts_->Translate.empty() ? texts_->Translate("ivs.Rstate") : nullptr;
    const std::string states = translated == nullptr ? "" : translated;
    const long long wanted = value.isInt64() ? value.asInt64() : -1;
    std::size_t begin = 0;
    for (long long index = 0; wanted >= 0; ++index) {
        const std::size_t end = states.find('|', begin);
        if (index == wanted) {
            const std::string segment =
                states.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            return segment.substr(0, kStateTextLimit);
        }
        if (end == std::string::npos) {
            break;
        }
        begin = end + 1;
    }
    return "";
}

// Gives each packet one row and puts each scalar field into the column whose "rawContent" entry
// has its name; fields without a column are skipped. Arrays of objects inside a packet are
// flattened into the same row. The path answered is the stored one, or a new name when none is
// stored yet.
std::string CTrafficFlowDataHandler::ConvertInstant(const Json::Value& root, const Snapshot& state,
                                                    Json::Value& table) const {
    const Json::Value& info = MemberOf(MemberOf(root, "params"), "info");
    Json::Value columns;
    if (!info.isArray() || !InstantShapeReadable(info) || !TitleColumns(state.title, 0, columns)) {
        // While no file is named this path is empty, and QueueMessage then drops the table.
        return state.path;
    }
    const Json::Value& raw = columns["rawContent"];
    const Json::ArrayIndex start = StartRows(table, columns, state.path.empty());
    for (const Json::Value& element : info) {
        const Json::Value& packets = MemberOf(element, "FlowPackets");
        for (Json::ArrayIndex j = 0; packets.isArray() && j < packets.size(); ++j) {
            const Json::Value& packet = packets[j];
            for (const std::string& name :
                 packet.isObject() ? packet.getMemberNames() : std::vector<std::string>{}) {
                const Json::Value& value = packet[name];
                if (IsScalar(value)) {
                    const int column = ColumnOf(raw, name);
                    if (column >= 0) {
                        Cell(table, j + start, column) = name == "State" ? RowState(value) : CellText(value);
                    }
                    continue;
                }
                for (Json::ArrayIndex k = 0; value.isArray() && k < value.size(); ++k) {
                    const Json::Value& item = value[k];
                    for (const std::string& member :
                         item.isObject() ? item.getMemberNames() : std::vector<std::string>{}) {
                        const int column = ColumnOf(raw, member);
                        if (!IsScalar(item[member]) || column < 0) {
                            continue;
                        }
                        Json::Value& cell = Cell(table, j + start, column);
                        const std::string text = CellText(item[member]);
                        // These two members collect one value per array item: 3 and then 5 give
                        // "3|5". For other members a later item replaces the earlier text.
                        const bool joined = member == "SpaceOccupyRatio" || member == "SpaceOccupyNum";
                        cell = joined && cell.isString() && !cell.asString().empty()
                                   ? cell.asString() + "|" + text
                                   : text;
                    }
                }
            }
        }
    }
    const Json::Value& flow =
        info.isValidIndex(0) ? MemberOf(info[0u], "InstantFlowInfo") : Json::Value::nullSingleton();
    // Only a table for an unnamed file needs a name, and the name comes from the first element
    // alone. Without its "InstantFlowInfo" the answer stays empty and the rows are dropped, so a
    // later message names the file.
    if (!state.path.empty() || !flow.isObject()) {
        return state.path;
    }
    std::string path = state.folder + "/InstantFlowInfo_";
    // The finite test keeps "inf" and "nan" out of the file name. With PTS 9000, Sequence 3, UTC
    // 100 and UTCMS 40 the name becomes "InstantFlowInfo_9000310040.xls".
    if (flow["PTS"].isNumeric() && std::isfinite(flow["PTS"].asDouble())) {
        char pts[64];
        std::snprintf(pts, sizeof pts, "%.0f", flow["PTS"].asDouble());
        path += pts;
    }
    for (const char* key : {"Sequence", "UTC", "UTCMS"}) {
        AppendInt(path, flow, key);
    }
    return path + ".xls";
}

// Gives each entry of "FlowStates" one row. Its scalar fields and the scalar members of its nested
// objects, "DetailInfo" among them, share that row and are placed by name.
std::string CTrafficFlowDataHandler::ConvertPeriodic(const Json::Value& root, const Snapshot& state,
                                                     Json::Value& table) const {
    const Json::Value& data = MemberOf(MemberOf(MemberOf(root, "params"), "info"), "TrafficFlowStatData");
    const Json::Value& states = MemberOf(data, "FlowStates");
    Json::Value columns;
    if (!states.isArray() || !PeriodicShapeReadable(states) || !TitleColumns(state.title, 1, columns)) {
        return state.path;
    }
    const Json::Value& raw = columns["rawContent"];
    const Json::ArrayIndex start = StartRows(table, columns, state.path.empty());
    for (Json::ArrayIndex i = 0; i < states.size(); ++i) {
        const Json::Value& flowState = states[i];
        if (!flowState.isObject()) {
            continue;
        }
        const Json::Value& detail = flowState["DetailInfo"];
        // The presence of the flag decides, not its value. The "Flow" cell then shows
        // "VehiclesMulti" as text, so an array [1,2] appears as "[1,2]" instead of the plain
        // count.
        const bool multi = detail.isObject() && detail.isMember("VehiclesMultiFlag");
        for (const std::string& name : flowState.getMemberNames()) {
            const Json::Value& value = flowState[name];
            if (IsScalar(value)) {
                const int column = ColumnOf(raw, name);
                if (column < 0) {
                    continue;
                }
                Cell(table, i + start, column) =
                    name == "Flow" && multi ? TextOf(MemberOf(detail, "VehiclesMulti")) : CellText(value);
            } else if (value.isObject()) {
                for (const std::string& member : value.getMemberNames()) {
                    const int column = ColumnOf(raw, member);
                    if (IsScalar(value[member]) && column >= 0) {
                        // Only a "UTC" inside a nested object becomes a date; one directly in the
                        // state takes the scalar branch above and stays a number.
                        Cell(table, i + start, column) =
                            member == "UTC" ? UtcText(value[member]) : CellText(value[member]);
                    }
                }
            }
        }
    }
    // A message without states names no file, so an empty statistic does not create a workbook.
    if (states.empty() || !state.path.empty()) {
        return state.path;
    }
    std::string path = state.folder + "/PeriodicFlowInfo_";
    for (const char* key : {"Sequence", "UTC", "UTCMS"}) {
        AppendInt(path, data, key);
    }
    return path + ".xls";
}

void CTrafficFlowDataHandler::OnTrafficFlow(const char* json, int /*unused1*/, int /*unused2*/) {
    // The provider's library calls in: nothing may unwind into it, and a message that could not be
    // turned into rows gives none.
    try {
        QueueMessage(json);
    } catch (...) {
        return;
    }
}

// Drops whatever is not an object with a text "method" naming one of the two kinds. "FlowStatInfo"
// is tested first, so a method containing both words counts as periodic.
void CTrafficFlowDataHandler::QueueMessage(const char* json) {
    Json::Value root;
    if (json == nullptr || !Foundation::ParseJson(json, root) || !root.isObject() ||
        !root["method"].isString()) {
        return;
    }
    const std::string method = root["method"].asString();
    const bool periodic = method.find("FlowStatInfo") != std::string::npos;
    if (!periodic && method.find("Instant") == std::string::npos) {
        return;
    }
    // Works on copies so that the conversion runs without the lock, while a page call may change
    // folder and title.
    Snapshot state;
    {
        std::lock_guard<std::mutex> guard(lock_);
        state = Snapshot{folder_, title_, periodic ? periodicFile_ : instantFile_};
    }
    Json::Value table(Json::objectValue);
    table["CellFormat"]["Width"] = 20;
    table["CellFormat"]["Height"] = 22;
    table["sheetName"] = periodic ? "PeriodicInfo" : "InstantInfo";
    const std::string path =
        periodic ? ConvertPeriodic(root, state, table) : ConvertInstant(root, state, table);
    // Both converters end a new name in ".xls", so a path without it means that no file could be
    // named and the rows have nowhere to go.
    if (path.find(".xls") == std::string::npos) {
        return;
    }
    const std::string text = Foundation::WriteFastJson(table);
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::string& stored = periodic ? periodicFile_ : instantFile_;
        // Tested again because the lock was free during the conversion: a name stored in the
        // meantime stands.
        if (stored.empty()) {
            stored = path;
        }
        pending_.emplace_back(path, text);
    }
    // Sent after the lock is released, so the woken writer does not block on it straight away.
    queued_.notify_one();
}

}  // namespace Avcore
