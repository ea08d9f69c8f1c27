/*
 * Keeps script names in a list that is searched from the front. Add stores each name twice, as
 * given for calls by name and widened for the lookups that scripts make.
 */
#include "hosts/pagehost/DispatchTable.h"

namespace Pagehost {

namespace {

// Folds A to Z only, independent of the locale; that is enough because Add refuses names outside
// ASCII.
char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

platform::com::DispId DispatchTable::Add(const std::string& name, bool direct, DirectHandler handler) {
    if (name.empty() || name.size() > kMaxNameLength) {
        return 0;
    }
    // Checked and widened before an id is taken, so a refused name uses none up.
    std::u16string wide;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            return 0;
        }
        wide += static_cast<char16_t>(byte);
    }
    DispatchEntry entry;
    entry.wideName = std::move(wide);
    entry.id = ++lastId_;
    entry.name = name;
    entry.direct = direct;
    entry.handler = handler;
    entries_.push_back(std::move(entry));
    return lastId_;
}

// Unlike Find, this compares case exactly: with "Play" in the table, "play" is not contained but
// is found.
bool DispatchTable::Contains(const std::string& name) const {
    for (const DispatchEntry& entry : entries_) {
        if (entry.name == name) {
            return true;
        }
    }
    return false;
}

// Of several matching entries the earliest wins.
platform::com::DispId DispatchTable::Find(const std::u16string& name) const {
    for (const DispatchEntry& entry : entries_) {
        if (SameName(entry.wideName, name)) {
            return entry.id;
        }
    }
    return 0;
}

bool DispatchTable::Get(platform::com::DispId id, DispatchEntry& entry) const {
    for (const DispatchEntry& candidate : entries_) {
        if (candidate.id == id) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace Pagehost
