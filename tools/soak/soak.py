#!/usr/bin/env python3
"""A random player that never tires: plays a game headless with random input drawn from a seed.

For every seed the game folder is copied once, and the game is played in chunks of virtual
time (a fresh engine each, on the same folder, so save files and global data carry over)
until the virtual time asked for has passed. Each chunk's input is drawn from the seed: clicks
and right clicks anywhere, moves, keys, the wheel, held Ctrl, the menu bar's commands as the
`menubar` event lists them (saves and loads into random slots among them), resets, answers to
message boxes and dialogs. `--auto` answers whatever the input leaves open.

A chunk fails on a crash, a sanitizer report, a hang (no exit within the wall-clock limit), a
script error, or a stall other than the time limit. After a chunk, a save check plays a part
of the chunk again, saves into a random slot, lets time pass and loads that slot; a second run
saves and loads at once; both then get the same input. What the game does after the load must
be the same in both transcripts (times and sound aside): a save that does not load back into
the same game fails the seed.

Usage:
  tools/soak/soak.py --engine build/asan/app/kestrovan --game build/asan/games/demo \\
      --seeds 1,2,3 --minutes 20
  tools/soak/soak.py ... --hours 10            (the long run)
Exit status 0 when every seed passed; 1 with a line "FAIL seed=N chunk=K: why" per failure
(the chunk's input and transcript, and for a save check the game folder it started from and
both inputs, are kept in --keep); 2 for a usage error.
"""
import argparse
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

KEYS = ["enter", "escape", "space", "up", "down", "left", "right", "pageup", "pagedown", "tab",
        "backspace", "home", "end", "insert", "delete", "shift", "alt", "a", "y", "n", "1",
        "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"]
ANSWERS = ["yes", "no", "ok", "cancel", "0", "1", "3", "50,50,50", "Soak"]
SANITIZER_MARKS = ["AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:",
                   "ThreadSanitizer", "MemorySanitizer"]
SAVE_BASE, LOAD_BASE, RESET = 41000, 41100, 40028
END_COMMANDS = {40001}  # the game's own end: played rarely, so that chunks are not all short


class Failure(Exception):
    pass


def run_engine(engine, game, args, wall_s, work):
    """Runs the engine; returns (exit status, stderr text, events). Raises Failure on a crash,
    a sanitizer report or a hang."""
    events_file = work / "events.jsonl"
    cmd = [str(engine), "--headless", "--allow-plugins", "--events", str(events_file)] + args + [str(game)]
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    env["KESTROVAN_LOCK_DIR"] = str(work / "lock")
    # The player's own configuration and data stay out of it.
    env["XDG_CONFIG_HOME"] = str(work / "config")
    env["XDG_DATA_HOME"] = str(work / "data")
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=wall_s, env=env)
    except subprocess.TimeoutExpired:
        raise Failure(f"hang: no exit within {wall_s} s of wall-clock time")
    err = p.stderr.decode("utf-8", "replace")
    for mark in SANITIZER_MARKS:
        if mark in err:
            raise Failure(f"sanitizer report ({mark}):\n{err[-4000:]}")
    if p.returncode < 0 or (p.returncode >= 128 and p.returncode != 128 + 15):
        raise Failure(f"crash: exit status {p.returncode}\n{err[-4000:]}")
    events = []
    if events_file.exists():
        for line in events_file.read_text(encoding="utf-8", errors="replace").splitlines():
            try:
                events.append(json.loads(line))
            except json.JSONDecodeError:
                raise Failure(f"transcript line is not JSON: {line[:200]}")
    return p.returncode, err, events


def judge(status, err):
    """Why a chunk ended, when that is fine (the game ended, the time limit came, a random answer
    did not fit its box); a script error or any other stall fails."""
    if status == 0:
        return "the game ended"
    if status == 1:
        raise Failure(f"script error: {err.strip()[-2000:]}")
    if status == 3 and "time limit reached" in err:
        return "time limit"
    if status == 3 and "answer" in err:
        return "an answer named no button of its box"  # random answers do that
    raise Failure(f"exit status {status}: {err.strip()[-2000:]}")


def probe(engine, game, work, wall_s):
    """The menu bar's commands and the screen size, from a short read-along run."""
    shot = work / "probe.bmp"
    status, err, events = run_engine(engine, game, ["--auto", "--timeout", "3000", "--screenshot", str(shot)],
                                     wall_s, work)
    judge(status, err)
    commands = []
    for ev in events:
        if ev.get("event") == "menubar" and "commands" in ev:
            commands = [c for c in ev["commands"] if c not in END_COMMANDS]
    width, height = 640, 480
    if shot.exists():
        head = shot.read_bytes()[:26]
        if head[:2] == b"BM" and len(head) >= 26:
            width, height = struct.unpack("<ii", head[18:26])
            height = abs(height)
    return commands, width, height


