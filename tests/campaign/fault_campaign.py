#!/usr/bin/env python3
"""Fault campaign: the real program stopped at chosen moments of its life, run after run.

    tests/window/xsession.sh tests/campaign/fault_campaign.py PROGRAM [--each K | --runs N] [--seed S]
        [--minutes M] [--moments M1,M2...]

--each K runs every moment K times (the test suite's short form); --runs N draws N moments at random
(the long form, run by hand: --runs 200). One install-shaped folder serves every run: bin/halvik-crm,
bin/tsnet-proxy (tests/fixtures/tunnel_proxy.sh) and share/halvik-crm/launcher.sh
(tests/fixtures/backend.sh). Each run gets its own data and configuration folders, a free port, and
the marker HALVIK_CAMPAIGN_RUN=<id> in the program's environment, which every process it starts
inherits. The moments:

  before-backend    the program runs its own code (registers, starts GTK, tries the sandbox, makes its
                    window), but has not started the backend yet
  readiness-wait    a slow backend runs and does not listen yet
  after-ready       the backend has just answered (a tunnel proxy runs too)
  tunnel-replacing  keys.env got a new key and the old proxy, slow to stop, is winding down: it ends by
                    itself within the stop's grace, and the new proxy never starts
  tunnel-grace      keys.env got a new key and the old proxy, which ignores SIGTERM, is in its 5-second
                    grace: the stop's own grace ends it with SIGKILL, and the new proxy never starts
  quit-dialog       the quit question (Ctrl+Q) is open
  backend-restart   the backend was SIGKILLed once ready, Ctrl+R started it again (a slow one), and it
                    does not listen yet

The stop is SIGTERM or, where the program has a window, a confirmed quit (Ctrl+Q, then Return in the
question; in quit-dialog, Return alone). The proxy is replaced while the loop runs, so a stop during the
replacement is an ordinary stop: SIGTERM to every child, at most the 3-second grace, SIGKILL to what still
runs, then the exit. Each run must end with: status 0; from the stop to the exit at most 3.2 s where every
child ends on SIGTERM at once, and at most the grace plus 2.5 s (5.5 s) where one takes its time or
ignores it (the tunnel moments, a backend that ignores SIGTERM). Measured in a long form of 89 runs on the
sanitizer build, on a 2-core machine with a load average of 4 to 9: a child that ignored SIGTERM had ended
3.01 to 3.16 s after the stop, and the program's own exit after its children took up to 2.18 s (median
1.25 s; EXIT_ALLOWANCE); at a load average of 12 that exit alone took up to 9.5 s. The summary's two parts
tell the stop from the exit. No process carrying the run's marker once the program has gone (those found
are reported, then killed by process id); app.log whole: every line with the shell's "[app]" is one of its
lines, nothing cut into it; in the tunnel moments, no proxy started after the first (when the stop came
before the old proxy's end); in backend-restart, one line for the killed backend's end and none for the
stop, and no third backend.
A failed run's folder is kept and named. The summary gives, per moment: runs, runs that reached the
moment as planned, worst and median time from the stop to the exit, the worst of its two parts (until
the backend and proxies running at the stop had ended; the program's own exit after that), failures.
Exit status 1 on any failure.

Only the long form gives after-ready and quit-dialog a backend that ignores SIGTERM: each such run
spends the whole grace, which the short form keeps to the moment that is about it (tunnel-grace).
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

MOMENTS = ["before-backend", "readiness-wait", "after-ready", "tunnel-replacing", "tunnel-grace", "quit-dialog",
           "backend-restart"]
SHUTDOWN_GRACE = 3.0  # the program's: SIGTERM to every child, SIGKILL to those still running after it
EXIT_BOUND = 3.2  # every child ends on SIGTERM
EXIT_ALLOWANCE = 2.5  # the program's own exit after its children: 2.18 s at worst, measured (module's text)
EXIT_BOUND_FULL_GRACE = SHUTDOWN_GRACE + EXIT_ALLOWANCE  # a child ignores SIGTERM
PROXY_GRACE = 5.0  # the tunnel supervisor's, before SIGKILL to the old proxy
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


def running(pid):
    """Whether `pid` is a live process (an ended one not yet reaped does not count)."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except (OSError, IndexError):
        return False


def fixture_children(pid):
    """The ids of the fixture backend and proxies that `pid` started and that still run (each execs
    python3, keeping its process id)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                if int(f.read().rsplit(b")", 1)[1].split()[1]) != pid:
                    continue
            with open(f"/proc/{name}/cmdline", "rb") as f:
                program = os.path.basename(f.read().split(b"\0")[0])
            if program.startswith(b"python3") and running(int(name)):
                found.append(int(name))
        except (OSError, IndexError, ValueError):
            continue
    return found


def thread_count(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return 0


def event_lines(path, event):
    """The `event` lines ("SECONDS event ...") of a fixture's timing file, split into words."""
    return [parts for parts in (line.split() for line in read(path).splitlines())
            if len(parts) >= 2 and parts[1] == event]


