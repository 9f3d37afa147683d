#!/usr/bin/env python3
"""Editors measured in real windows on the X display in DISPLAY (bench/compare_peers.sh and
bench/compare_replace.sh start it under xvfb-run): Vemlo and the other editors installed, one
program at a time, alternating the programs, best of several runs.

  window_bench.py peers VEMLO WORK [--runs N] [--cap SECONDS] [--programs a,b,...]
                  [--rows empty,text100,text1g,line,idle,binary]
  window_bench.py replace VEMLO WORK [--runs N] [--cap SECONDS] [--before EARLIER_VEMLO]

WORK holds the files (compare_peers.sh writes them) and each run's scratch HOME.

"Until idle" is measured from the launch (or from the key that starts a command) until the
window has mapped (xdotool search --sync) and the process's CPU time (utime + stime of
/proc/PID/stat, sampled every 10 ms) has stopped growing: the figure is the time of the last
sample that saw it grow, confirmed by a quiet period after it. Nothing is subtracted: the
program's start-up is in every figure.
"""
import argparse
import filecmp
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time

QUIET = 0.3      # seconds without CPU growth that make a process idle
SAMPLE = 0.01    # seconds between samples
MEMORY_CAP_KB = 4 * 1024 * 1024  # a program past 4 GiB resident is stopped
TICK = os.sysconf("SC_CLK_TCK")
TRACE = bool(os.environ.get("VEMLO_BENCH_TRACE"))  # each growth of the CPU time, to stderr


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        s = f.read()
    fields = s[s.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def cpu_ns(pid):
    """The CPU time of every thread of the process, in ns (finer than /proc/PID/stat)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def xdotool(*args, timeout=10):
    r = subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       timeout=timeout, text=True)
    return r.stdout.split()


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "30", *keys], stderr=subprocess.DEVNULL)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], stderr=subprocess.DEVNULL)


class Failure(Exception):
    """A run that gave no figure: the text says why (timed out, refused, exited...)."""


# Each program: how it is started, and its word wrap set on through its own configuration
# file in the run's scratch HOME / XDG_CONFIG_HOME.
class Program:
    def __init__(self, name, argv, configure=None, env=None):
        self.name, self.argv, self.configure, self.env = name, argv, configure, env or {}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def programs(vemlo):
    def featherpad(config):
        # noWrap=false is its word wrap on; skipNonText=false lets it open the binary file.
        write(f"{config}/featherpad/fp.conf", "[text]\nnoWrap=false\nskipNonText=false\n")

    def mousepad(config):
        write(f"{config}/glib-2.0/settings/keyfile",
              "[org/xfce/mousepad/preferences/view]\nword-wrap=true\n")

    def geany(config):
        write(f"{config}/geany/geany.conf", "[geany]\nline_wrapping=true\n")

    def l3afpad(config):
        # version, width, height, font, word wrap, line numbers, auto indent, tab width
        write(f"{config}/l3afpad/l3afpadrc", "0.8.18.1.11\n600\n400\nMonospace 12\n1\n0\n0\n8\n")

    def vemlo_wrap_off(config):
        # Its settings record with word wrap off (the byte at 124), from the registry a first
        # start of the program wrote when it ended (Esc is Exit), in a folder of its own.
        work = os.path.dirname(os.path.dirname(config))  # config is WORK/home/.config
        template = os.path.join(work, "wrap-off-registry.db")
        if not os.path.exists(template):
            first = os.path.join(work, "first-start")
            run = Running(vemlo_on, first)
            run.idle(run.t0, 60)
            run.focus()
            key("Escape")
            run.proc.wait(timeout=30)
            db = os.path.join(first, "home", ".config", "vemlo", "registry.db")
            with sqlite3.connect(db) as c:
                (data,) = c.execute(
                    "SELECT data FROM registry_values WHERE name = 'VEMLO'").fetchone()
                data = bytearray(data)
                data[124] = 1
                c.execute("UPDATE registry_values SET data = ? WHERE name = 'VEMLO'",
                          (bytes(data),))
            shutil.copyfile(db, template)
            shutil.rmtree(first, ignore_errors=True)
        os.makedirs(f"{config}/vemlo", exist_ok=True)
        shutil.copyfile(template, f"{config}/vemlo/registry.db")

    vemlo_on = Program("Vemlo", [vemlo], env={"QT_QPA_PLATFORM": "xcb"})  # wrap on by default
    return [
        vemlo_on,
        Program("Vemlo wrap off", [vemlo], vemlo_wrap_off, {"QT_QPA_PLATFORM": "xcb"}),
        Program("FeatherPad", ["featherpad"], featherpad, {"QT_QPA_PLATFORM": "xcb"}),
        Program("Mousepad", ["mousepad"], mousepad, {"GSETTINGS_BACKEND": "keyfile"}),
        Program("Geany", ["geany", "-i", "-c", "{config}/geany"], geany),
        Program("L3afpad", ["l3afpad"], l3afpad),
    ]


class Running:
    """One program started in a scratch HOME of its own, with the file (or none)."""

    def __init__(self, program, work, path=None):
        self.program = program
        home = os.path.join(work, "home")
        shutil.rmtree(home, ignore_errors=True)
        config = os.path.join(home, ".config")
        for d in (config, f"{home}/.local/share", f"{home}/.cache", f"{home}/.local/state",
                  f"{home}/run"):
            os.makedirs(d, exist_ok=True)
        os.chmod(f"{home}/run", 0o700)
        if program.configure:
            program.configure(config)
        env = dict(os.environ)
        env.update({"HOME": home, "XDG_CONFIG_HOME": config,
                    "XDG_DATA_HOME": f"{home}/.local/share", "XDG_CACHE_HOME": f"{home}/.cache",
                    "XDG_STATE_HOME": f"{home}/.local/state", "XDG_RUNTIME_DIR": f"{home}/run",
                    "NO_AT_BRIDGE": "1"})
        env.update(program.env)
        argv = [a.replace("{config}", config) for a in program.argv]
        if path:
            argv.append(path)
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(argv, env=env, cwd=home, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.pid = self.proc.pid
        self.window = None
        self.mapped_at = None
        threading.Thread(target=self._wait_mapped, daemon=True).start()

    def _wait_mapped(self):
        try:
            ids = xdotool("search", "--sync", "--onlyvisible", "--pid", str(self.pid),
                          timeout=300)
        except subprocess.TimeoutExpired:
            return
        if ids:
            self.window = ids[0]
            self.mapped_at = time.monotonic()

    def idle(self, since, cap):
        """Seconds from `since` until mapped and idle; raises Failure past `cap` seconds."""
        last = cpu_ticks(self.pid)
        grown = time.monotonic()
        while True:
            time.sleep(SAMPLE)
            now = time.monotonic()
            if self.proc.poll() is not None:
                raise Failure("exited")
            try:
                ticks = cpu_ticks(self.pid)
                if status_kb(self.pid, "VmRSS") > MEMORY_CAP_KB:
                    raise Failure("over 4 GiB")
            except OSError:
                raise Failure("exited")
            if ticks != last:
                if TRACE:
                    print(f"    cpu +{ticks - last} ticks at {now - since:.3f} s", file=sys.stderr)
                last, grown = ticks, now
            if self.mapped_at is not None:
                end = max(grown, self.mapped_at)
                if now - end >= QUIET:
                    return end - since
            if now - since > cap:
                raise Failure(f"> {cap:g} s")

    def windows(self):
        names = []
        for w in xdotool("search", "--onlyvisible", "--pid", str(self.pid)):
            r = subprocess.run(["xdotool", "getwindowname", w], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
            names.append(r.stdout.strip())
        return names

    def click_last_corner(self):
        ids = xdotool("search", "--onlyvisible", "--pid", str(self.pid))
        if ids:
            geometry = dict(line.split("=") for line in
                            xdotool("getwindowgeometry", "--shell", ids[-1]))
            subprocess.run(["xdotool", "mousemove", "--window", ids[-1],
                            str(int(geometry["WIDTH"]) - 40), str(int(geometry["HEIGHT"]) - 18),
                            "click", "1"], stderr=subprocess.DEVNULL, timeout=10)
            time.sleep(0.2)

    def focus(self):
        if self.window:
            subprocess.run(["xdotool", "windowfocus", "--sync", self.window],
                           stderr=subprocess.DEVNULL, timeout=10)
            time.sleep(0.2)

    def end(self):
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()


def loaded(run, size, empty_kb):
    """True when the peak memory grew by half the file at least: the text is in."""
    return (status_kb(run.pid, "VmHWM") - empty_kb) * 1024 >= size // 2


# ---- the rows of the peers table ----

def row_empty(run, args, ctx):
    run.idle(run.t0, args.cap)
    ctx.setdefault("anon", {}).setdefault(run.program.name, []).append(
        status_kb(run.pid, "RssAnon") / 1024)
    return status_kb(run.pid, "VmRSS") / 1024  # MiB


def row_open(name):
    def measure(run, args, ctx):
        t = run.idle(run.t0, args.cap)
        if not loaded(run, os.path.getsize(ctx["files"][name]), ctx["empty"][run.program.name]):
            raise Failure("refused (" + "; ".join(n for n in run.windows() if n) + ")")
        return t
    return measure


def row_line_peak(run, args, ctx):
    # Measured in the same run as the 20 MB line's time (row_open("line")): see main.
    return status_kb(run.pid, "VmHWM") / 1024


def row_idle_cpu(run, args, ctx):
    run.idle(run.t0, args.cap)
    run.focus()
    key("ctrl+Home", "Down", "Down", "Down")
    time.sleep(3)
    t0, n0, s0 = time.monotonic(), cpu_ns(run.pid), cpu_ticks(run.pid)
    time.sleep(10)
    t1, n1, s1 = time.monotonic(), cpu_ns(run.pid), cpu_ticks(run.pid)
    ctx.setdefault("idle_stat", {}).setdefault(run.program.name, []).append(
        (s1 - s0) * 1000 / TICK / (t1 - t0))
    return (n1 - n0) / 1e6 / (t1 - t0)


def row_binary(run, args, ctx):
    path = ctx["files"]["binary_copy"]
    before = os.stat(path).st_mtime_ns
    run.idle(run.t0, args.cap)
    asked = ""
    name = os.path.basename(path)
    if not any(name in n for n in run.windows()):
        # A question on opening (the encoding to read it with): its button at the bottom
        # right, the default answer.
        asked = ", after its question's default answer"
        run.click_last_corner()
        time.sleep(0.5)
        run.idle(time.monotonic(), args.cap)
        if not any(name in n for n in run.windows()):
            return "not opened"
    run.focus()
    key("ctrl+Home")
    type_text("x")
    key("BackSpace", "ctrl+s")
    time.sleep(1.5)
    run.idle(time.monotonic(), args.cap)
    shots = os.environ.get("VEMLO_BENCH_SHOTS")
    if shots:
        subprocess.run(["import", "-window", "root", f"{shots}/binary-{run.program.name}.png"])
    if os.stat(path).st_mtime_ns == before:
        return "not saved" + asked
    same = filecmp.cmp(path, ctx["files"]["binary"], shallow=False)
    return ("identical" if same else "changed") + asked


def peers(args):
    work = args.work
    files = {"text100": f"{work}/text100.txt", "text1g": f"{work}/text1g.txt",
             "line": f"{work}/line20.txt", "long": f"{work}/long.txt",
             "binary": f"{work}/binary.bin", "binary_copy": f"{work}/binary-edit.bin"}
    progs = [p for p in programs(args.vemlo)
             if p.name in args.programs.split(",") and shutil.which(p.argv[0])]
    ctx = {"files": files, "empty": {}}
    # row key, label, file, measure, unit ('s', 'MiB', 'ms/s', 'text')
    rows = [
        ("empty", "empty start, resident (VmRSS after idle)", None, row_empty, "MiB"),
        ("text100", "open 100 MB of text until idle, wrap on", "text100", row_open("text100"), "s"),
        ("text1g", "open 1 GiB of text until idle, wrap on", "text1g", row_open("text1g"), "s"),
        ("line", "open one 20 MB line until idle, wrap on", "line", row_open("line"), "s"),
        ("idle", "idle focused window, 100 lines of 12,000 chars, wrap on", "long",
         row_idle_cpu, "ms/s"),
        ("binary", "binary file (256 byte values, NULs, 0xFF, CR alone): edit, save, cmp",
         "binary_copy", row_binary, "text"),
    ]
    rows = [r for r in rows if r[0] == "empty" or r[0] in args.rows.split(",")]
    results = {}   # (row, program) -> list of figures, or a failure text
    peaks = {}     # program -> VmHWM of the 20 MB line, MiB
    for key_, label, file_, measure, unit in rows:
        print(f"# {label}", file=sys.stderr, flush=True)
        for r in range(args.runs):
            for p in progs:
                cell = results.setdefault((key_, p.name), [])
                if isinstance(cell, str):
                    continue  # refused or timed out once: not tried again
                if key_ == "binary":
                    shutil.copyfile(files["binary"], files["binary_copy"])
                run = Running(p, work, files[file_] if file_ else None)
                try:
                    figure = measure(run, args, ctx)
                    cell.append(figure)
                    if key_ == "line":
                        peaks.setdefault(p.name, []).append(row_line_peak(run, args, ctx))
                    if key_ == "empty":
                        ctx["empty"][p.name] = min(ctx["empty"].get(p.name, 1e12),
                                                   figure * 1024)
                except Failure as f:
                    results[(key_, p.name)] = str(f)
                    figure = str(f)
                finally:
                    try:
                        peak_kb = status_kb(run.pid, "VmHWM")
                    except OSError:
                        peak_kb = 0
                    run.end()
                print(f"  run {r + 1} {p.name}: {figure} (peak {peak_kb // 1024} MiB)",
                      file=sys.stderr, flush=True)
                if key_ == "binary" and isinstance(figure, str) and not figure.startswith("identical"):
                    results[(key_, p.name)] = figure
    # The empty start's private memory and the 20 MB line's peak are rows of their own, from
    # the same runs.
    for p in progs:
        results[("anon", p.name)] = ctx.get("anon", {}).get(p.name, [])
    rows.insert(1, ("anon", "empty start, private (RssAnon after idle)", None, None, "MiB"))
    if any(r[0] == "line" for r in rows):
        for p in progs:
            cell = results[("line", p.name)]
            results[("linepeak", p.name)] = peaks.get(p.name, cell if isinstance(cell, str) else [])
        at = [r[0] for r in rows].index("line") + 1
        rows.insert(at, ("linepeak", "peak memory (VmHWM) opening the 20 MB line", "line", None,
                         "MiB"))

    names = [p.name for p in progs]
    peer_names = [n for n in names if not n.startswith("Vemlo")]

    def shown(cell, unit):
        if isinstance(cell, str):
            return cell
        if unit == "text":
            return cell[0] if cell else "-"
        if not cell:
            return "-"
        best = min(cell)
        return {"s": f"{best:.2f} s", "MiB": f"{best:.1f} MiB", "ms/s": f"{best:.2f}"}[unit]

    print()
    print("method: real windows under one Xvfb (1280x1024x24), no window manager; each program"
          " in a scratch HOME and XDG_CONFIG_HOME with its own word wrap setting on;"
          f" programs alternated, best of {args.runs}; a run is stopped after {args.cap:g} s"
          " or past 4 GiB resident, and a program that failed a row once is not tried again.")
    print("until idle: from the launch until the window has mapped (xdotool search --sync)"
          " and the CPU time (utime + stime, /proc/PID/stat, sampled every 10 ms) stopped"
          f" growing, confirmed by {QUIET * 1000:.0f} ms without growth; the figure ends at the"
          " last sample that saw growth; nothing subtracted. 'refused': the peak memory did not"
          " grow by half the file (the windows' names follow).")
    print("idle CPU: ms of CPU a second over 10 s (all threads, /proc/PID/task/*/schedstat;"
          " /proc/PID/stat gives the same to a clock tick), focused, caret on line 4,"
          " 3 s after the keys.")
    print()
    header = ["row"] + names + ["best peer", "Vemlo / best peer"]
    lines = [header]
    for key_, label, _, _, unit in rows:
        cells = [shown(results.get((key_, n), "-"), unit) for n in names]
        best, ratio = "-", "-"
        if unit == "text":
            good = [n for n in peer_names if isinstance(results.get((key_, n)), list)
                    and results[(key_, n)]]
            best = ", ".join(good) if good else "none"
        else:
            figures = [(min(results[(key_, n)]), n) for n in peer_names
                       if isinstance(results.get((key_, n)), list) and results[(key_, n)]]
            vemlo = results.get((key_, "Vemlo"))
            if not figures and peer_names:
                best = "none"
            if figures:
                value, who = min(figures)
                best = f"{who} {shown([value], unit)}"
                if isinstance(vemlo, list) and vemlo and value > 0:
                    ratio = f"{min(vemlo) / value:.2f}"
        lines.append([label] + cells + [best, ratio])
    for key_, label, _, _, unit in rows:
        on, off = results.get((key_, "Vemlo")), results.get((key_, "Vemlo wrap off"))
        if unit == "s" and isinstance(on, list) and on and isinstance(off, list) and off:
            print(f"{label}: Vemlo wrap on / wrap off {min(on) / min(off):.2f}")
    if "idle_stat" in ctx:
        print("idle CPU from /proc/PID/stat (ms a second, best): " + ", ".join(
            f"{n} {min(v):.1f}" for n, v in ctx["idle_stat"].items()))
        print()
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for line in lines[1:]:
        print("| " + " | ".join(line) + " |")


# ---- Replace All in the window against sed ----

def replace_once(run, args, copy, expected):
    """Replace All in the window of `run`; the seconds until idle, or None when the saved
    text is not sed's."""
    run.idle(run.t0, args.cap)
    run.focus()
    key("ctrl+r")
    dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^Replace$", timeout=20)
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog[0]], timeout=10)
    type_text("abcde")
    key("Tab")
    type_text("ABCDEFG")
    time.sleep(0.3)
    run.idle(time.monotonic(), args.cap)
    t0 = time.monotonic()
    key("alt+a")
    t = run.idle(t0, args.cap)
    # The count box, the dialog, then the document saved and compared with sed's.
    key("Return")
    time.sleep(0.3)
    key("Escape")
    time.sleep(0.3)
    run.focus()
    mtime = os.stat(copy).st_mtime_ns
    key("ctrl+s")
    for _ in range(600):
        time.sleep(0.1)
        if os.stat(copy).st_mtime_ns != mtime:
            break
    run.idle(time.monotonic(), args.cap)
    return t if filecmp.cmp(copy, expected, shallow=False) else None


