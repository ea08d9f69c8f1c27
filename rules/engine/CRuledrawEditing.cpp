// The engine's editing slots: which rule or shape is the one being edited, and the removal of a
// shape, a rule or a whole element by its name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeContainer.h"
#include "sdkshelf/scenekit/ScenekitApi.h"

namespace Ruledraw {
namespace {

using namespace ScenekitApi;

int32_t IntAt(const uint8_t* at) {
    int32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void PutInt(uint8_t* at, int32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

std::string TextAt(const uint8_t* at, size_t room) {
    const char* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, room));
}

// The index among the shapes of a kind of the one carrying the name; -1.
int32_t IndexOfNamed(CShapeContainer& container, int32_t kind, const std::string& name) {
    // FindShape gives null past the last shape of the kind, which ends the loop; of two shapes
    // with the same name the first is returned.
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
    // With the key line and the points (1,2) and (3,4) the text is {"line":[[1,2],[3,4]]}; a null
    // array or a count of zero gives an empty list. The longest piece, two 11-character numbers
    // with brackets and commas, needs 27 bytes with its NUL and fits the buffer.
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

// Tries the name in a fixed order: the word save clears the selection, then come the object-size
// rectangles, the rules in the table, RuleRect, and last any other container. Only a rule match
// sets currentRule_; the save and rectangle branches leave it as it was.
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
    // RuleCount is unclamped, so the bound keeps an odd count from leading the loop outside the
    // table.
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
        // The rule's container could not be selected, so the pointer is not left on its record.
        currentRule_ = nullptr;
        return false;
    }
    // No rule carries the name, so SetCurDirection and SetCurEnable must find no record to write
    // to.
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

// The name picks what is removed, and the order of the tests matters: the fixed names and special
// kinds are handled first, and whatever is left is taken for a rule. A name with no container ends
// at once with false.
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
    // The name is compared with the translated label, so the match depends on the display text
    // that TranslateText gives.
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
        // Removing any of the three calibration names clears the whole global record. The notice
        // goes out after that, so whoever reads the record on receiving it finds zeros.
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
    filterLoaded_ = false;
    // The selection goes back to the detection region of the last module when a module
    // configuration was loaded, otherwise to the saved container.
    if (moduleConfigLoaded_) {
        resources_.SelectContainer(resources_.FindContainer("", 2, lastModuleId_), kDetectRegion, 0, "");
    } else {
        resources_.RestoreSavedContainer();
    }
}

void CRuledraw::DeleteObjectSizeRect(int32_t index, const std::string& name) {
    // DeleteShape has already checked that the index holds a container, so it is used without a
    // null test, as in DeleteRuleRect and DeleteRule.
    CShapeContainer* container = resources_.ContainerAt(index);
    const int32_t shape = IndexOfNamed(*container, kRectShape, name);
    if (shape >= 0) {
        container->RemoveShape(kRectShape, shape);
        // Kept at 0 or more, because a load may have reset the count while rectangles remain.
        objectSizeRectCount_ = std::max(objectSizeRectCount_ - 1, 0);
    }
    // The count is reset by every load, so only the rectangles left say whether the pair is gone.
    if (container->CountShapes(kRectShape) == 0) {
        resources_.DeleteContainer(index);
    }
}

void CRuledraw::DeleteRuleRect(int32_t index, const std::string& name, int32_t kind) {
    CShapeContainer* container = resources_.ContainerAt(index);
    const int32_t shape = IndexOfNamed(*container, kind, name);
    // When no shape of the kind carries the name, index 0 is removed instead; the container itself
    // goes in either case.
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
        // Closes the gap so that the records stay contiguous: with five rules and the second
        // removed (i = 1), three records move down one place, the last slot is zeroed and the
        // count becomes 4.
        std::memmove(RuleRecord(i), RuleRecord(i + 1), static_cast<size_t>(count - 1 - i) * kRuleRecordSize);
        std::memset(RuleRecord(count - 1), 0, kRuleRecordSize);
        PutInt(ruleTable_.get(), count - 1);
        break;
    }
    resources_.DeleteContainer(index);
    // Deleting a container moves the ones behind it down by one: a filter at index 4 is at 3 after
    // container 2 goes.
    if (filterContainerIndex_ > index) {
        --filterContainerIndex_;
    }
    // The records have moved, so the old pointer could now show a different rule.
    currentRule_ = nullptr;
    resources_.SelectContainer(-1, -1, 0, "");
    return true;
}

