#!/usr/bin/env python3
"""ONE-OFF: turn the markdown catalogue tables into the catalogue data files.

This was run once to seed src/i18n/data/{en,ur_Latn,ur}.json. From then on those JSON files are
the source of truth and are edited by hand (by translators); do not re-run this over them.

Usage: extract_catalogue.py <tables.md> <output-dir> [<roman-urdu-listing.md>]

Table rows look like:  | `section.key` | `arg1`, `arg2` | English | Roman Urdu | Urdu |
Cell convention: \\n is a line break, \\| a pipe, and a leading/trailing "␣" stands for one space.
"""
import json
import os
import re
import sys
from collections import OrderedDict

SPACE_SIGN = "\u2423"  # ␣
ROW = re.compile(r"^\| `([A-Za-z0-9_.]+)` \|")
SECTION = re.compile(r"^Section `([A-Za-z]+)`: (\d+) keys")
PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")


def split_cells(line):
    """Split a table row on unescaped pipes; returns the inner cells."""
    cells, cur, i = [], [], 0
    body = line.strip()
    assert body.startswith("|") and body.endswith("|"), line
    body = body[1:-1]
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body) and body[i + 1] == "|":
            cur.append("\\|")
            i += 2
            continue
        if c == "|":
            cells.append("".join(cur))
            cur = []
        else:
            cur.append(c)
        i += 1
    cells.append("".join(cur))
    # Markdown pads each cell with exactly one space on both sides.
    out = []
    for cell in cells:
        if cell.startswith(" "):
            cell = cell[1:]
        if cell.endswith(" "):
            cell = cell[:-1]
        out.append(cell)
    return out


def decode_cell(cell):
    lead = len(cell) - len(cell.lstrip(SPACE_SIGN))
    core = cell[lead:]
    trail = len(core) - len(core.rstrip(SPACE_SIGN))
    if trail:
        core = core[:-trail]
    if SPACE_SIGN in core:
        raise SystemExit(f"space sign inside a text: {cell!r}")
    core = core.replace("\\|", "|").replace("\\n", "\n")
    if "\\" in core:
        raise SystemExit(f"unknown escape in {cell!r}")
    return " " * lead + core + " " * trail


ROOT_ORDER = ["about", "auth", "checkout", "common", "customers", "dashboard", "deals", "expenses",
              "morningRates", "nav", "rawItems", "reports", "sale", "sales", "settings", "staff",
              "stock", "udhari", "ui", "vendors"]
FN_ROW = re.compile(r"^\| `([A-Za-z0-9_.]+)` \| ([^|]*) \| (.*) \|$")


def check_roman_urdu_functions(lines, roman):
    """Cross-check against the second listing of the Roman-Urdu texts with arguments, written as
    quoted pieces joined by + to argument names."""
    in_part = False
    checked = 0
    for line in lines:
        if line.startswith("| key | arguments | Roman-Urdu text |"):
            in_part = True
            continue
        if not line.startswith("|"):
            in_part = False
        if not in_part:
            continue
        m = FN_ROW.match(line)
        if not m:
            continue
        key, args, expr = m.group(1), m.group(2), m.group(3)
        names = re.findall(r"`([A-Za-z]+)`", args)
        text = []
        for piece in re.findall(r'"[^"]*"|`[A-Za-z]+`|a double quote|a line break|the argument', expr):
            if piece.startswith('"'):
                text.append(piece[1:-1])
            elif piece == "a double quote":
                text.append('"')
            elif piece == "a line break":
                text.append("\n")
            elif piece == "the argument":
                text.append(None)
            else:
                text.append("{" + piece.strip("`") + "}")
        want = roman[key]
        if None in text:
            only = re.findall(r"\{([A-Za-z]+)\}", want)
            text = ["{" + only[0] + "}" if x is None else x for x in text]
        if "".join(text) != want:
            raise SystemExit(f"{key}: Roman-Urdu listing {''.join(text)!r} != table {want!r}")
        checked += 1
    print(f"cross-checked {checked} Roman-Urdu texts with arguments")


def main():
    src, outdir = sys.argv[1], sys.argv[2]
    listing = sys.argv[3] if len(sys.argv) > 3 else None
    langs = {"en": OrderedDict(), "ur_Latn": OrderedDict(), "ur": OrderedDict()}
    expected = {}
    section = None
    counts = {}
    functions = 0
    with open(src, encoding="utf-8") as f:
        lines = f.read().split("\n")
    in_catalogue = False
    for line in lines:
        m = SECTION.match(line)
        if line.startswith("#") or line.startswith("**"):
            in_catalogue = False
        if m:
            in_catalogue = True
            section = m.group(1)
            expected[section] = int(m.group(2))
            counts[section] = 0
            continue
        if not in_catalogue or not ROW.match(line):
            continue
        cells = split_cells(line)
        if len(cells) != 5:
            raise SystemExit(f"row with {len(cells)} cells: {line}")
        key = cells[0].strip("`")
        if key.split(".")[0] != section:
            # A row filed under a neighbouring table; it still belongs to its own section.
            pass
        args = [a.strip().strip("`") for a in cells[1].split(",") if a.strip()]
        texts = [decode_cell(c) for c in cells[2:]]
        for lang, text in zip(("en", "ur_Latn", "ur"), texts):
            if key in langs[lang]:
                raise SystemExit(f"duplicate key {key}")
            langs[lang][key] = text
            found = PLACEHOLDER.findall(text)
            if sorted(found) != sorted(args):
                raise SystemExit(f"{key} ({lang}): placeholders {found} but arguments {args}")
            stray = PLACEHOLDER.sub("", text)
            if "{" in stray or "}" in stray:
                raise SystemExit(f"{key} ({lang}): stray brace")
        if PLACEHOLDER.findall(texts[0]) != args:
            raise SystemExit(f"{key}: argument column order {args} differs from the English order")
        if args:
            functions += 1
        counts[key.split(".")[0]] = counts.get(key.split(".")[0], 0) + 1

    for sec, n in expected.items():
        if counts.get(sec) != n:
            raise SystemExit(f"section {sec}: {counts.get(sec)} keys, expected {n}")
    total = sum(counts.values())
    print(f"{len(counts)} sections, {total} keys, {functions} functions")
    if listing:
        with open(listing, encoding="utf-8") as f:
            check_roman_urdu_functions(f.read().split("\n"), langs["ur_Latn"])
    os.makedirs(outdir, exist_ok=True)
    for lang, table in langs.items():
        # Sections in the catalogue root's order; keys in table order within a section.
        table = OrderedDict(sorted(table.items(), key=lambda kv: ROOT_ORDER.index(kv[0].split(".")[0])))
        with open(f"{outdir}/{lang}.json", "w", encoding="utf-8") as f:
            json.dump(table, f, ensure_ascii=False, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
