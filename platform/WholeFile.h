#pragma once
// A file written whole or not at all. The bytes go to a temporary name in the target's folder; every
// write, the flush to the disk and the close are checked, and only when all went well is the
// temporary renamed over the target. Whatever fails, the temporary is deleted and the target stays
// as it was, so a full folder never leaves an empty, cut or lost file behind.
#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

class WholeFile {
  public:
    explicit WholeFile(std::string target);
    // Deletes the temporary unless it was committed.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Opens the temporary for writing; false when the folder takes no file.
    bool Open();
    // The open temporary, for a writer that hands it to a library; null when not open. Writes made
    // through it are checked at the commit (the stream's error state and the flush).
    FILE* Handle() const { return file_; }
    // Appends the bytes; a short write makes every later write and the commit fail.
    bool Write(const void* data, std::size_t size);
    // Flushes to the disk, closes and renames over the target; false leaves the target untouched.
    bool Commit();

    // For a writer that writes the temporary by other means (a library that opens the path itself,
    // a host's file service): the name to write, and the end once its own writes and close were
    // checked. `written` false deletes the temporary and answers false.
    const std::string& TemporaryPath() const { return temporary_; }
    bool CommitWritten(bool written);
    // Before such a writer opens the temporary with a C mode that keeps a file's bytes (appending,
    // "a...", or updating, "r+..."): the temporary starts as a copy of the target, so the writes land
    // after (or over) its present bytes as they would in the target itself. False when the copy cannot
    // be made, or an updating mode finds no target.
    bool StartFromTargetFor(const char* mode);

    const std::string& Target() const { return target_; }

  private:
    bool CloseChecked();
    bool RenameOverTarget();
    void Discard();

    std::string target_;
    std::string temporary_;
    FILE* file_ = nullptr;
    bool failed_ = false;
    bool committed_ = false;
};

// The whole of `size` bytes as the file `target`, through a WholeFile.
bool WriteWholeFile(const std::string& target, const void* data, std::size_t size);
// A copy of the regular file `source` as `target`, through a WholeFile; false when the source cannot
// be read whole or the copy cannot be written whole.
bool CopyWholeFile(const std::string& source, const std::string& target);

}  // namespace platform