// ---- selection and names ----

void CRuledraw::SelectRule(const char* nameText, int index) {
    const std::string name = nameText != nullptr ? nameText : "";
    if (IsCalibrationName(name)) {
        // The calibration names share one container, which picks the shape by name and index
        // itself.
        CShapeContainer* calibration = resources_.ContainerAt(resources_.FindContainer("", kCalibrationContainer, 0));
        if (calibration != nullptr) {
            resources_.SetCurrentContainer(calibration);
            calibration->SelectCalibrationShape(name.c_str(), index);
        }
        return;
    }
    const int32_t position = resources_.FindContainer(name, -1, 0);
    CShapeContainer* container = resources_.ContainerAt(position);
    if (container == nullptr) {
        return;
    }
    resources_.SetCurrentContainer(container);
    // A container that is still being drawn becomes current but keeps its state, so that selecting
    // it does not break off the drawing.
    if (container->GetCurrentState() == kDrawing) {
        return;
    }
    resources_.SelectContainer(position, -1, 0, "");
    container->SetShapeState(kSelected, container->FindShapeByName(name.c_str()), name);
    // An index whose low 16 bits are -1 leaves the focus as it is.
    if (static_cast<int16_t>(index) != -1) {
        resources_.FocusContainers(1, -1);
    }
}

void CRuledraw::SetCurName(const char* nameText) {
    if (currentRule_ == nullptr || nameText == nullptr) {
        return;
    }
    char* field = reinterpret_cast<char*>(currentRule_ + Rule::kName);
    // The whole field is cleared, so nothing of a longer old name remains and the copy, at most
    // one byte short of the field, ends in a NUL.
    std::memset(field, 0, Rule::kNameSize);
    std::memcpy(field, nameText, strnlen(nameText, Rule::kNameSize - 1));
    RenameCurrent(nameText);
}

void CRuledraw::SelectRuleShape(const char* nameText, const char* newName) {
    const int32_t position = resources_.FindContainer(nameText != nullptr ? nameText : "", -1, 0);
    if (position < 0) {
        return;
    }
    resources_.SelectContainer(position, -1, 0, "");
    // The shapes of the container found take the new name; unlike SetCurName, this method does not
    // write the name into the rule record.
    RenameCurrent(newName != nullptr ? newName : "");
}

