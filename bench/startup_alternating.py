#!/usr/bin/env python3
"""Start-up of the program against the bare Qt window, the two started in turn
(bare first on even rounds, the program first on odd ones), so that both share
whatever else the machine does meanwhile. Separate hyperfine series of each
drift apart by more than the difference being measured.

    python3 bench/startup_alternating.py [ROUNDS] [BUILD_DIR]

Needs a display (Xvfb will do); prints medians, means and their ratios."""
import statistics
import subprocess
import sys
import time

rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 100
build = sys.argv[2] if len(sys.argv) > 2 else "build"
programs = {
    "bare window": [f"{build}/bin/bench_bare_window_probe"],
    "program": [f"{build}/bin/bench_startup_probe_gui"],
}


def run(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


for command in programs.values():
    for _ in range(3):
        run(command)
times = {name: [] for name in programs}
order = list(programs)
for round_number in range(rounds):
    for name in order if round_number % 2 == 0 else reversed(order):
        times[name].append(run(programs[name]))
for name, values in times.items():
    print(f"{name:12} median {statistics.median(values) * 1e3:6.1f} ms  mean {statistics.mean(values) * 1e3:6.1f} ms")
bare, program = times["bare window"], times["program"]
print(f"program / bare window: {statistics.median(program) / statistics.median(bare):.2f} by medians, "
      f"{statistics.mean(program) / statistics.mean(bare):.2f} by means")
