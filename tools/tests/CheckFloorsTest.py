#!/usr/bin/env python3
"""The floors check over scratch source trees: each case writes one include into a small tree and
expects the check to pass or to fail on it, whether the include is written from the source root or
relative to the including file."""
import tempfile
import unittest

from scratch_tree import run_check, write

CHECK = "check-floors"

# A tree with a file on a low floor, one on a high floor, and one in each of two of media's rooms.
TREE = {
    "infra/base/CTime.h": "#pragma once\n",
    "platform/Clock.h": "#pragma once\n",
    "media/core/Helper.h": "#pragma once\n",
    "media/players/Player.h": "#pragma once\n",
    "media/events/Event.h": "#pragma once\n",
    "media/ModuleLoaders.cpp": "",
}

# (case, including file, include, whether the check passes)
CASES = [
    ("from the root, down a floor", "infra/base/Log.cpp", "platform/Clock.h", True),
    ("from the root, up a floor", "platform/Log.cpp", "infra/base/CTime.h", False),
    ("relative, up a floor", "platform/sub/Log.cpp", "../../infra/base/CTime.h", False),
    ("relative, down a floor", "media/core/Log.cpp", "../../infra/base/CTime.h", True),
    ("relative, up from a lower floor into media", "infra/base/Log.cpp", "../../media/core/Helper.h", False),
    ("beside the file", "infra/base/Log.cpp", "CTime.h", True),
    ("relative, down a room", "media/players/Log.cpp", "../core/Helper.h", True),
    ("relative, up a room", "media/core/Log.cpp", "../players/Player.h", False),
    ("from the root, up a room", "media/players/Log.cpp", "media/events/Event.h", False),
    ("the loader table beside the rooms reaches every room", "media/Loaders.cpp", "events/Event.h", True),
    ("a room reaches the loader table", "media/events/Log.cpp", "../ModuleLoaders.cpp", False),
    ("a test reaches up", "platform/tests/LogTest.cpp", "../../infra/base/CTime.h", True),
    ("a fuzz driver reaches up", "platform/sheets/fuzz/LogFuzz.cpp", "infra/base/CTime.h", False),
    ("a fuzz driver reaches down", "infra/fuzz/LogFuzz.cpp", "platform/Clock.h", True),
    ("a system header", "platform/Log.cpp", "<vector>", True),
]


class CheckFloorsTest(unittest.TestCase):
    def test_cases(self):
        for case, source, include, passes in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                for path, text in TREE.items():
                    write(root, path, text)
                spelled = include if include.startswith("<") else f'"{include}"'
                write(root, source, f"#include {spelled}\n")
                run = run_check(CHECK, root)
                self.assertEqual(run.returncode == 0, passes, run.stdout + run.stderr)
                if not passes:
                    self.assertIn(f"{source}:1: includes {include}", run.stdout)


if __name__ == "__main__":
    unittest.main()
