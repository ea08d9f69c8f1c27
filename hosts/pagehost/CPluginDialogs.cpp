// The control's own services: file dialogs asked for by components and answered to the page as
// events, the version text, the sound method and the host folder.
#include <json/json.h>

#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "hosts/pagehost/CPlugin.h"
#include "hosts/pagehost/VersionFile.h"
#include "platform/FileDialogs.h"
#include "platform/Sound.h"
#include "platform/com/Utf16.h"

namespace Pagehost {

namespace com = platform::com;

namespace {

enum DialogMode { kOpenMode = 0, kSaveMode = 1 };

// The dialogs' path buffers hold 260 characters with the terminator.
constexpr std::size_t kMaxPathLength = 259;

// The text after the path's last "."; the whole path when it has none.
std::string AcceptsOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string TextOrEmpty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// At most `limit` UTF-16 units, never splitting a surrogate pair.
std::u16string CutUtf16(std::u16string text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) {
        --end;
    }
    text.resize(end);
    return text;
}

std::string CutPath(const std::string& path) {
    return com::Utf16ToUtf8(CutUtf16(com::Utf8ToUtf16(path), kMaxPathLength));
}

}  // namespace

bool CPlugin::RequestFolderDialog(const char* /*unused*/) {
    PostToWindow(WM_SELECTFOLDER, 0);
    return true;
}

bool CPlugin::RequestOpenFileDialog(const char* filter, const char* /*unused*/) {
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        dialogMode_ = kOpenMode;
        dialogFilter_ = TextOrEmpty(filter);
    }
    PostToWindow(WM_OPENFILEDIALOG, 0);
    return true;
}

bool CPlugin::RequestSaveFileDialog(const char* defaultFileName, const char* filter, const char* /*unused*/) {
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        dialogMode_ = kSaveMode;
        // A longer name does not fit the dialog's buffer and is cut.
        defaultSaveName_ = CutUtf16(com::Utf8ToUtf16(TextOrEmpty(defaultFileName)), kMaxPathLength);
        dialogFilter_ = TextOrEmpty(filter);
    }
    PostToWindow(WM_SAVEFILEDIALOG, 0);
    return true;
}

const char* CPlugin::GetHostFolder() {
    const std::string folder = CutPath(ModuleManager::Instance().GetHostFolder());
    std::lock_guard<std::mutex> guard(stateLock_);
    hostFolder_ = folder;
    return hostFolder_.c_str();
}

void CPlugin::SendEvent(const char* event, const Json::Value& params) {
    Json::Value text(Json::objectValue);
    text["event"] = event;
    text["params"] = params;
    SendPageText(Foundation::WriteStyledJson(text).c_str());
}

void CPlugin::RunFolderDialog() {
    std::optional<std::string> folder = platform::FileDialogs::browseFolder(window_.load());
    const bool listening = static_cast<bool>(Listener("message"));
    const bool chosen = folder.has_value() && listening;
    const std::string path = chosen ? CutPath(*folder) : std::string();
    if (chosen) {
        Json::Value selected(Json::objectValue);
        selected["PathName"] = path;
        SendEvent("SelectedDirectory", selected);
    }
    Json::Value done(Json::objectValue);
    done["path"] = path;
    SendEvent("DirectorySelected", done);
}

void CPlugin::RunOpenFileDialog() {
    std::string filter;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        filter = dialogFilter_;
    }
    std::optional<std::string> file = platform::FileDialogs::openFile(window_.load(), filter);
    const bool chosen = file.has_value() && static_cast<bool>(Listener("message"));
    const std::string path = chosen ? CutPath(*file) : std::string();
    if (chosen) {
        Json::Value info(Json::objectValue);
        info["FileName"] = path;
        info["Accepts"] = AcceptsOf(path);
        info["mode"] = kOpenMode;
        SendEvent("SelectedFileInfo", info);
    }
    Json::Value done(Json::objectValue);
    done["fileName"] = path;
    SendEvent("OpenFileSelected", done);
}

void CPlugin::RunSaveFileDialog() {
    std::string filter;
    std::u16string defaultName;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        filter = dialogFilter_;
        defaultName = defaultSaveName_;
    }
    std::optional<std::string> file =
        platform::FileDialogs::saveFile(window_.load(), com::Utf16ToUtf8(defaultName), filter);
    const bool chosen = file.has_value() && static_cast<bool>(Listener("message"));
    const std::string path = chosen ? CutPath(*file) : std::string();
    if (chosen) {
        Json::Value info(Json::objectValue);
        info["FileName"] = path;
        info["Accepts"] = AcceptsOf(path);
        info["mode"] = kSaveMode;
        SendEvent("SelectedFileInfo", info);
    }
    Json::Value done(Json::objectValue);
    done["fileName"] = path;
    SendEvent("SaveFileSelected", done);
}

bool CPlugin::OpenAudioFile(const char* fileName) {
    // Recorded by the platform's sound service: the name is never run or opened as a command.
    return platform::Sound::play(TextOrEmpty(fileName));
}

std::optional<std::u16string> CPlugin::VersionText() const {
    std::optional<std::string> version = ReadVersionFile(ModuleManager::Instance().GetHostFolder());
    if (!version) {
        return std::nullopt;
    }
    return com::Utf8ToUtf16(com::AnsiToUtf8(*version));
}

HRESULT CPlugin::GetVersion(std::u16string* version) {
    std::optional<std::u16string> text = VersionText();
    if (version != nullptr && text) {
        *version = *text;
    }
    return com::S_OK;
}

}  // namespace Pagehost
