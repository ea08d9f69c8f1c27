#pragma once
// The calling thread's error information: an object whose call failed may leave a description of why
// (as the system's SetErrorInfo does), and the caller takes it after the failed call. A new
// description replaces an older one; taking it clears it.
#include <string>

namespace platform::com {

void SetErrorDescription(const std::u16string& description);
// False when no description was left since the last take.
bool TakeErrorDescription(std::u16string& description);

}  // namespace platform::com
