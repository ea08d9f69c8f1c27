#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace platform {

// A mutex that every process of the user reaches by name. The object lives as long as one handle
// to it is open anywhere; a process that dies holding it leaves it abandoned, and the next waiter
// gets it with WaitResult::Abandoned. The owner thread may take it again, as with Mutex. A handle
// is used by one thread at a time; closing it while its thread owns the mutex releases it.
class NamedMutex {
  public:
    // Null when the object cannot be made, with errno set (ENOSPC when the folder has no room for
    // its block, which is reserved when made; then no file of the name is left). `alreadyExisted`
    // tells whether another handle had it open; the initial ownership is then not taken.
    static std::unique_ptr<NamedMutex> create(const std::string& name, bool initiallyOwned,
                                              bool* alreadyExisted = nullptr);
    // Null when no handle to that name is open.
    static std::unique_ptr<NamedMutex> open(const std::string& name);

    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    ~NamedMutex();

    WaitResult wait(std::uint32_t timeoutMs = kInfinite);
    bool release();
    const std::string& name() const { return name_; }

    // Folder of the backing files: $PP_NAMED_OBJECTS_DIR, else /dev/shm, else the temporary folder.
    static std::string objectFolder();
    // A name as it goes into the names of the backing files (and of the shared-memory regions):
    // letters, digits, '.', '-' and '_' kept, every other byte escaped as "%XX", so two names never
    // meet in one file.
    static std::string encodedName(const std::string& name);
    // The bytes of one mutex's backing file, reserved in the folder when the mutex is made.
    static std::size_t blockBytes();

  private:
    struct Block;
    NamedMutex(std::string name, std::string objectPath, std::string guardPath, int fd, Block* block);
    void noteOwned();
    static std::unique_ptr<NamedMutex> attach(const std::string& name, bool mayCreate, bool* existed);

    std::string name_;
    std::string objectPath_;
    std::string guardPath_;
    int fd_;
    Block* block_;
    // Ownership taken through this handle, so closing it while owned gives the mutex back.
    ThreadId ownerThread_ = 0;
    std::uint32_t depth_ = 0;
};

}  // namespace platform
