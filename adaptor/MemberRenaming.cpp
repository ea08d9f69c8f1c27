/*
 * Renames at most one member of a JSON object, with the text form parsing, calling the object form
 * and writing the result.
 */
#include "adaptor/MemberRenaming.h"

#include "framework/JsonText.h"

namespace Tilebridge {

bool RenameFirstMember(Json::Value& object, const RenameTable& table) {
    if (!object.isObject()) {
        return false;
    }
    for (const MemberRename& entry : table) {
        if (entry.from.empty() || entry.to.empty() || !object.isMember(entry.from)) {
            continue;
        }
        // An entry such as {"Polygon", "Polygon"} ends the search here, so later entries cannot
        // rename something else.
        if (entry.from == entry.to) {
            return true;
        }
        if (object.isMember(entry.to)) {
            continue;
        }
        Json::Value moved;
        object.removeMember(entry.from, &moved);
        object[entry.to] = std::move(moved);
        return true;
    }
    return false;
}

std::string RenameFirstMember(const std::string& text, const RenameTable& table) {
    Json::Value object;
    if (text.empty() || !Foundation::ParseJson(text, object) || !object.isObject()) {
        return text;
    }
    // The copy tells a real rename from a member kept under its own name, where the original text
    // is returned.
    const Json::Value before = object;
    if (!RenameFirstMember(object, table) || object == before) {
        return text;
    }
    return Foundation::WriteStyledJson(object);
}

}  // namespace Tilebridge
