#pragma once
// The library's per-thread error code; 0 on a thread that never set one.

namespace General::Infra {

void setLastError(int code);
int getLastError();

// Set when the local clock cannot be set.
constexpr int kErrorSetTimeFailed = 0x1000000E;

}  // namespace General::Infra
