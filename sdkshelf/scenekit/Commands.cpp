/*
 * Turns JSON texts into fixed binary records and back, with one command name for each kind of
 * record. A table pairs a name with its decoder, its encoder and the byte sizes they need. A parse
 * finds the command, reads the JSON, lets the decoder fill a zeroed scratch buffer and copies that
 * to the caller only once all of it has succeeded. A packet runs the encoder on the caller's
 * record and copies the text out only if it fits whole. Decoders and encoders lean on layouts and
 * the record codec, and add the wrapping, counts and key choices that a layout cannot express.
 */
#include "sdkshelf/scenekit/Commands.h"

#include <json/json.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sdkshelf/scenekit/RecordCodec.h"
#include "sdkshelf/scenekit/RecordLayouts.h"
#include "sdkshelf/scenekit/ScenekitApi.h"

namespace Scenekit {
namespace {

namespace Api = ScenekitApi;
namespace G = ScenekitApi::Global;

using Decoder = bool (*)(const Json::Value& root, uint8_t* record, int& items);
using Encoder = Json::Value (*)(const uint8_t* record);

// The two sizes differ where a parse fills a whole table or global record but a packet is handed a
// single item: for rules, parseSize covers the table and packetSize one rule. An encoder must read
// no further than packetSize, as that is all PacketCommand checks.
struct Command {
    const char* name;
    int parseSize;   // the bytes a parse fills
    int packetSize;  // the bytes a packet reads
    Decoder decode;
    Encoder encode;
};

// A list of items, or one item given alone.
std::vector<Json::Value> ItemsOf(const Json::Value& root) {
    std::vector<Json::Value> items;
    if (root.isArray()) {
        for (const Json::Value& item : root) {
            items.push_back(item);
        }
    } else if (root.isObject()) {
        items.push_back(root);
    }
    return items;
}

// The header is decoded first because the part is chosen by the type name just written into the
// record. A type without a known part still succeeds, with only its header fields filled.
bool DecodeRule(const Json::Value& object, uint8_t* record) {
    if (!object.isObject() || !DecodeRecord(object, RuleHeaderLayout(), record)) {
        return false;
    }
    const RulePart* part = FindRulePart(ReadText(record + Api::Rule::kTypeName, Api::Rule::kTypeNameSize));
    return part == nullptr || DecodeRecord(object, *part->fields, record + part->partOffset);
}

// Picks the part by the type name in the record's own bytes, so the pointer must be at the rule
// itself, not at the table's count. Both layouts write into one flat object.
Json::Value EncodeRule(const uint8_t* record) {
    Json::Value object(Json::objectValue);
    EncodeRecord(record, RuleHeaderLayout(), object);
    const RulePart* part = FindRulePart(ReadText(record + Api::Rule::kTypeName, Api::Rule::kTypeNameSize));
    if (part != nullptr) {
        EncodeRecord(record + part->partOffset, *part->fields, object);
    }
    return object;
}

// A table: int32 count, one unused int32, then the records.
bool DecodeTable(const Json::Value& root, uint8_t* table, int room, int recordSize,
                 bool (*decodeItem)(const Json::Value&, uint8_t*), int& items) {
    const std::vector<Json::Value> list = ItemsOf(root);
    // ItemsOf gives an empty list for a scalar or null, which would pass for an empty table. An
    // empty array is accepted and gives count 0.
    if (!root.isArray() && !root.isObject()) {
        return false;
    }
    if (list.size() > static_cast<size_t>(room)) {
        return false;
    }
    // Records start after 8 header bytes, so the item with index 2 lies at 8 + 2 * recordSize. One
    // bad item fails the whole table.
    for (size_t i = 0; i < list.size(); ++i) {
        if (!decodeItem(list[i], table + 8 + recordSize * static_cast<int>(i))) {
            return false;
        }
    }
    WriteInt32(table, static_cast<int32_t>(list.size()));
    items = static_cast<int>(list.size());
    return true;
}

bool DecodeRules(const Json::Value& root, uint8_t* table, int& items) {
    return DecodeTable(root, table, Api::kRuleRoom, Api::kRuleRecordSize, DecodeRule, items);
}

bool DecodeModule(const Json::Value& object, uint8_t* record) {
    return object.isObject() && DecodeRecord(object, ModuleLayout(), record);
}

bool DecodeModules(const Json::Value& root, uint8_t* table, int& items) {
    return DecodeTable(root, table, Api::kModuleRoom, Api::kModuleRecordSize, DecodeModule, items);
}

Json::Value EncodeModule(const uint8_t* record) {
    Json::Value object(Json::objectValue);
    EncodeRecord(record, ModuleLayout(), object);
    return object;
}

// "VideoAnalyseGlobal" is the configuration with a main direction.
bool DecodeGlobal(const Json::Value& root, uint8_t* record, int& items) {
    // The codec skips absent members without complaint, so the one that marks this configuration
    // has to be demanded here.
    if (!root.isObject() || !root.isMember("MainDirection")) {
        return false;
    }
    items = 1;
    return DecodeRecord(root, GlobalLayout(), record);
}

Json::Value EncodeGlobal(const uint8_t* record) {
    Json::Value object(Json::objectValue);
    EncodeRecord(record, GlobalLayout(), object);
    return object;
}

// The calibration scenes with their stereo-vision entries, or one scene given alone (as its
// write-back gives it).
bool DecodeGlobalVideo(const Json::Value& root, uint8_t* record, int& items) {
    if (!root.isObject()) {
        return false;
    }
    if (root.isMember("CalibrateScene")) {
        if (!DecodeRecord(root, GlobalVideoLayout(), record)) {
            return false;
        }
        // DecodeRecord has just stored the array's length here, after checking it against the
        // room.
        items = ReadInt32(record + G::kSceneCount);
        return true;
    }
    // A lone scene is decoded straight into slot 0. SceneLayout does not cover the scene count, so
    // it is set to 1 by hand afterwards.
    if (!root.isMember("Area") || !DecodeRecord(root, SceneLayout(), record + G::kScenes)) {
        return false;
    }
    WriteInt32(record + G::kSceneCount, 1);
    items = 1;
    return true;
}

// Scene 0 itself: the write-back hands over the scene's address, not the record's.
Json::Value EncodeScene(const uint8_t* scene) {
    Json::Value object(Json::objectValue);
    EncodeRecord(scene, SceneLayout(), object);
    return object;
}

// Everything; lanes given as detect lines ("TrafficLine") are lanes too.
bool DecodeGlobalAll(const Json::Value& root, uint8_t* record, int& items) {
    if (!root.isObject()) {
        return false;
    }
    // Works on a copy because root is const. The layout knows only TrafficLane, so TrafficLine
    // would otherwise be ignored; when both are given, TrafficLane wins.
    Json::Value all = root;
    if (!all.isMember("TrafficLane") && all.isMember("TrafficLine")) {
        all["TrafficLane"] = all["TrafficLine"];
    }
    items = 1;
    return DecodeRecord(all, GlobalAllLayout(), record);
}

Json::Value EncodeGlobalAll(const uint8_t* record) {
    Json::Value object(Json::objectValue);
    EncodeRecord(record, GlobalAllLayout(), object);
    return object;
}

// The count fills the first four bytes and the items start at offset 4, unlike the 8-byte header
// that DecodeTable assumes.
const RecordLayout& LineShapeTableLayout() {
    static const RecordLayout layout = {RecordField{"LineShape", FieldKind::RecordArray, 4, 0,
                                                    Api::kLineShapeRoom, Api::kLineShapeItemSize,
                                                    &LineShapeItemLayout()}};
    return layout;
}

bool DecodeLineShapes(const Json::Value& root, uint8_t* table, int& items) {
    // A bare array is wrapped as the LineShape member, so that both accepted forms go through one
    // layout.
    Json::Value wrapped(Json::objectValue);
    if (root.isArray()) {
        wrapped["LineShape"] = root;
    } else if (root.isObject() && root.isMember("LineShape")) {
        wrapped = root;
    } else {
        return false;
    }
    if (!DecodeRecord(wrapped, LineShapeTableLayout(), table)) {
        return false;
    }
    items = ReadInt32(table);
    return true;
}

Json::Value EncodeLineShapes(const uint8_t* table) {
    Json::Value object(Json::objectValue);
    EncodeRecord(table, LineShapeTableLayout(), object);
    return object;
}

// The words a rectangle record is given under, in the order they are looked for; the double
// filter holds both rectangles as four points.
struct RectangleWord {
    const char* word;
    // The most points accepted under the word: a RuleRect with three points is refused.
    int points;
};
constexpr RectangleWord kRectangleWords[] = {
    {"RuleRect", 2}, {"PixelCount", 2}, {"DFilter", 4}, {"FaceDetectRect", 2}, {"ObjectRect", 2}};

bool DecodeRectangle(const Json::Value& root, uint8_t* record, int& items) {
    if (!root.isObject()) {
        return false;
    }
    static const RecordLayout name = {
        RecordField{"Name", FieldKind::Text, Api::Rectangle::kName, -1, Api::Rectangle::kNameSize}};
    // The first word found decides, even if its value then fails to decode. A text with both
    // RuleRect and DFilter is read as RuleRect.
    for (const RectangleWord& word : kRectangleWords) {
        if (!root.isMember(word.word)) {
            continue;
        }
        // The record keeps the corners without a count: decode them as a polygon elsewhere first.
        uint8_t polygon[4 + 8 * 4] = {};
        // The count goes to offset 0 and the points follow from 4, so four points fill exactly the
        // 4 + 8 * 4 = 36 bytes. Not static, because key and room change with the word.
        const RecordLayout corners = {RecordField{word.word, FieldKind::Polygon, 4, 0, word.points}};
        if (!DecodeRecord(root, corners, polygon) || !DecodeRecord(root, name, record)) {
            return false;
        }
        // Copies the 32 bytes of points without the count. Points that were not given are copied
        // as zeros.
        std::memcpy(record + Api::Rectangle::kFirst, polygon + 4, sizeof(polygon) - 4);
        items = ReadInt32(polygon);
        return true;
    }
    return false;
}

Json::Value EncodeRectangle(const uint8_t* record) {
    // With no count in the record, a nonzero byte among the second rectangle's 16 means four
    // points under DFilter; otherwise two points go out under RuleRect. A record parsed from
    // PixelCount therefore comes back as RuleRect.
    bool secondUsed = false;
    for (int i = 0; i < 16; ++i) {
        secondUsed = secondUsed || record[Api::Rectangle::kSecond + i] != 0;
    }
    const int points = secondUsed ? 4 : 2;
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < points; ++i) {
        Json::Value point(Json::arrayValue);
        point.append(ReadInt32(record + 8 * i));
        point.append(ReadInt32(record + 8 * i + 4));
        list.append(point);
    }
    Json::Value object(Json::objectValue);
    object[secondUsed ? "DFilter" : "RuleRect"] = list;
    object["Name"] = ReadText(record + Api::Rectangle::kName, Api::Rectangle::kNameSize);
    return object;
}

const RecordLayout& ObjectSizeLayout() {
    static const RecordLayout layout = {RecordField{"MaxRect", FieldKind::Point, Api::ObjectSize::kMaxWidth},
                                        RecordField{"MinRect", FieldKind::Point, Api::ObjectSize::kMinWidth}};
    return layout;
}

bool DecodeObjectSize(const Json::Value& root, uint8_t* record, int& items) {
    // Either rectangle is enough; the one left out stays [0, 0].
    if (!root.isObject() || (!root.isMember("MaxRect") && !root.isMember("MinRect"))) {
        return false;
    }
    items = 1;
    return DecodeRecord(root, ObjectSizeLayout(), record);
}

Json::Value EncodeObjectSize(const uint8_t* record) {
    Json::Value object(Json::objectValue);
    EncodeRecord(record, ObjectSizeLayout(), object);
    return object;
}

// ParseCommand allocates exactly parseSize bytes for the decoder, so that size must reach past the
// furthest offset the decoder writes.
constexpr Command kCommands[] = {
    {Api::kRuleCommand, Api::kRuleTableSize, Api::kRuleRecordSize, DecodeRules, EncodeRule},
    {Api::kModuleCommand, Api::kModuleTableSize, Api::kModuleRecordSize, DecodeModules, EncodeModule},
    {Api::kGlobalCommand, Api::kGlobalRecordSize, Api::kGlobalRecordSize, DecodeGlobal, EncodeGlobal},
    {Api::kGlobalVideoCommand, Api::kGlobalRecordSize, Api::kSceneSize, DecodeGlobalVideo, EncodeScene},
    {Api::kGlobalAllCommand, Api::kGlobalRecordSize, Api::kGlobalRecordSize, DecodeGlobalAll,
     EncodeGlobalAll},
    {Api::kLineShapeCommand, Api::kLineShapeTableSize, Api::kLineShapeTableSize, DecodeLineShapes,
     EncodeLineShapes},
    {Api::kRuleRectCommand, Api::kRectangleRecordSize, Api::kRectangleRecordSize, DecodeRectangle,
     EncodeRectangle},
    {Api::kObjectSizeCommand, Api::kObjectSizeRecordSize, Api::kObjectSizeRecordSize, DecodeObjectSize,
     EncodeObjectSize},
};

// The match is exact and case-sensitive. A null name gives the same result as an unknown one, so
// callers need a single check.
const Command* FindCommand(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(command.name, name) == 0) {
            return &command;
        }
    }
    return nullptr;
}

