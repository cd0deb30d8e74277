#!/usr/bin/env python3
"""Process measurements for bench/run, on the clock and the /proc files the benchmarks use.

  proc_tools.py stamp FILE COMMAND...  append time.monotonic() (the fixture backend's clock) to FILE,
                                       then exec COMMAND: the process start as the benchmark counts it
  proc_tools.py pss PID                "KB COUNT": PSS summed over PID and its descendants, and how many
  proc_tools.py ticks PID              utime+stime+cutime+cstime summed over PID and its descendants
  proc_tools.py each PID               the same per process: "PID NAME TICKS" a line
  proc_tools.py tree PID               the ids of PID and its descendants, one a line
  proc_tools.py idle PID SECONDS [ONLY...]
                                       CPU time of each thread of PID and its descendants over SECONDS
                                       in nanoseconds, as a table grouped by process and thread name,
                                       busiest first; with ONLY words, just the processes whose name
                                       starts with one of them. The last line: "total NS PERCENT"
  proc_tools.py stop PID [SECONDS]     SIGTERM to PID, then seconds until it is gone (a zombie counts as
                                       gone); exits 1 if it is still there after SECONDS (15)
"""
import os
import signal
import sys
import time


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name (state first), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = stat_fields(entry)
            if fields:
                children.setdefault(int(fields[1]), []).append(int(entry))
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue.extend(children.get(pid, []))
    return found


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def command_name(pid):
    """The program and its first argument, without folders, joined by "_" ("?" once it is gone)."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            words = f.read().split(b"\0")
    except OSError:
        return "?"
    name = " ".join(w.decode(errors="replace").rsplit("/", 1)[-1] for w in words[:2])
    return name.strip().replace(" ", "_") or "?"


def thread_times(pid):
    """(TID, thread name, nanoseconds on a CPU) for each thread of PID still there."""
    found = []
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat", encoding="ascii") as f:
                ns = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{tid}/comm", encoding="utf-8", errors="replace") as f:
                thread = f.read().strip().replace(" ", "_") or "?"
        except (OSError, ValueError, IndexError):
            continue
        found.append((int(tid), thread, ns))
    return found


def members_named(root, only):
    """(PID, name) of root and its descendants, only those whose name starts with a word of only."""
    named = [(member, command_name(member)) for member in tree(root)]
    return [(pid, name) for pid, name in named if not only or name.startswith(tuple(only))]


def idle_table(root, seconds, only):
    """Prints where SECONDS of CPU went, by process and thread name; returns the total in ns."""
    def snapshot():
        return {(pid, tid): (name, thread, ns)
                for pid, name in members_named(root, only) for tid, thread, ns in thread_times(pid)}

    first = snapshot()
    time.sleep(seconds)
    last = snapshot()
    spent = {}
    threads = {}
    for key, (name, thread, ns) in last.items():
        before = first.get(key)
        # A thread born during the window counts whole; one that ended is lost to both snapshots.
        group = (name.split("_")[0], thread)
        spent[group] = spent.get(group, 0) + ns - (before[2] if before else 0)
        threads[group] = threads.get(group, 0) + 1
    total = sum(spent.values())
    print(f"  {'process':<24} {'thread':<18} {'threads':>7} {'ns over ' + str(seconds) + ' s':>16} {'% of a core':>12}")
    for (process, thread), ns in sorted(spent.items(), key=lambda item: -item[1]):
        if ns > 0:
            share = 100 * ns / (seconds * 1e9)
            print(f"  {process:<24} {thread:<18} {threads[(process, thread)]:>7} {ns:>16} {share:>12.4f}")
    print(f"total {total} {100 * total / (seconds * 1e9):.4f}")
    return total


def gone(pid):
    fields = stat_fields(pid)
    return fields is None or fields[0] in ("Z", "X")


def main(argv):
    command = argv[1]
    if command == "stamp":
        with open(argv[2], "a", encoding="ascii") as f:
            f.write(f"{time.monotonic():.6f}\n")
        os.execvp(argv[3], argv[3:])
    pid = int(argv[2])
    if command == "tree":
        print("\n".join(map(str, tree(pid))))
    elif command == "pss":
        sizes = [kb for kb in map(pss_kb, tree(pid)) if kb is not None]
        print(sum(sizes), len(sizes))
    elif command in ("ticks", "each"):
        total = 0
        for member in tree(pid):
            fields = stat_fields(member)
            if fields:  # utime, stime, cutime, cstime are fields 14-17 of stat, 12-15 here
                ticks = sum(int(value) for value in fields[11:15])
                total += ticks
                if command == "each":
                    print(member, command_name(member), ticks)
        if command == "ticks":
            print(total)
    elif command == "idle":
        idle_table(pid, float(argv[3]), argv[4:])
    elif command == "stop":
        bound = float(argv[3]) if len(argv) > 3 else 15.0
        start = time.monotonic()
        os.kill(pid, signal.SIGTERM)
        while not gone(pid):
            if time.monotonic() - start > bound:
                return 1
            time.sleep(0.002)
        print(f"{time.monotonic() - start:.4f}")
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
