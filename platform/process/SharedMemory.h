#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// A named region of memory that every process of the user reaches by name (POSIX shared memory),
// within the namespace of the named mutexes (see objectName).
// A new region reads as zeros. The handle that created the name removes it when it closes, so a
// later create starts from zeros again; handles opened meanwhile keep their mapping.
class SharedMemory {
  public:
    // Creates the region, or opens it when the name exists (then `alreadyExisted` is set); null on
    // failure, with errno set. A new region's room is reserved: a folder short of it (ENOSPC) fails
    // here, never at a later write through the mapping.
    static std::unique_ptr<SharedMemory> create(const std::string& name, std::size_t size,
                                                bool* alreadyExisted = nullptr);
    // Opens an existing region and maps all of it; null when the name does not exist.
    static std::unique_ptr<SharedMemory> open(const std::string& name);

    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    ~SharedMemory();

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::string& name() const { return name_; }

    // The object name used with shm_open for a region name: "/pp-", a tag of the named-object folder
    // when PP_NAMED_OBJECTS_DIR chooses one, and the name escaped as the named mutexes escape theirs
    // (NamedMutex::encodedName), so two names never share a region. A region whose object name passes
    // 255 bytes after the '/' is neither made nor opened.
    static std::string objectName(const std::string& name);
    // The system folder that holds every region (what shm_open names): a test that gives the
    // process a small one of its own mounts it here.
    static const char* SystemFolder();

  private:
    SharedMemory(std::string name, std::string object, unsigned char* data, std::size_t size, bool owner);

    std::string name_;
    std::string object_;  // fixed at opening: the namespace may change later
    unsigned char* data_;
    std::size_t size_;
    bool owner_;
};

}  // namespace platform