// The reader returns false on a syntax error but throws when the nesting is too deep, hence both
// ways out. The root may be of any JSON type; the decoders check that.
bool ReadJson(const char* text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text, text + std::strlen(text), &root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

std::string WriteJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // Empty indentation makes jsoncpp write the whole text on one line without padding.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace

int ParseCommand(const char* commandName, const char* json, void* record, int recordSize, int* extra) {
    const Command* command = FindCommand(commandName);
    if (command == nullptr || json == nullptr || record == nullptr || recordSize < command->parseSize) {
        return 0;
    }
    Json::Value root;
    if (!ReadJson(json, root)) {
        return 0;
    }
    // Zeroed because the codec leaves the bytes of absent members alone, and those must read as 0.
    std::vector<uint8_t> filled(static_cast<size_t>(command->parseSize), 0);
    int items = 0;
    // jsoncpp reports misuse of a value by throwing, and the exported C functions that call this
    // must not let an exception out.
    try {
        if (!command->decode(root, filled.data(), items)) {
            return 0;
        }
    } catch (const std::exception&) {
        return 0;
    }
    // Replaces all parseSize bytes, so a field missing from the JSON is cleared in the caller's
    // record, not kept. Bytes beyond parseSize stay as they were.
    std::memcpy(record, filled.data(), filled.size());
    if (extra != nullptr) {
        *extra = items;
    }
    return 1;
}

int PacketCommand(const char* commandName, const void* record, int recordSize, char* jsonOut,
                  int jsonOutSize) {
    const Command* command = FindCommand(commandName);
    if (command == nullptr || record == nullptr || jsonOut == nullptr || recordSize < command->packetSize) {
        return 0;
    }
    std::string text;
    try {
        text = WriteJson(command->encode(static_cast<const uint8_t*>(record)));
    } catch (const std::exception&) {
        return 0;
    }
    // The sign is tested first because a negative size cast to size_t would become huge. The added
    // byte is the NUL: a text of 20 characters needs a jsonOutSize of at least 21.
    if (jsonOutSize <= 0 || text.size() + 1 > static_cast<size_t>(jsonOutSize)) {
        return 0;
    }
    std::memcpy(jsonOut, text.c_str(), text.size() + 1);
    return 1;
}

}  // namespace Scenekit
