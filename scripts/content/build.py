#!/usr/bin/env python3
"""Rebuilds everything in content/ and checks it: the levels, the screens
and the demonstration recording (which is planned on levels 1 and 2, so it
comes after them)."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STEPS = ["levels.py", "screens.py", "make_rec.py", "check_levels.py",
         "check_screens.py"]


def main():
    for script in STEPS:
        print("== %s" % script)
        if subprocess.run([sys.executable, "-B", os.path.join(HERE, script)]
                          ).returncode != 0:
            print("%s failed" % script)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