namespace {

// The container types whose shapes all carry the rule's name.
bool NamesEveryShape(int32_t type) {
    // RenameCurrent consults this list, and a container whose type is missing from it keeps its
    // shape names, the fence container aside. A new type whose shapes should follow the rule name
    // has to be added. The object-size type must be in it too, since its special case comes after
    // this test.
    static constexpr int32_t kTypes[] = {2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 24, 25, 29, 35,
                                         38, 39, 40, 41, 42, 43, 44, 45, 47, 48, 49, 50, 51, 52, 53, 58, 59,
                                         63, 68};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

}  // namespace

void CRuledraw::RenameCurrent(const std::string& name) {
    CShapeContainer* container = resources_.CurrentContainer();
    if (container == nullptr) {
        return;
    }
    if (container->Type() == kFenceContainer) {
        // The two fence lines are told apart by order alone: index 0 takes the upstairs label and
        // index 1 the downstairs one.
        if (CShapeBase* up = container->FindShape(kFenceLine, 0)) {
            up->SetName(name + TranslateText("UpstairsLine"));
        }
        if (CShapeBase* down = container->FindShape(kFenceLine, 1)) {
            down->SetName(name + TranslateText("DownstairsLine"));
        }
        return;
    }
    if (!NamesEveryShape(container->Type())) {
        return;
    }
    // The object-size pair's two rectangles keep their own names: only the one being drawn takes it.
    if (container->Type() == kObjectSizeContainer) {
        if (CShapeBase* current = container->GetCurrentShape()) {
            current->SetName(name);
        }
        return;
    }
    // The shape kinds are walked as consecutive numbers, so a kind numbered outside kLineShape to
    // kScaleRect would not be renamed.
    for (int32_t kind = kLineShape; kind <= kScaleRect; ++kind) {
        for (int32_t i = 0; CShapeBase* shape = container->FindShape(kind, i); ++i) {
            shape->SetName(name);
        }
    }
}

void CRuledraw::RenameShape(int32_t index, int32_t kind, int32_t subIndex, const std::string& text,
                            int32_t ownerId) {
    CShapeContainer* container = resources_.ContainerAt(index);
    if (container == nullptr || container->Type() != 2 || kind != kExcludeRegion) {
        return;
    }
    container->AssignNames(text, kExcludeRegion, subIndex, ownerId);
    container->SetOwnerId(ownerId, kExcludeRegion, subIndex);
}

// ---- module regions ----

void CRuledraw::AddExcludeRegion(const char*, int) {
    resources_.ClearLimitReached();
    if (currentModule_ == nullptr) {
        return;
    }
    uint8_t* countField = currentModule_ + Module::kExcludeCount;
    const int32_t count = std::clamp(IntAt(countField), 0, Module::kExcludeRoom);
    if (count >= Module::kExcludeRoom) {
        resources_.SetLimitReached(1);  // the message stays until the next slot call
        return;
    }
    const int32_t moduleId = IntAt(currentModule_ + Module::kId);
    const int32_t index = resources_.FindContainer("", 2, moduleId);
    if (index < 0) {
        return;
    }
    // The count is raised before the shape is added, since AddEmptyShape is given the same record,
    // and it is put back when that fails.
    PutInt(countField, count + 1);
    if (!resources_.AddEmptyShape(index, kExcludeRegion, currentModule_, "", moduleId)) {
        PutInt(countField, count);
        return;
    }
    // The old count is the zero-based index of the new region: with two present, region 2 is
    // selected.
    resources_.SelectContainer(index, kExcludeRegion, count, "");
    resources_.RestartCurrentShape();
}

void CRuledraw::DelExcludeRegion(const char*, int) {
    resources_.ClearLimitReached();
    if (currentModule_ == nullptr) {
        return;
    }
    uint8_t* countField = currentModule_ + Module::kExcludeCount;
    const int32_t count = std::clamp(IntAt(countField), 0, Module::kExcludeRoom);
    const int32_t number = resources_.SelectedExcludeNumber();
    if (number < 0 || number >= count) {
        return;
    }
    uint8_t* regions = currentModule_ + Module::kExcludeRegions;
    // Removes the polygon by moving the later ones down: of four regions with number 1 removed,
    // two polygons move, the fourth slot is zeroed and the count becomes 3.
    std::memmove(regions + number * kPolygonSize, regions + (number + 1) * kPolygonSize,
                 static_cast<size_t>(count - 1 - number) * kPolygonSize);
    std::memset(regions + (count - 1) * kPolygonSize, 0, kPolygonSize);
    PutInt(countField, count - 1);
    const int32_t moduleId = IntAt(currentModule_ + Module::kId);
    const int32_t index = resources_.FindContainer("", 2, moduleId);
    if (CShapeContainer* container = resources_.ContainerAt(index)) {
        container->RemoveShape(kExcludeRegion, number);
        // The numbers run from 1 again.
        for (int32_t i = 0; i < count - 1; ++i) {
            RenameShape(index, kExcludeRegion, i, "", moduleId);
        }
    }
}

void CRuledraw::AddDetectionRegion(const char*, int moduleId) {
    currentPtzId_ = moduleId;
    resources_.ClearLimitReached();
    resources_.FocusContainers(0, kObjectSizeContainer);
    int32_t index = resources_.FindContainer("", 2, moduleId);
    // A new module is made here only when there is neither a current record nor a container for
    // the id; the index is looked up again because AddModule may have created the container.
    if (currentModule_ == nullptr && index < 0) {
        AddModule(0, 0, 0, moduleId);
        index = resources_.FindContainer("", 2, moduleId);
    }
    if (index >= 0 && resources_.CountContainerShapes(index, kDetectRegion) > 0) {
        // A module drawn again starts empty.
        DeleteModule(index, moduleId);
        AddModule(0, 0, 0, moduleId);
        index = resources_.FindContainer("", 2, moduleId);
        if (index < 0) {
            detectRegionRemoved_ = false;
            return;
        }
    }
    if (resources_.AddEmptyShape(index, kDetectRegion, currentModule_, "", moduleId)) {
        resources_.SelectContainer(index, kDetectRegion, 0, "");
        resources_.RestartCurrentShape();
    }
    detectRegionRemoved_ = false;
}

// ---- the other slots ----

bool CRuledraw::AddShape(int type, const char* name, const char* name2, int a, int b) {
    // The type picks the slot, and a and b change meaning with it: for rules they are direction
    // and preset id, for modules b is the module id. Type 4 and unknown types do nothing, and the
    // answer is true in every case, whatever the slot itself returned.
    switch (type) {
        case 0:
            SetGlobalShapes(name, name2, a, b);
            break;
        case 1:
            AddModule(0, 0, a, b);
            break;
        case 2:
            UpdateRuleShape(name, name2, a, b);
            break;
        case 3:
            resources_.SetPlateFlag(name != nullptr && std::strcmp(name, "Plate") == 0);
            filterLoaded_ = false;
            OnDrawState(0, name2);
            break;
        case 5:
            AddObjectSizeRect(name2 != nullptr ? name2 : "");
            break;
        case 6:
            AddFreeRect(name != nullptr ? name : "", name2 != nullptr ? name2 : "", static_cast<int16_t>(b));
            break;
        case 7:
            AddFreeLine(name != nullptr ? name : "", name2 != nullptr ? name2 : "", static_cast<int16_t>(b));
            break;
        default:
            break;
    }
    return true;
}

void CRuledraw::GetLength(const char* text) {
    // With no current container the first one becomes current and takes the text; with an empty
    // list nothing happens.
    if (resources_.CurrentContainer() == nullptr) {
        CShapeContainer* first = resources_.ContainerAt(0);
        if (first == nullptr) {
            return;
        }
        resources_.SetCurrentContainer(first);
    }
    resources_.CurrentContainer()->SetCurrentLengthText(text != nullptr ? text : "");
}

void CRuledraw::SetLineProperty(const char* nameText, int style, int colour, int width, const char* laneName) {
    const std::string name = nameText != nullptr ? nameText : "";
    CShapeContainer* container = resources_.ContainerAt(resources_.FindContainer(name, -1, 0));
    if (container != nullptr) {
        // The mask drops the top byte of the colour: 0xFF123456 arrives as 0x123456.
        container->SetLaneStyle(name, style, static_cast<uint32_t>(colour) & 0x00FFFFFFu, width,
                                laneName != nullptr ? laneName : "");
    }
}

void CRuledraw::DrawTextAt(const char* nameText, int x, int y, int mode) {
    // Mode 2 gives the point on a grid that ends at kGridMaximum, and it is scaled to the video:
    // half of kGridMaximum in a video 640 wide gives x = 320. Other modes pass the point on
    // unchanged.
    if (mode == 2) {
        x = static_cast<int>(static_cast<float>(x) * resources_.VideoWidth() / kGridMaximum);
        y = static_cast<int>(static_cast<float>(y) * resources_.VideoHeight() / kGridMaximum);
    }
    const std::string name = nameText != nullptr ? nameText : "";
    if (CShapeContainer* container = resources_.ContainerAt(resources_.FindContainer(name, -1, 0))) {
        container->CallReserved(name, x, y);
    }
}

}  // namespace Ruledraw
