#!/usr/bin/env python3
"""Keeps the source tree's layers and wording honest.

Layers: each folder of src/ sits on a floor (LAYERS, lowest first). A file may include headers of
its own floor or below; an include that climbs is an error unless ALLOWED lists it with its
reason. Words: code, comments and file names never match the patterns DEVELOPERS.md lists.

Usage: tools/check_layers.py [--counts]   (--counts prints the includes between folders)
Exit status 0 when clean, 1 with one line per finding otherwise.
"""
import re
import sys
from collections import Counter
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Lowest first. Folders on one floor may include each other.
LAYERS = [
    ["common"],
    ["platform"],
    ["archive"],  # codecs: KVA format, LZSS, SPB, packing
    ["resources"],  # which archive or loose file holds a name; decoder plug-ins; the library cache
    ["script"],  # loader, labels, variables, readers, expressions, executor, dispatch
    ["input"],  # the message pump and the one modal loop
    ["graphics", "sound"],
    ["text"],
    ["persist"],
    ["plugin", "debug"],
    ["ui"],  # screens that take over the player's input
    ["host"],  # start-up, life cycle, menus, the Engine aggregate
    ["app"],
]

# (from folder, included path prefix): why the climb is right. At most ten entries.
ALLOWED = {
    ("*", "host/engine.h"): "every subsystem works on the one Engine that owns all state",
    ("*", "ui/selection_state.h"): "the choice texts, colours and interface voices that text buttons and the "
    "sound commands set live with the selection screens that show them",
    ("*", "ui/right_menu_state.h"): "the right-click menu's items and routine are set by text and control "
    "commands and saved with the game",
    ("*", "ui/wait"): "the text display ends its lines and pages with the click waits, and save files keep the "
    "wait cursors",
    ("*", "host/main_menu.h"): "commands that change a setting the menu bar shows refresh the menu bar",
    ("*", "plugin/plugin_host.h"): "the compositor draws plug-in layers, and decoder plug-ins are called in the "
    "plug-in host's engine scope",
    ("*", "text/text_display.h"): "`return` resumes the text window's deferred wait, the executor runs text "
    "lines, and string sprites lay out text as the window does",
    ("input", "sound/"): "the window timer that the pump runs follows the sound channels, music and movies",
    ("*", "persist/"): "the executor takes the save point a save file resumes at, and long waits write the "
    "global files",
    ("resources", "script/script_error.h"): "a resource that cannot be opened is a script error, raised where "
    "the lookup fails",
}

def read_word_patterns():
    """The patterns of DEVELOPERS.md's "patterns" block: (compiled pattern, what it means)."""
    text = (ROOT / "DEVELOPERS.md").read_text(encoding="utf-8")
    block = text.split("```patterns\n", 1)[1].split("```", 1)[0]
    return [(re.compile(p), what) for p, what in (line.split("\t", 1) for line in block.splitlines() if line)]


FORBIDDEN_WORDS = read_word_patterns()
WORD_ROOTS = ["src", "app", "include", "tools", "tests", "bench", "scripts", "docs", "games", "examples"]
WORD_FILES = ["README.md", "CMakeLists.txt", ".ci/run"]
TEXT_SUFFIXES = {".cpp", ".h", ".py", ".sh", ".cmake", ".txt", ".md", ".toml", ".json", ""}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([^"]+)"', re.M)


def floor_of(folder):
    for i, floor in enumerate(LAYERS):
        if folder in floor:
            return i
    return None


def source_files():
    for base in ("src", "app"):
        for path in sorted((ROOT / base).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                yield path


def folder_of(path):
    rel = path.relative_to(ROOT)
    return rel.parts[0] if rel.parts[0] == "app" else rel.parts[1]


def check_layers(counts):
    problems = []
    pairs = Counter()
    for path in source_files():
        src = folder_of(path)
        src_floor = floor_of(src)
        rel = path.relative_to(ROOT)
        if src_floor is None:
            problems.append(f"{rel}: folder '{src}' is on no floor of tools/check_layers.py")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            dst, rest = match.group(1), match.group(2)
            dst_floor = floor_of(dst)
            if dst_floor is None:
                continue  # the plug-in interface (kestrovan/...) and the like
            target = f"{dst}/{rest}"
            allowed = any(frm in ("*", src) and target.startswith(prefix) for frm, prefix in ALLOWED)
            if dst != src:
                pairs[(src, dst, dst_floor > src_floor and not allowed)] += 1
            if dst_floor <= src_floor or allowed:
                continue
            line = text.count("\n", 0, match.start()) + 1
            problems.append(f"{rel}:{line}: '{src}' includes {target}, a layer above it")
    if counts:
        for (a, b, up), n in sorted(pairs.items()):
            print(f"{a:>10} -> {b:<10} {n:4}{'  up' if up else ''}")
        print(f"includes between folders: {sum(pairs.values())}, "
              f"climbing outside the allow-list: {sum(n for (a, b, up), n in pairs.items() if up)}")
    return problems


def word_files():
    for name in WORD_FILES:
        if (ROOT / name).is_file():
            yield ROOT / name
    for base in WORD_ROOTS:
        for path in sorted((ROOT / base).rglob("*")):
            if path.is_file() and path.suffix in TEXT_SUFFIXES:
                yield path


def check_words():
    problems = []
    for path in word_files():
        rel = path.relative_to(ROOT)
        for pattern, what in FORBIDDEN_WORDS:
            if pattern.search(str(rel)):
                problems.append(f"{rel}: the file name uses {what}")
        try:
            text = path.read_text(encoding="utf-8")
        except UnicodeDecodeError:
            continue  # Shift_JIS game data
        for number, line in enumerate(text.splitlines(), 1):
            for pattern, what in FORBIDDEN_WORDS:
                if pattern.search(line):
                    problems.append(f"{rel}:{number}: uses {what}: {line.strip()[:100]}")
    return problems


def main():
    if len(ALLOWED) > 10:
        print("tools/check_layers.py: the allow-list holds more than ten entries")
        return 1
    problems = check_layers("--counts" in sys.argv) + check_words()
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
