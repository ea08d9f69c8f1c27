#pragma once
// Shape data and configurations pass between the older page interface and the rule shape editor
// under different member names. A renaming table is tried in its order: the first entry whose
// name is a member of the JSON object renames that member, and nothing else changes. Only whole
// member names are compared, never parts of texts or values; an entry with an empty name (one not
// remembered yet) is skipped.
#include <json/json.h>

#include <string>
#include <vector>

namespace Tilebridge {

struct MemberRename {
    std::string from;
    std::string to;
};
using RenameTable = std::vector<MemberRename>;

// True when an entry applied (also one that renames a member to its own name). A member whose new
// name is taken already by another member keeps its name: that entry does not apply.
bool RenameFirstMember(Json::Value& object, const RenameTable& table);

// The same on a JSON text: a text that does not parse as an object, or where no entry renames a
// member, comes back as it was; otherwise the renamed object as indented text.
std::string RenameFirstMember(const std::string& text, const RenameTable& table);

}  // namespace Tilebridge
