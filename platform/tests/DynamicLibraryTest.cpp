/*
 * Exercises loading a shared library, naming the module that holds an address, and scanning
 * folders. The library cases work on a real file whose path the build supplies: they load it,
 * check that this succeeded, and only then call functions resolved from it. The address cases take
 * a pointer returned by that library, or one inside the test program, and ask which file it
 * belongs to. Cases that need files make their own scratch folder first and keep its owner alive
 * while its path is in use.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/FolderScan.h"
#include "platform/ModulePath.h"
#include "platform/RunFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const std::string kLibraryPath = PLATFORM_TEST_LIBRARY;

TEST(DynamicLibraryTest, LoadsResolvesAndSharesOneHandle) {
    auto library = DynamicLibrary::load(kLibraryPath);
    ASSERT_TRUE(library.loaded()) << library.error();
    auto answer = library.function<int (*)()>("PlatformTestAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.symbol("NoSuchFunction"), nullptr);
    EXPECT_EQ(library.symbol(nullptr), nullptr);

    // Loading the same file twice gives one handle with a counted reference per load. Closing the
    // second object must give back just its own reference, so the call through the first one still
    // has to return 42.
    auto again = DynamicLibrary::load(kLibraryPath);
    EXPECT_EQ(again.handle(), library.handle());
    again.close();
    EXPECT_EQ(library.function<int (*)()>("PlatformTestAnswer")(), 42);

    // The move hands the reference over. The source must then report itself unloaded, or two
    // objects would claim the same reference.
    DynamicLibrary moved = std::move(library);
    EXPECT_FALSE(library.loaded());
    EXPECT_TRUE(moved.loaded());
}

// Whether the file is mapped now, asked without loading it.
bool IsMapped(const std::string& path) {
    // RTLD_NOLOAD returns a handle only if the library is already resident, and null otherwise. A
    // successful probe still adds a reference, so it is closed again; without that, the probe
    // itself would keep the file mapped and spoil the later checks that it is gone.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

TEST(DynamicLibraryTest, KeptLoadedWhenTheSanitizedRunsAskSo) {
    // Unloaded when its last reference closes; with PP_KEEP_LIBRARIES_LOADED it stays mapped, so a
    // leak report at exit can still name the code that allocated in it. (Kept once, it stays for the
    // rest of the process: the plain case goes first.)
    ::unsetenv("PP_KEEP_LIBRARIES_LOADED");
    {
        auto library = DynamicLibrary::load(kLibraryPath);
        ASSERT_TRUE(library.loaded()) << library.error();
        EXPECT_TRUE(IsMapped(kLibraryPath));
    }
    // The check sits outside the block because the library object has to be destroyed first;
    // inside it, the reference it holds would keep the file mapped.
    EXPECT_FALSE(IsMapped(kLibraryPath));

    ::setenv("PP_KEEP_LIBRARIES_LOADED", "0", 1);
    // Here the reference is dropped by an explicit close() on a temporary, not by the end of a
    // scope.
    DynamicLibrary::load(kLibraryPath).close();
    EXPECT_FALSE(IsMapped(kLibraryPath)) << "0 keeps nothing";

    ::setenv("PP_KEEP_LIBRARIES_LOADED", "1", 1);
    {
        auto library = DynamicLibrary::load(kLibraryPath);
        ASSERT_TRUE(library.loaded()) << library.error();
        EXPECT_EQ(library.function<int (*)()>("PlatformTestAnswer")(), 42);
    }
    // No object holds the library any more at this point, so a mapping that is still there comes
    // from the setting alone.
    EXPECT_TRUE(IsMapped(kLibraryPath));
    ::unsetenv("PP_KEEP_LIBRARIES_LOADED");
}

TEST(DynamicLibraryTest, MissingFileIsNotLoadedAndSaysWhy) {
    // An empty path and a path with no file behind it must fail alike: a reason in error(), and a
    // null symbol instead of a lookup elsewhere in the process.
    for (const std::string& path : {std::string(), kLibraryPath + ".missing"}) {
        auto library = DynamicLibrary::load(path);
        EXPECT_FALSE(library.loaded()) << path;
        EXPECT_FALSE(library.error().empty());
        EXPECT_EQ(library.symbol("PlatformTestAnswer"), nullptr);
    }
}

TEST(ModulePathTest, FindsTheLibraryAndTheProgramHoldingCode) {
    auto library = DynamicLibrary::load(kLibraryPath);
    ASSERT_TRUE(library.loaded()) << library.error();
    auto address = library.function<const void* (*)()>("PlatformTestAddress")();
    // The build may supply a relative path or one with dots in it, so it is made absolute and
    // tidied before being compared as text.
    const fs::path expected = fs::absolute(kLibraryPath).lexically_normal();
    EXPECT_EQ(ModulePath::ofAddress(address), expected.string());
    EXPECT_EQ(ModulePath::folderOfAddress(address), expected.parent_path().string());

    // A static variable lives in the program's own image. A plain local would be on the stack,
    // which belongs to no module file.
    static int inProgram = 0;
    EXPECT_EQ(ModulePath::ofAddress(&inProgram), ModulePath::programPath());
    EXPECT_EQ(ModulePath::folderOfAddress(&inProgram),
              fs::canonical("/proc/self/exe").parent_path().string());
    EXPECT_EQ(ModulePath::ofAddress(nullptr), "");
}

TEST(ModulePathTest, KeepsTheFolderALinkedLibraryWasLoadedFrom) {
    const platform::RunFolder own("pp-link");
    const fs::path& folder = own.Path();
    // The link and its target lie in different folders, so the expectation below fails if the link
    // is resolved on the way.
    fs::create_symlink(fs::absolute(kLibraryPath), folder / "Linked.so");
    {
        auto library = DynamicLibrary::load((folder / "Linked.so").string());
        ASSERT_TRUE(library.loaded()) << library.error();
        auto address = library.function<const void* (*)()>("PlatformTestAddress")();
        EXPECT_EQ(ModulePath::folderOfAddress(address), folder.string());
    }
}

TEST(ModulePathTest, FolderOfCutsAtTheLastSlash) {
    EXPECT_EQ(ModulePath::folderOf("/a/b/c.so"), "/a/b");
    // The root keeps its slash: cutting it off would leave the empty text that stands for a name
    // with no folder.
    EXPECT_EQ(ModulePath::folderOf("/c.so"), "/");
    EXPECT_EQ(ModulePath::folderOf("c.so"), "");
}

TEST(FolderScanTest, ListsFilesWithTheSuffixSortedByName) {
    const platform::RunFolder own("pp-scan");
    const fs::path& folder = own.Path();
    // A folder whose name carries the suffix must stay out of a listing of files.
    fs::create_directories(folder / "sub.so");
    for (const char* name : {"b.so", "a.so", "c.txt", "aso", "z.so.1", "C.so"}) {
        std::ofstream(folder / name) << "x";
    }
    // Order is by byte value, so the capital C comes before a. "aso" lacks the dot, and "z.so.1"
    // has the suffix in the middle only.
    const std::vector<std::string> expected{"C.so", "a.so", "b.so"};
    EXPECT_EQ(FolderScan::filesWithSuffix(folder.string(), ".so"), expected);
    EXPECT_TRUE(FolderScan::filesWithSuffix((folder / "missing").string(), ".so").empty());
}

TEST(FolderScanTest, WildcardsMatchAsTheSystemSearchDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Letter case is ignored, "?" takes exactly one character, and brackets stand for themselves.
    // "*a*b" has to stretch its second star over "xx" to match "xaxxb", but fails on "xaxxbc"
    // because the pattern must use up the whole name.
    const Case cases[] = {
        {"*", "a.dav", true},
        {"*.dav", "a.dav", true},
        {"*.dav", "a.DAV", true},
        {"*.dav", "a.dav.jpg", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbc", false},
        {"[1].dav", "[1].dav", true},
        {"", "a", false},
        {"**", "", true},
        {"clip*", "clip", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderScan::wildcardMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

TEST(FolderScanTest, EntriesMatchingListsFilesAndFoldersWithSizeAndTime) {
    const platform::RunFolder own("pp-search");
    const fs::path& folder = own.Path();
    fs::create_directories(folder / "b.dav");
    std::ofstream(folder / "a.dav") << std::string(3000, 'x');
    std::ofstream(folder / "c.txt") << "x";
    const std::vector<FolderEntry> entries = FolderScan::entriesMatching(folder.string(), "*.dav");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.dav");
    EXPECT_EQ(entries[0].size, 3000u);
    EXPECT_FALSE(entries[0].folder);
    EXPECT_GT(entries[0].creationTime, 1600000000);
    EXPECT_EQ(entries[1].name, "b.dav");
    EXPECT_TRUE(entries[1].folder);
    // The three are a.dav, b.dav and c.txt.
    EXPECT_EQ(FolderScan::entriesMatching(folder.string(), "*").size(), 3u) << "no . or ..";
    EXPECT_TRUE(FolderScan::entriesMatching((folder / "missing").string(), "*").empty());
}

}  // namespace
}  // namespace platform
