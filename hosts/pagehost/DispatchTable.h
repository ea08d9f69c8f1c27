#pragma once
// The names a script may call on the control's dispatch object, each with its dispatch id. Ids
// count up from 1 and are never given out twice, even after the table is emptied.
#include <string>
#include <vector>

#include "framework/FastDelegate.h"
#include "platform/com/DispParams.h"
#include "platform/com/Variant.h"

namespace Pagehost {

using DirectHandler =
    fastdelegate::FastDelegate2<platform::com::DispParams*, platform::com::Variant*, platform::com::HRESULT>;

struct DispatchEntry {
    std::u16string wideName;
    platform::com::DispId id = 0;
    std::string name;
    // Served by the handler instead of a page method.
    bool direct = false;
    DirectHandler handler;
};

class DispatchTable {
  public:
    // Longest name an entry holds.
    static constexpr std::size_t kMaxNameLength = 255;

    // The new entry's id; 0 (no entry) for an empty name, one longer than the limit, or one with a
    // byte outside ASCII.
    platform::com::DispId Add(const std::string& name, bool direct = false, DirectHandler handler = {});
    bool Contains(const std::string& name) const;
    // The id of the entry whose name equals `name` without regard to case; 0 when none does.
    platform::com::DispId Find(const std::u16string& name) const;
    // A copy, so that a call may change the table; nothing when the id has no entry.
    bool Get(platform::com::DispId id, DispatchEntry& entry) const;
    void Clear() { entries_.clear(); }
    std::size_t Size() const { return entries_.size(); }

  private:
    std::vector<DispatchEntry> entries_;
    platform::com::DispId lastId_ = 0;
};

}  // namespace Pagehost
