#!/usr/bin/env python3
"""The writers check over scratch source trees: each case plants one file and expects the check to
pass, or to fail naming the planted file's line, whichever way the file is written: opened, renamed or
copied onto, cut, mapped shared, or handed to a library that writes it."""
import tempfile
import unittest

from scratch_tree import run_check, write

CHECK = "check-writers"

# The bus log's move aside, planted with its log: an entry of the file that matches nothing fails.
LOG_MOVED = 'std::rename(path.c_str(), (path + ".1").c_str());\n'

# (case, planted file, its text, whether the check passes[, the line named when it fails])
CASES = [
    ("an in-place writer", "media/core/Planted.cpp",
     'void Save(const std::string& path) { FILE* file = std::fopen(path.c_str(), "wb"); }\n', False),
    ("an in-place appender", "device/Planted.cpp", 'FILE* file = fopen(name, "ab");\n', False),
    ("an update in place", "sheets/Planted.cpp", 'FILE* file = ::fopen(name, "r+b");\n', False),
    ("a call over two lines", "media/core/Planted.cpp",
     'FILE* file = std::fopen(\n    path.c_str(),\n    "w");\n', False),
    ("a mode held in a variable", "platform/Planted.cpp", "FILE* file = std::fopen(path, mode);\n", False),
    ("OpenFileUtf8 writing", "media/core/Planted.cpp", 'FILE* file = OpenFileUtf8("wb", path.c_str());\n', False),
    ("the host file service writing", "media/core/Planted.cpp",
     'FILE* file = files_->OpenFile("", "", path.c_str(), "wb+");\n', False),
    ("the host file service's set with a mode in a variable", "media/core/Planted.cpp",
     'FILE* file = files_->OpenFile("", "", path.c_str(), how);\n', False),
    ("a qualified opener", "media/core/Planted.cpp", 'FILE* file = platform::OpenFileUtf8("ab", path);\n', False),
    ("a member opener", "infra/Planted.cpp", 'FILE* file = opt.fopen(path, "wb");\n', False),
    ("a copy over the target", "media/recording/Planted.cpp",
     "std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);\n", False),
    ("a standard output stream", "sdkshelf/Planted.cpp", "std::ofstream out(path, std::ios::binary);\n", False),
    ("open creating", "infra/Planted.cpp", "int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);\n", False),
    ("open with flags in a variable", "infra/Planted.cpp", "int fd = open(path, flags, 0644);\n", False),
    ("a listed log with another mode", "bus/DebugLog.cpp", 'std::FILE* file = std::fopen(path.c_str(), "w");\n' + LOG_MOVED,
     False),
    ("openat creating", "infra/Planted.cpp", "int fd = ::openat(folder, name, O_WRONLY | O_CREAT, 0644);\n", False),
    ("open64 creating", "infra/Planted.cpp", "int fd = open64(path, O_RDWR | O_CREAT, 0644);\n", False),
    ("creat", "media/core/Planted.cpp", "int fd = creat(path.c_str(), 0644);\n", False),
    ("fopen64", "device/Planted.cpp", 'FILE* file = fopen64(name, "wb");\n', False),
    ("a file buffer's open", "sheets/Planted.cpp",
     "std::filebuf buffer;\nvoid Save() { buffer.open(path, std::ios::out | std::ios::binary); }\n", False, 2),
    ("a basic output stream", "sdkshelf/Planted.cpp", "std::basic_ofstream<char> out(path);\n", False),
    ("a wide output stream", "sdkshelf/Planted.cpp", "std::wofstream out(path);\n", False),
    ("a file system copy", "media/recording/Planted.cpp", "std::filesystem::copy(from, to, error);\n", False),
    ("a copy through an alias", "media/recording/Planted.cpp", "fs::copy(from, to);\n", False),
    ("a rename over a target", "media/calibration/Planted.cpp", "std::rename(from.c_str(), to.c_str());\n", False),
    ("renameat", "platform/Planted.cpp", "renameat(AT_FDCWD, from, AT_FDCWD, to);\n", False),
    ("a file system rename", "media/recording/Planted.cpp", "std::filesystem::rename(from, to, error);\n", False),
    ("a file system object's rename", "infra/Planted.cpp", "files->rename(from, to);\n", False),
    ("popen writing", "hosts/Planted.cpp", 'FILE* pipe = popen(command, "w");\n', False),
    ("fdopen of a descriptor not opened here", "infra/Planted.cpp", 'FILE* file = fdopen(descriptor, "w");\n', False),
    ("truncate by path", "media/core/Planted.cpp", "::truncate(path.c_str(), 0);\n", False),
    ("a file system resize", "media/core/Planted.cpp", "std::filesystem::resize_file(path, 10);\n", False),
    ("a shared writable mapping", "platform/Planted.cpp",
     "void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);\n", False),
    ("a shared mapping with its protection in a variable", "platform/Planted.cpp",
     "void* view = mmap(nullptr, size, protection, MAP_SHARED, fd, 0);\n", False),
    ("the workbook writer given a final path", "platform/sheets/Planted.cpp",
     "lxw_workbook* book = workbook_new(path.c_str());\n", False),
    ("a zip writer given a final path", "platform/sheets/Planted.cpp", "zipFile zip = zipOpen64(path.c_str(), 0);\n",
     False),
    ("the play library's record start in a place not named", "media/players/Planted.cpp",
     "Reel::StartDataRecord(&context_, port, path.c_str(), 0);\n", False),
    ("a named caller of the record start with another call", "media/recording/CDavRecordTranscoder.cpp",
     "Reel::StartDataRecord(&context_, port, other.c_str(), 0);\n", False),
    ("the device library's download in a place not named", "media/recording/Planted.cpp",
     "auto download = DEVLINK_SDK(context_, DownloadByTime);\n", False),
    ("a record packager opened in a place not named", "media/recording/Planted.cpp",
     'packager_->Open(folder.c_str(), name.c_str());\n', False),
    ("a reader", "media/core/Planted.cpp", 'FILE* file = std::fopen(path.c_str(), "rb");\n', True),
    ("OpenFileUtf8 reading", "media/core/Planted.cpp", 'FILE* file = OpenFileUtf8("r", path.c_str());\n', True),
    ("the host file service reading", "media/core/Planted.cpp",
     'FILE* file = files_->OpenFile("", "", path.c_str(), "rb");\n', True),
    ("a play port's OpenFile, which takes no mode", "media/players/Planted.cpp",
     "Reel::OpenFile(context_, port, path);\n", True),
    ("open reading", "infra/Planted.cpp", "int fd = ::open(path, O_RDONLY | O_CLOEXEC);\n", True),
    ("an input stream", "sdkshelf/Planted.cpp", "std::ifstream in(path, std::ios::binary);\n", True),
    ("through the helper's temporary", "media/core/Planted.cpp",
     'FILE* file = files_->OpenFile("", "", whole.TemporaryPath().c_str(), "wb");\n', True),
    ("a listed log", "bus/DebugLog.cpp", 'std::FILE* file = std::fopen(path.c_str(), "a");\n' + LOG_MOVED, True),
    ("fdopen of a descriptor opened here", "infra/Planted.cpp",
     'const int fd = ::open(path, O_RDONLY);\nFILE* file = fdopen(fd, "r");\nFILE* other = fdopen(fd, "w");\n', True),
    ("popen reading", "hosts/Planted.cpp", 'FILE* pipe = popen(command, "r");\n', True),
    ("std::copy", "media/core/Planted.cpp", "std::copy(from.begin(), from.end(), to.begin());\n", True),
    ("ftruncate of an open descriptor", "media/core/Planted.cpp", "::ftruncate(fd, 0);\n", True),
    ("a private mapping", "platform/Planted.cpp",
     "void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);\n", True),
    ("a shared read-only mapping", "platform/Planted.cpp",
     "void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);\n", True),
    ("the workbook writer given the temporary", "platform/sheets/Planted.cpp",
     "lxw_workbook* book = workbook_new(file.TemporaryPath().c_str());\n", True),
    ("a named caller of the record start", "media/recording/CDavRecordTranscoder.cpp",
     "Reel::StartDataRecord(&context_, port, fullPath.c_str(), 0);\n", True),
    ("an input file buffer", "sheets/Planted.cpp",
     "std::filebuf buffer;\nvoid Load() { buffer.open(path, std::ios::in); }\n", True),
    ("a writer in a comment", "media/core/Planted.cpp", '// std::fopen(path.c_str(), "wb") was here\n', True),
    ("a test's writer", "media/core/tests/PlantedTest.cpp", 'FILE* file = std::fopen(path.c_str(), "wb");\n', True),
    ("a function declared with a mode", "framework/Planted.h",
     "FILE* OpenFile(const char* folder, const char* fileName, const char* mode);\n", True),
]


class CheckWritersTest(unittest.TestCase):
    def test_cases(self):
        for case, source, text, passes, *line in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                write(root, source, text)
                result = run_check(CHECK, root)
                self.assertEqual(result.returncode == 0, passes, result.stdout + result.stderr)
                if not passes:
                    self.assertIn(f"{source}:{line[0] if line else 1}: ", result.stdout)

    def test_a_listed_writer_that_is_gone_fails(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, "bus/DebugLog.cpp", "void Nothing() {}\n")
            result = run_check(CHECK, root)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("bus/DebugLog.cpp: listed as", result.stdout)


if __name__ == "__main__":
    unittest.main()
