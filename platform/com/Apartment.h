#pragma once
// The object library's per-thread initialisation: a thread initialises it before it creates or calls
// objects of an automation program, and uninitialises it as often when done.
#include "platform/com/ComTypes.h"

namespace platform::com {

constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

// S_OK on the thread's first call, S_FALSE on further ones (each still needs its uninitialise).
HRESULT OleInitialize();
void OleUninitialize();
bool IsOleInitialized();

}  // namespace platform::com
