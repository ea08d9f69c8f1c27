/*
 * Turns the outcome of a folder, open or save dialog into the ordered list of events for the page.
 * An absent optional means nothing was chosen: the detail event is left out and the closing event
 * carries an empty text. PageEventText writes one event as JSON; sending it is left to the caller.
 */
#include "framework/HostDialogEvents.h"

#include "framework/JsonText.h"
#include "platform/FileNameParts.h"

namespace Foundation {

namespace {

Json::Value SelectedFileInfo(const std::string& file, HostDialogMode mode) {
    Json::Value info(Json::objectValue);
    info["FileName"] = file;
    info["Accepts"] = AcceptsOf(file);
    // The enum is stored as its number, 0 for open and 1 for save.
    info["mode"] = mode;
    return info;
}

Json::Value FileNameParams(const std::optional<std::string>& file) {
    Json::Value done(Json::objectValue);
    done["fileName"] = file.value_or("");
    return done;
}

}  // namespace

std::string AcceptsOf(const std::string& path) {
    return platform::ExtensionOf(path).empty() ? path : std::string(platform::BareExtensionOf(path));
}

std::string PageEventText(const std::string& event, const Json::Value& params) {
    Json::Value text(Json::objectValue);
    text["event"] = event;
    text["params"] = params;
    return WriteStyledJson(text);
}

std::vector<HostPageEvent> FolderDialogEvents(const std::optional<std::string>& folder) {
    std::vector<HostPageEvent> events;
    if (folder) {
        Json::Value selected(Json::objectValue);
        selected["PathName"] = *folder;
        events.push_back({"SelectedDirectory", selected});
    }
    Json::Value done(Json::objectValue);
    done["path"] = folder.value_or("");
    events.push_back({"DirectorySelected", done});
    return events;
}

std::vector<HostPageEvent> OpenFileDialogEvents(const std::optional<std::string>& file,
                                                std::optional<Json::Int64> fileLength) {
    std::vector<HostPageEvent> events;
    if (file) {
        Json::Value info = SelectedFileInfo(*file, kOpenFileDialogMode);
        if (fileLength) {
            info["fileLength"] = *fileLength;
        }
        events.push_back({"SelectedFileInfo", info});
    }
    Json::Value done = FileNameParams(file);
    // The two optionals are tested apart, so a length given without a file still reaches the
    // closing event.
    if (fileLength) {
        done["fileLength"] = *fileLength;
    }
    events.push_back({"OpenFileSelected", done});
    return events;
}

// For "/a/b.txt" the list is SelectedFileInfo with Accepts "txt" and mode 1, then SaveFileSelected
// with the path; without a file it is only SaveFileSelected with "".
std::vector<HostPageEvent> SaveFileDialogEvents(const std::optional<std::string>& file) {
    std::vector<HostPageEvent> events;
    if (file) {
        events.push_back({"SelectedFileInfo", SelectedFileInfo(*file, kSaveFileDialogMode)});
    }
    events.push_back({"SaveFileSelected", FileNameParams(file)});
    return events;
}

}  // namespace Foundation
