#!/usr/bin/env python3
"""Fails on an #include in src/ that the layout table of README.md does not allow.

The table's "may use" column is the one list of the layers: a file in a folder may include headers of
its own folder and of the folders that column names for it, nothing else of src/. A folder counts as
the deepest row that holds it (src/platform/pulse is its own row, src/platform/version belongs to
src/platform). Words in brackets in the column are notes ("platform (Qt D-Bus)"); "nothing" is none.
A quoted include that is found neither beside the file nor under src/ fails too, so a header cannot
hide from the check by a path of its own.
  scripts/check-layers.py [ROOT]   (ROOT: the top of the tree, default this script's parent folder)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
SRC = ROOT / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ROW = re.compile(r"^\|\s*`src/([^`]+)`\s*\|.*\|\s*([^|]*?)\s*\|\s*$")


def read_table():
    """The folders of src/ and what each may use, from README.md's layout table."""
    may_use = {}
    for line in (ROOT / "README.md").read_text(encoding="utf-8").splitlines():
        row = ROW.match(line)
        if not row:
            continue
        folder, column = row.group(1), re.sub(r"\([^)]*\)", "", row.group(2))
        names = [name.strip() for name in column.split(",") if name.strip()]
        may_use[folder] = set() if names == ["nothing"] else set(names)
    unknown = {name for names in may_use.values() for name in names} - may_use.keys()
    if unknown:
        sys.exit(f"README.md: the layout table names folders it has no row for: {', '.join(sorted(unknown))}")
    return may_use


def folder_of(path, folders):
    """The deepest folder of the table that holds path (relative to src/), or None."""
    parts = path.relative_to(SRC).parent.parts
    for depth in range(len(parts), 0, -1):
        candidate = "/".join(parts[:depth])
        if candidate in folders:
            return candidate
    return None


def main():
    may_use = read_table()
    faults = []
    sources = sorted(p for p in SRC.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())
    for source in sources:
        own = folder_of(source, may_use)
        if own is None:
            faults.append(f"{source.relative_to(ROOT)}: its folder has no row in README.md's layout table")
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            include = INCLUDE.match(line)
            if not include:
                continue
            name = include.group(1)
            beside, under_src = source.parent / name, SRC / name
            target = beside if beside.is_file() else under_src if under_src.is_file() else None
            where = f"{source.relative_to(ROOT)}:{number}"
            if target is None:
                faults.append(f'{where}: "{name}" is found neither beside the file nor under src/')
                continue
            used = folder_of(target.resolve(), may_use)
            if used != own and used not in may_use[own]:
                faults.append(f'{where}: src/{own} includes "{name}" of src/{used}, '
                              f"which its \"may use\" column does not name")
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"layers: {len(sources)} files of src/, {len(faults)} includes against the layout table")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
