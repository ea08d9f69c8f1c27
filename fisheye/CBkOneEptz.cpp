#include "fisheye/CBkOneEptz.h"

#include "fisheye/CFisheyeModeFactory.h"
#include "fisheye/SavedLayout.h"

namespace Fisheye {

FISHEYE_REGISTER_MODE("BkOneEptz", CBkOneEptz);

bool CBkOneEptz::SaveLayout(SavedLayout* saved) {
    if (saved == nullptr) {
        return false;
    }
    const std::array<int, 4> position = GetEptzRect(0);
    return saved->SetPosition(0, position.data());
}

// Window 0's position goes in without its valid flag, as the library takes it for this layout.
bool CBkOneEptz::RestoreLayout(const SavedLayout* saved, EptzTable* table, bool /*second*/) {
    if (saved == nullptr || table == nullptr) {
        return false;
    }
    table->values.originalValue = saved->value;
    table->values.valid = 1;
    const auto found = saved->positions.find(0);
    if (found != saved->positions.end()) {
        for (int i = 0; i < 4; ++i) {
            table->windows[0].position[i] = found->second[i];
        }
    }
    return true;
}

}  // namespace Fisheye
