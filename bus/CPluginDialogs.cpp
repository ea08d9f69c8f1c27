// The file dialogs of Partsdeck::ILocalFileSystemSet: requested from any thread, shown on the
// component thread, answered to the page with events.
#include <json/json.h>

#include <cstdio>
#include <optional>

#include "bus/CPlugin.h"
#include "framework/CTask.h"
#include "framework/HostDialogEvents.h"
#include "framework/HostFileService.h"
#include "platform/FileDialogs.h"

namespace {

// The size of a file opened for reading; 0 when it cannot be opened.
Json::Int64 FileLength(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return 0;
    }
    Json::Int64 length = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long end = std::ftell(file);
        length = end > 0 ? end : 0;
    }
    std::fclose(file);
    return length;
}

std::string TextOrEmpty(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

bool CPlugin::RequestFolderDialog(const char* unused) {
    RunTask(Foundation::MakeTask(this, &CPlugin::RunFolderDialog, TextOrEmpty(unused)));
    return true;
}

bool CPlugin::RequestOpenFileDialog(const char* filter, const char* unused) {
    RunTask(
        Foundation::MakeTask(this, &CPlugin::RunOpenFileDialog, TextOrEmpty(filter), TextOrEmpty(unused)));
    return true;
}

bool CPlugin::RequestSaveFileDialog(const char* defaultFileName, const char* filter, const char* unused) {
    RunTask(Foundation::MakeTask(this, &CPlugin::RunSaveFileDialog, TextOrEmpty(defaultFileName),
                                 TextOrEmpty(filter), TextOrEmpty(unused)));
    return true;
}

void CPlugin::SendEvents(const std::vector<Foundation::HostPageEvent>& events) {
    for (const Foundation::HostPageEvent& each : events) {
        SendPageText(Foundation::PageEventText(each.event, each.params).c_str());
    }
}

void CPlugin::RunFolderDialog(std::string /*unused*/) {
    SendEvents(Foundation::FolderDialogEvents(platform::FileDialogs::browseFolder(VideoWindow())));
}

void CPlugin::RunOpenFileDialog(std::string filter, std::string /*unused*/) {
    // The mode is kept here, on the component thread, where the dialog state lives.
    dialogMode_ = Foundation::kOpenFileDialogMode;
    std::optional<std::string> file = platform::FileDialogs::openFile(VideoWindow(), filter);
    Json::Int64 length = 0;
    if (file) {
        length = FileLength(Foundation::HostFileService::NormalizePath(file->c_str()));
    }
    SendEvents(Foundation::OpenFileDialogEvents(file, length));
}

void CPlugin::RunSaveFileDialog(std::string defaultFileName, std::string filter, std::string /*unused*/) {
    dialogMode_ = Foundation::kSaveFileDialogMode;
    defaultSaveFileName_ = defaultFileName;
    SendEvents(Foundation::SaveFileDialogEvents(
        platform::FileDialogs::saveFile(VideoWindow(), defaultFileName, filter)));
}
