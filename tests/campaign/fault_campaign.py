#!/usr/bin/env python3
"""Fault campaign: the real program stopped at chosen moments of its life, run after run.

    tests/window/xsession.sh tests/campaign/fault_campaign.py PROGRAM [--each K | --runs N] [--seed S]

--each K runs every moment K times (the test suite's short form); --runs N draws N moments at random
(the long form, run by hand: --runs 200). One install-shaped folder serves every run: bin/halvik-crm,
bin/tsnet-proxy (tests/fixtures/tunnel_proxy.sh) and share/halvik-crm/launcher.sh
(tests/fixtures/backend.sh). Each run gets its own data and configuration folders, a free port, and
the marker HALVIK_CAMPAIGN_RUN=<id> in the program's environment, which every process it starts
inherits. The moments:

  before-backend    the program runs its own code, but has not started the backend yet
  readiness-wait    a slow backend runs and does not listen yet
  after-ready       the backend has just answered (a tunnel proxy runs too)
  tunnel-replacing  keys.env got a new key and the shell is stopping the old proxy, which is slow to stop
  quit-dialog       the quit question (Ctrl+Q) is open
  backend-restart   the backend was SIGKILLed once ready, and Ctrl+R is starting it again (a slow one)

The stop is SIGTERM or, where the program has a window, a confirmed quit (Ctrl+Q, then Return in the
question; in quit-dialog, Return alone). Each run must end with: status 0; at most 3.2 s from the stop
to the exit (5.2 s while a proxy is being replaced: its own 5-second grace comes first); no process
carrying the run's marker once the program has gone (those found are reported, then killed by process
id); app.log whole: every line with the shell's "[app]" is one of its lines, nothing cut into it; in
backend-restart, one line for the killed backend's end and none for the stop.
A failed run's folder is kept and named. The summary gives, per moment: runs, runs that reached the
moment as planned, worst and median time from the stop to the exit, failures. Exit status 1 on any
failure.

Only the long form gives after-ready and quit-dialog a backend that ignores SIGTERM: the whole 3-second
grace then comes before the exit, and what is left of the bound (0.2 s) is about what the sanitizer
build's own exit takes on a busy machine, too close for the test suite. For the same reason only the long
form stops the program in the first second of a stubborn old proxy's 5-second grace.
"""
import argparse
import os
import random
import re
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MOMENTS = ["before-backend", "readiness-wait", "after-ready", "tunnel-replacing", "quit-dialog", "backend-restart"]
EXIT_BOUND = 3.2
EXIT_BOUND_REPLACING = 5.2
HANG_BOUND = 20.0  # after the stop: a program still running then has hung
SETTLE = 2.0  # after the exit: time for the web view's processes to follow the program out
MARKER = "HALVIK_CAMPAIGN_RUN"
HERE = Path(__file__).resolve().parent
FIXTURES = HERE.parent / "fixtures"


class RunFailure(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read(path):
    try:
        return Path(path).read_text(encoding="utf-8", errors="replace")
    except OSError:
        return ""


def wait_until(condition, seconds, what, program=None):
    """Polls `condition` every 20 ms; fails after `seconds`, or as soon as `program` has ended."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if program is not None and program.poll() is not None:
            raise RunFailure(f"the program ended (status {program.returncode}) while waiting for {what}")
        if time.monotonic() > deadline:
            raise RunFailure(f"{what}: not within {seconds:g} s")
        time.sleep(0.02)


def marked_processes(marker):
    """Live processes whose environment holds MARKER=marker, as {pid: command line}."""
    entry = f"{MARKER}={marker}".encode()
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                if entry not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{name}/stat", "rb") as f:
                if f.read().rsplit(b")", 1)[1].split()[0] == b"Z":
                    continue  # ended, not yet reaped
            with open(f"/proc/{name}/cmdline", "rb") as f:
                found[int(name)] = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except (OSError, IndexError):
            continue
    return found


def thread_count(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return 0


def events(path, event):
    """Monotonic times of `event` lines ("SECONDS event ...") in a fixture's timing file."""
    times = []
    for line in read(path).splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[1] == event:
            times.append(float(parts[0]))
    return times


# A line of the shell's own: "[app] " and a note that starts with a word. The children's lines start
# with their own prefix.
SHELL_LINE = re.compile(r"\[app\] [a-z][^\[]*")
CHILD_PREFIXES = ("fixture backend: ", "fixture proxy: ")


def log_faults(path):
    text = read(path)
    faults = []
    if text and not text.endswith("\n"):
        faults.append(f"app.log ends in an unfinished line: {text.splitlines()[-1]!r}")
    for number, line in enumerate(text.splitlines(), 1):
        if "[app]" in line and not SHELL_LINE.fullmatch(line):
            faults.append(f"app.log line {number} is not a whole line of the shell's: {line!r}")
        for prefix in CHILD_PREFIXES:
            if prefix in line and not line.startswith(prefix):
                faults.append(f"app.log line {number} has a child's line cut into it: {line!r}")
    return faults


class Session:
    """The X session's tools, for the runs that use the window."""

    @staticmethod
    def windows(pid):
        done = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                              capture_output=True, text=True, timeout=10)
        return done.stdout.split()

    @staticmethod
    def xdotool(*arguments):
        subprocess.run(["xdotool", *arguments], capture_output=True, timeout=10)


