#!/usr/bin/env python3
"""Commands timed side by side, run in turn (the order rotates each round) so
that all share whatever else the machine does meanwhile: separate series of
each drift apart on a busy machine by more than the difference measured.

    python3 bench/alternating_runs.py [--rounds N] [--cold] NAME=COMMAND ...

Each COMMAND is a /bin/sh command line (globs work). --cold drops the page
cache before every run (needs root); otherwise every command runs once first
to warm it. Prints, per command, the median wall time and the median CPU time
(user + system, the command and what it waited for), each as a ratio to the
first command's, and the load average before and after: on a machine that
others use, CPU time is the steadier figure."""
import argparse
import os
import statistics
import subprocess
import time

parser = argparse.ArgumentParser()
parser.add_argument("--rounds", type=int, default=10)
parser.add_argument("--cold", action="store_true")
parser.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
args = parser.parse_args()
commands = dict(c.split("=", 1) for c in args.commands)


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def run(command):
    if args.cold:
        drop_caches()
    start = time.perf_counter()
    # The status is not looked at: a tool may say 1 for "found some".
    child = subprocess.Popen(["/bin/sh", "-c", command], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


print(f"  load average before: {load()}")
if not args.cold:
    for command in commands.values():
        run(command)
walls = {name: [] for name in commands}
cpus = {name: [] for name in commands}
names = list(commands)
for r in range(args.rounds):
    turn = names[r % len(names):] + names[:r % len(names)]
    for name in turn:
        wall, cpu = run(commands[name])
        walls[name].append(wall)
        cpus[name].append(cpu)
first = names[0]
for name in names:
    wall, cpu = statistics.median(walls[name]), statistics.median(cpus[name])
    print(f"  {name:28} wall median {wall * 1e3:9.1f} ms (min {min(walls[name]) * 1e3:9.1f}, "
          f"max {max(walls[name]) * 1e3:9.1f})  CPU median {cpu * 1e3:9.1f} ms  "
          f"ratio to {first}: wall {wall / statistics.median(walls[first]):.2f}x, "
          f"CPU {cpu / statistics.median(cpus[first]):.2f}x  ({len(walls[name])} runs)")
print(f"  load average after: {load()}")
