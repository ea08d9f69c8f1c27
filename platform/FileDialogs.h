#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

enum class DialogKind { OpenFile, SaveFile, BrowseFolder };

// What a program asked a dialog for, kept so tests can check it.
struct DialogRequest {
    DialogKind kind = DialogKind::OpenFile;
    HWND owner = nullptr;
    std::string filter;       // as the caller gave it
    std::string defaultName;  // save dialog only
};

// File dialogs answered from a process-wide queue that tests fill; with the queue empty a dialog
// is cancelled. Nothing blocks. A program whose environment names a file in PP_DIALOG_ANSWERS starts
// with its lines queued (one chosen path per line, an empty line a cancel).
class FileDialogs {
  public:
    static void queueChoice(const std::string& path);
    static void queueCancel();
    // Empties the answer queue, the request log and the chosen paths.
    static void reset();
    static std::size_t pendingAnswers();
    static std::vector<DialogRequest> requests();
    // Every path a dialog returned since the last reset, oldest first: the files and folders the
    // user chose, which the program may then read.
    static std::vector<std::string> chosenPaths();

    // The chosen path, or nothing when cancelled.
    static std::optional<std::string> openFile(HWND owner, const std::string& filter);
    static std::optional<std::string> saveFile(HWND owner, const std::string& defaultName,
                                               const std::string& filter);
    static std::optional<std::string> browseFolder(HWND owner);

  private:
    static std::optional<std::string> answer(const DialogRequest& request);
};

}  // namespace platform
