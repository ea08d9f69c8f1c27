/*
 * Saves and finds layouts by a linear scan over node, mode name and key; the list owns the entries
 * and lends out plain pointers.
 */
#include "fisheye/SavedLayout.h"

namespace Fisheye {

bool SavedLayout::SetPosition(int index, const int* position) {
    if (position == nullptr) {
        return false;
    }
    positions[index] = {position[0], position[1], position[2], position[3]};
    return true;
}

SavedLayout* SavedLayoutList::Find(int node, const std::string& name, int key) {
    for (auto& layout : layouts_) {
        if (layout->nodeIndex == node && layout->modeName == name && layout->key == key) {
            return layout.get();
        }
    }
    return nullptr;
}

SavedLayout* SavedLayoutList::Add(std::unique_ptr<SavedLayout> layout) {
    layouts_.push_back(std::move(layout));
    // Growth of the vector moves the unique_ptrs, not the layouts, so earlier pointers stay valid
    // until Clear.
    return layouts_.back().get();
}

}  // namespace Fisheye
