"""What the checks' tests share: a scratch source tree planted file by file, and a check run over it."""
import os
import subprocess
import sys

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as out:
        out.write(text)


def run_check(name, root):
    """Runs tools/<name> over the tree at `root`; its completed process, output captured."""
    return subprocess.run([sys.executable, os.path.join(TOOLS, name), root], capture_output=True, text=True)
