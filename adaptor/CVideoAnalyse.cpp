#include "adaptor/CVideoAnalyse.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "adaptor/CTilebridge.h"
#include "adaptor/ListenerArguments.h"
#include "adaptor/TranslatedCall.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"

namespace Tilebridge {

namespace {

using Signal0Handler = fastdelegate::FastDelegate0<>;

// The marked name of the region clip's shape.
constexpr const char* kClipName = "clipShape";

std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// A decimal text as far as it has digits; 0 for one that does not begin with a number.
int LeadingInteger(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// A member of an object or an element of an array; null when there is none.
const Json::Value& At(const Json::Value& value, const char* name) {
    static const Json::Value kAbsent;
    if (!value.isObject()) {
        return kAbsent;
    }
    const Json::Value* found = value.find(name, name + std::char_traits<char>::length(name));
    return found == nullptr ? kAbsent : *found;
}

const Json::Value& At(const Json::Value& value, Json::ArrayIndex index) {
    static const Json::Value kAbsent;
    return value.isArray() && index < value.size() ? value[index] : kAbsent;
}

// A number as an integer (a real is cut, a number beyond the range clamped); 0 for anything else.
int IntOf(const Json::Value& value) {
    if (value.isInt()) {
        return value.asInt();
    }
    if (value.isBool() || !value.isNumeric()) {
        return 0;
    }
    const double number = value.asDouble();
    if (number >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (number <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(number);
}

std::string TextOfValue(const Json::Value& value) {
    return value.isString() ? value.asString() : std::string();
}

Json::Value Pair(int first, int second) {
    Json::Value pair(Json::arrayValue);
    pair.append(first);
    pair.append(second);
    return pair;
}

// The size of a box given as two corners [[x0, y0], [x1, y1]]: {"Rectangle": [width, height]}.
std::string BoxSizeData(const Json::Value& corners) {
    const Json::Value& first = At(corners, 0u);
    const Json::Value& second = At(corners, 1u);
    const long long width = std::llabs(static_cast<long long>(IntOf(At(second, 0u))) - IntOf(At(first, 0u)));
    const long long height = std::llabs(static_cast<long long>(IntOf(At(second, 1u))) - IntOf(At(first, 1u)));
    Json::Value data(Json::objectValue);
    data["Rectangle"] = Pair(static_cast<int>(std::min<long long>(width, std::numeric_limits<int>::max())),
                             static_cast<int>(std::min<long long>(height, std::numeric_limits<int>::max())));
    return Foundation::WriteStyledJson(data);
}

}  // namespace

CVideoAnalyse::CVideoAnalyse(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Foundation::ConnectHostSignal(&context_, "InterfaceInstantiationSignal",
                                  Signal0Handler(this, &CVideoAnalyse::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(&context_, "ImplComLoaded",
                                  Signal0Handler(this, &CVideoAnalyse::OnImplComLoaded));
}

CVideoAnalyse::~CVideoAnalyse() {
    Foundation::DisconnectHostSignal(&context_, "InterfaceInstantiationSignal",
                                     Signal0Handler(this, &CVideoAnalyse::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(&context_, "ImplComLoaded",
                                     Signal0Handler(this, &CVideoAnalyse::OnImplComLoaded));
    Foundation::DisconnectHostSignal(&context_, "WebTypeSignal",
                                     Signal0Handler(this, &CVideoAnalyse::OnWebType));
    // The adaptor may outlive this object: its table must not call it afterwards.
    if (adaptor_) {
        adaptor_->RemoveEventHandler("VideoAnalyzeConfig",
                                     CTilebridge::EventHandler(this, &CVideoAnalyse::OnVideoAnalyzeConfig));
    }
}

// ---- Signals ----

void CVideoAnalyse::OnInterfaceInstantiation() {
    customerInfoSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    adaptor_ = Foundation::QueryInterfaceSetOf<CTilebridge>(&context_, "");
    if (adaptor_) {
        adaptor_->AddEventHandler("VideoAnalyzeConfig",
                                  CTilebridge::EventHandler(this, &CVideoAnalyse::OnVideoAnalyzeConfig));
    }
}

void CVideoAnalyse::OnImplComLoaded() {
    Foundation::ConnectHostSignal(&context_, "WebTypeSignal",
                                  Signal0Handler(this, &CVideoAnalyse::OnWebType));
}

void CVideoAnalyse::OnWebType() {
    if (!customerInfoSet_ || customerInfoSet_->GetWebType.empty()) {
        return;
    }
    const char* webType = customerInfoSet_->GetWebType();
    if (webType != nullptr && std::string(webType) == "gen4.0") {
        RegisterOlderMethods();
    }
}

void CVideoAnalyse::RegisterOlderMethods() {
    using Foundation::MakeComMethod;
    using C = CVideoAnalyse;
    if (context_.RegisterMethod.empty()) {
        return;
    }
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        context_.RegisterMethod(name, 0, method);
    };
    // Parameterless methods are never replaced by an equal registration: made once.
    const bool first = !registered_;
    registered_ = true;
    // Older page method "EnableVideoAnalyseModule": the shape drawing over the selected window on or off (its container made on first use); true when done.
    add("EnableVideoAnalyseModule", MakeComMethod(this, &C::EnableVideoAnalyseModule, "flag"));
    // Older page method "CreateMainVideoAnalyseShape": a rule shape of shapeType (the older type names translated) for eventName with data and param; the shape's ID, or -1.
    add("CreateMainVideoAnalyseShape", MakeComMethod(this, &C::CreateMainVideoAnalyseShape, "winID",
                                                     "eventName", "shapeType", "makedName", "data", "param"));
    // Older page method "DeleteVideoAnalyseShape": deletes the shape shapeID; true when it existed.
    add("DeleteVideoAnalyseShape", MakeComMethod(this, &C::DeleteVideoAnalyseShape, "shapeID"));
    // Older page method "SelectVideoAnalyseShape": selects (flag) or deselects the shape shapeID; true when done.
    add("SelectVideoAnalyseShape", MakeComMethod(this, &C::SelectVideoAnalyseShape, "shapeID", "flag"));
    // Older page method "AddSubVideoAnalyseShape": adds a sub-shape (a filter box, a direction, ...) named markedName to the shape mainShapeID; the sub-shape's ID, or -1.
    add("AddSubVideoAnalyseShape",
        MakeComMethod(this, &C::AddSubVideoAnalyseShape, "mainShapeID", "markedName", "data", "param"));
    // Older page method "GetVideoAnalyseShapeConfigData": the configuration text of the shape shapeID in the older form (empty when unknown).
    add("GetVideoAnalyseShapeConfigData", MakeComMethod(this, &C::GetVideoAnalyseShapeConfigData, "shapeID"));
    if (first) {
        // Older page method "DeleteAllVideoAnalyseShape": deletes every shape of the container; true when done.
        add("DeleteAllVideoAnalyseShape", MakeComMethod(this, &C::DeleteAllVideoAnalyseShape));
    }
    // Older page method "EnableVideoAnalyseShape": lets the shape shapeID be edited (flag) or not; true when done.
    add("EnableVideoAnalyseShape", MakeComMethod(this, &C::EnableVideoAnalyseShape, "shapeID", "flag"));
    // Older page method "RedrawVideoAnalyseShape": clears the shape shapeID so the mouse draws it again; true when it exists.
    add("RedrawVideoAnalyseShape", MakeComMethod(this, &C::RedrawVideoAnalyseShape, "shapeID"));
    // Older page method "SetVideoAnalyseShapeShowName": the name shown beside the shape shapeID; true when set.
    add("SetVideoAnalyseShapeShowName",
        MakeComMethod(this, &C::SetVideoAnalyseShapeShowName, "shapeID", "name"));
    // Older page method "SetVideoAnalyseShapeMaxPtNum": kept for the older page; the shapes have their own point counts; true.
    add("SetVideoAnalyseShapeMaxPtNum",
        MakeComMethod(this, &C::SetVideoAnalyseShapeMaxPtNum, "shapeID", "maxPtNum", "minPtNum"));
    // Older page method "ShowVideoAnalyseShape": shows (flag) or hides the shape shapeID; true when done.
    add("ShowVideoAnalyseShape", MakeComMethod(this, &C::ShowVideoAnalyseShape, "shapeID", "flag"));
    if (first) {
        // Older page method "GetSelectedVideoAnalyseShapeID": the older page's selected shape; always -1 (selection is reported by events).
        add("GetSelectedVideoAnalyseShapeID", MakeComMethod(this, &C::GetSelectedVideoAnalyseShapeID));
    }
    // Older page method "SelectCurVideoAnalyseShape": not offered; false.
    add("SelectCurVideoAnalyseShape", MakeComMethod(this, &C::SelectCurVideoAnalyseShape, "shapeID", "flag"));
    // Older page method "SetVideoAnalyseShapeDirection": the direction of the shape shapeID (0 both, 1 and 2 one way); true when set.
    add("SetVideoAnalyseShapeDirection",
        MakeComMethod(this, &C::SetVideoAnalyseShapeDirection, "shapeID", "direction"));
    // Older page method "SetVideoAnalyseContainerTip": the tip text shown in the drawing window; true when set.
    add("SetVideoAnalyseContainerTip", MakeComMethod(this, &C::SetVideoAnalyseContainerTip, "winID", "tip"));
    // Older page method "SetAdjustBoxbShow": the adjusting box of the shape shapeID shown (flag) or hidden; true when done.
    add("SetAdjustBoxbShow", MakeComMethod(this, &C::SetAdjustBoxbShow, "shapeID", "flag"));
    // Older page method "SetVideoAnalyseShapeColor": the colour of the shape shapeID (red, green, blue), for its selected state when sel; true when set.
    add("SetVideoAnalyseShapeColor",
        MakeComMethod(this, &C::SetVideoAnalyseShapeColor, "shapeID", "red", "green", "blue", "sel"));
}

// ---- Calls ----

Json::Value CVideoAnalyse::ContainerParams() const {
    Json::Value params(Json::objectValue);
    params["containerID"] = containerId_;
    return params;
}

Json::Value CVideoAnalyse::ShapeParams(int shapeID) const {
    Json::Value params = ContainerParams();
    params["shapeID"] = std::to_string(shapeID);
    return params;
}

bool CVideoAnalyse::CallForBool(const char* method, const Json::Value& params) {
    return ResultAsBool(ReadReplyResult(CallCurrentMethod(context_, method, params)));
}

int CVideoAnalyse::CallForShapeId(const char* method, const Json::Value& params) {
    return LeadingInteger(ResultAsText(ReadReplyResult(CallCurrentMethod(context_, method, params))));
}

void CVideoAnalyse::ClearContainerTip() {
    Json::Value params = ContainerParams();
    params["tip"] = "";
    CallCurrentMethod(context_, "SetVideoAnalyseContainerTip", params);
}

RenameTable CVideoAnalyse::DataRenames() const {
    return {{"HorizontalLineShape", "Horizontal"},
            {"VerticalLineShape", "Vertical"},
            {"DRectBigSmallShape", "BigSmallFilterBox"},
            {pixelCountName_, "PixelRectangle"},
            {"Rect", "Rectangle"},
            {polygonName_, "Polygon"},
            {"arrow", "LineShape"},
            {"Crossline", "LineShape"}};
}

RenameTable CVideoAnalyse::ResultRenames() const {
    return {{"PixelRectangle", pixelCountName_},
            {"Rectangle", "Rect"},
            {"Polygon", polygonName_},
            {"LineShape", "arrow"}};
}

std::string CVideoAnalyse::OlderShapeName(const std::string& markedName) const {
    for (const MemberRename& entry : ResultRenames()) {
        if (entry.from == markedName && !entry.to.empty()) {
            return entry.to;
        }
    }
    return markedName;
}

// ---- The older methods ----

bool CVideoAnalyse::EnableVideoAnalyseModule(bool flag) {
    if (containerId_.empty()) {
        const std::string reply = CallCurrentMethod(context_, "CreateVideoAnalyseContainer", Json::Value());
        if (!reply.empty()) {
            containerId_ = ResultAsText(ReadReplyResult(reply));
        }
    }
    Json::Value params = ContainerParams();
    params["flag"] = flag;
    return CallForBool("EnableVideoAnalyseContainer", params);
}

int CVideoAnalyse::CreateMainVideoAnalyseShape(int /*winID*/, const char* eventName, const char* shapeType,
                                               const char* makedName, const char* data, const char* param) {
    std::string type = TextOf(shapeType);
    std::string markedName = TextOf(makedName);
    if (type == "VerticalLineShape") {
        type = "LineShape";
        markedName = "Vertical";
    }
    if (type == "LineShape" || type == "XLineShape") {
        type = "TarnLineShape";
    }
    if (type == "HorizontalLineShape") {
        type = "LineShape";
        markedName = "Horizontal";
    }
    if (type == "DRectBigSmallShape") {
        type = "BigSmallFilterBox";
    }
    if (type == "PixelCountShape") {
        type = "PixelRectangle";
        pixelCountName_ = TextOf(makedName);
    }
    if (type == "Polygon") {
        polygonName_ = TextOf(makedName);
    }
    Json::Value params = ContainerParams();
    params["eventName"] = TextOf(eventName);
    params["shapeType"] = type;
    params["markedName"] = markedName;
    params["data"] = RenameFirstMember(TextOf(data), DataRenames());
    params["param"] = TextOf(param);
    return CallForShapeId("CreateMainVideoAnalyseShape", params);
}

bool CVideoAnalyse::DeleteVideoAnalyseShape(int shapeID) {
    const bool deleted = CallForBool("DeleteVideoAnalyseShape", ShapeParams(shapeID));
    if (deleted) {
        ClearContainerTip();
    }
    return deleted;
}

bool CVideoAnalyse::SelectVideoAnalyseShape(int shapeID, bool flag) {
    Json::Value params = ShapeParams(shapeID);
    params["flag"] = flag;
    const bool selected = CallForBool("SelectVideoAnalyseShape", params);
    if (selected && !flag) {
        ClearContainerTip();
    }
    return selected;
}

int CVideoAnalyse::AddSubVideoAnalyseShape(int mainShapeID, const char* markedName, const char* data,
                                           const char* param) {
    const std::string name = TextOf(markedName);
    const std::string text = TextOf(data);
    std::string sent = text;
    Json::Value parsed;
    if (!text.empty() && (name == "DRectSmall" || name == "DRectBig") &&
        Foundation::ParseJson(text, parsed)) {
        sent = BoxSizeData(At(parsed, name.c_str()));
    } else {
        sent = RenameFirstMember(text, RenameTable{{"Rect", "Rectangle"}});
    }
    Json::Value params = ContainerParams();
    params["mainShapeID"] = std::to_string(mainShapeID);
    params["markedName"] = name == "Rect" ? std::string("Rectangle") : name;
    params["data"] = sent;
    params["param"] = TextOf(param);
    return CallForShapeId("AddSubVideoAnalyseShape", params);
}

const char* CVideoAnalyse::GetVideoAnalyseShapeConfigData(int shapeID) {
    const std::string reply =
        CallCurrentMethod(context_, "GetVideoAnalyseShapeConfigData", ShapeParams(shapeID));
    std::string config = ResultAsText(ReadReplyResult(reply));
    Json::Value parsed;
    if (!config.empty() && Foundation::ParseJson(config, parsed) && parsed.isObject()) {
        bool changed = false;
        const Json::Value& pixels = At(parsed, "PixelRectangle");
        if (!pixels.isNull()) {
            // The older form keeps the second corner only.
            const Json::Value corner = At(pixels, 1u);
            parsed["PixelRectangle"] = Pair(IntOf(At(corner, 0u)), IntOf(At(corner, 1u)));
            changed = true;
        }
        const Json::Value before = parsed;
        changed = (RenameFirstMember(parsed, ResultRenames()) && parsed != before) || changed;
        if (changed) {
            config = Foundation::WriteStyledJson(parsed);
        }
    }
    lastConfig_ = config;
    return lastConfig_.c_str();
}

bool CVideoAnalyse::DeleteAllVideoAnalyseShape() {
    const bool deleted = CallForBool("DeleteAllVideoAnalyseShape", ContainerParams());
    if (deleted) {
        ClearContainerTip();
    }
    return deleted;
}

bool CVideoAnalyse::EnableVideoAnalyseShape(int shapeID, bool flag) {
    Json::Value params = ShapeParams(shapeID);
    params["flag"] = flag;
    return CallForBool("EnableVideoAnalyseShape", params);
}

bool CVideoAnalyse::RedrawVideoAnalyseShape(int shapeID) {
    return CallForBool("RedrawVideoAnalyseShape", ShapeParams(shapeID));
}

bool CVideoAnalyse::SetVideoAnalyseShapeShowName(int shapeID, const char* name) {
    Json::Value params = ShapeParams(shapeID);
    params["name"] = TextOf(name);
    return CallForBool("SetVideoAnalyseShapeShowName", params);
}

bool CVideoAnalyse::SetVideoAnalyseShapeMaxPtNum(int /*shapeID*/, int /*maxPtNum*/, int /*minPtNum*/) {
    return true;
}

bool CVideoAnalyse::ShowVideoAnalyseShape(int shapeID, bool flag) {
    Json::Value params = ShapeParams(shapeID);
    params["flag"] = flag;
    return CallForBool("ShowVideoAnalyseShape", params);
}

int CVideoAnalyse::GetSelectedVideoAnalyseShapeID() {
    return -1;
}

bool CVideoAnalyse::SelectCurVideoAnalyseShape(int /*shapeID*/, bool /*flag*/) {
    return false;
}

bool CVideoAnalyse::SetVideoAnalyseShapeDirection(int shapeID, int direction) {
    Json::Value params = ShapeParams(shapeID);
    params["direction"] = direction;
    return CallForBool("SetVideoAnalyseShapeDirection", params);
}

bool CVideoAnalyse::SetVideoAnalyseContainerTip(int /*winID*/, const char* tip) {
    Json::Value params = ContainerParams();
    params["tip"] = TextOf(tip);
    return CallForBool("SetVideoAnalyseContainerTip", params);
}

bool CVideoAnalyse::SetAdjustBoxbShow(int shapeID, bool flag) {
    Json::Value params = ShapeParams(shapeID);
    params["flag"] = flag;
    return CallForBool("SetHaveAdjustBox", params);
}

bool CVideoAnalyse::SetVideoAnalyseShapeColor(int shapeID, int red, int green, int blue, bool sel) {
    Json::Value params = ShapeParams(shapeID);
    params["red"] = red;
    params["green"] = green;
    params["blue"] = blue;
    params["sel"] = sel;
    return CallForBool("SetVideoAnalyseShapeColor", params);
}

// ---- Events ----

void CVideoAnalyse::OnVideoAnalyzeConfig(const Json::Value& params) {
    const std::string markedName = TextOfValue(At(params, "markedName"));
    if (markedName == kClipName) {
        const Json::Value& data = At(params, "data");
        ListenerArguments()
            .Int(0)
            .Int(IntOf(At(At(data, 0u), 0u)))
            .Int(IntOf(At(At(data, 0u), 1u)))
            .Int(IntOf(At(At(data, 1u), 0u)))
            .Int(IntOf(At(At(data, 1u), 1u)))
            .Invoke(context_, "RegionChanged");
        return;
    }
    Json::Value eventParam(Json::objectValue);
    eventParam["ShapeName"] = OlderShapeName(markedName);
    const Json::Value& shapeId = At(params, "shapeID");
    eventParam["ShapeID"] = shapeId.isString() ? LeadingInteger(shapeId.asString()) : IntOf(shapeId);
    if (!At(params, "preState").isNull()) {
        eventParam["PreShapeState"] = IntOf(params["preState"]);
    }
    if (!At(params, "curState").isNull()) {
        eventParam["ShapeState"] = IntOf(params["curState"]);
    }
    Json::Value older(Json::objectValue);
    older["EventName"] = TextOfValue(At(params, "eventName"));
    older["EventParam"] = eventParam;
    ListenerArguments().Text(Foundation::WriteStyledJson(older)).Invoke(context_, "VideoAnalyzeConfig");
}

}  // namespace Tilebridge
