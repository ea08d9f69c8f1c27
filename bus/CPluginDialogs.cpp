// The file dialogs of Partsdeck::ILocalFileSystemSet: requested from any thread, shown on the
// component thread, answered to the page with events.
#include <json/json.h>

#include <cstdio>
#include <optional>

#include "bus/CPlugin.h"
#include "framework/CTask.h"
#include "framework/HostFileService.h"
#include "framework/JsonText.h"
#include "platform/FileDialogs.h"

namespace {

enum DialogMode { kOpenDialog = 0, kSaveDialog = 1 };

// The text after the path's last "."; the whole path when it has none.
std::string AcceptsOf(const std::string& path) {
    std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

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

void CPlugin::SendEvent(const char* event, const Json::Value& params) {
    Json::Value text(Json::objectValue);
    text["event"] = event;
    text["params"] = params;
    SendPageText(Foundation::WriteStyledJson(text).c_str());
}

void CPlugin::RunFolderDialog(std::string /*unused*/) {
    std::optional<std::string> folder = platform::FileDialogs::browseFolder(VideoWindow());
    if (folder) {
        Json::Value selected(Json::objectValue);
        selected["PathName"] = *folder;
        SendEvent("SelectedDirectory", selected);
    }
    Json::Value done(Json::objectValue);
    done["path"] = folder.value_or("");
    SendEvent("DirectorySelected", done);
}

void CPlugin::RunOpenFileDialog(std::string filter, std::string /*unused*/) {
    // The mode is kept here, on the component thread, where the dialog state lives.
    dialogMode_ = kOpenDialog;
    std::optional<std::string> file = platform::FileDialogs::openFile(VideoWindow(), filter);
    Json::Int64 length = 0;
    if (file) {
        std::string path = Foundation::HostFileService::NormalizePath(file->c_str());
        length = FileLength(path);
        Json::Value info(Json::objectValue);
        info["FileName"] = *file;
        info["Accepts"] = AcceptsOf(*file);
        info["mode"] = kOpenDialog;
        info["fileLength"] = length;
        SendEvent("SelectedFileInfo", info);
    }
    Json::Value done(Json::objectValue);
    done["fileName"] = file.value_or("");
    done["fileLength"] = length;
    SendEvent("OpenFileSelected", done);
}

void CPlugin::RunSaveFileDialog(std::string defaultFileName, std::string filter, std::string /*unused*/) {
    dialogMode_ = kSaveDialog;
    defaultSaveFileName_ = defaultFileName;
    std::optional<std::string> file = platform::FileDialogs::saveFile(VideoWindow(), defaultFileName, filter);
    if (file) {
        Json::Value info(Json::objectValue);
        info["FileName"] = *file;
        info["Accepts"] = AcceptsOf(*file);
        info["mode"] = kSaveDialog;
        SendEvent("SelectedFileInfo", info);
    }
    Json::Value done(Json::objectValue);
    done["fileName"] = file.value_or("");
    SendEvent("SaveFileSelected", done);
}