def replace(args):
    work = args.work
    text, expected = f"{work}/words.txt", f"{work}/words-sed.txt"
    copy = f"{work}/words-edit.txt"
    builds = [("Vemlo", args.vemlo)] + ([("before", args.before)] if args.before else [])
    best = {"sed": []}
    for r in range(args.runs):
        for wrap in ("on", "off"):
            for name, binary in builds:
                t0 = time.monotonic()
                with open(expected, "wb") as out:
                    subprocess.run(["sed", "s/abcde/ABCDEFG/g", text], stdout=out, check=True)
                best["sed"].append(time.monotonic() - t0)
                print(f"  run {r + 1} sed: {best['sed'][-1]:.3f} s", file=sys.stderr, flush=True)
                shutil.copyfile(text, copy)
                # Word wrap off: Edit/Word Wrap in the window.
                run = Running(programs(binary)[0], work, copy)
                try:
                    if wrap == "off":
                        run.idle(run.t0, args.cap)
                        run.focus()
                        key("alt+e")
                        time.sleep(0.3)
                        key("w")
                    t = replace_once(run, args, copy, expected)
                    print(f"  run {r + 1} {name}, wrap {wrap}: " +
                          (f"{t:.3f} s" if t is not None else "saved text DIFFERS from sed's"),
                          file=sys.stderr, flush=True)
                    if t is not None:
                        best.setdefault((name, wrap), []).append(t)
                except (Failure, IndexError, subprocess.TimeoutExpired) as f:
                    print(f"  run {r + 1} {name}, wrap {wrap}: failed ({f!r})", file=sys.stderr)
                finally:
                    run.end()
    sed = min(best["sed"])
    print()
    print("method: Vemlo in a real window under Xvfb (1280x1024x24, no window manager), its"
          " Replace dialog driven with xdotool (Ctrl+R, the two texts, Alt+A; word wrap off"
          " through Edit/Word Wrap); the time runs from the Alt+A key until the process is idle"
          f" (CPU time not grown for {QUIET * 1000:.0f} ms; the figure ends at the last growth),"
          " so it holds the replace, the repaint, the count box, the background wrap after it"
          " and, when it starts within the quiet period, the recovery copy. The saved document"
          f" is compared with sed's output. sed to a file; alternated, best of {args.runs}.")
    print()
    print("| row | build | wrap on | wrap off | sed | ratio on / off |")
    print("|---|---|---|---|---|---|")
    for name, _ in builds:
        cells, ratios = [], []
        for wrap in ("on", "off"):
            figures = best.get((name, wrap))
            cells.append(f"{min(figures):.3f} s" if figures else "failed")
            ratios.append(f"{min(figures) / sed:.2f}" if figures else "-")
        print(f"| Replace All, 1,000,000 x 5->7 bytes in 50 MB | {name} | {cells[0]} |"
              f" {cells[1]} | {sed:.3f} s | {ratios[0]} / {ratios[1]} |")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["peers", "replace"])
    ap.add_argument("vemlo")
    ap.add_argument("work")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--cap", type=float, default=120)
    ap.add_argument("--before", help="replace: an earlier build, alternated with VEMLO")
    ap.add_argument("--rows", default="empty,text100,text1g,line,idle,binary")
    ap.add_argument("--programs", default="Vemlo,FeatherPad,Mousepad,Geany,L3afpad")
    args = ap.parse_args()
    (peers if args.mode == "peers" else replace)(args)


if __name__ == "__main__":
    main()
