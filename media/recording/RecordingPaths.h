#pragma once
// The full path of a recording or snapshot: directory, the host's separator text (file service
// slot 1, "/" when the slot is empty) and the file name.
#include <string>

#include "framework/SharedPtr.h"
#include "interfaces/ILocalFileSystemSet.h"

namespace Avcore {

inline std::string JoinRecordingPath(const Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet>& files,
                                     const std::string& directory, const std::string& fileName) {
    const char* separator = files && !files->GetRootPath.empty() ? files->GetRootPath() : "/";
    return directory + (separator == nullptr ? "/" : separator) + fileName;
}

}  // namespace Avcore
