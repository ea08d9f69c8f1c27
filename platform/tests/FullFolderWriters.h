#pragma once
// The table of whole-file writers over a SmallFolder that fills up: each writer writes its file once
// while there is room, then again, and to a new name, with no byte free. Both later writes must answer
// their failure, and every file of the folder must stay as it was, byte for byte, with no new, empty,
// cut or temporary file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "platform/tests/SmallFolder.h"

namespace PlatformTesting {

// A writer of the file at `path`; `big` asks for a file larger than the folder's room where the size
// matters (a writer that takes no size ignores it). True when the writer answered success.
using FolderWriter = std::function<bool(const std::string& path, bool big)>;

struct FolderWriterCase {
    const char* name;
    const char* file;
    FolderWriter write;
};

// Every file of the folder but the filler, with its bytes.
inline std::map<std::string, std::string> FolderContents(const SmallFolder& disk) {
    std::map<std::string, std::string> contents;
    for (const auto& [name, size] : disk.Files()) {
        std::ifstream in(disk.Path() / name, std::ios::binary);
        contents[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return contents;
}

// The same names, and under each the same bytes (told by name and length, not printed whole).
inline void ExpectSameFiles(const std::map<std::string, std::string>& now,
                            const std::map<std::string, std::string>& before) {
    std::map<std::string, std::size_t> nowSizes;
    std::map<std::string, std::size_t> beforeSizes;
    for (const auto& [name, bytes] : now) {
        nowSizes[name] = bytes.size();
    }
    for (const auto& [name, bytes] : before) {
        beforeSizes[name] = bytes.size();
    }
    EXPECT_EQ(nowSizes, beforeSizes) << "no new, empty, cut or temporary file";
    for (const auto& [name, bytes] : before) {
        const auto found = now.find(name);
        EXPECT_TRUE(found != now.end() && found->second == bytes) << name << " byte for byte as it was";
    }
}

// Runs one case on an emptied folder; `prepare` runs first (files the writer reads, written while
// there is room) and its files are held to the same rule.
inline void ExpectWholeOrAbsent(SmallFolder& disk, const FolderWriterCase& c,
                                const std::function<void()>& prepare = {}) {
    SCOPED_TRACE(c.name);
    disk.Empty();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path(), error)) {
        std::filesystem::remove_all(entry.path(), error);
    }
    if (prepare) {
        prepare();
    }
    const std::filesystem::path target = disk.Path() / c.file;
    ASSERT_TRUE(c.write(target.string(), false)) << "a small file fits";
    const auto before = FolderContents(disk);
    ASSERT_FALSE(before.at(c.file).empty());
    disk.Fill();
    EXPECT_FALSE(c.write(target.string(), true)) << "into the full folder";
    const std::filesystem::path fresh = target.parent_path() / ("new-" + target.filename().string());
    EXPECT_FALSE(c.write(fresh.string(), true)) << "a new name in the full folder";
    ExpectSameFiles(FolderContents(disk), before);
}

}  // namespace PlatformTesting
