/*
 * Finds the file a piece of running code was loaded from. An address is matched against the loaded
 * segments with dl_iterate_phdr; a hit in a library gives its loader name made absolute, and a hit
 * in the program itself is answered through /proc/self/exe. Failures to find a file come back as
 * an empty string, which the folder methods pass on.
 */
#include "platform/ModulePath.h"

#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

// The path the library was loaded by, made absolute; links are kept, as the loader kept them.
std::string absolute(const std::string& path) {
    std::error_code error;
    const auto made = std::filesystem::absolute(path, error);
    if (error) {
        return path;
    }
    // Works on the text alone: "/a/./b/../c.so" becomes "/a/c.so" without looking at the disk.
    return made.lexically_normal().string();
}

struct Search {
    std::uintptr_t address = 0;
    bool found = false;
    bool isProgram = false;
    std::string name;
};

// Finds the loaded object whose segments hold the address; the program itself has no name.
int visitObject(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) {
            continue;
        }
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // The end is exclusive: a segment at 0x1000 with p_memsz 0x200 holds 0x11FF but not
        // 0x1200.
        if (search->address >= start && search->address < start + segment.p_memsz) {
            search->found = true;
            search->isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
            search->name = search->isProgram ? "" : info->dlpi_name;
            // A non-zero answer ends the walk of dl_iterate_phdr.
            return 1;
        }
    }
    return 0;
}

}  // namespace

std::string ModulePath::ofAddress(const void* address) {
    if (address == nullptr) {
        return "";
    }
    Search search;
    search.address = reinterpret_cast<std::uintptr_t>(address);
    ::dl_iterate_phdr(visitObject, &search);
    if (!search.found) {
        return "";
    }
    if (search.isProgram) {
        return programPath();
    }
    return absolute(search.name);
}

std::string ModulePath::folderOfAddress(const void* address) {
    return folderOf(ofAddress(address));
}

std::string ModulePath::programPath() {
    char buffer[PATH_MAX];
    // readlink() adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return "";
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string ModulePath::programFolder() {
    return folderOf(programPath());
}

// "/opt/app/x.so" gives "/opt/app", "/x.so" gives "/" and "x.so" gives "".
std::string ModulePath::folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return "";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

}  // namespace platform