class InputMaker:
    """Random input lines drawn from one generator."""

    def __init__(self, rng, commands, width, height):
        self.rng, self.width, self.height = rng, width, height
        self.commands = commands
        self.slots = sorted({c - SAVE_BASE for c in commands if SAVE_BASE < c <= SAVE_BASE + 20}) or [1]

    def wait(self):
        r = self.rng.random()
        return self.rng.randint(10, 300) if r < 0.75 else self.rng.randint(300, 4000)

    def where(self):
        return f"{self.rng.randrange(self.width)} {self.rng.randrange(self.height)}"

    def action(self, clicks_only=False):
        rng = self.rng
        r = rng.random()
        if clicks_only or r < 0.38:
            return [f"click {self.where()}"] if rng.random() < 0.8 else ["click"]
        if r < 0.46:
            return [f"rclick {self.where()}"]
        if r < 0.56:
            return [f"move {self.where()}"]
        if r < 0.70:
            return [f"key {rng.choice(KEYS)}"]
        if r < 0.75:
            return [f"wheel {rng.choice([-3, -2, -1, 1, 2, 3])}"]
        if r < 0.77:
            return ["keydown ctrl", f"wait {rng.randint(100, 3000)}", "keyup ctrl"]
        if r < 0.83 and self.commands:
            return [f"menu {rng.choice(self.commands)}"]
        if r < 0.87:
            return [f"menu {SAVE_BASE + rng.choice(self.slots)}"]
        if r < 0.91:
            return [f"menu {LOAD_BASE + rng.choice(self.slots)}"]
        if r < 0.92:
            return [f"menu {RESET}"]
        if r < 0.925:
            return [f"answer {rng.choice(ANSWERS)}"]
        return [f"char {rng.choice('abcxyz0123')}"]

    def lines(self, span_ms, clicks_only=False):
        out, t = [], 0
        while t < span_ms:
            w = self.wait()
            out.append(f"wait {w}")
            t += w
            out.extend(self.action(clicks_only))
        return out


# What the game does, compared after a load. Sound is left out: a load stops and restarts it, but
# what was already playing (a voice, the music's ducking) ends on the clock, not with the game.
GAME_EVENTS = {"text", "newpage", "select", "selected", "buttons", "button", "effect", "shake", "backlog",
               "messagebox", "dialog", "textfield", "save", "load", "menu", "plugin", "title", "fullscreen"}


def after_last_load(events):
    """The game's events after the last load, without their times; None when nothing was
    loaded. The save and load screens list the slots' file times, which are the machine's."""
    last = max((i for i, ev in enumerate(events) if ev.get("event") == "load"), default=None)
    if last is None:
        return None
    out = []
    for ev in events[last + 1:]:
        if ev.get("event") not in GAME_EVENTS:
            continue
        ev = {k: v for k, v in ev.items() if k != "t"}
        if ev.get("form") in ("save", "load"):
            ev.pop("options", None)
        out.append(ev)
    return out


def save_check(engine, game_copy, maker, prefix, seed_note, work, wall_s, keep):
    """Plays `prefix`, saves into a random slot, and compares loading it after more play with
    loading it at once. Returns a note; raises Failure when the two differ."""
    rng = maker.rng
    slot = rng.choice(maker.slots)
    # What the window keeps is not the game's to restore: the menu bar (opened by F10 or Alt)
    # stays out of these runs, and the mouse is put in one place before each load.
    window_keys = ("key f10", "key alt")
    prefix = [line for line in prefix if line not in window_keys]
    # Time passes before the later load, with nothing done: the game must come back from
    # wherever the clock took it (animations, automatic reading, waits with a time-out).
    later = [f"wait {rng.randint(2000, 30000)}"]
    tail = maker.lines(rng.randint(5000, 30000))
    tail = [line for line in tail if not line.startswith(("menu", "answer")) and line not in window_keys]
    save = [f"menu {SAVE_BASE + slot}", "wait 200"]
    load = [f"move {maker.where()}", f"menu {LOAD_BASE + slot}", "wait 200"]
    runs = {"played-on": prefix + save + later + load + tail, "at-once": prefix + save + load + tail}
    results = {}
    for name, lines in runs.items():
        # Each from the same folder state: what the chunk's play left there.
        folder = work / f"check-{name}"
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(game_copy, folder, symlinks=True)
        (work / "input.txt").write_text("\n".join(lines) + "\n")
        budget = sum(int(l.split()[1]) for l in lines if l.startswith("wait ")) + 60000
        status, err, events = run_engine(engine, folder, ["--auto", "--input", str(work / "input.txt"),
                                                          "--timeout", str(budget)], wall_s, work)
        judge(status, err)  # a failure raises
        saved = any(ev.get("event") == "save" for ev in events)
        results[name] = (saved, after_last_load(events), lines)
        shutil.rmtree(folder, ignore_errors=True)
    (saved_a, after_a, lines_a), (saved_b, after_b, lines_b) = results["played-on"], results["at-once"]
    if not saved_a or not saved_b or after_a is None or after_b is None:
        return "save check: nothing saved or loaded there"
    if after_a != after_b:
        first = next((i for i, (x, y) in enumerate(zip(after_a, after_b)) if x != y), min(len(after_a), len(after_b)))
        keep.mkdir(parents=True, exist_ok=True)
        shutil.copytree(game_copy, keep / f"{seed_note}-folder", symlinks=True, dirs_exist_ok=True)
        (keep / f"{seed_note}-played-on.txt").write_text("\n".join(lines_a) + "\n")
        (keep / f"{seed_note}-at-once.txt").write_text("\n".join(lines_b) + "\n")
        show = lambda evs: json.dumps(evs[first], ensure_ascii=False) if first < len(evs) else "(ended)"
        raise Failure(f"slot {slot} did not load back into the same game: event {first} after the load is\n"
                      f"  played on: {show(after_a)}\n  at once:   {show(after_b)}")
    return f"save check: slot {slot}, {len(after_a)} events alike"


