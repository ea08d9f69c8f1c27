// The engine's editing slots: which rule or shape is the one being edited, and the removal of a
// shape, a rule or a whole element by its name.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeContainer.h"
#include "sdkshelf/scenekit/ScenekitApi.h"

namespace Ruledraw {
namespace {

using namespace ScenekitApi;

void PutInt(uint8_t* at, int32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

std::string TextAt(const uint8_t* at, size_t room) {
    const char* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, room));
}

// The index among the shapes of a kind of the one carrying the name; -1.
int32_t IndexOfNamed(CShapeContainer& container, int32_t kind, const std::string& name) {
    for (int32_t i = 0; CShapeBase* shape = container.FindShape(kind, i); ++i) {
        if (shape->Name() == name) {
            return i;
        }
    }
    return -1;
}

bool IsCalibrationName(const std::string& name) {
    return name == "CalibrateArea" || name == "Horizontal" || name == "Vertical";
}

}  // namespace

std::string CRuledraw::FormatPoints(const char* key, const Point* points, int32_t count) {
    std::string text = "{\"";
    text += key != nullptr ? key : "";
    text += "\":[";
    char point[32];
    for (int32_t i = 0; points != nullptr && i < count; ++i) {
        std::snprintf(point, sizeof(point), i + 1 < count ? "[%d,%d]," : "[%d,%d]", points[i].x, points[i].y);
        text += point;
    }
    text += "]}";
    return text;
}

bool CRuledraw::SelectNamedContainer(const std::string& name) {
    const int32_t index = resources_.FindContainer(name, -1, 0);
    if (index < 0) {
        return false;
    }
    resources_.SelectContainer(index, resources_.NamedShapeKind(index), 0, "");
    return true;
}

bool CRuledraw::SetCurShape(const char* nameText) {
    resources_.ClearLimitReached();
    const std::string name = nameText != nullptr ? nameText : "";
    if (name == "save") {
        resources_.SelectContainer(-1, -1, -1, "save");
        return true;
    }
    if (name == "MaxRect" || name == "MinRect") {
        const int32_t index = resources_.FindContainer(name, -1, 0);
        CShapeContainer* container = resources_.ContainerAt(index);
        if (container == nullptr) {
            return false;
        }
        if (resources_.SelectContainer(index, kRectShape, IndexOfNamed(*container, kRectShape, name), name)) {
            resources_.FocusContainers(1, -1);
        }
        return true;
    }
    if (!Allocated()) {
        return false;
    }
    const int32_t rules = std::clamp(RuleCount(), 0, kRuleRoom);
    for (int32_t i = 0; i < rules; ++i) {
        uint8_t* record = RuleRecord(i);
        if (TextAt(record + Rule::kName, Rule::kNameSize) != name) {
            continue;
        }
        resources_.FocusContainers(0, kRuleRectContainer);
        currentRule_ = record;
        if (SelectNamedContainer(name)) {
            return true;
        }
        currentRule_ = nullptr;
        return false;
    }
    currentRule_ = nullptr;
    resources_.SelectContainer(-1, -1, 0, name);
    if (name == "RuleRect") {
        resources_.FocusContainers(1, kRuleRectContainer);
        return SelectNamedContainer(name);
    }
    const int32_t index = resources_.FindContainer(name, -1, 0);
    if (index >= 0) {
        resources_.SelectContainer(index, -1, 0, "");
    }
    return false;
}

bool CRuledraw::DeleteShape(const char* nameText, int index) {
    resources_.ClearLimitReached();
    const std::string name = nameText != nullptr ? nameText : "";
    const int32_t position = resources_.FindContainer(name, -1, 0);
    CShapeContainer* container = resources_.ContainerAt(position);
    if (container == nullptr) {
        return false;
    }
    const int32_t kind = resources_.NamedShapeKind(position);
    if (name == "filter") {
        DeleteFilter(position);
        return true;
    }
    if (name == TranslateText("OCX_MainDirection") || container->Type() == 63) {
        resources_.DeleteContainer(position);
        resources_.SelectContainer(-1, -1, 0, "");
        return true;
    }
    if (IsCalibrationName(name)) {
        if (name == "CalibrateArea") {
            calibrationAreaRemoved_ = true;
        }
        resources_.DeleteCalibrationShapes(name, static_cast<int16_t>(index));
        if (globalRecord_) {
            std::memset(globalRecord_.get(), 0, kGlobalRecordSize);
        }
        OutputShapeInfo(4, "", -1);
        return true;
    }
    if (name == "MaxRect" || name == "MinRect") {
        DeleteObjectSizeRect(position, name);
        return true;
    }
    if (name == "RuleRect" || kind == kMeasuredRect || kind == kScaleRect) {
        DeleteRuleRect(position, name, name == "RuleRect" ? kRectShape : kind);
        return true;
    }
    if (name.find("_line") != std::string::npos) {
        container->RemoveShape(kLaneLine, 0);
        return true;
    }
    return DeleteRule(position);
}

void CRuledraw::DeleteFilter(int32_t index) {
    resources_.DeleteContainer(index);
    --filterShapeCount_;
    filterCreated_ = false;
    if (moduleConfigLoaded_) {
        resources_.SelectContainer(resources_.FindContainer("", 2, lastModuleId_), kDetectRegion, 0, "");
    } else {
        resources_.RestoreSavedContainer();
    }
}

void CRuledraw::DeleteObjectSizeRect(int32_t index, const std::string& name) {
    CShapeContainer* container = resources_.ContainerAt(index);
    const int32_t shape = IndexOfNamed(*container, kRectShape, name);
    if (shape >= 0) {
        container->RemoveShape(kRectShape, shape);
    }
    if (--objectSizeRectCount_ <= 0) {
        objectSizeRectCount_ = 0;
        resources_.DeleteContainer(index);
    }
}

void CRuledraw::DeleteRuleRect(int32_t index, const std::string& name, int32_t kind) {
    CShapeContainer* container = resources_.ContainerAt(index);
    const int32_t shape = IndexOfNamed(*container, kind, name);
    container->RemoveShape(kind, std::max(shape, 0));
    resources_.DeleteContainer(index);
    objectRectCount_ = std::max(objectRectCount_ - 1, 0);
}

bool CRuledraw::DeleteRule(int32_t index) {
    if (!Allocated()) {
        return false;
    }
    // The record that goes is the one named like the container: positions in the table and the
    // list differ once gate rules were skipped at load or free shapes exist.
    const std::string ruleName = resources_.ContainerAt(index)->RuleName();
    const int32_t count = std::clamp(RuleCount(), 0, kRuleRoom);
    for (int32_t i = 0; i < count; ++i) {
        if (TextAt(RuleRecord(i) + Rule::kName, Rule::kNameSize) != ruleName) {
            continue;
        }
        std::memmove(RuleRecord(i), RuleRecord(i + 1), static_cast<size_t>(count - 1 - i) * kRuleRecordSize);
        std::memset(RuleRecord(count - 1), 0, kRuleRecordSize);
        PutInt(ruleTable_.get(), count - 1);
        break;
    }
    resources_.DeleteContainer(index);
    if (filterContainerIndex_ > index) {
        --filterContainerIndex_;
    }
    currentRule_ = nullptr;
    resources_.SelectContainer(-1, -1, 0, "");
    return true;
}

}  // namespace Ruledraw
