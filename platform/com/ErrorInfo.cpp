#include "platform/com/ErrorInfo.h"

#include <optional>

namespace platform::com {

namespace {

std::optional<std::u16string>& Current() {
    thread_local std::optional<std::u16string> description;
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
    Current().reset();
    return true;
}

}  // namespace platform::com