def soak_seed(args, seed, keep):
    rng = random.Random(seed)
    total_ms = int(args.hours * 3600000 + args.minutes * 60000)
    with tempfile.TemporaryDirectory(prefix=f"kv_soak_{seed}_") as tmp:
        work = Path(tmp)
        game = work / "game"
        shutil.copytree(args.game, game, symlinks=True)
        commands, width, height = probe(args.engine, game, work, args.wall_limit)
        maker = InputMaker(rng, commands, width, height)
        played, chunk = 0, 0
        started = time.monotonic()
        while played < total_ms:
            chunk += 1
            span = min(args.chunk_minutes * 60000, total_ms - played)
            lines = maker.lines(span)
            (work / "input.txt").write_text("\n".join(lines) + "\n")
            choices = f"random:{rng.randrange(1 << 32)}"
            note = f"seed{seed}-chunk{chunk}"
            try:
                status, err, events = run_engine(args.engine, game,
                                                 ["--auto", "--choices", choices, "--input", str(work / "input.txt"),
                                                  "--timeout", str(span)], args.wall_limit, work)
                why = judge(status, err)
                reached = max((ev.get("t", 0) for ev in events), default=0)
                played += max(reached, 1000)  # a game that ends at once still uses up time
                check = ""
                if args.save_checks and rng.random() < args.save_checks:
                    cut = rng.randrange(len(lines) + 1)
                    check = "; " + save_check(args.engine, game, maker, lines[:cut], note, work, args.wall_limit,
                                              keep)
                print(f"seed {seed} chunk {chunk}: {reached / 1000:.1f} s virtual ({why}){check}", flush=True)
            except Failure as f:
                keep.mkdir(parents=True, exist_ok=True)
                shutil.copy(work / "input.txt", keep / f"{note}-input.txt")
                if (work / "events.jsonl").exists():
                    shutil.copy(work / "events.jsonl", keep / f"{note}-events.jsonl")
                print(f"FAIL seed={seed} chunk={chunk}: {f}", flush=True)
                return False
        print(f"seed {seed}: {played / 60000:.1f} virtual minutes in {time.monotonic() - started:.0f} s, clean",
              flush=True)
        return True


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", required=True, type=Path, help="the kestrovan program (an asan build finds more)")
    ap.add_argument("--game", required=True, type=Path, help="the game folder (played on a copy, so that it stays as it is)")
    ap.add_argument("--seeds", default="1", help="comma-separated seeds (default 1)")
    ap.add_argument("--minutes", type=float, default=0, help="virtual minutes per seed")
    ap.add_argument("--hours", type=float, default=0, help="virtual hours per seed (added to --minutes)")
    ap.add_argument("--chunk-minutes", type=float, default=20, help="virtual minutes per engine run (default 20)")
    ap.add_argument("--save-checks", type=float, default=1.0,
                    help="chance of a save check after each chunk (default 1: every chunk)")
    ap.add_argument("--wall-limit", type=float, default=900, help="wall-clock seconds an engine run may take")
    ap.add_argument("--keep", type=Path, default=Path("soak-failures"), help="where failing inputs are kept")
    args = ap.parse_args()
    try:
        seeds = [int(s) for s in args.seeds.split(",") if s]
    except ValueError:
        ap.error("--seeds needs numbers separated by commas")
    if args.minutes <= 0 and args.hours <= 0:
        ap.error("give --minutes or --hours")
    if not args.engine.exists() or not args.game.is_dir():
        ap.error("--engine and --game must exist")
    ok = all([soak_seed(args, seed, args.keep) for seed in seeds])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
