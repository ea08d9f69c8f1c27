/*
 * Keeps at most one error description per thread, which setting overwrites and taking moves out.
 */
#include "platform/com/ErrorInfo.h"

#include <optional>

#include "platform/StaticTls.h"

namespace platform::com {

namespace {

std::optional<std::u16string>& Current() {
    PP_THREAD_LOCAL std::optional<std::u16string> description;
    return description;
}

}  // namespace

void SetErrorDescription(const std::u16string& description) {
    Current() = description;
}

bool TakeErrorDescription(std::u16string& description) {
    if (!Current()) {
        return false;
    }
    description = std::move(*Current());
    // Moving the string out leaves the optional engaged, so without this the next take would
    // succeed again.
    Current().reset();
    return true;
}

}  // namespace platform::com