def events(path, event):
    """Monotonic times of `event` lines in a fixture's timing file."""
    return [float(parts[0]) for parts in event_lines(path, event)]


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
        # xdotool search dies with an X error, printing nothing, when a window goes while it walks the
        # window tree: such a search is made again.
        for _ in range(10):
            done = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                  capture_output=True, text=True, timeout=10)
            if "X Error" not in done.stderr:
                break
        return done.stdout.split()

    @staticmethod
    def xdotool(*arguments):
        subprocess.run(["xdotool", *arguments], capture_output=True, timeout=10)

    @staticmethod
    def active_window():
        done = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True, timeout=10)
        return done.stdout.strip()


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
        self.children = []  # the backend and proxies running at the stop
        self.children_ended = None  # from the stop until those have ended
        self.reached = True
        self.failures = []

    def make_plan(self):
        rng = self.rng
        plan = {"backend": "ready", "action": "term", "key": f"plain-{self.index}"}
        if self.moment == "before-backend":
            # Over the whole start-up, the making of the window included, which the sanitizer build
            # reaches about a second after the second thread; a later stop misses the moment.
            plan["delay"] = rng.uniform(0.01, 2.5)
        elif self.moment == "readiness-wait":
            plan.update(backend="slow 2.5 3", action=rng.choice(["term", "quit"]), delay=rng.uniform(0, 1.2))
        elif self.moment == "after-ready":
            plan.update(backend=rng.choice(self.campaign.backends), action=rng.choice(["term", "quit"]),
                        delay=rng.uniform(0, 0.5))
        elif self.moment == "tunnel-replacing":
            # The old proxy ends by itself 1.5 to 2.5 s after its SIGTERM, well within the stop's grace;
            # the stop leaves it at least 0.5 s, so that its end surely comes after the stop.
            stop = round(rng.uniform(1.5, 2.5), 1)
            plan.update(key=f"slow-stop-{stop}", delay=rng.uniform(0, stop - 0.5), replacement_ends=stop)
        elif self.moment == "tunnel-grace":
            # Anywhere in the first 4 s of the 5-second grace: the last second is left to the harness,
            # which may be late on a busy machine, so that the stop surely comes before the SIGKILL.
            plan.update(key="no-stop", delay=rng.uniform(0, PROXY_GRACE - 1.0), replacement_ends=PROXY_GRACE)
        elif self.moment == "quit-dialog":
            plan.update(backend=rng.choice(self.campaign.backends), action=rng.choice(["term", "return"]),
                        delay=rng.uniform(0, 0.5))
        elif self.moment == "backend-restart":
            # From the second launch (Ctrl+R's): the wait for a backend that listens 1.5 to 2 s after its
            # start. A quit takes its question's time on top.
            plan.update(backend="slow 1.5 2", action=rng.choice(["term", "quit"]), delay=rng.uniform(0, 1.2))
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

    tunnel_grace = tunnel_replacing

    def replacement_under_way(self):
        """The old proxy still runs, no second one has started, and the replacement is not about to end
        (the old proxy's own end, or its SIGKILL, is at least a quarter of a second away)."""
        proxy_log = self.data / "proxy.log"
        starts = event_lines(proxy_log, "start")
        ends_at = events(proxy_log, "term")[0] + self.plan["replacement_ends"]
        return (len(starts) == 1 and len(starts[0]) >= 3 and running(int(starts[0][2])) and
                ends_at - time.monotonic() >= 0.25)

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
        self.press(main[0], "ctrl+r")
        # The restart is under way once launcher.sh has run again; the backend then waits before it listens.
        wait_until(lambda: self.backend_starts() >= 2, 20, "the second start of the backend after Ctrl+R",
                   self.program)
        time.sleep(self.plan["delay"])

    def backend_starts(self):
        return read(self.data / "app.log").count("[app] backend started")

    def press(self, window, key):
        """Types `key` into `window` once the window manager has made it the active window. The key goes
        through the X server like a real one (XTEST), so the window manager's own keys work too."""
        Session.xdotool("windowactivate", window)
        wait_until(lambda: Session.active_window() == window, 10, "the window manager's activation of the window",
                   self.program)
        Session.xdotool("key", "--clearmodifiers", key)

    def open_question(self):
        main = wait_until(lambda: Session.windows(self.program.pid), 20, "the program's window", self.program)
        self.press(main[0], "ctrl+q")
        wait_until(lambda: len(Session.windows(self.program.pid)) >= 2, 20, "the quit question", self.program)
        # The question takes keys once it has the focus.
        wait_until(lambda: Session.active_window() not in ("", main[0]), 10, "the focus on the quit question",
                   self.program)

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
        if self.moment in ("tunnel-replacing", "tunnel-grace"):
            self.reached = self.replacement_under_way()
        self.children = fixture_children(self.program.pid)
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
                           XDG_CACHE_HOME=str(self.folder / "xdg-cache"), XDG_STATE_HOME=str(self.folder / "xdg-state"), HALVIK_BACKEND_MODE=self.plan["backend"])
        environment[MARKER] = self.marker
        with open(self.folder / "shell.log", "wb") as output:
            self.program = subprocess.Popen([str(self.campaign.program)], env=environment, stdout=output,
                                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        exit_watch = os.pidfd_open(self.program.pid)
        try:
            getattr(self, self.moment.replace("-", "_"))()
            self.stop()
            # A child that takes its time over SIGTERM, or ignores it, holds the stop for up to the grace.
            slow_child = self.moment in ("tunnel-replacing", "tunnel-grace")
            bound = EXIT_BOUND_FULL_GRACE if slow_child or self.plan["backend"] == "ignore-term" else EXIT_BOUND
            self.wait_for_the_exit(exit_watch)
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
            self.check_moment()

    def wait_for_the_exit(self, exit_watch):
        """Waits for the program's end, noting on the way when its children had all ended: the stop's
        own part of the time, apart from the program's exit."""
        while not select.select([exit_watch], [], [], 0.02)[0]:
            now = time.monotonic()
            if self.children_ended is None and not any(running(pid) for pid in self.children):
                self.children_ended = now - self.stopped_at
            if now - self.stopped_at > HANG_BOUND:
                raise RunFailure(f"still running {HANG_BOUND:g} s after the stop")
        self.elapsed = time.monotonic() - self.stopped_at
        if self.children_ended is None:
            self.children_ended = self.elapsed

    def check_moment(self):
        if self.stopped_at is None:
            return  # the moment never came
        if self.moment == "backend-restart":
            ends = read(self.data / "app.log").count("[app] backend ended by itself")
            if ends != 1:
                self.failures.append(f"{ends} lines for a backend's end by itself, not 1")
            if self.backend_starts() > 2:
                self.failures.append(f"{self.backend_starts()} starts of the backend, not 2")
        if self.moment in ("tunnel-replacing", "tunnel-grace") and self.reached:
            starts = len(events(self.data / "proxy.log", "start"))
            if starts != 1:
                self.failures.append(f"{starts} proxies started: a new one started after the stop")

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


def install(program, folder):
    """The install-shaped folder every run starts from; returns the program's path in it."""
    (folder / "bin").mkdir(parents=True)
    (folder / "share" / "halvik-crm").mkdir(parents=True)
    shutil.copy2(program, folder / "bin" / "halvik-crm")
    shutil.copy2(FIXTURES / "tunnel_proxy.sh", folder / "bin" / "tsnet-proxy")
    shutil.copy2(FIXTURES / "backend.sh", folder / "share" / "halvik-crm" / "launcher.sh")
    return folder / "bin" / "halvik-crm"


def summary(runs):
    lines = [f"{'moment':<18}{'runs':>5}{'reached':>9}{'worst s':>9}{'median s':>10}{'children s':>12}"
             f"{'exit s':>8}{'failures':>10}"]
    for moment in MOMENTS:
        mine = [run for run in runs if run.moment == moment]
        if not mine:
            continue
        times = [run.elapsed for run in mine if run.elapsed is not None]
        worst = f"{max(times):.2f}" if times else "-"
        median = f"{statistics.median(times):.2f}" if times else "-"
        # The worst of each part: the stop's (children ended) and the program's exit after it.
        children = [run.children_ended for run in mine if run.elapsed is not None]
        exits = [run.elapsed - run.children_ended for run in mine if run.elapsed is not None]
        worst_children = f"{max(children):.2f}" if children else "-"
        worst_exit = f"{max(exits):.2f}" if exits else "-"
        failed = sum(1 for run in mine if run.failures)
        reached = sum(1 for run in mine if run.reached)
        lines.append(f"{moment:<18}{len(mine):>5}{reached:>9}{worst:>9}{median:>10}{worst_children:>12}"
                     f"{worst_exit:>8}{failed:>10}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", type=Path)
    count = parser.add_mutually_exclusive_group()
    count.add_argument("--each", type=int, help="runs of every moment, in a shuffled order")
    count.add_argument("--runs", type=int, help="runs at moments drawn at random")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--minutes", type=float, help="start no run after this many minutes")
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
    started = time.monotonic()
    for index, moment in enumerate(plan, 1):
        if options.minutes and time.monotonic() - started > options.minutes * 60:
            print(f"fault campaign: {options.minutes:g} minutes have passed: no run after run {index - 1}")
            break
        run = Run(index, moment, rng, campaign)
        run.execute()
        runs.append(run)
        took = (f"{run.elapsed:.2f} s (children ended after {run.children_ended:.2f} s)"
                if run.elapsed is not None else "-")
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