class Run:
    def __init__(self, index, moment, rng, campaign):
        self.index, self.moment, self.rng, self.campaign = index, moment, rng, campaign
        self.folder = campaign.base / f"run-{index:03d}-{moment}"
        self.data = self.folder / "data"
        self.marker = f"{campaign.id}-{index}"
        self.plan = self.make_plan()
        self.program = None
        self.stopped_at = None
        self.elapsed = None
        self.reached = True
        self.failures = []

    def make_plan(self):
        rng = self.rng
        plan = {"backend": "ready", "action": "term", "key": f"plain-{self.index}"}
        if self.moment == "before-backend":
            plan["delay"] = rng.uniform(0.01, 0.6)
        elif self.moment == "readiness-wait":
            plan.update(backend="slow 2.5 3", action=rng.choice(["term", "quit"]), delay=rng.uniform(0, 1.2))
        elif self.moment == "after-ready":
            plan.update(backend=rng.choice(self.campaign.backends), action=rng.choice(["term", "quit"]),
                        delay=rng.uniform(0, 0.5))
        elif self.moment == "tunnel-replacing":
            stop = rng.choice([round(rng.uniform(1.0, 4.0), 1), None])
            plan.update(key="no-stop" if stop is None else f"slow-stop-{stop}",
                        delay=rng.uniform(self.campaign.earliest_stop_in_grace, 4.8) if stop is None
                        else rng.uniform(0, stop - 0.1))
        elif self.moment == "quit-dialog":
            plan.update(backend=rng.choice(self.campaign.backends), action=rng.choice(["term", "return"]),
                        delay=rng.uniform(0, 0.5))
        elif self.moment == "backend-restart":
            # From Ctrl+R: the probe before the start, launcher.sh, then the wait for a backend that
            # listens 1.5 to 2 s after its start.
            plan.update(backend="slow 1.5 2", action=rng.choice(["term", "quit"]), delay=rng.uniform(0, 1.4))
        return plan

    def describe(self):
        plan = self.plan
        return f"{plan['action']}, backend {plan['backend']}, key {plan['key']}, delay {plan['delay']:.2f} s"

    # The moments. Each waits for its moment and returns a function that stops the program.

    def app_log_says(self, text):
        return text in read(self.data / "app.log")

    def before_backend(self):
        # A second thread (GLib's) means the program's own code runs: the earliest moment it can answer.
        wait_until(lambda: thread_count(self.program.pid) >= 2, 20, "the program's second thread",
                   self.program)
        time.sleep(self.plan["delay"])
        self.reached = not self.app_log_says("[app] backend started")

    def readiness_wait(self):
        # The slow backend notes its start, then waits 2.5 to 3 s before it listens.
        wait_until(lambda: events(self.data / "times.log", "start"), 30, "the backend's start", self.program)
        time.sleep(self.plan["delay"])

    def after_ready(self):
        wait_until(lambda: self.app_log_says("[app] backend answers at"), 30, "the backend's answer",
                   self.program)
        time.sleep(self.plan["delay"])

    def tunnel_replacing(self):
        proxy_log = self.data / "proxy.log"
        wait_until(lambda: self.app_log_says("[app] backend answers at") and events(proxy_log, "start"), 30,
                   "the backend's answer and the first proxy", self.program)
        (self.data / "keys.env").write_text(f"TS_AUTHKEY=fresh-{self.index}\n")
        # The supervisor looks every 10 s.
        wait_until(lambda: events(proxy_log, "term"), 25, "SIGTERM to the old proxy", self.program)
        time.sleep(self.plan["delay"])
        self.reached = not events(proxy_log, "exit")

    def quit_dialog(self):
        wait_until(lambda: "GET /loaded " in read(self.data / "requests.log"), 30, "the home page's load",
                   self.program)
        self.open_question()
        time.sleep(self.plan["delay"])

    def backend_restart(self):
        wait_until(lambda: self.app_log_says("[app] backend answers at"), 30, "the backend's answer",
                   self.program)
        backend = re.findall(r"^fixture backend: mode .*, pid (\d+)$", read(self.data / "app.log"), re.M)
        os.kill(int(backend[-1]), signal.SIGKILL)
        wait_until(lambda: self.app_log_says("[app] backend ended by itself"), 20, "the line for its end",
                   self.program)
        main = wait_until(lambda: Session.windows(self.program.pid), 20, "the program's window", self.program)
        Session.xdotool("windowactivate", "--sync", main[0], "key", "--clearmodifiers", "ctrl+r")
        time.sleep(self.plan["delay"])

    def open_question(self):
        main = wait_until(lambda: Session.windows(self.program.pid), 20, "the program's window", self.program)
        Session.xdotool("windowactivate", "--sync", main[0], "key", "--clearmodifiers", "ctrl+q")
        wait_until(lambda: len(Session.windows(self.program.pid)) >= 2, 20, "the quit question", self.program)
        # The question takes keys once it has the focus.
        wait_until(lambda: subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True,
                                          timeout=10).stdout.split() not in ([], [main[0]]),
                   10, "the focus on the quit question", self.program)

    def stop(self):
        action = self.plan["action"]
        if action == "quit":
            self.open_question()
        if self.moment == "readiness-wait":
            self.reached = not events(self.data / "times.log", "listening")
        if self.moment == "quit-dialog":
            self.reached = len(Session.windows(self.program.pid)) >= 2
        if self.moment == "backend-restart":
            self.reached = len(events(self.data / "times.log", "listening")) < 2
        self.stopped_at = time.monotonic()
        if action == "term":
            os.kill(self.program.pid, signal.SIGTERM)
        else:
            Session.xdotool("key", "Return")

    def execute(self):
        self.folder.mkdir(parents=True)
        (self.folder / "config").mkdir()
        self.data.mkdir()
        (self.data / "keys.env").write_text(f"TS_AUTHKEY={self.plan['key']}\n")
        environment = dict(os.environ, CRM_PORT=str(free_port()), CRM_DATA_DIR=str(self.data),
                           XDG_CONFIG_HOME=str(self.folder / "config"), XDG_DATA_HOME=str(self.folder / "xdg-data"),
                           XDG_CACHE_HOME=str(self.folder / "xdg-cache"), HALVIK_BACKEND_MODE=self.plan["backend"])
        environment[MARKER] = self.marker
        with open(self.folder / "shell.log", "wb") as output:
            self.program = subprocess.Popen([str(self.campaign.program)], env=environment, stdout=output,
                                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        exit_watch = os.pidfd_open(self.program.pid)
        try:
            getattr(self, self.moment.replace("-", "_"))()
            self.stop()
            bound = EXIT_BOUND_REPLACING if self.moment == "tunnel-replacing" else EXIT_BOUND
            if not select.select([exit_watch], [], [], HANG_BOUND)[0]:
                raise RunFailure(f"still running {HANG_BOUND:g} s after the stop")
            self.elapsed = time.monotonic() - self.stopped_at
            status = self.program.wait()
            if status != 0:
                self.failures.append(f"exit status {status}" if status > 0 else f"ended by signal {-status}")
            if self.elapsed > bound:
                self.failures.append(f"{self.elapsed:.2f} s from the stop to the exit (bound {bound} s)")
        except (RunFailure, subprocess.TimeoutExpired) as failure:
            self.failures.append(str(failure))
        finally:
            os.close(exit_watch)
            if self.program.poll() is None:
                self.program.kill()
                self.program.wait()
            self.check_leftovers()
            self.failures += log_faults(self.data / "app.log")
            ends = read(self.data / "app.log").count("[app] backend ended by itself")
            if self.moment == "backend-restart" and ends != 1:
                self.failures.append(f"{ends} lines for a backend's end by itself, not 1")

    def check_leftovers(self):
        deadline = time.monotonic() + SETTLE
        while (left := marked_processes(self.marker)) and time.monotonic() < deadline:
            time.sleep(0.05)
        for pid, command in left.items():
            self.failures.append(f"process {pid} left running: {command}")
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


class Campaign:
    def __init__(self, program, base, stubborn):
        self.program = program
        self.base = base
        self.id = f"{os.getpid()}-{int(time.time())}"
        self.backends = ["ready", "ignore-term"] if stubborn else ["ready"]
        # A proxy that ignores SIGTERM holds the shell for its whole 5-second grace: a stop in its first
        # second leaves under 0.2 s of the bound, too close for the test suite (see the module's text).
        self.earliest_stop_in_grace = 0.0 if stubborn else 1.0


def install(program, folder):
    """The install-shaped folder every run starts from; returns the program's path in it."""
    (folder / "bin").mkdir(parents=True)
    (folder / "share" / "halvik-crm").mkdir(parents=True)
    shutil.copy2(program, folder / "bin" / "halvik-crm")
    shutil.copy2(FIXTURES / "tunnel_proxy.sh", folder / "bin" / "tsnet-proxy")
    shutil.copy2(FIXTURES / "backend.sh", folder / "share" / "halvik-crm" / "launcher.sh")
    return folder / "bin" / "halvik-crm"


def summary(runs):
    lines = [f"{'moment':<18}{'runs':>5}{'reached':>9}{'worst s':>9}{'median s':>10}{'failures':>10}"]
    for moment in MOMENTS:
        mine = [run for run in runs if run.moment == moment]
        if not mine:
            continue
        times = [run.elapsed for run in mine if run.elapsed is not None]
        worst = f"{max(times):.2f}" if times else "-"
        median = f"{statistics.median(times):.2f}" if times else "-"
        failed = sum(1 for run in mine if run.failures)
        reached = sum(1 for run in mine if run.reached)
        lines.append(f"{moment:<18}{len(mine):>5}{reached:>9}{worst:>9}{median:>10}{failed:>10}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", type=Path)
    count = parser.add_mutually_exclusive_group()
    count.add_argument("--each", type=int, help="runs of every moment, in a shuffled order")
    count.add_argument("--runs", type=int, help="runs at moments drawn at random")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--moments", default=",".join(MOMENTS), help="comma-separated subset")
    options = parser.parse_args()

    missing = [tool for tool in ("xdotool", "python3") if shutil.which(tool) is None]
    if missing:
        print(f"FAIL: missing tool(s): {' '.join(missing)} (scripts/setup.sh installs them)", file=sys.stderr)
        return 1
    if not os.environ.get("DISPLAY"):
        print("FAIL: no DISPLAY: run under tests/window/xsession.sh", file=sys.stderr)
        return 1
    moments = options.moments.split(",")
    unknown = set(moments) - set(MOMENTS)
    if unknown:
        parser.error(f"unknown moment(s): {', '.join(sorted(unknown))}")
    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    if options.runs:
        plan = [rng.choice(moments) for _ in range(options.runs)]
    else:
        plan = moments * (options.each or 2)
        rng.shuffle(plan)
    print(f"fault campaign: {len(plan)} runs, seed {seed}", flush=True)

    base = Path(tempfile.mkdtemp(prefix="halvik-campaign-"))
    campaign = Campaign(install(options.program, base / "install"), base, stubborn=bool(options.runs))
    runs = []
    for index, moment in enumerate(plan, 1):
        run = Run(index, moment, rng, campaign)
        run.execute()
        runs.append(run)
        took = f"{run.elapsed:.2f} s" if run.elapsed is not None else "-"
        reached = "" if run.reached else " (moment missed)"
        verdict = "ok" if not run.failures else "FAIL: " + "; ".join(run.failures)
        print(f"run {index}/{len(plan)} {moment}{reached} ({run.describe()}): stop to exit {took}: {verdict}",
              flush=True)
        if run.failures:
            print(f"    kept: {run.folder}", flush=True)
        else:
            shutil.rmtree(run.folder, ignore_errors=True)
    print(summary(runs))
    failed = [run for run in runs if run.failures]
    if failed:
        print(f"fault campaign: {len(failed)} of {len(runs)} runs failed; their folders are kept in {base}")
        return 1
    shutil.rmtree(base, ignore_errors=True)
    print(f"fault campaign: all {len(runs)} runs passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
