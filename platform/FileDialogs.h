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
// is cancelled. Nothing blocks.
class FileDialogs {
  public:
    static void queueChoice(const std::string& path);
    static void queueCancel();
    // Empties the answer queue and the request log.
    static void reset();
    static std::size_t pendingAnswers();
    static std::vector<DialogRequest> requests();

    // The chosen path, or nothing when cancelled.
    static std::optional<std::string> openFile(HWND owner, const std::string& filter);
    static std::optional<std::string> saveFile(HWND owner, const std::string& defaultName,
                                               const std::string& filter);
    static std::optional<std::string> browseFolder(HWND owner);

  private:
    static std::optional<std::string> answer(const DialogRequest& request);
};

}  // namespace platform
