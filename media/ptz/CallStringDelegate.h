#pragma once
// Calls a set slot that takes one integer and answers a text; "" when the slot is empty. Shared by
// the device web requests and the CGI downloads, which read the device's user name and password so.
#include <string>

namespace Avcore {

template <class Delegate>
std::string CallStringDelegate(const Delegate& slot, int argument) {
    if (slot.empty()) {
        return "";
    }
    return std::string(slot(argument));
}

}  // namespace Avcore
