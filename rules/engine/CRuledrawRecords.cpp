// The engine's analysis records: the page's configuration texts loaded through the analysis
// library into the records and built into containers, the module table kept, and every finished
// edit written back into its record, packed to text and sent to the page.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interfaces/Ruledraw/IVideoWindow.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeContainer.h"
#include "rules/engine/DebugText.h"
#include "rules/engine/RuleShapeTables.h"
#include "rules/engine/ScenekitBinding.h"
#include "sdkshelf/scenekit/ScenekitApi.h"

namespace Ruledraw {
namespace {

using namespace ScenekitApi;

// Both the size of the buffer in PackAndSend and the room told to the library, so the two have to
// stay the same.
constexpr int kPacketRoom = 0x10000;

int32_t IntAt(const uint8_t* at) {
    int32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// The counterpart of IntAt: the bytes are copied, so the field may lie at any offset of the
// record.
void PutInt(uint8_t* at, int32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

std::string TextAt(const uint8_t* at, size_t room) {
    const char* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, room));
}

}  // namespace

// ---- the tables ----

int32_t CRuledraw::ModuleCount() const {
    // The count stands in the first four bytes of the table and is filled by the parser. Holding
    // it to the range 0 to kModuleRoom keeps the loops that use it inside the table.
    return std::clamp(IntAt(moduleTable_.get()), 0, kModuleRoom);
}

uint8_t* CRuledraw::ModuleRecord(int32_t index) const {
    // The records start after eight bytes, although the count takes just four. The index is not
    // checked here: callers stay below ModuleCount, or below kModuleRoom when a record is added.
    return moduleTable_.get() + 8 + static_cast<size_t>(index) * kModuleRecordSize;
}

uint8_t* CRuledraw::RuleRecord(int32_t index) const {
    return ruleTable_.get() + 8 + static_cast<size_t>(index) * kRuleRecordSize;
}

// The result points into the table and is not a copy, so it goes stale when records move or a new
// text is parsed; DeleteModule and LoadModules clear currentModule_ for that reason. With equal
// ids the first record is found.
uint8_t* CRuledraw::FindModuleRecord(int32_t moduleId) const {
    for (int32_t i = 0; i < ModuleCount(); ++i) {
        if (IntAt(ModuleRecord(i) + Module::kId) == moduleId) {
            return ModuleRecord(i);
        }
    }
    return nullptr;
}

// ---- loading ----

void CRuledraw::SetRulesetup(const char* json, int type) {
    if (window_ == nullptr) {
        return;
    }
    // The limit message belongs to the shapes being replaced, so it is taken down before anything
    // is loaded.
    resources_.ClearLimitReached();
    // The type is cut to 16 bits before the choice below, so 65538 would act as 2. Types without a
    // case load nothing.
    configurationType_ = static_cast<int16_t>(type);
    objectSizeRectCount_ = 0;
    objectRectCount_ = 0;
    const int id = window_->GetWindowId2();
    // Without a window id nothing is loaded, but the type has been stored and both counts are
    // already zero.
    if (id < 0) {
        return;
    }
    // The size is passed on before the loaders run, since they build containers straight from the
    // parsed records.
    window_->GetVideoSize(id, &videoWidth_, &videoHeight_, 1);
    resources_.SetWindowSize(videoWidth_, videoHeight_, false);
    switch (configurationType_) {
        case 0:
            LoadGlobal(json);
            break;
        case 1:
            LoadModules(json);
            break;
        case 2:
            LoadRules(json);
            break;
        case 9:
            ReloadModules(json);
            break;
        default:
            break;
    }
}

bool CRuledraw::ResetDrawState(int) {
    filterShapeCount_ = 0;
    filterCreated_ = false;
    // The selection is dropped before the containers, so that it does not outlast the container it
    // refers to.
    resources_.SelectContainer(-1, -1, 0, "");
    resources_.ClearContainers();
    return true;
}

void CRuledraw::LoadRules(const char* json) {
    if (json == nullptr) {
        return;
    }
    int extra = 0;
    const int parsed = ForwardParseData(kRuleCommand, json, ruleTable_.get(), kRuleTableSize, &extra);
    // This is cleared even when the text is refused; the shapes are the part that waits for a good
    // parse.
    moduleConfigLoaded_ = false;
    if (parsed == 0) {
        return;  // the previous shapes stay
    }
    // Reset only once the text is taken, so that a refused text leaves everything as it was.
    ResetDrawState(2);
    filterShapeCount_ = 0;
    filterCreated_ = false;
    objectSizeRectCount_ = 0;
    const int32_t rules = std::clamp(IntAt(ruleTable_.get()), 0, kRuleRoom);
    for (int32_t i = 0; i < rules; ++i) {
        uint8_t* record = RuleRecord(i);
        const std::string type = TextAt(record + Rule::kTypeName, Rule::kTypeNameSize);
        // These two types get no container, so a rule's place in the table need not match its
        // place in the container list. Code that needs a rule's container looks it up by name.
        if (type != "TrafficGate" && type != "TrafficJunction") {
            BuildRuleShapes(record);
        }
    }
    // No rule is current after a load. Until one is, WriteBackRule sends nothing and
    // UpdateRuleShape refuses to change an existing container.
    currentRule_ = nullptr;
    resources_.SelectContainer(-1, -1, 0, "");
}

void CRuledraw::BuildModules(bool asTemplates) {
    for (int32_t i = 0; i < ModuleCount(); ++i) {
        uint8_t* record = ModuleRecord(i);
        if (asTemplates) {
            // Templates carry no exclude regions and no id.
            PutInt(record + Module::kExcludeCount, 0);
            PutInt(record + Module::kId, 0);
        }
        // The owner id is what tells module containers apart, as they share type 2 and an empty
        // name. AddModule, SetCurModule and WriteBackModule find them by it.
        const int32_t ownerId = asTemplates ? 0 : IntAt(record + Module::kId);
        const bool enable = asTemplates || record[Module::kEnable] != 0;
        resources_.BuildContainer(2, record, "", ownerId, enable);
    }
}

int32_t CRuledraw::LoadModules(const char* json) {
    if (json == nullptr) {
        return 0;
    }
    int extra = 0;
    if (ForwardParseData(kModuleCommand, json, moduleTable_.get(), kModuleTableSize, &extra) == 0) {
        return 0;  // nothing changes
    }
    // The reset follows the parse, so a refused text leaves the drawn modules in place.
    ResetDrawState(1);
    moduleConfigLoaded_ = true;
    filterShapeCount_ = 0;
    filterCreated_ = false;
    objectRectCount_ = 0;
    BuildModules(false);
    // The parser has filled the table anew, so an old pointer would now refer to some other
    // module's record.
    currentModule_ = nullptr;
    return 1;
}

// Loads modules as templates. Unlike LoadModules it does not call ResetDrawState, so the
// containers that are there stay and the templates are added to them.
int32_t CRuledraw::ReloadModules(const char* json) {
    if (json == nullptr) {
        return 0;
    }
    int extra = 0;
    if (ForwardParseData(kModuleCommand, json, moduleTable_.get(), kModuleTableSize, &extra) == 0) {
        return 0;
    }
    moduleConfigLoaded_ = true;
    filterShapeCount_ = 0;
    filterCreated_ = false;
    objectRectCount_ = 0;
    BuildModules(true);
    // BuildModules has set the id of each template to 0, so this makes the first record current.
    // With an empty table currentModule_ becomes null.
    SetCurModule(0);
    return 1;
}

int32_t CRuledraw::LoadGlobal(const char* json) {
    if (json == nullptr) {
        return 0;
    }
    uint8_t* global = globalRecord_.get();
    // A text that no command takes leaves the record and the shapes as they were.
    const std::vector<uint8_t> previous(global, global + kGlobalRecordSize);
    // The commands write into a copy, and the record itself is replaced after one of them
    // succeeds. The first command starts from the present contents, so what it does not write
    // keeps its old value.
    std::vector<uint8_t> scratch(previous);
    int extra = 0;
    int32_t command = 0;
    if (ForwardParseData(kGlobalCommand, json, scratch.data(), kGlobalRecordSize, &extra) != 0) {
        command = 1;
    } else {
        // The failed first command may have written part of the copy, so the next one starts from
        // zeros and not from the old contents.
        std::fill(scratch.begin(), scratch.end(), 0);
        if (ForwardParseData(kGlobalVideoCommand, json, scratch.data(), kGlobalRecordSize, &extra) != 0) {
            command = 2;
        } else if (ForwardParseData(kGlobalAllCommand, json, scratch.data(), kGlobalRecordSize, &extra) !=
                   0) {
            command = 3;
        }
    }
    // No command took the text: this return comes before the record is overwritten and the shapes
    // are reset.
    if (command == 0) {
        return 0;
    }
    std::memcpy(global, scratch.data(), kGlobalRecordSize);
    ResetDrawState(0);
    moduleConfigLoaded_ = false;
    // The command that succeeded decides what is built: 1 the main direction, 2 the calibration
    // and stereo scenes, 3 the lanes, lines or parking spaces.
    if (command == 1) {
        resources_.BuildContainer(33, global + Global::kMainDirection, TranslateText("OCX_MainDirection"), 0,
                                  true);
        resources_.SelectContainer(-1, -1, 0, "");
        return 1;
    }
    if (command == 2) {
        const int32_t scenes = std::clamp(IntAt(global + Global::kSceneCount), 0, Global::kSceneRoom);
        for (int32_t i = 0; i < scenes; ++i) {
            uint8_t* scene = global + Global::kScenes + kSceneSize * i;
            uint8_t* stereo = global + Global::kStereoEntries + Global::kStereoSize * i;
            // A scene and the stereo entry of the same index share one turn. The calibration area
            // is preferred, the stereo area is used when the scene has none, and with neither the
            // index is skipped.
            if (IntAt(scene + Global::kSceneArea) >= 1) {
                resources_.BuildContainer(kCalibrationContainer, scene, TranslateText("Calibrate Region"), 0,
                                          true);
            } else if (IntAt(stereo + Global::kStereoArea) > 0) {
                resources_.BuildContainer(54, stereo, TextAt(stereo + Global::kStereoName, 128), 0, true);
            }
        }
        return 1;
    }
    const std::string text = json;
    const int32_t lanes = std::clamp(IntAt(global + Global::kLaneCount), 0, Global::kLaneRoom);
    // The words are tried in this order and one branch runs, so a text that holds both TrafficLane
    // and TrafficLine builds lanes.
    if (text.find("TrafficLane") != std::string::npos) {
        for (int32_t i = 0; i < lanes; ++i) {
            uint8_t* lane = global + Global::kLanes + Global::kLaneSize * i;
            const std::string name =
                TranslateText("w_lane") + std::to_string(IntAt(lane + Global::kLaneNumber));
            resources_.BuildContainer(1, lane, name, IntAt(lane + Global::kLaneId), true);
            // Selecting inside the loop leaves the last lane as the current shape.
            SetCurShape(name.c_str());
        }
    } else if (text.find("TrafficLine") != std::string::npos) {
        for (int32_t i = 0; i < lanes; ++i) {
            const std::string name = TranslateText("w_DetectLine");
            resources_.BuildContainer(46, global + Global::kLanes + Global::kLaneSize * i, name, 0, true);
            SetCurShape(name.c_str());
        }
    } else if (text.find("ParkingSpace") != std::string::npos) {
        const int32_t spaces = std::clamp(IntAt(global + Global::kParkingCount), 0, Global::kParkingRoom);
        for (int32_t i = 0; i < spaces; ++i) {
            uint8_t* entry = global + Global::kParkingEntries + Global::kParkingSize * i;
            const std::string entryName = TextAt(entry + Global::kParkingName, 128);
            // The number keeps spaces with equal names apart: an entry named A with number 7
            // becomes the container A&7. The shape is then selected by the bare name A.
            const std::string name = entryName + "&" + std::to_string(IntAt(entry + Global::kParkingNumber));
            resources_.BuildContainer(63, entry, name, 0, true);
            SetCurShape(entryName.c_str());
        }
    }
    return 1;
}

// ---- rules drawn again ----

// Empties the shapes of a rule part that is rebuilt empty.
void CRuledraw::ClearShapeFields(uint8_t* part, int32_t containerType, int32_t direction) {
    // Just the polygons are zeroed, so the other settings in the part, which the page does not
    // redraw, keep their values.
    const auto clearPolygon = [&](int32_t offset) { std::memset(part + offset, 0, kPolygonSize); };
    if (containerType == 58 || containerType == 59) {
        // These two types are cleared as one block from the start of the part and have no
        // direction to set, hence the early return.
        std::memset(part, 0, 488);
        return;
    }
    // Types with a single polygon take its offset from the table. The types after this one are
    // named one by one, two of them because they hold a pair of polygons.
    if (const SimpleShapeRow* row = FindSimpleShapeRow(containerType)) {
        clearPolygon(row->countOffset);
    } else if (containerType == kFenceContainer) {
        clearPolygon(4);
        clearPolygon(248);
    } else if (containerType == kCountingContainer) {
        clearPolygon(136);
    } else if (containerType == 53) {
        clearPolygon(4);
        clearPolygon(252);
    }
    if (containerType == 3 || containerType == 4 || containerType == 5) {
        // For these types the first number of the part is the direction, written after the
        // clearing. ReDrawCurShape passes 0 and so resets it.
        PutInt(part, static_cast<int16_t>(direction));
    }
}

// Has two paths. If a container has the rule's name, the current record gets the new type and name
// and its shape is replaced empty. Otherwise a record is appended and built. A result of 0 means
// that the request was refused.
int CRuledraw::UpdateRuleShape(const char* ruleTypeText, const char* ruleNameText, int direction,
                               int presetId) {
    const std::string ruleType = ruleTypeText != nullptr ? ruleTypeText : "";
    const std::string ruleName = ruleNameText != nullptr ? ruleNameText : "";
    resources_.FocusContainers(0, kObjectSizeContainer);
    resources_.FocusContainers(0, kRuleRectContainer);
    const int32_t index = resources_.FindContainer(ruleName, -1, 0);
    if (index >= 0) {
        // The container exists, but there is no current record to take the new type and name.
        if (currentRule_ == nullptr) {
            return 0;
        }
        char* typeField = reinterpret_cast<char*>(currentRule_ + Rule::kTypeName);
        char* nameField = reinterpret_cast<char*>(currentRule_ + Rule::kName);
        // The whole field is zeroed first, or the tail of a longer old text would remain: Zone
        // copied over Region10 would read Zoneon10. Copying at most one less than the field's size
        // keeps the closing zero.
        std::memset(typeField, 0, Rule::kTypeNameSize);
        std::memcpy(typeField, ruleType.data(), std::min<size_t>(ruleType.size(), Rule::kTypeNameSize - 1));
        std::memset(nameField, 0, Rule::kNameSize);
        std::memcpy(nameField, ruleName.data(), std::min<size_t>(ruleName.size(), Rule::kNameSize - 1));
        const RuleTypeRow* row = FindRuleType(ruleType);
        // The table row gives the container type for the update. kSameAsBuild sends the choice to
        // BuildTypeOf, and an unknown rule type counts as kNoRedraw.
        const int32_t update = row == nullptr                ? kNoRedraw
                               : row->update == kSameAsBuild ? BuildTypeOf(*row, ruleName)
                                                             : row->update;
        // A negative part means that the row names no place in the record, so there is nothing to
        // clear or rebuild. The new type and name are kept all the same.
        if (row != nullptr && update != kNoRedraw && row->part >= 0) {
            uint8_t* part = currentRule_ + row->part;
            ClearShapeFields(part, update, direction);
            // The container is replaced at its own index, so the others keep their places. Preset
            // and enable flag come from the record; the presetId argument is used for new records
            // alone.
            resources_.ReplaceContainer(index, update, part, ruleName, IntAt(currentRule_ + Rule::kPresetId),
                                        currentRule_[Rule::kEnable] != 0, direction);
        }
        resources_.RestartCurrentShape();
        return 1;
    }
    // A new rule has to wait until the shape being drawn is finished, as selecting the new one
    // would take the drawing away from it.
    if (resources_.IsCurrentShapeDrawing()) {
        return 0;
    }
    if (!AppendRuleRecord(ruleTypeText, ruleNameText, direction, presetId)) {
        return 0;  // the rule table is full
    }
    // After a successful append, currentRule_ is the new record. Appending has to come first,
    // because the shapes are built from that record.
    BuildRuleShapes(currentRule_);
    // The container is found by its name: positions in the list and the table differ once gate
    // rules were skipped or free shapes exist.
    resources_.SelectContainer(resources_.FindContainer(ruleName, -1, 0), -1, 0, "");
    SetCurShape(ruleNameText);
    resources_.RestartCurrentShape();
    return 1;
}

namespace {

// How many bytes from the start of the part a redraw clears, for the rule types that clear more
// than their shape's field; 0 for the others.
int32_t RedrawClearSize(const std::string& ruleType, int32_t part) {
    static const std::vector<std::pair<const char*, int32_t>> kSizes = {
        {"RetrogradeDetection", 688}, {"TrafficRetrograde", 496}, {"TrafficOverYellowLine", 256},
        {"TrafficOverLine", 252},     {"TrafficCrossLane", 252},  {"TrafficU-Turn", 248},
        {"RioterDetection", 500},     {"StereoNumberStat", 488}};
    for (const auto& [type, size] : kSizes) {
        if (ruleType == type) {
            return size;
        }
    }
    // The left-object and stay rules.
    return part == 4808 ? 448 : part == 5256 ? 456 : 0;
}

}  // namespace

// Empties the fields of one shape and replaces its container in place, so that the user can draw
// it again. An unknown name, or a rule type without a current rule, changes nothing.
void CRuledraw::ReDrawCurShape(const char* ruleTypeText, const char* nameText) {
    const std::string ruleType = ruleTypeText != nullptr ? ruleTypeText : "";
    std::string name = nameText != nullptr ? nameText : "";
    // These two live in the global record, so they can be redrawn without a current rule.
    const bool global = ruleType == "MainDirection" || ruleType == "TrafficLane";
    if (!global && currentRule_ == nullptr) {
        return;
    }
    // SetGlobalShapes stores such names without the mark, so Lane@3 has to become Lane3 before the
    // search.
    const size_t at = name.find('@');
    if (at != std::string::npos) {
        name.erase(at, 1);
    }
    const int32_t index = resources_.FindContainer(name, -1, 0);
    if (index < 0) {
        return;
    }
    uint8_t* globalRecord = globalRecord_.get();
    if (ruleType == "MainDirection") {
        std::memset(globalRecord + Global::kMainDirection, 0, kPolygonSize);
        resources_.ReplaceContainer(index, 33, globalRecord + Global::kMainDirection,
                                    TranslateText("OCX_MainDirection"), 0, true, -1);
    } else if (ruleType == "TrafficLane") {
        // Works on the first lane entry, the one SetGlobalShapes fills for a newly drawn lane. The
        // detect line alone is zeroed, so the lane's number and id stay.
        std::memset(globalRecord + Global::kLanes + Global::kLaneDetectLine, 0, kPolygonSize);
        resources_.ReplaceContainer(index, 1, globalRecord + Global::kLanes, nameText, 0, true, -1);
    } else {
        char* typeField = reinterpret_cast<char*>(currentRule_ + Rule::kTypeName);
        std::memset(typeField, 0, Rule::kTypeNameSize);
        std::memcpy(typeField, ruleType.data(), std::min<size_t>(ruleType.size(), Rule::kTypeNameSize - 1));
        const RuleTypeRow* row = FindRuleType(ruleType);
        // The container gets the name held in the record, which is the one WriteBackRule later
        // searches for.
        const std::string recordName = TextAt(currentRule_ + Rule::kName, Rule::kNameSize);
        const int32_t redraw = row == nullptr                ? kNoRedraw
                               : row->redraw == kSameAsBuild ? BuildTypeOf(*row, recordName)
                                                             : row->redraw;
        if (row != nullptr && redraw != kNoRedraw && row->part >= 0) {
            uint8_t* part = currentRule_ + row->part;
            const int32_t clearSize = RedrawClearSize(ruleType, row->part);
            // A type with a size of its own has everything from the start of the part to that size
            // cleared. The others lose their polygons alone, through ClearShapeFields.
            if (clearSize > 0) {
                std::memset(part, 0, static_cast<size_t>(clearSize));
            } else {
                ClearShapeFields(part, redraw, 0);
            }
            resources_.ReplaceContainer(index, redraw, part, recordName,
                                        IntAt(currentRule_ + Rule::kPresetId),
                                        currentRule_[Rule::kEnable] != 0, -1);
        }
    }
    resources_.RestartCurrentShape();
}

// Selects a global shape that exists already, or builds an empty one for drawing. A calibration
// area is the exception: an existing one is deleted and built anew. A result of 0 means an unknown
// type for a taken name, or a line whose lane is missing.
int CRuledraw::SetGlobalShapes(const char* globalTypeText, const char* nameText, int, int ptzId) {
    const std::string globalType = globalTypeText != nullptr ? globalTypeText : "";
    std::string name = nameText != nullptr ? nameText : "";
    // The owner filter is set before the first search below, so that the search already works with
    // it.
    resources_.SetOwnerFilter(static_cast<int16_t>(ptzId));
    std::string laneNumberText;
    const size_t at = name.find('@');
    if (at != std::string::npos) {
        // Lane@3_line is first cut to Lane@3, then split into the number 3 and the name Lane3. A
        // name with the mark therefore does not reach the detect line branch further down.
        if (const size_t line = name.find("_line"); line != std::string::npos) {
            name.erase(line);
        }
        // If the ending stood before the mark, the erase has made the name shorter than the old
        // position. The limit keeps substr from throwing in that case.
        laneNumberText = name.substr(std::min(at + 1, name.size()));
        name = name.substr(0, at) + laneNumberText;
    }
    const int32_t existing = resources_.FindContainer(name, -1, 0);
    if (existing >= 0) {
        if (globalType == "MainDirection") {
            // The main direction is selected by its line shape, the other existing shapes by their
            // container as a whole.
            resources_.SelectContainer(existing, kLineShape, 0, "");
            return 1;
        }
        if (globalType == "TrafficLane" || globalType == "TrafficLine" || globalType == "StereoVision" ||
            globalType == "ParkingSpace") {
            resources_.SelectContainer(existing, -1, 0, "");
            return 1;
        }
        if (globalType != "CalibrateArea") {
            return 0;
        }
        // Control goes on to the building code below, which starts the area again from a zeroed
        // scene.
        DeleteShape(name.c_str(), 0);
    }
    uint8_t* global = globalRecord_.get();
    uint8_t* lane0 = global + Global::kLanes;
    if (globalType == "MainDirection") {
        std::memset(global + Global::kMainDirection, 0, kPolygonSize);
        resources_.BuildContainer(33, global + Global::kMainDirection, TranslateText("OCX_MainDirection"), 0,
                                  true);
        resources_.SelectContainer(0, -1, 0, "");
    } else if (globalType == "CalibrateArea") {
        std::memset(global + Global::kScenes, 0, kSceneSize);
        resources_.BuildContainer(kCalibrationContainer, global + Global::kScenes,
                                  TranslateText("Calibrate Region"), 0, true);
        SetCurShape(name.c_str());
    } else if (globalType == "TrafficLane") {
        // The ending is taken to be the last five characters: Lane3_line has ten, so the first
        // five, Lane3, name the lane that gets the line.
        if (name.find("_line") != std::string::npos) {
            // An empty detect line for the lane named without the "_line" ending.
            const int32_t lane =
                resources_.FindContainer(name.substr(0, name.size() > 5 ? name.size() - 5 : 0), -1, 0);
            if (lane < 0) {
                return 0;
            }
            resources_.AddEmptyShape(lane, kLaneLine, nullptr, name, 0);
            SetCurShape(name.c_str());
        } else {
            std::memset(lane0, 0, Global::kLaneSize);
            // The lane number is written after the zeroing, or it would be lost. A name without
            // the mark leaves the number text empty, and atoi then gives 0.
            PutInt(lane0 + Global::kLaneNumber, std::atoi(laneNumberText.c_str()));
            resources_.BuildContainer(1, lane0, name, 0, true);
            SetCurShape(name.c_str());
        }
    } else if (globalType == "TrafficLine") {
        std::memset(lane0, 0, Global::kLaneSize);
        resources_.BuildContainer(46, lane0, name, 0, true);
        SetCurShape(name.c_str());
    } else if (globalType == "StereoVision") {
        std::memset(global + Global::kStereoEntries, 0, Global::kStereoSize);
        resources_.BuildContainer(54, global + Global::kStereoEntries, name, 0, true);
        SetCurShape(name.c_str());
    } else if (globalType == "ParkingSpace") {
        // The empty entry is a local one, so the global record is not changed. WriteBackGlobal
        // likewise packs a parking space from a buffer of its own.
        std::vector<uint8_t> entry(Global::kParkingSize, 0);
        resources_.BuildContainer(63, entry.data(), name, 0, true);
        SetCurShape(name.c_str());
    }
    resources_.RestartCurrentShape();
    return 1;
}

// ---- modules ----

int CRuledraw::AddModule(int, int, int, int moduleIdArgument) {
    // The id is cut to 16 bits once, and the same value then serves the filter, the search and the
    // record.
    const int32_t moduleId = static_cast<int16_t>(moduleIdArgument);
    lastModuleId_ = moduleId;
    resources_.SetOwnerFilter(moduleId);
    // A module that is already drawn is selected again instead of being added twice.
    const int32_t index = resources_.FindContainer("", 2, moduleId);
    if (index >= 0) {
        resources_.SelectContainer(index, kDetectRegion, 0, "");
        currentModule_ = FindModuleRecord(moduleId);
        return 1;
    }
    const int32_t count = ModuleCount();
    if (count >= kModuleRoom) {
        // A full table takes no more modules: nothing past it is written.
        return 0;
    }
    uint8_t* record = ModuleRecord(count);
    std::memset(record, 0, kModuleRecordSize);
    PutInt(record + Module::kId, moduleId);
    // The record is zeroed and given its id before the count goes up, so the count does not cover
    // an unfinished record. With three modules, the new one takes index 3 and the count becomes 4.
    PutInt(moduleTable_.get(), count + 1);
    currentModule_ = record;
    resources_.BuildContainer(2, record, "", moduleId, true);
    return 1;
}

void CRuledraw::SetCurModule(int moduleId) {
    resources_.ClearLimitReached();
    // A negative id drops the selection and nothing more; currentModule_ stays as it was.
    if (moduleId < 0) {
        resources_.SelectContainer(-1, -1, 0, "");
        return;
    }
    resources_.SelectContainer(resources_.FindContainer("", 2, moduleId), kDetectRegion, 0, "");
    // An id without a record makes currentModule_ null, after which WriteBackModule has nothing to
    // send.
    currentModule_ = FindModuleRecord(moduleId);
}

void CRuledraw::DeleteModule(int containerIndex, int moduleId) {
    resources_.DeleteContainer(containerIndex);
    const int32_t count = ModuleCount();
    // The count is read once, before the table changes; the move, the zeroing and the new count
    // all rest on it.
    for (int32_t i = 0; i < count; ++i) {
        if (IntAt(ModuleRecord(i) + Module::kId) != moduleId) {
            continue;
        }
        // The following records move down by one; the last used one is zeroed.
        std::memmove(ModuleRecord(i), ModuleRecord(i + 1),
                     static_cast<size_t>(count - 1 - i) * kModuleRecordSize);
        // With four records and a match at 1, records 2 and 3 move to 1 and 2, record 3 is zeroed
        // and the count becomes 3. Without the zeroing, the old last record would remain as a
        // second copy.
        std::memset(ModuleRecord(count - 1), 0, kModuleRecordSize);
        PutInt(moduleTable_.get(), count - 1);
        break;
    }
    // The filter container is remembered by its position, which moves when an earlier container
    // goes: with the filter at 3, deleting container 1 leaves it at 2.
    if (containerIndex < filterContainerIndex_) {
        --filterContainerIndex_;
    }
    // The records have moved, so the old pointer could now refer to the module that followed the
    // deleted one.
    currentModule_ = nullptr;
}

void CRuledraw::DelDetectRegionShape() {
    resources_.ClearLimitReached();
    if (currentModule_ == nullptr) {
        return;
    }
    // The id is read first, because DeleteModule overwrites the record and clears currentModule_.
    const int32_t moduleId = IntAt(currentModule_ + Module::kId);
    const int32_t index = resources_.FindContainer("", 2, moduleId);
    // Makes the next WriteBackModule send an empty region, as by then there is no record left to
    // report from.
    detectRegionRemoved_ = true;
    DeleteModule(index, moduleId);
}

// ---- writing back ----

void CRuledraw::SendText(const char* outputName, const std::string& text) {
    // The text is passed as an argument and not as the format, so percent signs in it are printed
    // as they are.
    DebugText("%s: %s\n", outputName, text.c_str());
    OutputText(outputName, text.c_str(), 1);
}

// Has the library turn a record into text and sends the result. If that fails, emptyOnFailure
// decides whether the page gets an empty text or hears nothing.
void CRuledraw::PackAndSend(const char* command, const void* record, int32_t size, const char* outputName,
                            bool emptyOnFailure) {
    std::vector<char> out(kPacketRoom, '\0');
    if (ForwardPacketData(command, record, size, out.data(), kPacketRoom) != 0) {
        // Closes the text even if the library has filled the whole buffer, since it is read below
        // as a zero-ended string.
        out.back() = '\0';
        SendText(outputName, out.data());
    } else if (emptyOnFailure) {
        SendText(outputName, "");
    }
}

// Picks the write-back for a finished edit. The name and type matter to the global and line
// shapes; the others go by the current record or the fixed calibration type.
void CRuledraw::OutputShapeInfo(int32_t what, const std::string& name, int32_t containerType) {
    switch (what) {
        case 0:
            WriteBackGlobal(name, containerType);
            break;
        case 1:
            WriteBackModule();
            break;
        case 2:
            WriteBackRule();
            break;
        case 4:
            WriteBackCalibration();
            break;
        case 7:
            WriteBackLineShape(name, containerType);
            break;
        default:
            break;
    }
}

void CRuledraw::WriteBackGlobal(const std::string& name, int32_t containerType) {
    uint8_t* global = globalRecord_.get();
    const int32_t mainDirection = resources_.FindContainer(TranslateText("OCX_MainDirection"), 33, 0);
    // While a main direction exists, it is what gets reported, whichever name was asked for. The
    // return below holds even if storing it fails.
    if (mainDirection >= 0 && resources_.GetContainerType(mainDirection) == 33) {
        if (resources_.StoreContainer(mainDirection, global + Global::kMainDirection) > 0) {
            PackAndSend(kGlobalCommand, global, kGlobalRecordSize, "OutPutGlobalInfo", false);
        }
        return;
    }
    const int32_t index = resources_.FindContainer(name, containerType, 0);
    if (index < 0) {
        return;
    }
    if (containerType == 63) {
        // The space is packed in a zeroed record of its own with a count of 1. The text then
        // carries that one space, and globalRecord_ keeps what was loaded.
        std::vector<uint8_t> spaces(kGlobalRecordSize, 0);
        if (resources_.StoreContainer(index, spaces.data() + Global::kParkingEntries) > 0) {
            PutInt(spaces.data() + Global::kParkingCount, 1);
            PackAndSend(kGlobalCommand, spaces.data(), kGlobalRecordSize, "OutPutGlobalInfo", false);
        }
        return;
    }
    if (resources_.StoreContainer(index, global) > 0) {
        PackAndSend(kGlobalCommand, global, kGlobalRecordSize, "OutPutGlobalLaneInfo", false);
    }
}

void CRuledraw::WriteBackModule() {
    // This has to come before the null test, because the removal that set the flag also cleared
    // currentModule_. The flag is reset here, so the empty region is sent once.
    if (detectRegionRemoved_) {
        detectRegionRemoved_ = false;
        SendText("OutPutModuleRect", "{\"DetectRegion\" : []}");
        return;
    }
    if (currentModule_ == nullptr) {
        return;
    }
    const int32_t index = resources_.FindContainer("", 2, IntAt(currentModule_ + Module::kId));
    if (index >= 0 && resources_.StoreContainer(index, currentModule_) > 0) {
        // A single record is converted here, not the whole module table, and the size passed
        // matches that.
        PackAndSend(kModuleCommand, currentModule_, kModuleRecordSize, "OutPutModuleRect", true);
    }
}

void CRuledraw::WriteBackRule() {
    if (currentRule_ == nullptr) {
        return;
    }
    // The search uses the name in the record, so record and container have to be renamed together,
    // as UpdateRuleShape does.
    const std::string name = TextAt(currentRule_ + Rule::kName, Rule::kNameSize);
    const int32_t index = resources_.FindContainer(name, -1, 0);
    if (index < 0) {
        return;
    }
    if (StoreRule(index, currentRule_) < 0) {
        return;  // window pixels are never sent as grid values
    }
    PackAndSend(kRuleCommand, currentRule_, kRuleRecordSize, "OutPutShapeRect", true);
}

void CRuledraw::WriteBackCalibration() {
    // A removed area has no container left to be found, so its empty answer comes before the
    // search, and goes out once.
    if (calibrationAreaRemoved_) {
        calibrationAreaRemoved_ = false;
        SendText("OutPutGlobalCalibrateInfo", "{\"Area\" : []}");
        return;
    }
    const int32_t index = resources_.FindContainer("", kCalibrationContainer, 0);
    if (index < 0) {
        return;
    }
    uint8_t* global = globalRecord_.get();
    // The whole global record is emptied, not just the scene, so lanes or a main direction loaded
    // earlier are gone from it afterwards, even when storing fails below.
    std::memset(global, 0, kGlobalRecordSize);
    // Just a negative result stops here, whereas the global, module and line write-backs also stop
    // at 0.
    if (resources_.StoreContainer(index, global + Global::kScenes) < 0) {
        return;
    }
    // Scene 0 itself is converted, with the room from it to the end of the record.
    PackAndSend(kGlobalVideoCommand, global + Global::kScenes, Global::kFromScene0,
                "OutPutGlobalCalibrateInfo", true);
    Point checked[2] = {};
    int32_t count = 0;
    // The checked length is a second message, sent after the calibration text and only when its
    // points are available.
    if (resources_.GetCheckedLengthPoints(checked, &count) == 1) {
        SendText("OutPutCheckedInfo", FormatPoints("CheckedLength", checked, count));
    }
}

void CRuledraw::WriteBackLineShape(const std::string& name, int32_t containerType) {
    const int32_t index = resources_.FindContainer(name, containerType, 0);
    if (index < 0) {
        return;
    }
    // The edited line is written to the first item of the table, right after the count, whichever
    // item it was loaded from.
    uint8_t* item = lineShapeTable_.get() + 4;
    char* itemName = reinterpret_cast<char*>(item + LineShape::kName);
    std::memset(itemName, 0, LineShape::kTextSize);
    // As with the rule names, zeroing first and copying one byte less than the field keeps the
    // name closed; a longer one is cut.
    std::memcpy(itemName, name.data(), std::min<size_t>(name.size(), LineShape::kTextSize - 1));
    if (resources_.StoreContainer(index, item) > 0) {
        // The whole table is packed here, count and all items included, unlike the module and the
        // rule, which go out as single records.
        PackAndSend(kLineShapeCommand, lineShapeTable_.get(), kLineShapeTableSize, "OutPutLineInfo", true);
    }
}

}  // namespace Ruledraw
