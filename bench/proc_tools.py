#!/usr/bin/env python3
"""Process measurements for bench/run, on the clock and the /proc files the benchmarks use.

  proc_tools.py stamp FILE COMMAND...  append time.monotonic() (the fixture backend's clock) to FILE,
                                       then exec COMMAND: the process start as the benchmark counts it
  proc_tools.py pss PID                "KB COUNT": PSS summed over PID and its descendants, and how many
  proc_tools.py ticks PID              utime+stime+cutime+cstime summed over PID and its descendants
  proc_tools.py each PID               the same per process: "PID NAME TICKS" a line
  proc_tools.py tree PID               the ids of PID and its descendants, one a line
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
                    try:
                        with open(f"/proc/{member}/cmdline", "rb") as f:
                            words = f.read().split(b"\0")
                        name = " ".join(w.decode(errors="replace").rsplit("/", 1)[-1] for w in words[:2])
                    except OSError:
                        name = "?"
                    print(member, name.replace(" ", "_"), ticks)
        if command == "ticks":
            print(total)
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
