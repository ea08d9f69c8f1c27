#pragma once
// The spreadsheet program reached by automation. It is installed under the program identifiers
// "Excel.Application" and "ET.Application": each has its class id under HKEY_CLASSES_ROOT in the
// program's registry view and a class object in the process's class table, and both serve the same
// workbook engine. Objects answer late-bound calls by dispatch id only. Tests uninstall a program,
// make chosen calls fail, and see how many applications are running.
#include <string>

#include "platform/com/ComTypes.h"
#include "platform/com/IDispatch.h"

namespace platform::sheets {

inline constexpr const char* kSpreadsheetProgId = "Excel.Application";
inline constexpr const char* kOtherSpreadsheetProgId = "ET.Application";

class SpreadsheetProgram {
  public:
    // Registers the program under its identifier (one of the two above); true when it is registered.
    static bool Install(const std::string& progId);
    // Removes the identifier's registry key and revokes its class object; false when not installed.
    static bool Uninstall(const std::string& progId);
    static bool IsInstalled(const std::string& progId);
    // Creates the application object of the class the identifier names, as the system's activation
    // does: identifier -> class id (registry) -> class object. REGDB_E_CLASSNOTREG when unknown,
    // CO_E_NOTINITIALIZED on a thread that has not initialised the object library.
    static com::HRESULT CreateByProgId(const std::string& progId, com::IDispatch** application);

    // The next `count` calls of member `member` (on any object) fail with E_FAIL, after `skip`
    // calls of it have succeeded.
    static void FailCalls(com::DispId member, int count = 1, int skip = 0);
    // Applications created and neither quit nor fully released.
    static int RunningApplications();
    // The identifier of the program that made the last application.
    static std::string LastStartedProgId();
    // Both programs installed, no failures planned.
    static void ResetForTests();
};

}  // namespace platform::sheets
