#!/usr/bin/env python3
"""The thread-local check over scratch source trees: each case plants one file and expects the check
to pass or to fail on it."""
import tempfile
import unittest

from scratch_tree import run_check, write

CHECK = "check-thread-locals"

MACRO = "platform/StaticTls.h"
MACRO_TEXT = "#define PP_THREAD_LOCAL thread_local\n"

# (case, planted file, its text, whether the check passes)
CASES = [
    ("the bare keyword", "framework/PageMethodScope.cpp", "thread_local std::string_view current;\n", False),
    ("the compiler's keyword", "sdkshelf/panekit/PictureFiles.cpp", "static __thread int depth;\n", False),
    ("the C keyword", "platform/hid/Reader.c", "_Thread_local int last;\n", False),
    ("in a test", "infra/base/tests/ThreadTest.cpp", "thread_local int seen = 0;\n", False),
    ("the macro", "framework/PageMethodScope.cpp", "PP_THREAD_LOCAL std::string_view current;\n", True),
    ("in a comment", "framework/PageMethodScope.cpp", "int x;  // not a thread_local\n", True),
]


class CheckThreadLocalsTest(unittest.TestCase):
    def test_cases(self):
        for case, source, text, passes in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                write(root, MACRO, MACRO_TEXT)
                write(root, source, text)
                run = run_check(CHECK, root)
                self.assertEqual(run.returncode == 0, passes, run.stdout + run.stderr)
                if not passes:
                    self.assertIn(f"{source}:1: ", run.stdout)


if __name__ == "__main__":
    unittest.main()
