#pragma once
// The full path of a recording or snapshot: directory, the host's separator text (file service
// slot 1, "/" when the slot is empty) and the file name. Beside it, the paths this process is
// writing now: a second writer of a path in progress would truncate it or interleave with it, and
// the operating system does not tell (a file opened for writing opens again).
#include <string>

#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/ILocalFileSystemSet.h"

namespace Avcore {

inline std::string JoinRecordingPath(const Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet>& files,
                                     const std::string& directory, const std::string& fileName) {
    const char* separator = files && !files->GetRootPath.empty() ? files->GetRootPath() : "/";
    return directory + (separator == nullptr ? "/" : separator) + fileName;
}

// A stream (a download, a clip) is written under its name with this appended until it is whole, so a
// file cut off by a stop is never taken for the whole.
inline constexpr const char* kPartSuffix = ".part";
inline std::string PartNameOf(const std::string& name) {
    return name + kPartSuffix;
}
// The whole stream written as `partPath` takes its final name `path` (over an older file of that
// name); false when it cannot, and then neither stays.
bool KeepWholeStream(const std::string& partPath, const std::string& path);

// Takes `path` for a writer before it opens the file: false when another writer holds it.
bool ClaimWritingPath(const std::string& path);
// Gives the path back once its file is closed.
void ReleaseWritingPath(const std::string& path);
bool IsWritingPath(const std::string& path);

// The name itself when directory/fileName neither exists nor is being written, else the first free
// of "stem_1.ext", "stem_2.ext", ...
std::string FreeRecordingName(const Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet>& files,
                              const std::string& directory, const std::string& fileName);

// Creates the file `path`, or the first of "stem_1.ext", "stem_2.ext", ... that does not exist,
// exclusively (so two writers cannot take one name) and empty; its path, or "" when none could be
// created.
std::string CreateFreeFile(const std::string& path);

// The folder a snapshot's page text names: "" the "LiveSnapshot" storage folder, a storage key its
// folder, any other text the folder itself; held to the local-path rule for writing, as the page's
// own path or its storage folder. "" when it names no folder or the rule refuses it.
std::string PermittedSnapshotFolder(const Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet>& customer,
                                    const char* keyOrPath);

}  // namespace Avcore
