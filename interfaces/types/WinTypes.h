#pragma once
// Platform-neutral window handles as interface sets pass them. The platform layer converts its own
// window and drawing-context handles to and from these.

using HWND = struct HWND__*;
using HDC = struct HDC__*;
