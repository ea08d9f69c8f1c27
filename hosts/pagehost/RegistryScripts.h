#pragma once
// What registration writes under the classes root for the application, the control class and the
// type library, and what unregistration takes away. The roots "AppID", "CLSID", "TypeLib" and
// "Interface" are shared with every other program and are never removed.
#include <string>

#include "platform/com/ComTypes.h"
#include "platform/com/Registry.h"

namespace Pagehost {

class RegistryScripts {
  public:
    static void RegisterApplication(platform::com::Registry& registry);
    static void UnregisterApplication(platform::com::Registry& registry);
    // `programPath` is the program's full path, the class's local server.
    static void RegisterClass(platform::com::Registry& registry, const std::string& programPath);
    static void UnregisterClass(platform::com::Registry& registry);
    static void RegisterTypeLibrary(platform::com::Registry& registry, const std::string& programPath);
    static void UnregisterTypeLibrary(platform::com::Registry& registry);

    // The whole registration or unregistration as one change of the registry file: S_OK, or
    // REGDB_E_WRITEREGDB when the file cannot be read or written.
    static platform::com::HRESULT Register(const std::string& registryFile, const std::string& programPath);
    static platform::com::HRESULT Unregister(const std::string& registryFile);

    // Key paths, for callers that look the entries up.
    static std::string ClassKey();
    static std::string ProgIdKey();
    static std::string AppIdKey();
    static std::string AppExeKey();
    static std::string TypeLibKey();
};

}  // namespace Pagehost
