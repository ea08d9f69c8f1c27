/*
 * Turns JSON text into the timed target reports of a script. The text is parsed whole, then the
 * steps are taken from a bare array or from an object's "steps" member, and ReadStep fills a fresh
 * TargetStep from each. Numbers and events of the wrong type fall back to defaults, while a step
 * that is no object, or whose box has under four entries, fails the script and empties the result.
 */
#include "sdkshelf/sketchlay/TargetScript.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

namespace Sketchlay {

namespace {

// An integer is passed on as it stands; an unknown word or a missing event counts as an
// appearance.
int EventOf(const Json::Value& value) {
    if (value.isInt()) {
        return value.asInt();
    }
    const std::string name = value.isString() ? value.asString() : "";
    if (name == "move") {
        return SketchlayApi::kTargetMove;
    }
    if (name == "disappear") {
        return SketchlayApi::kTargetDisappear;
    }
    return SketchlayApi::kTargetAppear;
}

int IntOf(const Json::Value& step, const char* key) {
    const Json::Value& value = step[key];
    return value.isInt() ? value.asInt() : 0;
}

// Clamped before the narrowing cast, which would wrap: 40000 becomes 32767, not -25536.
int16_t Coordinate(const Json::Value& value) {
    const int number = value.isInt() ? value.asInt() : 0;
    return static_cast<int16_t>(std::clamp(number, -32768, 32767));
}

bool ReadStep(const Json::Value& item, TargetStep& step) {
    if (!item.isObject()) {
        return false;
    }
    step.afterMs = std::max(0, IntOf(item, "after"));
    step.event = EventOf(item["event"]);
    step.objectId = IntOf(item, "object");
    step.subId = IntOf(item, "sub");
    step.objectClass = IntOf(item, "class");
    const Json::Value& box = item["box"];
    step.hasBox = box.isArray();
    if (step.hasBox) {
        if (box.size() < 4) {
            return false;
        }
        step.box = {Coordinate(box[0]), Coordinate(box[1]), Coordinate(box[2]), Coordinate(box[3])};
    }
    const Json::Value& valid = item["valid"];
    // Without a stated "valid", the flag follows whether a box was given.
    step.boxValid = valid.isBool() ? valid.asBool() : step.hasBox;
    return true;
}

}  // namespace

bool ParseTargetScript(const std::string& text, TargetScript& script) {
    script = TargetScript();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        return false;
    }
    const Json::Value& steps = root.isObject() ? root["steps"] : root;
    if (!steps.isArray()) {
        return false;
    }
    // The object test comes first because jsoncpp refuses a lookup by name on an array.
    script.repeat = root.isObject() && root["repeat"].isBool() && root["repeat"].asBool();
    for (const Json::Value& item : steps) {
        TargetStep step;
        if (!ReadStep(item, step)) {
            script = TargetScript();
            return false;
        }
        script.steps.push_back(step);
    }
    return true;
}

}  // namespace Sketchlay
