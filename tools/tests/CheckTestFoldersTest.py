#!/usr/bin/env python3
"""The test folder check over scratch source trees: each case plants one test file (and what it
includes or its CMake list names) and expects the check to pass or to fail on the planted line."""
import tempfile
import unittest

from scratch_tree import run_check, write

CHECK = "check-test-folders"

HELPER = "platform/RunFolder.h"
HELPER_TEXT = 'const char* base = std::getenv("TEST_TMPDIR");\nmkdtemp(pattern.data());\n'

# (case, planted file, its text, whether the check passes, more files planted beside it)
CASES = [
    ("a fixed folder below the test's temporary folder", "sdkshelf/panekit/tests/PictureFilesTest.cpp",
     'const fs::path folder_ = fs::path(::testing::TempDir()) / "picture-files-test";\n', False),
    ("a fixed folder below the system's", "bus/tests/SettingsTest.cpp",
     'const auto folder = std::filesystem::temp_directory_path() / "settings-test";\n', False),
    ("a folder made by hand", "media/core/tests/MediaHost.h",
     'char pattern[] = "/tmp/avcore-test-XXXXXX";\nmkdtemp(pattern);\n', False),
    ("the temporary folder from the environment", "rules/engine/tests/EngineTest.cpp",
     'const char* tmp = std::getenv("TEST_TMPDIR");\nfolder_ = fs::path(tmp != nullptr ? tmp : "/tmp") / "x";\n',
     False),
    ("a fuzz driver's fixed folder", "codecs/fuzz/MapFuzz.cpp",
     'static const auto path = std::filesystem::temp_directory_path() / "codec-map";\n', False),
    ("a Node.js test's fixed folder", "media/tests/e2e/map.test.js",
     "const folder = path.join(os.tmpdir(), 'map-e2e');\nfs.mkdirSync(folder);\n", False),
    ("the one helper", "sdkshelf/panekit/tests/PictureFilesTest.cpp",
     'const platform::RunFolder folder_{"picture-files-test"};\n', True),
    ("a Node.js test's fresh folder", "media/tests/e2e/map.test.js",
     "const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'map-e2e-'));\n", True),
    ("a fixed folder as text, never made", "platform/process/tests/SharedMemoryTest.cpp",
     'ObjectFolder folder("/tmp/tree-one/objects");\n', False),
    ("a path a page names in it", "media/analytics/tests/HeatTest.cpp",
     'EXPECT_FALSE(ctrl_->Save("/tmp/x.bmp"));\n', False),
    ("the system's other temporary folder", "media/core/tests/MediaHost.h",
     'const std::string folder = "/var/tmp/avcore-test";\n', False),
    ("the shared-memory folder", "platform/tests/MappingTest.cpp",
     'const char* regions = "/dev/shm";\n', False),
    ("the C library's name for it", "platform/tests/FilesTest.cpp",
     'const std::string folder = std::string(P_tmpdir) + "/files-test";\n', False),
    ("the folder joined further", "bus/tests/SettingsTest.cpp",
     'const auto folder = std::filesystem::path("/tmp") / "settings-test";\n', False),
    ("in a raw text", "adaptor/tests/OneToOneTest.cpp",
     'Parse(R"({"fileName":"/tmp/c.bin"})");\n', False),
    ("a support header outside the test folders", "media/testing/MediaFolders.h",
     'inline const char* kFolder = "/tmp/media-test";\n', False,
     {"media/core/tests/MediaTest.cpp": '#include "media/testing/MediaFolders.h"\n'}),
    ("a source a test target compiles from elsewhere", "sdkshelf/panekit/PictureFiles.cpp",
     'const char* kScratch = "/tmp/pictures";\n', False,
     {"sdkshelf/panekit/tests/CMakeLists.txt":
      "pp_test(PictureFilesTest SOURCES PictureFilesTest.cpp ${CMAKE_SOURCE_DIR}/sdkshelf/panekit/PictureFiles.cpp)\n"}),
    ("a path outside the temporary folder", "media/analytics/tests/HeatTest.cpp",
     'EXPECT_FALSE(ctrl_->Save("/srv/pages/x.bmp"));\n', True),
    ("a name that only starts like it", "media/analytics/tests/HeatTest.cpp",
     'EXPECT_FALSE(ctrl_->Save("/tmpfiles/x.bmp"));\n', True),
    ("production code", "framework/Settings.cpp",
     'return std::filesystem::temp_directory_path() / "pushport";\n', True),
    ("production code a test includes, reaching the folder through the system", "framework/Settings.h",
     'return std::filesystem::temp_directory_path() / "pushport";\n', True,
     {"framework/tests/SettingsTest.cpp": '#include "framework/Settings.h"\n'}),
]


class CheckTestFoldersTest(unittest.TestCase):
    def test_cases(self):
        for case, source, text, passes, *more in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                write(root, HELPER, HELPER_TEXT)
                write(root, source, text)
                for path, planted in (more[0] if more else {}).items():
                    write(root, path, planted)
                run = run_check(CHECK, root)
                self.assertEqual(run.returncode == 0, passes, run.stdout + run.stderr)
                if not passes:
                    self.assertIn(f"{source}:1: ", run.stdout)


if __name__ == "__main__":
    unittest.main()
