// The control's own services: file dialogs asked for by components and answered to the page as
// events, the version text, the sound method and the host folder.
#include <json/json.h>

#include "framework/HostDialogEvents.h"
#include "framework/ModuleManager.h"
#include "hosts/pagehost/CPlugin.h"
#include "hosts/pagehost/VersionFile.h"
#include "platform/FileDialogs.h"
#include "platform/Sound.h"
#include "platform/com/Utf16.h"

namespace Pagehost {

namespace com = platform::com;

namespace {

// The dialogs' path buffers hold 260 characters with the terminator.
constexpr std::size_t kMaxPathLength = 259;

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
        dialogMode_ = Foundation::kOpenFileDialogMode;
        dialogFilter_ = TextOrEmpty(filter);
    }
    PostToWindow(WM_OPENFILEDIALOG, 0);
    return true;
}

bool CPlugin::RequestSaveFileDialog(const char* defaultFileName, const char* filter, const char* /*unused*/) {
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        dialogMode_ = Foundation::kSaveFileDialogMode;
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

void CPlugin::SendEvents(const std::vector<Foundation::HostPageEvent>& events) {
    for (const Foundation::HostPageEvent& each : events) {
        SendPageText(Foundation::PageEventText(each.event, each.params).c_str());
    }
}

std::optional<std::string> CPlugin::ChosenPath(const std::optional<std::string>& path) const {
    // Without a "message" listener nothing counts as chosen; a chosen path is cut to the buffer.
    if (!path.has_value() || !static_cast<bool>(Listener("message"))) {
        return std::nullopt;
    }
    return CutPath(*path);
}

void CPlugin::RunFolderDialog() {
    SendEvents(
        Foundation::FolderDialogEvents(ChosenPath(platform::FileDialogs::browseFolder(window_.load()))));
}

void CPlugin::RunOpenFileDialog() {
    std::string filter;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        filter = dialogFilter_;
    }
    std::optional<std::string> file = platform::FileDialogs::openFile(window_.load(), filter);
    SendEvents(Foundation::OpenFileDialogEvents(ChosenPath(file), std::nullopt));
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
    SendEvents(Foundation::SaveFileDialogEvents(ChosenPath(file)));
}

bool CPlugin::OpenAudioFile(const Foundation::ReadPath& fileName) {
    // Recorded by the platform's sound service: the name is never run or opened as a command, and
    // only a file inside the page folders is played.
    return fileName && platform::Sound::play(fileName.Path());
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
