/*
 * Turns a JSON description of windows into windows made by Windows::createForeign. Both
 * loadFromEnvironment and loadFile lead to loadJson, which parses the text, checks the whole tree
 * with checkWindow and only then builds it with makeWindow. A description with a mistake therefore
 * makes no window and leaves the screen size alone. The two walks belong together: makeWindow
 * converts values without testing them, so a new field needs its check in checkWindow as well.
 */
#include "platform/ForeignWindows.h"

#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Windows.h"

namespace platform {
namespace {

// Checks a window and, by recursion, its children, stopping at the first problem. The object test
// comes first because looking up a member by name is an error on other kinds of value. A missing
// member reads as null, so a window without "class" fails the text test.
bool checkWindow(const Json::Value& window, std::string& error) {
    if (!window.isObject()) {
        error = "a window must be an object";
        return false;
    }
    if (!window["class"].isString()) {
        error = "a window needs a \"class\" text";
        return false;
    }
    for (const char* text : {"title", "process"}) {
        if (window.isMember(text) && !window[text].isString()) {
            error = std::string("\"") + text + "\" must be a text";
            return false;
        }
    }
    for (const char* flag : {"visible", "popup", "disabled"}) {
        if (window.isMember(flag) && !window[flag].isBool()) {
            error = std::string("\"") + flag + "\" must be true or false";
            return false;
        }
    }
    const Json::Value& rect = window["rect"];
    if (window.isMember("rect")) {
        if (!rect.isArray() || rect.size() != 4) {
            error = "\"rect\" must be [left, top, right, bottom]";
            return false;
        }
        for (const auto& side : rect) {
            // isInt also refuses numbers outside the range of int, which asInt could not convert
            // later.
            if (!side.isInt()) {
                error = "\"rect\" must hold integers";
                return false;
            }
        }
    }
    const Json::Value& children = window["children"];
    if (window.isMember("children") && !children.isArray()) {
        error = "\"children\" must be an array";
        return false;
    }
    for (const auto& child : children) {
        if (!checkWindow(child, error)) {
            return false;
        }
    }
    return true;
}

// Returns how many windows were made, counting this one and its descendants: a window with two
// childless children gives 3. If the window itself cannot be made, its children are left out and
// the result is 0.
int makeWindow(const Json::Value& window, HWND parent, const std::string& inheritedProcess) {
    ForeignWindowSpec spec;
    spec.className = window["class"].asString();
    spec.title = window.get("title", "").asString();
    // A window that names no process takes its parent's, so a name given at the top reaches down
    // until a descendant gives its own.
    spec.processName = window.get("process", inheritedProcess).asString();
    spec.style = (window.get("visible", true).asBool() ? WS_VISIBLE : 0u) |
                 (window.get("popup", false).asBool() ? WS_POPUP : 0u) |
                 (window.get("disabled", false).asBool() ? WS_DISABLED : 0u);
    if (window.isMember("rect")) {
        const Json::Value& r = window["rect"];
        spec.rect = Rect{r[0].asInt(), r[1].asInt(), r[2].asInt(), r[3].asInt()};
    }
    spec.parent = parent;
    HWND made = Windows::createForeign(spec);
    if (made == nullptr) {
        return 0;
    }
    int count = 1;
    // Children are listed top first; each new child goes on top, so make them from the bottom.
    const Json::Value& children = window["children"];
    // The size is unsigned; as an int, an empty or missing list starts at -1 and the loop does not
    // run.
    for (int i = static_cast<int>(children.size()) - 1; i >= 0; --i) {
        count += makeWindow(children[i], made, spec.processName);
    }
    return count;
}

}  // namespace

int ForeignWindows::loadJson(const std::string& text, std::string* error) {
    std::string problem;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::istringstream input(text);
    // The JSON library reports some failures by throwing, such as nesting beyond its depth limit.
    try {
        if (!Json::parseFromStream(builder, input, &root, &problem)) {
            // Later steps take an empty `problem` for success, so a failed parse must leave some
            // text in it.
            problem = problem.empty() ? "not JSON" : problem;
        }
    } catch (const std::exception& failure) {
        problem = failure.what();
    }
    // An object without "windows" gives null here, which the array test below refuses.
    Json::Value windows = root.isObject() ? root["windows"] : root;
    if (problem.empty() && !windows.isArray()) {
        problem = "expected an array of windows";
    }
    const Json::Value screen = root.isObject() ? root["screen"] : Json::Value();
    if (problem.empty() && !screen.isNull() &&
        (!screen.isArray() || screen.size() != 2 || !screen[0].isInt() || !screen[1].isInt())) {
        problem = "\"screen\" must be [width, height]";
    }
    for (const auto& window : windows) {
        // Testing `problem` first keeps the earliest message and leaves unsuitable values
        // unchecked.
        if (!problem.empty() || !checkWindow(window, problem)) {
            break;
        }
    }
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = problem;
        }
        return -1;
    }
    if (!screen.isNull()) {
        Windows::setScreenSize(screen[0].asInt(), screen[1].asInt());
    }
    int count = 0;
    // Made from the last to the first, the same order as children in makeWindow.
    for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i) {
        count += makeWindow(windows[i], nullptr, "");
    }
    return count;
}

int ForeignWindows::loadFile(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error != nullptr) {
            *error = "cannot read " + path;
        }
        return -1;
    }
    std::ostringstream text;
    // An empty file gives an empty text, which loadJson reports as a parse failure.
    text << file.rdbuf();
    return loadJson(text.str(), error);
}

int ForeignWindows::loadFromEnvironment() {
    const char* path = std::getenv("PP_FOREIGN_WINDOWS");
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    // No error text is asked for, so a failed load shows only as -1.
    return loadFile(path);
}

}  // namespace platform
