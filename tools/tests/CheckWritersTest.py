#!/usr/bin/env python3
"""The writers check over scratch source trees: each case plants one file and expects the check to
pass, or to fail naming the planted file's line, whichever way the file is opened for writing."""
import tempfile
import unittest

from scratch_tree import run_check, write

CHECK = "check-writers"

# (case, planted file, its text, whether the check passes)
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
    ("a listed log with another mode", "bus/DebugLog.cpp", 'std::FILE* file = std::fopen(path.c_str(), "w");\n',
     False),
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
    ("a listed log", "bus/DebugLog.cpp", 'std::FILE* file = std::fopen(path.c_str(), "a");\n', True),
    ("a writer in a comment", "media/core/Planted.cpp", '// std::fopen(path.c_str(), "wb") was here\n', True),
    ("a test's writer", "media/core/tests/PlantedTest.cpp", 'FILE* file = std::fopen(path.c_str(), "wb");\n', True),
    ("a function declared with a mode", "framework/Planted.h",
     "FILE* OpenFile(const char* folder, const char* fileName, const char* mode);\n", True),
]


class CheckWritersTest(unittest.TestCase):
    def test_cases(self):
        for case, source, text, passes in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                write(root, source, text)
                result = run_check(CHECK, root)
                self.assertEqual(result.returncode == 0, passes, result.stdout + result.stderr)
                if not passes:
                    self.assertIn(f"{source}:1: ", result.stdout)

    def test_a_listed_writer_that_is_gone_fails(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, "bus/DebugLog.cpp", "void Nothing() {}\n")
            result = run_check(CHECK, root)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("bus/DebugLog.cpp: listed as", result.stdout)


if __name__ == "__main__":
    unittest.main()
