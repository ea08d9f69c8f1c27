#pragma once
// A file written whole or not at all. The bytes go to a temporary name in the target's folder; every
// write, the flush to the disk and the close are checked, and only when all went well is the
// temporary renamed over the target. Whatever fails, the temporary is deleted and the target stays
// as it was, so a full folder never leaves an empty, cut or lost file behind.
//
// An append to an existing file is the exception: copying the whole file for a few bytes would cost
// its size in time and room, so the bytes go to the target itself and a failure cuts it back to the
// length it had, which leaves it as it was just the same.
#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

class WholeFile {
  public:
    // `keepExtension`: the temporary's name ends in the target's extension ("r.<process>-<n>.tmp.xlsx"),
    // for a writer that picks the format by the name it is given.
    explicit WholeFile(std::string target, bool keepExtension = false);
    // Deletes the temporary unless it was committed.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Opens the temporary for writing (the target at its end, for an append in place); false when the
    // folder takes no file.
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
    // checked. `written` false deletes the temporary and answers false. The temporary's name fits
    // wherever the target's does: a long name is shortened before the writer's process and counter.
    const std::string& TemporaryPath() const { return temporary_; }
    bool CommitWritten(bool written);
    // Before a writer opens the file with a C mode that keeps a file's bytes (appending, "a...", or
    // updating, "r+..."; through Open or through TemporaryPath): an append to an existing regular file
    // writes the target itself (TemporaryPath names it), and anything but a commit cuts it back to its
    // present length; an update starts the temporary as a copy of the target, since bytes written over
    // cannot be cut back. A new file is written as the temporary. False when the target cannot be
    // measured or copied, or an updating mode finds no target.
    bool StartFromTargetFor(const char* mode);

    const std::string& Target() const { return target_; }
    // For a writer whose name tells what the file holds (a capture cut short names its count): the
    // name the commit gives the temporary instead, in the same folder. False for an append in place or
    // once committed.
    bool Retarget(std::string target);

  private:
    bool CloseChecked();
    bool RenameOverTarget();
    bool KeepAppended();
    void Discard();

    std::string target_;
    std::string temporary_;
    FILE* file_ = nullptr;
    bool failed_ = false;
    bool committed_ = false;
    bool discarded_ = false;
    bool appendsInPlace_ = false;
    bool keepExtension_ = false;
    long long earlierLength_ = 0;  // the target's length before an append in place
};

// The whole of `size` bytes as the file `target`, through a WholeFile.
bool WriteWholeFile(const std::string& target, const void* data, std::size_t size);
// A copy of the regular file `source` as `target`, through a WholeFile; false when the source cannot
// be read whole or the copy cannot be written whole.
bool CopyWholeFile(const std::string& source, const std::string& target);

}  // namespace platform
