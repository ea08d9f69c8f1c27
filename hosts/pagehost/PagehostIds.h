#pragma once
// The fixed identifiers and names of the page host: they must agree between the class object, the
// registration keys and the type library entries.
#include "platform/com/Guid.h"

namespace Pagehost {

using platform::com::Guid;

inline constexpr Guid CLSID_Plugin{
    0xD3578873, 0x550F, 0x4EEE, {0x87, 0xBA, 0x00, 0x66, 0xBB, 0xA9, 0x0F, 0xE8}};
inline constexpr Guid APPID_Pagehost{
    0xA29E0FC7, 0x89F2, 0x44F2, {0xB8, 0x4A, 0x0D, 0x43, 0x1B, 0xA7, 0xDB, 0xD4}};
inline constexpr Guid LIBID_PAGEHOSTLib{
    0x85F4250B, 0xCC62, 0x4612, {0x88, 0x02, 0x2C, 0xE8, 0x44, 0xA5, 0xD1, 0x36}};
inline constexpr Guid IID_IPlugin{
    0x75C3B6B0, 0x7427, 0x485C, {0x8E, 0xB3, 0xC9, 0xDA, 0x75, 0xBB, 0x3B, 0x31}};
inline constexpr Guid DIID__IPluginEvents{
    0x93F509C9, 0x8D89, 0x426A, {0x8A, 0xCE, 0xE9, 0x42, 0x4B, 0x26, 0xD4, 0xC9}};
// The script dispatch object's own interface id.
inline constexpr Guid IID_DispProvider{
    0xAD5B8D03, 0x776D, 0x4341, {0xB4, 0xE8, 0xD7, 0x66, 0xF6, 0x8E, 0x51, 0x2D}};

inline constexpr const char* kAppName = "Pagehost289.7.7.1";
inline constexpr const char* kAppExeName = "Pagehost289.7.7.1.EXE";
inline constexpr const char* kProgId = "Pagehost.Plugin.289.7.7.1";
inline constexpr const char* kClassName = "Plugin Class";
inline constexpr const char* kLibraryName = "Pagehost 1.0 Type Library";
inline constexpr const char* kLibraryVersion = "1.0";
inline constexpr const char* kMiscStatus = "131473";
inline constexpr int kToolboxBitmap = 101;

}  // namespace Pagehost
