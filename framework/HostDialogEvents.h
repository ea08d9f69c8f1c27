#pragma once
// The page events that answer the file dialogs of Partsdeck::ILocalFileSystemSet, built the same way
// by every host: an optional detail event when something was chosen, then the closing event that the
// page always receives ("" when nothing was chosen).
#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

namespace Foundation {

enum HostDialogMode { kOpenFileDialogMode = 0, kSaveFileDialogMode = 1 };

struct HostPageEvent {
    std::string event;
    Json::Value params;
};

// The text after the path's last "."; the whole path when it has none.
std::string AcceptsOf(const std::string& path);

// {"event": event, "params": params}, styled, as a page receives it.
std::string PageEventText(const std::string& event, const Json::Value& params);

// "SelectedDirectory" (when a folder was chosen), then "DirectorySelected".
std::vector<HostPageEvent> FolderDialogEvents(const std::optional<std::string>& folder);
// "SelectedFileInfo" (when a file was chosen), then "OpenFileSelected". With a length, both carry
// "fileLength".
std::vector<HostPageEvent> OpenFileDialogEvents(const std::optional<std::string>& file,
                                                std::optional<Json::Int64> fileLength);
// "SelectedFileInfo" (when a file was chosen), then "SaveFileSelected".
std::vector<HostPageEvent> SaveFileDialogEvents(const std::optional<std::string>& file);

}  // namespace Foundation
