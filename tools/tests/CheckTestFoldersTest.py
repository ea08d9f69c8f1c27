#!/usr/bin/env python3
"""The test folder check over scratch source trees: each case plants one test file and expects the
check to pass or to fail on it."""
import tempfile
import unittest

from scratch_tree import run_check, write

CHECK = "check-test-folders"

HELPER = "platform/RunFolder.h"
HELPER_TEXT = 'const char* base = std::getenv("TEST_TMPDIR");\nmkdtemp(pattern.data());\n'

# (case, planted file, its text, whether the check passes)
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
    ("a path a page names, never made", "media/analytics/tests/HeatTest.cpp",
     'EXPECT_FALSE(ctrl_->Save("/tmp/x.bmp"));\n', True),
    ("production code", "framework/Settings.cpp",
     'return std::filesystem::temp_directory_path() / "pushport";\n', True),
]


class CheckTestFoldersTest(unittest.TestCase):
    def test_cases(self):
        for case, source, text, passes in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                write(root, HELPER, HELPER_TEXT)
                write(root, source, text)
                run = run_check(CHECK, root)
                self.assertEqual(run.returncode == 0, passes, run.stdout + run.stderr)
                if not passes:
                    self.assertIn(f"{source}:1: ", run.stdout)


if __name__ == "__main__":
    unittest.main()
