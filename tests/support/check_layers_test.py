#!/usr/bin/env python3
"""scripts/check-layers.py on small trees of its own: an include the layout table allows passes, one
it does not allow fails and is named, and a table that names a folder it has no row for fails."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

TABLE = """| folder | what it holds | may use |
|---|---|---|
| `src/low` | the bottom | nothing |
| `src/low/side` | a library beside it | low |
| `src/high` | the top | low (a note), low/side |
"""


def run(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        tree = pathlib.Path(root)
        (tree / "README.md").write_text(table)
        for name, text in files.items():
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            (tree / name).write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stderr


BASE = {"src/low/A.h": "#pragma once\n", "src/low/side/S.h": '#include "low/A.h"\n'}
CASES = [
    # (what, files added to BASE, table, exit status, words the report must hold)
    ("downward and beside-the-file includes", {"src/high/H.cpp": '#include "H.h"\n#include "low/side/S.h"\n',
                                               "src/high/H.h": "#pragma once\n"}, TABLE, 0, []),
    ("an upward include", {"src/low/B.cpp": '#include "high/H.h"\n', "src/high/H.h": ""}, TABLE, 1,
     ["src/low/B.cpp:1", "src/high"]),
    ("a sideways include the column does not name", {"src/low/side/T.cpp": '  #  include "low/side/S.h"\n'
                                                     '#include "high/H.h"\n', "src/high/H.h": ""}, TABLE, 1,
     ["src/low/side/T.cpp:2"]),
    ("the folder below a library's own, which is a library of its own",
     {"src/low/C.cpp": '#include "side/S.h"\n'}, TABLE, 1, ["src/low/C.cpp:1", "src/low/side"]),
    ("an include found nowhere", {"src/high/G.cpp": '#include "gone/X.h"\n'}, TABLE, 1, ["gone/X.h"]),
    ("a folder without a row", {"src/other/O.cpp": "\n"}, TABLE, 1, ["src/other/O.cpp"]),
    ("a table naming a folder it has no row for", {}, TABLE + "| `src/top` | x | high, the rest |\n", 1,
     ["the rest"]),
]

failed = 0
for what, files, table, status, words in CASES:
    got, report = run({**BASE, **files}, table)
    missing = [word for word in words if word not in report]
    if got != status or missing:
        failed += 1
        print(f"FAILED: {what}: exit {got} (wanted {status}), missing {missing} in:\n{report}")
print(f"{len(CASES) - failed} of {len(CASES)} cases as wanted")
sys.exit(1 if failed else 0)
