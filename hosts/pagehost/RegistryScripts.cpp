/*
 * Builds the registry keys that let COM find and start the control, and removes them again.
 * Register and Unregister each run three steps, for the application, the class and the type
 * library, inside a single Registry::Update call. The key helpers are shared by both directions,
 * so a path changed there changes for writing and deleting alike. The single steps report no
 * errors; only the outcome of the update becomes the result.
 */
#include "hosts/pagehost/RegistryScripts.h"

#include <filesystem>

#include "hosts/pagehost/PagehostIds.h"

namespace Pagehost {

using platform::com::Registry;

namespace {

std::string UnderRoot(const std::string& path) {
    return std::string(platform::com::kClassesRoot) + "\\" + path;
}

std::string InterfaceKey(const platform::com::Guid& iid) {
    return UnderRoot("Interface\\" + iid.ToString());
}

// A key written afresh: whatever was there before goes first.
void ReplaceKey(Registry& registry, const std::string& path) {
    registry.DeleteKey(path);
    registry.CreateKey(path);
}

// Ties an interface to the type library by id and version. The version must equal the one
// RegisterTypeLibrary uses in its path, which is why both take kLibraryVersion.
void RegisterInterface(Registry& registry, const platform::com::Guid& iid, const char* name) {
    const std::string key = InterfaceKey(iid);
    registry.SetValue(key, "", name);
    registry.SetValue(key + "\\TypeLib", "", LIBID_PAGEHOSTLib.ToString());
    registry.SetValue(key + "\\TypeLib", "Version", kLibraryVersion);
}

}  // namespace

std::string RegistryScripts::ClassKey() {
    return UnderRoot("CLSID\\" + CLSID_Plugin.ToString());
}
std::string RegistryScripts::ProgIdKey() {
    return UnderRoot(kProgId);
}
std::string RegistryScripts::AppIdKey() {
    return UnderRoot("AppID\\" + APPID_Pagehost.ToString());
}
// Keyed by the executable's name rather than by a guid; its AppID value leads from the program
// file to the application's entry.
std::string RegistryScripts::AppExeKey() {
    return UnderRoot(std::string("AppID\\") + kAppExeName);
}
std::string RegistryScripts::TypeLibKey() {
    return UnderRoot("TypeLib\\" + LIBID_PAGEHOSTLib.ToString());
}

void RegistryScripts::RegisterApplication(Registry& registry) {
    registry.SetValue(AppIdKey(), "", kAppName);
    registry.SetValue(AppExeKey(), "AppID", APPID_Pagehost.ToString());
}

void RegistryScripts::UnregisterApplication(Registry& registry) {
    registry.DeleteKey(AppIdKey());
    registry.DeleteKey(AppExeKey());
}

void RegistryScripts::RegisterClass(Registry& registry, const std::string& programPath) {
    // This key is written over rather than replaced, so values already there under other names
    // stay.
    const std::string progId = ProgIdKey();
    registry.SetValue(progId, "", kClassName);
    registry.SetValue(progId + "\\CLSID", "", CLSID_Plugin.ToString());
    // The version-independent program id is the versioned one, so both land in one key.
    registry.SetValue(progId + "\\CurVer", "", kProgId);

    const std::string key = ClassKey();
    // Has to precede the values below, because deleting the key later would take them away again.
    ReplaceKey(registry, key);
    registry.SetValue(key, "", kClassName);
    registry.SetValue(key + "\\ProgID", "", kProgId);
    registry.SetValue(key + "\\VersionIndependentProgID", "", kProgId);
    // These keys carry no value: their presence alone is the information, so they are created
    // rather than set.
    for (const char* empty : {"Programmable", "Control", "Insertable"}) {
        ReplaceKey(registry, key + "\\" + empty);
    }
    registry.SetValue(key + "\\LocalServer32", "", programPath);
    // A named value on the class key itself, not a subkey like its neighbours. It links the class
    // to the key written by RegisterApplication.
    registry.SetValue(key, "AppID", APPID_Pagehost.ToString());
    // Path and resource number in one string, for example "C:\host.exe, 101".
    registry.SetValue(key + "\\ToolboxBitmap32", "", programPath + ", " + std::to_string(kToolboxBitmap));
    registry.SetValue(key + "\\MiscStatus", "", "0");
    registry.SetValue(key + "\\MiscStatus\\1", "", kMiscStatus);
    registry.SetValue(key + "\\TypeLib", "", LIBID_PAGEHOSTLib.ToString());
    registry.SetValue(key + "\\Version", "", kLibraryVersion);
}

// Names only the two top keys, so it depends on DeleteKey removing what lies below them. A subkey
// added in RegisterClass under either one needs no line here.
void RegistryScripts::UnregisterClass(Registry& registry) {
    registry.DeleteKey(ProgIdKey());
    registry.DeleteKey(ClassKey());
}

void RegistryScripts::RegisterTypeLibrary(Registry& registry, const std::string& programPath) {
    // The version is a level of the path, so the entries land under TypeLib\{id}\1.0.
    const std::string version = TypeLibKey() + "\\" + kLibraryVersion;
    registry.SetValue(version, "", kLibraryName);
    registry.SetValue(version + "\\0\\win64", "", programPath);
    registry.SetValue(version + "\\FLAGS", "", "0");
    // The folder of the program: "C:\apps\host.exe" gives "C:\apps". A bare file name would give
    // an empty string.
    registry.SetValue(version + "\\HELPDIR", "", std::filesystem::path(programPath).parent_path().string());
    RegisterInterface(registry, IID_IPlugin, "IPlugin");
    RegisterInterface(registry, DIID__IPluginEvents, "_IPluginEvents");
}

void RegistryScripts::UnregisterTypeLibrary(Registry& registry) {
    // Deletes the key above the version level, and with it the library's entries for other
    // versions.
    registry.DeleteKey(TypeLibKey());
    registry.DeleteKey(InterfaceKey(IID_IPlugin));
    registry.DeleteKey(InterfaceKey(DIID__IPluginEvents));
}

platform::com::HRESULT RegistryScripts::Register(const std::string& registryFile,
                                                 const std::string& programPath) {
    const bool written = Registry::Update(registryFile, [&](Registry& registry) {
        RegisterApplication(registry);
        RegisterClass(registry, programPath);
        RegisterTypeLibrary(registry, programPath);
        // The steps return nothing, so the callback reports success each time; a failure can come
        // only from Update itself.
        return true;
    });
    return written ? platform::com::S_OK : platform::com::REGDB_E_WRITEREGDB;
}

platform::com::HRESULT RegistryScripts::Unregister(const std::string& registryFile) {
    const bool written = Registry::Update(registryFile, [](Registry& registry) {
        UnregisterApplication(registry);
        UnregisterClass(registry);
        UnregisterTypeLibrary(registry);
        return true;
    });
    return written ? platform::com::S_OK : platform::com::REGDB_E_WRITEREGDB;
}

}  // namespace Pagehost
