/*
 * Sets up the rule overlay engine for one window and joins the window, the analysis records and
 * the drawing resources. Create allocates the zero-filled records, Init then hooks up the mouse
 * and draw events, and pointer input has to pass the draw flag before it reaches resources_. The
 * rule table starts with a count, and AppendRuleRecord adds records behind it; currentRule_ points
 * into that table, so the setters for direction and enable write straight into the record and then
 * tell resources_. BuildRuleShapes turns a record into shapes and StoreRule writes the shapes
 * back. Display texts go through a cache that a mutex guards.
 */
#include "rules/engine/CRuledraw.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "interfaces/Ruledraw/CEventHandler.h"
#include "interfaces/Ruledraw/IVideoWindow.h"
#include "rules/engine/OutputRecord.h"
#include "rules/engine/RuleShapeTables.h"
#include "sdkshelf/scenekit/ScenekitApi.h"

namespace Ruledraw {
namespace {

std::unique_ptr<uint8_t[]> ZeroedBlock(int size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(size)]());
}

// Copies at most room - 1 characters and ends them with a NUL.
void CopyBounded(char* to, size_t room, const char* from) {
    // A null source leaves the target as it was, so a caller that may pass null hands over a field
    // already filled with zeros.
    if (from == nullptr) {
        return;
    }
    // The room must be at least 1, since room - 1 is unsigned and would wrap. With a room of 8, a
    // text of 10 characters gives 7 bytes and the NUL at index 7.
    const size_t length = strnlen(from, room - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

}  // namespace

CRuledraw* CRuledraw::Create(IVideoWindow* window) {
    CRuledraw* engine = new (std::nothrow) CRuledraw(window);
    // The constructor cannot report a failed block, so the check is made here and a half-built
    // engine is not handed out.
    if (engine != nullptr && !engine->Allocated()) {
        delete engine;
        return nullptr;
    }
    return engine;
}

CRuledraw::CRuledraw(IVideoWindow* window)
    : window_(window),
      resources_(window),
      globalRecord_(ZeroedBlock(ScenekitApi::kGlobalRecordSize)),
      moduleTable_(ZeroedBlock(ScenekitApi::kModuleTableSize)),
      ruleTable_(ZeroedBlock(ScenekitApi::kRuleTableSize)),
      objectSizeRecord_(ZeroedBlock(ScenekitApi::kObjectSizeRecordSize)),
      rectangleRecord_(ZeroedBlock(ScenekitApi::kRectangleRecordSize)),
      lineShapeTable_(ZeroedBlock(ScenekitApi::kLineShapeTableSize)) {
    resources_.SetEngine(this);
    // Without a window the engine still exists with its records; Init can supply the window later,
    // but the layer callback is bound only here.
    if (window_ == nullptr) {
        return;
    }
    layerContext_ = window_->GetLayerContext(0);
    if (layerContext_ != nullptr) {
        // The pair lives on this stack: the context keeps a copy.
        const RedrawCallback redraw = RedrawCallback::Bind<&CRuledraw::OnLayerRedraw>(this);
        layerContext_->SetRedrawCallback(&redraw);
    }
}

CRuledraw::~CRuledraw() {
    ClearTextCache();
}

bool CRuledraw::Allocated() const {
    // All six blocks must exist: RuleCount, for one, reads its block without a check of its own.
    return globalRecord_ && moduleTable_ && ruleTable_ && objectSizeRecord_ && rectangleRecord_ &&
           lineShapeTable_;
}

void CRuledraw::Init(IVideoWindow* window, const OutputDelegate* output) {
    if (window == nullptr) {
        return;
    }
    window_ = window;
    // The delegate is copied, so the caller's object need not outlive this call; a null one clears
    // any output set before.
    output_ = output != nullptr ? *output : OutputDelegate{};
    CEventHandler<int, const _VIDEOLAYER_EVENT_PARAM&> mouseHandler(this, &CRuledraw::OnLayerEvent);
    window_->AddMouseHandler(&mouseHandler);
    CEventHandler<int, CDrawContext*> drawHandler(this, &CRuledraw::OnDraw);
    window_->AddDrawHandler(&drawHandler);
    SetDrawFlag(1);
    resources_.SetOwner(this);
}

bool CRuledraw::SetDrawFlag(int on) {
    drawFlag_ = on != 0;
    resources_.SetDrawFlag(drawFlag_);
    return true;
}

void CRuledraw::SetFilterAndModeType(int filter, int mode) {
    filter_ = filter;
    filterMode_ = mode;
}

void CRuledraw::SetMaxPntNum(int maxPointsOfLine, int maxPointsOfRegion) {
    resources_.SetMaxPoints(maxPointsOfLine, maxPointsOfRegion);
}

void CRuledraw::SetCurPtzID(int ptzId) {
    // A limit message stays up until the next slot call, so slots such as this one clear it first.
    resources_.ClearLimitReached();
    currentPtzId_ = ptzId;
    resources_.SetOwnerFilter(ptzId);
}

void CRuledraw::SetModuleIndex(int index) {
    resources_.ClearLimitReached();
    moduleIndex_ = index;
}

int CRuledraw::GetModuleIndex() {
    // Answers with the filter container's list index, which DeleteRule shifts when an earlier
    // container goes; it is not the number SetModuleIndex stored.
    return filterContainerIndex_;
}

void CRuledraw::SetTextCallback(TextCallback callback, intptr_t user) {
    // Both callback setters share callbackUser_, so the value given last is what either callback
    // receives. Texts already cached stay in use until ClearTextCache.
    textCallback_ = callback;
    callbackUser_ = user;
}

void CRuledraw::SetTranslateCallback(TranslateCallback callback, intptr_t user) {
    translateCallback_ = callback;
    callbackUser_ = user;
}

void CRuledraw::SetAttribute(bool on) {
    fullScreen_ = on;
}

void CRuledraw::SetMouseFilter(const MouseFilter& filter) {
    mouseFilter_ = filter;
}

void CRuledraw::SetResourceCallback(const PointHook& hook) {
    resources_.SetPointHook(hook);
}

void CRuledraw::OnVideoRectChanged() {
    if (window_ == nullptr) {
        return;
    }
    const int id = window_->GetWindowId();
    window_->GetVideoSize(id, &videoWidth_, &videoHeight_, 1);
    resources_.SetWindowSize(videoWidth_, videoHeight_, true);
}

void CRuledraw::ClampIntoVideo(int32_t& x, int32_t& y) const {
    const float width = videoWidth_;
    const float height = videoHeight_;
    // A size of 0 means unknown and sets no upper bound, so a point without negative coordinates
    // then passes unchanged. In a 640 by 480 video, (700, -5) becomes (639, 0).
    const bool outside = x < 0 || y < 0 || (width > 0.0f && static_cast<float>(x) > width) ||
                         (height > 0.0f && static_cast<float>(y) > height);
    if (!outside) {
        return;
    }
    // With the size still unknown (0) the edge is -1, and the lower clamp brings it to 0.
    if (static_cast<float>(x) > width) {
        x = static_cast<int32_t>(width - 1.0f);
    }
    if (static_cast<float>(y) > height) {
        y = static_cast<int32_t>(height - 1.0f);
    }
    x = std::max(x, 0);
    y = std::max(y, 0);
}

bool CRuledraw::HandleLeftPress(int32_t x, int32_t y) {
    if (!drawFlag_) {
        return false;
    }
    // A press may arrive before the size is known, so it is read here and the resources have it
    // before they handle the point. The point itself is not clamped, unlike in a move or a
    // release.
    if ((videoWidth_ <= 0.0f || videoHeight_ <= 0.0f) && window_ != nullptr) {
        window_->GetVideoSize(0, &videoWidth_, &videoHeight_, 1);
        resources_.SetWindowSize(videoWidth_, videoHeight_, false);
    }
    resources_.OnLButtonDown(0, x, y);
    cursorKind_ = resources_.GetCursorKind();
    return true;
}

bool CRuledraw::HandleLeftRelease(int32_t x, int32_t y) {
    if (!drawFlag_) {
        return false;
    }
    ClampIntoVideo(x, y);
    resources_.OnLButtonUp(0, x, y);
    cursorKind_ = 1;
    return true;
}

bool CRuledraw::HandleMove(int32_t x, int32_t y) {
    if (!drawFlag_) {
        return false;
    }
    ClampIntoVideo(x, y);
    resources_.OnMouseMove(0, x, y);
    cursorKind_ = resources_.GetCursorKind();
    return true;
}

bool CRuledraw::HandleTrack(int32_t x, int32_t y) {
    if (!drawFlag_) {
        return false;
    }
    resources_.TrackPointer(1, x, y);
    return true;
}

bool CRuledraw::HandleRightRelease(int32_t x, int32_t y) {
    if (!drawFlag_) {
        return false;
    }
    resources_.OnRButtonUp(0, x, y);
    return true;
}

bool CRuledraw::RefreshVideoSize(int32_t, int32_t) {
    if (!drawFlag_) {
        return false;
    }
    if (window_ != nullptr) {
        window_->GetVideoSize(0, &videoWidth_, &videoHeight_, 1);
        resources_.SetWindowSize(videoWidth_, videoHeight_, true);
    }
    return true;
}

namespace {

int32_t ReadInt(const uint8_t* at) {
    // The record bytes have no promised alignment, so the value is copied instead of read through
    // an int32_t pointer.
    int32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void WriteInt(uint8_t* at, int32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

// Where a rule type keeps the direction the page sets; -1 for a type without one.
int32_t DirectionOffset(const std::string& ruleType) {
    using namespace ScenekitApi::Rule;
    if (ruleType == "CrossLineDetection" || ruleType == "SpilledMaterialDetection") {
        return kCrossLinePart;
    }
    if (ruleType == "CrossFenceDetection") {
        return kFencePart;
    }
    if (ruleType == "CrossRegionDetection") {
        return kCrossRegionPart;
    }
    if (ruleType == "NumberStat" || ruleType == "NumberStatNew") {
        return kCountingDirection;
    }
    return -1;
}

}  // namespace

void CRuledraw::SetCurDirection(const char* ruleType, int direction) {
    resources_.ClearLimitReached();
    if (currentRule_ == nullptr) {
        return;
    }
    const int32_t offset = DirectionOffset(ruleType != nullptr ? ruleType : "");
    if (offset >= 0) {
        // The cast keeps the low 16 bits with their sign and widens them again: 65537 is stored as
        // 1 and 65535 as -1. The resources get the full value, even when the type has no direction
        // field.
        WriteInt(currentRule_ + offset, static_cast<int16_t>(direction));
    }
    resources_.SetCurrentDirection(direction);
}

void CRuledraw::SetCurEnable(int enable) {
    resources_.ClearLimitReached();
    if (currentRule_ == nullptr) {
        return;
    }
    currentRule_[ScenekitApi::Rule::kEnable] = enable != 0 ? 1 : 0;
    resources_.SetCurrentEnable(enable != 0);
}

int32_t CRuledraw::RuleCount() const {
    // The count sits in the first four bytes of the table and is returned unclamped, so callers
    // that loop or append bound it themselves.
    return ReadInt(ruleTable_.get());
}

bool CRuledraw::AppendRuleRecord(const char* ruleType, const char* ruleName, int32_t direction,
                                 int32_t presetId) {
    using namespace ScenekitApi;
    const int32_t count = std::max(RuleCount(), 0);
    if (count >= kRuleRoom) {
        // A full table takes no more rules: nothing past it is written.
        return false;
    }
    // Eight bytes precede the records, the first four of them the count. With two rules present,
    // the new record starts at 8 + 2 * kRuleRecordSize.
    uint8_t* record = ruleTable_.get() + 8 + static_cast<size_t>(count) * kRuleRecordSize;
    std::memset(record, 0, kRuleRecordSize);
    const std::string type = ruleType != nullptr ? ruleType : "";
    record[Rule::kEnable] = 1;
    CopyBounded(reinterpret_cast<char*>(record + Rule::kName), Rule::kNameSize, ruleName);
    // NumberStatNew is not kept as a type name in the record: it is stored as NumberStat, and an
    // area shape of 1 marks the difference.
    const bool countingArrow = type == "NumberStatNew";
    CopyBounded(reinterpret_cast<char*>(record + Rule::kTypeName), Rule::kTypeNameSize,
                countingArrow ? "NumberStat" : type.c_str());
    // Narrowed like the direction: a preset id of 70000 would be stored as 4464.
    WriteInt(record + Rule::kPresetId, static_cast<int16_t>(presetId));
    // The crossing-line part also serves the climbing rule.
    const int32_t directionOffset =
        type == "ClimbDetection" ? ScenekitApi::Rule::kCrossLinePart : DirectionOffset(type);
    if (directionOffset >= 0) {
        WriteInt(record + directionOffset, static_cast<int16_t>(direction));
    }
    if (countingArrow) {
        WriteInt(record + Rule::kCountingAreaShape, 1);
    }
    // The count goes up only after the record is complete. currentRule_ then points into the table
    // itself, so code that moves records has to reset it, as DeleteRule does.
    WriteInt(ruleTable_.get(), count + 1);
    currentRule_ = record;
    return true;
}

void CRuledraw::ClearTextCache() {
    std::lock_guard<std::mutex> lock(textCacheMutex_);
    textCache_.clear();
}

std::string CRuledraw::TranslateText(const char* key) {
    if (key == nullptr || key[0] == '\0') {
        return std::string();
    }
    {
        std::lock_guard<std::mutex> lock(textCacheMutex_);
        const auto cached = textCache_.find(key);
        if (cached != textCache_.end()) {
            return cached->second;
        }
    }
    // The callbacks are asked outside the lock: they belong to the caller.
    std::string text;
    // The text callback comes first but needs a nonzero user value; without one the translate
    // callback is tried, which is called with zero too.
    if (textCallback_ != nullptr && callbackUser_ != 0) {
        std::string out;
        const std::string* answer = textCallback_(&out, key, callbackUser_);
        text = answer != nullptr ? *answer : out;
    } else if (translateCallback_ != nullptr) {
        const char* answer = translateCallback_(key, callbackUser_);
        text = answer != nullptr ? answer : "";
    } else {
        // Not cached, so a callback set later is still asked for this key.
        return key;
    }
    // An empty answer falls back to the key, and that fallback is cached like a translation.
    if (text.empty()) {
        text = key;
    }
    std::lock_guard<std::mutex> lock(textCacheMutex_);
    textCache_[key] = text;
    return text;
}

void CRuledraw::OutputText(const char* name, const char* text, int) {
    if (output_.Empty()) {
        return;
    }
    OutputTextRecord record{};
    CopyBounded(record.name, sizeof(record.name), name);
    CopyBounded(record.text, sizeof(record.text), text);
    if (output_.Callable()) {
        output_(kOutputText, &record, 1);
    }
}

void CRuledraw::OutputPressNotice(int32_t value) {
    if (!output_.Callable()) {
        return;
    }
    OutputPressRecord record{};
    record.value = value;
    output_(kOutputPress, &record, 1);
}

void CRuledraw::OnDraw(int, CDrawContext* context) {
    resources_.Draw(context);
}

int CRuledraw::OnLayerRedraw(int, int) {
    resources_.Draw(layerContext_);
    return 0;
}

// The pointer dispatch, the records, the shapes by rule type, the editing and the free shapes join
// the engine with their own work; until then these slots leave everything as it is.
bool CRuledraw::SetCalibrateAndRules(const char* nameText, int index, int addValue) {
    const std::string name = nameText != nullptr ? nameText : "";
    // Only the low byte decides, so an addValue of 256 counts as a removal.
    const bool add = static_cast<uint8_t>(addValue) != 0;
    if (name == "CalibrateArea") {
        if (add) {
            AddShape(0, "CalibrateArea", TranslateText("Calibrate Region").c_str(), 0, 0);
        } else {
            DeleteShape("CalibrateArea", index);
        }
    } else if (name == "Horizontal" || name == "Vertical") {
        if (add) {
            resources_.AddRuler(name == "Horizontal");
        } else {
            DeleteShape(name.c_str(), index);
        }
    } else if (name == "CheckedLength" && add) {
        resources_.AddCheckedLengthLine(index);
    }
    return true;
}
void CRuledraw::BuildRuleShapes(void* ruleRecord) {
    if (ruleRecord == nullptr) {
        return;
    }
    auto* record = static_cast<uint8_t*>(ruleRecord);
    using namespace ScenekitApi::Rule;
    // A name that fills its field has no NUL, so the length is bounded by the field size.
    const std::string name(reinterpret_cast<const char*>(record + kName),
                           strnlen(reinterpret_cast<const char*>(record + kName), kNameSize));
    const std::string type(reinterpret_cast<const char*>(record + kTypeName),
                           strnlen(reinterpret_cast<const char*>(record + kTypeName), kTypeNameSize));
    const RuleTypeRow* row = FindRuleType(type);
    if (row == nullptr) {
        return;
    }
    // A negative part marks a type without shape data in the record, and the builder gets null in
    // its place.
    resources_.BuildContainer(BuildTypeOf(*row, name), row->part >= 0 ? record + row->part : nullptr, name,
                              ReadInt(record + kPresetId), record[kEnable] != 0);
}
void CRuledraw::StoreRuleShapes(int containerIndex, void* ruleRecord) {
    StoreRule(containerIndex, static_cast<uint8_t*>(ruleRecord));
}

int32_t CRuledraw::StoreRule(int32_t containerIndex, uint8_t* record) {
    if (record == nullptr) {
        return -1;
    }
    using namespace ScenekitApi::Rule;
    char* typeField = reinterpret_cast<char*>(record + kTypeName);
    std::string type(typeField, strnlen(typeField, kTypeNameSize));
    // The record itself is rewritten, so later reads find NumberStat, and the type table is
    // searched for that name.
    if (type == "NumberStatNew") {
        CopyBounded(typeField, kTypeNameSize, "NumberStat");
        type = "NumberStat";
    }
    const RuleTypeRow* row = FindRuleType(type);
    if (row == nullptr || row->part < 0) {
        // A type with nothing to store answers 1, a null record -1; otherwise the answer is that
        // of StoreContainer.
        return 1;
    }
    return resources_.StoreContainer(containerIndex, record + row->part);
}


}  // namespace Ruledraw
